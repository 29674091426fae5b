// The preview window's button bar (view resource 1401): it follows its master
// window's width, places the page popup 'rset' at the right end or out of
// sight below the strip, the folder text 'fold' left of it, and centres
// 'ssss' in the strip; without a master window or without a subview the
// steps that need it are skipped.

#include "app/ViewClassRegistration.h"
#include "preview/TTestWindowBarView.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CLongRect_AC Rect(long left, long top, long width, long height)
{
    return CLongRect_AC(left, top, left + width, top + height);
}

std::string Text(const CLongRect_AC& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x"
        + std::to_string(r.bottom - r.top);
}

struct WindowBar : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        window.reset(NewTemplateWindow(9760, nullptr)); // 800 wide
        ASSERT_NE(window, nullptr);
        bar = dynamic_cast<TTestWindowBarView*>(DoCreateViews(nullptr, window.get(), kTestWindowBarViewID));
        ASSERT_NE(bar, nullptr);
    }
    TView* Sub(const char (&id)[5]) const { return bar->FindSubView(MakeOSType(id)); }
    CLongRect_AC Frame(const char (&id)[5]) const { return Sub(id)->GetFrame(); }

    std::unique_ptr<TWindow> window;
    TTestWindowBarView* bar { nullptr };
};

TEST_F(WindowBar, FollowsTheMasterWindowWithAndWithoutTheResetPopup)
{
    EXPECT_EQ(bar->GetIdentifier(), MakeOSType("wbar"));
    EXPECT_EQ(bar->GetMasterWindow(), nullptr);
    EXPECT_FALSE(bar->GetDoShowRSET());
    ASSERT_NE(Sub("shad"), nullptr);
    const long resetWidth = Frame("rset").GetSize().h;
    const long folderWidth = Frame("fold").GetSize().h;
    const CLongPoint_AC centred = Frame("ssss").GetSize();
    const long stripHeight = Frame("shad").GetSize().v;

    struct Case {
        long masterWidth;
        bool showReset;
    };
    for (const Case c : { Case { 800, true }, Case { 800, false }, Case { 1024, true }, Case { 640, false } }) {
        SCOPED_TRACE(testing::Message() << c.masterWidth << (c.showReset ? " with 'rset'" : " without 'rset'"));
        window->Resize(c.masterWidth, 400, false);
        bar->Locate(12, 30, false); // wherever it was, it goes to the window's corner
        EXPECT_EQ(bar->SetMasterWindow(window.get()), window.get());
        EXPECT_EQ(bar->SetDoShowRSET(c.showReset), c.showReset);
        bar->AlignItems();

        EXPECT_EQ(Text(bar->GetFrame()), Text(Rect(0, 0, c.masterWidth, bar->GetFrame().GetSize().v)));
        EXPECT_EQ(Text(Frame("shad")), Text(Rect(0, 0, c.masterWidth, stripHeight)));
        const CLongRect_AC reset = c.showReset ? Rect(c.masterWidth - resetWidth - 5, 4, resetWidth, 20)
                                               : Rect(c.masterWidth - 5, stripHeight + 1, resetWidth, 20);
        EXPECT_EQ(Text(Frame("rset")), Text(reset));
        EXPECT_EQ(Text(Frame("fold")), Text(Rect(reset.left - 5 - folderWidth, 4, folderWidth, Frame("fold").GetSize().v)));
        if (!c.showReset) {
            EXPECT_EQ(Frame("fold").left, c.masterWidth - 10 - folderWidth);
        }
        EXPECT_EQ(Text(Frame("ssss")),
                  Text(Rect((c.masterWidth - centred.h) / 2, (stripHeight - centred.v) / 2, centred.h, centred.v)));
    }

    // A copy keeps the master window, the switch and the identifier.
    std::unique_ptr<TTestWindowBarView> copy(bar->Clone());
    EXPECT_EQ(copy->GetMasterWindow(), window.get());
    EXPECT_FALSE(copy->GetDoShowRSET());
    EXPECT_EQ(copy->GetIdentifier(), MakeOSType("wbar"));
}

TEST_F(WindowBar, WithoutAMasterWindowOnlyTheBarMoves)
{
    bar->Locate(12, 30, false);
    Sub("rset")->Locate(3, 3, false);
    const CLongPoint_AC size = bar->GetFrame().GetSize();
    std::string before;
    for (TView* view : bar->GetSubViews())
        before += Text(view->GetFrame()) + ";";
    bar->SetDoShowRSET(true);
    bar->AlignItems();

    EXPECT_EQ(Text(bar->GetFrame()), Text(Rect(0, 0, size.h, size.v)));
    std::string after;
    for (TView* view : bar->GetSubViews())
        after += Text(view->GetFrame()) + ";";
    EXPECT_EQ(after, before);
}

// Bars made in code: the strip and 'ssss' of chosen sizes, some subviews missing.
TEST(WindowBarItems, CentringAndMissingViews)
{
    struct Case {
        const char* what;
        CLongPoint_AC strip, centred; // sizes (h: width, v: height)
        CLongPoint_AC want;           // where 'ssss' ends up; it starts at (7, 9)
    };
    const Case cases[] = {
        { "as wide as the strip, less high", { 300, 20 }, { 300, 10 }, { 7, 9 } },
        { "as wide as the strip, higher", { 300, 20 }, { 300, 40 }, { 7, 9 } },
        { "as high as the strip", { 300, 20 }, { 100, 20 }, { 7, 9 } },
        { "odd differences", { 301, 21 }, { 100, 10 }, { 100, 5 } },
        { "larger than the strip: halved towards zero", { 100, 20 }, { 103, 23 }, { -1, -1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTestWindowBarView bar;
        auto* strip = new TView;
        strip->SetIdentifier(MakeOSType("shad"));
        strip->SetFrame(Rect(0, 0, c.strip.h, c.strip.v), false);
        bar.AddSubView(strip);
        auto* centred = new TView;
        centred->SetIdentifier(MakeOSType("ssss"));
        centred->SetFrame(Rect(7, 9, c.centred.h, c.centred.v), false);
        bar.AddSubView(centred);
        bar.AlignItemSSSS();
        EXPECT_EQ(centred->GetFrame().left, c.want.h);
        EXPECT_EQ(centred->GetFrame().top, c.want.v);
        // No 'rset' nor 'fold': their steps are skipped.
        bar.AlignItemRSET();
        bar.AlignItemFOLD();
    }

    // Without 'shad' the bar still follows its master, and nothing else moves.
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    RegisterMacAppClasses();
    std::unique_ptr<TWindow> window(NewTemplateWindow(9760, nullptr));
    ASSERT_NE(window, nullptr);
    auto* bar = new TTestWindowBarView;
    bar->SetFrame(Rect(5, 5, 100, 20), false);
    window->AddSubView(bar);
    auto* reset = new TView;
    reset->SetIdentifier(MakeOSType("rset"));
    reset->SetFrame(Rect(1, 2, 30, 20), false);
    bar->AddSubView(reset);
    bar->SetMasterWindow(window.get());
    bar->SetDoShowRSET(true);
    bar->AlignItems();
    EXPECT_EQ(Text(bar->GetFrame()), Text(Rect(0, 0, 800, 20)));
    EXPECT_EQ(Text(reset->GetFrame()), Text(Rect(1, 2, 30, 20)));
}

// The window's own controls stand in the strip beside the bar's: the folder
// text starts 5 after the last one reaching into its place, narrowed to the
// room left, is hidden when too little is left for a name, and comes back at
// its full width once the controls make room again.
TEST_F(WindowBar, FolderTextGivesWayToTheWindowsControls)
{
    window->Resize(800, 400, false);
    bar->SetMasterWindow(window.get());
    bar->SetDoShowRSET(false);
    const long folderWidth = Frame("fold").GetSize().h;
    const long folderHeight = Frame("fold").GetSize().v;
    const long right = 800 - 5 - 5; // 'rset' out of sight at the strip's width less 5
    auto* button = new TButton;
    button->SetIdentifier(MakeOSType("quic"));
    window->AddSubView(button);
    auto* below = new TButton; // below the strip: not in the row
    below->SetIdentifier(MakeOSType("2upb"));
    below->SetFrame(Rect(700, 300, 80, 20), false);
    window->AddSubView(below);
    const struct {
        const char* what;
        long buttonRight;
        bool buttonShown;
        bool folderShown;
        long folderLeft;
    } cases[] = {
        { "clear of the text", right - folderWidth - 5, true, true, right - folderWidth },
        { "reaching into its place", 650, true, true, 655 },
        { "leaving 60", right - 65, true, true, right - 60 },
        { "leaving 59", right - 64, true, false, 0 },
        { "hidden", 780, false, true, right - folderWidth },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        button->SetFrame(Rect(c.buttonRight - 44, 4, 44, 20), false);
        button->Show(c.buttonShown, false);
        bar->AlignItems();
        EXPECT_EQ(Sub("fold")->IsShown(), c.folderShown);
        if (c.folderShown)
            EXPECT_EQ(Text(Frame("fold")), Text(Rect(c.folderLeft, 4, right - c.folderLeft, folderHeight)));
    }
}

} // namespace
