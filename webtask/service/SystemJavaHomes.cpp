/*
 * Collects Java homes from three sources in a fixed order and drops repeats by comparing resolved
 * paths. The list() without arguments only reads the environment and passes the texts on; the
 * other one sends its finds through _add, which fills two arrays in step: the homes as found and
 * the paths they are compared by.
 */
#include "webtask/service/SystemJavaHomes.h"

#include <string>

#include "core/Directory.h"
#include "core/File.h"
#include "core/Path.h"
#include "core/Strings.h"
#include "core/platform/Environment.h"
#include "core/platform/FileSystem.h"

namespace webtask {

using qk::core::Array;
using qk::core::Path;
using qk::core::String;

namespace {

// The program a Java home runs.
constexpr char16_t JAVA_PROGRAM[] = u"/bin/java";

bool _isProgram(const String& path) {
    return qk::core::File::exists(path) && qk::core::platform::isExecutable(Path::toNative(path));
}

// A home that realPath cannot resolve is compared by its normalized text instead, so it is still
// listed.
void _add(Array<String>* homes, Array<String>* seen, const String& home) {
    String real = SystemJavaHomes::realPath(home);
    if (real.isEmpty()) {
        real = Path::normalize(home);
    }
    if (seen->indexOf(real) >= 0) {
        return;
    }
    seen->append(real);
    homes->append(home);
}

} // namespace

String SystemJavaHomes::realPath(const String& path) {
    if (path.isEmpty()) {
        return String();
    }
    const std::string real = qk::core::platform::realPath(Path::toNative(path));
    return real.empty() ? String() : Path::fromNative(real);
}

Array<String> SystemJavaHomes::list() {
    return list(Path::fromNative(qk::core::platform::environmentVariable("PATH")),
                Path::fromNative(qk::core::platform::environmentVariable("JAVA_HOME")), JVM_ROOT);
}

Array<String> SystemJavaHomes::list(const String& pathVariable, const String& javaHome,
                                    const String& jvmRoot) {
    Array<String> homes;
    Array<String> seen;
    for (const String& folder : qk::core::Strings(pathVariable, u":")) {
        if (!folder.isEmpty() && folder[0] == u'/' && _isProgram(folder + u"/java")) {
            const String program = realPath(folder + u"/java");
            // Links must be resolved before the two steps up: /usr/bin/java linked to
            // /usr/lib/jvm/x/bin/java gives /usr/lib/jvm/x, while the unresolved path would give
            // /usr.
            _add(&homes, &seen, Path::parent(Path::parent(program)));
            break;
        }
    }
    if (!javaHome.isEmpty()) {
        // Taken as given, without the bin/java check that the folders of jvmRoot go through below.
        _add(&homes, &seen, javaHome);
    }
    Array<String> names;
    qk::core::Directory::listDirectories(jvmRoot, &names, false);
    for (const String& name : names) {
        const String home = Path::normalize(jvmRoot) + Path::separator + name;
        if (_isProgram(home + JAVA_PROGRAM)) {
            _add(&homes, &seen, home);
        }
    }
    return homes;
}

} // namespace webtask
