/*
 * Reads the list of companion applications from companions.json, derives their program paths and
 * bus names, starts programs and decides whether a process belongs to a companion. The list is
 * cached and read again when the bundle's generation number changes. Programs started here are
 * remembered by process id, and IsCompanionProcess uses that record beside the installed path of
 * the companion. The list with the bus name suffix, the replaceable starter and the process
 * records each have their own mutex.
 */
#include "Companions.h"

#include "Bundle.h"
#include "Log.h"

#include "base/MacErrors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <climits>
#include <map>
#include <mutex>
#include <set>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The generation starts at a value the bundle's counter, which begins at 1, does not have at
// first, so the first request loads the list.
struct Registry {
    std::mutex lock;
    unsigned generation { ~0u };
    std::vector<CompanionApp> apps;
    std::string suffix;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Wants at least two parts joined by dots, none starting with a digit: "com.vorl.vorlx" passes,
// "vorlx" and "com.1st" do not. D-Bus allows 255 characters in a name, so the limit of 200 leaves
// 55 for the suffix added later.
bool validBusName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*)+$"));
    return name.size() <= 200 && form.match(name).hasMatch();
}

// The name becomes a folder and a file name in CompanionExecutablePath, so a slash, "." or ".."
// would lead to a different place.
bool validName(const QString& name)
{
    return !name.isEmpty() && name.size() <= 63 && !name.contains('/') && name != "." && name != ".."
        && !name.contains(QChar(0));
}

// All or nothing: one entry that is not valid empties the whole list, so a mistake in the file
// shows at once for all companions. It runs with the registry lock held and so must not call
// MessagingBusNameSuffix or anything that uses it, which would take the same lock again.
std::vector<CompanionApp> load()
{
    const std::string path = GetBundleResourcesPath() + "/companions.json";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        NSLog("companions.json not found: %s", path.c_str());
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject() || !doc.object().value("companions").isArray()) {
        NSLog("companions.json is not valid: %s", qUtf8Printable(error.errorString()));
        return {};
    }
    std::vector<CompanionApp> apps;
    for (const QJsonValue& v : doc.object().value("companions").toArray()) {
        const QJsonObject o = v.toObject();
        const QString signature = o.value("signature").toString();
        const QString name = o.value("name").toString();
        const QString busName = o.value("busName").toString();
        const QByteArray sig = signature.toLatin1();
        // An empty signature is allowed, for a companion known by name only; otherwise it has to
        // be four characters.
        if ((!sig.isEmpty() && (sig.size() != 4 || signature.size() != 4)) || !validName(name) || !validBusName(busName)) {
            NSLog("companions.json: entry \"%s\" is not valid", qUtf8Printable(name));
            return {};
        }
        CompanionApp app;
        const QJsonValue further = o.value("processNames");
        if (!further.isUndefined()) {
            if (!further.isArray()) {
                NSLog("companions.json: entry \"%s\" is not valid", qUtf8Printable(name));
                return {};
            }
            for (const QJsonValue& n : further.toArray()) {
                if (!n.isString() || !validName(n.toString())) {
                    NSLog("companions.json: entry \"%s\" is not valid", qUtf8Printable(name));
                    return {};
                }
                app.processNames.push_back(n.toString().toStdString());
            }
        }
        // The first character goes into the highest byte: "ZARe" is 5A 41 52 65 and gives
        // 0x5A415265. The casts to uint8_t keep a character above 0x7F from being sign-extended
        // over the bytes before it.
        if (!sig.isEmpty())
            app.signature = (OSType(uint8_t(sig[0])) << 24) | (OSType(uint8_t(sig[1])) << 16) | (OSType(uint8_t(sig[2])) << 8)
                | OSType(uint8_t(sig[3]));
        app.name = name.toStdString();
        app.busName = busName.toStdString();
        apps.push_back(app);
    }
    return apps;
}

} // namespace

const std::vector<CompanionApp>& GetCompanionApps()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.generation != BundleCacheGeneration()) {
        r.apps = load();
        r.generation = BundleCacheGeneration();
    }
    return r.apps;
}

// Several companions may share a signature, so all matches are returned, in file order. The
// pointers lead into the cached list and hold only until it is loaded again.
std::vector<const CompanionApp*> FindCompanionsBySignature(OSType signature)
{
    std::vector<const CompanionApp*> found;
    // 0 stands for no signature; without this check it could match entries that have none.
    if (signature == 0)
        return found;
    for (const CompanionApp& app : GetCompanionApps()) {
        if (app.signature == signature)
            found.push_back(&app);
    }
    return found;
}

// Takes the name with or without the bundle ending: "Scan.app" and "Scan" find the same entry. A
// bare ".app" is left as it is, because nothing would remain of it.
const CompanionApp* FindCompanionByName(const std::string& name)
{
    std::string bare = name;
    if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".app") == 0)
        bare.resize(bare.size() - 4);
    for (const CompanionApp& app : GetCompanionApps()) {
        if (app.name == bare)
            return &app;
    }
    return nullptr;
}

std::string CompanionExecutablePath(const CompanionApp& app)
{
    return GetApplicationFolderPath() + "/" + app.name + ".app/" + app.name;
}

std::string CompanionBusName(const CompanionApp& app)
{
    return app.busName + MessagingBusNameSuffix();
}

// The identifier is checked before the suffix is added. A missing Info.plist gives an empty
// identifier, which fails the check and leads to the built-in name.
std::string OwnBusName()
{
    std::string id = GetBundleInfoString("CFBundleIdentifier");
    if (!validBusName(QString::fromStdString(id)))
        id = "com.vorl.vorlx";
    return id + MessagingBusNameSuffix();
}

void SetMessagingBusNameSuffix(const std::string& suffix)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.suffix = suffix;
}

std::string MessagingBusNameSuffix()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.suffix;
}

namespace {

// Guards gStarter, which replaces the real process start in LaunchApplicationBundle; while it is
// empty, startDetached is used.
std::mutex gStarterMutex;
ApplicationStarter gStarter;

// The new process runs on independently of this one. Its id is recorded at once, so that
// IsCompanionProcess can recognise it by the path it was started from.
OSErr startDetached(const std::string& executable, const std::vector<std::string>& arguments)
{
    QProcess process;
    process.setProgram(QString::fromStdString(executable));
    QStringList list;
    for (const std::string& argument : arguments)
        list.push_back(QString::fromStdString(argument));
    process.setArguments(list);
    qint64 pid = 0;
    if (process.startDetached(&pid)) {
        RememberStartedProcess(static_cast<long>(pid), executable);
        return noErr;
    }
    NSLog("%s could not be started: %s", executable.c_str(), qUtf8Printable(process.errorString()));
    // A failed fork means the system has no room for another process.
    if (process.errorString().contains(QStringLiteral("fork failure"), Qt::CaseInsensitive))
        return memFullErr;
    return ioErr;
}

} // namespace

// "/apps/Scan.app/" loses its trailing slash, then the name "Scan.app" loses its ending, and the
// program is "/apps/Scan.app/Scan". The file is checked before a starter is called, so a replaced
// starter also gets only paths that passed.
OSErr LaunchApplicationBundle(const std::string& bundlePath, bool hidden)
{
    std::string bundle = bundlePath;
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    const std::size_t slash = bundle.rfind('/');
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
        name.resize(name.size() - 4);
    const std::string executable = bundle + "/" + name;
    struct stat st {};
    // The name is empty for an empty path or "/". A missing file is told apart from one that
    // exists but cannot be run, with fnfErr for the first and resNotFound for the second.
    if (name.empty() || ::stat(executable.c_str(), &st) != 0) {
        NSLog("LaunchApplicationBundle: %s is missing", executable.c_str());
        return fnfErr;
    }
    if (!S_ISREG(st.st_mode) || ::access(executable.c_str(), X_OK) != 0) {
        NSLog("LaunchApplicationBundle: %s is not a program", executable.c_str());
        return resNotFound;
    }
    // Copied under the lock and called outside it, so a starter may itself call
    // SetApplicationStarter and a slow one does not hold up other threads.
    ApplicationStarter starter;
    {
        std::lock_guard<std::mutex> guard(gStarterMutex);
        starter = gStarter;
    }
    if (starter)
        return starter(executable, hidden);
    return startDetached(executable, hidden ? std::vector<std::string> { kHiddenLaunchArgument } : std::vector<std::string> {});
}

// Takes the program's own path and not a bundle, and goes straight to startDetached: a starter set
// with SetApplicationStarter is not asked.
OSErr StartApplicationExecutable(const std::string& executable, const std::vector<std::string>& arguments)
{
    struct stat st {};
    if (executable.empty() || ::stat(executable.c_str(), &st) != 0) {
        NSLog("StartApplicationExecutable: %s is missing", executable.c_str());
        return fnfErr;
    }
    if (!S_ISREG(st.st_mode) || ::access(executable.c_str(), X_OK) != 0) {
        NSLog("StartApplicationExecutable: %s is not a program", executable.c_str());
        return resNotFound;
    }
    return startDetached(executable, arguments);
}

namespace {

std::mutex gProcessesMutex;
std::map<long, std::string> gStartedProcesses; // process id -> its executable, links resolved
std::set<long> gRefusedProcesses;              // logged once each

// The link in /proc names the real file, so paths are resolved before they are compared with it as
// text. A path that does not exist gives an empty string.
std::string resolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The program a process runs; empty when it cannot be read (or was deleted).
std::string processExecutable(long pid)
{
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return std::string();
    return std::string(target, static_cast<std::size_t>(length));
}

} // namespace

void RememberStartedProcess(long pid, const std::string& executable)
{
    if (pid <= 0)
        return;
    // Left empty when the path cannot be resolved; such a record matches nothing, since
    // IsCompanionProcess compares it only with a program path that is not empty.
    const std::string resolved = resolvedPath(executable);
    std::lock_guard<std::mutex> guard(gProcessesMutex);
    gStartedProcesses[pid] = resolved;
    // The system reuses process ids, so an earlier refusal of this number belonged to another
    // process and must not silence the log for the new one.
    gRefusedProcesses.erase(pid);
}

// Tries three grounds in turn: the process is this one, it runs the program installed for `app`,
// or it was started from here. Files are read before the lock is taken, so the mutex covers only
// the two records.
bool IsCompanionProcess(long pid, const CompanionApp& app)
{
    if (pid <= 0)
        return false;
    if (pid == static_cast<long>(::getpid()))
        return true;
    const std::string running = processExecutable(pid);
    if (!running.empty()) {
        const std::string installed = resolvedPath(CompanionExecutablePath(app));
        if (!installed.empty() && running == installed)
            return true;
    }
    std::lock_guard<std::mutex> guard(gProcessesMutex);
    const auto started = gStartedProcesses.find(pid);
    // The id alone is not enough: after the started process ends, its number can pass to another
    // program, so the program running now has to be the recorded one too.
    if (started != gStartedProcesses.end() && !running.empty() && started->second == running)
        return true;
    // insert reports true only for an id not yet in the set, so repeated messages from one process
    // log a single line.
    if (gRefusedProcesses.insert(pid).second)
        NSLog("Messages of process %ld (%s) for the companion %s are refused: it is not that companion", pid,
              running.empty() ? "program unknown" : running.c_str(), app.name.c_str());
    return false;
}

void SetApplicationStarter(ApplicationStarter starter)
{
    std::lock_guard<std::mutex> guard(gStarterMutex);
    gStarter = std::move(starter);
}
