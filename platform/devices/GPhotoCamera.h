#pragma once
// Real cameras through libgphoto2. libgphoto2 is not safe across threads:
// every call into it is made on a device thread, one per open camera and
// one for finding the cameras present.

#include "CameraDevice.h"

#include <string>

// The libgphoto2 implementation (one for the process).
std::shared_ptr<CameraDevice> GPhotoCameraDevice();

// Adds libgphoto2's own "Directory Browse" camera over `folder` (port
// "disk:<folder>") to the cameras present, for every family.
void AddGPhotoDirectoryCameraForTesting(const std::string& folder);
void ForgetGPhotoDirectoryCamerasForTesting();

// Whole-file reads made for drivers without partial reads.
int GPhotoWholeFileReadsForTesting();
// libgphoto2 calls made on a thread other than a device thread (none).
int GPhotoCallsOffDeviceThreadForTesting();
