#include "imaging/CGImageDrawing.h"

#include "base/MacErrors.h"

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
