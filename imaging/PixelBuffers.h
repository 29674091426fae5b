#pragma once
// Conversions between 32-bit worlds and plain pixel buffers, row by row, top
// row first, no padding, sized by the caller from the world's port bounds
// (width and height, not row bytes):
//   4-channel: width x 4 bytes per row, each pixel the world's raw word
//              (bytes alpha, red, green, blue);
//   RGB (dot-sequential, "DKC" when a plain pointer): width x 3 bytes per
//              row, red, green, blue; alpha is not carried, and writing back
//              keeps the alpha already in the world;
//   16-bit camera buffer: three 16-bit samples per pixel, most significant
//              byte first.

#include "base/MacTypes.h"
#include "graphics/QDTypes.h"

#include <functional>

bool convertGWorldToDotSeqHandle4Channels(GWorldPtr world, Handle buffer);
bool convertDotSeqBuffer4ChannelsToGworld(UInt32* buffer, GWorldPtr world);

bool convertGWorldToDotSeqHandle(GWorldPtr world, Handle buffer);
bool convertGWorldToDKC(GWorldPtr world, unsigned char* buffer);

// One per caller (the camera path, colour adjust, sepia); all the same.
bool convertDKCtoGworld2(unsigned char* buffer, GWorldPtr world);
bool convertDKCtoGworld3(unsigned char* buffer, GWorldPtr world);
bool convertDKCtoGworld4Sepia(unsigned char* buffer, GWorldPtr world);

// A new protected world from a 16-bit camera buffer (the first byte of each
// sample taken; the buffer is left as it is). 0, or -1 (no message) for a null buffer, a size
// that is not positive or too large for a world, or a world that cannot be
// made.
short myConvert16bitBufferToGWorld(GWorldPtr& result, unsigned char* data, long width, long height);
// The same, with `beforeRows(first, last)` run on each band of rows of the
// buffer just before the band goes into the world (a colour match of those
// rows, say): a band it answers an error for is not written, no world is
// answered (-1) and the first such error goes into `beforeError`.
short myConvert16bitBufferToGWorld(GWorldPtr& result, unsigned char* data, long width, long height,
    const std::function<OSErr(long first, long last)>* beforeRows, OSErr* beforeError = nullptr);
