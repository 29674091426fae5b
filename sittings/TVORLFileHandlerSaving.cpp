// The input handler's saves of images into other folders: plain copies (one,
// all or the marked ones), conversions into another file type, and the
// operator's save-as paths through the folder and save dialogs.

#include "sittings/TVORLFileHandler.h"
#include "base/CLocaleText.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/FileCopying.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/OutputPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/ImageProperties.h"
#include "sittings/KodakImageFiles.h"
#include "sittings/OutputPanel.h"
#include "sittings/SaveDestinations.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "base/CList_AC.h"
#include "files/CFSSpec_AC.h"
#include "files/TFile.h"
#include "framework/Window.h"
#include "graphics/QDTypes.h"

#include <cctype>
#include <string>

namespace {

constexpr short kProgressWindow = 9003;
constexpr short kChooseFolderOfImagesPrompt = 15;
constexpr short kSaveFileAsPrompt = 40;
// SaveAllOrMarkedAs takes any other command to mean the marked images only.
constexpr long kSaveAllCommand = 1190;

CStr255_AC text(const char* utf8)
{
    return CStr255_AC::FromUtf8(utf8);
}

bool overwriteExisting()
{
    return getMyPrintingPrefs()->overwriteExistingFiles != 0;
}

// The extension word of a save-as type when a name is formed for it; null
// for the types that are not converted.
const char* extensionWord(short saveAsType)
{
    switch (saveAsType) {
    case 2:
    case 6:
        return "TIFF";
    case 3:
        return "jpg";
    case 4:
        return "PICT";
    case 5:
        return "raw";
    case 7:
        return "TARGA";
    case 8:
        return "PSD";
    case 9:
        return "PNG";
    default:
        return nullptr;
    }
}

// The name of a converted image: the source name up to its last ".", a ".",
// and the type's word ("IMG_0001.JPG" as 8: "IMG_0001.PSD"); a name without
// a dot is followed by one. For the other types the name ends after its last
// dot (a name without one stays whole).
CStr255_AC formedName(const CStr255_AC& sourceName, short saveAsType)
{
    const std::string name(sourceName.Bytes());
    // Only the last dot counts: "A.B.JPG" as type 9 becomes "A.B.PNG".
    const auto dot = name.rfind('.');
    const char* word = extensionWord(saveAsType);
    if (!word)
        return dot == std::string::npos ? sourceName : CStr255_AC(name.substr(0, dot + 1).c_str());
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string formed = base + "." + word;
    // The limit is that of a Pascal string. A base of 254 characters with "TARGA" would make 260,
    // so the base is cut to 255 - 5 - 1 = 249 and the whole is exactly 255.
    if (formed.size() > 255) // the base gives way: the extension is what makes the type
        formed = base.substr(0, 255 - std::string(word).size() - 1) + "." + word;
    return CStr255_AC(formed.c_str());
}


// Copies the data fork of `source` to the prepared destination. `replace`
// is the preference's answer for a taken name; a long name's placeholder is
// always replaced. The destination actually written goes into `written`.
bool copyDataFork(FSSpec source, const SaveDestination& destination, bool replace, FSSpec& written)
{
    // The copy works on its own FSSpec, which doCopyTheFile may change; `destination` keeps the
    // prepared one, which DiscardUnfilledPlaceholder needs afterwards.
    FSSpec target = destination.fileSpec;
    const bool copied = doCopyTheFile(&source, &target, replace || destination.placeholder) == 0;
    DiscardUnfilledPlaceholder(destination, copied);
    written = target;
    return copied;
}

// Batch methods start the indicator once and pass false to the saves they call, so that a single
// file neither restarts nor stops the progress of the whole batch. stopProgress must get the same
// flag as the start.
void startProgress(bool show, long maximum, const char* title)
{
    if (show && gProgressIndicator)
        gProgressIndicator->Start(maximum, kProgressWindow, text(title), 0);
}

void stopProgress(bool show)
{
    if (show && gProgressIndicator)
        gProgressIndicator->Stop();
}

} // namespace

// Returns null for an index outside 1 to the list's size or an image without a file. Otherwise the
// caller owns the world and must dispose of it, as SaveAsCustomType does. The reading handler is
// left with this file and rotation as its current ones.
GWorldPtr TVORLFileHandler::ReadFullSizeForSaving(long index, float rotation)
{
    if (index < 1 || index > fImageList->GetSize() || !fImageList->GetImage(index)->GetFile())
        return nullptr;
    FSSpec source {};
    fImageList->GetImage(index)->GetFile()->GetFileSpec(source);
    TVORLFileHandler* reader = getCurrentInputHandler();
    if (!reader)
        reader = this;
    reader->SetCurrentFile(short(index));
    // This must follow the call with the index: the reader may have another list, where the same
    // index stands for another picture, and the later call decides what is read.
    reader->SetCurrentFile(source); // the image of this list, whichever handler reads it
    reader->SetRotationFloat(rotation);
    return reader->GetFullSizeImage();
}

// ---- Copies -------------------------------------------------------------------------------------

bool TVORLFileHandler::SaveToFolder(short vRefNum, long dirID, long index, bool showProgress, FSSpec* writtenSpec)
{
    bool copied = false;
    startProgress(showProgress, -1, "Saving File…");
    if (index >= 1 && index <= fImageList->GetSize() && fImageList->GetImage(index)->GetFile()) {
        TImageFileObject* image = fImageList->GetImage(index);
        FSSpec source {};
        image->GetFile()->GetFileSpec(source);
        const CStr255_AC fullName = image->GetFileName();
        if (gProgressIndicator) {
            gProgressIndicator->SetText1(fullName);
            if (showProgress)
                gProgressIndicator->Continue(0);
        }
        myApplicationPollEvent();
        FSSpec written {};
        SaveDestination destination;
        // The copy is tried only when a destination could be prepared; `written` then names the
        // file really made, which the resource fork below must go to.
        copied = PrepareSaveDestinationNamedLike(vRefNum, dirID, source, destination)
            && copyDataFork(source, destination, overwriteExisting(), written);
        if (copied) {
            myNewCopyResourceFork(source, written);
            if (writtenSpec)
                *writtenSpec = written;
        }
    }
    stopProgress(showProgress);
    return copied;
}

void TVORLFileHandler::SaveToFolderWithNewName(short vRefNum, long dirID, long index, bool showProgress,
                                               CStr255_AC newName)
{
    startProgress(showProgress, -1, "Saving File…");
    if (index >= 1 && index <= fImageList->GetSize() && fImageList->GetImage(index)->GetFile()) {
        FSSpec source {};
        fImageList->GetImage(index)->GetFile()->GetFileSpec(source);
        // A Kodak file is copied unconverted, so its new name must end in ".TIF" in any case of
        // letters: "Smith" becomes "Smith.TIF", "Smith.tif" stays. The ending is added only if it
        // fits: 251 characters make 255, but a name of 252 is left as it is.
        if (isKodakProImageFile(source) || IsValidKodakFile(source)) {
            if (!EndsWithIgnoringAsciiCase(newName.Bytes(), ".TIF") && newName.Length() + 4 <= 255)
                newName = CStr255_AC((std::string(newName.Bytes()) + ".TIF").c_str());
        }
        if (gProgressIndicator)
            gProgressIndicator->SetText1(newName);
        FSSpec written {};
        // The result of the copy is not passed on; this method has no way to tell its caller of a
        // failure.
        if (SaveDestination destination; PrepareSaveDestination(vRefNum, dirID, newName, destination))
            copyDataFork(source, destination, overwriteExisting(), written);
    }
    stopProgress(showProgress);
}

void TVORLFileHandler::SaveAllToFolder(short vRefNum, long dirID, bool showProgress, CList_AC* outFiles)
{
    // Leaves before the indicator is started, so there is nothing to stop.
    if (fImageList->GetSize() == 0)
        return;
    startProgress(showProgress, fImageList->GetSize(), "Saving Files…");
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        // Only a copy that was made is named.
        if (FSSpec written {}; SaveToFolder(vRefNum, dirID, index, false, &written) && outFiles) {
            // The new TFile is handed to `outFiles` and not deleted here; freeing it falls to
            // whoever holds the list.
            auto* file = new TFile;
            file->Specify(written);
            outFiles->InsertLast(file);
        }
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
        myApplicationPollEvent();
    }
    stopProgress(showProgress);
}

void TVORLFileHandler::SaveMarkedToFolder(short vRefNum, long dirID, bool showProgress)
{
    if (fImageList->GetSize() == 0)
        return;
    // The maximum counts the marked images only, and the loop skips the unmarked ones before it
    // advances, so the two agree: 3 marked of 40 make 3 steps.
    startProgress(showProgress, GetNumberOfMarkedImages(), "Saving Marked Files…");
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        if (!fImageList->GetImage(index)->IsImageMarked())
            continue;
        SaveToFolder(vRefNum, dirID, index, false);
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
    }
    stopProgress(showProgress);
}

// ---- Conversions --------------------------------------------------------------------------------

bool TVORLFileHandler::SaveAsCustomType(short vRefNum, long dirID, long index, bool /*showProgress*/,
                                        short saveAsType, bool cropToSize, CPoint_AC size, CStr255_AC newName)
{
    if (index < 1 || index > fImageList->GetSize() || !fImageList->GetImage(index)->GetFile())
        return false;
    TImageFileObject* imageObject = fImageList->GetImage(index);
    FSSpec source {};
    imageObject->GetFile()->GetFileSpec(source);
    // The full name: a long-named file's FSSpec holds only its short form.
    const CStr255_AC sourceName = imageObject->GetFileName();
    if (newName.Length() == 0)
        newName = formedName(sourceName, saveAsType);

    if (gProgressIndicator) {
        gProgressIndicator->SetTitle(text("Reading File…"));
        gProgressIndicator->SetText1(sourceName);
    }
    myApplicationPollEvent();

    GWorldPtr image = ReadFullSizeForSaving(index, imageObject->GetRotation());
    if (!image)
        return false;

    if (gProgressIndicator)
        gProgressIndicator->SetTitle(text("Converting File…"));
    // Without cropping, `output` and `image` are the same world; disposeBoth compares them so that
    // it is not disposed of twice.
    GWorldPtr output = image;
    if (cropToSize) {
        output = cropGWorldToNewSize(image, size, ResizeMethodFor(image, size));
        // A failed crop leaves only the image that was read, which must be freed before leaving.
        if (!output) {
            myDisposeGWorld(image, false);
            return false;
        }
    }
    if (gProgressIndicator) {
        gProgressIndicator->SetText1(newName);
        gProgressIndicator->SetImage(output);
        gProgressIndicator->SetTitle(text("Writing File…"));
    }
    myApplicationPollEvent();

    bool written = false;
    SaveDestination destination;
    auto disposeBoth = [&] {
        if (output != image)
            myDisposeGWorld(output, false);
        myDisposeGWorld(image, false);
    };
    if (PrepareSaveDestination(vRefNum, dirID, newName, destination)) {
        CFSSpec_AC target(destination.fileSpec);
        try {
            // A placeholder made for a long name already exists as a file, so it has to be
            // overwritten even where the preference forbids replacing files.
            written = NewSaveOffscreenToFile(saveAsType, output, target, overwriteExisting() || destination.placeholder);
        } catch (...) {
            // The writing may throw. The empty placeholder and both worlds would then be left
            // behind, so they go first and the exception travels on.
            DiscardUnfilledPlaceholder(destination, false);
            disposeBoth();
            throw;
        }
        DiscardUnfilledPlaceholder(destination, written);
        // Takes back the FSSpec as it stands after the writing, so that the properties below go to
        // the file that was made.
        destination.fileSpec = target;
    }
    disposeBoth();

    tImageProperties properties {};
    if (written && loadPropertiesFromFile(source, &properties)) {
        // The image was read with its rotation applied, so the pixels are already turned; a
        // rotation kept in the copied record would turn the new file a second time.
        properties.rotation = 0;
        savePropertiesToFile(destination.fileSpec, &properties);
    }
    return written;
}

// ---- The operator's save-as paths ---------------------------------------------------------------

void TVORLFileHandler::SaveAllOrMarkedAs(long command, bool showProgress)
{
    if (!NavigationServicesAvailable())
        return;
    CVorlNavClass nav;
    const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
    FSSpec start { folders->mainVRefNum, folders->mainDirID, { 0 } };
    nav.SetDefaultFolder(&start);
    nav.SetPrompt(kChooseFolderOfImagesPrompt);
    if (!nav.ChooseFolder() || fImageList->GetSize() == 0)
        return;
    FSSpec chosen {};
    nav.GetSelectedFolderFSSpec(&chosen);
    const short vRefNum = chosen.vRefNum;
    // The parID of an FSSpec is the folder that contains the item, so the chosen folder's own ID
    // has to be asked for; otherwise the files would land one level too high.
    const long dirID = GetFolderDirID(chosen);

    const tOutputPrefStruct* output = getMyOutputPrefs();
    // The preferences are only the starting values; what getFileTypeAndCropSettings leaves in
    // these three variables is used for every file.
    short type = output->fileTypeForSaveAllTo;
    bool crop = output->doCropImage != 0;
    CPoint_AC size(output->saveFileSize);
    if (!getFileTypeAndCropSettings(type, size, crop))
        return;

    const bool all = command == kSaveAllCommand;
    const long count = all ? fImageList->GetSize() : GetNumberOfMarkedImages();
    startProgress(showProgress, count, "Saving Files…");
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        if (!all && !fImageList->GetImage(index)->IsImageMarked())
            continue;
        // Type 1 keeps the file as it is, with its resource fork. Any other type is converted, and
        // the empty name makes SaveAsCustomType form one from each source name.
        if (type == 1)
            SaveToFolder(vRefNum, dirID, index, false);
        else
            SaveAsCustomType(vRefNum, dirID, index, false, type, crop, size, CStr255_AC());
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
        myNewApplicationPollEvent();
    }
    stopProgress(showProgress);
}

void TVORLFileHandler::SaveAs(short index)
{
    // GetFileName takes no index and answers for the current file, so the file must be set before
    // the extension is derived from it, and before DoSaveAs shows the name.
    SetCurrentFile(index);
    if (!NavigationServicesAvailable() || index < 1 || index > fImageList->GetSize())
        return;
    // DoSaveAs reads this type back after the dialog, so it has to be set before the dialog opens.
    setCurrentSaveAsType(getMyOutputPrefs()->fileTypeForSaveAs);
    setDefaultExtension(getExtensionFromSourceFile(GetFileName()));
    CVorlNavClass nav;
    const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
    FSSpec start { folders->mainVRefNum, folders->mainDirID, { 0 } };
    nav.SetDefaultFolder(&start);
    nav.SetPrompt(kSaveFileAsPrompt);
    FSSpec target {};
    if (nav.SaveFile(&target))
        DoSaveAs(index, &target);
}

// Finishes a save-as once the target is known. It counts on SaveAs having set the current file and
// the save-as type; a null target does nothing.
void TVORLFileHandler::DoSaveAs(short index, FSSpec* target)
{
    if (!target)
        return;
    const tOutputPrefStruct* output = getMyOutputPrefs();
    short type = getCurrentSaveAsType();
    bool crop = output->doCropImage != 0;
    CPoint_AC size(output->saveFileSize);
    if (!getFileTypeAndCropSettings(type, size, crop))
        return;
    UpdateAllWindows();
    const CStr255_AC chosenName(target->name);
    // This branch leaves before the indicator is started below, because SaveToFolderWithNewName is
    // told to show progress and starts and stops it itself.
    if (type == 1) {
        SaveToFolderWithNewName(target->vRefNum, target->parID, index, true, chosenName);
        return;
    }
    startProgress(true, -1, "Reading Image");
    if (gProgressIndicator)
        gProgressIndicator->SetText1(GetFileName());
    // SaveAsCustomType ignores its progress flag, so the start and the stop around this call are
    // what shows and closes the indicator.
    SaveAsCustomType(target->vRefNum, target->parID, index, true, type, crop, size, chosenName);
    stopProgress(true);
}
