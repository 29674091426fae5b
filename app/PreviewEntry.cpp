// The application's way into the preview window.

#include "app/Vorl2000Application.h"

#include "foundation/Messages.h"
#include "preview/TPreviewImageWindow.h"

#include "base/MacException_AC.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

bool TVorl2000Application::DoCreatePreviewImageWindow(short count)
{
    if (count < 0 || !fMainWindow || fPreviewWindow || FindWindowWithIdentifier(kPreviewWindowIdentifier))
        return false;
    fMainWindow->Show(false, false);
    SetupGlobal4WindowSizes();
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kPreviewWindowViewID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The preview window (view %d) cannot be built: %s", kPreviewWindowViewID, e.what());
    }
    auto* preview = dynamic_cast<TPreviewImageWindow*>(window);
    if (!preview) {
        if (window)
            window->Close();
        DisplayNormalMessage(" Error in Trying to Create PreviewImageWindow!");
        fMainWindow->Show(true, true);
        return false;
    }
    fPreviewWindow = preview;
    preview->SetNextHandler(this);
    preview->Open();
    preview->BecomeTarget();
    preview->SetNumberOfFiles(count);
    return true;
}
