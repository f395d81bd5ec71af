#include "core/platform/ParentDeathSpawn.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/Descriptor.h"
#include "core/platform/NativeThread.h"

extern char** environ;

namespace qk::core::platform {

namespace {

// What the child reports through the report pipe before its program runs:
// the errno of the step that failed. Nothing comes when the program runs.
[[noreturn]] void _reportAndLeave(int reportFd, int error) {
    // Nothing can be done about a failed report: the parent then takes the
    // child for started and soon sees it end with 127.
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

// The forked child's steps up to its program. Only async-signal-safe calls:
// the other threads' locks were copied in whatever state they were in. Every
// signal is blocked here (the making thread blocks them all), so no handler
// of ours can run before the dispositions are back at their defaults.
[[noreturn]] void _becomeChild(const SpawnRequest& request, const int* streams, const char* program,
                               char* const* argv, int reportFd, pid_t parent) {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            // The C library's own real-time signals refuse; nothing to undo.
            ::sigaction(signal, &byDefault, nullptr);
        }
    }
    if (request.newSession && ::setsid() < 0) {
        _reportAndLeave(reportFd, errno);
    }
    for (int target = 0; target < 3; ++target) {
        const int fd = streams[target];
        if (fd < 0) {
            continue;
        }
        // Our own descriptors are close-on-exec; one that already is the
        // target only needs that flag cleared.
        const int done = fd == target ? ::fcntl(fd, F_SETFD, 0) : ::dup2(fd, target);
        if (done < 0) {
            _reportAndLeave(reportFd, errno);
        }
    }
    if (!request.workingDirectory.empty() && ::chdir(request.workingDirectory.c_str()) != 0) {
        _reportAndLeave(reportFd, errno);
    }
    // Every descriptor but the three and the report goes, also those a
    // library opened without close-on-exec; the report closes on exec.
    if (reportFd > 3) {
        ::close_range(3, static_cast<unsigned int>(reportFd) - 1, 0);
    }
    ::close_range(static_cast<unsigned int>(reportFd) + 1, ~0U, 0);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        _reportAndLeave(reportFd, errno);
    }
    // We ended before the signal was set: it would never come.
    if (::getppid() != parent) {
        ::_exit(127);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, environ);
    _reportAndLeave(reportFd, errno);
}

// fork and exec with the parent-death signal; the child's pid, or -1 when
// it could not be made or its program did not start (then it is reaped).
int _forkEndingWithUs(const SpawnRequest& request, const std::string& program, char* const* argv) {
    int streams[3] = {-1, -1, -1};
    std::vector<int> nullDevices;
    const auto release = [&nullDevices] {
        for (int fd : nullDevices) {
            closeDescriptor(fd);
        }
    };
    for (int target = 0; target < 3; ++target) {
        int fd = request.streams[target];
        if (fd == STREAM_NULL_DEVICE) {
            fd = ::open("/dev/null", (target == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
            if (fd < 0) {
                release();
                return -1;
            }
            nullDevices.push_back(fd);
        }
        streams[target] = fd;
    }
    int reportRead = -1;
    int reportWrite = -1;
    if (!createPipe(&reportRead, &reportWrite)) {
        release();
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        _becomeChild(request, streams, program.c_str(), argv, reportWrite, parent);
    }
    closeDescriptor(reportWrite);
    release();
    if (pid < 0) {
        closeDescriptor(reportRead);
        return -1;
    }
    int error = 0;
    // The report's end comes with the program's start (close-on-exec) or
    // with the child's end; a report before it means the start failed.
    const int got = readSome(reportRead, &error, sizeof error);
    closeDescriptor(reportRead);
    if (got > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return static_cast<int>(pid);
}

// The one thread that makes the children that end with us; it lives as long
// as the process, so their parent-death signal comes only when the process
// ends. Requests are taken one at a time; the caller waits for its answer.
struct Spawner {
    std::mutex lock;
    std::condition_variable changed;
    // The request being served, and its answer.
    const SpawnRequest* request = nullptr;
    const std::string* program = nullptr;
    char* const* argv = nullptr;
    int pid = -1;
    bool answered = false;
    // Callers queue here, so one request at a time is in the fields above.
    std::mutex callers;
    bool running = false;
};

void* _spawnLoop(void* object) {
    auto* spawner = static_cast<Spawner*>(object);
    // No signal of the process is handled on this thread, and a child starts
    // with all of them blocked until its dispositions are reset.
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
    std::unique_lock<std::mutex> guard(spawner->lock);
    for (;;) {
        spawner->changed.wait(guard, [spawner] { return spawner->request != nullptr && !spawner->answered; });
        const int pid = _forkEndingWithUs(*spawner->request, *spawner->program, spawner->argv);
        spawner->pid = pid;
        spawner->answered = true;
        spawner->changed.notify_all();
    }
}

// Created once per process and never destroyed (its thread never ends). A
// forked copy of the process has no such thread: it makes a spawner of its
// own.
Spawner& _spawner() {
    static Spawner* spawner = nullptr;
    static pid_t owner = 0;
    static std::mutex made;
    std::lock_guard<std::mutex> guard(made);
    if (spawner == nullptr || owner != ::getpid()) {
        spawner = new Spawner();
        owner = ::getpid();
    }
    return *spawner;
}

} // namespace

int spawnEndingWithUs(const SpawnRequest& request, const std::string& program, char* const* argv) {
    Spawner& spawner = _spawner();
    std::lock_guard<std::mutex> turn(spawner.callers);
    std::unique_lock<std::mutex> guard(spawner.lock);
    if (!spawner.running) {
        spawner.running = startDetachedThread(&_spawnLoop, &spawner);
        if (!spawner.running) {
            return -1;
        }
    }
    spawner.request = &request;
    spawner.program = &program;
    spawner.argv = argv;
    spawner.answered = false;
    spawner.changed.notify_all();
    spawner.changed.wait(guard, [&spawner] { return spawner.answered; });
    spawner.request = nullptr;
    return spawner.pid;
}

} // namespace qk::core::platform
