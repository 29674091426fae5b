/*
 * Carries out the choices of an image's popup menu and shows an image dropped on a preview.
 * DoImagePopupMenuChoice checks the item and the image's position, then passes the work to the
 * current sitting's file handler, to the image, or to the helpers here. Helpers that change an
 * image announce it through the sitting's file list, so its other views can follow. Editing always
 * works on a copy of the file, which gets the original's image properties before the editor opens.
 */
#include "preview/ImagePopupMenu.h"

#include "foundation/CompanionApps.h"
#include "foundation/CopyFileNames.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileCopying.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "layout/DropViewPlacing.h"
#include "layout/TLayoutObject.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "preview/CKTemplatesFromFileNames.h"
#include "preview/PreviewPageControls.h"
#include "preview/TPIPackage.h"
#include "preview/TPreviewImage.h"
#include "preview/TPreviewImageWindow.h"
#include "preview/TThumbNailWindow.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "framework/Window.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The views' own items: refused at once.
constexpr std::array<short, 10> kViewsOwnItems { kPopupRotate90,       kPopupRotate180,   kPopupRotate270,
                                                 kPopupRotateToInput,  kPopupZoom,        kPopupZoomHighResolution,
                                                 kPopupOneToOne,       kPopupSideBySide,  kPopupSideBySideHighResolution,
                                                 kPopupCroppingMarks };

// Kept as long because they are compared with the result of DoColorBalance.
constexpr long kColorBalanceDone = long(MakeOSType("done"));
constexpr long kColorBalanceUnknown = long(MakeOSType("unkn"));

// Null when there is no current sitting, so callers must test it.
TImageFileList* CurrentList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

// Without a list nothing is announced. The image may be null when the change concerns no single
// one, as in HandleShowPI.
void Broadcast(long change, TImageFileObject* image)
{
    if (TImageFileList* list = CurrentList())
        list->Changed(change, image);
}

void ColorBalance(TVORLFileHandler& handler, short imageIndex, TImageFileObject* image)
{
    // DoColorBalance takes no image, so the chosen one must be made the current file first; it
    // stays current afterwards. Results other than the two tested below pass without a message or
    // an announcement.
    handler.SetCurrentFile(imageIndex);
    const long result = handler.DoColorBalance();
    if (result == kColorBalanceUnknown)
        DisplayNormalMessage("Color Balance not supported for this Image File!");
    else if (result == kColorBalanceDone)
        Broadcast(kZoomShiftColorReplaced, image);
}

// Item 39: the group-photo role switched; a page of the preview window that
// shows graphics following the group photos takes them again.
void SwitchGroupPhoto(TImageFileObject* image)
{
    image->MarkAsStaticImage(0);
    Broadcast(kImageMarkOrTagChanged, image);
    if (TWindow* thumbnails = FindWindowWithIdentifier(kThumbNailWindowID)) {
        thumbnails->ForceRedraw();
        thumbnails->UpdateWindow();
    }
    // Read after the switch: when the image has just lost the role, the page is left as it is.
    if (!image->IsStaticImage())
        return;
    TPreviewImageWindow* window = GetPreviewImageWindow();
    // Without a window the mode is 0, which the next test refuses, so `window` is not null where
    // it is dereferenced below.
    const short mode = window ? window->GetMode() : 0;
    if (mode != 3 && mode != 5 && mode != 6)
        return;
    DropPageForLayout* page = CurrentDropPage(*window);
    // Only a page holding at least one file overlay or group photo object needs its relative
    // graphics updated.
    if (page
        && (page->GetNumberOfCertainObject(kFileOverlayObjectTag) > 0
            || page->GetNumberOfCertainObject(kGroupPhotoObjectTag) > 0))
        page->UpdateRelativeGraphics();
}

} // namespace

// Returns false when the choice was not carried out here: one of the views' own items, an unknown
// item, no list, or a position outside it. True means the item was dealt with, even if it had
// nothing to do.
bool DoImagePopupMenuChoice(short item, short imageIndex)
{
    if (std::find(kViewsOwnItems.begin(), kViewsOwnItems.end(), item) != kViewsOwnItems.end())
        return false;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    // Positions start at 1: in a list of 12 images, 1 to 12 pass while 0 and 13 are refused.
    if (!list || imageIndex < 1 || imageIndex > list->GetSize())
        return false;
    TImageFileObject* image = list->GetImage(imageIndex);
    if (!image)
        return true;

    switch (item) {
    case kPopupMarkImage:
        image->MarkImage();
        Broadcast(kImageMarkOrTagChanged, image);
        break;
    case kPopupColorBalance: ColorBalance(*handler, imageIndex, image); break;
    case kPopupMoveToTop: handler->MoveToTop(imageIndex); break;
    case kPopupMoveToBottom: handler->MoveToBottom(imageIndex); break;
    case kPopupRename: image->RenameFile(); break;
    case kPopupSaveToSittingFolder:
        // Outside a started sitting there is no sitting folder to save to; the item then does
        // nothing but still counts as handled.
        if (handler->IsStartSitting()) {
            const FSSpec& sitting = handler->GetStartSittingFSSpec();
            handler->SaveToFolder(sitting.vRefNum, sitting.parID, imageIndex, true);
        }
        break;
    case kPopupSaveToSittingDirectory: {
        const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
        handler->SaveToFolder(folders->mainVRefNum, folders->mainDirID, imageIndex, true);
        break;
    }
    case kPopupSaveAs: handler->SaveAs(imageIndex); break;
    case kPopupRemoveImage: handler->RemoveImageFromList(imageIndex); break;
    case kPopupMoveToTrash: handler->MoveImageToTrash(imageIndex, false); break;
    case kPopupDeleteImage: handler->DeleteImage(imageIndex, true); break;
    case kPopupEditACopy: convertFileAndJump2ImageEditor(image); break;
    case kPopupGroupPhoto: SwitchGroupPhoto(image); break;
    case kPopupSpecialImage: image->MarkAsSpecialImage(true); break;
    default: return false;
    }
    return true;
}

void HandleShowPI(TView* view, const CLongPoint_AC&, TDataPackage* package)
{
    // Both casts also give null for a view or package of another kind, so such a drop is ignored.
    auto* preview = dynamic_cast<TPreviewImage*>(view);
    auto* dropped = dynamic_cast<TPIPackage*>(package);
    TImageFileObject* image = dropped ? dropped->fImage : nullptr;
    if (!preview || !image)
        return;
    // When this answers true the drop ends here, and the image is not loaded into the preview by
    // this function.
    if (loadNewTemplateIfNecessary(image, false))
        return;
    Broadcast(kThumbnailDropped, nullptr);
    if (getMyPreviewPrefs()->specialFastDrawOption)
        preview->LoadImage(image, false);
    else
        preview->PreviewImage(image, true);
}

void convertFileAndJump2ImageEditor(TImageFileObject* image)
{
    // A null image and an image without a file are both ignored.
    TFile* file = image ? image->GetFile() : nullptr;
    if (!file)
        return;
    // The properties are read from the original before copying, to be written to the copy
    // afterwards.
    auto properties = std::make_unique<tImageProperties>();
    const bool withProperties = loadPropertiesFromFile(file, properties.get());

    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->SetRotationFloat(image->GetRotation());

    FSSpec source = file->GetFileSpec();
    // Starts as the original's spec, so the copy lands in the same folder; the next call changes
    // only this one's name to a free one, and `source` still names the original.
    FSSpec copy = source;
    getUniqueNameWithCopyBeforeExtension(&copy);
    // If the copy fails the editor is not opened, so it is never handed the original instead.
    if (doCopyTheFile(&source, &copy, false) != 0)
        return;

    // Skipped when the original had no properties to load, so the copy does not receive an empty
    // record. The editor opens either way.
    if (withProperties) {
        GetValidFileFSSpec(CStr255_AC(copy.name), &copy, false, true);
        auto copied = std::make_unique<TFile>();
        if (copied->Specify(copy) == noErr)
            savePropertiesToFile(copied.get(), properties.get());
    }
    myJumpToImageEditorWithFile(copy);
}
