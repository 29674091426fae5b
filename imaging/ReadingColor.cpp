// Colour management is not part of the build yet: until it is, the
// preference reads as off, no world is matched and images keep device RGB.

#include "imaging/ReadingColor.h"

bool ReadersApplyEmbeddedProfile()
{
    return false;
}

void MatchWorldFromEmbeddedProfile(GWorldPtr, Handle) { }

CGImageRef CopyImageWithDefaultSpace(CGImageRef image)
{
    return CGImageRetain(image);
}
