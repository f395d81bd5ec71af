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
//
// Commands never make the caller wait: what the server's input pipe does not
// take at once waits in a queue of INPUT_QUEUE_BYTES, which readLine and
// writeLine hand on as the server reads. A command that does not fit is
// refused, and readLine gives the notice as a console line.
class McServerLauncher {
public:
    // Bytes taken from the console pipe per line request.
    static constexpr int READ_CHUNK_BYTES = 4096;
    // The connect check's time-out and the selector step that drives it.
    static constexpr int CONNECT_CHECK_TIMEOUT_MS = 3000;
    static constexpr int CONNECT_CHECK_STEP_MS = 100;
    // Console input held for a server that does not read: far more than any
    // typed or scheduled command needs, so that only a hung server fills it.
    static constexpr int INPUT_QUEUE_BYTES = 1024 * 1024;
    // Room past the bound for "stop", so that the stop still reaches a
    // server that reads again.
    static constexpr int STOP_RESERVE_BYTES = 4096;
    // The notice of a refused command: this text and the command.
    static constexpr char16_t REFUSED_NOTICE[] = u"服务器未读取控制台输入，命令未发送：";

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
    // The next notice of a refused command, else the next whole output line
    // (decoded in the ANSI code page, trimmed), or the empty text when none
    // is complete yet; at most one pipe read per call, never blocking. Hands
    // queued console input on first.
    qk::core::String readLine();
    // One console command in the OEM code page, ended by "\r\n", queued
    // behind what the server has not read yet; never waits. Refused (with a
    // notice) when the queue would pass INPUT_QUEUE_BYTES, "stop" only past
    // its reserve. A server that has ended costs nothing: the bytes go.
    void writeLine(const qk::core::String& command);
    // The bytes of console input waiting for the server.
    int queuedInputBytes() const { return m_inputQueue.length(); }
    bool isRunning();
    // The server's listening TCP port: the last one found while a connection
    // to it still succeeds, else probed anew; -1 when the server is not
    // running or listens nowhere. May block up to the connect check's time-out.
    int getPort();
    // The game port of the server's settings (server.properties in its
    // folder, 25565 without one) when its process listens there, else the
    // first listening TCP port of the process; -1 when none.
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
    // Hands queued input to the pipe, as much as it takes now.
    void _flushInput();

    qk::core::String m_commandPrefix;
    qk::core::Array<qk::core::String> m_prefixArguments;
    qk::core::Process m_process;
    // -1: none found since the last start or kill.
    int m_cachedPort;
    std::unique_ptr<qk::core::AnonymousPipeInputStream> m_output;
    std::unique_ptr<qk::core::AnonymousPipeOutputStream> m_input;
    // Output bytes that do not form a whole line yet.
    qk::core::Binary m_lineBuffer;
    // The folder the server runs in (its jar's).
    qk::core::String m_serverFolder;
    // Console input the pipe has not taken yet, oldest first.
    qk::core::Binary m_inputQueue;
    // Notices of refused commands, handed out by readLine.
    qk::core::Array<qk::core::String> m_notices;
};

} // namespace webtask
