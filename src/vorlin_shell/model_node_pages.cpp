// Finding the page that holds a layer.
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

std::optional<std::uint64_t> Model::page_of_node(NodeId id) const {
    if (scene.find(id)) return page_id;
    const auto holds = [id](const ShelfEntry& entry) {
        // A decoded page answers from its scene; one still encoded (or whose decoding gave no
        // scene) from its stored summary.
        if (entry.decoded && *entry.decoded && **entry.decoded) return (**entry.decoded)->scene.find(id) != nullptr;
        return entry.stored && entry.stored->lists_node(id);
    };
    for (const std::uint64_t page : page_order) {
        if (page == page_id) continue;
        for (const auto& entry : shelf) {
            if (entry.id == page && holds(entry)) return page;
        }
    }
    return std::nullopt;
}

}  // namespace vorlin_shell::model
