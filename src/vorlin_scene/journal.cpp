// The change journal: recording commits, trimming, letting go of stored deltas, marks and walks.
#include "vorlin_scene/journal.hpp"

#include <algorithm>
#include <iterator>
#include <string>

#include <fmt/core.h>

#include "vorlin_foundation/env.hpp"

namespace vorlin_scene::journal {

namespace {

using vorlin_foundation::fatal;

bool journal_check_on() {
    static const bool on = vorlin_foundation::env::enabled("VORLIN_JOURNAL_CHECK");
    return on;
}

// The parent links of a nodes-form delta's touched nodes, ascending by id.
std::vector<Parents> parents_of(const std::vector<PlacedNode>& before, const std::vector<PlacedNode>& after) {
    std::vector<Parents> out;
    bool aligned = before.size() == after.size();
    for (std::size_t i = 0; aligned && i < before.size(); ++i) {
        aligned = before[i].node.id() == after[i].node.id() && (i == 0 || before[i - 1].node.id() < before[i].node.id());
    }
    if (aligned) {
        out.reserve(before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            out.push_back({before[i].node.id(), ParentLink::of(before[i].node), ParentLink::of(after[i].node)});
        }
        return out;
    }
    std::map<NodeId, Parents> merged;
    for (const PlacedNode& p : before) merged.try_emplace(p.node.id(), Parents{p.node.id(), ParentLink::of(p.node), {}});
    for (const PlacedNode& p : after) {
        auto [it, inserted] = merged.try_emplace(p.node.id(), Parents{p.node.id(), {}, ParentLink::of(p.node)});
        if (!inserted && it->second.after == ParentLink::absent()) it->second.after = ParentLink::of(p.node);
    }
    out.reserve(merged.size());
    for (auto& [id, record] : merged) out.push_back(record);
    return out;
}

}  // namespace

std::size_t StoredDelta::size() const {
    if (const SceneDelta* d = nodes()) return d->before.size() + d->after.size();
    return 2 * (moves()->nodes ? moves()->nodes->size() : 0);
}

vorlin_foundation::Result<SceneDelta> StoredDelta::to_scene_delta() const {
    if (const SceneDelta* d = nodes()) return *d;
    const MovedNodes& m = *moves();
    SceneDelta out;
    const std::size_t n = m.nodes ? m.nodes->size() : 0;
    out.before.reserve(n);
    out.after.reserve(n);
    for (std::size_t i = 0; i < n && i < m.before.size() && i < m.after.size(); ++i) {
        const PlacedNode& p = (*m.nodes)[i];
        node::NodeSpec spec = p.node.spec();
        spec.transform = m.before[i];
        auto before = Node::create(spec);
        if (!before) return vorlin_foundation::fail(before.error());
        spec.transform = m.after[i];
        auto after = Node::create(spec);
        if (!after) return vorlin_foundation::fail(after.error());
        out.before.push_back({*before, p.index});
        out.after.push_back({*after, p.index});
    }
    return out;
}

std::optional<ChangeStamp> Marks::oldest() const {
    std::lock_guard lock(mutex_);
    if (counts_.empty()) return std::nullopt;
    return ChangeStamp{counts_.begin()->first};
}

std::size_t Marks::count(ChangeStamp stamp) const {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(stamp.value);
    return it == counts_.end() ? 0 : it->second;
}

void Marks::add(ChangeStamp stamp) {
    std::lock_guard lock(mutex_);
    ++counts_[stamp.value];
}

void Marks::remove(ChangeStamp stamp) {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(stamp.value);
    if (it == counts_.end()) return;
    if (--it->second == 0) counts_.erase(it);
}

std::shared_ptr<const Mark> Mark::create(std::shared_ptr<Marks> marks, ChangeStamp stamp) {
    return std::make_shared<const Mark>(Private{}, std::move(marks), stamp);
}

Mark::Mark(Private, std::shared_ptr<Marks> marks, ChangeStamp stamp) : marks_(std::move(marks)), stamp_(stamp) {
    if (marks_) marks_->add(stamp_);
}

Mark::~Mark() {
    if (marks_) marks_->remove(stamp_);
}

void Journal::record(ChangeStamp from, ChangeStamp to, std::vector<NodeId> ids, std::optional<StoredDelta> delta,
                     const Marks& marks) {
    // 1. The capture follows only an unbroken chain of commits, up to its size bound.
    if (capture_) {
        if (capture_->at != from) {
            capture_.reset();
        } else {
            for (const NodeId id : ids) {
                capture_->ids.insert(id);
                if (capture_->ids.size() > max_capture_ids) break;
            }
            if (capture_->ids.size() > max_capture_ids) {
                capture_.reset();
            } else {
                capture_->at = to;
            }
        }
    }

    // 2-4. The entry.
    auto shared_ids = std::make_shared<const std::vector<NodeId>>(std::move(ids));
    std::shared_ptr<const std::vector<Parents>> parents;
    std::shared_ptr<const StoredDelta> stored;
    if (delta) {
        if (const MovedNodes* moves = delta->moves()) {
            parents = moves->parents;
        } else {
            parents = std::make_shared<const std::vector<Parents>>(parents_of(delta->nodes()->before, delta->nodes()->after));
        }
        stored = std::make_shared<const StoredDelta>(std::move(*delta));
    }
    id_total_ += shared_ids->size() + (parents ? parents->size() : 0);
    stored_total_ += stored ? stored->size() : 0;
    entries_.push_back(Changed{std::move(shared_ids), from, to, std::move(parents), std::move(stored)});

    // 5. One look at the marks serves the whole recording.
    const std::optional<ChangeStamp> oldest = marks.oldest();
    const auto needed_by_a_mark = [&oldest](const Changed& e) { return oldest && e.to.value > oldest->value; };

    // 6. Trim by count and size, never past what a live mark still needs.
    while (entries_.size() > max_entries || (entries_.size() >= 2 && id_total_ > max_ids)) {
        if (entries_.empty()) fatal("an entry");
        const Changed& front = entries_.front();
        if (needed_by_a_mark(front)) break;
        id_total_ -= front.ids->size() + (front.parents ? front.parents->size() : 0);
        stored_total_ -= front.delta ? front.delta->size() : 0;
        if (released_ > 0) --released_;
        entries_.pop_front();
    }

    // 7. Entries before `released` have let go already, unless a mark now reaches further back.
    std::size_t resume = released_;
    if (oldest && !(had_marks_ && oldest->value >= oldest_mark_)) resume = 0;

    // 8. Let go of stored deltas beyond the size bound; the newest entry always keeps its own.
    const std::size_t last = entries_.size() - 1;
    const auto let_go = [&](std::size_t start, auto has_delta, auto drop, std::size_t& total) {
        std::size_t i = std::min(start, last);
        while (i < last && total > max_stored_records) {
            if (needed_by_a_mark(entries_[i])) break;
            if (has_delta(i)) {
                total -= entries_[i].delta->size();
                drop(i);
            }
            ++i;
        }
        return i;
    };

    // 10. The self-check runs the same letting-go from the front on copies, then compares. Within
    // the size bound neither walk lets go of anything, so there is nothing to compare.
    const bool check = journal_check_on() && stored_total_ > max_stored_records;
    std::vector<bool> expected_flags;
    std::size_t expected_total = stored_total_;
    if (check) {
        expected_flags.reserve(entries_.size());
        for (const Changed& e : entries_) expected_flags.push_back(e.delta != nullptr);
        let_go(
            0, [&](std::size_t i) { return static_cast<bool>(expected_flags[i]); },
            [&](std::size_t i) { expected_flags[i] = false; }, expected_total);
    }

    released_ = let_go(
        resume, [&](std::size_t i) { return entries_[i].delta != nullptr; },
        [&](std::size_t i) { entries_[i].delta.reset(); }, stored_total_);

    if (check) {
        std::optional<std::size_t> first_difference;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if ((entries_[i].delta != nullptr) != expected_flags[i]) {
                first_difference = i;
                break;
            }
        }
        if (first_difference || expected_total != stored_total_) {
            fatal(fmt::format(
                "VORLIN_JOURNAL_CHECK: letting go from entry {} holds {} records, from the front {} (first entry kept "
                "differently: {} of {})",
                resume, stored_total_, expected_total, first_difference ? std::to_string(*first_difference) : "none",
                entries_.size()));
        }
    }

    // 9.
    had_marks_ = oldest.has_value();
    if (oldest) oldest_mark_ = oldest->value;
}

void Journal::record_transforms(ChangeStamp from, ChangeStamp to, std::span<const Node> nodes,
                                std::span<const std::pair<std::size_t, Affine>> moved, const Marks& marks) {
    std::vector<std::pair<std::size_t, Affine>> sorted(moved.begin(), moved.end());
    for (const auto& [position, transform] : sorted) {
        if (position >= nodes.size()) fatal("a moved position beyond the node list");
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&nodes](const auto& a, const auto& b) { return nodes[a.first].id() < nodes[b.first].id(); });

    std::vector<NodeId> ids;
    ids.reserve(sorted.size());
    MovedNodes move;
    move.before.reserve(sorted.size());
    move.after.reserve(sorted.size());
    for (const auto& [position, transform] : sorted) {
        ids.push_back(nodes[position].id());
        move.before.push_back(nodes[position].transform());
        move.after.push_back(transform);
    }

    // A drag records the same nodes commit after commit: share the newest entry's lists.
    const MovedNodes* newest = nullptr;
    if (!entries_.empty() && entries_.back().to == from && entries_.back().delta) {
        newest = entries_.back().delta->moves();
    }
    const bool same_nodes =
        newest != nullptr && newest->nodes && newest->parents && newest->nodes->size() == sorted.size() &&
        std::equal(sorted.begin(), sorted.end(), newest->nodes->begin(), [&nodes](const auto& m, const PlacedNode& p) {
            return p.index == m.first && p.node.id() == nodes[m.first].id();
        });
    if (same_nodes) {
        move.nodes = newest->nodes;
        move.parents = newest->parents;
    } else {
        auto placed = std::make_shared<std::vector<PlacedNode>>();
        auto links = std::make_shared<std::vector<Parents>>();
        placed->reserve(sorted.size());
        links->reserve(sorted.size());
        for (const auto& [position, transform] : sorted) {
            const Node& n = nodes[position];
            placed->push_back({n, position});
            links->push_back({n.id(), ParentLink::of(n), ParentLink::of(n)});
        }
        move.nodes = std::move(placed);
        move.parents = std::move(links);
    }
    record(from, to, std::move(ids), StoredDelta(std::move(move)), marks);
}

std::optional<Entries> Journal::walk(ChangeStamp current, ChangeStamp since) const {
    ChangeStamp reached = current;
    auto begin = entries_.end();
    while (reached != since) {
        if (begin == entries_.begin()) return std::nullopt;
        const Changed& e = *std::prev(begin);
        if (e.to != reached) return std::nullopt;
        reached = e.from;
        --begin;
    }
    return Entries(begin, entries_.end());
}

std::optional<std::vector<NodeId>> Journal::changed_since(ChangeStamp current, ChangeStamp since) const {
    const auto entries = walk(current, since);
    if (!entries) return std::nullopt;
    std::vector<NodeId> ids;
    for (const Changed& e : *entries) ids.insert(ids.end(), e.ids->begin(), e.ids->end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::optional<std::vector<NodeId>> Journal::reparented_since(ChangeStamp current, ChangeStamp since) const {
    const auto entries = walk(current, since);
    if (!entries) return std::nullopt;
    std::vector<NodeId> ids;
    for (const Changed& e : *entries) {
        if (!e.parents) return std::nullopt;
        for (const Parents& p : *e.parents) {
            if (p.before != p.after) ids.push_back(p.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::optional<SceneDelta> Journal::changes_since(ChangeStamp current, ChangeStamp since) const {
    const auto entries = walk(current, since);
    if (!entries) return std::nullopt;
    SceneDelta joined;
    for (const Changed& e : *entries) {
        if (!e.delta) return std::nullopt;
        auto delta = e.delta->to_scene_delta();
        if (!delta) return std::nullopt;
        joined = joined.then(*delta);
    }
    return joined;
}

}  // namespace vorlin_scene::journal
