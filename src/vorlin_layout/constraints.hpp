// How a child of a plain frame follows its parent's size along one axis: the constraint
// values and the anchors captured from the old extent and resolved for a new one.
#pragma once

#include <cstdint>
#include <string_view>

#include "vorlin_foundation/error.hpp"

namespace vorlin_layout::constraints {

// The numbers are stored by the scene codec; keep the order.
enum class Constraint : std::uint8_t {
    Start = 0,
    Center = 1,
    End = 2,
    Stretch = 3,
    Scale = 4,
};

inline constexpr std::uint8_t constraint_count = 5;

// "Start", "Center", ...; "Invalid" for a byte outside 0 to 4.
std::string_view name(Constraint constraint);

// A node's constraints, horizontal then vertical, one byte each. Plain value, any thread.
struct Constraints {
    Constraint horizontal = Constraint::Start;
    Constraint vertical = Constraint::Start;

    friend bool operator==(const Constraints&, const Constraints&) = default;
};

// Where a child lands on one axis once its parent has a new extent, relative to the parent's
// minimum edge. `extent` is end − start and may be negative; callers clamp it to their own minimum.
struct AxisPlacement {
    double start = 0.0;
    double end = 0.0;
    double extent = 0.0;

    friend bool operator==(const AxisPlacement&, const AxisPlacement&) = default;
};

// The anchors of one child on one axis: for a new parent extent W′ the child's new start is
// start_term + start_factor·W′ and its new end end_term + end_factor·W′, the products rounded to
// whole units (halves away from zero) for every constraint but Scale. Plain value, any thread.
struct AxisAnchors {
    double start_term = 0.0;    // s0
    double start_factor = 0.0;  // s1
    double end_term = 0.0;      // e0
    double end_factor = 0.0;    // e1
    Constraint constraint = Constraint::Start;

    // From the parent's old extent, the child's offset from the parent's minimum edge, the child's
    // length and its constraint. Scale keeps the offset and length as fractions of the extent (as they
    // are when the extent is 0). NonFinite for a non-finite input or result, InvalidRect for a
    // negative extent or length or a constraint byte outside 0 to 4.
    static vorlin_foundation::Result<AxisAnchors> capture(double extent, double offset, double length,
                                                          Constraint constraint);

    // The child's placement for a new parent extent. NonFinite when the extent, the start, the end or
    // the length is not finite; InvalidRect when the extent is negative.
    vorlin_foundation::Result<AxisPlacement> resolve(double new_extent) const;

    friend bool operator==(const AxisAnchors&, const AxisAnchors&) = default;
};

}  // namespace vorlin_layout::constraints
