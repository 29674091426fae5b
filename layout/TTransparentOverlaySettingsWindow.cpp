/*
 * Swaps the overlay's graphic for the chosen file.
 */
#include "layout/TTransparentOverlaySettingsWindow.h"

#include "layout/TTransparentOverlayObject.h"

#include "foundation/FileIdentity.h"

void TTransparentOverlaySettingsWindow::ReplaceGraphic()
{
    // The same file is read again when no image is held, so a failed read gets another try.
    if (compareFSSpec(fChosenFile, fOverlayObject->fGraphicFile) && fOverlayObject->fImage)
        return;
    fOverlayObject->fGraphicFile = fChosenFile;
    fOverlayObject->fCategory = fChosenCategory;
    fOverlayObject->ReleaseImage();
    if (fOverlayObject->GetCGimageRef())
        SetBoundsFromView(ViewBounds());
}
