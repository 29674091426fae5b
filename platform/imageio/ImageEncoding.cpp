// The encoders' shared output and their dispatch by format.

#include "imageio/ImageEncoding.h"

#include "base/MacErrors.h"
#include "files/Files.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// 262144 bytes; also the size from which a block bypasses the buffer.
constexpr std::size_t kBufferSize = std::size_t(1) << 18;

} // namespace

EncoderOutput::EncoderOutput(int fd)
    : fFd(fd)
{
    fBuffer.reserve(kBufferSize);
}

// Bytes reach the file in call order: with 200000 buffered, 100000 more would pass 262144, so the
// buffer is flushed first and the new bytes are then buffered.
bool EncoderOutput::Write(const void* data, std::size_t size)
{
    if (fErrno != 0)
        return false;
    const auto* p = static_cast<const UInt8*>(data);
    if (fBuffer.size() + size > kBufferSize && !Flush())
        return false;
    // The buffer is empty here for such a size, since anything waiting would have forced the flush
    // above.
    if (size >= kBufferSize) {
        // Large blocks go straight to the file.
        while (size > 0) {
            const ssize_t n = ::write(fFd, p, size);
            if (n < 0) {
                // An interrupted call is repeated; a short write carries on from where it stopped.
                if (errno == EINTR)
                    continue;
                fErrno = errno;
                return false;
            }
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    fBuffer.insert(fBuffer.end(), p, p + size);
    return true;
}

// No destructor does this, so an encoder that uses Write must flush before it returns or the last
// bytes are lost. After a failure it refuses to write more.
bool EncoderOutput::Flush()
{
    if (fErrno != 0)
        return false;
    const UInt8* p = fBuffer.data();
    std::size_t size = fBuffer.size();
    while (size > 0) {
        const ssize_t n = ::write(fFd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fErrno = errno;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    fBuffer.clear();
    return true;
}

OSErr EncoderOutput::Error() const
{
    // The error that happened: a full disk, a write-protected volume, no
    // permission, a device failing its writes.
    return ErrnoToOSErr(fErrno);
}

OSErr EncodeImage(const EncodeSource& source, const EncodeRequest& request, int fd)
{
    // Rows may be padded but not short: 100 pixels need at least 400 bytes.
    if (!source.base || source.width <= 0 || source.height <= 0 || source.rowBytes < std::size_t(source.width) * 4
        || fd < 0)
        return paramErr;
    EncoderOutput output(fd);
    // Encoders may let a failed allocation throw; it becomes an error code here.
    try {
        switch (request.format) {
        case ImageFormat::kJPEG:
            return EncodeJPEG(source, request, output);
        case ImageFormat::kPNG:
            return EncodePNG(source, request, output);
        case ImageFormat::kTIFF:
            return EncodeTIFF(source, request, output);
        case ImageFormat::kPSD:
            return EncodePSD(source, request, output);
        case ImageFormat::kTGA:
            return EncodeTGA(source, request, output);
        default:
            return paramErr;
        }
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
}
