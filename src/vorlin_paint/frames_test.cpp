#include "vorlin_paint/frames.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vorlin_paint::frames {
namespace {

using vorlin_foundation::ErrorKind;

TEST(FrameState, RecordedFrameMustBeThePendingOneWithCountersNotGoingBack) {
    struct Case {
        const char* name;
        std::optional<FrameRecord> pending;
        std::optional<FrameRecord> record;
        FrameCounters current;
        bool accepted;
    };
    const FrameRecord named{3, {5, 7}};
    const Case cases[] = {
        {"the pending frame", named, named, {5, 7}, true},
        {"counters grew", named, named, {6, 9}, true},
        {"nothing pending", std::nullopt, named, {5, 7}, false},
        {"another frame", named, FrameRecord{3, {5, 8}}, {5, 8}, false},
        {"no record", named, std::nullopt, {5, 7}, false},
        {"first counter went back", named, named, {1, 9}, false},
        {"second counter went back", named, named, {6, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameState state;
        state.generation = 3;
        state.acknowledged = {2, 2};
        state.pending = c.pending;
        const FrameState before = state;
        auto got = state.acknowledge(c.record, true, c.current);
        if (c.accepted) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(state.acknowledged, c.current);
            EXPECT_FALSE(state.pending.has_value());
            EXPECT_TRUE(state.flags[3]);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error().kind(), ErrorKind::InvalidFrame);
            EXPECT_EQ(state.acknowledged, before.acknowledged);
            EXPECT_EQ(state.pending, before.pending);
        }
    }
}

TEST(FrameState, UnrecordedStartsAGenerationUntilTheLargest) {
    FrameState state;
    state.acknowledged = {4, 4};
    state.pending = FrameRecord{0, {4, 4}};
    ASSERT_TRUE(state.acknowledge(std::nullopt, false, {9, 9}).has_value());
    EXPECT_EQ(state.generation, 1u);
    EXPECT_EQ(state.acknowledged, FrameCounters{});
    EXPECT_FALSE(state.pending.has_value());
    EXPECT_TRUE(state.flags[2]);

    FrameState full;
    full.generation = std::numeric_limits<std::uint64_t>::max();
    full.acknowledged = {1, 1};
    auto got = full.acknowledge(std::nullopt, false, {});
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), ErrorKind::Capacity);
    EXPECT_EQ(full.generation, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(full.acknowledged, (FrameCounters{1, 1}));
    EXPECT_FALSE(full.flags[2]);
}

}  // namespace
}  // namespace vorlin_paint::frames
