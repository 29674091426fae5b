// The image node's interaction: shift and zoom arithmetic with the zoom
// clamp, keys, cursors, clicks under the page's tools, the frame dragger,
// images dragged from node to node and from the thumbnail strip, quarter
// turns, menus, the defaults, and the change 2022 between preview views.

#include "DropNodeFixture.h"

#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TFrameDragger.h"
#include "foundation/ZoomInset.h"
#include "preview/TPIPackage.h"
#include "preview/TThumbNailWindow.h"

#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include <QPixmap>
#include <QWidget>

#include "support/EventRecorder.h"
#include "support/ScriptedInput.h"

using namespace droptest;

namespace {

constexpr IDType kToolWindowID = MakeOSType("ddtw");

// Packs the character into the low byte of the message and the key code into the byte above it:
// Delete, character 8 with key code 51, gives 8 + 51 * 256 = 13064. Pass keyUp as the last
// argument to build the release of a key.
TToolboxEvent KeyEvent(unsigned char character, UInt8 keyCode = 0, UInt16 modifiers = 0, short what = keyDown)
{
    EventRecord record;
    record.what = what;
    record.message = UInt32(character) | UInt32(keyCode) << 8;
    record.modifiers = modifiers;
    return TToolboxEvent(record);
}

// The click count is set on the finished event, not in the record. The record carries no position
// either: callers hand the local point to DoMouseCommand separately.
TToolboxEvent Click(UInt16 modifiers = 0, short clicks = 1)
{
    EventRecord record;
    record.what = mouseDown;
    record.modifiers = modifiers;
    TToolboxEvent event(record);
    event.fClickCount = clicks;
    return event;
}

// Adds an application, saved one-up preferences and injected modifier keys to the node fixture.
// SetUp calls the base first and TearDown calls it last, so what is added here exists only while
// the base fixture does.
class DropNodeInteractionTest : public DropNodeTest {
protected:
    void SetUp() override
    {
        DropNodeTest::SetUp();
        fApp = std::make_unique<TApplication>();
        // The preferences are one shared struct reached through a pointer, and several tests write
        // to it directly. This copy is put back in TearDown so that those changes do not reach the
        // next test.
        fSavedOneUpForDefaults = *getMyNewOneUpPrefs();
        // Starts with no modifier held; a test that needs Option or Command injects it itself or
        // puts it in the event.
        InjectModifiers(0);
    }
    void TearDown() override
    {
        ClearInjectedModifiers();
        // The pointer is only forgotten, not deleted; the fixture does not treat the image as its
        // own.
        fImage = nullptr;
        fApp.reset();
        *getMyNewOneUpPrefs() = fSavedOneUpForDefaults;
        DropNodeTest::TearDown();
    }

    // A node of 100 x 100 showing a new image.
    TDropPreviewImage* Showing(const std::string& name, CRect_AC frame = CRect_AC(0, 0, 100, 100))
    {
        // Each call replaces fImage. A test that shows two images and still needs the first must
        // keep its own pointer before the second call.
        fImage = NewImage(name);
        TDropPreviewImage* node = NewNode(frame);
        node->LoadImage(fImage, false);
        return node;
    }
    // The loaded properties are thrown away; only whether the load succeeded counts. The record is
    // looked up by the image's file, which is why looping tests give each pass a new file name.
    bool HasStoredRecord(TImageFileObject* image)
    {
        tCKImageProperties record;
        return loadCKPropertiesFromFile(image->GetFile(), &record);
    }
    // The script is installed for just as long as this call runs, so the tracking inside
    // DoMouseCommand sees the scripted mouse. The local point is always (10, 10), wherever the
    // node lies; the script gives its points in global coordinates.
    void Press(TDropPreviewImage* node, TToolboxEvent event, vorltest::ScriptedInput::Script script)
    {
        vorltest::ScriptedInput input(std::move(script));
        CLongPoint_AC where(10, 10);
        node->DoMouseCommand(where, &event, CPoint_AC(0, 0));
    }

    std::unique_ptr<TApplication> fApp;
    TImageFileObject* fImage { nullptr };
    tNewOneUpPrefStruct fSavedOneUpForDefaults {};
};

// ---- Shift and zoom --------------------------------------------------------------------------------

TEST_F(DropNodeInteractionTest, ShiftAndZoomArithmetic)
{
    // A mouse move is taken once or twice by the crop's scale to the node:
    // 1.6 rounds to 2, 0.4 is raised to 0.5 and rounds to 1.
    TDropPreviewImage* empty = NewNode(CRect_AC(0, 0, 100, 100));
    // A crop of 160 x 40 in a node of 100 x 100 has the scales 1.6 and 0.4. With the rounded
    // factors 2 and 1, the move (4, -2) becomes an offset of (8, -2).
    empty->fResizeSrcRect = CRect_AC(0, 0, 160, 40);
    empty->OffsetRect(CPoint_AC(4, -2));
    EXPECT_EQ(empty->fOffset, CPoint_AC(8, -2));

    // For a mirrored node GetOffset reports the horizontal shift with its sign turned, 7 as -7,
    // and leaves the vertical one as it is.
    empty->fMirror = true;
    empty->fOffset = CPoint_AC(7, 5);
    CPoint_AC reported;
    empty->GetOffset(reported);
    EXPECT_EQ(reported, CPoint_AC(-7, 5));

    TDropPreviewImage* node = Showing("zoom.jpg");
    // A zoom value is held as whole steps of 3, so it need not read back as it was set: 10 becomes
    // 10 / 3 = 3 steps, which is reported as 9.
    node->SetZoomValue(10);
    EXPECT_EQ(node->fZoomSteps, 3);
    EXPECT_EQ(node->GetZoomValue(), 9);

    // Far past half the source the steps stop where a pixel is left each way.
    node->ZoomWithValue(30000);
    // The limit depends on the size of the crop and the source, so it is read from the node and
    // then checked for being the true limit, not compared with a fixed number.
    const short most = node->fZoomSteps;
    EXPECT_EQ(most, node->MaxZoomSteps());
    EXPECT_GT(most, 3);
    EXPECT_EQ(node->GetZoomValue(), most * 3);
    EXPECT_GE(node->fCKSrcRect.Width(), 1);
    EXPECT_GE(node->fCKSrcRect.Height(), 1);
    const CRect_AC source = BoundsOf(node->GetPreviewOffscreen());
    // Works out the inset for one step beyond the limit. The inset comes off both sides, hence
    // twice its size, and one axis falling below a pixel is enough: the tighter axis sets the
    // limit for both.
    const CPoint_AC further = InsetSrcBound_Compute(node->fResizeSrcRect, source, short((most + 1) * 3));
    EXPECT_TRUE(node->fResizeSrcRect.Width() - 2 * further.h < 1 || node->fResizeSrcRect.Height() - 2 * further.v < 1)
        << "one more step would leave no pixel";
    // At the limit, both the single step and the faster zoom leave the count alone, while zooming
    // out still takes one step off.
    node->ZoomIn();
    EXPECT_EQ(node->fZoomSteps, most);
    node->ZoomFaster(true, 50);
    EXPECT_EQ(node->fZoomSteps, most);
    node->ZoomOut();
    EXPECT_EQ(node->fZoomSteps, most - 1);
    // Zooming out has no such limit.
    node->ZoomWithValue(-40);
    // ZoomWithValue takes a count of steps, not a value in threes, and sets it instead of adding
    // it: coming from most - 1 the node lands on exactly -40.
    EXPECT_EQ(node->fZoomSteps, -40);
}

// Runs the same reset in mode 5 and in mode 3. The zoom and the shift return to zero in both, but
// the record is stored and the broadcast sent only in mode 5.
TEST_F(DropNodeInteractionTest, ResetStoresAndBroadcastsOnlyInTheKeyModes)
{
    for (short mode : { 5, 3 }) {
        SCOPED_TRACE(mode);
        InMode(mode);
        // The mode is part of the file name, so a record stored in the mode 5 pass cannot be found
        // by the mode 3 pass.
        TDropPreviewImage* node = Showing("reset" + std::to_string(mode) + ".jpg");
        imagelisttest::RecordingDependent changes;
        // Added after the image is loaded, so that the count covers the reset and not the loading.
        // It must be removed again within the pass, because the recorder is a local that ends with
        // it.
        fHandler.GetFileList()->AddDependent(&changes);
        node->fZoomSteps = 2;
        node->fOffset = CPoint_AC(4, 4);
        node->Reset();
        fHandler.GetFileList()->RemoveDependent(&changes);
        EXPECT_EQ(node->fZoomSteps, 0);
        EXPECT_EQ(node->fOffset, CPoint_AC(0, 0));
        EXPECT_EQ(changes.Count(kNodeKeyRecordStored), mode == 5 ? 1 : 0);
        EXPECT_EQ(HasStoredRecord(fImage), mode == 5);
        if (mode == 5) {
            EXPECT_EQ(changes.calls.back().second, static_cast<TPreviewImage*>(node));
        }
    }
}

// Sets up three nodes: two showing one image and a third showing another. Ending the drag on the
// first must carry its shift to the second and leave the third alone, with either setting of
// autoLoadImages.
TEST_F(DropNodeInteractionTest, EndingADragInModeFiveRefreshesTheViewsOfTheSameImage)
{
    for (short autoLoad : { 1, 0 }) {
        SCOPED_TRACE(autoLoad);
        InMode(5);
        getMyNewOneUpPrefs()->autoLoadImages = autoLoad;
        TDropPreviewImage* dragged = Showing("shared" + std::to_string(autoLoad) + ".jpg");
        // Kept here because the Showing call for the third node makes fImage point to the other
        // image.
        TImageFileObject* shared = fImage;
        TDropPreviewImage* same = NewNode(CRect_AC(0, 200, 100, 300));
        same->LoadImage(shared, false);
        TDropPreviewImage* other = Showing("other" + std::to_string(autoLoad) + ".jpg", CRect_AC(200, 0, 300, 100));
        // Counted after all three nodes have loaded, so that the difference at the end holds only
        // the reads made by the drag and its refresh.
        const size_t reads = fHandler.reads.size();

        dragged->SetDragging(true);
        EXPECT_TRUE(dragged->fDragging);
        dragged->OffsetRect(CPoint_AC(6, 3));
        // Taken before the drag ends, so the other view is compared with the shift the move made
        // and not with anything the refresh may set.
        const CPoint_AC shifted = dragged->fOffset;
        dragged->SetDragging(false);

        EXPECT_FALSE(dragged->fDragging);
        EXPECT_TRUE(HasStoredRecord(shared));
        EXPECT_EQ(same->fOffset, shifted) << "the other view of the image took the stored shift";
        EXPECT_EQ(other->fOffset, CPoint_AC(0, 0));
        // By now fImage is the image of the third node, which must have no record of its own.
        EXPECT_FALSE(HasStoredRecord(fImage));
        // The fast refresh keeps the picture; the full one reads it again.
        EXPECT_EQ(fHandler.reads.size() - reads, autoLoad ? 0u : 1u);
    }
}

// ---- Keys ---------------------------------------------------------------------------------------------

TEST_F(DropNodeInteractionTest, ArrowsPlusAndMinusShiftAndZoomASelectedNode)
{
    struct Case {
        unsigned char key;
        CPoint_AC offset;
        short steps;
    };
    // An arrow shifts by 3 along one axis and leaves the zoom alone; plus and minus change the
    // zoom by one step and leave the shift alone.
    const Case cases[] = {
        { kLeftArrowCharCode, CPoint_AC(-3, 0), 0 }, { kRightArrowCharCode, CPoint_AC(3, 0), 0 },
        { kUpArrowCharCode, CPoint_AC(0, -3), 0 },   { kDownArrowCharCode, CPoint_AC(0, 3), 0 },
        { '+', CPoint_AC(0, 0), 1 },                 { '-', CPoint_AC(0, 0), -1 },
    };
    for (short mode : { 5, 3 })
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " key " << int(c.key));
            InMode(mode);
            // The key goes into the name as a number, so '+' in mode 5 gives key5_43.jpg. With a
            // file for each case, a stored record can only come from the key just sent.
            TDropPreviewImage* node = Showing("key" + std::to_string(mode) + "_" + std::to_string(c.key) + ".jpg");
            TToolboxEvent key = KeyEvent(c.key);
            // The same event is sent twice, first to the unselected node and then to the selected
            // one, so the selection is the only difference between the two results.
            node->DoKeyEvent(&key);
            EXPECT_EQ(node->fOffset, CPoint_AC(0, 0)) << "an unselected node does not move";
            node->SetSelected(true);
            node->DoKeyEvent(&key);
            EXPECT_EQ(node->fOffset, c.offset);
            EXPECT_EQ(node->fZoomSteps, c.steps);
            EXPECT_EQ(HasStoredRecord(fImage), mode == 5);

            // Dragging is switched on by hand so that the key-up has something to end in either
            // mode.
            node->fDragging = true;
            TToolboxEvent up = KeyEvent(c.key, 0, 0, keyUp);
            node->DoKeyUp(&up);
            EXPECT_FALSE(node->fDragging);
        }
}

// A recorder is set as the node's next handler, which tells a key the node used up from one it
// passed on. A cancelled Delete counts as used: the image stays, and the key still goes no
// further.
TEST_F(DropNodeInteractionTest, DeleteAndClearEmptyTheNodeOnlyWhenConfirmed)
{
    struct Case {
        unsigned char character;
        UInt8 keyCode;
        short answer;
        bool emptied;
        bool asked;
    };
    // Clear and Escape share the character 27 and are told apart by the key code alone, 71 against
    // 53. Testing only the character would make Escape empty the node.
    const Case cases[] = {
        { 8, 51, 1, true, true },   // Delete, confirmed
        { 8, 51, 2, false, true },  // Delete, cancelled
        { 27, 71, 1, true, true },  // Clear, confirmed
        { 27, 71, 2, false, true }, // Clear, cancelled
        { 27, 53, 1, false, false } // Escape: the framework's
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++n);
        TDropPreviewImage* node = Showing("delete" + std::to_string(n) + ".jpg");
        node->SetSelected(true);
        vorltest::EventRecorder next;
        // The link has to be undone at the end of the pass, since the recorder is a local of the
        // loop body.
        node->SetNextHandler(&next);
        const size_t before = fAlerts.Alerts().size();
        if (c.asked)
            fAlerts.QueueAnswer(c.answer);
        // The answer is queued before the key is sent because the question is asked, and answered,
        // inside DoKeyEvent.
        TToolboxEvent key = KeyEvent(c.character, c.keyCode);
        node->DoKeyEvent(&key);
        EXPECT_EQ(node->GetImage() == nullptr, c.emptied);
        EXPECT_EQ(fAlerts.Alerts().size() - before, c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(fAlerts.Alerts().back().alertID, 1043);
        }
        EXPECT_EQ(next.keys.size(), c.asked ? 0u : 1u);
        node->SetNextHandler(nullptr);
    }
    // Unselected: nothing is asked.
    TDropPreviewImage* node = Showing("unselected.jpg");
    const size_t before = fAlerts.Alerts().size();
    TToolboxEvent key = KeyEvent(8, 51);
    node->DoKeyEvent(&key);
    EXPECT_EQ(fAlerts.Alerts().size(), before);
    EXPECT_NE(node->GetImage(), nullptr);
}

TEST_F(DropNodeInteractionTest, CommandDeleteTrashesTheShownImageAndSelectsTheNode)
{
    NewImage("one.jpg");
    NewImage("two.jpg");
    TDropPreviewImage* node = Showing("three.jpg");
    // Positions in the file list count from 1, so the image made last of three is at 3.
    ASSERT_EQ(fHandler.GetFileList()->IndexOfImage(fImage), 3);
    vorltest::EventRecorder next;
    node->SetNextHandler(&next);
    TToolboxEvent command = KeyEvent(8, 51, cmdKey);
    node->DoKeyEvent(&command);
    EXPECT_EQ(fHandler.GetFileList()->GetSize(), 2);
    EXPECT_TRUE(node->IsSelected());

    // An empty node: nothing, and the key is not passed on.
    TDropPreviewImage* empty = NewNode(CRect_AC(200, 0, 300, 100));
    // Both nodes now lead to the same recorder. Finding only 'c' in it at the end therefore shows
    // that neither the Command-Delete that trashed an image nor the one sent to the empty node was
    // passed on.
    empty->SetNextHandler(&next);
    empty->DoKeyEvent(&command);
    EXPECT_FALSE(empty->IsSelected());
    EXPECT_EQ(fHandler.GetFileList()->GetSize(), 2);
    // Any other command key goes on.
    TToolboxEvent other = KeyEvent('c', 8, cmdKey);
    empty->DoKeyEvent(&other);
    EXPECT_EQ(next.keys, std::vector<unsigned char> { 'c' });
    node->SetNextHandler(nullptr);
    empty->SetNextHandler(nullptr);
}

// ---- Cursors and menus -------------------------------------------------------------------------------------

TEST_F(DropNodeInteractionTest, CursorsFollowTheSelectionTheModifiersAndTheTool)
{
    fPage->ShowToolWindow();
    auto* panels = dynamic_cast<TPopup*>(fPage->fToolWindow->FindSubView(kToolPanelPopupID));
    ASSERT_NE(panels, nullptr);
    TDropPreviewImage* node = Showing("cursor.jpg");
    struct Case {
        bool selected;
        UInt16 modifiers;
        short panel;
        short cursor;
    };
    // Selection is tested first: an unselected node gives -1 even with Command down. Command then
    // goes before the panel, since panel 1 gives 512 with it and -1 without. Option alone changes
    // the result on panel 4, from 2002 to 2001, but not on panel 6.
    const Case cases[] = {
        { false, cmdKey, 2, -1 },          { true, cmdKey | optionKey, 1, 513 }, { true, cmdKey, 1, 512 },
        { true, 0, 3, 500 },               { true, 0, 2, 500 },                  { true, 0, 4, 2002 },
        { true, optionKey, 4, 2001 },      { true, 0, 1, -1 },                   { true, optionKey, 6, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " " << c.modifiers << " " << c.panel);
        node->fSelected = c.selected;
        panels->SetCurrentItem(c.panel, false);
        InjectModifiers(c.modifiers);
        EXPECT_EQ(node->GetCursorID(), c.cursor);
    }
}

TEST_F(DropNodeInteractionTest, TheTurnCommandsAreOnlyForASelectedNode)
{
    ASSERT_TRUE(LoadMenus());
    TDropPreviewImage* node = Showing("menu.jpg");
    for (bool selected : { false, true }) {
        node->fSelected = selected;
        // Called again after each change of the flag, because the commands take their enabled
        // state from this call and not from the selection itself.
        node->DoSetupMenus();
        for (CommandNumber command : { 1151, 1152, 1153 })
            EXPECT_EQ(IsCommandEnabled(command), selected) << command;
    }
}

TEST_F(DropNodeInteractionTest, TurningReadsThePictureTurnedAndAppliesGreyAndMirrorAgain)
{
    fImage = NewImage("turn.jpg");
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 100, 100));
    // The settings are made before the load so that they belong to the node when the turn reads
    // the picture afresh and has to apply them once more.
    node->SetDropImageSpecs(false, true, 0, 0);
    node->LoadImage(fImage, false);
    node->DoMenuCommand(kRotate90Command);
    EXPECT_EQ(fHandler.lastRotation, 90.0f);
    EXPECT_EQ(fImage->GetRotation(), 90.0f);
    // The handler was asked for the picture turned by 90 degrees (it answers
    // the quadrants as they are); the node's grey and mirror came on again.
    GWorldPtr reference = Quadrants(fHandler.width, fHandler.height);
    // Builds the expected picture with the same two steps on the same quadrants. In the corner,
    // equal red, green and blue show the grey, and the match with this reference covers the mirror
    // as well.
    doGrayScaleTheImageInGWorld(reference);
    doMirrorTheImageInGWorld(reference);
    const Rgb corner = PixelRgb(node->GetPreviewOffscreen(), 2, 2);
    EXPECT_EQ(corner.r, corner.g);
    EXPECT_EQ(corner.g, corner.b);
    EXPECT_EQ(corner, PixelRgb(reference, 2, 2));
    // The reference world was made by this test, so the test disposes of it; the node's own
    // offscreen is left alone.
    DisposeGWorld(reference);
}

// ---- Defaults ---------------------------------------------------------------------------------------------------

TEST_F(DropNodeInteractionTest, SettingsBecomeTheDefaultsOnlyAfterItemFive)
{
    for (short answer : { 1, 5 }) {
        SCOPED_TRACE(answer);
        *getMyNewOneUpPrefs() = fSavedOneUpForDefaults;
        // Zoom and offset start from known zeros, so an answer of 1 must leave zeros behind. The
        // colour default is not cleared, which is why its check falls back on the saved
        // preferences.
        getMyNewOneUpPrefs()->defaultZoom = 0;
        getMyNewOneUpPrefs()->defaultOffset = Point { 0, 0 };
        TDropPreviewImage* node = Showing("defaults" + std::to_string(answer) + ".jpg");
        node->fOffset = CPoint_AC(11, -4);
        node->fZoomSteps = 6;
        myImageColorAdjustInfo colours {};
        colours.red = 3;
        node->RedrawImageWithNewColorSettings(colours, false);
        // Queued before the call, since SetSettingsAsDefault shows its alert and acts on the
        // answer before it returns.
        fAlerts.QueueAnswer(answer);
        node->SetSettingsAsDefault();
        EXPECT_EQ(fAlerts.Alerts().back().alertID, 1089);
        const tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
        EXPECT_EQ(CPoint_AC(prefs->defaultOffset), answer == 5 ? CPoint_AC(11, -4) : CPoint_AC(0, 0));
        EXPECT_EQ(prefs->defaultZoom, answer == 5 ? 6 : 0);
        EXPECT_EQ(prefs->defaultColorSettings.red, answer == 5 ? 3 : fSavedOneUpForDefaults.defaultColorSettings.red);
    }
}

// ---- Clicks ---------------------------------------------------------------------------------------------------------

TEST_F(DropNodeInteractionTest, AClickSelectsTheNodeAndDeselectsTheOthersButNotUnderColourAdjust)
{
    TDropPreviewImage* first = Showing("first.jpg");
    TDropPreviewImage* second = Showing("second.jpg", CRect_AC(200, 0, 300, 100));
    // The button is held for a single tick, which keeps the press a plain click: the move tool
    // waits for 10 ticks and the Command drag for 15.
    Press(first, Click(), vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 1));
    EXPECT_TRUE(first->IsSelected());
    Press(second, Click(), vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 1));
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(first->IsSelected());

    // Under the colour tool the others stay selected.
    fPage->ShowToolWindow();
    auto* panels = dynamic_cast<TPopup*>(fPage->fToolWindow->FindSubView(kToolPanelPopupID));
    panels->SetCurrentItem(5, false);
    // The click before this one deselected the first node, so it is selected again by hand to see
    // whether the next click leaves it so.
    first->fSelected = true;
    Press(second, Click(), vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 1));
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());

    // A Shift-click on a selected node deselects it and hides the tool window.
    panels->SetCurrentItem(2, false);
    Press(second, Click(shiftKey), vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 1));
    EXPECT_FALSE(second->IsSelected());
    EXPECT_FALSE(fPage->fToolWindow->IsShown());
}

// The node is selected beforehand and panel 4 chosen. One click adds a step, and a second with
// Option takes it off again, from 1 back to 0.
TEST_F(DropNodeInteractionTest, TheZoomToolZoomsInAndWithOptionOut)
{
    TDropPreviewImage* node = Showing("zoomtool.jpg");
    fPage->ShowToolWindow();
    dynamic_cast<TPopup*>(fPage->fToolWindow->FindSubView(kToolPanelPopupID))->SetCurrentItem(4, false);
    node->fSelected = true;
    Press(node, Click(), vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 1));
    EXPECT_EQ(node->fZoomSteps, 1);
    Press(node, Click(optionKey), vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 1));
    EXPECT_EQ(node->fZoomSteps, 0);
}

TEST_F(DropNodeInteractionTest, AHeldPressUnderTheMoveToolRunsTheFrameDragger)
{
    TDropPreviewImage* node = Showing("move.jpg");
    // A crop of the node's own size makes the scale 1, so the mouse movement arrives as the offset
    // unchanged. At a scale that rounds to 2 the 5 pixels would become 10.
    node->fResizeSrcRect = CRect_AC(0, 0, 100, 100);
    fPage->ShowToolWindow();
    dynamic_cast<TPopup*>(fPage->fToolWindow->FindSubView(kToolPanelPopupID))->SetCurrentItem(3, false);
    node->fSelected = true;

    // Released before 10 ticks: no drag.
    Press(node, Click(), vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 5));
    EXPECT_EQ(node->fOffset, CPoint_AC(0, 0));
    EXPECT_FALSE(node->fDragging);

    // Held, then moved 5 right and 2 down: dragging while it moves, offset
    // by the movement, the gesture ended at the release.
    std::vector<bool> dragging;
    // The mouse rests at (10, 10) past the 10-tick wait, jumps to (15, 12) at tick 20 and is let
    // go at tick 30. The script also notes the dragging flag whenever it is polled, since the flag
    // is already off again when the press returns.
    Press(node, Click(), [&](UInt32 tick) {
        dragging.push_back(node->fDragging);
        vorltest::MouseState state;
        state.down = tick < 30;
        state.where = tick >= 20 ? vorltest::GlobalPoint(15, 12) : vorltest::GlobalPoint(10, 10);
        return state;
    });
    EXPECT_EQ(node->fOffset, CPoint_AC(5, 2));
    EXPECT_FALSE(node->fDragging);
    EXPECT_NE(std::find(dragging.begin(), dragging.end(), true), dragging.end());
}

TEST_F(DropNodeInteractionTest, APressWithoutMovementOffsetsByNothingAndDragsUntilRelease)
{
    TDropPreviewImage* node = Showing("still.jpg");
    vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 6));
    bool draggingAfterPress = false;
    // Looks inside the gesture by overriding the tracking call. The base version runs first,
    // because the flag is to be read as the press phase leaves it; after the release it could no
    // longer be seen.
    struct Probe : TFrameDragger {
        using TFrameDragger::TFrameDragger;
        bool* seen { nullptr };
        TDropPreviewImage* node { nullptr };
        TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& a, CLongPoint_AC& p, CLongPoint_AC& n, bool moved) override
        {
            TTracker* next = TFrameDragger::TrackMouse(phase, a, p, n, moved);
            if (phase == trackPress)
                *seen = node->fDragging;
            return next;
        }
    } probe(CLongPoint_AC(10, 10), node);
    // The inherited constructor knows nothing of the two added pointers, so they must be set
    // before DoIt starts the tracking that uses them.
    probe.seen = &draggingAfterPress;
    probe.node = node;
    probe.DoIt();
    EXPECT_TRUE(draggingAfterPress);
    EXPECT_EQ(node->fOffset, CPoint_AC(0, 0));
    EXPECT_FALSE(node->fDragging);
}

TEST_F(DropNodeInteractionTest, ADoubleClickWithColourTuningShownDoesNothing)
{
    TDropPreviewImage* node = Showing("double.jpg");
    node->fSelected = true;
    TWindow tuning;
    // The double-click must find a shown window with this identifier, so a bare window that
    // carries it is enough for the test.
    tuning.SetIdentifier(MakeOSType("cotu"));
    tuning.Show(true, false);
    // Opening a zoom window would read the image, so an unchanged read count shows that none was
    // opened.
    const size_t reads = fHandler.reads.size();
    Press(node, Click(0, 2), vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(10, 10), 1));
    EXPECT_TRUE(node->IsSelected());
    EXPECT_EQ(fHandler.reads.size(), reads) << "no zoom window read the image";
    tuning.Show(false, false);
}

// ---- Dragging images ----------------------------------------------------------------------------------------------

// A mode-3 preview window on the desktop with a page of two nodes.
class WindowedDropTest : public DropNodeInteractionTest {
protected:
    void SetUp() override
    {
        DropNodeInteractionTest::SetUp();
        // Fixes the desktop at one screen of 1280 x 1024, so that global positions do not depend
        // on the machine running the test.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fPreview = std::make_unique<ModeWindow>(3);
        fPreview->SetFrame(CLongRect_AC(100, 100, 600, 400), false);
        fOwnPage = new TDropView;
        fOwnPage->SetIdentifier(kDropViewID);
        fPreview->AddSubView(fOwnPage);
        fOwnPage->DrawViews(CRect_AC(0, 0, 400, 200), Named("Empty"), false);
        for (short n = 0; n < 2; ++n) {
            auto* node = dynamic_cast<TDropPreviewImage*>(CreateDropSubView(fOwnPage, kDropNodeViewResource));
            // The nodes span 0 to 90 and 100 to 190 across, with a gap of 10, so a point inside
            // one cannot lie in the other.
            node->SetFrame(CLongRect_AC(n * 100, 0, n * 100 + 90, 90), false);
            fNodes.push_back(node);
        }
        fPreview->Show(true, true);
    }
    void TearDown() override
    {
        // The window goes first, while the application and the fixed desktop still exist. The page
        // and nodes are its subviews, so their raw pointers are not to be used after this.
        fPreview.reset();
        SetDisplayProvider(nullptr);
        DropNodeInteractionTest::TearDown();
    }
    // Turns a point of a view into the global coordinates that the scripted mouse works in, taking
    // in the positions of window, page and node.
    static Point Global(TView* view, int h, int v)
    {
        CLongPoint_AC point(h, v);
        ViewToGlobalPt(view, point);
        return vorltest::GlobalPoint(int(point.h), int(point.v));
    }
    std::unique_ptr<ModeWindow> fPreview;
    TDropView* fOwnPage { nullptr };
    std::vector<TDropPreviewImage*> fNodes;
};

TEST_F(WindowedDropTest, ACommandPressHeldFifteenTicksDragsTheImageToAnotherNode)
{
    TImageFileObject* image = NewImage("dragout.jpg");
    fNodes[0]->LoadImage(image, false);
    fNodes[0]->fSelected = true;
    const Point from = Global(fNodes[0], 10, 10);
    const Point to = Global(fNodes[1], 20, 20);

    // Released before 15 ticks: nothing is dragged.
    {
        // The mouse does move to the other node, at tick 4, but is released at tick 8. It is the
        // short hold, not a lack of movement, that prevents the drag.
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(from, 8, 4, to));
        TToolboxEvent event = Click(cmdKey);
        CLongPoint_AC where(10, 10);
        fNodes[0]->DoMouseCommand(where, &event, CPoint_AC(0, 0));
        // The drop is completed by a posted command, so the queue is run before the nodes are
        // checked. Running it here as well makes sure that the short press left nothing waiting.
        fApp->RunPostedCommands();
    }
    EXPECT_EQ(fNodes[0]->GetImage(), image);
    EXPECT_EQ(fNodes[1]->GetImage(), nullptr);

    // Held: the image moves to the node it is dropped on.
    {
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(from, 400, 200, to));
        // Held for 400 ticks with the move at 200, far beyond the 15 needed, so the drag has begun
        // before the mouse leaves the first node.
        TToolboxEvent event = Click(cmdKey);
        CLongPoint_AC where(10, 10);
        fNodes[0]->DoMouseCommand(where, &event, CPoint_AC(0, 0));
        fApp->RunPostedCommands();
    }
    EXPECT_EQ(fNodes[1]->GetImage(), image);
    EXPECT_EQ(fNodes[0]->GetImage(), nullptr);
}

TEST_F(WindowedDropTest, AClickOnANodeShowingAnImageShowsItsFrameAndTheToolWindowOnPanelTwo)
{
    TImageFileObject* image = NewImage("onscreen.jpg");
    fNodes[0]->LoadImage(image, false);
    {
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(Global(fNodes[0], 10, 10), 1));
        TToolboxEvent event = Click();
        CLongPoint_AC where(10, 10);
        fNodes[0]->DoMouseCommand(where, &event, CPoint_AC(0, 0));
    }
    ASSERT_TRUE(fNodes[0]->IsSelected());
    // Looked up by its identifier because the click itself brought the tool window up; the test
    // never asks for it.
    auto* tools = dynamic_cast<TDragAndDropToolWindow*>(FindWindowWithIdentifier(kToolWindowID));
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsShown());
    EXPECT_EQ(tools->GetLastPanel(), 2);
    EXPECT_EQ(fOwnPage->GetCurrentTool(), kZoomShiftTool);
    EXPECT_EQ(tools->GetSelectedView(), fNodes[0]);

    // The 2-pixel selection frame inside the node's frame, on the page.
    fPreview->UpdateWindow();
    GWorldPtr drawing = fOwnPage->GetDrawOffscreen();
    ASSERT_NE(drawing, nullptr);
    // Column 45 is the middle of the 90-pixel node, clear of the frame's sides, so these rows
    // cross only its top edge: black at 1 and 2, no longer black at 4.
    EXPECT_EQ(PixelRgb(drawing, 45, 1), (Rgb { 0, 0, 0 }));
    EXPECT_EQ(PixelRgb(drawing, 45, 2), (Rgb { 0, 0, 0 }));
    EXPECT_NE(PixelRgb(drawing, 45, 4), (Rgb { 0, 0, 0 }));
    // Pictures are saved only when the variable names a folder; the checks above do not depend on
    // it.
    if (const char* shots = std::getenv("VORL_SCREENSHOT_DIR")) {
        fPreview->GetSurface()->grab().save(QString::fromStdString(std::string(shots) + "/drop_page_selected.png"));
        tools->GetSurface()->grab().save(QString::fromStdString(std::string(shots) + "/drop_tool_window.png"));
    }
}

TEST_F(DropNodeInteractionTest, DroppedImagesMoveOrWithOptionCopyAndNeverOntoTheirOwnNode)
{
    for (bool option : { false, true }) {
        SCOPED_TRACE(option);
        TDropPreviewImage* source = Showing(std::string("source") + (option ? "o" : "") + ".jpg");
        TImageFileObject* image = fImage;
        TDropPreviewImage* target = NewNode(CRect_AC(200, 0, 300, 100));
        source->fSelected = true;
        imagelisttest::RecordingDependent changes;
        fHandler.GetFileList()->AddDependent(&changes);

        TPIPackage own;
        // One package serves both drops. It remembers the node it came from, which is how the
        // first drop is recognised as landing on its own node and ignored.
        own.IPIPackage(source, CLongPoint_AC(5, 5), kNodeImageFlavour, source->GetExtent(), image);
        TDropPreviewImage::HandleDragImage(source, CLongPoint_AC(5, 5), &own);
        EXPECT_EQ(source->GetImage(), image) << "dropped on its own node: nothing";
        EXPECT_EQ(changes.Count(kThumbnailDropped), 0);

        // Option has to be down at the moment of the drop, since that is when the choice between
        // move and copy is made. It is cleared straight afterwards so that the second pass starts
        // clean.
        InjectModifiers(option ? optionKey : 0);
        TDropPreviewImage::HandleDragImage(target, CLongPoint_AC(5, 5), &own);
        InjectModifiers(0);
        fHandler.GetFileList()->RemoveDependent(&changes);
        EXPECT_EQ(target->GetImage(), image);
        EXPECT_EQ(changes.Count(kThumbnailDropped), 1);
        EXPECT_EQ(source->GetImage(), option ? image : nullptr);
        // The source loses its selection in both cases, even when a copy leaves its image in
        // place.
        EXPECT_FALSE(source->IsSelected());
    }
}

TEST_F(DropNodeInteractionTest, AThumbnailPackageCarriesTheImageAndTheCellFrameInGlobalCoordinates)
{
    TWindow window;
    window.SetFrame(CLongRect_AC(100, 50, 500, 350), false);
    auto* cell = new TView;
    cell->SetFrame(CLongRect_AC(20, 30, 120, 110), false);
    window.AddSubView(cell);
    TImageFileObject* image = NewImage("strip.jpg");
    TPIPackage package;
    package.IPIPackage(cell, CLongPoint_AC(5, 6), kThumbnailImageFlavour, cell->GetExtent(), image);
    EXPECT_EQ(package.fImage, image);
    EXPECT_TRUE(package.ContainsType(kThumbnailImageFlavour));
    // The expected corner is worked out from the cell's own origin. The cell is 120 - 20 = 100
    // wide and 110 - 30 = 80 high, and the grab point (5, 6) does not move the frame.
    CLongPoint_AC topLeft(0, 0);
    ViewToGlobalPt(cell, topLeft);
    EXPECT_EQ(package.fFrame, CLongRect_AC(topLeft.h, topLeft.v, topLeft.h + 100, topLeft.v + 80));
    package.Offset(CLongPoint_AC(3, -2));
    EXPECT_EQ(package.fFrame.left, topLeft.h + 3);
    EXPECT_EQ(package.fFrame.top, topLeft.v - 2);
}

TEST_F(DropNodeInteractionTest, TheFastLoadPutsAClickedThumbnailIntoEverySelectedNode)
{
    // This test builds its own window instead of using the windowed fixture, and deletes it at the
    // end; the page and nodes hang below it.
    auto* window = new ModeWindow(3);
    auto* page = new TDropView;
    page->SetIdentifier(kDropViewID);
    window->AddSubView(page);
    page->DrawViews(CRect_AC(0, 0, 864, 864), Named("Empty"), false);
    std::vector<TDropPreviewImage*> nodes;
    for (short n = 0; n < 3; ++n) {
        auto* node = dynamic_cast<TDropPreviewImage*>(CreateDropSubView(page, kDropNodeViewResource));
        node->SetFrame(CLongRect_AC(n * 120, 0, n * 120 + 100, 100), false);
        nodes.push_back(node);
    }
    for (short n = 1; n <= 5; ++n)
        NewImage("fast" + std::to_string(n) + ".jpg");
    // The first and third nodes are selected and the second is not, so the load must pass over a
    // node lying between two that it fills.
    nodes[0]->fSelected = true;
    nodes[2]->fSelected = true;
    TImageFileObject* fifth = fHandler.GetFileList()->GetImage(5);

    // A click on thumbnail 5 of the strip, with the fast drawing on.
    const tPreviewPrefStruct savedPreview = *getMyPreviewPrefs();
    getMyPreviewPrefs()->specialFastDrawOption = 1;
    // The hook and the preview preferences are global. Both are put back right after the click,
    // before the checks, so that a failing check cannot leave them set for later tests.
    setThumbnailToDropPageHook(LoadIntoSelectedNodesOfPreviewPage);
    {
        auto thumbnail = std::make_unique<TThumbNailView>();
        thumbnail->SetFrame(CLongRect_AC(0, 0, 80, 60), false);
        thumbnail->SetThumbNailNumber(5);
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(5, 5), 2));
        TToolboxEvent event = Click();
        CLongPoint_AC where(5, 5);
        thumbnail->DoMouseCommand(where, &event, CPoint_AC(0, 0));
    }
    setThumbnailToDropPageHook(nullptr);
    *getMyPreviewPrefs() = savedPreview;
    EXPECT_EQ(nodes[0]->GetImage(), fifth);
    EXPECT_EQ(nodes[1]->GetImage(), nullptr);
    EXPECT_EQ(nodes[2]->GetImage(), fifth);
    EXPECT_TRUE(LoadIntoSelectedNodesOfPreviewPage(fifth));

    // Only the mode changes; the page, its nodes and their selection stay as they were. The
    // refusal can therefore come from nothing but the mode.
    window->fMode = 5;
    EXPECT_FALSE(LoadIntoSelectedNodesOfPreviewPage(fifth)) << "only the mode-3 page";
    delete window;
}

} // namespace
