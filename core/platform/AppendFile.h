#pragma once

#include <string>

namespace qk::core::platform {

// Appends the bytes with one write on a descriptor opened O_APPEND (created
// with mode 0644 when missing), so blocks written by several threads or
// processes never interleave. False on any failure, a short write included.
// Any thread may call; nothing is allocated, so a failing process can still
// report through it.
bool appendToFile(const std::string& path, const void* data, int length);

} // namespace qk::core::platform
