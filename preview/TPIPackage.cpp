/*
 * Sets up the framed base first, then keeps the bare image pointer beside it.
 */
#include "preview/TPIPackage.h"

void TPIPackage::IPIPackage(TView* view, const CLongPoint_AC& point, unsigned long flavour, const CLongRect_AC& frame,
                            TImageFileObject* image)
{
    IFramedPackage(view, point, flavour, frame);
    fImage = image;
}
