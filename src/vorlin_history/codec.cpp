// Writing and reading the history body, with the worker threads of a save and the process-wide
// cache of compressed blobs.
#include "vorlin_history/codec.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_history/deflate.hpp"

namespace vorlin_history::codec {

namespace {

namespace utf8 = vorlin_foundation::utf8;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::bytes::ByteWriter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view magic1 = "HISTORY1";
constexpr std::string_view magic2 = "HISTORY2";
constexpr std::string_view magic3 = "HISTORY3";
constexpr std::uint32_t max_text_bytes = 1024;

// Smallest records, used to bound reservations by what the bytes can hold.
constexpr std::uint64_t min_operation_bytes = 8 + 1 + 1 + 4 + 8 + 4 + 8 + 1 + 1;
constexpr std::uint64_t min_saved_bytes = 32 + 8 + 8 + 1 + 4 + 4;
constexpr std::uint64_t min_version_bytes = 4 + 4 + 32 + 8 + 8 + 1 + 4;

// ---- The cache of compressed blobs ----

struct CacheEntry {
    SharedBytes compressed;
    std::uint64_t generation = 0;
};

struct Cache {
    std::mutex lock;
    std::map<Key, CacheEntry> entries;
    std::uint64_t generation = 0;
};

Cache& cache() {
    // Never destroyed: an encoding on a thread still running at exit may use it.
    static auto* instance = new Cache();
    return *instance;
}

std::atomic<std::uint64_t> compressed_count{0};

// ---- Writing ----

void write_text(ByteWriter& w, std::string_view text) {
    w.u32(static_cast<std::uint32_t>(text.size()));
    w.text(text);
}

void write_key(ByteWriter& w, const Key& key) { w.bytes(key); }

void write_author(ByteWriter& w, const Author& author) {
    w.u8(static_cast<std::uint8_t>(author.kind));
    write_text(w, author.name);
}

void write_section(ByteWriter& w, const History& h) {
    w.text(magic1);
    w.u64(h.next_seq);
    w.u32(static_cast<std::uint32_t>(h.operations.size()));
    for (const Operation& op : h.operations) {
        w.u64(op.seq);
        w.u8(static_cast<std::uint8_t>(op.kind));
        write_author(w, op.author);
        w.u64(op.time);
        write_text(w, op.text);
        w.u64(op.page);
        w.flag(op.undone);
        w.flag(op.state.has_value());
        if (op.state) write_key(w, *op.state);
    }
    w.u32(static_cast<std::uint32_t>(h.saved.size()));
    for (const auto& s : h.saved) {
        write_key(w, s.key);
        w.u64(s.seq);
        w.u64(s.time);
        write_author(w, s.author);
        write_text(w, s.text);
    }
    w.u32(static_cast<std::uint32_t>(h.versions.size()));
    for (const auto& v : h.versions) {
        write_text(w, v.name);
        write_text(w, v.note);
        write_key(w, v.key);
        w.u64(v.seq);
        w.u64(v.time);
        write_author(w, v.author);
    }
}

// ---- Reading ----

using Reason = std::string_view;
template <class T>
using Read = std::expected<T, Reason>;

Read<Key> read_key(ByteReader& r) {
    const ByteSpan part = r.take(32);
    if (!r) return std::unexpected(Reason("truncated"));
    Key key;
    std::copy(part.begin(), part.end(), key.begin());
    return key;
}

Read<std::uint64_t> read_u64(ByteReader& r) {
    const std::uint64_t v = r.u64();
    if (!r) return std::unexpected(Reason("truncated"));
    return v;
}

Read<std::uint32_t> read_u32(ByteReader& r) {
    const std::uint32_t v = r.u32();
    if (!r) return std::unexpected(Reason("truncated"));
    return v;
}

Read<std::uint8_t> read_u8(ByteReader& r) {
    const std::uint8_t v = r.u8();
    if (!r) return std::unexpected(Reason("truncated"));
    return v;
}

Read<std::string> read_text(ByteReader& r) {
    const auto length = read_u32(r);
    if (!length) return std::unexpected(length.error());
    if (*length > max_text_bytes) return std::unexpected(Reason("text length"));
    const std::string_view text = r.take_text(*length);
    if (!r) return std::unexpected(Reason("truncated"));
    if (!utf8::is_valid(text)) return std::unexpected(Reason("text encoding"));
    if (utf8::count_scalars(text) > max_text_chars) return std::unexpected(Reason("text length"));
    return std::string(text);
}

Read<Author> read_author(ByteReader& r) {
    const auto kind = read_u8(r);
    if (!kind) return std::unexpected(kind.error());
    if (*kind > 1) return std::unexpected(Reason("author"));
    auto name = read_text(r);
    if (!name) return std::unexpected(name.error());
    return Author{static_cast<AuthorKind>(*kind), std::move(*name)};
}

#define TRY_READ(var, expr)                                  \
    auto var = (expr);                                       \
    if (!var) return std::unexpected(var.error())

// The history section: log, saved states and versions, into `h`.
Read<void> read_section(ByteReader& r, History& h) {
    if (r.remaining() < magic1.size()) return std::unexpected(Reason("truncated"));
    if (r.take_text(magic1.size()) != magic1) return std::unexpected(Reason("unknown version"));
    TRY_READ(next_seq, read_u64(r));
    h.next_seq = *next_seq;

    TRY_READ(op_count, read_u32(r));
    if (*op_count > max_read_operations) return std::unexpected(Reason("count"));
    h.operations.reserve(r.fitting(*op_count, min_operation_bytes));
    for (std::uint32_t i = 0; i < *op_count; ++i) {
        Operation op;
        TRY_READ(seq, read_u64(r));
        op.seq = *seq;
        TRY_READ(kind, read_u8(r));
        if (*kind > 5) return std::unexpected(Reason("kind"));
        op.kind = static_cast<OperationKind>(*kind);
        TRY_READ(author, read_author(r));
        op.author = std::move(*author);
        TRY_READ(time, read_u64(r));
        op.time = *time;
        TRY_READ(text, read_text(r));
        op.text = std::move(*text);
        TRY_READ(page, read_u64(r));
        op.page = *page;
        TRY_READ(undone, read_u8(r));
        if (*undone > 1) return std::unexpected(Reason("flag"));
        op.undone = *undone == 1;
        TRY_READ(present, read_u8(r));
        if (*present > 1) return std::unexpected(Reason("flag"));
        if (*present == 1) {
            TRY_READ(state, read_key(r));
            op.state = *state;
        }
        if (op.seq >= h.next_seq || (!h.operations.empty() && op.seq <= h.operations.back().seq)) {
            return std::unexpected(Reason("operation order"));
        }
        h.operations.push_back(std::move(op));
    }

    TRY_READ(saved_count, read_u32(r));
    if (*saved_count > max_read_saved) return std::unexpected(Reason("count"));
    h.saved.reserve(r.fitting(*saved_count, min_saved_bytes));
    for (std::uint32_t i = 0; i < *saved_count; ++i) {
        states::SavedState s;
        TRY_READ(key, read_key(r));
        s.key = *key;
        TRY_READ(seq, read_u64(r));
        s.seq = *seq;
        TRY_READ(time, read_u64(r));
        s.time = *time;
        TRY_READ(author, read_author(r));
        s.author = std::move(*author);
        TRY_READ(text, read_text(r));
        s.text = std::move(*text);
        h.saved.push_back(std::move(s));
    }

    TRY_READ(version_count, read_u32(r));
    if (*version_count > max_read_versions) return std::unexpected(Reason("count"));
    h.versions.reserve(r.fitting(*version_count, min_version_bytes));
    for (std::uint32_t i = 0; i < *version_count; ++i) {
        states::Version v;
        TRY_READ(name, read_text(r));
        v.name = std::move(*name);
        TRY_READ(note, read_text(r));
        v.note = std::move(*note);
        TRY_READ(key, read_key(r));
        v.key = *key;
        TRY_READ(seq, read_u64(r));
        v.seq = *seq;
        TRY_READ(time, read_u64(r));
        v.time = *time;
        TRY_READ(author, read_author(r));
        v.author = std::move(*author);
        const bool taken = std::any_of(h.versions.begin(), h.versions.end(),
                                       [&](const states::Version& earlier) { return earlier.name == v.name; });
        if (v.name.empty() || utf8::trim(v.name) != v.name || taken) return std::unexpected(Reason("version name"));
        h.versions.push_back(std::move(v));
    }
    return {};
}

// A state record's key and references; the rest differs between the forms.
Read<std::vector<Key>> read_refs(ByteReader& r) {
    TRY_READ(count, read_u32(r));
    if (*count > max_read_refs) return std::unexpected(Reason("count"));
    if (!r.has_records(*count, 32)) return std::unexpected(Reason("truncated"));
    std::vector<Key> refs(*count);
    for (Key& ref : refs) {
        const ByteSpan part = r.take(32);
        std::copy(part.begin(), part.end(), ref.begin());
    }
    return refs;
}

Read<void> check_states_present(const History& h) {
    for (const auto& s : h.saved) {
        if (!h.blobs.contains(s.key)) return std::unexpected(Reason("missing state"));
    }
    for (const auto& v : h.versions) {
        if (!h.blobs.contains(v.key)) return std::unexpected(Reason("missing state"));
    }
    return {};
}

Read<History> read_plain(ByteSpan body, const KeyFunction& key_of) {
    ByteReader r(body);
    History h;
    if (auto section = read_section(r, h); !section) return std::unexpected(section.error());
    TRY_READ(count, read_u32(r));
    if (*count > max_read_states) return std::unexpected(Reason("count"));
    for (std::uint32_t i = 0; i < *count; ++i) {
        TRY_READ(key, read_key(r));
        TRY_READ(refs, read_refs(r));
        TRY_READ(length, read_u64(r));
        if (*length > r.remaining()) return std::unexpected(Reason("truncated"));
        const ByteSpan plain = r.take(static_cast<std::size_t>(*length));
        if (key_of(plain) != *key) return std::unexpected(Reason("state key"));
        if (h.blobs.contains(*key)) return std::unexpected(Reason("duplicate state"));
        h.blobs.emplace(*key, states::Blob{std::move(*refs), states::BlobBytes(Bytes(plain.begin(), plain.end()))});
    }
    if (!r.at_end()) return std::unexpected(Reason("trailing bytes"));
    if (auto present = check_states_present(h); !present) return std::unexpected(present.error());
    return h;
}

Read<History> read_packed_whole(ByteSpan body, const KeyFunction& key_of) {
    if (body.size() < 16) return std::unexpected(Reason("truncated"));
    const std::uint64_t raw = vorlin_foundation::bytes::load_u64(body.data() + 8);
    if (raw > max_body_bytes) return std::unexpected(Reason("too large"));
    TRY_READ(plain, deflate::inflate(body.subspan(16), raw));
    return read_plain(*plain, key_of);
}

Read<History> read_blobwise(ByteSpan body, const KeyFunction& key_of, const std::optional<KeyFunction>& lazy_digest) {
    if (body.size() < 24) return std::unexpected(Reason("truncated"));
    const std::uint64_t raw = vorlin_foundation::bytes::load_u64(body.data() + 8);
    const std::uint64_t compressed = vorlin_foundation::bytes::load_u64(body.data() + 16);
    if (raw > max_body_bytes) return std::unexpected(Reason("too large"));
    if (compressed > body.size() - 24) return std::unexpected(Reason("truncated"));
    TRY_READ(index, deflate::inflate(body.subspan(24, static_cast<std::size_t>(compressed)), raw));

    ByteReader r(*index);
    History h;
    if (auto section = read_section(r, h); !section) return std::unexpected(section.error());
    TRY_READ(count, read_u32(r));
    if (*count > max_read_states) return std::unexpected(Reason("count"));

    const bool check_lazy =
        lazy_digest.has_value() && vorlin_foundation::env::enabled("VORLIN_HISTORY_LAZY_CHECK");
    std::vector<std::pair<Key, SharedBytes>> seen;
    seen.reserve(r.fitting(*count, 32 + 4 + 8 + 8));
    std::size_t at = 24 + static_cast<std::size_t>(compressed);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < *count; ++i) {
        TRY_READ(key, read_key(r));
        TRY_READ(refs, read_refs(r));
        TRY_READ(raw_len, read_u64(r));
        TRY_READ(packed_len, read_u64(r));
        if (*raw_len > max_body_bytes - total) return std::unexpected(Reason("too large"));
        total += *raw_len;
        if (*packed_len > body.size() - at) return std::unexpected(Reason("truncated"));
        const ByteSpan piece = body.subspan(at, static_cast<std::size_t>(*packed_len));
        at += static_cast<std::size_t>(*packed_len);
        auto shared = std::make_shared<const Bytes>(piece.begin(), piece.end());
        states::BlobBytes bytes;
        if (lazy_digest) {
            if (check_lazy) {
                TRY_READ(plain, deflate::inflate(piece, *raw_len));
                if ((*lazy_digest)(*plain) != *key) return std::unexpected(lazy_check_message);
            }
            bytes = states::BlobBytes::packed(shared, *raw_len, *key, *lazy_digest);
        } else {
            TRY_READ(plain, deflate::inflate(piece, *raw_len));
            if (key_of(*plain) != *key) return std::unexpected(Reason("state key"));
            bytes = states::BlobBytes(std::move(*plain));
        }
        if (h.blobs.contains(*key)) return std::unexpected(Reason("duplicate state"));
        h.blobs.emplace(*key, states::Blob{std::move(*refs), std::move(bytes)});
        seen.emplace_back(*key, std::move(shared));
    }
    if (!r.at_end() || at != body.size()) return std::unexpected(Reason("trailing bytes"));
    if (auto present = check_states_present(h); !present) return std::unexpected(present.error());

    Cache& c = cache();
    std::lock_guard guard(c.lock);
    for (auto& [key, piece] : seen) c.entries.insert_or_assign(key, CacheEntry{std::move(piece), c.generation});
    return h;
}

#undef TRY_READ

}  // namespace

std::size_t compression_workers(std::size_t pending, long online) {
    if (pending == 0) return 0;
    const std::size_t processors = online > 0 ? static_cast<std::size_t>(online) : 1;
    return std::max<std::size_t>(1, std::min(pending, processors));
}

std::vector<std::uint8_t> encode(const History& history) {
    History copy;
    copy.next_seq = history.next_seq;
    copy.operations = history.operations;
    copy.saved = history.saved;
    copy.versions = history.versions;
    copy.blobs = history.blobs;
    copy.sweep_blobs();

    std::vector<const std::pair<const Key, states::Blob>*> listed;
    listed.reserve(copy.blobs.size());
    for (const auto& entry : copy.blobs) listed.push_back(&entry);
    std::vector<SharedBytes> pieces(listed.size());

    Cache& c = cache();
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(c.lock);
        generation = ++c.generation;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const auto found = c.entries.find(listed[i]->first);
            if (found == c.entries.end()) continue;
            found->second.generation = generation;
            pieces[i] = found->second.compressed;
        }
    }

    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (pieces[i]) continue;
        if (const states::Packed* packed = listed[i]->second.bytes.packed_blob()) {
            // Written as read: never inflated, checked or compressed again.
            pieces[i] = packed->compressed;
        } else {
            pending.push_back(i);
        }
    }

    const std::size_t workers = compression_workers(pending.size(), sysconf(_SC_NPROCESSORS_ONLN));
    if (workers > 0) {
        std::vector<std::vector<std::pair<std::size_t, SharedBytes>>> results(workers);
        const auto work = [&](std::size_t w) {
            for (std::size_t p = w; p < pending.size(); p += workers) {
                const std::size_t i = pending[p];
                const SharedBytes plain = listed[i]->second.bytes.bytes();
                results[w].emplace_back(i, std::make_shared<const Bytes>(deflate::compress(*plain)));
            }
        };
        std::vector<std::thread> threads;
        std::vector<std::size_t> unstarted;
        threads.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) {
            try {
                threads.emplace_back(work, w);
            } catch (const std::system_error&) {
                // The encoder has no error to give: a worker that cannot start is done here.
                unstarted.push_back(w);
            }
        }
        for (const std::size_t w : unstarted) work(w);
        for (auto& t : threads) t.join();
        for (auto& list : results) {
            for (auto& [i, piece] : list) pieces[i] = std::move(piece);
        }
        compressed_count.fetch_add(pending.size(), std::memory_order_relaxed);
    }

    {
        std::lock_guard guard(c.lock);
        for (const std::size_t i : pending) {
            c.entries.insert_or_assign(listed[i]->first, CacheEntry{pieces[i], generation});
        }
        std::erase_if(c.entries, [&](const auto& entry) {
            return generation - entry.second.generation >= cache_generations;
        });
    }

    ByteWriter index;
    write_section(index, copy);
    index.u32(static_cast<std::uint32_t>(listed.size()));
    std::uint64_t blob_area = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const auto& [key, blob] = *listed[i];
        write_key(index, key);
        index.u32(static_cast<std::uint32_t>(blob.refs.size()));
        for (const Key& ref : blob.refs) write_key(index, ref);
        index.u64(blob.bytes.len());
        index.u64(pieces[i]->size());
        blob_area += pieces[i]->size();
    }
    const std::vector<std::uint8_t> packed_index = deflate::compress(index.view());

    ByteWriter out(24 + packed_index.size() + static_cast<std::size_t>(blob_area));
    out.text(magic3);
    out.u64(index.size());
    out.u64(packed_index.size());
    out.bytes(packed_index);
    for (const SharedBytes& piece : pieces) out.bytes(*piece);
    return std::move(out).take();
}

HistoryResult<History> decode(std::span<const std::uint8_t> body, const KeyFunction& key,
                              const std::optional<KeyFunction>& lazy_digest) {
    const auto fail = [](Reason reason) { return std::unexpected(HistoryError::invalid(std::string(reason))); };
    if (body.size() > max_body_bytes) return fail("too large");
    const std::string_view head(reinterpret_cast<const char*>(body.data()), std::min<std::size_t>(body.size(), 8));
    Read<History> read = head == magic3   ? read_blobwise(body, key, lazy_digest)
                         : head == magic2 ? read_packed_whole(body, key)
                                          : read_plain(body, key);
    if (!read) return fail(read.error());
    return std::move(*read);
}

std::optional<std::string_view> unreadable_reason(const History& history) {
    if (history.operations.size() > max_read_operations || history.saved.size() > max_read_saved ||
        history.versions.size() > max_read_versions) {
        return "count";
    }
    const auto text_reason = [](std::string_view text) -> std::optional<std::string_view> {
        if (text.size() > max_text_bytes) return "text length";
        if (!utf8::is_valid(text)) return "text encoding";
        if (utf8::count_scalars(text) > max_text_chars) return "text length";
        return std::nullopt;
    };
    for (const Operation& op : history.operations) {
        if (auto r = text_reason(op.author.name)) return r;
        if (auto r = text_reason(op.text)) return r;
    }
    for (const auto& s : history.saved) {
        if (auto r = text_reason(s.author.name)) return r;
        if (auto r = text_reason(s.text)) return r;
    }
    for (const auto& v : history.versions) {
        if (auto r = text_reason(v.author.name)) return r;
        if (auto r = text_reason(v.name)) return r;
        if (auto r = text_reason(v.note)) return r;
    }
    // Only what the writer keeps counts: blobs a saved state or a version reaches.
    std::vector<Key> starts;
    for (const auto& s : history.saved) starts.push_back(s.key);
    for (const auto& v : history.versions) starts.push_back(v.key);
    const std::set<Key> live = history.reached(starts);
    if (live.size() > max_read_states) return "count";
    std::uint64_t total = 0;
    for (const Key& key : live) {
        const auto& blob = history.blobs.at(key);
        if (blob.refs.size() > max_read_refs) return "count";
        total += blob.bytes.len();
        if (total > max_body_bytes) return "too large";
    }
    return std::nullopt;
}

std::uint64_t blobs_compressed() { return compressed_count.load(std::memory_order_relaxed); }

std::uint64_t cache_generation() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    return c.generation;
}

bool cache_holds(const Key& key) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    return c.entries.contains(key);
}

}  // namespace vorlin_history::codec
