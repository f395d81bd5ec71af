#pragma once

namespace qk::upgrader {

// The program's exit codes: the driver in the main program tells success,
// "update available" and "cancelled" apart and shows any other code to the
// user, so each failure has a code of its own.
struct ExitCode {
    static constexpr int OK = 0;
    static constexpr int BAD_COMMAND_LINE = 1;
    static constexpr int CANCELLED = 2;
    // The list file or the manifest cannot be read, is malformed, or names a
    // path outside the folder.
    static constexpr int BAD_INPUT = 3;
    // A file (or the manifest) did not arrive within its tries.
    static constexpr int DOWNLOAD_FAILED = 4;
    // A downloaded file does not have the SHA-256 the manifest gives.
    static constexpr int CHECKSUM_MISMATCH = 5;
    // A file could not be written or put in place.
    static constexpr int WRITE_FAILED = 6;
    // The program to start after an upgrade did not start.
    static constexpr int RUN_FAILED = 7;
    // compare: a file of the folder is missing or differs.
    static constexpr int UPDATE_AVAILABLE = 102;
};

} // namespace qk::upgrader
