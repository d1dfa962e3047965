// The named input value encoders, each one call of the encoding walk.
#include "vorlin_control/session/input_encoders.hpp"

#include "vorlin_control/session/encode.hpp"
#include "vorlin_control/transport/encode_text.hpp"

namespace vorlin_control {

namespace {
namespace k = vorlin_json::record::kinds;
using vorlin_json::value::Value;
using session::value_of_kind;
}  // namespace

Value path::path_input_to_value(const PathInput& path) { return session::value_of(path); }

Value node_input::new_nodes_to_value(const std::vector<NewNode>& nodes) {
    return value_of_kind<k::list<k::rec<NewNode>>>(nodes);
}

Value paints::paints_to_value(const std::vector<PaintInput>& paints) {
    return value_of_kind<k::list<k::rec<PaintInput>>>(paints);
}

void paints::write_paints_text(const std::vector<PaintInput>& paints, std::string& out) {
    (void)transport::encode_kind_text(k::list<k::rec<PaintInput>>::kind, &paints, out);  // holds no path
}

Value paints::sides_input_to_value(const std::optional<SidesInput>& sides) {
    return value_of_kind<k::opt<k::rec<SidesInput>>>(sides);
}

Value paints::side_list_to_value(const std::optional<std::array<std::optional<double>, 4>>& sides) {
    return value_of_kind<k::opt<k::sides4>>(sides);
}

Value flow::padding_to_value(const std::optional<PaddingInput>& padding) {
    return value_of_kind<k::opt<k::rec<PaddingInput>>>(padding);
}

Value text::paragraph_indent_to_value(const std::optional<ParagraphIndentInput>& indent) {
    return value_of_kind<k::opt<k::rec<ParagraphIndentInput>>>(indent);
}

Value text::text_segments_to_value(const std::optional<std::vector<TextSegmentInput>>& segments) {
    return value_of_kind<k::opt<k::list<k::rec<TextSegmentInput>>>>(segments);
}

Value input_steps::input_steps_to_value(const std::vector<InputStep>& steps) {
    return value_of_kind<k::list<k::rec<InputStep>>>(steps);
}

Value exports::export_settings_to_value(const std::optional<std::vector<ExportSettingInput>>& settings) {
    return value_of_kind<k::opt<k::list<k::rec<ExportSettingInput>>>>(settings);
}

Value session::optional_point_to_value(const std::optional<std::array<double, 2>>& point) {
    return value_of_kind<k::opt<k::pair_f64>>(point);
}

}  // namespace vorlin_control
