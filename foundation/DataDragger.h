#pragma once
// In-application drag and drop between the program's own views (thumbnails
// to the preview, overlays to layout pages, palette icons to the layout
// editor), without the platform's drag manager:
// - a package (TDataPackage and subclasses) carries what is dragged;
// - a view becomes a drop target by registering a handler (TDragHandler,
//   mostly NewSimpleDragHandler), which hilites the view while an accepted
//   package is over it and hands the drop to its callback;
// - the dragger (TDataDragger), posted as a command from the source's
//   mouse-down, tracks the mouse in global coordinates, switches the hilite
//   and hands the package to the handler under the mouse at the release.
//   While it tracks, the package's outline (Draw) is drawn in the overlay
//   (OverlayWindow.h), so it shows across windows.
// Main thread only.

#include "framework/Tracker.h"
#include "graphics/QDTypes.h"

#include <functional>
#include <vector>

class TWindow;

// Between a view's local coordinates and global (desktop) ones.
void ViewToGlobalPt(TView* view, CLongPoint_AC& point);
void GlobalToViewPt(TView* view, CLongPoint_AC& point);

class TDataPackage {
public:
    TDataPackage() = default;
    // Subclasses may own what they carry: the dragger deletes the package
    // through this class.
    virtual ~TDataPackage() = default;

    virtual void Offset(const CLongPoint_AC& delta);
    virtual void* GetData();
    virtual bool ContainsType(unsigned long type);
    // Draws the package's outline in the current port (global coordinates).
    virtual void Draw();

    void IDataPackage(TView* view, const CLongPoint_AC& pointInView, unsigned long type);
    void GetGlobalClickPoint(CLongPoint_AC& point) const { point = fGlobalClickPoint; }
    void SetCurrentWindow(TWindow* window) { fCurrentWindow = window; }

    unsigned long fType { 0 };
    TView* fSourceView { nullptr };
    CLongPoint_AC fGlobalClickPoint;
    TWindow* fCurrentWindow { nullptr };
};

// A package dragged as a frame: its outline follows the mouse.
class TFramedPackage : public TDataPackage {
public:
    // The base's set-up, then both corners of `frameInView` (in `view`'s
    // coordinates) made global.
    void IFramedPackage(TView* view, const CLongPoint_AC& pointInView, unsigned long type,
                        const CLongRect_AC& frameInView);
    // Moves the frame.
    void Offset(const CLongPoint_AC& delta) override;
    // Frames fFrame with the current pen.
    void Draw() override;

    CLongRect_AC fFrame; // global coordinates
};

// A new layout object dragged from the layout editor's tool palette ('layo').
class TLayoutObjectPackage : public TFramedPackage {
public:
    void ILayoutObjectPackage(TView* view, const CLongPoint_AC& pointInView, unsigned long type,
                              const CLongRect_AC& frameInView, unsigned long objectTag, short objectNumber);

    unsigned long fObjectTag { 0 };
    short fObjectNumber { 0 };
};

// A graphic dragged out of a graphics category picker ('ovly') onto the
// overlay view whose graphic the picker edits; the number is the picker's
// column. The package names the graphic; it owns nothing.
inline constexpr unsigned long kOverlayFlavour = MakeOSType("ovly");

class TOverlayPackage : public TFramedPackage {
public:
    void IOverlayPackage(TView* view, const CLongPoint_AC& pointInView, unsigned long flavour,
                         const CLongRect_AC& frameInView, short overlayNumber);

    short fOverlayNumber { 0 };
};

// Called with the target view, the drop point in the view's coordinates and
// the package.
using DropCallback = std::function<void(TView* view, const CLongPoint_AC& pointInView, TDataPackage* package)>;

class TDragHandler {
public:
    TDragHandler() = default;
    // Takes the handler out of the registered ones.
    virtual ~TDragHandler();
    TDragHandler(const TDragHandler&) = delete;
    TDragHandler& operator=(const TDragHandler&) = delete;

    virtual bool AcceptsPackage(TDataPackage* package);
    virtual void EnterHandler(TDataPackage* package);
    virtual void LeaveHandler(TDataPackage* package);
    // The point made local and kept inside the view's visible extent, the
    // hilite off, then the callback (when there is one).
    virtual void HandleDrop(const CLongPoint_AC& globalPoint, TDataPackage* package);

    // Records the view, its window and the callback and registers the handler
    // (after every handler registered before).
    void IDragHandler(TView* view, DropCallback callback);
    // The view's visible extent (local coordinates).
    void GetDropBounds(TView* view, CLongRect_AC& bounds);
    // The point lies in the drop bounds and the view is shown.
    bool ContainsMouse(const CLongPoint_AC& globalPoint);
    void GetHiliteColor(CRGBColor_AC& color);
    // Frames the drop bounds with a 3 x 3 exclusive-or pen: the same call
    // takes the frame away again.
    void HiliteDropBounds();
    void HiliteFeedBack(bool on);

    // The registered handlers, in registration order.
    static const std::vector<TDragHandler*>& GetDragHandlers();

    TView* fView { nullptr };
    TWindow* fWindow { nullptr };
    DropCallback fDropCallback;
    bool fHilited { false };
};

class TSimpleDragHandler : public TDragHandler {
public:
    // The package contains the accepted type.
    bool AcceptsPackage(TDataPackage* package) override;

    unsigned long fAcceptedType { 0 };
};

// A registered handler of `view` for packages of `acceptedType`; the caller
// deletes it (which unregisters it) before the view goes.
TSimpleDragHandler* NewSimpleDragHandler(TView* view, DropCallback callback, unsigned long acceptedType);

class TDataDragger : public TTracker {
public:
    // Owns `package`; starts at its global click point; cursor 500.
    explicit TDataDragger(TDataPackage* package);
    ~TDataDragger() override; // deletes the package

    // Tracks the mouse; at a release over a handler, hands it the package.
    void DoIt() override;
    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;

    // The last registered handler under the point (global) whose window is
    // the framework window there and which accepts the package; null when
    // none does.
    TDragHandler* FindHandler(const CLongPoint_AC& globalPoint);
    // Leaves the current handler and enters `handler` (may be null).
    void SetCurrentHandler(TDragHandler* handler);

    TDragHandler* GetCurrentHandler() const { return fCurrentHandler; }
    TDataPackage* GetPackage() const { return fPackage; }

    // Told, with the global point, when the mouse is let go where no handler
    // takes the package (the source's own place among them).
    void SetNotDropped(std::function<void(const CLongPoint_AC&)> told) { fNotDropped = std::move(told); }

private:
    // Draws (or, a second time, takes away) the package's outline in the
    // overlay.
    void DrawOutline();

    bool fMoved { false };
    TDataPackage* fPackage { nullptr };
    TDragHandler* fCurrentHandler { nullptr };
    CLongPoint_AC fLastPoint;
    bool fDropPending { false };
    bool fReleased { false };
    bool fOutlineShown { false };
    std::function<void(const CLongPoint_AC&)> fNotDropped;
};

TDataDragger* NewDataDragger(TDataPackage* package);
