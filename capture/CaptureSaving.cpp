// Naming and confirming captured pictures, and the copy of a hot-folder
// picture into the sitting folder.

#include "capture/ConfirmSaveView.h"
#include "foundation/CopyFileNames.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "capture/VerifiedCopy.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/CocoaContext.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/CropGeometry.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "sittings/BaseNames.h"
#include "prefs/ImageFileNaming.h"
#include "sittings/ExternalMonitors.h"
#include "sittings/ImageProperties.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TStartSittingHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacDates.h"
#include "files/FSRef.h"
#include "files/Files.h"
#include "files/MacNames.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr IDType kSaveAnswer = MakeOSType("save");
constexpr IDType kPrintAnswer = MakeOSType("prnt");
constexpr short kJPEGFileType = 3;

CStr255_AC fourDigitNumber(long number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04ld", number);
    return CStr255_AC(text);
}

short imageCount()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetNumberOfFiles() : 0;
}

// The random-id name: the id, with the sequence "_NNNN" (images + 1) when asked.
CStr255_AC randomIdName(const tBaseNameStruct* names)
{
    CStr255_AC name = getRandomHexString();
    if (names->addSequenceNumberToRandomID) {
        name += '_';
        name += fourDigitNumber(imageCount() + 1);
    }
    return name;
}

// Puts the dialog's fields and runs it; its answer (0 when it cannot be made).
IDType runConfirmDialog(const CStr255_AC& fileName, const CStr255_AC& folderName, GWorldPtr picture)
{
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(kConfirmSaveDialogID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("ConfirmSave: dialog %d cannot be made (%s)", int(kConfirmSaveDialogID), e.what());
        return 0;
    }
    if (auto* number = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("imag"))))
        number->SetValue(imageCount() + 1, false);
    if (auto* name = dynamic_cast<TStaticText*>(dialog->FindSubView(MakeOSType("name"))))
        name->SetText(fileName, false);
    if (auto* folder = dynamic_cast<TStaticText*>(dialog->FindSubView(MakeOSType("fold"))))
        folder->SetText(folderName, false);
    if (auto* view = dynamic_cast<TConfirmSaveView*>(dialog->FindSubView(MakeOSType("pict"))))
        view->SetOffscreen(picture);
    const IDType answer = dialog->PoseModally();
    dialog->Close();
    return answer;
}

void broadcast(long change, void* object)
{
    if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList())
        handler->GetFileList()->Changed(change, object);
}

// The time-stamp name's date part, local time of the (injectable) wall clock.
CStr255_AC timeStamp()
{
    const std::time_t now = CurrentWallTime();
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return CStr255_AC(text);
}

// The disk's (UTF-8) name of a Mac name (MacRoman): one conversion.
std::string diskNameOf(const CStr255_AC& name)
{
    return MacNameToDiskName(name.Bytes());
}

// "<stem>_<number><extension>" of a disk name (the extension from its last
// "."), for the next free name of a source name kept as the disk has it.
std::string numberedDiskName(const std::string& name, int number)
{
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    return stem + "_" + std::to_string(number) + ext;
}

// Puts `name` into the FSSpec's name field, which holds 63 bytes: a longer
// name (a source's own name may have 255, a student's name and an extension
// more than 63) loses the end of its base name, never its extension (from
// the last "."), as the long names of the " copy" searches do. An extension
// that leaves no room for a base name counts as part of the base.
void setFileSpecName(FSSpec& fileSpec, const CStr255_AC& name)
{
    std::string text(name.Bytes());
    if (text.size() > kMaxFileNameLength) {
        const std::size_t dot = text.rfind('.');
        std::string ext = dot == std::string::npos ? std::string() : text.substr(dot);
        if (ext.size() > kMaxFileNameLength - 6)
            ext.clear();
        text = text.substr(0, kMaxFileNameLength - ext.size()) + ext;
    }
    fileSpec.name[0] = static_cast<unsigned char>(text.size());
    std::memcpy(fileSpec.name + 1, text.data(), text.size());
}

// The conversion's file claims its name by creating it without replacing a
// file: a name another writer takes meanwhile makes the search go on. The
// JPEG writer then replaces the claimed empty file. noErr, or why no name
// could be claimed.
OSErr claimFreeName(FSSpec& fileSpec)
{
    constexpr int kAttempts = 16;
    OSErr err = dupFNErr;
    for (int attempt = 0; attempt < kAttempts && err == dupFNErr; ++attempt) {
        if (FSSpec probe = fileSpec; IsExistingFile(&probe))
            getUniqueNameFromExisting(&fileSpec);
        err = FSpCreate(&fileSpec, 0, 0, smSystemScript);
    }
    return err;
}

// Claims the first free "<stem>_<number>.jpg" in the destination's folder,
// the stem being the disk name of the source up to its first "(" (as the Mac
// name's is), kept whole in its own characters; `destination` then names the
// claimed file.
OSErr claimFreeDiskName(FSSpec& destination, const std::string& sourceDiskName, bool padWithZeros, short digits)
{
    std::string stem = sourceDiskName.substr(0, sourceDiskName.find('('));
    if (!stem.empty() && stem.back() == '_')
        stem.pop_back();
    FSSpec folderSpec { destination.vRefNum, destination.parID, {} };
    FSRef folder;
    if (const OSErr err = FSpMakeFSRef(&folderSpec, &folder); err != noErr)
        return err;
    for (long number = 1; number <= kMaxFileNameLoop; ++number) {
        const std::string tail = createName(CStr255_AC(), number, CStr255_AC(".jpg"), padWithZeros, digits).ToUtf8();
        std::string base = stem;
        // A disk name holds 255 bytes: the stem gives way at a character's start.
        while (!base.empty() && base.size() + 1 + tail.size() > 255) {
            while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80)
                base.pop_back();
            if (!base.empty())
                base.pop_back();
        }
        HFSUniStr255 name {};
        DiskNameToHFSUniStr(base.empty() ? tail : base + "_" + tail, &name);
        const OSErr err = FSCreateFileUnicode(&folder, name.length, name.unicode, kFSCatInfoNone, nullptr, nullptr,
                                              &destination);
        if (err != dupFNErr)
            return err;
    }
    return dupFNErr;
}

// Directions of rotateGWorld90Degrees.
constexpr short kQuarterAnticlockwise = 1;
constexpr short kQuarterClockwise = 2;

// The picture as EXIF orientation `orientation` (1-8) says it is seen:
// mirrored, turned a half or a quarter either way, or both.
GWorldPtr turnUpright(GWorldPtr world, int orientation)
{
    switch (orientation) {
    case 2:
        doMirrorTheImageInGWorld(world);
        break;
    case 3:
        rotateImage180Degrees(world);
        break;
    case 4: // upside down, mirrored
        rotateImage180Degrees(world);
        doMirrorTheImageInGWorld(world);
        break;
    case 5: // rows and columns exchanged
        doMirrorTheImageInGWorld(world);
        world = rotateGWorld90Degrees(kQuarterAnticlockwise, world);
        break;
    case 6:
        world = rotateGWorld90Degrees(kQuarterClockwise, world);
        break;
    case 7: // exchanged across the other diagonal
        doMirrorTheImageInGWorld(world);
        world = rotateGWorld90Degrees(kQuarterClockwise, world);
        break;
    case 8:
        world = rotateGWorld90Degrees(kQuarterAnticlockwise, world);
        break;
    default:
        break;
    }
    return world;
}

} // namespace

// ---- The confirmation view ---------------------------------------------------------------

const char* const ClassName_TConfirmSaveView = "TConfirmSaveView";

TView* _DefaultConstructor_TConfirmSaveView()
{
    return new TConfirmSaveView;
}

void TConfirmSaveView::Draw(const CLongRect_AC&)
{
    TWindow* window = GetWindow();
    if (!fOffscreen || !window)
        return;
    Rect bounds {};
    GetPortBounds(fOffscreen, &bounds);
    CLongRect_AC extent = GetExtent();
    LocalToWindow(extent);
    const CRect_AC container(short(extent.left), short(extent.top), short(extent.right), short(extent.bottom));
    const CRect_AC image(bounds.left, bounds.top, bounds.right, bounds.bottom);
    if (container.Width() <= 0 || container.Height() <= 0 || image.Width() <= 0 || image.Height() <= 0)
        return;
    const CRect_AC fitted = ResizeToFit(container, image);
    Rect dest { fitted.top, fitted.left, fitted.bottom, fitted.right };
    CopyWorldBits(fOffscreen, window->GetMacWindow(), &dest);
}

// ---- Names -----------------------------------------------------------------------------------

void TCameraHandler::GetFileName(long number, CStr255_AC& name)
{
    const tBaseNameStruct* names = getBaseNamePrefPtr();
    if (IsSchoolPhotographyMode()) {
        name = fCurrentStudent + "_" + GetExtension();
        return;
    }
    if (names->type == 8) {
        name = randomIdName(names) + GetExtension();
        return;
    }
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (handler && handler->GetStartSittingHandler() && handler->GetStartSittingHandler()->GetFileName(number, name))
        return;
    name = createName(CStr255_AC(GetBaseName()), number, CStr255_AC(GetExtension()), true, 4);
}

void TCameraHandler::MakeCaptureNameUnique(FSSpec& target) const
{
    FSSpec probe = target;
    if (IsSchoolPhotographyMode() || IsExistingFile(&probe))
        getUniqueNameFromExisting(&target);
}

// ---- Confirmations ---------------------------------------------------------------------------

bool TCameraHandler::ConfirmSaveImage(bool&, FSSpec* picture)
{
    // The picture is fetched for the dialog, or for the customers' monitors
    // (the preview views show it there); the calling handler restores the
    // idle frequency.
    const bool prompt = getMyInputPrefs()->promptToSave != 0;
    if (!prompt && !ExternalMonitorUseSwitchOn())
        return true;
    setApplicationIdleFreq(kNoIdleFrequency);
    broadcast(kNewCaptureArrived, nullptr);
    GWorldPtr preview = GetPreviewImageFromCameraNew(picture);
    if (!preview)
        return true;
    broadcast(1330, nullptr);
    if (!prompt)
        return true;

    TVORLFileHandler* handler = getCurrentInputHandler();
    CStr255_AC folderName;
    TemplatePascalStr<64> volumeName;
    if (handler)
        handler->GetFolderInfo(folderName, volumeName);
    const IDType answer = runConfirmDialog(picture ? CStr255_AC(picture->name) : CStr255_AC(), folderName, preview);
    if (answer == kPrintAnswer && handler)
        handler->SetNeedToPrint(true);
    if (answer != kSaveAnswer && answer != kPrintAnswer) {
        DisposeCurrentImageGWorldPtr();
        broadcast(1330, nullptr);
    }
    if (answer == kSaveAnswer || answer == kPrintAnswer)
        return true;
    CleanupImageFromCameraBody();
    return false;
}

bool TCameraHandler::ConfirmSaveForHotFolder(FSSpec* source, FSSpec* destination)
{
    const tInputPrefs* prefs = getMyInputPrefs();
    if (!prefs->promptToSave && !ExternalMonitorUseSwitchOn())
        return true;
    if (prefs->kind != kInputKindCamera)
        return true;
    // Without the dialog there is nothing to wait for: the idle calls (the
    // hot folder's polling) go on as they were.
    if (!prefs->promptToSave)
        return true;
    setApplicationIdleFreq(kNoIdleFrequency);
    TVORLFileHandler* handler = getCurrentInputHandler();
    GWorldPtr preview = nullptr;
    if (handler && source) {
        handler->SetCurrentFile(*source);
        preview = handler->GetPreviewImage();
    }
    FSSpec folder { destination ? destination->vRefNum : short(0), destination ? destination->parID : 0, {} };
    const IDType answer = runConfirmDialog(destination ? CStr255_AC(destination->name) : CStr255_AC(),
                                           getFolderName(CFSSpec_AC(folder)), preview);
    if ((answer == kSaveAnswer || answer == kPrintAnswer) && preview && source && ExternalMonitorServerExists())
        ShowOnExternalMonitors(preview, nullptr, source->name);
    // Printed only once the copy has landed in the sitting.
    fPrintWhenCopied = answer == kPrintAnswer;
    if (answer != kSaveAnswer && answer != kPrintAnswer)
        broadcast(1330, nullptr);
    if (preview)
        DisposeGWorld(preview);
    setApplicationIdleFreq(GetIdleFrequency());
    return answer == kSaveAnswer || answer == kPrintAnswer;
}

// ---- The copy into the sitting ---------------------------------------------------------------

bool TCameraHandler::SaveAsJPEGInSittingFolder(FSSpec* file, FSSpec destination, const CStr255_AC& sourceName)
{
    const tBaseNameStruct* names = getBaseNamePrefPtr();
    std::string_view base = sourceName.Bytes();
    if (const auto paren = base.find('('); paren != std::string_view::npos)
        base = base.substr(0, paren);
    const CStr255_AC name = createName(CStr255_AC::FromBytes(base), 1, CStr255_AC(".jpg"), names->imageNumPadWithZeros != 0,
                                       names->imageNumMaxDigits);
    setFileSpecName(destination, name);

    // The new JPEG carries no orientation tag: the picture is turned upright
    // by the file's own orientation first. The operator's rotation then
    // applies, unless the file's orientation is to stand for it.
    const tInputPrefs* prefs = getMyInputPrefs();
    const int orientation = getOrientationFromMetaData(file);
    short rotation = prefs->rotation;
    if (prefs->useMetaData4Rotation && orientation != -1)
        rotation = 0;
    // The source as it is before it is read: a file that takes its place
    // later differs from it.
    FileState source;
    std::string sourcePath;
    if (FSSpecToPath(*file, sourcePath) != noErr || !readFileState(sourcePath, source))
        source = FileState();
    GWorldPtr world = getGWorldFromFileSpec(*file);
    if (!world) {
        NSLog("SaveCopyInSittingFolder: %s cannot be read", MacRomanToUtf8(sourceName.Bytes()).c_str());
        checkFileError(ioErr);
        return false;
    }
    world = turnUpright(world, orientation);
    if (rotation == 1 || rotation == 2)
        world = rotateGWorld90Degrees(rotation, world);
    // A source whose own name a Mac name cannot hold (写真.png) names its
    // conversion as the disk has it, not through its Mac form ("^^.png",
    // which 風景.png shares).
    const std::string sourceDiskName = sourcePath.substr(sourcePath.rfind('/') + 1);
    const OSErr claimed = NeedsShortName(sourceDiskName)
        ? claimFreeDiskName(destination, sourceDiskName, names->imageNumPadWithZeros != 0, names->imageNumMaxDigits)
        : claimFreeName(destination);
    if (claimed != noErr) {
        DisposeGWorld(world);
        checkFileError(claimed);
        fLastCopyFailed = true;
        return false;
    }
    // The writer goes through a temporary file that replaces the claimed one
    // when it is whole; a failed write removes the claim.
    const OSErr written = writeGWorldToImageFile(world, &destination, kJPEGFileType, 72);
    DisposeGWorld(world);
    if (written != noErr) {
        FSpDelete(&destination);
        checkFileError(written);
        fLastCopyFailed = true;
        return false;
    }
    tImageProperties properties {};
    savePropertiesToFile(destination, &properties);
    fLastCopiedSource = source;
    *file = destination;
    return true;
}

bool TCameraHandler::SaveCopyInSittingFolder(FSSpec* file)
{
    fLastCopyRetry = false;
    fLastCopyFailed = false;
    fPrintWhenCopied = false;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!file || !handler)
        return false;
    // The sitting folder; the current file's folder outside a sitting. (The
    // hot-folder confirmation makes the source the current file.)
    FSSpec destination {};
    if (handler->IsStartSitting())
        destination = handler->GetStartSittingFSSpec();
    else
        handler->GetCurrentFolderFSSpec(destination);
    destination.name[0] = 0;

    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    const tCopyImagesPref& copyPrefs = sitting->copyImagePref;
    const tBaseNameStruct* names = getBaseNamePrefPtr();
    const CStr255_AC sourceName = GetFullFileName(file);
    const CStr255_AC extension = getExtensionFromSourceFile(sourceName);
    const bool school = IsSchoolPhotographyMode();
    CStr255_AC name = sourceName;

    if (school && fCurrentStudent.Length() > 0) {
        name = fCurrentStudent + "_" + extension;
    } else if (names->type != 4) {
        CStr255_AC base = getBaseNameNew(names);
        if (school) {
            name = fCurrentStudent + "_" + extension;
        } else {
            if (handler->GetStartSittingHandler()) {
                base = handler->GetStartSittingHandler()->GetBaseName();
                if (names->imageNumNewNumberMode == 3)
                    base = getBaseNameNew(names);
            }
            long number = fStartValue;
            const tNumberText numberSource(sourceName);
            if (names->type == 3) {
                if (!(names->imageNumNewNumberMode == 2 && (copyPrefs.doPrompt1 || copyPrefs.doPrompt2)))
                    number = getImageNumberFromFileName(numberSource, 5);
                name = base;
                if (formPazuFileNameNoExt(name, number) != 0) {
                    DisplayNormalMessage("formPazuFileNameNoExt: Unable to create Name");
                    return false;
                }
                name += extension;
            } else {
                if (names->imageNumNewNumberMode == 0)
                    number = getImageNumberFromFileName(numberSource, 5);
                else if (names->imageNumNewNumberMode == 1 && sitting->fillInGaps4Numbering)
                    number = 1;
                if (number < 0)
                    number = 0;
                name = createNameNew(base, number, extension);
            }
        }
        if (names->type == 5)
            return SaveAsJPEGInSittingFolder(file, destination, sourceName);
        if (names->type == 7) {
            const long number = getImageNumberFromFileName(tNumberText(sourceName), names->imageNumMaxDigits);
            name = timeStamp() + FormImageNumber(number < 0 ? 0 : number, names->imageNumPadWithZeros != 0,
                                                 names->imageNumMaxDigits)
                       .Bytes()
                + extension;
        } else if (names->type == 8) {
            name = randomIdName(names) + extension;
        }
    }

    // Step 9: the name. A picture is never lost for its name: whatever
    // imageNumOverwriteExisting says, a name already taken in the sitting
    // gives way to a free one, so no earlier picture is replaced and no new
    // one refused.
    setFileSpecName(destination, name);
    FSSpec probe = destination;
    if (names->type != 4 || (school && fCurrentStudent.Length() > 0)) {
        if (school)
            getUniqueNameFromExistingForCustomerMode(&destination, fCustomerStartValue);
        else if (probe = destination; IsExistingFile(&probe))
            getUniqueNameFromExisting(&destination);
    } else if (probe = destination; IsExistingFile(&probe)) {
        getUniqueNameFromExisting(&destination);
    }
    if (probe = destination; IsExistingFile(&probe)) {
        // Kept in the hot folder and tried again at the next poll.
        DisplayNormalMessage("TCameraHandler::SaveCopyInSittingFolder: Cannot getUniqueNameFromExisting!");
        fLastCopyFailed = true;
        return false;
    }
    if (!ConfirmSaveForHotFolder(file, &destination))
        return false;

    // Step 12: a verified copy through a temporary name in the sitting folder.
    std::string sourcePath, folderPath;
    FSSpec folder { destination.vRefNum, destination.parID, {} };
    if (FSSpecToPath(*file, sourcePath) != noErr || FSSpecToPath(folder, folderPath) != noErr) {
        checkFileError(fnfErr);
        fLastCopyFailed = true;
        return false;
    }
    std::string diskName = diskNameOf(CStr255_AC(destination.name));
    // The source's own name that a Mac name cannot hold (写真.jpg) is kept
    // as the disk has it, not as its Mac form ("^^.jpg", which 風景.jpg
    // shares).
    const std::string sourceDiskName = sourcePath.substr(sourcePath.rfind('/') + 1);
    const bool keepDiskName = names->type == 4 && !(school && fCurrentStudent.Length() > 0)
        && NeedsShortName(sourceDiskName) && CStr255_AC(destination.name) == sourceName;
    if (keepDiskName)
        diskName = sourceDiskName;
    // A name another writer takes meanwhile gives way to the next free one.
    const VerifiedCopyClash clash = VerifiedCopyClash::nextFree;
    FSSpec candidate = destination;
    int nextNumber = 1;
    const auto nextName = [&]() -> std::string {
        if (keepDiskName)
            return numberedDiskName(sourceDiskName, ++nextNumber);
        getUniqueNameFromExisting(&candidate);
        return diskNameOf(CStr255_AC(candidate.name));
    };
    int error = 0;
    FileState copiedSource;
    switch (copyFileVerified(sourcePath, folderPath, diskName, clash, nextName, &error, &copiedSource)) {
    case VerifiedCopyResult::copied:
        break;
    case VerifiedCopyResult::sourceChanged:
        NSLog("SaveCopyInSittingFolder: %s changed while it was copied", sourcePath.c_str());
        fLastCopyRetry = true;
        return false;
    case VerifiedCopyResult::nameTaken:
        // No free name was left: the picture stays in the hot folder.
        DisplayNormalMessage("TCameraHandler::SaveCopyInSittingFolder: Cannot getUniqueNameFromExisting!");
        fLastCopyFailed = true;
        return false;
    case VerifiedCopyResult::failed:
        checkFileError(ErrnoToOSErr(error));
        fLastCopyFailed = true;
        return false;
    }
    FSSpec copy {};
    if (PathToFSSpec(folderPath + "/" + diskName, &copy) != noErr)
        return false;
    *file = copy;
    fLastCopiedSource = copiedSource;
    ++fStartValue;
    if (fPrintWhenCopied)
        handler->SetNeedToPrint(true);
    fPrintWhenCopied = false;
    return true;
}
