#pragma once
// QuickDraw over our own raster code: the current port, pen, colours,
// rectangles, ovals, regions, copies between pixel maps and text.
//
// Coordinates are the Mac's: a port has local coordinates (its port bounds,
// moved by SetOrigin); a rectangle holds its top and left edges but not its
// bottom and right ones; a pixel (h, v) is the square below-right of the grid
// point (h, v); the pen hangs below-right of the point it is at.
//
// Pixels are 32 bits, in memory alpha, red, green, blue. Every drawing call
// here writes red, green and blue only and leaves the alpha byte as it was;
// the one exception is CopyBits in srcCopy mode between two offscreen
// worlds, which copies all four bytes (so an image's alpha survives a copy).
//
// Patterns are aligned to the pixel buffer. Colours are 16-bit per component;
// a pixel gets the high byte of each.
//
// All calls are for the main thread. Drawing happens at once (QDDone is
// always true). Offscreen worlds and port kinds: QDOffscreen.h. Fonts:
// Fonts.h. Conversions to and from Qt images: QDQtBridge.h.

#include "graphics/QDTypes.h"

#include <vector>

// ---- Ports ------------------------------------------------------------------
// There is always a current port: at start (and after SetGWorld(nullptr, gd))
// the screen port of the device, a world the size of the display.
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);                                  // null is ignored
GrafPtr GetQDGlobalsThePort();
Rect* GetPortBounds(CGrafPtr port, Rect* rect);              // the port rectangle, local coordinates
PixMapHandle GetPortPixMap(CGrafPtr port);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
// Moves the local coordinates so that the port's top-left corner is (h, v).
// The clip region keeps its local coordinates (as on the Mac).
void SetOrigin(short h, short v);
// Local <-> global (screen) coordinates of the current port. An offscreen
// world's global coordinates are its pixel-buffer coordinates; a window's
// port is placed on the screen with QDSetPortGlobalPosition.
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
// Drawing is synchronous: true.
Boolean QDDone(GrafPtr port);

// Clipping of the current port (local coordinates). A new port is clipped to
// a very large rectangle (no clipping).
void ClipRect(const Rect* r);
void GetClip(RgnHandle rgn);                                 // copies the clip into rgn
void SetClip(RgnHandle rgn);                                 // copies rgn into the clip
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle rgn);
void SetPortClipRegion(CGrafPtr port, RgnHandle rgn);

// ---- Colours ----------------------------------------------------------------
// A new port has black foreground and white background colours.
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* color);
RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* color);
void ForeColor(long color);                                  // blackColor, whiteColor, redColor ...
void BackColor(long color);
// The weight of blend (0 keeps the destination, 65535 takes the source,
// per component) and the limit of addPin and subPin. Black in a new port.
void OpColor(const RGBColor* color);

// Reads or writes one pixel of the current port (local coordinates). SetCPixel
// writes red, green and blue only and obeys the clip; outside the port's
// pixels GetCPixel answers black.
void GetCPixel(short h, short v, RGBColor* color);
void SetCPixel(short h, short v, const RGBColor* color);

// ---- Patterns ---------------------------------------------------------------
Pattern* GetQDGlobalsBlack(Pattern* pat);
Pattern* GetQDGlobalsWhite(Pattern* pat);
Pattern* GetQDGlobalsGray(Pattern* pat);
Pattern* GetQDGlobalsLightGray(Pattern* pat);
Pattern* GetQDGlobalsDarkGray(Pattern* pat);

// ---- Pen --------------------------------------------------------------------
// The pen draws its pattern in its mode with a rectangle of pnSize whose
// top-left corner follows the line. Modes: patCopy (a set bit draws the
// foreground, a clear bit the background), patOr (set bits draw the
// foreground), patXor (set bits invert red, green and blue, so drawing twice
// restores the pixels), patBic (set bits draw the background) and their not-
// forms (the pattern inverted first). A new port has PenNormal's pen.
void PenNormal();                                            // size 1x1, patCopy, black pattern
void PenSize(short width, short height);
void PenMode(short mode);
void PenPat(const Pattern* pat);
void BackPat(const Pattern* pat);                           // the pattern of the Erase calls
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void HidePen();                                              // nests; ShowPen undoes one
void ShowPen();
void GetPen(Point* pt);
void MoveTo(short h, short v);
void Move(short dh, short dv);
void LineTo(short h, short v);
void Line(short dh, short dv);

// ---- Shapes -----------------------------------------------------------------
// Paint: the pen's pattern and mode; Frame: an outline one pen wide and high
// inside the shape, same pattern and mode; Erase: the background pattern in
// the background colour (patCopy); Invert: red, green and blue inverted;
// Fill: the given pattern, patCopy.
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FillOval(const Rect* r, const Pattern* pat);
void FrameRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void PaintRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void EraseRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void InvertRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void FillRoundRect(const Rect* r, short ovalWidth, short ovalHeight, const Pattern* pat);
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);
// Arcs: the part of the oval in r between startAngle and startAngle +
// arcAngle (degrees, 0 at the top, clockwise; negative runs the other way).
// Angles follow the rectangle, so 45 always points at its top-right corner.
// Paint, Erase, Invert and Fill cover the wedge; Frame draws the oval's
// outline one pen wide inside the wedge. A pixel belongs to the wedge when
// its centre's angle does. Arcs are not added to an open region.
void FrameArc(const Rect* r, short startAngle, short arcAngle);
void PaintArc(const Rect* r, short startAngle, short arcAngle);
void EraseArc(const Rect* r, short startAngle, short arcAngle);
void InvertArc(const Rect* r, short startAngle, short arcAngle);
void FillArc(const Rect* r, short startAngle, short arcAngle, const Pattern* pat);

// ---- Polygons ---------------------------------------------------------------
// OpenPoly starts a polygon on the current port: until ClosePoly the pen is
// hidden and every LineTo or Line adds its end (and its start, when the pen
// was moved away from the last point) to the polygon. polyBBox is the box of
// the points. Frame draws the lines between successive points with the pen
// (it does not close the polygon; inside an open region the lines join the
// region); Paint, Erase, Invert and Fill cover the area the closed outline
// encloses (odd-even rule, the edges on the pixel grid as with rectangles).
// The points follow polyBBox in the handle; read them with QDGetPolygonPoints.
struct Polygon {
    SInt16 polySize;   // bytes: 10 + 4 per point
    Rect polyBBox;
    Point polyPoints[1];
};
using PolyPtr = Polygon*;
using PolyHandle = Polygon**;
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, short dh, short dv);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);
std::vector<Point> QDGetPolygonPoints(PolyHandle poly);

// Moves the pixels of r (clipped to the port's clip) by (dh, dv); what is
// uncovered is erased. updateRgn (may be null) receives the erased area.
void ScrollRect(const Rect* r, short dh, short dv, RgnHandle updateRgn);

// ---- Regions ----------------------------------------------------------------
// Regions are sets of pixels in the coordinates of whoever uses them. The
// operations accept the same region as source and destination.
RgnHandle NewRgn();                                          // empty
void DisposeRgn(RgnHandle rgn);
void CopyRgn(RgnHandle src, RgnHandle dst);
void SetEmptyRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom);
// Between OpenRgn and CloseRgn the current port draws nothing; the outlines
// of the lines and framed shapes drawn instead make the region (the area they
// enclose; an area enclosed twice is outside, as with QuickDraw's inversion).
void OpenRgn();
void CloseRgn(RgnHandle dst);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);      // a without b
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void OffsetRgn(RgnHandle rgn, short dh, short dv);
void InsetRgn(RgnHandle rgn, short dh, short dv);           // positive shrinks
Boolean PtInRgn(Point pt, RgnHandle rgn);
Boolean RectInRgn(const Rect* r, RgnHandle rgn);            // true when they share a pixel
Boolean EmptyRgn(RgnHandle rgn);
Boolean EqualRgn(RgnHandle a, RgnHandle b);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);         // (0, 0, 0, 0) when empty
// The region as disjoint rectangles, top to bottom, left to right (for
// drawing code outside QuickDraw, such as Core Graphics contexts).
std::vector<Rect> QDGetRegionRects(RgnHandle rgn);

// ---- Copies between pixel maps --------------------------------------------
// Copies srcRect of src (in src's coordinates) to dstRect of dst (in dst's),
// scaling by nearest neighbour when the sizes differ. Clipped to dst's
// pixels, to the clip of the port dst belongs to, and to maskRgn (dst's
// coordinates; null for none). src and dst may be the same map.
// Modes (ditherCopy is srcCopy):
//   srcCopy     all four bytes between offscreen worlds; red, green and blue
//               only into a window's or a printer's port.
//   srcOr       destination AND source (black source draws, white leaves).
//   srcXor      red, green and blue of the destination inverted where the
//               source is black (destination XOR NOT source).
//   srcBic      destination OR NOT source (black source draws white).
//   notSrcCopy, notSrcOr, notSrcXor, notSrcBic: the same with the source
//               inverted first.
//   transparent a source pixel whose red, green and blue equal the
//               background colour leaves the destination; others are copied.
//   blend       source x OpColor + destination x (1 - OpColor) per component.
//   addOver, subOver: sum / difference wrapping around; addPin, subPin: the
//               same limited by OpColor; addMax, adMin: the larger / smaller.
// Other modes act as srcCopy. Every mode but srcCopy keeps the destination's
// alpha. The colours are the current port's. Colourising: with a foreground
// other than black or a background other than white, the eight source modes
// (srcCopy .. notSrcBic) first map each source component s (inverted for the
// not-forms) to (s AND background) OR (NOT s AND foreground), the bitwise form
// of QuickDraw's "black becomes the foreground, white the background". The
// system's copies set black and white first, so their pixels are copied as
// they are.
void CopyBits(const BitMap* src, const BitMap* dst, const Rect* srcRect, const Rect* dstRect, short mode,
              RgnHandle maskRgn);
// Copies through a mask map: each component of the mask pixel weighs the
// source (255, white, takes the source; 0, black, keeps the destination;
// levels between blend). Red, green and blue only. maskRect has srcRect's
// size; the mask is scaled with the source. The mode (any of CopyBits') is
// applied first and its result weighed by the mask. A null mask copies
// without one (alpha still kept).
void CopyDeepMask(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* srcRect,
                  const Rect* maskRect, const Rect* dstRect, short mode, RgnHandle maskRgn);
// CopyDeepMask in srcCopy mode without a region.
void CopyMask(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect);

// ---- Text -------------------------------------------------------------------
// Text is MacRoman, drawn with the port's font (a number of the font
// registry, Fonts.h), face, size (in pixels; 0 means 12) and mode, left end
// of the base line at the pen, which then moves by the text's width.
// Modes: srcOr (and transparent: the glyphs in the foreground colour,
// anti-aliased), srcCopy (the text's box first erased to the background),
// srcBic (glyphs in the background colour), srcXor (red, green and blue
// inverted under the glyphs). Faces: bold, italic, underline, outline (the
// glyphs' outlines only), shadow (outline with a shadow one pixel below-right),
// condense and extend (one pixel less or more between characters).
// Measuring and drawing need the Qt application object; without one the
// widths are 0 and nothing is drawn (logged once).
void TextFont(short font);
void TextFace(StyleParameter face);
void TextSize(short size);
void TextMode(short mode);
short GetPortTextFont(CGrafPtr port);
StyleParameter GetPortTextFace(CGrafPtr port);
short GetPortTextSize(CGrafPtr port);
short GetPortTextMode(CGrafPtr port);
void DrawString(ConstStr255Param s);
void DrawText(const void* textBuf, short firstByte, short byteCount);
void DrawChar(CharParameter ch);
short StringWidth(ConstStr255Param s);
short TextWidth(const void* textBuf, short firstByte, short byteCount);
short CharWidth(CharParameter ch);
void GetFontInfo(FontInfo* info);
// Shortens the string in place so that it is at most `width` pixels wide,
// putting "…" at the end (truncEnd) or in the middle (truncMiddle).
// smNotTruncated, smTruncated, or smTruncErr when not even "…" fits (the
// string is then emptied).
short TruncString(short width, Str255 theString, TruncCode truncWhere);

// ---- Devices ----------------------------------------------------------------
// One device per display, the main one first. Until QDSetDisplayRects is
// called the list is built from the Qt application's screens (or one
// 1024 x 768 display when there is no Qt application).
GDHandle GetMainDevice();
GDHandle GetGDevice();
void SetGDevice(GDHandle gd);
GDHandle GetDeviceList();
GDHandle GetNextDevice(GDHandle gd);                         // null after the last
// For the framework's display provider: the displays' global rectangles,
// the main one first. Device handles stay valid (a display that disappears
// keeps its handle, out of the list).
void QDSetDisplayRects(const std::vector<Rect>& displays);

// ---- Rectangles and points --------------------------------------------------
void SetRect(Rect* r, short left, short top, short right, short bottom);
void OffsetRect(Rect* r, short dh, short dv);
void InsetRect(Rect* r, short dh, short dv);                 // an empty result becomes (0, 0, 0, 0)
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst);   // false and (0, 0, 0, 0) when disjoint
void UnionRect(const Rect* a, const Rect* b, Rect* dst);     // the smallest rectangle holding both
Boolean PtInRect(Point pt, const Rect* r);
Boolean EqualRect(const Rect* a, const Rect* b);
Boolean EmptyRect(const Rect* r);
void Pt2Rect(Point a, Point b, Rect* dst);
void SetPt(Point* pt, short h, short v);
Boolean EqualPt(Point a, Point b);
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
// Maps a point or rectangle from srcRect's coordinates onto dstRect's
// (scaled by their size ratio).
void MapPt(Point* pt, const Rect* srcRect, const Rect* dstRect);
void MapRect(Rect* r, const Rect* srcRect, const Rect* dstRect);

// ---- Picture recording (for Pictures) -------------------------------------
// While a world is attached to a port, every drawing call on that port
// (shapes, lines, text, CopyBits into the port's pixel map, images drawn with
// QDDrawImageInPort) is drawn into the world as well, with the port's state
// at the time and the same local coordinates; the world's bounds are the
// picture's frame. Null detaches.
void QDSetPortRecordingWorld(GrafPtr port, GWorldPtr world);
GWorldPtr QDGetPortRecordingWorld(GrafPtr port);
