// The named value encoders of input values that other parts of the control session call, each the
// encoding walk over the value's description (vorlin_control/session/encode.hpp), so that their
// forms are the operations' forms by construction.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "vorlin_control/exports/export_inputs.hpp"
#include "vorlin_control/flow/flow_inputs.hpp"
#include "vorlin_control/input_steps/input_steps.hpp"
#include "vorlin_control/node_input/node_inputs.hpp"
#include "vorlin_control/paints/paints_inputs.hpp"
#include "vorlin_control/path/path_inputs.hpp"
#include "vorlin_control/text/text_inputs.hpp"
#include "vorlin_control/text/text_style_inputs.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::path {
// {"points", "closed"} and "more" only with further contours; handles only when present.
vorlin_json::value::Value path_input_to_value(const PathInput& path);
}  // namespace vorlin_control::path

namespace vorlin_control::node_input {
// One object per node, "path" only when present.
vorlin_json::value::Value new_nodes_to_value(const std::vector<NewNode>& nodes);
}  // namespace vorlin_control::node_input

namespace vorlin_control::paints {
// A list of paint objects, `[]` when empty; members other than "type" only when present. The
// value and the text agree byte for byte.
vorlin_json::value::Value paints_to_value(const std::vector<PaintInput>& paints);
void write_paints_text(const std::vector<PaintInput>& paints, std::string& out);
// Null when absent, the word as text, else {"top","right","bottom","left"}.
vorlin_json::value::Value sides_input_to_value(const std::optional<SidesInput>& sides);
// Null when absent, else four entries, null where the side is left free.
vorlin_json::value::Value side_list_to_value(const std::optional<std::array<std::optional<double>, 4>>& sides);
}  // namespace vorlin_control::paints

namespace vorlin_control::flow {
// Null when absent, one number for every side, or an object of the sides given.
vorlin_json::value::Value padding_to_value(const std::optional<PaddingInput>& padding);
}  // namespace vorlin_control::flow

namespace vorlin_control::text {
// Null when absent, else {"size", "first"}.
vorlin_json::value::Value paragraph_indent_to_value(const std::optional<ParagraphIndentInput>& indent);
}  // namespace vorlin_control::text

namespace vorlin_control::text {
// Null when absent, else one {"text", "style"} per segment, the style with all 28 members.
vorlin_json::value::Value text_segments_to_value(const std::optional<std::vector<TextSegmentInput>>& segments);
}  // namespace vorlin_control::text

namespace vorlin_control::input_steps {
// One object per step: further fields only when present, "held" and "marquee" only when true.
vorlin_json::value::Value input_steps_to_value(const std::vector<InputStep>& steps);
}  // namespace vorlin_control::input_steps

namespace vorlin_control::exports {
// Null when absent, else one {"format", "size", "suffix", "text"} per setting, null where absent.
vorlin_json::value::Value export_settings_to_value(const std::optional<std::vector<ExportSettingInput>>& settings);
}  // namespace vorlin_control::exports

namespace vorlin_control::session {
// Null when absent, else [x, y], each null when not finite.
vorlin_json::value::Value optional_point_to_value(const std::optional<std::array<double, 2>>& point);
}  // namespace vorlin_control::session
