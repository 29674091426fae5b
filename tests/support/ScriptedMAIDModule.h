#pragma once
// A camera control module that plays a script: a tree of sources, items and
// data objects with capabilities, answers -124 to the capability
// descriptions on demand, raises events on any object, delivers file or
// image data in given blocks, and completes commands inside the entry point,
// inside a later idle command, or never (until the test lets them go). It is
// registered as the built-in module "scripted" while it lives (one at a time).

#include "devices/nikon/MAIDModule.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorltest {

struct ScriptedCapability {
    ScriptedCapability() = default;
    ScriptedCapability(UInt32 capID, UInt32 capType, UInt32 capOperations, UInt32 capValue = 0)
        : id(capID), type(capType), operations(capOperations), value(capValue)
    {
    }

    UInt32 id { 0 };
    UInt32 type { kNkMAIDCapType_Boolean };
    UInt32 operations { kNkMAIDCapOperation_Get | kNkMAIDCapOperation_Set };
    UInt32 value { 0 };              // unsigned gets
    std::vector<UInt32> elements;    // enumerations of 4-byte elements
    SInt16 elementBytes { 4 };
    // An enumeration given as raw element bytes (packed strings, 256-byte
    // strings, or 4-byte elements), with its array type; `elementCount`
    // other than 0 overrides the count the get reports.
    std::vector<unsigned char> bytes;
    UInt32 arrayType { kNkMAIDArrayType_Unsigned };
    UInt32 elementCount { 0 };
    UInt32 current { 0 };            // the enumeration's current index
    tagNkMAIDRange range;            // range capabilities
    std::string text;                // string capabilities
    bool failGet { false };
    bool failSet { false };
};

struct ScriptedBlock {
    std::vector<unsigned char> bytes;
    bool removeObject { false };
    UInt32 totalOverride { 0 }; // a total other than the sum of the blocks (0: the sum)
};

struct ScriptedObject {
    UInt32 type { 0 };
    UInt32 id { 0 };
    std::vector<ScriptedCapability> caps;
    std::vector<std::unique_ptr<ScriptedObject>> children;

    // Delivery of a data object: type bits, file data type (file data) or
    // row bytes (image data), and the blocks.
    UInt32 dataBits { 0 };
    UInt32 fileDataType { 0 };
    UInt32 rowBytes { 0 };
    std::vector<ScriptedBlock> blocks;
    bool failOpen { false };      // opening the object fails
    bool failCapCount { false };  // the capability count cannot be read

    // While open: the program's object and the callbacks it installed.
    tagNkMAIDObject* client { nullptr };
    void* eventProc { nullptr };
    NKREF eventRef { nullptr };
    void* dataProc { nullptr };
    NKREF dataRef { nullptr };

    // The standard capabilities of an object of this kind (progress, event,
    // data and UI-request callbacks as they apply, children).
    ScriptedObject& AddChild(UInt32 childType, UInt32 childID);
    ScriptedCapability* Cap(UInt32 capID);
};

enum class ScriptedCompletion { InEntryPoint, OnNextIdle, Held };

class ScriptedMAIDModule {
public:
    ScriptedMAIDModule();
    ~ScriptedMAIDModule();
    ScriptedMAIDModule(const ScriptedMAIDModule&) = delete;
    ScriptedMAIDModule& operator=(const ScriptedMAIDModule&) = delete;

    static constexpr const char* kName = "scripted";

    ScriptedObject& Module() { return fModule; }
    ScriptedCompletion completion { ScriptedCompletion::InEntryPoint };
    // Answers -124 to this many capability-description reads.
    int capInfoOutOfBounds { 0 };
    // Called on every idle command (after the queued completions run).
    std::function<void()> onIdle;

    // What the program did.
    int capCountReads { 0 };
    int capInfoReads { 0 };
    std::vector<std::string> calls; // "close 3:7", "reset 3:7 cap 3" ...
    // Value sets other than callbacks: "set 0x8110 enum 3", "set 0x8115
    // range index 5 value 0", "set 0x8101 unsigned 1", "set 0x8001 bool 1".
    std::vector<std::string> sets;

    // Calls the event procedure the program installed on `object`.
    void RaiseEvent(ScriptedObject& object, UInt32 event, UInt32 data);
    // Runs the completions held back (ScriptedCompletion::Held).
    void ReleaseHeldCompletions();
    std::size_t HeldCompletions() const { return fHeld.size(); }

private:
    struct Pending;
    static NKERROR Entry(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType, NKPARAM data,
                         NkMAIDCompletionProc completion, NKREF ref);
    NKERROR Handle(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType, NKPARAM data,
                   NkMAIDCompletionProc completion, NKREF ref);
    NKERROR Deliver(ScriptedObject& object);
    void Complete(const std::shared_ptr<Pending>& pending);

    ScriptedObject fModule;
    std::vector<std::shared_ptr<Pending>> fQueued;
    std::vector<std::shared_ptr<Pending>> fHeld;
};

// Makes a module bundle at `path` whose Info.plist names the built-in module
// `moduleName` (the scripted one unless told).
void MakeModuleBundle(const std::string& path, const std::string& moduleName = ScriptedMAIDModule::kName);

} // namespace vorltest
