// The preview window's keyboard: rotating and emptying the shown image,
// printing packages with the function keys, paging through templates and
// through the images nobody has processed yet, returning to the main window
// and hiding the floating windows. What the window does not take goes on to
// the framework's key handling (the target chain, then the application).

#include "preview/TPreviewImageWindow.h"

#include "preview/CKTemplatesFromFileNames.h"
#include "preview/SlideShowSwitch.h"
#include "preview/TPreviewImage.h"
#include "preview/TPrintToolbarWindow.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "preview/TThumbNailWindow.h"

#include "capture/TCameraHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "layout/DropViewPlacing.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PackageEntries.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "system/SysBeep.h"

namespace {

constexpr CommandNumber cBackToMainWindow = 1000;
// Asks before the shown image leaves the view; its first button empties it.
constexpr short kEmptyViewAlert = 1043;
constexpr OSType kImageObjectKind = MakeOSType("imag");

// The companion browser that the WEXO kiosk returns to.
const unsigned char kBrowserApp[] = "\x0CVorl-Browser";

// The package a function key prints (F1 to F12), else 0.
short PackageOfFunctionKey(UInt8 keyCode)
{
    static constexpr UInt8 kFunctionKeys[12] = { kVK_F1, kVK_F2, kVK_F3, kVK_F4,  kVK_F5,  kVK_F6,
                                                 kVK_F7, kVK_F8, kVK_F9, kVK_F10, kVK_F11, kVK_F12 };
    for (short i = 0; i < 12; ++i)
        if (kFunctionKeys[i] == keyCode)
            return short(i + 1);
    return 0;
}

// The one-image view 'cpic' of modes 1 and 4, when it shows an image.
TPreviewImage* ShownImageView(const TPreviewImageWindow& window)
{
    const short mode = window.GetMode();
    if (mode != 1 && mode != 4)
        return nullptr;
    TView* main = window.GetPreviewMainView(mode);
    auto* view = main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)) : nullptr;
    return view && view->GetImageToPrint() > 0 ? view : nullptr;
}

// Empties the shown image's view once the operator agreed.
void AskAndEmptyShownImage(const TPreviewImageWindow& window)
{
    TPreviewImage* view = ShownImageView(window);
    if (view && myMacAppAlert(kEmptyViewAlert, nullptr, 2) == 1)
        view->ResetView();
}

// Page Up and Page Down on the chroma-key page: the page's only picture goes
// back to the images nobody works on, and the next image not yet processed
// (from the first with Page Up; the very next one with Option held) comes
// onto the page and is marked as being worked on here.
void PageThroughUnprocessedImages(TPreviewImageWindow& window, bool pageUp, UInt16 modifiers)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    DropPageForLayout* page = window.GetDropPage(window.GetMode());
    if (!list || !page)
        return;

    long position = -1;
    auto* node = dynamic_cast<TPreviewImage*>(page->GetFirstViewOfType(kDropImageNodeID));
    if (node && page->GetNumberOfCertainObject(kImageObjectKind) == 1) {
        position = 0;
        if (TImageFileObject* shown = node->GetImage()) {
            position = list->IndexOfImage(shown);
            if (TFile* file = shown->GetFile())
                unmarkFileIfInProcessButNotComposed(file->GetFileSpec());
        }
    }
    if (pageUp)
        position = 0;
    if (modifiers & controlKey)
        for (long i = 1; i <= list->GetSize(); ++i)
            if (TImageFileObject* image = list->GetImage(i))
                if (TFile* file = image->GetFile())
                    unmarkFileIfInProcessButNotComposed(file->GetFileSpec());
    if (position == -1)
        return;

    ++position;
    if (position > list->GetSize())
        handler->AddFilesFromCurrentFolderUnprocessedOnly();
    if (!(modifiers & optionKey)) {
        while (position <= list->GetSize()) {
            TImageFileObject* image = list->GetImage(position);
            if (!image || !processedPhotoFile(1, image->GetPosixPath()))
                break;
            if (++position > list->GetSize()) {
                // The folder may hold images that came in since the list was
                // read.
                const long before = list->GetSize();
                if (handler->AddFilesFromCurrentFolderUnprocessedOnly() && list->GetSize() > before)
                    window.LoadNextImage();
                break;
            }
        }
    }

    TImageFileObject* image = position <= list->GetSize() ? list->GetImage(position) : nullptr;
    if (!image) {
        SysBeep(1);
        return;
    }
    if (!loadNewTemplateIfNecessary(image, false) && node)
        node->LoadImage(image, false);
    if (auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window.GetThumbnailWindow()))
        if (TN_UPThumbNailView* strip = thumbnails->GetStrip())
            strip->JumpTo(position);
    markAsInProcess(image->GetPosixPath());
}

// The page command a key selects on the drag-and-drop page; false for a key
// that is none.
bool DoPageKey(DropPageForLayout& page, unsigned char character, UInt8 keyCode)
{
    switch (character) {
    case kHomeCharCode: page.FillAsDefault(); return true;
    case kEndCharCode: page.ResetTemplate(); return true;
    case kPageUpCharCode: page.LoadPreviousPage(); return true;
    case kPageDownCharCode: page.LoadNextPage(); return true;
    case kClearCharCode:
        if (keyCode == kVK_ANSI_KeypadClear)
            page.ResetTemplate();
        return true;
    default: return false;
    }
}

} // namespace

void TPreviewImageWindow::DoKeyEvent(TToolboxEvent* event)
{
    // A key with Command held is a command key: the framework hands it to
    // DoCommandKeyEvent.
    if (!event || event->IsCommandKeyPressed()) {
        TWindow::DoKeyEvent(event);
        return;
    }
    // A running slide show steers itself with the keys.
    if (IsSlideShowRunning()) {
        TWindow::DoKeyEvent(event);
        return;
    }

    const unsigned char character = event->GetCharacter();
    const UInt8 keyCode = event->GetKeyCode();
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    TVORLFileHandler* handler = getCurrentInputHandler();
    const bool started = handler && handler->IsStartSitting();

    if (advanced->doNewStuff && started && character == ' ')
        if (TCameraHandler* camera = getCurrentCameraHandler())
            camera->GrabImage();

    if (character == kClearCharCode && keyCode == kVK_ANSI_KeypadClear)
        AskAndEmptyShownImage(*this);

    if (!IsSchoolPhotographyMode() && (character == 'p' || character == 'P' || character == 'l' || character == 'L')) {
        RotateSelectedImage(character == 'p' || character == 'P');
        return;
    }
    if (character == kBackspaceCharCode && keyCode == kVK_Delete) {
        AskAndEmptyShownImage(*this);
        return;
    }
    if (character == kEscapeCharCode && keyCode == kVK_Escape) {
        if (gApplication)
            gApplication->PostCommand(new TPostMenuCommand(cBackToMainWindow, 0));
        return;
    }
    if (character == kTabCharCode) {
        ShowFloatWindows(HasHiddenFloatWindows(), true);
        return;
    }
    if (character == ' ' && handler)
        handler->DoHandleMyKeys(event);

    const bool pageUp = character == kPageUpCharCode;
    const bool pageDown = character == kPageDownCharCode;
    if (fMode == 5 || fMode == 6) {
        if (advanced->wexoStuff && pageUp) {
            SendNotification(0, CStr255_AC());
            if (!makeFrontProcess(kBrowserApp))
                DisplayNormalMessage("Please Launch the browser App...");
        }
        if (advanced->doNewStuff) {
            if (pageUp)
                DoNewPageUpStuff();
            else if (pageDown && started)
                DoNewPageDownStuff();
        }
        if (!advanced->doNewStuff && !advanced->wexoStuff && (pageUp || pageDown))
            PageThroughUnprocessedImages(*this, pageUp, event->GetModifiers());
    }

    bool consumed = false;
    if (fMode == 3 || ((fMode == 5 || fMode == 6) && getMyNewOneUpPrefs()->autoLoadImages))
        if (DropPageForLayout* page = GetDropPage(fMode))
            consumed = DoPageKey(*page, character, keyCode);

    if (event->fEventRecord.what == keyDown) {
        consumed = false;
        short package = PackageOfFunctionKey(keyCode);
        if (keyCode == kVK_ANSI_KeypadEnter && !started && getMyInputPrefs()->enableCustomerOrderMode)
            if (TWindow* school = FindWindowWithIdentifier(kSchoolPhotographyWindowID))
                if (auto* view = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID))) {
                    view->PrintOrder();
                    package = 0;
                }
        if (package > 0) {
            if (fMode == 3) {
                SysBeep(1);
                DisplayNormalMessage("Printing Packages not supported in Drag & Drop mode!");
            } else if (GetNumberOfPackages() >= package) {
                if (auto* packages = fPrintToolbar ? dynamic_cast<TPopup*>(fPrintToolbar->FindSubView(kToolbarPackagePopupID)) : nullptr)
                    packages->SetCurrentItem(package, true);
                // The package prints whatever the window's print mode; the
                // mode is the operator's again afterwards.
                const bool savedPackageMode = fPrintPackageMode;
                fPrintPackageMode = true;
                PrintPackage(package, getMyPrintServerPrefs()->enableBackgroundPrinting != 0, false, false);
                fPrintPackageMode = savedPackageMode;
                consumed = true;
            } else {
                SysBeep(1);
                DisplayNormalMessage("Package does not exist!");
            }
        }
    }

    if (!consumed)
        TWindow::DoKeyEvent(event);
    flushStickyFingers();
}
