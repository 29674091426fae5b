#pragma once
// The writing half of the codec registry: one encoder per format the
// exporters write (JPEG through libjpeg-turbo, TIFF through libtiff, PNG
// through libpng, Photoshop and TARGA in our own code), each reading 32-bit
// pixels in a world's memory order and writing into an open, seekable file
// (the temporary file of an atomic replacement) from its start.

#include "imageio/ImageCodecs.h"

#include <cmath>
#include <cstddef>
#include <vector>

// The pixels to write: `height` rows of `width` pixels, `rowBytes` apart,
// each pixel the bytes alpha, red, green, blue.
struct EncodeSource {
    const UInt8* base { nullptr };
    std::size_t rowBytes { 0 };
    int width { 0 };
    int height { 0 };
};

struct EncodeRequest {
    ImageFormat format { ImageFormat::kUnknown };
    // PNG and Photoshop: the alpha byte becomes a fourth channel. JPEG, TIFF
    // and TARGA always write colour only.
    bool withAlpha { false };
    int jpegQuality { 75 }; // libjpeg's scale, 1 to 100
    int tiffCompression { 1 }; // TIFF: 1 none, 5 LZW (any other value: none)
    double xDpi { 72 };     // written where the format has a place for it
    double yDpi { 72 };
};

// Buffered writes into a descriptor. The first failing write (or seek) is
// kept: `Error()` names it (dskFulErr for a full disk, wPrErr for a
// write-protected volume, afpAccessDenied without permission, ioErr for a
// device failing its writes).
class EncoderOutput {
public:
    explicit EncoderOutput(int fd);
    EncoderOutput(const EncoderOutput&) = delete;
    EncoderOutput& operator=(const EncoderOutput&) = delete;

    bool Write(const void* data, std::size_t size);
    bool Flush();
    int fd() const { return fFd; }
    bool Failed() const { return fErrno != 0; }
    void SetFailed(int error) { fErrno = error; }
    OSErr Error() const;

private:
    int fFd;
    int fErrno { 0 };
    std::vector<UInt8> fBuffer;
};

// Writes the image in request.format: noErr, paramErr for a format no encoder
// writes or a size the format cannot hold, memFullErr, or the output's error.
OSErr EncodeImage(const EncodeSource& source, const EncodeRequest& request, int fd);

OSErr EncodeJPEG(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output);
OSErr EncodePNG(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output);
OSErr EncodeTIFF(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output);
OSErr EncodePSD(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output);
OSErr EncodeTGA(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output);

// A resolution as 16.16 fixed point (72 for one that is not positive).
inline UInt32 FixedDpi(double dpi)
{
    if (!(dpi > 0) || dpi > 32767)
        dpi = 72;
    return static_cast<UInt32>(std::lround(dpi * 65536.0));
}
