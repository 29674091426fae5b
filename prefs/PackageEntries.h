#pragma once
// The package store: the packages a studio sells, kept in the application's
// user defaults as one header entry ("packageIDInfo") and one entry per
// package ("Package 1" ... "Package n", numbered without gaps). Each entry is
// a little-endian byte stream; every write synchronises the user defaults.
//
// Besides the store itself: the lookups and menus through which the rest of
// the program reads packages, and the byte swap of the 224-byte big-endian
// package record of the legacy preference file. The validations of a
// package before it prints are in printers/PackageStore.h.
//
// Every store operation holds one store lock (a package's entries move when
// another is inserted or deleted, and the web print-job download reads
// packages on its own thread).

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct tPrintPackageItem {
    SInt16 printerType { 0 };
    SInt16 canvasNumber { 0 };
    SInt16 quantity { 0 };
    UInt8 unused[10] {};
};

// One package, as it lies in memory and (big-endian) in the legacy
// preference file's 224-byte resources.
struct tPrintPackage {
    Str31 packageName {};             // at most 31 characters
    SInt16 numOfItems { 0 };          // items in use, 0 to 10
    tPrintPackageItem items[10] {};
    float price { 0 };
    SInt16 copies { 0 };
    SInt16 flashCardAll { 0 };
    SInt16 minNumOfImages { 0 };
    SInt16 maxNumOfImages { 0 };
    UInt8 pluCode[16] {};             // length byte and at most 14 characters
    UInt8 reserved[2] {};             // only in the legacy resource
};

// The store header.
struct tPackageIdStruct {
    SInt16 version { 0 };             // 8902
    OSType signature { 0 };           // 'pack'
    SInt16 numOfPackages { 0 };
};
#pragma pack(pop)

static_assert(sizeof(tPrintPackageItem) == 16);
static_assert(sizeof(tPrintPackage) == 224);
static_assert(offsetof(tPrintPackage, numOfItems) == 32);
static_assert(offsetof(tPrintPackage, items) == 34);
static_assert(offsetof(tPrintPackage, price) == 194);
static_assert(offsetof(tPrintPackage, copies) == 198);
static_assert(offsetof(tPrintPackage, pluCode) == 206);
static_assert(sizeof(tPackageIdStruct) == 8);
static_assert(offsetof(tPackageIdStruct, numOfPackages) == 6);

inline constexpr SInt16 kPackageStoreVersion = 8902;
inline constexpr short kMaxPackageItems = 10;
inline constexpr short kPackagePopupMenu = 2019;

// The stream object of the store's entries. It holds no data; the record
// operations take the record.
class TPackage : public MStreamable_AC {
public:
    using MStreamable_AC::ReadFrom;
    using MStreamable_AC::WriteTo;
    MStreamable_AC* Clone() const override { return new TPackage(*this); }

    // Name, item count, the ten items' three fields, price, the four 16-bit
    // fields and the 16 code bytes (the code cut to 14 characters). Reading
    // raises on a short stream or a name longer than 31 characters; what was
    // read until then stays in the record.
    void WriteTo(CStream_AC* stream, const tPrintPackage* package) const;
    void ReadFrom(CStream_AC* stream, tPrintPackage* package) const;
    void WriteID(CStream_AC* stream, const tPackageIdStruct* header) const;
    void ReadID(CStream_AC* stream, tPackageIdStruct* header) const;
};

// The package being edited in the package editor.
extern tPrintPackage gPrintPackage;

// Makes sure the header exists (writes {8902, 'pack', 0} when it is
// missing); false when it still cannot be read.
bool SpecifyPackageFile();

// The header entry; the read answers false and leaves the record alone when
// the key is missing or too short.
bool readPackageIDDefaults(tPackageIdStruct* header);
// False when the user defaults refused the write.
bool writePackageIDDefaults(tPackageIdStruct* header);

// Told after each write of the header or of a package entry, on the thread
// that wrote it (app/ registers it: the package buttons show the new list).
void setPackagesChangedHook(void (*hook)());
// Tells it of packages stored another way (a packages file imported).
void announcePackagesChanged();

// The entry of package `number`; the read answers false and leaves the record
// alone when the key is missing. A damaged entry ends the read silently: the
// fields read so far keep their new values.
bool readPackageItem(tPrintPackage* package, short number);
bool writePackageItem(tPrintPackage* package, short number);

// Stores `package` as package `number`; with `setCount` the header's count
// becomes `number` first. Nothing is written when the store cannot be made.
// False when the entry (or the count asked for) was not stored.
bool writePackage(tPrintPackage* package, short number, bool setCount);
bool writePackageNew(tPrintPackage* package, short number, bool setCount);

// The entry of package `number` into *package (a missing entry leaves the
// record as it was); false only when the store cannot be made.
bool GetPackage(short number, tPrintPackage* package);

// The number of stored packages; 0 when the store cannot be made.
short GetNumberOfPackages();

// Removes package `number`: the later ones move down one number and the
// count drops by one.
void DeletePackage(short number);
// Moves packages `number` to the last one up one number and counts one more;
// the caller then writes the new package at `number`.
void InsertPackage(short number);

// ---- Lookups ----
void GetPackageName(short number, CStr255_AC& name);   // empty for a missing entry
CStr255_AC GetMyPackageName(short number);
CStr255_AC GetMyPackageUPC(short number);               // at most 14 characters
// The first package whose code equals `code` exactly; -1 for none.
short getPackageNumberFromUPC(const CStr255_AC& code);
// The prints one package makes (the sum of its items' quantities); 0 for a
// number outside 1 to the count.
short getNumberOfItemsInPackage(short number);
float GetPackagePrice(short number);
// True when the helper dictionary's "emailPackages" lists the package's
// name or code (ignoring case and surrounding white space).
bool isEmailPackage(short number);

// ---- Menus ----
// Menu 2019 holds one item per package, named after it.
void PreparePackagePopupMenu();
void DisposePackagePopupMenu();

// File-to-host swap of a legacy package record (swaps on a little-endian
// host): the item count, the three fields of all ten items, the price and
// the four 16-bit fields after it; names and codes are left as they are.
void swap_PackageStructure(tPrintPackage* package);
