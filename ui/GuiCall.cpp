#include "ui/GuiCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "core/lang/Semaphore.h"

bool GuiCall::onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void GuiCall::run(const std::function<void()>& work) {
    if (onGuiThread()) {
        work();
        return;
    }
    // A queued call and a wait of our own rather than Qt's blocking queued
    // connection: the same hand-over, but on a semaphore that a
    // ThreadSanitizer build sees (Qt's own is not instrumented), and the
    // call's slot object is destroyed on the GUI thread instead of by this one.
    qk::core::Semaphore ran;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&work, &ran] {
            work();
            ran.signal();
        },
        Qt::QueuedConnection);
    ran.wait();
}
