/*
 * Finds mounted volumes by walking an index, classifies the device behind each one, and unmounts
 * cards and other drive volumes. returnFlashCardVolume and unmountAllVolumes share the walk
 * through driveVolumeAt, and the first also relies on GetOSVolumeType_IOKit to judge each volume.
 * The current card is kept in three globals that unMountVolumeNew reads, and the names to spare
 * must be set before unmountAllVolumes runs. The modal dialogs' event filter is here as well and
 * passes disk events to DoDiskEvents.
 */
#include "foundation/RemovableVolumes.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDeletion.h"
#include "foundation/Messages.h"
#include "foundation/PortHelpers.h"
#include "foundation/StringUtilities.h"

#include "files/VolumeProviders.h"
#include "files/Volumes.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

CStr255_AC gPCCardName("UNTITLED");
short gPCCardVRefNum = 0;
long gPCCardDirID = 0;

namespace {

// A ceiling for the walks, which normally end sooner, at the first index that returns an error.
constexpr short kMaxVolumeIndex = 99;
// An empty entry is an unused slot and spares nothing.
CStr255_AC gSparedNames[4];

// One drive volume by index: 0 and its number and name, or the code.
OSErr driveVolumeAt(short index, Str255 name, short& vRefNum, bool& drive)
{
    // Byte 0 is the length of a Pascal string, so the name reads as empty if the call fails before
    // filling it.
    name[0] = 0;
    HParamBlockRec pb {};
    pb.volumeParam.ioNamePtr = name;
    pb.volumeParam.ioVolIndex = index;
    const OSErr err = PBHGetVInfoSync(&pb);
    // The number and the drive flag are copied even after an error, so callers must look at the
    // returned code first.
    vRefNum = pb.volumeParam.ioVRefNum;
    drive = pb.volumeParam.ioVDrvInfo != 0;
    return err;
}

bool hasAny(const std::vector<std::string>& list, const char* a, const char* b = nullptr)
{
    for (const std::string& s : list)
        if (s == a || (b && s == b))
            return true;
    return false;
}

} // namespace

void initializePCCardVariables()
{
    gPCCardName = CStr255_AC("UNTITLED");
    gPCCardVRefNum = 0;
    gPCCardDirID = 0;
}

short XGetVInfo(short vRefNum, unsigned char* name, short* outVRefNum, unsigned long long* freeBytes,
                unsigned long long* totalBytes)
{
    XVolumeParam pb {};
    pb.ioNamePtr = name;
    pb.ioVRefNum = vRefNum;
    const OSErr err = PBXGetVolInfoSync(&pb);
    // The outputs are written only on success and each pointer may be null; after an error the
    // caller's variables keep their old values.
    if (err == noErr) {
        if (outVRefNum)
            *outVRefNum = pb.ioVRefNum;
        if (freeBytes)
            *freeBytes = pb.ioVFreeBytes;
        if (totalBytes)
            *totalBytes = pb.ioVTotalBytes;
    }
    return err;
}

bool GetOSVolumeType_IOKit(short vRefNum, volumeType& type, portType& port)
{
    type = kUnknownVolumeType;
    port = kUnknownPortType;
    MountedVolume volume;
    if (!VolumeByRefNum(vRefNum, volume))
        return false;
    NSLog("%s", volume.source.c_str());
    // rfind with position 0 is a prefix test. Such a source is settled here, without asking for
    // the drive's properties.
    if (volume.source.rfind("/Volumes/", 0) == 0) {
        type = kVolumesPathType;
        port = kVolumesPathPort;
        return true;
    }
    ProvidedVolume drive;
    if (!ProvidedVolumeAt(volume.mountPoint, drive))
        return false;
    const std::string& bus = drive.connectionBus;
    // A bus not listed, such as "sdio", leaves the port unknown, and a card there can still
    // receive a type below.
    if (bus == "usb")
        port = kUSBPort;
    else if (bus == "ieee1394")
        port = kFireWirePort;
    else if (bus == "ata" || bus == "sata" || bus == "scsi")
        port = kATAPort;

    if (drive.optical)
        type = kCDVolumeType;
    const bool floppy = hasAny(drive.mediaCompatibility, "floppy");
    const bool zip = hasAny(drive.mediaCompatibility, "floppy_zip");
    // The order decides between overlapping properties: ZIP comes before floppy, and the
    // fixed-disk test excludes USB, FireWire and SDIO. A fixed SATA disk gets 103 with port 101. A
    // fixed FireWire disk that is not optical matches no branch, so the answer is false although
    // its port has been set to 100.
    if (zip) {
        type = kZIPDriveType;
    } else if (floppy && bus == "usb") {
        type = kUFIStorageType;
    } else if (!drive.optical && !drive.removable && bus != "usb" && bus != "ieee1394" && bus != "sdio") {
        type = kATABlockStorageType;
        port = kATAPort;
    } else if (!drive.optical && drive.removable) {
        type = kRemovableMassStorageType;
    }
    // The USB mass-storage class sits nearer the root than the media and the
    // disk, so it decides for any USB drive but the floppy-type and ZIP ones.
    if (bus == "usb" && type != kUFIStorageType && type != kZIPDriveType)
        type = kRemovableMassStorageType;
    return type != kUnknownVolumeType;
}

short returnFlashCardVolume(volumeType wanted, unsigned char (&name)[256])
{
    for (short index = 1; index <= kMaxVolumeIndex; ++index) {
        Str255 volumeName;
        short vRefNum = 0;
        bool drive = false;
        if (driveVolumeAt(index, volumeName, vRefNum, drive) != noErr)
            break;
        if (!drive)
            continue;
        volumeType type = kUnknownVolumeType;
        portType port = kUnknownPortType;
        // A volume that cannot be classified is passed over, whereas an error from the index
        // look-up ends the search.
        if (!GetOSVolumeType_IOKit(vRefNum, type, port))
            continue;
        if (type == wanted || (wanted == kUFIStorageType && type == kRemovableMassStorageType)) {
            // Copies the length byte and the characters after it, 5 bytes for "CARD". When -99 is
            // returned, name has not been touched.
            std::memcpy(name, volumeName, static_cast<std::size_t>(volumeName[0]) + 1);
            return vRefNum;
        }
    }
    return -99;
}

short UnmountAndEject(const unsigned char* name, short vRefNum)
{
    UnmountVol(name, vRefNum);
    return 0;
}

short unMountVolumeNew()
{
    // Compares volume numbers, not names, so a card that shares its volume with the templates or
    // main images stays mounted whatever it is called.
    if (gPCCardVRefNum == gTemplateFSSpec.vRefNum || gPCCardVRefNum == getMainImagesVRefNum()) {
        DisplayNormalMessage("Should never eject!");
        return 0;
    }
    UnmountAndEject(gPCCardName, gPCCardVRefNum);
    return 0;
}

short unMountVolume()
{
    return unMountVolumeNew();
}

void setUnmountSparedVolumeName(short which, const CStr255_AC& name)
{
    // An index outside 0 to 3 is ignored.
    if (which >= 0 && which < 4)
        gSparedNames[which] = name;
}

short unmountAllVolumes()
{
    // The volumes are collected first: each unmount changes the indexes.
    std::vector<short> toUnmount;
    short code = 0;
    for (short index = 1; index <= kMaxVolumeIndex; ++index) {
        Str255 volumeName;
        short vRefNum = 0;
        bool drive = false;
        const OSErr err = driveVolumeAt(index, volumeName, vRefNum, drive);
        if (err != noErr) {
            // Running past the last volume also ends here: with three volumes, index 4 fails and
            // its code is returned. A non-zero result therefore does not mean that an unmount
            // failed.
            code = err;
            break;
        }
        if (!drive)
            continue;
        // Setting bit 0x20 turns ASCII capitals into small letters, so "Mac", "MAC" and "mac" all
        // match; the length test comes first so that no bytes beyond the name are examined.
        bool spared = volumeName[0] >= 3 && (volumeName[1] | 0x20) == 'm' && (volumeName[2] | 0x20) == 'a'
            && (volumeName[3] | 0x20) == 'c';
        for (const CStr255_AC& name : gSparedNames)
            spared = spared || (name.Length() > 0 && pstrcomp2(volumeName, name));
        if (!spared)
            toUnmount.push_back(vRefNum);
    }
    // UnmountVol refuses fixed disks and the volumes of working folders.
    for (short vRefNum : toUnmount)
        UnmountVol(nullptr, vRefNum);
    return code;
}

void DoDiskEvents(long message)
{
    // The cast to unsigned keeps the shift free of sign bits, and the mask drops anything above 32
    // bits where long is wider. 0x00000005 gives 0 and reports nothing; 0xFFC70005 gives 0xFFC7
    // and is reported.
    if (((static_cast<unsigned long>(message) >> 16) & 0xFFFF) != 0) {
        DisplayNormalMessage("Removed DIBadMount");
        DisplayNormalMessage(4105, 7);
    }
}

Cursor gCurrentCursor;

void setToArrowCursor()
{
    gCurrentCursor = Cursor { };
    gCurrentCursor.id = kArrowCursorID;
    SetCursor(&gCurrentCursor);
}

namespace {

// EventRecord.what of a disk-inserted event; its message holds the mount
// result in the high 16 bits.
constexpr SInt16 kDiskEvent = 7;

} // namespace

bool myGenericEventFilter(WindowPtr dialog, EventRecord* event, short* itemHit)
{
    // Cleared before the event is checked, so the caller reads 0 even when there is no event.
    if (itemHit)
        *itemHit = 0;
    if (!event)
        return false;
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    // From here to SetPort there must be no early return, or the dialog's port would remain the
    // current one.
    mySetWindowPort(dialog);

    bool handled = false;
    short item = 0;
    switch (event->what) {
    case nullEvent:
        setToArrowCursor();
        // Idle events count as handled, so the caller receives 100 regularly and can do work while
        // the dialog waits.
        item = 100;
        handled = true;
        break;
    case keyDown:
    case autoKey: {
        // The mask keeps the character code and drops the rest of the message, such as the key
        // code.
        const unsigned char character = static_cast<unsigned char>(event->message & charCodeMask);
        if (character == kReturnCharCode || character == kEnterCharCode) {
            item = 1;
            handled = true;
        } else if (character == kEscapeCharCode) {
            item = 2;
            handled = true;
        }
        break;
    }
    case updateEvt:
        UpdateAllWindows();
        break;
    case kDiskEvent:
        SysBeep(2);
        DoDiskEvents(static_cast<long>(event->message));
        item = 101;
        handled = true;
        break;
    default:
        break;
    }
    // Unhandled events leave the 0 stored at the start.
    if (itemHit && handled)
        *itemHit = item;

    SetPort(savedPort);
    return handled;
}
