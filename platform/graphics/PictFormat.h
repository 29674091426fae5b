#pragma once
// Inside the picture reader: the byte reader, the header, regions, the
// canvas a picture is played into, and the player. Used by Pictures.cpp, the
// QuickTime image decoder and tests.

#include "base/MacTypes.h"
#include "graphics/Pictures.h" // status codes
#include "imageio/ImageCodecs.h" // PixelBuffer

#include <cstddef>
#include <utility>
#include <vector>

// Big-endian reads that never pass the end: a read past it returns zeros and
// marks the reader failed, so a record is read whole and checked once.
class PictByteReader {
public:
    PictByteReader(const UInt8* data, std::size_t size, std::size_t pos = 0)
        : fData(data)
        , fSize(size)
        , fPos(pos <= size ? pos : size)
        , fFailed(pos > size)
    {
    }

    bool Failed() const { return fFailed; }
    std::size_t Pos() const { return fPos; }
    std::size_t Remaining() const { return fSize - fPos; }
    bool Has(std::size_t n) const { return !fFailed && n <= fSize - fPos; }
    const UInt8* Here() const { return fData + fPos; }

    UInt8 U8();
    UInt16 U16();
    SInt16 S16() { return static_cast<SInt16>(U16()); }
    UInt32 U32();
    SInt32 S32() { return static_cast<SInt32>(U32()); }
    Rect ReadRect();
    bool Skip(std::size_t n);
    // Points at the next n bytes and passes them; null (and failed) when short.
    const UInt8* Take(std::size_t n);
    void AlignToWord(); // version-2 opcodes start at even offsets

private:
    const UInt8* fData;
    std::size_t fSize;
    std::size_t fPos;
    bool fFailed;
};

struct PictHeader {
    int version { 0 };                 // 1 or 2
    bool extended { false };           // extended version-2 header (version -2)
    Rect frame { 0, 0, 0, 0 };         // picFrame, 72-dpi units
    Rect source { 0, 0, 0, 0 };        // the coordinates the opcodes use
    Fixed hRes { 72 << 16 };
    Fixed vRes { 72 << 16 };
    std::size_t firstOpcode { 0 };     // offset of the first opcode after the header
};

// Checks the version opcode and reads the header. pictureDataErr for
// anything that is not a picture.
OSErr ReadPictHeader(const UInt8* data, std::size_t size, PictHeader& header);

// True when a picture starts at data (version opcode at offset 10).
bool LooksLikePicture(const UInt8* data, std::size_t size);

// A QuickDraw region: its bounding box, and for a non-rectangular region the
// inversion points accumulated band by band.
class PictRegion {
public:
    static PictRegion FromRect(const Rect& r);
    // Reads a region record (size word, box, scan lines). False when corrupt.
    bool Read(PictByteReader& in);

    const Rect& Box() const { return fBox; }
    bool IsRect() const { return fBandTops.empty(); }
    // The spans [left, right) of picture row y, in picture coordinates.
    void RowSpans(int y, std::vector<std::pair<int, int>>& spans) const;

private:
    Rect fBox { 0, 0, 0, 0 };
    std::vector<int> fBandTops;
    std::vector<std::vector<SInt16>> fBandPoints;
};

// What a picture holds, gathered while it is played.
struct PictImageRecord {
    UInt16 opcode { 0 };
    Rect bounds { 0, 0, 0, 0 };        // pixel image bounds (for QuickTime: 0, 0, height, width)
    SInt16 pixelSize { 0 };
    SInt16 packType { 0 };
    Rect srcRect { 0, 0, 0, 0 };
    Rect dstRect { 0, 0, 0, 0 };
    SInt16 mode { 0 };
    OSType codec { 0 };                // QuickTime images
};
struct PictContents {
    PictHeader header;
    std::vector<PictImageRecord> images;
};

// The pixels a picture is drawn into: the picture's source rectangle scaled
// onto a target of targetWidth x targetHeight, of which the canvas keeps the
// window [windowLeft, windowLeft + windowWidth) x [windowTop, windowTop + windowHeight).
// Pixels start as 0x00FFFFFF; painted pixels get alpha 0xFF. The pixels are
// made when a drawing step first needs them.
class PictCanvas {
public:
    PictCanvas(const Rect& source, int targetWidth, int targetHeight, int windowLeft, int windowTop, int windowWidth,
        int windowHeight);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    const Rect& Source() const { return fSource; }
    int TargetWidth() const { return fTargetWidth; }
    int TargetHeight() const { return fTargetHeight; }
    int WindowLeft() const { return fWinLeft; }
    int WindowTop() const { return fWinTop; }
    std::vector<UInt32>& Pixels()
    {
        MakePixels();
        return fPixels;
    }
    UInt32* Row(int targetY)
    {
        MakePixels();
        return fPixels.data() + static_cast<std::size_t>(targetY - fWinTop) * fWidth;
    }
    // False while no drawing step has needed the canvas's own pixels.
    bool HasPixels() const { return fHasPixels; }

    // The destination's pixels under the window (bytes alpha, red, green,
    // blue; the window's top-left pixel at `base`, rows rowBytes apart). An
    // opaque image that covers the whole window pixel for pixel before
    // anything else is drawn is then kept as it was decoded, and goes
    // straight into those pixels once the picture has played
    // (WriteToDestination), instead of through the canvas's own pixels.
    void SetDestination(UInt8* base, std::size_t rowBytes)
    {
        fDestination = base;
        fDestinationRowBytes = rowBytes;
    }
    // Takes the decoded image (w x h host-order words) whose srcRect goes
    // onto dstRect (picture coordinates) when the canvas has a destination
    // and no pixels, the placement is pixel for pixel, covers the window
    // and the clip leaves all of it. False (the image left alone) otherwise.
    bool TakeForDestination(PixelBuffer& pixels, int w, int h, const Rect& srcRect, const Rect& dstRect);
    // Writes the image taken for the destination into it: red, green and
    // blue, the destination's alpha kept. False when there is none (or the
    // canvas has made its own pixels since).
    bool WriteToDestination();

    // Picture coordinates to target coordinates (rounded down) and back.
    int MapX(int x) const;
    int MapY(int y) const;
    int PictureRow(int targetY) const;

    void SetClip(const PictRegion& clip) { fClip = clip; }
    // The target spans of row targetY inside [x0, x1), the canvas, the clip
    // and (when given) a mask region.
    void RowSpans(int targetY, int x0, int x1, const PictRegion* mask, std::vector<std::pair<int, int>>& spans) const;

private:
    Rect fSource;
    int fTargetWidth;
    int fTargetHeight;
    int fWinLeft;
    int fWinTop;
    int fWidth;
    int fHeight;
    void MakePixels()
    {
        if (!fHasPixels)
            MakePixelsNow();
    }
    void MakePixelsNow();

    std::vector<UInt32> fPixels;
    bool fHasPixels { false };
    UInt8* fDestination { nullptr };
    std::size_t fDestinationRowBytes { 0 };
    // The image taken for the destination: the window's top-left pixel at
    // fTakenOrigin, rows fTakenStride pixels apart.
    PixelBuffer fTaken;
    std::size_t fTakenOrigin { 0 };
    std::size_t fTakenStride { 0 };
    PictRegion fClip;
};

// Largest canvas DrawPicture builds (pixels): the visible part of the port,
// which the port already holds.
constexpr std::size_t kPictMaxPixels = std::size_t(1) << 28;
// Largest picture DecodePicture decodes, and largest image a QuickTime codec
// may decode inside a picture (pixels; 256 MB of 32-bit pixels).
constexpr std::size_t kPictMaxDecodedPixels = std::size_t(1) << 26;

// Plays the picture: draws into canvas when it is not null, and reads every
// opcode either way, so that a picture that plays is whole. noErr,
// pictureDataErr (truncated or corrupt), memFullErr, or unimpErr for a
// QuickTime image in a form we cannot show (codec, matrix) that no stand-in
// (bits or text) follows.
OSErr PlayPicture(const UInt8* data, std::size_t size, PictCanvas* canvas, PictContents* contents);

// Places an image of w x h host-order ARGB pixels: its srcRect (image
// coordinates) onto dstRect (picture coordinates). With `blendAlpha` the
// image's alpha mixes it over the canvas; otherwise it is copied.
void PictPlaceImage(PictCanvas& canvas, const UInt32* pixels, int w, int h, const Rect& srcRect, const Rect& dstRect,
    const PictRegion* mask, bool blendAlpha);

// Decodes a QuickTime-compressed image (CompressedQuickTime opcode data after
// its length) and places it into the canvas (null: only checks it).
OSErr PlayQuickTimeImage(PictByteReader& op, PictCanvas* canvas, PictImageRecord& record);

// The 'raw ' codec: rows of plain pixels of the description's depth and
// size, as host-order ARGB, opaque.
OSErr DecodeRawImage(const UInt8* data, std::size_t size, int depth, int width, int height, std::vector<UInt32>& argb);

// An extended version-2 picture of a 32-bit pixel buffer (bytes alpha, red,
// green, blue; rows rowBytes apart) whose coordinates are `bounds`, at the
// given resolution: one direct-pixels copy (strips when wider than 4095
// pixels), red, green and blue packed by component planes. A null base gives
// a picture that draws nothing.
std::vector<UInt8> EncodePicture(const UInt8* base, std::size_t rowBytes, const Rect& bounds, Fixed hRes, Fixed vRes);

// Sets what PictureError() answers.
void SetPictureError(OSErr err);
