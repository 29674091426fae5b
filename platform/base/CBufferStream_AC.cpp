/*
 * Gives sequential access to a memory block, either one the stream owns and can grow or the
 * caller's bytes, which it only reads. Reads and writes share fPosition, which stays between 0 and
 * fSize, and fBytes must be pointed at fOwnBlock again whenever that grows. Requests are checked
 * before the position moves.
 */
#include "CBufferStream_AC.h"

#include "MacErrors.h"
#include "MacException_AC.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// Grows (or makes) a block; a failed allocation is the Memory Manager's error.
void ResizeBlock(std::vector<unsigned char>& block, long size)
{
    try {
        block.resize(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        Throw_AC(memFullErr, "no memory for the stream");
    } catch (const std::length_error&) {
        Throw_AC(memFullErr, "no memory for the stream");
    }
}

} // namespace

CBufferStream_AC::CBufferStream_AC(long initialSize)
{
    if (initialSize < 0)
        Throw_AC(paramErr, "negative stream size");
    // The initial size counts as contents, not as spare room: that many zero bytes can be read
    // straight away.
    ResizeBlock(fOwnBlock, initialSize);
    fBytes = fOwnBlock.data();
    fSize = initialSize;
}

// The bytes are not copied, so they must outlive the stream. A null pointer is accepted with size
// 0.
CBufferStream_AC::CBufferStream_AC(const void* bytes, long size)
    : fBytes(static_cast<const unsigned char*>(bytes))
    , fSize(size)
    , fWritable(false)
{
    if (size < 0 || (size > 0 && !bytes))
        Throw_AC(paramErr, "no bytes to read");
}

CBufferStream_AC::~CBufferStream_AC() = default;

void CBufferStream_AC::ReadBytes(void* buffer, long count)
{
    if (count < 0 || (count > 0 && !buffer))
        Throw_AC(paramErr, "bad read request");
    // Comparing with the remainder cannot overflow as fPosition + count could: at position 8 of
    // 10, a count of 3 exceeds 2 and is refused.
    if (count > fSize - fPosition)
        Throw_AC(paramErr, "read past the end of the stream");
    if (count > 0)
        std::memcpy(buffer, fBytes + fPosition, static_cast<std::size_t>(count));
    fPosition += count;
}

void CBufferStream_AC::WriteBytes(const void* buffer, long count)
{
    if (!fWritable)
        Throw_AC(wrPermErr, "stream is read-only");
    if (count < 0 || (count > 0 && !buffer))
        Throw_AC(paramErr, "bad write request");
    if (count == 0)
        return;
    if (count > LONG_MAX - fPosition)
        Throw_AC(paramErr, "write too large");
    const long end = fPosition + count;
    std::vector<unsigned char> copy;
    if (end > fSize) {
        // The bytes may come from this very block, which growing moves.
        const auto* source = static_cast<const unsigned char*>(buffer);
        if (fSize > 0 && source >= fBytes && source < fBytes + fSize) {
            copy.assign(source, source + count);
            buffer = copy.data();
        }
        ResizeBlock(fOwnBlock, end);
        // Set only after the resize succeeded, so that a failed allocation leaves the stream's
        // size and pointer as they were.
        fSize = end;
        fBytes = fOwnBlock.data();
    }
    // Without growth the source may still overlap the target inside the block, hence memmove
    // rather than memcpy.
    std::memmove(fOwnBlock.data() + fPosition, buffer, static_cast<std::size_t>(count));
    fPosition = end;
}

void CBufferStream_AC::SetPosition(long position)
{
    // The end itself is allowed, so that a write can append there; going beyond it is refused, so
    // no gap can arise.
    if (position < 0 || position > fSize)
        Throw_AC(paramErr, "position outside the stream");
    fPosition = position;
}
