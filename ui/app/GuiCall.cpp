#include "ui/app/GuiCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include "core/Assert.h"
#include "core/lang/AtomicQueue.h"
#include "core/lang/Semaphore.h"

namespace {

// One call handed over: it lives on the caller's stack until ran is
// signalled.
struct Call {
    const std::function<void()>* work = nullptr;
    qk::core::Semaphore ran;
};

// The calls travel to the GUI thread through this queue of our own, and Qt's
// event only wakes that thread. Qt's event queue is not instrumented, so
// anything of ours posted through it (a functor's slot object) reached the GUI
// thread unseen by a ThreadSanitizer build, which reported its reads and its
// delete as races. Both sides reach the queue through this function, so the
// first caller's construction is ordered before every other use.
qk::core::AtomicQueue<Call*>& pendingCalls() {
    static qk::core::AtomicQueue<Call*> calls;
    return calls;
}

// Carries the queued calls out on the GUI thread.
class CallDrain : public QObject {
protected:
    void customEvent(QEvent* /*event*/) override {
        // One event may find several calls, and a later event none.
        Call* call = nullptr;
        while (pendingCalls().pop(&call, 0)) {
            (*call->work)();
            call->ran.signal();
        }
    }
};

// Made on first use by whichever thread asks first and moved to the GUI
// thread; it lives as long as the process, since a call may come at any time.
QObject* callDrain() {
    static QObject* const drain = [] {
        QK_ASSERT(QCoreApplication::instance() != nullptr);
        auto* made = new CallDrain;
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return drain;
}

} // namespace

bool GuiCall::onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void GuiCall::run(const std::function<void()>& work) {
    if (onGuiThread()) {
        work();
        return;
    }
    // Our own wait rather than Qt's blocking queued connection, for the same
    // reason as the queue: its semaphore is invisible to ThreadSanitizer.
    Call call;
    call.work = &work;
    pendingCalls().push(&call);
    // A plain QEvent is built and deleted inside Qt alone.
    QCoreApplication::postEvent(callDrain(), new QEvent(QEvent::User));
    call.ran.wait();
}
