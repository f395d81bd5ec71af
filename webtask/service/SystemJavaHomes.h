#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace webtask {

// The Java runtimes installed on this system outside the program's own
// runtime folder: what the Java search reads from the registry elsewhere.
// Any thread may call.
class SystemJavaHomes {
public:
    // Where the system's packages put their runtimes.
    static constexpr char16_t JVM_ROOT[] = u"/usr/lib/jvm";

    // list() over $PATH, $JAVA_HOME and JVM_ROOT.
    static qk::core::Array<qk::core::String> list();
    // In this order, each home once (compared by real path, kept as found):
    // the home of the "java" that PATH finds (the parent of its bin folder,
    // links resolved), javaHome when not empty, then every folder of jvmRoot
    // that holds bin/java, in listing order. Relative PATH entries are
    // ignored, as a search of the system's programs would.
    static qk::core::Array<qk::core::String> list(const qk::core::String& pathVariable,
                                                  const qk::core::String& javaHome,
                                                  const qk::core::String& jvmRoot);

    // The path with every link resolved; empty when it does not exist.
    static qk::core::String realPath(const qk::core::String& path);
};

} // namespace webtask
