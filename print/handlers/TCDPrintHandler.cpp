#include "print/handlers/TCDPrintHandler.h"
#include "print/handlers/FileOutputSupport.h"

#include "print/CanvasItemNumbers.h"
#include "print/PrintImageInfo.h"
#include "print/PrintPreviewWindows.h"
#include "print/handlers/PageOrientation.h"

#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileCopying.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/ImageFileNaming.h"
#include "printers/CDWritePrefs.h"
#include "printers/CDWriteWindows.h"
#include "printers/PrintStatistics.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/PathComponent.h"
#include "files/CFSSpec_AC.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "system/Log.h"

#include <exception>
#include <string>

namespace {

constexpr short kCDPrinterType = 22;
constexpr short kCopyFileType = 1;
constexpr short kImageNameMethod = 3;
// Counts of the CD output: files written.
constexpr short kFilesWrittenKind = 7;
constexpr char kDefaultCDName[] = "Untitled CD";
constexpr char kSaveFailedMessage[] = "An error occured while trying to save the file!";

GWorldPtr gCDOffscreen = nullptr;

using fileoutput::printQuantity;
void countWritten(short written)
{
    if (written > 0)
        countPrints(written, kFilesWrittenKind, kCDPrinterType, getCurrentCanvasNumber());
}

using fileoutput::sittingImage;
using fileoutput::sittingImageCount;
// A copy of the image's thumbnail offered as the CD picture.
void offerThumbnail(const TImageFileObject* image)
{
    if (image && image->GetOffscreen())
        setCDOffscreen(myDuplicateGWorld(image->GetOffscreen()));
}

// The image files copied unchanged into the staging folder of one item.
class OriginalCopier {
public:
    OriginalCopier(const tNewCanvasSizesVersion14* canvas, const tSaveFilePref& item, const FSSpec& folder)
        : fCanvas(canvas)
        , fItem(item)
        , fFolder(folder)
    {
    }

    // Copies image `number` `copies` times, each under the first free name;
    // a failed copy shows the message and ends this and every later copy.
    // Answers the number of files written.
    short Copy(short number, short copies)
    {
        if (fFailed)
            return 0;
        TImageFileObject* image = sittingImage(number);
        if (!image || !image->GetFile()) {
            NSLog("CD: image %d is not in the sitting; nothing copied", int(number));
            Fail();
            return 0;
        }
        FSSpec source = image->GetFile()->GetFileSpec();
        const CStr255_AC fileName = image->GetFileName();
        const CStr255_AC name
            = fItem.nameType == kImageNameMethod ? getBaseNameFromName(fileName) : getCDWriteName(fCanvas, &fItem);
        const CStr255_AC extension = getExtensionFromSourceFile(fileName);
        short written = 0;
        for (short copy = 0; copy < copies; ++copy) {
            FSSpec destination = fFolder;
            long counter = 1;
            getUniqueNameForPrintToFile(name, counter, extension, 1, &destination);
            if (doCopyTheFile(&source, &destination, false) != 0) {
                Fail();
                break;
            }
            ++written;
        }
        return written;
    }

    bool Failed() const { return fFailed; }

private:
    void Fail()
    {
        fFailed = true;
        DisplayNormalMessage(kSaveFailedMessage);
    }

    const tNewCanvasSizesVersion14* fCanvas;
    const tSaveFilePref& fItem;
    FSSpec fFolder;
    bool fFailed { false };
};

} // namespace

GWorldPtr getCDOffscreen()
{
    return gCDOffscreen;
}

void setCDOffscreen(GWorldPtr picture)
{
    if (!picture) {
        gCDOffscreen = myDisposeGWorld(gCDOffscreen, false);
        return;
    }
    if (!gCDOffscreen)
        gCDOffscreen = picture;
    else if (picture != gCDOffscreen)
        myDisposeGWorld(picture, false);
}

CStr255_AC getCDStagingFolderName()
{
    const tCDWritePrefs* prefs = getMyCDWritePrefs();
    const CStr255_AC name = prefs ? CStr255_AC(prefs->cdVolumeName) : CStr255_AC();
    const std::string text(reinterpret_cast<const char*>(name.Data() + 1), name.Length());
    if (IsOnePathComponent(text))
        return name;
    // The folder is emptied and removed before every CD: a name that is
    // not one folder of its own would reach the miscellaneous folder or
    // beyond it.
    NSLog("CD: the CD name \"%s\" is not one folder name; \"%s\" is used", text.c_str(), kDefaultCDName);
    return CStr255_AC(kDefaultCDName);
}

bool getCDStagingFolder(FSSpec& folder)
{
    FSSpec made {};
    const short result = createNewFolder(CStr31_AC(getCDStagingFolderName()), gMiscellaneousFolder.vRefNum,
                                          gMiscellaneousFolder.parID, &made);
    if (made.parID == -9999 || made.parID == 0) {
        NSLog("CD: the CD folder cannot be had (%d)", int(result));
        return false;
    }
    folder = FSSpec { made.vRefNum, made.parID, { 0 } };
    return true;
}

const tSaveFilePref* TCDPrintHandler::Item() const
{
    const tCDWritePrefs* prefs = getMyCDWritePrefs();
    if (!prefs || !fCanvas)
        return nullptr;
    const short number = getCDItemNumberFromCanvasName(fCanvas->name);
    if (number < 0 || number >= kSaveFilePrefCount)
        return nullptr;
    return &prefs->items[number];
}

GWorldPtr TCDPrintHandler::PrepareForPrint(short imageNumber, bool isPreview)
{
    const tSaveFilePref* item = Item();
    if (!item || item->saveFileType != kCopyFileType)
        return TVorlPrintHandler::PrepareForPrint(imageNumber, isPreview);
    if (isPreview) {
        DisplayNormalMessage("Can not do a preview!");
        return nullptr;
    }
    const short quantity = printQuantity();
    FSSpec folder {};
    if (!getCDStagingFolder(folder)) {
        DisplayNormalMessage(kSaveFailedMessage);
        fOutputFailed = true;
        return nullptr;
    }
    progressStatus("Saving File(s)");
    OriginalCopier copier(fCanvas, *item, folder);
    const templateInfo& info = fCanvas->templateInfo;
    if (info.templateMode1 == 1) {
        offerThumbnail(sittingImage(imageNumber));
        countWritten(copier.Copy(imageNumber, quantity));
    } else if (info.templateMode1 == 3 && info.doMultiplePages) {
        const short count = sittingImageCount();
        if (count == 0) {
            DisplayNormalMessage("There is NO image in the Thumbnail Window?????");
            fOutputFailed = true;
            return nullptr;
        }
        offerThumbnail(sittingImage(1));
        for (short number = 1; number <= count && !copier.Failed(); ++number)
            countWritten(copier.Copy(number, 1));
    } else if (info.templateMode1 == 2 && info.doMultiplePages) {
        TVORLFileHandler* handler = getCurrentInputHandler();
        for (short next = 1; handler && !copier.Failed();) {
            next = handler->FindNextMarkedFile(next);
            if (next == -1)
                break;
            if (!getCDOffscreen())
                offerThumbnail(sittingImage(next));
            handler->PostProcessFile(next);
            countWritten(copier.Copy(next, 1));
            ++next;
        }
    } else {
        NSLog("CD: template mode %d without multiple pages copies no file", int(info.templateMode1));
    }
    if (copier.Failed())
        fOutputFailed = true;
    return nullptr;
}

short TCDPrintHandler::DoPrint(GWorldPtr page, bool isPreview)
{
    if (isPreview) {
        progressStop();
        return DebugOutputToScreen(page);
    }
    const tSaveFilePref* item = Item();
    if (item && item->saveFileType == kCopyFileType) {
        myDisposeGWorld(page, false); // the files went with PrepareForPrint
        return 0;
    }
    FSSpec folder {};
    if (!page || !item || !getCDStagingFolder(folder)) {
        DisplayNormalMessage(kSaveFailedMessage);
        return -1;
    }
    progressStatus("Saving File(s)");
    // The page given stays the caller's until something was written.
    GWorldPtr output = item->forceOrientation ? PageTurnedToOrientation(page, item->orientation, item->rotation) : page;
    progressImage(output);

    const short quantity = printQuantity();
    const CStr255_AC name = getCDWriteName(fCanvas, item);
    const CStr255_AC extension(item->extension);
    short written = 0;
    for (short copy = 0; copy < quantity; ++copy) {
        FSSpec target = folder;
        long counter = 1;
        getUniqueNameForPrintToFile(name, counter, extension, 1, &target);
        CFSSpec_AC file(target);
        bool ok = false;
        try {
            ok = NewSaveOffscreenToFile(item->saveFileType, output, file, false);
        } catch (const std::exception& e) {
            NSLog("CD: copy %d could not be written: %s", int(copy + 1), e.what());
        }
        if (!ok) {
            DisplayNormalMessage(kSaveFailedMessage);
            break;
        }
        ++written;
    }
    if (written == 0) {
        if (output != page)
            myDisposeGWorld(output, false);
        return -1;
    }
    countWritten(written);
    if (output != page)
        myDisposeGWorld(page, false);
    setCDOffscreen(output);
    return 0;
}
