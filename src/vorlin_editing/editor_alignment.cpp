// The editor's alignment: the page's retained lines, measured for the gestures to come and
// brought up to date at each gesture start, and the session a gesture snaps with.
#include <algorithm>

#include "vorlin_editing/editor.hpp"

namespace vorlin_editing::editor {

using alignment::AlignmentSession;
using alignment::AlignmentSnapshot;
using alignment::RetainedAlignment;
using vorlin_snapping::axis::AxisLine;
using vorlin_snapping::index::AxisIndex;

namespace {

bool by_coordinate(const AxisLine& a, const AxisLine& b) {
    if (a.coordinate != b.coordinate) return a.coordinate < b.coordinate;
    return a.guide_id < b.guide_id;
}

// Re-measures the nodes moved since the record's stamp into its overlay. The record is the
// caller's own copy, so a failure leaves the shared one (and its stamp) as it was.
Result<void> refresh_moved(RetainedAlignment& retained, const Scene& scene,
                           std::span<const vorlin_scene::scene::MovedBy> moves) {
    std::vector<NodeId> moved;
    moved.reserve(moves.size());
    for (const auto& m : moves) moved.push_back(m.id);
    auto indices = alignment::subtree_indices(scene, moved);
    if (!indices) return std::unexpected(indices.error());
    for (const std::size_t index : *indices) {
        const auto block = static_cast<vorlin_snapping::GuideId>(index) * alignment::guides_per_node;
        // Nodes without lines in the base (groups, hidden layers, contents of frames) stay out.
        if (retained.base->line(block) == nullptr) continue;
        const NodeId id = scene.nodes()[index].id();
        auto lines = alignment::node_lines(scene, id, block, false, retained.whole_units);
        if (!lines) return std::unexpected(lines.error());
        retained.moved_lines[index] = std::vector<AxisLine>(lines->begin(), lines->end());
    }
    std::vector<AxisLine> horizontal;
    std::vector<AxisLine> vertical;
    for (const auto& [index, lines] : retained.moved_lines)
        for (const AxisLine& line : lines) (line.horizontal ? horizontal : vertical).push_back(line);
    std::sort(horizontal.begin(), horizontal.end(), by_coordinate);
    std::sort(vertical.begin(), vertical.end(), by_coordinate);
    auto overlay = AxisIndex::from_sorted(std::move(horizontal), std::move(vertical));
    if (!overlay) return std::unexpected(overlay.error());
    auto replaced = std::make_shared<std::vector<bool>>(scene.node_count(), false);
    for (const auto& [index, lines] : retained.moved_lines)
        if (index < replaced->size()) (*replaced)[index] = true;
    retained.overlay = std::make_shared<const AxisIndex>(std::move(*overlay));
    retained.replaced = std::move(replaced);
    retained.change_stamp = scene.change_stamp().value;
    return {};
}

}  // namespace

Result<void> Editor::prepare_alignment(const Scene& scene) {
    if (!policy_.alignment) return {};
    auto built = RetainedAlignment::build(scene, policy_.alignment->whole_units);
    if (!built) return std::unexpected(built.error());
    retained_alignment_ = std::make_shared<const RetainedAlignment>(std::move(*built));
    return {};
}

Result<std::shared_ptr<const AlignmentSession>> Editor::begin_alignment(const Scene& scene,
                                                                        const Affine& frame_transform,
                                                                        const Rect& frame_bounds) {
    gesture_alignment_.reset();
    const bool moving = gesture_.kind() == Gesture::Kind::Move;
    if (!policy_.alignment || (!moving && gesture_.kind() != Gesture::Kind::Resize)) {
        return std::shared_ptr<const AlignmentSession>();
    }
    const alignment::AlignmentSettings settings = *policy_.alignment;
    if (moving && !scope_ && !retained_alignment_) {
        if (auto prepared = prepare_alignment(scene); !prepared) return std::unexpected(prepared.error());
    }
    alignment::SessionRequest request{settings, frame_transform, frame_bounds, alignment::SessionMode::NoFrame};
    if (moving) {
        request.mode = selection_.size() == 1 ? alignment::SessionMode::Single : alignment::SessionMode::Several;
    }

    AlignmentSnapshot snapshot;
    if (moving && !scope_) {
        // Always refresh a copy: history entries and running gestures keep the state they took.
        RetainedAlignment retained = *retained_alignment_;
        const std::uint64_t stamp = scene.change_stamp().value;
        if (retained.whole_units != settings.whole_units) {
            auto built = RetainedAlignment::build(scene, settings.whole_units);
            if (!built) return std::unexpected(built.error());
            retained = std::move(*built);
        } else if (retained.change_stamp != stamp) {
            const vorlin_scene::ChangeStamp since{retained.change_stamp};
            const auto moves = scene.moves_since(since);
            if (moves && scene.certifies_moves_since(since, *moves)) {
                if (auto refreshed = refresh_moved(retained, scene, *moves); !refreshed) {
                    return std::unexpected(refreshed.error());
                }
            } else {
                auto built = RetainedAlignment::build(scene, settings.whole_units);
                if (!built) return std::unexpected(built.error());
                retained = std::move(*built);
            }
        }
        auto moved = alignment::subtree_indices(scene, selection_);
        if (!moved) return std::unexpected(moved.error());
        auto excluded = std::make_shared<std::vector<bool>>(scene.node_count(), false);
        for (const std::size_t index : *moved) (*excluded)[index] = true;

        auto shared = std::make_shared<const RetainedAlignment>(std::move(retained));
        retained_alignment_ = shared;
        snapshot = AlignmentSnapshot(shared->base, AlignmentSnapshot::Overlay{std::move(excluded), shared->overlay,
                                                                              shared->replaced});
        if (shared->change_stamp == stamp) gesture_alignment_ = StampedAlignment{shared, stamp};
    } else {
        auto built = AlignmentSnapshot::build(
            scene, alignment::SnapshotRequest{scope_, selection_, settings.whole_units, false}, false);
        if (!built) return std::unexpected(built.error());
        snapshot = std::move(*built);
    }

    auto session = AlignmentSession::create(request, std::move(snapshot));
    if (!session) return std::unexpected(session.error());
    return std::make_shared<const AlignmentSession>(std::move(*session));
}

}  // namespace vorlin_editing::editor
