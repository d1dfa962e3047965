// The edit-trace lines of a press, a drag step, a release and a prepared alignment, with
// VORLIN_EDIT_TRACE set to the empty value (which turns it on). The switch is read once per
// process, so this binary sets it first.
#include <gtest/gtest.h>

#include <regex>

#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;

TEST(GestureTrace, EachStepPrintsItsLine) {
    ASSERT_TRUE(turn_edit_trace_on());
    const std::string ms = "[0-9]+\\.[0-9]{3}";

    Model m = model();
    ::testing::internal::CaptureStderr();
    m.pointer_down_observed({at(m, 50, 50)});
    EXPECT_TRUE(std::regex_match(::testing::internal::GetCapturedStderr(),
                                 std::regex("edit-trace down prepare " + ms + " editor " + ms + " apply " + ms + "\n")));

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(m.pointer_motion({at(m, 80, 50)}, false));
    EXPECT_TRUE(std::regex_match(::testing::internal::GetCapturedStderr(),
                                 std::regex("edit-trace motion editor " + ms + " apply " + ms + " follow " + ms +
                                            " up " + ms + "\n")));

    // A released step prints the release's line before its own.
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(m.pointer_motion({at(m, 90, 50)}, true));
    EXPECT_TRUE(std::regex_match(::testing::internal::GetCapturedStderr(),
                                 std::regex("edit-trace up " + ms + "\nedit-trace motion editor " + ms + " apply " +
                                            ms + " follow " + ms + " up " + ms + "\n")));

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(m.prepare_alignment());
    EXPECT_TRUE(std::regex_match(::testing::internal::GetCapturedStderr(),
                                 std::regex("edit-trace alignment-prepare " + ms + "\n")));
}

}  // namespace
