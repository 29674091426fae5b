/*
 * Keeps one rectangle and its on/off switch in file-wide state, set together and read back only
 * while on.
 */
#include "layout/SourceRectangle.h"

namespace {

bool newSourceRectangleMethod = false;
NSRect sourceRectangle {};

} // namespace

void setIsNewSourceRectangleMethod(bool active, NSRect rect)
{
    newSourceRectangleMethod = active;
    sourceRectangle = rect;
}

bool isNewSourceRectangleMethod(NSRect* out)
{
    // While off, *out keeps whatever the caller had in it.
    if (!newSourceRectangleMethod)
        return false;
    if (out)
        *out = sourceRectangle;
    return true;
}
