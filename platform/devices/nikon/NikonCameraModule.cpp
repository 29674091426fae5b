/*
 * Answers the module commands for Nikon bodies by turning them into calls on a camera session.
 * Commands enter through Entry, which finds the tObject behind the client's record in a tree of
 * module, sources (bodies), items (pictures) and data objects. The device thread only adds to a
 * locked queue; DrainEvents empties it inside a command, so pictures appear and captures complete
 * only while the program keeps sending commands. Clients open from the top of the tree down,
 * install callbacks, then acquire through a data object; an accepted picture is deleted from the
 * body or kept under a token for a later call.
 */
#include "devices/nikon/NikonCameraModule.h"
#include "base/CLocaleText.h"

#include "devices/CameraDevice.h"
#include "devices/nikon/MAIDModule.h"

#include "base/Ticks.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <strings.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Results this module answers besides 0.
constexpr NKERROR kResultUnexpected = -127;
// Says that a command, capability or data type does not apply to the object. The value above
// covers the rest: a missing object, null data, a wrong state or an error of the device.
constexpr NKERROR kResultNotSupported = -128;

// Capabilities.
enum : UInt32 {
    kCapProgressProc = 2,
    kCapEventProc = 3,
    kCapDataProc = 4,
    kCapUIRequestProc = 5,
    kCapChildren = 7,
    kCapName = 9,
    kCapDataTypes = 12,
    kCapCapture = 17,
    kCapAcquire = 20,
    kCapModuleMode = 0x8101,
    kCapExposureComp = 0x8115,
};

constexpr UInt32 kGetSet = kNkMAIDCapOperation_Get | kNkMAIDCapOperation_Set;
// The room a picture is read into is kept for the next one up to this size.
constexpr std::size_t kMostKeptPictureBytes = std::size_t(256) << 20;
// The fewest ticks between two searches for bodies that ModuleIdle starts. Opening the module and
// enumerating its children search without waiting for it.
constexpr UInt32 kAutodetectTicks = 60;

// The body's settings: a module capability and the libgphoto2 widget that
// answers it. Enumerations are packed strings in the widget's order; ranges
// run from the first choice to the last in as many steps as there are
// choices (or over a range widget in its steps).
struct tSettingCap {
    UInt32 cap;
    UInt32 type;
    const char* widget;
};
// OpenSource walks this table to offer what the body has, and the get and set commands look their
// widget up in it. Two capabilities may share one widget, as the first two entries do; setting
// either one changes both.
constexpr tSettingCap kSettingCaps[] = {
    { 0x8110, kNkMAIDCapType_Enum, "imagequality" },
    { 0x810F, kNkMAIDCapType_Enum, "imagequality" },
    { 0x8157, kNkMAIDCapType_Enum, "imagesize" },
    { 0x8112, kNkMAIDCapType_Enum, "shutterspeed" },
    { 0x8113, kNkMAIDCapType_Enum, "f-number" },
    { 0x8117, kNkMAIDCapType_Enum, "iso" },
    { 0x8118, kNkMAIDCapType_Enum, "whitebalance" },
    { 0x8111, kNkMAIDCapType_Enum, "expprogram" },
    { kCapExposureComp, kNkMAIDCapType_Range, "exposurecompensation" },
    { 0x811A, kNkMAIDCapType_Range, "tungstenwhitebias" },
    { 0x811B, kNkMAIDCapType_Range, "flourescentwhitebias" }, // libgphoto2's spelling
    { 0x811C, kNkMAIDCapType_Range, "daylightwhitebias" },
    { 0x811D, kNkMAIDCapType_Range, "flashwhitebias" },
    { 0x811E, kNkMAIDCapType_Range, "shadewhitebias" },
    { 0x811F, kNkMAIDCapType_Range, "cloudywhitebias" },
};

const tSettingCap* SettingCap(UInt32 cap)
{
    for (const tSettingCap& entry : kSettingCaps)
        if (entry.cap == cap)
            return &entry;
    return nullptr;
}

// One node of the tree, whatever its kind; the fields further down are used only by the kind their
// comment names. A parent owns its children, so erasing a node from its parent's list destroys it
// and everything below it. The address is handed out in the client's refModule, which is why
// children are held by pointer: the list can grow without moving them.
struct tObject {
    UInt32 type { 0 };
    UInt32 id { 0 };
    tObject* parent { nullptr };
    // The client's own record while the object is open, null otherwise. It is the test for "open"
    // throughout: a second open is refused, and events of a source without it are dropped.
    tagNkMAIDObject* client { nullptr };
    std::vector<std::unique_ptr<tObject>> children;
    // Filled when the object is opened. SetCapability refuses an id that is not listed here.
    std::vector<tagNkMAIDCapInfo> caps;

    void* eventProc { nullptr };
    NKREF eventRef { nullptr };
    void* dataProc { nullptr };
    NKREF dataRef { nullptr };

    // Source: the body and its session while open.
    CameraDeviceInfo camera;
    std::unique_ptr<CameraDeviceSession> session;
    // Set once RemoveChild has been raised, so that a loss noticed both by its event and by IsLost
    // is announced once. Such a source cannot be opened again, and no longer counts as the body at
    // its port.
    bool lostReported { false };
    // Not reset when the source closes, so a reopened body does not give a new picture the id of
    // an earlier one.
    UInt32 nextItemID { 1 };
    // A capture waiting for its picture.
    NkMAIDCompletionProc captureProc { nullptr };
    NKREF captureRef { nullptr };
    tagNkMAIDObject* captureObject { nullptr };
    // Item: the picture, and whether it left the body (gone at its close).
    CameraDeviceFile file;
    bool removed { false };
};

// What a session's device thread reports, queued for the main thread.
struct tQueuedEvent {
    // An id and not a pointer: the source may be closed and destroyed before the main thread takes
    // the event, and the lookup then simply finds nothing.
    UInt32 sourceID { 0 };
    bool lost { false };
    CameraDeviceFile file;
};

// A picture an acquisition left on its body for the acquirer to delete.
struct tKeptPicture {
    // Never 0, which TakeKeptNikonPicture returns for "none".
    UInt32 token { 0 };
    UInt32 sourceID { 0 };
    CameraDeviceFile file;
};

// The room a picture is read into, kept from picture to picture: a body's
// pictures are much of a size, and fresh room of many megabytes costs more
// (its pages are new) than the read into it. Its bytes are not cleared: the
// read writes over all of them.
struct tPictureRoom {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size { 0 };
};

// The whole state of the module. Only the queue is touched by the device threads and only it is
// guarded by the lock; the rest has no lock and must stay on the thread that sends the commands.
struct tModuleState {
    tObject module;
    tPictureRoom pictureRoom;
    UInt32 nextSourceID { 1 };
    UInt32 lastAutodetect { 0 };
    bool keepAcquired { false };
    UInt32 nextKeptToken { 1 };
    // The token of the latest kept picture until it is taken; 0 when there is none.
    UInt32 lastKept { 0 };
    std::vector<tKeptPicture> kept;
    std::mutex queueLock;
    std::deque<tQueuedEvent> queue;
};

tModuleState& State()
{
    // Allocated once and never freed, so an event a device thread reports while the program exits
    // still finds the queue and its lock.
    static tModuleState* state = [] {
        auto* s = new tModuleState;
        s->module.type = kNkMAIDObjectType_Module;
        return s;
    }();
    return *state;
}

tObject* Of(tagNkMAIDObject* object)
{
    return object ? static_cast<tObject*>(object->refModule) : nullptr;
}

// Walks up from the object itself, so a source yields itself, an item or data object yields its
// body, and the module yields null.
tObject* SourceOf(tObject* object)
{
    while (object && object->type != kNkMAIDObjectType_Source)
        object = object->parent;
    return object;
}

void AddCap(tObject& object, UInt32 id, UInt32 type, UInt32 operations)
{
    tagNkMAIDCapInfo info;
    info.ulID = id;
    info.ulType = type;
    info.ulOperations = operations;
    std::snprintf(info.szDescription, sizeof info.szDescription, "capability 0x%x", unsigned(id));
    object.caps.push_back(info);
}

const tagNkMAIDCapInfo* FindCap(const tObject& object, UInt32 id)
{
    for (const tagNkMAIDCapInfo& info : object.caps)
        if (info.ulID == id)
            return &info;
    return nullptr;
}

void RaiseEvent(tObject& object, UInt32 event, UInt32 data)
{
    if (object.eventProc)
        reinterpret_cast<NkMAIDEventProc>(object.eventProc)(object.eventRef, event, NKPARAM(data));
}

void Complete(NkMAIDCompletionProc proc, tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType,
              NKPARAM data, NKREF ref, NKERROR result)
{
    if (proc)
        proc(object, command, param, dataType, data, ref, result);
}

// ---- Sources ----

void FindBodies()
{
    tModuleState& state = State();
    const std::shared_ptr<CameraDevice> device = GetCameraDevice();
    if (!device)
        return;
    const std::vector<CameraDeviceInfo> present = device->Cameras(kNikonVendorID);
    state.lastAutodetect = TickCount();
    auto& sources = state.module.children;
    // Bodies gone and not open leave the list; an open one is reported by its session.
    sources.erase(std::remove_if(sources.begin(), sources.end(),
                                 [&](const std::unique_ptr<tObject>& source) {
                                     // An open source must stay even when its port is gone: the
                                     // client's record still points at it. It leaves the list when
                                     // it is closed after its loss was reported.
                                     if (source->client)
                                         return false;
                                     return std::none_of(present.begin(), present.end(),
                                                         [&](const CameraDeviceInfo& camera) {
                                                             return camera.port == source->camera.port;
                                                         });
                                 }),
                  sources.end());
    for (const CameraDeviceInfo& camera : present) {
        // A source whose loss was reported does not count as known. A body plugged in again at the
        // same port therefore becomes a new source with a new id, even while the client still
        // holds the old one open.
        const bool known = std::any_of(sources.begin(), sources.end(), [&](const std::unique_ptr<tObject>& source) {
            return source->camera.port == camera.port && !source->lostReported;
        });
        if (known)
            continue;
        auto source = std::make_unique<tObject>();
        source->type = kNkMAIDObjectType_Source;
        source->id = state.nextSourceID++;
        source->parent = &state.module;
        source->camera = camera;
        const UInt32 id = source->id;
        sources.push_back(std::move(source));
        // The first search runs while the module is being opened, before its client is set, so the
        // bodies found then raise nothing. The client learns of them through the children
        // capability or EnumChildren.
        if (state.module.client)
            RaiseEvent(state.module, kNkMAIDEvent_AddChild, id);
    }
}

// Skips removed items, so an acquired picture cannot be opened again while its object waits to be
// closed. Lost sources are still found; callers that must not use them check lostReported
// themselves.
tObject* FindChild(tObject& parent, UInt32 id)
{
    for (auto& child : parent.children)
        if (child->id == id && !child->removed)
            return child.get();
    return nullptr;
}

// Sets the capture target to the body's memory (RAM), when it has the setting.
void CaptureIntoRAM(CameraDeviceSession& session)
{
    CameraDeviceSetting target;
    // A body without the setting, or without a choice containing "RAM", keeps its current target
    // and the opening goes on.
    if (session.GetSetting("capturetarget", target) != kCameraOK)
        return;
    for (const std::string& choice : target.choices) {
        if (choice.find("RAM") != std::string::npos) {
            if (session.SetSetting("capturetarget", choice) != kCameraOK)
                NSLog("camera module: the capture target could not be set to \"%s\"", choice.c_str());
            return;
        }
    }
}

// Opens the session and lists what this body can do; a false return leaves the source unopened and
// its capabilities untouched. The client is set afterwards by Entry, on the same thread, so events
// queued meanwhile are not drained before the source counts as open.
bool OpenSource(tObject& source)
{
    const std::shared_ptr<CameraDevice> device = GetCameraDevice();
    if (!device)
        return false;
    CameraDeviceEvents events;
    events.onDeviceThread = true;
    const UInt32 id = source.id;
    // Runs on the device thread. It captures the id alone and does nothing but queue, because the
    // tree and the client's callbacks have no lock of their own.
    events.fileAdded = [id](const CameraDeviceFile& file) {
        tModuleState& state = State();
        std::lock_guard<std::mutex> lock(state.queueLock);
        state.queue.push_back({ id, false, file });
    };
    events.deviceLost = [id] {
        tModuleState& state = State();
        std::lock_guard<std::mutex> lock(state.queueLock);
        state.queue.push_back({ id, true, {} });
    };
    int error = kCameraOK;
    source.session = device->OpenSession(source.camera, events, error);
    if (!source.session) {
        NSLog("camera module: \"%s\" cannot be opened (%i)", source.camera.model.c_str(), error);
        return false;
    }
    CaptureIntoRAM(*source.session);
    source.caps.clear();
    AddCap(source, kCapProgressProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
    AddCap(source, kCapEventProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
    AddCap(source, kCapChildren, kNkMAIDCapType_Enum, kNkMAIDCapOperation_Get);
    AddCap(source, kCapName, kNkMAIDCapType_String, kNkMAIDCapOperation_Get);
    AddCap(source, kCapCapture, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
    for (const tSettingCap& entry : kSettingCaps) {
        CameraDeviceSetting setting;
        // Only settings this body answers become capabilities, so the list differs from body to
        // body. A client should read it after each opening and not remember it from another body.
        if (source.session->GetSetting(entry.widget, setting) != kCameraOK)
            continue;
        // An enumeration is set by an index into the widget's choices, which only a radio widget
        // is taken to have. Range capabilities accept the other kinds too, since RangeOf can work
        // from a minimum, a maximum and a step.
        if (entry.type == kNkMAIDCapType_Enum && setting.kind != CameraSettingKind::Radio)
            continue;
        AddCap(source, entry.cap, entry.type, kGetSet);
    }
    return true;
}

// Leaves the source in its parent's list, ready to be opened again with a new session. The items
// go with their data objects, and a capture still waiting is dropped without a call to its
// completion procedure.
void CloseSource(tObject& source)
{
    if (source.session)
        source.session->Close();
    source.session.reset();
    source.children.clear();
    source.caps.clear();
    source.captureProc = nullptr;
}

// ---- Events ----

tObject* SourceByID(UInt32 id)
{
    return FindChild(State().module, id);
}

// Announces a new picture of an open source, then finishes a capture that waits for one. The first
// picture to arrive completes the capture; nothing ties a particular file to a particular release
// of the shutter.
void AddItem(tObject& source, const CameraDeviceFile& file)
{
    auto item = std::make_unique<tObject>();
    item->type = kNkMAIDObjectType_Item;
    item->id = source.nextItemID++;
    item->parent = &source;
    item->file = file;
    const UInt32 id = item->id;
    source.children.push_back(std::move(item));
    RaiseEvent(source, kNkMAIDEvent_AddChild, id);
    if (source.captureProc) {
        // The capture is complete once its picture is announced.
        const NkMAIDCompletionProc proc = source.captureProc;
        // Cleared before the call, since the completion procedure may start the next capture at
        // once; a capture still marked as waiting would make CapStart refuse it.
        source.captureProc = nullptr;
        Complete(proc, source.captureObject, kNkMAIDCommand_CapStart, kCapCapture, kNkMAIDDataType_Null, 0,
                 source.captureRef, kNkMAIDResult_NoError);
    }
}

// Takes the queued events of the bodies. File events reach their sources;
// losses are raised only when `raiseLosses` (an idle command to the module,
// so that no caller is in the middle of a command to the source removed).
void DrainEvents(bool raiseLosses)
{
    tModuleState& state = State();
    std::deque<tQueuedEvent> events;
    {
        // The lock is held only while events change lists. The callbacks below run without it, so
        // they may send commands that drain the queue again, and the device thread is not held up
        // by them.
        std::lock_guard<std::mutex> lock(state.queueLock);
        if (raiseLosses) {
            events.swap(state.queue);
        } else {
            std::deque<tQueuedEvent> kept;
            // Splits the queue and keeps the order within each part. With a picture, a loss and
            // another picture queued, both pictures are handled now and the loss waits for the
            // next idle command to the module.
            for (tQueuedEvent& event : state.queue)
                (event.lost ? kept : events).push_back(std::move(event));
            state.queue.swap(kept);
        }
    }
    for (const tQueuedEvent& event : events) {
        // Looked up anew for each event, because a callback for the previous one may have closed
        // the source. Events of a source that is gone or not open are dropped for good.
        tObject* source = SourceByID(event.sourceID);
        if (!source || !source->client)
            continue;
        if (event.lost) {
            if (!source->lostReported) {
                source->lostReported = true;
                NSLog("camera module: \"%s\" was lost", source->camera.model.c_str());
                RaiseEvent(state.module, kNkMAIDEvent_RemoveChild, source->id);
            }
        } else if (IsCameraFileName(event.file.name)) {
            AddItem(*source, event.file);
        }
    }
}

// The module's share of an idle command, and the one place where losses are raised: first the
// queued ones, then those a session only shows through IsLost. It searches for new bodies
// afterwards.
void ModuleIdle()
{
    tModuleState& state = State();
    DrainEvents(true);
    // A session lost without its event (closed under it) counts the same.
    for (auto& source : state.module.children) {
        if (source->client && source->session && source->session->IsLost() && !source->lostReported) {
            source->lostReported = true;
            RaiseEvent(state.module, kNkMAIDEvent_RemoveChild, source->id);
            break; // the list may have changed
        }
    }
    // While a body is open no search starts from here, so a second body is noticed only when the
    // client enumerates the module's children or closes the first.
    const bool anyOpen = std::any_of(state.module.children.begin(), state.module.children.end(),
                                     [](const std::unique_ptr<tObject>& source) { return source->client != nullptr; });
    if (!anyOpen && TickCount() - state.lastAutodetect >= kAutodetectTicks)
        FindBodies();
}

// ---- Settings ----

std::string ChoiceText(const std::string& choice, bool quality)
{
    if (!quality)
        return choice;
    // A raw choice begins with "RAW", as the modules' lists do.
    if (StartsWithIgnoringAsciiCase(choice, "NEF"))
        return "RAW" + choice.substr(3);
    const std::string lower = AsciiLowercased(choice);
    if (lower.find("raw") != std::string::npos && lower.rfind("raw", 0) != 0)
        return "RAW " + choice;
    return choice;
}

// Puts the choices one after another, each ended by a NUL. "Fine" and "Basic" give 5 + 6 = 11
// bytes, and that byte count, not the 2 choices, is what the client sees as the number of
// elements.
std::vector<unsigned char> PackedChoices(const CameraDeviceSetting& setting, bool quality)
{
    std::vector<unsigned char> bytes;
    for (const std::string& choice : setting.choices) {
        const std::string text = ChoiceText(choice, quality);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    return bytes;
}

UInt32 CurrentIndex(const CameraDeviceSetting& setting)
{
    const auto it = std::find(setting.choices.begin(), setting.choices.end(), setting.current);
    // A current value that is not among the choices is reported as the first one, since the index
    // has no value for "none". With no choices at all the result is 0 as well.
    return it == setting.choices.end() ? 0 : UInt32(it - setting.choices.begin());
}

double Number(const std::string& text)
{
    return StrtodC(text.c_str(), nullptr);
}

// Describes a setting as a range. For a radio widget the choices are the steps: "-1", "0", "1"
// with "0" current give bounds -1 and 1, 3 steps and index 1. Choices need not be evenly spaced,
// so the index is what identifies one, not the value.
tagNkMAIDRange RangeOf(const CameraDeviceSetting& setting)
{
    tagNkMAIDRange range;
    if (setting.kind == CameraSettingKind::Radio && !setting.choices.empty()) {
        range.lfLower = Number(setting.choices.front());
        range.lfUpper = Number(setting.choices.back());
        range.ulSteps = UInt32(setting.choices.size());
        range.ulValueIndex = CurrentIndex(setting);
        range.lfValue = Number(setting.current);
    } else {
        range.lfLower = setting.minimum;
        range.lfUpper = setting.maximum;
        range.lfValue = Number(setting.current);
        if (setting.step > 0) {
            // Counts positions, not gaps, hence the + 1: from -3 to 3 by 0.5 there are 12 gaps and
            // 13 positions, and a value of 1 has index 8. Rounding absorbs inexact steps: 10 /
            // 0.333 is 30.03, which gives 31 positions. Without a step, ulSteps stays 0 and the
            // range is continuous.
            range.ulSteps = UInt32(std::lround((setting.maximum - setting.minimum) / setting.step)) + 1;
            // Held at 0 from below, because a current value under the minimum would otherwise turn
            // into a huge unsigned index.
            range.ulValueIndex = UInt32(std::max(0L, std::lround((range.lfValue - setting.minimum) / setting.step)));
        }
    }
    // The setting carries no default that is used here, so the current value stands in for it.
    range.lfDefault = range.lfValue;
    range.ulDefaultIndex = range.ulValueIndex;
    return range;
}

// Asks the body anew on each call. An enumeration takes two commands: CapGet reports the type and
// size with a null pData, the client allocates that room, and CapGetArray fills it. A range is
// answered whole by either command. The caller has already checked that data is not null.
NKERROR GetSetting(tObject& source, const tSettingCap& entry, UInt32 command, UInt32 dataType, NKPARAM data)
{
    CameraDeviceSetting setting;
    if (!source.session || source.session->GetSetting(entry.widget, setting) != kCameraOK)
        return kResultUnexpected;
    if (entry.type == kNkMAIDCapType_Range) {
        if (dataType != kNkMAIDDataType_RangePtr)
            return kResultNotSupported;
        *reinterpret_cast<tagNkMAIDRange*>(data) = RangeOf(setting);
        return kNkMAIDResult_NoError;
    }
    if (dataType != kNkMAIDDataType_EnumPtr)
        return kResultNotSupported;
    auto* list = reinterpret_cast<tagNkMAIDEnum*>(data);
    const std::vector<unsigned char> bytes = PackedChoices(setting, std::strcmp(entry.widget, "imagequality") == 0);
    if (command == kNkMAIDCommand_CapGet) {
        list->ulType = kNkMAIDArrayType_PackedString;
        list->ulElements = UInt32(bytes.size());
        list->ulValue = CurrentIndex(setting);
        list->ulDefault = list->ulValue;
        list->wPhysicalBytes = 1;
        list->pData = nullptr;
    } else if (list->pData) {
        // The choices may have changed since CapGet gave the size, so the copy stops at the
        // shorter of the client's room and the present list. A null pData is accepted and copies
        // nothing.
        std::memcpy(list->pData, bytes.data(), std::min<std::size_t>(list->ulElements, bytes.size()));
    }
    return kNkMAIDResult_NoError;
}

// Turns the client's index or value back into the widget's text. The setting is read first, so
// that the index is checked against the choices the body has now and not those the client saw
// earlier.
NKERROR SetSetting(tObject& source, const tSettingCap& entry, UInt32 dataType, NKPARAM data)
{
    CameraDeviceSetting setting;
    if (!source.session || source.session->GetSetting(entry.widget, setting) != kCameraOK)
        return kResultUnexpected;
    std::string value;
    if (entry.type == kNkMAIDCapType_Enum) {
        if (dataType != kNkMAIDDataType_EnumPtr)
            return kResultNotSupported;
        const UInt32 index = reinterpret_cast<const tagNkMAIDEnum*>(data)->ulValue;
        if (index >= setting.choices.size())
            return kNkMAIDResult_ValueOutOfBounds;
        value = setting.choices[index];
    } else {
        if (dataType != kNkMAIDDataType_RangePtr)
            return kResultNotSupported;
        // For a radio widget, and for a range widget with steps, only ulValueIndex counts and a
        // changed lfValue is ignored. With a minimum of -3 and a step of 0.5, index 8 sends "1".
        // lfValue is used when the client passes ulSteps 0 or the widget has no step.
        const tagNkMAIDRange& range = *reinterpret_cast<const tagNkMAIDRange*>(data);
        if (setting.kind == CameraSettingKind::Radio) {
            if (range.ulValueIndex >= setting.choices.size())
                return kNkMAIDResult_ValueOutOfBounds;
            value = setting.choices[range.ulValueIndex];
        } else {
            const double number = range.ulSteps != 0 && setting.step > 0
                ? setting.minimum + double(range.ulValueIndex) * setting.step
                : range.lfValue;
            value = FormatC("%g", number);
        }
    }
    return source.session->SetSetting(entry.widget, value) == kCameraOK ? kNkMAIDResult_NoError : kResultUnexpected;
}

// ---- Acquisition ----

// The kept room, taken for one picture (a delivery that leads to another
// acquisition gets room of its own) and given back after it unless it is
// too large to keep.
class TakenPictureRoom {
public:
    TakenPictureRoom(tPictureRoom& kept, std::size_t wanted)
        : fKept(kept)
        , fRoom(std::exchange(kept, {}))
    {
        // Room that is large enough is used as it is: after a picture of 30 MB, one of 25 MB needs
        // no allocation. Otherwise the old room is freed before the new is requested, so the two
        // are not held together. The new bytes are uninitialised, and a failed allocation leaves
        // the size at 0.
        if (wanted > fRoom.size) {
            fRoom = {};
            fRoom.bytes.reset(new (std::nothrow) unsigned char[wanted]);
            fRoom.size = fRoom.bytes ? wanted : 0;
        }
    }
    ~TakenPictureRoom()
    {
        // In a nested acquisition the inner room comes back first, and the outer one replaces it
        // only if it is at least as large. Room above the limit is freed here, so after one very
        // large picture the next starts with none.
        if (fRoom.size <= kMostKeptPictureBytes && fRoom.size >= fKept.size)
            fKept = std::move(fRoom);
    }
    TakenPictureRoom(const TakenPictureRoom&) = delete;
    TakenPictureRoom& operator=(const TakenPictureRoom&) = delete;

    // Null when there was no memory for the picture.
    unsigned char* Bytes() const { return fRoom.bytes.get(); }

private:
    tPictureRoom& fKept;
    tPictureRoom fRoom;
};

// Reads one picture whole, hands it to the client's data procedure and then removes it from the
// body or keeps it under a token. The order protects the picture: a failed read or a refused
// delivery returns before anything on the body changes, and the item can be acquired again.
NKERROR Acquire(tObject& dataObject)
{
    tObject* item = dataObject.parent;
    tObject* source = SourceOf(&dataObject);
    // The data procedure must be installed on the data object itself before the acquisition; one
    // set on the item or the source is not consulted.
    if (!item || !source || !source->session || !dataObject.dataProc)
        return kResultUnexpected;
    if (dataObject.id != kNkMAIDDataObjType_Image)
        return kResultNotSupported; // previews are not read from the body
    CameraDeviceFile file = item->file;
    // A size of 0 is taken as not yet known, and the body is asked for it. If it is still 0
    // afterwards, the picture is refused below.
    if (file.size == 0 && source->session->GetFileInfo(file.folder, file.name, file) != kCameraOK)
        return kResultUnexpected;
    // The delivered lengths are 32-bit fields, so a file over 0xFFFFFFFF bytes could not be
    // described to the client.
    if (file.size == 0 || file.size > 0xFFFFFFFFull) {
        NSLog("camera module: \"%s\" has %llu bytes; not acquired", file.name.c_str(),
              static_cast<unsigned long long>(file.size));
        return kResultUnexpected;
    }
    // The picture is read in one call into room kept from picture to
    // picture, and handed over in one block, to be written straight from it.
    tModuleState& state = State();
    TakenPictureRoom room(state.pictureRoom, std::size_t(file.size));
    unsigned char* bytes = room.Bytes();
    if (!bytes) {
        NSLog("camera module: no memory to acquire \"%s\" (%llu bytes)", file.name.c_str(),
              static_cast<unsigned long long>(file.size));
        return kResultUnexpected;
    }
    for (std::uint64_t offset = 0; offset < file.size;) {
        std::uint64_t count = file.size - offset;
        // ReadFile takes the wanted length in count and leaves the length it read there, which may
        // be less: 10 MB can arrive as 4, 4 and 2. A read of 0 bytes without an error is treated
        // as a failure, because the loop would otherwise never end.
        const int error = source->session->ReadFile(file, offset, bytes + offset, count);
        if (error != kCameraOK || count == 0) {
            NSLog("camera module: reading \"%s\" at %llu failed (%i)", file.name.c_str(),
                  static_cast<unsigned long long>(offset), error);
            return kResultUnexpected;
        }
        offset += count;
    }
    tagNkMAIDFileInfo info;
    info.base.ulType = kNkMAIDDataObjType_File | kNkMAIDDataObjType_Image;
    info.ulFileDataType = NikonFileDataTypeOf(file.name.c_str(), bytes, static_cast<unsigned long>(file.size));
    info.ulTotalLength = UInt32(file.size);
    info.ulStart = 0;
    info.ulLength = UInt32(file.size);
    // The delivery announces the removal, which happens only once it is accepted.
    info.fRemoveObject = true;
    const NKERROR result = reinterpret_cast<NkMAIDDataProc>(dataObject.dataProc)(dataObject.dataRef, &info, bytes);
    if (result != kNkMAIDResult_NoError)
        return result; // the picture stays on the body
    // From here on the item is hidden from lookups and child lists, but its object lives until the
    // client closes it. This holds even when the deletion below fails.
    item->removed = true;
    if (state.keepAcquired) {
        state.lastKept = state.nextKeptToken++;
        // After the largest token the counter wraps to 0, which means "none", so it is moved on to
        // 1.
        if (state.nextKeptToken == 0)
            state.nextKeptToken = 1;
        state.kept.push_back({ state.lastKept, source->id, file });
        return kNkMAIDResult_NoError;
    }
    // A failed deletion is only logged: the client has accepted the picture, and an error now
    // would tell it that the delivery had failed.
    if (const int error = source->session->DeleteFile(file); error != kCameraOK)
        NSLog("camera module: \"%s\" could not be deleted from the body (%i)", file.name.c_str(), error);
    return kNkMAIDResult_NoError;
}

// ---- Commands ----

std::vector<UInt32> ChildIDs(const tObject& object)
{
    std::vector<UInt32> ids;
    for (const auto& child : object.children)
        if (!child->removed && !(child->type == kNkMAIDObjectType_Source && child->lostReported))
            ids.push_back(child->id);
    return ids;
}

// Finds or makes the object to open and prepares it; a null parent stands for the module. An
// object that is already open is returned all the same, and Entry refuses it because its client is
// set.
tObject* OpenChild(tObject* parent, UInt32 id)
{
    tModuleState& state = State();
    if (!parent) {
        FindBodies();
        return &state.module;
    }
    if (parent->type == kNkMAIDObjectType_Item) {
        // A data object: its id is the data type.
        const bool offered = id == kNkMAIDDataObjType_Image
            || (id == kNkMAIDDataObjType_Thumbnail && parent->file.hasPreview);
        if (!offered)
            return nullptr;
        if (tObject* open = FindChild(*parent, id))
            return open;
        auto data = std::make_unique<tObject>();
        data->type = kNkMAIDObjectType_DataObj;
        data->id = id;
        data->parent = parent;
        AddCap(*data, kCapProgressProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
        AddCap(*data, kCapEventProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
        AddCap(*data, kCapDataProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
        AddCap(*data, kCapAcquire, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Get | kNkMAIDCapOperation_Set);
        parent->children.push_back(std::move(data));
        return parent->children.back().get();
    }
    tObject* child = FindChild(*parent, id);
    if (!child)
        return nullptr;
    if (child->type == kNkMAIDObjectType_Source && !child->client && (child->lostReported || !OpenSource(*child)))
        return nullptr;
    if (child->type == kNkMAIDObjectType_Item && child->caps.empty()) {
        AddCap(*child, kCapEventProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
        AddCap(*child, kCapChildren, kNkMAIDCapType_Enum, kNkMAIDCapOperation_Get);
        AddCap(*child, kCapDataTypes, kNkMAIDCapType_Unsigned, kNkMAIDCapOperation_Get);
    }
    return child;
}

// Depending on the kind, the object may be destroyed here: data objects, acquired items and lost
// sources leave their parent's list. Callers must not touch it afterwards. An item that was not
// acquired stays and can be opened again.
void CloseObject(tObject& object)
{
    // The callbacks are forgotten first, so nothing done while closing can reach a client that has
    // given the object up.
    object.client = nullptr;
    object.eventProc = nullptr;
    object.dataProc = nullptr;
    if (object.type == kNkMAIDObjectType_Module) {
        for (auto& source : object.children)
            if (source->client)
                CloseObject(*source);
        // The next opening searches again and lists each body under a new id, since the counter
        // for source ids is not reset.
        object.children.clear();
        return;
    }
    tObject* parent = object.parent;
    if (object.type == kNkMAIDObjectType_Source) {
        CloseSource(object);
        if (object.lostReported && parent) {
            // A lost body leaves the list; found again it is a new source.
            auto& list = parent->children;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const std::unique_ptr<tObject>& c) { return c.get() == &object; }),
                       list.end());
        }
        return;
    }
    if (parent && (object.type == kNkMAIDObjectType_DataObj || object.removed)) {
        auto& list = parent->children;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::unique_ptr<tObject>& c) { return c.get() == &object; }),
                   list.end());
    }
}

// Dispatches on the capability, the kind of object and the data type together; a mismatch in any
// of them ends in "not supported". It does not consult the object's capability list, as
// SetCapability does.
NKERROR GetCapability(tObject& object, UInt32 command, UInt32 cap, UInt32 dataType, NKPARAM data)
{
    if (!data)
        return kResultUnexpected;
    if (cap == kCapChildren) {
        if (dataType != kNkMAIDDataType_EnumPtr)
            return kResultNotSupported;
        // Takes in waiting pictures so that the list is current. The client can therefore get
        // AddChild events, and the completion of a capture, in the middle of this call. Losses are
        // left for the module's idle command.
        if (object.type == kNkMAIDObjectType_Source)
            DrainEvents(false);
        std::vector<UInt32> ids;
        if (object.type == kNkMAIDObjectType_Item) {
            // An item's children are the data types it can offer, not its child objects, which
            // exist only once they are opened.
            ids.push_back(kNkMAIDDataObjType_Image);
            if (object.file.hasPreview)
                ids.push_back(kNkMAIDDataObjType_Thumbnail);
        } else {
            ids = ChildIDs(object);
        }
        auto* list = reinterpret_cast<tagNkMAIDEnum*>(data);
        if (command == kNkMAIDCommand_CapGet) {
            list->ulType = kNkMAIDArrayType_Unsigned;
            list->ulElements = UInt32(ids.size());
            list->ulValue = 0;
            list->ulDefault = 0;
            list->wPhysicalBytes = 4;
            list->pData = nullptr;
        } else if (list->pData) {
            // ulElements counts 4-byte ids here, not bytes. A picture may arrive between the two
            // commands, so the copy is limited to the room the client made; the new id shows in
            // the next listing.
            std::memcpy(list->pData, ids.data(), std::min<std::size_t>(list->ulElements, ids.size()) * 4);
        }
        return kNkMAIDResult_NoError;
    }
    if (cap == kCapName && object.type == kNkMAIDObjectType_Source && dataType == kNkMAIDDataType_StringPtr) {
        // The client must provide 256 bytes; a longer model name is cut to 255 characters and its
        // NUL.
        std::snprintf(reinterpret_cast<char*>(data), 256, "%s", object.camera.model.c_str());
        return kNkMAIDResult_NoError;
    }
    if (cap == kCapDataTypes && object.type == kNkMAIDObjectType_Item && dataType == kNkMAIDDataType_UnsignedPtr) {
        *reinterpret_cast<UInt32*>(data)
            = kNkMAIDDataObjType_Image | (object.file.hasPreview ? UInt32(kNkMAIDDataObjType_Thumbnail) : 0u);
        return kNkMAIDResult_NoError;
    }
    if (cap == kCapModuleMode && object.type == kNkMAIDObjectType_Module && dataType == kNkMAIDDataType_UnsignedPtr) {
        *reinterpret_cast<UInt32*>(data) = 1;
        return kNkMAIDResult_NoError;
    }
    if (const tSettingCap* entry = SettingCap(cap); entry && object.type == kNkMAIDObjectType_Source)
        return GetSetting(object, *entry, command, dataType, data);
    return kResultNotSupported;
}

// Installs callbacks and changes settings, but only for capabilities the object lists. An object
// must therefore be opened before anything can be set on it.
NKERROR SetCapability(tObject& object, UInt32 cap, UInt32 dataType, NKPARAM data)
{
    if (!FindCap(object, cap))
        return kResultNotSupported;
    if (dataType == kNkMAIDDataType_CallbackPtr || dataType == kNkMAIDDataType_Null) {
        const auto* callback = reinterpret_cast<const tagNkMAIDCallback*>(data);
        // The null data type, or a null record, removes the callback. The procedure and its
        // reference are copied, so the client's record need not outlive the call.
        void* proc = dataType == kNkMAIDDataType_Null || !callback ? nullptr : callback->pProc;
        NKREF ref = dataType == kNkMAIDDataType_Null || !callback ? nullptr : callback->refProc;
        if (cap == kCapEventProc) {
            object.eventProc = proc;
            object.eventRef = ref;
        } else if (cap == kCapDataProc) {
            object.dataProc = proc;
            object.dataRef = ref;
        }
        return kNkMAIDResult_NoError; // progress and user-interface requests: nothing to report
    }
    // Any mode is accepted and none is stored; reading the capability back gives the same fixed
    // value.
    if (cap == kCapModuleMode)
        return kNkMAIDResult_NoError;
    if (const tSettingCap* entry = SettingCap(cap); entry && object.type == kNkMAIDObjectType_Source)
        return SetSetting(object, *entry, dataType, data);
    return kResultNotSupported;
}

// The one way in. Async, Open and Close answer by their return value alone. The other commands
// also call the completion procedure before they return, with the same result, except a capture
// that has started: it returns Pending and completes later from AddItem.
NKERROR Entry(tagNkMAIDObject* client, UInt32 command, UInt32 param, UInt32 dataType, NKPARAM data,
              NkMAIDCompletionProc completion, NKREF ref)
{
    tModuleState& state = State();
    tObject* object = Of(client);
    NKERROR result = kNkMAIDResult_NoError;
    switch (command) {
    case kNkMAIDCommand_Async:
        if (object == &state.module)
            ModuleIdle();
        else if (object && object->type == kNkMAIDObjectType_Source)
            DrainEvents(false);
        return kNkMAIDResult_NoError;
    case kNkMAIDCommand_Open: {
        // A null client asks for the module itself; a record without an object behind it was never
        // opened and cannot be a parent.
        if (client && !object)
            return kResultUnexpected;
        auto* opened = reinterpret_cast<tagNkMAIDObject*>(data);
        tObject* child = OpenChild(object, param);
        if (!child || !opened || child->client)
            return kResultUnexpected;
        if (child == &state.module && child->caps.empty()) {
            AddCap(*child, kCapProgressProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
            AddCap(*child, kCapEventProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
            AddCap(*child, kCapUIRequestProc, kNkMAIDCapType_Boolean, kNkMAIDCapOperation_Set);
            AddCap(*child, kCapChildren, kNkMAIDCapType_Enum, kNkMAIDCapOperation_Get);
            AddCap(*child, kCapModuleMode, kNkMAIDCapType_Unsigned, kGetSet);
        }
        opened->ulType = child->type;
        opened->ulID = child->id;
        opened->refModule = child;
        // The address of the client's record is kept, not a copy, so the record must stay in place
        // until the object is closed.
        child->client = opened;
        return kNkMAIDResult_NoError;
    }
    case kNkMAIDCommand_Close:
        if (!object || !object->client)
            return kResultUnexpected;
        // Returns straight after this, since the object may no longer exist.
        CloseObject(*object);
        return kNkMAIDResult_NoError;
    case kNkMAIDCommand_GetCapCount:
        if (!object || !data)
            result = kResultUnexpected;
        else
            *reinterpret_cast<UInt32*>(data) = UInt32(object->caps.size());
        break;
    case kNkMAIDCommand_GetCapInfo:
        // Here param is the number of records the client has room for, and it must cover the whole
        // list. A data object has 4 capabilities: with param 3 the answer is "out of bounds" and
        // nothing is written, with 4 it gets 4 x 272 = 1088 bytes.
        if (!object || !data || param < object->caps.size()) {
            result = object && param < object->caps.size() ? kNkMAIDResult_ValueOutOfBounds : kResultUnexpected;
        } else {
            std::memcpy(reinterpret_cast<void*>(data), object->caps.data(), object->caps.size() * sizeof(tagNkMAIDCapInfo));
        }
        break;
    case kNkMAIDCommand_CapStart:
        if (!object) {
            result = kResultUnexpected;
        } else if (param == kCapCapture && object->type == kNkMAIDObjectType_Source && object->session) {
            if (object->captureProc) {
                result = kResultUnexpected; // one capture at a time
            } else if (const int error = object->session->TriggerCapture(); error != kCameraOK) {
                NSLog("camera module: the shutter could not be released (%i)", error);
                result = kResultUnexpected;
            } else {
                // Stored after the shutter is released without missing the picture: even if the
                // device thread has queued it already, it is handled only when a later command
                // drains the queue.
                object->captureProc = completion;
                object->captureRef = ref;
                object->captureObject = client;
                return kNkMAIDResult_Pending;
            }
        } else if (param == kCapAcquire && object->type == kNkMAIDObjectType_DataObj) {
            result = Acquire(*object);
        } else {
            result = kResultNotSupported;
        }
        break;
    case kNkMAIDCommand_CapSet:
        result = object ? SetCapability(*object, param, dataType, data) : kResultUnexpected;
        break;
    case kNkMAIDCommand_CapGet:
    case kNkMAIDCommand_CapGetArray:
        result = object ? GetCapability(*object, command, param, dataType, data) : kResultUnexpected;
        break;
    case kNkMAIDCommand_EnumChildren:
        if (!object) {
            result = kResultUnexpected;
            break;
        }
        if (object == &state.module)
            FindBodies();
        else if (object->type == kNkMAIDObjectType_Source)
            DrainEvents(false);
        for (const UInt32 id : ChildIDs(*object)) {
            // Looked up again by id, because the callback for an earlier child may have opened,
            // closed or removed this one. Only children not yet open are announced.
            tObject* child = FindChild(*object, id);
            if (child && !child->client)
                RaiseEvent(*object, kNkMAIDEvent_AddChild, id);
        }
        break;
    default:
        result = kResultNotSupported;
        break;
    }
    Complete(completion, client, command, param, dataType, data, ref, result);
    return result;
}

} // namespace

void RegisterNikonCameraModule()
{
    // Must run before a client looks the name up; until then neither the name nor a bundle that
    // names it yields an entry point.
    RegisterMAIDModule(kNikonCameraModuleName, &Entry);
}

// Entry is private to this file, so this comparison is how other code can tell that it is talking
// to the built-in module.
bool IsNikonCameraModuleEntryPoint(MAIDEntryPointProc entry)
{
    return entry == &Entry;
}

void SetNikonCameraModuleKeepsAcquiredPictures(bool keep)
{
    tModuleState& state = State();
    state.keepAcquired = keep;
    // Drops a token nobody has taken, in either direction of the switch. Pictures already kept
    // stay in the list and can still be deleted or forgotten by their tokens.
    state.lastKept = 0;
}

// Gives the token once and then 0 until another picture is kept. Call it after each acquisition:
// the next kept picture overwrites the token, while the entry it stood for remains in the list.
UInt32 TakeKeptNikonPicture()
{
    tModuleState& state = State();
    const UInt32 token = state.lastKept;
    state.lastKept = 0;
    return token;
}

bool DeleteKeptNikonPicture(UInt32 token)
{
    tModuleState& state = State();
    const auto kept = std::find_if(state.kept.begin(), state.kept.end(),
                                   [&](const tKeptPicture& picture) { return picture.token == token; });
    if (kept == state.kept.end())
        return false;
    // Copied before the entry is erased, and erased before the deletion is tried: a token works
    // once, whether or not the body then deletes the file.
    const tKeptPicture picture = *kept;
    state.kept.erase(kept);
    // A source closed and opened again keeps its id, so the token still reaches its new session. A
    // body that was lost and found again has a new id, and its earlier tokens fail here.
    tObject* source = SourceByID(picture.sourceID);
    if (!source || !source->session) {
        NSLog("camera module: \"%s\" stays on the body: the body is no longer open", picture.file.name.c_str());
        return false;
    }
    if (const int error = source->session->DeleteFile(picture.file); error != kCameraOK) {
        NSLog("camera module: \"%s\" could not be deleted from the body (%i)", picture.file.name.c_str(), error);
        return false;
    }
    return true;
}

// Ends the wait for a decision and leaves the picture on the body. An unknown token changes
// nothing.
void ForgetKeptNikonPicture(UInt32 token)
{
    tModuleState& state = State();
    std::erase_if(state.kept, [&](const tKeptPicture& picture) { return picture.token == token; });
}

unsigned NikonFileDataTypeOf(const char* name, const unsigned char* head, unsigned long headLength)
{
    // The extension decides before the content does. A NEF file is built on TIFF and can begin
    // with the same bytes, so "A.NEF" judged by its head would be taken for a TIFF.
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (dot) {
        if (EqualsIgnoringAsciiCase(dot, ".jpg") || EqualsIgnoringAsciiCase(dot, ".jpeg"))
            return kNkMAIDFileDataType_JPEG;
        if (EqualsIgnoringAsciiCase(dot, ".tif") || EqualsIgnoringAsciiCase(dot, ".tiff"))
            return kNkMAIDFileDataType_TIFF;
        if (EqualsIgnoringAsciiCase(dot, ".nef") || EqualsIgnoringAsciiCase(dot, ".nrw"))
            return kNkMAIDFileDataType_NEF;
    }
    // Reached without a name, without an extension or with an unlisted one. JPEG needs 2 bytes to
    // be recognised and TIFF 4, in either byte order; a null or shorter head falls through to NEF,
    // which is the answer for everything unrecognised.
    if (head && headLength >= 2 && head[0] == 0xFF && head[1] == 0xD8)
        return kNkMAIDFileDataType_JPEG;
    if (head && headLength >= 4
        && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0)
            || (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42)))
        return kNkMAIDFileDataType_TIFF;
    return kNkMAIDFileDataType_NEF;
}
