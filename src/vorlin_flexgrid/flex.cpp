// The flexbox algorithm: flex base sizes, line breaking, flexible lengths, cross sizes, alignment,
// and the intrinsic widths of a flex container.
#include <algorithm>
#include <cmath>
#include <vector>

#include "vorlin_flexgrid/detail/alignment.hpp"
#include "vorlin_flexgrid/detail/engine.hpp"

namespace vorlin_flexgrid::detail {

struct FlexItem {
    std::uint32_t node = 0;
    const Style* style = nullptr;
    // Flex-relative margins and their auto flags.
    float m_main_start = 0, m_main_end = 0, m_cross_start = 0, m_cross_end = 0;
    bool auto_main_start = false, auto_main_end = false, auto_cross_start = false, auto_cross_end = false;
    float pb_main = 0, pb_cross = 0;
    std::optional<float> size_main, size_cross;
    float min_main = 0, max_main = infinity, min_cross = 0, max_cross = infinity;
    std::optional<float> early_cross;  // stretched cross size known before the lines are sized
    Align align = Align::Stretch;
    bool min_main_auto = false;  // min width (rows) or min height (columns) auto

    float basis = 0, hypo_main = 0, target_main = 0;
    float factor = 0;         // flex grow or shrink factor, as the line grows or shrinks
    float scaled_shrink = 0;  // (basis - padding and border) * shrink factor, when it shrinks
    bool frozen = false;
    float violation = 0;
    float hypo_cross = 0, target_cross = 0;
    bool stretched = false;
    std::optional<float> baseline;  // from the item's top border edge
    float offset_main = 0;          // margin-box start from the line's main start, border box
    float offset_cross = 0;         // border-box offset from the line's cross start (top or left)

    float margins_main() const { return m_main_start + m_main_end; }
    float margins_cross() const { return m_cross_start + m_cross_end; }
    float outer_hypo_main() const { return hypo_main + margins_main(); }
    float outer_target_main() const { return target_main + margins_main(); }
};

struct FlexLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    float cross = 0;
    float position = 0;  // cross offset from the content box's cross start
    float max_ascent = 0;
};

// A flex layout's lists, kept between computations (see Scratch).
struct FlexBuffers {
    std::vector<FlexItem> items;
    std::vector<FlexLine> lines;
    std::vector<std::uint32_t> absolutes;
    std::vector<std::uint32_t> hidden;
};

Scratch::Scratch() = default;
Scratch::~Scratch() = default;

Scratch& Scratch::of_this_thread() {
    thread_local Scratch scratch;
    return scratch;
}

namespace {

using Item = FlexItem;
using Line = FlexLine;

bool row_direction(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
bool reversed_direction(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }

// Room for float error when summed sizes are compared with a limit.
constexpr float fit_epsilon = 1e-3f;

class FlexAlgorithm {
public:
    FlexAlgorithm(Engine& engine, std::uint32_t index, const ContainerSize& cs)
        : engine_(engine),
          index_(index),
          cs_(cs),
          s_(engine.style(index)),
          buffers_(acquire(engine.scratch())),
          items_(buffers_.items),
          lines_(buffers_.lines),
          absolutes_(buffers_.absolutes),
          hidden_(buffers_.hidden) {
        row_ = row_direction(s_.flex_direction);
        reverse_ = reversed_direction(s_.flex_direction);
        wrap_ = s_.flex_wrap != FlexWrap::NoWrap;
        wrap_reverse_ = s_.flex_wrap == FlexWrap::WrapReverse;
        pb_ = cs.padding + cs.border;
        inner_w_ = std::max(0.0f, cs.width - horizontal(pb_));
        if (cs.height) inner_h_ = std::max(0.0f, *cs.height - vertical(pb_));
        avail_h_ = inner_h_ ? AvailableSpace::definite(*inner_h_) : AvailableSpace::max_content();
        float col_gap = std::max(0.0f, resolve_or(s_.gap.width, inner_w_, 0));
        float row_gap = std::max(0.0f, resolve_or(s_.gap.height, inner_h_, 0));
        main_gap_ = row_ ? col_gap : row_gap;
        cross_gap_ = row_ ? row_gap : col_gap;
    }

    ~FlexAlgorithm() { --engine_.scratch().flex_depth; }
    FlexAlgorithm(const FlexAlgorithm&) = delete;
    FlexAlgorithm& operator=(const FlexAlgorithm&) = delete;

    LayoutOutput run(bool perform) {
        collect_items();
        for (Item& it : items_)
            determine_base_size(it);
        determine_main_size();
        break_lines();
        for (Line& line : lines_)
            resolve_flexible_lengths(line);
        for (Item& it : items_)
            determine_hypothetical_cross(it);
        size_lines();
        determine_cross_size();
        stretch_lines();
        for (Line& line : lines_) {
            // A measure reads only the first baseline, the vertical position of an item: it needs
            // no main-axis placement in a row and no cross-axis sizes or placement in a column.
            if (perform || row_) {
                for (std::size_t i = line.begin; i < line.end; ++i)
                    stretch_item(items_[i], line);
                align_cross(line);
            }
            if (perform || !row_) align_main(line);
        }
        position_lines();

        LayoutOutput out;
        out.width = cs_.width;
        out.height = row_ ? *inner_cross_ + vertical(pb_) : *inner_main_ + vertical(pb_);
        if (cs_.height) out.height = *cs_.height;
        out.first_baseline = container_baseline();
        if (perform) place_items(out.height);
        return out;
    }

private:
    // The lists of this nesting depth, emptied; the layouts of the children below take deeper ones.
    static FlexBuffers& acquire(Scratch& scratch) {
        if (scratch.flex_depth == scratch.flex.size()) scratch.flex.push_back(std::make_unique<FlexBuffers>());
        FlexBuffers& b = *scratch.flex[scratch.flex_depth++];
        b.items.clear();
        b.lines.clear();
        b.absolutes.clear();
        b.hidden.clear();
        return b;
    }

    LayoutInput child_input(std::optional<float> w, std::optional<float> h, AvailableSpace aw, bool perform) const {
        LayoutInput in;
        in.known_width = w;
        in.known_height = h;
        in.avail_width = aw;
        in.avail_height = avail_h_;
        in.pct_width = inner_w_;
        in.pct_height = inner_h_;
        in.perform_layout = perform;
        return in;
    }

    // The width a column item is laid out at: known when fixed or stretched early; else fit-content
    // in the container's width.
    LayoutInput column_input(const Item& it, std::optional<float> height, bool perform) const {
        std::optional<float> w;
        if (it.size_cross)
            w = clamp_size(*it.size_cross, it.min_cross, it.max_cross);
        else if (it.early_cross)
            w = it.early_cross;
        return child_input(w, height, AvailableSpace::definite(std::max(0.0f, inner_w_ - it.margins_cross())), perform);
    }

    void collect_items() {
        items_.reserve(engine_.children(index_).size());
        for (NodeId c : engine_.children(index_)) {
            const Style& cs = engine_.style(c.index);
            if (set_aside(c.index, cs, hidden_, absolutes_)) continue;
            Item& it = items_.emplace_back();  // built in place: an item is large
            it.node = c.index;
            it.style = &cs;
            const StyleFacts& f = engine_.facts(c.index);
            const Edges<float> margin = f.fixed_edges ? f.margin : resolve_margins(cs.margin, inner_w_);
            const Edges<Dimension>& m = cs.margin;
            Edges<float> pb =
                f.fixed_edges ? f.pb : resolve_edges(cs.padding, inner_w_) + resolve_edges(cs.border, inner_w_);
            std::optional<float> w = f.fixed_sizes ? f.size.width : resolve(cs.size.width, inner_w_);
            std::optional<float> h = f.fixed_sizes ? f.size.height : resolve(cs.size.height, inner_h_);
            MinMax mw = f.fixed_sizes ? f.min_max_width : resolve_min_max(cs.min_size.width, cs.max_size.width, inner_w_);
            MinMax mh =
                f.fixed_sizes ? f.min_max_height : resolve_min_max(cs.min_size.height, cs.max_size.height, inner_h_);
            if (w) w = std::max(*w, horizontal(pb));
            if (h) h = std::max(*h, vertical(pb));
            if (row_) {
                it.m_main_start = reverse_ ? margin.right : margin.left;
                it.m_main_end = reverse_ ? margin.left : margin.right;
                it.auto_main_start = reverse_ ? m.right.is_auto() : m.left.is_auto();
                it.auto_main_end = reverse_ ? m.left.is_auto() : m.right.is_auto();
                it.m_cross_start = margin.top;
                it.m_cross_end = margin.bottom;
                it.auto_cross_start = m.top.is_auto();
                it.auto_cross_end = m.bottom.is_auto();
                it.pb_main = horizontal(pb);
                it.pb_cross = vertical(pb);
                it.size_main = w;
                it.size_cross = h;
                it.min_main = mw.min;
                it.max_main = mw.max;
                it.min_cross = mh.min;
                it.max_cross = mh.max;
                it.min_main_auto = cs.min_size.width.is_auto();
            } else {
                it.m_main_start = reverse_ ? margin.bottom : margin.top;
                it.m_main_end = reverse_ ? margin.top : margin.bottom;
                it.auto_main_start = reverse_ ? m.bottom.is_auto() : m.top.is_auto();
                it.auto_main_end = reverse_ ? m.top.is_auto() : m.bottom.is_auto();
                it.m_cross_start = margin.left;
                it.m_cross_end = margin.right;
                it.auto_cross_start = m.left.is_auto();
                it.auto_cross_end = m.right.is_auto();
                it.pb_main = vertical(pb);
                it.pb_cross = horizontal(pb);
                it.size_main = h;
                it.size_cross = w;
                it.min_main = mh.min;
                it.max_main = mh.max;
                it.min_cross = mw.min;
                it.max_cross = mw.max;
                it.min_main_auto = cs.min_size.height.is_auto();
            }
            it.align = cs.align_self == Align::Normal ? s_.align_items : cs.align_self;
            if (it.align == Align::Normal) it.align = Align::Stretch;
            // Baseline alignment is along the block axis only: in a column it places as flex-start.
            if (!row_ && it.align == Align::Baseline) it.align = Align::FlexStart;
            any_baseline_ |= it.align == Align::Baseline;
            std::optional<float> inner_cross = row_ ? inner_h_ : std::optional<float>(inner_w_);
            if (!wrap_ && inner_cross && it.align == Align::Stretch && !it.size_cross && !it.auto_cross_start &&
                !it.auto_cross_end)
                it.early_cross =
                    std::max(it.pb_cross, clamp_size(*inner_cross - it.margins_cross(), it.min_cross, it.max_cross));
        }
    }

    // The item's content height, laid out at its cross size (column containers), its own height,
    // min and max height unapplied.
    float content_height(const Item& it) {
        LayoutInput in = column_input(it, std::nullopt, false);
        in.content_height = true;
        return engine_.compute(it.node, in).height;
    }

    void determine_base_size(Item& it) {
        const Style& cs = *it.style;
        std::optional<float> inner_main = row_ ? std::optional<float>(inner_w_) : inner_h_;
        std::optional<float> basis;
        if (cs.flex_basis.kind == Dimension::Kind::Points)
            basis = cs.flex_basis.value;
        else if (cs.flex_basis.kind == Dimension::Kind::Percent && inner_main)
            basis = cs.flex_basis.value * *inner_main;
        if (!basis && it.size_main) basis = it.size_main;
        std::optional<float> column_content;  // a column item's content height, laid out once
        if (!basis) {
            if (row_)
                basis = engine_.intrinsic_widths(it.node).max_content;
            else
                basis = column_content = content_height(it);
        }
        it.basis = std::max(*basis, it.pb_main);

        if (it.min_main_auto) {
            float content = row_ ? engine_.intrinsic_widths(it.node).min_content
                                 : column_content ? *column_content : content_height(it);
            content = std::min(content, it.max_main);
            if (it.size_main) content = std::min(content, std::min(*it.size_main, it.max_main));
            it.min_main = content;
        }
        it.hypo_main = std::max(it.pb_main, clamp_size(it.basis, it.min_main, it.max_main));
    }

    void determine_main_size() {
        if (row_) {
            inner_main_ = inner_w_;
            return;
        }
        if (inner_h_) {
            inner_main_ = inner_h_;
            return;
        }
        // An auto-height column: its content, clamped by its min and max height. Lines break at the
        // max height.
        float pb = vertical(pb_);
        float limit = std::isfinite(cs_.max_height) ? std::max(0.0f, cs_.max_height - pb) : infinity;
        break_lines_at(limit);
        float content = 0;
        for (const Line& line : lines_) {
            float sum = 0;
            for (std::size_t i = line.begin; i < line.end; ++i)
                sum += items_[i].outer_hypo_main();
            if (line.end > line.begin) sum += main_gap_ * static_cast<float>(line.end - line.begin - 1);
            content = std::max(content, sum);
        }
        inner_main_ = finish_height(cs_, content) - pb;
    }

    void break_lines_at(float limit) {
        lines_.clear();
        Line line;
        float sum = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            float outer = items_[i].outer_hypo_main();
            if (wrap_ && i > line.begin && sum + main_gap_ + outer > limit + fit_epsilon) {
                line.end = i;
                lines_.push_back(line);
                line = Line{};
                line.begin = i;
                sum = outer;
            } else {
                sum += (i > line.begin ? main_gap_ : 0.0f) + outer;
            }
        }
        line.end = items_.size();
        lines_.push_back(line);
    }

    void break_lines() {
        if (!lines_.empty()) return;  // already broken while sizing an auto-height column
        break_lines_at(*inner_main_);
    }

    void resolve_flexible_lengths(Line& line) {
        if (line.end == line.begin) return;
        float gaps = main_gap_ * static_cast<float>(line.end - line.begin - 1);
        float sum_hypo = 0;
        for (std::size_t i = line.begin; i < line.end; ++i)
            sum_hypo += items_[i].outer_hypo_main();
        bool grow = sum_hypo < *inner_main_ - gaps;
        bool any_unfrozen = false;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items_[i];
            it.factor = grow ? it.style->flex_grow : it.style->flex_shrink;
            it.frozen = it.factor == 0 || (grow && it.basis > it.hypo_main) || (!grow && it.basis < it.hypo_main);
            it.target_main = it.frozen ? it.hypo_main : it.basis;
            any_unfrozen |= !it.frozen;
            // Fixed through the loop below: the basis and the factor do not change.
            if (!grow) it.scaled_shrink = (it.basis - it.pb_main) * it.factor;
        }
        if (!any_unfrozen) return;
        // Each round: the free space and the sums of the unfrozen items' factors in one pass, then
        // their targets, clamped, in another (the sums in item order, as the rounds always took them).
        float initial_free = 0;  // before any item flexed: the first round's free space
        for (bool first = true;; first = false) {
            any_unfrozen = false;
            float used = gaps, sum_factors = 0, sum_scaled = 0;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const Item& it = items_[i];
                used += (it.frozen ? it.target_main : it.basis) + it.margins_main();
                if (it.frozen) continue;
                any_unfrozen = true;
                sum_factors += it.factor;
                if (!grow) sum_scaled += it.scaled_shrink;
            }
            if (!any_unfrozen) break;
            float remaining = *inner_main_ - used;
            if (first) initial_free = remaining;
            if (sum_factors < 1) {
                float scaled = initial_free * sum_factors;
                if (std::abs(scaled) < std::abs(remaining)) remaining = scaled;
            }
            float total_violation = 0;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                Item& it = items_[i];
                if (it.frozen) continue;
                float target;
                if (grow)
                    target = sum_factors > 0 && remaining != 0 ? it.basis + remaining * (it.factor / sum_factors) : it.basis;
                else
                    target = sum_scaled > 0 && remaining != 0 ? it.basis + remaining * (it.scaled_shrink / sum_scaled)
                                                              : it.basis;
                float clamped = std::max(it.pb_main, clamp_size(target, it.min_main, it.max_main));
                it.violation = clamped - target;
                it.target_main = clamped;
                total_violation += it.violation;
            }
            for (std::size_t i = line.begin; i < line.end; ++i) {
                Item& it = items_[i];
                if (it.frozen) continue;
                // Not-a-number sizes (from non-finite styles) freeze at once: the loop must end.
                if (total_violation == 0 || std::isnan(total_violation) || (total_violation > 0 && it.violation > 0) ||
                    (total_violation < 0 && it.violation < 0))
                    it.frozen = true;
            }
        }
    }

    void determine_hypothetical_cross(Item& it) {
        LayoutOutput out;
        if (row_) {
            std::optional<float> h = it.early_cross;
            out = engine_.compute(it.node,
                                  child_input(it.target_main, h, AvailableSpace::definite(it.target_main), false));
            it.hypo_cross = out.height;
        } else {
            out = engine_.compute(it.node, column_input(it, it.target_main, false));
            it.hypo_cross = out.width;
        }
        it.baseline = out.first_baseline;
    }

    float item_baseline(const Item& it, float height) const { return it.baseline ? *it.baseline : height; }

    // The distance from the item's outer cross-start edge to its baseline. Under wrap-reverse the
    // cross start is the bottom, and the baseline is measured from there.
    float baseline_ascent(const Item& it) const {
        float b = item_baseline(it, it.hypo_cross);
        if (wrap_reverse_) return it.m_cross_end + (it.hypo_cross - b);
        return it.m_cross_start + b;
    }

    void size_lines() {
        std::optional<float> inner_cross = row_ ? inner_h_ : std::optional<float>(inner_w_);
        for (Line& line : lines_) {
            float max_outer = 0, max_ascent = 0, max_descent = 0;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const Item& it = items_[i];
                float outer = it.hypo_cross + it.margins_cross();
                if (row_ && it.align == Align::Baseline && !it.auto_cross_start && !it.auto_cross_end) {
                    float ascent = baseline_ascent(it);
                    max_ascent = std::max(max_ascent, ascent);
                    max_descent = std::max(max_descent, outer - ascent);
                } else {
                    max_outer = std::max(max_outer, outer);
                }
            }
            line.max_ascent = max_ascent;
            line.cross = std::max(max_outer, max_ascent + max_descent);
            if (!wrap_ && inner_cross)
                line.cross = *inner_cross;
            else if (!wrap_ && row_) {
                float pb = vertical(pb_);
                line.cross = std::max(0.0f, clamp_size(line.cross, cs_.min_height - pb, cs_.max_height - pb));
            }
        }
    }

    void determine_cross_size() {
        if (!row_) {
            inner_cross_ = inner_w_;
            return;
        }
        if (inner_h_) {
            inner_cross_ = inner_h_;
            return;
        }
        float sum = 0;
        for (const Line& line : lines_)
            sum += line.cross;
        sum += cross_gap_ * static_cast<float>(lines_.size() - 1);
        inner_cross_ = finish_height(cs_, sum) - vertical(pb_);
    }

    void stretch_lines() {
        if (!wrap_) return;
        if (s_.align_content != Distribute::Normal && s_.align_content != Distribute::Stretch) return;
        float sum = 0;
        for (const Line& line : lines_)
            sum += line.cross;
        float free = *inner_cross_ - sum - cross_gap_ * static_cast<float>(lines_.size() - 1);
        if (free <= 0) return;
        float extra = free / static_cast<float>(lines_.size());
        for (Line& line : lines_)
            line.cross += extra;
    }

    void stretch_item(Item& it, const Line& line) {
        if (it.align == Align::Stretch && !it.size_cross && !it.auto_cross_start && !it.auto_cross_end) {
            it.target_cross =
                std::max(it.pb_cross, clamp_size(line.cross - it.margins_cross(), it.min_cross, it.max_cross));
            it.stretched = true;
        } else {
            it.target_cross = it.hypo_cross;
        }
    }

    void align_main(const Line& line) {
        std::size_t n = line.end - line.begin;
        if (n == 0) return;
        float used = main_gap_ * static_cast<float>(n - 1);
        std::size_t auto_margins = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& it = items_[i];
            used += it.outer_target_main();
            auto_margins += (it.auto_main_start ? 1 : 0) + (it.auto_main_end ? 1 : 0);
        }
        float free = *inner_main_ - used;
        Distribution d;
        float per_auto = 0;
        if (auto_margins > 0 && free > 0) {
            per_auto = free / static_cast<float>(auto_margins);
        } else {
            d = distribute(s_.justify_content, free, n, reverse_);
        }
        float pos = d.leading;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items_[i];
            if (it.auto_main_start) it.m_main_start = per_auto;
            if (it.auto_main_end) it.m_main_end = per_auto;
            pos += it.m_main_start;
            it.offset_main = pos;
            pos += it.target_main + it.m_main_end + main_gap_ + d.between;
        }
    }

    void align_cross(Line& line) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items_[i];
            float free = line.cross - it.target_cross - it.margins_cross();
            float offset = 0;
            if (it.auto_cross_start || it.auto_cross_end) {
                if (free > 0) {
                    if (it.auto_cross_start && it.auto_cross_end)
                        offset = free / 2;
                    else if (it.auto_cross_start)
                        offset = free;
                }
            } else {
                switch (it.align) {
                    case Align::Normal:
                    case Align::Stretch:
                    case Align::FlexStart:
                        offset = wrap_reverse_ ? free : 0;
                        break;
                    case Align::FlexEnd:
                        offset = wrap_reverse_ ? 0 : free;
                        break;
                    case Align::Start:
                        offset = 0;
                        break;
                    case Align::End:
                        offset = free;
                        break;
                    case Align::Center:
                        offset = free / 2;
                        break;
                    case Align::Baseline:
                        offset = line.max_ascent - baseline_ascent(it);
                        if (wrap_reverse_) offset = free - offset;
                        break;
                }
            }
            it.offset_cross = offset + it.m_cross_start;
        }
    }

    void position_lines() {
        float sum = 0;
        for (const Line& line : lines_)
            sum += line.cross;
        float free = *inner_cross_ - sum - cross_gap_ * static_cast<float>(lines_.size() - 1);
        Distribution d;
        if (wrap_) d = distribute(s_.align_content, free, lines_.size(), false);
        float pos = d.leading;
        for (Line& line : lines_) {
            line.position = pos;
            pos += line.cross + cross_gap_ + d.between;
        }
        if (wrap_reverse_)
            for (Line& line : lines_)
                line.position = *inner_cross_ - line.position - line.cross;
    }

    // Border-box position of an item in the container's border-box space.
    std::pair<float, float> item_position(const Item& it, const Line& line) const {
        float main = reverse_ ? *inner_main_ - it.offset_main - it.target_main : it.offset_main;
        float cross = line.position + it.offset_cross;
        if (row_) return {pb_.left + main, pb_.top + cross};
        return {pb_.left + cross, pb_.top + main};
    }

    // From the physically first line: the first baseline-aligned item, else the first item.
    std::optional<float> container_baseline() const {
        if (items_.empty()) return std::nullopt;
        const Line& line = wrap_reverse_ ? lines_.back() : lines_.front();
        std::size_t n = line.end - line.begin;
        auto physical = [&](std::size_t k) { return reverse_ ? line.end - 1 - k : line.begin + k; };
        std::size_t pick = physical(0);
        if (row_ && any_baseline_)
            for (std::size_t k = 0; k < n; ++k)
                if (items_[physical(k)].align == Align::Baseline) {
                    pick = physical(k);
                    break;
                }
        const Item& it = items_[pick];
        float height = row_ ? it.target_cross : it.target_main;
        return item_position(it, line).second + item_baseline(it, height);
    }

    void place_items(float height) {
        for (const Line& line : lines_) {
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const Item& it = items_[i];
                LayoutInput in;
                if (row_) {
                    in = child_input(it.target_main,
                                     it.stretched ? std::optional<float>(it.target_cross) : it.early_cross,
                                     AvailableSpace::definite(it.target_main), true);
                } else {
                    in = column_input(it, it.target_main, true);
                    if (it.stretched) in.known_width = it.target_cross;
                }
                LayoutOutput out = engine_.compute(it.node, in);
                auto [x, y] = item_position(it, line);
                if (!engine_.facts(it.node).auto_insets) offset_relative(it.style->inset, inner_w_, inner_h_, x, y);
                engine_.set_layout(it.node, x, y, out.width, out.height);
            }
        }
        for (std::uint32_t h : hidden_)
            engine_.hide_subtree(h);
        place_absolutes(height);
    }

    void place_absolutes(float height) {
        const Edges<float>& border = cs_.border;
        float cb_w = cs_.width - horizontal(border);
        float cb_h = height - vertical(border);
        float inner_h = height - vertical(pb_);
        for (std::uint32_t child : absolutes_) {
            const Style& cs = engine_.style(child);
            Align align = cs.align_self == Align::Normal ? s_.align_items : cs.align_self;
            // Along the main axis: as justify-content places a lone item.
            auto main_offset = [&](float free) {
                switch (s_.justify_content) {
                    case Distribute::FlexEnd:
                        return free;
                    case Distribute::Start:
                        return reverse_ ? free : 0.0f;
                    case Distribute::End:
                        return reverse_ ? 0.0f : free;
                    case Distribute::Center:
                    case Distribute::SpaceAround:
                    case Distribute::SpaceEvenly:
                        return free / 2;
                    default:
                        return 0.0f;
                }
            };
            auto cross_offset = [&](float free) {
                switch (align) {
                    case Align::FlexEnd:
                        return wrap_reverse_ ? 0.0f : free;
                    case Align::End:
                        return free;
                    case Align::Start:
                    case Align::Baseline:
                        return 0.0f;
                    case Align::Center:
                        return free / 2;
                    default:
                        return wrap_reverse_ ? free : 0.0f;
                }
            };
            auto static_x = [&](const AbsoluteResult& r) {
                float outer = r.width + r.margin.left + r.margin.right;
                float free = inner_w_ - outer;
                float off = row_ ? main_offset(free) : cross_offset(free);
                if (row_ && reverse_) off = free - off;
                return pb_.left + off + r.margin.left;
            };
            auto static_y = [&](const AbsoluteResult& r) {
                float outer = r.height + r.margin.top + r.margin.bottom;
                float free = inner_h - outer;
                float off = row_ ? cross_offset(free) : main_offset(free);
                if (!row_ && reverse_) off = free - off;
                return pb_.top + off + r.margin.top;
            };
            engine_.place_absolute(child, border.left, border.top, cb_w, cb_h, static_x, static_y);
        }
    }

    Engine& engine_;
    std::uint32_t index_;
    const ContainerSize& cs_;
    const Style& s_;
    bool row_ = true, reverse_ = false, wrap_ = false, wrap_reverse_ = false;
    bool any_baseline_ = false;  // some item is baseline-aligned
    Edges<float> pb_{};
    float inner_w_ = 0;
    std::optional<float> inner_h_;
    AvailableSpace avail_h_;  // the children's height space
    float main_gap_ = 0, cross_gap_ = 0;
    std::optional<float> inner_main_, inner_cross_;
    FlexBuffers& buffers_;
    std::vector<Item>& items_;
    std::vector<Line>& lines_;
    std::vector<std::uint32_t>& absolutes_;
    std::vector<std::uint32_t>& hidden_;
};

}  // namespace

LayoutOutput flex_layout(Engine& engine, std::uint32_t index, const ContainerSize& size, bool perform_layout) {
    FlexAlgorithm algorithm(engine, index, size);
    return algorithm.run(perform_layout);
}

namespace {

// One item's numbers for the intrinsic main size of a row container.
struct IntrinsicItem {
    float margins = 0;
    float contribution[2] = {0, 0};  // min-content, max-content (border box)
};

}  // namespace

namespace {

// A wrapping column with a fixed height (or max height): its items break into columns at that height,
// and its max-content width is the sum of the columns' widths.
std::optional<float> column_wrap_max_content(Engine& engine, std::uint32_t index, const Style& s) {
    Edges<float> pb = resolve_edges(s.padding, std::nullopt) + resolve_edges(s.border, std::nullopt);
    std::optional<float> limit = resolve(s.size.height, std::nullopt);
    if (!limit) limit = resolve(s.max_size.height, std::nullopt);
    if (!limit) return std::nullopt;
    float inner = std::max(0.0f, *limit - vertical(pb));
    float row_gap = std::max(0.0f, resolve_or(s.gap.height, std::nullopt, 0));
    float col_gap = std::max(0.0f, resolve_or(s.gap.width, std::nullopt, 0));
    float total = 0, line_width = 0, line_height = 0;
    bool line_empty = true;
    int lines = 0;
    for (NodeId c : engine.children(index)) {
        const Style& cs = engine.style(c.index);
        if (cs.display == Display::None || cs.position == Position::Absolute) continue;
        IntrinsicWidths contribution = engine.width_contribution(c.index);
        Edges<float> m = resolve_margins(cs.margin, std::nullopt);
        LayoutInput in;
        in.known_width = std::max(0.0f, contribution.max_content - m.left - m.right);
        float height = engine.compute(c.index, in).height;
        if (cs.flex_basis.kind == Dimension::Kind::Points) {
            MinMax mh = resolve_min_max(cs.min_size.height, cs.max_size.height, std::nullopt);
            height = clamp_size(cs.flex_basis.value, mh.min, mh.max);
        }
        float outer = height + m.top + m.bottom;
        if (!line_empty && line_height + row_gap + outer > inner + 1e-3f) {
            total += line_width;
            ++lines;
            line_width = line_height = 0;
            line_empty = true;
        }
        line_height += (line_empty ? 0.0f : row_gap) + outer;
        line_width = std::max(line_width, contribution.max_content);
        line_empty = false;
    }
    if (!line_empty) {
        total += line_width;
        ++lines;
    }
    if (lines > 1) total += col_gap * static_cast<float>(lines - 1);
    return total;
}

}  // namespace

IntrinsicWidths flex_intrinsic_widths(Engine& engine, std::uint32_t index) {
    const Style& s = engine.style(index);
    bool row = row_direction(s.flex_direction);
    bool wrap = s.flex_wrap != FlexWrap::NoWrap;
    IntrinsicWidths sum;
    std::optional<float> columns;
    if (!row && wrap) columns = column_wrap_max_content(engine, index, s);
    std::size_t row_items = 0;
    for (NodeId c : engine.children(index)) {
        const Style& cs = engine.style(c.index);
        if (cs.display == Display::None || cs.position == Position::Absolute) continue;
        if (!row) {
            IntrinsicWidths contribution = engine.width_contribution(c.index);
            sum.min_content = std::max(sum.min_content, contribution.min_content);
            sum.max_content = std::max(sum.max_content, contribution.max_content);
            continue;
        }
        IntrinsicItem it;
        const StyleFacts& f = engine.facts(c.index);
        Edges<float> m = f.fixed_edges ? f.margin : resolve_margins(cs.margin, std::nullopt);
        it.margins = m.left + m.right;
        float pb = horizontal(f.fixed_edges ? f.pb
                                            : resolve_edges(cs.padding, std::nullopt) + resolve_edges(cs.border, std::nullopt));
        IntrinsicWidths iw = engine.intrinsic_widths(c.index);
        std::optional<float> preferred = resolve(cs.size.width, std::nullopt);
        if (preferred) preferred = std::max(*preferred, pb);
        MinMax mm = resolve_min_max(cs.min_size.width, cs.max_size.width, std::nullopt);
        float min = mm.min;
        if (cs.min_size.width.is_auto()) {
            float content = std::min(iw.min_content, mm.max);
            min = preferred ? std::min(content, std::min(*preferred, mm.max)) : content;
        }
        float basis;
        if (cs.flex_basis.kind == Dimension::Kind::Points)
            basis = cs.flex_basis.value;
        else if (preferred)
            basis = *preferred;
        else
            basis = iw.max_content;
        basis = std::max(basis, pb);
        // The item's width (else its content), held to its flex base size on the sides it cannot
        // flex past, then to its min and max.
        float content[2] = {iw.min_content, iw.max_content};
        for (int k = 0; k < 2; ++k) {
            float c = preferred ? *preferred : content[k];
            if (cs.flex_grow == 0) c = std::min(c, basis);
            if (cs.flex_shrink == 0) c = std::max(c, basis);
            it.contribution[k] = std::max(pb, clamp_size(c, min, mm.max));
        }
        // Summed in item order, the gaps after.
        ++row_items;
        sum.max_content += it.contribution[1] + it.margins;
        if (wrap)
            sum.min_content = std::max(sum.min_content, it.contribution[0] + it.margins);
        else
            sum.min_content += it.contribution[0] + it.margins;
    }
    if (row && row_items > 0) {
        float gaps = std::max(0.0f, resolve_or(s.gap.width, std::nullopt, 0)) * static_cast<float>(row_items - 1);
        sum.max_content += gaps;
        if (!wrap) sum.min_content += gaps;
    }
    if (columns) sum.max_content = *columns;
    sum.max_content = std::max(sum.max_content, sum.min_content);
    const StyleFacts& f = engine.facts(index);
    Edges<float> pb =
        f.fixed_edges ? f.pb : resolve_edges(s.padding, std::nullopt) + resolve_edges(s.border, std::nullopt);
    sum.min_content += horizontal(pb);
    sum.max_content += horizontal(pb);
    return sum;
}

}  // namespace vorlin_flexgrid::detail
