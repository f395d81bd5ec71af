#include "core/platform/ProcessInit.h"

#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string linkOf(int fd) {
    char buffer[256] = {};
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(path.c_str(), buffer, sizeof(buffer) - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

// Runs check in a forked child (which may close its standard streams) and
// returns the child's exit code.
int inChild(int (*check)()) {
    pid_t child = fork();
    if (child == 0) {
        _exit(check());
    }
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(ProcessInitTest, ClosedStandardStreamsAreReopenedOnDevNull) {
    int code = inChild([] {
        close(0);
        close(2);
        qk::core::platform::initProcess();
        if (linkOf(0) != "/dev/null" || linkOf(2) != "/dev/null") {
            return 1;
        }
        if ((fcntl(0, F_GETFD) & FD_CLOEXEC) != 0) {
            return 2; // a child must find them
        }
        // The next descriptor can no longer land on a standard stream.
        int next = open("/dev/null", O_RDONLY | O_CLOEXEC);
        return next > 2 ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
}

TEST(ProcessInitTest, OpenStreamsAreLeftAlone) {
    int code = inChild([] {
        std::string before = linkOf(1);
        qk::core::platform::initProcess();
        qk::core::platform::initProcess();
        return linkOf(1) == before ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST(ProcessInitTest, SigpipeIgnoredAndDescriptorLimitRaised) {
    int code = inChild([] {
        signal(SIGPIPE, SIG_DFL);
        struct rlimit limit = {};
        getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_max > 64) {
            limit.rlim_cur = 64;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        qk::core::platform::initProcess();
        struct sigaction action = {};
        sigaction(SIGPIPE, nullptr, &action);
        if (action.sa_handler != SIG_IGN) {
            return 1;
        }
        struct rlimit after = {};
        getrlimit(RLIMIT_NOFILE, &after);
        rlim_t wanted = after.rlim_max < 65536 ? after.rlim_max : 65536;
        if (limit.rlim_max > 64 && after.rlim_cur != wanted) {
            return 2;
        }
        // A write to a pipe without reader fails instead of ending us.
        int fds[2];
        if (pipe(fds) != 0) {
            return 3;
        }
        close(fds[0]);
        return write(fds[1], "x", 1) == -1 ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
}

// The soft limit goes up to at most 65536 (what the tunnel engine's selector
// can use), and a soft limit already above that stays. Needs a hard limit
// above the cap: the machine's own, or one raised with privilege.
TEST(ProcessInitTest, DescriptorLimitIsRaisedToTheCapAndNeverLowered) {
    constexpr int NOT_POSSIBLE = 10;
    static rlim_t soft;
    for (rlim_t wanted : {rlim_t{64}, rlim_t{65535}, rlim_t{65536}, RLIM_INFINITY}) {
        soft = wanted;
        int code = inChild([] {
            struct rlimit limit = {};
            getrlimit(RLIMIT_NOFILE, &limit);
            if (limit.rlim_max <= 65536) {
                limit.rlim_max = 131072;
            }
            limit.rlim_cur = soft == RLIM_INFINITY ? limit.rlim_max : soft;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                return NOT_POSSIBLE;
            }
            qk::core::platform::initProcess();
            struct rlimit after = {};
            getrlimit(RLIMIT_NOFILE, &after);
            rlim_t expected = limit.rlim_cur > 65536 ? limit.rlim_cur : 65536;
            return after.rlim_cur == expected && after.rlim_max == limit.rlim_max ? 0 : 1;
        });
        if (code == NOT_POSSIBLE) {
            GTEST_SKIP() << "no hard descriptor limit above 65536 on this machine";
        }
        EXPECT_EQ(code, 0) << "soft limit " << wanted;
    }
}

} // namespace
