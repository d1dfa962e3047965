// Comparing two stores, folding deltas, restoring either side with repair as the fallback, and reach.
#include "vorlin_variables/delta.hpp"

#include <algorithm>
#include <vector>

#include "vorlin_variables/codec.hpp"

namespace vorlin_variables::delta {

using model::PageBindings;

namespace {

template <class T>
std::optional<T> copy_of(const T* value) {
    return value ? std::optional<T>(*value) : std::nullopt;
}

template <class T>
void record(std::map<Id, Change<T>>& out, Id id, const T* before, const T* after) {
    if (before && after && *before == *after) return;
    if (!before && !after) return;
    out.insert_or_assign(id, Change<T>{copy_of(before), copy_of(after)});
}

template <class T>
const T* find_in(const std::map<Id, T>& map, Id id) {
    auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

// One of the three entity maps: skipped when shared, only the written keys when the stores share a
// state they both descend from, otherwise every entry of both.
template <class T>
void compare_entities(const std::map<Id, T>& a, const std::map<Id, T>& b, bool shared,
                      const std::optional<std::vector<Id>>& keys, std::map<Id, Change<T>>& out) {
    if (shared) return;
    if (keys) {
        for (Id id : *keys) record(out, id, find_in(a, id), find_in(b, id));
        return;
    }
    for (const auto& [id, value] : a) record(out, id, &value, find_in(b, id));
    for (const auto& [id, value] : b) {
        if (!a.contains(id)) record<T>(out, id, nullptr, &value);
    }
}

void record_node(std::map<VariablesDelta::NodeKey, Change<NodeBindings>>& out, PageId page, NodeId node,
                 const NodeBindings* before, const NodeBindings* after) {
    if (before && after && *before == *after) return;
    out.insert_or_assign({page, node}, Change<NodeBindings>{copy_of(before), copy_of(after)});
}

void compare_pages(PageId page, const PageBindings& a, const PageBindings& b,
                   std::map<VariablesDelta::NodeKey, Change<NodeBindings>>& out) {
    // The same stamp means the same bindings: a copy that neither side has changed since.
    if (a.stamp() == b.stamp()) return;
    const auto& chunks_a = a.chunks();
    const auto& chunks_b = b.chunks();
    auto ia = chunks_a.begin();
    auto ib = chunks_b.begin();
    while (ia != chunks_a.end() || ib != chunks_b.end()) {
        if (ib == chunks_b.end() || (ia != chunks_a.end() && ia->first < ib->first)) {
            for (const auto& [node, entry] : ia->second.get()) record_node(out, page, node, &entry, nullptr);
            ++ia;
        } else if (ia == chunks_a.end() || ib->first < ia->first) {
            for (const auto& [node, entry] : ib->second.get()) record_node(out, page, node, nullptr, &entry);
            ++ib;
        } else {
            if (!ia->second.shares(ib->second)) {
                const auto& nodes_a = ia->second.get();
                const auto& nodes_b = ib->second.get();
                for (const auto& [node, entry] : nodes_a) record_node(out, page, node, &entry, find_in(nodes_b, node));
                for (const auto& [node, entry] : nodes_b) {
                    if (!nodes_a.contains(node)) record_node(out, page, node, nullptr, &entry);
                }
            }
            ++ia;
            ++ib;
        }
    }
}

template <class T>
void fold(std::map<Id, Change<T>>& into, const std::map<Id, Change<T>>& later) {
    for (const auto& [id, change] : later) {
        auto [entry, added] = into.try_emplace(id, change);
        if (!added) entry->second.after = change.after;
    }
}

}  // namespace

VariablesDelta VariablesDelta::between(const Variables& before, const Variables& after) {
    VariablesDelta delta;
    delta.next_id_before_ = before.next_id();
    delta.next_id_after_ = after.next_id();
    compare_entities(before.collections(), after.collections(), before.shares_collections(after),
                     differing_collections(before, after), delta.collections_);
    compare_entities(before.variables(), after.variables(), before.shares_variables(after),
                     differing_variables(before, after), delta.variables_);
    compare_entities(before.styles(), after.styles(), before.shares_styles(after), differing_styles(before, after),
                     delta.styles_);

    static const PageBindings no_page;
    const auto& pages_a = before.pages();
    const auto& pages_b = after.pages();
    auto ia = pages_a.begin();
    auto ib = pages_b.begin();
    while (ia != pages_a.end() || ib != pages_b.end()) {
        if (ib == pages_b.end() || (ia != pages_a.end() && ia->first < ib->first)) {
            compare_pages(ia->first, ia->second, no_page, delta.nodes_);
            ++ia;
        } else if (ia == pages_a.end() || ib->first < ia->first) {
            compare_pages(ib->first, no_page, ib->second, delta.nodes_);
            ++ib;
        } else {
            compare_pages(ia->first, ia->second, ib->second, delta.nodes_);
            ++ia;
            ++ib;
        }
    }
    return delta;
}

VariablesDelta VariablesDelta::then(const VariablesDelta& later) const {
    VariablesDelta folded = *this;
    folded.next_id_after_ = later.next_id_after_;
    fold(folded.collections_, later.collections_);
    fold(folded.variables_, later.variables_);
    fold(folded.styles_, later.styles_);
    for (const auto& [key, change] : later.nodes_) {
        auto [entry, added] = folded.nodes_.try_emplace(key, change);
        if (!added) entry->second.after = change.after;
    }
    return folded;
}

VariableResult<void> VariablesDelta::apply(Variables& store, bool backward) const {
    auto side = [&](const auto& change) -> const auto& { return backward ? change.before : change.after; };
    Variables working = store;
    // The chunk's size before and what the restored entries add to it, kept exact where known.
    std::int64_t added = 0;
    auto bytes = [](const auto* value) -> std::int64_t {
        return value ? static_cast<std::int64_t>(codec::record_size(*value)) : 0;
    };

    for (const auto& [id, change] : collections_) {
        added -= bytes(working.collection(id));
        if (const auto& value = side(change)) {
            added += bytes(&*value);
            working.collection_mut(id) = *value;
        } else if (working.collection(id)) {
            working.collections_lineage_.touch(id);
            working.collections_.write().erase(id);
        }
    }
    for (const auto& [id, change] : variables_) {
        added -= bytes(working.variable(id));
        if (const auto& value = side(change)) {
            added += bytes(&*value);
            working.variable_mut(id) = *value;
        } else if (working.variable(id)) {
            working.erase_variable(id);
        }
    }
    for (const auto& [id, change] : styles_) {
        added -= bytes(working.style(id));
        if (const auto& value = side(change)) {
            added += bytes(&*value);
            working.style_mut(id) = *value;
        } else if (working.style(id)) {
            working.styles_lineage_.touch(id);
            working.styles_.write().erase(id);
        }
    }
    std::set<PageId> pages_before;
    for (const auto& [page, bindings] : working.pages_) pages_before.insert(page);
    for (const auto& [key, change] : nodes_) {
        PageBindings& page = working.pages_[key.first];
        added -= bytes(page.find(key.second));
        if (const auto& value = side(change)) {
            added += bytes(&*value);
            page.insert(key.second, *value);
        } else {
            page.remove(key.second);
        }
    }
    working.drop_empty_pages();
    for (const auto& [page, bindings] : working.pages_) {
        if (!pages_before.contains(page)) added += codec::page_record_size;
    }
    for (PageId page : pages_before) {
        if (!working.pages_.contains(page)) added -= codec::page_record_size;
    }
    working.next_id_ = std::max(working.next_id_, backward ? next_id_before_ : next_id_after_);

    auto check = [&]() -> VariableResult<void> {
        if (!collections_.empty() || !variables_.empty() || !styles_.empty()) return working.validate();
        if (working.size() > store::capacity) return error::fail(error::VariableErrorKind::Full);
        // The store before held a chunk a reader accepts; only growth needs its size.
        if (added > 0 && store.chunk_bytes() + static_cast<std::uint64_t>(added) > codec::max_chunk_bytes) {
            return error::fail(error::VariableErrorKind::Full);
        }
        for (const auto& [key, change] : nodes_) {
            if (const NodeBindings* entry = working.node(key.first, key.second)) {
                if (auto r = store::validate_node_entry(working, *entry); !r) return r;
            }
        }
        return {};
    };
    if (check()) {
        if (store.chunk_bytes_) {
            working.chunk_bytes_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(*store.chunk_bytes_) + added);
        } else {
            working.chunk_bytes_.reset();
        }
        store = std::move(working);
        return {};
    }
    working.repair();
    if (auto valid = working.validate(); !valid) return valid;
    working.chunk_bytes_.reset();
    store = std::move(working);
    return {};
}

std::optional<Reach> VariablesDelta::reach(PageId page) const {
    if (!collections_.empty() || !variables_.empty() || !styles_.empty()) return std::nullopt;
    Reach reach;
    static const std::map<Id, Id> no_modes;
    for (auto it = nodes_.lower_bound({page, 0}); it != nodes_.end() && it->first.first == page; ++it) {
        const NodeId node = it->first.second;
        reach.touched.insert(node);
        const auto& before = it->second.before ? it->second.before->modes : no_modes;
        const auto& after = it->second.after ? it->second.after->modes : no_modes;
        if (before != after) reach.mode_changed.insert(node);
    }
    return reach;
}

bool VariablesDelta::empty() const {
    return collections_.empty() && variables_.empty() && styles_.empty() && nodes_.empty() &&
           next_id_before_ == next_id_after_;
}

}  // namespace vorlin_variables::delta
