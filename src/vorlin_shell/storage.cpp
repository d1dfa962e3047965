// Opening document files lazily or whole, older formats with their side files, and saving.
#include "vorlin_shell/storage.hpp"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "vorlin_document/unique_ids.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/thread.hpp"
#include "vorlin_shell/legacy_names.hpp"

namespace vorlin_shell::storage {

namespace {

using vorlin_foundation::Error;
namespace paged = vorlin_document::paged;

void settle(VerifyCell& cell, bool passed) {
    {
        std::lock_guard lock(cell.mutex);
        cell.outcome = passed;
    }
    cell.done.notify_all();
}

std::string text_of(const Error& error) { return error.to_string(); }

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin(),
                                                     [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

Verifying Verifying::start(FileBytes bytes) {
    return start(std::move(bytes), [](std::span<const std::uint8_t> file) { return paged::verify_paged(file).has_value(); });
}

Verifying Verifying::start(std::vector<std::uint8_t> bytes, VerifyPaged verify) {
    return start(FileBytes(std::move(bytes)), std::move(verify));
}

Verifying Verifying::start(FileBytes bytes, VerifyPaged verify) {
    auto cell = std::make_shared<VerifyCell>();
    auto held = std::make_shared<FileBytes>(std::move(bytes));
    const std::string refused = vorlin_foundation::thread::spawn_detached(
        checksum_thread_name, vorlin_foundation::thread::default_stack_bytes, [cell, held, verify]() mutable {
            const bool ok = verify(held->bytes());
            held.reset();  // release the file's bytes before reporting
            settle(*cell, ok);
        });
    if (!refused.empty()) {
        // A file that was never checked is not damaged: check it here instead.
        const bool ok = verify(held->bytes());
        held.reset();
        settle(*cell, ok);
    }
    return Verifying(std::move(cell));
}

bool Verifying::passed() const {
    std::unique_lock lock(cell_->mutex);
    cell_->done.wait(lock, [&] { return cell_->outcome.has_value(); });
    return *cell_->outcome;
}

std::optional<bool> Verifying::outcome() const {
    std::lock_guard lock(cell_->mutex);
    return cell_->outcome;
}

bool has_paged_magic(std::span<const std::uint8_t> bytes) {
    return paged::is_paged_magic(bytes) || starts_with(bytes, "IVORLN");
}

bool lazy_opens() {
    return vorlin_foundation::env::on_unless_zero(vorlin_foundation::env::read_each_time("VORLIN_PAGE_LAZY"));
}

std::expected<Opened, std::string> decode_paged_bytes(std::span<const std::uint8_t> bytes) {
    auto decoded = paged::decode_paged_or_newer(bytes);
    if (!decoded) return std::unexpected(text_of(decoded.error()));
    auto& [document, newer] = *decoded;
    if (auto unique = vorlin_document::unique_ids::unique_page_ids(document.pages); !unique) {
        return std::unexpected(text_of(unique.error()));
    }
    return Opened{std::move(document), {}, std::move(newer), std::nullopt};
}

std::expected<Opened, std::string> decode_loaded_bytes(std::span<const std::uint8_t> bytes) {
    if (!lazy_opens()) return decode_paged_bytes(bytes);
    std::optional<Error> newer;
    vorlin_foundation::Result<PagedDocument> loaded = std::unexpected(Error(vorlin_foundation::ErrorKind::InvalidDocument));
    if (const auto generation = paged::newer_generation(bytes); generation.newer) {
        loaded = paged::load_chunks(bytes, true, true);
        newer = Error::newer_version("file", generation.generation, paged::container_version);
    } else {
        loaded = paged::load_document(bytes, true, true);
    }
    if (!loaded) return std::unexpected(text_of(loaded.error()));
    if (auto unique = vorlin_document::unique_ids::unique_loaded_ids(loaded->pages); !unique) {
        return std::unexpected(text_of(unique.error()));
    }
    return Opened{std::move(*loaded), {}, std::move(newer), std::nullopt};
}

std::expected<Opened, std::string> open_loaded(const std::string& path) {
    auto bytes = read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    if (has_paged_magic(bytes->bytes()) && lazy_opens()) {
        auto loaded = paged::load_paged_unverified(bytes->bytes());
        if (!loaded) return std::unexpected(text_of(loaded.error()));
        auto& [document, newer] = *loaded;
        if (auto unique = vorlin_document::unique_ids::unique_loaded_ids(document.pages); !unique) {
            return std::unexpected(text_of(unique.error()));
        }
        // The same buffer moves to the verifier: the file is read once.
        return Opened{std::move(document), {}, std::move(newer), Verifying::start(std::move(*bytes))};
    }
    *bytes = FileBytes();
    return open_paged(path);
}

std::expected<Opened, std::string> open_paged(const std::string& path) {
    {
        auto bytes = read_file(path);
        if (!bytes) return std::unexpected(bytes.error());
        if (has_paged_magic(bytes->bytes())) return decode_paged_bytes(bytes->bytes());
    }
    auto older = open(path);
    if (!older) return std::unexpected(older.error());
    return Opened{PagedDocument::single(std::move(older->document)), std::move(older->names), std::nullopt,
                  std::nullopt};
}

std::expected<OlderDocument, std::string> open(const std::string& path) {
    OlderDocument older;
    {
        auto bytes = read_file(path);
        if (!bytes) return std::unexpected(bytes.error());
        auto decoded = vorlin_document::names::decode_named(bytes->bytes());
        if (!decoded) return std::unexpected(text_of(decoded.error()));
        older.document = std::move(*decoded);
        // That container keeps its names inside.
        if (starts_with(bytes->bytes(), "IVORLIN8")) return older;
    }
    const auto text = read_legacy_names(path);
    if (!text) return older;

    auto& document = older.document;
    document.names = parse_legacy_names(*text, [&](std::uint64_t id) { return document.scene.node(id).has_value(); });

    // Rewritten whenever the side file was read, also when it gave no name.
    const PageView page = PageView::of(document, 1, "Page 1");
    const vorlin_document::image_store::ImageStore no_images;
    if (auto saved = save_paged(path, std::span(&page, 1), 1, no_images); saved) {
        older.names.kind = NamesNote::Kind::Moved;
    } else {
        older.names = NamesNote{NamesNote::Kind::Pending, saved.error()};
    }
    return older;
}

std::expected<std::pair<PagedDocument, std::optional<Error>>, std::string> read_paged(const std::string& path) {
    auto bytes = read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto decoded = paged::decode_paged_or_newer(bytes->bytes());
    if (!decoded) return std::unexpected(text_of(decoded.error()));
    return std::move(*decoded);
}

std::expected<void, std::string> save_paged(const std::string& path, std::span<const PageView> pages,
                                            std::uint64_t active_page,
                                            const vorlin_document::image_store::ImageStore& images) {
    const vorlin_variables::store::Variables variables;
    const vorlin_history::History history;
    auto bytes = paged::encode_paged_with_history(pages, active_page, images, variables, history);
    if (!bytes) return std::unexpected(text_of(bytes.error()));
    auto written = write_atomically(path, *bytes, SaveTicket::take());
    if (!written) return std::unexpected(written.error());
    ::unlink(legacy_names_path(path).c_str());
    return {};
}

std::expected<bool, std::string> save_document(const std::string& path, std::span<const PageView> pages,
                                               std::uint64_t active_page, const PagedStores& stores,
                                               SaveTicket ticket) {
    std::expected<bool, std::string> written;
    {
        auto bytes = paged::encode_paged_stores(pages, active_page, stores);
        if (!bytes) return std::unexpected(text_of(bytes.error()));
        written = write_atomically(path, *bytes, ticket);
    }
    if (!written) return written;
    // Also when superseded: the later save wrote the paged format too.
    ::unlink(legacy_names_path(path).c_str());
    return written;
}

}  // namespace vorlin_shell::storage
