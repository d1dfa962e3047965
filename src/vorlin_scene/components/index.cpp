// The component index: fresh builds, patches, queries, and the cache that holds it.
#include "vorlin_scene/components/index.hpp"

#include <algorithm>
#include <atomic>
#include <bit>

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_scene::components {

namespace {

// Numbers every index built in the process, from 1.
std::atomic<std::uint64_t> index_serials{0};

std::uint64_t next_serial() { return index_serials.fetch_add(1, std::memory_order_relaxed) + 1; }

bool by_instance(const Claim& a, const Claim& b) { return a.instance < b.instance; }

// The mains an instance shows, each once: its own, its swaps' and its instance-swap values'.
void add_shown(NodeId id, const Instance& record, std::vector<ComponentIndex::Shown>& out) {
    const std::size_t first = out.size();
    out.push_back({record.main, id});
    for (const auto& [layer, main] : record.swaps) out.push_back({main, id});
    const auto values = [&](const PropertyValues& list) {
        for (const auto& [property, value] : list)
            if (const auto swap = value.as_swap()) out.push_back({*swap, id});
    };
    values(record.values);
    for (const auto& [layer, list] : record.nested_values) values(list);
    const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(begin, out.end());
    out.erase(std::unique(begin, out.end()), out.end());
}

}  // namespace

ComponentIndex ComponentIndex::build(const InstanceMap& instances) {
    ComponentIndex index;
    std::vector<Owned> claims;
    for (const auto& [id, record] : instances) {
        for (const auto& [main_layer, layer] : record->layers) claims.push_back({layer, {id, main_layer}});
        if (listed_scale(record->scale)) index.scales_.emplace(id, record->scale);
        add_shown(id, *record, index.shown_);
    }
    std::sort(index.shown_.begin(), index.shown_.end());
    // Instances come in ascending id and each map in ascending key, so a stable sort by layer
    // leaves every layer's claims in first-claim order.
    std::stable_sort(claims.begin(), claims.end(), [](const Owned& a, const Owned& b) { return a.layer < b.layer; });
    index.owner_.reserve(claims.size());
    for (const Owned& c : claims) {
        if (!index.owner_.empty() && index.owner_.back().layer == c.layer)
            index.more_owners_[c.layer].push_back(c.claim);
        else
            index.owner_.push_back(c);
    }
    index.serial_ = next_serial();
    return index;
}

ComponentIndex ComponentIndex::patch(const ComponentIndex& base, const InstanceMap& instances,
                                     const std::map<NodeId, SharedInstance>& changed) {
    ComponentIndex index;
    index.scales_ = base.scales_;
    index.more_owners_ = base.more_owners_;
    std::set<NodeId> relisted;
    std::map<NodeId, std::vector<Claim>> additions;
    for (const auto& [id, old] : changed) {
        if (old)
            for (const auto& [main_layer, layer] : old->layers) relisted.insert(layer);
        index.scales_.erase(id);
        const auto now = instances.find(id);
        if (now == instances.end()) continue;
        for (const auto& [main_layer, layer] : now->second->layers) {
            relisted.insert(layer);
            additions[layer].push_back({id, main_layer});
        }
        if (listed_scale(now->second->scale)) index.scales_[id] = now->second->scale;
    }
    // Merge the base's owner table with the re-derived entries of the relisted layers.
    index.owner_.reserve(base.owner_.size() + additions.size());
    auto kept = base.owner_.begin();
    const auto kept_end = base.owner_.end();
    for (const NodeId layer : relisted) {
        while (kept != kept_end && kept->layer < layer) index.owner_.push_back(*kept++);
        std::vector<Claim> claims;
        if (kept != kept_end && kept->layer == layer) {
            if (!changed.contains(kept->claim.instance)) claims.push_back(kept->claim);
            ++kept;
        }
        if (const auto more = index.more_owners_.find(layer); more != index.more_owners_.end()) {
            for (const Claim& c : more->second)
                if (!changed.contains(c.instance)) claims.push_back(c);
            index.more_owners_.erase(more);
        }
        if (const auto added = additions.find(layer); added != additions.end())
            claims.insert(claims.end(), added->second.begin(), added->second.end());
        if (claims.empty()) continue;
        std::stable_sort(claims.begin(), claims.end(), by_instance);
        index.owner_.push_back({layer, claims.front()});
        if (claims.size() > 1) index.more_owners_.emplace(layer, std::vector<Claim>(claims.begin() + 1, claims.end()));
    }
    index.owner_.insert(index.owner_.end(), kept, kept_end);
    // The pairs of the changed instances come from their current records.
    std::vector<Shown> added;
    for (const auto& [id, old] : changed)
        if (const auto now = instances.find(id); now != instances.end()) add_shown(id, *now->second, added);
    std::sort(added.begin(), added.end());
    index.shown_.reserve(base.shown_.size() + added.size());
    auto next = added.begin();
    for (const Shown& s : base.shown_) {
        if (changed.contains(s.instance)) continue;
        while (next != added.end() && *next < s) index.shown_.push_back(*next++);
        index.shown_.push_back(s);
    }
    index.shown_.insert(index.shown_.end(), next, added.end());
    index.serial_ = next_serial();
    index.patched_from_ = PatchedFrom{
        base.serial_, std::make_shared<const std::vector<NodeId>>(relisted.begin(), relisted.end())};
    return index;
}

std::optional<Claim> ComponentIndex::owner(NodeId layer) const {
    const auto it = std::lower_bound(owner_.begin(), owner_.end(), layer,
                                     [](const Owned& o, NodeId id) { return o.layer < id; });
    if (it == owner_.end() || it->layer != layer) return std::nullopt;
    return it->claim;
}

std::vector<Claim> ComponentIndex::owners(NodeId layer) const {
    std::vector<Claim> out;
    if (const auto first = owner(layer)) out.push_back(*first);
    if (const auto more = more_owners_.find(layer); more != more_owners_.end())
        out.insert(out.end(), more->second.begin(), more->second.end());
    return out;
}

std::vector<NodeId> ComponentIndex::mirrors_of(const std::set<NodeId>& main_layers) const {
    std::vector<NodeId> out;
    if (main_layers.empty()) return out;
    for (const Owned& o : owner_)
        if (o.claim.main_layer != o.layer && main_layers.contains(o.claim.main_layer)) out.push_back(o.layer);
    return out;
}

std::span<const ComponentIndex::Shown> ComponentIndex::showing(NodeId main) const {
    const auto found = std::ranges::equal_range(shown_, main, {}, &Shown::main);
    return {found.begin(), found.end()};
}

std::vector<NodeId> ComponentIndex::relisted(const ComponentIndex& newer, const ComponentIndex& older) {
    std::vector<NodeId> out;
    if (newer.patched_from_ && newer.patched_from_->serial == older.serial_ && older.serial_ != 0) {
        for (const NodeId layer : *newer.patched_from_->relisted)
            if (newer.owns(layer) != older.owns(layer)) out.push_back(layer);
        return out;
    }
    const auto only_in = [&out](const std::vector<Owned>& a, const std::vector<Owned>& b) {
        auto j = b.begin();
        for (const Owned& o : a) {
            while (j != b.end() && j->layer < o.layer) ++j;
            if (j == b.end() || j->layer != o.layer) out.push_back(o.layer);
        }
    };
    only_in(newer.owner_, older.owner_);
    only_in(older.owner_, newer.owner_);
    return out;
}

bool operator==(const ComponentIndex& a, const ComponentIndex& b) {
    if (!(a.owner_ == b.owner_) || !(a.more_owners_ == b.more_owners_) || a.scales_.size() != b.scales_.size())
        return false;
    return std::equal(a.scales_.begin(), a.scales_.end(), b.scales_.begin(), [](const auto& x, const auto& y) {
        return x.first == y.first && std::bit_cast<std::uint64_t>(x.second) == std::bit_cast<std::uint64_t>(y.second);
    });
}

IndexCache::IndexCache(const IndexCache& other) {
    std::lock_guard lock(other.mutex_);
    cell_ = other.cell_;
    base_ = other.base_;
    changed_ = other.changed_;
}

IndexCache& IndexCache::operator=(const IndexCache& other) {
    if (this == &other) return *this;
    IndexCache copy(other);
    *this = std::move(copy);
    return *this;
}

IndexCache::IndexCache(IndexCache&& other) noexcept
    : cell_(std::move(other.cell_)), base_(std::move(other.base_)), changed_(std::move(other.changed_)) {}

IndexCache& IndexCache::operator=(IndexCache&& other) noexcept {
    cell_ = std::move(other.cell_);
    base_ = std::move(other.base_);
    changed_ = std::move(other.changed_);
    return *this;
}

std::shared_ptr<const ComponentIndex> IndexCache::get(const InstanceMap& instances) const {
    std::lock_guard lock(mutex_);
    if (cell_) return cell_;
    std::shared_ptr<const ComponentIndex> index;
    if (base_ && instances.size() >= 4 * changed_.size())
        index = std::make_shared<const ComponentIndex>(ComponentIndex::patch(*base_, instances, changed_));
    else
        index = std::make_shared<const ComponentIndex>(ComponentIndex::build(instances));
    if (vorlin_foundation::env::enabled("VORLIN_COMPONENTS_CHECK")) {
        const ComponentIndex fresh = ComponentIndex::build(instances);
        if (!(fresh == *index) || fresh.shown_table() != index->shown_table())
            vorlin_foundation::fatal("a patched component index differs from a fresh one");
    }
    cell_ = std::move(index);
    return cell_;
}

void IndexCache::before_change(NodeId id, const SharedInstance& current) {
    std::lock_guard lock(mutex_);
    if (cell_) {
        base_ = std::move(cell_);
        cell_.reset();
        changed_.clear();
        changed_.emplace(id, current);
    } else if (base_) {
        changed_.emplace(id, current);  // an entry already there keeps the oldest record
    }
}

void IndexCache::discard() {
    std::lock_guard lock(mutex_);
    cell_.reset();
    base_.reset();
    changed_.clear();
}

std::shared_ptr<const ComponentIndex> IndexCache::built() const {
    std::lock_guard lock(mutex_);
    return cell_;
}

}  // namespace vorlin_scene::components
