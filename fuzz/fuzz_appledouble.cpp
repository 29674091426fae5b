// AppleDouble sidecar images: parsing, the entries this system reads, and a
// parsed sidecar written and read back with the same entries.
#include "files/AppleDouble.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AppleDouble sidecar;
    if (!AppleDouble::Parse(data, size, sidecar))
        return 0;
    unsigned char finderInfo[32];
    sidecar.GetFinderInfo(finderInfo);
    AppleDouble::FileDates dates;
    sidecar.GetFileDates(dates);
    const std::string comment = sidecar.GetComment();
    sidecar.IsEmpty();
    sidecar.HasAttributeBlock();

    const std::vector<unsigned char> image = sidecar.Serialize();
    AppleDouble again;
    if (!AppleDouble::Parse(image.data(), image.size(), again))
        __builtin_trap();
    unsigned char finderInfoAgain[32];
    again.GetFinderInfo(finderInfoAgain);
    if (std::memcmp(finderInfo, finderInfoAgain, 32) != 0 || again.GetComment() != comment
        || again.EntryIDs().size() != sidecar.EntryIDs().size())
        __builtin_trap();
    for (UInt32 id : sidecar.EntryIDs()) {
        const auto* a = sidecar.GetEntry(id);
        const auto* b = again.GetEntry(id);
        if (!a || !b || (id != AppleDouble::kFinderInfoID && *a != *b))
            __builtin_trap();
    }

    // Setting the Finder info keeps whatever follows it.
    finderInfo[0] ^= 0xFF;
    sidecar.SetFinderInfo(finderInfo);
    sidecar.Serialize();
    return 0;
}
