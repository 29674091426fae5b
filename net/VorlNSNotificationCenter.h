#pragma once
// The application's end of the distributed notifications it exchanges with
// its companions (signals on the session bus, system/Notifications.h).
// Received notifications are logged: acting on them belongs to the sibling
// protocol, which is not part of the application yet.

#include "system/PlistValue.h"

#include "base/CStr255_AC.h"

#include <memory>

class NotificationListener;

class VorlNSNotificationCenter {
public:
    VorlNSNotificationCenter();
    ~VorlNSNotificationCenter();
    VorlNSNotificationCenter(const VorlNSNotificationCenter&) = delete;
    VorlNSNotificationCenter& operator=(const VorlNSNotificationCenter&) = delete;

    // Starts hearing notifications (each is logged, with whether its sender
    // owns the bus name of the companion its "senderApp" names).
    void setup();
    // The listeners for the companion applications: logged only for now.
    void setupListenerForChildApps();
    bool IsSetUp() const { return fListener != nullptr; }

private:
    std::unique_ptr<NotificationListener> fListener;
};

// Posts "myNotification" with object "test" and the user information
// "senderApp" (the application's name) and "notificationMessage" (`text`),
// on the main thread, waiting until it is posted.
void mySendNotification(CStr255_AC text);
// Posts the array to the sales station: "myNotificationWithArray" with
// object "test", "senderApp" and "notificationArray".
void mySendNotificationWithArray(const PlistValue& array);
