/*
 * Plays a companion on the session bus: an object on a thread of its own takes in Apple-event
 * messages, records them and replies, while the test's thread sets the reply and reads the record.
 * Both threads share the record, the reply and the answer flag, each use of which takes the
 * object's mutex. The object is moved to its running thread before it is registered, and it is
 * deleted only after that thread has ended.
 */
#include "support/AnsweringCompanionPeer.h"

#include "system/AppleEvents.h"
#include "system/Companions.h"
#include "system/DBusValues.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include <mutex>

namespace vorltest {

namespace {

class AnsweringObject final : public QDBusVirtualObject {
public:
    mutable std::mutex lock;
    std::vector<AnsweringCompanionPeer::Event> received;
    PlistValue reply { PlistValue::Dictionary() };
    bool answer { true };

    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // False tells Qt that the message was not handled; nothing is recorded for it.
        if (message.member() != kAppleEventMethod || message.arguments().size() != 5)
            return false;
        const QList<QVariant> args = message.arguments();
        AnsweringCompanionPeer::Event event;
        event.sender = args[0].toString().toStdString();
        event.eventClass = args[1].toString().toStdString();
        event.eventID = args[2].toString().toStdString();
        DBusToPlist(args[3], event.parameters);
        event.timeoutTicks = args[4].toInt();
        PlistValue answerWith;
        bool answering = false;
        {
            // Held only while recording and copying the reply, so the sending below does not keep
            // the test's thread waiting.
            std::lock_guard<std::mutex> guard(lock);
            received.push_back(event);
            // An event sent without wanting a reply is recorded but not answered.
            answering = answer && message.isReplyRequired();
            answerWith = reply;
        }
        if (answering)
            connection.send(message.createReply(PlistToDBus(answerWith)));
        return true;
    }
};

} // namespace

struct AnsweringCompanionPeer::Impl {
    QString connectionName;
    QDBusConnection bus { QString() };
    QThread thread;
    AnsweringObject* object { new AnsweringObject };
};

AnsweringCompanionPeer::AnsweringCompanionPeer(const std::string& companionName)
    : fImpl(new Impl)
{
    static int counter = 0;
    // Each peer needs its own name, since connecting under a name already in use gives back the
    // existing connection.
    fImpl->connectionName = QStringLiteral("answering-peer%1").arg(++counter);
    fImpl->thread.start();
    fImpl->object->moveToThread(&fImpl->thread);
    fImpl->bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, fImpl->connectionName);
    fImpl->bus.registerVirtualObject(QString::fromLatin1(kAppleEventObjectPath), fImpl->object);
    // An unknown companion name leaves fOwnsName false, as does a bus name that cannot be
    // registered.
    if (const CompanionApp* app = FindCompanionByName(companionName))
        fOwnsName = fImpl->bus.registerService(QString::fromStdString(CompanionBusName(*app)));
}

AnsweringCompanionPeer::~AnsweringCompanionPeer()
{
    // Taken off the bus first, so no new events arrive while the thread is stopped; after the wait
    // no handler can still be using the object.
    fImpl->bus.unregisterObject(QString::fromLatin1(kAppleEventObjectPath));
    QDBusConnection::disconnectFromBus(fImpl->connectionName);
    fImpl->thread.quit();
    fImpl->thread.wait();
    delete fImpl->object;
}

void AnsweringCompanionPeer::AnswerWith(const PlistValue& reply)
{
    std::lock_guard<std::mutex> guard(fImpl->object->lock);
    fImpl->object->reply = reply;
    // Also ends an earlier NeverAnswer.
    fImpl->object->answer = true;
}

void AnsweringCompanionPeer::NeverAnswer()
{
    std::lock_guard<std::mutex> guard(fImpl->object->lock);
    // Events are still recorded; only the replies stop.
    fImpl->object->answer = false;
}

std::vector<AnsweringCompanionPeer::Event> AnsweringCompanionPeer::Received() const
{
    std::lock_guard<std::mutex> guard(fImpl->object->lock);
    return fImpl->object->received;
}

bool AnsweringCompanionPeer::WaitForEvents(std::size_t count, int ms) const
{
    // Each check takes a fresh copy of the record under the lock.
    return PumpUntil([&] { return Received().size() >= count; }, ms);
}

} // namespace vorltest
