// The preview window's printing: which image a canvas prints, the print
// commands of the toolbar and the menus, the package dialog, package mode and
// the special packages printed around the change of customer. Each request
// builds its own TGeneralPrintHandler, runs it once and lets it go.
//
// The drag-and-drop page (modes 3, 5 and 6) goes with the window's prints
// and renders itself in mode 3. In mode 6 the node being edited is selected
// and bound to its tool window again after a print; with the multiple
// chroma-key print mode a package prints once per template of the current
// chroma-key category.

#include "preview/TPreviewImageWindow.h"

#include "preview/PreviewEditTools.h"
#include "preview/PreviewNotifications.h"
#include "preview/PreviewPrinting.h"

#include "foundation/CompanionApps.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPreviewImage.h"
#include "preview/TPrintToolbarWindow.h"
#include "preview/CKTemplatesFromFileNames.h"
#include "preview/PreviewPageControls.h"
#include "preview/TThumbNailWindow.h"

#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "prefs/AppMode.h"
#include "foundation/EventPolling.h"
#include "foundation/MenuHelpers.h"
#include "foundation/Messages.h"
#include "prefs/Advanced2Prefs.h"
#include "printers/PackageStore.h"
#include "print/DropPageServices.h"
#include "print/PackageWindows.h"
#include "print/TGeneralPrintHandler.h"
#include "layout/CKTemplateCategories.h"
#include "layout/DropViewPlacing.h"
#include "orders/SessionPrint.h"
#include "print/queue/PrintQueue.h"
#include "print/handlers/TVorlPrintHandler.h"
#include "print/system/TNamedStdPrintHandler.h"
#include "print/system/TRedirectedPrintHandler.h"
#include "print/TPrintPreviewWindow.h"
#include "foundation/ProgressIndicator.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/ImageIdentity.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"

#include "base/MacException_AC.h"
#include "files/CFSSpec_AC.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <memory>
#include <vector>

bool gCurrentlyRecording = false;

namespace {

constexpr short kPrintMenu = 2003;
constexpr short kPackageDialogView = 1385;
constexpr short kSpecialPackageOnReturnAlert = 1091;
constexpr short kSpecialPackageBeforeNextAlert = 1092;
constexpr IDType kPackageChoiceID = MakeOSType("pcsl");
constexpr IDType kPrintButtonID = MakeOSType("prnt");
constexpr IDType kSpoolerButtonID = MakeOSType("splr");
constexpr IDType kToolWindowID = MakeOSType("ckto");
constexpr short kSystemPrintViewResource = 1009;
constexpr short kSystemPrintViewPosition = 3000; // outside the visible area

bool SittingHasImages()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->GetFileList() && handler->GetFileList()->GetSize() > 0;
}

bool SittingStarted()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->IsStartSitting();
}

bool HasMarkedImage()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list)
        return false;
    for (long i = 1; i <= list->GetSize(); ++i)
        if (const TImageFileObject* image = list->GetImage(i); image && image->IsImageMarked())
            return true;
    return false;
}

// A package that prints something: at least one item or a name that is not
// blank.
bool PackageHasContent(short number)
{
    tPrintPackage package {};
    if (!GetPackage(number, &package))
        return false;
    if (package.numOfItems > 0)
        return true;
    const std::string name = GetMyPackageName(number).ToUtf8();
    return name.find_first_not_of(" \t\r\n") != std::string::npos;
}

// The drag-and-drop page of the window's main view for `mode`, else null.
TView* DropPageViewOf(const TPreviewImageWindow& window, short mode)
{
    TView* main = window.GetPreviewMainView(mode);
    return main ? main->FindSubView(MakeOSType("view")) : nullptr;
}

// The view being edited, remembered before a print closes the tool windows.
TView* EditedView()
{
    return gApplication ? dynamic_cast<TView*>(gApplication->GetTarget()) : nullptr;
}

// Mode 6 after a print: the node that was being edited, when it is still a
// node of the page and shows an image, is selected anew (in full), made the
// target and bound to its tool window again.
void ReselectEditedNode(const TPreviewImageWindow& window, TView* edited)
{
    TView* page = DropPageViewOf(window, 6);
    if (!page || !edited || edited->GetIdentifier() != MakeOSType("pict"))
        return;
    const std::vector<TView*>& nodes = page->GetSubViews();
    if (std::find(nodes.begin(), nodes.end(), edited) == nodes.end())
        return;
    auto* node = dynamic_cast<DropNodeForLayout*>(edited);
    auto* preview = dynamic_cast<TPreviewImage*>(edited);
    if (!node || !preview || node->GetImageToPrint() < 1)
        return;
    node->SetSelected(false);
    edited->BecomeTarget();
    node->SetSelected(true);
    preview->StartEdit();
}

// Runs one package request (what the special packages print).
short PrintOnePackage(short number)
{
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Package, true, false);
    request.SetPackageNumberToPrint(number);
    return request.Print();
}

} // namespace

// ---- Image queries ----------------------------------------------------------------------------

short TPreviewImageWindow::GetImageToPrint(const tNewCanvasSizesVersion14* canvas) const
{
    if (canvas && canvas->templateInfo.templateMode1 != 1)
        return 1;
    return GetImageToPrint(true);
}

short TPreviewImageWindow::GetCurrentImage() const
{
    switch (fMode) {
    case 1:
    case 2:
    case 4: return GetImageToPrint(true);
    case 5:
    case 6:
        // While the session prints, the page's only image node answers.
        if (gSessionPrinting)
            if (const short image = GetCurrentImageToPrint(); image > 0)
                return image;
        return 1;
    default: return 1;
    }
}

short TPreviewImageWindow::GetCurrentImageToPrint() const
{
    const TPreviewImage* node = PageSingleNode();
    const short image = node ? node->GetImageToPrint() : short(-1);
    return image > 0 ? image : short(-1);
}

GWorldPtr TPreviewImageWindow::GetPrintOffscreen(bool saveToFile, bool flag, bool chooser)
{
    const short printerType = chooser ? kChooserPrinterType : getMyPrinterType();
    tNewCanvasSizesVersion14* canvas = chooser ? getChooserCanvas() : getCurrentCanvas();
    if (!canvas) {
        NSLog("GetPrintOffscreen: there is no current canvas");
        return nullptr;
    }
    PrintHandlerScope handler(printerType, canvas);
    if (!handler.Get())
        return nullptr;
    handler.Get()->SetSaveToFile(saveToFile);
    if (fMode == 3) {
        // The free page renders itself.
        TDropView* page = AsDropPageForPrinting(DropPageViewOf(*this, fMode));
        return page ? RenderDropPage(page, flag, saveToFile) : nullptr;
    }
    short image = GetImageToPrint(false);
    if (image <= 0)
        image = 1;
    return handler.Get()->PrepareForPrint(image, flag);
}

// ---- Requests -----------------------------------------------------------------------------------

void TPreviewImageWindow::CloseToolWindows()
{
    // Each shown tool window is finished as if the operator pressed its Done.
    for (IDType id : { MakeOSType("shzo"), MakeOSType("ouol"), MakeOSType("horo") }) {
        TWindow* tool = FindWindowWithIdentifier(id);
        if (!tool || !tool->IsShown())
            continue;
        if (TView* done = tool->FindSubView(MakeOSType("done")))
            tool->DoEvent(mButtonHit, done, nullptr);
        myApplicationPollEvent();
    }
    if (TWindow* tools = FindWindowWithIdentifier(kToolWindowID); tools && tools->IsShown()) {
        if (auto* editing = dynamic_cast<PreviewEditToolWindow*>(tools))
            editing->SaveSettings();
        tools->Close();
    }
}

void TPreviewImageWindow::Print(short mode, bool preview, bool saveToFile, bool background, bool priority)
{
    TView* edited = EditedView();
    CloseToolWindows();
    SaveCurrentImageSettings();
    if (!saveToFile && fPrintPackageMode) {
        PrintPackage(getMyPreviewPrefs()->currentPackage, background, preview, priority);
        return;
    }
    TView* pageView = mode == 3 || mode == 5 || mode == 6 ? DropPageViewOf(*this, mode) : nullptr;
    PrintOutcome outcome = PrintOutcome::Failed;
    {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, background, priority);
        request.SetCanvasToPrint(getCurrentCanvas(), gPrinterType);
        request.SetSaveToFile(saveToFile);
        request.SetPrintPreview(preview);
        // After PrintWhat, which lets go of any page.
        request.SetDragAndDropView(AsDropPageForPrinting(pageView));
        request.Print();
        outcome = request.Outcome();
    }
    if (mode == 6)
        ReselectEditedNode(*this, edited);
    // A printed free page is emptied as the preferences ask.
    DropPageForLayout* page = mode == 3 ? AsDropPage(pageView) : nullptr;
    if (!page || outcome != PrintOutcome::Done || preview)
        return;
    const bool pointerTool = page->GetCurrentTool() == MakeOSType("mous");
    const bool autoRemove = getMyPrintingPrefs()->autoRemoveAfterPrinting != 0;
    if (getMyPreviewPrefs()->clearTemplateAfterPrinting && !autoRemove && gPrinterType != kChooserPrinterType
        && pointerTool)
        page->ResetTemplate();
    if (autoRemove)
        ClearDropPage(AsDropPageForPrinting(pageView), pointerTool);
}

short TPreviewImageWindow::PrintPackage(short package, bool background, bool preview, bool priority)
{
    if (GetNumberOfPackages() == 0) {
        DisplayNormalMessage("No packages exist; please create a package first...");
        return -1;
    }
    TView* edited = EditedView();
    CloseToolWindows();
    IDType printCode = background ? kSpoolerButtonID : kPrintButtonID;

    // The picture of a page that shows exactly one is marked processed once
    // its package printed; it is known by its file, which printing may
    // move in the list or take out of it.
    tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    FSSpec processedFile {};
    if (!advanced->doNewStuff && !advanced->wexoStuff) {
        const short image = GetCurrentImageToPrint();
        TVORLFileHandler* handler = getCurrentInputHandler();
        if (TImageFileList* list = handler ? handler->GetFileList() : nullptr)
            processedFile = list->FileOfImage(image);
    }

    if (package == 0) {
        TWindow* dialog = nullptr;
        try {
            dialog = NewTemplateWindow(kPackageDialogView, nullptr);
        } catch (const CMacException_AC& e) {
            NSLog("PrintPackage: the package dialog %d cannot be built: %s", kPackageDialogView, e.what());
        }
        if (!dialog)
            return -1;
        // The list shows the packages as they are now, row 1 selected.
        printCode = dialog->PoseModally();
        if (auto* choice = dynamic_cast<TPackageListView*>(dialog->FindSubView(kPackageChoiceID)))
            package = choice->GetSelectedRow();
        dialog->Close();
        myApplicationPollEvent();
        myApplicationPollEvent();
        // Only the two print buttons print: a cancel or any other way out of
        // the dialog prints nothing.
        if (printCode != kPrintButtonID && printCode != kSpoolerButtonID)
            return -1;
        if (package < 1) {
            NSLog("PrintPackage: no package is selected in the package dialog");
            return -1;
        }
    }

    // One template in the category: one print, whatever the multiple
    // chroma-key print mode says.
    const std::unique_ptr<CKTemplateList> templates = getCKTemplatesForCategory(CStr255_AC(myCKCategory));
    const SInt16 savedMultipleMode = advanced->enableMutipleCKPrintMode;
    if (templates->GetSize() == 1)
        advanced->enableMutipleCKPrintMode = 0;

    const bool keyMode = fMode == 5 || fMode == 6;
    TDropView* const page = keyMode ? AsDropPageForPrinting(DropPageViewOf(*this, fMode)) : nullptr;
    short result = 0;
    // The package counts as printed only when every request for it was made.
    bool done = true;
    if (advanced->enableMutipleCKPrintMode && keyMode && templates->GetSize() > 1 && !preview) {
        // A print per template of the category, each on its own; the first
        // that was not made is the answer, and the prints stop there: its
        // failure was told once, and the package is printed again whole.
        const bool valid = validatePackageOnly(package) == 1;
        if (!valid) {
            done = false;
            result = -1;
        }
        for (long i = 1; valid && done && i <= templates->GetSize(); ++i) {
            TFile* file = templates->FileAt(i);
            if (!file)
                continue;
            FSSpec templateFile {};
            file->GetFileSpec(templateFile);
            TGeneralPrintHandler request;
            request.PrintWhat(cPrint_Package, background, priority);
            request.SetImageNumberToPrint(GetCurrentImageToPrint());
            request.SetPackageNumberToPrint(package);
            request.SetCKTemplateToPrint(templateFile);
            request.SetDragAndDropView(page);
            const short printed = request.Print();
            if (done && request.Outcome() != PrintOutcome::Done) {
                done = false;
                result = printed != 0 ? printed : -1;
            }
        }
    } else if (getMyPrintServerPrefs()->writeXmlJobFiles && !preview) {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Package, background, priority);
        request.SetPackageNumberToPrint(package);
        request.SetDragAndDropView(page);
        result = request.Print();
        done = request.Outcome() == PrintOutcome::Done;
    } else {
        if (fMode == 1 || fMode == 4)
            SetColorAdjustSettings();
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Package, background, priority);
        request.SetPrintPreview(preview);
        request.SetPackageNumberToPrint(package);
        if (gSessionPrinting)
            request.SetImageNumberToPrint(GetCurrentImage());
        request.SetDragAndDropView(page);
        result = request.Print();
        done = request.Outcome() == PrintOutcome::Done;
    }
    advanced->enableMutipleCKPrintMode = savedMultipleMode;

    // A package that was not made leaves the picture as it was: not marked
    // processed, and the page stays on it.
    if (done && NamesAnImage(processedFile))
        updateProcessFile(1, FSSpecToNSStringPath(processedFile));
    if (done && PackageHasContent(package) && !SittingStarted() && advanced->advanceToNextUnprocessed)
        LoadNextImage();
    // A production station reports the printed job and takes the next.
    if (done && result == 0 && advanced->doNewStuff && !SittingStarted()) {
        if (fHoldJobReport) {
            fJobPrinted = true;
        } else {
            SendToServerForProductionStation();
            DoNewPageUpStuffForProductionStation();
        }
    }
    if (advanced->wexoStuff) {
        SendNotification(0, CStr255_AC());
        makeFrontProcess(CStr255_AC("Vorl-Browser").Data());
    }
    if (fMode == 6)
        ReselectEditedNode(*this, edited);
    return result;
}

void TPreviewImageWindow::LoadNextImage()
{
    DropPageForLayout* page = GetDropPage(fMode);
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!page || !list) {
        NSLog("LoadNextImage: no drag-and-drop page in mode %d", fMode);
        return;
    }
    // The search starts after the image the page shows, which is no longer
    // being worked on here.
    long i = 0;
    if (TPreviewImage* single = SinglePictureNode(*page); single && single->GetImage()) {
        i = list->IndexOfImage(single->GetImage());
        if (TFile* file = single->GetImage()->GetFile())
            unmarkFileIfInProcessButNotComposed(file->GetFileSpec());
    }
    ++i;
    if (i > list->GetSize())
        handler->AddFilesFromCurrentFolderUnprocessedOnly();
    // A companion may keep adding files: each batch the folder brings is
    // searched once, in this loop.
    while (i <= list->GetSize()) {
        TImageFileObject* image = list->GetImage(i);
        if (!image) {
            NSLog("LoadNextImage: image %ld is missing", i);
            break;
        }
        const QString path = image->GetPosixPath();
        if (!path.isEmpty() && !processedPhotoFile(1, path))
            break;
        if (++i > list->GetSize()) {
            NSLog("LoadNextImage: every image up to %ld is processed", i - 1);
            const long before = list->GetSize();
            if (!handler->AddFilesFromCurrentFolderUnprocessedOnly() || list->GetSize() == before)
                break;
        }
    }
    if (i < 1 || i > list->GetSize()) {
        SysBeep(1);
        return;
    }
    TImageFileObject* image = list->GetImage(i);
    if (!loadNewTemplateIfNecessary(image, false)) {
        TPreviewImage* node = SinglePictureNode(*page);
        if (!node)
            node = dynamic_cast<TPreviewImage*>(page->GetFirstViewOfType(kDropImageNodeID));
        if (node)
            node->LoadImage(image, false);
        else
            NSLog("LoadNextImage: the page has no picture node");
    }
    // Next Page goes on from the image shown, not from the page last filled.
    if (DropPageForLayout* shown = GetDropPage(fMode))
        shown->SetPageOfImage(i);
    if (auto* thumbnails = dynamic_cast<TThumbNailWindow*>(fThumbnailWindow))
        if (TN_UPThumbNailView* strip = thumbnails->GetStrip())
            strip->JumpTo(i);
    markAsInProcess(image->GetPosixPath());
}

void TPreviewImageWindow::ChoosePrintOption(long command)
{
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    const SInt16 savedResolution = prefs->highResolutionPreview;
    const bool background = getMyPrintServerPrefs()->enableBackgroundPrinting != 0;
    switch (command) {
    case 1170: Print(fMode, false, false, background, false); break;
    case 1171: Print(fMode, false, false, true, false); break;
    case 1172: Print(fMode, false, false, true, true); break;
    case 1174:
        if (fMode != 3)
            if (TPrintQueueWindow* queue = GetOrMakePrintQueueWindow())
                queue->AddItem(GetImageToPrint(false));
        break;
    case 1176:
        prefs->highResolutionPreview = 0;
        Print(fMode, true, false, false, false);
        break;
    case 1177:
        prefs->highResolutionPreview = 1;
        Print(fMode, true, false, false, false);
        break;
    case 1178: Print(fMode, false, true, false, false); break;
    default: break; // 1173, 1175 and others: nothing
    }
    getMyPreviewPrefs()->highResolutionPreview = savedResolution;
}

// ---- The system printer ----------------------------------------------------------------------------

void TPreviewImageWindow::AttachAPrintHandler()
{
    TView* printView = nullptr;
    try {
        printView = DoCreateViews(nullptr, this, kSystemPrintViewResource);
    } catch (const CMacException_AC& e) {
        NSLog("AttachAPrintHandler: the print view %d cannot be built: %s", kSystemPrintViewResource, e.what());
    }
    if (!printView)
        return;
    printView->Locate(kSystemPrintViewPosition, kSystemPrintViewPosition, false);
    fPrintView = printView;
    fNamedPrintHandler = new TNamedStdPrintHandler(fPrintView); // the view owns it
    fNamedPrintHandler->InstallMargins(Rect { 0, 0, 0, 0 }, true);
    fNamedPrintHandler->SetImageWindow(this);
    fRedirectedPrintHandler = new TRedirectedPrintHandler(this); // the window owns it
    fRedirectedPrintHandler->SetViewToPrint(fPrintView);
}

bool TPreviewImageWindow::DoChooserPrint(bool preview, bool saveToFile, long command)
{
    tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!canvas) {
        DisplayNormalMessage("DoChooserPrint: Nil getCurrentCanvas Ptr!");
        return false;
    }
    setChooserCanvas(canvas);

    if (!preview && !saveToFile) {
        if (!fRedirectedPrintHandler) {
            NSLog("DoChooserPrint: the window has no system printer's view; nothing printed");
            DisplayNormalMessage("The system printer cannot print: the preview window has no print view. Nothing "
                                 "was printed.");
            return false;
        }
        BecomeTarget();
        // The page printed when the system printer's handler made a print.
        const unsigned long before = SystemPrintsMade();
        fRedirectedPrintHandler->DoMenuCommand(command);
        return SystemPrintsMade() != before;
    }

    bool made = false;
    {
        PrintHandlerScope handler(getMyPrinterType(), canvas);
        if (handler.Get()) {
            handler.Get()->SetSaveToFile(true);
            if (saveToFile) {
                CFSSpec_AC destination;
                if (handler.Get()->CanPrintToFile(&destination))
                    if (GWorldPtr page = GetPrintOffscreen(true, false, false)) {
                        handler.Get()->PrintToFile(page, destination); // takes the page
                        made = true;
                    }
            } else if (GWorldPtr page = GetPrintOffscreen(false, true, false)) {
                DoPrintPreview(page, true, CStr255_AC(""), nullptr); // takes the page
                made = true;
            }
        }
    }
    if (gProgressIndicator)
        gProgressIndicator->Stop();
    return made;
}

short TPreviewImageWindow::PrintThisPackageForAllImages(bool markedOnly)
{
    if (markedOnly && !HasMarkedImage()) {
        DisplayNormalMessage("Please mark at least one image!");
        return 0;
    }
    TGeneralPrintHandler request;
    request.PrintWhat(markedOnly ? cPrint_PackageForMarkedImages : cPrint_PackageForAllImages, true, false);
    request.SetPrintPreview(false);
    request.SetPackageNumberToPrint(getMyPreviewPrefs()->currentPackage);
    if (fMode == 5 || fMode == 6)
        request.SetDragAndDropView(AsDropPageForPrinting(DropPageViewOf(*this, fMode)));
    request.Print();
    return 0;
}

// ---- Package mode --------------------------------------------------------------------------------

void TPreviewImageWindow::SetPrintPackageMode(bool on)
{
    if (on == fPrintPackageMode)
        return;
    if (on) {
        SetMenuItemState(kPrintMenu, 8, false);
        SetMenuItemState(kPrintMenu, 12, false);
        if (auto* packages = fPrintToolbar ? dynamic_cast<TPopup*>(fPrintToolbar->FindSubView(kToolbarPackagePopupID)) : nullptr) {
            tPreviewPrefStruct* prefs = getMyPreviewPrefs();
            if (prefs->currentPackage > GetNumberOfPackages())
                prefs->currentPackage = 1;
            packages->SetCurrentItem(prefs->currentPackage, true);
        }
    } else {
        if (fMode != 3)
            SetMenuItemState(kPrintMenu, 8, true);
        SetMenuItemState(kPrintMenu, 12, true);
    }
    fPrintPackageMode = on;
    gStartAsPrintPackage = on ? 1 : 0;
}

void TPreviewImageWindow::SetPrintPackageModeManual(bool on)
{
    if (!fPrintToolbar)
        return;
    if (fMode == 3)
        on = false;
    if (auto* choice = dynamic_cast<TPopup*>(fPrintToolbar->FindSubView(kToolbarPrintChoiceID)))
        choice->SetCurrentItem(on ? 2 : 1, true);
    SetPrintPackageMode(on);
}

// ---- Special packages ----------------------------------------------------------------------------

bool TPreviewImageWindow::ReadyToExit()
{
    if (!gCurrentlyRecording)
        return true;
    DisplayNormalMessage("Please stop the recording before moving on to next customer...");
    return false;
}

bool TPreviewImageWindow::PrintSpecialPackage()
{
    const tBarcodeAppPrefs* barcode = getMyBarcodeAppPrefs();
    if (!SittingHasImages() || !barcode->printSpecialPackageOnReturnToMain
        || MacAppAlert(kSpecialPackageOnReturnAlert, nullptr, 2) != 1)
        return true;
    const short number = barcode->specialPackageNumber;
    if (validatePackage(number, 1) != 1)
        return false;
    IsSpecialReturnToMainPrinting = true;
    PrintOnePackage(number);
    IsSpecialReturnToMainPrinting = false;
    return true;
}

bool TPreviewImageWindow::PrintSpecialPackage2()
{
    const tInputPrefs* input = getMyInputPrefs();
    if (!input->enableCustomerOrderMode || input->alwaysShowAllCustomers || !SittingHasImages())
        return true;
    const tBarcodeAppPrefs* barcode = getMyBarcodeAppPrefs();
    if (!barcode->printSpecialPackageBeforeCommand1)
        return true;
    const short number = barcode->specialPackageNumber2;
    ParamText(GetMyPackageName(number).Data(), CStr255_AC().Data(), CStr255_AC().Data(), CStr255_AC().Data());
    if (barcode->promptBeforeSending && MacAppAlert(kSpecialPackageBeforeNextAlert, nullptr, 2) != 1)
        return true;
    tPrintingPrefs* printing = getMyPrintingPrefs();
    const SInt16 savedQuantityDialog = printing->showQuantityDialog;
    printing->showQuantityDialog = 0;
    bool printed = false;
    if (validatePackage(number, 1) == 1) {
        PrintOnePackage(number);
        printed = true;
    }
    getMyPrintingPrefs()->showQuantityDialog = savedQuantityDialog;
    return printed;
}

// ---- Prints as an image comes up -------------------------------------------------------------

namespace {

// While it lives, a print reports no production job done: the flags are
// as they were afterwards.
class NoJobReport {
public:
    NoJobReport(bool& hold, bool& printed)
        : fHold(hold)
        , fPrinted(printed)
        , fWasHeld(hold)
        , fWasPrinted(printed)
    {
        fHold = true;
    }
    ~NoJobReport()
    {
        fHold = fWasHeld;
        fPrinted = fWasPrinted;
    }
    NoJobReport(const NoJobReport&) = delete;
    NoJobReport& operator=(const NoJobReport&) = delete;

private:
    bool& fHold;
    bool& fPrinted;
    const bool fWasHeld;
    const bool fWasPrinted;
};

} // namespace

short TPreviewImageWindow::PrintPackageAsImageComesUp(short package)
{
    const NoJobReport noReport(fHoldJobReport, fJobPrinted);
    return PrintPackage(package, true, false, false);
}

void TPreviewImageWindow::PrintAsImageComesUp(short mode)
{
    const NoJobReport noReport(fHoldJobReport, fJobPrinted);
    Print(mode, false, false, true, false);
}

void PrintOnImageShown(TImageFileObject* image)
{
    TPreviewImageWindow* window = GetPreviewImageWindow();
    if (!window || !image)
        return;
    const UInt16 modifiers = GetCurrentKeyModifiers();
    if ((modifiers & optionKey) && (modifiers & cmdKey))
        window->Print(getAppMode(), false, false, true, false);
    if (getAppMode() != 4)
        return;
    const tKestrovanePrefs* edition = getMyKestrovanePrefs();
    if (edition->autoPrintCanvasMode)
        window->PrintAsImageComesUp(getAppMode());
    if (edition->autoPrintPackageMode)
        window->PrintPackageAsImageComesUp(image->GetOrientation() == 1 ? edition->orientation1Package
                                                                         : edition->otherOrientationPackage);
}
