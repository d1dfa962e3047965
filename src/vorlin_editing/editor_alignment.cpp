// The editor's alignment: the page's retained lines, measured for the gestures to come.
#include "vorlin_editing/editor.hpp"

namespace vorlin_editing::editor {

Result<void> Editor::prepare_alignment(const Scene& scene) {
    if (!policy_.alignment) return {};
    auto built = alignment::RetainedAlignment::build(scene, policy_.alignment->whole_units);
    if (!built) return std::unexpected(built.error());
    retained_alignment_ = std::make_shared<const alignment::RetainedAlignment>(std::move(*built));
    return {};
}

}  // namespace vorlin_editing::editor
