#pragma once
// QuickDraw's types over our own raster code. A port (GrafPort) draws into a
// 32-bit pixel buffer whose pixels lie in memory as alpha, red, green, blue
// (the Mac's order); a GWorld is a port that owns its buffer. Windows'
// backing ports and printer ports are ports of the same kind.

#include "base/MacTypes.h"

struct PixMap {
    Ptr baseAddr { nullptr };
    SInt32 rowBytes { 0 };       // bytes per row, a multiple of 4; may exceed width * 4
    Rect bounds { 0, 0, 0, 0 };  // the buffer's coordinates (any origin)
    SInt16 pixelType { 16 };     // RGBDirect
    SInt16 pixelSize { 32 };
    SInt16 cmpCount { 3 };
    SInt16 cmpSize { 8 };
    UInt32 pixelFormat { 0 };    // 'ARGB' for every buffer made here
};
using PixMapPtr = PixMap*;
using PixMapHandle = PixMap**;

// CopyBits and its relatives take the pixel map of a port as the "bit map"
// (GetPortBitMapForCopyBits, or *pixMapHandle): here both are the same record.
using BitMap = PixMap;
using BitMapPtr = BitMap*;

// An 8 x 8 one-bit pattern: row r is pat[r], its most significant bit the
// leftmost pixel. A set bit draws the foreground colour.
struct Pattern {
    UInt8 pat[8];
};
using ConstPatternParam = const Pattern*;

struct PenState {
    Point pnLoc;
    Point pnSize;
    SInt16 pnMode;
    Pattern pnPat;
};

struct FontInfo {
    SInt16 ascent;
    SInt16 descent;
    SInt16 widMax;
    SInt16 leading;
};

using StyleParameter = SInt16;
using CharParameter = SInt16;
using TruncCode = SInt16;
enum : SInt16 {
    truncEnd = 0,
    truncMiddle = 0x4000,
    smTruncErr = -1,
    smNotTruncated = 0,
    smTruncated = 1,
};

// The eight colours of ForeColor and BackColor.
enum : SInt32 {
    whiteColor = 30,
    blackColor = 33,
    yellowColor = 69,
    magentaColor = 137,
    redColor = 205,
    cyanColor = 273,
    greenColor = 341,
    blueColor = 409,
};

// A display. gdRect is its place in global (screen) coordinates, the main
// display's top-left corner being (0, 0).
struct GDevice {
    Rect gdRect { 0, 0, 0, 0 };
    PixMapHandle gdPMap { nullptr };
};
using GDPtr = GDevice*;
using GDHandle = GDevice**;

// Opaque port and region types: their insides belong to the graphics layer.
struct OpaqueGrafPtr;
using GrafPtr = OpaqueGrafPtr*;
using CGrafPtr = GrafPtr;
using GWorldPtr = GrafPtr;
using WindowPtr = GrafPtr;

struct OpaqueRgnHandle;
using RgnHandle = OpaqueRgnHandle*;

// A picture handle holds the bytes of a PICT exactly as in a file without its
// 512-byte header (big-endian). Read its frame with QDGetPictureBounds, not
// by looking into the handle.
struct Picture {
    SInt16 picSize;
    Rect picFrame;
};
using PicPtr = Picture*;
using PicHandle = Picture**;

using QDErr = OSErr;
using GWorldFlags = UInt32;
using CTabHandle = Handle;

// Transfer modes.
enum : SInt16 {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    notSrcCopy = 4,
    notSrcOr = 5,
    notSrcXor = 6,
    notSrcBic = 7,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
    notPatCopy = 12,
    notPatOr = 13,
    notPatXor = 14,
    notPatBic = 15,
    blend = 32,
    addPin = 33,
    addOver = 34,
    subPin = 35,
    transparent = 36,
    addMax = 37,
    subOver = 38,
    adMin = 39,
    ditherCopy = 64,
    hilite = 50,
};

// Text faces.
enum : SInt16 {
    normal = 0,
    bold = 1,
    italic = 2,
    underline = 4,
    outline = 8,
    shadow = 16,
    condense = 32,
    extend = 64,
};

// GWorld pixel states and flags.
enum : UInt32 {
    pixPurge = 1u << 0,
    noNewDevice = 1u << 1,
    useTempMem = 1u << 2,
    keepLocal = 1u << 3,
    pixelsPurgeable = 1u << 6,
    pixelsLocked = 1u << 7,
    // UpdateGWorld's flags and results.
    mapPix = 1u << 16,
    newDepth = 1u << 17,
    alignPix = 1u << 18,
    newRowBytes = 1u << 19,
    reallocPix = 1u << 20,
    clipPix = 1u << 28,
    stretchPix = 1u << 29,
    ditherPix = 1u << 30,
    gwFlagErr = 1u << 31,
};
