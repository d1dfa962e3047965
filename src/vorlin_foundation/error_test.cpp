#include "vorlin_foundation/error.hpp"

#include <gtest/gtest.h>

namespace vorlin_foundation {
namespace {

TEST(Error, KindsKeepTheirNumbersAndDisplayTexts) {
    struct Case { ErrorKind kind; int number; const char* text; };
    constexpr Case cases[] = {
        {ErrorKind::NonFinite, 0, "VORLIN_NonFinite"},
        {ErrorKind::SingularTransform, 1, "VORLIN_SingularTransform"},
        {ErrorKind::HierarchyCycle, 2, "VORLIN_HierarchyCycle"},
        {ErrorKind::StaleRevision, 3, "VORLIN_StaleRevision"},
        {ErrorKind::MissingParent, 4, "VORLIN_MissingParent"},
        {ErrorKind::CoordinateRange, 5, "VORLIN_CoordinateRange"},
        {ErrorKind::InvalidRect, 6, "VORLIN_InvalidRect"},
        {ErrorKind::InvalidViewport, 7, "VORLIN_InvalidViewport"},
        {ErrorKind::InvalidZoom, 8, "VORLIN_InvalidZoom"},
        {ErrorKind::MissingId, 9, "VORLIN_MissingId"},
        {ErrorKind::DuplicateId, 10, "VORLIN_DuplicateId"},
        {ErrorKind::Capacity, 11, "VORLIN_Capacity"},
        {ErrorKind::InvalidDocument, 12, "VORLIN_InvalidDocument"},
        {ErrorKind::UnsupportedVersion, 13, "VORLIN_UnsupportedVersion"},
        {ErrorKind::Checksum, 15, "VORLIN_Checksum"},
        {ErrorKind::InvalidTime, 16, "VORLIN_InvalidTime"},
        {ErrorKind::InvalidPolicy, 17, "VORLIN_InvalidPolicy"},
        {ErrorKind::InvalidColor, 18, "VORLIN_InvalidColor"},
        {ErrorKind::InvalidFrame, 19, "VORLIN_InvalidFrame"},
        {ErrorKind::UnsupportedBehavior, 20, "VORLIN_UnsupportedBehavior"},
        {ErrorKind::DuplicateBinding, 21, "VORLIN_DuplicateBinding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(static_cast<int>(c.kind), c.number);
        EXPECT_EQ(Error(c.kind).to_string(), c.text);
        EXPECT_EQ(std::string("VORLIN_") + std::string(kind_name(c.kind)), c.text);
    }
}

TEST(Error, NewerVersionNamesWhatWasFoundAndWhatThisBuildReads) {
    auto error = Error::newer_version("document", 14, 12);
    EXPECT_EQ(error.kind(), ErrorKind::NewerVersion);
    EXPECT_EQ(static_cast<int>(error.kind()), 14);
    EXPECT_EQ(error.to_string(),
              "made by a newer Orrel (document version 14; this build reads up to 12): update Orrel to open it");
    EXPECT_NE(error, Error::newer_version("document", 15, 12));
    EXPECT_EQ(error, Error::newer_version("document", 14, 12));
}

TEST(Error, ResultCarriesTheErrorAsAValue) {
    auto parse = [](int v) -> Result<int> {
        if (v < 0) return fail(ErrorKind::InvalidRect);
        return v * 2;
    };
    EXPECT_EQ(parse(2).value(), 4);
    ASSERT_FALSE(parse(-1).has_value());
    EXPECT_EQ(parse(-1).error(), ErrorKind::InvalidRect);
}

TEST(ErrorDeathTest, FatalPrintsTheMessageAndStops) {
    EXPECT_DEATH(fatal("a leaf's parent is a branch"), "a leaf's parent is a branch");
}

}  // namespace
}  // namespace vorlin_foundation
