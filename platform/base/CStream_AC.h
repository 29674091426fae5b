#pragma once
// The framework's byte stream: a position in a block of bytes, raw reads and
// writes at that position, and typed items on top of them. Items are stored
// one after the other with no tags, lengths or alignment between them:
//
//   integer (WriteInteger)          2 bytes, signed
//   long (WriteLong)                4 bytes, signed
//   unsigned short / unsigned long  2 / 4 bytes
//   float (WriteFloat)              4 bytes, IEEE single precision
//   double (WriteDouble)            8 bytes, IEEE double precision
//   boolean (WriteBoolean)          1 byte, 0 or 1
//   string (WriteString)            1 length byte, then that many MacRoman bytes
//   raw block (WriteBytes)          the bytes as they lie in memory
//
// Numbers go through the attached byte-order filter (StreamFilters.h); a
// stream without a filter stores them in host order.
//
// A read that does not fit in the rest of the stream raises a
// CMacException_AC (paramErr for memory streams) and consumes nothing; a
// string whose length byte is not below the maximum size the reader gives
// for it raises paramErr the same way. Subclasses keep that promise in
// ReadBytes: all `count` bytes, or an exception and no move.

#include "MacTypes.h"

#include <memory>

class CStreamFilter_AC;

class CStream_AC {
public:
    CStream_AC();
    CStream_AC(const CStream_AC&) = delete;
    CStream_AC& operator=(const CStream_AC&) = delete;
    virtual ~CStream_AC();

    // Raw bytes at the current position; the position moves past them.
    virtual void ReadBytes(void* buffer, long count) = 0;
    virtual void WriteBytes(const void* buffer, long count) = 0;

    virtual long GetPosition() const = 0;
    // 0 to GetSize(); any other position raises paramErr.
    virtual void SetPosition(long position) = 0;
    virtual long GetSize() const = 0;

    // The stream owns its filter; nullptr removes it (host order again).
    void SetFilter(std::unique_ptr<CStreamFilter_AC> filter);
    CStreamFilter_AC* GetFilter() const { return fFilter.get(); }

    void WriteInteger(short value);
    short ReadInteger();
    void WriteLong(long value); // the low 32 bits
    long ReadLong();
    void WriteUnsignedShort(unsigned short value);
    unsigned short ReadUnsignedShort();
    void WriteUnsignedLong(unsigned long value); // the low 32 bits
    unsigned long ReadUnsignedLong();
    void WriteFloat(float value);
    float ReadFloat();
    void WriteDouble(double value);
    double ReadDouble();
    void WriteBoolean(bool value);
    bool ReadBoolean(); // any byte but 0 reads as true

    // Writes the length byte and that many characters of a length-prefixed string.
    void WriteString(ConstStr255Param string);
    // Reads a length-prefixed string into `string`, a buffer of `maxSize`
    // bytes including the length byte (32 for a field of 31 characters).
    void ReadString(StringPtr string, short maxSize);

private:
    std::unique_ptr<CStreamFilter_AC> fFilter;
};
