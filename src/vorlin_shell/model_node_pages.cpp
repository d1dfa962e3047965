// Finding the page that holds a layer.
#include <algorithm>

#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

std::optional<std::uint64_t> Model::page_of_node(NodeId id) const {
    if (scene.find(id)) return page_id;
    for (const auto& slot : shelf.slots) {
        if (slot.id == page_id || !slot.shelved) continue;
        // A decoded page answers from its scene; one still kept as read from its summary's ids.
        if (const auto* parts = slot.shelved->parts_if_decoded()) {
            if (parts->scene.find(id)) return slot.id;
        } else if (const auto& stored = slot.shelved->stored()) {
            const auto& ids = stored->summary.ids;
            if (std::binary_search(ids.begin(), ids.end(), id)) return slot.id;
        }
    }
    return std::nullopt;
}

}  // namespace vorlin_shell::model
