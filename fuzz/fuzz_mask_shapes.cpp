// Mask shapes in image files: the input is stored as the junk mask and as
// the exclusion mask resource of an image ('Pref' 5011 and 5012, in its
// resource fork), which are then read and rendered into offscreens at two
// scales, as keying does.
#include "FuzzSupport.h"

#include "chromakey/JunkMasks.h"

#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Resources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/KeyedArchive.h"

#include <filesystem>

namespace {

constexpr OSType kPref = MakeOSType("Pref");

// Puts the bytes into the image's resource fork as the 'Pref' resource with this id, replacing one
// already there. Each call opens and closes the fork itself, so the readers later find the
// finished file.
void Store(const FSSpec& image, short id, const uint8_t* data, size_t size)
{
    FSSpec imageSpec = image;
    // The result is not looked at, since on the second call the fork already exists; the open
    // below decides whether to go on.
    FSpCreateResFile(&imageSpec, MakeOSType("VORL"), MakeOSType("JPEG"), 0);
    const SInt16 ref = FSpOpenResFile(&imageSpec, fsRdWrPerm);
    if (ref <= 0)
        return;
    if (Handle old = Get1Resource(kPref, id)) {
        // RemoveResource only detaches the handle from the resource map, so its memory must be
        // disposed of separately.
        RemoveResource(old);
        DisposeHandle(old);
    }
    Handle h = nullptr;
    if (PtrToHand(data, &h, Size(size)) == noErr && h) {
        AddResource(h, kPref, id, CStr255_AC("mask"));
        // Once added, the handle belongs to the resource file and closing the file releases it.
        // Only after a failed add is it still ours to dispose of.
        if (ResError() != noErr)
            DisposeHandle(h);
    }
    CloseResFile(ref);
}

GWorldPtr NewWorld(short width, short height)
{
    GWorldPtr world = nullptr;
    // A Rect is ordered top, left, bottom, right, so height comes before width: NewWorld(64, 48)
    // gives { 0, 0, 48, 64 }.
    const Rect bounds { 0, 0, height, width };
    return NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == noErr ? world : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const std::string folder = vorlfuzz::Home() + "/masks";
    static const std::string path = folder + "/IMG_0001.JPG";
    static const bool made = [] {
        std::filesystem::create_directories(folder);
        return true;
    }();
    (void)made;
    vorlfuzz::WriteFile(path, reinterpret_cast<const uint8_t*>("\xFF\xD8\xFF\xD9"), 4);
    FSSpec image {};
    if (PathToFSSpec(path, &image) != noErr)
        return 0;
    Store(image, kJunkMaskResourceID, data, size);
    Store(image, kExclusionMaskResourceID, data, size);

    ArchivedObject shapes;
    readMaskShapeList(image, kJunkMaskResourceID, shapes);
    if (GWorldPtr world = NewWorld(64, 48)) {
        // At 0.37 the 64 by 48 world scales to 23.68 by 17.76, so fractional sizes are reached as
        // well as whole ones.
        for (float scale : { 1.0f, 0.37f }) {
            if (GWorldPtr mask = getNewJunkMaskOffscreen(world, image, scale))
                DisposeGWorld(mask);
            copyJunkMaskToAlphaChannelOffscreen(world, image, scale);
            copyExclusionMaskToOffscreen(world, image, scale);
        }
        DisposeGWorld(world);
    }
    vorlfuzz::RemoveFile(path);
    // The sidecar carries the resource fork; left behind, it would hand this input's masks to the
    // next one.
    vorlfuzz::RemoveFile(folder + "/._IMG_0001.JPG");
    return 0;
}
