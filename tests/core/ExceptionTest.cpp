/*
 * Fixes the exact wording of the exception messages and checks how the types behave when copied,
 * assigned, thrown and caught. Messages are built from the constructor arguments, and toString()
 * puts a frame with the object's dynamic type in front. Expected texts are UTF-16 literals
 * compared with the units of the result, so a change of a single character fails.
 */
#include "core/Exception.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/String.h"
#include "core/Type.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUnits;

struct MessageCase {
    const char* name;
    // Held by value as the base class, so a derived exception is sliced on its way in. Its message
    // survives because the base stores it, but its type is lost, so toString() can't be tested
    // from this table.
    Exception exception;
    std::u16string message;
};

TEST(ExceptionTest, EveryConstructorStoresItsMessage) {
    // The lowest int is written as a subtraction because 2147483648 doesn't fit an int, which
    // would give the plain literal a wider type. The range is half open: [0, 0) holds no index at
    // all. For the domain exception the argument's type picks the wording, integer or double.
    const MessageCase cases[] = {
        {"empty", Exception(), u""},
        {"given", Exception(String(u"boom \u4E2D")), u"boom \u4E2D"},
        {"range", OutOfRangeException(), u"OutOfRangeException"},
        {"range index", OutOfRangeException(5, 3), u"OutOfRangeException. Index 5 out of range [0, 3)"},
        {"negative size", OutOfRangeException(-2, 2147483647),
         u"OutOfRangeException. Index -2 out of range [0, 2147483647)"},
        {"extremes", OutOfRangeException(-2147483647 - 1, 0),
         u"OutOfRangeException. Index -2147483648 out of range [0, 0)"},
        {"support", NotSupportException(), u"NotSupportException"},
        {"support what", NotSupportException(String(u"ftp")),
         u"NotSupportException. 'ftp' is not supported."},
        {"cast", InvalidCastException(), u"InvalidCastException"},
        {"cast to", InvalidCastException(String(u"int")), u"InvalidCastException. Invalid cast to 'int'."},
        {"domain", OutOfDomainException(), u"OutOfDomainException"},
        {"domain int", OutOfDomainException(-7), u"OutOfDomainException. Integer value '-7' out of domain."},
        {"domain double", OutOfDomainException(0.1),
         u"OutOfDomainException. Double value '0.1' out of domain."},
        {"variant", BadVariantCastException(), u"BadVariantCastException"},
        {"thread", ThreadStartException(), u"Can not start the thread."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, toUnits(c.exception.message()));
    }
}

TEST(ExceptionTest, DoublesUseFifteenSignificantDigitsWithoutTheLocale) {
    const std::pair<double, const char*> cases[] = {
        {1.0 / 3.0, "0.333333333333333"},
        {2.5, "2.5"},
        {-0.0, "-0"},
        {1e20, "1e+20"},
        {1e-5, "1e-05"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {100000, "100000"},
    };
    for (const auto& [value, digits] : cases) {
        std::string expected =
            std::string("OutOfDomainException. Double value '") + digits + "' out of domain.";
        // The expected text is plain ASCII, so widening each char to one UTF-16 unit is exact.
        EXPECT_EQ(std::u16string(expected.begin(), expected.end()),
                  toUnits(OutOfDomainException(value).message()))
            << digits;
    }
}

TEST(ExceptionTest, ToStringNamesTheDynamicType) {
    OutOfRangeException range(5, 3);
    // Called through the base, toString() must still name the derived type.
    const Exception& base = range;
    EXPECT_EQ(
        u"[QK Exception: qk::core::OutOfRangeException] OutOfRangeException. Index 5 out of range [0, 3)",
        toUnits(base.toString()));
    // An empty message still carries the frame.
    EXPECT_EQ(u"[QK Exception: qk::core::Exception] ", toUnits(Exception().toString()));
    EXPECT_EQ(u"[QK Exception: qk::core::ThreadStartException] Can not start the thread.",
              toUnits(ThreadStartException().toString()));
}

TEST(ExceptionTest, BadAnyCastNamesBothTypes) {
    // The first type is the source of the cast and the second its target. A default Type reads as
    // void.
    BadAnyCastException e(Type(typeid(int)), Type(typeid(String)));
    EXPECT_EQ(u"BadAnyCastException. Can not cast int to qk::core::String", toUnits(e.message()));
    EXPECT_EQ(u"BadAnyCastException. Can not cast void to long long",
              toUnits(BadAnyCastException(Type(), Type(typeid(long long))).message()));
}

TEST(ExceptionTest, ThrownByValueCaughtByBaseReference) {
    try {
        throw NotSupportException(String(u"x"));
    } catch (const Exception& e) {
        EXPECT_EQ(u"NotSupportException. 'x' is not supported.", toUnits(e.message()));
        // Catching by reference keeps the whole object, so the cast finds the thrown type;
        // catching by value would slice it.
        EXPECT_NE(nullptr, dynamic_cast<const NotSupportException*>(&e));
    }
    Exception original(String(u"copied"));
    Exception copy(original);
    // Starts with an empty message, so the later check shows that assignment replaced it.
    Exception assigned;
    assigned = original;
    EXPECT_EQ(u"copied", toUnits(copy.message()));
    EXPECT_EQ(u"copied", toUnits(assigned.message()));
}

} // namespace
} // namespace qk::core
