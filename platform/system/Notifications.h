#pragma once
// Distributed notifications over the session bus: the signal
// kNotificationInterface.Notification(s name, s object, a{sv} userInfo) on
// kNotificationObjectPath, carrying the poster's dictionary unchanged (in its
// order). Everybody on the bus hears them; receivers check the "senderApp"
// of the dictionary against the companion registry before they act
// (BusSenderOwnsCompanionName).

#include "PlistValue.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QDBusConnection;
class DBusSignalListener;

inline constexpr const char* kNotificationObjectPath = "/com/vorl/Notifications";
inline constexpr const char* kNotificationInterface = "com.vorl.Notifications";
inline constexpr const char* kNotificationSignal = "Notification";

// How a notification is posted:
// - kPostOnInterfaceThreadWaiting: on the interface thread; from another
//   thread the caller waits until it is posted;
// - kPostOnInterfaceThreadLater: queued for the interface thread's event loop
//   (also when called on it); the caller does not wait;
// - kPostFromCallingThread: at once, from the caller's thread (for threads
//   that must not wait for a busy interface thread).
enum class NotificationPosting { kPostOnInterfaceThreadWaiting, kPostOnInterfaceThreadLater, kPostFromCallingThread };

// Posts on the session bus. False when there is no session bus (a queued post
// answers true once queued and logs a later failure).
bool PostDistributedNotification(const QString& name, const QString& object, const PlistValue& userInfo,
                                 NotificationPosting how = NotificationPosting::kPostOnInterfaceThreadWaiting);

// Hears every notification on `connection` while it lives; `observer` runs on
// the connection's thread with the sender's unique bus name. Signals whose
// arguments are not (s, s, a{sv}) property-list values are logged and dropped.
using NotificationObserver =
    std::function<void(const std::string& sender, const QString& name, const QString& object, const PlistValue& userInfo)>;

class NotificationListener {
public:
    NotificationListener(const QDBusConnection& connection, NotificationObserver observer);
    explicit NotificationListener(NotificationObserver observer); // the session bus
    ~NotificationListener();
    NotificationListener(const NotificationListener&) = delete;
    NotificationListener& operator=(const NotificationListener&) = delete;
    bool IsListening() const { return fListening; }

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
    bool fListening { false };
};
