// Offscreen cache files: the input is a cache file beside a graphic; it is
// read in the new form and in the older form with the dates it carries
// itself (so that a read goes on to the pixels), and a world it gives is
// drawn from and disposed of.
#include "FuzzSupport.h"

#include "imaging/CacheFiles.h"

#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include <filesystem>

namespace {

UInt32 Get32LE(const uint8_t* p)
{
    return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24;
}

void Use(GWorldPtr world)
{
    if (!world)
        return;
    if (PixMapHandle pixels = GetGWorldPixMap(world)) {
        LockPixels(pixels);
        UnlockPixels(pixels);
    }
    DisposeGWorld(world);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const std::string folder = vorlfuzz::Home() + "/cache";
    static const std::string path = folder + "/graphic.cach";
    static const bool made = [] {
        std::filesystem::create_directories(folder);
        return true;
    }();
    (void)made;

    vorlfuzz::WriteFile(path, data, size);
    FSSpec file {};
    if (PathToFSSpec(path, &file) != noErr)
        return 0;
    const long created = size >= 14 ? long(Get32LE(data + 6)) : 0;
    const long modified = size >= 14 ? long(Get32LE(data + 10)) : 0;
    CPoint_AC storedSize;
    Use(readOffscreenFromCacheFileNew(file, created, modified, storedSize));

    vorlfuzz::WriteFile(path, data, size); // the new form's reader deletes what is no cache
    const long oldCreated = size >= 8 ? long(Get32LE(data)) : 0;
    const long oldModified = size >= 8 ? long(Get32LE(data + 4)) : 0;
    Use(readOffscreenFromCacheFile(file, oldCreated, oldModified));
    vorlfuzz::RemoveFile(path);
    return 0;
}
