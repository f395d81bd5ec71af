#include "webtask/util/Version.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using webtask::Version;

TEST(VersionTest, ComparesFieldByFieldAsNumbers) {
    struct Case {
        std::string a;
        std::string b;
        bool above;
    };
    const std::vector<Case> cases = {
        {"0.2.10", "0.2.2", true},
        {"0.3", "0.2.2", true},
        {"1", "0.2.2", true},
        {"0.2.2.1", "0.2.2", false},
        {"0.2.2", "0.2.2", false},
        {"", "0.2.2", false},
        {"0.2.2", "", false},
        {"0.2.1", "0.2.2", false},
        {"0.2", "0.2.2", false},
        {"0.2.3", "0.2.2", true},
        {"0.10", "0.9", true},
        {"0.2.2", "0.2.10", false},
        {"0.2.3beta", "0.2.2", true},
        {"0.x.9", "0.2.2", false},
        {"0..3", "0.2.2", false},
        {"00.002.003", "0.2.2", true},
        {"99999999999.0", "0.2.2", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Version::isAbove(toCoreString(c.a), toCoreString(c.b)), c.above) << c.a << " vs " << c.b;
    }
}

// Reading stops at the first character that is no digit, so a leading blank or sign gives 0. Too
// large a number is held at the highest int value instead of wrapping.
TEST(VersionTest, FieldsReadTheirLeadingDigits) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"12", 12}, {"12a3", 12}, {"a12", 0}, {"", 0}, {" 3", 0}, {"-3", 0}, {"99999999999", 2147483647},
    };
    for (const auto& [field, value] : cases) {
        EXPECT_EQ(Version::fieldValue(toCoreString(field)), value) << field;
    }
}

// The build's project version (CMakeLists.txt), handed to this test by the
// build on its own way.
TEST(VersionTest, CurrentVersionIsTheProgramsOwn) {
    EXPECT_EQ(qk::test::toUtf8(Version::current()), QK_PROJECT_VERSION);
}

} // namespace
