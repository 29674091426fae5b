#pragma once
// TView: a rectangle of a window that draws itself and holds subviews.
//
// Views are plain C++ objects (not Qt objects) and copyable: a subclass's
// Clone is `return new TMyView(*this);`. A copy has every field of the
// original but belongs to no superview and has no subviews.
//
// Coordinates: a view's frame is 32-bit and relative to its superview's top
// left corner; the view's own (local) coordinates put its top left corner at
// (0, 0) (its extent). A window's local coordinates are those of its content
// area, which are also the coordinates of its backing port.
//
// Views draw into their window's backing port, at any time, after Focus.
// The window calls Draw for the parts that were invalidated (InvalidRect,
// ForceRedraw) when control returns to the event loop or on Update.
//
// Event numbers that controls send (DoEvent) travel up the view chain: a
// view's next handler is its superview, a window's is set by its creator.

#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "framework/EventHandler.h"

#include <vector>

class TWindow;
class TDocument;
class TToolboxEvent;

class TAdorner;
using AdornerPriority = short;

// A view's identifier (IDType): four characters, blanks kept
// (MakeOSType("ok  ")), 0 for none.
constexpr IDType kNoIdentifier = 0;

// The font a view draws its text with (font registry number, size in pixels,
// face bits).
struct ViewFont {
    SInt16 number { 0 };
    SInt16 size { 12 };
    SInt16 face { 0 };
    friend constexpr bool operator==(const ViewFont&, const ViewFont&) = default;
};

// What changed about a view, for the views that follow their place on the
// window with a native widget (ViewStateChanged).
enum class ViewChange {
    frame,    // the view (or one of its superviews) moved or changed size
    shown,    // shown or hidden (itself or a superview)
    enabled,  // enabled or disabled (itself or a superview)
    dimmed,   // dimmed or undimmed (controls)
    hilited,  // highlighted or not (controls)
    window,   // put into a window or taken out of one
    scroll,   // a superview scrolled its contents (sent by scrolling views)
};

// Which click of a quick succession a mouse-down is.
enum EMouseDownType { kSingleClick = 1, kDoubleClick = 2 };

// The phases of mouse tracking (TTracker, TView::TrackMouse).
enum TrackPhase { trackPress = 0, trackMove = 1, trackRelease = 2 };

class TView : public TEventHandler {
public:
    TView();
    TView(const TView& other);             // the fields; no superview, no subviews
    TView& operator=(const TView&) = delete;
    ~TView() override;                     // frees the subviews; leaves the superview

    // A new view with the same fields (subclasses: `return new T(*this);`).
    virtual TView* Clone() const;

    // Called once after the view and its subviews have been built from a view
    // resource (and by code that builds views itself). Does nothing here.
    virtual void DoPostCreate(TDocument* itsDocument);

    // ---- Identity and stored state ------------------------------------------
    IDType GetIdentifier() const { return fIdentifier; }
    void SetIdentifier(IDType identifier) { fIdentifier = identifier; }
    SInt32 GetUserArea() const { return fUserArea; }
    void SetUserArea(SInt32 value) { fUserArea = value; }
    const ViewFont& GetFont() const { return fFont; }
    void SetFont(const ViewFont& font) { fFont = font; }
    // The kind of view, as a four-character code: 'view' here; grids 'grid',
    // text grids 'txtg', text lists 'lstg', edit texts 'edit', number texts
    // 'nmbr' (subclasses keep their base's signature).
    virtual IDType GetStandardSignature() const;

    // ---- Hierarchy ----------------------------------------------------------
    TView* GetSuperView() const { return fSuperView; }
    // The window the view is in (the view itself for a window), or null.
    virtual TWindow* GetWindow() const;
    // Takes ownership; the view becomes the last subview and its next handler
    // is this view. A view that has a superview is taken out of it first.
    void AddSubView(TView* view);
    // Gives ownership back to the caller; the view keeps its frame.
    void RemoveSubView(TView* view);
    const std::vector<TView*>& GetSubViews() const { return fSubViews; }
    long CountSubViews() const { return long(fSubViews.size()); }
    // This view when it has the identifier, else the first view with it
    // among the subviews, depth first, in order; null when there is none (or
    // for kNoIdentifier). Identifiers may be computed: 'qnt0' + 2 is 'qnt2'.
    TView* FindSubView(IDType identifier) const;

    // ---- Frame --------------------------------------------------------------
    // The frame in the superview's coordinates (a window's: in global,
    // desktop coordinates, its content area).
    CLongRect_AC GetFrame() const { return fFrame; }
    // With redraw the old and the new area are invalidated.
    virtual void SetFrame(const CLongRect_AC& frame, bool redraw);
    // (0, 0, width, height)
    CLongRect_AC GetExtent() const;
    CLongPoint_AC GetSize() const { return fFrame.GetSize(); }
    void Resize(long width, long height, bool redraw);
    void Locate(long h, long v, bool redraw);

    // ---- Coordinates --------------------------------------------------------
    // Between the view's local coordinates and its window's content (backing
    // port) coordinates, and between the view and its superview.
    void LocalToWindow(CLongPoint_AC& pt) const;
    void WindowToLocal(CLongPoint_AC& pt) const;
    void LocalToWindow(CLongRect_AC& r) const;
    void WindowToLocal(CLongRect_AC& r) const;
    void LocalToSuper(CLongPoint_AC& pt) const;
    void SuperToLocal(CLongPoint_AC& pt) const;
    // The frame in window coordinates (for native widgets), and the part of
    // it not clipped away by the superviews (empty when nothing shows).
    CLongRect_AC GetFrameInWindow() const;
    CLongRect_AC GetVisibleRectInWindow() const;
    // How far this view moves the contents of its subviews (a scroller's
    // scroll position); (0, 0) here.
    virtual CLongPoint_AC GetScrollTranslation() const { return CLongPoint_AC(); }

    // ---- Showing, enabling --------------------------------------------------
    // Shows or hides the view (and with it its subviews); with redraw the
    // area it covers is invalidated.
    virtual void Show(bool state, bool redraw);
    bool IsShown() const { return fShown; }
    // Shown, and every superview shown (a window: shown on the screen).
    virtual bool IsVisible() const;
    // Shown, and every superview below the window shown; the window's own
    // state does not count (a native widget follows this: the surface hides
    // its children itself).
    bool IsShownInWindow() const;
    // Enables or disables the view (and with it its subviews); the view's
    // handler state (SetEnable) follows.
    virtual void ViewEnable(bool state, bool redraw);
    bool IsViewEnabled() const { return fViewEnabled; }
    // Enabled, and every superview enabled (what a native widget follows;
    // TEventHandler::IsEnabled is the view's own handler state only).
    bool IsEnabledInWindow() const;

    // ---- Drawing ------------------------------------------------------------
    // Makes the window's backing port current with its origin at the view's
    // top left corner and clipped to the visible part of the view. False (and
    // nothing changed) when the view is in no window.
    virtual bool Focus();
    // Draws the view's own content in `area` (local coordinates), focused.
    // Nothing here.
    virtual void Draw(const CLongRect_AC& area);
    // Draws the view and its shown subviews where they meet `area` (local
    // coordinates): each focused and clipped to the area.
    void DrawContents(const CLongRect_AC& area);
    // Adorners draw with the view (before or after it, TAdorner::DrawsFirst),
    // in priority order (lower first, equal ones in the order added).
    // With freeOnDeletion the view owns the adorner (a copy of the view gets
    // a clone of it); otherwise the adorner is shared and outlives the view.
    void AddAdorner(TAdorner* adorner, bool freeOnDeletion = true);
    // The same at `priority`, owned as the adorner's free-on-deletion flag
    // says; with invalidate the adorn extent is redrawn.
    void AddAdorner(TAdorner* adorner, AdornerPriority priority, bool invalidate);
    // Takes the adorner out (frees it when the view owned it).
    void DeleteAdorner(TAdorner* adorner);
    // Takes out the first adorner with `identifier` (freed when owned); with
    // invalidate the adorn extent is redrawn. Nothing when there is none.
    void DeleteAdorner(UInt32 identifier, bool invalidate);
    TAdorner* FindAdorner(UInt32 identifier) const;
    long CountAdorners() const { return long(fAdorners.size()); }
    // The area the adorners of the view may draw in (local coordinates): the
    // extent here.
    virtual CLongRect_AC GetAdornExtent() const { return GetExtent(); }
    // Marks an area (local coordinates) for redrawing.
    void InvalidRect(const CLongRect_AC& area);
    // Marks the whole view for redrawing.
    virtual void ForceRedraw();
    // Draws what is invalid in the view's window now and shows it on screen.
    void Update();

    // ---- Mouse ----------------------------------------------------------------
    // A mouse-down at `point` (local coordinates): the frontmost shown
    // subview under the point handles it first; otherwise an enabled view
    // calls DoMouseCommand. True when a view took the click. (Clicks on
    // native controls go to their widgets, not here.)
    virtual bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                                 EMouseDownType type);
    // What a click in the view does. Nothing here. The event carries the
    // click count (TToolboxEvent::GetClickCount) and the modifiers.
    virtual void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis);
    // Mouse tracking (TTracker): called for the press, every move step (also
    // without movement) and the release, points in local coordinates.
    // Nothing here.
    virtual void TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                            CLongPoint_AC& nextPoint, bool mouseDidMove);
    virtual void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint,
                               const CLongPoint_AC& previousPoint, const CLongPoint_AC& nextPoint,
                               bool mouseDidMove, bool turnItOn);
    // The cursor while the mouse is over the view: a cursor id of the
    // resources (Cursors.h), 0 the arrow. The window asks the frontmost shown
    // view under the mouse (ViewAt) each time the mouse moves over it.
    virtual short GetCursorID() const;
    // The frontmost shown view under `point` (local coordinates): the deepest
    // subview that contains it, else this view.
    TView* ViewAt(CLongPoint_AC point);
    // True when a point (local coordinates) lies in the view's extent.
    virtual bool ContainsMouse(const CLongPoint_AC& point) const { return GetExtent().Contains(point); }
    // Between global (desktop) coordinates, in which the event manager
    // reports the mouse, and the view's local ones (through its window's
    // frame; a view in no window treats global coordinates as its window's).
    CLongPoint_AC GlobalToLocal(Point global) const;
    Point LocalToGlobal(const CLongPoint_AC& local) const;
    // The mouse position now (GetMouse), in local coordinates.
    CLongPoint_AC GetMouseLocal() const;

    // ---- For views shown by native widgets ----------------------------------
    // Called on a view, and on its subviews, when its place, visibility or
    // state on the window changed. Nothing here.
    virtual void ViewStateChanged(ViewChange what);

protected:
    // Calls ViewStateChanged(what) on this view and every view below it.
    void NotifyTree(ViewChange what);
    // Frees every subview (a window does this before its surface goes).
    void DeleteAllSubViews();

private:
    CLongPoint_AC OriginInSuper() const;

    IDType fIdentifier { kNoIdentifier };
    CLongRect_AC fFrame;
    TView* fSuperView { nullptr };
    std::vector<TView*> fSubViews;
    bool fShown { true };
    bool fViewEnabled { true };
    SInt32 fUserArea { 0 };
    ViewFont fFont;
    struct AdornerEntry {
        TAdorner* adorner { nullptr };
        bool owned { false };
        AdornerPriority priority { 128 };
    };
    void InsertAdorner(const AdornerEntry& entry);
    std::vector<AdornerEntry> fAdorners;
};
