// The small rules the component chunks share: valid ids, short strings, the chunk head, name
// checks and reaching an instance's override while records are read.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vorlin_document/names.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_scene/components/ops_error.hpp"

namespace vorlin_document::detail {

using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::bytes::ByteWriter;

// Neither 0 nor all ones.
inline bool valid_component_id(std::uint64_t id) { return id != 0 && id != ~std::uint64_t{0}; }

// The first `count` bytes after the position as an owned string; none for a short read or bytes
// that are not UTF-8. A count of 0 gives the empty string.
inline std::optional<std::string> read_string(ByteReader& in, std::size_t count) {
    const std::string_view text = in.take_text(count);
    if (!in || !vorlin_foundation::utf8::is_valid(text)) return std::nullopt;
    return std::string(text);
}

// A short string: 2-byte length and UTF-8 bytes.
inline std::optional<std::string> read_short_string(ByteReader& in) {
    const std::uint16_t length = in.u16();
    if (!in) return std::nullopt;
    return read_string(in, length);
}

// Names longer than a short string can say are a broken invariant of the components model.
inline void write_short_string(ByteWriter& out, std::string_view text) {
    vorlin_foundation::check(text.size() <= 0xFFFF, "component names fit 65,535 bytes");
    out.u16(static_cast<std::uint16_t>(text.size()));
    out.text(text);
}

// Variant names and values and set property names: the layer name rule.
inline bool is_component_name(std::string_view name) { return names::is_layer_name(name); }

// A stored property name is kept only when the components model's own name rule gives it back
// byte for byte: a stored name is never trimmed or repaired.
inline std::optional<std::string> canonical_property_name(std::string_view stored) {
    auto canonical = vorlin_scene::components::ops::clean_name(stored);
    if (!canonical || *canonical != stored) return std::nullopt;
    return std::move(*canonical);
}

// The payload's 4-byte magic and version: Capacity above `largest`, InvalidDocument under 4 bytes
// or for a short version, `wrong_magic` for another magic, UnsupportedVersion for version 0,
// NewerVersion above `newest`. Answers the version.
inline vorlin_foundation::Result<std::uint32_t> read_component_head(ByteReader& in, ByteSpan bytes,
                                                                    std::string_view magic, std::uint64_t largest,
                                                                    std::uint32_t newest,
                                                                    vorlin_foundation::ErrorKind wrong_magic) {
    using vorlin_foundation::ErrorKind;
    using vorlin_foundation::fail;
    if (bytes.size() > largest) return fail(ErrorKind::Capacity);
    if (bytes.size() < 4) return fail(ErrorKind::InvalidDocument);
    if (in.take_text(4) != magic) return fail(wrong_magic);
    const std::uint32_t version = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    if (version == 0) return fail(ErrorKind::UnsupportedVersion);
    if (version > newest) return fail(vorlin_foundation::Error::newer_version(std::string(magic), version, newest));
    return version;
}

// The instance's override of `layer` for change, a new empty one inserted when it has none.
inline vorlin_scene::components::Override& override_slot(vorlin_scene::components::Instance& instance,
                                                         std::uint64_t layer) {
    return instance.overrides.try_emplace(layer).first->second;
}

// Finite and not negative; negative zero passes.
inline bool valid_extent(double value) { return std::isfinite(value) && value >= 0.0; }

}  // namespace vorlin_document::detail
