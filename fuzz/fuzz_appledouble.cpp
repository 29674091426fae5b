// AppleDouble sidecar images: parsing, the entries this system reads, and a
// parsed sidecar written and read back reading the same in every case.
#include "files/AppleDouble.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool SameDates(const AppleDouble::FileDates& a, const AppleDouble::FileDates& b)
{
    return a.creation == b.creation && a.modification == b.modification && a.backup == b.backup && a.access == b.access;
}

bool SameAttributes(const std::vector<AppleDouble::Attribute>& a, const std::vector<AppleDouble::Attribute>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].flags != b[i].flags || a[i].value != b[i].value)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AppleDouble sidecar;
    if (!AppleDouble::Parse(data, size, sidecar))
        return 0;
    unsigned char finderInfo[32];
    sidecar.GetFinderInfo(finderInfo);
    AppleDouble::FileDates dates;
    const bool hasDates = sidecar.GetFileDates(dates);
    const std::string comment = sidecar.GetComment();
    const std::vector<AppleDouble::Attribute> attributes = sidecar.Attributes();
    const bool hasBlock = sidecar.HasAttributeBlock();
    sidecar.IsEmpty();

    // Written and read back: the same Finder info, comment, dates,
    // attributes and resource fork, whether or not the ATTR block can be
    // followed.
    const std::vector<unsigned char> image = sidecar.Serialize();
    AppleDouble again;
    if (!AppleDouble::Parse(image.data(), image.size(), again))
        __builtin_trap();
    unsigned char finderInfoAgain[32];
    again.GetFinderInfo(finderInfoAgain);
    if (std::memcmp(finderInfo, finderInfoAgain, 32) != 0)
        __builtin_trap();
    AppleDouble::FileDates datesAgain;
    if (again.GetFileDates(datesAgain) != hasDates || !SameDates(dates, datesAgain))
        __builtin_trap();
    if (again.GetComment() != comment)
        __builtin_trap();
    if (!SameAttributes(attributes, again.Attributes()) || again.HasAttributeBlock() != hasBlock)
        __builtin_trap();
    const auto* fork = sidecar.GetEntry(AppleDouble::kResourceForkID);
    const auto* forkAgain = again.GetEntry(AppleDouble::kResourceForkID);
    if (bool(fork) != bool(forkAgain) || (fork && *fork != *forkAgain))
        __builtin_trap();
    // A second write gives the same file.
    if (again.Serialize() != image)
        __builtin_trap();

    // New dates join the attributes when the block can take them; the other
    // attributes keep their names, flags and values across the write.
    AppleDouble dated = again;
    AppleDouble::FileDates newDates;
    newDates.creation = 12345;
    if (dated.SetFileDates(newDates)) {
        const std::vector<unsigned char> datedImage = dated.Serialize();
        AppleDouble datedAgain;
        if (!AppleDouble::Parse(datedImage.data(), datedImage.size(), datedAgain) || !datedAgain.GetFileDates(datesAgain)
            || !SameDates(datesAgain, newDates) || !SameAttributes(dated.Attributes(), datedAgain.Attributes()))
            __builtin_trap();
    }

    // Setting the Finder info keeps whatever follows it.
    finderInfo[0] ^= 0xFF;
    sidecar.SetFinderInfo(finderInfo);
    sidecar.Serialize();
    return 0;
}
