#pragma once
// Views drawn into their window's backing port (no native widget): grids,
// text grids and lists, the scroller, pictures, icons, icon buttons and the
// chasing arrows; and MADrawString, the framework's wrapped text.
//
// Clicks: a TPicture sends 20 on a click and 21 on a double click; a TIcon
// sends 7 (the icon hit) on a click and 21 on a double click; a TIconButton
// tracks the click and sends 3 on a hit. Grid cells are (row, column) from 1.

#include "base/CStr255_AC.h"
#include "framework/Command.h"
#include "framework/Control.h"
#include "graphics/QDTypes.h"

#include <memory>
#include <vector>

// ---- Text ------------------------------------------------------------------------

enum : short { teJustLeft = 0, teJustCenter = 1, teJustRight = -1 };

// Draws MacRoman text in the current port's font inside `box` (port
// coordinates), broken into lines at blanks where a line would be wider than
// the box (a word wider than the box is broken where it must), each line
// aligned as `justification` says, from the top of the box down; lines below
// the box are not drawn. Carriage returns start new lines.
void MADrawString(const CStr255_AC& text, const Rect& box, short justification);

// ---- Grids -----------------------------------------------------------------------

struct GridCell {
    short row { 0 };
    short column { 0 };
    friend constexpr bool operator==(const GridCell&, const GridCell&) = default;
};

enum GridViewPart { badChoice = 0, inCell = 1 };

class TGridView : public TControl {
public:
    TGridView() = default;
    TGridView(const TGridView&) = default;
    TGridView* Clone() const override { return new TGridView(*this); }
    IDType GetStandardSignature() const override { return MakeOSType("grid"); }

    short GetNumberOfRows() const { return short(fRowHeights.size()); }
    short GetNumberOfColumns() const { return short(fColumnWidths.size()); }
    // Sets the rows and columns, each of the default cell size; the
    // selection is cleared.
    void SetDimensions(short rows, short columns);
    CPoint_AC GetCellSize() const { return fCellSize; }
    // The size of new rows and columns (and of all of them now).
    void SetCellSize(CPoint_AC size);
    long GetRowHeight(short row) const;
    long GetColumnWidth(short column) const;
    void SetRowHeight(short row, long height);
    void SetColumnWidth(short column, long width);
    // The cell's rectangle (local coordinates); empty outside the grid.
    CLongRect_AC GetCellRect(GridCell cell) const;
    bool IsValidCell(GridCell cell) const;

    // The cell under a point (local coordinates): inCell and the cell, else
    // badChoice.
    GridViewPart IdentifyPoint(const CLongPoint_AC& point, GridCell& cell) const;
    // Whether a click may select the cell; true here.
    virtual bool CanSelectCell(GridCell cell);
    // Selects (select true) or deselects the cell; without extend every other
    // cell is deselected first; with highlight the changed cells are redrawn.
    void SelectCell(GridCell cell, bool extend, bool highlight, bool select);
    bool IsCellSelected(GridCell cell) const;
    bool AnyCellSelected() const;
    // The first selected cell, row by row; (0, 0) when none is.
    GridCell FirstSelectedCell() const;
    void InvalidateCell(GridCell cell);

    // What a click does with the selection: Command toggles the cell (others
    // stay), Shift extends from the last clicked cell to this one (others
    // stay), otherwise the cell alone is selected. With wholeRows every
    // column of the rows concerned is treated alike.
    void ClickSelect(GridCell cell, bool shift, bool command, bool wholeRows);

    // Draws one cell (local coordinates). Nothing here.
    virtual void DrawCell(GridCell cell, const CLongRect_AC& cellRect);
    // The cells in `area`: DrawCell, then selected cells inverted.
    void Draw(const CLongRect_AC& area) override;
    // A click on a cell that can be selected: ClickSelect with the event's
    // Shift and Command keys; a double click then sends 21.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    std::size_t IndexOf(GridCell cell) const;
    std::vector<long> fRowHeights;
    std::vector<long> fColumnWidths;
    std::vector<bool> fSelected;
    CPoint_AC fCellSize { 80, 16 };
    GridCell fAnchor;
};

// The framework's row-select command: selects the rows of the cell under
// `where` (local coordinates of the grid) as a click does (TGridView::
// ClickSelect with whole rows), Shift extending and Command toggling.
class TRowSelectCommand : public TCommand {
public:
    TRowSelectCommand(TGridView* grid, const CLongPoint_AC& where, bool shiftKey, bool commandKey);
    void DoIt() override;

private:
    TGridView* fGrid;
    CLongPoint_AC fWhere;
    bool fShift;
    bool fCommand;
};

// A grid of texts (MacRoman), drawn in the view's font. Shift extends the
// selection, Command toggles a cell, and a double click acts as the Return
// key (a key-down of Return goes to the window).
class TTextGridView : public TGridView {
public:
    TTextGridView() = default;
    TTextGridView(const TTextGridView&) = default;
    TTextGridView* Clone() const override { return new TTextGridView(*this); }
    IDType GetStandardSignature() const override { return MakeOSType("txtg"); }

    void GetText(GridCell cell, CStr255_AC& text) const;
    void SetText(GridCell cell, const CStr255_AC& text);
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    std::vector<CStr255_AC> fTexts; // row by row
};

// A one-column list of texts ("items" of the view resource).
class TTextListView : public TTextGridView {
public:
    TTextListView() = default;
    TTextListView(const TTextListView&) = default;
    TTextListView* Clone() const override { return new TTextListView(*this); }
    IDType GetStandardSignature() const override { return MakeOSType("lstg"); }

    void SetItems(const std::vector<CStr255_AC>& items);
    short CountItems() const { return GetNumberOfRows(); }
};

// ---- Scroller ----------------------------------------------------------------------

// Scrolls its subviews: their contents move by the scroll position; native
// controls inside follow (ViewChange::scroll). The view it scrolls is its
// first subview.
class TScroller : public TView {
public:
    TScroller() = default;
    TScroller(const TScroller&) = default;
    TScroller* Clone() const override { return new TScroller(*this); }

    CLongPoint_AC GetScrollTranslation() const override { return fScroll; }
    // Scrolls to (h, v), kept between 0 and the scroll limit.
    void ScrollTo(long h, long v, bool redraw);
    CLongPoint_AC GetScrollLimit() const { return fLimit; }
    void SetScrollLimit(CLongPoint_AC limit) { fLimit = limit; }
    // The view it scrolls (its first subview), or null.
    TView* GetScrolledView() const;

    // A scroller only frames its contents: a click on contents that do not
    // take it (a dimmed picture) goes on to the view around it; a click on
    // the scroller's own area beside them is its own.
    bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                         EMouseDownType type) override;

private:
    CLongPoint_AC fScroll;
    CLongPoint_AC fLimit { 0x7FFF, 0x7FFF };
};

// ---- Pictures and icons ----------------------------------------------------------------

// A 'PICT' resource (by id, GetPicture), or a picture given to the view,
// drawn scaled into the extent.
class TPicture : public TControl {
public:
    TPicture() = default;
    TPicture(const TPicture&) = default;
    TPicture* Clone() const override { return new TPicture(*this); }

    short GetPictureID() const { return fPictureID; }
    void SetPictureID(short id, bool redraw);
    // The view takes the picture (killed when no copy of the view shows it
    // any more); it is drawn instead of the resource. Null: the resource.
    void SetPicture(PicHandle picture, bool redraw);
    PicHandle GetPicture() const { return fPicture.get() ? fPicture.get()->picture : nullptr; }
    void Draw(const CLongRect_AC& area) override;
    // 20 on a click, 21 on a double click.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    struct OwnedPicture {
        PicHandle picture { nullptr };
        ~OwnedPicture();
    };
    short fPictureID { 0 };
    std::shared_ptr<OwnedPicture> fPicture;
};

// An icon: Resources/icons/<id>.png drawn scaled into the extent; -1 (no
// resource) draws nothing.
class TIcon : public TControl {
public:
    TIcon() = default;
    TIcon(const TIcon&) = default;
    TIcon* Clone() const override { return new TIcon(*this); }

    short GetIconID() const { return fIconID; }
    void SetIconID(short id, bool redraw);
    void Draw(const CLongRect_AC& area) override;
    // 7 on a click, 21 on a double click.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    short fIconID { -1 };
};

// An icon that acts as a push button: the click is tracked (inverted while
// pressed) and a hit sends 3.
class TIconButton : public TIcon {
public:
    TIconButton() = default;
    TIconButton(const TIconButton&) = default;
    TIconButton* Clone() const override { return new TIconButton(*this); }

    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

// The chasing arrows: a ring of twelve spokes, one of them dark, that moves
// on by one every idle pass (every 5 ticks) while the view is shown and
// animating (the default; StopAnimation holds the ring still).
class TChasingArrows : public TView {
public:
    TChasingArrows();
    TChasingArrows(const TChasingArrows&) = default;
    TChasingArrows* Clone() const override { return new TChasingArrows(*this); }

    void Draw(const CLongRect_AC& area) override;
    bool DoIdle(IdlePhase phase) override;
    short GetPhase() const { return fPhase; }

    void StartAnimation() { fAnimating = true; }
    void StopAnimation() { fAnimating = false; }
    bool IsAnimating() const { return fAnimating; }

private:
    short fPhase { 0 };
    bool fAnimating { true };
};

// Registers these classes and their field readers (done by
// RegisterFrameworkViewClasses).
void RegisterDrawnViewClasses();
