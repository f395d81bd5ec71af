// Reports what a child process received, one item a line on standard output:
//   qk_child_probe fds      the open descriptors (from /proc/self/fd)
//   qk_child_probe signals  "SigIgn:" and "SigBlk:" from /proc/self/status
//   qk_child_probe args ... each argument after "args" between < and >
//   qk_child_probe cwd      the current folder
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
