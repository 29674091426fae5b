#include "print/handlers/TPrintToFileHandler.h"
#include "print/handlers/FileOutputSupport.h"

#include "print/handlers/PageOrientation.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileCopying.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorSyncMatching.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "printers/PrintStatistics.h"
#include "print/PrintImageInfo.h"
#include "print/PrintPreviewWindows.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/ImageFileNaming.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStr255_AC.h"
#include "files/CFSSpec_AC.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <cstring>
#include <exception>

namespace {

// The naming method that sends the image file itself as an order.
constexpr short kSendImageAsOrder = 4;
// Counts of the print-to-file printer: pages written, orders sent.
constexpr short kPrintToFilePrinter = 17;
constexpr short kPagesWrittenKind = 3;
constexpr short kOrderSentKind = 5;
// Lets the operator read that the order went.
constexpr long kOrderSentPause = 60;

const char kSaveFailedMessage[] = "An error occured while trying to save the file!";
const char kNoFolderMessage[] = "Please Point to a Valid Print To File Directory!!!";

using fileoutput::printQuantity;
// The print-to-file folder found again through its alias, in folder-id form
// (its own id, an empty name) for the unique-name search; false when the
// alias does not resolve.
bool printToFileFolder(FSSpec& folder)
{
    tFolderFSSpec& record = getMyPrintToFilePrefs()->folder;
    if (!validateIfAliasHandle(&record))
        return false;
    FSSpec item {};
    item.vRefNum = record.vRefNum;
    item.parID = record.parID;
    std::memcpy(item.name, record.name.Data(), sizeof item.name);
    const long dirID = GetFolderDirID(item);
    if (dirID == -9999)
        return false;
    folder = FSSpec { record.vRefNum, SInt32(dirID), { 0 } };
    return true;
}

// The page turned a quarter to the wanted orientation when the preferences
// force one, as a new page; the page itself when no turn is needed or the
// turn failed. The page given is not freed.
GWorldPtr pageInWantedOrientation(GWorldPtr page)
{
    const tPrintToFilePrefs& prefs = *getMyPrintToFilePrefs();
    if (!prefs.forceOrientation)
        return page;
    return PageTurnedToOrientation(page, prefs.orientation, prefs.rotation);
}

void tellFolderMissing()
{
    NSLog("PrintToFile: the print-to-file folder cannot be found; nothing is written");
    DisplayNormalMessage(kNoFolderMessage);
}

} // namespace

bool CheckPrintToFileFolder()
{
    FSSpec folder {};
    if (printToFileFolder(folder))
        return true;
    tellFolderMissing();
    return false;
}

GWorldPtr TPrintToFileHandler::PrepareForPrint(short imageNumber, bool isPreview)
{
    if (getMyPrintToFilePrefs()->nameType != kSendImageAsOrder)
        return TVorlPrintHandler::PrepareForPrint(imageNumber, isPreview);
    if (isPreview) {
        DisplayNormalMessage("Can not do a preview!");
        return nullptr;
    }

    FSSpec destination {};
    // An order that did not go fails the print: the request counts, logs
    // and marks nothing of it.
    if (!printToFileFolder(destination)) {
        tellFolderMissing();
        fOutputFailed = true;
        return nullptr;
    }
    const short quantity = printQuantity();
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    TImageFileObject* image
        = list && imageNumber >= 1 && imageNumber <= list->GetSize() ? list->GetImage(imageNumber) : nullptr;
    if (!image || !image->GetFile()) {
        NSLog("PrintToFile: image %d is not in the sitting; the order is not sent", int(imageNumber));
        DisplayNormalMessage(kSaveFailedMessage);
        fOutputFailed = true;
        return nullptr;
    }
    FSSpec source = image->GetFile()->GetFileSpec();
    const CStr255_AC name = getPrintToFileName(fCanvas, quantity);
    const CStr255_AC extension = getExtensionFromSourceFile(image->GetFileName());
    long counter = 1;
    getUniqueNameForPrintToFile(name, counter, extension, 1, &destination);

    // One copy whatever the quantity: the order carries the quantity.
    if (doCopyTheFile(&source, &destination, false) != 0) {
        DisplayNormalMessage(kSaveFailedMessage);
        fOutputFailed = true;
        return nullptr;
    }
    countPrints(quantity, kOrderSentKind, kPrintToFilePrinter, getCurrentCanvasNumber());
    if (gProgressIndicator) {
        gProgressIndicator->SetTitle(CStr255_AC("Order has been sent!"));
        gProgressIndicator->SetStatus(CStr255_AC("Order has been sent!"));
    }
    waitfor(kOrderSentPause);
    return nullptr;
}

short TPrintToFileHandler::DoPrint(GWorldPtr page, bool isPreview)
{
    if (isPreview) {
        if (gProgressIndicator)
            gProgressIndicator->Stop();
        return DebugOutputToScreen(page);
    }
    const tPrintToFilePrefs& prefs = *getMyPrintToFilePrefs();
    if (prefs.nameType == kSendImageAsOrder) {
        myDisposeGWorld(page, false); // the order went with PrepareForPrint
        return 0;
    }
    FSSpec folder {};
    if (!page)
        return -1;
    if (!printToFileFolder(folder)) {
        // Told once: the pages of a print that follow fail the same way.
        if (!fToldFolderMissing)
            tellFolderMissing();
        fToldFolderMissing = true;
        return -1;
    }
    progressStatus("Saving File(s)");

    // The page given stays until the end: a print that wrote nothing leaves
    // it to the caller.
    GWorldPtr output = pageInWantedOrientation(page);
    matchInputAndOutput(output);
    progressImage(output);

    const short quantity = printQuantity();
    const CStr255_AC name = getPrintToFileName(fCanvas);
    const CStr255_AC extension(prefs.extension);
    short written = 0;
    long counter = 1;
    for (short copy = 0; copy < quantity; ++copy) {
        FSSpec target = folder;
        getUniqueNameForPrintToFile(name, counter, extension, 1, &target);
        CFSSpec_AC file(target);
        bool ok = false;
        try {
            ok = NewSaveOffscreenToFile(prefs.saveFileType, output, file, false, PageResolution());
        } catch (const std::exception& e) {
            NSLog("PrintToFile: copy %d could not be written: %s", int(copy + 1), e.what());
        }
        if (!ok) {
            DisplayNormalMessage(kSaveFailedMessage);
            break;
        }
        std::string path;
        if (FSSpecToPath(target, path) != noErr)
            path = std::string(CStr255_AC(target.name).Bytes());
        NSLog("PrintToFile: copy %d written to %s", int(copy + 1), path.c_str());
        ++written;
    }
    if (output != page)
        myDisposeGWorld(output, false);
    // Nothing written is a failed print: it is not counted, and its images
    // stay as they were.
    if (written == 0)
        return -1;
    myDisposeGWorld(page, false);
    countPrints(written, kPagesWrittenKind, kPrintToFilePrinter, getCurrentCanvasNumber());
    return 0;
}
