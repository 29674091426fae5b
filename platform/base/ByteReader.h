#pragma once
// The one reader of outside bytes (files, sidecars, resources, records from
// other programs): big-endian numbers and byte runs read from a span, each
// read checked against its end. A read that does not fit fails, reads
// nothing and leaves the position where it was; the reader remembers that a
// read failed, so a parser may read a whole record and check once.
//
// Two ways of reading: at the position (read_..., which move it) and at an
// offset from the start of the span (..._at and get_..., which do not).

#include "ByteOrder.h"

#include <cstddef>
#include <span>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const unsigned char* data, std::size_t size)
        : fData(size ? data : nullptr)
        , fSize(data ? size : 0)
    {
    }
    explicit ByteReader(std::span<const unsigned char> bytes)
        : ByteReader(bytes.data(), bytes.size())
    {
    }

    std::size_t size() const { return fSize; }
    std::size_t position() const { return fPosition; }
    std::size_t remaining() const { return fSize - fPosition; }
    const unsigned char* data() const { return fData; }
    // True once any read, skip or seek did not fit.
    bool failed() const { return fFailed; }

    // True when [offset, offset + length) lies inside the span (no overflow).
    bool fits(std::size_t offset, std::size_t length) const { return offset <= fSize && length <= fSize - offset; }

    bool seek(std::size_t offset)
    {
        if (offset > fSize)
            return fail();
        fPosition = offset;
        return true;
    }
    bool skip(std::size_t count)
    {
        if (count > remaining())
            return fail();
        fPosition += count;
        return true;
    }

    bool read_u8(UInt8& value) { return advance(u8_at(fPosition, value), 1); }
    bool read_u16be(UInt16& value) { return advance(u16be_at(fPosition, value), 2); }
    bool read_u24be(UInt32& value) { return advance(u24be_at(fPosition, value), 3); }
    bool read_u32be(UInt32& value) { return advance(u32be_at(fPosition, value), 4); }
    bool read_s16be(SInt16& value) { return advance(s16be_at(fPosition, value), 2); }
    bool read_s32be(SInt32& value) { return advance(s32be_at(fPosition, value), 4); }
    // `count` bytes copied out, or viewed in place.
    bool read_bytes(void* out, std::size_t count) { return advance(bytes_at(fPosition, out, count), count); }
    bool read_span(std::size_t count, std::span<const unsigned char>& out) { return advance(span_at(fPosition, count, out), count); }

    bool u8_at(std::size_t offset, UInt8& value) const
    {
        value = 0;
        if (!fits(offset, 1))
            return fail();
        value = fData[offset];
        return true;
    }
    bool u16be_at(std::size_t offset, UInt16& value) const
    {
        value = 0;
        if (!fits(offset, 2))
            return fail();
        value = ReadBE16(fData + offset);
        return true;
    }
    bool u24be_at(std::size_t offset, UInt32& value) const
    {
        value = 0;
        if (!fits(offset, 3))
            return fail();
        value = (UInt32(fData[offset]) << 16) | (UInt32(fData[offset + 1]) << 8) | UInt32(fData[offset + 2]);
        return true;
    }
    bool u32be_at(std::size_t offset, UInt32& value) const
    {
        value = 0;
        if (!fits(offset, 4))
            return fail();
        value = ReadBE32(fData + offset);
        return true;
    }
    bool s16be_at(std::size_t offset, SInt16& value) const
    {
        UInt16 u = 0;
        const bool ok = u16be_at(offset, u);
        value = SInt16(u);
        return ok;
    }
    bool s32be_at(std::size_t offset, SInt32& value) const
    {
        UInt32 u = 0;
        const bool ok = u32be_at(offset, u);
        value = SInt32(u);
        return ok;
    }
    bool bytes_at(std::size_t offset, void* out, std::size_t count) const
    {
        if (!fits(offset, count))
            return fail();
        if (count)
            std::memcpy(out, fData + offset, count);
        return true;
    }
    bool span_at(std::size_t offset, std::size_t count, std::span<const unsigned char>& out) const
    {
        out = {};
        if (!fits(offset, count))
            return fail();
        if (count)
            out = std::span<const unsigned char>(fData + offset, count);
        return true;
    }
    // The same as values, 0 for a read that does not fit (failed() tells).
    UInt8 get_u8(std::size_t offset) const
    {
        UInt8 v = 0;
        u8_at(offset, v);
        return v;
    }
    UInt16 get_u16be(std::size_t offset) const
    {
        UInt16 v = 0;
        u16be_at(offset, v);
        return v;
    }
    UInt32 get_u24be(std::size_t offset) const
    {
        UInt32 v = 0;
        u24be_at(offset, v);
        return v;
    }
    UInt32 get_u32be(std::size_t offset) const
    {
        UInt32 v = 0;
        u32be_at(offset, v);
        return v;
    }

    // A reader over [offset, offset + length) of this one.
    bool sub(std::size_t offset, std::size_t length, ByteReader& out) const
    {
        out = ByteReader();
        if (!fits(offset, length))
            return fail();
        out = ByteReader(fData ? fData + offset : nullptr, length);
        return true;
    }

private:
    bool fail() const
    {
        fFailed = true;
        return false;
    }
    bool advance(bool ok, std::size_t count)
    {
        if (ok)
            fPosition += count;
        return ok;
    }

    const unsigned char* fData { nullptr };
    std::size_t fSize { 0 };
    std::size_t fPosition { 0 };
    mutable bool fFailed { false };
};
