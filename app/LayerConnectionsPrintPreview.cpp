#include "app/LayerConnections.h"

#include "app/Vorl2000Application.h"
#include "dropview/TDropView.h"
#include "layout/OverlayFiles.h"
#include "preview/TPreviewImageWindow.h"
#include "preview/TThumbNailWindow.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/view/NodePages.h"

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

// The preview window's colour popup ('sepi'), 0 without the window.
short previewColourChoice()
{
    const TPreviewImageWindow* window = GetPreviewImageWindow();
    return window ? window->GetSpecialColorItem() : 0;
}

} // namespace

void ConnectPrintPreview()
{
    NodePageServices nodeServices = PrintNodePageServices();
    nodeServices.colourChoice = previewColourChoice;
    setNodePageServices(nodeServices);
    setPreviewWindowForPrintingSource(previewWindowForPrinting);
    setPreviewWindowGoneHandler(forgetPreviewWindow);
    setSpecialColorPopupLoadSource(loadingThroughSpecialColorPopup);
    setThumbnailToDropPageHook(LoadIntoSelectedNodesOfPreviewPage);
}
