#include "imaging/CGImageDrawing.h"

#include "foundation/Messages.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "imaging/Offscreen.h"

#include "base/MacErrors.h"
#include "graphics/QDOffscreen.h"

#include <numbers>

namespace {

// Draws through a context made for the world's port, its origin on the
// port's; `turn` turns the drawing by a half turn about the rectangle.
void DrawIntoWorld(CGImageRef image, GWorldPtr world, CGRect rect, bool turn)
{
    CGContextRef context = nullptr;
    if (image && CreateCGContextForPort(world, &context) == noErr && context) {
        SyncCGContextOriginWithPort(context, world);
        if (turn) {
            CGContextTranslateCTM(context, rect.size.width, rect.size.height);
            CGContextRotateCTM(context, -std::numbers::pi_v<CGFloat>);
        }
        CGContextDrawImage(context, rect, image);
        CGContextFlush(context);
        CGContextRelease(context);
    }
    CGImageRelease(image);
}

} // namespace

void DrawCGImageToGWorld(CGImageRef image, GWorldPtr world, CGRect rect)
{
    DrawIntoWorld(image, world, rect, false);
}

void DrawCGImageToGWorldFlip(CGImageRef image, GWorldPtr world, CGRect rect)
{
    DrawIntoWorld(image, world, rect, true);
}

GWorldPtr myNewGWorldWithCGImage(Rect* bounds, CGImageRef image, CGRect rect, bool turn)
{
    if (turn) {
        GWorldPtr world = myNewGWorld(bounds);
        if (world)
            DrawCGImageToGWorldFlip(image, world, rect);
        else
            CGImageRelease(image);
        return world;
    }
    GWorldPtr world = nullptr;
    const QDErr err = bounds ? NewGWorldErasedWithImage(&world, bounds, kRGBWhiteColor, image, rect) : QDErr(paramErr);
    CGImageRelease(image);
    if (err != noErr || !world) {
        DisplayNormalMessage(4101, 10);
        return nullptr;
    }
    // Its pen black and its back colour white, as myNewGWorld leaves them.
    SavedPort savedPort;
    SetGWorld(world, nullptr);
    setCopyColors();
    return world;
}
