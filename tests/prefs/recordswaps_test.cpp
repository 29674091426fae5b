#include "foundation/FileIdentity.h"
#include "prefs/RecordSwaps.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RecordSwaps, FolderSpecSwapsItsNumbersAndLeavesNamesAndReservedBytes)
{
    tFolderFSSpec spec;
    spec.vRefNum = -100;
    spec.parID = 0x01020304;
    spec.name = CStr63_AC("Images");
    spec.volName = CStr31_AC("Linux HD");
    spec.aliasID = 4505;
    spec.firstFlag = 1;
    spec.secondFlag = 2;
    spec.defaultName = CStr31_AC("CD Burn Folder");
    spec.reserved[0] = 0xAB;
    spec.reserved[221] = 0xCD;

    tFolderFSSpec stored = spec;
    swapFromHost_FolderFSSpec(stored, true);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&stored);
    EXPECT_EQ(vorltest::ToHex(bytes, 6), "FF 9C 01 02 03 04");
    EXPECT_EQ(vorltest::ToHex(bytes + 102, 6), "11 99 00 01 00 02");
    // Names and the reserved block travel as bytes.
    EXPECT_EQ(std::memcmp(bytes + 6, reinterpret_cast<const unsigned char*>(&spec) + 6, 96), 0);
    EXPECT_EQ(std::memcmp(bytes + 108, reinterpret_cast<const unsigned char*>(&spec) + 108, 254), 0);

    swapFromHost_FolderFSSpec(stored, true);
    EXPECT_EQ(std::memcmp(&stored, &spec, sizeof spec), 0);

    tFolderFSSpec untouched = spec;
    swapFromHost_FolderFSSpec(untouched, false);
    EXPECT_EQ(std::memcmp(&untouched, &spec, sizeof spec), 0);
}
