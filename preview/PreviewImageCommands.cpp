/*
 * Carries out the preview window's image commands, sets which of them are enabled, and handles the
 * delete key. Each entry point fetches the current input handler afresh and works through it or
 * its file list, whose images are numbered from 1. Without a handler the commands leave the images
 * alone but still count as handled. Marking by tag and renaming announce each changed image
 * through the list.
 */
#include "preview/PreviewImageCommands.h"

#include "preview/TPreviewImageWindow.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "layout/DropViewPlacing.h"
#include "layout/TLayoutObject.h"
#include "net/VorlNSNotificationCenter.h"
#include "prefs/PanelControls.h"
#include "sittings/ImageRenaming.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

namespace {

constexpr short kMarkRangeDialog = 1092;
constexpr short kRenameMarkedDialog = 1008;
constexpr unsigned char kDeleteCharacter = 8;
// Character 8 can also come from Control-H, so the key code is compared as well as the character.
constexpr UInt8 kDeleteKeyCode = 0x33;

// Marks (or unmarks) every image that has a tag, 1341 for each.
void markTaggedImages(TImageFileList* list, bool mark)
{
    for (long i = 1; i <= list->GetSize(); ++i) {
        TImageFileObject* image = list->GetImage(i);
        if (!image->DoesImageHaveTag())
            continue;
        image->MarkImage(mark);
        list->Changed(kImageMarkOrTagChanged, image);
    }
}

// Dialog 1092: marks the images 'from' to 'toim'.
void markRange(TPreviewImageWindow& window, TVORLFileHandler* handler)
{
    const long count = handler->GetNumberOfFiles();
    // The range starts at the image the window gives; a number outside the list, such as 0,
    // becomes 1.
    long first = window.GetImageToPrint(false);
    if (first < 1 || first > count)
        first = 1;
    long last = count;
    PosePanelDialog(
        kMarkRangeDialog,
        [&](TWindow* dialog) {
            for (IDType id : { MakeOSType("from"), MakeOSType("toim") })
                if (auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView(id)))
                    field->SetMaximum(count);
            SetPanelValue(dialog, MakeOSType("from"), first);
            SetPanelValue(dialog, MakeOSType("toim"), last);
        },
        [&](TWindow* dialog) {
            first = GetPanelValue(dialog, MakeOSType("from"), first);
            last = GetPanelValue(dialog, MakeOSType("toim"), last);
            handler->MarkRange(true, static_cast<short>(first), static_cast<short>(last), true);
        });
}

// Dialog 1008: every marked image whose name does not already begin with
// the typed name (before its underscore) becomes "<NAME>_<NAME OF FILE>", in
// upper case, with its order file.
void renameMarkedImages(TVORLFileHandler* handler)
{
    CStr255_AC prefix;
    const bool ok = PosePanelDialog(
        kRenameMarkedDialog, [](TWindow*) {}, [&](TWindow* dialog) { GetPanelText(dialog, MakeOSType("name"), prefix); });
    if (!ok)
        return;
    // The typed name and the file names are both put in upper case, so the comparison below
    // ignores case: for "smith", smith_2.jpg is passed over and img_1.jpg becomes SMITH_IMG_1.JPG.
    convertStringToUpper(prefix);
    if (!IsUsableItemName(prefix)) { // nothing, "." and ".." are refused
        NSLog("renaming the marked images: \"%s\" is no usable name", prefix.ToUtf8().c_str());
        return;
    }
    TImageFileList* list = handler->GetFileList();
    for (long i = 1; i <= list->GetSize(); ++i) {
        TImageFileObject* image = list->GetImage(i);
        if (!image->IsImageMarked() || !image->GetFile())
            continue;
        CStr255_AC name = image->GetFileName();
        convertStringToUpper(name);
        if (getBaseNameBeforeUnderscore(name).Bytes() == prefix.Bytes())
            continue;
        // A Pascal string holds at most 255 bytes: a prefix of 5 and a name of 250 need 256 with
        // the underscore, so that image keeps its name.
        if (prefix.Length() + 1 + name.Length() > 255)
            continue;
        // A failure is logged and the loop goes on; images renamed before it keep their new names.
        if (const OSErr err = image->MoveToName(prefix + "_" + name); err != noErr) {
            NSLog("renaming a marked image failed (%d)", int(err));
            continue;
        }
        list->Changed(kImageMarkOrTagChanged, image);
    }
}

void stopVideoRecording(TVORLFileHandler* handler)
{
    if (handler->IsStartSitting())
        mySendVideoAppNotificationStopRecording();
}

// The image "The current image" turns: the one the window shows, else the
// input handler's current image (an index outside the list turns nothing).
short CurrentImageIndex(const TPreviewImageWindow& window, TVORLFileHandler* handler, TImageFileList* list)
{
    // A shown image that is missing from the list falls through to the handler's current file.
    if (TImageFileObject* shown = window.GetCurrentImageObject(); shown && list)
        if (const long index = list->IndexOfImage(shown); index > 0)
            return short(index);
    return handler->GetCurrentFile();
}

} // namespace

// The result tells whether the command belongs here, not whether it did anything: a known command
// gives true even without a handler.
bool DoPreviewImageCommand(TPreviewImageWindow& window, long command)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    switch (command) {
    case cCustomRotation:
        if (handler)
            handler->CustomRotation(CurrentImageIndex(window, handler, list));
        return true;
    case cMarkRange:
        if (handler)
            markRange(window, handler);
        return true;
    case cMarkTaggedImages:
    case cUnmarkTaggedImages:
        // One branch serves both commands; the comparison gives true for marking and false for
        // unmarking.
        if (list)
            markTaggedImages(list, command == cMarkTaggedImages);
        return true;
    case cClearInProcessMarks:
        for (long i = 1; list && i <= list->GetSize(); ++i)
            if (TFile* file = list->GetImage(i)->GetFile())
                unmarkFileIfInProcessButNotComposed(file->GetFileSpec());
        return true;
    case cRenameMarkedImages:
        if (handler) {
            // Recording is stopped after the rename call however that ended, a cancelled dialog
            // included.
            renameMarkedImages(handler);
            stopVideoRecording(handler);
        }
        return true;
    case cStopVideoRecording:
        if (handler)
            stopVideoRecording(handler);
        return true;
    case cEmptyImageList:
        if (handler) {
            // Emptying works through the marks: the images are all marked first, so that removing
            // the marked ones clears the list.
            handler->MarkAllImages(true, true);
            handler->RemoveMarkedImages(1);
        }
        SetPanelText(&window, MakeOSType("fold"), CStr255_AC());
        return true;
    default:
        return false;
    }
}

void SetupPreviewImageCommands(const TPreviewImageWindow&)
{
    // These are enabled without looking for a handler, since DoPreviewImageCommand copes with its
    // absence.
    for (long command : { cCustomRotation, cMarkTaggedImages, cUnmarkTaggedImages, cClearInProcessMarks, cStopVideoRecording })
        EnableCommand(command, true);
    TVORLFileHandler* handler = getCurrentInputHandler();
    EnableCommand(cMarkRange, handler && handler->GetNumberOfFiles() > 0);
    // Disabled here, yet DoPreviewImageCommand still carries it out if the command arrives.
    EnableCommand(cEmptyImageList, false);
}

// Moves an image to the trash on the delete key. In modes 1 and 4 it is the image GetImageToPrint
// names; in modes 3, 5 and 6 it is the page's single image, and a page with none or several leads
// to a message instead. Other modes ignore the key.
void DoPreviewCommandKey(TPreviewImageWindow& window, TToolboxEvent* event)
{
    if (!event || event->GetCharacter() != kDeleteCharacter || event->GetKeyCode() != kDeleteKeyCode)
        return;
    TVORLFileHandler* handler = getCurrentInputHandler();
    const short mode = window.GetMode();
    if (mode == 1 || mode == 4) {
        const short number = window.GetImageToPrint(true);
        if (handler && number > 0)
            handler->MoveImageToTrash(number, false);
        return;
    }
    if (mode != 3 && mode != 5 && mode != 6)
        return;
    // A selected node takes the key itself; here the page has none: its
    // only image goes, else the operator is asked to pick one.
    DropPageForLayout* page = window.GetDropPage(mode);
    if (!page)
        return;
    if (page->GetNumberOfCertainObject(kImageObjectTag) != 1) {
        DisplayNormalMessage(CStr255_AC::FromUtf8("Please Click to Select an Image to Delete…"));
        return;
    }
    TImageFileObject* image = window.GetCurrentImageObject();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    // Number 0 stands for a missing handler, image or list; a positive one therefore also proves
    // that handler is not null.
    const long number = image && list ? list->IndexOfImage(image) : 0;
    if (number > 0)
        handler->MoveImageToTrash(short(number), false);
}
