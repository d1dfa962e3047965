// Page steps: recording them and applying them in either direction; the page-name rule.
#include "vorlin_shell/pages.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vorlin_document/names.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_shell::model::pages {

using timeline::PageChange;
using timeline::PageOp;

namespace {

std::optional<std::size_t> position_of(const Model& m, std::uint64_t id) {
    const auto it = std::find(m.page_order.begin(), m.page_order.end(), id);
    if (it == m.page_order.end()) return std::nullopt;
    return static_cast<std::size_t>(it - m.page_order.begin());
}

// Takes a page that is not showing out of the document, with its content.
std::expected<std::shared_ptr<const ShelfEntry>, std::string> take_page(Model& m, std::uint64_t id) {
    if (m.page_order.size() <= 1) return std::unexpected(std::string("A document keeps at least one page"));
    if (id == m.page_id) {
        // The page showing leaves only after another page shows.
        const std::uint64_t other = m.page_order.front() == id ? m.page_order[1] : m.page_order.front();
        if (auto switched = m.services.switch_page(m, other); !switched) return std::unexpected(switched.error());
        if (id == m.page_id) return std::unexpected(std::string("The page no longer exists"));
    }
    auto it = std::find_if(m.shelf.begin(), m.shelf.end(), [&](const ShelfEntry& e) { return e.id == id; });
    if (it == m.shelf.end()) return std::unexpected(std::string("The page no longer exists"));
    auto taken = std::make_shared<ShelfEntry>(std::move(*it));
    m.shelf.erase(it);
    std::erase(m.page_order, id);
    return taken;
}

}  // namespace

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

void record_page_change(Model& m, PageOp op) {
    ++m.timeline.pages_changed;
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
    ++m.timeline.pages_changed;
    if (!op.change) return std::unexpected(std::string("The page is missing"));
    const PageChange& change = *op.change;
    switch (op.kind) {
        case PageOp::Kind::Renamed: {
            const std::string& name = undo ? change.name_before : change.name_after;
            if (change.page == m.page_id) {
                m.page_name = name;
                return op;
            }
            for (auto& entry : m.shelf) {
                if (entry.id == change.page) {
                    entry.name = name;
                    return op;
                }
            }
            return std::unexpected(std::string("The page no longer exists"));
        }
        case PageOp::Kind::Moved: {
            const std::size_t at = undo ? change.position_after : change.position_before;
            const std::size_t to = undo ? change.position_before : change.position_after;
            if (at >= m.page_order.size() || m.page_order[at] != change.page) {
                return std::unexpected(std::string("The page order changed"));
            }
            m.page_order.erase(m.page_order.begin() + static_cast<std::ptrdiff_t>(at));
            m.page_order.insert(m.page_order.begin() + static_cast<std::ptrdiff_t>(std::min(to, m.page_order.size())),
                                change.page);
            return op;
        }
        case PageOp::Kind::Added:
        case PageOp::Kind::Deleted: {
            const bool remove = (op.kind == PageOp::Kind::Added) == undo;
            if (remove) {
                if (!position_of(m, change.page)) return std::unexpected(std::string("The page no longer exists"));
                if (op.kind == PageOp::Kind::Added && change.page == m.page_id && change.showing_before &&
                    position_of(m, *change.showing_before)) {
                    if (auto switched = m.services.switch_page(m, *change.showing_before); !switched) {
                        return std::unexpected(switched.error());
                    }
                }
                const std::size_t position = *position_of(m, change.page);
                auto taken = take_page(m, change.page);
                if (!taken) return std::unexpected(taken.error());
                auto held = std::make_shared<PageChange>(change);
                held->position_before = position;
                held->contents = std::move(*taken);
                return PageOp{op.kind, std::move(held)};
            }
            if (!change.contents) return std::unexpected(std::string("The page is missing"));
            ShelfEntry entry{change.contents->key, change.contents->id, change.contents->name, nullptr,
                             change.contents->decoded};
            const std::size_t at = std::min(change.position_before, m.page_order.size());
            m.page_order.insert(m.page_order.begin() + static_cast<std::ptrdiff_t>(at), entry.id);
            m.shelf.push_back(std::move(entry));
            auto released = std::make_shared<PageChange>(change);
            released->contents.reset();
            PageOp kept{op.kind, std::move(released)};
            if (auto switched = m.services.switch_page(m, change.page); !switched) {
                return std::unexpected(switched.error());
            }
            return kept;
        }
        case PageOp::Kind::LayersMoved:
            // Moving layers between pages lands with the page operations; nothing records it yet.
            return op;
    }
    return op;
}

}  // namespace vorlin_shell::model::pages
