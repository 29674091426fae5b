/*
 * Holds the media settings of many printer models as global sets of records indexed by canvas
 * number, with their lookups, factory values, checks, byte-order conversion and stream form. A
 * printer type leads to its set through kMediaSets, and a canvas name leads to a number through
 * the printer's canvas table. One Mitsubishi set has records of its own type with more fields, so
 * it runs through parallel functions beside the common ones. The writer objects need a successful
 * SetPrinter before they read or write. The getters return pointers to the globals, so a change
 * made through one is seen by later readers.
 */
#include "printers/MediaPrefs.h"

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "printers/SetStreams.h"

#include "prefs/ByteSwap.h"

#include "base/CStream_AC.h"

#include <cstring>

namespace {

// Defining the sets does not give them factory values; those come only from a call of the matching
// setter, and stored values from ReadFrom.
tDefaultMediaTypePref gUPDR150Prefs;
tDefaultMediaTypePref gMitsubishi9000MediaPrefs;
tDefaultMediaTypePref gCHCS1245MediaPrefs;
tDefaultMediaTypePref gCHCS9045MediaPrefs;
tDefaultMediaTypePref gUPDR100Prefs;
// The record type differs from the other sets, so no row of kMediaSets can point here and the
// lookup by printer type does not find it. It is reached through getMyMitsubishiPrefs and
// tMitsu8000WriteClass.
tMitsubishiPref gMitsubishiPrefs;
tDefaultMediaTypePref gKodak6800MediaPrefs;
tDefaultMediaTypePref gKodak8500MediaPrefs;
tDefaultMediaTypePref gNoritsuMediaPrefs;
tDefaultMediaTypePref gMitsubishi9550MediaPrefs;
tDefaultMediaTypePref gMitsubishi3020MediaPrefs;
tDefaultMediaTypePref gKodak9810MediaPrefs;
tDefaultMediaTypePref gMitsubishi3020DAUMediaPrefs;
tDefaultMediaTypePref gUPCX1Prefs;
tDefaultMediaTypePref gOlmecOP800MediaPrefs;
tDefaultMediaTypePref gUPCR10LPrefs;
tDefaultMediaTypePref gCHCS2145MediaPrefs;
tDefaultMediaTypePref gUPGR700MediaPrefs;
tDefaultMediaTypePref gUPDR200Prefs;
tDefaultMediaTypePref gMitsubishi9800MediaPrefs;
tDefaultMediaTypePref gMitsubishi3800MediaPrefs;
tDefaultMediaTypePref gDNPDS40MediaPrefs;
tDefaultMediaTypePref gDNPDS80MediaPrefs; // also the DS-RX1's
tDefaultMediaTypePref gMitsubishiCPD70DWMediaPrefs;
tDefaultMediaTypePref gMitsubishiCPK60DWMediaPrefs;
tDefaultMediaTypePref gDNPDS620MediaPrefs;
tDefaultMediaTypePref gDNPDS820MediaPrefs;
tDefaultMediaTypePref gMitsubishiCPD80DMediaPrefs;
tDefaultMediaTypePref gMitsubishiCPD90DMediaPrefs;
tDefaultMediaTypePref gDNPQW410MediaPrefs;

// The pointer refers to one of the globals above; the row does not own it.
struct tMediaSetRow {
    short printerType;
    tDefaultMediaTypePref* set;
};

// Types 46 and 48 share one set, so a change made for one is also a change for the other. A
// printer type without a row has no common set: the lookup gives null for it, and
// tMyMediaWriteClass then does nothing.
const tMediaSetRow kMediaSets[] = {
    { 9, &gUPDR150Prefs },
    { 11, &gMitsubishi9000MediaPrefs },
    { 15, &gCHCS1245MediaPrefs },
    { 16, &gCHCS9045MediaPrefs },
    { 21, &gUPDR100Prefs },
    { 24, &gKodak6800MediaPrefs },
    { 29, &gKodak8500MediaPrefs },
    { 30, &gNoritsuMediaPrefs },
    { 31, &gMitsubishi9550MediaPrefs },
    { 32, &gMitsubishi3020MediaPrefs },
    { 33, &gKodak9810MediaPrefs },
    { 36, &gMitsubishi3020DAUMediaPrefs },
    { 37, &gUPCX1Prefs },
    { 38, &gOlmecOP800MediaPrefs },
    { 39, &gUPCR10LPrefs },
    { 40, &gCHCS2145MediaPrefs },
    { 41, &gUPGR700MediaPrefs },
    { 42, &gUPDR200Prefs },
    { 43, &gMitsubishi9800MediaPrefs },
    { 44, &gMitsubishi3800MediaPrefs },
    { 45, &gDNPDS40MediaPrefs },
    { 46, &gDNPDS80MediaPrefs },
    { 47, &gMitsubishiCPD70DWMediaPrefs },
    { 48, &gDNPDS80MediaPrefs },
    { 53, &gMitsubishiCPK60DWMediaPrefs },
    { 54, &gDNPDS620MediaPrefs },
    { 55, &gDNPDS820MediaPrefs },
    { 56, &gMitsubishiCPD80DMediaPrefs },
    { 57, &gMitsubishiCPD90DMediaPrefs },
    { 58, &gDNPQW410MediaPrefs },
};

// Eight 16-bit fields cover bytes 0 to 15 of a record; byte-order conversion and the streams both
// use this count, so they stay in step.
constexpr std::size_t kMediaFieldCount = 8;
// Ten 16-bit fields cover bytes 0 to 19.
constexpr std::size_t kMitsubishiFieldCount = 10;
// The Mitsubishi stream's raw copy: 118 bytes from byte 16 of each entry.
constexpr std::size_t kMitsubishiRawOffset = 16;
// The raw part runs from byte 16 to byte 133. It therefore also holds fields 8 and 9, at bytes 16
// to 19, which the stream carries as integers too.
constexpr std::size_t kMitsubishiRawLength = 118;

// Zeroes the whole object, reserved bytes included. The cast to void pointer tells the compiler
// that the raw overwrite of a struct is meant.
template <typename Record>
void Clear(Record* record)
{
    std::memset(static_cast<void*>(record), 0, sizeof *record);
}

// A cleared record with the three common values.
void SetBasic(tMediaTypePref& pref, short turnOn, short mediaType, short cutInHalf)
{
    // Clearing comes first, so a caller that wants further fields, such as printMode or
    // ribbonType, must set them after SetBasic and not before.
    Clear(&pref);
    pref.turnOn = turnOn;
    pref.mediaType = mediaType;
    pref.cutInHalf = cutInHalf;
}

// A cleared set whose every entry is made by `make`.
template <typename Make>
bool SetEveryEntry(tDefaultMediaTypePref* set, Make&& make)
{
    // A null set is reported as false before make is called; the factory setters built on this
    // pass that result on.
    if (!set)
        return false;
    // Clearing the set as a whole also resets whatever it holds outside its entries, which the
    // loop below does not reach.
    Clear(set);
    for (tMediaTypePref& entry : set->entries)
        make(entry);
    return true;
}

// The lambda captures the three values by copy and gives them to each entry, so all entries start
// out alike.
bool SetEveryEntryBasic(tDefaultMediaTypePref* set, short turnOn, short mediaType, short cutInHalf)
{
    return SetEveryEntry(set, [=](tMediaTypePref& e) { SetBasic(e, turnOn, mediaType, cutInHalf); });
}

// Both ends are included: first 9 and last 18 set ten entries. The indexes are not checked, so the
// caller must keep them inside the set. Each record is cleared again, so fields beyond the three
// values do not survive.
void SetMediaTypeOfEntries(tDefaultMediaTypePref& set, int first, int last, short turnOn, short mediaType,
                           short cutInHalf)
{
    for (int i = first; i <= last; ++i)
        SetBasic(set.entries[i], turnOn, mediaType, cutInHalf);
}

// Unlike SetEveryEntry, nothing is cleared: the validators use it to mend single fields and leave
// the rest of each record as it was read. A null set is passed over silently.
template <typename Fix>
void ForEveryEntry(tDefaultMediaTypePref* set, Fix&& fix)
{
    if (!set)
        return;
    for (tMediaTypePref& entry : set->entries)
        fix(entry);
}

} // namespace

// ---- The sets -------------------------------------------------------------------

tDefaultMediaTypePref* getMyUPDR150Prefs() { return &gUPDR150Prefs; }
tDefaultMediaTypePref* getMyMitsubishi9000MediaPrefs() { return &gMitsubishi9000MediaPrefs; }
tDefaultMediaTypePref* getMyCHCS1245MediaPrefs() { return &gCHCS1245MediaPrefs; }
tDefaultMediaTypePref* getMyCHCS9045MediaPrefs() { return &gCHCS9045MediaPrefs; }
tDefaultMediaTypePref* getMyUPDR100Prefs() { return &gUPDR100Prefs; }
tMitsubishiPref* getMyMitsubishiPrefs() { return &gMitsubishiPrefs; }
tDefaultMediaTypePref* getMyKodak6800MediaPrefs() { return &gKodak6800MediaPrefs; }
tDefaultMediaTypePref* getMyKodak8500MediaPrefs() { return &gKodak8500MediaPrefs; }
tDefaultMediaTypePref* getMyNoritsuMediaPrefs() { return &gNoritsuMediaPrefs; }
tDefaultMediaTypePref* getMyMitsubishi9550MediaPrefs() { return &gMitsubishi9550MediaPrefs; }
tDefaultMediaTypePref* getMyMitsubishi3020MediaPrefs() { return &gMitsubishi3020MediaPrefs; }
tDefaultMediaTypePref* getMyKodak9810MediaPrefs() { return &gKodak9810MediaPrefs; }
tDefaultMediaTypePref* getMyMitsubishi3020DAUMediaPrefs() { return &gMitsubishi3020DAUMediaPrefs; }
tDefaultMediaTypePref* getMyUPCX1Prefs() { return &gUPCX1Prefs; }
tDefaultMediaTypePref* getMyOlmecOP800MediaPrefs() { return &gOlmecOP800MediaPrefs; }
tDefaultMediaTypePref* getMyUPCR10LPrefs() { return &gUPCR10LPrefs; }
tDefaultMediaTypePref* getMyCHCS2145MediaPrefs() { return &gCHCS2145MediaPrefs; }
tDefaultMediaTypePref* getMyUPGR700MediaPrefs() { return &gUPGR700MediaPrefs; }
tDefaultMediaTypePref* getMyUPDR200Prefs() { return &gUPDR200Prefs; }
tDefaultMediaTypePref* getMyMitsubishi9800MediaPrefs() { return &gMitsubishi9800MediaPrefs; }
tDefaultMediaTypePref* getMyMitsubishi3800MediaPrefs() { return &gMitsubishi3800MediaPrefs; }
tDefaultMediaTypePref* getMyDNPDS40MediaPrefs() { return &gDNPDS40MediaPrefs; }
tDefaultMediaTypePref* getMyDNPDS80MediaPrefs() { return &gDNPDS80MediaPrefs; }
tDefaultMediaTypePref* getMyMitsubishiCPD70DWMediaPrefs() { return &gMitsubishiCPD70DWMediaPrefs; }
// Returns the same set as getMyDNPDS80MediaPrefs, in agreement with rows 46 and 48 of kMediaSets.
tDefaultMediaTypePref* getMyDNPDSRX1MediaPrefs() { return &gDNPDS80MediaPrefs; }
tDefaultMediaTypePref* getMyMitsubishiCPK60DWMediaPrefs() { return &gMitsubishiCPK60DWMediaPrefs; }
tDefaultMediaTypePref* getMyDNPDS620MediaPrefs() { return &gDNPDS620MediaPrefs; }
tDefaultMediaTypePref* getMyDNPDS820MediaPrefs() { return &gDNPDS820MediaPrefs; }
tDefaultMediaTypePref* getMyMitsubishiCPD80DMediaPrefs() { return &gMitsubishiCPD80DMediaPrefs; }
tDefaultMediaTypePref* getMyMitsubishiCPD90DMediaPrefs() { return &gMitsubishiCPD90DMediaPrefs; }
tDefaultMediaTypePref* getMyDNPQW410MediaPrefs() { return &gDNPQW410MediaPrefs; }

// The result is the live global set, not a copy. Null means that the type has no row, and callers
// have to test for it, as getMediaInfo and SetPrinter do.
tDefaultMediaTypePref* getMyMediaPrefsForPrinterType(short printerType)
{
    for (const tMediaSetRow& row : kMediaSets)
        if (row.printerType == printerType)
            return row.set;
    return nullptr;
}

// ---- Canvas-name lookups ----------------------------------------------------------

short findCanvasNameInPrinterCanvases(short printerType, const CStr255_AC& name)
{
    // Type 0 would make type 1 current: no lookup names it.
    if (printerType < kFirstPrinterType || printerType > kLastPrinterTypeNumber)
        return 0;
    // The table is asked for only after the range check above, and a printer without one is
    // treated like an unknown name.
    const tNewCanvasSizesVersion14* table = getThePrinterCanvas(printerType);
    if (!table)
        return 0;
    // Numbers count from 1 while the table counts from 0: a match in table[0] gives 1. That leaves
    // 0 free to mean not found. If a name occurs twice, the lower number is returned.
    for (short i = 1; i <= kCanvasesPerTable; ++i)
        if (name == table[i - 1].name)
            return i;
    return 0;
}

// The named lookups differ only in the printer type they pass on. Those numbers have to agree with
// kMediaSets, or a canvas number would be taken from one model's table and used on another model's
// set.
short findCanvasNameInUPDR150List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(9, name); }
short findCanvasNameInMitsubishi9000List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(11, name); }
short findCanvasNameInCHCS1245MediaList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(15, name); }
short findCanvasNameInCHCS9045MediaList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(16, name); }
short findCanvasNameInUPDR100List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(21, name); }
// Type 23 has no row in kMediaSets, so a number found here is not one for a set from
// getMyMediaPrefsForPrinterType.
short findCanvasNameInMitsubishiList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(23, name); }
short findCanvasNameInKodak6800MediaList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(24, name); }
short findCanvasNameInKodak8500MediaList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(29, name); }
short findCanvasNameInNoritsuMediaList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(30, name); }
short findCanvasNameInMitsubishi9550List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(31, name); }
short findCanvasNameInMitsubishi3020List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(32, name); }
short findCanvasNameInKodak9810MediaList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(33, name); }
short findCanvasNameInMitsubishi3020DAUList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(36, name); }
short findCanvasNameInUPCX1List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(37, name); }
short findCanvasNameInOlmecOP800MediaList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(38, name); }
short findCanvasNameInUPCR10LList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(39, name); }
short findCanvasNameInCHCS2145MediaList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(40, name); }
short findCanvasNameInUPGR700List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(41, name); }
short findCanvasNameInUPDR200List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(42, name); }
short findCanvasNameInMitsubishi9800List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(43, name); }
short findCanvasNameInMitsubishi3800List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(44, name); }
short findCanvasNameInDNPDS40List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(45, name); }
short findCanvasNameInDNPDS80List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(46, name); }
short findCanvasNameInMitsubishiCPD70DWList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(47, name); }
// Types 46 and 48 share their media set but are looked up under their own printer types, so one
// canvas name may have different numbers for the two.
short findCanvasNameInDNPDSRX1List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(48, name); }
short findCanvasNameInMitsubishiCPK60DWList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(53, name); }
short findCanvasNameInDNPDS620List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(54, name); }
short findCanvasNameInDNPDS820List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(55, name); }
short findCanvasNameInMitsubishiCPD80DList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(56, name); }
short findCanvasNameInMitsubishiCPD90DList(CStr255_AC name) { return findCanvasNameInPrinterCanvases(57, name); }
short findCanvasNameInDNPQW410List(CStr255_AC name) { return findCanvasNameInPrinterCanvases(58, name); }

// ---- Factory values ----------------------------------------------------------------

bool setMyKodakMediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    if (!pref)
        return false;
    // These values are the base of the 6800, 8500 and 9810 defaults; a change here reaches all
    // three.
    SetBasic(*pref, 1, 2, 0);
    return true;
}

bool setMyKodak6800MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    // The result of the inner call can be dropped, because the address of an entry is not null.
    return SetEveryEntry(set, [](tMediaTypePref& e) { setMyKodakMediaTypePrefToFactoryDefaults(&e); });
}

bool setMyKodak8500MediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    return setMyKodakMediaTypePrefToFactoryDefaults(pref);
}

bool setMyKodak8500MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntry(set, [](tMediaTypePref& e) { setMyKodak8500MediaTypePrefToFactoryDefaults(&e); });
}

bool setMyKodak9810MediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    if (!setMyKodakMediaTypePrefToFactoryDefaults(pref))
        return false;
    // Has to follow the common values, since SetBasic zeroes the record. With 1 here,
    // validateKodak9810MediaPrefs leaves a factory record unchanged.
    pref->ribbonType = 1;
    return true;
}

bool setMyKodak9810MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntry(set, [](tMediaTypePref& e) { setMyKodak9810MediaTypePrefToFactoryDefaults(&e); });
}

bool setMyCHCS1245MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntry(set, [](tMediaTypePref& e) {
        SetBasic(e, 1, 2, 0);
        // Set after SetBasic, which would clear it. It is also the value that
        // validateMyCHCS1245MediaTypePrefs puts in place of 0.
        e.printMode = 1;
    });
}

bool setMyCHCS2145MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntryBasic(set, 1, 2, 0);
}

bool setMyCHCS9045MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntryBasic(set, 1, 2, 0);
}

// One overload takes a single record and the other a whole set; the pointer type decides. A bare
// nullptr would be ambiguous between them.
bool setSonyDR100MediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    if (!pref)
        return false;
    SetBasic(*pref, 0, 1, 0);
    return true;
}

bool setSonyDR100MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntryBasic(set, 0, 1, 0);
}

bool setSonyDR150MediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    if (!pref)
        return false;
    // The DR150 default differs from the DR100 one in mediaType, 2 instead of 1.
    // validateMyUPDR150Pref turns 1 into 2, so the factory value passes it unchanged.
    SetBasic(*pref, 0, 2, 0);
    return true;
}

bool setSonyDR150MediaTypePrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntryBasic(set, 0, 2, 0);
}

bool setMySonyUPGR700MediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    if (!pref)
        return false;
    SetBasic(*pref, 1, 1, 0);
    // The two further fields go in after SetBasic has cleared the record.
    pref->orientation = 1;
    pref->surfaceIndex = 2;
    return true;
}

bool setMySonyUPGR700MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntry(set, [](tMediaTypePref& e) { setMySonyUPGR700MediaTypePrefToFactoryDefaults(&e); });
}

bool setMyNoritsuMediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    if (!pref)
        return false;
    SetBasic(*pref, 1, 1, 0);
    pref->orientation = 1;
    // The Noritsu record differs from the UPGR700 one here: surfaceIndex is 1 and not 2.
    pref->surfaceIndex = 1;
    pref->resizeMethod = 0;
    return true;
}

bool setMyNoritsuMediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntry(set, [](tMediaTypePref& e) { setMyNoritsuMediaTypePrefToFactoryDefaults(&e); });
}

bool setMyMitsubishi9000MediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    if (!pref)
        return false;
    SetBasic(*pref, 0, 1, 0);
    return true;
}

bool setMyMitsubishi9000MediaTypePrefToFactoryDefaults(tMediaTypePref* pref, short turnOn, short mediaType,
                                                       short cutInHalf)
{
    // The call serves as the null check; the values it sets are replaced by SetBasic on the next
    // step.
    if (!setMyMitsubishi9000MediaTypePrefToFactoryDefaults(pref))
        return false;
    SetBasic(*pref, turnOn, mediaType, cutInHalf);
    return true;
}

bool setMyMitsubishi9000MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntryBasic(set, 0, 1, 0);
}

bool setMyMitsubishi9800MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    return SetEveryEntryBasic(set, 0, 1, 0);
}

// The first call clears the set and gives each entry mediaType 1; the ranges then raise it by
// group. Entry 8 has 1, entry 9 has 2, entry 19 has 3 and entry 27 has 4. An entry past 31 would
// keep 1.
bool setMyMitsubishi9550MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    if (!SetEveryEntryBasic(set, 0, 1, 0))
        return false;
    SetMediaTypeOfEntries(*set, 0, 8, 0, 1, 0);
    SetMediaTypeOfEntries(*set, 9, 18, 0, 2, 0);
    SetMediaTypeOfEntries(*set, 19, 26, 0, 3, 0);
    SetMediaTypeOfEntries(*set, 27, 31, 0, 4, 0);
    return true;
}

// The defaults of a single 3020 record are those of the 9000, with mediaType 1. The set setter
// below does not use them but chooses its values by entry number.
bool setMyMitsubishi3020MediaTypePrefToFactoryDefaults(tMediaTypePref* pref)
{
    return setMyMitsubishi9000MediaTypePrefToFactoryDefaults(pref);
}

bool setMyMitsubishi3020MediaTypePrefToFactoryDefaults(tMediaTypePref* pref, short turnOn, short mediaType,
                                                       short cutInHalf)
{
    return setMyMitsubishi9000MediaTypePrefToFactoryDefaults(pref, turnOn, mediaType, cutInHalf);
}

// The order matters: the whole set first gets turnOn 1 and mediaType 3, then entries 0 to 32 are
// overwritten with turnOn 0. Entry 13 ends with mediaType 1 and entry 14 with 3. Only an entry
// past 32 keeps turnOn 1.
bool setMyMitsubishi3020MediaPrefToFactoryDefaults(tDefaultMediaTypePref* set)
{
    if (!SetEveryEntryBasic(set, 1, 3, 0))
        return false;
    SetMediaTypeOfEntries(*set, 0, 13, 0, 1, 0);
    SetMediaTypeOfEntries(*set, 14, 32, 0, 3, 0);
    return true;
}

bool setMyMitsubishiMediaPrefToFactoryDefaults(tMitsubishiMediaPref* pref)
{
    if (!pref)
        return false;
    // Clears the fields that are not assigned below, together with the raw bytes of the record.
    Clear(pref);
    pref->turnOn = 0;
    pref->mediaType = 2;
    pref->cutInHalf = 0;
    // The four cut fields start at 1, not 0. The 8000 setter below relies on this call for them.
    pref->cutX = 1;
    pref->cutL = 1;
    pref->cutM = 1;
    pref->cutW = 1;
    return true;
}

// Starts from the full defaults and replaces three values, so the cut fields remain 1. SetBasic
// cannot be used here, as it takes the common record type.
bool setMyMitsubishi8000MediaTypePrefToFactoryDefaults(tMitsubishiMediaPref* pref, short turnOn, short mediaType,
                                                       short cutInHalf)
{
    if (!setMyMitsubishiMediaPrefToFactoryDefaults(pref))
        return false;
    pref->turnOn = turnOn;
    pref->mediaType = mediaType;
    pref->cutInHalf = cutInHalf;
    return true;
}

bool setMyMitsubishi8000MediaPrefToFactoryDefaults(tMitsubishiPref* set)
{
    if (!set)
        return false;
    // Gives defaults to all entries first, so that one outside the groups below has mediaType 2
    // and cut values of 1. The set's reserved bytes are not touched by this function.
    for (tMitsubishiMediaPref& entry : set->entries)
        setMyMitsubishiMediaPrefToFactoryDefaults(&entry);
    // Both ends of a group are included. The numbers split as in the 9550 set, but each mediaType
    // is one higher: entry 9 gets 3 here and 2 there. No group uses 1, which
    // validateMyMitsubishiMediaPref would change to 2.
    const struct {
        int first, last;
        short mediaType;
    } groups[] = { { 0, 8, 2 }, { 9, 18, 3 }, { 19, 26, 4 }, { 27, 31, 5 } };
    for (const auto& g : groups)
        for (int i = g.first; i <= g.last; ++i)
            setMyMitsubishi8000MediaTypePrefToFactoryDefaults(&set->entries[i], 0, g.mediaType, 0);
    return true;
}

bool setMyMitsubishiPrefToFactoryDefaults(tMitsubishiPref* set)
{
    if (!set)
        return false;
    // This step also zeroes the reserved bytes, which the 8000 setter leaves alone; it is what
    // this function adds to that one.
    Clear(set);
    for (tMitsubishiMediaPref& entry : set->entries)
        setMyMitsubishiMediaPrefToFactoryDefaults(&entry);
    // Goes over the entries again and has the last word, so the group values of mediaType replace
    // the common 2 from the loop above.
    return setMyMitsubishi8000MediaPrefToFactoryDefaults(set);
}

// ---- Validation ----------------------------------------------------------------------

void validateMyCHCS1245MediaTypePrefs(tDefaultMediaTypePref* set)
{
    // Only 0 is replaced; other values of printMode, including ones out of the ordinary, are kept.
    ForEveryEntry(set, [](tMediaTypePref& e) {
        if (e.printMode == 0)
            e.printMode = 1;
    });
}

void validateMyMitsubishi3020MediaPref(tDefaultMediaTypePref* set)
{
    // Only 0 counts as unset. The upper end is not checked here, unlike in the D90 rule below.
    ForEveryEntry(set, [](tMediaTypePref& e) {
        if (e.mediaType == 0)
            e.mediaType = 1;
    });
}

void validateMyMitsubishiDSeriesMediaPref(tDefaultMediaTypePref* set)
{
    validateMyMitsubishi3020MediaPref(set); // the same rule
}

void validateMyMitsubishiD90SeriesMediaPref(tDefaultMediaTypePref* set)
{
    // A record of zeroes becomes mediaType 4 with cutInHalf 2. The ranges accepted are 1 to 5 for
    // mediaType and 1 to 6 for cutInHalf, ends included; negative values fall outside and are
    // replaced too.
    ForEveryEntry(set, [](tMediaTypePref& e) {
        if (e.mediaType < 1 || e.mediaType > 5)
            e.mediaType = 4;
        if (e.cutInHalf < 1 || e.cutInHalf > 6)
            e.cutInHalf = 2;
        // Must come after the two range checks, because it depends on the final mediaType and
        // overrides cutInHalf. With mediaType 1 and cutInHalf 9, the range check gives 2 and this
        // step makes it 1.
        if (e.mediaType == 1)
            e.cutInHalf = 1;
    });
}

void validateMyUPDR150Pref(tDefaultMediaTypePref* set)
{
    // Replaces 1 alone: a mediaType of 0 stays 0 here.
    ForEveryEntry(set, [](tMediaTypePref& e) {
        if (e.mediaType == 1)
            e.mediaType = 2;
    });
}

void validateKodak9810MediaPrefs(tDefaultMediaTypePref* set)
{
    // A ribbonType of 0 becomes the factory value 1; a nonzero one is kept.
    ForEveryEntry(set, [](tMediaTypePref& e) {
        if (e.ribbonType == 0)
            e.ribbonType = 1;
    });
}

bool validateMyNoritsuMediaPrefs(tDefaultMediaTypePref* set)
{
    // The two fields are checked independently, so a record with surfaceIndex 2 and resizeMethod 0
    // keeps the 2 and gets resizeMethod 1.
    ForEveryEntry(set, [](tMediaTypePref& e) {
        if (e.surfaceIndex == 0)
            e.surfaceIndex = 1;
        if (e.resizeMethod == 0)
            e.resizeMethod = 1;
    });
    // The result does not tell whether anything was changed, and it is true for a null set as
    // well.
    return true;
}

// Follows the DR150 rule, 1 becomes 2, but needs its own loop because ForEveryEntry takes only the
// common set type. Null gives true, in contrast to the factory setters, which give false.
bool validateMyMitsubishiMediaPref(tMitsubishiPref* set)
{
    if (!set)
        return true;
    for (tMitsubishiMediaPref& e : set->entries)
        if (e.mediaType == 1)
            e.mediaType = 2;
    return true;
}

// ---- Byte order ------------------------------------------------------------------------

void swapFromHost_MediaData(tMediaTypePref& pref, bool flag)
{
    // Covers only the eight leading fields; the bytes after them keep their order in both
    // directions.
    swapFromHost_Fields16(&pref, 0, kMediaFieldCount, flag);
}

void swapMyMediaData(tMediaTypePref& pref, bool flag)
{
    swapFields16(&pref, 0, kMediaFieldCount, flag);
}

// Walks the entries alone; anything else in the set stays as it is. The flag goes unchanged to
// each record.
void swapFromHost_AllMediaData(tDefaultMediaTypePref& set, bool flag)
{
    for (tMediaTypePref& entry : set.entries)
        swapFromHost_MediaData(entry, flag);
}

void swapAllMediaData(tDefaultMediaTypePref& set, bool flag)
{
    for (tMediaTypePref& entry : set.entries)
        swapMyMediaData(entry, flag);
}

void swapFromHost_MitsuMediaData(tMitsubishiMediaPref& pref, bool flag)
{
    // Needs the larger count: with eight fields, bytes 16 to 19 would be left in the wrong order.
    swapFromHost_Fields16(&pref, 0, kMitsubishiFieldCount, flag);
}

void swapMyMitsuMediaData(tMitsubishiMediaPref& pref, bool flag)
{
    swapFields16(&pref, 0, kMitsubishiFieldCount, flag);
}

void swapFromHost_AllMitsubishiMediaData(tMitsubishiPref& set, bool flag)
{
    for (tMitsubishiMediaPref& entry : set.entries)
        swapFromHost_MitsuMediaData(entry, flag);
}

void swapAllMitsubishiMediaData(tMitsubishiPref& set, bool flag)
{
    for (tMitsubishiMediaPref& entry : set.entries)
        swapMyMitsuMediaData(entry, flag);
}

// ---- Streams ----------------------------------------------------------------------

bool tMyMediaWriteClass::SetPrinter(short printerType)
{
    // An unknown type also drops the set chosen before, so after a false result the object reads
    // and writes nothing.
    fPrefs = getMyMediaPrefsForPrinterType(printerType);
    return fPrefs != nullptr;
}

void tMyMediaWriteClass::WriteTo(CStream_AC* stream) const
{
    // Without a set nothing goes into the stream, and the caller is not told; the result of
    // SetPrinter is the place to notice it.
    if (!fPrefs)
        return;
    WriteSetEntries(stream, *fPrefs, kMediaFieldCount);
}

void tMyMediaWriteClass::ReadFrom(CStream_AC* stream)
{
    if (!fPrefs)
        return;
    // Reads with the same field count as WriteTo, which keeps the two forms aligned. The values
    // land directly in the global set.
    ReadSetEntries(stream, *fPrefs, kMediaFieldCount);
}

MStreamable_AC* tMyMediaWriteClass::Clone() const
{
    return new tMyMediaWriteClass(*this);
}

bool tMitsu8000WriteClass::SetPrinter(short printerType)
{
    // Accepts one printer type only. The common writer cannot stand in for it, since the record
    // type and the stream layout differ.
    fPrefs = printerType == kMitsubishi8000PrinterType ? &gMitsubishiPrefs : nullptr;
    return fPrefs != nullptr;
}

void tMitsu8000WriteClass::WriteTo(CStream_AC* stream) const
{
    if (!fPrefs)
        return;
    // Each entry goes out as ten integers followed by 118 raw bytes. At two bytes an integer that
    // is 20 + 118 = 138 bytes. ReadFrom must follow the same order.
    for (const tMitsubishiMediaPref& entry : fPrefs->entries) {
        for (std::size_t i = 0; i < kMitsubishiFieldCount; ++i)
            stream->WriteInteger(GetField16(&entry, 2 * i));
        // Bytes 16 to 19 go out a second time here, now in the processor's own byte order and not
        // as integers.
        stream->WriteBytes(reinterpret_cast<const unsigned char*>(&entry) + kMitsubishiRawOffset,
                           kMitsubishiRawLength);
    }
    stream->WriteBytes(fPrefs->reserved, sizeof fPrefs->reserved);
}

void tMitsu8000WriteClass::ReadFrom(CStream_AC* stream)
{
    if (!fPrefs)
        return;
    for (tMitsubishiMediaPref& entry : fPrefs->entries) {
        // Bytes of the record that the stream does not carry become zero instead of keeping values
        // from the set's earlier contents.
        Clear(&entry);
        for (std::size_t i = 0; i < kMitsubishiFieldCount; ++i)
            SetField16(&entry, 2 * i, stream->ReadInteger());
        // Comes after the integers and covers bytes 16 to 19 again, so for fields 8 and 9 the raw
        // copy decides the final value.
        stream->ReadBytes(reinterpret_cast<unsigned char*>(&entry) + kMitsubishiRawOffset, kMitsubishiRawLength);
    }
    // The reserved bytes follow once, after the last entry and not after each one.
    stream->ReadBytes(fPrefs->reserved, sizeof fPrefs->reserved);
}

MStreamable_AC* tMitsu8000WriteClass::Clone() const
{
    return new tMitsu8000WriteClass(*this);
}
