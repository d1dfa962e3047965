// Tests of the expression language: grammar and precedence, parse faults, coercions and evaluation.
#include "vorlin_behavior/expr.hpp"

#include <cmath>
#include <random>
#include <set>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_behavior::expr {
namespace {

using json::Json;

class TestScope : public Scope {
public:
    std::vector<json::Member> context;
    std::set<std::string, std::less<>> active_paths;

    const Json* get(std::string_view name) const override {
        for (const auto& [k, v] : context) {
            if (k == name) return &v;
        }
        return nullptr;
    }
    bool active(std::string_view path) const override { return active_paths.contains(path); }
};

// The tree fully parenthesised, to show how the text was grouped.
std::string shape(const ExprNode& n) {
    switch (n.kind) {
        case NodeKind::Literal: return n.literal.is_string() ? "'" + *n.literal.as_string() + "'" : n.literal.compact();
        case NodeKind::Name: return n.name;
        case NodeKind::In: return "in(" + shape(*n.a) + ")";
        case NodeKind::Length: return shape(*n.a) + ".length";
        case NodeKind::Unary: return "(" + n.op + shape(*n.a) + ")";
        case NodeKind::Infix: return "(" + shape(*n.a) + " " + n.op + " " + shape(*n.b) + ")";
        case NodeKind::Conditional: return "(" + shape(*n.a) + " ? " + shape(*n.b) + " : " + shape(*n.c) + ")";
    }
    return "?";
}

TEST(ExprParse, GrammarAndPrecedence) {
    struct Case {
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {"a - b - c", "((a - b) - c)"},
        {"a || b ?? c", "((a || b) ?? c)"},
        {"a ?? b || c", "((a ?? b) || c)"},
        {"a || b && c", "(a || (b && c))"},
        {"a && b == c", "(a && (b == c))"},
        {"a == b < c", "(a == (b < c))"},
        {"a < b + c", "(a < (b + c))"},
        {"a + b * c", "(a + (b * c))"},
        {"a * b % c / d", "(((a * b) % c) / d)"},
        {"a === b !== c != d", "(((a === b) !== c) != d)"},
        {"a <= b >= c > d", "(((a <= b) >= c) > d)"},
        {"-2 * 3", "((-2) * 3)"},
        {"!a == b", "((!a) == b)"},
        {"-s.length", "(-s.length)"},
        {"!-+x", "(!(-(+x)))"},
        {"s.length.length", "s.length.length"},
        {"(a + b) * c", "((a + b) * c)"},
        {"a ? b : c ? d : e", "(a ? b : (c ? d : e))"},
        {"a ? b ? c : d : e", "(a ? (b ? c : d) : e)"},
        {"a || b ? c : d", "((a || b) ? c : d)"},
        {"in('a.b') && in_(x)", "(in('a.b') && in(x))"},
        {"in", "in"},
        {"in + 1", "(in + 1)"},
        {"true != false", "(true != false)"},
        {"null == undefined", "(null == null)"},
        {".5 + 5. + 007 + 1e5 + 2E-3", "((((0.5 + 5) + 7) + 100000) + 0.002)"},
        {"$x + _y + café + x2 + x\xD9\xA3", "((((\x24x + _y) + caf\xC3\xA9) + x2) + x\xD9\xA3)"},
        {"'it\\'s' + \"a'b\" + 'q\\q\\u'", "(('it's' + 'a'b') + 'qqu')"},
        {"'\\n'", "'\n'"},
        {"\xE2\x80\x83" "a\xC2\xA0+\tb\n", "(a + b)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Expr::parse(c.text);
        ASSERT_TRUE(parsed) << parsed.error().to_string();
        EXPECT_EQ(shape(parsed->root()), c.tree);
        EXPECT_EQ(parsed->source(), c.text);
    }
}

TEST(ExprParse, FaultsGiveTheirMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Unexpected end of expression"},
        {"   ", "Unexpected end of expression"},
        {"a +", "Unexpected end of expression"},
        {"a = 1", "Unexpected character ="},
        {"a & b", "Unexpected character &"},
        {"a | b", "Unexpected character |"},
        {"[1]", "Unexpected character ["},
        {"a; b", "Unexpected character ;"},
        {"a \xE2\x80\xA2 b", "Unexpected character \xE2\x80\xA2"},
        {"1.2.3", "Invalid number 1.2.3"},
        {"1e", "Invalid number 1e"},
        {"1e+", "Invalid number 1e+"},
        {"'a", "Unterminated string"},
        {"'a\\", "Unterminated string"},
        {"a ? b", "Expected : in a conditional"},
        {"(a", "Expected )"},
        {"in('x'", "in() takes one path"},
        {"in('x', 'y')", "in() takes one path"},
        {"max(a)", "max() is not a function here; only in(path) is"},
        {"a.b", "Only .length is supported after a value"},
        {"a.", "Only .length is supported after a value"},
        {"a b", "Unexpected text after the expression"},
        {"5px", "Unexpected text after the expression"},
        {"1 2", "Unexpected text after the expression"},
        {")", "Unexpected )"},
        {"== 1", "Unexpected =="},
        {"a * , b", "Unexpected ,"},
        {"*", "Unexpected *"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Expr::parse(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, c.message);
        EXPECT_EQ(parsed.error().source, c.text);
    }
    EXPECT_EQ(Expr::parse("(a").error().to_string(), "Expected ) in `(a`");
}

TEST(ExprParse, NestingIsBounded) {
    const auto nested = [](std::string_view open, int n, std::string_view middle, std::string_view close) {
        std::string s;
        for (int i = 0; i < n; ++i) s += open;
        s += middle;
        for (int i = 0; i < n; ++i) s += close;
        return s;
    };
    EXPECT_TRUE(Expr::parse(nested("(", 200, "1", ")")));
    EXPECT_TRUE(Expr::parse(nested("!", 200, "1", "")));
    struct Case {
        const char* name;
        std::string text;
    };
    const Case deep[] = {
        {"parentheses", nested("(", 100'000, "1", ")")},
        {"prefix operators", nested("!", 100'000, "1", "")},
        {"in calls", nested("in(", 10'000, "'a'", ")")},
        {"conditionals", nested("a ? b : ", 10'000, "c", "")},
        {"unclosed", std::string(100'000, '(')},
    };
    for (const auto& c : deep) {
        SCOPED_TRACE(c.name);
        const auto parsed = Expr::parse(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, "Nesting is too deep");
    }

    // Long left-leaning chains need no nesting: they parse, evaluate and free without recursion.
    std::string sum = "1";
    for (int i = 0; i < 50'000; ++i) sum += "+1";
    std::string lengths = "s";
    for (int i = 0; i < 50'000; ++i) lengths += ".length";
    TestScope scope;
    scope.context = {{"s", Json("abc")}};
    const auto total = Expr::parse(sum);
    ASSERT_TRUE(total);
    EXPECT_EQ(*total->eval(scope)->as_number(), 50'001);
    const auto chain = Expr::parse(lengths);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->eval(scope).error(), "Cannot read length of null");
}

TEST(ExprEval, ValuesAndCoercions) {
    TestScope scope;
    scope.context = {
        {"x", Json()},
        {"zero", Json(0)},
        {"flag", Json(true)},
        {"items", Json::array({Json(1), Json(2), Json(3)})},
        {"pair", Json::array({Json(1), Json(2)})},
        {"nested", Json::array({Json::array({Json(1), Json(2)}), Json(3)})},
        {"holes", Json::array({Json(), Json("a"), Json()})},
        {"one", Json::array({Json(" 7 ")})},
        {"onenull", Json::array({Json()})},
        {"obj", Json::object({{"k", Json(1)}})},
        {"emoji", Json("\xF0\x9F\x98\x80")},
        {"name", Json("form.editing")},
        {"path", Json("form.editing")},
    };
    scope.active_paths = {"form", "form.editing"};
    struct Case {
        const char* text;
        Json value;
    };
    const Case cases[] = {
        {"undefined == null", Json(true)},
        {"null == 0", Json(false)},
        {"'' == 0", Json(true)},
        {"'1' == 1", Json(true)},
        {"true == 1", Json(true)},
        {"true == '1'", Json(true)},
        {"pair == '1,2'", Json(true)},
        {"'1,2' == pair", Json(true)},
        {"pair == pair", Json(false)},
        {"obj == '[object Object]'", Json(true)},
        {"'a' == 'a'", Json(true)},
        {"x == undefined", Json(true)},
        {"'1' === 1", Json(false)},
        {"null === undefined", Json(true)},
        {"pair === pair", Json(false)},
        {"1 !== '1'", Json(true)},
        {"'abc' < 'abd'", Json(true)},
        {"'10' < '9'", Json(true)},
        {"'10' < 9", Json(false)},
        {"'b' > 'a'", Json(true)},
        {"'ab' < 'abc'", Json(true)},
        {"'\xEF\xBD\xA1' < '\xF0\x9F\x98\x80'", Json(false)},  // UTF-16 order: surrogates sort below U+FF61
        {"'x' < 1", Json(false)},
        {"'x' >= 1", Json(false)},
        {"x ?? 5", Json(5)},
        {"zero ?? 5", Json(0)},
        {"0 ?? 5", Json(0)},
        {"0 || 5", Json(5)},
        {"'' && f", Json("")},
        {"1 || f", Json(1)},
        {"1 && 'y'", Json("y")},
        {"emoji.length", Json(2)},
        {"items.length", Json(3)},
        {"flag.length", Json()},
        {"obj.length", Json()},
        {"'abc'.length", Json(3)},
        {"-7 % 2", Json(-1)},
        {"7 % -2", Json(1)},
        {".5 * 2", Json(1)},
        {"5.", Json(5)},
        {"'x' + 1", Json("x1")},
        {"'x' + 1/0", Json("xInfinity")},
        {"'x' + -1/0", Json("x-Infinity")},
        {"'x' + 0/0", Json("xNaN")},
        {"'x' + 0.5 + null + true", Json("x0.5nulltrue")},
        {"items + 1", Json("1,2,31")},
        {"nested + ''", Json("1,2,3")},
        {"holes + ''", Json(",a,")},
        {"obj + ''", Json("[object Object]")},
        {"true + null", Json(1)},
        {"one * 2", Json(14)},
        {"'  12.5e1  ' - 0", Json(125)},
        {"' ' * 1", Json(0)},
        {"'+.5' * 2", Json(1)},
        {"'5.' * 1", Json(5)},
        {"'Infinity' * 1 > 1e308", Json(true)},
        {"'-inf' < 0", Json(true)},
        {"!!obj", Json(true)},
        {"-'3'", Json(-3)},
        {"+true", Json(1)},
        {"!''", Json(true)},
        {"!'0'", Json(false)},
        {"in('form.editing')", Json(true)},
        {"in_('form.editing')", Json(true)},
        {"in(path)", Json(true)},
        {"in('form.other')", Json(false)},
        {"in(items)", Json(false)},
        {"zero ? 'a' : 'b'", Json("b")},
        {"flag ? 'a' : missing", Json("a")},
        {"1 ? 2 ? 3 : 4 : 5", Json(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Expr::parse(c.text);
        ASSERT_TRUE(parsed) << parsed.error().to_string();
        const auto value = parsed->eval(scope);
        ASSERT_TRUE(value) << value.error();
        EXPECT_EQ(*value, c.value) << value->compact();
    }

    struct NanCase {
        const char* text;
    };
    const NanCase nans[] = {{"'0x10' * 1"}, {"'1_000' * 1"}, {"'5px' * 1"}, {"pair * 1"}, {"obj * 1"},
                            {"onenull * 1"}, {"'nan(1)' * 1"}, {"0 % 0"}, {"'nan' * 1"}};
    for (const auto& c : nans) {
        SCOPED_TRACE(c.text);
        const auto value = Expr::parse(c.text)->eval(scope);
        ASSERT_TRUE(value);
        EXPECT_TRUE(std::isnan(*value->as_number()));
    }
    EXPECT_FALSE(*Expr::parse("0/0 == 0/0")->eval(scope)->as_bool());
    EXPECT_EQ(*Expr::parse("1/0")->eval(scope)->as_number(), INFINITY);
}

TEST(ExprEval, TruthinessOfContainers) {
    EXPECT_TRUE(truthy(Json::array()));
    EXPECT_TRUE(truthy(Json::object()));
    EXPECT_FALSE(truthy(Json(std::nan(""))));
    EXPECT_FALSE(truthy(Json(-0.0)));
    EXPECT_FALSE(truthy(Json("")));
    EXPECT_TRUE(truthy(Json("0")));
    EXPECT_EQ(number_of(Json::array()), 0);
    EXPECT_EQ(text_of(Json::array()), "");
}

TEST(ExprEval, FaultsAndTest) {
    TestScope scope;
    scope.context = {{"missing", Json()}, {"ok", Json(1)}};
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"nope", "nope is not defined"},
        {"ok && nope", "nope is not defined"},
        {"missing.length", "Cannot read length of null"},
        {"null.length", "Cannot read length of null"},
        {"in(nope)", "nope is not defined"},
        {"(ok ? nope : 1) + 1", "nope is not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Expr::parse(c.text);
        ASSERT_TRUE(parsed);
        const auto value = parsed->eval(scope);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error(), c.message);
        const auto tested = parsed->test(scope);
        ASSERT_FALSE(tested);
        EXPECT_EQ(tested.error().to_string(), std::string(c.message) + " in `" + c.text + "`");
    }
    EXPECT_TRUE(*Expr::parse("ok == 1")->test(scope));
    EXPECT_FALSE(*Expr::parse("missing")->test(scope));
    EXPECT_EQ(*Expr::parse("ok")->eval(scope), Json(1));
}

// Texts joined with + stop at max_text_bytes with an error, however the chain is written.
TEST(ExprEval, JoinedTextsAreCapped) {
    TestScope scope;
    const std::size_t part = max_text_bytes / 1024;
    scope.context = {{"s", Json(std::string(part, 'x'))}, {"list", Json::array({Json(std::string(part - 2, 'y')), Json(7)})}};
    const auto joined = [](std::string_view term, std::size_t count, std::string_view glue) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += std::string(i > 0 ? glue : "") + std::string(term);
        return text;
    };
    const std::string too_long = fmt::format("Text joined with + would be longer than {} bytes; join shorter texts", max_text_bytes);
    struct Case {
        const char* name;
        std::string text;
        std::size_t length;  // 0: the error
    };
    const Case cases[] = {
        {"chain at the cap", joined("s", 1024, " + "), max_text_bytes},
        {"chain past the cap", joined("s", 1025, " + "), 0},
        {"nested past the cap", "(" + joined("s", 512, "+") + ") + (" + joined("s", 513, "+") + ")", 0},
        {"arrays as text", joined("list", 1024, " + "), max_text_bytes},
        {"a number first", "1 + " + joined("s", 1024, " + "), 0},
        {"doubling", "s + s", 2 * part},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = Expr::parse(c.text);
        ASSERT_TRUE(parsed);
        const auto value = parsed->eval(scope);
        if (c.length == 0) {
            ASSERT_FALSE(value);
            EXPECT_EQ(value.error(), too_long);
        } else {
            ASSERT_TRUE(value) << value.error();
            EXPECT_EQ(value->as_string()->size(), c.length);
        }
    }
    EXPECT_EQ(*Expr::parse("'a' + 1 + list + null + s.length")->eval(scope),
              Json("a1" + std::string(part - 2, 'y') + ",7null" + std::to_string(part)));
}

TEST(ExprNames, PlainNamesOnly) {
    struct Case {
        const char* text;
        bool name;
    };
    const Case cases[] = {
        {"size", true},     {"text_length", true}, {"$theme", true}, {"caf\xC3\xA9", true}, {"in", true},
        {"text-length", false}, {"x || 1", false},  {" size", false}, {"", false},         {"true", false},
        {"undefined", false},   {"2x", false},       {"a.b", false},  {"'a'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_name(c.text), c.name);
    }
}

// Random texts over the language's characters must give a tree or an error, never a crash; a
// tree must evaluate to a value or an error. The seed is printed when a case fails.
TEST(ExprFuzz, RandomTextsParseOrFail) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
    static const std::vector<std::string> pieces = {
        "a", "b", "in", "in_", "length", ".", "(", ")", "!", "-", "+", "*", "/", "%", "<", ">", "=", "==",
        "===", "!=", "&&", "||", "??", "?", ":", ",", "'", "\"", "\\", "1", "0", "e", "5.", ".5", " ",
        "true", "null", "undefined", "\xF0\x9F\x98\x80", "\xC3", "\xff", "[", "'x'", "in(", "s.length",
    };
    TestScope scope;
    scope.context = {{"a", Json(1)}, {"b", Json("2")}, {"s", Json("xy")}, {"length", Json::array()}};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
            SCOPED_TRACE(testing::Message() << "round " << round << " text " << text);
        const auto parsed = Expr::parse(text);
        if (!parsed) {
            EXPECT_FALSE(parsed.error().message.empty());
            continue;
        }
        const auto value = parsed->eval(scope);
        if (!value) {
            EXPECT_FALSE(value.error().empty());
        }
    }
    }
}

}  // namespace
}  // namespace vorlin_behavior::expr
