#pragma once
// Matching images to the working space. Device RGB stands for sRGB here (the
// default RGB profile, and what the displays, print pages and saved files
// are taken to be); an image in an ICC-based RGB space is matched through
// its profile to it. CGContextDrawImage does so for such an image drawn into
// a context of another space; readers that keep the decoded image call this
// once, so that whatever later draws, corrects or saves it sees its colours.

#include "graphics/CoreGraphics.h"

// An image in an ICC-based RGB space, its pixels matched through its profile
// to sRGB: a new 32-bit image in device RGB, A, R, G, B in memory, alpha kept
// (premultiplied or not, as it was). A profile that renders as sRGB does
// (within one level) and any other image give the image itself, retained.
// One Little CMS transform per profile and pixel layout is made on first use
// and kept; safe to call from any thread.
CGImageRef CGImageCreateCopyMatchedToWorkingSpace(CGImageRef image);
