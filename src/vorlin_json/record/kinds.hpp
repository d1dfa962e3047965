// The kinds of values a typed record's fields hold: how each is read from a JSON value, written
// back as one, and described in a JSON Schema, with the C++ type it is held as.
//
// A kind is a type `K` with `K::type` (the C++ type of a field of that kind) and `K::kind` (a
// constexpr `Kind`, the data one engine reads). Kinds compose: opt<list<rec<PathPointInput>>>.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorlin_json/record/messages.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_json::schema {
class SchemaContext;
}

namespace vorlin_json::record {

struct Kind;
struct TypeDesc;

// How a reader may treat the value it is handed.
struct ReadMode {
    // The value must stay intact: an untagged union may try another alternative on it. Otherwise
    // texts and containers are moved out of it.
    bool keep_input = false;
    // The value is tried as an alternative of an untagged union (a word then takes only null
    // under its one key).
    bool union_alternative = false;
};

// Reads `in` into `out`, an object of the kind's C++ type.
using ReadFn = Status (*)(const Kind& kind, value::Value& in, void* out, ReadMode mode);
// Writes the value at `in` as JSON.
using WriteFn = value::Value (*)(const Kind& kind, const void* in);
// Whether the value at `in` is the one an omitting write policy leaves out: none, false or an
// empty container.
using EmptyFn = bool (*)(const Kind& kind, const void* in);
// The schema to write wherever a value of the kind stands.
using SchemaFn = value::Value (*)(const Kind& kind, schema::SchemaContext& context);

enum class KindTag : std::uint8_t {
    boolean,
    string,
    unsigned_integer,
    f64,
    json,
    path_text,
    optional,
    list,
    fixed,
    map,
    named,   // a declared record, word list or untagged union
    custom,  // a kind with a reader of its own
};

// Type-erased access to the C++ value of a container kind, so that one reader and one writer
// serve every element type (and each element type costs a few one-line functions, not a reader).
struct Access {
    void (*clear)(void* value) = nullptr;                        // none; empty list or map
    void* (*append)(void* value) = nullptr;                      // a default element, made the last
    void (*reserve)(void* value, std::size_t n) = nullptr;
    std::size_t (*size)(const void* value) = nullptr;            // optional: 0 or 1
    const void* (*element)(const void* value, std::size_t i) = nullptr;
    // Maps: an entry appended in any order, then the entries put in key order (a later repeat
    // wins); the key of entry i.
    void* (*append_keyed)(void* value, std::string&& key) = nullptr;
    void (*settle)(void* value) = nullptr;
    std::string_view (*key)(const void* value, std::size_t i) = nullptr;
};

struct Kind {
    KindTag tag;
    // The expected-text of this kind's invalid-type message ("u8", "a string"); named kinds
    // describe themselves through their type.
    std::string_view expected;
    ReadFn read;
    WriteFn write;
    SchemaFn schema;
    EmptyFn empty = nullptr;
    const Kind* inner = nullptr;     // optional, list, fixed, map: the element kind
    std::size_t length = 0;          // fixed: element count; unsigned integers: width in bytes
    std::uint64_t max = 0;           // unsigned integers: the largest value
    std::size_t element_size = 0;    // list, fixed, map: sizeof the element (or entry) type
    const TypeDesc& (*type)() = nullptr;  // named
    const Access* access = nullptr;  // optional, list, map
};

template <class K>
using kind_t = typename K::type;

// A list gets room up front for the elements its input announces, but never for more than this
// many bytes of them; beyond that it grows while it fills.
inline constexpr std::size_t max_reserved_bytes = std::size_t{1} << 20;

inline std::size_t reservation(std::size_t announced, std::size_t element_size) {
    return std::min(announced, std::max<std::size_t>(1, max_reserved_bytes / element_size));
}

// Reads a value of `kind` into `out`.
inline Status read(const Kind& kind, value::Value& in, void* out, ReadMode mode = {}) {
    return kind.read(kind, in, out, mode);
}

// The positions of the keys to keep, in ascending byte order of the keys; of equal keys, the last
// one given. Out of line, so that each map's value type does not bring its own sort.
std::vector<std::size_t> sorted_last_of_each(std::span<const std::string_view> keys);

// A map from text keys to values, kept in ascending byte order of the keys, each key once.
template <class V>
class SortedMap {
public:
    struct Entry {
        std::string key;
        V value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    SortedMap() = default;
    SortedMap(std::initializer_list<Entry> entries) : SortedMap(std::vector<Entry>(entries)) {}
    // Entries in any order; a key given more than once keeps its last value.
    explicit SortedMap(std::vector<Entry> entries) : entries_(std::move(entries)) { settle(); }

    // Appends an entry out of order; settle() restores the map's order afterwards.
    V& append(std::string key) { return entries_.emplace_back(Entry{std::move(key), V{}}).value; }
    void reserve(std::size_t n) { entries_.reserve(n); }
    void clear() { entries_.clear(); }
    const Entry& entry(std::size_t i) const { return entries_[i]; }

    // Ascending key order, each key once with the last value appended for it.
    void settle() {
        bool ascending = true;
        for (std::size_t i = 1; i < entries_.size() && ascending; ++i) ascending = entries_[i - 1].key < entries_[i].key;
        if (ascending) return;  // the usual case
        std::vector<std::string_view> keys;
        keys.reserve(entries_.size());
        for (const Entry& e : entries_) keys.push_back(e.key);
        const std::vector<std::size_t> order = sorted_last_of_each(keys);
        std::vector<Entry> sorted;
        sorted.reserve(order.size());
        for (std::size_t i : order) sorted.push_back(std::move(entries_[i]));
        entries_ = std::move(sorted);
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    const V* find(std::string_view key) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, std::string_view k) { return std::string_view(e.key) < k; });
        return it != entries_.end() && it->key == key ? &it->value : nullptr;
    }

    friend bool operator==(const SortedMap&, const SortedMap&) = default;

private:
    std::vector<Entry> entries_;
};

namespace detail {

Status read_boolean(const Kind&, value::Value&, void*, ReadMode);
Status read_string(const Kind&, value::Value&, void*, ReadMode);
Status read_unsigned(const Kind&, value::Value&, void*, ReadMode);
Status read_f64(const Kind&, value::Value&, void*, ReadMode);
Status read_json(const Kind&, value::Value&, void*, ReadMode);
Status read_named(const Kind&, value::Value&, void*, ReadMode);

value::Value write_boolean(const Kind&, const void*);
value::Value write_string(const Kind&, const void*);
value::Value write_unsigned(const Kind&, const void*);
value::Value write_f64(const Kind&, const void*);
value::Value write_json(const Kind&, const void*);
value::Value write_named(const Kind&, const void*);

value::Value schema_boolean(const Kind&, schema::SchemaContext&);
value::Value schema_string(const Kind&, schema::SchemaContext&);
value::Value schema_unsigned(const Kind&, schema::SchemaContext&);
value::Value schema_f64(const Kind&, schema::SchemaContext&);
value::Value schema_json(const Kind&, schema::SchemaContext&);
value::Value schema_optional(const Kind&, schema::SchemaContext&);
value::Value schema_list(const Kind&, schema::SchemaContext&);
value::Value schema_fixed(const Kind&, schema::SchemaContext&);
value::Value schema_map(const Kind&, schema::SchemaContext&);
value::Value schema_named(const Kind&, schema::SchemaContext&);

Status read_optional(const Kind&, value::Value&, void*, ReadMode);
Status read_list(const Kind&, value::Value&, void*, ReadMode);
Status read_fixed(const Kind&, value::Value&, void*, ReadMode);
Status read_map(const Kind&, value::Value&, void*, ReadMode);
value::Value write_optional(const Kind&, const void*);
value::Value write_list(const Kind&, const void*);
value::Value write_fixed(const Kind&, const void*);
value::Value write_map(const Kind&, const void*);
bool is_false(const Kind&, const void* in);
bool is_empty(const Kind& kind, const void* in);

template <class T>
struct OptionalAccess {
    static void clear(void* v) { static_cast<std::optional<T>*>(v)->reset(); }
    static void* append(void* v) { return &static_cast<std::optional<T>*>(v)->emplace(); }
    static std::size_t size(const void* v) { return static_cast<const std::optional<T>*>(v)->has_value() ? 1 : 0; }
    static const void* element(const void* v, std::size_t) { return &**static_cast<const std::optional<T>*>(v); }
    static constexpr Access access{&clear, &append, nullptr, &size, &element};
};

template <class T>
struct ListAccess {
    static void clear(void* v) { static_cast<std::vector<T>*>(v)->clear(); }
    static void* append(void* v) { return &static_cast<std::vector<T>*>(v)->emplace_back(); }
    static void reserve(void* v, std::size_t n) { static_cast<std::vector<T>*>(v)->reserve(n); }
    static std::size_t size(const void* v) { return static_cast<const std::vector<T>*>(v)->size(); }
    static const void* element(const void* v, std::size_t i) { return &(*static_cast<const std::vector<T>*>(v))[i]; }
    static constexpr Access access{&clear, &append, &reserve, &size, &element};
};

template <class T>
struct MapAccess {
    static void clear(void* v) { static_cast<SortedMap<T>*>(v)->clear(); }
    static void reserve(void* v, std::size_t n) { static_cast<SortedMap<T>*>(v)->reserve(n); }
    static std::size_t size(const void* v) { return static_cast<const SortedMap<T>*>(v)->size(); }
    static const void* element(const void* v, std::size_t i) { return &static_cast<const SortedMap<T>*>(v)->entry(i).value; }
    static void* append_keyed(void* v, std::string&& key) { return &static_cast<SortedMap<T>*>(v)->append(std::move(key)); }
    static void settle(void* v) { static_cast<SortedMap<T>*>(v)->settle(); }
    static std::string_view key(const void* v, std::size_t i) { return static_cast<const SortedMap<T>*>(v)->entry(i).key; }
    static constexpr Access access{&clear, nullptr, &reserve, &size, &element, &append_keyed, &settle, &key};
};

template <class T>
const TypeDesc& type_of() {
    return describe(std::type_identity<T>{});  // found by argument-dependent lookup
}

// "an array of length N" as a constant.
template <std::size_t N>
struct LengthText {
    static constexpr auto text = [] {
        constexpr std::string_view prefix = "an array of length ";
        std::array<char, prefix.size() + 21> out{};
        std::size_t n = 0;
        for (char c : prefix) out[n++] = c;
        char digits[20];
        std::size_t d = 0;
        std::size_t v = N;
        do {
            digits[d++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (d > 0) out[n++] = digits[--d];
        return std::pair{out, n};
    }();
    static constexpr std::string_view view{text.first.data(), text.second};
};

}  // namespace detail

namespace kinds {

struct boolean {
    using type = bool;
    static constexpr Kind kind{KindTag::boolean, "a boolean", &detail::read_boolean, &detail::write_boolean,
                               &detail::schema_boolean, &detail::is_false};
};

struct string {
    using type = std::string;
    static constexpr Kind kind{KindTag::string, "a string", &detail::read_string, &detail::write_string,
                               &detail::schema_string};
};

// A file path, held as received: no trimming, expansion or resolution.
struct path_text {
    using type = std::string;
    static constexpr Kind kind{KindTag::path_text, "path string", &detail::read_string, &detail::write_string,
                               &detail::schema_string};
};

template <class T, const char* Name>
struct unsigned_integer {
    using type = T;
    static constexpr Kind kind{KindTag::unsigned_integer, Name, &detail::read_unsigned, &detail::write_unsigned,
                               &detail::schema_unsigned, nullptr, nullptr, sizeof(T),
                               std::numeric_limits<T>::max()};
};

inline constexpr char u8_name[] = "u8";
inline constexpr char u16_name[] = "u16";
inline constexpr char u32_name[] = "u32";
inline constexpr char u64_name[] = "u64";
inline constexpr char usize_name[] = "usize";

using u8 = unsigned_integer<std::uint8_t, u8_name>;
using u16 = unsigned_integer<std::uint16_t, u16_name>;
using u32 = unsigned_integer<std::uint32_t, u32_name>;
using u64 = unsigned_integer<std::uint64_t, u64_name>;
// 64 bits wide like u64; its own name in messages and its own schema format.
struct usize {
    using type = std::size_t;
    static constexpr Kind kind{KindTag::unsigned_integer, usize_name, &detail::read_unsigned,
                               &detail::write_unsigned, &detail::schema_unsigned, nullptr, nullptr,
                               sizeof(std::size_t), std::numeric_limits<std::size_t>::max()};
};

struct f64 {
    using type = double;
    static constexpr Kind kind{KindTag::f64, "f64", &detail::read_f64, &detail::write_f64, &detail::schema_f64};
};

// Any JSON value, kept as given (null included).
struct json {
    using type = value::Value;
    static constexpr Kind kind{KindTag::json, "any valid JSON value", &detail::read_json, &detail::write_json,
                               &detail::schema_json};
};

template <class K>
struct opt {
    using type = std::optional<kind_t<K>>;
    static constexpr Kind kind{KindTag::optional,
                               K::kind.expected,
                               &detail::read_optional,
                               &detail::write_optional,
                               &detail::schema_optional,
                               &detail::is_empty,
                               &K::kind,
                               0,
                               0,
                               0,
                               nullptr,
                               &detail::OptionalAccess<kind_t<K>>::access};
};

template <class K>
struct list {
    using type = std::vector<kind_t<K>>;
    static constexpr Kind kind{KindTag::list,
                               "a sequence",
                               &detail::read_list,
                               &detail::write_list,
                               &detail::schema_list,
                               &detail::is_empty,
                               &K::kind,
                               0,
                               0,
                               sizeof(kind_t<K>),
                               nullptr,
                               &detail::ListAccess<kind_t<K>>::access};
};

// Elements lie contiguously: element i is at i * sizeof the element.
template <class K, std::size_t N>
struct fixed {
    using type = std::array<kind_t<K>, N>;
    static_assert(sizeof(type) == N * sizeof(kind_t<K>));
    static constexpr Kind kind{KindTag::fixed,
                               detail::LengthText<N>::view,
                               &detail::read_fixed,
                               &detail::write_fixed,
                               &detail::schema_fixed,
                               nullptr,
                               &K::kind,
                               N,
                               0,
                               sizeof(kind_t<K>)};
};

// Text keys to values of K, in ascending byte order of the keys; a later repeat of a key wins.
template <class K>
struct map {
    using type = SortedMap<kind_t<K>>;
    static constexpr Kind kind{KindTag::map,
                               "a map",
                               &detail::read_map,
                               &detail::write_map,
                               &detail::schema_map,
                               &detail::is_empty,
                               &K::kind,
                               0,
                               0,
                               sizeof(typename type::Entry),
                               nullptr,
                               &detail::MapAccess<kind_t<K>>::access};
};

// A declared type (record, word list or untagged union); its description is found by
// argument-dependent lookup of `describe(std::type_identity<T>)`.
template <class T>
struct rec {
    using type = T;
    static constexpr Kind kind{KindTag::named,      "",      &detail::read_named, &detail::write_named,
                               &detail::schema_named, nullptr, nullptr,           0,
                               0,                     0,       &detail::type_of<T>};
};

using pair_f64 = fixed<f64, 2>;
using quad_f64 = fixed<f64, 4>;
using sides4 = fixed<opt<f64>, 4>;
using usize_pair = fixed<usize, 2>;
using text_map = map<string>;
using value_map = map<json>;

}  // namespace kinds

}  // namespace vorlin_json::record
