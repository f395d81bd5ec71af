#include "webtask/service/JavaChoice.h"

#include "core/Integer.h"

namespace webtask {

using qk::core::Array;
using qk::core::String;

namespace {

// The kernel names of the machines the x86 and x64 archives run on.
constexpr const char* X86_MACHINES[] = {"x86_64", "amd64", "i386", "i486", "i586", "i686", "x86"};

// A run of decimal digits as a number; -1 for anything else.
int _decimal(const String& text) {
    int value = -1;
    return qk::core::Integer::parseDigits(text, &value) ? value : -1;
}

} // namespace

int JavaChoice::featureVersion(const String& version) {
    const int major = _decimal(version.substringBefore(u'.'));
    // Up to 8 the versions were written 1.x.
    return major == 1 ? _decimal(version.substringAfter(u'.')) : major;
}

bool JavaChoice::canDownload(const std::string& architecture) {
    for (const char* machine : X86_MACHINES) {
        if (architecture == machine) {
            return true;
        }
    }
    return false;
}

String JavaChoice::pick(const Array<String>& accepted, const Array<JavaRuntime>& runtimes) {
    const JavaRuntime* best = nullptr;
    int bestPosition = -1;
    for (const JavaRuntime& runtime : runtimes) {
        const int position = accepted.indexOf(runtime.version);
        if (position == 0) {
            return runtime.home;
        }
        if (position > 0 && (bestPosition < 0 || position < bestPosition)) {
            best = &runtime;
            bestPosition = position;
        }
    }
    if (best != nullptr) {
        return best->home;
    }
    int newest = MIN_VERSION - 1;
    for (const JavaRuntime& runtime : runtimes) {
        const int feature = featureVersion(runtime.version);
        if (feature > newest) {
            best = &runtime;
            newest = feature;
        }
    }
    return best != nullptr ? best->home : String();
}

JavaChoice::Decision JavaChoice::decide(const std::string& architecture, const Array<String>& accepted,
                                        const Array<JavaRuntime>& runtimes) {
    Decision decision;
    decision.home = pick(accepted, runtimes);
    if (!decision.home.isEmpty()) {
        decision.kind = Kind::FOUND;
    } else if (canDownload(architecture)) {
        decision.kind = Kind::DOWNLOAD;
    } else {
        decision.kind = Kind::UNAVAILABLE;
    }
    return decision;
}

} // namespace webtask
