#pragma once
// The package store: the packages a studio sells, kept in the application's
// user defaults as one header entry ("packageIDInfo") and one entry per
// package ("Package 1" ... "Package n", numbered without gaps). Each entry is
// a little-endian byte stream; every write synchronises the user defaults.
//
// This is the part of the store that the preference imports use: counting,
// reading and writing entries, deleting a package, and the byte swap of the
// 224-byte big-endian package record of the legacy preference file.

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

// Makes sure the header exists (writes {8902, 'pack', 0} when it is
// missing); false when it still cannot be read.
bool SpecifyPackageFile();

// The header entry; the read answers false and leaves the record alone when
// the key is missing or too short.
bool readPackageIDDefaults(tPackageIdStruct* header);
void writePackageIDDefaults(tPackageIdStruct* header);

// The entry of package `number`; the read answers false and leaves the record
// alone when the key is missing. A damaged entry ends the read silently: the
// fields read so far keep their new values.
bool readPackageItem(tPrintPackage* package, short number);
void writePackageItem(tPrintPackage* package, short number);

// Stores `package` as package `number`; with `setCount` the header's count
// becomes `number` first. Nothing is written when the store cannot be made.
bool writePackage(tPrintPackage* package, short number, bool setCount);

// The number of stored packages; 0 when the store cannot be made.
short GetNumberOfPackages();

// Removes package `number`: the later ones move down one number and the
// count drops by one.
void DeletePackage(short number);

// File-to-host swap of a legacy package record (swaps on a little-endian
// host): the item count, the three fields of all ten items, the price and
// the four 16-bit fields after it; names and codes are left as they are.
void swap_PackageStructure(tPrintPackage* package);
