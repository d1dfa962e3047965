// Encoding page views: fresh encodings, the page cache and the two development self-checks.
#include "vorlin_document/page_view.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "fmt/format.h"
#include "vorlin_document/fill_chunk.hpp"
#include "vorlin_foundation/env.hpp"

namespace vorlin_document::pages_chunk {

namespace {

using vorlin_scene::components::Components;

constexpr std::string_view lazy_check_switch = "VORLIN_PAGE_LAZY_CHECK";
constexpr std::string_view cache_check_switch = "VORLIN_PAGE_CACHE_CHECK";

// Equal states; maps shared by both compare equal at once, instance records by identity first.
bool same_components(const Components& a, const Components& b) {
    const auto same_map = [](const auto& x, const auto& y) { return &x == &y || x == y; };
    if (!same_map(a.mains(), b.mains()) || !same_map(a.sets(), b.sets()) ||
        !same_map(a.definitions_map(), b.definitions_map()) || !same_map(a.bindings(), b.bindings())) {
        return false;
    }
    const auto& x = a.instances();
    const auto& y = b.instances();
    if (&x == &y) return true;
    if (x.size() != y.size()) return false;
    return std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
        return p.first == q.first && (p.second.get() == q.second.get() || *p.second.get() == *q.second.get());
    });
}

bool is_hit(const CachedPage& entry, const PageView& view) {
    return entry.policy == view.policy && entry.revision == view.scene->revision() &&
           entry.next_id == view.scene->next_id() && entry.camera == view.camera && entry.names == *view.names &&
           entry.exports == *view.exports && same_components(entry.components, *view.components);
}

std::string describe(const PageSummary& s) {
    std::string families;
    for (const auto& f : s.families) families += fmt::format("{}\"{}\"", families.empty() ? "" : ", ", f);
    return fmt::format("PageSummary {{ ids: {} (first {}, last {}), next_id: {}, max_used: {}, families: [{}], "
                       "images: {}, links_pages: {}, library: {} }}",
                       s.ids.size(), s.ids.empty() ? 0 : s.ids.front(), s.ids.empty() ? 0 : s.ids.back(), s.next_id,
                       s.max_used, families, s.images.size(), s.links_pages, s.library);
}

// Writes all of `bytes` to a file that did not exist (never through a link), owner-only; false
// when it cannot be made. Write errors past that are ignored: the dump is a courtesy before a stop.
bool write_new_file(const std::filesystem::path& path, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

// Both encodings in the temporary directory; when a name there is taken (or cannot be made), both
// go into a fresh private folder instead. Answers the folder that holds them.
std::filesystem::path dump_encodings(std::uint64_t page, const Bytes& cached, const Bytes& fresh) {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    if (error) dir = "/tmp";
    const std::string cached_name = fmt::format("orrel-page-cache-{}-cached.bin", page);
    const std::string fresh_name = fmt::format("orrel-page-cache-{}-fresh.bin", page);
    if (write_new_file(dir / cached_name, cached)) {
        if (write_new_file(dir / fresh_name, fresh)) return dir;
        ::unlink((dir / cached_name).c_str());
    }
    std::string pattern = (dir / "orrel-page-cache-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return dir;
    const std::filesystem::path own(pattern);
    (void)write_new_file(own / cached_name, cached);
    (void)write_new_file(own / fresh_name, fresh);
    return own;
}

void check_cached(const PageView& view, const EncodedPage& cached, const EncodedPage& fresh) {
    const Bytes& a = *cached.data;
    const Bytes& b = *fresh.data;
    if (a == b) {
        if (!(*cached.summary == *fresh.summary)) {
            vorlin_foundation::fatal(fmt::format("page {} reused a summary its content no longer has", view.id));
        }
        return;
    }
    const std::size_t common = std::min(a.size(), b.size());
    const auto at = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin()).first;
    const std::string first = at == a.begin() + static_cast<std::ptrdiff_t>(common)
                                  ? std::string("None")
                                  : fmt::format("Some({})", at - a.begin());
    const auto dir = dump_encodings(view.id, a, b);
    vorlin_foundation::fatal(fmt::format(
        "page {} reused an encoding its content no longer has: cached {} bytes, fresh {} bytes, first difference at "
        "{}; both are in {}",
        view.id, a.size(), b.size(), first, dir.string()));
}

}  // namespace

PageCache::PageCache() : slot_(std::make_shared<Slot>()) {}

std::size_t PageCache::bytes() const {
    const std::lock_guard lock(slot_->mutex);
    return slot_->entry ? slot_->entry->page.data->size() : 0;
}

PageView PageView::of(const names::Document& page, std::uint64_t id, std::string_view name) {
    return PageView{.policy = page.policy,
                    .name = name,
                    .scene = &page.scene,
                    .names = &page.names,
                    .components = &page.components,
                    .exports = &page.exports,
                    .id = id,
                    .camera = page.camera,
                    .cache = nullptr,
                    .stored = nullptr};
}

std::vector<vorlin_scene::image::ImageKey> PageView::image_keys() const {
    std::vector<vorlin_scene::image::ImageKey> keys;
    if (stored) {
        keys.reserve(stored->summary.images.size());
        for (const auto& image : stored->summary.images) keys.push_back(image.key);
        return keys;
    }
    for (const auto& paint : fill_chunk::image_paints(*scene)) keys.push_back(paint.fill.image);
    return keys;
}

Result<EncodedPage> encode_page_fresh(const PageView& view) {
    const names::Scene& scene = *view.scene;
    names::LayerNames names;
    for (const auto& [id, name] : *view.names) {
        if (!name.empty() && scene.find(id) != nullptr) names.emplace_hint(names.end(), id, name);
    }
    exports::ExportMap settings;
    for (const auto& [id, list] : *view.exports) {
        if (!list.empty() && scene.find(id) != nullptr) settings.emplace_hint(settings.end(), id, list);
    }
    const Components components = view.components->retained(scene);
    auto data = names::encode_named_with_exports(scene, view.camera, view.policy, names, components, settings);
    if (!data) return std::unexpected(data.error());
    EncodedPage page{std::make_shared<const Bytes>(std::move(*data)),
                     std::make_shared<const PageSummary>(PageSummary::of(scene, names, components))};

    // Looked up at every fresh encoding, so a running process can be switched.
    if (vorlin_foundation::env::read_each_time(lazy_check_switch)) {
        StoredPage stored{*page.summary, {}, std::make_shared<const Bytes>(*page.data)};
        auto decoded = StoredPage::decode(stored);
        if (!decoded) return std::unexpected(decoded.error());
        const PageSummary again =
            PageSummary::of(decoded->document.scene, decoded->document.names, decoded->document.components);
        if (!(again == *page.summary)) {
            vorlin_foundation::fatal(fmt::format(
                "VORLIN_PAGE_LAZY_CHECK: page {} summarized otherwise than it decodes\n  left: {}\n  right: {}",
                view.id, describe(*page.summary), describe(again)));
        }
    }
    return page;
}

Result<EncodedPage> encode_view(const PageView& view) {
    if (view.stored) {
        return EncodedPage{view.stored->bytes, std::make_shared<const PageSummary>(view.stored->summary)};
    }
    if (view.cache == nullptr) return encode_page_fresh(view);

    PageCache::Slot& slot = *view.cache->slot_;
    const std::lock_guard lock(slot.mutex);
    if (slot.entry && is_hit(*slot.entry, view)) {
        if (vorlin_foundation::env::enabled(cache_check_switch)) {
            auto fresh = encode_page_fresh(view);
            if (!fresh) return std::unexpected(fresh.error());
            check_cached(view, slot.entry->page, *fresh);
        }
        return slot.entry->page;
    }
    auto fresh = encode_page_fresh(view);
    if (!fresh) return std::unexpected(fresh.error());
    slot.entry = CachedPage{view.policy, *view.components, *fresh, view.scene->revision(), view.scene->next_id(),
                            view.camera, *view.names, *view.exports};
    return *fresh;
}

}  // namespace vorlin_document::pages_chunk
