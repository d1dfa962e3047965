// The splice of a scene's structural edits: translating positions between the node list before
// and after an edit, splicing one per-node table in place, and the check of a spliced scene
// against a full build. The splice itself is `Scene::splice_checked` (scene.hpp).
//
// Plain values and functions; a PositionMap belongs to the one splice that builds it.
#pragma once

#include <algorithm>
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

// The affected stretch of a splice: old positions [first, end_old) become new positions
// [first, end_new); every old position from end_old on moves by end_new - end_old.
struct Stretch {
    std::size_t first = 0;
    std::size_t end_old = 0;
    std::size_t end_new = 0;
};

// The stretch of `removed` old positions and `inserted` new positions (both strictly ascending)
// in a list of `count`.
inline Stretch stretch_of(std::span<const std::size_t> removed, std::span<const std::size_t> inserted,
                          std::size_t count) {
    if (removed.empty() && inserted.empty()) return {count, count, count};
    const std::size_t first = std::min(removed.empty() ? count : removed.front(),
                                       inserted.empty() ? count : inserted.front());
    // Past the last removed position and past the last inserted one, the shift is the same.
    std::size_t end_new = inserted.empty() ? 0 : inserted.back() + 1;
    if (!removed.empty()) end_new = std::max(end_new, removed.back() + 1 - removed.size() + inserted.size());
    end_new = std::max(end_new, first);
    return {first, end_new + removed.size() - inserted.size(), end_new};
}

// Splices one table in place: the entries at the `removed` positions (strictly ascending) go,
// and `value(k)` lands at `inserted[k]` (new positions, strictly ascending). The tail after the
// affected stretch moves once, in one block; entries of the stretch move at most twice.
template <class T, class Value>
void splice_vec(std::vector<T>& table, std::span<const std::size_t> removed, std::span<const std::size_t> inserted,
                Value&& value, const T& placeholder) {
    const std::size_t old = table.size();
    const std::size_t r = removed.size();
    const std::size_t i = inserted.size();
    if (r == 0 && i == 0) return;
    const Stretch s = stretch_of(removed, inserted, old);
    const auto at = [&](std::size_t p) { return table.begin() + static_cast<std::ptrdiff_t>(p); };
    // 1. The tail moves to its new place (growing: first, making room).
    if (i > r) {
        table.resize(old - r + i, placeholder);
        std::move_backward(at(s.end_old), at(old), at(old - r + i));
    }
    // 2. Kept entries of the stretch slide left over the removed ones.
    if (r > 0) {
        std::size_t write = removed.front();
        std::size_t next = 0;
        for (std::size_t o = removed.front(); o < s.end_old; ++o) {
            if (next < r && removed[next] == o) {
                ++next;
                continue;
            }
            table[write++] = std::move(table[o]);
        }
    }
    // 3. From the back of the stretch: inserted values at their places, kept entries behind them.
    std::size_t k = i;
    std::size_t write = s.end_new;
    std::size_t read = s.end_old - r;
    while (k > 0) {
        --write;
        if (inserted[k - 1] == write) {
            table[write] = value(k - 1);
            --k;
        } else {
            table[write] = std::move(table[--read]);
        }
    }
    // 4. Shrinking: the tail moves back after the stretch is done.
    if (r > i) {
        std::move(at(s.end_old), at(old), at(s.end_new));
        table.erase(at(old - r + i), table.end());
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
