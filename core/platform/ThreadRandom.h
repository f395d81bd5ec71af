#pragma once

namespace qk::core::platform {

// The per-thread C-runtime style generator behind default-seeded Random objects:
// each thread has its own state, 15-bit results (0..32767). A thread that never
// seeded starts from the current time in seconds.
void seedThreadRandom(unsigned int seed);
int threadRandom();

} // namespace qk::core::platform
