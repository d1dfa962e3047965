// The per-user font cache on disk: where it lies, one folder per downloaded family with its
// manifest "font.json" and its ".lock" file, and the adoption of families from the earlier
// product's cache folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vorlin_fonts::cache {

using std::filesystem::path;

// Every path is computed afresh on each call from the environment:
// - VORLIN_CACHE_DIR when set to a non-empty value, unchanged;
// - else "orrel" in $XDG_CACHE_HOME (when absolute) or in the home folder's ".cache", the home
//   folder being $HOME (when absolute) or the user's entry in the password database.
// None when no home folder can be found: the cache never moves to a folder other users can write.
std::optional<path> cache_dir();
// The cache folder's "fonts". The first call in a process first adopts the earlier product's families.
std::optional<path> fonts_dir();
// "Wendalmere" beside the cache folder's default place, when VORLIN_CACHE_DIR is not set and that
// folder is a directory.
std::optional<path> legacy_cache_dir();
// "catalog.tsv.gz" in the fonts folder: a refreshed catalog.
std::optional<path> catalog_path();

// The folder name of a family: slashes, colons, backslashes and NUL bytes become underscores; a
// name that would then be empty, "." or ".." gains a leading underscore, so the folder always lies
// inside its root.
std::string folder_name(std::string_view family);
// The family's folder under `root` (nothing is created).
path family_dir(const path& root, std::string_view family);

// Whether the last path component's extension, lower-cased in ASCII, is "ttf" or "otf".
bool is_font_file(const path& file);
// The folder's font files, sorted by path; empty when the folder cannot be listed.
std::vector<path> font_files(const path& folder);

// Whether a name read from outside input may name a file inside a family folder: not empty, not
// "." or "..", and without slash, backslash or NUL.
bool is_safe_entry_name(std::string_view name);

// Whether the text engine finds at least one face in the file, as registration counts faces: false
// for a missing or unreadable file and for a damaged or cut-short download.
bool font_file_loads(const path& file);

// What "font.json" records: the family and the files a finished download left in its folder.
struct Manifest {
    std::string family = {};
    std::string source = "repository";  // "repository" or "css"
    std::optional<std::string> license = {};
    std::optional<std::string> license_file = {};
    std::vector<std::string> files = {};  // relative to the family folder, in download order

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The text written to "font.json": the five keys in order, two-space indentation, no final newline.
std::string manifest_json(const Manifest& manifest);

// The folder's manifest when it reads and every listed file is a regular file inside the folder that
// loads as a font. Anything else (missing, unreadable, malformed, a listed file gone, named outside
// the folder or damaged) gives none.
std::optional<Manifest> read_manifest(const path& family_folder);
// Writes "font.json.partial", then renames it over "font.json".
std::expected<void, std::error_code> write_manifest(const path& family_folder, const Manifest& manifest);

// An open lock file holding the exclusive lock of a family folder; closing it releases the lock.
// Owned by one holder; movable between threads.
class LockFile {
public:
    LockFile() = default;
    explicit LockFile(int fd) : fd_(fd) {}
    LockFile(LockFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    bool holds() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Creates the family folder and its lock file when missing, then waits for the exclusive lock.
std::expected<LockFile, std::error_code> lock(const path& family_folder);
// As `lock` without waiting: none when another open of the lock file holds the lock (busy).
std::expected<std::optional<LockFile>, std::error_code> try_lock(const path& family_folder);

// Copies each family folder with a "font.json" from `old_fonts` into `new_fonts` when no entry of
// that name exists there yet: regular files only, never ".lock", assembled in a temporary folder and
// moved into place by one rename. Failures skip the entry quietly. `fonts_dir` runs this once.
void adopt_families(const path& old_fonts, const path& new_fonts);

}  // namespace vorlin_fonts::cache
