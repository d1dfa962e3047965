// One decoded control operation: `Command`, an `Op` tag and the fields of that operation. Each of
// the 186 operations is a plain struct named after its op in UpperCamelCase (`Command::AddText`),
// declared with its fields in order from the operation tables; a field that is optional or
// defaulted to none is an optional value, a defaulted one starts at its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "vorlin_control/components/component_inputs.hpp"
#include "vorlin_control/exports/export_inputs.hpp"
#include "vorlin_control/flow/flow_inputs.hpp"
#include "vorlin_control/input_steps/input_steps.hpp"
#include "vorlin_control/manipulation/manipulation_inputs.hpp"
#include "vorlin_control/node_input/node_inputs.hpp"
#include "vorlin_control/paints/paints_inputs.hpp"
#include "vorlin_control/path/path_inputs.hpp"
#include "vorlin_control/properties/properties_inputs.hpp"
#include "vorlin_control/session/op_kinds.hpp"
#include "vorlin_control/session/pending_inputs.hpp"
#include "vorlin_control/session/pointer_modifiers.hpp"
#include "vorlin_control/session/session_inputs.hpp"
#include "vorlin_control/text/text_inputs.hpp"
#include "vorlin_control/text/text_style_inputs.hpp"
#include "vorlin_control/variables/variables_inputs.hpp"
#include "vorlin_json/record/descriptor.hpp"

namespace vorlin_control::session {

// The operations in table order: an operation's value is its position.
enum class Op : std::uint8_t {
#define OP(position, name, Variant, decoder) Variant,
#include "vorlin_control/session/op_names.def"
#undef OP
};

inline constexpr std::size_t op_count = 186;

// The operation structs, declared in a namespace that sees the names their fields are written
// with; `Command` names each of them.
namespace ops {
VORLIN_RECORD_VOCABULARY
using kinds::agent_args;
using kinds::json_text;
using kinds::page_id;
using ::vorlin_json::record::kinds::text_map;
using ::vorlin_json::record::kinds::value_map;
using feature_map = ::vorlin_json::record::kinds::map<rec<::vorlin_control::text::FeatureValue>>;

using ::vorlin_control::components::FieldInput;
using ::vorlin_control::components::OverrideInput;
using ::vorlin_control::components::PropertyAction;
using ::vorlin_control::components::PropertyKindInput;
using ::vorlin_control::components::VariantPropertyAction;
using ::vorlin_control::exports::ExportSettingInput;
using ::vorlin_control::flow::AlignInput;
using ::vorlin_control::flow::CrossAlignInput;
using ::vorlin_control::flow::LimitInput;
using ::vorlin_control::flow::PaddingInput;
using ::vorlin_control::flow::SizingInput;
using ::vorlin_control::flow::TrackInput;
using ::vorlin_control::input_steps::InputStep;
using ::vorlin_control::manipulation::AxisInput;
using ::vorlin_control::manipulation::EdgeInput;
using ::vorlin_control::node_input::NewNode;
using ::vorlin_control::paints::DashInput;
using ::vorlin_control::paints::PaintInput;
using ::vorlin_control::paints::SidesInput;
using ::vorlin_control::path::PathInput;
using ::vorlin_control::properties::BlurInput;
using ::vorlin_control::properties::ShadowInput;
using ::vorlin_control::session::ConstraintMode;
using ::vorlin_control::session::PointerModifiers;
using ::vorlin_control::text::BaselineShiftInput;
using ::vorlin_control::text::DecorationLineInput;
using ::vorlin_control::text::DropCapInput;
using ::vorlin_control::text::ListInput;
using ::vorlin_control::text::ParagraphIndentInput;
using ::vorlin_control::text::RunBackgroundInput;
using ::vorlin_control::text::TextAlignInput;
using ::vorlin_control::text::TextCaseInput;
using ::vorlin_control::text::TextDecorationInput;
using ::vorlin_control::text::TextSegmentInput;
using ::vorlin_control::text::TextSizingInput;
using ::vorlin_control::text::TextStyleInput;
using ::vorlin_control::text::TextStyleRef;
using ::vorlin_control::text::TextToggleInput;
using ::vorlin_control::text::VerticalAlignInput;
using ::vorlin_control::variables::Reference;

#define FIELDS(Variant, doc) \
    struct Variant {         \
        static constexpr Op op = Op::Variant;
#define F(member, key, K, presence, doc) \
    ::vorlin_json::record::kind_t<K> member = ::vorlin_json::record::initial<::vorlin_json::record::kind_t<K>>(presence);
#define END(Variant)                                                   \
    friend bool operator==(const Variant&, const Variant&) = default; \
    }                                                                  \
    ;
#define ALIAS(Variant, member, key)
#include "vorlin_control/session/ops/diagnostics.def"
#include "vorlin_control/session/ops/selection_structure.def"
#include "vorlin_control/session/ops/geometry_paint.def"
#include "vorlin_control/session/ops/flow_layout.def"
#include "vorlin_control/session/ops/text.def"
#include "vorlin_control/session/ops/versions_pages.def"
#include "vorlin_control/session/ops/layers_exports.def"
#include "vorlin_control/session/ops/view_document.def"
#include "vorlin_control/session/ops/components.def"
#include "vorlin_control/session/ops/variables_styles.def"
#include "vorlin_control/session/ops/behaviour.def"
#include "vorlin_control/session/ops/arrangement_agent.def"
#undef FIELDS
#undef F
#undef END
#undef ALIAS
}  // namespace ops

template <class V>
concept OperationStruct = requires { V::op; } && std::is_same_v<std::remove_cvref_t<decltype(V::op)>, Op>;

// A value type: copies are deep, moves leave a valid value of the same operation. Copying, moving,
// destroying and comparing each go through one switch over the operation.
class Command {
public:
#define OP(position, name, Variant, decoder) using Variant = ops::Variant;
#include "vorlin_control/session/op_names.def"
#undef OP

    template <OperationStruct V>
    Command(V v) : op_(V::op) {  // NOLINT: implicit, so `Command c = Command::Fit{};` reads naturally
        std::construct_at(reinterpret_cast<V*>(&storage_), std::move(v));
    }
    // The operation with every field at its initial value (the decoders fill it in).
    explicit Command(Op op);

    Command(const Command& other);
    Command(Command&& other) noexcept;
    Command& operator=(const Command& other);
    Command& operator=(Command&& other) noexcept;
    ~Command();

    Op op() const { return op_; }

    template <OperationStruct V>
    const V* get_if() const {
        return op_ == V::op ? std::launder(reinterpret_cast<const V*>(&storage_)) : nullptr;
    }
    template <OperationStruct V>
    V* get_if() {
        return op_ == V::op ? std::launder(reinterpret_cast<V*>(&storage_)) : nullptr;
    }

    // The operation's struct, for the engine that fills it from its description.
    void* fields() { return &storage_; }
    const void* fields() const { return &storage_; }

    friend bool operator==(const Command& a, const Command& b);

private:
    void destroy() noexcept;
    void construct_copy(const Command& other);
    void construct_move(Command&& other) noexcept;

    Op op_;
    union Storage {
        Storage() {}
        ~Storage() {}
#define OP(position, name, Variant, decoder) ops::Variant v_##Variant;
#include "vorlin_control/session/op_names.def"
#undef OP
    } storage_;
};

}  // namespace vorlin_control::session
