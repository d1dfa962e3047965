// The behaviour package's own JSON value: insertion-ordered objects, a reader with fixed messages
// and byte offsets, and a compact or indented writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "vorlin_behavior/text.hpp"

namespace vorlin_behavior::json {

// A value may stand inside at most this many enclosing arrays or objects.
inline constexpr int max_depth = 128;

enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Object };

struct ParseError {
    std::string message;  // one of the reader's fixed messages
    std::size_t offset = 0;

    // "Expected : at byte 17"
    std::string to_string() const;
    friend bool operator==(const ParseError&, const ParseError&) = default;
};

class Json;
using Member = std::pair<std::string, Json>;

// A plain value: copying copies the whole tree. Objects are lists of members, looked up linearly.
// No shared state; a value may be read from any thread while no thread changes it.
class Json {
public:
    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool b) : value_(b) {}
    Json(double n) : value_(n) {}
    Json(int n) : value_(static_cast<double>(n)) {}
    Json(std::string s) : value_(std::move(s)) {}
    Json(std::string_view s) : value_(std::string(s)) {}
    Json(const char* s) : value_(std::string(s)) {}

    static Json array(std::vector<Json> elements = {});
    // Keeps the pairs as handed over, without looking for duplicate keys.
    static Json object(std::vector<Member> members = {});

    static std::expected<Json, ParseError> parse(std::string_view text);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Boolean; }
    bool is_number() const { return kind() == Kind::Number; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Typed views: nullptr (or false / 0) when the value has another kind.
    const bool* as_bool() const { return std::get_if<bool>(&value_); }
    const double* as_number() const { return std::get_if<double>(&value_); }
    const std::string* as_string() const { return std::get_if<std::string>(&value_); }
    std::string* as_string() { return std::get_if<std::string>(&value_); }
    const std::vector<Json>* as_array() const { return std::get_if<std::vector<Json>>(&value_); }
    std::vector<Json>* as_array() { return std::get_if<std::vector<Json>>(&value_); }
    const std::vector<Member>* as_object() const { return std::get_if<std::vector<Member>>(&value_); }
    std::vector<Member>* as_object() { return std::get_if<std::vector<Member>>(&value_); }

    // The value of the first member with this key, or nullptr (also when this is not an object).
    const Json* get(std::string_view key) const;
    // On an object: replaces the first member of this key in place or appends one. Otherwise does
    // nothing.
    void set(std::string_view key, Json value);
    // On an array: appends. Otherwise does nothing.
    void push(Json value);

    // Appends the text of the value. `spaces` per level and `level` matter only when indented.
    void write(std::string& out, bool indented = false, int spaces = 1, int level = 0) const;
    std::string compact() const;

    friend bool operator==(const Json& a, const Json& b) { return a.value_ == b.value_; }

private:
    std::variant<std::monostate, bool, double, std::string, std::vector<Json>, std::vector<Member>> value_;
};

// Builds an object member by member by the rule of `Json::set` (a repeated key replaces the earlier
// value and keeps its place) in time linear in the members: past a few members it keeps an index
// of their keys, where `set` on a finished object looks them up one by one. The reader and the
// package's writers build their objects through it.
class ObjectBuilder {
public:
    void set(std::string key, Json value);
    Json finish() &&;

private:
    static constexpr std::size_t indexed_from = 16;  // members; fewer are looked up in order

    std::vector<Member> members_;
    std::unordered_map<std::string, std::size_t, text::KeyHash, text::KeyEqual> index_;
};

// The writer's text of a number: "null" for NaN and infinities, positional for 1e-7 <= |x| < 1e21,
// otherwise the shortest round-trip digits with an exponent ("1e+21", "1.5e-8").
std::string number_text(double x);

// Appends a string literal with the writer's escapes.
void write_string(std::string& out, std::string_view s);

}  // namespace vorlin_behavior::json
