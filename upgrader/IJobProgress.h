#pragma once

#include "upgrader/JobSnapshot.h"

namespace qk::upgrader {

// The window's view of a job that runs on another thread.
class IJobProgress {
public:
    virtual ~IJobProgress() = default;
    // Any thread.
    virtual JobSnapshot snapshot() const = 0;
    // Any thread; the job ends soon after with ExitCode::CANCELLED, unless
    // it is past the point where it can stop (files being put in place).
    virtual void cancel() = 0;
};

} // namespace qk::upgrader
