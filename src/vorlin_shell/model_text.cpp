// The model's text layout: installed services, laying text layers out as drawn through the kept
// layouts, the exclusions that wrapping siblings impose, story layouts, the opaque rows of
// pictures, and writing whole new text values into layers as one undo step.
#include <algorithm>
#include <cmath>

#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_scene/opaque_rows.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

using text::Exclusion;
using text::Kept;
using text::Shown;
using text::TextValue;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::image::ImageFill;
using vorlin_scene::image::ImageScale;
using vorlin_text::layout::ExclusionRect;
using vorlin_text::layout::ExclusionShape;
using vorlin_text::layout::ExclusionSide;

namespace {

using Polygons = std::vector<std::vector<Point>>;

std::optional<NodeId> parent_key(const Node& node) { return node.parent().to_optional(); }

bool within_range(Point p) { return std::abs(p.x) <= 1e12 && std::abs(p.y) <= 1e12; }

// Every box that a later box of its story continues; none without any continuing record.
std::shared_ptr<const std::set<NodeId>> continuation_boxes(const Scene& scene) {
    auto boxes = std::make_shared<std::set<NodeId>>();
    if (!scene.paints().any_continues()) return boxes;
    for (const auto& thread : scene.text_threads()) {
        for (std::size_t i = 0; i + 1 < thread.size(); ++i) boxes->insert(thread[i]);
    }
    return boxes;
}

std::shared_ptr<const std::set<std::optional<NodeId>>> wrapping_parents(const Scene& scene) {
    auto parents = std::make_shared<std::set<std::optional<NodeId>>>();
    for (const Node& node : scene.nodes()) {
        const auto record = scene.node_paint(node.id());
        if (record && record->wrap) parents->insert(parent_key(node));
    }
    return parents;
}

// The opaque parts of a picture as four-point polygons in the layer's own coordinates, clamped to
// its box; empty when the picture gives none.
Polygons opaque_polygons(const std::vector<Rect>& rows, const ImageFill& fill, const Rect& local) {
    Polygons out;
    if (fill.size.width == 0 || fill.size.height == 0) return out;
    const auto placement = fill.placement(local);
    const double sx = placement.width / fill.size.width;
    const double sy = placement.height / fill.size.height;
    for (const Rect& r : rows) {
        const double x0 = std::max(placement.x + r.min_x * sx, local.min_x);
        const double y0 = std::max(placement.y + r.min_y * sy, local.min_y);
        const double x1 = std::min(placement.x + r.max_x * sx, local.max_x);
        const double y1 = std::min(placement.y + r.max_y * sy, local.max_y);
        if (!(x1 > x0 && y1 > y0)) continue;
        out.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    }
    return out;
}

// The polygons mapped through the sibling's transform and made relative to the text's origin;
// none when a point is not finite.
std::optional<Polygons> placed_polygons(const Polygons& polygons, const Affine& transform, Point origin) {
    Polygons out;
    out.reserve(polygons.size());
    for (const auto& polygon : polygons) {
        auto& placed = out.emplace_back();
        placed.reserve(polygon.size());
        for (const Point& p : polygon) {
            const Point q = transform.apply(p);
            const Point r{q.x - origin.x, q.y - origin.y};
            if (!std::isfinite(r.x) || !std::isfinite(r.y)) return std::nullopt;
            placed.push_back(r);
        }
    }
    return out;
}

}  // namespace

// ---- Services and kept layouts ----------------------------------------------------------------------

void Model::set_text_services(text::TextServices services) {
    text_state.services = std::move(services);
    clear_text_layouts();
    // The text refresh: every text is planned anew, and layouts kept under other services are
    // not taken back.
    redraw = replan = true;
    ++text_state.text_generation;
    ++text_state.layout_generation;
}

std::optional<text::TextServices> Model::text_services() const { return text_state.services; }

void Model::clear_text_layouts() {
    // Threads poured under other layouts are all refit at the next settling.
    threads_refit.stamp.reset();
    Kept& kept = *text_state.kept;
    std::lock_guard lock(kept.layouts_mutex);
    kept.layouts.clear();
    std::lock_guard memo_lock(kept.memo->mutex);
    kept.memo->entries.clear();
}

text::LayoutAnswer Model::lay_out_text(NodeId id) const {
    const Node* node = scene.find(id);
    if (node == nullptr) return std::unexpected(std::string("Unknown node"));
    const auto text_id = node->kind().text_id();
    if (!text_id) return std::unexpected(std::string("Not a text layer"));
    const auto value = scene.text(*text_id);
    if (!value) return std::unexpected(std::string("Missing text record"));
    const auto exclusions = text_exclusions(id);
    Kept& kept = *text_state.kept;
    bool continued = false;
    {
        std::lock_guard lock(kept.continued_mutex);
        const std::uint64_t revision = scene.revision().value;
        if (!kept.continued || kept.continued_revision != revision) {
            kept.continued = continuation_boxes(scene);
            kept.continued_revision = revision;
        }
        continued = kept.continued->contains(id);
    }
    Shown shown = Shown::AsPlaced;
    if (continued) {
        shown = Shown::Continued;
    } else {
        const auto& session = text_state.session;
        if (session && session->node == id) shown = Shown::EveryLine;
        if (text_state.continued_elsewhere.contains(id)) shown = Shown::Continued;
    }
    const Rect& box = node->local_bounds();
    return text::cached_layout(kept, text_state.services ? &*text_state.services : nullptr,
                               scene.texts().record_count(), *text_id, value, box.width(), box.height(), shown,
                               exclusions);
}

std::expected<text::SharedLayout, std::string> Model::every_line_layout(NodeId id) const {
    // A missing node has no text either: it answers as a layer without text.
    if (!scene.node_text(id)) return std::unexpected(std::string("Not a text layer"));
    const Node* node = scene.find(id);
    const auto text_id = node->kind().text_id();
    const auto value = scene.text(*text_id);
    if (!value) return std::unexpected(std::string("Missing text record"));
    const auto exclusions = text_exclusions(id);
    const Rect& box = node->local_bounds();
    auto laid = text::cached_layout(*text_state.kept, text_state.services ? &*text_state.services : nullptr,
                                    scene.texts().record_count(), *text_id, value, box.width(), box.height(),
                                    Shown::EveryLine, exclusions);
    if (!laid) return std::unexpected(laid.error());
    return laid->second;
}

// ---- Exclusions ---------------------------------------------------------------------------------------

std::vector<Exclusion> Model::text_exclusions(NodeId id) const {
    const Node* node = scene.find(id);
    if (node == nullptr || scene.paints().wrap_count() == 0) return {};
    const std::optional<NodeId> parent = parent_key(*node);
    Kept& kept = *text_state.kept;
    std::lock_guard lock(kept.wrap_mutex);
    const std::uint64_t revision = scene.revision().value;
    if (kept.wrap_revision != revision) {
        kept.wrap_revision = revision;
        kept.wrap_work = 0;
        kept.wrap_parents.reset();
    }
    if (!kept.wrap_parents) {
        kept.wrap_work += parent ? scene.children(*parent).size() : scene.roots().size();
        // Scanning siblings directly until that has cost one pass over every slot; then one pass
        // builds the set and each later question costs a lookup.
        if (kept.wrap_work > scene.slot_count()) kept.wrap_parents = wrapping_parents(scene);
    }
    if (kept.wrap_parents && !kept.wrap_parents->contains(parent)) return {};

    std::vector<Exclusion> out;
    const Affine& t = node->transform();
    // Lines run level and left to right only: a rotated, skewed or mirrored text gets nothing to
    // flow around (a vertical flip keeps its lines level).
    if (t.yx != 0.0 || t.xy != 0.0 || std::atan2(t.yx, t.xx) != 0.0) return out;
    const Point origin = t.apply(node->local_bounds().min());
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return out;
    const auto siblings = parent ? scene.children(*parent) : scene.roots();
    for (NodeId sibling : siblings) {
        if (sibling == id) continue;
        const Node* other = scene.find(sibling);
        if (other == nullptr || !scene.is_visible(sibling)) continue;
        const auto record = scene.node_paint(sibling);
        if (!record || !record->wrap) continue;
        const auto corners = text::transformed_bounds(other->transform(), other->local_bounds());
        if (!corners) continue;
        Point lo = (*corners)[0];
        Point hi = (*corners)[0];
        for (const Point& c : *corners) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
        }
        const double w = hi.x - lo.x;
        const double h = hi.y - lo.y;
        if (!std::isfinite(w) || !std::isfinite(h) || w < 0.0 || h < 0.0 || !within_range(lo) || !within_range(hi)) {
            continue;
        }
        const auto& wrap = *record->wrap;
        const double offset = static_cast<double>(wrap.offset);
        const auto side = static_cast<ExclusionSide>(static_cast<std::uint8_t>(wrap.side));
        if (wrap.around == vorlin_scene::paints::WrapAround::Outline) {
            std::optional<Polygons> polygons;
            if (const ImageFill* fill = other->properties().image.get(); fill && !(fill->scale == ImageScale::Tile)) {
                if (const auto rows = picture_opaque_rows(*fill); rows && *rows) {
                    auto opaque = opaque_polygons(**rows, *fill, other->local_bounds());
                    if (!opaque.empty()) polygons = std::move(opaque);
                }
            }
            if (!polygons) polygons = scene.fill_outline(sibling, 0.1);
            if (polygons) {
                if (auto placed = placed_polygons(*polygons, other->transform(), origin)) {
                    auto shape = ExclusionShape::create(*placed, offset);
                    if (const auto bounds = shape->bounds()) {
                        out.push_back(Exclusion{*bounds, std::move(shape), side});
                        continue;
                    }
                }
            }
        }
        out.push_back(Exclusion{ExclusionRect{lo.x - offset - origin.x, lo.y - offset - origin.y,
                                              hi.x + offset - origin.x, hi.y + offset - origin.y},
                                nullptr, side});
    }
    return out;
}

std::optional<std::shared_ptr<const std::vector<Rect>>> Model::picture_opaque_rows(const ImageFill& fill) const {
    Kept& kept = *text_state.kept;
    {
        std::lock_guard lock(kept.opaque_mutex);
        if (auto it = kept.opaque.find(fill.image); it != kept.opaque.end()) return it->second;
    }
    std::optional<std::shared_ptr<const std::vector<Rect>>> rows;
    std::optional<vorlin_foundation::pixels::SharedPixels> pixels;
    if (services.picture_pixels) pixels = services.picture_pixels(fill.image);
    if (pixels && *pixels) {
        auto list = std::make_shared<std::vector<Rect>>();
        for (const auto& span : vorlin_scene::image::opaque_rows(**pixels)) {
            list->push_back(Rect{double(span.left), double(span.top), double(span.right), double(span.bottom)});
        }
        rows = std::move(list);
    }
    std::lock_guard lock(kept.opaque_mutex);
    kept.opaque.insert_or_assign(fill.image, rows);
    return rows;
}

// ---- Stories --------------------------------------------------------------------------------------------

std::vector<text::StoryBox> Model::story_layouts(NodeId id) const {
    const auto value = scene.node_text(id);
    if (!value) return {};
    const std::size_t length = value->content.size();
    std::vector<NodeId> thread{id};
    for (auto& t : scene.text_threads()) {
        if (!t.empty() && t.front() == id) {
            thread = std::move(t);
            break;
        }
    }
    std::vector<text::StoryBox> out;
    for (NodeId box : thread) {
        auto laid = lay_out_text(box);
        if (!laid) continue;
        std::size_t start = 0;
        if (!(out.empty() && box == id)) {
            const auto own = scene.node_text(box);
            const std::size_t own_length = own ? own->content.size() : 0;
            start = length > own_length ? length - own_length : 0;
        }
        out.push_back({laid->second, box, start});
    }
    return out;
}

// ---- Writing whole values -----------------------------------------------------------------------------

std::expected<bool, std::string> Model::replace_text_values(std::span<const text::TextReplacement> replacements) {
    struct Planned {
        NodeId node;
        TextValue value;
        Rect bounds;
    };
    std::vector<Planned> planned;
    for (const auto& r : replacements) {
        const Node* node = scene.find(r.node);
        if (node == nullptr) return std::unexpected(error_text(vorlin_foundation::ErrorKind::MissingId));
        const auto current = scene.node_text(r.node);
        if (!current) continue;
        if (r.value == *current) continue;
        if (!text_state.services || !text_state.services->shaper) {
            return std::unexpected(std::string("Text layout is unavailable in this host"));
        }
        const auto& shaper = *text_state.services->shaper;
        const Rect& bounds = node->local_bounds();
        TextValue candidate = r.value;
        if (candidate.style.sizing == current->style.sizing) {
            auto laid = text::lay_out_value(shaper, *current, bounds.width(), bounds.height(), true, r.exclusions);
            if (!laid) return std::unexpected(laid.error());
            auto style = candidate.style;
            style.sizing = laid->first;
            auto restyled = candidate.with_style(std::move(style));
            if (!restyled) return std::unexpected(restyled.error().to_string());
            candidate = std::move(*restyled);
        }
        auto fitted = text::fit_text_box(candidate, candidate.style.sizing, bounds, r.exclusions, shaper);
        if (!fitted) return std::unexpected(fitted.error());
        planned.push_back({r.node, std::move(candidate), *fitted});
    }
    if (planned.empty()) return false;
    if (auto fresh = editor.check_revision(scene); !fresh) return std::unexpected(error_text(fresh.error()));
    editor.end(scene);
    const auto revision = scene.revision();
    const auto mark = scene.snapshot();
    std::vector<NodeId> selection_before = editor.selection();
    const auto scope_before = editor.scope();
    for (auto& p : planned) {
        const Rect fitted = p.bounds;
        auto written = vorlin_scene::scene::replace_text(scene, p.node, std::move(p.value), std::nullopt,
                                                         [fitted](const TextValue&, const Rect&) -> Result<Rect> {
                                                             return fitted;
                                                         });
        if (!written) {
            if (auto reverted = vorlin_editing::structure_edit::revert(scene, mark); reverted) editor.adopt_scene(scene);
            return std::unexpected(error_text(written.error()));
        }
    }
    if (scene.revision() == revision) return false;
    editor.record_structure(scene, mark, std::move(selection_before), scope_before);
    return true;
}

}  // namespace vorlin_shell::model
