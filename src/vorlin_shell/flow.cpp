#include "vorlin_shell/flow.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model::flow {

ParentKey parent_key(const Node& node) { return node.parent().to_optional(); }

bool is_wrapping(const Scene& scene, const Node& node) {
    const auto paint = node.properties().paint;
    if (!paint) return false;
    const auto record = scene.paint(*paint);
    return record && record->wrap.has_value();
}

bool is_auto_height(const Scene& scene, const Node& node) {
    if (!node.kind().is_text()) return false;
    const auto text = scene.node_text(node.id());
    return text && text->style.sizing == vorlin_text::style::TextSizing::AutoHeight;
}

std::set<ParentKey> WrapParents::settle(const Scene& scene) {
    const auto changed = stamp ? scene.changed_since(*stamp) : std::nullopt;
    if (scene.paints().wrap_count() == 0) {
        kept.clear();
    } else if (changed) {
        for (NodeId id : *changed) {
            const Node* n = scene.find(id);
            if (n && is_wrapping(scene, *n)) {
                kept.insert_or_assign(id, parent_key(*n));
            } else {
                kept.erase(id);
            }
        }
    } else {
        kept.clear();
        for (const Node& n : scene.nodes()) {
            if (is_wrapping(scene, n)) kept.emplace(n.id(), parent_key(n));
        }
    }
    stamp = scene.change_stamp();
    std::set<ParentKey> parents;
    for (const auto& [id, key] : kept) parents.insert(key);
    if (switches::wrap_parents_check()) {
        std::set<ParentKey> walked;
        for (const Node& n : scene.nodes()) {
            if (is_wrapping(scene, n)) walked.insert(parent_key(n));
        }
        if (walked != parents) {
            auto text = [](const std::set<ParentKey>& keys) {
                std::string out = "{";
                for (const auto& k : keys) out += k ? fmt::format(" {}", *k) : std::string(" top");
                return out + " }";
            };
            vorlin_foundation::fatal(fmt::format(
                "VORLIN_WRAP_PARENTS_CHECK: the kept wrapping layers' parents differ from a walk's: kept {} walk {}",
                text(parents), text(walked)));
        }
    }
    std::set<ParentKey> affected = parents;
    affected.insert(last_parents.begin(), last_parents.end());
    last_parents = std::move(parents);
    return affected;
}

std::vector<std::vector<NodeId>> ThreadsRefit::touched(const Scene& scene,
                                                        const std::vector<std::vector<NodeId>>& threads) const {
    const auto changed = stamp ? scene.changed_since(*stamp) : std::nullopt;
    if (!changed) return threads;
    std::set<NodeId> now;
    for (const auto& t : threads) now.insert(t.begin(), t.end());
    for (NodeId id : *changed) {
        if (members.contains(id) && !now.contains(id)) return threads;  // a box left its story
    }
    std::set<ParentKey> parents;
    for (NodeId id : *changed) {
        const Node* n = scene.find(id);
        const bool wrapping = n && is_wrapping(scene, *n);
        if (auto it = wrap_map.find(id); it != wrap_map.end()) parents.insert(it->second);
        if (wrapping) parents.insert(parent_key(*n));
    }
    const std::set<NodeId> hit(changed->begin(), changed->end());
    std::vector<std::vector<NodeId>> out;
    for (const auto& t : threads) {
        const bool reached = std::any_of(t.begin(), t.end(), [&](NodeId id) {
            if (hit.contains(id)) return true;
            const Node* n = scene.find(id);
            return n && parents.contains(parent_key(*n));
        });
        if (reached) out.push_back(t);
    }
    return out;
}

void ThreadsRefit::remember(const Scene& scene, const std::vector<std::vector<NodeId>>& threads) {
    members.clear();
    std::set<ParentKey> holders;
    for (const auto& t : threads) {
        for (NodeId id : t) {
            members.insert(id);
            if (const Node* n = scene.find(id)) holders.insert(parent_key(*n));
        }
    }
    wrap_map.clear();
    for (const ParentKey& key : holders) {
        const auto children = key ? scene.children(*key) : scene.roots();
        for (NodeId child : children) {
            const Node* n = scene.find(child);
            if (n && is_wrapping(scene, *n)) wrap_map.emplace(child, key);
        }
    }
    stamp = scene.change_stamp();
}

Result<bool> refit_threads(Scene& scene, TextSteps& text, std::span<const std::vector<NodeId>> threads) {
    bool changed = false;
    for (const auto& thread : threads) {
        if (thread.size() < 2 || !scene.node_text(thread.front())) continue;
        for (std::size_t i = 0; i + 1 < thread.size(); ++i) {
            auto poured = text.pour(scene, thread[i], thread[i + 1]);
            if (!poured) return std::unexpected(poured.error());
            if (!*poured) break;
            changed = changed || **poured;
        }
    }
    return changed;
}

}  // namespace vorlin_shell::model::flow
