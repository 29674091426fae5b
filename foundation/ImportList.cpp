/*
 * Draws a list of thumbnails and texts, turns clicks into row selection, and clears a grid's
 * selection from its scroller. A click on a selectable cell becomes a command posted to the
 * application. Drawing asks the virtual GetPictureHandle or GetText for the content of each cell,
 * so a subclass supplies data while placement stays here.
 */
#include "foundation/ImportList.h"

#include "foundation/MemoryUtilities.h"
#include "framework/Application.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"

void TBaseImportList::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    GridCell cell;
    if (IdentifyPoint(where, cell) != inCell || !CanSelectCell(cell) || !gApplication)
        return;
    // Without an event the click counts as unmodified.
    gApplication->PostCommand(new TRowSelectCommand(this, where, event && event->IsShiftKeyPressed(),
                                                    event && event->IsCommandKeyPressed()));
}

// Ratios are whole percentages. A 100 x 60 picture in a 50 x 40 cell gives horizontal 200 and
// vertical 150; the larger one wins, so the width becomes 50 and the height 6005 / 200 = 30,
// leaving 5 above and below.
Rect ImportListPictureRect(const Rect& cell, long w, long h)
{
    const long W = cell.right - cell.left;
    const long H = cell.bottom - cell.top;
    if (W <= 0 || H <= 0)
        return Rect {};
    long vertical = 100, horizontal = 100;
    // A side that fits keeps 100, so a small picture is centred at its own size and not enlarged.
    if (h > H)
        vertical = (h * 100 + 5) / H;
    if (w > W)
        horizontal = (w * 100 + 5) / W;
    long width = w, height = h;
    if (vertical != 100 || horizontal != 100) {
        if (vertical > horizontal) {
            width = (w * 100 + 5) / vertical;
            height = H;
        } else {
            width = W;
            height = (h * 100 + 5) / horizontal;
        }
    }
    Rect r;
    r.left = SInt16((cell.left + cell.right - width) / 2);
    r.top = SInt16((cell.top + cell.bottom - height) / 2);
    r.right = SInt16((cell.left + cell.right + width) / 2);
    r.bottom = SInt16((cell.top + cell.bottom + height) / 2);
    return r;
}

void TBaseImportList::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    const Rect r = cellRect.ToRect();
    if (cell.column == 1) {
        PicHandle picture = GetPictureHandle(cell);
        if (!picture)
            return;
        Rect frame {};
        QDGetPictureBounds(picture, &frame);
        // A cell without width or height has no room: nothing is drawn
        // (and nothing divides by its size).
        const Rect drawn = ImportListPictureRect(r, frame.right, frame.bottom);
        if (drawn.right > drawn.left && drawn.bottom > drawn.top)
            DrawPicture(picture, &drawn);
        picture = reinterpret_cast<PicHandle>(myDisposeHandle(reinterpret_cast<Handle>(picture)));
        return;
    }
    const CStr255_AC text = GetText(cell);
    TextFont(3);
    TextSize(9);
    const RGBColor black { 0, 0, 0 };
    RGBForeColor(&black);
    FontInfo info {};
    GetFontInfo(&info);
    const long fontHeight = info.ascent + info.descent + info.leading;
    const long rowHeight = GetRowHeight(1);
    Rect box;
    box.left = r.left;
    // Centres one line of text: with a row height of 40 and a font height of 12, the box is inset
    // by 14 at top and bottom. The height of row 1 is used for every row.
    box.top = SInt16(r.top + (rowHeight - fontHeight) / 2);
    box.right = SInt16(r.right - 1);
    box.bottom = SInt16(r.bottom - (rowHeight - fontHeight) / 2);
    Str255 bytes;
    // The extra byte is the length byte that starts a Pascal string, which StringWidth needs.
    std::memcpy(bytes, text.Data(), std::size_t(text.Length()) + 1);
    // A text wider than 120 gets a box 20 taller, still centred on the same middle.
    if (StringWidth(bytes) > 120) {
        box.top = SInt16(box.top - 10);
        box.bottom = SInt16(box.bottom + 10);
    }
    MADrawString(text, box, teJustCenter);
    PenNormal();
}

PicHandle TBaseImportList::GetPictureHandle(GridCell)
{
    return nullptr;
}

CStr255_AC TBaseImportList::GetText(GridCell)
{
    return CStr255_AC();
}

void TBaseImportList::AddRecord(PicHandle, PicHandle, const CStr255_AC&, SInt32)
{
}

void TBaseImportList::Delete()
{
}

void TDeselectCellScroller::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // The base scroller handles the click first; the selection is looked at afterwards.
    TScroller::DoMouseCommand(where, event, hysteresis);
    TView* scrolled = GetScrolledView();
    if (!scrolled)
        return;
    const IDType signature = scrolled->GetStandardSignature();
    if (signature != MakeOSType("grid") && signature != MakeOSType("txtg") && signature != MakeOSType("lstg"))
        return;
    auto* grid = dynamic_cast<TGridView*>(scrolled);
    // With nothing selected the method ends here, so the window hears of a clearing only when
    // there was something to clear.
    if (!grid || !grid->AnyCellSelected())
        return;
    // Rows and columns count from 1. Each cell is deselected and invalidated on its own, whether
    // or not it was selected.
    for (short row = 1; row <= grid->GetNumberOfRows(); ++row)
        for (short column = 1; column <= grid->GetNumberOfColumns(); ++column) {
            grid->SelectCell(GridCell { row, column }, false, false, false);
            grid->InvalidateCell(GridCell { row, column });
        }
    if (TWindow* window = GetWindow())
        window->DoEvent(mGridSelectionCleared, this, event);
}

void RegisterImportListClasses()
{
    RegisterViewClass<TDeselectCellScroller>("TDeselectCellScroller");
}
