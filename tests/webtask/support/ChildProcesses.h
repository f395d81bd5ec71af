#pragma once

// What became of the children this test process started: the probes and the
// game-server launcher must leave no zombie and no stray process behind.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace qk::test {

struct ChildProcess {
    int pid;
    char state; // as /proc/PID/stat has it: 'Z' for a zombie
};

// The processes whose parent is this one.
inline std::vector<ChildProcess> childProcesses() {
    std::vector<ChildProcess> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return children;
    }
    const int self = static_cast<int>(getpid());
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (name) S ppid ...": the name may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size()) {
            continue;
        }
        const char state = stat[close + 2];
        const int parent = std::atoi(stat.c_str() + close + 4);
        if (parent == self) {
            children.push_back({pid, state});
        }
    }
    closedir(proc);
    return children;
}

inline int zombieCount() {
    int zombies = 0;
    for (const ChildProcess& child : childProcesses()) {
        zombies += child.state == 'Z' ? 1 : 0;
    }
    return zombies;
}

// The process exists and has not ended (a zombie has ended).
inline bool processAlive(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

} // namespace qk::test
