// The font cache folders, manifests, locks and the adoption of the earlier product's families.
#include "vorlin_fonts/cache.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/core.h>

#include "vorlin_fonts/detail/files.hpp"
#include "vorlin_fonts/detail/text.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/writer.hpp"
#include "vorlin_text_own/database.hpp"

namespace vorlin_fonts::cache {

namespace utf8 = vorlin_foundation::utf8;

namespace {

namespace fs = std::filesystem;
using vorlin_json::value::Array;
using vorlin_json::value::Object;
using vorlin_json::value::Value;

constexpr std::string_view app_folder = "orrel";
constexpr std::string_view legacy_folder = "Wendalmere";
constexpr std::size_t max_manifest_bytes = 4 * 1024 * 1024;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// The user's home: $HOME when absolute, else the password database. Never a temporary folder.
std::optional<path> home_dir() {
    if (auto home = environment("HOME"); home && path(*home).is_absolute()) return path(*home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && path(found->pw_dir).is_absolute()) {
        return path(found->pw_dir);
    }
    return std::nullopt;
}

// The folder that holds per-application caches ($XDG_CACHE_HOME or ~/.cache).
std::optional<path> caches_base() {
    if (auto xdg = environment("XDG_CACHE_HOME"); xdg && path(*xdg).is_absolute()) return path(*xdg);
    if (auto home = home_dir()) return *home / ".cache";
    return std::nullopt;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

std::expected<int, std::error_code> open_lock_file(const path& family_folder) {
    std::error_code error;
    fs::create_directories(family_folder, error);
    if (error) return std::unexpected(error);
    // Close-on-exec: a curl child started by another worker must not inherit (and hold) the lock.
    const int fd = ::open((family_folder / ".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_error());
    return fd;
}

void remove_quietly(const path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void adopt_entry(const fs::directory_entry& entry, const path& new_fonts) {
    const path source = entry.path();
    const path target = new_fonts / source.filename();
    std::error_code error;
    if (!fs::is_regular_file(source / "font.json", error)) return;
    if (fs::symlink_status(target, error).type() != fs::file_type::not_found) return;  // also on other errors

    const std::string temporary_name =
        fmt::format(".adopt-{}-{}", ::getpid(), detail::lossy_utf8(source.filename().native()));
    const path temporary = new_fonts / temporary_name;
    fs::create_directories(temporary, error);
    if (error) {
        remove_quietly(temporary);
        return;
    }
    fs::directory_iterator files(source, error);
    if (error) {
        remove_quietly(temporary);
        return;
    }
    for (const auto& file : files) {
        std::error_code file_error;
        if (!file.is_regular_file(file_error) || file.path().filename() == ".lock") continue;
        fs::copy_file(file.path(), temporary / file.path().filename(), fs::copy_options::overwrite_existing,
                      file_error);
        if (file_error) {
            remove_quietly(temporary);
            return;
        }
    }
    fs::rename(temporary, target, error);
    if (error) remove_quietly(temporary);
}

}  // namespace

std::optional<path> cache_dir() {
    if (auto chosen = environment("VORLIN_CACHE_DIR")) return path(*chosen);
    if (auto base = caches_base()) return *base / app_folder;
    return std::nullopt;
}

std::optional<path> legacy_cache_dir() {
    if (environment("VORLIN_CACHE_DIR")) return std::nullopt;
    auto base = caches_base();
    if (!base) return std::nullopt;
    path legacy = *base / legacy_folder;
    std::error_code error;
    if (!fs::is_directory(legacy, error)) return std::nullopt;
    return legacy;
}

std::optional<path> fonts_dir() {
    auto cache = cache_dir();
    if (!cache) return std::nullopt;
    path fonts = *cache / "fonts";
    static std::once_flag adopted;
    std::call_once(adopted, [&] {
        if (auto legacy = legacy_cache_dir()) adopt_families(*legacy / "fonts", fonts);
    });
    return fonts;
}

std::optional<path> catalog_path() {
    auto fonts = fonts_dir();
    if (!fonts) return std::nullopt;
    return *fonts / "catalog.tsv.gz";
}

std::string folder_name(std::string_view family) {
    std::string name(family);
    for (char& ch : name) {
        if (ch == '/' || ch == ':' || ch == '\\' || ch == '\0') ch = '_';
    }
    if (name.empty() || name == "." || name == "..") name.insert(name.begin(), '_');
    return name;
}

path family_dir(const path& root, std::string_view family) { return root / folder_name(family); }

bool is_font_file(const path& file) {
    const std::string name = file.filename().native();
    if (name.empty() || name == "..") return false;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (!utf8::is_valid(extension)) return false;
    const std::string lowered = ascii_lower(extension);
    return lowered == "ttf" || lowered == "otf";
}

std::vector<path> font_files(const path& folder) {
    std::vector<path> files;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return files;
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
        if (error) break;
        if (is_font_file(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool font_file_loads(const path& file) {
    vorlin_text_own::database::FontDatabase database;
    const auto added = database.load_file(file.string());
    return added && *added > 0;
}

std::string manifest_json(const Manifest& manifest) {
    Array files;
    files.reserve(manifest.files.size());
    for (const auto& file : manifest.files) files.emplace_back(file);
    const auto optional_text = [](const std::optional<std::string>& text) {
        return text ? Value(*text) : Value(nullptr);
    };
    const Value record(Object{
        {"family", Value(manifest.family)},
        {"source", Value(manifest.source)},
        {"license", optional_text(manifest.license)},
        {"licenseFile", optional_text(manifest.license_file)},
        {"files", Value(std::move(files))},
    });
    return vorlin_json::writer::to_pretty(record);
}

std::optional<Manifest> read_manifest(const path& family_folder) {
    auto text = detail::read_file(family_folder / "font.json", max_manifest_bytes);
    if (!text || !utf8::is_valid(*text)) return std::nullopt;
    auto parsed = vorlin_json::reader::parse(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Value& root = *parsed;

    Manifest manifest;
    const Value* family = root.find("family");
    if (family == nullptr || !family->is_string()) return std::nullopt;
    manifest.family = *family->as_string();
    if (const Value* source = root.find("source"); source != nullptr && source->is_string()) {
        manifest.source = *source->as_string();
    }
    if (const Value* license = root.find("license"); license != nullptr && license->is_string()) {
        manifest.license = *license->as_string();
    }
    if (const Value* file = root.find("licenseFile"); file != nullptr && file->is_string()) {
        manifest.license_file = *file->as_string();
    }
    const Value* files = root.find("files");
    if (files == nullptr || !files->is_array()) return std::nullopt;
    for (const Value& element : *files->as_array()) {
        if (element.is_string()) manifest.files.push_back(*element.as_string());
    }
    if (manifest.files.empty()) return std::nullopt;

    for (const auto& name : manifest.files) {
        // A listed name must stay inside the folder: an absolute name or ".." would let the manifest
        // point registration at any file on the machine.
        if (!is_safe_entry_name(name)) return std::nullopt;
        std::error_code error;
        if (!fs::is_regular_file(family_folder / name, error)) return std::nullopt;
        // A manifest over a damaged download would be trusted by every retry and every start.
        if (!font_file_loads(family_folder / name)) return std::nullopt;
    }
    return manifest;
}

std::expected<void, std::error_code> write_manifest(const path& family_folder, const Manifest& manifest) {
    const path partial = family_folder / "font.json.partial";
    if (auto error = detail::write_file(partial, manifest_json(manifest))) return std::unexpected(error);
    std::error_code error;
    fs::rename(partial, family_folder / "font.json", error);
    if (error) return std::unexpected(error);
    return {};
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

LockFile::~LockFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<LockFile, std::error_code> lock(const path& family_folder) {
    auto fd = open_lock_file(family_folder);
    if (!fd) return std::unexpected(fd.error());
    LockFile file(*fd);
    while (::flock(*fd, LOCK_EX) != 0) {
        if (errno != EINTR) return std::unexpected(last_error());
    }
    return file;
}

std::expected<std::optional<LockFile>, std::error_code> try_lock(const path& family_folder) {
    auto fd = open_lock_file(family_folder);
    if (!fd) return std::unexpected(fd.error());
    LockFile file(*fd);
    while (::flock(*fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return std::optional<LockFile>();
        if (errno != EINTR) return std::unexpected(last_error());
    }
    return std::optional<LockFile>(std::move(file));
}

void adopt_families(const path& old_fonts, const path& new_fonts) {
    std::error_code error;
    fs::directory_iterator entries(old_fonts, error);
    if (error) return;
    fs::create_directories(new_fonts, error);
    if (error) return;
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
        if (error) break;
        adopt_entry(*it, new_fonts);
    }
}

}  // namespace vorlin_fonts::cache
