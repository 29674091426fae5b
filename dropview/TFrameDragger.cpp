/*
 * Two mouse trackers for the drag-and-drop page. One leaves the tracking to its base class and
 * adds the press's own movement to the node's picture. The other keeps a frame and a running
 * offset in page pixels, changes both on each move step and hands them to the overlay view at the
 * release. The offset is divided by the page's factor once, at the end, so rounding does not build
 * up over the steps.
 */
#include "dropview/TFrameDragger.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/TOverlayView.h"
#include "preview/TPreviewImage.h"

#include "graphics/QuickDraw.h"

#include <vector>

TFrameDragger::TFrameDragger(const CLongPoint_AC& anchor, TPreviewImage* node)
    : TImageDragger(node, anchor)
{
}

TTracker* TFrameDragger::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                                    CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    // The base class's result is returned unchanged, so it alone decides which tracker goes on.
    TTracker* next = TImageDragger::TrackMouse(phase, anchorPoint, previousPoint, nextPoint, mouseDidMove);
    // The press counts as a step of its own, moved or not.
    if (phase == trackPress)
        if (auto* node = dynamic_cast<TPreviewImage*>(GetView()))
            node->OffsetRect(CPoint_AC(short(nextPoint.h - previousPoint.h), short(nextPoint.v - previousPoint.v)));
    return next;
}

// ---- TOverlayFrameDragger ----------------------------------------------------------------

namespace {
constexpr CommandNumber cOverlayFrameDrag = 1101;
} // namespace

TOverlayFrameDragger::TOverlayFrameDragger(const CLongPoint_AC& anchor, TView* page, const CLongRect_AC& frame,
                                           TOverlayView* overlayView)
    : TTracker(cOverlayFrameDrag, nullptr, false, false, nullptr, page, nullptr, anchor)
    , fFrame(frame)
    , fOverlayView(overlayView)
{
    // The outline is drawn and taken away again in every step.
    SetFeedbackCycle(true);
}

TTracker* TOverlayFrameDragger::TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC& previousPoint,
                                           CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    auto* page = dynamic_cast<TDropView*>(GetView());
    // Without an overlay view or a drop page there is nothing to move, and no tracker is handed
    // back.
    if (!fOverlayView || !page)
        return nullptr;
    switch (phase) {
    case trackPress:
        fOverlayView->SetDragging(true, CLongRect_AC(), CPoint_AC(0, 0));
        break;
    case trackMove:
        if (mouseDidMove) {
            const short h = short(nextPoint.h - previousPoint.h);
            const short v = short(nextPoint.v - previousPoint.v);
            fFrame.Offset(h, v);
            fDragOffset.h = short(fDragOffset.h + h);
            fDragOffset.v = short(fDragOffset.v + v);
        }
        break;
    case trackRelease: {
        // Page pixels to template points, truncated toward zero.
        const float factor = page->GetFactor();
        // With a factor of 2 an offset of 25 pixels becomes 12 points and -25 becomes -12; a
        // factor of 0 leaves the pixels undivided.
        CPoint_AC distance = fDragOffset;
        if (factor != 0) {
            distance.h = short(float(fDragOffset.h) / factor);
            distance.v = short(float(fDragOffset.v) / factor);
        }
        fOverlayView->SetDragging(false, fFrame, distance);
        page->MyInvalidate(page->GetExtent());
        // The keyed nodes draw the overlays beneath them into their pixels.
        const std::vector<TView*> views = page->GetSubViews();
        // The loop runs over its own copy of the list, so a reload that adds or removes sub-views
        // does not invalidate it.
        for (TView* view : views) {
            if (IsOverlayOrTextView(view))
                continue;
            // Cleared before ReloadImage, so that the reload already finds the flag false.
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view))
                node->fOverlayReady = false;
            if (auto* node = dynamic_cast<TPreviewImage*>(view))
                node->ReloadImage();
        }
        page->Update();
        break;
    }
    }
    return this;
}

void TOverlayFrameDragger::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&,
                                         bool, bool)
{
    Pattern grey;
    PenPat(GetQDGlobalsGray(&grey));
    const Rect r = fFrame.ToRect();
    FrameRect(&r);
}
