#pragma once

#include <functional>

// Work on widgets from any thread. A task that runs in the main window's
// pending wait hands each widget step to the GUI thread this way and waits for
// it; the GUI thread carries such calls out while it pumps events.
class GuiCall {
public:
    // Runs work on the thread of the application object and returns when it
    // has run: directly when called there, else as a blocking queued call.
    // Off the GUI thread the caller must know that the GUI thread pumps events
    // (it does during pending), or the call waits until it does.
    static void run(const std::function<void()>& work);
    static bool onGuiThread();
};
