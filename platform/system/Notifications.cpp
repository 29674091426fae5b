/*
 * Posts notifications as session-bus signals and turns received signals into observer calls.
 * Posting puts the connection check, the message and the send into one closure, then chooses the
 * thread that runs it. A listener connects a receiver for the same path, interface and signal
 * name, from whatever sender, and the receiver checks a message's shape before the observer sees
 * it.
 */
#include "Notifications.h"

#include "DBusSignalListener.h"
#include "DBusValues.h"
#include "InterfaceThread.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

bool PostDistributedNotification(const QString& name, const QString& object, const PlistValue& userInfo,
                                 NotificationPosting how)
{
    // The arguments are captured by value because a queued post runs after this function has
    // returned.
    auto post = [name, object, userInfo]() -> bool {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            NSLog("notification %s not posted: no session bus", qUtf8Printable(name));
            return false;
        }
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kNotificationObjectPath),
                                                         QString::fromLatin1(kNotificationInterface),
                                                         QString::fromLatin1(kNotificationSignal));
        // A value that is no dictionary, null included, goes out as an empty one, since listeners
        // accept nothing else as the third argument.
        signal << name << object << PlistToDBus(userInfo.isDictionary() ? userInfo : PlistValue::Dictionary());
        return bus.send(signal);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue on, so the post runs here
    // whatever `how` says.
    if (!app || how == NotificationPosting::kPostFromCallingThread)
        return post();
    if (how == NotificationPosting::kPostOnInterfaceThreadLater)
        return QMetaObject::invokeMethod(app, [post] { post(); }, Qt::QueuedConnection);
    bool posted = false;
    // Capturing by reference works because this call returns after the closure has run.
    RunOnInterfaceThreadAndWait([&] { posted = post(); });
    return posted;
}

struct NotificationListener::Impl {
    QDBusConnection connection;
    std::unique_ptr<DBusSignalListener> receiver;
};

NotificationListener::NotificationListener(const QDBusConnection& connection, NotificationObserver observer)
    : fImpl(new Impl { connection, nullptr })
{
    fImpl->receiver = std::make_unique<DBusSignalListener>([observer](const QDBusMessage& message) {
        const QList<QVariant> args = message.arguments();
        PlistValue userInfo;
        // The count is tested before args[2] is read, so a short message stops here.
        if (message.signature() != "ssa{sv}" || args.size() != 3 || !DBusToPlist(args[2], userInfo)) {
            NSLog("notification from %s dropped: malformed", qUtf8Printable(message.service()));
            return;
        }
        if (observer)
            observer(message.service().toStdString(), args[0].toString(), args[1].toString(), userInfo);
    });
    fListening = fImpl->connection.connect(QString(), QString::fromLatin1(kNotificationObjectPath),
                                           QString::fromLatin1(kNotificationInterface), QString::fromLatin1(kNotificationSignal),
                                           fImpl->receiver.get(), SLOT(receive(QDBusMessage)));
    if (!fListening)
        NSLog("notifications: cannot listen on the bus");
}

NotificationListener::NotificationListener(NotificationObserver observer)
    : NotificationListener(QDBusConnection::sessionBus(), std::move(observer))
{
}

NotificationListener::~NotificationListener()
{
    // Disconnects with the arguments used to connect, while the receiver still exists; fImpl is
    // destroyed after this body.
    if (fListening)
        fImpl->connection.disconnect(QString(), QString::fromLatin1(kNotificationObjectPath),
                                     QString::fromLatin1(kNotificationInterface), QString::fromLatin1(kNotificationSignal),
                                     fImpl->receiver.get(), SLOT(receive(QDBusMessage)));
}
