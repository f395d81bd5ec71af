#pragma once

#include <functional>

#include "core/String.h"

namespace qk::util {
class Properties;
}

namespace webtask {

class ApiClient;
class Paths;

// The one view of the application that every service and form receives: the
// owner window, the named paths, the three settings files, the account
// web-API client, the two ways of running long work behind a waiting dialog,
// the four message boxes and the theme colour. No window type appears here,
// so the services build and run without one; the program's implementation
// completes the window-facing operations with its main window.
//
// Unless an implementation says otherwise, every operation is called from the
// thread that owns the context (the window's thread); the settings objects
// and the web-API client are owned by the context and live as long as it.
class IContext {
public:
    virtual ~IContext() = default;

    // The owner window as an opaque pointer (null without one); only the
    // window side knows its type.
    virtual void* getWindow() = 0;
    // The named paths of this context.
    virtual const Paths& getPaths() = 0;
    // The server-provided configuration (CONFIG_FILE).
    virtual qk::util::Properties& getConfig() = 0;
    // The program settings (PROPERTIES_FILE).
    virtual qk::util::Properties& getAppProperties() = 0;
    // The per-user settings (USER_PROPERTIES_FILE).
    virtual qk::util::Properties& getUserProperties() = 0;
    virtual ApiClient& getApiClient() = 0;

    // Runs the task off the calling thread behind a modal waiting dialog that
    // shows the text (none for an empty text); returns when the task has
    // ended.
    virtual void pending(const qk::core::String& text, const std::function<void()>& task) = 0;
    // The same, giving the task's result.
    virtual bool executeResult(const qk::core::String& text, const std::function<bool()>& task) = 0;

    // Modal message boxes: the title first, the text second.
    virtual void information(const qk::core::String& title, const qk::core::String& text) = 0;
    virtual void warning(const qk::core::String& title, const qk::core::String& text) = 0;
    virtual void error(const qk::core::String& title, const qk::core::String& text) = 0;
    // A yes/no box; true when the user answers "是" (yes).
    virtual bool question(const qk::core::String& title, const qk::core::String& text) = 0;

    // The theme colour's name: "#" and six lower-case hexadecimal digits.
    virtual qk::core::String getThemeColor() = 0;
};

} // namespace webtask
