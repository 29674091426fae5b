/*
 * Asks a registered callback for the name of the canvas now printing.
 */
#include "sittings/CanvasBeingPrinted.h"

#include "system/Log.h"

namespace {
CanvasBeingPrintedSource gCanvasBeingPrinted = nullptr;
}

void setCanvasBeingPrintedSource(CanvasBeingPrintedSource source)
{
    gCanvasBeingPrinted = source;
}

CStr255_AC getCanvasBeingPrintedName()
{
    CStr255_AC name;
    if (!gCanvasBeingPrinted) {
        NSLog("Canvas being printed: no print request source is connected");
        return name;
    }
    // Whatever the source wrote into the name before answering false is dropped.
    if (!gCanvasBeingPrinted(name))
        return CStr255_AC();
    return name;
}
