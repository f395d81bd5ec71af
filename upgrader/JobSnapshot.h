#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "upgrader/TransferState.h"

namespace qk::upgrader {

// What a running job shows: its stage, its files, and once it has ended its
// exit code and failure text. A plain value.
struct JobSnapshot {
    core::String stage;
    core::Array<TransferState> files;
    bool finished = false;
    int exitCode = 0;
    // Empty unless the job failed.
    core::String message;
};

} // namespace qk::upgrader
