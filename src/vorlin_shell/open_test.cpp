// A loaded document made a model and written back: the active page, read-only files, the saved
// state, the page-summaries mark, background decoding of hidden pages. The page decoder and
// checksum threads run here, so this binary also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "vorlin_document/testing/image_files.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_shell/pages_testing.hpp"

namespace {

using namespace std::chrono_literals;
using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_shell::model::pages::shelf::StoredPage;

LoadedPage decoded(std::uint64_t id) {
    LoadedPage p;
    p.id = id;
    p.name = "Page " + std::to_string(id);
    p.scene = page();
    p.camera = view();
    return p;
}

LoadedPage encoded(std::uint64_t id) {
    LoadedPage p;
    p.id = id;
    p.name = "Page " + std::to_string(id);
    p.stored = vorlin_shell::model::pages::testing::stored_page(page(), id);
    return p;
}

LoadedDocument document(std::vector<LoadedPage> pages, std::uint64_t active) {
    LoadedDocument d;
    d.path = "/tmp/doc.orrel";
    d.pages = std::move(pages);
    d.active_page = active;
    d.names = {{1, "Card"}};
    return d;
}

// Writes the file's bytes as the storage writer would, to a real file.
struct Disk {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "orrel_open_test.orrel";
    int writes = 0;

    Disk() { std::ofstream(file) << "original"; }
    ~Disk() { std::filesystem::remove(file); }
    std::string bytes() const {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    Services services(bool flag_back = false, std::string fails = {}) {
        Services s = inert_services();
        s.save_document = [this, flag_back, fails](Model&, const Services::SaveRequest& request)
            -> std::expected<bool, std::string> {
            if (!fails.empty()) return std::unexpected(fails);
            ++writes;
            std::ofstream(request.path) << "written";
            return flag_back;
        };
        return s;
    }
};

ModelSettings with(Services s) {
    ModelSettings settings;
    settings.services = std::move(s);
    return settings;
}

TEST(Open, AnActivePageThatIsMissingOrStillEncodedIsRefused) {
    auto missing = Model::from_loaded(document({decoded(1)}, 7), {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The document has no active page");
    auto kept = Model::from_loaded(document({decoded(1), encoded(2)}, 2), {});
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error(), "The active page was not decoded");

    auto m = Model::from_loaded(document({decoded(1)}, 1), {});
    ASSERT_TRUE(m);
    auto again = m->readopt(document({decoded(1)}, 9));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "the document has no active page");
}

TEST(Open, ADocumentBecomesAnEditableModelWithItsNamesAndMessage) {
    auto m = Model::from_loaded(document({decoded(1), decoded(2)}, 2), {});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, "Opened");
    EXPECT_EQ(m->read_only, ReadOnly::Editable);
    EXPECT_EQ(m->layer_name(1), "Card");
    EXPECT_EQ(m->shelf.order(), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_FALSE(m->content_unsaved());

    auto pending = document({decoded(1)}, 1);
    pending.migration = LoadedDocument::Migration::Pending;
    pending.migration_note = "names.json";
    auto p = Model::from_loaded(std::move(pending), {});
    EXPECT_EQ(p->status, "Opened; layer names will move into the document on save (names.json)");
    auto moved = document({decoded(1)}, 1);
    moved.migration = LoadedDocument::Migration::Moved;
    EXPECT_EQ(Model::from_loaded(std::move(moved), {})->status, "Opened; layer names moved into the document");
}

TEST(Open, ANewerFileIsReadOnlyAndItsBytesStayUnwritten) {
    Disk disk;
    auto doc = document({decoded(1)}, 1);
    doc.path = disk.file.string();
    doc.newer = true;
    doc.version_found = 9;
    doc.version_read = 4;
    auto m = Model::from_loaded(std::move(doc), with(disk.services()));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->read_only, ReadOnly::Newer);
    EXPECT_EQ(m->status, "Opened " + disk.file.string() +
                             ": made by Orrel file version 9; this build reads up to 4 — opened read-only; update Orrel "
                             "to edit");
    EXPECT_EQ(m->write_document(false), 2);
    EXPECT_EQ(m->status, "made by Orrel file version 9; this build reads up to 4 — opened read-only; update Orrel to edit");
    EXPECT_EQ(disk.writes, 0);
    EXPECT_EQ(disk.bytes(), "original");
}

TEST(Write, SavedClearsUnsavedContentAndARenameSetsItAgain) {
    Disk disk;
    auto doc = document({decoded(1)}, 1);
    doc.path = disk.file.string();
    auto m = Model::from_loaded(std::move(doc), with(disk.services()));
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->rename_layer(2, "Other"));
    EXPECT_TRUE(m->content_unsaved());
    EXPECT_EQ(m->write_document(false), 0);
    EXPECT_EQ(m->status, "Saved " + disk.file.string());
    EXPECT_FALSE(m->content_unsaved());
    EXPECT_EQ(disk.bytes(), "written");
    ASSERT_TRUE(m->rename_layer(2, "Again"));
    EXPECT_TRUE(m->content_unsaved());
}

TEST(Write, TheWritersFlagAndItsFailuresComeBackAsResults) {
    Disk disk;
    auto flagged = Model::from_loaded(document({decoded(1)}, 1), with(disk.services(true)));
    ASSERT_TRUE(flagged->rename_layer(2, "x"));
    flagged->status = "kept";
    EXPECT_EQ(flagged->write_document(true), 1);
    EXPECT_EQ(flagged->status, "kept");
    EXPECT_TRUE(flagged->content_unsaved());

    auto failing = Model::from_loaded(document({decoded(1)}, 1), with(disk.services(false, "disk full")));
    EXPECT_EQ(failing->write_document(false), 2);
    EXPECT_EQ(failing->status, "Save failed: disk full");
}

TEST(Write, ADamagedFileFoundBeforeWritingIsNotWritten) {
    Disk disk;
    auto doc = document({decoded(1), encoded(2)}, 1);
    doc.path = disk.file.string();
    doc.verifying = vorlin_shell::storage::Verifying::start({0}, [](std::span<const std::uint8_t>) { return false; });
    auto m = Model::from_loaded(std::move(doc), with(disk.services()));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->write_document(false), 2);
    EXPECT_EQ(m->read_only, ReadOnly::Damaged);
    EXPECT_EQ(m->status, "the file is damaged (its checksum does not match) — opened read-only; Save As keeps what opened");
    EXPECT_EQ(disk.bytes(), "original");
}

TEST(Open, TheDocumentsImagesExtensionsAndExportSettingsBecomeTheModels) {
    LoadedDocument doc = document({decoded(1)}, 1);
    const auto image = doc.images.insert(vorlin_document::testing::image_files::png(4, 3));
    ASSERT_TRUE(image);
    ASSERT_TRUE(doc.extensions.set("connectors", "9 1 2 0 auto auto straight 00 1 0"));
    const vorlin_shell::timeline::ExportSetting png{vorlin_document::exports::ExportFormat::Png,
                                                    vorlin_document::exports::ExportConstraint::of_scale(2), "@2x",
                                                    true};
    doc.export_settings = {{1, {png}}};
    auto m = Model::from_loaded(std::move(doc), {});
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->images.contains((*image)->key));
    EXPECT_EQ(m->extension("connectors"), "9 1 2 0 auto auto straight 00 1 0");
    EXPECT_EQ(m->export_settings.at(1).front(), png);
    EXPECT_FALSE(m->content_unsaved());

    // Adopting the file again takes its images, not its extensions.
    LoadedDocument again = document({decoded(1)}, 1);
    ASSERT_TRUE(again.images.insert(vorlin_document::testing::image_files::png(8, 8)));
    ASSERT_TRUE(m->readopt(std::move(again)));
    EXPECT_FALSE(m->images.contains((*image)->key));
    EXPECT_EQ(m->images.images().size(), 1u);
    EXPECT_EQ(m->extension("connectors"), "9 1 2 0 auto auto straight 00 1 0");
}

TEST(Open, OnlyAFileWithoutPageSummariesIsMarkedForThem) {
    const std::string suffix =
        "; saved before page summaries, so every page decoded: the next save writes them and it opens faster after";
    const auto verified = [] {
        return vorlin_shell::storage::Verifying::start({1}, [](std::span<const std::uint8_t>) { return true; });
    };
    auto without = document({decoded(1), decoded(2)}, 1);
    without.page_summaries = false;
    without.verifying = verified();
    auto a = Model::from_loaded(std::move(without), {});
    EXPECT_TRUE(a->lacks_page_summaries);
    EXPECT_EQ(a->status, "Opened" + suffix);

    // A lazily opened one-page file with summaries has nothing encoded either, and is not marked.
    auto one_page = document({decoded(1)}, 1);
    one_page.verifying = verified();
    auto b = Model::from_loaded(std::move(one_page), {});
    EXPECT_FALSE(b->lacks_page_summaries);
    EXPECT_EQ(b->status, "Opened");
}

TEST(Open, HiddenPagesDecodeInTheBackgroundAndSettleOnAFrame) {
    Services s = inert_services();
    s.decode_stored_page = [](vorlin_shell::model::pages::shelf::PageKey, const std::shared_ptr<const StoredPage>&,
                              const EditPolicy&, std::string_view) -> vorlin_shell::model::pages::shelf::DecodeOutcome {
        return std::make_shared<vorlin_shell::model::pages::shelf::PageParts>();
    };
    auto m = Model::from_loaded(document({decoded(1), encoded(2), encoded(3)}, 1), with(s));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->shelf.slots.size(), 3u);
    const auto decoded_at = [&](std::size_t i) { return m->shelf.slots[i].shelved->parts_if_decoded() != nullptr; };
    for (int i = 0; i < 2000; ++i) {
        m->prepare_frame();
        if (decoded_at(1) && decoded_at(2)) break;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(decoded_at(1));
    EXPECT_TRUE(decoded_at(2));
    // Decoded in the background: no decode on demand, and the kept encodings are released.
    EXPECT_TRUE(m->shelf.decode_log->ids().empty());
    EXPECT_EQ(m->shelf.background_decoded, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_FALSE(m->shelf.slots[1].shelved->stored());
}

TEST(Open, DroppingTheModelWhileAPageDecodesReturnsAtOnce) {
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto decoded_pages = std::make_shared<std::atomic<int>>(0);
    Services s = inert_services();
    s.decode_stored_page = [gate, decoded_pages](vorlin_shell::model::pages::shelf::PageKey,
                                                 const std::shared_ptr<const StoredPage>&, const EditPolicy&,
                                                 std::string_view) -> vorlin_shell::model::pages::shelf::DecodeOutcome {
        if (decoded_pages->fetch_add(1) == 1) {
            while (!gate->load()) std::this_thread::sleep_for(1ms);
        }
        return std::make_shared<vorlin_shell::model::pages::shelf::PageParts>();
    };
    {
        auto m = Model::from_loaded(
            document({decoded(1), encoded(2), encoded(3), encoded(4), encoded(5), encoded(6)}, 1), with(s));
        ASSERT_TRUE(m);
        for (int i = 0; i < 2000 && decoded_pages->load() < 2; ++i) std::this_thread::sleep_for(1ms);
    }  // dropped while the second hidden page decodes
    gate->store(true);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(decoded_pages->load(), 2);
}

}  // namespace
