// The drag-and-drop tool window's controls, clicked as the operator clicks
// them: the hold buttons and the zoom slider as one gesture each, the
// resets, the image-size mode and the turns, the copies of shift, zoom and
// colour to the other nodes, the colour panel and its setting files, the
// folding of the keep boxes, and the classic colour panel of a page's window.

#include "DropNodeFixture.h"

#include "dropview/DragAndDropToolViews.h"
#include "dropview/TDragAndDropToolWindow.h"
#include "foundation/AppFolders.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorCorrectionValues.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "sittings/ImageProperties.h"

#include "files/FileReplacement.h"
#include "files/FinderInfo.h"
#include "framework/Application.h"
#include "framework/Disclosure.h"
#include "framework/Events.h"

#include "support/FileDialogResponder.h"
#include "support/OperatorClicks.h"
#include "support/ScriptedInput.h"
#include "support/SmallDisk.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <filesystem>

using namespace droptest;

namespace {

// Passing the id as a five-character array makes the compiler insist on four-letter ids. A null
// window, a missing view or one that isn't static text gives the untouched text back, not a
// failure.
std::string TextOf(TWindow* window, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* field = window ? dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType(id))) : nullptr)
        field->GetText(text);
    return text.ToUtf8();
}

// What the progress window showed at a moment.
struct ProgressSeen {
    // The defaults stand for "no progress window". The defaulted comparison covers all three
    // members, so a test can match a whole snapshot, or a vector of them, in one expectation.
    bool shown { false };
    std::string title;
    std::string line;
    bool operator==(const ProgressSeen&) const = default;
};

// GoogleTest finds this by its name and the argument's namespace and uses it in failure messages,
// so a mismatch shows flag, title and line in place of raw bytes.
void PrintTo(const ProgressSeen& seen, std::ostream* out)
{
    *out << (seen.shown ? "shown" : "hidden") << " \"" << seen.title << "\" \"" << seen.line << "\"";
}

// Takes a copy of the progress window's state, so a spy can keep it after the window has changed
// or gone. Without an indicator or its window the result is hidden with empty texts. The texts are
// read from a hidden window too, so tests for "no progress now" look at `shown` alone.
ProgressSeen Progress()
{
    ProgressSeen seen;
    if (gProgressIndicator && gProgressIndicator->GetProgressWindow()) {
        seen.shown = gProgressIndicator->IsVisible();
        seen.title = TextOf(gProgressIndicator->GetProgressWindow(), "titl");
        seen.line = TextOf(gProgressIndicator->GetProgressWindow(), "txt1");
    }
    return seen;
}

// A node that notes what is done to it.
class SpyNode : public TDropPreviewImage {
public:
    // The state on entry to a redraw, before the base class has done its part. The order of these
    // records shows which of two changes came first.
    struct Redraw {
        short zoomSteps;
        CPoint_AC offset;
        ProgressSeen progress;
    };
    void SetDragging(bool dragging) override
    {
        // Each override records first and then forwards to the base class, so the node still
        // behaves normally and the record holds the state as the caller left it.
        draggings.push_back(dragging);
        TDropPreviewImage::SetDragging(dragging);
    }
    void ZoomWithValue(long steps) override
    {
        // Notes the node's own flag rather than an argument, so a test can tell whether a zoom
        // step came inside a drag gesture.
        zoomedWhileDragging.push_back(fDragging);
        TDropPreviewImage::ZoomWithValue(steps);
    }
    void ForceRedraw() override
    {
        redraws.push_back({ fZoomSteps, fOffset, Progress() });
        TDropPreviewImage::ForceRedraw();
    }
    void ReloadImage() override
    {
        // Recording the mode here proves it was already set when the reload began; a reload before
        // the change would record the old mode.
        reloads.push_back(GetResizeMode());
        TDropPreviewImage::ReloadImage();
    }
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override
    {
        // Change code 1359 also gets a progress snapshot, which is what the colour copy tests
        // count. Every code, this one included, goes into `changeCodes`.
        if (changeCode == 1359)
            colorChanges.push_back(Progress());
        changeCodes.push_back(changeCode);
        TDropPreviewImage::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
    }
    void RedrawImageWithNewColorSettings(myImageColorAdjustInfo settings, bool rebuild) override
    {
        redrawnWith.push_back(settings);
        redrawProgress.push_back(Progress());
        TDropPreviewImage::RedrawImageWithNewColorSettings(settings, rebuild);
    }
    // Empties all eight records but leaves the node's zoom, shift, rotation and image alone.
    // Expectations that follow still see the state earlier steps built up.
    void Forget()
    {
        draggings.clear();
        zoomedWhileDragging.clear();
        redraws.clear();
        reloads.clear();
        colorChanges.clear();
        redrawnWith.clear();
        redrawProgress.clear();
        changeCodes.clear();
    }

    std::vector<bool> draggings;
    std::vector<bool> zoomedWhileDragging;
    std::vector<Redraw> redraws;
    std::vector<short> reloads;
    std::vector<ProgressSeen> colorChanges;
    std::vector<myImageColorAdjustInfo> redrawnWith;
    // Filled together with `redrawnWith`: the same index in both means the same call.
    std::vector<ProgressSeen> redrawProgress;
    std::vector<long> changeCodes;
};

class DropToolControlsTest : public DropNodeTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it provides the page whose tool window is opened
        // below.
        DropNodeTest::SetUp();
        fApp = std::make_unique<TApplication>();
        // Starts without modifier keys. Some buttons act differently with Option, so a key left
        // from elsewhere would change which nodes a click reaches.
        InjectModifiers(0);
        // The colour values are globals shared by all tests in the process, so they are reset both
        // here and in `TearDown`.
        ResetColorCorrectionValues();
        getTMyProgressIndicator();
        fPage->ShowToolWindow();
        fTools = dynamic_cast<TDragAndDropToolWindow*>(fPage->fToolWindow);
        // A fatal failure in `SetUp` makes GoogleTest skip the test body, so the tests may use
        // `fTools` and `fPanels` without checking them.
        ASSERT_NE(fTools, nullptr);
        fPanels = dynamic_cast<TPopup*>(fTools->FindSubView(kToolPanelPopupID));
        ASSERT_NE(fPanels, nullptr);
    }
    void TearDown() override
    {
        ClearInjectedModifiers();
        ResetColorCorrectionValues();
        // The keying panel's help balloons are the application's: the
        // window goes first.
        if (TWindow* tools = fPage->fToolWindow)
            tools->Close();
        // Taking down runs opposite to setting up: window, application, then the base fixture. The
        // window is looked up through the page, so it is closed even if the cast in `SetUp`
        // failed.
        fApp.reset();
        DropNodeTest::TearDown();
    }

    // A node of the page of `frame` showing `image` (none: empty).
    SpyNode* Spy(CRect_AC frame, TImageFileObject* image)
    {
        // Nothing here deletes the node; it is handed to the page as a subview, and the returned
        // pointer is just for looking at it.
        auto* node = new SpyNode;
        node->SetIdentifier(kDropNodeViewID);
        fPage->AddSubView(node);
        node->DoPostCreate(nullptr);
        node->SetFrame(CLongRect_AC(frame), false);
        node->SetResizeMode(1);
        if (image)
            node->LoadImage(image, false);
        // Setting up may itself redraw or reload, so the records are emptied last and a test sees
        // what its own actions cause.
        node->Forget();
        return node;
    }
    // The scaling factor matters to the copies between nodes, which scale shift and zoom by the
    // ratio of the two images' factors.
    TImageFileObject* Image(const std::string& name, short scalingFactor = 1)
    {
        TImageFileObject* image = NewImage(name);
        image->SetScalingFactor(scalingFactor);
        return image;
    }
    // The control `id` of panel `panel` (or of the window).
    TView* Control(const char (&id)[5], const char (&panel)[5] = "ddtw") const
    {
        // The panel narrows the search because ids repeat: "apal" exists in "zmsh", "zoom" and
        // "shft". A missing panel or control gives null.
        TView* in = fTools->FindSubView(MakeOSType(panel));
        return in ? in->FindSubView(MakeOSType(id)) : nullptr;
    }
    void Choose(short panel)
    {
        std::string why;
        // A fatal assertion in a helper leaves just the helper. The test goes on after a failed
        // choice, so later failures may be consequences of this one.
        ASSERT_TRUE(vorltest::ChoosePopupItem(fPanels, panel, &why)) << why;
    }
    void Click(TView* control)
    {
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(control, &why)) << why;
    }
    // A press on a hold button held for `ticks` ticks, then released.
    void Hold(TView* button, UInt32 ticks)
    {
        ASSERT_NE(button, nullptr);
        const CLongPoint_AC local(10, 10);
        // The same point is given in two coordinate systems: global for the scripted mouse, window
        // for the click. The script is set up before the click and lasts until the helper returns,
        // so it covers the whole press.
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(button->LocalToGlobal(local), ticks));
        const CLongRect_AC frame = button->GetFrameInWindow();
        vorltest::ClickInWindow(fTools, CLongPoint_AC(frame.left + local.h, frame.top + local.v));
        // Commands the click posted are run now, so that the expectations after `Hold` see their
        // effect.
        fApp->RunPostedCommands();
    }

    std::unique_ptr<TApplication> fApp;
    // Both pointers are borrowed from the page's window and are not valid after `TearDown` has
    // closed it.
    TDragAndDropToolWindow* fTools { nullptr };
    TPopup* fPanels { nullptr };
};

// ---- The node's controls ---------------------------------------------------------------------------

TEST_F(DropToolControlsTest, HoldButtonsZoomAndShiftAsOneGesture)
{
    SpyNode* node = Spy(CRect_AC(0, 0, 100, 100), Image("held.jpg"));
    // The flag is written directly, which marks the node as selected without going through
    // `SetSelected`.
    node->fSelected = true;
    // Panel 2 is the one the window opens with. It holds the "zmsh" controls, which is why several
    // tests use them without choosing a panel first.
    ASSERT_EQ(fTools->GetLastPanel(), 2);

    // A quick click (no holding): nothing moves, no gesture.
    Hold(Control("zmin", "zmsh"), 2);
    EXPECT_EQ(node->fZoomSteps, 0);
    EXPECT_TRUE(node->draggings.empty());

    // Held: dragging from the press, one step per repeat, one full
    // rebuild at the release.
    Hold(Control("zmin", "zmsh"), 30);
    const short steps = node->fZoomSteps;
    // The number of repeats within 30 ticks depends on timing, so a range is accepted here. The
    // later shifts are measured against the count actually reached.
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 11);
    // Exactly two entries: one start and one end for the whole hold, not a pair for each repeat.
    EXPECT_EQ(node->draggings, (std::vector<bool> { true, false }));
    EXPECT_FALSE(node->fDragging);
    EXPECT_EQ(dynamic_cast<TRangeControl*>(Control("fstz"))->GetValue(), steps) << "the slider follows";

    node->Forget();
    Hold(Control("left", "zmsh"), 30);
    // With 8 repeats, say, the shift is 3 * 8 = 24 pixels, so h becomes -24. This expects a second
    // hold of the same length to repeat exactly as often as the first.
    EXPECT_EQ(node->fOffset, CPoint_AC(short(-3 * steps), 0)) << "3 pixels a repeat, as many repeats";
    EXPECT_EQ(node->draggings, (std::vector<bool> { true, false }));
    Hold(Control("down", "zmsh"), 30);
    // The horizontal shift from the previous hold stays, as the downward hold changes v alone.
    EXPECT_EQ(node->fOffset, CPoint_AC(short(-3 * steps), short(3 * steps)));

    // Without a selected node the buttons do nothing.
    node->fSelected = false;
    node->Forget();
    Hold(Control("zmot", "zmsh"), 30);
    EXPECT_EQ(node->fZoomSteps, steps);
    EXPECT_TRUE(node->draggings.empty());
}

TEST_F(DropToolControlsTest, SliderResetsImageSizeAndTurns)
{
    SpyNode* node = Spy(CRect_AC(0, 0, 100, 100), Image("turned.jpg"));
    node->fSelected = true;

    auto* slider = qobject_cast<QAbstractSlider*>(dynamic_cast<TNativeControl*>(Control("fstz"))->GetWidget());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), -200);
    EXPECT_EQ(slider->maximum(), 200);
    // Setting the Qt widget's value emits its change signal, so the control's own handler runs as
    // it would for the operator. One slider unit is one zoom step.
    slider->setValue(12);
    EXPECT_EQ(node->fZoomSteps, 12);

    // Both reset: the zoom first, then the shift.
    node->fOffset = CPoint_AC(6, 9);
    node->Forget();
    Click(Control("rshz", "zmsh"));
    EXPECT_EQ(node->fZoomSteps, 0);
    EXPECT_EQ(node->fOffset, CPoint_AC(0, 0));
    ASSERT_FALSE(node->redraws.empty());
    EXPECT_EQ(node->redraws.front().zoomSteps, 0);
    EXPECT_EQ(node->redraws.front().offset, CPoint_AC(6, 9)) << "the shift is reset after the zoom";
    EXPECT_EQ(slider->value(), 0);

    // The image-size mode of the information panel: set, then reloaded.
    Choose(1);
    node->Forget();
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(dynamic_cast<TPopup*>(Control("resi", "ndin")), 2, &why)) << why;
    EXPECT_EQ(node->GetResizeMode(), 2);
    // One entry with the value 2 says two things: the node reloaded once, and the new mode was in
    // place by then.
    EXPECT_EQ(node->reloads, (std::vector<short> { 2 }));

    // A turn by 180 degrees; the popup shows its title again, also when no
    // node is selected.
    Choose(6);
    auto* turn = dynamic_cast<TPopup*>(Control("rtte", "rota"));
    ASSERT_TRUE(vorltest::ChoosePopupItem(turn, 3, &why)) << why;
    EXPECT_EQ(node->GetRotation(), 180);
    // Item 1 is the popup's title. The popup must go back to it after each choice, or it would
    // read as a state rather than a command.
    EXPECT_EQ(turn->GetCurrentItem(), 1);
    node->fSelected = false;
    ASSERT_TRUE(vorltest::ChoosePopupItem(turn, 2, &why)) << why;
    // Item 2 was chosen with no node selected, so the rotation stays at the 180 degrees from
    // before.
    EXPECT_EQ(node->GetRotation(), 180);
    EXPECT_EQ(turn->GetCurrentItem(), 1);
}

TEST_F(DropToolControlsTest, DraggingTheZoomSliderIsOneGesture)
{
    SpyNode* node = Spy(CRect_AC(0, 0, 100, 100), Image("slider.jpg"));
    node->fSelected = true;
    auto* bar = qobject_cast<QScrollBar*>(dynamic_cast<TNativeControl*>(Control("fstz"))->GetWidget());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(dynamic_cast<TZoomScrollBar*>(Control("fstz")));

    // The operator presses the thumb, drags it to the right and lets go.
    QStyleOptionSlider option;
    // `QScrollBar` keeps its own option initialiser protected, so the fields that decide where the
    // style draws the thumb are copied by hand. With one missing, the press could land beside the
    // thumb and page the bar instead of dragging it.
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QPoint thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    // `buttons` is the state after the event, as Qt defines it: the left button for press and
    // moves, none for the release. `sendEvent` delivers at once, so the node can be checked
    // between events.
    auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, thumb, Qt::LeftButton);
    // The gesture begins with the press, before the thumb has moved.
    EXPECT_TRUE(node->fDragging);
    send(QEvent::MouseMove, thumb + QPoint(10, 0), Qt::LeftButton);
    send(QEvent::MouseMove, thumb + QPoint(20, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, thumb + QPoint(20, 0), Qt::NoButton);

    // How many steps 20 pixels make depends on the style's bar geometry, so just the direction is
    // checked.
    EXPECT_GT(node->fZoomSteps, 0);
    // Without this check the loop below would pass on an empty record.
    ASSERT_FALSE(node->zoomedWhileDragging.empty());
    for (bool dragging : node->zoomedWhileDragging)
        EXPECT_TRUE(dragging) << "every step of the drag is fast";
    EXPECT_EQ(node->draggings, (std::vector<bool> { true, false }));
    EXPECT_FALSE(node->fDragging);
}

// ---- Copies to the other nodes ------------------------------------------------------------------------

TEST_F(DropToolControlsTest, ShiftAndZoomGoToTheOtherNodesTurnedAndScaled)
{
    SpyNode* selected = Spy(CRect_AC(0, 0, 100, 100), Image("selected.jpg", 2));
    selected->fOffset = CPoint_AC(4, 10); // v 10, h 4
    selected->fZoomSteps = 5;             // zoom value 15
    selected->fSelected = true;

    struct Case {
        const char* what;
        float rotation;
        short factor;
        CPoint_AC offset;
        short zoomSteps;
    };
    // The source shift is h 4, v 10. A quarter turn maps (h, v) to (-v, h), giving (-10, 4); a
    // half turn negates both. Factor 4 against 2 halves the shift to (2, 5). A factor of 0 gives
    // no ratio, so the values are copied as they are.
    const Case cases[] = {
        { "turned 90, same factor", 90, 2, CPoint_AC(-10, 4), 5 },
        { "turned 180, same factor", 180, 2, CPoint_AC(-4, -10), 5 },
        { "twice the factor", 0, 4, CPoint_AC(2, 5), 2 }, // zoom 15 / 2 = 7: two steps
        { "factor unknown", 0, 0, CPoint_AC(4, 10), 5 },
    };
    std::vector<SpyNode*> targets;
    for (const Case& c : cases) {
        // Every target has an image of its own, named after the case, so each can carry its own
        // scaling factor.
        SpyNode* target = Spy(CRect_AC(0, 120, 100, 220), Image(std::string(c.what) + ".jpg", c.factor));
        target->SetRotation(c.rotation);
        targets.push_back(target);
    }
    SpyNode* empty = Spy(CRect_AC(0, 240, 100, 340), nullptr);

    Click(Control("apal", "zmsh"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(targets[i]->fOffset, cases[i].offset);
        EXPECT_EQ(targets[i]->fZoomSteps, cases[i].zoomSteps);
        ASSERT_FALSE(targets[i]->redraws.empty());
        // The last redraw must happen while the progress window is up. Its line names the image
        // the values come from, not the target's image.
        EXPECT_EQ(targets[i]->redraws.back().progress,
                  (ProgressSeen { true, "Applying Shift Options", "selected.jpg" }));
    }
    EXPECT_EQ(empty->fOffset, CPoint_AC(0, 0)) << "a node without an image is left alone";
    EXPECT_EQ(empty->fZoomSteps, 0);
    EXPECT_FALSE(Progress().shown);

    // Zoom only (panel 4) and shift only (panel 3), each with its title.
    selected->fZoomSteps = 3;
    selected->fOffset = CPoint_AC(-7, 1);
    Choose(4);
    Click(Control("apal", "zoom"));
    EXPECT_EQ(targets[0]->fZoomSteps, 3);
    // Still the shift from the combined copy: the zoom-only button must not touch it.
    EXPECT_EQ(targets[0]->fOffset, CPoint_AC(-10, 4));
    EXPECT_EQ(targets[0]->redraws.back().progress.title, "Applying Zoom Options");
    EXPECT_EQ(empty->fZoomSteps, 3) << "zoom alone goes to every node";
    Choose(3);
    Click(Control("apal", "shft"));
    // The first target is turned by 90 degrees, so the combined button would have given (-1, -7);
    // this one copies (-7, 1) unchanged.
    EXPECT_EQ(targets[0]->fOffset, CPoint_AC(-7, 1)) << "shift alone is not turned";
    EXPECT_EQ(targets[0]->redraws.back().progress.title, "Applying Shift Options");

    // The other panels have no such button within reach.
    for (short panel : { 1, 5, 6, 7 }) {
        Choose(panel);
        EXPECT_FALSE(vorltest::ClickControl(Control("apal", "zmsh"))) << panel;
    }
}

TEST_F(DropToolControlsTest, SameImageCopiesChooseTheirNodes)
{
    // The targets each differ from the selected node in one respect: `sameSize` in position alone,
    // `otherSize` by being 120 wide instead of 100, and `otherImage` by its image at the same
    // size.
    TImageFileObject* shared = Image("shared.jpg");
    SpyNode* selected = Spy(CRect_AC(0, 0, 100, 100), shared);
    SpyNode* sameSize = Spy(CRect_AC(0, 120, 100, 220), shared);
    SpyNode* otherSize = Spy(CRect_AC(120, 0, 240, 100), shared);
    SpyNode* otherImage = Spy(CRect_AC(120, 120, 220, 220), Image("other.jpg"));
    SpyNode* empty = Spy(CRect_AC(240, 0, 340, 100), nullptr);
    selected->fOffset = CPoint_AC(3, 6);
    selected->fSelected = true;

    // This copy asks for both the same image and the same node size, so just one target qualifies.
    Click(Control("apsm", "zmsh"));
    EXPECT_EQ(sameSize->fOffset, CPoint_AC(3, 6));
    EXPECT_EQ(otherSize->fOffset, CPoint_AC(0, 0));
    EXPECT_EQ(otherImage->fOffset, CPoint_AC(0, 0));

    // The colour: the same image whatever the size; with Option every node
    // that shows an image.
    Click(Control("acsm"));
    const ProgressSeen colour { true, "Applying Color Adjustment", "shared.jpg" };
    EXPECT_EQ(sameSize->colorChanges, (std::vector<ProgressSeen> { colour }));
    // (The first target's redraw shows its own progress over this one.)
    EXPECT_EQ(otherSize->colorChanges.size(), 1u);
    EXPECT_TRUE(otherImage->colorChanges.empty());
    EXPECT_TRUE(selected->colorChanges.empty());
    // The key is held for a single click and released straight after, so that it cannot change
    // what later clicks do.
    InjectModifiers(optionKey);
    Click(Control("acsm"));
    InjectModifiers(0);
    EXPECT_EQ(otherImage->colorChanges.size(), 1u);
    // The records were not emptied in between: one change from the plain click and one from the
    // click with Option.
    EXPECT_EQ(sameSize->colorChanges.size(), 2u);
    EXPECT_TRUE(empty->colorChanges.empty());
    EXPECT_FALSE(Progress().shown);
}

// ---- The colour and keying panels ----------------------------------------------------------------------

TEST_F(DropToolControlsTest, ColourPanelTakesTheNodesImageAndOnlyItHasTheFileButtons)
{
    EXPECT_TRUE(fPanels->IsItemEnabled(5));
    EXPECT_TRUE(fPanels->IsItemEnabled(7));
    NewImage("first.jpg");
    NewImage("second.jpg");
    TImageFileObject* third = NewImage("third.jpg");
    SpyNode* node = Spy(CRect_AC(0, 0, 100, 100), third);
    node->fSelected = true;
    // The current file is moved away from the node's image first. Otherwise finding file 3 current
    // after the panel is chosen would prove nothing.
    fHandler.SetCurrentFile(short(1));

    // The file buttons wait for the colour panel.
    EXPECT_FALSE(vorltest::ClickControl(Control("save")));
    EXPECT_FALSE(vorltest::ClickControl(Control("load")));
    Choose(5);
    EXPECT_EQ(fHandler.GetCurrentFile(), 3);
    auto* colors = dynamic_cast<TCIFilterColorAdjustView*>(Control("civw"));
    ASSERT_NE(colors, nullptr);
    EXPECT_TRUE(colors->HasOwner());

    vorltest::FileDialogResponder dialogs;
    // One answer is queued for each of the two clicks. Two records then show that both buttons
    // really opened a dialog.
    dialogs.AnswerCancel();
    dialogs.AnswerCancel();
    Click(Control("save"));
    Click(Control("load"));
    EXPECT_EQ(dialogs.Records().size(), 2u);

    // The reset button of the window sets neutral values.
    auto* saturation = qobject_cast<QAbstractSlider*>(dynamic_cast<TNativeControl*>(Control("satu", "civw"))->GetWidget());
    ASSERT_NE(saturation, nullptr);
    saturation->setValue(140);
    // Sliders work in whole hundredths: 140 on the control is 1.4 in the value, and the neutral
    // 1.0 shows as 100.
    EXPECT_DOUBLE_EQ(mySaturation, 1.4);
    Click(Control("rsco"));
    EXPECT_DOUBLE_EQ(mySaturation, 1.0);
    EXPECT_EQ(saturation->value(), 100);

    // The window's default button makes the values the defaults once the
    // operator confirms.
    const myCocoaImageColorAdjustInfo savedDefaults = *getMyCocoaImageColorDefaults();
    saturation->setValue(130);
    // Answer 1 leaves the defaults alone and answer 5 confirms. The slider stays at 130
    // throughout, so the difference comes from the answer.
    fAlerts.QueueAnswer(1);
    Click(Control("stdf"));
    EXPECT_FLOAT_EQ(getMyCocoaImageColorDefaults()->saturation, savedDefaults.saturation);
    fAlerts.QueueAnswer(5);
    Click(Control("stdf"));
    EXPECT_FLOAT_EQ(getMyCocoaImageColorDefaults()->saturation, 1.3f);
    ASSERT_EQ(fAlerts.Alerts().size(), 2u);
    EXPECT_EQ(fAlerts.Alerts()[1].alertID, 1088);
    *getMyCocoaImageColorDefaults() = savedDefaults;

    // Another node selected while the colour panel shows takes the panel.
    SpyNode* other = Spy(CRect_AC(200, 0, 300, 100), NewImage("fourth.jpg"));
    // `SetSelected` is used here, not the bare flag, because the reaction to a change of selection
    // is what is tested.
    node->SetSelected(false);
    other->SetSelected(true);
    // Other codes may arrive as well, so the record is searched for 1362 rather than compared
    // whole.
    EXPECT_NE(std::find(other->changeCodes.begin(), other->changeCodes.end(), 1362), other->changeCodes.end());

    Choose(2);
    EXPECT_FALSE(vorltest::ClickControl(Control("save")));
}

TEST_F(DropToolControlsTest, DisclosureFoldsTheKeepBoxesAwayAndBack)
{
    TView* keep = Control("incl");
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(TDisclosureBehavior::Of(Control("disc")), nullptr);
    // Both heights are measured before folding; the window must shrink by exactly the height of
    // the boxes and later return to this one.
    const long height = fTools->GetFrame().GetSize().v;
    const long boxes = keep->GetFrame().GetSize().v;
    EXPECT_TRUE(keep->IsShownInWindow());

    Click(Control("disc"));
    EXPECT_FALSE(keep->IsShownInWindow());
    // A control inside the folded part must be out of the operator's reach, not merely out of
    // sight. After unfolding, the same control takes a click again.
    EXPECT_FALSE(vorltest::ClickControl(Control("mtzo")));
    EXPECT_EQ(fTools->GetFrame().GetSize().v, height - boxes);

    Click(Control("disc"));
    EXPECT_TRUE(keep->IsShownInWindow());
    EXPECT_EQ(fTools->GetFrame().GetSize().v, height);
    Click(Control("mtzo"));
    EXPECT_TRUE(dynamic_cast<TCheckBox*>(Control("mtzo"))->IsOn());
}

// ---- Colour-setting files -----------------------------------------------------------------------------

class ColorSettingFileTest : public DropToolControlsTest {
protected:
    void SetUp() override
    {
        DropToolControlsTest::SetUp();
        fSavedMiscellaneous = gMiscellaneousFolder;
        fFolder = filetest::Scratch("Settings");
        // Redirected before the panel opens, so that the file dialogs start in a scratch folder
        // and the real settings folder is not touched.
        gMiscellaneousFolder = filetest::FolderSpec(fFolder);
        SpyNode* node = Spy(CRect_AC(0, 0, 100, 100), Image("colour.jpg"));
        node->fSelected = true;
        Choose(5);
        fColors = dynamic_cast<TCIFilterColorAdjustView*>(Control("civw"));
        ASSERT_NE(fColors, nullptr);
    }
    void TearDown() override
    {
        // The global folder goes back to its former value, or later tests would look into this
        // test's scratch folder.
        gMiscellaneousFolder = fSavedMiscellaneous;
        DropToolControlsTest::TearDown();
    }
    long SliderValue(const char (&id)[5]) const
    {
        auto* slider = dynamic_cast<TRangeControl*>(fColors->FindSubView(MakeOSType(id)));
        // A missing slider gives a value that no expectation here uses, so it shows as a plain
        // mismatch instead of a crash.
        return slider ? slider->GetValue() : -9999;
    }
    void MoveSlider(const char (&id)[5], int value)
    {
        auto* slider = dynamic_cast<TNativeControl*>(fColors->FindSubView(MakeOSType(id)));
        ASSERT_NE(slider, nullptr);
        qobject_cast<QAbstractSlider*>(slider->GetWidget())->setValue(value);
    }
    // A setting file as another station wrote it.
    void WriteSettingFile(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        // The type and creator codes are set along with the contents, and the file takes its place
        // at `Commit`.
        FileReplacement file(filetest::ItemSpec(fFolder, name), kColorSettingFileType, MakeOSType("ZARe"));
        ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
        ASSERT_EQ(file.Commit(), noErr);
    }
    std::vector<double> Values() const
    {
        // The order matches the order of the values in a setting file, so an index here is also
        // the position there.
        return { myRedness, myGreenness, myBlueness, mySaturation, myBrightness,
                 myContrast, myGamma, myHue, mySharpness, myExposure };
    }

    FSSpec fSavedMiscellaneous {};
    std::string fFolder;
    TCIFilterColorAdjustView* fColors { nullptr };
};

// The whole file expected after a reset with the "satu" slider at 150. It is compared as a vector,
// so a wrong length fails too.
const std::vector<unsigned char> kSaturated {
    0x64, 0x00, 0x64, 0x00, 0x64, 0x00, 0x96, 0x00, 0x00, 0x00,
    0x64, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

TEST_F(ColorSettingFileTest, SavedAsTwentyLittleEndianBytesOfTypeQvil)
{
    ResetColorCorrectionValues();
    // Reset values are put into the panel as well, so that the saved file differs from neutral in
    // the saturation alone.
    fColors->SetAllValues();
    MoveSlider("satu", 150);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerSave(0, fFolder, "Warm");
    Click(Control("save"));

    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_TRUE(dialogs.Records()[0].isSave);
    EXPECT_EQ(dialogs.Records()[0].startName, "Untitled");
    EXPECT_EQ(std::filesystem::path(dialogs.Records()[0].folder.toStdString()), std::filesystem::path(fFolder));
    EXPECT_EQ(vorltest::ReadFileBytes(fFolder + "/Warm"), kSaturated);
    FInfo info {};
    const FSSpec saved = filetest::ItemSpec(fFolder, "Warm");
    ASSERT_EQ(FSpGetFInfo(&saved, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("qvil"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));

    // Saved again over it: replaced.
    MoveSlider("satu", 120);
    dialogs.AnswerSave(0, fFolder, "Warm");
    Click(Control("save"));
    // Saturation is the fourth two-byte value, so its low byte is at offset 6; 0x78 is 120.
    EXPECT_EQ(vorltest::ReadFileBytes(fFolder + "/Warm")[6], 0x78);

    // A cancel writes nothing.
    dialogs.AnswerCancel();
    Click(Control("save"));
    // The listing also shows that neither saving nor replacing left a temporary file behind.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(fFolder), (std::vector<std::string> { "Warm" }));
}

TEST_F(ColorSettingFileTest, LoadedValuesAreHundredthsAndOtherLengthsChangeNothing)
{
    // red 101, green 102, blue 103, saturation 150, brightness -5,
    // contrast 106, gamma 107, hue 8, sharpness 9, exposure -10.
    WriteSettingFile("Mixed", { 0x65, 0x00, 0x66, 0x00, 0x67, 0x00, 0x96, 0x00, 0xFB, 0xFF,
                                0x6A, 0x00, 0x6B, 0x00, 0x08, 0x00, 0x09, 0x00, 0xF6, 0xFF });
    // Neither 12 nor 5120 bytes is the 20 a setting file has, so both files must be ignored.
    WriteSettingFile("Short", std::vector<unsigned char>(12, 0x10));
    // A label template is a 'qvil' file too.
    WriteSettingFile("Labels", std::vector<unsigned char>(5120, 0x20));

    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(fFolder + "/Mixed");
    Click(Control("load"));
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_FALSE(dialogs.Records()[0].isSave);
    // Kept as the baseline: every load that must change nothing is compared with these values.
    const std::vector<double> loaded = Values();
    const std::vector<double> expected { 1.01, 1.02, 1.03, 1.5, -0.05, 1.06, 1.07, 0.08, 0.09, -0.1 };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(loaded[i], expected[i]) << i;
    EXPECT_EQ(SliderValue("satu"), 150);
    EXPECT_EQ(SliderValue("red "), 101);
    // The slider shows the stored number itself, -10, while the value is a hundredth of it, -0.1.
    EXPECT_EQ(SliderValue("expo"), -10);

    for (const char* name : { "Short", "Labels" }) {
        dialogs.AnswerPath(fFolder + "/" + name);
        Click(Control("load"));
        EXPECT_EQ(Values(), loaded) << name;
        EXPECT_EQ(SliderValue("satu"), 150) << name;
    }
    dialogs.AnswerCancel();
    Click(Control("load"));
    EXPECT_EQ(Values(), loaded);
}

TEST_F(ColorSettingFileTest, AFailedReplacementKeepsTheOldFile)
{
    VORL_SMALL_DISK_OR_SKIP(disk, fFolder + "/Disk", 64 * 1024);
    // The old file is as long as a valid new one, so just its contents can tell whether it was
    // replaced.
    const std::vector<unsigned char> old(20, 0x11);
    vorltest::WriteFileBytes(disk.Path() + "/Kept", old);
    // Filled after the old file is written, so that it is the save which runs out of room.
    disk.Fill();
    ResetColorCorrectionValues();
    fColors->SetAllValues();
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerSave(0, disk.Path(), "Kept");
    Click(Control("save"));
    disk.Free();
    EXPECT_EQ(vorltest::ReadFileBytes(disk.Path() + "/Kept"), old);
    // A half-written replacement left on the disk would show up in this listing.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(disk.Path()), (std::vector<std::string> { "Kept" }));
}

// ---- The classic colour panel of a page's window --------------------------------------------------------

TEST_F(DropToolControlsTest, ClassicColourPanelRedrawsTheNodeAndItsImagesOtherNodes)
{
    // The page and the panel in one window.
    auto window = std::make_unique<TWindow>();
    window->SetFrame(CLongRect_AC(0, 0, 700, 400), false);
    TImageFileObject* shared = Image("classic.jpg");
    SpyNode* node = Spy(CRect_AC(0, 0, 100, 100), shared);
    // The same image at a different size, 140 by 100, so the copy below must go by image and not
    // by size.
    SpyNode* same = Spy(CRect_AC(0, 120, 140, 220), shared);
    SpyNode* other = Spy(CRect_AC(160, 0, 260, 100), Image("else.jpg"));
    // The page goes into the window for the test's length.
    fPage->SetFrame(CLongRect_AC(300, 0, 700, 400), false);
    window->AddSubView(fPage);
    struct PageBack {
        TWindow* window;
        TView* page;
        // Being declared after `window`, this is destroyed before it, also when an assertion
        // leaves the test early. The fixture's page is therefore out of the window before the
        // window is deleted.
        ~PageBack() { window->RemoveSubView(page); }
    } pageBack { window.get(), fPage };
    TView* panel = DoCreateViews(nullptr, window.get(), 9733);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(dynamic_cast<TDragDropColorAdjustView*>(panel));
    window->Open();
    node->fSelected = true;

    auto* red = qobject_cast<QAbstractSlider*>(dynamic_cast<TNativeControl*>(panel->FindSubView(MakeOSType("red ")))->GetWidget());
    ASSERT_NE(red, nullptr);
    red->setValue(7);
    Click(panel->FindSubView(MakeOSType("appl")));
    ASSERT_EQ(node->redrawnWith.size(), 1u);
    // This panel passes the slider's number on as it is: 7 stays 7, with no division by a hundred.
    EXPECT_EQ(node->redrawnWith[0].red, 7);
    EXPECT_TRUE(same->redrawnWith.empty());

    Click(panel->FindSubView(MakeOSType("apsm")));
    ASSERT_EQ(same->redrawnWith.size(), 1u);
    EXPECT_EQ(same->redrawnWith[0].red, 7);
    EXPECT_EQ(same->redrawProgress[0], (ProgressSeen { true, "Applying Color Adjustment", "classic.jpg" }));
    EXPECT_TRUE(other->redrawnWith.empty());
    InjectModifiers(optionKey);
    Click(panel->FindSubView(MakeOSType("apsm")));
    InjectModifiers(0);
    ASSERT_EQ(other->redrawnWith.size(), 1u);
    // The line names the target's own image. The first target could not show this, since it shares
    // its image with the source.
    EXPECT_EQ(other->redrawProgress[0].line, "else.jpg") << "each target named in turn";

    // The reset reloads the node.
    node->Forget();
    Click(panel->FindSubView(MakeOSType("rscs")));
    EXPECT_EQ(node->reloads.size(), 1u);

}

} // namespace
