#pragma once
// A companion application on the real session bus, for tests: its own bus
// connection (a second connection of the test process), optionally owning a
// companion's bus name (with the test's bus-name suffix), exporting the
// Apple-event object to record what it receives and listening for
// notifications. Calls into the application pump the Qt event loop while they
// wait, so the application side (same process) answers them.

#include "system/PlistValue.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace vorltest {

// Sets a bus-name suffix of this process and test, so that tests running side
// by side on one bus never share a name.
void UseUniqueBusNames();

// Pumps the Qt event loop until `done` answers true or `ms` pass.
bool PumpUntil(const std::function<bool()>& done, int ms = 20000);

struct ReceivedAppleEvent {
    std::string sender, eventClass, eventID;
    PlistValue parameters;
};

struct ReceivedNotification {
    std::string sender;
    QString name, object;
    PlistValue userInfo;
};

struct AppleEventAnswer {
    bool ok { false };
    QString errorName; // when not ok
    PlistValue reply;
};

class CompanionPeer {
public:
    // `companionName`: the registry name whose bus name the peer owns; empty
    // for a peer that owns no name.
    explicit CompanionPeer(const std::string& companionName = std::string());
    ~CompanionPeer();
    CompanionPeer(const CompanionPeer&) = delete;
    CompanionPeer& operator=(const CompanionPeer&) = delete;

    bool OwnsName() const { return fOwnsName; }
    std::string UniqueName() const;

    // Calls AppleEvent on the application and waits for the answer.
    AppleEventAnswer Send(const std::string& senderSignature, const std::string& eventClass, const std::string& eventID,
                          const PlistValue& parameters = PlistValue::Dictionary(), int timeoutTicks = 0);

    // Posts a notification from the peer's own connection.
    bool Post(const QString& name, const QString& object, const PlistValue& userInfo);
    // Sends the event as a companion does that does not wait for the answer:
    // the call is on the bus when this returns; its reply comes later.
    QDBusPendingCall SendWithoutWaiting(const std::string& senderSignature, const std::string& eventClass,
                                        const std::string& eventID, const PlistValue& parameters = PlistValue::Dictionary());

    const std::vector<ReceivedAppleEvent>& Received() const;
    const std::vector<ReceivedNotification>& Notifications() const;
    // The notifications this test process posted, from the given index of
    // Notifications() on: other test processes may share the session bus and
    // post the same names.
    std::vector<ReceivedNotification> NotificationsOfThisProcess(std::size_t from = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
    bool fOwnsName { false };
};

} // namespace vorltest
