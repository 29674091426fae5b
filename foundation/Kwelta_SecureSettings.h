#pragma once
// The encrypted settings store: a dictionary of property-list values kept in
// a file that ordinary tools can neither read nor edit. The dictionary is
// written as an XML property list and enciphered (AES-128-CBC, CDSAHelpers.h)
// with a key derived from this installation's pass phrase and salt; each
// file holds a random IV followed by the ciphertext, nothing else.
//
// The pass phrase (32 lower-case hex digits) and salt (8 lower-case letters)
// are made at random on first use and kept, mode 0600, in the user's
// configuration folder ("<bundle id>.storekey"); they are never logged. A
// store written under another installation's key does not decipher here.
//
// Two ways of use:
// - per-file instances (initWithPath), each bound to a file of the caller;
// - one class-wide store for the whole process, kept in the user's data
//   folder (internalDataStorePath), written at once after every change.
//
// Store files are always enciphered: new ones get mode 0600, rewritten ones
// keep their mode, and every write is atomic. A file that exists but does
// not decipher into a dictionary is moved aside whole (UnreadableFiles.h)
// and the store starts empty; a file that cannot be read at all is left
// alone and not opened. Main thread for instances; the class-wide state is
// locked.

#include "system/PlistValue.h"

#include <QByteArray>
#include <QString>

#include <memory>

// An error as the store reports it (the domain is empty for none).
struct SecureSettingsError {
    QString domain;                 // "NSPOSIXErrorDomain", "errordomain", "NSCocoaErrorDomain"
    long code { 0 };
    QString localizedDescription;
    QString localizedFailureReason;
    bool isNull() const { return domain.isEmpty(); }
};

class Kwelta_SecureSettings {
public:
    // Opens the file at `path`: a file that deciphers into a dictionary is
    // read back (didRestoreFromPrevious); a missing or empty one, or one set
    // aside as unreadable, is replaced by an empty enciphered store at once.
    // Null, with the class lastError set, when the file cannot be read or
    // written or the installation key cannot be had.
    static std::unique_ptr<Kwelta_SecureSettings> initWithPath(const QString& path);
    // For looking a file up: opens an existing file that deciphers into a
    // dictionary, and never creates, moves or rewrites anything while
    // opening. Null for a missing or unreadable file.
    static std::unique_ptr<Kwelta_SecureSettings> openExistingWithPath(const QString& path);

    // dealloc: saves first when a change is unsaved.
    ~Kwelta_SecureSettings();
    Kwelta_SecureSettings(const Kwelta_SecureSettings&) = delete;
    Kwelta_SecureSettings& operator=(const Kwelta_SecureSettings&) = delete;

    // The value, or null. An instance without its own dictionary (the
    // shared instance) reads the class-wide store.
    PlistValue objectForKey(const QString& key) const;
    // Sets (a null value removes) and marks the store as needing a save;
    // nothing is written until save. Without its own dictionary: the class
    // operation, which writes at once.
    void setObject(const PlistValue& value, const QString& key);
    void removeObjectForKey(const QString& key);
    // Writes the enciphered dictionary atomically when something changed
    // since the last write. False without a dictionary, without a change,
    // or when enciphering or writing failed (lastError; the file keeps its
    // former contents).
    bool save();

    const PlistValue& dataStore() const { return fDataStore; }
    const QString& filePath() const { return fFilePath; }
    const SecureSettingsError& lastError() const { return fLastError; }
    bool didRestoreFromPrevious() const { return fDidRestoreFromPrevious; }
    bool needsSaving() const { return fNeedsSaving; }
    void setNeedsSaving(bool needsSaving) { fNeedsSaving = needsSaving; }

    // ---- The class-wide store ----
    // The shared instance (no file of its own).
    static Kwelta_SecureSettings* persistentSettings();
    // "<data folder>/VORL-X/<bundle id>-<hash of the id>".
    static QString internalDataStorePath();
    // The class-wide dictionary, read from its file on first use.
    static PlistValue internalDataStore();
    // Whether the class-wide dictionary is loaded now.
    static bool isInternalDataStoreLoaded();
    // Drops the loaded class-wide dictionary, so that its next use reads the
    // file again (after another program changed it).
    static void freeInstance();
    // Loads the class-wide store when needed; whether it was read back.
    static bool validatedFromPreviousSession();
    // Sets (a null value removes) and writes at once; false when the write
    // failed.
    static bool setObject(const PlistValue& value, const QString& key, SecureSettingsError* error);
    static bool removePersistentObjectForKey(const QString& key, SecureSettingsError* error = nullptr);
    static PlistValue objectForKey(const QString& key, SecureSettingsError* error);
    // Writes the class-wide store (when loaded), mode 0600.
    static bool saveSettingsOrError(SecureSettingsError* error);
    static bool saveSettings() { return saveSettingsOrError(nullptr); }
    // The error of the last failed initWithPath.
    static SecureSettingsError classLastError();

    // Enciphered XML of a property list; null on failure.
    static QByteArray encryptedDataForPropertyListObject(const PlistValue& plist);
    // The property list that the data deciphers to; null on failure.
    static PlistValue decryptedPropertyListObjectForData(const QByteArray& data);
    // Deciphers (decrypt true) or enciphers the data; null on failure or
    // for null data.
    static QByteArray securityProcessedDataForData(const QByteArray& data, bool decrypt);

    // Tests: the state of a fresh process (nothing loaded, no errors).
    static void resetForTesting();

private:
    Kwelta_SecureSettings() = default;

    PlistValue fDataStore;          // null for the shared instance
    bool fDidRestoreFromPrevious { false };
    bool fNeedsSaving { false };
    QString fFilePath;
    SecureSettingsError fLastError;
};
