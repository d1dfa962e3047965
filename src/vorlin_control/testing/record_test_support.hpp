// For tests of the input types: decode a JSON text as one type and answer the failure text (empty
// on success), and write a value back as compact JSON. Included by tests only (it reports through
// GoogleTest).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include <gtest/gtest.h>

#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::test_support {

template <class K>
std::string decode_kind(std::string_view text, vorlin_json::record::kind_t<K>& out) {
    auto v = vorlin_json::reader::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    if (!v) return "unparsed";
    auto s = vorlin_json::record::read(K::kind, *v, &out);
    return s ? std::string() : s.error().to_string();
}

template <class T>
std::string decode_as(std::string_view text, T& out) {
    return decode_kind<vorlin_json::record::kinds::rec<T>>(text, out);
}

template <class T>
std::string decode_as(std::string_view text) {
    T ignored{};
    return decode_as(text, ignored);
}

// The failure text of decoding `text` as a T, for tables of failing rows.
template <class T>
std::string failure_of(std::string_view text) {
    return decode_as<T>(text);
}

inline std::string compact(const vorlin_json::value::Value& v) { return vorlin_json::writer::to_compact(v); }

// `describe` is found next to T.
template <class T>
std::string encode(const T& v) {
    return compact(vorlin_json::record::write_value(describe(std::type_identity<T>{}), &v));
}

}  // namespace vorlin_control::test_support
