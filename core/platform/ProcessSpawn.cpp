#include "core/platform/ProcessSpawn.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/Descriptor.h"
#include "core/platform/Environment.h"
#include "core/platform/NativeThread.h"
#include "core/platform/ProcessExit.h"

extern char** environ;

namespace qk::core::platform {

namespace {

// Used when PATH is unset: the system's own program folders.
constexpr const char* DEFAULT_SEARCH_PATH = "/usr/local/bin:/usr/bin:/bin";

// How often the reaper looks at the children handed to it. A child that ends
// stays a zombie at most this long.
constexpr std::chrono::milliseconds REAP_INTERVAL(50);

bool _isExecutableFile(const std::string& path) {
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Empty when the program cannot be found.
std::string _resolveProgram(const std::string& name) {
    if (name.empty()) {
        return std::string();
    }
    if (name.find('/') != std::string::npos) {
        if (name[0] == '/') {
            return name;
        }
        std::string here = currentDirectory();
        return here.empty() ? std::string() : here + "/" + name;
    }
    std::string search = environmentVariable("PATH");
    if (search.empty()) {
        search = DEFAULT_SEARCH_PATH;
    }
    std::string::size_type start = 0;
    while (start <= search.size()) {
        std::string::size_type end = search.find(':', start);
        if (end == std::string::npos) {
            end = search.size();
        }
        std::string folder = search.substr(start, end - start);
        // Empty and relative entries would mean the current folder: a program
        // planted there must never run in place of the system's.
        if (!folder.empty() && folder[0] == '/') {
            std::string candidate = folder + "/" + name;
            if (_isExecutableFile(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::string();
}

// Children handed over by adoptChild. Created once and never destroyed: the
// reaper thread may still run while static destructors do.
struct Reaper {
    std::mutex lock;
    std::vector<int> children;
    bool running = false;
};

Reaper& _reaper() {
    static Reaper* reaper = new Reaper();
    return *reaper;
}

void* _reapLoop(void*) {
    Reaper& reaper = _reaper();
    std::unique_lock<std::mutex> guard(reaper.lock);
    for (;;) {
        for (std::size_t i = 0; i < reaper.children.size();) {
            int status = 0;
            if (pollChild(reaper.children[i], &status) != 0) {
                reaper.children.erase(reaper.children.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        if (reaper.children.empty()) {
            reaper.running = false;
            return nullptr;
        }
        guard.unlock();
        std::this_thread::sleep_for(REAP_INTERVAL);
        guard.lock();
    }
}

class SpawnSetup {
public:
    SpawnSetup() {
        m_ok = posix_spawn_file_actions_init(&m_actions) == 0;
        m_haveAttributes = posix_spawnattr_init(&m_attributes) == 0;
        m_ok = m_ok && m_haveAttributes;
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        if (m_haveAttributes) {
            posix_spawnattr_destroy(&m_attributes);
        }
        for (int fd : m_nullDevices) {
            closeDescriptor(fd);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool build(const SpawnRequest& request) {
        if (!m_ok) {
            return false;
        }
        for (int target = 0; target < 3; ++target) {
            int fd = request.streams[target];
            if (fd == STREAM_NULL_DEVICE) {
                fd = ::open("/dev/null", (target == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
                if (fd < 0) {
                    return false;
                }
                m_nullDevices.push_back(fd);
            }
            if (fd >= 0 && posix_spawn_file_actions_adddup2(&m_actions, fd, target) != 0) {
                return false;
            }
        }
        if (!request.workingDirectory.empty() &&
            posix_spawn_file_actions_addchdir_np(&m_actions, request.workingDirectory.c_str()) != 0) {
            return false;
        }
        // Our descriptors are close-on-exec already; this also catches those
        // that a library opened without it.
        if (posix_spawn_file_actions_addclosefrom_np(&m_actions, 3) != 0) {
            return false;
        }
        // We ignore SIGPIPE; a child must start with every signal at its
        // default and none blocked.
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (request.newSession) {
            flags |= POSIX_SPAWN_SETSID;
        }
        return posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               posix_spawnattr_setflags(&m_attributes, flags) == 0;
    }

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
    bool m_ok = false;
    bool m_haveAttributes = false;
    std::vector<int> m_nullDevices;
};

// ---- children that end with us ----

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

// -1 when no spawner thread can be had.
int _spawnEndingWithUs(const SpawnRequest& request, const std::string& program, char* const* argv) {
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

} // namespace

int spawnProcess(const SpawnRequest& request) {
    if (request.arguments.empty()) {
        return -1;
    }
    std::string program = _resolveProgram(request.arguments[0]);
    if (program.empty()) {
        return -1;
    }
    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 1);
    for (const std::string& argument : request.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (request.endWithParent) {
        return _spawnEndingWithUs(request, program, argv.data());
    }
    SpawnSetup setup;
    if (!setup.build(request)) {
        return -1;
    }
    pid_t pid = -1;
    // glibc reports a failed chdir or exec in the child as the result here.
    int error =
        ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
    return error == 0 ? static_cast<int>(pid) : -1;
}

int exitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status);
    }
    return 0;
}

int pollChild(int pid, int* status) {
    if (pid <= 0) {
        return -1;
    }
    for (;;) {
        pid_t done = ::waitpid(pid, status, WNOHANG);
        if (done == pid) {
            return 1;
        }
        if (done == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

bool killChild(int pid) {
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

bool requestChildEnd(int pid) {
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

int runInForkedChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        exitAtOnce(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void adoptChild(int pid) {
    int status = 0;
    if (pollChild(pid, &status) != 0) {
        return;
    }
    Reaper& reaper = _reaper();
    std::lock_guard<std::mutex> guard(reaper.lock);
    reaper.children.push_back(pid);
    if (reaper.running) {
        return;
    }
    // Without a thread now the child is reaped by the next hand-over that
    // gets one, since every loop looks at the whole list.
    reaper.running = startDetachedThread(&_reapLoop, nullptr);
}

} // namespace qk::core::platform
