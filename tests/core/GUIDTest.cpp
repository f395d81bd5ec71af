/*
 * Checks that a default-constructed GUID already holds a random value and that its two text forms
 * agree. One test draws 200 values and tests each for its form, then all of them for uniqueness.
 * The other calls generate() on an existing object, which must return 0 and change the value.
 */
#include "core/GUID.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/String.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUtf8;

TEST(GUIDTest, TextFormsAndRandomVersion) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g;
        ASSERT_FALSE(g.isNull());
        const std::string plain = toUtf8(g.toString());
        ASSERT_EQ(plain.size(), 32u);
        for (char c : plain) {
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << plain;
        }
        EXPECT_EQ(plain[12], '4') << plain; // version 4
        // This digit starts the fourth dashed group. Its top two bits are the variant, binary 10,
        // which leaves 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(plain[16]), std::string::npos) << plain;
        const std::string dashed = toUtf8(g.toDashedString());
        ASSERT_EQ(dashed.size(), 36u);
        EXPECT_EQ(dashed[8], '-');
        EXPECT_EQ(dashed[13], '-');
        EXPECT_EQ(dashed[18], '-');
        EXPECT_EQ(dashed[23], '-');
        std::string undashed = dashed;
        std::erase(undashed, '-');
        EXPECT_EQ(undashed, plain);
        seen.insert(plain);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(GUIDTest, GenerateReplacesTheValue) {
    GUID g;
    const std::string first = toUtf8(g.toString());
    EXPECT_EQ(g.generate(), 0);
    EXPECT_NE(toUtf8(g.toString()), first);
    EXPECT_FALSE(g.isNull());
}

} // namespace
} // namespace qk::core
