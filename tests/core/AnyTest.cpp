/*
 * Pins down how a value holder of changing type converts, casts, copies and assigns. The static
 * assertions settle at compile time which argument types are accepted. The first test runs a table
 * through the four lenient conversions, which never throw for the values listed, while cast() is
 * shown to demand the exact held type. The later tests guard ownership: copies share nothing, a
 * value may be assigned from its own inside, and a missing dictionary key reads as the common
 * empty value.
 */
#include "core/Any.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "core/Exception.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUnits;

// The overloads that would silently pick another held type on Linux.
static_assert(!std::is_constructible_v<Any, long>);
static_assert(!std::is_constructible_v<Any, unsigned>);
static_assert(!std::is_constructible_v<Any, unsigned long long>);
static_assert(!std::is_constructible_v<Any, float>);
static_assert(!std::is_constructible_v<Any, char>);
static_assert(!std::is_constructible_v<Any, char16_t>);
static_assert(!std::is_constructible_v<Any, const char*>);
static_assert(!std::is_constructible_v<Any, int*>);
// A null pointer literal must not slip in as a string pointer.
static_assert(!std::is_constructible_v<Any, std::nullptr_t>);
static_assert(!std::is_assignable_v<Any&, long>);
static_assert(!std::is_assignable_v<Any&, float>);
static_assert(!std::is_constructible_v<Any, unsigned char>);
static_assert(!std::is_constructible_v<Any, unsigned short>);
static_assert(!std::is_constructible_v<Any, unsigned long>);
static_assert(!std::is_constructible_v<Any, long double>);
static_assert(!std::is_constructible_v<Any, wchar_t>);
static_assert(!std::is_constructible_v<Any, char8_t>);
static_assert(!std::is_constructible_v<Any, char32_t>);
// A pointer to writable UTF-16 text is accepted just like the const one.
static_assert(std::is_constructible_v<Any, char16_t*>);
static_assert(!std::is_assignable_v<Any&, char>);
static_assert(!std::is_assignable_v<Any&, unsigned>);
static_assert(!std::is_assignable_v<Any&, std::nullptr_t>);
static_assert(!std::is_assignable_v<Any&, const char*>);
static_assert(std::is_constructible_v<Any, long long>);
static_assert(std::is_constructible_v<Any, const char16_t*>);
static_assert(std::is_assignable_v<Any&, const char16_t*>);
// Standard containers such as std::vector move elements while growing only if the move cannot
// throw, and otherwise copy them when they can.
static_assert(std::is_nothrow_move_constructible_v<Any>);

// One row: a value and what each of the four conversions must make of it.
struct Conversion {
    // Shown by SCOPED_TRACE, so that a failure inside the loop names its row.
    const char* label;
    Any value;
    std::u16string text;
    bool truth;
    int integer;
    long long wide;
};

TEST(AnyTest, ConversionsFollowTheHeldType) {
    // Both containers hold an element, so their empty text, false and 0 come from the kind and not
    // from being empty.
    Array<Any> list{Any(1)};
    Dictionary<Any> object;
    object[u"k"] = 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A long long becomes an int by its low 32 bits: 4294967297 is 2^32 + 1 and gives 1. A double
    // is cut towards zero, and one out of range gives the type's minimum, so 3e9 gives INT_MIN.
    // Text clamps instead: "99999999999" gives INT_MAX. A double is true only when its magnitude
    // is above 1, so 1.0 is false and 1.0000001 true. Double text has 15 significant digits, which
    // is why 2^63 and the double just below it end in 478 and 477.
    const Conversion cases[] = {
        {"empty", Any(), u"", false, 0, 0},
        {"true", Any(true), u"true", true, 1, 1},
        {"false", Any(false), u"false", false, 0, 0},
        {"byte", Any(static_cast<signed char>(-5)), u"-5", true, -5, -5},
        {"short", Any(static_cast<short>(300)), u"300", true, 300, 300},
        {"int 5", Any(5), u"5", true, 5, 5},
        {"int 0", Any(0), u"0", false, 0, 0},
        {"long", Any(4294967297LL), u"4294967297", true, 1, 4294967297LL},
        {"long min", Any(LLONG_MIN), u"-9223372036854775808", true, 0, LLONG_MIN},
        {"double 2.9", Any(2.9), u"2.9", true, 2, 2},
        {"double -2.9", Any(-2.9), u"-2.9", true, -2, -2},
        {"double 3e9", Any(3e9), u"3000000000", true, INT_MIN, 3000000000LL},
        {"double -3e9", Any(-3e9), u"-3000000000", true, INT_MIN, -3000000000LL},
        {"double 1e19", Any(1e19), u"1e+19", true, INT_MIN, LLONG_MIN},
        {"double 0.5", Any(0.5), u"0.5", false, 0, 0},
        {"double 1.0", Any(1.0), u"1", false, 1, 1},
        {"double -1.0", Any(-1.0), u"-1", false, -1, -1},
        {"double 1.0000001", Any(1.0000001), u"1.0000001", true, 1, 1},
        {"double -1.5", Any(-1.5), u"-1.5", true, -1, -1},
        {"nan", Any(nan), u"nan", false, INT_MIN, LLONG_MIN},
        // The edges of the int and long long ranges, tested before converting.
        {"double 2147483647.9", Any(2147483647.9), u"2147483647.9", true, INT_MAX, 2147483647},
        {"double -2147483648.9", Any(-2147483648.9), u"-2147483648.9", true, INT_MIN, -2147483648LL},
        {"double 2^31", Any(2147483648.0), u"2147483648", true, INT_MIN, 2147483648LL},
        {"double -2^31-1", Any(-2147483649.0), u"-2147483649", true, INT_MIN, -2147483649LL},
        {"double -0.9", Any(-0.9), u"-0.9", false, 0, 0},
        {"double below 2^63", Any(9223372036854774784.0), u"9.22337203685477e+18", true, INT_MIN,
         9223372036854774784LL},
        {"double 2^63", Any(9223372036854775808.0), u"9.22337203685478e+18", true, INT_MIN, LLONG_MIN},
        {"double -2^63", Any(-9223372036854775808.0), u"-9.22337203685478e+18", true, INT_MIN, LLONG_MIN},
        {"infinity", Any(std::numeric_limits<double>::infinity()), u"inf", true, INT_MIN, LLONG_MIN},
        {"-infinity", Any(-std::numeric_limits<double>::infinity()), u"-inf", true, INT_MIN, LLONG_MIN},
        {"string TRUE", Any(u"TRUE"), u"TRUE", true, 0, 0},
        {"string ' true'", Any(u" true"), u" true", false, 0, 0},
        {"string ' 42'", Any(u" 42"), u" 42", false, 42, 42},
        {"string abc", Any(u"abc"), u"abc", false, 0, 0},
        {"string long", Any(u"99999999999"), u"99999999999", false, INT_MAX, 99999999999LL},
        {"binary 12", Any(Binary("12")), u"12", false, 12, 12},
        {"binary True", Any(Binary("True")), u"True", true, 0, 0},
        {"binary utf8", Any(Binary("\xe4\xb8\xad")), u"\u4e2d", false, 0, 0},
        {"array", Any(list), u"", false, 0, 0},
        {"object", Any(object), u"", false, 0, 0},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.label);
        // The text of NaN is left unchecked, while its other three conversions are still compared.
        if (c.text != u"nan") {
            EXPECT_EQ(toUnits(Any::toString(c.value)), c.text);
        }
        EXPECT_EQ(Any::toBool(c.value), c.truth);
        EXPECT_EQ(Any::toInt(c.value), c.integer);
        EXPECT_EQ(Any::toLong(c.value), c.wide);
    }
}

TEST(AnyTest, CastIsExact) {
    Any value(5);
    EXPECT_EQ(value.cast<int>(), 5);
    // cast() gives a reference to the held value, so writing through it changes the Any itself.
    value.cast<int>() = 6;
    EXPECT_EQ(Any::toInt(value), 6);
    // The held 6 would fit a long long, but cast() compares types and does not convert.
    // Any::toLong() is the way to widen.
    EXPECT_THROW(value.cast<long long>(), BadAnyCastException);
    EXPECT_THROW(value.cast<short>(), BadAnyCastException);
    EXPECT_THROW(Any().cast<int>(), BadAnyCastException);
    const Any text(u"x");
    EXPECT_EQ(text.cast<String>(), String(u"x"));
    EXPECT_THROW(text.cast<Binary>(), BadAnyCastException);
    try {
        value.cast<String>();
        // Reached only when the cast fails to throw, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const BadAnyCastException& e) {
        EXPECT_EQ(toUnits(e.message()), u"BadAnyCastException. Can not cast int to qk::core::String");
    }
    // The failed cast leaves the value alone.
    EXPECT_EQ(value.cast<int>(), 6);
}

TEST(AnyTest, TypeAndKindNameTheHeldType) {
    struct Case {
        Any value;
        Type type;
        Any::Kind kind;
    };
    // One row for each kind. The narrow integers need a static_cast, because a plain 1 is held as
    // an int.
    const Case cases[] = {
        {Any(), Type(), Any::Kind::EMPTY},
        {Any(true), typeid(bool), Any::Kind::BOOL},
        {Any(static_cast<signed char>(1)), typeid(signed char), Any::Kind::BYTE},
        {Any(static_cast<short>(1)), typeid(short), Any::Kind::SHORT},
        {Any(1), typeid(int), Any::Kind::INT},
        {Any(1LL), typeid(long long), Any::Kind::LONG},
        {Any(1.0), typeid(double), Any::Kind::DOUBLE},
        {Any(u"text"), typeid(String), Any::Kind::STRING},
        {Any(Binary("b")), typeid(Binary), Any::Kind::BINARY},
        {Any(Array<Any>()), typeid(Array<Any>), Any::Kind::ARRAY},
        {Any(Dictionary<Any>()), typeid(Dictionary<Any>), Any::Kind::OBJECT},
    };
    for (const Case& c : cases) {
        // The kind is printed as a number, since the rows carry no label.
        EXPECT_TRUE(c.value.type() == c.type) << static_cast<int>(c.kind);
        EXPECT_EQ(c.value.kind(), c.kind);
        EXPECT_EQ(c.value.isEmpty(), c.kind == Any::Kind::EMPTY);
        // Guards against a Type comparison that calls everything equal to the empty type, which
        // the check above would not notice.
        if (c.kind != Any::Kind::EMPTY) {
            EXPECT_TRUE(c.value.type() != Type());
        }
    }
    EXPECT_TRUE(Any::EMPTY.isEmpty());
}

TEST(AnyTest, CopiesAreDeep) {
    Dictionary<Any> inner;
    inner[u"list"] = Array<Any>{Any(1), Any(u"two")};
    Any source(inner);
    Any copy(source);
    // Writes two containers deep. A copy that shared the dictionary or the array inside it would
    // change the source as well.
    copy.cast<Dictionary<Any>>()[u"list"].cast<Array<Any>>()[1] = u"changed";
    copy.cast<Dictionary<Any>>()[u"new"] = true;
    const Dictionary<Any>& original = source.cast<Dictionary<Any>>();
    // The copy now has two keys, "list" and "new", so a count of 1 shows that the source did not
    // gain one.
    EXPECT_EQ(original.count(), 1);
    EXPECT_EQ(original.value(u"list").cast<Array<Any>>()[1].cast<String>(), String(u"two"));
    Any assigned;
    assigned = source;
    EXPECT_EQ(assigned.cast<Dictionary<Any>>().count(), 1);
    Any moved(std::move(assigned));
    // Reading the moved-from value is intended here: a move must leave it empty and not merely
    // valid.
    EXPECT_TRUE(assigned.isEmpty());
    EXPECT_EQ(moved.kind(), Any::Kind::OBJECT);
}

TEST(AnyTest, AssignmentFromInsideTheValueIsSafe) {
    // Peeled one layer at a time: [["deep"], 2] becomes ["deep"] and then "deep".
    Any value(Array<Any>{Any(Array<Any>{Any(u"deep")}), Any(2)});
    // The right side lives inside the value being replaced. An assignment that destroyed the old
    // content before taking the new would read freed memory.
    value = value.cast<Array<Any>>()[0];
    ASSERT_EQ(value.kind(), Any::Kind::ARRAY);
    // The same hazard with a move: the element must be taken out before the array around it is
    // destroyed.
    value = std::move(value.cast<Array<Any>>()[0]);
    EXPECT_EQ(value.cast<String>(), String(u"deep"));
    // Here the source is the held string itself, handed over as a String and not as an Any.
    value = value.cast<String>();
    EXPECT_EQ(value.cast<String>(), String(u"deep"));
    // Through a reference, as self-assignment happens in real code.
    const Any& same = value;
    value = same;
    EXPECT_EQ(value.cast<String>(), String(u"deep"));
}

TEST(AnyTest, AssignmentReplacesTheType) {
    Any value;
    value = 3;
    EXPECT_EQ(value.kind(), Any::Kind::INT);
    // The same number with another type must change the kind, so assignment may not keep the old
    // type and convert into it.
    value = 3LL;
    EXPECT_EQ(value.kind(), Any::Kind::LONG);
    value = u"text";
    EXPECT_EQ(value.kind(), Any::Kind::STRING);
    value = String(u"other");
    EXPECT_EQ(value.cast<String>(), String(u"other"));
    value = Binary("x");
    EXPECT_EQ(value.kind(), Any::Kind::BINARY);
    value = false;
    EXPECT_EQ(value.kind(), Any::Kind::BOOL);
    // Assigning an empty value is how a held one is dropped.
    value = Any();
    EXPECT_TRUE(value.isEmpty());
}

TEST(AnyTest, AMissingDictionaryKeyReadsAsEmpty) {
    Dictionary<Any> object;
    // Compares addresses: the lookup returns a reference to the one shared empty value, not a
    // fresh copy.
    EXPECT_EQ(&object.value(u"missing"), &Any::EMPTY);
    EXPECT_EQ(Any::toInt(object.value(u"missing")), 0);
    // Reading a missing key must not insert it.
    EXPECT_TRUE(object.isEmpty());
}

} // namespace
} // namespace qk::core
