#include "dropview/TFrameDragger.h"

#include "preview/TPreviewImage.h"

TFrameDragger::TFrameDragger(const CLongPoint_AC& anchor, TPreviewImage* node)
    : TImageDragger(node, anchor)
{
}

TTracker* TFrameDragger::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                                    CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    TTracker* next = TImageDragger::TrackMouse(phase, anchorPoint, previousPoint, nextPoint, mouseDidMove);
    // The press counts as a step of its own, moved or not.
    if (phase == trackPress)
        if (auto* node = dynamic_cast<TPreviewImage*>(GetView()))
            node->OffsetRect(CPoint_AC(short(nextPoint.h - previousPoint.h), short(nextPoint.v - previousPoint.v)));
    return next;
}
