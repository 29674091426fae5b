// A stand-in for the disc-burning companion in tests. Installed as the
// registry's executable, it is started with the folder to burn as its one
// argument. In the folder $VORL_BURNER_PEER_DIR it records each start as
// "start.<pid>" (the arguments, each ended by a NUL byte), reads its own bus
// name from "bus", the application's from "app" and the image file to make
// from "iso" ("xorriso", when there, names the burning program instead of
// xorriso). It owns its bus name, burns the folder into the image with
// `<program> -as mkisofs -J -R -V <folder name> -o <image> <folder>`
// (an argument vector), sends the application 'RaRe'/'prog' (1804) and then
// 'RaRe'/'redy' (1801), or 'RaRe'/'fail' (1802) when the burn failed, each
// waiting for the answer, writes "done.<pid>" and ends.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVariantMap>

#include <unistd.h>

namespace {

QString readLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool sendEvent(QDBusConnection& bus, const QString& app, const char* id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(app, QStringLiteral("/com/vorl/AppleEvents"),
                                                       QStringLiteral("com.vorl.AppleEvents"), QStringLiteral("AppleEvent"));
    call << QStringLiteral("RaRe") << QStringLiteral("RaRe") << QString::fromLatin1(id) << QVariant::fromValue(QVariantMap())
         << 0;
    const QDBusMessage answer = bus.call(call, QDBus::Block, 30000);
    return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray folder = qgetenv("VORL_BURNER_PEER_DIR");
    if (folder.isEmpty())
        return 2;
    const QString base = QString::fromLocal8Bit(folder) + "/";
    const QString pid = QString::number(qint64(getpid()));

    QByteArray record;
    for (int i = 1; i < argc; ++i) {
        record.append(argv[i]);
        record.append('\0');
    }
    QFile start(base + "writing." + pid);
    if (!start.open(QIODevice::WriteOnly))
        return 4;
    start.write(record);
    start.close();
    if (!QFile::rename(base + "writing." + pid, base + "start." + pid))
        return 4;
    if (argc != 2)
        return 5;

    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerService(readLine(base + "bus")))
        return 3;

    const QString source = QString::fromLocal8Bit(argv[1]);
    QString program = readLine(base + "xorriso");
    if (program.isEmpty())
        program = QStringLiteral("xorriso");
    QProcess burn;
    burn.setProcessChannelMode(QProcess::MergedChannels);
    burn.start(program, { QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-J"), QStringLiteral("-R"),
                          QStringLiteral("-V"), QFileInfo(source).fileName(), QStringLiteral("-o"),
                          readLine(base + "iso"), source });
    const bool burned = burn.waitForFinished(60000) && burn.exitStatus() == QProcess::NormalExit && burn.exitCode() == 0;
    QFile log(base + "burn.log." + pid);
    if (log.open(QIODevice::WriteOnly)) {
        log.write(burn.readAll());
        log.close();
    }

    const QString target = readLine(base + "app");
    const bool sent = sendEvent(bus, target, "prog") && sendEvent(bus, target, burned ? "redy" : "fail");
    QFile done(base + "done." + pid);
    if (done.open(QIODevice::WriteOnly))
        done.close();
    return sent ? 0 : 6;
}
