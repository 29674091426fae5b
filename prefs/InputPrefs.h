#pragma once
// The input preference group: where the images of a sitting come from (a
// kind of image file or a camera), how new images are treated, how the hot
// folder and the camera application behave, and the student-id check of
// school photography. One global record is the current input preference;
// every subsystem reads it through getMyInputPrefs. Sets 2-10 of the input
// sets live in memory only (only their names are read elsewhere).
//
// Stored forms: the little-endian stream under "inputPref" (TInputPrefs),
// the big-endian 174-byte 'Pref' 5012 of the legacy preference file (the
// swap pair below), and the readable dictionary of the preference dump.

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
// A source choice of the input panel: the item of the file-type or camera
// list, the mode (1 "Event Imaging", 2 "Portrait Studio", 3 "Photo
// Proofing") and whether a camera's images come from its PC card.
struct tSource {
    SInt16 type { 0 };
    SInt16 mode { 0 };
    SInt16 usePCCard { 0 };
};

struct tInputPrefs {
    SInt16 input { 0 };          // input type 1-18
    SInt16 rotation { 0 };       // 1 = 270 degrees, 2 = 90 degrees, 3 = none
    SInt16 useThumbNails { 0 };
    OSType kind { 0 };           // 'file' or 'came'
    tSource cameraSource;
    tSource fileSource;
    SInt16 promptToSave { 0 };
    SInt16 camUseHiResPreview { 0 };
    SInt16 promptToRename { 0 };
    SInt16 promptForOrder { 0 };
    SInt16 fillInGaps4Numbering { 0 };
    TemplatePascalStr<32> dummyCameraName;
    SInt16 doAutoPreviewNewImage { 0 };
    SInt16 autoLaunchCameraApp { 0 };
    TemplatePascalStr<32> cameraAppName;
    SInt16 forceCameraAppToFront { 0 };
    SInt16 deleteHotFolderAtStartup { 0 };
    SInt16 deleteHotFolderOnReturnToMain { 0 };
    SInt16 autoLoadImageProperties { 0 }; // per-image property records 5000 are saved and loaded
    SInt16 enableCustomerOrderMode { 0 }; // school photography
    SInt16 deleteHotFolderDuringSitting { 0 };
    SInt16 cameraSearchOrder { 0 };
    SInt16 alwaysShowAllCustomers { 0 };
    SInt16 autoMarkNewImages { 0 };
    float dummyCameraDelay { 0 };         // seconds, 0-99.99
    SInt16 newUnmountCameraHotFolderMode { 0 };
    SInt16 doAutoPreviewNewImageToExtMon { 0 };
    SInt16 currentInputPref { 0 };        // set number 1-10
    TemplatePascalStr<32> currentInputName;
    SInt16 useMetaData4Rotation { 0 };
    SInt16 deleteImagesInHotFolderImmediately { 0 };
    SInt16 doNotOpenUpCustomerOrderWindow { 0 };
    SInt16 hotFolderAppMode { 0 };
    SInt16 enableValidation { 0 };
    SInt16 numberOfDigits { 0 };          // digits of a valid student id
    SInt16 bringVorlToFrontOnDisconnect { 0 };

    tInputPrefs() = default;
    tInputPrefs(const tInputPrefs&) = default;
    tInputPrefs& operator=(const tInputPrefs&) = default;
};
#pragma pack(pop)

static_assert(sizeof(tSource) == 6);
static_assert(sizeof(tInputPrefs) == 174);
static_assert(offsetof(tInputPrefs, kind) == 6 && offsetof(tInputPrefs, cameraSource) == 10
              && offsetof(tInputPrefs, fileSource) == 16 && offsetof(tInputPrefs, dummyCameraName) == 32
              && offsetof(tInputPrefs, doAutoPreviewNewImage) == 64 && offsetof(tInputPrefs, cameraAppName) == 68
              && offsetof(tInputPrefs, forceCameraAppToFront) == 100
              && offsetof(tInputPrefs, dummyCameraDelay) == 118 && offsetof(tInputPrefs, currentInputName) == 128
              && offsetof(tInputPrefs, useMetaData4Rotation) == 160 && offsetof(tInputPrefs, numberOfDigits) == 170);

inline constexpr OSType kInputKindFile = MakeOSType("file");
inline constexpr OSType kInputKindCamera = MakeOSType("came");

// The current record; never null.
tInputPrefs* getMyInputPrefs();
// Input set `n` (1-10): the current record for 1, else the set kept in memory.
tInputPrefs* getNewInputPrefs(short n);

// Zeroes the record and sets the factory values: 0 for a null record, else 1.
short setMyInputPrefToFactoryDefaults(tInputPrefs* prefs);
// Repairs a record in place (a null one is ignored).
void validateInputPrefs(tInputPrefs* prefs);

// The input type of a choice of the file-type or camera list; -1 for any
// other type. A camera choice of type 8 (a camera's memory card) marks the
// current record's hot folder as one that is unmounted after import.
short translateFileSourceToInput(const tSource* source);
short translateCameraSourceToInput(const tSource* source);

// File to host (swap_) and host to file (swapFromHost_) of the legacy
// resource form; the fields at 160, 166, 168, 170 and 172 stay as they lie.
void swap_MytSource(tSource& source, bool flag);
void swapFromHost_MytSource(tSource& source, bool flag);
void swap_MyInputPrefs(tInputPrefs& prefs, bool flag);
void swapFromHost_MyInputPrefs(tInputPrefs& prefs, bool flag);

// The record as a dictionary for the readable preference dump; a null value
// for a null record.
PlistValue myConvertInputPrefsToDictionary(const tInputPrefs* prefs);

// The writer object of "inputPref", on the current record. A stream that
// ends early (or a string longer than its field) ends the reading; the
// fields not reached keep their values.
class TInputPrefs : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteInputPref(bool synchronize);
void myReadInputPrefs();

// Uses the Kodak camera directly (input 7, camera Kodak without PC card) and
// saves all preferences.
void setInputToKodakDirectConnect();

// True when sittings are customer-order (school photography) sittings.
bool IsSchoolPhotographyMode();

// Registers the capture subsystem's groups with the preference store.
void RegisterCapturePreferenceGroups();
