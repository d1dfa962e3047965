// The store's size, equality and its assembly from plain maps.
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::store {

namespace {

bool same_pages(const PageMap& a, const PageMap& b) {
    auto ia = a.begin();
    auto ib = b.begin();
    while (true) {
        while (ia != a.end() && ia->second.empty()) ++ia;
        while (ib != b.end() && ib->second.empty()) ++ib;
        if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
        if (ia->first != ib->first || !(ia->second == ib->second)) return false;
        ++ia;
        ++ib;
    }
}

}  // namespace

std::uint64_t Variables::size() const {
    std::uint64_t total = collections().size() + variables().size() + styles().size();
    for (const auto& [id, collection] : collections()) total += collection.modes.size();
    for (const auto& [id, page] : pages_) total += page.nodes();
    return total;
}

bool operator==(const Variables& a, const Variables& b) {
    return a.next_id_ == b.next_id_ && a.collections_ == b.collections_ && a.variables_ == b.variables_ &&
           a.styles_ == b.styles_ && same_pages(a.pages_, b.pages_);
}

VariableResult<Variables> Variables::from_parts(CollectionMap collections, VariableMap variables, StyleMap styles,
                                                PageParts pages, Id next_id) {
    for (const auto& [page, nodes] : pages) {
        for (const auto& [node, bindings] : nodes) {
            if (bindings.empty()) return error::fail(VariableError::invalid_value("empty node entry"));
        }
    }
    Variables store;
    store.collections_ = CowMap<Id, Collection>(std::move(collections));
    store.variables_ = CowMap<Id, Variable>(std::move(variables));
    store.styles_ = CowMap<Id, Style>(std::move(styles));
    for (auto& [page, nodes] : pages) {
        PageBindings bindings;
        for (auto& [node, entry] : nodes) bindings.insert(node, std::move(entry));
        if (!bindings.empty()) store.pages_.emplace_hint(store.pages_.end(), page, std::move(bindings));
    }
    store.next_id_ = next_id;
    store.collections_lineage_.forget();
    store.variables_lineage_.forget();
    store.styles_lineage_.forget();
    auto valid = store.validate();
    if (!valid) return error::fail(std::move(valid.error()));
    return store;
}

}  // namespace vorlin_variables::store
