#pragma once
// Offscreen graphics worlds and the other kinds of port.
//
// Every port owns a 32-bit pixel buffer: pixels in memory alpha, red, green,
// blue; rows GetPixRowBytes apart (a multiple of 16 bytes, so a row may be
// longer than width x 4); the pixel map's bounds are the port's bounds, of
// any origin. A new buffer is zero-filled: erasing it to white gives
// 0x00FFFFFF (alpha 0). Pixels are never purged or moved, so locking always
// succeeds; the locked and purgeable states are kept for the callers that
// save and restore them.

#include "base/MacErrors.h"
#include "graphics/QDTypes.h"

// The current port and device. SetGWorld with a null port makes the device's
// screen port current (the main device's when gdh is null too).
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);

// A new world of boundsRect (must not be empty). pixelDepth 0 or 32 (any
// other depth gives paramErr); colour table, device and flags are ignored
// except pixPurge, which makes the pixels purgeable. memFullErr when the
// buffer cannot be allocated. *offscreenGWorld is null on failure.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                GDHandle aGDevice, GWorldFlags flags);
// NewGWorld (no flags) and the whole world erased to `colour` (solid back
// pattern, copy mode): the same pixels, alpha bytes zero, written in one pass
// instead of cleared and then erased. The port's colours stay the defaults.
QDErr NewGWorldErased(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, const RGBColor& colour);
// Disposes of a world or of any port made by QDNewPort; null is ignored.
// When it was the current port, the main device's screen port becomes current.
void DisposeGWorld(GWorldPtr offscreenGWorld);
// Gives the world new bounds. With the same size only the coordinates change
// (the pixels stay); otherwise a new buffer is made: clipPix keeps the pixels
// of the part both sizes share (top-left aligned), stretchPix scales them,
// neither leaves the new buffer zero-filled. Returns the flags that apply
// (reallocPix when the buffer changed), or gwFlagErr when the world is null,
// the bounds are empty, the depth is not 0/32 or memory runs out (the world
// is then unchanged).
GWorldFlags UpdateGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
                         CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);
GDHandle GetGWorldDevice(GWorldPtr offscreenGWorld);       // the main device

// Pixel state of a pixel map handle from GetGWorldPixMap / GetPortPixMap.
Boolean LockPixels(PixMapHandle pm);                         // true
void UnlockPixels(PixMapHandle pm);
GWorldFlags GetPixelsState(PixMapHandle pm);                 // pixelsLocked | pixelsPurgeable
void SetPixelsState(PixMapHandle pm, GWorldFlags state);
void NoPurgePixels(PixMapHandle pm);
void AllowPurgePixels(PixMapHandle pm);
// The pixels' address. The caller may write any pixel through it, so the whole
// port counts as changed (see QDTakePortChangedArea); while the pixels stay
// locked it counts as changed at every take, until they are unlocked.
Ptr GetPixBaseAddr(PixMapHandle pm);
SInt32 GetPixRowBytes(PixMapHandle pm);
Rect* GetPixBounds(PixMapHandle pm, Rect* bounds);
short GetPixDepth(PixMapHandle pm);

// Kinds of port. Windows' backing ports and printer ports are made here by
// the framework and the print handler; they differ from offscreen worlds in
// one way: copies into them ignore alpha (what they show is opaque).
enum class QDPortKind : UInt8 {
    offscreen, // NewGWorld
    window,    // a window's backing port (its bounds usually (0, 0, width, height))
    printer,   // a page of a print job
    screen,    // a display's default port
};
QDErr QDNewPort(GrafPtr* port, QDPortKind kind, const Rect* boundsRect);
QDPortKind QDGetPortKind(GrafPtr port);
// Where the pixel buffer's top-left corner lies on the screen (global
// coordinates); LocalToGlobal and GlobalToLocal use it. (0, 0) for a new port.
void QDSetPortGlobalPosition(GrafPtr port, short h, short v);
// One pointer the port's owner may keep with it (the window of a backing port).
void QDSetPortRefCon(GrafPtr port, void* refCon);
void* QDGetPortRefCon(GrafPtr port);
// True while `port` is a live port made here.
bool QDIsValidPort(GrafPtr port);

// What changed in a port's pixels, for the owner that shows them (a window's
// surface). Every drawing call adds the rectangle it wrote to the port's
// changed area: shapes, lines, pixels, scrolling, text, pictures, CopyBits
// and its relatives, and Core Graphics contexts on the port. Writes through
// the base address are covered by GetPixBaseAddr: it adds the whole port, and
// while the pixels stay locked after it every take answers the whole port, as
// the writes may go on; unlocking (UnlockPixels, or SetPixelsState without
// pixelsLocked) adds the whole port once more and ends that. A new buffer (a
// new port, UpdateGWorld with another size) is changed all over.
//
// Answers the changed area in buffer coordinates ((0, 0) is the buffer's
// top-left pixel, whatever the port's origin) and empties it; an empty Rect
// when nothing changed or the port is not a live one.
Rect QDTakePortChangedArea(GrafPtr port);
// Adds `area` (local coordinates; null: the whole port) to the changed area,
// for pixels written by other means.
void QDMarkPortChanged(GrafPtr port, const Rect* area);
