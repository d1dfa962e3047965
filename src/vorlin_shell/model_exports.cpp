// Export plans of the model: which layers a request names with which settings, the reading order
// of a page's frames, component libraries, and the relative file name of each exported file.
#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

namespace utf8 = vorlin_foundation::utf8;
using exports::ExportPlan;
using exports::ExportRequest;
using exports::ExportSetting;
using exports::ExportTarget;
using exports::PageBounds;
using exports::PlanEntry;

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// IEEE 754 totalOrder as a signed key: -0 before +0, NaNs with the sign bit clear after everything.
std::int64_t total_order_key(double value) {
    auto bits = std::bit_cast<std::int64_t>(value);
    if (bits < 0) bits ^= std::numeric_limits<std::int64_t>::max();
    return bits;
}

bool is_library_role(const std::optional<vorlin_scene::components::LayerRole>& role) {
    using vorlin_scene::components::LayerRole;
    return role && (std::holds_alternative<LayerRole::Main>(role->value) ||
                    std::holds_alternative<LayerRole::Set>(role->value));
}

// The first line of a text that is not blank, trimmed and cut to 40 characters; none when every
// line is blank.
std::optional<std::string> first_text_line(std::string_view content) {
    constexpr std::size_t max_chars = 40;
    std::size_t start = 0;
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        const std::string_view line = utf8::trim(content.substr(start, end - start));
        if (!line.empty()) {
            std::size_t at = 0;
            std::size_t chars = 0;
            while (at < line.size() && chars < max_chars) {
                utf8::next_or_replacement(line, at, utf8::Replacement::maximal_subpart);
                ++chars;
            }
            return std::string(utf8::trim(line.substr(0, at)));
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::expected<ExportPlan, std::string> Model::export_plan(const ExportRequest& request) const {
    const auto live = [this](NodeId id) { return scene.find(id) != nullptr; };

    std::vector<NodeId> candidates;
    std::optional<std::string> empty_target;
    std::visit(Overloaded{
                   [&](const ExportTarget::Selection&) {
                       candidates = editor.selection();
                       if (candidates.empty()) empty_target = std::string(exports::nothing_selected);
                   },
                   [&](const ExportTarget::Layers& layers) {
                       candidates = layers.ids;
                       if (candidates.empty()) empty_target = std::string(exports::no_layers);
                   },
                   [&](const ExportTarget::Marked&) {
                       for (const auto& [id, settings] : export_settings) {
                           if (!settings.empty() && live(id)) candidates.push_back(id);
                       }
                       if (candidates.empty()) empty_target = std::string(exports::no_marked_layers);
                   },
                   [&](const ExportTarget::Frames&) {
                       for (const NodeId id : scene.roots()) {
                           const Node* n = scene.find(id);
                           if (n && n->kind() == NodeKind::Frame) candidates.push_back(id);
                       }
                       if (candidates.empty()) empty_target = std::string(exports::no_frames);
                   },
               },
               request.target.value);
    if (empty_target) return std::unexpected(std::move(*empty_target));

    ExportPlan plan;
    plan.reserve(candidates.size());
    for (const NodeId id : candidates) {
        if (!live(id)) {
            const auto other = page_of_node(id);
            const auto here = page_name_of(page_id);
            const auto there = other && *other != page_id ? page_name_of(*other) : std::nullopt;
            if (here && there) {
                return std::unexpected(fmt::format(
                    "Unknown node {} on page \"{}\"; the layer is on \"{}\": show that page first, or pass --page "
                    "\"{}\" to an export of the file",
                    id, *here, *there, *there));
            }
            return std::unexpected(fmt::format("Unknown node {}", id));
        }
        PlanEntry entry{id, {}};
        if (request.settings) {
            entry.settings = *request.settings;
        } else if (const auto stored = export_settings.find(id); stored != export_settings.end()) {
            entry.settings = stored->second;
        } else {
            entry.settings.push_back(exports::default_setting());
        }
        for (const auto& setting : entry.settings) {
            if (!exports::is_exportable(setting)) return std::unexpected(std::string(exports::invalid_setting));
        }
        plan.push_back(std::move(entry));
    }
    return plan;
}

std::optional<PageBounds> Model::layer_page_bounds(NodeId id) const {
    const Node* n = scene.find(id);
    if (!n) return std::nullopt;
    const auto world = scene.world_transform(id);
    if (!world) return std::nullopt;
    const auto corners = vorlin_scene::scene::place_rectangle(*world, n->local_bounds());
    if (!corners) return std::nullopt;
    double min_x = (*corners)[0].x, max_x = min_x, min_y = (*corners)[0].y, max_y = min_y;
    for (const auto& p : *corners) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    return PageBounds{min_x, min_y, max_x - min_x, max_y - min_y};
}

bool Model::is_component_library(NodeId id) const {
    if (is_library_role(component_role(id))) return true;
    const auto children = scene.children(id);
    if (children.empty()) return false;
    return std::all_of(children.begin(), children.end(),
                       [this](NodeId child) { return is_library_role(component_role(child)); });
}

std::expected<std::vector<NodeId>, std::string> Model::reading_order_frames() const {
    auto plan = export_plan(ExportRequest{{}, std::nullopt, ExportTarget{ExportTarget::Frames{}}});
    if (!plan) return std::unexpected(std::move(plan.error()));

    struct Placed {
        NodeId id;
        PageBounds bounds;
    };
    std::vector<Placed> placed;
    std::vector<NodeId> unplaced;
    for (const auto& entry : *plan) {
        if (const auto bounds = layer_page_bounds(entry.node)) {
            placed.push_back({entry.node, *bounds});
        } else {
            unplaced.push_back(entry.node);
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return total_order_key(a.bounds.y) < total_order_key(b.bounds.y);
    });

    std::vector<std::vector<Placed>> rows;
    double band_bottom = 0.0;
    for (const auto& frame : placed) {
        const double bottom = frame.bounds.y + frame.bounds.height;
        if (!rows.empty() && frame.bounds.y < band_bottom) {
            rows.back().push_back(frame);
            band_bottom = std::min(band_bottom, bottom);
        } else {
            rows.push_back({frame});
            band_bottom = bottom;
        }
    }

    std::vector<NodeId> order;
    order.reserve(plan->size());
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) {
            return total_order_key(a.bounds.x) < total_order_key(b.bounds.x);
        });
        for (const auto& frame : row) order.push_back(frame.id);
    }
    order.insert(order.end(), unplaced.begin(), unplaced.end());

    std::vector<NodeId> ordinary;
    for (const NodeId id : order) {
        if (!is_component_library(id)) ordinary.push_back(id);
    }
    return ordinary.empty() ? order : ordinary;
}

std::string Model::export_file_name(NodeId id, const ExportSetting& setting) const {
    std::string base;
    if (const auto name = layer_name(id)) {
        base = std::string(*name);
    } else if (const Node* n = scene.find(id); !n) {
        base = fmt::format("Layer {}", id);
    } else {
        std::optional<std::string> line;
        if (n->kind().is_text()) {
            if (const auto text = scene.node_text(id)) line = first_text_line(text->content);
        }
        base = line ? std::move(*line) : fmt::format("{} {}", n->kind().label(), id);
    }

    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= base.size()) {
        std::size_t end = base.find('/', start);
        if (end == std::string::npos) end = base.size();
        std::string segment = exports::sanitize_file_part(std::string_view(base).substr(start, end - start));
        if (!segment.empty()) segments.push_back(std::move(segment));
        start = end + 1;
    }

    std::string path;
    std::string stem;
    if (segments.empty()) {
        stem = fmt::format("Layer {}", id);
    } else {
        stem = std::move(segments.back());
        segments.pop_back();
        for (const auto& directory : segments) {
            path += directory;
            path += '/';
        }
    }
    path += fmt::format("{}{}.{}", stem, exports::sanitize_file_part(setting.suffix), setting.format.name());
    return path;
}

}  // namespace vorlin_shell::model
