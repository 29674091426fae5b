#pragma once
// Removable volumes and memory cards: free and total space, the kind of
// device that holds a volume (from the volumes provider's drive properties),
// the flash-card volume, and unmounting card volumes while sparing the
// volumes that hold the system's own folders. Volume look-ups by name and
// number: Volumes.h.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "framework/Cursors.h"
#include "framework/Events.h"
#include "graphics/QDTypes.h"

#include <cstdint>

// The kind of device holding a volume; -1 when unknown.
enum volumeType : std::int32_t {
    kUnknownVolumeType = -1,
    kCDVolumeType = 100,            // CD or DVD media
    kRemovableMassStorageType = 101, // a card in a USB reader, a USB stick
    kUFIStorageType = 102,          // floppy-type USB storage
    kATABlockStorageType = 103,     // an internal ATA disk
    kRBCDeviceType = 104,           // reduced-block-command device (never reported by the provider)
    kVolumesPathType = 105,         // device id is a path beginning "/Volumes/"
    kZIPDriveType = 106,
};

// The bus of that device; -1 when unknown. 102 is not produced.
enum portType : std::int32_t {
    kUnknownPortType = -1,
    kFireWirePort = 100,
    kATAPort = 101,
    kUSBPort = 103,
    kVolumesPathPort = 104,
};

// The current memory card: its volume's name ("UNTITLED" at start), its
// reference number and the folder on it images are read from (0 at start).
extern CStr255_AC gPCCardName;
extern short gPCCardVRefNum;
extern long gPCCardDirID;
void initializePCCardVariables();

// Reference number, free and total bytes of a volume (`name`, when not
// null, receives its name); the platform's code.
short XGetVInfo(short vRefNum, unsigned char* name, short* outVRefNum, unsigned long long* freeBytes,
                unsigned long long* totalBytes);

// Classifies the volume; true when a volume type was found. Precedence as
// the device tree from media to bus: optical media 100; then the drive:
// floppy-type USB 102, ZIP 106, internal fixed ATA/SATA disk 103 (port
// 101), removable disk 101; a USB mass-storage drive gives 101 over them
// all but 102 and 106. Ports: USB 103, FireWire 100, ATA 101.
bool GetOSVolumeType_IOKit(short vRefNum, volumeType& type, portType& port);

// The first drive volume of the wanted type (102 also takes 101), its name
// in `name`; -99 when there is none.
short returnFlashCardVolume(volumeType wanted, unsigned char (&name)[256]);

// Unmounts the volume (it is not ejected). Always 0.
short UnmountAndEject(const unsigned char* name, short vRefNum);
// Unmounts the current memory card unless it is the volume of the templates
// or of the main images ("Should never eject!"). Always 0.
short unMountVolumeNew();
short unMountVolume();

// The volume names the preferences keep for the spooler, print-to-file,
// backup and main images folders: unmountAllVolumes spares them. The
// preference groups set them when they are read; empty until then.
void setUnmountSparedVolumeName(short which, const CStr255_AC& name); // which 0..3
// Unmounts every removable drive volume except those named "Mac..." and the
// four above; fixed disks and the volumes of working folders are never
// unmounted. 0, or the code of the index that ended the walk.
short unmountAllVolumes();

// A disk-inserted event: a failed mount (high 16 bits not 0) is reported.
void DoDiskEvents(long message);

// ---- Modal dialogs ----------------------------------------------------------

// The cursor last set by setToArrowCursor.
extern Cursor gCurrentCursor;
// Shows the arrow cursor, keeping it in gCurrentCursor.
void setToArrowCursor();

// The event filter of the modal dialogs: `*itemHit` becomes 0, then by the
// kind of event (drawn into the dialog's port, the current port restored
// after):
//   null event              arrow cursor, item 100, handled;
//   key down or auto-key    Return or Enter item 1, Escape item 2, handled;
//                           any other key is not handled;
//   update event            every window is redrawn, not handled;
//   disk event              a beep, DoDiskEvents, item 101, handled;
//   anything else           not handled.
// Returns whether the event was handled.
bool myGenericEventFilter(WindowPtr dialog, EventRecord* event, short* itemHit);
