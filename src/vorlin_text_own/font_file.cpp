// Mapping font files and walking font folders.
#include "vorlin_text_own/font_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace vorlin_text_own::font_file {

namespace {

std::string system_error_text(int code) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < path.size()) {
        auto slash = path.find('/', at);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > at) out.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return out;
}

void walk(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& visited, std::vector<std::string>& out) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    if (!visited.emplace(info.st_dev, info.st_ino).second) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (auto* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    // Directory order differs between machines and file systems; results must not.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string path = folder;
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
        struct stat entry_info {};
        if (::stat(path.c_str(), &entry_info) != 0) continue;
        if (S_ISDIR(entry_info.st_mode)) {
            walk(path, visited, out);
        } else if (S_ISREG(entry_info.st_mode) && has_font_extension(name)) {
            out.push_back(std::move(path));
        }
    }
}

}  // namespace

std::expected<SharedBytes, std::string> map_file(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(system_error_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(system_error_text(errno));
    if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("Not a regular file"));
    if (info.st_size <= 0) return SharedBytes{};
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED) return std::unexpected(system_error_text(errno));
    SharedBytes bytes;
    bytes.data = static_cast<const std::uint8_t*>(mapped);
    bytes.size = size;
    bytes.owner = std::shared_ptr<const void>(mapped, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
    return bytes;
}

bool has_font_extension(std::string_view file_name) {
    auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return false;
    auto extension = file_name.substr(dot + 1);
    for (std::string_view known : {"ttf", "ttc", "otf", "otc", "TTF", "TTC", "OTF", "OTC"}) {
        if (extension == known) return true;
    }
    return false;
}

std::vector<std::string> font_files_in(const std::string& folder) {
    std::set<std::pair<dev_t, ino_t>> visited;
    std::vector<std::string> out;
    walk(folder, visited, out);
    return out;
}

bool same_path(std::string_view a, std::string_view b) {
    if (a.starts_with('/') != b.starts_with('/')) return false;
    return components(a) == components(b);
}

}  // namespace vorlin_text_own::font_file
