// Font files on disk: read-only mappings of regular files and the sorted, loop-safe folder walk.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_text/shaping.hpp"

namespace vorlin_text_own::font_file {

using vorlin_text::shaping::SharedBytes;

// The whole file mapped read-only, shared; unmapped when the last holder lets go. Only regular files
// are opened (without blocking, so a FIFO or device path cannot hang the caller); the error is the
// system's description ("No such file or directory"). An empty file gives empty bytes.
std::expected<SharedBytes, std::string> map_file(const std::string& path);

// "ttf", "ttc", "otf" or "otc", all lower case or all upper case.
bool has_font_extension(std::string_view file_name);

// Every regular file with a font extension under `folder` and its subfolders, entries of each folder
// in byte order, each folder visited once even through symbolic links that loop.
std::vector<std::string> font_files_in(const std::string& folder);

// Paths compared component by component: "/a//b/" equals "/a/b".
bool same_path(std::string_view a, std::string_view b);

}  // namespace vorlin_text_own::font_file
