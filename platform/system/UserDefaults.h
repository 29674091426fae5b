#pragma once
// The application's user defaults: one dictionary of values per
// application, kept as an XML property list at
// "$XDG_CONFIG_HOME/<bundle id>.plist" (mode 0600, replaced atomically).
// Values set here stay in memory until `synchronize` writes them. Values
// registered with `registerDefaults` (the factory values) are read after the
// stored ones and are never written. Other applications' defaults can be
// opened read-only as suites.

#include "system/PlistValue.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The folder of the defaults files: $XDG_CONFIG_HOME, else "~/.config".
std::string UserDefaultsFolder();

class UserDefaults {
public:
    // The application's own defaults, read from disk on first use.
    static UserDefaults& standardUserDefaults();
    // Forgets the instance without writing it, as if the process ended; the
    // next `standardUserDefaults` reads the file again (tests).
    static void resetStandardUserDefaults();

    // Another application's defaults, "$XDG_CONFIG_HOME/<suiteId>.plist",
    // read now and never written. nullptr when the id cannot name a file.
    static std::unique_ptr<UserDefaults> openReadOnlySuite(const QString& suiteId);

    // The stored value, else the registered one, else a null value.
    PlistValue objectForKey(const QString& key) const;
    // Stores `value` (a null value removes the key); ignored by read-only
    // suites.
    void setObject(const PlistValue& value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Adds `dictionary`'s keys to the registration domain.
    void registerDefaults(const PlistValue& dictionary);

    // Registered values overlaid with the stored ones.
    PlistValue dictionaryRepresentation() const;
    // The stored values only: what `synchronize` writes.
    PlistValue persistentDomain() const;

    // Writes the stored values when any was set since the last write (set
    // again to the same value included: the file is written anew, its time
    // that of the last save). False when the file could not be written, or
    // when the file on disk could not be read at start (it is never
    // replaced by values that did not come from it); `error`,
    // when given, then says why (the system's words for the cause, e.g. "No
    // space left on device"). Values not written stay to be written by the
    // next call.
    bool synchronize(QString* error = nullptr);

    const std::string& path() const { return fPath; }
    // Where a file that could not be parsed was kept when these defaults were
    // read (they then started empty); empty when none was.
    const std::string& keptAside() const { return fKeptAside; }
    // The file exists but could not be read: nothing is written over it.
    bool unreadable() const { return fUnreadable; }

    ~UserDefaults();

private:
    UserDefaults(std::string path, bool readOnly);
    void Load();
    // The file's bytes for `values` (ToXml's) in parts, each key's part
    // serialised again only when its value differs from the one last
    // serialised; none when `values` cannot be written.
    std::vector<QByteArray> Serialised(const PlistValue& values, QString* error);

    std::string fPath;
    bool fReadOnly { false };
    bool fDirty { false };
    bool fUnreadable { false }; // the file exists but could not be read
    std::string fKeptAside;
    mutable std::mutex fMutex;
    // Held across taking the snapshot and writing it, so that writes reach
    // the file in the order their snapshots were taken.
    std::mutex fWriteMutex;
    // Under fWriteMutex: each key's part of the file as last serialised, with
    // the value it was serialised from, and the text before and after the
    // parts.
    struct SerialisedEntry {
        PlistValue value;
        QByteArray xml;
    };
    std::unordered_map<QString, SerialisedEntry> fSerialised;
    QByteArray fXmlHead;
    QByteArray fXmlTail;
    PlistValue fStored { PlistValue::Dictionary() };
    PlistValue fRegistered { PlistValue::Dictionary() };
};

// The bundle identifier that names the defaults file (CFBundleIdentifier of
// Info.plist; a fixed id when Info.plist has none that can name a file).
QString UserDefaultsDomainName();

// Stores `object` under `key` in the standard user defaults, replacing any
// value, and writes the defaults to disk at once when `synchronize` is true.
// Does nothing when `object` is null or `key` is a null string. False when
// nothing was stored, or when the defaults were to be written to disk and
// could not be.
bool WriteToMyUserDefaults(const PlistValue& object, const QString& key, bool synchronize);

// The value stored (or registered) under `key`; a null value when `key` is a
// null string or nothing is there.
PlistValue ReadFromMyUserDefaults(const QString& key);
