#pragma once

#include "core/String.h"

namespace qk::upgrader {

// Where one file's download stands, as the window reads it. A plain value.
struct TransferState {
    enum class Phase { WAITING, RUNNING, DONE, FAILED };

    core::String label;
    Phase phase = Phase::WAITING;
    // Bytes in the temporary file so far.
    long long received = 0;
    // The file's size; -1 until the server has told it.
    long long total = -1;
    // Failed requests so far.
    int failures = 0;
};

} // namespace qk::upgrader
