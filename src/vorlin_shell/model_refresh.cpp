// The refresh after every change of the page showing, in its fixed order: flows, story links, the
// redraw flags, tokens, overrides and mirrors, following after mirroring, connectors. Each step is
// guarded by a remembered counter or a cheap test, so that an edit that touched nothing it cares
// about costs a few comparisons.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

using vorlin_editing::editor::Change;
using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::scene::SceneSnapshot;
namespace links = connectors;

namespace {

// Whether the variables store holds bindings the page showing can reach.
bool bindings_reach(const Model& m) {
    const auto page = m.variables.pages().find(m.page_id);
    if (page != m.variables.pages().end() && !page->second.empty()) return true;
    if (m.components.instances().empty()) return false;
    return std::any_of(m.variables.pages().begin(), m.variables.pages().end(),
                       [](const auto& entry) { return !entry.second.empty(); });
}

bool any_bindings(const Model& m) {
    return std::any_of(m.variables.pages().begin(), m.variables.pages().end(),
                       [](const auto& entry) { return !entry.second.empty(); });
}

// Folds what the scene changed since `mark` into the newest undo entry, keeps the selection to
// layers that exist and re-bases the editor on the scene.
void fold_into_newest(Model& m, const SceneSnapshot& mark) {
    auto more = m.scene.changes_since_including(mark, {});
    if (!more) vorlin_foundation::fatal("unrestricted change capture");
    const auto& entry = m.editor.undo_stack().back();
    m.editor.replace_newest(
        std::make_shared<Change>(Change{entry->scope_before, entry->delta.then(*more), entry->selection_before}));
    std::vector<NodeId> keep;
    for (NodeId id : m.editor.selection()) {
        if (m.scene.find(id)) keep.push_back(id);
    }
    m.editor.replace_selection(std::move(keep));
    m.editor.adopt_scene(m.scene);
}

connect::Box box_of(const Rect& r) { return {r.min_x, r.min_y, r.max_x - r.min_x, r.max_y - r.min_y}; }

// An end's attachment on a layer's side, for spreading the ports.
struct Attachment {
    NodeId layer = 0;
    links::LinkSide side = links::LinkSide::Auto;
    double along = 0.0;  // the other end's centre along the side
    std::size_t link = 0;
    bool start = false;
};

// The route's points as path points: one cubic with its handles, or the corners of a polyline.
std::vector<vorlin_scene::path::PathPoint> route_points(const connect::Route& route) {
    const auto& p = route.points;
    if (route.curved) return {{p[0], p[0], p[1]}, {p[3], p[2], p[3]}};
    std::vector<vorlin_scene::path::PathPoint> out;
    for (const Point& q : p) out.push_back({q, q, q});
    return out;
}

// The connector's path children, each with its point count, in child order.
std::vector<std::pair<NodeId, std::size_t>> path_children(const Scene& scene, NodeId connector) {
    std::vector<std::pair<NodeId, std::size_t>> out;
    for (NodeId child : scene.children(connector)) {
        if (auto path = scene.node_path(child)) out.emplace_back(child, path->point_count());
    }
    return out;
}

// Gives the path children consecutive runs of the route's points, in the connector's own space,
// as new paths with their bounds and an identity transform; only children that change are
// rebuilt, all in one change.
vorlin_foundation::Result<void> redraw_children(Scene& scene, NodeId connector,
                                                const std::vector<std::pair<NodeId, std::size_t>>& children,
                                                const std::vector<vorlin_scene::path::PathPoint>& points) {
    using vorlin_scene::path::PathPoint;
    using vorlin_scene::path::PathValue;
    auto world = scene.world_transform(connector);
    if (!world) return std::unexpected(world.error());
    auto inverse = world->inverse();
    if (!inverse) return std::unexpected(inverse.error());
    auto table = std::make_shared<vorlin_scene::path::PathTable>(scene.paths());
    std::map<NodeId, Node> rebuilt;
    std::size_t at = 0;
    for (const auto& [child, count] : children) {
        std::vector<PathPoint> run;
        for (std::size_t i = 0; i < count; ++i, ++at) {
            const PathPoint& w = points[at];
            run.push_back({inverse->apply(w.anchor), inverse->apply(w.handle_in), inverse->apply(w.handle_out), false});
        }
        const vorlin_scene::path::Contour contour{std::move(run), false};
        auto path = PathValue::compound(std::span(&contour, 1));
        if (!path) return std::unexpected(path.error());
        const Node* node = scene.find(child);
        const auto held = scene.node_path(child);
        const Rect bounds = path->bounds();
        if (held && *held == *path && node->local_bounds() == bounds && node->transform() == Affine::identity()) continue;
        auto id = table->intern(std::move(*path));
        if (!id) return std::unexpected(id.error());
        auto spec = node->spec();
        spec.kind = NodeKind::Path(*id);
        spec.local_bounds = bounds;
        spec.transform = Affine::identity();
        auto made = Node::create(spec);
        if (!made) return std::unexpected(made.error());
        rebuilt.emplace(child, *made);
    }
    if (rebuilt.empty()) return {};
    const auto position = scene.position_of(connector);
    if (!position) return vorlin_foundation::fail(ErrorKind::MissingId);
    const auto all = scene.nodes();
    std::vector<Node> subtree(all.begin() + static_cast<std::ptrdiff_t>(*position),
                              all.begin() + static_cast<std::ptrdiff_t>(*position + scene.subtree_len(*position)));
    for (Node& n : subtree) {
        if (auto it = rebuilt.find(n.id()); it != rebuilt.end()) n = it->second;
    }
    auto spliced = scene.splice_subtrees({{connector, std::move(subtree)}}, {nullptr, table, nullptr});
    if (!spliced) return std::unexpected(spliced.error());
    return {};
}

}  // namespace

void Model::scene_changed() {
    sync_timeline();
    const bool idle = editor.gesture().kind() == Gesture::Kind::Idle;
    const std::uint64_t step = editor.step_count();

    if (!settling_hold && idle && step != flows_settled_at) {
        flows_settled_at = step;
        settle_flows({});
    }
    services.sync_story_links(*this);
    redraw = replan = true;

    // Tokens, once per history step; the counter is taken first so a failure waits for the next
    // edit.
    if (!replaying && idle && followed_revision != step && read_only == ReadOnly::Editable && !suspended) {
        followed_revision = step;
        if (bindings_reach(*this) && !editor.undo_stack().empty() && !editor.copy_record()) {
            sync_timeline();
            Variables working = variables;
            FollowContext context;
            context.page = page_id;
            auto followed = follow_latest(working, context);
            for (const auto& [id, node] : context.baseline_updates) follow_record.insert_or_assign(id, node);
            if (!followed) {
                status = fmt::format("Layers could not follow their tokens: {}", error_text(followed.error()));
            } else if (!(working == variables)) {
                const auto delta = VariablesDelta::between(variables, working);
                variables = std::move(working);
                ++variables_generation;
                record_delta(delta, last_step().value_or(0));
                followed_revision = editor.step_count();
            }
        }
    }

    refresh_mirrors();
    services.detect_overrides(*this);
    follow_mirrored_layers();
    settle_connectors();
}

void Model::follow_mirrored_layers() {
    if (replaying || editor.gesture().kind() != Gesture::Kind::Idle) return;
    if (components.instances().empty() || !any_bindings(*this)) return;
    if (!follow_pending || (!follow_pending->everything && follow_pending->layers.empty())) return;
    // Nothing to append to: the changes wait for the next step rather than stand outside history.
    if (editor.undo_stack().empty()) return;
    if (read_only != ReadOnly::Editable || suspended) return;
    const std::optional<std::set<NodeId>> scope =
        follow_pending->everything ? std::nullopt : std::optional<std::set<NodeId>>(follow_pending->layers);
    follow_pending.reset();
    const auto mark = scene.snapshot();
    const std::uint64_t revision = scene.revision().value;
    Variables working = variables;
    FollowContext context;
    context.page = page_id;
    auto followed = services.follow(*this, working, context, scope);
    if (!followed) {
        if (auto reverted = vorlin_editing::structure_edit::revert(scene, mark); !reverted) {
            status = error_text(reverted.error());
        } else {
            status = fmt::format("Layers could not follow their tokens: {}", error_text(followed.error()));
        }
        editor.adopt_scene(scene);
        return;
    }
    if (scene.revision().value != revision) fold_into_newest(*this, mark);
    if (!(working == variables)) {
        const auto delta = VariablesDelta::between(variables, working);
        variables = std::move(working);
        ++variables_generation;
        record_delta(delta, last_step().value_or(0));
    }
    followed_revision = editor.step_count();
}

void Model::settle_connectors() {
    auto& state = connector_state;
    if (state.hold || editor.gesture().kind() != Gesture::Kind::Idle) return;
    const auto text = extensions.get(links::extension_key);
    if (!text) {
        if (!state.links.empty() || state.text) state = ConnectorState{};
        return;
    }
    if (state.text != *text) {
        state.links = links::parse_links(*text);
        state.text = std::string(*text);
    }
    if (state.links.empty()) return;

    // Ends and their resolved sides, for the links whose layers all exist.
    struct Ends {
        std::size_t link;
        Rect from, to;
        links::LinkSide from_side, to_side;
        double from_at = 0.5, to_at = 0.5;
    };
    std::vector<Ends> ends;
    for (std::size_t i = 0; i < state.links.size(); ++i) {
        const links::Link& link = state.links[i];
        const auto connector = scene.get(link.connector);
        const auto from = scene.get(link.from);
        const auto to = scene.get(link.to);
        if (!connector || !from || !to) continue;
        const Rect a = from->rect;
        const Rect b = to->rect;
        const double ax = (a.min_x + a.max_x) / 2.0, ay = (a.min_y + a.max_y) / 2.0;
        const double bx = (b.min_x + b.max_x) / 2.0, by = (b.min_y + b.max_y) / 2.0;
        const double gap_x = std::abs(bx - ax) - ((a.max_x - a.min_x) + (b.max_x - b.min_x)) / 2.0;
        const double gap_y = std::abs(by - ay) - ((a.max_y - a.min_y) + (b.max_y - b.min_y)) / 2.0;
        links::LinkSide fs = link.from_side;
        links::LinkSide ts = link.to_side;
        const bool top_bottom = gap_x < gap_y;
        if (fs == links::LinkSide::Auto) {
            fs = top_bottom ? (by >= ay ? links::LinkSide::Bottom : links::LinkSide::Top)
                            : (bx >= ax ? links::LinkSide::Right : links::LinkSide::Left);
        }
        if (ts == links::LinkSide::Auto) {
            ts = top_bottom ? (by >= ay ? links::LinkSide::Top : links::LinkSide::Bottom)
                            : (bx >= ax ? links::LinkSide::Left : links::LinkSide::Right);
        }
        ends.push_back({i, a, b, fs, ts});
    }

    // Spread the ports: every run of attachments on one side of one layer shares the side evenly.
    std::vector<Attachment> attached;
    const auto along = [](const Rect& r, links::LinkSide side) {
        return side == links::LinkSide::Top || side == links::LinkSide::Bottom ? (r.min_x + r.max_x) / 2.0
                                                                                  : (r.min_y + r.max_y) / 2.0;
    };
    for (std::size_t e = 0; e < ends.size(); ++e) {
        const auto& end = ends[e];
        const links::Link& link = state.links[end.link];
        if (static_cast<std::uint8_t>(end.from_side) <= 3) {
            attached.push_back({link.from, end.from_side, along(end.to, end.from_side), e, true});
        }
        if (static_cast<std::uint8_t>(end.to_side) <= 3) {
            attached.push_back({link.to, end.to_side, along(end.from, end.to_side), e, false});
        }
    }
    std::stable_sort(attached.begin(), attached.end(), [](const Attachment& x, const Attachment& y) {
        if (x.layer != y.layer) return x.layer < y.layer;
        if (x.side != y.side) return x.side < y.side;
        return x.along < y.along;
    });
    for (std::size_t i = 0; i < attached.size();) {
        std::size_t j = i;
        while (j < attached.size() && attached[j].layer == attached[i].layer && attached[j].side == attached[i].side) ++j;
        const std::size_t k = j - i;
        if (k >= 2) {
            for (std::size_t n = 0; n < k; ++n) {
                const double f = static_cast<double>(n + 1) / static_cast<double>(k + 1);
                auto& end = ends[attached[i + n].link];
                (attached[i + n].start ? end.from_at : end.to_at) = f;
            }
        }
        i = j;
    }

    // Jobs: links whose inputs changed since their last routing.
    std::vector<std::pair<std::size_t, RouteInputs>> jobs;
    for (std::size_t e = 0; e < ends.size(); ++e) {
        const auto& end = ends[e];
        const links::Link& link = state.links[end.link];
        const RouteInputs inputs{box_of(end.from), box_of(end.to), end.from_at, end.to_at,
                                 box_of(scene.get(link.connector)->rect)};
        auto held = state.routes.find(link.connector);
        if (held != state.routes.end() && held->second == inputs) continue;
        if (replaying) {
            // Undo and redo restore the connector layers themselves.
            state.routes.insert_or_assign(link.connector, inputs);
            continue;
        }
        jobs.emplace_back(e, inputs);
    }
    if (jobs.empty() || editor.copy_record() || editor.undo_stack().empty()) return;

    const auto fail = [&](const SceneSnapshot& mark, const vorlin_foundation::Error& error) {
        (void)vorlin_editing::structure_edit::revert(scene, mark);
        editor.adopt_scene(scene);
        status = error_text(error);
    };
    if (editor.expected_revision() && *editor.expected_revision() != scene.revision().value) {
        status = error_text(vorlin_foundation::Error(ErrorKind::StaleRevision));
        return;
    }
    const auto mark = scene.snapshot();
    const std::uint64_t revision = scene.revision().value;
    for (const auto& [e, inputs] : jobs) {
        const auto& end = ends[e];
        links::Link link = state.links[end.link];
        link.from_side = end.from_side;
        link.to_side = end.to_side;
        link.from_at = end.from_at;
        link.to_at = end.to_at;
        const connect::Route route = connect::run(inputs.from, inputs.to, link);
        const auto points = route_points(route);
        const auto children = path_children(scene, link.connector);
        std::size_t held = 0;
        for (const auto& [child, count] : children) held += count;
        // A drawing of another number of points than the route's is left as it is.
        if (!children.empty() && held != points.size()) continue;

        const Node* connector = scene.find(link.connector);
        auto parent = scene.parent_transform(link.connector);
        if (!parent) return fail(mark, parent.error());
        auto inverse = parent->inverse();
        if (!inverse) return fail(mark, inverse.error());
        const Point local = inverse->apply(route.origin);
        const double width = std::max(route.size.x, 1.0);
        const double height = std::max(route.size.y, 1.0);
        if (!std::isfinite(local.x) || !std::isfinite(local.y)) {
            return fail(mark, vorlin_foundation::Error(ErrorKind::NonFinite));
        }
        if (width > 1e12 || height > 1e12) return fail(mark, vorlin_foundation::Error(ErrorKind::CoordinateRange));
        auto bounds = Rect::from_origin_size(0.0, 0.0, width, height);
        if (!bounds) return fail(mark, bounds.error());
        const vorlin_scene::node::LocalGeometry geometry{*bounds, Affine::translate(local.x, local.y)};
        if (connector->local_bounds() != *bounds || connector->transform() != geometry.transform) {
            if (auto set = scene.set_geometry(link.connector, geometry); !set) return fail(mark, set.error());
        }
        if (!children.empty()) {
            if (auto drawn = redraw_children(scene, link.connector, children, points); !drawn) {
                return fail(mark, drawn.error());
            }
        }

        if (link.label) {
            if (const auto label = scene.get(*link.label)) {
                const Rect r = label->rect;
                const Point centre{(r.min_x + r.max_x) / 2.0, (r.min_y + r.max_y) / 2.0};
                Point target = route.label_at;
                const auto words = scene.node_text(*link.label);
                if (words && !words->content.empty()) {
                    const Point d = route.label_direction;
                    // Up for a line that runs mostly sideways, right for one that runs mostly up and down.
                    Point n{-d.y, d.x};
                    if (std::abs(d.x) >= std::abs(d.y) ? n.y > 0.0 : n.x < 0.0) n = {d.y, -d.x};
                    const double half = (std::abs(n.x) * (r.max_x - r.min_x) + std::abs(n.y) * (r.max_y - r.min_y)) / 2.0;
                    const double away = half + link.weight / 2.0 + 4.0;
                    target = {target.x + n.x * away, target.y + n.y * away};
                }
                const Point delta{target.x - centre.x, target.y - centre.y};
                if (std::abs(delta.x) > 0.01 || std::abs(delta.y) > 0.01) {
                    if (auto moved = scene.move_by(*link.label, delta); !moved) return fail(mark, moved.error());
                }
            }
        }
        RouteInputs stored = inputs;
        stored.connector = box_of(scene.get(link.connector)->rect);
        state.routes.insert_or_assign(link.connector, stored);
    }
    if (scene.revision().value != revision) {
        redraw = replan = true;
        fold_into_newest(*this, mark);
    } else {
        editor.adopt_scene(scene);
    }
}

}  // namespace vorlin_shell::model
