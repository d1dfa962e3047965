// Export values: the default setting, clean file-name segments and unique file names.
#include "vorlin_shell/exports.hpp"

#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_shell::model::exports {

namespace utf8 = vorlin_foundation::utf8;

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Full Unicode lowercasing (one character may become several), malformed bytes read as U+FFFD.
std::string lowercase(std::string_view text) {
    const std::string valid = utf8::make_valid(text, utf8::Replacement::maximal_subpart);
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, valid.data(), static_cast<int32_t>(valid.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return valid;
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(wide.data(), units, nullptr, valid.data(), static_cast<int32_t>(valid.size()), &status);
    if (U_FAILURE(status)) return valid;

    status = U_ZERO_ERROR;
    const int32_t lower_units = u_strToLower(nullptr, 0, wide.data(), units, "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return valid;
    std::u16string lower(static_cast<std::size_t>(lower_units), u'\0');
    status = U_ZERO_ERROR;
    u_strToLower(lower.data(), lower_units, wide.data(), units, "", &status);
    if (U_FAILURE(status)) return valid;

    status = U_ZERO_ERROR;
    int32_t bytes = 0;
    u_strToUTF8(nullptr, 0, &bytes, lower.data(), lower_units, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return valid;
    std::string out(static_cast<std::size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, nullptr, lower.data(), lower_units, &status);
    if (U_FAILURE(status)) return valid;
    return out;
}

}  // namespace

std::expected<RenderedExport, std::string> StagedExport::run() && {
    if (!job_) return std::unexpected(std::string("The staged export already ran"));
    Job job = std::move(job_);
    job_ = nullptr;
    return job();
}

ExportSetting default_setting() {
    ExportSetting setting;
    setting.format = ExportFormat::Png;
    setting.constraint = ExportConstraint::of_scale(1.0f);
    setting.suffix.clear();
    setting.text = false;
    return setting;
}

bool is_exportable(const ExportSetting& setting) {
    return setting.constraint.in_range() && vorlin_document::exports::is_export_suffix(setting.suffix);
}

std::string sanitize_file_part(std::string_view text) {
    std::string replaced;
    replaced.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const auto c = utf8::next_scalar(text, at);
        if (!c) {
            replaced.append(text.substr(start, at - start));  // kept as it came
        } else if (*c == U'/' || *c == U':' || *c == U'\\') {
            replaced.push_back('-');
        } else if (is_control(*c)) {
            replaced.push_back(' ');
        } else {
            replaced.append(text.substr(start, at - start));
        }
    }
    std::string_view segment = utf8::trim(replaced);
    while (!segment.empty() && segment.front() == '.') segment.remove_prefix(1);
    return std::string(utf8::trim(segment));
}

std::string UniqueNames::claim(std::string_view relative) {
    if (used_.insert(lowercase(relative)).second) return std::string(relative);
    const std::size_t slash = relative.rfind('/');
    const std::string_view directories = slash == std::string_view::npos ? std::string_view{} : relative.substr(0, slash + 1);
    const std::string_view last = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? last : last.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : last.substr(dot + 1);
    // Each taken candidate is in the set, so a free one comes within size + 2 tries.
    for (std::uint64_t n = 2;; ++n) {
        std::string candidate = fmt::format("{}{} {}.{}", directories, stem, n, extension);
        if (used_.insert(lowercase(candidate)).second) return candidate;
    }
}

std::size_t export_workers() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online <= 0) return 1;
    return std::min<std::size_t>(static_cast<std::size_t>(online), max_workers);
}

}  // namespace vorlin_shell::model::exports
