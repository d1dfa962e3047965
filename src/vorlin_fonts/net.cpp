// Requests through curl: the child process, its results and the decision table that turns them into
// a body or a NetError; downloads through temporary files; percent-encoding.
#include "vorlin_fonts/net.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/core.h>

#include "vorlin_fonts/detail/text.hpp"
#include "vorlin_foundation/utf8.hpp"

extern char** environ;

namespace vorlin_fonts::net {

namespace utf8 = vorlin_foundation::utf8;

namespace {

namespace fs = std::filesystem;

// curl's exit codes for an unreachable network: proxy or host not resolved, connection failed,
// time-out, TLS connection failed, empty reply, receive error.
constexpr int offline_exit_codes[] = {5, 6, 7, 28, 35, 52, 56};
// Enough of standard error to hold curl's last messages and the status code written at its end.
constexpr std::size_t max_stderr_bytes = 64 * 1024;

bool network_switched_off() {
    const char* value = std::getenv("VORLIN_OFFLINE");
    if (value == nullptr) return false;
    const std::string_view text(value);
    return !text.empty() && text != "0" && utf8::is_valid(text);
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// What the child left behind.
struct Outcome {
    bool signalled = false;
    int exit_code = 0;
    std::string stderr_text;
};

// Streams standard output into memory or a file, with the body limit; the error is final.
class BodySink {
public:
    BodySink(std::string_view url, const std::optional<fs::path>& output) : url_(url), output_(output) {}

    // False when the body must not grow any further (the error says why).
    bool take(const char* data, std::size_t size) {
        received_ += size;
        if (received_ > max_body_bytes) {
            error_ = NetError::failed(fmt::format("{}: the response is larger than {} bytes", url_, max_body_bytes));
            return false;
        }
        if (!output_) {
            body_.append(data, size);
            return true;
        }
        if (!open()) return false;
        while (size > 0) {
            const ssize_t put = ::write(file_.get(), data, size);
            if (put < 0) {
                if (errno == EINTR) continue;
                fail_on_file(errno);
                return false;
            }
            data += put;
            size -= static_cast<std::size_t>(put);
        }
        return true;
    }

    // After a successful transfer the output file exists, even for an empty body.
    bool finish() {
        if (!output_) return true;
        if (!open()) return false;
        const int fd = file_.release();
        if (::close(fd) != 0) {
            fail_on_file(errno);
            return false;
        }
        return true;
    }

    const std::optional<NetError>& error() const { return error_; }
    std::string take_body() { return std::move(body_); }

private:
    bool open() {
        if (file_.get() >= 0) return true;
        if (opened_) return false;
        opened_ = true;
        file_.reset(::open(output_->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (file_.get() < 0) {
            fail_on_file(errno);
            return false;
        }
        return true;
    }

    void fail_on_file(int error) {
        error_ = NetError::failed(fmt::format("{}: {}", output_->string(), std::generic_category().message(error)));
    }

    std::string_view url_;
    const std::optional<fs::path>& output_;
    std::string body_;
    Fd file_;
    bool opened_ = false;
    std::uint64_t received_ = 0;
    std::optional<NetError> error_;
};

std::expected<Outcome, NetError> run_curl(std::string_view url, BodySink& sink) {
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        return std::unexpected(NetError::failed(fmt::format("curl could not run: {}", std::generic_category().message(errno))));
    }
    Fd out_read(out_pipe[0]);
    Fd out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        return std::unexpected(NetError::failed(fmt::format("curl could not run: {}", std::generic_category().message(errno))));
    }
    Fd err_read(err_pipe[0]);
    Fd err_write(err_pipe[1]);

    const std::vector<std::string> arguments = curl_arguments(url);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
    // The child starts with default signal handling whatever the process set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "curl", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        return std::unexpected(NetError::failed(fmt::format("curl could not run: {}", std::generic_category().message(spawned))));
    }
    out_write.reset();
    err_write.reset();

    Outcome outcome;
    bool stopped = false;  // the body limit or the output file stopped the transfer
    char buffer[64 * 1024];
    pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0 && !stopped) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            stopped = true;
            break;
        }
        for (int i = 0; i < 2 && !stopped; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open_fds;
                continue;
            }
            if (i == 0) {
                stopped = !sink.take(buffer, static_cast<std::size_t>(got));
            } else {
                outcome.stderr_text.append(buffer, static_cast<std::size_t>(got));
                if (outcome.stderr_text.size() > max_stderr_bytes) {
                    outcome.stderr_text.erase(0, outcome.stderr_text.size() - max_stderr_bytes);
                }
            }
        }
    }
    if (stopped) ::kill(pid, SIGKILL);
    out_read.reset();
    err_read.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    if (sink.error()) return std::unexpected(*sink.error());
    if (stopped) return std::unexpected(NetError::failed(fmt::format("{}: the transfer was interrupted", url)));
    outcome.signalled = WIFSIGNALED(status);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    return outcome;
}

// The status code is the run of digits at the very end of standard error; the detail is what stands
// in front of it, trimmed, without curl's "curl: " prefixes.
void split_stderr(std::string_view text, std::uint16_t& status, std::string& detail) {
    std::size_t digits = 0;
    while (digits < text.size() && text[text.size() - 1 - digits] >= '0' && text[text.size() - 1 - digits] <= '9') {
        ++digits;
    }
    status = 0;
    if (digits > 0 && digits <= 5) {
        unsigned value = 0;
        for (const char ch : text.substr(text.size() - digits)) value = value * 10 + static_cast<unsigned>(ch - '0');
        if (value <= 65535) status = static_cast<std::uint16_t>(value);
    }
    std::string_view rest = utf8::trim(text.substr(0, text.size() - digits));
    while (rest.starts_with("curl: ")) rest.remove_prefix(6);
    detail = std::string(rest);
}

std::expected<std::string, NetError> decide(std::string_view url, const Outcome& outcome, BodySink& sink) {
    std::uint16_t status = 0;
    std::string detail;
    split_stderr(detail::lossy_utf8(outcome.stderr_text), status, detail);
    const auto answered = [&] { return NetError::failed(fmt::format("{} answered HTTP {}", url, status)); };
    const auto with_detail = [&] { return NetError::failed(fmt::format("{}: {}", url, detail)); };

    if (outcome.signalled) {
        if (status == 0) return std::unexpected(with_detail());
        if (status == 404 || status == 410) return std::unexpected(NetError::not_found());
        return std::unexpected(answered());
    }
    if (outcome.exit_code == 0 && status >= 200 && status <= 299) {
        if (!sink.finish()) return std::unexpected(*sink.error());
        return sink.take_body();
    }
    if (status == 404 || status == 410) return std::unexpected(NetError::not_found());
    for (const int code : offline_exit_codes) {
        if (outcome.exit_code == code) return std::unexpected(NetError::offline(fmt::format("{}: {}", url, detail)));
    }
    if (status != 0) {
        // A success status with a failed transfer (cut short, disk full) would read as if the server
        // were at fault; curl's own words say what happened.
        if (status >= 200 && status <= 299 && !detail.empty()) {
            return std::unexpected(NetError::failed(fmt::format("{} answered HTTP {}: {}", url, status, detail)));
        }
        return std::unexpected(answered());
    }
    return std::unexpected(with_detail());
}

}  // namespace

std::string NetError::to_string() const { return kind == Kind::NotFound ? std::string("not found") : message; }

std::vector<std::string> curl_arguments(std::string_view url) {
    return {
        "curl",
        "-sS",
        "-L",
        "--globoff",
        "--proto",
        "=http,https",
        "--proto-redir",
        "=http,https",
        "--connect-timeout",
        "10",
        "--max-time",
        "120",
        "--max-filesize",
        fmt::format("{}", max_body_bytes),
        "-A",
        "Orrel/0.1 (fonts) curl",
        "-w",
        "%{stderr}%{http_code}",
        "-o",
        "-",
        std::string(url),
    };
}

std::expected<std::string, NetError> get(std::string_view url, const std::optional<std::filesystem::path>& output) {
    if (network_switched_off()) {
        return std::unexpected(NetError::offline(fmt::format("{} was not fetched: VORLIN_OFFLINE is set", url)));
    }
    // Only these two schemes reach curl, so the URL can never be read as an option or another protocol.
    if (!url.starts_with("https://") && !url.starts_with("http://")) {
        return std::unexpected(NetError::failed(fmt::format("{} is not an http(s) URL", url)));
    }
    BodySink sink(url, output);
    auto outcome = run_curl(url, sink);
    if (!outcome) return std::unexpected(outcome.error());
    return decide(url, *outcome, sink);
}

std::filesystem::path temporary_path(const std::filesystem::path& destination) {
    std::filesystem::path temporary = destination;
    temporary.replace_extension(fmt::format("partial-{}", ::getpid()));
    return temporary;
}

bool is_temporary_name(const std::filesystem::path& file) {
    const std::string extension = file.filename().extension().string();
    if (!extension.starts_with(".partial-") || extension.size() == 9) return false;
    for (std::size_t i = 9; i < extension.size(); ++i) {
        if (extension[i] < '0' || extension[i] > '9') return false;
    }
    return true;
}

std::expected<void, NetError> download(std::string_view url, const std::filesystem::path& destination) {
    const fs::path temporary = temporary_path(destination);
    auto fetched = get(url, temporary);
    std::error_code error;
    if (fetched) {
        fs::rename(temporary, destination, error);
        if (!error) return {};
    }
    std::error_code ignored;
    fs::remove(temporary, ignored);
    if (!fetched) return std::unexpected(fetched.error());
    return std::unexpected(NetError::failed(fmt::format("{}: {}", destination.string(), error.message())));
}

std::string encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

}  // namespace vorlin_fonts::net
