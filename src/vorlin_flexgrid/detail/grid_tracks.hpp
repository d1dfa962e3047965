// Private to the package: the grid track sizing algorithm along one axis (intrinsic contributions,
// maximizing, flexible tracks and stretching of auto tracks).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vorlin_flexgrid/detail/engine.hpp"
#include "vorlin_flexgrid/style.hpp"

namespace vorlin_flexgrid::detail {

// Whether the container is laid out, or sized under a min-/max-content constraint.
enum class Sizing : std::uint8_t { Layout, MinContent, MaxContent };

// One track: its sizing functions as given and as resolved, and the sizing state.
struct Track {
    TrackSize given;  // as the style sets it
    TrackBreadth min;
    TrackBreadth max;
    float base = 0;
    float growth = infinity;
    float planned = 0;
    float incurred = 0;
    bool infinitely_growable = false;
    bool collapsed = false;
    bool frozen = false;

    bool flexible() const { return max.kind == TrackBreadth::Kind::Fr; }
    bool intrinsic_min() const {
        return min.kind == TrackBreadth::Kind::Auto || min.kind == TrackBreadth::Kind::MinContent ||
               min.kind == TrackBreadth::Kind::MaxContent;
    }
    bool intrinsic_max() const {
        return max.kind == TrackBreadth::Kind::Auto || max.kind == TrackBreadth::Kind::MinContent ||
               max.kind == TrackBreadth::Kind::MaxContent;
    }
};

// One item along the axis being sized: its span of tracks and its contributions (outer sizes).
struct TrackItem {
    int start = 0;
    int end = 1;
    bool crosses_flexible = false;
    float min_content = 0;
    float max_content = 0;
    float minimum = 0;
};

// Sizes the tracks of one axis. `tracks` hold their sizing functions as given; the sizer resolves
// percentages against `available` (as auto without it) and sets every base size.
class TrackSizer {
public:
    TrackSizer(std::vector<Track>& tracks, float gap) : tracks_(tracks), gap_(gap) {}

    // Resolves percentages and sets the initial base sizes and growth limits.
    void reset(std::optional<float> available);
    // `min_size`/`max_size` bound the axis when `available` is not definite; `content` is the axis's
    // content distribution (normal and stretch stretch auto tracks).
    void size(const std::vector<TrackItem>& items, std::optional<float> available, Sizing sizing, float min_size,
              float max_size, Distribute content);

    // The sum of the base sizes and the gaps between visible tracks.
    float total() const;
    float span_size(int start, int end) const;
    float span_gaps(int start, int end) const;

private:
    enum class Phase { IntrinsicMin, ContentMin, MaxContentMin, IntrinsicMax, MaxContentMax };

    float limited(const TrackItem& it, float contribution) const;
    bool affected(const Track& t, Phase phase, Sizing sizing) const;
    float item_contribution(const TrackItem& it, Phase phase, Sizing sizing) const;
    void distribute_space(const TrackItem& it, float contribution, Phase phase, Sizing sizing, bool only_flexible);
    void run_phase(const std::vector<const TrackItem*>& group, Phase phase, Sizing sizing, bool only_flexible);
    void resolve_intrinsic(const std::vector<TrackItem>& items, Sizing sizing);
    void maximize(std::optional<float> available, Sizing sizing);
    float find_fr(int start, int end, float space) const;
    void expand_flexible(const std::vector<TrackItem>& items, std::optional<float> available, Sizing sizing,
                         float min_size, float max_size);
    void stretch_auto(std::optional<float> available, float min_size, Distribute content);

    std::vector<Track>& tracks_;
    float gap_;
};

}  // namespace vorlin_flexgrid::detail
