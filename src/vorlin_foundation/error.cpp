// Display texts of the shared errors and the fatal-stop handler.
#include "vorlin_foundation/error.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

namespace vorlin_foundation {

namespace {
constexpr std::string_view kind_names[error_kind_count] = {
    "NonFinite",       "SingularTransform", "HierarchyCycle",     "StaleRevision",  "MissingParent",
    "CoordinateRange", "InvalidRect",       "InvalidViewport",    "InvalidZoom",    "MissingId",
    "DuplicateId",     "Capacity",          "InvalidDocument",    "UnsupportedVersion",
    "NewerVersion",    "Checksum",          "InvalidTime",        "InvalidPolicy",  "InvalidColor",
    "InvalidFrame",    "UnsupportedBehavior", "DuplicateBinding",
};

std::atomic<FatalHandler> fatal_handler{nullptr};
}  // namespace

std::string_view kind_name(ErrorKind kind) {
    auto index = static_cast<unsigned>(kind);
    return index < error_kind_count ? kind_names[index] : std::string_view("Unknown");
}

Error Error::newer_version(std::string what, std::uint32_t found, std::uint32_t reads) {
    Error error(ErrorKind::NewerVersion);
    error.found_ = found;
    error.reads_ = reads;
    error.what_ = std::make_shared<const std::string>(std::move(what));
    return error;
}

std::string_view Error::what() const { return what_ ? std::string_view(*what_) : std::string_view(); }

std::string Error::to_string() const {
    if (kind_ == ErrorKind::NewerVersion) {
        return fmt::format("made by a newer Orrel ({} version {}; this build reads up to {}): update Orrel to open it",
                           what(), found_, reads_);
    }
    return fmt::format("VORLIN_{}", kind_name(kind_));
}

std::string Error::debug_string() const {
    if (kind_ == ErrorKind::NewerVersion) {
        return fmt::format("NewerVersion {{ what: \"{}\", found: {}, reads: {} }}", what(), found_, reads_);
    }
    return std::string(kind_name(kind_));
}

bool operator==(const Error& a, const Error& b) {
    return a.kind_ == b.kind_ && a.found_ == b.found_ && a.reads_ == b.reads_ && a.what() == b.what();
}

void set_fatal_handler(FatalHandler handler) { fatal_handler.store(handler); }

void fatal(std::string_view message) {
    if (auto handler = fatal_handler.load()) handler(message);
    std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace vorlin_foundation
