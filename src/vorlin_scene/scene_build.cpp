// The full build of a scene from a node list: document order, validation, masks, inherited flags,
// group re-fit, statuses, world transforms, bounds records, styled list and index.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "vorlin_foundation/counters.hpp"
#include "vorlin_scene/document_order.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_rules.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::geometry::coordinate_limit;

namespace {

constexpr std::uint32_t none32 = ~std::uint32_t{0};

bool finite_rect(const Rect& r) {
    return std::isfinite(r.min_x) && std::isfinite(r.min_y) && std::isfinite(r.max_x) && std::isfinite(r.max_y);
}

bool beyond_limit(double v) { return std::fabs(v) > coordinate_limit; }

// Never destroyed: detached workers (page decoding) may still build scenes while the process exits.
template <class Table>
std::shared_ptr<const Table> empty_table() {
    static const auto* const table = new std::shared_ptr<const Table>(std::make_shared<const Table>());
    return *table;
}

}  // namespace

Result<Affine> compose_affine(const Affine& a, const Affine& b) { return vorlin_foundation::affine::compose(a, b); }

Result<std::array<Point, 4>> place_rectangle(const Affine& m, const Rect& r) {
    if (!m.is_finite() || !finite_rect(r)) return fail(ErrorKind::NonFinite);
    if (beyond_limit(r.min_x) || beyond_limit(r.min_y) || beyond_limit(r.max_x) || beyond_limit(r.max_y))
        return fail(ErrorKind::CoordinateRange);
    const std::array<Point, 4> corners{m.apply({r.min_x, r.min_y}), m.apply({r.max_x, r.min_y}),
                                       m.apply({r.max_x, r.max_y}), m.apply({r.min_x, r.max_y})};
    for (const Point& c : corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return fail(ErrorKind::NonFinite);
    for (const Point& c : corners)
        if (beyond_limit(c.x) || beyond_limit(c.y)) return fail(ErrorKind::CoordinateRange);
    return corners;
}

Result<Rect> placed_box(const Affine& transform, const Rect& local_bounds) {
    auto corners = place_rectangle(transform, local_bounds);
    if (!corners) return std::unexpected(corners.error());
    const auto& c = *corners;
    Rect box{std::fmin(std::fmin(c[0].x, c[1].x), std::fmin(c[2].x, c[3].x)),
             std::fmin(std::fmin(c[0].y, c[1].y), std::fmin(c[2].y, c[3].y)),
             std::fmax(std::fmax(c[0].x, c[1].x), std::fmax(c[2].x, c[3].x)),
             std::fmax(std::fmax(c[0].y, c[1].y), std::fmax(c[2].y, c[3].y))};
    const double width = box.max_x - box.min_x;
    const double height = box.max_y - box.min_y;
    if (!std::isfinite(width) || !std::isfinite(height)) return fail(ErrorKind::NonFinite);
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    if (beyond_limit(box.min_x) || beyond_limit(box.min_y) || beyond_limit(box.max_x) || beyond_limit(box.max_y))
        return fail(ErrorKind::CoordinateRange);
    return box;
}

ContentBox ContentBox::empty_box() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, inf, -inf, -inf};
}

Result<Scene> Scene::build(std::span<const Node> input, bool single_precision, const Scene* previous,
                           SceneTables tables, bool keep_groups) {
    const std::size_t n = input.size();
    if (n > max_nodes) return fail(ErrorKind::Capacity);
    if (!tables.texts) tables.texts = empty_table<TextTable>();
    if (!tables.paths) tables.paths = empty_table<PathTable>();
    if (!tables.paints) tables.paints = empty_table<PaintTable>();

    // Ids and the records the nodes name. A paint record is validated once per (id, kind), and
    // stored as validated (gradient stops in order), as the splice requires of the records it
    // puts in.
    IdTable<std::uint32_t> index_of;
    index_of.reserve(n);
    std::optional<std::pair<PaintId, NodeKind>> last_paint;
    std::map<PaintId, PaintRecord> normalised;
    for (std::size_t i = 0; i < n; ++i) {
        const Node& nd = input[i];
        if (!node::is_valid_id(nd.id())) return fail(ErrorKind::InvalidDocument);
        if (!index_of.insert(nd.id(), static_cast<std::uint32_t>(i))) return fail(ErrorKind::DuplicateId);
        const NodeKind kind = nd.kind();
        if (kind.is_text() && !tables.texts->contains(*kind.text_id())) return fail(ErrorKind::InvalidDocument);
        if (kind.is_path() && !tables.paths->contains(*kind.path_id())) return fail(ErrorKind::InvalidDocument);
        if (const auto paint = nd.properties().paint) {
            const PaintId pid = *paint;
            if (last_paint && last_paint->first == pid && last_paint->second == kind) continue;
            const auto record = tables.paints->get(pid);
            if (!record) return fail(ErrorKind::InvalidDocument);
            auto ok = PaintRecord::validated(*record, kind);
            if (!ok) return std::unexpected(ok.error());
            if (!(*ok == *record)) normalised.try_emplace(pid, std::move(*ok));
            last_paint = {pid, kind};
        }
    }
    if (!normalised.empty()) {
        // The caller's table is shared and stays as it is; the scene keeps a copy. The copy's
        // counter is the caller's, even where re-storing a record would raise it.
        auto paints = std::make_shared<PaintTable>(*tables.paints);
        const PaintId counter = paints->next_id();
        for (auto& [pid, record] : normalised) paints->insert(pid, std::move(record));
        paints->set_next_id(counter);
        tables.paints = std::move(paints);
    }

    auto ordered = document_order::order_nodes(input, index_of);
    if (!ordered) {
        using document_order::OrderFault;
        const OrderFault fault = ordered.error();
        return fail(fault == OrderFault::MissingParent ? ErrorKind::MissingParent
                    : fault == OrderFault::Childless   ? ErrorKind::UnsupportedBehavior
                                                       : ErrorKind::HierarchyCycle);
    }
    std::vector<std::uint32_t> order = std::move(ordered->order);
    std::vector<std::uint32_t> parent_index = std::move(ordered->parent);
    std::vector<std::uint32_t> position_of_input(n, none32);
    for (std::size_t p = 0; p < n; ++p) position_of_input[order[p]] = static_cast<std::uint32_t>(p);

    Scene s;
    s.single_precision_ = single_precision;
    s.tables_ = std::move(tables);
    auto& nodes = s.nodes_.write();
    nodes.reserve(n);
    std::vector<std::uint32_t> parent_pos(n, none32);
    for (std::size_t p = 0; p < n; ++p) {
        nodes.push_back(input[order[p]]);
        const std::uint32_t pi = parent_index[order[p]];
        if (pi != none32) parent_pos[p] = position_of_input[pi];
    }
    order = {};
    parent_index = {};

    // Children of each position, in document order (which is chain order).
    std::vector<std::uint32_t> kid_start(n + 1, 0);
    std::size_t root_count = 0;
    for (std::size_t p = 0; p < n; ++p) {
        if (parent_pos[p] == none32) ++root_count;
        else ++kid_start[parent_pos[p] + 1];
    }
    for (std::size_t p = 0; p < n; ++p) kid_start[p + 1] += kid_start[p];
    std::vector<std::uint32_t> kids(n - root_count);
    std::vector<std::uint32_t> root_positions;
    root_positions.reserve(root_count);
    {
        std::vector<std::uint32_t> fill(kid_start.begin(), kid_start.end() - 1);
        for (std::size_t p = 0; p < n; ++p) {
            if (parent_pos[p] == none32) root_positions.push_back(static_cast<std::uint32_t>(p));
            else kids[fill[parent_pos[p]]++] = static_cast<std::uint32_t>(p);
        }
    }
    const auto children_of = [&](std::size_t p) {
        return std::span<const std::uint32_t>(kids.data() + kid_start[p], kid_start[p + 1] - kid_start[p]);
    };

    // Masks: walk each child list with a state that starts at none.
    s.masks_.assign(n, OptionalNodeId{});
    const auto walk_masks = [&](std::span<const std::uint32_t> list) {
        OptionalNodeId state;
        for (const std::uint32_t c : list) s.masks_[c] = rules::mask_step(nodes[c], state);
    };
    walk_masks(root_positions);
    for (std::size_t p = 0; p < n; ++p)
        if (kid_start[p + 1] > kid_start[p]) walk_masks(children_of(p));

    // Flags: the parent's flags, the node's own hidden (1) and locked (2).
    s.flags_.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        const std::uint8_t inherited = parent_pos[p] == none32 ? 0 : s.flags_[parent_pos[p]];
        s.flags_[p] = rules::flags_of(nodes[p], inherited);
    }

    // Statuses carry over by id for nodes whose value did not change; a changed or new node starts
    // Available, as one put in by a splice does. Groups get theirs from the re-fit below.
    s.status_.assign(n, GeometryStatus::Available);
    if (previous != nullptr && !previous->nodes_->empty()) {
        for (std::size_t p = 0; p < n; ++p) {
            const std::uint32_t* q = previous->ids_.find(nodes[p].id());
            if (q != nullptr && (*previous->nodes_)[*q] == nodes[p]) s.status_[p] = previous->status_[*q];
        }
    }

    // A group that `previous` holds as it is, with the same children holding the same values,
    // statuses and masks, keeps its geometry and status: re-fitting a group that is already fitted
    // can move it and its children by a rounding step (rotated children), which would change
    // layers no edit touched and part from the splice, which re-fits only the groups an edit
    // reached.
    const auto kept_status = [&](std::size_t p, std::span<const std::uint32_t> list) -> std::optional<GeometryStatus> {
        if (previous == nullptr || previous->single_precision_ != single_precision) return std::nullopt;
        const NodeId id = nodes[p].id();
        const std::uint32_t* q = previous->ids_.find(id);
        if (q == nullptr || !((*previous->nodes_)[*q] == nodes[p]) || !previous->children_.contains(id))
            return std::nullopt;
        const std::span<const NodeId> before = previous->children_.get(id);
        if (before.size() != list.size()) return std::nullopt;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::uint32_t c = list[k];
            const std::uint32_t* cq = previous->ids_.find(nodes[c].id());
            if (before[k] != nodes[c].id() || cq == nullptr || !((*previous->nodes_)[*cq] == nodes[c]) ||
                previous->status_[*cq] != s.status_[c] || !(previous->masks_[*cq] == s.masks_[c]))
                return std::nullopt;
        }
        return previous->status_[*q];
    };

    // Group re-fit, innermost first (a descendant always has a larger position). With
    // `keep_groups` only the status is taken.
    for (std::size_t p = n; p-- > 0;) {
        if (nodes[p].kind() != NodeKind::Group) continue;
        const auto list = children_of(p);
        if (!keep_groups) {
            if (const auto kept = kept_status(p, list)) {
                s.status_[p] = *kept;
                continue;
            }
        }
        auto fit = rules::fit_group(nodes[p], [&](auto&& visit) -> Result<void> {
            for (const std::uint32_t c : list)
                if (auto seen = visit(nodes[c], s.status_[c], s.masks_[c]); !seen) return seen;
            return {};
        });
        if (!fit) return std::unexpected(fit.error());
        s.status_[p] = fit->status;
        if (keep_groups) continue;
        nodes[p] = fit->node;
        if (!rules::is_zero(fit->offset)) {
            // Children move the other way in the group's space, so nothing moves on the page.
            for (const std::uint32_t c : list) {
                auto child = rules::shifted_child(nodes[c], fit->offset);
                if (!child) return std::unexpected(child.error());
                nodes[c] = *child;
            }
        }
    }

    // World transforms: parent world · local (the identity above a top-level node).
    s.world_.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        const Affine parent_world = parent_pos[p] == none32 ? Affine::identity() : s.world_[parent_pos[p]];
        auto world = rules::world_of(parent_world, nodes[p]);
        if (!world) return std::unexpected(world.error());
        s.world_[p] = single_precision ? geometry::round_to_single(*world) : *world;
    }

    // Bounds records: the box of the four placed corners, all zeros when Unavailable.
    s.bounds_.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        auto rect = rules::bounds_rect(s.status_[p], s.world_[p], nodes[p].local_bounds());
        if (!rect) return std::unexpected(rect.error());
        s.bounds_[p] = Shape{*rect, nodes[p].id(), nodes[p].color()};
    }

    // Styled list, flow members, next id.
    NodeId largest = 0;
    for (std::size_t p = 0; p < n; ++p) {
        const Node& nd = nodes[p];
        if (s.visual_outset_at(p) > 0.0) s.styled_.push_back(static_cast<std::uint32_t>(p));
        if (rules::is_flow_member(nd)) ++s.flow_members_;
        largest = std::max(largest, nd.id());
    }
    s.next_id_ = largest == 0 ? 1 : rules::next_id_after(largest);

    // Id lookup: the table of list indices, renumbered to positions in one sweep.
    index_of.for_each_mut([&](std::uint64_t, std::uint32_t& at) { at = position_of_input[at]; });
    s.ids_ = std::move(index_of);
    position_of_input = {};
    // Roots and child lists.
    s.roots_.reserve(root_positions.size());
    for (const std::uint32_t r : root_positions) s.roots_.push_back(nodes[r].id());
    {
        std::size_t parents = 0;
        for (std::size_t p = 0; p < n; ++p) parents += kid_start[p + 1] > kid_start[p] ? 1 : 0;
        s.children_.reserve(parents, kids.size());
        std::vector<NodeId> buffer;
        for (std::size_t p = 0; p < n; ++p) {
            const auto list = children_of(p);
            if (list.empty()) continue;
            buffer.clear();
            for (const std::uint32_t c : list) buffer.push_back(nodes[c].id());
            s.children_.set(nodes[p].id(), buffer);
        }
    }

    s.index_ = index::SceneIndex::build(index::Boxes::of(std::span<const Shape>(s.bounds_)));
    s.content_.boxes.assign(n, ContentBox{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f});

    s.generation_ = Generation{vorlin_foundation::counters::next_generation()};
    s.change_stamp_ = ChangeStamp{vorlin_foundation::counters::next_generation()};
    s.identity_ = vorlin_foundation::counters::next_identity();
    return s;
}

Result<Scene> Scene::from_nodes(std::span<const Node> nodes) { return build(nodes, false, nullptr, {}, false); }

Result<Scene> Scene::from_nodes_with_storage(std::span<const Node> nodes, bool single_precision) {
    if (!single_precision) return from_nodes(nodes);
    std::vector<Node> rounded;
    rounded.reserve(nodes.size());
    for (const Node& nd : nodes) {
        NodeSpec spec = nd.spec();
        spec.local_bounds = geometry::round_to_single(spec.local_bounds);
        spec.transform = geometry::round_to_single(spec.transform);
        auto again = Node::create(spec);
        if (!again) return std::unexpected(again.error());
        rounded.push_back(*again);
    }
    return build(rounded, true, nullptr, {}, false);
}

Result<Scene> Scene::from_shapes(std::span<const Shape> shapes) {
    std::vector<Node> nodes;
    nodes.reserve(shapes.size());
    for (const Shape& shape : shapes) {
        NodeSpec spec;
        spec.id = shape.id;
        spec.kind = NodeKind::Rectangle;
        spec.local_bounds = shape.rect;
        spec.color = shape.color;
        auto nd = Node::create(spec);
        if (!nd) return std::unexpected(nd.error());
        nodes.push_back(*nd);
    }
    return from_nodes(nodes);
}

}  // namespace vorlin_scene::scene
