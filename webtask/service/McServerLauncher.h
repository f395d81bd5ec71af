#pragma once

#include <memory>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/String.h"
#include "core/lang/Process.h"

namespace qk::core {
class AnonymousPipeInputStream;
class AnonymousPipeOutputStream;
} // namespace qk::core

namespace webtask {

// Owns the game server's Java process: starts it hidden with its standard
// streams on pipes, hands its console output over line by line, writes
// console commands to it, tells whether it still runs, finds the TCP port it
// listens on, and kills it when the launcher goes. The server is asked to
// end (SIGTERM) when our process ends in any other way, so it never runs on
// unseen. No thread and no lock of its own: GUI thread only (the console
// page's timers, the tick). Not copyable.
class McServerLauncher {
public:
    // Bytes taken from the console pipe per line request.
    static constexpr int READ_CHUNK_BYTES = 4096;
    // The connect check's time-out and the selector step that drives it.
    static constexpr int CONNECT_CHECK_TIMEOUT_MS = 3000;
    static constexpr int CONNECT_CHECK_STEP_MS = 100;

    // The Java part of the command line, split at blanks outside double
    // quotes; the main window passes the empty text and the start service
    // sets the real one before each start.
    explicit McServerLauncher(const qk::core::String& commandPrefix);
    // Kills a server that still runs and closes the pipes.
    virtual ~McServerLauncher();
    McServerLauncher(const McServerLauncher&) = delete;
    McServerLauncher& operator=(const McServerLauncher&) = delete;

    // The Java part as shown and logged: the quoted program path and the
    // options, ending with a blank.
    const qk::core::String& commandPrefix() const { return m_commandPrefix; }
    // The text and the argument list it stands for (program first): the
    // process starts from the list, so no outside text is ever re-split.
    void setCommandPrefix(const qk::core::String& text, const qk::core::Array<qk::core::String>& arguments);

    // Starts prefix + " -jar \"" + jarPath + "\" nogui " + jarParams in the
    // jar's folder (the jar path one argument, the jar parameters split at
    // blanks). False while the server runs, with an empty prefix, when the
    // pipes cannot be made or the program does not start.
    bool start(const qk::core::String& jarPath, const qk::core::String& jarParams);
    // The next whole output line (decoded in the ANSI code page, trimmed), or
    // the empty text when none is complete yet; at most one pipe read per
    // call, never blocking.
    qk::core::String readLine();
    // One console command in the OEM code page, ended by "\r\n". A server that
    // has just ended costs nothing: the write fails quietly.
    void writeLine(const qk::core::String& command);
    bool isRunning();
    // The server's listening TCP port: the last one found while a connection
    // to it still succeeds, else probed anew; -1 when the server is not
    // running or listens nowhere. May block up to the connect check's time-out.
    int getPort();
    // The first listening TCP port of the server's process, -1 when none.
    int probeListenPort();
    // Kills the server when it runs (exit code 9); no zombie is left.
    void terminate();
    // Asks a running server to end (SIGTERM: the Java server's shutdown hook
    // saves the world, then it exits); does not wait.
    void requestEnd();
    void closePipes();
    // The server's process id; -1 when none was started.
    int pid() const { return m_process.pid(); }

    // The command line that start runs, as text.
    static qk::core::String commandLine(const qk::core::String& prefix, const qk::core::String& jarPath,
                                        const qk::core::String& jarParams);

private:
    bool _connectCheckPort();

    qk::core::String m_commandPrefix;
    qk::core::Array<qk::core::String> m_prefixArguments;
    qk::core::Process m_process;
    // -1: none found since the last start or kill.
    int m_cachedPort;
    std::unique_ptr<qk::core::AnonymousPipeInputStream> m_output;
    std::unique_ptr<qk::core::AnonymousPipeOutputStream> m_input;
    // Output bytes that do not form a whole line yet.
    qk::core::Binary m_lineBuffer;
};

} // namespace webtask
