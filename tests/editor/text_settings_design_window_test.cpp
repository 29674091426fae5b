// A text in a template's design window: a click opens its settings window
// with its text and style, and after Bold and Apply the design window shows
// the text bold, as a text made bold in the first place is drawn.

#include "editor/TDesignWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "layout/LayoutFile.h"
#include "layout/TLayoutView.h"
#include "layout/TTextObject.h"
#include "layout/TTextSettingsWindow.h"

#include "base/FixMath.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QImage>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

const CLongRect_AC kTextBounds(X2Fix(36), X2Fix(36), X2Fix(252), X2Fix(96));

class TextSettingsDesignWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        setCurrentLayoutVersion(0);
        fSavedProgress = gProgressIndicator;
        gProgressIndicator = new TMyProgressIndicator;
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    }
    void TearDown() override
    {
        for (TWindow* w : GetWindowList())
            if (dynamic_cast<TSettingsWindow*>(w))
                w->Close();
        delete gProgressIndicator;
        gProgressIndicator = fSavedProgress;
        SetDisplayProvider(nullptr);
        DeleteMenu(10);
        DeleteMenu(13);
    }

    static TDesignWindow* NewDesignWindow(short face, TTextObject** made)
    {
        auto* design = dynamic_cast<TDesignWindow*>(NewTemplateWindow(TDesignWindow::kTemplateViewID, nullptr));
        if (!design)
            return nullptr;
        TLayoutView* view = design->GetLayoutView();
        view->SetViewSize(CLongPoint_AC(576, 720));
        TTextObject* text = TTextObject::New(kTextBounds);
        text->fText = CStr255_AC("Bold");
        text->fTextInfo.size = 36;
        text->fTextInfo.face = face;
        view->AddObject(text);
        view->SetChanged(false);
        design->Show(true, true);
        design->UpdateWindow();
        if (made)
            *made = text;
        return design;
    }

    // The inside of the text's box on the window's surface, clear of the
    // selection's frame and handles.
    static QImage TextArea(TDesignWindow* design)
    {
        design->UpdateWindow();
        CLongRect_AC r(36 + 6, 36 + 6, 252 - 6, 96 - 6);
        design->GetLayoutView()->LocalToWindow(r);
        const QImage image = design->GetSurfaceImage();
        if (const char* dir = std::getenv("VORL_SCREENSHOTS"))
            image.save(QString::fromUtf8(dir) + "/text-settings-design-window.png");
        return image.copy(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
    }

    static void Click(TWindow* window, const char (&id)[5])
    {
        auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(MakeOSType(id)));
        ASSERT_NE(control, nullptr) << id;
        auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

private:
    TMyProgressIndicator* fSavedProgress { nullptr };
};

TEST_F(TextSettingsDesignWindowTest, ClickOpensTheWindowAndApplyShowsTheBoldText)
{
    // How the bold text looks when it is drawn bold from the start.
    TDesignWindow* reference = NewDesignWindow(1, nullptr);
    ASSERT_NE(reference, nullptr);
    const QImage bold = TextArea(reference);
    reference->GetLayoutView()->SetChanged(false);
    reference->Close();

    TTextObject* text = nullptr;
    TDesignWindow* design = NewDesignWindow(0, &text);
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    const QImage plain = TextArea(design);
    ASSERT_NE(plain, bold);

    view->SetCurrentTool(MakeOSType("mous"));
    TToolboxEvent click;
    click.fEventRecord.what = mouseDown;
    click.fClickCount = 1;
    CLongPoint_AC where(100, 60);
    view->DoMouseCommand(where, &click, CPoint_AC());
    auto* window = dynamic_cast<TTextSettingsWindow*>(FindWindowWithIdentifier(MakeOSType("text")));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetTextObject(), text);
    CStr255_AC shown;
    dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("txtf")))->GetText(shown);
    EXPECT_EQ(shown.ToUtf8(), "Bold");
    EXPECT_TRUE(dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("Plai")))->IsOn());
    EXPECT_FALSE(dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("Bold")))->IsOn());
    // At the top of the screen, beside the page info window at its right.
    EXPECT_EQ(window->GetFrame().top, 15);
    if (const char* dir = std::getenv("VORL_SCREENSHOTS")) {
        window->UpdateWindow();
        window->GetSurfaceImage().save(QString::fromUtf8(dir) + "/text-settings-window.png");
    }

    Click(window, "Bold");
    EXPECT_EQ(TextArea(design), plain); // nothing reaches the text before Apply
    Click(window, "appl");
    EXPECT_EQ(text->fTextInfo.face, 1);
    EXPECT_TRUE(view->IsChanged());
    EXPECT_EQ(TextArea(design), bold);

    view->SelectAll(false);
    view->SetChanged(false);
    design->Close();
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("text")), nullptr);
}

// With the application's menu bar along the top of the screen, the
// operator's click on the text opens its settings window below the bar,
// where nothing of the bar lies over it, on the screen and over none of the
// design window's floating windows (the object info, the object list).
TEST_F(TextSettingsDesignWindowTest, TheWindowOpensBelowTheApplicationsMenuBar)
{
    QMenuBar* bar = ShowApplicationMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    TTextObject* text = nullptr;
    TDesignWindow* design = NewDesignWindow(0, &text);
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    view->SetCurrentTool(MakeOSType("mous"));
    CLongPoint_AC where(100, 60);
    view->LocalToWindow(where);
    vorltest::DragInWindow(design, where, where, 1);
    FlushEvents(mDownMask | mUpMask, 0); // the release the click left queued

    auto* window = dynamic_cast<TTextSettingsWindow*>(FindWindowWithIdentifier(MakeOSType("text")));
    ASSERT_NE(window, nullptr) << "the click opened no settings window";
    EXPECT_EQ(window->GetTextObject(), text);
    const CLongRect_AC frame = window->GetFrame();
    EXPECT_GE(frame.top, bar->geometry().bottom() + 1) << "the window's top lies under the menu bar";
    EXPECT_FALSE(window->GetSurface()->geometry().intersects(bar->geometry()));
    EXPECT_GE(window->GetOuterFrame().top, bar->geometry().bottom() + 1) << "its title bar lies under the menu bar";
    EXPECT_TRUE(frame.left >= 0 && frame.right <= 1280 && frame.bottom <= 1024);
    int floating = 0;
    for (TWindow* other : GetWindowList())
        if (other != window && other->IsFloating() && other->IsShown()) {
            ++floating;
            EXPECT_FALSE(frame.Intersects(other->GetOuterFrame())) << other->GetTitle().ToUtf8();
        }
    EXPECT_GE(floating, 2) << "the object info and the object list are not shown";

    bar->hide();
    view->SelectAll(false);
    view->SetChanged(false);
    design->Close();
}

} // namespace
