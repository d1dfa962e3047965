// The behaviour library: stored form, features, lookups and part resolution.
#include "vorlin_behavior/library.hpp"

#include <cmath>

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_behavior::library {

namespace utf8 = vorlin_foundation::utf8;

using json::Json;

namespace {

// Exact name first, then ignoring ASCII case; the index into `features`, or none.
std::optional<std::size_t> find_feature(const std::vector<Feature>& features, std::string_view name) {
    for (std::size_t i = 0; i < features.size(); ++i) {
        if (features[i].name() == name) return i;
    }
    for (std::size_t i = 0; i < features.size(); ++i) {
        if (text::equals_ignoring_ascii_case(features[i].name(), name)) return i;
    }
    return std::nullopt;
}

}  // namespace

Result<Feature> Feature::from_json(const Json& value) {
    Feature feature;
    const Json* chart = value.get("chart");
    if (chart == nullptr) {
        auto bare = chart::Chart::from_json(value);
        if (!bare) return std::unexpected(bare.error());
        feature.chart = std::move(*bare);
        return feature;
    }
    auto read = chart::Chart::from_json(*chart);
    if (!read) return std::unexpected(read.error());
    feature.chart = std::move(*read);
    if (const Json* b = value.get("binding"); b != nullptr && !b->is_null()) {
        auto binding = binding::StateBinding::from_json(*b);
        if (!binding) return std::unexpected(binding.error());
        feature.binding = std::move(*binding);
    }
    if (const Json* axes = value.get("designAxes")) {
        const auto* list = axes->as_array();
        if (list == nullptr) return invalid("designAxes must be a list");
        for (const Json& element : *list) {
            auto axis = design::DesignAxis::from_json(element);
            if (!axis) return std::unexpected(axis.error());
            feature.design_axes.push_back(std::move(*axis));
        }
        if (design::option_count(feature.design_axes) > design::max_options) {
            return invalid(fmt::format("the design axes of feature {} make more than {} options; use fewer axes or values",
                                       feature.name(), design::max_options));
        }
    }
    return feature;
}

Json Feature::to_json() const {
    Json out = Json::object({{"chart", chart.to_json()}});
    if (binding) out.set("binding", binding->to_json());
    if (!design_axes.empty()) {
        Json axes = Json::array();
        for (const auto& axis : design_axes) axes.push(axis.to_json());
        out.set("designAxes", std::move(axes));
    }
    return out;
}

Result<Library> Library::decode(std::string_view bytes) {
    if (bytes.size() > max_stored_bytes) return invalid("stored behavior is too large");
    if (!utf8::is_valid(bytes)) return invalid("stored behavior is not UTF-8");
    const auto value = Json::parse(bytes);
    if (!value) return invalid(fmt::format("{} at byte {}", value.error().message, value.error().offset));
    const Json* version = value->get("version");
    if (version == nullptr || !version->is_number() || *version->as_number() != stored_version) {
        return invalid("unsupported behavior version");
    }
    Library library;
    if (const Json* features = value->get("features"); features != nullptr && features->is_array()) {
        for (const Json& element : *features->as_array()) {
            auto feature = Feature::from_json(element);
            if (!feature) return std::unexpected(feature.error());
            for (const Feature& earlier : library.features) {
                if (earlier.name() == feature->name()) return invalid(fmt::format("feature {} appears twice", feature->name()));
            }
            library.features.push_back(std::move(*feature));
        }
    }
    library.resolve();
    return library;
}

Json Library::to_json() const {
    Json list = Json::array();
    for (const Feature& f : features) list.push(f.to_json());
    return Json::object({{"version", Json(static_cast<double>(stored_version))}, {"features", std::move(list)}});
}

std::string Library::encode() const { return to_json().compact(); }

std::optional<std::uint32_t> Library::newer_version(std::string_view bytes) {
    if (!utf8::is_valid(bytes)) return std::nullopt;
    const auto value = Json::parse(bytes);
    if (!value) return std::nullopt;
    const Json* version = value->get("version");
    if (version == nullptr || !version->is_number()) return std::nullopt;
    const double x = *version->as_number();
    if (!(x > 1) || x > 4294967295.0 || std::floor(x) != x) return std::nullopt;
    return static_cast<std::uint32_t>(x);
}

bool Library::put(Feature feature) {
    bool replaced = false;
    for (Feature& existing : features) {
        if (existing.name() != feature.name()) continue;
        if (!feature.binding) feature.binding = std::move(existing.binding);
        if (feature.design_axes.empty()) feature.design_axes = std::move(existing.design_axes);
        existing = std::move(feature);
        replaced = true;
        break;
    }
    if (!replaced) features.push_back(std::move(feature));
    resolve();
    return replaced;
}

const Feature* Library::feature(std::string_view name) const {
    const auto i = find_feature(features, name);
    return i ? &features[*i] : nullptr;
}

Feature* Library::feature_mut(std::string_view name) {
    const auto i = find_feature(features, name);
    return i ? &features[*i] : nullptr;
}

std::vector<const Feature*> Library::bound_to(std::string_view component) const {
    const std::string_view wanted = utf8::trim(component);
    std::vector<const Feature*> out;
    for (const Feature& f : features) {
        if (f.binding && text::equals_ignoring_ascii_case(f.binding->component, wanted)) out.push_back(&f);
    }
    return out;
}

void Library::resolve() {
    std::vector<std::vector<std::pair<std::string, Feature>>> resolved(features.size());
    for (std::size_t i = 0; i < features.size(); ++i) {
        const Feature& f = features[i];
        if (!f.binding) continue;
        for (const auto& [key, name] : f.binding->parts) {
            if (name == f.name()) continue;
            const auto part = find_feature(features, name);
            if (!part) continue;
            // One level deep: only the first level is ever run, and deeper copies would grow
            // without bound when features name each other.
            Feature copy;
            copy.chart = features[*part].chart;
            copy.design_axes = features[*part].design_axes;
            copy.binding = features[*part].binding;
            resolved[i].emplace_back(key, std::move(copy));
        }
    }
    for (std::size_t i = 0; i < features.size(); ++i) features[i].parts = std::move(resolved[i]);
}

}  // namespace vorlin_behavior::library
