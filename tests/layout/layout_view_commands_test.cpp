// The layout view at work: new objects dropped from the palette, the first
// image objects spread over the page, mouse-downs by tool, the delete and
// arrow keys, the menu commands' enabling, duplicates and the page size.
// The view records the trackers and commands it posts.

#include "layout/LayoutCommands.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutTrackers.h"
#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "layout/TNodeViewObject.h"
#include "layout/TOverlayObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"

#include "app/ViewClassRegistration.h"
#include "foundation/DataDragger.h"
#include "foundation/Fields.h"
#include "foundation/WalkPattern.h"

#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/FixMath.h"
#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/Control.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingLayoutClasses.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr short kEditingWindowID = 9953;
// The two trailing spaces belong to the four-character identifier. Modal responders return it to
// accept a window.
const IDType kOK = MakeOSType("ok  ");

// Object bounds are Fixed, while drop positions, clicks and page sizes in these tests are plain
// whole numbers. The constructors accept either, so the compiler does not catch a mix-up: use this
// for bounds and leave positions as they are.
CLongRect_AC Points(long left, long top, long right, long bottom)
{
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

// The layout view that records what it posts; it hands the commands on to
// the application only when asked to.
class TPostRecordingLayoutView : public TLayoutView {
public:
    TPostRecordingLayoutView* Clone() const override { return new TPostRecordingLayoutView(*this); }
    // Takes over the command. Its number is read first, because afterwards the command belongs to
    // the base class or is gone. Without forward it is deleted here and has no effect on the
    // layout, so a test sees what a click would start without running a tracker.
    void PostEditingCommand(TCommand* command) override
    {
        posted.push_back(command->GetCommandNumber());
        if (forward)
            TLayoutView::PostEditingCommand(command);
        else
            delete command;
    }
    // Command numbers in the order posted. Tests compare the entire list, so an extra command
    // fails them too, and the list must be cleared between steps.
    std::vector<long> posted;
    // Even when true, a posted command waits in the application; its effect shows after
    // fApp->RunPostedCommands().
    bool forward { false };
};

// Positions count from 1, so the last object is at GetSize(). The cast is unchecked: the list must
// hold layout objects.
TLayoutObject* At(const CList_AC* list, long i)
{
    return static_cast<TLayoutObject*>(list->At(i));
}

TToolboxEvent Mouse(UInt16 modifiers = 0, short clicks = 1)
{
    TToolboxEvent event;
    event.fEventRecord.what = mouseDown;
    event.fEventRecord.modifiers = modifiers;
    event.fClickCount = clicks;
    return event;
}

TToolboxEvent Key(unsigned char character)
{
    TToolboxEvent event;
    event.fEventRecord.what = keyDown;
    event.fEventRecord.message = character;
    return event;
}

std::vector<std::string> gOpenedNodes;
void RecordOpenedNode(const FSSpec& nodeFile, TWindow*)
{
    gOpenedNodes.push_back(CStr255_AC(nodeFile.name).ToUtf8());
}

CLongPoint_AC gAskedPageSize;
bool AnswerPageSize(const CLongPoint_AC&, CLongPoint_AC& size)
{
    size = gAskedPageSize;
    return true;
}

// Gives a test an application and menus, a window through Open, and helpers that send drops and
// clicks straight to the view. Windows that would wait for a user are answered through global
// hooks.
class LayoutViewCommandsTest : public ::testing::Test {
protected:
    // The recording view must be registered before Open builds the window and looks for that class
    // in it. If LoadMenus fails, the fatal assertion skips the test body, but googletest still
    // calls TearDown, which then finds fApp and fWindow null.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        RegisterViewClass<TPostRecordingLayoutView>("TPostRecordingLayoutView");
        ASSERT_TRUE(LoadMenus());
        ResetLayoutRecordClasses();
        InitUWalkPattern();
        fApp = std::make_unique<TApplication>();
    }
    // The hooks are global and can refer to locals of the finished test, as the modal responders
    // that capture by reference do. They are cleared first, so that closing the window cannot call
    // into dead variables. The window goes before the application.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        setLayoutPageSizeAsker(nullptr);
        setNodeEditorOpener(nullptr);
        InjectMouseState(false, Point {});
        fWindow.reset();
        fApp.reset();
        DeleteMenu(10);
        DeleteMenu(13);
        ResetLayoutRecordClasses();
    }

    // The view of a 576 x 720 point template at 100%.
    TPostRecordingLayoutView* Open(long width = 576, long height = 720)
    {
        // reset receives the new window before it deletes the old one, so tests that open several
        // in a loop empty fWindow at the end of a round. The view belongs to the window, and the
        // returned pointer dies with it.
        fWindow.reset(NewTemplateWindow(kEditingWindowID, nullptr));
        auto* view = dynamic_cast<TPostRecordingLayoutView*>(fWindow->FindSubView(MakeOSType("layv")));
        EXPECT_NE(view, nullptr);
        view->SetViewSize(CLongPoint_AC(width, height));
        fWindow->Show(true, true);
        fWindow->UpdateWindow();
        return view;
    }

    // The package carries a box of 100 x 100 from where, so a drop at (50, 50) offers 50, 50, 150,
    // 150. On both paths the package stays with this function, which deletes it.
    static void Drop(TLayoutView* view, OSType tag, const CLongPoint_AC& where, bool throughHandler = false)
    {
        auto* package = new TLayoutObjectPackage;
        package->ILayoutObjectPackage(view, where, MakeOSType("layo"),
                                      CLongRect_AC(where.h, where.v, where.h + 100, where.v + 100), tag, 0);
        if (throughHandler) { // as the dragger hands it over
            // The handler is given a screen position and has to bring it back to the view's own: a
            // drop at (50, 50) must still land there.
            const Point global = view->LocalToGlobal(where);
            view->GetDragHandler()->HandleDrop(CLongPoint_AC(global.h, global.v), package);
        } else {
            view->HandleDropLayoutObjects(view, where, package);
        }
        delete package;
    }

    // Sends a press with no release to follow. The injected mouse state decides the rest: with the
    // button up it counts as click and release, with the button held a drag can start.
    static void Click(TLayoutView* view, const CLongPoint_AC& where, UInt16 modifiers = 0, short clicks = 1)
    {
        CLongPoint_AC at = where;
        TToolboxEvent event = Mouse(modifiers, clicks);
        view->DoMouseCommand(at, &event, CPoint_AC());
    }

    // Collects alerts over the whole test, so loops compare with the count taken earlier in the
    // round. Declared first, it is destroyed after the window and application.
    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TApplication> fApp;
    std::unique_ptr<TWindow> fWindow;
};

// ---- Drops -----------------------------------------------------------------------------------

TEST_F(LayoutViewCommandsTest, DroppedTextIsSelectedAndTheToolReturnsToTheArrow)
{
    TPostRecordingLayoutView* view = Open();
    view->SetCurrentTool(MakeOSType("text"));
    Drop(view, MakeOSType("text"), CLongPoint_AC(50, 50), true);
    CList_AC* objects = view->GetLayoutObjects();
    ASSERT_EQ(objects->GetSize(), 1);
    auto* text = dynamic_cast<TTextObject*>(At(objects, 1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fBounds, Points(50, 50, 150, 150));
    EXPECT_EQ(text->fText.ToUtf8(), "test String");
    EXPECT_TRUE(view->IsObjectSelected(text));
    EXPECT_EQ(view->GetCurrentTool(), MakeOSType("mous"));
}

// The first two rows expect a refusal: the count stays at 1 and the object already there is
// selected. The other two expect a new object at the end of the list.
TEST_F(LayoutViewCommandsTest, DropsByKindAndSituation)
{
    struct Case {
        const char* name;
        OSType tag;
        OSType layoutType;
        std::function<TLayoutObject*(TLayoutView*)> before; // an object already there, or null
        CLongPoint_AC where;
        long objectsAfter;
        CLongRect_AC newBounds; // of the last object (empty: not checked)
    };
    // The stamp is cut off at the page edge rather than pushed back: 536 + 100 = 636 becomes 576,
    // leaving it 40 wide. The last row returns null although it adds an object, so that the checks
    // look at the new one; having an image object already also keeps the drop from asking for
    // size, rows and columns.
    const Case cases[] = {
        { "an attribute object exists", MakeOSType("attr"), kTemplateLayoutType,
          [](TLayoutView* v) {
              TLayoutObject* o = TAttributeObject::New(Points(10, 10, 60, 60));
              v->AddObject(o);
              return o;
          },
          CLongPoint_AC(200, 200), 1, CLongRect_AC() },
        { "a node already holds an image object", MakeOSType("imag"), kNodeLayoutType,
          [](TLayoutView* v) {
              TLayoutObject* o = TImageObject::New(Points(10, 10, 60, 60));
              v->AddObject(o);
              return o;
          },
          CLongPoint_AC(200, 200), 1, CLongRect_AC() },
        { "a stamp 40 points from the right edge", MakeOSType("stmp"), kTemplateLayoutType, nullptr, CLongPoint_AC(536, 100), 1,
          Points(536, 100, 576, 200) },
        { "a second image object on a template", MakeOSType("imag"), kTemplateLayoutType,
          [](TLayoutView* v) {
              TLayoutObject* o = TImageObject::New(Points(10, 10, 60, 60));
              v->AddObject(o);
              return static_cast<TLayoutObject*>(nullptr);
          },
          CLongPoint_AC(200, 200), 2, Points(200, 200, 300, 300) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPostRecordingLayoutView* view = Open();
        view->SetLayoutInfo(false, FSSpec {}, c.layoutType, 72);
        TLayoutObject* existing = c.before ? c.before(view) : nullptr;
        // Not the arrow, so the later check sees the tool go back even when the drop was refused.
        view->SetCurrentTool(MakeOSType("stmp"));
        Drop(view, c.tag, c.where);
        CList_AC* objects = view->GetLayoutObjects();
        ASSERT_EQ(objects->GetSize(), c.objectsAfter);
        if (existing) {
            EXPECT_TRUE(view->IsObjectSelected(existing));
        } else {
            TLayoutObject* made = At(objects, objects->GetSize());
            EXPECT_EQ(made->fObjectType, c.tag);
            EXPECT_EQ(made->fBounds, c.newBounds);
            EXPECT_TRUE(view->IsObjectSelected(made));
        }
        EXPECT_EQ(view->GetSelection()->GetSize(), 1);
        EXPECT_EQ(view->GetCurrentTool(), MakeOSType("mous"));
        fWindow.reset();
    }
}

TEST_F(LayoutViewCommandsTest, DroppedBackgroundCoversThePageBehindEverything)
{
    TPostRecordingLayoutView* view = Open();
    view->forward = true;
    view->AddObject(TTextObject::New(Points(20, 20, 120, 120)));
    // A background ignores the drop position and takes the entire page. The text was added first,
    // so finding the new object at position 1 means it was moved ahead in the list, and so behind
    // on the page.
    Drop(view, MakeOSType("bkco"), CLongPoint_AC(300, 300));
    fApp->RunPostedCommands();
    CList_AC* objects = view->GetLayoutObjects();
    ASSERT_EQ(objects->GetSize(), 2);
    EXPECT_EQ(At(objects, 1)->fObjectType, kBackColorObjectTag) << "drawn first";
    EXPECT_EQ(At(objects, 1)->fBounds, Points(0, 0, 576, 720));
}

TEST_F(LayoutViewCommandsTest, FirstImageObjectAsksSizeThenRowsAndColumns)
{
    TPostRecordingLayoutView* view = Open();
    std::vector<std::string> posed;
    bool markIndexDimmed = false;
    // Accepts the windows with their preset values. markIndexDimmed starts false and is set from
    // the prmi control, so true proves both that the control was found and that it was dimmed.
    SetModalResponder([&](TWindow* window) -> IDType {
        posed.push_back(window->GetTitle().ToUtf8());
        if (TView* mark = window->FindSubView(MakeOSType("prmi")))
            if (auto* control = dynamic_cast<TControl*>(mark))
                markIndexDimmed = control->IsDimmed();
        return kOK;
    });
    Drop(view, MakeOSType("imag"), CLongPoint_AC(50, 50));
    ASSERT_EQ(posed.size(), 2u);
    EXPECT_EQ(posed[1], "Duplicate Image Object");
    EXPECT_TRUE(markIndexDimmed);
    CList_AC* objects = view->GetLayoutObjects();
    ASSERT_EQ(objects->GetSize(), 1);
    // Where it was dropped, in the size of a drop.
    EXPECT_EQ(At(objects, 1)->fBounds, Points(50, 50, 150, 150));
    EXPECT_TRUE(view->IsObjectSelected(At(objects, 1)));
}

TEST_F(LayoutViewCommandsTest, ImageObjectsSpreadOverThePageOrDoNotFit)
{
    struct Case {
        long rows, columns;
        std::vector<CLongRect_AC> made;
        bool refused;
    };
    // The objects are 3 x 3 inches, 216 x 216 points. Two columns leave 720 - 432 = 288, split
    // into three gaps of 96, so the lefts are 96 and 96 + 216 + 96 = 408. Two rows leave 576 - 432
    // = 144, gaps of 48, so the tops are 48 and 312. Three rows need 648 of 576 points and are
    // refused. Objects are made row by row, left to right.
    const Case cases[] = {
        { 3, 2, {}, true },
        { 2, 2,
          { Points(96, 48, 312, 264), Points(408, 48, 624, 264), Points(96, 312, 312, 528),
            Points(408, 312, 624, 528) },
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        TPostRecordingLayoutView* view = Open(720, 576); // 10 x 8 inches
        const std::size_t alertsBefore = fAlerts.Alerts().size();
        // One responder serves both windows and tells them apart by the hsiz field, which the rows
        // and columns window lacks. It holds a reference to c, so it must be taken out before the
        // cases go away.
        SetModalResponder([&c](TWindow* window) -> IDType {
            auto floatField = [&](const char (&id)[5]) {
                return dynamic_cast<TFloatText*>(window->FindSubView(MakeOSType(id)));
            };
            if (floatField("hsiz")) { // the size window, in inches
                floatField("xloc")->SetValue(0, false);
                floatField("yloc")->SetValue(0, false);
                floatField("hsiz")->SetValue(3, false);
                floatField("vsiz")->SetValue(3, false);
            } else {
                dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("rows")))->SetValue(c.rows, false);
                dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("cols")))->SetValue(c.columns, false);
            }
            return kOK;
        });
        view->DropImageObject();
        CList_AC* objects = view->GetLayoutObjects();
        ASSERT_EQ(objects->GetSize(), long(c.made.size()));
        for (std::size_t i = 0; i < c.made.size(); ++i)
            EXPECT_EQ(At(objects, long(i) + 1)->fBounds, c.made[i]) << i;
        if (c.refused) {
            ASSERT_EQ(fAlerts.Alerts().size(), alertsBefore + 1);
            EXPECT_EQ(fAlerts.Alerts().back().params[0], "Does not fit!");
        } else {
            EXPECT_EQ(fAlerts.Alerts().size(), alertsBefore);
            EXPECT_EQ(view->GetSelection()->GetSize(), 0) << "several: none selected";
        }
        SetModalResponder(nullptr);
        fWindow.reset();
    }
}

// ---- Mouse --------------------------------------------------------------------------------------

TEST_F(LayoutViewCommandsTest, GuideStripPostsTheGuideDraggerAndTheToolGoesOn)
{
    TPostRecordingLayoutView* view = Open();
    // The object covers 100 to 300 by 0 to 100, so the press at (200, 20) falls both on it and in
    // the guide strip. It gets selected, but with the button up no object dragger is posted.
    TLayoutObject* under = TTextObject::New(Points(100, 0, 300, 100));
    view->AddObject(under);
    view->SetShowGuides(true);
    Click(view, CLongPoint_AC(200, 20)); // inside the horizontal strip (18-22)
    EXPECT_EQ(view->posted, std::vector<long>({ cLineDragger }));
    EXPECT_TRUE(view->IsObjectSelected(under));
}

TEST_F(LayoutViewCommandsTest, ClicksByTool)
{
    // The steps build on each other: selection, tool and mouse state carry over, so changing one
    // step can alter what a later one must expect.
    TPostRecordingLayoutView* view = Open();
    TLayoutObject* image = TImageObject::New(Points(100, 100, 200, 200));
    TLayoutObject* text = TTextObject::New(Points(300, 100, 400, 200));
    TLayoutObject* background = TBackColorObject::New(Points(0, 400, 576, 720));
    view->AddObject(image);
    view->AddObject(text);
    view->AddObject(background);

    // The text tool leaves the image alone: a press on it, or on empty
    // space, deselects all and places a new text there.
    view->SetCurrentTool(MakeOSType("text"));
    view->SelectObject(text, true, false);
    Click(view, CLongPoint_AC(150, 150));
    EXPECT_FALSE(view->IsObjectSelected(image));
    EXPECT_EQ(view->posted, std::vector<long>({ cNewObjectPlacer }));
    view->posted.clear();
    Click(view, CLongPoint_AC(250, 50));
    EXPECT_FALSE(view->IsAnyObjectSelected());
    EXPECT_EQ(view->posted, std::vector<long>({ cNewObjectPlacer }));
    view->posted.clear();

    // The text tool on a text selects it and moves it at once.
    Click(view, CLongPoint_AC(350, 150));
    EXPECT_TRUE(view->IsObjectSelected(text));
    EXPECT_EQ(view->posted, std::vector<long>({ cObjectDragger }));
    view->posted.clear();

    // Click and release on the background with the arrow: selected, its
    // settings window open, no dragger.
    view->SetCurrentTool(MakeOSType("mous"));
    Click(view, CLongPoint_AC(50, 500));
    EXPECT_TRUE(view->IsObjectSelected(background));
    EXPECT_FALSE(view->IsObjectSelected(text));
    ASSERT_NE(view->GetObjectSettingsWindow(), nullptr);
    EXPECT_EQ(view->GetObjectSettingsWindow()->GetIdentifier(), kBackColorObjectTag);
    EXPECT_TRUE(view->posted.empty());

    // Shift toggles.
    Click(view, CLongPoint_AC(150, 150), shiftKey);
    EXPECT_TRUE(view->IsObjectSelected(image));
    EXPECT_TRUE(view->IsObjectSelected(background));
    Click(view, CLongPoint_AC(150, 150), shiftKey);
    EXPECT_FALSE(view->IsObjectSelected(image));

    // A handle of a selected object resizes it.
    Click(view, CLongPoint_AC(575, 719));
    // The background is still selected, and (575, 719) lies one point inside its corner at (576,
    // 720), within the handle zone. The resize is posted with the button up, unlike a move with
    // the arrow.
    EXPECT_EQ(view->posted, std::vector<long>({ cObjectResize }));
    view->posted.clear();

    // A press held on an object with the arrow moves it.
    InjectMouseState(true, view->LocalToGlobal(CLongPoint_AC(350, 150)));
    Click(view, CLongPoint_AC(350, 150));
    InjectMouseState(false, Point {});
    EXPECT_TRUE(view->IsObjectSelected(text));
    EXPECT_EQ(view->GetSelection()->GetSize(), 1);
    EXPECT_EQ(view->posted, std::vector<long>({ cObjectDragger }));
    view->posted.clear();

    // A press held on empty page draws the rubber band.
    InjectMouseState(true, view->LocalToGlobal(CLongPoint_AC(250, 50)));
    Click(view, CLongPoint_AC(250, 50));
    InjectMouseState(false, Point {});
    EXPECT_FALSE(view->IsAnyObjectSelected());
    EXPECT_EQ(view->posted, std::vector<long>({ cObjectSelector }));
}

// ---- Keys ------------------------------------------------------------------------------------------

TEST_F(LayoutViewCommandsTest, DeleteKeyClearsAndUndoBringsTheObjectsBack)
{
    TPostRecordingLayoutView* view = Open();
    view->forward = true;
    TLayoutObject* text = TTextObject::New(Points(100, 100, 200, 200));
    view->AddObject(text);
    view->SelectObject(text, true, false);
    // 8 is the character that the Mac's delete (backspace) key sends.
    TToolboxEvent key = Key(8);
    view->DoKeyEvent(&key);
    fApp->RunPostedCommands();
    EXPECT_EQ(view->posted, std::vector<long>({ cClearSelection }));
    EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 0);
    // The cleared object has to stay alive until the command is undone: the check below compares
    // pointers, so a fresh copy would not pass.
    fApp->UndoLastCommand();
    ASSERT_EQ(view->GetLayoutObjects()->GetSize(), 1);
    EXPECT_EQ(At(view->GetLayoutObjects(), 1), text);
}

TEST_F(LayoutViewCommandsTest, ArrowKeysMoveByOneViewUnitInsideThePage)
{
    TPostRecordingLayoutView* view = Open();
    view->forward = true;
    TLayoutObject* text = TTextObject::New(Points(0, 100, 100, 200));
    view->AddObject(text);
    view->SelectObject(text, true, false);

    // 28, 29 and 31 are the Mac character codes of the left, right and down arrows. With the
    // object at the page's left edge, the refusal means that no command is posted at all, rather
    // than one that does nothing.
    TToolboxEvent left = Key(28);
    view->DoKeyEvent(&left);
    EXPECT_TRUE(view->posted.empty()) << "would leave the page";

    for (int i = 0; i < 4; ++i)
        view->DoZoom(false, CLongPoint_AC());
    // Four zoom steps lead from 100% to 200%. The half points expected below depend on this scale,
    // so a change in the zoom steps stops the test here.
    ASSERT_EQ(view->GetScale().h, Long2Fix(2));
    TToolboxEvent right = Key(29);
    view->DoKeyEvent(&right);
    TToolboxEvent down = Key(31);
    view->DoKeyEvent(&down);
    // Both moves are posted before either runs, and both must take effect. One view unit at 200%
    // is half a point, so the left edge goes from 0 to 0.5 and the top from 100 to 100.5.
    fApp->RunPostedCommands();
    EXPECT_EQ(view->posted, std::vector<long>({ cOffsetObjects, cOffsetObjects }));
    EXPECT_EQ(text->fBounds.left, Long2Fix(0) + fixed1 / 2);
    EXPECT_EQ(text->fBounds.top, Long2Fix(100) + fixed1 / 2);
}

// ---- Menus -------------------------------------------------------------------------------------------

TEST_F(LayoutViewCommandsTest, MenuEnablingBySelection)
{
    TPostRecordingLayoutView* view = Open();
    auto* node = new TNodeViewObject;
    node->INodeViewObject(Points(300, 300, 400, 400), FSSpec {}, view);
    TLayoutObject* image = TImageObject::New(Points(10, 10, 110, 110));
    view->AddObject(node);
    view->AddObject(image);

    enum Selection { kNone, kNode, kImage, kBoth };
    struct Row {
        long command;
        bool enabled[4];
    };
    // The columns follow the order of Selection. Fitting, numeric size and duplicating need a
    // single object and are off for node and image together; a node alone can be duplicated but
    // not fitted or sized.
    const Row rows[] = {
        { cClearSelection, { false, true, true, true } },
        { cSelectAll, { true, true, true, true } },
        { cSaveLayoutAs, { true, true, true, true } },
        { cMoveForward, { false, true, true, true } },
        { cMoveFront, { false, true, true, true } },
        { cMoveBackward, { false, true, true, true } },
        { cMoveBack, { false, true, true, true } },
        { cShowObjectInfo, { true, true, true, true } },
        { cFitObjectToPage, { false, false, true, false } },
        { cNumericObjectSize, { false, false, true, false } },
        { cDuplicateObject, { false, true, true, false } },
        { cDeselectAll, { false, true, true, true } },
        { cOverlayRealSize, { false, false, false, false } },
        { cShowPageInfo, { true, true, true, true } },
        { cChangePageSize, { true, true, true, true } },
        { cShowGuides, { true, true, true, true } },
        { cReturnToMainWindow, { true, true, true, true } },
    };
    for (int s = kNone; s <= kBoth; ++s) {
        // SelectObject adds to what is selected here, so the selection is emptied first; for kBoth
        // the two calls then leave both objects selected.
        view->SelectAll(false);
        if (s == kNode || s == kBoth)
            view->SelectObject(node, true, false);
        if (s == kImage || s == kBoth)
            view->SelectObject(image, true, false);
        // Sets the commands to the opposite of what is expected, so DoSetupMenus has to write each
        // row's state itself. A command it passed over could otherwise pass on a leftover from the
        // previous round.
        for (const Row& row : rows)
            EnableCommand(row.command, !row.enabled[s]);
        view->DoSetupMenus();
        for (const Row& row : rows)
            EXPECT_EQ(IsCommandEnabled(row.command), row.enabled[s]) << row.command << " selection " << s;
    }
    // Save follows the changes; Save As waits for a new layout's first save.
    view->SetChanged(false);
    view->DoSetupMenus();
    EXPECT_FALSE(IsCommandEnabled(cSaveLayout));
    view->SetChanged(true);
    view->DoSetupMenus();
    EXPECT_TRUE(IsCommandEnabled(cSaveLayout));
    view->SetLayoutInfo(true, FSSpec {}, kTemplateLayoutType, 72);
    view->DoSetupMenus();
    EXPECT_FALSE(IsCommandEnabled(cSaveLayoutAs));
    // In a node an image object is not duplicated.
    view->SetLayoutInfo(false, FSSpec {}, kNodeLayoutType, 72);
    view->SelectAll(false);
    view->SelectObject(image, true, false);
    view->DoSetupMenus();
    EXPECT_FALSE(IsCommandEnabled(cDuplicateObject));
}

TEST_F(LayoutViewCommandsTest, DuplicatesStayInsideTheExtentAndAreNotSelected)
{
    struct Case {
        const char* name;
        std::function<TLayoutObject*()> make;
        CLongRect_AC copy; // empty: no copy
    };
    // A copy goes 12 right and down: 100 becomes 112. In the first row 571 + 12 = 583 passes the
    // page width of 576, so the copy goes 12 back, to 459 and 603. In the second, 5 - 12 = -7 is
    // outside as well, so the copy lies right over its source. A background and an attribute
    // object are not duplicated.
    const Case cases[] = {
        { "5 from the bottom-right", [] { return TTextObject::New(Points(471, 615, 571, 715)); },
          Points(459, 603, 559, 703) },
        { "near the top-left edges", [] { return TStampObject::New(Points(5, 5, 571, 715)); }, Points(5, 5, 571, 715) },
        { "an overlay in the open", [] { return TOverlayObject::New(Points(100, 100, 200, 200)); },
          Points(112, 112, 212, 212) },
        { "a background", [] { return TBackColorObject::New(Points(100, 100, 200, 200)); }, CLongRect_AC() },
        { "an attribute object", [] { return TAttributeObject::New(Points(100, 100, 200, 200)); }, CLongRect_AC() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPostRecordingLayoutView* view = Open();
        TLayoutObject* source = c.make();
        view->AddObject(source);
        view->SelectObject(source, true, false);
        // forward is left false, so the copy must appear without a posted command being run.
        view->DoMenuCommand(cDuplicateObject);
        CList_AC* objects = view->GetLayoutObjects();
        if (c.copy.IsEmpty()) {
            EXPECT_EQ(objects->GetSize(), 1);
        } else {
            ASSERT_EQ(objects->GetSize(), 2);
            TLayoutObject* copy = At(objects, 2);
            EXPECT_EQ(copy->fObjectType, source->fObjectType);
            EXPECT_EQ(copy->fBounds, c.copy);
            EXPECT_FALSE(view->IsObjectSelected(copy));
            EXPECT_TRUE(view->IsObjectSelected(source));
            // Both drawn, then both freed with the window: nothing shared.
            fWindow->ForceRedraw();
            fWindow->UpdateWindow();
        }
        fWindow.reset();
    }
}

TEST_F(LayoutViewCommandsTest, CancelledSaveAsLeavesTheLayoutAsItWas)
{
    TPostRecordingLayoutView* view = Open();
    FSSpec file {};
    file.name[0] = 4;
    std::memcpy(file.name + 1, "Card", 4);
    view->SetLayoutInfo(false, file, kTemplateLayoutType, 72);
    view->AddObject(TImageObject::New(Points(10, 10, 110, 110)));
    // Both states are tried, since a cancelled save could wrongly set the mark on an unchanged
    // layout or drop it from a changed one.
    for (bool changed : { false, true }) {
        view->SetChanged(changed);
        // The name part (the zoom may change meanwhile).
        const auto name = [this] {
            // Cuts the title before the first space and bracket. When there is none, find returns
            // npos and substr keeps the title whole.
            const std::string t = fWindow->GetTitle().ToUtf8();
            return t.substr(0, t.find(" ["));
        };
        const std::string title = name();
        {
            vorltest::FileDialogResponder files; // no answer: cancelled
            view->DoMenuCommand(cSaveLayoutAs);
            // One record proves that the file window came up, so the state below comes from the
            // cancel and not from a command that did nothing.
            EXPECT_EQ(files.Records().size(), 1u);
        }
        EXPECT_FALSE(view->IsNewLayout());
        EXPECT_EQ(view->IsChanged(), changed);
        EXPECT_EQ(name(), title);
    }
}

TEST_F(LayoutViewCommandsTest, OpenNodeAfterDontSaveOnlyForAStoredTemplate)
{
    setNodeEditorOpener(RecordOpenedNode);
    for (bool newLayout : { false, true }) {
        SCOPED_TRACE(newLayout ? "new template" : "stored template");
        gOpenedNodes.clear();
        TPostRecordingLayoutView* view = Open();
        // Hidden: a node whose file is missing would ask for it when drawn.
        fWindow->Show(false, false);
        FSSpec file {};
        file.name[0] = 4;
        std::memcpy(file.name + 1, "Card", 4);
        view->SetLayoutInfo(newLayout, file, kTemplateLayoutType, 72);
        FSSpec nodeFile {};
        nodeFile.name[0] = 5;
        std::memcpy(nodeFile.name + 1, "Heads", 5);
        auto* node = new TNodeViewObject;
        node->INodeViewObject(Points(100, 100, 300, 300), nodeFile, view);
        view->AddObject(node);
        view->AddObject(TImageObject::New(Points(10, 10, 60, 60)));
        view->SelectObject(node, true, false);
        ASSERT_TRUE(view->IsChanged());
        {
            vorltest::FileDialogResponder files;
            files.AnswerButton(QString::fromUtf8("Don\u2019t Save"));
            view->DoMenuCommand(cOpenNode);
            EXPECT_EQ(files.Records().size(), 1u);
        }
        // The question about saving is asked in both rounds. After the same answer a stored
        // template hands the node to the opener, while a new one opens nothing.
        EXPECT_EQ(gOpenedNodes, newLayout ? std::vector<std::string>() : std::vector<std::string>({ "Heads" }));
        fWindow.reset();
    }
}

TEST_F(LayoutViewCommandsTest, PageSizeRefusedWhenAnObjectDoesNotFitAtAnyZoom)
{
    setLayoutPageSizeAsker(AnswerPageSize);
    // The round at 200% checks that page and objects are compared in points: in view units the
    // page would then measure 1152 x 1440.
    for (bool zoomed : { false, true }) {
        SCOPED_TRACE(zoomed ? "200%" : "100%");
        TPostRecordingLayoutView* view = Open();
        if (zoomed)
            for (int i = 0; i < 4; ++i)
                view->DoZoom(false, CLongPoint_AC());
        view->AddObject(TTextObject::New(Points(100, 100, 400, 500)));
        // Adding the object marks the layout as changed; the mark is cleared so that the checks
        // can tell whether the command sets it.
        view->SetChanged(false);

        const std::size_t alertsBefore = fAlerts.Alerts().size();
        // The object's right edge is at 400, so a width of 399 is one point short although the
        // height fits.
        gAskedPageSize = CLongPoint_AC(399, 720);
        view->DoMenuCommand(cChangePageSize);
        ASSERT_EQ(fAlerts.Alerts().size(), alertsBefore + 1);
        EXPECT_EQ(fAlerts.Alerts().back().params[0], "Not all object fit within the new bounds!");
        EXPECT_EQ(view->GetPageSize(), CLongPoint_AC(576, 720));
        EXPECT_FALSE(view->IsChanged());

        gAskedPageSize = CLongPoint_AC(400, 500); // edges touch
        view->DoMenuCommand(cChangePageSize);
        EXPECT_EQ(fAlerts.Alerts().size(), alertsBefore + 1);
        EXPECT_EQ(view->GetPageSize(), CLongPoint_AC(400, 500));
        EXPECT_TRUE(view->IsChanged());
        fWindow.reset();
    }
}

TEST_F(LayoutViewCommandsTest, FitToPageKeepsAProportionalOverlaysShapeAtAnyZoom)
{
    for (bool zoomed : { false, true }) {
        SCOPED_TRACE(zoomed ? "200%" : "100%");
        TPostRecordingLayoutView* view = Open();
        if (zoomed)
            for (int i = 0; i < 4; ++i)
                view->DoZoom(false, CLongPoint_AC());
        TLayoutObject* overlay = TOverlayObject::New(Points(10, 10, 110, 60)); // 2 : 1
        ASSERT_TRUE(overlay->IsProportional());
        view->AddObject(overlay);
        view->SelectObject(overlay, true, false);
        view->DoMenuCommand(cFitObjectToPage);
        // The width allows 576 / 100 = 5.76 times and the height 720 / 50 = 14.4. The smaller
        // factor keeps the shape and stays on the page, giving 576 x 288; the result is in points,
        // so the zoom must not enter into it.
        EXPECT_EQ(overlay->fBounds, Points(0, 0, 576, 288));
        fWindow.reset();
    }
}

} // namespace
