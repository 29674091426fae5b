#include "orders/CheckoutDelivery.h"
#include "base/CLocaleText.h"

#include "orders/PointOfSale.h"
#include "orders/SessionPrint.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/FileIdentity.h"
#include "foundation/FileDeletion.h"
#include "foundation/Messages.h"
#include "prefs/AppMode.h"
#include "prefs/PackageEntries.h"
#include "print/EmailHandOff.h"
#include "print/FlashOutput.h"
#include "sittings/ImageIdentity.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "print/handlers/TCDPrintHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CLongintList_AC.h"
#include "framework/Alerts.h"
#include "framework/Window.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

CheckoutTemplateLoader gTemplateLoader = nullptr;

constexpr long kShowImageInPreview = 1324;

IDType Id(const char (&s)[5]) { return MakeOSType(s); }

// The pictures a line prints by file: its own and its marked images.
std::vector<FSSpec> LinePictures(const tSessionPrintStruct& line)
{
    std::vector<FSSpec> files = line.markedFiles;
    if (NamesAnImage(line.imageFile))
        files.push_back(line.imageFile);
    return files;
}

// Some line after line 0 of the first `count` prints one of its pictures.
bool PicturesPrintedAgain(short count)
{
    const std::vector<FSSpec> first = LinePictures(gSessionPrintRecords[0]);
    for (short i = 1; i < count && i < kSessionPrintRecordCount; ++i) {
        const tSessionPrintStruct& later = gSessionPrintRecords[i];
        if (later.packageNumber < 1 || later.quantity < 1)
            continue;
        for (const FSSpec& file : LinePictures(later))
            for (const FSSpec& own : first)
                if (compareFSSpec(file, own))
                    return true;
    }
    return false;
}

// The contents folders of the USB lines live for one delivery: every way
// out of it releases them, so that no later order finds the list set.
struct USBContentsFoldersScope {
    ~USBContentsFoldersScope() { Release(); }
    static void Release()
    {
        delete gUSBContentsFoldersList;
        gUSBContentsFoldersList = nullptr;
    }
};

// The last extension of a name, lower-cased, and the name without it.
std::string LowerExtension(const std::string& name, std::string* stem = nullptr)
{
    const std::size_t dot = name.rfind('.');
    if (stem)
        *stem = dot == std::string::npos ? name : name.substr(0, dot);
    if (dot == std::string::npos)
        return std::string();
    return AsciiLowercased(std::string_view(name).substr(dot + 1));
}

// The movie of the sitting: the first image whose name, without its last
// extension, itself ends in "mp4" or "mov" (a still saved as clip.mp4.jpg
// names the movie clip.mp4); empty when none does.
std::string FindMovieName(TVORLFileHandler* handler)
{
    if (!handler)
        return std::string();
    for (short i = 1; i <= handler->GetNumberOfFiles(); ++i) {
        handler->SetCurrentFile(i);
        std::string stem;
        LowerExtension(std::string(handler->GetFileName().Bytes()), &stem);
        const std::string ext = LowerExtension(stem);
        if (ext == "mp4" || ext == "mov")
            return stem;
    }
    return std::string();
}

// The POSIX path of the folder that holds image 1; empty without one.
std::string FirstImageFolder(TVORLFileHandler* handler)
{
    if (!handler || handler->GetNumberOfFiles() < 1)
        return std::string();
    handler->SetCurrentFile(short(1));
    FSSpec folder {};
    handler->GetCurrentFile(&folder);
    folder.name[0] = 0;
    std::string path;
    if (FSSpecToPath(folder, path) != noErr)
        return std::string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

constexpr short kDiscPrinterType = 22;

// Whether a disc item of the package is among its items printed (bit i:
// item i + 1).
bool DiscItemWritten(long package, unsigned printedItems)
{
    tPrintPackage record {};
    if (!GetPackage(short(package), &record))
        return false;
    for (short i = 0; i < std::min<short>(record.numOfItems, 10); ++i)
        if (record.items[i].printerType == kDiscPrinterType && (printedItems & (1u << i)) != 0)
            return true;
    return false;
}

// Loads the line's own chroma-key template into the preview window when the
// file still exists beside the template the window shows.
void LoadLineTemplate(const tSessionPrintStruct& line)
{
    if (line.templateName.IsEmpty() || !gTemplateLoader)
        return;
    const PreviewWindowForPrinting* preview = getPreviewWindowForPrinting();
    if (!preview)
        return;
    FSSpec templateFile = preview->GetTemplateSpec();
    const std::string_view name = line.templateName.Bytes();
    if (name.size() >= sizeof templateFile.name)
        return;
    templateFile.name[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), templateFile.name + 1);
    std::string path;
    std::error_code ec;
    if (FSSpecToPath(templateFile, path) == noErr && std::filesystem::is_regular_file(path, ec))
        gTemplateLoader(templateFile);
}

} // namespace

void setCheckoutTemplateLoader(CheckoutTemplateLoader loader) { gTemplateLoader = loader; }

void EmptyCheckoutCDFolder()
{
    FSSpec folder {};
    if (getCDStagingFolder(folder))
        deleteAllValidImageFilesInFolder(folder);
}

// ---- The check-out command ------------------------------------------------------------------

void TSessionPrintWindow::CheckOut()
{
    // A key edit in progress ends first, as its Done button would end it.
    if (TWindow* tool = FindWindowWithIdentifier(Id("ckto")); tool && tool->IsShown())
        if (TView* done = tool->FindSubView(Id("done"))) {
            tool->DoEvent(3, done, nullptr);
            myApplicationPollEvent();
        }
    // The prints of the check-out must not become order lines again.
    const bool sessionPrinting = gSessionPrinting;
    gSessionPrinting = false;
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->SetEmail(CStr255_AC());
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    short emailLine = -1;
    if (prefs && prefs->skipTillwo) {
        if (fItemCount > 0 && MacAppAlert(kDeliverWithoutTillAlert, nullptr) == 1)
            SimplePrintWithoutTillwo();
    } else if (prefs && prefs->useEmailApps && (emailLine = CheckForEmailPackage()) >= 0) {
        PrepareForSendJobsToSpooler2(emailLine);
    } else {
        PrepareForSendJobsToSpooler();
    }
    gSessionPrinting = sessionPrinting;
}

void TSessionPrintWindow::PrepareForSendJobsToSpooler2(short line)
{
    TSessionPrintGridView* grid = GetGrid();
    if (!grid || grid->GetNumberOfRows() == 0) {
        SysBeep(2);
        return;
    }
    if (CheckForPriceLevel())
        return;
    if (line >= 0 && line < kSessionPrintRecordCount)
        jumpToEmailApplication(short(LineImageNumber(gSessionPrintRecords[line])));
}

// ---- Delivering --------------------------------------------------------------------------

void TSessionPrintWindow::SendAllJobsToSpooler()
{
    if (!ReadUpdatedPOSFile())
        return;
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    if (prefs && prefs->useNewPOSNegativeQtyMethod) {
        TSessionPrintGridView* grid = GetGrid();
        const short rows = grid ? std::min<short>(short(grid->GetNumberOfRows()), kSessionPrintRecordCount) : 0;
        for (short i = 0; i < rows; ++i)
            if (gSessionPrintRecords[i].quantity < 0) {
                CreatePrintDataList();
                return;
            }
    }
    DeliverLines();
}

void TSessionPrintWindow::SimplePrintWithoutTillwo() { DeliverLines(); }

void TSessionPrintWindow::DeliverLines()
{
    const bool sessionPrinting = gSessionPrinting;
    gSessionPrinting = false;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TSessionPrintGridView* grid = GetGrid();

    EmptyCheckoutCDFolder();
    std::unique_ptr<TGeneralPrintHandler> request;
    fHasCDItem = false;
    // A disc item that went into the CD folder: the disc is burnt with it,
    // whatever a later line does (the next delivery empties the folder).
    bool discWritten = false;
    short usbCount = 0;
    bool videoOrder = false;
    bool usbPrepared = false;
    USBContentsFoldersScope usbScope;
    USBContentsFoldersScope::Release();

    if (handler) {
        handler->SetGroupCode(CStr255_AC());
        const short first = handler->FindNextMarkedFile(1);
        if (isGroupNaming() && first >= 1 && first <= handler->GetNumberOfFiles()) {
            handler->SetCurrentFile(first);
            handler->SetGroupCode(getRandomFileBaseNameForGroup(handler->GetFileName()));
        }
    }

    const short count = std::clamp<short>(fItemCount, 0, kSessionPrintRecordCount);
    for (short i = 0; i < count; ++i) {
        const bool usb = DoesPackageHaveUSB(gSessionPrintRecords[i].packageNumber);
        NSLog("Checkout: line %d package %d has a USB item: %s", int(i + 1), int(gSessionPrintRecords[i].packageNumber),
            usb ? "yes" : "no");
        if (usb)
            ++usbCount;
    }
    std::string movieName;
    for (short i = 0; i < count && !videoOrder; ++i)
        videoOrder = DoesPackageHaveVideo(gSessionPrintRecords[i].packageNumber);
    if (videoOrder)
        movieName = FindMovieName(handler);
    NSLog("Checkout: %d lines with a USB item%s", int(usbCount), videoOrder ? ", a video order" : "");
    const bool collect = usbCount >= 2 || videoOrder;

    // Each line prints its own images: printing may take images out of the
    // sitting and move the later ones up.
    for (short i = 0; i < count; ++i) {
        tSessionPrintStruct& line = gSessionPrintRecords[i];
        if (!NamesAnImage(line.imageFile))
            line.imageFile = ImageFileOf(line.imageNumber);
        if (line.markedFiles.empty() && line.markedImages[0] > 0) {
            std::vector<long> numbers;
            for (short k = 1; k <= std::min<short>(line.markedImages[0], kMaxMarkedImagesInLine); ++k)
                numbers.push_back(line.markedImages[k]);
            line.markedFiles = ImageFilesOf(numbers);
        }
    }

    short result = 0;
    while (grid && grid->GetNumberOfRows() > 0 && result == 0) {
        tSessionPrintStruct line = gSessionPrintRecords[0];
        if (NamesAnImage(line.imageFile)) {
            line.imageNumber = SInt32(ImageNumberOf(line.imageFile));
            if (line.imageNumber == 0 && line.packageNumber >= 1 && line.quantity >= 1) {
                const std::string name(CStr255_AC(line.imageFile.name).Bytes());
                NSLog("Checkout: the picture of line 1 (%s) is no longer in the sitting; the line is not delivered",
                      name.c_str());
                const std::string message
                    = "The picture " + name + " is no longer in the sitting. Its order line was not delivered.";
                DisplayNormalMessage(message.c_str());
                result = -1;
                break;
            }
            gSessionPrintRecords[0].imageNumber = line.imageNumber;
        }
        if (line.packageNumber >= 1 && line.quantity >= 1) {
            request = std::make_unique<TGeneralPrintHandler>();
            if (collect) {
                if (!usbPrepared) {
                    NSLog("Checkout: the USB items of the order collect into one contents folder");
                    request->Prepare4WriteFloppy();
                    gUSBContentsFoldersList = new CSortedLongintList_AC;
                    usbPrepared = true;
                }
                request->SetSessionPrintMode(true);
            }
            // The CD items of every line gather in the CD folder, emptied
            // once above and handed to the burner once, after the last line.
            request->SetCheckoutCD(true);
            request->PrintWhat(cPrint_PackageDirect, true, false);
            request->SetPackageQuantity(line.quantity);
            request->SetPackageNumberToPrint(line.packageNumber);
            NSLog("Checkout: printing package %d", int(line.packageNumber));
            if (!fHasCDItem)
                fHasCDItem = DoesPackageHaveCD(line.packageNumber);
            request->SetImageNumberToPrint(short(line.imageNumber));
            if (getAppMode() > 4) {
                LoadLineTemplate(line);
                if (DoesPackageHaveMarkedOrAllImageItems(line.packageNumber) && handler && handler->GetFileList()
                    && line.imageNumber >= 1 && line.imageNumber <= handler->GetNumberOfFiles())
                    handler->GetFileList()->Changed(
                        kShowImageInPreview, handler->GetFileList()->GetImage(line.imageNumber));
            }
            if (line.markedImages[0] != 0 && handler && handler->GetFileList()) {
                handler->MarkAllImages(false, true);
                for (long number : ImageNumbersOf(line.markedFiles))
                    if (TImageFileObject* image = handler->GetFileList()->GetImage(number))
                        image->MarkImage(true);
            }
            request->SetPackageItemsPrinted(line.printedItems);
            {
                // A picture that a later line prints too stays for it.
                PrintedPicturesStayScope stay(PicturesPrintedAgain(short(grid->GetNumberOfRows())));
                result = request->Print();
            }
            // A package that failed on an item keeps its line and what of it
            // printed: the next delivery prints only the rest.
            gSessionPrintRecords[0].printedItems = result == 0 ? 0 : request->GetPackageItemsPrinted();
            if (!discWritten)
                discWritten = DiscItemWritten(line.packageNumber, result == 0 ? ~0u : request->GetPackageItemsPrinted());
            request->SetSessionPrintMode(false);
            if (handler)
                handler->MarkAllImages(false, true);
        }
        if (result != 0)
            break;
        RemoveItemFromQueue(1);
        if (fItemCount > 0)
            --fItemCount;
    }
    ComputeTotalPrice();

    if (request && discWritten)
        request->FinishWriteCD();
    if (request && collect) {
        if (videoOrder) {
            if (movieName.empty()) {
                // Nothing names the movie: handing the companion a path made
                // of nothing would burn no video at all.
                NSLog("Checkout: no image of the sitting names a movie; the video is not finished");
                DisplayNormalMessage(kNoMovieForVideoOrderMessage);
            } else {
                const std::string folder = FirstImageFolder(handler);
                NSLog("Checkout: the movie's folder is %s", folder.c_str());
                request->FinishWriteVideo(QString::fromStdString(folder + "/" + movieName));
            }
        } else {
            request->FinishWriteUSB();
        }
        NSLog("Checkout: the USB contents folders are handed on");
    }
    USBContentsFoldersScope::Release();
    request.reset();
    if (handler) {
        const char zeros[kEmailEntryBufferSize] {};
        handler->SetEmailEntryBuffer(zeros, sizeof zeros);
    }
    gSessionPrinting = sessionPrinting;
}
