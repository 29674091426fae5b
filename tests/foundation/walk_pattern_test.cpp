// Marching ants: the walking patterns after start-up, one step, and the
// return to the start after eight steps.

#include "foundation/WalkPattern.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Bytes = std::array<unsigned, 8>;

Bytes Of(const Pattern& p)
{
    Bytes b {};
    for (int i = 0; i < 8; ++i)
        b[i] = p.pat[i];
    return b;
}

} // namespace

TEST(WalkPattern, StartsStepsAndComesBackAfterEightSteps)
{
    InitUWalkPattern();
    EXPECT_EQ(Of(gSelectionAnts), (Bytes { 0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87 }));
    EXPECT_EQ(Of(gWalkSelectionAnts), (Bytes { 0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44 }));
    EXPECT_EQ(Of(gFeedBackAnts), (Bytes { 0x77, 0xDD, 0xBB, 0xEE, 0x77, 0xDD, 0xBB, 0xEE }));
    EXPECT_EQ(Of(gWalkFeedBackAnts), (Bytes { 0xCC, 0x33, 0x66, 0x99, 0xCC, 0x33, 0x66, 0x99 }));
    const Pattern start[4] = { gSelectionAnts, gWalkSelectionAnts, gFeedBackAnts, gWalkFeedBackAnts };

    RotateAnts();
    EXPECT_EQ(Of(gSelectionAnts), (Bytes { 0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87, 0x0F }));
    EXPECT_EQ(Of(gWalkSelectionAnts), (Bytes { 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88 }));
    // Drawing the new walking pattern in exclusive-or over the old outline
    // leaves the new one.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(BXOR(start[0].pat[i], gWalkSelectionAnts.pat[i]), gSelectionAnts.pat[i]) << i;

    for (int step = 1; step < 8; ++step)
        RotateAnts();
    EXPECT_EQ(Of(gSelectionAnts), Of(start[0]));
    EXPECT_EQ(Of(gWalkSelectionAnts), Of(start[1]));
    EXPECT_EQ(Of(gFeedBackAnts), Of(start[2]));
    EXPECT_EQ(Of(gWalkFeedBackAnts), Of(start[3]));
    EXPECT_EQ(ROLB(0x81), 0x03);
    EXPECT_EQ(RORB(0x81), 0xC0);
}
