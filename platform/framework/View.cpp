/*
 * Keeps a tree of nested views, placed by frames in their superview's coordinates, and carries
 * drawing, clicks and state changes through it. Positions convert by adding up origins on the way
 * to the root. Drawing goes from a view down to its subviews with an area that is narrowed on the
 * way, while a click is offered to the frontmost subview first and falls back to the parent. A
 * view deletes the subviews it still holds, and RemoveSubView releases one from that. Changes of
 * frame, visibility, enabling or parent end in NotifyTree, which informs the whole subtree.
 */
#include "framework/View.h"

#include "framework/Cursors.h"

#include "framework/Adorner.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/PrintFocus.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

namespace {

// A rectangle in the superview's coordinates -> the view's local ones.
CLongRect_AC Offset(CLongRect_AC r, const CLongPoint_AC& d)
{
    r.Offset(d.h, d.v);
    return r;
}

} // namespace

TView::TView()
    : TEventHandler(nullptr)
{
}

// Subviews are not copied, so the copy starts as a single view outside the tree.
TView::TView(const TView& other)
    : TEventHandler(other)
    , fIdentifier(other.fIdentifier)
    , fFrame(other.fFrame)
    , fShown(other.fShown)
    , fViewEnabled(other.fViewEnabled)
    , fUserArea(other.fUserArea)
    , fFont(other.fFont)
{
    // The copy is in no view: events must not reach the original's superview.
    if (other.fSuperView && GetNextHandler() == other.fSuperView)
        SetNextHandler(nullptr);
    // Owned adorners are cloned because both destructors would otherwise delete the same object;
    // the others are shared. The source list is already in priority order, so appending keeps it.
    for (const AdornerEntry& entry : other.fAdorners) {
        if (entry.owned)
            fAdorners.push_back({ entry.adorner->Clone(), true, entry.priority });
        else
            fAdorners.push_back(entry);
    }
}

TView::~TView()
{
    if (gApplication)
        gApplication->DropCommandsOfContext(this);
    DeleteAllSubViews();
    if (fSuperView) {
        auto& siblings = fSuperView->fSubViews;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        fSuperView = nullptr;
    }
    for (const AdornerEntry& entry : fAdorners)
        if (entry.owned)
            delete entry.adorner;
}

void TView::DeleteAllSubViews()
{
    // Asks for the last subview anew in each round, since the deletion changes the vector. The
    // loop ends because a subview's fSuperView still points here when its destructor runs.
    while (!fSubViews.empty()) {
        TView* last = fSubViews.back();
        delete last; // takes itself out of fSubViews
    }
}

TView* TView::Clone() const
{
    return new TView(*this);
}

void TView::DoPostCreate(TDocument*)
{
}

// ---- Hierarchy ----------------------------------------------------------------

TWindow* TView::GetWindow() const
{
    // The climb ends in null at a root that doesn't override this.
    return fSuperView ? fSuperView->GetWindow() : nullptr;
}

void TView::AddSubView(TView* view)
{
    if (!view || view == this)
        return;
    // Leaving the old parent first keeps the view in one list at a time. Adding a view again to
    // the same parent therefore moves it to the end, which is the front.
    if (view->fSuperView)
        view->fSuperView->RemoveSubView(view);
    fSubViews.push_back(view);
    view->fSuperView = this;
    view->SetNextHandler(this);
    view->NotifyTree(ViewChange::window);
    if (view->IsShown())
        view->ForceRedraw();
}

void TView::RemoveSubView(TView* view)
{
    auto it = std::find(fSubViews.begin(), fSubViews.end(), view);
    if (it == fSubViews.end())
        return;
    // Must come before the unlinking: without a superview the view no longer finds its window and
    // the area would not be redrawn.
    if (view->IsVisible())
        view->ForceRedraw();
    fSubViews.erase(it);
    view->fSuperView = nullptr;
    // A next handler that was set to something else stays.
    if (view->GetNextHandler() == this)
        view->SetNextHandler(nullptr);
    view->NotifyTree(ViewChange::window);
}

TView* TView::FindSubView(IDType identifier) const
{
    if (identifier == kNoIdentifier)
        return nullptr;
    if (fIdentifier == identifier)
        return const_cast<TView*>(this);
    // Goes depth first in list order, so with duplicate identifiers a match deep in an earlier
    // subview wins over a later sibling.
    for (TView* sub : fSubViews)
        if (TView* found = sub->FindSubView(identifier))
            return found;
    return nullptr;
}

// ---- Frame --------------------------------------------------------------------

void TView::SetFrame(const CLongRect_AC& frame, bool redraw)
{
    if (frame == fFrame)
        return;
    // The first call marks the old area and the one after the assignment marks the new area, so a
    // moved view leaves no stale image behind.
    if (redraw)
        ForceRedraw();
    fFrame = frame;
    if (redraw)
        ForceRedraw();
    NotifyTree(ViewChange::frame);
}

CLongRect_AC TView::GetExtent() const
{
    return CLongRect_AC(0, 0, SInt32(fFrame.Width()), SInt32(fFrame.Height()));
}

void TView::Resize(long width, long height, bool redraw)
{
    SetFrame(CLongRect_AC(fFrame.left, fFrame.top, SInt32(fFrame.left + width), SInt32(fFrame.top + height)),
             redraw);
}

void TView::Locate(long h, long v, bool redraw)
{
    SetFrame(CLongRect_AC(SInt32(h), SInt32(v), SInt32(h + fFrame.Width()), SInt32(v + fFrame.Height())), redraw);
}

// ---- Coordinates ----------------------------------------------------------------

// Where the view's local (0, 0) lies in its superview's coordinates.
CLongPoint_AC TView::OriginInSuper() const
{
    // Scrolling shifts subviews without touching their frames: with a frame left of 100 and a
    // scroll of 30, the origin lies at 70.
    CLongPoint_AC origin = fFrame.TopLeft();
    if (fSuperView)
        origin -= fSuperView->GetScrollTranslation();
    return origin;
}

void TView::LocalToSuper(CLongPoint_AC& pt) const
{
    pt += OriginInSuper();
}

void TView::SuperToLocal(CLongPoint_AC& pt) const
{
    pt -= OriginInSuper();
}

void TView::LocalToWindow(CLongPoint_AC& pt) const
{
    // Stops before the root's own frame is added, so the result is relative to the root's content
    // and not to the screen.
    for (const TView* v = this; v->fSuperView; v = v->fSuperView)
        v->LocalToSuper(pt);
}

void TView::WindowToLocal(CLongPoint_AC& pt) const
{
    // The conversion is a plain shift, so converting the local (0, 0) is enough. With nested
    // frames at 10 and 20 and no scroll the origin is 30, and window position 35 becomes local 5.
    CLongPoint_AC origin;
    LocalToWindow(origin);
    pt -= origin;
}

void TView::LocalToWindow(CLongRect_AC& r) const
{
    CLongPoint_AC origin;
    LocalToWindow(origin);
    r = Offset(r, origin);
}

void TView::WindowToLocal(CLongRect_AC& r) const
{
    CLongPoint_AC origin;
    LocalToWindow(origin);
    r.Offset(-origin.h, -origin.v);
}

CLongRect_AC TView::GetFrameInWindow() const
{
    CLongRect_AC r = GetExtent();
    LocalToWindow(r);
    return r;
}

CLongRect_AC TView::GetVisibleRectInWindow() const
{
    CLongRect_AC r = GetFrameInWindow();
    // Cuts by the ancestors' frames alone; hidden views are not considered here.
    for (const TView* v = fSuperView; v; v = v->fSuperView)
        r = r.Intersect(v->GetFrameInWindow());
    return r.IsEmpty() ? CLongRect_AC() : r;
}

// ---- Showing, enabling ------------------------------------------------------------

void TView::Show(bool state, bool redraw)
{
    if (state == fShown)
        return;
    if (redraw && !state)
        ForceRedraw(); // the area it covered shows what lies under it
    fShown = state;
    if (redraw && state)
        ForceRedraw();
    NotifyTree(ViewChange::shown);
}

bool TView::IsVisible() const
{
    return fShown && (!fSuperView || fSuperView->IsVisible());
}

// Unlike IsVisible, this leaves out the root's own flag, so a view can count as shown in a window
// that is itself hidden. A view without a superview answers true.
bool TView::IsShownInWindow() const
{
    for (const TView* v = this; v && v->fSuperView; v = v->fSuperView)
        if (!v->fShown)
            return false;
    return true;
}

void TView::ViewEnable(bool state, bool redraw)
{
    const bool changed = state != fViewEnabled;
    fViewEnabled = state;
    // Passed on even when fViewEnabled already had this value, so the handler's own state is set
    // again.
    SetEnable(state);
    if (redraw && changed)
        ForceRedraw();
    if (changed)
        NotifyTree(ViewChange::enabled);
}

bool TView::IsEnabledInWindow() const
{
    for (const TView* v = this; v; v = v->fSuperView)
        if (!v->fViewEnabled)
            return false;
    return true;
}

// ---- Drawing ----------------------------------------------------------------------

bool TView::Focus()
{
    // When this answers true, the focus is set for the print job and the window's port must stay
    // untouched.
    if (FocusForPrinting(this))
        return true;
    TWindow* window = GetWindow();
    if (!window)
        return false;
    GrafPtr port = window->GetMacWindow();
    if (!port)
        return false;
    // SetOrigin and ClipRect act on the current port, so the port is set first. For a view at (30,
    // 40) in the window the origin becomes (-30, -40), which puts local (0, 0) at that place. The
    // clip follows because it is given in the new local coordinates.
    SetPort(port);
    CLongPoint_AC origin;
    LocalToWindow(origin);
    SetOrigin(short(-origin.h), short(-origin.v));
    CLongRect_AC visible = GetVisibleRectInWindow();
    WindowToLocal(visible);
    const Rect clip = visible.ToRect();
    ClipRect(&clip);
    return true;
}

void TView::Draw(const CLongRect_AC&)
{
}

void TView::DrawContents(const CLongRect_AC& area)
{
    if (!fShown)
        return;
    CLongRect_AC visible = GetVisibleRectInWindow();
    WindowToLocal(visible);
    // An empty intersection ends the walk for this whole branch, as subviews can't show outside
    // their superview.
    const CLongRect_AC r = area.Intersect(visible);
    if (r.IsEmpty() || !Focus())
        return;
    const Rect clip = r.ToRect();
    ClipRect(&clip);
    for (const AdornerEntry& entry : fAdorners)
        if (entry.adorner->DrawsFirst())
            entry.adorner->Draw(this, r);
    Draw(r);
    for (const AdornerEntry& entry : fAdorners) {
        if (!entry.adorner->DrawsFirst()) {
            // Draw or an earlier adorner may have changed the port, origin or clip, so they are
            // set again for each adorner on top.
            Focus();
            ClipRect(&clip);
            entry.adorner->Draw(this, r);
        }
    }
    // A subview may be taken out while drawing: walk a copy.
    const std::vector<TView*> subviews = fSubViews;
    for (TView* sub : subviews) {
        // Shifts the area into the subview's coordinates: with an origin of 70, the span 50 to 200
        // becomes -20 to 130. The subview cuts it to its own visible part.
        CLongRect_AC subArea = r;
        const CLongPoint_AC origin = sub->OriginInSuper();
        subArea.Offset(-origin.h, -origin.v);
        sub->DrawContents(subArea);
    }
}

void TView::InsertAdorner(const AdornerEntry& entry)
{
    // Finds the first entry with a higher priority, so equal ones keep the order of insertion:
    // adding 2 to 1, 2, 3 puts it just before the 3.
    auto it = std::find_if(fAdorners.begin(), fAdorners.end(),
                           [&](const AdornerEntry& e) { return e.priority > entry.priority; });
    fAdorners.insert(it, entry);
}

void TView::AddAdorner(TAdorner* adorner, bool freeOnDeletion)
{
    if (adorner)
        InsertAdorner({ adorner, freeOnDeletion, kAdornerDefaultPriority });
}

void TView::AddAdorner(TAdorner* adorner, AdornerPriority priority, bool invalidate)
{
    if (!adorner)
        return;
    // Ownership comes from the adorner's own flag here, while the other overload takes it from the
    // caller.
    InsertAdorner({ adorner, adorner->GetFreeOnDeletion(), priority });
    if (invalidate)
        InvalidRect(GetAdornExtent());
}

void TView::DeleteAdorner(UInt32 identifier, bool invalidate)
{
    TAdorner* adorner = FindAdorner(identifier);
    if (!adorner)
        return;
    DeleteAdorner(adorner);
    if (invalidate)
        InvalidRect(GetAdornExtent());
}

IDType TView::GetStandardSignature() const
{
    return MakeOSType("view");
}

void TView::DeleteAdorner(TAdorner* adorner)
{
    for (auto it = fAdorners.begin(); it != fAdorners.end(); ++it) {
        if (it->adorner == adorner) {
            // Read before erase, which invalidates the iterator. The entry leaves the list before
            // the adorner is deleted, so the list never holds a freed pointer.
            const bool owned = it->owned;
            fAdorners.erase(it);
            if (owned)
                delete adorner;
            return;
        }
    }
}

TAdorner* TView::FindAdorner(UInt32 identifier) const
{
    for (const AdornerEntry& entry : fAdorners)
        if (entry.adorner->GetIdentifier() == identifier)
            return entry.adorner;
    return nullptr;
}

void TView::InvalidRect(const CLongRect_AC& area)
{
    TWindow* window = GetWindow();
    if (!window)
        return;
    CLongRect_AC r = area;
    LocalToWindow(r);
    // Parts hidden by an ancestor's edge are cut off, so a view scrolled out of sight causes no
    // redraw.
    r = r.Intersect(GetVisibleRectInWindow());
    if (!r.IsEmpty())
        window->InvalidateWindowRect(r);
}

void TView::ForceRedraw()
{
    InvalidRect(GetExtent());
}

void TView::Update()
{
    if (TWindow* window = GetWindow())
        window->UpdateWindow();
}

// ---- Mouse --------------------------------------------------------------------------

bool TView::HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis, EMouseDownType type)
{
    // The last subview is drawn last, so it is the frontmost.
    for (auto it = fSubViews.rbegin(); it != fSubViews.rend(); ++it) {
        TView* sub = *it;
        // Frames are in unscrolled coordinates, so the scroll is added back: a click at 70 with a
        // scroll of 30 is tested at 100.
        if (!sub->IsShown() || !sub->fFrame.Contains(point + GetScrollTranslation()))
            continue;
        CLongPoint_AC local = point;
        sub->SuperToLocal(local);
        // A subview that refuses the click, for example because it is disabled, lets the search go
        // on to the siblings below it and then to this view.
        if (sub->HandleMouseDown(local, event, hysteresis, type))
            return true;
    }
    if (!IsEnabledInWindow())
        return false;
    // The click counts as handled even when DoMouseCommand does nothing, so an enabled view
    // shields what lies under it.
    DoMouseCommand(point, event, hysteresis);
    return true;
}

void TView::DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC)
{
}

short TView::GetCursorID() const
{
    return kArrowCursorID;
}

TView* TView::ViewAt(CLongPoint_AC point)
{
    // The frontmost subview first, as for clicks.
    for (auto it = fSubViews.rbegin(); it != fSubViews.rend(); ++it) {
        TView* sub = *it;
        if (!sub->IsShown() || !sub->fFrame.Contains(point + GetScrollTranslation()))
            continue;
        CLongPoint_AC local = point;
        sub->SuperToLocal(local);
        // The first hit decides, without a return to the siblings below. Enabling isn't checked,
        // so a disabled view can be the answer too.
        return sub->ViewAt(local);
    }
    return this;
}

void TView::TrackMouse(TrackPhase, CLongPoint_AC&, CLongPoint_AC&, CLongPoint_AC&, bool)
{
}

void TView::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&, bool, bool)
{
}

CLongPoint_AC TView::GlobalToLocal(Point global) const
{
    CLongPoint_AC pt(global.h, global.v);
    // Takes off the window's place on the screen first: global 500 with the window at 300 and the
    // view at 150 gives local 50. Without a window the global point is taken as relative to the
    // root.
    if (const TWindow* window = GetWindow())
        pt -= window->GetFrame().TopLeft();
    WindowToLocal(pt);
    return pt;
}

Point TView::LocalToGlobal(const CLongPoint_AC& local) const
{
    CLongPoint_AC pt = local;
    LocalToWindow(pt);
    if (const TWindow* window = GetWindow())
        pt += window->GetFrame().TopLeft();
    Point global;
    global.h = SInt16(pt.h);
    global.v = SInt16(pt.v);
    return global;
}

CLongPoint_AC TView::GetMouseLocal() const
{
    Point global;
    GetMouse(&global);
    return GlobalToLocal(global);
}

// ---- Native widgets -----------------------------------------------------------------

void TView::ViewStateChanged(ViewChange)
{
}

void TView::NotifyTree(ViewChange what)
{
    ViewStateChanged(what);
    // The view itself is told before its subviews. The copy keeps the walk valid when
    // ViewStateChanged adds or removes subviews.
    const std::vector<TView*> subviews = fSubViews;
    for (TView* sub : subviews)
        sub->NotifyTree(what);
}
