// Offscreen pictures: a world fitted into the view, enlarged through a
// linear resample (directly when printing), shrunk with one copy; the worlds
// a view shares with its copies are disposed once, whichever goes first.

#include "imaging/OffscreenPicture.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "imaging/Offscreen.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A world whose left half is black and right half white.
GWorldPtr HalfBlackWorld(short width, short height)
{
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = myNewGWorld(&bounds);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    const Rect left { 0, 0, height, short(width / 2) };
    ForeColor(blackColor);
    PaintRect(&left);
    SetGWorld(savedPort, savedDevice);
    return world;
}

struct OffscreenPictureTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fWindow = std::make_unique<TWindow>();
        fWindow->SetFrame(CLongRect_AC(0, 0, 400, 300), false);
        fView = new TOffscreenPicture;
        fView->SetFrame(CLongRect_AC(0, 0, 400, 300), false);
        fWindow->AddSubView(fView);
        fWindow->Show(true, true);
    }

    QImage Drawn()
    {
        fView->ForceRedraw();
        fWindow->UpdateWindow();
        return QDPortToQImage(fWindow->GetMacWindow());
    }

    // Grey levels strictly between black and white along row `y` of the
    // drawn picture.
    static int InBetweenPixels(const QImage& image, int y)
    {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGreen(image.pixel(x, y));
            count += g > 20 && g < 235;
        }
        return count;
    }

    std::unique_ptr<TWindow> fWindow;
    TOffscreenPicture* fView { nullptr };
};

TEST_F(OffscreenPictureTest, SmallWorldIsEnlargedLinearlyUnlessPrinting)
{
    fView->SetOffscreen(HalfBlackWorld(100, 100));
    const QImage screen = Drawn();
    ASSERT_NE(fView->GetScaledCopy(), nullptr);
    Rect copyBounds;
    GetPortBounds(fView->GetScaledCopy(), &copyBounds);
    EXPECT_EQ(copyBounds.right - copyBounds.left, 300);
    EXPECT_EQ(copyBounds.bottom - copyBounds.top, 300);
    // 300 x 300 at left 50: white margin, black from 50, white to 349.
    EXPECT_EQ(qGreen(screen.pixel(49, 150)), 255);
    EXPECT_EQ(qGreen(screen.pixel(50, 150)), 0);
    EXPECT_EQ(qGreen(screen.pixel(349, 150)), 255);
    EXPECT_GT(InBetweenPixels(screen, 150), 0); // the linear ramp at the edge

    fView->SetDrawForPrinting(true);
    const QImage print = Drawn();
    EXPECT_EQ(qGreen(print.pixel(49, 150)), 255);
    EXPECT_EQ(qGreen(print.pixel(50, 150)), 0);
    EXPECT_EQ(qGreen(print.pixel(199, 150)), 0);
    EXPECT_EQ(qGreen(print.pixel(200, 150)), 255);
    EXPECT_EQ(InBetweenPixels(print, 150), 0); // QuickDraw's own scaling
}

TEST_F(OffscreenPictureTest, LargeWorldIsShrunkDirectly)
{
    fView->SetOffscreen(HalfBlackWorld(4000, 3000));
    const QImage screen = Drawn();
    EXPECT_EQ(fView->GetScaledCopy(), nullptr);
    EXPECT_EQ(qGreen(screen.pixel(0, 150)), 0);
    EXPECT_EQ(qGreen(screen.pixel(399, 150)), 255);
    EXPECT_EQ(qGreen(screen.pixel(199, 299)), 0);
}

TEST_F(OffscreenPictureTest, CloneAndOriginalGoInEitherOrder)
{
    for (bool originalFirst : { true, false }) {
        SCOPED_TRACE(originalFirst);
        auto* original = new TOffscreenPicture;
        GWorldPtr world = HalfBlackWorld(20, 20);
        original->SetOffscreen(world);
        TOffscreenPicture* clone = original->Clone();
        EXPECT_EQ(clone->GetOffscreen(), world);
        delete (originalFirst ? original : clone);
        EXPECT_TRUE(QDIsValidPort(world)); // the other one still shows it
        delete (originalFirst ? clone : original);
        EXPECT_FALSE(QDIsValidPort(world));
    }
}

TEST_F(OffscreenPictureTest, BorrowedWorldOutlivesTheViewOwnedOneDoesNot)
{
    GWorldPtr kept = HalfBlackWorld(20, 20);
    GWorldPtr owned = HalfBlackWorld(20, 20);
    GWorldPtr other = HalfBlackWorld(10, 10);
    {
        TOffscreenPicture borrower;
        borrower.SetDoDisposeOffscreen(false);
        borrower.SetOffscreen(kept);
        // A second world replaces a borrowed one without disposing it.
        borrower.SetOffscreen(other);
        EXPECT_TRUE(QDIsValidPort(kept));
        borrower.SetOffscreen(kept);
    }
    EXPECT_TRUE(QDIsValidPort(kept));
    myDisposeGWorld(kept, false);
    myDisposeGWorld(other, false);
    {
        TOffscreenPicture owner;
        owner.SetOffscreen(owned);
        owner.SetOffscreen(nullptr); // the owned world goes at once
        EXPECT_FALSE(QDIsValidPort(owned));
    }
}

} // namespace
