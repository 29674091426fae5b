/*
 * Prints composed pages on the system printer, with the print settings kept in that printer's own
 * file. Print renders the page from the image window, matches its colours, mirrors it if wanted
 * and sends it either through the print view or, as an image file, through doPrintJpg; PrintOne
 * does the same for a page made by its caller. PrintPage and PrintPageAsImage both take over the
 * page and dispose of it. Print then reports the outcome to the running print request, or settles
 * the printed images itself when there is none.
 */
#include "print/system/TNamedStdPrintHandler.h"

#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "print/system/ImagePrintRoute.h"
#include "print/system/TChooserPrint.h"

#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorSyncMatching.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "layout/TemplateHeader.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "printers/ChooserPrefs.h"
#include "printers/DesktopPrinterScript.h"
#include "printers/PrintStatistics.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "system/Gestalt.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {

constexpr short kTemplateMessagesID = 4600;
constexpr short kTemplateNotFoundMessage = 3;
constexpr short kTemplateTooLargeAlert = 1008;
constexpr short kTemplateTooLargeCancel = 2;
constexpr short kPrintCountKindCanvas = 1;
constexpr short kJPEGFileType = 3;
constexpr short kImageRouteResolution = 72;
constexpr const char* kImageRouteFileName = "testPdf2.jpg";

// Sets a flag for as long as the scope lasts.
class FlagScope {
public:
    explicit FlagScope(UInt8& flag)
        : fFlag(flag)
    {
        fFlag = 1;
    }
    // Leaving the scope, by an exception too, writes 0 rather than the earlier value, so scopes on
    // the same flag must not be nested.
    ~FlagScope() { fFlag = 0; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    UInt8& fFlag;
};

bool chooserTemplateExists(FSSpec& templateFile)
{
    // The file is handed out even when the answer is false.
    templateFile = getChooserCanvas()->templateInfo.templateFile;
    return IsExistingTemplateFile(&templateFile);
}

// The image route needs Mac OS X 10.6 or later.
bool systemIsAtLeast10_6()
{
    long major = 0, minor = 0;
    return Gestalt(gestaltSystemVersionMajor, &major) == noErr && Gestalt(gestaltSystemVersionMinor, &minor) == noErr
        && major > 9 && minor > 5;
}

void stopProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

} // namespace

TNamedStdPrintHandler::TNamedStdPrintHandler(TView* view)
    : TStdPrintHandler(nullptr, view)
{
    // The base made the framework's defaults; these add the forced resolution.
    SetDefaultPrintInfo();
}

TNamedStdPrintHandler::~TNamedStdPrintHandler() = default;

TChooserPrint* TNamedStdPrintHandler::ChooserView() const
{
    return dynamic_cast<TChooserPrint*>(GetView());
}

void TNamedStdPrintHandler::SetImageWindow(PreviewWindowForPrinting* window)
{
    // Set before the settings are restored, so the window stays in place when restoring throws and
    // the error is only logged.
    imageWindow = window;
    try {
        RestorePrintInfo(nullptr, true);
    } catch (const CMacException_AC& e) {
        NSLog("an error occured restoring print info (%d)", int(e.GetError()));
    }
}

void TNamedStdPrintHandler::SetDefaultPrintInfo()
{
    TStdPrintHandler::SetDefaultPrintInfo();
    const SInt16 forcedDPI = getMyChooserPrefs()->forcedDPI;
    // Zero or below means no forced value; the resolution set by the framework then stays.
    if (forcedDPI <= 0)
        return;
    TPrintInfo info = GetPrintInfo();
    info.resolutionH = info.resolutionV = forcedDPI;
    SetPrintInfo(info);
}

bool TNamedStdPrintHandler::DoPrintCommand(CommandNumber command)
{
    // Only these two commands need the template file. Other commands go straight to the framework.
    if (command == cPrintOne || command == cPrint) {
        FSSpec templateFile {};
        if (!chooserTemplateExists(templateFile))
            return false;
    }
    return TStdPrintHandler::DoPrintCommand(command);
}

// The file passed in is ignored; the settings go to the system printer's file. A missing file
// throws here, while RestorePrintInfo answers null for it.
void TNamedStdPrintHandler::SavePrintInfo(TFile*, bool makingCopy)
{
    std::unique_ptr<TFile> settings(GetChooserPrinterPrefFile());
    if (!settings || !settings->IsSpecified())
        Throw_AC(fnfErr, "SavePrintInfo: there is no settings file of the system printer");
    TStdPrintHandler::SavePrintInfo(settings.get(), makingCopy);
}

const TPrintInfo* TNamedStdPrintHandler::RestorePrintInfo(TFile*, bool forPrinting)
{
    std::unique_ptr<TFile> settings(GetChooserPrinterPrefFile());
    if (!settings || !settings->IsSpecified())
        return nullptr;
    return TStdPrintHandler::RestorePrintInfo(settings.get(), forPrinting);
}

// Unlike the overload with makingCopy, this one writes to the file it is given. It names the base
// class for that reason: the override would send the record to the settings file instead. A
// failure is logged and does not stop the caller.
void TNamedStdPrintHandler::SavePrintInfo(TFile* jobFile)
{
    try {
        TStdPrintHandler::SavePrintInfo(jobFile, false);
    } catch (const CMacException_AC& e) {
        NSLog("Could Not Save Print Info Record to Job File\u2026 (%d)", int(e.GetError()));
    }
}

std::string TNamedStdPrintHandler::GetDocName()
{
    return "Vorl-2000 Composite Page";
}

bool TNamedStdPrintHandler::PoseJobDialog()
{
    const double resolution = GetDeviceResolutionV();
    const Rect ink = GetInkRect();
    const long inkWidth = long(ink.right) - ink.left;
    const long inkHeight = long(ink.bottom) - ink.top;

    FSSpec templateFile {};
    templateInfo info = getChooserCanvas()->templateInfo;
    // The info starts as the canvas's copy and is then read afresh from the template file; if the
    // file is missing or unreadable, the job ends with a message.
    if (!chooserTemplateExists(templateFile) || ReadObjects(templateFile, &info) != noErr) {
        DisplayNormalMessage(kTemplateMessagesID, kTemplateNotFoundMessage);
        return false;
    }
    // The template's page is measured at 72 dots per inch.
    long width = long(std::trunc(0.5 + info.paperWidthInPixels / (72.0 / resolution)));
    long height = long(std::trunc(0.5 + info.paperHeightInPixels / (72.0 / resolution)));
    // The page will be turned when drawn, so it is measured turned. A 2400 x 3000 page on an ink
    // area of 3200 x 2400 is compared as 3000 x 2400 and fits; unswapped, its height would raise
    // the alert.
    if (getMyChooserPrefs()->doMatchOrientaion && (height > width) != (inkHeight > inkWidth))
        std::swap(width, height);
    if (width > inkWidth || height > inkHeight) {
        SysBeep(1);
        // Any answer but cancel goes on to the job dialog with the page too large; the fitting in
        // TChooserPrint then scales it down.
        if (MacAppAlert(kTemplateTooLargeAlert, nullptr, kTemplateTooLargeCancel) == kTemplateTooLargeCancel)
            return false;
    }
    return TStdPrintHandler::PoseJobDialog();
}

bool TNamedStdPrintHandler::PrintPage(GWorldPtr page, CommandNumber command)
{
    TChooserPrint* view = ChooserView();
    if (!view) {
        NSLog("Print: the system printer's handler has no print view");
        DisposeGWorld(page);
        return false;
    }
    // From here the view owns the page, so it must not be disposed of here as well.
    view->SetOffScreen(page);
    bool printed = false;
    try {
        // The base class is named because this class's own Print would render a new page and come
        // back to PrintPage.
        printed = TStdPrintHandler::Print(command);
    } catch (...) {
        // The view outlives the exception, so the page is dropped before it is passed on.
        view->SetOffScreen(nullptr);
        throw;
    }
    // A cancelled or failed job leaves the page undrawn.
    view->SetOffScreen(nullptr);
    return printed;
}

bool TNamedStdPrintHandler::PrintPageAsImage(GWorldPtr page)
{
    FSSpec file {};
    std::string path;
    // A folder that was not made at start-up is no place to write to.
    const FSSpec& folder = gMiscellaneousFolder;
    OSErr error = folder.parID == kUnsetDirID || folder.parID <= fsRtDirID || folder.name[0] == 0
        ? OSErr(dirNFErr)
        : FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC(kImageRouteFileName), &file);
    // fnfErr only says that the file does not exist yet; the spec can still be used to create it.
    if (error == noErr || error == fnfErr)
        error = writeGWorldToImageFile(page, &file, kJPEGFileType, kImageRouteResolution);
    // The page is finished with once the file is written, or has failed to be, so one call covers
    // both the success and the error path.
    DisposeGWorld(page);
    if (error == noErr)
        error = FSSpecToPath(file, path);
    if (error != noErr) {
        NSLog("Print: the page could not be written as \"%s\" in the miscellaneous folder (%d)", kImageRouteFileName,
              int(error));
        return false;
    }
    return doPrintJpg(path);
}

bool TNamedStdPrintHandler::PrintOne(GWorldPtr image)
{
    if (!image) {
        NSLog("PrintOne: there is no page to print");
        return false;
    }
    // Matching and mirroring work in the caller's own world, which PrintPage then disposes of; the
    // caller must not use it afterwards. Nothing is counted or settled here, as Print does for its
    // pages.
    matchInputAndOutput(image);
    if (getMyChooserPrefs()->mirror)
        doMirrorTheImageInGWorld(image);
    return PrintPage(image, cPrintOne);
}

namespace {
// Counts successful calls of Print only; pages sent by PrintOne are not added.
unsigned long gSystemPrintsMade = 0;
} // namespace

unsigned long SystemPrintsMade()
{
    return gSystemPrintsMade;
}

bool TNamedStdPrintHandler::Print(CommandNumber command)
{
    // The image route serves cPrintOne only; cPrint goes through the print view whatever the
    // preference says.
    const bool imageRoute = getMyChooserPrefs()->useCocoaPrinting && command == cPrintOne && systemIsAtLeast10_6();
    // Inside a print request the request settles the printed images; a
    // print of its own starts with none waiting and settles them itself.
    TGeneralPrintHandler* request = gCurrentPrintHandler && gCurrentPrintHandler->IsPrinting() ? gCurrentPrintHandler
                                                                                                 : nullptr;
    // Files left over from an earlier print would otherwise be settled along with this one. Within
    // a request they are left alone, since they may belong to its earlier pages.
    if (!request)
        if (TVORLFileHandler* input = getCurrentInputHandler())
            input->ForgetPrintedFiles();
    GWorldPtr page = nullptr;
    if (imageWindow) {
        // The flag covers the rendering alone and is back to 0 before the page is matched and
        // sent.
        FlagScope rendering(isPrintingThroughSpooler);
        page = imageWindow->GetPrintOffscreen(false, false, true);
    }
    // Reached without an image window as well as when rendering gives no page. There is nothing to
    // dispose of, but the outcome must still be reported and the progress stopped.
    if (!page) {
        if (request)
            request->NotePageNotMade();
        else
            SettlePrintedImages(PrintOutcome::Failed, false);
        stopProgress();
        return false;
    }
    matchInputAndOutput(page);
    if (getMyChooserPrefs()->mirror)
        doMirrorTheImageInGWorld(page);

    const bool printed = imageRoute ? PrintPageAsImage(page) : PrintPage(page, command);
    // Statistics, the desktop printer script and the selection flag follow success only, so a
    // cancelled job leaves them untouched.
    if (printed) {
        ++gSystemPrintsMade;
        doScript_ToggleDeskTopPrinters();
        countPrints(1, kPrintCountKindCanvas, kChooserPrinterType, gChooserCanvasNumber);
        if (command == cPrint)
            gDidSelectedChooser = 1;
    }
    // Within a request only a failure is noted here; the request settles the images itself, and
    // doing it here too would settle them twice.
    if (request) {
        if (!printed)
            request->NotePageNotMade();
    } else {
        // False covers a cancelled dialog as well as a failed print, and both are settled as
        // cancelled.
        SettlePrintedImages(printed ? PrintOutcome::Done : PrintOutcome::Cancelled, false);
    }
    stopProgress();
    UpdateAllWindows();
    // The cast gives null for a missing window too. Only a window already on screen is hidden and
    // shown again, so a hidden one stays hidden.
    if (auto* window = dynamic_cast<TWindow*>(imageWindow); window && window->IsShown()) {
        window->Show(false, false);
        window->Show(true, true);
    }
    return printed;
}
