// Network requests of the fonts package, each run by the outside program `curl` as a child process:
// bodies into memory, downloads into files that appear under their name only when complete, and
// the percent-encoding of URL pieces. VORLIN_OFFLINE switches all of it off.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlin_fonts::net {

// Why a request failed. Messages begin with the URL or path concerned (except when curl could not
// be started at all).
struct NetError {
    enum class Kind : std::uint8_t {
        NotFound,  // HTTP 404 or 410
        Offline,   // switched off, or the network cannot be reached
        Failed,    // anything else
    };
    Kind kind = Kind::Failed;
    std::string message;  // empty for NotFound

    static NetError not_found() { return {Kind::NotFound, {}}; }
    static NetError offline(std::string message) { return {Kind::Offline, std::move(message)}; }
    static NetError failed(std::string message) { return {Kind::Failed, std::move(message)}; }

    // "not found", or the message.
    std::string to_string() const;

    friend bool operator==(const NetError&, const NetError&) = default;
};

// Bodies above this many bytes are refused, whether or not the server announces their length.
inline constexpr std::uint64_t max_body_bytes = 100663296;

// The argument list of the child (the program name first), the URL always last. Output "-" is
// standard output. Only http and https are allowed, for redirects too, and URLs are not globbed.
std::vector<std::string> curl_arguments(std::string_view url);

// The body, or (with `output`) an empty text once the body is in that file. A file written for a
// failed request stays. Blocks until the child ends.
std::expected<std::string, NetError> get(std::string_view url,
                                         const std::optional<std::filesystem::path>& output = std::nullopt);

// Where a download to `destination` goes until it is complete: the extension replaced by
// "partial-" and the process id.
std::filesystem::path temporary_path(const std::filesystem::path& destination);
// Whether a file name is such a temporary name (of any process).
bool is_temporary_name(const std::filesystem::path& file);

// Fetches into the temporary file and renames it over `destination`; on failure the temporary file
// is removed and the destination is untouched.
std::expected<void, NetError> download(std::string_view url, const std::filesystem::path& destination);

// Percent-encodes every byte but A-Z a-z 0-9 - . _ ~ (upper-case hexadecimal).
std::string encode(std::string_view text);

}  // namespace vorlin_fonts::net
