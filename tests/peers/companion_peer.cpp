// A stand-in for a companion application, or an application the operator
// chose, in tests. It is installed under the name it stands for and learns
// who it is from that name (the last component of argv[0]). In the folder
// $VORL_COMPANION_PEER_DIR it records each start as the file
// "<name>.start.<pid>" holding its arguments, each ended by a NUL byte. When
// "<name>.bus" is there, it owns the bus name written in it on the session
// bus, records each Apple event it receives as a line "<class>/<id>" in
// "<name>.events" and runs until it is terminated; otherwise it ends at once.
// Each event is also recorded whole, as one line of JSON in "<name>.received"
// (sender, class, id and parameters; bytes as {"bytes": base64}), and the
// file "<name>.ready.<pid>" tells that the bus name is owned. When
// "<name>.quits" is there, an 'aevt'/'quit' event (recorded first) ends it.
// When "<name>.send" is there (JSON), the peer, once it owns its name, sends
// what it holds: "event" {"to": bus name, "sender", "class", "id", "params":
// {keyword: text}} as an Apple event, its answer written as "<name>.answer"
// ({"ok": bool, "error": name}); "notification" {"name", "object",
// "userInfo": {key: text}, "repeat": n} posted n times.

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDBusVariant>
#include <QVariantMap>

#include <algorithm>
#include <csignal>
#include <string>

#include <unistd.h>

namespace {

QJsonValue toJson(const QVariant& value);

QJsonValue bytesToJson(const QByteArray& bytes)
{
    return QJsonObject { { QStringLiteral("bytes"), QString::fromLatin1(bytes.toBase64()) } };
}

QJsonValue argumentToJson(const QDBusArgument& argument)
{
    switch (argument.currentType()) {
    case QDBusArgument::ArrayType: {
        if (argument.currentSignature() == QLatin1String("ay")) {
            QByteArray bytes;
            argument >> bytes;
            return bytesToJson(bytes);
        }
        QJsonArray array;
        argument.beginArray();
        while (!argument.atEnd())
            array.append(toJson(argument.asVariant()));
        argument.endArray();
        return array;
    }
    case QDBusArgument::MapType: {
        QJsonObject object;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const QString key = argument.asVariant().toString();
            object.insert(key, toJson(argument.asVariant()));
            argument.endMapEntry();
        }
        argument.endMap();
        return object;
    }
    default:
        return toJson(argument.asVariant());
    }
}

QJsonValue toJson(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return toJson(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return argumentToJson(value.value<QDBusArgument>());
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return bytesToJson(value.toByteArray());
    return QJsonValue::fromVariant(value);
}

void appendLine(const QString& path, const QByteArray& line)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line + "\n");
        file.close();
    }
}

class EventRecorder final : public QDBusVirtualObject {
public:
    EventRecorder(QString path, QString wholePath, QString quitsPath)
        : fPath(std::move(path)), fWholePath(std::move(wholePath)), fQuitsPath(std::move(quitsPath))
    {
    }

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
        const QList<QVariant> args = message.arguments();
        const QJsonObject whole { { QStringLiteral("sender"), args[0].toString() },
                                  { QStringLiteral("class"), args[1].toString() },
                                  { QStringLiteral("id"), args[2].toString() },
                                  { QStringLiteral("parameters"), toJson(args[3]) } };
        appendLine(fWholePath, QJsonDocument(whole).toJson(QJsonDocument::Compact));
        if (message.isReplyRequired())
            connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
        if (args[1].toString() == QLatin1String("aevt") && args[2].toString() == QLatin1String("quit") && QFile::exists(fQuitsPath))
            QCoreApplication::quit();
        return true;
    }

private:
    QString fPath;
    QString fWholePath;
    QString fQuitsPath;
};

QVariantMap textDictionary(const QJsonObject& object)
{
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), QVariant::fromValue(QDBusVariant(it.value().toString())));
    return map;
}

// Sends what "<name>.send" asks for, from the peer's own connection.
void sendAsked(const QDBusConnection& bus, const QString& base)
{
    QFile file(base + ".send");
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject asked = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject notification = asked.value(QStringLiteral("notification")).toObject();
    if (!notification.isEmpty()) {
        const int repeat = std::max(1, notification.value(QStringLiteral("repeat")).toInt(1));
        for (int i = 0; i < repeat; ++i) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/vorl/Notifications"),
                QStringLiteral("com.vorl.Notifications"), QStringLiteral("Notification"));
            signal << notification.value(QStringLiteral("name")).toString()
                   << notification.value(QStringLiteral("object")).toString()
                   << textDictionary(notification.value(QStringLiteral("userInfo")).toObject());
            bus.send(signal);
        }
    }
    const QJsonObject event = asked.value(QStringLiteral("event")).toObject();
    if (!event.isEmpty()) {
        QDBusMessage call = QDBusMessage::createMethodCall(event.value(QStringLiteral("to")).toString(),
            QStringLiteral("/com/vorl/AppleEvents"), QStringLiteral("com.vorl.AppleEvents"), QStringLiteral("AppleEvent"));
        call << event.value(QStringLiteral("sender")).toString() << event.value(QStringLiteral("class")).toString()
             << event.value(QStringLiteral("id")).toString() << textDictionary(event.value(QStringLiteral("params")).toObject())
             << 0;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 20000);
        const QJsonObject answer { { QStringLiteral("ok"), reply.type() == QDBusMessage::ReplyMessage },
                                   { QStringLiteral("error"), reply.errorName() } };
        QFile out(base + ".answer.writing");
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QJsonDocument(answer).toJson(QJsonDocument::Compact));
            out.close();
            QFile::rename(base + ".answer.writing", base + ".answer");
        }
    }
}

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
    EventRecorder recorder(base + ".events", base + ".received", base + ".quits");
    if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/com/vorl/AppleEvents"), &recorder)
        || !bus.registerService(busName))
        return 3;
    QFile ready(base + ".ready." + pid);
    if (ready.open(QIODevice::WriteOnly))
        ready.close();
    sendAsked(bus, base);
    std::signal(SIGTERM, [](int) { _exit(0); });
    return app.exec();
}
