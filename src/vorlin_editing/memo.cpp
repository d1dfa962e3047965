// Memo lookups and insertions under the memo's lock.
#include "vorlin_editing/memo.hpp"

namespace vorlin_editing::memo {

std::optional<Entry> Memo::get(MemoKey key) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::optional<Entry> Memo::insert(MemoKey key, Entry entry) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::move(entry));
        return std::nullopt;
    }
    std::optional<Entry> previous = std::move(it->second);
    it->second = std::move(entry);
    return previous;
}

bool Memo::empty() const {
    std::lock_guard lock(mutex_);
    return entries_.empty();
}

}  // namespace vorlin_editing::memo
