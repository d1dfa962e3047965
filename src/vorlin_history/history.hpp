// The version history kept inside a document: the operation log, saved states with their pruning,
// named versions, reference resolution and the blob store they stand on. Owned by one document
// model and changed only from its thread; blob bytes are immutable and may be read anywhere.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_history/log.hpp"
#include "vorlin_history/states.hpp"

namespace vorlin_history {

inline constexpr std::size_t max_saved_states = 64;
inline constexpr std::size_t max_versions = 1024;
// Bytes that only saved states keep alive, above which older saved states are pruned.
inline constexpr std::uint64_t saved_budget_bytes = std::uint64_t{256} << 20;

class HistoryError {
public:
    enum class Kind : std::uint8_t { NameLength, NameTaken, NotFound, TooManyVersions, Invalid };

    static HistoryError name_length() { return {Kind::NameLength, {}}; }
    static HistoryError name_taken(std::string name) { return {Kind::NameTaken, std::move(name)}; }
    static HistoryError not_found(std::string reference) { return {Kind::NotFound, std::move(reference)}; }
    static HistoryError too_many_versions() { return {Kind::TooManyVersions, {}}; }
    static HistoryError invalid(std::string reason) { return {Kind::Invalid, std::move(reason)}; }

    Kind kind() const { return kind_; }
    // The name, reference or reason carried; empty for the others.
    const std::string& value() const { return value_; }
    std::string to_string() const;

    friend bool operator==(const HistoryError&, const HistoryError&) = default;

private:
    HistoryError(Kind kind, std::string value) : kind_(kind), value_(std::move(value)) {}

    Kind kind_;
    std::string value_;
};

template <class T>
using HistoryResult = std::expected<T, HistoryError>;

struct History {
    // Log: page and generation of the last observation.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> observed;
    // Log: oldest first, at most 20,000.
    std::vector<Operation> operations;
    std::vector<states::SavedState> saved;
    std::vector<states::Version> versions;
    // Log: the number the next operation gets.
    std::uint64_t next_seq = 0;
    std::map<Key, states::Blob> blobs;
    // Log: whether the newest edit entry may absorb the next edit.
    bool continuing = false;

    // True when the log, the saved states and the versions are all empty.
    bool holds_no_entries() const { return operations.empty() && saved.empty() && versions.empty(); }

    // Inserts the blob unless the key is present (then the stored one stays).
    void store(const Key& key, states::Blob blob);
    // Records a save of the state stored under `key`; prunes saved states by count and size.
    HistoryResult<std::uint64_t> checkpoint(const Key& key, const Author& author, std::uint64_t time,
                                            std::string_view text, std::uint64_t page);
    HistoryResult<states::Version> name_version(std::string_view name, std::string_view note, const Key& key,
                                                const Author& author, std::uint64_t time, std::uint64_t page);
    // A version name, "saved:N" or a hex prefix of at least 8 digits, to a key.
    HistoryResult<Key> resolve(std::string_view reference) const;
    // Keys listed in some blob's refs that are not blobs themselves, in key order.
    std::set<Key> references() const;
    // Drops every blob no saved state and no version reaches.
    void sweep_blobs();

    std::uint64_t record(OperationKind kind, const Author& author, std::uint64_t time, std::string_view text,
                         std::uint64_t page, std::optional<Key> state);
    Observed observe(const Observation& observation);

    // Keys reached from `starts` through the refs of held blobs (missing keys are passed over).
    std::set<Key> reached(const std::vector<Key>& starts) const;

private:
    void keep_operation_cap();
};

}  // namespace vorlin_history
