// Reports what a child process received, one item a line on standard output:
//   qk_child_probe fds      the open descriptors (from /proc/self/fd)
//   qk_child_probe signals  "SigIgn:" and "SigBlk:" from /proc/self/status
//   qk_child_probe args ... each argument after "args" between < and >
//   qk_child_probe cwd      the current folder
//   qk_child_probe links F  where descriptors 0, 1 and 2 lead, written to file F
//                           (not to standard output, which is under test)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <unistd.h>

static int listDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return 1;
    }
    int own = dirfd(dir);
    while (struct dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        int fd = std::atoi(entry->d_name);
        if (fd != own) {
            std::printf("%d\n", fd);
        }
    }
    closedir(dir);
    return 0;
}

static int listSignals() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 1;
    }
    char line[512];
    while (std::fgets(line, sizeof(line), status) != nullptr) {
        if (std::strncmp(line, "SigIgn:", 7) == 0 || std::strncmp(line, "SigBlk:", 7) == 0) {
            std::fputs(line, stdout);
        }
    }
    std::fclose(status);
    return 0;
}

static int writeLinks(const char* report) {
    FILE* out = std::fopen(report, "w");
    if (out == nullptr) {
        return 1;
    }
    for (int fd = 0; fd < 3; ++fd) {
        char path[64];
        char target[4096] = {};
        std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
        ssize_t n = readlink(path, target, sizeof(target) - 1);
        std::fprintf(out, "%s\n", n < 0 ? "(closed)" : target);
    }
    std::fclose(out);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "fds") {
        return listDescriptors();
    }
    if (mode == "signals") {
        return listSignals();
    }
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) {
            std::printf("<%s>\n", argv[i]);
        }
        return 0;
    }
    if (mode == "links" && argc == 3) {
        return writeLinks(argv[2]);
    }
    if (mode == "cwd") {
        char buffer[4096];
        if (getcwd(buffer, sizeof(buffer)) == nullptr) {
            return 1;
        }
        std::printf("%s\n", buffer);
        return 0;
    }
    return 2;
}
