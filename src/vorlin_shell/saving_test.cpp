// Background saves landing in the live model: the document mark and what counts as a move, the
// "Saved" checkpoint carried into the live history, tickets finishing out of order, superseded
// and failed saves, and the authors of checkpoints.
#include "vorlin_shell/saving.hpp"

#include <gtest/gtest.h>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_shell/document_files.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_shell/pages_testing.hpp"

namespace vorlin_shell::model::saving {
namespace {

using vorlin_history::Key;

Key key_of(std::uint8_t first) {
    Key k{};
    k[0] = first;
    return k;
}
const Key saved_state = key_of(0x42);
const Key referenced_state = key_of(0x07);

// Stands in for the state encoding: the state (0x42...) references a part (0x07...).
std::expected<void, std::string> checkpoint(Model& m, std::string_view label) {
    m.history.store(referenced_state, vorlin_history::states::Blob{{}, std::vector<std::uint8_t>{1, 2}});
    m.history.store(saved_state, vorlin_history::states::Blob{{referenced_state}, std::vector<std::uint8_t>{3}});
    const auto who = m.author ? *m.author : vorlin_history::Author::person("you");
    if (auto c = m.history.checkpoint(saved_state, who, m.history_time, label, m.page_id); !c) {
        return std::unexpected(c.error().to_string());
    }
    return {};
}

struct Document {
    vorlin_foundation::test_folder::TestFolder folder{"orrel_saving_test"};
    std::string path = folder.file("Plans.orrel");
    Document() {
        vorlin_document::names::Document d;
        d.scene = testing::page();
        d.camera = testing::view();
        d.names = {{1, "Card"}};
        vorlin_shell::model::pages::testing::write_one_page_document(path, d);
    }

    Model open() const {
        ModelSettings settings;
        settings.services = files::file_services();
        settings.services.checkpoint = &checkpoint;
        auto m = Model::open(path, std::move(settings));
        if (!m) vorlin_foundation::fatal("test model refused: " + m.error());
        return std::move(*m);
    }
};

// A background save started now: the live model's mark and a ticket, and a copy to write.
struct Started {
    DocumentMark mark;
    storage::SaveTicket ticket;
    Model copy;
};
Started start(const Document& doc, const Model& live) {
    return Started{live.document_mark(), storage::SaveTicket::take(), doc.open()};
}
SaveOutcome finish_writing(Started started) {
    const int result = started.copy.write_document(started.ticket, false);
    return SaveOutcome{std::move(started.copy), std::move(started.mark), started.ticket,
                       static_cast<std::uint8_t>(result)};
}

TEST(FinishSave, NothingEditedMeanwhileCountsAsSavedWithOneCheckpoint) {
    Document doc;
    Model live = doc.open();
    ASSERT_TRUE(live.rename_layer(2, "Edited before"));
    live.history_changed = true;
    auto started = start(doc, live);
    ASSERT_TRUE(started.copy.rename_layer(2, "Edited before"));  // the copy holds what the live model holds
    auto outcome = finish_writing(std::move(started));
    ASSERT_EQ(outcome.result, 0) << outcome.copy->status;

    auto finished = live.finish_save(outcome);
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(live.content_unsaved());
    EXPECT_FALSE(live.history_changed);
    EXPECT_EQ(live.status, "Saved " + doc.path);
    ASSERT_EQ(live.history.saved.size(), 1u);
    EXPECT_EQ(live.history.saved.back().text, "Saved");
    EXPECT_EQ(live.history.saved.back().author.name, "you") << "a copy without an author checkpoints as you";
    EXPECT_TRUE(live.history.blobs.contains(saved_state));
    EXPECT_TRUE(live.history.blobs.contains(referenced_state));
    EXPECT_EQ(live.last_save_ticket, std::optional(outcome.ticket.value));
    EXPECT_EQ(live.saved_page_list, live.page_names());
}

TEST(FinishSave, TheCopysAuthorNamesTheCheckpoint) {
    Document doc;
    Model live = doc.open();
    auto started = start(doc, live);
    started.copy.author = vorlin_history::Author::agent("Helper");
    auto outcome = finish_writing(std::move(started));
    ASSERT_TRUE(live.finish_save(outcome));
    ASSERT_EQ(live.history.saved.size(), 1u);
    EXPECT_EQ(live.history.saved.back().author, vorlin_history::Author::agent("Helper"));
}

// Changes made to the live model while the copy is written.
struct Move {
    const char* name;
    std::function<void(Model&)> change;
    bool moved;
};

TEST(FinishSave, WhatCountsAsAMoveDuringTheSave) {
    const std::vector<Move> moves = {
        {"nothing", [](Model&) {}, false},
        {"selection only", [](Model& m) { m.select_layer(1, false); }, false},
        {"camera only", [](Model& m) { m.pan({5, 5}); }, false},
        {"observed operation", [](Model& m) { ++m.observed_operations; }, true},
        {"rename", [](Model& m) { ASSERT_TRUE(m.rename_layer(1, "Other")); }, true},
        {"unobserved scene edit", [](Model& m) { m.add_ellipse(); }, true},
        {"variables changed", [](Model& m) { ++m.variables_generation; }, true},
        {"page switch", [](Model& m) { ++m.page_switches; }, true},
        {"page change", [](Model& m) { ++m.page_changes; }, true},
        {"style edit", [](Model& m) { ++m.style_edits; }, true},
        {"extension", [](Model& m) { ASSERT_TRUE(m.set_extension("note", std::string("x"))); }, true},
        {"behaviour", [](Model& m) { m.features.emplace_back(); }, true},
        {"export settings", [](Model& m) { m.export_settings[1] = {}; }, true},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        Document doc;
        Model live = doc.open();
        // An edit the save is about to write.
        ASSERT_TRUE(live.rename_layer(3, "Pending"));
        auto started = start(doc, live);
        ASSERT_TRUE(started.copy.rename_layer(3, "Pending"));
        move.change(live);
        EXPECT_EQ(live.moved_from(started.mark), move.moved);
        auto outcome = finish_writing(std::move(started));
        auto finished = live.finish_save(outcome);
        ASSERT_TRUE(finished) << finished.error();
        EXPECT_EQ(*finished, !move.moved);
        EXPECT_TRUE(live.status.starts_with("Saved ")) << live.status;
        EXPECT_EQ(live.history.saved.size(), 1u) << "the checkpoint lands either way";
        EXPECT_EQ(live.content_unsaved(), move.moved) << "a document that moved during the save stays unsaved";
    }
}

// Page steps taken while the copy is written. Each leaves the page list and the page showing as
// they were when the save started, so only the step itself tells that the document moved.
TEST(FinishSave, PageStepsDuringTheSaveLeaveTheDocumentUnsaved) {
    struct PageMove {
        const char* name;
        std::function<void(Model&, std::uint64_t)> change;
    };
    const std::vector<PageMove> moves = {
        {"page added", [](Model& m, std::uint64_t) { ASSERT_TRUE(m.add_page("Extra")); }},
        {"renamed and renamed back",
         [](Model& m, std::uint64_t back) {
             ASSERT_TRUE(m.rename_page(back, "Other"));
             ASSERT_TRUE(m.rename_page(back, "Back cover"));
         }},
        {"rename undone and redone",
         [](Model& m, std::uint64_t) {
             m.undo_move();
             m.redo();
         }},
        {"switched away and back",
         [](Model& m, std::uint64_t back) {
             ASSERT_TRUE(m.switch_page(1));
             ASSERT_TRUE(m.switch_page(back));
         }},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        Document doc;
        Model live = doc.open();
        // Page steps the save is about to write.
        const auto back = live.add_page("Back");
        ASSERT_TRUE(back) << back.error();
        ASSERT_TRUE(live.rename_page(*back, "Back cover"));
        auto started = start(doc, live);
        const auto pages = live.page_names();
        const auto showing = live.page_id;
        move.change(live, *back);
        if (std::string_view(move.name) != "page added") {
            EXPECT_EQ(live.page_names(), pages);
            EXPECT_EQ(live.page_id, showing);
        }
        EXPECT_TRUE(live.moved_from(started.mark));
        auto outcome = finish_writing(std::move(started));
        auto finished = live.finish_save(outcome);
        ASSERT_TRUE(finished) << finished.error();
        EXPECT_FALSE(*finished);
        EXPECT_TRUE(live.content_unsaved()) << "a document whose pages moved during the save stays unsaved";
    }
}

TEST(FinishSave, ATextStyleStepUndoneAndRedoneDuringTheSaveLeavesTheDocumentUnsaved) {
    Document doc;
    Model live = doc.open();
    // A style library step the save is about to write.
    live.sync_timeline();
    const auto before = live.text_styles;
    const auto after = std::make_shared<const vorlin_shell::timeline::TextStyleLibrary>();
    vorlin_shell::timeline::ModelChanges changes;
    changes.text_styles = std::pair(before, after);
    live.text_styles = after;
    live.timeline.redo.clear();
    live.timeline.undo.push_back(vorlin_shell::timeline::Stamped{
        vorlin_shell::timeline::ModelChangeStep{std::move(changes), live.editor.selection(), {}}, live.timeline.stamp});
    auto started = start(doc, live);

    live.undo_move();
    EXPECT_EQ(live.text_styles, before);
    live.redo();
    EXPECT_EQ(live.text_styles, after) << "the library showing is the one the save started with";
    EXPECT_TRUE(live.moved_from(started.mark));
    auto outcome = finish_writing(std::move(started));
    auto finished = live.finish_save(outcome);
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_FALSE(*finished);
}

TEST(FinishSave, AnOlderTicketFinishingAfterANewerChangesNothing) {
    Document doc;
    Model live = doc.open();
    auto third = start(doc, live);
    auto fourth = start(doc, live);
    ASSERT_LT(third.ticket.value, fourth.ticket.value);
    auto outcome_4 = finish_writing(std::move(fourth));
    auto outcome_3 = finish_writing(std::move(third));
    EXPECT_EQ(outcome_3.result, 1) << "superseded at the file";
    ASSERT_TRUE(live.finish_save(outcome_4));
    live.status = "Untouched";
    const auto checkpoints = live.history.saved.size();

    // Even reported as written, the older save changes nothing, not even the status.
    outcome_3.result = 0;
    auto finished = live.finish_save(outcome_3);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(*finished);
    EXPECT_EQ(live.status, "Untouched");
    EXPECT_EQ(live.history.saved.size(), checkpoints);
    EXPECT_EQ(live.last_save_ticket, std::optional(outcome_4.ticket.value));
}

TEST(FinishSave, SupersededAndFailedSaves) {
    Document doc;
    Model live = doc.open();
    ASSERT_TRUE(live.rename_layer(1, "Unsaved"));
    live.status = "Before";

    auto superseded = finish_writing(start(doc, live));
    superseded.result = 1;
    auto kept = live.finish_save(superseded);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(*kept);
    EXPECT_EQ(live.status, "Before");
    EXPECT_TRUE(live.history.saved.empty());
    EXPECT_FALSE(live.last_save_ticket);

    auto failed = start(doc, live);
    failed.copy.path = "/";
    auto outcome = finish_writing(std::move(failed));
    ASSERT_EQ(outcome.result, 2);
    auto refused = live.finish_save(outcome);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Save failed: missing file name");
    EXPECT_EQ(live.status, "Save failed: missing file name");
    EXPECT_TRUE(live.history.saved.empty());
    EXPECT_TRUE(live.content_unsaved());
}

TEST(FinishSave, AStateTheLiveHistoryHoldsIsNotStoredAgainButItsReferencesAre) {
    Document doc;
    Model live = doc.open();
    // The live history already holds the saved state under its key, with other bytes.
    live.history.store(saved_state, vorlin_history::states::Blob{{referenced_state}, std::vector<std::uint8_t>{9}});
    auto outcome = finish_writing(start(doc, live));
    ASSERT_TRUE(live.finish_save(outcome));
    EXPECT_EQ(*live.history.blobs.at(saved_state).bytes.bytes(), std::vector<std::uint8_t>{9});
    ASSERT_TRUE(live.history.blobs.contains(referenced_state));
    EXPECT_EQ(*live.history.blobs.at(referenced_state).bytes.bytes(), (std::vector<std::uint8_t>{1, 2}));
}

TEST(FinishSave, ACopyWithoutTheCheckpointStateAddsNoCheckpoint) {
    Document doc;
    Model live = doc.open();
    auto started = start(doc, live);
    started.copy.services.checkpoint = [](Model& m, std::string_view label) -> std::expected<void, std::string> {
        m.history.store(saved_state, vorlin_history::states::Blob{{}, std::vector<std::uint8_t>{3}});
        (void)m.history.checkpoint(saved_state, vorlin_history::Author::person("you"), 0, label, 1);
        m.history.blobs.erase(saved_state);
        return {};
    };
    auto outcome = finish_writing(std::move(started));
    auto finished = live.finish_save(outcome);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished) << "still saved";
    EXPECT_TRUE(live.history.saved.empty());
}

}  // namespace
}  // namespace vorlin_shell::model::saving
