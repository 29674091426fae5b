// The chroma-key tool windows of the key pages: the hold-to-repeat zoom and
// shift buttons, the tabs and the tab chosen last, the angle slider, the
// keying panel's own commands on a keyed node, the all-tools window's
// template set-up and place, the value-showing scroll bar, and the preview
// view's edit tool window.

#include "DropNodeFixture.h"

#include "dropview/ChromaKeyToolWindows.h"
#include "dropview/TChromaKeyTools.h"

#include "chromakey/ExclusionMaskEditor.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/MaskEditors.h"
#include "foundation/Fields.h"
#include "foundation/HoldButtons.h"
#include "foundation/WindowBases.h"
#include "imaging/ColorCorrectionValues.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"

#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

#include <algorithm>
#include <map>

using namespace droptest;

namespace {

// The places of floating windows, kept in memory by window identifier. SetUp clears the map, so a
// place remembered in one test cannot move a window in the next.
std::map<unsigned long, CLongRect_AC> gFrames;
// An identifier without a stored place answers false and leaves `frame` as it was.
bool GetFrame(unsigned long id, CLongRect_AC& frame)
{
    auto it = gFrames.find(id);
    if (it == gFrames.end())
        return false;
    frame = it->second;
    return true;
}
void SetFrame(unsigned long id, CLongRect_AC frame) { gFrames[id] = frame; }

// Adds to the node fixture what the tool windows need around them: an application for posted
// commands, a clock that moves only when a test moves it, neutral modifier keys and a frame store
// in memory. Tests make a window with KeyTools or AllTools, bind it to a node with SetOwnerView
// and then drive it through Send.
class ToolWindowTest : public DropNodeTest {
protected:
    void SetUp() override
    {
        DropNodeTest::SetUp();
        fApp = std::make_unique<TApplication>();
        // The last tab is a global that outlives its window, so each test starts from tab 1 and
        // the former value is put back at the end.
        fSavedLastTab = gLastTab;
        gLastTab = 1;
        InjectModifiers(0);
        // The clock reads this fixture's member, so TearDown has to take it out before the fixture
        // is gone.
        SetTickClock([this] { return fNow; });
        gFrames.clear();
        setFloatWindowFrameStore(GetFrame, SetFrame);
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        // The windows close while the clock, the frame store, the application and the page with
        // its nodes still exist; the base fixture, which destroys the page, is torn down last. A
        // test that has closed a window itself must take it off this list, or it would be closed
        // twice.
        for (TWindow* window : fWindows)
            window->Close();
        fWindows.clear();
        setFloatWindowFrameStore(nullptr, nullptr);
        SetTickClock(nullptr);
        ClearInjectedModifiers();
        gLastTab = fSavedLastTab;
        fApp.reset();
        DropNodeTest::TearDown();
    }

    template <class T>
    T* Make(short resource)
    {
        // A resource of another class gives null here. The failure is recorded, and the null is
        // returned without entering the list of windows to close.
        auto* window = dynamic_cast<T*>(NewTemplateWindow(resource, nullptr));
        EXPECT_NE(window, nullptr);
        if (window)
            fWindows.push_back(window);
        return window;
    }
    TNewCKToolWindow* KeyTools() { return Make<TNewCKToolWindow>(kEditToolWindowResource); }
    TNewAllToolsWindow* AllTools() { return Make<TNewAllToolsWindow>(kAllToolsWindowResource); }

    // The window's control `id` sends `event`.
    static void Send(TWindow* window, IDType id, EventNumber event)
    {
        TView* control = window->FindSubView(id);
        // The assertion leaves only this helper: with a missing control the failure is recorded,
        // no event is sent and the calling test goes on.
        ASSERT_NE(control, nullptr);
        window->DoEvent(event, control, nullptr);
    }
    template <class T>
    static T* Control(TWindow* window, IDType id)
    {
        // Null means either that there is no view with this identifier or that it is of another
        // class.
        return dynamic_cast<T*>(window->FindSubView(id));
    }
    static std::string Of(const TTitledControl* control)
    {
        CStr255_AC text;
        control->GetText(text);
        return text.ToUtf8();
    }
    static std::string Text(TWindow* window, IDType id)
    {
        auto* text = Control<TTitledControl>(window, id);
        // A missing control gives a text that no expectation matches, so the comparison fails
        // instead of the test crashing.
        return text ? Of(text) : std::string("<none>");
    }

    // A node of 400 x 300 on the page showing a new image.
    TDropPreviewImage* Showing(const std::string& name)
    {
        // Each call replaces fImage, so after a second Showing it is the newer image. Take what
        // you need from the first one before that.
        fImage = NewImage(name);
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 400, 300));
        node->LoadImage(fImage, false);
        return node;
    }

    // How often `text` was shown as a message.
    std::size_t Said(const std::string& text) const
    {
        const auto messages = fAlerts.Messages();
        // Only a message equal to the whole text counts. The list grows through the test, so later
        // checks compare with a count taken before.
        return std::size_t(std::count(messages.begin(), messages.end(), text));
    }

    std::unique_ptr<TApplication> fApp;
    std::vector<TWindow*> fWindows;
    TImageFileObject* fImage { nullptr };
    // The time in ticks, about 60 to the second. The holds are timed as differences from this
    // start.
    UInt32 fNow { 1000 };
    short fSavedLastTab { 1 };
};

// ---- Hold-to-repeat ---------------------------------------------------------------------------------------

TEST_F(ToolWindowTest, HoldingAShiftButtonMovesFasterTheLongerItIsHeld)
{
    InMode(5);
    TDropPreviewImage* node = Showing("shift.jpg");
    TNewCKToolWindow* tools = KeyTools();
    tools->SetOwnerView(node);
    const IDType up = MakeOSType("up  ");

    Send(tools, up, mHoldBegins);
    // The node counts as being dragged from the start of the hold until its release, not just
    // during a repeat.
    EXPECT_TRUE(node->fDragging);
    // The step depends on how long the button has been held: 3 up to and including tick 60, 6 up
    // to 120 and 9 up to 180. The pairs 60/61 and 120/121 pin both sides of each limit.
    const struct {
        UInt32 elapsed;
        short moved;
    } steps[] = { { 3, 3 }, { 60, 3 }, { 61, 6 }, { 120, 6 }, { 121, 9 }, { 180, 9 } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.elapsed);
        // Set from the start of the hold, not added to the last step, so `elapsed` is the full
        // time held.
        fNow = 1000 + step.elapsed;
        const short before = node->fOffset.v;
        Send(tools, up, mHoldRepeat);
        // Moving up lowers v, so the difference is taken as before minus after.
        EXPECT_EQ(before - node->fOffset.v, step.moved);
    }
    Send(tools, up, mHoldReleased);
    EXPECT_FALSE(node->fDragging);

    // A click moves 3, whatever the last hold was.
    const CPoint_AC before = node->fOffset;
    // The clock still reads 180 ticks after the hold began, where a repeat would move 9. The click
    // must not use that time.
    Send(tools, MakeOSType("righ"), mHoldClick);
    EXPECT_EQ(node->fOffset.h - before.h, 3);
    EXPECT_EQ(node->fOffset.v, before.v);
}

// One window serves both modes here: InMode swaps the preview window behind it, and the next
// events have to follow the new mode.
TEST_F(ToolWindowTest, HoldingZoomAddsThreePerRepeatAfterTwoSecondsAndOneInModeFour)
{
    InMode(5);
    TDropPreviewImage* node = Showing("zoom.jpg");
    TNewCKToolWindow* tools = KeyTools();
    tools->SetOwnerView(node);
    Send(tools, MakeOSType("zmin"), mHoldBegins);
    // One tick past two seconds, from where a repeat zooms by three: 0 becomes 3.
    fNow += 121;
    Send(tools, MakeOSType("zmin"), mHoldRepeat);
    EXPECT_EQ(node->fZoomSteps, 3);
    Send(tools, MakeOSType("zmot"), mHoldClick);
    // A click takes off a single step, 3 to 2, although the hold of the other button has not been
    // released.
    EXPECT_EQ(node->fZoomSteps, 2);
    Send(tools, MakeOSType("zmin"), mHoldReleased);

    InMode(4);
    Send(tools, MakeOSType("zmin"), mHoldBegins);
    fNow += 200;
    Send(tools, MakeOSType("zmin"), mHoldRepeat);
    // The count was 2 after the click. In mode 4 even 200 ticks of holding bring no repeat of
    // three, which would have given at least 5.
    EXPECT_EQ(node->fZoomSteps, 4);
    Send(tools, MakeOSType("zmin"), mHoldReleased);
    EXPECT_EQ(node->fZoomSteps, 4);
}

TEST_F(ToolWindowTest, AClickInTheKeyModesStoresTheRecordAndTellsTheList)
{
    // Mode 5 is the case that stores. Mode 3 is the counter-case, where the same click leaves the
    // file without a record and the list without a notice.
    for (short mode : { 5, 3 }) {
        SCOPED_TRACE(mode);
        InMode(mode);
        // The mode is part of the file name, so the second round cannot find the record stored in
        // the first.
        TDropPreviewImage* node = Showing("click" + std::to_string(mode) + ".jpg");
        TNewCKToolWindow* tools = KeyTools();
        tools->SetOwnerView(node);
        imagelisttest::RecordingDependent changes;
        // Listens only around the click, so that notices from loading the image are not counted.
        // It has to be removed again because it is a local of this round.
        fHandler.GetFileList()->AddDependent(&changes);
        Send(tools, MakeOSType("left"), mHoldClick);
        fHandler.GetFileList()->RemoveDependent(&changes);
        tCKImageProperties record;
        const bool stored = loadCKPropertiesFromFile(fImage->GetFile(), &record);
        EXPECT_EQ(stored, mode == 5);
        EXPECT_EQ(changes.Count(kNodeKeyRecordStored), mode == 5 ? 1 : 0);
        // Only in mode 5 is a call expected, and back() on an empty list would be undefined.
        if (mode == 5) {
            EXPECT_EQ(changes.calls.back().second, static_cast<TPreviewImage*>(node));
        }
    }
}

// ---- Tabs ------------------------------------------------------------------------------------------------------

TEST_F(ToolWindowTest, TheKeyingTabFollowsTheNodeAndTheLastTabOutlivesTheWindow)
{
    InMode(5);
    TNewCKToolWindow* tools = KeyTools();
    TMySmallTabbedView* tabs = tools->GetTabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->CountTabs(), 3);

    // The second argument says whether the node is a keyed one, and that alone decides here
    // whether tab 1, the keying tab, can be used.
    tools->SetDropView(fPage, true);
    EXPECT_TRUE(tabs->IsTabEnabled(1));
    EXPECT_EQ(tabs->GetCurrentTab(), 1);
    EXPECT_EQ(tools->GetCurrentTool(), MakeOSType("keyi"));
    // The current tab has just been disabled, so the window has to move to tab 2 by itself.
    tools->SetDropView(fPage, false);
    EXPECT_FALSE(tabs->IsTabEnabled(1));
    EXPECT_EQ(tabs->GetCurrentTab(), 2);
    EXPECT_EQ(tools->GetCurrentTool(), MakeOSType("zmsh"));
    tools->SetDropView(fPage, true);
    // Back to tab 1, since the forced move to tab 2 was not the operator's choice and gLastTab
    // still holds 1.
    EXPECT_EQ(tabs->GetCurrentTab(), 1);

    // The operator picks the colour tab: a plain node then keeps it.
    tools->Open();
    std::string why;
    ASSERT_TRUE(vorltest::ClickTab(tabs, 3, &why)) << why;
    // Unlike the forced move, a click on a tab is remembered in gLastTab.
    EXPECT_EQ(gLastTab, 3);
    EXPECT_EQ(tools->GetCurrentTool(), MakeOSType("clad"));
    tools->SetDropView(fPage, false);
    EXPECT_EQ(tabs->GetCurrentTab(), 3);

    // The window is closed by hand next, so it must leave the list that TearDown closes. The
    // window made afterwards enters it again.
    fWindows.clear();
    tools->Close();
    EXPECT_EQ(gLastTab, 3);
    TNewCKToolWindow* again = KeyTools();
    again->SetDropView(fPage, true);
    // The new window was never clicked. It takes tab 3 from gLastTab, and a keyed node does not
    // pull it back to the keying tab.
    EXPECT_EQ(again->GetTabs()->GetCurrentTab(), 3);
}

// In the all-tools window the keying tab is number 2 and zoom and shift number 1, the other way
// round from the key tool window. Losing the keying tab therefore falls back to tab 1.
TEST_F(ToolWindowTest, InModeSixAPlainNodeDisablesTheKeyingTab)
{
    InMode(6);
    TNewAllToolsWindow* tools = AllTools();
    TMySmallTabbedView* tabs = tools->GetTabs();
    ASSERT_NE(tabs, nullptr);
    tools->Open();
    std::string why;
    ASSERT_TRUE(vorltest::ClickTab(tabs, 2, &why)) << why;
    EXPECT_EQ(tools->GetCurrentTool(), MakeOSType("keyi"));
    tools->SetDropView(fPage, false);
    EXPECT_FALSE(tabs->IsTabEnabled(2));
    EXPECT_EQ(tabs->GetCurrentTab(), 1);
    EXPECT_EQ(tools->GetCurrentTool(), MakeOSType("zmsh"));
    // Checks only that the tab can be used again, not that the window returns to it.
    tools->SetDropView(fPage, true);
    EXPECT_TRUE(tabs->IsTabEnabled(2));
}

// ---- Angle -------------------------------------------------------------------------------------------------

TEST_F(ToolWindowTest, TheAngleSliderTurnsTheNodeOnlyWhenItsValueChanges)
{
    InMode(5);
    TDropPreviewImage* node = Showing("angle.jpg");
    node->EnableAngleView(true);
    TNewCKToolWindow* tools = KeyTools();
    tools->SetOwnerView(node);
    auto* slider = Control<TRangeControl>(tools, MakeOSType("angl"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMinimum(), -180);
    EXPECT_EQ(slider->GetMaximum(), 180);

    // The slider's sign becomes a direction and its size the angle: -30 is 30 in direction 1, and
    // 30 is 30 in direction 2.
    const struct {
        long value;
        short direction;
    } cases[] = { { -30, 1 }, { 30, 2 } };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.value);
        // The value is set first and the hit sent separately, as the window reads the slider when
        // the event arrives.
        slider->SetValue(each.value, false);
        Send(tools, MakeOSType("angl"), mScrollBarHit);
        short direction = 0;
        EXPECT_EQ(node->GetAngle(direction), 30);
        EXPECT_EQ(direction, each.direction);
        EXPECT_EQ(node->UseAnyAngle(), 1);
        EXPECT_EQ(Text(tools, MakeOSType("anva")), std::to_string(each.value));
    }
    // The stored value again changes nothing.
    node->SetDoOtherAngle(1, 5, 1, false);
    // The slider still shows 30, which the window has already applied, while the node was turned
    // to 5 behind its back. If the window did not compare with its last value, this hit would turn
    // the node to 30 again.
    Send(tools, MakeOSType("angl"), mScrollBarHit);
    short direction = 0;
    EXPECT_EQ(node->GetAngle(direction), 5);

    // A node window opened on a turned node shows its angle.
    TNewCKToolWindow* second = KeyTools();
    second->SetOwnerView(node);
    // The way back from node to slider: 5 in direction 1 reads as -5. The window also takes it as
    // its last angle, so a hit at this value is no change.
    EXPECT_EQ(Control<TRangeControl>(second, MakeOSType("angl"))->GetValue(), -5);
    EXPECT_EQ(second->GetLastAngle(), -5);
}

TEST_F(ToolWindowTest, ResetInModeFiveAlsoResetsAngleAndZoomBox)
{
    InMode(5);
    TDropPreviewImage* node = Showing("reset.jpg");
    // The node is given an angle, a zoom box and an offset other than zero, so that each zero
    // checked below is the work of the reset.
    node->SetDoOtherAngle(1, 40, 1, false);
    node->SetZoomBoxFactor(60, false);
    node->fOffset = CPoint_AC(6, 9);
    TNewCKToolWindow* tools = KeyTools();
    tools->SetOwnerView(node);
    // Binding has brought the node's zoom box into the slider.
    EXPECT_EQ(Control<TRangeControl>(tools, MakeOSType("zmbx"))->GetValue(), 60);
    Send(tools, MakeOSType("rshz"), mButtonHit);
    short direction = 0;
    EXPECT_EQ(node->GetAngle(direction), 0);
    // An angle of zero is kept in direction 2, the one used for positive slider values.
    EXPECT_EQ(direction, 2);
    EXPECT_EQ(node->GetZoomBoxValue(), 0);
    EXPECT_EQ(node->fOffset, CPoint_AC(0, 0));
    EXPECT_EQ(Control<TRangeControl>(tools, MakeOSType("angl"))->GetValue(), 0);
    EXPECT_EQ(Text(tools, MakeOSType("shho")), "0");
    EXPECT_EQ(Text(tools, MakeOSType("zoom")), "0");
}

// ---- The windows' own buttons -----------------------------------------------------------------------------

TEST_F(ToolWindowTest, ZeroPutsTheNodeAndTheShiftAndZoomControlsBackInBothWindows)
{
    for (short mode : { 5, 6 }) {
        SCOPED_TRACE(mode);
        InMode(mode);
        TDropPreviewImage* node = Showing("zero" + std::to_string(mode) + ".jpg");
        node->EnableAngleView(true);
        node->SetDoOtherAngle(1, 20, 1, false);
        node->SetZoomBoxFactor(40, false);
        // Both kinds of window are handled through the key tool window's type, which the all-tools
        // window extends.
        TNewCKToolWindow* tools = mode == 5 ? KeyTools() : AllTools();
        tools->SetOwnerView(node);
        // Set after the binding, so the controls do not show these values yet. They are given
        // values of their own below.
        node->fOffset = CPoint_AC(6, 9);
        node->fZoomSteps = 2;
        std::vector<TRangeControl*> controls;
        // A window need not have all four controls. Those it lacks are passed over, and the check
        // after the loop makes sure that at least one was found.
        for (IDType id : { MakeOSType("hshi"), MakeOSType("vshi"), MakeOSType("zmvl"), MakeOSType("fstz") })
            if (auto* control = Control<TRangeControl>(tools, id)) {
                // Kept within the control's range: a control that ends at 2 is set to 2, not 5.
                control->SetValue(std::min<long>(5, control->GetMaximum()), false);
                controls.push_back(control);
            }
        EXPECT_FALSE(controls.empty());

        Send(tools, MakeOSType("zero"), mButtonHit);
        EXPECT_EQ(node->fOffset, CPoint_AC(0, 0));
        EXPECT_EQ(node->fZoomSteps, 0);
        for (TRangeControl* control : controls)
            EXPECT_EQ(control->GetValue(), 0) << std::hex << control->GetIdentifier();
        // The page's window also takes the angle and the zoom box back.
        short direction = 0;
        // In mode 5 the angle of 20 and the zoom box of 40 survive 'zero', whereas 'rshz' clears
        // both in that mode.
        EXPECT_EQ(node->GetAngle(direction), mode == 6 ? 0 : 20);
        EXPECT_EQ(node->GetZoomBoxValue(), mode == 6 ? 0 : 40);
    }
}

TEST_F(ToolWindowTest, DefaultsAreStoredOnlyWhenTheOperatorConfirms)
{
    InMode(5);
    TDropPreviewImage* node = Showing("defaults.jpg");
    TNewCKToolWindow* tools = KeyTools();
    tools->SetOwnerView(node);
    node->fOffset = CPoint_AC(11, -4);
    node->fZoomSteps = 3;
    // The colour defaults and the saturation are globals that the fixture does not save, so this
    // test puts them back itself. The one-up preferences are restored by the fixture.
    const myCocoaImageColorAdjustInfo savedColours = *getMyCocoaImageColorDefaults();
    const double savedSaturation = mySaturation;
    mySaturation = 1.25;

    // The node's place and zoom as the default ('defa', alert 1089), the
    // colour values as the colour default ('defc', alert 1088); item 5
    // confirms either.
    for (short answer : { 1, 5 }) {
        SCOPED_TRACE(answer);
        // Reset in each round, so that a value left by another round cannot pass for one stored
        // now.
        getMyNewOneUpPrefs()->defaultOffset = Point { 0, 0 };
        getMyNewOneUpPrefs()->defaultZoom = 0;
        getMyCocoaImageColorDefaults()->saturation = 1.0f;
        // The recorder keeps the alerts of earlier rounds, so this round's two are found by
        // counting from here.
        const std::size_t before = fAlerts.Alerts().size();
        // The answer has to be queued before the button is sent, because the alert comes up and is
        // answered within Send.
        fAlerts.QueueAnswer(answer);
        Send(tools, MakeOSType("defa"), mButtonHit);
        fAlerts.QueueAnswer(answer);
        Send(tools, MakeOSType("defc"), mButtonHit);
        const auto alerts = fAlerts.Alerts();
        ASSERT_EQ(alerts.size(), before + 2);
        EXPECT_EQ(alerts[before].alertID, 1089);
        EXPECT_EQ(alerts[before + 1].alertID, 1088);
        const bool stored = answer == 5;
        EXPECT_EQ(getMyNewOneUpPrefs()->defaultOffset.h, stored ? 11 : 0);
        EXPECT_EQ(getMyNewOneUpPrefs()->defaultOffset.v, stored ? -4 : 0);
        EXPECT_EQ(getMyNewOneUpPrefs()->defaultZoom, stored ? 3 : 0);
        EXPECT_FLOAT_EQ(getMyCocoaImageColorDefaults()->saturation, stored ? 1.25f : 1.0f);
    }
    mySaturation = savedSaturation;
    *getMyCocoaImageColorDefaults() = savedColours;
}

TEST_F(ToolWindowTest, DoneStoresTheNodesRecordAndClosesTheWindow)
{
    InMode(5);
    TDropPreviewImage* node = Showing("done.jpg");
    TNewCKToolWindow* tools = KeyTools();
    tools->SetOwnerView(node);
    // Changed after the window was bound, so the stored record has to be read from the node when
    // Done is pressed.
    node->fOffset = CPoint_AC(4, 2);
    Send(tools, MakeOSType("done"), mButtonHit);
    tCKImageProperties record;
    ASSERT_TRUE(loadCKPropertiesFromFile(fImage->GetFile(), &record));
    EXPECT_EQ(record.imageProperties.offset.h, 4);
    EXPECT_EQ(record.imageProperties.offset.v, 2);
    // Taken while the window still exists. Afterwards it is looked up by identifier, since the
    // pointer may no longer be used once it has closed.
    const IDType id = tools->GetIdentifier();
    EXPECT_NE(FindWindowWithIdentifier(id), nullptr);
    // Done only posts the close. The window lasts until the posted commands run, so it is not
    // destroyed inside its own button's event.
    fApp->RunPostedCommands();
    EXPECT_EQ(FindWindowWithIdentifier(id), nullptr);
    // Already closed, so TearDown must not close it again.
    fWindows.clear();
}

// ---- The value-showing scroll bar ------------------------------------------------------------------------

TEST_F(ToolWindowTest, TheValueBarReportsLiveWithCommandAndOnceOnReleaseWithout)
{
    TNewCKToolWindow* tools = KeyTools();
    auto* bar = Control<TShowValueScrollBar>(tools, MakeOSType("red "));
    ASSERT_NE(bar, nullptr);
    TView* field = bar->GetSuperView()->FindSubView(MakeOSType("valu"));
    auto valueText = [field] { return Of(static_cast<TStaticText*>(field)); };

    InjectModifiers(cmdKey);
    // The qualified call changes the value without running the bar's own SetValue, which would
    // write the text itself. The text can then only come from TrackScrollBar.
    bar->TRangeControl::SetValue(7, false);
    bar->TrackScrollBar(0);
    EXPECT_EQ(valueText(), "7");
    EXPECT_EQ(bar->GetLastValue(), 7);
    bar->FinishTracking();
    EXPECT_EQ(bar->GetLastValue(), 7);

    InjectModifiers(0);
    bar->TRangeControl::SetValue(-4, false);
    bar->TrackScrollBar(0);
    EXPECT_EQ(valueText(), "-4");
    // Without the command key the text follows the drag to -4 but the last value stays 7. It is
    // taken over when tracking finishes.
    EXPECT_EQ(bar->GetLastValue(), 7);
    bar->FinishTracking();
    EXPECT_EQ(bar->GetLastValue(), -4);

    // The bar's own SetValue writes the text at once, without any tracking.
    bar->SetValue(12, false);
    EXPECT_EQ(valueText(), "12");
}

// ---- The all-tools window --------------------------------------------------------------------------------

TEST_F(ToolWindowTest, TheAllToolsWindowSitsBottomRightAndReopensWhereItWasHidden)
{
    TNewAllToolsWindow* tools = AllTools();
    const CLongRect_AC screen = tools->GetScreenRect();
    CLongRect_AC frame = tools->GetFrame();
    EXPECT_EQ(frame.right, screen.right);
    // The right edge meets the screen's, while the bottom edge stays one pixel above it.
    EXPECT_EQ(frame.bottom, screen.bottom - 1);
    EXPECT_FALSE(tools->FindSubView(MakeOSType("sato"))->IsShown());
    EXPECT_FALSE(tools->FindSubView(MakeOSType("lofr"))->IsShown());

    // The window is shown before it is moved and hidden, since hiding it is what puts its place
    // into the frame store.
    tools->Show(true, false);
    tools->SetFrame(CLongRect_AC(40, 50, 40 + frame.Width(), 50 + frame.Height()), false);
    tools->Show(false, false);
    TNewAllToolsWindow* next = AllTools();
    // The new window takes the stored place instead of the corner. Its size is the same as before.
    EXPECT_EQ(next->GetFrame().left, 40);
    EXPECT_EQ(next->GetFrame().top, 50);
    EXPECT_EQ(next->GetFrame().Width(), frame.Width());
    // Asking for the default place overrides the stored one and brings the window back to the
    // right edge.
    next->SetDefaultLocation();
    EXPECT_EQ(next->GetFrame().right, screen.right);
}

TEST_F(ToolWindowTest, SetupModeStoresIntoTheTemplateOnlyWhenLeft)
{
    // This has to come first: it makes the preview window whose template is set below.
    InMode(6);
    const std::string folder = filetest::Scratch("CK Templates");
    const FSSpec savedFolder = gTemplateFSSpec2;
    // The template and its key file are kept in a scratch folder for this test. The key file has
    // the template's name with ".ck" added, in the same folder.
    gTemplateFSSpec2 = filetest::FolderSpec(folder);
    ASSERT_EQ(PathToFSSpec(filetest::Touch(folder + "/Beach"), &fWindow->fTemplate), noErr);
    const std::string keyFile = folder + "/Beach.ck";

    TDropPreviewImage* node = Showing("setup.jpg");
    TNewAllToolsWindow* tools = AllTools();
    tools->SetOwnerView(node);
    auto* setup = Control<TButton>(tools, MakeOSType("setu"));
    ASSERT_NE(setup, nullptr);
    EXPECT_FALSE(tools->IsInSetupMode());
    Send(tools, MakeOSType("setu"), mButtonHit);
    EXPECT_TRUE(tools->IsInSetupMode());
    // The three bytes at the end are an ellipsis in UTF-8.
    EXPECT_EQ(Of(setup), "Exit Defaults Setup\xE2\x80\xA6");
    // Entering set-up changes only the state and the button's title. Nothing is written until the
    // mode is left.
    EXPECT_FALSE(std::filesystem::exists(keyFile));

    // Leaving asks (the template holds no key yet) and stores.
    fAlerts.QueueAnswer(1);
    Send(tools, MakeOSType("setu"), mButtonHit);
    EXPECT_FALSE(tools->IsInSetupMode());
    EXPECT_EQ(Of(setup), "Setup Defaults For This Template\xE2\x80\xA6");
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1040);
    EXPECT_TRUE(std::filesystem::exists(keyFile));
    // Removed so that the rounds below start without a key file. The refusing answer runs first,
    // so a file found after item 5 was written by item 5.
    std::filesystem::remove(keyFile);

    // 'sato': only item 5 stores and says so.
    for (short item : { 1, 5 }) {
        SCOPED_TRACE(item);
        const std::size_t before = fAlerts.Alerts().size();
        const std::size_t said = Said("Settings Saved to the CK Template!");
        fAlerts.QueueAnswer(item);
        Send(tools, MakeOSType("sato"), mButtonHit);
        const auto alerts = fAlerts.Alerts();
        // More alerts may follow the question, so it is read at index `before` and not as the last
        // one.
        ASSERT_GT(alerts.size(), before);
        EXPECT_EQ(alerts[before].alertID, kSaveToTemplateAlert);
        EXPECT_EQ(alerts[before].params[0], "Beach");
        EXPECT_EQ(Said("Settings Saved to the CK Template!"), said + (item == 5 ? 1 : 0));
        EXPECT_EQ(std::filesystem::exists(keyFile), item == 5);
    }
    gTemplateFSSpec2 = savedFolder;
}

TEST_F(ToolWindowTest, LoadFromTemplateGivesTheNodeTheTemplatesKey)
{
    InMode(6);
    const std::string folder = filetest::Scratch("CK Templates");
    const FSSpec savedFolder = gTemplateFSSpec2;
    gTemplateFSSpec2 = filetest::FolderSpec(folder);
    ASSERT_EQ(PathToFSSpec(filetest::Touch(folder + "/Studio"), &fWindow->fTemplate), noErr);

    // The template's key comes from a node placed at (7, 8).
    TDropPreviewImage* first = Showing("template.jpg");
    // The place has to be set before the save, which copies it into the template's key. The second
    // node keeps its own place, so finding 7 and 8 there shows that the key was taken over.
    first->fOffset = CPoint_AC(7, 8);
    ASSERT_TRUE(first->SaveCKPropertiesWithCKFile(false));

    TDropPreviewImage* node = Showing("fresh.jpg");
    TNewAllToolsWindow* tools = AllTools();
    tools->SetOwnerView(node);
    tCKImageProperties record;
    // fImage is now the second image. If its record already held 7, the check after loading would
    // prove nothing.
    ASSERT_FALSE(loadCKPropertiesFromFile(fImage->GetFile(), &record) && record.imageProperties.offset.h == 7);
    Send(tools, MakeOSType("lofr"), mButtonHit);
    ASSERT_TRUE(loadCKPropertiesFromFile(fImage->GetFile(), &record));
    EXPECT_EQ(record.imageProperties.offset.h, 7);
    EXPECT_EQ(record.imageProperties.offset.v, 8);
    // Loading the key must leave the window bound to the same node.
    EXPECT_EQ(tools->GetViewToAdjust(), static_cast<TPreviewImage*>(node));
    gTemplateFSSpec2 = savedFolder;
}

// ---- The keying panel on a keyed node ---------------------------------------------------------------------

class KeyingPanelTest : public ToolWindowTest {
protected:
    // Gives back the keying panel of a new key tool window bound to a composited, selected node,
    // and the node through the reference. Another window identifier makes the panel act as if it
    // sat in that other tool window. The node is set even when the panel is not found and null is
    // returned.
    TChromaKeyTools* BoundPanel(TDropPreviewImage*& node, IDType windowID = MakeOSType("ckto"))
    {
        InMode(5);
        node = Showing("keyed.jpg");
        node->SetDoComposite(true);
        node->SetSelected(true);
        TNewCKToolWindow* tools = KeyTools();
        // The identifier has to be in place before the panel is used: after a mask edit it decides
        // whether the window closes.
        tools->SetIdentifier(windowID);
        tools->SetDropView(fPage, true);
        tools->SetOwnerView(node);
        tools->PrepareForChromaKey();
        auto* panel = Control<TChromaKeyTools>(tools, MakeOSType("tool"));
        EXPECT_NE(panel, nullptr);
        if (panel)
            EXPECT_EQ(panel->GetNode(), node);
        return panel;
    }
    static void Press(TChromaKeyTools* panel, IDType id)
    {
        TView* control = panel->FindSubView(id);
        ASSERT_NE(control, nullptr);
        // The event goes straight to the panel, not through the window as in Send.
        panel->DoEvent(mButtonHit, control, nullptr);
    }
};

TEST_F(KeyingPanelTest, ANodeThatGoesIsLetGoByTheWindowAndThePanel)
{
    TDropPreviewImage* node = nullptr;
    TChromaKeyTools* panel = BoundPanel(node);
    ASSERT_NE(panel, nullptr);
    // The window is fetched while the node is alive, to be examined after it has gone.
    auto* tools = dynamic_cast<TNewCKToolWindow*>(panel->GetWindow());
    // Taking the node off the page does not delete it, so the test does. Window and panel have to
    // forget it, or they would keep a dangling pointer.
    fPage->RemoveSubView(node);
    delete node;
    EXPECT_EQ(tools->GetViewToAdjust(), nullptr);
    EXPECT_EQ(panel->GetNode(), nullptr);
    EXPECT_EQ(panel->GetKeyManager(), nullptr);
    // Without a node the panel's own commands do nothing.
    Press(panel, MakeOSType("test"));
}

TEST_F(KeyingPanelTest, DefocusSettingsGoToPanelManagerNodeAndRecordOnlyAfterOK)
{
    TDropPreviewImage* node = nullptr;
    TChromaKeyTools* panel = BoundPanel(node);
    ASSERT_NE(panel, nullptr);
    // Values other than those typed later, so that Cancel and OK can be told apart.
    node->SetDefocusValues(3, 0, 0.25f);

    // Cancel: nothing changes.
    SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    Press(panel, MakeOSType("test"));
    short defocus = 0, inward = 0;
    float shrink = 0;
    node->GetDefocusValues(&defocus, &inward, &shrink);
    EXPECT_EQ(defocus, 3);
    EXPECT_FLOAT_EQ(shrink, 0.25f);

    // No real shrink value, so the check below fails if the dialog never came up.
    float shown = -1;
    SetModalResponder([&shown](TWindow* dialog) {
        auto* shrinkField = dynamic_cast<TFloatText*>(dialog->FindSubView(MakeOSType("shri")));
        // Read before anything is typed: the dialog has to open with the node's 0.25. The new
        // values are then entered and confirmed.
        double value = 0;
        shrinkField->GetValue(value);
        shown = float(value);
        shrinkField->SetValue(0.5, false);
        dynamic_cast<TCheckBox*>(dialog->FindSubView(MakeOSType("inwa")))->SetState(true, false);
        dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("defo")))->SetValue(12, false);
        return MakeOSType("ok  ");
    });
    Press(panel, MakeOSType("test"));
    EXPECT_FLOAT_EQ(shown, 0.25f);
    node->GetDefocusValues(&defocus, &inward, &shrink);
    EXPECT_EQ(defocus, 12);
    EXPECT_EQ(inward, 1);
    EXPECT_FLOAT_EQ(shrink, 0.5f);
    short managerDefocus = 0, managerInward = 0;
    float managerShrink = 0;
    // The key manager keeps its own copy of the settings, so it is checked separately from the
    // node.
    node->GetChromaKeyMgr()->GetDefocusValues(&managerDefocus, &managerInward, &managerShrink);
    EXPECT_EQ(managerDefocus, 12);
    EXPECT_EQ(managerInward, 1);
    EXPECT_FLOAT_EQ(managerShrink, 0.5f);
    EXPECT_EQ(Text(panel->GetWindow(), MakeOSType("defo")), "12");
    EXPECT_TRUE(Control<TCheckBox>(panel->GetWindow(), MakeOSType("inwa"))->IsOn());

    tCKImageProperties record;
    ASSERT_TRUE(loadCKPropertiesFromFile(fImage->GetFile(), &record));
    EXPECT_EQ(record.keySettings.defocus, 12);
    // Pins the field's byte position in the record. A member added before it, or one of another
    // size, is caught here.
    EXPECT_EQ(offsetof(tCKImageProperties, keySettings.defocus), 11084u);
}

TEST_F(KeyingPanelTest, TheOldExclusionEditorChangesNodeAndSharedPointsOnlyAfterOK)
{
    TDropPreviewImage* node = nullptr;
    TChromaKeyTools* panel = BoundPanel(node);
    ASSERT_NE(panel, nullptr);
    tJunkMaskStructure start {};
    start.shape = MakeOSType("oval");
    start.rect = CRect_AC(10, 10, 80, 60);
    // Used both as the points handed to the node and as the buffer that GetExclusionMask fills.
    CPoint_AC none[kKeyMaskPointCount] {};
    node->SetExclusionMask(start, none);
    // The shared points are a global array that the fixture does not save, so they are copied here
    // and put back at the end.
    CPoint_AC saved[kKeyMaskPointCount];
    std::memcpy(saved, exclusionMaskPoints, sizeof saved);
    // A marker: if it is still there the editor has not written the shared points, and if it has
    // gone the editor has.
    exclusionMaskPoints[0] = CPoint_AC(7, 7);

    SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    Press(panel, MakeOSType("old "));
    EXPECT_EQ(exclusionMaskPoints[0], CPoint_AC(7, 7));
    tJunkMaskStructure after = node->GetExclusionMask(none);
    EXPECT_EQ(after.shape, MakeOSType("oval"));
    EXPECT_EQ(after.rect.right, 80);

    SetModalResponder([](TWindow*) { return MakeOSType("ok  "); });
    Press(panel, MakeOSType("old "));
    after = node->GetExclusionMask(none);
    EXPECT_EQ(after.shape, MakeOSType("oval"));
    // OK keeps the oval, but the shared points are written anew and the marker is gone.
    EXPECT_NE(exclusionMaskPoints[0], CPoint_AC(7, 7));
    std::memcpy(exclusionMaskPoints, saved, sizeof saved);
}

TEST_F(KeyingPanelTest, TheMaskEditorsWriteTheirMaskAndTheKeyToolWindowThenCloses)
{
    // The junk mask from the key tool window, which closes after the
    // edit; the exclusion mask from the page's tool window, which stays.
    const struct {
        IDType button;
        IDType window;
        short resource;
        bool closes;
    } cases[] = {
        { MakeOSType("rdrw"), MakeOSType("ckto"), kJunkMaskResourceID, true },
        { MakeOSType("excl"), MakeOSType("ddtw"), kExclusionMaskResourceID, false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.resource);
        TDropPreviewImage* node = nullptr;
        TChromaKeyTools* panel = BoundPanel(node, each.window);
        ASSERT_NE(panel, nullptr);
        const FSSpec file = fImage->GetFile()->GetFileSpec();
        // Tells the editor which file to show. The lambda holds its own copy of the file spec, and
        // the source is taken out again after the press.
        setMaskEditorImageSource([file](FSSpec& out) {
            out = file;
            return true;
        });
        // Draws one rectangle in the editor and confirms, so that there is a shape to be stored.
        SetModalResponder([](TWindow* editor) {
            if (auto* mask = dynamic_cast<TJunkMaskView*>(editor->FindSubView(MakeOSType("jmvw"))))
                mask->AddSelectionMask(CLongRect_AC(20, 20, 120, 90), MakeOSType("rect"));
            return MakeOSType("ok  ");
        });
        Press(panel, each.button);
        setMaskEditorImageSource(nullptr);
        ArchivedObject shapes;
        EXPECT_TRUE(readMaskShapeList(file, each.resource, shapes));
        EXPECT_TRUE(hasExternalMask(file));
        EXPECT_EQ(node->GetChromaKeyMgr()->GetDoExternalMask(), 1);

        // Right after the edit both windows are still open, because the close is a posted command.
        // Only running the commands separates the two cases.
        EXPECT_NE(FindWindowWithIdentifier(each.window), nullptr);
        fApp->RunPostedCommands();
        EXPECT_EQ(FindWindowWithIdentifier(each.window) == nullptr, each.closes);
        // The closed window is the one added last in this round. It is taken off so that TearDown
        // does not close it again.
        if (each.closes)
            fWindows.pop_back();
    }
}

TEST_F(KeyingPanelTest, DefaultMasksAreStoredAndLoadedEvenWhileColourTuningIsOpen)
{
    TDropPreviewImage* node = nullptr;
    TChromaKeyTools* panel = BoundPanel(node);
    ASSERT_NE(panel, nullptr);
    // Copied now, because the second Showing below makes fImage another image.
    const FSSpec first = fImage->GetFile()->GetFileSpec();
    // A shape is an array of two strings, its kind and its box, and the list is an array of such
    // shapes.
    ArchivedObject entry = ArchivedObject::Array(true);
    entry.append(ArchivedObject::String("rectangle"));
    entry.append(ArchivedObject::String("{{10, 10}, {50, 50}}"));
    ArchivedObject shapes = ArchivedObject::Array(true);
    shapes.append(entry);
    ASSERT_EQ(writeMaskShapeList(first, kExclusionMaskResourceID, shapes, "Exclusion mask"), noErr);

    // An open window with this identifier is what the panel takes for colour tuning. 'dflt' and
    // 'lddf' have to work in spite of it.
    TWindow tuning;
    tuning.SetIdentifier(MakeOSType("cotu"));
    tuning.Show(true, false);
    Press(panel, MakeOSType("dflt"));

    // A second node without masks takes the default set.
    TDropPreviewImage* second = Showing("plain.jpg");
    const FSSpec secondFile = fImage->GetFile()->GetFileSpec();
    // Moves the panel to the second node directly, together with its manager and its offscreens,
    // while the tool window stays bound to the first.
    panel->SetWorkingEnvironMent(second->GetChromaKeyMgr(), second->GetViewOffscreen(), second->GetGraphicsOffscreen(),
                                 second->GetCompositeOffscreen(), second);
    ArchivedObject read;
    // The second image must start without a mask, or finding one after 'lddf' would show nothing.
    ASSERT_FALSE(readMaskShapeList(secondFile, kExclusionMaskResourceID, read));
    Press(panel, MakeOSType("lddf"));
    fApp->RunPostedCommands();
    // The set stored from the first image has reached the second image's file.
    EXPECT_TRUE(readMaskShapeList(secondFile, kExclusionMaskResourceID, read));

    // An inherited command is refused while the tuning window is open.
    const std::size_t said = Said("Please close Color Tuning window first\xE2\x80\xA6");
    Press(panel, MakeOSType("rad3"));
    // The message has to appear once more than before the press.
    EXPECT_EQ(Said("Please close Color Tuning window first\xE2\x80\xA6"), said + 1);
    tuning.Show(false, false);

    // No masks stored as default any more.
    ASSERT_EQ(saveCurrentImageSettingsToFactoryDefault(Showing("none.jpg")->GetImage()->GetFile()->GetFileSpec()), 1);
}

// ---- The preview view's edit tool window --------------------------------------------------------------

TEST_F(ToolWindowTest, StartEditNeedsAnImageAndThenOpensTheToolWindowBoundToTheView)
{
    InMode(4);
    // The one-image preview view in a window with the mode popup.
    auto* own = new TWindow;
    fWindows.push_back(own);
    auto* preview = new TPreviewImage;
    // The preview view and the mode popup are given the identifiers by which they are known, since
    // no view resource sets them here.
    preview->SetIdentifier(kPreviewImageViewID);
    preview->SetFrame(CLongRect_AC(0, 0, 300, 200), false);
    own->AddSubView(preview);
    auto* modes = new TView;
    modes->SetIdentifier(MakeOSType("pmod"));
    own->AddSubView(modes);

    preview->StartEdit();
    // Without an image the edit is refused before anything is opened: there is a message, no tool
    // window and no editing state.
    EXPECT_EQ(FindWindowWithIdentifier(kEditToolWindowID), nullptr);
    EXPECT_EQ(Said("Please select an image to edit first"), 1u);
    EXPECT_FALSE(preview->IsEditing());

    preview->PreviewImage(NewImage("edit.jpg"), false);
    ASSERT_NE(preview->GetPreviewOffscreen(), nullptr);
    preview->StartEdit();
    auto* tools = dynamic_cast<TNewCKToolWindow*>(FindWindowWithIdentifier(kEditToolWindowID));
    ASSERT_NE(tools, nullptr);
    // StartEdit opened this window, so it is not on the list yet. It goes in front because the
    // list is closed in order, and the tool window has to close before the window that holds its
    // view.
    fWindows.insert(fWindows.begin(), tools);
    EXPECT_TRUE(tools->IsShown());
    EXPECT_EQ(tools->GetViewToAdjust(), preview);
    // There is no page here, so the view's own window takes the place of the drop view.
    EXPECT_EQ(tools->GetDropView(), own);
    EXPECT_FALSE(tools->FindSubView(MakeOSType("anvw"))->IsShown());
    // The property records are off: the buttons that copy settings to the
    // other images are disabled and dimmed.
    for (IDType id : { MakeOSType("apsz"), MakeOSType("apac"), MakeOSType("apmc") }) {
        auto* button = dynamic_cast<TControl*>(tools->FindSubView(id));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->IsViewEnabled());
        EXPECT_TRUE(button->IsDimmed());
    }
    // The mode popup is hidden for as long as the view is being edited.
    EXPECT_FALSE(modes->IsShown());
    EXPECT_TRUE(preview->IsEditing());
    // A plain view has no keying tab.
    EXPECT_FALSE(tools->GetTabs()->IsTabEnabled(1));
    EXPECT_EQ(tools->GetCurrentTool(), MakeOSType("zmsh"));

    // Hiding lets the view go: 'pmod' back, not editing.
    tools->Show(false, false);
    // Hiding is enough to end the edit: the binding, the popup and the editing state all go back
    // without the window being closed.
    EXPECT_EQ(tools->GetViewToAdjust(), nullptr);
    EXPECT_TRUE(modes->IsShown());
    EXPECT_FALSE(preview->IsEditing());
}

} // namespace
