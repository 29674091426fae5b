// The application's sitting-folder creation and the date and time texts
// that name sitting folders.

#include "app/Vorl2000Application.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "prefs/PanelControls.h"
#include "sittings/CustomFolderNames.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/SittingStartWindows.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/Backups.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacDates.h"
#include "base/MacException_AC.h"
#include "base/PathComponent.h"
#include "files/CFSSpec_AC.h"
#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "files/MacNames.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Distinct from noErr, so that DoFinalStep copies nothing after a cancel.
constexpr short kCancelled = -99;
constexpr short kFolderMessages = 4104;
constexpr short kFolderExistsAlert = 1005;
constexpr short kUseExistingFolderAnswer = 1; // alert 1005: put the sitting into the existing folder
constexpr short kOtherNameAnswer = 2;         // alert 1005: ask for another name
constexpr short kChooseSittingFolderPrompt = 25;
constexpr short kChooseExistingFolderPrompt = 12;
constexpr OSType kCancel = MakeOSType("canc");
constexpr OSType kUseExisting = MakeOSType("rsme");
const char kTempFolderName[] = "VORL TEMP FOLDER";
const char kFolderCategory[] = "Vorl1000 Folder";

// A name typed or proposed for a sitting folder names exactly one folder
// inside the main images folder: '/' is an ordinary character of a folder
// name (':' on the disk), while ':' would make a path of it, and "." and
// ".." name no new folder.
bool IsOneFolderName(const CStr255_AC& name)
{
    return name.Bytes().find(':') == std::string_view::npos && IsOnePathComponent(MacNameToDiskName(name.Bytes()));
}

enum class Lookup { free, folder, file, failed };

// The name inside the main images folder; `err` is the look-up's code.
Lookup LookUpInMainFolder(const CStr255_AC& name, FSSpec& item, OSErr& err)
{
    const tSittingDirectoryStruct* dirs = getMySittingDirectoryPrefs();
    err = FSMakeFSSpec(dirs->mainVRefNum, dirs->mainDirID, name, &item);
    // Not found is the good case here: the File Manager still fills in the item, and
    // MakeOrTakeSittingFolder creates the folder from it. Every other error, such as a missing
    // main folder, counts as failed.
    if (err == fnfErr)
        return Lookup::free;
    if (err != noErr)
        return Lookup::failed;
    DInfo info {};
    // Folder information can be read for folders only, so an item that exists but refuses it is
    // taken for a file.
    return FSpGetDInfo(&item, &info) == noErr ? Lookup::folder : Lookup::file;
}

// Passes on the global sittingFSSpec, so that record must be complete before the call. Without an
// input handler nothing happens.
void HandToInputHandler()
{
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->SetStartSittingFSSpec(sittingFSSpec);
}

// A folder chosen by the operator, starting at the main images folder,
// becomes the sitting folder; false when the operator cancelled.
bool ChooseSittingFolder(short prompt)
{
    const tSittingDirectoryStruct* dirs = getMySittingDirectoryPrefs();
    // Local copies, because the dialog takes them as its starting point and they are read
    // afterwards as the chosen folder; the preferences keep the main images folder.
    short vRefNum = dirs->mainVRefNum;
    long dirID = dirs->mainDirID;
    FSSpec chosen {};
    if (!myChooseFolder(chosen, vRefNum, dirID, true, prompt))
        return false;
    // In a finished sittingFSSpec, parID is the sitting folder's own directory ID, not its
    // parent's. The name starts empty so that the look-up below goes by the ID alone, and is
    // filled in from its result.
    sittingFSSpec = FSSpec { vRefNum, static_cast<SInt32>(dirID), {} };
    const CStr31_AC name(getFolderName(CFSSpec_AC(sittingFSSpec)));
    // The extra byte is the length byte at the front of a Pascal string.
    std::memcpy(sittingFSSpec.name, name.Data(), name.Length() + 1u);
    HandToInputHandler();
    return true;
}

// Window 1017 asks for the folder's name until the operator gives a usable
// one, uses an existing folder ('rsme') or cancels. `name` comes back as
// typed; the answer is 'ok  ', 'rsme' or 'canc'.
OSType AskForFolderName(CStr255_AC& name)
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kCreateSittingFolderWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        // A window that cannot be made counts as a cancel, so CreateCustomFolder ends without
        // making a folder.
        NSLog("CreateCustomFolder: window %d cannot be made (%s)", int(kCreateSittingFolderWindowID), e.what());
        return kCancel;
    }
    SetPanelText(window, MakeOSType("ctnm"), name);
    OSType answer = kCancel;
    // Each way out is a break, not a return, so that the window is closed once below. A refused
    // name goes round again with the same window still open.
    for (;;) {
        answer = window->PoseModally();
        if (answer == kCancel || answer == kUseExisting)
            break;
        if (answer == kNoIdentifier) { // closed without a button
            answer = kCancel;
            break;
        }
        GetPanelText(window, MakeOSType("ctnm"), name);
        if (name.IsEmpty()) {
            DisplayNormalMessage("Please enter a folder name\xC9");
            continue;
        }
        if (!IsOneFolderName(name)) {
            DisplayNormalMessage("This name cannot be used for a folder. Please enter another folder name\xC9");
            continue;
        }
        const tSittingDirectoryStruct* dirs = getMySittingDirectoryPrefs();
        NSLog("CreateCustomFolder - vRefNum = %d\n", int(dirs->mainVRefNum));
        FSSpec item {};
        OSErr err = noErr;
        const Lookup found = LookUpInMainFolder(name, item, err);
        // Provisional: this record describes the name within the main folder, so its parID is the
        // parent's. MakeOrTakeSittingFolder looks the name up again and, on success, puts in the
        // folder's own ID.
        sittingFSSpec = item;
        if (found == Lookup::free)
            break;
        if (found == Lookup::failed) {
            DisplayNormalMessage("Bad error");
            answer = kCancel;
            break;
        }
        // Only answer 1 accepts the existing item; any other answer poses the window again for
        // another name.
        if (MacAppAlert(kFolderExistsAlert, nullptr, kOtherNameAnswer) == kUseExistingFolderAnswer)
            break;
    }
    window->Close();
    return answer;
}

// The first of "<name>_2", "<name>_3" ... that is free inside the main
// images folder (the name shortened to leave room for the number: folder
// names hold at most 31 characters); empty when none is.
CStr255_AC FreeFolderNameLike(const CStr255_AC& name)
{
    // Tries the suffixes _2 to _999 in turn and stops at the first name that is free.
    for (int number = 2; number < 1000; ++number) {
        const std::string suffix = "_" + std::to_string(number);
        std::string base(name.Bytes());
        // The cut depends on the suffix: a name of 30 characters is shortened to 29 for "_2" but
        // to 28 for "_10", giving 31 in both cases.
        if (base.size() + suffix.size() > CStr31_AC::kMaxLength)
            base.resize(CStr31_AC::kMaxLength - suffix.size());
        const CStr255_AC candidate((base + suffix).c_str());
        if (!IsOneFolderName(candidate))
            return CStr255_AC();
        FSSpec item {};
        OSErr err = noErr;
        const Lookup found = LookUpInMainFolder(candidate, item, err);
        if (found == Lookup::free)
            return candidate;
        // A failed look-up ends the search. The empty result makes CreateCustomFolder ask the
        // operator instead.
        if (found == Lookup::failed)
            return CStr255_AC();
    }
    return CStr255_AC();
}

// Makes the folder `name` inside the main images folder, or takes the
// folder of that name that is there, as the sitting folder.
short MakeOrTakeSittingFolder(const CStr255_AC& name)
{
    const tSittingDirectoryStruct* dirs = getMySittingDirectoryPrefs();
    FSSpec item {};
    OSErr err = noErr;
    // Looked up afresh, because the name may come from the window, from FreeFolderNameLike or from
    // the clock, and the item is needed here for creating the folder.
    const Lookup found = LookUpInMainFolder(name, item, err);
    short status = noErr;
    if (found == Lookup::free) {
        SInt32 newDirID = 0;
        status = FSpDirCreate(&item, smSystemScript, &newDirID);
        if (status == noErr) {
            // The new directory's ID goes into parID, in keeping with the record's use elsewhere;
            // the item itself still carries the main folder's ID.
            sittingFSSpec = FSSpec { dirs->mainVRefNum, newDirID, {} };
            std::memcpy(sittingFSSpec.name, item.name, item.name[0] + 1u);
            std::string path;
            if (FSSpecToPath(item, path) == noErr)
                setPermissionFolder(path.c_str(), 0777);
            SetFolderInfoString(dirs->mainVRefNum, dirs->mainDirID, name, CStr255_AC(kFolderCategory));
        } else if (status == dupFNErr) {
            DisplayNormalMessage(kFolderMessages, 7);
        } else {
            displayFileResultCode(status);
            DisplayNormalMessage(kFolderMessages, 8);
        }
    } else if (found == Lookup::file) {
        // A file of that name is no sitting folder.
        status = dupFNErr;
        DisplayNormalMessage(kFolderMessages, 7);
    } else if (found == Lookup::folder) {
        const FSSpec mainFolder { dirs->mainVRefNum, dirs->mainDirID, {} };
        // The look-up gave only the parent's ID and the name; the folder's own ID has to be found
        // separately, and -1 means that there is none.
        const long dirID = FindFolderParID(mainFolder, CStr31_AC(name));
        if (dirID == -1) {
            status = fnfErr;
        } else {
            sittingFSSpec = FSSpec { dirs->mainVRefNum, static_cast<SInt32>(dirID), {} };
            std::memcpy(sittingFSSpec.name, item.name, item.name[0] + 1u);
        }
    } else {
        status = err;
    }
    // Stands after all the branches so that a missing main folder is reported whether the look-up
    // or the creation ran into it.
    if (status == dirNFErr)
        DisplayNormalMessage(kFolderMessages, 13);
    HandToInputHandler();
    return status;
}

// The buffer holds 31 characters and the closing zero, which matches the longest CStr31_AC;
// snprintf cuts anything longer.
CStr31_AC Formatted(const char* format, int a, int b, int c)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return CStr31_AC(text);
}

} // namespace

// The order preference picks the route: 4 lets the operator choose a folder, 5 uses the temporary
// folder, 3 takes the custom name, and any other value builds a name from the clock. The result is
// noErr, kCancelled or an error code.
short TVorl2000Application::CreateCustomFolder()
{
    const short order = getMyStartSittingPrefs()->folderCreationStringOrder;
    if (order == 4)
        return ChooseSittingFolder(kChooseSittingFolderPrompt) ? short(noErr) : kCancelled;
    if (order == 5) {
        const short err = createNewFolder(CStr31_AC(kTempFolderName), appvRefNum, appDirID, &sittingFSSpec);
        // The ID decides, not the code: with a real ID the folder is used even if an error came
        // back, while -9999 with noErr is turned into fnfErr so that it cannot pass for success.
        if (sittingFSSpec.parID == -9999)
            return err != noErr ? err : short(fnfErr);
        HandToInputHandler();
        return noErr;
    }

    CStr255_AC name;
    if (order == 3) {
        name = CStr255_AC(getMyNewCustomFolderName());
        bool ask = true;
        // The question is skipped only for a name that is not empty and names a single folder;
        // otherwise the window opens with the name as its proposal.
        if (getMyStartSittingPrefs()->doNotPromptForSittingFolderCreation && !name.IsEmpty() && IsOneFolderName(name)) {
            FSSpec item {};
            OSErr err = noErr;
            Lookup found = LookUpInMainFolder(name, item, err);
            if (found == Lookup::folder) {
                // Without the question nobody chose that folder: the new
                // customer gets a folder of their own.
                const CStr255_AC free = FreeFolderNameLike(name);
                // If "Class" is there already, the name becomes "Class_2" and no question is
                // needed. With no free variant, found stays at folder and the operator is asked.
                if (!free.IsEmpty()) {
                    name = free;
                    found = Lookup::free;
                }
            }
            // A file of that name or a failed look-up also brings up the window.
            ask = found != Lookup::free;
        }
        if (ask) {
            const OSType answer = AskForFolderName(name);
            if (answer == kCancel)
                return kCancelled;
            if (answer == kUseExisting)
                return ChooseSittingFolder(kChooseExistingFolderPrompt) ? short(noErr) : kCancelled;
        }
    } else {
        BuildDateTimeString(name);
    }
    return MakeOrTakeSittingFolder(name);
}

// Pads month and day to two digits: 7 March 2024 gives "03-07-2024".
void TVorl2000Application::GetDateString(DateTimeRec* date, CStr31_AC& text)
{
    text = Formatted("%02d-%02d-%d", date->month, date->day, date->year);
}

void TVorl2000Application::GetTimeString(DateTimeRec* date, CStr31_AC& text)
{
    // Only hours above 12 are reduced: 13 gives "1;05;09 PM", noon stays 12 PM, and midnight is
    // written as 0 with AM. Semicolons separate the parts because a colon cannot stand in a folder
    // name.
    const int hour = date->hour > 12 ? date->hour - 12 : date->hour;
    text = Formatted("%d;%02d;%02d", hour, date->minute, date->second);
    text += date->hour < 12 ? " AM" : " PM";
}

void TVorl2000Application::BuildDateTimeString(CStr255_AC& name)
{
    DateTimeRec now {};
    GetTime(&now);
    // Kept in the object's fields, so that GetStartSittingFolderCreationStrings can later report
    // the very texts used in the folder's name.
    GetDateString(&now, fDateString);
    GetTimeString(&now, fTimeString);
    // Order 1 gives "03-07-2024-1;05;09 PMƒ"; any other order puts the time first.
    const bool dateFirst = getMyStartSittingPrefs()->folderCreationStringOrder == 1;
    name = CStr255_AC(dateFirst ? fDateString : fTimeString);
    name += "-";
    name += CStr255_AC(dateFirst ? fTimeString : fDateString).Bytes();
    name += "\xC4"; // ƒ
}

void TVorl2000Application::GetStartSittingFolderCreationStrings(CStr31_AC& date, CStr31_AC& time,
                                                                CStr255_AC& folderName, short mode)
{
    DateTimeRec now {};
    GetTime(&now);
    CStr31_AC clockDate;
    CStr31_AC clockTime;
    GetDateString(&now, clockDate);
    GetTimeString(&now, clockTime);
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (handler && handler->IsStartSitting()) {
        // During a sitting the kept texts win over the clock, which has moved on since the folder
        // was named; the clock only fills in for an empty one.
        date = fDateString.IsEmpty() ? clockDate : fDateString;
        time = fTimeString.IsEmpty() ? clockTime : fTimeString;
        folderName = getFolderName(CFSSpec_AC(FSSpec { sittingFSSpec.vRefNum, sittingFSSpec.parID, {} }));
    } else {
        date = clockDate;
        time = clockTime;
        folderName = CStr255_AC();
        if (handler) {
            TemplatePascalStr<64> volumeName;
            handler->GetFolderInfo(folderName, volumeName);
        }
    }
    // Modes 1 and 2 replace the date chosen above, whether or not a sitting is running.
    if (mode == 1 || mode == 2)
        date = CStr31_AC(getCurrentDateString(mode));
}

// ---- The barcode import's last step --------------------------------------------------------

short TVorl2000Application::DoFinalStep()
{
    FSSpec temp {};
    // Set beforehand, so that an ID still at -9999 after the call shows that there is no temporary
    // folder to copy from.
    temp.parID = -9999;
    createNewFolder(CStr31_AC(kTempFolderName), appvRefNum, appDirID, &temp);
    tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    const SInt16 order = prefs->folderCreationStringOrder;
    // CreateCustomFolder reads the order from the shared preferences, so it is set to 3 for this
    // one call to force the custom name. Both the normal path and the catch put the operator's
    // value back.
    prefs->folderCreationStringOrder = 3;
    short status = noErr;
    try {
        status = CreateCustomFolder();
    } catch (...) {
        prefs->folderCreationStringOrder = order;
        throw;
    }
    prefs->folderCreationStringOrder = order;
    if (status == noErr && temp.parID != -9999) {
        // Both records carry a folder's own ID and an empty name, which denotes the folder itself.
        // The returned status is that of the folder's creation, not of the copy.
        TCopyFilesCommand copy(FSSpec { temp.vRefNum, temp.parID, {} },
                               FSSpec { sittingFSSpec.vRefNum, sittingFSSpec.parID, {} });
        copy.DoIt();
    }
    return status;
}
