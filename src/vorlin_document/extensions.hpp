// The document's open table of named text values ("EXTENSN1" payload): keys of 1 to 64 ASCII
// letters, digits, "-", "." or "_", in byte order, each with a UTF-8 value.
//
// A handle shares its map with its copies (atomic holder counts); `set` copies the map first when
// another holder shares it, so a snapshot never sees later changes. One handle is used from one
// thread at a time; distinct handles to one map may live on any threads.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/cow.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_document::extensions {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;

inline constexpr std::size_t max_key_bytes = 64;
inline constexpr std::size_t max_payload_bytes = 16'777'216;

using ExtensionMap = std::map<std::string, std::string, std::less<>>;

// The key rule shared by `set` and `decode`.
bool is_extension_key(std::string_view key);

class Extensions {
public:
    Extensions() : map_(ExtensionMap{}) {}

    const ExtensionMap& entries() const { return *map_; }
    bool empty() const { return map_->empty(); }

    // The value under `key`, borrowed from the table; a key that breaks the rule is simply absent.
    std::optional<std::string_view> get(std::string_view key) const;
    // Stores or replaces (a value) or removes (none) the entry. InvalidDocument, with the table
    // unchanged, for a key that breaks the rule.
    Result<void> set(std::string_view key, std::optional<std::string> value);

    // The stored form: entry count, then each entry's key and value with their lengths (u64).
    Bytes encode() const;
    // Capacity above 16 MiB; InvalidDocument for any malformed payload. No partial table.
    static Result<Extensions> decode(ByteSpan bytes);

    friend bool operator==(const Extensions& a, const Extensions& b) { return *a.map_ == *b.map_; }

private:
    vorlin_foundation::cow::Shared<ExtensionMap> map_;
};

}  // namespace vorlin_document::extensions
