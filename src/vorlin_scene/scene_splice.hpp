// The splice of a scene's structural edits: translating positions between the node list before
// and after an edit, splicing one per-node table in place, and the check of a spliced scene
// against a full build. The splice itself is `Scene::splice_checked` (scene.hpp).
//
// Plain values and functions; a PositionMap belongs to the one splice that builds it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::scene::splice {

// The mark of a removed node in position tables.
inline constexpr std::size_t removed_mark = ~std::size_t{0};

// Translates between positions in the node list before a splice (old) and after it (new). Small
// edits answer by binary search over the two position lists; edits of at least 1,024 changes
// that also reach a thirty-second of the node count build two full tables once.
class PositionMap {
public:
    // `removed`: old positions, strictly ascending; `inserted`: new positions, strictly ascending.
    PositionMap(std::span<const std::size_t> removed, std::span<const std::size_t> inserted, std::size_t old_count);

    std::size_t old_count() const { return old_count_; }
    std::size_t new_count() const { return old_count_ - removed_.size() + inserted_.size(); }
    bool has_tables() const { return !old_to_new_.empty() || !new_to_source_.empty(); }

    // The new position of the node at `old`, or none when it is removed.
    std::optional<std::size_t> to_new(std::size_t old) const;
    // The old position of the surviving node at new position `position` (not an inserted one).
    std::size_t to_old(std::size_t position) const;
    // The index of the inserted record at new position `position`, or none.
    std::optional<std::size_t> inserted_record(std::size_t position) const;
    bool is_removed(std::size_t old) const;

private:
    std::vector<std::size_t> removed_;
    std::vector<std::size_t> inserted_;
    std::vector<std::size_t> removed_less_index_;   // removed_[j] - j, ascending
    std::vector<std::size_t> inserted_less_index_;  // inserted_[j] - j, ascending
    std::size_t old_count_ = 0;
    std::vector<std::size_t> old_to_new_;     // per old position: new position or removed_mark
    std::vector<std::size_t> new_to_source_;  // per new position: old position, or old count + record
};

// Splices one table in place: the entries at the `removed` positions (strictly ascending) go,
// and `value(k)` lands at `inserted[k]` (new positions, strictly ascending). Entries move at most
// twice, and only over the affected stretch: when as many entries go as come, the stretch ends
// after the last removed or inserted position and the tail stays where it is.
template <class T, class Value>
void splice_vec(std::vector<T>& table, std::span<const std::size_t> removed, std::span<const std::size_t> inserted,
                Value&& value, const T& placeholder) {
    const std::size_t old = table.size();
    const std::size_t r = removed.size();
    const std::size_t i = inserted.size();
    if (r == 0 && i == 0) return;
    std::size_t end_old = old;
    if (r == i) end_old = std::max(removed.back(), inserted.back()) + 1;
    const std::size_t end_new = end_old - r + i;
    // 1. Kept entries of the stretch slide left over the removed ones.
    if (r > 0) {
        std::size_t write = removed.front();
        std::size_t next = 0;
        for (std::size_t o = removed.front(); o < end_old; ++o) {
            if (next < r && removed[next] == o) {
                ++next;
                continue;
            }
            table[write++] = std::move(table[o]);
        }
    }
    // 2. Room for the new count (placeholders when growing).
    if (r != i) table.resize(old - r + i, placeholder);
    // 3. From the back of the stretch: inserted values at their places, kept entries behind them.
    std::size_t k = i;
    std::size_t write = end_new;
    std::size_t read = end_old - r;
    while (k > 0) {
        --write;
        if (inserted[k - 1] == write) {
            table[write] = value(k - 1);
            --k;
        } else {
            table[write] = std::move(table[--read]);
        }
    }
}

// The same with every inserted entry set to `placeholder`.
template <class T>
void splice_vec(std::vector<T>& table, std::span<const std::size_t> removed, std::span<const std::size_t> inserted,
                const T& placeholder) {
    splice_vec(table, removed, inserted, [&](std::size_t) { return placeholder; }, placeholder);
}

// Compares a spliced scene with one built from scratch from the node list the edit should give,
// table by table, and stops the process at the first difference with a message naming it.
// Changes neither scene.
void check_against_rebuild(const Scene& spliced, const Scene& rebuilt);

}  // namespace vorlin_scene::scene::splice
