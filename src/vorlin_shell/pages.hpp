// The model's page steps: what a page step holds, recording one, and applying one backwards or
// forwards; and the rules page names follow. Runs on the model's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/shelf.hpp"
#include "vorlin_shell/timeline.hpp"

namespace vorlin_shell::timeline {

struct PageChange {
    std::uint64_t page = 0;
    // Renamed: the names before and after; Added and Deleted: the page's name in `name_before`.
    std::string name_before;
    std::string name_after;
    // Moved: the page's position before and after; Added and Deleted: its position.
    std::size_t position_before = 0;
    std::size_t position_after = 0;
    // Added: the page that showed before the add.
    std::optional<std::uint64_t> showing_before;
    // Added (after its undo) and Deleted (after it was done): the page taken out, parked. Moved
    // out when the page goes back in.
    std::shared_ptr<model::pages::shelf::Shelved> contents;
};

}  // namespace vorlin_shell::timeline

namespace vorlin_shell::model::pages {

using PageOp = timeline::PageOp;

// The most pages a document holds.
inline constexpr std::size_t max_pages = 1024;

// The stored form of a page name: trimmed; or "Page names cannot be empty", "Page names are a
// single line", "Page names are at most 256 characters".
std::expected<std::string, std::string> page_name(std::string_view name);

// "Page {}" with the smallest number from the page count + 1 on that no page has.
std::string default_page_name(const Pages& pages);

// Records a page step the model has just made: it becomes the newest step, and every future step
// is forgotten.
void record_page_change(Model& model, timeline::PageOp op);

// Applies a page step backwards (undo) or forwards; the op to keep for the other direction, or the
// failure text ("The page no longer exists", "The page order changed", "The page is missing",
// "A document keeps at least one page", or the failure of a page switch).
std::expected<timeline::PageOp, std::string> apply_page_change(Model& model, const timeline::PageOp& op, bool undo);

}  // namespace vorlin_shell::model::pages
