/*
 * Carries a signal from its handler to the Qt event loop through a socket pair. OnSignal writes
 * the number as one byte, the notifier wakes on the other end, and ReadSignals empties it and
 * calls the stored handler. WatchSessionEndSignals needs the application object to exist, since
 * the notifier is made its child.
 */
#include "system/SessionSignals.h"

#include "system/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSessionEndSignals { SIGTERM, SIGINT, SIGHUP };

int gSignalPipe[2] { -1, -1 };
std::function<void(int)> gHandler;
QPointer<QSocketNotifier> gNotifier; // goes with the application object

// Async-signal-safe: one byte into the pipe, errno kept.
void OnSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

void ReadSignals()
{
    unsigned char byte = 0;
    while (::read(gSignalPipe[0], &byte, 1) == 1) {
        NSLog("Signal %d: the session is ending", int(byte));
        if (gHandler)
            gHandler(int(byte));
    }
}

} // namespace

void WatchSessionEndSignals(std::function<void(int)> handler)
{
    gHandler = std::move(handler);
    if (!gHandler) {
        // Back to the system's own handling (the process ends at once).
        for (int number : kSessionEndSignals)
            ::signal(number, SIG_DFL);
        return;
    }
    // Made once and kept for later calls. It is non-blocking, so that a full buffer cannot hold up
    // OnSignal and ReadSignals stops when no byte is left.
    if (gSignalPipe[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0) {
        NSLog("The session's end cannot be watched (socketpair: errno %d): a logout ends the station without its quit", errno);
        return;
    }
    if (!gNotifier) {
        gNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(gNotifier, &QSocketNotifier::activated, [] { ReadSignals(); });
    }
    // Installed last, when the pipe is ready for OnSignal's write.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSessionEndSignals)
        ::sigaction(number, &action, nullptr);
}
