#include "launcher/LauncherBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "core/platform/ProcessSpawn.h"
#include "ui/common/QtText.h"

std::unique_ptr<QMessageBox> LauncherBox::build(const Launcher::Message& message) {
    auto box = std::make_unique<QMessageBox>(
        message.icon == Launcher::Icon::ERROR ? QMessageBox::Critical : QMessageBox::Information,
        toQString(message.caption), toQString(message.text), QMessageBox::Ok);
    // By default Qt guesses the format and could render text that looks like markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

bool LauncherBox::show(const Launcher::Message& message) {
    return qk::core::platform::runInForkedChild([&message] {
               // QApplication keeps references to argc and argv, so they must outlive it.
               static int argc = 1;
               static char name[] = "launcher";
               static char* argv[] = {name, nullptr};
               QApplication application(argc, argv);
               build(message)->exec();
               return 0;
           }) == 0;
}
