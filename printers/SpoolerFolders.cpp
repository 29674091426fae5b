/*
 * Keeps the spooler's folder tree usable, clears out abandoned temporary jobs and starts the
 * spooler application. Validation checks the stored folder first; if that is gone and an alias
 * finds it elsewhere, the new place goes into the shared print-server preferences and the
 * sub-folders are made there. The clean-up then reads those preferences to find the print-jobs
 * folders, so it has to run last. Writers and clean-up meet only through flock: a writer holds a
 * shared lock, and a file is deleted only under an exclusive one. Starting the application is a
 * separate path, with two run-wide flags that mute repeated messages.
 */
#include "printers/SpoolerFolders.h"

#include "printers/PrintServerPrefs.h"

#include "foundation/CompanionApps.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Messages.h"

#include "base/MacErrors.h"
#include "files/Files.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Companions.h"
#include "system/Log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool gDontWarnAgain = false;

namespace {

constexpr short kFolderCreationMessages = 4104;
constexpr OSType kSpoolerSignature = 0x51564962; // 'QVIb'
constexpr const char* kSpoolerBundleName = "Vorl-Processor Quintelo HX.app";

// The sub-folders of a spooler folder in the order they are made ("ƒ" is
// MacRoman 0xC4); the last one's id is not kept.
constexpr const char* kSubFolderNames[] = {
    "IMAGES FOLDER \xC4",         "PRINT JOBS FOLDER \xC4", "FINISHED JOBS FOLDER \xC4",
    "UNKNOWN JOBS FOLDER \xC4",   "DATABASE FOLDER \xC4",   "VORL GRAPHICS FOLDER \xC4",
};
// The first five names line up by position with the id array in createImageAndJobFolders; changing
// the order of the names would store ids under the wrong preference fields.
constexpr std::size_t kKeptSubFolders = 5;

// Creates `name` inside (vRefNum, dirID) when it is missing. `created`
// receives the new folder's id; `existing` is true when the name was there
// (or could not be checked for another reason) and nothing was made.
OSErr MakeSubFolder(short vRefNum, long dirID, const char* name, SInt32& created, bool& existing)
{
    FSSpec item {};
    OSErr err = FSMakeFSSpec(vRefNum, static_cast<SInt32>(dirID), CStr255_AC(name).Data(), &item);
    // Only fnfErr means the name is free, and the File Manager still fills in the spec then, so it
    // can be passed to the creation below.
    existing = err != fnfErr;
    if (existing)
        return err;
    err = FSpDirCreate(&item, smSystemScript, &created);
    checkFileError(err);
    // The name was free a moment ago, so a duplicate here means that something else made it
    // between the check and the creation.
    if (err == dupFNErr)
        DisplayNormalMessage(kFolderCreationMessages, 7);
    else if (err != noErr)
        DisplayNormalMessage(kFolderCreationMessages, 8);
    return err;
}

// Goes through all the names even after a failure, so one bad folder does not stop the others; the
// result is the code of the last name alone. With a null keptIDs the folders are made and no id is
// reported.
short MakeSubFolders(short vRefNum, long dirID, SInt32* keptIDs)
{
    OSErr last = noErr;
    for (std::size_t i = 0; i < std::size(kSubFolderNames); ++i) {
        SInt32 created = 0;
        bool existing = false;
        last = MakeSubFolder(vRefNum, dirID, kSubFolderNames[i], created, existing);
        if (!keptIDs || i >= kKeptSubFolders)
            continue;
        // A folder that was already there brings no id from the creation, so it is looked up by
        // name. When the creation fails, neither branch runs and the entry keeps the value the
        // caller put in.
        if (existing)
            keptIDs[i] = static_cast<SInt32>(FindFolderByName(vRefNum, dirID, CStr255_AC(kSubFolderNames[i])));
        else if (last == noErr)
            keptIDs[i] = created;
    }
    return last;
}

void ShowSpoolerMemoryWarning()
{
    if (gDontWarnAgain)
        return;
    TWindow* window = nullptr;
    // A window that cannot be built is logged and otherwise ignored, so the failed launch does not
    // also throw at the caller.
    try {
        window = NewTemplateWindow(kSpoolerMemoryWarningWindowID, nullptr);
    } catch (...) {
        NSLog("LaunchSpoolerApp: the memory warning window %d cannot be made", kSpoolerMemoryWarningWindowID);
        return;
    }
    window->PoseModally();
    // The box is read after the modal loop and before Close, while the window's views can still be
    // searched. A window without the box leaves the flag as it was.
    if (auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("warn"))))
        gDontWarnAgain = box->IsOn();
    window->Close();
}

constexpr const char kTemporaryJobName[] = ".TempFile";
constexpr int kLastTemporaryJobNumber = 98;
// HoldTemporaryJob opens a file that must already exist, so a new job is unlocked for a moment.
// This age limit keeps the clean-up away from it during that gap.
constexpr std::time_t kStaleTemporaryJobSeconds = 60;

} // namespace

// Works from the ids in the preferences. The first spooler's print-jobs folder has a stored id;
// the second has none, so its folder is looked up by name each time. A second spooler id of 0
// counts as not set.
void removeStaleTemporaryJobsOfSpoolers()
{
    const tPrintServerPrefs* p = getMyPrintServerPrefs();
    if (IsExistingDirectory(p->jobsVRefNum, p->jobsDirID))
        RemoveStaleTemporaryJobs(p->jobsVRefNum, p->jobsDirID);
    if (p->spooler2DirID != 0 && IsExistingDirectory(p->spooler2VRefNum, p->spooler2DirID)) {
        const long jobs = FindFolderByName(p->spooler2VRefNum, p->spooler2DirID, CStr255_AC("PRINT JOBS FOLDER \xC4"));
        if (jobs != kUnsetDirID)
            RemoveStaleTemporaryJobs(p->spooler2VRefNum, jobs);
    }
}

// Accepts just the names a writer may use: ".TempFile", ".TempFile7" and ".TempFile98" pass, while
// ".TempFile0", ".TempFile07", ".TempFile99" and ".TempFile7a" do not. Since a match leads to
// deletion, the test is strict.
bool IsTemporaryJobName(const std::string& diskName)
{
    // sizeof counts the closing zero byte, so the base is 9 characters long.
    const std::size_t base = sizeof kTemporaryJobName - 1;
    if (diskName.compare(0, base, kTemporaryJobName) != 0)
        return false;
    const std::string number = diskName.substr(base);
    if (number.empty())
        return true;
    // With at most two characters, all checked to be digits below, std::stoi can neither overflow
    // nor throw.
    if (number.size() > 2 || number[0] == '0')
        return false;
    for (char c : number)
        if (c < '0' || c > '9')
            return false;
    return std::stoi(number) <= kLastTemporaryJobNumber;
}

// The lock belongs to the open descriptor, so closing it, or the end of the process, releases the
// file. The lock is shared: several holders can coexist, and each one alone makes the exclusive
// attempt in RemoveStaleTemporaryJobs fail.
int HoldTemporaryJob(const std::string& path)
{
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and with it the
    // lock. O_NOFOLLOW refuses a symbolic link in place of the job.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    int locked;
    // A signal can interrupt the wait for the lock; that is no failure, so the call is repeated.
    while ((locked = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int RemoveStaleTemporaryJobs(short vRefNum, long dirID)
{
    FSSpec folder {};
    std::string path;
    if (GetFolderFSSpec(vRefNum, dirID, &folder) != noErr || FSSpecToPath(folder, path) != noErr)
        return 0;
    // The names are collected before anything is deleted, because removing entries while readdir
    // walks the folder can disturb the walk. A folder that cannot be opened gives an empty list
    // and the answer 0.
    std::vector<std::string> candidates;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (IsTemporaryJobName(entry->d_name))
                candidates.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& name : candidates) {
        const std::string item = path + "/" + name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is not a regular file and is
        // skipped. A file changed 45 seconds ago stays, one changed 60 seconds ago may go, and a
        // date in the future gives a negative age and stays too.
        if (::lstat(item.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < kStaleTemporaryJobSeconds)
            continue;
        // A writer holds its file while it works on it; only a file nobody
        // holds is left over.
        const int fd = ::open(item.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // LOCK_NB makes a held file fail at once instead of waiting for its writer. The deletion
        // happens while the exclusive lock is still held, so no writer can obtain its own lock in
        // between.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            FSSpec job {};
            const OSErr error = PathToFSSpec(item, &job);
            if (error == noErr && FSpDelete(&job) == noErr)
                ++removed;
            else
                NSLog("validateSpoolerFolder: the left-over job %s could not be removed", item.c_str());
        }
        ::close(fd);
    }
    if (removed > 0)
        NSLog("validateSpoolerFolder: %d left-over temporary job(s) removed from %s", removed, path.c_str());
    return removed;
}

short createImageAndJobFolders()
{
    tPrintServerPrefs* p = getMyPrintServerPrefs();
    // Seeded with the present ids, so a folder that could not be created gets its old id written
    // back below.
    SInt32 ids[kKeptSubFolders] = { p->imagesDirID, p->jobsDirID, p->finishedJobsDirID, p->unknownJobsDirID,
                                    p->databaseDirID };
    const short result = MakeSubFolders(p->spoolerVRefNum, p->spoolerDirID, ids);
    p->imagesDirID = ids[0];
    p->jobsDirID = ids[1];
    p->finishedJobsDirID = ids[2];
    p->unknownJobsDirID = ids[3];
    p->databaseDirID = ids[4];
    p->imagesVRefNum = p->jobsVRefNum = p->finishedJobsVRefNum = p->unknownJobsVRefNum = p->databaseVRefNum
        = p->spoolerVRefNum;
    return result;
}

short createImageAndJobFolders2()
{
    const tPrintServerPrefs* p = getMyPrintServerPrefs();
    return MakeSubFolders(p->spooler2VRefNum, p->spooler2DirID, nullptr);
}

long FindFolderByName(short vRefNum, long dirID, CStr255_AC name)
{
    return FindFolderByNameCocoa(vRefNum, dirID, name);
}

long FindFolderByNameCocoa(short vRefNum, long dirID, CStr255_AC name)
{
    // Takes a detour over the disk path: volume and id become a path, the name is appended in
    // UTF-8 (the MacRoman "ƒ" needs two bytes there), and the result is turned back into a spec. A
    // failure at either conversion answers kUnsetDirID.
    FSSpec folder {};
    std::string path;
    if (GetFolderFSSpec(vRefNum, dirID, &folder) != noErr || FSSpecToPath(folder, path) != noErr)
        return kUnsetDirID;
    FSSpec item {};
    if (PathToFSSpec(path + "/" + name.ToUtf8(), &item) != noErr)
        return kUnsetDirID;
    return GetFolderDirID(item);
}

bool validateSpoolerFolder()
{
    tPrintServerPrefs* p = getMyPrintServerPrefs();
    if (IsExistingDirectory(p->spoolerVRefNum, p->spoolerDirID)) {
        removeStaleTemporaryJobsOfSpoolers();
        return true;
    }
    // The alias search works on a local copy, so when it fails the preferences keep their old
    // values.
    FSSpec folder { p->spoolerFolderSpec.vRefNum, p->spoolerFolderSpec.parID, {} };
    std::memcpy(folder.name, p->spoolerFolderSpec.name.Data(), sizeof folder.name);
    if (!validateIfAliasHandle(&folder, kSpoolerFolderAliasID))
        return false;
    // Volume and id must be stored before the next call, which reads them from the preferences to
    // know where to make the sub-folders.
    p->spoolerVRefNum = folder.vRefNum;
    p->spoolerDirID = static_cast<SInt32>(GetFolderDirID(folder));
    createImageAndJobFolders();
    removeStaleTemporaryJobsOfSpoolers();
    return true;
}

namespace {

// A spooler that is not installed is reported once per run for the starts
// after each job; every attempt is logged.
bool gToldSpoolerMissing = false;

} // namespace

void BringUpSpooler()
{
    // Any code but noErr is taken as "not running" and leads to the question.
    if (MyBringApplicationToFront(MakeOSType("QVIb"), MakeOSType("APPL")) == noErr)
        return;
    if (MacAppAlert(kStartSpoolerAlertID, nullptr, 2) == 1)
        LaunchSpoolerApp(false);
}

// Checks the setting and a running copy first, then starts the bundle and sorts the error: memory,
// not installed, or anything else. Each failure is logged before a message is chosen, so muted
// ones leave a trace as well.
void LaunchSpoolerApp(bool onlyIfAutoLaunch)
{
    if (onlyIfAutoLaunch && getMyPrintServerPrefs()->autoLaunchSpoolerApp == 0)
        return;
    if (isAppRunning(kSpoolerSignature) > 0)
        return;
    // Only the registry's spooler in the application folder is started: no
    // other volume is searched for a program with the spooler's signature, so
    // nothing on a card or stick is ever run.
    const std::vector<const CompanionApp*> registered = FindCompanionsBySignature(kSpoolerSignature);
    // The first registered companion gives the bundle name; the built-in name serves only when the
    // registry has no entry for the signature.
    const std::string bundle = registered.empty() ? std::string(kSpoolerBundleName) : registered.front()->name + ".app";
    FSSpec app {};
    // The result is not looked at here; the branches below go by the code of the launch.
    FSMakeFSSpec(appvRefNum, static_cast<SInt32>(appDirID), CStr255_AC::FromUtf8(bundle).Data(), &app);
    const OSErr err = LaunchApplicationByFSSpec(app, false, false);
    if (err == noErr)
        return;
    NSLog("LaunchSpoolerApp: the spooler application %s could not be started (error %d); the jobs stay in the "
          "spooler folder", bundle.c_str(), int(err));
    if (err == memFullErr) {
        DisplayNormalMessage(CStr255_AC::FromUtf8("Not enough Memory Available to Start Application\u2026").Data());
        ShowSpoolerMemoryWarning();
        return;
    }
    if (err == fnfErr || err == resNotFound) {
        // Only automatic starts are muted. A start the operator asked for always reports, and also
        // sets the flag, so later automatic ones stay quiet.
        if (onlyIfAutoLaunch && gToldSpoolerMissing)
            return;
        gToldSpoolerMissing = true;
        std::string name = bundle;
        // "Vorl-Processor Quintelo HX.app" becomes "Vorl-Processor Quintelo HX"; a bundle called
        // just ".app" is left alone, so the name never ends up empty.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
            name.resize(name.size() - 4);
        // A message holds 255 bytes: the text is kept short enough to arrive
        // whole, and a name too long for it is left out.
        const std::string advice = " is not installed; print jobs wait in the spooler folder until it runs. If another "
                                   "program prints them, switch off \"Start the spooler after a job is written\" in "
                                   "the preferences under \"Vorl-Processor\".";
        std::string text = "The spooler \"" + name + "\"" + advice;
        // Converting there and back shows whether the text was cut or changed. The fixed part
        // takes 214 bytes, so the built-in name of 26 gives 240 and fits, while a name over 41
        // bytes is dropped.
        if (CStr255_AC::FromUtf8(text).ToUtf8() != text)
            text = "The spooler" + advice;
        DisplayNormalMessage(CStr255_AC::FromUtf8(text).Data());
        return;
    }
    // Other errors are told at every attempt, automatic or not; no flag mutes them.
    CStr255_AC number;
    NumToString(err, number);
    CStr255_AC text = CStr255_AC::FromUtf8("Could not Start Spooler App because an Error occurred   ");
    DisplayNormalMessage(text.Data(), number.Data());
}

void ResetSpoolerMissingReportForTesting()
{
    gToldSpoolerMissing = false;
}
