#include "core/platform/ProcessSpawn.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/Descriptor.h"
#include "core/platform/Environment.h"
#include "core/platform/NativeThread.h"
#include "core/platform/ParentDeathSpawn.h"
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
        return spawnEndingWithUs(request, program, argv.data());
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
