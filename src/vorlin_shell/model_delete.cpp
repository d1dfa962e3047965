// Deleting the selected layers.
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

std::expected<void, std::string> Model::delete_() {
    auto deleted = editor.delete_selection(scene);
    if (!deleted) {
        status = error_text(deleted.error());
        return std::unexpected(status);
    }
    if (*deleted) scene_changed();
    return {};
}

}  // namespace vorlin_shell::model
