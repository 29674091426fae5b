/*
 * Exercises drawing helpers that act on the current QuickDraw port: its rectangle, the pen
 * patterns and the fitting of text into a box. The fixture makes a 32-bit world current for each
 * test and puts the previous port back before disposing it. The fitting routine returns nothing
 * here, so the tests set the port's text size and face, call it and read both back.
 */
#include "foundation/PortHelpers.h"

#include "support/TestEnvironment.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A world made current for the test and disposed afterwards.
class PortHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetGWorld(&fSavedPort, &fSavedDevice);
        // Rect takes top, left, bottom, right, so this is 100 wide and 40 high; CRect_AC takes
        // left and top first.
        Rect bounds = { 20, 10, 60, 110 };
        ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), 0);
        SetGWorld(world, nullptr);
    }
    void TearDown() override
    {
        // The saved port comes back first, so the world is not current when it is disposed.
        SetGWorld(fSavedPort, fSavedDevice);
        DisposeGWorld(world);
    }

    GWorldPtr world { nullptr };

private:
    CGrafPtr fSavedPort { nullptr };
    GDHandle fSavedDevice { nullptr };
};

bool SamePattern(const Pattern& a, const Pattern& b)
{
    return std::memcmp(a.pat, b.pat, sizeof a.pat) == 0;
}

TEST_F(PortHelpersTest, PortRectAndPatterns)
{
    EXPECT_EQ(myGetPortRect(world), CRect_AC(10, 20, 110, 60));

    Pattern black;
    Pattern gray;
    GetQDGlobalsBlack(&black);
    GetQDGlobalsGray(&gray);
    PenState pen;
    // Gray goes first because a new port's pen is already black, and black alone would prove
    // nothing.
    myGrayPattern();
    GetPenState(&pen);
    EXPECT_TRUE(SamePattern(pen.pnPat, gray));
    myBlackPattern();
    GetPenState(&pen);
    EXPECT_TRUE(SamePattern(pen.pnPat, black));

    waitForQDDone(); // drawing is synchronous: returns at once
}

TEST_F(PortHelpersTest, TextFitChangesNothingWhenTheTextFitsOrTheBoxIsTall)
{
    vorltest::EnsureQtApplication();
    TextSize(24);
    TextFace(bold);
    FontInfo info;
    GetFontInfo(&info);
    // The height of one line at the size and face set above, from which the two-line limit is
    // taken.
    const short line = static_cast<short>(info.ascent + info.descent + info.leading);
    ASSERT_GT(line, 0);
    const CStr255_AC text("A text that is rather long for its box");
    tTextInfo style;
    // Differs from the port's bold, so an unwanted change of face would show.
    style.face = italic;

    // Two lines high or more: nothing changes however narrow the box.
    myMakeTextFit(CRect_AC(0, 0, 10, static_cast<short>(2 * line)), text, 0, style);
    EXPECT_EQ(GetPortTextSize(world), 24);
    EXPECT_EQ(GetPortTextFace(world), bold);

    // Wide enough: nothing changes.
    myMakeTextFit(CRect_AC(0, 0, 30000, line), text, 0, style);
    EXPECT_EQ(GetPortTextSize(world), 24);
    EXPECT_EQ(GetPortTextFace(world), bold);
}

TEST_F(PortHelpersTest, TextFitCondensesAndShrinks)
{
    vorltest::EnsureQtApplication();
    const CStr255_AC text("A text that is rather long for its box");
    tTextInfo style;
    style.face = italic;
    // Measures with the port's current size and face, so both must be set before each call.
    auto width = [&] { return TextWidth(text.Bytes().data(), 0, text.Length()); };

    // A very narrow one-line box ends with the condensed face and size 5.
    TextSize(24);
    TextFace(normal);
    myMakeTextFit(CRect_AC(0, 0, 4, 10), text, 12, style);
    EXPECT_EQ(GetPortTextFace(world), italic | condense);
    // Shrinking stops at 5 even though the text is still wider than the 4 pixels.
    EXPECT_EQ(GetPortTextSize(world), 5);

    // A size of 0 counts as 15: the first size tried is 14.
    TextFace(italic | condense);
    TextSize(14);
    const short at14 = width();
    ASSERT_GT(at14, 0);
    // Back to a larger, plain setting, so that the result can only come from the fitting. The box
    // is exactly as wide as the text at 14, which counts as fitting.
    TextSize(24);
    TextFace(normal);
    myMakeTextFit(CRect_AC(0, 0, at14, 10), text, 0, style);
    EXPECT_EQ(GetPortTextFace(world), italic | condense);
    EXPECT_EQ(GetPortTextSize(world), 14);
}

} // namespace
