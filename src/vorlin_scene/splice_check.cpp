// The rebuild check: a scene patched in place compared table by table with a full build of the
// same node list, stopping at the first difference. A diagnostic behind VORLIN_SCENE_PATCH_CHECK.
#include <algorithm>

#include <fmt/core.h>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/splice_work.hpp"

namespace vorlin_scene::scene::splice {

namespace {

std::string affine_text(const Affine& a) {
    return fmt::format("[{}, {}, {}, {}, {}, {}]", a.xx, a.xy, a.tx, a.yx, a.yy, a.ty);
}

std::string rect_text(const Rect& r) { return fmt::format("({}, {}, {}, {})", r.min_x, r.min_y, r.max_x, r.max_y); }

std::string optional_text(OptionalNodeId id) { return id ? fmt::format("{}", *id) : std::string("none"); }

std::string status_text(GeometryStatus s) { return s == GeometryStatus::Available ? "Available" : "Unavailable"; }

template <class T>
std::string list_text(std::span<const T> list) {
    constexpr std::size_t shown = 16;
    std::string out = fmt::format("{} entries [", list.size());
    for (std::size_t i = 0; i < std::min(list.size(), shown); ++i) out += fmt::format("{}{}", i == 0 ? "" : ", ", list[i]);
    return out + (list.size() > shown ? ", ...]" : "]");
}

// The first entry of `a` that `b` does not hold equally, as two texts.
template <class Table, class Text>
std::pair<std::string, std::string> first_table_difference(const Table& a, const Table& b, Text text) {
    std::pair<std::string, std::string> out{fmt::format("{} entries", a.size()), fmt::format("{} entries", b.size())};
    bool found = false;
    const auto look = [&](const Table& x, const Table& y, bool swapped) {
        x.for_each([&](std::uint64_t key, const auto& value) {
            if (found) return;
            const auto other = y.get_entry(key);
            if (other && *other == text(value)) return;
            found = true;
            std::string mine = fmt::format("{}: {}", key, text(value));
            std::string theirs = other ? fmt::format("{}: {}", key, *other) : fmt::format("{}: absent", key);
            if (swapped) std::swap(mine, theirs);
            out.first += ", " + mine;
            out.second += ", " + theirs;
        });
    };
    look(a, b, false);
    look(b, a, true);
    return out;
}

// Uniform entry access for the two id tables.
struct LookupView {
    const IdLookup& table;
    std::size_t size() const { return table.size(); }
    template <class F>
    void for_each(F&& f) const {
        table.for_each([&](std::uint64_t id, std::uint32_t p) { f(id, p); });
    }
    std::optional<std::string> get_entry(std::uint64_t id) const {
        const std::uint32_t* p = table.find(id);
        if (p == nullptr) return std::nullopt;
        return fmt::format("{}", *p);
    }
};

struct ChildView {
    const ChildLists& table;
    std::size_t size() const { return table.size(); }
    template <class F>
    void for_each(F&& f) const {
        table.for_each([&](std::uint64_t parent, std::span<const std::uint64_t> list) { f(parent, list); });
    }
    std::optional<std::string> get_entry(std::uint64_t parent) const {
        if (!table.contains(parent)) return std::nullopt;
        return list_text(table.get(parent));
    }
};

}  // namespace

void check_against_rebuild(const Scene& spliced, const Scene& rebuilt) {
    const std::size_t count = spliced.node_count();
    if (count != rebuilt.node_count())
        stop_unequal("node count differs from a rebuild", fmt::format("{}", count),
                     fmt::format("{}", rebuilt.node_count()));
    for (std::size_t p = 0; p < count; ++p) {
        const Node& a = spliced.nodes()[p];
        const Node& b = rebuilt.nodes()[p];
        if (!(a == b)) stop_unequal(fmt::format("node {} differs from a rebuild", p), a.debug_string(), b.debug_string());
        const Affine& wa = spliced.world_transforms()[p];
        const Affine& wb = rebuilt.world_transforms()[p];
        if (!(wa == wb)) {
            stop_unequal(fmt::format("world {} differs: {} vs {}", p, affine_text(wa), affine_text(wb)),
                         affine_text(wa), affine_text(wb));
        }
        const Shape& sa = spliced.bounds_records()[p];
        const Shape& sb = rebuilt.bounds_records()[p];
        if (!(sa.rect == sb.rect)) stop_unequal(fmt::format("bounds {} differ", p), rect_text(sa.rect), rect_text(sb.rect));
        if (sa.color != sb.color)
            stop_unequal(fmt::format("color {} differs", p), fmt::format("{:#010x}", sa.color),
                         fmt::format("{:#010x}", sb.color));
        if (sa.id != sb.id)
            stop_unequal(fmt::format("shape id {} differs", p), fmt::format("{}", sa.id), fmt::format("{}", sb.id));
        if (spliced.flags()[p] != rebuilt.flags()[p])
            stop_unequal(fmt::format("flags {} differ", p), fmt::format("{}", spliced.flags()[p]),
                         fmt::format("{}", rebuilt.flags()[p]));
        if (!(spliced.masks()[p] == rebuilt.masks()[p]))
            stop_unequal(fmt::format("mask {} differs", p), optional_text(spliced.masks()[p]),
                         optional_text(rebuilt.masks()[p]));
        if (spliced.statuses()[p] != rebuilt.statuses()[p])
            stop_unequal(fmt::format("status {} differs", p), status_text(spliced.statuses()[p]),
                         status_text(rebuilt.statuses()[p]));
    }
    if (!(spliced.id_lookup() == rebuilt.id_lookup())) {
        const auto [left, right] = first_table_difference(LookupView{spliced.id_lookup()}, LookupView{rebuilt.id_lookup()},
                                                          [](std::uint32_t p) { return fmt::format("{}", p); });
        stop_unequal("id lookup differs", left, right);
    }
    if (!(spliced.child_lists() == rebuilt.child_lists())) {
        const auto [left, right] =
            first_table_difference(ChildView{spliced.child_lists()}, ChildView{rebuilt.child_lists()},
                                   [](std::span<const std::uint64_t> list) { return list_text(list); });
        stop_unequal("child lists differ", left, right);
    }
    if (!std::ranges::equal(spliced.roots(), rebuilt.roots()))
        stop_unequal("roots differ", list_text(spliced.roots()), list_text(rebuilt.roots()));
    if (!std::ranges::equal(spliced.styled(), rebuilt.styled()))
        stop_unequal("styled list differs", list_text(spliced.styled()), list_text(rebuilt.styled()));
    if (spliced.next_id() != rebuilt.next_id())
        stop_unequal("next id differs", fmt::format("{}", spliced.next_id()), fmt::format("{}", rebuilt.next_id()));

    // The index: one query over the page grown by 1 on every side; only the answers count.
    const auto page = spliced.bounds();
    if (!page) return;
    const auto grown = vorlin_foundation::geometry::checked_rect(page->min_x - 1.0, page->min_y - 1.0,
                                                                 page->width() + 2.0, page->height() + 2.0);
    if (!grown) return;
    std::vector<std::size_t> left, right;
    std::vector<index::Slot> stack;
    spliced.index().query(*grown, 0.0, left, stack);
    rebuilt.index().query(*grown, 0.0, right, stack);
    if (left != right)
        stop_unequal("index query differs", list_text(std::span<const std::size_t>(left)),
                     list_text(std::span<const std::size_t>(right)));
}

}  // namespace vorlin_scene::scene::splice
