/*
 * Finds the resources folder and serves settings from Info.plist and texts from strings.json
 * there. Both are read on first use and kept in globals guarded by one mutex. The public functions
 * take that mutex and hand over to the helpers ending in Locked, which expect it to be held
 * already. Setting a new resources path or resetting the caches forgets both files and raises a
 * generation number, by which caches elsewhere notice that theirs are out of date.
 */
#include "system/Bundle.h"

#include "base/MacRoman.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Not recursive: a function that holds it must not call one of the public functions below, or the
// thread blocks on itself.
std::mutex gMutex;
std::string gResourcesPath;   // empty: the default beside the executable
std::string gApplicationPath; // empty: the executable's folder
unsigned gGeneration { 1 };
// Unset means not read yet. A failed read still sets the value, to an empty one, so a missing file
// is tried and logged once and not at every lookup.
std::optional<PlistValue> gInfo;
std::optional<std::unordered_map<int, std::vector<std::string>>> gStrings;

std::string ExecutableFolder()
{
    // readlink writes no terminating NUL, so the string is built from the returned length.
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string exe(buffer, std::size_t(n));
    std::string::size_type slash = exe.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/opt/app/prog" gives "/opt/app"; for "/prog" the slash itself is kept, since cutting before
    // it would leave an empty path.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

// The default comes from the executable's folder and not from gApplicationPath, so setting the
// application folder does not move the resources.
std::string ResourcesPathLocked()
{
    if (!gResourcesPath.empty())
        return gResourcesPath;
    std::string folder = ExecutableFolder();
    return (folder == "/" ? folder : folder + "/") + "Resources";
}

void DropCachesLocked()
{
    gInfo.reset();
    gStrings.reset();
    // Other caches remember the number they loaded at and compare it, so every drop has to raise
    // it.
    ++gGeneration;
}

// The reference leads into gInfo and ends with the next drop, so it may be used only while gMutex
// is held.
const PlistValue& InfoLocked()
{
    if (!gInfo) {
        std::string path = ResourcesPathLocked() + "/Info.plist";
        QString error;
        PlistValue info = PlistValue::ReadFile(path, &error);
        if (!info.isDictionary()) {
            NSLog("Info.plist not read: %s", error.isEmpty() ? "not a dictionary" : error.toUtf8().constData());
            info = PlistValue::Dictionary();
        }
        gInfo = info;
    }
    return *gInfo;
}

// strings.json: { "4100": ["first", "second"] }. Lists that are not arrays
// and keys that are not numbers are skipped; elements that are not strings
// read as empty.
const std::unordered_map<int, std::vector<std::string>>& StringsLocked()
{
    if (!gStrings) {
        // Set before the file is opened, so each early return below leaves an empty table that
        // counts as loaded.
        gStrings.emplace();
        std::string path = ResourcesPathLocked() + "/strings.json";
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
            NSLog("strings.json not read: %s", file.errorString().toUtf8().constData());
            return *gStrings;
        }
        QJsonParseError parseError {};
        QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (!doc.isObject()) {
            NSLog("strings.json not read: %s", parseError.error != QJsonParseError::NoError
                    ? parseError.errorString().toUtf8().constData() : "not an object");
            return *gStrings;
        }
        const QJsonObject lists = doc.object();
        for (auto it = lists.begin(); it != lists.end(); ++it) {
            bool ok = false;
            int id = it.key().toInt(&ok);
            // List numbers reach GetIndString as a short, so a key outside that range could never
            // be asked for.
            if (!ok || id < SHRT_MIN || id > SHRT_MAX || !it.value().isArray())
                continue;
            std::vector<std::string>& entries = (*gStrings)[id];
            // An element that is not a string still takes its place, so the indexes of those after
            // it do not shift.
            for (const QJsonValue& v : it.value().toArray())
                entries.push_back(v.isString() ? v.toString().toStdString() : std::string());
        }
    }
    return *gStrings;
}

} // namespace

std::string GetBundleResourcesPath()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return ResourcesPathLocked();
}

void SetBundleResourcesPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gResourcesPath = path;
    DropCachesLocked();
}

std::string GetApplicationFolderPath()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gApplicationPath.empty() ? ExecutableFolder() : gApplicationPath;
}

void SetApplicationFolderPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gApplicationPath = path;
}

// With the list ["first", "second"], index 2 reads element 1, "second"; index 0 or 3 returns with
// the length byte still 0. `out` needs room for 256 bytes: the length and up to 255 characters.
void GetIndString(Str255 out, short listID, short index)
{
    out[0] = 0;
    std::string text;
    {
        // The text is copied out under the lock because a drop on another thread would destroy the
        // list; the conversion then runs without the lock.
        std::lock_guard<std::mutex> lock(gMutex);
        const auto& strings = StringsLocked();
        auto it = strings.find(listID);
        if (it == strings.end() || index < 1 || std::size_t(index) > it->second.size())
            return;
        text = it->second[std::size_t(index) - 1];
    }
    std::string mac = Utf8ToMacRoman(text, '^', 255);
    out[0] = static_cast<unsigned char>(mac.size());
    std::memcpy(out + 1, mac.data(), mac.size());
}

std::string GetBundleInfoString(const std::string& key)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return InfoLocked().value(QString::fromStdString(key)).toString().toStdString();
}

void ResetBundleCaches()
{
    std::lock_guard<std::mutex> lock(gMutex);
    DropCachesLocked();
}

unsigned BundleCacheGeneration()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gGeneration;
}
