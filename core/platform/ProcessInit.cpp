#include "core/platform/ProcessInit.h"

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qk::core::platform {

namespace {

void _openStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            continue;
        }
        // open() returns the lowest free descriptor, which is fd itself here
        // because the lower ones are open by now. Without O_CLOEXEC: a child
        // must find these.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void _ignoreSigpipe() {
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

// As many descriptors as the socket selector can watch: more would only be
// inherited by every child, some of which size tables by the limit.
constexpr rlim_t DESCRIPTOR_LIMIT = 65536;

void _raiseDescriptorLimit() {
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    rlim_t wanted = limit.rlim_max < DESCRIPTOR_LIMIT ? limit.rlim_max : DESCRIPTOR_LIMIT;
    // Never lowered: whoever started us may have wanted more.
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

void initProcess() {
    _openStandardStreams();
    _ignoreSigpipe();
    _raiseDescriptorLimit();
}

} // namespace qk::core::platform
