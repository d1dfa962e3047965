// The states half of the version history's values: saved states, named versions, and the blobs
// they stand on, whose bytes are either plain or still compressed as read.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vorlin_history/log.hpp"

namespace vorlin_history {

// Immutable bytes shared by reference count: a blob is never copied when a state or a writer
// thread uses it.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Maps plain bytes to their key (SHA-256, handed down by the document layer).
using KeyFunction = std::function<Key(std::span<const std::uint8_t>)>;

}  // namespace vorlin_history

namespace vorlin_history::states {

struct SavedState {
    Author author;
    std::string text;
    Key key{};
    std::uint64_t seq = 0;
    std::uint64_t time = 0;

    friend bool operator==(const SavedState&, const SavedState&) = default;
};

struct Version {
    std::string name;
    std::string note;
    Author author;
    Key key{};
    std::uint64_t seq = 0;
    std::uint64_t time = 0;

    friend bool operator==(const Version&, const Version&) = default;
};

// A blob the codec left compressed at load. The plain bytes are inflated at most once, on first
// use, by whichever thread asks first; the others wait for its result. Shared between threads.
struct Packed {
    SharedBytes compressed;
    KeyFunction digest;
    std::uint64_t raw_len = 0;
    Key key{};

    // The plain bytes; empty when the compressed bytes do not inflate to `raw_len` bytes of `key`.
    SharedBytes inflated() const;
    // Whether the cell has been filled (for tests and checks; never waits).
    bool is_inflated() const;

private:
    mutable std::once_flag once_;
    mutable SharedBytes inflated_;
    mutable std::atomic<bool> filled_{false};
};

class BlobBytes {
public:
    BlobBytes() : bytes_(std::make_shared<const std::vector<std::uint8_t>>()) {}
    // Plain bytes taking the vector's contents.
    BlobBytes(std::vector<std::uint8_t> plain)  // NOLINT: implicit, as the value it holds
        : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(plain))) {}
    explicit BlobBytes(SharedBytes plain) : bytes_(std::move(plain)) {}

    // A blob that stays compressed until first use (the codec's reader is the only caller).
    static BlobBytes packed(SharedBytes compressed, std::uint64_t raw_len, const Key& key, KeyFunction digest);

    // Length of the plain bytes, without inflating.
    std::uint64_t len() const;
    // The plain bytes; a packed blob inflates on first use (empty bytes when it is damaged).
    SharedBytes bytes() const;

    bool is_packed() const { return std::holds_alternative<std::shared_ptr<const Packed>>(bytes_); }
    // The packed blob, or null for plain bytes.
    const Packed* packed_blob() const;

private:
    std::variant<SharedBytes, std::shared_ptr<const Packed>> bytes_;
};

struct Blob {
    std::vector<Key> refs;
    BlobBytes bytes;
};

}  // namespace vorlin_history::states
