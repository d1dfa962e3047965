// Inputs that describe the nodes an insertion creates: a flat forest whose entries name their
// parent (the page root, an existing node, or an earlier or later entry of the same list), their
// kind, box, transform, colour, flags and constraints, and the points of a path. Decoding checks
// form only; the numbers and the parents are judged when the nodes are built.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_control/path/path_inputs.hpp"
#include "vorlin_control/session/session_inputs.hpp"
#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_control::node_input {

// Where a new node goes. Written as an object with a tag key `kind` and, except for the root, a
// content key `value` (in either order), or as a two-element array of tag and content.
struct ParentReference {
    enum class Kind : std::uint8_t {
        Root,      // the root of the page that receives the forest
        Existing,  // a node already in the scene, by id
        Inserted,  // an entry of the same list, by position from 0
    };
    Kind kind = Kind::Root;
    std::uint64_t value = 0;  // the id or the position; 0 for the root

    static ParentReference root() { return {}; }
    static ParentReference existing(std::uint64_t id) { return {Kind::Existing, id}; }
    static ParentReference inserted(std::uint64_t position) { return {Kind::Inserted, position}; }

    // {"kind":"root"}, or {"kind":"existing"|"inserted","value":N}.
    vorlin_json::value::Value to_value() const;

    friend bool operator==(const ParentReference&, const ParentReference&) = default;
};

const vorlin_json::record::TypeDesc& describe(std::type_identity<ParentReference>);

// Red, green, blue and alpha bytes.
using color_bytes = vorlin_json::record::kinds::fixed<vorlin_json::record::kinds::u8, 4>;

#include "vorlin_json/record/declare_types.inc"
#include "vorlin_control/node_input/node_inputs.def"
#include "vorlin_json/record/declare_end.inc"

// The JSON forms the schema publishes as defaults: every field in declaration order.
vorlin_json::value::Value to_value(const LocalTransform& transform);
vorlin_json::value::Value to_value(const NodeOptions& options);
vorlin_json::value::Value to_value(const NewNode& node);

}  // namespace vorlin_control::node_input
