// The input handler saves the marked images keyed into the preview window's
// chroma-key template: every composite a new 72-dpi JPEG beside the others
// in a folder the operator chooses, with the order of its image and a
// properties record that frames it as it is.

#include "sittings/TVORLFileHandler.h"

#include "foundation/CopyFileNames.h"
#include "foundation/EventPolling.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "prefs/ImageFileNaming.h"
#include "sittings/ImageProperties.h"
#include "sittings/KeyedCompositePages.h"
#include "sittings/SaveDestinations.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"

#include "files/TFile.h"
#include "system/Log.h"

#include <array>
#include <memory>
#include <string>

namespace {

constexpr short kProgressWindow = 9003;
constexpr short kCompositeFolderPrompt = 34;
constexpr short kJPEGType = 3;
constexpr short kCompositeDPI = 72;
// "<base>_<template's name without its extension><extension>": two
// templates of one category ("Beach Sunset", "Beach Palms") never give one
// name. A name without a dot has neither base nor extension. The template's
// part is cut only where the whole would not fit a file name; a name that
// exists in the folder already gives way to the next free " copy" name, so
// that no earlier composite is replaced.
CStr255_AC CompositeName(const CStr255_AC& imageName, const CStr255_AC& templateName, short vRefNum, long dirID)
{
    CStr255_AC base;
    CStr255_AC extension;
    getBaseNameAndExtension(imageName, base, extension, CStr255_AC("."));
    CStr255_AC templateBase;
    CStr255_AC templateExtension;
    getBaseNameAndExtension(templateName, templateBase, templateExtension, CStr255_AC("."));
    std::string templatePart(templateBase.Length() > 0 ? templateBase.Bytes() : templateName.Bytes());
    const std::size_t fixed = std::size_t(base.Length()) + 1 + std::size_t(extension.Length());
    if (fixed + templatePart.size() > kMaxFileNameLength && fixed < kMaxFileNameLength)
        templatePart.resize(kMaxFileNameLength - fixed);
    const CStr255_AC name = CStr255_AC::FromBytes(std::string(base.Bytes()) + "_" + templatePart
                                                  + std::string(extension.Bytes()));
    FSSpec candidate {};
    if (name.Length() > kMaxFileNameLength || FSMakeFSSpec(vRefNum, dirID, name.Data(), &candidate) != noErr)
        return name; // free (or a long name, which the destination handles)
    getUniqueNameWithCopyBeforeExtension(&candidate);
    return candidate.name[0] != 0 ? CStr255_AC(candidate.name) : name;
}

// The composite shows the page as it is: no shift, zoom or rotation, no
// crop; zero outside the framing.
void WriteCompositeProperties(const FSSpec& composite)
{
    tImageProperties properties {};
    properties.offset = Point { 0, 0 };
    properties.zoom = 0;
    properties.rotation = 0;
    properties.croppingMode = 1;
    properties.hRatio = 5.0f;
    properties.vRatio = 7.0f;
    properties.cropWhere = 1;
    TFile file;
    if (file.Specify(composite) == noErr) {
        file.ReadFinderInfo(); // the file's type from the disk
        savePropertiesToFile(&file, &properties);
    }
}

// Writes one composite under its free name; true when the JPEG was written
// whole. Its order and record follow only then.
bool SaveComposite(GWorldPtr picture, TImageFileObject* image, short vRefNum, long dirID, const CStr255_AC& name)
{
    SaveDestination destination;
    if (!PrepareSaveDestination(vRefNum, dirID, name, destination))
        return false;
    const bool written = writeGWorldToImageFile(picture, &destination.fileSpec, kJPEGType, kCompositeDPI) == noErr;
    DiscardUnfilledPlaceholder(destination, written);
    if (!written) {
        NSLog("SaveMarkedFilesAsCK: '%s' could not be written", name.ToUtf8().c_str());
        return false;
    }
    FSSpec imageFile {};
    image->GetFile()->GetFileSpec(imageFile);
    std::array<tStudentOrderStruct, kStudentOrderSlots> order {};
    if (readStudentOrderFile(imageFile, order.data()))
        writeStudentOrderFile(destination.fileSpec, order.data());
    WriteCompositeProperties(destination.fileSpec);
    return true;
}

} // namespace

void TVORLFileHandler::SaveMarkedFilesAsCK()
{
    std::unique_ptr<KeyedCompositePage> page = findKeyedCompositePage();
    if (!page)
        return;
    if (!page->HasImage()) {
        DisplayNormalMessage("Please load an image first!");
        return;
    }
    FSSpec current {};
    GetCurrentFolderFSSpec(current);
    short vRefNum = current.vRefNum;
    long dirID = current.parID;
    FSSpec chosen {};
    if (!myChooseFolder(chosen, vRefNum, dirID, true, kCompositeFolderPrompt))
        return;
    const CStr255_AC templateName = page->TemplateName();

    if (gProgressIndicator)
        gProgressIndicator->Start(GetNumberOfMarkedImages(), kProgressWindow, CStr255_AC("Saving For ChromaKey"), 0);
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        if (!image->IsImageMarked() || !image->GetFile())
            continue;
        const CStr255_AC name = image->GetFileName();
        if (gProgressIndicator)
            gProgressIndicator->SetText1(name);
        myApplicationPollEvent();
        if (GWorldPtr picture = page->Render(image)) {
            SaveComposite(picture, image, vRefNum, dirID, CompositeName(name, templateName, vRefNum, dirID));
            myDisposeGWorld(picture, false);
        }
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
    }
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}
