#pragma once
// Opening a Kodak library by name and resolving its entry points into a
// fixed table of slots; every other Kodak class reaches a library operation
// through its slot. Slots are pointer-sized (an address per slot).

#include "base/MacErrors.h"
#include "devices/kodak/KPDCTypes.h"
#include "system/CodeFragments.h"

#include <cstddef>

// The camera library's entry table: 36 slots, slot 34 the connection.
struct KPDCProcs_struct {
    KPDCInitializeProc KPDCInitialize;                                       // 0
    KPDCTerminateProc KPDCTerminate;                                         // 1
    KPDCFreeRefProc KPDCFreeRef;                                             // 2
    KPDCSetCameraAddedNotificationProc KPDCSetCameraAddedNotification;       // 3
    KPDCIteratorNextProc KPDCIteratorNext;                                   // 4
    KPDCIteratorFindProc KPDCIteratorFind;                                   // 5
    KPDCIteratorResetProc KPDCIteratorReset;                                 // 6
    KPDCGetAttributeInfoProc KPDCGetAttributeInfo;                           // 7
    KPDCGetAttributeValueProc KPDCGetAttributeValue;                         // 8
    KPDCSetAttributeValueProc KPDCSetAttributeValue;                         // 9
    KPDCAllocCameraIteratorProc KPDCAllocCameraIterator;                     // 10
    KPDCSendCommandProc KPDCSendCommand;                                     // 11
    KPDCSetCameraEventNotificationProc KPDCSetCameraEventNotification;       // 12
    KPDCAllocPropertyIteratorProc KPDCAllocPropertyIterator;                 // 13
    KPDCAllocDirectoryIteratorProc KPDCAllocDirectoryIterator;               // 14
    KPDCAllocDirItemByPathProc KPDCAllocDirItemByPath;                       // 15
    KPDCCreateDirItemProc KPDCCreateDirItem;                                 // 16
    KPDCStartCaptureSessionProc KPDCStartCaptureSession;                     // 17
    KPDCEndCaptureSessionProc KPDCEndCaptureSession;                         // 18
    KPDCSetDirectoryUpdateNotificationProc KPDCSetDirectoryUpdateNotification; // 19
    KPDCDeleteDirItemProc KPDCDeleteDirItem;                                 // 20
    KPDCAllocIORefProc KPDCAllocIORef;                                       // 21
    KPDCAllocIORefFromFileHandleRefProc KPDCAllocIORefFromFileHandleRef;     // 22
    KPDCAllocIORefFromPtrProc KPDCAllocIORefFromPtr;                         // 23 (optional)
    KPDCReadProc KPDCRead;                                                   // 24
    KPDCWriteProc KPDCWrite;                                                 // 25
    KPDCSetPositionProc KPDCSetPosition;                                     // 26
    KPDCGetPositionProc KPDCGetPosition;                                     // 27
    KPDCAllocImageProc KPDCAllocImage;                                       // 28
    KPDCGetImageRectangleProc KPDCGetImageRectangle;                         // 29
    KPDCGetImageRectangleWithTestProc KPDCGetImageRectangleWithTest;         // 30 (optional)
    KPDCSampleBalanceProc KPDCSampleBalance;                                 // 31
    KPDCSavePersistentAttributesProc KPDCSavePersistentAttributes;           // 32
    KPDCCheckImageProc KPDCCheckImage;                                       // 33
    CFragConnectionID connectionID;                                          // 34
    KPDCSampleBalanceKelvinProc KPDCSampleBalanceKelvin;                     // 35 (optional)
};
inline constexpr int kKPDCProcSlots = 36;
static_assert(sizeof(KPDCProcs_struct) == kKPDCProcSlots * sizeof(void*));
static_assert(offsetof(KPDCProcs_struct, KPDCAllocIORefFromPtr) == 23 * sizeof(void*));
static_assert(offsetof(KPDCProcs_struct, KPDCCheckImage) == 33 * sizeof(void*));
static_assert(offsetof(KPDCProcs_struct, connectionID) == 34 * sizeof(void*));
static_assert(offsetof(KPDCProcs_struct, KPDCSampleBalanceKelvin) == 35 * sizeof(void*));

// The sharpening library's entry table: 11 slots, slot 0 the connection.
struct KPDCSharpenProcs_struct {
    CFragConnectionID connectionID;                                  // 0
    KPDCSharpenInitializeLibraryProc InitializeLibrary;              // 1
    KPDCSharpenTerminateLibraryProc TerminateLibrary;                // 2
    KPDCSharpenCreateSharpenFilterProc CreateSharpenFilter;          // 3
    KPDCSharpenReleaseFilterProc ReleaseFilter;                      // 4
    KPDCSharpenGetBufferSizesProc GetBufferSizes;                    // 5
    KPDCSharpenSetStripRectsProc SetStripRects;                      // 6
    KPDCSharpenStripProc SharpenStrip;                               // 7
    KPDCSharpenGetAttributeInfoProc GetAttributeInfo;                // 8
    KPDCSharpenGetAttributeValueProc GetAttributeValue;              // 9
    KPDCSharpenSetAttributeValueProc SetAttributeValue;              // 10
};
inline constexpr int kKPDCSharpenProcSlots = 11;
static_assert(sizeof(KPDCSharpenProcs_struct) == kKPDCSharpenProcSlots * sizeof(void*));

// Loader results of their own.
enum : OSErr {
    kKPDCLoaderBadParameter = 105,  // null name or table, name over 63 characters
    kKPDCSharpenLoadFailed = 702,   // the sharpening library could not be opened
};

// Opens the library `name` and fills the table (cleared first). 105 at once
// for a bad name or table (the table untouched); the loader's error for a
// library that cannot be opened; the lookup's error for the first missing
// required entry. Missing optional entries (slots 23, 30, 35) stay null.
OSErr KPDCLoader_Load(const char* name, KPDCProcs_struct* table);
// Clears the table and closes its connection; 105 for a null table.
OSErr KPDCLoader_Unload(KPDCProcs_struct* table);

// The same for the sharpening library; every failure to open it is 702.
OSErr KPDCSharpenLoader_Load(const char* name, KPDCSharpenProcs_struct* table);
OSErr KPDCSharpen_Unload(KPDCSharpenProcs_struct* table);
