#pragma once

#include "webtask/service/Client.h"

class IPageHost;

// webtask::Client completed with the window: waiting tasks run through the
// host's pending, message boxes are the program's MessageDialog on the host
// window, and the theme colour is the host's. The message operations may be
// called from a pending task: they are handed to the GUI thread, which the
// task waits for. Owned by the main window, which it must not outlive.
class WindowClient : public webtask::Client {
public:
    WindowClient(IPageHost* host, const webtask::Paths& where);

    // The host window as a QWidget*.
    void* getWindow() override;
    void pending(const qk::core::String& text, const std::function<void()>& task) override;
    bool executeResult(const qk::core::String& text, const std::function<bool()>& task) override;
    void information(const qk::core::String& title, const qk::core::String& text) override;
    void warning(const qk::core::String& title, const qk::core::String& text) override;
    void error(const qk::core::String& title, const qk::core::String& text) override;
    bool question(const qk::core::String& title, const qk::core::String& text) override;
    qk::core::String getThemeColor() override;

private:
    IPageHost* m_host; // not owned
};
