#pragma once
// The student-database preference group: whether the student database is
// used, the delimiter of its import and export files, exact ID look-ups,
// the record window at the start of a sitting, the canvas of yearbook
// photos, and how the special print-to-file output builds file names from
// database fields. One global record, stored under "databasePrefs" and kept
// raw (host order) as 'Pref' 5052 of the legacy preference file.
//
// Only the legacy import validates the record: values read from the user
// defaults reach the program as they were stored, so readers of the canvas
// and field numbers must take any value.

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

inline constexpr int kDatabaseTextSlotSize = 10; // a length byte, 8 characters, a spare byte
inline constexpr int kDatabaseTextMaxLength = 8;

#pragma pack(push, 2)
struct tDatabasePrefs {
    char delimiter { 0 };            // tab or ','
    SInt16 showDatabaseRecord { 0 };
    SInt16 useExactMatch { 0 };
    SInt16 canvasNumber { 0 };       // 1-40, a canvas of printer type 17
    SInt16 useDatabase { 0 };
    SInt16 useDbFields4Name { 0 };   // 1: names from database fields
    SInt16 field1 { 0 };             // name-field item numbers, 1-20
    SInt16 field2 { 0 };
    SInt16 field3 { 0 };
    SInt16 field4 { 0 };
    unsigned char text1[kDatabaseTextSlotSize] {}; // joining texts
    unsigned char text2[kDatabaseTextSlotSize] {};
    unsigned char text3[kDatabaseTextSlotSize] {};
    unsigned char text4[kDatabaseTextSlotSize] {};
    UInt8 reserved[200] {};
};
static_assert(sizeof(tDatabasePrefs) == 260);
static_assert(offsetof(tDatabasePrefs, showDatabaseRecord) == 2);
static_assert(offsetof(tDatabasePrefs, text1) == 20);
static_assert(offsetof(tDatabasePrefs, reserved) == 60);
#pragma pack(pop)

tDatabasePrefs* getMyDatabasePrefs();

// Clears the whole record, then tab, canvas 1, fields 5, 3, 7, 8 with the
// texts ", ", " (", ", ", ")". False (and nothing done) for a null record.
bool setMyDatabasePrefsToFactoryDefaults(tDatabasePrefs* prefs);

// The legacy import's corrections, in this order: a canvas outside 1-40
// becomes 1; fields outside 1-20 become 5, 3, 7 and 8; a delimiter other
// than tab or ',' becomes tab.
void validateMyDatabasePrefs(tDatabasePrefs* prefs);

// For the readable preference dump: 14 keys, the texts under "text 1" to
// "text 4". A null value for a null record.
PlistValue myConvertDatabasePrefs(tDatabasePrefs* prefs);

// The writer object of "databasePrefs": 259 bytes. A value that ends early
// ends the reading there; the later fields keep their values.
class TDatabasePrefs : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteDatabasePref(bool synchronize);
void myReadDatabasePref();
