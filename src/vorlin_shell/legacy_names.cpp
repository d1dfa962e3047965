// The layer-name side file of older documents.
#include "vorlin_shell/legacy_names.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "vorlin_document/names.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_shell::storage {

namespace {

// The id part of a line: decimal digits after one optional "+", fitting 64 bits.
std::optional<std::uint64_t> parse_id(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::string legacy_names_path(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    const std::size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name = std::string_view(path).substr(start, end - start);
    if (name.empty() || name == "." || name == "..") {
        if (path.empty()) return ".names";
        return path.ends_with('/') ? path + ".names" : path + "/.names";
    }
    return path.substr(0, end) + ".names";
}

std::optional<std::string> read_legacy_names(const std::string& document_path) {
    const std::string side = legacy_names_path(document_path);
    const int fd = ::open(side.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[65536];
    bool failed = false;
    while (text.size() < max_side_file_bytes) {
        const std::size_t ask = std::min(sizeof buffer, max_side_file_bytes - text.size());
        const ssize_t n = ::read(fd, buffer, ask);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (failed || !vorlin_foundation::utf8::is_valid(text)) return std::nullopt;
    return text;
}

std::map<std::uint64_t, std::string> parse_legacy_names(std::string_view text,
                                                        const std::function<bool(std::uint64_t)>& is_node) {
    std::map<std::uint64_t, std::string> names;
    std::size_t total = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const auto id = parse_id(line.substr(0, tab));
        if (!id || !is_node(*id)) continue;
        const std::string_view name = vorlin_foundation::utf8::trim(line.substr(tab + 1));
        if (!vorlin_document::names::is_layer_name(name)) continue;
        if (name.size() > max_side_name_bytes - total) break;
        total += name.size();
        names.insert_or_assign(*id, std::string(name));
    }
    return names;
}

}  // namespace vorlin_shell::storage
