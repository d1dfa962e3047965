// The JSON value of design-token files and its writer: objects keep their members in order, and the
// writer has one fixed layout (two-space indentation, integers without a fraction).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vorlin_variables::tokens {

// A whole JSON tree, owned: copies are deep. Objects are member lists that keep insertion order and
// hold each key once (the reader merges repeats; `member_mut` finds before it appends). Plain value;
// any thread.
class Json {
public:
    struct Null {
        friend bool operator==(Null, Null) = default;
    };
    using Array = std::vector<Json>;
    using Member = std::pair<std::string, Json>;
    using Object = std::vector<Member>;

    Json() = default;
    Json(Null) {}  // NOLINT: implicit on purpose, as for the other kinds
    Json(bool flag) : value_(flag) {}                                // NOLINT
    Json(double number) : value_(number) {}                          // NOLINT
    Json(int number) : value_(static_cast<double>(number)) {}        // NOLINT
    Json(std::string text) : value_(std::move(text)) {}              // NOLINT
    Json(const char* text) : value_(std::string(text)) {}            // NOLINT
    Json(Array items) : value_(std::move(items)) {}                  // NOLINT
    Json(Object members) : value_(std::move(members)) {}             // NOLINT

    static Json object() { return Json(Object{}); }

    bool is_null() const { return std::holds_alternative<Null>(value_); }
    const bool* if_bool() const { return std::get_if<bool>(&value_); }
    const double* if_number() const { return std::get_if<double>(&value_); }
    const std::string* if_string() const { return std::get_if<std::string>(&value_); }
    const Array* if_array() const { return std::get_if<Array>(&value_); }
    Array* if_array() { return std::get_if<Array>(&value_); }
    const Object* if_object() const { return std::get_if<Object>(&value_); }
    Object* if_object() { return std::get_if<Object>(&value_); }

    // The member's value in an object, by a linear scan; none for a missing key or a non-object.
    const Json* member(std::string_view key) const;

    // The member's value for changing; a missing member is appended holding an empty object. Only
    // for objects: on anything else the process stops ("member of a non-object").
    Json& member_mut(std::string_view key);

    // Appends the text of `value`, whose first line is at indentation level `depth`: two spaces a
    // level, one member or element a line, ": " after keys, no line feed at the end.
    static void write(const Json& value, std::string& out, unsigned depth);

    // The text at depth 0 and one line feed.
    static std::string pretty(const Json& value);

    friend bool operator==(const Json&, const Json&) = default;

private:
    std::variant<Null, bool, double, std::string, Array, Object> value_;
};

}  // namespace vorlin_variables::tokens
