// Test support: an export service that only stages files; the other ways of rendering are not
// used by the tests and benchmarks that derive from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vorlin_shell/exports.hpp"

namespace vorlin_shell::model::testing {

using exports::ExportSetting;
using exports::NodeId;
using exports::RenderedExport;
using exports::RgbaImage;

struct StagingExportService : exports::ExportService {
    std::expected<RenderedExport, std::string> render(const Model&, NodeId, const ExportSetting&) override {
        return std::unexpected(std::string("not used"));
    }
    std::expected<RenderedExport, std::string> render_pdf_pages(const Model&, std::span<const NodeId>,
                                                                const ExportSetting&) override {
        return std::unexpected(std::string("not used"));
    }
    std::expected<RgbaImage, std::string> render_view_rgba(const Model&, const vorlin_foundation::camera::Camera&,
                                                           std::optional<std::array<std::uint8_t, 4>>, float) override {
        return std::unexpected(std::string("not used"));
    }
};

}  // namespace vorlin_shell::model::testing
