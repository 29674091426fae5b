#pragma once
// The ColorSync preference group: whether printed pages are colour-matched,
// the display, input and general output profiles, one record per printer
// type (its profile and whether pages printed on it are matched), whether
// profiles embedded in image files are applied, and whether the print
// preview shows the printer's match. Stored under "colorsyncPrefs" as a
// little-endian stream of 47,550 bytes; the legacy file and the background
// print jobs keep the record big-endian.

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

#include <cstddef>

class CStream_AC;
class PlistValue;
class QString;

inline constexpr int kColorSyncPrinterTypes = 100; // record i belongs to printer type i

#pragma pack(push, 2)
// 202 bytes.
struct tPrinterColorSyncPrefs {
    SInt16 useProfile;   // match pages printed on this printer type
    SInt16 printer;      // kept and exported
    FSSpec profile;      // the printer type's output profile
    SInt16 embedSourceImageProfileInOutput;
    char reserved[126];
};

// 47,550 bytes. Profile names and descriptions are MacRoman bytes.
struct tColorSyncPrefs {
    SInt16 doUseColorMatching; // colour matching of printed pages on (1) or off (0)
    FSSpec monitorProfile;
    FSSpec printerProfile;     // kept and exported
    FSSpec scannerProfile;     // the input profile: the source of every print match
    tPrinterColorSyncPrefs printerPrefs[kColorSyncPrinterTypes];
    CStr255_AC monitorProfileDesc;
    CStr255_AC scannerProfileDesc;
    CStr255_AC printerProfileDesc[kColorSyncPrinterTypes];
    SInt16 applyEmbeddedProfile; // apply a profile embedded in an image file when reading it
    SInt16 useMonitorProfile;    // the print preview shows the printer's match
    char reserved[1022];
};
#pragma pack(pop)

static_assert(sizeof(tPrinterColorSyncPrefs) == 202);
static_assert(offsetof(tPrinterColorSyncPrefs, printer) == 2);
static_assert(offsetof(tPrinterColorSyncPrefs, profile) == 4);
static_assert(offsetof(tPrinterColorSyncPrefs, embedSourceImageProfileInOutput) == 74);
static_assert(offsetof(tPrinterColorSyncPrefs, reserved) == 76);

static_assert(sizeof(tColorSyncPrefs) == 47550);
static_assert(offsetof(tColorSyncPrefs, monitorProfile) == 2);
static_assert(offsetof(tColorSyncPrefs, printerProfile) == 72);
static_assert(offsetof(tColorSyncPrefs, scannerProfile) == 142);
static_assert(offsetof(tColorSyncPrefs, printerPrefs) == 212);
static_assert(offsetof(tColorSyncPrefs, monitorProfileDesc) == 20412);
static_assert(offsetof(tColorSyncPrefs, scannerProfileDesc) == 20668);
static_assert(offsetof(tColorSyncPrefs, printerProfileDesc) == 20924);
static_assert(offsetof(tColorSyncPrefs, applyEmbeddedProfile) == 46524);
static_assert(offsetof(tColorSyncPrefs, useMonitorProfile) == 46526);
static_assert(offsetof(tColorSyncPrefs, reserved) == 46528);

extern tColorSyncPrefs gColorSyncPrefs;

tColorSyncPrefs* getMyColorSyncPrefs();
// All bytes zero, every description empty; false (and nothing done) for a null record.
bool setMyColorSyncPrefToFactoryDefaults(tColorSyncPrefs* prefs);
// applyEmbeddedProfile other than 0 or 1 becomes 0.
void validateColorSyncPrefs(tColorSyncPrefs* prefs);

// File to host and host to file (big-endian stored form) when `flag` is set:
// every 16- and 32-bit field; names, descriptions and reserved bytes stay.
void swap_MyPrinterColorSyncPrefs(tPrinterColorSyncPrefs& prefs, bool flag);
void swapFromHost_MyPrinterColorSyncPrefs(tPrinterColorSyncPrefs& prefs, bool flag);
void swap_MyColorSyncPrefs(tColorSyncPrefs& prefs, bool flag);
void swapFromHost_MyColorSyncPrefs(tColorSyncPrefs& prefs, bool flag);

// The readable dump: the switches as numbers, the profiles as paths (only
// those that name an existing file), the descriptions as strings and one
// dictionary per printer type 1 to 58 under its name (string list 4002; a
// type without a name there is left out). A null value for a null record.
PlistValue myConvertColorSyncPrefs(tColorSyncPrefs* prefs);

// The FSSpec of the item at a POSIX path; all zeros when there is none.
FSSpec pathToFSSpec(const QString& path);

// The writer object of "colorsyncPrefs": the global record field by field.
class TColorSyncPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteColorSyncPref(bool synchronize);
void myReadColorSyncPref();

// Registers the group with the preference store.
void RegisterColorSyncPreferenceGroups();
