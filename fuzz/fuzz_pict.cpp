// PICT bytes from memory (with or without the 512-byte file header): the
// checks of NewPictureFromFileData, the picture's information, its decoding
// at native size and its drawing into a small port.
#include "FuzzSupport.h"

#include "graphics/PictFormat.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    PicHandle pic = nullptr;
    if (NewPictureFromFileData(data, size, &pic) != noErr || !pic)
        return 0;

    Rect frame;
    QDGetPictureBounds(pic, &frame);
    PictInfo info {};
    GetPictInfo(pic, &info, 0, 0, 0, 0);

    // Decoding at native size is tried for small pictures and for those over
    // the decoding limit (refused at once). Sizes in between are allowed
    // and merely slow under the sanitizers.
    const auto area = [](const Rect& r) {
        return std::size_t(std::max(0, r.right - r.left)) * std::size_t(std::max(0, r.bottom - r.top));
    };
    const std::size_t pixels = std::max(area(frame), area(info.sourceRect));
    if (pixels <= (std::size_t(1) << 20) || pixels > kPictMaxDecodedPixels) {
        std::vector<UInt32> argb;
        int width = 0;
        int height = 0;
        const OSErr err = DecodePicture(pic, argb, width, height);
        if (err == noErr && argb.size() != std::size_t(width) * std::size_t(height))
            __builtin_trap();
        if (err == noErr && std::size_t(width) * std::size_t(height) > kPictMaxDecodedPixels)
            __builtin_trap();
    }

    Rect bounds { 0, 0, 32, 32 };
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == noErr) {
        CGrafPtr oldPort = nullptr;
        GDHandle oldDevice = nullptr;
        GetGWorld(&oldPort, &oldDevice);
        SetGWorld(world, nullptr);
        DrawPicture(pic, &bounds);
        SetGWorld(oldPort, oldDevice);
        DisposeGWorld(world);
    }
    KillPicture(pic);
    return 0;
}
