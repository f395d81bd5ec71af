#pragma once

// Answers the modal dialogs that open while it lives, one step each in
// order, and records what each showed: for the program's message box
// "MessageDialog <caption>: <text>", for any other dialog its class name. A
// dialog beyond the steps is recorded and closed, so a test that did not
// expect it fails instead of hanging. Drive the widget under test from the
// test itself (shown, not exec'd), so that the dialogs its slots open come
// back to this script.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qk::test {

class ModalDriver;

class DialogScript {
public:
    using Step = std::function<void(QWidget*)>;

    explicit DialogScript(std::vector<Step> steps = {});
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // What each dialog showed, in order of opening.
    const std::vector<std::string>& seen() const { return m_seen; }

    // Message box answers: a question's "是" and "否", and the "确定" of the
    // one-button kinds.
    static Step yes();
    static Step no();
    static Step ok();
    // Chooses the file (an absolute path) in the file dialog that it meets;
    // title and filters, when given, receive the dialog's.
    static Step chooseFile(const std::string& path, std::string* title = nullptr,
                           std::vector<std::string>* filters = nullptr);
    // Clicks the widget's button whose slot opens a file dialog. The
    // offscreen platform's warning about sizing a file dialog's window is let
    // through; any other Qt warning still fails the test.
    static void clickOpeningFileDialog(QWidget* widget, const char* button);

private:
    std::vector<Step> m_steps;
    std::vector<std::string> m_seen;
    std::unique_ptr<ModalDriver> m_driver;
};

} // namespace qk::test
