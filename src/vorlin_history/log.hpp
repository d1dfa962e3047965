// The operation log's values: authors, logged operations, observations of the document model, and
// the two text helpers of the history (clipping and the hex form of a key).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin_history {

// The SHA-256 of a blob's plain bytes. Ordered as a byte string, first byte first.
using Key = std::array<std::uint8_t, 32>;

// Texts of the history hold at most this many Unicode scalar values.
inline constexpr std::size_t max_text_chars = 256;
// The log keeps at most this many entries, oldest dropped first.
inline constexpr std::size_t max_operations = 20000;

enum class AuthorKind : std::uint8_t { Person = 0, Agent = 1 };

struct Author {
    AuthorKind kind = AuthorKind::Person;
    std::string name;

    static Author person(std::string name) { return {AuthorKind::Person, std::move(name)}; }
    static Author agent(std::string name) { return {AuthorKind::Agent, std::move(name)}; }

    // "person:{}" or "agent:{}".
    std::string to_string() const;

    friend bool operator==(const Author&, const Author&) = default;
};

enum class OperationKind : std::uint8_t { Edit = 0, Undo = 1, Redo = 2, Save = 3, Restore = 4, Version = 5 };

// "edit", "undo", "redo", "save", "restore", "version".
std::string_view kind_text(OperationKind kind);

struct Operation {
    Author author;
    std::string text;
    std::uint64_t seq = 0;
    std::uint64_t time = 0;
    std::uint64_t page = 0;
    bool undone = false;
    std::optional<Key> state;
    OperationKind kind = OperationKind::Edit;

    friend bool operator==(const Operation&, const Operation&) = default;
};

enum class ObservedKind : std::uint8_t { Edit = 0, Undo = 1, Redo = 2, Cancel = 3, Reset = 4 };

// One observation of the document model after a change (or a reset of observing).
struct Observation {
    std::optional<std::string> text;
    std::uint64_t page = 0;
    std::uint64_t generation = 0;
    std::uint64_t time = 0;
    Author author;
    ObservedKind kind = ObservedKind::Edit;
    bool continues = false;
};

// What `History::observe` did: whether an entry was added or updated, and that entry's number.
struct Observed {
    bool recorded = false;
    std::uint64_t seq = 0;

    friend bool operator==(const Observed&, const Observed&) = default;
};

// The text itself when it has at most 256 characters, else its first 256. Malformed UTF-8 is
// replaced by U+FFFD first, so every stored text reads back.
std::string clip(std::string_view text);

// Leading and trailing White_Space removed, then clipped.
std::string trim_clip(std::string_view text);

// 64 lower-case hex digits, two per byte, first byte first.
std::string to_hex(const Key& key);

}  // namespace vorlin_history
