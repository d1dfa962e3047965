// The layout tree's node management, the cached dispatch to the layout algorithms, absolute
// placement and the rounding of final boxes.
#include "vorlin_flexgrid/tree.hpp"

#include <cmath>

#include "vorlin_flexgrid/detail/engine.hpp"

namespace vorlin_flexgrid {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;
using namespace detail;

LayoutTree::LayoutTree(std::size_t capacity) { nodes_.reserve(capacity); }
LayoutTree::~LayoutTree() = default;
LayoutTree::LayoutTree(LayoutTree&&) noexcept = default;
LayoutTree& LayoutTree::operator=(LayoutTree&&) noexcept = default;

bool LayoutTree::valid(NodeId id) const {
    return id.index < nodes_.size() && nodes_[id.index].alive && nodes_[id.index].generation == id.generation;
}

bool LayoutTree::contains(NodeId id) const { return valid(id); }

NodeId LayoutTree::new_node(Style style) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    NodeRecord& n = nodes_[index];
    std::uint32_t generation = n.generation + 1;
    n = NodeRecord{};
    n.generation = generation;
    n.alive = true;
    n.style = std::move(style);
    ++live_count_;
    return {index, generation};
}

void LayoutTree::mark_dirty_from(std::uint32_t index) {
    while (index != no_node) {
        NodeRecord& n = nodes_[index];
        n.dirty = true;
        n.cache.clear();
        index = n.parent;
    }
}

Result<void> LayoutTree::set_style(NodeId id, Style style) {
    if (!valid(id)) return fail(ErrorKind::MissingId);
    NodeRecord& n = nodes_[id.index];
    if (n.style == style) return {};
    n.style = std::move(style);
    mark_dirty_from(id.index);
    return {};
}

const Style* LayoutTree::style(NodeId id) const { return valid(id) ? &nodes_[id.index].style : nullptr; }

void LayoutTree::detach_from_parent(std::uint32_t index) {
    NodeRecord& n = nodes_[index];
    if (n.parent == no_node) return;
    auto& siblings = nodes_[n.parent].children;
    std::erase_if(siblings, [&](NodeId c) { return c.index == index; });
    mark_dirty_from(n.parent);
    n.parent = no_node;
}

Result<void> LayoutTree::set_children(NodeId id, std::span<const NodeId> children) {
    if (!valid(id)) return fail(ErrorKind::MissingId);
    for (NodeId c : children)
        if (!valid(c)) return fail(ErrorKind::MissingId);
    // Each child is stamped once: a second stamp is a duplicate; a stamped ancestor a cycle.
    std::uint64_t stamp = ++stamp_;
    for (NodeId c : children) {
        if (nodes_[c.index].stamp == stamp) return fail(ErrorKind::DuplicateId);
        nodes_[c.index].stamp = stamp;
    }
    for (std::uint32_t a = id.index; a != no_node; a = nodes_[a].parent)
        if (nodes_[a].stamp == stamp) return fail(ErrorKind::HierarchyCycle);

    NodeRecord& n = nodes_[id.index];
    if (std::equal(n.children.begin(), n.children.end(), children.begin(), children.end())) return {};
    for (NodeId old : n.children)
        nodes_[old.index].parent = no_node;
    nodes_[id.index].children.clear();
    for (NodeId c : children) {
        if (nodes_[c.index].parent != no_node) detach_from_parent(c.index);
        nodes_[c.index].parent = id.index;
    }
    nodes_[id.index].children.assign(children.begin(), children.end());
    mark_dirty_from(id.index);
    return {};
}

Result<void> LayoutTree::add_child(NodeId parent, NodeId child) {
    if (!valid(parent) || !valid(child)) return fail(ErrorKind::MissingId);
    if (nodes_[child.index].parent == parent.index) return fail(ErrorKind::DuplicateId);
    for (std::uint32_t a = parent.index; a != no_node; a = nodes_[a].parent)
        if (a == child.index) return fail(ErrorKind::HierarchyCycle);
    if (nodes_[child.index].parent != no_node) detach_from_parent(child.index);
    nodes_[child.index].parent = parent.index;
    nodes_[parent.index].children.push_back(child);
    mark_dirty_from(parent.index);
    return {};
}

std::span<const NodeId> LayoutTree::children(NodeId id) const {
    if (!valid(id)) return {};
    return nodes_[id.index].children;
}

std::optional<NodeId> LayoutTree::parent(NodeId id) const {
    if (!valid(id) || nodes_[id.index].parent == no_node) return std::nullopt;
    std::uint32_t p = nodes_[id.index].parent;
    return NodeId{p, nodes_[p].generation};
}

Result<void> LayoutTree::remove_node(NodeId id) {
    if (!valid(id)) return fail(ErrorKind::MissingId);
    detach_from_parent(id.index);
    for (NodeId c : nodes_[id.index].children) {
        nodes_[c.index].parent = no_node;
        mark_dirty_from(c.index);
    }
    NodeRecord& n = nodes_[id.index];
    n.children.clear();
    n.children.shrink_to_fit();
    n.measure = nullptr;
    n.style = Style{};
    n.alive = false;
    free_.push_back(id.index);
    --live_count_;
    return {};
}

Result<void> LayoutTree::set_measure(NodeId id, MeasureFunction measure) {
    if (!valid(id)) return fail(ErrorKind::MissingId);
    nodes_[id.index].measure = std::move(measure);
    mark_dirty_from(id.index);
    return {};
}

Result<void> LayoutTree::mark_dirty(NodeId id) {
    if (!valid(id)) return fail(ErrorKind::MissingId);
    mark_dirty_from(id.index);
    return {};
}

bool LayoutTree::is_dirty(NodeId id) const { return valid(id) && nodes_[id.index].dirty; }

Layout LayoutTree::layout(NodeId id) const {
    if (!valid(id)) return {};
    return rounding_ ? nodes_[id.index].rounded : nodes_[id.index].unrounded;
}

Layout LayoutTree::unrounded_layout(NodeId id) const { return valid(id) ? nodes_[id.index].unrounded : Layout{}; }

std::optional<float> LayoutTree::first_baseline(NodeId id) const {
    return valid(id) ? nodes_[id.index].baseline : std::nullopt;
}

namespace {

bool valid_space(AvailableSpace s) { return !s.is_definite() || (std::isfinite(s.value) && s.value >= 0.0f); }

// Rounds one node's absolute edges, so that abutting boxes stay abutting, then makes them relative
// to its parent again; (px, py) is the parent's unrounded absolute position and (prx, pry) its
// rounded one. A node that was not set and did not move keeps its rounded box, and so does its
// subtree: answers whether the node was rounded.
bool round_node(NodeRecord& n, double px, double py, double prx, double pry) {
    double x = px + n.unrounded.x;
    double y = py + n.unrounded.y;
    if (!n.layout_touched && x == n.rounded_from_x && y == n.rounded_from_y) return false;
    n.layout_touched = false;
    n.rounded_from_x = x;
    n.rounded_from_y = y;
    double rx = std::round(x);
    double ry = std::round(y);
    n.rounded.x = static_cast<float>(rx - prx);
    n.rounded.y = static_cast<float>(ry - pry);
    n.rounded.width = static_cast<float>(std::round(x + n.unrounded.width) - rx);
    n.rounded.height = static_cast<float>(std::round(y + n.unrounded.height) - ry);
    return true;
}

// Rounds the subtree of `root`, laid out as a root. Walks with a list of its own: a tree's hidden
// subtrees may be deeper than a computation descends.
void round_subtree(std::vector<NodeRecord>& nodes, std::uint32_t root) {
    if (!round_node(nodes[root], 0.0, 0.0, 0.0, 0.0) || nodes[root].children.empty()) return;
    std::vector<std::uint32_t> parents{root};  // rounded nodes whose children are still to round
    while (!parents.empty()) {
        const NodeRecord& parent = nodes[parents.back()];
        parents.pop_back();
        // The parent's rounded position is its unrounded one rounded, as round_node took it.
        const double px = parent.rounded_from_x;
        const double py = parent.rounded_from_y;
        const double prx = std::round(px);
        const double pry = std::round(py);
        for (NodeId c : parent.children) {
            NodeRecord& child = nodes[c.index];
            if (round_node(child, px, py, prx, pry) && !child.children.empty()) parents.push_back(c.index);
        }
    }
}

}  // namespace

Result<void> LayoutTree::compute_layout(NodeId root, Size<AvailableSpace> available) {
    if (!valid(root)) return fail(ErrorKind::MissingId);
    if (!valid_space(available.width) || !valid_space(available.height)) return fail(ErrorKind::InvalidRect);
    Engine engine(*this);
    LayoutInput input;
    input.avail_width = available.width;
    input.avail_height = available.height;
    input.perform_layout = true;
    const Style& s = nodes_[root.index].style;
    Edges<float> margin = resolve_margins(s.margin, std::nullopt);
    LayoutOutput out = engine.compute(root.index, input);
    if (engine.too_deep()) {
        // The sizes cached on the way up were computed without the levels below the limit.
        for (NodeRecord& record : nodes_) {
            record.dirty = true;
            record.cache.clear();
            record.layout_touched = true;
        }
        return fail(ErrorKind::Capacity);
    }
    NodeRecord& n = nodes_[root.index];
    n.unrounded = {margin.left, margin.top, out.width, out.height};
    n.baseline = out.first_baseline;
    n.layout_touched = true;
    round_subtree(nodes_, root.index);
    // A subtree laid out on its own has boxes its parent did not give it: the ancestors must place
    // it again at their next computation.
    if (n.parent != no_node) mark_dirty_from(n.parent);
    return {};
}

}  // namespace vorlin_flexgrid

namespace vorlin_flexgrid::detail {

float finish_height(const ContainerSize& size, float content_height) {
    if (size.height) return *size.height;
    float pb = vertical(size.padding) + vertical(size.border);
    return std::max(pb, clamp_size(content_height + pb, size.min_height, size.max_height));
}

void Engine::hide_subtree(std::uint32_t index) {
    const auto hide = [](NodeRecord& n) {
        n.unrounded = {};
        n.baseline.reset();
        n.layout_touched = true;
    };
    NodeRecord& top = tree_.nodes_[index];
    hide(top);
    if (top.children.empty()) return;
    // A list of its own rather than recursion: a hidden subtree may be of any depth.
    std::vector<std::uint32_t> pending;
    for (NodeId c : top.children)
        pending.push_back(c.index);
    while (!pending.empty()) {
        NodeRecord& n = tree_.nodes_[pending.back()];
        pending.pop_back();
        hide(n);
        for (NodeId c : n.children)
            pending.push_back(c.index);
    }
}

LayoutOutput Engine::compute(std::uint32_t index, const LayoutInput& input) {
    NodeRecord& n = tree_.nodes_[index];
    if (n.style.display == Display::None) {
        if (input.perform_layout) hide_subtree(index);
        return {};
    }
    // An empty flex leaf is sized from its style alone: cheaper to size than to look up. It stands
    // one level below the node at hand, and descends no further.
    if (n.children.empty() && !n.measure && n.style.display == Display::Flex) {
        if (level_ >= max_depth && index != node_at_hand_) {
            too_deep_ = true;
            return {};
        }
        n.dirty = false;
        LayoutOutput out = compute_uncached(index, input);
        if (input.perform_layout) n.baseline = out.first_baseline;
        return out;
    }
    NodeCache& cache = n.cache;
    CacheKey key = CacheKey::from(input);
    if (cache.final_layout.valid && cache.final_layout.key.same(key)) return cache.final_layout.output();
    if (!input.perform_layout) {
        for (const CacheEntry& e : cache.measures)
            if (e.valid && e.key.same(key)) return e.output();
        // A final layout of the same input answers a measure too.
        CacheKey as_final = key;
        as_final.flags |= 1;
        if (cache.final_layout.valid && cache.final_layout.key.same(as_final)) return cache.final_layout.output();
    }
    const Descent descent(*this, index);
    if (too_deep_) return {};
    LayoutOutput out = compute_uncached(index, input);
    ++tree_.layouts_run_;
    NodeRecord& after = tree_.nodes_[index];
    after.dirty = false;
    if (input.perform_layout) {
        after.cache.final_layout.store(key, out);
        after.baseline = out.first_baseline;
    } else {
        after.cache.measures[after.cache.next_slot].store(key, out);
        after.cache.next_slot = static_cast<std::uint8_t>((after.cache.next_slot + 1) % measure_slots);
    }
    return out;
}

LayoutOutput Engine::compute_uncached(std::uint32_t index, const LayoutInput& input) {
    NodeRecord& n = tree_.nodes_[index];
    const Style& s = n.style;
    ContainerSize cs;
    cs.padding = resolve_edges(s.padding, input.pct_width);
    cs.border = resolve_edges(s.border, input.pct_width);
    float pb_h = horizontal(cs.padding) + horizontal(cs.border);
    float pb_v = vertical(cs.padding) + vertical(cs.border);
    MinMax mw = resolve_min_max(s.min_size.width, s.max_size.width, input.pct_width);
    MinMax mh = resolve_min_max(s.min_size.height, s.max_size.height, input.pct_height);
    if (input.content_height) mh = MinMax{};

    float width;
    if (input.known_width) {
        width = *input.known_width;
    } else if (auto w = resolve(s.size.width, input.pct_width)) {
        width = clamp_size(*w, mw.min, mw.max);
    } else {
        width = clamp_size(fit_content(intrinsic_widths(index), input.avail_width), mw.min, mw.max);
    }
    cs.width = std::max(width, pb_h);
    if (input.known_height) {
        cs.height = *input.known_height;
    } else if (auto h = input.content_height ? std::nullopt : resolve(s.size.height, input.pct_height)) {
        cs.height = std::max(clamp_size(*h, mh.min, mh.max), pb_v);
    }
    cs.min_height = mh.min;
    cs.max_height = mh.max;

    if (n.children.empty() && n.measure) {
        Size<std::optional<float>> known{cs.width - pb_h, std::nullopt};
        if (cs.height) known.height = *cs.height - pb_v;
        AvailableSpace ah = input.avail_height;
        if (ah.is_definite()) ah.value = std::max(0.0f, ah.value - pb_v);
        Size<float> content = n.measure(known, {AvailableSpace::definite(cs.width - pb_h), ah});
        LayoutOutput out{cs.width, finish_height(cs, content.height), s.first_baseline};
        return out;
    }
    if (n.children.empty() && s.display == Display::Flex) return {cs.width, finish_height(cs, 0.0f), s.first_baseline};
    LayoutOutput out = s.display == Display::Grid ? grid_layout(*this, index, cs, input.perform_layout)
                                                  : flex_layout(*this, index, cs, input.perform_layout);
    if (tree_.nodes_[index].children.empty() && s.first_baseline) out.first_baseline = s.first_baseline;
    return out;
}

IntrinsicWidths Engine::intrinsic_widths(std::uint32_t index) {
    NodeRecord& n = tree_.nodes_[index];
    if (n.cache.intrinsic) return *n.cache.intrinsic;
    const Descent descent(*this, index);
    if (too_deep_) return {};
    const Style& s = n.style;
    IntrinsicWidths iw;
    if (s.display == Display::None) {
        iw = {};
    } else if (n.children.empty() && n.measure) {
        Edges<float> pb = resolve_edges(s.padding, std::nullopt) + resolve_edges(s.border, std::nullopt);
        float min_w =
            n.measure({std::nullopt, std::nullopt}, {AvailableSpace::min_content(), AvailableSpace::max_content()})
                .width;
        float max_w =
            tree_.nodes_[index]
                .measure({std::nullopt, std::nullopt}, {AvailableSpace::max_content(), AvailableSpace::max_content()})
                .width;
        iw = {min_w + horizontal(pb), std::max(min_w, max_w) + horizontal(pb)};
    } else if (s.display == Display::Grid) {
        iw = grid_intrinsic_widths(*this, index);
    } else {
        iw = flex_intrinsic_widths(*this, index);
    }
    tree_.nodes_[index].cache.intrinsic = iw;
    return iw;
}

IntrinsicWidths Engine::width_contribution(std::uint32_t index) {
    const Style& s = tree_.nodes_[index].style;
    if (s.display == Display::None) return {};
    MinMax mw = resolve_min_max(s.min_size.width, s.max_size.width, std::nullopt);
    Edges<float> pb = resolve_edges(s.padding, std::nullopt) + resolve_edges(s.border, std::nullopt);
    IntrinsicWidths c;
    if (auto w = resolve(s.size.width, std::nullopt)) {
        c.min_content = c.max_content = clamp_size(*w, mw.min, mw.max);
    } else {
        IntrinsicWidths iw = intrinsic_widths(index);
        c.min_content = clamp_size(iw.min_content, mw.min, mw.max);
        c.max_content = clamp_size(iw.max_content, mw.min, mw.max);
    }
    c.min_content = std::max(c.min_content, horizontal(pb));
    c.max_content = std::max(c.max_content, horizontal(pb));
    const Style& s2 = tree_.nodes_[index].style;
    Edges<float> m = resolve_margins(s2.margin, std::nullopt);
    c.min_content += m.left + m.right;
    c.max_content += m.left + m.right;
    return c;
}

AbsoluteResult layout_absolute(Engine& engine, std::uint32_t child, float cb_w, float cb_h) {
    const Style& s = engine.style(child);
    AbsoluteResult r;
    Edges<float> m = resolve_margins(s.margin, cb_w);
    bool auto_l = s.margin.left.is_auto(), auto_r = s.margin.right.is_auto();
    bool auto_t = s.margin.top.is_auto(), auto_b = s.margin.bottom.is_auto();
    std::optional<float> left = resolve(s.inset.left, cb_w), right = resolve(s.inset.right, cb_w);
    std::optional<float> top = resolve(s.inset.top, cb_h), bottom = resolve(s.inset.bottom, cb_h);
    Edges<float> pb = resolve_edges(s.padding, cb_w) + resolve_edges(s.border, cb_w);
    MinMax mw = resolve_min_max(s.min_size.width, s.max_size.width, cb_w);
    MinMax mh = resolve_min_max(s.min_size.height, s.max_size.height, cb_h);

    float width;
    if (auto w = resolve(s.size.width, cb_w)) {
        width = clamp_size(*w, mw.min, mw.max);
    } else if (left && right) {
        width = clamp_size(cb_w - *left - *right - m.left - m.right, mw.min, mw.max);
    } else {
        float avail = cb_w - left.value_or(0) - right.value_or(0) - m.left - m.right;
        width = clamp_size(fit_content(engine.intrinsic_widths(child), AvailableSpace::definite(std::max(0.0f, avail))),
                           mw.min, mw.max);
    }
    width = std::max(width, horizontal(pb));
    std::optional<float> height;
    if (auto h = resolve(s.size.height, cb_h)) {
        height = clamp_size(*h, mh.min, mh.max);
    } else if (top && bottom) {
        height = clamp_size(cb_h - *top - *bottom - m.top - m.bottom, mh.min, mh.max);
    }
    if (height) height = std::max(*height, vertical(pb));

    LayoutInput in;
    in.known_width = width;
    in.known_height = height;
    in.avail_width = AvailableSpace::definite(cb_w);
    in.avail_height = AvailableSpace::definite(cb_h);
    in.pct_width = cb_w;
    in.pct_height = cb_h;
    in.perform_layout = true;
    LayoutOutput out = engine.compute(child, in);
    r.width = out.width;
    r.height = out.height;

    if (left && right) {
        float free = cb_w - *left - *right - r.width - m.left - m.right;
        if (auto_l && auto_r) {
            if (free >= 0)
                m.left = m.right = free / 2;
            else
                m.right = free;  // overflow goes to the end side
        } else if (auto_l) {
            m.left = free;
        } else if (auto_r) {
            m.right = free;
        }
        r.x = *left + m.left;
    } else if (left) {
        r.x = *left + m.left;
    } else if (right) {
        r.x = cb_w - *right - m.right - r.width;
    } else {
        r.x_from_static = true;
    }
    if (top && bottom) {
        float free = cb_h - *top - *bottom - r.height - m.top - m.bottom;
        if (auto_t && auto_b) {
            if (free >= 0)
                m.top = m.bottom = free / 2;
            else
                m.bottom = free;
        } else if (auto_t) {
            m.top = free;
        } else if (auto_b) {
            m.bottom = free;
        }
        r.y = *top + m.top;
    } else if (top) {
        r.y = *top + m.top;
    } else if (bottom) {
        r.y = cb_h - *bottom - m.bottom - r.height;
    } else {
        r.y_from_static = true;
    }
    r.margin = m;
    return r;
}

}  // namespace vorlin_flexgrid::detail
