/*
 * Checks how String owns its buffer, grows, clamps arguments, searches, cuts and edits UTF-16
 * text. Most tests walk a table of cases: a row builds a String, one operation runs on it, and
 * toUnits turns the result into something that can be compared with a literal. Two rules recur
 * throughout: out-of-range positions and counts in cuts and edits are pulled into range instead of
 * failing, and the text stays followed by a zero unit that length() does not count. Expected
 * capacities are exact numbers, so a change to the growth rule shows up in several tests at once.
 * The tests share no mutable state and can run in any order.
 */
#include "core/String.h"

#include <climits>
#include <new>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "core/Exception.h"
#include "tests/support/CorePrinters.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUnits;

// The first size that must be refused, 2^29 = 536870912 units. The largest capacity is therefore
// LIMIT - 1, which has the same "power of two minus one" form as the smaller capacities 31, 63 and
// 127.
constexpr int LIMIT = 1 << 29;

// ---- storage ----

TEST(StringTest, EmptyValuesShareTheZeroUnitAndOwnNothing) {
    // Two ways to be empty: byDefault and EMPTY have no buffer and report capacity 0, while
    // cleared still holds the buffer made for "abc". Both must give a readable zero unit through
    // data(), so callers need no null check.
    String byDefault;
    String cleared(u"abc");
    cleared.clear();
    const String* values[] = {&byDefault, &cleared, &String::EMPTY};
    for (const String* s : values) {
        EXPECT_EQ(s->length(), 0);
        EXPECT_TRUE(s->isEmpty());
        ASSERT_NE(s->data(), nullptr);
        EXPECT_EQ(s->data()[0], u'\0');
    }
    EXPECT_EQ(byDefault.capacity(), 0);
    EXPECT_EQ(String::EMPTY.capacity(), 0);
    // The default value and EMPTY point at the same shared unit.
    EXPECT_EQ(byDefault.data(), String::EMPTY.data());
    EXPECT_EQ(cleared.capacity(), 31) << "clear keeps the buffer";
}

TEST(StringTest, EmptySourcesAllocateNothing) {
    const char16_t text[] = u"xyz";
    // The cast makes nullptr a const char16_t*, which selects the pointer constructor. Null is
    // accepted as empty text.
    String fromNull(static_cast<const char16_t*>(nullptr));
    String fromEmptyText(u"");
    // A null source wins over its count: 5 units are announced, yet nothing may be read.
    String nullWithCount(nullptr, 5);
    String negativeCount(text, -1);
    String zeroCopies(0, u'x');
    String negativeCopies(-3, u'x');
    String emptyRange(text, text);
    // Here the end lies 2 units before the begin, so the difference is -2. It must count as empty
    // and not be turned into a huge unsigned size.
    String backwardsRange(text + 2, text);
    String copyOfEmpty(String::EMPTY);
    const String* values[] = {&fromNull,       &fromEmptyText, &nullWithCount,  &negativeCount, &zeroCopies,
                              &negativeCopies, &emptyRange,    &backwardsRange, &copyOfEmpty};
    for (const String* s : values) {
        EXPECT_EQ(s->length(), 0);
        EXPECT_EQ(s->capacity(), 0);
        // Pointer equality with EMPTY shows that the constructor took the shared unit. A
        // separately allocated empty buffer would have the right length but fail here.
        EXPECT_EQ(s->data(), String::EMPTY.data());
    }
}

TEST(StringTest, Constructors) {
    const char16_t text[] = u"hello";
    EXPECT_EQ(toUnits(String(u"hello")), u"hello");
    EXPECT_EQ(toUnits(String(std::u16string_view(u"hel"))), u"hel");
    EXPECT_EQ(toUnits(String(text, 3)), u"hel");
    EXPECT_EQ(toUnits(String(3, u'z')), u"zzz");
    EXPECT_EQ(toUnits(String(text + 1, text + 4)), u"ell");
    const String source(u"abcdef");
    struct Case {
        int pos, n;
        // The position is clamped first, then the count is cut to what remains. {2, 100} keeps the
        // 4 units from "c" on, and {-5, 2} starts at 0 and still takes 2 units, because the count
        // is not reduced by the 5 skipped positions. A position at or past the end, or a negative
        // count, gives empty text.
        const char16_t* expected;
    } cases[] = {{0, 3, u"abc"}, {2, 100, u"cdef"}, {-5, 2, u"ab"},         {4, -1, u""},
                 {6, 1, u""},    {10, 2, u""},      {0, INT_MAX, u"abcdef"}};
    for (const Case& c : cases) {
        EXPECT_EQ(toUnits(String(source, c.pos, c.n)), c.expected) << c.pos << "," << c.n;
    }
}

TEST(StringTest, EmbeddedZeroUnitsAreKept) {
    // The count decides the length, so the zero at index 1 is ordinary content. The terminator is
    // the additional zero at index 3, which is reached through data() because it lies outside the
    // text.
    const char16_t text[] = {u'a', 0, u'b'};
    String s(text, 3);
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s[1], u'\0');
    EXPECT_EQ(s.data()[3], u'\0');
}

TEST(StringTest, GrowthRuleCapacities) {
    String s;
    // A capacity excludes the terminator, so 31 units fill a buffer of 32. One more unit needs 33
    // places and doubles the buffer to 64, giving 63. The next 31 units bring the length to 32 +
    // 31 = 63, which still fits, and the 64th unit forces 127.
    s.append(31, u'a');
    EXPECT_EQ(s.capacity(), 31);
    s.append(u'b');
    EXPECT_EQ(s.capacity(), 63);
    s.append(31, u'c');
    EXPECT_EQ(s.length(), 63);
    EXPECT_EQ(s.capacity(), 63);
    s.append(u'd');
    EXPECT_EQ(s.capacity(), 127);
    struct Case {
        int need, capacity;
    } cases[] = {{1, 31}, {31, 31}, {32, 63}, {63, 63}, {64, 127}, {1000, 1023}, {1024, 2047}};
    for (const Case& c : cases) {
        String r;
        r.reserve(c.need);
        EXPECT_EQ(r.capacity(), c.capacity) << c.need;
        EXPECT_EQ(r.length(), 0);
        EXPECT_EQ(r.data()[0], u'\0');
    }
}

TEST(StringTest, ClearThenRefillKeepsTheBuffer) {
    String s(100, u'x');
    const char16_t* buffer = s.data();
    int capacity = s.capacity();
    s.clear();
    EXPECT_EQ(s.data()[0], u'\0');
    // 100 units give a capacity of 127. The loop appends exactly that many, so the last unit takes
    // the final free place and the buffer must not move at any step.
    for (int i = 0; i < capacity; ++i) {
        s.append(u'y');
    }
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(s.capacity(), capacity);
    // Assigning an empty String (a copy, not a move) leaves the buffer too.
    const String empty;
    s = empty;
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.capacity(), capacity);
}

TEST(StringTest, CopyMoveSwap) {
    String a(40, u'a');
    String copy(a);
    EXPECT_EQ(copy, a);
    EXPECT_NE(copy.data(), a.data());
    // The copy is sized by the growth rule from the 40 units it holds: 41 places with the
    // terminator round up to 64.
    EXPECT_EQ(copy.capacity(), 63);

    const char16_t* buffer = a.data();
    // The move constructor takes over the buffer itself, hence the same address. The source must
    // fall back to the shared empty unit, so that it stays usable and does not release the buffer
    // a second time.
    String moved(std::move(a));
    EXPECT_EQ(moved.data(), buffer);
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.data()[0], u'\0');

    String b(u"bb");
    // Unlike move construction, move assignment leaves the old target text in the source: moved
    // ends up holding "bb". Code must not count on a moved-from String being empty.
    b = std::move(moved);
    EXPECT_EQ(b.data(), buffer);
    EXPECT_EQ(toUnits(moved), u"bb") << "move assignment exchanges";

    String c(u"c");
    c.swap(b);
    EXPECT_EQ(c.data(), buffer);
    EXPECT_EQ(toUnits(b), u"c");

    // std::vector moves its elements when it grows only if their move cannot throw; otherwise it
    // copies types that can be copied. Losing noexcept here would make such growth allocate for
    // the Strings again.
    static_assert(std::is_nothrow_move_constructible_v<String>);
    static_assert(std::is_nothrow_move_assignable_v<String>);
    // Since the destructor is not virtual, an object of a derived class must not be deleted
    // through a String pointer.
    static_assert(!std::has_virtual_destructor_v<String>);
}

// Units are char16_t: the platform's 32-bit wide text must not slip in.
TEST(StringTest, WideTextDoesNotConvert) {
    // The refusals test is_constructible, which also rules out explicit constructors. The accepted
    // types below test is_convertible, which additionally demands that no explicit call is needed.
    // A violation stops the build instead of failing at run time.
    static_assert(!std::is_constructible_v<String, const wchar_t*>);
    static_assert(!std::is_convertible_v<const wchar_t*, String>);
    static_assert(!std::is_constructible_v<String, std::wstring_view>);
    static_assert(std::is_convertible_v<const char16_t*, String>);
    static_assert(std::is_convertible_v<std::u16string_view, String>);
    std::u16string text(u"view");
    String s = std::u16string_view(text);
    EXPECT_EQ(toUnits(s), u"view");
}

// Other translation units may use the empty value while they initialise.
const int EMPTY_LENGTH_AT_START_UP = String::EMPTY.length() + (String::EMPTY.data()[0] == 0 ? 0 : 1);

// The constant above is computed before main, and the order of dynamic initialisation between
// translation units is not fixed. EMPTY therefore has to be usable without waiting for its own
// unit's turn. The sum is 0 only if the length was 0 and the first unit was zero at that moment.
TEST(StringTest, EmptyValueIsReadyForStaticInitialisers) {
    EXPECT_EQ(EMPTY_LENGTH_AT_START_UP, 0);
}

TEST(StringTest, SetLengthResizeShrink) {
    String s(u"abc");
    // setLength takes no fill value, so the test looks only at the length and the new terminator
    // and leaves units 3 and 4 unexamined. Shortening to 1 afterwards keeps the first unit.
    s.setLength(5);
    EXPECT_EQ(s.length(), 5);
    EXPECT_EQ(s.data()[5], u'\0');
    s.setLength(1);
    EXPECT_EQ(toUnits(s), u"a");
    // resize writes the fill unit only into places that are added: going from 1 to 4 gives three
    // 'z'. Going down to 2 ignores the 'q', and a negative length counts as 0.
    s.resize(4, u'z');
    EXPECT_EQ(toUnits(s), u"azzz");
    s.resize(2, u'q');
    EXPECT_EQ(toUnits(s), u"az");
    s.resize(-1, u'q');
    EXPECT_EQ(s.length(), 0);

    struct Case {
        int grownTo, length, capacityAfter;
    } cases[] = {{100, 5, 31}, {100, 31, 31}, {100, 32, 63}, {200, 64, 127}, {20, 5, 31}, {100, 0, 0}};
    for (const Case& c : cases) {
        String r;
        r.reserve(c.grownTo);
        r.append(c.length, u'k');
        r.shrinkToFit();
        EXPECT_EQ(r.capacity(), c.capacityAfter) << c.grownTo << "/" << c.length;
        EXPECT_EQ(toUnits(r), std::u16string(static_cast<std::size_t>(c.length), u'k'));
    }
    // The counterpart of the {100, 0, 0} row: an empty String whose buffer already has the
    // smallest size keeps it, so its capacity stays 31 and does not drop to 0.
    String emptyWithBuffer(u"x");
    emptyWithBuffer.clear();
    emptyWithBuffer.shrinkToFit();
    EXPECT_EQ(emptyWithBuffer.capacity(), 31) << "a 32-unit buffer is already the smallest";
}

TEST(StringTest, UnitAccessIsChecked) {
    String s(u"ab");
    EXPECT_EQ(s[0], u'a');
    s[1] = u'c';
    EXPECT_EQ(toUnits(s), u"ac");
    const String& cs = s;
    EXPECT_EQ(cs[1], u'c');
    // For "ab" the valid indices are 0 and 1. Index 2 is where the terminator sits, and operator[]
    // refuses it although data()[2] may be read. Both the const and the non-const overload have to
    // make this check.
    for (int index : {-1, 2, INT_MIN, INT_MAX}) {
        EXPECT_THROW(s[index], OutOfRangeException) << index;
        EXPECT_THROW(cs[index], OutOfRangeException) << index;
    }
    EXPECT_THROW(String::EMPTY[0], OutOfRangeException);
    // EXPECT_THROW cannot look inside the exception, so the message is read in a catch block. FAIL
    // covers the case that nothing is thrown.
    try {
        (void)s[5];
        FAIL();
    } catch (const OutOfRangeException& e) {
        String message = e.message();
        // indexOf returns -1 for missing text, so "at least 0" means "contained". The message must
        // name the bad index and the valid half-open range, whose upper bound 2 is the length.
        EXPECT_GE(message.indexOf(u"Index 5"), 0) << testing::PrintToString(message);
        EXPECT_GE(message.indexOf(u"[0, 2)"), 0) << testing::PrintToString(message);
    }
}

TEST(StringTest, LimitOfTwoToTheTwentyNineUnits) {
    String s(u"keep");
    const char16_t* buffer = s.data();
    EXPECT_THROW(s.reserve(LIMIT), std::bad_alloc);
    EXPECT_THROW(s.reserve(LIMIT + 1), std::bad_alloc);
    EXPECT_THROW(s.reserve(INT_MAX), std::bad_alloc);
    EXPECT_THROW(s.setLength(LIMIT), std::bad_alloc);
    EXPECT_THROW(s.resize(LIMIT, u'x'), std::bad_alloc);
    EXPECT_THROW(s.append(LIMIT - 4, u'x'), std::bad_alloc) << "4 + (2^29 - 4) reaches the limit";
    // 4 + INT_MAX does not fit in an int, so the limit has to be checked in a way that does not
    // depend on that sum, such as comparing the count with the room left.
    EXPECT_THROW(s.append(INT_MAX, u'x'), std::bad_alloc);
    EXPECT_THROW(s.assign(LIMIT, u'x'), std::bad_alloc);
    // The source is never read: the size is refused first.
    EXPECT_THROW(s.append(s.data(), LIMIT), std::bad_alloc);
    EXPECT_THROW(s.assign(u"abc", LIMIT), std::bad_alloc);
    // After the refusals above, text, buffer address and capacity are as before. The size must
    // therefore be checked before anything is released or overwritten, also in assign, which
    // replaces the whole text.
    EXPECT_EQ(toUnits(s), u"keep");
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(s.capacity(), 31);

    // One unit below the limit is allowed (the pages are never touched).
    String big;
    // With its terminator this buffer has 2^29 places of 2 bytes, so the call requests 1 GiB of
    // address space.
    big.reserve(LIMIT - 1);
    EXPECT_EQ(big.capacity(), LIMIT - 1);
    big.append(u"tail");
    // Having a huge buffer does not help: 4 + (2^29 - 4) units is one more than the capacity, and
    // growing further is refused. "tail" must survive.
    EXPECT_THROW(big.append(LIMIT - 4, u'x'), std::bad_alloc);
    EXPECT_EQ(toUnits(big), u"tail");
}

// ---- aliasing: every form may take (a part of) the String itself ----

TEST(StringTest, SourcesInsideTheOwnBuffer) {
    // 31 units fill the first buffer exactly, so each append below must move
    // the text while reading from the old buffer.
    const std::u16string full(31, u'a');
    {
        // Twice 31 units need a larger buffer. The old one may be released only after the source,
        // which lies in it, has been copied.
        String s(full.c_str());
        s.append(s);
        EXPECT_EQ(toUnits(s), full + full);
    }
    {
        String s(full.c_str());
        s += s;
        EXPECT_EQ(toUnits(s), full + full);
    }
    {
        String s(u"0123456789012345678901234567890");
        s.append(s.data() + 20, 11);
        EXPECT_EQ(toUnits(s), u"0123456789012345678901234567890"
                              u"01234567890");
    }
    {
        String s(u"0123456789012345678901234567890");
        // Here the source has no count and ends at the String's own terminator. Its 26 units must
        // be measured before the append overwrites that zero with the first new unit.
        s.append(s.data() + 5);
        EXPECT_EQ(toUnits(s), u"0123456789012345678901234567890"
                              u"56789012345678901234567890");
    }
    {
        String s(u"abcdef");
        // Units 2 to 4 move to places 0 to 2, so source and target share place 2. The copy must
        // tolerate overlap, as memmove does and memcpy does not.
        s.assign(s.data() + 2, 3);
        EXPECT_EQ(toUnits(s), u"cde");
    }
    {
        String s(u"abcdef");
        s.assign(s.data() + 1, s.data() + 4);
        EXPECT_EQ(toUnits(s), u"bcd");
    }
    {
        String s(u"abcdef");
        s.assign(s, 1, 3);
        EXPECT_EQ(toUnits(s), u"bcd");
    }
    {
        String s(u"abcdef");
        // The new terminator goes to place 3, which is the first unit of the source "def". It can
        // be written only after the units have been copied, and the text cannot be cleared first.
        s = s.data() + 3;
        EXPECT_EQ(toUnits(s), u"def");
    }
    {
        String s(u"abc");
        String& same = s;
        s = same;
        EXPECT_EQ(toUnits(s), u"abc");
    }
    {
        String s(u"abc");
        // Everything fits into the present buffer, so opening the gap at 1 pulls the source apart:
        // "a" stays while "bc" moves 3 places on. The inserted text must still be the old "abc",
        // giving "a" + "abc" + "bc".
        s.insert(1, s);
        EXPECT_EQ(toUnits(s), u"aabcbc");
    }
    {
        String s(full.c_str());
        s.insert(0, s);
        EXPECT_EQ(toUnits(s), full + full);
    }
    {
        String s(u"abc");
        // The replaced "b" is part of the source itself, so it must be read before it is
        // overwritten: "a" + "abc" + "c".
        s.replace(1, 1, s);
        EXPECT_EQ(toUnits(s), u"aabcc");
    }
    {
        String s(u"abab");
        // The pattern is the String being rewritten. Its units and length must stay available
        // until the search is over, although the match at 0 covers the whole text.
        s.replaceAll(s, u"x");
        EXPECT_EQ(toUnits(s), u"x");
    }
    {
        String s(u"abab");
        // Both replacements must insert the original "abab", not the text as it stands after the
        // first one: "a" + "abab" + "a" + "abab".
        s.replaceAll(u"b", s);
        EXPECT_EQ(toUnits(s), u"aababaabab");
    }
    {
        String s(u"abab");
        s.removeAll(s);
        EXPECT_EQ(s.length(), 0);
    }
    // Trimming by itself removes one full copy and leaves nothing. The pattern becomes empty in
    // the same step, so a loop that reads its length again must not go on for ever.
    for (int form = 0; form < 3; ++form) {
        String s(u"abab");
        if (form == 0) {
            s.trimRight(s);
        } else if (form == 1) {
            s.trimLeft(s);
        } else {
            s.trim(s);
        }
        EXPECT_EQ(s.length(), 0) << form;
    }
    {
        String s(u"a=b");
        s = s.substringAfter(u'=');
        EXPECT_EQ(toUnits(s), u"b");
    }
}

// ---- search ----

TEST(StringTest, TextForms) {
    struct Case {
        const char16_t* s;
        const char16_t* text;
        int from;
        int indexOf, indexOfFrom, lastIndexOf, lastIndexOfFrom;
    } cases[] = {
        {u"abcabc", u"bc", 0, 1, 1, 4, -1},   {u"abcabc", u"bc", 2, 1, 4, 4, 1},
        {u"abcabc", u"bc", 4, 1, 4, 4, 4},    {u"abcabc", u"bc", 5, 1, -1, 4, 4},
        {u"abcabc", u"bc", -1, 1, -1, 4, -1}, {u"abcabc", u"abc", 3, 0, 3, 3, 3},
        {u"abcabc", u"", 2, 0, 2, 6, 2},      {u"abcabc", u"", 6, 0, 6, 6, 6},
        {u"abcabc", u"", 7, 0, -1, 6, 6},     {u"abcabc", u"x", 0, -1, -1, -1, -1},
        {u"ab", u"abc", 0, -1, -1, -1, -1},   {u"", u"", 0, 0, 0, 0, 0},
        {u"", u"a", 0, -1, -1, -1, -1},       {u"aaa", u"aa", 1, 0, 1, 1, 1},
        {u"xaxa", u"xa", 100, 0, -1, 2, 2},
    };
    for (const Case& c : cases) {
        String s(c.s);
        String text(c.text);
        SCOPED_TRACE(testing::PrintToString(s) + " / " + testing::PrintToString(text) + " from " +
                     std::to_string(c.from));
        EXPECT_EQ(s.indexOf(text), c.indexOf);
        EXPECT_EQ(s.indexOf(text, c.from), c.indexOfFrom);
        EXPECT_EQ(s.lastIndexOf(text), c.lastIndexOf);
        EXPECT_EQ(s.lastIndexOf(text, c.from), c.lastIndexOfFrom);
    }
}

TEST(StringTest, UnitForms) {
    // The start rules are those of the text form: a negative from, or one equal to the length as 5
    // is here, finds nothing. lastIndexOf for a unit is tested without a start.
    struct Case {
        const char16_t* s;
        char16_t ch;
        int from;
        int indexOf, indexOfFrom, lastIndexOf;
    } cases[] = {
        {u"a/b/c", u'/', 0, 1, 1, 3},  {u"a/b/c", u'/', 2, 1, 3, 3},   {u"a/b/c", u'/', 4, 1, -1, 3},
        {u"a/b/c", u'/', 5, 1, -1, 3}, {u"a/b/c", u'/', -1, 1, -1, 3}, {u"abc", u'/', 0, -1, -1, -1},
        {u"", u'/', 0, -1, -1, -1},    {u"/", u'/', 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        String s(c.s);
        SCOPED_TRACE(testing::PrintToString(s) + " from " + std::to_string(c.from));
        EXPECT_EQ(s.indexOf(c.ch), c.indexOf);
        EXPECT_EQ(s.indexOf(c.ch, c.from), c.indexOfFrom);
        EXPECT_EQ(s.lastIndexOf(c.ch), c.lastIndexOf);
    }
    const char16_t withZero[] = {u'a', 0, u'b'};
    EXPECT_EQ(String(withZero, 3).indexOf(u'\0'), 1);
    EXPECT_EQ(String(withZero, 3).indexOf(u'b'), 2) << "the search does not stop at a zero unit";
}

// ---- cuts ----

TEST(StringTest, CopyingCuts) {
    struct Case {
        const char16_t* s;
        const char16_t* sep;
        // Without a match the copying cuts return the whole text, except substringAfter, which
        // returns nothing. An empty separator matches at 0 for the first-match forms and at the
        // length for the last-match forms, so for "ab" before is empty and beforeLast is
        // everything. For "a==b" the cut has to skip both units of the separator.
        const char16_t *before, *after, *beforeLast, *afterLast;
    } textCases[] = {
        {u"a=b=c", u"=", u"a", u"b=c", u"a=b", u"c"},
        {u"a=b", u"=", u"a", u"b", u"a", u"b"},
        {u"ab", u"=", u"ab", u"", u"ab", u"ab"},
        {u"a==b", u"==", u"a", u"b", u"a", u"b"},
        {u"=", u"=", u"", u"", u"", u""},
        {u"ab", u"", u"", u"ab", u"ab", u""},
        {u"", u"=", u"", u"", u"", u""},
    };
    for (const Case& c : textCases) {
        String s(c.s);
        String sep(c.sep);
        SCOPED_TRACE(testing::PrintToString(s) + " / " + testing::PrintToString(sep));
        EXPECT_EQ(toUnits(s.substringBefore(sep)), c.before);
        EXPECT_EQ(toUnits(s.substringAfter(sep)), c.after);
        EXPECT_EQ(toUnits(s.substringBeforeLast(sep)), c.beforeLast);
        EXPECT_EQ(toUnits(s.substringAfterLast(sep)), c.afterLast);
        EXPECT_EQ(toUnits(s), c.s) << "copying cuts leave the String alone";
    }
    struct UnitCase {
        const char16_t* s;
        const char16_t *before, *after, *beforeLast, *afterLast;
    } unitCases[] = {
        {u"a=b=c", u"a", u"b=c", u"a=b", u"c"},
        {u"a=b", u"a", u"b", u"a", u"b"},
        {u"ab", u"ab", u"", u"ab", u"ab"},
        {u"=", u"", u"", u"", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const UnitCase& c : unitCases) {
        String s(c.s);
        SCOPED_TRACE(testing::PrintToString(s));
        EXPECT_EQ(toUnits(s.substringBefore(u'=')), c.before);
        EXPECT_EQ(toUnits(s.substringAfter(u'=')), c.after);
        EXPECT_EQ(toUnits(s.substringBeforeLast(u'=')), c.beforeLast);
        EXPECT_EQ(toUnits(s.substringAfterLast(u'=')), c.afterLast);
    }
}

TEST(StringTest, SubstringLeftRightClamp) {
    String s(u"abc");
    struct Case {
        int pos, n;
        const char16_t* expected;
    } cases[] = {{0, 2, u"ab"}, {1, 5, u"bc"}, {-2, 2, u"ab"}, {3, 1, u""},
                 {5, 1, u""},   {1, -1, u""},  {0, 0, u""}};
    for (const Case& c : cases) {
        EXPECT_EQ(toUnits(s.substring(c.pos, c.n)), c.expected) << c.pos << "," << c.n;
    }
    struct Side {
        int n;
        const char16_t *left, *right;
    } sides[] = {{2, u"ab", u"bc"}, {3, u"abc", u"abc"}, {10, u"abc", u"abc"}, {0, u"", u""}, {-1, u"", u""}};
    for (const Side& c : sides) {
        EXPECT_EQ(toUnits(s.left(c.n)), c.left) << c.n;
        EXPECT_EQ(toUnits(s.right(c.n)), c.right) << c.n;
    }
}

// The forms differ on purpose when the separator is absent.
TEST(StringTest, CutsInPlaceAndTheirAsymmetries) {
    // For a missing separator, BEFORE and AFTER_LAST keep the whole text, while AFTER and
    // BEFORE_LAST keep nothing. keepBeforeLast thus differs from substringBeforeLast, which
    // returns the whole text, so one cannot simply stand in for the other.
    enum Form { BEFORE, BEFORE_LAST, AFTER, AFTER_LAST };
    struct Case {
        Form form;
        const char16_t* s;
        const char16_t* expected;
    } cases[] = {
        {BEFORE, u"a/b/c", u"a"},
        {BEFORE, u"name", u"name"},
        {BEFORE, u"/x", u""},
        {BEFORE_LAST, u"a/b/c", u"a/b"},
        {BEFORE_LAST, u"name", u""},
        {BEFORE_LAST, u"/x", u""},
        {AFTER, u"a/b/c", u"b/c"},
        {AFTER, u"name", u""},
        {AFTER, u"x/", u""},
        {AFTER_LAST, u"a/b/c", u"c"},
        {AFTER_LAST, u"name", u"name"},
        {AFTER_LAST, u"x/", u""},
        {BEFORE, u"", u""},
        {BEFORE_LAST, u"", u""},
        {AFTER, u"", u""},
        {AFTER_LAST, u"", u""},
    };
    for (const Case& c : cases) {
        // The same row runs through the unit overload and the text overload, which must agree when
        // the separator is a single unit.
        String byUnit(c.s);
        String byText(c.s);
        switch (c.form) {
        case BEFORE:
            byUnit.keepBefore(u'/');
            byText.keepBefore(String(u"/"));
            break;
        case BEFORE_LAST:
            byUnit.keepBeforeLast(u'/');
            byText.keepBeforeLast(String(u"/"));
            break;
        case AFTER:
            byUnit.keepAfter(u'/');
            byText.keepAfter(String(u"/"));
            break;
        case AFTER_LAST:
            byUnit.keepAfterLast(u'/');
            byText.keepAfterLast(String(u"/"));
            break;
        }
        EXPECT_EQ(toUnits(byUnit), c.expected) << c.form << " " << testing::PrintToString(String(c.s));
        EXPECT_EQ(toUnits(byText), c.expected) << c.form << " " << testing::PrintToString(String(c.s));
        // The cut changes the text in place, so it has to write a new terminator at the shortened
        // end.
        EXPECT_EQ(byUnit.data()[byUnit.length()], u'\0');
    }
    String multi(u"a::b::c");
    // These cuts build on each other: keepAfter leaves "b::c", and only then does keepBeforeLast
    // leave "b". On the original text it would have kept "a::b".
    multi.keepAfter(String(u"::"));
    EXPECT_EQ(toUnits(multi), u"b::c");
    multi.keepBeforeLast(String(u"::"));
    EXPECT_EQ(toUnits(multi), u"b");
    String last(u"a::b::c");
    last.keepAfterLast(String(u"::"));
    EXPECT_EQ(toUnits(last), u"c");
}

// ---- trimming ----

TEST(StringTest, WhiteSpaceIsExactlyNineToThirteenAndSpace) {
    struct Case {
        const char16_t* s;
        const char16_t *trim, *left, *right;
    } cases[] = {
        {u" \t\r\nx \v\f", u"x", u"x \v\f", u" \t\r\nx"},
        {u"\u00a0x\u00a0", u"\u00a0x\u00a0", u"\u00a0x\u00a0", u"\u00a0x\u00a0"},
        {u"\u3000x", u"\u3000x", u"\u3000x", u"\u3000x"},
        {u"\x08x\x0e", u"\x08x\x0e", u"\x08x\x0e", u"\x08x\x0e"},
        {u" a b ", u"a b", u"a b ", u" a b"},
        {u"   ", u"", u"", u""},
        {u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        String t(c.s), l(c.s), r(c.s);
        t.trim();
        l.trimLeft();
        r.trimRight();
        SCOPED_TRACE(testing::PrintToString(String(c.s)));
        EXPECT_EQ(toUnits(t), c.trim);
        EXPECT_EQ(toUnits(l), c.left);
        EXPECT_EQ(toUnits(r), c.right);
    }
}

TEST(StringTest, ByUnitAndByText) {
    struct Case {
        const char16_t* s;
        const char16_t* text;
        const char16_t *left, *right, *both;
    } cases[] = {
        {u"//say", u"/", u"say", u"//say", u"say"},
        {u"//", u"/", u"", u"", u""},
        {u"\\\\", u"\\", u"", u"", u""},
        {u"a//", u"/", u"a//", u"a", u"a"},
        {u"ababxab", u"ab", u"xab", u"ababx", u"x"},
        {u"abababa", u"ab", u"a", u"abababa", u"a"},
        {u"aaa", u"aa", u"a", u"a", u"a"},
        {u"say", u"", u"say", u"say", u"say"},
        {u"", u"/", u"", u"", u""},
    };
    for (const Case& c : cases) {
        String text(c.text);
        SCOPED_TRACE(testing::PrintToString(String(c.s)) + " / " + testing::PrintToString(text));
        String l(c.s), r(c.s), b(c.s);
        l.trimLeft(text);
        r.trimRight(text);
        b.trim(text);
        EXPECT_EQ(toUnits(l), c.left);
        EXPECT_EQ(toUnits(r), c.right);
        EXPECT_EQ(toUnits(b), c.both);
        // A text of one unit must behave exactly like the unit overload, so such rows are run
        // through both.
        if (text.length() == 1) {
            String lu(c.s), ru(c.s), bu(c.s);
            lu.trimLeft(text[0]);
            ru.trimRight(text[0]);
            bu.trim(text[0]);
            EXPECT_EQ(toUnits(lu), c.left);
            EXPECT_EQ(toUnits(ru), c.right);
            EXPECT_EQ(toUnits(bu), c.both);
        }
    }
}

// ---- editing ----

TEST(StringTest, AppendForms) {
    String s;
    s.append(String(u"ab"));
    s.append(u"cd");
    s.append(u'e');
    s.append(3, u'f');
    // Counts of 0 or less and null sources, with or without a count, add nothing, so no 'g' may
    // appear in the result. The text already there stays.
    s.append(0, u'g');
    s.append(-2, u'g');
    s.append(static_cast<const char16_t*>(nullptr));
    s.append(nullptr, 3);
    s.append(u"xyz", 2);
    s.append(u"xyz", -1);
    s += String(u"1");
    s += u"2";
    s += u'3';
    EXPECT_EQ(toUnits(s), u"abcdefffxy123");
    EXPECT_EQ(s.data()[s.length()], u'\0');
}

TEST(StringTest, AssignForms) {
    String s(u"old text");
    s.assign(u"new", 3);
    EXPECT_EQ(toUnits(s), u"new");
    // Null means empty here too, but assign replaces the text, so the String is emptied, where
    // append(nullptr, 3) would leave it alone. A negative number of copies clears it in the same
    // way.
    s.assign(nullptr, 3);
    EXPECT_EQ(s.length(), 0);
    s.assign(4, u'q');
    EXPECT_EQ(toUnits(s), u"qqqq");
    s.assign(-1, u'q');
    EXPECT_EQ(s.length(), 0);
    s = u"again";
    EXPECT_EQ(toUnits(s), u"again");
    s = static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(s.length(), 0);
}

TEST(StringTest, Erase) {
    struct Case {
        const char16_t* s;
        int pos, n;
        const char16_t* expected;
    } cases[] = {
        {u"abc", 5, 1, u"abc"}, {u"abc", 3, 1, u"abc"}, {u"abc", -3, 2, u"c"},
        {u"abc", 1, 1, u"ac"},  {u"abc", 1, 10, u"a"},  {u"abc", 0, -1, u"abc"},
        {u"abc", 0, 0, u"abc"}, {u"abc", 0, 3, u""},    {u"abc", INT_MIN, INT_MAX, u""},
        {u"", 0, 1, u""},
    };
    for (const Case& c : cases) {
        String s(c.s);
        s.erase(c.pos, c.n);
        EXPECT_EQ(toUnits(s), c.expected) << c.pos << "," << c.n;
        EXPECT_EQ(s.data()[s.length()], u'\0');
    }
}

TEST(StringTest, InsertAndReplaceRange) {
    struct Case {
        const char16_t* s;
        int pos;
        const char16_t* text;
        const char16_t* expected;
    } inserts[] = {
        {u"ac", 1, u"b", u"abc"}, {u"bc", 0, u"a", u"abc"}, {u"bc", -5, u"a", u"abc"},
        {u"ab", 2, u"c", u"abc"}, {u"ab", 9, u"c", u"abc"}, {u"ab", 1, u"", u"ab"},
        {u"", 0, u"x", u"x"},
    };
    for (const Case& c : inserts) {
        String s(c.s);
        s.insert(c.pos, String(c.text));
        EXPECT_EQ(toUnits(s), c.expected) << c.pos;
    }
    struct ReplaceCase {
        const char16_t* s;
        int pos, n;
        const char16_t* text;
        const char16_t* expected;
    } replaces[] = {
        {u"abcd", 1, 2, u"XY", u"aXYd"}, {u"abcd", 1, 0, u"X", u"aXbcd"}, {u"abcd", 2, 9, u"X", u"abX"},
        {u"abcd", 9, 1, u"X", u"abcdX"}, {u"abcd", -1, 1, u"X", u"Xbcd"}, {u"abcd", 1, -1, u"X", u"aXbcd"},
    };
    for (const ReplaceCase& c : replaces) {
        String s(c.s);
        s.replace(c.pos, c.n, String(c.text));
        EXPECT_EQ(toUnits(s), c.expected) << c.pos << "," << c.n;
    }
}

TEST(StringTest, ReplaceAllAndRemoveAll) {
    struct Case {
        const char16_t* s;
        const char16_t* from;
        const char16_t* to;
        const char16_t* expected;
    } cases[] = {
        {u"aaa", u"aa", u"b", u"ba"},
        {u"a", u"a", u"aa", u"aa"},
        {u"abab", u"ab", u"abab", u"abababab"},
        {u"a.b.c", u".", u"/", u"a/b/c"},
        {u"abc", u"", u"x", u"abc"},
        {u"abc", u"x", u"y", u"abc"},
        {u"abc", u"abc", u"", u""},
        {u"xabcx", u"abc", u"", u"xx"},
        {u"", u"a", u"b", u""},
    };
    for (const Case& c : cases) {
        String s(c.s);
        s.replaceAll(String(c.from), String(c.to));
        EXPECT_EQ(toUnits(s), c.expected) << testing::PrintToString(String(c.s));
    }
    String r(u"a,b,,c");
    r.removeAll(String(u","));
    EXPECT_EQ(toUnits(r), u"abc");
    String u(u"a\\b\\c");
    // With two units as arguments, replace changes each occurrence, unlike the overload above that
    // works on a position and a count.
    u.replace(u'\\', u'/');
    EXPECT_EQ(toUnits(u), u"a/b/c");
}

TEST(StringTest, CaseIsAsciiOnly) {
    // '@' and '[' stand directly before 'A' and after 'Z', '`' and '{' directly before 'a' and
    // after 'z'. A range check that is off by one would change them, for example '@' into '`'. The
    // letters beyond ASCII must pass through as they are.
    String s(u"Hello, World! [\u00c4\u00e4\u0130]`{@");
    EXPECT_EQ(toUnits(s.toLower()), u"hello, world! [\u00c4\u00e4\u0130]`{@");
    EXPECT_EQ(toUnits(s.toUpper()), u"HELLO, WORLD! [\u00c4\u00e4\u0130]`{@");
    EXPECT_EQ(toUnits(s), u"Hello, World! [\u00c4\u00e4\u0130]`{@");
}

// ---- operators ----

TEST(StringTest, EqualityAndConcatenation) {
    EXPECT_TRUE(String(u"ab") == String(u"ab"));
    EXPECT_FALSE(String(u"ab") == String(u"abc"));
    EXPECT_TRUE(String(u"ab") != String(u"aB"));
    EXPECT_TRUE(String() == String::EMPTY);
    const char16_t withZero[] = {u'a', 0};
    // A comparison that stopped at the first zero unit would call these two equal.
    EXPECT_NE(String(withZero, 2), String(u"a")) << "lengths differ";
    EXPECT_EQ(String(u"ab"), u"ab");

    EXPECT_EQ(toUnits(String(u"ab") + String(u"cd")), u"abcd");
    EXPECT_EQ(toUnits(String(u"ab") + u"cd"), u"abcd");
    // The left operand is a plain pointer, so this form needs an operator+ that is not a member of
    // String.
    EXPECT_EQ(toUnits(u"ab" + String(u"cd")), u"abcd");
    EXPECT_EQ(toUnits(String() + String()), u"");
    // Joining two empty values must not allocate, just as constructing one does not.
    EXPECT_EQ((String() + String()).capacity(), 0);
}

} // namespace
} // namespace qk::core
