// Computing the look of a view.
#include "vorlin_behavior/look.hpp"

#include <algorithm>

namespace vorlin_behavior::look {

namespace {

// Replaces the value of the first entry of the key in place, or appends the pair.
template <class Value>
void set_pair(std::vector<std::pair<std::string, Value>>& list, const std::string& key, const Value& value) {
    const auto entry = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; });
    if (entry != list.end()) {
        entry->second = value;
    } else {
        list.emplace_back(key, value);
    }
}

}  // namespace

Look look(const binding::StateBinding& binding, const std::vector<design::DesignAxis>& axes, std::string_view view,
          const TextPairs& overrides, const InstancePairs& part_variants, const design::Choice& choice) {
    const binding::ViewBinding* mapped = nullptr;
    for (const auto& [name, v] : binding.views) {
        if (name == view) {
            mapped = &v;
            break;
        }
    }
    Look out;
    out.view = std::string(view);
    out.component = mapped != nullptr && mapped->component ? *mapped->component : binding.component;
    out.variant = binding.variant(view);
    out.text = overrides;
    if (mapped != nullptr) {
        for (const auto& [layer, text] : mapped->text) set_pair(out.text, layer, text);
        out.instances = mapped->instances;
    }
    if (out.component == binding.component) {
        for (const auto& [instance, pairs] : part_variants) set_pair(out.instances, instance, pairs);
    }
    for (const design::Setting* s : design::settings(axes, choice)) {
        switch (s->kind) {
            case design::SettingKind::Variant: set_pair(out.variant, s->first, s->second); break;
            case design::SettingKind::Mode: set_pair(out.modes, s->first, s->second); break;
            case design::SettingKind::Text: set_pair(out.text, s->first, s->second); break;
        }
    }
    return out;
}

}  // namespace vorlin_behavior::look
