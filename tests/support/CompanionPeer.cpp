/*
 * Plays a companion on the session bus from inside the test process, over a connection separate
 * from the application's. Incoming Apple events go through PeerObject and notifications through
 * the listener, each into a vector that the tests read. Outgoing events are sent asynchronously to
 * OwnBusName(), and Send pumps the event loop until the reply is in, because the application
 * answering it needs that same loop. UseUniqueBusNames has to run before a named peer is made, as
 * the constructor registers the name at once.
 */
#include "support/CompanionPeer.h"

#include "system/AppleEvents.h"
#include "system/Companions.h"
#include "system/DBusValues.h"
#include "system/Notifications.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

namespace vorltest {

void UseUniqueBusNames()
{
    static int counter = 0;
    // The process id keeps test processes apart and the counter keeps calls within one apart:
    // ".t4711_1", then ".t4711_2".
    SetMessagingBusNameSuffix(".t" + std::to_string(getpid()) + "_" + std::to_string(++counter));
}

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with `ms`
    // 0, and one fulfilled by the last round of events still counts.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is queued; the sleep keeps the loop from
        // using a whole processor.
        QThread::msleep(1);
    }
    return true;
}

namespace {

class PeerObject final : public QDBusVirtualObject {
public:
    std::vector<ReceivedAppleEvent> received;

    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // The five arguments are those Send packs: sender, class, id, parameters and timeout. The
        // timeout is not recorded. False tells Qt that the message was not handled.
        if (message.member() != kAppleEventMethod || message.arguments().size() != 5)
            return false;
        const QList<QVariant> args = message.arguments();
        ReceivedAppleEvent event;
        event.sender = args[0].toString().toStdString();
        event.eventClass = args[1].toString().toStdString();
        event.eventID = args[2].toString().toStdString();
        DBusToPlist(args[3], event.parameters);
        // Recorded before the reply goes out, so a sender that has its answer can count on the
        // event being in the list.
        received.push_back(event);
        if (!message.isReplyRequired())
            return true;
        connection.send(message.createReply(PlistToDBus(PlistValue::Dictionary())));
        return true;
    }
};

} // namespace

struct CompanionPeer::Impl {
    QString connectionName;
    // QDBusConnection has no default constructor; this one is unconnected until the peer's
    // constructor replaces it.
    QDBusConnection bus { QString() };
    PeerObject object;
    std::vector<ReceivedNotification> notifications;
    std::unique_ptr<NotificationListener> listener;
};

CompanionPeer::CompanionPeer(const std::string& companionName)
    : fImpl(new Impl)
{
    static int counter = 0;
    // connectToBus hands back the existing connection when a name is already in use, so each peer
    // needs a new name to be a bus client of its own.
    fImpl->connectionName = QStringLiteral("peer%1").arg(++counter);
    fImpl->bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, fImpl->connectionName);
    fImpl->bus.registerVirtualObject(QString::fromLatin1(kAppleEventObjectPath), &fImpl->object);
    if (!companionName.empty()) {
        // An unknown companion, or a bus name that cannot be registered, leaves fOwnsName false;
        // the peer still works under its unique name.
        if (const CompanionApp* app = FindCompanionByName(companionName))
            fOwnsName = fImpl->bus.registerService(QString::fromStdString(CompanionBusName(*app)));
    }
    fImpl->listener = std::make_unique<NotificationListener>(
        fImpl->bus, [this](const std::string& sender, const QString& name, const QString& object, const PlistValue& info) {
            fImpl->notifications.push_back({ sender, name, object, info });
        });
}

CompanionPeer::~CompanionPeer()
{
    // The listener goes first, while its connection and the vector its callback fills still exist.
    // The bus link itself closes only when the last QDBusConnection copy, here fImpl->bus, is
    // gone.
    fImpl->listener.reset();
    fImpl->bus.unregisterObject(QString::fromLatin1(kAppleEventObjectPath));
    QDBusConnection::disconnectFromBus(fImpl->connectionName);
}

std::string CompanionPeer::UniqueName() const
{
    return fImpl->bus.baseService().toStdString();
}

// `timeoutTicks` only travels as the event's fifth argument; the wait here is about 10 seconds
// whatever its value. The pump and the bus call have the same limit, so an unanswered event may
// end as "timeout" or with the bus error's name.
AppleEventAnswer CompanionPeer::Send(const std::string& senderSignature, const std::string& eventClass,
                                     const std::string& eventID, const PlistValue& parameters, int timeoutTicks)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(OwnBusName()), QString::fromLatin1(kAppleEventObjectPath),
                                                       QString::fromLatin1(kAppleEventInterface), QString::fromLatin1(kAppleEventMethod));
    call << QString::fromStdString(senderSignature) << QString::fromStdString(eventClass) << QString::fromStdString(eventID)
         << PlistToDBus(parameters) << timeoutTicks;
    QDBusPendingCall pending = fImpl->bus.asyncCall(call, 10000);
    AppleEventAnswer answer;
    if (!PumpUntil([&] { return pending.isFinished(); }, 10000)) {
        answer.errorName = "timeout";
        return answer;
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        answer.errorName = reply.errorName();
        return answer;
    }
    answer.ok = true;
    // A reply without arguments is still a success; `reply` then keeps its default value.
    if (!reply.arguments().isEmpty())
        DBusToPlist(reply.arguments().first(), answer.reply);
    return answer;
}

QDBusPendingCall CompanionPeer::SendWithoutWaiting(const std::string& senderSignature, const std::string& eventClass,
                                                   const std::string& eventID, const PlistValue& parameters)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(OwnBusName()), QString::fromLatin1(kAppleEventObjectPath),
                                                       QString::fromLatin1(kAppleEventInterface), QString::fromLatin1(kAppleEventMethod));
    call << QString::fromStdString(senderSignature) << QString::fromStdString(eventClass) << QString::fromStdString(eventID)
         << PlistToDBus(parameters) << 0;
    // The caller has to pump the event loop for the reply; after 60 seconds without one the call
    // finishes with an error.
    return fImpl->bus.asyncCall(call, 60000);
}

bool CompanionPeer::Post(const QString& name, const QString& object, const PlistValue& userInfo)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kNotificationObjectPath),
                                                     QString::fromLatin1(kNotificationInterface),
                                                     QString::fromLatin1(kNotificationSignal));
    signal << name << object << PlistToDBus(userInfo);
    // The signal names no destination, so it is broadcast. True means that it was queued, not that
    // anyone received it.
    return fImpl->bus.send(signal);
}

const std::vector<ReceivedAppleEvent>& CompanionPeer::Received() const
{
    return fImpl->object.received;
}

const std::vector<ReceivedNotification>& CompanionPeer::Notifications() const
{
    return fImpl->notifications;
}

std::vector<ReceivedNotification> CompanionPeer::NotificationsOfThisProcess(std::size_t from) const
{
    // The application side uses the default session connection, whose unique name differs from the
    // peer's, so what the peer itself posted is left out.
    const std::string self = QDBusConnection::sessionBus().baseService().toStdString();
    std::vector<ReceivedNotification> own;
    for (std::size_t i = from; i < fImpl->notifications.size(); ++i)
        if (fImpl->notifications[i].sender == self)
            own.push_back(fImpl->notifications[i]);
    return own;
}

} // namespace vorltest
