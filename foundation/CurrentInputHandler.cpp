/*
 * Keeps one input handler reachable through two pointers, together with the closure that deletes
 * it. The plain setters change a single pointer and leave the closure alone; adopting replaces all
 * three, and destroying clears them before running the closure. The idle settings live beside
 * them, and the frequency is also passed on to the application object when there is one.
 */
#include "foundation/CurrentInputHandler.h"

#include "framework/Application.h"
#include "framework/Window.h"

namespace {
TVORLFileHandler* gCurrentHandler = nullptr;
TCameraHandler* gCurrentCameraHandler = nullptr;
std::function<void()> gDestroyCurrentHandler;
bool gCheckForNewFiles = false;
long gIdleFreq = 0x7FFFFFFF;
}

TVORLFileHandler* getCurrentInputHandler()
{
    return gCurrentHandler;
}

void setCurrentInputHandler(TVORLFileHandler* handler)
{
    gCurrentHandler = handler;
}

void setCurrentCameraHandler(TCameraHandler* handler)
{
    gCurrentCameraHandler = handler;
}

void adoptCurrentInputHandler(TVORLFileHandler* fileFace, TCameraHandler* cameraFace, std::function<void()> destroy)
{
    // The former closure is replaced without being run, so a handler adopted earlier has to be
    // destroyed before this call.
    gCurrentHandler = fileFace;
    gCurrentCameraHandler = cameraFace;
    gDestroyCurrentHandler = std::move(destroy);
}

void destroyCurrentInputHandler()
{
    // Moved out and cleared first: code reached from the deletion then finds no current handler,
    // and a nested call has nothing left to destroy.
    std::function<void()> destroy = std::move(gDestroyCurrentHandler);
    gDestroyCurrentHandler = nullptr;
    gCurrentHandler = nullptr;
    gCurrentCameraHandler = nullptr;
    if (destroy)
        destroy();
}

bool inputTypeHasCameraHandler(short inputType)
{
    switch (inputType) {
    case 2: case 3: case 5: case 6: case 7: case 10: case 14: case 15: case 17: case 18:
        return true;
    default:
        return false;
    }
}

TCameraHandler* getCurrentCameraFace()
{
    return gCurrentCameraHandler;
}

bool getCheckForNewFiles()
{
    return gCheckForNewFiles;
}

void setCheckForNewFiles(bool check)
{
    gCheckForNewFiles = check;
}

long getApplicationIdleFreq()
{
    return gIdleFreq;
}

void setApplicationIdleFreq(long ticks)
{
    gIdleFreq = ticks;
    if (gApplication)
        gApplication->SetIdleFreq(ticks == 0x7FFFFFFF ? kMaxIdleTime : static_cast<UInt32>(ticks));
}

void myNewApplicationPollEvent()
{
    UpdateAllWindows();
}
