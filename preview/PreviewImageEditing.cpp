// The preview view's edit tool window.

#include "preview/TPreviewImage.h"

#include "foundation/Messages.h"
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
// The buttons that apply one image's settings to all images.
constexpr IDType kApplyButtons[] = { MakeOSType("apac"), MakeOSType("apmc"), MakeOSType("apsz") };

} // namespace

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
    // Applying one image's settings to all images waits for the file
    // handler's batch step: the buttons stay off until it exists.
    for (IDType id : kApplyButtons)
        if (TView* button = window->FindSubView(id))
            button->ViewEnable(false, true);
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

void ForgetViewInEditToolWindows(TPreviewImage* view)
{
    for (IDType id : { kEditToolWindowID, MakeOSType("natw"), MakeOSType("shzo") })
        if (auto* tools = dynamic_cast<PreviewEditToolWindow*>(FindWindowWithIdentifier(id)))
            tools->ForgetView(view);
}
