/*
 * Exercises SocketEventSelector with real local stream pairs and, where nothing is polled, with
 * made-up descriptor numbers. A test registers Probe objects, calls run() with a wait in
 * milliseconds and then checks what the probes recorded. A recorded mask of 0 is the tick, other
 * masks are socket events. The constructor argument is the tick interval: 0 gives a tick in each
 * outer run, while 1000 or more keeps ticks out of runs that return promptly. Actions hung on a
 * probe call back into the selector during a delivery, which is how removal, addition and nested
 * runs are tested.
 */
#include "net/socket/SocketEventSelector.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/AssertReport.h"
#include "tests/support/TestSupport.h"

#include "net/socket/ISocketEventHandler.h"
#include "net/socket/NetworkInit.h"
#include "tests/net/RawPeer.h"

#include <sys/resource.h>

namespace {

using qk::net::ISocketEventHandler;
using qk::net::SocketEventSelector;
using qk::test::Fd;
using Clock = std::chrono::steady_clock;
using qk::test::msSince;

// A handler that records what it was told.
struct Probe : ISocketEventHandler {
    explicit Probe(std::string n, int want = 0) : name(std::move(n)), wanted(want) {}
    int events() override {
        // Counting the queries tells "not asked in this pass" from "asked, but not ready"; masks
        // stays empty in both cases.
        ++asked;
        return wanted;
    }
    void onEvent(int mask) override {
        masks.push_back(mask);
        if (log != nullptr) {
            log->push_back(name + ":" + std::to_string(mask));
        }
        // Runs after the recording, so an action that removes handlers or nests a run finds this
        // delivery already in masks and log.
        if (action) {
            action(mask);
        }
    }
    std::string name;
    // Read anew by each events() call: a test changes a probe's interest between runs by assigning
    // this, without registering again.
    int wanted;
    int asked = 0;
    std::vector<int> masks;
    // Shared between probes when the order across them matters. An entry is name and mask, so a
    // write event for "ready" reads "ready:2".
    std::vector<std::string>* log = nullptr;
    std::function<void(int)> action;
};

using Pair = qk::test::LocalStreamPair;

TEST(SocketEventSelectorTest, IdleRunSleepsAndUnlimitedIdleRunReturns) {
    SocketEventSelector selector(0);
    auto start = Clock::now();
    selector.run(30);
    // One millisecond under the requested 30, so that a reading rounded down still passes.
    EXPECT_GE(msSince(start), 29);
    start = Clock::now();
    selector.run(-1);
    // Returns at all: without a handler there is nothing to wait for.
    EXPECT_LT(msSince(start), 10000);
    selector.run(0);
}

TEST(SocketEventSelectorTest, UninterestedHandlersSleepTheWholeTime) {
    SocketEventSelector selector(0);
    Pair p;
    Probe idle("idle", 0);
    ASSERT_TRUE(selector.addEventHandler(p.a.get(), &idle));
    // Data is waiting, but the probe asks for nothing. A selector that polled the descriptor
    // anyway would wake at once and miss the 29 ms below.
    p.makeReadable();
    auto start = Clock::now();
    selector.run(30);
    EXPECT_GE(msSince(start), 29);
    // Only the tick reached it.
    EXPECT_EQ(std::vector<int>{0}, idle.masks);
}

TEST(SocketEventSelectorTest, TickClampsTheWaitAndTicksEveryHandler) {
    SocketEventSelector selector(60);
    Pair p1, p2;
    Probe a("a", ISocketEventHandler::EVENT_READ), b("b", 0);
    selector.addEventHandler(p1.a.get(), &a);
    selector.addEventHandler(p2.a.get(), &b);
    auto start = Clock::now();
    selector.run(30000);
    // The tick's 60 ms and a loaded machine's margin, far below the wait.
    EXPECT_LT(msSince(start), 10000);
    ASSERT_EQ(1u, a.masks.size());
    // Mask 0 is the tick, not an event: a asked to read and got no data, b asked for nothing, yet
    // each is ticked once.
    EXPECT_EQ(0, a.masks[0]);
    EXPECT_EQ(std::vector<int>{0}, b.masks);
}

TEST(SocketEventSelectorTest, RegistrationRules) {
    SocketEventSelector selector(0);
    Probe h("h");
    // This test never calls run(), so the descriptor numbers need not belong to open sockets.
    EXPECT_FALSE(selector.addEventHandler(5, nullptr));
    EXPECT_FALSE(selector.addEventHandler(-1, &h));
    EXPECT_TRUE(selector.addEventHandler(5, &h));
    EXPECT_FALSE(selector.addEventHandler(5, &h));
    EXPECT_TRUE(selector.contains(5));
    selector.removeEventHandler(5);
    // Removing a descriptor a second time, or one that was never added such as 77, has to pass
    // without effect.
    selector.removeEventHandler(5);
    selector.removeEventHandler(77);
    EXPECT_FALSE(selector.contains(5));
    // The table is empty again here, so exactly MAX_HANDLERS entries must fit; a slot lost in the
    // removals above would make the last add fail.
    for (int i = 0; i < SocketEventSelector::MAX_HANDLERS; ++i) {
        ASSERT_TRUE(selector.addEventHandler(1000000 + i, &h));
    }
    // Refused for want of room, not because of the number: the same call succeeds once 1000000 has
    // left the table.
    EXPECT_FALSE(selector.addEventHandler(42, &h));
    EXPECT_EQ(SocketEventSelector::MAX_HANDLERS, selector.handles().count());
    selector.removeEventHandler(1000000);
    EXPECT_TRUE(selector.addEventHandler(42, &h));
}

TEST(SocketEventSelectorTest, ReadinessMapsOntoTheAskedBitsOnly) {
    SocketEventSelector selector(1000);
    Pair p;
    Probe reader("r", ISocketEventHandler::EVENT_READ | ISocketEventHandler::EVENT_EXCEPT);
    selector.addEventHandler(p.a.get(), &reader);
    // The socket is already writable, but the probe did not ask for that, so nothing may be
    // delivered.
    selector.run(0);
    EXPECT_TRUE(reader.masks.empty());
    p.makeReadable();
    selector.run(1000);
    ASSERT_EQ(1u, reader.masks.size());
    EXPECT_EQ(ISocketEventHandler::EVENT_READ, reader.masks[0]);
    // Level-triggered: still readable, reported again.
    selector.run(1000);
    EXPECT_EQ(2u, reader.masks.size());
    // A hang-up wakes a reader and a writer alike.
    reader.wanted = ISocketEventHandler::EVENT_READ | ISocketEventHandler::EVENT_WRITE;
    p.b.reset();
    selector.run(1000);
    EXPECT_EQ(ISocketEventHandler::EVENT_READ | ISocketEventHandler::EVENT_WRITE, reader.masks.back());
}

TEST(SocketEventSelectorTest, AClosedDescriptorReadsAsReadyBothWays) {
    SocketEventSelector selector(1000);
    int stale;
    {
        Pair p;
        // Only the number is kept. The pair closes at the end of the block, so the number
        // registered below names a closed descriptor.
        stale = p.a.get();
    }
    Probe h("h", ISocketEventHandler::EVENT_READ | ISocketEventHandler::EVENT_WRITE);
    ASSERT_TRUE(selector.addEventHandler(stale, &h));
    // Both asked bits are reported, so the handler gets its call instead of waiting for readiness
    // that can no longer come.
    selector.run(1000);
    ASSERT_EQ(1u, h.masks.size());
    EXPECT_EQ(ISocketEventHandler::EVENT_READ | ISocketEventHandler::EVENT_WRITE, h.masks[0]);
    selector.removeEventHandler(stale);
}

TEST(SocketEventSelectorTest, DeliversFromTheEndOfTheListAndRemovalDropsWaitingItems) {
    SocketEventSelector selector(1000);
    std::vector<std::string> log;
    Pair pairs[4];
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 4; ++i) {
        probes.push_back(std::make_unique<Probe>(std::string(1, static_cast<char>('a' + i)),
                                                 ISocketEventHandler::EVENT_WRITE));
        probes.back()->log = &log;
        selector.addEventHandler(pairs[i].a.get(), probes.back().get());
    }
    // Table order is the order of handles().
    auto order = selector.handles();
    // The table's order is not assumed to be the order of registration: each handle is looked up
    // among the pairs, so byTable[i] is the probe of the i-th table entry.
    std::vector<Probe*> byTable;
    for (int handle : order) {
        for (int i = 0; i < 4; ++i) {
            if (pairs[i].a.get() == handle) {
                byTable.push_back(probes[static_cast<size_t>(i)].get());
            }
        }
    }
    ASSERT_EQ(4u, byTable.size());
    // The last in table order is delivered first and removes the first in
    // table order, which then gets nothing; the others still get theirs.
    Probe* first = byTable[0];
    int firstHandle = order[0];
    // When this runs, the event of firstHandle has been collected along with the others. Removal
    // must therefore drop it from the waiting items too, not just from the table.
    byTable[3]->action = [&](int) { selector.removeEventHandler(firstHandle); };
    selector.run(1000);
    std::vector<std::string> expected = {byTable[3]->name + ":2", byTable[2]->name + ":2",
                                         byTable[1]->name + ":2"};
    EXPECT_EQ(expected, log);
    EXPECT_TRUE(first->masks.empty());
}

TEST(SocketEventSelectorTest, AHandlerAddedInsideOnEventIsAskedNextPass) {
    SocketEventSelector selector(1000);
    Pair p1, p2;
    Probe late("late", ISocketEventHandler::EVENT_WRITE);
    Probe adder("adder", ISocketEventHandler::EVENT_WRITE);
    adder.action = [&](int) {
        // The adder is writable in both runs and so acts twice; the check lets only the first call
        // add the late probe.
        if (!selector.contains(p2.a.get())) {
            selector.addEventHandler(p2.a.get(), &late);
        }
    };
    selector.addEventHandler(p1.a.get(), &adder);
    selector.run(1000);
    // The late probe's socket is writable, so an empty record alone would not be enough: asked at
    // 0 shows that the pass did not query a handler added during its deliveries.
    EXPECT_EQ(0, late.asked);
    EXPECT_TRUE(late.masks.empty());
    selector.run(1000);
    EXPECT_EQ(1, late.asked);
    EXPECT_EQ(std::vector<int>{ISocketEventHandler::EVENT_WRITE}, late.masks);
}

TEST(SocketEventSelectorTest, ANestedRunReturnsAtOnceWithoutDelivering) {
    // A tick far away, so that a nested run that waited would wait long.
    SocketEventSelector selector(100000);
    Pair p1, p2;
    Probe other("other", ISocketEventHandler::EVENT_WRITE);
    Probe nester("nester", ISocketEventHandler::EVENT_WRITE);
    int nested = 0;
    long long nestedMs = -1;
    nester.action = [&](int) {
        // Only the first delivery nests. If a nested run did deliver to this probe again, the
        // counts below would fail instead of the test recursing without end.
        if (nested++ == 0) {
            auto start = Clock::now();
            selector.run(30000);
            nestedMs = msSince(start);
        }
    };
    selector.addEventHandler(p1.a.get(), &nester);
    selector.addEventHandler(p2.a.get(), &other);
    selector.run(1000);
    EXPECT_LT(nestedMs, 10000);
    // Holds whichever of the two is delivered first: the nested run neither hands out the other's
    // waiting event a second time nor loses it.
    EXPECT_EQ(1u, other.masks.size());
    EXPECT_EQ(1u, nester.masks.size());
}

TEST(SocketEventSelectorTest, ThePassEndFollowsTheDeliveriesAndTheTickOfEveryOuterRun) {
    SocketEventSelector selector(0);
    Pair p1;
    std::vector<std::string> log;
    Probe ready("ready", ISocketEventHandler::EVENT_WRITE);
    ready.log = &log;
    ready.action = [&](int mask) {
        // A run nested in a delivery ends no pass of its own.
        if (mask != 0) {
            selector.run(0);
        }
    };
    selector.onPassEnd = [&] { log.push_back("end"); };
    selector.addEventHandler(p1.a.get(), &ready);
    selector.run(0);
    selector.run(0);
    // Each outer run logs the write event (2), then the tick (0), then the pass end. The nested
    // run adds nothing: no second "ready:2", no tick and no "end".
    EXPECT_EQ(log, (std::vector<std::string>{"ready:2", "ready:0", "end", "ready:2", "ready:0", "end"}));
}

TEST(SocketEventSelectorTest, TickDeliveryCanRemoveHandlers) {
    SocketEventSelector selector(0);
    Probe a("a"), b("b");
    // These numbers need not be open: both probes ask for no events, so only the tick reaches
    // them.
    selector.addEventHandler(1000001, &a);
    selector.addEventHandler(1000002, &b);
    // Both probes get the same action because the tick order is left open. The one ticked first
    // also removes itself in the middle of its own delivery.
    auto removeOther = [&](int) {
        selector.removeEventHandler(1000001);
        selector.removeEventHandler(1000002);
    };
    a.action = removeOther;
    b.action = removeOther;
    selector.run(0);
    // Whoever came first removed the other before its tick.
    EXPECT_EQ(1u, a.masks.size() + b.masks.size());
    EXPECT_TRUE(selector.handles().isEmpty());
}

TEST(SocketEventSelectorTest, DescriptorsAbove1024Work) {
    qk::net::initNetwork();
    rlimit limit = {};
    getrlimit(RLIMIT_NOFILE, &limit);
    // F_DUPFD fails unless its lower bound is under the soft limit, so 2500 needs headroom, and
    // the 300 pairs below take some 600 descriptors more.
    if (limit.rlim_cur < 3000) {
        GTEST_SKIP() << "descriptor limit " << limit.rlim_cur;
    }
    Pair p;
    // The duplicate refers to the same socket as p.a, so making p readable makes it readable too.
    // Its number is the lowest free one from 2500 up, well past the 1024 that an fd_set can hold.
    Fd high(fcntl(p.a.get(), F_DUPFD_CLOEXEC, 2500));
    ASSERT_GE(high.get(), 2500);
    SocketEventSelector selector(1000);
    Probe reader("r", ISocketEventHandler::EVENT_READ);
    // Many handlers, so a batching scheme would matter.
    std::vector<Pair> many(300);
    std::vector<std::unique_ptr<Probe>> others;
    for (Pair& q : many) {
        others.push_back(std::make_unique<Probe>("o", ISocketEventHandler::EVENT_READ));
        selector.addEventHandler(q.a.get(), others.back().get());
    }
    selector.addEventHandler(high.get(), &reader);
    p.makeReadable();
    many[150].makeReadable();
    selector.run(1000);
    EXPECT_EQ(std::vector<int>{ISocketEventHandler::EVENT_READ}, reader.masks);
    EXPECT_EQ(std::vector<int>{ISocketEventHandler::EVENT_READ}, others[150]->masks);
    EXPECT_TRUE(others[0]->masks.empty());
}

TEST(SocketEventSelectorTest, SetUpOnOneThreadRunOnAnotherThenHandedBack) {
    SocketEventSelector selector(0);
    Probe probe("p");
    ASSERT_TRUE(selector.addEventHandler(100000, &probe));
    std::thread([&] {
        selector.run(0);
        EXPECT_TRUE(selector.isOwningThread());
        // Gives up the ownership that the run on this thread took. Without it the calls after
        // join() would come from a thread that is not the owner.
        selector.releaseThread();
    }).join();
    EXPECT_TRUE(selector.isOwningThread());
    selector.run(0);
    // One tick from each run, the first on the other thread and the second on this one.
    EXPECT_EQ(probe.masks, (std::vector<int>{0, 0}));
    selector.removeEventHandler(100000);
    EXPECT_TRUE(selector.handles().isEmpty());
}

TEST(SocketEventSelectorDeathTest, ACallFromAnotherThreadThanTheRunningOneIsCaughtInDebugBuilds) {
    qk::test::expectThreadAssertion(
        [] {
            SocketEventSelector selector(0);
            // The thread ends without releaseThread(), so the selector still belongs to it and
            // addEventHandler() below is the call that must trip the check.
            std::thread([&] { selector.run(0); }).join();
            Probe probe("p");
            selector.addEventHandler(100000, &probe);
        },
        "m_thread\\.allows\\(\\)");
}

} // namespace

TEST(SocketEventSelectorTest, WhatAHandlerNoLongerAsksForNeverCutsAWaitShort) {
    // A registration kept with the kernel past its handler's interest would
    // wake every wait: a hung-up descriptor is ready for ever.
    SocketEventSelector selector(100000);
    Pair hungUp, quiet, exported;
    Probe done("done", ISocketEventHandler::EVENT_READ);
    Probe waiter("waiter", ISocketEventHandler::EVENT_READ);
    Probe writer("writer", ISocketEventHandler::EVENT_WRITE);
    ASSERT_TRUE(selector.addEventHandler(hungUp.a.get(), &done));
    // Keeps one descriptor with live interest in the table, so the timed runs below really wait on
    // a socket that stays silent.
    ASSERT_TRUE(selector.addEventHandler(quiet.a.get(), &waiter));
    ASSERT_TRUE(selector.addEventHandler(exported.a.get(), &writer));
    hungUp.b.reset();
    selector.run(1000);
    EXPECT_EQ(1u, done.masks.size());
    EXPECT_EQ(1u, writer.masks.size());
    // The one stops asking, the other leaves while its descriptor stays open.
    done.wanted = 0;
    selector.removeEventHandler(exported.a.get());
    for (int pass = 0; pass < 3; ++pass) {
        auto start = Clock::now();
        // The hung-up socket is still ready and the exported one still writable; if either were
        // still watched, the run would return at once instead of using its 60 ms.
        selector.run(60);
        EXPECT_GE(msSince(start), 50) << pass;
    }
    EXPECT_EQ(1u, done.masks.size());
    EXPECT_EQ(1u, writer.masks.size());
    EXPECT_TRUE(waiter.masks.empty());
    // Asking again registers again.
    done.wanted = ISocketEventHandler::EVENT_READ;
    // The hang-up has not gone away, so renewed interest brings a second delivery without any new
    // activity on the socket.
    selector.run(1000);
    EXPECT_EQ(2u, done.masks.size());
}
