// Fuzz target of the input values operations carry: the first byte picks the type, the rest is
// read as JSON and decoded as that type. Any bytes give a value or one error that fits a template
// of the decoders, never a crash; a value that decodes is written back and decodes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_control/components/component_inputs.hpp"
#include "vorlin_control/exports/export_inputs.hpp"
#include "vorlin_control/flow/flow_inputs.hpp"
#include "vorlin_control/input_steps/input_steps.hpp"
#include "vorlin_control/manipulation/manipulation_inputs.hpp"
#include "vorlin_control/node_input/node_inputs.hpp"
#include "vorlin_control/paints/paints_inputs.hpp"
#include "vorlin_control/properties/properties_inputs.hpp"
#include "vorlin_control/text/text_inputs.hpp"
#include "vorlin_control/text/text_style_inputs.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/writer.hpp"

namespace {

namespace record = vorlin_json::record;
namespace kinds = vorlin_json::record::kinds;

void require(bool condition, std::string_view what, std::string_view message) {
    if (condition) return;
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(what.size()), what.data(), static_cast<int>(message.size()),
                 message.data());
    __builtin_trap();
}

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool decoder_template(std::string_view m) {
    for (std::string_view p : {"missing field `", "duplicate field `", "unknown field `", "unknown variant `",
                               "data did not match any variant of untagged enum "}) {
        if (starts(m, p)) return true;
    }
    if (starts(m, "invalid type: ") || starts(m, "invalid value: ") || starts(m, "invalid length ")) {
        return m.find(", expected ") != std::string_view::npos;
    }
    return false;
}

template <class K>
void check(vorlin_json::value::Value& in) {
    using T = record::kind_t<K>;
    T value{};
    const record::Status s = K::kind.read(K::kind, in, &value, {});
    if (!s) {
        require(decoder_template(s.error().message), "message fits no template", s.error().message);
        require(s.error().message.size() < 8192, "message too long", s.error().message.substr(0, 200));
        return;
    }
    const std::string written = vorlin_json::writer::to_compact(K::kind.write(K::kind, &value));
    auto again = vorlin_json::reader::parse(written);
    require(again.has_value(), "written value does not read", written);
    T back{};
    const record::Status s2 = K::kind.read(K::kind, *again, &back, {});
    require(s2.has_value(), "written value does not decode", written);
    require(back == value, "written value decodes to another", written);
}

using Check = void (*)(vorlin_json::value::Value&);

// The types, by the first byte of the input (modulo their count).
constexpr Check checks[] = {
    &check<kinds::list<kinds::rec<vorlin_control::node_input::NewNode>>>,
    &check<kinds::rec<vorlin_control::node_input::ParentReference>>,
    &check<kinds::rec<vorlin_control::node_input::LocalTransform>>,
    &check<kinds::rec<vorlin_control::node_input::NodeOptions>>,
    &check<kinds::list<kinds::rec<vorlin_control::paints::PaintInput>>>,
    &check<kinds::rec<vorlin_control::paints::SidesInput>>,
    &check<kinds::rec<vorlin_control::paints::DashInput>>,
    &check<kinds::rec<vorlin_control::text::ParagraphIndentInput>>,
    &check<kinds::rec<vorlin_control::text::ListInput>>,
    &check<kinds::rec<vorlin_control::text::DropCapInput>>,
    &check<kinds::rec<vorlin_control::text::TextSizingInput>>,
    &check<kinds::rec<vorlin_control::text::RunBackgroundInput>>,
    &check<kinds::rec<vorlin_control::text::DecorationLineInput>>,
    &check<kinds::rec<vorlin_control::text::BaselineShiftInput>>,
    &check<kinds::rec<vorlin_control::text::TextStyleRef>>,
    &check<kinds::map<kinds::rec<vorlin_control::text::FeatureValue>>>,
    &check<kinds::rec<vorlin_control::text::TextToggleInput>>,
    &check<kinds::rec<vorlin_control::flow::PaddingInput>>,
    &check<kinds::rec<vorlin_control::flow::LimitInput>>,
    &check<kinds::list<kinds::rec<vorlin_control::flow::TrackInput>>>,
    &check<kinds::rec<vorlin_control::flow::CrossAlignInput>>,
    &check<kinds::rec<vorlin_control::text::TextStyleInput>>,
    &check<kinds::list<kinds::rec<vorlin_control::text::TextSegmentInput>>>,
    &check<kinds::rec<vorlin_control::properties::ShadowInput>>,
    &check<kinds::rec<vorlin_control::properties::BlurInput>>,
    &check<kinds::list<kinds::rec<vorlin_control::exports::ExportSettingInput>>>,
    &check<kinds::rec<vorlin_control::input_steps::InputStep>>,
    &check<kinds::rec<vorlin_navigation::phases::GesturePhases>>,
    &check<kinds::rec<vorlin_navigation::phases::PhaseSet>>,
    &check<kinds::rec<vorlin_control::manipulation::EdgeInput>>,
    &check<kinds::rec<vorlin_control::components::OverrideInput>>,
    &check<kinds::rec<vorlin_control::manipulation::DirectionInput>>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto parsed = vorlin_json::reader::parse(text);
    if (!parsed) return 0;
    checks[data[0] % std::size(checks)](*parsed);
    return 0;
}
