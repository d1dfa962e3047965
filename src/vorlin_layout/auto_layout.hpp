// The auto-layout values of frames (FlowLayout, with its grid tracks) and of their children
// (FlowItem): their ranges, validation, equality and debug texts. The layout engine lives elsewhere.
//
// Every node of a scene carries a FlowItem and an optional FlowLayout inline, so both are kept
// small and trivially copyable: optional floats use a reserved NaN pattern for "absent", and a
// layout's grid is a 4-byte handle to a value interned in a process-wide pool.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vorlin_foundation/error.hpp"

namespace vorlin_layout::auto_layout {

// Sizes, paddings, margins and insets stay within this magnitude.
inline constexpr float length_limit = 1e6f;
// The largest grow weight.
inline constexpr float grow_limit = 1000.0f;
// A grid has 1 to this many tracks; a child spans at most as many.
inline constexpr std::size_t max_grid_tracks = 24;

// The byte values of these enumerations are stored by the document codecs; keep the order.
enum class FlowDirection : std::uint8_t { Horizontal = 0, Vertical = 1 };
enum class FlowAlign : std::uint8_t { Start = 0, Center = 1, End = 2, SpaceBetween = 3, SpaceAround = 4, SpaceEvenly = 5 };
enum class CrossAlign : std::uint8_t { Start = 0, Center = 1, End = 2, Stretch = 3, Baseline = 4 };
enum class Sizing : std::uint8_t { Fixed = 0, Hug = 1, Fill = 2 };
enum class TrackKind : std::uint8_t { Fixed = 0, Flex = 1, Hug = 2 };

// Each enumerator's own name ("SpaceBetween"); "Invalid" for a byte outside the range.
std::string_view name(FlowDirection value);
std::string_view name(FlowAlign value);
std::string_view name(CrossAlign value);
std::string_view name(Sizing value);
std::string_view name(TrackKind value);

// An optional 32-bit float in four bytes. Absence is one reserved NaN pattern that no stored value
// ever takes: a NaN written in is kept as the canonical quiet NaN, so validation still sees (and
// refuses) it. Equality: both absent, or both present and equal as numbers (0 == −0, NaN ≠ NaN).
class OptionalF32 {
public:
    static constexpr std::uint32_t absent_bits = 0x7fc5a5a5u;

    constexpr OptionalF32() = default;
    constexpr OptionalF32(std::nullopt_t) {}                       // NOLINT: optional-like
    constexpr OptionalF32(float value) : bits_(stored_bits(value)) {}  // NOLINT: optional-like
    constexpr OptionalF32(std::optional<float> value)              // NOLINT: optional-like
        : bits_(value ? stored_bits(*value) : absent_bits) {}

    constexpr bool has_value() const { return bits_ != absent_bits; }
    constexpr explicit operator bool() const { return has_value(); }
    // Reading an absent value is a broken invariant of the caller: fatal.
    float value() const;
    float operator*() const { return value(); }
    constexpr float value_or(float fallback) const { return has_value() ? std::bit_cast<float>(bits_) : fallback; }
    constexpr std::optional<float> to_optional() const {
        return has_value() ? std::optional<float>(std::bit_cast<float>(bits_)) : std::nullopt;
    }
    constexpr std::uint32_t bits() const { return bits_; }

    friend constexpr bool operator==(OptionalF32 a, OptionalF32 b) {
        if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
        return std::bit_cast<float>(a.bits_) == std::bit_cast<float>(b.bits_);
    }

private:
    friend class OptionalInset;
    static constexpr std::uint32_t canonical_nan_bits = 0x7fc00000u;
    static constexpr OptionalF32 from_bits(std::uint32_t bits) {
        OptionalF32 raw;
        raw.bits_ = bits;
        return raw;
    }
    static constexpr std::uint32_t stored_bits(float value) {
        return value != value ? canonical_nan_bits : std::bit_cast<std::uint32_t>(value);
    }

    std::uint32_t bits_ = absent_bits;
};

// A box's four paddings, f32, each 0 to 1e6 once validated.
struct Padding {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    friend bool operator==(const Padding&, const Padding&) = default;
};

// One grid track: `Fixed` with a length (0 to 1e6), `Flex` with a weight (above 0, at most 1e6) or
// `Hug` (value 0).
struct GridTrack {
    TrackKind kind = TrackKind::Fixed;
    float value = 0.0f;

    friend bool operator==(const GridTrack&, const GridTrack&) = default;
};

// 1 to 24 column tracks, stored as a count, a mask of the tracks that are not `Fixed` and 24 value
// slots (slots beyond the count hold 1.0). A track is `Fixed` when its mask bit is clear, else `Flex`
// when its value is not zero and `Hug` when it is zero. Only `create` makes one, so every value is
// valid; −0 is stored as +0, so equal values are equal bit for bit. Immutable value, any thread.
class GridTracks {
public:
    // `Capacity` for 0 or more than 24 tracks; per track in order, `NonFinite` for a value that is
    // not finite, `InvalidRect` for a `Fixed` value outside 0 to 1e6, a `Flex` value not above 0 or
    // above 1e6, or a kind byte outside 0 to 2. A `Hug` track's value is stored as 0.
    static vorlin_foundation::Result<GridTracks> create(std::span<const GridTrack> tracks);

    std::uint8_t count() const { return count_; }
    std::uint32_t mask() const { return mask_; }
    const std::array<float, max_grid_tracks>& values() const { return values_; }
    // The track at `index`, read back from the mask and the slot; fatal beyond the count.
    GridTrack track(std::size_t index) const;
    // The tracks as (kind, value) in column order.
    std::vector<GridTrack> tracks() const;

    // "[100, 1fr, hug]": lengths, weights followed by "fr", and "hug".
    std::string debug_string() const;

    // Tracks equal as numbers; with the stored form that is bitwise equality.
    friend bool operator==(const GridTracks& a, const GridTracks& b) {
        return a.count_ == b.count_ && a.mask_ == b.mask_ && a.values_ == b.values_;
    }

private:
    GridTracks() = default;

    std::array<float, max_grid_tracks> values_{};
    std::uint32_t mask_ = 0;
    std::uint8_t count_ = 0;
};

// An optional GridTracks held as a 4-byte handle into the process-wide, append-only grid pool.
// Equal values intern to the same handle, so comparing handles compares values. The pool never
// drops a value: a reference stays valid for the life of the process. Any thread.
class GridRef {
public:
    constexpr GridRef() = default;
    constexpr GridRef(std::nullopt_t) {}           // NOLINT: optional-like
    GridRef(const GridTracks& tracks);              // NOLINT: optional-like; interns the value
    GridRef(const std::optional<GridTracks>& tracks);  // NOLINT: optional-like

    constexpr bool has_value() const { return handle_ != 0; }
    constexpr explicit operator bool() const { return has_value(); }
    // The interned value; fatal when absent.
    const GridTracks& value() const;
    const GridTracks& operator*() const { return value(); }
    const GridTracks* operator->() const { return &value(); }
    // The interned value, or null when absent.
    const GridTracks* get() const;
    // The track count, 0 when there is no grid.
    std::uint8_t count() const;
    std::optional<GridTracks> to_optional() const;
    // 0 when absent; otherwise the value's position in the pool plus one.
    constexpr std::uint32_t handle() const { return handle_; }

    friend constexpr bool operator==(GridRef, GridRef) = default;

private:
    std::uint32_t handle_ = 0;
};

// The auto-layout settings of a frame. Equality compares every member (floats as numbers).
// Plain value, any thread.
struct FlowLayout {
    Padding padding;
    GridRef grid;
    float gap = 0.0f;       // may be negative: children of one line overlap
    float line_gap = 0.0f;  // between wrapped lines, 0 to 1e6
    FlowAlign align = FlowAlign::Start;
    CrossAlign cross_align = CrossAlign::Start;
    FlowDirection direction = FlowDirection::Horizontal;
    bool wrap = false;  // only with `Horizontal` and no grid

    // The layout as a node stores it, or the first error in member order: `NonFinite` for a value
    // that is not finite; `InvalidRect` for a padding side or the line gap outside 0 to 1e6, a gap
    // beyond 1e6 in magnitude or an enumeration byte out of range. `wrap` is cleared when the
    // direction is `Vertical` or there is a grid.
    vorlin_foundation::Result<FlowLayout> validated() const;

    // Every member in order, floats as shortest round-trip texts.
    std::string debug_string() const;

    friend bool operator==(const FlowLayout&, const FlowLayout&) = default;
};

// A child's sizing per axis.
struct AxisSizing {
    Sizing width = Sizing::Fixed;
    Sizing height = Sizing::Fixed;

    friend bool operator==(const AxisSizing&, const AxisSizing&) = default;
};

// A child's optional smallest or largest size per axis, each 0 to 1e6 once validated.
struct SizeLimits {
    OptionalF32 width;
    OptionalF32 height;

    friend bool operator==(const SizeLimits&, const SizeLimits&) = default;
};

// A child's margin, top, right, bottom, left; each side at most 1e6 in magnitude once validated.
struct Margin {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;

    friend bool operator==(const Margin&, const Margin&) = default;
};

// How far an absolutely placed child sits in from its parent's edges; a free side is absent.
struct Inset {
    OptionalF32 top;
    OptionalF32 right;
    OptionalF32 bottom;
    OptionalF32 left;

    friend bool operator==(const Inset&, const Inset&) = default;
};

// An optional Inset in 16 bytes: absence is a second reserved NaN pattern in the top side.
// Read-only access to the sides; replace the whole inset to change it.
class OptionalInset {
public:
    static constexpr std::uint32_t absent_bits = 0x7fc5a5a6u;

    constexpr OptionalInset() = default;
    constexpr OptionalInset(std::nullopt_t) {}                        // NOLINT: optional-like
    constexpr OptionalInset(const Inset& inset) : sides_(inset) {}    // NOLINT: optional-like
    constexpr OptionalInset(const std::optional<Inset>& inset)        // NOLINT: optional-like
        : sides_(inset ? *inset : absent()) {}

    constexpr bool has_value() const { return sides_.top.bits() != absent_bits; }
    constexpr explicit operator bool() const { return has_value(); }
    // Fatal when absent.
    const Inset& value() const;
    const Inset& operator*() const { return value(); }
    const Inset* operator->() const { return &value(); }
    std::optional<Inset> to_optional() const { return has_value() ? std::optional<Inset>(sides_) : std::nullopt; }

    friend bool operator==(const OptionalInset& a, const OptionalInset& b) {
        if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
        return a.sides_ == b.sides_;
    }

private:
    static constexpr Inset absent() {
        Inset sides;
        sides.top = OptionalF32::from_bits(absent_bits);
        return sides;
    }

    Inset sides_ = absent();
};

// The auto-layout settings of a child. The default item is fixed both ways, without limits, inset
// or own alignment, not absolute, span 0, grow 0 and zero margins. Equality is normalised: a grow
// not above zero counts as 1, a span of 0 as 1, and −0 equals 0. Plain value, any thread.
struct FlowItem {
    AxisSizing sizing;
    SizeLimits min;
    SizeLimits max;
    OptionalInset inset;
    float grow = 0.0f;  // 0 to 1000; not above zero counts as 1
    Margin margin;
    bool absolute = false;
    std::optional<CrossAlign> align_self;
    std::uint8_t span = 0;  // grid columns covered, 0 to 24; 0 counts as 1

    // The item as a node stores it, or the first error in member order: `NonFinite` for a value that
    // is not finite; `InvalidRect` for a limit outside 0 to 1e6, a minimum above its maximum, an inset
    // side or a margin beyond 1e6 in magnitude, a grow outside 0 to 1000, a span above 24 or an
    // enumeration byte out of range. An item with an inset comes back `absolute`.
    vorlin_foundation::Result<FlowItem> validated() const;

    // The grow weight in effect (1 when the stored grow is not above zero).
    float effective_grow() const { return grow > 0.0f ? grow : 1.0f; }
    // The columns covered (1 when the stored span is 0).
    std::uint8_t effective_span() const { return span == 0 ? 1 : span; }
    // Equal to the default item under the normalised equality.
    bool is_default() const;

    // Every member in order with its stored value, floats as shortest round-trip texts.
    std::string debug_string() const;

    friend bool operator==(const FlowItem& a, const FlowItem& b);
};

static_assert(sizeof(OptionalF32) == 4);
static_assert(sizeof(GridRef) == 4);
static_assert(sizeof(OptionalInset) == 16);
static_assert(sizeof(FlowLayout) == 32);
static_assert(sizeof(std::optional<FlowLayout>) == 36);
static_assert(sizeof(FlowItem) == 60);
static_assert(std::is_trivially_copyable_v<FlowLayout> && std::is_trivially_copyable_v<FlowItem>);

}  // namespace vorlin_layout::auto_layout
