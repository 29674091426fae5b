/*
 * Carries out the preview window's tool commands and sets which of them the menus offer.
 * DoPreviewToolCommand first takes a few commands that do nothing, then fetches the current input
 * handler's image list and hands each remaining command to a helper, a window or the preview
 * window itself. SetupPreviewToolCommands works separately, from the window's mode and the input,
 * database and school settings. The helpers repeat their own checks on mode, list or open windows,
 * so a command that arrives unsuitably mostly ends quietly or with a message.
 */
#include "preview/PreviewToolCommands.h"

#include "preview/CustomerStart.h"
#include "preview/SlideShowSwitch.h"
#include "preview/TCameraPreviewImage.h"
#include "preview/TPreviewImage.h"
#include "preview/TPreviewImageWindow.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "capture/TCameraHandler.h"
#include "editor/SelectOverlayFolderWindow.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/InputPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/DefaultImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

namespace {

// These commands are reported as handled without any action, before the handler is even looked up.
constexpr long kTakenWithoutEffect[] = { 1230, 1250, 1358, 4444, 4445 };
constexpr IDType kOverlayFolderWindowID = MakeOSType("slow");
constexpr IDType kImportWindowID = MakeOSType("ipwd");
constexpr IDType kImportDatabaseCommand = MakeOSType("stdb");
constexpr short kCanonInput = 18;

// The window of `identifier` when open, else a new one from `resource`.
TWindow* OpenOrMake(IDType identifier, short resource)
{
    // An open window is reused, so repeating the command does not create a second one; the caller
    // still tests the result for null.
    TWindow* window = FindWindowWithIdentifier(identifier);
    return window ? window : NewTemplateWindow(resource, nullptr);
}

// The default properties and rotation written into image `index`'s file,
// the image turned to that rotation, 1349 for it.
void applyDefaultProperties(TImageFileList* list, long index)
{
    TImageFileObject* image = list->GetImage(index);
    if (!image || !image->GetFile())
        return;
    tImageProperties props {};
    loadPropertiesFromFile(image->GetFile(), &props); // the fields the defaults leave keep their values
    getDefaultPropsAndRotation(&props);
    // Read only after the defaults have been laid over the loaded properties, so the file and the
    // image in memory get the same rotation.
    const float rotation = props.rotation;
    savePropertiesToFile(image->GetFile(), &props);
    image->SetRotation(rotation);
    // Sent last, when file and image already agree on the new values.
    list->Changed(kColorSettingsApplied, image);
}

void applyDefaultPropertiesToShownImage(TPreviewImageWindow& window, TImageFileList* list)
{
    if (window.GetMode() != 4)
        return;
    auto* preview = dynamic_cast<TPreviewImage*>(window.FindSubView(kPreviewImageViewID));
    const short index = preview ? preview->GetImageToPrint() : short(0);
    // Image numbers start at 1, and 0 stands here for a missing preview view. With 12 images, 1 to
    // 12 pass, while 0 and 13 bring up the message, as does a null list.
    if (!list || index <= 0 || index > list->GetSize()) {
        DisplayNormalMessage(CStr255_AC::FromUtf8("Please select an image first…"));
        return;
    }
    applyDefaultProperties(list, index);
}

// From the last image to the first: every one, or every marked one.
void applyDefaultPropertiesToImages(TImageFileList* list, bool markedOnly)
{
    // A null list counts as size 0, so the loop never runs and GetImage is not reached.
    for (long i = list ? list->GetSize() : 0; i >= 1; --i)
        if (!markedOnly || list->GetImage(i)->IsImageMarked())
            applyDefaultProperties(list, i);
}

void restartSitting()
{
    // Only answer 1 goes on to the deletion. The question comes before the camera lookup, so it
    // appears even when there is no camera handler, and then nothing follows.
    if (myMacAppAlert(kRestartSittingAlert, nullptr) != 1)
        return;
    if (TCameraHandler* camera = getCurrentCameraHandler())
        camera->DeleteAllandRestartSitting();
}

void toggleEmailApps()
{
    tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    // Any non-zero value counts as on and becomes 0; only 0 becomes 1. The preference is written
    // right after, so the switch is not just held in memory.
    prefs->useEmailApps = prefs->useEmailApps == 0 ? 1 : 0;
    myWriteBarcodeAppPref(true);
}

// The database of the sitting folder, when the student database window is
// open; without data the operator may import it (alert 1071). The floating
// windows come back afterwards either way.
void checkSittingDatabase()
{
    if (getMyDatabasePrefs()->useDatabase == 0)
        return;
    // A window that is not open, or is of another type, gives null here and ends the check without
    // a message.
    auto* database = dynamic_cast<TImportFileWindow*>(FindWindowWithIdentifier(kImportWindowID));
    if (!database)
        return;
    database->OpenDatabaseForThisSittingFolder();
    // The list is looked at only after the sitting folder's database has been opened. One entry is
    // enough to leave here, without the alert and without the refresh of the floating windows
    // below.
    if (const TDataList* list = database->GetDataList(); list && list->GetSize() > 0)
        return;
    if (myMacAppAlert(kNoSittingDatabaseAlert, nullptr) == 1) {
        if (TDatabaseTabbedView* tabs = database->GetTabView()) {
            tabs->SwitchTo(5);
            tabs->ForceRedraw();
        }
        database->HandleEventTab4(kImportDatabaseCommand);
        database->PoseModally();
        database->Show(false, true);
    }
    if (gApplication)
        gApplication->DoMenuCommand(cRefreshFloatWindows);
}

} // namespace

// True means the command belongs here, not that it achieved anything: a case whose view, window or
// list is missing still returns true. Only a command without a case returns false, which leaves it
// to the caller.
bool DoPreviewToolCommand(TPreviewImageWindow& window, long command)
{
    for (long taken : kTakenWithoutEffect)
        if (command == taken)
            return true;
    TVORLFileHandler* handler = getCurrentInputHandler();
    // May be null and is passed on like that; the helpers that take the list test it themselves.
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    switch (command) {
    case cColorAdjustWindow:
        // Needs a camera preview in the window that already has its offscreen image; otherwise the
        // command passes without effect.
        if (auto* preview = dynamic_cast<TCameraPreviewImage*>(window.FindSubView(kPreviewImageViewID));
            preview && preview->GetPreviewOffscreen())
            preview->OpenColorAdjustWindow();
        return true;
    case cSlideControlWindow:
        if (TWindow* slide = OpenOrMake(kSlideControlWindowID, kSlideControlWindowResource)) {
            slide->Open();
            slide->Select();
        }
        return true;
    case cOverlayFolderWindow:
        // An overlay window that exists is brought forward and shown again; a new one is made and
        // opened only when none is found.
        if (TWindow* overlay = FindWindowWithIdentifier(kOverlayFolderWindowID)) {
            overlay->Select();
            overlay->Show(true, true);
        } else if (TWindow* made = CreateSelectOverlayFolderWindow()) {
            made->Open();
        }
        return true;
    case cMarkOrderedImages: markOrderedImages(); return true;
    case cDefaultPropsShownImage: applyDefaultPropertiesToShownImage(window, list); return true;
    case cDefaultPropsAllImages:
    case cDefaultPropsMarkedImages:
        // Both commands share one loop, and the comparison turns the command into its marked-only
        // flag.
        applyDefaultPropertiesToImages(list, command == cDefaultPropsMarkedImages);
        return true;
    case cImportFileWindow: TestImportFileWindow(); return true;
    case cRestartSitting: restartSitting(); return true;
    case cChooseTemplateCommand:
        // Passes the command on as a button hit from the view itself, so the window's own event
        // handling does the work; without that view nothing happens.
        if (TView* choose = window.FindSubView(MakeOSType("chtm")))
            window.DoEvent(mButtonHit, choose, nullptr);
        return true;
    case cToggleEmailApps: toggleEmailApps(); return true;
    case cCheckSittingDatabase: checkSittingDatabase(); return true;
    case cDragAndDropMode: window.DoModeChange(3, true); return true;
    default: return false;
    }
}

void SetupPreviewToolCommands(const TPreviewImageWindow& window)
{
    const short mode = window.GetMode();
    const tInputPrefs* input = getMyInputPrefs();
    const bool school = IsSchoolPhotographyMode();
    const bool database = getMyDatabasePrefs()->useDatabase != 0;
    // Matches the mode test in applyDefaultPropertiesToShownImage, but also covers the all and
    // marked commands, which do not check the mode themselves. In mode 4 with
    // autoLoadImageProperties at 0, all three are disabled.
    const bool defaults = mode == 4 && input->autoLoadImageProperties != 0;
    EnableCommand(cColorAdjustWindow, mode == 1 || mode == 4);
    for (long command : { long(cSlideControlWindow), long(cOverlayFolderWindow), long(cRestartSitting),
                          long(cToggleEmailApps), 1358L })
        EnableCommand(command, true);
    EnableCommand(cMarkOrderedImages, school);
    EnableCommand(cOrderSummaryWindow, school);
    EnableCommand(1230, school);
    // The school order window opens beside a single picture, and not at a
    // station that keeps it closed.
    EnableCommand(cSchoolWindow, mode != 3 && !input->doNotOpenUpCustomerOrderWindow);
    for (long command : { cDefaultPropsShownImage, cDefaultPropsAllImages, cDefaultPropsMarkedImages })
        EnableCommand(command, defaults);
    EnableCommand(cImportFileWindow, database);
    EnableCommand(cCheckSittingDatabase, database);
    // This only ever enables 1250; for other inputs its state is left untouched rather than
    // switched off.
    if (input->input == kCanonInput)
        EnableCommand(1250, true);
    EnableCommand(cChooseTemplateCommand, mode == 5 || mode == 6);
}
