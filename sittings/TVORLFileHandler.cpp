/*
 * Keeps the input handler's image list and current file, fills the list from a polled folder or
 * from folders and files the operator picks, and finishes images after printing. The folder
 * readers collect TFile objects and pass them to AddFileToList, which checks them and either lets
 * AddToList wrap them in an image object or deletes them. Several readers fill the list of the
 * current input handler, which need not be this one. Printed images are first queued by
 * PostProcessFile and later worked off by SavePrintedFiles. Places in the list count from 1, and
 * changes are announced through the list's Changed.
 */
#include "sittings/TVORLFileHandler.h"

#include "prefs/SittingDirectoryPrefs.h"

#include "Shared Stuff/School Photography/FolderScanning.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "prefs/AppMode.h"
#include "foundation/CocoaContext.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/VerifiedCopy.h"
#include "foundation/Volumes.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ImageFile.h"
#include "imaging/Offscreen.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewImagePrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/FolderItems.h"
#include "sittings/FolderModDate.h"
#include "sittings/ImageProperties.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TStartSittingHandler.h"

#include "base/CLongintList_AC.h"
#include "base/TextUtils.h"
#include "files/Catalog.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Gestalt.h"
#include "system/Log.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

const TemplatePascalStr<32> kCroppedFolderString { "Cropped Files" };

namespace {

constexpr short kLoadingImagesWindow = 9007;
constexpr short kGettingFilesWindow = 9012;
constexpr short kAddSummaryWindow = 1214;
constexpr short kChooseFileOrFolderPrompt = 12;
constexpr short kChooseFolderAndSubFoldersPrompt = 27;

// Copies at most `fieldSize` and at most `length` bytes; the rest of the
// destination (of `destinationSize` bytes) is zeroed.
void copyBounded(char* destination, std::size_t destinationSize, const char* source, std::size_t length)
{
    // With 5 bytes for an 8-byte field, 5 are copied and 3 zeroed. A null source copies nothing
    // and so clears the whole field, which is how a setter given null empties its buffer. A source
    // as long as the field leaves no closing zero.
    if (!destination)
        return;
    const std::size_t count = source ? std::min(destinationSize, length) : 0;
    if (count)
        std::memcpy(destination, source, count);
    std::memset(destination + count, 0, destinationSize - count);
}

// The handler whose list the folder readers fill: the current one, else this.
TVORLFileHandler* currentOr(TVORLFileHandler* self)
{
    TVORLFileHandler* current = getCurrentInputHandler();
    return current ? current : self;
}

// A file object for an entry of a folder's listing read with its Finder
// info, which gives the file's type and creator.
TFile* makeListedFile(short vRefNum, long dirID, const FolderItem& item)
{
    // Since type and creator come from the listing, callers can pass `typeRead` as true and
    // AddToList skips reading the Finder info again for each file.
    TFile* file = makeFileInFolder(vRefNum, dirID, item.name);
    if (file) {
        file->SetFileType(item.finderInfo.fdType);
        file->SetFileCreator(item.finderInfo.fdCreator);
    }
    return file;
}

// The folder readers skip folders, invisible files and (when asked) the
// system's temporary files.
bool skipped(const FolderItem& item, bool skipTemporary)
{
    if (item.isFolder || item.isInvisible)
        return true;
    if (skipTemporary) {
        FInfo info = item.finderInfo;
        return myFSSpecIsTempFSSpec(info);
    }
    return false;
}

// The array type accepts only four-character ids. A field that the window does not have is passed
// over.
void setNumber(TWindow* window, const char (&id)[5], long value)
{
    if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType(id))))
        field->SetValue(value, false);
}

// Window 1214: what adding files did.
void showAddSummary(long added)
{
    TWindow* window = nullptr;
    // A window that cannot be made costs only the summary; the files are in the list by then.
    try {
        window = NewTemplateWindow(kAddSummaryWindow, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("add summary: the window cannot be made (%s)", e.what());
        return;
    }
    setNumber(window, "num1", 0);
    setNumber(window, "num2", added);
    setNumber(window, "num3", -added);
    window->PoseModally();
    window->Close();
}

// The number of items in a folder (and its date when asked for). A folder
// that cannot be read stops the polling; `report` also tells the operator.
OSErr countFolderItems(short vRefNum, long dirID, long& count, unsigned long* modDate, bool report)
{
    const OSErr err = getFolderItemCount(vRefNum, dirID, count, modDate);
    if (err != noErr) {
        // Polling stays off after this until it is switched on again, as StartIdle does when there
        // is an idle frequency.
        setCheckForNewFiles(false);
        if (report)
            checkFileError(err);
    }
    return err;
}

} // namespace

// ---- Construction ---------------------------------------------------------------

TVORLFileHandler::TVORLFileHandler()
    : fImageList(new TImageFileList())
{
}

TVORLFileHandler::~TVORLFileHandler()
{
    // The list deleted is the one in place now, which may have come in through ExchangeFileList.
    deleteStartSittingHandler(fStartSittingHandler);
    delete fImageList;
}

// ---- Virtual operations with behaviour ----------------------------------------------

void TVORLFileHandler::GetCurrentFolderFSSpec(FSSpec& out)
{
    // Normally the current file's own spec, whose parID is the folder it lies in. The sitting
    // folder takes its place only when a sitting is running and printed images are saved
    // automatically.
    out = fCurrentFileSpec;
    if (fInSitting && getMyPrintingPrefs()->autoSaveAfterPrinting)
        out = fSittingFolderSpec;
}

bool TVORLFileHandler::Check4NewFiles()
{
    // Uses the hot folder, not the current file's folder. The answer is true even when nothing new
    // was found or the folder could not be read.
    PutFilesInList4Check(fHotFolderSpec.vRefNum, fHotFolderSpec.parID, true);
    return true;
}

short TVORLFileHandler::GetNumberOfFiles()
{
    return fImageList ? static_cast<short>(fImageList->GetSize()) : 0;
}

void TVORLFileHandler::SetStartSitting(bool on)
{
    fInSitting = on;
    // Leaving the sitting frees the installed handler, so a pointer to it fetched earlier must not
    // be used afterwards.
    if (!on)
        FreeStartSittingHandler();
}

void TVORLFileHandler::FreeStartSittingHandler()
{
    if (fStartSittingHandler) {
        deleteStartSittingHandler(fStartSittingHandler);
        // Set to null so that a second call, or the destructor, does not free it again.
        fStartSittingHandler = nullptr;
    }
}

short TVORLFileHandler::GetIconAndStatusText(CStr255_AC& text)
{
    text = CStr255_AC::FromUtf8("Customized Start Sitting…");
    return kCustomizedStartSittingIcon;
}

long TVORLFileHandler::DoColorBalance()
{
    return static_cast<long>(MakeOSType("canc"));
}

void TVORLFileHandler::LoadColorSettings()
{
    // An image without its own colour record gets the defaults from the preferences. The ten
    // members are overwritten either way, so nothing of the previous image's settings remains.
    // TNewAllFilesHandler calls this just before it asks for a corrected image.
    myCocoaImageColorAdjustInfo info;
    if (!loadColorAdjustFromFile(fCurrentFileSpec, &info))
        SetDefaultForMyCocoaImageColorAdjustFromPrefs(&info);
    mySaturation = info.saturation;
    myBrightness = info.brightness;
    myContrast = info.contrast;
    myRedness = info.red;
    myGreenness = info.green;
    myBlueness = info.blue;
    mySharpness = info.sharpness;
    myGamma = info.gamma;
    myExposure = info.exposure;
    myHue = info.hue;
}

short TVORLFileHandler::GetNumberOfNonStaticFiles() const
{
    short count = 0;
    for (long i = 1; i <= fImageList->GetSize(); ++i)
        if (!fImageList->GetImage(i)->IsStaticImage())
            ++count;
    return count;
}

// ---- The current file ---------------------------------------------------------------

void TVORLFileHandler::SetCurrentFile(short index)
{
    // The index is stored even when it lies outside the list; the current file spec then stays as
    // it was. That is why the methods that use fCurrentFileIndex test its range themselves.
    fCurrentFileIndex = index;
    if (index >= 1 && index <= fImageList->GetSize()) {
        if (TFile* file = fImageList->GetImage(index)->GetFile())
            file->GetFileSpec(fCurrentFileSpec);
    }
}

bool TVORLFileHandler::NoteUndecodableRead(bool later)
{
    // The image is found by its file, not by fCurrentFileIndex, because the current spec can be
    // set on its own. A file that is not in the list answers false and is not counted.
    const long index = fImageList ? fImageList->IndexOfFile(fCurrentFileSpec) : 0;
    TImageFileObject* image = index >= 1 ? fImageList->GetImage(index) : nullptr;
    if (!image)
        return false;
    // The decode test runs only until the image is known to be unreadable. A status of another
    // kind answers false and leaves the image's flags alone.
    if (!image->IsUnreadable()) {
        const OSErr status = ImageFileDecodeStatus(fCurrentFileSpec);
        if (!IsUndecodableImageStatus(status))
            return false;
        NSLog("the picture of image file '%s' cannot be decoded (%d)",
              image->GetFileName().ToUtf8().c_str(), int(status));
        image->SetUnreadable(true);
        image->SetKnownReadable(false);
    }
    // Counts readings, not images: one bad image read three times adds 3.
    ++fUndecodableReads;
    image->TellUnreadable(later);
    return true;
}

bool TVORLFileHandler::RefusesUndecodablePicture(const FSSpec&)
{
    return false;
}

void TVORLFileHandler::SetCurrentFile(const FSSpec& fileSpec)
{
    // Changes only the spec, not fCurrentFileIndex. GetFileName goes by the index and
    // GetCurrentImageName by the spec, so after this call the two can name different files.
    fCurrentFileSpec = fileSpec;
}

short TVORLFileHandler::GetCurrentFile(FSSpec* fileSpec) const
{
    if (!fileSpec)
        return -1;
    *fileSpec = fCurrentFileSpec;
    return 0;
}

CStr255_AC TVORLFileHandler::GetFileName() const
{
    if (fCurrentFileIndex < 1 || fCurrentFileIndex > fImageList->GetSize())
        return {};
    const TImageFileObject* image = fImageList->GetImage(fCurrentFileIndex);
    CStr255_AC name = image->GetFileName();
    // An image object without a name of its own is named by its file spec.
    if (name.Length() == 0)
        name = image->GetSpecName();
    return name;
}

CStr255_AC TVORLFileHandler::GetCurrentImageName() const
{
    return GetFullFileName(&fCurrentFileSpec);
}

void TVORLFileHandler::GetPathName(CStr255_AC& pathName) const
{
    FSSpec fileSpec = fCurrentFileSpec;
    // `pathName` is left untouched when the file does not exist or cannot be specified, so the
    // caller should give it a start value.
    if (!IsExistingFile(&fileSpec))
        return;
    TFile file;
    if (file.Specify(fileSpec) == noErr)
        file.GetPathName(pathName);
}

void TVORLFileHandler::GetFolderInfo(CStr255_AC& folderName, TemplatePascalStr<64>& volumeName)
{
    FSSpec current {};
    GetCurrentFolderFSSpec(current);
    const CStr255_AC name = getFolderName(CFSSpec_AC(FSSpec { current.vRefNum, current.parID, {} }));
    // Both results stay untouched when the folder has no name.
    if (name.Length() == 0)
        return;
    folderName = name;
    FSSpec folder { current.vRefNum, current.parID, {} };
    const long parent = GetParIDFromDirID(folder);
    // With a known parent, the folder is described as an item inside that parent, so that
    // GetFullFileName can be asked for its name. A parent of -1 keeps the name found above.
    if (parent != -1) {
        FSSpec item { current.vRefNum, static_cast<SInt32>(parent), {} };
        // Takes the length byte and at most 63 characters, the limit of an FSSpec name. For a
        // 70-character name 64 bytes are copied, and the next line corrects the length byte from
        // 70 to 63.
        std::memcpy(item.name, name.Data(), std::min<std::size_t>(name.Length(), 63) + 1u);
        item.name[0] = static_cast<unsigned char>(std::min<std::size_t>(name.Length(), 63));
        folderName = GetFullFileName(&item);
    }
    unsigned char volume[256] {};
    if (GetVolumeNameFromVRefNum(volume, current.vRefNum) == noErr)
        volumeName = TemplatePascalStr<64>(volume);
}

void TVORLFileHandler::GetStartSittingFolderInfo(CStr255_AC& folderName, TemplatePascalStr<64>& volumeName) const
{
    // Goes by the current file's folder in every case, whereas GetFolderInfo may answer for the
    // sitting folder.
    const CStr255_AC name
        = getFolderName(CFSSpec_AC(FSSpec { fCurrentFileSpec.vRefNum, fCurrentFileSpec.parID, {} }));
    if (name.Length() == 0)
        return;
    folderName = name;
    unsigned char volume[256] {};
    if (GetVolumeNameFromVRefNum(volume, fCurrentFileSpec.vRefNum) == noErr)
        volumeName = TemplatePascalStr<64>(volume);
}

// ---- Rotation and scaling -----------------------------------------------------------------

void TVORLFileHandler::SetRotation(short code)
{
    // A code other than 1, 2 or 3 keeps the rotation set before.
    switch (code) {
    case 2: fRotation = 90; break;
    case 3: fRotation = 0; break;
    case 1: fRotation = 270; break;
    default: break;
    }
}

void TVORLFileHandler::SetRotationFloat(float degrees)
{
    fRotation = degrees;
    // Each direction is corrected by one turn only: 450 becomes 90 and -90 becomes 270. The result
    // lies from 0 to below 360 for inputs from -360 to below 720.
    if (fRotation >= 360)
        fRotation -= 360;
    if (fRotation < 0)
        fRotation += 360;
}

void TVORLFileHandler::SetScalingFactor(short factor)
{
    // Kept twice, for the handler and for the current image, so that GetScalingFactor can later
    // answer with the image's own factor.
    fScalingFactor = factor;
    if (fCurrentFileIndex >= 1 && fCurrentFileIndex <= fImageList->GetSize())
        fImageList->GetImage(fCurrentFileIndex)->SetScalingFactor(factor);
}

short TVORLFileHandler::GetScalingFactor() const
{
    // Only application mode 3 asks the image for its own factor; a factor of 0 or less counts as
    // not set and the handler's is used.
    if (getAppMode() == 3 && fCurrentFileIndex >= 1 && fCurrentFileIndex <= fImageList->GetSize()) {
        const short own = fImageList->GetImage(fCurrentFileIndex)->GetScalingFactor();
        if (own > 0)
            return own;
    }
    return fScalingFactor;
}

GWorldPtr TVORLFileHandler::RotateImage(GWorldPtr image)
{
    if (!image || fRotation == 0)
        return image;
    // A half turn is done inside the same world. Angles other than 90, 180 and 270 return the
    // image as it came.
    if (fRotation == 180) {
        rotateImage180Degrees(image);
        return image;
    }
    if (fRotation != 90 && fRotation != 270)
        return image;
    // Quarter turns may give another world, so callers must go on with the returned pointer and
    // not the one they passed. Getting the same world back means that no turn took place; the
    // unturned image is then returned after the message.
    GWorldPtr turned = rotateGWorld90Degrees(fRotation == 90 ? 2 : 1, image);
    if (turned == image)
        DisplayNormalMessage("Not enough memory to rotate image!");
    return turned;
}

// ---- Idle and the sitting ---------------------------------------------------------------------

void TVORLFileHandler::StartIdle()
{
    setCheckForNewFiles(GetIdleFreq() != kNoIdleFrequency);
    setApplicationIdleFreq(GetIdleFreq());
}

void TVORLFileHandler::StopIdle()
{
    // Only the idle frequency is reset; the switch for checking new files keeps its value until
    // StartIdle sets it again.
    setApplicationIdleFreq(kNoIdleFrequency);
}

bool TVORLFileHandler::SetStartSittingHandler(TStartSittingHandler* handler)
{
    // Null is refused and the installed handler stays. Installing the same handler twice does not
    // free it, thanks to the comparison below.
    if (!handler)
        return false;
    // The handler owns the one it had: a replaced one is released.
    if (fStartSittingHandler && fStartSittingHandler != handler)
        deleteStartSittingHandler(fStartSittingHandler);
    // Installed before it runs, and it stays installed when ProcessFunction1 answers false: this
    // class still owns it and frees it on leaving the sitting or on destruction.
    fStartSittingHandler = handler;
    return handler->ProcessFunction1();
}

void TVORLFileHandler::SetStartSittingFSSpec(const FSSpec& folder)
{
    // The current spec moves along, so code that takes its folder from fCurrentFileSpec works in
    // the sitting folder until another file becomes current.
    fSittingFolderSpec = folder;
    fCurrentFileSpec = folder;
}

// ---- Filling the list ---------------------------------------------------------------------------

bool TVORLFileHandler::AddToList(TFile* file, bool typeRead)
{
    // Takes over `file` in every case: a duplicate is deleted, a new one goes to its image object.
    // After false the caller must not touch the file any more.
    if (!file)
        return false;
    if (fImageList->CheckIfFileExistsInList(file)) {
        delete file;
        return false;
    }
    // The file's own type, so that later resource writes keep it.
    if (!typeRead)
        file->ReadFinderInfo();
    auto* image = new TImageFileObject();
    // The rotation preference is read again for each added image, so a change applies to the
    // images added after it.
    SetRotation(getMyInputPrefs()->rotation);
    image->IImageFileObject(file, GetRotation());
    if (getMyInputPrefs()->autoMarkNewImages)
        image->MarkImage(true);
    fImageList->Insert(image);
    // The file just added becomes the current one by spec, while fCurrentFileIndex does not move.
    file->GetFileSpec(fCurrentFileSpec);
    return true;
}

bool TVORLFileHandler::AddFileToList(TFile* file, bool typeRead)
{
    if (!file)
        return false;
    // Ownership ends here for the caller: a refused file is deleted just below, an accepted one
    // goes on to AddToList.
    if (IsValidFile(file))
        return AddToList(file, typeRead);
    delete file;
    return false;
}

void TVORLFileHandler::AddFileToList(const FSSpec& fileSpec)
{
    auto* file = new TFile();
    // This form tells the operator when a file cannot be opened or is not valid. A duplicate
    // passes without a message, because the answer of AddToList is not looked at.
    if (file->Specify(fileSpec) == noErr && IsValidFile(file)) {
        AddToList(file);
        return;
    }
    delete file;
    CStr255_AC text("Unable to open image file: ");
    text += CStr255_AC(fileSpec.name);
    DisplayNormalMessagePascal(text);
}

void TVORLFileHandler::AddFileToList(const TemplatePascalStr<32>& name)
{
    // The name is looked up in the current file's folder. Adding the file makes it current but
    // keeps that folder, so several names can be added in a row.
    TFile* file = makeFileInFolder(fCurrentFileSpec.vRefNum, fCurrentFileSpec.parID, name);
    if (!file)
        return;
    if (IsValidFile(file))
        AddToList(file);
    else
        delete file;
}

TImageFileList* TVORLFileHandler::ExchangeFileList(TImageFileList* list)
{
    // Nothing is freed: the caller gets the old list to keep or delete, and this handler owns the
    // new one from now on. Pass a real list, since methods such as ClearFileList use it without a
    // null test.
    TImageFileList* held = fImageList;
    fImageList = list;
    return held;
}

void TVORLFileHandler::ClearFileList()
{
    // The image objects are deleted first, while the list can still reach them, and the list is
    // emptied after that. Pointers to its images held elsewhere are invalid from here on.
    for (long i = 1; i <= fImageList->GetSize(); ++i)
        delete fImageList->GetImage(i);
    fImageList->DeleteAll();
}

short TVORLFileHandler::PutFilesInList4Check(short vRefNum, long dirID, bool)
{
    long count = 0;
    unsigned long modDate = 0;
    // The result carries three things: an error code when the folder cannot be read, 0 when
    // nothing changed, otherwise the size of the list. No message is shown for an error during
    // polling.
    if (const OSErr err = countFolderItems(vRefNum, dirID, count, &modDate, false); err != noErr)
        return err;
    // Unchanged since the last look, and no file can have arrived since under
    // the same date.
    if (modDate == fFolderModDate && !fFolderModDateOpen)
        return 0;
    // Noted before the folder is walked: a file arriving during the walk gives the folder a later
    // date, or falls under a date still marked open, and the next poll looks again.
    fFolderModDate = modDate;
    fFolderModDateOpen = folderModDateMayStillChange(vRefNum, modDate);

    bool lastAnswer = false;
    for (long index = count; index >= 1; --index) {
        FolderItem item;
        if (getFolderItem(vRefNum, dirID, index, item, true) != noErr || skipped(item, true))
            continue;
        // The whole folder is offered again on each change; files already listed are dropped by
        // the duplicate check in AddToList.
        if (TFile* file = makeFileInFolder(vRefNum, dirID, item.name))
            lastAnswer = AddFileToList(file);
    }
    if (lastAnswer) {
        fImageList->Changed(kNewCaptureArrived, nullptr);
        fImageList->Changed(kImageInserted, fImageList->GetImage(fImageList->GetSize()));
        fImageList->Changed(kNewFilesInPolledFolder, nullptr);
    }
    return GetNumberOfFiles();
}

short TVORLFileHandler::PutFilesInList(short vRefNum, long dirID, bool onlyIfCountChanged)
{
    // On these systems the files are always read sorted by name, and `onlyIfCountChanged` has no
    // effect.
    if (systemVersionIsGreaterOrEqualThenMojave())
        return PutFilesInListAndSortByName(vRefNum, dirID);
    // One look at the mounts and the folder registry for the whole folder,
    // not one for each of its files.
    CatalogWalkScope reading;
    long count = 0;
    if (const OSErr err = countFolderItems(vRefNum, dirID, count, nullptr, true); err != noErr)
        return err;
    if (onlyIfCountChanged && count == GetNumberOfFiles())
        return 0;
    for (long index = 1; index <= count && GetNumberOfFiles() < count; ++index) {
        FolderItem item;
        if (getFolderItem(vRefNum, dirID, index, item, true) != noErr || skipped(item, true))
            continue;
        if (TFile* file = makeListedFile(vRefNum, dirID, item))
            AddFileToList(file, true);
    }
    return GetNumberOfFiles();
}

short TVORLFileHandler::PutFilesInListAndSortByName(short vRefNum, long dirID)
{
    CatalogWalkScope reading; // as in PutFilesInList
    long count = 0;
    if (const OSErr err = countFolderItems(vRefNum, dirID, count, nullptr, true); err != noErr)
        return err;
    if (count == 0)
        return 0;
    // The files are gathered before the first one is added, so that they enter the image list in
    // name order and not in the order of the folder's listing.
    TSortedByNameFileList files;
    for (long index = 1; index <= count && files.GetSize() < count; ++index) {
        FolderItem item;
        if (getFolderItem(vRefNum, dirID, index, item, true) != noErr || skipped(item, true))
            continue;
        if (TFile* file = makeListedFile(vRefNum, dirID, item))
            files.Insert(file);
    }
    files.Sort();
    TVORLFileHandler* target = currentOr(this);
    // AddFileToList takes over each file and may delete it, so the entries of `files` must not be
    // used after this loop. The count returned is that of the handler that was filled.
    for (long i = 1; i <= files.GetSize(); ++i)
        target->AddFileToList(static_cast<TFile*>(files.At(i)), true);
    return target->GetNumberOfFiles();
}

short TVORLFileHandler::AddFilesSortedList(short vRefNum, long dirID, CSortedList_AC* list)
{
    return ReadIntoSortedList(vRefNum, dirID, list, false);
}

short TVORLFileHandler::AddFilesSortedListUnprocessedOnly(short vRefNum, long dirID, CSortedList_AC* list)
{
    return ReadIntoSortedList(vRefNum, dirID, list, true);
}

short TVORLFileHandler::ReadIntoSortedList(short vRefNum, long dirID, CSortedList_AC* list, bool unprocessedOnly)
{
    long count = 0;
    if (const OSErr err = countFolderItems(vRefNum, dirID, count, nullptr, true); err != noErr)
        return err;
    // A plain count of 0 is not taken as final: the special count is asked, and it then limits the
    // walk.
    if (count == 0)
        count = GetSpecialNumberOfFiles(vRefNum, dirID);
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(count, kLoadingImagesWindow, CStr255_AC::FromUtf8("Loading Images…"), 0);
    // The progress moves in whole steps: every 4 items for fewer than 15, otherwise every 30. With
    // 100 items it moves at 30, 60 and 90.
    const long step = count < 15 ? 4 : 30;
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        // Temporary files are not sorted out here, unlike in the other folder readers; folders and
        // invisible files are.
        if (getFolderItem(vRefNum, dirID, index, item, true) == noErr && !skipped(item, false)) {
            if (TFile* file = makeFileInFolder(vRefNum, dirID, item.name)) {
                bool processed = false;
                if (unprocessedOnly) {
                    processed = processedPhotoFileOnly(1, FSSpecToNSStringPath(file->GetFileSpec()));
                    progress->SetValue1(currentOr(this)->GetNumberOfFiles());
                }
                // An accepted file belongs to the list's user from here. Refused and already
                // processed files are deleted, and with a null list so is each file.
                if (!processed && IsValidFile(file) && list)
                    list->Insert(file);
                else
                    delete file;
            }
        }
        // Counted by index, so skipped items move the progress too. Polling lets the application
        // handle events in the middle of the walk.
        if (index % step == 0) {
            progress->Continue(step);
            myNewApplicationPollEvent();
        }
    }
    progress->Stop();
    // The size of this handler's image list, not the number of files put into `list`.
    return GetNumberOfFiles();
}

void TVORLFileHandler::InsertFilesFromReplyRecord(const AEDescList& selection)
{
    TVORLFileHandler* target = currentOr(this);
    TSortedByNameFileList files;
    for (const FSSpec& chosen : selection) {
        if (!IsFile(chosen)) {
            // A folder given by name is looked up for its id; with an empty name, parID already is
            // the folder. An id of 0 or less is passed over.
            const long folderID = chosen.name[0] ? FindFolderParID(chosen, chosen.name) : chosen.parID;
            if (folderID > 0)
                target->AddFilesSortedList(chosen.vRefNum, folderID, &files);
            continue;
        }
        // Chosen files join the contents of chosen folders in one list, so the whole selection is
        // added together and not item by item.
        auto* file = new TFile();
        if (file->Specify(chosen) == noErr && target->IsValidFile(file))
            files.Insert(file);
        else
            delete file;
    }
    for (long i = 1; i <= files.GetSize(); ++i)
        target->AddFileToList(static_cast<TFile*>(files.At(i)));
}

void TVORLFileHandler::AddFilesThroughSortedList(TVORLFileHandler* target, bool unprocessedOnly)
{
    const FSSpec folder = target->fCurrentFileSpec;
    TSortedByDateTimeFileList files;
    // Called on `target`, so its own IsValidFile decides which files are taken. They go into its
    // list by date and time.
    target->ReadIntoSortedList(folder.vRefNum, folder.parID, &files, unprocessedOnly);
    files.Sort();
    for (long i = 1; i <= files.GetSize(); ++i)
        target->AddFileToList(static_cast<TFile*>(files.At(i)));
}

bool TVORLFileHandler::AddFilesFromCurrentFolder()
{
    TVORLFileHandler* target = currentOr(this);
    const short before = target->GetNumberOfFiles();
    const bool timerMode = getMyAdvanced2Prefs()->enableTimerMode != 0;
    // In mode 4 with the timer on, only files without a processed mark are added, and an empty
    // result is answered without a message.
    if (getAppMode() == 4 && timerMode && target->fUnprocessedOnly) {
        AddFilesThroughSortedList(target, true);
        return target->GetNumberOfFiles() != before;
    }
    // Sort method 2 means order by date and time, which needs the sorted list; otherwise
    // PutFilesInList decides the order.
    if (getMyPreviewImagePrefs()->sortMethod == 2)
        AddFilesThroughSortedList(target, false);
    else
        target->PutFilesInList(target->fCurrentFileSpec.vRefNum, target->fCurrentFileSpec.parID, false);
    // Success is judged by the growth of the list, so a folder holding only files already listed
    // answers false.
    if (target->GetNumberOfFiles() != before)
        return true;
    if (!timerMode)
        DisplayNormalMessage("No More UNPROCESSED Images");
    return false;
}

bool TVORLFileHandler::AddFilesFromCurrentFolderUnprocessedOnly()
{
    // Without the unprocessed setting the general method does the work, and that one goes to the
    // current input handler. Below, the counts are taken from this handler.
    if (!fUnprocessedOnly)
        return AddFilesFromCurrentFolder();
    const short before = GetNumberOfFiles();
    if (getMyPreviewImagePrefs()->sortMethod == 2)
        AddFilesThroughSortedList(this, true);
    else
        PutFilesInList(fCurrentFileSpec.vRefNum, fCurrentFileSpec.parID, false);
    if (GetNumberOfFiles() != before)
        return true;
    DisplayNormalMessage("No More UNPROCESSED Images");
    return false;
}

void TVORLFileHandler::FinishAddingFromFolder(TVORLFileHandler* target, short before, short after, bool showSummary)
{
    fImageList->Changed(kAddingFromFolderBegins, nullptr);
    // -1 means that nothing was chosen: the chooser was cancelled or not available. That ends
    // quietly, while a choice that added nothing gets a message.
    if (after == -1) {
        fImageList->Changed(kAddingFromFolderNothingNew, nullptr);
        return;
    }
    if (before == target->GetNumberOfFiles()) {
        fImageList->Changed(kAddingFromFolderNothingNew, nullptr);
        DisplayNormalMessage(CStr255_AC::FromUtf8("No files were added to the list…"));
        return;
    }
    target->GetFileList()->Changed(kAddingFromFolderAdded, nullptr);
    UpdateAllWindows();
    // Going from 10 images to 14 reports 4.
    if (showSummary)
        showAddSummary(after - before);
}

namespace {

// The operator's choosers open on the main images folder of the sitting
// folder preferences.
void openOnMainImagesFolder(CVorlNavClass& nav)
{
    const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
    FSSpec start { folders->mainVRefNum, folders->mainDirID, { 0 } };
    nav.SetDefaultFolder(&start);
}

} // namespace

void TVORLFileHandler::AddFilesFromOtherFolder(bool showSummary)
{
    TVORLFileHandler* target = currentOr(this);
    const short before = target->GetNumberOfFiles();
    fImageList->Changed(kAddingFromFolderBegins, nullptr);
    // Stays -1 unless the operator confirms a choice, which FinishAddingFromFolder tells apart
    // from a choice that added nothing.
    short after = -1;
    if (NavigationServicesAvailable()) {
        CVorlNavClass nav;
        openOnMainImagesFolder(nav);
        nav.SetPrompt(kChooseFileOrFolderPrompt);
        const CStr255_AC title = CStr255_AC::FromUtf8("Choose a folder or file(s)…");
        nav.SetTitle(title);
        // Files and folders can be chosen together; InsertFilesFromReplyRecord opens the folders
        // and sorts everything by name.
        if (nav.ChooseFileOrFolder()) {
            target->InsertFilesFromReplyRecord(nav.GetSelection());
            after = target->GetNumberOfFiles();
        }
    }
    FinishAddingFromFolder(target, before, after, showSummary);
}

void TVORLFileHandler::AddFilesFromFolderAndSubFolder(bool showSummary)
{
    TVORLFileHandler* target = currentOr(this);
    const short before = target->GetNumberOfFiles();
    fImageList->Changed(kAddingFromFolderBegins, nullptr);
    short after = -1;
    if (NavigationServicesAvailable()) {
        CVorlNavClass nav;
        openOnMainImagesFolder(nav);
        nav.SetPrompt(kChooseFolderAndSubFoldersPrompt);
        if (nav.ChooseFolder()) {
            FSSpec folder {};
            nav.GetSelectedFolderFSSpec(&folder);
            TMyProgressIndicator* progress = getTMyProgressIndicator();
            progress->Start(-1, kGettingFilesWindow, CStr255_AC::FromUtf8("Getting Files…"), 0);
            // Gets only the folder and its result is not used, so what it added shows only in the
            // target's count before and after.
            getAllFilesInFolder(folder);
            progress->Stop();
            after = target->GetNumberOfFiles();
        }
    }
    FinishAddingFromFolder(target, before, after, showSummary);
}

// ---- Marks ----------------------------------------------------------------------------------------

short TVORLFileHandler::GetNumberOfMarkedImages() const
{
    short count = 0;
    for (long i = 1; i <= fImageList->GetSize(); ++i)
        if (fImageList->GetImage(i)->IsImageMarked())
            ++count;
    return count;
}

short TVORLFileHandler::GetMarkedImageNumber(short n) const
{
    short count = 0;
    for (long i = 1; i <= fImageList->GetSize(); ++i) {
        // The counter moves only for marked images, because && stops at an unmarked one. With
        // marks at 2, 5 and 9, asking for the second gives 5; asking for the fourth gives -1.
        if (fImageList->GetImage(i)->IsImageMarked() && ++count == n)
            return static_cast<short>(i);
    }
    return -1;
}

short TVORLFileHandler::FindNextMarkedFile(short from) const
{
    // `from` itself is included, so to go on after a hit pass the hit plus 1. Values below 1 start
    // at the first image.
    for (long i = std::max<short>(from, 1); i <= fImageList->GetSize(); ++i)
        if (fImageList->GetImage(i)->IsImageMarked())
            return static_cast<short>(i);
    return -1;
}

// ---- After printing ----------------------------------------------------------------------------------

namespace {

bool SameFile(const FSSpec& a, const FSSpec& b)
{
    // Only the characters within the name's length are compared; whatever lies behind them in the
    // fixed-size field may differ. Upper and lower case count as different.
    return a.vRefNum == b.vRefNum && a.parID == b.parID && a.name[0] == b.name[0]
        && std::equal(a.name + 1, a.name + 1 + a.name[0], b.name + 1);
}

bool Holds(const std::vector<FSSpec>& files, const FSSpec& file)
{
    return std::any_of(files.begin(), files.end(), [&](const FSSpec& held) { return SameFile(held, file); });
}

} // namespace

void TVORLFileHandler::PostProcessFile(short index)
{
    if (index < 1)
        return;
    // Nothing is saved or removed yet, the file is only queued. The queues hold file specs rather
    // than places, because places shift when images come or go before SavePrintedFiles runs.
    AddFileToSaveList(index);
    AddFileToRemoveList(index);
}

void TVORLFileHandler::AddFileToSaveList(short index)
{
    if (!getMyPrintingPrefs()->autoSaveAfterPrinting || !fInSitting)
        return;
    const FSSpec file = fImageList->FileOfImage(index);
    // An empty name stands for an image without a file. An image printed several times is queued
    // once.
    if (file.name[0] != 0 && !Holds(fSaveList, file))
        fSaveList.push_back(file);
}

void TVORLFileHandler::AddFileToRemoveList(short index)
{
    // Queued whatever the preferences say: SavePrintedFiles uses this list for deleting, unmarking
    // and removing alike, and reads the preferences only then.
    const FSSpec file = fImageList->FileOfImage(index);
    if (file.name[0] != 0 && !Holds(fRemoveList, file))
        fRemoveList.push_back(file);
}

void TVORLFileHandler::ForgetPrintedFiles()
{
    if (!fSaveList.empty() || !fRemoveList.empty())
        NSLog("%zu image(s) waiting as printed are forgotten: they stay as they were", fRemoveList.size());
    fSaveList.clear();
    fRemoveList.clear();
}

void TVORLFileHandler::SavePrintedFiles(bool isPreview)
{
    // The steps run in a fixed order: copy into the sitting folder, delete, unmark, remove from
    // the list. Deleting depends on the copies made before it. A preview does none of these steps
    // and only empties both queues.
    const tPrintingPrefs* printing = getMyPrintingPrefs();
    const tInputPrefs* input = getMyInputPrefs();

    // The printed images by their files, in the order of their places now:
    // printing, a delete or an added image moves the later places, so each
    // step looks its image's place up again and passes over one that left
    // the list.
    std::vector<FSSpec> printed;
    for (const FSSpec& file : fRemoveList)
        if (fImageList->IndexOfFile(file) >= 1)
            printed.push_back(file);
    std::sort(printed.begin(), printed.end(), [this](const FSSpec& a, const FSSpec& b) {
        return fImageList->IndexOfFile(a) < fImageList->IndexOfFile(b);
    });
    auto placeOf = [this](const FSSpec& file) { return short(fImageList->IndexOfFile(file)); };
    auto imageOf = [this](const FSSpec& file) {
        const long place = fImageList->IndexOfFile(file);
        return place >= 1 ? fImageList->GetImage(place) : nullptr;
    };

    // The printed images whose copy in the sitting folder was made and
    // read back equal to the image file.
    std::vector<FSSpec> copiedToSitting;
    // Copies are made only in a sitting whose input kind is 'file'.
    if (fInSitting && input && input->kind == MakeOSType("file") && !isPreview) {
        for (const FSSpec& file : fSaveList) {
            const short index = placeOf(file);
            if (index < 1) {
                NSLog("SavePrintedFiles: %s left the sitting before it was saved",
                      CStr255_AC(file.name).ToUtf8().c_str());
                continue;
            }
            FSSpec written {};
            // `written` receives the place of the copy, which is compared with the image file
            // below. A failed copy leaves the file out of copiedToSitting, so it is deleted later
            // only if another equal copy is found.
            if (!SaveToFolder(fSittingFolderSpec.vRefNum, fSittingFolderSpec.parID, index, false, &written)) {
                NSLog("SavePrintedFiles: image %d was not copied into the sitting folder; it is kept", int(index));
                continue;
            }
            std::string sourcePath;
            std::string copyPath;
            if (FSSpecToPath(file, sourcePath) == noErr && FSSpecToPath(written, copyPath) == noErr
                && sameFileContents(sourcePath, copyPath, true))
                copiedToSitting.push_back(file);
        }
    }
    // A copy of the image with its bytes is in the sitting folder: made
    // just now, or under the image's own name before.
    auto hasSittingCopy = [&](const FSSpec& file) {
        if (Holds(copiedToSitting, file))
            return true;
        TImageFileObject* image = imageOf(file);
        std::string sourcePath;
        std::string folderPath;
        if (!image || FSSpecToPath(file, sourcePath) != noErr
            || FSSpecToPath(FSSpec { fSittingFolderSpec.vRefNum, fSittingFolderSpec.parID, {} }, folderPath) != noErr)
            return false;
        const std::string copyPath = folderPath + "/" + image->GetFileName().ToUtf8();
        // An image that already lies in the sitting folder would match itself; the path comparison
        // keeps it from counting as its own copy.
        return copyPath != sourcePath && sameFileContents(sourcePath, copyPath, true);
    };

    // Turns false below when this run may not delete, which opens the way for removing the images
    // from the list at the end.
    bool deleted = printing->autoDeleteAfterPrinting != 0;
    if (!isPreview && deleted) {
        // Outside a sitting the printed images may be deleted. Inside one, the first printed image
        // decides for the whole run: it must lie in the hot folder.
        bool deleteNow = !fInSitting;
        if (fInSitting && !printed.empty()) {
            const FSSpec& first = printed.front();
            deleteNow = first.vRefNum == fHotFolderSpec.vRefNum && first.parID == fHotFolderSpec.parID;
        }
        if (deleteNow) {
            // From the last place to the first, so a deletion does not move the images still to
            // come: deleting place 5 leaves place 3 where it was.
            for (auto it = printed.rbegin(); it != printed.rend(); ++it) {
                const short index = placeOf(*it);
                if (index < 1)
                    continue;
                // In a sitting an image goes only when an equal copy exists. One that is kept here
                // also stays in the list, because `deleted` remains true and the removal step is
                // passed over.
                if (fInSitting && !hasSittingCopy(*it)) {
                    NSLog("SavePrintedFiles: %s has no copy in the sitting folder and is not deleted",
                          CStr255_AC(it->name).ToUtf8().c_str());
                    continue;
                }
                DeleteImage(index, true);
            }
        } else {
            deleted = false;
        }
    }
    // Emptied after one attempt; a copy that failed is not tried again.
    fSaveList.clear();

    if (!isPreview && printing->unmarkAfterPrinting && GetNumberOfMarkedImages() > 0) {
        const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
        const bool recordProcessed = advanced && advanced->advanceToNextUnprocessed && getAppMode() == 4;
        for (auto it = printed.rbegin(); it != printed.rend(); ++it) {
            // Images deleted above are no longer in the list and are passed over here.
            TImageFileObject* image = imageOf(*it);
            if (!image)
                continue;
            // In mode 4 the file is entered as processed, the mark that ReadIntoSortedList asks
            // for when only unprocessed files are wanted.
            if (recordProcessed)
                updateProcessFile(1, FSSpecToNSStringPath(*it));
            image->MarkImage(false);
            fImageList->Changed(kImageMarkOrTagChanged, image);
        }
    }

    if (!deleted && !isPreview && printing->autoRemoveAfterPrinting) {
        // The announcements enclose the removals, so listeners hear once before the first image
        // leaves and again after the last has gone.
        fImageList->Changed(kPrintedImagesLeaving, fImageList);
        for (auto it = printed.rbegin(); it != printed.rend(); ++it)
            if (const short index = placeOf(*it); index >= 1)
                RemoveImageFromList(index);
        fImageList->Changed(kPrintedImagesLeft, fImageList);
        fImageList->Changed(kImageRemovedAndFreed, fImageList);
    }
    fRemoveList.clear();
}

// ---- Customer and print data -------------------------------------------------------------------------

void TVORLFileHandler::SetCurrentCustomerBuffer(const char* buffer, std::size_t length)
{
    // Null clears the buffer, and text longer than the field is cut to its size.
    copyBounded(fCustomerBuffer, sizeof fCustomerBuffer, buffer, length);
}

void TVORLFileHandler::GetCurrentCustomerBuffer(char* buffer, std::size_t length) const
{
    // `length` must be the true size of the caller's buffer, since the part behind the copied text
    // is zeroed up to it.
    copyBounded(buffer, length, fCustomerBuffer, sizeof fCustomerBuffer);
}

void TVORLFileHandler::SetCurrentDictionaryBuffer(const char* buffer, std::size_t length)
{
    copyBounded(fDictionaryBuffer, sizeof fDictionaryBuffer, buffer, length);
}

void TVORLFileHandler::GetCurrentDictionaryBuffer(char* buffer, std::size_t length) const
{
    copyBounded(buffer, length, fDictionaryBuffer, sizeof fDictionaryBuffer);
}

void TVORLFileHandler::ResetCurrentDictionaryBuffer()
{
    std::memset(fDictionaryBuffer, 0, sizeof fDictionaryBuffer);
}

void TVORLFileHandler::SetEmailEntryBuffer(const char* buffer, std::size_t length)
{
    copyBounded(fEmailEntryBuffer, sizeof fEmailEntryBuffer, buffer, length);
}

void TVORLFileHandler::GetEmailEntryBuffer(char* buffer, std::size_t length) const
{
    copyBounded(buffer, length, fEmailEntryBuffer, sizeof fEmailEntryBuffer);
}

void TVORLFileHandler::GetCurrentPath(char* buffer, std::size_t length) const
{
    copyBounded(buffer, length, fCurrentPath, sizeof fCurrentPath);
}

void TVORLFileHandler::GetCurrentVideoFileBuffer(char* buffer, std::size_t length) const
{
    copyBounded(buffer, length, fVideoFilePath, sizeof fVideoFilePath);
}

long TVORLFileHandler::InvalidateFolderModDate(bool decrement)
{
    // Either way the stored date no longer matches the folder's, so the next Check4NewFiles reads
    // the folder again even though nothing in it changed.
    if (decrement)
        fFolderModDate -= 1;
    else
        fFolderModDate = 0;
    return static_cast<long>(fFolderModDate);
}

// ---- System version -----------------------------------------------------------------------------------

bool versionStringIsMojaveOrLater(const QString& version)
{
    // Thirteen characters are exactly as long as "Version 10.13", so the comparison below sees the
    // minor number but nothing after it.
    const QString first = version.left(13);
    NSLog("newStr = %s", qUtf8Printable(first));
    // A one-digit minor number after "10." leaves a dot in the last place. It has to be caught
    // before the text comparison, which would rank a 9 above 13 because '9' sorts after '1'.
    if (first.endsWith('.')) {
        NSLog("system = %s, which is older then Mojave", qUtf8Printable(version));
        return false;
    }
    // Strictly greater: "Version 10.13" itself compares equal and answers false.
    if (QString("Version 10.13").compare(first, Qt::CaseInsensitive) < 0) {
        NSLog("system = %s, which is equal or newer the Mojave", qUtf8Printable(version));
        return true;
    }
    return false;
}

bool systemVersionIsGreaterOrEqualThenMojave()
{
    CocoaContext context;
    return versionStringIsMojaveOrLater(operatingSystemVersionString());
}
