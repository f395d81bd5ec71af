#pragma once

#include <string>

namespace qk::core::platform {

// Where the process runs: its executable and its folders. Texts are
// UTF-8; an empty text means "not available". Safe from any thread except
// setCurrentDirectory and setEnvironmentVariable, which change the whole
// process.

// readlink of /proc/self/exe.
std::string executablePath();

// The value of an environment variable, empty when unset.
std::string environmentVariable(const char* name);
// Sets (or replaces) it for this process and the children it starts later;
// false for a name that is empty or holds "=". Only while no other thread
// reads the environment: nothing guards it against a concurrent reader.
bool setEnvironmentVariable(const char* name, const std::string& value);

// $HOME, else the password database's home of our user id.
std::string homeDirectory();

// Application data: $XDG_DATA_HOME when set and absolute, else
// $HOME/.local/share. Serves both the per-user and the "common" folder: the
// program writes below both as an ordinary user.
std::string userDataDirectory();

// A temporary folder that only our user can write: $XDG_RUNTIME_DIR when it is
// a folder, else "zolv-<uid>" below $TMPDIR (or /tmp), created with mode 0700.
// An existing one is used only when it is a real folder (not a link) that our
// user owns; its mode is then set to 0700. Empty when none can be had, which
// keeps our fixed file names out of a folder that others can write.
std::string privateTempDirectory();

std::string currentDirectory();
bool setCurrentDirectory(const std::string& path);

} // namespace qk::core::platform
