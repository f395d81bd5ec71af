/*
 * Feeds a driver one handler that describes each opening dialog and then runs the step whose turn
 * it is. The steps are closures that click a button or fill in a file dialog, and they act only
 * once a dialog is passed to them. The number of dialogs recorded so far doubles as the index of
 * the next step.
 */
#include "tests/ui/common/support/DialogScript.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/ui/common/support/ModalDriver.h"
#include "tests/ui/common/support/UiTestSupport.h"

namespace qk::test {

namespace {

std::string describe(QWidget* dialog) {
    std::string type = dialog->metaObject()->className();
    // Other dialogs lack these labels, so they leave here with the bare class name.
    if (type != "MessageDialog") {
        return type;
    }
    const auto* caption = dialog->findChild<QLabel*>(QStringLiteral("labelCaption"));
    const auto* info = dialog->findChild<QLabel*>(QStringLiteral("labelInfo"));
    return type + " " + caption->text().toStdString() + ": " + info->text().toStdString();
}

} // namespace

DialogScript::DialogScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
    m_driver = std::make_unique<ModalDriver>(
        [this](QWidget* dialog) {
            // Taken before the push, so the first dialog gets step 0. With two steps, a third
            // dialog has index 2 and is closed as unexpected. Recording comes before the step
            // runs, so a dialog opened by that step already gets the next index.
            const size_t index = m_seen.size();
            m_seen.push_back(describe(dialog));
            if (index < m_steps.size()) {
                m_steps[index](dialog);
            } else {
                m_seen.back() += " (unexpected)";
                dialog->close();
            }
        },
        std::chrono::milliseconds(0), ModalDriver::Mode::EVERY);
}

// Defined here because the unique_ptr needs the complete ModalDriver, which the header only
// declares. The driver is the last member and goes first, before the steps and records its handler
// uses.
DialogScript::~DialogScript() = default;

DialogScript::Step DialogScript::yes() {
    return [](QWidget* dialog) { clickChild(dialog, "btn_1"); };
}

DialogScript::Step DialogScript::no() {
    return [](QWidget* dialog) { clickChild(dialog, "btn_2"); };
}

// Same button as no(): the one-button kinds show only btn_2.
DialogScript::Step DialogScript::ok() {
    return [](QWidget* dialog) { clickChild(dialog, "btn_2"); };
}

DialogScript::Step DialogScript::chooseFile(const std::string& path, std::string* title,
                                            std::vector<std::string>* filters) {
    // The path is copied, but title and filters are copied as pointers, so their targets must
    // still exist when the dialog opens.
    return [=](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr) << dialog->metaObject()->className();
        if (title != nullptr) {
            *title = files->windowTitle().toStdString();
        }
        if (filters != nullptr) {
            filters->clear();
            for (const QString& filter : files->nameFilters()) {
                filters->push_back(filter.toStdString());
            }
        }
        // The whole path in the name field: the dialog's folder model loads
        // on a thread of its own, and a bare name could meet a folder that is
        // not yet the file's.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path));
        // Calls the slot by name, as QFileDialog makes done() protected. It ends the dialog as
        // accepted without the checks that accept() makes.
        QMetaObject::invokeMethod(files, "done", Q_ARG(int, QDialog::Accepted));
    };
}

void DialogScript::clickOpeningFileDialog(QWidget* widget, const char* button) {
    // Has to be installed before the click, since the warning comes while the file dialog opens.
    QtWarningCapture warnings;
    clickChild(widget, button);
    for (const QString& warning : warnings.messages()) {
        EXPECT_TRUE(warning.contains(QStringLiteral("propagateSizeHints"))) << warning.toStdString();
    }
}

} // namespace qk::test
