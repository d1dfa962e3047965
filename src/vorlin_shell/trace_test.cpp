// The edit-trace lines of an open and of a frame, with VORLIN_EDIT_TRACE set to the empty value
// (which turns it on). The switch is read once per process, so this binary sets it first.
#include <gtest/gtest.h>

#include <regex>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;

TEST(EditTrace, AnOpenPrintsOneLineOfSevenPhasesAndAFrameOneLine) {
    ASSERT_TRUE(turn_edit_trace_on());

    LoadedDocument doc;
    LoadedPage p;
    p.id = 1;
    p.scene = page();
    p.camera = view();
    doc.pages.push_back(std::move(p));
    doc.active_page = 1;
    ::testing::internal::CaptureStderr();
    auto m = Model::from_loaded(std::move(doc), {});
    const std::string opened = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(m);
    const std::regex line(
        "edit-trace open-adopt new [0-9]+\\.[0-9]{3} names [0-9]+\\.[0-9]{3} pages [0-9]+\\.[0-9]{3} components "
        "[0-9]+\\.[0-9]{3} variables [0-9]+\\.[0-9]{3} history [0-9]+\\.[0-9]{3} rest [0-9]+\\.[0-9]{3}\n");
    EXPECT_TRUE(std::regex_match(opened, line)) << opened;

    ::testing::internal::CaptureStderr();
    m->prepare_frame();
    const std::string frame = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(frame, std::regex("edit-trace prepare [0-9]+\\.[0-9]{3}\n"))) << frame;
}

}  // namespace
