// The object list window beside a template's design window: made with the
// layout view, shown and hidden with the design window, opened again from
// the 'pocl' pop-up, and what it shows on screen.

#include "editor/TDesignWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObjectListView.h"
#include "layout/TLayoutView.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"

#include "base/FixMath.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Takes edges in whole points, not a width and height, and converts each to fixed point:
// Points(36, 36, 288, 360) is 252 points wide and 324 high.
CLongRect_AC Points(int left, int top, int right, int bottom)
{
    return CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom));
}

// The array bound of 5 admits exactly four characters plus the terminating null, so a code of
// another length does not compile.
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

class ObjectListWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        setCurrentLayoutVersion(0);
        // Saved before the global is replaced, so that TearDown can hand the same indicator back
        // to later tests.
        fSavedProgress = gProgressIndicator;
        gProgressIndicator = new TMyProgressIndicator;
        // One fixed 1280 x 1024 display makes the result independent of the screens of the machine
        // that runs the test.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    }
    void TearDown() override
    {
        // Frees the indicator made in SetUp; this has to come before the assignment, which drops
        // the last pointer to it.
        delete gProgressIndicator;
        gProgressIndicator = fSavedProgress;
        SetDisplayProvider(nullptr);
        DeleteMenu(10);
        DeleteMenu(13);
    }

private:
    TMyProgressIndicator* fSavedProgress { nullptr };
};

TEST_F(ObjectListWindowTest, ShowsTheRowsOfTheDesignWindowsLayoutAndReopensFromItsPopup)
{
    auto* design = dynamic_cast<TDesignWindow*>(NewTemplateWindow(TDesignWindow::kTemplateViewID, nullptr));
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    view->SetViewSize(CLongPoint_AC(576, 720));
    // The order of adding matters below: the stamp goes in last and is expected in row 1. The
    // three rectangles do not overlap.
    view->AddObject(TImageObject::New(Points(36, 36, 288, 360)));
    TTextObject* text = TTextObject::New(Points(36, 400, 288, 436));
    text->fText = CStr255_AC("Class of 2026");
    view->AddObject(text);
    TStampObject* stamp = TStampObject::New(Points(36, 460, 288, 496));
    stamp->fNumber = 3;
    view->AddObject(stamp);

    TWindow* listWindow = view->GetObjectListWindow();
    ASSERT_NE(listWindow, nullptr);
    // The cast gives null both for a missing 'layo' view and for one of another type, so the next
    // assertion covers both.
    auto* list = dynamic_cast<TLayoutObjectListView*>(listWindow->FindSubView(Id("layo")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetObjectList(), view->GetLayoutObjects());
    EXPECT_EQ(list->GetLayoutView(), view);

    design->Show(true, true);
    EXPECT_TRUE(listWindow->IsShown()) << "shown with the design window";
    // Both windows are updated before the surface is grabbed, since the pixel counts below need
    // drawn content.
    design->UpdateWindow();
    listWindow->UpdateWindow();
    const QImage image = listWindow->GetSurfaceImage();
    image.save(QString::fromStdString(vorltest::TestRoot() + "/object-list-window.png"));
    // When set, the variable names a path for a second copy of the picture.
    if (const char* keep = std::getenv("OBJECT_LIST_SCREENSHOT"))
        image.save(QString::fromUtf8(keep));

    // Fatal on a mismatch, because the checks below address rows 1 to 3 directly.
    ASSERT_EQ(list->GetNumberOfRows(), 3);
    EXPECT_EQ(list->GetText(GridCell { 1, 3 }).ToUtf8().substr(0, 5), "File ") << "the stamp on top";
    EXPECT_EQ(list->GetText(GridCell { 1, 3 }).ToUtf8().back(), 'A') << "named after image A";
    // Every row shows a picture and a label.
    const qreal scale = image.devicePixelRatio();
    for (short row = 1; row <= 3; ++row) {
        for (short column : { 1, 3 }) {
            CLongRect_AC r = list->GetCellRect(GridCell { row, column });
            // Changes r in place, from the list's coordinates to those of the window, which the
            // image shares apart from its scale.
            list->LocalToWindow(r);
            int dark = 0;
            // Samples one pixel per window unit: at a ratio of 2, h = 10 and v = 20 read pixel
            // (20, 40). Each gray value under 140 adds one.
            for (long v = r.top; v < r.bottom; ++v)
                for (long h = r.left; h < r.right; ++h)
                    dark += qGray(image.pixel(int(h * scale), int(v * scale))) < 140;
            EXPECT_GT(dark, 10) << "row " << row << ", column " << column;
        }
    }

    // Hidden with the design window; item 5 of 'pocl' opens it again.
    design->Show(false, false);
    EXPECT_FALSE(listWindow->IsShown());
    design->Show(true, false);
    // Its close box hides it; it stays the view's.
    TWindowEvent close;
    close.kind = kEventWindowClose;
    listWindow->HandleWindowEvent(nullptr, close);
    EXPECT_FALSE(listWindow->IsShown());
    // Compares pointers only, and stops the test before listWindow is used again if the view has
    // let go of it.
    ASSERT_EQ(view->GetObjectListWindow(), listWindow);
    const std::vector<TWindow*> windows = GetWindowList();
    EXPECT_NE(std::find(windows.begin(), windows.end(), listWindow), windows.end()) << "not freed";
    auto* popup = dynamic_cast<TPopup*>(design->FindSubView(Id("pocl")));
    ASSERT_NE(popup, nullptr);
    // The item is set first, then the hit is sent by hand, as if the operator had chosen it.
    popup->SetCurrentItem(5, false);
    design->DoEvent(mPopupHit, popup, nullptr);
    EXPECT_TRUE(listWindow->IsShown());

    // Cleared so that the objects added above do not count as unsaved changes when the window
    // closes.
    view->SetChanged(false);
    design->Close();
}

} // namespace
