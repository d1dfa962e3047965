// The shared error kinds that the lower layers return, and the one way to stop on a broken invariant.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace vorlin_foundation {

// Numbered 0 to 21; the numbers are stored and compared by callers, so the order is fixed.
enum class ErrorKind : std::uint8_t {
    NonFinite = 0,
    SingularTransform = 1,
    HierarchyCycle = 2,
    StaleRevision = 3,
    MissingParent = 4,
    CoordinateRange = 5,
    InvalidRect = 6,
    InvalidViewport = 7,
    InvalidZoom = 8,
    MissingId = 9,
    DuplicateId = 10,
    Capacity = 11,
    InvalidDocument = 12,
    UnsupportedVersion = 13,
    NewerVersion = 14,
    Checksum = 15,
    InvalidTime = 16,
    InvalidPolicy = 17,
    InvalidColor = 18,
    InvalidFrame = 19,
    UnsupportedBehavior = 20,
    DuplicateBinding = 21,
};

inline constexpr int error_kind_count = 22;

// The kind's own name ("MissingId"); its debug form.
std::string_view kind_name(ErrorKind kind);

// A shared error: a kind, plus what/found/reads for NewerVersion. Small and cheap to copy.
class Error {
public:
    constexpr Error(ErrorKind kind) : kind_(kind) {}  // NOLINT: implicit on purpose, `return ErrorKind::X;`

    static Error newer_version(std::string what, std::uint32_t found, std::uint32_t reads);

    ErrorKind kind() const { return kind_; }
    // For NewerVersion: what was made by the newer build, the version found and the newest this build reads.
    std::string_view what() const;
    std::uint32_t found() const { return found_; }
    std::uint32_t reads() const { return reads_; }

    // "VORLIN_<Kind>", or the NewerVersion sentence.
    std::string to_string() const;
    // The kind name ("MissingId"), or for NewerVersion the name with its fields.
    std::string debug_string() const;

    friend bool operator==(const Error& a, const Error& b);
    friend bool operator==(const Error& a, ErrorKind b) { return a.kind_ == b; }

private:
    ErrorKind kind_;
    std::uint32_t found_ = 0;
    std::uint32_t reads_ = 0;
    std::shared_ptr<const std::string> what_;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorKind kind) { return std::unexpected<Error>(Error(kind)); }
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

// A broken invariant of our own: print the message and stop. Outside input never reaches this.
[[noreturn]] void fatal(std::string_view message);

// The command-line entry installs its own handler; it must not return.
using FatalHandler = void (*)(std::string_view message);
void set_fatal_handler(FatalHandler handler);

// Aborts with `message` unless `condition` holds.
inline void check(bool condition, std::string_view message) {
    if (!condition) fatal(message);
}

}  // namespace vorlin_foundation
