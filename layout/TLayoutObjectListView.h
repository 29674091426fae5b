#pragma once
// The layout's object list (window 1120, view 'layo'): one row per layout
// object, the frontmost (last drawn) first, each with the picture of its
// kind and a label. It follows the layout view as a dependent (objects added,
// removed or re-ordered, selection changes); a click selects the row's object
// and opens its settings window; a row held down and dragged onto another
// exchanges the two objects in the drawing order (TCellDragger).

#include "foundation/ImportList.h"

#include "base/Geometry.h"
#include "framework/Tracker.h"

class CList_AC;
class TLayoutObject;
class TLayoutView;

inline constexpr long cCellDragger = 1400;
inline constexpr short kCellDragCursorID = 2008;
// String lists of the labels: the kinds, and the stamps by stamp type.
inline constexpr short kObjectListLabelsID = 4111;
inline constexpr short kObjectListStampLabelsID = 4114;
inline constexpr long kObjectListRowHeight = 36;

class TLayoutObjectListView : public TBaseImportList {
public:
    TLayoutObjectListView() = default;
    TLayoutObjectListView(const TLayoutObjectListView&) = default;
    ~TLayoutObjectListView() override;
    TLayoutObjectListView* Clone() const override { return new TLayoutObjectListView(*this); }

    // The grid's own set-up, then exactly the three columns (36, 36 and 118
    // pixels) and no row.
    void DoPostCreate(TDocument* itsDocument) override;
    // The layout view's object list (drawing order) and the view; neither is
    // owned.
    void SetObjectList(CList_AC* objects, TLayoutView* view);
    CList_AC* GetObjectList() const { return fObjects; }
    TLayoutView* GetLayoutView() const { return fLayoutView; }

    // The object shown in a row (row 1 the last one drawn); null outside.
    TLayoutObject* ObjectOfRow(short row) const;
    // The row of object number `index` of the drawing order.
    short RowOfObject(short index) const;

    // A new locked copy of the picture of the row object's kind, which the
    // caller frees; null when the picture is missing.
    PicHandle GetPictureHandle(GridCell cell) override;
    CStr255_AC GetText(GridCell cell) override;

    void SelectAll(bool select);
    // Selects or deselects the row of object number `index`; nothing while
    // the window is hidden or every object of the layout is selected.
    void SelectObject(short index, bool select);
    // Exchanges the objects of two rows in the drawing order, selects the
    // dragged one (rowA's) alone and marks the layout changed.
    void SwapObject(short rowA, short rowB);

    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;
    // A press held 15 ticks starts a row drag; a click selects the row's
    // object and opens its settings window.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    short ObjectCount() const;
    // Adds or removes rows at the end until there is one per object.
    void MatchRowsToObjects();
    void SetRowSelected(short row, bool select);

    CList_AC* fObjects { nullptr };
    TLayoutView* fLayoutView { nullptr };
};

// The row drag of the object list (command 1400): the grey XOR frame of the
// pressed row follows the mouse, a 2-pixel line marks the row it would land
// on; a release on another row exchanges the two objects. Not undoable.
class TCellDragger : public TTracker {
public:
    TCellDragger(long command, TView* list, const CLongPoint_AC& start, TView* layoutView);
    ~TCellDragger() override;

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;
    // The tracking, then the exchange when released on another row.
    void DoIt() override;

    CRect_AC GetLimitRect() const { return fLimitRect; }
    short GetStartRow() const { return fStartRow; }

private:
    TLayoutObjectListView* List() const;

    TView* fLayoutView { nullptr };
    CRect_AC fLimitRect;
    CLongRect_AC fStartRowRect;
    short fStartRow { 0 };
    CLongPoint_AC fReleasePoint;
    bool fReleased { false };
};

void RegisterLayoutObjectListClasses();
