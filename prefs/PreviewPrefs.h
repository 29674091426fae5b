#pragma once
// The preference group of the preview (operations) window: how the window
// starts, how images are cropped, zoomed and colour-adjusted by default, the
// print toolbar and thumbnail strip layouts, the questions asked before
// deleting or removing images, and when old sitting folders and videos are
// deleted. One global record, read and written in place through
// getMyPreviewPrefs() (main thread).
//
// Stored forms: the user-defaults key "previewWindowPref" holds the writer
// object's little-endian stream (170 bytes, its own field order); the
// legacy resource file holds the raw record as 'Pref' 5024, big-endian but
// for the five fields that swapFromHost_MyPreviewPrefStruct leaves alone.

#include "prefs/myImageColorAdjustInfo.h"

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tPreviewPrefStruct {
    SInt16 startupMode;               // 1-6
    SInt16 highResolutionPreview;
    SInt16 higResolutionZoom;
    SInt16 croppingMode;              // 1 none ... 6 custom ratio
    SInt16 printingMode;              // 2 package printing
    SInt16 currentPackage;
    RGBColor cropFrameColor;
    SInt16 level;                     // print toolbar layout
    SInt16 keepAllInMemory;
    SInt16 enableKioskMode;
    SInt16 enablePointAndShoot;
    SInt16 wrapAround;
    SInt16 findNextEmptyBox;
    SInt16 clearTemplateAfterPrinting;
    SInt16 startAtSelectedImage;
    SInt16 scrollToEnd;
    SInt16 thumbnailSize;
    double HRatio;
    double VRatio;
    SInt16 halfSizeThumbnailWindow;
    Point previewImageOffset;         // v, then h
    SInt16 previewImageZoom;
    SInt16 warnBeforePrintingPackage;
    SInt16 deleteWithoutWarning;
    SInt16 folderButtonDefault;
    SInt16 doNotloadImageAtStartup;
    SInt16 zoomImageOnLoad;
    SInt16 doNotScrollToEnd;
    SInt16 cropWhere;                 // 1 centre, 2 top or left, 3 bottom or right
    SInt16 matchOrientation;
    SInt16 rotation;                  // 1 or 2
    SInt16 finalCropWhere;
    SInt16 autoDeleteSittingFolders;
    SInt16 daysToDeleteSittingFolders; // 2-11
    SInt16 showFileNameUnderThumbnail;
    SInt16 hideExtension;
    SInt16 previewFolderButtonDefault; // 1-4
    SInt16 removeImagesDefault;
    SInt16 imageDPI;
    myImageColorAdjustInfo colorAdjustInfo;
    SInt16 promptBeforeRemoving;
    SInt16 myPreviewDPI;              // 1-299, else 300
    SInt16 promptForColorOptions;
    SInt16 specialFastDrawOption;
    SInt16 autoDeleteVideosInSittingFolders;
    SInt16 daysToDeleteVideosInSittingFolders; // 2-11
    UInt8 reserved[50];               // carried unchanged everywhere
};
#pragma pack(pop)
static_assert(sizeof(tPreviewPrefStruct) == 170);
static_assert(offsetof(tPreviewPrefStruct, cropFrameColor) == 12 && offsetof(tPreviewPrefStruct, HRatio) == 38
              && offsetof(tPreviewPrefStruct, previewImageOffset) == 56
              && offsetof(tPreviewPrefStruct, previewImageZoom) == 60
              && offsetof(tPreviewPrefStruct, hideExtension) == 88
              && offsetof(tPreviewPrefStruct, previewFolderButtonDefault) == 90
              && offsetof(tPreviewPrefStruct, colorAdjustInfo) == 96
              && offsetof(tPreviewPrefStruct, promptBeforeRemoving) == 108
              && offsetof(tPreviewPrefStruct, daysToDeleteVideosInSittingFolders) == 118
              && offsetof(tPreviewPrefStruct, reserved) == 120);

// All zero (its colour black) until start-up applies the factory values.
extern tPreviewPrefStruct gPreviewPrefs;

tPreviewPrefStruct* getMyPreviewPrefs();
// Clears the whole record and sets the factory values; false (and nothing
// done) for a null record.
bool setMyPreviewPrefToFactoryDefaults(tPreviewPrefStruct* prefs);
// Repairs out-of-range values in place, without a message; nothing for a
// null record.
void validatePreviewPrefs(tPreviewPrefStruct* prefs);

// Host to file and file to host (big-endian stored form) when `flag` is set.
// previewFolderButtonDefault, promptBeforeRemoving, myPreviewDPI,
// promptForColorOptions, specialFastDrawOption and the reserved bytes keep
// the host's order in the legacy file and are not swapped.
void swapFromHost_MyPreviewPrefStruct(tPreviewPrefStruct& prefs, bool flag);
void swap_MyPreviewPrefStruct(tPreviewPrefStruct& prefs, bool flag);

// The readable dump's dictionary: every 16-bit field under its name,
// "HRatio" and "VRatio" as reals, "cropFrameColor" ("red", "green", "blue",
// as signed shorts), "previewImageOffset" ("h", "v") and "colorAdjustInfo"
// as nested dictionaries; the reserved bytes are left out. A null value for
// a null record.
PlistValue myConvertOperationsWindowPrefs(const tPreviewPrefStruct* prefs);

// The writer object of "previewWindowPref": the global record in the
// stream's order. Reading stores each field as it is read, so a short
// stream leaves the fields after its end as they were.
class TPreviewWindowPrefClass : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

// The store's writer and reader of "previewWindowPref" (a missing value
// leaves the record alone; a short one ends the reading quietly). Neither
// validates.
void myWritePreviewPref(bool synchronize);
void myReadPreviewPref();
