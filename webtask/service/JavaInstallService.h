#pragma once

#include "core/Array.h"
#include "core/String.h"

namespace webtask {

class IContext;

// Makes an accepted Java runtime ready for the game server: the user's own
// choice, one installed on the system, or one the program installed before
// under JAVA_DIR; when none fits it downloads the archive of the most
// preferred version through the upgrader, unpacks it and checks the result.
// It also finds the largest heap the runtime starts with. Built on the stack
// for one call chain; GUI thread (the long parts run behind the context's
// waiting operations). Each operation that can fail clears the error text
// first and leaves one message there on failure.
class JavaInstallService {
public:
    // The heap probe: the first size tried on a 64-bit and a 32-bit system,
    // the step down and the smallest size, in MB.
    static constexpr int XMX_START_64 = 4096;
    static constexpr int XMX_START_32 = 1536;
    static constexpr int XMX_STEP = 128;
    static constexpr int XMX_MIN = 512;

    // The context is not owned; null is a broken invariant.
    explicit JavaInstallService(IContext* context);
    virtual ~JavaInstallService();

    const qk::core::String& error() const { return m_error; }

    // A Java home to use into *home (when not null): the home of the
    // "java.path" setting unchecked, else the best one present, else a fresh
    // installation of accepted[0].
    bool ensureJava(const qk::core::Array<qk::core::String>& accepted, qk::core::String* home);
    // The best home present: a registry (system) home before an installed
    // one, the most preferred version first; empty when none is accepted.
    qk::core::String findHome(const qk::core::Array<qk::core::String>& accepted);
    // The same over given lists: the first home whose version stands
    // earliest in accepted; accepted[0] wins at once.
    static qk::core::String findHome(const qk::core::Array<qk::core::String>& accepted,
                                     const qk::core::Array<qk::core::String>& registry,
                                     const qk::core::Array<qk::core::String>& installed);
    // The runtimes the system registry lists, then the ones installed on
    // this system (SystemJavaHomes), each once.
    static qk::core::Array<qk::core::String> registryHomes();
    // Each folder of JAVA_DIR + "/x64" (64-bit system) or "/x86".
    qk::core::Array<qk::core::String> installedHomes();
    // Major and minor version of the home's runtime ("1.8", "17.0"); "." for
    // a runtime that prints no version banner; empty when it prints nothing.
    static qk::core::String getJavaVersion(const qk::core::String& home);
    // The largest heap in MB with which the program starts, or -1. Runs its
    // probes behind a waiting operation without text.
    int detectXmx(const qk::core::String& javaExe);
    // The archive of the version into zipPath(version), through the upgrader.
    bool download(const qk::core::String& version);
    // Unpacks zipPath(version) into installDir(version) behind the waiting
    // dialog.
    bool install(const qk::core::String& version);

    // home + "/bin/java"; empty for an empty home.
    static qk::core::String javaExe(const qk::core::String& home);
    // "jre" + version + "_x64.zip" or "_x86.zip".
    static qk::core::String zipName(const qk::core::String& version);
    qk::core::String zipPath(const qk::core::String& version);
    // JAVA_DIR + "/jre" + version + "/x64" or "/x86".
    qk::core::String installDir(const qk::core::String& version);

    // The accepted version banners: "java version" as the program's own
    // platform prints it, "openjdk version" as every runtime here does.
    static bool hasVersionBanner(const qk::core::String& lowerOutput);

private:
    IContext* m_context;
    qk::core::String m_error;
};

} // namespace webtask
