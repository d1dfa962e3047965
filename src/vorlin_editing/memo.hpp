// The editor's memo of selection summaries: answers kept under a fixed key with the stamp of the
// state they were computed from, and the process-wide count of answers computed anew.
//
// Summaries read the editor through a shared reference from any thread and fill the memo; its
// mutex is the editor's only lock, held for a lookup or an insertion, never while computing.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin_editing::memo {

// Answers computed because no kept answer fitted, by every memo of the process.
inline std::atomic<std::uint64_t> SCANS{0};

// The fixed text a summary keeps its answer under ("fill", "geometry:placement", ...).
using MemoKey = std::string_view;

// The state an answer was computed from: the editor's selection stamp and a scene stamp chosen by
// the summary (the commit generation, or the change stamp).
struct Stamp {
    std::uint64_t selection = 0;
    std::uint64_t scene = 0;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// A kept answer; `answer` holds a std::shared_ptr<const T> of the summary's own type T.
struct Entry {
    Stamp stamp;
    std::any answer;
};

class Memo {
public:
    // The entry under `key`, or none.
    std::optional<Entry> get(MemoKey key) const;
    // Replaces the entry under `key`; answers the one it replaced.
    std::optional<Entry> insert(MemoKey key, Entry entry);
    bool empty() const;

    // The answer kept under `key` when its stamp is `stamp` and it is of type T; otherwise one
    // added to SCANS, `compute()` run without the lock, and its answer kept under the key.
    template <class T>
    std::shared_ptr<const T> answer(MemoKey key, Stamp stamp, const std::function<T()>& compute) {
        if (auto kept = get(key); kept && kept->stamp == stamp) {
            if (const auto* value = std::any_cast<std::shared_ptr<const T>>(&kept->answer)) return *value;
        }
        SCANS.fetch_add(1);
        auto value = std::make_shared<const T>(compute());
        insert(key, Entry{stamp, value});
        return value;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace vorlin_editing::memo
