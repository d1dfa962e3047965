// Gradient paints: kind, colour stops and the transform into the unit square, with their validation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_paint/color.hpp"

namespace vorlin_paint::gradient {

using color::Rgba8;
using vorlin_foundation::Result;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Point;

// One byte, codes 0 to 3, stored in documents. Use it like an enum: `GradientKind::Radial`.
class GradientKind {
public:
    enum Value : std::uint8_t { Linear = 0, Radial = 1, Angular = 2, Diamond = 3 };
    static constexpr int count = 4;

    constexpr GradientKind() = default;
    constexpr GradientKind(Value value) : value_(value) {}  // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }     // NOLINT: implicit, for switch and ==

    constexpr std::uint8_t code() const { return value_; }
    static constexpr std::optional<GradientKind> from_code(std::uint8_t code) {
        if (code >= count) return std::nullopt;
        return GradientKind(static_cast<Value>(code));
    }

    // Trims Unicode white space, lower-cases ASCII letters, then "linear", "radial", "angular" or
    // "diamond" exactly (underscores and spaces are not rewritten); anything else is nothing.
    static std::optional<GradientKind> parse(std::string_view text);

    // "linear", "radial", "angular", "diamond".
    std::string_view name() const;
    // "Linear", "Radial", "Angular", "Diamond".
    std::string_view debug_string() const;

private:
    Value value_ = Linear;
};

static_assert(sizeof(GradientKind) == 1);

struct GradientStop {
    float position = 0.0f;  // within [0, 1] once validated
    Rgba8 color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// The start, end and width handles in node space.
struct GradientHandles {
    Point start;
    Point end;
    Point width;
    friend bool operator==(const GradientHandles&, const GradientHandles&) = default;
};

// A gradient paint. `transform` maps node space to gradient unit space: u = tx + (xx·x + xy·y),
// v = ty + (yx·x + yy·y). A plain value; once validated it is shared read-only and never changed.
// Equality is exact (floats by ==).
struct Gradient {
    GradientKind kind;
    std::vector<GradientStop> stops;
    Affine transform;

    // Checks, in order: 2 to 64 stops (UnsupportedBehavior); each position finite (NonFinite) and in
    // [0, 1] (UnsupportedBehavior); transform finite (NonFinite), every component at most 1e6 in
    // magnitude (CoordinateRange), |determinant| at least 1e-12 (UnsupportedBehavior). The result has
    // its stops sorted stably by position and no negative zeros.
    Result<Gradient> validated() const&;
    Result<Gradient> validated() &&;

    // The transform whose handles are start, end and width; nothing when they are degenerate or not
    // finite.
    static std::optional<Affine> from_handles(GradientKind kind, Point start, Point end, Point width);
    // The three handles of this gradient's transform; nothing when it cannot be inverted.
    std::optional<GradientHandles> handles() const;

    std::string debug_string() const;

    friend bool operator==(const Gradient&, const Gradient&) = default;
};

}  // namespace vorlin_paint::gradient
