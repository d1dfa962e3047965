// Files from the model's side: the unsaved test and its kept answers, save, reopen, the
// read-only statuses, the camera animation tick and the shared previews. Drawing threads read
// the previews here, so this binary also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <shared_mutex>
#include <thread>

#include "vorlin_document/testing/image_files.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;

const std::string newer_status =
    "Opened /tmp/doc.orrel: made by Orrel file version 9; this build reads up to 4 — opened read-only; update "
    "Orrel to edit";
const std::string damaged_status =
    "Opened /tmp/doc.orrel: the file is damaged (its checksum does not match) — opened read-only; Save As keeps "
    "what opened";

LoadedDocument document() {
    LoadedDocument d;
    d.path = "/tmp/doc.orrel";
    LoadedPage p;
    p.id = 1;
    p.name = "Page 1";
    p.scene = page();
    p.camera = view();
    d.pages.push_back(std::move(p));
    d.active_page = 1;
    d.names = {{1, "Card"}};
    return d;
}

// A host whose reader hands out a document built here and whose writer counts writes.
struct Host {
    int writes = 0;
    int reads = 0;
    std::function<std::expected<LoadedDocument, std::string>()> next = [] { return document(); };
    Services services() {
        Services s = inert_services();
        s.save_document = [this](Model&, const Services::SaveRequest&) -> std::expected<bool, std::string> {
            ++writes;
            return false;
        };
        s.open_document = [this](std::string_view, bool) {
            ++reads;
            return next();
        };
        return s;
    }
    ModelSettings settings() {
        ModelSettings m;
        m.services = services();
        return m;
    }
};

TEST(Unsaved, RenamesCountByContentAndASecondAskComparesNothing) {
    Host host;
    auto m = Model::open("/tmp/doc.orrel", host.settings());
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->content_unsaved());
    const auto full = m->full_comparisons;
    EXPECT_FALSE(m->content_unsaved());
    EXPECT_EQ(m->full_comparisons, full);

    ASSERT_TRUE(m->rename_layer(1, "Other"));
    EXPECT_TRUE(m->content_unsaved());
    const auto after_rename = m->full_comparisons;
    EXPECT_GT(after_rename, full);
    EXPECT_TRUE(m->content_unsaved());
    EXPECT_EQ(m->full_comparisons, after_rename);

    ASSERT_TRUE(m->rename_layer(1, "Card"));
    EXPECT_FALSE(m->content_unsaved());
    EXPECT_FALSE(m->content_unsaved());

    // Saving takes a new mark: the kept names answer is asked again once, then kept.
    ASSERT_TRUE(m->rename_layer(2, "Second"));
    EXPECT_TRUE(m->save());
    EXPECT_EQ(m->status, "Saved /tmp/doc.orrel");
    EXPECT_FALSE(m->content_unsaved());
    const auto settled = m->full_comparisons;
    EXPECT_FALSE(m->content_unsaved());
    EXPECT_EQ(m->full_comparisons, settled);
}

TEST(Unsaved, TextStylesComparedOncePerPair) {
    Model m = model();
    m.mark_saved();
    m.saved.text_styles = nullptr;
    m.text_styles = std::make_shared<const vorlin_shell::timeline::TextStyleLibrary>();
    // A library against none counts as a difference.
    EXPECT_TRUE(m.content_unsaved());
    const auto full = m.full_comparisons;
    EXPECT_TRUE(m.content_unsaved());
    EXPECT_EQ(m.full_comparisons, full);
    m.saved.text_styles = std::make_shared<const vorlin_shell::timeline::TextStyleLibrary>();
    EXPECT_FALSE(m.content_unsaved());  // different objects, equal contents
}

TEST(Save, AForkRefuses) {
    Host host;
    auto m = Model::open("/tmp/doc.orrel", host.settings());
    ASSERT_TRUE(m);
    m->forked = true;
    EXPECT_FALSE(m->save());
    EXPECT_EQ(m->status, "This is a copy of the document: the document it was copied from saves");
    EXPECT_EQ(host.writes, 0);
}

TEST(Open, StorageErrorsComeBackUnchanged) {
    Host host;
    host.next = []() -> std::expected<LoadedDocument, std::string> { return std::unexpected("no such file"); };
    auto m = Model::open("/tmp/missing.orrel", host.settings());
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), "no such file");
}

TEST(Open, ANewerFileOpensReadOnlyAndNeverSaves) {
    Host host;
    host.next = [] {
        auto d = document();
        d.newer = true;
        d.version_found = 9;
        d.version_read = 4;
        return d;
    };
    auto m = Model::open("/tmp/doc.orrel", host.settings());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, newer_status);
    EXPECT_EQ(m->read_only, ReadOnly::Newer);
    ASSERT_TRUE(m->rename_layer(1, "Edited"));
    EXPECT_FALSE(m->save());
    EXPECT_EQ(host.writes, 0);
}

TEST(Open, ADamagedFileTurnsReadOnlyAtTheNextFrameAndNeverSaves) {
    Host host;
    host.next = [] {
        auto d = document();
        d.verifying = vorlin_shell::storage::Verifying::start({0}, [](std::span<const std::uint8_t>) { return false; });
        return d;
    };
    auto m = Model::open("/tmp/doc.orrel", host.settings());
    ASSERT_TRUE(m);
    // The checksum worker answers in its own time; frames poll it without waiting.
    while (m->verifying) {
        m->prepare_frame();
        std::this_thread::yield();
    }
    EXPECT_EQ(m->status, damaged_status);
    EXPECT_EQ(m->read_only, ReadOnly::Damaged);
    EXPECT_FALSE(m->save());
    EXPECT_EQ(host.writes, 0);
}

TEST(Reopen, RefusesUnsavedWork) {
    Host host;
    auto m = Model::open("/tmp/doc.orrel", host.settings());
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->rename_layer(1, "Edited"));
    m->reopen();
    EXPECT_EQ(m->status, "Save changes before reopening");
    EXPECT_EQ(m->layer_name(1), "Edited");
    EXPECT_EQ(host.reads, 1);

    ASSERT_TRUE(m->rename_layer(1, "Card"));
    m->outside_mark = true;
    m->reopen();
    EXPECT_EQ(m->status, "Save changes before reopening");
    EXPECT_EQ(host.reads, 1);
}

TEST(Reopen, StatusesByWhatHappenedToSideFileNames) {
    struct Case {
        LoadedDocument::Migration migration;
        std::string status;
    };
    const Case cases[] = {
        {LoadedDocument::Migration::None, "Reopened from disk"},
        {LoadedDocument::Migration::Moved, "Reopened from disk; layer names moved into the document"},
        {LoadedDocument::Migration::Pending,
         "Reopened from disk; layer names will move into the document on save (names.json unreadable)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Host host;
        auto m = Model::open("/tmp/doc.orrel", host.settings());
        ASSERT_TRUE(m);
        host.next = [&c] {
            auto d = document();
            d.migration = c.migration;
            d.migration_note = "names.json unreadable";
            d.names = {{1, "From disk"}};
            (void)d.extensions.set("note", "kept");
            d.features = features({"blink"});
            return d;
        };
        m->reopen();
        EXPECT_EQ(m->status, c.status);
        EXPECT_EQ(m->layer_name(1), "From disk");
        EXPECT_EQ(m->extension("note"), "kept");
        EXPECT_EQ(m->features, features({"blink"}));
        EXPECT_FALSE(m->content_unsaved());
    }
}

TEST(Reopen, FailuresKeepTheModel) {
    Host host;
    auto m = Model::open("/tmp/doc.orrel", host.settings());
    ASSERT_TRUE(m);
    host.next = []() -> std::expected<LoadedDocument, std::string> { return std::unexpected("checksum mismatch"); };
    m->reopen();
    EXPECT_EQ(m->status, "Open failed: checksum mismatch");
    host.next = [] {
        auto d = document();
        d.active_page = 5;
        return d;
    };
    m->reopen();
    EXPECT_EQ(m->status, "Open failed: the document has no active page");
    EXPECT_EQ(m->layer_name(1), "Card");

    host.next = [] {
        auto d = document();
        d.newer = true;
        d.version_found = 9;
        d.version_read = 4;
        return d;
    };
    m->reopen();
    EXPECT_EQ(m->status, newer_status);
    EXPECT_EQ(m->read_only, ReadOnly::Newer);
}

TEST(Tick, AnimationRunsThenFinishes) {
    Model m = model();
    m.tick(0.0);  // nothing runs
    EXPECT_EQ(m.status, "Ready");
    Camera target = m.camera;
    target.center.x += 100;
    m.animate_with(target, vorlin_navigation::animation::Easing::ScaleAware, true, 0.0, 1.0);
    ASSERT_TRUE(m.animation.animation.has_value());
    m.redraw = m.replan = false;
    m.tick(0.5);
    EXPECT_TRUE(m.animation.animation.has_value());
    EXPECT_TRUE(m.redraw);
    EXPECT_GT(m.camera.center.x, 250);
    EXPECT_LT(m.camera.center.x, 350);
    m.tick(2.0);
    EXPECT_FALSE(m.animation.animation.has_value());
    EXPECT_DOUBLE_EQ(m.camera.center.x, 350);
    EXPECT_EQ(m.navigation.camera, m.camera);

    m.animate_with(m.camera.pan({-100, 0}).value(), vorlin_navigation::animation::Easing::ScaleAware, true, 3.0, 1.0);
    ASSERT_TRUE(m.animation.animation.has_value());
    m.tick(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(m.animation.animation.has_value());
    EXPECT_EQ(m.status, "VORLIN_InvalidTime");
}

TEST(Previews, DrawingThreadsReadWhilePreviewsArePublished) {
    Model m = model();
    std::vector<vorlin_document::image_store::SharedPreview> made;
    for (int i = 0; i < 4; ++i) {
        auto image = m.images.insert(vorlin_document::testing::image_files::png(8 + 2 * i, 6));
        ASSERT_TRUE(image);
        auto half = std::make_shared<const vorlin_document::image_store::Bytes>(
            vorlin_document::testing::image_files::png(4 + i, 3));
        auto preview = std::make_shared<const vorlin_document::image_store::ImagePreview>(
            vorlin_document::image_store::ImagePreview{half, 1});
        ASSERT_TRUE(m.images.set_preview((*image)->key, preview));
    }
    auto table = m.previews;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> seen{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                std::shared_lock guard(table->lock);
                std::size_t bytes = 0;
                for (const auto& [key, preview] : table->previews) bytes += preview->bytes->size();
                seen.store(std::max(seen.load(), table->previews.size()));
                (void)bytes;
            }
        });
    }
    for (int round = 0; round < 50; ++round) m.publish_previews();
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(table->previews.size(), 4u);
    EXPECT_LE(seen.load(), 4u);
}

}  // namespace
