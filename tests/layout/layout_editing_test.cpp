// The layout editor's trackers and editing commands: drawing order, clear
// and arrow-key moves with undo and redo; the rubber band, the move, the
// resize and the guide driven through the tracking loop by a scripted mouse
// and clock; the XOR ants feedback read back from the backing port; and the
// commands of a window that closes.

#include "layout/LayoutCommands.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutTrackers.h"
#include "layout/TBackColorObject.h"
#include "layout/TLayoutView.h"

#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/FixMath.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include "support/FrameworkResponders.h"
#include "support/RecordingLayoutClasses.h"

#include "LayoutWindowFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using layouttest::PortPixels;
using layouttest::Points;
using layouttest::ReadPort;
using layouttest::ScriptedMouse;
using layouttest::gWatch;

// The tests open a real layout window, put objects at known points and pass commands to the
// application, then compare bounds, order and selection after doing, undoing and redoing. Trackers
// run their whole mouse loop inside Perform, so a ScriptedMouse has to exist around that call, and
// gWatch is the way to look at the screen during a drag. The window owns the view and the view its
// objects, except for those a done Clear command holds. This counter, set to zero for each test,
// shows who freed what.
int gFreed = 0;

// A layout object that counts its deletion.
struct CountedObject : TBackColorObject {
    // Initialised through IBackColorObject, because TBackColorObject::New would create a plain
    // object that does not count its deletion.
    explicit CountedObject(const CLongRect_AC& bounds) { IBackColorObject(bounds); }
    ~CountedObject() override { ++gFreed; }
};

// The array type accepts only four-character ids plus the closing zero. A null window, an unknown
// id or a view of another class gives "(no field)", so the comparison fails with readable text
// instead of a crash.
std::string FieldText(TWindow* window, const char (&id)[5])
{
    auto* field = window ? dynamic_cast<TTitledControl*>(window->FindSubView(MakeOSType(id))) : nullptr;
    if (!field)
        return "(no field)";
    CStr255_AC text;
    field->GetText(text);
    return text.ToUtf8();
}

class LayoutEditingTest : public layouttest::LayoutWindowTest {
protected:
    void SetUp() override
    {
        LayoutWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // about here before going on.
        if (HasFatalFailure())
            return;
        ResetLayoutRecordClasses();
        // The count is global and would otherwise carry over the deletions of the test before.
        gFreed = 0;
    }
    void TearDown() override
    {
        LayoutWindowTest::TearDown();
        ResetLayoutRecordClasses();
    }

    // Four zoom steps bring the scale to 2. A failed assertion leaves just this helper, not the
    // test that called it.
    static void ZoomTo200(TLayoutView* view)
    {
        for (int i = 0; i < 4; ++i)
            view->DoZoom(false, CLongPoint_AC());
        ASSERT_EQ(view->GetScale().h, Long2Fix(2));
    }

    // Performs a tracker as the application does (tracking, then kept for Undo).
    void Perform(TCommand* command) { fApp->PerformCommand(command); }
    // The application keeps one last command and switches it between done and undone, so a second
    // call in a row redoes it.
    void Undo() { fApp->UndoLastCommand(); }

    bool UndoEnabled()
    {
        // Setting up the menus comes first, because it decides whether Undo is enabled, and the
        // next line merely reads that state.
        SetupTheMenus();
        return IsCommandEnabled(cUndo);
    }

};

// Spells the list from back to front, since the last object is the frontmost. The list counts from
// 1, and at() throws for an object that is not in the map, so a stray pointer ends the test.
std::string Names(const CList_AC* list, const std::map<void*, char>& names)
{
    std::string s;
    for (long i = 1; i <= list->GetSize(); ++i)
        s += names.at(list->At(i));
    return s;
}

// ---- Drawing order ------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, DrawingOrderCommandsWithUndoAndRedo)
{
    struct Row {
        const char* order;
        const char* selected;
        const char* forward;
        const char* backward;
        const char* front;
        const char* back;
    };
    // In PQRS with P and R selected, forward takes P past Q and R past S: QPSR. Backward leaves P,
    // which is already last, and takes R past Q: PRQS. To the front, both go behind S in the list
    // but keep their own order: QSPR.
    const Row rows[] = {
        { "PQR", "Q", "PRQ", "QPR", "PRQ", "QPR" },
        { "PQRS", "PR", "QPSR", "PRQS", "QSPR", "PRQS" },
        { "PQR", "R", "PQR", "PRQ", "PQR", "RPQ" },
        { "PQR", "P", "QPR", "PQR", "QRP", "PQR" },
    };
    // The same order as the expected array below, because one index picks the command and its
    // result.
    const long commands[] = { cMoveForward, cMoveBackward, cMoveFront, cMoveBack };
    for (const Row& row : rows) {
        const char* expected[] = { row.forward, row.backward, row.front, row.back };
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(std::string(row.order) + " selected " + row.selected + ", command "
                         + std::to_string(commands[c]));
            // A new window for each pair of row and command, so no order or selection is carried
            // over.
            TLayoutView* view = OpenLayoutWindow();
            std::map<void*, char> names;
            // Objects are 50 points wide and start 60 apart, so they do not overlap.
            long left = 10;
            for (const char* n = row.order; *n; ++n, left += 60) {
                auto* object = TBackColorObject::New(Points(left, 10, left + 50, 60));
                view->AddObject(object);
                names[object] = *n;
                if (std::string(row.selected).find(*n) != std::string::npos)
                    view->SelectObject(object, true, false);
            }
            // The addresses are kept because Undo must put back the same list and selection
            // objects, not equal copies.
            CList_AC* listBefore = view->GetLayoutObjects();
            CSortedList_AC* selectionBefore = view->GetSelection();
            // A copy by value, which the command cannot reach, so it still tells after the redo
            // what was selected at the start.
            const CSortedList_AC selectedBefore = *selectionBefore;

            Perform(NewChangeOrderCommand(commands[c], view));
            EXPECT_EQ(Names(view->GetLayoutObjects(), names), expected[c]);
            EXPECT_EQ(view->GetSelection()->GetSize(), selectedBefore.GetSize());
            // Expected even where the order stays the same, as when R is in front already and is
            // moved forward.
            EXPECT_TRUE(view->IsChanged());

            Undo();
            EXPECT_EQ(view->GetLayoutObjects(), listBefore) << "the very list the view had";
            EXPECT_EQ(view->GetSelection(), selectionBefore);
            EXPECT_EQ(Names(view->GetLayoutObjects(), names), row.order);

            Undo(); // redo
            EXPECT_EQ(Names(view->GetLayoutObjects(), names), expected[c]);
            for (long i = 1; i <= selectedBefore.GetSize(); ++i)
                EXPECT_TRUE(view->IsObjectSelected(static_cast<TLayoutObject*>(selectedBefore.At(i))));
            // Ends the command while its view still exists, before the next round opens another
            // window.
            fApp->CommitLastCommand();
        }
    }
    TLayoutView* view = OpenLayoutWindow();
    // 1104 is none of the four order commands, and the factory answers with null instead of a
    // command.
    EXPECT_EQ(NewChangeOrderCommand(1104, view), nullptr);
}

TEST_F(LayoutEditingTest, OrderUndoLeavesTheLayoutAloneWhenItsObjectsChangedSince)
{
    TLayoutView* view = OpenLayoutWindow();
    auto* p = TBackColorObject::New(Points(10, 10, 50, 50));
    auto* q = TBackColorObject::New(Points(60, 10, 100, 50));
    view->AddObject(p);
    view->AddObject(q);
    view->SelectObject(p, true, false);
    Perform(NewChangeOrderCommand(cMoveFront, view));
    // Moving P to the front makes the list Q, P. The command now remembers the earlier list P, Q.
    ASSERT_EQ(view->GetLayoutObjects()->At(2), p);

    // An object removed outside the command must not come back on Undo.
    view->DelObject(q);
    // DelObject takes the object out of the view without freeing it, so the test must. The list
    // the command remembers now names a freed object, and putting it back unchecked would bring
    // Q's dead pointer into the layout.
    delete q;
    Undo();
    ASSERT_EQ(view->GetLayoutObjects()->GetSize(), 1);
    EXPECT_EQ(view->GetLayoutObjects()->At(1), p);
}

// ---- Clear --------------------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, ClearTakesTheSelectionOutAndUndoBringsItBackInItsPlace)
{
    TLayoutView* view = OpenLayoutWindow();
    auto* p = new CountedObject(Points(10, 10, 50, 50));
    auto* q = new CountedObject(Points(60, 10, 100, 50));
    auto* r = new CountedObject(Points(110, 10, 150, 50));
    const std::map<void*, char> names { { p, 'P' }, { q, 'Q' }, { r, 'R' } };
    for (auto* o : { p, q, r })
        view->AddObject(o);
    // R is selected before P on purpose: the removals are expected as P, R, so they do not follow
    // the order of selecting.
    view->SelectObject(r, true, false);
    view->SelectObject(p, true, false);
    auto* settings = new TWindow;
    // The window carries P's object type as its identifier and is made the view's current settings
    // window, so that clearing P has a window to close.
    settings->SetIdentifier(p->fObjectType);
    view->SetCurrentObjectSettingsWindow(settings);

    // Notes which objects the view reports as removed. Only the pointers are kept, and they are
    // compared but not followed.
    struct Removed : TObject {
        std::vector<void*> objects;
        void DoUpdate(long code, MDependable_AC*, void* data, CDependencySpace_AC*) override
        {
            if (code == kLayoutObjectRemoved)
                objects.push_back(data);
        }
    } removed;
    view->AddDependent(&removed);

    Perform(MakeClearSelectionCommand(cClearSelection, view));
    EXPECT_EQ(Names(view->GetLayoutObjects(), names), "Q");
    EXPECT_EQ(removed.objects, (std::vector<void*> { p, r }));
    EXPECT_EQ(view->GetObjectSettingsWindow(), nullptr) << "P's settings window closed";
    EXPECT_FALSE(view->IsAnyObjectSelected());

    Undo();
    // P and R return to their old places around Q, not to the end of the list.
    EXPECT_EQ(Names(view->GetLayoutObjects(), names), "PQR");
    EXPECT_TRUE(view->IsObjectSelected(p));
    EXPECT_TRUE(view->IsObjectSelected(r));
    EXPECT_FALSE(view->IsObjectSelected(q));

    Undo(); // redo
    EXPECT_EQ(Names(view->GetLayoutObjects(), names), "Q");
    // The listener is a local variable, while the view lives on after it, so it has to be detached
    // before the function ends.
    view->RemoveDependent(&removed);

    // Committed while done: the command frees P and R.
    fApp->CommitLastCommand();
    // After the redo the command is the owner of P and R, and committing it deletes those two. Q
    // still belongs to the view.
    EXPECT_EQ(gFreed, 2);
}

TEST_F(LayoutEditingTest, ClearCommittedAfterUndoFreesNothingOfTheLayout)
{
    TLayoutView* view = OpenLayoutWindow();
    auto* p = new CountedObject(Points(10, 10, 50, 50));
    auto* q = new CountedObject(Points(60, 10, 100, 50));
    view->AddObject(p);
    view->AddObject(q);
    view->SelectObject(p, true, false);
    Perform(MakeClearSelectionCommand(cClearSelection, view));
    Undo();
    // After the undo P belongs to the view again, so ending the command must not delete it.
    fApp->CommitLastCommand();
    EXPECT_EQ(gFreed, 0);
    EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 2);
    fWindow.reset(); // the view frees its objects
    // Each object is counted once here: P was not freed by the command before, nor left behind by
    // the view.
    EXPECT_EQ(gFreed, 2);
}

// ---- Arrow keys ----------------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, ArrowMoveUndoesTheObjectsItMovedNotTheSelectionOfNow)
{
    TLayoutView* view = OpenLayoutWindow();
    auto* p = TBackColorObject::New(Points(100, 100, 150, 150));
    auto* q = TBackColorObject::New(Points(200, 100, 250, 150));
    view->AddObject(p);
    view->AddObject(q);
    view->SelectObject(p, true, false);

    // The offset is a fixed-point number of points, with h before v: -1 in v moves P up, from top
    // 100 to 99.
    Perform(MakeOffsetObjectsCommand(cOffsetObjects, view, CLongPoint_AC(0, Long2Fix(-1))));
    EXPECT_EQ(p->fBounds, Points(100, 99, 150, 149));

    // The selection moves from P to Q between doing and undoing. A command that asked the view for
    // its selection at Undo would shift Q and leave P where it is.
    view->SelectObject(p, false, false);
    view->SelectObject(q, true, false);
    Undo();
    EXPECT_EQ(p->fBounds, Points(100, 100, 150, 150));
    EXPECT_EQ(q->fBounds, Points(200, 100, 250, 150));
    Undo(); // redo
    EXPECT_EQ(p->fBounds, Points(100, 99, 150, 149));
    EXPECT_EQ(q->fBounds, Points(200, 100, 250, 150));
}

// ---- Rubber band -----------------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, RubberBandTogglesTheObjectsItEnclosesOnly)
{
    TLayoutView* view = OpenLayoutWindow();
    auto* p = TBackColorObject::New(Points(50, 50, 100, 100));
    auto* q = TBackColorObject::New(Points(150, 50, 200, 100));
    // Both crossing objects reach to 350, past the band's right edge at 300. One starts unselected
    // and the other selected, so a toggle in either direction would be noticed.
    auto* crossingOff = TBackColorObject::New(Points(250, 50, 350, 100));
    auto* crossingOn = TBackColorObject::New(Points(250, 120, 350, 140));
    for (auto* o : { p, q, crossingOff, crossingOn })
        view->AddObject(o);
    view->SelectObject(p, true, false);
    view->SelectObject(crossingOn, true, false);

    // Something in the undo history that the selector must leave there.
    Perform(MakeOffsetObjectsCommand(cOffsetObjects, view, CLongPoint_AC(0, 0)));
    TCommand* last = fApp->GetLastCommand();
    ASSERT_NE(last, nullptr);

    {
        // The script is confined to its own block, so the mouse is no longer scripted when the
        // results are checked.
        ScriptedMouse drag(view, { { CLongPoint_AC(40, 40), 6 }, { CLongPoint_AC(300, 150), 10 } });
        Perform(MakeObjectSelector(cObjectSelector, view, CLongPoint_AC(40, 40)));
    }
    // P and Q lie wholly between (40, 40) and (300, 150). P was selected and goes off, Q was not
    // and comes on.
    EXPECT_FALSE(view->IsObjectSelected(p));
    EXPECT_TRUE(view->IsObjectSelected(q));
    EXPECT_FALSE(view->IsObjectSelected(crossingOff));
    EXPECT_TRUE(view->IsObjectSelected(crossingOn));
    // Selecting is not undoable, so the earlier move has to remain the command that Undo would
    // reach.
    EXPECT_EQ(fApp->GetLastCommand(), last);
}

// ---- Move ---------------------------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, MoveHoldsTheGrabbedObjectInThePageAndUndoesWhatItMoved)
{
    TLayoutView* view = OpenLayoutWindow();
    auto* a = TBackColorObject::New(Points(0, 0, 100, 100));
    auto* b = TBackColorObject::New(Points(200, 200, 300, 300));
    view->AddObject(a);
    view->AddObject(b);
    view->SelectObject(a, true, false);
    view->SelectObject(b, true, false);
    {
        // -30 would carry A out of the page: refused; +50 from there is taken.
        ScriptedMouse drag(view, { { CLongPoint_AC(50, 50), 6 }, { CLongPoint_AC(20, 50), 10 },
                                  { CLongPoint_AC(70, 50), 10 } });
        Perform(MakeObjectDragger(cObjectDragger, view, a, CLongPoint_AC(50, 50)));
    }
    // The refused step still counts as the mouse's last place: from 20 to 70 is 50, so A ends at
    // 50. Measured from the press at 50 it would have ended at 20. B is carried along by the same
    // 50.
    EXPECT_EQ(a->fBounds, Points(50, 0, 150, 100));
    EXPECT_EQ(b->fBounds, Points(250, 200, 350, 300));
    EXPECT_TRUE(view->IsChanged());

    // With A deselected, Undo can bring it back only from what the command itself remembers.
    view->SelectObject(a, false, false);
    Undo();
    EXPECT_EQ(a->fBounds, Points(0, 0, 100, 100));
    EXPECT_EQ(b->fBounds, Points(200, 200, 300, 300));
    Undo(); // redo
    EXPECT_EQ(a->fBounds, Points(50, 0, 150, 100));

    // A release without movement moves nothing.
    view->SelectObject(a, true, false);
    {
        // A single point means a press and a release in the same place. It lies inside A, which
        // now covers 50 to 150.
        ScriptedMouse drag(view, { { CLongPoint_AC(60, 60), 12 } });
        Perform(MakeObjectDragger(cObjectDragger, view, a, CLongPoint_AC(60, 60)));
    }
    EXPECT_EQ(a->fBounds, Points(50, 0, 150, 100));
    EXPECT_EQ(b->fBounds, Points(250, 200, 350, 300));
}

TEST_F(LayoutEditingTest, MoveAtTwiceTheSizeMovesHalfAsManyPoints)
{
    TLayoutView* view = OpenLayoutWindow();
    ZoomTo200(view);
    // At twice the size these 20 to 60 points cover 40 to 120 pixels of the view, so the press at
    // 80 hits the middle.
    auto* a = TBackColorObject::New(Points(20, 20, 60, 60));
    view->AddObject(a);
    view->SelectObject(a, true, false);
    {
        ScriptedMouse drag(view, { { CLongPoint_AC(80, 80), 6 }, { CLongPoint_AC(90, 80), 10 } });
        Perform(MakeObjectDragger(cObjectDragger, view, a, CLongPoint_AC(80, 80)));
    }
    // The mouse moved 10 view pixels, which at scale 2 is 5 points: left 20 becomes 25.
    EXPECT_EQ(a->fBounds, Points(25, 20, 65, 60));
}

// ---- Resize -----------------------------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, ResizeByHandleFreeAndProportional)
{
    struct Row {
        short handle;
        bool proportional;
        int dx, dy;
        CLongRect_AC result; // points; empty: unchanged
    };
    // The start is 200 x 100, a ratio of 2:1. Handle 4, the bottom right, pulled 20 wider in
    // proportion gives 220 x 110 and ignores the 30 down. Handle 1 moves the top left: 180 x 90,
    // so top 110. Handle 2 moves the bottom left: 221 wide would be 110.5 high, which becomes 110.
    // A pull of -199 would leave a width of 1 and is refused, and one of 400 stops at 576 instead
    // of 700.
    const Row rows[] = {
        { 4, false, 20, 30, Points(100, 100, 320, 230) },
        { 4, true, 20, 30, Points(100, 100, 320, 210) },
        { 1, true, 20, 0, Points(120, 110, 300, 200) },
        { 2, true, -21, 0, Points(79, 100, 300, 210) },
        { 4, false, -199, 0, Points(100, 100, 300, 200) },
        { 4, false, 400, 0, Points(100, 100, 576, 200) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("handle " + std::to_string(row.handle) + (row.proportional ? " proportional " : " free ")
                     + std::to_string(row.dx) + ", " + std::to_string(row.dy));
        TLayoutView* view = OpenLayoutWindow();
        auto* object = TBackColorObject::New(Points(100, 100, 300, 200));
        const CLongRect_AC start = object->fBounds;
        view->AddObject(object);
        // The press need not be on a handle, since the handle is passed to the tracker; only the
        // distance from here to the second point matters.
        const CLongPoint_AC press(150, 150);
        {
            ScriptedMouse drag(view, { { press, 6 }, { CLongPoint_AC(press.h + row.dx, press.v + row.dy), 10 } });
            Perform(new TLayoutObjectResizeTracker(cObjectResize, view, press, object, row.proportional,
                                                   row.handle));
        }
        if (row.dx == -199)
            EXPECT_EQ(object->fBounds, start);
        else
            EXPECT_EQ(object->fBounds, row.result);
        Undo();
        // Also holds for the refused pull, where the bounds never changed.
        EXPECT_EQ(object->fBounds, start);
    }

    // Undo gives back bounds that whole view pixels cannot express.
    TLayoutView* view = OpenLayoutWindow();
    // The low 16 bits are fractions of a point: 0x4000 is 0.25 and 0x8000 is 0.5. Undo has to
    // store the old bounds, because working them out again from pixels would lose these parts.
    const CLongRect_AC start(Long2Fix(100) + 0x4000, Long2Fix(100) + 0x1234, Long2Fix(300) + 0x8000,
                             Long2Fix(200) + 0x0F00);
    auto* object = TBackColorObject::New(start);
    view->AddObject(object);
    {
        ScriptedMouse drag(view, { { CLongPoint_AC(150, 150), 6 }, { CLongPoint_AC(170, 170), 10 } });
        Perform(new TLayoutObjectResizeTracker(cObjectResize, view, CLongPoint_AC(150, 150), object, false, 4));
    }
    // Makes sure the drag did change the object; otherwise the check after Undo would pass by
    // itself.
    EXPECT_NE(object->fBounds, start);
    Undo();
    EXPECT_EQ(object->fBounds, start);
}

// ---- Guide ------------------------------------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, GuideMoveAtTwiceTheSizeWithUndoAndRedo)
{
    TLayoutView* view = OpenLayoutWindow();
    view->SetShowGuides(true);
    ZoomTo200(view);
    // A copy, so it keeps the old place while the view's guide moves.
    const CRect_AC before = view->GetHorizontalGuide();
    {
        ScriptedMouse drag(view, { { CLongPoint_AC(100, 100), 6 }, { CLongPoint_AC(100, 140), 10 } });
        Perform(MakeLineDragger(cLineDragger, view, true, CLongPoint_AC(100, 100)));
    }
    // 40 pixels down at scale 2 are 20 units of the guide. Both edges move by the same amount, so
    // its thickness stays.
    EXPECT_EQ(view->GetHorizontalGuide().top, before.top + 20);
    EXPECT_EQ(view->GetHorizontalGuide().bottom, before.bottom + 20);
    Undo();
    EXPECT_EQ(view->GetHorizontalGuide().top, before.top);
    Undo(); // redo
    EXPECT_EQ(view->GetHorizontalGuide().top, before.top + 20);
}

TEST_F(LayoutEditingTest, GuideDraggedBelowTheScrollerScrollsTheView)
{
    TLayoutView* view = OpenLayoutWindow();
    view->SetShowGuides(true);
    auto* scroller = static_cast<TScroller*>(view->GetSuperView());
    // The sum at the end takes the whole scroll position as distance scrolled, which is right only
    // when it starts at zero.
    ASSERT_EQ(scroller->GetScrollTranslation(), CLongPoint_AC());
    const CRect_AC before = view->GetHorizontalGuide();
    {
        // Held 30 pixels below the shown part: each step scrolls toward it,
        // never past the view's end (720 - 300).
        ScriptedMouse drag(view, { { CLongPoint_AC(100, 100), 6 }, { CLongPoint_AC(100, 330), 60 } });
        Perform(MakeLineDragger(cLineDragger, view, true, CLongPoint_AC(100, 100)));
    }
    const SInt32 scrolled = scroller->GetScrollTranslation().v;
    EXPECT_GT(scrolled, 0);
    // 720 - 300 = 420 is as far as the view can scroll before its end shows.
    EXPECT_LE(scrolled, 720 - 300);
    // The guide follows the mouse in the view: 230 pixels plus the scroll.
    EXPECT_EQ(view->GetHorizontalGuide().top, before.top + 230 + scrolled);
}

// ---- Feedback ------------------------------------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, MoveFeedbackMarchesAndLeavesNoOutlineBehind)
{
    TLayoutView* view = OpenLayoutWindow();
    // With pixels as the unit, the info window's fields can be compared with the numbers of the
    // drag.
    view->DoMenuCommand(cLayoutUnitPixels);
    auto* a = TBackColorObject::New(Points(40, 40, 100, 100));
    auto* b = TBackColorObject::New(Points(150, 60, 200, 120));
    view->AddObject(a);
    view->AddObject(b);
    view->SelectObject(a, true, false);
    view->SelectObject(b, true, false);
    // Draws everything that is pending first; otherwise the picture taken next would lack the
    // objects and their handles, and later drawing would count as a difference.
    fWindow->UpdateWindow();
    const PortPixels before = ReadPort(fWindow.get());
    const long width = before.width;

    PortPixels firstMove;
    PortPixels heldStill;
    std::string infoLeft;
    std::string infoDelta;
    // Called with a running number while Perform is still inside the tracking loop. It fills the
    // variables above by reference, so they have to outlive the drag.
    gWatch = [&](UInt32 pump) {
        if (pump == 10)
            firstMove = ReadPort(fWindow.get());
        // By pump 10 the mouse has left the press point, where it stays for 6. At pump 26 it is
        // still at the second point, so a difference between the two pictures comes from the
        // marching ants and not from a move.
        if (pump == 26) {
            heldStill = ReadPort(fWindow.get());
            infoLeft = FieldText(view->GetInfoWindow(), "left");
            infoDelta = FieldText(view->GetInfoWindow(), "hdel");
        }
    };
    {
        ScriptedMouse drag(view, { { CLongPoint_AC(60, 60), 6 }, { CLongPoint_AC(80, 70), 30 } });
        Perform(MakeObjectDragger(cObjectDragger, view, a, CLongPoint_AC(60, 60)));
    }
    // Empty pictures would mean that the watch was not reached, and the comparisons after this
    // would say nothing about the feedback.
    ASSERT_FALSE(firstMove.pixels.empty());
    ASSERT_FALSE(heldStill.pixels.empty());
    EXPECT_NE(firstMove.pixels, before.pixels) << "an outline is shown";
    EXPECT_NE(heldStill.pixels, firstMove.pixels) << "the ants of a still outline march";
    // Left edge 40 plus the move of 80 - 60 = 20 gives 60, and the second field shows the 20
    // itself.
    EXPECT_EQ(infoLeft, "60") << "the selection rectangle moved by the offset";
    EXPECT_EQ(infoDelta, "20");

    // After the release only the objects' old and new places (with their
    // handles) may differ until the window redraws.
    const PortPixels after = ReadPort(fWindow.get());
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    std::vector<CLongRect_AC> exempt;
    // The places of A and B before and after the move by (20, 10).
    for (const CLongRect_AC& r : { CLongRect_AC(40, 40, 100, 100), CLongRect_AC(150, 60, 200, 120),
                                   CLongRect_AC(60, 50, 120, 110), CLongRect_AC(170, 70, 220, 130) }) {
        CLongRect_AC w = r;
        // A negative inset enlarges the rectangle by 3 on each side, to take in the handles.
        w.Inset(-3, -3);
        // The pixels were read from the window's port, so the view's coordinates have to be
        // converted before the two can be compared.
        view->LocalToWindow(w);
        exempt.push_back(w);
    }
    long differing = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i) {
        if (before.pixels[i] == after.pixels[i])
            continue;
        // Turns the index into a column and a row: with a width of 400, index 805 is column 5 of
        // row 2.
        const CLongPoint_AC at(SInt32(long(i) % width), SInt32(long(i) / width));
        bool inside = false;
        for (const CLongRect_AC& r : exempt)
            inside |= r.Contains(at);
        // Counts a changed pixel that lies in none of the four rectangles. XOR drawing vanishes
        // when drawn a second time in the same place, so an outline drawn once too often or too
        // seldom would leave such pixels.
        differing += !inside;
    }
    EXPECT_EQ(differing, 0) << "every XOR outline was taken away";
}

// ---- Closing -------------------------------------------------------------------------------------------------------------

TEST_F(LayoutEditingTest, ClosingTheWindowDropsItsCommandFromTheUndoHistory)
{
    TLayoutView* view = OpenLayoutWindow();
    auto* a = TBackColorObject::New(Points(0, 0, 100, 100));
    view->AddObject(a);
    view->SelectObject(a, true, false);
    {
        ScriptedMouse drag(view, { { CLongPoint_AC(50, 50), 6 }, { CLongPoint_AC(60, 50), 10 } });
        Perform(MakeObjectDragger(cObjectDragger, view, a, CLongPoint_AC(50, 50)));
    }
    // Without a command in the history, its absence after closing would prove nothing.
    ASSERT_NE(fApp->GetLastCommand(), nullptr);
    EXPECT_TRUE(UndoEnabled());
    // A posted command of the view goes too.
    fApp->PostCommand(MakeOffsetObjectsCommand(cOffsetObjects, view, CLongPoint_AC(Long2Fix(1), 0)));

    // A closed window frees itself, so the smart pointer has to give it up first, or it would be
    // deleted twice.
    fWindow.release()->Close();
    EXPECT_EQ(fApp->GetLastCommand(), nullptr);
    EXPECT_FALSE(UndoEnabled());
    // The posted move was meant for the view that has just gone; running the queue now must find
    // nothing that still points to it.
    fApp->RunPostedCommands();
    Undo(); // nothing to undo: reaches no freed view
    EXPECT_EQ(fApp->GetLastCommand(), nullptr);
}

} // namespace
