// Exports of layers to files: the request and its plan, the records of written files and of
// progress, the export service a host installs into the model, the cleaning of file-name segments
// and the case-insensitive claim of unique file names, and the worker pool that runs staged files.
//
// Plain values and pure functions: any thread. A `StagedExport` is made on the model's thread and
// may be run once on any thread. `UniqueNames` belongs to one export call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorlin_document/exports.hpp"
#include "vorlin_foundation/camera.hpp"
#include "vorlin_scene/node.hpp"

namespace vorlin_shell::model {
class Model;
}

namespace vorlin_shell::model::exports {

using vorlin_document::exports::ExportConstraint;
using vorlin_document::exports::ExportFormat;
using vorlin_document::exports::ExportSetting;
using vorlin_scene::node::NodeId;

inline constexpr std::string_view nothing_selected =
    "Nothing is selected to export: name the layers with --node NAME (once for each), or pass --frames for "
    "every top-level frame of the page";
inline constexpr std::string_view no_layers = "No layers to export";
inline constexpr std::string_view no_marked_layers = "No layer on this page has export settings";
inline constexpr std::string_view no_frames = "This page has no top-level frames";
inline constexpr std::string_view invalid_setting = "Invalid export setting";
inline constexpr std::string_view not_available = "Exporting is not available in this host";
inline constexpr std::string_view export_stopped = "Export stopped";

// The most workers one export runs at once.
inline constexpr std::size_t max_workers = 8;

// Which layers an export names.
struct ExportTarget {
    struct Selection {};                       // the selection, in selection order
    struct Layers { std::vector<NodeId> ids; };  // in list order, repeats kept
    struct Marked {};                          // this page's layers with stored settings, by id
    struct Frames {};                          // this page's top-level frames, in page order
    std::variant<Selection, Layers, Marked, Frames> value;
};

struct ExportRequest {
    std::string directory;  // the relative file names are joined to it; planning ignores it
    std::optional<std::vector<ExportSetting>> settings;  // replace every layer's own when present
    ExportTarget target;
};

struct PlanEntry {
    NodeId node = 0;
    std::vector<ExportSetting> settings;
    friend bool operator==(const PlanEntry&, const PlanEntry&) = default;
};
using ExportPlan = std::vector<PlanEntry>;

// An axis-aligned rectangle in page coordinates.
struct PageBounds {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const PageBounds&, const PageBounds&) = default;
};

// One written file.
struct ExportedFile {
    std::string path;  // the request's directory joined with the unique relative name
    ExportSetting setting;
    NodeId node = 0;  // for a PDF of frames, the first frame
    double width = 0.0;
    double height = 0.0;
    std::uint64_t bytes = 0;
    std::uint64_t pages = 1;
    friend bool operator==(const ExportedFile&, const ExportedFile&) = default;
};

// Handed to the progress callback before each file.
struct ExportProgress {
    std::string file;         // relative name before collision renaming
    std::uint64_t done = 0;   // files handed out before this one
    std::uint64_t total = 0;  // files of the whole export
};

// True to go on, false to stop the export before the file it is told about.
using ProgressCallback = std::function<bool(ExportProgress)>;

// Encoded file bytes with the size the service reports (pixels for rasters, units for vectors).
struct RenderedExport {
    std::vector<std::uint8_t> bytes;
    double width = 0.0;
    double height = 0.0;
};

// A one-shot job that finishes a file away from the model (encoding, compression). Dropping it
// unrun releases what it holds.
class StagedExport {
public:
    using Job = std::move_only_function<std::expected<RenderedExport, std::string>()>;

    explicit StagedExport(Job job) : job_(std::move(job)) {}
    StagedExport(StagedExport&&) noexcept = default;
    StagedExport& operator=(StagedExport&&) noexcept = default;

    // Runs the job; a staged file runs once, so a second run answers an error.
    std::expected<RenderedExport, std::string> run() &&;

private:
    Job job_;
};

// Straight RGBA8 pixels, rows top to bottom.
struct RgbaImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A read-only view of one model, used to encode the document for the snapshot viewer.
class ExportSnapshot {
public:
    explicit ExportSnapshot(const Model& model) : model_(model) {}
    // The document as paged-container bytes: its pages, images, variables and extensions, with an
    // empty history and no component aliases; or the error's display text.
    std::expected<std::vector<std::uint8_t>, std::string> bytes() const;

private:
    const Model& model_;
};

// The rendering back end a host installs into the model; the model holds at most one, shared.
// Every operation runs on the thread that owns the model passed in.
class ExportService {
public:
    virtual ~ExportService() = default;
    // Does what needs the model now and hands back the rest as a staged file.
    virtual std::expected<StagedExport, std::string> render_staged(const Model& model, NodeId node,
                                                                   const ExportSetting& setting) = 0;
    virtual std::expected<RenderedExport, std::string> render(const Model& model, NodeId node,
                                                              const ExportSetting& setting) = 0;
    // One PDF with a page per node, in list order.
    virtual std::expected<RenderedExport, std::string> render_pdf_pages(const Model& model,
                                                                        std::span<const NodeId> nodes,
                                                                        const ExportSetting& setting) = 0;
    // The camera's view of the model with texts as outlines.
    virtual std::expected<RgbaImage, std::string> render_view_rgba(const Model& model,
                                                                   const vorlin_foundation::camera::Camera& camera,
                                                                   std::optional<std::array<std::uint8_t, 4>> background,
                                                                   float device_scale) = 0;
};

// PNG at 1x, no suffix, texts as outlines: what a layer without settings is exported with.
ExportSetting default_setting();

// Whether a setting can be exported: the constraint in range and the suffix a valid suffix.
bool is_exportable(const ExportSetting& setting);

// A segment of a file name made harmless: "/", ":" and "\" become "-", control characters spaces,
// then white space is trimmed and leading full stops removed, so ".." and "." clean to nothing.
std::string sanitize_file_part(std::string_view text);

// The relative paths of one export, claimed in order and compared without letter case: a taken
// path gets " 2", " 3", ... before its extension ("Card.png", "Card 2.png", "card 3.png").
class UniqueNames {
public:
    std::string claim(std::string_view relative);

private:
    std::set<std::string> used_;  // lowercased
};

// The online processors as the system reports them, at most 8; 1 when it reports none.
std::size_t export_workers();

// The export of `Model::export_files_with` on exactly `workers` worker threads (at least one is
// tried); benchmarks and tests choose the count, the model passes `export_workers()`.
std::expected<std::vector<ExportedFile>, std::string> export_files_on(Model& model, const ExportRequest& request,
                                                                      const ProgressCallback& progress,
                                                                      std::size_t workers);

}  // namespace vorlin_shell::model::exports
