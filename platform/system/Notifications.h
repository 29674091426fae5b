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

// Posts on the session bus from the interface thread; from another thread it
// waits until the interface thread has posted it. False when there is no
// session bus.
bool PostDistributedNotification(const QString& name, const QString& object, const PlistValue& userInfo);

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
