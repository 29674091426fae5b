/*
 * Exchanges Apple events with companion applications over the D-Bus session bus, in both
 * directions. An incoming call is checked for its form, for its sender and for a command number in
 * scripting.json, then goes to the installed dispatcher as an event and a reply; the D-Bus answer
 * leaves only when the event is completed. Outgoing events first resolve a signature or companion
 * to a running bus name, then go out one-way or blocking through one shared function. The
 * scripting table is guarded by its own mutex and reloads itself when the bundle's cache
 * generation changes. Until a dispatcher is set, permitted events are answered as not handled.
 */
#include "AppleEvents.h"

#include "Bundle.h"
#include "Companions.h"
#include "DBusValues.h"
#include "Log.h"
#include "LogRate.h"

#include "base/MacErrors.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Goes out as the claimed sender of every event sent from here, and marks the replies to incoming
// ones.
constexpr OSType kOwnSignature = MakeOSType("ZARe");
// The classic Apple event timeout code, returned when a blocking call gets no reply in time.
constexpr OSErr kAETimeout = -1712;

// A key passes if it converts to a nonzero code, so all four characters must lie between 0x20 and
// 0xFF; a key containing a tab is refused.
bool isAllowedTextKey(const QString& key)
{
    return key.size() == 4 && !OSTypeToText(OSTypeFromText(key.toStdString())).empty() && OSTypeFromText(key.toStdString()) != 0;
}

// --- scripting.json -------------------------------------------------------------

struct ScriptingTable {
    // Held across both the reload check and the lookup, so no thread sees a half-filled table.
    std::mutex lock;
    // Starts at a value the bundle's counter is not expected to have, which makes the first lookup
    // load the file.
    unsigned generation { ~0u };
    std::map<std::pair<OSType, OSType>, long> exact;
    // Fallback for entries whose id is "*"; consulted only after the exact pairs.
    std::map<OSType, long> anyID;
    // Classes that only one companion may send: the registry name whose bus
    // name the sender must own, whatever signature it claims.
    std::map<OSType, std::string> senderCompanion;
};

ScriptingTable& scripting()
{
    static ScriptingTable t;
    return t;
}

void loadScripting(ScriptingTable& t)
{
    // Cleared before the file is opened, so a missing file leaves an empty table rather than the
    // previous entries.
    t.exact.clear();
    t.anyID.clear();
    t.senderCompanion.clear();
    const std::string path = GetBundleResourcesPath() + "/scripting.json";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        NSLog("scripting.json not found: %s", path.c_str());
        return;
    }
    // Text that does not parse gives an empty document, and the loop then runs zero times.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    for (const QJsonValue& v : doc.object().value("events").toArray()) {
        const QJsonObject o = v.toObject();
        const OSType cls = OSTypeFromText(o.value("class").toString().toStdString());
        const QString id = o.value("id").toString();
        // A missing or non-numeric command becomes -1 and the entry is skipped; 0 is a valid
        // command.
        const long command = o.value("command").toInteger(-1);
        if (cls == 0 || command < 0) {
            NSLog("scripting.json: an entry is not valid");
            continue;
        }
        // The restriction covers the whole class, not just this entry's event ID. If several
        // entries of a class name a companion, the last one counts.
        if (const QString companion = o.value("companion").toString(); !companion.isEmpty())
            t.senderCompanion[cls] = companion.toStdString();
        if (id == "*")
            t.anyID[cls] = command;
        else if (OSType eventID = OSTypeFromText(id.toStdString()))
            t.exact[{ cls, eventID }] = command;
        else
            NSLog("scripting.json: an entry is not valid");
    }
}

// Loaded (again after the bundle's caches were reset); the caller holds the
// table's lock.
ScriptingTable& loadedScripting()
{
    ScriptingTable& t = scripting();
    if (t.generation != BundleCacheGeneration()) {
        loadScripting(t);
        // Stamped even when loading failed, so a missing file is not retried on every event but
        // only after the next cache reset.
        t.generation = BundleCacheGeneration();
    }
    return t;
}

// The companion (registry name) that alone may send events of `eventClass`
// (the "companion" of its scripting.json entries); empty when any companion
// that owns the name of the signature it claims may.
std::string CompanionForEventClass(OSType eventClass)
{
    ScriptingTable& t = scripting();
    std::lock_guard<std::mutex> guard(t.lock);
    loadedScripting();
    const auto it = t.senderCompanion.find(eventClass);
    // Returns a copy, since the table may be reloaded as soon as the lock is released.
    return it == t.senderCompanion.end() ? std::string() : it->second;
}

// --- the exported object ------------------------------------------------------------

AppleEventDispatcher& dispatcher()
{
    // Empty until SetAppleEventDispatcher is called; handleMessage tests for that before using it.
    static AppleEventDispatcher d;
    return d;
}

// The argument types here have to stay in step with the signature handleMessage checks and with
// the call that sendToBusName builds.
const char* kIntrospection = R"(  <interface name="com.vorl.AppleEvents">
    <method name="AppleEvent">
      <arg name="sender" type="s" direction="in"/>
      <arg name="eventClass" type="s" direction="in"/>
      <arg name="eventID" type="s" direction="in"/>
      <arg name="parameters" type="a{sv}" direction="in"/>
      <arg name="timeout" type="i" direction="in"/>
      <arg name="reply" type="a{sv}" direction="out"/>
    </method>
  </interface>
)";

void replyError(const QDBusConnection& connection, const QDBusMessage& message, const char* name, const QString& text)
{
    connection.send(message.createErrorReply(QString::fromLatin1(name), text));
}

// Anything on the bus may call, as often as it likes: the refusals logged
// are rate-limited.
LogRate& RefusalLog()
{
    // One limiter serves every kind of refusal, so a flood of one kind also uses up the allowance
    // of the others.
    static LogRate rate("refused Apple events");
    return rate;
}

// As a virtual object it receives the raw message, which lets it check the signature itself and
// answer later. Returning false leaves the message to Qt; true means it has been answered or will
// be.
class AppleEventObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString::fromLatin1(kIntrospection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != kAppleEventInterface
            || message.member() != kAppleEventMethod)
            return false;
        const QList<QVariant> args = message.arguments();
        // The count is checked along with the signature because the code below indexes args
        // directly.
        if (message.signature() != "sssa{sv}i" || args.size() != 5) {
            replyError(connection, message, "org.freedesktop.DBus.Error.InvalidArgs", "AppleEvent takes (s, s, s, a{sv}, i)");
            return true;
        }
        // The bus itself fills in this unique connection name, while args[0] is merely what the
        // caller claims. The ownership checks below bring the two together.
        const std::string sender = message.service().toStdString();
        const OSType senderSignature = OSTypeFromText(args[0].toString().toStdString());
        const OSType eventClass = OSTypeFromText(args[1].toString().toStdString());
        const OSType eventID = OSTypeFromText(args[2].toString().toStdString());
        PlistValue parameters;
        // OSTypeFromText returns 0 for anything that is not a proper four-character code, so zero
        // means malformed here.
        if (!senderSignature || !eventClass || !eventID || !DBusToPlist(args[3], parameters) || !parameters.isDictionary()) {
            // Admit() limits only the logging; the caller gets its error reply either way.
            if (RefusalLog().Admit())
                NSLog("Apple event from %s dropped: malformed codes or parameters", sender.c_str());
            replyError(connection, message, "org.freedesktop.DBus.Error.InvalidArgs", "malformed Apple event");
            return true;
        }
        // TAppleEvent looks parameters up by four-character keys, so one bad key refuses the whole
        // event.
        for (const QString& key : parameters.keys()) {
            if (!isAllowedTextKey(key)) {
                if (RefusalLog().Admit())
                    NSLog("Apple event from %s dropped: parameter keyword is not four characters", sender.c_str());
                replyError(connection, message, "org.freedesktop.DBus.Error.InvalidArgs", "malformed Apple event");
                return true;
            }
        }
        const std::string description = "'" + OSTypeToText(eventClass) + "'/'" + OSTypeToText(eventID) + "' claiming '"
            + OSTypeToText(senderSignature) + "' from " + sender;
        // Who the sender says it is must be who owns that companion's name,
        // and the barcode and camera classes come only from those companions.
        // A class that scripting.json gives to one companion comes only from
        // the owner of that companion's bus name.
        const std::string onlyFrom = CompanionForEventClass(eventClass);
        // For a restricted class the sender must own that one companion's name; otherwise it must
        // own the name of a companion with the signature it claims.
        bool allowed = onlyFrom.empty() ? BusSenderOwnsSignature(sender, senderSignature)
                                        : BusSenderOwnsCompanionName(sender, onlyFrom);
        // This rule and the two after it can only withdraw permission, never grant it.
        if (eventClass == MakeOSType("barc") && senderSignature != MakeOSType("barc"))
            allowed = false;
        // The class and the signature differ here: 'cmra' events must claim the signature 'QVIc'.
        if (eventClass == MakeOSType("cmra") && senderSignature != MakeOSType("QVIc"))
            allowed = false;
        // The till's commands (cancel, release an order, come to the front)
        // come only from the point-of-sale application.
        if (eventClass == MakeOSType("VORL") && eventID == MakeOSType("till") && senderSignature != MakeOSType("FB3a"))
            allowed = false;
        if (!allowed) {
            if (RefusalLog().Admit())
                NSLog("Apple event %s dropped: the sender does not own that companion's bus name", description.c_str());
            replyError(connection, message, kAppleEventNotAllowedError, "sender not allowed");
            return true;
        }
        // Looked up only after the sender check, so a refused sender gets the not-allowed error
        // whether or not the event exists.
        const long command = ScriptCommandForEvent(eventClass, eventID);
        if (command < 0 || !dispatcher()) {
            if (RefusalLog().Admit())
                NSLog("Apple event %s not handled", description.c_str());
            replyError(connection, message, kAppleEventNotHandledError, "event not handled");
            return true;
        }
        // Both objects belong to the completion set below, which frees them. The dispatcher's side
        // must see to it that Complete() is eventually called on the event; until then both stay
        // allocated and the caller waits.
        auto* event = new TAppleEvent(eventClass, eventID, senderSignature, parameters);
        auto* reply = new TAppleEvent(eventClass, eventID, kOwnSignature);
        // Stops QtDBus from sending an empty reply of its own when this method returns.
        message.setDelayedReply(true);
        // The message and connection are references that end with this call, so the completion
        // captures copies.
        QDBusMessage pending = message;
        QDBusConnection bus = connection;
        event->SetCompletion([event, reply, pending, bus]() mutable {
            // The answer is read and sent before the objects go. Deleting the event from inside
            // its own completion works because Complete() has already moved the function out of
            // it.
            const PlistValue answer = reply->GetParameters();
            bus.send(pending.createReply(PlistToDBus(answer)));
            delete reply;
            delete event;
        });
        // The dispatcher may complete the event before it returns, so neither pointer may be used
        // after this line.
        dispatcher()(command, event, reply);
        return true;
    }
};

// A non-null object means the service is running; busName remembers what to release when it stops.
struct Service {
    std::unique_ptr<AppleEventObject> object;
    std::string busName;
};

Service& service()
{
    static Service s;
    return s;
}

} // namespace

// Takes the highest byte first: 0x62617263 gives "barc". Bytes are read as Latin-1 and returned as
// UTF-8, so a code with bytes above 0x7F yields more than four bytes.
std::string OSTypeToText(OSType type)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((type >> (24 - 8 * i)) & 0xFF);
    return QString::fromLatin1(text.data(), 4).toStdString();
}

// The inverse of OSTypeToText, with 0 standing for invalid text. It counts characters, not bytes,
// so an accented Latin-1 letter fills one place.
OSType OSTypeFromText(const std::string& text)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.size() != 4)
        return 0;
    OSType type = 0;
    for (QChar c : s) {
        if (c.unicode() > 0xFF || c.unicode() < 0x20)
            return 0;
        // Each step shifts the earlier characters up one byte: "barc" grows from 0x62 through
        // 0x6261 and 0x626172 to 0x62617263.
        type = (type << 8) | c.unicode();
    }
    return type;
}

// --- TAppleEvent ------------------------------------------------------------------

TAppleEvent::TAppleEvent(OSType eventClass, OSType eventID, OSType senderSignature, const PlistValue& parameters)
    : fEventClass(eventClass)
    , fEventID(eventID)
    , fSenderSignature(senderSignature)
{
    // Anything but a dictionary is dropped, and the event starts without parameters.
    if (parameters.isDictionary())
        fParameters = parameters;
}

bool TAppleEvent::HasParameter(OSType keyword) const
{
    return fParameters.contains(QString::fromStdString(OSTypeToText(keyword)));
}

// On every error the caller's text stays unchanged, and a missing parameter is told apart from one
// of the wrong kind.
OSErr TAppleEvent::GetTextParameter(OSType keyword, std::string& text) const
{
    const QString key = QString::fromStdString(OSTypeToText(keyword));
    if (!fParameters.contains(key))
        return errAEDescNotFound;
    const PlistValue& value = fParameters.value(key);
    if (!value.isString())
        return errAEWrongDataType;
    const QByteArray utf8 = value.toString().toUtf8();
    // The limit counts UTF-8 bytes, not characters: 128 two-byte letters make 256 and are refused.
    // A NUL is refused because it would cut the text short as a C string.
    if (utf8.size() > 255 || utf8.contains('\0'))
        return errAEWrongDataType;
    text = utf8.toStdString();
    return noErr;
}

// Accepts one string or an array of strings; an empty array succeeds with an empty list.
OSErr TAppleEvent::GetFileListParameter(OSType keyword, std::vector<std::string>& paths) const
{
    const QString key = QString::fromStdString(OSTypeToText(keyword));
    if (!fParameters.contains(key))
        return errAEDescNotFound;
    const PlistValue& value = fParameters.value(key);
    std::vector<PlistValue> items;
    if (value.isString()) {
        items.push_back(value);
    } else if (value.isArray()) {
        for (std::size_t i = 0; i < value.count(); ++i)
            items.push_back(value.at(i));
    } else {
        return errAEWrongDataType;
    }
    std::vector<std::string> checked;
    for (const PlistValue& item : items) {
        if (!item.isString())
            return errAEWrongDataType;
        const QByteArray utf8 = item.toString().toUtf8();
        // Each path must be absolute, hold no NUL and stay within 4095 bytes; one bad entry fails
        // the whole list.
        if (utf8.isEmpty() || utf8.size() > 4095 || utf8.contains('\0') || utf8[0] != '/')
            return errAEWrongDataType;
        checked.push_back(utf8.toStdString());
    }
    // Assigned only after every item has passed, so an error leaves the caller's list as it was.
    paths = std::move(checked);
    return noErr;
}

void TAppleEvent::PutParameter(OSType keyword, const PlistValue& value)
{
    fParameters.insert(QString::fromStdString(OSTypeToText(keyword)), value);
}

void TAppleEvent::SetErrorNumber(OSErr error)
{
    PutParameter(MakeOSType("errn"), PlistValue::Integer(error));
}

OSErr TAppleEvent::GetErrorNumber() const
{
    const PlistValue& value = fParameters.value(QStringLiteral("errn"));
    // A missing or non-numeric "errn" counts as noErr, so a reply reports failure only by setting
    // it.
    return value.isNumber() ? static_cast<OSErr>(value.toInteger()) : OSErr(noErr);
}

void TAppleEvent::Complete()
{
    // Moved to a local first, so the callback can delete this event without destroying the
    // function that is running, and a second Complete() does nothing.
    std::function<void()> completion = std::move(fCompletion);
    // A moved-from std::function has an unspecified state, hence the explicit reset.
    fCompletion = nullptr;
    if (completion)
        completion(); // may free this event
}

// --- Script-command numbers -----------------------------------------------------------

long ScriptCommandForEvent(OSType eventClass, OSType eventID)
{
    ScriptingTable& t = scripting();
    std::lock_guard<std::mutex> guard(t.lock);
    loadedScripting();
    // An exact class and ID pair wins over the class's "*" entry; with neither, the result is -1.
    if (auto it = t.exact.find({ eventClass, eventID }); it != t.exact.end())
        return it->second;
    if (auto it = t.anyID.find(eventClass); it != t.anyID.end())
        return it->second;
    return -1;
}

void SetAppleEventDispatcher(AppleEventDispatcher d)
{
    // Replaces any earlier dispatcher without taking a lock, so it is best set before the service
    // starts.
    dispatcher() = std::move(d);
}

// --- Service ------------------------------------------------------------------------------

bool StartAppleEventService()
{
    Service& s = service();
    // A second start is harmless and reports success.
    if (s.object)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        NSLog("Apple events: no session bus (%s)", qUtf8Printable(bus.lastError().message()));
        return false;
    }
    const std::string name = OwnBusName();
    auto object = std::make_unique<AppleEventObject>();
    // Exported before the name is claimed, so whoever sees the name on the bus also finds the
    // object behind it.
    if (!bus.registerVirtualObject(QString::fromLatin1(kAppleEventObjectPath), object.get())) {
        NSLog("Apple events: cannot export %s", kAppleEventObjectPath);
        return false;
    }
    if (!bus.registerService(QString::fromStdString(name))) {
        NSLog("Apple events: cannot own the bus name %s (%s)", name.c_str(), qUtf8Printable(bus.lastError().message()));
        // Qt does not own the virtual object, so it must be withdrawn before the unique_ptr
        // destroys it on return.
        bus.unregisterObject(QString::fromLatin1(kAppleEventObjectPath));
        return false;
    }
    // Stored only once both registrations have succeeded, which keeps s.object a true sign of a
    // running service.
    s.object = std::move(object);
    s.busName = name;
    return true;
}

void StopAppleEventService()
{
    Service& s = service();
    if (!s.object)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Unregistered before the reset below, since Qt would otherwise keep a pointer to a destroyed
    // object.
    bus.unregisterObject(QString::fromLatin1(kAppleEventObjectPath));
    bus.unregisterService(QString::fromStdString(s.busName));
    s.object.reset();
    s.busName.clear();
}

namespace {

// Whether `uniqueSender` owns the companion's bus name and is that
// companion's process: a free name can be taken by anyone.
bool isCompanion(const std::string& uniqueSender, const CompanionApp& app)
{
    if (uniqueSender.empty())
        return false;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    // The reply is the unique connection name that currently holds the companion's well-known
    // name; it must be the very connection that sent the event.
    const QDBusReply<QString> owner = bus->serviceOwner(QString::fromStdString(CompanionBusName(app)));
    if (!owner.isValid() || owner.value().toStdString() != uniqueSender)
        return false;
    // Asked by unique name, so the process examined is the one behind the sending connection.
    const QDBusReply<uint> pid = bus->servicePid(QString::fromStdString(uniqueSender));
    return pid.isValid() && IsCompanionProcess(static_cast<long>(pid.value()), app);
}

} // namespace

bool BusSenderOwnsSignature(const std::string& uniqueSender, OSType signature)
{
    // Several companions can share a signature; owning the name of one of them is enough, and an
    // unknown signature gives false.
    for (const CompanionApp* app : FindCompanionsBySignature(signature)) {
        if (isCompanion(uniqueSender, *app))
            return true;
    }
    return false;
}

bool BusSenderOwnsCompanionName(const std::string& uniqueSender, const std::string& name)
{
    const CompanionApp* app = FindCompanionByName(name);
    return app && isCompanion(uniqueSender, *app);
}

// Keeps the order of FindCompanionsBySignature and returns an empty list without a session bus. It
// asks only whether each name is registered, not which process holds it.
std::vector<std::string> RunningCompanionBusNames(OSType signature)
{
    std::vector<std::string> names;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* busInterface = bus.isConnected() ? bus.interface() : nullptr;
    if (!busInterface)
        return names;
    for (const CompanionApp* app : FindCompanionsBySignature(signature)) {
        const QDBusReply<bool> registered = busInterface->isServiceRegistered(QString::fromStdString(CompanionBusName(*app)));
        if (registered.isValid() && registered.value())
            names.push_back(CompanionBusName(*app));
    }
    return names;
}

std::string RunningCompanionBusName(OSType signature)
{
    const std::vector<std::string> names = RunningCompanionBusNames(signature);
    // When several companions with this signature run, the first in registry lookup order is
    // taken.
    return names.empty() ? std::string() : names.front();
}

bool IsCompanionRunning(const CompanionApp& app)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* busInterface = bus.isConnected() ? bus.interface() : nullptr;
    if (!busInterface)
        return false;
    const QDBusReply<bool> registered = busInterface->isServiceRegistered(QString::fromStdString(CompanionBusName(app)));
    return registered.isValid() && registered.value();
}

// Returns 0 both when the companion has no name on the bus and when there is no bus.
long CompanionProcessID(const CompanionApp& app)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* busInterface = bus.isConnected() ? bus.interface() : nullptr;
    if (!busInterface)
        return 0;
    const QDBusReply<uint> pid = busInterface->servicePid(QString::fromStdString(CompanionBusName(app)));
    return pid.isValid() ? static_cast<long>(pid.value()) : 0;
}

namespace {

OSErr sendToBusName(const std::string& busName, const std::string& target, OSType eventClass, OSType eventID,
                    const PlistValue& parameters, bool waitForReply, long timeoutTicks, PlistValue* reply)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(busName), QString::fromLatin1(kAppleEventObjectPath),
                                                       QString::fromLatin1(kAppleEventInterface), QString::fromLatin1(kAppleEventMethod));
    // A tick is 1/60 second: 120 ticks become 2000 ms. The cap of 216000 ticks, one hour, keeps
    // the result within an int; zero or less gives -1, QtDBus's default timeout.
    const int timeoutMs = timeoutTicks > 0 ? static_cast<int>(std::min<long>(timeoutTicks, 60L * 3600) * 1000 / 60) : -1;
    // The receiving side refuses anything but a dictionary, so other values are replaced by an
    // empty one.
    PlistValue params = parameters.isDictionary() ? parameters : PlistValue::Dictionary();
    call << QString::fromStdString(OSTypeToText(kOwnSignature)) << QString::fromStdString(OSTypeToText(eventClass))
         << QString::fromStdString(OSTypeToText(eventID)) << PlistToDBus(params) << static_cast<int>(timeoutTicks);
    if (!waitForReply) {
        // Keeps the bus from launching the application just to deliver a one-way event.
        call.setAutoStartService(false);
        // noErr means only that the message was queued; whether the receiver accepted it is not
        // known here.
        return bus.send(call) ? noErr : procNotFound;
    }
    // Blocks the calling thread without running its event loop, so events arriving for this thread
    // wait until the answer or the timeout.
    const QDBusMessage answer = bus.call(call, QDBus::Block, timeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        NSLog("Apple event '%s'/'%s' to '%s' failed: %s", OSTypeToText(eventClass).c_str(), OSTypeToText(eventID).c_str(),
              target.c_str(), qUtf8Printable(answer.errorMessage()));
        // Only a missing reply is told apart; every other error, including a refusal of the
        // sender, becomes errAEEventNotHandled.
        return answer.errorName() == "org.freedesktop.DBus.Error.NoReply" ? kAETimeout : OSErr(errAEEventNotHandled);
    }
    // The caller's reply changes only if the answer converts. An error number inside it does not
    // affect the result, so the caller has to look for "errn" itself.
    if (reply) {
        PlistValue value;
        if (!answer.arguments().isEmpty() && DBusToPlist(answer.arguments().first(), value))
            *reply = value;
    }
    return noErr;
}

} // namespace

OSErr SendAppleEvent(OSType target, OSType eventClass, OSType eventID, const PlistValue& parameters, bool waitForReply,
                     long timeoutTicks, PlistValue* reply)
{
    // A signature names a kind of application, so with several running the event goes to the first
    // one; SendAppleEventToCompanion picks a particular one.
    const std::string busName = RunningCompanionBusName(target);
    if (busName.empty()) {
        NSLog("Apple event '%s'/'%s': no running application '%s'", OSTypeToText(eventClass).c_str(),
              OSTypeToText(eventID).c_str(), OSTypeToText(target).c_str());
        return procNotFound;
    }
    return sendToBusName(busName, OSTypeToText(target), eventClass, eventID, parameters, waitForReply, timeoutTicks, reply);
}

OSErr SendAppleEventToCompanion(const CompanionApp& app, OSType eventClass, OSType eventID, const PlistValue& parameters,
                                bool waitForReply, long timeoutTicks, PlistValue* reply)
{
    // Checked first because a blocking call to a free name could make the bus start the
    // application, or end in a less precise error.
    if (!IsCompanionRunning(app)) {
        NSLog("Apple event '%s'/'%s': \"%s\" does not run", OSTypeToText(eventClass).c_str(), OSTypeToText(eventID).c_str(),
              app.name.c_str());
        return procNotFound;
    }
    return sendToBusName(CompanionBusName(app), app.name, eventClass, eventID, parameters, waitForReply, timeoutTicks, reply);
}
