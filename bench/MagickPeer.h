#pragma once
// ImageMagick in the benchmark's process through MagickWand, on one thread,
// its memory limits raised to the machine's.

#include "BenchPeers.h"
#include "WarmPasses.h"

#include <wand/MagickWand.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace bench {

// The system's policy caps what the program may set, so a policy of the
// benchmark's own (in its scratch folder) comes first. Returns the limits in
// force, for the benchmark's label.
inline std::string StartMagick()
{
    static PeerFolder folder("bench_magick");
    static const std::string limits = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        const MagickSizeType memory = pages > 0 && pageSize > 0 ? MagickSizeType(pages) * MagickSizeType(pageSize)
                                                                : MagickSizeType(8) << 30;
        if (!folder.path.empty()) {
            const unsigned long long mb = (unsigned long long)(memory >> 20);
            std::ofstream policy(folder.path + "/policy.xml");
            policy << "<policymap>\n"
                   << "  <policy domain=\"resource\" name=\"memory\" value=\"" << mb << "MiB\"/>\n"
                   << "  <policy domain=\"resource\" name=\"map\" value=\"" << 2 * mb << "MiB\"/>\n"
                   << "  <policy domain=\"resource\" name=\"area\" value=\"" << mb << "MP\"/>\n"
                   << "  <policy domain=\"resource\" name=\"width\" value=\"1MP\"/>\n"
                   << "  <policy domain=\"resource\" name=\"height\" value=\"1MP\"/>\n"
                   << "</policymap>\n";
            if (policy)
                setenv("MAGICK_CONFIGURE_PATH", folder.path.c_str(), 1);
        }
        MagickWandGenesis();
        SetMagickResourceLimit(MemoryResource, memory);
        SetMagickResourceLimit(MapResource, 2 * memory);
        SetMagickResourceLimit(AreaResource, memory);
        SetMagickResourceLimit(ThreadResource, 1);
        char text[160];
        std::snprintf(text, sizeof text, "memory %llu MB, map %llu MB, area %llu Mpx, threads %llu",
                      (unsigned long long)(GetMagickResourceLimit(MemoryResource) >> 20),
                      (unsigned long long)(GetMagickResourceLimit(MapResource) >> 20),
                      (unsigned long long)(GetMagickResourceLimit(AreaResource) / 1000000),
                      (unsigned long long)GetMagickResourceLimit(ThreadResource));
        return std::string(text);
    }();
    return limits;
}

// MagickWand's pass (false when a step failed) timed after one untimed pass,
// its mean recorded as `name` and the limits in force as the label.
template <class Pass>
void TimeMagickPasses(benchmark::State& state, Pass pass, const char* name)
{
    const std::string limits = StartMagick();
    double total = 0;
    bool timed = false; // the first pass is not counted
    TimeWarmPasses(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = pass();
        if (timed)
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timed = true;
        return ok;
    }, "MagickWand failed");
    if (state.error_occurred())
        return;
    state.SetLabel(limits);
    Record(state, name, total);
}

} // namespace bench
