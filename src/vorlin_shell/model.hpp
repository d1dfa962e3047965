// The document model of an open document: the page showing with its editor, the layer names, the
// components and variables beside the scene, the timeline, the view, the frame state and the
// handles of the background workers. Every operation ends with the editor's result and the
// refresh it calls for; failures become the status message or are returned as text.
//
// A Model is owned by one thread (the window's or a host's) and used only there; its workers
// share only what they hold themselves. Dropping it never waits for a worker.
//
// Pointer gestures go to the editor itself. Services the model calls but that other parts of the
// program provide (flow arrangement while dragging, planning, overlays, token resolution, instance
// synchronisation, storage, page decoding, composition) are reached through `Services`; each has
// an inert default.
#pragma once

#include <array>
#include <chrono>
#include <variant>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_behavior/library.hpp"
#include "vorlin_document/extensions.hpp"
#include "vorlin_document/image_store.hpp"
#include "vorlin_editing/editor.hpp"
#include "vorlin_foundation/camera.hpp"
#include "vorlin_history/history.hpp"
#include "vorlin_input/contact.hpp"
#include "vorlin_navigation/animation.hpp"
#include "vorlin_navigation/navigation.hpp"
#include "vorlin_paint/frames.hpp"
#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/library.hpp"
#include "vorlin_scene/components/overrides.hpp"
#include "vorlin_scene/components/queries.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_scene/draw_item.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_shell/component_frame.hpp"
#include "vorlin_shell/composer.hpp"
#include "vorlin_shell/connectors.hpp"
#include "vorlin_shell/exports.hpp"
#include "vorlin_shell/flow.hpp"
#include "vorlin_shell/layer_names.hpp"
#include "vorlin_shell/shelf.hpp"
#include "vorlin_shell/storage.hpp"
#include "vorlin_shell/text.hpp"
#include "vorlin_shell/timeline.hpp"
#include "vorlin_shell/variables.hpp"
#include "vorlin_variables/model.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_shell::model {

using vorlin_behavior::library::Feature;
using vorlin_document::extensions::Extensions;
using vorlin_document::image_store::ImageStore;
using vorlin_editing::editor::DragOutcome;
using vorlin_editing::editor::Editor;
using vorlin_editing::editor::EditPolicy;
using vorlin_foundation::Error;
using vorlin_foundation::Result;
using vorlin_foundation::camera::Camera;
using vorlin_foundation::geometry::Point;
using vorlin_navigation::navigation::Navigation;
using vorlin_scene::components::Components;
using vorlin_scene::components::ComponentsDelta;
using vorlin_scene::components::MirrorBaseline;
using vorlin_scene::components::library::Library;
using vorlin_scene::node::NodeId;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::DrawItem;
using vorlin_scene::scene::Node;
using vorlin_scene::scene::Scene;
using vorlin_variables::delta::VariablesDelta;
using vorlin_variables::model::Field;
using vorlin_variables::store::Variables;

class Model;

// Whether the model may change its document and write its file.
enum class ReadOnly : std::uint8_t { Editable = 0, Newer = 1, Damaged = 2 };

// A pointer press and a drag, in view units, as a front end reports them.
struct PointerPress {
    Point position;
    std::uint32_t clicks = 1;
    std::uint8_t mode = 0;  // the selection mode of the press
    bool pan = false;
};

struct PointerDrag {
    Point position;
    bool aspect = false;
    bool centered = false;
    bool bypass_snapping = false;
    bool constrain = false;           // move along the dominant axis only
    bool snap_rotation = false;       // rotate in whole steps
    bool ignore_constraints = false;  // frames resize without their children's constraints
};

// The pending scope of the next token follow: none, everything, or a set of layers.
struct FollowScope {
    bool everything = false;
    std::set<NodeId> layers;
};

// What one token follow run is given and leaves behind.
struct FollowContext {
    std::uint64_t page = 0;
    std::map<NodeId, std::set<Field>> overridden;  // overridden inherited fields by layer
    bool ran = false;
    std::vector<std::pair<NodeId, Node>> baseline_updates;  // for the mirror baseline
};

// A field's value on a layer, as the token follow compares them.
struct FieldValue {
    std::variant<std::uint32_t, double, std::string, bool> value;
    friend bool operator==(const FieldValue& a, const FieldValue& b);
};

struct LoadedDocument;

namespace saving {
struct DocumentMark;
struct SaveOutcome;
}  // namespace saving

// The services of other parts of the program, as the model calls them.
struct Services {
    // Re-arranges the flow holding the dragged layers at the drag's view position.
    std::function<void(Model&, Point)> arrange_dragged;
    // Frames: plan the draw items (an error text on failure) and build the overlays.
    std::function<std::expected<void, std::string>(Model&)> plan_frame;
    std::function<void(Model&)> refresh_overlays;
    composition::Composing composing;
    // Tokens: re-resolve the bound layers of a scope (none: the whole page) on the scene with the
    // working store; the scope the pending follow state gives; parked pages following a change.
    std::function<Result<bool>(Model&, Variables&, FollowContext&, const std::optional<std::set<NodeId>>&)> follow;
    std::function<std::optional<std::set<NodeId>>(Model&, const Variables&)> follow_scope;
    std::function<void(Model&)> follow_parked_pages;
    // Components: synchronise instances with their mains (an error's display text on failure).
    std::function<std::optional<std::string>(Model&, std::uint64_t step, Components)> sync_instances;
    // The components library of the document's pages; empty: the components package's own build.
    std::function<Result<Library>(std::span<const vorlin_scene::components::Doc>)> build_library;
    // The derived swaps of an instance; empty: the components package's own derivation.
    std::function<std::map<NodeId, NodeId>(const Model&, NodeId instance)> derived_for;
    // Storage: write the file (true when the writer's flag came back raised), record a checkpoint.
    struct SaveRequest {
        std::string path;
        std::uint64_t active_page = 0;
        bool flag = false;
        storage::SaveTicket ticket;  // taken when the save started
    };
    std::function<std::expected<bool, std::string>(Model&, const SaveRequest&)> save_document;
    std::function<std::expected<void, std::string>(Model&, std::string_view name)> checkpoint;
    // Reads a document file: lazily (the checksum verified beside the model) or whole for a
    // reopen; the storage error's text on failure.
    std::function<std::expected<LoadedDocument, std::string>(std::string_view path, bool lazy)> open_document;
    // Pages: decode a stored page into its parts (the shelf's own decoding by default).
    model::pages::shelf::Decoder decode_stored_page;
    // Text: the text steps of flow settling. Unset, settling uses the model's own text layout
    // (none without text services).
    std::function<std::shared_ptr<flow::TextSteps>(Model&)> text_steps;
    // Hooks of later work, inert until it lands: bring story links up to date, end a running text
    // edit, drop the pen's last point (whether it did), detect overrides after a change; finish the
    // pen's path (the status it leaves, if any) and the point editing before a page switch, and let
    // the page just shown follow variable changes made while it was parked.
    std::function<bool(Model&)> sync_story_links;
    std::function<void(Model&)> end_text_edit;
    std::function<bool(Model&)> pen_remove_last;
    std::function<void(Model&)> detect_overrides;
    std::function<std::optional<std::string>(Model&)> pen_finish;
    std::function<void(Model&)> end_path_edit;
    std::function<void(Model&)> follow_shown_page;
    // Component edits: the held text measurements and changed flows done before an edit starts;
    // the refresh of the instances that mirror changed mains, on the given copy of the components
    // (the failure's text); the full check of every mirror after a scoped refresh.
    std::function<void(Model&)> arrange_held;
    std::function<std::expected<void, std::string>(Model&, Components&, const ::vorlin_shell::components::MirrorRequest&)>
        mirror_instances;
    std::function<void(Model&)> check_mirrors;
    // Images: the pixels of a stored picture; empty or none when the picture is not at hand.
    std::function<std::optional<vorlin_foundation::pixels::SharedPixels>(const vorlin_scene::image::ImageKey&)>
        picture_pixels;
};

// Services that answer as if nothing else existed: no arrangement, no planning, no follow.
Services inert_services();

// The kept state of a prepared frame.
struct FrameState {
    std::vector<DrawItem> items;                         // kept draw items
    std::optional<composition::Prepared> composition;    // installed composition
    std::optional<Camera> composition_camera;
    std::shared_ptr<const composition::CompositionSource> outline;
    std::optional<std::uint64_t> awaited_revision;
    bool waiting = false;
    std::uint64_t dropped_compositions = 0;
    std::uint64_t failed_compositions = 0;
    std::uint64_t dropped_seen = 0;
    bool framing = true;
    std::uint8_t plan_state = 2;
    std::uint8_t requested_mode = 1;
    std::uint64_t plan_generation = 0;
    std::uint64_t serial_1 = 0;
    std::uint64_t serial_2 = 0;
    struct PlanMark {
        std::uint64_t generation = 0, serial_1 = 0, serial_2 = 0;
        std::uint8_t mode = 0;
        friend bool operator==(const PlanMark&, const PlanMark&) = default;
    };
    PlanMark in_flight;
    std::optional<PlanMark> last_plan;
    std::array<std::uint64_t, 4> retry_block{};
    struct Record {
        Camera camera;
        std::array<float, 4> clear_color{};
        std::uint8_t mode = 0;
    };
    std::optional<Record> record;
};

// A loaded document as the storage layer hands it over.
struct LoadedPage {
    std::uint64_t id = 0;
    std::string name;
    std::optional<Scene> scene;  // none: kept encoded
    std::shared_ptr<const pages::shelf::StoredPage> stored;
    Camera camera;
    // A hidden page decoded whole by an eager open, with its names, components and export settings.
    std::shared_ptr<pages::shelf::PageParts> parts;
};

struct LoadedDocument {
    std::string path;
    std::vector<LoadedPage> pages;
    std::uint64_t active_page = 0;
    std::map<NodeId, std::string> names;
    Components components;
    Variables variables;
    timeline::ExportSettingsMap export_settings;
    ImageStore images;
    Extensions extensions;  // taken when a document opens, kept when it is adopted again
    vorlin_history::History history;   // the version history with its stored states
    std::vector<Feature> features;      // the behaviour library's features, kept for the writer
    std::shared_ptr<const std::map<std::string, std::string>> metadata;
    enum class Migration : std::uint8_t { None, Moved, Pending };
    Migration migration = Migration::None;
    std::string migration_note;
    bool newer = false;  // the open outcome was NewerVersion
    std::uint32_t version_found = 0;
    std::uint32_t version_read = 0;
    bool page_summaries = true;  // the file has page summaries
    std::optional<storage::Verifying> verifying;
};

// The model's settings when it is made.
struct ModelSettings {
    EditPolicy policy;
    Services services = inert_services();
    std::string path;  // the file the model saves to; it may not exist yet
};

// The connector state: the extension text last parsed, its links, and per connector layer the
// inputs of its last routing.
struct RouteInputs {
    connect::Box from;
    connect::Box to;
    double from_at = 0.5;
    double to_at = 0.5;
    connect::Box connector;
    friend bool operator==(const RouteInputs&, const RouteInputs&) = default;
};

struct ConnectorState {
    std::optional<std::string> text;
    std::vector<connectors::Link> links;
    std::map<NodeId, RouteInputs> routes;
    bool hold = false;  // set while a batch routes its connectors itself
};

// One wheel or scroll event: deltas times the scale (absent: 1), the pointer in viewport units;
// the zoom flag zooms instead of panning, the swap flag makes the vertical wheel act horizontally.
struct WheelEvent {
    std::optional<double> scale;
    double dx = 0.0;
    double dy = 0.0;
    Point position;
    bool zoom = false;
    bool swap = false;
};

// What the window last drew or will draw: counters, flags and the two regions it covers.
struct ViewRecord {
    vorlin_paint::frames::FrameCounters counters;
    std::array<bool, 2> flags{};
    std::array<std::array<double, 4>, 2> regions{};  // x, y, width, height
};

// Where the moved layers land when a move is released, as the drag arrangement leaves it: onto
// the page or into a parent, at an optional insertion index, for the layers it was computed for.
struct DropState {
    std::optional<NodeId> parent;  // none: onto the page
    std::optional<std::size_t> index;
    std::vector<NodeId> layers;
};

// The stored image previews drawing threads read, behind a reader-writer lock.
struct PreviewTable {
    std::shared_mutex lock;
    std::map<vorlin_scene::image::ImageKey, vorlin_document::image_store::SharedPreview> previews;
};

// The refusal of a document change while a pointer gesture runs.
inline constexpr std::string_view gesture_running = "Finish the current gesture first";

class Model {
public:
    // A model of one decoded page.
    static Result<Model> create(Scene scene, Camera camera, ModelSettings settings);
    // A loaded document made a model; the message text of a failure, or the scene's error text.
    static std::expected<Model, std::string> from_loaded(LoadedDocument loaded, ModelSettings settings);
    // Opens the document file at `path` (through the services' reader); its error text unchanged.
    static std::expected<Model, std::string> open(std::string_view path, ModelSettings settings);

    Model(Model&&) noexcept = default;
    Model& operator=(Model&&) noexcept = default;
    ~Model();

    // ---- The edit cycle ---------------------------------------------------------------------------
    // The start every document change makes: ends a text edit, refuses while a pointer gesture
    // runs (nothing changed then), and brings the timeline in step.
    std::expected<void, std::string> begin_edit();
    void apply_outcome(const Result<DragOutcome>& outcome);
    Result<bool> undo_step();
    void step_rename(bool undo);
    void restore_variables(const std::shared_ptr<const VariablesDelta>& delta, bool backwards);
    void end_follow();
    // The refresh after any scene change.
    void scene_changed();
    // Settles flows, wrapping texts and story threads after the newest edit and folds what that
    // changed into its undo step; whether the scene changed. A failure puts the scene back as it
    // was before settling and shows its text as status.
    bool settle_flows(std::span<const NodeId> touched, std::optional<std::vector<NodeId>> released = std::nullopt);
    void sync_timeline();
    void undo_move();
    void redo();
    void refresh_after_step(bool touched_components);
    // Undo (true) or redo of the newest model-only step and export-settings step.
    void step_change(bool undo);
    void step_export_settings(bool undo);
    // Routes the connectors of the "connectors" extension again where their layers moved.
    void settle_connectors();
    // Lets the bound instance layers that mirroring changed follow the variables.
    void follow_mirrored_layers();
    void apply_navigation(const Result<Navigation>& navigation, bool stop_animation);

    // ---- Moving layers -------------------------------------------------------------------------------
    // Puts the layers under `target` (none: the page's top level) from `index` on (none: at the
    // end), in list order, each keeping its place on the page, as one undo step.
    Result<bool> move_layers(std::span<const NodeId> layers, std::optional<NodeId> target,
                             std::optional<std::size_t> index);
    // Moves the selection by (dx, dy); selected flow children trade places with a flow neighbour
    // instead.
    Result<bool> nudge(double dx, double dy);
    // The frame under a page point that dragged layers could be dropped into.
    std::optional<NodeId> drop_target(Point point, std::span<const NodeId> dragged) const;
    // The stored name of a layer, or its kind's word with its id.
    std::string display_name(NodeId id) const;
    // The ending of every layer edit: the refresh after a change, the error text as status.
    Result<bool> finish_edit(Result<bool> result);
    // What a layer is for components; none for a plain layer.
    std::optional<vorlin_scene::components::LayerRole> component_role(NodeId id) const;

    // ---- Tokens ------------------------------------------------------------------------------------
    Result<bool> follow_latest(Variables& store, FollowContext& context);
    void copy_bindings(std::span<const std::pair<NodeId, NodeId>> pairs);
    std::optional<FieldValue> field_value(const Node& node, Field field) const;
    // Records a store change as one timeline step: folded into the newest step when the editor
    // recorded a step after its count was `since`, else a model-only step of its own. An empty
    // delta records nothing.
    void record_delta(const VariablesDelta& delta, std::optional<std::uint64_t> since);

    // ---- Variables, modes and tokens (model_variables.cpp) --------------------------------------------
    // The layers are `ids`, or the selection when none are given. Each change of the store is one
    // undo step, followed by the layers before the call returns; a following that fails leaves the
    // store change installed and recorded, and its text as the status.
    std::expected<void, std::string> bind_variable(const std::optional<std::vector<NodeId>>& ids, Field field,
                                                   variables::Id variable);
    // Whether any of the layers had the binding.
    std::expected<bool, std::string> unbind_variable(const std::optional<std::vector<NodeId>>& ids, Field field);
    // Without a mode the layers' own choice for the collection goes and they inherit it again.
    std::expected<void, std::string> set_layer_mode(const std::optional<std::vector<NodeId>>& ids,
                                                    variables::Id collection, std::optional<variables::Id> mode);
    std::expected<variables::ImportReport, std::string> import_tokens(std::string_view text);
    // The store as design tokens, indented, with one line feed at the end.
    std::string export_tokens(std::optional<std::string_view> mode) const;
    // The nearest explicit mode of each collection on the layer's way up the page showing.
    std::map<variables::Id, variables::Id> modes_for(NodeId layer) const;
    std::optional<variables::Value> variable_value_for(std::optional<NodeId> layer, variables::Id variable) const;
    variables::NodeTokens node_tokens(NodeId layer) const;
    // The fields that suit the layer, in field order, then its gradient stops; empty for no layer.
    std::vector<Field> bindable_fields(NodeId layer) const;
    // None when the selection is empty or its layers disagree.
    std::optional<variables::SelectionBinding> selection_binding(Field field) const;

    // ---- Components ----------------------------------------------------------------------------
    void refresh_components();
    // Builds the library from the page showing and the parked pages that define components; an
    // empty library and a status saying why when that fails.
    void rebuild_other_pages_library();
    // The parked pages that define components, in page order, decoding those whose summary says
    // so; valid until the page list changes.
    std::vector<vorlin_scene::components::Doc> component_pages();
    void adopt_components(Components components);
    bool recompute_derived();
    void refresh_mirrors();
    bool components_untouched() const;
    void widen_follow_scope(const std::optional<std::vector<NodeId>>& ids);

    // ---- The component edit frame (model_component_frame.cpp) -----------------------------------
    // The rule of one component operation applied inside the frame: refused during a gesture or on
    // a stale or busy editor, applied to the scene and a working copy of the components, one undo
    // step with its components change, the mirrors refreshed. The failure's text is returned and
    // the status message then keeps its text; on success it becomes the rule's wording.
    using ComponentRule =
        std::function<vorlin_scene::components::ops::ComponentResult<void>(::vorlin_shell::components::ComponentEdit&)>;
    std::expected<void, std::string> component_edit(const ComponentRule& rule);
    // Measures the held texts and arranges the changed flows (through the services).
    void arrange_held();
    ::vorlin_shell::components::EditLabels capture_edit_labels() const;
    // The layers an edit from `before` to the components may have affected; none: every instance.
    std::optional<std::set<NodeId>> component_edit_scope(const Components& before) const;
    // Refreshes the mirrors after an edit and records the components change with its undo step.
    void finish_component_edit(const Components& before, std::uint64_t generation_before,
                               std::optional<std::set<NodeId>> scope);
    std::optional<::vorlin_shell::components::LayerOwner> layer_owner(NodeId id) const;
    // A second handle to the shaper of the installed text services, for the mirror refresh.
    std::shared_ptr<const vorlin_text::shaping::TextShaper> shaper_handle() const;
    // The page of a main kept from another page, with that page's name.
    std::optional<std::pair<std::uint64_t, std::string>> main_page(NodeId main) const;

    // ---- Pointer, selection, names, camera -------------------------------------------------------
    void pointer_down(const PointerPress& press);
    void pointer_drag(const PointerDrag& drag);
    // Clears the drag's arrangement state, applies the press's result and on success names the
    // gesture that began in the status message.
    void finish_press(const Result<DragOutcome>& result);
    void up();
    // The transactional press: on a copy of the editor, which replaces it only on success.
    void down(Point position, std::uint8_t modifiers);
    // The press as the window observes it (the same press as `pointer_down`, with its trace line).
    void pointer_down_observed(const PointerPress& press);
    // A press aimed at a named layer; the editor's refusal is returned and the press not finished.
    Result<void> pointer_target(NodeId id, const PointerPress& press);
    // One drag step (its error returned at once), released at its end when `release` is set.
    Result<void> pointer_motion(const PointerDrag& drag, bool release);
    // Measures the alignment guides before the first gesture needs them.
    Result<void> prepare_alignment();
    void cancel_edit();
    void select_all();
    void select_layer(NodeId id, bool toggle);
    void add_ellipse();
    Result<std::vector<NodeId>> insert_forest(const vorlin_editing::editor::ForestRequest& request);
    std::optional<std::string_view> layer_name(NodeId id) const;
    std::expected<void, std::string> rename_layer(NodeId id, std::string_view name);
    void adopt_layer_names(std::map<NodeId, std::string> names);
    void animate_with(const Camera& target, vorlin_navigation::animation::Easing curve, bool restart, double start,
                      double duration);
    void camera_result(const Result<Camera>& camera);
    // Camera commands: every failure lands in the status message with the camera unchanged.
    void fit();
    void pan(Point delta);
    void zoom(Point anchor, double factor);
    void wheel(const WheelEvent& event);
    void magnify(Point anchor, double delta);
    void origin();
    void center_on(Point point);
    // Brings a layer into view; the text of an unknown layer or an unmeasurable view.
    std::expected<void, std::string> reveal(NodeId id, bool fit);
    void resize(double width, double height);
    void present_camera(const std::optional<Camera>& predicted);
    void recorded_frame();
    std::optional<std::string_view> extension(std::string_view key) const;
    std::expected<void, std::string> set_extension(std::string_view key, std::optional<std::string> value);
    // Applies one export-settings change as its own timeline step.
    std::expected<void, std::string> set_export_settings(timeline::ExportSettingsChange change);
    // ---- Pages (model_pages.cpp) ---------------------------------------------------------------
    // Adds an empty page after the page showing and shows it; its id.
    std::expected<std::uint64_t, std::string> add_page(std::optional<std::string_view> name);
    std::expected<void, std::string> delete_page(std::uint64_t id);
    // Renames a page (the name follows the page-name rule) as a page step.
    std::expected<void, std::string> rename_page(std::uint64_t id, std::string_view name);
    std::expected<void, std::string> move_page(std::uint64_t id, std::size_t index);
    // Shows a page and names it in the status.
    std::expected<void, std::string> switch_page(std::uint64_t id);
    // The switching core: parks the page showing and brings the page into the live state.
    std::expected<void, std::string> switch_to(std::uint64_t id);
    // Removes one page, switching away from it first when it shows; its parked state and name.
    std::expected<std::pair<pages::shelf::Shelved, std::string>, std::string> remove_page_at(std::size_t index);
    // The name of a page of the document; none for an unknown id.
    std::optional<std::string_view> page_name_of(std::uint64_t id) const;
    // The page list in page order, read without decoding hidden pages.
    std::vector<pages::PageInfo> page_list() const;
    // A parked page's change mark with the layout generation; its camera for the current viewport.
    std::optional<std::pair<vorlin_scene::ChangeStamp, std::uint64_t>> parked_state(std::uint64_t id);
    std::optional<Camera> parked_camera(std::uint64_t id);
    // Plans a parked page for a view without showing it; "The page could not be read" when it
    // cannot be decoded.
    std::expected<pages::ParkedPlan, std::string> plan_parked(std::uint64_t id, const Camera& view);
    // Moves a parked page's prepared record out with its change mark, and gives it back.
    std::optional<std::pair<pages::shelf::ParkedLayouts, vorlin_scene::ChangeStamp>> take_parked_layouts(
        std::uint64_t id);
    void adopt_parked_layouts(std::uint64_t id, std::pair<pages::shelf::ParkedLayouts, vorlin_scene::ChangeStamp> kept);
    // One view per page in page order, for the document encoder; valid until the model changes.
    std::vector<vorlin_document::pages_chunk::PageView> page_views() const;
    // The page's content digest as 64 lowercase hex digits; none for an unknown page or no key.
    std::optional<std::string> page_content_key(std::uint64_t id) const;
    // A copy of a parked page for display or export with its prepared key settled: "Unknown page
    // {}", "The page is showing", "The page could not be read", "The page cannot be copied".
    std::expected<Model, std::string> parked_copy(std::uint64_t id);
    // Raises the live scene's id counter past every id used on any page.
    void raise_id_floor();
    void mark_saved();
    bool content_unsaved() const;
    // Reads the file again into this model; reports through the status message.
    void reopen();
    // Writes the document to its file; true when it was written.
    bool save();
    // Advances the camera animation to `now` (seconds on the animation's clock).
    void tick(double now);
    // The read-only reason from what the loader reported.
    void record_read_only(vorlin_foundation::ErrorKind kind, std::uint32_t found, std::uint32_t reads);
    // Puts the stored previews of the document's images into the shared previews table.
    void publish_previews();

    // ---- Copies (model_fork.cpp) ------------------------------------------------------------------
    // A model of the whole document that saves nowhere: content and history cloned (large immutable
    // parts shared), drawing preparation, work in progress and kept answers fresh. Held flows are
    // arranged in the copy as one step of its own. Changes nothing here.
    Model document_copy() const;
    // The same holding only the page showing and page `id`, without page or step timelines (a
    // whole copy when a text story links boxes); none while a gesture or a text edit runs, or for
    // an unknown page.
    std::optional<Model> page_copy(std::uint64_t id) const;

    // ---- Frames ---------------------------------------------------------------------------------------
    void prepare_frame();
    void settle_background_pages();
    void settle_verification(bool wait);
    void set_world_rendering(std::uint8_t mode);
    // Starts the composer when there is none and sends it the kept items with the outline; false
    // when no composer can start (the frame is then composed on this thread).
    bool submit_to_composer(std::shared_ptr<const composition::CompositionSource> outline);

    // ---- Text layout (model_text.cpp) and the text editing session (model_text_session.cpp) ------
    void set_text_services(text::TextServices services);
    std::optional<text::TextServices> text_services() const;
    void clear_text_layouts();
    // The text steps settling uses: the services' hook when set, else the model's text layout;
    // none without text services.
    std::shared_ptr<flow::TextSteps> text_steps();
    text::LayoutAnswer lay_out_text(NodeId id) const;
    std::expected<text::SharedLayout, std::string> every_line_layout(NodeId id) const;
    std::vector<text::Exclusion> text_exclusions(NodeId id) const;
    std::vector<text::StoryBox> story_layouts(NodeId id) const;
    // Opaque rectangles of a picture in image pixels; none when the picture is not at hand.
    std::optional<std::shared_ptr<const std::vector<vorlin_foundation::geometry::Rect>>> picture_opaque_rows(
        const vorlin_scene::image::ImageFill& fill) const;
    std::expected<bool, std::string> replace_text_values(std::span<const text::TextReplacement> replacements);
    std::expected<void, std::string> begin_text_edit(NodeId id, std::optional<Point> pointer);
    void end_text_edit();
    std::expected<void, std::string> edit_text(const vorlin_text::editing::TextEdit& edit);
    std::expected<void, std::string> set_marked_text(std::string_view composed,
                                                     std::optional<std::pair<std::size_t, std::size_t>> selection);
    std::expected<void, std::string> set_text_selection(NodeId id, std::size_t start, std::size_t end);
    bool text_pointer(Point pointer, bool extend, std::uint32_t clicks);
    std::optional<std::size_t> text_offset_at(Point pointer) const;
    std::optional<std::array<double, 4>> text_range_bounds(std::size_t start, std::size_t end) const;
    std::optional<std::string> selected_text() const;
    std::optional<NodeId> text_at(Point pointer) const;
    // Deletes the selected layers as one step (model_delete.cpp; `delete` is a keyword).
    std::expected<void, std::string> delete_();

    // ---- Exports (model_exports.cpp, model_export_files.cpp) --------------------------------------
    // The layers of a request with the settings each is exported with; the first problem's text.
    std::expected<exports::ExportPlan, std::string> export_plan(const exports::ExportRequest& request) const;
    // This page's top-level frames in reading order (rows top to bottom, each left to right),
    // component libraries left out unless nothing else is there.
    std::expected<std::vector<NodeId>, std::string> reading_order_frames() const;
    std::optional<exports::PageBounds> layer_page_bounds(NodeId id) const;
    // A main component, a component set, or a layer whose children are all one or the other.
    bool is_component_library(NodeId id) const;
    // The relative path that exports the layer with the setting; never climbs out of the folder.
    std::string export_file_name(NodeId id, const exports::ExportSetting& setting) const;
    // Writes every file of the request's plan through the export service on worker threads; the
    // written files in plan order, or the first failure's text.
    std::expected<std::vector<exports::ExportedFile>, std::string> export_files_with(
        const exports::ExportRequest& request, const exports::ProgressCallback& progress);
    // The same without a callback, reported in the status message (`export` is a keyword).
    std::expected<std::vector<exports::ExportedFile>, std::string> export_(const exports::ExportRequest& request);
    // The page that holds a layer: the page showing, else the first parked page in page order.
    std::optional<std::uint64_t> page_of_node(NodeId id) const;

    // ---- Open and write -------------------------------------------------------------------------------
    std::expected<void, std::string> readopt(LoadedDocument loaded);
    int write_document(bool flag);
    void set_features(std::vector<Feature> features);
    // Takes a loaded document's images as the model's own.
    void register_images(ImageStore images);

    // ---- State ---------------------------------------------------------------------------------------
    // Plain fields: the other operations of the model, its hosts and its tests read them directly.
    Scene scene;
    Editor editor;
    Services services;
    std::string status = "Ready";
    bool redraw = true;
    bool replan = true;
    bool replaying = false;     // set while undo or redo applies a scene step
    bool forked = false;        // this model is a copy of a document that saves elsewhere
    bool outside_mark = false;  // changed in a way the saved mark does not capture
    Camera camera;
    Navigation navigation;
    vorlin_navigation::animation::AnimationTrack animation;
    bool placement_mark = false;
    bool arranging = false;  // the drag's flow re-arrangement state is held
    std::optional<DropState> drop;       // set by the drag arrangement during a move
    std::optional<Point> drag_point;     // the drag's last world point
    // Trackpad and touch contacts; the wheel's zoom rate per unit of scroll and bound on one
    // step's natural logarithm of zoom; three further view settings the window reads.
    std::optional<vorlin_input::contact::ContactSession> contacts;
    double wheel_zoom_rate = 0.005;
    double wheel_step_bound = 20.0;
    std::array<double, 3> view_settings{4.0, 0.75, 1.25};
    bool settling_hold = false;         // flows wait for the hold's release
    std::uint64_t flows_settled_at = 0;  // the editor's step count when flows were last settled
    std::optional<std::uint64_t> fold_mark;  // the revision a following edit may fold into
    flow::WrapParents wrap_parents;
    flow::ThreadsRefit threads_refit;
    std::map<NodeId, Node> follow_record;  // the layers the last follow pass changed
    ConnectorState connector_state;

    timeline::Timeline timeline;
    layer_names::Names names;
    std::map<NodeId, std::string> second_names;
    Components components;
    Components held_apart;
    Components kept_components;
    std::shared_ptr<const vorlin_scene::components::ComponentIndex> component_index;
    Library library = Library::empty();
    MirrorBaseline mirror_baseline;
    std::uint64_t baseline_step = 0;
    std::uint64_t components_generation = 0;
    std::optional<vorlin_scene::ChangeStamp> change_mark;
    std::optional<FollowScope> follow_pending;
    // Texts whose measurement waits for the next arrangement (by layer, the width it had or should
    // have), the mark since which flows still need arranging, the open layout holds, and the text
    // of the last failed mirror refresh.
    std::map<NodeId, double> held_texts;
    std::optional<vorlin_scene::ChangeStamp> layout_mark;
    std::uint32_t layout_holds = 0;
    std::optional<std::string> last_follow_failure;
    Variables variables;
    std::uint64_t variables_generation = 0;
    std::optional<std::uint64_t> followed_revision;
    bool suspended = false;
    // Whether a mirror refresh may skip layers no component reaches (VORLIN_COMPONENTS_SCOPED,
    // taken when the model is made).
    bool scoped_components = true;
    std::uint8_t world_mode = 0;
    std::shared_ptr<const timeline::TextStyleLibrary> text_styles;
    timeline::ExportSettingsMap export_settings;
    Extensions extensions;
    // The document's images; shared assets, so copies of the model share the bytes.
    ImageStore images;
    std::uint64_t page_id = 1;  // the page showing
    // The prepared key of the page showing, and the last key drawn.
    std::uint64_t prepared_key = 0;
    std::uint64_t prepared_counter = 0;

    std::string path;
    ReadOnly read_only = ReadOnly::Editable;
    std::uint32_t version_found = 0;
    std::uint32_t version_read = 0;
    bool lacks_page_summaries = false;
    // The version history kept inside the document: taken at open, written with the document.
    vorlin_history::History history;
    std::vector<Feature> features;
    std::vector<Feature> features_opened;
    std::shared_ptr<const std::map<std::string, std::string>> metadata;
    std::shared_ptr<const std::map<std::string, std::string>> metadata_opened;

    // The saved-state mark.
    struct SavedMark {
        std::uint64_t revision = 0;
        std::shared_ptr<const timeline::TextStyleLibrary> text_styles;
        std::map<NodeId, std::string> names;
        Components components;
        timeline::ExportSettingsMap export_settings;
        std::uint64_t stamp = 0;
        Variables variables;
        std::vector<Feature> features;
        Extensions extensions;
        bool written = false;
    };
    SavedMark saved;
    // Kept answers of the unsaved test: text styles by the pair of libraries compared, names by
    // (names epoch, changed-list length, mark stamp); and how many full comparisons it made.
    struct StylesAnswer {
        const void* current = nullptr;
        const void* saved = nullptr;
        bool differ = false;
    };
    struct NamesAnswer {
        std::array<std::uint64_t, 3> key{};
        bool differ = false;
    };
    mutable std::optional<StylesAnswer> styles_answer;
    mutable std::optional<NamesAnswer> names_answer;
    mutable std::uint64_t full_comparisons = 0;
    std::shared_ptr<PreviewTable> previews = std::make_shared<PreviewTable>();
    Components components_saved;
    Variables variables_saved;

    FrameState frame;
    // The frame generation, acknowledged counters and flags; the frame last prepared for
    // recording; the current view record and the one the next acknowledged frame makes current.
    vorlin_paint::frames::FrameState frames;
    std::optional<vorlin_paint::frames::FrameRecord> recorded_pending;
    ViewRecord view_record;
    std::optional<ViewRecord> view_pending;
    // Worker handles, released in this order after the rest: composer, page list, verification.
    std::optional<composer::Composer> composer;
    pages::Pages shelf;  // every page in order, the page showing included
    std::optional<pages::shelf::Background> background;
    std::optional<storage::Verifying> verifying;
    text::TextState text_state;
    // The host's renderer for exports; none: exporting is not available.
    std::shared_ptr<exports::ExportService> export_service;

    // ---- Saving (model_saving.cpp) ---------------------------------------------------------------
    // The version history and the behaviour features above are written with every save.
    // Whether the history changed since the last save; the ticket of the last completed save.
    bool history_changed = false;
    std::optional<std::uint64_t> last_save_ticket;
    // Who the history names for the next entries (none: the person at the window, "you"), and the
    // time value it stamps them with.
    std::optional<vorlin_history::Author> author;
    std::uint64_t history_time = 0;
    // Counters a document mark reads: page additions, deletions, renames and moves (and their
    // undo and redo); switches to another page; style and variable operations; operations observed
    // for the history; completed saves that moved the baseline.
    std::uint64_t page_changes = 0;
    std::uint64_t page_switches = 0;
    std::uint64_t style_edits = 0;
    std::uint64_t observed_operations = 0;
    std::uint64_t saved_baselines = 0;
    // Where the document stood at the last observed operation: the page showing, the scene's
    // revision, the page-change count and the style edit count; none starts a new run.
    using ObservedPosition = std::array<std::uint64_t, 4>;
    std::optional<ObservedPosition> observed_position;
    // Set by the command layer: the history keeps its newest entry open for the same author.
    bool continuing = false;
    // Records an operation the host ran in the history; `observed_operations` counts the distinct
    // edits among them. Kind 4 (or the first call) only sets the baseline.
    void observe_operation(const vorlin_history::Author& who, std::uint8_t kind, std::optional<std::string> message,
                           std::uint64_t time);
    // The page list as last saved.
    std::vector<std::pair<std::uint64_t, std::string>> saved_page_list;

    // The pages as (page id, page name) in page order.
    std::vector<std::pair<std::uint64_t, std::string>> page_names() const;
    // A record of the document's state, to tell later whether it moved.
    saving::DocumentMark document_mark() const;
    // Whether the document changed since the mark.
    bool moved_from(const saving::DocumentMark& mark) const;
    // Takes a background save's outcome into this live model: true when it now counts as saved;
    // the copy's status text when the save failed. The copy comes back in the outcome for release.
    std::expected<bool, std::string> finish_save(saving::SaveOutcome& outcome);
    void mark_pages_saved();
    // Writes the document under a ticket taken when the save started: 0 saved, 1 superseded by a
    // later save of the file, 2 failed or refused.
    int write_document(storage::SaveTicket ticket, bool flag);

private:
    Model() = default;
    std::optional<std::uint64_t> last_step() const;
    // Moves the selected layers (none under a selected one, none locked) by a page offset as one
    // undo step.
    Result<bool> shift_selection(double dx, double dy);
    void damaged_notice();
    // Puts the hidden pages on the shelf and starts decoding the encoded ones in the background.
    void install_pages(std::vector<LoadedPage> pages, std::size_t active_at, std::string active_name);
    // Takes pages the background decoder delivered onto their slots.
    void adopt_decoded(std::vector<pages::shelf::BackgroundDecoded> decoded);
    // Keeps the background decoder off a page about to be decoded here, taking what it delivered.
    void claim_parked(std::uint64_t id);
    // The slot of a parked page about to be planned or copied, decoded for changing, its prepared
    // drawing of another layout generation dropped; the message of an unknown, showing or
    // unreadable page.
    std::expected<std::size_t, std::string> parked_for_use(std::uint64_t id);
    // The prepared key of a page about to be shown, copied or planned.
    std::uint64_t settle_prepared_key(std::size_t index);
    // Checks the ids of a page that did not match its summary, renumbering it on a collision.
    void check_page_ids();
    // Stops the process when the page just shown does not plan again to the plan it kept.
    void check_kept_plan();
    std::expected<void, std::string> commit_session_value(text::TextSession state, text::TextValue value);
    std::optional<std::size_t> story_offset_at(Point pointer, bool nearest, bool* hit) const;
    // Puts the released layers under the drop's target, folded into the move's undo entry.
    void drop_layers(const DropState& drop, const std::vector<NodeId>& dragged);
};

// The display text of an error, as status messages carry it.
std::string error_text(const Error& error);

// The next value of the process-wide saved-state stamp counter.
std::uint64_t next_saved_stamp();

}  // namespace vorlin_shell::model
