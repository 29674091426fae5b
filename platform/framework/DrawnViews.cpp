/*
 * Draws the framework's own views with QuickDraw calls and turns clicks on them into numbered
 * events sent up the handler chain through SendClick. In a grid, IdentifyPoint turns a click into
 * a cell, ClickSelect applies the modifier keys, and SelectCell changes the selection flags, which
 * Draw reads back to invert cells. The text grid keeps its strings apart from those flags but in
 * the same row-by-row order. Field readers at the end fill new views from resources and depend on
 * order: cell size before dimensions, and dimensions before texts.
 */
#include "framework/DrawnViews.h"
#include "framework/IconRadio.h"

#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Icons.h"
#include "graphics/Pictures.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "files/Resources.h"
#include "system/Bundle.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

const RGBColor kBlack { 0, 0, 0 };

// Sends a click event up the chain with the view as source.
void SendClick(TView& view, EventNumber number, TToolboxEvent* event)
{
    view.DoEvent(number, &view, event);
}

} // namespace

// ---- MADrawString -------------------------------------------------------------------

void MADrawString(const CStr255_AC& text, const Rect& box, short justification)
{
    // All line breaks below are offsets into this one copy, which the width measuring and the
    // drawing share.
    const std::string bytes(text.Bytes());
    FontInfo info {};
    GetFontInfo(&info);
    const long lineHeight = info.ascent + info.descent + info.leading;
    const long width = box.right - box.left;
    auto widthOf = [&](std::size_t from, std::size_t count) {
        return long(TextWidth(bytes.data(), short(from), short(count)));
    };
    // Breaks the text into lines [start, end).
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    // The test is <= so that empty text, or text ending in a carriage return, still yields a last
    // empty line. For "a\r" the second pass starts at 2, the size, and adds the line [2, 2).
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\r', start);
        const std::size_t paragraphEnd = end == std::string::npos ? bytes.size() : end;
        std::size_t lineStart = start;
        while (true) {
            std::size_t fit = lineStart;
            std::size_t lastBreak = std::string::npos;
            // Takes characters while the line still fits, measuring from the line's start each
            // time, and remembers the last blank that fitted.
            while (fit < paragraphEnd && widthOf(lineStart, fit - lineStart + 1) <= width) {
                if (bytes[fit] == ' ')
                    lastBreak = fit;
                ++fit;
            }
            // The rest of the paragraph fits, or the paragraph is empty; either way it makes one
            // line.
            if (fit >= paragraphEnd) {
                lines.emplace_back(lineStart, paragraphEnd);
                break;
            }
            // Breaks at the remembered blank, or inside the word if there is none. With room for
            // five equal characters, "one two" stops at fit 5 with the blank at 3, so the line is
            // [0, 3) and the next starts at 4. Taking at least one character keeps the loop moving
            // when the box is narrower than a single character.
            std::size_t lineEnd = lastBreak != std::string::npos && lastBreak > lineStart ? lastBreak : std::max(fit, lineStart + 1);
            lines.emplace_back(lineStart, lineEnd);
            lineStart = lineEnd;
            // Blanks at a break belong to neither line. Blanks that open a paragraph are kept,
            // because this skipping happens only after a break.
            while (lineStart < paragraphEnd && bytes[lineStart] == ' ')
                ++lineStart;
            if (lineStart >= paragraphEnd)
                break;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    long top = box.top;
    for (const auto& [from, to] : lines) {
        // The baseline decides whether a line is drawn, so descenders may reach below the box.
        // With ascent 9, line height 12 and a box 30 high, the baselines fall at 9, 21 and 33, and
        // two lines are drawn.
        if (top + info.ascent > box.bottom)
            break;
        // Trailing blanks do not count for the alignment.
        std::size_t last = to;
        while (last > from && bytes[last - 1] == ' ')
            --last;
        const long lineWidth = widthOf(from, last - from);
        long h = box.left;
        if (justification == teJustCenter)
            h = box.left + (width - lineWidth) / 2;
        else if (justification == teJustRight)
            h = box.right - lineWidth;
        // QuickDraw places text by its baseline, hence the ascent added to the line's top.
        MoveTo(short(h), short(top + info.ascent));
        DrawText(bytes.data(), short(from), short(last - from));
        top += lineHeight;
    }
}

// ---- TGridView ------------------------------------------------------------------------

void TGridView::SetDimensions(short rows, short columns)
{
    // Negative counts become 0. Sizes set for single rows or columns are lost, and the anchor is
    // cleared so that a later Shift click cannot extend from a cell of the old layout.
    fRowHeights.assign(std::max<short>(rows, 0), fCellSize.v);
    fColumnWidths.assign(std::max<short>(columns, 0), fCellSize.h);
    fSelected.assign(fRowHeights.size() * fColumnWidths.size(), false);
    fAnchor = GridCell();
    ForceRedraw();
}

void TGridView::SetCellSize(CPoint_AC size)
{
    // Overwrites sizes set one by one as well. The counts do not change, so the selection and the
    // anchor stay valid.
    fCellSize = size;
    std::fill(fRowHeights.begin(), fRowHeights.end(), size.v);
    std::fill(fColumnWidths.begin(), fColumnWidths.end(), size.h);
    ForceRedraw();
}

long TGridView::GetRowHeight(short row) const
{
    return row >= 1 && row <= GetNumberOfRows() ? fRowHeights[row - 1] : 0;
}

long TGridView::GetColumnWidth(short column) const
{
    return column >= 1 && column <= GetNumberOfColumns() ? fColumnWidths[column - 1] : 0;
}

void TGridView::SetRowHeight(short row, long height)
{
    // A row of height 0 stays in the grid and keeps its number, but IdentifyPoint can never hit
    // it. A row number outside the grid changes nothing except that a redraw is still asked for.
    if (row >= 1 && row <= GetNumberOfRows())
        fRowHeights[row - 1] = std::max(height, 0L);
    ForceRedraw();
}

void TGridView::SetColumnWidth(short column, long width)
{
    if (column >= 1 && column <= GetNumberOfColumns())
        fColumnWidths[column - 1] = std::max(width, 0L);
    ForceRedraw();
}

bool TGridView::IsValidCell(GridCell cell) const
{
    // Cells count from 1, so a default GridCell (0, 0) is never valid and can stand for "no cell",
    // as it does in fAnchor and FirstSelectedCell.
    return cell.row >= 1 && cell.row <= GetNumberOfRows() && cell.column >= 1 && cell.column <= GetNumberOfColumns();
}

std::size_t TGridView::IndexOf(GridCell cell) const
{
    // The cell must be valid, since row or column 0 would wrap around in the unsigned arithmetic.
    // With 4 columns, cell (2, 3) gives 1 * 4 + 2 = 6.
    return std::size_t(cell.row - 1) * fColumnWidths.size() + std::size_t(cell.column - 1);
}

CLongRect_AC TGridView::GetCellRect(GridCell cell) const
{
    if (!IsValidCell(cell))
        return CLongRect_AC();
    // Adds up the sizes before the cell, as each row and column may have its own. With all cells
    // 80 by 16, cell (2, 3) has left 160, top 16, right 240 and bottom 32.
    long top = 0;
    for (short r = 1; r < cell.row; ++r)
        top += fRowHeights[r - 1];
    long left = 0;
    for (short c = 1; c < cell.column; ++c)
        left += fColumnWidths[c - 1];
    return CLongRect_AC(SInt32(left), SInt32(top), SInt32(left + fColumnWidths[cell.column - 1]),
                        SInt32(top + fRowHeights[cell.row - 1]));
}

GridViewPart TGridView::IdentifyPoint(const CLongPoint_AC& point, GridCell& cell) const
{
    long top = 0;
    for (short r = 1; r <= GetNumberOfRows(); ++r) {
        const long bottom = top + fRowHeights[r - 1];
        // Top and left edges belong to a cell, bottom and right edges to its neighbour, so a point
        // on a shared edge hits exactly one cell.
        if (point.v >= top && point.v < bottom) {
            long left = 0;
            for (short c = 1; c <= GetNumberOfColumns(); ++c) {
                const long right = left + fColumnWidths[c - 1];
                if (point.h >= left && point.h < right) {
                    cell = GridCell { r, c };
                    return inCell;
                }
                left = right;
            }
            // Rows do not overlap, so once the row matches but no column does, the search is over.
            // The caller's cell is left untouched.
            return badChoice;
        }
        top = bottom;
    }
    return badChoice;
}

// DoMouseCommand asks this before it calls ClickSelect. SelectCell and ClickSelect do not ask, so
// a Shift range or a call from code can select cells that an override refuses.
bool TGridView::CanSelectCell(GridCell)
{
    return true;
}

void TGridView::InvalidateCell(GridCell cell)
{
    const CLongRect_AC r = GetCellRect(cell);
    // The rectangle is empty for a cell outside the grid or one of zero size, and then there is
    // nothing to redraw.
    if (!r.IsEmpty())
        InvalidRect(r);
}

void TGridView::SelectCell(GridCell cell, bool extend, bool highlight, bool select)
{
    // The cell itself is left out of the clearing, so a cell that stays selected is not redrawn.
    // An invalid cell matches no other, so passing one without extend clears the whole selection.
    if (!extend) {
        for (short r = 1; r <= GetNumberOfRows(); ++r)
            for (short c = 1; c <= GetNumberOfColumns(); ++c) {
                const GridCell other { r, c };
                if (!(other == cell) && fSelected[IndexOf(other)]) {
                    fSelected[IndexOf(other)] = false;
                    if (highlight)
                        InvalidateCell(other);
                }
            }
    }
    // Leaving early when the flag already has the wanted value saves a needless redraw.
    if (!IsValidCell(cell) || fSelected[IndexOf(cell)] == select)
        return;
    fSelected[IndexOf(cell)] = select;
    if (highlight)
        InvalidateCell(cell);
}

bool TGridView::IsCellSelected(GridCell cell) const
{
    return IsValidCell(cell) && fSelected[IndexOf(cell)];
}

bool TGridView::AnyCellSelected() const
{
    return std::find(fSelected.begin(), fSelected.end(), true) != fSelected.end();
}

GridCell TGridView::FirstSelectedCell() const
{
    for (short r = 1; r <= GetNumberOfRows(); ++r)
        for (short c = 1; c <= GetNumberOfColumns(); ++c)
            if (fSelected[IndexOf(GridCell { r, c })])
                return GridCell { r, c };
    return GridCell();
}

void TGridView::ClickSelect(GridCell cell, bool shift, bool command, bool wholeRows)
{
    if (!IsValidCell(cell))
        return;
    const short firstColumn = wholeRows ? 1 : cell.column;
    const short lastColumn = wholeRows ? GetNumberOfColumns() : cell.column;
    if (command) {
        // The clicked cell alone decides the direction: with whole rows, a row whose clicked cell
        // is selected is cleared entirely, whatever the state of its other cells.
        const bool select = !IsCellSelected(cell);
        for (short c = firstColumn; c <= lastColumn; ++c)
            SelectCell(GridCell { cell.row, c }, true, true, select);
    } else if (shift && IsValidCell(fAnchor)) {
        // The range is the rectangle between the anchor and the cell, whichever comes first.
        // Anchor (4, 2) and a click on (2, 5) select rows 2 to 4 and columns 2 to 5, 12 cells.
        const short r0 = std::min(fAnchor.row, cell.row), r1 = std::max(fAnchor.row, cell.row);
        const short c0 = wholeRows ? firstColumn : std::min(fAnchor.column, cell.column);
        const short c1 = wholeRows ? lastColumn : std::max(fAnchor.column, cell.column);
        for (short r = r0; r <= r1; ++r)
            for (short c = c0; c <= c1; ++c)
                SelectCell(GridCell { r, c }, true, true, true);
        return; // the anchor stays where the range began
    } else {
        // Only this first call clears the other cells. The calls after it must extend, or each
        // would deselect the column before it.
        SelectCell(GridCell { cell.row, firstColumn }, false, true, true);
        for (short c = firstColumn + 1; c <= lastColumn; ++c)
            SelectCell(GridCell { cell.row, c }, true, true, true);
    }
    // Plain and Command clicks move the anchor, even a Command click that deselects the cell.
    fAnchor = cell;
}

void TGridView::DrawCell(GridCell, const CLongRect_AC&)
{
}

void TGridView::Draw(const CLongRect_AC& area)
{
    for (short r = 1; r <= GetNumberOfRows(); ++r)
        for (short c = 1; c <= GetNumberOfColumns(); ++c) {
            const GridCell cell { r, c };
            const CLongRect_AC cellRect = GetCellRect(cell);
            // Cells outside the area to be redrawn are skipped, which spares their DrawCell.
            if (cellRect.Intersect(area).IsEmpty())
                continue;
            // The pen and colour are reset for every cell, so what one DrawCell leaves behind does
            // not show in the next.
            PenNormal();
            RGBForeColor(&kBlack);
            DrawCell(cell, cellRect);
            // Inverting must follow DrawCell, as it flips the pixels already drawn.
            if (fSelected[IndexOf(cell)]) {
                const Rect qd = cellRect.ToRect();
                InvertRect(&qd);
            }
        }
}

void TGridView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    GridCell cell;
    // A click beside the cells, or on one that may not be selected, leaves the selection as it is.
    if (IdentifyPoint(where, cell) != inCell || !CanSelectCell(cell))
        return;
    const bool doubleClick = event && event->GetClickCount() > 1;
    // The second click of a pair does not go through ClickSelect again; with Command held it would
    // undo the toggle made by the first. A null event counts as a plain single click.
    if (!doubleClick)
        ClickSelect(cell, event && event->IsShiftKeyPressed(), event && event->IsCommandKeyPressed(), false);
    Update();
    if (doubleClick)
        SendClick(*this, mDoubleClick, event);
}

// Copies the point and the key states, so DoIt needs no event. The grid is held by plain pointer
// and not owned, so it must still exist when DoIt runs.
TRowSelectCommand::TRowSelectCommand(TGridView* grid, const CLongPoint_AC& where, bool shiftKey, bool commandKey)
    : TCommand(cNoCommand, grid, false, false, nullptr)
    , fGrid(grid)
    , fWhere(where)
    , fShift(shiftKey)
    , fCommand(commandKey)
{
}

void TRowSelectCommand::DoIt()
{
    // The point is matched to a cell only now, against the grid's layout at the time the command
    // is done. CanSelectCell is not asked here.
    GridCell cell;
    if (fGrid && fGrid->IdentifyPoint(fWhere, cell) == inCell) {
        fGrid->ClickSelect(cell, fShift, fCommand, true);
        fGrid->Update();
    }
}

// ---- TTextGridView ------------------------------------------------------------------------

void TTextGridView::GetText(GridCell cell, CStr255_AC& text) const
{
    // The text is emptied first, so a cell outside the grid, or one that fTexts does not reach
    // yet, reads as empty.
    text = CStr255_AC();
    if (!IsValidCell(cell))
        return;
    const std::size_t index = std::size_t(cell.row - 1) * std::size_t(GetNumberOfColumns()) + std::size_t(cell.column - 1);
    if (index < fTexts.size())
        text = fTexts[index];
}

void TTextGridView::SetText(GridCell cell, const CStr255_AC& text)
{
    if (!IsValidCell(cell))
        return;
    const std::size_t index = std::size_t(cell.row - 1) * std::size_t(GetNumberOfColumns()) + std::size_t(cell.column - 1);
    // Storage grows to the full grid at the first text set, not in SetDimensions. After this the
    // index of any valid cell lies inside fTexts.
    if (fTexts.size() < std::size_t(GetNumberOfRows()) * std::size_t(GetNumberOfColumns()))
        fTexts.resize(std::size_t(GetNumberOfRows()) * std::size_t(GetNumberOfColumns()));
    fTexts[index] = text;
    InvalidateCell(cell);
}

void TTextGridView::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    CStr255_AC text;
    GetText(cell, text);
    const ViewFont& font = GetFont();
    // The font must be set before GetFontInfo, which measures the port's current font.
    TextFont(font.number);
    TextSize(font.size);
    TextFace(StyleParameter(font.face));
    FontInfo info {};
    GetFontInfo(&info);
    const long lineHeight = info.ascent + info.descent;
    // Centres the line vertically. In a cell 16 high with ascent 9 and descent 3, the baseline is
    // (16 - 12) / 2 + 9 = 11 below the top.
    MoveTo(short(cellRect.left + 3), short(cellRect.top + (cellRect.Height() - lineHeight) / 2 + info.ascent));
    Str255 s;
    // TruncString shortens the string in place, so it works on a copy; the extra byte is the
    // Pascal length byte. The 6 taken from the width leaves 3 on each side.
    std::memcpy(s, text.Data(), std::size_t(text.Length()) + 1);
    TruncString(short(cellRect.Width() - 6), s, truncEnd);
    DrawString(s);
}

void TTextGridView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // Only single clicks go to the base class, so a double click here sends no mDoubleClick event
    // of its own.
    if (!(event && event->GetClickCount() > 1)) {
        TGridView::DoMouseCommand(where, event, hysteresis);
        return;
    }
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell)
        return;
    // A double click acts as the Return key.
    EventRecord record;
    record.what = keyDown;
    // A key event holds the character code in the low byte and the virtual key code in the byte
    // above: 0x0D and 0x24 give 0x240D.
    record.message = kReturnCharCode | (UInt32(kVK_Return) << 8);
    record.when = event->fEventRecord.when;
    record.modifiers = event->GetModifiers();
    TToolboxEvent returnKey(record);
    if (TWindow* window = GetWindow())
        window->HandleKeyEvent(&returnKey);
}

void TTextListView::SetItems(const std::vector<CStr255_AC>& items)
{
    // The dimensions come first, because SetText ignores cells outside the grid. Row numbers are
    // shorts, so items beyond 32767 are dropped.
    SetDimensions(short(std::min<std::size_t>(items.size(), 0x7FFF)), 1);
    for (std::size_t i = 0; i < items.size() && i < 0x7FFF; ++i)
        SetText(GridCell { short(i + 1), 1 }, items[i]);
}

// ---- TScroller ------------------------------------------------------------------------------

bool TScroller::HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis, EMouseDownType type)
{
    bool onDimmedContents = false;
    const std::vector<TView*>& subViews = GetSubViews();
    for (auto it = subViews.rbegin(); it != subViews.rend(); ++it) { // the frontmost first
        TView* sub = *it;
        // Adding the scroll position turns the visible point into a position among the subviews'
        // frames: scrolled down by 100, a click at v 20 is tested at v 120.
        if (!sub->IsShown() || !sub->GetFrame().Contains(point + GetScrollTranslation()))
            continue;
        // Each subview gets its own copy, so the point stays in the scroller's coordinates for the
        // next one and for DoMouseCommand.
        CLongPoint_AC local = point;
        sub->SuperToLocal(local);
        if (sub->HandleMouseDown(local, event, hysteresis, type))
            return true;
        onDimmedContents = onDimmedContents || !sub->IsEnabledInWindow();
    }
    // False tells the caller that the click was not taken. An enabled subview that declined does
    // not lead here; the scroller then handles the click itself.
    if (onDimmedContents || !IsEnabledInWindow())
        return false;
    DoMouseCommand(point, event, hysteresis);
    return true;
}

void TScroller::ScrollTo(long h, long v, bool redraw)
{
    // With a vertical limit of 300, asking for 500 scrolls to 300. The limit must not be negative,
    // as std::clamp needs its bounds in order. A limit changed later takes effect at the next
    // call.
    const CLongPoint_AC to(SInt32(std::clamp(h, 0L, long(fLimit.h))), SInt32(std::clamp(v, 0L, long(fLimit.v))));
    if (to == fScroll)
        return;
    fScroll = to;
    if (redraw)
        ForceRedraw();
    // Sent after fScroll is set, so whoever reacts reads the new position, and sent even when no
    // redraw was asked for.
    NotifyTree(ViewChange::scroll);
}

TView* TScroller::GetScrolledView() const
{
    return GetSubViews().empty() ? nullptr : GetSubViews().front();
}

// ---- TPicture -------------------------------------------------------------------------------

void TPicture::SetPictureID(short id, bool redraw)
{
    fPictureID = id;
    if (redraw)
        ForceRedraw();
}

TPicture::OwnedPicture::~OwnedPicture()
{
    // Runs when the last view sharing the picture lets go of it, since clones copy the shared
    // pointer.
    if (picture)
        KillPicture(picture);
}

void TPicture::SetPicture(PicHandle picture, bool redraw)
{
    // Only this view gives up the old picture. Clones made earlier go on showing it and do not get
    // the new one.
    fPicture.reset();
    if (picture) {
        fPicture = std::make_shared<OwnedPicture>();
        fPicture->picture = picture;
    }
    if (redraw)
        ForceRedraw();
}

void TPicture::Draw(const CLongRect_AC&)
{
    // A picture given to the view wins over the resource number, which is kept and used again once
    // SetPicture gets null.
    if (PicHandle own = GetPicture()) {
        const Rect extent = GetExtent().ToRect();
        DrawPicture(own, &extent);
        return;
    }
    if (fPictureID == 0)
        return;
    // The leading :: is needed because the member GetPicture hides the Toolbox call. The
    // resource's handle is neither wrapped in OwnedPicture nor killed here.
    PicHandle picture = ::GetPicture(fPictureID);
    if (!picture)
        return;
    const Rect extent = GetExtent().ToRect();
    DrawPicture(picture, &extent);
}

void TPicture::DoMouseCommand(CLongPoint_AC&, TToolboxEvent* event, CPoint_AC)
{
    SendClick(*this, event && event->GetClickCount() > 1 ? mDoubleClick : mClick, event);
}

// ---- TIcon, TIconButton -----------------------------------------------------------------------

namespace {

QImage LoadIcon(short id)
{
    // A negative number or a file that fails to load gives a null image, for which
    // DrawIconInExtent draws nothing. The file is read again on every draw.
    QImage image;
    if (id < 0)
        return image;
    image.load(QString::fromStdString(IconResourcePath(id)), "PNG");
    return image;
}

void DrawIconInExtent(TView& view, short id)
{
    const QImage image = LoadIcon(id);
    if (image.isNull())
        return;
    GrafPtr port = nullptr;
    // Draws into whichever port is current, so the view's port must be set before this is called.
    GetPort(&port);
    QDDrawImageInPort(port, image, view.GetExtent().ToRect(), QDImageScaling::smooth);
}

} // namespace

void TIcon::SetIconID(short id, bool redraw)
{
    fIconID = id;
    if (redraw) {
        ForceRedraw();
        Update();
    }
}

void TIcon::Draw(const CLongRect_AC&)
{
    DrawIconInExtent(*this, fIconID);
}

void TIcon::DoMouseCommand(CLongPoint_AC&, TToolboxEvent* event, CPoint_AC)
{
    SendClick(*this, event && event->GetClickCount() > 1 ? mDoubleClick : mIconHit, event);
}

void TIconButton::Draw(const CLongRect_AC& area)
{
    // The icon must be drawn first, as the inversion for the pressed state works on its pixels.
    TIcon::Draw(area);
    if (IsHilited()) {
        const Rect r = GetExtent().ToRect();
        InvertRect(&r);
    }
}

void TIconButton::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    // Nothing is sent when tracking ends without a hit. Unlike TIcon, a double click is not told
    // apart.
    if (TrackControl(where, event))
        SendClick(*this, mButtonHit, event);
}

// ---- TChasingArrows ------------------------------------------------------------------------------

TChasingArrows::TChasingArrows()
{
    SetIdleFreq(5);
}

void TChasingArrows::Draw(const CLongRect_AC&)
{
    const CLongRect_AC extent = GetExtent();
    const double ch = (extent.left + extent.right) / 2.0;
    const double cv = (extent.top + extent.bottom) / 2.0;
    // One pixel is kept free at the edge: a 16 by 16 view gets spokes running from radius 3.5 to
    // 7.
    const double outer = std::min(extent.Width(), extent.Height()) / 2.0 - 1;
    const double inner = outer / 2.0;
    const Rect r = extent.ToRect();
    // Clears the previous ring, since DoIdle calls Draw directly to paint over it.
    EraseRect(&r);
    PenNormal();
    for (int i = 0; i < 12; ++i) {
        // Spokes are 30 degrees apart. Spoke 0 points right, and because v grows downwards, higher
        // numbers go clockwise.
        const double angle = i * M_PI / 6.0;
        // The current spoke is black, the one before it dark grey and the rest light grey. Adding
        // 11 modulo 12 steps back by one without going negative: phase 0 gives 11.
        const UInt16 level = i == fPhase ? 0 : (i == (fPhase + 11) % 12 ? 0x6000 : 0xC000);
        const RGBColor colour { level, level, level };
        RGBForeColor(&colour);
        // Three parallel lines, shifted by 0.8 across the spoke's direction, make it thicker than
        // a single line.
        for (int w = -1; w <= 1; ++w) {
            const double dh = std::cos(angle + M_PI / 2) * w * 0.8, dv = std::sin(angle + M_PI / 2) * w * 0.8;
            MoveTo(short(std::lround(ch + inner * std::cos(angle) + dh)), short(std::lround(cv + inner * std::sin(angle) + dv)));
            LineTo(short(std::lround(ch + outer * std::cos(angle) + dh)), short(std::lround(cv + outer * std::sin(angle) + dv)));
        }
    }
    RGBForeColor(&kBlack);
}

bool TChasingArrows::DoIdle(IdlePhase)
{
    // False reports that this pass did nothing: the ring is stopped, hidden or not in a window.
    if (!fAnimating || !IsVisible() || !GetWindow())
        return false;
    // Wraps from 11 to 0. The phase moves on even when Focus fails and nothing is drawn.
    fPhase = short((fPhase + 1) % 12);
    if (Focus()) {
        Draw(GetExtent());
    }
    return true;
}

// ---- View resources --------------------------------------------------------------------------------

namespace {

void ReadGrid(TView& view, CViewFields& fields)
{
    auto& grid = static_cast<TGridView&>(view);
    std::vector<long> size;
    // The cell size is read before the dimensions because SetDimensions gives new rows and columns
    // the size in force at that moment.
    if (fields.TakeLongList("cellSize", size)) {
        if (size.size() != 2 || size[0] < 0 || size[1] < 0 || size[0] > 0x7FFF || size[1] > 0x7FFF)
            fields.Fail("\"cellSize\" must be [width, height]");
        grid.SetCellSize(CPoint_AC(short(size[0]), short(size[1])));
    }
    // The present counts serve as defaults, so a resource naming only one of the two keeps the
    // other.
    long rows = grid.GetNumberOfRows(), columns = grid.GetNumberOfColumns();
    const bool hasRows = fields.TakeLong("rows", rows);
    const bool hasColumns = fields.TakeLong("columns", columns);
    if (rows < 0 || rows > 0x7FFF || columns < 0 || columns > 0x7FFF)
        fields.Fail("\"rows\" and \"columns\" must be 0-32767");
    if (hasRows || hasColumns)
        grid.SetDimensions(short(rows), short(columns));
}

void ReadTextGrid(TView& view, CViewFields& fields)
{
    std::vector<std::string> items;
    if (!fields.TakeStringList("items", items))
        return;
    std::vector<CStr255_AC> texts;
    for (const std::string& item : items)
        texts.push_back(CStr255_AC::FromUtf8(item));
    // Lists are tested first because they are text grids too. SetItems makes one row per item,
    // replacing a row count read earlier.
    if (auto* list = dynamic_cast<TTextListView*>(&view)) {
        list->SetItems(texts);
        return;
    }
    auto& grid = static_cast<TTextGridView&>(view);
    // Needs the rows and columns to be set already. Fewer texts than cells are allowed; the
    // remaining cells get no text here.
    const std::size_t cells = std::size_t(grid.GetNumberOfRows()) * std::size_t(grid.GetNumberOfColumns());
    if (texts.size() > cells)
        fields.Fail("\"items\" holds more texts than the grid has cells");
    // Fills row by row: with 3 columns, item 4 (the fifth) goes to row 4 / 3 + 1 = 2, column 4 % 3
    // + 1 = 2.
    for (std::size_t i = 0; i < texts.size(); ++i)
        grid.SetText(GridCell { short(i / grid.GetNumberOfColumns() + 1), short(i % grid.GetNumberOfColumns() + 1) },
                     texts[i]);
}

void ReadPicture(TView& view, CViewFields& fields)
{
    long id = 0;
    if (fields.TakeLong("picture", id)) {
        // Resource numbers are signed 16-bit values, so the range is checked before the cast to
        // short could change the number.
        if (id < -32768 || id > 32767)
            fields.Fail("\"picture\" must be a resource number");
        static_cast<TPicture&>(view).SetPictureID(short(id), false);
    }
}

void ReadIcon(TView& view, CViewFields& fields)
{
    long id = 0;
    if (fields.TakeLong("icon", id)) {
        // Of the negative numbers only -1, the value for no icon, is accepted.
        if (id < -1 || id > 32767)
            fields.Fail("\"icon\" must be a resource number or -1");
        static_cast<TIcon&>(view).SetIconID(short(id), false);
    }
}

} // namespace

void RegisterDrawnViewClasses()
{
    // These strings are the class names that view resources use. Each reader casts the view
    // without a check to the class it is registered for below, so the two must match. ReadTextGrid
    // also serves TTextListView, a subclass of its class.
    RegisterViewClass<TGridView>("TGridView");
    RegisterViewClass<TTextGridView>("TTextGridView");
    RegisterViewClass<TTextListView>("TTextListView");
    RegisterViewClass<TScroller>("TScroller");
    RegisterViewClass<TPicture>("TPicture");
    RegisterViewClass<TIcon>("TIcon");
    RegisterViewClass<TIconButton>("TIconButton");
    RegisterViewClass<TIconRadio>("TIconRadio");
    RegisterViewClass<TIconCheckBox>("TIconCheckBox");
    RegisterViewClass<TChasingArrows>("TChasingArrows");
    RegisterViewFieldReader<TGridView>(ReadGrid);
    RegisterViewFieldReader<TTextGridView>(ReadTextGrid);
    RegisterViewFieldReader<TPicture>(ReadPicture);
    RegisterViewFieldReader<TIcon>(ReadIcon);
}
