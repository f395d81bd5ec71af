/*
 * Checks a first-in, first-out queue in a single thread: order, behaviour when empty, and the
 * lifetime of its values. Lifetimes are measured from outside, through the use count of a shared
 * pointer or the live counter of Fragile, so a leaked or doubly freed value changes a number.
 */
#include "core/lang/Queue.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "../Fragile.h"
#include "core/String.h"

namespace qk::core {
namespace {

TEST(QueueTest, PopsInPushOrder) {
    Queue<String> queue;
    for (const char16_t* text : {u"a", u"b", u"c"}) {
        queue.push(text);
    }
    EXPECT_EQ(queue.count(), 3);
    EXPECT_EQ(queue.front(), String(u"a"));
    String value;
    for (const char16_t* text : {u"a", u"b", u"c"}) {
        ASSERT_TRUE(queue.pop(&value));
        EXPECT_EQ(value, String(text));
    }
    EXPECT_TRUE(queue.isEmpty());
    // Refilled after running empty: the tail was reset.
    queue.push(u"d");
    ASSERT_TRUE(queue.pop(&value));
    EXPECT_EQ(value, String(u"d"));
}

TEST(QueueTest, EmptyQueueReportsAbsence) {
    Queue<String> queue;
    String value(u"untouched");
    EXPECT_FALSE(queue.pop(&value));
    EXPECT_EQ(value, String(u"untouched"));
    // A pop without a target is harmless on an empty queue.
    queue.pop();
    try {
        queue.front();
        // Reached when front returns instead of throwing.
        ADD_FAILURE();
    } catch (const OutOfRangeException& e) {
        String message = e.message();
        EXPECT_EQ(std::u16string(message.data(), message.length()),
                  u"OutOfRangeException. Index 0 out of range [0, 0)");
    }
}

TEST(QueueTest, DropPopAndDestructorFreeTheValues) {
    auto counter = std::make_shared<int>(0);
    {
        Queue<std::shared_ptr<int>> queue;
        for (int i = 0; i < 10; ++i) {
            queue.push(counter);
        }
        queue.pop();
        EXPECT_EQ(counter.use_count(), 10);
        Queue<std::shared_ptr<int>> copy(queue);
        EXPECT_EQ(copy.count(), 9);
        // The 10 from before plus the 9 that the copy holds.
        EXPECT_EQ(counter.use_count(), 19);
    }
    EXPECT_EQ(counter.use_count(), 1);
}

TEST(QueueTest, CopiesAreDeep) {
    Queue<String> queue;
    queue.push(u"a");
    Queue<String> copy(queue);
    // front gives a reference, so this writes into the copy, and the original must keep its "a".
    copy.front() = u"changed";
    copy.push(u"b");
    EXPECT_EQ(queue.front(), String(u"a"));
    EXPECT_EQ(queue.count(), 1);
    Queue<String> moved(std::move(copy));
    EXPECT_EQ(moved.count(), 2);
    EXPECT_TRUE(copy.isEmpty());
}

using qk::test::Fragile;

TEST(QueueTest, AThrowingValueCopyLeavesNothingBehind) {
    {
        Queue<Fragile> queue;
        for (int i = 0; i < 4; ++i) {
            queue.push(Fragile());
        }
        // The temporaries passed to push are gone by now, so 4 counts the queued values alone.
        ASSERT_EQ(Fragile::live, 4);
        // Two copies succeed and the third throws. Those two must be destroyed again, which brings
        // live back to 4.
        Fragile::copiesLeft = 2;
        EXPECT_THROW(Queue<Fragile> copy(queue), std::runtime_error);
        EXPECT_EQ(Fragile::live, 4);
        // The allowance is shared by all Fragile objects, so it is raised again for later use.
        Fragile::copiesLeft = 1000;
    }
    EXPECT_EQ(Fragile::live, 0);
}

} // namespace
} // namespace qk::core
