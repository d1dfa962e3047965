// Design axes of a feature (named dimensions of visual variation and the settings each value
// applies), their combinations, and the checks that judge one rendered combination.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/json.hpp"

namespace vorlin_behavior::design {

// The design axes of one feature may combine into at most this many options; a stored feature with
// more is refused, and `options` never lists more.
inline constexpr std::size_t max_options = 1024;

enum class SettingKind : std::uint8_t { Variant, Mode, Text };

// One thing a value applies. Variant: (property, value); Mode: (collection, mode); Text: (layer, text).
struct Setting {
    SettingKind kind = SettingKind::Variant;
    std::string first;
    std::string second;

    friend bool operator==(const Setting&, const Setting&) = default;
};

struct AxisValue {
    std::string label;  // untrimmed
    std::vector<Setting> settings;

    friend bool operator==(const AxisValue&, const AxisValue&) = default;
};

struct DesignAxis {
    std::string name;  // trimmed, never empty
    std::vector<AxisValue> values;

    static Result<DesignAxis> from_json(const json::Json& value);
    json::Json to_json() const;

    friend bool operator==(const DesignAxis&, const DesignAxis&) = default;
};

// (axis name, value label) pairs; a complete choice names every axis once, in axis order.
using Choice = std::vector<std::pair<std::string, std::string>>;

// Every combination of one value per axis, the first axis varying slowest.
std::vector<Choice> options(const std::vector<DesignAxis>& axes);
// The number of combinations, saturating at max_options + 1.
std::size_t option_count(const std::vector<DesignAxis>& axes);
// The requested pairs validated (names and labels ignoring ASCII case) and completed with each
// other axis's first value, with the stored names and labels.
Result<Choice> option(const std::vector<DesignAxis>& axes, const Choice& request);
// The settings a complete choice applies, in axis order; pointers into `axes`.
std::vector<const Setting*> settings(const std::vector<DesignAxis>& axes, const Choice& choice);

struct TextFact {
    std::string layer;
    double size = 0;
    double weight = 400;
    std::array<double, 4> color{};       // sRGB encoded red, green, blue, alpha, 0..1
    std::array<double, 3> background{};  // the opaque colour behind the text
    bool truncated = false;
    bool check_contrast = true;
};

struct OverflowFact {
    std::string layer;
    double overflow = 0;  // pixels
};

struct Facts {
    std::vector<TextFact> texts;
    std::vector<OverflowFact> overflows;
};

enum class CheckKind : std::uint8_t { Contrast, Overflow, Truncation };

struct Check {
    std::string layer;
    double measured = 0;
    double threshold = 0;
    bool pass = false;
    CheckKind kind = CheckKind::Contrast;

    json::Json to_json() const;
    friend bool operator==(const Check&, const Check&) = default;
};

// The WCAG 2 contrast ratio of a text colour (composited over the background) against it: 1 to 21.
double contrast(const std::array<double, 4>& color, const std::array<double, 3>& background);
std::vector<Check> check(const Facts& facts);
// One line: the first failing check, else the weakest contrast, else "no text".
std::string verdict(const std::vector<Check>& checks);

}  // namespace vorlin_behavior::design
