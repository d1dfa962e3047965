// The only code that reads document files from disk and writes them back: opening a file lazily
// (stores decoded, pages kept encoded, the checksum verified beside the model's thread by the
// worker "orrel-checksum") or whole, reading older formats and moving the names of their side
// file into the document, decoding documents already in memory, and saving through the
// crash-safe writer (writing.hpp).
//
// Plain functions: any thread; opens and saves of one file may run at once on several. A
// Verifying handle is owned by the model; its result cell is shared with the worker, which holds
// its own reference, so dropping the handle never waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vorlin_document/paged.hpp"
#include "vorlin_shell/file_bytes.hpp"
#include "vorlin_shell/writing.hpp"

namespace vorlin_shell::storage {

using vorlin_document::paged::PagedDocument;
using vorlin_document::paged::PagedStores;
using vorlin_document::paged::PageView;

inline constexpr const char* checksum_thread_name = "orrel-checksum";

// Whether a paged document file held in memory passes its checksum; called on the worker.
using VerifyPaged = std::function<bool(std::span<const std::uint8_t> bytes)>;

struct VerifyCell {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> outcome;
};

class Verifying {
public:
    // Moves the file's bytes to the worker, which checks them with the paged container's own
    // verification. When the worker cannot start, the bytes are verified here, so the verdict is
    // always a real check.
    static Verifying start(FileBytes bytes);
    static Verifying start(FileBytes bytes, VerifyPaged verify);
    static Verifying start(std::vector<std::uint8_t> bytes, VerifyPaged verify);

    // Waits for the verdict.
    bool passed() const;
    // The verdict when it is in, without waiting.
    std::optional<bool> outcome() const;

private:
    explicit Verifying(std::shared_ptr<VerifyCell> cell) : cell_(std::move(cell)) {}
    std::shared_ptr<VerifyCell> cell_;
};

// What became of the layer names in the side file of an older document.
struct NamesNote {
    enum class Kind : std::uint8_t {
        None,     // nothing to move
        Moved,    // read, and the file rewritten in the paged format with them
        Pending,  // read into the document, but the rewrite failed (`error` says why)
    };
    Kind kind = Kind::None;
    std::string error;
};

// The result of every open.
struct Opened {
    PagedDocument document;
    NamesNote names;
    std::optional<vorlin_foundation::Error> newer;  // NewerVersion ("file", found, 12)
    std::optional<Verifying> verifying;            // only after a lazy open of a file
};

// An older-format document with what became of its side file.
struct OlderDocument {
    vorlin_document::names::Document document;
    NamesNote names;
};

// Whether the bytes go to the paged reader: one of the four paged magics, or "IVORLN" and any two
// bytes (a later container version, which the reader reports as newer).
bool has_paged_magic(std::span<const std::uint8_t> bytes);

// Whether documents open lazily: VORLIN_PAGE_LAZY, read at each open, is anything but "0".
bool lazy_opens();

// The model's open: lazy with a verifier for a paged file (unless VORLIN_PAGE_LAZY is "0"),
// otherwise what `open_paged` gives.
std::expected<Opened, std::string> open_loaded(const std::string& path);
// The whole file decoded, checksum verified; older formats through `open`. Never a verifier.
std::expected<Opened, std::string> open_paged(const std::string& path);
// An older-format file, with its side file's names moved in and the file rewritten as paged.
std::expected<OlderDocument, std::string> open(const std::string& path);
// Windowless reading: decoded whole, ids left as stored.
std::expected<std::pair<PagedDocument, std::optional<vorlin_foundation::Error>>, std::string> read_paged(
    const std::string& path);
// Bytes in memory decoded whole and verified, ids made unique.
std::expected<Opened, std::string> decode_paged_bytes(std::span<const std::uint8_t> bytes);
// Bytes in memory loaded lazily (unless VORLIN_PAGE_LAZY is "0") and verified during the load,
// ids made unique; no side file is consulted.
std::expected<Opened, std::string> decode_loaded_bytes(std::span<const std::uint8_t> bytes);

// Encodes the pages and stores and writes them to `path` under `ticket`; then the legacy side
// file is removed (its failures ignored). True when a later save had already replaced the file.
std::expected<bool, std::string> save_document(const std::string& path, std::span<const PageView> pages,
                                               std::uint64_t active_page, const PagedStores& stores,
                                               SaveTicket ticket);
// The rewrite of an older file: empty variables and history, a fresh ticket; then the side file is
// removed.
std::expected<void, std::string> save_paged(const std::string& path, std::span<const PageView> pages,
                                            std::uint64_t active_page,
                                            const vorlin_document::image_store::ImageStore& images);

}  // namespace vorlin_shell::storage
