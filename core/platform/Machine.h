#pragma once

#include <string>

namespace qk::core::platform {

// The kernel's name for the machine's hardware (uname's machine field:
// "x86_64", "aarch64"), which tells a 64-bit kernel under a 32-bit program;
// empty when it cannot be read. Any thread may call.
std::string machineName();

// The machine's physical memory in bytes; 0 when it cannot be read. Any
// thread may call.
long long physicalMemoryBytes();

} // namespace qk::core::platform
