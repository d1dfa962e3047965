// The paged file as a whole: the writer's chunk order, image selection and refusals, kept chunks
// written back byte for byte, lazy and eager reads, newer files with their notice, the reader's
// order of failures, component aliases, and seeded whole-document round trips.
#include "vorlin_document/paged.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/pages_chunk.hpp"
#include "vorlin_document/sha256.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/image_files.hpp"
#include "vorlin_document/testing/older_forms.hpp"
#include "vorlin_document/testing/random_components.hpp"
#include "vorlin_document/testing/scene_bytes.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_history/codec.hpp"
#include "vorlin_history/testing/histories.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_document::paged {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::bytes::load_u32;
using vorlin_foundation::bytes::load_u64;
namespace test_seed = vorlin_foundation::test_seed;
using vorlin_foundation::camera::Camera;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct Page {
    names::Scene scene;
    names::LayerNames names;
    names::Components components;
    exports::ExportMap exports;
    std::string name;
    std::uint64_t id = 0;
    Camera camera = *Camera::create(10, 20, 1, 800, 600);
    std::shared_ptr<const StoredPage> stored;

    PageView view() const {
        PageView v;
        v.name = name;
        v.scene = &scene;
        v.names = &names;
        v.components = &components;
        v.exports = &exports;
        v.id = id;
        v.camera = camera;
        v.stored = stored;
        return v;
    }
};

Page random_page(testing::RandomPage& random, std::uint64_t id, std::size_t nodes, bool images = false,
                 const std::vector<std::pair<vorlin_scene::image::ImageKey, vorlin_scene::image::ImageSize>>& pool = {}) {
    Page p;
    testing::PageParts parts;
    parts.nodes = nodes;
    parts.images = images;
    parts.image_pool = pool;
    p.scene = random.scene(parts);
    p.components = testing::random_components(random, p.scene);
    for (const auto& node : p.scene.nodes()) {
        if (random.chance(30)) p.names[node.id()] = testing::random_component_name(random);
    }
    p.name = testing::random_component_name(random);
    p.id = id;
    p.camera = random.camera();
    return p;
}

std::vector<PageView> views_of(const std::deque<Page>& pages) {
    std::vector<PageView> views;
    for (const auto& p : pages) views.push_back(p.view());
    return views;
}

// The page data a loaded page encodes to, decoded or stored.
Bytes data_of(const LoadedPage& page) {
    if (page.stored) return *page.stored->bytes;
    const auto& d = *page.decoded;
    return names::encode_named_with_exports(d.scene, d.camera, d.policy, d.names, d.components, d.exports).value();
}

Bytes data_of(const Page& page) { return *pages_chunk::encode_page_fresh(page.view()).value().data; }

vorlin_history::Key digest(std::span<const std::uint8_t> bytes) { return sha256::sha256(bytes); }

// Stores holding something of every kind; the history references `image`.
struct Stores {
    image_store::ImageStore images;
    vorlin_variables::store::Variables variables;
    vorlin_history::History history;
    vorlin_behavior::library::Library library;
    extensions::Extensions extensions;

    PagedStores view() const { return {&images, &variables, &history, &library, &extensions}; }
};

Stores full_stores(std::uint64_t salt = 0) {
    Stores s;
    const auto kept = s.images.insert(testing::image_files::png(6, 4, static_cast<std::uint32_t>(salt)));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(s.images.insert(testing::image_files::png(7, 7, static_cast<std::uint32_t>(salt + 1))));
    EXPECT_TRUE(s.variables.create_collection("Brand"));
    const Bytes state = bytes_of("state " + std::to_string(salt));
    s.history.store(digest(state), vorlin_history::states::Blob{{(*kept)->key.bytes}, vorlin_history::states::BlobBytes(state)});
    EXPECT_TRUE(s.history.checkpoint(digest(state), vorlin_history::Author::person("Ann"), 1, "Saved", 1));
    s.library = vorlin_behavior::library::Library::decode(
                    R"({"version":1,"features":[{"chart":{"id":"button","initial":"a","states":{"a":{}}}}]})")
                    .value();
    EXPECT_TRUE(s.extensions.set("note", "kept"));
    EXPECT_TRUE(s.extensions.set("orrel.chunk.4142434445464748", "01ff"));
    return s;
}

std::vector<std::string> tags_of(ByteSpan file) {
    std::vector<std::string> tags;
    const auto walked = walk_chunks(file);
    EXPECT_TRUE(walked);
    std::size_t at = 16;
    for (std::uint64_t i = 0; i < load_u64(file.data() + 8); ++i) {
        std::string t(reinterpret_cast<const char*>(file.data() + at), 8);
        while (!t.empty() && t.back() == '\0') t.pop_back();
        tags.push_back(t);
        at += 16 + load_u64(file.data() + at + 8);
    }
    return tags;
}

void reseal(Bytes& file) {
    vorlin_foundation::bytes::store(file.data() + file.size() - 8,
                                    vorlin_foundation::checksum::fnv1a(ByteSpan(file).first(file.size() - 8)));
}

TEST(PagedFile, ChunkOrderImagesAndKeptChunks) {
    testing::RandomPage random(5);
    std::deque<Page> pages;
    for (std::uint64_t id = 1; id <= 3; ++id) pages.push_back(random_page(random, id, 20));
    const Stores stores = full_stores();
    const auto file = encode_paged_stores(views_of(pages), 2, stores.view());
    ASSERT_TRUE(file) << file.error().debug_string();
    EXPECT_EQ(tags_of(*file), (std::vector<std::string>{"PAGES", "IMAGES", "VARIABL1", "HISTORY", "BEHAVIR1",
                                                        "EXTENSN1", "ABCDEFGH"}));
    // The kept chunk's record, byte for byte.
    const Bytes record = [] {
        Bytes r = bytes_of("ABCDEFGH");
        r.resize(16, 0);
        r[8] = 2;
        r.push_back(0x01);
        r.push_back(0xff);
        return r;
    }();
    EXPECT_NE(std::search(file->begin(), file->end(), record.begin(), record.end()), file->end());

    const auto read = decode_paged(*file);
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_EQ(read->images.images().size(), 1u) << "the image nothing references is dropped";
    EXPECT_EQ(read->extensions.get("orrel.chunk.4142434445464748"), "01ff");
    EXPECT_EQ(read->current_page, 2u);
    EXPECT_EQ(stores.extensions.get("orrel.chunk.4142434445464748"), "01ff") << "the caller's map is unchanged";

    // Written again from what was read: the same bytes.
    std::vector<PageView> again;
    for (const auto& page : read->pages) {
        PageView v;
        v.name = page.name;
        v.id = page.id;
        v.scene = &page.decoded->scene;
        v.names = &page.decoded->names;
        v.components = &page.decoded->components;
        v.exports = &page.decoded->exports;
        v.camera = page.decoded->camera;
        v.policy = page.decoded->policy;
        again.push_back(v);
    }
    const auto rewritten = encode_paged_stores(
        again, read->current_page,
        {&read->images, &read->variables, &read->history, &read->library, &read->extensions});
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(*rewritten, *file);
}

TEST(PagedFile, PageTableVersionFollowsThePageCount) {
    testing::RandomPage random(6);
    std::deque<Page> one{random_page(random, 1, 5)};
    const auto single = encode_paged(views_of(one), 1, {});
    ASSERT_TRUE(single);
    EXPECT_EQ(load_u32(single->data() + 16 + 16 + 4), 1u);
    EXPECT_EQ(tags_of(*single), std::vector<std::string>{"PAGES"});
    one.push_back(random_page(random, 2, 5));
    const auto two = encode_paged(views_of(one), 1, {});
    ASSERT_TRUE(two);
    EXPECT_EQ(load_u32(two->data() + 16 + 16 + 4), 2u);
}

TEST(PagedFile, WriterRefusals) {
    testing::RandomPage random(7);
    std::deque<Page> painted;
    for (std::uint64_t id = 1; painted.empty() || painted.back().view().image_keys().empty(); ++id) {
        painted.clear();
        painted.push_back(random_page(random, id, 60, true));
    }
    EXPECT_EQ(encode_paged(views_of(painted), painted[0].id, {}).error(), ErrorKind::MissingId);

    std::deque<Page> pages{random_page(random, 1, 5)};
    struct Case {
        const char* name;
        std::string key;
        std::string value;
        ErrorKind error;
    };
    const Case cases[] = {
        {"two-byte tag", "orrel.chunk.0102", "00", ErrorKind::InvalidDocument},
        {"the page table's tag", "orrel.chunk.5041474553000000", "00", ErrorKind::DuplicateId},
        {"value not hexadecimal", "orrel.chunk.5a5a5a5a5a5a5a5a", "0g", ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stores s;
        ASSERT_TRUE(s.extensions.set(c.key, c.value));
        EXPECT_EQ(encode_paged_stores(views_of(pages), 1, s.view()).error(), c.error);
    }
    Stores history_only;
    history_only.history = full_stores().history;
    EXPECT_EQ(encode_paged_stores(views_of(pages), 1, history_only.view()).error(), ErrorKind::MissingId)
        << "the history references an image the store lacks";
}

TEST(PagedFile, LazyAndEagerReads) {
    testing::RandomPage random(8);
    std::deque<Page> pages;
    for (std::uint64_t id = 1; id <= 3; ++id) pages.push_back(random_page(random, id, 30));
    const Stores stores = full_stores(1);
    const auto file = encode_paged_stores(views_of(pages), 2, stores.view());
    ASSERT_TRUE(file);

    const auto lazy = load_paged_unverified(*file);
    ASSERT_TRUE(lazy);
    EXPECT_FALSE(lazy->second);
    ASSERT_EQ(lazy->first.pages.size(), 3u);
    EXPECT_TRUE(lazy->first.pages[0].is_stored());
    EXPECT_FALSE(lazy->first.pages[1].is_stored());
    EXPECT_TRUE(lazy->first.pages[2].is_stored());
    const auto eager = decode_paged(*file);
    ASSERT_TRUE(eager);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(eager->pages[i].is_stored());
        EXPECT_EQ(data_of(eager->pages[i]), data_of(pages[i]));
        EXPECT_EQ(data_of(lazy->first.pages[i]), data_of(pages[i]));
    }

    std::deque<Page> one{random_page(random, 9, 10)};
    const auto single = encode_paged(views_of(one), 9, {});
    const auto lazy_single = load_paged_unverified(*single);
    ASSERT_TRUE(lazy_single);
    EXPECT_FALSE(lazy_single->first.pages[0].is_stored()) << "a page without a summary is decoded";

    EXPECT_EQ(page_decode_workers(3, 8), 3u);
    EXPECT_EQ(page_decode_workers(1, 8), 0u);
    EXPECT_EQ(page_decode_workers(20, 8), 8u);
    EXPECT_EQ(page_decode_workers(5, 1), 0u);
}

TEST(PagedFile, NewerFilesAndDamage) {
    testing::RandomPage random(9);
    std::deque<Page> pages{random_page(random, 1, 10), random_page(random, 2, 10)};
    const auto file = encode_paged(views_of(pages), 1, {});
    ASSERT_TRUE(file);

    Bytes newer = *file;
    std::copy_n("IVORLN13", 8, newer.begin());
    reseal(newer);
    const auto or_newer = decode_paged_or_newer(newer);
    ASSERT_TRUE(or_newer);
    EXPECT_EQ(or_newer->second, vorlin_foundation::Error::newer_version("file", 13, 12));
    const auto unverified = load_paged_unverified(newer);
    ASSERT_TRUE(unverified);
    EXPECT_EQ(unverified->second, vorlin_foundation::Error::newer_version("file", 13, 12));
    EXPECT_EQ(decode_paged(newer).error(), vorlin_foundation::Error::newer_version("file", 13, 12));

    // A damaged page table under a wrong checksum reports the checksum.
    Bytes damaged = *file;
    damaged[16 + 16] ^= 0xFF;
    EXPECT_EQ(load_paged_unverified(damaged).error(), ErrorKind::Checksum);
    EXPECT_EQ(decode_paged(damaged).error(), ErrorKind::Checksum);
    reseal(damaged);
    EXPECT_EQ(load_paged_unverified(damaged).error(), ErrorKind::UnsupportedVersion);

    // A history from a newer build is reported before the variables are decoded.
    Bytes history7 = *file;
    {
        Bytes body = bytes_of("HISTORY7");
        Bytes garbage = bytes_of("garbage!");
        Bytes rebuilt(history7.begin(), history7.end() - 8);
        vorlin_foundation::bytes::store(rebuilt.data() + 8, load_u64(rebuilt.data() + 8) + 2);
        for (const auto& [t, b] : {std::pair{std::string("VARIABL1"), garbage}, std::pair{std::string("HISTORY"), body}}) {
            Bytes tagged = bytes_of(t);
            tagged.resize(8, 0);
            rebuilt.insert(rebuilt.end(), tagged.begin(), tagged.end());
            Bytes len(8);
            vorlin_foundation::bytes::store(len.data(), std::uint64_t{b.size()});
            rebuilt.insert(rebuilt.end(), len.begin(), len.end());
            rebuilt.insert(rebuilt.end(), b.begin(), b.end());
        }
        rebuilt.resize(rebuilt.size() + 8);
        reseal(rebuilt);
        history7 = rebuilt;
    }
    EXPECT_EQ(decode_paged(history7).error(), vorlin_foundation::Error::newer_version("HISTORY", 7, 3));
}

TEST(PagedFile, ComponentAliasesOfStoredPages) {
    testing::RandomPage random(10);
    std::deque<Page> pages{random_page(random, 1, 10), random_page(random, 2, 10)};
    struct Case {
        const char* text;
        std::vector<page_summary::ComponentAlias> aliases;
        bool notice;
    };
    const Case cases[] = {
        {"[[1, 5, 7, 9]]", {{5, 7, 9}}, false},
        {"[[1,5,7,9],[2,6,8,10],[1,4294967296,1,2]]", {{5, 7, 9}, {4294967296, 1, 2}}, false},
        {"[[1,5,7]]", {}, true},
        {"[[1,5,7,9]]x", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Stores s;
        ASSERT_TRUE(s.extensions.set(component_aliases_key, c.text));
        // The writer rebuilds the key from the pages; put it in the file by hand.
        auto file = encode_paged_stores(views_of(pages), 2, s.view());
        ASSERT_TRUE(file);
        extensions::Extensions ext;
        ASSERT_TRUE(ext.set(component_aliases_key, c.text));
        const Bytes ext_body = ext.encode();
        Bytes rebuilt(file->begin(), file->end() - 8);
        vorlin_foundation::bytes::store(rebuilt.data() + 8, load_u64(rebuilt.data() + 8) + 1);
        Bytes head = bytes_of("EXTENSN1");
        head.resize(16, 0);
        vorlin_foundation::bytes::store(head.data() + 8, std::uint64_t{ext_body.size()});
        rebuilt.insert(rebuilt.end(), head.begin(), head.end());
        rebuilt.insert(rebuilt.end(), ext_body.begin(), ext_body.end());
        rebuilt.resize(rebuilt.size() + 8);
        reseal(rebuilt);
        const auto read = load_paged_unverified(rebuilt);
        ASSERT_TRUE(read) << read.error().debug_string();
        ASSERT_TRUE(read->first.pages[0].is_stored());
        EXPECT_EQ(read->first.pages[0].stored->aliases, c.aliases);
        EXPECT_EQ(read->first.notices.size(), c.notice ? 1u : 0u);
        // Written again, a stored page's aliases come back under the key.
        std::deque<Page> again;
        std::vector<PageView> views;
        for (const auto& page : read->first.pages) {
            PageView v;
            v.name = page.name;
            v.id = page.id;
            if (page.stored) {
                v.stored = page.stored;
            } else {
                v.scene = &page.decoded->scene;
                v.names = &page.decoded->names;
                v.components = &page.decoded->components;
                v.exports = &page.decoded->exports;
                v.camera = page.decoded->camera;
                v.policy = page.decoded->policy;
            }
            views.push_back(v);
        }
        const auto rewritten = encode_paged_stores(views, 2, {&read->first.images, &read->first.variables,
                                                              &read->first.history, &read->first.library,
                                                              &read->first.extensions});
        ASSERT_TRUE(rewritten);
        const auto reread = load_paged_unverified(*rewritten);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->first.pages[0].stored->aliases, c.aliases);
    }
}

// Main 2 holds the instance 10 of main 20, a variant of set 30. The outer main defines text 7 and
// boolean 8; the set defines text 1 and boolean 2.
Page aliased_page(std::uint64_t id, vorlin_scene::components::BindingMap bindings) {
    using namespace vorlin_scene::components;
    using vorlin_scene::node::NodeKind;
    using vorlin_scene::scene::testing::make_node;
    Page p;
    p.scene = testing::scene_of({make_node(2, std::nullopt, NodeKind::Frame, {0, 0, 100, 100}),
                                 make_node(10, 2, NodeKind::Frame, {0, 0, 50, 50}),
                                 make_node(30, std::nullopt, NodeKind::Frame, {200, 0, 300, 100}),
                                 make_node(20, 30, NodeKind::Frame, {0, 0, 50, 50})});
    std::map<NodeId, Instance> instances;
    instances.emplace(10, Instance::create(20, 10));
    MainMap mains{{2, {}}, {20, {{{"State", "On"}}}}};
    SetMap sets{{30, {{"State"}}}};
    DefinitionMap definitions;
    definitions[2] = {{7, "Title", PropertyValue::text("Hi"), {}}, {8, "Shown", PropertyValue::boolean(true), {}}};
    definitions[30] = {{1, "Label", PropertyValue::text("A"), {}}, {2, "Flag", PropertyValue::boolean(false), {}}};
    p.components = Components::with_properties(Components::from_parts(std::move(mains), std::move(sets), std::move(instances)),
                                               std::move(definitions), std::move(bindings));
    p.name = "Aliased";
    p.id = id;
    return p;
}

// The alias map of layer 10.
std::map<std::uint32_t, std::uint32_t> aliases_of(const names::Components& components) {
    const auto* binding = components.binding(10);
    return binding != nullptr ? binding->exposed : std::map<std::uint32_t, std::uint32_t>{};
}

// Aliases of decoded pages: written from the bindings' alias maps (ascending layer, then first id),
// laid back into decoded pages on load and kept by stored ones; an alias the page does not admit is
// written as held and dropped on load.
TEST(PagedFile, ComponentAliasesOfDecodedPages) {
    using vorlin_scene::components::Binding;
    using vorlin_scene::components::BindingMap;
    Binding both;
    both.exposed = {{2, 8}, {1, 7}};
    Binding outer;  // the outer main is no nested instance: its alias is written but not admitted
    outer.exposed = {{1, 7}};
    Binding unknown;
    unknown.exposed = {{5, 7}, {1, 8}};
    struct Case {
        const char* name;
        BindingMap bindings;
        std::optional<std::string> text;  // the written "component-aliases"
        std::map<std::uint32_t, std::uint32_t> laid;  // the alias map of layer 10 after loading
        std::vector<page_summary::ComponentAlias> stored;
    };
    const Case cases[] = {
        {"no aliases: no key", {}, std::nullopt, {}, {}},
        {"two aliases of one binding", {{10, both}}, "[[3,10,1,7],[3,10,2,8]]", {{1, 7}, {2, 8}}, {{10, 1, 7}, {10, 2, 8}}},
        {"layers in ascending order", {{10, both}, {2, outer}}, "[[3,2,1,7],[3,10,1,7],[3,10,2,8]]", {{1, 7}, {2, 8}},
         {{2, 1, 7}, {10, 1, 7}, {10, 2, 8}}},
        {"aliases the page does not admit", {{10, unknown}}, "[[3,10,1,8],[3,10,5,7]]", {}, {{10, 1, 8}, {10, 5, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<Page> pages{aliased_page(3, c.bindings), aliased_page(4, {})};
        const auto file = encode_paged(views_of(pages), 3, {});
        ASSERT_TRUE(file) << file.error().debug_string();
        const auto eager = decode_paged(*file);
        ASSERT_TRUE(eager) << eager.error().debug_string();
        EXPECT_EQ(eager->extensions.get(component_aliases_key), c.text);
        EXPECT_TRUE(eager->notices.empty());
        EXPECT_EQ(aliases_of(eager->pages[0].decoded->components), c.laid);
        EXPECT_EQ(eager->pages[1].decoded->components.binding(10), nullptr);

        // Lazily read with the other page current, the aliased page stays stored with its aliases,
        // and its decode lays in the same ones.
        const auto moved = encode_paged(views_of(pages), 4, {});
        ASSERT_TRUE(moved);
        const auto lazy = load_paged_unverified(*moved);
        ASSERT_TRUE(lazy) << lazy.error().debug_string();
        ASSERT_TRUE(lazy->first.pages[0].is_stored());
        EXPECT_EQ(lazy->first.pages[0].stored->aliases, c.stored);
        const auto decoded = StoredPage::decode(*lazy->first.pages[0].stored);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(aliases_of(decoded->document.components), c.laid);

        // The eagerly read document written again gives the same bytes when every alias was admitted.
        if (c.laid.size() == c.stored.size() || c.text == std::nullopt) {
            std::deque<Page> back;
            for (const auto& page : eager->pages) {
                Page p;
                p.scene = page.decoded->scene;
                p.names = page.decoded->names;
                p.components = page.decoded->components;
                p.exports = page.decoded->exports;
                p.camera = page.decoded->camera;
                p.name = page.name;
                p.id = page.id;
                back.push_back(std::move(p));
            }
            const auto again = encode_paged(views_of(back), 3, eager->images);
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, *file);
        }
    }
}

TEST(PagedFile, SingleDocumentFilesReadAsOnePage) {
    testing::RandomPage random(11);
    const Page p = random_page(random, 1, 10);
    const auto named = names::encode_named_with_exports(p.scene, p.camera, {}, p.names, p.components, p.exports);
    ASSERT_TRUE(named);
    const auto read = decode_paged(*named);
    ASSERT_TRUE(read) << read.error().debug_string();
    ASSERT_EQ(read->pages.size(), 1u);
    EXPECT_EQ(read->pages[0].name, "Page 1");
    EXPECT_EQ(read->pages[0].id, 1u);
    EXPECT_EQ(read->current_page, 1u);
    EXPECT_TRUE(verify_paged(*named));
}

// A 40 × 30 node of this kind at the origin.
vorlin_scene::node::Node old_node(std::uint64_t id, vorlin_scene::node::NodeProperties p = {},
                                  std::optional<std::uint64_t> parent = std::nullopt,
                                  vorlin_scene::node::NodeKind kind = vorlin_scene::node::NodeKind::Rectangle) {
    return vorlin_scene::scene::testing::make_node(id, parent, kind, {0, 0, 40, 30},
                                                   vorlin_foundation::affine::Affine::identity(), p);
}

// Files of the older single-document forms, bare and in their envelope, read through the paged entry
// points as one decoded page "Page 1" with the scene, camera and policy the scene codec reads; damage
// gives the scene codec's error.
TEST(PagedFile, OlderSingleDocumentFormsReadAsOnePage) {
    using vorlin_scene::node::NodeKind;
    using vorlin_scene::node::NodeProperties;
    const Camera camera = *Camera::create(10, 20, 1, 800, 600);
    vorlin_foundation::camera::CameraPolicy narrow;
    narrow.max_zoom = 8;
    const auto envelope = [&](const names::Scene& scene, const vorlin_foundation::camera::CameraPolicy& policy = {}) {
        return vorlin_document::codec::encode_document(scene, camera, policy).value();
    };
    NodeProperties masked;
    masked.mask.enabled = true;
    NodeProperties stroked;
    stroked.style.stroke = vorlin_scene::style::Stroke{};
    const names::Scene rects = testing::scene_of({old_node(1), old_node(5)});
    const names::Scene group = testing::scene_of({old_node(1, {}, std::nullopt, NodeKind::Frame), old_node(2, {}, 1)});
    const names::Scene flagged = testing::scene_of({old_node(1)}, {}, true);
    const names::Scene mask = testing::scene_of({old_node(1, masked), old_node(2)});
    const names::Scene styled = testing::scene_of({old_node(1, stroked), old_node(2, {}, std::nullopt, NodeKind::Ellipse)});

    struct Case {
        const char* name;
        Bytes file;
        std::string magic;  // of the body
    };
    const Case cases[] = {
        {"compact body", testing::body_of(envelope(rects)), "IVORLIN1"},
        {"envelope with its policy", envelope(rects, narrow), "IVORLIN1"},
        {"envelope of an empty scene", envelope(names::Scene{}), "IVORLIN1"},
        {"read-only body", testing::generation_3(0), "IVORLIN3"},
        {"nested nodes, bare", testing::body_of(envelope(group)), "IVORLIN4"},
        {"nested nodes, enveloped", envelope(group), "IVORLIN4"},
        {"the option flag", testing::body_of(envelope(flagged)), "IVORLIN5"},
        {"a mask", testing::body_of(envelope(mask)), "IVORLIN6"},
        {"a mask, enveloped", envelope(mask, narrow), "IVORLIN6"},
        {"styles and an ellipse", testing::body_of(envelope(styled)), "IVORLIN7"},
        {"styles and an ellipse, enveloped", envelope(styled), "IVORLIN7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool enveloped = std::string(c.file.begin(), c.file.begin() + 8) == "IVORLIN2";
        EXPECT_EQ(std::string(c.file.begin() + (enveloped ? 48 : 0), c.file.begin() + (enveloped ? 56 : 8)), c.magic);
        const auto expected = vorlin_document::codec::decode_document(c.file);
        ASSERT_TRUE(expected) << expected.error().debug_string();
        EXPECT_FALSE(newer_generation(c.file).newer);
        EXPECT_TRUE(verify_paged(c.file));

        std::vector<std::pair<const char*, Result<PagedDocument>>> reads;
        reads.emplace_back("decode_paged", decode_paged(c.file));
        reads.emplace_back("load_document", load_document(c.file, false, true));
        reads.emplace_back("load_document lazily", load_document(c.file, true, false));
        auto or_newer = decode_paged_or_newer(c.file);
        ASSERT_TRUE(or_newer);
        EXPECT_EQ(or_newer->second, std::nullopt);
        reads.emplace_back("decode_paged_or_newer", std::move(or_newer->first));
        auto unverified = load_paged_unverified(c.file);
        ASSERT_TRUE(unverified);
        EXPECT_EQ(unverified->second, std::nullopt);
        reads.emplace_back("load_paged_unverified", std::move(unverified->first));
        for (const auto& [entry, read] : reads) {
            SCOPED_TRACE(entry);
            ASSERT_TRUE(read) << read.error().debug_string();
            ASSERT_EQ(read->pages.size(), 1u);
            const LoadedPage& page = read->pages[0];
            EXPECT_EQ(page.name, "Page 1");
            EXPECT_EQ(page.id, 1u);
            EXPECT_EQ(read->current_page, 1u);
            ASSERT_FALSE(page.is_stored());
            EXPECT_EQ(vorlin_scene::scene::testing::table_difference(page.decoded->scene, expected->scene), std::nullopt);
            EXPECT_EQ(page.decoded->camera, expected->camera);
            EXPECT_EQ(page.decoded->policy, expected->policy);
            EXPECT_TRUE(page.decoded->names.empty());
            EXPECT_FALSE(page.decoded->components.has_properties());
            EXPECT_TRUE(read->images.images().empty());
            EXPECT_TRUE(read->extensions.empty());
            EXPECT_TRUE(read->notices.empty());
        }
    }

    struct Damage {
        const char* name;
        Bytes file;
        ErrorKind kind;
    };
    Bytes flipped_body = testing::body_of(envelope(styled));
    flipped_body.back() ^= 1;
    Bytes flipped_envelope = envelope(group);
    flipped_envelope.back() ^= 1;
    Bytes short_envelope = envelope(rects);
    short_envelope.resize(100);
    Bytes short_body = testing::body_of(envelope(rects));
    short_body.resize(40);
    const Damage damages[] = {
        {"a bare body's trailer", flipped_body, ErrorKind::Checksum},
        {"an envelope's trailer", flipped_envelope, ErrorKind::Checksum},
        {"an envelope under 128 bytes", short_envelope, ErrorKind::InvalidDocument},
        {"a body under 72 bytes", short_body, ErrorKind::InvalidDocument},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const auto eager = decode_paged(d.file);
        ASSERT_FALSE(eager);
        EXPECT_EQ(eager.error().kind(), d.kind);
        const auto lazy = load_paged_unverified(d.file);
        ASSERT_FALSE(lazy);
        EXPECT_EQ(lazy.error().kind(), d.kind);
    }
}

TEST(PagedFile, SeededWholeDocumentRoundTrips) {
    for (const auto seed : test_seed::seeds({1, 2, 3})) {
        test_seed::Trace trace(seed);
        testing::RandomPage random(seed.value);
        const std::size_t count = 1 + random.below(60);
        std::deque<Page> pages;
        std::uint64_t id = 0;
        for (std::size_t i = 0; i < count; ++i) pages.push_back(random_page(random, id += 1 + random.below(5), 1 + random.below(30)));
        const std::uint64_t current = pages[random.below(count)].id;
        Stores stores = full_stores(seed.value + 100);
        const auto file = encode_paged_stores(views_of(pages), current, stores.view());
        ASSERT_TRUE(file) << file.error().debug_string();
        ASSERT_TRUE(verify_paged(*file));

        const auto eager = decode_paged(*file);
        ASSERT_TRUE(eager) << eager.error().debug_string();
        const auto lazy = load_paged_unverified(*file);
        ASSERT_TRUE(lazy) << lazy.error().debug_string();
        for (const PagedDocument* doc : {&*eager, &lazy->first}) {
            ASSERT_EQ(doc->pages.size(), count);
            EXPECT_EQ(doc->current_page, current);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(doc->pages[i].id, pages[i].id);
                EXPECT_EQ(doc->pages[i].name, pages[i].name);
                EXPECT_EQ(data_of(doc->pages[i]), data_of(pages[i]));
                if (doc->pages[i].stored) {
                    const auto decoded = StoredPage::decode(*doc->pages[i].stored);
                    ASSERT_TRUE(decoded);
                    EXPECT_TRUE(decoded->summary_matches);
                }
            }
            EXPECT_TRUE(doc->variables == stores.variables);
            EXPECT_EQ(doc->history.saved, stores.history.saved);
            EXPECT_EQ(doc->library.features.size(), 1u);
        }

        // Saved again after the lazy open: identical bytes, no blob compressed.
        std::vector<PageView> views;
        for (const auto& page : lazy->first.pages) {
            PageView v;
            v.name = page.name;
            v.id = page.id;
            if (page.stored) {
                v.stored = page.stored;
            } else {
                v.scene = &page.decoded->scene;
                v.names = &page.decoded->names;
                v.components = &page.decoded->components;
                v.exports = &page.decoded->exports;
                v.camera = page.decoded->camera;
                v.policy = page.decoded->policy;
            }
            views.push_back(v);
        }
        const std::uint64_t compressed = vorlin_history::codec::blobs_compressed();
        const auto again = encode_paged_stores(views, lazy->first.current_page,
                                               {&lazy->first.images, &lazy->first.variables, &lazy->first.history,
                                                &lazy->first.library, &lazy->first.extensions});
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *file);
        EXPECT_EQ(vorlin_history::codec::blobs_compressed(), compressed);
    }
}

// Views of every page of a read document, stored or decoded.
std::vector<PageView> views_of(const PagedDocument& document) {
    std::vector<PageView> views;
    for (const auto& page : document.pages) {
        PageView v;
        v.name = page.name;
        v.id = page.id;
        if (page.stored) {
            v.stored = page.stored;
        } else {
            v.scene = &page.decoded->scene;
            v.names = &page.decoded->names;
            v.components = &page.decoded->components;
            v.exports = &page.decoded->exports;
            v.camera = page.decoded->camera;
            v.policy = page.decoded->policy;
        }
        views.push_back(v);
    }
    return views;
}

// Seeded documents whose pages fill shapes with images of the store, some of them with previews:
// the file keeps exactly the images the pages and the history reference, each with its preview,
// reads back equal eagerly and lazily, and is written again byte for byte.
TEST(PagedFile, SeededRoundTripsWithImageFillsAndPreviews) {
    using vorlin_scene::image::ImageKey;
    using vorlin_scene::image::ImageSize;
    for (const auto seed : test_seed::seeds({4, 5, 6})) {
        test_seed::Trace trace(seed);
        testing::RandomPage random(seed.value);
        const std::uint64_t salt = seed.value + 200;
        Stores stores = full_stores(salt);
        image_store::ImageStore probe;
        const ImageKey history_key = probe.insert(testing::image_files::png(6, 4, static_cast<std::uint32_t>(salt))).value()->key;

        std::vector<std::pair<ImageKey, ImageSize>> pool;
        const std::size_t image_count = 1 + random.below(6);
        for (std::size_t i = 0; i < image_count; ++i) {
            const auto width = static_cast<std::uint32_t>(8 + random.below(300));
            const auto height = static_cast<std::uint32_t>(8 + random.below(300));
            const auto asset = stores.images.insert(
                testing::image_files::png(width, height, static_cast<std::uint32_t>(seed.value * 16 + i)));
            ASSERT_TRUE(asset);
            pool.push_back({(*asset)->key, {width, height}});
            if (random.chance(50)) {
                const auto level = static_cast<std::uint32_t>(random.below(4));
                auto preview_bytes = testing::image_files::png(std::max(width >> level, 1u), std::max(height >> level, 1u));
                const auto set = stores.images.set_preview(
                    (*asset)->key, std::make_shared<const image_store::ImagePreview>(image_store::ImagePreview{
                                       std::make_shared<const Bytes>(std::move(preview_bytes)), level}));
                ASSERT_TRUE(set) << set.error().debug_string();
            }
        }

        const std::size_t count = 1 + random.below(12);
        std::deque<Page> pages;
        std::uint64_t id = 0;
        for (std::size_t i = 0; i < count; ++i) {
            pages.push_back(random_page(random, id += 1 + random.below(5), 1 + random.below(40), true, pool));
        }
        const std::uint64_t current = pages[random.below(count)].id;
        std::set<ImageKey> expected{history_key};
        for (const auto& page : pages) {
            for (const auto& key : page.view().image_keys()) expected.insert(key);
        }

        const auto file = encode_paged_stores(views_of(pages), current, stores.view());
        ASSERT_TRUE(file) << file.error().debug_string();
        const auto eager = decode_paged(*file);
        ASSERT_TRUE(eager) << eager.error().debug_string();
        const auto lazy = load_paged_unverified(*file);
        ASSERT_TRUE(lazy) << lazy.error().debug_string();
        for (const PagedDocument* doc : {&*eager, &lazy->first}) {
            ASSERT_EQ(doc->pages.size(), count);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(data_of(doc->pages[i]), data_of(pages[i]));
                if (doc->pages[i].stored) {
                    const auto decoded = StoredPage::decode(*doc->pages[i].stored);
                    ASSERT_TRUE(decoded);
                    EXPECT_TRUE(decoded->summary_matches);
                }
            }
            std::set<ImageKey> kept;
            for (const auto& [key, asset] : doc->images.images()) {
                kept.insert(key);
                const auto& original = *stores.images.images().at(key);
                EXPECT_EQ(*asset->bytes, *original.bytes);
                EXPECT_EQ(asset->width, original.width);
                EXPECT_EQ(asset->height, original.height);
            }
            EXPECT_EQ(kept, expected);
            std::set<ImageKey> with_preview;
            for (const auto& [key, preview] : stores.images.previews()) {
                if (expected.contains(key)) with_preview.insert(key);
            }
            std::set<ImageKey> read_previews;
            for (const auto& [key, preview] : doc->images.previews()) {
                read_previews.insert(key);
                const auto& original = *stores.images.previews().at(key);
                EXPECT_EQ(*preview->bytes, *original.bytes);
                EXPECT_EQ(preview->level, original.level);
            }
            EXPECT_EQ(read_previews, with_preview);
        }

        for (const PagedDocument* doc : {&*eager, &lazy->first}) {
            const auto again = encode_paged_stores(views_of(*doc), doc->current_page,
                                                   {&doc->images, &doc->variables, &doc->history, &doc->library,
                                                    &doc->extensions});
            ASSERT_TRUE(again) << again.error().debug_string();
            EXPECT_EQ(*again, *file);
        }
    }
}

Result<PagedDocument> fail_unread() { return vorlin_foundation::fail(ErrorKind::InvalidDocument); }

// Files of the older paged generations: the same container under their magics, a one-page table
// of version 1, and histories of the older forms.
TEST(PagedFile, OlderGenerationsRead) {
    testing::RandomPage random(12);
    std::deque<Page> one{random_page(random, 4, 10)};
    const auto base = encode_paged(views_of(one), 4, {});
    ASSERT_TRUE(base);
    ASSERT_EQ(load_u32(base->data() + 16 + 16 + 4), 1u);

    const Bytes plain = bytes_of("a state of an older build");
    const vorlin_history::Key key = digest(plain);
    vorlin_history::testing::Body section;
    vorlin_history::testing::small_section(section, key);
    section.u32(1).key(key).u32(0).u64(plain.size()).raw(plain);
    const Bytes history1 = section.take();
    vorlin_history::testing::Body packed;
    packed.magic("HISTORY2").u64(history1.size()).raw(vorlin_history::deflate::compress(history1));
    const Bytes history2 = packed.take();

    for (const std::string_view magic : {"IVORLIN9", "IVORLN10", "IVORLN11"}) {
        for (const Bytes* history : {&history1, &history2}) {
            SCOPED_TRACE(std::string(magic) + " with " + std::string(history->begin(), history->begin() + 8));
            Bytes file(base->begin(), base->end() - 8);
            std::copy(magic.begin(), magic.end(), file.begin());
            vorlin_foundation::bytes::store(file.data() + 8, std::uint64_t{2});
            Bytes head = bytes_of("HISTORY");
            head.resize(16, 0);
            vorlin_foundation::bytes::store(head.data() + 8, std::uint64_t{history->size()});
            file.insert(file.end(), head.begin(), head.end());
            file.insert(file.end(), history->begin(), history->end());
            file.resize(file.size() + 8);
            reseal(file);
            ASSERT_TRUE(verify_paged(file));
            for (const bool lazy : {false, true}) {
                Result<PagedDocument> read = fail_unread();
                if (lazy) {
                    auto unverified = load_paged_unverified(file);
                    if (unverified) read = std::move(unverified->first);
                } else {
                    read = decode_paged(file);
                }
                ASSERT_TRUE(read) << read.error().debug_string();
                ASSERT_EQ(read->pages.size(), 1u);
                EXPECT_FALSE(read->pages[0].is_stored());
                EXPECT_EQ(data_of(read->pages[0]), data_of(one[0]));
                ASSERT_EQ(read->history.versions.size(), 1u);
                EXPECT_EQ(read->history.versions[0].name, "Cover");
                EXPECT_EQ(*read->history.blobs.at(key).bytes.bytes(), plain);
            }
        }
    }
}

// Truncations, bit flips and huge counts of a valid file give error values, never a stop; with
// the checksum made right after each flip, the damage reaches the chunk readers.
TEST(PagedFile, DamagedFilesFailCleanly) {
    testing::RandomPage random(13);
    std::deque<Page> pages{random_page(random, 1, 8), random_page(random, 2, 8)};
    const Stores stores = full_stores(7);
    const auto file = encode_paged_stores(views_of(pages), 1, stores.view());
    ASSERT_TRUE(file);
    for (std::size_t n = 0; n < file->size(); n += 1 + file->size() / 97) {
        const ByteSpan prefix = ByteSpan(*file).first(n);
        EXPECT_FALSE(decode_paged(prefix));
        EXPECT_FALSE(load_paged_unverified(prefix));
    }
    for (std::size_t at = 0; at < file->size(); at += 1 + file->size() / 211) {
        Bytes flipped = *file;
        flipped[at] ^= 0x40;
        EXPECT_FALSE(decode_paged(flipped)) << "checksum at " << at;
        reseal(flipped);
        (void)decode_paged(flipped);
        (void)load_paged_unverified(flipped);
        (void)verify_paged(flipped);
    }
    Bytes huge_count = *file;
    vorlin_foundation::bytes::store(huge_count.data() + 8, ~std::uint64_t{0});
    reseal(huge_count);
    EXPECT_EQ(decode_paged(huge_count).error(), ErrorKind::InvalidDocument);
    Bytes huge_length = *file;
    vorlin_foundation::bytes::store(huge_length.data() + 24, ~std::uint64_t{0});
    reseal(huge_length);
    EXPECT_EQ(decode_paged(huge_length).error(), ErrorKind::InvalidDocument);
}

// The fuzz seeds, written around the page table's seeds by a script, open as they say.
TEST(PagedFile, SeedCorpusOpens) {
    const char* root = std::getenv("ORREL_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const auto load = [&](std::string_view name) {
        std::FILE* f = std::fopen((std::string(root) + "/src/vorlin_document/paged_fuzz_corpus/" + std::string(name)).c_str(), "rb");
        Bytes bytes;
        if (!f) return bytes;
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
        return bytes;
    };
    for (const char* name : {"one_page", "two_pages", "one_page_stores"}) {
        SCOPED_TRACE(name);
        const auto read = decode_paged(load(name));
        ASSERT_TRUE(read) << read.error().debug_string();
    }
    const auto stores = decode_paged(load("one_page_stores"));
    EXPECT_EQ(stores->extensions.get("orrel.chunk.5a5a5a5a5a5a5a5a"), "0102");
    const auto newer = decode_paged_or_newer(load("one_page_newer"));
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->second, vorlin_foundation::Error::newer_version("file", 13, 12));
}

}  // namespace
}  // namespace vorlin_document::paged
