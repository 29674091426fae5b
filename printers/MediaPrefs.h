#pragma once
// The media records of the dye-sublimation printers the spooler drives: per
// canvas, which media the print needs, how it is cut and a few model
// options. One global set of 41 records per model (entry n for canvas n of
// the model's canvas table; entry 0 for a canvas not found), a common
// layout for 30 printer types and the Mitsubishi 8000 layout for type 23.
// The DNP DS-RX1 shares the DS80's set. Sets are zero at program start and
// never move. Stored under "mediaPrefs <type>"; the old models' sets are
// big-endian records of the legacy preference file. Main thread only.

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;

inline constexpr int kMediaEntryCount = 41;

#pragma pack(push, 2)
// One canvas's media record; a file format (job files, legacy file).
struct tMediaTypePref {
    SInt16 turnOn { 0 };       // the media setting of this canvas is on
    SInt16 mediaType { 0 };    // 1-based media item; 0 nothing chosen
    SInt16 cutInHalf { 0 };    // the cut choice (its encoding is the model's window's)
    SInt16 orientation { 0 };  // Noritsu; Sony UP-GR700 (factory 1)
    SInt16 surfaceIndex { 0 }; // Noritsu paper surface; UP-GR700 lamination
    SInt16 ribbonType { 0 };   // Kodak 9810
    SInt16 resizeMethod { 0 }; // Noritsu
    SInt16 printMode { 0 };    // Shinko CHC-S1245 and CHC-S2145
    UInt8 reserved[118] {};
};
static_assert(sizeof(tMediaTypePref) == 134 && offsetof(tMediaTypePref, reserved) == 16);

struct tDefaultMediaTypePref {
    tMediaTypePref entries[kMediaEntryCount];
    UInt8 reserved[256] {};
};
static_assert(sizeof(tDefaultMediaTypePref) == 5750);

// The Mitsubishi 8000 series's media record.
struct tMitsubishiMediaPref {
    SInt16 turnOn { 0 };
    SInt16 mediaType { 0 }; // 1-5; 1 is not valid for this model
    SInt16 cutInHalf { 0 };
    SInt16 cutX { 0 };      // cut choices with media 2, 3, 4 and 5
    SInt16 cutL { 0 };
    SInt16 cutM { 0 };
    SInt16 cutW { 0 };
    SInt16 reserved16[3] {};
    UInt8 reserved[128] {};
};
static_assert(sizeof(tMitsubishiMediaPref) == 148 && offsetof(tMitsubishiMediaPref, reserved) == 20);

struct tMitsubishiPref {
    tMitsubishiMediaPref entries[kMediaEntryCount];
    UInt8 reserved[256] {};
};
static_assert(sizeof(tMitsubishiPref) == 6324);
#pragma pack(pop)

// ---- The sets -------------------------------------------------------------------
tDefaultMediaTypePref* getMyUPDR150Prefs();               // 9
tDefaultMediaTypePref* getMyMitsubishi9000MediaPrefs();   // 11
tDefaultMediaTypePref* getMyCHCS1245MediaPrefs();         // 15
tDefaultMediaTypePref* getMyCHCS9045MediaPrefs();         // 16
tDefaultMediaTypePref* getMyUPDR100Prefs();               // 21
tMitsubishiPref* getMyMitsubishiPrefs();                  // 23
tDefaultMediaTypePref* getMyKodak6800MediaPrefs();        // 24
tDefaultMediaTypePref* getMyKodak8500MediaPrefs();        // 29
tDefaultMediaTypePref* getMyNoritsuMediaPrefs();          // 30
tDefaultMediaTypePref* getMyMitsubishi9550MediaPrefs();   // 31
tDefaultMediaTypePref* getMyMitsubishi3020MediaPrefs();   // 32
tDefaultMediaTypePref* getMyKodak9810MediaPrefs();        // 33
tDefaultMediaTypePref* getMyMitsubishi3020DAUMediaPrefs(); // 36
tDefaultMediaTypePref* getMyUPCX1Prefs();                 // 37
tDefaultMediaTypePref* getMyOlmecOP800MediaPrefs();       // 38
tDefaultMediaTypePref* getMyUPCR10LPrefs();               // 39
tDefaultMediaTypePref* getMyCHCS2145MediaPrefs();         // 40
tDefaultMediaTypePref* getMyUPGR700MediaPrefs();          // 41
tDefaultMediaTypePref* getMyUPDR200Prefs();               // 42
tDefaultMediaTypePref* getMyMitsubishi9800MediaPrefs();   // 43
tDefaultMediaTypePref* getMyMitsubishi3800MediaPrefs();   // 44
tDefaultMediaTypePref* getMyDNPDS40MediaPrefs();          // 45
tDefaultMediaTypePref* getMyDNPDS80MediaPrefs();          // 46
tDefaultMediaTypePref* getMyMitsubishiCPD70DWMediaPrefs(); // 47
tDefaultMediaTypePref* getMyDNPDSRX1MediaPrefs();         // 48: the DS80's set
tDefaultMediaTypePref* getMyMitsubishiCPK60DWMediaPrefs(); // 53
tDefaultMediaTypePref* getMyDNPDS620MediaPrefs();         // 54
tDefaultMediaTypePref* getMyDNPDS820MediaPrefs();         // 55
tDefaultMediaTypePref* getMyMitsubishiCPD80DMediaPrefs(); // 56
tDefaultMediaTypePref* getMyMitsubishiCPD90DMediaPrefs(); // 57
tDefaultMediaTypePref* getMyDNPQW410MediaPrefs();         // 58

// The common-layout set of a printer type; null for a type without one
// (type 23 included).
tDefaultMediaTypePref* getMyMediaPrefsForPrinterType(short printerType);

// ---- Canvas-name lookups ----------------------------------------------------------
// The table index 1-40 of the first canvas of the printer type's table whose
// name equals `name` exactly; 0 when none does or the type has no table.
short findCanvasNameInPrinterCanvases(short printerType, const CStr255_AC& name);

short findCanvasNameInUPDR150List(CStr255_AC name);
short findCanvasNameInMitsubishi9000List(CStr255_AC name);
short findCanvasNameInCHCS1245MediaList(CStr255_AC name);
short findCanvasNameInCHCS9045MediaList(CStr255_AC name);
short findCanvasNameInUPDR100List(CStr255_AC name);
short findCanvasNameInMitsubishiList(CStr255_AC name); // type 23
short findCanvasNameInKodak6800MediaList(CStr255_AC name);
short findCanvasNameInKodak8500MediaList(CStr255_AC name);
short findCanvasNameInNoritsuMediaList(CStr255_AC name);
short findCanvasNameInMitsubishi9550List(CStr255_AC name);
short findCanvasNameInMitsubishi3020List(CStr255_AC name);
short findCanvasNameInKodak9810MediaList(CStr255_AC name);
short findCanvasNameInMitsubishi3020DAUList(CStr255_AC name);
short findCanvasNameInUPCX1List(CStr255_AC name);
short findCanvasNameInOlmecOP800MediaList(CStr255_AC name);
short findCanvasNameInUPCR10LList(CStr255_AC name);
short findCanvasNameInCHCS2145MediaList(CStr255_AC name);
short findCanvasNameInUPGR700List(CStr255_AC name);
short findCanvasNameInUPDR200List(CStr255_AC name);
short findCanvasNameInMitsubishi9800List(CStr255_AC name);
short findCanvasNameInMitsubishi3800List(CStr255_AC name);
short findCanvasNameInDNPDS40List(CStr255_AC name);
short findCanvasNameInDNPDS80List(CStr255_AC name);
short findCanvasNameInMitsubishiCPD70DWList(CStr255_AC name);
short findCanvasNameInDNPDSRX1List(CStr255_AC name);
short findCanvasNameInMitsubishiCPK60DWList(CStr255_AC name);
short findCanvasNameInDNPDS620List(CStr255_AC name);
short findCanvasNameInDNPDS820List(CStr255_AC name);
short findCanvasNameInMitsubishiCPD80DList(CStr255_AC name);
short findCanvasNameInMitsubishiCPD90DList(CStr255_AC name);
short findCanvasNameInDNPQW410List(CStr255_AC name);

// ---- Factory values ----------------------------------------------------------------
// Each clears its record or set, then sets the values named (turnOn,
// mediaType, cutInHalf and the model's fields); a set gets them in every
// entry. False, and nothing done, for a null argument. The models not named
// here have no factory values of their own: their sets stay zero until the
// factory preference list supplies them.
bool setMyKodakMediaTypePrefToFactoryDefaults(tMediaTypePref* pref);                    // 1, 2, 0
bool setMyKodak6800MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setMyKodak8500MediaTypePrefToFactoryDefaults(tMediaTypePref* pref);
bool setMyKodak8500MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setMyKodak9810MediaTypePrefToFactoryDefaults(tMediaTypePref* pref);                // and ribbon 1
bool setMyKodak9810MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setMyCHCS1245MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set);           // 1, 2, 0, mode 1
bool setMyCHCS2145MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set);           // 1, 2, 0
bool setMyCHCS9045MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set);           // 1, 2, 0
bool setSonyDR100MediaTypePrefToFactoryDefaults(tMediaTypePref* pref);                  // 0, 1, 0
bool setSonyDR100MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setSonyDR150MediaTypePrefToFactoryDefaults(tMediaTypePref* pref);                  // 0, 2, 0
bool setSonyDR150MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setMySonyUPGR700MediaTypePrefToFactoryDefaults(tMediaTypePref* pref); // 1, 1, 0, orientation 1, surface 2
bool setMySonyUPGR700MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setMyNoritsuMediaTypePrefToFactoryDefaults(tMediaTypePref* pref);     // 1, 1, 0, orientation 1, surface 1
bool setMyNoritsuMediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setMyMitsubishi9000MediaTypePrefToFactoryDefaults(tMediaTypePref* pref);           // 0, 1, 0
bool setMyMitsubishi9000MediaTypePrefToFactoryDefaults(tMediaTypePref* pref, short turnOn, short mediaType,
                                                       short cutInHalf);
bool setMyMitsubishi9000MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setMyMitsubishi9800MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
// Every entry 0, 1, 0; then entries 0-8 media 1, 9-18 media 2, 19-26 media 3,
// 27-31 media 4.
bool setMyMitsubishi9550MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
bool setMyMitsubishi3020MediaTypePrefToFactoryDefaults(tMediaTypePref* pref);           // 0, 1, 0
bool setMyMitsubishi3020MediaTypePrefToFactoryDefaults(tMediaTypePref* pref, short turnOn, short mediaType,
                                                       short cutInHalf);
// The 3020 and 3020DAU: entries 0-13 (0, 1, 0), 14-32 (0, 3, 0), 33-40 (1, 3, 0).
bool setMyMitsubishi3020MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set);
// 0, 2, 0 and the four cut choices 1.
bool setMyMitsubishiMediaPrefToFactoryDefaults(tMitsubishiMediaPref* pref);
bool setMyMitsubishi8000MediaTypePrefToFactoryDefaults(tMitsubishiMediaPref* pref, short turnOn, short mediaType,
                                                       short cutInHalf);
// Every entry the base record; entries 0-8 media 2, 9-18 media 3, 19-26
// media 4, 27-31 media 5.
bool setMyMitsubishi8000MediaPrefToFactoryDefaults(tMitsubishiPref* set);
bool setMyMitsubishiPrefToFactoryDefaults(tMitsubishiPref* set);

// ---- Validation (every entry 0-40) ----------------------------------------------
void validateMyCHCS1245MediaTypePrefs(tDefaultMediaTypePref* set);       // print mode 0 -> 1
void validateMyMitsubishi3020MediaPref(tDefaultMediaTypePref* set);      // media 0 -> 1
void validateMyMitsubishiDSeriesMediaPref(tDefaultMediaTypePref* set);   // media 0 -> 1 (CP-D80D)
// CP-D90D: media outside 1-5 -> 4, cut outside 1-6 -> 2, then media 1 forces cut 1.
void validateMyMitsubishiD90SeriesMediaPref(tDefaultMediaTypePref* set);
void validateMyUPDR150Pref(tDefaultMediaTypePref* set);                  // media 1 -> 2
void validateKodak9810MediaPrefs(tDefaultMediaTypePref* set);            // ribbon 0 -> 1
bool validateMyNoritsuMediaPrefs(tDefaultMediaTypePref* set);            // surface 0 -> 1, resize 0 -> 1
bool validateMyMitsubishiMediaPref(tMitsubishiPref* set);                // media 1 -> 2

// ---- Byte order (legacy file and job files) -------------------------------------
// The numeric fields of each record; the reserves stay (file to host only on
// a little-endian processor).
void swapFromHost_MediaData(tMediaTypePref& pref, bool flag);
void swapMyMediaData(tMediaTypePref& pref, bool flag);
void swapFromHost_AllMediaData(tDefaultMediaTypePref& set, bool flag);
void swapAllMediaData(tDefaultMediaTypePref& set, bool flag);
void swapFromHost_MitsuMediaData(tMitsubishiMediaPref& pref, bool flag);
void swapMyMitsuMediaData(tMitsubishiMediaPref& pref, bool flag);
void swapFromHost_AllMitsubishiMediaData(tMitsubishiPref& set, bool flag);
void swapAllMitsubishiMediaData(tMitsubishiPref& set, bool flag);

// ---- Streams ----------------------------------------------------------------------
// A common-layout set: per entry its eight fields and 118 reserved bytes,
// then the set's 256 reserved bytes (5750 bytes). Reads and writes nothing
// until SetPrinter succeeded.
class tMyMediaWriteClass : public MStreamable_AC {
public:
    // Points at the set of the printer type; false (and no set) for a type
    // without one.
    bool SetPrinter(short printerType);
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;

private:
    tDefaultMediaTypePref* fPrefs { nullptr };
};

// The Mitsubishi 8000 set: per entry its ten fields and the 118 bytes from
// byte 16 of the record, then 256 reserved bytes (5914 bytes). Reading clears
// each entry first, so bytes 134-147 of every entry read back zero.
class tMitsu8000WriteClass : public MStreamable_AC {
public:
    // True only for type 23.
    bool SetPrinter(short printerType);
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;

private:
    tMitsubishiPref* fPrefs { nullptr };
};
