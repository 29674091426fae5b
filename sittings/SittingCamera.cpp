/*
 * Holds one function pointer and calls it on each request, so the camera itself is not cached
 * here.
 */
#include "sittings/SittingCamera.h"

#include "system/Log.h"

namespace {
SittingCameraSource gSittingCamera = nullptr;
}

void setSittingCameraSource(SittingCameraSource source)
{
    gSittingCamera = source;
}

TSittingCamera* getCurrentSittingCamera()
{
    if (!gSittingCamera) {
        NSLog("Sitting camera: no camera handler is connected");
        return nullptr;
    }
    return gSittingCamera();
}
