/*
 * Turns a look number into its profile file name through a table kept in look order.
 */
#include "sittings/kodak/KodakLooks.h"

#include <iterator>

namespace {

// The profile files of looks 1-19.
constexpr const char* kLookProfiles[] = {
    "DCSB&WNormal.icm",
    "DCSB&WWratten25.icm",
    "DCSB&WWratten8.icm",
    "DCSHiContrast.icm",
    "DCSPortraitGrayscale.icm",
    "DCSPortraitHiColor.icm",
    "DCSPortraitHiColorHold.icm",
    "DCSPortraitLook.icm",
    "DCSPortraitLookRed.icm",
    "DCSProductGrayscale.icm",
    "DCSProductHiColor.icm",
    "DCSProductHiColorHold.icm",
    "DCSProductLook.icm",
    "DCSProductLookRed.icm",
    "DCSSepia1.icm",
    "DCSSepia2.icm",
    "DCSEventLook.icm",
    "DCSCommercialProductLook.icm",
    "DCSWeddingLook.icm",
};

} // namespace

CStr255_AC GetImageProfileName(long look)
{
    // Look 1 reads entry 0 and look 19 entry 18; 20 fails the test and reads entry 7, the default.
    // The table's size sets the upper limit.
    if (look < 1 || look > long(std::size(kLookProfiles)))
        look = kDefaultKodakLook;
    return CStr255_AC(kLookProfiles[look - 1]);
}
