// The page shelf: the document's pages, each parked page kept as read (its encoded bytes and their
// summary), decoded once on first use, or decoded and touched (its encoding released), with what
// was prepared for drawing it. All of it belongs to the model's thread; the decode log and the
// page caches sit behind locks because copies of the model and the encoder share them.
//
// Background decoding of the pages that are not showing: one worker per lazily opened document
// decodes the queued stored pages one after another, at a lowered priority, and hands each result
// back over a channel; the model takes them without waiting, and can take a page away from it.
//
// The Background handle is owned by the model's page list and used on the model's thread. The
// queue and the decoded list are shared with the worker, which holds its own references, so the
// handle can go at any time: dropping it empties the queue and never waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_document/exports.hpp"
#include "vorlin_document/page_summary.hpp"
#include "vorlin_document/page_view.hpp"
#include "vorlin_editing/editor.hpp"
#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/channel.hpp"
#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/draw_item.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/stamps.hpp"
#include "vorlin_shell/text.hpp"
#include "vorlin_shell/timeline.hpp"

namespace vorlin_shell::model::pages::shelf {

using vorlin_editing::editor::Editor;
using vorlin_editing::editor::EditPolicy;
using vorlin_document::exports::ExportMap;
using vorlin_document::names::LayerNames;
using vorlin_scene::components::Components;

inline constexpr const char* thread_name = "orrel-page-decode";
inline constexpr std::string_view background_label = "page-decode-background";

using StoredPage = vorlin_document::page_summary::StoredPage;
using vorlin_foundation::camera::Camera;

// The identity of a page for the decoder: its page id.
using PageKey = std::uint64_t;

// The page ids decoded on demand, in order. Shared by copies of the model, so behind a lock.
class DecodeLog {
public:
    void append(std::uint64_t id);
    std::vector<std::uint64_t> ids() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::uint64_t> ids_;
};
using SharedDecodeLog = std::shared_ptr<DecodeLog>;

// What a kept plan was made for: the scene revision, the camera and the prepared key.
struct PlannedFor {
    std::uint64_t revision = 0;
    Camera camera;
    std::uint64_t key = 0;
    friend bool operator==(const PlannedFor&, const PlannedFor&) = default;
};

// What a parked page keeps prepared for drawing it.
struct ParkedLayouts {
    std::optional<PlannedFor> planned_for;
    std::vector<vorlin_scene::scene::DrawItem> draw_items;
    // The kept text layouts with their measuring memo.
    std::unique_ptr<text::Kept> layouts = std::make_unique<text::Kept>();
    std::uint64_t stamp = 0;
    std::uint64_t key = 0;
    std::uint64_t generation = 0;

    bool holds_prepared() const;
    // An empty record keeping this one's stamp, key and generation.
    ParkedLayouts emptied() const;
    // The same record with kept layouts of its own (copied under their locks).
    ParkedLayouts clone() const;
};

// The copies the unsaved-change check compares a decoded page with.
struct Baseline {
    std::uint64_t revision = 0;
    Components components;
    LayerNames names;
    ExportMap exports;
};

// The model-side undo entries of a page (the editor keeps its own steps), kept while it is parked.
struct PageHistory {
    std::vector<timeline::Stamped> undo;
    std::vector<timeline::Stamped> redo;
    std::size_t editor_entries = 0;
    std::uint64_t last_editor_count = 0;
};

// What a page needs in the model once decoded; the same members make up the live page.
struct PageParts {
    vorlin_scene::scene::Scene scene;
    Editor editor;
    std::optional<ParkedLayouts> kept;
    Baseline baseline;
    Components components;
    Camera camera;
    LayerNames names;
    ExportMap exports;
    bool ids_unchecked = false;
    PageHistory history;

    // A decoded page made parts: a fresh editor with `policy` (the default when it is not valid),
    // baselines taken now.
    static PageParts from_page(vorlin_document::names::Document page, const EditPolicy& policy, bool summary_matches);
    // Parts whose changes never reach these: the scene and editor cloned, the rest copied.
    PageParts clone() const;
};

// Whether a decoded page holds main components or component sets of its own, which the library of
// components on other pages gathers.
bool holds_library(const PageParts& parts);

// Every layer of a page whose text continues a box that is not a live layer of the same page, as
// (that box, the layer), in node storage order.
std::vector<std::pair<vorlin_scene::node::NodeId, vorlin_scene::node::NodeId>> page_story_links(
    const vorlin_scene::scene::Scene& scene);

// A fresh component state with four empty shared maps.
Components new_shelf_components();

using DecodeOutcome = std::expected<std::shared_ptr<PageParts>, std::string>;

// Decodes one stored page into its parts, or the error's display text; called from the worker
// and from the model's thread.
using Decoder = std::function<DecodeOutcome(PageKey key, const std::shared_ptr<const StoredPage>& stored,
                                            const EditPolicy& policy, std::string_view label)>;

struct BackgroundRequest {
    std::shared_ptr<const StoredPage> stored;
    PageKey key = 0;
    EditPolicy policy;
};

struct BackgroundDecoded {
    std::shared_ptr<const StoredPage> stored;
    PageKey key = 0;
    DecodeOutcome parts;
};

struct BackgroundQueue {
    std::mutex mutex;
    std::condition_variable changed;
    bool working = false;
    PageKey current = 0;
    std::deque<BackgroundRequest> pending;
    bool idle = false;
};

struct DecodedList {
    std::mutex mutex;
    std::vector<PageKey> keys;
};

class Background {
public:
    // Queues the requests in order and starts the worker "orrel-page-decode". When it cannot
    // start, the queue is emptied and marked idle: the pages are decoded when first needed.
    static Background start(std::vector<BackgroundRequest> requests, Decoder decoder);

    Background(Background&&) noexcept = default;
    Background& operator=(Background&&) noexcept;
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    // Empties the queue under its lock and returns at once; the worker ends after its page.
    ~Background();

    // Whether the worker found the queue empty.
    bool idle() const;
    // The results delivered so far, without waiting.
    std::vector<BackgroundDecoded> drain();
    // Takes the page away from the worker: its queued requests are removed, and while the worker
    // decodes it this waits for that page; then the results delivered so far are returned.
    std::vector<BackgroundDecoded> take_page(PageKey key);

    const std::shared_ptr<BackgroundQueue>& queue() const { return queue_; }
    const std::shared_ptr<DecodedList>& decoded() const { return decoded_; }

private:
    Background(std::shared_ptr<BackgroundQueue> queue, std::shared_ptr<DecodedList> decoded,
               vorlin_foundation::channel::Receiver<BackgroundDecoded> receiver);
    void abandon();

    std::shared_ptr<BackgroundQueue> queue_;
    std::shared_ptr<DecodedList> decoded_;
    std::unique_ptr<std::mutex> receiver_mutex_;
    std::optional<vorlin_foundation::channel::Receiver<BackgroundDecoded>> receiver_;
};

// Decodes a stored page into its parts: "Page {} could not be read: {}" on failure. Writes the
// "edit-trace" line when tracing, and checks the page encodes back to its bytes under
// VORLIN_PAGE_LAZY_CHECK.
DecodeOutcome decode_page(PageKey id, const std::shared_ptr<const StoredPage>& stored, const EditPolicy& policy,
                          std::string_view label);

// A parked page: its kept encoding, its decoded parts once decoded, or both. A page is stored or
// decoded; a page not stored is decoded.
class Shelved {
public:
    // A page as read: decoded on first use, appending its id to `log`.
    static Shelved stored_page(std::uint64_t id, std::shared_ptr<const StoredPage> stored, EditPolicy policy,
                               SharedDecodeLog log);
    // A decoded page whose encoding is not kept (touched).
    static Shelved decoded(std::uint64_t id, PageParts parts, EditPolicy policy);

    std::uint64_t id() const { return id_; }
    const EditPolicy& policy() const { return policy_; }
    const std::shared_ptr<const StoredPage>& stored() const { return stored_; }
    // The outcome when decoded; none before.
    const std::optional<DecodeOutcome>& outcome() const { return parts_; }
    // The parts when decoded without error; null otherwise. Never decodes.
    const PageParts* parts_if_decoded() const;

    // The decode outcome, decoding now with `decoder` when the page was not decoded yet.
    const DecodeOutcome& decoded_parts(const Decoder& decoder);
    // Fills the empty cell with an outcome decoded elsewhere; a filled cell hands it back.
    std::optional<DecodeOutcome> set_decoded_parts(DecodeOutcome outcome);
    // The parts for changing: decodes when needed, then releases the kept encoding; null when the
    // decode failed.
    PageParts* parked_mut(const Decoder& decoder);
    // Releases the kept encoding of a page decoded without error (a background decode's result).
    void release_encoding();
    // The same page for a copy of the model: the stored encoding and the decode log shared,
    // decoded parts cloned; a page not decoded yet decodes on its own in the copy.
    Shelved clone() const;

private:
    void check() const;

    std::uint64_t id_ = 0;
    EditPolicy policy_;
    SharedDecodeLog log_;
    std::shared_ptr<const StoredPage> stored_;
    std::optional<DecodeOutcome> parts_;
};

}  // namespace vorlin_shell::model::pages::shelf

namespace vorlin_shell::model::pages {

// The key under which a page's prepared drawing is kept, with what it was settled for.
struct PreparedKey {
    std::uint64_t key = 0;
    vorlin_scene::ChangeStamp mark;
    std::uint64_t generation = 0;
};

// One page of the document.
struct Slot {
    std::optional<PreparedKey> prepared;  // cleared on the page showing
    std::optional<shelf::Shelved> shelved;  // none exactly on the page showing
    std::string name;
    std::shared_ptr<vorlin_document::pages_chunk::PageCache> cache =
        std::make_shared<vorlin_document::pages_chunk::PageCache>();
    std::uint64_t id = 0;
};

// One row of the page list.
struct PageInfo {
    std::string name;
    std::uint64_t id = 0;
    std::size_t layers = 0;
    std::uint64_t revision = 0;
    bool showing = false;
    friend bool operator==(const PageInfo&, const PageInfo&) = default;
};

// The document's pages: the page showing (whose content is the model's live state) and the
// parked ones. The page changes themselves are kept on the model's timeline.
struct Pages {
    std::vector<Slot> slots;
    std::uint64_t next_page_id = 2;
    std::vector<std::pair<std::uint64_t, std::string>> saved_pages;
    std::vector<std::uint64_t> background_decoded;
    std::optional<std::string> note;  // appended to the next "Showing" status
    shelf::SharedDecodeLog decode_log = std::make_shared<shelf::DecodeLog>();
    std::uint64_t shown_serial = 0;
    std::uint64_t id_floor = 0;
    std::uint64_t touches = 0;
    // The kept unsaved answer (0 unchanged, 1 changed, 2 not known) and the touches it was made at.
    mutable std::uint64_t unsaved_stamp = 0;
    mutable std::uint8_t unsaved_answer = 2;

    // Before any change that can affect a hidden page or the page list.
    void touch() { ++touches; }
    // Whether a hidden page or the page list changed since the last open or save; the answer is
    // kept until the next touch.
    bool unsaved() const;
    bool compare_unsaved() const;
    // After a save: every touched decoded page takes new baselines, and the page list as it is
    // becomes the saved one.
    void mark_saved();
    // Empties the prepared state of every parked page but the newest.
    void forget_older_prepared(const shelf::Decoder& decoder);
    // The slot index of a page id.
    std::optional<std::size_t> index_of(std::uint64_t id) const;
    // The page ids in order.
    std::vector<std::uint64_t> order() const;
};

// A parked page planned for a view without showing it.
struct ParkedPlan {
    std::vector<vorlin_scene::scene::DrawItem> items;  // the plan made for the view
    std::optional<vorlin_foundation::geometry::Rect> bounds;
    std::shared_ptr<const vorlin_scene::scene::Scene> scene;  // a snapshot for other threads
    std::uint64_t plan_key = 0;
    std::uint64_t prepared_key = 0;
    double reach = 0.0;
    // False when a text on the page continues a box elsewhere, or a box's story goes on elsewhere.
    bool complete = true;
};

// The key of a parked page's plan: revision + key x the 64-bit golden ratio, wrapping.
constexpr std::uint64_t plan_key(std::uint64_t revision, std::uint64_t prepared_key) {
    return revision + prepared_key * 0x9E3779B97F4A7C15ull;
}

}  // namespace vorlin_shell::model::pages
