/*
 * Checks the stored byte layout of a folder record: the swap turns its numbers big-endian in
 * place, leaves the other bytes alone, undoes itself when repeated, and does nothing when its flag
 * is false.
 */
#include "foundation/FileIdentity.h"
#include "prefs/RecordSwaps.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RecordSwaps, FolderSpecSwapsItsNumbersAndLeavesNamesAndReservedBytes)
{
    tFolderFSSpec folder;
    folder.vRefNum = -100;
    folder.parID = 0x01020304;
    folder.name = CStr63_AC("Images");
    folder.volName = CStr31_AC("Linux HD");
    folder.aliasID = 4505;
    folder.firstFlag = 1;
    folder.secondFlag = 2;
    folder.defaultName = CStr31_AC("CD Burn Folder");
    folder.reserved[0] = 0xAB;
    folder.reserved[221] = 0xCD;

    tFolderFSSpec stored = folder;
    swapFromHost_FolderFSSpec(stored, true);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&stored);
    // As 16 bits -100 is FF9C, and parID follows at offset 2 without padding.
    EXPECT_EQ(vorltest::ToHex(bytes, 6), "FF 9C 01 02 03 04");
    // The names before it take 64 + 32 bytes, so aliasID lies at 6 + 96 = 102; 4505 is 0x1199.
    EXPECT_EQ(vorltest::ToHex(bytes + 102, 6), "11 99 00 01 00 02");
    // Names and the reserved block travel as bytes.
    EXPECT_EQ(std::memcmp(bytes + 6, reinterpret_cast<const unsigned char*>(&folder) + 6, 96), 0);
    EXPECT_EQ(std::memcmp(bytes + 108, reinterpret_cast<const unsigned char*>(&folder) + 108, 254), 0);

    swapFromHost_FolderFSSpec(stored, true);
    EXPECT_EQ(std::memcmp(&stored, &folder, sizeof folder), 0);

    tFolderFSSpec untouched = folder;
    swapFromHost_FolderFSSpec(untouched, false);
    EXPECT_EQ(std::memcmp(&untouched, &folder, sizeof folder), 0);
}
