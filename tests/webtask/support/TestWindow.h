#pragma once

// The window-facing half of a context for tests: waiting tasks run inline or
// on a thread of their own (as the window runs them), message boxes are
// recorded and questions answered from a setting. WithTestWindow completes a
// context class with it.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/String.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/RunOnThread.h"

namespace qk::test {

struct TestMessage {
    // "information", "warning", "error" or "question".
    std::string kind;
    std::string title;
    std::string text;
};

// Any thread may record; the test reads the records after the calls.
class TestWindow {
public:
    enum class Mode { INLINE, THREAD };

    void setMode(Mode mode) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_mode = mode;
    }
    void setAnswer(bool yes) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_answer = yes;
    }

    void pending(const core::String& text, const std::function<void()>& task) {
        _run(text, [&task] {
            task();
            return true;
        });
    }
    bool executeResult(const core::String& text, const std::function<bool()>& task) {
        return _run(text, task);
    }
    void message(const char* kind, const core::String& title, const core::String& text) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_messages.push_back({kind, toUtf8(title), toUtf8(text)});
    }
    bool question(const core::String& title, const core::String& text) {
        message("question", title, text);
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_answer;
    }

    // The texts of every pending and executeResult call, in order.
    std::vector<std::string> pendingTexts() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_pendingTexts;
    }
    std::vector<TestMessage> messages() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_messages;
    }

private:
    bool _run(const core::String& text, const std::function<bool()>& task) {
        Mode mode;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_pendingTexts.push_back(toUtf8(text));
            mode = m_mode;
        }
        if (mode == Mode::INLINE) {
            return task();
        }
        return runOnThread(task);
    }

    mutable std::mutex m_mutex;
    Mode m_mode = Mode::INLINE;
    bool m_answer = true;
    std::vector<std::string> m_pendingTexts;
    std::vector<TestMessage> m_messages;
};

// Base with the window-facing operations of webtask::IContext done by a
// TestWindow; the theme colour is the program's own.
template <typename Base> class WithTestWindow : public Base {
public:
    using Base::Base;

    static constexpr char16_t THEME_COLOR[] = u"#617f48";

    TestWindow& window() { return m_window; }

    void* getWindow() override { return &m_window; }
    void pending(const core::String& text, const std::function<void()>& task) override {
        m_window.pending(text, task);
    }
    bool executeResult(const core::String& text, const std::function<bool()>& task) override {
        return m_window.executeResult(text, task);
    }
    void information(const core::String& title, const core::String& text) override {
        m_window.message("information", title, text);
    }
    void warning(const core::String& title, const core::String& text) override {
        m_window.message("warning", title, text);
    }
    void error(const core::String& title, const core::String& text) override {
        m_window.message("error", title, text);
    }
    bool question(const core::String& title, const core::String& text) override {
        return m_window.question(title, text);
    }
    core::String getThemeColor() override { return core::String(THEME_COLOR); }

private:
    TestWindow m_window;
};

} // namespace qk::test
