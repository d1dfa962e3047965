// The component index: fresh builds, patching after a few changed instances, the four-to-one
// rule, the check switch, sharing between copies and concurrent readers, and `relisted`.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/components/components.hpp"

namespace vorlin_scene::components {
namespace {

// An instance of main 1000 + i at root 100 * i, mirroring `count` layers: main layer 1000 + i
// -> 100 i, and main layers 2000 + k -> 100 i + k.
Instance numbered(NodeId i, int count = 3) {
    Instance record = Instance::create(1000 + i, 100 * i);
    for (int k = 1; k <= count; ++k) record.layers.emplace(2000 + k, 100 * i + k);
    return record;
}

Components state_of(int instances) {
    std::map<NodeId, Instance> records;
    for (int i = 1; i <= instances; ++i) records.emplace(100 * i, numbered(i));
    return Components::from_parts({}, {}, std::move(records));
}

// The switch table reads through these while a test sets the switch, whatever the process
// environment says.
std::optional<std::string> check_switch_on(std::string_view name) {
    if (name == "VORLIN_COMPONENTS_CHECK") return std::string();
    return std::nullopt;
}

std::optional<std::string> check_switch_off(std::string_view) { return std::nullopt; }

class CheckSwitch {
public:
    explicit CheckSwitch(bool on = true) { vorlin_foundation::env::set_lookup(on ? check_switch_on : check_switch_off); }
    ~CheckSwitch() { vorlin_foundation::env::set_lookup(nullptr); }
};

TEST(ComponentIndex, FreshBuildListsOwnersAndScales) {
    Components state = state_of(2);
    state.instance_mut(200)->scale = 2.5;
    const auto index = state.index();
    EXPECT_FALSE(index->patched_from());
    EXPECT_GE(index->serial(), 1u);
    EXPECT_EQ(index->owner(100), (Claim{100, 1001}));
    EXPECT_EQ(index->owner(203), (Claim{200, 2003}));
    EXPECT_FALSE(index->owner(2003));
    EXPECT_EQ(index->owner_table().size(), 8u);
    EXPECT_EQ(index->scales(), (std::map<NodeId, double>{{200, 2.5}}));
}

TEST(ComponentIndex, OnlyScalesWithinTheRangeAndNotOneAreListed) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double scale;
        bool listed;
    } cases[] = {{1.0, false}, {0.005, false}, {150.0, false}, {nan, false},  {0.01, true},
                 {100.0, true}, {2.5, true},    {0.0, false},   {-2.0, false}, {100.0001, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        Components state = state_of(1);
        state.instance_mut(100)->scale = c.scale;
        EXPECT_EQ(state.index()->scales().contains(100), c.listed);
    }
}

TEST(ComponentIndex, TwoChangedOfEightPatchAndThreeBuildAfresh) {
    for (const int changed : {1, 2, 3}) {
        SCOPED_TRACE(changed);
        Components state = state_of(8);
        const auto before = state.index();
        for (int i = 1; i <= changed; ++i) state.instance_mut(100 * i)->layers[2009] = 100 * i + 9;
        const auto after = state.index();
        EXPECT_EQ(after->patched_from().has_value(), changed <= 2);
        if (after->patched_from()) {
            EXPECT_EQ(after->patched_from()->serial, before->serial());
        }
        EXPECT_GT(after->serial(), before->serial());
        EXPECT_EQ(*after, ComponentIndex::build(state.instances()));
        EXPECT_EQ(after->owner(109), (Claim{100, 2009}));
    }
}

TEST(ComponentIndex, AnInstanceChangedTwiceKeepsItsFirstPriorRecord) {
    Components state = state_of(8);
    (void)state.index();
    const auto original = state.instance_record(300);
    state.instance_mut(300)->layers[2005] = 305;
    state.instance_mut(300)->layers[2006] = 306;
    ASSERT_EQ(state.index_cache().changed().size(), 1u);
    EXPECT_EQ(state.index_cache().changed().at(300), original);
    const auto index = state.index();
    EXPECT_TRUE(index->patched_from());
    EXPECT_EQ(*index, ComponentIndex::build(state.instances()));
}

TEST(ComponentIndex, RemovingAnInstanceDropsItsLayersAndScale) {
    Components state = state_of(8);
    state.instance_mut(400)->scale = 3.0;
    (void)state.index();
    const auto removed = state.remove_instance(400);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->main, 1004u);
    const auto index = state.index();
    ASSERT_TRUE(index->patched_from());
    EXPECT_FALSE(index->owner(401));
    EXPECT_FALSE(index->scales().contains(400));
    const auto& relisted = *index->patched_from()->relisted;
    for (const NodeId layer : {400, 401, 402, 403}) EXPECT_TRUE(std::ranges::binary_search(relisted, layer));
    EXPECT_EQ(*index, ComponentIndex::build(state.instances()));
}

TEST(ComponentIndex, RemovingAnAbsentInstanceRecordsOnlyItsAbsence) {
    Components state = state_of(4);
    (void)state.index();
    EXPECT_FALSE(state.remove_instance(999));
    EXPECT_EQ(state.instances().size(), 4u);
    ASSERT_EQ(state.index_cache().changed().size(), 1u);
    EXPECT_FALSE(state.index_cache().changed().at(999));
}

TEST(ComponentIndex, ARemovedRecordSharedWithACloneIsCopied) {
    Components state = state_of(2);
    const Components clone = state;
    const auto removed = state.remove_instance(100);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, *clone.instance(100));
    EXPECT_NE(clone.instance(100), nullptr);
}

TEST(ComponentIndex, ALayerClaimedTwiceHasTheLowerInstanceAsOwnerFreshOrPatched) {
    Components state = state_of(8);
    (void)state.index();
    // Instance 500 claims layer 101 too (an invalid document under edit).
    state.instance_mut(500)->layers[2007] = 101;
    const auto patched = state.index();
    ASSERT_TRUE(patched->patched_from());
    EXPECT_EQ(patched->owners(101), (std::vector<Claim>{{100, 2001}, {500, 2007}}));
    EXPECT_EQ(*patched, ComponentIndex::build(state.instances()));
    // The lower instance lets go: the other claim becomes the owner.
    state.instance_mut(100)->layers.erase(2001);
    const auto again = state.index();
    EXPECT_EQ(again->owners(101), (std::vector<Claim>{{500, 2007}}));
    EXPECT_TRUE(again->more_owners().empty());
    EXPECT_EQ(*again, ComponentIndex::build(state.instances()));
}

TEST(ComponentIndex, WholeMapAccessBuildsAfresh) {
    Components state = state_of(8);
    (void)state.index();
    state.instances_mut().erase(100);
    const auto index = state.index();
    EXPECT_FALSE(index->patched_from());
    EXPECT_FALSE(index->owner(100));
}

TEST(ComponentIndex, ACloneSharesTheBuiltIndexAndAHookOnTheCloneLeavesTheOriginal) {
    Components state = state_of(8);
    const auto built = state.index();
    Components clone = state;
    EXPECT_EQ(clone.index(), built);
    clone.instance_mut(200)->scale = 4.0;
    EXPECT_EQ(state.index_cache().built(), built);
    EXPECT_EQ(clone.index_cache().built(), nullptr);
    const auto patched = clone.index();
    ASSERT_TRUE(patched->patched_from());
    EXPECT_EQ(patched->patched_from()->serial, built->serial());
    EXPECT_EQ(state.index(), built);
    EXPECT_EQ(state.instance(200)->scale, 1.0);
}

TEST(ComponentIndex, TheCheckSwitchBuildsASecondIndexAndPassesACorrectPatch) {
    const CheckSwitch on;
    Components state = state_of(8);
    const auto first = state.index();
    state.instance_mut(100)->layers[2008] = 108;
    const auto second = state.index();
    ASSERT_TRUE(second->patched_from());
    // The check's own fresh build took a serial in between.
    EXPECT_EQ(second->serial(), first->serial() + 2);
}

TEST(ComponentIndexDeathTest, ACorruptedPatchStopsUnderTheCheckSwitch) {
    EXPECT_DEATH(
        {
            const CheckSwitch on;
            Components state = state_of(8);
            (void)state.index();
            state.instance_mut(100)->layers[2008] = 108;
            // A change that skipped the hook: the patch cannot know of it.
            const_cast<Instance*>(state.instance(200))->layers[2008] = 208;
            (void)state.index();
        },
        "a patched component index differs from a fresh one");
}

TEST(ComponentIndex, ConcurrentReadersShareOneBuild) {
    // With the check on, the shared build is compared with a fresh one, which takes a serial too.
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check ? "check on" : "check off");
        const CheckSwitch with(check);
    const Components state = state_of(50);
    constexpr int readers = 8;
    std::vector<std::shared_ptr<const ComponentIndex>> seen(readers);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < readers; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            seen[t] = state.index();
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());
        // Nothing else was built meanwhile: the next serial follows the shared one (and its check's).
        EXPECT_EQ(ComponentIndex::build(state.instances()).serial(), seen.front()->serial() + (check ? 2 : 1));
    }
}

TEST(ComponentIndex, RelistedFollowsThePatchRecordOrComparesOwners) {
    Components state = state_of(8);
    const auto old = state.index();
    // Instance 100 trades layer 103 for 109; instance 200 only changes its scale.
    Instance* changed = state.instance_mut(100);
    changed->layers.erase(2003);
    changed->layers[2009] = 109;
    state.instance_mut(200)->scale = 2.0;
    const auto patched = state.index();
    ASSERT_TRUE(patched->patched_from());
    EXPECT_EQ(ComponentIndex::relisted(*patched, *old), (std::vector<NodeId>{103, 109}));
    // Two fresh builds: the symmetric difference, only-new first.
    const ComponentIndex fresh_old = ComponentIndex::build(Components::from_parts({}, {}, {{100, numbered(1, 2)}}).instances());
    Instance wider = numbered(1, 2);
    wider.layers.erase(2002);
    wider.layers[2005] = 105;
    const ComponentIndex fresh_new = ComponentIndex::build(Components::from_parts({}, {}, {{100, wider}}).instances());
    EXPECT_EQ(ComponentIndex::relisted(fresh_new, fresh_old), (std::vector<NodeId>{105, 102}));
}

TEST(ComponentIndex, MirrorsOfSkipsTheLayerItself) {
    Instance self = Instance::create(1, 100);
    self.layers[7] = 7;  // a layer mirrored by itself
    self.layers[8] = 108;
    const Components state = Components::from_parts({}, {}, {{100, self}});
    EXPECT_EQ(state.index()->mirrors_of({7, 8}), (std::vector<NodeId>{108}));
    EXPECT_TRUE(state.index()->mirrors_of({}).empty());
}

}  // namespace
}  // namespace vorlin_scene::components
