/*
 * Turns typed values into bytes and back on top of the ReadBytes and WriteBytes of a concrete
 * stream. Numbers pass through StreamOrder, which converts them to the byte order the filter names
 * or leaves them in host order when no filter is set, so reader and writer must agree on it.
 * Booleans and strings are plain bytes and skip that step.
 */
#include "CStream_AC.h"

#include "ByteOrder.h"
#include "MacErrors.h"
#include "MacException_AC.h"
#include "StreamFilters.h"

#include <cstring>

namespace {

// Between host order and the stream's order; the conversion is its own
// inverse, so it serves reading and writing.
template <typename T>
T StreamOrder(T value, const CStreamFilter_AC* filter)
{
    if (!filter)
        return value;
    return filter->GetByteOrder() == std::endian::little ? HostToLittle(value) : HostToBig(value);
}

} // namespace

CStream_AC::CStream_AC() = default;
CStream_AC::~CStream_AC() = default;

void CStream_AC::SetFilter(std::unique_ptr<CStreamFilter_AC> filter) { fFilter = std::move(filter); }

void CStream_AC::WriteInteger(short value) { WriteUnsignedShort(static_cast<unsigned short>(value)); }

short CStream_AC::ReadInteger() { return static_cast<short>(ReadUnsignedShort()); }

// A long takes four bytes in the stream; where long is wider, the upper bits are dropped.
void CStream_AC::WriteLong(long value) { WriteUnsignedLong(static_cast<unsigned long>(value)); }

// The step through SInt32 restores the sign where long has 64 bits: stored FFFFFFFF reads as -1,
// not 4294967295.
long CStream_AC::ReadLong() { return static_cast<SInt32>(static_cast<UInt32>(ReadUnsignedLong())); }

void CStream_AC::WriteUnsignedShort(unsigned short value)
{
    UInt16 v = StreamOrder(value, fFilter.get());
    WriteBytes(&v, sizeof v);
}

unsigned short CStream_AC::ReadUnsignedShort()
{
    UInt16 v;
    ReadBytes(&v, sizeof v);
    return StreamOrder(v, fFilter.get());
}

void CStream_AC::WriteUnsignedLong(unsigned long value)
{
    UInt32 v = StreamOrder(static_cast<UInt32>(value), fFilter.get());
    WriteBytes(&v, sizeof v);
}

unsigned long CStream_AC::ReadUnsignedLong()
{
    UInt32 v;
    ReadBytes(&v, sizeof v);
    return StreamOrder(v, fFilter.get());
}

void CStream_AC::WriteFloat(float value)
{
    // Converted as an integer, since reversed bytes moved about as a float could be altered on the
    // way.
    UInt32 v = StreamOrder(FloatBits(value), fFilter.get());
    WriteBytes(&v, sizeof v);
}

float CStream_AC::ReadFloat()
{
    UInt32 v;
    ReadBytes(&v, sizeof v);
    return BitsToFloat(StreamOrder(v, fFilter.get()));
}

void CStream_AC::WriteDouble(double value)
{
    UInt64 v = StreamOrder(DoubleBits(value), fFilter.get());
    WriteBytes(&v, sizeof v);
}

double CStream_AC::ReadDouble()
{
    UInt64 v;
    ReadBytes(&v, sizeof v);
    return BitsToDouble(StreamOrder(v, fFilter.get()));
}

void CStream_AC::WriteBoolean(bool value)
{
    UInt8 v = value ? 1 : 0;
    WriteBytes(&v, 1);
}

bool CStream_AC::ReadBoolean()
{
    UInt8 v;
    ReadBytes(&v, 1);
    return v != 0;
}

void CStream_AC::WriteString(ConstStr255Param string)
{
    if (!string)
        Throw_AC(paramErr, "no string to write");
    // The length byte goes out with its characters; whatever lies after them in the buffer does
    // not.
    WriteBytes(string, 1 + long(string[0]));
}

void CStream_AC::ReadString(StringPtr string, short maxSize)
{
    if (!string || maxSize < 1)
        Throw_AC(paramErr, "no room for the string");
    const long start = GetPosition();
    UInt8 length;
    ReadBytes(&length, 1);
    // maxSize counts the length byte, so a field of 32 takes 31 characters. Going back to the
    // start lets the caller read the string again into a larger field.
    if (length >= maxSize) {
        SetPosition(start);
        Throw_AC(paramErr, "string longer than its field");
    }
    // Read into scratch first so that a short stream leaves the caller's
    // string as it was.
    unsigned char chars[255];
    try {
        ReadBytes(chars, length);
    } catch (...) {
        SetPosition(start);
        throw;
    }
    string[0] = length;
    std::memcpy(string + 1, chars, length);
}
