// JSON values: numbers, objects, getters and JSON pointer lookup.
#include "vorlin_json/value.hpp"

#include <algorithm>
#include <limits>

namespace vorlin_json::value {

std::optional<std::uint64_t> Number::as_u64() const {
    if (kind_ == NumberKind::U64) return u64_;
    return std::nullopt;
}

std::optional<std::int64_t> Number::as_i64() const {
    switch (kind_) {
        case NumberKind::U64:
            if (u64_ <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<std::int64_t>(u64_);
            }
            return std::nullopt;
        case NumberKind::I64:
            return i64_;
        case NumberKind::F64:
            return std::nullopt;
    }
    return std::nullopt;
}

double Number::as_f64() const {
    switch (kind_) {
        case NumberKind::U64:
            return static_cast<double>(u64_);
        case NumberKind::I64:
            return static_cast<double>(i64_);
        case NumberKind::F64:
            return f64_;
    }
    return 0.0;
}

bool operator==(const Number& a, const Number& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case NumberKind::U64:
            return a.u64_ == b.u64_;
        case NumberKind::I64:
            return a.i64_ == b.i64_;
        case NumberKind::F64:
            return a.f64_ == b.f64_;
    }
    return false;
}

Object::Object(std::initializer_list<Member> members) : members_(members) {}

Object::Object(std::vector<Member> members) : members_(std::move(members)) {}

const Value* Object::find(std::string_view key) const {
    for (const Member& m : members_) {
        if (m.key.size() == key.size() && m.key == key) return &m.value;
    }
    return nullptr;
}

Value* Object::find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Object&>(*this).find(key));
}

std::size_t Object::count(std::string_view key) const {
    return static_cast<std::size_t>(
        std::count_if(members_.begin(), members_.end(), [&](const Member& m) { return m.key == key; }));
}

Value& Object::insert(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    return push_back(std::move(key), std::move(value));
}

Value& Object::push_back(std::string key, Value value) {
    members_.emplace_back(std::move(key), std::move(value));
    return members_.back().value;
}

std::size_t Object::remove(std::string_view key) {
    auto first = std::remove_if(members_.begin(), members_.end(), [&](const Member& m) { return m.key == key; });
    auto removed = static_cast<std::size_t>(members_.end() - first);
    members_.erase(first, members_.end());
    return removed;
}

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

std::optional<bool> Value::as_bool() const {
    if (kind_ == Kind::Bool) return storage_.boolean;
    return std::nullopt;
}

std::optional<std::uint64_t> Value::as_u64() const {
    if (const Number* n = as_number()) return n->as_u64();
    return std::nullopt;
}

std::optional<std::int64_t> Value::as_i64() const {
    if (const Number* n = as_number()) return n->as_i64();
    return std::nullopt;
}

std::optional<double> Value::as_f64() const {
    if (const Number* n = as_number()) return n->as_f64();
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
    const Object* o = as_object();
    return o ? o->find(key) : nullptr;
}

Value* Value::find(std::string_view key) {
    Object* o = as_object();
    return o ? o->find(key) : nullptr;
}

const Value* Value::at(std::size_t index) const {
    const Array* a = as_array();
    return a && index < a->size() ? &(*a)[index] : nullptr;
}

Value* Value::at(std::size_t index) {
    Array* a = as_array();
    return a && index < a->size() ? &(*a)[index] : nullptr;
}

namespace {

// One reference token of a pointer with "~1" and "~0" resolved; nothing when a "~" is not
// followed by 0 or 1.
std::optional<std::string> unescape_token(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        char c = token[i];
        if (c != '~') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= token.size()) return std::nullopt;
        char next = token[++i];
        if (next == '0') {
            out.push_back('~');
        } else if (next == '1') {
            out.push_back('/');
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// An array index token: "0", or digits without a leading zero, within size_t.
std::optional<std::size_t> index_token(std::string_view token) {
    if (token.empty() || (token.size() > 1 && token[0] == '0')) return std::nullopt;
    std::size_t n = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        std::size_t digit = static_cast<std::size_t>(c - '0');
        if (n > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

}  // namespace

const Value* Value::pointer(std::string_view path) const {
    const Value* current = this;
    if (path.empty()) return current;
    if (path.front() != '/') return nullptr;
    path.remove_prefix(1);
    while (true) {
        std::size_t slash = path.find('/');
        std::string_view raw = path.substr(0, slash);
        if (current->is_object()) {
            std::optional<std::string> key = unescape_token(raw);
            if (!key) return nullptr;
            current = current->find(*key);
        } else if (current->is_array()) {
            std::optional<std::size_t> index = index_token(raw);
            if (!index) return nullptr;
            current = current->at(*index);
        } else {
            return nullptr;
        }
        if (current == nullptr) return nullptr;
        if (slash == std::string_view::npos) return current;
        path.remove_prefix(slash + 1);
    }
}

Value* Value::pointer(std::string_view path) {
    return const_cast<Value*>(static_cast<const Value&>(*this).pointer(path));
}

Value::Value(const Value& other) : kind_(other.kind_) {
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
            new (&storage_.string) std::string(other.storage_.string);
            break;
        case Kind::Array:
            new (&storage_.array) Array(other.storage_.array);
            break;
        case Kind::Object:
            new (&storage_.object) Object(other.storage_.object);
            break;
    }
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return a.storage_.boolean == b.storage_.boolean;
        case Kind::Number:
            return a.storage_.number == b.storage_.number;
        case Kind::String:
            return a.storage_.string == b.storage_.string;
        case Kind::Array:
            return a.storage_.array == b.storage_.array;
        case Kind::Object:
            return a.storage_.object == b.storage_.object;
    }
    return false;
}

}  // namespace vorlin_json::value
