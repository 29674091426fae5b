#pragma once
// The legacy resource preference file of earlier versions: every preference
// group is one 'Pref' resource, big-endian where the group has a swap pair,
// with a version record (999), the canvas tables, the packages (7000 on),
// the password record (5026, the locks by row for earlier versions) and the
// groups' locks by group constant (5027) beside them. The current system
// still reads such files
// (the factory canvases of the legacy factory file beside the application,
// the package import) and writes and reads the complete set through the
// legacy preference object.

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

#include <cstddef>
#include <string>

inline constexpr OSType kLegacyPrefResourceType = MakeOSType("Pref");
inline constexpr SInt16 kCurrentLegacyPrefVersion = 17;
inline constexpr short kLegacyVersionTooOldAlert = 4001;
inline constexpr short kLegacyVersionTooNewAlert = 4003;

#pragma pack(push, 2)
// The version record, resource 999 ("Version").
struct tPrefStruct {
    Str31 name {};          // empty
    SInt16 version { 0 };   // big-endian in the file
    UInt32 reserved { 0 };  // big-endian in the file; 0
};
#pragma pack(pop)
static_assert(sizeof(tPrefStruct) == 38);
static_assert(offsetof(tPrefStruct, version) == 32);

tPrefStruct& gPrefStructRef();

#pragma pack(push, 2)
// The general settings, resource 5020 ("General Settings"), big-endian in
// the file: the current printer type and canvas number (a table index), the
// Sony lamination, the use-printer flags and the backup window's switches.
struct tGeneralSettings {
    UInt32 reserved { 0 };
    SInt16 printerType { 0 };
    SInt16 canvasNumber { 0 };
    SInt16 laminationType { 0 };
    UInt8 usePrinter[200] {};     // by printer type 0-99; the second 100 bytes 0
    SInt16 reserved2[2] {};
    SInt16 backupSwitches[6] {};  // 0 or 1; the last two written 0
    UInt8 reserved3[512] {};
};
#pragma pack(pop)
static_assert(sizeof(tGeneralSettings) == 738);
static_assert(offsetof(tGeneralSettings, usePrinter) == 10);
static_assert(offsetof(tGeneralSettings, backupSwitches) == 214);

// Host to file and file to host (the flag area is swapped as 100 16-bit
// words, so each pair of flags is stored exchanged).
void swapFromHost_MyGeneralSettings(tGeneralSettings* settings, bool flag);
void swap_MyGeneralSettings(tGeneralSettings* settings, bool flag);
// WritePrefs assembles the record from the current printer and canvas, the
// lamination, the use-printer flags and the backup switches (kept as read);
// ReadPrefs takes it back, with the preview window open only the flags, the
// lamination and the backup switches. A missing record changes nothing.

// The names of the legacy preference files (length-prefixed): "VORL-2000
// Carbon Prefs", "VORL-X Prefs", "VORL-X v11 Prefs", "VORL-X v12 Prefs",
// "VORL-X v13 Prefs", and prefFileName, the current one (a copy of the v13
// name), the base of the backup names of converted files.
const TemplatePascalStr<32>& vCarbonPrefFileName();
const TemplatePascalStr<32>& v10PrefFileName();
const TemplatePascalStr<32>& v11PrefFileName();
const TemplatePascalStr<32>& v12PrefFileName();
const TemplatePascalStr<32>& v13PrefFileName();
const TemplatePascalStr<32>& prefFileName();

// Resource helpers on the current resource file (the others are in
// ResourceHelpers.h).
void SaveStruct(const void* data, short id, CStr255_AC name, long size, OSType type);
short ReadStruct(void* dst, long size, OSType type, short id);

// The canvas resource base of a printer type (0 for none) and the id of its
// media resource (-99 for none).
short getResSaveNumberFromPrinterType(short type);
short getMediaPrefResIDFromPrinterType(short type);

// The streamable preferences object of the legacy preference document.
class TPreferences : public MStreamable_AC {
public:
    void BeInDocument(void* document) { fDocument = document; }
    void* GetDocument() const { return fDocument; }
    MStreamable_AC* Clone() const override { return new TPreferences(*this); }

private:
    void* fDocument { nullptr };
};

class TVorl1000Preferences : public TPreferences {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override { return new TVorl1000Preferences(*this); }

    // Gives every group its factory values as setAllMyDefaults does, with the
    // legacy file's differences (setAllMyDefaultsForLegacyFile).
    void IVorl1000Preferences();
    // Writes every record of the file into the current resource file and
    // updates that file on disk. A failure to update it (a full disk) is
    // shown to the operator and returned; the file on disk stays as it was.
    OSErr WritePrefs() const;
    // Reads every record from the current resource file, each group reset to
    // its factory values first and validated after.
    void ReadPrefs();

    // The canvas tables, through the canvas owner's legacy conversion
    // (tCanvasTables::legacy; skipped when there is none). The writer stores
    // the tables whose canvas-changed flag is set, 40 resources from the
    // printer type's base, and clears the flags when asked; the reader reads
    // every table with a base, the printers with factory canvases made
    // generic and given those first. ReadCanvasResourcesVersion14 reads one table
    // (type 0: the legacy table of no printer type at `base`): a missing
    // resource leaves its canvas alone; the result is that of the last read,
    // or -1 without a table or conversion.
    void WriteCanvasResources(bool clearChanged) const;
    void ReadCanvasResources();
    short ReadCanvasResourcesVersion14(short type, short base);
    // Gives every canvas of the type's table the generic values at 300 dpi,
    // named `namePrefix` followed by the canvas number ("Alpha print 1",
    // "CD-Write 1"); nothing without a table.
    void InitializeCanvasStruct(short type, const std::string& namePrefix);

    // The version of the file being read; 17 outside a read.
    SInt16 fVersion { kCurrentLegacyPrefVersion };
};

// The class's name in the class registry and in the document's stream, and
// its default constructor (RegisterMacAppClasses registers them).
extern const char* const ClassName_TVorl1000Preferences;
MStreamable_AC* _DefaultConstructor_TVorl1000Preferences();

// Checks the version record of the current resource file: true when it can
// be read. A file of version 15 or lower is copied first (with `convert`)
// under the preference file name followed by its version; version 13 or
// lower is refused with alert 4001; a newer one shows alert 4003.
bool checkForValidVersionNumber(tPrefStruct* out, bool convert);

// Reads the media resource of a printer type from the current resource file
// over the printer's media record (only when the resource is there).
void readInAssociatedMediaPref(short printerType);

// Imports packages and media settings from a legacy preference file. The
// packages are read into memory first and replace the stored ones only when
// the file held packages that were all read; otherwise the stored packages
// stay as they were. False when the file is missing or cannot be opened.
bool copyPackageResourceFromFile2File(FSSpec file);
bool copyPackageResourceFromPath(const std::string& path);

// The factory canvases and media settings of one printer type from the
// legacy factory file "VORL-X v13 Prefs" beside the application; false when
// the file is missing or cannot be opened.
bool copyPrinterCanvasesFromPrefFile(short printerType);

// Registers copyPrinterCanvasesFromPrefFile as the factory step of the same
// name.
void RegisterLegacyPreferenceFile();
