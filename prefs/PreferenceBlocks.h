#pragma once
// The container of every preference block, shared by the store's group and
// family functions: a little-endian buffer stream of the key's initial size
// on the way out, a read stream over the stored bytes on the way in, with
// the key's short-block rule around the owner's reader.

#include "prefs/PreferenceKeys.h"

#include "base/CBufferStream_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"

#include <QByteArray>

#include <cstring>
#include <memory>

// The block: the whole buffer, max(initialSize, end of the last item) bytes.
template <typename Write>
QByteArray MakePreferenceBlock(long initialSize, Write&& write)
{
    CBufferStream_AC stream(initialSize);
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    write(static_cast<CStream_AC*>(&stream));
    return QByteArray(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

// Reads `block` in place. With the zeroed rule `record` (of `recordSize`
// bytes) is cleared first; with the kept and zeroed rules a block that ends
// early ends the reading quietly; with the error rule paramErr leaves here.
template <typename Read>
void ReadPreferenceBlock(const QByteArray& block, tShortBlock rule, void* record, std::size_t recordSize, Read&& read)
{
    if (rule == tShortBlock::kZeroed && record)
        std::memset(record, 0, recordSize);
    CBufferStream_AC stream(block.constData(), block.size());
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    try {
        read(static_cast<CStream_AC*>(&stream));
    } catch (const CMacException_AC& e) {
        if (rule == tShortBlock::kError || e.GetError() != paramErr)
            throw;
    }
}

// Runs a writer object's reads; a value that ends early, or a string longer
// than its field (both paramErr), ends the reading at that item without a
// report: the items read keep their new values, the later fields their old.
template <typename Read>
void ReadUntilFirstError(Read&& read)
{
    try {
        read();
    } catch (const CMacException_AC& e) {
        if (e.GetError() != paramErr)
            throw;
    }
}

// A stored 64-byte name field holds at most 63 characters; a longer length
// byte (damaged or foreign bytes) reads as an empty name, so nothing reads
// past the field.
inline void DropBadName(unsigned char* name)
{
    if (name[0] > 63)
        std::memset(name, 0, 64);
}
