/*
 * Runs name lookups and address formatting on ten threads at once and expects right results from
 * all of them.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/String.h"
#include "net/socket/IpAddress.h"

namespace {

using qk::net::IpAddress;

// The delay probe resolves from ten pool threads at once.
TEST(IpAddressTest, ResolveAndFormatFromTenThreads) {
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t) {
        threads.emplace_back([&good, t] {
            bool ok = true;
            for (int i = 0; i < 20; ++i) {
                ok = ok && IpAddress::resolveOne(u"localhost").value == 0x7F000001u;
                IpAddress a(static_cast<uint32_t>(0x0A000000u + t * 256 + i));
                ok = ok && IpAddress(a.toString()).value == a.value;
            }
            if (ok) {
                ++good;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(10, good.load());
}

} // namespace
