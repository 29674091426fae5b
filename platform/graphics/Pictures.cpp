// The picture calls: drawing into the current port, information, bounds,
// disposal, reading PICT files and decoding to a buffer.

#include "Pictures.h"

#include "PictFormat.h"

#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "base/WholeFile.h"
#include "graphics/QDInternal.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <vector>
#include <new>

namespace {

constexpr std::size_t kFileHeaderSize = 512;
constexpr std::size_t kMaxPictureFileBytes = 0x7FFFFFFF + kFileHeaderSize;

thread_local OSErr tPictureError = noErr;

// The picture's bytes; false for a null or empty handle.
bool PictureBytes(PicHandle picture, const UInt8*& data, std::size_t& size)
{
    if (!picture || !*picture)
        return false;
    const Size handleSize = GetHandleSize(reinterpret_cast<Handle>(picture));
    if (handleSize <= 0)
        return false;
    data = reinterpret_cast<const UInt8*>(*picture);
    size = static_cast<std::size_t>(handleSize);
    return true;
}

} // namespace

void SetPictureError(OSErr err)
{
    tPictureError = err;
}

OSErr PictureError()
{
    return tPictureError;
}

void DrawPicture(PicHandle myPicture, const Rect* dstRect)
{
    const UInt8* data = nullptr;
    std::size_t size = 0;
    if (!dstRect || !PictureBytes(myPicture, data, size)) {
        SetPictureError(paramErr);
        return;
    }
    PictHeader header;
    OSErr err = ReadPictHeader(data, size, header);
    if (err != noErr) {
        SetPictureError(err);
        return;
    }
    SetPictureError(noErr);
    const int targetWidth = dstRect->right - dstRect->left;
    const int targetHeight = dstRect->bottom - dstRect->top;
    if (targetWidth <= 0 || targetHeight <= 0)
        return;

    // Only the part of the destination that lies on the port's pixels is decoded.
    GrafPtr port = nullptr;
    GetPort(&port);
    Rect portRect;
    GetPortBounds(port, &portRect);
    Rect visible;
    if (!SectRect(dstRect, &portRect, &visible))
        return;
    const int windowWidth = visible.right - visible.left;
    const int windowHeight = visible.bottom - visible.top;
    const std::size_t pixels = std::size_t(windowWidth) * std::size_t(windowHeight);
    if (pixels > kPictMaxPixels) {
        SetPictureError(memFullErr);
        return;
    }
    try {
        PictCanvas canvas(header.source, targetWidth, targetHeight, visible.left - dstRect->left,
            visible.top - dstRect->top, windowWidth, windowHeight);
        // An opaque image covering what is drawn of the picture may go
        // straight into the port's pixels when nothing but the port (no
        // picture being recorded, no clip inside them) takes them.
        qd::Port* target = qd::Checked(port);
        const bool direct = target && !qd::RecordingTarget(target)
            && QRegion(qd::ToQRect(visible)).subtracted(qd::Drawable(*target)).isEmpty();
        if (direct)
            canvas.SetDestination(target->PixelAt(visible.left, visible.top), std::size_t(target->pixMap.rowBytes));
        err = PlayPicture(data, size, &canvas, nullptr);
        if (err != noErr) {
            SetPictureError(err);
            return;
        }
        if (direct && !canvas.HasPixels()) {
            canvas.WriteToDestination();
            target->MarkChanged(qd::ToQRect(visible));
            return;
        }
        // Painted pixels have alpha 255 and the others 0, so the port keeps
        // what the picture leaves alone; the port's alpha stays as it was.
        const QImage image(reinterpret_cast<const uchar*>(canvas.Pixels().data()), canvas.Width(), canvas.Height(),
            canvas.Width() * 4, QImage::Format_ARGB32);
        QDDrawImageInPort(port, image, visible);
    } catch (const std::bad_alloc&) {
        SetPictureError(memFullErr);
    }
}

OSErr GetPictInfo(PicHandle thePictHandle, PictInfo* thePictInfo, SInt16 verb, SInt16 /*colorsRequested*/,
    SInt16 /*colorPickMethod*/, SInt16 version)
{
    if (!thePictInfo)
        return paramErr;
    if (version != 0)
        return pictInfoVersionErr;
    if (verb & (returnColorTable | returnPalette | recordComments | recordFontInfo))
        return pictInfoVerbErr;
    const UInt8* data = nullptr;
    std::size_t size = 0;
    if (!PictureBytes(thePictHandle, data, size))
        return nilHandleErr;
    PictContents contents;
    const OSErr err = PlayPicture(data, size, nullptr, &contents);
    if (err != noErr)
        return err;
    PictInfo info;
    info.version = static_cast<SInt16>(contents.header.version);
    info.hRes = contents.header.hRes;
    info.vRes = contents.header.vRes;
    info.sourceRect = contents.header.source;
    for (const PictImageRecord& image : contents.images)
        info.depth = std::max(info.depth, image.pixelSize);
    *thePictInfo = info;
    return noErr;
}

Rect* QDGetPictureBounds(PicHandle picH, Rect* outRect)
{
    if (!outRect)
        return nullptr;
    *outRect = Rect { 0, 0, 0, 0 };
    const UInt8* data = nullptr;
    std::size_t size = 0;
    if (PictureBytes(picH, data, size) && size >= 10) {
        PictByteReader in(data, size, 2);
        *outRect = in.ReadRect();
    }
    return outRect;
}

void KillPicture(PicHandle myPicture)
{
    DisposeHandle(reinterpret_cast<Handle>(myPicture));
}

OSErr NewPictureFromFileData(const void* bytes, std::size_t size, PicHandle* outPicture)
{
    if (!outPicture)
        return paramErr;
    *outPicture = nullptr;
    if (!bytes)
        return paramErr;
    const UInt8* data = static_cast<const UInt8*>(bytes);
    // Files normally begin with 512 bytes that belong to the application
    // that wrote them; pictures copied out of resources do not.
    OSErr err = pictureDataErr;
    for (std::size_t offset : { kFileHeaderSize, std::size_t(0) }) {
        if (size <= offset || !LooksLikePicture(data + offset, size - offset))
            continue;
        err = PlayPicture(data + offset, size - offset, nullptr, nullptr);
        if (err != noErr)
            continue;
        Handle h = nullptr;
        err = PtrToHand(data + offset, &h, static_cast<Size>(size - offset));
        if (err == noErr)
            *outPicture = reinterpret_cast<PicHandle>(h);
        return err;
    }
    return err;
}

OSErr ReadPictureFile(const std::string& path, PicHandle* outPicture)
{
    if (!outPicture)
        return paramErr;
    *outPicture = nullptr;
    // A picture handle holds at most 2 GB; the file may have its header besides.
    std::vector<char> bytes;
    switch (ReadWholeFile(path, kMaxPictureFileBytes, bytes)) {
    case 0:
        return NewPictureFromFileData(bytes.data(), bytes.size(), outPicture);
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case kNotARegularFile:
        return fnfErr; // no picture file there
    case EFBIG:
    case ENOMEM:
        return memFullErr;
    default:
        return ioErr;
    }
}

OSErr DecodePicture(PicHandle picture, std::vector<UInt32>& argb, int& width, int& height)
{
    argb.clear();
    width = height = 0;
    const UInt8* data = nullptr;
    std::size_t size = 0;
    if (!PictureBytes(picture, data, size))
        return nilHandleErr;
    PictHeader header;
    OSErr err = ReadPictHeader(data, size, header);
    if (err != noErr)
        return err;
    const int w = header.source.right - header.source.left;
    const int h = header.source.bottom - header.source.top;
    if (std::size_t(w) * std::size_t(h) > kPictMaxDecodedPixels)
        return memFullErr;
    try {
        PictCanvas canvas(header.source, w, h, 0, 0, w, h);
        err = PlayPicture(data, size, &canvas, nullptr);
        if (err != noErr)
            return err;
        argb.swap(canvas.Pixels());
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    width = w;
    height = h;
    return noErr;
}
