// Atomic file replacement with tickets, the count of writes in progress, and the latest ticket
// that replaced each file.
#include "vorlin_shell/writing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_shell::storage {

namespace {

std::atomic<std::uint64_t> next_ticket{1};
std::atomic<std::uint64_t> writing{0};

struct Committed {
    std::mutex lock;
    std::map<std::string, std::uint64_t> latest;
};

Committed& committed() {
    // Never destroyed: a save on another thread may still finish while the process exits.
    static auto* instance = new Committed();
    return *instance;
}

std::string system_error(int code) { return std::strerror(code); }

struct Split {
    std::string folder;
    std::string name;
};

// The last component of the path and the folder before it; no name for a path that ends in
// "." or "..", or has no component at all.
std::optional<Split> split(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::string folder;
    if (slash == std::string::npos) {
        folder = ".";
    } else {
        std::size_t folder_end = slash;
        while (folder_end > 0 && path[folder_end - 1] == '/') --folder_end;
        folder = folder_end == 0 ? "/" : path.substr(0, folder_end);
    }
    return Split{std::move(folder), std::move(name)};
}

std::string join(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

struct WritingGuard {
    WritingGuard() { writing.fetch_add(1); }
    ~WritingGuard() { writing.fetch_sub(1); }
};

int create_new(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool sync(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

SaveTicket SaveTicket::take() { return SaveTicket{next_ticket.fetch_add(1)}; }

std::expected<bool, std::string> write_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                                  SaveTicket ticket) {
    const auto parts = split(path);
    if (!parts) return std::unexpected(std::string("missing file name"));
    const std::string name = vorlin_foundation::utf8::make_valid(parts->name, vorlin_foundation::utf8::Replacement::maximal_subpart);
    const std::string temporary =
        join(parts->folder, "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(ticket.value) + ".tmp");
    WritingGuard guard;

    int fd = create_new(temporary);
    if (fd < 0 && errno == EEXIST) {
        // Only a crashed earlier process with this pid can have left this exact name: no live
        // save owns it.
        ::unlink(temporary.c_str());
        fd = create_new(temporary);
    }
    if (fd < 0) return std::unexpected(system_error(errno));
    const auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::unexpected(system_error(code));
    };
    // A replaced file keeps its permission bits: a document kept private stays private.
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && ::fchmod(fd, target.st_mode & 07777) != 0) return fail(errno);

    std::string canonical = path;
    if (char* resolved = ::realpath(parts->folder.c_str(), nullptr)) {
        canonical = join(resolved, name);
        std::free(resolved);
    }

    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t now = std::min<std::size_t>(bytes.size() - written, INT_MAX);
        const ssize_t n = ::write(fd, bytes.data() + written, now);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return std::unexpected(std::string("failed to write whole buffer"));
        }
        written += static_cast<std::size_t>(n);
    }
    if (!sync(fd)) return fail(errno);
    ::close(fd);

    {
        Committed& c = committed();
        std::lock_guard lock(c.lock);
        if (const auto found = c.latest.find(canonical); found != c.latest.end() && found->second > ticket.value) {
            ::unlink(temporary.c_str());
            return true;
        }
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            const int code = errno;
            ::unlink(temporary.c_str());
            return std::unexpected(system_error(code));
        }
        c.latest[canonical] = ticket.value;
    }

    const int folder = ::open(parts->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return std::unexpected(system_error(errno));
    const bool synced = sync(folder);
    const int code = errno;
    ::close(folder);
    if (!synced) return std::unexpected(system_error(code));
    return false;
}

bool finish_writes(std::chrono::nanoseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    while (writing.load(std::memory_order_acquire) != 0) {
        if (std::chrono::steady_clock::now() - start >= timeout) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vorlin_shell::storage
