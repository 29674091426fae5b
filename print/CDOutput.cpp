// The CD output of a print request: emptying the staging folder before the
// items, the hand-off to the disc-burning companion after them, and the
// folder copies of the sub-folder method.

#include "print/CDOutput.h"

#include "print/CanvasItemNumbers.h"
#include "print/TGeneralPrintHandler.h"
#include "print/handlers/TCDPrintHandler.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CompanionApps.h"
#include "foundation/FileDeletion.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "printers/CDWritePrefs.h"
#include "sittings/OutputMediaPrefs.h"

#include "system/Log.h"

#include <QDateTime>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Values of an item's fileSavePath preference, as subFolderDestination reads them; 2 and 5 are
// both included in the range of contents folders, and any other number names no folder.
constexpr short kCDBurnFolderMethod = 1;
constexpr short kFirstContentsFolderMethod = 2;
constexpr short kLastContentsFolderMethod = 5;

// An FSSpec that cannot be turned into a path gives an empty string, so callers must take empty as
// no folder.
std::string pathOf(const FSSpec& folder)
{
    std::string path;
    return FSSpecToPath(folder, path) == noErr ? path : std::string();
}

// The files of a disc that was not burnt, moved out of the CD folder (which
// the next disc empties) into a folder beside it named for the moment; that
// folder's name, or empty when they could not be moved and stay where they are.
std::string keepUnburntDisc(const std::string& staging)
{
    const fs::path from(staging);
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")).toStdString();
    const std::string base = from.filename().string() + " not burnt " + stamp;
    fs::path kept = from.parent_path() / base;
    std::error_code error;
    // The stamp goes down to the second only, so a second folder made within the same second gets
    // " 2" after its name, the next " 3", until a free name is found.
    for (int n = 2; fs::exists(kept, error); ++n)
        kept = from.parent_path() / (base + " " + std::to_string(n));
    if (!fs::create_directory(kept, error)) {
        NSLog("FinishWriteCD: no folder for the unburnt disc's files (%s)", error.message().c_str());
        return {};
    }
    // The entries are listed before the first rename, because a directory iterator need not give a
    // steady view of a folder that changes while it is read.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(from, error))
        files.push_back(entry.path());
    for (const fs::path& file : files) {
        fs::rename(file, kept / file.filename(), error);
        if (error) {
            // Moved back, so that the disc's files stay together.
            NSLog("FinishWriteCD: %s could not be kept aside (%s)", file.filename().c_str(), error.message().c_str());
            for (const auto& entry : fs::directory_iterator(kept, error))
                fs::rename(entry.path(), from / entry.path().filename(), error);
            // This removes the folder only if it is empty, so a file that could not be moved back
            // is not deleted along with it.
            fs::remove(kept, error);
            return {};
        }
    }
    return kept.filename().string();
}

// Whether `path` lies inside the miscellaneous folder (not the folder
// itself), after every link in it is followed.
bool insideMiscellaneousFolder(const std::string& path)
{
    FSSpec misc = gMiscellaneousFolder;
    // With its name emptied the FSSpec stands for the folder itself, and pathOf gives that
    // folder's path instead of the path of an item in it.
    misc.name[0] = 0;
    const std::string miscPath = pathOf(misc);
    if (miscPath.empty() || path.empty())
        return false;
    // weakly_canonical also accepts a path whose last parts do not exist. Any error counts as not
    // inside, so a deletion that relies on this test is refused.
    std::error_code error;
    const fs::path base = fs::weakly_canonical(miscPath, error);
    if (error)
        return false;
    const fs::path item = fs::weakly_canonical(path, error);
    if (error)
        return false;
    // The paths are compared part by part, not as text. With the base /a/Misc, the item /a/Misc/CD
    // gives "CD" and passes; /a/Misc itself gives "." and /a/Misc2 gives "../Misc2", and both are
    // refused.
    const fs::path relative = item.lexically_relative(base);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// The destination of the staging folder's items for the item's
// destination number: the CD burn folder for 1 (when its alias resolves),
// "ContentsForCD1" to "ContentsForCD4" of the miscellaneous folder for 2 to
// 5. False when there is none.
bool subFolderDestination(short destination, FSSpec& folder)
{
    // The alias must resolve before the folder is read from it; without preferences or a resolved
    // alias, `folder` is left untouched.
    if (destination == kCDBurnFolderMethod) {
        tCDBurnPrefs* burn = getMyCDBurnPrefs();
        if (!burn || !validateIfAliasHandle(&burn->CDBurnFolder)) {
            NSLog("FinishWriteCD: the CD burn folder cannot be found; nothing copied");
            return false;
        }
        folder = ItemFormOf(burn->CDBurnFolder);
        return true;
    }
    if (destination < kFirstContentsFolderMethod || destination > kLastContentsFolderMethod) {
        NSLog("FinishWriteCD: destination %d names no folder; nothing copied", int(destination));
        return false;
    }
    // The folder number is one less than the destination: 2 gives ContentsForCD1 and 5 gives
    // ContentsForCD4.
    const std::string name = "ContentsForCD" + std::to_string(destination - 1);
    FSSpec made {};
    createNewFolder(CStr31_AC(name.c_str()), gMiscellaneousFolder.vRefNum, gMiscellaneousFolder.parID, &made);
    // A parID of -9999 in the answer is the sign that there is no folder to use.
    if (made.parID == -9999) {
        NSLog("FinishWriteCD: %s cannot be had; nothing copied", name.c_str());
        return false;
    }
    folder = FSSpec { made.vRefNum, made.parID, { 0 } };
    return true;
}

} // namespace

OSErr deleteAllFilesInFolderCocoa(FSSpec folder)
{
    folder.name[0] = 0;
    const std::string path = pathOf(folder);
    NSLog("deleteAllFilesInFolderCocoa: %s", path.c_str());
    // An empty path from pathOf is refused here too, so remove_all never runs on one.
    if (!insideMiscellaneousFolder(path)) {
        NSLog("deleteAllFilesInFolderCocoa: %s is not inside the miscellaneous folder; nothing removed", path.c_str());
        return paramErr;
    }
    std::error_code error;
    // A folder that does not exist is no error for remove_all: nothing is removed and the answer
    // is noErr.
    fs::remove_all(path, error);
    if (error) {
        NSLog("deleteAllFilesInFolderCocoa: %s", error.message().c_str());
        return ioErr;
    }
    return noErr;
}

bool myCocoaCopyFiles(const QString& srcPath, const QString& dstPath)
{
    std::error_code error;
    const fs::path source = srcPath.toStdString();
    const fs::path destination = dstPath.toStdString();
    if (srcPath.isEmpty() || !fs::is_directory(source, error)) {
        NSLog("%s -> source does NOT exists or is NOT a directory", "myCocoaCopyFiles");
        return false;
    }
    if (dstPath.isEmpty() || !fs::is_directory(destination, error)) {
        NSLog("%s -> destination does NOT exists or is NOT a directory", "myCocoaCopyFiles");
        return false;
    }
    // A failed item is counted and the loop goes on, so one bad item does not keep the others from
    // being copied.
    int failures = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
        const fs::path target = destination / entry.path().filename();
        std::error_code itemError;
        // symlink_status looks at the link and not at its target, so even a link that leads
        // nowhere counts as an item already there.
        if (fs::exists(fs::symlink_status(target, itemError))) {
            NSLog("myCocoaCopyFiles: %s is already there; kept", target.c_str());
            ++failures;
            continue;
        }
        // Folders are copied with everything below them, and symbolic links are copied as links,
        // not as the files they point to.
        fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, itemError);
        if (itemError) {
            NSLog("myCocoaCopyFiles: %s -> %s: %s", entry.path().c_str(), target.c_str(), itemError.message().c_str());
            ++failures;
        }
    }
    // This error comes from opening the source folder, in which case the loop had no entries; the
    // errors of single items are held in itemError and counted.
    if (error) {
        NSLog("myCocoaCopyFiles: %s cannot be read: %s", source.c_str(), error.message().c_str());
        return false;
    }
    return failures == 0;
}

bool copyAllItemsInSrcDirectoryToDestinationCocoa(FSSpec src, FSSpec dst)
{
    const std::string from = pathOf(src);
    const std::string to = pathOf(dst);
    NSLog("copyAllItemsInSrcDirectoryToDestinationCocoa: %s -> %s", from.c_str(), to.c_str());
    return myCocoaCopyFiles(QString::fromStdString(from), QString::fromStdString(to));
}

// Nothing is emptied or copied first: the burner gets the staging folder as it stands. fnfErr when
// that folder cannot be found.
OSErr burnAgain()
{
    FSSpec folder {};
    if (!getCDStagingFolder(folder))
        return fnfErr;
    return LaunchTheDocument(&folder);
}

// Must run before the items are written, since it deletes what the staging folder holds. The image
// files go in either method, the whole folder only in the sub-folder method; the CD offscreen is
// reset even when no folder is found.
void TGeneralPrintHandler::Prepare4WriteCD()
{
    FSSpec folder {};
    if (getCDStagingFolder(folder)) {
        deleteAllValidImageFilesInFolder(folder);
        const tCDWritePrefs* prefs = getMyCDWritePrefs();
        if (prefs && prefs->useNewCDWriteSubFolderMethod)
            deleteAllFilesInFolderCocoa(folder);
    }
    setCDOffscreen(nullptr);
}

// Runs after the items are written. The sub-folder copy comes before the launch, and its failure
// is only logged: the disc is still handed to the burner. The answer is 0 once the burner is
// started, otherwise -1 after a message to the operator.
short TGeneralPrintHandler::FinishWriteCD()
{
    FSSpec folder {};
    if (!getCDStagingFolder(folder)) {
        NSLog("FinishWriteCD: the CD folder cannot be found; no disc is burnt");
        DisplayNormalMessage("The disc could not be burnt: its folder cannot be found.");
        return -1;
    }
    const tCDWritePrefs* prefs = getMyCDWritePrefs();
    if (prefs && prefs->useNewCDWriteSubFolderMethod) {
        const short number = getCDItemNumberFromCanvasName(fCanvas.name);
        FSSpec destination {};
        // The number is checked against the table's size before it is used as an index. The copy
        // runs only when a destination was found, so the log line below means a failed copy and
        // not a missing folder.
        if (number >= 0 && number < kSaveFilePrefCount
            && subFolderDestination(prefs->items[number].fileSavePath, destination)
            && !copyAllItemsInSrcDirectoryToDestinationCocoa(folder, destination))
            NSLog("FinishWriteCD: not every item of the CD folder was copied");
    }
    if (const OSErr launched = LaunchTheDocument(&folder); launched != noErr) {
        NSLog("FinishWriteCD: the disc burner could not be started (%d)", int(launched));
        // Out of the CD folder, or the next disc would delete them.
        const std::string staging = pathOf(folder);
        std::string waiting = keepUnburntDisc(staging);
        // Empty means the files were not set aside, so the message names the CD folder instead.
        if (waiting.empty())
            waiting = fs::path(staging).filename().string();
        const QString message = QStringLiteral("The disc could not be burnt: the disc burner could not be started. "
                                               "Its files wait in the folder \u201C%1\u201D.")
                                    .arg(QString::fromStdString(waiting));
        DisplayNormalMessage(static_cast<const unsigned char*>(NSStringToCStr255(message)));
        return -1;
    }
    return 0;
}
