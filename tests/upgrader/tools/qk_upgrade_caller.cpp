// Plays the main program around an upgrade, in two parts:
//   qk_upgrade_caller UPGRADER ARGS...
//       starts UPGRADER with ARGS and "-run=" this program, without waiting
//       for it, lives on for 3 s (as the main program does while it closes),
//       then creates the file $QK_CALLER_ENDED and exits 0.
//   qk_upgrade_caller
//       (as the upgrader restarts it) writes "after" to $QK_CALLER_REPORT
//       when $QK_CALLER_ENDED exists, else "before".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

int restarted() {
    const bool ended = access(variable("QK_CALLER_ENDED").c_str(), F_OK) == 0;
    FILE* report = std::fopen(variable("QK_CALLER_REPORT").c_str(), "w");
    if (report == nullptr) {
        return 1;
    }
    std::fputs(ended ? "after\n" : "before\n", report);
    std::fclose(report);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return restarted();
    }
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        return 2;
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    arguments.push_back("-run=" + std::string(self, static_cast<size_t>(n)));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) {
        return 3;
    }
    sleep(3);
    FILE* ended = std::fopen(variable("QK_CALLER_ENDED").c_str(), "w");
    if (ended == nullptr) {
        return 4;
    }
    std::fclose(ended);
    return 0;
}
