// Moved placements: after edits that only moved nodes, the draw items of the moved subtrees are
// planned again in small budgeted steps, one for one against the kept plan, instead of planning
// the whole page. Anything that would change the plan's shape (an item culled, shown, hidden or
// without geometry) gives up, and the caller plans whole.
//
// A preparation is owned by the model and advanced on its thread between frames. The items it
// makes share their clip chains through atomic counts, so they may travel to render threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/plan.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene {

// One merged range of moved subtrees and the stretch of the kept plan that draws it.
struct MovedRange {
    std::size_t start = 0;       // first position of the range in document order
    std::size_t end = 0;         // one past the last position
    std::size_t kept_start = 0;  // first kept item whose node lies at or after `start`
    std::size_t kept_end = 0;    // first kept item whose node lies at or after `end`

    friend bool operator==(const MovedRange&, const MovedRange&) = default;
};

// Only ever moves from Pending to Ready or Abandoned. Keep the numbers.
enum class PlacementProgress : std::uint8_t { Pending = 0, Ready = 1, Abandoned = 2 };

class PlacementPreparation {
public:
    // Runs at most `budget` steps (a scanned styled node or a visited position each) and answers
    // the progress: Abandoned when the scene's generation or the kept plan's length changed since
    // the preparation began; Ready or Abandoned unchanged once reached; nothing for a budget of 0.
    // Errors of the cull rectangle (the progress becomes Abandoned) and of planning an item.
    Result<PlacementProgress> advance(const Scene& scene, std::span<const DrawItem> kept, std::size_t budget);

    PlacementProgress progress() const { return progress_; }
    // Ordered by start, disjoint.
    std::span<const MovedRange> ranges() const { return ranges_; }
    // Per range, the items that replace its stretch of the kept plan; complete once Ready.
    std::span<const std::vector<DrawItem>> replacements() const { return replacements_; }
    // How far the work has come: styled entries scanned for outsets, whether the cull rectangle
    // is known, and the range and position the walk goes on from.
    std::size_t scanned() const { return outset_position_; }
    bool culling() const { return cull_ready_; }
    std::size_t range_index() const { return range_index_; }
    std::size_t position() const { return position_; }

private:
    friend class Scene;

    std::vector<MovedRange> ranges_;
    std::vector<std::vector<DrawItem>> replacements_;
    Generation generation_;
    PlanView view_;
    double max_outset_ = 0.0;
    Rect cull_rect_;
    std::size_t outset_position_ = 0;
    std::size_t kept_count_ = 0;
    std::size_t range_index_ = 0;
    std::size_t position_ = 0;
    ClipCache clips_;
    bool cull_ready_ = false;
    PlacementProgress progress_ = PlacementProgress::Pending;
};

}  // namespace vorlin_scene::scene
