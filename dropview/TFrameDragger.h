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
