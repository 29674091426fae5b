// The flash output of a print request: emptying the staging folder before
// the items, and after them the copies into the customer folder or onto a
// card, and the hand-off to the flash writer and the video companion.

#include "print/FlashOutput.h"

#include "print/CanvasItemNumbers.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "print/handlers/TFloppyPrintHandler.h"

#include "capture/TCameraHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileCopying.h"
#include "foundation/FileDeletion.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "net/VorlNSNotificationCenter.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/OutputMediaPrefs.h"

#include "base/CLongintList_AC.h"
#include "base/PathComponent.h"
#include "files/Catalog.h"
#include "files/VolumeProviders.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Holds fileSavePath values above 1, each one higher than the number of its USB contents folder.
// FinishWriteFloppy adds them line by line during a checkout and checkoutItems reads them; both
// accept a null list.
CSortedLongintList_AC* gUSBContentsFoldersList = nullptr;

namespace {

constexpr char kWriteErrorMessage[] = "An ERROR Occurred While Trying to Write to the Floppy Disk or Flash Drive!!!\r\r"
                                      "Please Remove the Floppy Disk (or Flash Drive) And Try Again with New Media.";
constexpr char kUnmountErrorMessage[] = "An Error Occured while trying to unmount the Floppy Disk or Flash Drive volume";

std::string folderPath(FSSpec folder)
{
    // With the name emptied the record stands for the directory parID itself, not for an item in
    // it. A failure gives an empty path, which copyFolderItems answers with fnfErr.
    folder.name[0] = 0;
    std::string path;
    return FSSpecToPath(folder, path) == noErr ? path : std::string();
}

// The folder's entries sorted by name; empty (logged) when it cannot be read.
std::vector<fs::directory_entry> entriesOf(const std::string& folder)
{
    // The listing is gathered in full before a caller acts on it, so files that appear during a
    // copy do not join the walk.
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        entries.push_back(entry);
    if (error)
        NSLog("flash: %s cannot be read: %s", folder.c_str(), error.message().c_str());
    // A directory_iterator promises no order, so the sort is what makes copies and hand-off lists
    // come out the same each time.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    return entries;
}

// A copy made by the walk: the file it was made from and the copy.
struct MadeCopy {
    std::string source;
    std::string copy;
};

// Copies one file into the folder at `to`, under its own name or, when that
// is taken, the " copy" name; the copy is added to `made`.
OSErr copyFileInto(const std::string& file, const std::string& to, std::vector<MadeCopy>& made)
{
    FSSpec source {};
    FSSpec folder {};
    if (PathToFSSpec(file, &source) != noErr || PathToFSSpec(to, &folder) != noErr) {
        NSLog("flash: %s cannot be copied into %s", file.c_str(), to.c_str());
        return fnfErr;
    }
    FSSpec destination {};
    const OSErr named = FSMakeFSSpec(folder.vRefNum, SInt32(GetFolderDirID(folder)), source.name, &destination);
    // noErr means the name is taken and fnfErr that it is free; both leave a usable record, and
    // the copy goes on with either.
    if (named != noErr && named != fnfErr)
        return named;
    if (doCopyTheFile(&source, &destination, false) != 0) {
        NSLog("flash: %s could not be copied into %s", file.c_str(), to.c_str());
        return ioErr;
    }
    std::string copy;
    // The path is read after the copy, because the file may have landed under another name than
    // the one asked for. Verification and removal later work on this path, so it must be the real
    // one.
    if (FSSpecToPath(destination, copy) != noErr || copy.empty()) {
        NSLog("flash: the copy of %s in %s cannot be found", file.c_str(), to.c_str());
        return ioErr;
    }
    made.push_back(MadeCopy { file, copy });
    return noErr;
}

// Walks depth first and stops at the first failure. `made` is shared by all levels and keeps what
// was copied up to then, so the caller can still verify those files.
OSErr copyFolderItems(const std::string& from, const std::string& to, std::vector<MadeCopy>& made)
{
    if (from.empty() || to.empty())
        return fnfErr;
    for (const fs::directory_entry& entry : entriesOf(from)) {
        std::error_code error;
        const std::string path = entry.path().string();
        // A link to a folder is not followed, which keeps a link that points back up the tree from
        // making the walk endless. It goes on to the file branch instead.
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            const fs::path folder = fs::path(to) / entry.path().filename();
            // A folder that already exists is no error for create_directory, so its contents are
            // merged with what the destination holds.
            fs::create_directory(folder, error);
            if (error) {
                NSLog("flash: the folder %s cannot be made: %s", folder.c_str(), error.message().c_str());
                return ioErr;
            }
            if (const OSErr copied = copyFolderItems(path, folder.string(), made); copied != noErr)
                return copied;
            continue;
        }
        if (IsInvisibleItemAtPath(path))
            continue;
        if (const OSErr copied = copyFileInto(path, to, made); copied != noErr)
            return copied;
    }
    return noErr;
}

// Whether the two files hold the same bytes, read through in blocks.
bool sameBytes(const std::string& a, const std::string& b)
{
    const int first = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int second = first < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat one {}, two {};
    // Different sizes settle the answer without reading. A file that cannot be opened counts as
    // different, so an unreadable copy is not taken for a good one.
    bool same = second >= 0 && ::fstat(first, &one) == 0 && ::fstat(second, &two) == 0 && one.st_size == two.st_size;
    if (same) {
        constexpr std::size_t kBlock = 1 << 20;
        std::vector<char> left(kBlock), right(kBlock);
        for (off_t at = 0; same && at < one.st_size;) {
            // The last block is cut to what is left: a file of 2500000 bytes is read as 1048576,
            // 1048576 and 402848.
            const std::size_t want = std::size_t(std::min<off_t>(off_t(kBlock), one.st_size - at));
            const ssize_t l = ::pread(first, left.data(), want, at);
            const ssize_t r = ::pread(second, right.data(), want, at);
            // An interrupted read is repeated at the same offset, since `at` has not moved yet.
            if (l < 0 && errno == EINTR)
                continue;
            // A read of 0 bytes before the expected end, as when a file shrinks meanwhile, counts
            // as a difference and ends the loop. Equal short reads are fine: `at` advances by what
            // was really read.
            same = l > 0 && l == r && std::memcmp(left.data(), right.data(), std::size_t(l)) == 0;
            at += l > 0 ? l : 0;
        }
    }
    if (first >= 0)
        ::close(first);
    if (second >= 0)
        ::close(second);
    return same;
}

// Compares every copy with the file it was made from, on a few threads;
// answers the copies that differ (or could not be read).
std::vector<std::size_t> copiesThatDiffer(const std::vector<MadeCopy>& made)
{
    // One char per copy lets the threads write their results without a lock. A vector<bool> would
    // pack several results into one byte, and neighbouring writes would then race.
    std::vector<char> differs(made.size(), 0);
    std::atomic<std::size_t> next { 0 };
    const auto compare = [&] {
        // The atomic counter hands out each index once, so a thread that gets small files simply
        // takes more of them.
        for (std::size_t i = next++; i < made.size(); i = next++)
            differs[i] = sameBytes(made[i].source, made[i].copy) ? 0 : 1;
    };
    // With 8 cores and 20 copies this is the least of 3, 7 and 2, so 2 helpers. Fewer than 8
    // copies start none, and neither does an unknown core count, which is reported as 0 and raised
    // to 1 before the subtraction.
    const std::size_t helpers
        = std::min<std::size_t>({ 3, std::max(1u, std::thread::hardware_concurrency()) - 1, made.size() / 8 });
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < helpers; ++t)
        threads.emplace_back(compare);
    // The calling thread takes its share too, so the work is done even with no helpers. The joins
    // must come before `differs` is read.
    compare();
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < made.size(); ++i)
        if (differs[i])
            found.push_back(i);
    return found;
}

// The full paths of the visible items of a folder, by name.
void appendItemsOf(const std::string& folder, QStringList& list)
{
    for (const fs::directory_entry& entry : entriesOf(folder)) {
        const std::string path = entry.path().string();
        if (!IsInvisibleItemAtPath(path))
            list.append(QString::fromStdString(path));
    }
}

void appendUSBContents(long number, QStringList& list)
{
    const std::string path = USBContentsFolderPath(number);
    std::error_code error;
    // A missing contents folder is logged and adds nothing; the rest of the hand-off goes on.
    if (!fs::is_directory(path, error)) {
        NSLog("flash: the USB contents folder %s does not exist; nothing of it is added", path.c_str());
        return;
    }
    appendItemsOf(path, list);
}

// The items of the staging folder, then those of the USB contents folders
// the checkout recorded.
QStringList checkoutItems()
{
    QStringList list;
    FSSpec folder {};
    if (getFlashStagingFolder(folder))
        appendItemsOf(folderPath(folder), list);
    // The list counts from 1, and its values are one above the folder number: a recorded 3 adds
    // the folder ending in 2.
    if (gUSBContentsFoldersList)
        for (long index = 1; index <= gUSBContentsFoldersList->GetSize(); ++index)
            appendUSBContents(gUSBContentsFoldersList->At(index) - 1, list);
    return list;
}

const tSaveFilePref* flashItemOf(const tNewCanvasSizesVersion14& canvas)
{
    const tFloppyWritePrefs* prefs = getMyFloppyWritePrefs();
    // The entry is found through the canvas name. A number outside the table gives null, which
    // FinishWriteFloppy treats as an item without a contents folder.
    const short number = getFloppyItemNumberFromCanvasName(canvas.name);
    if (!prefs || number < 0 || number >= kSaveFilePrefCount)
        return nullptr;
    return &prefs->entries[number];
}

} // namespace

std::string USBContentsFolderPath(long number)
{
    return GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \xC6\x92/ContentsForUsbFlashDrive"
        + std::to_string(number);
}

OSErr copyAllItemsInSrcDirectoryToDestination(FSSpec src, FSSpec dst)
{
    // The copies are handed to the disk as they are made and flushed
    // together at the end (a card takes its writes in the background); then
    // each is compared with its source. Only a copy that is on the disk and
    // holds its source's bytes counts: one that is not is removed again.
    std::vector<MadeCopy> made;
    // The batch has to exist before the first copy is made, since it gathers the copies for the
    // common flush.
    CopyFlushBatch batch(true);
    OSErr result = copyFolderItems(folderPath(src), folderPath(dst), made);
    std::vector<std::string> unflushed;
    // The flush runs after a failed walk as well, because the files copied before the failure are
    // still checked. An earlier error is kept over ioErr.
    if (!batch.Flush(&unflushed) && result == noErr)
        result = ioErr;
    std::vector<std::size_t> bad = copiesThatDiffer(made);
    for (const std::string& copy : unflushed)
        for (std::size_t i = 0; i < made.size(); ++i)
            if (made[i].copy == copy)
                bad.push_back(i);
    // A copy can fail both the comparison and the flush. With 1 and 4 from the first and 4 and 2
    // from the second, the list becomes 1, 2, 4, and each file is removed once.
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    for (const std::size_t i : bad) {
        NSLog("flash: the copy %s of %s is not on the disk as its source is; it is removed", made[i].copy.c_str(),
              made[i].source.c_str());
        ::unlink(made[i].copy.c_str());
        // The unlink goes straight to the file system, so the snapshot of the folder that held the
        // copy is dropped to keep the removed file from being listed from it.
        DropCatalogSnapshot(fs::path(made[i].copy).parent_path().string());
    }
    // Good copies stay in place even when others were removed; the error tells the caller that the
    // set is incomplete.
    if (!bad.empty() && result == noErr)
        result = ioErr;
    return result;
}

OSErr copyAllItemsInSrcDirectoryToDestination2(FSSpec src, FSSpec dst)
{
    return copyAllItemsInSrcDirectoryToDestination(src, dst);
}

void writeFlashFolderToCard(short vRefNum)
{
    FSSpec folder {};
    if (!getFlashStagingFolder(folder))
        return;
    // An empty name with fsRtDirID stands for the root of the volume, so the staged items land at
    // the top of the card.
    if (copyAllItemsInSrcDirectoryToDestination(folder, FSSpec { vRefNum, fsRtDirID, { 0 } }) != noErr)
        DisplayNormalMessage(kWriteErrorMessage);
    // The card is unmounted after a failed copy too, so the operator may see both messages.
    if (const OSErr unmounted = UnmountVol(nullptr, vRefNum); unmounted != noErr) {
        NSLog("flash: the card (volume %d) could not be unmounted (%d)", int(vRefNum), int(unmounted));
        DisplayNormalMessage(kUnmountErrorMessage);
    }
}

// Has to run before the items are written: the finishing methods take whatever visible items the
// staging folder holds, and leftovers would go out with the next print.
void TGeneralPrintHandler::Prepare4WriteFloppy()
{
    FSSpec folder {};
    // A checkout collects the files of all its lines.
    if (getFlashStagingFolder(folder) && !fSessionPrintMode)
        deleteFilesInFolderCocoa(folder);
}

short TGeneralPrintHandler::FinishWriteFloppy()
{
    const tSaveFilePref* item = flashItemOf(fCanvas);
    if (fSessionPrintMode) {
        // A fileSavePath above 1 names a contents folder. GetEqualItemNo answers 0 for a value not
        // in the list, so several lines with the same folder add it once.
        if (item && item->fileSavePath > 1 && gUSBContentsFoldersList
            && gUSBContentsFoldersList->GetEqualItemNo(item->fileSavePath) == 0)
            gUSBContentsFoldersList->Insert(item->fileSavePath);
        // During a checkout nothing is copied or sent per line. The staged files and recorded
        // folders wait for FinishWriteUSB or FinishWriteVideo, which take them together through
        // checkoutItems.
        return 0;
    }
    tFlashCardWritePrefs* prefs = getMyFlashCardWritePrefs();
    if (!prefs || !prefs->useFlashCardWriter) {
        FinishWriteFlashCard3();
        return 0;
    }
    // With the flash writer on, the copy into the customer folder is an extra, made only when a
    // customer ID was set. Without the writer it is the whole output.
    if (fCustomerIDSet)
        FinishWriteFlashCard3();
    QStringList list;
    FSSpec folder {};
    if (getFlashStagingFolder(folder))
        appendItemsOf(folderPath(folder), list);
    // The item's own contents folder takes precedence over the general one from the preferences: a
    // fileSavePath of 3 adds contents folder 2 and leaves flashCardWriteFolder out.
    if (item && item->fileSavePath > 1) {
        appendUSBContents(item->fileSavePath - 1, list);
    } else if (validateIfAliasHandle(&prefs->flashCardWriteFolder)) {
        std::string path;
        if (FSSpecToPath(ItemFormOf(prefs->flashCardWriteFolder), path) == noErr)
            appendItemsOf(path, list);
    }
    mySendFlashWriterAppNotificationWithFilePath(list);
    return 0;
}

bool TGeneralPrintHandler::FinishWriteUSB()
{
    const tFlashCardWritePrefs* prefs = getMyFlashCardWritePrefs();
    // False means that nothing was sent because the flash writer is off, which leaves the output
    // to the caller.
    if (!prefs || !prefs->useFlashCardWriter)
        return false;
    mySendFlashWriterAppNotificationWithFilePath(checkoutItems());
    return true;
}

short TGeneralPrintHandler::FinishWriteVideo(const QString& movieFile)
{
    mySendVideoAppNotificationWithArrayOfFiles(checkoutItems(), movieFile);
    return 0;
}

short TGeneralPrintHandler::FinishWriteFlashCard2(short vRefNum)
{
    writeFlashFolderToCard(vRefNum);
    return 0;
}

// Copies the staging folder into customer folder, date, customer ID. The answer is 0 on every
// path; failures to make the date folder or to copy reach the operator as a message instead.
short TGeneralPrintHandler::FinishWriteFlashCard3()
{
    FSSpec folder {};
    if (!getFlashStagingFolder(folder))
        return 0;
    tFlashCardWritePrefs* prefs = getMyFlashCardWritePrefs();
    if (!prefs || !validateIfAliasHandle(&prefs->customerFolder))
        return 0;
    const FSSpec customer = ItemFormOf(prefs->customerFolder);
    FSSpec dated {};
    createNewFolder(CStr31_AC(getCurrentDateString(0)), customer.vRefNum, GetFolderDirID(customer), &dated);
    // createNewFolder reports failure through the record: a parID of -9999 or 0 is no folder. The
    // same test is made for the customer's folder below.
    if (dated.parID == -9999 || dated.parID == 0) {
        NSLog("flash: the date folder of the customer folder cannot be had");
        DisplayNormalMessage(kWriteErrorMessage);
        return 0;
    }
    CStr255_AC customerID = fCustomerID;
    // While a preview window is open the camera's current student takes the place of fCustomerID;
    // without a camera handler fCustomerID stays.
    if (getPreviewWindowForPrinting()) {
        if (const TCameraHandler* camera = getCurrentCameraHandler())
            customerID = camera->GetCurrentStudent();
    }
    // The ID comes from a barcode, the web or the camera: it may only ever
    // name one folder inside the date folder.
    if (!customerID.IsEmpty() && !IsOnePathComponent(customerID.Bytes())) {
        NSLog("flash: the customer ID \"%s\" is no folder name; the date folder is used", customerID.ToUtf8().c_str());
        customerID = CStr255_AC();
    }
    FSSpec destination = dated;
    createNewFolder(CStr31_AC(customerID), dated.vRefNum, dated.parID, &destination);
    // When the customer's folder cannot be made the files still go out, into the date folder
    // itself.
    if (destination.parID == -9999 || destination.parID == 0)
        destination = dated;
    if (copyAllItemsInSrcDirectoryToDestination2(folder, destination) != noErr)
        DisplayNormalMessage(kWriteErrorMessage);
    return 0;
}
