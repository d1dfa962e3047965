// Random pointer gestures as users run them, without the scene's self-checks (the session is in
// editor_gesture_session.hpp).
#include "vorlin_editing/editor_gesture_session.hpp"

namespace vorlin_editing::editor {
namespace {

using gesture_session::run_gestures;

TEST(RandomGestures, CancelAndUndoGiveBackThePressTimeSceneInFrames) { run_gestures(false); }

TEST(RandomGestures, CancelAndUndoGiveBackThePressTimeSceneWithGroups) { run_gestures(true); }

}  // namespace
}  // namespace vorlin_editing::editor
