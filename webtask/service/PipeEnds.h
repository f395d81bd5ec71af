#pragma once

#include <memory>

#include "core/io/AnonymousPipeInputStream.h"
#include "core/io/AnonymousPipeOutputStream.h"

namespace webtask {

// Both ends of one anonymous pipe, owned, as the streams that a child's
// standard stream and a non-blocking poll need. One thread at a time.
struct PipeEnds {
    std::unique_ptr<qk::core::AnonymousPipeInputStream> read;
    std::unique_ptr<qk::core::AnonymousPipeOutputStream> write;

    // Lets go of any ends held, then makes a new pipe; false (no ends) when
    // the system has none to give.
    bool create();
};

} // namespace webtask
