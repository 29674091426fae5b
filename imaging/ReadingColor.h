#pragma once
// What the image readers take from colour management: the ColorSync
// preference applyEmbeddedProfile, matching a world from an embedded profile,
// and the default colour spaces of images. One place, so the readers do not
// depend on how colour management keeps them.

#include "base/MacTypes.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDTypes.h"

// The ColorSync preference applyEmbeddedProfile.
bool ReadersApplyEmbeddedProfile();

// Matches the world's pixels from the ICC profile in `profile` to the
// display profile (applyProfile).
void MatchWorldFromEmbeddedProfile(GWorldPtr world, Handle profile);

// An image in a device colour space gets the user's default profile; one
// with an embedded profile keeps it (CGImageCreateCopyWithDefaultSpace).
// A new reference.
CGImageRef CopyImageWithDefaultSpace(CGImageRef image);

// Installs, once, the CMYK conversion of the image codecs: through the
// file's embedded CMYK profile when embedded profiles are applied, else
// through the user's default CMYK profile when one is set, else the plain
// formula. Every reader calls this before it reads (main thread).
void InstallProfileCMYKConversion();
