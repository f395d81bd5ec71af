// Notes the process that started it, waits up to the given milliseconds for
// that process to end, and prints one line on standard output:
//   qk_parent_wait MS   ->   "parent=PID ended PROGRAM" or "parent=PID running PROGRAM"
// Links the library: the wait itself is what the tests check.
#include <cstdio>
#include <cstdlib>

#include "core/platform/ParentProcess.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    qk::core::platform::ParentProcess parent;
    const bool ended = parent.waitForEnd(std::atoi(argv[1]));
    std::printf("parent=%d %s %s\n", parent.pid(), ended ? "ended" : "running", parent.executable().c_str());
    return 0;
}
