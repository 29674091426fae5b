/*
 * Creates, copies, fills, turns and disposes of offscreen pixel worlds, and keeps one finished
 * world as a cache of the current image. New worlds come from newWorld, which shows a message and
 * returns null on failure. Code that touches pixels locks the pixel map first and uses the base
 * address only while it is locked. Ownership varies: copyGWorldToScreen and rotateGWorld90Degrees
 * may dispose of the world they are given, so the caller must go on with the returned pointer. The
 * cache globals belong together: the world is valid only for the image number, rotation and size
 * code stored with it.
 */
#include "imaging/Offscreen.h"

#include "foundation/MemoryUtilities.h"
#include "foundation/Messages.h"
#include "foundation/DateUtilities.h"
#include "foundation/PortHelpers.h"
#include "foundation/CropGeometry.h"
#include "imaging/Masks.h"
#include "imaging/PixelWords.h"
#include "imaging/Resampler.h"
#include "keyer/KeyBands.h"

#include "base/MacErrors.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Channels run from 0 to 65535, so this is a light grey of about 84 percent; clearOutGWorld erases
// with it.
const CRGBColor_AC gRGBGrayColor(55000, 55000, 55000);

// The cache owns this world: storing a different one or a failed lookup disposes of it, so other
// code must not keep the pointer across those calls.
GWorldPtr gCurrentGWorld = nullptr;
short gCurrentImageNum = -100;
float gCurrentRotation = 0;
short gImageSize = 0;
// Written by the calls that take a colour argument; the forms without one neither set nor compare
// it.
myImageColorAdjustInfo gColorSettings;

namespace {

constexpr short kOffscreenMessages = 4101;
constexpr short kConversionMessages = 4106;
constexpr short kNoCachedImage = -100;

Rect boundsOf(GWorldPtr world)
{
    Rect bounds = { 0, 0, 0, 0 };
    GetPortBounds(world, &bounds);
    return bounds;
}

// Makes a world of the bounds and depth, erased to `erasedTo` when given;
// message 4101/10 when it cannot.
GWorldPtr newWorld(const Rect* bounds, short depth, const RGBColor* erasedTo = nullptr)
{
    GWorldPtr world = nullptr;
    // Starting from an error lets null bounds take the same path as a failed allocation, with the
    // same message.
    QDErr err = paramErr;
    if (bounds)
        err = erasedTo ? NewGWorldErased(&world, depth, bounds, *erasedTo)
                       : NewGWorld(&world, depth, bounds, nullptr, nullptr, 0);
    if (err != noErr || !world) {
        DisplayNormalMessage(kOffscreenMessages, 10);
        return nullptr;
    }
    return world;
}

// A 32-bit world erased to `background`, its pen black and its back colour
// white.
GWorldPtr newErasedWorld(Rect* bounds, const CRGBColor_AC& background)
{
    GWorldPtr world = newWorld(bounds, 32, &background);
    if (!world)
        return nullptr;
    // setCopyColors acts on the current port, so the new world has to be current for it; savedPort
    // puts the caller's port back on return. CopyBits tints what it copies with the port's
    // colours, and black on white leaves the pixels unchanged.
    SavedPort savedPort;
    SetGWorld(world, nullptr);
    setCopyColors();
    return world;
}

GWorldPtr rotatedCopy(short direction, GWorldPtr world)
{
    if (!world) {
        SysBeep(1);
        DisplayNormalMessage(kOffscreenMessages, 17);
        return nullptr;
    }
    const Rect source = boundsOf(world);
    Rect turned = { 0, 0, 0, 0 };
    // A quarter turn swaps the sides: a world 300 wide and 200 high needs a result 200 wide and
    // 300 high, with its origin at 0, 0.
    turned.right = static_cast<SInt16>(source.bottom - source.top);
    turned.bottom = static_cast<SInt16>(source.right - source.left);
    GWorldPtr result = myNewGWorld(&turned);
    if (!result)
        return nullptr;
    protectTheGworld(result);
    // A failed turn frees the result and returns null; the given world is not disposed of here in
    // either case.
    if (!rotateImage90Degrees(direction, world, result))
        return myDisposeGWorld(result, true);
    return result;
}

} // namespace

// ---- Creation and disposal ----------------------------------------------------

GWorldPtr myNewGWorld(Rect* bounds)
{
    return newErasedWorld(bounds, kRGBWhiteColor);
}

GWorldPtr myNewGWorld(Rect* bounds, short depth)
{
    // Erased to a new port's back colour, white.
    return newWorld(bounds, depth, &kRGBWhiteColor);
}

GWorldPtr myNewColoredGWorld(Rect* bounds, CRGBColor_AC colour)
{
    return newErasedWorld(bounds, colour);
}

GWorldPtr myNewPreviewGWorld(Rect* bounds)
{
    return myNewGWorld(bounds);
}

// Accepts null and returns null in every case, so that a caller can free a world and clear its
// pointer in one assignment. With `compact` it also calls forceMemoryMovement after the disposal.
GWorldPtr myDisposeGWorld(GWorldPtr world, bool compact)
{
    if (!world)
        return nullptr;
    // Worlds here own plain memory that is freed at once: disposal cannot
    // fail and leaves no Memory Manager error to report.
    DisposeGWorld(world);
    if (compact)
        forceMemoryMovement();
    return nullptr;
}

GWorldPtr myDuplicateGWorld(GWorldPtr world)
{
    if (!world)
        return nullptr;
    Rect bounds = boundsOf(world);
    // The copy takes the depth of the source, whereas myDuplicateGWorldWithMask makes a 32-bit
    // world.
    GWorldPtr copy = myNewGWorld(&bounds, GetPixDepth(GetGWorldPixMap(world)));
    if (!copy)
        return nullptr;
    protectTheGworld(copy);
    copyGWorldToGWorld(world, copy, &bounds, &bounds);
    // Leaves the source unlocked, whatever its state was before the call.
    protectTheGworld(world);
    return copy;
}

GWorldPtr myDuplicateGWorldWithMask(GWorldPtr world)
{
    if (!world)
        return nullptr;
    Rect bounds = boundsOf(world);
    GWorldPtr copy = myNewGWorld(&bounds);
    if (!copy)
        return nullptr;
    protectTheGworld(copy);
    // Copies the pixel words themselves instead of drawing, so that the alpha bytes arrive
    // unchanged.
    myCopyGWorldToGWorldPixelByPixel(world, copy);
    return copy;
}

GWorldPtr PicHandleToOffscreen(PicHandle picture)
{
    if (!picture)
        return nullptr;
    PictInfo info;
    if (GetPictInfo(picture, &info, 0, 0, 0, 0) != noErr)
        return nullptr;
    Rect frame = info.sourceRect;
    GWorldPtr world = myNewGWorld(&frame);
    if (!world)
        return nullptr;
    protectTheGworld(world);
    // World and drawing use the same rectangle, so the picture fills the world exactly.
    myDrawPicture(world, picture, &frame);
    return world;
}

short myDrawPicture(GWorldPtr world, PicHandle picture, Rect* rect)
{
    if (!world || !picture)
        return -1;
    UInt32 state = 0;
    PixMapHandle pixMap = GetPixMapAndLockIt(world, &state);
    if (!pixMap)
        return -1;
    {
        // The inner block puts the caller's port back before the pixels return to their earlier
        // lock state.
        SavedPort savedPort;
        SetGWorld(world, nullptr);
        DrawPicture(picture, rect);
    }
    mySetPixelsState(pixMap, state);
    return 0;
}

// ---- Pixel access -------------------------------------------------------------
// Locking the pixels and restoring their state: foundation/OffscreenCopying.

bool protectTheGworld(GWorldPtr world)
{
    if (!world)
        return false;
    UInt32 state = 0;
    // Unlocks the pixels and drops their earlier state; true means that the world has a pixel map.
    return GetPixMapAndUnLockIt(world, &state) != nullptr;
}

bool protectAndLockGworld(GWorldPtr world)
{
    if (!world) {
        DisplayNormalMessage(kOffscreenMessages, 8);
        return false;
    }
    // Unlocks just as protectTheGworld does; the difference is the message for a null world.
    return protectTheGworld(world);
}

// The result is reversed against protectTheGworld: true means failure.
bool protectThisGWorld(GWorldPtr world)
{
    return !protectTheGworld(world);
}

bool ForceLockGWorld(GWorldPtr world)
{
    if (!world)
        return false;
    UInt32 state = 0;
    // The earlier state is not handed back, so the pixels stay locked until a call such as
    // protectTheGworld unlocks them.
    return GetPixMapAndLockIt(world, &state) != nullptr;
}

// Both results are 0 for a null map. The division takes 4 bytes a pixel, so it fits 32-bit maps
// only: 1040 bytes are 260 pixels, which may be more than the visible width because rows can be
// padded.
void getPixelsPerRowInPixMap(PixMapHandle pixMap, UInt32* pixelsPerRow, UInt32* rowBytes)
{
    *pixelsPerRow = 0;
    *rowBytes = 0;
    if (!pixMap)
        return;
    *rowBytes = static_cast<UInt32>(GetPixRowBytes(pixMap));
    *pixelsPerRow = *rowBytes / 4;
}

void initializeMyGworldInfo(theGworldInfoStruct* info)
{
    *info = theGworldInfoStruct();
}

// The caller sets theGworld first, and after initializeMyGworldInfo, which resets the record. True
// leaves the pixels locked, and the caller must later hand pixMap and savedState to
// mySetPixelsState. False leaves no lock to undo.
bool getMyGworldInfo(theGworldInfoStruct* info)
{
    if (!info || !info->theGworld)
        return false;
    const Rect bounds = boundsOf(info->theGworld);
    info->width = static_cast<SInt16>(bounds.right - bounds.left);
    info->height = static_cast<SInt16>(bounds.bottom - bounds.top);

    info->pixMap = GetPixMapAndLockIt(info->theGworld, &info->savedState);
    if (!info->pixMap) {
        DisplayWarningMessage(kOffscreenMessages, 3);
        return false;
    }
    info->baseAddr = reinterpret_cast<UInt32*>(GetPixBaseAddr(info->pixMap));
    if (!info->baseAddr) {
        DisplayWarningMessage(kOffscreenMessages, 4);
        // The caller gets false and will not release anything, so the lock taken above is undone
        // here.
        mySetPixelsState(info->pixMap, info->savedState);
        return false;
    }
    info->rowBytes = GetPixRowBytes(info->pixMap);
    info->pixelsPerRow = info->rowBytes / 4;
    return true;
}

// ---- Copying and drawing ------------------------------------------------------
// The copies between worlds and ports (myCopyBits and its forms):
// foundation/OffscreenCopying.

void simpleDraw(GWorldPtr world, CRect_AC srcRect, CRect_AC dstRect)
{
    // Draws into whatever port is current. The pixels stay locked afterwards, and the port keeps
    // the colours set below.
    if (!world || !ForceLockGWorld(world))
        return;
    setCopyColors();
    CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(GetQDGlobalsThePort()), &srcRect, &dstRect,
             srcCopy, nullptr);
}

void copyGWorldToScreenNoResize(GWorldPtr world, CRect_AC srcRect, CRect_AC dstRect, short mode)
{
    if (!world) {
        DisplayNormalMessage("GWorldPtr is nil");
        return;
    }
    if (!ForceLockGWorld(world)) {
        DisplayWarningMessage(kOffscreenMessages, 3);
        return;
    }
    setCopyColors();
    CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(GetQDGlobalsThePort()), &srcRect, &dstRect,
             mode, nullptr);
}

bool myNewCopyGWorldToGWorld(GWorldPtr src, GWorldPtr dst, CRect_AC srcRect, CRect_AC dstRect)
{
    const int srcWidth = srcRect.right - srcRect.left, srcHeight = srcRect.bottom - srcRect.top;
    const int dstWidth = dstRect.right - dstRect.left, dstHeight = dstRect.bottom - dstRect.top;
    const bool larger = dstWidth > srcWidth || dstHeight > srcHeight;
    const bool bigEnough = srcWidth > 10 && srcHeight > 10 && dstWidth > 10 && dstHeight > 10;
    // Enlarging either side goes to the resampler: 200 x 100 to 300 x 100 does. Shrinking, equal
    // sizes and any side of 10 pixels or less use the plain copy, so 8 x 8 to 80 x 80 is left to
    // QuickDraw.
    if (larger && bigEnough)
        return betterResizeGworldToGworld(src, srcRect, dst, dstRect, 2, false);
    return myCopyBits(src, dst, &srcRect, &dstRect, srcCopy, nullptr);
}

// Returns the world the caller has to use from now on. When the image was resampled, that is a new
// world of the destination's size and the one passed in is gone.
GWorldPtr copyGWorldToScreen(GWorldPtr world, CRect_AC srcRect, CRect_AC dstRect, bool forceResample)
{
    if (!world) {
        DisplayNormalMessage("GWorldPtr is nil");
        return nullptr;
    }
    UInt32 state = 0;
    if (!GetPixMapAndLockIt(world, &state)) {
        DisplayWarningMessage(kOffscreenMessages, 3);
        return nullptr;
    }
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    // The port is noted here because it is the target of the drawing below, after other worlds
    // have been made and filled.
    GetGWorld(&port, &device);
    SavedPort savedPort;
    setCopyColors();

    const Rect bounds = boundsOf(world);
    // The destination is compared with the whole world, not with srcRect, so enlarging a small
    // part into an area no larger than the world is left to CopyBits unless forceResample is set.
    const bool wider = dstRect.right - dstRect.left > bounds.right - bounds.left;
    const bool higher = dstRect.bottom - dstRect.top > bounds.bottom - bounds.top;
    if (wider || higher || forceResample) {
        // A Rect lists top, left, bottom, right, so the height comes before the width.
        Rect size = { 0, 0, static_cast<SInt16>(dstRect.bottom - dstRect.top),
                      static_cast<SInt16>(dstRect.right - dstRect.left) };
        GWorldPtr resampled = myNewGWorld(&size);
        if (resampled) {
            protectTheGworld(resampled);
            betterResizeGworldToGworld(world, srcRect, resampled, size, 2, false);
            // The given world is freed only now that the resampled one is filled; if none could be
            // made, it is drawn and returned instead.
            myDisposeGWorld(world, true);
            world = resampled;
            // Both rectangles have the same size, so this copy does not scale again.
            myCopyBits(world, port, &size, &dstRect, srcCopy, nullptr);
            protectTheGworld(world);
            return world;
        }
        // Without a new world the picture is drawn as it is, scaled by the copy.
    }
    CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(port), &srcRect, &dstRect, srcCopy, nullptr);
    protectTheGworld(world);
    return world;
}

// ---- Filling ------------------------------------------------------------------

bool fillPixelMap(GWorldPtr world, long rgb)
{
    UInt32 state = 0;
    PixMapHandle pixMap = GetPixMapAndLockIt(world, &state);
    if (!pixMap) {
        DisplayWarningMessage(kOffscreenMessages, 3);
        return false;
    }
    UInt32* base = reinterpret_cast<UInt32*>(GetPixBaseAddr(pixMap));
    if (!base) {
        DisplayWarningMessage(kOffscreenMessages, 4);
        mySetPixelsState(pixMap, state);
        return false;
    }
    Rect bounds = { 0, 0, 0, 0 };
    GetPixBounds(pixMap, &bounds);
    UInt32 pixelsPerRow = 0;
    UInt32 rowBytes = 0;
    getPixelsPerRowInPixMap(pixMap, &pixelsPerRow, &rowBytes);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    // The colour is 0x00RRGGBB in host order. Higher bits are cut off, so the filled pixels have
    // alpha 0.
    const UInt32 pixel = static_cast<UInt32>(rgb) & kColorMask;
    for (int y = 0; y < height; ++y) {
        // The product is formed in ptrdiff_t, so that large maps do not overflow an int.
        UInt32* row = base + std::ptrdiff_t(y) * pixelsPerRow;
        for (int x = 0; x < width; ++x)
            storePixel(row + x, pixel);
    }
    mySetPixelsState(pixMap, state);
    return true;
}

GWorldPtr myCreateMaskGWorld(CRect_AC bounds, short percent)
{
    // 50 percent gives 127.5, cut to 127 or 0x7F, and 100 gives 255. The percentage must lie in 0
    // to 100: 101 would give 257, which the byte mask turns into 1.
    const UInt32 level = static_cast<UInt32>(static_cast<int>((percent / 100.0f) * 255.0)) & 0xFF;
    GWorldPtr world = myNewGWorld(&bounds);
    if (!world)
        return nullptr;
    protectTheGworld(world);
    // The level is repeated in red, green and blue, the grey form that mask copies expect.
    fillPixelMap(world, static_cast<long>((level << 16) | (level << 8) | level));
    return world;
}

void clearOutGWorld(GWorldPtr world, Rect area)
{
    if (!world) {
        DisplayNormalMessage(kOffscreenMessages, 7);
        return;
    }
    UInt32 state = 0;
    PixMapHandle pixMap = GetPixMapAndLockIt(world, &state);
    if (!pixMap) {
        DisplayWarningMessage(kOffscreenMessages, 3);
        return;
    }
    {
        SavedPort savedPort;
        SetGWorld(world, nullptr);
        // Declared after SetGWorld, so that it saves the colours of this world. The objects are
        // destroyed in reverse order: the colours go back while the world is still current, then
        // the port changes.
        SavedColors savedColors;
        RGBBackColor(gRGBGrayColor);
        RGBForeColor(kRGBBlackColor);
        // EraseRect paints with the back colour, which is why the grey is set there and not as the
        // fore colour.
        EraseRect(&area);
        // Drawing has to be finished before the pixels lose their lock below.
        waitForQDDone();
    }
    mySetPixelsState(pixMap, state);
}

void SetIfBkColor(const CRGBColor_AC& colour)
{
    RGBBackColor(colour);
}

// ---- Pixel geometry -----------------------------------------------------------

namespace {

// Source pixel (r, c) of a w x h image goes to destination (c, h - 1 - r)
// turning clockwise and to (w - 1 - c, r) counter-clockwise.
void turnPixels(const theGworldInfoStruct& from, const theGworldInfoStruct& to, bool clockwise, int r0, int r1,
                int c0, int c1)
{
    // The row and column limits exclude their end, so neighbouring areas can share a limit without
    // turning a pixel twice. In an image 3 wide and 2 high, source pixel (0, 0) goes to (0, 1)
    // clockwise and to (2, 0) counter-clockwise.
    const int w = from.width;
    const int h = from.height;
    for (int r = r0; r < r1; ++r) {
        const UInt32* row = pixelRow(from, r);
        for (int c = c0; c < c1; ++c) {
            UInt32* target = clockwise ? pixelRow(to, c) + (h - 1 - r) : pixelRow(to, w - 1 - c) + r;
            storeRawPixel(target, loadRawPixel(row + c));
        }
    }
}

// The tiles of a quarter turn: source rows (the pixels of a destination row
// segment) by source columns (the destination rows of a tile).
constexpr int kTurnTileRows = 1024;
// Both tile sizes are multiples of 8, so that a tile holds whole blocks of either kind. A tile
// spans 256 bytes of each source row and 4096 bytes of each destination row.
constexpr int kTurnTileColumns = 64;

#if defined(__SSE2__)
// One block of 4 x 4 pixels from p (rows `stride` words apart) into the four
// destination rows `out`, at column r (counter-clockwise) or ending before
// column h - r (clockwise: out points at column h - 4).
inline void turnBlock(const UInt32* p, std::ptrdiff_t stride, UInt32* const out[4], int r, bool clockwise,
                      bool stream)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + stride));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * stride));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * stride));
    const __m128i ab0 = _mm_unpacklo_epi32(a, b); // a0 b0 a1 b1
    const __m128i ab1 = _mm_unpackhi_epi32(a, b); // a2 b2 a3 b3
    const __m128i ed0 = _mm_unpacklo_epi32(e, d);
    const __m128i ed1 = _mm_unpackhi_epi32(e, d);
    // The second interleaving completes the transposition: column[j] holds pixel j of the four
    // rows from top to bottom, so column[0] is a0 b0 e0 d0.
    const __m128i column[4] = { _mm_unpacklo_epi64(ab0, ed0), _mm_unpackhi_epi64(ab0, ed0),
                                _mm_unpacklo_epi64(ab1, ed1), _mm_unpackhi_epi64(ab1, ed1) };
    for (int j = 0; j < 4; ++j) {
        // Clockwise, later source rows lie further left, so r is subtracted: the block covers
        // columns h - 4 - r to h - 1 - r. Row r + 3 belongs in the first of them, hence the
        // reversed order below.
        __m128i* target = reinterpret_cast<__m128i*>(clockwise ? out[j] - r : out[j] + r);
        const __m128i v = clockwise ? _mm_shuffle_epi32(column[j], 0x1B) : column[j]; // reversed
        // The streaming store faults on an address that is not 16-byte aligned; quarterTurn checks
        // the alignment before it asks for one.
        if (stream)
            _mm_stream_si128(target, v);
        else
            _mm_storeu_si128(target, v);
    }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// One block of 8 x 8 pixels, as turnBlock (out points at column h - 8
// clockwise).
__attribute__((target("avx2"), always_inline)) inline void turnBlock8(const UInt32* p, std::ptrdiff_t stride,
                                                       UInt32* const out[8], int r, bool clockwise, bool stream)
{
    __m256i row[8];
    for (int i = 0; i < 8; ++i)
        row[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * stride));
    // Pairs of rows interleaved, then pairs of pairs: each 128-bit half holds
    // four rows of one column; the halves are then put together.
    __m256i pair[8], quad[8];
    // With rows a, b, c and so on, pair[0] becomes a0 b0 a1 b1 in the low half and a4 b4 a5 b5 in
    // the high half; these instructions work within each half.
    for (int i = 0; i < 4; ++i) {
        pair[2 * i] = _mm256_unpacklo_epi32(row[2 * i], row[2 * i + 1]);
        pair[2 * i + 1] = _mm256_unpackhi_epi32(row[2 * i], row[2 * i + 1]);
    }
    // quad[0] is then a0 b0 c0 d0 and a4 b4 c4 d4. Entries 0 to 3 come from the upper four rows, 4
    // to 7 from the lower four.
    for (int i = 0; i < 2; ++i) {
        quad[4 * i] = _mm256_unpacklo_epi64(pair[4 * i], pair[4 * i + 2]);
        quad[4 * i + 1] = _mm256_unpackhi_epi64(pair[4 * i], pair[4 * i + 2]);
        quad[4 * i + 2] = _mm256_unpacklo_epi64(pair[4 * i + 1], pair[4 * i + 3]);
        quad[4 * i + 3] = _mm256_unpackhi_epi64(pair[4 * i + 1], pair[4 * i + 3]);
    }
    const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (int j = 0; j < 8; ++j) {
        // 0x20 joins the two low halves, which hold columns 0 to 3, and 0x31 the two high halves
        // with columns 4 to 7.
        const __m256i column = j < 4 ? _mm256_permute2x128_si256(quad[j % 4], quad[4 + j % 4], 0x20)
                                     : _mm256_permute2x128_si256(quad[j % 4], quad[4 + j % 4], 0x31);
        auto* target = reinterpret_cast<__m256i*>(clockwise ? out[j] - r : out[j] + r);
        // The reversal has to cross the two halves, which a plain 32-bit shuffle cannot do.
        const __m256i v = clockwise ? _mm256_permutevar8x32_epi32(column, reversed) : column;
        if (stream) { // in halves: rows need only be 16-byte aligned
            _mm_stream_si128(reinterpret_cast<__m128i*>(target), _mm256_castsi256_si128(v));
            _mm_stream_si128(reinterpret_cast<__m128i*>(target) + 1, _mm256_extracti128_si256(v, 1));
        } else {
            _mm256_storeu_si256(target, v);
        }
    }
}

// The source columns first ... last - 1 (multiples of 8) of rows 0 ... h8 - 1
// in tiles of blocks of 8 x 8.
__attribute__((target("avx2"))) void turnColumns8(const theGworldInfoStruct& from, const theGworldInfoStruct& to,
                                                  bool clockwise, int h8, int first, int last, bool stream)
{
    const int w = from.width;
    // The full height is needed, not h8, because clockwise positions count from the right edge.
    // With h = 1003 and h8 = 1000 the blocks fill destination columns 3 to 1002, and the three
    // leftover source rows belong in columns 0 to 2.
    const int h = from.height;
    const std::ptrdiff_t stride = from.pixelsPerRow;
    for (int r0 = 0; r0 < h8; r0 += kTurnTileRows) {
        const int r1 = std::min(h8, r0 + kTurnTileRows);
        for (int c0 = first; c0 < last; c0 += kTurnTileColumns) {
            const int c1 = std::min(last, c0 + kTurnTileColumns);
            for (int c = c0; c < c1; c += 8) {
                UInt32* out[8];
                // One source column becomes one destination row, so eight row pointers serve the
                // whole height of the tile.
                for (int j = 0; j < 8; ++j)
                    out[j] = clockwise ? pixelRow(to, c + j) + (h - 8) : pixelRow(to, w - 1 - (c + j));
                for (int r = r0; r < r1; r += 8)
                    turnBlock8(pixelRow(from, r) + c, stride, out, r, clockwise, stream);
            }
        }
    }
    // Streaming stores are weakly ordered. The fence, made on the thread that wrote them, puts
    // them before whatever signals that this band is done.
    if (stream)
        _mm_sfence();
}

bool hasAvx2()
{
    // The processor is asked once. The AVX2 functions are compiled for that instruction set alone
    // and must not be called when this is false.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#if defined(__SSE2__)
// The same in blocks of 4 x 4.
void turnColumns4(const theGworldInfoStruct& from, const theGworldInfoStruct& to, bool clockwise, int h4, int first,
                  int last, bool stream)
{
    const int w = from.width;
    const int h = from.height;
    const std::ptrdiff_t stride = from.pixelsPerRow;
    for (int r0 = 0; r0 < h4; r0 += kTurnTileRows) {
        const int r1 = std::min(h4, r0 + kTurnTileRows);
        for (int c0 = first; c0 < last; c0 += kTurnTileColumns) {
            const int c1 = std::min(last, c0 + kTurnTileColumns);
            for (int c = c0; c < c1; c += 4) {
                UInt32* out[4];
                // Clockwise the pointers start 4 columns before the right edge, matching the block
                // that turnBlock writes at r = 0.
                for (int j = 0; j < 4; ++j)
                    out[j] = clockwise ? pixelRow(to, c + j) + (h - 4) : pixelRow(to, w - 1 - (c + j));
                for (int r = r0; r < r1; r += 4)
                    turnBlock(pixelRow(from, r) + c, stride, out, r, clockwise, stream);
            }
        }
    }
    if (stream)
        _mm_sfence();
}
#endif

// Walked in tiles, so that the source rows a tile touches stay in the cache,
// and inside a tile in blocks of 8 x 8 (4 x 4 without AVX2) pixels turned in
// registers: each destination row of a tile is written in whole cache lines.
void quarterTurn(const theGworldInfoStruct& from, const theGworldInfoStruct& to, bool clockwise)
{
    const int w = from.width;
    const int h = from.height;
#if defined(__SSE2__)
#if defined(__x86_64__) || defined(__i386__)
    const int block = hasAvx2() ? 8 : 4;
#else
    const int block = 4;
#endif
    // Clearing the low bits rounds down to whole blocks, which works because the block size is a
    // power of two: 1003 becomes 1000 for blocks of 8.
    const int wb = w & ~(block - 1);
    const int hb = h & ~(block - 1);
    // A large destination is written past the cache (it would only push the
    // source out); that needs 16-byte aligned blocks.
    const std::size_t dstBytes = std::size_t(to.height) * std::size_t(to.pixelsPerRow) * 4;
    // Streaming starts at 8 MiB. An aligned first row and a row length divisible by 4 pixels align
    // every row. Clockwise blocks begin at h minus a multiple of 4, so h must be divisible too:
    // with h = 1002 the first block would start at column 994, byte 3976, which is not a multiple
    // of 16.
    const bool stream = dstBytes >= (std::size_t(8) << 20)
        && reinterpret_cast<std::uintptr_t>(pixelRow(to, 0)) % 16 == 0 && to.pixelsPerRow % 4 == 0
        && (!clockwise || h % 4 == 0);
    // One thread reading down the columns waits on memory most of the time:
    // a large image goes in bands of source columns (whole destination rows
    // each) that run at once on the worker pool.
    const long groups = wb / block;
    // Bands are counted in groups of one block's width, so no block is split between threads.
    // Below 4 MiB the work stays in one band.
    const int bands = dstBytes >= (std::size_t(4) << 20) ? keyBandCount(groups) : 1;
    // Different source columns fill different destination rows, so the bands write apart from each
    // other. The function captures local variables by reference, so every band must have finished
    // when runKeyBands returns.
    runKeyBands(bands, groups, [&](int, long firstGroup, long lastGroup) {
        const int first = int(firstGroup) * block;
        const int last = int(lastGroup) * block;
#if defined(__x86_64__) || defined(__i386__)
        if (block == 8) {
            turnColumns8(from, to, clockwise, hb, first, last, stream);
            return;
        }
#endif
        turnColumns4(from, to, clockwise, hb, first, last, stream);
    });
    turnPixels(from, to, clockwise, 0, hb, wb, w); // the columns right of the blocks
    // This strip takes the full width, including the corner that the call above leaves out, so
    // each source pixel is turned exactly once.
    turnPixels(from, to, clockwise, hb, h, 0, w);  // the rows below them
#else
    turnPixels(from, to, clockwise, 0, h, 0, w);
#endif
}

} // namespace

bool rotateImage90Degrees(short direction, GWorldPtr src, GWorldPtr dst)
{
    if (!src) {
        SysBeep(1);
        DisplayNormalMessage(kOffscreenMessages, 17);
        return false;
    }
    if (!dst) {
        SysBeep(1);
        DisplayNormalMessage(kOffscreenMessages, 18);
        return false;
    }
    // Direction 3 copies without turning, so the check for swapped sides further down does not
    // apply to it.
    if (direction == 3) {
        Rect srcBounds = boundsOf(src);
        Rect dstBounds = boundsOf(dst);
        copyGWorldToGWorld(src, dst, &srcBounds, &dstBounds);
        return true;
    }

    PixelWorldAccess fromAccess(src);
    if (!fromAccess.ok())
        return false;
    const theGworldInfoStruct& from = fromAccess.info();
    PixelWorldAccess toAccess(dst);
    if (!toAccess.ok())
        return false;
    const theGworldInfoStruct& to = toAccess.info();
    // The sides must be swapped exactly; a larger destination is refused too, because the turn
    // neither scales nor centres.
    if (to.height != from.width || to.width != from.height) {
        DisplayNormalMessage(kOffscreenMessages, 19);
        return false;
    }

    // 1 turns counter-clockwise, and any other value that gets here turns clockwise.
    quarterTurn(from, to, direction != 1);
    return true;
}

GWorldPtr rotateGWorld90Degrees(short direction, GWorldPtr world)
{
    GWorldPtr turned = rotatedCopy(direction, world);
    // On failure the caller gets its own world back, still valid; after success the old pointer
    // must not be used again.
    if (!turned)
        return world;
    myDisposeGWorld(world, true);
    return turned;
}

GWorldPtr rotateGWorld90DegreesDoNotDispose(short direction, GWorldPtr world)
{
    GWorldPtr turned = rotatedCopy(direction, world);
    // The result equals the argument when the turn failed, so a caller that disposes of both
    // worlds has to compare the pointers first.
    return turned ? turned : world;
}

bool rotateImage180Degrees(GWorldPtr world)
{
    if (!world) {
        DisplayNormalMessage(kConversionMessages, 1);
        return false;
    }
    PixelWorldAccess access(world);
    if (!access.ok())
        return false;
    const theGworldInfoStruct& info = access.info();
    const int w = info.width;
    const int h = info.height;
    // Each pixel is swapped with the one opposite the centre, so only the upper half is walked;
    // going on would undo the swaps. With 5 rows, 0 and 1 trade with 4 and 3.
    for (int j = 0; j < h / 2; ++j) {
        UInt32* top = pixelRow(info, j);
        UInt32* bottom = pixelRow(info, h - 1 - j);
        for (int c = 0; c < w; ++c) {
            const UInt32 a = loadRawPixel(top + c);
            storeRawPixel(top + c, loadRawPixel(bottom + (w - 1 - c)));
            storeRawPixel(bottom + (w - 1 - c), a);
        }
    }
    // An odd height leaves a middle row that is its own partner. It is reversed in place up to
    // half its width, and with an odd width the centre pixel stays.
    if (h % 2 != 0) {
        UInt32* middle = pixelRow(info, h / 2);
        for (int c = 0; c < w / 2; ++c) {
            const UInt32 a = loadRawPixel(middle + c);
            storeRawPixel(middle + c, loadRawPixel(middle + (w - 1 - c)));
            storeRawPixel(middle + (w - 1 - c), a);
        }
    }
    return true;
}

bool doMirrorTheImageInGWorld(GWorldPtr world)
{
    if (!world) {
        DisplayNormalMessage(kConversionMessages, 1);
        return false;
    }
    PixelWorldAccess access(world);
    if (!access.ok())
        return false;
    const theGworldInfoStruct& info = access.info();
    const int w = info.width;
    for (int y = 0; y < info.height; ++y) {
        UInt32* row = pixelRow(info, y);
        // Stopping at half the width keeps a pair from being swapped back: with 5 columns, 0
        // trades with 4 and 1 with 3, while 2 stays.
        for (int c = 0; c < w / 2; ++c) {
            const UInt32 a = loadRawPixel(row + c);
            storeRawPixel(row + c, loadRawPixel(row + (w - 1 - c)));
            storeRawPixel(row + (w - 1 - c), a);
        }
    }
    return true;
}

GWorldPtr cropGWorldToNewSize(GWorldPtr world, CPoint_AC size, short method)
{
    // Here the given world itself comes back, while a successful crop returns a new world and
    // leaves the given one to the caller. Compare the pointers before disposing of both.
    if (size.h == 0 && size.v == 0) {
        DisplayNormalMessage("Invalid Crop Size!");
        return world;
    }
    if (!world)
        return nullptr;
    SavedPort savedPort;
    const Rect bounds = boundsOf(world);
    Rect target = { 0, 0, 0, 0 };
    // The size is given for a landscape image and swapped otherwise: 600 by 400 makes a portrait
    // target 400 wide and 600 high.
    if (isLandscape(bounds)) {
        target.bottom = size.v;
        target.right = size.h;
    } else {
        target.bottom = size.h;
        target.right = size.v;
    }
    const CRect_AC crop = CropAndResize(CRect_AC(bounds), CRect_AC(target), 1);
    GWorldPtr cropped = myNewGWorld(&target);
    if (!cropped)
        return nullptr;
    protectTheGworld(cropped);
    // Method 1 scales with QuickDraw's copy; other values are passed on to the resampler as its
    // method.
    if (method == 1)
        myCopyBits(world, cropped, &crop, &target, srcCopy, nullptr);
    else
        betterResizeGworldToGworld(world, crop, cropped, target, method, false);
    return cropped;
}

// ---- Current-image cache ------------------------------------------------------

namespace {

void storeInCache(GWorldPtr world, short imageNumber, float rotation, short sizeCode)
{
    // Storing the world the cache already holds keeps it.
    if (world != gCurrentGWorld)
        gCurrentGWorld = myDisposeGWorld(gCurrentGWorld, true);
    // The cache now owns the world, so the caller must not dispose of it. The key values are set
    // in the same step because lookups trust them to describe it.
    gCurrentGWorld = world;
    gCurrentImageNum = imageNumber;
    gCurrentRotation = rotation;
    gImageSize = sizeCode;
}

} // namespace

void SetCurrentImageGWorldPtr(GWorldPtr world, short imageNumber, float rotation, short sizeCode)
{
    storeInCache(world, imageNumber, rotation, sizeCode);
}

void SetCurrentImageGWorldPtr(GWorldPtr world, short imageNumber, float rotation, myImageColorAdjustInfo colour,
                              short sizeCode)
{
    storeInCache(world, imageNumber, rotation, sizeCode);
    // Stored along with the world so that the lookup with a colour argument can match it.
    gColorSettings = colour;
}

GWorldPtr GetCurrentImageGWorldPtr(short imageNumber, float rotation, short sizeCode)
{
    // The rotation is compared exactly, so a lookup must use the same float that was stored. The
    // returned world still belongs to the cache.
    if (imageNumber == gCurrentImageNum && rotation == gCurrentRotation && sizeCode == gImageSize)
        return gCurrentGWorld;
    // A miss frees the cached world, so even asking for another image ends the use of pointers
    // fetched earlier; the caller then makes the image and stores it.
    DisposeCurrentImageGWorldPtr();
    return nullptr;
}

GWorldPtr GetCurrentImageGWorldPtr(short imageNumber, float rotation, myImageColorAdjustInfo colour,
                                   short sizeCode)
{
    if (imageNumber == gCurrentImageNum && rotation == gCurrentRotation && colour == gColorSettings
        && sizeCode == gImageSize)
        return gCurrentGWorld;
    DisposeCurrentImageGWorldPtr();
    // A value no colour setting has (-25187 in every field).
    std::memset(static_cast<void*>(&gColorSettings), 0x9D, sizeof gColorSettings);
    return nullptr;
}

void DisposeCurrentImageGWorldPtr()
{
    gCurrentGWorld = myDisposeGWorld(gCurrentGWorld, true);
    // Resetting the number is enough to make lookups for real images miss; rotation, size and
    // colour keep their old values.
    gCurrentImageNum = kNoCachedImage;
}
