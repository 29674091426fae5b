#pragma once
// The calls of Canon's camera SDK that the Canon handler makes, shaped as it
// makes them, over the camera device of any make (CameraDevice.h): a real EOS
// body through libgphoto2, or the simulated camera. Canon's own SDK does not
// exist here; these are ours, and they offer only what the handler uses.
//
// References are opaque and counted: every reference handed out (a camera
// list, a camera, a directory item, a stream) holds one count, and
// EdsRelease gives it back; the object goes with its last count. A
// reference that is not live answers kEdsErr_InvalidHandle.
//
// The three event handlers of a camera run on the main (interface) thread,
// with the context given when they were installed; they may call back into
// these functions. A picture the camera announces arrives as the object event
// kEdsObjectEvent_DirItemRequestTransfer with a directory item whose count
// the handler owns; a lost camera as the state event kEdsStateEvent_Shutdown,
// once. libgphoto2 reports no property events, so none come.
//
// Every call may be made from any thread; it waits for the camera's answer.

#include "CanonPropertyCodes.h"

#include <cstdint>
#include <string>

using EdsError = std::uint32_t;
using EdsUInt32 = std::uint32_t;
using EdsInt32 = std::int32_t;
using EdsUInt64 = std::uint64_t;
using EdsBool = std::int32_t;
using EdsChar = char;
using EdsVoid = void;

struct EdsOpaqueObject;
using EdsBaseRef = EdsOpaqueObject*;
using EdsCameraListRef = EdsBaseRef;
using EdsCameraRef = EdsBaseRef;
using EdsDirectoryItemRef = EdsBaseRef;
using EdsStreamRef = EdsBaseRef;

using EdsPropertyID = EdsUInt32;
using EdsObjectEvent = EdsUInt32;
using EdsPropertyEvent = EdsUInt32;
using EdsStateEvent = EdsUInt32;
using EdsDataType = EdsUInt32;

// Results. The handler relies on 0 (success) and 128 (no camera); the others
// tell the failures apart in the log.
enum : EdsError {
    kEdsErr_OK = 0x00,
    kEdsErr_InternalError = 0x02,      // the SDK is not initialised, or the camera failed
    kEdsErr_NotSupported = 0x07,
    kEdsErr_FileIOError = 0x20,        // the stream's file could not be made or written
    kEdsErr_FileReadError = 0x25,      // the camera's file ended before the bytes asked for
    kEdsErr_PropertiesUnavailable = 0x50, // the camera has no such setting
    kEdsErr_InvalidParameter = 0x60,   // a value the camera does not offer, a bad size or index
    kEdsErr_InvalidHandle = 0x61,      // a reference that is not live, or of another kind
    kEdsErr_InvalidPointer = 0x62,
    kEdsErr_DeviceNotFound = 0x80,     // 128: no camera
    kEdsErr_CommDisconnected = 0xC1,   // the camera went away
    kEdsErr_SessionNotOpen = 0x2003,
};

// Object events.
enum : EdsObjectEvent {
    kEdsObjectEvent_All = 0x200,
    kEdsObjectEvent_VolumeInfoChanged = 0x201,
    kEdsObjectEvent_VolumeUpdateItems = 0x202,
    kEdsObjectEvent_FolderUpdateItems = 0x203,
    kEdsObjectEvent_DirItemCreated = 0x204,
    kEdsObjectEvent_DirItemRequestTransfer = 0x208, // a picture asks to be downloaded
    kEdsObjectEvent_DirItemRequestTransferDT = 0x20E,
};

// Property events.
enum : EdsPropertyEvent {
    kEdsPropertyEvent_All = 0x100,
    kEdsPropertyEvent_PropertyChanged = 0x101,
    kEdsPropertyEvent_PropertyDescChanged = 0x102,
};

// State events.
enum : EdsStateEvent {
    kEdsStateEvent_All = 0x300,
    kEdsStateEvent_Shutdown = 0x301, // the camera shut down or was disconnected
};

// Properties besides the six coded ones of CanonPropertyCodes.h.
constexpr EdsPropertyID kEdsPropID_ProductName = 0x02; // a text of 32 bytes
constexpr EdsPropertyID kEdsPropID_SaveTo = 0x0B;
constexpr EdsPropertyID kEdsPropID_ImageQualityLegacy = 0x101; // offered by no body here
constexpr EdsUInt32 kEdsProductNameSize = 32;

// Where pictures go (kEdsPropID_SaveTo).
enum : EdsUInt32 {
    kEdsSaveTo_Camera = 1,
    kEdsSaveTo_Host = 2,
    kEdsSaveTo_Both = 3,
};

// Data types a property's size reports.
enum : EdsDataType {
    kEdsDataType_String = 2,
    kEdsDataType_UInt32 = 9,
};

// Commands.
enum : EdsUInt32 {
    kEdsCameraCommand_TakePicture = 0,
    kEdsCameraStatusCommand_UILock = 0,
    kEdsCameraStatusCommand_UIUnLock = 1,
};

// Streams.
enum : EdsUInt32 {
    kEdsFileCreateDisposition_CreateAlways = 1,
    kEdsAccess_ReadWrite = 2,
};

// A camera present. A device sub-type of 0 marks a body that speaks the
// legacy protocol (it needs the UI lock around every property access).
struct EdsDeviceInfo {
    EdsChar szPortName[256];
    EdsChar szDeviceDescription[256];
    EdsUInt32 deviceSubType;
};

// The room the camera is told the host has.
struct EdsCapacity {
    EdsInt32 numberOfFreeClusters;
    EdsInt32 bytesPerSector;
    EdsBool reset;
};

// A file in the camera's memory.
struct EdsDirectoryItemInfo {
    EdsUInt64 size;
    EdsBool isFolder;
    EdsChar szFileName[256];
};

using EdsObjectEventHandler = EdsError (*)(EdsObjectEvent event, EdsBaseRef object, EdsVoid* context);
using EdsPropertyEventHandler = EdsError (*)(EdsPropertyEvent event, EdsPropertyID property, EdsUInt32 param,
                                             EdsVoid* context);
using EdsStateEventHandler = EdsError (*)(EdsStateEvent event, EdsUInt32 eventData, EdsVoid* context);

EdsError EdsInitializeSDK();
EdsError EdsTerminateSDK();

EdsError EdsGetCameraList(EdsCameraListRef* outCameraList);
EdsError EdsGetChildCount(EdsBaseRef ref, EdsUInt32* outCount);
EdsError EdsGetChildAtIndex(EdsBaseRef ref, EdsInt32 index, EdsBaseRef* outRef);
EdsError EdsGetDeviceInfo(EdsCameraRef camera, EdsDeviceInfo* outDeviceInfo);
// Gives back one count; answers the counts left (0xFFFFFFFF for a reference
// that is not live).
EdsUInt32 EdsRelease(EdsBaseRef ref);

EdsError EdsSetObjectEventHandler(EdsCameraRef camera, EdsObjectEvent event, EdsObjectEventHandler handler,
                                  EdsVoid* context);
EdsError EdsSetPropertyEventHandler(EdsCameraRef camera, EdsPropertyEvent event, EdsPropertyEventHandler handler,
                                    EdsVoid* context);
EdsError EdsSetCameraStateEventHandler(EdsCameraRef camera, EdsStateEvent event, EdsStateEventHandler handler,
                                       EdsVoid* context);

EdsError EdsOpenSession(EdsCameraRef camera);
EdsError EdsCloseSession(EdsCameraRef camera);

EdsError EdsSendStatusCommand(EdsCameraRef camera, EdsUInt32 statusCommand, EdsInt32 param);
EdsError EdsSendCommand(EdsCameraRef camera, EdsUInt32 command, EdsInt32 param);
EdsError EdsSetCapacity(EdsCameraRef camera, EdsCapacity capacity);

EdsError EdsGetPropertySize(EdsBaseRef ref, EdsPropertyID propertyID, EdsInt32 param, EdsDataType* outDataType,
                            EdsUInt32* outSize);
EdsError EdsGetPropertyData(EdsBaseRef ref, EdsPropertyID propertyID, EdsInt32 param, EdsUInt32 size,
                            EdsVoid* outPropertyData);
EdsError EdsSetPropertyData(EdsBaseRef ref, EdsPropertyID propertyID, EdsInt32 param, EdsUInt32 size,
                            const EdsVoid* propertyData);
EdsError EdsGetPropertyDesc(EdsBaseRef ref, EdsPropertyID propertyID, EdsPropertyDesc* outPropertyDesc);

EdsError EdsGetDirectoryItemInfo(EdsDirectoryItemRef item, EdsDirectoryItemInfo* outInfo);
// A stream over the file at `path` (the scratch file's location).
EdsError EdsCreateFileStreamEx(const std::string& path, EdsUInt32 createDisposition, EdsUInt32 access,
                               EdsStreamRef* outStream);
// Reads `readSize` bytes of the item, from where the stream stands, and
// writes them into the stream.
EdsError EdsDownload(EdsDirectoryItemRef item, EdsUInt64 readSize, EdsStreamRef stream);
EdsError EdsDownloadComplete(EdsDirectoryItemRef item);
EdsError EdsDownloadCancel(EdsDirectoryItemRef item);

// For the tests: the references live now.
int EdsLiveReferencesForTesting();
