// Frame bookkeeping shared by the model and the window: which frame generation is current, which
// frame was last acknowledged, and the small overlay records drawn over the page.
//
// Plain values: copied freely, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "vorlin_foundation/error.hpp"

namespace vorlin_paint::frames {

using vorlin_foundation::Result;

// The counters a frame was prepared against; they only grow within one generation.
struct FrameCounters {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const FrameCounters&, const FrameCounters&) = default;
};

// The identity of a prepared frame.
struct FrameRecord {
    std::uint64_t generation = 0;
    FrameCounters counters;
    friend bool operator==(const FrameRecord&, const FrameRecord&) = default;
};

struct FrameState {
    std::uint64_t generation = 0;
    FrameCounters acknowledged;          // of the frame last acknowledged
    std::optional<FrameRecord> pending;  // the frame prepared and not yet acknowledged
    // Redraw, replan, a new generation began, the last acknowledged frame was recorded.
    std::array<bool, 4> flags{};

    // Recorded: accepts `record` when it names the pending frame and no counter of `current` is
    // below the acknowledged ones (answers true; the pending frame is taken), else InvalidFrame
    // with nothing changed. Not recorded: starts a new generation (counters cleared, nothing
    // pending, the third flag set); Capacity with nothing changed at the largest generation.
    Result<bool> acknowledge(const std::optional<FrameRecord>& record, bool recorded, FrameCounters current);
};

// A marker drawn over the page, in viewport units.
struct OverlayMarker {
    std::array<float, 2> position{};
    float size = 0.0f;
    std::array<std::uint8_t, 4> color{};
    std::uint8_t kind = 0;
    std::uint8_t flag = 0;
    friend bool operator==(const OverlayMarker&, const OverlayMarker&) = default;
};

}  // namespace vorlin_paint::frames
