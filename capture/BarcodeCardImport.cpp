/*
 * Runs the import in two halves around the loading of the card. prepareBarcodeCardImport empties
 * the temp folder and clears the flags; once the card's files are in it, runBarcodeCardImport
 * hands the folder to the companion, waits, and lists the result. Both reach the application's
 * flags and last step through gConnections, which must be set before. The modal windows poll for
 * events while idle, which lets the companion's report in.
 */
#include "capture/BarcodeCardImport.h"

#include "capture/TDummyCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDeletion.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"

#include "base/CStr255_AC.h"
#include "framework/Events.h"
#include "system/Log.h"

namespace {

constexpr IDType kOKButton = MakeOSType("ok  ");
// The button the application presses when the companion reports.
constexpr IDType kReportButton = MakeOSType("but1");
constexpr UInt32 kIdleTicks = 10;
// Put into parID before createNewFolder is called; finding it there afterwards means that no
// folder was had, and callers test for it instead of an error code.
constexpr long kNoFolder = -9999;

BarcodeImportConnections gConnections;

bool connected()
{
    // All three are needed, because the import later uses the flags and finalStep without testing
    // them again.
    if (gConnections.done && gConnections.aborted && gConnections.finalStep)
        return true;
    NSLog("barcode-card import: the application's barcode handling is not connected");
    return false;
}

} // namespace

// ---- The waiting windows -----------------------------------------------------------------------

const char* const ClassName_TCheck4AppleEventsWindow = "TCheck4AppleEventsWindow";

TView* _DefaultConstructor_TCheck4AppleEventsWindow()
{
    return new TCheck4AppleEventsWindow;
}

void TCheck4AppleEventsWindow::DoPostCreate(TDocument* itsDocument)
{
    TCardWindow::DoPostCreate(itsDocument);
    SetIdleFreq(kIdleTicks);
}

bool TCheck4AppleEventsWindow::DoIdle(IdlePhase phase)
{
    if (phase == idleContinue)
        myNewApplicationPollEvent();
    return false;
}

// A window with a 'but1' is one that waits for the report: 'ok  ' there brings the companion to
// the front and stops here. In a window without it, 'ok  ' goes on to the base class as well.
// Events other than button hits pass through in both.
void TCheck4AppleEventsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* button = eventNumber == mButtonHit ? dynamic_cast<TView*>(source) : nullptr;
    if (button && button->GetIdentifier() == kOKButton)
        MyBringApplicationToFront(MakeOSType("barc"), MakeOSType("APPL"));
    // The wait for the companion's report ends only with the report: its
    // other buttons act and leave it open.
    if (button && FindSubView(kReportButton) && button->GetIdentifier() != kReportButton)
        return;
    TCardWindow::DoEvent(eventNumber, source, event);
}

// ---- The import ---------------------------------------------------------------------------------

void setBarcodeImportConnections(const BarcodeImportConnections& connections)
{
    gConnections = connections;
}

bool isBarcodeCardImport()
{
    return getMyInputPrefs()->kind == kInputKindFile && getMyStartSittingPrefs()->folderCreationStringOrder == 5;
}

FSSpec barcodeTempFolder()
{
    FSSpec folder {};
    folder.parID = kNoFolder;
    const short err = createNewFolder(CStr31_AC(kBarcodeTempFolderName), appvRefNum, appDirID, &folder);
    if (folder.parID == kNoFolder)
        NSLog("barcode-card import: \"%s\" cannot be had (%d)", kBarcodeTempFolderName, int(err));
    return folder;
}

short prepareBarcodeCardImport()
{
    if (!connected())
        return -1;
    const FSSpec temp = barcodeTempFolder();
    if (temp.parID == kNoFolder)
        return -1;
    // Emptied before each import, so that pictures of an earlier card are not handed over with the
    // new ones. This comes before the test for a running companion, so a refusal leaves the folder
    // emptied too.
    deleteAllVisAndInvisFilesInFolder(FSSpec { temp.vRefNum, temp.parID, {} });
    *gConnections.done = 0;
    *gConnections.aborted = false;
    if (isAppRunningByName(CStr255_AC("Vorl-Barcode").Data())) {
        DisplayNormalMessage("Barcode App is running; please quit it!");
        return -1;
    }
    TWindow* window = makeWindowOfView(kBarcodeStartWindowID);
    if (!window)
        return -1;
    const IDType answer = window->PoseModally();
    window->Close();
    return answer == kOKButton ? 0 : -1;
}

short runBarcodeCardImport(TDummyCameraHandler& handler)
{
    if (!connected())
        return -1;
    FSSpec temp = barcodeTempFolder();
    if (temp.parID == kNoFolder || GetNumberOfFilesOnly(temp.vRefNum, temp.parID) <= 0) {
        DisplayNormalMessage("No Images Found on this PC-Card!!!\r\rPlease make sure You are using the Correct "
                             "Combination of PC-Card and Zebex Barcode Unit?");
        return -1;
    }
    // The empty name with the folder's own id in parID stands for the folder itself, not for a
    // file in it.
    FSSpec handedOver { temp.vRefNum, temp.parID, {} };
    if (LaunchTheDocument2(&handedOver) != noErr) {
        DisplayNormalMessage("Could not find Barcode App!");
        return -1;
    }
    *gConnections.done = 0;
    if (TWindow* wait = makeWindowOfView(kBarcodeWaitWindowID)) {
        wait->SetFrame(wait->GetScreenRect(), false);
        wait->SetWaitsForCompanions(true); // the barcode application's report ends it
        wait->PoseModally();
        wait->Close();
    }
    handler.ClearDummyFileList();
    // The aborted flag is cleared in prepareBarcodeCardImport and not here, so that call must come
    // first; a flag left true by an earlier import would skip the last step.
    if (!*gConnections.aborted) {
        handler.ClearFileList();
        if (gConnections.finalStep() == 0) {
            // The handler's hot folder is the sitting folder while the list is filled and sorted,
            // and is put back at the end. The old value has to be read before it is replaced.
            const FSSpec hotFolder = handler.GetHotFolderFSSpec();
            const FSSpec sitting = handler.GetStartSittingFSSpec();
            handler.SetHotFolderFSSpec(FSSpec { sitting.vRefNum, sitting.parID, {} });
            // With showCopiedFileOnly set, the list stays as finalStep filled it.
            if (!getMyStartSittingPrefs()->copyImagePref.showCopiedFileOnly) {
                // The final copy listed its copies already: the list becomes
                // the sitting folder's pictures, each once.
                handler.ClearFileList();
                handler.PutFilesInList(sitting.vRefNum, sitting.parID, false);
            }
            handler.GetFileList()->Sort();
            setCheckForNewFiles(false);
            handler.SetHotFolderFSSpec(hotFolder);
        }
    }
    return -1;
}
