#include "core/lang/Process.h"

#include <string>

#include "core/Binary.h"
#include "core/Path.h"
#include "core/io/ISystemFileObject.h"
#include "core/lang/ProcessStartInfo.h"
#include "core/platform/ProcessSpawn.h"

namespace qk::core {

namespace {

// The longest command line the start accepts, in units (the limit of the
// system the interface was made for; callers and their tests rely on it).
constexpr int MAX_COMMAND_LINE = 65534;

// An argument as the child receives it: UTF-8, cut at an embedded NUL.
std::string _utf8(const String& text) {
    Binary bytes = text.toBinary();
    std::string native(bytes.data(), static_cast<std::size_t>(bytes.length()));
    std::string::size_type nul = native.find('\0');
    if (nul != std::string::npos) {
        native.resize(nul);
    }
    return native;
}

bool _argumentsFit(const Array<String>& arguments) {
    long long units = arguments.count() - 1;
    for (const String& argument : arguments) {
        units += argument.length();
    }
    return units <= MAX_COMMAND_LINE;
}

} // namespace

struct Process::Record {
    int pid = -1;
    // Once reaped the pid may belong to someone else: never signal it again.
    bool reaped = false;
    bool statusKnown = false;
    int status = 0;
};

Process::Process() = default;

Process::~Process() {
    closeHandles();
}

bool Process::start(const ProcessStartInfo& info) {
    if (m_record) {
        return false;
    }
    Array<String> arguments;
    if (info.arguments.count() > 0) {
        if (!_argumentsFit(info.arguments)) {
            return false;
        }
        arguments = info.arguments;
    } else {
        if (info.commandLine.length() > MAX_COMMAND_LINE) {
            return false;
        }
        arguments = Path::splitCommandLine(info.commandLine);
    }
    if (arguments.count() == 0 || arguments[0].length() == 0) {
        return false;
    }

    platform::SpawnRequest request;
    // The program is a path like any other: a "\" from a setting still works.
    request.arguments.push_back(Path::toNative(arguments[0]));
    for (int i = 1; i < arguments.count(); ++i) {
        request.arguments.push_back(_utf8(arguments[i]));
    }
    bool hidden = info.useShowMode && info.showMode == ProcessStartInfo::HIDDEN;
    const bool redirect[3] = {info.redirectInput, info.redirectOutput, info.redirectError};
    const ISystemFileObject* objects[3] = {info.stdInput, info.stdOutput, info.stdError};
    for (int i = 0; i < 3; ++i) {
        if (redirect[i]) {
            int fd = objects[i] != nullptr ? objects[i]->handle() : -1;
            request.streams[i] = fd >= 0 ? fd : platform::STREAM_NULL_DEVICE;
        } else {
            // A hidden child has no console: what it would show goes nowhere.
            request.streams[i] = hidden ? platform::STREAM_NULL_DEVICE : platform::STREAM_INHERIT;
        }
    }
    if (info.workingDirectory.length() > 0) {
        request.workingDirectory = Path::toNativeFolder(info.workingDirectory);
    }
    request.endWithParent = info.endWithParent;

    int pid = platform::spawnProcess(request);
    if (pid < 0) {
        return false;
    }
    m_record = std::make_unique<Record>();
    m_record->pid = pid;
    return true;
}

bool Process::start(const String& commandLine) {
    ProcessStartInfo info;
    info.commandLine = commandLine;
    return start(info);
}

bool Process::isStarted() const {
    return m_record != nullptr;
}

bool Process::isRunning() {
    _poll();
    return m_record && !m_record->reaped;
}

int Process::pid() const {
    return m_record ? m_record->pid : -1;
}

int Process::exitCode() {
    if (!m_record) {
        return 0;
    }
    _poll();
    if (!m_record->reaped) {
        return STILL_ACTIVE;
    }
    if (!m_record->statusKnown) {
        return 0;
    }
    return platform::exitCodeOf(m_record->status);
}

void Process::kill() {
    _poll();
    if (m_record && !m_record->reaped) {
        platform::killChild(m_record->pid);
    }
}

void Process::requestEnd() {
    _poll();
    if (m_record && !m_record->reaped) {
        platform::requestChildEnd(m_record->pid);
    }
}

void Process::closeHandles() {
    if (!m_record) {
        return;
    }
    if (!m_record->reaped) {
        platform::adoptChild(m_record->pid);
    }
    m_record.reset();
}

void Process::_poll() {
    if (!m_record || m_record->reaped) {
        return;
    }
    int status = 0;
    int result = platform::pollChild(m_record->pid, &status);
    if (result == 0) {
        return;
    }
    m_record->reaped = true;
    m_record->statusKnown = result == 1;
    m_record->status = status;
}

} // namespace qk::core
