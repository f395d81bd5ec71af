#pragma once

#include "core/String.h"
#include "webtask/util/Paths.h"

// The program's start and end. main.cpp calls programMain; the steps are
// separate so that tests run them one by one.
class ProgramEntry {
public:
    // Exit code of an instance that found another one running.
    static constexpr int ALREADY_RUNNING = 2;

    // The process set-up, the crash report, the moves of older folders, then
    // runApplication; the exit code.
    static int programMain(int argc, char** argv);
    // The single-instance lock, then the Qt application with the main window
    // until its event loop ends; the loop's result, or ALREADY_RUNNING after
    // the running instance was asked to come to the front.
    static int runApplication(int& argc, char** argv, const webtask::Paths& paths);
    // With the Qt application running: the main window until the event
    // loop ends, and the loop's result. A program that lies in a temporary
    // folder (an archive opened in place) is told to unpack first and gives
    // 0 without a window being built.
    static int runWindow(const webtask::Paths& paths, const qk::core::String& programPath);
    // Older versions kept the home folder among all users' data and the Java
    // runtimes inside the home folder; each moves when its target is free.
    // Failures are ignored.
    static void migrateOldFolders(const webtask::Paths& paths);
};
