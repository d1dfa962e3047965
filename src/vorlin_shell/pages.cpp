// Page steps: recording them and applying them in either direction; the page-name rules.
#include "vorlin_shell/pages.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vorlin_document/names.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_shell::model::pages {

using timeline::PageChange;
using timeline::PageOp;

std::expected<std::string, std::string> page_name(std::string_view name) {
    const std::string_view trimmed = vorlin_foundation::utf8::trim(name);
    if (trimmed.empty()) return std::unexpected(std::string("Page names cannot be empty"));
    namespace utf8 = vorlin_foundation::utf8;
    for (std::size_t at = 0; at < trimmed.size();) {
        const char32_t c = utf8::next_or_replacement(trimmed, at, utf8::Replacement::maximal_subpart);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::unexpected(std::string("Page names are a single line"));
    }
    if (!vorlin_document::names::is_layer_name(trimmed)) {
        return std::unexpected(fmt::format("Page names are at most {} characters", 256));
    }
    return std::string(trimmed);
}

std::string default_page_name(const Pages& pages) {
    for (std::size_t n = pages.slots.size() + 1;; ++n) {
        std::string name = fmt::format("Page {}", n);
        const bool taken = std::any_of(pages.slots.begin(), pages.slots.end(),
                                       [&](const Slot& slot) { return slot.name == name; });
        if (!taken) return name;
    }
}

void record_page_change(Model& m, PageOp op) {
    m.shelf.touch();
    ++m.timeline.pages_changed;
    ++m.page_changes;
    m.sync_timeline();
    ++m.timeline.clock;
    const std::uint64_t sequence = m.timeline.clock;
    m.timeline.redo.clear();
    m.timeline.page_redo.clear();
    m.timeline.page_steps.emplace_back(sequence, std::move(op));
    ++m.timeline.page_step_count;
    if (!m.timeline.unlimited && m.timeline.page_steps.size() > timeline::step_limit) {
        m.timeline.page_steps.erase(m.timeline.page_steps.begin());
    }
    m.placement_mark = false;
    m.refresh_components();
}

std::expected<PageOp, std::string> apply_page_change(Model& m, const PageOp& op, bool undo) {
    m.shelf.touch();
    ++m.timeline.pages_changed;
    ++m.page_changes;
    if (!op.change) return std::unexpected(std::string("The page is missing"));
    const PageChange& change = *op.change;
    switch (op.kind) {
        case PageOp::Kind::Renamed: {
            const auto at = m.shelf.index_of(change.page);
            if (!at) return std::unexpected(std::string("The page no longer exists"));
            m.shelf.slots[*at].name = undo ? change.name_before : change.name_after;
            return op;
        }
        case PageOp::Kind::Moved: {
            const std::size_t at = undo ? change.position_after : change.position_before;
            const std::size_t to = undo ? change.position_before : change.position_after;
            auto& slots = m.shelf.slots;
            if (at >= slots.size() || slots[at].id != change.page) {
                return std::unexpected(std::string("The page order changed"));
            }
            Slot moving = std::move(slots[at]);
            slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(at));
            slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(std::min(to, slots.size())), std::move(moving));
            return op;
        }
        case PageOp::Kind::Added:
        case PageOp::Kind::Deleted: {
            const bool remove = (op.kind == PageOp::Kind::Added) == undo;
            if (remove) {
                if (!m.shelf.index_of(change.page)) return std::unexpected(std::string("The page no longer exists"));
                if (op.kind == PageOp::Kind::Added && change.page == m.page_id && change.showing_before &&
                    m.shelf.index_of(*change.showing_before)) {
                    if (auto switched = m.switch_to(*change.showing_before); !switched) {
                        return std::unexpected(switched.error());
                    }
                }
                const auto position = m.shelf.index_of(change.page);
                if (!position) return std::unexpected(std::string("The page no longer exists"));
                auto taken = m.remove_page_at(*position);
                if (!taken) return std::unexpected(taken.error());
                auto held = std::make_shared<PageChange>(change);
                held->position_before = *position;
                held->name_before = std::move(taken->second);
                held->contents = std::make_shared<shelf::Shelved>(std::move(taken->first));
                return PageOp{op.kind, std::move(held)};
            }
            if (!change.contents) return std::unexpected(std::string("The page is missing"));
            Slot slot;
            slot.shelved = std::move(*change.contents);
            slot.name = change.name_before;
            slot.id = change.page;
            auto& slots = m.shelf.slots;
            const std::size_t at = std::min(change.position_before, slots.size());
            slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), std::move(slot));
            auto released = std::make_shared<PageChange>(change);
            released->contents.reset();
            PageOp kept{op.kind, std::move(released)};
            if (auto switched = m.switch_to(change.page); !switched) return std::unexpected(switched.error());
            return kept;
        }
        case PageOp::Kind::LayersMoved:
            // Moving layers between pages lands with its own operation; nothing records it yet.
            return op;
    }
    return op;
}

}  // namespace vorlin_shell::model::pages
