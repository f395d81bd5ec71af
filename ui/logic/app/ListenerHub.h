#pragma once

#include <functional>

#include "core/Array.h"
#include "core/String.h"

// The tab pages' event lists: pages append their functions while they are
// initialised, the main window and the console page fire them. Nothing is ever
// removed; the lists own their functions. GUI thread only, no lock.
class ListenerHub {
public:
    using Listener = std::function<void()>;
    using TextListener = std::function<void(const qk::core::String&)>;

    qk::core::Array<Listener> onLogin;
    qk::core::Array<Listener> onLogout;
    qk::core::Array<Listener> onServerStarted;
    qk::core::Array<Listener> onServerReady;
    qk::core::Array<Listener> onServerStopping;
    qk::core::Array<Listener> onServerStopped;
    qk::core::Array<TextListener> onCommand;
    qk::core::Array<TextListener> onOutputLine;

    // Each calls its own list in the order of registration, synchronously.
    void fireLogin();
    void fireLogout();
    void fireServerStarted();
    void fireServerReady();
    void fireServerStopping();
    void fireServerStopped();
    void fireCommand(const qk::core::String& command);
    void fireOutputLine(const qk::core::String& line);
};
