/*
 * Keeps settings as one property list per domain in the user's configuration folder, with
 * registered fallback values beside them in memory. A store loads its file once, when it is
 * constructed; reads and changes then touch memory alone until synchronize writes the stored
 * values back. fMutex guards the values and flags, while fWriteMutex is held for a whole write and
 * is taken first. The process shares one writable store, created on first use, and other domains
 * can be opened read-only. An unparsable file is moved aside before a writable store starts empty,
 * and an unreadable one blocks writing.
 */
#include "system/UserDefaults.h"

#include "base/PathComponent.h"

#include "system/Bundle.h"
#include "system/Log.h"

#include "base/AtomicFile.h"
#include "base/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr const char* kFallbackDomain = "com.vorl.vorlx";

std::mutex gStandardMutex;
std::unique_ptr<UserDefaults> gStandard;

// A domain name becomes exactly one file name.
bool IsUsableDomainName(const QString& name)
{
    return IsOnePathComponent(name.toStdString());
}

// Takes XDG_CONFIG_HOME only when it is an absolute path, otherwise ".config" under the home
// folder. HOME must be absolute too; failing that the password database is asked, and /tmp is the
// last resort. With HOME=/home/u and no XDG_CONFIG_HOME the result is /home/u/.config.
std::string ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config";
}

std::string PathForDomain(const QString& domain) { return ConfigFolder() + "/" + domain.toStdString() + ".plist"; }

// Creates the missing folders of `folder`, private to the user as the XDG
// base folders are.
void MakeFolders(const std::string& folder)
{
    // Makes one folder per turn, outermost first: "/home/u/.config" gives "/home", "/home/u", then
    // the whole path when find returns npos and ends the loop. The result of mkdir is ignored
    // because existing folders fail with EEXIST; a folder that is really missing shows up when the
    // file is opened.
    for (std::string::size_type at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        std::string part = folder.substr(0, at);
        ::mkdir(part.c_str(), 0700);
    }
}

enum class ReadResult { Read, Missing, TooLarge, Failed };

// Sorts the errno value from ReadWholeFile into the cases Load treats differently. The raw value
// stays in `error` for the log line.
ReadResult ReadStoredFile(const std::string& path, QByteArray& bytes, int& error)
{
    error = ReadWholeFile(path, PlistValue::kMaxFileBytes, bytes);
    switch (error) {
    case 0:
        return ReadResult::Read;
    case ENOENT:
        return ReadResult::Missing;
    case EFBIG:
        return ReadResult::TooLarge;
    default:
        return ReadResult::Failed;
    }
}

// "<path>.corrupt-20240131-142500", unused so far.
std::string CorruptName(const std::string& path)
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    struct stat st {};
    // lstat also finds a dangling symbolic link, so such a name counts as taken. A second file put
    // aside within the same second gets "-2", the next "-3".
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

} // namespace

std::string UserDefaultsFolder()
{
    return ConfigFolder();
}

// The bundle identifier serves as the domain only if it is a single path component; an identifier
// that is not falls back to the fixed name, so the file stays directly in the configuration
// folder.
QString UserDefaultsDomainName()
{
    QString id = QString::fromStdString(GetBundleInfoString("CFBundleIdentifier"));
    return IsUsableDomainName(id) ? id : QString::fromLatin1(kFallbackDomain);
}

UserDefaults::UserDefaults(std::string path, bool readOnly)
    : fPath(std::move(path))
    , fReadOnly(readOnly)
{
    Load();
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standardUserDefaults()
{
    std::lock_guard<std::mutex> lock(gStandardMutex);
    // The lock is held while the file loads, so threads arriving together wait and get the same
    // store.
    if (!gStandard)
        gStandard.reset(new UserDefaults(PathForDomain(UserDefaultsDomainName()), false));
    return *gStandard;
}

// Destroys the shared store without saving: changes not yet synchronized are lost, and references
// obtained earlier must no longer be used. The next standardUserDefaults call reads the file
// again.
void UserDefaults::resetStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(gStandardMutex);
    gStandard.reset();
}

// Returns null when the identifier cannot be a file name. A missing or unparsable file still gives
// a store, just an empty one, and the file is left where it is.
std::unique_ptr<UserDefaults> UserDefaults::openReadOnlySuite(const QString& suiteId)
{
    if (!IsUsableDomainName(suiteId)) {
        NSLog("user defaults suite \"%s\" cannot name a file", suiteId.toUtf8().constData());
        return nullptr;
    }
    return std::unique_ptr<UserDefaults>(new UserDefaults(PathForDomain(suiteId), true));
}

// A file that cannot be parsed is the user's settings all the same: it is
// moved aside (never overwritten) and the defaults start empty. A file that
// exists but cannot be read at all blocks writing, so it is never replaced
// by values that did not come from it.
void UserDefaults::Load()
{
    QByteArray bytes;
    int error = 0;
    QString parseError;
    switch (ReadStoredFile(fPath, bytes, error)) {
    case ReadResult::Missing:
        return;
    case ReadResult::Failed:
        fUnreadable = true;
        NSLog("user defaults %s not read: %s; they will not be written", fPath.c_str(), WholeFileErrorText(error).c_str());
        return;
    case ReadResult::TooLarge:
        // Not read at all: no property list anyone stores is this large.
        parseError = QStringLiteral("property list too large");
        break;
    case ReadResult::Read: {
        PlistValue root = PlistValue::FromXml(bytes, &parseError);
        if (root.isDictionary()) {
            fStored = root;
            return;
        }
        break;
    }
    }
    // The parser reports no error for a well-formed list whose root is, say, an array, so the
    // reason is supplied here.
    if (parseError.isEmpty())
        parseError = QStringLiteral("not a dictionary");
    if (fReadOnly) {
        NSLog("user defaults %s not read: %s", fPath.c_str(), parseError.toUtf8().constData());
        return;
    }
    std::string aside = CorruptName(fPath);
    if (::rename(fPath.c_str(), aside.c_str()) != 0) {
        // With the old file still in place, a later write would replace it, so writing is blocked
        // as for an unreadable file.
        fUnreadable = true;
        NSLog("user defaults %s not read: %s; could not move it aside (%s); they will not be written", fPath.c_str(),
            parseError.toUtf8().constData(), std::strerror(errno));
        return;
    }
    NSLog("user defaults %s not read: %s; kept as %s, starting empty", fPath.c_str(), parseError.toUtf8().constData(),
        aside.c_str());
    fKeptAside = aside;
}

PlistValue UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    // A stored value wins over a registered one. The result is copied out while the lock is held.
    const PlistValue& stored = fStored.value(key);
    return stored.isNull() ? fRegistered.value(key) : stored;
}

void UserDefaults::setObject(const PlistValue& value, const QString& key)
{
    if (key.isNull())
        return;
    std::lock_guard<std::mutex> lock(fMutex);
    if (fReadOnly) {
        NSLog("user defaults %s are read-only; \"%s\" not set", fPath.c_str(), key.toUtf8().constData());
        return;
    }
    // Removing a key that is not stored changes nothing, so fDirty stays as it was and no needless
    // write follows.
    if (value.isNull() && !fStored.contains(key))
        return;
    fStored.insert(key, value);
    fDirty = true;
}

void UserDefaults::removeObjectForKey(const QString& key) { setObject(PlistValue(), key); }

// Registered values go into fRegistered alone and leave fDirty untouched: synchronize does not
// save them, so they must be registered again in each run. Anything but a dictionary is ignored.
void UserDefaults::registerDefaults(const PlistValue& dictionary)
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (std::size_t i = 0; i < dictionary.count() && dictionary.isDictionary(); ++i)
        fRegistered.insert(dictionary.keyAt(i), dictionary.valueAt(i));
}

PlistValue UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    PlistValue all = fStored;
    for (std::size_t i = 0; i < fRegistered.count(); ++i)
        if (!all.contains(fRegistered.keyAt(i)))
            all.insert(fRegistered.keyAt(i), fRegistered.valueAt(i));
    return all;
}

// Only the stored values, without the registered ones, including changes not yet written to disk.
PlistValue UserDefaults::persistentDomain() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fStored;
}

// Builds the file's text as pieces: head, one piece per key, tail. Pieces of unchanged values come
// from the previous call's cache, so changing one key of many converts only that key. An empty
// result means failure, with the reason in `error`. The caller must hold fWriteMutex, which is
// what protects the cache, fXmlHead and fXmlTail.
std::vector<QByteArray> UserDefaults::Serialised(const PlistValue& values, QString* error)
{
    auto whole = [&values, error]() -> std::vector<QByteArray> {
        QByteArray xml = values.ToXml(error);
        if (xml.isEmpty())
            return {};
        return { xml };
    };
    // The writer puts each key of the root dictionary and its value between
    // the same opening and closing text, whatever the other keys: the file
    // is those texts around the keys' parts in their order.
    if (values.count() == 0)
        return whole();
    static const QByteArray kOpen("<dict>\n");
    static const QByteArray kClose("</dict>");
    std::unordered_map<QString, SerialisedEntry> serialised;
    std::vector<QByteArray> parts;
    parts.reserve(values.count() + 2);
    // Holds the place of the head, which is known only once an entry has been converted.
    parts.emplace_back();
    for (std::size_t i = 0; i < values.count(); ++i) {
        const QString& key = values.keyAt(i);
        const PlistValue& value = values.valueAt(i);
        auto known = fSerialised.find(key);
        SerialisedEntry entry;
        if (known != fSerialised.end() && known->second.value == value) {
            entry = std::move(known->second);
        } else {
            PlistValue one = PlistValue::Dictionary();
            one.insert(key, value);
            const QByteArray xml = one.ToXml(error);
            if (xml.isEmpty())
                return {};
            // The first opening and the last closing tag belong to the root, even when the value
            // contains dictionaries of its own. If the opening text, 7 bytes long, starts at 100,
            // the head is the first 107 bytes and the entry runs from 107 up to the closing tag.
            const qsizetype open = xml.indexOf(kOpen);
            const qsizetype close = xml.lastIndexOf(kClose);
            if (open < 0 || close < open + kOpen.size())
                return whole(); // not the form the parts are cut from
            fXmlHead = xml.left(open + kOpen.size());
            fXmlTail = xml.mid(close);
            entry = { value, xml.mid(open + kOpen.size(), close - open - kOpen.size()) };
        }
        parts.push_back(entry.xml);
        serialised.emplace(key, std::move(entry));
    }
    // Replacing the whole cache also drops the entries of keys that have since been removed.
    fSerialised = std::move(serialised);
    parts.front() = fXmlHead;
    parts.push_back(fXmlTail);
    return parts;
}

bool UserDefaults::synchronize(QString* why)
{
    // Without this, a second caller could take a newer snapshot and write it
    // while the first is still writing an older one, which then lands last.
    std::lock_guard<std::mutex> writing(fWriteMutex);
    PlistValue toWrite;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // Having nothing to write counts as success, even for a store whose file could not be
        // read.
        if (fReadOnly || !fDirty)
            return true;
        if (fUnreadable) {
            NSLog("user defaults %s not written: the file on disk could not be read", fPath.c_str());
            if (why)
                *why = QStringLiteral("the settings file could not be read, so it is not replaced");
            return false;
        }
        toWrite = fStored;
        // Cleared together with the snapshot, under the same lock. A setObject during the write
        // below sets it again, so that change is picked up by the next synchronize. The write
        // itself runs without fMutex, so readers and setters need not wait for the disk.
        fDirty = false;
    }
    QString error;
    const std::vector<QByteArray> parts = Serialised(toWrite, &error);
    if (!parts.empty()) {
        std::string::size_type slash = fPath.rfind('/');
        if (slash != std::string::npos && slash > 0)
            MakeFolders(fPath.substr(0, slash));
        // The parts go to the file as they are, the small ones gathered
        // first: the whole text is never copied into one block.
        constexpr qsizetype kGathered = 64 * 1024;
        AtomicFileReplacement file(fPath);
        QByteArray gathered;
        gathered.reserve(kGathered);
        bool written = file.ok();
        for (const QByteArray& part : parts) {
            if (!written)
                break;
            // With 60000 bytes gathered, a part of 10000 would pass 65536, so the 60000 go out
            // first and the part starts a new batch.
            if (gathered.size() + part.size() > kGathered) {
                written = file.Write(gathered.constData(), std::size_t(gathered.size()));
                gathered.resize(0);
            }
            // Such a part can bypass the buffer without overtaking earlier ones: anything gathered
            // before it was flushed just above, since the sum exceeded the limit.
            if (part.size() >= kGathered)
                written = written && file.Write(part.constData(), std::size_t(part.size()));
            else
                gathered += part;
        }
        written = written && file.Write(gathered.constData(), std::size_t(gathered.size())) && file.Commit(0600);
        if (written)
            return true;
        error = QStringLiteral("cannot write %1: %2")
                    .arg(QString::fromStdString(fPath), QString::fromLocal8Bit(std::strerror(file.error())));
    }
    NSLog("user defaults not written: %s", error.toUtf8().constData());
    // Cuts after the last ": ", so "cannot write /a/b.plist: No space left on device" leaves the
    // system's message. Without a ": " lastIndexOf gives -1 and the whole text is kept.
    if (why) // the cause, without the path the log line holds
        *why = error.mid(error.lastIndexOf(QStringLiteral(": ")) + 1).trimmed();
    std::lock_guard<std::mutex> lock(fMutex);
    // The values are still only in memory, so the next synchronize has to try again.
    fDirty = true;
    return false;
}

// A null object is refused with false and does not remove the key. Without `synchronize`, true
// means only that the value was handed to the shared store, not that it is on disk.
bool WriteToMyUserDefaults(const PlistValue& object, const QString& key, bool synchronize)
{
    if (object.isNull() || key.isNull())
        return false;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(object, key);
    return !synchronize || defaults.synchronize();
}

PlistValue ReadFromMyUserDefaults(const QString& key)
{
    if (key.isNull())
        return {};
    return UserDefaults::standardUserDefaults().objectForKey(key);
}
