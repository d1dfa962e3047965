// The paged writer and reader.
#include "vorlin_document/paged.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "vorlin_document/fill_chunk.hpp"
#include "vorlin_document/pages_chunk.hpp"
#include "vorlin_foundation/checksum.hpp"

namespace vorlin_document::paged {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

void append(Bytes& out, ByteSpan bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void append_u64(Bytes& out, std::uint64_t v) {
    const std::size_t at = out.size();
    out.resize(at + 8);
    vorlin_foundation::bytes::store(out.data() + at, v);
}

void append_record(Bytes& out, const Tag& tag, ByteSpan body) {
    append(out, tag);
    append_u64(out, body.size());
    append(out, body);
}

// The aliases the pages carry, page by page: a stored page's as it holds them; a decoded page's from
// the alias maps of its bindings, by ascending layer id and, within a binding, ascending first id.
std::vector<ComponentAlias> page_aliases(std::span<const PageView> pages) {
    std::vector<ComponentAlias> aliases;
    for (const PageView& view : pages) {
        if (view.stored) {
            for (const auto& a : view.stored->aliases) aliases.push_back({view.id, a.layer, a.first, a.second});
        } else if (view.components != nullptr) {
            for (const auto& [layer, binding] : view.components->bindings()) {
                for (const auto& [first, second] : binding.exposed) aliases.push_back({view.id, layer, first, second});
            }
        }
    }
    return aliases;
}

bool fits_images(const image_store::ImageStore& images, const std::vector<fill_chunk::ImagePaint>& paints) {
    for (const auto& paint : paints) {
        const auto found = images.images().find(paint.fill.image);
        if (found == images.images().end() || found->second->width != paint.fill.size.width ||
            found->second->height != paint.fill.size.height) {
            return false;
        }
    }
    return true;
}

// One page decoded, checked against the image store, and given the aliases of its id (in the order
// of the alias text; one whose ids do not fit in 32 bits is skipped).
Result<names::Document> decode_one(ByteSpan data, std::uint64_t page, const image_store::ImageStore& images,
                                   std::span<const ComponentAlias> aliases) {
    auto document = names::decode_named(data);
    if (!document) return std::unexpected(document.error());
    if (!fits_images(images, fill_chunk::image_paints(document->scene))) return fail(ErrorKind::InvalidDocument);
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    for (const ComponentAlias& a : aliases) {
        if (a.page != page || a.first > limit || a.second > limit) continue;
        page_summary::apply_component_alias(*document, a.layer, static_cast<std::uint32_t>(a.first),
                                            static_cast<std::uint32_t>(a.second));
    }
    return document;
}

std::size_t available_parallelism() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace

Result<Bytes> encode_paged_stores(std::span<const PageView> pages, std::uint64_t current, const PagedStores& stores) {
    extensions::Extensions ext = *stores.extensions;

    const auto aliases = page_aliases(pages);
    const auto set_aliases = aliases.empty() ? ext.set(component_aliases_key, std::nullopt)
                                             : ext.set(component_aliases_key, format_component_aliases(aliases));
    if (!set_aliases) return std::unexpected(set_aliases.error());

    std::set<vorlin_scene::image::ImageKey> page_images;
    for (const PageView& view : pages) {
        for (const auto& key : view.image_keys()) page_images.insert(key);
    }
    auto images = referenced_images(*stores.images, *stores.history, page_images);
    if (!images) return std::unexpected(images.error());

    auto kept = take_kept_chunks(ext);
    if (!kept) return std::unexpected(kept.error());

    auto plan = pages_chunk::plan_pages_chunk(pages, current);
    if (!plan) return std::unexpected(plan.error());

    auto chunks = encode_store_chunks(*images, *stores.variables, *stores.history, *stores.library, ext);
    if (!chunks) return std::unexpected(chunks.error());

    const std::uint64_t count = 1 + chunks->size() + kept->size();
    if (count > max_chunks) return fail(ErrorKind::Capacity);
    std::size_t size = 40 + plan->size;
    for (const auto& chunk : *chunks) size += 16 + chunk.body.size();
    for (const auto& chunk : *kept) size += 16 + chunk.body.size();

    Bytes out;
    out.reserve(size);
    append(out, std::span(reinterpret_cast<const std::uint8_t*>(written_magic.data()), written_magic.size()));
    append_u64(out, count);
    append(out, tag_of(KnownChunk::Pages));
    append_u64(out, plan->size);
    pages_chunk::write_pages_chunk(std::move(*plan), out);
    for (const auto& chunk : *chunks) append_record(out, chunk.tag, chunk.body);
    for (const auto& chunk : *kept) append_record(out, chunk.tag, chunk.body);
    append_u64(out, vorlin_foundation::checksum::fnv1a(out));
    return out;
}

Result<Bytes> encode_paged_with_history(std::span<const PageView> pages, std::uint64_t current,
                                        const image_store::ImageStore& images,
                                        const vorlin_variables::store::Variables& variables,
                                        const vorlin_history::History& history) {
    const vorlin_behavior::library::Library library;
    const extensions::Extensions ext;
    return encode_paged_stores(pages, current, PagedStores{&images, &variables, &history, &library, &ext});
}

Result<Bytes> encode_paged(std::span<const PageView> pages, std::uint64_t current,
                           const image_store::ImageStore& images) {
    const vorlin_variables::store::Variables variables;
    const vorlin_history::History history;
    return encode_paged_with_history(pages, current, images, variables, history);
}

PagedDocument PagedDocument::single(names::Document document) {
    PagedDocument out;
    out.pages.push_back(LoadedPage{"Page 1", 1, std::move(document), nullptr});
    out.current_page = 1;
    return out;
}

std::size_t page_decode_workers(std::size_t to_decode, std::size_t parallelism) {
    const std::size_t workers = std::min(to_decode, std::max<std::size_t>(parallelism, 1));
    return workers <= 1 ? 0 : workers;
}

Result<PagedDocument> load_chunks(ByteSpan bytes, bool lazy, bool verify) {
    if (bytes.size() < min_file_bytes || bytes.size() > max_file_bytes) return fail(ErrorKind::InvalidDocument);
    if (verify && !checksum_matches(bytes)) return fail(ErrorKind::Checksum);
    auto chunks = walk_chunks(bytes);
    if (!chunks) return std::unexpected(chunks.error());
    auto images = read_images(*chunks, verify);
    if (!images) return std::unexpected(images.error());
    const auto& pages_body = chunks->body(KnownChunk::Pages);
    if (!pages_body) return fail(ErrorKind::InvalidDocument);
    auto table = pages_chunk::read_pages_chunk(*pages_body);
    if (!table) return std::unexpected(table.error());
    auto stores = read_stores(*chunks, *images);
    if (!stores) return std::unexpected(stores.error());

    PagedDocument document;
    std::vector<ComponentAlias> aliases;
    if (const auto text = stores->extensions.get(component_aliases_key)) {
        if (auto parsed = parse_component_aliases(*text)) {
            aliases = std::move(*parsed);
        } else {
            document.notices.emplace_back(malformed_aliases_notice);
        }
    }

    const auto& raw = table->pages;
    std::vector<std::size_t> to_decode;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const bool stays = lazy && raw[i].summary && raw[i].id != table->current;
        if (!stays) to_decode.push_back(i);
    }

    std::vector<std::optional<Result<names::Document>>> results(raw.size());
    const std::size_t workers = page_decode_workers(to_decode.size(), available_parallelism());
    if (workers == 0) {
        for (const std::size_t i : to_decode) results[i] = decode_one(raw[i].data, raw[i].id, *images, aliases);
    } else {
        // Largest pages first, so that the last page started is a small one.
        std::stable_sort(to_decode.begin(), to_decode.end(),
                         [&](std::size_t a, std::size_t b) { return raw[a].data.size() > raw[b].data.size(); });
        std::atomic<std::size_t> cursor{0};
        std::mutex lock;
        std::vector<std::pair<std::size_t, Result<names::Document>>> done;
        const auto work = [&] {
            for (std::size_t at = cursor.fetch_add(1); at < to_decode.size(); at = cursor.fetch_add(1)) {
                const std::size_t i = to_decode[at];
                auto result = decode_one(raw[i].data, raw[i].id, *images, aliases);
                std::lock_guard guard(lock);
                done.emplace_back(i, std::move(result));
            }
        };
        std::vector<std::thread> threads;
        bool refused = false;
        for (std::size_t w = 0; w < workers; ++w) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                refused = true;
            }
        }
        // A worker the system would not start leaves its share to this thread.
        if (refused) work();
        for (auto& t : threads) t.join();
        for (auto& [i, result] : done) results[i] = std::move(result);
    }

    document.pages.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const pages_chunk::RawPage& page = raw[i];
        LoadedPage loaded{page.name, page.id, std::nullopt, nullptr};
        if (results[i]) {
            if (!*results[i]) return std::unexpected(results[i]->error());
            loaded.decoded = std::move(**results[i]);
        } else {
            for (const auto& image : page.summary->images) {
                const auto found = images->images().find(image.key);
                if (found == images->images().end() || found->second->width != image.width ||
                    found->second->height != image.height) {
                    return fail(ErrorKind::InvalidDocument);
                }
            }
            auto stored = std::make_shared<StoredPage>();
            stored->summary = *page.summary;
            for (const auto& a : aliases) {
                if (a.page == page.id) stored->aliases.push_back({a.layer, a.first, a.second});
            }
            stored->bytes = std::make_shared<const Bytes>(page.data.begin(), page.data.end());
            loaded.stored = std::move(stored);
        }
        document.pages.push_back(std::move(loaded));
    }
    document.current_page = table->current;
    document.images = std::move(*images);
    document.variables = std::move(stores->variables);
    document.history = std::move(stores->history);
    document.library = std::move(stores->library);
    document.extensions = std::move(stores->extensions);
    return document;
}

Result<PagedDocument> load_document(ByteSpan bytes, bool lazy, bool verify) {
    if (is_paged_magic(bytes)) return load_chunks(bytes, lazy, verify);
    auto single = names::decode_named(bytes);
    if (!single) return std::unexpected(single.error());
    return PagedDocument::single(std::move(*single));
}

Result<PagedDocument> decode_paged(ByteSpan bytes) {
    if (const Generation g = newer_generation(bytes); g.newer) {
        return fail(Error::newer_version("file", g.generation, container_version));
    }
    return load_document(bytes, false, true);
}

Result<std::pair<PagedDocument, std::optional<Error>>> decode_paged_or_newer(ByteSpan bytes) {
    if (const Generation g = newer_generation(bytes); g.newer) {
        auto read = load_chunks(bytes, false, true);
        if (!read) return std::unexpected(read.error());
        return std::pair{std::move(*read), std::optional(Error::newer_version("file", g.generation, container_version))};
    }
    auto read = load_document(bytes, false, true);
    if (!read) return std::unexpected(read.error());
    return std::pair{std::move(*read), std::optional<Error>()};
}

Result<std::pair<PagedDocument, std::optional<Error>>> load_paged_unverified(ByteSpan bytes) {
    const Generation g = newer_generation(bytes);
    auto read = g.newer ? load_chunks(bytes, true, false) : load_document(bytes, true, false);
    if (!read) {
        // Damage the checksum shows is reported as such, whatever the parse met first.
        if (auto checked = verify_checksum(bytes); !checked && checked.error() == ErrorKind::Checksum) {
            return fail(ErrorKind::Checksum);
        }
        return std::unexpected(read.error());
    }
    std::optional<Error> notice;
    if (g.newer) notice = Error::newer_version("file", g.generation, container_version);
    return std::pair{std::move(*read), std::move(notice)};
}

}  // namespace vorlin_document::paged
