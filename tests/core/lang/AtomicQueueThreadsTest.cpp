/*
 * Runs the queue under real threads and checks that no item is lost or handed out twice, then
 * checks that a destroyed queue releases what it still holds. Each item is a number that doubles
 * as an index into an array of counters, so a consumer records an item by raising its counter.
 * Producers are joined first, then the test waits until the total has been taken, and only then
 * are the consumers joined, which is their signal to stop.
 */
#include "core/lang/AtomicQueue.h"

#include <atomic>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/lang/Thread.h"
#include "tests/support/TestSupport.h"

namespace qk::core {
namespace {

// N producers and M consumers on library threads: every item arrives exactly
// once, whatever the interleaving.
TEST(AtomicQueueTest, EveryItemIsReceivedExactlyOnce) {
    struct Shape {
        int producers;
        int consumers;
        int perProducer;
    };
    const Shape shapes[] = {{1, 1, 5000}, {4, 1, 2000}, {1, 4, 5000}, {4, 4, 2000}, {8, 3, 1000}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message()
                     << shape.producers << " producers, " << shape.consumers << " consumers");
        const int total = shape.producers * shape.perProducer;
        AtomicQueue<int> queue;
        // The counters are set to 0 one by one below, since before C++20 a default-constructed
        // atomic holds no defined value.
        std::unique_ptr<std::atomic<int>[]> received(new std::atomic<int>[static_cast<size_t>(total)]);
        for (int i = 0; i < total; ++i) {
            received[static_cast<size_t>(i)] = 0;
        }
        std::atomic<int> taken{0};

        std::vector<std::unique_ptr<Thread>> consumers;
        for (int c = 0; c < shape.consumers; ++c) {
            consumers.push_back(std::make_unique<Thread>());
            Thread* self = consumers.back().get();
            // The queue and counters are captured by reference and outlive the threads; self is
            // copied because the local pointer ends with each loop round.
            ASSERT_TRUE(self->start([&, self] {
                // Runs until joined and the queue is drained.
                int item = 0;
                while (true) {
                    if (queue.pop(&item, 5)) {
                        // The item is counted before taken is raised, so once taken reaches total
                        // every counter is final.
                        received[static_cast<size_t>(item)]++;
                        ++taken;
                    } else if (self->state() != Thread::State::RUNNING) {
                        return;
                    }
                }
            }));
        }
        std::vector<std::unique_ptr<Thread>> producers;
        for (int p = 0; p < shape.producers; ++p) {
            producers.push_back(std::make_unique<Thread>());
            ASSERT_TRUE(producers.back()->start([&queue, p, &shape] {
                for (int i = 0; i < shape.perProducer; ++i) {
                    // Numbers from different producers never overlap: with 2000 per producer,
                    // producer 2 sends 4000 to 5999.
                    queue.push(p * shape.perProducer + i);
                }
            }));
        }
        for (auto& t : producers) {
            t->join(-1);
        }
        EXPECT_TRUE(test::waitFor([&] { return taken.load() == total; }, std::chrono::seconds(30)));
        for (auto& t : consumers) {
            // Joining takes the thread out of RUNNING, and the consumer returns at its next failed
            // pop.
            t->join(test::HANG_MS);
            EXPECT_EQ(t->state(), Thread::State::STOPPED);
        }
        // The total alone could hide a fault: one item lost and another taken twice still gives
        // the right sum, but counts as 2 wrong here.
        int wrong = 0;
        for (int i = 0; i < total; ++i) {
            wrong += received[static_cast<size_t>(i)].load() == 1 ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(taken.load(), total);
        EXPECT_EQ(queue.count(), 0);
    }
}

TEST(AtomicQueueTest, DestroyedQueueDropsItsItems) {
    auto token = std::make_shared<int>(1);
    {
        AtomicQueue<std::shared_ptr<int>> queue;
        for (int i = 0; i < 10; ++i) {
            queue.push(token);
        }
        std::shared_ptr<int> one;
        ASSERT_TRUE(queue.pop(&one, 0));
        // The test's own token, nine queued copies and the popped one make 11; a copy left behind
        // in the queue would make 12.
        EXPECT_EQ(token.use_count(), 11);
    }
    // Leaving the block destroys the popped copy and then the queue with its nine items.
    EXPECT_EQ(token.use_count(), 1);
}

} // namespace
} // namespace qk::core
