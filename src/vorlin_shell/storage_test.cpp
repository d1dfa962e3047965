// Opening and saving document files: whole-file reads and their limits, lazy and eager opens,
// files of a later version, damaged files, older files with their layer-name side files, and
// saves through the paged writer.
#include "vorlin_shell/storage.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/names.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_folder.hpp"
#include "vorlin_foundation/thread.hpp"
#include "vorlin_shell/legacy_names.hpp"

namespace vorlin_shell::storage {
namespace {

namespace fs = std::filesystem;
using vorlin_document::names::Document;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::bytes::Bytes;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeSpec;

using vorlin_foundation::test_folder::write_file;

struct Folder : vorlin_foundation::test_folder::TestFolder {
    Folder() : TestFolder("orrel_storage_test") {}
};

Bytes read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Node rectangle(std::uint64_t id) {
    NodeSpec spec;
    spec.id = id;
    spec.local_bounds = {0, 0, 10, 10};
    auto node = Node::create(spec);
    if (!node) vorlin_foundation::fatal("test node refused");
    return *node;
}

Document page_of(std::initializer_list<std::uint64_t> ids) {
    std::vector<Node> nodes;
    for (const auto id : ids) nodes.push_back(rectangle(id));
    Document d;
    d.scene = vorlin_document::testing::scene_of(std::move(nodes));
    d.camera = *vorlin_foundation::camera::Camera::create(0, 0, 1, 800, 600);
    return d;
}

// A paged file of two pages: page 1 (ids 1, 2, named) and page 2 (id 3).
Bytes two_pages() {
    Document first = page_of({1, 2});
    first.names = {{1, "Card"}};
    const Document second = page_of({3});
    const std::vector<PageView> views{PageView::of(first, 1, "Cover"), PageView::of(second, 2, "Back")};
    auto bytes = vorlin_document::paged::encode_paged(views, 1, {});
    if (!bytes) vorlin_foundation::fatal("test document refused: " + bytes.error().to_string());
    return std::move(*bytes);
}

// The value VORLIN_PAGE_LAZY has for the test; none: unset.
std::optional<std::string> page_lazy;
std::optional<std::string> lookup(std::string_view name) {
    if (name == "VORLIN_PAGE_LAZY") return page_lazy;
    return std::nullopt;
}
struct PageLazy {
    explicit PageLazy(std::optional<std::string> value) {
        page_lazy = std::move(value);
        vorlin_foundation::env::set_lookup(&lookup);
    }
    ~PageLazy() {
        vorlin_foundation::env::set_lookup(nullptr);
        page_lazy.reset();
    }
};

TEST(ReadFile, FormsBySize) {
    Folder f;
    struct Case {
        const char* name;
        std::size_t size;
        FileBytes::Form form;
    };
    const Case cases[] = {
        {"empty", 0, FileBytes::Form::Empty},
        {"one byte", 1, FileBytes::Form::Heap},
        {"just under 1 MiB", 1'048'575, FileBytes::Form::Heap},
        {"1 MiB", 1'048'576, FileBytes::Form::Mapped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes content(c.size);
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
        write_file(f.file("file"), content);
        auto bytes = read_file(f.file("file"));
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ(bytes->form(), c.form);
        EXPECT_TRUE(std::ranges::equal(bytes->bytes(), content));
        FileBytes moved = std::move(*bytes);
        EXPECT_EQ(moved.form(), c.form);
        EXPECT_EQ(moved.size(), c.size);
    }
}

TEST(ReadFile, RefusesAFileAboveTheLimitBeforeReadingIt) {
    Folder f;
    const std::string path = f.file("sparse");
    { std::ofstream(path).put('x'); }
    fs::resize_file(path, 11'477'130'865);
    auto bytes = read_file(path);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "VORLIN_Capacity");

    auto missing = read_file(f.file("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(OpenLoaded, LazyUnlessTheSwitchIsExactlyZero) {
    Folder f;
    const std::string path = f.file("Plans.orrel");
    write_file(path, two_pages());
    struct Case {
        const char* name;
        std::optional<std::string> value;
        bool lazy;
    };
    const Case cases[] = {
        {"unset", std::nullopt, true}, {"0", "0", false},         {"00", "00", true},
        {"false", "false", true},      {"empty", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageLazy lazy(c.value);
        auto opened = open_loaded(path);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(opened->verifying.has_value(), c.lazy);
        EXPECT_FALSE(opened->newer);
        EXPECT_EQ(opened->names.kind, NamesNote::Kind::None);
        ASSERT_EQ(opened->document.pages.size(), 2u);
        EXPECT_EQ(opened->document.pages[1].is_stored(), c.lazy) << "hidden pages stay encoded when lazy";
        if (opened->verifying) {
            EXPECT_TRUE(opened->verifying->passed());
        }
    }
}

TEST(OpenLoaded, AFileOfALaterVersionOpensLazilyWithTheNote) {
    Folder f;
    const std::string path = f.file("Newer.orrel");
    Bytes bytes = two_pages();
    bytes[6] = '1';
    bytes[7] = '3';
    vorlin_document::testing::seal(bytes);
    write_file(path, bytes);
    auto opened = open_loaded(path);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(opened->verifying);
    EXPECT_TRUE(opened->verifying->passed());
    ASSERT_TRUE(opened->newer);
    EXPECT_EQ(opened->newer->to_string(),
              "made by a newer Orrel (file version 13; this build reads up to 12): update Orrel to open it");
}

TEST(OpenLoaded, ADamagedChecksumOpensAndFailsVerification) {
    Folder f;
    const std::string path = f.file("Damaged.orrel");
    Bytes bytes = two_pages();
    bytes.back() ^= 0x5a;
    write_file(path, bytes);
    auto opened = open_loaded(path);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(opened->verifying);
    EXPECT_FALSE(opened->verifying->passed());
    EXPECT_FALSE(opened->verifying->passed()) << "asking again gives the same answer";

    // Eager, the checksum is checked during the decode.
    PageLazy eager("0");
    auto whole = open_loaded(path);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), "VORLIN_Checksum");
}

TEST(OpenLoaded, AnEmptyFileFailsInTheOlderFormatDecoder) {
    Folder f;
    write_file(f.file("Empty.orrel"), std::string_view());
    auto opened = open_loaded(f.file("Empty.orrel"));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "VORLIN_InvalidDocument");
}

TEST(Verifying, ChecksOnTheCallingThreadWhenNoWorkerStarts) {
    const Bytes good = two_pages();
    Bytes bad = good;
    bad[40] ^= 1;
    vorlin_foundation::thread::set_spawn_refused(true);
    const auto passed = Verifying::start(FileBytes(good));
    const auto failed = Verifying::start(FileBytes(bad));
    vorlin_foundation::thread::set_spawn_refused(false);
    EXPECT_EQ(passed.outcome(), std::optional(true)) << "settled before start returned";
    EXPECT_TRUE(passed.passed());
    EXPECT_FALSE(failed.passed());
}

TEST(DecodeBytes, EagerAndLazyFromMemory) {
    const Bytes bytes = two_pages();
    auto whole = decode_paged_bytes(bytes);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_FALSE(whole->verifying);
    EXPECT_FALSE(whole->document.pages[1].is_stored());

    auto lazy = decode_loaded_bytes(bytes);
    ASSERT_TRUE(lazy) << lazy.error();
    EXPECT_FALSE(lazy->verifying) << "verified during the load";
    EXPECT_TRUE(lazy->document.pages[1].is_stored());

    {
        PageLazy eager("0");
        auto whole_again = decode_loaded_bytes(bytes);
        ASSERT_TRUE(whole_again) << whole_again.error();
        EXPECT_FALSE(whole_again->document.pages[1].is_stored()) << "VORLIN_PAGE_LAZY=0 decodes every page";
    }

    Bytes damaged = bytes;
    damaged.back() ^= 1;
    auto refused = decode_loaded_bytes(damaged);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "VORLIN_Checksum");
}

TEST(DecodeBytes, ClashingIdsAcrossPagesAreRenumbered) {
    Document first = page_of({1, 2});
    Document second = page_of({2, 3});
    second.names = {{3, "Kept name"}};
    const std::vector<PageView> views{PageView::of(first, 1, "A"), PageView::of(second, 2, "B")};
    auto bytes = vorlin_document::paged::encode_paged(views, 1, {});
    ASSERT_TRUE(bytes);
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "lazy" : "eager");
        auto opened = lazy ? decode_loaded_bytes(*bytes) : decode_paged_bytes(*bytes);
        ASSERT_TRUE(opened) << opened.error();
        const auto& pages = opened->document.pages;
        ASSERT_TRUE(pages[1].decoded) << "the clashing page is decoded to be renumbered";
        std::vector<std::uint64_t> ids;
        for (const auto& node : pages[1].decoded->scene.nodes()) ids.push_back(node.id());
        EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 5}));
        EXPECT_EQ(pages[1].decoded->names, (vorlin_document::names::LayerNames{{5, "Kept name"}}));
    }
}

TEST(LegacyNamesPath, BesideTheDocument) {
    struct Case {
        const char* path;
        const char* side;
    };
    const Case cases[] = {
        {"/tmp/Plans.orrel", "/tmp/Plans.orrel.names"},
        {"Plans.orrel", "Plans.orrel.names"},
        {"dir/Plans.orrel/", "dir/Plans.orrel.names"},
        {"/", "/.names"},
        {"", ".names"},
        {"dir/..", "dir/../.names"},
    };
    for (const auto& c : cases) EXPECT_EQ(legacy_names_path(c.path), c.side) << c.path;
}

TEST(LegacyNames, LinesThatParseAndLinesThatAreSkipped) {
    const std::string long_name(257, 'n');
    const std::string longest(256, 'n');
    struct Case {
        const char* name;
        std::string text;
        std::map<std::uint64_t, std::string> names;
    };
    const std::vector<Case> cases = {
        {"plus sign", "+5\tTitle\n", {{5, "Title"}}},
        {"minus sign", "-5\tTitle\n", {}},
        {"lone plus", "+\tTitle\n", {}},
        {"inner space", "1 2\tTitle\n", {}},
        {"trailing space in the id", "5 \tTitle\n", {}},
        {"no tab", "5 Title\n", {}},
        {"empty id", "\tTitle\n", {}},
        {"name trimmed", "7\t  Name \u3000\n", {{7, "Name"}}},
        {"second tab", "7\ta\tb\n", {}},
        {"257 characters", "7\t" + long_name + "\n", {}},
        {"256 characters", "7\t" + longest + "\n", {{7, longest}}},
        {"empty name", "7\t   \n", {}},
        {"control character", "7\ta\x01z\n", {}},
        {"carriage return", "5\tTitle\r\n7\tName\r\n", {{5, "Title"}, {7, "Name"}}},
        {"no node", "6\tNobody\n", {}},
        {"last wins", "5\tOne\n5\tTwo\n", {{5, "Two"}}},
        {"largest id", "18446744073709551615\tTop\n", {{18446744073709551615ull, "Top"}}},
        {"past 64 bits", "18446744073709551616\tOver\n", {}},
        {"no final line feed", "5\tTitle", {{5, "Title"}}},
    };
    const auto is_node = [](std::uint64_t id) { return id != 6; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_legacy_names(c.text, is_node), c.names);
    }
}

TEST(LegacyNames, StopsBeforeTheNamesPass32MiB) {
    const std::string name(256, 'n');
    std::string text;
    const std::uint64_t fit = max_side_name_bytes / name.size();
    for (std::uint64_t id = 1; id <= fit + 2; ++id) text += std::to_string(id) + "\t" + name + "\n";
    const auto names = parse_legacy_names(text, [](std::uint64_t) { return true; });
    EXPECT_EQ(names.size(), fit);
    EXPECT_EQ(names.rbegin()->first, fit);
}

// An older document (a scene format before the named container) with nodes 5 and 7.
struct Older {
    Folder f;
    std::string path = f.file("Plans.orrel");
    std::string side = f.file("Plans.orrel.names");
    Bytes original;
    Older() {
        const Document d = page_of({5, 7});
        auto bytes = vorlin_document::codec::encode_document(d.scene, d.camera, d.policy);
        if (!bytes) vorlin_foundation::fatal("test document refused");
        original = *bytes;
        write_file(path, original);
    }
};

TEST(OpenOlder, SideFileNamesMoveInAndTheFileBecomesPaged) {
    Older o;
    const std::string long_name(257, 'x');
    write_file(o.side, "+5\tTitle\n-5\tX\n7\t  Name  \n7\t" + long_name + "\n");
    auto opened = open_loaded(o.path);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->names.kind, NamesNote::Kind::Moved);
    EXPECT_FALSE(opened->verifying) << "older files are decoded whole";
    ASSERT_EQ(opened->document.pages.size(), 1u);
    EXPECT_EQ(opened->document.pages[0].name, "Page 1");
    EXPECT_EQ(opened->document.pages[0].decoded->names,
              (vorlin_document::names::LayerNames{{5, "Title"}, {7, "Name"}}));
    EXPECT_FALSE(fs::exists(o.side));
    EXPECT_TRUE(has_paged_magic(read(o.path)));

    // Opened again, the names come from the file itself.
    auto again = open_loaded(o.path);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->names.kind, NamesNote::Kind::None);
    ASSERT_TRUE(again->document.pages[0].decoded);
    EXPECT_EQ(again->document.pages[0].decoded->names.at(5), "Title");
}

TEST(OpenOlder, AnEmptySideFileStillRewritesTheFile) {
    Older o;
    write_file(o.side, std::string_view());
    auto opened = open_paged(o.path);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->names.kind, NamesNote::Kind::Moved);
    EXPECT_FALSE(fs::exists(o.side));
    EXPECT_TRUE(has_paged_magic(read(o.path)));
}

TEST(OpenOlder, ASideFileThatIsNotUtf8IsIgnored) {
    Older o;
    write_file(o.side, "5\tTi\xfftle\n");
    auto opened = open_paged(o.path);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->names.kind, NamesNote::Kind::None);
    EXPECT_TRUE(opened->document.pages[0].decoded->names.empty());
    EXPECT_TRUE(fs::exists(o.side));
    EXPECT_EQ(read(o.path), o.original) << "the older file is not rewritten";
}

TEST(OpenOlder, ARewriteThatFailsLeavesTheNamesPending) {
    Older o;
    write_file(o.side, "5\tTitle\n");
    // The next tickets' temporary names are taken by folders, which no save can replace.
    const std::uint64_t next = SaveTicket::take().value + 1;
    for (std::uint64_t t = next; t < next + 8; ++t) {
        fs::create_directory(o.f.dir / (".Plans.orrel." + std::to_string(::getpid()) + "." + std::to_string(t) + ".tmp"));
    }
    auto opened = open_paged(o.path);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->names.kind, NamesNote::Kind::Pending);
    EXPECT_EQ(opened->names.error, "File exists");
    EXPECT_EQ(opened->document.pages[0].decoded->names.at(5), "Title") << "the names are in the document";
    EXPECT_EQ(read(o.path), o.original);
    EXPECT_TRUE(fs::exists(o.side));
}

TEST(OpenOlder, NoSideFileLeavesTheFileAlone) {
    Older o;
    auto opened = open_paged(o.path);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->names.kind, NamesNote::Kind::None);
    EXPECT_EQ(read(o.path), o.original);
}

TEST(OpenOlder, TheNamedContainerKeepsItsNamesInside) {
    Folder f;
    const std::string path = f.file("Named.orrel");
    Document d = page_of({5});
    d.names = {{5, "Inside"}};
    auto bytes = vorlin_document::names::encode_named_with_exports(d.scene, d.camera, d.policy, d.names, d.components);
    ASSERT_TRUE(bytes);
    write_file(path, *bytes);
    write_file(f.file("Named.orrel.names"), "5\tOutside\n");
    auto opened = open_paged(path);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->names.kind, NamesNote::Kind::None);
    EXPECT_EQ(opened->document.pages[0].decoded->names.at(5), "Inside");
    EXPECT_TRUE(fs::exists(f.file("Named.orrel.names")));
}

TEST(SaveDocument, WritesAFileThatOpensAgainAndRemovesTheSideFile) {
    Folder f;
    const std::string path = f.file("Saved.orrel");
    write_file(f.file("Saved.orrel.names"), "1\tOld\n");
    Document d = page_of({1, 2});
    d.names = {{2, "Second"}};
    const std::vector<PageView> views{PageView::of(d, 1, "Only")};
    const vorlin_document::image_store::ImageStore images;
    const vorlin_variables::store::Variables variables;
    const vorlin_history::History history;
    const vorlin_behavior::library::Library library;
    const vorlin_document::extensions::Extensions extensions;
    const PagedStores stores{&images, &variables, &history, &library, &extensions};

    const SaveTicket earlier = SaveTicket::take();
    const SaveTicket later = SaveTicket::take();
    auto saved = save_document(path, views, 1, stores, later);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_FALSE(*saved);
    EXPECT_FALSE(fs::exists(f.file("Saved.orrel.names")));
    const Bytes written = read(path);

    write_file(f.file("Saved.orrel.names"), "1\tOld\n");
    auto superseded = save_document(path, views, 1, stores, earlier);
    ASSERT_TRUE(superseded) << superseded.error();
    EXPECT_TRUE(*superseded);
    EXPECT_FALSE(fs::exists(f.file("Saved.orrel.names"))) << "removed also when superseded";
    EXPECT_EQ(read(path), written);

    auto opened = open_loaded(path);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_EQ(opened->document.pages.size(), 1u);
    EXPECT_EQ(opened->document.pages[0].name, "Only");
    ASSERT_TRUE(opened->document.pages[0].decoded);
    EXPECT_EQ(opened->document.pages[0].decoded->names.at(2), "Second");

    const auto missing = save_document("/", views, 1, stores, SaveTicket::take());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "missing file name");
}

}  // namespace
}  // namespace vorlin_shell::storage
