// The preview view's edit tool window.

#include "preview/TPreviewImage.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/Messages.h"
#include "prefs/InputPrefs.h"
#include "sittings/TVORLFileHandler.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "preview/PreviewEditTools.h"
#include "system/Log.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

namespace {

constexpr IDType kAngleViewID = MakeOSType("anvw");
constexpr IDType kColorFilterViewID = MakeOSType("civw");
constexpr IDType kModePopupID = MakeOSType("pmod");
constexpr IDType kApplyShiftZoomButton = MakeOSType("apsz");
constexpr IDType kApplyColorToAllButton = MakeOSType("apac");
constexpr IDType kApplyColorToMarkedButton = MakeOSType("apmc");

} // namespace

// Opens or reuses the edit tool window and binds it to this view. A window found by its identifier
// is reused, so the owner calls below also hand over a window that last served another view. The
// cast comes before any change to the window: one with the right identifier but another class is
// logged and left as it was.
void TPreviewImage::StartEdit()
{
    if (!fPreviewOffscreen) {
        DisplayNormalMessage("Please select an image to edit first");
        return;
    }
    TWindow* window = FindWindowWithIdentifier(kEditToolWindowID);
    if (!window) {
        try {
            window = NewTemplateWindow(kEditToolWindowResource, nullptr);
        } catch (const std::exception& error) {
            NSLog("The edit tool window could not be made: %s", error.what());
            return;
        }
    }
    auto* tools = dynamic_cast<PreviewEditToolWindow*>(window);
    if (!tools) {
        NSLog("Window 'ckto' is no edit tool window");
        return;
    }
    if (TView* angle = window->FindSubView(kAngleViewID)) {
        angle->Locate(500, 500, false);
        angle->Show(false, false);
    }
    // The settings travel with the image files only while their records are
    // read and written.
    EnableApplyToImagesButtons(window, getMyInputPrefs()->autoLoadImageProperties != 0);
    // The tool window and its color filter view each get their own reference to this view, and
    // both are set anew on every call. The tool windows give the view up again through
    // ForgetViewInEditToolWindows.
    tools->SetDropView(GetWindow(), false);
    tools->SetOwnerView(this);
    if (auto* filters = dynamic_cast<TCIFilterColorAdjustView*>(window->FindSubView(kColorFilterViewID)))
        filters->SetOwnerView(this);
    window->Open();
    window->Select();
    fEditing = true;
    if (TWindow* own = GetWindow())
        if (TView* modes = own->FindSubView(kModePopupID))
            modes->Show(false, true);
}

// Counterpart of the owner calls in StartEdit, for the edit tool window and two others. A window
// that is not found gives null, which the cast passes on, so the view is forgotten only where a
// tool window exists.
void ForgetViewInEditToolWindows(TPreviewImage* view)
{
    for (IDType id : { kEditToolWindowID, MakeOSType("natw"), MakeOSType("shzo") })
        if (auto* tools = dynamic_cast<PreviewEditToolWindow*>(FindWindowWithIdentifier(id)))
            tools->ForgetView(view);
}

// Switches the same three buttons that ApplyEditedSettingsToImages answers to; a button added to
// one list belongs in the other too.
void EnableApplyToImagesButtons(TView* window, bool enable)
{
    if (!window)
        return;
    for (IDType id : { kApplyColorToAllButton, kApplyColorToMarkedButton, kApplyShiftZoomButton })
        EnableControl(window->FindSubView(id), enable);
}

// The result says whether the button is one of the three, not whether anything was applied:
// without a view, an input handler or an image it is still true.
bool ApplyEditedSettingsToImages(TPreviewImage* view, IDType button)
{
    if (button != kApplyShiftZoomButton && button != kApplyColorToAllButton && button != kApplyColorToMarkedButton)
        return false;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!view || !handler)
        return true;
    // The handler is given only the image, so the view's current edits must be stored in it first;
    // otherwise the other images would get the settings from before the edit.
    view->SaveAllSettingsToImage();
    TImageFileObject* image = view->GetImage();
    if (!image)
        return true;
    // The two color buttons share one call and differ in its last argument: 'apmc' passes true for
    // the marked images, 'apac' passes false.
    if (button == kApplyShiftZoomButton)
        handler->ApplyShiftZoomSettingsToAllImages(image);
    else
        handler->ApplyColorAdjustSettingsToAllImages(image, button == kApplyColorToMarkedButton);
    return true;
}
