// The companions the station starts beside itself, watches and starts again
// when they end, and quits when it no longer needs them.

#include "net/CaptureApps.h"
#include "net/VorlNSNotificationCenter.h"

#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Companions.h"
#include "system/Log.h"
#include "framework/Timer.h"

#include "base/MacDates.h"
#include "base/MacErrors.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keys of a child record, the dictionary that describes one companion. The path is required;
// flags, environment and arguments shape the launch. The same path and serial-number keys are used
// in the notice of a child's end, which is how the two are matched.
constexpr const char* kPathKey = "NSApplicationPath";
constexpr const char* kFlagsKey = "NSApplicationLaunchFlags";
constexpr const char* kEnvironmentKey = "NSApplicationEnvironment";
constexpr const char* kArgvKey = "NSApplicationArgv";
constexpr const char* kInitialEventKey = "NSApplicationInitialAppleEvent";
// The low half holds the process id and the high half 0, so a record identifies its process
// without a real serial number.
constexpr const char* kSerialLowKey = "NSApplicationProcessSerialNumberLow";
constexpr const char* kSerialHighKey = "NSApplicationProcessSerialNumberHigh";

constexpr const char* kEmailEntryBundle = "Vorl-EmailEntry.app";
constexpr const char* kVideoTrioBundle = "VorlVideoTrio.app";
constexpr const char* kNikonCaptureBundle = "VorlNikonCapture.app";
constexpr const char* kCanonCaptureBundle = "VorlCanonCapture.app";

// The pause keeps a companion that ends right after its start from being started again in a tight
// loop.
constexpr std::time_t kRelaunchDelaySeconds = 3;
// Time between the quit request and SIGTERM. The timer in quitApplication and the launcher's
// destructor both count with it.
constexpr std::time_t kQuitGraceSeconds = 5;
constexpr int kStartWaitMs = 5000;
constexpr int kTerminateWaitMs = 1000;

// The bundle's name without ".app" ("Vorl-EmailEntry").
std::string bundleStem(const std::string& bundlePath)
{
    std::string name = bundlePath;
    // Trailing slashes go first, or the part after the last slash would be empty.
    // "/Apps/VorlVideoTrio.app/" becomes "VorlVideoTrio.app" and then "VorlVideoTrio".
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    constexpr std::string_view suffix = ".app";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

// "<application folder>/<bundle>", where the companions are.
std::string companionBundlePath(const char* bundle)
{
    return GetApplicationFolderPath() + "/" + bundle;
}

// Tests only that something exists at that path; whether it can be run is checked at launch.
bool existsInApplicationFolder(const char* bundle)
{
    struct stat info {};
    return ::stat(companionBundlePath(bundle).c_str(), &info) == 0;
}

void eraseRecord(std::vector<PlistValue>& records, const PlistValue& record)
{
    if (const auto it = std::find(records.begin(), records.end(), record); it != records.end())
        records.erase(it);
}

std::int64_t serialNumber(const PlistValue& dictionary, const char* key)
{
    // A missing number reads as -1, which no running process has, so quitApplication turns such a
    // record away.
    return dictionary.value(QString::fromLatin1(key)).toInteger(-1);
}

} // namespace

// ---- The children -------------------------------------------------------------

struct VorlNSNotificationCenter::ChildLauncher {
    // One process started by the launcher, from its start until it ended.
    struct Child {
        // Owned by the launcher although it is a plain pointer: the finished handler releases it
        // with deleteLater, the destructor with delete.
        QProcess* process { nullptr };
        // Kept apart from the process object, because QProcess no longer reports the id once the
        // process has ended.
        qint64 pid { 0 };
        PlistValue record;
        // Set once a quit was requested. The end of such a child is expected and does not lead to
        // a relaunch.
        bool quitting { false };
        std::chrono::steady_clock::time_point quitAt {};
        // Its action holds the plain process pointer, so the timer belongs to the entry and goes
        // when the entry is erased.
        std::unique_ptr<NSTimer> terminateTimer;
    };

    explicit ChildLauncher(VorlNSNotificationCenter* owner) : center(owner) { }
    ~ChildLauncher();
    ChildLauncher(const ChildLauncher&) = delete;
    ChildLauncher& operator=(const ChildLauncher&) = delete;

    // The pointer leads into the vector, so it must not be used after a child is added or
    // forgotten.
    Child* find(const QProcess* process)
    {
        auto it = std::find_if(children.begin(), children.end(), [process](const Child& c) { return c.process == process; });
        return it == children.end() ? nullptr : &*it;
    }
    // Children already quitting are passed over, so a second request does not begin their grace
    // time again.
    Child* findRunning(qint64 pid)
    {
        auto it = std::find_if(children.begin(), children.end(), [pid](const Child& c) { return c.pid == pid && !c.quitting; });
        return it == children.end() ? nullptr : &*it;
    }
    // Removes only the entry and its timer; deleting the process object is left to the caller.
    void forget(const QProcess* process)
    {
        children.erase(std::remove_if(children.begin(), children.end(), [process](const Child& c) { return c.process == process; }),
                       children.end());
    }

    // The centre holds the launcher through fChildren. Timers and the finished handler keep only
    // weak pointers, so they do not prolong its life.
    VorlNSNotificationCenter* center;
    // _childProcesses: absent while no launcher is set up.
    std::optional<std::vector<PlistValue>> records;
    bool observing { false };
    // May hold more than the records do: a child asked to quit loses its record at once but stays
    // here until its process has ended.
    std::vector<Child> children;
    std::vector<std::unique_ptr<NSTimer>> relaunches;
};

// The centre goes: the children that were asked to quit get the rest of their
// time, then SIGTERM; one that does not end then is killed.
VorlNSNotificationCenter::ChildLauncher::~ChildLauncher()
{
    using std::chrono::steady_clock;
    for (const auto& timer : relaunches)
        timer->invalidate();
    for (Child& child : children) {
        QProcess* process = child.process;
        // Cut off first, so that an end noticed during the waits below does not run the finished
        // handler.
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        if (process->state() != QProcess::NotRunning) {
            // A child asked to quit 2 seconds ago has 3 seconds left; one that was not asked has
            // none and gets SIGTERM at once.
            const steady_clock::time_point deadline =
                child.quitting ? child.quitAt + std::chrono::seconds(kQuitGraceSeconds) : steady_clock::now();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
            if (left <= 0 || !process->waitForFinished(int(left))) {
                const std::string name = bundleStem(child.record.value(kPathKey).toString().toStdString());
                NSLog("The companion %s (process %lld) did not quit: it is ended", name.c_str(), static_cast<long long>(child.pid));
                process->terminate();
                process->waitForFinished(kTerminateWaitMs);
            }
        }
        // Deleting a QProcess whose process still runs kills it, which is the last resort after
        // SIGTERM.
        delete process;
    }
}

bool VorlNSNotificationCenter::HasChildProcesses() const
{
    // An empty list counts as set up; only an absent one does not.
    return fChildren && fChildren->records.has_value();
}

std::vector<PlistValue> VorlNSNotificationCenter::ChildProcesses() const
{
    return HasChildProcesses() ? *fChildren->records : std::vector<PlistValue>();
}

bool VorlNSNotificationCenter::eMailAppExists() const
{
    return existsInApplicationFolder(kEmailEntryBundle);
}

bool VorlNSNotificationCenter::vorlVideoTrioAppExists() const
{
    return existsInApplicationFolder(kVideoTrioBundle);
}

// Replaces the whole set of companions: the old ones are asked to quit, then the given ones are
// started. The launcher object is reused, so children still quitting keep their entries. An empty
// list leaves a launcher without companions and answers false.
bool VorlNSNotificationCenter::setupListener(const std::vector<std::pair<const char*, unsigned long>>& companions)
{
    destroyListerForChildApps();
    if (!fChildren)
        fChildren = std::make_shared<ChildLauncher>(this);
    // The list must exist before the loop, because launchChildProcess refuses to start anything
    // without it.
    fChildren->records.emplace();
    fChildren->observing = true;
    bool launched = false;
    for (const auto& [bundle, flags] : companions) {
        PlistValue record = PlistValue::Dictionary();
        record.insert(kPathKey, PlistValue(QString::fromStdString(companionBundlePath(bundle))));
        record.insert(kFlagsKey, PlistValue::Integer(std::int64_t(flags)));
        launched = launchChildProcess(record);
    }
    return launched;
}

void VorlNSNotificationCenter::setupListenerForChildApps()
{
    std::vector<std::pair<const char*, unsigned long>> companions;
    const CaptureAppHooks& hooks = captureAppHooks();
    const short mode = hooks.emailAppMode ? hooks.emailAppMode() : 0;
    // Mode 3 starts the e-mail companion when its bundle is there; modes 0 and 5 do not. It starts
    // hidden, the video companion visibly.
    if (mode >= 2 && mode <= 4 && eMailAppExists())
        companions.emplace_back(kEmailEntryBundle, kLaunchDontAddToRecents | kLaunchDontSwitch | kLaunchHidden);
    if (vorlVideoTrioAppExists())
        companions.emplace_back(kVideoTrioBundle, kLaunchDontAddToRecents | kLaunchDontSwitch);
    setupListener(companions);
}

bool VorlNSNotificationCenter::setupListenerForNikonApp()
{
    const std::function<bool()>& enabled = siblingMessageHooks().isNewNikonAppEnabled;
    if (enabled && enabled())
        return setupListener({ { kNikonCaptureBundle, kLaunchDontAddToRecents } });
    // With the mode off the call is still made: it quits the companions that are running and
    // leaves an empty set.
    setupListener({});
    return false;
}

bool VorlNSNotificationCenter::setupListenerForCanonApp()
{
    const std::function<bool()>& enabled = siblingMessageHooks().isNewCanonAppEnabled;
    // Both capture applications share the one launcher, so starting this one quits the Nikon one
    // and the other companions.
    if (enabled && enabled())
        return setupListener({ { kCanonCaptureBundle, kLaunchDontAddToRecents } });
    setupListener({});
    return false;
}

void VorlNSNotificationCenter::destroyListerForChildApps()
{
    if (!fChildren)
        return;
    ChildLauncher& launcher = *fChildren;
    // Nothing quit now is started again, nor is a child whose relaunch was
    // still waiting.
    launcher.observing = false;
    for (const auto& timer : launcher.relaunches)
        timer->invalidate();
    launcher.relaunches.clear();
    if (launcher.records) {
        // The loop runs over a copy because each step erases from the real list.
        const std::vector<PlistValue> snapshot = *launcher.records;
        for (const PlistValue& record : snapshot) {
            // Erased before the quit, so that the child's end finds no record from which it could
            // be started again.
            eraseRecord(*launcher.records, record);
            quitApplication(record);
        }
    }
    launcher.records.reset();
}

// Starts the process a record describes and, once it runs, stores the record with its process id
// and watches for its end. On failure it answers false and stores nothing. It blocks for up to 5
// seconds while the process starts.
bool VorlNSNotificationCenter::launchChildProcess(const PlistValue& childRecord)
{
    if (!HasChildProcesses()) {
        NSLog("launchChildProcess: the companions' launcher is not set up");
        return false;
    }
    const std::string bundlePath = childRecord.value(kPathKey).toString().toStdString();
    if (bundlePath.empty())
        return false;
    const std::string name = bundleStem(bundlePath);
    // The executable lies directly in the bundle folder under the bundle's own name, as in
    // "VorlVideoTrio.app/VorlVideoTrio". The test for a regular file matters because a folder can
    // pass the X_OK test too.
    const std::string executable = bundlePath + "/" + name;
    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(executable.c_str(), X_OK) != 0) {
        NSLog("launchChildProcess: %s cannot be started: no runnable %s", bundlePath.c_str(), executable.c_str());
        return false;
    }

    const auto flags = static_cast<unsigned long>(childRecord.value(kFlagsKey).toInteger());
    QStringList arguments;
    // Of the launch flags only this one has an effect here; it becomes the first argument, ahead
    // of the record's own.
    if (flags & kLaunchHidden)
        arguments << QString::fromLatin1(kHiddenLaunchArgument);
    const PlistValue& argv = childRecord.value(kArgvKey);
    for (std::size_t i = 0; i < argv.count(); ++i)
        arguments << argv.at(i).toString();
    if (!childRecord.value(kInitialEventKey).isNull())
        NSLog("launchChildProcess: the initial Apple event of %s is not sent", name.c_str());

    auto process = std::make_unique<QProcess>();
    process->setProgram(QString::fromStdString(executable));
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    if (const PlistValue& environment = childRecord.value(kEnvironmentKey); environment.isDictionary()) {
        // The record's variables are laid over the station's own environment, so the companion
        // still inherits the rest.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (std::size_t i = 0; i < environment.count(); ++i)
            variables.insert(environment.keyAt(i), environment.valueAt(i).toString());
        process->setProcessEnvironment(variables);
    }
    process->start();
    if (!process->waitForStarted(kStartWaitMs) || process->processId() <= 0) {
        NSLog("launchChildProcess: %s could not be started: %s", executable.c_str(), qUtf8Printable(process->errorString()));
        return false;
    }
    const qint64 pid = process->processId();
    RememberStartedProcess(static_cast<long>(pid), executable);

    // The record of a relaunch still carries the ended process's id, so the new id is entered
    // before it is stored.
    PlistValue record = childRecord;
    record.insert(kSerialLowKey, PlistValue::Integer(pid));
    record.insert(kSerialHighKey, PlistValue::Integer(0));
    ChildLauncher& launcher = *fChildren;
    launcher.records->push_back(record);

    // From here the entry in children is responsible for the process object; until now a failure
    // deleted it automatically.
    QProcess* child = process.release();
    launcher.children.push_back({ child, pid, record, false, {}, nullptr });
    std::weak_ptr<ChildLauncher> weak = fChildren;
    QObject::connect(child, &QProcess::finished, child, [weak, child, pid, bundlePath, name](int, QProcess::ExitStatus) {
        const std::shared_ptr<ChildLauncher> owner = weak.lock();
        if (!owner)
            return;
        ChildLauncher::Child* ended = owner->find(child);
        if (!ended)
            return;
        // Read before forget, which destroys the entry that ended points to.
        const bool quitting = ended->quitting;
        owner->forget(child);
        // The object is still emitting its finished signal, so it is deleted later from the event
        // loop.
        child->deleteLater();
        if (quitting || !owner->observing)
            return;
        PlistValue userInfo = PlistValue::Dictionary();
        userInfo.insert("NSApplicationName", PlistValue(QString::fromStdString(name)));
        userInfo.insert(kPathKey, PlistValue(QString::fromStdString(bundlePath)));
        userInfo.insert("NSApplicationProcessIdentifier", PlistValue::Integer(pid));
        userInfo.insert(kSerialHighKey, PlistValue::Integer(0));
        userInfo.insert(kSerialLowKey, PlistValue::Integer(pid));
        owner->center->childProcessDidTerminate(userInfo);
    });
    return true;
}

// Handles an unexpected end: finds the record by its serial numbers, removes it and sets a timer
// to launch it again. For process 4711 the match needs low 4711 and high 0. Without a match
// nothing is started.
void VorlNSNotificationCenter::childProcessDidTerminate(const PlistValue& userInfo)
{
    NSLog("App terminated: %s", userInfo.isNull() ? "(null)" : userInfo.ToXml().constData());
    if (!fChildren || !fChildren->records || fChildren->records->empty())
        return;
    ChildLauncher& launcher = *fChildren;
    const std::int64_t low = serialNumber(userInfo, kSerialLowKey);
    const std::int64_t high = serialNumber(userInfo, kSerialHighKey);
    const std::vector<PlistValue> snapshot = *launcher.records;
    auto match = std::find_if(snapshot.begin(), snapshot.end(), [&](const PlistValue& record) {
        return record.isDictionary() && serialNumber(record, kSerialLowKey) == low && serialNumber(record, kSerialHighKey) == high;
    });
    if (match == snapshot.end())
        return;
    const PlistValue record = *match;
    eraseRecord(*launcher.records, record);
    NSLog("The child application %s (process %lld) terminated unexpectedly: it is started again",
          qUtf8Printable(userInfo.value("NSApplicationName").toString()),
          static_cast<long long>(userInfo.value("NSApplicationProcessIdentifier").toInteger()));

    // The timers that fired are dropped here (a timer may be deleted from
    // inside its own action).
    std::erase_if(launcher.relaunches, [](const std::unique_ptr<NSTimer>& timer) { return !timer->isValid(); });
    std::weak_ptr<ChildLauncher> weak = fChildren;
    // Fires once, 3 seconds from now. If that launch fails it is logged by launchChildProcess and
    // not tried again.
    launcher.relaunches.push_back(std::make_unique<NSTimer>(CurrentWallTime() + kRelaunchDelaySeconds, 0, false, [weak, record](NSTimer*) {
        if (const std::shared_ptr<ChildLauncher> owner = weak.lock())
            owner->center->launchChildProcess(record);
    }));
}

// Quits in two steps: a quit event to the companion, then SIGTERM if it still runs 5 seconds
// later. It returns without waiting for the end.
void VorlNSNotificationCenter::quitApplication(const PlistValue& childRecord)
{
    const std::int64_t pid = serialNumber(childRecord, kSerialLowKey);
    if (pid <= 0 || serialNumber(childRecord, kSerialHighKey) != 0)
        return;
    // The quit goes to the companion's bus name only while our child owns it.
    const std::string name = bundleStem(childRecord.value(kPathKey).toString().toStdString());
    if (const CompanionApp* app = FindCompanionByName(name); app && CompanionProcessID(*app) == pid) {
        const OSErr sent = SendAppleEventToCompanion(*app, MakeOSType("aevt"), MakeOSType("quit"), PlistValue::Dictionary(), false, 0);
        // A failed send is only logged, since the timer below still ends the child.
        if (sent != noErr)
            NSLog("quitApplication %s: error %d", name.c_str(), sent);
    }
    if (!fChildren)
        return;
    ChildLauncher::Child* child = fChildren->findRunning(pid);
    if (!child)
        return;
    child->quitting = true;
    child->quitAt = std::chrono::steady_clock::now();
    QProcess* process = child->process;
    child->terminateTimer = std::make_unique<NSTimer>(CurrentWallTime() + kQuitGraceSeconds, 0, false, [process, name, pid](NSTimer*) {
        // The process may have ended without its finished handler having run yet.
        if (process->state() == QProcess::NotRunning)
            return;
        NSLog("The companion %s (process %lld) did not quit: it is ended", name.c_str(), static_cast<long long>(pid));
        process->terminate();
    });
}
