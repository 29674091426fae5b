/*
 * Gives the base adorner an empty drawing and the frame adorner a black outline.
 */
#include "Adorner.h"

#include "framework/View.h"
#include "graphics/QuickDraw.h"

void TAdorner::Draw(TView*, const CLongRect_AC&)
{
}

void TFrameAdorner::Draw(TView* view, const CLongRect_AC& area)
{
    const CLongRect_AC extent = view->GetAdornExtent();
    if (extent.Intersect(area).IsEmpty())
        return;
    const Rect r = extent.ToRect();
    // Earlier drawing may have left another pen size or pattern in the port.
    PenNormal();
    const RGBColor black { 0, 0, 0 };
    RGBForeColor(&black);
    FrameRect(&r);
}
