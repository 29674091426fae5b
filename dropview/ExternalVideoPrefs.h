#pragma once
// The external video monitors' preference group: whether new images go to
// the customer monitors, how they move along the row (or which monitor is
// asked for), whether they turn to suit a monitor, the monitors' names and
// background colour, and the four text stamps drawn over every image. One
// process-wide record, stored under "exernalVideoPrefs" (spelled so) by
// TExternalVideoPrefObject, kept raw as 'Pref' 5025 of the legacy
// preference file and exported under "externalVideoMonitorPrefs".
//
// The text stamp tMonitorStamp is shared with the slide show, which writes
// it in the same 154-byte stream form (WriteStamp / ReadStamp).

#include "foundation/tTextInfo.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

// What a stamp prints.
enum : SInt16 {
    kStampDate = 1,
    kStampTime = 2,
    kStampFileName = 3,
    kStampFolderName = 4,
    kStampPackageName = 5,
};

#pragma pack(push, 2)
struct tMonitorStamp {
    SInt16 use { 0 };               // 1: the stamp is drawn
    SInt16 relativeToMonitor { 0 }; // 1: along the monitor's edges, 0: along the image's
    tTextInfo textStyle;
    SInt16 type { 0 };          // kStampDate .. kStampPackageName
    SInt16 hideExtension { 0 }; // a file name is cut before its last '.'
    SInt16 rotation { 0 };      // 3 horizontal, 2 reads upward, 1 reads downward
    SInt16 alignToTop { 0 };
    unsigned char reserved[128] {};
};

struct tExternalVideoPrefStruct {
    SInt16 useExternalVideoMonitors { 0 };
    SInt16 doMatchOrientation { 0 };
    SInt16 doRotationMode { 0 };        // 1 anticlockwise, 2 clockwise, 3 never
    SInt16 doShiftImageDirection { 0 }; // 1 shift left, 2 shift right, 3 ask which monitor
    tMonitorStamp stamps[5];            // 1-4 drawn; 0 stored only
    Str255 labels[6] {};                // monitor names, 1-5
    SInt16 previewOnExternalMonitorsOnly { 0 };
    RGBColor backColor { 0, 0, 0 };
    unsigned char reserved[120] {};
};
#pragma pack(pop)

static_assert(sizeof(tMonitorStamp) == 154 && offsetof(tMonitorStamp, textStyle) == 4
              && offsetof(tMonitorStamp, type) == 18 && offsetof(tMonitorStamp, reserved) == 26);
static_assert(sizeof(tExternalVideoPrefStruct) == 2442 && offsetof(tExternalVideoPrefStruct, stamps) == 8
              && offsetof(tExternalVideoPrefStruct, labels) == 778
              && offsetof(tExternalVideoPrefStruct, previewOnExternalMonitorsOnly) == 2314
              && offsetof(tExternalVideoPrefStruct, backColor) == 2316
              && offsetof(tExternalVideoPrefStruct, reserved) == 2322);

// The process-wide record (gExternalVideoPrefStruct).
tExternalVideoPrefStruct* getMyExternalVideoPref();

// A stamp's factory values: unused, along the monitor's edges, black 12
// point in font 3, the file name, horizontal, not aligned to the top; its
// reserve zeroed and its hideExtension left as it is.
void setMonitorStampToFactoryDefaults(tMonitorStamp* stamp);
// A stamp's dictionary in the preference export (its reserve left out).
PlistValue myConvertMonitorStamp(const tMonitorStamp* stamp);

// The factory values (the reserved bytes zeroed, label 0 left as it is);
// false for a null record.
bool setMyExternalVideoPrefToFactoryDefaults(tExternalVideoPrefStruct* prefs);
// Nothing to repair: the panel repairs what it shows.
void validateExternalVideoPref(tExternalVideoPrefStruct* prefs);

// The export dictionary; a null value for a null record.
PlistValue myConvertExternalVideoMonitorPrefs(const tExternalVideoPrefStruct* prefs);

// "Stamp " and what a stamp of `type` prints ("Stamp ??" for no type).
CStr255_AC GetStampString(short type);

// The writer object of "exernalVideoPrefs", on the process-wide record:
// the four settings, the five stamps, the six labels as they lie, the
// preview switch, the back colour and the reserve, 2442 bytes. ReadFrom
// fills the record only from a whole stream: one that ends early raises
// paramErr where it ends and leaves the record alone.
class TExternalVideoPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;

    // One stamp's 154 bytes: thirteen integers, then the reserve.
    static void WriteStamp(CStream_AC* stream, const tMonitorStamp* stamp);
    static void ReadStamp(CStream_AC* stream, tMonitorStamp* stamp);
};

void myWriteExternalVideoPrefs(bool synchronize);
void myReadExternalVideoPrefs();

// The preference groups of the drop view's folder: the external video
// monitors' and the slide show's.
void RegisterDropViewPreferenceGroups();
