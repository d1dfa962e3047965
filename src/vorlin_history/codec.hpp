// The history's stored form, the body of a document's "HISTORY" chunk: written as "HISTORY3" (a
// compressed index, then every state blob compressed on its own), read from "HISTORY3" and the
// older "HISTORY2" and "HISTORY1". Compressed blobs are kept in one process-wide cache so that a
// save compresses only blobs no recent save has compressed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vorlin_history/history.hpp"

namespace vorlin_history::codec {

// Readers refuse a body, an index section or a sum of blob lengths above this.
inline constexpr std::uint64_t max_body_bytes = std::uint64_t{1} << 30;
inline constexpr std::uint32_t max_read_operations = 20000;
inline constexpr std::uint32_t max_read_saved = 256;
inline constexpr std::uint32_t max_read_versions = 1024;
inline constexpr std::uint32_t max_read_states = 1048576;
inline constexpr std::uint32_t max_read_refs = 1048576;
// Cache entries this many generations old or older leave at the end of an encoding.
inline constexpr std::uint64_t cache_generations = 16;

// The message of a lazily read blob that does not hold what its record says, when
// VORLIN_HISTORY_LAZY_CHECK is set; the read fails with it as the reason.
inline constexpr std::string_view lazy_check_message =
    "VORLIN_HISTORY_LAZY_CHECK: a compressed blob does not hold what it says";

// The "HISTORY3" body of `history`, holding only the blobs a saved state or a version reaches.
// Never changes the history; cannot fail. Compression runs on worker threads started and joined
// here; the cache's lock is the only thing shared with other encodings and loads. Any thread.
std::vector<std::uint8_t> encode(const History& history);

// Reads a history body. `key` maps plain bytes to their key; with `lazy_digest`, "HISTORY3" blobs
// stay compressed (checked on first use with that function) and only the index is inflated.
// Every failure is HistoryError::Invalid with a reason; a failed read leaves the cache alone.
HistoryResult<History> decode(std::span<const std::uint8_t> body, const KeyFunction& key,
                              const std::optional<KeyFunction>& lazy_digest);

// The first reason the readers would refuse what `encode` writes for this history: more entries
// than they read, more than 1 GiB of plain blob bytes, or a text (author names included) that is
// not valid or too long. None when it reads back. Writers call it before writing any byte.
std::optional<std::string_view> unreadable_reason(const History& history);

// Workers for `pending` blobs with `online` processors reported (0 when unknown): the smaller of
// the two, at least 1; none without pending blobs.
std::size_t compression_workers(std::size_t pending, long online);

// Observation hooks for tests and benchmarks: blobs compressed by encodings in this process so
// far, the cache's generation counter, and whether the cache holds a key.
std::uint64_t blobs_compressed();
std::uint64_t cache_generation();
bool cache_holds(const Key& key);

}  // namespace vorlin_history::codec
