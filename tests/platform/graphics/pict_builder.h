#pragma once
// Builds small pictures byte by byte for the picture reader's tests.

#include "base/MacMemory.h"
#include "graphics/Pictures.h"

#include <initializer_list>
#include <vector>

namespace picttest {

class PictBuilder {
public:
    // A version-2 picture with an extended header (source rectangle and
    // resolution), or a version-1 picture.
    static PictBuilder Extended(const Rect& frame, const Rect& source, Fixed res = 72 << 16)
    {
        PictBuilder b(2);
        b.U16(0).R(frame).U16(0x0011).U16(0x02FF).U16(0x0C00).U16(0xFFFE).U16(0).U32(UInt32(res)).U32(UInt32(res));
        b.R(source).U32(0);
        return b;
    }
    static PictBuilder Version2(const Rect& frame) { return Extended(frame, frame); }
    static PictBuilder Version1(const Rect& frame)
    {
        PictBuilder b(1);
        b.U16(0).R(frame).U8(0x11).U8(0x01);
        return b;
    }

    PictBuilder& U8(UInt8 v)
    {
        fBytes.push_back(v);
        return *this;
    }
    PictBuilder& U16(UInt16 v) { return U8(UInt8(v >> 8)).U8(UInt8(v)); }
    PictBuilder& U32(UInt32 v) { return U16(UInt16(v >> 16)).U16(UInt16(v)); }
    PictBuilder& R(const Rect& r) { return U16(UInt16(r.top)).U16(UInt16(r.left)).U16(UInt16(r.bottom)).U16(UInt16(r.right)); }
    PictBuilder& Bytes(const std::vector<UInt8>& bytes)
    {
        fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    PictBuilder& Bytes(std::initializer_list<UInt8> bytes) { return Bytes(std::vector<UInt8>(bytes)); }
    // An opcode: one byte in version 1, a word at an even offset in version 2.
    PictBuilder& Op(UInt16 op)
    {
        if (fVersion == 1)
            return U8(UInt8(op));
        if (fBytes.size() & 1)
            U8(0);
        return U16(op);
    }
    PictBuilder& RectRegion(const Rect& r) { return U16(10).R(r); }
    PictBuilder& Clip(const Rect& r) { return Op(0x0001).RectRegion(r); }
    PictBuilder& FgColor(UInt16 r, UInt16 g, UInt16 b) { return Op(0x001A).U16(r).U16(g).U16(b); }
    PictBuilder& FillRect(const Rect& r) { return Op(0x0034).R(r); }
    // A pixel-map record without its base address: rowBytes (flagged as a
    // pixel map), bounds and the rest of the fields.
    PictBuilder& PixMapRecord(UInt16 rowBytes, const Rect& bounds, UInt16 packType, UInt16 pixelType, UInt16 pixelSize,
        UInt16 cmpCount, UInt16 cmpSize)
    {
        U16(UInt16(0x8000 | rowBytes)).R(bounds).U16(0).U16(packType).U32(0).U32(72 << 16).U32(72 << 16);
        return U16(pixelType).U16(pixelSize).U16(cmpCount).U16(cmpSize).U32(0).U32(0).U32(0);
    }

    std::vector<UInt8> Finish()
    {
        Op(0x00FF);
        std::vector<UInt8> bytes = fBytes;
        bytes[0] = UInt8(bytes.size() >> 8);
        bytes[1] = UInt8(bytes.size());
        return bytes;
    }

    std::size_t Size() const { return fBytes.size(); }

private:
    explicit PictBuilder(int version)
        : fVersion(version)
    {
    }
    int fVersion;
    std::vector<UInt8> fBytes;
};

// A picture handle holding exactly these bytes (no checks).
inline PicHandle HandleOf(const std::vector<UInt8>& bytes)
{
    Handle h = nullptr;
    PtrToHand(bytes.data(), &h, Size(bytes.size()));
    return reinterpret_cast<PicHandle>(h);
}

// Decodes at the picture's native size; the pixels' red, green and blue.
struct Decoded {
    OSErr err { noErr };
    int width { 0 };
    int height { 0 };
    std::vector<UInt32> argb;
    UInt32 At(int x, int y) const { return argb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    UInt32 RGB(int x, int y) const { return At(x, y) & 0xFFFFFF; }
};
inline Decoded Decode(const std::vector<UInt8>& bytes)
{
    Decoded d;
    PicHandle pic = HandleOf(bytes);
    d.err = DecodePicture(pic, d.argb, d.width, d.height);
    KillPicture(pic);
    return d;
}

} // namespace picttest
