/*
 * Opens a Nikon body through its loadable camera module and applies the operator's stored settings
 * to it. A handler's FindCamera locates and loads a module bundle; OpenModuleAndSource then opens
 * the module object, reads its capabilities, installs the callbacks and opens the first source.
 * The setting methods act on that source through pRefSrc, so they belong after a successful
 * FindCamera. The handlers share pRefMod, pRefSrc and ulSrcID as globals, so one module tree is
 * open at a time, and CleanUp takes it down.
 */
#include "capture/nikon/NikonModelHandlers.h"

#include "capture/nikon/NikonCameraSettings.h"
#include "capture/nikon/NikonCapabilities.h"

#include "foundation/Messages.h"

#include "framework/Menus.h"
#include "system/ConsoleOutput.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr short kModuleObjectNotOpened = -9090;

void SetExtension(const char* extension)
{
    // The seam's function pointer may be unset; the extension change is then skipped.
    if (const auto setExtension = GetNikonHandlerSeam().setExtension)
        setExtension(extension);
}

void PutName(nikonCameraInfo& info, const char* name)
{
    // The whole array is zeroed first because the info is copied whole: a shorter name leaves no
    // bytes of a longer one behind. At most 342 characters are kept, so the last byte stays NUL.
    std::memset(info.name, 0, sizeof info.name);
    std::strncpy(info.name, name, sizeof info.name - 1);
}

// Frees the module's record after a failed opening; an object the module
// opened is closed first, so that no callback of it reaches the freed record.
void CloseAndFreeModuleRecord(bool opened)
{
    if (!pRefMod)
        return;
    // Close_Module frees the object and the arrays itself and sets their pointers to null, so
    // after a successful close the frees below do nothing for them and just the record goes.
    if (opened && pRefMod->pObject && !Close_Module(pRefMod)) {
        // The module still holds the record: keep it rather than free it
        // under the module.
        NSLog("Nikon model handler: the module object could not be closed");
        pRefMod = nullptr;
        pRefSrc = nullptr;
        return;
    }
    std::free(pRefMod->pObject);
    std::free(pRefMod->pCapArray);
    std::free(pRefMod->pRefChildPtr);
    std::free(pRefMod);
    pRefMod = nullptr;
    pRefSrc = nullptr;
}

// Compression type and file type share menu 1033, and an unlisted capability falls to the image
// size menu 1036. CreateCameraSettingPopup empties the menu returned here, so a new setting needs
// its own case or it overwrites the image sizes.
UInt32 MenuOfCapability(unsigned long cap)
{
    switch (cap) {
    case kNikonCapShutterSpeed:
        return 1037;
    case kNikonCapAperture:
        return 1038;
    case kNikonCapSensitivity:
        return 1060;
    case kNikonCapCompressionType:
    case kNikonCapFileType:
        return 1033;
    case kNikonCapImageSize:
    default:
        return 1036;
    }
}

// Packs four characters big-endian, so "inca" gives 0x696E6361. The array type of five admits just
// four characters and their NUL, and the casts to unsigned char keep a character above 127 from
// spreading its sign into the upper bytes.
constexpr unsigned long CodeOf(const char (&code)[5])
{
    return (static_cast<unsigned long>(static_cast<unsigned char>(code[0])) << 24)
        | (static_cast<unsigned long>(static_cast<unsigned char>(code[1])) << 16)
        | (static_cast<unsigned long>(static_cast<unsigned char>(code[2])) << 8)
        | static_cast<unsigned long>(static_cast<unsigned char>(code[3]));
}

} // namespace

// ---- TNikonBaseCameraHandler ----

TNikonBaseCameraHandler::TNikonBaseCameraHandler()
{
    fCameraInfo.modelID = -1;
    PutName(fCameraInfo, "Unknown Nikon Camera");
}

void TNikonBaseCameraHandler::GetCameraInfo(nikonCameraInfo& info)
{
    info = fCameraInfo;
}

short TNikonBaseCameraHandler::ChangeFileType(short)
{
    return 0;
}

short TNikonBaseCameraHandler::FindCamera()
{
    return -1;
}

bool TNikonBaseCameraHandler::SearchModule(FSSpec*)
{
    return false;
}

// Builds the module record, then goes through capabilities, callbacks, module mode and source, in
// that order because the later steps look things up in the capability array. A pRefMod left from
// an earlier opening is used again, and the work then starts at the enumeration.
short TNikonBaseCameraHandler::OpenModuleAndSource()
{
    if (!pRefMod) {
        auto* record = static_cast<tagRefObj*>(std::malloc(sizeof(tagRefObj)));
        // The object is allocated just when the record was, so the failure branch has at most the
        // record to free.
        auto* object = record ? static_cast<tagNkMAIDObject*>(std::calloc(1, sizeof(tagNkMAIDObject))) : nullptr;
        if (!record || !object) {
            DisplayNormalMessage("TNikonBaseCameraHandler2::FindCamera => There is not enough memory.");
            std::free(record);
            return -1;
        }
        // The record comes from malloc with undefined contents; its pointers must be null before a
        // later step frees or reads them.
        InitRefObj(record);
        record->pObject = object;
        // The object points back to its record, as AddChild also arranges for the objects below
        // the module.
        object->refClient = record;
        pRefMod = record;
        if (!Command_Open(nullptr, object, 0)) {
            DisplayNormalMessage("TNikonBaseCameraHandler2::FindCamera => Module object can't be opened.\n");
            // The object was not opened, so it is freed without a close command.
            CloseAndFreeModuleRecord(false);
            return kModuleObjectNotOpened;
        }
    }
    // This must come before SetProc and CheckCapabilityOperation: both search pCapArray and would
    // take a missing array as "not supported".
    if (!EnumCapabilities(pRefMod->pObject, &pRefMod->ulCapCount, &pRefMod->pCapArray)) {
        DisplayNormalMessage("TNikonBaseCameraHandler2::FindCamera => Failed in enumeration of capabilities.");
        CloseAndFreeModuleRecord(true);
        return -1;
    }
    if (!SetProc(pRefMod)) {
        DisplayNormalMessage("TNikonBaseCameraHandler2::FindCamera => Failed in setting a call back function.");
        CloseAndFreeModuleRecord(true);
        return -1;
    }
    // The mode is set just when the module offers the capability for setting; a module without it
    // goes on to the source.
    if (CheckCapabilityOperation(pRefMod, kNikonCapModuleMode, kNkMAIDCapOperation_Set)
        && !Command_CapSet(pRefMod->pObject, kNikonCapModuleMode, kNkMAIDDataType_Unsigned, NKPARAM(1))) {
        DisplayNormalMessage("TNikonBaseCameraHandler2::FindCamera => Failed in setting kNkMAIDCapability_ModuleMode.");
        return -1;
    }
    // SelectSource also returns false for an empty list, so a module with no body connected ends
    // here and is closed again.
    if (!SelectSource(pRefMod, &ulSrcID)) {
        LogToStandardOutput("TNikonBaseCameraHandler2::FindCamera => SelectSource returned false");
        CleanUp();
        return -1;
    }
    if (ulSrcID == 0) {
        LogToStandardOutput("ulSrcID <=0??????");
        return 0;
    }
    LogToStandardOutput("ulSrcID = [%i]\n", int(ulSrcID));
    // The source may already be in the tree, because ModEventProc adds children while the commands
    // above wait. AddChild does not look for duplicates, so a second call would open the same id
    // twice. The stored settings are not applied on this path.
    if (tagRefObj* open = GetRefChildPtr_ID(pRefMod, SInt32(ulSrcID))) {
        pRefSrc = open;
        LogToStandardOutput("GetRefChildPtr_ID is NIL????");
        return 0;
    }
    if (!AddChild(pRefMod, SInt32(ulSrcID))) {
        DisplayNormalMessage("TNikonBaseCameraHandler2::FindCamera => Source object can't be opened.\n");
        return -1;
    }
    pRefSrc = GetRefChildPtr_ID(pRefMod, SInt32(ulSrcID));
    // The setters go through pRefSrc, so it must be assigned first.
    SetCameraDefaults();
    return 0;
}

// Looks up the name of the stored file type in the body's own list to learn whether it is a raw
// format, selects it, then applies exposure compensation and the six indexed settings. Without a
// list it falls back to the ChangeFileType that takes an index alone.
short TNikonBaseCameraHandler::SetCameraDefaults()
{
    LogToStandardOutput("TNikonBaseCameraHandler::SetCameraDefaults");
    const tNikonCameraSettings stored = *getMyNikonCameraSettings();

    tagNkMAIDEnum list;
    if (myCreatePopup2(pRefSrc, kNikonCapFileType, list) && list.pData) {
        short index = stored.fileType;
        LogToStandardOutput("Stored Setting is at index [%i]\n", int(index));
        const std::size_t size = list.ulElements; // 1-byte elements: the byte count
        // The byte count bounds the index loosely, since a list has no more names than bytes plus
        // one. An index past the last name matches nothing in the loop below and counts as not
        // raw.
        const long highest = long(size) + 1;
        long chosen = std::clamp<long>(index, 1, highest);
        index = short(std::min<long>(chosen, 32767));
        const auto* names = static_cast<const char*>(list.pData);
        const char* found = nullptr;
        int foundLength = 0;
        int count = 1;
        // The names lie one after another, each ended by a NUL. With "RAW", "FINE", "NORM" and
        // index 2, the first pass measures 3 and moves to offset 4, and the second finds "FINE"
        // there. strnlen stops at the end of the data, so a last name without a NUL is still
        // bounded.
        for (std::size_t at = 0; at < size; ++count) {
            const std::size_t length = strnlen(names + at, size - at);
            LogToStandardOutput("stringData[%i]=[%.*s]\n", count, int(length), names + at);
            if (count == index) {
                LogToStandardOutput("stringIndex ==curPopupIndex");
                found = names + at;
                foundLength = int(length);
                break;
            }
            LogToStandardOutput("incrementing stringIndex");
            at += length + 1;
        }
        LogToStandardOutput("Got the Name at Index[%2d] = [%.*s]\n", int(index), foundLength, found ? found : "");
        short raw = 0;
        // The length is tested first because the name need not be terminated. The prefix is
        // enough: "RAW + JPEG" counts as raw too.
        if (found && foundLength >= 3 && std::strncmp(found, "RAW", 3) == 0) {
            LogToStandardOutput("Found RAW in Name");
            raw = 1;
        }
        // `found` points into this buffer, so it is freed after the last use of the name.
        std::free(list.pData);
        ChangeFileType(index, raw);
    } else {
        std::free(list.pData);
        LogToStandardOutput("Had to Default to OLD METHOD - COULD BE WRONG!!!!");
        // This is the virtual overload: the base does nothing, while TNikonBaseCameraHandler2
        // selects the index and sets ".JPG", having no name to judge by.
        ChangeFileType(stored.fileType);
    }

    // This setting is a float and not a list index, so it stays out of the table below.
    SetExposureCompensation(stored.exposureCompensation);

    const struct {
        unsigned long cap;
        SInt16 value;
    } settings[] = {
        { kNikonCapWhiteBalance, stored.whiteBalance }, { kNikonCapExposureMode, stored.exposureMode },
        { kNikonCapImageSize, stored.imageSize },       { kNikonCapShutterSpeed, stored.shutterSpeed },
        { kNikonCapAperture, stored.aperture },         { kNikonCapSensitivity, stored.isoSensitivity },
    };
    for (const auto& setting : settings) {
        // A local copy, because ChangeCameraSetting2 takes a pointer to non-const data.
        short value = setting.value;
        ChangeCameraSetting2(setting.cap, &value);
    }
    return 1;
}

short TNikonBaseCameraHandler::ChangeFileType(short index, short raw)
{
    mySetEnumCapability(pRefSrc, kNikonCapFileType, index);
    SetExtension(raw ? ".NEF" : ".JPG");
    return 0;
}

short TNikonBaseCameraHandler::ChangeCameraSetting(unsigned long cap, short value)
{
    return ChangeCameraSetting2(cap, &value);
}

short TNikonBaseCameraHandler::ChangeCameraSetting2(unsigned long cap, void* value)
{
    return mySetCapability(pRefSrc, cap, value);
}

short TNikonBaseCameraHandler::GetCameraSetting(unsigned long cap)
{
    short index = 0;
    if (!myGetCapabilityValue(pRefSrc, cap, &index))
        return 0;
    return index;
}

short TNikonBaseCameraHandler::CreateCameraSettingPopup(unsigned long cap)
{
    // Compression type is read from the file type list, in line with the menu the two share.
    const unsigned long read = cap == kNikonCapCompressionType ? kNikonCapFileType : cap;
    MenuRef menu = GetMenuHandle(short(MenuOfCapability(cap)));
    // The old items go first, so a failed read leaves an empty menu and not the choices read
    // before.
    if (menu)
        DeleteAllMenuItems(menu);
    short index = 0;
    if (!myCreatePopup(pRefSrc, read, menu, &index))
        return 0;
    return index;
}

// Translates a preset code to its fine tuning capability. A code outside the table changes
// nothing, and the result is 0 in either case.
short TNikonBaseCameraHandler::FineTuneWhiteBalance(unsigned long code, long value)
{
    static constexpr struct {
        unsigned long code;
        UInt32 cap;
    } presets[] = {
        { CodeOf("inca"), kNikonCapFineTuneIncandescent }, { CodeOf("fluo"), kNikonCapFineTuneFluorescent },
        { CodeOf("disu"), kNikonCapFineTuneSunny },        { CodeOf("flas"), kNikonCapFineTuneFlash },
        { CodeOf("shad"), kNikonCapFineTuneShade },        { CodeOf("clou"), kNikonCapFineTuneCloudy },
    };
    for (const auto& preset : presets)
        if (preset.code == code)
            mySetRangeCapability(pRefSrc, preset.cap, value);
    return 0;
}

short TNikonBaseCameraHandler::SetExposureCompensation(float ev)
{
    // One function reads and writes; the flag selects the direction, false to write and true to
    // read.
    setGetExposureComp(pRefSrc, false, ev);
    return 1;
}

float TNikonBaseCameraHandler::GetExposureCompensation()
{
    float value = 0;
    if (!setGetExposureComp(pRefSrc, true, value))
        return 0;
    return value;
}

// fModuleLoaded stays set, so the next FindCamera of a single-model handler skips search and
// loading and opens the module again through the entry point already held.
short TNikonBaseCameraHandler::CleanUp()
{
    // The module keeps the object open with callbacks whose reference is the
    // record: close it before the record goes.
    CloseAndFreeModuleRecord(true);
    ulSrcID = 0;
    return 0;
}

// ---- TNikonBaseCameraHandler2 ----

short TNikonBaseCameraHandler2::ChangeFileType(short index)
{
    mySetEnumCapability(pRefSrc, kNikonCapFileType, index);
    SetExtension(".JPG");
    return 0;
}

short TNikonBaseCameraHandler2::FindCamera()
{
    // The flag is set after a successful load, so a failed search or load is tried again on the
    // next call, while a failed opening does not load the bundle twice.
    if (!fModuleLoaded) {
        FSSpec fileSpec {};
        if (!SearchModule(&fileSpec))
            return -1;
        if (!Load_Module_New(&fileSpec)) {
            DisplayNormalMessage("TNikonBaseCameraHandler2::FindCamera => Could not load module\xC9");
            return -1;
        }
        fModuleLoaded = true;
    }
    return OpenModuleAndSource();
}

// ---- The model handlers ----

#define VORL_NIKON_MODEL_HANDLER_BODY(ClassName, id, cameraName, search)                                     \
    ClassName::ClassName()                                                                                   \
    {                                                                                                        \
        fCameraInfo.modelID = id;                                                                            \
        PutName(fCameraInfo, cameraName);                                                                    \
    }                                                                                                        \
    bool ClassName::SearchModule(FSSpec* fileSpec)                                                               \
    {                                                                                                        \
        return search(fileSpec) != 0;                                                                            \
    }

// Each line defines a constructor that fills in the id and name, and a SearchModule that turns the
// search's 0 or 1 into a bool. FindCamera is inherited, so a new model needs just a line here, its
// declaration in the header and a search function.
VORL_NIKON_MODEL_HANDLER_BODY(TNikonD40CameraHandler, 1009, "Nikon D40", Search_D40_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonD80CameraHandler, 1010, "Nikon D80", Search_D80_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonD70CameraHandler2, 1011, "Nikon D70 ubc", Search_D70xx_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonD1CameraHandler2, 1001, "Nikon D1/D1X", Search_D1_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonD50CameraHandler2, 1007, "Nikon D50", Search_D50_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonD2CameraHandler2, 1005, "Nikon D2", Search_D2_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonD100CameraHandler2, 1003, "Nikon D100", Search_D100_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonD200CameraHandler2, 1008, "Nikon D200", Search_D200_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonType0001CameraHandler2, 1012, "Nikon D3/D300/D700 ubc", Search_Type0001_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonType0002CameraHandler2, 1013, "Nikon D3X", Search_Type0002_Module)
VORL_NIKON_MODEL_HANDLER_BODY(TNikonType0003CameraHandler2, 1014, "Nikon D5000", Search_Type0003_Module)

#undef VORL_NIKON_MODEL_HANDLER_BODY

// ---- TNikonTypeNewCameraHandler2 ----

void TNikonTypeNewCameraHandler2::GetCameraInfo(nikonCameraInfo& info)
{
    // Without an open source, or when the body gives no name, the base values stay: model id -1
    // and "Unknown Nikon Camera".
    info = fCameraInfo;
    char name[256] {};
    if (pRefSrc && GetCameraName(pRefSrc, name))
        PutName(info, name);
}

short TNikonTypeNewCameraHandler2::FindCamera()
{
    if (fModuleLoaded)
        return -1;
    short result = -1;
    // Counts down so that the highest numbered module that opens a body wins. A module that loads
    // but does not open is passed over, and the next load replaces its entry point.
    for (short number = 15; number >= 4; --number) {
        FSSpec fileSpec {};
        if (!SearchAndLoadModule(number, &fileSpec))
            continue;
        // Set before the opening, so a later call returns -1 even when the opening failed;
        // FindCameraOnly can still be used on the loaded module.
        fModuleLoaded = true;
        result = FindCameraOnly();
        if (result == 0)
            break;
    }
    return result;
}

bool TNikonTypeNewCameraHandler2::SearchAndLoadModule(short number, FSSpec* fileSpec)
{
    char name[64];
    // The number is padded to four digits: 15 gives "Type0015 Module.bundle" and 4 gives "Type0004
    // Module.bundle".
    std::snprintf(name, sizeof name, "Type%04i Module.bundle", int(number));
    return Search_Nikon_Module(fileSpec, name) && Load_Module_New(fileSpec);
}

short TNikonTypeNewCameraHandler2::FindCameraOnly()
{
    return OpenModuleAndSource();
}
