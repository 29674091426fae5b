// PICT bytes from memory (with or without the 512-byte file header): the
// checks of NewPictureFromFileData, the picture's information, its decoding
// at native size and its drawing into a small port.
#include "FuzzSupport.h"

#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    PicHandle pic = nullptr;
    if (NewPictureFromFileData(data, size, &pic) != noErr || !pic)
        return 0;

    Rect frame;
    QDGetPictureBounds(pic, &frame);
    PictInfo info;
    GetPictInfo(pic, &info, 0, 0, 0, 0);

    std::vector<UInt32> argb;
    int width = 0;
    int height = 0;
    if (DecodePicture(pic, argb, width, height) == noErr && argb.size() != std::size_t(width) * std::size_t(height))
        __builtin_trap();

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
