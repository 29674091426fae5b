#pragma once
// What the print queue's window and the checkout window share: a grid of job
// lines (six columns, thumbnails in the first, a quantity asked by a double
// click) and a floating window holding it in the scroller 'scrl' as 'queu'.

#include "foundation/WindowBases.h"

#include "base/Geometry.h"
#include "framework/DrawnViews.h"
#include "graphics/QDTypes.h"

class TToolboxEvent;

// Shows `quantity` in the dialog (view resource 1028); OK with a value of 1
// to 200 stores it and answers true. Any other value beeps and keeps the
// quantity.
bool AskPrintQuantity(short& quantity);

// Selects the clicked row (shift extends, command toggles) when it can be
// selected and is not selected yet; true when this click selected it.
bool SelectClickedRow(TGridView* grid, CLongPoint_AC& where, TToolboxEvent* event, const GridCell& cell);

class TJobListWindow;

class TJobGridView : public TTextGridView {
public:
    TJobGridView() = default;
    TJobGridView(const TJobGridView&) = default;

    // A click selects the row and enables the window's Remove; a double
    // click asks the row's quantity.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // Rows are added and removed keeping every column's width and every
    // other row's height; the new row is `height` high.
    void AppendRow(long height);
    void DeleteRow(short row);

    // Asks the row's quantity: true when it changed.
    virtual bool AskQuantity(short row) = 0;

protected:
    void SetColumns(const short (&widths)[6]);
    // Called after a double click asked a quantity (changed or not).
    virtual void QuantityAsked(short row, bool changed);
    // Draws the thumbnail centred in the cell, made smaller to fit, never larger.
    static void DrawThumbnail(GWorldPtr thumbnail, const CLongRect_AC& cellRect);
    // Draws the text centred on a line of `lineHeight` in the cell, cut with
    // an ellipsis to the cell's width when `truncate`.
    void DrawText(CStr255_AC text, const CLongRect_AC& cellRect, long lineHeight, bool truncate,
                  short justification) const;
};

class TJobListWindow : public TAlignWindow {
public:
    TJobListWindow() = default;
    TJobListWindow(const TJobListWindow&) = default;

    // Enables (undims) or disables (dims) a control, redrawn.
    void EnableControl(IDType id, bool state);
    void SetStaticText(IDType id, const CStr255_AC& text);

protected:
    // Shows the last row of the grid.
    void ScrollToEnd();
    // On a 640 x 460 screen the window stands at the bottom of a 480-line display.
    void KeepOnSmallScreen();
};
