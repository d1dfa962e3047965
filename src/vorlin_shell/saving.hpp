// Background saves seen from the live model: the document mark (a cheap record of the document's
// state that tells later whether it moved) and the outcome a background save hands back to
// `Model::finish_save`. A mark is taken and compared on the model's thread and is immutable once
// taken; an outcome travels from the saving job back to the model's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model::saving {

struct DocumentMark {
    // View state carried along for a fork's adoption, not compared.
    Camera camera;
    Navigation navigation;
    std::vector<NodeId> selection;
    // Compared parts.
    std::vector<std::pair<std::uint64_t, std::string>> pages;
    std::vector<vorlin_behavior::library::Feature> behaviour;
    Components components;
    timeline::ExportSettingsMap export_settings;
    std::map<NodeId, std::string> names;
    std::shared_ptr<const timeline::TextStyleLibrary> text_styles;
    Extensions extensions;
    std::uint64_t scene_identity = 0;
    std::uint64_t scene_revision = 0;
    std::uint64_t active_page = 0;
    std::uint64_t page_changes = 0;
    std::uint64_t page_switches = 0;
    std::uint64_t style_edits = 0;
    std::uint64_t variables_generation = 0;
    std::uint64_t image_count = 0;
    std::uint64_t version_count = 0;
    std::uint64_t observed_operations = 0;
    // Carried, not compared.
    std::uint64_t history_sequence = 0;
    std::uint64_t saved_state_count = 0;
    std::uint64_t saved_revision = 0;
    bool history_changed = false;
};

// What a background save hands back: the copy after its save, the live model's mark and the
// ticket both taken when the save started, and the copy's result (0 saved, 1 superseded, 2
// failed or refused).
struct SaveOutcome {
    std::optional<Model> copy;
    DocumentMark mark;
    storage::SaveTicket ticket;
    std::uint8_t result = 2;
};

}  // namespace vorlin_shell::model::saving
