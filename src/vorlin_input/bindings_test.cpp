// Key bindings: scopes, triggers and priority classes.
#include "vorlin_input/bindings.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorlin_input::bindings;

enum class Act { Save, Undo };
using Binding = KeyBinding<Act>;

TEST(KeyBinding, SameTriggerComparesEverythingButTheAction) {
    const Binding base{Scope{}, U'z', false, true, false, false, false, Act::Undo};
    struct Case { const char* name; Binding other; bool same; };
    const Case cases[] = {
        {"identical", base, true},
        {"another action", {Scope{}, U'z', false, true, false, false, false, Act::Save}, true},
        {"another character", {Scope{}, U'Z', false, true, false, false, false, Act::Undo}, false},
        {"a named key", {Scope{}, key_code(NamedKey::Space), false, true, false, false, false, Act::Undo}, false},
        {"control", {Scope{}, U'z', true, true, false, false, false, Act::Undo}, false},
        {"no meta", {Scope{}, U'z', false, false, false, false, false, Act::Undo}, false},
        {"shift", {Scope{}, U'z', false, true, true, false, false, Act::Undo}, false},
        {"alt", {Scope{}, U'z', false, true, false, true, false, Act::Undo}, false},
        {"released", {Scope{}, U'z', false, true, false, false, true, Act::Undo}, false},
        {"no scope", {std::nullopt, U'z', false, true, false, false, false, Act::Undo}, false},
        {"a numbered scope", {Scope{ScopeKind::Numbered, 0}, U'z', false, true, false, false, false, Act::Undo}, false},
        {"the scoped kind ignores numbers", {Scope{ScopeKind::Scoped, 7}, U'z', false, true, false, false, false, Act::Undo},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base.same_trigger(c.other), c.same);
        EXPECT_EQ(c.other.same_trigger(base), c.same);
    }
}

TEST(KeyBinding, NumberedScopesCompareTheirNumbersAndClassesFollowTheScope) {
    EXPECT_EQ((Scope{ScopeKind::Numbered, 3}), (Scope{ScopeKind::Numbered, 3}));
    EXPECT_NE((Scope{ScopeKind::Numbered, 3}), (Scope{ScopeKind::Numbered, 4}));
    EXPECT_EQ((Scope{ScopeKind::Scoped, 3}), (Scope{ScopeKind::Scoped, 4}));

    EXPECT_EQ((Binding{Scope{}, U's'}).priority_class(), 0);
    EXPECT_EQ((Binding{std::nullopt, U's'}).priority_class(), -1);

    EXPECT_EQ(key_code(NamedKey::Space), 0x110000u);
    EXPECT_EQ(key_code(NamedKey::Down), 0x110008u);
}

}  // namespace
