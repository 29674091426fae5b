/*
 * Starts, finds, raises and sends events to the applications that work beside this one. Signatures
 * and names are looked up in the companion registry, and whether a companion runs is asked afresh
 * each time; a launch then either uses the running copy or starts the bundle or its executable.
 * The image editor is remembered differently, as an alias file in a folder of its own that is
 * resolved on every use. The senders of open-documents events turn the file into a path first, so
 * a document that cannot be found stops them before anything is launched or raised.
 */
#include "foundation/CompanionApps.h"

#include "foundation/AppFolders.h"
#include "foundation/AppleScripts.h"
#include "foundation/FileDeletion.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Messages.h"
#include "foundation/StringUtilities.h"
#include "foundation/VorlRunning.h"

#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "base/MacRoman.h"
#include "base/Ticks.h"
#include "files/Aliases.h"
#include "files/Catalog.h"
#include "files/AppleDouble.h"
#include "files/ResourceFork.h"
#include "files/Sidecar.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/SysBeep.h"
#include "system/Workspace.h"

#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr OSType kOwnSignature = MakeOSType("ZARe");
constexpr OSType kApplicationType = MakeOSType("APPL");
constexpr OSType kUnknownCreator = MakeOSType("????");

// A running process of the list: a companion, or this application (null).
struct FoundProcess {
    const CompanionApp* app { nullptr };
    long pid { 0 };
};

// The first running process of `type` with the signature `creator`.
bool findProcess(OSType creator, OSType type, FoundProcess& found)
{
    // Only applications are ever found: any other type is answered with false before the signature
    // is looked at.
    if (type != kApplicationType)
        return false;
    // This process is not looked up in the registry. Its null `app` tells callers that there is no
    // companion to send an event to.
    if (creator == kOwnSignature) {
        found = FoundProcess { nullptr, static_cast<long>(::getpid()) };
        return true;
    }
    for (const CompanionApp* app : FindCompanionsBySignature(creator)) {
        const long pid = CompanionProcessID(*app);
        // A pid of 0 or less counts as not running, and the search goes on with the next companion
        // of the same signature.
        if (pid > 0) {
            found = FoundProcess { app, pid };
            return true;
        }
    }
    return false;
}

// Whether `name` (length-prefixed MacRoman) is the UTF-8 name `candidate`,
// letter case ignored.
bool sameName(const unsigned char* name, const std::string& candidate)
{
    // The UTF-8 name is converted to length-prefixed MacRoman first, so that both sides are
    // compared in the same form.
    return pstrcomp2(name, CStr255_AC::FromUtf8(candidate).Data());
}

bool isOwnName(const unsigned char* name)
{
    const std::string own = GetBundleInfoString("CFBundleName");
    // An empty bundle name is refused, or else an empty `name` would be taken for this
    // application.
    return !own.empty() && sameName(name, own);
}

// The first running companion going by `name`.
const CompanionApp* findRunningByName(const unsigned char* name)
{
    for (const CompanionApp& app : GetCompanionApps()) {
        // The registry name and the process names count alike. Whether the companion runs is asked
        // only once a name fits, and a match that does not run lets the search continue.
        bool named = sameName(name, app.name);
        for (const std::string& other : app.processNames)
            named = named || sameName(name, other);
        if (named && IsCompanionRunning(app))
            return &app;
    }
    return nullptr;
}

void raiseOwnFrontWindow()
{
    const std::vector<TWindow*> windows = GetWindowList();
    // The first shown window in the list's order is selected and the rest are left alone; with
    // none shown nothing happens.
    for (TWindow* window : windows) {
        if (window->IsShown()) {
            window->Select();
            return;
        }
    }
}

OSErr activate(const CompanionApp& app)
{
    // No reply is waited for, so noErr says that the event was sent, not that the application came
    // forward.
    return SendAppleEventToCompanion(app, MakeOSType("misc"), MakeOSType("actv"), PlistValue::Dictionary(), false, 0);
}

std::string lastComponent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A path without a slash is its own last component; one that ends in a slash gives an empty
    // name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program of an application: a bundle's executable inside it, or the
// executable file itself.
std::string executableOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // The executable is expected to bear the bundle's name without its ending:
        // "/Apps/Vorl-Browser.app" gives "/Apps/Vorl-Browser.app/Vorl-Browser". A directory
        // without that ending keeps its full name for the executable.
        std::string name = lastComponent(path);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
            name.resize(name.size() - 4);
        return path + "/" + name;
    }
    return path;
}

// `fileNotFoundFor192` decides how resNotFound (-192) is worded: as a missing file when set,
// otherwise as a general error with its number.
void showLaunchError(OSErr result, bool fileNotFoundFor192)
{
    switch (result) {
    case memFullErr:
        DisplayNormalMessage(CStr255_AC::FromUtf8("Not enough Memory Available to Start Application…").Data());
        return;
    case fnfErr:
        DisplayNormalMessage(CStr255_AC::FromUtf8("Could not launch Application because file not found…").Data());
        return;
    case resNotFound:
        if (fileNotFoundFor192) {
            DisplayNormalMessage(CStr255_AC::FromUtf8("Could not launch Application because file not found…").Data());
            return;
        }
        break;
    default:
        break;
    }
    CStr255_AC number;
    NumToString(result, number);
    DisplayNormalMessage(CStr255_AC("Could not launch Application because an Error occurred   ").Data(), number.Data());
}

// A bundle of the application folder (appvRefNum, appDirID).
FSSpec applicationFolderItem(const std::string& bundleName)
{
    FSSpec app {};
    // FSMakeFSSpec fills in the spec even for a bundle that is absent (fnfErr), so its absence
    // shows only later, when the spec is turned into a path or launched.
    FSMakeFSSpec(appvRefNum, static_cast<SInt32>(appDirID), CStr255_AC::FromUtf8(bundleName).Data(), &app);
    return app;
}

} // namespace

// Launches the item unless a companion of that name already runs. The error is returned whether or
// not `showMessages` has it shown as well. With `show` false a running copy is left where it is.
short LaunchApplicationByFSSpec(FSSpec app, bool showMessages, bool show)
{
    // An application whose folder cannot be found is a file not found.
    std::string path;
    const OSErr pathResult = FSSpecToPath(app, path);
    OSErr result = fnfErr;
    // fnfErr is let through because the companion is looked up by the path's last component alone:
    // one that already runs serves even if its bundle is not found at this place. Other path
    // errors end as the fnfErr set above.
    if (pathResult == noErr || pathResult == fnfErr) {
        struct stat st {};
        const CompanionApp* companion = FindCompanionByName(lastComponent(path));
        if (companion && IsCompanionRunning(*companion)) {
            // Already open: the running process serves, as the launcher's does.
            if (show)
                activate(*companion);
            // A failed activate event is not reported, since the application does run and nothing
            // had to be started.
            result = noErr;
        } else if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            result = StartApplicationExecutable(path, {});
        } else {
            // Directories come here, and so do paths that stat cannot examine; the bundle
            // launcher's error then becomes the result. Only an existing item that is no directory
            // is started directly as a program.
            result = LaunchApplicationBundle(path, !show);
        }
    }
    // -49 is returned but never shown, in step with sendOpenFileAppleEventToAppWithAppFSSpec,
    // which carries on after it.
    if (showMessages && result != noErr && result != -49)
        showLaunchError(result, true);
    return result;
}

short LaunchApplication(unsigned long creator)
{
    const OSType signature = static_cast<OSType>(creator);
    // noErr here means that nothing had to be started; the running application is not brought
    // forward.
    if (signature == kOwnSignature || isAppRunning(creator) > 0)
        return noErr;
    // Only the registry's application of that signature in the application
    // folder is started: no other volume is searched, so a program of that
    // name on a card or stick is never run.
    OSErr result = fnfErr;
    for (const CompanionApp* app : FindCompanionsBySignature(signature)) {
        result = LaunchApplicationByFSSpec(applicationFolderItem(app->name + ".app"), false, true);
        // Companions can share a signature, so the next one is tried when the last was not found.
        // Any other outcome, success or error, ends the search and is the one returned.
        if (result != fnfErr)
            break;
    }
    // A signature that the registry does not know never enters the loop, so it keeps fnfErr and is
    // shown as a missing file.
    if (result != noErr) {
        NSLog("LaunchApplication '%s' failed: %d", OSTypeToText(signature).c_str(), result);
        showLaunchError(result, false);
    }
    return result;
}

// Translates the type into a bundle and a signature, then starts that bundle from the application
// folder unless the signature is already running. Errors are logged and returned, not shown, so
// telling the operator is up to the caller.
OSErr LaunchVorlRelatedApp(eVorlRelatedAppType type)
{
    const char* bundle = nullptr;
    OSType signature = 0;
    switch (type) {
    case kVorlCameraForNikonApp:
    case kVorlCameraForNikonApp2:
        bundle = "Vorl-CameraForNikon.app";
        signature = MakeOSType("QVIc");
        break;
    case kVorlCameraForCanonApp:
    case kVorlCameraForCanonApp2:
        bundle = "Vorl-CameraForCanon.app";
        // Both camera bundles go by 'QVIc', so while either one is counted as running under it, a
        // request for the other ends with noErr and starts nothing.
        signature = MakeOSType("QVIc");
        break;
    case kVorlPointOfSaleApp:
        bundle = "TillwoX.app";
        signature = MakeOSType("FB3a");
        break;
    }
    // `bundle` is still null only for a value that matches none of the cases, such as a number
    // cast to the type.
    if (!bundle) {
        NSLog("LaunchVorlRelatedApp: %d names no application", static_cast<int>(type));
        return paramErr;
    }
    if (isAppRunning(signature) > 0)
        return noErr;
    const std::string own = GetApplicationFolderPath();
    const std::string target = own + "/" + bundle;
    NSLog("LaunchVorlRelatedApp: application folder [%s], launching [%s]", own.c_str(), target.c_str());
    const OSErr result = LaunchApplicationBundle(target, false);
    NSLog("LaunchVorlRelatedApp: result %d", result);
    return result;
}

OSErr LaunchVorlCameraForCanon()
{
    return LaunchVorlRelatedApp(kVorlCameraForCanonApp);
}

// A failure is shown to the operator, but a copy that already runs is not brought forward.
short launchFlashWriterApp()
{
    return LaunchApplicationByFSSpec(applicationFolderItem("Vorl-FlashWriter.app"), true, false);
}

short LaunchBrowserApp()
{
    return LaunchApplicationByFSSpec(applicationFolderItem("Vorl-Browser.app"), true, true);
}

// Shows no message on failure, so the returned error is the caller's only sign of it.
short LaunchHotFolderApp(bool show)
{
    return LaunchApplicationByFSSpec(applicationFolderItem("Vorl-HotFolder.app"), false, show);
}

short LaunchImageApp()
{
    return LaunchApplicationByFSSpec(applicationFolderItem("Kwelta_Image_test.app"), true, false);
}

// Answers a number rather than a flag; callers here test for more than 0. The signature 'ZARe'
// gives 1 at least, as this process itself runs, and 2 when isVorlRunning() holds. Other
// signatures give the number of bus names found for them, 0 when none runs.
short isAppRunning(unsigned long creator)
{
    const OSType signature = static_cast<OSType>(creator);
    if (signature == MakeOSType("ZARe"))
        return isVorlRunning() ? 2 : 1;
    return static_cast<short>(RunningCompanionBusNames(signature).size());
}

// The caller chooses only the event's id: the target 'barc' and the class 'ZARe' are fixed, and no
// reply is waited for.
short mySendDummyEvent(unsigned long id)
{
    return SendAppleEvent(MakeOSType("barc"), MakeOSType("ZARe"), static_cast<OSType>(id), PlistValue::Dictionary(), false, 0);
}

// `psn` may be null when only the presence matters. It is cleared before the search, so a failure
// leaves it all zero; on success the process id goes into the low half and the high half stays 0,
// for example 0 and 4321 for process 4321.
short MyFindProcessNew(unsigned long creator, unsigned long type, ProcessSerialNumber* psn)
{
    if (psn)
        *psn = ProcessSerialNumber {};
    FoundProcess found;
    if (!findProcess(static_cast<OSType>(creator), static_cast<OSType>(type), found)) {
        NSLog("GetNextProcess END OF LIST");
        return procNotFound;
    }
    if (psn)
        psn->lowLongOfPSN = static_cast<UInt32>(found.pid);
    return noErr;
}

short MyFindProcess(unsigned long creator, unsigned long type, ProcessSerialNumber* psn)
{
    return MyFindProcessNew(creator, type, psn);
}

short MyBringApplicationToFront(unsigned long creator, unsigned long type)
{
    // This application is raised through its own windows, whatever `type` says, and the answer is
    // noErr even when no window is shown.
    if (creator == kOwnSignature) {
        raiseOwnFrontWindow();
        return noErr;
    }
    FoundProcess found;
    if (!findProcess(static_cast<OSType>(creator), static_cast<OSType>(type), found)) {
        NSLog("GetNextProcess END OF LIST");
        return procNotFound;
    }
    // The result tells that the process was found; an activate event that fails does not change
    // it.
    if (found.app)
        activate(*found.app);
    return noErr;
}

void MyBringFinderToFront()
{
    if (MyBringApplicationToFront(MakeOSType("MACS"), MakeOSType("FNDR")) != noErr)
        SysBeep(1);
}

bool isAppRunningByName(const unsigned char* name)
{
    if (!name)
        return false;
    // This application's own name is tried first, which counts as running without a look at the
    // registry.
    return isOwnName(name) || findRunningByName(name) != nullptr;
}

bool isRaroRareAppRunning()
{
    return isAppRunningByName(CStr255_AC("Vorl-RaroRare").Data());
}

bool makeFrontProcess(const unsigned char* name)
{
    if (!name)
        return false;
    if (isOwnName(name)) {
        raiseOwnFrontWindow();
        return true;
    }
    // Only a running companion is found here, and nothing is launched for a name that is not
    // running. The true returned below means that one was found, not that it has come forward.
    const CompanionApp* app = findRunningByName(name);
    if (!app)
        return false;
    activate(*app);
    return true;
}

// ---- Alias folders ------------------------------------------------------------

namespace {

// The target of the alias record ('alis' 0) that the alias file at `path`
// keeps: resolved, else where the record says it was. False without a
// readable record.
bool AliasRecordOfAliasFile(const std::string& path, FSSpec& target)
{
    // Read from the alias file's own sidecar: the link is not followed, as
    // its target may have moved.
    AppleDouble sidecar;
    ResourceFork fork;
    const std::vector<unsigned char>* forkBytes = nullptr;
    // The order of these tests matters: `forkBytes` is set by the second one and read by the
    // third.
    if (ReadSidecarOf(path, sidecar) != noErr || !(forkBytes = sidecar.GetEntry(AppleDouble::kResourceForkID))
        || ResourceFork::Parse(*forkBytes, fork) != noErr)
        return false;
    const auto entry = std::find_if(fork.entries.begin(), fork.entries.end(), [](const ResourceForkEntry& each) {
        return each.type == kAliasResourceType && each.id == kAliasFileResourceID;
    });
    if (entry == fork.entries.end() || entry->data.empty())
        return false;
    // ResolveAlias takes its record as a handle, so the bytes are copied into one. It is disposed
    // of as soon as the record has been resolved, ahead of every later return.
    Handle record = NewHandle(static_cast<Size>(entry->data.size()));
    if (!record)
        return false;
    std::memcpy(*record, entry->data.data(), entry->data.size());
    AliasRecordInfo info;
    // Parsing is separate from resolving because the stored name and folder are the fallback when
    // the target is not found. A record that cannot be parsed is not resolved at all.
    const bool parsed = ParseAliasRecord(reinterpret_cast<const unsigned char*>(*record),
                                         static_cast<std::size_t>(GetHandleSize(record)), info);
    Boolean changed = false;
    FSSpec resolved {};
    const bool found = parsed && ResolveAlias(nullptr, record, &resolved, &changed) == noErr;
    DisposeHandle(record);
    if (!parsed)
        return false;
    if (found) {
        target = resolved;
        return true;
    }
    const CStr255_AC macName = CStr255_AC::FromUtf8(info.name);
    // An FSSpec name is a length byte and at most 63 characters, so a longer one is cut: 70 bytes
    // become 63, and name[0] holds 63.
    const std::string_view name = macName.Bytes().substr(0, 63);
    // This spec says where the target was recorded. The true returned with it is no promise that
    // anything still exists there, so the caller must be ready for a file not found.
    target = FSSpec {};
    target.vRefNum = info.vRefNum;
    target.parID = info.folderID;
    target.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(target.name + 1, name.data(), name.size());
    return true;
}

} // namespace

// Every failure gives an all-zero spec instead of an error code, so callers recognise it by the
// empty name, as openWithRememberedEditor does with name[0] == 0.
FSSpec AliasFileToFSSpec(FSSpec aliasFile)
{
    const FSSpec none {};
    std::string path;
    if (FSSpecToPath(aliasFile, path) != noErr)
        return none;
    struct stat st {};
    // An alias file is a symbolic link with Finder information attached. lstat looks at the link
    // itself, where stat would report on its target and the link test could never hold.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return none;
    unsigned char finder[32] = { 0 };
    if (ReadFinderInfoBytes(path, finder) != noErr)
        return none;
    // Finder information is big-endian whatever the processor: the type is in bytes 0 to 3 and the
    // flags in bytes 8 and 9. The bytes 61 64 72 70 give 'adrp', and 80 in byte 8 gives flags of
    // 0x8000, which is kIsAlias.
    const OSType type = (OSType(finder[0]) << 24) | (OSType(finder[1]) << 16) | (OSType(finder[2]) << 8) | OSType(finder[3]);
    const UInt16 flags = static_cast<UInt16>((finder[8] << 8) | finder[9]);
    if (type != MakeOSType("adrp") || (flags & kIsAlias) == 0)
        return none;
    // The target's alias record, when the alias file keeps one, finds a
    // target that was moved; one that cannot be found any more answers
    // where it was (its folder and name).
    if (FSSpec recorded {}; AliasRecordOfAliasFile(path, recorded))
        return recorded;
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink writes no terminator, so the string below is built from the length it returns.
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return none;
    std::string target(buffer.data(), std::size_t(n));
    // A relative link counts from the folder of the alias file: "../Tools/Editor" kept in
    // "/a/b/link" becomes "/a/b/../Tools/Editor".
    if (target.front() != '/')
        target = path.substr(0, path.rfind('/') + 1) + target;
    FSSpec fileSpec {};
    // The plain link has no fallback as the record has: when its target is gone, the answer is the
    // empty spec.
    if (::stat(target.c_str(), &st) != 0 || PathToFSSpec(target, &fileSpec) != noErr)
        return none;
    return fileSpec;
}

// Takes the folder in folder-id form: `parID` is the folder's own id and its name is not used.
// Answers -1 when it cannot be read or is no folder, 0 when it holds nothing, and 1 otherwise,
// even if no file was visible. `visit` ends the walk by returning true.
short visitVisibleFilesInDir(FSSpec folder, const std::function<bool(const FSSpec& file, OSType creator)>& visit)
{
    CInfoPBRec pb;
    CStr255_AC empty;
    if (myPBGetCatInfoSyncName(folder.vRefNum, folder.parID, empty, &pb) != noErr || !IsFolder(&pb))
        return -1;
    // Kept before the loop, which reuses `pb` for each item. The count takes in folders and
    // invisible files, so it can be higher than the number of visits.
    const long count = pb.dirInfo.ioDrNmFls;
    if (count == 0)
        return 0;
    // Catalog indexes start at 1 and are passed as a short, hence the stop at SHRT_MAX (32767). An
    // item that cannot be read is skipped and the walk goes on.
    for (long index = 1; index <= count && index <= SHRT_MAX; ++index) {
        CStr255_AC name;
        if (myPBGetCatInfoSyncIndex(folder.vRefNum, folder.parID, static_cast<short>(index), name, &pb) != noErr)
            continue;
        if (IsFolder(&pb) || !IsVisible(&pb))
            continue;
        FSSpec file { folder.vRefNum, folder.parID, {} };
        std::memcpy(file.name, CStr63_AC(name).Data(), sizeof file.name);
        if (visit(file, pb.hFileInfo.ioFlFndrInfo.fdCreator))
            break;
    }
    return 1;
}

unsigned long getFSSpecOfFirstFileInDir(FSSpec folder, FSSpec* file)
{
    unsigned long creator = kUnknownCreator;
    const short read = visitVisibleFilesInDir(folder, [&](const FSSpec& found, OSType foundCreator) {
        if (file)
            *file = found;
        creator = foundCreator;
        return true;
    });
    return read < 0 ? static_cast<unsigned long>(-1) : creator;
}

namespace {

// Hands the image to the editor remembered in the image-editor folder: its
// executable started with the image's path. fnfErr when the folder holds no
// visible file (`empty` set).
OSErr openWithRememberedEditor(const std::string& imagePath, bool& empty)
{
    FSSpec aliasFile {};
    const unsigned long creator = getFSSpecOfFirstFileInDir(gImageEditorFolder, &aliasFile);
    // An unreadable folder counts as empty too. `empty` is what separates "no editor remembered"
    // from "the remembered editor cannot be found", as both return fnfErr.
    empty = creator == kUnknownCreator || creator == static_cast<unsigned long>(-1);
    if (empty)
        return fnfErr;
    const FSSpec editor = AliasFileToFSSpec(aliasFile);
    std::string editorPath;
    if (editor.name[0] == 0 || FSSpecToPath(editor, editorPath) != noErr)
        return fnfErr;
    NSLog("opening [%s] with the image editor [%s] ('%s')", imagePath.c_str(), editorPath.c_str(),
          OSTypeToText(static_cast<OSType>(creator)).c_str());
    return StartApplicationExecutable(executableOf(editorPath), { imagePath });
}

} // namespace

short myJumpToImageEditorWithFile(FSSpec image)
{
    GetValidFileFSSpec(CStr255_AC(image.name), &image, false, true);
    std::string imagePath;
    if (FSSpecToPath(image, imagePath) != noErr)
        return fnfErr;
    // A running image editor ('8BIM') cannot be asked to open the image on
    // this system: the remembered editor is started with it.
    bool empty = false;
    OSErr result = openWithRememberedEditor(imagePath, empty);
    // The operator is asked for an editor only when none is remembered or the start answered
    // resNotFound. Success ends here, and so does any other error, such as fnfErr for a remembered
    // editor that is gone.
    if (!empty && result != resNotFound)
        return result;
    FSSpec chosen {};
    // From here until the new alias is written, each way out returns the first attempt's error, so
    // a cancelled choice is reported as that error.
    if (MyChooseFile(&chosen, kApplicationType, 20) != noErr)
        return result;
    std::string chosenPath;
    std::string folderPath;
    FSSpec folder = gImageEditorFolder;
    // Without a name the spec stands for the folder that `parID` identifies, not for an item
    // inside it.
    folder.name[0] = 0;
    if (FSSpecToPath(chosen, chosenPath) != noErr || FSSpecToPath(folder, folderPath) != noErr)
        return result;
    // The old alias must go before the new one is written, because the first visible file in the
    // folder is taken as the editor. Both paths were resolved beforehand, so a failure there
    // leaves the earlier choice in place.
    deleteAllVisAndInvisFilesInFolder(gImageEditorFolder);
    NSLog("image editor: source path [%s]", chosenPath.c_str());
    NSLog("image editor: folder path [%s]", folderPath.c_str());
    if (!writeAliasFile(chosen, 1))
        return result;
    return openWithRememberedEditor(imagePath, empty);
}

OSErr FinderLaunch(long count, FSSpec* files)
{
    if (count <= 0 || !files)
        return paramErr;
    OSErr result = noErr;
    for (long i = 0; i < count; ++i) {
        std::string path;
        OSErr error = FSSpecToPath(files[i], path);
        if (error == noErr && !WorkspaceOpenURL(QUrl::fromLocalFile(QString::fromStdString(path)).toString()))
            error = -1;
        // The first error is kept while the remaining files are still opened: if the second of
        // three gives fnfErr and the third -1, the result is fnfErr.
        if (error != noErr && result == noErr)
            result = error;
    }
    return result;
}

bool LaunchVorlOperationManual()
{
    const std::string path = GetApplicationFolderPath() + "/VORL Operations Manual/VORL Manual.pdf";
    struct stat st {};
    FSSpec manual {};
    // The manual is looked for before it is opened, so that a missing file and one that could not
    // be opened get different messages. A folder of that name counts as missing.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || PathToFSSpec(path, &manual) != noErr) {
        SysBeep(1);
        SysBeep(1);
        DisplayNormalMessage("Sorry - Unable To Find:\r'~\\VORL Operations Manual\\VORL Manual.pdf'!");
        return false;
    }
    if (FinderLaunch(1, &manual) != noErr) {
        SysBeep(1);
        SysBeep(1);
        DisplayNormalMessage("Sorry - Problem with Opening:\r'~\\VORL Operations Manual\\VORL Manual.pdf'!");
        return false;
    }
    return true;
}

// ---- Events sent to companions ----------------------------------------------

namespace {

constexpr OSType kOpenDocumentsClass = MakeOSType("aevt");
constexpr OSType kOpenDocumentsID = MakeOSType("odoc");
constexpr OSType kDirectObject = MakeOSType("----");
constexpr OSType kBackupSignature = MakeOSType("CDr3");

// The bytes of the camera exchange's texts and data.
constexpr std::size_t kMaxCommandLength = 255;
// The terminator is written after these characters, so the record's `replyText` has to hold 256
// bytes.
constexpr std::size_t kMaxReplyTextLength = 255;
constexpr std::size_t kMaxDataLength = sizeof(qviAppleEventDataStruct::data);

// The parameters of an open-documents event for `files` (full paths).
PlistValue openDocumentsParameters(const std::vector<std::string>& files)
{
    // The direct object is a list even for a single file.
    PlistValue list = PlistValue::Array();
    for (const std::string& path : files)
        list.append(PlistValue(QString::fromStdString(path)));
    PlistValue parameters = PlistValue::Dictionary();
    parameters.insert(QString::fromStdString(OSTypeToText(kDirectObject)), list);
    return parameters;
}

// The full path of an existing file or folder to hand over.
OSErr pathToHandOver(const FSSpec& file, std::string& path)
{
    // fnfErr is a failure here, unlike for an application to launch: a document that does not
    // exist is not handed over.
    const OSErr result = FSSpecToPath(file, path);
    if (result != noErr)
        NSLog("no file to hand over (%d)", result);
    return result;
}

// Sends the open-documents event for `path` to `creator` and waits for the
// reply, which is not examined.
void sendOpenDocuments(unsigned long creator, const std::string& path)
{
    const OSType target = static_cast<OSType>(creator);
    const OSErr result = SendAppleEvent(target, kOpenDocumentsClass, kOpenDocumentsID, openDocumentsParameters({ path }), true, 0);
    // The error goes no further than the log, so the functions that end with this call can return
    // noErr although the event was not delivered.
    if (result != noErr)
        NSLog("open documents [%s] to '%s': error %d", path.c_str(), OSTypeToText(target).c_str(), result);
}

// A launch with an open-documents event: the bundle's executable started with
// the file's path (a running copy is handed the file instead).
OSErr launchWithDocument(const char* bundleName, FSSpec* file)
{
    if (!file)
        return paramErr;
    std::string documentPath;
    OSErr result = pathToHandOver(*file, documentPath);
    if (result != noErr)
        return result;
    std::string appPath;
    result = FSSpecToPath(applicationFolderItem(bundleName), appPath);
    // fnfErr is held back for now: a running companion is found by name and needs no bundle path.
    // It is acted on only once no running copy can take the document.
    if (result != noErr && result != fnfErr)
        return result;
    const CompanionApp* companion = FindCompanionByName(bundleName);
    if (companion && IsCompanionRunning(*companion)) {
        NSLog("%s runs: handing it [%s]", bundleName, documentPath.c_str());
        return SendAppleEventToCompanion(*companion, kOpenDocumentsClass, kOpenDocumentsID, openDocumentsParameters({ documentPath }),
                                         false, 0);
    }
    struct stat st {};
    if (result == fnfErr || ::stat(appPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        NSLog("%s is not in the application folder", bundleName);
        return fnfErr;
    }
    // No process exists yet that could receive an event, so the document travels as the program's
    // argument.
    result = StartApplicationExecutable(executableOf(appPath), { documentPath });
    if (result != noErr)
        NSLog("launching %s with [%s]: error %d", bundleName, documentPath.c_str(), result);
    return result;
}

// A script of the scripts folder.
CFSSpec_AC scriptFile(const char* name)
{
    FSSpec script {};
    FSMakeFSSpec(gScriptFolder.vRefNum, gScriptFolder.parID, CStr255_AC(name).Data(), &script);
    return CFSSpec_AC(script);
}

bool scriptExists(const char* name)
{
    std::string path;
    struct stat st {};
    // This shows only that something of that name is in the scripts folder; with lstat, even a
    // link whose target is gone counts.
    return scriptFile(name).GetPOSIXPath(path) == noErr && ::lstat(path.c_str(), &st) == 0;
}

void showMissingScript(const char* name)
{
    DisplayNormalMessage((std::string("You are missing the script called:\r") + name).c_str());
}

// Whether the backup application runs, without logging each look.
bool backupApplicationRuns()
{
    FoundProcess found;
    return findProcess(kBackupSignature, kApplicationType, found);
}

// The text of a C-string field of `size` bytes, up to its terminator (or the
// field's end), cut to `maxLength`.
std::string fieldText(const char* field, std::size_t size, std::size_t maxLength)
{
    // strnlen stops at the field's end when there is no terminator: a 256-byte field filled to its
    // last byte has length 256, which is then cut to a `maxLength` of 255.
    const std::size_t length = ::strnlen(field, size);
    return std::string(field, std::min(length, maxLength));
}

// The reply's data bytes are logged, byte by byte, and not kept.
void logReplyData(const QByteArray& bytes)
{
    // Bytes beyond the size of the record's data field are left out, and the count in the log is
    // the shortened one.
    const qsizetype count = std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(kMaxDataLength));
    std::string line;
    line.reserve(static_cast<std::size_t>(count) * 3);
    static const char kHex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < count; ++i) {
        // Made unsigned because a plain char above 0x7F may be negative and would index outside
        // the digits. The high half is written first, so the bytes 0A FF are logged as "0A FF".
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        line += kHex[byte >> 4];
        line += kHex[byte & 0x0F];
        if (i + 1 < count)
            line += ' ';
    }
    NSLog("reply data (%lld bytes): %s", static_cast<long long>(count), line.c_str());
}

} // namespace

OSErr LaunchTheDocument(FSSpec* file)
{
    return launchWithDocument("Vorl-RaroRare.app", file);
}

OSErr LaunchTheDocument2(FSSpec* file)
{
    return launchWithDocument("Vorl-Barcode.app", file);
}

// Quits a running backup application, launches it again by script, waits until it is seen running
// and only then hands it the folder. Missing scripts and a failed launch are shown to the
// operator.
short myJumpToBackupAppWithFile(FSSpec folder)
{
    // The folder as an item (its parent's id and its name), or else in
    // folder-id form (its own id; the name carried along or empty), as the
    // working and sitting folders are kept.
    std::string folderPath;
    if (FSSpecToPath(folder, folderPath) != noErr) {
        folder.name[0] = 0;
        // The scripts still run after this. sendOpenFileAppleEventToAppWithAppFSSpec2 turns the
        // spec into a path once more and refuses the folder there if it still cannot be found.
        if (FSSpecToPath(folder, folderPath) != noErr)
            NSLog("myJumpToBackupAppWithFile: the folder cannot be found");
    }
    // The scripts run at once: the quit script must have run before the
    // pause, the launch script before the wait for the application.
    if (backupApplicationRuns()) {
        // A missing quit script is reported but does not stop the hand-over; the scripts checked
        // further down do.
        if (scriptExists("Quit Backup App Script"))
            RunScriptAtOnce(scriptFile("Quit Backup App Script"));
        else
            showMissingScript("Quit Backup App Script");
        // Leaves the old copy time to go; otherwise the wait below could take it for the newly
        // launched one.
        waitfor(120);
    }
    if (!scriptExists("Write To CD Script PelmoToast")) {
        showMissingScript("pWrite To CD Script PelmoToast");
        return -1;
    }
    if (!scriptExists("Launch Backup App Script")) {
        showMissingScript("Launch Backup App Script");
        return -1;
    }
    RunScriptAtOnce(scriptFile("Launch Backup App Script"));
    const UInt32 start = TickCount();
    bool runs = backupApplicationRuns();
    // 600 ticks of 1/60 second allow about ten seconds. The unsigned difference stays right when
    // the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    while (!runs && static_cast<unsigned long>(TickCount() - start) <= 600)
        runs = backupApplicationRuns();
    if (!runs) {
        DisplayNormalMessage("Unable to Launch Backup App");
        return -1;
    }
    return sendOpenFileAppleEventToAppWithAppFSSpec2(kBackupSignature, folder);
}

short sendOpenFileAppleEventToAppWithAppFSSpec2(unsigned long creator, FSSpec file)
{
    std::string path;
    if (pathToHandOver(file, path) != noErr) {
        DisplayNormalMessage("Unable to create appleEvent inside sendOpenFileAppleEventToAppWithAppFSSpec2");
        return -1;
    }
    short result = MyBringApplicationToFront(creator, kApplicationType);
    const UInt32 start = TickCount();
    const OSType signature = static_cast<OSType>(creator);
    // Nothing is launched here: the application has about one second (60 ticks) to appear, after
    // which the operator is told and no event is sent.
    while (result != noErr && static_cast<unsigned long>(TickCount() - start) <= 60) {
        // Looked for quietly: the first attempt logged the absence.
        FoundProcess found;
        if (findProcess(signature, kApplicationType, found)) {
            if (found.app)
                activate(*found.app);
            result = noErr;
        }
    }
    if (result != noErr) {
        DisplayNormalMessage("Unable to Launch the Backup App");
        return result;
    }
    sendOpenDocuments(creator, path);
    return result;
}

short sendOpenFileAppleEventToAppWithAppFSSpecNew(unsigned long creator, FSSpec file, FSSpec /*app*/)
{
    std::string path;
    const OSErr result = pathToHandOver(file, path);
    if (result != noErr)
        return result;
    // The application is expected to run already. Whether it could be brought forward is not
    // examined, and the event is sent in either case.
    MyBringApplicationToFront(creator, kApplicationType);
    sendOpenDocuments(creator, path);
    return noErr;
}

short sendOpenFileAppleEventToAppWithAppFSSpec(unsigned long creator, FSSpec file, FSSpec app)
{
    std::string path;
    OSErr result = pathToHandOver(file, path);
    if (result != noErr)
        return result;
    result = LaunchApplicationByFSSpec(app, true, true);
    // A result of -49 is treated as launched, and the document is still sent.
    if (result != noErr && result != -49)
        return result;
    MyBringApplicationToFront(creator, kApplicationType);
    // Gives an application that was just launched time to get ready before the document's event
    // arrives.
    waitfor(60);
    sendOpenDocuments(creator, path);
    return noErr;
}

short mySendOpenFileAppleEvent(unsigned long creator, FSSpec file)
{
    std::string path;
    const OSErr result = pathToHandOver(file, path);
    if (result != noErr)
        return result;
    // A failed launch shows its own message, but the event is tried all the same. The noErr
    // returned below therefore says only that the document was found.
    LaunchApplication(creator);
    MyBringApplicationToFront(creator, kApplicationType);
    sendOpenDocuments(creator, path);
    return noErr;
}

short mySendStartOrderEvent()
{
    PlistValue parameters = PlistValue::Dictionary();
    // The command travels as text in the direct object. No reply is waited for, so the result
    // covers the sending and not whether an order was started.
    parameters.insert(QString::fromStdString(OSTypeToText(kDirectObject)), PlistValue(QStringLiteral("StartNewOrder")));
    const OSErr result = SendAppleEvent(MakeOSType("FB3a"), MakeOSType("VORL"), MakeOSType("AAAA"), parameters, false, 0);
    if (result != noErr)
        DisplayNormalMessage(("2008-08-27drubb Problem with anEvent->SendEvent: error " + std::to_string(result)).c_str());
    return result;
}

short mySendAppleEventWithNoReply(unsigned long sig, unsigned long eventClass, unsigned long eventID)
{
    const OSErr result = SendAppleEvent(static_cast<OSType>(sig), static_cast<OSType>(eventClass), static_cast<OSType>(eventID),
                                        PlistValue::Dictionary(), false, 0);
    // Logged only, whereas mySendStartOrderEvent shows its failure to the operator.
    if (result != noErr)
        NSLog("mySendAppleEventWithNoReply '%s'/'%s' to '%s': error %d", OSTypeToText(static_cast<OSType>(eventClass)).c_str(),
              OSTypeToText(static_cast<OSType>(eventID)).c_str(), OSTypeToText(static_cast<OSType>(sig)).c_str(), result);
    return result;
}

// Sends the record's command and data and waits for the reply. Only the reply's text comes back to
// the caller, in `replyText`, which stays as it was when the event fails or the text is missing.
// The result is -1 for a null record and otherwise that of the sending: a reply with parts missing
// still gives noErr.
short mySendAppleEventWithReply(unsigned long sig, unsigned long eventClass, unsigned long eventID,
                                qviAppleEventDataStruct* record)
{
    if (!record)
        return -1;
    // Packed fields are read into locals before use.
    const SInt32 seconds = record->timeout;
    const SInt32 dataLength = record->dataLength;
    const SInt32 replyDataExpected = record->replyDataExpected;
    // The record counts in seconds and the event in ticks of 1/60 second, so 10 becomes 600. Zero
    // and negative values both become 0.
    const long timeoutTicks = seconds > 0 ? static_cast<long>(seconds) * 60 : 0;

    PlistValue parameters = PlistValue::Dictionary();
    // The command is read within the bounds of its field, so a missing terminator does no harm,
    // and goes out as UTF-8 although the record holds MacRoman.
    const std::string command = fieldText(record->command, sizeof record->command, kMaxCommandLength);
    parameters.insert(QStringLiteral("cmd0"), PlistValue(QString::fromStdString(MacRomanToUtf8(command))));
    if (dataLength > 0) {
        // Only positive lengths get this far, so the cast cannot turn a negative one into a huge
        // count; the test below then limits it to what the field holds.
        std::size_t count = static_cast<std::size_t>(dataLength);
        if (count > kMaxDataLength) {
            NSLog("mySendAppleEventWithReply: data length %d is more than the %zu bytes of the record; %zu are sent",
                  static_cast<int>(dataLength), kMaxDataLength, kMaxDataLength);
            count = kMaxDataLength;
        }
        // The explicit length lets zero bytes inside the data be sent too; they do not end it.
        parameters.insert(QStringLiteral("data"), PlistValue(QByteArray(record->data, static_cast<qsizetype>(count))));
    }

    PlistValue reply;
    const OSErr result = SendAppleEvent(static_cast<OSType>(sig), static_cast<OSType>(eventClass), static_cast<OSType>(eventID),
                                        parameters, true, timeoutTicks, &reply);
    if (result != noErr) {
        NSLog("mySendAppleEventWithReply '%s'/'%s' to '%s': error %d", OSTypeToText(static_cast<OSType>(eventClass)).c_str(),
              OSTypeToText(static_cast<OSType>(eventID)).c_str(), OSTypeToText(static_cast<OSType>(sig)).c_str(), result);
        return result;
    }

    const PlistValue response = reply.value(QStringLiteral("resp"));
    if (response.isNull()) {
        DisplayNormalMessage("Vorl-X message->HasParameter(qviRespType) -- does NOT Exist????");
    } else if (!response.isString()) {
        NSLog("mySendAppleEventWithReply: the reply's 'resp' is not a text");
    } else {
        // Whatever the companion sends, the record keeps at most 255
        // characters, terminated.
        const std::string text = Utf8ToMacRoman(response.toString().toStdString(), '^', kMaxReplyTextLength, nullptr);
        // A zero character inside the reply ends the text there, so the copied length is what a
        // reader of the C string will see: "OK", a zero and "x" give 2.
        const std::size_t length = std::min(::strnlen(text.c_str(), text.size()), kMaxReplyTextLength);
        std::memcpy(record->replyText, text.data(), length);
        record->replyText[length] = 0;
    }

    const PlistValue data = reply.value(QStringLiteral("data"));
    // The companion may send its data as bytes or as text, and both are logged the same way. A
    // value of another kind is reported to the operator.
    if (!data.isNull()) {
        if (data.isData())
            logReplyData(data.toData());
        else if (data.isString())
            logReplyData(data.toString().toUtf8());
        else
            DisplayNormalMessage("FAILED in replyEvent->ReadParameterPtr");
    } else if (replyDataExpected != 0) {
        // Missing data is worth a message only when the caller had announced it with a
        // `replyDataExpected` other than 0.
        DisplayNormalMessage("Expecting to Read Back replyParamDataLength - BUT NOTHTING???");
    }
    return result;
}

short mySendAEWithReplyToCameraApp(qviAppleEventDataStruct* record)
{
    return mySendAppleEventWithReply(MakeOSType("QVIc"), MakeOSType("cmra"), MakeOSType("cmds"), record);
}

short mySendAEWithReplyToCameraApp_Test()
{
    // Starting from an all-zero record leaves `replyDataExpected` at 0, so a reply without data
    // raises no message. The wait is set to 10 seconds.
    qviAppleEventDataStruct record {};
    std::strcpy(record.command, "TestCommand");
    record.dataLength = 0;
    record.timeout = 10;
    return mySendAEWithReplyToCameraApp(&record);
}
