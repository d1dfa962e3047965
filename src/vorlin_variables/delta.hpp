// The undo unit of the variables store: what differs between two states, folded, restored, and which
// nodes a change touched.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "vorlin_variables/store.hpp"

namespace vorlin_variables::delta {

using model::Collection;
using model::Id;
using model::NodeBindings;
using model::NodeId;
using model::PageId;
using model::Style;
using model::Variable;
using store::Variables;
using store::VariableResult;

// One entity's whole value in the earlier and the later state; absent where it did not exist.
template <class T>
struct Change {
    std::optional<T> before;
    std::optional<T> after;
    friend bool operator==(const Change&, const Change&) = default;
};

// The nodes of one page that a bindings-only delta touches, and those of them whose modes changed.
struct Reach {
    std::set<NodeId> touched;
    std::set<NodeId> mode_changed;
    friend bool operator==(const Reach&, const Reach&) = default;
};

// Full copies of what differs between two stores, never references into either, so a delta stays valid
// whatever happens to them. Built by `between` or `then` and never changed afterwards: any thread may
// read a shared one.
class VariablesDelta {
public:
    using NodeKey = std::pair<PageId, NodeId>;

    // The delta that leads from `before` to `after`. Maps and chunks both stores share are skipped
    // without being visited, and so are entries neither store has written since a state both share.
    static VariablesDelta between(const Variables& before, const Variables& after);

    // From this delta's earlier state to `later`'s later state. Entries whose sides end up equal stay.
    VariablesDelta then(const VariablesDelta& later) const;

    // Puts the earlier side of every entry into the store (`backward`, undo) or the later side (redo).
    // A result that fails its check is repaired and validated again; a store that still fails stays as
    // it was and the error is returned. A repaired result is accepted as a success.
    VariableResult<void> apply(Variables& store, bool backward) const;

    // None when any collection, variable or style changes; otherwise the page's touched nodes.
    std::optional<Reach> reach(PageId page) const;

    // Nothing changes, not even the next id.
    bool empty() const;

    std::uint64_t next_id_before() const { return next_id_before_; }
    std::uint64_t next_id_after() const { return next_id_after_; }
    const std::map<Id, Change<Collection>>& collections() const { return collections_; }
    const std::map<Id, Change<Variable>>& variables() const { return variables_; }
    const std::map<Id, Change<Style>>& styles() const { return styles_; }
    const std::map<NodeKey, Change<NodeBindings>>& nodes() const { return nodes_; }

    friend bool operator==(const VariablesDelta&, const VariablesDelta&) = default;

private:
    std::uint64_t next_id_before_ = 0;
    std::uint64_t next_id_after_ = 0;
    std::map<Id, Change<Collection>> collections_;
    std::map<Id, Change<Variable>> variables_;
    std::map<Id, Change<Style>> styles_;
    std::map<NodeKey, Change<NodeBindings>> nodes_;
};

}  // namespace vorlin_variables::delta
