// CopyBits, CopyDeepMask and CopyMask between 32-bit pixel maps.

#include "graphics/QDInternal.h"

#include <algorithm>
#include <cstring>

namespace {

using qd::Port;

// A map qualifies only with 32-bit pixels, a non-empty bounds rectangle and rows at least width x
// 4 bytes long. Longer rows are fine, since the addressing below steps by rowBytes and not by
// width.
bool Usable(const PixMap* pm)
{
    if (!pm || !pm->baseAddr || pm->pixelSize != 32)
        return false;
    const int w = pm->bounds.right - pm->bounds.left;
    const int h = pm->bounds.bottom - pm->bounds.top;
    return w > 0 && h > 0 && pm->rowBytes >= w * 4;
}

// h and v are in the map's own coordinates, whose origin may be negative: with bounds.left -10, h
// = -8 is 8 bytes into the row. The offsets are cast to unsigned, so callers must clip to the
// bounds first.
inline const UInt8* PixelOf(const PixMap& pm, int h, int v)
{
    return reinterpret_cast<const UInt8*>(pm.baseAddr) + std::size_t(v - pm.bounds.top) * std::size_t(pm.rowBytes)
        + std::size_t(h - pm.bounds.left) * 4;
}

inline UInt8* MutablePixelOf(const PixMap& pm, int h, int v)
{
    return reinterpret_cast<UInt8*>(pm.baseAddr) + std::size_t(v - pm.bounds.top) * std::size_t(pm.rowBytes)
        + std::size_t(h - pm.bounds.left) * 4;
}

inline bool Inside(const PixMap& pm, int h, int v)
{
    return h >= pm.bounds.left && h < pm.bounds.right && v >= pm.bounds.top && v < pm.bounds.bottom;
}

inline UInt8 Clamp255(int v)
{
    return UInt8(std::clamp(v, 0, 255));
}

// One transfer mode, applied per colour component.
struct Transfer {
    short mode { srcCopy };   // srcCopy .. notSrcBic, or an arithmetic mode
    bool colourise { false };
    UInt8 fore[3] {};
    UInt8 back[3] {};
    UInt16 op16[3] {};        // blend weights
    UInt8 op8[3] {};          // pins

    // The source component as the mode sees it: inverted for the not-forms,
    // coloured with the foreground (black) and background (white).
    inline UInt8 Source(UInt8 s, int c) const
    {
        // Relies on the four not-forms being consecutive mode numbers.
        if (mode >= notSrcCopy && mode <= notSrcBic)
            s = UInt8(~s);
        // Bitwise mix: a 0xFF source component gives the background, 0 gives the foreground, and
        // values between take bits from both. With black on white it returns s unchanged.
        if (colourise)
            s = UInt8((s & back[c]) | (~s & fore[c]));
        return s;
    }

    // Black counts as ink in the boolean modes: a source of 0 makes srcOr give 0, srcXor invert d
    // and srcBic give 0xFF, while a source of 0xFF leaves d alone in all three.
    inline UInt8 Apply(UInt8 s, UInt8 d, int c) const
    {
        switch (mode) {
        case srcCopy:
        case notSrcCopy: return Source(s, c);
        case srcOr:
        case notSrcOr: return UInt8(d & Source(s, c));
        case srcXor:
        case notSrcXor: return UInt8(d ^ UInt8(~Source(s, c)));
        case srcBic:
        case notSrcBic: return UInt8(d | UInt8(~Source(s, c)));
        // The 16-bit weight favours the source, and 32767 rounds: s = 200, d = 100 with weight
        // 32768 gives 150. The largest sum still fits in 32 bits.
        case blend: return UInt8((unsigned(s) * op16[c] + unsigned(d) * (65535u - op16[c]) + 32767u) / 65535u);
        // Wraps modulo 256: 200 + 100 gives 44. addPin limits the sum to the pin instead.
        case addOver: return UInt8(s + d);
        case addPin: return UInt8(std::min(int(s) + int(d), int(op8[c])));
        case subOver: return UInt8(d - s);
        case subPin: return UInt8(std::max(int(d) - int(s), int(op8[c])));
        case addMax: return std::max(s, d);
        case adMin: return std::min(s, d);
        default: return s;
        }
    }
};

// Strips the dither flag and turns modes not listed here into srcCopy, so Apply and the mode tests
// in CopyInto see only known values.
short BaseMode(short mode)
{
    if (mode & ditherCopy)
        mode = short(mode & ~ditherCopy);
    switch (mode) {
    case srcCopy: case srcOr: case srcXor: case srcBic:
    case notSrcCopy: case notSrcOr: case notSrcXor: case notSrcBic:
    case blend: case addPin: case addOver: case subPin: case transparent: case addMax: case subOver: case adMin:
        return mode;
    default:
        return srcCopy;
    }
}

// The copy itself, into one destination map (the port's, or its recording
// world's). `clip` is the destination port's clip, if it has a port.
void CopyInto(const PixMap& src, const PixMap* mask, const PixMap& dst, Port* dstPort, const Rect& srcRect,
              const Rect& maskRect, const Rect& dstRect, short mode, RgnHandle maskRgn, bool maskCall)
{
    const int sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    const int dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    // Besides skipping empty copies, this keeps dw and dh from being zero divisors in the tables
    // below.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // The area is in destination coordinates and stays inside both dstRect and dst.bounds, which
    // the table lookups and pixel addressing in the loop depend on.
    QRegion area = QRegion(qd::ToQRect(dstRect)) & QRegion(qd::ToQRect(dst.bounds));
    if (dstPort)
        area &= dstPort->clip;
    if (maskRgn)
        area &= maskRgn->rgn;
    if (area.isEmpty())
        return;
    if (dstPort)
        dstPort->MarkChanged(area.boundingRect());

    // A copy within one buffer reads from a snapshot of the source.
    std::vector<UInt8> snapshot;
    PixMap source = src;
    if (src.baseAddr == dst.baseAddr) {
        Rect part {};
        if (!SectRect(&srcRect, &src.bounds, &part))
            return;
        // Only the part of srcRect that has pixels is saved. Giving the snapshot that part as its
        // bounds keeps the source coordinates valid, so the loop needs no special case.
        const int w = part.right - part.left, h = part.bottom - part.top;
        snapshot.resize(std::size_t(w) * std::size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(&snapshot[std::size_t(y) * std::size_t(w) * 4], PixelOf(src, part.left, part.top + y),
                        std::size_t(w) * 4);
        source.baseAddr = reinterpret_cast<Ptr>(snapshot.data());
        source.rowBytes = w * 4;
        source.bounds = part;
    }

    // Nearest-pixel scaling tables, indexed by offset from dstRect: 2 source columns onto 4 give
    // 0, 0, 1, 1, and 4 onto 2 give 0, 2. The 64-bit product matters because two 16-bit extents
    // multiplied can exceed an int.
    std::vector<int> columns(static_cast<std::size_t>(dw));
    std::vector<int> rows(static_cast<std::size_t>(dh));
    for (int i = 0; i < dw; ++i)
        columns[std::size_t(i)] = srcRect.left + int(std::int64_t(i) * sw / dw);
    for (int i = 0; i < dh; ++i)
        rows[std::size_t(i)] = srcRect.top + int(std::int64_t(i) * sh / dh);

    // Colours and blend weights come from the current port, which need not be the port being drawn
    // into.
    const Port* current = qd::Current();
    Transfer t;
    t.mode = BaseMode(mode);
    const RGBColor colours[2] = { current->fore, current->back };
    for (int c = 0; c < 3; ++c) {
        const UInt16 f = c == 0 ? colours[0].red : c == 1 ? colours[0].green : colours[0].blue;
        const UInt16 b = c == 0 ? colours[1].red : c == 1 ? colours[1].green : colours[1].blue;
        const UInt16 o = c == 0 ? current->op.red : c == 1 ? current->op.green : current->op.blue;
        t.fore[c] = qd::Hi(f);
        t.back[c] = qd::Hi(b);
        t.op16[c] = o;
        t.op8[c] = qd::Hi(o);
    }
    // Black on white would leave the source as it is, so colouring is turned off then and the copy
    // can take the faster straight paths.
    t.colourise = t.mode <= notSrcBic
        && ((t.fore[0] | t.fore[1] | t.fore[2]) != 0 || (t.back[0] & t.back[1] & t.back[2]) != 0xFF);
    const bool transparentMode = t.mode == transparent;
    // Alpha travels only with a plain srcCopy into an offscreen world or a map without a port.
    // Otherwise the destination's alpha bytes stay as they were, also for a CopyDeepMask call with
    // a null mask.
    const bool copyAlpha = t.mode == srcCopy && !maskCall && (!dstPort || dstPort->kind == QDPortKind::offscreen);
    const bool straight = t.mode == srcCopy && !t.colourise && !mask;
    const bool plain = straight && sw == dw && sh == dh;

    // The rectangles of a QRegion do not overlap, so each pixel is combined once; a second visit
    // would undo an exclusive or.
    for (const QRect& rc : area) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            const int sy = rows[std::size_t(y - dstRect.top)];
            UInt8* out = MutablePixelOf(dst, rc.left(), y);
            if (plain) {
                // Same size: a straight run of the row, clipped to the source.
                const int x0 = std::max(rc.left(), dstRect.left + (source.bounds.left - srcRect.left));
                // QRect::right() is the last column inside, hence the + 1. With dstRect.left 10,
                // srcRect.left -5 and a source starting at 0, copying begins at column 15. An
                // empty run must be skipped before x0 is used as an index.
                const int x1 = std::min(rc.right() + 1, dstRect.left + (source.bounds.right - srcRect.left));
                if (sy < source.bounds.top || sy >= source.bounds.bottom || x1 <= x0)
                    continue;
                const UInt8* in = PixelOf(source, columns[std::size_t(x0 - dstRect.left)], sy);
                UInt8* o = out + std::size_t(x0 - rc.left()) * 4;
                if (copyAlpha) {
                    std::memmove(o, in, std::size_t(x1 - x0) * 4);
                } else {
                    for (int x = x0; x < x1; ++x, o += 4, in += 4) {
                        o[1] = in[1];
                        o[2] = in[2];
                        o[3] = in[3];
                    }
                }
                continue;
            }
            if (sy < source.bounds.top || sy >= source.bounds.bottom)
                continue;
            // The mask is read at the source pixel's offset within srcRect, so it is scaled
            // together with the source.
            const int my = maskRect.top + (sy - srcRect.top);
            for (int x = rc.left(); x <= rc.right(); ++x, out += 4) {
                const int sx = columns[std::size_t(x - dstRect.left)];
                // Source coordinates without pixels leave the destination untouched. The loop
                // header advances out, so every continue here stays in step.
                if (sx < source.bounds.left || sx >= source.bounds.right)
                    continue;
                const UInt8* in = PixelOf(source, sx, sy);
                if (straight) {
                    if (copyAlpha)
                        out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = in[3];
                    continue;
                }
                if (transparentMode) {
                    // The comparison uses the high bytes of the background colour; matching pixels
                    // are skipped whether or not there is a mask.
                    if (in[1] == t.back[0] && in[2] == t.back[1] && in[3] == t.back[2])
                        continue;
                    if (!mask) {
                        out[1] = in[1];
                        out[2] = in[2];
                        out[3] = in[3];
                        continue;
                    }
                }
                UInt8 v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = transparentMode ? in[c + 1] : t.Apply(in[c + 1], out[c + 1], c);
                if (mask) {
                    const int mx = maskRect.left + (sx - srcRect.left);
                    if (!Inside(*mask, mx, my))
                        continue;
                    const UInt8* m = PixelOf(*mask, mx, my);
                    // Each mask component weighs its own colour: 0 keeps the destination, 255
                    // takes the result. A result of 200 over 100 with mask 128 gives 150. out must
                    // still hold the old pixel here.
                    for (int c = 0; c < 3; ++c)
                        v[c] = Clamp255((v[c] * m[c + 1] + out[c + 1] * (255 - m[c + 1]) + 127) / 255);
                }
                // Reached with copyAlpha set only for a colourised srcCopy, as straight copies
                // have already continued.
                if (copyAlpha)
                    out[0] = in[0];
                out[1] = v[0];
                out[2] = v[1];
                out[3] = v[2];
            }
        }
    }
}

void Copy(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* srcRect, const Rect* maskRect,
          const Rect* dstRect, short mode, RgnHandle maskRgn, bool maskCall)
{
    if (!Usable(src) || !Usable(dst) || !srcRect || !dstRect)
        return;
    if (mask && (!Usable(mask) || !maskRect))
        return;
    // A missing maskRect is accepted only without a mask, and the substitute is then not read.
    const Rect mr = maskRect ? *maskRect : *srcRect;
    Port* dstPort = qd::PortOfPixMap(dst);
    CopyInto(*src, mask, *dst, dstPort, *srcRect, mr, *dstRect, mode, maskRgn, maskCall);
    // While a picture is being recorded on the destination port, the same copy is repeated into
    // its recording world, under that world's own clip.
    if (dstPort)
        if (Port* rec = qd::RecordingTarget(dstPort))
            CopyInto(*src, mask, rec->pixMap, rec, *srcRect, mr, *dstRect, mode, maskRgn, maskCall);
}

} // namespace

void CopyBits(const BitMap* src, const BitMap* dst, const Rect* srcRect, const Rect* dstRect, short mode,
              RgnHandle maskRgn)
{
    Copy(src, nullptr, dst, srcRect, nullptr, dstRect, mode, maskRgn, false);
}

void CopyDeepMask(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* srcRect,
                  const Rect* maskRect, const Rect* dstRect, short mode, RgnHandle maskRgn)
{
    Copy(src, mask, dst, srcRect, maskRect, dstRect, mode, maskRgn, true);
}

void CopyMask(const BitMap* src, const BitMap* mask, const BitMap* dst, const Rect* srcRect, const Rect* maskRect,
              const Rect* dstRect)
{
    // Although the mode is srcCopy, the current port's colours still tint the source when they are
    // not black on white.
    CopyDeepMask(src, mask, dst, srcRect, maskRect, dstRect, srcCopy, nullptr);
}
