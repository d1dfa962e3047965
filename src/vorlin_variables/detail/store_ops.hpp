// Steps the store's operations share: rebinding one node. Included by the operations' sources only.
#pragma once

#include <utility>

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

}  // namespace vorlin_variables::store
