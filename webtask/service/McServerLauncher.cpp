#include "webtask/service/McServerLauncher.h"

#include "core/Path.h"
#include "core/io/AnonymousPipeInputStream.h"
#include "core/io/AnonymousPipeOutputStream.h"
#include "core/lang/ProcessStartInfo.h"
#include "net/socket/Socket.h"
#include "net/socket/SocketAddress.h"
#include "net/socket/SocketEventSelector.h"
#include "net/socket/TcpSocketConnector.h"
#include "webtask/service/NetstatParser.h"
#include "webtask/service/PipeEnds.h"
#include "webtask/service/ProcNetstat.h"
#include "webtask/service/ServerProperties.h"

namespace webtask {

using qk::core::Array;
using qk::core::Binary;
using qk::core::String;

namespace {

// 127.0.0.1 in host byte order.
constexpr uint32_t LOOPBACK = 0x7F000001;

} // namespace

McServerLauncher::McServerLauncher(const String& commandPrefix)
    : m_commandPrefix(commandPrefix), m_prefixArguments(qk::core::Path::splitCommandLine(commandPrefix)),
      m_cachedPort(-1) {}

McServerLauncher::~McServerLauncher() {
    terminate();
    closePipes();
}

void McServerLauncher::setCommandPrefix(const String& text, const Array<String>& arguments) {
    m_commandPrefix = text;
    m_prefixArguments = arguments;
}

String McServerLauncher::commandLine(const String& prefix, const String& jarPath, const String& jarParams) {
    return prefix + u" -jar \"" + jarPath + u"\" nogui " + jarParams;
}

bool McServerLauncher::start(const String& jarPath, const String& jarParams) {
    if (isRunning() || m_commandPrefix.isEmpty() || m_prefixArguments.isEmpty()) {
        return false;
    }
    closePipes();
    PipeEnds output;
    PipeEnds input;
    if (!output.create() || !input.create()) {
        return false;
    }
    qk::core::ProcessStartInfo info;
    info.commandLine = commandLine(m_commandPrefix, jarPath, jarParams);
    info.arguments = m_prefixArguments;
    info.arguments.append(u"-jar");
    // A path from a setting written elsewhere may hold "\" separators.
    info.arguments.append(qk::core::Path::normalize(jarPath));
    info.arguments.append(u"nogui");
    for (const String& parameter : qk::core::Path::splitCommandLine(jarParams)) {
        info.arguments.append(parameter);
    }
    info.showMode = qk::core::ProcessStartInfo::HIDDEN;
    info.useShowMode = true;
    info.stdInput = input.read.get();
    info.stdOutput = output.write.get();
    info.stdError = output.write.get();
    info.redirectInput = true;
    info.redirectOutput = true;
    info.redirectError = true;
    info.workingDirectory = qk::core::Path::parent(jarPath);
    // A server left running after a crash or kill of ours would hold its
    // port and world with nothing to stop it: it is asked to end with us
    // (its shutdown hook saves the world).
    info.endWithParent = true;
    // The server's input never makes a writer wait.
    if (!input.write->setNonBlocking()) {
        return false;
    }

    m_cachedPort = -1;
    m_process.closeHandles();
    // A crashed run's unfinished last line must not be glued to this run's
    // first line.
    m_lineBuffer.clear();
    if (!m_process.start(info)) {
        return false;
    }
    // The child's ends go; ours stay.
    m_output = std::move(output.read);
    m_input = std::move(input.write);
    m_serverFolder = info.workingDirectory;
    return true;
}

String McServerLauncher::readLine() {
    _flushInput();
    if (!m_notices.isEmpty()) {
        String notice = m_notices[0];
        m_notices.removeRange(0, 1);
        return notice;
    }
    if (!m_output) {
        return String();
    }
    int end = m_lineBuffer.indexOf('\n');
    if (end < 0) {
        if (m_output->isEmpty()) {
            return String();
        }
        Binary chunk;
        if (!m_output->read(&chunk, READ_CHUNK_BYTES)) {
            return String();
        }
        m_lineBuffer.append(chunk);
        end = m_lineBuffer.indexOf('\n');
        if (end < 0) {
            return String();
        }
    }
    String line = m_lineBuffer.left(end + 1).toAnsiString();
    m_lineBuffer.erase(0, end + 1);
    line.trim();
    return line;
}

void McServerLauncher::writeLine(const String& command) {
    // Queued input goes first, so the bound counts only what the pipe still
    // cannot take; a server found gone takes the pipe with it.
    _flushInput();
    if (!m_input) {
        return;
    }
    Binary bytes = command.toOemBinary();
    bytes.append("\r\n");
    const int limit = INPUT_QUEUE_BYTES + (command == u"stop" ? STOP_RESERVE_BYTES : 0);
    if (m_inputQueue.length() + bytes.length() > limit) {
        m_notices.append(String(REFUSED_NOTICE) + command);
        return;
    }
    m_inputQueue.append(bytes);
    _flushInput();
}

void McServerLauncher::_flushInput() {
    if (!m_input || m_inputQueue.isEmpty()) {
        return;
    }
    const int taken = m_input->writeSome(m_inputQueue.data(), m_inputQueue.length());
    if (taken < 0) {
        // The server has gone (EPIPE; SIGPIPE is ignored process-wide): what
        // it did not read goes with it.
        m_inputQueue.clear();
        m_input.reset();
        return;
    }
    m_inputQueue.erase(0, taken);
}

bool McServerLauncher::isRunning() {
    return m_process.isRunning();
}

void McServerLauncher::terminate() {
    if (!m_process.isRunning()) {
        return;
    }
    m_process.kill();
    // The reaper collects the killed child.
    m_process.closeHandles();
    m_cachedPort = -1;
}

void McServerLauncher::requestEnd() {
    m_process.requestEnd();
}

void McServerLauncher::closePipes() {
    m_output.reset();
    m_input.reset();
    // Input and notices of a run that has gone mean nothing to the next.
    m_inputQueue.clear();
    m_notices.clear();
}

int McServerLauncher::getPort() {
    if (!isRunning()) {
        return -1;
    }
    if (_connectCheckPort()) {
        return m_cachedPort;
    }
    m_cachedPort = probeListenPort();
    return m_cachedPort;
}

bool McServerLauncher::_connectCheckPort() {
    if (m_cachedPort < 0 || m_cachedPort > 65535) {
        return false;
    }
    qk::net::SocketEventSelector selector(CONNECT_CHECK_STEP_MS);
    qk::net::TcpSocketConnector connector(&selector);
    bool finished = false;
    bool connected = false;
    connector.connect(
        qk::net::SocketAddress(qk::net::IpAddress(LOOPBACK), static_cast<uint16_t>(m_cachedPort)),
        [&](qk::net::Socket* socket) {
            finished = true;
            // The socket is closed as the callback leaves it behind.
            connected = socket != nullptr;
        },
        CONNECT_CHECK_TIMEOUT_MS);
    while (!finished) {
        selector.run(CONNECT_CHECK_STEP_MS);
    }
    return connected;
}

int McServerLauncher::probeListenPort() {
    if (!isRunning() || m_process.pid() <= 0) {
        return -1;
    }
    // This system's netstat shows no process ids: the same table comes from
    // /proc, and the netstat reader picks the port from it, the game port
    // before a plug-in's.
    return NetstatParser::findListenPort(ProcNetstat::table(m_process.pid()), m_process.pid(),
                                         ServerProperties::gamePort(m_serverFolder));
}

} // namespace webtask
