#pragma once
// TPIPackage: an image of the sitting travelling by in-application drag and
// drop, with the frame it is dragged as (global coordinates). Flavours:
// 'prim' a thumbnail of the strip, 'drim' the image of a drag-and-drop node.
// The package names the image; it owns nothing.
//
// Main thread only.

#include "foundation/DataDragger.h"

class TImageFileObject;

inline constexpr unsigned long kThumbnailImageFlavour = MakeOSType("prim");
inline constexpr unsigned long kNodeImageFlavour = MakeOSType("drim");

class TPIPackage : public TFramedPackage {
public:
    // The base's set-up (the click point made global); `frame` (in `view`'s
    // coordinates) made global; the image kept.
    void IPIPackage(TView* view, const CLongPoint_AC& point, unsigned long flavour, const CLongRect_AC& frame,
                    TImageFileObject* image);

    TImageFileObject* fImage { nullptr };
};
