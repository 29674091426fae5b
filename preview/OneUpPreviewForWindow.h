#pragma once
// The one-up preview of mode 4 as the preview window sees it. The view lives
// with the drag-and-drop page above the preview window; it takes on this
// face so that the window can ask for its placement and hand it the
// window's graphic and shift-and-zoom controls.

#include "base/CStr255_AC.h"
#include "base/Geometry.h"

class OneUpPreviewForWindow {
public:
    virtual ~OneUpPreviewForWindow() = default;
    // The shift of the picture inside the print area (v, h), in preview
    // pixels, and its zoom (preview pixels per side).
    virtual CPoint_AC GetShift() const = 0;
    virtual short GetZoom() const = 0;
    // The part of the preview picture the view shows now (its crop, zoom
    // and shift applied), in preview pixels; empty without a picture.
    virtual CRect_AC GetSourceRect() const = 0;
    // The graphic drawn over the print area; both empty without one.
    virtual void GetCategoryAndFilename(CStr255_AC& category, CStr255_AC& name) const = 0;
    // Opens the graphics window of the view (window 'ouol').
    virtual void ChangeGraphic() = 0;
    // Opens the shift-and-zoom window ('shzo') on the view.
    virtual void OpenShiftAndZoom() = 0;
};
