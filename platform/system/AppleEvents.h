#pragma once
// Apple events between this application and its companions, over the
// session bus. The application owns its bus name (OwnBusName) and exports one
// object, kAppleEventObjectPath, with the method
//   AppleEvent(s sender, s class, s id, a{sv} params, i timeout) -> a{sv} reply
// where sender, class and id are four-character codes and the parameters are
// keyed by four-character keywords ("----", "TEXT", ...). The timeout is in
// ticks; 0 or less means the default.
//
// An inbound event is dispatched only when the caller's unique bus name owns
// the bus name that the companion registry gives for the sender signature it
// claims, and classes 'barc' and 'cmra' only from the barcode ('barc') and
// camera ('QVIc') applications. Everything else is logged, dropped and answered
// with a D-Bus error. Resources/scripting.json maps (class, id) to the
// application's script-command numbers ("*" as id: any id of that class); the
// event then goes to TApplication::ReceiveScriptCommand and its reply is sent
// once the command has run.

#include "PlistValue.h"

#include "base/MacTypes.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kAppleEventObjectPath = "/com/vorl/AppleEvents";
inline constexpr const char* kAppleEventInterface = "com.vorl.AppleEvents";
inline constexpr const char* kAppleEventMethod = "AppleEvent";
inline constexpr const char* kAppleEventNotAllowedError = "com.vorl.AppleEvents.Error.SenderNotAllowed";
inline constexpr const char* kAppleEventNotHandledError = "com.vorl.AppleEvents.Error.NotHandled";

enum : OSErr {
    errAEDescNotFound = -1701,
    errAEWrongDataType = -1703,
};

// Script-command number of the open-documents event: OpenOld.
inline constexpr long cOpen = 20;

// 'ZARe' <-> "ZARe"; a text that is not four Latin-1 characters gives 0.
std::string OSTypeToText(OSType type);
OSType OSTypeFromText(const std::string& text);

class TAppleEvent {
public:
    TAppleEvent() = default;
    TAppleEvent(OSType eventClass, OSType eventID, OSType senderSignature = 0, const PlistValue& parameters = PlistValue());
    TAppleEvent(const TAppleEvent&) = delete;
    TAppleEvent& operator=(const TAppleEvent&) = delete;

    OSType GetEventClass() const { return fEventClass; }
    OSType GetEventID() const { return fEventID; }
    OSType GetSenderSignature() const { return fSenderSignature; }

    // Parameters, checked for type and length before use.
    bool HasParameter(OSType keyword) const;
    // A text of at most 255 bytes (UTF-8): errAEDescNotFound when absent,
    // errAEWrongDataType when not a text or longer.
    OSErr GetTextParameter(OSType keyword, std::string& text) const;
    // A list of file paths (a text or an array of texts, each an absolute path
    // of at most 4095 bytes without NUL).
    OSErr GetFileListParameter(OSType keyword, std::vector<std::string>& paths) const;
    void PutParameter(OSType keyword, const PlistValue& value);
    const PlistValue& GetParameters() const { return fParameters; }

    // For replies: the error number ("errn"), 0 when none was set.
    void SetErrorNumber(OSErr error);
    OSErr GetErrorNumber() const;

    // Called once when the command that received the event has run (the bus
    // sends the reply then). The completion may free the event.
    void SetCompletion(std::function<void()> completion) { fCompletion = std::move(completion); }
    void Complete();

private:
    OSType fEventClass { 0 };
    OSType fEventID { 0 };
    OSType fSenderSignature { 0 };
    PlistValue fParameters { PlistValue::Dictionary() };
    std::function<void()> fCompletion;
};

// The script-command number of (class, id) in scripting.json; -1 when none.
long ScriptCommandForEvent(OSType eventClass, OSType eventID);

// Owns OwnBusName() on the session bus and exports the Apple-event object.
// False (logged) when there is no session bus or the name is taken.
bool StartAppleEventService();
void StopAppleEventService();

// Whether the bus connection `uniqueSender` currently owns the bus name of a
// companion with `signature` (any of them when several share it).
bool BusSenderOwnsSignature(const std::string& uniqueSender, OSType signature);
// The same for the companion of bundle name `name`.
bool BusSenderOwnsCompanionName(const std::string& uniqueSender, const std::string& name);

// The bus name of a running companion with `signature` (one that owns its
// name); empty when none runs.
std::string RunningCompanionBusName(OSType signature);
// The bus names of every running companion with `signature`.
std::vector<std::string> RunningCompanionBusNames(OSType signature);

struct CompanionApp;

// Whether the companion runs, that is owns its bus name (also one known by
// name only).
bool IsCompanionRunning(const CompanionApp& app);
// The process id of the connection that owns the companion's bus name; 0
// when it does not run.
long CompanionProcessID(const CompanionApp& app);

// Sends an event to the running companion with `target`'s signature, from
// this application ('ZARe'). Without a reply wanted the call returns once the
// message is queued. Answers procNotFound (-600) when no registered companion
// with that signature owns its bus name, errAEEventNotHandled when the peer
// answers with an error, errAETimeout (-1712) after the timeout (ticks).
OSErr SendAppleEvent(OSType target, OSType eventClass, OSType eventID, const PlistValue& parameters,
                     bool waitForReply, long timeoutTicks, PlistValue* reply = nullptr);
// The same to one companion of the registry (also one known by name only):
// procNotFound when it does not own its bus name.
OSErr SendAppleEventToCompanion(const CompanionApp& app, OSType eventClass, OSType eventID, const PlistValue& parameters,
                                bool waitForReply, long timeoutTicks, PlistValue* reply = nullptr);

// Where received events go: the framework binds TApplication's
// ReceiveScriptCommand when it starts. Without one, events are answered with
// an error.
using AppleEventDispatcher = std::function<void(long command, TAppleEvent* event, TAppleEvent* reply)>;
void SetAppleEventDispatcher(AppleEventDispatcher dispatcher);
