// Frame preparation: composer replies taken without waiting, plans made only when due and made
// again after a failure, the checksum verdict settled on a frame; and the frame helpers. The
// composer and checksum threads run here, so this binary also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "vorlin_shell/frame.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace std::chrono_literals;
using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_shell::composition::Budget;
using vorlin_shell::composition::CompositionSource;
using vorlin_shell::composition::Prepared;

struct Outline final : CompositionSource {
    std::vector<NodeId> children() const override { return {}; }
};

// Items of one or more ids compose to a shared count; an item list naming id 99 fails.
Services composing() {
    Services s = inert_services();
    s.composing.budget = [](std::size_t, std::span<const DrawItem* const> items) -> std::optional<Budget> {
        return Budget{items.size(), 0, 0};
    };
    s.composing.prepare = [](const CompositionSource&, std::span<const DrawItem* const> items,
                             const Budget&) -> std::expected<Prepared, std::string> {
        for (const auto* item : items) {
            if (item->id == 99) return std::unexpected(std::string("Composition failed for the test"));
        }
        return std::make_shared<const std::size_t>(items.size());
    };
    s.plan_frame = [](Model& m) -> std::expected<void, std::string> {
        if (!m.submit_to_composer(std::make_shared<const Outline>())) return std::unexpected(std::string("no composer"));
        return {};
    };
    return s;
}

void wait_for_reply(Model& m) {
    // Frames never wait: poll frames until the worker's reply is in.
    for (int i = 0; i < 2000 && m.frame.waiting; ++i) {
        std::this_thread::sleep_for(1ms);
        m.prepare_frame();
    }
}

TEST(PrepareFrame, AComposedReplyIsInstalledAndAnErrorReplyKeepsWhatWasThere) {
    Model m = model(page(), composing());
    m.frame.items.resize(2);
    m.replan = true;
    m.prepare_frame();
    ASSERT_TRUE(m.composer);
    EXPECT_TRUE(m.frame.waiting);
    ASSERT_TRUE(m.frame.record);
    EXPECT_FLOAT_EQ(m.frame.record->clear_color[0], 20.0f / 255.0f);
    wait_for_reply(m);
    ASSERT_TRUE(m.frame.composition);
    EXPECT_EQ(*static_cast<const std::size_t*>(m.frame.composition->get()), 2u);
    EXPECT_TRUE(m.replan);

    // The next plan is due only from plan state 2.
    m.frame.plan_state = 2;
    m.frame.items.resize(1);
    m.frame.items[0].id = 99;
    m.prepare_frame();
    wait_for_reply(m);
    EXPECT_EQ(m.status, "Composition failed for the test");
    ASSERT_TRUE(m.frame.composition);
    EXPECT_EQ(*static_cast<const std::size_t*>(m.frame.composition->get()), 2u);
    EXPECT_EQ(m.frame.failed_compositions, 1u);
}

TEST(PrepareFrame, AReplyForARevisionNoLongerAwaitedIsReleasedQuietly) {
    Model m = model(page(), composing());
    m.frame.items.resize(1);
    m.replan = true;
    m.prepare_frame();
    m.frame.awaited_revision = m.scene.revision().value + 1;  // the view moved on
    m.status = "quiet";
    for (int i = 0; i < 200 && m.composer->accepted == 0; ++i) {
        std::this_thread::sleep_for(1ms);
        m.prepare_frame();
    }
    EXPECT_EQ(m.composer->accepted, 1u);
    EXPECT_FALSE(m.frame.composition);
    EXPECT_EQ(m.status, "quiet");
}

TEST(PrepareFrame, PlansOnlyWhenDueAndAsked) {
    int plans = 0;
    Services s = inert_services();
    s.plan_frame = [&plans](Model&) -> std::expected<void, std::string> {
        ++plans;
        return {};
    };
    Model m = model(page(), s);
    m.redraw = true;
    m.replan = false;
    m.prepare_frame();
    EXPECT_EQ(plans, 0);
    EXPECT_FALSE(m.redraw);

    m.frame.plan_state = 1;  // no fresh plan due
    m.redraw = m.replan = true;
    m.prepare_frame();
    EXPECT_EQ(plans, 0);
    EXPECT_TRUE(m.redraw && m.replan);
}

TEST(PrepareFrame, AFailedPlanPlansAgainNextFrame) {
    int plans = 0;
    Services s = inert_services();
    s.plan_frame = [&plans](Model&) -> std::expected<void, std::string> {
        if (++plans == 1) return std::unexpected(std::string("VORLIN_Capacity"));
        return {};
    };
    Model m = model(page(), s);
    m.frame.items.resize(3);
    m.replan = true;
    m.prepare_frame();
    EXPECT_EQ(m.status, "VORLIN_Capacity");
    EXPECT_TRUE(m.frame.items.empty());
    EXPECT_EQ(m.frame.plan_state, 2);
    EXPECT_TRUE(m.replan && m.redraw);
    EXPECT_EQ(m.frame.requested_mode, 1);
    EXPECT_FALSE(m.frame.record);
    m.prepare_frame();
    EXPECT_EQ(plans, 2);
    ASSERT_TRUE(m.frame.record);
    EXPECT_EQ(m.frame.record->mode, 1);
}

TEST(PrepareFrame, TheChecksumVerdictTurnsADamagedFileReadOnlyAtTheNextFrame) {
    auto gate = std::make_shared<std::atomic<bool>>(false);
    Model m = model();
    m.path = "/tmp/doc.orrel";
    m.verifying = vorlin_shell::storage::Verifying::start({1}, [gate](std::span<const std::uint8_t>) {
        while (!gate->load()) std::this_thread::sleep_for(1ms);
        return false;
    });
    m.prepare_frame();
    EXPECT_TRUE(m.verifying);
    EXPECT_EQ(m.read_only, ReadOnly::Editable);
    gate->store(true);
    for (int i = 0; i < 2000 && m.verifying; ++i) {
        std::this_thread::sleep_for(1ms);
        m.prepare_frame();
    }
    EXPECT_EQ(m.read_only, ReadOnly::Damaged);
    EXPECT_EQ(m.status,
              "Opened /tmp/doc.orrel: the file is damaged (its checksum does not match) — opened read-only; Save As "
              "keeps what opened");
}

TEST(PrepareFrame, ChangingTheWorldRenderingDiscardsWorkInFlight) {
    Model m = model(page(), composing());
    m.frame.items.resize(1);
    m.replan = true;
    m.prepare_frame();
    ASSERT_TRUE(m.composer);
    const auto epoch = m.composer->epoch;
    m.set_world_rendering(1);
    EXPECT_EQ(m.composer->epoch, epoch + 1);
    EXPECT_EQ(m.composer->accepted, m.composer->sent);
    EXPECT_TRUE(m.frame.items.empty());
}

// ---- Helpers -------------------------------------------------------------------------------------

DrawItem item(NodeId id, double height = 10) {
    DrawItem d;
    d.id = id;
    d.local_bounds = rect(0, 0, 10, height);
    return d;
}

TEST(ItemBatch, OnlyABatchPlannedForTheseItemsFits) {
    std::vector<DrawItem> kept = {item(1), item(2), item(3)};
    const auto batch = [](std::uint64_t journal, std::size_t count, std::vector<DrawItem> items) {
        ItemBatch b;
        b.ranges = {{1, 1 + items.size()}};
        b.items = {std::move(items)};
        b.journal = journal;
        b.item_count = count;
        b.complete = true;
        return b;
    };
    EXPECT_FALSE(apply_item_batch(batch(6, 3, {item(2)}), 7, kept, true));
    EXPECT_FALSE(apply_item_batch(batch(7, 2, {item(2)}), 7, kept, true));
    EXPECT_FALSE(apply_item_batch(batch(7, 3, {item(3), item(2)}), 7, kept, true));
    auto incomplete = batch(7, 3, {item(2)});
    incomplete.complete = false;
    EXPECT_FALSE(apply_item_batch(incomplete, 7, kept, true));
    EXPECT_EQ(kept[1].local_bounds, rect(0, 0, 10, 10));

    auto taller = batch(7, 3, {item(2, 20)});
    const auto replaced = apply_item_batch(taller, 7, kept, true);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(*replaced, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}}));
    EXPECT_EQ(kept[1].local_bounds, rect(0, 0, 10, 20));
}

TEST(ItemBatch, AMovedTextWithTheSameValueAndBoxKeepsItsLayout) {
    auto value = std::make_shared<const vorlin_scene::scene::TextValue>();
    auto layout = std::make_shared<const vorlin_text::layout::TextLayout>();
    const auto text_item = [&](double height, double width) {
        DrawItem d = item(5, height);
        vorlin_scene::scene::DrawText t;
        t.value = value;
        t.box_width = width;
        d.text = t;
        return d;
    };
    for (const auto& [height, width, keeps] : {std::tuple{10.0, 40.0, true}, std::tuple{12.0, 40.0, false},
                                               std::tuple{10.0, 41.0, false}}) {
        std::vector<DrawItem> kept = {text_item(10, 40)};
        kept[0].text.edit().layout = layout;
        ItemBatch b;
        b.ranges = {{0, 1}};
        b.items = {{text_item(height, width)}};
        b.journal = 1;
        b.item_count = 1;
        b.complete = true;
        ASSERT_TRUE(apply_item_batch(std::move(b), 1, kept, true));
        EXPECT_EQ(kept[0].text->layout == layout, keeps);
    }
}

TEST(Overlay, PathsLeaveOutContoursBeyondTheViewRange) {
    const Camera camera = view(0, 0, 2);
    std::vector<OverlayPath> out;
    vorlin_scene::path::Contour square;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}}) {
        vorlin_scene::path::PathPoint p;
        p.anchor = {x, y};
        p.handle_in = p.anchor;
        p.handle_out = p.anchor;
        square.points.push_back(p);
    }
    square.closed = true;
    overlay_path(out, square, 3, camera, 0.25 / camera.zoom);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].color, 0xFFFFB48Au);
    EXPECT_FLOAT_EQ(out[0].width, 1.5f);
    EXPECT_EQ(out[0].kind, 3);
    EXPECT_TRUE(out[0].closed);
    EXPECT_FLOAT_EQ(out[0].points[1][0], 520.0f);  // (10 - 0) * 2 + 1000 / 2

    square.points[1].anchor = {1e13, 0};
    square.points[1].handle_in = square.points[1].handle_out = square.points[1].anchor;
    overlay_path(out, square, 3, camera, 0.25);
    EXPECT_EQ(out.size(), 1u);
}

TEST(DrawItemTexts, IgnoreALayoutPresentOnOneSideOnly) {
    DrawItem a = item(1);
    vorlin_scene::scene::DrawText t;
    t.value = std::make_shared<const vorlin_scene::scene::TextValue>();
    a.text = t;
    DrawItem b = a;
    b.text.edit().layout = std::make_shared<const vorlin_text::layout::TextLayout>();
    EXPECT_EQ(draw_item_texts({a}), draw_item_texts({b}));
    b.id = 2;
    EXPECT_NE(draw_item_texts({a}), draw_item_texts({b}));
}

}  // namespace
