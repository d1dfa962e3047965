// Computing the look of a view.
#include "vorlin_behavior/look.hpp"

#include "vorlin_behavior/detail/pairs.hpp"

namespace vorlin_behavior::look {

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
    if (mapped != nullptr) out.instances = mapped->instances;
    detail::PairWriter<std::string> text(out.text);
    if (mapped != nullptr) {
        for (const auto& [layer, t] : mapped->text) text.set(layer, t);
    }
    if (out.component == binding.component) {
        detail::PairWriter<TextPairs> instances(out.instances);
        for (const auto& [instance, pairs] : part_variants) instances.set(instance, pairs);
    }
    detail::PairWriter<std::string> variant(out.variant);
    detail::PairWriter<std::string> modes(out.modes);
    for (const design::Setting* s : design::settings(axes, choice)) {
        switch (s->kind) {
            case design::SettingKind::Variant: variant.set(s->first, s->second); break;
            case design::SettingKind::Mode: modes.set(s->first, s->second); break;
            case design::SettingKind::Text: text.set(s->first, s->second); break;
        }
    }
    return out;
}

}  // namespace vorlin_behavior::look
