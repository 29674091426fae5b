#pragma once
// What the tests of the graphic objects (file overlay, transparent overlay,
// group photo) share: named file specifications, big-endian record bytes
// built by hand, one record read through the layout file's classes and an
// object's record written back, and pages of one colour.

#include "layout/LayoutFile.h"
#include "layout/TLayoutObject.h"

#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"

#include "base/CBufferStream_AC.h"
#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace graphicrecordtest {

// An FSSpec of `name` only (volume and folder -999).
inline FSSpec NamedSpec(const std::string& name)
{
    FSSpec file { -999, -999, {} };
    file.name[0] = UInt8(name.size());
    std::memcpy(file.name + 1, name.data(), name.size());
    return file;
}

inline std::string NameOf(const FSSpec& file)
{
    return std::string(reinterpret_cast<const char*>(file.name + 1), file.name[0]);
}

// `value` as `size` big-endian bytes at `at`.
inline void PutBig(std::vector<unsigned char>& bytes, std::size_t at, UInt32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = UInt8(value >> (8 * (size - 1 - i)));
}

// `text` as a length-prefixed string at `at`.
inline void PutPascal(std::vector<unsigned char>& bytes, std::size_t at, const std::string& text)
{
    bytes[at] = UInt8(text.size());
    std::memcpy(bytes.data() + at + 1, text.data(), text.size());
}

// The object of one record (class id, tag, length, descriptor); null when
// the record gives none.
inline std::unique_ptr<TLayoutObject> ReadOneRecord(const std::vector<unsigned char>& record)
{
    CBufferStream_AC in;
    in.WriteBytes(record.data(), long(record.size()));
    in.SetPosition(0);
    std::vector<std::unique_ptr<TLayoutObject>> read;
    ReadLayoutRecords(&in, 1, [&read](TLayoutObject* object) { read.emplace_back(object); });
    return read.size() == 1 ? std::move(read[0]) : nullptr;
}

// The record the object writes.
inline std::vector<unsigned char> WrittenRecord(TLayoutObject& object)
{
    CBufferStream_AC out;
    object.WriteToNew(&out);
    return std::vector<unsigned char>(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

// A new 32-bit world of `width` x `height` in one host-order ARGB colour.
inline GWorldPtr FilledWorld(int width, int height, UInt32 colour)
{
    Rect bounds { 0, 0, short(height), short(width) };
    GWorldPtr world = myNewGWorld(&bounds);
    PixelWorldAccess access(world);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            storePixel(pixelRow(access.info(), y) + x, colour);
    return world;
}

} // namespace graphicrecordtest
