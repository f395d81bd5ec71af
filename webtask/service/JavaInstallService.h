#pragma once

#include <functional>
#include <string>

#include "core/Array.h"
#include "core/String.h"
#include "webtask/service/JavaChoice.h"

namespace webtask {

class IContext;

// Makes a Java runtime ready for the game server: the user's own choice, one
// installed on the system, or one the program installed before under
// JAVA_DIR (JavaChoice decides which); when none can serve it downloads the
// archive of the most preferred version through the upgrader, unpacks it and
// checks the result. It also finds the largest heap the runtime starts with. Built on the stack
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
    // The heap probe keeps half the machine's memory free for the system,
    // rounded down to this step.
    static constexpr int XMX_CAP_STEP = 256;

    // ensureJava's failure where no runtime serves and none can be
    // downloaded.
    static constexpr char16_t NO_RUNTIME_TEXT[] =
        u"未找到可用的JAVA运行时环境，本机也无法自动下载。\r\n请先安装JAVA运行时环境"
        u"（Debian系统：sudo apt-get install default-jre），或在主菜单进入【设置】界面指定java程序。";

    // What the service asks of the machine; tests give one of their own.
    struct Machine {
        // The Java homes installed on the system (registryHomes here).
        std::function<qk::core::Array<qk::core::String>()> systemHomes;
        // The kernel's machine name: "x86_64", "i686", "aarch64".
        std::string architecture;
        // Physical memory in MB; 0 when not known (no limit on the heap).
        long long memoryMb = 0;

        // This machine.
        static Machine current();
    };

    // The context is not owned; null is a broken invariant.
    explicit JavaInstallService(IContext* context);
    JavaInstallService(IContext* context, Machine machine);
    virtual ~JavaInstallService();

    const qk::core::String& error() const { return m_error; }

    // A Java home to use into *home (when not null): the home of the
    // "java.path" setting unchecked, else the best one present, else a fresh
    // installation of accepted[0] where the machine can run it, else
    // NO_RUNTIME_TEXT.
    bool ensureJava(const qk::core::Array<qk::core::String>& accepted, qk::core::String* home);
    // The best home present (JavaChoice::pick over the machine's system
    // homes, then the installed ones); empty when none serves.
    qk::core::String findHome(const qk::core::Array<qk::core::String>& accepted);
    // The same over given lists. Versions are read in list order, and no
    // further once one is accepted[0], which wins at once.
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
    // The largest heap in MB with which the program starts, at most
    // heapCap of the machine's memory, or -1. Runs its probes behind a
    // waiting operation without text.
    int detectXmx(const qk::core::String& javaExe);
    // Half of memoryMb in steps of XMX_CAP_STEP, never below XMX_MIN; no
    // limit (the largest int) when the memory is not known.
    static int heapCap(long long memoryMb);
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
    // The machine's system homes; none when it gives no way to find them.
    qk::core::Array<qk::core::String> _systemHomes() const;
    // The runtimes of the two lists with their versions, read in order up to
    // the first of accepted[0].
    static qk::core::Array<JavaRuntime> _runtimes(const qk::core::Array<qk::core::String>& accepted,
                                                  const qk::core::Array<qk::core::String>& registry,
                                                  const qk::core::Array<qk::core::String>& installed);

    IContext* m_context;
    Machine m_machine;
    qk::core::String m_error;
};

} // namespace webtask
