// The expression language: tokenizer, recursive-descent parser with a nesting bound, and evaluation.
#include "vorlin_behavior/expr.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_behavior::expr {

namespace utf8 = vorlin_foundation::utf8;

using json::Json;
using json::Kind;

std::string ExprError::to_string() const { return fmt::format("{} in `{}`", message, source); }

ExprNode::~ExprNode() {
    // Free the left-leaning chain iteratively; the other children are bounded by the nesting limit.
    std::unique_ptr<ExprNode> next = std::move(a);
    while (next) {
        std::unique_ptr<ExprNode> after = std::move(next->a);
        next.reset();
        next = std::move(after);
    }
}

namespace {

enum class TokenKind : std::uint8_t { Number, Text, Name, Op };

struct Token {
    TokenKind kind = TokenKind::Op;
    double number = 0;
    std::string text;  // the string's content, the name, or the operator
};

std::string utf8_of(const std::u32string& chars, std::size_t begin, std::size_t end) {
    std::string out;
    for (std::size_t i = begin; i < end; ++i) utf8::append(out, chars[i]);
    return out;
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool starts_name(char32_t c) { return c == U'_' || c == U'$' || text::is_alphabetic(c); }

bool continues_name(char32_t c) {
    return starts_name(c) || is_ascii_digit(c) || text::is_numeric(c);
}

// The tokens of the whole text, or the tokenizer's message.
std::expected<std::vector<Token>, std::string> tokenize(std::string_view source) {
    static constexpr std::array<std::u32string_view, 2> three = {U"===", U"!=="};
    static constexpr std::array<std::u32string_view, 7> two = {U"==", U"!=", U"<=", U">=", U"&&", U"||", U"??"};
    static constexpr std::u32string_view one = U"!%()*+,-./:<>?";

    const std::u32string chars = text::decode_utf8(source);
    std::vector<Token> tokens;
    std::size_t at = 0;
    const std::size_t n = chars.size();
    while (true) {
        while (at < n && utf8::is_white_space(chars[at])) ++at;
        if (at >= n) break;
        const char32_t c = chars[at];
        if (is_ascii_digit(c) || (c == U'.' && at + 1 < n && is_ascii_digit(chars[at + 1]))) {
            const std::size_t begin = at;
            while (at < n && (is_ascii_digit(chars[at]) || chars[at] == U'.')) ++at;
            if (at < n && (chars[at] == U'e' || chars[at] == U'E')) {
                ++at;
                if (at < n && (chars[at] == U'+' || chars[at] == U'-')) ++at;
                while (at < n && is_ascii_digit(chars[at])) ++at;
            }
            const std::string taken = utf8_of(chars, begin, at);
            const auto value = text::parse_float(taken);
            if (!value) return std::unexpected(fmt::format("Invalid number {}", taken));
            tokens.push_back(Token{TokenKind::Number, *value, {}});
            continue;
        }
        if (c == U'"' || c == U'\'') {
            const char32_t quote = c;
            ++at;
            std::string content;
            bool closed = false;
            while (at < n) {
                const char32_t ch = chars[at++];
                if (ch == quote) {
                    closed = true;
                    break;
                }
                if (ch == U'\\') {
                    if (at >= n) break;
                    const char32_t escaped = chars[at++];
                    switch (escaped) {
                        case U'n': content += '\n'; break;
                        case U'r': content += '\r'; break;
                        case U't': content += '\t'; break;
                        default: utf8::append(content, escaped);
                    }
                    continue;
                }
                utf8::append(content, ch);
            }
            if (!closed) return std::unexpected(std::string("Unterminated string"));
            tokens.push_back(Token{TokenKind::Text, 0, std::move(content)});
            continue;
        }
        if (starts_name(c)) {
            const std::size_t begin = at;
            ++at;
            while (at < n && continues_name(chars[at])) ++at;
            tokens.push_back(Token{TokenKind::Name, 0, utf8_of(chars, begin, at)});
            continue;
        }
        const std::u32string_view rest(chars.data() + at, n - at);
        std::size_t length = 0;
        for (auto op : three) {
            if (rest.starts_with(op)) length = 3;
        }
        if (length == 0) {
            for (auto op : two) {
                if (rest.starts_with(op)) length = 2;
            }
        }
        if (length == 0 && one.find(c) != std::u32string_view::npos) length = 1;
        if (length == 0) return std::unexpected(fmt::format("Unexpected character {}", utf8_of(chars, at, at + 1)));
        tokens.push_back(Token{TokenKind::Op, 0, utf8_of(chars, at, at + length)});
        at += length;
    }
    return tokens;
}

using NodePtr = std::unique_ptr<ExprNode>;
using Parsed = std::expected<NodePtr, std::string>;

NodePtr make(NodeKind kind) {
    auto node = std::make_unique<ExprNode>();
    node->kind = kind;
    return node;
}

// Recursive descent; `depth_` counts the recursions that text can repeat without bound.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Parsed top() {
        auto root = conditional();
        if (!root) return root;
        if (at_ < tokens_.size()) return std::unexpected(std::string("Unexpected text after the expression"));
        return root;
    }

private:
    // Holds one level of nesting for the time of a recursion.
    class Nested {
    public:
        explicit Nested(int& depth) : depth_(depth) { ++depth_; }
        ~Nested() { --depth_; }
        bool too_deep() const { return depth_ > max_nesting; }

    private:
        int& depth_;
    };

    bool next_is_op(std::string_view op) const {
        return at_ < tokens_.size() && tokens_[at_].kind == TokenKind::Op && tokens_[at_].text == op;
    }

    Parsed conditional() {
        Nested nested(depth_);
        if (nested.too_deep()) return std::unexpected(std::string("Nesting is too deep"));
        auto test = level(0);
        if (!test || !next_is_op("?")) return test;
        ++at_;
        auto then = conditional();
        if (!then) return then;
        if (!next_is_op(":")) return std::unexpected(std::string("Expected : in a conditional"));
        ++at_;
        auto otherwise = conditional();
        if (!otherwise) return otherwise;
        auto node = make(NodeKind::Conditional);
        node->a = std::move(*test);
        node->b = std::move(*then);
        node->c = std::move(*otherwise);
        return node;
    }

    Parsed level(int index) {
        static constexpr std::array<std::array<std::string_view, 4>, 6> operators = {{
            {"||", "??", "", ""},
            {"&&", "", "", ""},
            {"===", "!==", "==", "!="},
            {"<=", ">=", "<", ">"},
            {"+", "-", "", ""},
            {"*", "/", "%", ""},
        }};
        if (index == static_cast<int>(operators.size())) return prefix();
        auto left = level(index + 1);
        if (!left) return left;
        while (at_ < tokens_.size() && tokens_[at_].kind == TokenKind::Op) {
            const std::string& op = tokens_[at_].text;
            bool matches = false;
            for (std::string_view candidate : operators[static_cast<std::size_t>(index)]) {
                if (!candidate.empty() && candidate == op) matches = true;
            }
            if (!matches) break;
            ++at_;
            auto right = level(index + 1);
            if (!right) return right;
            auto node = make(NodeKind::Infix);
            node->op = op;
            node->a = std::move(*left);
            node->b = std::move(*right);
            left = std::move(node);
        }
        return left;
    }

    Parsed prefix() {
        if (next_is_op("!") || next_is_op("-") || next_is_op("+")) {
            Nested nested(depth_);
            if (nested.too_deep()) return std::unexpected(std::string("Nesting is too deep"));
            std::string op = tokens_[at_].text;
            ++at_;
            auto operand = prefix();
            if (!operand) return operand;
            auto node = make(NodeKind::Unary);
            node->op = std::move(op);
            node->a = std::move(*operand);
            return node;
        }
        return postfix();
    }

    Parsed postfix() {
        auto node = primary();
        if (!node) return node;
        while (next_is_op(".")) {
            ++at_;
            if (at_ >= tokens_.size() || tokens_[at_].kind != TokenKind::Name || tokens_[at_].text != "length") {
                return std::unexpected(std::string("Only .length is supported after a value"));
            }
            ++at_;
            auto length = make(NodeKind::Length);
            length->a = std::move(*node);
            node = std::move(length);
        }
        return node;
    }

    Parsed primary() {
        if (at_ >= tokens_.size()) return std::unexpected(std::string("Unexpected end of expression"));
        Token& token = tokens_[at_];
        switch (token.kind) {
            case TokenKind::Op: {
                if (token.text != "(") return std::unexpected(fmt::format("Unexpected {}", token.text));
                ++at_;
                auto inner = conditional();
                if (!inner) return inner;
                if (!next_is_op(")")) return std::unexpected(std::string("Expected )"));
                ++at_;
                return inner;
            }
            case TokenKind::Number: {
                ++at_;
                auto node = make(NodeKind::Literal);
                node->literal = Json(token.number);
                return node;
            }
            case TokenKind::Text: {
                ++at_;
                auto node = make(NodeKind::Literal);
                node->literal = Json(std::move(token.text));
                return node;
            }
            case TokenKind::Name: break;
        }
        const std::string name = token.text;
        ++at_;
        if (name == "true" || name == "false" || name == "null" || name == "undefined") {
            auto node = make(NodeKind::Literal);
            if (name == "true" || name == "false") node->literal = Json(name == "true");
            return node;
        }
        if (next_is_op("(")) {
            if (name != "in" && name != "in_") {
                return std::unexpected(fmt::format("{}() is not a function here; only in(path) is", name));
            }
            ++at_;
            auto argument = conditional();
            if (!argument) return argument;
            if (!next_is_op(")")) return std::unexpected(std::string("in() takes one path"));
            ++at_;
            auto node = make(NodeKind::In);
            node->a = std::move(*argument);
            return node;
        }
        auto node = make(NodeKind::Name);
        node->name = name;
        return node;
    }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

using Value = std::expected<Json, std::string>;

Value evaluate(const ExprNode& node, const Scope& scope);

Value length_of(const Json& value) {
    switch (value.kind()) {
        case Kind::Null: return std::unexpected(std::string("Cannot read length of null"));
        case Kind::String: return Json(static_cast<double>(text::utf16_length(*value.as_string())));
        case Kind::Array: return Json(static_cast<double>(value.as_array()->size()));
        default: return Json();
    }
}

bool is_container(const Json& v) { return v.is_array() || v.is_object(); }

// The text of `left` followed by the text of `right`. A text on the left is extended in place, so
// that a chain a + b + c ... appends to one text instead of copying it at every step.
Value joined(Json left, const Json& right) {
    std::string right_text;
    const std::string* tail = right.as_string();
    if (tail == nullptr) {
        right_text = text_of(right);
        tail = &right_text;
    }
    std::string left_text;
    std::string* head = left.as_string();
    if (head == nullptr) {
        left_text = text_of(left);
        head = &left_text;
    }
    if (head->size() + tail->size() > max_text_bytes) {
        return std::unexpected(
            fmt::format("Text joined with + would be longer than {} bytes; join shorter texts", max_text_bytes));
    }
    head->append(*tail);
    if (head == &left_text) return Json(std::move(left_text));
    return left;
}

Value infix(const ExprNode& node, Json left, const Scope& scope) {
    const std::string& op = node.op;
    if (op == "&&") {
        if (!truthy(left)) return left;
        return evaluate(*node.b, scope);
    }
    if (op == "||") {
        if (truthy(left)) return left;
        return evaluate(*node.b, scope);
    }
    if (op == "??") {
        if (!left.is_null()) return left;
        return evaluate(*node.b, scope);
    }
    auto right_value = evaluate(*node.b, scope);
    if (!right_value) return right_value;
    const Json& right = *right_value;
    if (op == "+") {
        const auto textual = [](const Json& v) { return v.is_string() || is_container(v); };
        if (textual(left) || textual(right)) return joined(std::move(left), right);
        return Json(number_of(left) + number_of(right));
    }
    if (op == "-") return Json(number_of(left) - number_of(right));
    if (op == "*") return Json(number_of(left) * number_of(right));
    if (op == "/") return Json(number_of(left) / number_of(right));
    if (op == "%") return Json(std::fmod(number_of(left), number_of(right)));
    if (op == "<" || op == "<=" || op == ">" || op == ">=") {
        if (left.is_string() && right.is_string()) {
            const int order = text::utf16_compare(*left.as_string(), *right.as_string());
            if (op == "<") return Json(order < 0);
            if (op == "<=") return Json(order <= 0);
            if (op == ">") return Json(order > 0);
            return Json(order >= 0);
        }
        const double x = number_of(left);
        const double y = number_of(right);
        if (op == "<") return Json(x < y);
        if (op == "<=") return Json(x <= y);
        if (op == ">") return Json(x > y);
        return Json(x >= y);
    }
    if (op == "==") return Json(loose_equal(left, right));
    if (op == "!=") return Json(!loose_equal(left, right));
    if (op == "===") return Json(strict_equal(left, right));
    return Json(!strict_equal(left, right));  // !==
}

Value evaluate(const ExprNode& node, const Scope& scope) {
    switch (node.kind) {
        case NodeKind::Literal: return node.literal;
        case NodeKind::Name: {
            const Json* value = scope.get(node.name);
            if (value == nullptr) return std::unexpected(fmt::format("{} is not defined", node.name));
            return *value;
        }
        case NodeKind::In: {
            auto argument = evaluate(*node.a, scope);
            if (!argument) return argument;
            return Json(scope.active(text_of(*argument)));
        }
        case NodeKind::Unary: {
            auto operand = evaluate(*node.a, scope);
            if (!operand) return operand;
            if (node.op == "!") return Json(!truthy(*operand));
            if (node.op == "-") return Json(-number_of(*operand));
            return Json(number_of(*operand));
        }
        case NodeKind::Conditional: {
            auto test = evaluate(*node.a, scope);
            if (!test) return test;
            return evaluate(truthy(*test) ? *node.b : *node.c, scope);
        }
        case NodeKind::Infix:
        case NodeKind::Length: {
            // Walk down the left-leaning chain, then apply its operators bottom up.
            std::vector<const ExprNode*> chain;
            const ExprNode* bottom = &node;
            while (bottom->kind == NodeKind::Infix || bottom->kind == NodeKind::Length) {
                chain.push_back(bottom);
                bottom = bottom->a.get();
            }
            auto value = evaluate(*bottom, scope);
            if (!value) return value;
            Json current = std::move(*value);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                auto next = (*it)->kind == NodeKind::Length ? length_of(current) : infix(**it, std::move(current), scope);
                if (!next) return next;
                current = std::move(*next);
            }
            return current;
        }
    }
    return Json();
}

}  // namespace

std::expected<Expr, ExprError> Expr::parse(std::string_view text) {
    auto tokens = tokenize(text);
    if (!tokens) return std::unexpected(ExprError{std::string(text), std::move(tokens.error())});
    auto root = Parser(std::move(*tokens)).top();
    if (!root) return std::unexpected(ExprError{std::string(text), std::move(root.error())});
    Expr expr;
    expr.source_ = std::string(text);
    expr.root_ = std::shared_ptr<const ExprNode>(std::move(*root));
    return expr;
}

std::expected<Json, std::string> Expr::eval(const Scope& scope) const { return evaluate(*root_, scope); }

std::expected<bool, ExprError> Expr::test(const Scope& scope) const {
    auto value = eval(scope);
    if (!value) return std::unexpected(ExprError{source_, std::move(value.error())});
    return truthy(*value);
}

bool truthy(const Json& value) {
    switch (value.kind()) {
        case Kind::Null: return false;
        case Kind::Boolean: return *value.as_bool();
        case Kind::Number: {
            const double n = *value.as_number();
            return n != 0 && !std::isnan(n);
        }
        case Kind::String: return !value.as_string()->empty();
        default: return true;
    }
}

double number_of(const Json& value) {
    switch (value.kind()) {
        case Kind::Null: return 0;
        case Kind::Boolean: return *value.as_bool() ? 1 : 0;
        case Kind::Number: return *value.as_number();
        case Kind::String: {
            const std::string_view trimmed = utf8::trim(*value.as_string());
            if (trimmed.empty()) return 0;
            return text::parse_float(trimmed, true).value_or(std::numeric_limits<double>::quiet_NaN());
        }
        case Kind::Array: {
            const auto& elements = *value.as_array();
            if (elements.empty()) return 0;
            if (elements.size() > 1) return std::numeric_limits<double>::quiet_NaN();
            return number_of(Json(text_of(elements[0])));
        }
        case Kind::Object: break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::string text_of(const Json& value) {
    switch (value.kind()) {
        case Kind::Null: return "null";
        case Kind::Boolean: return *value.as_bool() ? "true" : "false";
        case Kind::Number: {
            const double n = *value.as_number();
            if (std::isnan(n)) return "NaN";
            if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
            return json::number_text(n);
        }
        case Kind::String: return *value.as_string();
        case Kind::Array: {
            std::string out;
            const auto& elements = *value.as_array();
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (i > 0) out += ',';
                if (!elements[i].is_null()) out += text_of(elements[i]);
            }
            return out;
        }
        case Kind::Object: break;
    }
    return "[object Object]";
}

bool loose_equal(const Json& a, const Json& b) {
    if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
    if (a.is_bool()) return loose_equal(Json(number_of(a)), b);
    if (b.is_bool()) return loose_equal(a, Json(number_of(b)));
    if (a.is_string() && b.is_number()) return number_of(a) == *b.as_number();
    if (a.is_number() && b.is_string()) return *a.as_number() == number_of(b);
    if (is_container(a) && !is_container(b)) return loose_equal(Json(text_of(a)), b);
    if (is_container(b) && !is_container(a)) return loose_equal(a, Json(text_of(b)));
    if (a.is_string() && b.is_string()) return *a.as_string() == *b.as_string();
    if (a.is_number() && b.is_number()) return *a.as_number() == *b.as_number();
    return false;
}

bool strict_equal(const Json& a, const Json& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Kind::Null: return true;
        case Kind::Boolean: return *a.as_bool() == *b.as_bool();
        case Kind::Number: return *a.as_number() == *b.as_number();
        case Kind::String: return *a.as_string() == *b.as_string();
        default: return false;
    }
}

bool is_name(std::string_view text) {
    const auto tokens = tokenize(text);
    if (!tokens || tokens->size() != 1) return false;
    const Token& token = tokens->front();
    if (token.kind != TokenKind::Name || token.text != text) return false;
    return token.text != "true" && token.text != "false" && token.text != "null" && token.text != "undefined";
}

}  // namespace vorlin_behavior::expr
