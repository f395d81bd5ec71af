#pragma once

#include <functional>

#include "core/String.h"
#include "webtask/service/Client.h"
#include "webtask/util/Paths.h"

namespace qk::cli {

// The application context of qk_service_cli: the window-free client with a
// console in place of the window. Waiting tasks run on a thread of their own
// while the main thread waits, as behind the window's waiting dialog; their
// texts and every message box go to standard error; a question is answered
// yes, since the user asked for the command that raises it. Main thread
// only.
class CliContext : public webtask::Client {
public:
    static constexpr char16_t THEME_COLOR[] = u"#617f48";

    explicit CliContext(const webtask::Paths& where) : webtask::Client(where) {}

    void* getWindow() override { return nullptr; }
    void pending(const core::String& text, const std::function<void()>& task) override;
    bool executeResult(const core::String& text, const std::function<bool()>& task) override;
    void information(const core::String& title, const core::String& text) override;
    void warning(const core::String& title, const core::String& text) override;
    void error(const core::String& title, const core::String& text) override;
    bool question(const core::String& title, const core::String& text) override;
    core::String getThemeColor() override { return core::String(THEME_COLOR); }

    // One line on standard error.
    static void notice(const core::String& text);

private:
    static void _message(const char16_t* kind, const core::String& title, const core::String& text);
};

} // namespace qk::cli
