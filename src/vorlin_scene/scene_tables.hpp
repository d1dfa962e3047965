// Flat lookup tables of a scene: the id-to-position map and the parent-to-children lists.
//
// Both are open-addressing hash tables over 64-bit node ids (id 0 is never a node id and marks an
// empty slot), so a scene of 2,000,000 nodes costs no heap allocation per node or per parent.
// Plain values owned by one scene state; copied with it. One writer, or any number of readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlin_scene::scene {

// The hash of a node id used by every id table of the scene and its splice:
// (x XOR (x >> 29)) * 0x9E3779B97F4A7C15, wrapping at 64 bits.
struct IdHasher {
    std::uint64_t operator()(std::uint64_t x) const { return (x ^ (x >> 29)) * 0x9E3779B97F4A7C15ull; }
};

// An open-addressing map from a non-zero 64-bit id to a trivially copyable value, with linear
// probing and backward-shift deletion (no tombstones). Slots are chosen by the high bits of the
// hash scaled to the capacity, so the capacity need not be a power of two.
template <class Value>
class IdTable {
public:
    IdTable() = default;

    // Room for `count` entries without a rehash.
    void reserve(std::size_t count) {
        const std::size_t wanted = capacity_for(count);
        if (wanted > keys_.size()) rehash(wanted);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The value of `id`, or nullptr.
    const Value* find(std::uint64_t id) const {
        if (size_ == 0 || id == 0) return nullptr;
        std::size_t i = home(id);
        while (keys_[i] != 0) {
            if (keys_[i] == id) return &values_[i];
            if (++i == keys_.size()) i = 0;
        }
        return nullptr;
    }
    Value* find(std::uint64_t id) {
        return const_cast<Value*>(static_cast<const IdTable*>(this)->find(id));
    }
    bool contains(std::uint64_t id) const { return find(id) != nullptr; }

    // Inserts or overwrites; answers true when the id was new. `id` must not be 0.
    bool assign(std::uint64_t id, const Value& value) {
        if (Value* present = find(id)) {
            *present = value;
            return false;
        }
        insert_new(id, value);
        return true;
    }

    // Inserts an id known to be absent, or answers false without change when it is present.
    bool insert(std::uint64_t id, const Value& value) {
        if (find(id) != nullptr) return false;
        insert_new(id, value);
        return true;
    }

    bool erase(std::uint64_t id) {
        if (size_ == 0 || id == 0) return false;
        std::size_t i = home(id);
        while (keys_[i] != id) {
            if (keys_[i] == 0) return false;
            if (++i == keys_.size()) i = 0;
        }
        // Backward shift: pull later entries of the probe run into the hole when their home
        // lies at or before it (cyclically), so lookups never meet a gap inside a run.
        std::size_t hole = i;
        std::size_t j = i;
        for (;;) {
            if (++j == keys_.size()) j = 0;
            if (keys_[j] == 0) break;
            const std::size_t h = home(keys_[j]);
            const bool movable = hole <= j ? (h <= hole || h > j) : (h <= hole && h > j);
            if (movable) {
                keys_[hole] = keys_[j];
                values_[hole] = values_[j];
                hole = j;
            }
        }
        keys_[hole] = 0;
        values_[hole] = Value{};
        --size_;
        return true;
    }

    void clear() {
        keys_.clear();
        values_.clear();
        size_ = 0;
    }

    // Calls f(id, value) for every entry, in slot order (not meaningful).
    template <class F>
    void for_each(F&& f) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != 0) f(keys_[i], values_[i]);
    }
    template <class F>
    void for_each_mut(F&& f) {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != 0) f(keys_[i], values_[i]);
    }

    std::size_t memory_bytes() const {
        return keys_.capacity() * sizeof(std::uint64_t) + values_.capacity() * sizeof(Value);
    }

    // Same entries, whatever the slot layout.
    friend bool operator==(const IdTable& a, const IdTable& b) {
        if (a.size_ != b.size_) return false;
        bool same = true;
        a.for_each([&](std::uint64_t id, const Value& v) {
            if (!same) return;
            const Value* w = b.find(id);
            same = w != nullptr && *w == v;
        });
        return same;
    }

private:
    // Load at most 4/5 after a rehash to 3/2 of the entries.
    static std::size_t capacity_for(std::size_t count) { return count < 8 ? 16 : count + count / 2 + 1; }

    std::size_t home(std::uint64_t id) const {
        const unsigned __int128 wide = static_cast<unsigned __int128>(IdHasher{}(id)) * keys_.size();
        return static_cast<std::size_t>(wide >> 64);
    }

    void insert_new(std::uint64_t id, const Value& value) {
        if (keys_.empty() || (size_ + 1) * 5 > keys_.size() * 4) rehash(capacity_for(size_ + 1));
        std::size_t i = home(id);
        while (keys_[i] != 0)
            if (++i == keys_.size()) i = 0;
        keys_[i] = id;
        values_[i] = value;
        ++size_;
    }

    void rehash(std::size_t capacity) {
        std::vector<std::uint64_t> old_keys(capacity, 0);
        std::vector<Value> old_values(capacity, Value{});
        old_keys.swap(keys_);
        old_values.swap(values_);
        for (std::size_t i = 0; i < old_keys.size(); ++i) {
            if (old_keys[i] == 0) continue;
            std::size_t j = home(old_keys[i]);
            while (keys_[j] != 0)
                if (++j == keys_.size()) j = 0;
            keys_[j] = old_keys[i];
            values_[j] = old_values[i];
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<Value> values_;
    std::size_t size_ = 0;
};

// The id lookup: node id -> position in the node list.
using IdLookup = IdTable<std::uint32_t>;

// Parent id -> ordered child ids, present only for parents with at least one child. The lists
// live in one shared pool; a list that outgrows its room moves to the pool's end, and the pool
// is compacted when more than half of it is dead.
class ChildLists {
public:
    ChildLists() = default;

    // Room for `parents` lists holding `children` ids in all.
    void reserve(std::size_t parents, std::size_t children);

    // The children of `parent` in order; empty for a leaf or an unknown id.
    std::span<const std::uint64_t> get(std::uint64_t parent) const;
    bool contains(std::uint64_t parent) const { return spans_.contains(parent); }
    // Number of parents with children.
    std::size_t size() const { return spans_.size(); }

    // Stores the list of `parent`; an empty list removes the entry.
    void set(std::uint64_t parent, std::span<const std::uint64_t> children);
    void erase(std::uint64_t parent);

    // Calls f(parent, children) for every entry (order not meaningful).
    template <class F>
    void for_each(F&& f) const {
        spans_.for_each([&](std::uint64_t parent, const Span& s) {
            f(parent, std::span<const std::uint64_t>(pool_.data() + s.offset, s.length));
        });
    }

    std::size_t memory_bytes() const { return spans_.memory_bytes() + pool_.capacity() * sizeof(std::uint64_t); }

    // Same parents with the same ordered lists.
    friend bool operator==(const ChildLists& a, const ChildLists& b);

private:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t room = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };
    void compact();

    IdTable<Span> spans_;
    std::vector<std::uint64_t> pool_;
    std::size_t dead_ = 0;  // pool entries no list owns
};

}  // namespace vorlin_scene::scene
