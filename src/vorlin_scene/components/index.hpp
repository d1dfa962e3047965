// The component index: for every instance layer, the instance that owns it and the main-side
// layer it mirrors, the further claims on it, the scaled instances, and the instances that show
// each main; built from scratch or patched from an earlier index, and the cache that holds it
// inside a components state.
//
// A built ComponentIndex is immutable and shared by reference count between states, their
// copies and readers on any thread. An IndexCache belongs to one components state: its index
// slot is filled at most once under its own lock (concurrent readers wait and share the result);
// everything else in it changes only with exclusive access to the state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "vorlin_foundation/cow.hpp"
#include "vorlin_scene/components/records.hpp"

namespace vorlin_scene::components {

// A claim on an instance layer: the instance and the main-side layer it mirrors there.
struct Claim {
    NodeId instance = 0;
    NodeId main_layer = 0;

    friend bool operator==(const Claim&, const Claim&) = default;
};

// An instance record shared copy-on-write between copies of a components state.
using SharedInstance = vorlin_foundation::cow::Shared<Instance>;
using InstanceMap = std::map<NodeId, SharedInstance>;

class ComponentIndex {
public:
    // One entry of the `owner` table, ascending by layer.
    struct Owned {
        NodeId layer = 0;
        Claim claim;

        friend bool operator==(const Owned&, const Owned&) = default;
    };
    // An instance that shows a main: as its own main, through a swap, or by an instance-swap
    // value it sets (its derived swaps come from those values or from nested instances' swaps).
    struct Shown {
        NodeId main = 0;
        NodeId instance = 0;

        friend auto operator<=>(const Shown&, const Shown&) = default;
    };
    // Set on a patched index: the serial of the base and the layers whose claims were re-derived.
    struct PatchedFrom {
        std::uint64_t serial = 0;
        std::shared_ptr<const std::vector<NodeId>> relisted;  // ascending
    };

    // A fresh index of `instances`, numbered from the process-wide counter.
    static ComponentIndex build(const InstanceMap& instances);
    // `base` patched for the instances of `changed` (their records when `base` was built, null
    // for an instance that did not exist then); equal to a fresh build of `instances`.
    static ComponentIndex patch(const ComponentIndex& base, const InstanceMap& instances,
                                const std::map<NodeId, SharedInstance>& changed);

    // The first claim on a layer (the lowest instance id), or none.
    std::optional<Claim> owner(NodeId layer) const;
    // Every claim on a layer: the first, then the further claims in stored order.
    std::vector<Claim> owners(NodeId layer) const;
    // Every owned layer whose first claim mirrors a layer of `main_layers` other than itself,
    // ascending.
    std::vector<NodeId> mirrors_of(const std::set<NodeId>& main_layers) const;
    // The layers listed in exactly one of `newer` and `older`: from the patch record when `newer`
    // was patched straight from `older`, else the symmetric difference of the owned layers, those
    // only in `newer` first, each part ascending.
    static std::vector<NodeId> relisted(const ComponentIndex& newer, const ComponentIndex& older);
    // The instances that show `main`, ascending.
    std::span<const Shown> showing(NodeId main) const;
    // Every (main, instance) pair of `showing`, ascending.
    const std::vector<Shown>& shown_table() const { return shown_; }

    const std::vector<Owned>& owner_table() const { return owner_; }
    const std::map<NodeId, std::vector<Claim>>& more_owners() const { return more_owners_; }
    const std::map<NodeId, double>& scales() const { return scales_; }
    std::uint64_t serial() const { return serial_; }
    const std::optional<PatchedFrom>& patched_from() const { return patched_from_; }
    bool owns(NodeId layer) const { return owner(layer).has_value(); }

    // Compares the owners, further claims and scales (bit for bit), never the serial or the patch
    // record.
    friend bool operator==(const ComponentIndex& a, const ComponentIndex& b);

private:
    std::optional<PatchedFrom> patched_from_;
    std::vector<Owned> owner_;
    std::map<NodeId, std::vector<Claim>> more_owners_;
    std::map<NodeId, double> scales_;
    std::vector<Shown> shown_;
    std::uint64_t serial_ = 0;
};

// The cached index of one components state and what is needed to patch the next one.
class IndexCache {
public:
    IndexCache() = default;
    // A copy shares the built index, the base and the changed records.
    IndexCache(const IndexCache& other);
    IndexCache& operator=(const IndexCache& other);
    IndexCache(IndexCache&& other) noexcept;
    IndexCache& operator=(IndexCache&& other) noexcept;

    // The index of `instances`: the built one, or one built now (patched when instances >= 4 x
    // changed). With VORLIN_COMPONENTS_CHECK set every build is compared with a fresh one.
    std::shared_ptr<const ComponentIndex> get(const InstanceMap& instances) const;
    // Records `id`'s record before a change (exclusive access).
    void before_change(NodeId id, const SharedInstance& current);
    // Forgets the built index and the patch base (exclusive access).
    void discard();

    // For tests and readers: the built index, or null.
    std::shared_ptr<const ComponentIndex> built() const;
    bool has_pending() const { return base_ != nullptr; }
    const std::map<NodeId, SharedInstance>& changed() const { return changed_; }

private:
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const ComponentIndex> cell_;
    std::shared_ptr<const ComponentIndex> base_;
    std::map<NodeId, SharedInstance> changed_;
};

}  // namespace vorlin_scene::components
