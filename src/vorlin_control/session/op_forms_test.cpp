// Every operation's fields against the operation encoding table, a second statement of the same
// fields: keys in order, which are optional, and the form of each, so that a field line of the
// wrong kind, key or place is caught.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_control/session/op_table.hpp"

namespace vorlin_control::session {
namespace {

namespace k = vorlin_json::record::kinds;
using vorlin_json::record::FieldDesc;
using vorlin_json::record::Kind;
using vorlin_json::record::KindTag;

struct Row {
    const char* op;
    const char* entries;  // "key" form; ..., a form ending in ? is optional
};

const Row rows[] = {
    {"input_trace", "\"enabled\" bool?; \"clear\" bool; \"limit\" uint64"},
    {"smoothness", "\"reset\" bool; \"frames\" bool; \"budgets\" bool"},
    {"play_input", "\"contract\" text?; \"events\" list of `InputStep`; \"interval_ms\" number?; \"file\" text?; \"speed\" number?; \"loops\" uint32?"},
    {"record_input", "\"path\" text?; \"stop\" bool"},
    {"oracle", "\"action\" text; \"stride\" uint32?; \"max_frames\" uint64?; \"threshold\" uint8?; \"evidence\" text?; \"label\" text?; \"reference\" text?; \"ignore\" rects"},
    {"memory", "(no fields)"},
    {"inspect", "\"offset\" uint64; \"limit\" uint64"},
    {"renderer", "\"backend\" text"},
    {"agent_session", "\"active\" bool; \"name\" text?"},
    {"demo_open", "\"case\" text"},
    {"demo_step", "(no fields)"},
    {"demo_reset", "(no fields)"},
    {"demo_close", "(no fields)"},
    {"whats_new", "(no fields)"},
    {"try", "\"feature\" text?"},
    {"select", "\"id\" uint64; \"toggle\" bool"},
    {"select_all", "(no fields)"},
    {"select_many", "\"ids\" ids"},
    {"pointer_down", "\"position\" point; \"pan\" bool; \"clicks\" uint32; \"modifiers\" `PointerModifiers`"},
    {"pointer_target", "\"id\" uint64; \"position\" point; \"clicks\" uint32; \"modifiers\" `PointerModifiers`"},
    {"pointer_drag", "\"position\" point; \"aspect\" bool; \"centered\" bool; \"bypass_snapping\" bool"},
    {"pointer_up", "(no fields)"},
    {"pointer_motion", "\"position\" point; \"time\" number; \"copy\" bool; \"release\" bool; \"immediate_copy_release\" bool; \"aspect\" bool; \"centered\" bool; \"ignore_constraints\" bool; \"bypass_snapping\" bool"},
    {"cancel", "(no fields)"},
    {"deselect", "(no fields)"},
    {"drag_handle", "\"handle\" text; \"delta\" point; \"aspect\" bool"},
    {"undo", "(no fields)"},
    {"redo", "(no fields)"},
    {"duplicate", "(no fields)"},
    {"frame_selection", "\"background\" bool; \"partial_box\" bool"},
    {"resize_quantization", "\"quantum\" number?"},
    {"duplicate_placement", "\"initial_offset\" point"},
    {"group", "(no fields)"},
    {"frame", "(no fields)"},
    {"ungroup", "(no fields)"},
    {"add_rectangle", "(no fields)"},
    {"add_ellipse", "(no fields)"},
    {"insert_forest", "\"nodes\" list of `NewNode`; \"selection\" ids?"},
    {"delete", "(no fields)"},
    {"mask", "\"enabled\" bool; \"mode\" text"},
    {"fill_alpha", "\"value\" uint8"},
    {"position", "\"x\" number?; \"y\" number?"},
    {"size", "\"width\" number?; \"height\" number?"},
    {"rotation", "\"degrees\" number"},
    {"fill", "\"color\" text?; \"opacity\" number?"},
    {"stroke", "\"enabled\" bool?; \"color\" text?; \"opacity\" number?; \"weight\" number?; \"align\" text?"},
    {"corner_radius", "\"radius\" number"},
    {"effects", "\"shadow\" `ShadowInput`?; \"blur\" `BlurInput`?; \"inner_shadow\" `ShadowInput`?; \"background_blur\" `BlurInput`?"},
    {"fills", "\"fills\" list of `PaintInput`"},
    {"strokes", "\"strokes\" list of `PaintInput`"},
    {"stroke_detail", "\"dash\" `DashInput`?; \"sides\" `SidesInput`?; \"cap\" text?; \"join\" text?"},
    {"corner_radii", "\"top_left\" number?; \"top_right\" number?; \"bottom_right\" number?; \"bottom_left\" number?"},
    {"shadows", "\"drop\" list of `ShadowInput`?; \"inner\" list of `ShadowInput`?"},
    {"gradient_edit", "\"enabled\" bool?; \"index\" uint64?; \"stroke\" bool"},
    {"gradient_handle", "\"handle\" text; \"position\" point"},
    {"layer", "\"opacity\" number?; \"blend\" text?"},
    {"text_wrap", "\"offset\" number; \"side\" text?; \"around\" text?"},
    {"text_continue", "\"from\" uint64?"},
    {"clip", "\"enabled\" bool"},
    {"add_auto_layout", "(no fields)"},
    {"auto_layout_props", "\"enabled\" bool?; \"direction\" `flow::DirectionInput`?; \"gap\" number?; \"padding\" `PaddingInput`?; \"align\" `AlignInput`?; \"cross_align\" `CrossAlignInput`?; \"wrap\" bool?; \"line_gap\" number?"},
    {"child_sizing", "\"horizontal\" `SizingInput`?; \"vertical\" `SizingInput`?; \"min_width\" `LimitInput`?; \"max_width\" `LimitInput`?; \"min_height\" `LimitInput`?; \"max_height\" `LimitInput`?; \"absolute\" bool?"},
    {"grid_columns", "\"columns\" list of `TrackInput`"},
    {"grid_span", "\"span\" uint8"},
    {"grow_weight", "\"weight\" number"},
    {"self_align", "\"align\" `CrossAlignInput`?"},
    {"margin", "\"top\" number?; \"right\" number?; \"bottom\" number?; \"left\" number?"},
    {"inset", "\"sides\" side list?"},
    {"add_text", "\"position\" point; \"content\" text; \"style\" `TextStyleInput`; \"color\" text?; \"width\" number?; \"parent\" uint64?; \"segments\" list of `TextSegmentInput`?; \"text_style\" text?"},
    {"add_path", "\"path\" `PathInput`; \"fill\" text?; \"stroke\" text?; \"parent\" uint64?"},
    {"path_points", "\"id\" uint64?; \"path\" `PathInput`"},
    {"text_content", "\"id\" uint64?; \"content\" text"},
    {"text_style", "\"id\" uint64?; \"range\" range?; \"family\" text?; \"weight\" uint16?; \"italic\" bool?; \"size\" number?; \"line_height\" text?; \"letter_spacing\" text?; \"decoration\" `TextDecorationInput`?; \"case\" `TextCaseInput`?; \"fill\" text?; \"align\" `TextAlignInput`?; \"sizing\" `TextSizingInput`?; \"paragraph_spacing\" number?; \"truncate\" bool?; \"max_lines\" uint32?; \"fractional\" bool?; \"columns\" uint8?; \"column_gap\" number?; \"drop_cap\" `DropCapInput`?; \"paragraph_indent\" `ParagraphIndentInput`?; \"list\" `ListInput`?; \"hyphenate\" bool?; \"vertical_align\" `VerticalAlignInput`?; \"language\" text?; \"features\" feature map?; \"baseline_shift\" `BaselineShiftInput`?; \"link\" text?; \"decoration_line\" `DecorationLineInput`?; \"background\" `RunBackgroundInput`?"},
    {"text_edit", "\"id\" uint64?; \"select\" range?; \"end\" bool"},
    {"text_type", "\"text\" text"},
    {"text_compose", "\"text\" text; \"selected\" range?; \"commit\" bool"},
    {"text_toggle", "\"property\" `TextToggleInput`"},
    {"text_styles", "(no fields)"},
    {"create_text_style", "\"name\" text"},
    {"apply_text_style", "\"style\" `TextStyleRef`"},
    {"detach_text_style", "(no fields)"},
    {"update_text_style", "\"style\" `TextStyleRef`; \"name\" text?; \"from_selection\" bool; \"family\" text?; \"weight\" uint16?; \"italic\" bool?; \"size\" number?; \"line_height\" text?; \"letter_spacing\" text?; \"decoration\" `TextDecorationInput`?; \"case\" `TextCaseInput`?; \"paragraph_spacing\" number?"},
    {"delete_text_style", "\"style\" `TextStyleRef`"},
    {"history", "\"limit\" uint64?"},
    {"name_version", "\"name\" text; \"note\" text?"},
    {"restore_version", "\"reference\" text"},
    {"export_version", "\"reference\" text; \"path\" path text"},
    {"diff_versions", "\"from\" text; \"to\" text?"},
    {"add_page", "\"name\" text?"},
    {"rename_page", "\"id\" uint64; \"name\" text"},
    {"move_page", "\"id\" uint64; \"index\" uint64"},
    {"delete_page", "\"id\" uint64"},
    {"switch_page", "\"id\" uint64"},
    {"place_image", "\"path\" text; \"position\" point?"},
    {"image_fill", "\"path\" text?; \"scale\" text?; \"tile_scale\" number?; \"opacity\" number?; \"enabled\" bool?; \"focus\" point?"},
    {"layer_visibility", "\"id\" uint64; \"hidden\" bool"},
    {"layer_lock", "\"id\" uint64; \"locked\" bool"},
    {"rename", "\"id\" uint64; \"name\" text"},
    {"agent_mark", "\"ids\" ids; \"state\" text"},
    {"constraints", "\"horizontal\" `ConstraintMode`?; \"vertical\" `ConstraintMode`?"},
    {"export_settings", "\"settings\" list of `ExportSettingInput`?; \"add\" bool; \"remove\" uint64?"},
    {"export", "\"directory\" text; \"scope\" text?; \"ids\" ids?; \"settings\" list of `ExportSettingInput`?; \"wait\" bool; \"page\" text?"},
    {"export_pdf", "\"path\" text; \"wait\" bool; \"dpi\" number?; \"page\" text?; \"text\" text?; \"paper\" text?; \"pages\" text?"},
    {"export_status", "\"job_id\" uint64?"},
    {"export_cancel", "\"job_id\" uint64?"},
    {"alignment", "\"enabled\" bool"},
    {"grid", "\"step\" number?"},
    {"pan", "\"delta\" point"},
    {"zoom", "\"anchor\" point; \"factor\" number"},
    {"magnify", "\"anchor\" point; \"delta\" number"},
    {"fit", "(no fields)"},
    {"activate", "(no fields)"},
    {"origin", "(no fields)"},
    {"save", "\"to\" text, omitted when absent"},
    {"stop", "\"save\" bool"},
    {"reopen", "(no fields)"},
    {"create_component", "(no fields)"},
    {"combine_as_variants", "(no fields)"},
    {"create_instance", "\"main\" uint64; \"position\" point?; \"parent\" uint64?"},
    {"set_variant", "\"id\" uint64?; \"property\" text; \"value\" text"},
    {"swap_instance", "\"id\" uint64?; \"main\" uint64"},
    {"reset_overrides", "\"id\" uint64?"},
    {"detach_instance", "\"id\" uint64?"},
    {"go_to_main_component", "\"id\" uint64?"},
    {"variant_property", "\"set\" uint64; \"action\" `VariantPropertyAction`; \"name\" text; \"to\" text?"},
    {"variant_matrix", "\"set\" uint64; \"property\" text; \"values\" texts"},
    {"variant_value", "\"id\" uint64; \"property\" text; \"value\" text"},
    {"components", "(no fields)"},
    {"variables", "(no fields)"},
    {"create_collection", "\"name\" text; \"modes\" texts"},
    {"rename_collection", "\"collection\" `Reference`; \"name\" text"},
    {"delete_collection", "\"collection\" `Reference`"},
    {"add_mode", "\"collection\" `Reference`; \"name\" text?"},
    {"rename_mode", "\"collection\" `Reference`; \"mode\" `Reference`; \"name\" text"},
    {"delete_mode", "\"collection\" `Reference`; \"mode\" `Reference`"},
    {"create_variable", "\"collection\" `Reference`; \"name\" text; \"type\" text; \"value\" json?; \"values\" value map?"},
    {"set_variable", "\"variable\" `Reference`; \"mode\" `Reference`?; \"value\" json"},
    {"rename_variable", "\"variable\" `Reference`; \"name\" text"},
    {"delete_variable", "\"variable\" `Reference`"},
    {"bind_variable", "\"field\" text; \"variable\" `Reference`; \"ids\" ids?"},
    {"unbind_variable", "\"field\" text; \"ids\" ids?"},
    {"set_mode", "\"collection\" `Reference`; \"mode\" `Reference`?; \"ids\" ids?"},
    {"create_style", "\"name\" text; \"source\" text?; \"color\" text?; \"variable\" `Reference`?"},
    {"update_style", "\"style\" `Reference`; \"color\" text?; \"variable\" json?; \"family\" text?; \"weight\" uint16?; \"size\" number?; \"line_height\" text?; \"letter_spacing\" text?; \"shadow\" `ShadowInput`?; \"blur\" `BlurInput`?"},
    {"rename_style", "\"style\" `Reference`; \"name\" text"},
    {"delete_style", "\"style\" `Reference`"},
    {"apply_style", "\"style\" `Reference`; \"slot\" text?; \"ids\" ids?"},
    {"detach_style", "\"slot\" text; \"ids\" ids?"},
    {"chart_put", "\"chart\" json text (`JsonText`)"},
    {"chart_remove", "\"feature\" text"},
    {"charts", "(no fields)"},
    {"chart", "\"feature\" text; \"explore\" bool"},
    {"bind_states", "\"feature\" text; \"binding\" json text (`JsonText`)"},
    {"design_axes", "\"feature\" text; \"axes\" json text (`JsonText`)"},
    {"states", "\"component\" text"},
    {"plays", "\"feature\" text"},
    {"play_run", "\"feature\" text; \"play\" text?; \"events\" texts?; \"scenario\" text map"},
    {"state_apply", "\"node\" uint64; \"feature\" text?; \"view\" text; \"scenario\" text map; \"design\" text map"},
    {"state_shot", "\"node\" uint64; \"feature\" text?; \"view\" text; \"scenario\" text map; \"design\" text map; \"output\" text; \"scale\" number?; \"padding\" number?; \"background\" text?"},
    {"lattice", "\"feature\" text; \"view\" text; \"scenario\" text map; \"play\" text?"},
    {"replay", "\"feature\" text; \"play\" text; \"scenario\" text map; \"at_ms\" number; \"node\" uint64?"},
    {"replay_end", "(no fields)"},
    {"scenarios", "(no fields)"},
    {"scenario_play", "\"id\" text"},
    {"play_put", "\"feature\" text; \"name\" text; \"events\" texts; \"when\" text?; \"replaces\" text?"},
    {"play_remove", "\"feature\" text; \"name\" text"},
    {"export_tokens", "\"mode\" text?; \"path\" text?"},
    {"import_tokens", "\"text\" text?; \"path\" text?"},
    {"component_property", "\"component\" uint64; \"action\" `PropertyAction`; \"name\" text; \"kind\" `PropertyKindInput`?; \"value\" json?; \"to\" text?; \"layer\" uint64?; \"field\" `FieldInput`?"},
    {"bind_property", "\"id\" uint64?; \"field\" `FieldInput`; \"name\" text?"},
    {"alias_property", "\"id\" uint64?; \"nested\" text; \"name\" text?"},
    {"expose_instance", "\"id\" uint64?; \"exposed\" bool"},
    {"set_property", "\"id\" uint64?; \"name\" text; \"value\" json"},
    {"reset_override", "\"id\" uint64?; \"field\" `OverrideInput`; \"name\" text?"},
    {"push_overrides", "\"id\" uint64?"},
    {"scale_instance", "\"id\" uint64?; \"factor\" number"},
    {"move_to_page", "\"ids\" ids?; \"page\" uint64"},
    {"align", "\"edge\" `EdgeInput`"},
    {"distribute", "\"axis\" `AxisInput`"},
    {"nudge", "\"direction\" `manipulation::DirectionInput`?; \"large\" bool; \"delta\" point?"},
    {"drag_layer", "\"id\" uint64; \"to\" point?; \"by\" point?; \"steps\" uint32; \"hold\" bool"},
    {"copy", "(no fields)"},
    {"cut", "(no fields)"},
    {"paste", "\"in_place\" bool; \"into\" uint64?; \"onto_page\" bool; \"position\" point?"},
    {"measure", "\"id\" uint64?"},
    {"agent", "\"tool\" text; \"args\" json text (`AgentArgs`)"},
};

std::vector<std::string> split(std::string_view s, std::string_view by) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t at = s.find(by);
        out.emplace_back(s.substr(0, at));
        if (at == std::string_view::npos) return out;
        s.remove_prefix(at + by.size());
    }
}

std::string named(const Kind& kind) { return kind.tag == KindTag::named ? std::string(kind.type().name) : ""; }

// Whether a kind is the one the form names.
bool matches(std::string form, const Kind& kind) {
    if (form.starts_with("list of `")) {
        return kind.tag == KindTag::list && named(*kind.inner) == form.substr(9, form.size() - 10);
    }
    if (form.starts_with("`")) {
        std::string name = form.substr(1, form.size() - 2);
        if (const std::size_t colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
        return named(kind) == name;
    }
    if (form == "bool") return &kind == &k::boolean::kind;
    if (form == "text") return &kind == &k::string::kind;
    if (form == "number") return &kind == &k::f64::kind;
    if (form == "uint8") return &kind == &k::u8::kind;
    if (form == "uint16") return &kind == &k::u16::kind;
    if (form == "uint32") return &kind == &k::u32::kind;
    // Counts read as usize (the same integers); page ids have a reader of their own.
    if (form == "uint64") return &kind == &k::u64::kind || &kind == &k::usize::kind || &kind == &kinds::page_id::kind;
    if (form == "point") return &kind == &k::pair_f64::kind;
    if (form == "range") return &kind == &k::usize_pair::kind;
    if (form == "ids") return &kind == &k::list<k::u64>::kind || &kind == &k::list<k::usize>::kind;
    if (form == "texts") return &kind == &k::list<k::string>::kind;
    if (form == "rects") return &kind == &k::list<k::quad_f64>::kind;
    if (form == "side list") return &kind == &k::sides4::kind;
    if (form == "text map") return &kind == &k::text_map::kind;
    if (form == "value map") return &kind == &k::value_map::kind;
    if (form == "feature map") return kind.tag == KindTag::map && named(*kind.inner) == "FeatureValue";
    if (form == "json") return &kind == &k::json::kind;
    if (form == "json text (`JsonText`)") return &kind == &kinds::json_text::kind;
    if (form == "json text (`AgentArgs`)") return &kind == &kinds::agent_args::kind;
    if (form == "path text") return &kind == &k::path_text::kind;
    return false;
}

TEST(OperationForms, EveryFieldAgreesWithTheEncodingTable) {
    ASSERT_EQ(std::size(rows), op_count);
    std::size_t fields = 0;
    for (std::size_t p = 0; p < op_count; ++p) {
        const Row& row = rows[p];
        SCOPED_TRACE(row.op);
        EXPECT_EQ(op_name(static_cast<Op>(p)), row.op);
        const auto& descs = op_type(static_cast<Op>(p)).fields;
        std::vector<std::string> entries;
        if (std::string_view(row.entries) != "(no fields)") entries = split(row.entries, "; ");
        ASSERT_EQ(descs.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const FieldDesc& f = descs[i];
            std::string entry = entries[i];
            SCOPED_TRACE(entry);
            const std::size_t close = entry.find('"', 1);
            EXPECT_EQ(f.key, entry.substr(1, close - 1));
            std::string form = entry.substr(close + 2);
            bool optional = false;
            if (form == "text, omitted when absent") {
                form = "text";
                optional = true;
            } else if (form.ends_with("?")) {
                form.pop_back();
                optional = true;
            }
            const Kind* kind = f.kind;
            EXPECT_EQ(kind->tag == KindTag::optional, optional);
            if (kind->tag == KindTag::optional) kind = kind->inner;
            EXPECT_TRUE(matches(form, *kind)) << f.key << " is not " << form;
            ++fields;
        }
    }
    EXPECT_EQ(fields, 426u);
}

}  // namespace
}  // namespace vorlin_control::session
