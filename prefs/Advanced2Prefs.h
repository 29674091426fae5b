#pragma once
// Three preference groups of the store with their writer objects:
// - advanced 2 (`tAdvanced2Prefs`, "advanced2Prefs"): switches of the print
//   and sitting workflow, the production-station settings (master server
//   folder, station number, server address), image blur for background
//   prints and a timed automatic package print;
// - the Kestrovane edition (`tKestrovanePrefs`, "kestrovanePrefs"):
//   automatic printing when an image is shown, the overlay file of the
//   external monitor and the ferrotab prefixes of pass prints;
// - video (`tVideoPrefs`, "videoPrefs"): movie files in deliveries and for
//   the spooler application.
// The advanced-2 and edition records are not reset before a reading of all
// preferences, so they are built with their factory values at program start.
// A stored value that ends early or holds a string longer than its field
// ends the reading of the group quietly at that item.

#include "foundation/FileIdentity.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tAdvanced2Prefs {
    SInt16 enableMutipleCKPrintMode { 0 };       // 'mult'
    SInt16 advanceToNextUnprocessed { 0 };       // 'nxun'
    SInt16 doNewStuff { 0 };                     // 'nwst'
    tFolderFSSpec masterServerFolder;            // 'fldr', 'volu', 'serv'
    SInt16 computerStation { 0 };                // 'coms', from 1
    CStr255_AC ipAddress;                        // 'ipad'
    SInt16 wexoStuff { 0 };                      // 'wexo'
    SInt16 openStandardFilesForHVQuinteloVersion { 0 }; // 'opst'
    SInt16 enableBlur { 0 };                     // 'blur'
    float blurRadius { 0.0f };                   // 'radi', 0.0-100.0
    SInt16 enableTimerMode { 0 };                // 'entm'
    SInt16 timerSeconds { 0 };                   // 'secs'
    SInt16 timerPackage { 0 };                   // 'pack'
    SInt16 newCustomerOrderMultipleScanMode { 0 }; // 'mtgm'
    CStr255_AC apisString;                       // 'apis'
    UInt8 reserved[234] {};
};
static_assert(sizeof(tAdvanced2Prefs) == 1134);
static_assert(offsetof(tAdvanced2Prefs, masterServerFolder) == 6);
static_assert(offsetof(tAdvanced2Prefs, computerStation) == 368);
static_assert(offsetof(tAdvanced2Prefs, ipAddress) == 370);
static_assert(offsetof(tAdvanced2Prefs, wexoStuff) == 626);
static_assert(offsetof(tAdvanced2Prefs, blurRadius) == 632);
static_assert(offsetof(tAdvanced2Prefs, enableTimerMode) == 636);
static_assert(offsetof(tAdvanced2Prefs, newCustomerOrderMultipleScanMode) == 642);
static_assert(offsetof(tAdvanced2Prefs, apisString) == 644);
static_assert(offsetof(tAdvanced2Prefs, reserved) == 900);

struct tKestrovanePrefs {
    SInt16 autoPrintCanvasMode { 0 };     // 'dem0'
    SInt16 autoPrintPackageMode { 0 };    // 'dem1'
    SInt16 orientation1Package { 0 };     // 'chc1'
    SInt16 otherOrientationPackage { 0 }; // 'chc2'
    SInt16 demOption4 { 0 };              // 'dem4' .. 'dem7'
    SInt16 demOption5 { 0 };
    SInt16 demOption6 { 0 };
    SInt16 demOption7 { 0 };
    FSSpec overlayFile {};                // 'file', 'chng'
    CStr63_AC ferrotabprefixes;           // 'fepr'
    UInt8 reserved[374] {};
};
static_assert(sizeof(tKestrovanePrefs) == 524);
static_assert(offsetof(tKestrovanePrefs, overlayFile) == 16);
static_assert(offsetof(tKestrovanePrefs, ferrotabprefixes) == 86);
static_assert(offsetof(tKestrovanePrefs, reserved) == 150);

struct tVideoPrefs {
    SInt16 mergeVideo { 0 };               // 'mrge'
    SInt16 enableProcessorVideoCopy { 0 }; // 'vico'
    UInt8 reserved[1022] {};
};
static_assert(sizeof(tVideoPrefs) == 1026);
#pragma pack(pop)

tAdvanced2Prefs* getMyAdvanced2Prefs();
tKestrovanePrefs* getMyKestrovanePrefs();
tVideoPrefs* getMyVideoPrefs();

// Factory values; false (and nothing done) for a null record. The advanced-2
// function clears the whole record first; the edition function sets only its
// eight switches and package numbers, the video function its two switches.
bool setMyAdvanced2PrefToFactoryDefaults(tAdvanced2Prefs* prefs);
bool setMyKestrovanePrefToFactoryDefaults(tKestrovanePrefs* prefs);
bool setMyVideoPrefToFactoryDefaults(tVideoPrefs* prefs);

// After every reading: the master server folder's alias id is 4558.
void validateMyAdvanced2Prefs(tAdvanced2Prefs* prefs);

// For the readable preference dump; a null value for a null record.
PlistValue myConvertAdvancedPrefs(tAdvanced2Prefs* prefs);
PlistValue myConvertVideoPrefs(tVideoPrefs* prefs);

// Writer objects on the global records.
class TAdvancedPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

class TKestrovanePref : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

class TVideoPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteAdvanced2Pref(bool synchronize);
void myReadAdvanced2Pref();
void myWriteVideoPref(bool synchronize);
void myReadVideoPref();
void myWriteKestrovanePref(bool synchronize);
void myReadKestrovanePref();

// Registers the three groups with the store.
void RegisterAdvanced2PreferenceGroups();
