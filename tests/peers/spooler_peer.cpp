// A stand-in for the spooler application ("Vorl-Processor Quintelo HX") in
// tests. It records each start as one line "<pid> hidden|shown" in
// $VORL_SPOOLER_PEER_DIR/starts.txt, owns the bus name $VORL_SPOOLER_PEER_BUS
// on the session bus (the name the companion registry gives the spooler, with
// the test's suffix), opens no window and runs until it is terminated.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>

#include <csignal>

#include <unistd.h>

int main(int argc, char** argv)
{
    const QByteArray folder = qgetenv("VORL_SPOOLER_PEER_DIR");
    const QByteArray busName = qgetenv("VORL_SPOOLER_PEER_BUS");
    if (folder.isEmpty() || busName.isEmpty())
        return 2;
    QCoreApplication app(argc, argv);
    const bool hidden = app.arguments().contains(QStringLiteral("--hidden"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerService(QString::fromUtf8(busName)))
        return 3;
    QFile starts(QString::fromLocal8Bit(folder) + "/starts.txt");
    if (!starts.open(QIODevice::WriteOnly | QIODevice::Append))
        return 4;
    starts.write(QByteArray::number(qint64(getpid())) + (hidden ? " hidden\n" : " shown\n"));
    starts.close();
    std::signal(SIGTERM, [](int) { _exit(0); });
    return app.exec();
}
