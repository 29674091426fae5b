// The kiosk's find-image e-mail entry: the customer names the folder and the
// image number, confirms the image and enters the e-mail addresses for it.

#include "app/Vorl2000Application.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/CustomFolderNames.h"
#include "sittings/FindImages.h"
#include "sittings/ImageEmailEntry.h"
#include "sittings/TVORLFileHandler.h"

#include "base/TextUtils.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"


namespace {

// View resource numbers: 1258 asks for the folder, 1257 for the image number, 9006 covers the
// loading and 1259 asks for the confirmation, in that order.
constexpr short kImageNumberWindow = 1257;
constexpr short kFolderIDWindow = 1258;
constexpr short kImageConfirmWindow = 1259;
constexpr short kLoadingWindow = 9006;

// The parameter accepts exactly four characters and the closing null, so a short code has to be
// padded with spaces, as "no  " is; another length does not compile.
constexpr IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

const IDType kDone = Id("done");
const IDType kNo = Id("no  ");

// Null when the resource cannot be built. The two asking windows and the confirmation then act as
// if the customer had declined; the loading window is merely left out.
TWindow* MakeWindow(short resourceID)
{
    try {
        return NewTemplateWindow(resourceID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The find-image window (view %d) cannot be built: %s", resourceID, e.what());
    }
    return nullptr;
}

void SetStaticText(TWindow* window, IDType id, const CStr255_AC& text)
{
    // The cast gives null both for a missing view and for one of another class, so a label the
    // resource lacks is skipped.
    if (auto* label = dynamic_cast<TStaticText*>(window->FindSubView(id)))
        label->SetText(text, true);
}

// Window 1258 until a folder inside the main images folder is named; false
// for 'done'. The name typed is kept in gFolderString.
bool AskFolderID(CStr255_AC& folderID)
{
    TWindow* window = MakeWindow(kFolderIDWindow);
    if (!window)
        return false;
    auto* field = dynamic_cast<TEditText*>(window->FindSubView(Id("fldr")));
    // Offers the name accepted last time.
    if (field)
        field->SetText(gFolderString, false);
    const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
    const FSSpec mainItem = ItemFormOf(folders->mainImagesFolder);
    IDType answer = kNoIdentifier;
    CStr255_AC typed;
    for (;;) {
        answer = window->PoseModally();
        if (answer == kDone || answer == kNoIdentifier)
            break;
        // Emptied in each round, so without a 'fldr' field an empty name is checked, not an older
        // one.
        typed = CStr255_AC();
        if (field)
            field->GetText(typed);
        // A refused name keeps the loop going and poses the same window again with the text still
        // in it.
        if (selectedAValidFolder(mainItem, typed, true))
            break;
    }
    // Closed only after the loop, because the field read in each round belongs to the window.
    window->Close();
    if (answer == kDone || answer == kNoIdentifier)
        return false;
    // Reached only with an accepted name, so 'done' leaves the remembered one unchanged.
    gFolderString = typed;
    folderID = typed;
    return true;
}

// Window 1257: the image number; false for 'done'.
bool AskImageNumber(long& number)
{
    TWindow* window = MakeWindow(kImageNumberWindow);
    if (!window)
        return false;
    const IDType answer = window->PoseModally();
    // Read before the window closes, since the field goes with it. Without the field the caller's
    // number stays as it was.
    if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(Id("imag"))))
        number = field->GetValue();
    window->Close();
    return answer != kDone && answer != kNoIdentifier;
}

// The preview of the current image, built under window 9006.
GWorldPtr LoadPreview(TVORLFileHandler* handler)
{
    TWindow* wait = MakeWindow(kLoadingWindow);
    if (wait) {
        SetStaticText(wait, Id("titl"), CStr255_AC("Loading Image"));
        SetStaticText(wait, Id("txt4"), CStr255_AC("Loading Image"));
        // Opened without posing, so control comes straight back; the update draws the text now,
        // before the load keeps this thread busy.
        wait->Open();
        wait->UpdateWindow();
    }
    GWorldPtr preview = handler->GetPreviewImage();
    if (wait)
        wait->Close();
    return preview;
}

// Window 1259 with a copy of the preview: true when the customer answered
// that it is the own image.
bool ConfirmImage(GWorldPtr preview)
{
    TWindow* window = MakeWindow(kImageConfirmWindow);
    if (!window)
        return false;
    // The picture view gets its own duplicate, because the caller still needs the original after
    // this window is closed: for the e-mail entry or to dispose of it.
    if (auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(Id("pict"))))
        picture->SetOffscreen(preview ? myDuplicateGWorld(preview) : nullptr);
    const IDType answer = window->PoseModally();
    window->Close();
    // Every answer except 'no  ' and no answer at all counts as yes.
    return answer != kNo && answer != kNoIdentifier;
}

} // namespace

void TVorl2000Application::FindImageAndEnterEmail()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;

    CStr255_AC folderID;
    // With an entry mode other than 0 the custom folder name is used and window 1258 is not shown.
    if (getMyInternetUploadPrefs()->emailEntryMode != 0)
        folderID = CStr255_AC(getCustomFolderName());
    else if (!AskFolderID(folderID))
        return;

    long number = 0;
    if (!AskImageNumber(number))
        return;

    const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
    // The folder is given by volume and directory ID, with an empty name.
    const FSSpec mainFolder { folders->mainVRefNum, folders->mainDirID, { 0 } };
    if (!findImage(mainFolder, folderID, number)) {
        // Pascal string for the number. Folder A12 and image 7 give three lines: the heading,
        // "Folder ID: A12" and "Image ID: 7".
        Str255 digits {};
        NumToString(number, digits);
        CStr255_AC text("Cannot Find Your Image:\rFolder ID: ");
        text += folderID;
        text += "\rImage ID: ";
        text += digits;
        DisplayNormalMessage(text.Data());
        return;
    }

    // Positions in the file list start at 1; the same position is passed to the e-mail entry
    // below.
    handler->SetCurrentFile(1);
    if (const std::vector<TWindow*> windows = GetWindowList(); !windows.empty() && windows.front()->IsShown())
        windows.front()->ForceRedraw();
    GWorldPtr preview = LoadPreview(handler);

    if (!ConfirmImage(preview)) {
        // On a refusal nobody takes the preview over, so it is disposed of here. After a yes it
        // must not be, as the entry window then owns it.
        myDisposeGWorld(preview, true);
        handler->ClearFileList();
        return;
    }

    // The entry window's picture view takes the preview over.
    EnterEmailForImage(*handler, 1, preview);
    // The list is cleared on both ways out once an image was found, so the next customer does not
    // start with this one's file.
    handler->ClearFileList();
}
