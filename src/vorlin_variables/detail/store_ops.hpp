// Steps the store's operations share: rebinding one node, and the alias walk that finds a cycle.
// Included by the operations' sources only.
#pragma once

#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::store {

template <class Change>
VariableResult<void> Variables::rebind(PageId page, NodeId node, Change&& change) {
    const NodeBindings* old = this->node(page, node);
    NodeBindings changed = old ? *old : NodeBindings{};
    change(changed);
    // Equal bindings write nothing, so no chunk shared with another copy is duplicated.
    if (old ? changed == *old : changed.empty()) return {};
    return store_node(page, node, std::move(changed));
}

// True when aliases (every mode) lead from `start` to `variable`, walking only ids `inside` accepts.
template <class Inside>
bool alias_reaches(const VariableMap& variables, Id start, Id variable, Inside&& inside) {
    std::vector<Id> stack{start};
    std::unordered_set<Id> visited;
    while (!stack.empty()) {
        const Id id = stack.back();
        stack.pop_back();
        if (id == variable) return true;
        if (!inside(id) || !visited.insert(id).second) continue;
        auto found = variables.find(id);
        if (found == variables.end()) continue;
        for (const auto& [mode, value] : found->second.values) {
            if (const auto* alias = std::get_if<model::Alias>(&value)) stack.push_back(alias->target);
        }
    }
    return false;
}

}  // namespace vorlin_variables::store
