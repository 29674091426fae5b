/*
 * Opens the colour-adjust sheet for the image a preview window is editing. OpenColorPanel checks a
 * preference, has ImageToEdit choose the image, and then prepares state kept outside this code:
 * the sheet image, myCTM and tmpColorSettings. Defaults go in first and the file's own data
 * afterwards, so a file that cannot be reached leaves the defaults standing. The sheet begins
 * last, once that state is ready.
 */
#include "preview/PreviewColorPanel.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/Messages.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ImageFile.h"
#include "layout/DropViewPlacing.h"
#include "preview/ColorAdjustSheet.h"
#include "preview/TPreviewImage.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileObject.h"

#include "base/CStr255_AC.h"
#include "files/FSRef.h"
#include "files/TFile.h"

#include <vector>

namespace {

void SnapshotCurrentColorValues(myCocoaImageColorAdjustInfo* info)
{
    info->saturation = float(mySaturation);
    info->brightness = float(myBrightness);
    info->contrast = float(myContrast);
    info->red = float(myRedness);
    info->green = float(myGreenness);
    info->blue = float(myBlueness);
    info->sharpness = float(mySharpness);
    info->gamma = float(myGamma);
    info->exposure = float(myExposure);
    info->hue = float(myHue);
}

constexpr IDType kPageViewID = MakeOSType("view");

void NoImageMessage() { DisplayNormalMessage(CStr255_AC::FromUtf8("Please Select an Image to Edit…")); }

// Depth first: a node is added before its own subviews are searched, so images nested inside other
// images are found as well, in subview order.
void CollectImageNodes(TView* view, std::vector<TPreviewImage*>& nodes)
{
    for (TView* sub : view->GetSubViews()) {
        if (auto* node = dynamic_cast<TPreviewImage*>(sub))
            nodes.push_back(node);
        CollectImageNodes(sub, nodes);
    }
}

// The image the panel edits; null after the operator was told there is none.
TImageFileObject* ImageToEdit(const TPreviewImageWindow& window)
{
    TImageFileObject* image = nullptr;
    if (auto* preview = dynamic_cast<TPreviewImage*>(window.FindSubView(kPreviewImageViewID))) {
        image = preview->GetImage();
    } else if (const short mode = window.GetMode(); mode == 3 || mode == 5 || mode == 6) {
        // The page's one image node, else its selected node.
        TView* main = window.GetPreviewMainView(mode);
        // Without a main view or page view the list stays empty and the cast below yields null, so
        // the operator gets the message.
        TView* pageView = main ? main->FindSubView(kPageViewID) : nullptr;
        std::vector<TPreviewImage*> nodes;
        if (pageView)
            CollectImageNodes(pageView, nodes);
        // With two images on the page nodes.size() is 2 and the selected view decides; if that is
        // no TPreviewImage, image stays null.
        if (nodes.size() == 1)
            image = nodes.front()->GetImage();
        else if (auto* page = dynamic_cast<DropPageForLayout*>(pageView))
            if (auto* selected = dynamic_cast<TPreviewImage*>(page->GetSelectedView()))
                image = selected->GetImage();
    }
    if (!image)
        NoImageMessage();
    return image;
}

} // namespace

void OpenColorPanel(TPreviewImageWindow& window)
{
    if (!getMyNewOneUpPrefs()->enableNewColorAdjust) {
        DisplayNormalMessage("Preference NOT Turned ON!");
        return;
    }
    TImageFileObject* image = ImageToEdit(window);
    if (!image)
        return;
    // Without a stored record Cancel puts back the values the sheet opened
    // with, never those of an image edited before.
    SetColorSheetImage(nullptr);
    myCTM = CGAffineTransformIdentity;
    SnapshotCurrentColorValues(&tmpColorSettings);
    if (TFile* file = image->GetFile()) {
        FSSpec imageFile {};
        file->GetFileSpec(imageFile);
        FSRef ref {};
        // When no FSRef can be made the sheet still opens, with the identity transform, no sheet
        // image and the snapshot values.
        if (FSpMakeFSRef(&imageFile, &ref) == noErr) {
            CImageFile imageFile(&ref, 0, 0);
            myCTM = imageFile.GetImageTransform();
            SetColorSheetImage(imageFile.GetCurrentCGImage());
            loadColorAdjustFromFile(file, &tmpColorSettings);
        }
    }
    // Without a controller no sheet appears, although the values above have already been replaced.
    if (GenericUtilityController* controller = GenericUtilityController::controller())
        controller->beginSheetModalForWindow(&window, nullptr, nullptr, nullptr);
}
