#pragma once
// The print pipeline's full-screen previews: a rendered page (or an image)
// shown alone in the modal preview window 1027 (subviews 'buts', the button
// strip, and 'view', a TOffscreenPicture), dismissed by a command; 'kill' is
// the command that ends a multi-page preview.
//
// Every function takes the pictures it is given: they are freed by the
// preview (directly or by the view that shows them), so the caller must not
// free or use them afterwards.

#include "framework/Window.h"

#include "base/CStr255_AC.h"
#include "graphics/QDTypes.h"

class TImageFileObject;

// The answer of a preview dismissed with 'kill'.
inline constexpr short kPreviewKilled = 102;

// Shows `picture` in a full-screen window made from view resource `windowId`
// and poses it modally. With a name the title is "Preview of " and the name.
// With `keepSmallSize` a picture smaller than the picture area is shown at
// its own size, centred. The floating windows other than 'vdeo', 'slwd' and
// 'show' are hidden meanwhile. 102 for 'kill', else 0 (also when the window
// resource is missing).
short DoPrintPreview2(GWorldPtr picture, short windowId, bool keepSmallSize, const CStr255_AC& name);

// Shows one picture (soft-proofed for the monitor) in window 1027, titled
// with the file name of `image1` when given: 102 for 'kill', else 0. The
// side-by-side preview of two pictures is not available: both pictures are
// freed and the answer is 0. `setup1` and `setup2` lay out that preview.
short DoPrintPreviewWithSlideWindow(GWorldPtr picture1, GWorldPtr picture2, short setup1, short setup2,
                                    TImageFileObject* image1, TImageFileObject* image2);

// DoPrintPreviewWithSlideWindow(picture, null, 1, 1, null, null); 0. The
// other arguments are not used.
short DoPrintPreviewNew(GWorldPtr picture, short windowId, bool keepSmallSize, const CStr255_AC& name);
// The same call; 0.
short DebugOutputToScreen(GWorldPtr picture);

// The window of a full-screen preview: a click on any of its buttons ends
// the pose with the button's identifier.
class TPreviewModalWindow : public TWindow {
public:
    TPreviewModalWindow()
        : TWindow(WindowKind::modal)
    {
    }
    TPreviewModalWindow(const TPreviewModalWindow&) = default;
    TPreviewModalWindow* Clone() const override { return new TPreviewModalWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Registers TPreviewModalWindow for view resources.
void RegisterPrintPreviewWindowClasses();
