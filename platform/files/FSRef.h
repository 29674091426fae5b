#pragma once
// File references: an existing item named by its volume, its folder's id and
// its full disk name (so names longer than an FSSpec's fit). Only the calls
// that the system makes are here.

#include "Files.h"

struct FSRef {
    SInt16 vRefNum { 0 };
    SInt32 parentDirID { 0 };   // fsRtParID for a volume's root
    UInt16 nameLength { 0 };
    char diskName[256] {};      // UTF-8, without a NUL; empty for a volume's root
};

using FSCatalogInfoBitmap = UInt32;
enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
};
// No catalog fields are read through FSRefs by this system: callers pass
// kFSCatInfoNone and a null FSCatalogInfo.
struct FSCatalogInfo;

using UniCharCount = unsigned long;
using TextEncoding = UInt32;
enum : TextEncoding { kTextEncodingUnknown = 0xFFFF };

// A reference to the existing item an FSSpec names (fnfErr when it does not
// exist; short names resolve to the real item).
OSErr FSpMakeFSRef(const FSSpec* fsSpec, FSRef* ref);

// A reference to the existing item at a POSIX path (UTF-8, NUL-terminated);
// `isDirectory` (optional) tells whether it is a folder.
OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);

// The POSIX path of a reference, NUL-terminated; pathBufferSize counts the
// NUL (paramErr when it does not fit).
OSErr FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 pathBufferSize);

// What the catalog knows of a reference: its long name (UTF-16, '/' for ':'),
// its FSSpec and its folder's reference; each output is optional. paramErr
// when whichInfo is not kFSCatInfoNone or catalogInfo is not null.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);

// The FSSpec of the item a reference names (the catalog asked for nothing but
// the FSSpec); paramErr when `fsSpec` is null.
OSErr FSRefMakeFSSpec(const FSRef* ref, FSSpec* fsSpec);

// The reference of the item with that long name in the folder `parentRef`
// (fnfErr when there is none).
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding textEncodingHint, FSRef* newRef);

// Creates an empty file with that long name in the folder `parentRef`
// (dupFNErr when the name is taken); `newRef` and `newSpec` are optional.
OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                          FSSpec* newSpec);
