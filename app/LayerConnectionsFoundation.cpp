/*
 * Gives the foundation layer access to the floating windows' frames, the preview strips' measures
 * and the relaunch of the application. The small functions fetch the handler or the preferences at
 * each call, so connecting needs neither of them to exist yet.
 */
#include "app/LayerConnections.h"

#include "app/Quitting.h"
#include "app/TFloatWindowHandler.h"
#include "foundation/MyRebootObject.h"
#include "foundation/WindowBases.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/PreviewWindowHeights.h"

namespace {

// The floating windows' remembered frames are the application's handler's;
// without a handler nothing is remembered.
bool floatWindowFrame(unsigned long id, CLongRect_AC& frame)
{
    TFloatWindowHandler* handler = getFloatWindowHandler();
    // False without a handler; frame is then left as the caller set it.
    return handler && handler->GetFrame4Window(id, frame);
}

void rememberFloatWindowFrame(unsigned long id, CLongRect_AC frame)
{
    if (TFloatWindowHandler* handler = getFloatWindowHandler())
        handler->SetFrame4Window(id, frame);
}

short previewStripsHeight()
{
    // Offset plus height: 20 and 60 would give 80.
    return short(getPrintToolbarWindowOffset() + getPrintToolbarWindowHeight());
}

bool halfSizeThumbnailStrip()
{
    return getMyPreviewPrefs()->halfSizeThumbnailWindow != 0;
}

} // namespace

void ConnectFoundation()
{
    setFloatWindowFrameStore(floatWindowFrame, rememberFloatWindowFrame);
    setPreviewStripSources(previewStripsHeight, halfSizeThumbnailStrip);
    MyRebootObject::SetApplicationRelaunch(relaunchApp);
}
