// Connector links: one line of text per connector in the document extension "connectors", read and
// written here, and the routing of one connector between two rectangles. Plain geometry and text:
// nothing here reads a scene, keeps state or fails; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_foundation/geometry.hpp"

namespace vorlin_shell::model::connectors {

using vorlin_foundation::geometry::Point;

// The extension that holds the links.
inline constexpr std::string_view extension_key = "connectors";

// Where an end attaches; numbered as stored: left 0, right 1, top 2, bottom 3, centre 4, auto 255.
enum class LinkSide : std::uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3, Center = 4, Auto = 255 };
enum class Routing : std::uint8_t { Smooth = 0, Straight = 1, Elbow = 2 };

struct Link {
    std::uint64_t connector = 0;  // the path layer that draws it
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::optional<std::uint64_t> label;
    double from_at = 0.5;  // along each side, from its top or left end
    double to_at = 0.5;
    double weight = 0.0;  // stroke weight, not negative
    double gap = 0.0;     // how far each end stands off its side, outwards
    LinkSide from_side = LinkSide::Auto;
    LinkSide to_side = LinkSide::Auto;
    Routing routing = Routing::Smooth;
    bool start_arrow = false;
    bool end_arrow = false;

    // The ten white-space separated tokens of a line (later tokens ignored); none when a token is
    // missing or malformed. The fractions read as 0.5: the text does not carry them.
    static std::optional<Link> parse(std::string_view line);
    // The ten tokens joined by single spaces; numbers in their shortest exact form.
    std::string line() const;

    friend bool operator==(const Link&, const Link&) = default;
};

// The links of an extension text, one per line (a carriage return before a line feed is dropped);
// lines that do not parse are skipped.
std::vector<Link> parse_links(std::string_view text);

}  // namespace vorlin_shell::model::connectors

namespace vorlin_shell::connect {

using vorlin_foundation::geometry::Point;
using vorlin_shell::model::connectors::Link;

// (x, y, width, height).
struct Box {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    friend bool operator==(const Box&, const Box&) = default;
};

struct Route {
    std::vector<Point> points;                 // a cubic's four points, or the polyline's corners
    std::vector<std::array<Point, 3>> heads;   // base corner, tip, base corner; the start's first
    Point origin;                              // whole numbers: the drawing bounds' top-left
    Point size;                                // whole numbers
    Point label_at;
    Point label_direction;                     // unit length
    bool curved = false;
};

// Routes the link from `from` to `to` (same space); only the link's geometry fields are used.
Route run(const Box& from, const Box& to, const Link& link);

}  // namespace vorlin_shell::connect
