// The byte reader, regions and the canvas of the picture reader.

#include "PictFormat.h"

#include "base/ByteOrder.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// PictByteReader

UInt8 PictByteReader::U8()
{
    // A failed read gives 0, sets fFailed and leaves the position alone, so a caller can read
    // several fields and check for failure once, as PictRegion::Read does.
    if (!Has(1)) {
        fFailed = true;
        return 0;
    }
    return fData[fPos++];
}

UInt16 PictByteReader::U16()
{
    if (!Has(2)) {
        fFailed = true;
        return 0;
    }
    // Data is big-endian on every host: bytes 0x12 0x34 give 0x1234.
    const UInt16 v = static_cast<UInt16>((fData[fPos] << 8) | fData[fPos + 1]);
    fPos += 2;
    return v;
}

UInt32 PictByteReader::U32()
{
    // Two statements fix the order of the reads; within one expression the halves could be read in
    // either order.
    const UInt32 hi = U16();
    const UInt32 lo = U16();
    return (hi << 16) | lo;
}

Rect PictByteReader::ReadRect()
{
    Rect r;
    r.top = S16();
    r.left = S16();
    r.bottom = S16();
    r.right = S16();
    return r;
}

bool PictByteReader::Skip(std::size_t n)
{
    if (!Has(n)) {
        fFailed = true;
        return false;
    }
    fPos += n;
    return true;
}

const UInt8* PictByteReader::Take(std::size_t n)
{
    if (!Has(n)) {
        fFailed = true;
        return nullptr;
    }
    // Points into the reader's own data, so it is valid only as long as that data is.
    const UInt8* p = fData + fPos;
    fPos += n;
    return p;
}

void PictByteReader::AlignToWord()
{
    // Parity counts from the start of the reader's data: position 5 moves to 6. With no byte left
    // for padding, this fails the reader.
    if (fPos & 1)
        Skip(1);
}

// ---------------------------------------------------------------------------
// PictRegion

namespace {

// Ends both a line's list of points and the whole region.
constexpr SInt16 kRegionEnd = 0x7FFF;
// Regions come from records of at most 64 KB; this bounds the band sets
// that a malicious record could make us build.
constexpr std::size_t kMaxRegionPoints = std::size_t(1) << 22;

} // namespace

PictRegion PictRegion::FromRect(const Rect& r)
{
    PictRegion region;
    region.fBox = r;
    return region;
}

bool PictRegion::Read(PictByteReader& in)
{
    // The size includes its own 2 bytes and the 8 of the box, so 10 means a plain rectangle.
    const UInt16 size = in.U16();
    const Rect box = in.ReadRect();
    if (in.Failed() || size < 10)
        return false;
    // Moves the outer reader past the whole record before the lines are parsed.
    const UInt8* body = in.Take(size - 10u);
    if (!body)
        return false;
    // The region changes from here on, so after a false result it may hold only some of its bands.
    fBox = box;
    fBandTops.clear();
    fBandPoints.clear();
    if (size == 10)
        return true;

    // A separate reader keeps the lines within this record; a missing end marker makes it fail
    // instead of running into the data that follows.
    PictByteReader lines(body, size - 10u);
    std::vector<SInt16> current;
    std::vector<SInt16> points;
    std::vector<SInt16> next;
    std::size_t total = 0;
    for (;;) {
        const SInt16 v = lines.S16();
        if (lines.Failed())
            return false;
        if (v == kRegionEnd)
            break;
        // RowSpans searches the tops by halving, so they must strictly increase.
        if (!fBandTops.empty() && v <= fBandTops.back())
            return false;
        points.clear();
        for (;;) {
            const SInt16 h = lines.S16();
            if (lines.Failed())
                return false;
            if (h == kRegionEnd)
                break;
            points.push_back(h);
        }
        // set_symmetric_difference needs both lists sorted.
        std::sort(points.begin(), points.end());
        next.clear();
        std::set_symmetric_difference(current.begin(), current.end(), points.begin(), points.end(),
            std::back_inserter(next));
        current.swap(next);
        // Each band stores its full list, so a short record can expand greatly; the sum over all
        // bands is what is limited.
        total += current.size();
        if (total > kMaxRegionPoints)
            return false;
        fBandTops.push_back(v);
        fBandPoints.push_back(current);
    }
    return true;
}

void PictRegion::RowSpans(int y, std::vector<std::pair<int, int>>& spans) const
{
    spans.clear();
    if (y < fBox.top || y >= fBox.bottom || fBox.left >= fBox.right)
        return;
    if (IsRect()) {
        spans.emplace_back(fBox.left, fBox.right);
        return;
    }
    // Finds the first top below y; the band before it covers the row. With tops 10, 20 and 30, row
    // 25 belongs to the band at 20.
    auto it = std::upper_bound(fBandTops.begin(), fBandTops.end(), y);
    if (it == fBandTops.begin())
        return;
    const auto& points = fBandPoints[static_cast<std::size_t>(it - fBandTops.begin() - 1)];
    // Points pair up as left and right edges, the right one excluded.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const int l = std::max<int>(points[i], fBox.left);
        const int r = std::min<int>(points[i + 1], fBox.right);
        if (l < r)
            spans.emplace_back(l, r);
    }
}

// ---------------------------------------------------------------------------
// PictCanvas

namespace {

// Floor division for a positive divisor.
SInt64 FloorDiv(SInt64 a, SInt64 b)
{
    // Division in C++ rounds toward zero, so negative inexact results need one less: -7 by 2 gives
    // -4.
    SInt64 q = a / b;
    if ((a % b) != 0 && a < 0)
        --q;
    return q;
}

int ClampToInt(SInt64 v)
{
    // Limits the value before narrowing, so that a huge coordinate keeps its sign.
    return static_cast<int>(std::clamp<SInt64>(v, -(SInt64(1) << 30), SInt64(1) << 30));
}

// The common parts of two sorted lists of disjoint spans.
void IntersectSpans(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b,
    std::vector<std::pair<int, int>>& out)
{
    out.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    // Moves on in the list whose span ends first, as the other span may still meet the next one. 0
    // to 10 against 2 to 4 and 6 to 12 gives 2 to 4 and 6 to 10.
    while (i < a.size() && j < b.size()) {
        const int l = std::max(a[i].first, b[j].first);
        const int r = std::min(a[i].second, b[j].second);
        if (l < r)
            out.emplace_back(l, r);
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
}

} // namespace

// The target is at least 1 by 1, which keeps PictureRow from dividing by 0, while the window may
// be empty. The window is a part of the target, in target coordinates. The first clip spans the
// whole range of picture coordinates.
PictCanvas::PictCanvas(const Rect& source, int targetWidth, int targetHeight, int windowLeft, int windowTop,
    int windowWidth, int windowHeight)
    : fSource(source)
    , fTargetWidth(std::max(targetWidth, 1))
    , fTargetHeight(std::max(targetHeight, 1))
    , fWinLeft(windowLeft)
    , fWinTop(windowTop)
    , fWidth(std::max(0, windowWidth))
    , fHeight(std::max(0, windowHeight))
    , fClip(PictRegion::FromRect(Rect { -32768, -32768, 32767, 32767 }))
{
}

int PictCanvas::MapX(int x) const
{
    // At least 1, so an empty source does not divide by 0.
    const int w = std::max(fSource.right - fSource.left, 1);
    // Maps edges, not pixels, so neighbours share an edge without gap or overlap. A source 3 wide
    // on a target of 10 has its edges at 0, 3, 6 and 10.
    return ClampToInt(FloorDiv(SInt64(x - fSource.left) * fTargetWidth, w));
}

int PictCanvas::MapY(int y) const
{
    const int h = std::max(fSource.bottom - fSource.top, 1);
    return ClampToInt(FloorDiv(SInt64(y - fSource.top) * fTargetHeight, h));
}

int PictCanvas::PictureRow(int targetY) const
{
    // The picture row under the centre of the target row.
    const int h = std::max(fSource.bottom - fSource.top, 1);
    // With 10 picture rows on 4 target rows, the target rows take picture rows 1, 3, 6 and 8.
    return fSource.top + ClampToInt(FloorDiv((2 * SInt64(targetY) + 1) * h, 2 * SInt64(fTargetHeight)));
}

void PictCanvas::RowSpans(int targetY, int x0, int x1, const PictRegion* mask,
    std::vector<std::pair<int, int>>& spans) const
{
    spans.clear();
    // Spans go in and come out in target coordinates; the window only limits them.
    x0 = std::max(x0, fWinLeft);
    x1 = std::min(x1, fWinLeft + fWidth);
    if (x0 >= x1 || targetY < fWinTop || targetY >= fWinTop + fHeight)
        return;
    const int y = PictureRow(targetY);

    std::vector<std::pair<int, int>> area { { x0, x1 } };
    std::vector<std::pair<int, int>> picture;
    std::vector<std::pair<int, int>> mapped;
    // Takes the region's spans in picture coordinates, maps their edges and narrows area to them.
    // spans serves as scratch space here, so the result ends up in area until the last swap.
    auto restrictTo = [&](const PictRegion& region) {
        region.RowSpans(y, picture);
        mapped.clear();
        for (const auto& s : picture) {
            const int l = MapX(s.first);
            const int r = MapX(s.second);
            if (l < r)
                mapped.emplace_back(l, r);
        }
        IntersectSpans(area, mapped, spans);
        area.swap(spans);
    };
    restrictTo(fClip);
    if (mask)
        restrictTo(*mask);
    spans.swap(area);
}

void PictCanvas::MakePixelsNow()
{
    const std::size_t count = static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(fHeight);
    if (fTaken.empty()) {
        // The canvas starts white with a top byte of 0, whereas pixels from a taken image get 0xFF
        // there.
        fPixels.assign(count, 0x00FFFFFFu);
    } else {
        // The image taken for the destination is drawn here after all.
        fPixels.resize(count);
        // Every pixel is overwritten below, because TakeForDestination accepts only images that
        // cover the window.
        const std::size_t width = std::size_t(fWidth);
        for (int y = 0; y < fHeight; ++y) {
            const UInt32* in = fTaken.data() + fTakenOrigin + std::size_t(y) * fTakenStride;
            UInt32* out = fPixels.data() + std::size_t(y) * width;
            for (std::size_t x = 0; x < width; ++x)
                out[x] = 0xFF000000u | (in[x] & 0x00FFFFFFu);
        }
        // Swapping with an empty buffer also frees the memory, and an empty fTaken means that no
        // image is held.
        PixelBuffer().swap(fTaken);
    }
    // From now on TakeForDestination and WriteToDestination refuse.
    fHasPixels = true;
}

bool PictCanvas::TakeForDestination(PixelBuffer& pixels, int w, int h, const Rect& srcRect, const Rect& dstRect)
{
    // Takes over an image that alone decides every pixel of the window, instead of drawing it.
    // That requires a destination, no pixels made yet, no scaling, full cover and a rectangular
    // clip that cuts nothing off. On false the caller's buffer is unchanged.
    if (!fDestination || fHasPixels || fWidth <= 0 || fHeight <= 0 || w <= 0 || h <= 0
        || pixels.size() < std::size_t(w) * std::size_t(h))
        return false;
    // Rows are later read directly from the buffer, so the source must lie within the image.
    if (srcRect.left < 0 || srcRect.top < 0 || srcRect.right > w || srcRect.bottom > h)
        return false;
    const int x0 = MapX(dstRect.left);
    const int x1 = MapX(dstRect.right);
    const int y0 = MapY(dstRect.top);
    const int y1 = MapY(dstRect.bottom);
    const int winRight = fWinLeft + fWidth;
    const int winBottom = fWinTop + fHeight;
    // Equal sizes after mapping mean one image pixel for each target pixel.
    if (x1 - x0 != srcRect.right - srcRect.left || y1 - y0 != srcRect.bottom - srcRect.top || x1 <= x0 || y1 <= y0
        || x0 > fWinLeft || x1 < winRight || y0 > fWinTop || y1 < winBottom)
        return false;
    // A rectangular clip that leaves the whole window.
    if (!fClip.IsRect())
        return false;
    // Columns are tested by mapped edges and rows by their centres, the same way RowSpans applies
    // a clip.
    const Rect& clip = fClip.Box();
    if (clip.left >= clip.right || MapX(clip.left) > fWinLeft || MapX(clip.right) < winRight
        || PictureRow(fWinTop) < clip.top || PictureRow(winBottom - 1) >= clip.bottom)
        return false;
    // Swaps instead of copying, so the caller gets back whatever fTaken held. An image taken
    // earlier can be dropped, since this one covers the whole window.
    fTaken.swap(pixels);
    fTakenStride = std::size_t(w);
    // Index of the image pixel at the window's top left corner. With the image at 0, 0, a stride
    // of 100 and the window at left 5, top 10, it is 1005.
    fTakenOrigin = std::size_t(srcRect.top + fWinTop - y0) * fTakenStride + std::size_t(srcRect.left + fWinLeft - x0);
    return true;
}

bool PictCanvas::WriteToDestination()
{
    // False means that nothing was written.
    if (fTaken.empty() || fHasPixels || !fDestination)
        return false;
    // Memory bytes alpha, red, green, blue read as words: the alpha byte
    // kept, the others from the image (shifts rather than a byte swap, so
    // that the loop is vectorised).
    const std::size_t width = std::size_t(fWidth);
    for (int y = 0; y < fHeight; ++y) {
        const UInt32* in = fTaken.data() + fTakenOrigin + std::size_t(y) * fTakenStride;
        UInt8* out = fDestination + std::size_t(y) * fDestinationRowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            UInt32 word;
            // Copied through memcpy because the destination bytes need not be aligned for a word.
            std::memcpy(&word, out + x * 4, 4);
            // On a little-endian host, p 0x00112233 over an alpha byte AA gives the word
            // 0x332211AA, stored as AA 11 22 33.
            const UInt32 p = in[x];
            if constexpr (kHostIsLittleEndian)
                word = (word & 0x000000FFu) | ((p >> 8) & 0x0000FF00u) | ((p << 8) & 0x00FF0000u) | (p << 24);
            else
                word = (word & 0xFF000000u) | (p & 0x00FFFFFFu);
            std::memcpy(out + x * 4, &word, 4);
        }
    }
    // Releases the image, so a second call returns false.
    PixelBuffer().swap(fTaken);
    return true;
}
