// The records of a components state: main components, component sets, property definitions and
// values, bindings, overrides and instances, with the equalities the index check, the deltas and
// the synchronisation compare them by.
//
// Plain values; any thread may read them. Records shared between states are held as
// std::shared_ptr<const T> and never changed while shared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vorlin_scene/image.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/style.hpp"
#include "vorlin_scene/text_table.hpp"

namespace vorlin_scene::components {

using node::NodeId;
using node::PaintId;
using image::ImageFill;
using style::Stroke;
using text::TextValue;

// Property ids are unique within the definitions of one holder.
using PropertyId = std::uint32_t;

// A holder keeps at most this many property definitions.
inline constexpr std::size_t max_definitions = 256;

// A main component: its value of each variant property of its set (empty outside a set).
struct MainComponent {
    std::map<std::string, std::string> values;

    friend bool operator==(const MainComponent&, const MainComponent&) = default;
};

// A component set: its variant property names, in order.
struct ComponentSet {
    std::vector<std::string> properties;

    friend bool operator==(const ComponentSet&, const ComponentSet&) = default;
};

// The value of an instance-swap property: the main component shown.
struct InstanceSwap {
    NodeId component = 0;

    friend bool operator==(const InstanceSwap&, const InstanceSwap&) = default;
};

// The kind of a property is the alternative its default holds: text 0, boolean 1, instance swap 2.
enum class PropertyKind : std::uint8_t { Text = 0, Boolean = 1, InstanceSwap = 2 };

// A text, a boolean or an instance swap. Texts compare by content.
struct PropertyValue {
    std::variant<std::string, bool, InstanceSwap> value;

    static PropertyValue text(std::string s) { return {std::move(s)}; }
    static PropertyValue boolean(bool b) { return {b}; }
    static PropertyValue swap(NodeId component) { return {InstanceSwap{component}}; }

    PropertyKind kind() const { return static_cast<PropertyKind>(value.index()); }
    const std::string* as_text() const { return std::get_if<std::string>(&value); }
    const bool* as_boolean() const { return std::get_if<bool>(&value); }
    // The component of an instance-swap value, or none.
    std::optional<NodeId> as_swap() const {
        if (const auto* s = std::get_if<InstanceSwap>(&value)) return s->component;
        return std::nullopt;
    }

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

// One declared component property. `mains` is carried, compared and renumbered; nothing here
// fills it.
struct PropertyDefinition {
    PropertyId id = 0;
    std::string name;
    PropertyValue default_value;
    std::vector<NodeId> mains;

    PropertyKind kind() const { return default_value.kind(); }

    friend bool operator==(const PropertyDefinition&, const PropertyDefinition&) = default;
};

using Definitions = std::vector<PropertyDefinition>;

// Which properties drive one layer of a main component. `exposed` maps a property of the nested
// instance at this layer to the outer component's property it follows; `exposed_flag` is a byte
// carried and compared with the binding whose meaning is not fixed.
struct Binding {
    std::optional<PropertyId> text;
    std::optional<PropertyId> visible;
    std::optional<PropertyId> swap;
    std::map<PropertyId, PropertyId> exposed;
    std::uint8_t exposed_flag = 0;

    // The field of kind 0 (text), 1 (visibility) or 2 (swap).
    std::optional<PropertyId> field(int kind) const;
    bool is_empty() const;

    friend bool operator==(const Binding&, const Binding&) = default;
};

// A width and a height.
struct Size {
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const Size&, const Size&) = default;
};

// The text part of an override: a shared rich text and the size of its box. Equal by content.
struct OverrideText {
    std::shared_ptr<const TextValue> text;
    Size box;

    friend bool operator==(const OverrideText& a, const OverrideText& b);
};

// What an instance changes on one mirrored layer. Each part is absent (not overridden) or set;
// for `paint`, `stroke` and `image` a set part holding none is the no-paint, no-stroke or
// no-image value: the instance removes what the main has there.
struct Override {
    std::optional<Size> size;
    std::optional<std::optional<PaintId>> paint;
    std::optional<OverrideText> text;
    std::optional<std::optional<Stroke>> stroke;
    std::optional<std::optional<ImageFill>> image;
    std::optional<std::uint32_t> color;
    std::optional<bool> hidden;

    // The parts of `over` laid over those of `base`.
    static Override merged(const Override& base, const Override& over);
    bool is_empty() const;
    // How many parts are set (0 to 7).
    int part_count() const;

    friend bool operator==(const Override&, const Override&) = default;
};

using PropertyValues = std::map<PropertyId, PropertyValue>;

// One instance of a main component, keyed in the state by its root layer. Main-side layers key
// `layers`, `overrides`, `swaps`, `nested_values` and `derived_swaps`.
struct Instance {
    NodeId main = 0;
    std::optional<Size> size;
    double scale = 1.0;
    std::map<NodeId, NodeId> layers;
    std::map<NodeId, Override> overrides;
    std::map<NodeId, NodeId> swaps;
    PropertyValues values;
    std::map<NodeId, PropertyValues> nested_values;
    // Swaps that the property values imply; a cache kept by synchronisation, not an override.
    std::map<NodeId, NodeId> derived_swaps;

    // A new instance of `main` rooted at `id`: no size, scale 1, layers {main -> id}.
    static Instance create(NodeId main, NodeId id);

    // Override parts, swaps, an own size and nested property values, counted.
    std::size_t override_count() const;

    // Every field but `derived_swaps`; the scale bit for bit, sizes and override numbers as
    // numbers.
    friend bool operator==(const Instance& a, const Instance& b);
};

// The scale an instance is shown at: its scale when finite and within 0.01 to 100, else 1.
double effective_scale(double scale);
// Finite, not 1, and within 0.01 to 100: the scales the index lists.
bool listed_scale(double scale);

}  // namespace vorlin_scene::components
