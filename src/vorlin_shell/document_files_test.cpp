// The model's document on disk: opened through the storage lazily or whole, with the statuses of
// newer, damaged and older files, and saved back with its hidden pages, names, history and kept
// permission bits.
#include "vorlin_shell/document_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_folder.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace vorlin_shell::model::files {
namespace {

namespace fs = std::filesystem;
using vorlin_document::names::Document;
using vorlin_document::pages_chunk::PageView;
using vorlin_foundation::bytes::Bytes;

using vorlin_foundation::test_folder::write_file;

struct Folder : vorlin_foundation::test_folder::TestFolder {
    Folder() : TestFolder("orrel_document_files_test") {}
};


Document page_of(std::vector<Node> nodes) {
    Document d;
    d.scene = vorlin_document::testing::scene_of(std::move(nodes));
    d.camera = testing::view();
    return d;
}

// Two pages: "Cover" (layers 1 to 3, layer 1 named "Card") and "Back" (layer 10 named "Hidden").
Bytes two_pages(std::uint64_t active = 1) {
    Document cover = page_of({testing::make_node(1, std::nullopt, NodeKind::Rectangle, testing::rect(0, 0, 100, 100)),
                              testing::make_node(2, std::nullopt, NodeKind::Rectangle, testing::rect(200, 0, 300, 100)),
                              testing::make_node(3, std::nullopt, NodeKind::Rectangle, testing::rect(400, 0, 500, 100))});
    cover.names = {{1, "Card"}};
    Document back = page_of({testing::make_node(10, std::nullopt, NodeKind::Rectangle, testing::rect(0, 0, 50, 50))});
    back.names = {{10, "Hidden"}};
    const std::vector<PageView> views{PageView::of(cover, 1, "Cover"), PageView::of(back, 2, "Back")};
    auto bytes = vorlin_document::paged::encode_paged(views, active, {});
    if (!bytes) vorlin_foundation::fatal("test document refused: " + bytes.error().to_string());
    return std::move(*bytes);
}

ModelSettings settings() {
    ModelSettings s;
    s.services = file_services();
    return s;
}

std::optional<std::string> eager(std::string_view name) {
    if (name == "VORLIN_PAGE_LAZY") return std::string("0");
    return std::nullopt;
}

TEST(DocumentFiles, OpensEditsSavesAndOpensAgainWithEveryPage) {
    for (const bool lazy : {true, false}) {
        SCOPED_TRACE(lazy ? "lazy" : "eager");
        if (!lazy) vorlin_foundation::env::set_lookup(&eager);
        Folder f;
        const std::string path = f.file("Plans.orrel");
        write_file(path, two_pages());
        auto m = Model::open(path, settings());
        ASSERT_TRUE(m) << m.error();
        EXPECT_EQ(m->status, "Opened");
        EXPECT_EQ(m->verifying.has_value(), lazy);
        EXPECT_EQ(m->page_names(), (std::vector<std::pair<std::uint64_t, std::string>>{{1, "Cover"}, {2, "Back"}}));
        EXPECT_EQ(m->layer_name(1), std::optional<std::string_view>("Card"));

        ASSERT_TRUE(m->rename_layer(2, "Button"));
        EXPECT_TRUE(m->content_unsaved());
        ASSERT_TRUE(m->save()) << m->status;
        EXPECT_EQ(m->status, "Saved " + path);
        EXPECT_FALSE(m->content_unsaved());
        ASSERT_TRUE(m->last_save_ticket);

        auto again = storage::open_paged(path);
        ASSERT_TRUE(again) << again.error();
        const auto& pages = again->document.pages;
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].decoded->names, (vorlin_document::names::LayerNames{{1, "Card"}, {2, "Button"}}));
        EXPECT_EQ(pages[1].name, "Back");
        EXPECT_EQ(pages[1].decoded->names, (vorlin_document::names::LayerNames{{10, "Hidden"}}))
            << "a hidden page keeps its names";
        vorlin_foundation::env::set_lookup(nullptr);
    }
}

TEST(DocumentFiles, ASavedDocumentKeepsItsPermissionBits) {
    Folder f;
    const std::string path = f.file("Private.orrel");
    write_file(path, two_pages());
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    auto m = Model::open(path, settings());
    ASSERT_TRUE(m) << m.error();
    ASSERT_TRUE(m->save()) << m->status;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(DocumentFiles, AFileOfALaterVersionOpensReadOnly) {
    Folder f;
    const std::string path = f.file("Newer.orrel");
    Bytes bytes = two_pages();
    bytes[6] = '1';
    bytes[7] = '3';
    vorlin_document::testing::seal(bytes);
    write_file(path, bytes);
    auto m = Model::open(path, settings());
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->read_only, ReadOnly::Newer);
    EXPECT_EQ(m->status, "Opened " + path +
                             ": made by Orrel file version 13; this build reads up to 12 — opened read-only; update "
                             "Orrel to edit");
    EXPECT_FALSE(m->save());
}

TEST(DocumentFiles, ADamagedFileOpensAndBecomesReadOnlyOnceVerified) {
    Folder f;
    const std::string path = f.file("Damaged.orrel");
    Bytes bytes = two_pages();
    bytes.back() ^= 0x11;
    write_file(path, bytes);
    auto m = Model::open(path, settings());
    ASSERT_TRUE(m) << m.error();
    m->settle_verification(true);
    EXPECT_EQ(m->read_only, ReadOnly::Damaged);
    EXPECT_EQ(m->status, "Opened " + path +
                             ": the file is damaged (its checksum does not match) — opened read-only; Save As keeps "
                             "what opened");
    const auto before = fs::last_write_time(path);
    EXPECT_FALSE(m->save());
    EXPECT_EQ(fs::last_write_time(path), before) << "nothing written";
}

TEST(DocumentFiles, AnOlderFileWithASideFileShowsTheMove) {
    Folder f;
    const std::string path = f.file("Old.orrel");
    const Document d = page_of({testing::make_node(5, std::nullopt, NodeKind::Rectangle, testing::rect(0, 0, 9, 9))});
    auto bytes = vorlin_document::codec::encode_document(d.scene, d.camera, d.policy);
    ASSERT_TRUE(bytes);
    write_file(path, *bytes);
    std::ofstream(f.file("Old.orrel.names")) << "5\tTitle\n";
    auto m = Model::open(path, settings());
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->status, "Opened; layer names moved into the document");
    EXPECT_EQ(m->layer_name(5), std::optional<std::string_view>("Title"));
}

TEST(DocumentFiles, HiddenPagesDecodeThroughTheStorage) {
    Folder f;
    const std::string path = f.file("Plans.orrel");
    write_file(path, two_pages());
    auto opened = storage::open_loaded(path);
    ASSERT_TRUE(opened) << opened.error();
    auto loaded = loaded_document(std::move(*opened), path);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_EQ(loaded->pages.size(), 2u);
    ASSERT_TRUE(loaded->pages[1].stored);
    auto parts = pages::shelf::decode_page(2, loaded->pages[1].stored, EditPolicy{}, "test");
    ASSERT_TRUE(parts) << parts.error();
    EXPECT_TRUE((*parts)->scene.node(10));
}

}  // namespace
}  // namespace vorlin_shell::model::files
