// Character styles of runs: the style record, its validation, span normalisation and partial edits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_text/error.hpp"

namespace vorlin_text::runs {

using error::TextError;
using error::TextResult;

// A font weight, valid from 1 to 1000; ordered and compared as the number.
using FontWeight = std::uint16_t;

// Four bytes R, G, B, A with straight alpha.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// The line height a run asks for. `value` means nothing for Auto and is ignored by equality.
struct LineHeight {
    enum class Kind : std::uint8_t { Auto, Pixels, Percent };
    Kind kind = Kind::Auto;
    double value = 0.0;

    static constexpr LineHeight automatic() { return {Kind::Auto, 0.0}; }
    static constexpr LineHeight pixels(double v) { return {Kind::Pixels, v}; }
    static constexpr LineHeight percent(double v) { return {Kind::Percent, v}; }
    bool is_auto() const { return kind == Kind::Auto; }

    friend bool operator==(const LineHeight& a, const LineHeight& b) {
        return a.kind == b.kind && (a.kind == Kind::Auto || a.value == b.value);
    }
};

// Extra space between characters, a length or a percentage of the size.
struct LetterSpacing {
    enum class Kind : std::uint8_t { Pixels, Percent };
    Kind kind = Kind::Pixels;
    double value = 0.0;

    static constexpr LetterSpacing pixels(double v) { return {Kind::Pixels, v}; }
    static constexpr LetterSpacing percent(double v) { return {Kind::Percent, v}; }

    friend bool operator==(const LetterSpacing&, const LetterSpacing&) = default;
};

enum class TextDecoration : std::uint8_t { None, Underline, Strikethrough };
enum class TextCase : std::uint8_t { Original, Upper, Lower, Title };
enum class LineStyle : std::uint8_t { Solid, Double, Dotted, Dashed, Wavy };

// How the decoration line is drawn: thickness 0 to 100, offset magnitude at most 100.
struct DecorationLine {
    LineStyle style = LineStyle::Solid;
    double thickness = 0.0;
    std::optional<double> offset;
    friend bool operator==(const DecorationLine&, const DecorationLine&) = default;
};

// A filled background behind a run's characters; radius and both paddings 0 to 100.
struct RunBackground {
    Color fill;
    double radius = 0.0;
    std::array<double, 2> padding{0.0, 0.0};
    friend bool operator==(const RunBackground&, const RunBackground&) = default;
};

// One OpenType feature setting: 0 off, 1 on, higher picks an alternate.
struct FontFeature {
    std::array<std::uint8_t, 4> tag{};
    std::uint16_t value = 1;

    // The first four bytes of `tag` (padded with spaces when shorter).
    static FontFeature make(std::string_view tag, std::uint16_t value);
    // The tag's bytes as a big-endian number: the order tags are kept in.
    std::uint32_t tag_number() const;
    std::string_view tag_text() const { return {reinterpret_cast<const char*>(tag.data()), tag.size()}; }

    friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

// The complete character style of a run. Floating-point fields compare numerically (0 == -0).
struct RunStyle {
    std::string family;
    FontWeight weight = 400;
    bool italic = false;
    double size = 12.0;
    LineHeight line_height;
    LetterSpacing letter_spacing;
    TextDecoration decoration = TextDecoration::None;
    TextCase case_ = TextCase::Original;
    std::optional<Color> fill;
    std::optional<std::uint64_t> style_id;
    std::vector<FontFeature> features;
    double baseline_shift = 0.0;
    std::optional<std::string> link;
    DecorationLine decoration_line;
    std::optional<RunBackground> background;

    // The first failing check, in a fixed order: family, features, baseline shift, link,
    // decoration line, background, weight, size, line height, letter spacing.
    std::optional<TextError> validate() const;

    std::string debug_string() const;

    friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

// A half-open range of byte offsets [start, end).
struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool empty() const { return start >= end; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// A style over a byte range of a text.
struct StyleSpan {
    ByteRange range;
    RunStyle style;
    std::string debug_string() const;
    friend bool operator==(const StyleSpan&, const StyleSpan&) = default;
};

// An edit entry of an optional field: leave it alone, set it, or clear it.
template <class T>
struct OptionalEdit {
    enum class Action : std::uint8_t { Keep, Set, Clear };
    Action action = Action::Keep;
    T value{};

    static OptionalEdit set(T v) { return {Action::Set, std::move(v)}; }
    static OptionalEdit clear() { return {Action::Clear, T{}}; }
    bool keeps() const { return action == Action::Keep; }
    void apply_to(std::optional<T>& field) const {
        if (action == Action::Set) field = value;
        if (action == Action::Clear) field.reset();
    }
};

// A partial change of a run style: every entry either leaves its field alone (nullopt / Keep) or
// changes it.
struct RunStyleEdit {
    std::optional<std::string> family;
    std::optional<FontWeight> weight;
    std::optional<bool> italic;
    std::optional<double> size;
    std::optional<LineHeight> line_height;
    std::optional<LetterSpacing> letter_spacing;
    std::optional<TextDecoration> decoration;
    std::optional<TextCase> case_;
    OptionalEdit<Color> fill;
    OptionalEdit<std::uint64_t> style_id;
    // A given list replaces the features (an empty list clears them).
    std::optional<std::vector<FontFeature>> features;
    std::optional<double> baseline_shift;
    OptionalEdit<std::string> link;
    std::optional<DecorationLine> decoration_line;
    OptionalEdit<RunBackground> background;

    // A copy of `style` with the changes; not validated (a rebuilt text value validates it).
    RunStyle apply(const RunStyle& style) const;
    bool is_empty() const;
};

// 1 to 128 code points, unchanged by trimming Unicode white space, no C0/C1 control characters.
bool valid_family(std::string_view family);

// At most 2048 bytes, no control characters, and an "https://", "http://" or "mailto:" prefix.
bool valid_link(std::string_view link);

// The canonical span list: checks order, bounds, character boundaries and styles (first offending
// span decides), then drops spans equal to `base` and merges touching equal spans.
TextResult<std::vector<StyleSpan>> normalize(std::string_view content, const RunStyle& base,
                                             std::vector<StyleSpan> spans);

}  // namespace vorlin_text::runs
