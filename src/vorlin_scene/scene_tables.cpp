// The pooled child lists of a scene.
#include "vorlin_scene/scene_tables.hpp"

#include <algorithm>
#include <cstring>

namespace vorlin_scene::scene {

void ChildLists::reserve(std::size_t parents, std::size_t children) {
    spans_.reserve(parents);
    pool_.reserve(children);
}

std::span<const std::uint64_t> ChildLists::get(std::uint64_t parent) const {
    const Span* s = spans_.find(parent);
    if (s == nullptr) return {};
    return {pool_.data() + s->offset, s->length};
}

void ChildLists::set(std::uint64_t parent, std::span<const std::uint64_t> children) {
    if (children.empty()) {
        erase(parent);
        return;
    }
    Span* s = spans_.find(parent);
    if (s != nullptr && children.size() <= s->room) {
        // In place; `children` may alias the pool, hence memmove.
        std::memmove(pool_.data() + s->offset, children.data(), children.size() * sizeof(std::uint64_t));
        s->length = static_cast<std::uint32_t>(children.size());
        return;
    }
    // A list that grows gets some spare room, so repeated appends stay amortised.
    const std::size_t room = s == nullptr ? children.size() : children.size() + children.size() / 2;
    if (s != nullptr) dead_ += s->room;
    const std::size_t offset = pool_.size();
    const bool aliases = !pool_.empty() && children.data() >= pool_.data() && children.data() < pool_.data() + pool_.size();
    if (aliases) {
        const std::vector<std::uint64_t> copy(children.begin(), children.end());  // growing may move the pool
        pool_.insert(pool_.end(), copy.begin(), copy.end());
    } else {
        pool_.insert(pool_.end(), children.begin(), children.end());
    }
    pool_.resize(offset + room, 0);
    spans_.assign(parent, Span{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(children.size()),
                               static_cast<std::uint32_t>(room)});
    if (dead_ > 1024 && dead_ * 2 > pool_.size()) compact();
}

void ChildLists::erase(std::uint64_t parent) {
    if (const Span* s = spans_.find(parent)) {
        dead_ += s->room;
        spans_.erase(parent);
        if (spans_.empty()) {
            pool_.clear();
            dead_ = 0;
        } else if (dead_ > 1024 && dead_ * 2 > pool_.size()) {
            compact();
        }
    }
}

void ChildLists::compact() {
    std::vector<std::uint64_t> pool;
    pool.reserve(pool_.size() - dead_);
    spans_.for_each_mut([&](std::uint64_t, Span& s) {
        const std::size_t offset = pool.size();
        pool.insert(pool.end(), pool_.begin() + s.offset, pool_.begin() + s.offset + s.length);
        s.offset = static_cast<std::uint32_t>(offset);
        s.room = s.length;
    });
    pool_.swap(pool);
    dead_ = 0;
}

bool operator==(const ChildLists& a, const ChildLists& b) {
    if (a.size() != b.size()) return false;
    bool same = true;
    a.for_each([&](std::uint64_t parent, std::span<const std::uint64_t> list) {
        if (!same) return;
        const auto other = b.get(parent);
        same = b.contains(parent) && std::equal(list.begin(), list.end(), other.begin(), other.end());
    });
    return same;
}

}  // namespace vorlin_scene::scene
