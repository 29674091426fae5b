#pragma once
// The built-in camera control module "camera": the module interface of
// MAIDModule.h answered over CameraDevice, so that every Nikon body the
// camera layer drives (libgphoto2, or the simulated camera) is driven by the
// Nikon handlers. The application ships one bundle naming it, "Type0015
// Module.bundle", so the newest-module handler finds it first.
//
// The tree: the module's sources are the Nikon bodies present (USB vendor
// 0x04B0), found again in the module's idle commands while none is open; an
// open body whose session is lost raises event 1 on the module (from an idle
// command sent to the module). A source's items are the pictures that
// arrived since it was opened (file added, drained in idle commands and when
// the source's children are read), each with its data objects (1 image,
// 8 thumbnail when the file has a preview). Capture starts the shutter and
// completes once the new file is announced; acquisition reads the file in
// 1 MB blocks and, only after the data callback accepted the last block,
// deletes it from the body (the last block carries the remove flag), or
// keeps it there for the acquirer (below).
//
// The body's settings are the enumerations and ranges the settings windows
// use, answered from libgphoto2's widgets (see the table in the source).
// Main thread only, as every module; the camera's events are queued under a
// lock by its device thread.

#include "devices/nikon/MAIDModule.h"

// Registers the module under kNikonCameraModuleName (again: nothing changes).
void RegisterNikonCameraModule();

// Whether `entry` is this module's entry point.
bool IsNikonCameraModuleEntryPoint(MAIDEntryPointProc entry);

// While set, an acquisition leaves the picture on the body once the data
// callback accepted its last block (its item leaves the tree all the same)
// and keeps it for the acquirer, who deletes it when its own copy is safe on
// its disk. Setting or clearing it forgets which picture was kept last.
void SetNikonCameraModuleKeepsAcquiredPictures(bool keep);
// The token of the picture the last acquisition kept, once; 0 when none.
UInt32 TakeKeptNikonPicture();
// Deletes a kept picture from its body and forgets it. False (logged) when
// the token is unknown, its body is no longer open or the delete failed: the
// picture then stays on the body.
bool DeleteKeptNikonPicture(UInt32 token);
// Forgets a kept picture, which stays on the body.
void ForgetKeptNikonPicture(UInt32 token);

inline constexpr const char kNikonCameraModuleName[] = "camera";

// The file data type (1 JPEG, 2 TIFF, 4 NEF) of a picture by its name's
// extension; an unknown extension goes by the first bytes (a JPEG or TIFF
// mark), else NEF.
unsigned NikonFileDataTypeOf(const char* name, const unsigned char* head, unsigned long headLength);
