// launcher: starts the main program from the ".zolv" folder beside it and
// exits at once. It reads no arguments; its exit code says what happened
// (0 started, 2 run from a temporary folder, 3 the program is missing, 4 it
// did not start), and any message goes to standard error and, when a display
// is there, to a small box.

#include <cstdio>

#include "core/Binary.h"
#include "core/System.h"
#include "launcher/Launcher.h"
#include "launcher/LauncherBox.h"
#include "webtask/util/StartLocation.h"

int main() {
    const Launcher::Outcome outcome =
        Launcher::run(qk::core::System::applicationPath(), webtask::StartLocation::tempDirVariable(),
                      Launcher::startDetached);
    if (!outcome.message.text.isEmpty()) {
        const qk::core::Binary line =
            (outcome.message.caption + u": " + outcome.message.text + u"\n").toBinary();
        std::fwrite(line.data(), 1, static_cast<size_t>(line.length()), stderr);
        std::fflush(stderr);
        if (Launcher::hasDisplay()) {
            LauncherBox::show(outcome.message);
        }
    }
    return outcome.exitCode;
}
