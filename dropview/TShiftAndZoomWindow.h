#pragma once
// TShiftAndZoomWindow ('shzo'): the floating panel of buttons that shift,
// zoom and reset the picture of one preview view (the one-up preview, or a
// drop node of a chroma-key page), make its settings the defaults and save
// them into its image. When the thumbnail strip is open the window takes
// the strip's frame with its panel 'zmsh' centred in it; it cannot be
// moved.
//
// The arrow and zoom buttons act on a press (a click) and on every repeat
// of a held button; pressing and releasing one starts and ends the view's
// gesture. 'apsz', 'apac' and 'apmc' copy the view's framing or colour
// settings to all images or to the marked ones.
//
// The window acts on its view from OpenShiftAndZoomWindow until it is
// hidden; hiding it ends the view's editing and shows the preview window's
// mode popup again. A view that goes is forgotten first.
//
// Main thread only.

#include "preview/PreviewEditTools.h"

#include "framework/Window.h"

class TPreviewImage;

inline constexpr IDType kShiftAndZoomWindowID = MakeOSType("shzo");
inline constexpr short kShiftAndZoomWindowResource = 1309;

class TShiftAndZoomWindow : public TFloatWindow, public PreviewEditToolWindow {
public:
    TShiftAndZoomWindow() = default;
    TShiftAndZoomWindow(const TShiftAndZoomWindow&) = default;
    TShiftAndZoomWindow* Clone() const override { return new TShiftAndZoomWindow(*this); }

    // No view yet; over the thumbnail strip when it is open.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // A press on the title strip is swallowed: the window stays put.
    OSStatus HandleWindowEvent(void* call, TWindowEvent& event) override;
    // Hiding lets go of the view (see above).
    void Show(bool show, bool redraw) override;

    // The view the buttons act on.
    void SetOwnerView(TPreviewImage* view) override { fPreviewView = view; }
    void SetDropView(TView*, bool) override { }
    void ForgetView(TPreviewImage* view) override;
    TPreviewImage* GetPreviewView() const { return fPreviewView; }

private:
    TPreviewImage* fPreviewView { nullptr };
};

// Opens 'shzo' (made from its view resource when there is none) on `view`:
// the view is edited from now on and the preview window's mode popup is
// hidden until the window goes.
void OpenShiftAndZoomWindow(TPreviewImage* view);

void RegisterShiftAndZoomWindowClasses();
