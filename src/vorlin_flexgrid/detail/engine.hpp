// Private to the package: node records, the per-node caches and the shared helpers that the flexbox,
// grid and positioning algorithms use.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "vorlin_flexgrid/tree.hpp"

namespace vorlin_flexgrid::detail {

inline constexpr float infinity = std::numeric_limits<float>::infinity();
inline constexpr std::uint32_t no_node = std::numeric_limits<std::uint32_t>::max();

// What a parent asks of a child. Sizes are border-box sizes.
struct LayoutInput {
    std::optional<float> known_width;  // fixed by the parent
    std::optional<float> known_height;
    AvailableSpace avail_width = AvailableSpace::max_content();  // for an auto width (fit-content)
    AvailableSpace avail_height = AvailableSpace::max_content();
    std::optional<float> pct_width;  // the containing block's size for percentages
    std::optional<float> pct_height;
    bool perform_layout = false;  // place the children too, not only size the node
    // Size an unknown height by content alone: the node's own height, min and max height unapplied.
    bool content_height = false;

    friend bool operator==(const LayoutInput&, const LayoutInput&) = default;
};

struct LayoutOutput {
    float width = 0.0f;
    float height = 0.0f;
    std::optional<float> first_baseline;  // from the top border edge
};

// The min-content and max-content border-box widths of a node's content (its own width, min and max
// not applied).
struct IntrinsicWidths {
    float min_content = 0.0f;
    float max_content = 0.0f;
};

// A LayoutInput packed for the cache: absent values are NaN, compared bit for bit.
struct CacheKey {
    float values[6];  // known width, known height, pct width, pct height, available width, height
    std::uint8_t kinds[2];
    std::uint8_t flags;

    static CacheKey from(const LayoutInput& in) {
        CacheKey k{};
        constexpr float none = std::numeric_limits<float>::quiet_NaN();
        k.values[0] = in.known_width.value_or(none);
        k.values[1] = in.known_height.value_or(none);
        k.values[2] = in.pct_width.value_or(none);
        k.values[3] = in.pct_height.value_or(none);
        k.values[4] = in.avail_width.value;
        k.values[5] = in.avail_height.value;
        k.kinds[0] = static_cast<std::uint8_t>(in.avail_width.kind);
        k.kinds[1] = static_cast<std::uint8_t>(in.avail_height.kind);
        k.flags = static_cast<std::uint8_t>((in.perform_layout ? 1 : 0) | (in.content_height ? 2 : 0));
        return k;
    }
    bool same(const CacheKey& o) const {
        for (int i = 0; i < 6; ++i)
            if (std::bit_cast<std::uint32_t>(values[i]) != std::bit_cast<std::uint32_t>(o.values[i])) return false;
        return kinds[0] == o.kinds[0] && kinds[1] == o.kinds[1] && flags == o.flags;
    }
};

struct CacheEntry {
    CacheKey key{};
    float width = 0, height = 0, baseline = 0;  // baseline NaN: none
    bool valid = false;

    void store(const CacheKey& k, const LayoutOutput& out) {
        key = k;
        width = out.width;
        height = out.height;
        baseline = out.first_baseline.value_or(std::numeric_limits<float>::quiet_NaN());
        valid = true;
    }
    LayoutOutput output() const {
        LayoutOutput out{width, height, std::nullopt};
        if (!std::isnan(baseline)) out.first_baseline = baseline;
        return out;
    }
};

inline constexpr std::size_t measure_slots = 6;

struct NodeCache {
    CacheEntry final_layout{};
    std::array<CacheEntry, measure_slots> measures{};
    std::uint8_t next_slot = 0;
    std::optional<IntrinsicWidths> intrinsic;

    void clear() {
        for (auto& e : measures)
            e.valid = false;
        next_slot = 0;
        final_layout.valid = false;
        intrinsic.reset();
    }
};

struct NodeRecord {
    Style style;
    std::uint32_t generation = 0;
    bool alive = false;
    bool dirty = true;
    std::uint32_t parent = no_node;
    std::vector<NodeId> children;
    MeasureFunction measure;
    NodeCache cache;
    Layout unrounded{};
    Layout rounded{};
    std::optional<float> baseline;
    std::uint64_t stamp = 0;  // scratch mark for checks over child lists
    // Rounding state: the absolute unrounded position last rounded, and whether the node's box was set
    // since. A subtree whose root was not set and did not move keeps its rounded boxes.
    double rounded_from_x = std::numeric_limits<double>::quiet_NaN();
    double rounded_from_y = std::numeric_limits<double>::quiet_NaN();
    bool layout_touched = true;
};

// The border-box height of a container from its content height: the definite height when it has one,
// else the content plus padding and border, clamped.
struct ContainerSize;
float finish_height(const ContainerSize& size, float content_height);

// The sizes a container algorithm receives: its final width, its height when definite, and the
// bounds an auto height is clamped to afterwards.
struct ContainerSize {
    float width = 0.0f;
    std::optional<float> height;
    float min_height = 0.0f;
    float max_height = infinity;
    Edges<float> padding{};
    Edges<float> border{};
};

inline float horizontal(const Edges<float>& e) { return e.left + e.right; }
inline float vertical(const Edges<float>& e) { return e.top + e.bottom; }
inline Edges<float> operator+(const Edges<float>& a, const Edges<float>& b) {
    return {a.left + b.left, a.right + b.right, a.top + b.top, a.bottom + b.bottom};
}

// A length against an optional basis; nullopt for auto or a percentage of an unknown basis.
inline std::optional<float> resolve(Dimension d, std::optional<float> basis) {
    switch (d.kind) {
        case Dimension::Kind::Points:
            return d.value;
        case Dimension::Kind::Percent:
            if (basis) return d.value * *basis;
            return std::nullopt;
        case Dimension::Kind::Auto:
            return std::nullopt;
    }
    return std::nullopt;
}
inline float resolve_or(Dimension d, std::optional<float> basis, float fallback) {
    auto v = resolve(d, basis);
    return v ? *v : fallback;
}
// Padding and border: auto and unresolvable percentages count as 0, negative values too.
inline Edges<float> resolve_edges(const Edges<Dimension>& e, std::optional<float> basis) {
    return {std::max(0.0f, resolve_or(e.left, basis, 0)), std::max(0.0f, resolve_or(e.right, basis, 0)),
            std::max(0.0f, resolve_or(e.top, basis, 0)), std::max(0.0f, resolve_or(e.bottom, basis, 0))};
}
// Margins: auto counts as 0 here; the algorithms look at the auto flags themselves.
inline Edges<float> resolve_margins(const Edges<Dimension>& e, std::optional<float> basis) {
    return {resolve_or(e.left, basis, 0), resolve_or(e.right, basis, 0), resolve_or(e.top, basis, 0),
            resolve_or(e.bottom, basis, 0)};
}

inline float clamp_size(float v, float lo, float hi) {
    // A minimum beats a maximum.
    return std::max(lo, std::min(v, hi));
}

inline float fit_content(const IntrinsicWidths& iw, AvailableSpace avail) {
    switch (avail.kind) {
        case AvailableSpace::Kind::MinContent:
            return iw.min_content;
        case AvailableSpace::Kind::MaxContent:
            return iw.max_content;
        case AvailableSpace::Kind::Definite:
            return std::min(iw.max_content, std::max(iw.min_content, avail.value));
    }
    return iw.max_content;
}

// The min-width and max-width that apply to a node against a percentage basis (auto min counts as 0).
struct MinMax {
    float min = 0.0f;
    float max = infinity;
};
inline MinMax resolve_min_max(Dimension min, Dimension max, std::optional<float> basis) {
    MinMax m;
    if (auto v = resolve(min, basis)) m.min = *v;
    if (auto v = resolve(max, basis)) m.max = *v;
    return m;
}

// Sets aside a child that takes no part in its container's flow: a display-none child goes to
// `hidden`, an absolutely positioned one to `absolutes`. False for an in-flow child.
inline bool set_aside(std::uint32_t child, const Style& style, std::vector<std::uint32_t>& hidden,
                      std::vector<std::uint32_t>& absolutes) {
    if (style.display == Display::None) {
        hidden.push_back(child);
        return true;
    }
    if (style.position == Position::Absolute) {
        absolutes.push_back(child);
        return true;
    }
    return false;
}

// Moves a relatively positioned box by its insets: left wins over right and top over bottom;
// percentages are of the given bases.
inline void offset_relative(const Edges<Dimension>& inset, std::optional<float> width_basis,
                            std::optional<float> height_basis, float& x, float& y) {
    if (auto l = resolve(inset.left, width_basis))
        x += *l;
    else if (auto r = resolve(inset.right, width_basis))
        x -= *r;
    if (auto t = resolve(inset.top, height_basis))
        y += *t;
    else if (auto b = resolve(inset.bottom, height_basis))
        y -= *b;
}

// The algorithms' access to the tree during one computation.
class Engine {
public:
    explicit Engine(LayoutTree& tree) : tree_(tree) {}

    NodeRecord& node(std::uint32_t index) { return tree_.nodes_[index]; }
    const Style& style(std::uint32_t index) const { return tree_.nodes_[index].style; }
    const std::vector<NodeId>& children(std::uint32_t index) const { return tree_.nodes_[index].children; }

    // The node's border-box size (and baseline) for the input; places its children when asked to.
    LayoutOutput compute(std::uint32_t index, const LayoutInput& input);
    // The content-based intrinsic widths of the node's border box.
    IntrinsicWidths intrinsic_widths(std::uint32_t index);
    // The node's min-content and max-content contributions to its parent's width: margin box, its own
    // width, min and max applied (percentages count as auto).
    IntrinsicWidths width_contribution(std::uint32_t index);

    void set_layout(std::uint32_t index, float x, float y, float width, float height) {
        auto& n = tree_.nodes_[index];
        n.unrounded = {x, y, width, height};
        n.layout_touched = true;
    }
    // Zero boxes for a display-none subtree.
    void hide_subtree(std::uint32_t index);

    // Lays out and places an absolutely positioned child inside the containing block (cb_x, cb_y,
    // cb_w, cb_h) given in the parent's border-box space. `static_x`/`static_y` place a child whose
    // insets on that axis are auto: each gets the AbsoluteResult and returns the child's border-box
    // position in the parent's space.
    template <class StaticX, class StaticY>
    void place_absolute(std::uint32_t child, float cb_x, float cb_y, float cb_w, float cb_h, StaticX static_x,
                        StaticY static_y);

    // True when the computation reached a node deeper than max_depth; it then stopped descending
    // and its results are not to be used.
    bool too_deep() const { return too_deep_; }

private:
    // Follows how far below the computation's root the node at hand stands, for the life of one
    // call of compute or intrinsic_widths that a cache does not answer (only those descend). The
    // algorithms only descend from a node to its children, so a call for another node than the one
    // at hand goes one level down.
    class Descent {
    public:
        Descent(Engine& engine, std::uint32_t index)
            : engine_(engine), outer_node_(engine.node_at_hand_), outer_level_(engine.level_) {
            if (index != engine.node_at_hand_ && engine.node_at_hand_ != no_node) ++engine.level_;
            engine.node_at_hand_ = index;
            if (engine.level_ > max_depth) engine.too_deep_ = true;
        }
        ~Descent() {
            engine_.node_at_hand_ = outer_node_;
            engine_.level_ = outer_level_;
        }
        Descent(const Descent&) = delete;
        Descent& operator=(const Descent&) = delete;

    private:
        Engine& engine_;
        std::uint32_t outer_node_;
        std::size_t outer_level_;
    };

    LayoutOutput compute_uncached(std::uint32_t index, const LayoutInput& input);
    LayoutTree& tree_;
    std::uint32_t node_at_hand_ = no_node;
    std::size_t level_ = 0;  // of the node at hand; the root stands at 0
    bool too_deep_ = false;
};

// The algorithms. Each gets the container's resolved size and returns its border-box size.
LayoutOutput flex_layout(Engine& engine, std::uint32_t index, const ContainerSize& size, bool perform_layout);
IntrinsicWidths flex_intrinsic_widths(Engine& engine, std::uint32_t index);
LayoutOutput grid_layout(Engine& engine, std::uint32_t index, const ContainerSize& size, bool perform_layout);
IntrinsicWidths grid_intrinsic_widths(Engine& engine, std::uint32_t index);

// Absolutely positioned child: the generic part of the placement.
struct AbsoluteResult {
    float x = 0.0f;  // border-box position relative to the containing block's origin
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    Edges<float> margin{};  // auto margins as 0
    bool x_from_static = false;
    bool y_from_static = false;
};
AbsoluteResult layout_absolute(Engine& engine, std::uint32_t child, float cb_w, float cb_h);

template <class StaticX, class StaticY>
void Engine::place_absolute(std::uint32_t child, float cb_x, float cb_y, float cb_w, float cb_h, StaticX static_x,
                            StaticY static_y) {
    AbsoluteResult r = layout_absolute(*this, child, cb_w, cb_h);
    float x = r.x_from_static ? static_x(r) : cb_x + r.x;
    float y = r.y_from_static ? static_y(r) : cb_y + r.y;
    set_layout(child, x, y, r.width, r.height);
}

}  // namespace vorlin_flexgrid::detail
