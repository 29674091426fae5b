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

} // namespace bench
