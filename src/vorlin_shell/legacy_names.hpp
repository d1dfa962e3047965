// The layer-name side file of an older document ("Plans.orrel.names" beside "Plans.orrel"): its
// path, its reading and the parsing of its lines. Plain functions: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin_shell::storage {

// The most of a side file that is read, and the most name bytes taken from it.
inline constexpr std::size_t max_side_file_bytes = 67'108'864;
inline constexpr std::size_t max_side_name_bytes = 33'554'432;

// The document path with ".names" added to its file name; pushed as a last component when the
// path has no file name.
std::string legacy_names_path(const std::string& path);

// The text of the side file: at most 64 MiB of it; none when it cannot be opened or read, or is
// not UTF-8.
std::optional<std::string> read_legacy_names(const std::string& document_path);

// The entries of a side file's text, by id: "ID<TAB>NAME" lines (a carriage return before the
// line feed ignored). A line is skipped when it has no tab, its id is not decimal digits after an
// optional "+" or does not fit 64 bits, `is_node` refuses the id, or its name trimmed of white
// space is no layer name. Parsing stops before the name that would take the names past 32 MiB.
// A repeated id keeps its last name.
std::map<std::uint64_t, std::string> parse_legacy_names(std::string_view text,
                                                        const std::function<bool(std::uint64_t)>& is_node);

}  // namespace vorlin_shell::storage
