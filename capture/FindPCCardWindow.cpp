/*
 * Finds the volume that a card or card reader is mounted as and turns it into the folder the
 * pictures come from. FindCamera calls myNewCheckForPCCard, which answers from the list of USB
 * drives, from the drive choice window or from the waiting window, whose idle calls keep polling.
 * The answer is just a number; the volume itself travels in gPCCardVRefNum, so FindCamera reads
 * that global after the search has returned. The folder reached in the end becomes both the
 * current file and the hot folder.
 */
#include "capture/FindPCCardWindow.h"

#include "capture/BarcodeCardImport.h"

#include "prefs/InputPrefs.h"
#include "capture/TDummyCameraHandler.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/RemovableVolumes.h"
#include "foundation/Volumes.h"
#include "prefs/StartSittingPrefs.h"

#include "files/CFSSpec_AC.h"
#include "files/Volumes.h"
#include "framework/Controls.h"
#include "system/Log.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

constexpr IDType kProgressBar = MakeOSType("pbar");
constexpr IDType kVolumeText = MakeOSType("volu");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kFound = MakeOSType("foun");
constexpr IDType kCancel = MakeOSType("canc");
constexpr UInt32 kIdleTicks = 10;
// Window 2151 offers at most this many drives.
constexpr int kMaxDriveButtons = 5;

bool cardIsAUSBDrive()
{
    const tInputPrefs* input = getMyInputPrefs();
    return input->kind == kInputKindFile || input->newUnmountCameraHotFolderMode;
}

// -99 stands for no volume throughout the search: takeCard stores it and DoIdle tests for it.
short volumeOfDrive(const QString& mountPoint)
{
    MountedVolume volume;
    if (!VolumeOfPath(mountPoint.toStdString(), volume)) {
        NSLog("myNewCheckForPCCard: no volume at %s", mountPoint.toUtf8().constData());
        return -99;
    }
    return volume.vRefNum;
}

// The card found: its volume and, for its unmounting, its name.
void takeCard(short vRefNum)
{
    // The volume is stored even when it is -99, which wipes an earlier find. gPCCardName keeps its
    // previous value unless a name can be read for the new volume.
    gPCCardVRefNum = vRefNum;
    unsigned char name[256] = { 0 };
    if (vRefNum != -99 && GetVolumeNameFromVRefNum(name, vRefNum) == 0)
        gPCCardName = CStr255_AC(name);
}

// Adds to the last character of the code, so 1 gives 'but1' and 5 gives 'but5'. This holds for
// single digits, which limits how far kMaxDriveButtons can grow.
IDType driveButton(int number)
{
    return MakeOSType("but0") + IDType(number);
}

// Window 2151: drive i on button 'but' + i; the buttons without a drive are
// dimmed. 3 with the chosen drive's volume in gPCCardVRefNum, 2 otherwise.
short chooseUSBDrive(const QStringList& drives)
{
    TWindow* window = makeWindowOfView(kUSBDriveChoiceWindowID);
    if (!window)
        return 2;
    for (int number = 1; number <= kMaxDriveButtons; ++number) {
        auto* button = dynamic_cast<TControl*>(window->FindSubView(driveButton(number)));
        if (!button)
            continue;
        // Buttons count from 1 and the list from 0: with two drives, 'but1' shows drives[0],
        // 'but2' shows drives[1], and 'but3' to 'but5' are dimmed.
        if (number <= drives.size()) {
            if (auto* titled = dynamic_cast<TTitledControl*>(button))
                titled->SetText(CStr255_AC::FromUtf8(QFileInfo(drives[number - 1]).fileName().toStdString()), true);
        } else {
            button->ViewEnable(false, true);
            button->DimState(true, true);
        }
    }
    const IDType answer = window->PoseModally();
    window->Close();
    if (answer == kCancel)
        return 2;
    // Both limits are needed: a sixth drive has no button, and with fewer than five drives the
    // list ends first.
    for (int number = 1; number <= kMaxDriveButtons && number <= drives.size(); ++number) {
        if (answer == driveButton(number)) {
            takeCard(volumeOfDrive(drives[number - 1]));
            return 3;
        }
    }
    return 2;
}

} // namespace

const char* const ClassName_TFindPCCardWindow = "TFindPCCardWindow";

TView* _DefaultConstructor_TFindPCCardWindow()
{
    return new TFindPCCardWindow;
}

void TFindPCCardWindow::DoPostCreate(TDocument* itsDocument)
{
    TCardWindow::DoPostCreate(itsDocument);
    if (auto* progress = dynamic_cast<TProgressIndicator*>(FindSubView(kProgressBar)))
        progress->SetIndeterminate(true, true);
    if (auto* volume = dynamic_cast<TTitledControl*>(FindSubView(kVolumeText)))
        volume->SetText(CStr255_AC(getMyStartSittingPrefs()->pcCardVolumeName), true);
    ShowOKButtonForModifiers();
    Open();
    SetIdleFreq(kIdleTicks);
}

bool TFindPCCardWindow::DoIdle(IdlePhase phase)
{
    if (phase != idleContinue)
        return false;
    if (auto* progress = dynamic_cast<TProgressIndicator*>(FindSubView(kProgressBar)))
        progress->SetValue(progress->GetValue() + 1, true);
    bool found = false;
    if (getMyStartSittingPrefs()->useNewFindPCCardMethod) {
        const QStringList drives = returnArrayOfUSBDrives();
        // Any count but one is stored as -99: with two drives mounted the window goes on waiting
        // until one of them is gone.
        takeCard(drives.size() == 1 ? volumeOfDrive(drives.front()) : short(-99));
        found = gPCCardVRefNum != -99;
    } else {
        unsigned char name[256] = { 0 };
        const CStr255_AC wanted(getMyStartSittingPrefs()->pcCardVolumeName);
        // A Pascal string keeps its length in the first byte, so the copy takes one byte more than
        // the length; 255 characters fill the 256 bytes exactly.
        std::memcpy(name, wanted.Data(), wanted.Length() + 1u);
        // The search works on a copy, so a call without a match leaves gPCCardVRefNum as it was.
        short volume = gPCCardVRefNum;
        found = FindNewMountedVolume(&volume, name) == 0;
        if (found)
            takeCard(volume);
    }
    // Repeated while the window waits, so that the button follows the modifier keys.
    ShowOKButtonForModifiers();
    if (found)
        EndWithCardFound();
    return found;
}

short myNewCheckForPCCard()
{
    short viewID = kFindPCCardOldWindowID;
    if (getMyStartSittingPrefs()->useNewFindPCCardMethod) {
        if (cardIsAUSBDrive()) {
            const QStringList drives = returnArrayOfUSBDrives();
            if (drives.size() > 1)
                return chooseUSBDrive(drives);
            if (drives.size() == 1) {
                takeCard(volumeOfDrive(drives.front()));
                return 3;
            }
        } else {
            unmountAllVolumes();
            // Counted after the unmounting, so that the number describes what is still mounted
            // when the wait begins.
            gNumberOfMountedVolumes = CountMountedVolumes(nullptr);
        }
        viewID = kFindPCCardWindowID;
    }
    TWindow* window = makeWindowOfView(viewID);
    if (!window)
        return 2;
    const IDType answer = window->PoseModally();
    window->Close();
    if (answer == kFound)
        return 3;
    if (answer == kOKButton)
        return 1;
    return 2;
}

short TDummyCameraHandler::FindCamera()
{
    const short result = myNewCheckForPCCard();
    if (result == 2)
        return -1;
    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    short volume = gPCCardVRefNum;
    long directory = gPCCardDirID;
    bool mustChoose = sitting->browseFolders != 0;
    if (result == 3) {
        if (cardIsAUSBDrive() && sitting->useNewFindPCCardMethod) {
            gPCCardDirID = 0;
            directory = 0;
        } else if (sitting->pathNameForPCCard.Length() > 0) {
            // A result of -1 means the path led to no folder, and the forced directory id takes
            // over. With an empty path the directory stays gPCCardDirID.
            directory = pathName2DirID(sitting->pathNameForPCCard);
            if (directory == -1)
                directory = sitting->forcedPCCardDirID;
        }
    } else {
        // The operator pressed OK instead of waiting for a card, so there is no volume to start
        // from and the folder dialog must be shown.
        volume = -1;
        directory = -1;
        mustChoose = true;
    }
    // The card's root is named by its own folder id from here on.
    if (directory == 0)
        directory = fsRtDirID;
    // The dialog also opens when the remembered folder is not on this card. Leaving it without a
    // choice returns before the current file or the hot folder is touched.
    if (mustChoose || !IsExistingDirectory(volume, directory)) {
        if (!myNewChooseFolder(volume, directory, false, kChooseCardFolderPrompt))
            return -1;
    }
    FSSpec location { volume, static_cast<SInt32>(directory), {} };
    const CStr255_AC name = getFolderName(CFSSpec_AC(location));
    // An FSSpec name holds 63 characters after its length byte. A folder name of 80 characters
    // copies 64 bytes, the first of which still says 80, so the next line sets the length to 63.
    std::memcpy(location.name, name.Data(), std::min<std::size_t>(name.Length(), 63) + 1u);
    location.name[0] = static_cast<unsigned char>(std::min<std::size_t>(name.Length(), 63));
    SetCurrentFile(location);
    SetHotFolderFSSpec(location);
    return 0;
}

short TDummyCameraHandler::ProcessFunction1()
{
    return isBarcodeCardImport() ? prepareBarcodeCardImport() : short(0);
}
