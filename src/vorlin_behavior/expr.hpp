// The expression language of guards, assignments and play conditions: tokenizer, parser, tree,
// evaluation with script-like coercions, and the scope through which an expression reads a chart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "vorlin_behavior/json.hpp"

namespace vorlin_behavior::expr {

// Parentheses, prefix operators, in() and conditional branches may nest this deep; deeper text is
// refused with "Nesting is too deep" so that no document can exhaust the stack.
inline constexpr int max_nesting = 256;

// The longest text that + may make, in bytes; a longer one is an evaluation error. Guards come from
// documents, and a chain of + over a long value would otherwise grow without bound.
inline constexpr std::size_t max_text_bytes = std::size_t{1} << 20;

struct ExprError {
    std::string source;
    std::string message;

    // "Expected ) in `(a`"
    std::string to_string() const;
    friend bool operator==(const ExprError&, const ExprError&) = default;
};

// What an expression reads: context values by name and whether a state path is active.
class Scope {
public:
    virtual ~Scope() = default;
    // The value a name stands for, borrowed; nullptr when there is none.
    virtual const json::Json* get(std::string_view name) const = 0;
    virtual bool active(std::string_view path) const = 0;
};

enum class NodeKind : std::uint8_t { Literal, Name, In, Length, Unary, Infix, Conditional };

// A node of the tree. `a` holds the argument of In, the operand of Length and Unary, the left
// operand of Infix and the test of Conditional; `b` the right operand or the then-branch; `c` the
// else-branch. Long left-leaning chains (a + b + c ..., x.length.length ...) are walked and freed
// without recursion.
struct ExprNode {
    NodeKind kind = NodeKind::Literal;
    std::string op;       // Unary and Infix: the operator as written
    json::Json literal;   // Literal
    std::string name;     // Name
    std::unique_ptr<ExprNode> a, b, c;

    ExprNode() = default;
    ExprNode(const ExprNode&) = delete;
    ExprNode& operator=(const ExprNode&) = delete;
    ~ExprNode();
};

// A parsed expression: the source exactly as given and its immutable tree, shared between copies.
// Safe to evaluate from any number of threads at once.
class Expr {
public:
    static std::expected<Expr, ExprError> parse(std::string_view text);

    // The value, or an evaluation message without the source ("x is not defined").
    std::expected<json::Json, std::string> eval(const Scope& scope) const;
    // The truthiness of the value, or the message paired with the source.
    std::expected<bool, ExprError> test(const Scope& scope) const;

    const std::string& source() const { return source_; }
    const ExprNode& root() const { return *root_; }

    // Two expressions are equal when their sources are: the tree follows from the text.
    friend bool operator==(const Expr& a, const Expr& b) { return a.source_ == b.source_; }

private:
    std::string source_;
    std::shared_ptr<const ExprNode> root_;
};

// The conversions that evaluation uses.
bool truthy(const json::Json& value);
double number_of(const json::Json& value);
std::string text_of(const json::Json& value);
bool loose_equal(const json::Json& a, const json::Json& b);
bool strict_equal(const json::Json& a, const json::Json& b);

// True when the text reads back as exactly one plain name of the language (an identifier that is
// not true, false, null or undefined). Writers that put user names into expressions check this.
bool is_name(std::string_view text);

}  // namespace vorlin_behavior::expr
