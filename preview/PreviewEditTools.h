#pragma once
// The edit tool window of a preview view: the floating palette 'ckto' (view
// resource 2135) with zoom, shift, rotation, colour and keying tools. Its
// class lives with the drag-and-drop page; the preview view reaches it
// through this interface.

#include "framework/View.h"

class TPreviewImage;

inline constexpr IDType kEditToolWindowID = MakeOSType("ckto");
inline constexpr short kEditToolWindowResource = 2135;

class PreviewEditToolWindow {
public:
    virtual ~PreviewEditToolWindow() = default;
    // The page (or window) whose views are edited, and whether the edited
    // view is a keyed node.
    virtual void SetDropView(TView* dropView, bool isChromaKeyNode) = 0;
    // The view the tools work on.
    virtual void SetOwnerView(TPreviewImage* node) = 0;
    // `view` goes: the tools let go of it (and of what they took from it).
    virtual void ForgetView(TPreviewImage* view) = 0;
    // The settings of the edited view go into its image file; a window that
    // edits nothing of the file saves nothing.
    virtual void SaveSettings() { }
};

// Every open edit tool window ('ckto', 'natw', and the shift-and-zoom
// window 'shzo') lets go of `view`.
void ForgetViewInEditToolWindows(TPreviewImage* view);

// The buttons of the edit tool windows that copy the edited image's
// settings to the other images of the sitting: 'apsz' (shift and zoom),
// 'apac' (colour, to all images) and 'apmc' (colour, to the marked ones).
// Enables and undims them, or disables and dims them, where `window` has them.
void EnableApplyToImagesButtons(TView* window, bool enable);
// For one of those buttons: `view` saves all its settings into its image,
// then the input handler copies that image's settings to the images. False
// (nothing done) for any other button; true for them, also without a view
// or image.
bool ApplyEditedSettingsToImages(TPreviewImage* view, IDType button);
