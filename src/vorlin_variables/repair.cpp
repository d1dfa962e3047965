// Store repair: whatever refers to something missing or of the wrong kind is dropped or replaced.
#include <algorithm>

#include "vorlin_variables/detail/store_ops.hpp"

namespace vorlin_variables::store {

using model::Alias;
using model::PaintStyle;

namespace {

// For each variable (by position in `ids`), the number of the strongly connected part of the alias
// graph it lies in, or -1 when it lies on no cycle. Iterative, linear in variables plus values.
std::vector<long> cyclic_parts(const VariableMap& variables, const std::vector<Id>& ids) {
    const std::size_t n = ids.size();
    auto position = [&](Id id) -> std::size_t {
        auto at = std::lower_bound(ids.begin(), ids.end(), id);
        return (at == ids.end() || *at != id) ? n : static_cast<std::size_t>(at - ids.begin());
    };
    std::vector<std::vector<std::size_t>> targets(n);
    std::vector<bool> self_loop(n, false);
    std::size_t i = 0;
    for (const auto& [id, variable] : variables) {
        for (const auto& [mode, value] : variable.values) {
            const auto* alias = std::get_if<Alias>(&value);
            if (!alias) continue;
            const std::size_t t = position(alias->target);
            if (t == n) continue;
            if (t == i) self_loop[i] = true;
            targets[i].push_back(t);
        }
        ++i;
    }
    constexpr std::size_t unseen = static_cast<std::size_t>(-1);
    std::vector<std::size_t> index(n, unseen), low(n, 0);
    std::vector<bool> on_stack(n, false);
    std::vector<std::size_t> stack;
    std::vector<long> part(n, -1);
    std::size_t counter = 0;
    long parts = 0;
    struct Frame {
        std::size_t node;
        std::size_t next;
    };
    std::vector<Frame> frames;
    for (std::size_t start = 0; start < n; ++start) {
        if (index[start] != unseen) continue;
        frames.push_back({start, 0});
        index[start] = low[start] = counter++;
        stack.push_back(start);
        on_stack[start] = true;
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const std::size_t v = frame.node;
            if (frame.next < targets[v].size()) {
                const std::size_t w = targets[v][frame.next++];
                if (index[w] == unseen) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    frames.push_back({w, 0});
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            if (low[v] == index[v]) {
                std::vector<std::size_t> members;
                std::size_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    on_stack[w] = false;
                    members.push_back(w);
                } while (w != v);
                if (members.size() > 1 || self_loop[v]) {
                    for (std::size_t m : members) part[m] = parts;
                    ++parts;
                }
            }
            frames.pop_back();
            if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[v]);
        }
    }
    return part;
}

}  // namespace

void Variables::repair() {
    variables_lineage_.forget();
    styles_lineage_.forget();
    chunk_bytes_.reset();
    const CollectionMap& collections = this->collections();

    // Orphans first, so that aliases to them count as broken below.
    auto& variables = variables_.write();
    std::erase_if(variables, [&](const auto& entry) { return !collections.contains(entry.second.collection); });

    std::map<Id, ValueType> types;
    for (const auto& [id, variable] : variables) types.emplace_hint(types.end(), id, variable.type);

    for (auto& [id, variable] : variables) {
        const Collection& owner = collections.at(variable.collection);
        std::erase_if(variable.values, [&](const auto& v) { return !owner.has_mode(v.first); });
        if (!owner.modes.empty()) {
            auto first = variable.values.find(owner.modes.front().id);
            const ModeValue fill = first != variable.values.end() ? first->second : ModeValue(default_value(variable.type));
            for (const auto& mode : owner.modes) variable.values.try_emplace(mode.id, fill);
        }
        for (auto& [mode, value] : variable.values) {
            const auto* alias = std::get_if<Alias>(&value);
            if (!alias) continue;
            auto target = types.find(alias->target);
            if (target == types.end() || target->second != variable.type) value = default_value(variable.type);
        }
    }

    // Cycles: only aliases inside a strongly connected part can close one, so the per-alias walks
    // (in id and mode order, on the state as repaired so far) stay within such parts.
    std::vector<Id> ids;
    ids.reserve(variables.size());
    for (const auto& [id, variable] : variables) ids.push_back(id);
    const std::vector<long> parts = cyclic_parts(variables, ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (parts[i] < 0) continue;
        const long part = parts[i];
        auto inside = [&](Id id) {
            auto at = std::lower_bound(ids.begin(), ids.end(), id);
            return at != ids.end() && *at == id && parts[static_cast<std::size_t>(at - ids.begin())] == part;
        };
        Variable& variable = variables.at(ids[i]);
        for (auto& [mode, value] : variable.values) {
            const auto* alias = std::get_if<Alias>(&value);
            if (alias && alias_reaches(variables, alias->target, ids[i], inside)) value = default_value(variable.type);
        }
    }

    std::vector<Id> loose;
    for (const auto& [id, style] : styles()) {
        const auto* paint = std::get_if<PaintStyle>(&style.value);
        if (!paint || !paint->variable) continue;
        auto target = types.find(*paint->variable);
        if (target == types.end() || target->second != ValueType::Color) loose.push_back(id);
    }
    if (!loose.empty()) {
        auto& styles = styles_.write();
        for (Id id : loose) std::get<PaintStyle>(styles.at(id).value).variable.reset();
    }

    const StyleMap& styles = this->styles();
    for (auto& [page, bindings] : pages_) {
        std::vector<std::pair<NodeId, NodeBindings>> changed;
        bindings.for_each([&](NodeId node, const NodeBindings& entry) {
            NodeBindings kept = entry;
            std::erase_if(kept.fields, [&](const auto& f) {
                auto target = types.find(f.second);
                return target == types.end() || target->second != f.first.value_type();
            });
            std::erase_if(kept.styles, [&](const auto& s) {
                auto target = styles.find(s.second);
                return target == styles.end() || target->second.kind() != model::slot_kind(s.first);
            });
            for (const auto& [slot, style] : kept.styles) {
                for (Field driven : fields_driven_by(slot)) kept.fields.erase(driven);
            }
            std::erase_if(kept.modes, [&](const auto& m) {
                auto owner = collections.find(m.first);
                return owner == collections.end() || !owner->second.has_mode(m.second);
            });
            if (!(kept == entry)) changed.emplace_back(node, std::move(kept));
        });
        for (auto& [node, kept] : changed) bindings.insert(node, std::move(kept));
    }
    drop_empty_pages();
}

}  // namespace vorlin_variables::store
