// The behaviour package's own JSON value: reader, writer and number text.
#include "vorlin_behavior/json.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_behavior::json {

namespace utf8 = vorlin_foundation::utf8;

std::string ParseError::to_string() const { return fmt::format("{} at byte {}", message, offset); }

Json Json::array(std::vector<Json> elements) {
    Json j;
    j.value_ = std::move(elements);
    return j;
}

Json Json::object(std::vector<Member> members) {
    Json j;
    j.value_ = std::move(members);
    return j;
}

const Json* Json::get(std::string_view key) const {
    const auto* members = as_object();
    if (members == nullptr) return nullptr;
    for (const auto& [k, v] : *members) {
        if (k == key) return &v;
    }
    return nullptr;
}

void Json::set(std::string_view key, Json value) {
    auto* members = as_object();
    if (members == nullptr) return;
    for (auto& [k, v] : *members) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    members->emplace_back(std::string(key), std::move(value));
}

void Json::push(Json value) {
    if (auto* elements = as_array()) elements->push_back(std::move(value));
}

void ObjectBuilder::set(std::string key, Json value) {
    if (index_.empty()) {
        for (auto& [k, v] : members_) {
            if (k == key) {
                v = std::move(value);
                return;
            }
        }
        members_.emplace_back(std::move(key), std::move(value));
        if (members_.size() == indexed_from) {
            index_.reserve(2 * indexed_from);
            for (std::size_t i = 0; i < members_.size(); ++i) index_.emplace(members_[i].first, i);
        }
        return;
    }
    if (const auto found = index_.find(std::string_view(key)); found != index_.end()) {
        members_[found->second].second = std::move(value);
        return;
    }
    index_.emplace(key, members_.size());
    members_.emplace_back(std::move(key), std::move(value));
}

Json ObjectBuilder::finish() && {
    index_.clear();
    return Json::object(std::move(members_));
}

namespace {

// Single pass over the bytes with one position; recursion is bounded by max_depth.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::expected<Json, ParseError> top() {
        Json value;
        if (!value_at(0, value)) return std::unexpected(std::move(error_));
        skip_ws();
        if (at_ < text_.size()) return std::unexpected(ParseError{"Unexpected text after the value", at_});
        return value;
    }

private:
    bool fail(const char* message, std::size_t offset) {
        error_ = ParseError{message, offset};
        return false;
    }

    void skip_ws() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++at_;
        }
    }

    bool value_at(int depth, Json& out) {
        if (depth > max_depth) return fail("Nesting is too deep", at_);
        skip_ws();
        if (at_ >= text_.size()) return fail("Unexpected end of text", text_.size());
        const char c = text_[at_];
        switch (c) {
            case '{': return object(depth, out);
            case '[': return array(depth, out);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = Json(std::move(s));
                return true;
            }
            case 't': return literal("true", Json(true), out);
            case 'f': return literal("false", Json(false), out);
            case 'n': return literal("null", Json(), out);
            default: break;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail("Unexpected character", at_);
    }

    bool literal(std::string_view word, Json value, Json& out) {
        if (text_.substr(at_, word.size()) != word) return fail("Unexpected character", at_);
        at_ += word.size();
        out = std::move(value);
        return true;
    }

    bool array(int depth, Json& out) {
        ++at_;  // [
        std::vector<Json> elements;
        skip_ws();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            out = Json::array(std::move(elements));
            return true;
        }
        while (true) {
            Json element;
            if (!value_at(depth + 1, element)) return false;
            elements.push_back(std::move(element));
            skip_ws();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                out = Json::array(std::move(elements));
                return true;
            }
            return fail("Expected , or ]", at_);
        }
    }

    bool object(int depth, Json& out) {
        ++at_;  // {
        ObjectBuilder result;
        skip_ws();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            out = std::move(result).finish();
            return true;
        }
        while (true) {
            skip_ws();
            if (at_ >= text_.size() || text_[at_] != '"') return fail("Expected a key", at_);
            std::string key;
            if (!string(key)) return false;
            skip_ws();
            if (at_ >= text_.size() || text_[at_] != ':') return fail("Expected :", at_);
            ++at_;
            Json value;
            if (!value_at(depth + 1, value)) return false;
            result.set(std::move(key), std::move(value));
            skip_ws();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                out = std::move(result).finish();
                return true;
            }
            return fail("Expected , or }", at_);
        }
    }

    bool digits() {
        const std::size_t begin = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > begin;
    }

    bool number(Json& out) {
        const std::size_t begin = at_;
        if (text_[at_] == '-') ++at_;
        if (!digits()) return fail("Expected digits", at_);
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) return fail("Expected digits after .", at_);
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) return fail("Expected exponent digits", at_);
        }
        const auto value = text::parse_float(text_.substr(begin, at_ - begin));
        if (!value) return fail("Invalid number", at_);
        out = Json(*value);
        return true;
    }

    static int hex_value(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The four hexadecimal digits at at_ (after the backslash and u).
    bool code_unit(std::uint32_t& unit) {
        if (text_.size() - at_ < 4) return fail("Short \\u escape", at_);
        unit = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int v = hex_value(text_[at_ + i]);
            if (v < 0) return fail("Invalid \\u escape", at_);
            unit = unit * 16 + static_cast<std::uint32_t>(v);
        }
        at_ += 4;
        return true;
    }

    bool low_surrogate_follows(std::uint32_t& low) const {
        if (text_.size() - at_ < 6 || text_.substr(at_, 2) != "\\u") return false;
        low = 0;
        for (std::size_t i = 2; i < 6; ++i) {
            const int v = hex_value(text_[at_ + i]);
            if (v < 0) return false;
            low = low * 16 + static_cast<std::uint32_t>(v);
        }
        return low >= 0xDC00 && low <= 0xDFFF;
    }

    bool string(std::string& out) {
        ++at_;  // opening quotation mark
        std::size_t run = at_;
        const auto flush = [&]() {
            const std::string_view piece = text_.substr(run, at_ - run);
            if (!utf8::is_valid(piece)) return fail("Invalid UTF-8", at_);
            out += piece;
            return true;
        };
        while (true) {
            if (at_ >= text_.size()) return fail("Unterminated string", text_.size());
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                if (!flush()) return false;
                ++at_;
                return true;
            }
            if (c < 0x20) return fail("Control character in a string", at_);
            if (c != '\\') {
                ++at_;
                continue;
            }
            if (!flush()) return false;
            ++at_;  // backslash
            if (at_ >= text_.size()) return fail("Bad escape", text_.size());
            const char letter = text_[at_++];
            switch (letter) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!code_unit(unit)) return false;
                    // A high surrogate pairs only with a low one escaped right after it; any other
                    // unit after it is read on its own, so "\uD800\u0041" keeps its A.
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (low_surrogate_follows(low)) {
                            at_ += 6;
                            unit = 0x10000 + ((unit - 0xD800) * 0x400) + (low & 0x3FF);
                        }
                    }
                    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
                    utf8::append(out, static_cast<char32_t>(unit));
                    break;
                }
                default: return fail("Bad escape", at_);
            }
            run = at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    ParseError error_;
};

void write_indent(std::string& out, int spaces, int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(std::max(0, spaces * level)), ' ');
}

}  // namespace

std::expected<Json, ParseError> Json::parse(std::string_view text) { return Reader(text).top(); }

void write_string(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += fmt::format("\\u{:04x}", c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void Json::write(std::string& out, bool indented, int spaces, int level) const {
    switch (kind()) {
        case Kind::Null: out += "null"; return;
        case Kind::Boolean: out += *as_bool() ? "true" : "false"; return;
        case Kind::Number: out += number_text(*as_number()); return;
        case Kind::String: write_string(out, *as_string()); return;
        case Kind::Array: {
            const auto& elements = *as_array();
            out += '[';
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (i > 0) out += ',';
                if (indented) write_indent(out, spaces, level + 1);
                elements[i].write(out, indented, spaces, level + 1);
            }
            if (indented && !elements.empty()) write_indent(out, spaces, level);
            out += ']';
            return;
        }
        case Kind::Object: {
            const auto& members = *as_object();
            out += '{';
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (i > 0) out += ',';
                if (indented) write_indent(out, spaces, level + 1);
                write_string(out, members[i].first);
                out += indented ? ": " : ":";
                members[i].second.write(out, indented, spaces, level + 1);
            }
            if (indented && !members.empty()) write_indent(out, spaces, level);
            out += '}';
            return;
        }
    }
}

std::string Json::compact() const {
    std::string out;
    write(out);
    return out;
}

std::string number_text(double x) {
    if (!std::isfinite(x)) return "null";
    if (x == 0) return "0";
    // Shortest round-trip digits, as d.ddde±x.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::scientific);
    const std::string_view sci(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    std::string out;
    std::size_t at = 0;
    if (sci[at] == '-') {
        out += '-';
        ++at;
    }
    const std::size_t e_at = sci.find('e');
    std::string digits;
    for (std::size_t i = at; i < e_at; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
    const double magnitude = std::fabs(x);
    if (magnitude >= 1e-7 && magnitude < 1e21) {
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (static_cast<std::size_t>(point) >= digits.size()) {
            out += digits;
            out.append(static_cast<std::size_t>(point) - digits.size(), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(point));
        }
        return out;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += exponent >= 0 ? fmt::format("+{}", exponent) : fmt::format("{}", exponent);
    return out;
}

}  // namespace vorlin_behavior::json
