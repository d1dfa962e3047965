// Test support: a stand-in key function (the document layer hands down SHA-256; this package
// cannot include it), blobs and histories built for tests, and the byte tables of the older forms.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_history/codec.hpp"
#include "vorlin_history/deflate.hpp"
#include "vorlin_history/history.hpp"

namespace vorlin_history::testing {

using Bytes = std::vector<std::uint8_t>;

// Four independent FNV-1a chains make 32 bytes: collision-free enough for tests.
inline Key test_key(std::span<const std::uint8_t> bytes) {
    Key key{};
    for (std::uint64_t i = 0; i < 4; ++i) {
        const std::uint64_t h = vorlin_foundation::checksum::fnv1a(
            bytes, vorlin_foundation::checksum::fnv_offset_basis ^ (0x9E3779B97F4A7C15ull * (i + 1)));
        vorlin_foundation::bytes::store(key.data() + 8 * i, h);
    }
    return key;
}

inline const KeyFunction key_function = [](std::span<const std::uint8_t> b) { return test_key(b); };

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Key key_of(std::string_view text) { return test_key(bytes_of(text)); }

// Stores `text` as a blob referencing `refs` and returns its key.
inline Key store_text(History& h, std::string_view text, std::vector<Key> refs = {}) {
    const Key key = key_of(text);
    h.store(key, states::Blob{std::move(refs), states::BlobBytes(bytes_of(text))});
    return key;
}

// Writes fields in the layout of the history body, for hand-built fixtures.
struct Body {
    vorlin_foundation::bytes::ByteWriter w;

    Body& magic(std::string_view m) { w.text(m); return *this; }
    Body& u8(std::uint8_t v) { w.u8(v); return *this; }
    Body& u32(std::uint32_t v) { w.u32(v); return *this; }
    Body& u64(std::uint64_t v) { w.u64(v); return *this; }
    Body& key(const Key& k) { w.bytes(k); return *this; }
    Body& text(std::string_view t) { w.u32(static_cast<std::uint32_t>(t.size())); w.text(t); return *this; }
    Body& raw(std::span<const std::uint8_t> b) { w.bytes(b); return *this; }
    Bytes take() { return std::move(w).take(); }
};

// A "HISTORY1" history section with one operation (a save of `state`), one saved state and one
// version of that state; a fixture of the older forms.
inline void small_section(Body& b, const Key& state) {
    b.magic("HISTORY1").u64(3);
    b.u32(1);
    b.u64(1).u8(3).u8(0).text("Ann").u64(1000).text("Saved").u64(7).u8(0).u8(1).key(state);
    b.u32(1);
    b.key(state).u64(1).u64(1000).u8(0).text("Ann").text("Saved");
    b.u32(1);
    b.text("Cover").text("first look").key(state).u64(2).u64(2000).u8(1).text("bot");
}

// A "HISTORY1" body holding `small_section` and the one state "plain state bytes".
inline Bytes history1_body() {
    const Bytes plain = bytes_of("plain state bytes");
    Body b;
    small_section(b, test_key(plain));
    b.u32(1).key(test_key(plain)).u32(0).u64(plain.size()).raw(plain);
    return b.take();
}

// The same history as "HISTORY2": one compressed piece of the "HISTORY1" body.
inline Bytes history2_body() {
    const Bytes inner = history1_body();
    Body b;
    b.magic("HISTORY2").u64(inner.size()).raw(deflate::compress(inner));
    return b.take();
}

// A random history: blobs of random bytes (some sharing parts through refs, some referencing
// outside keys), saved states, versions and a log of edits, undos and redos. `salt` keeps the
// blobs of different calls apart (the compressed-blob cache is process-wide).
inline History random_history(std::uint64_t seed, std::string_view salt = {}) {
    std::mt19937_64 rng(seed);
    const auto pick = [&](std::uint64_t n) { return n == 0 ? 0 : rng() % n; };
    History h;
    const Author authors[] = {Author::person("Ann"), Author::agent("bot"), Author::person("Zoë \u00e9")};
    std::vector<Key> parts;
    const std::size_t part_count = pick(6);
    for (std::size_t i = 0; i < part_count; ++i) {
        Bytes bytes(pick(3000), 0);
        // Half repetitive, half noise, so both compress differently.
        for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<std::uint8_t>(j % 2 ? rng() : j / 7);
        bytes.insert(bytes.end(), salt.begin(), salt.end());
        std::vector<Key> refs;
        if (pick(3) == 0) refs.push_back(key_of("image " + std::to_string(pick(4))));
        const Key key = test_key(bytes);
        h.store(key, states::Blob{std::move(refs), states::BlobBytes(std::move(bytes))});
        parts.push_back(key);
    }
    const std::size_t steps = pick(40);
    std::uint64_t generation = 0;
    h.observe(Observation{std::nullopt, 0, 0, 0, authors[0], ObservedKind::Reset, false});
    for (std::size_t step = 0; step < steps; ++step) {
        const Author& author = authors[pick(3)];
        const std::uint64_t time = 1000 + step;
        switch (pick(5)) {
            case 0:
            case 1: {
                const ObservedKind kind = static_cast<ObservedKind>(pick(4));
                std::optional<std::string> text;
                if (pick(2)) text = "edit " + std::to_string(step);
                h.observe(Observation{text, 0, ++generation, time, author, kind, pick(2) == 0});
                break;
            }
            case 2:
            case 3: {
                std::vector<Key> refs;
                for (const Key& part : parts) {
                    if (pick(2)) refs.push_back(part);
                }
                std::string text = "state " + std::to_string(step) + std::string(salt);
                const Key key = store_text(h, text, std::move(refs));
                (void)h.checkpoint(key, author, time, "Saved", pick(3));
                break;
            }
            default: {
                if (h.saved.empty()) break;
                const Key key = h.saved[pick(h.saved.size())].key;
                (void)h.name_version("v " + std::to_string(step), pick(2) ? "note" : "", key, author, time, 1);
                break;
            }
        }
    }
    return h;
}

// The stored fields of two histories agree: log, states, versions, blob keys, refs and bytes.
inline bool same_stored(const History& a, const History& b) {
    if (a.next_seq != b.next_seq || a.operations != b.operations || a.saved != b.saved || a.versions != b.versions ||
        a.blobs.size() != b.blobs.size()) {
        return false;
    }
    for (auto i = a.blobs.begin(), j = b.blobs.begin(); i != a.blobs.end(); ++i, ++j) {
        if (i->first != j->first || i->second.refs != j->second.refs || i->second.bytes.len() != j->second.bytes.len() ||
            *i->second.bytes.bytes() != *j->second.bytes.bytes()) {
            return false;
        }
    }
    return true;
}

// `history` with only the blobs its saved states and versions reach: what a written body holds.
inline History swept(History history) {
    history.sweep_blobs();
    return history;
}

}  // namespace vorlin_history::testing
