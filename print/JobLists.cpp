/*
 * Asks print quantities, turns clicks into row selections and keeps the layout of a grid of job
 * lines and its window. A click in a cell goes through SelectClickedRow, which hands a selection
 * command to the application; a double click then asks through AskQuantity, which a derived class
 * supplies, and passes the answer to QuantityAsked. The window looks up its controls, scroller and
 * grid by identifier and leaves things as they are when one is not found.
 */
#include "print/JobLists.h"

#include "foundation/CropGeometry.h"
#include "foundation/ImportList.h"
#include "imaging/Offscreen.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr short kQuantityViewID = 1028;
constexpr short kMinQuantity = 1;
constexpr short kMaxQuantity = 200; // the print request's range

} // namespace

bool AskPrintQuantity(short& quantity)
{
    TWindow* dialog = NewTemplateWindow(kQuantityViewID, nullptr);
    if (!dialog) {
        NSLog("The quantity window (view resource %d) could not be made", kQuantityViewID);
        return false;
    }
    auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("numb")));
    if (field)
        field->SetValue(quantity, false);
    bool changed = false;
    if (dialog->PoseModally() == MakeOSType("ok  ") && field) {
        const long value = field->GetValue();
        // The range is checked on the long, before the cast: 65537 cut to a short would be 1 and
        // pass.
        if (value >= kMinQuantity && value <= kMaxQuantity) {
            quantity = short(value);
            changed = true;
        } else {
            SysBeep(2); // outside the print range: the quantity stays
        }
    }
    dialog->Close();
    return changed;
}

bool SelectClickedRow(TGridView* grid, CLongPoint_AC& where, TToolboxEvent* event, const GridCell& cell)
{
    // A row that is already selected is left alone whatever keys are held, and the answer is
    // false.
    if (!grid->CanSelectCell(cell) || grid->IsCellSelected(cell))
        return false;
    const short modifiers = event ? event->GetModifiers() : 0;
    auto* select = new TRowSelectCommand(grid, where, (modifiers & shiftKey) != 0, (modifiers & cmdKey) != 0);
    // A posted command is left to the application; without one it runs at once and is deleted
    // here.
    if (gApplication) {
        gApplication->PostCommand(select);
    } else {
        select->DoIt();
        delete select;
    }
    return true;
}

// ---- The grid --------------------------------------------------------------------------

void TJobGridView::SetColumns(const short (&widths)[6])
{
    // The grid starts without rows. AppendRow reads the widths back from the grid, so they have to
    // be set before the first row is added.
    SetDimensions(0, 6);
    for (short c = 1; c <= 6; ++c)
        SetColumnWidth(c, widths[c - 1]);
}

// Heights and widths are read before SetDimensions and put back after it, so the layout does not
// depend on what the resize keeps. With 3 rows, heights 1 to 3 are restored and row 4 gets
// `height`.
void TJobGridView::AppendRow(long height)
{
    const short rows = GetNumberOfRows();
    std::vector<long> heights, widths;
    for (short r = 1; r <= rows; ++r)
        heights.push_back(GetRowHeight(r));
    for (short c = 1; c <= GetNumberOfColumns(); ++c)
        widths.push_back(GetColumnWidth(c));
    SetDimensions(short(rows + 1), short(widths.size()));
    for (short c = 1; c <= short(widths.size()); ++c)
        SetColumnWidth(c, widths[std::size_t(c - 1)]);
    for (short r = 1; r <= rows; ++r)
        SetRowHeight(r, heights[std::size_t(r - 1)]);
    SetRowHeight(short(rows + 1), height);
    ForceRedraw();
}

void TJobGridView::DeleteRow(short row)
{
    const short rows = GetNumberOfRows();
    if (row < 1 || row > rows)
        return;
    std::vector<long> heights, widths;
    // Leaving out the deleted row moves the later heights up one place: heights 20, 30, 40 without
    // row 2 become 20, 40.
    for (short r = 1; r <= rows; ++r)
        if (r != row)
            heights.push_back(GetRowHeight(r));
    for (short c = 1; c <= GetNumberOfColumns(); ++c)
        widths.push_back(GetColumnWidth(c));
    SetDimensions(short(rows - 1), short(widths.size()));
    for (short c = 1; c <= short(widths.size()); ++c)
        SetColumnWidth(c, widths[std::size_t(c - 1)]);
    for (short r = 1; r <= short(heights.size()); ++r)
        SetRowHeight(r, heights[std::size_t(r - 1)]);
    ForceRedraw();
}

// Only the cell in column 4 is redrawn; a derived class whose other cells depend on the quantity
// has to override this.
void TJobGridView::QuantityAsked(short row, bool changed)
{
    if (changed)
        InvalidateCell(GridCell { row, 4 });
}

void TJobGridView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell) {
        // The grid is taller than its rows: a click below the last row is a
        // click on no cell, which the deselecting scroller answers.
        if (auto* scroller = dynamic_cast<TDeselectCellScroller*>(GetSuperView())) {
            // The point is converted in a copy, so the caller's `where` stays in grid coordinates.
            CLongPoint_AC inScroller = where;
            LocalToSuper(inScroller);
            scroller->DoMouseCommand(inScroller, event, hysteresis);
        }
        return;
    }
    auto* window = dynamic_cast<TJobListWindow*>(GetWindow());
    // SelectClickedRow stands first in the condition so that the row is selected even when the
    // window is not a TJobListWindow.
    if (SelectClickedRow(this, where, event, cell) && window)
        window->EnableControl(MakeOSType("rmve"), true);
    // Asked apart from the selection, because the row is usually selected by the first click and
    // SelectClickedRow then answers false for the second.
    if (event && event->GetClickCount() == 2)
        QuantityAsked(cell.row, AskQuantity(cell.row));
}

void TJobGridView::DrawThumbnail(GWorldPtr thumbnail, const CLongRect_AC& cellRect)
{
    if (!thumbnail)
        return;
    Rect bounds {};
    GetPortBounds(thumbnail, &bounds);
    const CRect_AC cellBox(short(cellRect.left), short(cellRect.top), short(cellRect.right), short(cellRect.bottom));
    // The fitted rectangle comes relative to the cell's top-left corner.
    const CRect_AC fit = CalculateMaximumRect(cellBox, CRect_AC(bounds), false);
    // A cell whose left edge is 100 and a fitted left of 12 put the picture at 112.
    const CRect_AC dst(short(fit.left + cellRect.left), short(fit.top + cellRect.top), short(fit.right + cellRect.left),
                       short(fit.bottom + cellRect.top));
    // Never enlarged, so one plain copy (the thumbnail stays the image's).
    copyGWorldToScreenNoResize(thumbnail, CRect_AC(bounds), dst, srcCopy);
}

void TJobGridView::DrawText(CStr255_AC text, const CLongRect_AC& cellRect, long lineHeight, bool truncate,
                            short justification) const
{
    const ViewFont& font = GetFont();
    TextFont(font.number);
    TextSize(font.size);
    TextFace(StyleParameter(font.face));
    FontInfo info {};
    GetFontInfo(&info);
    const long h = info.ascent + info.descent + info.leading;
    // Half the space the font leaves on the line. With a line of 20 and a font height of 14, m is
    // 3: the box starts 3 below the cell's top and ends 1 above its bottom.
    const long m = (lineHeight - h) / 2;
    Rect box { short(cellRect.top + m), short(cellRect.left), short(cellRect.bottom - m + 2), short(cellRect.right - 1) };
    if (truncate) {
        // TruncString shortens the string in place, so it works on a copy made with the length
        // byte included, hence the + 1.
        Str255 s;
        std::memcpy(s, text.Data(), std::size_t(text.Length()) + 1);
        TruncString(short(cellRect.right - cellRect.left - 4), s, truncEnd);
        text = CStr255_AC(s);
    }
    ForeColor(blackColor);
    MADrawString(text, box, justification);
}

// ---- The window ------------------------------------------------------------------------

void TJobListWindow::EnableControl(IDType id, bool state)
{
    TView* view = FindSubView(id);
    if (!view)
        return;
    // DimState takes the opposite sense, so `state` is negated there; a view that is no control is
    // only enabled or disabled.
    view->ViewEnable(state, false);
    if (auto* control = dynamic_cast<TControl*>(view))
        control->DimState(!state, true);
}

void TJobListWindow::SetStaticText(IDType id, const CStr255_AC& text)
{
    if (auto* titled = dynamic_cast<TTitledControl*>(FindSubView(id)))
        titled->SetText(text, true);
}

void TJobListWindow::ScrollToEnd()
{
    auto* scroller = dynamic_cast<TScroller*>(FindSubView(MakeOSType("scrl")));
    auto* grid = dynamic_cast<TGridView*>(FindSubView(MakeOSType("queu")));
    if (!scroller || !grid)
        return;
    long height = 0;
    for (short r = 1; r <= grid->GetNumberOfRows(); ++r)
        height += grid->GetRowHeight(r);
    const CLongRect_AC visible = scroller->GetFrame();
    // Ten rows of 30 in a frame 200 high scroll to 100. When the rows fit, the difference is zero
    // or negative and the grid goes to its top.
    scroller->ScrollTo(0, std::max(0L, height - (visible.bottom - visible.top)), true);
}

void TJobListWindow::KeepOnSmallScreen()
{
    const CLongRect_AC screen = GetScreenRect();
    if (screen.right - screen.left == 640 && screen.bottom - screen.top == 460) {
        const CLongRect_AC frame = GetFrame();
        const long height = frame.bottom - frame.top;
        // A window 150 high gets top 330 and bottom 480, at the screen's left edge and with its
        // width kept.
        SetFrame(CLongRect_AC(screen.left, 480 - height, screen.left + (frame.right - frame.left), 480), true);
    }
}
