#include "webtask/service/ExecCapture.h"

#include "core/Binary.h"
#include "core/Path.h"
#include "core/Timer.h"
#include "core/lang/Process.h"
#include "core/lang/ProcessStartInfo.h"
#include "core/lang/Thread.h"
#include "webtask/service/PipeEnds.h"

namespace webtask {

using qk::core::Array;
using qk::core::Binary;
using qk::core::String;

namespace {

// Bytes taken from the pipe at a time, and the pause between two looks at an
// idle pipe (short: a version probe prints within tens of milliseconds).
constexpr int CHUNK_BYTES = 1024;
constexpr int IDLE_PAUSE_MS = 2;

} // namespace

String execCapture(const Array<String>& arguments, int timeLimitMs) {
    PipeEnds pipe;
    if (!pipe.create()) {
        return String();
    }
    qk::core::ProcessStartInfo info;
    info.arguments = arguments;
    info.showMode = qk::core::ProcessStartInfo::HIDDEN;
    info.useShowMode = true;
    info.stdOutput = pipe.write.get();
    info.stdError = pipe.write.get();
    info.redirectOutput = true;
    info.redirectError = true;
    qk::core::Process process;
    if (!process.start(info)) {
        return String();
    }
    // Only the child may hold the write end, so the pipe ends with its output.
    pipe.write.reset();

    qk::core::Timer limit(timeLimitMs);
    Binary output;
    bool drained = false;
    while (!limit.isTimeout()) {
        if (!drained && !pipe.read->isEmpty()) {
            Binary chunk;
            if (!pipe.read->read(&chunk, CHUNK_BYTES)) {
                drained = true;
                continue;
            }
            output.append(chunk);
            if (output.length() > EXEC_CAPTURE_MAX_BYTES) {
                break;
            }
            continue;
        }
        if (!process.isRunning()) {
            // Whatever it wrote is in the pipe by now; a descendant that keeps
            // the write end open is not waited for.
            if (drained || pipe.read->isEmpty()) {
                return output.toAnsiString();
            }
            continue;
        }
        qk::core::Thread::sleep(IDLE_PAUSE_MS);
    }
    process.kill();
    return String();
}

String execCapture(const String& commandLine) {
    return execCapture(qk::core::Path::splitCommandLine(commandLine));
}

} // namespace webtask
