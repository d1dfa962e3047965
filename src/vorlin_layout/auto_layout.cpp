// Validation, normalised equality and debug texts of the auto-layout values.
#include "vorlin_layout/auto_layout.hpp"

#include <cmath>

#include <fmt/core.h>

namespace vorlin_layout::auto_layout {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

// NonFinite first, then the range; `lo` and `hi` are inclusive.
std::optional<ErrorKind> check_in(float value, float lo, float hi) {
    if (!std::isfinite(value)) return ErrorKind::NonFinite;
    if (value < lo || value > hi) return ErrorKind::InvalidRect;
    return std::nullopt;
}

std::optional<ErrorKind> check_magnitude(float value, float limit) { return check_in(value, -limit, limit); }

std::optional<ErrorKind> check_optional(OptionalF32 value, float lo, float hi) {
    if (!value.has_value()) return std::nullopt;
    return check_in(*value, lo, hi);
}

template <class Enum>
bool in_range(Enum value, std::uint8_t last) {
    return static_cast<std::uint8_t>(value) <= last;
}

// Floats print as the shortest text that reads back to the same value.
std::string text(float value) { return fmt::format("{}", value); }

std::string text(OptionalF32 value) { return value ? text(*value) : std::string("None"); }

std::string text(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string_view name(FlowDirection value) {
    switch (value) {
        case FlowDirection::Horizontal: return "Horizontal";
        case FlowDirection::Vertical: return "Vertical";
    }
    return "Invalid";
}

std::string_view name(FlowAlign value) {
    switch (value) {
        case FlowAlign::Start: return "Start";
        case FlowAlign::Center: return "Center";
        case FlowAlign::End: return "End";
        case FlowAlign::SpaceBetween: return "SpaceBetween";
        case FlowAlign::SpaceAround: return "SpaceAround";
        case FlowAlign::SpaceEvenly: return "SpaceEvenly";
    }
    return "Invalid";
}

std::string_view name(CrossAlign value) {
    switch (value) {
        case CrossAlign::Start: return "Start";
        case CrossAlign::Center: return "Center";
        case CrossAlign::End: return "End";
        case CrossAlign::Stretch: return "Stretch";
        case CrossAlign::Baseline: return "Baseline";
    }
    return "Invalid";
}

std::string_view name(Sizing value) {
    switch (value) {
        case Sizing::Fixed: return "Fixed";
        case Sizing::Hug: return "Hug";
        case Sizing::Fill: return "Fill";
    }
    return "Invalid";
}

std::string_view name(TrackKind value) {
    switch (value) {
        case TrackKind::Fixed: return "Fixed";
        case TrackKind::Flex: return "Flex";
        case TrackKind::Hug: return "Hug";
    }
    return "Invalid";
}

float OptionalF32::value() const {
    vorlin_foundation::check(has_value(), "absent optional length read");
    return std::bit_cast<float>(bits_);
}

const Inset& OptionalInset::value() const {
    vorlin_foundation::check(has_value(), "absent inset read");
    return sides_;
}

// ---- GridTracks ----

vorlin_foundation::Result<GridTracks> GridTracks::create(std::span<const GridTrack> tracks) {
    if (tracks.empty() || tracks.size() > max_grid_tracks) return fail(ErrorKind::Capacity);
    GridTracks grid;
    grid.values_.fill(1.0f);
    grid.count_ = static_cast<std::uint8_t>(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const GridTrack& track = tracks[i];
        if (!std::isfinite(track.value)) return fail(ErrorKind::NonFinite);
        switch (track.kind) {
            case TrackKind::Fixed:
                if (track.value < 0.0f || track.value > length_limit) return fail(ErrorKind::InvalidRect);
                grid.values_[i] = track.value + 0.0f;  // −0 becomes +0
                break;
            case TrackKind::Flex:
                if (!(track.value > 0.0f) || track.value > length_limit) return fail(ErrorKind::InvalidRect);
                grid.values_[i] = track.value;
                grid.mask_ |= std::uint32_t{1} << i;
                break;
            case TrackKind::Hug:
                grid.values_[i] = 0.0f;
                grid.mask_ |= std::uint32_t{1} << i;
                break;
            default:
                return fail(ErrorKind::InvalidRect);
        }
    }
    return grid;
}

GridTrack GridTracks::track(std::size_t index) const {
    vorlin_foundation::check(index < count_, "grid track index beyond the track count");
    const float value = values_[index];
    if ((mask_ >> index & 1u) == 0) return {TrackKind::Fixed, value};
    return {value != 0.0f ? TrackKind::Flex : TrackKind::Hug, value};
}

std::vector<GridTrack> GridTracks::tracks() const {
    std::vector<GridTrack> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) out.push_back(track(i));
    return out;
}

std::string GridTracks::debug_string() const {
    std::string out = "[";
    for (std::size_t i = 0; i < count_; ++i) {
        if (i > 0) out += ", ";
        const GridTrack t = track(i);
        switch (t.kind) {
            case TrackKind::Fixed: out += text(t.value); break;
            case TrackKind::Flex: out += text(t.value) + "fr"; break;
            case TrackKind::Hug: out += "hug"; break;
        }
    }
    out += "]";
    return out;
}

// ---- FlowLayout ----

vorlin_foundation::Result<FlowLayout> FlowLayout::validated() const {
    for (float side : {padding.left, padding.right, padding.top, padding.bottom}) {
        if (auto error = check_in(side, 0.0f, length_limit)) return fail(*error);
    }
    if (auto error = check_magnitude(gap, length_limit)) return fail(*error);
    if (auto error = check_in(line_gap, 0.0f, length_limit)) return fail(*error);
    if (!in_range(align, 5) || !in_range(cross_align, 4) || !in_range(direction, 1)) {
        return fail(ErrorKind::InvalidRect);
    }
    FlowLayout layout = *this;
    if (layout.direction != FlowDirection::Horizontal || layout.grid) layout.wrap = false;
    return layout;
}

std::string FlowLayout::debug_string() const {
    return fmt::format(
        "FlowLayout {{ padding: {{ left: {}, right: {}, top: {}, bottom: {} }}, grid: {}, gap: {}, line_gap: {}, "
        "align: {}, cross_align: {}, direction: {}, wrap: {} }}",
        text(padding.left), text(padding.right), text(padding.top), text(padding.bottom),
        grid ? grid->debug_string() : std::string("None"), text(gap), text(line_gap), name(align), name(cross_align),
        name(direction), text(wrap));
}

// ---- FlowItem ----

vorlin_foundation::Result<FlowItem> FlowItem::validated() const {
    if (!in_range(sizing.width, 2) || !in_range(sizing.height, 2)) return fail(ErrorKind::InvalidRect);
    for (OptionalF32 limit : {min.width, min.height, max.width, max.height}) {
        if (auto error = check_optional(limit, 0.0f, length_limit)) return fail(*error);
    }
    if (min.width && max.width && *min.width > *max.width) return fail(ErrorKind::InvalidRect);
    if (min.height && max.height && *min.height > *max.height) return fail(ErrorKind::InvalidRect);
    if (inset) {
        for (OptionalF32 side : {inset->top, inset->right, inset->bottom, inset->left}) {
            if (auto error = check_optional(side, -length_limit, length_limit)) return fail(*error);
        }
    }
    if (auto error = check_in(grow, 0.0f, grow_limit)) return fail(*error);
    for (float side : {margin.top, margin.right, margin.bottom, margin.left}) {
        if (auto error = check_magnitude(side, length_limit)) return fail(*error);
    }
    if (align_self && !in_range(*align_self, 4)) return fail(ErrorKind::InvalidRect);
    if (span > max_grid_tracks) return fail(ErrorKind::InvalidRect);
    FlowItem item = *this;
    if (item.inset) item.absolute = true;
    return item;
}

bool operator==(const FlowItem& a, const FlowItem& b) {
    return a.sizing == b.sizing && a.min == b.min && a.max == b.max && a.inset == b.inset &&
           a.effective_grow() == b.effective_grow() && a.margin == b.margin && a.absolute == b.absolute &&
           a.align_self == b.align_self && a.effective_span() == b.effective_span();
}

bool FlowItem::is_default() const { return *this == FlowItem{}; }

std::string FlowItem::debug_string() const {
    std::string inset_text = "None";
    if (inset) {
        inset_text = fmt::format("{{ top: {}, right: {}, bottom: {}, left: {} }}", text(inset->top), text(inset->right),
                                 text(inset->bottom), text(inset->left));
    }
    return fmt::format(
        "FlowItem {{ sizing: {{ width: {}, height: {} }}, min: {{ width: {}, height: {} }}, "
        "max: {{ width: {}, height: {} }}, inset: {}, grow: {}, margin: {{ top: {}, right: {}, bottom: {}, left: {} }}, "
        "absolute: {}, align_self: {}, span: {} }}",
        name(sizing.width), name(sizing.height), text(min.width), text(min.height), text(max.width), text(max.height),
        inset_text, text(grow), text(margin.top), text(margin.right), text(margin.bottom), text(margin.left),
        text(absolute), align_self ? name(*align_self) : std::string_view("None"), span);
}

}  // namespace vorlin_layout::auto_layout
