#pragma once
// TCameraPreviewImage: the preview view that follows capture ('cpic' of the
// preview window, and the base of the one-up preview). While a sitting runs
// it shows a status message in place of an image ("Acquiring Image…",
// "Ready…" or the input handler's own message, 32-point text centred 100
// pixels down the view) and shows each newly captured image as soon as the
// image list reports it:
//
//   1323 (acquiring)  the view goes blank, 'file' shows "---", the message
//                     is "Acquiring Image…"           (auto preview only)
//   1320 (inserted)   message off; right after a 1323, with the window
//                     visible and a sitting started, the image is shown
//                     (auto preview only)
//   1324              message off; the image is shown when the view is visible
//   1335              the image is shown
//   1330, 1336        the handler's message, or "Ready…", is shown (drawn
//                     only while no image is shown)
//
// "Auto preview" is the input preference doAutoPreviewNewImage = 1; without
// it 1320 and 1323 leave the view as it is.
//
// The view owns its colour-adjust window (view resource 1225, a
// TColorAdjustWindow whose 'clad' is a TPreviewColorAdjustView bound to this
// view), made on first use; closing that window clears the view's pointer,
// and the view closes it when it goes. A copy of the view starts without one.
//
// TNoHighLightControl and TNoHighLightPicture: a control and a picture for
// window resources whose look must not change when their window is
// activated or deactivated (the framework draws no activation state into
// views, so they add nothing to their bases but their names).
//
// Main thread only.

#include "imaging/TColorAdjustView.h"
#include "preview/TPreviewImage.h"

#include "framework/Control.h"
#include "framework/DrawnViews.h"

class TPreviewColorAdjustView;
class TWindow;

inline constexpr short kColorAdjustWindowID = 1225;
inline constexpr IDType kColorAdjustViewID = MakeOSType("clad");
// The preview window's folder field and the menu of the sitting's path.
inline constexpr IDType kFolderFieldID = MakeOSType("fold");
inline constexpr short kPathMenuID = 2017;

// Change codes the preview window sends its image view (the image to show
// as data).
enum : long {
    kShowImageInPreview = 1324,
    kNewPreviewMessage = 1330,
    kShowImage = 1335,
    kCaptureReady = 1336,
};

class TCameraPreviewImage : public TPreviewImage {
public:
    TCameraPreviewImage() = default;
    // Every field but the colour-adjust window: the copy starts without one.
    TCameraPreviewImage(const TCameraPreviewImage& other);
    // Closes the colour-adjust window when there is one.
    ~TCameraPreviewImage() override;
    TCameraPreviewImage* Clone() const override { return new TCameraPreviewImage(*this); }

    // The base set-up; the message on with the handler's message; colour
    // settings cleared; no colour-adjust window.
    void DoPostCreate(TDocument* itsDocument) override;
    // The base drawing, then the message over an empty view.
    void Draw(const CLongRect_AC& area) override;
    // The capture cycle (see above); every code is remembered as the last.
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;
    // The base, then colour settings cleared, the image made current, the
    // folder text into 'fold' and the path into menu 2017.
    void PreviewImage(TImageFileObject* image, bool showProgress) override;

    // Makes the colour-adjust window (view resource 1225) when there is none,
    // binds its 'clad' to this view, starts its session and opens it.
    void OpenColorAdjustWindow();
    TWindow* GetColorAdjustWindow() const { return fColorAdjustWindow; }
    // For the colour-adjust view: it is going, and with it its window when
    // it is this view's panel (a copy of the panel is not).
    void ColorAdjustViewGone(const TPreviewColorAdjustView* panel);

    bool IsShowingMessage() const { return fShowMessage; }
    const CStr255_AC& GetMessage() const { return fMessage; }

private:
    bool fShowMessage { false };
    CStr255_AC fMessage;
    TWindow* fColorAdjustWindow { nullptr };
    // The window's panel, bound to this view.
    TPreviewColorAdjustView* fColorAdjustPanel { nullptr };
};

// The colour-adjust panel ('clad' of window 1225) bound to a preview view:
// it adjusts the view's preview offscreen with the view's colour settings.
class TPreviewColorAdjustView : public TColorAdjustView {
public:
    TPreviewColorAdjustView() = default;
    TPreviewColorAdjustView(const TPreviewColorAdjustView&) = default;
    // Tells a bound camera preview view that its window is going.
    ~TPreviewColorAdjustView() override;
    TPreviewColorAdjustView* Clone() const override { return new TPreviewColorAdjustView(*this); }

    void SetPreviewImageView(TPreviewImage* view) { fPreviewView = view; }
    TPreviewImage* GetPreviewImageView() const { return fPreviewView; }

    // The view's colour settings, and its preview offscreen itself.
    GWorldPtr GetOffscreenAndColorSettings(myImageColorAdjustInfo* settings) override;
    // A new copy of the view's preview offscreen.
    GWorldPtr GetOriginalImage() override;
    // The view redraws its image with the panel's values.
    void DrawWithNewSettings() override;
    // The view reads its image again.
    void ResetValuesForOffscreen() override;

private:
    TPreviewImage* fPreviewView { nullptr };
};

class TNoHighLightControl : public TControl {
public:
    TNoHighLightControl() = default;
    TNoHighLightControl(const TNoHighLightControl&) = default;
    TNoHighLightControl* Clone() const override { return new TNoHighLightControl(*this); }
};

class TNoHighLightPicture : public TPicture {
public:
    // Picture resource -1 (none) until the view resource gives one.
    TNoHighLightPicture();
    TNoHighLightPicture(const TNoHighLightPicture&) = default;
    TNoHighLightPicture* Clone() const override { return new TNoHighLightPicture(*this); }
};

// Registers the classes above, TColorAdjustView, TRGBValuesView and
// TRGBValuesWindow for view resources.
void RegisterCameraPreviewClasses();
