#pragma once
// TFrameDragger: shifts the picture inside a drag-and-drop node while the
// mouse moves (command 1100). The press starts the node's gesture and
// offsets it by the press's own movement, every move step offsets it by the
// movement since the previous point, the release ends the gesture. Draws no
// feedback: the node redraws itself.
//
// Main thread only, inside the framework's tracking loop.

#include "preview/TThumbNailWindow.h"

class TFrameDragger : public TImageDragger {
public:
    TFrameDragger(const CLongPoint_AC& anchor, TPreviewImage* node);

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
};

class TOverlayView;

// TOverlayFrameDragger: moves an overlay view's frame across the drag-and-drop
// page (command 1101, the page as the tracker's view). Every move step moves
// the frame and the total offset by the mouse's movement, drawn as a grey
// outline; at the release the offset, taken from page pixels to template
// points, moves the overlay and its object, and every image node of the page
// is loaded again, since the keyed nodes carry the overlays in their pixels.
class TOverlayFrameDragger : public TTracker {
public:
    TOverlayFrameDragger(const CLongPoint_AC& anchor, TView* page, const CLongRect_AC& frame, TOverlayView* overlayView);

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;
    // The outline of the frame, grey, in the tracker's exclusive-or pen.
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;

    CLongRect_AC fFrame;            // page coordinates
    TOverlayView* fOverlayView { nullptr };
    CPoint_AC fDragOffset { 0, 0 }; // (v, h) page pixels
};
