#include "ui/logic/app/ListenerHub.h"

namespace {

// The count is read once: a list is never changed while it is fired.
template <typename List, typename... Args> void fire(const List& list, const Args&... args) {
    const int count = list.count();
    for (int i = 0; i < count; ++i) {
        list[i](args...);
    }
}

} // namespace

void ListenerHub::fireLogin() {
    fire(onLogin);
}

void ListenerHub::fireLogout() {
    fire(onLogout);
}

void ListenerHub::fireServerStarted() {
    fire(onServerStarted);
}

void ListenerHub::fireServerReady() {
    fire(onServerReady);
}

void ListenerHub::fireServerStopping() {
    fire(onServerStopping);
}

void ListenerHub::fireServerStopped() {
    fire(onServerStopped);
}

void ListenerHub::fireCommand(const qk::core::String& command) {
    fire(onCommand, command);
}

void ListenerHub::fireOutputLine(const qk::core::String& line) {
    fire(onOutputLine, line);
}
