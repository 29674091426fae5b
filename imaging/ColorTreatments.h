#pragma once
// The classic colour treatments of 32-bit worlds: grey, sepia toning by a
// gamma curve per channel, the old-time photo look (sepia over the colour
// image) and the six-value colour adjustment (red, green, blue, dark, light,
// gamma) through a lookup table. Each works from a source into a destination
// of the same size (or in place); the destination keeps its alpha. The
// treatments of whole worlds run as one pass over the pixels, split into row
// bands on the worker pool; the result is the same as going through an
// R, G, B buffer and back.

#include "base/MacTypes.h"
#include "graphics/QDTypes.h"
#include "prefs/myImageColorAdjustInfo.h"

// One table per channel (red, green, blue), refilled by every colour adjustment.
extern unsigned char myLUT[3][256];

// Sepia modes of ConvertOffscreenToSepiaNew.
inline constexpr short kOldTimePhotoMode = 98;
inline constexpr short kSepiaMode = 99;

// Every pixel becomes (alpha, L, L, L) with L = trunc(0.3 R + 0.11 B + 0.59 G)
// in single precision, clamped. 0, or -1 for a null world (message 4106/1) or
// pixels that cannot be locked.
short doGrayScaleTheImageInGWorld(GWorldPtr world);
// The same for one colour. 0, or -1 for a null output.
short convertToGrayScaleByte(unsigned char red, unsigned char green, unsigned char blue, unsigned char* out);

// Sepia curves of the tint's red, green and blue (each / 100) from src into
// dst. True when done, also for an all-zero tint (which only shows
// " ConvertOffscreenToSepia did NOTHING "); false, with dst untouched, when a
// value is not strictly between -100 and 100, a world is missing or the
// worlds differ in size.
bool ConvertOffscreenToSepia(GWorldPtr src, myImageColorAdjustInfo tint, GWorldPtr dst);
// Mode 98: the old-time photo look with the tint and opacity of the old-time
// photo preferences (the tint argument is not used). Any other mode: src is
// made grey in place, then toned into dst with `tint`. True.
bool ConvertOffscreenToSepiaNew(GWorldPtr src, myImageColorAdjustInfo tint, GWorldPtr dst, short mode);

// Gamma curves on an R, G, B buffer: exponent 1 / (v + 1) for v > 0, else
// 1 - v. 0, or -1 when a value is not strictly between -1 and 1 or the curve
// step fails.
short SCadjustRGB(unsigned char* rgb, long length, double red, double green, double blue);
// Replaces the first three bytes of every pixel through the tables. 0, or -1
// for a null buffer, fewer than 3 pixel bytes or a length that is not a
// multiple of the pixel bytes.
short SCcurveRGB(unsigned char* rgb, long length, unsigned char* redTable, unsigned char* greenTable,
                 unsigned char* blueTable, int pixelBytes);

// The six-value adjustment from src into dst. All zero: nothing is touched.
// Otherwise logs "settings.dark == %d", "settings.light == %d" and
// "settings.gamma == %d"; values the adjustment refuses leave dst with the
// unchanged colours of src. True; false for a missing world or worlds of
// different sizes.
bool ApplyColorSettingsToOffscreen(GWorldPtr src, myImageColorAdjustInfo settings, GWorldPtr dst);
// The adjustment of an R, G, B handle through myLUT. 0, or -1 for a null or
// empty handle, a size that is not a multiple of 3, or a value outside -32 ... 32.
short upd2500ColorAdjustRGBHandle(Handle rgb, short red, short green, short blue, short dark, short light,
                                  short gamma);
short upd2500ColorAdjustRGBHandleLUT(Handle rgb, short red, short green, short blue, short dark, short light,
                                     short gamma);
// Replaces `value` by its adjusted value for a channel value c. 0.
short getNewByteValueLUT(unsigned char& value, short c, short dark, short light, short gamma);
// True for -32 ... 32.
bool checkColorAdjRange(short value);
