/*
 * Supplies layout records in two forms, as bytes put together by hand and as objects of the layout
 * classes, and converts between them. A record is a 44-byte frame (version, tag, 32 zero bytes,
 * length) followed by its descriptor. Reading back puts a header before the record and runs the
 * layout reader; writing goes through the object's own method.
 */
#include "support/LayoutFileFixtures.h"

#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/LayoutFile.h"
#include "layout/TLayoutObject.h"

#include "base/ByteOrder.h"
#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vorltest {

std::string Zeros(std::size_t count)
{
    return std::string(2 * count, '0');
}

// The length 0x1A8 is 424: 32 bytes of bounds and inches, 128 zeros, 8 bytes of colour and flag,
// 256 zeros.
const std::string kBackColorRecordHex = "0000044D" "626B636F" + Zeros(32) + "000001A8"
    "00000000" "00000000" "02D00000" "02400000"          // bounds, 16.16
    "00000000" "00000000" "41000000" "41200000"          // 0, 0, 8.0, 10.0 inches
    + Zeros(128) + "FFFF" "0000" "8000" "0001" + Zeros(256);

// The bounds run top, left, bottom, right, but the inches run left, top, width, height: 72 points
// give 1.0 and 36 give 0.5.
const std::string kAttributeRecordHex = "0000044D" "61747472" + Zeros(32) + "000002A4"
    "00240000" "00480000" "006C0000" "00900000"
    "3F800000" "3F000000" "3F800000" "3F800000"          // 1.0, 0.5, 1.0, 1.0 inches
    + Zeros(128) + "0001" "0000" "0000" "0001" + Zeros(508);

TBackColorObject* PageBackground()
{
    TBackColorObject* object = TBackColorObject::New(CLongRect_AC(0, 0, Long2Fix(576), Long2Fix(720)));
    object->fColor = CRGBColor_AC(65535, 0, 32768);
    object->fNotpFlag = 1;
    return object;
}

TAttributeObject* CroppingAttributes()
{
    // The rectangle takes left, top, right, bottom, unlike the stored order.
    TAttributeObject* object = TAttributeObject::New(CLongRect_AC(Long2Fix(72), Long2Fix(36), Long2Fix(144), Long2Fix(108)));
    object->fCKResizeMethod = 1;
    object->fSaveOriginalAsIs = 1;
    return object;
}

void Append(Bytes& to, const Bytes& more)
{
    // The two must be different vectors, since insert may not take a range from its own container.
    to.insert(to.end(), more.begin(), more.end());
}

void PutBE32(Bytes& b, std::size_t at, UInt32 v)
{
    WriteBE32(b.data() + at, v);
}

Bytes LayoutHeader(SInt32 version, SInt32 count, bool withMM)
{
    Bytes b = FromHex(std::string("717669") + (withMM ? "4D4D" : "") + "00000000" "000002D0" "00000240"
                      "41000000" "41200000" "012C" "00000000");
    const std::size_t at = withMM ? 5 : 3;
    PutBE32(b, at, UInt32(version));
    // The count follows the version, height, width, two floats and the 2-byte dpi: 4 + 4 + 4 + 4 +
    // 4 + 2 = 22.
    PutBE32(b, at + 22, UInt32(count));
    return b;
}

// The length is written as given and not compared with the descriptor, so a test can make them
// disagree.
Bytes LayoutRecord(OSType tag, SInt32 version, UInt32 length, const Bytes& descriptor)
{
    Bytes b(44, 0);
    PutBE32(b, 0, UInt32(version));
    PutBE32(b, 4, tag);
    PutBE32(b, 40, length);
    Append(b, descriptor);
    return b;
}

Bytes LayoutRecord(OSType tag, SInt32 version, const Bytes& descriptor)
{
    return LayoutRecord(tag, version, UInt32(descriptor.size()), descriptor);
}

TLayoutObject* ReadBackRecord(const Bytes& record)
{
    Bytes file = LayoutHeader(1103, 1);
    file.insert(file.end(), record.begin(), record.end());
    CBufferStream_AC stream(file.data(), long(file.size()));
    CList_AC list;
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_EQ(checkIfNewLayoutFileAddToList(&stream, &list), kLayoutFileRead);
    EXPECT_EQ(list.GetSize(), 1);
    return list.GetSize() == 1 ? static_cast<TLayoutObject*>(list.At(1)) : nullptr;
}

Bytes WrittenRecord(TLayoutObject& object)
{
    CBufferStream_AC stream;
    object.WriteToNew(&stream);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

} // namespace vorltest
