/*
 * Plays a MAID module from a tree of scripted objects. Entry is registered under the module's name
 * and forwards to the current instance, whose Handle answers the commands. Open ties the client's
 * object to a scripted one through refModule, and later commands find their target by that link.
 * Async, Open and Close return directly; the other commands end in Complete, which runs the
 * client's completion at once, at the next Async, or when the test releases it. Opens, closes,
 * resets and sets are logged as text for the tests to compare.
 */
#include "support/ScriptedMAIDModule.h"

#include "system/PlistValue.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vorltest {

namespace {

// Entry is a plain function with no instance argument, so it finds the module here. The module
// made last is the current one.
ScriptedMAIDModule* gCurrent = nullptr;

std::string Name(const ScriptedObject& object)
{
    return std::to_string(object.type) + ":" + std::to_string(object.id);
}

// Null for a null object, as when the module itself is being opened. Otherwise it relies on the
// refModule that Open stored.
ScriptedObject* Of(tagNkMAIDObject* object)
{
    return object ? static_cast<ScriptedObject*>(object->refModule) : nullptr;
}

} // namespace

// The arguments of one command, kept so that its completion can run later with the same values,
// plus the result to report. `data` goes back as it came, so what it points to must live as long
// as the completion needs it.
struct ScriptedMAIDModule::Pending {
    NkMAIDCompletionProc proc { nullptr };
    tagNkMAIDObject* object { nullptr };
    UInt32 command { 0 };
    UInt32 param { 0 };
    UInt32 dataType { 0 };
    NKPARAM data { 0 };
    NKREF ref { nullptr };
    NKERROR result { 0 };
};

// Gives the child the capabilities that its type needs here: a data object gets 4 and 20, and
// other types get the child list 7. The new ID is also added to this object's own capability 7, if
// it has one, so that the list agrees with `children`. The child is a separate heap object, so the
// returned reference stays good when more children are added.
ScriptedObject& ScriptedObject::AddChild(UInt32 childType, UInt32 childID)
{
    auto child = std::make_unique<ScriptedObject>();
    child->type = childType;
    child->id = childID;
    child->caps.push_back({ 2, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set });
    child->caps.push_back({ 3, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set });
    if (childType == kNkMAIDObjectType_DataObj) {
        child->caps.push_back({ 4, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set });
        child->caps.push_back({ 20, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Get });
    } else {
        child->caps.push_back({ 7, kNkMAIDCapType_Enum, kNkMAIDCapOperation_Get });
    }
    children.push_back(std::move(child));
    ScriptedObject& added = *children.back();
    if (ScriptedCapability* list = Cap(7))
        list->elements.push_back(childID);
    return added;
}

ScriptedCapability* ScriptedObject::Cap(UInt32 capID)
{
    for (ScriptedCapability& cap : caps)
        if (cap.id == capID)
            return &cap;
    return nullptr;
}

ScriptedMAIDModule::ScriptedMAIDModule()
{
    fModule.type = kNkMAIDObjectType_Module;
    fModule.id = 0;
    fModule.caps = {
        { 2, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set },
        { 3, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set },
        { 5, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set },
        { 7, kNkMAIDCapType_Enum, kNkMAIDCapOperation_Get },
    };
    gCurrent = this;
    RegisterMAIDModule(kName, &Entry);
}

ScriptedMAIDModule::~ScriptedMAIDModule()
{
    // Unregistered before gCurrent is cleared. A newer module that has taken over gCurrent keeps
    // it.
    RegisterMAIDModule(kName, nullptr);
    if (gCurrent == this)
        gCurrent = nullptr;
}

NKERROR ScriptedMAIDModule::Entry(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType,
                                  NKPARAM data, NkMAIDCompletionProc completion, NKREF ref)
{
    // Reached when a client still holds the entry point after the module has gone.
    if (!gCurrent)
        return -127;
    return gCurrent->Handle(object, command, param, dataType, data, completion, ref);
}

// Does nothing until the client has set its event callback through capability 3, and again after
// that is reset or the object is closed.
void ScriptedMAIDModule::RaiseEvent(ScriptedObject& object, UInt32 event, UInt32 data)
{
    if (object.eventProc)
        reinterpret_cast<NkMAIDEventProc>(object.eventProc)(object.eventRef, event, NKPARAM(data));
}

void ScriptedMAIDModule::ReleaseHeldCompletions()
{
    // The list is moved out first, because a completion may issue a command that is held in turn.
    // That one lands in the fresh list and waits for the next release instead of disturbing this
    // loop.
    auto held = std::move(fHeld);
    fHeld.clear();
    for (const auto& pending : held)
        pending->proc(pending->object, pending->command, pending->param, pending->dataType, pending->data,
                      pending->ref, pending->result);
}

void ScriptedMAIDModule::Complete(const std::shared_ptr<Pending>& pending)
{
    // Without a completion there is nobody to tell later; the caller gets the result from Handle's
    // return value.
    if (!pending->proc)
        return;
    switch (completion) {
    case ScriptedCompletion::InEntryPoint:
        pending->proc(pending->object, pending->command, pending->param, pending->dataType, pending->data,
                      pending->ref, pending->result);
        break;
    case ScriptedCompletion::OnNextIdle:
        fQueued.push_back(pending);
        break;
    case ScriptedCompletion::Held:
        fHeld.push_back(pending);
        break;
    }
}

// Sends the object's blocks in order to the data callback, as file pieces or image rows depending
// on dataBits. For an image with 100 bytes per row and blocks of 600 and 400 bytes, the total
// height is 10; the first block has top 0 and height 6, the second top 6 and height 4. Image
// blocks need a nonzero rowBytes, as it is a divisor.
NKERROR ScriptedMAIDModule::Deliver(ScriptedObject& object)
{
    if (!object.dataProc)
        return -127;
    UInt32 sum = 0;
    for (const ScriptedBlock& block : object.blocks)
        sum += UInt32(block.bytes.size());
    UInt32 start = 0;
    for (const ScriptedBlock& block : object.blocks) {
        // A nonzero override lets a single block announce a total that differs from the real sum;
        // 0 means the sum.
        const UInt32 total = block.totalOverride ? block.totalOverride : sum;
        NKERROR result = 0;
        auto proc = reinterpret_cast<NkMAIDDataProc>(object.dataProc);
        if (object.dataBits & kNkMAIDDataObjType_File) {
            tagNkMAIDFileInfo info;
            info.base.ulType = object.dataBits;
            info.ulFileDataType = object.fileDataType;
            info.ulTotalLength = total;
            info.ulStart = start;
            info.ulLength = UInt32(block.bytes.size());
            info.fRemoveObject = block.removeObject;
            result = proc(object.dataRef, &info, const_cast<unsigned char*>(block.bytes.data()));
        } else {
            tagNkMAIDImageInfo info;
            info.base.ulType = object.dataBits;
            info.ulRowBytes = object.rowBytes;
            info.ulTotalHeight = total / object.rowBytes;
            info.ulBlockTop = start / object.rowBytes;
            info.ulBlockHeight = UInt32(block.bytes.size()) / object.rowBytes;
            info.fRemoveObject = block.removeObject;
            result = proc(object.dataRef, &info, const_cast<unsigned char*>(block.bytes.data()));
        }
        // The callback's first nonzero answer stops the delivery and becomes the result of the
        // command.
        if (result != 0)
            return result;
        start += UInt32(block.bytes.size());
    }
    return 0;
}

NKERROR ScriptedMAIDModule::Handle(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType,
                                   NKPARAM data, NkMAIDCompletionProc proc, NKREF ref)
{
    auto pending = std::make_shared<Pending>();
    *pending = { proc, object, command, param, dataType, data, ref, 0 };
    ScriptedObject* target = Of(object);

    switch (command) {
    case kNkMAIDCommand_Async: {
        // Moved out for the same reason as the held ones: whatever a completion queues now runs at
        // the next Async. onIdle comes after the completions, so it sees their effects.
        auto queued = std::move(fQueued);
        fQueued.clear();
        for (const auto& p : queued)
            p->proc(p->object, p->command, p->param, p->dataType, p->data, p->ref, p->result);
        if (onIdle)
            onIdle();
        return 0;
    }
    // A null object opens the module, otherwise `param` is the ID of a child of the target. `data`
    // is the client's own object, which is filled in here. An object that is already open, or
    // scripted to fail, answers -127 and leaves no log entry.
    case kNkMAIDCommand_Open: {
        ScriptedObject* opened = nullptr;
        if (!object) {
            opened = &fModule;
        } else if (target) {
            for (auto& child : target->children)
                if (child->id == param)
                    opened = child.get();
        }
        auto* client = reinterpret_cast<tagNkMAIDObject*>(data);
        if (!opened || !client || opened->client || opened->failOpen)
            return -127;
        client->ulType = opened->type;
        client->ulID = opened->id;
        client->refModule = opened;
        opened->client = client;
        calls.push_back("open " + Name(*opened));
        return 0;
    }
    // Clearing `client` lets the same object be opened again, and clearing the callbacks stops
    // events and data to a client that has left.
    case kNkMAIDCommand_Close:
        if (!target)
            return -127;
        calls.push_back("close " + Name(*target));
        target->client = nullptr;
        target->eventProc = nullptr;
        target->dataProc = nullptr;
        // A closed child is gone from its parent's list.
        return 0;
    case kNkMAIDCommand_GetCapCount:
        // Counted before the failure checks, so failed reads count too.
        ++capCountReads;
        if (target && target->failCapCount) {
            pending->result = -127;
            break;
        }
        if (target)
            *reinterpret_cast<UInt32*>(data) = UInt32(target->caps.size());
        pending->result = target ? 0 : -127;
        break;
    case kNkMAIDCommand_GetCapInfo:
        ++capInfoReads;
        // Fails the given number of reads and then works: with 2, the first two reads are out of
        // bounds and the third fills the array.
        if (capInfoOutOfBounds > 0) {
            --capInfoOutOfBounds;
            pending->result = kNkMAIDResult_ValueOutOfBounds;
            break;
        }
        if (target) {
            auto* infos = reinterpret_cast<tagNkMAIDCapInfo*>(data);
            // `param` is the room in the caller's array, so no more entries than that are written
            // even when the object has more capabilities.
            for (UInt32 i = 0; i < param && i < target->caps.size(); ++i) {
                infos[i].ulID = target->caps[i].id;
                infos[i].ulType = target->caps[i].type;
                infos[i].ulOperations = target->caps[i].operations;
                std::snprintf(infos[i].szDescription, sizeof infos[i].szDescription, "capability %u",
                              unsigned(target->caps[i].id));
            }
        }
        break;
    case kNkMAIDCommand_CapGet:
    case kNkMAIDCommand_CapGetArray: {
        ScriptedCapability* cap = target ? target->Cap(param) : nullptr;
        // A missing target, an unknown capability and one scripted to fail all give the same
        // result.
        if (!cap || cap->failGet) {
            pending->result = -127;
            break;
        }
        // The data type the client asks for picks the field that is copied, without a check
        // against the capability's declared type. A type not listed here leaves `data` untouched
        // and still succeeds.
        if (dataType == kNkMAIDDataType_UnsignedPtr) {
            *reinterpret_cast<UInt32*>(data) = cap->value;
        } else if (dataType == kNkMAIDDataType_BooleanPtr) {
            *reinterpret_cast<unsigned char*>(data) = static_cast<unsigned char>(cap->value);
        } else if (dataType == kNkMAIDDataType_RangePtr) {
            *reinterpret_cast<tagNkMAIDRange*>(data) = cap->range;
        } else if (dataType == kNkMAIDDataType_StringPtr) {
            // The caller's buffer must hold 256 bytes; longer text is cut to 255 characters and
            // the terminator.
            std::snprintf(reinterpret_cast<char*>(data), 256, "%s", cap->text.c_str());
        } else if (dataType == kNkMAIDDataType_EnumPtr && !cap->bytes.empty()) {
            // Arrays are read in two steps: CapGet describes the array, then the client sets pData
            // to its own buffer and CapGetArray fills it. Raw `bytes` take precedence over
            // `elements`. Unless elementCount overrides it, the count follows from the width: 12
            // bytes at 4 per element give 3.
            auto* list = reinterpret_cast<tagNkMAIDEnum*>(data);
            const auto width = std::size_t(std::max<SInt16>(cap->elementBytes, 1));
            if (command == kNkMAIDCommand_CapGet) {
                list->ulType = cap->arrayType;
                list->ulElements = cap->elementCount ? cap->elementCount : UInt32(cap->bytes.size() / width);
                list->ulValue = cap->current;
                list->wPhysicalBytes = cap->elementBytes;
                list->pData = nullptr;
            } else if (list->pData) {
                std::memcpy(list->pData, cap->bytes.data(),
                            std::min<std::size_t>(std::size_t(list->ulElements) * width, cap->bytes.size()));
            }
        } else if (dataType == kNkMAIDDataType_EnumPtr) {
            auto* list = reinterpret_cast<tagNkMAIDEnum*>(data);
            if (command == kNkMAIDCommand_CapGet) {
                list->ulValue = cap->current;
                list->ulType = kNkMAIDArrayType_Unsigned;
                list->ulElements = UInt32(cap->elements.size());
                list->wPhysicalBytes = cap->elementBytes;
            } else if (list->pData) {
                // Copies four bytes per element, limited by both the client's count and the list's
                // length.
                std::memcpy(list->pData, cap->elements.data(),
                            std::min<std::size_t>(list->ulElements, cap->elements.size()) * 4);
            }
        }
        break;
    }
    case kNkMAIDCommand_CapSet:
        if (!target) {
            pending->result = -127;
            break;
        }
        // A Null type resets the capability. It is logged in `calls`, not `sets`, and does not
        // look the capability up, so a reset of one the object lacks succeeds.
        if (dataType == kNkMAIDDataType_Null) {
            calls.push_back("reset " + Name(*target) + " cap " + std::to_string(param));
            if (param == 3)
                target->eventProc = nullptr;
            if (param == 4)
                target->dataProc = nullptr;
        } else if (dataType != kNkMAIDDataType_CallbackPtr) {
            ScriptedCapability* cap = target->Cap(param);
            // Leaves before the log line is added, so `sets` holds just the sets that took effect.
            if (!cap || cap->failSet) {
                pending->result = -127;
                break;
            }
            char line[160];
            if (dataType == kNkMAIDDataType_EnumPtr) {
                // Only the chosen index is taken from the client's enum; the list itself stays as
                // scripted.
                cap->current = reinterpret_cast<const tagNkMAIDEnum*>(data)->ulValue;
                std::snprintf(line, sizeof line, "set 0x%x enum %u", unsigned(param), unsigned(cap->current));
            } else if (dataType == kNkMAIDDataType_RangePtr) {
                cap->range = *reinterpret_cast<const tagNkMAIDRange*>(data);
                std::snprintf(line, sizeof line, "set 0x%x range index %u value %g", unsigned(param),
                              unsigned(cap->range.ulValueIndex), cap->range.lfValue);
            } else if (dataType == kNkMAIDDataType_Boolean) {
                cap->value = UInt32(data);
                std::snprintf(line, sizeof line, "set 0x%x bool %u", unsigned(param), unsigned(data));
            } else {
                cap->value = UInt32(data);
                std::snprintf(line, sizeof line, "set 0x%x unsigned %u", unsigned(param), unsigned(data));
            }
            // Capability 257 set to index 2 reads "set 0x101 enum 2".
            sets.push_back(line);
        } else if (dataType == kNkMAIDDataType_CallbackPtr) {
            // Callbacks are stored for capabilities 3 (events) and 4 (data); for another ID the
            // command succeeds without effect. They are not logged.
            const auto* callback = reinterpret_cast<const tagNkMAIDCallback*>(data);
            if (param == 3) {
                target->eventProc = callback->pProc;
                target->eventRef = callback->refProc;
            } else if (param == 4) {
                target->dataProc = callback->pProc;
                target->dataRef = callback->refProc;
            }
        }
        break;
    case kNkMAIDCommand_CapStart:
        // Starting capability 20 delivers the data here, so the blocks reach the client before the
        // completion does. Starting another capability just completes.
        if (target && param == 20)
            pending->result = Deliver(*target);
        break;
    case kNkMAIDCommand_EnumChildren:
        // Announces the children that are not open, one event each, before the command completes.
        if (target)
            for (auto& child : target->children)
                if (!child->client)
                    RaiseEvent(*target, kNkMAIDEvent_AddChild, child->id);
        break;
    default:
        pending->result = -127;
        break;
    }
    Complete(pending);
    // When the completion comes later the caller sees Pending, even for a command that failed; the
    // real result travels with the completion. With no completion, or one already run, the result
    // is returned directly.
    return proc && completion != ScriptedCompletion::InEntryPoint ? kNkMAIDResult_Pending : pending->result;
}

// Makes a bundle that holds nothing but an Info.plist naming the module, so the name must match a
// registered one for the entry point to be found. A failed write fails the test but returns only
// from this function.
void MakeModuleBundle(const std::string& path, const std::string& moduleName)
{
    std::filesystem::create_directories(path + "/Contents");
    PlistValue info = PlistValue::Dictionary();
    info.insert(QString::fromLatin1(kMAIDModuleInfoKey), PlistValue(QString::fromStdString(moduleName)));
    ASSERT_TRUE(info.WriteFile(path + "/Contents/Info.plist"));
}

} // namespace vorltest
