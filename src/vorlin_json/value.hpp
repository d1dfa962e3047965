// JSON values: numbers kept in the kind they were written, insertion-ordered objects that keep
// repeated keys, typed getters and JSON pointer lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <new>
#include <vector>

namespace vorlin_json::value {

class Value;
struct Member;
using Array = std::vector<Value>;

enum class NumberKind : std::uint8_t { U64, I64, F64 };

// A JSON number in the kind it was read as: U64 for a non-negative integer, I64 for a negative
// integer, F64 for everything written with a fraction or an exponent, or too large for 64 bits.
// The constructors keep that invariant: I64 holds only negative values.
class Number {
public:
    constexpr Number() : kind_(NumberKind::U64), u64_(0) {}
    static constexpr Number from_u64(std::uint64_t v) { return Number(v); }
    static constexpr Number from_i64(std::int64_t v) {
        return v < 0 ? Number(v) : Number(static_cast<std::uint64_t>(v));
    }
    static constexpr Number from_f64(double v) { return Number(v); }

    constexpr NumberKind kind() const { return kind_; }
    constexpr bool is_integer() const { return kind_ != NumberKind::F64; }
    // The value when it is an integer that fits; floating point never converts, even when whole.
    std::optional<std::uint64_t> as_u64() const;
    std::optional<std::int64_t> as_i64() const;
    // Any number as the nearest double (integers beyond 2^53 round to nearest).
    double as_f64() const;

    // Same kind and same value; F64 compares as doubles (so NaN is unequal to itself).
    friend bool operator==(const Number& a, const Number& b);

private:
    constexpr explicit Number(std::uint64_t v) : kind_(NumberKind::U64), u64_(v) {}
    constexpr explicit Number(std::int64_t v) : kind_(NumberKind::I64), i64_(v) {}
    constexpr explicit Number(double v) : kind_(NumberKind::F64), f64_(v) {}

    NumberKind kind_;
    union {
        std::uint64_t u64_;
        std::int64_t i64_;
        double f64_;
    };
};

// Members in insertion order. Reading keeps every member, repeated keys included, so decoders
// can refuse a key given twice; lookups answer the first member with the key.
class Object {
public:
    using iterator = std::vector<Member>::iterator;
    using const_iterator = std::vector<Member>::const_iterator;

    Object() = default;
    // Members in the given order; repeated keys are kept.
    Object(std::initializer_list<Member> members);
    explicit Object(std::vector<Member> members);

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    iterator begin() { return members_.begin(); }
    iterator end() { return members_.end(); }
    const_iterator begin() const { return members_.begin(); }
    const_iterator end() const { return members_.end(); }
    const Member& operator[](std::size_t index) const { return members_[index]; }
    Member& operator[](std::size_t index) { return members_[index]; }

    // The value of the first member with this key.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::size_t count(std::string_view key) const;

    // Map-style set: replaces the value of the first member with this key where it stands, or
    // appends a new member. Returns the stored value.
    Value& insert(std::string key, Value value);
    // Appends a member even when the key is already present (what the reader does).
    Value& push_back(std::string key, Value value);
    // Removes every member with this key, keeping the order of the others; gives how many went.
    std::size_t remove(std::string_view key);
    void reserve(std::size_t n) { members_.reserve(n); }
    void clear() { members_.clear(); }

    // Same members with equal values in the same order.
    friend bool operator==(const Object& a, const Object& b);

private:
    std::vector<Member> members_;
};

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// One JSON value. A plain value type: copies are deep, moves are cheap. Not synchronised: a value
// may be read from several threads at once but written from one.
class Value {
public:
    Value() noexcept {}
    Value(std::nullptr_t) noexcept {}  // NOLINT: implicit on purpose, like the others
    Value(bool b) noexcept : kind_(Kind::Bool) { storage_.boolean = b; }
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    Value(T v) noexcept
        : Value(std::is_signed_v<T> ? Number::from_i64(static_cast<std::int64_t>(v))
                                    : Number::from_u64(static_cast<std::uint64_t>(v))) {}
    Value(double v) noexcept : Value(Number::from_f64(v)) {}
    Value(Number n) noexcept : kind_(Kind::Number) { storage_.number = n; }
    Value(std::string s) noexcept;
    Value(std::string_view s);
    Value(const char* s) : Value(std::string_view(s)) {}
    Value(Array a) noexcept;
    Value(Object o) noexcept;

    Value(const Value& other);
    Value(Value&& other) noexcept;
    // Safe when the source lies inside this value (an element taking its container's place).
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Kind kind() const { return kind_; }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_number() const { return kind() == Kind::Number; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    std::optional<bool> as_bool() const;
    const Number* as_number() const { return kind_ == Kind::Number ? &storage_.number : nullptr; }
    // Integer getters take only numbers held as integers: 1.0 and 2e0 are not integers.
    std::optional<std::uint64_t> as_u64() const;
    std::optional<std::int64_t> as_i64() const;
    // Any number, integers converted to the nearest double.
    std::optional<double> as_f64() const;
    const std::string* as_string() const { return kind_ == Kind::String ? &storage_.string : nullptr; }
    std::string* as_string() { return kind_ == Kind::String ? &storage_.string : nullptr; }
    const Array* as_array() const { return kind_ == Kind::Array ? &storage_.array : nullptr; }
    Array* as_array() { return kind_ == Kind::Array ? &storage_.array : nullptr; }
    const Object* as_object() const { return kind_ == Kind::Object ? &storage_.object : nullptr; }
    Object* as_object() { return kind_ == Kind::Object ? &storage_.object : nullptr; }

    // The first member with this key of an object; nothing for other kinds.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // The element at this index of an array; nothing for other kinds or past the end.
    const Value* at(std::size_t index) const;
    Value* at(std::size_t index);

    // JSON pointer lookup: "" is the value itself; "/a/0/b~1c~0d" walks object keys (first
    // member with the key; "~1" is "/" and "~0" is "~") and array indices (decimal, no leading
    // zero). A malformed pointer or a missing step gives nothing.
    const Value* pointer(std::string_view path) const;
    Value* pointer(std::string_view path);

    // Same kind and equal contents; objects compare member by member in order.
    friend bool operator==(const Value& a, const Value& b);

private:
    // Moves the other's contents into this value, which holds nothing that needs destroying.
    void take(Value& other) noexcept;
    // Ends the life of what this value holds and leaves it null.
    void release() noexcept;

    // A tagged union rather than std::variant: reading builds and drops values by the million,
    // and moving or destroying a scalar here is a test and a copy, not a dispatch.
    union Storage {
        Storage() noexcept {}
        ~Storage() {}
        bool boolean;
        Number number;
        std::string string;
        Array array;
        Object object;
    };
    Kind kind_ = Kind::Null;
    Storage storage_;
};

struct Member {
    std::string key;
    Value value;

    friend bool operator==(const Member& a, const Member& b) = default;
};

inline Value::Value(std::string s) noexcept : kind_(Kind::String) { new (&storage_.string) std::string(std::move(s)); }
inline Value::Value(std::string_view s) : kind_(Kind::String) { new (&storage_.string) std::string(s); }
inline Value::Value(Array a) noexcept : kind_(Kind::Array) { new (&storage_.array) Array(std::move(a)); }
inline Value::Value(Object o) noexcept : kind_(Kind::Object) { new (&storage_.object) Object(std::move(o)); }

inline void Value::take(Value& other) noexcept {
    kind_ = other.kind_;
    switch (kind_) {
        case Kind::Null:
            break;
        case Kind::Bool:
            storage_.boolean = other.storage_.boolean;
            break;
        case Kind::Number:
            storage_.number = other.storage_.number;
            break;
        case Kind::String:
            new (&storage_.string) std::string(std::move(other.storage_.string));
            break;
        case Kind::Array:
            new (&storage_.array) Array(std::move(other.storage_.array));
            break;
        case Kind::Object:
            new (&storage_.object) Object(std::move(other.storage_.object));
            break;
    }
}

inline void Value::release() noexcept {
    switch (kind_) {
        case Kind::Null:
        case Kind::Bool:
        case Kind::Number:
            break;
        case Kind::String:
            storage_.string.~basic_string();
            break;
        case Kind::Array:
            storage_.array.~vector();
            break;
        case Kind::Object:
            storage_.object.~Object();
            break;
    }
    kind_ = Kind::Null;
}

inline Value::Value(Value&& other) noexcept { take(other); }

inline Value::~Value() {
    if (kind_ > Kind::Number) release();
}

inline Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // Through a temporary: `other` may be part of what this value holds.
        Value moved(std::move(other));
        release();
        take(moved);
    }
    return *this;
}

inline Value& Value::operator=(const Value& other) {
    if (this != &other) *this = Value(other);
    return *this;
}

}  // namespace vorlin_json::value
