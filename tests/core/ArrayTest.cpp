/*
 * Checks a growable array through its public calls: how capacity steps up and down, how bad
 * indexes and ranges are treated, and who owns the elements. Capacity and count are tested apart,
 * since shrinking the count keeps the block until shrinkToFit() is called. Shared pointers and a
 * type whose copies can be made to throw then count the living elements, which shows leaks and
 * double destruction that the values alone would hide.
 */
#include "core/Array.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fragile.h"
#include "core/Exception.h"
#include "core/String.h"

namespace qk::core {
namespace {

// Narrows each unit of the text to one char, which is right only for ASCII such as the messages
// compared here.
std::string messageOf(const Exception& e) {
    String text = e.message();
    return std::string(text.data(), text.data() + text.length());
}

TEST(ArrayTest, GrowsFrom32ByDoubling) {
    Array<int> array;
    EXPECT_EQ(array.capacity(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 300; ++i) {
        array.append(i);
        // Records a capacity only when it changes. The steps come at elements 1, 33, 65, 129 and
        // 257, hence the five entries.
        if (seen.empty() || seen.back() != array.capacity()) {
            seen.push_back(array.capacity());
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{32, 64, 128, 256, 512}));
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(array[i], i);
    }
}

TEST(ArrayTest, ReserveAndResizeFollowTheCapacityRule) {
    struct Case {
        int reserve;
        int resize;
        int capacity;
        int count;
    };
    // Capacity is 0 or the smallest of 32, 64, 128 and so on that fits: 33 needs 64 and 100 needs
    // 128. In the last row resize(3) leaves the 256 from reserve(200) alone.
    const Case cases[] = {
        {0, 0, 0, 0},  {1, 0, 32, 0},      {32, 0, 32, 0},   {33, 0, 64, 0},
        {0, 5, 32, 5}, {0, 100, 128, 100}, {200, 3, 256, 3},
    };
    for (const Case& c : cases) {
        Array<int> array;
        array.reserve(c.reserve);
        array.resize(c.resize);
        EXPECT_EQ(array.capacity(), c.capacity) << c.reserve << "/" << c.resize;
        EXPECT_EQ(array.count(), c.count) << c.reserve << "/" << c.resize;
        for (int i = 0; i < array.count(); ++i) {
            // Elements added by resize() without a fill value are zero, not left uninitialised.
            EXPECT_EQ(array[i], 0);
        }
    }
    // 40 elements need a block of 64, and neither resize(0) nor clear() gives it back.
    Array<int> array;
    array.resize(40);
    array.resize(0);
    EXPECT_EQ(array.capacity(), 64);
    array.clear();
    EXPECT_EQ(array.capacity(), 64);
}

TEST(ArrayTest, IndexChecksThrowWithTheMessage) {
    Array<int> array{1, 2, 3};
    struct Case {
        int index;
        const char* message;
    };
    // The least int is written as a subtraction because 2147483648 does not fit an int, so
    // negating it would not give an int literal.
    const Case cases[] = {
        {-1, "OutOfRangeException. Index -1 out of range [0, 3)"},
        {3, "OutOfRangeException. Index 3 out of range [0, 3)"},
        {5, "OutOfRangeException. Index 5 out of range [0, 3)"},
        {-2147483647 - 1, "OutOfRangeException. Index -2147483648 out of range [0, 3)"},
    };
    for (const Case& c : cases) {
        try {
            array[c.index] = 0;
            ADD_FAILURE() << c.index;
        } catch (const OutOfRangeException& e) {
            EXPECT_EQ(messageOf(e), c.message);
        }
        // The const overload of the index operator has to check the range as well.
        const Array<int>& constant = array;
        EXPECT_THROW((void)constant[c.index], OutOfRangeException);
    }
    EXPECT_EQ(array[0] + array[2], 4);
    EXPECT_THROW((void)Array<int>()[0], OutOfRangeException);
}

TEST(ArrayTest, NegativeResizeThrowsAndFillResizeClampsToZero) {
    Array<String> array{u"a"};
    try {
        array.resize(-2);
        ADD_FAILURE();
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(messageOf(e), "OutOfRangeException. Index -2 out of range [0, 2147483647)");
    }
    // The refused resize must leave the old element in place.
    EXPECT_EQ(array.count(), 1);
    Array<int> numbers{1, 2};
    numbers.resize(5, 9);
    EXPECT_EQ(numbers.count(), 5);
    EXPECT_EQ(numbers[1], 2);
    EXPECT_EQ(numbers[4], 9);
    // The overload with a fill value treats a negative size as 0 and empties the array, where the
    // other one throws.
    numbers.resize(-3, 7);
    EXPECT_EQ(numbers.count(), 0);
}

TEST(ArrayTest, RemoveRangeClampsAndIgnores) {
    struct Case {
        int index;
        int n;
        std::vector<int> left;
    };
    // A count running past the end is cut: (1, 10) removes four elements and leaves only 0. A
    // start outside the array, or a count of 0 or less, removes nothing.
    const Case cases[] = {
        {1, 10, {0}},
        {5, 1, {0, 1, 2, 3, 4}},
        {-1, 2, {0, 1, 2, 3, 4}},
        {2, 0, {0, 1, 2, 3, 4}},
        {2, -1, {0, 1, 2, 3, 4}},
        {0, 5, {}},
        {1, 2, {0, 3, 4}},
        {4, 1, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        Array<String> array;
        for (int i = 0; i < 5; ++i) {
            // Each element is one digit, so the loop below can turn what is left back into
            // numbers.
            array.append(String(std::u16string(1, static_cast<char16_t>(u'0' + i))));
        }
        array.removeRange(c.index, c.n);
        std::vector<int> left;
        for (const String& s : array) {
            left.push_back(s[0] - u'0');
        }
        EXPECT_EQ(left, c.left) << c.index << "," << c.n;
    }
}

TEST(ArrayTest, IndexOfFindsTheFirstEqual) {
    Array<String> array{u"a", u"b", u"a"};
    EXPECT_EQ(array.indexOf(u"a"), 0);
    EXPECT_EQ(array.indexOf(u"b"), 1);
    EXPECT_EQ(array.indexOf(u"c"), -1);
    EXPECT_EQ(Array<String>().indexOf(u"a"), -1);
}

TEST(ArrayTest, ShrinkToFitMovesOnlyIntoASmallerBlock) {
    struct Case {
        int grow;
        int keep;
        int capacity;
    };
    // The block shrinks to the smallest step that holds what is kept. From 128, keeping 64 gives
    // 64, keeping 33 also gives 64, and keeping none still leaves 32. Only an array that never had
    // a block stays at 0.
    const Case cases[] = {{100, 100, 128}, {100, 64, 64}, {100, 33, 64}, {100, 32, 32},
                          {100, 0, 32},    {10, 10, 32},  {0, 0, 0}};
    for (const Case& c : cases) {
        Array<String> array;
        for (int i = 0; i < c.grow; ++i) {
            array.append(String(u"x"));
        }
        array.resize(c.keep);
        array.shrinkToFit();
        EXPECT_EQ(array.capacity(), c.capacity) << c.grow << "->" << c.keep;
        EXPECT_EQ(array.count(), c.keep);
        for (const String& s : array) {
            EXPECT_EQ(s, String(u"x"));
        }
    }
}

TEST(ArrayTest, CopiesAreDeepAndMovesExchange) {
    Array<String> source{u"one", u"two"};
    Array<String> copy(source);
    copy[0] = u"changed";
    EXPECT_EQ(source[0], String(u"one"));
    Array<String> moved(std::move(copy));
    EXPECT_EQ(moved.count(), 2);
    // The moved-from array is read on purpose: it must be empty.
    EXPECT_EQ(copy.count(), 0);
    copy = moved;
    EXPECT_EQ(copy[0], String(u"changed"));
    // Through a reference, as self-assignment happens in real code.
    const Array<String>& same = copy;
    copy = same;
    EXPECT_EQ(copy.count(), 2);
    Array<String> other{u"x"};
    other = std::move(copy);
    EXPECT_EQ(other.count(), 2);
}

TEST(ArrayTest, AppendingAnOwnElementSurvivesTheGrowth) {
    Array<String> array;
    for (int i = 0; i < 32; ++i) {
        array.append(String(u"element"));
    }
    ASSERT_EQ(array.capacity(), 32);
    // The block is full, so this append has to grow while its argument still refers to an element
    // in the old block. The new element must be made before the old ones go.
    array.append(array[0]);
    EXPECT_EQ(array[32], String(u"element"));
    EXPECT_EQ(array.capacity(), 64);
}

TEST(ArrayTest, ElementsAreDestroyedExactlyOnce) {
    auto counter = std::make_shared<int>(0);
    {
        Array<std::shared_ptr<int>> array;
        for (int i = 0; i < 100; ++i) {
            array.append(counter);
        }
        // One for the local pointer plus one for each element: 101 here, 51 after the removal, 11
        // after the resize, and 21 with the copy.
        EXPECT_EQ(counter.use_count(), 101);
        array.removeRange(0, 50);
        EXPECT_EQ(counter.use_count(), 51);
        array.resize(10);
        array.shrinkToFit();
        EXPECT_EQ(counter.use_count(), 11);
        Array<std::shared_ptr<int>> copy(array);
        EXPECT_EQ(counter.use_count(), 21);
    }
    EXPECT_EQ(counter.use_count(), 1);
}

using qk::test::Fragile;

TEST(ArrayTest, AThrowingElementCopyLeavesNothingBehind) {
    {
        Array<Fragile> source;
        source.resize(5);
        ASSERT_EQ(Fragile::live, 5);
        // The copy fails at the first, the third and the last of five elements, so cleanup is
        // tried with none, some and nearly all built.
        for (int allowed : {0, 2, 4}) {
            Fragile::copiesLeft = allowed;
            EXPECT_THROW(Array<Fragile> copy(source), std::runtime_error) << allowed;
            EXPECT_EQ(Fragile::live, 5) << allowed;
            // The failed copy above used up the budget. With 0 allowed, the resize below also has
            // to manage without copying.
            Fragile::copiesLeft = allowed;
            Array<Fragile> target;
            target.resize(1);
            EXPECT_THROW(target = source, std::runtime_error) << allowed;
            EXPECT_EQ(target.count(), 1);
            // Five in the source and the one old element of target, which the failed assignment
            // must keep.
            EXPECT_EQ(Fragile::live, 6) << allowed;
        }
        // Three copies build the list itself, the fifth is refused.
        const Fragile one;
        Fragile::copiesLeft = 4;
        EXPECT_THROW((Array<Fragile>{one, one, one}), std::runtime_error);
        EXPECT_EQ(Fragile::live, 6);
        // The budget is static, so it is raised again for whatever copies a Fragile next.
        Fragile::copiesLeft = 1000;
    }
    EXPECT_EQ(Fragile::live, 0);
}

} // namespace
} // namespace qk::core
