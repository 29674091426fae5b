#pragma once
// The graphics library's preference group: the default category, two
// switches of start-up and printing and the warning switch of the copy
// window. One process-wide record, stored as one 166-byte block under
// "graphicsPref" (TSelectGraphicPrefObject) and exported under
// "overlayFolderPrefs".

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tSelectOverlayfolderPrefStruct {
    // The default category, a counted string of at most 31 characters; it
    // may also hold "Don't Use Any Graphic", which names no folder.
    unsigned char name[32] { };
    SInt16 promptBeforePrinting { 0 };
    SInt16 openAtStartup { 0 };      // the graphics-folder window opens with the preview window
    SInt16 warnBeforeCopying { 0 };  // ask before replacing spooler copies and caches
    unsigned char reserved[128] { }; // carried along unchanged

    tSelectOverlayfolderPrefStruct() = default;
    tSelectOverlayfolderPrefStruct(const tSelectOverlayfolderPrefStruct&) = default;
    tSelectOverlayfolderPrefStruct& operator=(const tSelectOverlayfolderPrefStruct&) = default;
};
#pragma pack(pop)

static_assert(sizeof(tSelectOverlayfolderPrefStruct) == 166);
static_assert(offsetof(tSelectOverlayfolderPrefStruct, promptBeforePrinting) == 32
              && offsetof(tSelectOverlayfolderPrefStruct, openAtStartup) == 34
              && offsetof(tSelectOverlayfolderPrefStruct, warnBeforeCopying) == 36
              && offsetof(tSelectOverlayfolderPrefStruct, reserved) == 38);

// The process-wide record (never null).
tSelectOverlayfolderPrefStruct* getMySelectOverlayfolderPrefs();
// All bytes zero, then warnBeforeCopying 1; false (nothing done) for null.
bool setMySelectOverlayfolderPrefToFactoryDefaults(tSelectOverlayfolderPrefStruct* prefs);
// The export dictionary: "name", "promptBeforePrinting", "openAtStartup",
// "warnBeforeCopying"; a null value for a null record.
PlistValue myConvertOverlayFolderPrefs(const tSelectOverlayfolderPrefStruct* prefs);

// The writer object of "graphicsPref", always on the process-wide record:
// the name's 32 bytes, the three integers, the 128 reserved bytes. A block
// that ends early raises the stream's error and changes nothing.
class TSelectGraphicPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteSelectGraphicPref(bool synchronize);
void myReadSelectGraphicPref();

// Registers the group with the preference store.
void RegisterGraphicsFolderPreferenceGroups();
