// A stand-in for a companion application, or an application the operator
// chose, in tests. It is installed under the name it stands for and learns
// who it is from that name (the last component of argv[0]). In the folder
// $VORL_COMPANION_PEER_DIR it records each start as the file
// "<name>.start.<pid>" holding its arguments, each ended by a NUL byte. When
// "<name>.bus" is there, it owns the bus name written in it on the session
// bus, records each Apple event it receives as a line "<class>/<id>" in
// "<name>.events" and runs until it is terminated; otherwise it ends at once.

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>

#include <csignal>
#include <string>

#include <unistd.h>

namespace {

class EventRecorder final : public QDBusVirtualObject {
public:
    explicit EventRecorder(QString path) : fPath(std::move(path)) { }

    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("AppleEvent") || message.arguments().size() != 5)
            return false;
        QFile events(fPath);
        if (events.open(QIODevice::WriteOnly | QIODevice::Append)) {
            events.write((message.arguments()[1].toString() + "/" + message.arguments()[2].toString() + "\n").toUtf8());
            events.close();
        }
        if (message.isReplyRequired())
            connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
        return true;
    }

private:
    QString fPath;
};

} // namespace

int main(int argc, char** argv)
{
    const QByteArray folder = qgetenv("VORL_COMPANION_PEER_DIR");
    if (folder.isEmpty() || argc < 1)
        return 2;
    std::string name = argv[0];
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const QString base = QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name);

    QByteArray record;
    for (int i = 1; i < argc; ++i) {
        record.append(argv[i]);
        record.append('\0');
    }
    // Written aside and renamed, so that a reader never sees half a record.
    const QString pid = QString::number(qint64(getpid()));
    QFile start(base + ".writing." + pid);
    if (!start.open(QIODevice::WriteOnly))
        return 4;
    start.write(record);
    start.close();
    if (!QFile::rename(base + ".writing." + pid, base + ".start." + pid))
        return 4;

    QFile busFile(base + ".bus");
    if (!busFile.open(QIODevice::ReadOnly))
        return 0;
    const QString busName = QString::fromUtf8(busFile.readAll()).trimmed();
    busFile.close();

    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    EventRecorder recorder(base + ".events");
    if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/com/vorl/AppleEvents"), &recorder)
        || !bus.registerService(busName))
        return 3;
    std::signal(SIGTERM, [](int) { _exit(0); });
    return app.exec();
}
