// The extensions table and its stored form.
#include "vorlin_document/extensions.hpp"

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_document::extensions {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;

bool is_key_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// A u64 length and that many bytes of UTF-8; none when they run past the end or are not UTF-8.
std::optional<std::string_view> read_text(ByteReader& in) {
    const std::uint64_t length = in.u64();
    if (!in || length > in.remaining()) return std::nullopt;
    const std::string_view text = in.take_text(static_cast<std::size_t>(length));
    if (!in || !vorlin_foundation::utf8::is_valid(text)) return std::nullopt;
    return text;
}

}  // namespace

bool is_extension_key(std::string_view key) {
    if (key.empty() || key.size() > max_key_bytes) return false;
    for (const char c : key) {
        if (!is_key_byte(c)) return false;
    }
    return true;
}

std::optional<std::string_view> Extensions::get(std::string_view key) const {
    const auto found = map_->find(key);
    if (found == map_->end()) return std::nullopt;
    return std::string_view(found->second);
}

Result<void> Extensions::set(std::string_view key, std::optional<std::string> value) {
    if (!is_extension_key(key)) return fail(ErrorKind::InvalidDocument);
    if (!value) {
        if (map_->find(key) != map_->end()) map_.write().erase(std::string(key));
        return {};
    }
    auto& map = map_.write();
    if (auto found = map.find(key); found != map.end()) {
        found->second = std::move(*value);
    } else {
        map.emplace(std::string(key), std::move(*value));
    }
    return {};
}

Bytes Extensions::encode() const {
    std::size_t size = 8;
    for (const auto& [key, value] : *map_) size += 16 + key.size() + value.size();
    ByteWriter out(size);
    out.u64(map_->size());
    for (const auto& [key, value] : *map_) {
        out.u64(key.size());
        out.text(key);
        out.u64(value.size());
        out.text(value);
    }
    return std::move(out).take();
}

Result<Extensions> Extensions::decode(ByteSpan bytes) {
    if (bytes.size() > max_payload_bytes) return fail(ErrorKind::Capacity);
    if (bytes.size() < 8) return fail(ErrorKind::InvalidDocument);
    ByteReader in(bytes);
    const std::uint64_t count = in.u64();
    Extensions table;
    std::optional<std::string_view> previous;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto key = read_text(in);
        if (!key) return fail(ErrorKind::InvalidDocument);
        const auto value = read_text(in);
        if (!value) return fail(ErrorKind::InvalidDocument);
        if (previous && !(*previous < *key)) return fail(ErrorKind::InvalidDocument);
        if (auto stored = table.set(*key, std::string(*value)); !stored) return std::unexpected(stored.error());
        previous = key;
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return table;
}

}  // namespace vorlin_document::extensions
