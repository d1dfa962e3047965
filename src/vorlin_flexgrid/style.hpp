// The style values a layout node carries: the flexbox and grid settings the engine understands.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlin_flexgrid {

// A length that may be a fixed number of points, a percentage of a containing size, or auto.
struct Dimension {
    enum class Kind : std::uint8_t { Auto, Points, Percent };
    Kind kind = Kind::Auto;
    float value = 0.0f;  // points, or percent as a fraction (50% is 0.5)

    static constexpr Dimension auto_() { return {}; }
    static constexpr Dimension points(float v) { return {Kind::Points, v}; }
    static constexpr Dimension percent(float fraction) { return {Kind::Percent, fraction}; }

    bool is_auto() const { return kind == Kind::Auto; }
    friend bool operator==(const Dimension&, const Dimension&) = default;
};

template <class T>
struct Size {
    T width{};
    T height{};
    friend bool operator==(const Size&, const Size&) = default;
};

template <class T>
struct Edges {
    T left{};
    T right{};
    T top{};
    T bottom{};
    friend bool operator==(const Edges&, const Edges&) = default;
};

enum class Display : std::uint8_t { Flex, Grid, None };
enum class Position : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };

// align-items, align-self, justify-items and justify-self. `Normal` is the unset value
// (for align-self and justify-self: take the parent's items value).
enum class Align : std::uint8_t { Normal, Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };

// align-content and justify-content. `Normal` is the unset value.
enum class Distribute : std::uint8_t {
    Normal,
    Start,
    End,
    FlexStart,
    FlexEnd,
    Center,
    Stretch,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly,
};

enum class GridAutoFlow : std::uint8_t { Row, Column };

// One end of a grid track's sizing function.
struct TrackBreadth {
    enum class Kind : std::uint8_t { Auto, Points, Percent, Fr, MinContent, MaxContent };
    Kind kind = Kind::Auto;
    float value = 0.0f;  // points, percent as a fraction, or the fr weight

    static constexpr TrackBreadth auto_() { return {}; }
    static constexpr TrackBreadth points(float v) { return {Kind::Points, v}; }
    static constexpr TrackBreadth percent(float fraction) { return {Kind::Percent, fraction}; }
    static constexpr TrackBreadth fr(float weight) { return {Kind::Fr, weight}; }
    static constexpr TrackBreadth min_content() { return {Kind::MinContent, 0.0f}; }
    static constexpr TrackBreadth max_content() { return {Kind::MaxContent, 0.0f}; }
    friend bool operator==(const TrackBreadth&, const TrackBreadth&) = default;
};

// minmax(min, max); a single breadth b is minmax(b, b), except that `1fr` alone is minmax(auto, 1fr).
struct TrackSize {
    TrackBreadth min;
    TrackBreadth max;

    static constexpr TrackSize single(TrackBreadth b) {
        return {b.kind == TrackBreadth::Kind::Fr ? TrackBreadth::auto_() : b, b};
    }
    static constexpr TrackSize minmax(TrackBreadth lo, TrackBreadth hi) { return {lo, hi}; }
    friend bool operator==(const TrackSize&, const TrackSize&) = default;
};

// One entry of a track list: a single track, or repeat(count | auto-fill | auto-fit, tracks...).
struct TrackEntry {
    enum class Repeat : std::uint8_t { None, Count, AutoFill, AutoFit };
    Repeat repeat = Repeat::None;
    std::uint32_t count = 1;        // for Repeat::Count
    std::vector<TrackSize> tracks;  // one track for Repeat::None

    static TrackEntry single(TrackSize t) { return {Repeat::None, 1, {t}}; }
    friend bool operator==(const TrackEntry&, const TrackEntry&) = default;
};

// A grid line reference: auto, a line number (negative counts from the end), or a span.
struct GridLine {
    enum class Kind : std::uint8_t { Auto, Line, Span };
    Kind kind = Kind::Auto;
    std::int32_t value = 0;

    static constexpr GridLine auto_() { return {}; }
    static constexpr GridLine line(std::int32_t n) { return {Kind::Line, n}; }
    static constexpr GridLine span(std::int32_t n) { return {Kind::Span, n}; }
    friend bool operator==(const GridLine&, const GridLine&) = default;
};

struct GridPlacement {
    GridLine start;
    GridLine end;
    friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

// All sizes are border-box sizes. Margins may be auto; padding and border treat auto as 0.
struct Style {
    Display display = Display::Flex;
    Position position = Position::Relative;
    Edges<Dimension> inset{};  // all auto

    Size<Dimension> size{};
    Size<Dimension> min_size{};  // auto: the automatic minimum size of flex and grid items
    Size<Dimension> max_size{};  // auto: none

    Edges<Dimension> margin{Dimension::points(0), Dimension::points(0), Dimension::points(0), Dimension::points(0)};
    Edges<Dimension> padding{Dimension::points(0), Dimension::points(0), Dimension::points(0), Dimension::points(0)};
    Edges<Dimension> border{Dimension::points(0), Dimension::points(0), Dimension::points(0), Dimension::points(0)};
    Size<Dimension> gap{Dimension::points(0), Dimension::points(0)};  // width: column gap, height: row gap

    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    Dimension flex_basis{};
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;

    Align align_items = Align::Normal;
    Align align_self = Align::Normal;
    Align justify_items = Align::Normal;
    Align justify_self = Align::Normal;
    Distribute align_content = Distribute::Normal;
    Distribute justify_content = Distribute::Normal;

    std::vector<TrackEntry> grid_template_columns;
    std::vector<TrackEntry> grid_template_rows;
    std::vector<TrackSize> grid_auto_columns;  // empty: auto
    std::vector<TrackSize> grid_auto_rows;
    GridAutoFlow grid_auto_flow = GridAutoFlow::Row;
    GridPlacement grid_column{};
    GridPlacement grid_row{};

    // Not CSS: a leaf's first baseline, measured from its top border edge.
    std::optional<float> first_baseline;

    friend bool operator==(const Style&, const Style&) = default;
};

}  // namespace vorlin_flexgrid
