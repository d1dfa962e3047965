// The scene's value semantics and its read queries.
#include <algorithm>
#include <cmath>
#include <limits>

#include "vorlin_foundation/counters.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {
bool cache_empty(const ContentBox& box) { return std::isnan(box.min_x); }
constexpr ContentBox not_cached{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f};
}  // namespace

Scene::ContentCache::ContentCache(const ContentCache& other) {
    std::lock_guard lock(const_cast<std::mutex&>(other.mutex));
    boxes = other.boxes;
}

Scene::ContentCache& Scene::ContentCache::operator=(const ContentCache& other) {
    if (this == &other) return *this;
    std::vector<ContentBox> copy;
    {
        std::lock_guard lock(const_cast<std::mutex&>(other.mutex));
        copy = other.boxes;
    }
    std::lock_guard lock(mutex);
    boxes = std::move(copy);
    return *this;
}

Scene::Scene()
    : nodes_(std::vector<Node>{}),
      generation_{vorlin_foundation::counters::next_generation()},
      change_stamp_{vorlin_foundation::counters::next_generation()},
      identity_(vorlin_foundation::counters::next_identity()),
      marks_(std::make_shared<journal::Marks>()) {}

Scene::Scene(const Scene&) = default;
Scene& Scene::operator=(const Scene&) = default;
Scene::~Scene() = default;

Scene::Scene(Scene&& other) noexcept
    : nodes_(std::move(other.nodes_)),
      ids_(std::move(other.ids_)),
      children_(std::move(other.children_)),
      roots_(std::move(other.roots_)),
      styled_(std::move(other.styled_)),
      next_id_(other.next_id_),
      flow_members_(other.flow_members_),
      world_(std::move(other.world_)),
      bounds_(std::move(other.bounds_)),
      flags_(std::move(other.flags_)),
      status_(std::move(other.status_)),
      masks_(std::move(other.masks_)),
      index_(std::move(other.index_)),
      moves_(std::move(other.moves_)),
      revision_(other.revision_),
      generation_(other.generation_),
      change_stamp_(other.change_stamp_),
      identity_(other.identity_),
      marks_(std::move(other.marks_)),
      journal_(std::move(other.journal_)),
      tables_(std::move(other.tables_)),
      single_precision_(other.single_precision_) {
    content_.boxes = std::move(other.content_.boxes);
    if (!nodes_) nodes_ = NodeList(std::vector<Node>{});
    other.nodes_ = NodeList(std::vector<Node>{});
}

Scene& Scene::operator=(Scene&& other) noexcept {
    if (this == &other) return *this;
    nodes_ = std::move(other.nodes_);
    ids_ = std::move(other.ids_);
    children_ = std::move(other.children_);
    roots_ = std::move(other.roots_);
    styled_ = std::move(other.styled_);
    next_id_ = other.next_id_;
    flow_members_ = other.flow_members_;
    world_ = std::move(other.world_);
    bounds_ = std::move(other.bounds_);
    flags_ = std::move(other.flags_);
    status_ = std::move(other.status_);
    masks_ = std::move(other.masks_);
    {
        std::lock_guard lock(content_.mutex);
        content_.boxes = std::move(other.content_.boxes);
    }
    index_ = std::move(other.index_);
    moves_ = std::move(other.moves_);
    revision_ = other.revision_;
    generation_ = other.generation_;
    change_stamp_ = other.change_stamp_;
    identity_ = other.identity_;
    marks_ = std::move(other.marks_);
    journal_ = std::move(other.journal_);
    tables_ = std::move(other.tables_);
    single_precision_ = other.single_precision_;
    invalidate_caches();
    if (!nodes_) nodes_ = NodeList(std::vector<Node>{});
    other.nodes_ = NodeList(std::vector<Node>{});
    return *this;
}

Scene clone_scene(const Scene& scene) {
    Scene copy(scene);
    copy.identity_ = vorlin_foundation::counters::next_identity();
    // A clone is a lineage of its own: the source's marks neither pin its journal nor count as
    // its own, so a snapshot of the source is a foreign one to it.
    copy.marks_ = std::make_shared<journal::Marks>();
    return copy;
}

void Scene::invalidate_caches() {
    std::lock_guard lock(bounds_cache_.mutex);
    bounds_cache_.valid = false;
    bounds_cache_.value.reset();
}

std::vector<Node>& Scene::mutable_nodes() {
    // The list is shared with snapshots and clones: copy it at the first write.
    return nodes_.write();
}

const TextTable& Scene::texts() const { return *tables_.texts; }
const PathTable& Scene::paths() const { return *tables_.paths; }
const PaintTable& Scene::paints() const { return *tables_.paints; }

void Scene::raise_next_id(NodeId id) { next_id_ = std::max(next_id_, id); }

std::optional<std::size_t> Scene::position_of(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    if (p == nullptr) return std::nullopt;
    return *p;
}

std::size_t Scene::position_or_fatal(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    if (p == nullptr) vorlin_foundation::fatal("present node");
    return *p;
}

std::size_t Scene::subtree_end_at(std::size_t position) const {
    std::size_t p = position;
    for (;;) {
        const auto kids = children_.get((*nodes_)[p].id());
        if (kids.empty()) return p + 1;
        p = position_or_fatal(kids.back());
    }
}

const Node* Scene::find(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    return p == nullptr ? nullptr : &(*nodes_)[*p];
}

std::optional<Node> Scene::node(NodeId id) const {
    const Node* nd = find(id);
    if (nd == nullptr) return std::nullopt;
    return *nd;
}

std::optional<Shape> Scene::get(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    if (p == nullptr) return std::nullopt;
    return bounds_[*p];
}

std::span<const NodeId> Scene::children(NodeId id) const { return children_.get(id); }

Result<Affine> Scene::world_transform(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    if (p == nullptr) return fail(ErrorKind::MissingId);
    return world_[*p];
}

Result<Affine> Scene::parent_transform(NodeId id) const {
    const Node* nd = find(id);
    if (nd == nullptr) return fail(ErrorKind::MissingId);
    if (!nd->parent()) return Affine::identity();
    return world_[position_or_fatal(*nd->parent())];
}

std::shared_ptr<const TextValue> Scene::node_text(NodeId id) const {
    const Node* nd = find(id);
    if (nd == nullptr || !nd->kind().is_text()) return nullptr;
    return tables_.texts->get(*nd->kind().text_id());
}

std::shared_ptr<const PathValue> Scene::node_path(NodeId id) const {
    const Node* nd = find(id);
    if (nd == nullptr || !nd->kind().is_path()) return nullptr;
    return tables_.paths->get(*nd->kind().path_id());
}

std::shared_ptr<const PaintRecord> Scene::node_paint(NodeId id) const {
    const Node* nd = find(id);
    if (nd == nullptr || !nd->properties().paint) return nullptr;
    return tables_.paints->get(*nd->properties().paint);
}

std::shared_ptr<const TextValue> Scene::text(TextId id) const { return tables_.texts->get(id); }

std::shared_ptr<const PaintRecord> Scene::paint(PaintId id) const { return tables_.paints->get(id); }

std::optional<path::DrawPath> Scene::path_placement(NodeId id) const {
    const Node* nd = find(id);
    if (nd == nullptr) return std::nullopt;
    auto value = node_path(id);
    if (!value) return std::nullopt;
    const Rect pb = value->bounds();
    const Rect& lb = nd->local_bounds();
    const double pw = pb.max_x - pb.min_x;
    const double ph = pb.max_y - pb.min_y;
    path::DrawPath placed;
    placed.path = std::move(value);
    placed.scale = {pw == 0.0 ? 1.0 : (lb.max_x - lb.min_x) / pw, ph == 0.0 ? 1.0 : (lb.max_y - lb.min_y) / ph};
    placed.offset = {lb.min_x - pb.min_x * placed.scale.x, lb.min_y - pb.min_y * placed.scale.y};
    return placed;
}

std::optional<Rect> Scene::bounds() const {
    std::lock_guard lock(bounds_cache_.mutex);
    if (bounds_cache_.valid) return bounds_cache_.value;
    std::optional<Rect> total;
    for (std::size_t p = 0; p < bounds_.size(); ++p) {
        if ((flags_[p] & flag_hidden) != 0 || status_[p] == GeometryStatus::Unavailable) continue;
        total = total ? total->united(bounds_[p].rect) : bounds_[p].rect;
    }
    bounds_cache_.value = total;
    bounds_cache_.valid = true;
    return total;
}

double Scene::visual_outset_at(std::size_t position) const {
    const Node& nd = (*nodes_)[position];
    const auto& pr = nd.properties();
    double outset = style::NodeStyle::visual_outset_of(pr.style, nd.kind());
    if (pr.paint) {
        if (const auto record = tables_.paints->get(*pr.paint))
            outset = std::max(outset, PaintRecord::visual_outset(*record, pr.style, nd.kind()));
    }
    return std::isfinite(outset) && outset > 0.0 ? outset : 0.0;
}

double Scene::visual_outset(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    return p == nullptr ? 0.0 : visual_outset_at(*p);
}

double Scene::visual_reach() const {
    double reach = 0.0;
    for (const std::uint32_t p : styled_) {
        const Affine& w = world_[p];
        const double scale = std::max(std::hypot(w.xx, w.yx), std::hypot(w.xy, w.yy));
        const double r = visual_outset_at(p) * scale;
        if (std::isfinite(r)) reach = std::max(reach, r);
    }
    return reach;
}

bool Scene::is_visible(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    return p != nullptr && (flags_[*p] & flag_hidden) == 0;
}

bool Scene::is_unlocked(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    return p != nullptr && (flags_[*p] & flag_locked) == 0;
}

ContentBox Scene::compute_content(std::size_t position) const {
    if (!cache_empty(content_.boxes[position])) return content_.boxes[position];
    // Children have larger positions than their parent, so filling the subtree from its end
    // backwards finds every child's entry filled; no recursion, however deep the tree.
    const std::size_t end = subtree_end_at(position);
    for (std::size_t q = end; q-- > position;) {
        if (!cache_empty(content_.boxes[q])) continue;
        ContentBox box = ContentBox::empty_box();
        const Node& nd = (*nodes_)[q];
        const bool hidden = nd.properties().hidden;
        // A node contributes what it draws: nothing when hidden or without geometry; a group
        // draws nothing of its own (its children do).
        if (!hidden && status_[q] == GeometryStatus::Available && nd.kind() != NodeKind::Group) {
            const Rect& r = bounds_[q].rect;
            const Affine& w = world_[q];
            const double reach = visual_outset_at(q) * std::max(std::hypot(w.xx, w.yx), std::hypot(w.xy, w.yy));
            const double grow = std::isfinite(reach) ? reach : 0.0;
            box = {static_cast<float>(r.min_x - grow), static_cast<float>(r.min_y - grow),
                   static_cast<float>(r.max_x + grow), static_cast<float>(r.max_y + grow)};
        }
        if (!hidden) {
            for (const NodeId child : children_.get(nd.id())) {
                const ContentBox& c = content_.boxes[position_or_fatal(child)];
                if (c.empty()) continue;
                box = box.empty() ? c
                                  : ContentBox{std::min(box.min_x, c.min_x), std::min(box.min_y, c.min_y),
                                               std::max(box.max_x, c.max_x), std::max(box.max_y, c.max_y)};
            }
        }
        content_.boxes[q] = box;
    }
    return content_.boxes[position];
}

Result<ContentBox> Scene::content_bounds(NodeId id) const {
    const std::uint32_t* p = ids_.find(id);
    if (p == nullptr) return fail(ErrorKind::MissingId);
    std::lock_guard lock(content_.mutex);
    return compute_content(*p);
}

void Scene::reset_content_bounds(std::span<const std::size_t> positions) {
    std::lock_guard lock(content_.mutex);
    for (const std::size_t start : positions) {
        std::size_t p = start;
        for (;;) {
            if (p >= content_.boxes.size() || cache_empty(content_.boxes[p])) break;
            content_.boxes[p] = not_cached;
            const auto parent = (*nodes_)[p].parent();
            if (!parent) break;
            p = position_or_fatal(*parent);
        }
    }
}

std::size_t Scene::memory_bytes() const {
    std::size_t bytes = nodes_->capacity() * sizeof(Node);
    bytes += ids_.memory_bytes() + children_.memory_bytes();
    bytes += roots_.capacity() * sizeof(NodeId) + styled_.capacity() * sizeof(std::uint32_t);
    bytes += world_.capacity() * sizeof(Affine) + bounds_.capacity() * sizeof(Shape);
    bytes += flags_.capacity() + status_.capacity() * sizeof(GeometryStatus);
    bytes += masks_.capacity() * sizeof(OptionalNodeId) + content_.boxes.capacity() * sizeof(ContentBox);
    bytes += index_.nodes().capacity() * sizeof(index::Node) + index_.leaf_of().capacity() * sizeof(index::Slot);
    bytes += index_.free_slots().capacity() * sizeof(index::Slot);
    return bytes;
}

}  // namespace vorlin_scene::scene
