// The white-balance window: the chosen picture fitted once, the layout laid
// over it with its sampling rectangle, and the window's own events.

#include "layout/TMyObject.h"
#include "layout/TWhiteBalanceWindow.h"

#include "app/ViewClassRegistration.h"
#include "base/CList_AC.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr short kWhiteBalanceTestWindow = 9727;

// Looks for the address in the window list without dereferencing it, so it may be asked about a
// window that has already closed.
bool IsOpen(const TWindow* window)
{
    const std::vector<TWindow*> list = GetWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

class WhiteBalanceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        // One fixed display of 1200 x 1040 makes the fitted sizes below independent of the machine
        // running the test.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1200, 1040) }; });
    }
    void TearDown() override
    {
        // A test may have closed the window itself, so it is closed here only while it is still
        // listed.
        if (window && IsOpen(window))
            window->Close();
        SetDisplayProvider(nullptr);
    }

    // Builds the window with the dialog answered by `answer`.
    void Build(const std::function<void(vorltest::FileDialogResponder&)>& answer)
    {
        // The responder is local, so the dialog has to be answered before Build returns. It is set
        // up before the window is made.
        vorltest::FileDialogResponder files;
        answer(files);
        window = dynamic_cast<TWhiteBalanceWindow*>(NewTemplateWindow(kWhiteBalanceTestWindow, nullptr));
        ASSERT_NE(window, nullptr);
        picture = dynamic_cast<TChooseImageView*>(window->FindSubView(kChooseImageViewID));
        layout = dynamic_cast<TWhiteBalanceView*>(window->FindSubView(kWhiteBalanceViewID));
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(layout, nullptr);
        // Read before Open, so a test can tell whether the scaled copy existed before the window
        // was shown.
        scaledBeforeOpening = picture->GetOffscreen(false);
        window->Open();
    }

    static CLongRect_AC Bounds(GWorldPtr world)
    {
        Rect r {};
        GetPortBounds(world, &r);
        return CLongRect_AC(r.left, r.top, r.right, r.bottom);
    }

    // A plain pointer, valid only while the window is open. The two views below are found inside
    // it and should not be used after it closes.
    TWhiteBalanceWindow* window { nullptr };
    TChooseImageView* picture { nullptr };
    TWhiteBalanceView* layout { nullptr };
    GWorldPtr scaledBeforeOpening { nullptr };
};

TEST_F(WhiteBalanceWindowTest, TheChosenImageIsFittedOnceAndTheLayoutLiesOverIt)
{
    // At 3000 x 2000 the width decides the fit: 1200 / 3000 = 0.4, and 2000 * 0.4 = 800 is within
    // the display's 1040.
    const std::string path = vorltest::TestRoot() + "/Wide.jpg";
    vorltest::WriteFileBytes(path, imagefixtures::MakeJPEG(3000, 2000));
    Build([&](vorltest::FileDialogResponder& files) { files.AnswerPath(path); });
    ASSERT_NE(picture->GetOffscreen(true), nullptr);
    // GetOffscreen(true) answers the picture at its full size, GetOffscreen(false) the copy scaled
    // for the window.
    EXPECT_EQ(Bounds(picture->GetOffscreen(true)), CLongRect_AC(0, 0, 3000, 2000));
    EXPECT_EQ(scaledBeforeOpening, nullptr) << "scaled at the first drawing";

    // Drawing is what creates the scaled copy, so it can be asked for only after this update.
    window->UpdateWindow();
    GWorldPtr scaled = picture->GetOffscreen(false);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(Bounds(scaled), CLongRect_AC(0, 0, 1200, 800));
    const CLongRect_AC shown = picture->GetPictureRect();
    EXPECT_EQ(shown.Width(), 1200);
    EXPECT_EQ(shown.Height(), 800);
    // The layout must cover just the fitted picture, with a page of the same size, so that a place
    // in the layout matches the same place in the picture.
    EXPECT_EQ(layout->GetFrame(), shown);
    EXPECT_EQ(layout->GetPageSize(), CLongPoint_AC(1200, 800));

    // A later size keeps the first copy.
    picture->SetFrame(CLongRect_AC(0, 0, 600, 500), true);
    // Draws again at the smaller size. The same pointer and the same 1200 x 800 bounds show that
    // no second copy was made.
    window->UpdateWindow();
    EXPECT_EQ(picture->GetOffscreen(false), scaled);
    EXPECT_EQ(Bounds(picture->GetOffscreen(false)), CLongRect_AC(0, 0, 1200, 800));
}

TEST_F(WhiteBalanceWindowTest, ACancelledDialogLeavesAnEmptyPictureWithTheRectangle)
{
    Build([](vorltest::FileDialogResponder& files) { files.AnswerCancel(); });
    window->UpdateWindow();
    EXPECT_EQ(picture->GetOffscreen(true), nullptr);
    EXPECT_EQ(picture->GetOffscreen(false), nullptr);

    TMyObject* area = layout->GetMyObject();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(layout->GetLayoutObjects()->GetSize(), 1);
    // The list counts from 1, so At(1) is its first and here its only object.
    EXPECT_EQ(layout->GetLayoutObjects()->At(1), static_cast<void*>(area));
    CLongRect_AC bounds;
    area->GetBounds(bounds);
    // Converts the rectangle in place from layout to view coordinates, where the sampling area is
    // a square of 200 from 150 to 350.
    layout->Real2ViewRect(bounds);
    EXPECT_EQ(bounds, CLongRect_AC(150, 150, 350, 350));
    EXPECT_NE(layout->GetInfoWindow(), nullptr);
    EXPECT_NE(layout->GetPageInfoWindow(), nullptr);
}

TEST_F(WhiteBalanceWindowTest, TestChangesNothingAndTheButtonClosesTheWindow)
{
    // Must exist before the button events, because the commands they post are run through it.
    TApplication application;
    Build([](vorltest::FileDialogResponder& files) { files.AnswerCancel(); });
    TMyObject* area = layout->GetMyObject();
    CLongRect_AC before;
    area->GetBounds(before);
    // The event alone is not enough to judge by. The posted commands are run first, then the
    // window, the area and its bounds are compared with what they were.
    window->DoEvent(mButtonHit, window->FindSubView(kWhiteBalanceTestID), nullptr);
    application.RunPostedCommands();
    ASSERT_TRUE(IsOpen(window));
    EXPECT_EQ(layout->GetMyObject(), area);
    CLongRect_AC after;
    area->GetBounds(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(layout->GetLayoutObjects()->GetSize(), 1);

    window->DoEvent(mButtonHit, window->FindSubView(kWhiteBalanceDoneID), nullptr);
    application.RunPostedCommands();
    EXPECT_FALSE(IsOpen(window));
    // The window is closed, so the pointer is cleared and TearDown leaves it alone.
    window = nullptr;
}

} // namespace
