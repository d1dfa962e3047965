// The operation table as a whole: every operation's Command copies, moves and compares through
// its switch, names match positions both ways, and get_if answers only for the held operation.
#include "vorlin_control/session/op_table.hpp"

#include <string>

#include <gtest/gtest.h>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::session {
namespace {

TEST(OpTable, EveryOperationCopiesMovesAndCompares) {
    for (std::size_t p = 0; p < op_count; ++p) {
        const Op op = static_cast<Op>(p);
        SCOPED_TRACE(op_name(op));
        Command original(op);
        Command copy(original);
        EXPECT_TRUE(copy == original);
        Command moved(std::move(copy));
        EXPECT_TRUE(moved == original);
        Command assigned(Op::Fit);
        assigned = moved;
        EXPECT_TRUE(assigned == original);
        Command move_assigned(Op::Undo);
        move_assigned = std::move(assigned);
        EXPECT_TRUE(move_assigned == original);
        EXPECT_EQ(move_assigned.op(), op);
        EXPECT_FALSE(move_assigned == Command(op == Op::Fit ? Op::Undo : Op::Fit));
    }
}

TEST(OpTable, ValuesCompareFieldByField) {
    Command a = Command::AddPath{.path = {.points = {{.anchor = {1, 2}}}}, .fill = "#FF0000"};
    Command b = a;
    EXPECT_TRUE(a == b);
    b.get_if<Command::AddPath>()->path.points[0].mirrored = true;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.get_if<Command::Fit>(), nullptr);
    ASSERT_NE(a.get_if<Command::AddPath>(), nullptr);
    EXPECT_EQ(a.get_if<Command::AddPath>()->fill, "#FF0000");

    Command values = Command::CreateVariable{
        .name = "Brand", .value = vorlin_json::value::Value(vorlin_json::value::Object{{"alias", "A/B"}})};
    Command copied = values;
    values = Command::Fit{};  // the copy owns its own JSON value
    EXPECT_EQ(copied.get_if<Command::CreateVariable>()->value->find("alias")->as_string()->size(), 3u);
}

TEST(OpTable, NamesAndPositionsMatchBothWays) {
    struct Row {
        const char* name;
        std::size_t position;
    };
    for (Row r : {Row{"input_trace", 0}, Row{"smoothness", 1}, Row{"fit", 110}, Row{"copy", 181}, Row{"agent", 185},
                  Row{"go_to_main_component", 123}, Row{"try", 14}, Row{"move_to_page", 176}}) {
        SCOPED_TRACE(r.name);
        Decoded<std::size_t> p = match_op_name(r.name);
        ASSERT_TRUE(p);
        EXPECT_EQ(*p, r.position);
    }
    ASSERT_EQ(op_names().size(), op_count);
    for (std::size_t p = 0; p < op_count; ++p) {
        EXPECT_EQ(match_op_name(op_names()[p]).value_or(999), p);
        EXPECT_EQ(op_type(static_cast<Op>(p)).self_description, "struct variant Command::" + std::string(op_type(static_cast<Op>(p)).name));
    }
    for (const char* wrong : {"", "fitt", "FIT", "fit ", "agent_sessions", "go_to_main_componen", "0", "110"}) {
        EXPECT_FALSE(match_op_name(wrong)) << wrong;
    }
}

}  // namespace
}  // namespace vorlin_control::session
