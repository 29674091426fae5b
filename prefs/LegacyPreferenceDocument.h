#pragma once
// The legacy preference document: the resource preference file of earlier
// versions, kept in "Vorl Preferences" of the system Preferences folder and
// opened by a document that a preference behaviour owns. The behaviour makes
// itself the preference manager; GetPreferenceFile finds the file through
// it. Beside the document: loading another preference file chosen by the
// operator, the backup copy made before an older file is converted, and the
// system printer's settings file.

#include "prefs/LegacyPreferences.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"
#include "framework/Behavior.h"
#include "framework/Document.h"

#include <memory>

class CFileStream_AC;
class TFile;
class TPreferenceBehavior;

class TPreferenceDocument : public TDocument {
public:
    TPreferenceDocument() = default;
    ~TPreferenceDocument() override;

    // Opens the legacy preference file, creating it (filled from the
    // previous version's file beside the application) when it does not
    // exist. False when the file could not be opened or made; the caller
    // then frees the document.
    bool IPreferenceDocument(TPreferenceBehavior* behavior);

    void DoInitialState();
    void ReadDocument(bool forPrinting);
    void SaveDocument(long saveType);
    void DoSetupMenus() override;

    TPreferences* GetPreferences() const { return fPreferences.get(); }
    TPreferences* DoMakePreferences();

    // Copies both forks of "VORL-X v12 Prefs" beside the application over
    // `toFile` and reads the document again; -1 when there is no such file.
    short CopyFromPackagePrefFile(TFile* toFile);
    short CopyFromOldPrefFile(TFile* toFile); // always 0

private:
    TPreferenceBehavior* fBehavior { nullptr };
    std::unique_ptr<CFileStream_AC> fStream;
    std::unique_ptr<TPreferences> fPreferences;
};

// The behaviour is also streamable, so that the class registry can make it
// by name.
class TPreferenceBehavior : public TBehavior, public MStreamable_AC {
public:
    // Becomes the preference manager and makes its document; without a
    // document when the file could not be opened.
    TPreferenceBehavior();
    ~TPreferenceBehavior() override;

    // A copy is a behaviour of its own: not attached to an owner, without a
    // document, and not the preference manager.
    TPreferenceBehavior* Clone() const override { return new TPreferenceBehavior(*this); }

    virtual TPreferenceDocument* GetPreferenceDocument() const { return fPreferenceDocument.get(); }
    virtual TPreferenceDocument* DoMakePreferenceDocument();
    virtual TPreferences* DoMakePreferences();
    virtual TPreferences* GetPreferences() const;

protected:
    TPreferenceBehavior(const TPreferenceBehavior& other);
    void MakeDocument();

private:
    std::unique_ptr<TPreferenceDocument> fPreferenceDocument;
};

class TVorl1000PrefBehavior : public TPreferenceBehavior {
public:
    TVorl1000PrefBehavior() = default;
    TVorl1000PrefBehavior* Clone() const override { return new TVorl1000PrefBehavior(*this); }
    TPreferences* DoMakePreferences() override;

protected:
    TVorl1000PrefBehavior(const TVorl1000PrefBehavior& other) = default;
};

extern const char* const ClassName_TVorl1000PrefBehavior;
MStreamable_AC* _DefaultConstructor_TVorl1000PrefBehavior();

// The last preference behaviour created; nullptr before.
TPreferenceBehavior*& pPreferenceManagerRef();

// The legacy preference file of the preference manager's document; nullptr
// when there is no manager or it has no document.
TFile* GetPreferenceFile();

// The system printer's settings file (created on disk when missing, not
// opened); the caller owns it.
TFile* GetChooserPrinterPrefFile();

// Lets the operator choose a preference file and copies its resources over
// the legacy preference file; false when nothing was copied.
bool myLoadNewPrefFileWithNewCopyAllResource(OSType creator);

// Copies the legacy preference file to "Vorl Preferences:<name>" when no
// file of that name exists there.
void myDuplicateResFile(TemplatePascalStr<32> name);

