#include "launcher/LauncherBox.h"

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace {

QString toQString(const qk::core::String& text) {
    return QString::fromUtf16(text.data(), text.length());
}

} // namespace

std::unique_ptr<QMessageBox> LauncherBox::build(const Launcher::Message& message) {
    auto box = std::make_unique<QMessageBox>(
        message.icon == Launcher::Icon::ERROR ? QMessageBox::Critical : QMessageBox::Information,
        toQString(message.caption), toQString(message.text), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    return box;
}

bool LauncherBox::show(const Launcher::Message& message) {
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        static int argc = 1;
        static char name[] = "launcher";
        static char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        build(message)->exec();
        // The launcher's own exit and static objects are not the child's.
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
