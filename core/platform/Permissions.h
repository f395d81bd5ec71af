#pragma once

#include <string>

namespace qk::core::platform {

// Folders and files that only their owner may read, for what the program keeps
// per user (the home folder, its lock file). Safe from any thread.

// Creates the folder with its missing parents and gives it mode 0700; an
// existing folder gets 0700 when our user owns it and it is no link. False
// when it cannot be made or is not ours.
bool makePrivateFolder(const std::string& path);
// fchmod 0600 on an open file.
bool makePrivateFile(int fd);

} // namespace qk::core::platform
