#pragma once
// The layout editor's mouse trackers: the rubber band that toggles the
// selection of the objects it encloses (1300), the move of the selected
// objects (1302), the resize of one object by a corner handle (1304) and the
// move of a guide (9999), and the placing of a new object with an object
// tool chosen in the palette (1303). Each follows the mouse in the framework's feedback
// cycle (XOR outlines in marching ants, the ants of a still outline walk
// every 5 ticks), keeps the object info window up to date while it runs,
// and changes the layout through the layout view when it is performed.
// The move, resize and guide trackers can be undone; their context and
// object to notify is the layout view.
//
// Points and rectangles given to and kept by the trackers are view
// coordinates (pixels at the current zoom) unless named page ones.

#include "base/CSortedList_AC.h"
#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "framework/Tracker.h"
#include "graphics/QDTypes.h"

class TLayoutObject;
class TLayoutView;

inline constexpr long cObjectSelector = 1300;
inline constexpr long cObjectDragger = 1302;
inline constexpr long cNewObjectPlacer = 1303;
inline constexpr long cObjectResize = 1304;
inline constexpr long cLineDragger = 9999;

// The common part: the layout view, the tick of the last ants step and the
// feedback of one outline.
class TLayoutTracker : public TTracker {
public:
    TLayoutTracker(long command, TLayoutView* view, bool canUndo, bool autoScroll, const CLongPoint_AC& start);

    TLayoutView* GetLayoutView() const { return fLayoutView; }
    bool IsActive() const { return fActive; }

protected:
    // The ants feedback of the outline `frame` (view coordinates): framed
    // with `ants` when the mouse moved, else framed again with `walk` after
    // one step of the ants when more than 4 ticks passed since the last tick
    // noted. The selector notes the tick also when it frames (noteOnMove).
    void AntsFeedback(const CLongRect_AC& frame, bool mouseDidMove, const Pattern& ants, const Pattern& walk,
                      bool noteOnMove);
    // Hands a page rectangle and delta to the info window, then refocuses the view.
    void ShowInInfoWindow(const CLongRect_AC& pageRect, const CLongPoint_AC& pageDelta);

    TLayoutView* fLayoutView { nullptr };
    UInt32 fLastFeedbackTick { 0 };
    bool fActive { false };
};

// The rubber band (1300): cannot be undone, changes nothing but the selection.
class TObjectSelector : public TLayoutTracker {
public:
    TObjectSelector(long command, TLayoutView* view, const CLongPoint_AC& start);

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;
    // The tracking, then the selection of every object the band encloses
    // toggled.
    void DoIt() override;

    CLongRect_AC GetBand() const { return fBand; }

private:
    void ToggleEnclosedObjects();
    CLongRect_AC fBand;
};

// The move of the selected objects (1302), with the one under the press held
// inside the page.
class TObjectDragger : public TLayoutTracker {
public:
    TObjectDragger(long command, TLayoutView* view, TLayoutObject* grabbed, const CLongPoint_AC& start);

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;
    // The tracking, then the move by the accepted offset.
    void DoIt() override;
    void UndoIt() override;
    void RedoIt() override;

    void CalcSelectionFeedBack();
    // The offset in page units at the view's zoom now.
    void GetRealOffset(CLongPoint_AC& offset) const;
    void OffsetSelection(const CLongPoint_AC& pageOffset);

    CLongPoint_AC GetOffset() const { return fOffset; }
    const CSortedList_AC& GetMovedObjects() const { return fSelection; }

private:
    CLongPoint_AC fOffset;
    CSortedList_AC fSelection; // a copy; the objects are the view's
    TLayoutObject* fGrabbed { nullptr };
    CLongRect_AC fGrabbedRect;
    CLongRect_AC fSelectionRect;
    CLongRect_AC fSelectionPageRect;
};

// The resize of one object by a corner handle (1304): 1 top-left,
// 2 bottom-left, 3 top-right, 4 bottom-right.
class TLayoutObjectResizeTracker : public TLayoutTracker {
public:
    TLayoutObjectResizeTracker(long command, TView* view, const CLongPoint_AC& start, TLayoutObject* object,
                               bool proportional, short handle);

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;
    // The tracking, then the resize (nothing when the result is 2 pixels or
    // less wide or high).
    void DoIt() override;
    void UndoIt() override;
    void RedoIt() override;

    // The rectangle for a mouse movement from `anchor` to `point`, not normalised.
    CLongRect_AC NewRect(const CLongPoint_AC& anchor, const CLongPoint_AC& point) const;

private:
    void Resize();
    bool ObjectInLayout() const;
    CLongRect_AC fStartRect;
    TLayoutObject* fObject { nullptr };
    CLongRect_AC fStartBounds;
    double fAspectRatio { 1.0 };
    bool fProportional { false };
    short fHandle { 4 };
    CLongPoint_AC fAnchorPoint;
    CLongPoint_AC fNextPoint;
};

// The move of a guide (9999): the horizontal one (a line across the page) or
// the vertical one.
class TLineDragger : public TLayoutTracker {
public:
    TLineDragger(long command, TLayoutView* view, bool horizontal, const CLongPoint_AC& start);

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;
    // The tracking, then the guide moved by the offset.
    void DoIt() override;
    // The guide back by the offset, and again by it.
    void UndoIt() override;
    void RedoIt() override;

    void DrawSelectionFeedBack(const Pattern& pattern);
    CLongPoint_AC GetOffset() const { return fOffset; }

private:
    CLongPoint_AC fOffset;
    bool fHorizontal { true };
};

// The placing of a new object of the current object tool on the page
// (1303): a quick click puts it at the click, in the size a palette drag
// drops (100 x 100 pixels from the point); a drag spans it over the
// rectangle dragged. Performed, it hands the rectangle to the layout view
// (TLayoutView::PlaceNewObject), which makes the object as a drop from the
// palette does. Cannot be undone, as a drop cannot.
class TNewObjectPlacer : public TLayoutTracker {
public:
    TNewObjectPlacer(long command, TLayoutView* view, unsigned long tool, const CLongPoint_AC& start);

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;
    // The tracking, then the object placed.
    void DoIt() override;

    // Where the object goes (view coordinates): the band dragged when it is
    // more than 2 pixels wide and high, else the click's 100 x 100 square.
    CLongRect_AC GetPlace() const;
    unsigned long GetTool() const { return fTool; }

private:
    unsigned long fTool { 0 };
    CLongRect_AC fBand;
};

TObjectSelector* MakeObjectSelector(long command, TLayoutView* view, const CLongPoint_AC& start);
TObjectDragger* MakeObjectDragger(long command, TLayoutView* view, TLayoutObject* grabbed, const CLongPoint_AC& start);
TLineDragger* MakeLineDragger(long command, TLayoutView* view, bool horizontal, const CLongPoint_AC& start);
TNewObjectPlacer* MakeNewObjectPlacer(long command, TLayoutView* view, unsigned long tool, const CLongPoint_AC& start);
