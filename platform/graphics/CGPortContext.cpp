// Core Graphics contexts on QuickDraw ports: a window's backing port, an
// offscreen world or a printer page, drawn straight into the port's pixels.

#include "graphics/CGInternal.h"
#include "graphics/QDInternal.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "base/MacErrors.h"

namespace {

// The port's pixel map and rectangle; false for a port that is not a live
// 32-bit one.
bool PortGeometry(CGrafPtr port, const PixMap*& pixMap, Rect& portRect)
{
    if (!port || !QDIsValidPort(port))
        return false;
    PixMapHandle handle = GetPortPixMap(port);
    if (!handle || !*handle)
        return false;
    pixMap = *handle;
    GetPortBounds(port, &portRect);
    return true;
}

} // namespace

OSStatus CreateCGContextForPort(CGrafPtr port, CGContextRef* outContext)
{
    if (!outContext)
        return paramErr;
    *outContext = nullptr;
    const PixMap* pixMap = nullptr;
    Rect portRect;
    if (!PortGeometry(port, pixMap, portRect))
        return paramErr;
    *outContext = CGContextCreateForPixMap(*pixMap, portRect);
    return *outContext ? noErr : paramErr;
}

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* outContext)
{
    return CreateCGContextForPort(port, outContext);
}

OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* inoutContext)
{
    if (!inoutContext || !*inoutContext)
        return paramErr;
    CGContextRelease(*inoutContext);
    *inoutContext = nullptr;
    return port ? noErr : paramErr;
}

OSStatus SyncCGContextOriginWithPort(CGContextRef context, CGrafPtr port)
{
    const PixMap* pixMap = nullptr;
    Rect portRect;
    if (!context || context->isBitmap || !PortGeometry(port, pixMap, portRect))
        return paramErr;
    return cgi::AttachPixMap(*context, *pixMap, portRect) ? noErr : paramErr;
}

QDErr NewGWorldErasedWithImage(GWorldPtr* world, const Rect* bounds, const RGBColor& colour, CGImageRef image,
                               CGRect rect)
{
    // The world's bytes are written once: by the image where it covers the
    // whole world, else by the erase and then the drawing over it.
    const QDErr err = qd::MakeWorld(world, 32, bounds, 0, qd::WorldFill::unfilled, nullptr);
    if (err != noErr)
        return err;
    qd::Port* port = qd::Checked(*world);
    CGContextRef context = nullptr;
    if (image && CreateCGContextForPort(*world, &context) == noErr && context) {
        SyncCGContextOriginWithPort(context, *world);
        if (!cgi::DrawImageCoveringSurface(*context, rect, *image, qd::kErasedAlpha)) {
            qd::EraseWorldBytes(*port, colour);
            CGContextDrawImage(context, rect, image);
        }
        CGContextFlush(context);
        CGContextRelease(context);
    } else {
        qd::EraseWorldBytes(*port, colour);
    }
    return noErr;
}
