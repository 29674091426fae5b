#pragma once
// The slide show's preference group: the time between pages, which images
// are shown and how large, the automatic start after the mouse has been
// still, and for the expert (full-screen) mode the grid of cells, the
// fitting of large and small images, the external monitors and the text
// stamps. One process-wide record, stored under "slideShowPrefs" by
// TSlideShowPrefObject, kept raw as 'Pref' 5036 of the legacy preference
// file and exported under "slideShowPrefs".
//
// The panel and its dialogs edit the record directly; the show reads it
// each time it starts and while it runs.

#include "dropview/ExternalVideoPrefs.h"

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tSlideShowPrefStruct {
    SInt16 delay { 0 };                  // ticks between pages; the panel offers whole seconds
    SInt16 showSlideControlWindow { 0 }; // the preview window opens the show's control window
    SInt16 enableExpertMode { 0 };       // pages of rows x cols cells built by the show
    SInt16 useHighResImages { 0 };       // stored and exported only
    SInt16 resizeMode { 0 };             // an image not smaller than its cell: 1 crop to fill, 2 fit
    SInt16 resizeModeForUpsizing { 0 };  // a smaller image: 1 crop to fill, 2 fit, 3 centred as it is
    SInt16 jumpToLastSlide { 0 };        // a click that ends the show shows the clicked image
    SInt16 slideShowOfMarkedImages { 0 };
    SInt16 autoStartSlideShow { 0 };     // start by itself after the mouse has been still
    SInt16 autoStartSeconds { 0 };
    SInt16 rows { 0 };
    SInt16 cols { 0 };
    SInt16 imageSize { 0 };                  // 0 full size, 1 preview, 2 thumbnail
    SInt16 slideShowOnExternalMonitor { 0 }; // the expert show runs on the external monitors
    tMonitorStamp stamps[6];                 // 1-5 drawn; 0 never used
    SInt16 showCKImagePreview { 0 };         // chroma-key modes show each image keyed into its template
    unsigned char reserved[96] {};
};
#pragma pack(pop)

static_assert(sizeof(tSlideShowPrefStruct) == 1050 && offsetof(tSlideShowPrefStruct, imageSize) == 24
              && offsetof(tSlideShowPrefStruct, slideShowOnExternalMonitor) == 26
              && offsetof(tSlideShowPrefStruct, stamps) == 28 && offsetof(tSlideShowPrefStruct, stamps[1]) == 182
              && offsetof(tSlideShowPrefStruct, stamps[5]) == 798
              && offsetof(tSlideShowPrefStruct, showCKImagePreview) == 952
              && offsetof(tSlideShowPrefStruct, reserved) == 954);

// The process-wide record (gSlideShowSettings).
tSlideShowPrefStruct* getMySlideShowPrefs();

// Clears all 1,050 bytes and sets the factory values; false (and nothing
// done) for a null record.
bool setMySlideShowPrefToFactoryDefaults(tSlideShowPrefStruct* record);
// Every field into its range: the delay 1 to 30 seconds, the switches 0 or
// 1, the fitting modes and the image size among their choices (else their
// factory values), the automatic start at least a second, the grid within
// SlideShowGridLimits and at least 1 x 1. Nothing for a null record.
void validateSlideShowPref(tSlideShowPrefStruct* record);

// The smallest cell of the expert show worth showing, in pixels.
inline constexpr short kSlideShowMinimumCell = 64;
// How many cells of at least kSlideShowMinimumCell fit, margins included,
// across `extent` pixels; at least 1.
short SlideShowGridLimit(long extent);
// The most rows and columns the screen in use (the main display) holds.
void SlideShowGridLimits(short* rows, short* cols);

// The export dictionary: the fourteen numbers, stamps 1 to 4 and the
// chroma-key preview switch; a null value for a null record.
PlistValue myConvertSlideShowPrefs(const tSlideShowPrefStruct* record);

// The writer object of "slideShowPrefs", on the process-wide record: the
// fourteen numbers, the six stamps, the chroma-key preview switch and a
// 128-byte block (the 96 reserved bytes, then 32 zero bytes), 1,082 bytes
// in all. ReadFrom fills the record item by item: a stream that ends early
// stops it there, and the later fields keep what they held.
class TSlideShowPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;

    static void WriteStamp(CStream_AC* stream, const tMonitorStamp* stamp);
    static void ReadStamp(CStream_AC* stream, tMonitorStamp* stamp);
};

void myWriteSlideShowPref(bool synchronize);
void myReadSlideShowPref();

// The group's entry in the preference store (RegisterDropViewPreferenceGroups).
void RegisterSlideShowPreferenceGroup();
