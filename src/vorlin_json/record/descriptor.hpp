// Descriptions of declared types, the data the one decoding engine reads: fields with their keys,
// kinds, presences and write policies; word lists; untagged alternatives; and the presence tokens
// of the declaration files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "vorlin_json/record/kinds.hpp"

namespace vorlin_json::record {

enum class Presence : std::uint8_t {
    required,         // absent fails; the array form needs the element
    optional_strict,  // absent from an object is none; the array form still needs the element
    defaulted,        // absent, or cut off the end of an array, takes the member's initial value
};

enum class Write : std::uint8_t {
    always,
    omit_when_empty,  // left out when none, false or empty (the kind says which)
};

struct FieldDesc {
    std::string_view member;  // the C++ member name (side tables name fields by it)
    std::string_view key;
    const Kind* kind = nullptr;
    Presence presence = Presence::required;
    Write write = Write::always;
    std::string_view doc;
    // Where the member lies in its record (offsetof, which g++ supports for every type without
    // virtual bases; an accessor function per field would double the compile time of large tables).
    std::size_t offset = 0;

    void* at(void* record) const { return static_cast<char*>(record) + offset; }
    const void* at_const(const void* record) const { return static_cast<const char*>(record) + offset; }
    // A schema default is published exactly when the encoder writes the field's default.
    constexpr bool publishes_default() const { return presence == Presence::defaulted && write == Write::always; }
};

// A further key accepted for a field, reported in key lists beside the field's own.
struct AliasDesc {
    std::size_t field = 0;
    std::string_view key;
};

struct WordDesc {
    std::string_view word;
    std::string_view doc;
};

struct AlternativeDesc {
    std::string_view name;
    const Kind* kind = nullptr;
};

enum class Shape : std::uint8_t {
    record,    // fields by key (object) or by position (array)
    words,     // one of fixed names: a string, or an object with that one key
    untagged,  // alternatives tried in order
    custom,    // a reader of its own
    pending,   // declared for the types that use it; its reader is not built yet
};

using CustomReadFn = Status (*)(const TypeDesc& type, value::Value& in, void* out, ReadMode mode);
using CustomWriteFn = value::Value (*)(const TypeDesc& type, const void* in);
using CustomSchemaFn = value::Value (*)(const TypeDesc& type, schema::SchemaContext& context);

struct TypeDesc {
    Shape shape = Shape::record;
    // The name in messages about no matching alternative and, for named types, the schema's
    // definition name ("PathInput").
    std::string_view name;
    // How a record names itself in messages: "struct PathInput", "struct variant Command::Fit".
    std::string_view self_description;
    // The full path; two types never share one.
    std::string_view type_key;
    std::string_view doc;
    std::span<const FieldDesc> fields;
    std::span<const AliasDesc> aliases;
    std::span<const WordDesc> words;
    std::span<const AlternativeDesc> alternatives;
    bool skips_unknown_keys = false;
    // Optional fields may be cut off the end of the array form even when strict.
    bool optional_may_end_early = false;
    // The C++ object, for building default values.
    std::size_t size = 0;
    std::size_t align = 0;
    void (*construct)(void* at) = nullptr;
    void (*destroy)(void* at) = nullptr;
    // Untagged unions: make alternative i the active one (default-constructed) and give its
    // value; the index of the active alternative; the value of alternative i.
    void* (*select)(void* value, std::size_t alternative) = nullptr;
    std::size_t (*active)(const void* value) = nullptr;
    const void* (*get)(const void* value, std::size_t alternative) = nullptr;
    CustomReadFn read = nullptr;
    CustomWriteFn write = nullptr;
    CustomSchemaFn schema = nullptr;
};

namespace presence {

struct Required {};
struct OptionalStrict {};
template <Write W>
struct DefaultNone {};
template <Write W>
struct DefaultEmpty {};
template <class T, Write W>
struct Default {
    T value;
};

inline constexpr Required req{};
inline constexpr OptionalStrict opt_strict{};
// Defaulted to none (an optional kind), written as null when absent.
inline constexpr DefaultNone<Write::always> none{};
// Defaulted to none, left out of written JSON when absent.
inline constexpr DefaultNone<Write::omit_when_empty> none_omitted{};
// Defaulted to the value-initialized member (an empty list or map, a record with its defaults).
inline constexpr DefaultEmpty<Write::always> def_empty{};
inline constexpr DefaultEmpty<Write::omit_when_empty> def_empty_omitted{};

template <class T>
Default<std::decay_t<T>, Write::always> def(T&& value) {
    return {std::forward<T>(value)};
}
// Defaulted to a value, and left out of written JSON when false, none or empty.
template <class T>
Default<std::decay_t<T>, Write::omit_when_empty> def_omitted(T&& value) {
    return {std::forward<T>(value)};
}

template <class P>
struct traits;
template <>
struct traits<Required> {
    static constexpr Presence presence = Presence::required;
    static constexpr Write write = Write::always;
};
template <>
struct traits<OptionalStrict> {
    static constexpr Presence presence = Presence::optional_strict;
    static constexpr Write write = Write::always;
};
template <Write W>
struct traits<DefaultNone<W>> {
    static constexpr Presence presence = Presence::defaulted;
    static constexpr Write write = W;
};
template <Write W>
struct traits<DefaultEmpty<W>> {
    static constexpr Presence presence = Presence::defaulted;
    static constexpr Write write = W;
};
template <class T, Write W>
struct traits<Default<T, W>> {
    static constexpr Presence presence = Presence::defaulted;
    static constexpr Write write = W;
};

}  // namespace presence

// A member's initial value under its presence token: the default, or value-initialized.
template <class T, class P>
T initial(const P&) {
    return T{};
}
template <class T, class U, Write W>
T initial(const presence::Default<U, W>& d) {
    return T(d.value);
}

template <class K, class P>
constexpr FieldDesc field(std::string_view member, std::string_view key, std::string_view doc, std::size_t offset) {
    using traits = presence::traits<std::remove_cvref_t<P>>;
    return FieldDesc{member, key, &K::kind, traits::presence, traits::write, doc, offset};
}

// The index of the field whose C++ member is `member`, for side tables that name fields.
constexpr std::size_t field_index(std::span<const FieldDesc> fields, std::string_view member) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].member == member) return i;
    }
    return fields.size();
}

template <class T>
void construct_at(void* at) {
    ::new (at) T();
}
template <class T>
void destroy_at(void* at) {
    static_cast<T*>(at)->~T();
}

// std::variant of the types after the leading void: lets a declaration list its alternatives
// each behind a comma.
template <class... Ts>
struct variant_of_impl;
template <class... Ts>
struct variant_of_impl<void, Ts...> {
    using type = std::variant<Ts...>;
};
template <class... Ts>
using variant_of = typename variant_of_impl<Ts...>::type;

// Access to the alternatives of a declared union, whose `value` member is a std::variant.
template <class U>
struct UnionAccess {
    using Variant = decltype(U::value);
    static constexpr std::size_t count = std::variant_size_v<Variant>;

    template <std::size_t I>
    static void* select_one(void* value) {
        return &static_cast<U*>(value)->value.template emplace<I>();
    }
    template <std::size_t I>
    static const void* get_one(const void* value) {
        return &std::get<I>(static_cast<const U*>(value)->value);
    }
    template <std::size_t... I>
    static constexpr auto selectors(std::index_sequence<I...>) {
        return std::array<void* (*)(void*), count>{&select_one<I>...};
    }
    template <std::size_t... I>
    static constexpr auto getters(std::index_sequence<I...>) {
        return std::array<const void* (*)(const void*), count>{&get_one<I>...};
    }

    static void* select(void* value, std::size_t alternative) {
        static constexpr auto table = selectors(std::make_index_sequence<count>());
        return table[alternative](value);
    }
    static std::size_t active(const void* value) { return static_cast<const U*>(value)->value.index(); }
    static const void* get(const void* value, std::size_t alternative) {
        static constexpr auto table = getters(std::make_index_sequence<count>());
        return table[alternative](value);
    }
};

template <class T>
constexpr TypeDesc record_type(std::string_view name, std::string_view self_description, std::string_view type_key,
                               std::string_view doc, std::span<const FieldDesc> fields, bool skips_unknown,
                               bool may_end_early) {
    TypeDesc t;
    t.shape = Shape::record;
    t.name = name;
    t.self_description = self_description;
    t.type_key = type_key;
    t.doc = doc;
    t.fields = fields;
    t.skips_unknown_keys = skips_unknown;
    t.optional_may_end_early = may_end_early;
    t.size = sizeof(T);
    t.align = alignof(T);
    t.construct = &construct_at<T>;
    t.destroy = &destroy_at<T>;
    return t;
}

constexpr TypeDesc words_type(std::string_view name, std::string_view type_key, std::string_view doc,
                              std::span<const WordDesc> words) {
    TypeDesc t;
    t.shape = Shape::words;
    t.name = name;
    t.type_key = type_key;
    t.doc = doc;
    t.words = words;
    t.size = 1;
    t.align = 1;
    return t;
}

template <class U>
constexpr TypeDesc union_type(std::string_view name, std::string_view type_key, std::string_view doc,
                              std::span<const AlternativeDesc> alternatives) {
    TypeDesc t;
    t.shape = Shape::untagged;
    t.name = name;
    t.type_key = type_key;
    t.doc = doc;
    t.alternatives = alternatives;
    t.size = sizeof(U);
    t.align = alignof(U);
    t.construct = &construct_at<U>;
    t.destroy = &destroy_at<U>;
    t.select = &UnionAccess<U>::select;
    t.active = &UnionAccess<U>::active;
    t.get = &UnionAccess<U>::get;
    return t;
}

constexpr TypeDesc pending_type(std::string_view name, std::string_view type_key) {
    TypeDesc t;
    t.shape = Shape::pending;
    t.name = name;
    t.type_key = type_key;
    return t;
}

// A field's place in its record. The records hold strings and vectors, so they are not
// standard-layout: files that expand descriptions silence -Winvalid-offsetof (declare_descriptors.inc).
#define VORLIN_FIELD_OFFSET(Type, member) __builtin_offsetof(Type, member)

// A declaration's record flags.
inline constexpr bool refuses_unknown_keys = false;
inline constexpr bool skips_unknown_keys = true;
inline constexpr bool ends_strictly = false;
inline constexpr bool may_end_early = true;

}  // namespace vorlin_json::record

// The names a declaration file writes its kinds and presences with, made visible by
// using-declarations (a using-directive would lose to names of enclosing namespaces, such as a
// module called `text`). Note: a member must not share its name with a kind used after it in the
// same declaration (a member `list` followed by a field of kind list<...>).
#define VORLIN_RECORD_VOCABULARY                                                                  \
    using ::vorlin_json::record::kinds::boolean;                                                  \
    using ::vorlin_json::record::kinds::string;                                                   \
    using ::vorlin_json::record::kinds::path_text;                                                \
    using ::vorlin_json::record::kinds::u8;                                                       \
    using ::vorlin_json::record::kinds::u16;                                                      \
    using ::vorlin_json::record::kinds::u32;                                                      \
    using ::vorlin_json::record::kinds::u64;                                                      \
    using ::vorlin_json::record::kinds::usize;                                                    \
    using ::vorlin_json::record::kinds::f64;                                                      \
    using ::vorlin_json::record::kinds::json;                                                     \
    using ::vorlin_json::record::kinds::opt;                                                      \
    using ::vorlin_json::record::kinds::list;                                                     \
    using ::vorlin_json::record::kinds::fixed;                                                    \
    using ::vorlin_json::record::kinds::map;                                                      \
    using ::vorlin_json::record::kinds::rec;                                                      \
    using ::vorlin_json::record::kinds::pair_f64;                                                 \
    using ::vorlin_json::record::kinds::quad_f64;                                                 \
    using ::vorlin_json::record::kinds::sides4;                                                   \
    using ::vorlin_json::record::kinds::usize_pair;                                               \
    using ::vorlin_json::record::kinds::text_map;                                                 \
    using ::vorlin_json::record::kinds::value_map;                                                \
    using ::vorlin_json::record::presence::req;                                                   \
    using ::vorlin_json::record::presence::opt_strict;                                            \
    using ::vorlin_json::record::presence::none;                                                  \
    using ::vorlin_json::record::presence::none_omitted;                                          \
    using ::vorlin_json::record::presence::def_empty;                                             \
    using ::vorlin_json::record::presence::def_empty_omitted;                                     \
    using ::vorlin_json::record::presence::def;                                                   \
    using ::vorlin_json::record::presence::def_omitted;                                           \
    using ::vorlin_json::record::refuses_unknown_keys;                                            \
    using ::vorlin_json::record::skips_unknown_keys;                                              \
    using ::vorlin_json::record::ends_strictly;                                                   \
    using ::vorlin_json::record::may_end_early;
