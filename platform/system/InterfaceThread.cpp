#include "system/InterfaceThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

bool RunOnInterfaceThreadAndWait(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    // Qt's blocking hand-over orders the two threads already; the lock says
    // so in a form the thread checker sees, since Qt is not built with it.
    std::mutex handOver;
    handOver.lock();
    handOver.unlock();
    QMetaObject::invokeMethod(
        app,
        [&] {
            std::lock_guard<std::mutex> guard(handOver);
            work();
        },
        Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> guard(handOver);
    return true;
}
