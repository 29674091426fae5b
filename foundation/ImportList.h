#pragma once
// TBaseImportList: a grid whose rows show a thumbnail picture in column 1
// and texts in the other columns; clicks select whole rows. Subclasses give
// the pictures and texts (GetPictureHandle, GetText).
// TDeselectCellScroller: a scroller that clears the selection of the grid it
// scrolls when its empty part is clicked, and then sends event 102.

#include "base/CStr255_AC.h"
#include "framework/DrawnViews.h"
#include "graphics/QDTypes.h"

class TBaseImportList : public TGridView {
public:
    TBaseImportList() = default;
    TBaseImportList(const TBaseImportList&) = default;
    ~TBaseImportList() override = default;
    TBaseImportList* Clone() const override { return new TBaseImportList(*this); }

    // Posts the framework's row-select command for a click on a cell that
    // can be selected, with the Shift and Command keys.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;

    // A new picture for the cell, which the grid disposes of after drawing;
    // none here.
    virtual PicHandle GetPictureHandle(GridCell cell);
    // The text of a cell (at most 255 characters); empty here.
    virtual CStr255_AC GetText(GridCell cell);
    virtual void AddRecord(PicHandle, PicHandle, const CStr255_AC& name, SInt32 value);
    virtual void Delete();
};

// The rectangle a picture of width w and height h is drawn in within a cell:
// scaled down to fit (keeping its proportions) and centred; an empty
// rectangle for a cell without width or height.
Rect ImportListPictureRect(const Rect& cell, long w, long h);

// Event 102: the selection of a grid was cleared from its scroller.
constexpr EventNumber mGridSelectionCleared = 102;

class TDeselectCellScroller : public TScroller {
public:
    TDeselectCellScroller() = default;
    TDeselectCellScroller(const TDeselectCellScroller&) = default;
    ~TDeselectCellScroller() override = default;
    TDeselectCellScroller* Clone() const override { return new TDeselectCellScroller(*this); }

    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

void RegisterImportListClasses();
