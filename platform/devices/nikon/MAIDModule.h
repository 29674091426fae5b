#pragma once
// The camera control module interface of Nikon bodies: one entry point takes
// every command (object, command, parameter, data type, data, completion
// procedure and reference) and reports back through the callbacks the
// program installs as capabilities. The vendor's modules cannot load here,
// so modules are built into the program and registered by name; a module
// bundle on disk ("<name>.bundle") only says, in "Contents/Info.plist" under
// "VorlMAIDModule", which built-in module answers for it. No code is ever
// loaded from the file system.
//
// Records that hold pointers follow the host's sizes (none is stored); the
// capability description is 272 bytes, as the modules publish it.

#include "base/MacTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

using NKREF = void*;
using NKPARAM = std::intptr_t;
using NKERROR = SInt32;

// Commands.
enum : UInt32 {
    kNkMAIDCommand_Async = 0,
    kNkMAIDCommand_Open = 1,
    kNkMAIDCommand_Close = 2,
    kNkMAIDCommand_GetCapCount = 3,
    kNkMAIDCommand_GetCapInfo = 4,
    kNkMAIDCommand_CapStart = 5,
    kNkMAIDCommand_CapSet = 6,
    kNkMAIDCommand_CapGet = 7,
    kNkMAIDCommand_CapGetArray = 9,
    kNkMAIDCommand_EnumChildren = 13,
};

// Data types of a command's data.
enum : UInt32 {
    kNkMAIDDataType_Null = 0,
    kNkMAIDDataType_Boolean = 1,
    kNkMAIDDataType_Unsigned = 3,
    kNkMAIDDataType_BooleanPtr = 4,
    kNkMAIDDataType_UnsignedPtr = 6,
    kNkMAIDDataType_StringPtr = 11,
    kNkMAIDDataType_CallbackPtr = 13,
    kNkMAIDDataType_RangePtr = 14,
    kNkMAIDDataType_EnumPtr = 16,
    kNkMAIDDataType_ObjectPtr = 17,
    kNkMAIDDataType_CapInfoPtr = 18,
};

// Capability types and operations.
enum : UInt32 {
    kNkMAIDCapType_Boolean = 1,
    kNkMAIDCapType_Unsigned = 3,
    kNkMAIDCapType_String = 8,
    kNkMAIDCapType_Enum = 12,
    kNkMAIDCapType_Range = 13,
};
enum : UInt32 {
    kNkMAIDCapOperation_Get = 2,
    kNkMAIDCapOperation_Set = 4,
};

// Element types of an enumeration.
enum : UInt32 {
    kNkMAIDArrayType_Unsigned = 2,      // 4-byte elements
    kNkMAIDArrayType_PackedString = 7,  // 1-byte elements, NUL-separated strings
    kNkMAIDArrayType_String = 8,        // 256-byte elements
};

// Events.
enum : UInt32 {
    kNkMAIDEvent_AddChild = 0,
    kNkMAIDEvent_RemoveChild = 1,
    kNkMAIDEvent_WarmingUp = 2,
    kNkMAIDEvent_WarmedUp = 3,
    kNkMAIDEvent_CapChange = 4,
    kNkMAIDEvent_OrphanedChildren = 5,
};

// Object types.
enum : UInt32 {
    kNkMAIDObjectType_Module = 1,
    kNkMAIDObjectType_Source = 2,
    kNkMAIDObjectType_Item = 3,
    kNkMAIDObjectType_DataObj = 4,
};

// Bits of a delivered block's type, and the file data types.
enum : UInt32 {
    kNkMAIDDataObjType_Image = 0x01,
    kNkMAIDDataObjType_Thumbnail = 0x08,
    kNkMAIDDataObjType_File = 0x10,
};
enum : UInt32 {
    kNkMAIDFileDataType_JPEG = 1,
    kNkMAIDFileDataType_TIFF = 2,
    kNkMAIDFileDataType_NEF = 4,
};

// Results.
enum : NKERROR {
    kNkMAIDResult_NoError = 0,
    kNkMAIDResult_Pending = 1,
    kNkMAIDResult_OutOfMemory = -118,
    kNkMAIDResult_FileWriteError = -117,
    kNkMAIDResult_ValueOutOfBounds = -124,
};

// One module object: the module fills the type and id when it opens the
// object; the client reference is the program's.
struct tagNkMAIDObject {
    UInt32 ulType { 0 };
    UInt32 ulID { 0 };
    NKREF refClient { nullptr };
    NKREF refModule { nullptr };
};

#pragma pack(push, 2)
struct tagNkMAIDCapInfo {
    UInt32 ulID { 0 };
    UInt32 ulType { 0 };
    UInt32 ulVisibility { 0 };
    UInt32 ulOperations { 0 };
    char szDescription[256] {};
};
#pragma pack(pop)
static_assert(sizeof(tagNkMAIDCapInfo) == 272);
static_assert(offsetof(tagNkMAIDCapInfo, ulOperations) == 12 && offsetof(tagNkMAIDCapInfo, szDescription) == 16);

// An enumeration: the caller allocates pData (ulElements x wPhysicalBytes)
// before a get-array command and frees it afterwards.
struct tagNkMAIDEnum {
    UInt32 ulType { 0 };
    UInt32 ulElements { 0 };
    UInt32 ulValue { 0 };   // the current index (0-based)
    UInt32 ulDefault { 0 };
    SInt16 wPhysicalBytes { 0 };
    void* pData { nullptr };
};

// A range; ulSteps 0 is continuous.
struct tagNkMAIDRange {
    double lfValue { 0 };
    double lfDefault { 0 };
    double lfLower { 0 };
    double lfUpper { 0 };
    UInt32 ulValueIndex { 0 };
    UInt32 ulDefaultIndex { 0 };
    UInt32 ulSteps { 0 };
};

// A callback capability's value: the procedure and its reference.
struct tagNkMAIDCallback {
    void* pProc { nullptr };
    NKREF refProc { nullptr };
};

// A delivered block: the common head, then the file or image form.
struct tagNkMAIDDataInfo {
    UInt32 ulType { 0 }; // kNkMAIDDataObjType_ bits
};
struct tagNkMAIDFileInfo {
    tagNkMAIDDataInfo base;
    UInt32 ulFileDataType { 0 };
    UInt32 ulTotalLength { 0 };
    UInt32 ulStart { 0 };
    UInt32 ulLength { 0 };
    bool fDiskFile { false };
    bool fRemoveObject { false };
};
struct tagNkMAIDImageInfo {
    tagNkMAIDDataInfo base;
    UInt32 ulTotalWidth { 0 };
    UInt32 ulTotalHeight { 0 };
    UInt32 ulColorSpace { 0 };
    UInt32 ulBlockTop { 0 };
    UInt32 ulBlockHeight { 0 };
    UInt32 ulRowBytes { 0 };
    bool fRemoveObject { false };
};

// A request of the module to show something to the operator.
struct tagNkMAIDUIRequestInfo {
    UInt32 ulType { 0 };
    UInt32 ulDefault { 0 };
    bool fSync { false };
    const char* lpPrompt { nullptr };
    const char* lpDetail { nullptr };
    tagNkMAIDObject* pObject { nullptr };
};

// The procedures a module calls back.
using LPNKFUNC = void (*)();
using NkMAIDCompletionProc = void (*)(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType,
                                      NKPARAM data, NKREF refComplete, NKERROR result);
using NkMAIDEventProc = void (*)(NKREF ref, UInt32 event, NKPARAM data);
using NkMAIDDataProc = NKERROR (*)(NKREF ref, void* info, void* data);
using NkMAIDProgressProc = void (*)(UInt32 command, UInt32 param, NKREF ref, UInt32 done, UInt32 total);
using NkMAIDUIRequestProc = UInt32 (*)(NKREF ref, tagNkMAIDUIRequestInfo* request);

// The one entry point of a module.
using MAIDEntryPointProc = NKERROR (*)(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType,
                                       NKPARAM data, NkMAIDCompletionProc completion, NKREF refComplete);

// The built-in modules by name. Registering a name again replaces its entry
// point; a null entry point removes the name. Main thread only.
void RegisterMAIDModule(const std::string& name, MAIDEntryPointProc entryPoint);
MAIDEntryPointProc FindMAIDModule(const std::string& name);

// The key of a bundle's Info.plist that names its built-in module.
inline constexpr const char kMAIDModuleInfoKey[] = "VorlMAIDModule";

// The built-in module a bundle folder names ("" when the folder, its
// Info.plist or the key is missing), and its entry point (null when the name
// is not registered).
std::string GetMAIDModuleNameOfBundle(const std::string& bundlePath);
MAIDEntryPointProc LoadMAIDModuleBundle(const std::string& bundlePath);
