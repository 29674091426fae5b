#pragma once
// The system-printer preferences: how a canvas is printed on a printer of
// the operating system (mirroring, forced resolution, orientation matching,
// the job dialog, the spooler road, Cocoa printing). One global record,
// read directly by its consumers through getMyChooserPrefs(). 142 bytes,
// big-endian as 'Pref' 5007 of the legacy preference file (a file format);
// stored under "OSPrintCenterPrefs". Main thread only.

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tChooserPreferences {
    SInt16 mirror { 0 };
    SInt16 forcedDPI { 0 };                // resolution given to the default print settings
    SInt16 doMatchOrientaion { 0 };        // turn the paper to the canvas's orientation
    SInt16 doUsePrintOneAsDefault { 0 };
    SInt16 showPrintJobDialog4Packages { 0 };
    SInt16 doToggleChooserPrinters { 0 };
    SInt16 alwaysPrintThroughProcessor { 0 };
    SInt16 useCocoaPrinting { 0 };
    UInt8 reserved[126] {};
};
#pragma pack(pop)
static_assert(sizeof(tChooserPreferences) == 142 && offsetof(tChooserPreferences, useCocoaPrinting) == 14
              && offsetof(tChooserPreferences, reserved) == 16);

tChooserPreferences* getMyChooserPrefs();
// All 142 bytes zero, then 72 dpi and orientation matching on. 0 for null.
short setMyChooserPrefToFactoryDefaults(tChooserPreferences* prefs);
// A value other than 0 and 1 becomes 1.
void validateBoolean(SInt16& value);
// After the legacy import: validateBoolean on orientation matching, print
// one as default, the package job dialog and the desktop-printer switch.
void validateChooserPrefs(tChooserPreferences* prefs);

// The legacy file's byte order: the seven fields from `mirror` to
// `alwaysPrintThroughProcessor`; `useCocoaPrinting` and the reserve stay as
// they are (file to host only on a little-endian processor).
void swap_MyChooserPref(tChooserPreferences& prefs, bool fromFile);
void swapFromHost_MyChooserPref(tChooserPreferences& prefs, bool toFile);

// For the readable preference dump: one number per field.
PlistValue myConvertChooserPrinterSettings(tChooserPreferences* prefs);

// The writer object of "OSPrintCenterPrefs": the eight fields, then the 126
// reserved bytes (142 bytes). Stream errors go on to the caller.
class TChooserPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteChooserPref(bool synchronize);
void myReadChooserPrefs();
