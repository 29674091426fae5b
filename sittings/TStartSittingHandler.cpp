/*
 * Prepares a sitting, names its files and runs its backups when it ends. The folder work goes
 * through two function pointers that the application hands in with setSittingFolderMakers; until
 * the first is set, no sitting can start. ProcessFunction1 makes the sitting folder, then settles
 * the base name and first number, then makes the sub-folders, and a failure or a cancel stops the
 * chain. GetFileName builds on the name and number left in fBaseName and fStartValue, so it relies
 * on that step having run or on the constructor's defaults.
 */
#include "sittings/TStartSittingHandler.h"

#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "prefs/PanelControls.h"
#include "sittings/Backups.h"
#include "sittings/BaseNames.h"
#include "prefs/ImageFileNaming.h"
#include "sittings/SittingCamera.h"
#include "sittings/SittingStartWindows.h"
#include "sittings/SittingWindows.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <cstdio>

namespace {

// Two spellings of agreement are in use: 'ok  ' is what ProcessFunction1 expects from GetBaseName,
// while the id windows are accepted with 'okay'. Comparing with the wrong one turns an agreement
// into a cancel.
constexpr OSType kOK = MakeOSType("ok  ");
constexpr OSType kCancel = MakeOSType("canc");
constexpr OSType kOkay = MakeOSType("okay");
// Keeps a number built from the ids below 100000: photographer 12 with card 34 gives 123400, which
// becomes 23400.
constexpr long kStartValueModulus = 100000;

// Null until setSittingFolderMakers has run, so both are tested before each call.
SittingFolderMaker gSittingFolderMaker = nullptr;
SittingSubFoldersMaker gSittingSubFoldersMaker = nullptr;

// The application's sitting-folder creation; a status that stops the
// sitting when there is no application.
short CreateSittingFolder()
{
    short status = 0;
    // The maker's answer tells whether there was an application to ask, and `status` how the
    // making went. Callers only compare the result with 0, so -1 stops the sitting like any other
    // failure.
    if (!gSittingFolderMaker || !gSittingFolderMaker(status)) {
        NSLog("start-sitting handler: no application to make the sitting folder");
        return -1;
    }
    return status;
}

// The configured sub-folders inside the new sitting folder, made by the
// application's sitting start.
void MakeSittingSubFolders()
{
    // A failure here is only logged: the sitting goes on without its sub-folders.
    if (!gSittingSubFoldersMaker || !gSittingSubFoldersMaker(sittingFSSpec))
        NSLog("start-sitting handler: no application to make the sitting's sub-folders");
}

void ClearInputFileList()
{
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->ClearFileList();
}

// The base-name window: the name and number proposed, shown modally, and
// what the operator left in it taken back whatever button closed it.
OSType AskForBaseName(CStr255_AC& baseName, long& startValue)
{
    TWindow* window = MakeSittingWindow(kSittingBaseNameWindowID, "start-sitting handler");
    auto* baseNameWindow = dynamic_cast<TBaseNameWindow*>(window);
    if (!baseNameWindow) {
        // A window of another class cannot take the name and number, so it is closed and the
        // question counts as cancelled.
        if (window)
            window->Close();
        return kCancel;
    }
    baseNameWindow->SetStartingNumber(startValue);
    long proposed = baseNameWindow->GetStartingNumber();
    // In number mode 1 the count of the files already in the sitting folder decides the proposal,
    // not `startValue`: with 12 files there, 13 is proposed.
    if (getBaseNamePrefPtr()->imageNumNewNumberMode == 1)
        proposed = GetNumberOfFilesOnly(sittingFSSpec.vRefNum, sittingFSSpec.parID) + 1;
    SetPanelValue(window, MakeOSType("stno"), proposed);
    SetPanelText(window, MakeOSType("bsnm"), baseName);
    const OSType answer = window->PoseModally();
    // Both fields are read before the window closes, and they reach the caller even after a
    // cancel; the caller has to judge by the returned code.
    startValue = GetPanelValue(window, MakeOSType("stno"), startValue);
    GetPanelText(window, MakeOSType("bsnm"), baseName);
    window->Close();
    return answer;
}

} // namespace

// ---- TStartSittingHandler -----------------------------------------------------

bool TStartSittingHandler::ProcessFunction1()
{
    if (CreateSittingFolder() != 0) {
        ClearInputFileList();
        return false;
    }
    return true;
}

bool TStartSittingHandler::GetFileName(long, CStr255_AC&)
{
    return false;
}

// ---- TCustomServerCopyHandler -----------------------------------------------------

TCustomServerCopyHandler::TCustomServerCopyHandler()
{
    // These values stay in force when ProcessFunction1 does not ask for a base name, so
    // GetFileName has a number and, with a camera, a name to work with.
    fStartValue = 1;
    if (TSittingCamera* camera = getCurrentSittingCamera())
        fBaseName = CStr255_AC(camera->GetBaseName());
}

bool TCustomServerCopyHandler::ProcessFunction1()
{
    if (CreateSittingFolder() != 0)
        return false;
    const tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    const short kind = prefs->copyImagePref.newName.type;
    // Starts as agreement, so a sitting that needs no question passes the test below.
    OSType result = kOK;
    if (kind != 4 && kind != 5 && prefs->copyImagePref.doSittingFolderCopy)
        result = GetBaseName();
    if (result != kOK) {
        ClearInputFileList();
        return false;
    }
    // Made last, after the question: a cancel leaves the new sitting folder behind but no
    // sub-folders in it.
    if (prefs->copyImagePref.createSubFolder)
        MakeSittingSubFolders();
    return true;
}

bool TCustomServerCopyHandler::ProcessFunction2()
{
    const tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    TVORLFileHandler* handler = getCurrentInputHandler();
    const bool flag = prefs->copyImagePref.enterOperationWindow == 0;
    bool completed = true;
    // Entry 0 of the table is not looked at. Entry 3, for example, must hold 5503 for the third
    // backup to run.
    for (short n = 1; n <= 5; ++n) {
        if (prefs->backupImagesPrefIDs[n] != 5500 + n)
            continue;
        TBackupFilesCommand backup(getMyBackUpPrefs(n), handler ? handler->GetFileList() : nullptr, flag, n);
        backup.DoIt();
        // A backup that did not complete does not keep the later ones from running; it only makes
        // the final answer false.
        completed = backup.Completed() && completed;
    }
    return completed;
}

bool TCustomServerCopyHandler::GetFileName(long, CStr255_AC& name)
{
    const tBaseNameStruct* record = getBaseNamePrefPtr();
    // With a start value of 1 and 7 files in the list, kind 0 with the prefix gives 8. In the
    // other cases the start value is used as it stands.
    long number = fStartValue;
    if (record->usePrefixForFileName && record->type == 0) {
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            number += handler->GetNumberOfFiles();
    }
    CStr255_AC extension;
    if (TSittingCamera* camera = getCurrentSittingCamera())
        extension = CStr255_AC(camera->GetExtension());
    name = createName(fBaseName, number, extension, true, 4);
    return true;
}

// Hides the base class's getter of the same name. Called through a TStartSittingHandler pointer,
// GetBaseName returns the stored name; called on this class it may open windows and replaces the
// stored name and number.
OSType TCustomServerCopyHandler::GetBaseName()
{
    if (IsSchoolPhotographyMode())
        return kOK;
    const tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    const tBaseNameStruct* record = getBaseNamePrefPtr();
    long start = 1;
    short photographer = 0;
    short card = 0;
    if (record->imageNumNewNumberMode == 2) {
        if (prefs->copyImagePref.doPrompt1) {
            // The window takes the digit limit by reference and may correct it, hence a variable
            // rather than a constant.
            short digits = 1;
            if (GetPhotographerIDWindow(photographer, digits) != kOkay)
                return kCancel;
        }
        if (prefs->copyImagePref.doPrompt2) {
            short digits = 2;
            if (GetPCCardNumberWindow(card, digits) != kOkay)
                return kCancel;
        }
        // Photographer 7 and card 42 give 70000 + 4200 = 74200. The last two digits start at 00;
        // an id that was not asked for counts as 0.
        if (prefs->copyImagePref.doPrompt1 || prefs->copyImagePref.doPrompt2)
            start = (long(photographer) * 10000 + long(card) * 100) % kStartValueModulus;
    }
    if (record->type == 4 || record->type == 5)
        return kOK;

    CStr255_AC name(getBaseNameNew(record));
    OSType result = kOK;
    // An empty name cannot be taken without asking, so it falls through to the kinds below even
    // when prompting is off.
    if (prefs->doNotPromptForSittingFolderCreation && !name.IsEmpty()) {
        // taken as it is
    } else if (record->type == 6 || record->type == 7) {
        char stamp[80];
        // Fourteen digits from year down to second, so names made this way sort by time. The start
        // value returns to 1, dropping a number made from the ids.
        getStdCDateTime(stamp, "%Y%m%d%H%M%S");
        name = CStr255_AC(stamp);
        start = 1;
    } else if (record->type == 8) {
        name = CStr255_AC();
        start = 1;
    } else {
        result = AskForBaseName(name, start);
    }
    // Stored whatever the answer was, and the camera gets the number too; only the returned code
    // tells the caller that the operator cancelled.
    fBaseName = name;
    fStartValue = start;
    if (TSittingCamera* camera = getCurrentSittingCamera())
        camera->SetStartValue(fStartValue);
    return result;
}

// ---- The application's sitting folders ----------------------------------------

void setSittingFolderMakers(SittingFolderMaker folder, SittingSubFoldersMaker subFolders)
{
    gSittingFolderMaker = folder;
    gSittingSubFoldersMaker = subFolders;
}

// ---- Factory -----------------------------------------------------------------

TStartSittingHandler* createStartSittingHandler()
{
    return new TCustomServerCopyHandler;
}

// The virtual destructor makes this work for both kinds of handler through the base pointer.
void deleteStartSittingHandler(TStartSittingHandler* handler)
{
    delete handler;
}

// ---- The id window ------------------------------------------------------------

OSType GetStartSittingIDWindow(short& value, short& maximum, CStr255_AC prompt)
{
    TWindow* window = MakeSittingWindow(kStartSittingIDWindowID, "start-sitting handler");
    if (!window)
        return kCancel;
    // Corrected in the caller's variable before it is used, so the field's limit, the note under
    // it and the caller agree.
    if (maximum > 3 || maximum < 1)
        maximum = 1;
    if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("num1"))))
        field->SetMaxLength(maximum);
    SetPanelText(window, MakeOSType("txt1"), prompt.IsEmpty() ? CStr255_AC("Please Enter Your ID Number") : prompt);
    char note[64];
    std::snprintf(note, sizeof note, "Note: Maximum of %i Digit(s).", int(maximum));
    SetPanelText(window, MakeOSType("txt2"), CStr255_AC(note));
    const OSType answer = window->PoseModally();
    // `value` is written only on 'okay', and before the window closes; after a cancel the caller
    // keeps its old number.
    if (answer == kOkay)
        value = short(GetPanelValue(window, MakeOSType("num1"), value));
    window->Close();
    return answer;
}

OSType GetPhotographerIDWindow(short& value, short& maximum)
{
    return GetStartSittingIDWindow(value, maximum, CStr255_AC("Please Enter Your Photographer ID:"));
}

OSType GetPCCardNumberWindow(short& value, short& maximum)
{
    return GetStartSittingIDWindow(value, maximum, CStr255_AC("Please Enter The PC-Card ID:"));
}
