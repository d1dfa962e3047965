// The text editing session: entering and leaving a text layer, typing and deleting, input-method
// composition, caret and selection from pointer presses, and the geometry an input method asks
// for. A run of typing commits as one undo step: each commit takes the previous one back first
// while nothing else has changed the scene since.
#include <algorithm>
#include <cmath>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

using text::TextSession;
using text::TextValue;
using vorlin_foundation::ErrorKind;
using vorlin_text::editing::TextEdit;

namespace {

constexpr const char* no_session = "No text is being edited";
constexpr const char* layer_gone = "The edited text layer no longer exists";

bool is_boundary(std::string_view text, std::size_t offset) {
    return offset <= text.size() && vorlin_foundation::utf8::is_boundary(text, offset);
}

// The largest character boundary of `text` at or before `offset`.
std::size_t boundary_at_or_before(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    while (offset > 0 && !vorlin_foundation::utf8::is_boundary(text, offset)) --offset;
    return offset;
}

// The value with `next` written in, replacing only the differing middle so that the styles of the
// untouched start and end survive.
vorlin_text::error::TextResult<TextValue> splice_difference(const TextValue& value, std::string_view next) {
    const std::string_view old = value.content;
    const std::size_t shorter = std::min(old.size(), next.size());
    std::size_t prefix = 0;
    while (prefix < shorter && old[prefix] == next[prefix]) ++prefix;
    while (prefix > 0 && !(is_boundary(old, prefix) && is_boundary(next, prefix))) --prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == next[next.size() - 1 - suffix]) ++suffix;
    while (suffix > 0 && !(is_boundary(old, old.size() - suffix) && is_boundary(next, next.size() - suffix))) --suffix;
    return value.splice(prefix, old.size() - suffix, next.substr(prefix, next.size() - suffix - prefix));
}

bool is_insertion(const TextEdit& edit) {
    return edit.kind == TextEdit::Kind::Insert || edit.kind == TextEdit::Kind::InsertText;
}

// A view point mapped into a layer's box: its world transform inverted, then its local top-left
// corner taken off.
Result<Point> point_in_box(const Model& m, NodeId id, Point view) {
    const Node* node = m.scene.find(id);
    if (node == nullptr) return vorlin_foundation::fail(ErrorKind::MissingId);
    const Point page = m.camera.view_to_page(view);
    if (!std::isfinite(page.x) || !std::isfinite(page.y)) return vorlin_foundation::fail(ErrorKind::NonFinite);
    if (std::abs(page.x) > 1e12 || std::abs(page.y) > 1e12) return vorlin_foundation::fail(ErrorKind::CoordinateRange);
    auto world = m.scene.world_transform(id);
    if (!world) return std::unexpected(world.error());
    auto inverse = world->inverse();
    if (!inverse) return std::unexpected(inverse.error());
    const Point local = inverse->apply(page);
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return vorlin_foundation::fail(ErrorKind::NonFinite);
    return Point{local.x - node->local_bounds().min_x, local.y - node->local_bounds().min_y};
}

}  // namespace

// ---- Entering and leaving --------------------------------------------------------------------------

std::expected<void, std::string> Model::begin_text_edit(NodeId id, std::optional<Point> pointer) {
    auto& state = text_state;
    // A later box of a story on this page: edit the story's first box, with the caret at the
    // clicked character of the whole story.
    for (const auto& thread : scene.text_threads()) {
        const auto at = std::find(thread.begin(), thread.end(), id);
        if (at == thread.end() || at == thread.begin()) continue;
        const NodeId first = thread.front();
        std::optional<std::size_t> offset;
        if (pointer) {
            auto laid = lay_out_text(id);
            if (!laid) return std::unexpected(laid.error());
            auto local = point_in_box(*this, id, *pointer);
            if (!local) return std::unexpected(error_text(local.error()));
            offset = laid->second->offset_at(*local);
        }
        if (auto begun = begin_text_edit(first, std::nullopt); !begun) return begun;
        if (offset && state.session) {
            const std::string_view story = scene.node_text(first)->content;
            const auto own = scene.node_text(id);
            const std::size_t own_length = own ? own->content.size() : 0;
            const std::size_t start = story.size() > own_length ? story.size() - own_length : 0;
            // Kept on a boundary of the first box's text whatever the boxes hold.
            state.session->anchor = state.session->focus = boundary_at_or_before(story, start + *offset);
        }
        return {};
    }
    // Stories reaching into other pages join here once pages carry story links.

    const auto value = scene.node_text(id);
    if (!value) return std::unexpected(std::string("Not a text layer"));
    if (!scene.is_unlocked(id)) return std::unexpected(std::string("Unlock the layer to edit its text"));
    if (!state.services || !state.services->shaper) {
        return std::unexpected(std::string("Text layout is unavailable in this host"));
    }
    const std::optional<TextSession> old = state.session;
    if (old && old->node != id) end_text_edit();
    if (auto selected = editor.select(scene, std::vector<NodeId>{id}); !selected) {
        return std::unexpected(error_text(selected.error()));
    }
    TextSession session;
    session.node = id;
    if (old && old->node == id) {
        session.created = old->created;
        session.committed = old->committed;
        session.created_at = old->created_at;
        session.typing_mark = old->typing_mark;
    }
    const auto current = scene.node_text(id);
    if (!current) return std::unexpected(std::string("Not a text layer"));
    if (!pointer) session.focus = current->content.size();
    state.session = session;
    if (pointer) {
        // The session stays from here on, with the caret at 0, whatever the pointer gives.
        auto laid = lay_out_text(id);
        if (!laid) return std::unexpected(laid.error());
        auto local = point_in_box(*this, id, *pointer);
        if (!local) return std::unexpected(error_text(local.error()));
        const std::size_t offset = boundary_at_or_before(current->content, laid->second->offset_at(*local));
        state.session->anchor = state.session->focus = offset;
    }
    state.last_typing_step.reset();
    status = "Editing text \xC2\xB7 Escape to finish";
    redraw = replan = true;
    return {};
}

void Model::end_text_edit() {
    auto& state = text_state;
    if (!state.session) return;
    const TextSession session = *state.session;
    state.session.reset();
    state.last_typing_step.reset();
    redraw = replan = true;
    status = "Text editing finished";
    const auto value = scene.node_text(session.node);
    if (!value || !value->content.empty()) return;
    if (session.created_at && *session.created_at == scene.revision().value) {
        // Created for this session and untouched since: the creation leaves no trace.
        if (auto undone = undo_step(); !undone) status = error_text(undone.error());
        scene_changed();
        return;
    }
    if (editor.select(scene, std::vector<NodeId>{session.node})) (void)delete_();
}

// ---- Edits and composition -------------------------------------------------------------------------

std::expected<void, std::string> Model::commit_session_value(TextSession next, TextValue value) {
    auto& state = text_state;
    const bool merging = state.session && state.session->committed && state.session->typing_mark &&
                         state.last_typing_step && *state.last_typing_step == *state.session->typing_mark &&
                         scene.revision().value == *state.last_typing_step;
    state.session = std::move(next);
    if (!state.services || !state.services->shaper) {
        return std::unexpected(std::string("Text layout is unavailable in this host"));
    }
    const NodeId node = state.session->node;
    auto exclusions = text_exclusions(node);
    bool undone = false;
    if (merging) {
        auto back = undo_step();
        if (!back) return std::unexpected(error_text(back.error()));
        undone = *back;
    }
    state.last_typing_step.reset();
    const text::TextReplacement replacement{node, std::move(value), std::move(exclusions)};
    auto written = replace_text_values(std::span<const text::TextReplacement>(&replacement, 1));
    if (!written) {
        status = written.error();
        if (undone) {
            // The step taken back holds earlier typing: put it back rather than lose it.
            const auto before = scene.revision();
            redo();
            if (scene.revision() != before) {
                state.last_typing_step = scene.revision().value;
                if (state.session) state.session->typing_mark = state.last_typing_step;
            }
        }
        return std::unexpected(written.error());
    }
    if (*written) {
        scene_changed();
        state.last_typing_step = scene.revision().value;
    } else if (undone) {
        scene_changed();
    }
    if (state.session) {
        state.session->committed = true;
        state.session->created_at.reset();
        state.session->typing_mark = state.last_typing_step;
    }
    return {};
}

std::expected<void, std::string> Model::edit_text(const TextEdit& requested) {
    auto& state = text_state;
    if (!state.session) return std::unexpected(std::string(no_session));
    const auto value = scene.node_text(state.session->node);
    if (!value) {
        state.session.reset();
        return std::unexpected(std::string(layer_gone));
    }
    TextEdit edit = requested;
    if (is_insertion(edit)) edit.text = vorlin_text::value::normalize_input(edit.text);
    const auto layout = every_line_layout(state.session->node);
    const vorlin_text::layout::TextLayout* shown = layout ? layout->get() : nullptr;
    const TextSession& session = *state.session;
    auto outcome = vorlin_text::editing::apply_edit(value->content, session.anchor, session.focus, session.goal_x,
                                                    edit, shown);
    if (!outcome) return std::unexpected(outcome.error().to_string());
    if (!outcome->text) {
        auto& s = *state.session;
        if (outcome->anchor != s.anchor || outcome->focus != s.focus) s.typing_style.reset();
        s.marked.reset();
        s.anchor = outcome->anchor;
        s.focus = outcome->focus;
        s.goal_x = outcome->preferred_x;
        redraw = replan = true;
        return {};
    }
    vorlin_text::error::TextResult<TextValue> next = std::unexpected(vorlin_text::error::TextError::shaping(""));
    if (is_insertion(edit)) {
        next = value->splice(std::min(session.anchor, session.focus), std::max(session.anchor, session.focus),
                             edit.text, session.typing_style);
    } else {
        next = splice_difference(*value, *outcome->text);
    }
    if (!next) return std::unexpected(next.error().to_string());
    if (auto committed = commit_session_value(*state.session, std::move(*next)); !committed) return committed;
    auto& s = *state.session;
    s.typing_style.reset();
    s.marked.reset();
    const std::string_view content = scene.node_text(s.node) ? std::string_view(scene.node_text(s.node)->content) : "";
    s.anchor = boundary_at_or_before(content, outcome->anchor);
    s.focus = boundary_at_or_before(content, outcome->focus);
    s.goal_x = outcome->preferred_x;
    return {};
}

std::expected<void, std::string> Model::set_marked_text(std::string_view composed,
                                                        std::optional<std::pair<std::size_t, std::size_t>> selection) {
    auto& state = text_state;
    if (!state.session) return std::unexpected(std::string(no_session));
    const auto value = scene.node_text(state.session->node);
    if (!value) return std::unexpected(std::string(layer_gone));
    const std::string text = vorlin_text::value::normalize_input(composed);
    const TextSession& session = *state.session;
    const auto range = session.marked ? *session.marked
                                      : std::pair{std::min(session.anchor, session.focus),
                                                  std::max(session.anchor, session.focus)};
    const auto chosen = selection.value_or(std::pair{text.size(), text.size()});
    if (!(chosen.first <= chosen.second && chosen.second <= text.size() && is_boundary(text, chosen.first) &&
          is_boundary(text, chosen.second))) {
        return std::unexpected(std::string("The composed selection must lie inside the composed text"));
    }
    std::optional<vorlin_text::runs::RunStyle> style = session.typing_style;
    if (!style && !value->content.empty()) style = value->style_at(range.first);
    auto next = value->splice(range.first, range.second, text, style);
    if (!next) return std::unexpected(next.error().to_string());
    if (!(*next == *value)) {
        if (auto committed = commit_session_value(*state.session, std::move(*next)); !committed) return committed;
    }
    auto& s = *state.session;
    s.marked = text.empty() ? std::nullopt : std::optional(std::pair{range.first, range.first + text.size()});
    s.anchor = range.first + chosen.first;
    s.focus = range.first + chosen.second;
    s.goal_x.reset();
    redraw = replan = true;
    return {};
}

// ---- Selection and pointer ----------------------------------------------------------------------------

std::expected<void, std::string> Model::set_text_selection(NodeId id, std::size_t start, std::size_t end) {
    const auto value = scene.node_text(id);
    if (!value) return std::unexpected(std::string("Not a text layer"));
    const std::string_view content = value->content;
    if (!(end <= content.size() && start <= end && is_boundary(content, start) && is_boundary(content, end))) {
        return std::unexpected(std::string("The range must lie on character boundaries of the text"));
    }
    auto& state = text_state;
    if (!state.session || state.session->node != id) {
        if (auto begun = begin_text_edit(id, std::nullopt); !begun) return begun;
        if (!state.session) return std::unexpected(std::string(no_session));
    }
    auto& s = *state.session;
    s.anchor = start;
    s.focus = end;
    s.goal_x.reset();
    s.marked.reset();
    s.typing_style.reset();
    redraw = replan = true;
    return {};
}

std::optional<std::size_t> Model::story_offset_at(Point pointer, bool nearest, bool* hit) const {
    if (!text_state.session) return std::nullopt;
    const double slop = 4.0 / camera.zoom;
    std::optional<std::pair<double, std::size_t>> best;
    for (const auto& box : story_layouts(text_state.session->node)) {
        const Node* node = scene.find(box.box);
        if (node == nullptr) continue;
        auto local = point_in_box(*this, box.box, pointer);
        if (!local) continue;
        const double w = std::max(node->local_bounds().width(), box.layout->content_width);
        const double h = std::max(node->local_bounds().height(), box.layout->content_height);
        const double dx = std::max({0.0, -local->x, local->x - w});
        const double dy = std::max({0.0, -local->y, local->y - h});
        const double distance = std::hypot(dx, dy);
        const std::size_t candidate = box.start + box.layout->offset_at(*local);
        if (distance <= slop) {
            if (hit) *hit = true;
            return candidate;
        }
        if (!best || distance < best->first) best = {distance, candidate};
    }
    if (hit) *hit = false;
    if (nearest && best) return best->second;
    return std::nullopt;
}

bool Model::text_pointer(Point pointer, bool extend, std::uint32_t clicks) {
    auto& state = text_state;
    if (!state.session) return false;
    bool hit = false;
    const auto found = story_offset_at(pointer, extend, &hit);
    if (!found || (!hit && !extend)) return false;
    const auto value = scene.node_text(state.session->node);
    if (!value) return false;
    const std::string_view content = value->content;
    const std::size_t offset = boundary_at_or_before(content, *found);
    auto& s = *state.session;
    if (clicks == 2) {
        const auto [start, end] = vorlin_text::editing::word_range_at(content, offset);
        s.anchor = start;
        s.focus = end;
    } else if (clicks >= 3) {
        // The paragraph, without the line feed that ends it.
        const std::size_t before = offset == 0 ? std::string_view::npos : content.rfind('\n', offset - 1);
        const std::size_t after = content.find('\n', offset);
        s.anchor = before == std::string_view::npos ? 0 : before + 1;
        s.focus = after == std::string_view::npos ? content.size() : after;
    } else if (extend) {
        s.focus = offset;
    } else {
        s.anchor = s.focus = offset;
    }
    s.goal_x.reset();
    s.marked.reset();
    s.typing_style.reset();
    redraw = replan = true;
    return true;
}

std::optional<std::size_t> Model::text_offset_at(Point pointer) const {
    if (!text_state.session) return std::nullopt;
    return story_offset_at(pointer, true, nullptr);
}

std::optional<std::array<double, 4>> Model::text_range_bounds(std::size_t start, std::size_t end) const {
    if (!text_state.session) return std::nullopt;
    const auto boxes = story_layouts(text_state.session->node);
    const text::StoryBox* chosen = nullptr;
    for (const auto& box : boxes) {
        if (box.start <= start) chosen = &box;
    }
    if (chosen == nullptr) return std::nullopt;
    const std::size_t from = start - chosen->start;
    vorlin_text::layout::TextRect rect;
    if (end <= start) {
        const auto caret = chosen->layout->caret(from);
        rect = {caret.x, caret.top, 0.0, caret.height};
    } else {
        const auto rects = chosen->layout->selection_rects(from, end - chosen->start);
        if (rects.empty()) return std::nullopt;
        rect = rects.front();
    }
    const Node* node = scene.find(chosen->box);
    auto world = scene.world_transform(chosen->box);
    if (node == nullptr || !world) return std::nullopt;
    const Point origin = node->local_bounds().min();
    std::array<Point, 2> corners = {Point{rect.x + origin.x, rect.y + origin.y},
                                    Point{rect.x + rect.width + origin.x, rect.y + rect.height + origin.y}};
    for (Point& corner : corners) {
        const Point page = world->apply(corner);
        if (!std::isfinite(page.x) || !std::isfinite(page.y) || std::abs(page.x) > 1e12 || std::abs(page.y) > 1e12) {
            return std::nullopt;
        }
        corner = camera.page_to_view(page);
    }
    return std::array<double, 4>{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                                 std::abs(corners[1].x - corners[0].x), std::abs(corners[1].y - corners[0].y)};
}

std::optional<std::string> Model::selected_text() const {
    const auto& session = text_state.session;
    if (!session) return std::nullopt;
    const auto value = scene.node_text(session->node);
    if (!value) return std::nullopt;
    const std::string_view content = value->content;
    const std::size_t lo = std::min(session->anchor, session->focus);
    const std::size_t hi = std::max(session->anchor, session->focus);
    if (!is_boundary(content, lo) || !is_boundary(content, hi)) return std::nullopt;
    return std::string(content.substr(lo, hi - lo));
}

std::optional<NodeId> Model::text_at(Point pointer) const {
    const double slop = 4.0 / camera.zoom;
    const auto nodes = scene.nodes();
    for (std::size_t i = nodes.size(); i-- > 0;) {
        const Node& node = nodes[i];
        if (!node.kind().text_id() || !scene.is_visible(node.id())) continue;
        auto local = point_in_box(*this, node.id(), pointer);
        if (!local) continue;
        const double w = node.local_bounds().width();
        const double h = node.local_bounds().height();
        if (local->x >= -slop && local->x <= w + slop && local->y >= -slop && local->y <= h + slop) return node.id();
    }
    return std::nullopt;
}

}  // namespace vorlin_shell::model
