// Random pointer gestures with the scene's self-checks on: every splice and patch is compared
// with a full build, every splice's positions with a recount, and the journal's letting go with
// one from the front; any difference stops the process. The session is in
// editor_gesture_session.hpp.
#include "vorlin_editing/editor_gesture_session.hpp"
#include "vorlin_foundation/env.hpp"

namespace vorlin_editing::editor {
namespace {

using gesture_session::run_gestures;

std::optional<std::string> self_checks(std::string_view name) {
    if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK" || name == "VORLIN_JOURNAL_CHECK")
        return "";
    return std::nullopt;
}

// Before any switch is first read.
[[maybe_unused]] const bool checks_on = [] {
    vorlin_foundation::env::set_lookup(&self_checks);
    return true;
}();

TEST(RandomGesturesChecked, CancelAndUndoGiveBackThePressTimeSceneInFrames) { run_gestures(false); }

TEST(RandomGesturesChecked, CancelAndUndoGiveBackThePressTimeSceneWithGroups) { run_gestures(true); }

}  // namespace
}  // namespace vorlin_editing::editor
