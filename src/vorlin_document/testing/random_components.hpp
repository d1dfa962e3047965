// Test support: seeded random components states that fit a random page: main components and sets
// on its frames, instances on its top-level frames with every override part, swaps, sizes, scales,
// property definitions, bindings and values, with names in many scripts. Used by tests only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vorlin_document/testing/random_scene.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_scene/components/components.hpp"

namespace vorlin_document::testing {

// A name of 1 to 40 characters from many scripts, trimmed.
inline std::string random_component_name(RandomPage& page) {
    static const std::vector<std::string> pieces = {"a", "Z", "7", " ", "é", "ß", "Ж", "λ", "ש", "ع", "क",
                                                    "中", "日", "한", "\xF0\x9F\x8E\xA8", "\xF0\x9F\x91\x8D"};
    std::string name;
    const std::size_t length = 1 + page.below(40);
    for (std::size_t i = 0; i < length; ++i) name += pieces[page.below(pieces.size())];
    const auto trimmed = vorlin_foundation::utf8::trim(name);
    return trimmed.empty() ? std::string("n") : std::string(trimmed);
}

inline vorlin_scene::components::PropertyValue random_property_value(RandomPage& page, int kind) {
    using vorlin_scene::components::PropertyValue;
    switch (kind) {
        case 0: return PropertyValue::text(page.chance(20) ? std::string() : random_component_name(page));
        case 1: return PropertyValue::boolean(page.chance(50));
        default: return PropertyValue::swap(1 + page.below(1'000'000));
    }
}

inline vorlin_scene::components::Override random_override(RandomPage& page) {
    using namespace vorlin_scene::components;
    Override o;
    while (o.is_empty()) {
        if (page.chance(30)) o.color = static_cast<std::uint32_t>(page.below(0x1'0000'0000));
        if (page.chance(30)) {
            if (page.chance(30)) {
                o.stroke = std::optional<vorlin_scene::style::Stroke>();
            } else {
                vorlin_scene::style::Stroke s;
                s.color = static_cast<std::uint32_t>(page.below(0x1'0000'0000));
                s.weight = page.quarter_f(0, 20);
                s.align = static_cast<vorlin_scene::style::StrokeAlign>(page.below(3));
                o.stroke = std::optional<vorlin_scene::style::Stroke>(s);
            }
        }
        if (page.chance(30)) o.hidden = page.chance(50);
        if (page.chance(20)) {
            vorlin_text::style::TextStyle style;
            style.family = page.chance(50) ? "Inter" : "Noto Sans";
            auto value = vorlin_text::value::TextValue::create(random_component_name(page), style, {});
            if (!value) vorlin_foundation::fatal("random override text refused");
            o.text = OverrideText{std::make_shared<const vorlin_text::value::TextValue>(std::move(*value)),
                                  Size{page.quarter(0, 400), page.quarter(0, 400)}};
        }
        if (page.chance(30)) {
            o.paint = page.chance(30) ? std::optional<PaintId>() : std::optional<PaintId>(page.below(1000));
        }
        if (page.chance(30)) o.size = Size{page.quarter(0, 500), page.quarter(0, 500)};
        if (page.chance(30)) {
            if (page.chance(30)) {
                o.image = std::optional<ImageFill>();
            } else {
                ImageFill fill;
                for (auto& b : fill.image.bytes) b = static_cast<std::uint8_t>(page.below(256));
                fill.size = {static_cast<std::uint32_t>(1 + page.below(4000)),
                             static_cast<std::uint32_t>(1 + page.below(4000))};
                fill.scale = vorlin_scene::image::ImageScale::from_byte(static_cast<std::uint8_t>(page.below(4)));
                fill.tile_scale = page.quarter_f(0.25, 4);
                fill.opacity = page.quarter_f(0, 1);
                fill.focus = {page.quarter_f(0, 1), page.quarter_f(0, 1)};
                o.image = std::optional<ImageFill>(fill);
            }
        }
    }
    return o;
}

// A state that `Components::validate` accepts for `scene`: mains and sets on frames, instances on
// top-level frames (so none lies inside its own main), mirror targets distinct live nodes.
inline vorlin_scene::components::Components random_components(RandomPage& page, const Scene& scene) {
    using namespace vorlin_scene::components;
    std::vector<NodeId> frames;
    std::vector<NodeId> top_frames;
    std::vector<NodeId> all;
    for (const auto& node : scene.nodes()) {
        all.push_back(node.id());
        if (node.kind().tag() != vorlin_scene::node::NodeKind::Tag::Frame) continue;
        (node.parent() ? frames : top_frames).push_back(node.id());
    }
    MainMap mains;
    SetMap sets;
    std::map<NodeId, Instance> instances;
    std::set<NodeId> taken;
    const auto take = [&](std::vector<NodeId>& from) -> std::optional<NodeId> {
        while (!from.empty()) {
            const std::size_t at = page.below(from.size());
            const NodeId id = from[at];
            from.erase(from.begin() + static_cast<std::ptrdiff_t>(at));
            if (taken.insert(id).second) return id;
        }
        return std::nullopt;
    };
    for (std::uint64_t n = page.below(4); n > 0; --n) {
        auto id = take(page.chance(50) || top_frames.size() < 2 ? frames : top_frames);
        if (!id) break;
        MainComponent main;
        for (std::uint64_t k = page.below(3); k > 0; --k) main.values[random_component_name(page)] = random_component_name(page);
        mains.emplace(*id, std::move(main));
    }
    if (page.chance(50)) {
        if (auto id = take(frames)) {
            ComponentSet set;
            std::set<std::string> seen;
            for (std::uint64_t k = page.below(4); k > 0; --k) {
                auto name = random_component_name(page);
                if (seen.insert(name).second) set.properties.push_back(std::move(name));
            }
            sets.emplace(*id, std::move(set));
        }
    }
    std::set<NodeId> claimed;
    // Instance roots come from the top-level frames only, so no mirror target is another root.
    std::vector<NodeId> mirror_pool;
    for (const NodeId id : all) {
        if (std::find(top_frames.begin(), top_frames.end(), id) == top_frames.end()) mirror_pool.push_back(id);
    }
    if (!mains.empty()) {
        for (std::uint64_t n = page.below(5); n > 0; --n) {
            auto id = take(top_frames);
            if (!id) break;
            auto pick = mains.begin();
            std::advance(pick, static_cast<std::ptrdiff_t>(page.below(mains.size())));
            Instance instance = Instance::create(pick->first, *id);
            claimed.insert(*id);
            for (std::uint64_t k = page.below(4); k > 0 && !mirror_pool.empty(); --k) {
                const NodeId target = mirror_pool[page.below(mirror_pool.size())];
                if (!claimed.insert(target).second) continue;
                instance.layers.emplace(1 + page.below(1'000'000), target);
            }
            for (std::uint64_t k = page.below(3); k > 0; --k) instance.swaps[1 + page.below(1'000'000)] = 1 + page.below(1'000'000);
            if (page.chance(40)) instance.size = Size{page.quarter(0, 800), page.quarter(0, 800)};
            if (page.chance(40)) instance.scale = static_cast<double>(1 + page.below(10'000)) / 100.0;
            for (std::uint64_t k = page.below(5); k > 0; --k) instance.overrides[1 + page.below(1'000'000)] = random_override(page);
            for (std::uint64_t k = page.below(3); k > 0; --k) {
                instance.values[static_cast<PropertyId>(page.below(100))] = random_property_value(page, static_cast<int>(page.below(3)));
            }
            for (std::uint64_t k = page.below(2); k > 0; --k) {
                auto& nested = instance.nested_values[1 + page.below(1'000'000)];
                for (std::uint64_t j = 1 + page.below(2); j > 0; --j) {
                    nested[static_cast<PropertyId>(page.below(100))] = random_property_value(page, static_cast<int>(page.below(3)));
                }
            }
            instances.emplace(*id, std::move(instance));
        }
    }
    DefinitionMap definitions;
    const auto add_definitions = [&](NodeId holder) {
        Definitions list;
        std::set<std::string> names;
        for (std::uint64_t k = page.below(4); k > 0; --k) {
            PropertyDefinition d;
            d.id = static_cast<PropertyId>(list.size() + 1);
            d.name = random_component_name(page);
            if (!names.insert(d.name).second) continue;
            d.default_value = random_property_value(page, static_cast<int>(page.below(3)));
            for (std::uint64_t j = page.below(3); j > 0; --j) d.mains.push_back(1 + page.below(1'000'000));
            list.push_back(std::move(d));
        }
        definitions.emplace(holder, std::move(list));
    };
    for (const auto& entry : mains) {
        if (page.chance(60)) add_definitions(entry.first);
    }
    for (const auto& entry : sets) {
        if (page.chance(60)) add_definitions(entry.first);
    }
    BindingMap bindings;
    for (std::uint64_t n = page.below(4); n > 0 && !all.empty(); --n) {
        Binding b;
        while (!b.text && !b.visible && !b.swap && b.exposed_flag == 0) {
            if (page.chance(40)) b.text = static_cast<PropertyId>(page.below(10));
            if (page.chance(40)) b.visible = static_cast<PropertyId>(page.below(10));
            if (page.chance(30)) b.swap = static_cast<PropertyId>(page.below(10));
            if (page.chance(30)) b.exposed_flag = 1;
        }
        bindings[all[page.below(all.size())]] = b;
    }
    return Components::with_properties(Components::from_parts(std::move(mains), std::move(sets), std::move(instances)),
                                       std::move(definitions), std::move(bindings));
}

}  // namespace vorlin_document::testing
