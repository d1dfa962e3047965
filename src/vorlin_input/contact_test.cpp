// Building the contact session from a policy.
#include "vorlin_input/contact.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using vorlin_foundation::ErrorKind;
using namespace vorlin_input::contact;

TEST(ContactSession, TakesTheConstantPolicy) {
    const ContactPolicy constant;
    EXPECT_EQ(constant, (ContactPolicy{5, 500, 500, 10, 0.2, 4, 1.0, 0}));
    const auto session = ContactSession::create(constant, false);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->policy(), constant);
    EXPECT_FALSE(session->touch());
    EXPECT_TRUE(ContactSession::create(constant, true)->touch());
}

TEST(ContactSession, RefusesValuesNotFiniteOrOutOfOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* name; ContactPolicy policy; bool accepted; };
    const Case cases[] = {
        {"NaN tap slop", {nan, 500, 500, 10, 0.2, 4, 1, 0}, false},
        {"infinite long press", {5, 500, inf, 10, 0.2, 4, 1, 0}, false},
        {"infinite pinch scale", {5, 500, 500, 10, 0.2, inf, 1, 0}, false},
        {"NaN momentum", {5, 500, 500, 10, 0.2, 4, 1, nan}, false},
        {"negative tap slop", {-1, 500, 500, 10, 0.2, 4, 1, 0}, false},
        {"tap slop beyond pan slop", {11, 500, 500, 10, 0.2, 4, 1, 0}, false},
        {"tap slop at pan slop", {10, 500, 500, 10, 0.2, 4, 1, 0}, true},
        {"tap outlasting a long press", {5, 501, 500, 10, 0.2, 4, 1, 0}, false},
        {"negative tap time", {5, -1, 500, 10, 0.2, 4, 1, 0}, false},
        {"zero pinch minimum", {5, 500, 500, 10, 0, 4, 1, 0}, false},
        {"pinch minimum above 1", {5, 500, 500, 10, 1.5, 4, 1, 0}, false},
        {"pinch maximum below 1", {5, 500, 500, 10, 0.2, 0.9, 1, 0}, false},
        {"pinch scales of 1", {5, 500, 500, 10, 1, 1, 1, 0}, true},
        {"zero pan scale", {5, 500, 500, 10, 0.2, 4, 0, 0}, false},
        {"negative momentum", {5, 500, 500, 10, 0.2, 4, 1, -1}, false},
        {"all zero where allowed", {0, 0, 0, 0, 0.5, 2, 1, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = ContactSession::create(c.policy, true);
        EXPECT_EQ(session.has_value(), c.accepted);
        if (!session) {
            EXPECT_EQ(session.error(), ErrorKind::InvalidPolicy);
        }
    }
}

}  // namespace
