#include "webtask/service/Unzip.h"

#include "core/File.h"
#include "core/Path.h"
#include "core/System.h"
#include "core/lang/Process.h"
#include "core/lang/ProcessStartInfo.h"
#include "core/lang/Thread.h"

namespace webtask {

using qk::core::Array;
using qk::core::String;

namespace {

// How often the wait looks whether the tool has ended.
constexpr int WAIT_STEP_MS = 100;
// Info-ZIP's exit codes: 0 success, 1 warnings only (e.g. a "../" part
// stripped); 2 and above mean the archive was not unpacked whole.
constexpr int LAST_SUCCESS_CODE = 1;

String _program() {
    const String beside =
        qk::core::System::applicationDirectory() + qk::core::Path::separator + UNZIP_PROGRAM;
    return qk::core::File::exists(beside) ? beside : String(UNZIP_PROGRAM);
}

String _quoted(const String& text) {
    return String(u"\"") + text + u"\"";
}

} // namespace

Array<String> unzipArguments(const String& zip, const String& dir) {
    Array<String> arguments;
    arguments.append(_program());
    arguments.append(u"-o");
    arguments.append(qk::core::Path::normalize(zip));
    arguments.append(u"-d");
    arguments.append(qk::core::Path::normalize(dir));
    return arguments;
}

String unzipCommandLine(const String& zip, const String& dir) {
    const Array<String> arguments = unzipArguments(zip, dir);
    return _quoted(arguments[0]) + u" -o " + _quoted(arguments[2]) + u" -d " + _quoted(arguments[4]);
}

bool unzip(const String& zip, const String& dir) {
    if (!qk::core::File::exists(zip)) {
        return false;
    }
    qk::core::ProcessStartInfo info;
    info.arguments = unzipArguments(zip, dir);
    // Hidden: its listing goes nowhere and it can never wait for an answer.
    info.showMode = qk::core::ProcessStartInfo::HIDDEN;
    info.useShowMode = true;
    qk::core::Process process;
    if (!process.start(info)) {
        return false;
    }
    while (process.isRunning()) {
        qk::core::Thread::sleep(WAIT_STEP_MS);
    }
    const int code = process.exitCode();
    return code >= 0 && code <= LAST_SUCCESS_CODE;
}

} // namespace webtask
