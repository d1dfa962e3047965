// The behaviour library: stored form, features, lookups and part resolution.
#include "vorlin_behavior/library.hpp"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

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

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// find_feature over all features at once: built in one pass, each lookup in constant time.
class FeatureIndex {
public:
    explicit FeatureIndex(const std::vector<Feature>& features) {
        exact_.reserve(features.size());
        folded_.reserve(features.size());
        for (std::size_t i = 0; i < features.size(); ++i) {
            exact_.emplace(features[i].name(), i);  // the first of a name counts
            folded_.emplace(ascii_lower(features[i].name()), i);
        }
    }

    std::optional<std::size_t> find(std::string_view name) const {
        if (const auto it = exact_.find(name); it != exact_.end()) return it->second;
        if (const auto it = folded_.find(std::string_view(ascii_lower(name))); it != folded_.end()) return it->second;
        return std::nullopt;
    }

private:
    std::unordered_map<std::string_view, std::size_t, text::KeyHash, text::KeyEqual> exact_;
    std::unordered_map<std::string, std::size_t, text::KeyHash, text::KeyEqual> folded_;
};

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
        library.features.reserve(features->as_array()->size());
        std::unordered_set<std::string, text::KeyHash, text::KeyEqual> names;
        for (const Json& element : *features->as_array()) {
            auto feature = Feature::from_json(element);
            if (!feature) return std::unexpected(feature.error());
            if (!names.insert(feature->name()).second) {
                return invalid(fmt::format("feature {} appears twice", feature->name()));
            }
            library.features.push_back(std::move(*feature));
        }
    }
    if (auto resolved = library.resolve(); !resolved) return std::unexpected(resolved.error());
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

Result<bool> Library::put(Feature feature) {
    std::size_t at = 0;
    while (at < features.size() && features[at].name() != feature.name()) ++at;
    if (at == features.size()) {
        features.push_back(std::move(feature));
        if (auto resolved = resolve(); !resolved) {
            features.pop_back();
            return std::unexpected(resolved.error());
        }
        return false;
    }
    Feature old = std::move(features[at]);
    const bool keeps_binding = !feature.binding;
    const bool keeps_axes = feature.design_axes.empty();
    if (keeps_binding) feature.binding = std::move(old.binding);
    if (keeps_axes) feature.design_axes = std::move(old.design_axes);
    features[at] = std::move(feature);
    if (auto resolved = resolve(); !resolved) {
        // Put the library back as it was; resolve changed no parts.
        if (keeps_binding) old.binding = std::move(features[at].binding);
        if (keeps_axes) old.design_axes = std::move(features[at].design_axes);
        features[at] = std::move(old);
        return std::unexpected(resolved.error());
    }
    return true;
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

Result<void> Library::resolve() {
    const FeatureIndex index(features);
    // The stored size of each feature that some binding names, measured once.
    std::vector<std::optional<std::size_t>> sizes(features.size());
    std::size_t copied = 0;
    std::vector<std::vector<std::pair<std::string, Feature>>> resolved(features.size());
    for (std::size_t i = 0; i < features.size(); ++i) {
        const Feature& f = features[i];
        if (!f.binding) continue;
        for (const auto& [key, name] : f.binding->parts) {
            if (name == f.name()) continue;
            const auto part = index.find(name);
            if (!part) continue;
            const Feature& named = features[*part];
            if (!sizes[*part]) sizes[*part] = named.to_json().compact().size();
            copied += *sizes[*part];
            if (copied > max_part_bytes) {
                return invalid(fmt::format(
                    "the parts of feature {} would copy more than {} bytes of features; name fewer or smaller features "
                    "as parts",
                    f.name(), max_part_bytes));
            }
            // One level deep: only the first level is ever run, and deeper copies would grow
            // without bound when features name each other.
            Feature copy;
            copy.chart = named.chart;
            copy.design_axes = named.design_axes;
            copy.binding = named.binding;
            resolved[i].emplace_back(key, std::move(copy));
        }
    }
    for (std::size_t i = 0; i < features.size(); ++i) features[i].parts = std::move(resolved[i]);
    return {};
}

}  // namespace vorlin_behavior::library
