#pragma once

#include "core/String.h"
#include "net/URL.h"

namespace qk::upgrader {

// One file of an upgrade manifest. A plain value.
struct ManifestEntry {
    // Relative to the folder being upgraded, "/" between the parts.
    core::String path;
    net::URL url;
    // 64 lower-case hexadecimal digits.
    core::String sha256;
    // Permission bits, 0644 unless the manifest says otherwise.
    int mode = 0644;
};

} // namespace qk::upgrader
