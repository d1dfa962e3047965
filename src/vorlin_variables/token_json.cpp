// Member access and the fixed-layout writer of the token JSON value.
#include "vorlin_variables/token_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <fmt/core.h>

#include "vorlin_foundation/error.hpp"

namespace vorlin_variables::tokens {

namespace {

void write_number(double x, std::string& out) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        out += fmt::format("{}", static_cast<std::int64_t>(x));
        return;
    }
    // Shortest digits that read back to the same double, without an exponent: the longest, the
    // smallest subnormal, needs about 330 characters.
    char buffer[400];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
    out.append(buffer, written.ptr);
}

void write_string(std::string_view text, std::string& out) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void indent(std::string& out, unsigned depth) { out.append(2 * static_cast<std::size_t>(depth), ' '); }

}  // namespace

const Json* Json::member(std::string_view key) const {
    const Object* members = if_object();
    if (!members) return nullptr;
    for (const auto& [name, value] : *members) {
        if (name == key) return &value;
    }
    return nullptr;
}

Json& Json::member_mut(std::string_view key) {
    Object* members = if_object();
    vorlin_foundation::check(members != nullptr, "member of a non-object");
    for (auto& [name, value] : *members) {
        if (name == key) return value;
    }
    members->emplace_back(std::string(key), Json::object());
    return members->back().second;
}

void Json::write(const Json& value, std::string& out, unsigned depth) {
    struct Writer {
        std::string& out;
        unsigned depth;
        void operator()(Null) const { out += "null"; }
        void operator()(bool flag) const { out += flag ? "true" : "false"; }
        void operator()(double number) const { write_number(number, out); }
        void operator()(const std::string& text) const { write_string(text, out); }
        void operator()(const Array& items) const {
            if (items.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            for (std::size_t i = 0; i < items.size(); ++i) {
                out += i == 0 ? "\n" : ",\n";
                indent(out, depth + 1);
                Json::write(items[i], out, depth + 1);
            }
            out += '\n';
            indent(out, depth);
            out += ']';
        }
        void operator()(const Object& members) const {
            if (members.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            for (std::size_t i = 0; i < members.size(); ++i) {
                out += i == 0 ? "\n" : ",\n";
                indent(out, depth + 1);
                write_string(members[i].first, out);
                out += ": ";
                Json::write(members[i].second, out, depth + 1);
            }
            out += '\n';
            indent(out, depth);
            out += '}';
        }
    };
    std::visit(Writer{out, depth}, value.value_);
}

std::string Json::pretty(const Json& value) {
    std::string out;
    write(value, out, 0);
    out += '\n';
    return out;
}

}  // namespace vorlin_variables::tokens
