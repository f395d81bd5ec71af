#pragma once

#include <string>

#include "core/Array.h"
#include "core/String.h"

namespace webtask {

// One Java runtime found on the machine: its home and its version as the
// runtime search reads it ("1.8", "17.0"; "." or empty when unknown).
struct JavaRuntime {
    qk::core::String home;
    qk::core::String version;
};

// Which runtime the game server gets, decided from what was found without
// asking the machine anything. Plain functions; any thread may call.
//
// The accepted versions win, the most preferred first and, among equals, the
// first found. When none of them is there, the newest runtime of version
// MIN_VERSION or later serves (today's game servers need one of those), the
// first found among equals. Only when nothing can serve is a runtime
// downloaded, and only where the archives run: they are x86 builds.
class JavaChoice {
public:
    // The oldest feature version taken outside the accepted list.
    static constexpr int MIN_VERSION = 8;

    enum class Kind {
        // home is the runtime to use.
        FOUND,
        // Download and install the most preferred accepted version.
        DOWNLOAD,
        // Nothing to use and nothing this machine can download.
        UNAVAILABLE,
    };
    struct Decision {
        Kind kind = Kind::UNAVAILABLE;
        qk::core::String home;
    };

    // runtimes in search order: the system's first, then the program's own.
    static Decision decide(const std::string& architecture, const qk::core::Array<qk::core::String>& accepted,
                           const qk::core::Array<JavaRuntime>& runtimes);
    // The home decide would find; empty when it would download or fail.
    static qk::core::String pick(const qk::core::Array<qk::core::String>& accepted,
                                 const qk::core::Array<JavaRuntime>& runtimes);
    // The feature version of a version text: "1.8" gives 8, "17.0" 17, "9."
    // 9; -1 for a text that names none ("." or "").
    static int featureVersion(const qk::core::String& version);
    // Whether the runtime archives run on a machine of that kernel name:
    // x86 and x86-64 ("x86_64", "amd64", "i386" to "i686").
    static bool canDownload(const std::string& architecture);
};

} // namespace webtask
