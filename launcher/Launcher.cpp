/*
 * Decides whether the main program may be started, starts it, and turns each failure into an exit
 * code with a message. The checks in run() go from location to existence to the start itself and
 * stop at the first failure, so the Starter is called at most once, and only for a path that
 * exists.
 */
#include "launcher/Launcher.h"

#include <string>

#include "core/File.h"
#include "core/Path.h"
#include "core/platform/Environment.h"
#include "core/platform/ProcessSpawn.h"
#include "webtask/util/Paths.h"
#include "webtask/util/StartLocation.h"

using qk::core::String;

namespace {

// The main program as the messages name it, beside the launcher.
const char16_t PROGRAM_NAME[] = u".zolv/ZOLV";

Launcher::Outcome failed(int code, const char16_t* text, const char16_t* caption, Launcher::Icon icon) {
    Launcher::Outcome outcome;
    outcome.exitCode = code;
    outcome.message = Launcher::Message{String(text), String(caption), icon};
    return outcome;
}

} // namespace

Launcher::Outcome Launcher::run(const String& programPath, const String& tempDir, const Starter& start) {
    if (webtask::StartLocation::isTemporary(programPath, tempDir)) {
        return failed(TEMPORARY_FOLDER, u"提示：请先解压全部文件再运行。", u"提示", Icon::INFORMATION);
    }
    const String program = target(programPath);
    if (!qk::core::File::exists(program)) {
        return failed(MISSING, u"Quorvik文件\".zolv/ZOLV\"可能已被删除。\n请重新下载。", u"文件不全",
                      Icon::ERROR);
    }
    if (!start(program)) {
        return failed(START_FAILED, u"Quorvik文件\".zolv/ZOLV\"未能启动", u"启动失败", Icon::ERROR);
    }
    // A default Outcome carries STARTED and an empty text, which the caller takes as nothing to
    // report.
    return Outcome();
}

String Launcher::target(const String& programPath) {
    // A launcher at /opt/q/launcher gives /opt/q/.zolv/ZOLV.
    return webtask::Paths::join(qk::core::Path::parent(qk::core::Path::normalize(programPath)), PROGRAM_NAME);
}

bool Launcher::startDetached(const String& program) {
    qk::core::platform::SpawnRequest request;
    request.arguments = {qk::core::Path::toNative(program)};
    // Without a session of its own the child would stay tied to the launcher's terminal and could
    // be ended by its hangup.
    request.newSession = true;
    // The launcher ends at once; the system takes the child over and reaps
    // it, so it is never waited for here.
    return qk::core::platform::spawnProcess(request) > 0;
}

bool Launcher::hasDisplay() {
    return !qk::core::platform::environmentVariable("WAYLAND_DISPLAY").empty() ||
           !qk::core::platform::environmentVariable("DISPLAY").empty();
}
