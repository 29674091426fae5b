#pragma once
// The order of one image, kept in the image's order file: exactly 50 slots,
// each a package number and how many of that package are ordered. Only
// quantities above 0 count as ordered. Orders are passed by the address of
// their first slot; the print request keeps the address, not a copy, while
// it prints.

#include "base/MacTypes.h"

#pragma pack(push, 2)
struct tStudentOrderStruct {
    SInt16 packageNumber { 0 };
    SInt16 quantity { 0 };
};
#pragma pack(pop)
static_assert(sizeof(tStudentOrderStruct) == 4);

inline constexpr short kStudentOrderSlots = 50;
