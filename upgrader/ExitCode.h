#pragma once

#include "webtask/util/UpgraderExitCode.h"

namespace qk::upgrader {

// The program's exit codes, defined once with the driver's side of the
// command line.
using ExitCode = webtask::UpgraderExitCode;

} // namespace qk::upgrader
