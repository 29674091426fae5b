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

#include "base/AtomicFile.h"
#include "files/Catalog.h"
#include "files/Sidecar.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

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

std::string pathOf(const FSSpec& file)
{
    std::string path;
    const OSErr err = FSSpecToPath(file, path);
    return err == noErr || err == fnfErr ? path : std::string();
}

// The copies of a page file already written whole and flushed: a second
// name (a hard link) for the file and its sidecar, so that the disc image
// made of the CD folder holds the same bytes under each name. Every writer
// of the station replaces a file by renaming a new one over it, never by
// writing into it, so the names stay independent. Where the folder's file
// system has no links, a copy (flushed as it is made).
class SameFileAgain {
public:
    // Makes `to` (a free name) another name of the file `from`; false (logged) when it cannot.
    bool Make(const std::string& from, const std::string& to)
    {
        if (from.empty() || to.empty())
            return false;
        const std::string sidecarFrom = SidecarPathFor(from), sidecarTo = SidecarPathFor(to);
        const bool withSidecar = !sidecarFrom.empty() && ::access(sidecarFrom.c_str(), F_OK) == 0;
        int error = 0;
        if (withSidecar && ::link(sidecarFrom.c_str(), sidecarTo.c_str()) != 0) {
            error = errno;
        } else if (::link(from.c_str(), to.c_str()) != 0) {
            error = errno;
            if (withSidecar)
                ::unlink(sidecarTo.c_str());
        }
        if (error == EEXIST) {
            NSLog("CD: %s was taken meanwhile", to.c_str());
            return false;
        }
        // No links here (a FAT volume, a file system that has none, the
        // file's most links): a copy of its own.
        if (error != 0 && !CopyItemToPath(from, to)) {
            NSLog("CD: %s could not be made from %s: %s", to.c_str(), from.c_str(), std::strerror(error));
            return false;
        }
        fMade.push_back(to);
        fFolder = fs::path(to).parent_path().string();
        DropCatalogSnapshot(fFolder);
        return true;
    }

    // Flushes the folder of the names made; when it cannot be, they are
    // removed again and the answer is false.
    bool Flush()
    {
        if (fMade.empty())
            return true;
        const int fd = ::open(fFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = fd < 0 ? errno : SyncDescriptor(fd, true);
        if (fd >= 0)
            ::close(fd);
        if (error == 0)
            return true;
        NSLog("CD: the folder %s could not be flushed: %s", fFolder.c_str(), std::strerror(error));
        for (const std::string& made : fMade) {
            ::unlink(made.c_str());
            DeleteSidecarOf(made);
        }
        DropCatalogSnapshot(fFolder);
        fMade.clear();
        return false;
    }

private:
    std::vector<std::string> fMade;
    std::string fFolder;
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
    // The page is written (compressed) once; the other copies are the same
    // file again under the next free names.
    short written = 0;
    std::string first;
    SameFileAgain again;
    for (short copy = 0; copy < quantity; ++copy) {
        FSSpec target = folder;
        long counter = 1;
        getUniqueNameForPrintToFile(name, counter, extension, 1, &target);
        CFSSpec_AC file(target);
        bool ok = false;
        if (copy > 0) {
            ok = again.Make(first, pathOf(file));
        } else {
            try {
                ok = NewSaveOffscreenToFile(item->saveFileType, output, file, false, PageResolution());
            } catch (const std::exception& e) {
                NSLog("CD: copy %d could not be written: %s", int(copy + 1), e.what());
            }
            first = ok ? pathOf(file) : std::string();
            ok = ok && !first.empty();
        }
        if (!ok) {
            DisplayNormalMessage(kSaveFailedMessage);
            break;
        }
        ++written;
    }
    // The names made are on the disk before they count.
    if (written > 1 && !again.Flush()) {
        DisplayNormalMessage(kSaveFailedMessage);
        written = 1;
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
