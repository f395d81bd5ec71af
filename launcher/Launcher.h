#pragma once

#include <functional>

#include "core/String.h"

// What the launcher does: check where it lies, find the main program in the
// ".zolv" folder beside it, start it and say what went wrong. No window: its
// caller shows the message. Single-threaded; the launcher holds no threads.
class Launcher {
public:
    // The process's exit codes.
    static constexpr int STARTED = 0;
    static constexpr int TEMPORARY_FOLDER = 2;
    static constexpr int MISSING = 3;
    static constexpr int START_FAILED = 4;

    enum class Icon { INFORMATION, ERROR };

    struct Message {
        qk::core::String text;
        qk::core::String caption;
        Icon icon = Icon::INFORMATION;
    };

    struct Outcome {
        int exitCode = STARTED;
        // Empty text: nothing to say.
        Message message;
    };

    // Starts the program at that full path; true when it runs.
    using Starter = std::function<bool(const qk::core::String& program)>;

    // programPath: the launcher's own full path; tempDir: $TMPDIR (empty when
    // unset). The program is started only when the launcher lies in no
    // temporary folder and the program is a file.
    static Outcome run(const qk::core::String& programPath, const qk::core::String& tempDir,
                       const Starter& start);
    // The launcher's folder + "/.zolv/ZOLV".
    static qk::core::String target(const qk::core::String& programPath);
    // Starts program by its full path, with its path as the only argument, no
    // shell, no search; it leads a session of its own and is not waited for.
    static bool startDetached(const qk::core::String& program);
    // Whether a message box can be shown: a display server is named.
    static bool hasDisplay();
};
