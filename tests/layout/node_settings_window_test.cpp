// The settings window of a placed node (1114): what it shows for a node, the
// rotations it refuses because the node would leave the page, Apply, Revert,
// the arrows of the mark index and the button that opens the node in the
// editor; and the outline view's frame around its subviews.

#include "layout/TLayoutView.h"
#include "layout/TNodeViewObject.h"
#include "layout/TNodeViewSettingsWindow.h"
#include "printers/media/PrinterPanelControls.h"

#include "app/ViewClassRegistration.h"
#include "base/CStr255_AC.h"
#include "base/FixMath.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The parameter is an array of exactly five chars, four for the code and one for the closing zero,
// so a literal of any other length does not compile.
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

// Takes whole points and converts each side to fixed point, the form the objects' bounds are given
// in. The page size in SetUp is given as plain numbers instead.
CLongRect_AC Points(long left, long top, long right, long bottom)
{
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

// Keeps each notification it gets. Both vectors grow together, so the same index in codes and
// objects describes one notification. The data pointers are kept for comparing only.
struct CodeRecorder : MDependable_AC {
    void DoUpdate(long code, MDependable_AC*, void* data, CDependencySpace_AC*) override
    {
        codes.push_back(code);
        objects.push_back(data);
    }
    std::vector<long> codes;
    std::vector<void*> objects;
};

// A layout view that keeps the menu commands it is given.
struct CommandRecordingView : TLayoutView {
    // The inherited method is not called, so a command that arrives here is written down and has
    // no other effect. A test can then check what was sent without a node being opened.
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    std::vector<long> commands;
};

struct NodeSettingsWindowTest : ::testing::Test {
    // Builds a page of 576 x 720 and an upright node of 500 x 700 at its origin. The sizes matter
    // to the rotation test: the node fits as it stands, but not when its sides are exchanged.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        page.SetViewSize(CLongPoint_AC(576, 720));
        node = std::make_unique<TNodeViewObject>();
        FSSpec file {};
        // The name is a Pascal string: its length, 6, goes in the first byte and the characters
        // follow without a closing zero.
        file.name[0] = 6;
        std::memcpy(file.name + 1, "Wallet", 6);
        node->INodeViewObject(Points(0, 0, 500, 700), file, nullptr);
    }
    void TearDown() override
    {
        // The settings window refers to both the page and the node, so it is closed while both are
        // still alive. The display provider is taken away as well, so that the next test does not
        // inherit it.
        page.CloseObjectSettingsWindow();
        SetDisplayProvider(nullptr);
    }

    // Opens the window the way the program does, through the node, and then looks it up by its
    // identifier. The result is null when there is no such window or it is of another class, so
    // each test asserts on it before going on.
    TNodeViewSettingsWindow* Open()
    {
        node->SetObjectSettings(&page);
        return dynamic_cast<TNodeViewSettingsWindow*>(FindWindowWithIdentifier(Id("node")));
    }
    // Yields null both for a missing control and for one of another class. Callers that use the
    // result directly rely on the window having that control under that identifier.
    template <class C>
    static C* Control(TWindow* window, const char (&id)[5])
    {
        return dynamic_cast<C*>(window->FindSubView(Id(id)));
    }
    // Clicks the Qt button behind the control, so the path from the widget to the window's handler
    // is tested too. A failed ASSERT leaves only this helper; the calling test runs on.
    static void Press(TWindow* window, const char (&id)[5])
    {
        auto* control = Control<TNativeControl>(window, id);
        ASSERT_NE(control, nullptr) << id;
        auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // Setting the item does not by itself make the window check the rotation, so the pop-up's hit
    // event is sent by hand afterwards. The rotation test uses the bare SetCurrentItem to get past
    // this check.
    static void ChooseRotation(TWindow* window, short item)
    {
        auto* popup = Control<TPopup>(window, "nrot");
        popup->SetCurrentItem(item, false);
        window->DoEvent(mPopupHit, popup, nullptr);
    }
    static bool IsOn(TWindow* window, const char (&id)[5]) { return Control<TCheckBox>(window, id)->IsOn(); }

    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TNodeViewObject> node; // outlives the page, which closes its window
    TLayoutView page;
};

TEST_F(NodeSettingsWindowTest, ShowsTheNodeAndIsThePagesSettingsWindow)
{
    // Pairs a rotation with its place in the pop-up: 1 upright, 2 a quarter turn right, 3 a half
    // turn, 4 a quarter turn left. The colour flag also drives the other check boxes.
    struct Case {
        short rotation;
        short item;
        bool colour;
    };
    for (const Case& c : { Case { kNodeQuarterTurnLeft, 4, true }, Case { kNodeQuarterTurnRight, 2, false },
                           Case { kNodeUpright, 1, true }, Case { kNodeHalfTurn, 3, false } }) {
        SCOPED_TRACE(c.rotation);
        node->fRotation = c.rotation;
        node->fColour = c.colour;
        // One more than the pop-up item, for example 5 for item 4, so that the two numbers cannot
        // be mistaken for each other in the checks below.
        node->fMarkIndex = c.item + 1;
        node->fMirror = c.colour;
        // Sepia and old time run opposite to colour, while mirror and transparent run with it. A
        // box that showed a field of the other group would fail in each case.
        node->fSepia = !c.colour;
        node->fOldTime = c.colour ? 0 : 1;
        node->fTransparent = c.colour ? 1 : 0;
        TNodeViewSettingsWindow* window = Open();
        ASSERT_NE(window, nullptr);
        // The window found by identifier must be the very one the page holds. The loop opens it
        // anew for each case without closing it, so a stale window would show up here.
        EXPECT_EQ(page.GetObjectSettingsWindow(), window);
        EXPECT_EQ(window->GetOwnerView(), &page);
        EXPECT_EQ(window->GetNodeViewObject(), node.get());
        EXPECT_TRUE(window->IsVisible());
        EXPECT_EQ(Control<TPopup>(window, "nrot")->GetCurrentItem(), c.item);
        // The mapping is checked in the other direction too: item to rotation, where the pop-up
        // above showed rotation to item.
        EXPECT_EQ(TNodeViewSettingsWindow::GetRotationFromIndex(c.item), c.rotation);
        EXPECT_EQ(IsOn(window, "colr"), c.colour);
        EXPECT_EQ(IsOn(window, "mirr"), c.colour);
        EXPECT_EQ(IsOn(window, "cpia"), !c.colour);
        EXPECT_EQ(IsOn(window, "otph"), !c.colour);
        EXPECT_EQ(IsOn(window, "trsp"), c.colour);
        EXPECT_EQ(Control<TNumberText>(window, "prmi")->GetValue(), c.item + 1);
        CStr255_AC name;
        Control<TStaticText>(window, "file")->GetText(name);
        EXPECT_EQ(name.ToUtf8(), "Wallet");
    }
    // Items outside the pop-up's four stand for upright.
    for (short item : { 0, 5, -1 })
        EXPECT_EQ(TNodeViewSettingsWindow::GetRotationFromIndex(item), kNodeUpright);
}

// The node (500 x 700 points on a 576 x 720 page) fits only upright or
// turned half-way.
TEST_F(NodeSettingsWindowTest, RotationsThatLeaveThePageAreRefused)
{
    TNodeViewSettingsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    auto* rotation = Control<TPopup>(window, "nrot");

    // A quarter turn makes the node 700 wide and 500 high, and 700 is more than the page's 576.
    // The pop-up goes back to item 1, the node keeps its rotation and one alert is shown; item 4
    // fails the same way, which makes two alerts.
    ChooseRotation(window, 2);
    EXPECT_EQ(rotation->GetCurrentItem(), 1);
    EXPECT_EQ(node->fRotation, kNodeUpright);
    ChooseRotation(window, 4);
    EXPECT_EQ(rotation->GetCurrentItem(), 1);
    EXPECT_EQ(filetest::Messages(alerts),
              (std::vector<std::string>(2, "The object cannot be turned to that angle: it would not fit on the page.")));

    // The other rotation of the same pair is taken.
    ChooseRotation(window, 3);
    // A half turn keeps the node at 500 x 700, so the item stays and the alert count remains at
    // two.
    EXPECT_EQ(rotation->GetCurrentItem(), 3);
    EXPECT_EQ(filetest::Messages(alerts).size(), 2u);
    EXPECT_TRUE(window->Check4Boundaries());

    // Apply with a quarter turn showing (set without the pop-up's event).
    rotation->SetCurrentItem(2, false);
    // The check judges what the window shows, not what the node holds: the node is still upright
    // here, yet the quarter turn in the pop-up makes the answer false.
    EXPECT_FALSE(window->Check4Boundaries());
    Press(window, "appl");
    EXPECT_EQ(filetest::Messages(alerts).back(), "The node does not fit on the page with these settings.");
    EXPECT_EQ(node->fRotation, kNodeUpright);
    // The pop-up returns to the node's own rotation, item 1, and not to item 3, which was accepted
    // earlier but never applied.
    EXPECT_EQ(rotation->GetCurrentItem(), 1);
}

TEST_F(NodeSettingsWindowTest, ApplyWritesTheSettingsAndRevertRestoresThem)
{
    // Set before the window opens, because these are the values that Revert has to bring back at
    // the end.
    node->fMarkIndex = 1;
    node->fMirror = true;
    CodeRecorder recorder;
    page.AddDependent(&recorder);
    TNodeViewSettingsWindow* window = Open();
    ASSERT_NE(window, nullptr);

    // Every control gets a value that differs from the node's present one, so no check after Apply
    // can pass on a setting that was left alone.
    Control<TNumberText>(window, "prmi")->SetValue(4, false);
    Control<TPopup>(window, "nrot")->SetCurrentItem(3, false);
    Control<TCheckBox>(window, "mirr")->SetState(false, false);
    Control<TCheckBox>(window, "colr")->SetState(false, false);
    Control<TCheckBox>(window, "cpia")->SetState(true, false);
    Control<TCheckBox>(window, "otph")->SetState(true, false);
    Control<TCheckBox>(window, "trsp")->SetState(false, false);
    Press(window, "appl");
    EXPECT_EQ(node->fMarkIndex, 4);
    EXPECT_EQ(node->fRotation, kNodeHalfTurn);
    EXPECT_FALSE(node->fMirror);
    EXPECT_FALSE(node->fColour);
    EXPECT_TRUE(node->fSepia);
    EXPECT_EQ(node->fOldTime, 1);
    EXPECT_EQ(node->fTransparent, 0);
    // Asserted first because back() on an empty vector is undefined. The last notification must be
    // the change of this node, which is how the page's dependents learn of the new settings.
    ASSERT_FALSE(recorder.codes.empty());
    EXPECT_EQ(recorder.codes.back(), kLayoutObjectChanged);
    EXPECT_EQ(recorder.objects.back(), node.get());
    EXPECT_TRUE(filetest::Messages(alerts).empty());

    // Revert goes back to the values from before the Apply, writes them into the node at once and
    // sets the controls to match; no second Apply is needed.
    Press(window, "rvrt");
    EXPECT_EQ(node->fMarkIndex, 1);
    EXPECT_EQ(node->fRotation, kNodeUpright);
    EXPECT_TRUE(node->fMirror);
    EXPECT_TRUE(node->fColour);
    EXPECT_FALSE(node->fSepia);
    EXPECT_EQ(node->fOldTime, 0);
    EXPECT_EQ(node->fTransparent, 1);
    EXPECT_TRUE(IsOn(window, "mirr"));
    EXPECT_EQ(Control<TPopup>(window, "nrot")->GetCurrentItem(), 1);
    EXPECT_EQ(Control<TNumberText>(window, "prmi")->GetValue(), 1);
    // The recorder is a local and dies before the page, which is a member of the fixture, so it is
    // detached here.
    page.RemoveDependent(&recorder);
}

TEST_F(NodeSettingsWindowTest, MarkIndexArrowsStepByOne)
{
    TApplication application;
    node->fMarkIndex = 5;
    TNodeViewSettingsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    auto* markIndex = Control<TNumberText>(window, "prmi");
    auto* arrows = Control<TArrowsControl>(window, "arrw");
    ASSERT_NE(arrows, nullptr);
    // A click on the upper arrow, then two on the lower one (the button is
    // up again at once, so nothing repeats).
    InjectMouseState(false, Point {});
    // Gives the control a mouse-down at height v and then runs what was posted, since the step is
    // complete only after that. Height 3 lies on the upper arrow and 17 on the lower one.
    auto press = [&](SInt32 v) {
        EventRecord record {};
        record.what = mouseDown;
        TToolboxEvent event(record);
        event.fClickCount = 1;
        CLongPoint_AC where(8, v);
        arrows->DoMouseCommand(where, &event, CPoint_AC(2, 2));
        application.RunPostedCommands();
    };
    // From 5, one step up gives 6, and the two steps down that follow give 5 and then 4.
    press(3);
    EXPECT_EQ(markIndex->GetValue(), 6);
    press(17);
    press(17);
    EXPECT_EQ(markIndex->GetValue(), 4);
    EXPECT_EQ(node->fMarkIndex, 5); // until Apply
    // The window's own events do the same.
    window->DoEvent(TNodeViewSettingsWindow::kMarkIndexUp, markIndex, nullptr);
    EXPECT_EQ(markIndex->GetValue(), 5);
}

TEST_F(NodeSettingsWindowTest, EditPostsOpenNodeToTheTemplateWindowOnly)
{
    TApplication application;
    TNodeViewSettingsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // No template window: nothing is posted.
    Press(window, "edit");
    application.RunPostedCommands();

    auto* templateWindow = new TWindow(WindowKind::document);
    // The identifiers set the receiver of the command apart from the other windows and views. They
    // are in place before the button is pressed again.
    templateWindow->SetIdentifier(Id("tmpd"));
    auto* templateView = new CommandRecordingView;
    templateView->SetIdentifier(Id("layo"));
    templateWindow->AddSubView(templateView);
    Press(window, "edit");
    EXPECT_TRUE(templateView->commands.empty()); // posted, not run
    application.RunPostedCommands();
    // The whole vector is compared, so the command must have arrived exactly once.
    EXPECT_EQ(templateView->commands, std::vector<long> { cOpenNode });
    templateWindow->Close();
}

TEST(OutlineViewTest, FramesItsLargestSubviewsCentredInItsSuperview)
{
    TView super;
    super.SetFrame(CLongRect_AC(0, 0, 200, 200), false);
    auto* outline = new TOutlineView;
    super.AddSubView(outline);
    for (const CLongRect_AC& r : { CLongRect_AC(0, 0, 100, 40), CLongRect_AC(0, 0, 60, 80) }) {
        auto* sub = new TView;
        sub->SetFrame(r, false);
        outline->AddSubView(sub);
    }
    outline->AdjustFrame();
    // The largest width, 100, comes from the first subview and the largest height, 80, from the
    // second. Centred in 200 x 200 that is 50, 60, 150, 140; the frame then reaches 1 further at
    // the left and top and 2 further at the right and bottom.
    EXPECT_EQ(outline->GetFrame(), CLongRect_AC(49, 59, 152, 142));

    // A subview that grows widens the frame.
    TView* first = outline->GetSubViews().front();
    first->SetFrame(CLongRect_AC(0, 0, 150, 40), false);
    // The width is now 150, so the centred area runs from 25 to 175 and the frame from 24 to 177.
    // The height still comes from the second subview and does not change.
    outline->SubViewChangedFrame(first);
    EXPECT_EQ(outline->GetFrame(), CLongRect_AC(24, 59, 177, 142));

    // Without a superview the frame starts at the origin.
    TOutlineView alone;
    CLongRect_AC frame;
    alone.ComputeFrame(frame);
    // With no subviews the inner area is empty at 0, 0, and only the margins of 1 and 2 remain.
    EXPECT_EQ(frame, CLongRect_AC(-1, -1, 2, 2));
}

} // namespace
