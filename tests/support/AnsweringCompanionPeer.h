#pragma once
// A companion application on the real session bus that answers Apple events
// which wait for a reply: its own bus connection owning a companion's bus
// name (with the test's suffix), its Apple-event object on a thread of its
// own, so that it answers while the application's thread is blocked in the
// send. It records every event and answers each that wants a reply with the
// reply it was given (an empty one at first), or not at all.

#include "support/CompanionPeer.h"

#include "system/PlistValue.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vorltest {

class AnsweringCompanionPeer {
public:
    explicit AnsweringCompanionPeer(const std::string& companionName);
    ~AnsweringCompanionPeer();
    AnsweringCompanionPeer(const AnsweringCompanionPeer&) = delete;
    AnsweringCompanionPeer& operator=(const AnsweringCompanionPeer&) = delete;

    bool OwnsName() const { return fOwnsName; }

    // The reply (a dictionary) sent to the following events.
    void AnswerWith(const PlistValue& reply);
    // The following events get no answer at all.
    void NeverAnswer();

    // What was received so far, in order, with the time-out (ticks) each
    // event carried.
    struct Event : ReceivedAppleEvent {
        int timeoutTicks { 0 };
    };
    std::vector<Event> Received() const;
    // Pumps the event loop until `count` events were received.
    bool WaitForEvents(std::size_t count, int ms = 20000) const;

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
    bool fOwnsName { false };
};

} // namespace vorltest
