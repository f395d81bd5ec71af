#pragma once

#include "core/String.h"
#include "net/URL.h"

namespace qk::upgrader {

// One file to fetch: from the list file of a download or from the entries of
// a manifest that differ. A plain value.
struct DownloadTask {
    // What the window shows for it.
    core::String label;
    net::URL url;
    // The full path it ends up at.
    core::String target;
    // Lower-case hexadecimal SHA-256 the bytes must have; empty: no check.
    core::String sha256;
    // Permission bits for the file (0755, 0644); -1 leaves the default.
    int mode = -1;
};

} // namespace qk::upgrader
