// Input steps: one input event for the window to play (a pointer position with optional scroll,
// pinch, gesture phase and timing, plus at most one further thing: a mouse event, a key, text to
// type, a page, a window size, a change of the text being edited, a pause), as `play_input`
// carries them and input recordings hold them. Decoding checks form only; what a step does, and
// the refusal of a step that does two things, are decided when it is played.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/value.hpp"
#include "vorlin_navigation/phases.hpp"

namespace vorlin_control::input_steps {

using vorlin_navigation::phases::GesturePhases;
using vorlin_navigation::phases::PhaseSet;

#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/input_steps/input_steps.def"
#include "vorlin_json/record/declare_end.inc"

// A step's JSON form: `native_phases` and the further fields only when present, `held` and
// `marquee` only when true, the others always.
vorlin_json::value::Value to_value(const InputStep& step);

}  // namespace vorlin_control::input_steps
