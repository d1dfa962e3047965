// The grid algorithm (placeholder until the track sizing lands).
#include "vorlin_flexgrid/detail/engine.hpp"

namespace vorlin_flexgrid::detail {

LayoutOutput grid_layout(Engine& engine, std::uint32_t index, const ContainerSize& size, bool perform_layout) {
    return flex_layout(engine, index, size, perform_layout);
}

IntrinsicWidths grid_intrinsic_widths(Engine& engine, std::uint32_t index) {
    return flex_intrinsic_widths(engine, index);
}

}  // namespace vorlin_flexgrid::detail
