/*
 * Checks that a path registry hands out one fixed set: whichever comes first, an install or the
 * first read, decides it for good. The registry cases pass in a factory that counts or flags its
 * runs, so a needless build shows up as well as a wrong path. The process-wide cases report
 * through an exit code, because the shared set can be decided only once per process.
 */
#include "webtask/util/PathRegistry.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/System.h"
#include "tests/support/TestText.h"
#include "webtask/util/HostSettings.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::PathRegistry;
using webtask::Paths;

// Only the program folder varies; it comes back as APP_DIR, which is how the cases tell one set
// from another.
Paths pathsAt(const std::string& program) {
    return Paths(
        Paths::Roots{toCoreString(program), toCoreString("/d"), toCoreString("/d"), toCoreString("/t")},
        toCoreString("h"));
}

TEST(PathRegistryTest, BuildsOnFirstUseOnceAndRefusesALateInstall) {
    int built = 0;
    PathRegistry registry([&built] {
        ++built;
        return pathsAt("/built");
    });
    EXPECT_EQ(built, 0);
    const Paths& first = registry.get();
    EXPECT_EQ(toUtf8(first.APP_DIR), "/built");
    // Equal addresses show that the second call returned the stored object, not an equal copy.
    EXPECT_EQ(&registry.get(), &first);
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(registry.install(pathsAt("/late")));
    EXPECT_EQ(toUtf8(registry.get().APP_DIR), "/built");
}

TEST(PathRegistryTest, AnInstalledSetWinsAndTheFactoryNeverRuns) {
    bool built = false;
    PathRegistry registry([&built] {
        built = true;
        return pathsAt("/built");
    });
    EXPECT_TRUE(registry.install(pathsAt("/installed")));
    EXPECT_FALSE(registry.install(pathsAt("/second")));
    EXPECT_EQ(toUtf8(registry.get().APP_DIR), "/installed");
    EXPECT_FALSE(built);
}

TEST(PathRegistryTest, ThreadsRacingForTheFirstUseShareOneSet) {
    // Atomic because the factory runs on whichever thread gets there first.
    std::atomic<int> built{0};
    PathRegistry registry([&built] {
        ++built;
        return pathsAt("/raced");
    });
    // Sized before the threads start, so no element moves and each thread writes a slot of its
    // own.
    std::vector<const Paths*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value, since the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] { seen[i] = &registry.get(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(built.load(), 1);
    for (const Paths* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
}

// The process-wide set, each case in a fresh process (death tests re-execute
// the binary) so no other test has used it yet.
TEST(PathRegistryDeathTest, ProcessWideSetTakesAnInstallBeforeFirstUse) {
    EXPECT_EXIT(
        {
            const bool installed = webtask::installPaths(pathsAt("/tool"));
            const bool late = webtask::installPaths(pathsAt("/other"));
            std::exit(installed && !late && toUtf8(webtask::paths().APP_DIR) == "/tool" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PathRegistryDeathTest, ProcessWideSetIsBuiltFromTheSystemFolders) {
    // The host variable is set before paths() is called, because the set is built on that first
    // call; from then on an install is refused.
    EXPECT_EXIT(
        {
            setenv("ZOLV_API_HOST", "127.0.0.1:4567", 1);
            const Paths& p = webtask::paths();
            const bool ok = p.APP_DIR == qk::core::System::applicationDirectory() &&
                            p.USER_DIR == qk::core::System::appDataDirectory() + u"/ZOLV" &&
                            toUtf8(p.API_URL) == "http://127.0.0.1:4567/user_api/" &&
                            !webtask::installPaths(pathsAt("/late"));
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
