#pragma once
// The control layer of the Nikon camera control modules: finding and loading
// a module, mirroring its object tree (module, sources = cameras, items =
// pictures, data objects = a picture's data) as reference records, reading
// and setting capabilities, the callbacks through which the module reports
// events, progress, completion and data, and the wait for the module's
// asynchronous commands. One module, one tree and one current source exist
// at a time. Main thread only: the module calls back from inside the entry
// point or from inside the idle command of a wait.
//
// A wait ends with failure after 60 seconds without a completion, progress
// or data callback. Script commands that arrive during a wait stay queued
// and run from the event loop after it, so nothing can close the module or
// start another camera command in the middle of one.

#include "devices/nikon/MAIDModule.h"

#include "base/MacTypes.h"
#include "files/Files.h"

// The reference record of one open module object (plain allocator).
struct tagRefObj {
    tagNkMAIDObject* pObject { nullptr }; // owned; client reference = this record
    SInt32 lMyID { 0x8000 };              // id within the parent; 0x8000 until set
    tagRefObj* pRefParent { nullptr };
    UInt32 ulChildCount { 0 };
    tagRefObj** pRefChildPtr { nullptr };  // owned, in the order of opening
    UInt32 ulCapCount { 0 };
    tagNkMAIDCapInfo* pCapArray { nullptr }; // owned
};

extern MAIDEntryPointProc g_pMAIDEntryPoint;
extern tagRefObj* pRefMod;
extern tagRefObj* pRefSrc;
extern UInt32 ulSrcID;
extern UInt8 g_bFileRemoved;
extern UInt32 g_ulProgressValue;
extern SInt16 g_bFirstCall;

// What the layer asks of the Nikon camera handler: the extension of a
// delivered file, writing it into the sitting, and the disconnection. The
// handler fills it; unset members do nothing (a file is then not written
// and the delivery answers -117).
struct tNikonHandlerSeam {
    void (*setExtension)(const char* extension) { nullptr };
    // The whole file; noErr when it was written.
    OSErr (*writeImageDataToFile)(const unsigned char* data, UInt32 length, UInt32 fileDataType) { nullptr };
    void (*setCameraDisconnected)(bool disconnected) { nullptr };
};
void SetNikonHandlerSeam(const tNikonHandlerSeam& seam);
const tNikonHandlerSeam& GetNikonHandlerSeam();

// ---- Module search and loading ----
// The bundle `moduleName` in the system folder (Application Support, "Nikon/
// Camera Control Modules/"), which counts only when it and its folders up to
// the data folder belong to the user or root and are not group- or
// world-writable, else in the application's resources. 1 when found; 0
// otherwise, with the name in the FSSpec's name field.
short Search_Nikon_Module(FSSpec* fileSpec, const char* moduleName);
short Search_D1_Module(FSSpec* fileSpec);
short Search_D2_Module(FSSpec* fileSpec);
short Search_D40_Module(FSSpec* fileSpec);
short Search_D50_Module(FSSpec* fileSpec);
short Search_D70xx_Module(FSSpec* fileSpec);
short Search_D80_Module(FSSpec* fileSpec);
short Search_D100_Module(FSSpec* fileSpec);
short Search_D200_Module(FSSpec* fileSpec);
short Search_Type0001_Module(FSSpec* fileSpec);
short Search_Type0002_Module(FSSpec* fileSpec);
short Search_Type0003_Module(FSSpec* fileSpec);
// Stores the entry point of the built-in module the bundle names; 1, or 0
// for a bundle that names none or an unknown one.
short Load_Module_New(FSSpec* fileSpec);

// ---- Commands ----
NKERROR CallMAIDEntryPoint(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType, NKPARAM data,
                           NkMAIDCompletionProc completion, NKREF refComplete);
bool Command_Open(tagNkMAIDObject* parent, tagNkMAIDObject* child, UInt32 id);
bool Command_Close(tagNkMAIDObject* object);
bool Command_Async(tagNkMAIDObject* object);
bool Command_CapGet(tagNkMAIDObject* object, UInt32 cap, UInt32 dataType, NKPARAM data);
bool Command_CapSet(tagNkMAIDObject* object, UInt32 cap, UInt32 dataType, NKPARAM data);
bool Command_CapGetArray(tagNkMAIDObject* object, UInt32 cap, UInt32 dataType, NKPARAM data);
bool Command_CapStart(tagNkMAIDObject* object, UInt32 cap, NkMAIDCompletionProc completion, NKREF refComplete);
bool EnumChildrten(tagNkMAIDObject* object);
bool EnumCapabilities(tagNkMAIDObject* object, UInt32* count, tagNkMAIDCapInfo** array);
// Sends the idle command until the counter reaches the target; false when
// the idle command fails or the time-out passes.
bool IdleLoop(tagNkMAIDObject* object, UInt32* counter, UInt32 target);

// ---- Tree ----
short AddChild(tagRefObj* parent, SInt32 id);
short RemoveChild(tagRefObj* parent, SInt32 id);
tagRefObj* GetRefChildPtr_ID(tagRefObj* parent, SInt32 id);
tagRefObj* GetRefChildPtr_Index(tagRefObj* parent, UInt32 index);
void InitRefObj(tagRefObj* ref);
short SetProc(tagRefObj* ref);
short ResetProc(tagRefObj* ref);
short Close_Module(tagRefObj* module);

// ---- Selection ----
bool SelectSource(tagRefObj* module, UInt32* id);
bool SelectItem(tagRefObj* source, UInt32* id);
bool SelectData(tagRefObj* item, UInt32* type);

// ---- Capability descriptions ----
tagNkMAIDCapInfo* GetCapInfo(tagRefObj* ref, UInt32 cap);
bool CheckCapabilityOperation(tagRefObj* ref, UInt32 cap, UInt32 operation);

// ---- Actions ----
short IssueProcess(tagRefObj* ref, UInt32 cap);
short IssueAcquire(tagRefObj* dataObject);

// ---- Callbacks given to the module ----
void ModEventProc(NKREF ref, UInt32 event, NKPARAM data);
void SrcEventProc(NKREF ref, UInt32 event, NKPARAM data);
void ItmEventProc(NKREF ref, UInt32 event, NKPARAM data);
void DatEventProc(NKREF ref, UInt32 event, NKPARAM data);
NKERROR DataProc(NKREF ref, void* info, void* data);
void CompletionProc(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType, NKPARAM data,
                    NKREF refComplete, NKERROR result);
void ProgressProc(UInt32 command, UInt32 param, NKREF ref, UInt32 done, UInt32 total);
UInt32 UIRequestProc(NKREF ref, tagNkMAIDUIRequestInfo* request);

// The wait's time-out in ticks (60 s).
inline constexpr UInt32 kNikonModuleWaitTicks = 60 * 60;
