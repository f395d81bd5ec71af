/*
 * Pins down the byte container Binary: how it allocates, copies, edits, searches, compares and
 * converts to String. Empty values share one static zero byte, and other buffers hold a power of
 * two bytes, one of them kept for a terminator that the length does not count. Out-of-range
 * positions and counts are mostly clamped, while a bad index or an excessive size throws. The
 * conversion tests also change the legacy charset, which the fixture resets after each test.
 */
#include "core/Binary.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Exception.h"
#include "core/String.h"
#include "core/platform/CodePage.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toBytes;
using qk::test::toCoreBinary;
using qk::test::toUnits;

// Reads one byte past the content, which is allowed because the terminator has its own place in
// the buffer. Edits that shorten the content must write it anew.
void expectTerminated(const Binary& b) {
    EXPECT_EQ('\0', b.data()[b.length()]);
}

class BinaryTest : public ::testing::Test {
protected:
    // The charset set by a test outlives that test, so without this reset later conversions would
    // depend on the order in which tests run.
    void TearDown() override { platform::setLegacyCharset(nullptr); }
};

// A null source, a zero or negative count and an empty literal all end up at the address of
// Binary::EMPTY with capacity 0. That address still holds a readable zero byte, so data() can be
// used as a C string without a check.
TEST_F(BinaryTest, EmptyValuesShareOneZeroByteAndAllocateNothing) {
    Binary a;
    Binary b(nullptr, 5);
    int none = 0;
    Binary c("x", none);
    Binary d(0, 'x');
    Binary e(-1, 'x');
    Binary f("");
    Binary copy(Binary::EMPTY);
    for (const Binary* v :
         std::initializer_list<const Binary*>{&a, &b, &c, &d, &e, &f, &copy, &Binary::EMPTY}) {
        EXPECT_EQ(0, v->length());
        EXPECT_EQ(0, v->capacity());
        EXPECT_TRUE(v->isEmpty());
        EXPECT_EQ(Binary::EMPTY.data(), v->data());
        EXPECT_EQ('\0', v->data()[0]);
    }
}

// Capacity is the buffer size less the terminator, so the steps are 31, 63 and 127 for buffers of
// 32, 64 and 128 bytes.
TEST_F(BinaryTest, GrowsThroughPowersOfTwoAndClearKeepsTheBuffer) {
    Binary b;
    for (int i = 0; i < 31; ++i) {
        b.append('a');
    }
    EXPECT_EQ(31, b.capacity());
    // 32 bytes and the terminator need 33, which no longer fits in 32, so the buffer doubles.
    b.append('b');
    EXPECT_EQ(63, b.capacity());
    EXPECT_EQ(32, b.length());
    expectTerminated(b);
    // 64 bytes and the terminator need 65, hence a buffer of 128.
    b.reserve(64);
    EXPECT_EQ(127, b.capacity());
    b.reserve(10); // buffers only grow
    EXPECT_EQ(127, b.capacity());

    // The unchanged address after 127 appends shows that clear() kept the buffer and that filling
    // it to capacity does not reallocate.
    const char* buffer = b.data();
    b.clear();
    EXPECT_EQ(0, b.length());
    EXPECT_EQ(127, b.capacity());
    expectTerminated(b);
    for (int i = 0; i < 127; ++i) {
        b.append('c');
    }
    EXPECT_EQ(buffer, b.data());
    EXPECT_EQ(127, b.capacity());
}

TEST_F(BinaryTest, ShrinkToFitGivesMemoryBack) {
    Binary b(100, 'x');
    EXPECT_EQ(127, b.capacity());
    // Shortening alone leaves the capacity at 127. Only shrinkToFit moves the 20 bytes into a
    // buffer of 32.
    b.setLength(20);
    b.shrinkToFit();
    EXPECT_EQ(31, b.capacity());
    EXPECT_EQ(std::string(20, 'x'), toBytes(b));
    b.shrinkToFit(); // already the smallest buffer
    EXPECT_EQ(31, b.capacity());
    b.clear();
    b.shrinkToFit(); // the smallest buffer stays, even when empty
    EXPECT_EQ(31, b.capacity());
    // Unlike the smallest buffer above, a larger one that is empty is given up entirely and the
    // value returns to the shared zero byte.
    Binary emptied(100, 'x');
    emptied.clear();
    emptied.shrinkToFit();
    EXPECT_EQ(0, emptied.capacity());
    EXPECT_EQ(Binary::EMPTY.data(), emptied.data());
}

TEST_F(BinaryTest, ConstructorsCopyTheirSource) {
    EXPECT_EQ("abc", toBytes(Binary("abc")));
    EXPECT_EQ(std::string("a\0b", 3), toBytes(Binary("a\0b", 3)));
    EXPECT_EQ("zzzz", toBytes(Binary(4, 'z')));
    const char text[] = "hello";
    EXPECT_EQ("ell", toBytes(Binary(text + 1, text + 4)));
    // A range whose end lies before its start counts as empty.
    EXPECT_EQ("", toBytes(Binary(text + 4, text + 1)));
    Binary sized(40, 'q');
    // 40 bytes and the terminator need 41, so the buffer has 64.
    EXPECT_EQ(63, sized.capacity());
    expectTerminated(sized);
}

// One row drives substring, the part constructor and the part form of assign, which must agree on
// clamping.
struct PartCase {
    const char* source;
    int pos;
    int n;
    const char* expected;
};

// A negative position becomes 0 and the count is not reduced for it: position -5 with count 2
// gives "ab", not an empty result. A negative count, or a position at or past the end, gives an
// empty result.
TEST_F(BinaryTest, PartsAreClamped) {
    const PartCase cases[] = {
        {"abcdef", 1, 3, "bcd"}, {"abcdef", -5, 2, "ab"}, {"abcdef", 4, 100, "ef"},   {"abcdef", 6, 1, ""},
        {"abcdef", 9, 1, ""},    {"abcdef", 2, -1, ""},   {"abcdef", 0, 6, "abcdef"}, {"", 0, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.pos) + " " + std::to_string(c.n));
        Binary source(c.source);
        EXPECT_EQ(c.expected, toBytes(source.substring(c.pos, c.n)));
        EXPECT_EQ(c.expected, toBytes(Binary(source, c.pos, c.n)));
        // Starts with other content so that a row expecting an empty result also proves the old
        // bytes are dropped.
        Binary assigned("old");
        assigned.assign(source, c.pos, c.n);
        EXPECT_EQ(c.expected, toBytes(assigned));
    }
    Binary abc("abc");
    EXPECT_EQ("ab", toBytes(abc.left(2)));
    EXPECT_EQ("abc", toBytes(abc.left(10)));
    EXPECT_EQ("", toBytes(abc.left(0)));
    EXPECT_EQ("", toBytes(abc.left(-1)));
    EXPECT_EQ("bc", toBytes(abc.right(2)));
    EXPECT_EQ("abc", toBytes(abc.right(10)));
    EXPECT_EQ("", toBytes(abc.right(-2)));
}

TEST_F(BinaryTest, CopyAndMoveSemantics) {
    Binary a(50, 'a');
    Binary copy(a);
    EXPECT_EQ(a, copy);
    // A copy owns a separate buffer, so later edits to one value cannot show up in the other.
    EXPECT_NE(a.data(), copy.data());
    EXPECT_EQ(63, copy.capacity());

    const char* buffer = a.data();
    Binary moved(std::move(a));
    EXPECT_EQ(buffer, moved.data());
    // Move construction takes the buffer over and leaves the source a valid empty value that can
    // be used again.
    EXPECT_EQ(0, a.length());
    EXPECT_EQ(Binary::EMPTY.data(), a.data());

    Binary target("xyz");
    const char* targetBuffer = target.data();
    target = std::move(moved);
    EXPECT_EQ(buffer, target.data());
    EXPECT_EQ(targetBuffer, moved.data()); // exchanged; freed when moved dies
    EXPECT_EQ("xyz", toBytes(moved));

    // Self-assignment must keep both the buffer and its content. Releasing the old buffer before
    // copying would destroy the source.
    Binary& self = target;
    target = self;
    EXPECT_EQ(buffer, target.data());
    EXPECT_EQ(std::string(50, 'a'), toBytes(target));
    // When a std::vector grows, it copies copyable elements unless their move constructor is
    // noexcept, so losing this would turn cheap moves into allocations.
    static_assert(std::is_nothrow_move_constructible_v<Binary>);
    static_assert(std::is_nothrow_move_assignable_v<Binary>);
}

// Reading and writing are both checked against the length. Index 2 of "ab" throws although the
// terminator lies there, and so does index 0 of the shared empty value, which keeps its zero byte
// from being overwritten this way.
TEST_F(BinaryTest, IndexIsCheckedBothWays) {
    Binary b("ab");
    EXPECT_EQ('b', b[1]);
    b[0] = 'x';
    EXPECT_EQ("xb", toBytes(b));
    const Binary& constant = b;
    for (int index : {-1, 2, 100}) {
        try {
            (void)constant[index];
            ADD_FAILURE() << index;
        } catch (const OutOfRangeException&) {
        }
        EXPECT_THROW(b[index] = 'y', OutOfRangeException);
    }
    EXPECT_THROW((void)Binary::EMPTY[0], OutOfRangeException);
}

TEST_F(BinaryTest, LengthChanges) {
    Binary b("abc");
    b.resize(5, '!');
    EXPECT_EQ("abc!!", toBytes(b));
    b.resize(2, '?');
    EXPECT_EQ("ab", toBytes(b));
    expectTerminated(b);
    b.resize(-4, '?');
    EXPECT_EQ(0, b.length());
    // Only the length and the terminator are checked after growing with setLength. Use resize when
    // the added bytes need a known value.
    b.setLength(3);
    EXPECT_EQ(3, b.length());
    expectTerminated(b);
    b.setLength(-1);
    EXPECT_EQ(0, b.length());
    b.assign(3, 'k');
    EXPECT_EQ("kkk", toBytes(b));
    b.assign(0, 'k');
    EXPECT_EQ("", toBytes(b));
    b.assign("pq", 2);
    // A null source empties the value even with a positive count.
    b.assign(nullptr, 2);
    EXPECT_EQ("", toBytes(b));
}

// Requests of 1 << 30 bytes fail with std::bad_alloc. The checks at the end require the same bytes
// at the same address, so a refused call must not have touched the value.
TEST_F(BinaryTest, TooLargeNeedsThrowAndKeepTheContent) {
    Binary b("keep");
    const char* buffer = b.data();
    EXPECT_THROW(b.reserve(1 << 30), std::bad_alloc);
    EXPECT_THROW(b.setLength(1 << 30), std::bad_alloc);
    EXPECT_THROW(b.resize(1 << 30, 'x'), std::bad_alloc);
    // Refused before the source is read or anything allocated.
    static const char source = 'x';
    EXPECT_THROW(b.append(&source, 1 << 30), std::bad_alloc);
    // With the 4 bytes already held, the total is exactly 1 << 30, so the limit applies to the
    // resulting length and not just to the added count.
    EXPECT_THROW(b.append(&source, (1 << 30) - 4), std::bad_alloc);
    EXPECT_THROW(b.assign(&source, 1 << 30), std::bad_alloc);
    EXPECT_THROW(b.assign(1 << 30, 'x'), std::bad_alloc);
    EXPECT_EQ("keep", toBytes(b));
    EXPECT_EQ(buffer, b.data());
}

TEST_F(BinaryTest, SourcesInsideTheOwnBufferAreSafe) {
    // Each case lets the Binary grow while it reads from its old buffer.
    Binary a(31, 'a');
    a[30] = 'z';
    // All 31 places are taken, so doubling the content needs a new buffer while the source still
    // lies in the old one. The 'z' from index 30 must arrive at 31 + 30 = 61.
    a.append(a);
    EXPECT_EQ(62, a.length());
    EXPECT_EQ('z', a[61]);

    Binary b("0123456789");
    // Five bytes fit in the present buffer, so source and target overlap in place. The copy has to
    // cope with overlap, as memmove does.
    b.assign(b.data() + 2, 5);
    EXPECT_EQ("23456", toBytes(b));

    Binary c("0123456789");
    c.assign(c, 3, 4);
    EXPECT_EQ("3456", toBytes(c));

    Binary d(20, 'd');
    // 20 + 15 = 35 bytes exceed the capacity of 31, so the pointer passed in refers to a buffer
    // that is being replaced.
    d.append(d.data() + 5, 15);
    EXPECT_EQ(std::string(35, 'd'), toBytes(d));

    Binary e("abc");
    // The inserted "abc" must be the content from before the edit: "a", then "abc", then "bc".
    e.insert(1, e);
    EXPECT_EQ("aabcbc", toBytes(e));

    Binary f("ab");
    // The replacement is the value being edited. Its original "ab" replaces the "a" and the old
    // "b" follows, which gives "abb".
    f.replaceAll(Binary("a"), f);
    EXPECT_EQ("abb", toBytes(f));
}

TEST_F(BinaryTest, AppendForms) {
    Binary b;
    b.append(Binary("ab"));
    b.append("cd");
    b.append('e');
    b.append("fgh", 2);
    // A null source or a negative count adds nothing and leaves the earlier content in place,
    // unlike assign, which empties the value.
    b.append(nullptr, 3);
    b.append("x", -1);
    b.append(static_cast<const char*>(nullptr));
    b += Binary("h");
    // A zero byte is content like any other: 8 letters, the zero and 'i' make a length of 10.
    b += '\0';
    b += 'i';
    EXPECT_EQ(std::string("abcdefgh\0i", 10), toBytes(b));
    expectTerminated(b);
}

// Position and count go to erase, and the expected text is what remains.
struct EditCase {
    const char* source;
    int pos;
    int n;
    const char* expected;
};

// Position -3 counts as 0 and the count stays 2, so "abc" becomes "c". A position at or past the
// end, or a count of zero or less, removes nothing.
TEST_F(BinaryTest, EraseClamps) {
    const EditCase cases[] = {
        {"abc", 5, 1, "abc"}, {"abc", 3, 1, "abc"}, {"abc", -3, 2, "c"},  {"abc", 1, -1, "abc"},
        {"abc", 1, 100, "a"}, {"abc", 0, 3, ""},    {"abc", 1, 0, "abc"}, {"abc", 1, 1, "ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + " " + std::to_string(c.n));
        Binary b(c.source);
        b.erase(c.pos, c.n);
        EXPECT_EQ(c.expected, toBytes(b));
        expectTerminated(b);
    }
}

// A position past the end appends and a negative one prepends, so inserted bytes are not lost,
// whereas erase ignores a position past the end.
TEST_F(BinaryTest, InsertClampsThePosition) {
    const std::pair<int, const char*> cases[] = {
        {0, "XYabc"}, {1, "aXYbc"}, {3, "abcXY"}, {9, "abcXY"}, {-2, "XYabc"},
    };
    for (const auto& [pos, expected] : cases) {
        Binary b("abc");
        b.insert(pos, Binary("XY"));
        EXPECT_EQ(expected, toBytes(b)) << pos;
    }
    Binary b("abc");
    b.insert(1, Binary());
    EXPECT_EQ("abc", toBytes(b));
}

struct ReplaceCase {
    const char* source;
    const char* from;
    const char* to;
    const char* expected;
};

// Scanning resumes behind each match: in "aaa" the pair at 0 becomes "b" and the single 'a' left
// over stays, giving "ba". Replacement bytes are not searched again, or "a" to "aa" would never
// finish. An empty search sequence changes nothing.
TEST_F(BinaryTest, ReplaceAllScansWithoutOverlapOrRescanning) {
    const ReplaceCase cases[] = {
        {"aaa", "aa", "b", "ba"},     {"a", "a", "aa", "aa"},   {"abcabc", "bc", "", "aa"},
        {"abc", "", "x", "abc"},      {"abc", "x", "y", "abc"}, {"xax", "x", "yy", "yyayy"},
        {"abab", "ab", "ab", "abab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.from + " " + c.to);
        Binary b(c.source);
        b.replaceAll(Binary(c.from), Binary(c.to));
        EXPECT_EQ(c.expected, toBytes(b));
    }
    Binary b(toCoreBinary(std::string("a\0b\0", 4)));
    b.removeAll(toCoreBinary(std::string("\0", 1)));
    EXPECT_EQ("ab", toBytes(b));
}

// For indexOf the second argument is the first start allowed, for lastIndexOf the last one. With a
// limit of 3, the "bc" at 4 is out of reach and the one at 1 is found. An empty sequence matches
// at any position from 0 up to and including the length, so 6 is found and 7 is not.
TEST_F(BinaryTest, SequenceSearch) {
    Binary b("abcabc");
    EXPECT_EQ(0, b.indexOf(Binary()));
    EXPECT_EQ(1, b.indexOf(Binary("bc")));
    EXPECT_EQ(-1, b.indexOf(Binary("abd")));
    EXPECT_EQ(-1, Binary("ab").indexOf(Binary("abc")));
    EXPECT_EQ(4, b.indexOf(Binary("bc"), 2));
    EXPECT_EQ(-1, b.indexOf(Binary("bc"), 5));
    EXPECT_EQ(-1, b.indexOf(Binary("bc"), -1));
    EXPECT_EQ(3, b.indexOf(Binary(), 3));
    EXPECT_EQ(6, b.indexOf(Binary(), 6));
    EXPECT_EQ(-1, b.indexOf(Binary(), 7));
    EXPECT_EQ(4, b.lastIndexOf(Binary("bc")));
    EXPECT_EQ(6, b.lastIndexOf(Binary()));
    EXPECT_EQ(1, b.lastIndexOf(Binary("bc"), 3));
    EXPECT_EQ(4, b.lastIndexOf(Binary("bc"), 100));
    EXPECT_EQ(-1, b.lastIndexOf(Binary("bc"), 0));
    EXPECT_EQ(-1, b.lastIndexOf(Binary("bc"), -1));
    Binary zeros(toCoreBinary(std::string("a\0\0b", 4)));
    EXPECT_EQ(1, zeros.indexOf(toCoreBinary(std::string("\0\0", 2))));
    EXPECT_EQ(2, zeros.lastIndexOf(toCoreBinary(std::string("\0b", 2))));
}

// The limits differ from the sequence search: a lastIndexOf limit equal to the length gives -1
// here, while the sequence form accepts even 100 and searches from the end.
TEST_F(BinaryTest, ByteSearch) {
    Binary b("abca");
    EXPECT_EQ(0, b.indexOf('a'));
    EXPECT_EQ(3, b.indexOf('a', 1));
    EXPECT_EQ(-1, b.indexOf('a', 4)); // from == length
    EXPECT_EQ(-1, b.indexOf('a', -1));
    EXPECT_EQ(-1, b.indexOf('z'));
    EXPECT_EQ(-1, Binary().indexOf('a'));
    EXPECT_EQ(3, b.lastIndexOf('a'));
    EXPECT_EQ(0, b.lastIndexOf('a', 2));
    EXPECT_EQ(-1, b.lastIndexOf('a', 4));
    EXPECT_EQ(-1, b.lastIndexOf('a', -1));
    EXPECT_EQ(-1, Binary().lastIndexOf('a'));
    EXPECT_EQ(1, Binary("\x01\xff").indexOf('\xff', 1));
}

// The second argument is the room in the target. Too little room fails before the first byte is
// written, and success adds no terminator, which is why the fourth 'x' survives.
TEST_F(BinaryTest, CopyToNeedsRoom) {
    Binary b("abc");
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(b.copyTo(nullptr, 10));
    EXPECT_FALSE(b.copyTo(out, 2));
    EXPECT_EQ('x', out[0]);
    EXPECT_TRUE(b.copyTo(out, 3));
    EXPECT_EQ("abcx", std::string(out, 4));
    EXPECT_TRUE(Binary().copyTo(out, 0));
}

// Bytes compare as unsigned: 0x80 sorts after "b", where a signed char would put it first. When
// one value is a prefix of another the shorter comes first, so "a" precedes "a" with a zero byte.
TEST_F(BinaryTest, OrderIsUnsignedBytesThenLength) {
    std::vector<Binary> values = {Binary("b"), Binary("\x80"), Binary("ab"),
                                  Binary("a"), Binary(),       toCoreBinary(std::string("a\0", 2))};
    std::sort(values.begin(), values.end());
    std::vector<std::string> sorted;
    for (const auto& v : values) {
        sorted.push_back(toBytes(v));
    }
    EXPECT_EQ((std::vector<std::string>{"", "a", std::string("a\0", 2), "ab", "b", "\x80"}), sorted);
    EXPECT_TRUE(Binary("a") < Binary("b"));
    EXPECT_TRUE(Binary("b") > Binary("a"));
    EXPECT_TRUE(Binary("a") <= Binary("a"));
    EXPECT_TRUE(Binary("a") >= Binary("a"));
    EXPECT_FALSE(Binary("a") < Binary("a"));
    EXPECT_TRUE(Binary("ab") != Binary("a"));
    EXPECT_TRUE(toCoreBinary(std::string("a\0b", 3)) == toCoreBinary(std::string("a\0b", 3)));
    EXPECT_FALSE(toCoreBinary(std::string("a\0b", 3)) == toCoreBinary(std::string("a\0c", 3)));
}

TEST_F(BinaryTest, Concatenation) {
    EXPECT_EQ("abcd", toBytes(Binary("ab") + Binary("cd")));
    EXPECT_EQ("abcd", toBytes(Binary("ab") + "cd"));
    EXPECT_EQ("abcd", toBytes("ab" + Binary("cd")));
    Binary joined = Binary("ab") + "c";
    // 2 + 32 = 34 bytes do not fit in a capacity of 31, so the next one, 63, is used.
    EXPECT_EQ(63, joined.capacity()); // reserved for the Binary's length + 32
    expectTerminated(joined);
}

// Only the first byte-order mark is dropped; a second one, or one after other text, stays as
// U+FEFF. Decoding ends at a zero byte, and a sequence cut short or an invalid byte becomes
// U+FFFD.
TEST_F(BinaryTest, ToStringDecodesUtf8AndSkipsOneLeadingMark) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xEF\xBB\xBF"
         "A",
         u"A"},
        {"\xEF\xBB\xBF", u""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", u"\uFEFF"},
        {"A\xEF\xBB\xBF", u"A\uFEFF"},
        {"\xEF\xBB", u"\uFFFD"},
        {std::string("a\0b", 3), u"a"},
        {"\xE4\xB8\xAD\xFF", u"\u4E2D\uFFFD"},
        {"", u""},
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(expected, toUnits(toCoreBinary(raw).toString())) << raw;
    }
}

TEST_F(BinaryTest, ConversionsIntoAnExistingStringReplaceItsContent) {
    String out(u"old content");
    toCoreBinary("new").toString(&out);
    EXPECT_EQ(u"new", toUnits(out));
    // Empty input, or input holding only a mark, must still clear the target, or the caller would
    // read the previous text.
    Binary().toString(&out);
    EXPECT_EQ(u"", toUnits(out));
    out = String(u"old");
    toCoreBinary("\xEF\xBB\xBF").toString(&out);
    EXPECT_EQ(u"", toUnits(out));
    // A null target is accepted and the call does nothing visible.
    toCoreBinary("x").toString(nullptr);
    toCoreBinary("x").toAnsiString(nullptr);
}

// The charset is looked up at conversion time, so setting it here affects the very next call. As
// with UTF-8 decoding, a zero byte ends the text.
TEST_F(BinaryTest, AnsiDecodingUsesTheLocaleCharset) {
    platform::setLegacyCharset("GBK");
    EXPECT_EQ(u"\u4E2D", toUnits(toCoreBinary("\xD6\xD0").toAnsiString()));
    EXPECT_EQ(u"a", toUnits(toCoreBinary(std::string("a\0\xD6\xD0", 4)).toAnsiString()));
    // No byte-order mark handling on this path.
    platform::setLegacyCharset("UTF-8");
    EXPECT_EQ(u"\uFEFFA", toUnits(toCoreBinary("\xEF\xBB\xBF"
                                               "A")
                                      .toAnsiString()));
    String out(u"old");
    Binary().toAnsiString(&out);
    EXPECT_EQ(u"", toUnits(out));
}

// The old content is cleared even though decoding fails. Charset::decode differs: it leaves its
// target alone and returns false.
TEST_F(BinaryTest, UnusableCharsetGivesAnEmptyString) {
    platform::setLegacyCharset("NO-SUCH-CHARSET");
    String out(u"old");
    toCoreBinary("abc").toAnsiString(&out);
    EXPECT_EQ(0, out.length());
}

// The characters take 1, 2, 3, 4 and 1 bytes. U+1F600 is a surrogate pair in the String and must
// become a single four-byte sequence, not two of three bytes.
TEST_F(BinaryTest, Utf8RoundTripThroughString) {
    String source(u"a\u00E9\u4E2D\U0001F600z");
    Binary encoded = source.toBinary();
    EXPECT_EQ("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z", toBytes(encoded));
    EXPECT_EQ(toUnits(source), toUnits(encoded.toString()));
}

} // namespace
} // namespace qk::core
