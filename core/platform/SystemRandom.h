#pragma once

#include <cstddef>

namespace qk::core::platform {

// Fills buffer with size bytes from the kernel's random source (getrandom),
// waiting for its initialisation if needed. 0 on success, else a negative
// errno value (the buffer's content is then unspecified). Any thread may call.
int fillSystemRandom(void* buffer, size_t size);

} // namespace qk::core::platform
