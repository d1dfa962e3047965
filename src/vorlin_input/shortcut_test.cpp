// Reading chord texts, the condition test and projecting catalogue chords.
#include "vorlin_input/shortcut.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorlin_input::keyboard::NumericChord;
using vorlin_input::shortcut_profile::InvalidShortcut;
using vorlin_input::shortcut_profile::PreparedShortcut;
using namespace vorlin_input::shortcut;

constexpr auto ALT = NumericChord::ALT;
constexpr auto META = NumericChord::META;
constexpr auto SHIFT = NumericChord::SHIFT;
constexpr auto CONTROL = NumericChord::CONTROL;
constexpr auto RIGHTALT = NumericChord::RIGHTALT;

TEST(ShortcutDescriptorParse, ReadsModifiersAndTheKey) {
    struct Case { const char* chord; std::string key; std::uint32_t modifiers; };
    const Case cases[] = {
        {"Meta++", "+", META},
        {"Meta+", "+", META},
        {"+", "+", 0},
        {"Control+Shift++", "+", CONTROL | SHIFT},
        {"Shift+Control+F6", "F6", CONTROL | SHIFT},
        {"Control+Shift+F6", "F6", CONTROL | SHIFT},
        {"Meta+Shift+Z", "Z", META | SHIFT},
        {"meta+sHiFt+z", "z", META | SHIFT},
        {"Meta+Control+Alt+Up", "Up", META | CONTROL | ALT},
        {"RightAlt+E", "E", RIGHTALT},
        {"Shift+=", "=", SHIFT},
        {"Backspace", "Backspace", 0},
        {"Page Up", "Page Up", 0},
        {"Num +", "Num +", 0},
        {"Control+Num +", "Num +", CONTROL},
        {"Meta+Num -", "Num -", META},
        {"Shift+Num 1", "Num 1", SHIFT},
        {"Alt+Å", "Å", ALT},
        {"Meta+-", "-", META},
        {"Alt+Space", "Space", ALT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chord);
        const auto d = ShortcutDescriptor::parse(c.chord);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->key, c.key);
        EXPECT_EQ(d->modifiers, c.modifiers);
        EXPECT_EQ(d->chord, c.chord);
        EXPECT_FALSE(d->presentation);
    }
}

TEST(ShortcutDescriptorParse, RefusesWhatIsNotOneChord) {
    struct Case { const char* chord; ParseFailure want; };
    const Case cases[] = {
        {"Meta+Shift+Meta+Z", ParseFailure::RepeatedModifier},
        {"Shift+shift+Z", ParseFailure::RepeatedModifier},
        {"Meta+Meta++", ParseFailure::RepeatedModifier},
        {"A+B", ParseFailure::SecondKey},
        {"Meta+A+B", ParseFailure::SecondKey},
        {"A+Num +", ParseFailure::SecondKey},
        {"A++", ParseFailure::SecondKey},
        {"Meta", ParseFailure::MissingKey},
        {"Shift+Control", ParseFailure::MissingKey},
        {"", ParseFailure::MissingKey},
        {"Meta++Z", ParseFailure::EmptySegment},
        {"+Z", ParseFailure::EmptySegment},
        {"++", ParseFailure::EmptySegment},
        {"Meta+++", ParseFailure::EmptySegment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chord);
        const auto d = ShortcutDescriptor::parse(c.chord);
        ASSERT_FALSE(d);
        EXPECT_EQ(d.error(), c.want);
    }
}

TEST(ShortcutDescriptorParse, KeepsThePresentationAndGivesTheNumericChord) {
    const auto d = ShortcutDescriptor::parse("Meta+Shift+=", "Meta++");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->presentation, "Meta++");
    EXPECT_EQ(d->numeric_chord().value, NumericChord::code("=") | META | SHIFT);

    const auto lower = ShortcutDescriptor::parse("Control+m");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->numeric_chord().value, NumericChord::code("M") | CONTROL);
    const auto unknown = ShortcutDescriptor::parse("Shift+€");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->numeric_chord().value, SHIFT) << "a key the table lacks is code 0";

    const auto upper = ShortcutDescriptor::parse("Shift+Control+M", "other");
    ASSERT_TRUE(upper);
    EXPECT_TRUE(lower->same_keys(*ShortcutDescriptor::parse("control+M")));
    EXPECT_FALSE(lower->same_keys(*upper));
    EXPECT_TRUE(upper->same_keys(*ShortcutDescriptor::parse("Control+Shift+m")));
}

TEST(ConditionsMatch, NeedsPlainFactsAndNoNegatedOnes) {
    using Texts = std::vector<std::string_view>;
    const Texts shell = {"mac", "design", "layout:unknown"};
    struct Case { const char* name; Texts conditions; Texts facts; bool want; };
    const Case cases[] = {
        {"no conditions, no facts", {}, {}, true},
        {"no conditions", {}, shell, true},
        {"no facts: a negation holds", {"!mac"}, {}, true},
        {"no facts: a plain condition does not", {"mac"}, {}, false},
        {"no facts: an empty condition does not", {""}, {}, false},
        {"no facts: a lone ! holds", {"!"}, {}, true},
        {"no facts: one plain among negations", {"!mac", "design"}, {}, false},
        {"a plain fact", {"mac"}, shell, true},
        {"every plain fact", {"mac", "layout:unknown"}, shell, true},
        {"a missing fact", {"win"}, shell, false},
        {"a negated fact", {"!mac"}, shell, false},
        {"a negated absent fact", {"!chromeos", "!pref:use-numbers-for-opacity"}, shell, true},
        {"plain and negated", {"design", "!mac"}, shell, false},
        {"exact case", {"Mac"}, shell, false},
        {"exact case in negation", {"!Mac"}, shell, true},
        {"no prefix match", {"layout"}, shell, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(conditions_match(c.conditions, c.facts), c.want);
    }
}

TEST(ProjectShortcut, LeavesOutMarksInvalidOrPrepares) {
    const std::vector<std::string_view> facts = {"win", "design", "layout:unknown"};
    const std::vector<std::string_view> not_mac = {"!mac"};
    const std::vector<std::string_view> mac = {"mac"};
    const std::vector<std::string_view> disabled = {"zoom-in"};
    const std::vector<ShortcutOverride> overrides = {{"redo", "Control+Y"}};

    const auto project = [&](std::string_view action, ChordVariant v,
                             std::optional<std::span<const PreparedShortcut>> prepared = std::nullopt) {
        return project_shortcut(action, v, facts, disabled, overrides, prepared);
    };

    const auto redo = project("redo", {"Control+Shift+Z", not_mac, std::nullopt});
    ASSERT_TRUE(redo);
    ASSERT_TRUE(*redo);
    EXPECT_EQ((*redo)->action_id, "redo");
    EXPECT_EQ((*redo)->descriptor.key, "Z");
    EXPECT_EQ((*redo)->descriptor.modifiers, CONTROL | SHIFT);
    EXPECT_FALSE((*redo)->context);

    const auto shown = project("zoom-out", {"Control+-", not_mac, "Control+−"});
    ASSERT_TRUE(shown && *shown);
    EXPECT_EQ((*shown)->descriptor.presentation, "Control+−");

    struct Left { const char* name; std::string_view action; ChordVariant variant; };
    const Left left_out[] = {
        {"conditions fail", "redo", {"Meta+Shift+Z", mac, std::nullopt}},
        {"disabled action", "zoom-in", {"Control+=", not_mac, std::nullopt}},
        {"disabled even when invalid", "zoom-in", {"A+B", {}, std::nullopt}},
        {"conditions fail even when invalid", "undo", {"A+B", mac, std::nullopt}},
        {"removed by an override", "redo", {"Control+Y", not_mac, std::nullopt}},
    };
    for (const auto& c : left_out) {
        SCOPED_TRACE(c.name);
        const auto p = project(c.action, c.variant);
        ASSERT_TRUE(p);
        EXPECT_FALSE(*p);
    }
    // An override names one chord of one action.
    const auto other_action = project("undo", {"Control+Y", not_mac, std::nullopt});
    EXPECT_TRUE(other_action && *other_action);

    const auto invalid = project("group-selection", {"Control+G+H", not_mac, std::nullopt});
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), (InvalidShortcut{"group-selection", "Control+G+H"}));
}

TEST(ProjectShortcut, SkipsShortcutsAlreadyPreparedWhenAsked) {
    const std::vector<std::string_view> facts = {"mac"};
    const auto first = project_shortcut("undo", {"Meta+Z", {}, std::nullopt}, facts, {}, {}, std::nullopt);
    ASSERT_TRUE(first && *first);
    std::vector<PreparedShortcut> prepared = {**first};
    prepared.back().context = vorlin_input::registry::ContextCode{1, 1};

    struct Case { const char* name; std::string_view action; const char* chord; bool asked; bool want_prepared; };
    const Case cases[] = {
        {"the same chord", "undo", "Meta+Z", true, false},
        {"the same keys written otherwise", "undo", "meta+z", true, false},
        {"not asked", "undo", "Meta+Z", false, true},
        {"another action", "redo", "Meta+Z", true, true},
        {"other modifiers", "undo", "Meta+Shift+Z", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = project_shortcut(c.action, {c.chord, {}, std::nullopt}, facts, {}, {},
                                        c.asked ? std::optional<std::span<const PreparedShortcut>>(prepared)
                                                : std::nullopt);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->has_value(), c.want_prepared);
    }
}

}  // namespace
