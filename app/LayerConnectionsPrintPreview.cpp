#include "app/LayerConnections.h"

#include "app/Vorl2000Application.h"
#include "dropview/ExternalVideoMonitors.h"
#include "dropview/SlideShow.h"
#include "dropview/SlideShowPage.h"
#include "dropview/SlideShowPrefs.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/T_NUPCKViewWindow.h"
#include "editor/CKTemplateGrids.h"
#include "foundation/FreeScreenArea.h"
#include "layout/OverlayFiles.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "layout/TemplateThumbnails.h"
#include "orders/CheckoutDelivery.h"
#include "orders/T_NUP_POSViewWindow.h"
#include "prefs/PackageEntries.h"
#include "preview/CKImagePropertyLoaders.h"
#include "preview/CustomerWebPage.h"
#include "preview/SlideShowSwitch.h"
#include "preview/TPackageButtonView.h"
#include "preview/TPreviewImageWindow.h"
#include "preview/TThumbNailWindow.h"
#include "preview/TThumbnailToolsView.h"
#include "print/EmailHandOff.h"
#include "print/OrderPrintRun.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/PrintPreviewWindows.h"
#include "print/TemplateXmlExport.h"
#include "print/view/NodePages.h"
#include "print/view/TemplatePageDrawing.h"
#include "sittings/CKImagePropertySources.h"
#include "sittings/KeyedCompositePages.h"
#include "sittings/OrderPrintRuns.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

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

// The page the drop view of the preview window's current mode shows, as it
// drew it last (the e-mail companion's composed picture).
GWorldPtr composedPreviewPage()
{
    const TPreviewImageWindow* window = GetPreviewImageWindow();
    TView* main = window ? window->GetPreviewMainView(window->GetMode()) : nullptr;
    auto* drop = main ? dynamic_cast<TDropView*>(main->FindSubView(MakeOSType("view"))) : nullptr;
    return drop ? drop->GetDrawOffscreen() : nullptr;
}

// The preview window's chroma-key page (modes 5 and 6), as the image
// objects of a print page show it.
TDropView* keyModePage()
{
    return dynamic_cast<TDropView*>(getKeyModeDropView());
}

// The chroma-key page the input handler saves keyed composites through:
// its first image node takes each image in turn.
class PreviewKeyedCompositePage : public KeyedCompositePage {
public:
    PreviewKeyedCompositePage(TDropView* page, const FSSpec& templateSpec)
        : fPage(page)
        , fTemplateSpec(templateSpec)
    {
    }
    bool HasImage() const override
    {
        TDropPreviewImage* node = FirstNode();
        return node && node->GetImage();
    }
    CStr255_AC TemplateName() const override { return CStr255_AC(fTemplateSpec.name); }
    GWorldPtr Render(TImageFileObject* image) override
    {
        TDropPreviewImage* node = FirstNode();
        if (!node)
            return nullptr;
        node->LoadImage(image, false);
        node->LoadCKPropertiesFromFile();
        return fPage->Draw4Printing(false, false);
    }

private:
    TDropPreviewImage* FirstNode() const
    {
        return dynamic_cast<TDropPreviewImage*>(fPage->GetFirstViewOfType(MakeOSType("pict")));
    }
    TDropView* fPage;
    FSSpec fTemplateSpec;
};

std::unique_ptr<KeyedCompositePage> keyedCompositePage()
{
    TDropView* page = keyModePage();
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    if (!page || !window)
        return nullptr;
    return std::make_unique<PreviewKeyedCompositePage>(page, window->GetTemplateSpec());
}

GWorldPtr renderKeyModePage(bool preview)
{
    TDropView* page = keyModePage();
    return page ? page->Draw4Printing(preview, false) : nullptr;
}

TLayoutObject* keyModePageAttribute()
{
    TDropView* page = keyModePage();
    return page ? page->AttributeObjectExists() : nullptr;
}

void loadCheckoutTemplate(const FSSpec& templateFile)
{
    if (TPreviewImageWindow* window = GetPreviewImageWindow())
        window->SetNewCKTemplate(templateFile);
}

// The sitting starts the thumbnail tools repeat.
void newPCCardSittingForTools(short choice)
{
    if (TVorl2000Application* application = gVorlApplication())
        application->NewPCCardSitting(choice);
}

void restartSittingForTools()
{
    if (TVorl2000Application* application = gVorlApplication())
        application->StartDirectConnectWithoutCard();
}

void cardCleanUpForTools()
{
    if (TVorl2000Application* application = gVorlApplication())
        application->DeletePCCardAndUnmount();
}

// The image objects print the one-up picture where the preview window shows it.
CPoint_AC previewPlacement(CPoint_AC& imageSize, short& zoom, CStr255_AC& category, CStr255_AC& name)
{
    TPreviewImageWindow* window = GetPreviewImageWindow();
    return window ? window->GetOffsetOfPreviewImage(imageSize, zoom, category, name) : CPoint_AC(0, 0);
}

// A template double-clicked in a template grid goes onto the preview page.
void switchPreviewToCKTemplate(const FSSpec& templateFile)
{
    if (TPreviewImageWindow* window = GetPreviewImageWindow())
        window->SetNewCKTemplate(templateFile);
}

// The customers' monitors stamp the started sitting's date, time and
// folder (else the clock's and the sitting folder's).
void sittingFolderStrings(CStr31_AC& date, CStr31_AC& time, CStr255_AC& folderName)
{
    if (TVorl2000Application* application = gVorlApplication())
        application->GetStartSittingFolderCreationStrings(date, time, folderName, 0);
}

bool slideShowOfMarkedImages()
{
    return getMySlideShowPrefs()->slideShowOfMarkedImages != 0;
}

bool showSlideControlWindow()
{
    return getMySlideShowPrefs()->showSlideControlWindow != 0;
}

} // namespace

void ConnectPrintPreview()
{
    setFloatingWindowsWorkAreas(PreviewWorkAreas);
    ThumbnailToolsServices tools;
    tools.newPCCardSitting = newPCCardSittingForTools;
    tools.startDirectConnectWithoutCard = restartSittingForTools;
    tools.deletePCCardAndUnmount = cardCleanUpForTools;
    setThumbnailToolsServices(tools);
    NodePageServices nodeServices = PrintNodePageServices();
    nodeServices.colourChoice = previewColourChoice;
    setNodePageServices(nodeServices);
    setPreviewWindowForPrintingSource(previewWindowForPrinting);
    setPreviewWindowGoneHandler(forgetPreviewWindow);
    // The package buttons show the packages as they are stored now; a
    // package written on another thread reaches them on the main thread.
    setPackagesChangedHook([] {
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, &ShowCurrentPackages, Qt::QueuedConnection);
    });
    // The order-entry window's new customer starts the preview window's next
    // school customer.
    setNewCustomerSittingStarter([](const CStr255_AC& customer) {
        if (TPreviewImageWindow* preview = GetPreviewImageWindow())
            preview->NewSchoolPhotographySitting(customer);
    });
    setPreviewPlacementSource(previewPlacement);
    setSpecialColorPopupLoadSource(loadingThroughSpecialColorPopup);
    setThumbnailToDropPageHook(LoadIntoSelectedNodesOfPreviewPage);
    // The print request and the preview window print the drag-and-drop page.
    ConnectDropPagePrinting();
    // The capture handlers, the preview views and the print preview show
    // their images on the customers' monitors.
    ConnectExternalVideoMonitors();
    setSittingFolderStringsSource(sittingFolderStrings);
    // The preview window starts and stops the slide show and steps through
    // its images for it.
    setSlideShowSwitch({ startSlideShow, isSlideShowActive, slideShowOfMarkedImages, showSlideControlWindow });
    // The print previews wait for the show and show two pictures on its page.
    setSlideShowPreviewPage({ isSlideShowActive, MakePrintPreviewPage, PrintPreviewPageOffscreen });
    setKeyModePageSource({ renderKeyModePage, keyModePageAttribute });
    // ... and, while the n-up order window is open, each image in its own template.
    ConnectNUpCKOrder();
    setEmailHandOffServices({ composedPreviewPage, jumpToBrowserApp });
    setCheckoutTemplateLoader(loadCheckoutTemplate);
    // New images of a chroma-key sitting take their settings from its template.
    setCKTemplatePropertyLoaders(loadFromTemplateFileNew, loadExclusionMaskDataFromTemplateFileSaveToFS);
    // ... and keyed composites are saved through its chroma-key page.
    setKeyedCompositePageFinder(keyedCompositePage);
    // Templates draw their thumbnails through the print view.
    setTemplatePageDrawer(DrawTemplatePageForThumbnail);
    // ... and the editor's saves write their XML for the processor through the job export.
    setSavedLayoutExporter(ExportSavedLayoutAsXml);
    // The input handler's batch order runs print through a general request.
    setOrderPrintRunMaker(MakeOrderPrintRun);
    // ... and its canvas run for a folder's customers, telling the camera each customer.
    setCanvasPrintRunMaker(MakeCanvasPrintRun);
    setCurrentStudentSetter(SetCameraFaceStudent);
    setCKTemplateSwitcher(switchPreviewToCKTemplate);
}
