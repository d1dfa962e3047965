// Running a feature's parts beside its chart.
#include "vorlin_behavior/parts.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"

namespace vorlin_behavior::parts {

using json::Json;
using library::Feature;

namespace {

void set_screen(std::vector<json::Member>& context, const std::optional<std::string>& screen) {
    Json value = screen ? Json(*screen) : Json();
    const auto entry = std::find_if(context.begin(), context.end(), [](const json::Member& m) { return m.first == "screen"; });
    if (entry != context.end()) {
        entry->second = std::move(value);
    } else {
        context.emplace_back("screen", std::move(value));
    }
}

}  // namespace

Result<Parts> Parts::start(const Feature& feature, const TextPairs& values, const std::optional<std::string>& screen) {
    Parts out;
    out.snapshots.reserve(feature.parts.size());
    std::vector<machine::Blocked> scratch;
    for (const auto& [name, part] : feature.parts) {
        std::vector<json::Member> context = machine::initial_context(part.chart, values);
        set_screen(context, screen);
        auto started = machine::start(part.chart, std::move(context), scratch);
        if (!started) return std::unexpected(started.error());
        out.snapshots.push_back(std::move(*started));
    }
    return out;
}

Result<std::vector<std::string>> Parts::take(const Feature& feature, std::string_view event,
                                             const std::optional<std::string>& screen) {
    std::vector<std::string> labels;
    std::vector<machine::Blocked> scratch;
    const std::size_t n = std::min(feature.parts.size(), snapshots.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [name, part] = feature.parts[i];
        set_screen(snapshots[i].context, screen);
        auto stepped = machine::step(part.chart, snapshots[i], event, scratch);
        if (!stepped) return std::unexpected(stepped.error());
        if (!*stepped) continue;
        snapshots[i] = std::move((*stepped)->snapshot);
        labels.push_back(fmt::format("{}: {}", name, (*stepped)->label));
    }
    return labels;
}

bool Parts::handle(const Feature& feature, std::string_view event, const std::optional<std::string>& screen) const {
    std::vector<machine::Blocked> scratch;
    const std::size_t n = std::min(feature.parts.size(), snapshots.size());
    for (std::size_t i = 0; i < n; ++i) {
        machine::Snapshot copy = snapshots[i];
        set_screen(copy.context, screen);
        auto stepped = machine::step(feature.parts[i].second.chart, copy, event, scratch);
        if (stepped && *stepped) return true;
    }
    return false;
}

TextPairs Parts::views(const Feature& feature) const {
    TextPairs out;
    const std::size_t n = std::min(feature.parts.size(), snapshots.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (auto view = machine::view_of(feature.parts[i].second.chart, snapshots[i])) {
            out.emplace_back(feature.parts[i].first, std::move(*view));
        }
    }
    return out;
}

PartVariants Parts::variants(const Feature& feature) const {
    const TextPairs shown = views(feature);
    PartVariants out;
    for (const auto& [name, part] : feature.parts) {
        if (!part.binding) continue;
        const auto view = std::find_if(shown.begin(), shown.end(), [&](const auto& p) { return p.first == name; });
        if (view != shown.end()) out.emplace_back(name, part.binding->variant(view->second));
    }
    return out;
}

std::vector<std::string> events(const Feature& feature) {
    std::vector<std::string> out = feature.chart.events();
    std::unordered_set<std::string, text::KeyHash, text::KeyEqual> known(out.begin(), out.end());
    for (const auto& [name, part] : feature.parts) {
        for (std::string& event : part.chart.events()) {
            if (known.insert(event).second) out.push_back(std::move(event));
        }
    }
    return out;
}

}  // namespace vorlin_behavior::parts
