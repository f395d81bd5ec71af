#pragma once

#include <functional>

#include "core/String.h"

// One step of the console output pump, decided without a widget: how many
// server lines are taken from the launcher per step, and how a flood is cut.
// The caller reads lines from the launcher and shows them; the pump only
// counts. Cutting is the view's alone: a line not shown still goes to the
// line handlers (joins, leaves, bans). Plain functions; the thread is the
// caller's (the GUI thread).
class ConsolePump {
public:
    // Lines shown per step (one step every 100 ms).
    static constexpr int LINES_PER_STEP = 500;
    // Lines dropped at most per step once a step is full, so that a
    // flooding server never holds the GUI thread for long.
    static constexpr int DROP_LIMIT = 10000;

    struct Step {
        // Lines handed to the caller.
        int shown = 0;
        // The step was full: the caller shows the drop notice.
        bool flooded = false;
        // Lines read and thrown away after the full step (0 when none waited).
        int dropped = 0;
    };

    // Reads lines (the empty text: nothing whole is waiting, or the server
    // printed an empty line; both end the step) and hands each to show, up
    // to LINES_PER_STEP; after a full step reads up to DROP_LIMIT more, which
    // the view drops, and hands each of them to passOn.
    static Step run(const std::function<qk::core::String()>& readLine,
                    const std::function<void(const qk::core::String&)>& show,
                    const std::function<void(const qk::core::String&)>& passOn);

    // The server says it is ready. Servers before 1.13 end the line with
    // ` or "?"`, later ones do not; the common part covers both.
    static bool isReadyLine(const qk::core::String& line);
    // "输出量过大, 已经忽略 " + n + " 行记录".
    static qk::core::String dropNotice(int dropped);
};
