// The states half of the history: the blob store, checkpoints with pruning, named versions,
// resolving references, and packed blobs inflated once on first use.
#include "vorlin_history/history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_history/deflate.hpp"

namespace vorlin_history {

namespace utf8 = vorlin_foundation::utf8;

std::string HistoryError::to_string() const {
    switch (kind_) {
        case Kind::NameLength: return fmt::format("A version name needs 1 to {} characters", max_text_chars);
        case Kind::NameTaken: return fmt::format("A version named \"{}\" exists", value_);
        case Kind::NotFound: return fmt::format("No version or saved state \"{}\"", value_);
        case Kind::TooManyVersions: return fmt::format("The document holds {} versions", max_versions);
        case Kind::Invalid: return fmt::format("Invalid history: {}", value_);
    }
    return {};
}

namespace states {

SharedBytes Packed::inflated() const {
    std::call_once(once_, [this] {
        auto plain = deflate::inflate(*compressed, raw_len);
        // A damaged blob reads as empty bytes for the rest of its life; decoding a state from it
        // then fails where the state is read.
        if (plain && digest && digest(*plain) == key) {
            inflated_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(*plain));
        } else {
            inflated_ = std::make_shared<const std::vector<std::uint8_t>>();
        }
        filled_.store(true, std::memory_order_release);
    });
    return inflated_;
}

bool Packed::is_inflated() const { return filled_.load(std::memory_order_acquire); }

BlobBytes BlobBytes::packed(SharedBytes compressed, std::uint64_t raw_len, const Key& key, KeyFunction digest) {
    auto blob = std::make_shared<Packed>();
    blob->compressed = std::move(compressed);
    blob->raw_len = raw_len;
    blob->key = key;
    blob->digest = std::move(digest);
    BlobBytes out;
    out.bytes_ = std::shared_ptr<const Packed>(std::move(blob));
    return out;
}

std::uint64_t BlobBytes::len() const {
    if (const auto* plain = std::get_if<SharedBytes>(&bytes_)) return (*plain)->size();
    return std::get<std::shared_ptr<const Packed>>(bytes_)->raw_len;
}

SharedBytes BlobBytes::bytes() const {
    if (const auto* plain = std::get_if<SharedBytes>(&bytes_)) return *plain;
    return std::get<std::shared_ptr<const Packed>>(bytes_)->inflated();
}

const Packed* BlobBytes::packed_blob() const {
    if (const auto* packed = std::get_if<std::shared_ptr<const Packed>>(&bytes_)) return packed->get();
    return nullptr;
}

}  // namespace states

void History::store(const Key& key, states::Blob blob) { blobs.try_emplace(key, std::move(blob)); }

std::set<Key> History::reached(const std::vector<Key>& starts) const {
    std::set<Key> seen;
    std::vector<Key> stack(starts.begin(), starts.end());
    while (!stack.empty()) {
        const Key key = stack.back();
        stack.pop_back();
        if (seen.contains(key)) continue;
        const auto it = blobs.find(key);
        if (it == blobs.end()) continue;
        seen.insert(key);
        for (const Key& ref : it->second.refs) {
            if (!seen.contains(ref)) stack.push_back(ref);
        }
    }
    return seen;
}

void History::sweep_blobs() {
    std::vector<Key> starts;
    starts.reserve(saved.size() + versions.size());
    for (const auto& s : saved) starts.push_back(s.key);
    for (const auto& v : versions) starts.push_back(v.key);
    const std::set<Key> live = reached(starts);
    std::erase_if(blobs, [&](const auto& entry) { return !live.contains(entry.first); });
}

HistoryResult<std::uint64_t> History::checkpoint(const Key& key, const Author& author, std::uint64_t time,
                                                 std::string_view text, std::uint64_t page) {
    if (!blobs.contains(key)) return std::unexpected(HistoryError::not_found(to_hex(key)));
    const bool newest_saved_is_key = !saved.empty() && saved.back().key == key;
    if (!operations.empty() && operations.back().kind == OperationKind::Save && operations.back().state == key &&
        newest_saved_is_key) {
        return operations.back().seq;
    }
    const std::uint64_t seq = record(OperationKind::Save, author, time, text, page, key);
    if (newest_saved_is_key) return seq;
    saved.push_back(states::SavedState{author, trim_clip(text), key, seq, time});

    for (;;) {
        std::vector<Key> version_keys;
        for (const auto& v : versions) version_keys.push_back(v.key);
        std::vector<Key> saved_keys;
        for (const auto& s : saved) saved_keys.push_back(s.key);
        const std::set<Key> by_versions = reached(version_keys);
        const std::set<Key> by_saved = reached(saved_keys);
        std::uint64_t total = 0;
        for (const Key& k : by_saved) {
            if (!by_versions.contains(k)) total += blobs.at(k).bytes.len();
        }
        if (saved.size() > max_saved_states || (total > saved_budget_bytes && saved.size() >= 2)) {
            saved.erase(saved.begin());
            sweep_blobs();
            continue;
        }
        return seq;
    }
}

HistoryResult<states::Version> History::name_version(std::string_view name, std::string_view note, const Key& key,
                                                     const Author& author, std::uint64_t time, std::uint64_t page) {
    const std::string valid = utf8::make_valid(name, utf8::Replacement::maximal_subpart);
    const std::string trimmed(utf8::trim(valid));
    const std::size_t chars = utf8::count_scalars(trimmed);
    if (chars == 0 || chars > max_text_chars) return std::unexpected(HistoryError::name_length());
    for (const auto& v : versions) {
        if (v.name == trimmed) return std::unexpected(HistoryError::name_taken(trimmed));
    }
    if (versions.size() >= max_versions) return std::unexpected(HistoryError::too_many_versions());
    if (!blobs.contains(key)) return std::unexpected(HistoryError::not_found(to_hex(key)));
    const std::uint64_t seq =
        record(OperationKind::Version, author, time, fmt::format("named version \u201c{}\u201d", trimmed), page, key);
    versions.push_back(states::Version{trimmed, trim_clip(note), author, key, seq, time});
    return versions.back();
}

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An optional sign, then one or more digits, nothing else; within a signed 64-bit value.
std::optional<std::int64_t> parse_signed(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t max_positive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > max_positive + 1) return std::nullopt;
        return magnitude == max_positive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max_positive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

HistoryResult<Key> History::resolve(std::string_view reference) const {
    const std::string r(utf8::trim(reference));
    for (const auto& v : versions) {
        if (v.name == r) return v.key;
    }
    if (r.starts_with("saved:")) {
        const auto n = parse_signed(std::string_view(r).substr(6));
        const auto count = static_cast<std::int64_t>(saved.size());
        if (n && *n > 0 && *n <= count) return saved[static_cast<std::size_t>(*n - 1)].key;
        if (n && *n < 0 && *n >= -count) return saved[static_cast<std::size_t>(count + *n)].key;
        return std::unexpected(HistoryError::not_found(r));
    }
    if (r.empty()) return std::unexpected(HistoryError::not_found(""));
    if (r.size() >= 8 && std::all_of(r.begin(), r.end(), is_hex_digit)) {
        std::string prefix = r;
        for (char& c : prefix) {
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        }
        const Key* match = nullptr;
        for (const auto& [key, blob] : blobs) {
            if (to_hex(key).starts_with(prefix)) {
                if (match) return std::unexpected(HistoryError::not_found(r));
                match = &key;
            }
        }
        if (match) return *match;
    }
    return std::unexpected(HistoryError::not_found(r));
}

std::set<Key> History::references() const {
    std::set<Key> out;
    for (const auto& [key, blob] : blobs) {
        for (const Key& ref : blob.refs) {
            if (!blobs.contains(ref)) out.insert(ref);
        }
    }
    return out;
}

}  // namespace vorlin_history
