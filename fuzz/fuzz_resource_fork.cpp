// Resource-fork images: parsing, and a parsed fork written and read back
// with the same resources (a map that lists a type twice comes back with
// the type once, so resources are compared by type and id).
#include "files/ResourceFork.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace {

void SortByTypeAndID(std::vector<ResourceForkEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const ResourceForkEntry& a, const ResourceForkEntry& b) {
        return std::tie(a.type, a.id) < std::tie(b.type, b.id);
    });
}

} // namespace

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
    SortByTypeAndID(fork.entries);
    SortByTypeAndID(again.entries);
    for (std::size_t i = 0; i < fork.entries.size(); ++i) {
        const ResourceForkEntry& a = fork.entries[i];
        const ResourceForkEntry& b = again.entries[i];
        if (a.type != b.type || a.id != b.id || a.hasName != b.hasName || a.name != b.name || a.data != b.data
            || a.attributes != b.attributes)
            __builtin_trap();
    }
    return 0;
}
