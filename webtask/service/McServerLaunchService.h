#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "webtask/service/JavaInstallService.h"

namespace webtask {

class IContext;
class McServerLauncher;

// Turns the user's settings into a running game server: finds the server jar
// (offering to repair a wrong "jar.path"), makes an accepted Java runtime
// ready, builds the Java part of the command line with the heap sizes and
// the fixed options, and starts the launcher. Built on the stack for one
// start; GUI thread (the Java download, installation and heap probe run
// behind the context's waiting operations). start clears the error text and
// leaves exactly one message there when it fails.
class McServerLaunchService {
public:
    // Young-generation heap in MB when "java.params.xmn" gives none.
    static constexpr int DEFAULT_XMN = 128;

    // The context is not owned; null is a broken invariant.
    explicit McServerLaunchService(IContext* context);
    // The Java runtime is looked for on the machine given.
    McServerLaunchService(IContext* context, JavaInstallService::Machine machine);
    virtual ~McServerLaunchService();

    const qk::core::String& error() const { return m_error; }

    // The whole start; the launcher is not owned. A null launcher gives
    // false without a message.
    bool start(McServerLauncher* launcher);
    // The jar to start: the configured one, else the server folder's own
    // after the user agreed to store it; empty when there is none.
    qk::core::String resolveJar();
    // "jar.path" as a file: a full path as it stands, any other within
    // SERVER_DIR (never the current folder, which is wherever the program
    // was started); empty when that is no file.
    qk::core::String configuredJar();
    // Builds the prefix for the java program, stores it in the launcher given
    // to the last start (when there is one) and under "java.debug_log".
    bool buildCommandPrefix(const qk::core::String& javaExe);

    // The prefix as text and as the argument list it stands for.
    struct CommandPrefix {
        qk::core::String text;
        qk::core::Array<qk::core::String> arguments;
    };
    // "\"" + javaExe + "\" " + options + " -Xmn<xmn>M -Xmx<xmx>M"
    // [+ " -Dfml.queryResult=confirm"] + " ", options being javaParams or
    // " -Dlog4j.skipJansi=true" when that is empty.
    static CommandPrefix commandPrefix(const qk::core::String& javaExe, const qk::core::String& javaParams,
                                       int xmn, int xmx, bool autoConfirm);

private:
    IContext* m_context;
    JavaInstallService::Machine m_machine;
    qk::core::String m_error;
    McServerLauncher* m_launcher;
};

} // namespace webtask
