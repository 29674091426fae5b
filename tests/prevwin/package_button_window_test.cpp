// The package-button window 'pabu' of the preview window: its Window menu's
// item (command 1213, dimmed on the drag-and-drop page) opens it from its
// view resource or brings it to the front, kiosk mode makes it at set-up, the
// modes show and hide it, and it goes with the preview window.

#include "PreviewWindowFixture.h"

#include "preview/TPackageButtonView.h"

#include "framework/Controls.h"

#include <string>

namespace {

using namespace prevwintest;

constexpr IDType kButtonWindow = MakeOSType("pabu");

int ButtonWindows()
{
    int count = 0;
    for (TWindow* open : GetWindowList())
        count += open->GetIdentifier() == kButtonWindow;
    return count;
}

TEST_F(PreviewWindowTest, PackageButtonCommandOpensItsViewOrBringsTheOpenOneForward)
{
    struct Case {
        short halfSize;
        short lastButton; // the buttons of its view
    };
    for (const Case c : { Case { 1, 6 }, Case { 0, 10 } }) {
        SCOPED_TRACE(c.halfSize);
        // The closed window read the preferences back: set them each time.
        preview->enableKioskMode = 0;
        preview->halfSizeThumbnailWindow = c.halfSize;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(FindWindowWithIdentifier(kButtonWindow), nullptr) << "outside kiosk mode only the command makes it";
        std::string why;
        ASSERT_TRUE(ChooseFromMenuBar(cPackageButtonWindow, &why)) << why;
        TWindow* buttons = FindWindowWithIdentifier(kButtonWindow);
        ASSERT_NE(buttons, nullptr);
        EXPECT_TRUE(buttons->IsShown());
        EXPECT_NE(buttons->FindSubView(TPackageButtonView::ButtonID(c.lastButton)), nullptr) << c.halfSize;
        EXPECT_EQ(buttons->FindSubView(TPackageButtonView::ButtonID(c.lastButton + 1)), nullptr) << c.halfSize;
        // Again: the same window, shown and in front.
        buttons->Show(false, true);
        ASSERT_TRUE(ChooseFromMenuBar(cPackageButtonWindow, &why)) << why;
        EXPECT_EQ(ButtonWindows(), 1);
        EXPECT_TRUE(buttons->IsShown());
        EXPECT_EQ(GetWindowList().front(), buttons);
        window->Close();
        window = nullptr;
        EXPECT_EQ(FindWindowWithIdentifier(kButtonWindow), nullptr) << "freed with the preview window";
    }

    // On the drag-and-drop page (mode 3) the item is dimmed.
    preview->enableKioskMode = 0;
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(3, true);
    std::string why;
    EXPECT_FALSE(ChooseFromMenuBar(cPackageButtonWindow, &why));
    EXPECT_EQ(why, "the menu item is not enabled");
    EXPECT_EQ(FindWindowWithIdentifier(kButtonWindow), nullptr);
    window->DoModeChange(1, true);
    EXPECT_TRUE(ChooseFromMenuBar(cPackageButtonWindow, &why)) << why;
    EXPECT_NE(FindWindowWithIdentifier(kButtonWindow), nullptr);
}

TEST_F(PreviewWindowTest, KioskModeMakesThePackageButtonsAndTheModesShowAndHideThem)
{
    preview->enableKioskMode = 1;
    preview->halfSizeThumbnailWindow = 1;
    UseScreen(1024, 768);
    ASSERT_NE(Open(), nullptr);
    TWindow* buttons = FindWindowWithIdentifier(kButtonWindow);
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->IsShown()) << "the start-up mode 1 shows it";
    window->DoModeChange(2, false);
    EXPECT_FALSE(buttons->IsShown());
    window->DoModeChange(4, false);
    EXPECT_TRUE(buttons->IsShown());
    window->Close();
    window = nullptr;
    EXPECT_EQ(FindWindowWithIdentifier(kButtonWindow), nullptr);

    // On a wide screen mode 2 shows it too.
    UseScreen(1440, 900);
    preview->enableKioskMode = 1;
    preview->halfSizeThumbnailWindow = 1;
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(2, false);
    ASSERT_NE(FindWindowWithIdentifier(kButtonWindow), nullptr);
    EXPECT_TRUE(FindWindowWithIdentifier(kButtonWindow)->IsShown());
}

} // namespace
