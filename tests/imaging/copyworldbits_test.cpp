// Copying a world into a window: colours only, scaled into the rectangle.

#include "imaging/Offscreen.h"
#include "imaging/WorldHelpers.h"

#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace imagingtest;

TEST(CopyWorldBits, AWorldWhoseAlphaIsZeroShowsItsColoursInTheWindow)
{
    vorltest::EnsureQtApplication();
    TWindow window;
    window.SetFrame(CLongRect_AC(0, 0, 40, 30), false);
    window.Show(true, true);

    // 2 x 2 world, alpha 0 everywhere: red, green / blue, grey.
    GWorldPtr world = MakeWorld(2, 2);
    ASSERT_NE(world, nullptr);
    SetPixel(world, 0, 0, 0x00FF0000);
    SetPixel(world, 1, 0, 0x0000FF00);
    SetPixel(world, 0, 1, 0x000000FF);
    SetPixel(world, 1, 1, 0x00808080);

    Rect dst { 10, 10, 20, 30 }; // top, left, bottom, right: 20 x 10, scaled x10 and x5
    ASSERT_TRUE(CopyWorldBits(world, window.GetMacWindow(), &dst));
    window.Flush();
    const QImage shown = window.GetSurfaceImage();
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(29, 10), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(10, 19), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(29, 19), qRgb(128, 128, 128));
    EXPECT_EQ(shown.pixel(9, 10), qRgb(255, 255, 255)) << "outside the rectangle";
    EXPECT_EQ(shown.pixel(30, 20), qRgb(255, 255, 255));

    // Into a window srcCopy writes colour only: the port's alpha bytes stay.
    SetPixel(world, 0, 0, 0x80FF0000);
    ASSERT_TRUE(CopyWorldBits(world, window.GetMacWindow(), &dst));
    PixMapHandle pm = GetPortPixMap(window.GetMacWindow());
    const unsigned char* p = reinterpret_cast<unsigned char*>((*pm)->baseAddr) + 10 * (*pm)->rowBytes + 10 * 4;
    EXPECT_EQ(p[0], 0) << "alpha";
    EXPECT_EQ(p[1], 0xFF) << "red";
    DisposeGWorld(world);
}

TEST(CopyWorldBits, MissingWorldOrRectangleCopiesNothing)
{
    TWindow window;
    window.SetFrame(CLongRect_AC(0, 0, 10, 10), false);
    GWorldPtr world = MakeWorld(2, 2);
    EXPECT_FALSE(CopyWorldBits(world, window.GetMacWindow(), nullptr));
    DisposeGWorld(world);
}
