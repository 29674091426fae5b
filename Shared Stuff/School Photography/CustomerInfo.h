#pragma once
// The customer info file: one per customer of a sitting, in the sitting
// folder, named by the customer id followed by ".info". It holds the
// customer's twenty database fields as they were when the customer was
// photographed, the database's name, the yearbook photo's file name, the
// time of the last order and whether and when the compile run processed the
// customer. 6,504 bytes, the same in memory and on disk except that the four
// numbers are big-endian on disk. Made 0600 ('TEXT'/'ZARe'), rewritten whole
// from the start. A read that fails never leads to a write over the file: only
// a file that was read in part (too short) is written back, extended.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

#include <cstddef>

class TFile;

#pragma pack(push, 2)
struct tCustOrder {
    UInt32 recordVersion;              // 7000 in files made here; not checked
    unsigned char spareString1[64];    // not used
    unsigned char spareString2[64];
    unsigned char spareString3[64];
    unsigned char spareString4[32];
    unsigned char spareString5[32];
    UInt8 fromDatabase;                // 1 once the fields were filled
    UInt8 padding1;
    unsigned char databaseFields[20][256];
    unsigned char databaseName[64];
    unsigned char yearbookPhotoName[32]; // at most 31 characters
    UInt8 padding2[2];
    UInt32 dateOrdered;                // Mac seconds: made, then every order
    UInt32 dateProcessed;              // Mac seconds of the last markAsProcessed
    UInt16 processedFlag;
    unsigned char reserved[1014];      // kept as read
};
#pragma pack(pop)
static_assert(sizeof(tCustOrder) == 6504);
static_assert(offsetof(tCustOrder, spareString1) == 4 && offsetof(tCustOrder, spareString2) == 68);
static_assert(offsetof(tCustOrder, spareString3) == 132 && offsetof(tCustOrder, spareString4) == 196);
static_assert(offsetof(tCustOrder, spareString5) == 228 && offsetof(tCustOrder, fromDatabase) == 260);
static_assert(offsetof(tCustOrder, databaseFields) == 262 && offsetof(tCustOrder, databaseName) == 5382);
static_assert(offsetof(tCustOrder, yearbookPhotoName) == 5446 && offsetof(tCustOrder, dateOrdered) == 5480);
static_assert(offsetof(tCustOrder, dateProcessed) == 5484 && offsetof(tCustOrder, processedFlag) == 5488);
static_assert(offsetof(tCustOrder, reserved) == 5490);

inline constexpr UInt32 kCustomerInfoVersion = 7000;

// ---- The file, by its own FSSpec -------------------------------------------

// The file opened (made when missing), or null after "createCustomerInfoFile:
// Unable to create customer info file…" / "Unable to create customer info
// file…".
TFile* createCustomerInfoFile(FSSpec& fileSpec);
// The file opened (made when missing), or null: after "Write Permissions
// Error…" or "Unable to open customer info file…" when the opening failed.
TFile* openCustomerInfoFile(FSSpec& fileSpec);

// Reads the record (cleared first). A missing file is made, filled with a
// new record (version 7000, order date now) and that record handed back: 0.
// -1 when a missing file cannot be made; the opening's error when the file
// cannot be opened; otherwise the read's (eofErr for a short file, the rest
// of the record zero).
OSErr readCustomerInfo(FSSpec& fileSpec, tCustOrder* record);
// The same without making a missing file: -1 for one.
OSErr readCustomerInfo2(FSSpec& fileSpec, tCustOrder* record);
OSErr readCustomerInfoDoNotCreate(FSSpec& fileSpec, tCustOrder* record);
// Writes the whole record from the start (the file made when missing); the
// write's error, or the error that kept the file from being opened or made.
OSErr writeCustomerInfo(FSSpec& fileSpec, const tCustOrder* record);

// ---- By customer id, in the sitting folder ----------------------------------

// noErr and the info file's FSSpec when id + ".info" is in the sitting folder
// (the current input handler's); otherwise the error (fnfErr when it is
// not there) and `fileSpec` unchanged.
OSErr GetValidCustomerInfoFileFSSpec(const CStr255_AC& customerID, FSSpec& fileSpec);
// Records the time and the flag (0 or 1) of processing: the lookup's error,
// -1 when the record cannot be read (nothing written), else the write's.
OSErr markAsProcessed(const CStr255_AC& customerID, short flag);
// True when the customer has no info file to be found, false when it cannot
// be read, else whether it was marked processed.
bool wasCustomerProcessed(const CStr255_AC& customerID);
// Stamps the order date with the time now: the lookup's error when there is
// no info file (none is made), -1 when the record could not be read whole
// (a short file is still written back extended; one that could not be read
// at all is left alone), else the write's error.
OSErr updateDateOrdered(const CStr255_AC& customerID);

// ---- The yearbook photo's name ------------------------------------------------

// The yearbook photo name of the image's customer (the id of its long name;
// the info file made when missing); empty when it cannot be read.
CStr255_AC getYearbookPhotoFileName(const FSSpec& imageSpec);
// The same for a customer id; a missing info file is not made.
CStr255_AC getYearbookPhotoFileName(const CStr255_AC& customerID);
// The same with the info file in the folder of `inFolder`'s item (made when
// missing).
CStr255_AC getYearbookPhotoFileName(const CStr255_AC& customerID, const FSSpec& inFolder);
// Records `name` (cut to 31 characters) as the yearbook photo of the image's
// customer: -1 when the record could not be read whole (a short file is
// still written back extended), else the write's error.
OSErr setYearbookPhotoFileName(const FSSpec& imageSpec, const CStr255_AC& name);

// For tests: every opening of an info file fails with `err` (0: none fail).
void SetCustomerInfoOpenFailureForTesting(OSErr err);
