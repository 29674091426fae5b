/*
 * Keeps a three-column grid in step with a layout view: one row per layout object, in reverse
 * drawing order, so row numbers and object numbers are converted into each other throughout.
 * Change codes sent by the view arrive in DoUpdate, which adds or drops rows, redraws labels or
 * copies the selection. In the other direction a click in DoMouseCommand sets the view's selection
 * and opens the object's settings, while a longer press posts a TCellDragger whose release ends in
 * SwapObject. SetObjectList has to supply the list and the view before a row can show anything.
 */
#include "layout/TLayoutObjectListView.h"

#include "layout/TBaseTextObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TLayoutView.h"

#include "foundation/PortHelpers.h"

#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "framework/Application.h"
#include "framework/BarScroller.h"
#include "framework/Cursors.h"
#include "framework/EventPump.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr short kColumnCount = 3;
constexpr long kColumnWidths[kColumnCount] = { 36, 36, 118 };
constexpr short kPictureColumn = 1;
constexpr short kLabelColumn = 3;
// The label is centred in a nominal 30-pixel row; a wider label than this
// gets room for a second line.
constexpr long kNominalRowHeight = 30;
// Measured with StringWidth in the label font; it is 2 pixels more than the label column's 118.
constexpr long kOneLineWidth = 120;
constexpr long kWrapGrowth = 10;
// A press held this long (5, then 10 more ticks) starts a row drag.
constexpr UInt32 kFirstHoldTicks = 5;
constexpr UInt32 kSecondHoldTicks = 10;
constexpr IDType kTemplateDesignWindowID = MakeOSType("tmpd");
constexpr short kFileNameStampType = 3;

TLayoutObject* ObjectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

short KindPicture(OSType tag)
{
    // The tag holds four letters plus the closing zero of its string literal.
    struct Entry {
        char tag[5];
        short picture;
    };
    // Two kinds may share a picture, as 'fovl' and 'tran' do with 147. A tag without an entry,
    // such as kMyObjectTag, ends at the general picture 149 below.
    static const Entry kPictures[] = {
        { "text", 141 }, { "ovly", 142 }, { "imag", 143 }, { "stmp", 144 }, { "edtx", 145 }, { "grou", 1218 },
        { "node", 146 }, { "fovl", 147 }, { "tran", 147 }, { "bkco", 148 }, { "dtbs", 152 }, { "attr", 154 },
    };
    for (const Entry& e : kPictures)
        if (MakeOSType(e.tag) == tag)
            return e.picture;
    return 149;
}

// Item of string list 4111 for a kind; 0 for the kinds labelled otherwise.
short KindLabelItem(OSType tag)
{
    struct Entry {
        char tag[5];
        short item;
    };
    // 'tran' and 'stmp' have no entry because GetText labels them before it gets here. Other tags
    // that are not listed, 'attr' among them, take item 11.
    static const Entry kItems[] = {
        { "text", 1 }, { "ovly", 2 }, { "imag", 3 }, { "edtx", 5 }, { "node", 6 },
        { "fovl", 7 }, { "bkco", 8 }, { "grou", 9 }, { "dtbs", 10 },
    };
    for (const Entry& e : kItems)
        if (MakeOSType(e.tag) == tag)
            return e.item;
    return 11;
}

CStr255_AC IndString(short listID, short item)
{
    Str255 text;
    GetIndString(text, listID, item);
    return CStr255_AC(text);
}

// The letter of an image object: 'A' for the first image object of the
// layout, 'B' for the second, and so on.
char ImageLetter(const TLayoutView* view, const TLayoutObject* image)
{
    // 64 is the code before 'A', and the position counts image objects from 1, so the first gives
    // 65, 'A', and the third gives 67, 'C'.
    return char(64 + view->GetImageObjectPostion(image));
}

} // namespace

// ---- The list -----------------------------------------------------------------------------------

TLayoutObjectListView::~TLayoutObjectListView()
{
    // The view keeps this list among its dependents, so the link must go before the list does, or
    // the next change would be sent to a dead object.
    if (fLayoutView)
        fLayoutView->RemoveDependent(this);
}

void TLayoutObjectListView::DoPostCreate(TDocument* itsDocument)
{
    TBaseImportList::DoPostCreate(itsDocument);
    SetCellSize(CPoint_AC(short(kColumnWidths[0]), short(kObjectListRowHeight)));
    SetDimensions(0, kColumnCount);
    for (short c = 1; c <= kColumnCount; ++c)
        SetColumnWidth(c, kColumnWidths[c - 1]);
}

void TLayoutObjectListView::SetObjectList(CList_AC* objects, TLayoutView* view)
{
    fObjects = objects;
    fLayoutView = view;
}

short TLayoutObjectListView::ObjectCount() const
{
    // Rows are numbered with shorts, so the count is held at 32767 before it is narrowed.
    return fObjects ? short(std::min<long>(fObjects->GetSize(), 32767)) : 0;
}

TLayoutObject* TLayoutObjectListView::ObjectOfRow(short row) const
{
    // The rows can lag behind the objects until MatchRowsToObjects has run, so a row must exist in
    // both counts. With 5 objects, row 1 gives object 5 and row 5 gives object 1.
    const short n = std::min(ObjectCount(), GetNumberOfRows());
    if (row < 1 || row > n)
        return nullptr;
    return ObjectAt(fObjects, ObjectCount() - row + 1);
}

short TLayoutObjectListView::RowOfObject(short index) const
{
    // The mirror of ObjectOfRow, but computed from the number of rows: the two agree only while
    // there is one row per object. The result is not checked, so callers test the index or the row
    // themselves.
    return short(GetNumberOfRows() - index + 1);
}

PicHandle TLayoutObjectListView::GetPictureHandle(GridCell cell)
{
    const TLayoutObject* object = ObjectOfRow(cell.row);
    if (!object)
        return nullptr;
    Handle copy = reinterpret_cast<Handle>(GetPicture(KindPicture(object->fObjectType)));
    // GetPicture returns the resource's own handle, which the Resource Manager keeps. HandToHand
    // puts a duplicate in its place, so the caller can free the result without disturbing the
    // resource.
    if (!copy || HandToHand(&copy) != noErr || !copy)
        return nullptr;
    HLock(copy);
    return reinterpret_cast<PicHandle>(copy);
}

CStr255_AC TLayoutObjectListView::GetText(GridCell cell)
{
    TLayoutObject* object = ObjectOfRow(cell.row);
    if (!object)
        return CStr255_AC();
    const OSType tag = object->fObjectType;
    if (tag == kTransparentOverlayObjectTag)
        return CStr255_AC("Transparent Overlay");
    if (tag == kStampObjectTag) {
        const auto* text = dynamic_cast<const TBaseTextObject*>(object);
        const short type = text ? text->fNumber : 0;
        // Stamp types 1 to 5 have labels of their own; any other value, and a stamp that is no
        // TBaseTextObject (type 0), takes item 10.
        CStr255_AC label = IndString(kObjectListStampLabelsID, type >= 1 && type <= 5 ? type : 10);
        const TWindow* window = fLayoutView ? fLayoutView->GetWindow() : nullptr;
        // In the template design window a file name stamp also names the image it goes with: the
        // nearest image object at or below the stamp's place in the drawing order. For image,
        // text, image, stamp that is the second image, so the label ends in B. Without such an
        // image it ends in a question mark.
        if (type == kFileNameStampType && window && window->GetIdentifier() == kTemplateDesignWindowID) {
            const TLayoutObject* image
                = fLayoutView->GetImageObjectBeforeThis(short(fObjects->GetEqualItemNo(object)));
            label += ' ';
            label += image ? ImageLetter(fLayoutView, image) : '?';
        }
        return label;
    }
    CStr255_AC label = IndString(kObjectListLabelsID, KindLabelItem(tag));
    if (tag == kImageObjectTag && fLayoutView) {
        label += ' ';
        label += ImageLetter(fLayoutView, object);
    } else if (tag == kNodeViewObjectTag && object->GetMarkIndex() != 0) {
        label += " (M-";
        label += std::to_string(object->GetMarkIndex());
        label += ')';
    }
    return label;
}

void TLayoutObjectListView::SetRowSelected(short row, bool select)
{
    // The selection is set cell by cell, so every column has to be visited for the whole row to
    // count as selected. MatchRowsToObjects depends on this when it reads column 1 alone as the
    // state of the row.
    for (short c = 1; c <= GetNumberOfColumns(); ++c) {
        SelectCell(GridCell { row, c }, true, false, select);
        InvalidateCell(GridCell { row, c });
    }
}

void TLayoutObjectListView::SelectAll(bool select)
{
    for (short r = 1; r <= GetNumberOfRows(); ++r)
        SetRowSelected(r, select);
}

void TLayoutObjectListView::SelectObject(short index, bool select)
{
    TWindow* window = GetWindow();
    if (!window || !window->IsShown() || !fLayoutView)
        return;
    // Everything selected: the all-selected change covers it.
    if (fLayoutView->GetSelection()->GetSize() == ObjectCount())
        return;
    const short row = RowOfObject(index);
    if (row < 1 || row > GetNumberOfRows())
        return;
    SetRowSelected(row, select);
    // Both corner cells are joined into one rectangle so that the scroller brings the whole row
    // into view, not just its first cell. Deselecting never scrolls.
    if (select)
        if (auto* scroller = dynamic_cast<TBarScroller*>(GetSuperView()))
            scroller->RevealRect(CLongRect_AC(GetCellRect(GridCell { row, 1 }).TopLeft(),
                                              GetCellRect(GridCell { row, kColumnCount }).BotRight()),
                                 true);
}

// Brings the row count to the object count without rebuilding the grid, and does nothing when they
// already match. The selection is carried over by row number, not by object: going from 3 rows to
// 4, the states of rows 1 to 3 are noted, the grid is resized and the same three rows are set
// again.
void TLayoutObjectListView::MatchRowsToObjects()
{
    const short n = ObjectCount();
    const short rows = GetNumberOfRows();
    if (n == rows)
        return;
    // New rows come at the end, surplus rows go from the end; the rows that
    // stay keep their selection.
    std::vector<bool> selected;
    for (short r = 1; r <= std::min(n, rows); ++r)
        selected.push_back(IsCellSelected(GridCell { r, 1 }));
    // The states were read before this call because it resizes the grid. Widths and heights are
    // applied afterwards, so that added rows get the 36-pixel height too.
    SetDimensions(n, kColumnCount);
    for (short c = 1; c <= kColumnCount; ++c)
        SetColumnWidth(c, kColumnWidths[c - 1]);
    for (short r = 1; r <= n; ++r)
        SetRowHeight(r, kObjectListRowHeight);
    for (short r = 1; r <= short(selected.size()); ++r)
        if (selected[std::size_t(r - 1)])
            SetRowSelected(r, true);
    if (auto* scroller = dynamic_cast<TBarScroller*>(GetSuperView()))
        scroller->AdjustScrollBars();
}

void TLayoutObjectListView::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                                     CDependencySpace_AC* dependencySpace)
{
    // The data is a layout object only for some of the codes, so the pointer is used solely in the
    // cases that expect one and is otherwise left alone.
    auto* object = static_cast<TLayoutObject*>(changeData);
    switch (changeCode) {
    case kLayoutObjectChanged:
        if (object && fObjects) {
            const long index = fObjects->GetEqualItemNo(object);
            if (object->fObjectType == kStampObjectTag) {
                // TLayoutView::AddObjectAt announces a new object as changed before it announces
                // it as added. At that moment its number may still exceed the row count, and there
                // is no row to redraw yet.
                if (index > 0 && index <= GetNumberOfRows())
                    InvalidateCell(GridCell { RowOfObject(short(index)), kLabelColumn });
            } else if (object->fObjectType == kNodeViewObjectTag) {
                // A node's label can contain its mark number, so all rows are redrawn rather than
                // one.
                ForceRedraw();
            }
        }
        break;
    case kLayoutObjectsReplaced:
        // The view's list may be a new one (the order commands replace it).
        if (fLayoutView)
            fObjects = fLayoutView->GetLayoutObjects();
        [[fallthrough]];
    case kLayoutObjectRemoved:
    case kLayoutObjectAdded:
        MatchRowsToObjects();
        ForceRedraw();
        break;
    case kLayoutAllSelected:
        SelectAll(true);
        break;
    case kLayoutNoneSelected:
        SelectAll(false);
        break;
    case kLayoutObjectSelected:
    case kLayoutObjectDeselected:
        if (object && fObjects) {
            const long index = fObjects->GetEqualItemNo(object);
            // An object that is no longer in the list has number 0 and no row to select.
            if (index > 0)
                SelectObject(short(index), changeCode == kLayoutObjectSelected);
        }
        break;
    default:
        break;
    }
    TBaseImportList::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
}

void TLayoutObjectListView::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    if (cell.column == kPictureColumn) {
        TBaseImportList::DrawCell(cell, cellRect);
        return;
    }
    // The middle column stays blank.
    if (cell.column != kLabelColumn)
        return;
    const CStr255_AC text = GetText(cell);
    const RGBColor black { 0, 0, 0 };
    RGBForeColor(&black);
    // StringWidth and GetFontInfo below measure with the current font, so font and size come
    // first.
    TextFont(3);
    TextSize(9);
    FontInfo info {};
    GetFontInfo(&info);
    const long lineHeight = info.ascent + info.descent + info.leading;
    // The margin comes from the nominal 30 pixels, not from the row. With a 12-pixel line it is 9,
    // which leaves a box 18 pixels high in a 36-pixel row; a label that needs two lines widens
    // this to 38.
    const long margin = (kNominalRowHeight - lineHeight) / 2;
    Rect box;
    box.left = SInt16(cellRect.left);
    box.top = SInt16(cellRect.top + margin);
    box.right = SInt16(cellRect.right - 1);
    box.bottom = SInt16(cellRect.bottom - margin);
    if (StringWidth(text.Data()) > kOneLineWidth) {
        box.top = SInt16(box.top - kWrapGrowth);
        box.bottom = SInt16(box.bottom + kWrapGrowth);
    }
    MADrawString(text, box, teJustLeft);
    PenNormal();
}

// Tells a drag from a click by waiting: still down after 5 ticks and again after 10 more means a
// drag, a quarter of a second in all. A button let go at any time before that goes on to the click
// part.
void TLayoutObjectListView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell)
        return;
    TLayoutObject* object = ObjectOfRow(cell.row);
    if (!object || !fLayoutView)
        return;

    Delay(kFirstHoldTicks, nullptr);
    if (StillDown()) {
        Delay(kSecondHoldTicks, nullptr);
        if (StillDown()) {
            // The dragged object becomes the only one selected, and both views are redrawn now,
            // because the tracker runs later as a posted command.
            fLayoutView->SelectAll(false);
            fLayoutView->SelectObject(object, true, false);
            fLayoutView->Update();
            Update();
            if (gApplication)
                gApplication->PostCommand(new TCellDragger(cCellDragger, this, where, fLayoutView));
            return;
        }
    }

    // A click. The row's highlight follows its object's selection at once
    // (the grid's own row click would highlight a Shift range of rows whose
    // objects stay unselected).
    if (CanSelectCell(cell)) {
        // Read before the selection is cleared, since clearing it also clears the row. A plain
        // click selects the object alone and Shift adds it to the others. Command on a selected
        // row deselects it; without Shift that leaves nothing selected.
        const bool wasSelected = IsCellSelected(cell);
        const bool shift = event && event->IsShiftKeyPressed();
        const bool command = event && event->IsCommandKeyPressed();
        if (!shift)
            fLayoutView->SelectAll(false);
        fLayoutView->SelectObject(object, !(wasSelected && command), false);
        // SelectObject of this list skips the row when the click has completed the selection of
        // all objects, as in a layout with one object. The highlight is therefore set here from
        // the view's own state.
        SetRowSelected(cell.row, fLayoutView->IsObjectSelected(object));
    }
    fLayoutView->CloseObjectSettingsWindow();
    object->SetObjectSettings(fLayoutView);
    Update();
}

void TLayoutObjectListView::SwapObject(short rowA, short rowB)
{
    const short n = ObjectCount();
    // Rows become places in the drawing order: with 5 objects, rows 1 and 4 are objects 5 and 2.
    // The range test below also refuses row 0, which would be object 6.
    const short a = short(n - rowA + 1);
    const short b = short(n - rowB + 1);
    if (!fObjects || !fLayoutView || a < 1 || a > n || b < 1 || b > n || a == b)
        return;
    // The view's own list keeps its identity; only the two entries change.
    std::vector<void*> entries;
    for (long i = 1; i <= fObjects->GetSize(); ++i)
        entries.push_back(fObjects->At(i));
    std::swap(entries[std::size_t(a - 1)], entries[std::size_t(b - 1)]);
    // Only the entries are dropped; the objects live on and go back in with the two places
    // exchanged.
    fObjects->DeleteAll();
    for (void* entry : entries)
        fObjects->InsertLast(entry);

    fLayoutView->SelectAll(false);
    SelectAll(false);
    // The dragged object, now at b's old place.
    fLayoutView->SelectObject(ObjectAt(fObjects, b), true, false);
    ForceRedraw();
    Update();
    fLayoutView->SetChanged(true);
}

// ---- The row drag -------------------------------------------------------------------------------

namespace {

TView* ScrollerOf(TView* view)
{
    TView* super = view ? view->GetSuperView() : nullptr;
    return dynamic_cast<TScroller*>(super) ? super : nullptr;
}

} // namespace

TCellDragger::TCellDragger(long command, TView* list, const CLongPoint_AC& start, TView* layoutView)
    : TTracker(CommandNumber(command), list, false, true, list, list, ScrollerOf(list), start)
    , fLayoutView(layoutView)
{
    SetFeedbackCycle(true);
    // A release counts inside the list itself (its rows are what the points
    // are measured against), less a 2-pixel border.
    CLongRect_AC limit = list ? list->GetExtent() : CLongRect_AC();
    limit.Inset(2, 2);
    fLimitRect = limit.ToRect();
    if (CursHandle cursor = GetCursor(kCellDragCursorID))
        SetCursor(*cursor);
    if (auto* grid = dynamic_cast<TGridView*>(list)) {
        GridCell cell;
        // A start outside the cells leaves fStartRow at 0. TrackFeedback then draws nothing and
        // SwapObject refuses the row.
        if (grid->IdentifyPoint(start, cell) == inCell) {
            fStartRow = cell.row;
            fStartRowRect = CLongRect_AC(grid->GetCellRect(GridCell { cell.row, 1 }).TopLeft(),
                                         grid->GetCellRect(GridCell { cell.row, grid->GetNumberOfColumns() }).BotRight());
            fStartRowRect.Inset(1, 1);
        }
    }
}

TCellDragger::~TCellDragger()
{
    // Brings back the arrow in place of the drag cursor set by the constructor.
    InitCursor();
}

TLayoutObjectListView* TCellDragger::List() const
{
    return dynamic_cast<TLayoutObjectListView*>(GetView());
}

TTracker* TCellDragger::TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC&, CLongPoint_AC& nextPoint,
                                   bool)
{
    if (phase == trackRelease) {
        // Kept for DoIt, which acts only after tracking has ended. Without a release phase
        // fReleased stays false and nothing is exchanged.
        fReleasePoint = nextPoint;
        fReleased = true;
    }
    return this;
}

void TCellDragger::TrackFeedback(TrackPhase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC&,
                                 const CLongPoint_AC& nextPoint, bool mouseDidMove, bool)
{
    TLayoutObjectListView* list = List();
    if (!mouseDidMove || !list || fStartRow == 0)
        return;
    if (CLongRect_AC(fLimitRect).Contains(nextPoint)) {
        GridCell cell;
        if (list->IdentifyPoint(nextPoint, cell) == inCell && cell.row != fStartRow) {
            CLongRect_AC target(list->GetCellRect(GridCell { cell.row, 1 }).TopLeft(),
                                list->GetCellRect(GridCell { cell.row, list->GetNumberOfColumns() }).BotRight());
            target.Inset(1, 1);
            PenSize(2, 2);
            // The line lies on the side the row is moving towards: from row 4 to row 2 it is on
            // row 2's top edge, from row 4 to row 6 on row 6's bottom edge. In the last row it
            // sits one pixel higher than in the others.
            if (cell.row < fStartRow) {
                MoveTo(short(target.left), short(target.top));
                LineTo(short(target.right), short(target.top));
            } else {
                const long up = cell.row == list->GetNumberOfRows() ? 2 : 1;
                MoveTo(short(target.left), short(target.bottom - up));
                LineTo(short(target.right), short(target.bottom - up));
            }
        }
    }
    PenSize(1, 1);
    // In XOR mode, drawing the same frame a second time takes it away again, so the rows beneath
    // need no redrawing during the drag.
    PenMode(patXor);
    myGrayPattern();
    CLongRect_AC frame = fStartRowRect;
    // Only the vertical distance counts; the frame stays in its column however far the mouse moves
    // sideways.
    frame.Offset(0, nextPoint.v - anchorPoint.v);
    const Rect r = frame.ToRect();
    FrameRect(&r);
    PenNormal();
}

void TCellDragger::DoIt()
{
    // Runs the whole tracking; the release point and fReleased are set by TrackMouse during this
    // call, so they can be read only after it.
    TTracker::DoIt();
    TLayoutObjectListView* list = List();
    if (!fReleased || !list)
        return;
    if (CLongRect_AC(fLimitRect).Contains(fReleasePoint)) {
        GridCell cell;
        if (list->IdentifyPoint(fReleasePoint, cell) == inCell && cell.row != fStartRow && cell.row >= 1
            && cell.row <= list->GetNumberOfRows())
            list->SwapObject(fStartRow, cell.row);
    }
    // Done even when no rows were exchanged, so that no part of the frame or the line stays on the
    // screen.
    list->ForceRedraw();
    list->Update();
    if (fLayoutView) {
        fLayoutView->ForceRedraw();
        fLayoutView->Update();
    }
}

void RegisterLayoutObjectListClasses()
{
    RegisterViewClass<TLayoutObjectListView>("TLayoutObjectListView");
}
