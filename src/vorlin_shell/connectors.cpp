// Connector link lines and the routing of one connector.
#include "vorlin_shell/connectors.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_shell::model::connectors {

namespace {

namespace utf8 = vorlin_foundation::utf8;

// Up to `wanted` tokens separated by Unicode white space.
std::vector<std::string_view> tokens(std::string_view line, std::size_t wanted) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    std::optional<std::size_t> start;
    while (at < line.size() && out.size() < wanted) {
        const std::size_t here = at;
        const char32_t c = utf8::next_or_replacement(line, at, utf8::Replacement::maximal_subpart);
        if (utf8::is_white_space(c)) {
            if (start) out.push_back(line.substr(*start, here - *start));
            start.reset();
        } else if (!start) {
            start = here;
        }
    }
    if (start && out.size() < wanted) out.push_back(line.substr(*start));
    return out;
}

std::optional<std::uint64_t> id_token(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

std::optional<double> number_token(std::string_view t) {
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && (t.front() == '+' || t.front() == '-')) return std::nullopt;
    }
    if (t.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

constexpr std::string_view side_words[] = {"left", "right", "top", "bottom", "center"};
constexpr std::string_view routing_words[] = {"smooth", "straight", "elbow"};

std::optional<LinkSide> side_token(std::string_view t) {
    if (t == "auto") return LinkSide::Auto;
    for (std::size_t i = 0; i < std::size(side_words); ++i) {
        if (t == side_words[i]) return static_cast<LinkSide>(i);
    }
    return std::nullopt;
}

std::string_view side_word(LinkSide side) {
    return side == LinkSide::Auto ? std::string_view("auto") : side_words[static_cast<std::size_t>(side)];
}

std::string shortest(double value) {
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

}  // namespace

std::optional<Link> Link::parse(std::string_view line) {
    const auto t = tokens(line, 10);
    if (t.size() < 10) return std::nullopt;
    Link link;
    const auto connector = id_token(t[0]);
    const auto from = id_token(t[1]);
    const auto to = id_token(t[2]);
    const auto label = id_token(t[3]);
    const auto from_side = side_token(t[4]);
    const auto to_side = side_token(t[5]);
    const auto weight = number_token(t[8]);
    const auto gap = number_token(t[9]);
    if (!connector || !from || !to || !label || !from_side || !to_side || !weight || !gap) return std::nullopt;
    if (*weight < 0.0) return std::nullopt;  // negative zero compares equal and passes
    std::optional<Routing> routing;
    for (std::size_t i = 0; i < std::size(routing_words); ++i) {
        if (t[6] == routing_words[i]) routing = static_cast<Routing>(i);
    }
    if (!routing) return std::nullopt;
    link.connector = *connector;
    link.from = *from;
    link.to = *to;
    if (*label != 0) link.label = *label;
    link.from_side = *from_side;
    link.to_side = *to_side;
    link.routing = *routing;
    link.start_arrow = !t[7].empty() && t[7][0] == '1';
    link.end_arrow = t[7].size() > 1 && t[7][1] == '1';
    link.weight = *weight;
    link.gap = *gap;
    return link;
}

std::string Link::line() const {
    std::string out;
    out += std::to_string(connector) + ' ' + std::to_string(from) + ' ' + std::to_string(to) + ' ' +
           std::to_string(label.value_or(0)) + ' ';
    out += side_word(from_side);
    out += ' ';
    out += side_word(to_side);
    out += ' ';
    out += routing_words[static_cast<std::size_t>(routing)];
    out += ' ';
    out += start_arrow ? '1' : '0';
    out += end_arrow ? '1' : '0';
    out += ' ' + shortest(weight) + ' ' + shortest(gap);
    return out;
}

std::vector<Link> parse_links(std::string_view text) {
    std::vector<Link> links;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto link = Link::parse(line)) links.push_back(*link);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return links;
}

}  // namespace vorlin_shell::model::connectors

namespace vorlin_shell::connect {

using vorlin_shell::model::connectors::LinkSide;
using vorlin_shell::model::connectors::Routing;

namespace {

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point scale(Point a, double k) { return {a.x * k, a.y * k}; }
double length(Point a) { return std::hypot(a.x, a.y); }

Point unit_or_x(Point d) {
    const double l = length(d);
    return l > 1e-9 ? Point{d.x / l, d.y / l} : Point{1.0, 0.0};
}

Point normal(LinkSide side) {
    switch (side) {
        case LinkSide::Left: return {-1.0, 0.0};
        case LinkSide::Right: return {1.0, 0.0};
        case LinkSide::Top: return {0.0, -1.0};
        case LinkSide::Bottom: return {0.0, 1.0};
        default: return {0.0, 0.0};
    }
}

Point anchor(const Box& r, LinkSide side, double f) {
    switch (side) {
        case LinkSide::Left: return {r.x, r.y + f * r.height};
        case LinkSide::Right: return {r.x + r.width, r.y + f * r.height};
        case LinkSide::Top: return {r.x + f * r.width, r.y};
        case LinkSide::Bottom: return {r.x + f * r.width, r.y + r.height};
        default: return {r.x + r.width / 2.0, r.y + r.height / 2.0};
    }
}

bool horizontal_side(LinkSide s) { return s == LinkSide::Left || s == LinkSide::Right; }
bool vertical_side(LinkSide s) { return s == LinkSide::Top || s == LinkSide::Bottom; }

}  // namespace

Route run(const Box& a, const Box& b, const Link& link) {
    const Point ca{a.x + a.width / 2.0, a.y + a.height / 2.0};
    const Point cb{b.x + b.width / 2.0, b.y + b.height / 2.0};
    const double gx = std::abs(cb.x - ca.x) - (a.width + b.width) / 2.0;
    const double gy = std::abs(cb.y - ca.y) - (a.height + b.height) / 2.0;
    const bool vertical = gy > gx;

    LinkSide fs = link.from_side;
    LinkSide ts = link.to_side;
    if (fs == LinkSide::Auto) {
        fs = vertical ? (cb.y < ca.y ? LinkSide::Top : LinkSide::Bottom) : (cb.x < ca.x ? LinkSide::Left : LinkSide::Right);
    }
    if (ts == LinkSide::Auto) {
        ts = vertical ? (cb.y < ca.y ? LinkSide::Bottom : LinkSide::Top) : (cb.x < ca.x ? LinkSide::Right : LinkSide::Left);
    }
    const Point nf = normal(fs);
    const Point nt = normal(ts);
    const Point p0 = add(anchor(a, fs, link.from_at), scale(nf, link.gap));
    const Point p1 = add(anchor(b, ts, link.to_at), scale(nt, link.gap));
    const Point d = sub(p1, p0);
    const Point dir = unit_or_x(d);
    const double l = length(d);

    Route route;
    Point start_dir = dir;
    Point end_dir = dir;
    switch (link.routing) {
        case Routing::Smooth: {
            const double k = 0.4 * l;
            const bool same = fs == ts && fs != LinkSide::Center;
            const double h = same ? std::clamp(k, 20.0, 110.0) : std::max(k, 20.0);
            const Point c1 = fs == LinkSide::Center ? p0 : add(p0, scale(nf, h));
            const Point c2 = ts == LinkSide::Center ? p1 : add(p1, scale(nt, h));
            route.points = {p0, c1, c2, p1};
            route.curved = true;
            route.label_at = scale(add(add(p0, scale(c1, 3.0)), add(scale(c2, 3.0), p1)), 1.0 / 8.0);
            route.label_direction = unit_or_x(sub(add(p1, c2), add(c1, p0)));
            if (fs != LinkSide::Center) start_dir = nf;
            if (ts != LinkSide::Center) end_dir = scale(nt, -1.0);
            break;
        }
        case Routing::Straight:
            route.points = {p0, p1};
            route.label_at = scale(add(p0, p1), 0.5);
            route.label_direction = dir;
            break;
        case Routing::Elbow: {
            route.points = {p0};
            if (horizontal_side(fs) && horizontal_side(ts)) {
                const double mx = (p0.x + p1.x) / 2.0;
                route.points.push_back({mx, p0.y});
                route.points.push_back({mx, p1.y});
            } else if (horizontal_side(fs)) {
                route.points.push_back({p1.x, p0.y});
            } else if (vertical_side(fs) && vertical_side(ts)) {
                const double my = (p0.y + p1.y) / 2.0;
                route.points.push_back({p0.x, my});
                route.points.push_back({p1.x, my});
            } else {
                route.points.push_back({p0.x, p1.y});
            }
            route.points.push_back(p1);
            const std::size_t n = route.points.size();
            start_dir = unit_or_x(sub(route.points[1], route.points[0]));
            end_dir = unit_or_x(sub(route.points[n - 1], route.points[n - 2]));
            const std::size_t m = (n - 1) / 2;
            route.label_at = scale(add(route.points[m], route.points[m + 1]), 0.5);
            route.label_direction = unit_or_x(sub(route.points[m + 1], route.points[m]));
            break;
        }
    }

    const double size = std::max(4.0 * link.weight, 7.0);
    if (link.start_arrow) {
        const Point base = add(p0, scale(start_dir, size));
        const Point side = scale(Point{start_dir.y, -start_dir.x}, 0.6 * size);
        route.heads.push_back({add(base, side), p0, sub(base, side)});
    }
    if (link.end_arrow) {
        const Point base = sub(p1, scale(end_dir, size));
        const Point side = scale(Point{-end_dir.y, end_dir.x}, 0.6 * size);
        route.heads.push_back({add(base, side), p1, sub(base, side)});
    }

    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const auto take = [&](Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    };
    for (const Point& p : route.points) take(p);
    for (const auto& head : route.heads) {
        for (const Point& p : head) take(p);
    }
    const double pad = link.weight / 2.0 + 1.0;
    route.origin = {std::floor(x0 - pad), std::floor(y0 - pad)};
    route.size = {std::ceil(x1 + pad) - route.origin.x, std::ceil(y1 + pad) - route.origin.y};
    return route;
}

}  // namespace vorlin_shell::connect
