// Reading CSS declarations into a layout Style: lengths, keywords, grid track lists and placements.
#include "vorlin_flexgrid/css_style.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace vorlin_flexgrid::css_style {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Splits at top-level white space (not inside parentheses).
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> out;
    int depth = 0;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        char c = i < s.size() ? s[i] : ' ';
        if (c == '(') ++depth;
        if (c == ')') --depth;
        bool space = (c == ' ' || c == '\t' || c == '\n') && depth == 0;
        if (space) {
            if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
    }
    return out;
}

// Splits at top-level commas.
std::vector<std::string_view> split_commas(std::string_view s) {
    std::vector<std::string_view> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(')
            ++depth;
        else if (s[i] == ')')
            --depth;
        else if (s[i] == ',' && depth == 0) {
            out.push_back(trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    out.push_back(trim(s.substr(start)));
    return out;
}

std::optional<float> parse_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return static_cast<float>(v);
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A number followed by the unit (an empty unit allows only 0).
std::optional<float> number_with_unit(std::string_view s, std::string_view unit) {
    if (!ends_with(s, unit)) return std::nullopt;
    return parse_number(s.substr(0, s.size() - unit.size()));
}

std::optional<Dimension> parse_length_percentage(std::string_view s) {
    if (auto v = number_with_unit(s, "px")) return Dimension::points(*v);
    if (auto v = number_with_unit(s, "%")) return Dimension::percent(*v / 100.0f);
    if (auto v = parse_number(s); v && *v == 0) return Dimension::points(0);
    return std::nullopt;
}

std::optional<Dimension> parse_dimension(std::string_view s, bool allow_auto, bool allow_none) {
    if (allow_auto && s == "auto") return Dimension::auto_();
    if (allow_none && s == "none") return Dimension::auto_();
    return parse_length_percentage(s);
}

// One to four values in the order top, right, bottom, left.
template <class Parse>
std::optional<Edges<Dimension>> parse_edges(std::string_view value, Parse parse) {
    auto words = split_words(value);
    if (words.empty() || words.size() > 4) return std::nullopt;
    std::vector<Dimension> v;
    for (auto w : words) {
        auto d = parse(w);
        if (!d) return std::nullopt;
        v.push_back(*d);
    }
    Dimension top = v[0];
    Dimension right = v.size() > 1 ? v[1] : top;
    Dimension bottom = v.size() > 2 ? v[2] : top;
    Dimension left = v.size() > 3 ? v[3] : right;
    return Edges<Dimension>{left, right, top, bottom};
}

std::optional<Align> parse_align(std::string_view s) {
    if (s == "normal" || s == "auto") return Align::Normal;
    if (s == "start") return Align::Start;
    if (s == "end") return Align::End;
    if (s == "flex-start") return Align::FlexStart;
    if (s == "flex-end") return Align::FlexEnd;
    if (s == "center") return Align::Center;
    if (s == "baseline") return Align::Baseline;
    if (s == "stretch") return Align::Stretch;
    return std::nullopt;
}

std::optional<Distribute> parse_distribute(std::string_view s) {
    if (s == "normal") return Distribute::Normal;
    if (s == "start") return Distribute::Start;
    if (s == "end") return Distribute::End;
    if (s == "flex-start") return Distribute::FlexStart;
    if (s == "flex-end") return Distribute::FlexEnd;
    if (s == "center") return Distribute::Center;
    if (s == "stretch") return Distribute::Stretch;
    if (s == "space-between") return Distribute::SpaceBetween;
    if (s == "space-around") return Distribute::SpaceAround;
    if (s == "space-evenly") return Distribute::SpaceEvenly;
    return std::nullopt;
}

std::optional<TrackBreadth> parse_breadth(std::string_view s) {
    if (s == "auto") return TrackBreadth::auto_();
    if (s == "min-content") return TrackBreadth::min_content();
    if (s == "max-content") return TrackBreadth::max_content();
    if (auto v = number_with_unit(s, "fr"); v && *v >= 0) return TrackBreadth::fr(*v);
    if (auto v = number_with_unit(s, "px"); v && *v >= 0) return TrackBreadth::points(*v);
    if (auto v = number_with_unit(s, "%"); v && *v >= 0) return TrackBreadth::percent(*v / 100.0f);
    if (auto v = parse_number(s); v && *v == 0) return TrackBreadth::points(0);
    return std::nullopt;
}

std::optional<std::string_view> function_args(std::string_view s, std::string_view name) {
    if (s.size() < name.size() + 2 || s.substr(0, name.size()) != name || s[name.size()] != '(' || s.back() != ')')
        return std::nullopt;
    return s.substr(name.size() + 1, s.size() - name.size() - 2);
}

std::optional<TrackSize> parse_track_size(std::string_view s) {
    if (auto args = function_args(s, "minmax")) {
        auto parts = split_commas(*args);
        if (parts.size() != 2) return std::nullopt;
        auto lo = parse_breadth(parts[0]);
        auto hi = parse_breadth(parts[1]);
        // An fr minimum is invalid.
        if (!lo || !hi || lo->kind == TrackBreadth::Kind::Fr) return std::nullopt;
        return TrackSize::minmax(*lo, *hi);
    }
    auto b = parse_breadth(s);
    if (!b) return std::nullopt;
    return TrackSize::single(*b);
}

std::optional<std::vector<TrackEntry>> parse_track_list(std::string_view value) {
    std::vector<TrackEntry> out;
    if (value == "none") return out;
    bool has_auto_repeat = false;
    for (auto word : split_words(value)) {
        if (auto args = function_args(word, "repeat")) {
            std::string_view a = *args;
            auto comma = a.find(',');
            if (comma == std::string_view::npos) return std::nullopt;
            std::string_view count = trim(a.substr(0, comma));
            TrackEntry e;
            if (count == "auto-fill")
                e.repeat = TrackEntry::Repeat::AutoFill;
            else if (count == "auto-fit")
                e.repeat = TrackEntry::Repeat::AutoFit;
            else {
                auto n = parse_number(count);
                if (!n || *n < 1 || *n != std::floor(*n)) return std::nullopt;
                e.repeat = TrackEntry::Repeat::Count;
                e.count = static_cast<std::uint32_t>(std::min(*n, 100000.0f));
            }
            if (e.repeat != TrackEntry::Repeat::Count) {
                if (has_auto_repeat) return std::nullopt;
                has_auto_repeat = true;
            }
            for (auto t : split_words(a.substr(comma + 1))) {
                auto ts = parse_track_size(t);
                if (!ts) return std::nullopt;
                e.tracks.push_back(*ts);
            }
            if (e.tracks.empty()) return std::nullopt;
            out.push_back(std::move(e));
            continue;
        }
        auto ts = parse_track_size(word);
        if (!ts) return std::nullopt;
        out.push_back(TrackEntry::single(*ts));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<GridLine> parse_grid_line(std::string_view s) {
    s = trim(s);
    if (s == "auto") return GridLine::auto_();
    auto words = split_words(s);
    if (words.size() == 2 && words[0] == "span") {
        auto n = parse_number(words[1]);
        if (!n || *n < 1 || *n != std::floor(*n)) return std::nullopt;
        return GridLine::span(static_cast<std::int32_t>(std::min(*n, 1e6f)));
    }
    if (words.size() == 1) {
        auto n = parse_number(words[0]);
        if (!n || *n == 0 || *n != std::floor(*n)) return std::nullopt;
        return GridLine::line(static_cast<std::int32_t>(std::clamp(*n, -1e6f, 1e6f)));
    }
    return std::nullopt;
}

std::optional<GridPlacement> parse_placement(std::string_view value) {
    auto slash = value.find('/');
    auto start = parse_grid_line(value.substr(0, slash));
    if (!start) return std::nullopt;
    GridPlacement p{*start, GridLine::auto_()};
    if (slash != std::string_view::npos) {
        auto end = parse_grid_line(value.substr(slash + 1));
        if (!end) return std::nullopt;
        p.end = *end;
    }
    return p;
}

// `border` and `border-<side>`: a width, optionally with a style and a colour that only paint.
std::optional<Dimension> parse_border_shorthand(std::string_view value) {
    std::optional<Dimension> width;
    for (auto w : split_words(value)) {
        if (auto d = parse_length_percentage(w); d && d->kind == Dimension::Kind::Points) {
            if (width) return std::nullopt;
            width = d;
        }
    }
    return width;
}

}  // namespace

Result<void> apply_declaration(Style& style, std::string_view property, std::string_view value) {
    value = trim(value);
    Style s = style;
    auto bad = [] { return fail(ErrorKind::UnsupportedBehavior); };
    auto dim = [&](Dimension& target, bool allow_auto, bool allow_none) -> bool {
        auto d = parse_dimension(value, allow_auto, allow_none);
        if (!d) return false;
        target = *d;
        return true;
    };
    auto non_negative = [&](Dimension& target) -> bool {
        auto d = parse_length_percentage(value);
        if (!d || d->value < 0) return false;
        target = *d;
        return true;
    };
    auto keyword = [&](auto parse, auto& target) -> bool {
        auto k = parse(value);
        if (!k) return false;
        target = *k;
        return true;
    };
    bool ok = true;
    if (property == "display") {
        if (value == "flex")
            s.display = Display::Flex;
        else if (value == "grid")
            s.display = Display::Grid;
        else if (value == "none")
            s.display = Display::None;
        else
            ok = false;
    } else if (property == "position") {
        if (value == "relative")
            s.position = Position::Relative;
        else if (value == "absolute")
            s.position = Position::Absolute;
        else
            ok = false;
    } else if (property == "box-sizing") {
        ok = value == "border-box";
    } else if (property == "border-style") {
        ok = value == "solid" || value == "none";
        if (value == "none") s.border = {};
    } else if (property == "left")
        ok = dim(s.inset.left, true, false);
    else if (property == "right")
        ok = dim(s.inset.right, true, false);
    else if (property == "top")
        ok = dim(s.inset.top, true, false);
    else if (property == "bottom")
        ok = dim(s.inset.bottom, true, false);
    else if (property == "width")
        ok = dim(s.size.width, true, false) && s.size.width.value >= 0;
    else if (property == "height")
        ok = dim(s.size.height, true, false) && s.size.height.value >= 0;
    else if (property == "min-width")
        ok = dim(s.min_size.width, true, false) && s.min_size.width.value >= 0;
    else if (property == "min-height")
        ok = dim(s.min_size.height, true, false) && s.min_size.height.value >= 0;
    else if (property == "max-width")
        ok = dim(s.max_size.width, false, true) && s.max_size.width.value >= 0;
    else if (property == "max-height")
        ok = dim(s.max_size.height, false, true) && s.max_size.height.value >= 0;
    else if (property == "margin") {
        auto e = parse_edges(value, [](std::string_view w) { return parse_dimension(w, true, false); });
        if (e) s.margin = *e;
        ok = e.has_value();
    } else if (property == "margin-left")
        ok = dim(s.margin.left, true, false);
    else if (property == "margin-right")
        ok = dim(s.margin.right, true, false);
    else if (property == "margin-top")
        ok = dim(s.margin.top, true, false);
    else if (property == "margin-bottom")
        ok = dim(s.margin.bottom, true, false);
    else if (property == "padding" || property == "border-width") {
        auto e = parse_edges(value, [](std::string_view w) -> std::optional<Dimension> {
            auto d = parse_length_percentage(w);
            if (!d || d->value < 0) return std::nullopt;
            return d;
        });
        if (e) (property == "padding" ? s.padding : s.border) = *e;
        ok = e.has_value();
    } else if (property == "padding-left")
        ok = non_negative(s.padding.left);
    else if (property == "padding-right")
        ok = non_negative(s.padding.right);
    else if (property == "padding-top")
        ok = non_negative(s.padding.top);
    else if (property == "padding-bottom")
        ok = non_negative(s.padding.bottom);
    else if (property == "border-left-width")
        ok = non_negative(s.border.left);
    else if (property == "border-right-width")
        ok = non_negative(s.border.right);
    else if (property == "border-top-width")
        ok = non_negative(s.border.top);
    else if (property == "border-bottom-width")
        ok = non_negative(s.border.bottom);
    else if (property == "border" || property == "border-left" || property == "border-right" ||
             property == "border-top" || property == "border-bottom") {
        auto w = parse_border_shorthand(value);
        ok = w.has_value() && w->value >= 0;
        if (ok) {
            if (property == "border")
                s.border = {*w, *w, *w, *w};
            else if (property == "border-left")
                s.border.left = *w;
            else if (property == "border-right")
                s.border.right = *w;
            else if (property == "border-top")
                s.border.top = *w;
            else
                s.border.bottom = *w;
        }
    } else if (property == "gap") {
        auto words = split_words(value);
        std::vector<Dimension> v;
        for (auto w : words) {
            auto d = w == "normal" ? std::optional<Dimension>(Dimension::points(0)) : parse_length_percentage(w);
            if (!d || d->value < 0) {
                ok = false;
                break;
            }
            v.push_back(*d);
        }
        if (ok && (v.empty() || v.size() > 2)) ok = false;
        if (ok) s.gap = {v.size() > 1 ? v[1] : v[0], v[0]};
    } else if (property == "row-gap" || property == "column-gap") {
        Dimension& target = property == "row-gap" ? s.gap.height : s.gap.width;
        if (value == "normal")
            target = Dimension::points(0);
        else
            ok = non_negative(target);
    } else if (property == "flex-direction") {
        if (value == "row")
            s.flex_direction = FlexDirection::Row;
        else if (value == "column")
            s.flex_direction = FlexDirection::Column;
        else if (value == "row-reverse")
            s.flex_direction = FlexDirection::RowReverse;
        else if (value == "column-reverse")
            s.flex_direction = FlexDirection::ColumnReverse;
        else
            ok = false;
    } else if (property == "flex-wrap") {
        if (value == "nowrap")
            s.flex_wrap = FlexWrap::NoWrap;
        else if (value == "wrap")
            s.flex_wrap = FlexWrap::Wrap;
        else if (value == "wrap-reverse")
            s.flex_wrap = FlexWrap::WrapReverse;
        else
            ok = false;
    } else if (property == "flex-basis") {
        ok = dim(s.flex_basis, true, false) && s.flex_basis.value >= 0;
    } else if (property == "flex-grow" || property == "flex-shrink") {
        auto n = parse_number(value);
        ok = n && *n >= 0;
        if (ok) (property == "flex-grow" ? s.flex_grow : s.flex_shrink) = *n;
    } else if (property == "align-items") {
        ok = keyword(parse_align, s.align_items) && value != "auto";
    } else if (property == "align-self") {
        ok = keyword(parse_align, s.align_self);
    } else if (property == "justify-items") {
        ok = keyword(parse_align, s.justify_items) && value != "auto";
    } else if (property == "justify-self") {
        ok = keyword(parse_align, s.justify_self);
    } else if (property == "align-content") {
        ok = keyword(parse_distribute, s.align_content);
    } else if (property == "justify-content") {
        ok = keyword(parse_distribute, s.justify_content);
    } else if (property == "grid-template-columns" || property == "grid-template-rows") {
        auto list = parse_track_list(value);
        ok = list.has_value();
        if (ok) (property == "grid-template-columns" ? s.grid_template_columns : s.grid_template_rows) = *list;
    } else if (property == "grid-auto-columns" || property == "grid-auto-rows") {
        std::vector<TrackSize> sizes;
        for (auto w : split_words(value)) {
            auto t = parse_track_size(w);
            if (!t) {
                ok = false;
                break;
            }
            sizes.push_back(*t);
        }
        ok = ok && !sizes.empty();
        if (ok) (property == "grid-auto-columns" ? s.grid_auto_columns : s.grid_auto_rows) = sizes;
    } else if (property == "grid-auto-flow") {
        if (value == "row")
            s.grid_auto_flow = GridAutoFlow::Row;
        else if (value == "column")
            s.grid_auto_flow = GridAutoFlow::Column;
        else
            ok = false;
    } else if (property == "grid-column" || property == "grid-row") {
        auto p = parse_placement(value);
        ok = p.has_value();
        if (ok) (property == "grid-column" ? s.grid_column : s.grid_row) = *p;
    } else if (property == "grid-column-start" || property == "grid-column-end" || property == "grid-row-start" ||
               property == "grid-row-end") {
        auto l = parse_grid_line(value);
        ok = l.has_value();
        if (ok) {
            GridPlacement& p = property.substr(0, 10) == "grid-colum" ? s.grid_column : s.grid_row;
            (ends_with(property, "start") ? p.start : p.end) = *l;
        }
    } else {
        ok = false;
    }
    if (!ok) return bad();
    style = std::move(s);
    return {};
}

}  // namespace vorlin_flexgrid::css_style
