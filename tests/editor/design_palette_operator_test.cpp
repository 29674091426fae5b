// The layout editor's tool palette as the operator sees it: no companion
// window of the design window (page info, object info, object list) lies
// over a tool button, where it would take the operator's click.

#include "editor/TDesignWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "layout/TLayoutView.h"

#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/TitleStrip.h"
#include "framework/Window.h"

#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

std::string Code(IDType id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((static_cast<unsigned long>(id) >> shift) & 0xFF);
    return text;
}

class DesignPaletteOperatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        fSavedProgress = gProgressIndicator;
        gProgressIndicator = new TMyProgressIndicator;
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fApp = std::make_unique<TApplication>();
        fDesign = dynamic_cast<TDesignWindow*>(NewTemplateWindow(TDesignWindow::kTemplateViewID, nullptr));
        ASSERT_NE(fDesign, nullptr);
        fView = fDesign->GetLayoutView();
        ASSERT_NE(fView, nullptr);
        fView->SetViewSize(CLongPoint_AC(576, 720));
        fView->SetChanged(false);
        fDesign->Show(true, true);
        fView->ShowLayoutInfo(); // the page info window, as the editor opens it
        fDesign->UpdateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (fDesign)
            fDesign->Close();
        fApp.reset();
        delete gProgressIndicator;
        gProgressIndicator = fSavedProgress;
        SetDisplayProvider(nullptr);
        DeleteMenu(10);
        DeleteMenu(13);
    }

    // A point of a view (its own coordinates) on the window's surface.
    QPoint OnSurface(TView* view, CLongPoint_AC local) const
    {
        view->LocalToWindow(local);
        return QPoint(int(local.h), int(local.v) + SurfaceContentTop(fDesign));
    }
    TMyProgressIndicator* fSavedProgress { nullptr };
    std::unique_ptr<TApplication> fApp;
    TDesignWindow* fDesign { nullptr };
    TLayoutView* fView { nullptr };
};

TEST_F(DesignPaletteOperatorTest, NoWindowLiesOverAToolButton)
{
    QWidget* surface = fDesign->GetSurface();
    for (TView* tool : fDesign->FindSubView(Id("prim"))->GetSubViews()) {
        const CLongPoint_AC size = tool->GetSize();
        const QRect button(surface->mapToGlobal(OnSurface(tool, CLongPoint_AC(0, 0))), QSize(int(size.h), int(size.v)));
        for (TWindow* window : GetWindowList()) {
            if (window == fDesign || !window->IsShown())
                break; // the windows behind the design window
            QWidget* other = window->GetSurface();
            EXPECT_FALSE(other && other->isVisible() && other->geometry().intersects(button))
                << Code(tool->GetIdentifier()) << " lies under '" << Code(window->GetIdentifier()) << "'";
        }
    }
}

// A quick click on T makes the text tool the layout view's tool, and the
// palette shows it: T is drawn chosen, the arrow no longer.
TEST_F(DesignPaletteOperatorTest, AQuickClickOnTMakesItTheToolAndShowsIt)
{
    TView* text = fDesign->FindSubView(Id("text"));
    TView* arrow = fDesign->FindSubView(Id("mous"));
    ASSERT_TRUE(text && arrow);
    const auto drawn = [this](TView* tool) {
        fDesign->UpdateWindow();
        const QPoint at = OnSurface(tool, CLongPoint_AC(0, 0));
        const CLongPoint_AC size = tool->GetSize();
        return fDesign->GetSurfaceImage().copy(at.x(), at.y() - SurfaceContentTop(fDesign), int(size.h), int(size.v));
    };
    const QImage textBefore = drawn(text), arrowBefore = drawn(arrow);
    ASSERT_EQ(fView->GetCurrentTool(), Id("mous"));

    CLongPoint_AC where(17, 17);
    text->LocalToWindow(where);
    vorltest::DragInWindow(fDesign, where, where, 1);
    FlushEvents(mDownMask | mUpMask, 0); // the release the click left queued

    EXPECT_EQ(fView->GetCurrentTool(), Id("text"));
    EXPECT_TRUE(drawn(text) != textBefore) << "T does not show that it is chosen";
    EXPECT_TRUE(drawn(arrow) != arrowBefore) << "the arrow still shows that it is chosen";
}

} // namespace
