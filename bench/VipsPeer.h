#pragma once
// libvips in the benchmark's process, its operation cache off.

#include <vips/vips.h>

namespace bench {

// libvips started once; false when it cannot be.
inline bool StartVips()
{
    static const bool started = [] {
        if (VIPS_INIT("vorl-bench") != 0)
            return false;
        vips_cache_set_max(0);
        return true;
    }();
    return started;
}

// Computes `image` (when the call that made it succeeded: `made`) into
// memory of its own, as a program taking the pixels would, then releases
// the pixels and the image. True when the pixels were computed. The image
// is taken by reference: read after the call that made it, whatever the
// order in which the arguments are evaluated.
inline bool ComputeIntoMemory(bool made, VipsImage*& image)
{
    bool ok = made && image;
    if (ok) {
        size_t length = 0;
        void* pixels = vips_image_write_to_memory(image, &length);
        ok = pixels != nullptr;
        g_free(pixels);
    }
    if (image)
        g_object_unref(image);
    image = nullptr;
    return ok;
}

} // namespace bench
