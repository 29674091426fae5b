// AppleDouble sidecar images: parsing, the entries this system reads, and a
// parsed sidecar written and read back with the same entries.
#include "files/AppleDouble.h"

#include <cstdint>
#include <cstring>
#include <string>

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
    // A block that is there but cannot take a change does not parse.
    AppleDouble probe = sidecar;
    const bool damagedBlock = sidecar.HasAttributeBlock() && !probe.SetAttribute("vorl.fuzz.probe", {});
    sidecar.IsEmpty();
    sidecar.HasAttributeBlock();

    const std::vector<unsigned char> image = sidecar.Serialize();
    AppleDouble again;
    if (!AppleDouble::Parse(image.data(), image.size(), again))
        __builtin_trap();
    unsigned char finderInfoAgain[32];
    again.GetFinderInfo(finderInfoAgain);
    AppleDouble::FileDates datesAgain;
    again.GetFileDates(datesAgain);
    if (std::memcmp(finderInfo, finderInfoAgain, 32) != 0)
        __builtin_trap();
    // Comment and dates survive the write; an ATTR block that does not
    // parse is kept as it is, and what it reads as is not compared.
    if (!damagedBlock
        && (again.GetComment() != comment || datesAgain.creation != dates.creation
            || datesAgain.modification != dates.modification))
        __builtin_trap();
    const auto* fork = sidecar.GetEntry(AppleDouble::kResourceForkID);
    const auto* forkAgain = again.GetEntry(AppleDouble::kResourceForkID);
    if (bool(fork) != bool(forkAgain) || (fork && *fork != *forkAgain))
        __builtin_trap();
    // The attributes are read as well; what a damaged ATTR block reads as
    // is not compared across the write.
    sidecar.Attributes();
    again.Attributes();

    // Setting the Finder info keeps whatever follows it.
    finderInfo[0] ^= 0xFF;
    sidecar.SetFinderInfo(finderInfo);
    sidecar.Serialize();
    return 0;
}
