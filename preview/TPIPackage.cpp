#include "preview/TPIPackage.h"

#include "graphics/QuickDraw.h"

void TPIPackage::IPIPackage(TView* view, const CLongPoint_AC& point, unsigned long flavour, const CLongRect_AC& frame,
                            TImageFileObject* image)
{
    IDataPackage(view, point, flavour);
    CLongPoint_AC topLeft(frame.left, frame.top);
    CLongPoint_AC bottomRight(frame.right, frame.bottom);
    ViewToGlobalPt(view, topLeft);
    ViewToGlobalPt(view, bottomRight);
    fFrame = CLongRect_AC(topLeft.h, topLeft.v, bottomRight.h, bottomRight.v);
    fImage = image;
}

void TPIPackage::Offset(const CLongPoint_AC& delta)
{
    fFrame.Offset(delta.h, delta.v);
}

void TPIPackage::Draw()
{
    const Rect r = fFrame.ToRect();
    FrameRect(&r);
}
