#pragma once
// The print pipeline's full-screen previews, dismissed by a command; 'kill'
// is the command that ends a multi-page preview:
// - one picture in the modal preview window 1027 (subviews 'buts', the
//   button strip, and 'view', a TOffscreenPicture);
// - two pictures side by side on a slide-show page (view 1030, 'ssvw') in
//   window 1032 (the button strip 'buts');
// - and on the customers' external monitors when they are in use, or only
//   there when the external video preferences say so.
// While the slide show runs there is no preview.
//
// Every function takes the pictures it is given: they are freed by the
// preview (directly or by the view that shows them), so the caller must not
// free or use them afterwards.

#include "framework/Window.h"

#include "base/CStr255_AC.h"
#include "graphics/QDTypes.h"

class TImageFileObject;
class TView;

// The answer of a preview dismissed with 'kill'.
inline constexpr short kPreviewKilled = 102;

// Shows `picture` in a full-screen window made from view resource `windowId`
// and poses it modally. With a name the title is "Preview of " and the name.
// With `keepSmallSize` a picture smaller than the picture area is shown at
// its own size, centred. The floating windows other than 'vdeo', 'slwd' and
// 'show' are hidden meanwhile. 102 for 'kill', else 0 (also when the window
// resource is missing).
short DoPrintPreview2(GWorldPtr picture, short windowId, bool keepSmallSize, const CStr255_AC& name);

// Shows the pictures soft-proofed for the monitor. One picture (picture2
// null) goes to the external monitors when they are in use and to window
// 1027, titled with the file name of `image1` when given (102 for 'kill',
// else 0); with "preview on external monitors only" no window. Two pictures
// (or none first) go on a slide-show page of `setup1` rows and `setup2`
// columns in window 1032, whose picture also goes to the monitors; 0.
// While the slide show runs: a message and 0.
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

// What the previews ask of the slide show, which lives in a layer above the
// print pipeline: the application connects it. Not connected, no show runs
// and two pictures have no page (the window shows none; they are freed).
struct SlideShowPreviewPage {
    // The slide show runs.
    bool (*showRunning)() { nullptr };
    // Makes the slide-show page (view 1030) inside `window` at (0,0) for a
    // preview of rows x cols cells and gives it both pictures, which it
    // takes; null when it cannot be made (the pictures are then freed).
    TView* (*makePage)(TWindow* window, short rows, short cols, GWorldPtr first, GWorldPtr second,
                       TImageFileObject* firstImage, TImageFileObject* secondImage) { nullptr };
    // The page's picture (still the page's).
    GWorldPtr (*pageOffscreen)(TView* page) { nullptr };
};
void setSlideShowPreviewPage(const SlideShowPreviewPage& page);

// Registers TPreviewModalWindow for view resources.
void RegisterPrintPreviewWindowClasses();
