/*
 * Opens a Core Graphics context on the port, draws the image scaled into the rectangle and closes
 * the context again, whose closing status is the result.
 */
#include "layout/OverlayImageDrawing.h"

OSStatus DrawOverlayImageToGWorld(CGImageRef image, CGrafPtr port, CGRect rect)
{
    CGContextRef context = nullptr;
    OSStatus status = QDBeginCGContext(port, &context);
    // Without a context there is nothing to restore or end.
    if (status != noErr || !context)
        return status;
    SyncCGContextOriginWithPort(context, port);
    CGContextSaveGState(context);
    // The clear colour under normal compositing leaves the pixels as they are.
    CGContextSetFillColorWithColor(context, CGColorGetConstantColor(kCGColorClear));
    CGContextFillRect(context, rect);
    if (image)
        CGContextDrawImage(context, rect, image);
    CGContextFlush(context);
    CGContextRestoreGState(context);
    return QDEndCGContext(port, &context);
}
