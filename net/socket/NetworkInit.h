#pragma once

namespace qk::net {

// The network layer's part of process start-up; main() calls it once, after
// the process set-up and before any socket exists. Raises the soft limit of
// open descriptors to min(hard limit, 65536), so the relay can hold as many
// connections as a selector takes handlers (a desktop default of 1024 would
// cap it far below); a higher limit is kept. Answers the soft limit in force.
int initNetwork();

} // namespace qk::net
