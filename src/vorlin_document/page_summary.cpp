// Page summaries: computed from a decoded page, and their "PSUM" record with delta-coded ids.
#include "vorlin_document/page_summary.hpp"

#include <algorithm>
#include <set>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/fill_chunk.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_document::page_summary {

namespace {

using vorlin_foundation::Error;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;

constexpr std::uint32_t record_version = 1;
constexpr std::uint64_t max_ids = 2'000'000;
constexpr std::size_t image_entry_bytes = 40;
constexpr std::uint8_t links_pages_bit = 1;
constexpr std::uint8_t library_bit = 2;

void put_varint(ByteWriter& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.u8(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.u8(static_cast<std::uint8_t>(v));
}

// At most ten bytes, the tenth giving only bit 63; none when cut short or too long.
std::optional<std::uint64_t> read_varint(ByteReader& in) {
    std::uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t b = in.u8();
        if (!in) return std::nullopt;
        if (i == 9) {
            if (b > 1) return std::nullopt;
            return value | (std::uint64_t{b} << 63);
        }
        value |= std::uint64_t{b & 0x7Fu} << (7 * i);
        if ((b & 0x80) == 0) return value;
    }
    return std::nullopt;
}

}  // namespace

PageSummary PageSummary::of(const names::Scene& scene, const names::LayerNames& names,
                            const names::Components& components) {
    PageSummary summary;
    summary.ids.reserve(scene.node_count());
    for (const auto& node : scene.nodes()) summary.ids.push_back(node.id());
    std::sort(summary.ids.begin(), summary.ids.end());
    summary.ids.erase(std::unique(summary.ids.begin(), summary.ids.end()), summary.ids.end());

    if (!summary.ids.empty()) summary.max_used = summary.ids.back();
    if (!names.empty()) summary.max_used = std::max(summary.max_used, names.rbegin()->first);
    if (const auto referenced = components.referenced_ids(); !referenced.empty()) {
        summary.max_used = std::max(summary.max_used, *referenced.rbegin());
    }

    std::set<std::string> families;
    for (const auto& node : scene.nodes()) {
        const auto text = scene.node_text(node.id());
        if (!text) continue;
        families.insert(text->base_style().family);
        for (const auto& run : text->runs()) families.insert(run.style.family);
    }
    if (const auto& library = codec::text_table(scene).library()) {
        for (const auto& [id, style] : library->iter()) families.insert(style->family);
    }
    summary.families.assign(families.begin(), families.end());

    for (const auto& paint : fill_chunk::image_paints(scene)) {
        summary.images.push_back({paint.fill.image, paint.fill.size.width, paint.fill.size.height});
    }
    std::sort(summary.images.begin(), summary.images.end());
    summary.images.erase(std::unique(summary.images.begin(), summary.images.end()), summary.images.end());

    summary.next_id = scene.next_id();
    for (const auto& node : scene.nodes()) {
        const auto paint = scene.node_paint(node.id());
        if (paint && paint->continues && scene.find(*paint->continues) == nullptr) {
            summary.links_pages = true;
            break;
        }
    }
    const auto on_page = [&](const auto& map) {
        return std::any_of(map.begin(), map.end(), [&](const auto& entry) { return scene.find(entry.first) != nullptr; });
    };
    summary.library = on_page(components.mains()) || on_page(components.sets());
    return summary;
}

Bytes PageSummary::encode() const {
    ByteWriter out(3 * ids.size() + 64);
    out.text("PSUM");
    out.u32(record_version);
    put_varint(out, ids.size());
    std::uint64_t previous = 0;
    for (const auto id : ids) {
        put_varint(out, id - previous);
        previous = id;
    }
    out.u64(next_id);
    out.u64(max_used);
    out.u8(static_cast<std::uint8_t>((links_pages ? links_pages_bit : 0) | (library ? library_bit : 0)));
    out.u32(static_cast<std::uint32_t>(families.size()));
    for (const auto& family : families) {
        out.u32(static_cast<std::uint32_t>(family.size()));
        out.text(family);
    }
    out.u32(static_cast<std::uint32_t>(images.size()));
    for (const auto& image : images) {
        out.bytes(image.key.bytes);
        out.u32(image.width);
        out.u32(image.height);
    }
    return std::move(out).take();
}

Result<PageSummary> PageSummary::decode(ByteSpan bytes) {
    const std::size_t length = bytes.size();
    ByteReader in(bytes);
    if (length < 4 || in.take_text(4) != "PSUM" || length < 8) return fail(ErrorKind::InvalidDocument);
    const std::uint32_t version = in.u32();
    if (version == 0) return fail(ErrorKind::UnsupportedVersion);
    if (version > record_version) return fail(Error::newer_version("PSUM", version, record_version));

    PageSummary summary;
    const auto count = read_varint(in);
    if (!count) return fail(ErrorKind::InvalidDocument);
    if (*count > max_ids || *count > length) return fail(ErrorKind::Capacity);
    summary.ids.reserve(static_cast<std::size_t>(*count));
    std::uint64_t id = 0;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto step = read_varint(in);
        if (!step) return fail(ErrorKind::InvalidDocument);
        if (i > 0 && *step == 0) return fail(ErrorKind::DuplicateId);
        if (*step > ~id) return fail(ErrorKind::InvalidDocument);
        id += *step;
        summary.ids.push_back(id);
    }
    summary.next_id = in.u64();
    summary.max_used = in.u64();
    const std::uint8_t flags = in.u8();
    if (!in || flags > 3) return fail(ErrorKind::InvalidDocument);
    summary.links_pages = (flags & links_pages_bit) != 0;
    summary.library = (flags & library_bit) != 0;

    const std::uint32_t family_count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    if (family_count > length) return fail(ErrorKind::Capacity);
    for (std::uint32_t i = 0; i < family_count; ++i) {
        const std::uint32_t size = in.u32();
        const std::string_view family = in.take_text(size);
        if (!in || !vorlin_foundation::utf8::is_valid(family)) return fail(ErrorKind::InvalidDocument);
        summary.families.emplace_back(family);
    }
    const std::uint32_t image_count = in.u32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    if (image_count > length / image_entry_bytes) return fail(ErrorKind::Capacity);
    if (!in.has_records(image_count, image_entry_bytes)) return fail(ErrorKind::InvalidDocument);
    summary.images.resize(image_count);
    for (auto& image : summary.images) {
        const ByteSpan key = in.take(32);
        std::copy(key.begin(), key.end(), image.key.bytes.begin());
        image.width = in.u32();
        image.height = in.u32();
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return summary;
}

Result<StoredPage::Decoded> StoredPage::decode(const StoredPage& page) {
    vorlin_foundation::check(page.bytes != nullptr, "stored pages hold their bytes");
    auto document = names::decode_named(*page.bytes);
    if (!document) return std::unexpected(document.error());
    Decoded out{std::move(*document), false};
    out.summary_matches = PageSummary::of(out.document.scene, out.document.names, out.document.components) == page.summary;
    return out;
}

}  // namespace vorlin_document::page_summary
