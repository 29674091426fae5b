#include "app/LayerConnections.h"

#include "app/Vorl2000Application.h"
#include "capture/TCameraHandler.h"
#include "capture/TDummyCameraHandler.h"
#include "editor/TDesignWindow.h"
#include "layout/OverlayFiles.h"
#include "print/PrintPreviewWindows.h"
#include "print/TGeneralPrintHandler.h"
#include "print/TPrintPreviewWindow.h"
#include "sittings/CanvasBeingPrinted.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/PicturePreviews.h"
#include "sittings/SittingCamera.h"
#include "sittings/TStartSittingHandler.h"

namespace {

// The camera face for the input type, as the sitting's handlers see it.
TSittingCamera* currentSittingCamera()
{
    return getCurrentCameraHandler();
}

bool makeSittingFolder(short& status)
{
    TVorl2000Application* application = gVorlApplication();
    if (!application)
        return false;
    status = application->CreateCustomFolder();
    return true;
}

bool makeSittingSubFolders(FSSpec& sittingFolder)
{
    TVorl2000Application* application = gVorlApplication();
    if (!application)
        return false;
    application->CreateAllInFolders(sittingFolder);
    return true;
}

// Nothing when there is no application (a plain framework application).
void cleanUpCard()
{
    if (TVorl2000Application* application = gVorlApplication())
        application->DeletePCCardAndUnmount();
}

bool canvasBeingPrinted(CStr255_AC& name)
{
    if (!gCurrentPrintHandler)
        return false;
    name = CStr255_AC(gCurrentPrintHandler->GetCanvasBeingPrinted()->name);
    return true;
}

// The spooler selector of the canvas being printed, for the graphics copies.
short overlaySpoolerSelector()
{
    if (!gCurrentPrintHandler)
        return 0;
    return gCurrentPrintHandler->GetCanvasBeingPrinted()->templateInfo.spoolerFolder;
}

TWindow* utilitiesWindow()
{
    return gUtilitiesWindow;
}

} // namespace

void ConnectSittingsCaptureLayoutEditor()
{
    setSittingCameraSource(currentSittingCamera);
    setSittingFolderMakers(makeSittingFolder, makeSittingSubFolders);
    setCanvasBeingPrintedSource(canvasBeingPrinted);
    setOverlaySpoolerSelectorSource(overlaySpoolerSelector);
    setPicturePreviewShowers(DoPrintPreview, DoPrintPreviewNew);
    setCardCleanUp(cleanUpCard);
    setUtilitiesWindowSource(utilitiesWindow);
}
