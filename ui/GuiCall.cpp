#include "ui/GuiCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool GuiCall::onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void GuiCall::run(const std::function<void()>& work) {
    if (onGuiThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}
