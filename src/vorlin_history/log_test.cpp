// The operation log: recording with its cap, observations folding, undo and redo texts, cancel, and
// the text helpers.
#include "vorlin_history/log.hpp"

#include <gtest/gtest.h>

#include "vorlin_history/history.hpp"

namespace vorlin_history {
namespace {

const Author ann = Author::person("Ann");
const Author bot = Author::agent("bot");

Observation edit(std::uint64_t generation, const Author& author, std::optional<std::string> text = std::nullopt,
                 bool continues = false) {
    return Observation{std::move(text), 0, generation, generation * 10, author, ObservedKind::Edit, continues};
}

Observation of_kind(ObservedKind kind, std::uint64_t generation, const Author& author) {
    return Observation{std::nullopt, 0, generation, generation * 10, author, kind, false};
}

// A history whose observation marker starts at generation 0.
History observing() {
    History h;
    h.observe(of_kind(ObservedKind::Reset, 0, ann));
    return h;
}

TEST(OperationLog, RecordsKeepTheNewestTwentyThousand) {
    History h;
    for (int i = 0; i < 20001; ++i) h.record(OperationKind::Edit, ann, 1, "x", 0, std::nullopt);
    ASSERT_EQ(h.operations.size(), 20000u);
    EXPECT_EQ(h.operations.front().seq, 1u);
    EXPECT_EQ(h.operations.back().seq, 20000u);
    EXPECT_EQ(h.next_seq, 20001u);
}

TEST(OperationLog, TextsAreTrimmedAndClipped) {
    struct Case {
        const char* name;
        std::string text;
        std::string stored;
    };
    const std::string four = "\U0001F600";
    std::string four_256;
    for (int i = 0; i < 256; ++i) four_256 += four;
    const Case cases[] = {
        {"300 characters", std::string(300, 'a'), std::string(256, 'a')},
        {"spaces only", "   \t ", ""},
        {"spaces around", "\u00a0 Move \u3000", "Move"},
        {"256 four-byte characters", four_256, four_256},
        {"257 four-byte characters", four_256 + four, four_256},
        {"malformed byte", "a\xff" "b", "a\uFFFDb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        History h;
        h.record(OperationKind::Save, ann, 1, c.text, 0, std::nullopt);
        EXPECT_EQ(h.operations.back().text, c.stored);
    }
    EXPECT_EQ(clip(four_256), four_256);
}

TEST(OperationLog, EditWithoutTextIsEditedLayers) {
    History h = observing();
    EXPECT_EQ(h.observe(edit(1, ann)), (Observed{true, 0}));
    EXPECT_EQ(h.operations.back().text, "edited layers");
    EXPECT_EQ(h.operations.back().page, 0u);
}

TEST(OperationLog, ContinuingEditsFoldIntoOneEntryOfOneAuthor) {
    History h = observing();
    h.observe(edit(1, ann, "Move", true));
    EXPECT_EQ(h.observe(edit(2, ann, "Move more")), (Observed{true, 0}));
    ASSERT_EQ(h.operations.size(), 1u);
    EXPECT_EQ(h.operations[0].text, "Move more");
    EXPECT_EQ(h.operations[0].time, 20u);

    History two = observing();
    two.observe(edit(1, ann, "Move", true));
    two.observe(edit(2, bot, "Move"));
    EXPECT_EQ(two.operations.size(), 2u);
}

TEST(OperationLog, SaveBetweenContinuingEditsKeepsThemApart) {
    History h = observing();
    h.observe(edit(1, ann, "Move", true));
    h.record(OperationKind::Save, ann, 15, "Saved", 3, std::nullopt);
    h.observe(edit(2, ann, "Move"));
    EXPECT_EQ(h.operations.size(), 3u);
}

TEST(OperationLog, UndoAndRedoMarkTheirTargets) {
    History h = observing();
    h.observe(edit(1, ann, "Move"));
    h.observe(edit(2, ann, "Resize"));
    h.observe(of_kind(ObservedKind::Undo, 3, ann));
    EXPECT_TRUE(h.operations[1].undone);
    EXPECT_EQ(h.operations.back().text, "undid \u201cResize\u201d");
    h.observe(of_kind(ObservedKind::Undo, 4, ann));
    EXPECT_TRUE(h.operations[0].undone);
    h.observe(of_kind(ObservedKind::Redo, 5, ann));
    EXPECT_FALSE(h.operations[0].undone);
    EXPECT_TRUE(h.operations[1].undone);
    EXPECT_EQ(h.operations.back().text, "redid \u201cMove\u201d");
    EXPECT_EQ(h.operations.back().kind, OperationKind::Redo);
}

TEST(OperationLog, UndoTexts) {
    struct Case {
        const char* name;
        std::vector<Observation> before;
        Observation observation;
        std::string text;
    };
    Observation with_text = of_kind(ObservedKind::Undo, 2, ann);
    with_text.text = "undo by shortcut";
    const Case cases[] = {
        {"own edit", {edit(1, ann, "Move")}, of_kind(ObservedKind::Undo, 2, ann), "undid \u201cMove\u201d"},
        {"another's edit", {edit(1, ann, "Move")}, of_kind(ObservedKind::Undo, 2, bot), "undid Ann's \u201cMove\u201d"},
        {"nothing to undo", {}, of_kind(ObservedKind::Undo, 2, ann), "undid an edit"},
        {"nothing to redo", {edit(1, ann, "Move")}, of_kind(ObservedKind::Redo, 2, ann), "redid an edit"},
        {"caller's text", {edit(1, ann, "Move")}, with_text, "undo by shortcut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        History h = observing();
        for (const auto& o : c.before) h.observe(o);
        EXPECT_TRUE(h.observe(c.observation).recorded);
        EXPECT_EQ(h.operations.back().text, c.text);
    }
}

TEST(OperationLog, CancelRemovesOnlyAContinuingEdit) {
    History h = observing();
    h.observe(edit(1, ann, "Move", true));
    EXPECT_EQ(h.observe(of_kind(ObservedKind::Cancel, 2, ann)), Observed{});
    EXPECT_TRUE(h.operations.empty());
    EXPECT_EQ(h.next_seq, 0u);
    EXPECT_EQ(h.observe(edit(3, ann, "Resize")).seq, 0u);

    History settled = observing();
    settled.observe(edit(1, ann, "Move"));
    settled.observe(of_kind(ObservedKind::Cancel, 2, ann));
    EXPECT_EQ(settled.operations.size(), 1u);
}

TEST(OperationLog, ObservationsThatChangeNothingRecordNothing) {
    History h;
    EXPECT_EQ(h.observe(edit(5, ann)), Observed{}) << "first observation only sets the marker";
    EXPECT_EQ(h.observe(edit(5, ann)), Observed{});
    EXPECT_EQ(h.observe(edit(4, ann)), Observed{}) << "a lower generation resets the marker";
    EXPECT_EQ(h.observed, (std::pair<std::uint64_t, std::uint64_t>{0, 4}));
    Observation other_page = edit(9, ann);
    other_page.page = 2;
    EXPECT_EQ(h.observe(other_page), Observed{});
    EXPECT_EQ(h.observe(edit(10, ann)), Observed{}) << "back on page 0: the marker moves again";
    EXPECT_TRUE(h.operations.empty());
    EXPECT_TRUE(h.observe(edit(11, ann)).recorded);
}

TEST(OperationLog, UnchangedGenerationEndsContinuationUnlessItContinues) {
    History h = observing();
    h.observe(edit(1, ann, "Move", true));
    h.observe(edit(1, ann, std::nullopt, true));
    EXPECT_TRUE(h.continuing);
    h.observe(edit(1, ann));
    EXPECT_FALSE(h.continuing);
}

TEST(OperationLog, TextForms) {
    EXPECT_EQ(to_hex(Key{}), std::string(64, '0'));
    Key key{};
    key[0] = 0xAB;
    key[31] = 0x01;
    EXPECT_EQ(to_hex(key), "ab" + std::string(60, '0') + "01");
    EXPECT_EQ(ann.to_string(), "person:Ann");
    EXPECT_EQ(bot.to_string(), "agent:bot");
    EXPECT_EQ(kind_text(OperationKind::Restore), "restore");
}

}  // namespace
}  // namespace vorlin_history
