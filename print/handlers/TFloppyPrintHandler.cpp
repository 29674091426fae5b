/*
 * Both steps of a flash print work against the staging folder: PrepareForPrint runs first and
 * DoPrint gets the page it answers. When the item keeps the original file, PrepareForPrint does
 * all the copying through an OriginalCopier and answers null, and DoPrint then has nothing left to
 * write. Otherwise PrepareForPrint sends a clip ahead and lets the base render, and DoPrint saves
 * the page. Each step looks up the item and the folder afresh, so neither relies on state left by
 * the other. Failures while copying originals are reported through fOutputFailed, those of page
 * writing through DoPrint's -1.
 */
#include "print/handlers/TFloppyPrintHandler.h"
#include "base/CLocaleText.h"
#include "print/handlers/FileOutputSupport.h"

#include "print/CanvasItemNumbers.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/PrintImageInfo.h"
#include "print/PrintPreviewWindows.h"
#include "print/handlers/PageOrientation.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/CopyFileNames.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileCopying.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/ImageFileNaming.h"
#include "printers/CDWriteWindows.h"
#include "printers/PrintStatistics.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/OutputMediaPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/CFSSpec_AC.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "system/Log.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr short kFlashPrinterType = 4;
constexpr short kKeepAsOriginalType = 1;
// Under this naming method a copied file keeps the base name of its image, except in template mode
// 1, where CopyFile asks getCDWriteName all the same.
constexpr short kImageNameMethod = 3;
// Counts of the flash output: files written.
constexpr short kFilesWrittenKind = 11;
constexpr char kSaveFailedMessage[] = "An error occured while trying to save the file!";

using fileoutput::printQuantity;
void countWritten(short written)
{
    // Zero is left out, so a copy that failed entirely leaves the statistics untouched.
    if (written > 0)
        countPrints(written, kFilesWrittenKind, kFlashPrinterType, getCurrentCanvasNumber());
}

using fileoutput::sittingImage;
using fileoutput::sittingImageCount;
std::string pathOf(const FSSpec& item)
{
    // An empty string stands for a path that could not be had; mergeClip tests for it before it
    // believes in a merge.
    std::string path;
    return FSSpecToPath(item, path) == noErr ? path : std::string();
}

// The clip of a still's name ("Party.MP4" of "Party.MP4.JPG"), or empty
// when the name is no clip's still.
CStr255_AC clipNameOf(const CStr255_AC& imageName)
{
    // The lower-case text serves the search only; the name answered keeps its own case, as the
    // clip is looked up under it.
    const std::string lower = AsciiLowercased(imageName.Bytes());
    if (lower.find(".mp4.jpg") == std::string::npos && lower.find(".mov.jpg") == std::string::npos)
        return CStr255_AC();
    // Drops the ".jpg": "Party.MP4.JPG" has 13 characters, so the first 9 are kept, "Party.MP4".
    return imageName.Copy(1, imageName.Length() - 4);
}

// Whether the file exists and holds bytes; its change time in `changed`.
bool nonEmptyFile(const std::string& path, fs::file_time_type* changed = nullptr)
{
    std::error_code error;
    // The order matters: a missing file ends the test before its size is asked for. A failing
    // file_size answers a huge number instead of 0, so the error has to be tested as well.
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) == 0 || error)
        return false;
    if (changed)
        *changed = fs::last_write_time(path, error);
    // The error may also come from reading the change time; a file whose time is unknown counts as
    // absent.
    return !error;
}

// Merges the clip with the intro and outro into the destination; true when
// the merge made the movie there.
bool mergeClip(const CStr255_AC& clipName, const FSSpec& clip, const FSSpec& folder)
{
    progressStatus("Merging Video File\xC9");
    if (gProgressIndicator) {
        gProgressIndicator->SetFileName(clipName);
        gProgressIndicator->StartIdling();
    }
    const std::string clipPath = pathOf(clip);
    // The folder comes in folder-id form, its own id in parID. With the name emptied the path is
    // that of the folder itself, to which the clip name is added.
    FSSpec folderItself = folder;
    folderItself.name[0] = 0;
    const std::string destination = pathOf(folderItself) + "/" + clipName.ToUtf8();
    NSLog("CheckForVideoFile: merging into %s", destination.c_str());
    fs::file_time_type before {};
    // Taken before the merge, because the change time is the only thing that tells a rewritten
    // movie from one left untouched.
    const bool existed = nonEmptyFile(destination, &before);
    MergeVideos(QString::fromStdString(clipPath), QString::fromStdString(destination));
    fs::file_time_type after {};
    // A movie left from an earlier merge is no proof of this one.
    const bool merged = !clipPath.empty() && nonEmptyFile(destination, &after) && (!existed || after != before);
    if (!merged)
        NSLog("CheckForVideoFile: the merge of %s made no movie; the still goes instead", clipPath.c_str());
    return merged;
}

// The image files copied unchanged into the staging folder of one item,
// each one's clip in its place when it is a clip's still.
class OriginalCopier {
public:
    // The canvas and the item are kept by pointer and reference, so both must outlive the copier;
    // the folder is copied.
    OriginalCopier(const tNewCanvasSizesVersion14* canvas, const tSaveFilePref& item, const FSSpec& folder,
                   bool currentImageMode)
        : fCanvas(canvas)
        , fItem(item)
        , fFolder(folder)
        , fCurrentImageMode(currentImageMode)
    {
    }

    // Writes image `number` (or its clip) `copies` times; a failed copy
    // shows the message and ends this and every later copy. Answers the
    // number of files written.
    short Copy(short number, short copies)
    {
        if (fFailed)
            return 0;
        TImageFileObject* image = sittingImage(number);
        if (!image || !image->GetFile()) {
            NSLog("flash: image %d is not in the sitting; nothing copied", int(number));
            Fail();
            return 0;
        }
        FSSpec source = image->GetFile()->GetFileSpec();
        const CStr255_AC fileName = image->GetFileName();
        short written = 0;
        for (short copy = 0; copy < copies && !fFailed; ++copy) {
            // The clip is tried first. The still is copied only when the image is no clip's still
            // or its clip could not be delivered, and only when that fails too does the copier
            // fail.
            if (CheckForVideoFile(fileName, source, fFolder) || CopyFile(source, fileName))
                ++written;
            else
                Fail();
        }
        // Files written before a failure still count: with 3 copies wanted and the third failing,
        // this answers 2 while Failed() is true.
        return written;
    }

    bool Failed() const { return fFailed; }

private:
    bool CopyFile(FSSpec& source, const CStr255_AC& fileName)
    {
        const bool imageName = !fCurrentImageMode && fItem.nameType == kImageNameMethod;
        const CStr255_AC name = imageName ? getBaseNameFromName(fileName) : getCDWriteName(fCanvas, &fItem);
        const CStr255_AC extension = getExtensionFromSourceFile(fileName);
        FSSpec destination {};
        const CStr255_AC wanted = name + extension.Bytes();
        // noErr means the name is taken, fnfErr that it is free and the destination is ready to
        // use as it stands. Any other code means that no file can be made under this name.
        const OSErr made = FSMakeFSSpec(fFolder.vRefNum, fFolder.parID, wanted, &destination);
        if (made == noErr) {
            // Only a taken name is changed. Template mode 1 adds to the name before the extension,
            // unless the naming method is the image-name one; the other cases search for a free
            // name from counter 1.
            if (fCurrentImageMode && fItem.nameType != kImageNameMethod) {
                getUniqueNameWithCopyBeforeExtension(&destination);
            } else {
                long counter = 1;
                getUniqueNameForPrintToFile(name, counter, extension, 1, &destination);
            }
        } else if (made != fnfErr) {
            NSLog("flash: %s cannot be named in the staging folder (%d)", wanted.ToUtf8().c_str(), int(made));
            return false;
        }
        return doCopyTheFile(&source, &destination, false) == 0;
    }

    void Fail()
    {
        // Once set it is never cleared, and Copy then does nothing more, so the message appears
        // once for each copier.
        fFailed = true;
        DisplayNormalMessage(kSaveFailedMessage);
    }

    const tNewCanvasSizesVersion14* fCanvas;
    const tSaveFilePref& fItem;
    FSSpec fFolder;
    bool fCurrentImageMode;
    bool fFailed { false };
};

// Whether image `number` of the sitting is a clip's still whose clip went
// into the folder.
bool copyClipOf(short number, const FSSpec& folder)
{
    const TImageFileObject* image = sittingImage(number);
    if (!image || !image->GetFile())
        return false;
    // False covers an ordinary image as well as a clip that could not be copied or merged; callers
    // cannot tell them apart.
    return CheckForVideoFile(image->GetFileName(), image->GetFile()->GetFileSpec(), folder);
}

} // namespace

bool getFlashStagingFolder(FSSpec& folder)
{
    FSSpec made {};
    const short result
        = createNewFolder(CStr31_AC(kFlashCardFolder), gMiscellaneousFolder.vRefNum, gMiscellaneousFolder.parID, &made);
    // Success is read from the folder id, with -9999 and 0 both meaning no folder; the result code
    // is only logged.
    if (made.parID == -9999 || made.parID == 0) {
        NSLog("flash: the flash folder cannot be had (%d)", int(result));
        return false;
    }
    // The name is left empty and parID is the folder's own id, so callers can pass parID as the
    // parent of the files they put inside.
    folder = FSSpec { made.vRefNum, made.parID, { 0 } };
    return true;
}

bool CheckForVideoFile(CStr255_AC imageName, FSSpec source, FSSpec folder)
{
    const CStr255_AC clipName = clipNameOf(imageName);
    if (clipName.IsEmpty())
        return false;
    FSSpec clip {};
    FSSpec destination {};
    const OSErr clipFound = FSMakeFSSpec(source.vRefNum, source.parID, clipName, &clip);
    const OSErr named = FSMakeFSSpec(folder.vRefNum, folder.parID, clipName, &destination);
    // The clip has to exist beside the still, while its name in the folder may be taken or free.
    if (clipFound != noErr || (named != noErr && named != fnfErr)) {
        NSLog("CheckForVideoFile: the clip %s cannot be found (%d, %d)", clipName.ToUtf8().c_str(), int(clipFound),
              int(named));
        return false;
    }
    const tVideoPrefs* video = getMyVideoPrefs();
    // Without video preferences the clip is copied unmerged.
    if (video && video->mergeVideo)
        return mergeClip(clipName, clip, folder);
    return doCopyTheFile(&clip, &destination, true) == 0;
}

const tSaveFilePref* TFloppyPrintHandler::Item() const
{
    const tFloppyWritePrefs* prefs = getMyFloppyWritePrefs();
    if (!prefs || !fCanvas)
        return nullptr;
    // The number indexes the preference entries directly, so anything outside 0 to
    // kSaveFilePrefCount - 1 answers null. PrepareForPrint takes null as an item to render,
    // whereas DoPrint refuses it with -1. The pointer leads into the preferences and is not the
    // caller's to free.
    const short number = getFloppyItemNumberFromCanvasName(fCanvas->name);
    if (number < 0 || number >= kSaveFilePrefCount)
        return nullptr;
    return &prefs->entries[number];
}

GWorldPtr TFloppyPrintHandler::PrepareForPrint(short imageNumber, bool isPreview)
{
    if (!fCanvas)
        return TVorlPrintHandler::PrepareForPrint(imageNumber, isPreview);
    const tSaveFilePref* item = Item();
    const templateInfo& info = fCanvas->templateInfo;
    FSSpec folder {};
    // Without a staging folder only the clip is given up here; the page is still rendered, and
    // DoPrint reports the missing folder when it asks again.
    if (!item || item->saveFileType != kKeepAsOriginalType) {
        // The clip of the image(s) the page shows goes with the page.
        if (!getFlashStagingFolder(folder))
            return TVorlPrintHandler::PrepareForPrint(imageNumber, isPreview);
        bool found = false;
        short examined = 0;
        if (info.templateMode1 == 1) {
            if (const PreviewWindowForPrinting* preview = getPreviewWindowForPrinting()) {
                // In template mode 1 the clip belongs to the image the preview window is showing,
                // which is asked for here instead of relying on imageNumber.
                examined = preview->GetCurrentImageInOperationsWindow();
                found = copyClipOf(examined, folder);
            }
        } else if ((info.templateMode1 == 2 || info.templateMode1 == 3) && info.doMultiplePages) {
            const short count = sittingImageCount();
            // Ends at the first image whose clip was delivered, so at most one clip goes with a
            // page. In mode 2, with images 2 and 5 marked and only 5 a clip's still, 2 is
            // examined, then 5, and examined stays at 5 for the removal below.
            for (short number = 1; number <= count && !found; ++number) {
                const TImageFileObject* image = sittingImage(number);
                if (info.templateMode1 == 2 && !(image && image->IsImageMarked()))
                    continue;
                examined = number;
                found = copyClipOf(number, folder);
            }
        }
        GWorldPtr page = TVorlPrintHandler::PrepareForPrint(imageNumber, isPreview);
        if (found) {
            FSSpec still {};
            // Removes a file of the still's name from the folder, so that the clip does not stand
            // beside its own still. found implies that examined names an image that copyClipOf has
            // checked.
            if (FSMakeFSSpec(folder.vRefNum, folder.parID, sittingImage(examined)->GetFileName(), &still) == noErr)
                FSpDelete(&still);
        }
        return page;
    }

    // Refused before the folder is touched, and without setting fOutputFailed, unlike the failures
    // below.
    if (isPreview) {
        DisplayNormalMessage("For FlashDrive - Can not preview with 'Keep As Original'-option");
        return nullptr;
    }
    const short quantity = printQuantity();
    if (!getFlashStagingFolder(folder)) {
        DisplayNormalMessage(kSaveFailedMessage);
        fOutputFailed = true;
        return nullptr;
    }
    progressStatus("Saving File(s)");
    OriginalCopier copier(fCanvas, *item, folder, info.templateMode1 == 1);
    if (info.templateMode1 == 1) {
        // Here the quantity is the number of files made, and the count is of those really written.
        countWritten(copier.Copy(imageNumber, quantity));
    } else if (info.templateMode1 == 3 && info.doMultiplePages) {
        // With 4 images and a quantity of 3, 4 files are copied and 12 are counted, 3 for each
        // image.
        const short count = sittingImageCount();
        if (count == 0) {
            DisplayNormalMessage("There is NO image in the Thumbnail Window?????");
            fOutputFailed = true;
            return nullptr;
        }
        // Each image once; the print counts the quantity for each.
        for (short number = 1; number <= count && !copier.Failed(); ++number)
            if (copier.Copy(number, 1) > 0)
                countWritten(quantity);
    } else if (info.templateMode1 == 2 && info.doMultiplePages) {
        TVORLFileHandler* handler = getCurrentInputHandler();
        for (short next = 1; handler && !copier.Failed();) {
            // The search resumes from next, which is why it is raised after each copy. With images
            // 2 and 5 marked, it starts at 1 and finds 2, starts at 3 and finds 5, then starts at
            // 6 and gets -1, which ends the loop.
            next = handler->FindNextMarkedFile(next);
            if (next == -1)
                break;
            handler->PostProcessFile(next);
            if (copier.Copy(next, 1) > 0)
                countWritten(quantity);
            ++next;
        }
    } else {
        NSLog("flash: template mode %d without multiple pages copies no file", int(info.templateMode1));
    }
    // One failed image fails the whole output, although files copied before it stay in the folder
    // and stay counted.
    if (copier.Failed())
        fOutputFailed = true;
    return nullptr;
}

short TFloppyPrintHandler::DoPrint(GWorldPtr page, bool isPreview)
{
    if (isPreview) {
        progressStop();
        return DebugOutputToScreen(page);
    }
    const tSaveFilePref* item = Item();
    if (item && item->saveFileType == kKeepAsOriginalType) {
        myDisposeGWorld(page, false); // the files went with PrepareForPrint
        return 0;
    }
    FSSpec folder {};
    if (!page || !item || !getFlashStagingFolder(folder)) {
        DisplayNormalMessage(kSaveFailedMessage);
        return -1;
    }
    progressStatus("Saving File(s)");
    // The page given stays the caller's until something was written.
    GWorldPtr output = item->forceOrientation ? PageTurnedToOrientation(page, item->orientation, item->rotation) : page;
    progressImage(output);

    const short quantity = printQuantity();
    // The name is made once for all copies; the loop checks it again each time, because the first
    // copy takes it and the later ones must move to another.
    const CStr255_AC wanted = getCDWriteName(fCanvas, item) + CStr255_AC(item->extension).Bytes();
    short written = 0;
    for (short copy = 0; copy < quantity; ++copy) {
        FSSpec target {};
        const OSErr made = FSMakeFSSpec(folder.vRefNum, folder.parID, wanted, &target);
        if (made == noErr)
            getUniqueNameWithCopyBeforeExtension(&target);
        bool ok = made == noErr || made == fnfErr;
        if (ok) {
            CFSSpec_AC file(target);
            // An exception is turned into an ordinary failed copy, so the pages below are still
            // disposed of properly.
            try {
                ok = NewSaveOffscreenToFile(item->saveFileType, output, file, false, PageResolution());
            } catch (const std::exception& e) {
                NSLog("flash: copy %d could not be written: %s", int(copy + 1), e.what());
                ok = false;
            }
        }
        if (!ok) {
            DisplayNormalMessage(kSaveFailedMessage);
            // Ends the run but keeps what was written: with a quantity of 3 and a failure on the
            // third, 2 files are counted and the answer is 0.
            break;
        }
        ++written;
    }
    // Only the turned page is freed here, as -1 leaves the given page with the caller, who may
    // still use it.
    if (written == 0) {
        if (output != page)
            myDisposeGWorld(output, false);
        return -1;
    }
    countWritten(written);
    if (output != page)
        myDisposeGWorld(output, false);
    myDisposeGWorld(page, false);
    return 0;
}
