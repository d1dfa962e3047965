// The page shelf: pages kept as read until first use, decoded once, their encoding released when
// they may change, prepared drawing moving with a page, the unsaved check over hidden pages, page
// views and content keys. The background decoder runs in these models, so this binary also runs
// under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_shell/pages.hpp"
#include "vorlin_shell/pages_testing.hpp"
#include "vorlin_shell/text_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_shell::model::pages::PageInfo;
using vorlin_shell::model::pages::testing::stored_page;
using vorlin_shell::model::pages::testing::unreadable_page;

// Page 1 showing (rectangles 1 to 3); pages 2 and 3 kept as read, with 4 and 5 layers.
Model opened(Services services = inert_services()) {
    LoadedDocument doc;
    doc.pages.push_back(showing_page());
    doc.pages.push_back(kept_as_read(2, stored_page(rectangles(10, 4), 2)));
    doc.pages.push_back(kept_as_read(3, stored_page(rectangles(20, 5), 3)));
    doc.active_page = 1;
    ModelSettings settings;
    settings.services = std::move(services);
    auto m = Model::from_loaded(std::move(doc), std::move(settings));
    if (!m) vorlin_foundation::fatal("test document refused");
    return std::move(*m);
}

// One frame as the window runs it: prepared, then acknowledged so the next plan may start.
void frame(Model& m) {
    m.prepare_frame();
    m.frame.plan_state = 2;
}

TEST(Shelf, OpeningDecodesNoHiddenPage) {
    Model m = opened();
    EXPECT_TRUE(m.shelf.decode_log->ids().empty());
    const std::vector<PageInfo> expected = {
        {"Page 1", 1, 3, m.scene.revision().value, true},
        {"Page 2", 2, 4, 0, false},
        {"Page 3", 3, 5, 0, false},
    };
    EXPECT_EQ(m.page_list(), expected);
    EXPECT_FALSE(m.content_unsaved());
    // The live scene's ids start past every page's.
    EXPECT_GE(m.scene.next_id(), 25u);
}

TEST(Shelf, ADocumentWithoutPagesOpensWithPage1) {
    Model m = model();
    ASSERT_EQ(m.page_list().size(), 1u);
    EXPECT_EQ(m.page_list()[0].name, "Page 1");
    EXPECT_EQ(m.page_list()[0].id, 1u);
    EXPECT_TRUE(m.page_list()[0].showing);
}

TEST(Shelf, ShowingAPageDecodesItOnceAndSwitchingBackDecodesNothing) {
    int plans = 0;
    Services s = inert_services();
    s.plan_frame = [&plans](Model& m) -> std::expected<void, std::string> {
        ++plans;
        m.frame.items.resize(m.scene.node_count());
        return {};
    };
    Model m = opened(std::move(s));
    frame(m);
    ASSERT_EQ(plans, 1);
    const auto* a_layouts = m.text_state.kept.get();

    ASSERT_TRUE(m.switch_page(2));
    EXPECT_EQ(m.status, "Showing Page 2");
    EXPECT_EQ(m.scene.node_count(), 4u);
    frame(m);
    ASSERT_EQ(plans, 2);
    const auto* b_layouts = m.text_state.kept.get();
    const auto log = m.shelf.decode_log->ids();
    EXPECT_LE(log.size(), 1u);  // none when the background decoder was first

    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(m.switch_page(1));
        EXPECT_EQ(m.text_state.kept.get(), a_layouts);
        EXPECT_EQ(m.frame.items.size(), 3u);
        frame(m);
        ASSERT_TRUE(m.switch_page(2));
        EXPECT_EQ(m.text_state.kept.get(), b_layouts);
        EXPECT_EQ(m.frame.items.size(), 4u);
        frame(m);
    }
    EXPECT_EQ(plans, 2);
    EXPECT_EQ(m.shelf.decode_log->ids(), log);
    // A change to the page planned again.
    m.select_all();
    ASSERT_TRUE(m.nudge(1, 0));
    frame(m);
    EXPECT_EQ(plans, 3);
}

TEST(Shelf, DecodingOnDemandTwiceDecodesOnce) {
    Model m = opened();
    m.background.reset();  // no background results in this test
    auto& shelved = *m.shelf.slots[2].shelved;
    const auto& first = shelved.decoded_parts(m.services.decode_stored_page);
    ASSERT_TRUE(first);
    const auto* parts = first->get();
    const auto& second = shelved.decoded_parts(m.services.decode_stored_page);
    EXPECT_EQ(second->get(), parts);
    EXPECT_EQ(m.shelf.decode_log->ids(), std::vector<std::uint64_t>{3});
    EXPECT_TRUE(shelved.stored());  // decoded and untouched: the encoding stays
    // A decode handed over later is handed back.
    EXPECT_TRUE(shelved.set_decoded_parts(std::make_shared<vorlin_shell::model::pages::shelf::PageParts>()));
    EXPECT_EQ(shelved.decoded_parts(m.services.decode_stored_page)->get(), parts);
}

TEST(Shelf, AnUnreadablePageKeepsItsBytes) {
    LoadedDocument doc;
    doc.pages.push_back(showing_page());
    const auto broken = unreadable_page(40, 2);
    doc.pages.push_back(kept_as_read(2, broken));
    doc.active_page = 1;
    auto opened_doc = Model::from_loaded(std::move(doc), {});
    ASSERT_TRUE(opened_doc);
    Model& m = *opened_doc;

    EXPECT_EQ(m.page_list()[1].layers, 2u);
    auto shown = m.switch_page(2);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().rfind("Page 2 could not be read: ", 0), 0u) << shown.error();
    EXPECT_EQ(m.page_id, 1u);
    ASSERT_TRUE(m.shelf.slots[1].shelved);
    EXPECT_EQ(m.shelf.slots[1].shelved->stored(), broken);
    EXPECT_FALSE(m.parked_camera(2));
    EXPECT_FALSE(m.parked_state(2));
    // Saving writes the bytes it was read from.
    const auto views = m.page_views();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].stored, broken);
    EXPECT_EQ(m.page_list()[1].layers, 2u);
    EXPECT_EQ(m.page_list()[1].revision, 0u);
    // A failed decode is not tried again.
    auto again = m.switch_page(2);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), shown.error());
}

TEST(Shelf, UsingAParkedPageReleasesItsEncodingAndSavingStillFindsNoChange) {
    Model m = opened();
    m.background.reset();
    ASSERT_TRUE(m.parked_state(2));
    EXPECT_TRUE(m.shelf.slots[1].shelved->stored());  // read, not released
    ASSERT_TRUE(m.parked_camera(2));
    EXPECT_FALSE(m.shelf.slots[1].shelved->stored());
    EXPECT_FALSE(m.content_unsaved());
    // The view of a released page is its decoded scene with its page cache.
    const auto views = m.page_views();
    EXPECT_FALSE(views[1].stored);
    EXPECT_EQ(views[1].scene->node_count(), 4u);
    EXPECT_NE(views[1].cache, nullptr);
    EXPECT_TRUE(views[2].stored);
    EXPECT_EQ(views[2].cache, nullptr);
    // A change made through the parked page counts once the page list was touched.
    auto* parts = m.shelf.slots[1].shelved->parked_mut(m.services.decode_stored_page);
    parts->names[10] = "Renamed";
    m.shelf.touch();
    EXPECT_TRUE(m.content_unsaved());
}

TEST(Shelf, PageListChangesAreUnsavedUntilTheyAreUndone) {
    Model m = opened();
    EXPECT_FALSE(m.content_unsaved());
    ASSERT_TRUE(m.rename_page(3, "Back"));
    EXPECT_TRUE(m.content_unsaved());
    m.undo_move();
    EXPECT_FALSE(m.content_unsaved());
}

TEST(Shelf, SavingTakesTheHiddenPagesAsTheyAre) {
    Model m = opened();
    m.background.reset();
    ASSERT_TRUE(m.rename_page(3, "Back"));
    auto* parts = m.shelf.slots[1].shelved->parked_mut(m.services.decode_stored_page);
    parts->names[10] = "Renamed";
    m.shelf.touch();
    ASSERT_TRUE(m.content_unsaved());
    m.mark_saved();
    EXPECT_FALSE(m.content_unsaved());
    EXPECT_EQ(m.shelf.saved_pages.back(), (std::pair<std::uint64_t, std::string>{3, "Back"}));
    m.undo_move();  // the rename is undone after the save: unsaved again
    EXPECT_TRUE(m.content_unsaved());
}

TEST(ShelfDeathTest, AHiddenPageChangedWithoutATouchStopsTheDirtyCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setenv("VORLIN_DIRTY_CHECK", "1", 1);
            Model m = opened();
            m.background.reset();
            ASSERT_TRUE(m.parked_camera(2));
            (void)m.shelf.unsaved();
            m.shelf.slots[1].shelved->parked_mut(m.services.decode_stored_page)->names[10] = "Sneaky";
            (void)m.shelf.unsaved();
        },
        "VORLIN_DIRTY_CHECK: a hidden page changed without Pages::touch");
}

// A planner that gives every layer an item coloured by `shade`.
Services planning_with(const std::uint32_t* shade, bool* fail = nullptr) {
    Services s = inert_services();
    s.plan_frame = [shade, fail](Model& m) -> std::expected<void, std::string> {
        if (fail && *fail) return std::unexpected(std::string("no room to plan"));
        m.frame.items.clear();
        for (const Node& node : m.scene.nodes()) {
            vorlin_scene::scene::DrawItem item;
            item.id = node.id();
            item.color = *shade;
            m.frame.items.push_back(item);
        }
        return {};
    };
    return s;
}

TEST(ShelfDeathTest, TheKeepCheckPassesAPlanThatPlansAgainAlike) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("VORLIN_PAGE_KEEP_CHECK", "1", 1);
            const std::uint32_t shade = 7;
            Model m = opened(planning_with(&shade));
            frame(m);
            if (!m.switch_page(2)) std::exit(1);
            frame(m);
            for (int round = 0; round < 2; ++round) {
                if (!m.switch_page(1) || m.frame.items.size() != 3) std::exit(1);
                frame(m);
                if (!m.switch_page(2) || m.frame.items.size() != 4) std::exit(1);
                frame(m);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ShelfDeathTest, TheKeepCheckStopsOnAPlanThatDoesNotPlanAgainAlike) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setenv("VORLIN_PAGE_KEEP_CHECK", "1", 1);
            std::uint32_t shade = 7;
            Model m = opened(planning_with(&shade));
            frame(m);
            (void)m.switch_page(2);
            frame(m);
            shade = 8;  // the planner now makes another plan of the same page
            (void)m.switch_page(1);
        },
        "VORLIN_PAGE_KEEP_CHECK: page 1 was given back a plan it does not make again");
    EXPECT_DEATH(
        {
            setenv("VORLIN_PAGE_KEEP_CHECK", "1", 1);
            const std::uint32_t shade = 7;
            bool fail = false;
            Model m = opened(planning_with(&shade, &fail));
            frame(m);
            (void)m.switch_page(2);
            frame(m);
            fail = true;
            (void)m.switch_page(1);
        },
        "VORLIN_PAGE_KEEP_CHECK: planning page 1 again failed: no room to plan");
}

TEST(Shelf, OnlyTheNewestParkedPageKeepsItsPreparedDrawing) {
    Services s = inert_services();
    s.plan_frame = [](Model& m) -> std::expected<void, std::string> {
        m.frame.items.resize(m.scene.node_count());
        return {};
    };
    Model m = opened(std::move(s));
    frame(m);
    ASSERT_TRUE(m.switch_page(2));
    frame(m);
    ASSERT_TRUE(m.switch_page(3));  // pages 1 and 2 parked with prepared drawing: 2 is newer
    const auto kept = [&](std::size_t at) -> const vorlin_shell::model::pages::shelf::ParkedLayouts& {
        return *m.shelf.slots[at].shelved->parts_if_decoded()->kept;
    };
    EXPECT_FALSE(kept(0).holds_prepared());
    EXPECT_TRUE(kept(1).holds_prepared());
    EXPECT_EQ(kept(0).stamp + 1, kept(1).stamp);
    EXPECT_NE(kept(0).key, 0u);  // the emptied record keeps its key

    // Taking page 2's record and giving it back keeps it; after a change of the page it is dropped.
    auto taken = m.take_parked_layouts(2);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(m.shelf.slots[1].shelved->parts_if_decoded()->kept);
    auto mark = taken->second;
    m.adopt_parked_layouts(2, std::move(*taken));
    EXPECT_TRUE(kept(1).holds_prepared());
    auto again = m.take_parked_layouts(2);
    ASSERT_TRUE(again);
    m.shelf.touch();
    auto* parts = m.shelf.slots[1].shelved->parked_mut(m.services.decode_stored_page);
    m.adopt_parked_layouts(2, {std::move(again->first), vorlin_scene::ChangeStamp{mark.value + 1000}});
    EXPECT_FALSE(parts->kept);
}

TEST(Shelf, OnEqualStampsTheLaterPageKeepsItsPreparedDrawing) {
    using vorlin_shell::model::pages::Pages;
    using vorlin_shell::model::pages::Slot;
    using vorlin_shell::model::pages::shelf::PageParts;
    using vorlin_shell::model::pages::shelf::ParkedLayouts;
    using vorlin_shell::model::pages::shelf::Shelved;
    struct Case {
        std::uint64_t first_stamp;
        std::uint64_t second_stamp;
        bool first_keeps;
    };
    for (const Case c : {Case{4, 4, false}, Case{5, 4, true}, Case{3, 4, false}}) {
        SCOPED_TRACE(c.first_stamp);
        Pages pages;
        for (std::uint64_t stamp : {c.first_stamp, c.second_stamp}) {
            PageParts parts;
            parts.kept = ParkedLayouts{};
            parts.kept->draw_items.resize(1);
            parts.kept->stamp = stamp;
            parts.kept->key = 10 + pages.slots.size();
            Slot slot;
            slot.id = 1 + pages.slots.size();
            slot.shelved = Shelved::decoded(slot.id, std::move(parts), {});
            pages.slots.push_back(std::move(slot));
        }
        pages.forget_older_prepared(vorlin_shell::model::pages::shelf::decode_page);
        const auto& first = *pages.slots[0].shelved->parts_if_decoded()->kept;
        const auto& second = *pages.slots[1].shelved->parts_if_decoded()->kept;
        EXPECT_EQ(first.holds_prepared(), c.first_keeps);
        EXPECT_EQ(second.holds_prepared(), !c.first_keeps);
        EXPECT_EQ(first.key, 10u);
        EXPECT_EQ(second.key, 11u);
        EXPECT_EQ(first.stamp, c.first_stamp);
    }
}

TEST(Shelf, PreparedKeysStayWhileThePageAndGenerationDo) {
    Model m = opened();
    ASSERT_TRUE(m.switch_page(2));
    const std::uint64_t key_2 = m.prepared_key;
    ASSERT_TRUE(m.switch_page(1));
    const std::uint64_t key_1 = m.prepared_key;
    EXPECT_NE(key_1, key_2);
    ASSERT_TRUE(m.switch_page(2));
    EXPECT_EQ(m.prepared_key, key_2);
    // New text layouts for everything: fresh keys.
    ++m.text_state.layout_generation;
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_NE(m.prepared_key, key_1);
    EXPECT_NE(m.prepared_key, key_2);
}

TEST(Shelf, ContentKeysAreLowercaseHexDigests) {
    Model m = opened();
    for (std::uint64_t id : {1u, 2u, 3u}) {
        SCOPED_TRACE(id);
        const auto key = m.page_content_key(id);
        ASSERT_TRUE(key);
        ASSERT_EQ(key->size(), 64u);
        EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_NE(*m.page_content_key(2), *m.page_content_key(3));
    EXPECT_FALSE(m.page_content_key(99));
    // Whether kept as read or decoded, a page's key is the same.
    const auto stored_key = m.page_content_key(2);
    ASSERT_TRUE(m.parked_camera(2));
    EXPECT_EQ(m.page_content_key(2), stored_key);
}

TEST(Shelf, PlanningAParkedPageLeavesTheLiveStateAsItWas) {
    std::vector<std::size_t> planned_sizes;
    Services s = inert_services();
    s.plan_frame = [&planned_sizes](Model& m) -> std::expected<void, std::string> {
        planned_sizes.push_back(m.scene.node_count());
        m.frame.items.resize(m.scene.node_count());
        return {};
    };
    Model m = opened(std::move(s));
    m.frame.items.resize(1);
    const auto revision = m.scene.revision().value;
    const auto key = m.prepared_key;
    const Camera probe = view(5, 5, 2);
    auto plan = m.plan_parked(3, probe);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(planned_sizes, std::vector<std::size_t>{5});
    EXPECT_EQ(plan->items.size(), 5u);
    EXPECT_EQ(plan->scene->node_count(), 5u);
    EXPECT_TRUE(plan->complete);
    EXPECT_EQ(plan->plan_key, vorlin_shell::model::pages::plan_key(plan->scene->revision().value, plan->prepared_key));
    // The live page is back as it was.
    EXPECT_EQ(m.scene.node_count(), 3u);
    EXPECT_EQ(m.scene.revision().value, revision);
    EXPECT_EQ(m.prepared_key, key);
    EXPECT_EQ(m.frame.items.size(), 1u);
    EXPECT_EQ(m.camera, view());
    // The page keeps what was planned, and the same key when planned again.
    EXPECT_TRUE(m.shelf.slots[2].shelved->parts_if_decoded()->kept->holds_prepared());
    auto again = m.plan_parked(3, probe);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->prepared_key, plan->prepared_key);

    struct Case {
        std::uint64_t id;
        std::string message;
    };
    for (const auto& c : {Case{1, "The page is showing"}, Case{9, "Unknown page 9"}}) {
        auto refused = m.plan_parked(c.id, probe);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), c.message);
    }
}

TEST(Shelf, AnUnreadablePageCannotBePlanned) {
    LoadedDocument doc;
    doc.pages.push_back(showing_page());
    doc.pages.push_back(kept_as_read(2, unreadable_page(40, 2)));
    doc.active_page = 1;
    auto m = Model::from_loaded(std::move(doc), {});
    ASSERT_TRUE(m);
    auto refused = m->plan_parked(2, view());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The page could not be read");
    EXPECT_TRUE(m->shelf.slots[1].shelved->stored());
}

TEST(Shelf, StoryLinksAreTheLayersContinuingABoxOffThePage) {
    namespace tt = vorlin_shell::model::text::testing;
    using vorlin_shell::model::pages::shelf::page_story_links;
    const auto box = rect(0, 0, 50, 20);
    // 31 continues 40 (elsewhere), 32 continues 31 (here), 33 stands alone, 34 continues 41 (elsewhere).
    tt::Page built;
    built.text(31, std::nullopt, tt::value("a"), box, vorlin_foundation::affine::Affine::identity(), built.painted(tt::continuing(40)));
    built.text(32, std::nullopt, tt::value("b"), box, vorlin_foundation::affine::Affine::identity(), built.painted(tt::continuing(31)));
    built.text(33, std::nullopt, tt::value("c"), box);
    built.text(34, std::nullopt, tt::value("d"), box, vorlin_foundation::affine::Affine::identity(), built.painted(tt::continuing(41)));
    const Scene page = built.build();
    using Links = std::vector<std::pair<NodeId, NodeId>>;
    EXPECT_EQ(page_story_links(page), (Links{{40, 31}, {41, 34}}));
    EXPECT_TRUE(page_story_links(rectangles(1, 3)).empty());

    // A page whose story comes from elsewhere is not planned as complete.
    LoadedDocument doc;
    doc.pages.push_back(showing_page());
    doc.pages.push_back(kept_as_read(2, stored_page(page, 2)));
    doc.active_page = 1;
    const std::uint32_t shade = 7;
    ModelSettings settings;
    settings.services = planning_with(&shade);
    auto m = Model::from_loaded(std::move(doc), std::move(settings));
    ASSERT_TRUE(m);
    auto plan = m->plan_parked(2, view());
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_FALSE(plan->complete);
}

// A frame at 50 that is a main component, on a page of its own.
std::shared_ptr<const vorlin_document::page_summary::StoredPage> component_page(std::uint64_t id) {
    std::vector<Node> nodes = {make_node(50, std::nullopt, NodeKind::Frame, rect(0, 0, 40, 40))};
    auto scene = Scene::from_nodes(nodes);
    if (!scene) vorlin_foundation::fatal("test page refused");
    const auto components = vorlin_scene::components::Components::from_parts(
        {{50, vorlin_scene::components::MainComponent{}}}, {}, {});
    return stored_page(*scene, id, {{50, "Button"}}, components);
}

TEST(Shelf, TheLibraryGathersComponentsFromParkedPagesThatDefineThem) {
    LoadedDocument doc;
    doc.pages.push_back(showing_page());
    doc.pages.push_back(kept_as_read(2, stored_page(rectangles(10, 4), 2)));
    const auto components = component_page(3);
    ASSERT_TRUE(components->summary.library);
    doc.pages.push_back(kept_as_read(3, components));
    doc.active_page = 1;
    auto opened_doc = Model::from_loaded(std::move(doc), {});
    ASSERT_TRUE(opened_doc);
    Model& m = *opened_doc;
    m.background.reset();
    // Opening built the library from every page: the component page was decoded for it.
    EXPECT_TRUE(m.shelf.slots[2].shelved->parts_if_decoded());
    EXPECT_EQ(m.library.origins, (std::map<NodeId, std::uint64_t>{{50, 3}}));
    EXPECT_EQ(m.library.names.at(50), "Button");
    // A page whose summary defines no components is not decoded for the library.
    const auto log = m.shelf.decode_log->ids();
    EXPECT_EQ(std::count(log.begin(), log.end(), 2u), 0);
    const auto pages = m.component_pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].key, 3u);

    // Showing the component page and coming back keeps it in the library; so does a page change.
    ASSERT_TRUE(m.switch_page(3));
    EXPECT_EQ(m.library.origins.at(50), 3u);
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_EQ(m.library.origins.at(50), 3u);
    ASSERT_TRUE(m.rename_page(2, "Other"));
    EXPECT_EQ(m.library.origins.at(50), 3u);
    // Deleting the component page takes its components out of the library; undo brings them back.
    ASSERT_TRUE(m.delete_page(3));
    EXPECT_TRUE(m.library.origins.empty());
    m.undo_move();
    EXPECT_EQ(m.library.origins.at(50), 3u);
}

TEST(Shelf, ThePlanKeyMixesRevisionAndPreparedKey) {
    EXPECT_EQ(vorlin_shell::model::pages::plan_key(1, 1), 0x9E3779B97F4A7C15ull + 1);
    EXPECT_EQ(vorlin_shell::model::pages::plan_key(0, 2), 0x9E3779B97F4A7C15ull * 2);  // wraps
}

}  // namespace
