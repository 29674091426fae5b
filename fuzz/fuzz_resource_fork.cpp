// Resource-fork images: parsing, and a parsed fork written and read back
// unchanged.
#include "files/ResourceFork.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResourceFork fork;
    if (ResourceFork::Parse(data, size, fork) != noErr)
        return 0;
    std::vector<unsigned char> image;
    if (fork.Serialize(image) != noErr)
        return 0;
    ResourceFork again;
    if (ResourceFork::Parse(image, again) != noErr || again.entries.size() != fork.entries.size())
        __builtin_trap();
    for (std::size_t i = 0; i < fork.entries.size(); ++i) {
        const ResourceForkEntry& a = fork.entries[i];
        const ResourceForkEntry& b = again.entries[i];
        if (a.type != b.type || a.id != b.id || a.hasName != b.hasName || a.name != b.name || a.data != b.data)
            __builtin_trap();
    }
    return 0;
}
