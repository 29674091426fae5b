/*
 * Keeps property-list dictionaries in enciphered files, either one per instance or one shared by
 * the whole process. Reads go from ReadStoreFile through decryptedPropertyListObjectForData, and
 * writes go from WriteStoreFile through encryptedDataForPropertyListObject; both meet in
 * securityProcessedDataForData, which loads the installation key and derives the cipher key anew
 * on each call. An instance with a null fDataStore forwards its reads and changes to the
 * class-wide dictionary. That dictionary and its flags are globals under gClassMutex, loaded on
 * first use and written back within the call that changes them. Instance changes stay in memory
 * until save or the destructor writes them.
 */
#include "foundation/Kwelta_SecureSettings.h"

#include "foundation/CDSAHelpers.h"
#include "foundation/UnreadableFiles.h"

#include "base/AtomicFile.h"
#include "base/WholeFile.h"
#include "files/Folders.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr mode_t kStoreFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr unsigned kKeySizeInBits = 128;
// 32 hex digits of 4 bits each carry 128 bits, as many as the derived key. ReadInstallationKey
// checks both lengths exactly, so changing either makes existing key files read as damaged.
constexpr std::size_t kPassPhraseLength = 32; // lower-case hex digits
constexpr std::size_t kSaltLength = 8;        // lower-case letters
constexpr const char* kFallbackBundleID = "com.vorl.vorlx";
constexpr const char* kPOSIXDomain = "NSPOSIXErrorDomain";

// ---- The class-wide state -------------------------------------------------

std::mutex gClassMutex;
// Guarded by gClassMutex, like the rest of this state. The mutex is not recursive: functions
// ending in Locked expect it to be held and must not take it again.
bool g_storeLoaded = false;
// Null while nothing is loaded and a dictionary afterwards, even when the file was missing or
// unreadable.
PlistValue g_mutablePersistentDict;
std::unique_ptr<Kwelta_SecureSettings> g_sharedInstance;
bool g_didRestoreFromPrevious = false;
bool g_storeUnreadable = false; // its file exists but could not be read: never overwritten
// Set by a failed initWithPath only. A later success does not clear it, so it means something only
// after a null result.
SecureSettingsError g_lastError;

SecureSettingsError PosixError(int error)
{
    return { kPOSIXDomain, error, QString::fromLocal8Bit(std::strerror(error)), {} };
}

// The code is 0, but the error still counts as one, because isNull looks at the domain alone.
SecureSettingsError InternalError()
{
    return { "errordomain", 0, "internal data failure",
             "internal failure: persistent settings not a dictionary-class object" };
}

// The id is part of the names of both the key file and the class-wide store. Under another id the
// program would use another key, and stores written before would not decipher.
std::string BundleID()
{
    const std::string id = GetBundleInfoString("CFBundleIdentifier");
    return id.empty() ? kFallbackBundleID : id;
}

// The user's standard folder of `type`, made (0700) when missing; empty when
// it cannot be had.
std::string UserFolder(OSType type)
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (FindFolder(kUserDomain, type, kCreateFolder, &vRefNum, &dirID) != noErr)
        return {};
    return StandardFolderPath(type);
}

// ---- This installation's key material --------------------------------------

struct InstallationKey {
    std::string passPhrase;
    std::string salt;
    ~InstallationKey()
    {
        OPENSSL_cleanse(passPhrase.data(), passPhrase.size());
        OPENSSL_cleanse(salt.data(), salt.size());
    }
};

std::string InstallationKeyPath()
{
    return StandardFolderPath(kPreferencesFolderType) + "/" + BundleID() + ".storekey";
}

std::string InternalDataStoreFolder()
{
    return StandardFolderPath(kApplicationSupportFolderType) + "/VORL-X";
}

// The length is compared first, so an empty text fails for a non-zero length although it holds no
// foreign character.
bool AllOf(const std::string& text, std::size_t length, const char* alphabet)
{
    return text.size() == length && text.find_first_not_of(alphabet) == std::string::npos;
}

// Reads the key file: 0, ENOENT, or another error (the file is damaged or
// cannot be read).
int ReadInstallationKey(const std::string& path, InstallationKey& key)
{
    QByteArray text;
    if (const int error = ReadWholeFile(path, 4096, text))
        return error;
    // The raw text holds the pass phrase, so it is wiped as soon as it is parsed, before any check
    // can return.
    const PlistValue plist = PlistValue::FromXml(text);
    OPENSSL_cleanse(text.data(), std::size_t(text.size()));
    key.passPhrase = plist.value("passPhrase").toString().toStdString();
    key.salt = plist.value("salt").toString().toStdString();
    // A missing or altered entry ends here as EINVAL, which is kept apart from ENOENT so that
    // LoadInstallationKey does not replace a damaged file.
    if (!AllOf(key.passPhrase, kPassPhraseLength, "0123456789abcdef") || !AllOf(key.salt, kSaltLength, "abcdefghijklmnopqrstuvwxyz"))
        return EINVAL;
    return 0;
}

// Fills `out` with characters picked by random bytes modulo the alphabet's size. The size must be
// 1 to 256 and match the alphabet. On false, `out` may be partly filled and must not be used.
bool RandomText(std::string& out, std::size_t length, const char* alphabet, unsigned alphabetSize)
{
    std::vector<unsigned char> bytes(length);
    if (RAND_bytes(bytes.data(), int(length)) != 1)
        return false;
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Bytes above the largest multiple of the alphabet's size are drawn
        // again, so that every character is equally likely.
        unsigned char b = bytes[i];
        // For 26 letters, 256 % 26 is 22, so bytes from 234 up are redrawn and the 234 left give
        // each letter 9 values. For 16 digits the remainder is 0, the limit is 256 and no byte is
        // redrawn.
        while (b >= 256 - 256 % alphabetSize) {
            if (RAND_bytes(&b, 1) != 1)
                return false;
        }
        out[i] = alphabet[b % alphabetSize];
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return true;
}

// Creates the key file unless another process was first: the new file is
// written privately and linked into place, which fails when one exists.
int CreateInstallationKey(const std::string& path)
{
    const std::string folder = UserFolder(kPreferencesFolderType);
    if (folder.empty())
        return ENOTDIR;
    InstallationKey key;
    if (!RandomText(key.passPhrase, kPassPhraseLength, "0123456789abcdef", 16)
        || !RandomText(key.salt, kSaltLength, "abcdefghijklmnopqrstuvwxyz", 26))
        return EIO;
    PlistValue plist = PlistValue::Dictionary();
    plist.insert("passPhrase", QString::fromStdString(key.passPhrase));
    plist.insert("salt", QString::fromStdString(key.salt));
    QByteArray xml = plist.ToXml();
    // The temporary file is made in the preferences folder, beside the final name, because a hard
    // link cannot cross file systems.
    std::string temporary = folder + "/.storekey.XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    int error = 0;
    // The contents are flushed before the link is made, so the final name does not appear on a
    // half-written key. A short write counts as a failure.
    if (::fchmod(fd, kStoreFileMode) != 0 || ::write(fd, xml.constData(), std::size_t(xml.size())) != xml.size()
        || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    ::close(fd);
    OPENSSL_cleanse(xml.data(), std::size_t(xml.size()));
    // EEXIST means another process won the race. That is a success: the key made here is dropped,
    // and the caller reads the winner's file, so both processes use the same key.
    if (!error && ::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST)
        error = errno;
    ::unlink(temporary.c_str());
    return error;
}

// This installation's pass phrase and salt, made on first use.
bool LoadInstallationKey(InstallationKey& key)
{
    const std::string path = InstallationKeyPath();
    int error = ReadInstallationKey(path, key);
    // Only a missing file leads to a new key. Replacing a damaged or unreadable one would make the
    // stores enciphered under it undecipherable for good.
    if (error == ENOENT) {
        if (const int created = CreateInstallationKey(path)) {
            NSLog("the settings store's key could not be made in \"%s\": %s", path.c_str(), std::strerror(created));
            return false;
        }
        // Read back from disk instead of using the new key directly, because the file may be the
        // one another process linked first.
        error = ReadInstallationKey(path, key);
    }
    if (error) {
        NSLog("the settings store's key \"%s\" cannot be used: %s", path.c_str(),
              error == EINVAL ? "damaged" : std::strerror(error));
        return false;
    }
    return true;
}

// Makes the key file when it is missing, so a true result also means that the file now exists.
// Callers use it to tell a missing key from a damaged store, since both make deciphering fail.
bool InstallationKeyAvailable()
{
    InstallationKey key;
    return LoadInstallationKey(key);
}

// ---- Store files --------------------------------------------------------------

// Enciphers and writes `plist` atomically with `mode`.
bool WriteStoreFile(const QString& path, const PlistValue& plist, mode_t mode, SecureSettingsError& error)
{
    const QByteArray data = Kwelta_SecureSettings::encryptedDataForPropertyListObject(plist);
    // Any failure to encipher arrives here as null, including a key that cannot be had, and is
    // reported as the internal error. The file is not touched in that case.
    if (data.isNull()) {
        error = InternalError();
        return false;
    }
    int writeError = 0;
    if (!WriteFileAtomically(path.toStdString(), data.constData(), std::size_t(data.size()), mode, &writeError)) {
        error = PosixError(writeError);
        return false;
    }
    return true;
}

// The mode an existing file keeps, else that of a new store file.
mode_t ModeFor(const QString& path)
{
    struct stat st {};
    if (::stat(path.toStdString().c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return kStoreFileMode;
}

// Callers treat these differently: Missing and Empty may be written over, Undecipherable must
// first be moved aside, and Unreadable must be left as it is.
enum class StoreRead { Restored, Missing, Empty, Undecipherable, Unreadable };

// Sets `out` to a dictionary only for Restored. `error` is non-zero only for Missing and
// Unreadable.
StoreRead ReadStoreFile(const QString& path, PlistValue& out, int& error)
{
    QByteArray data;
    error = ReadWholeFile(path.toStdString(), PlistValue::kMaxFileBytes, data);
    if (error == ENOENT)
        return StoreRead::Missing;
    if (error)
        return StoreRead::Unreadable;
    if (data.isEmpty())
        return StoreRead::Empty;
    // A key that cannot be loaded also gives a null value here, and so Undecipherable. Callers
    // must check the key before they move the file.
    out = Kwelta_SecureSettings::decryptedPropertyListObjectForData(data);
    if (!out.isDictionary()) {
        out = {};
        return StoreRead::Undecipherable;
    }
    return StoreRead::Restored;
}

// The result is part of the class-wide store's file name, so the algorithm must stay as it is or
// existing stores are no longer found. The product wraps modulo 2^32, and unsigned bytes keep the
// result independent of char's signedness. For example, "a" gives 3826002220.
std::uint32_t StableHash(const std::string& text)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Loads the class-wide store (the class lock held).
void LoadInternalDataStoreLocked()
{
    if (g_storeLoaded)
        return;
    const QString path = Kwelta_SecureSettings::internalDataStorePath();
    NSLog("using persistent settings saved path \"%s\"", qUtf8Printable(path));
    PlistValue restored;
    int error = 0;
    g_storeUnreadable = false;
    g_didRestoreFromPrevious = false;
    switch (ReadStoreFile(path, restored, error)) {
    case StoreRead::Restored:
        g_mutablePersistentDict = restored;
        g_didRestoreFromPrevious = true;
        break;
    case StoreRead::Undecipherable:
        // The key is checked first: without it a good file looks undecipherable and must stay in
        // place. If the key is missing or the move fails, the flag blocks saving, so the file is
        // not overwritten.
        if (!InstallationKeyAvailable() || SetUnreadableFileAside(path.toStdString()).empty())
            g_storeUnreadable = true;
        g_mutablePersistentDict = PlistValue::Dictionary();
        break;
    case StoreRead::Unreadable:
        NSLog("persistent settings \"%s\" cannot be read: %s", qUtf8Printable(path), std::strerror(error));
        g_storeUnreadable = true;
        g_mutablePersistentDict = PlistValue::Dictionary();
        break;
    case StoreRead::Missing:
    case StoreRead::Empty:
        g_mutablePersistentDict = PlistValue::Dictionary();
        break;
    }
    // Set after a failed read too, so later calls use the empty dictionary and do not try the file
    // again until freeInstance or resetForTesting.
    g_storeLoaded = true;
}

// Writes the whole dictionary. When nothing is loaded it returns false and leaves `errorOut` as it
// was. After a failed write the change stays in memory, and the next successful save includes it.
bool SaveInternalDataStoreLocked(SecureSettingsError* errorOut)
{
    if (!g_storeLoaded)
        return false;
    SecureSettingsError error;
    if (g_storeUnreadable) {
        // Its file holds settings that could not be read: never replace them.
        error = PosixError(EIO);
    } else {
        const QString path = Kwelta_SecureSettings::internalDataStorePath();
        // UserFolder must come first, because mkdir makes only the last folder of a path. A folder
        // that already exists is fine.
        if (UserFolder(kApplicationSupportFolderType).empty()
            || (::mkdir(InternalDataStoreFolder().c_str(), kPrivateFolderMode) != 0 && errno != EEXIST))
            error = PosixError(errno ? errno : ENOTDIR);
        else if (WriteStoreFile(path, g_mutablePersistentDict, kStoreFileMode, error))
            return true;
    }
    if (errorOut)
        *errorOut = error;
    return false;
}

} // namespace

// ---- Instances -------------------------------------------------------------------

std::unique_ptr<Kwelta_SecureSettings> Kwelta_SecureSettings::initWithPath(const QString& path)
{
    // Takes the class lock itself, so initWithPath must not be called with that lock held.
    auto setFailure = [](const SecureSettingsError& error) {
        std::lock_guard lock(gClassMutex);
        g_lastError = error;
    };
    if (path.isEmpty()) {
        setFailure(PosixError(ENOENT));
        return nullptr;
    }
    // Without this installation's key nothing can be read or written, and a
    // good file must not be taken for an unreadable one.
    if (!InstallationKeyAvailable()) {
        setFailure(PosixError(EACCES));
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<Kwelta_SecureSettings> store(new Kwelta_SecureSettings);
    store->fFilePath = path;
    PlistValue restored;
    int error = 0;
    mode_t mode = kStoreFileMode;
    switch (ReadStoreFile(path, restored, error)) {
    case StoreRead::Restored:
        store->fDataStore = restored;
        store->fDidRestoreFromPrevious = true;
        return store;
    case StoreRead::Unreadable:
        NSLog("settings store \"%s\" cannot be read: %s", qUtf8Printable(path), std::strerror(error));
        setFailure(PosixError(error));
        return nullptr;
    case StoreRead::Undecipherable:
        // The file must be out of the way before the empty store is written below. If it cannot be
        // moved, opening fails and the old contents stay.
        if (SetUnreadableFileAside(path.toStdString(), &error).empty()) {
            setFailure(PosixError(error));
            return nullptr;
        }
        break;
    case StoreRead::Empty:
        // Only an empty file is rewritten in place, so only here is there a mode to keep. In the
        // other cases that go on, the path is free and 0600 applies.
        mode = ModeFor(path);
        break;
    case StoreRead::Missing:
        break;
    }
    store->fDataStore = PlistValue::Dictionary();
    SecureSettingsError writeError;
    // Writing at once shows an unwritable path now and not at the first save. File and memory then
    // agree, so fNeedsSaving stays false.
    if (!WriteStoreFile(path, store->fDataStore, mode, writeError)) {
        setFailure(writeError);
        return nullptr;
    }
    return store;
}

// Unlike initWithPath, a failure here does not set the class error.
std::unique_ptr<Kwelta_SecureSettings> Kwelta_SecureSettings::openExistingWithPath(const QString& path)
{
    PlistValue restored;
    int error = 0;
    if (path.isEmpty() || ReadStoreFile(path, restored, error) != StoreRead::Restored)
        return nullptr;
    std::unique_ptr<Kwelta_SecureSettings> store(new Kwelta_SecureSettings);
    store->fFilePath = path;
    store->fDataStore = restored;
    store->fDidRestoreFromPrevious = true;
    return store;
}

Kwelta_SecureSettings::~Kwelta_SecureSettings()
{
    // The result is dropped, so a caller that must know whether the data reached the disk has to
    // call save before destroying the instance.
    if (fNeedsSaving)
        save();
}

PlistValue Kwelta_SecureSettings::objectForKey(const QString& key) const
{
    // A null dictionary marks the shared instance. The two-argument call picks the static
    // overload, which takes the class lock; an instance with its own dictionary takes no lock.
    if (fDataStore.isNull())
        return objectForKey(key, nullptr);
    return fDataStore.value(key);
}

void Kwelta_SecureSettings::setObject(const PlistValue& value, const QString& key)
{
    if (fDataStore.isNull()) {
        setObject(value, key, nullptr);
        return;
    }
    fDataStore.insert(key, value);
    fNeedsSaving = true;
}

void Kwelta_SecureSettings::removeObjectForKey(const QString& key)
{
    if (fDataStore.isNull()) {
        removePersistentObjectForKey(key);
        return;
    }
    fDataStore.remove(key);
    fNeedsSaving = true;
}

bool Kwelta_SecureSettings::save()
{
    if (fDataStore.isNull()) {
        NSLog("%p-save => self.privateDataStore is NIL...", static_cast<void*>(this));
        return false;
    }
    // False here means that there was nothing to write, not that writing failed.
    if (!fNeedsSaving)
        return false;
    SecureSettingsError error;
    if (!WriteStoreFile(fFilePath, fDataStore, ModeFor(fFilePath), error)) {
        fLastError = error;
        return false;
    }
    // Cleared only after a successful write, so a failed save can be repeated and the destructor
    // tries once more.
    fNeedsSaving = false;
    return true;
}

// ---- The class-wide store ---------------------------------------------------------

Kwelta_SecureSettings* Kwelta_SecureSettings::persistentSettings()
{
    std::lock_guard lock(gClassMutex);
    if (!g_sharedInstance)
        g_sharedInstance.reset(new Kwelta_SecureSettings);
    return g_sharedInstance.get();
}

QString Kwelta_SecureSettings::internalDataStorePath()
{
    const std::string id = BundleID();
    return QString::fromStdString(InternalDataStoreFolder() + "/" + id + "-" + std::to_string(StableHash(id)));
}

PlistValue Kwelta_SecureSettings::internalDataStore()
{
    std::lock_guard lock(gClassMutex);
    LoadInternalDataStoreLocked();
    return g_mutablePersistentDict;
}

bool Kwelta_SecureSettings::isInternalDataStoreLoaded()
{
    std::lock_guard lock(gClassMutex);
    return g_storeLoaded;
}

// Nothing is saved first, so changes whose write failed are lost. Clearing g_storeUnreadable lets
// the next load judge the file afresh.
void Kwelta_SecureSettings::freeInstance()
{
    std::lock_guard lock(gClassMutex);
    g_storeLoaded = false;
    g_mutablePersistentDict = {};
    g_didRestoreFromPrevious = false;
    g_storeUnreadable = false;
}

bool Kwelta_SecureSettings::validatedFromPreviousSession()
{
    std::lock_guard lock(gClassMutex);
    LoadInternalDataStoreLocked();
    return g_didRestoreFromPrevious;
}

// Load, change and save happen under one lock, so no other thread's change can fall between them.
// On false the new value is still in memory and is what objectForKey returns.
bool Kwelta_SecureSettings::setObject(const PlistValue& value, const QString& key, SecureSettingsError* error)
{
    std::lock_guard lock(gClassMutex);
    LoadInternalDataStoreLocked();
    g_mutablePersistentDict.insert(key, value);
    return SaveInternalDataStoreLocked(error);
}

// Writes the file even when the key was not present.
bool Kwelta_SecureSettings::removePersistentObjectForKey(const QString& key, SecureSettingsError* error)
{
    std::lock_guard lock(gClassMutex);
    LoadInternalDataStoreLocked();
    g_mutablePersistentDict.remove(key);
    return SaveInternalDataStoreLocked(error);
}

PlistValue Kwelta_SecureSettings::objectForKey(const QString& key, SecureSettingsError*)
{
    std::lock_guard lock(gClassMutex);
    LoadInternalDataStoreLocked();
    return g_mutablePersistentDict.value(key);
}

// Does not load the store: before the first use, or after freeInstance, it returns false and
// writes nothing.
bool Kwelta_SecureSettings::saveSettingsOrError(SecureSettingsError* error)
{
    std::lock_guard lock(gClassMutex);
    return SaveInternalDataStoreLocked(error);
}

SecureSettingsError Kwelta_SecureSettings::classLastError()
{
    std::lock_guard lock(gClassMutex);
    return g_lastError;
}

void Kwelta_SecureSettings::resetForTesting()
{
    std::lock_guard lock(gClassMutex);
    g_storeLoaded = false;
    g_mutablePersistentDict = {};
    g_sharedInstance.reset();
    g_didRestoreFromPrevious = false;
    g_storeUnreadable = false;
    g_lastError = {};
}

// ---- Enciphering -------------------------------------------------------------------

QByteArray Kwelta_SecureSettings::encryptedDataForPropertyListObject(const PlistValue& plist)
{
    if (plist.isNull())
        return {};
    QByteArray xml = plist.ToXml();
    if (xml.isEmpty())
        return {};
    QByteArray cipher = securityProcessedDataForData(xml, false);
    // The plain XML holds the settings in clear, so it is wiped once enciphered. The decipher path
    // below does the same after parsing.
    OPENSSL_cleanse(xml.data(), std::size_t(xml.size()));
    return cipher;
}

PlistValue Kwelta_SecureSettings::decryptedPropertyListObjectForData(const QByteArray& data)
{
    QByteArray xml = securityProcessedDataForData(data, true);
    if (xml.isNull())
        return {};
    PlistValue plist = PlistValue::FromXml(xml);
    OPENSSL_cleanse(xml.data(), std::size_t(xml.size()));
    return plist;
}

QByteArray Kwelta_SecureSettings::securityProcessedDataForData(const QByteArray& data, bool decrypt)
{
    if (data.isNull())
        return {};
    cssm_key key;
    // Locking keeps the derived key out of swap. It is best effort: a refusal is logged and the
    // work goes on, and `locked` remembers whether to unlock.
    const bool locked = ::mlock(&key, sizeof key) == 0;
    if (!locked)
        NSLog("DEBUG: failed to lock key (%s);\n", std::strerror(errno));
    long csp = 0;
    const CSSM_RETURN attached = cdsaCspAttach(&csp);
    if (attached != CSSM_OK)
        fatal(19);
    QByteArray result;
    InstallationKey material;
    // `attached` is tested again so that nothing below uses the provider if fatal returns.
    // `material` wipes itself on leaving the function.
    if (attached == CSSM_OK && LoadInstallationKey(material)) {
        cssm_data salt { material.salt.size(), reinterpret_cast<std::uint8_t*>(material.salt.data()) };
        const CSSM_RETURN derived = cdsaDeriveKey(csp, material.passPhrase.data(), material.passPhrase.size(), &salt,
                                                  CSSM_ALGID_AES, kKeySizeInBits, &key);
        if (derived != CSSM_OK) {
            fatal(18);
        } else {
            cssm_data in { std::size_t(data.size()),
                           reinterpret_cast<std::uint8_t*>(const_cast<char*>(data.constData())) };
            cssm_data out;
            const CSSM_RETURN status = decrypt ? cdsaDecrypt(csp, &key, &in, &out) : cdsaEncrypt(csp, &key, &in, &out);
            if (status != CSSM_OK) {
                showErr(int(status));
            } else {
                // The bytes are copied before the output buffer is released. Deciphered output is
                // plain text in locked memory and needs cdsaFreeLockedData; ciphertext goes back
                // through appFree.
                result = QByteArray(reinterpret_cast<const char*>(out.Data), qsizetype(out.Length));
                if (decrypt) {
                    cdsaFreeLockedData(&out);
                } else {
                    appFree(out.Data);
                }
            }
        }
    }
    // The order matters: the key is released while its structure is intact and the provider still
    // attached, then wiped, and only then unlocked, so that it cannot be swapped out before it is
    // cleared.
    cdsaFreeKey(csp, &key);
    OPENSSL_cleanse(&key, sizeof key);
    if (locked)
        ::munlock(&key, sizeof key);
    if (attached == CSSM_OK)
        cdsaCspDetach(csp);
    return result;
}
