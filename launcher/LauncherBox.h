#pragma once

#include <memory>

#include "launcher/Launcher.h"

class QMessageBox;

// The launcher's message as a small box, for a user who started it from a
// desktop rather than a terminal.
class LauncherBox {
public:
    // The box, not shown yet; a QApplication must exist. The text is plain
    // text.
    static std::unique_ptr<QMessageBox> build(const Launcher::Message& message);
    // Shows the box from a child process and returns once the user has
    // closed it. Opening a display can end a Qt program on the spot; in the
    // child that costs only the box, never the launcher's exit code. False
    // when the box could not be shown.
    static bool show(const Launcher::Message& message);
};
