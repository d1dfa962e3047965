// Copies of the model: a copy refuses to save, edits on either side stay there, parked pages decode
// on their own in a copy, page copies hold one or two pages (the whole document when a text story
// links boxes), held flows are arranged in the copy, and a parked page's copy with its messages.
// The opened documents start the background page decoder, so this binary also runs under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "vorlin_shell/document_files.hpp"
#include "vorlin_shell/flow_testing.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_shell/pages.hpp"
#include "vorlin_shell/pages_testing.hpp"
#include "vorlin_shell/saving.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_document::page_summary::StoredPage;
using vorlin_editing::editor::Gesture;
using vorlin_shell::model::pages::testing::stored_page;
using vorlin_shell::model::pages::testing::unreadable_page;

const std::string copy_refusal = "This is a copy of the document: the document it was copied from saves";

// Page 1 showing (rectangles 1 to 3); pages 2 and 3 kept as read, with 4 and 5 layers, and any
// further pages. No background decoding: what is decoded here is decoded on demand.
Model opened(Services services = inert_services(), std::vector<LoadedPage> more = {},
             Scene first = page()) {
    LoadedDocument doc;
    doc.pages.push_back(showing_page(std::move(first)));
    doc.pages.push_back(kept_as_read(2, stored_page(rectangles(10, 4), 2)));
    doc.pages.push_back(kept_as_read(3, stored_page(rectangles(20, 5), 3)));
    for (auto& p : more) doc.pages.push_back(std::move(p));
    doc.active_page = 1;
    ModelSettings settings;
    settings.services = std::move(services);
    auto m = Model::from_loaded(std::move(doc), std::move(settings));
    if (!m) vorlin_foundation::fatal("test document refused");
    m->background.reset();
    return std::move(*m);
}

std::vector<std::uint64_t> slot_ids(const Model& m) {
    std::vector<std::uint64_t> ids;
    for (const auto& slot : m.shelf.slots) ids.push_back(slot.id);
    return ids;
}

// The page position of a layer's left and top edges.
double left_of(const Model& m, NodeId id) {
    const Node* n = m.scene.find(id);
    const auto world = m.scene.world_transform(id);
    if (!n || !world) vorlin_foundation::fatal("test layer missing");
    return world->tx + n->local_bounds().min_x;
}
double top_of(const Model& m, NodeId id) {
    const Node* n = m.scene.find(id);
    const auto world = m.scene.world_transform(id);
    if (!n || !world) vorlin_foundation::fatal("test layer missing");
    return world->ty + n->local_bounds().min_y;
}

// A document file of one page, opened through the file services.
struct File {
    vorlin_foundation::test_folder::TestFolder folder{"orrel_fork_test"};
    std::string path = folder.file("Plans.orrel");
    File() {
        vorlin_document::names::Document d;
        d.scene = page();
        d.camera = view();
        vorlin_shell::model::pages::testing::write_one_page_document(path, d);
    }
    std::string bytes() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    Model open() const {
        ModelSettings settings;
        settings.services = vorlin_shell::model::files::file_services();
        settings.services.checkpoint = [](Model&, std::string_view) -> std::expected<void, std::string> { return {}; };
        auto m = Model::open(path, std::move(settings));
        if (!m) vorlin_foundation::fatal("test model refused: " + m.error());
        return std::move(*m);
    }
};

TEST(Fork, SavingACopyLeavesTheFileUntouched) {
    File file;
    Model live = file.open();
    const std::string before = file.bytes();
    Model copy = live.document_copy();
    EXPECT_TRUE(copy.forked);
    EXPECT_FALSE(live.forked);
    ASSERT_TRUE(copy.rename_layer(1, "Changed in the copy"));
    EXPECT_FALSE(copy.save());
    EXPECT_EQ(copy.status, copy_refusal);
    EXPECT_EQ(file.bytes(), before);
    // The live model still saves, and its status is its own.
    EXPECT_NE(live.status, copy_refusal);
    ASSERT_TRUE(live.rename_layer(1, "Changed live"));
    EXPECT_TRUE(live.save()) << live.status;
    EXPECT_NE(file.bytes(), before);
}

TEST(Fork, ABackgroundSaveWritesFromACopyAndLandsInTheLiveModel) {
    File file;
    Model live = file.open();
    ASSERT_TRUE(live.rename_layer(2, "Edited before"));
    saving::SaveOutcome outcome;
    outcome.mark = live.document_mark();
    outcome.ticket = vorlin_shell::storage::SaveTicket::take();
    outcome.copy = live.document_copy();
    outcome.result = static_cast<std::uint8_t>(outcome.copy->write_document(outcome.ticket, false));
    ASSERT_EQ(outcome.result, 0) << outcome.copy->status;
    auto finished = live.finish_save(outcome);
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(live.content_unsaved());
    Model reread = file.open();
    EXPECT_EQ(reread.layer_name(2), std::optional<std::string_view>("Edited before"));
}

TEST(Fork, EditsStayOnTheSideThatMadeThem) {
    Model live = opened();
    live.select_layer(1, false);
    ASSERT_TRUE(live.nudge(5, 0));
    ASSERT_TRUE(live.rename_layer(2, "Shared"));
    const std::size_t live_steps = live.editor.undo_stack().size();
    const std::size_t live_entries = live.timeline.undo.size();

    Model copy = live.document_copy();
    EXPECT_EQ(copy.editor.undo_stack().size(), live_steps);
    EXPECT_EQ(copy.timeline.undo.size(), live_entries);
    EXPECT_EQ(copy.editor.selection(), live.editor.selection());
    EXPECT_EQ(slot_ids(copy), slot_ids(live));
    EXPECT_EQ(copy.layer_name(2), std::optional<std::string_view>("Shared"));

    // Copy to live: a move, a rename, a selection, an undo and a page rename.
    copy.select_layer(3, false);
    ASSERT_TRUE(copy.nudge(7, 0));
    ASSERT_TRUE(copy.rename_layer(3, "Copy only"));
    ASSERT_TRUE(copy.rename_page(2, "Renamed in the copy"));
    copy.undo_move();  // the page rename
    copy.undo_move();  // the layer rename
    EXPECT_EQ(left_of(live, 1), 5.0);
    EXPECT_EQ(left_of(live, 3), 400.0);
    EXPECT_EQ(left_of(copy, 3), 407.0);
    EXPECT_EQ(live.layer_name(3), std::nullopt);
    EXPECT_EQ(live.editor.selection(), std::vector<NodeId>{1});
    EXPECT_EQ(live.editor.undo_stack().size(), live_steps);
    EXPECT_EQ(live.timeline.undo.size(), live_entries);
    EXPECT_EQ(*live.page_name_of(2), "Page 2");

    // Live to copy.
    live.undo_move();  // the rename of layer 2
    live.undo_move();  // the nudge
    EXPECT_EQ(left_of(live, 1), 0.0);
    EXPECT_EQ(left_of(copy, 1), 5.0);
    EXPECT_EQ(copy.layer_name(2), std::optional<std::string_view>("Shared"));
    ASSERT_TRUE(live.switch_page(3));
    EXPECT_EQ(copy.page_id, 1u);
    EXPECT_EQ(copy.scene.node_count(), 3u);
}

TEST(Fork, APageDeletedBeforeTheCopyComesBackOnBothSides) {
    Model live = opened();
    ASSERT_TRUE(live.delete_page(2));
    Model copy = live.document_copy();
    copy.undo_move();
    EXPECT_EQ(slot_ids(copy), (std::vector<std::uint64_t>{1, 2, 3}));
    live.undo_move();
    EXPECT_EQ(slot_ids(live), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(live.page_id, 2u);
    EXPECT_EQ(live.scene.node_count(), 4u);
}

TEST(Fork, AParkedPageNeverDecodedDecodesInTheCopyOnly) {
    Model live = opened();
    const auto& source = *live.shelf.slots[1].shelved;
    Model copy = live.document_copy();
    EXPECT_EQ(copy.shelf.slots[1].shelved->stored(), source.stored());  // the encoding is shared
    EXPECT_FALSE(copy.shelf.slots[1].shelved->outcome());

    ASSERT_TRUE(copy.switch_page(2));
    EXPECT_EQ(copy.scene.node_count(), 4u);
    EXPECT_FALSE(source.outcome());
    EXPECT_TRUE(source.stored());
    EXPECT_EQ(live.shelf.decode_log->ids(), std::vector<std::uint64_t>{2});  // the log is shared
    // Still readable in the source, from the same bytes.
    ASSERT_TRUE(live.switch_page(2));
    EXPECT_EQ(live.scene.node_count(), 4u);
}

TEST(Fork, ACopyWorksOnAnotherThreadWhileTheSourceGoesOn) {
    Model live = opened();
    ASSERT_TRUE(live.parked_camera(3));
    Model copy = live.document_copy();
    std::vector<std::uint64_t> shown;
    std::thread worker([&copy, &shown] {
        for (std::uint64_t id : {2, 3, 1}) {
            if (copy.switch_page(id)) shown.push_back(copy.scene.node_count());
            copy.select_all();
            (void)copy.nudge(1, 1);
        }
    });
    for (std::uint64_t id : {3, 2, 1}) {
        ASSERT_TRUE(live.switch_page(id));
        live.select_all();
        ASSERT_TRUE(live.nudge(2, 0));
    }
    worker.join();
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{4, 5, 3}));
    EXPECT_EQ(left_of(live, 1), 2.0);
    EXPECT_EQ(left_of(copy, 1), 1.0);
    EXPECT_EQ(live.shelf.decode_log->ids().size(), 3u);  // 3 here; 2 once on each side
}

TEST(Fork, ADecodedParkedPageIsClonedNotShared) {
    Model live = opened();
    ASSERT_TRUE(live.parked_camera(3));  // decoded and released
    const auto* source = live.shelf.slots[2].shelved->parts_if_decoded();
    ASSERT_NE(source, nullptr);
    Model copy = live.document_copy();
    auto* cloned = copy.shelf.slots[2].shelved->parked_mut(copy.services.decode_stored_page);
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, source);
    EXPECT_EQ(cloned->scene.node_count(), 5u);
    cloned->names[20] = "Copy only";
    EXPECT_FALSE(source->names.contains(20));
    EXPECT_EQ(live.shelf.decode_log->ids(), std::vector<std::uint64_t>{3});
}

TEST(Fork, ACopyNeverTakesTheSourcesPageEncoding) {
    Model live = opened();
    ASSERT_TRUE(vorlin_document::pages_chunk::encode_view(live.page_views()[0]));  // fills the page cache
    Model copy = live.document_copy();
    live.select_layer(1, false);
    ASSERT_TRUE(live.nudge(5, 0));
    copy.select_layer(2, false);
    ASSERT_TRUE(copy.nudge(0, 9));
    ASSERT_EQ(live.scene.revision(), copy.scene.revision());
    for (Model* m : {&live, &copy}) {
        const auto v = m->page_views()[0];
        const auto kept = vorlin_document::pages_chunk::encode_view(v);
        const auto fresh = vorlin_document::pages_chunk::encode_page_fresh(v);
        ASSERT_TRUE(kept && fresh);
        EXPECT_TRUE(*kept->data == *fresh->data)
            << (m == &copy ? "the copy" : "the live model") << " reused another encoding";
    }
}

TEST(Fork, ACopyMadeDuringTextEditingHasNone) {
    Model live = opened();
    live.text_state.session = text::TextSession{.node = 1};
    Model copy = live.document_copy();
    EXPECT_FALSE(copy.text_state.session);
    EXPECT_TRUE(live.text_state.session);
    EXPECT_FALSE(live.page_copy(2));
}

TEST(Fork, ACopyStartsWithFreshWorkState) {
    Model live = opened();
    live.frame.items.resize(3);
    live.drag_point = Point{1, 2};
    live.shelf.note = "pending";
    Model copy = live.document_copy();
    EXPECT_TRUE(copy.frame.items.empty());
    EXPECT_FALSE(copy.drag_point);
    EXPECT_FALSE(copy.shelf.note);
    EXPECT_FALSE(copy.composer);
    EXPECT_FALSE(copy.background);
    EXPECT_TRUE(copy.redraw && copy.replan);
    EXPECT_NE(copy.text_state.kept.get(), live.text_state.kept.get());
    EXPECT_NE(copy.previews.get(), live.previews.get());
    EXPECT_EQ(copy.prepared_key, live.prepared_key);
    EXPECT_EQ(copy.camera, live.camera);
}

TEST(Fork, PageCopies) {
    struct Case {
        const char* what;
        std::uint64_t page;
        bool gesture;
        std::optional<std::vector<std::uint64_t>> pages;  // none: no copy
    };
    const std::vector<Case> cases = {
        {"the page showing", 1, false, std::vector<std::uint64_t>{1}},
        {"a parked page", 3, false, std::vector<std::uint64_t>{1, 3}},
        {"an unknown page", 99, false, std::nullopt},
        {"during a gesture", 2, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model live = opened();
        live.select_layer(1, false);
        ASSERT_TRUE(live.nudge(1, 0));
        ASSERT_TRUE(live.rename_page(2, "Renamed"));
        if (c.gesture) EditorAccess::gesture(live.editor) = Gesture::Move(1);
        const auto copy = live.page_copy(c.page);
        ASSERT_EQ(copy.has_value(), c.pages.has_value());
        if (!copy) continue;
        EXPECT_TRUE(copy->forked);
        EXPECT_EQ(slot_ids(*copy), *c.pages);
        EXPECT_TRUE(copy->timeline.undo.empty());
        EXPECT_TRUE(copy->timeline.page_steps.empty());
        EXPECT_EQ(copy->scene.node_count(), 3u);
        EXPECT_EQ(left_of(*copy, 1), 1.0);
    }
}

TEST(Fork, APageCopyUndoesOnlyItsOwnSteps) {
    Model live = opened();
    live.select_layer(1, false);
    ASSERT_TRUE(live.nudge(1, 0));
    ASSERT_TRUE(live.rename_layer(1, "Before the copy"));
    auto copy = live.page_copy(1);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->editor.undo_stack().empty());
    copy->undo_move();
    EXPECT_EQ(left_of(*copy, 1), 1.0);
    EXPECT_EQ(copy->layer_name(1), std::optional<std::string_view>("Before the copy"));
    ASSERT_TRUE(copy->nudge(0, 4));
    copy->undo_move();
    EXPECT_EQ(top_of(*copy, 1), 0.0);
    copy->redo();
    EXPECT_EQ(top_of(*copy, 1), 4.0);
    EXPECT_EQ(left_of(*copy, 1), 1.0);
    // The source keeps its history.
    EXPECT_EQ(live.editor.undo_stack().size(), 1u);
}

TEST(Fork, APageCopyStaysUsable) {
    Model live = opened();
    auto copy = live.page_copy(3);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->switch_page(3));
    EXPECT_EQ(copy->scene.node_count(), 5u);
    copy->select_layer(20, false);
    ASSERT_TRUE(copy->nudge(1, 0));
    copy->undo_move();
    EXPECT_EQ(copy->editor.undo_stack().size(), 0u);
    EXPECT_FALSE(copy->switch_page(2));  // not in the copy
    EXPECT_FALSE(copy->save());
    EXPECT_EQ(copy->status, copy_refusal);
}

// Rectangles base + 1 to base + 3 and boxes base + 40 and base + 41 of one story (the second
// continues the first).
Scene storied_page(NodeId base = 0) {
    using namespace vorlin_shell::model::flow_testing;
    std::vector<vorlin_scene::node::NodeSpec> specs;
    for (NodeId id = base + 1; id <= base + 3; ++id) {
        specs.push_back(spec(id, std::nullopt, NodeKind::Rectangle, rect(0, 0, 100, 100), 200.0 * (id - base - 1)));
    }
    specs.push_back(spec(base + 40, std::nullopt, NodeKind::Text(fixed_text), rect(0, 0, 50, 50), 0, 200));
    specs.push_back(with_paint(spec(base + 41, std::nullopt, NodeKind::Text(fixed_text), rect(0, 0, 50, 50), 100, 200),
                               continues_paint(base + 40)));
    return page_of(specs, {base + 40});
}

// Box 60 continuing box 40 of another page.
Scene page_continuing_elsewhere() {
    using namespace vorlin_shell::model::flow_testing;
    const auto box = spec(60, std::nullopt, NodeKind::Text(fixed_text), rect(0, 0, 50, 50));
    return page_of({with_paint(box, continues_paint(40))}, {40});
}

TEST(Fork, APageCopyOfADocumentWithLinkedStoriesIsWhole) {
    struct Case {
        const char* what;
        bool on_showing_page;
        bool on_decoded_page;
        bool on_stored_page;
    };
    const std::vector<Case> cases = {
        {"on the page showing", true, false, false},
        {"on a decoded parked page", false, true, false},
        {"on a page kept as read, reaching another page", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LoadedPage> more;
        if (c.on_decoded_page) {
            LoadedPage p;
            p.id = 4;
            p.name = "Page 4";
            p.scene = storied_page(100);
            p.camera = view();
            more.push_back(std::move(p));
        }
        if (c.on_stored_page) more.push_back(kept_as_read(4, stored_page(page_continuing_elsewhere(), 4)));
        Model live = opened(inert_services(), std::move(more), c.on_showing_page ? storied_page() : page());
        if (c.on_decoded_page) {
            ASSERT_TRUE(live.parked_camera(4));
        }
        live.select_layer(1, false);
        ASSERT_TRUE(live.nudge(1, 0));
        ASSERT_TRUE(live.rename_page(2, "Renamed"));
        const auto copy = live.page_copy(2);
        ASSERT_TRUE(copy);
        EXPECT_EQ(slot_ids(*copy), slot_ids(live));
        EXPECT_EQ(copy->timeline.undo.size(), live.timeline.undo.size());
        EXPECT_EQ(copy->timeline.page_steps.size(), 1u);
    }
    // Without a story the same document copies two pages.
    Model plain = opened();
    EXPECT_EQ(slot_ids(*plain.page_copy(2)), (std::vector<std::uint64_t>{1, 2}));
}

TEST(Fork, HeldFlowsAreArrangedInTheCopyAsOneStep) {
    int arranged = 0;
    Services s = inert_services();
    s.arrange_held = [&arranged](Model& m) {
        ++arranged;
        m.held_texts.clear();
        m.select_layer(2, false);
        if (!m.nudge(0, 3)) vorlin_foundation::fatal("test arrangement refused");
    };
    Model live = opened(std::move(s));
    const auto none = live.document_copy();
    EXPECT_EQ(arranged, 0);  // nothing held
    EXPECT_EQ(none.editor.undo_stack().size(), 0u);

    live.held_texts[2] = 100.0;
    Model copy = live.document_copy();
    EXPECT_EQ(arranged, 1);
    EXPECT_EQ(copy.editor.undo_stack().size(), live.editor.undo_stack().size() + 1);
    EXPECT_EQ(copy.timeline.undo.size(), live.timeline.undo.size() + 1);
    EXPECT_TRUE(copy.held_texts.empty());
    EXPECT_EQ(live.held_texts.size(), 1u);
    EXPECT_EQ(top_of(live, 2), 0.0);
    EXPECT_EQ(top_of(copy, 2), 3.0);
    copy.undo_move();
    EXPECT_EQ(top_of(copy, 2), 0.0);
}

TEST(Fork, ParkedCopyMessages) {
    struct Case {
        const char* what;
        std::uint64_t page;
        bool gesture;
        std::optional<std::string> error;  // none: a copy
    };
    const std::vector<Case> cases = {
        {"an unknown page", 99, false, "Unknown page 99"},
        {"the page showing", 1, false, "The page is showing"},
        {"an unreadable page", 4, false, "The page could not be read"},
        {"during a gesture", 2, true, "The page cannot be copied"},
        {"a parked page", 2, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LoadedPage> more;
        more.push_back(kept_as_read(4, unreadable_page(40, 2)));
        Model live = opened(inert_services(), std::move(more));
        if (c.gesture) EditorAccess::gesture(live.editor) = Gesture::Move(1);
        auto copy = live.parked_copy(c.page);
        ASSERT_EQ(copy.has_value(), !c.error.has_value());
        if (!copy) {
            EXPECT_EQ(copy.error(), *c.error);
            continue;
        }
        EXPECT_EQ(slot_ids(*copy), (std::vector<std::uint64_t>{1, 2}));
        // The prepared key is settled in the source and held by the copy's slot as it is.
        const auto& prepared = live.shelf.slots[1].prepared;
        ASSERT_TRUE(prepared);
        ASSERT_TRUE(copy->shelf.slots[1].prepared);
        EXPECT_EQ(copy->shelf.slots[1].prepared->key, prepared->key);
        EXPECT_EQ(copy->prepared_counter, live.prepared_counter);
        // Decoded in the source for the copy; the copy holds its own parts.
        const auto* source = live.shelf.slots[1].shelved->parts_if_decoded();
        const auto* copied = copy->shelf.slots[1].shelved->parts_if_decoded();
        ASSERT_TRUE(source && copied);
        EXPECT_NE(source, copied);
        EXPECT_EQ(copied->scene.node_count(), 4u);
    }
}

}  // namespace
