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
    if (std::memcmp(finderInfo, finderInfoAgain, 32) != 0 || again.GetComment() != comment
        || datesAgain.creation != dates.creation || datesAgain.modification != dates.modification)
        __builtin_trap();
    const auto* fork = sidecar.GetEntry(AppleDouble::kResourceForkID);
    const auto* forkAgain = again.GetEntry(AppleDouble::kResourceForkID);
    if (bool(fork) != bool(forkAgain) || (fork && *fork != *forkAgain))
        __builtin_trap();
    const std::vector<AppleDouble::Attribute> attributes = sidecar.Attributes();
    const std::vector<AppleDouble::Attribute> attributesAgain = again.Attributes();
    // Every attribute comes back; older entries may come back as attributes
    // of their own, holding the entry's bytes.
    auto find = [](const std::vector<AppleDouble::Attribute>& list, const std::string& name) {
        for (const AppleDouble::Attribute& a : list)
            if (a.name == name)
                return &a;
        return static_cast<const AppleDouble::Attribute*>(nullptr);
    };
    for (const AppleDouble::Attribute& a : attributes) {
        const AppleDouble::Attribute* b = find(attributesAgain, a.name);
        if (!b || b->value != a.value)
            __builtin_trap();
    }
    const std::string prefix = AppleDouble::kEntryAttributePrefix;
    for (const AppleDouble::Attribute& b : attributesAgain) {
        if (find(attributes, b.name))
            continue;
        if (b.name.compare(0, prefix.size(), prefix) != 0)
            __builtin_trap();
        const auto* entry = sidecar.GetEntry(UInt32(std::stoul(b.name.substr(prefix.size()))));
        if (!entry || *entry != b.value)
            __builtin_trap();
    }

    // Setting the Finder info keeps whatever follows it.
    finderInfo[0] ^= 0xFF;
    sidecar.SetFinderInfo(finderInfo);
    sidecar.Serialize();
    return 0;
}
