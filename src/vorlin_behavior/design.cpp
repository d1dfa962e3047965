// Design axes: reader, writer, options and choices; contrast, overflow and truncation checks.
#include "vorlin_behavior/design.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_behavior::design {

namespace utf8 = vorlin_foundation::utf8;

using json::Json;

namespace {

// The settings of one settings object, appended in member order.
Result<bool> read_settings_object(const Json& object, const std::string& name, const std::string& label,
                                  std::vector<Setting>& out) {
    for (const auto& [kind, body] : *object.as_object()) {
        if (!body.is_object()) return invalid(fmt::format("{}.{}.{} must be an object", name, label, kind));
        if (kind == "variant" || kind == "text") {
            const SettingKind k = kind == "variant" ? SettingKind::Variant : SettingKind::Text;
            for (const auto& [key, v] : *body.as_object()) {
                if (v.is_string()) out.push_back(Setting{k, key, *v.as_string()});
            }
        } else if (kind == "mode") {
            const Json* collection = body.get("collection");
            const Json* mode = body.get("mode");
            if (collection == nullptr || mode == nullptr || !collection->is_string() || !mode->is_string()) {
                return invalid(fmt::format("{}.{}.mode needs collection and mode", name, label));
            }
            out.push_back(Setting{SettingKind::Mode, *collection->as_string(), *mode->as_string()});
        } else {
            return invalid(fmt::format("{}.{}: unknown setting {} (variant, mode or text)", name, label, kind));
        }
    }
    return true;
}

Json setting_json(const Setting& s) {
    switch (s.kind) {
        case SettingKind::Variant: return Json::object({{"variant", Json::object({{s.first, Json(s.second)}})}});
        case SettingKind::Mode:
            return Json::object({{"mode", Json::object({{"collection", Json(s.first)}, {"mode", Json(s.second)}})}});
        case SettingKind::Text: return Json::object({{"text", Json::object({{s.first, Json(s.second)}})}});
    }
    return Json::object();
}

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(double r, double g, double b) { return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b); }

const char* kind_word(CheckKind kind) {
    switch (kind) {
        case CheckKind::Contrast: return "contrast";
        case CheckKind::Overflow: return "overflow";
        case CheckKind::Truncation: return "truncation";
    }
    return "contrast";
}

}  // namespace

Result<DesignAxis> DesignAxis::from_json(const Json& value) {
    const Json* name = value.get("name");
    if (name == nullptr || !name->is_string() || text::is_blank(*name->as_string())) {
        return invalid("a design axis needs a name");
    }
    DesignAxis axis;
    axis.name = std::string(utf8::trim(*name->as_string()));
    const Json* values = value.get("values");
    if (values == nullptr || !values->is_object()) return invalid(fmt::format("design axis {} needs values", axis.name));
    for (const auto& [label, settings] : *values->as_object()) {
        AxisValue v;
        v.label = label;
        if (settings.is_object()) {
            auto read = read_settings_object(settings, axis.name, label, v.settings);
            if (!read) return std::unexpected(read.error());
        } else if (const auto* list = settings.as_array()) {
            for (const Json& element : *list) {
                if (!element.is_object() || element.as_object()->empty()) continue;
                auto read = read_settings_object(element, axis.name, label, v.settings);
                if (!read) return std::unexpected(read.error());
            }
        } else {
            return invalid(fmt::format("{}.{} must list settings", axis.name, label));
        }
        axis.values.push_back(std::move(v));
    }
    if (axis.values.empty()) return invalid(fmt::format("design axis {} needs at least one value", axis.name));
    return axis;
}

Json DesignAxis::to_json() const {
    Json values_json = Json::object();
    for (const AxisValue& v : values) {
        Json list = Json::array();
        for (const Setting& s : v.settings) list.push(setting_json(s));
        values_json.as_object()->emplace_back(v.label, std::move(list));
    }
    return Json::object({{"name", Json(name)}, {"values", std::move(values_json)}});
}

std::size_t option_count(const std::vector<DesignAxis>& axes) {
    std::size_t count = 1;
    for (const DesignAxis& axis : axes) {
        if (axis.values.empty()) return 0;
        count = std::min(count * std::min(axis.values.size(), max_options + 1), max_options + 1);
    }
    return count;
}

std::vector<Choice> options(const std::vector<DesignAxis>& axes) {
    std::vector<Choice> list(1);
    for (const DesignAxis& axis : axes) {
        std::vector<Choice> next;
        for (const Choice& choice : list) {
            for (const AxisValue& v : axis.values) {
                if (next.size() == max_options) break;
                Choice extended = choice;
                extended.emplace_back(axis.name, v.label);
                next.push_back(std::move(extended));
            }
        }
        list = std::move(next);
    }
    return list;
}

Result<Choice> option(const std::vector<DesignAxis>& axes, const Choice& request) {
    // For each axis, the stored label of the value the first pair naming it asks for.
    std::vector<const std::string*> picked(axes.size(), nullptr);
    for (const auto& [axis_name, label] : request) {
        const auto axis = std::find_if(axes.begin(), axes.end(),
                                       [&](const DesignAxis& a) { return text::equals_ignoring_ascii_case(a.name, axis_name); });
        if (axis == axes.end()) return invalid(fmt::format("no design axis {}", axis_name));
        const auto value = std::find_if(axis->values.begin(), axis->values.end(),
                                        [&](const AxisValue& v) { return text::equals_ignoring_ascii_case(v.label, label); });
        if (value == axis->values.end()) {
            std::string labels;
            for (std::size_t i = 0; i < axis->values.size(); ++i) {
                if (i > 0) labels += ", ";
                labels += axis->values[i].label;
            }
            return invalid(fmt::format("design axis {} has no value {} (values: {})", axis->name, label, labels));
        }
        auto& slot = picked[static_cast<std::size_t>(axis - axes.begin())];
        if (slot == nullptr) slot = &value->label;
    }
    Choice out;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        if (axes[i].values.empty()) continue;
        out.emplace_back(axes[i].name, picked[i] != nullptr ? *picked[i] : axes[i].values.front().label);
    }
    return out;
}

std::vector<const Setting*> settings(const std::vector<DesignAxis>& axes, const Choice& choice) {
    std::vector<const Setting*> out;
    for (const DesignAxis& axis : axes) {
        const auto pair = std::find_if(choice.begin(), choice.end(), [&](const auto& p) { return p.first == axis.name; });
        if (pair == choice.end()) continue;
        const auto value = std::find_if(axis.values.begin(), axis.values.end(),
                                        [&](const AxisValue& v) { return v.label == pair->second; });
        if (value == axis.values.end()) continue;
        for (const Setting& s : value->settings) out.push_back(&s);
    }
    return out;
}

double contrast(const std::array<double, 4>& color, const std::array<double, 3>& background) {
    const double a = std::clamp(color[3], 0.0, 1.0);
    std::array<double, 3> composite{};
    for (std::size_t i = 0; i < 3; ++i) composite[i] = color[i] * a + background[i] * (1 - a);
    const double l1 = luminance(composite[0], composite[1], composite[2]);
    const double l2 = luminance(background[0], background[1], background[2]);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

std::vector<Check> check(const Facts& facts) {
    std::vector<Check> out;
    for (const TextFact& t : facts.texts) {
        if (!t.check_contrast) continue;
        const double ratio = contrast(t.color, t.background);
        double threshold = 4.5;
        if (t.size >= 24 || (t.weight >= 700 && t.size >= 18.66)) threshold = 3.0;
        out.push_back(Check{t.layer, std::round(ratio * 100) / 100, threshold, ratio + 0.000000001 >= threshold,
                            CheckKind::Contrast});
        if (t.truncated) out.push_back(Check{t.layer, 1.0, 0.0, false, CheckKind::Truncation});
    }
    for (const OverflowFact& o : facts.overflows) {
        out.push_back(Check{o.layer, o.overflow, 0.5, o.overflow <= 0.5, CheckKind::Overflow});
    }
    return out;
}

std::string verdict(const std::vector<Check>& checks) {
    for (const Check& c : checks) {
        if (c.pass) continue;
        switch (c.kind) {
            case CheckKind::Contrast: return fmt::format("{} {:.1f}:1", c.layer, c.measured);
            case CheckKind::Overflow: return fmt::format("{} overflows by {:.0f}", c.layer, c.measured);
            case CheckKind::Truncation: return fmt::format("{} truncated", c.layer);
        }
    }
    const Check* weakest = nullptr;
    for (const Check& c : checks) {
        if (c.kind != CheckKind::Contrast) continue;
        if (weakest == nullptr || std::strong_order(c.measured, weakest->measured) < 0) weakest = &c;
    }
    if (weakest != nullptr) return fmt::format("contrast \u2265 {:.1f}:1", weakest->measured);
    return "no text";
}

Json Check::to_json() const {
    return Json::object({
        {"kind", Json(kind_word(kind))},
        {"layer", Json(layer)},
        {"measured", Json(measured)},
        {"threshold", Json(threshold)},
        {"pass", Json(pass)},
    });
}

}  // namespace vorlin_behavior::design
