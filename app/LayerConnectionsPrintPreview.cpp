#include "app/LayerConnections.h"

#include "app/Vorl2000Application.h"
#include "layout/OverlayFiles.h"
#include "preview/TPreviewImageWindow.h"
#include "print/PreviewWindowForPrinting.h"

namespace {

PreviewWindowForPrinting* previewWindowForPrinting()
{
    return GetPreviewImageWindow();
}

// The application forgets its preview window as the window goes.
void forgetPreviewWindow(TPreviewImageWindow* window)
{
    if (TVorl2000Application* application = gVorlApplication(); application && application->fPreviewWindow == window)
        application->fPreviewWindow = nullptr;
}

bool loadingThroughSpecialColorPopup()
{
    return gLoadThroughSpecialColorPopup;
}

} // namespace

void ConnectPrintPreview()
{
    setPreviewWindowForPrintingSource(previewWindowForPrinting);
    setPreviewWindowGoneHandler(forgetPreviewWindow);
    setSpecialColorPopupLoadSource(loadingThroughSpecialColorPopup);
}
