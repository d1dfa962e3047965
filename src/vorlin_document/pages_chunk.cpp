// Writing, reading and decoding the page table, and the page content key.
#include "vorlin_document/pages_chunk.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "vorlin_document/fill_chunk.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_document::pages_chunk {

namespace {

using vorlin_foundation::Error;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;

constexpr std::uint32_t newest_version = 2;
constexpr std::size_t head_bytes = 24;

ByteSpan as_bytes(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// The checks plan and read share: ids before names, record by record; then the count; then the
// current page.
template <class Records, class Id, class Name>
Result<void> check_records(const Records& records, std::uint64_t current, Id id_of, Name name_of) {
    std::set<std::uint64_t> ids;
    for (const auto& record : records) {
        const std::uint64_t id = id_of(record);
        if (id == 0 || !ids.insert(id).second) return fail(ErrorKind::DuplicateId);
        if (!names::is_layer_name(name_of(record))) return fail(ErrorKind::InvalidDocument);
    }
    if (ids.empty() || ids.size() > max_pages) return fail(ErrorKind::Capacity);
    if (!ids.contains(current)) return fail(ErrorKind::MissingId);
    return {};
}

// A length field and the block it announces, within the body; none when either runs past it.
std::optional<ByteSpan> read_block(ByteReader& in) {
    if (!in.has(8)) return std::nullopt;
    const std::uint64_t length = in.u64();
    if (length > in.remaining()) return std::nullopt;
    return in.take(static_cast<std::size_t>(length));
}

}  // namespace

Result<PagesPlan> plan_pages_chunk(std::span<const PageView> views, std::uint64_t current) {
    auto checked = check_records(
        views, current, [](const PageView& v) { return v.id; }, [](const PageView& v) { return v.name; });
    if (!checked) return std::unexpected(checked.error());

    PagesPlan plan;
    plan.views = views;
    plan.count = views.size();
    plan.current = current;
    plan.version = views.size() == 1 ? 1 : 2;
    plan.size = head_bytes;
    plan.entries.reserve(views.size());
    for (const PageView& view : views) {
        auto page = encode_view(view);
        if (!page) return std::unexpected(page.error());
        PagesPlan::Entry entry{std::move(*page), {}};
        if (plan.version == 2) entry.summary = entry.page.summary->encode();
        plan.size += 20 + view.name.size() + entry.page.data->size();
        if (plan.version == 2) plan.size += 8 + entry.summary.size();
        plan.entries.push_back(std::move(entry));
    }
    return plan;
}

void write_pages_chunk(PagesPlan plan, Bytes& out) {
    out.reserve(out.size() + plan.size);
    const auto append = [&out](ByteSpan part) { out.insert(out.end(), part.begin(), part.end()); };
    const auto put = [&out](auto value) {
        const std::size_t at = out.size();
        out.resize(at + sizeof(value));
        vorlin_foundation::bytes::store(out.data() + at, value);
    };
    append(as_bytes("PAGE"));
    put(plan.version);
    put(plan.current);
    put(plan.count);
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const PageView& view = plan.views[i];
        PagesPlan::Entry& entry = plan.entries[i];
        put(view.id);
        put(static_cast<std::uint32_t>(view.name.size()));
        append(as_bytes(view.name));
        put(static_cast<std::uint64_t>(entry.page.data->size()));
        append(*entry.page.data);
        if (plan.version == 2) {
            put(static_cast<std::uint64_t>(entry.summary.size()));
            append(entry.summary);
        }
        entry = {};  // the shared buffers go as soon as they are written
    }
}

Result<PagesRead<RawPage>> read_pages_chunk(ByteSpan body) {
    const std::size_t length = body.size();
    if (length < 4) return fail(ErrorKind::InvalidDocument);
    ByteReader in(body);
    if (in.take_text(4) != "PAGE") return fail(ErrorKind::UnsupportedVersion);
    if (length < 8) return fail(ErrorKind::InvalidDocument);
    const std::uint32_t version = in.u32();
    if (version == 0) return fail(ErrorKind::UnsupportedVersion);
    if (version > newest_version) return fail(Error::newer_version("PAGE", version, newest_version));
    if (length < head_bytes) return fail(ErrorKind::InvalidDocument);
    const std::uint64_t current = in.u64();
    const std::uint64_t count = in.u64();
    if (count < 1 || count > max_pages) return fail(ErrorKind::Capacity);
    if (length < head_bytes + 12) return fail(ErrorKind::InvalidDocument);

    PagesRead<RawPage> read;
    read.current = current;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!in.has(12)) return fail(ErrorKind::InvalidDocument);
        RawPage page;
        page.id = in.u64();
        const std::uint32_t name_length = in.u32();
        if (name_length > max_page_name_bytes) return fail(ErrorKind::InvalidDocument);
        const std::string_view name = in.take_text(name_length);
        if (!in || !vorlin_foundation::utf8::is_valid(name)) return fail(ErrorKind::InvalidDocument);
        page.name = std::string(name);
        const auto data = read_block(in);
        if (!data) return fail(ErrorKind::InvalidDocument);
        page.data = *data;
        if (version == 2) {
            const auto summary = read_block(in);
            if (!summary) return fail(ErrorKind::InvalidDocument);
            auto decoded = PageSummary::decode(*summary);
            if (!decoded) return std::unexpected(decoded.error());
            page.summary = std::move(*decoded);
        }
        read.pages.push_back(std::move(page));
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    auto checked = check_records(
        read.pages, current, [](const RawPage& p) { return p.id; },
        [](const RawPage& p) { return std::string_view(p.name); });
    if (!checked) return std::unexpected(checked.error());
    return read;
}

Result<PagesRead<Page>> decode_pages_chunk(ByteSpan body, const image_store::ImageStore& images) {
    auto raw = read_pages_chunk(body);
    if (!raw) return std::unexpected(raw.error());
    PagesRead<Page> read;
    read.current = raw->current;
    read.pages.reserve(raw->pages.size());
    for (RawPage& page : raw->pages) {
        auto document = names::decode_named(page.data);
        if (!document) return std::unexpected(document.error());
        for (const auto& paint : fill_chunk::image_paints(document->scene)) {
            const auto found = images.images().find(paint.fill.image);
            if (found == images.images().end() || found->second->width != paint.fill.size.width ||
                found->second->height != paint.fill.size.height) {
                return fail(ErrorKind::InvalidDocument);
            }
        }
        read.pages.push_back({std::move(*document), std::move(page.name), page.id});
    }
    return read;
}

Result<sha256::Digest> page_content_key(const PageView& view) {
    std::optional<names::Document> decoded;
    if (view.stored) {
        auto page = StoredPage::decode(*view.stored);
        if (!page) return std::unexpected(page.error());
        decoded = std::move(page->document);
    }
    // The neutral camera's zoom is held within the policy, so that every page a policy admits has
    // a key.
    const double zoom = std::clamp(1.0, view.policy.min_zoom, view.policy.max_zoom);
    auto camera = Camera::create(0, 0, zoom, 1, 1);
    if (!camera) return std::unexpected(camera.error());
    PageView neutral;
    neutral.policy = view.policy;
    neutral.name = "Page";
    neutral.scene = decoded ? &decoded->scene : view.scene;
    neutral.names = decoded ? &decoded->names : view.names;
    neutral.components = decoded ? &decoded->components : view.components;
    neutral.exports = decoded ? &decoded->exports : view.exports;
    neutral.id = view.id;
    neutral.camera = *camera;
    auto plan = plan_pages_chunk(std::span<const PageView>(&neutral, 1), view.id);
    if (!plan) return std::unexpected(plan.error());
    Bytes table;
    write_pages_chunk(std::move(*plan), table);
    return sha256::sha256(table);
}

}  // namespace vorlin_document::pages_chunk
