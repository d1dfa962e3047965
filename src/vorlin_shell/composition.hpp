// What the composer needs of scene composition, as a small interface until the render package
// lands: a source of the top-level children, the capacity estimate and the preparation itself.
// The prepared composition is opaque here and shared by reference count.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vorlin_scene/draw_item.hpp"
#include "vorlin_scene/node.hpp"

namespace vorlin_shell::composition {

using vorlin_scene::node::NodeId;
using vorlin_scene::scene::DrawItem;

// Where a composition reads the scene: an immutable outline on the worker, the live scene on the
// frame thread. An outline is shared by reference count between the model and composer jobs and
// read from any thread.
class CompositionSource {
public:
    virtual ~CompositionSource() = default;
    virtual std::vector<NodeId> children() const = 0;
};

// The capacities a composition needs.
struct Budget {
    std::uint64_t records = 0;
    std::uint64_t nodes = 0;
    std::uint64_t bytes = 0;
};

// A prepared composition; opaque to the model.
using Prepared = std::shared_ptr<const void>;

// The composition services. Both are called from the composer thread and the frame thread, so
// they must be safe to call from any thread.
struct Composing {
    // The estimate for `children` top-level children and the items; none when it overflows.
    std::function<std::optional<Budget>(std::size_t children, std::span<const DrawItem* const> items)> budget;
    // The prepared composition, or the display text of the composition error.
    std::function<std::expected<Prepared, std::string>(const CompositionSource& source,
                                                      std::span<const DrawItem* const> items, const Budget& budget)>
        prepare;
};

}  // namespace vorlin_shell::composition
