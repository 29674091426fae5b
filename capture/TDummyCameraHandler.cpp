/*
 * Polls a hot folder and brings its new pictures into the current sitting, either as verified
 * copies or listed where they are. A poll compares the folder's date, a scan collects the unknown
 * names, and each file then goes through RememberAndTake or AddFilesToList4 to TakeNewFile and
 * ListTakenPicture. fDummyFileList remembers the entries seen, while fCopiedFiles knows the
 * copies, the pictures left out and those taken into sittings. Hot-folder pictures are deleted on
 * the strength of the copy records, after the copy was compared with its source. ProcessFunction8
 * has to run before ProcessFunction7 so that the operator's answers are known when the first scan
 * takes files.
 */
#include "capture/TDummyCameraHandler.h"

#include "capture/BarcodeCardImport.h"
#include "capture/CameraStatusWindow.h"
#include "capture/VerifiedCopy.h"
#include "prefs/InputPrefs.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/RemovableVolumes.h"
#include "printers/PrintStatistics.h"
#include "sittings/FolderItems.h"
#include "sittings/FolderModDate.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "foundation/ValidImageFileNames.h"
#include "foundation/CompanionApps.h"
#include "net/VorlNSNotificationCenter.h"

#include "base/MacErrors.h"
#include "framework/Alerts.h"
#include "framework/EventPump.h"
#include "files/Catalog.h"
#include "files/FileForks.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Log.h"
#include "system/SysBeep.h"
#include "system/UserDefaults.h"

#include <chrono>
#include <cmath>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr long kHotFolderFilesDropped = 1345;
constexpr long kWaitForCameraBegins = 1357;
constexpr long kWaitForCameraEnds = 1330;
constexpr short kDeleteHotFolderAlert = 1056;
constexpr short kKeepAnswer = 1;
constexpr short kLeftOverPicturesAlert = 1051;
constexpr short kLeaveLeftOversAnswer = 1;
constexpr short kAddLeftOversAnswer = 2;
constexpr short kEarlierSittingsPicturesAlert = 1053;
constexpr short kGettingFilesProgress = 9016;
constexpr short kCopyingFilesProgress = 9003;
// A walk over a shrinking folder waits at most 5 times 60 ticks, about five seconds, before it
// gives up.
constexpr int kMaxRetries = 5;
constexpr UInt32 kRetryTicks = 60;
// Pruning starts with the 31st remembered entry. With 31 entries the oldest 21 are looked at and
// the last 10 are left alone.
constexpr long kPruneAbove = 30;
constexpr long kPruneKeep = 10;
constexpr long kBulkScanAbove = 50;
// How long the start of a sitting waits for pictures still being written
// when it found no other (a file counts as written once it has been still
// for 2 seconds), and how often it looks.
constexpr auto kArrivingPicturesWait = std::chrono::seconds(6);
// 15 ticks are a quarter of a second, so the wait of 6 seconds has room for at most about 24
// looks.
constexpr UInt32 kArrivingPictureTicks = 15;
// The hot-folder application gets this long to start before it is told to poll.
constexpr UInt32 kHotFolderAppStartTicks = 120;

// Entries are equal by name and parent directory id.
std::string keyOf(long parID, const unsigned char* name)
{
    // Directory 42 and the name IMG_1.jpg give "42/IMG_1.jpg". name[0] is the length of the Pascal
    // string, so the characters begin at name + 1. The bytes are compared as they stand: img_1.jpg
    // has another key.
    std::string key = std::to_string(parID);
    key += '/';
    key.append(reinterpret_cast<const char*>(name + 1), name[0]);
    return key;
}

std::string keyOf(const FSSpec& fileSpec)
{
    return keyOf(fileSpec.parID, fileSpec.name);
}

std::string keyOf(TFile* file)
{
    FSSpec fileSpec {};
    file->GetFileSpec(fileSpec);
    return keyOf(fileSpec);
}

const tInputPrefs& inputPrefs()
{
    return *getMyInputPrefs();
}

bool isCameraKind()
{
    return inputPrefs().kind == kInputKindCamera;
}

bool sittingCopyOn()
{
    return getMyStartSittingPrefs()->copyImagePref.doSittingFolderCopy == 1;
}

TMyProgressIndicator* progress()
{
    return gProgressIndicator ? gProgressIndicator : getTMyProgressIndicator();
}

std::string pathOf(const FSSpec& fileSpec)
{
    std::string path;
    // An empty string stands for "no path". Callers that go on to touch the file system test for
    // it first.
    return FSSpecToPath(fileSpec, path) == noErr ? path : std::string();
}

// The alert asks before hot-folder files are deleted: only an explicit answer
// other than item 1 deletes (item 1 is also Escape and closing).
bool operatorAgreesToDelete(short alertID)
{
    return MacAppAlert(alertID, nullptr) != kKeepAnswer;
}

// The number of entries of a folder (folder-id form), not cut to 16 bits;
// 0 when it cannot be read.
long entryCountOf(const FSSpec& folder)
{
    long count = 0;
    return getFolderItemCount(folder.vRefNum, folder.parID, count) == noErr ? count : 0;
}

// Stays null until setCardCleanUp connects a function; until then the clean-up step leaves the
// card alone and writes a log line.
CardCleanUp gCardCleanUp = nullptr;

// The card's clean-up once its images are in the sitting.
void deleteCardAndUnmount()
{
    if (gCardCleanUp)
        gCardCleanUp();
    else
        NSLog("hot folder: no card clean-up is connected; the card stays as it is");
}

} // namespace

void setCardCleanUp(CardCleanUp cleanUp)
{
    gCardCleanUp = cleanUp;
}

// ---- The list of entries seen ----------------------------------------------------------

struct TFileList::Index {
    // How many list entries have each key. It is a count and not a set because a full rescan
    // inserts files without asking whether they are listed; a key must stay known until its last
    // entry has gone.
    std::unordered_map<std::string, long> counts;
};

TFileList::TFileList()
    : fIndex(new Index)
{
}

TFileList::~TFileList()
{
    delete fIndex;
}

void TFileList::Insert(void* file)
{
    CList_AC::Insert(file);
    // Insert, AtDelete and DeleteAll keep the counts in step with the list. A null entry has no
    // key and is not counted.
    if (file)
        ++fIndex->counts[keyOf(static_cast<TFile*>(file))];
}

void TFileList::AtDelete(long index)
{
    // The key is read from the file object, so callers must take the entry out of the list first
    // and free the file afterwards. The index entry disappears when its count reaches 0: two
    // entries of one key need two deletions.
    if (TFile* file = GetFile(index)) {
        const auto found = fIndex->counts.find(keyOf(file));
        if (found != fIndex->counts.end() && --found->second <= 0)
            fIndex->counts.erase(found);
    }
    CList_AC::AtDelete(index);
}

void TFileList::DeleteAll()
{
    // The counts are cleared as a whole, without reading the entries, because ClearDummyFileList
    // has already freed the files when it calls this. The file objects themselves are not freed
    // here.
    fIndex->counts.clear();
    CList_AC::DeleteAll();
}

long TFileList::GetFilePosition(TFile* file) const
{
    // The index answers for unknown files at once, and the walk over the list is made just for
    // known ones. The result is the 1-based position of the first entry with the key, which may be
    // a different object than `file`, or -1.
    if (!file || !CheckIfFileExistsInList(file))
        return -1;
    const std::string key = keyOf(file);
    for (long i = 1; i <= GetSize(); ++i)
        if (keyOf(GetFile(i)) == key)
            return i;
    return -1;
}

bool TFileList::CheckIfFileExistsInList(TFile* file) const
{
    return file && fIndex->counts.count(keyOf(file)) != 0;
}

bool TFileList::CheckIfNameExistsInList(long parID, const unsigned char* name) const
{
    // Lets a scan test a bare catalog name without building a TFile for it.
    return name && fIndex->counts.count(keyOf(parID, name)) != 0;
}

// ---- Free functions ---------------------------------------------------------------------

bool isCanonCameraTempFile(const CStr255_AC& name)
{
    // The "*RC*" prefix has to match exactly, while TMP and TEMP are found anywhere in the name
    // and in either case: img_temp3.jpg becomes IMG_TEMP3.JPG and matches. Letters outside a to z
    // are left as they are.
    const std::string_view bytes = name.Bytes();
    if (bytes.starts_with("*RC*"))
        return true;
    std::string upper(bytes);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper.find("TMP") != std::string::npos || upper.find("TEMP") != std::string::npos;
}

bool isValidVendaroFile(const CStr255_AC&)
{
    return true;
}

OSErr GetFolderModificationDate(unsigned long& modDate, FSSpec* folder)
{
    if (!folder)
        return paramErr;
    CInfoPBRec pb;
    pb.dirInfo.ioVRefNum = folder->vRefNum;
    pb.dirInfo.ioDrDirID = folder->parID;
    // Index -1 asks for the directory whose id is in ioDrDirID, so `folder` must be in folder-id
    // form: parID is the folder's own id and its name is not used. On an error modDate keeps its
    // old value.
    pb.dirInfo.ioFDirIndex = -1;
    const OSErr err = PBGetCatInfoPartsSync(&pb, kCatInfoStat);
    if (err == noErr)
        modDate = pb.dirInfo.ioDrMdDat;
    return err;
}

long pathName2DirID(const CStr255_AC& pathName)
{
    FSSpec folder {};
    // A path that resolves to a volume other than the card is refused like one that does not
    // resolve at all: the answer is -1.
    if (FSMakeFSSpec(gPCCardVRefNum, 0, pathName.Data(), &folder) != noErr || folder.vRefNum != gPCCardVRefNum)
        return -1;
    CInfoPBRec pb;
    pb.dirInfo.ioVRefNum = folder.vRefNum;
    pb.dirInfo.ioDrDirID = folder.parID;
    pb.dirInfo.ioNamePtr = folder.name;
    // Index 0 looks the name up inside the directory in ioDrDirID. The same field then returns the
    // id of the item found, which is the answer once the attribute bit has shown that it is a
    // folder.
    pb.dirInfo.ioFDirIndex = 0;
    if (PBGetCatInfoPartsSync(&pb, kCatInfoNameAndKind) != noErr || !(pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask))
        return -1;
    return pb.dirInfo.ioDrDirID;
}

OSErr GetPermission(short refNum, short* permission)
{
    if (!permission)
        return paramErr;
    // Turns the permission granted to an open fork into 4 for shared reading and writing, 3 for
    // writing when the parent folder can be written too, and 1 otherwise. When the fork cannot be
    // asked, the error is returned and *permission stays unset, so callers give it a value first.
    SInt8 granted = fsRdPerm;
    const OSErr err = GetForkPermission(refNum, &granted);
    if (err != noErr)
        return err;
    if (granted == fsRdWrShPerm) {
        *permission = 4;
        return noErr;
    }
    if (granted == fsWrPerm || granted == fsRdWrPerm) {
        FCBPBRec pb {};
        pb.ioRefNum = refNum;
        OSErr fcbErr = PBGetFCBInfoSync(&pb);
        std::string folder;
        FSSpec parent { pb.ioFCBVRefNum, pb.ioFCBParID, {} };
        // The conditions run in this order because each needs the one before: the parent folder is
        // known after the FCB call succeeded, and access() needs its path.
        const bool writable = fcbErr == noErr && FSSpecToPath(parent, folder) == noErr
            && ::access(folder.c_str(), W_OK) == 0;
        *permission = writable ? 3 : 1;
        return noErr;
    }
    *permission = 1;
    return noErr;
}

// ---- The handler ------------------------------------------------------------------------------

struct TDummyCameraHandler::CopiedFiles {
    struct Copy {
        // The name can become outdated when the operator renames the copy; device and inode then
        // still identify it, which is what PlaceOf relies on.
        std::string folder; // the sitting folder's path
        std::string name;   // the copy's disk name when it was made
        dev_t device { 0 };
        ino_t inode { 0 };
        std::string sourcePath; // the hot-folder file
        FileState source;       // what it was when its bytes were copied
    };
    // Key of the hot-folder file -> its verified copy in the sitting.
    std::unordered_map<std::string, Copy> copies;
    // Key of a hot-folder picture that was there before the sitting started
    // and that the operator left out of it -> the file as it was then.
    std::unordered_map<std::string, FileState> leftOvers;
    // Key of a hot-folder picture taken into a sitting (copied or listed in
    // place) -> the file as it was then and that sitting's folder. It
    // outlives the sitting: the next customer's start asks before such a
    // picture enters his sitting.
    struct Taken {
        FileState source;
        std::string sourcePath;
        std::string sitting;
    };
    std::unordered_map<std::string, Taken> taken;
    // The stored records are read on first use and once per run.
    bool takenRead { false };
    bool takenToWrite { false }; // changed since they were last written to disk

    void NoteTaken(const std::string& key, const std::string& sourcePath, const FileState* copied,
                   const std::string& sitting)
    {
        // For a copied picture the state is the one its bytes were read under; for a picture
        // listed in place there is none, so the file is read now. A negative size marks a state
        // that was not obtained. When the file cannot be read either, nothing is noted.
        FileState state;
        if (copied && copied->size >= 0)
            state = *copied;
        else if (!readFileState(sourcePath, state))
            return;
        // Must come before the new entry is stored: StoreTaken writes the whole map, so without
        // the earlier records in it they would be overwritten.
        ReadTaken();
        taken[key] = Taken { state, sourcePath, sitting };
        StoreTaken(false);
    }

    // The pictures taken into a sitting other than `sitting` that are still
    // in the hot folder, the same files: key -> the file as it is now.
    // Records of files gone or replaced are forgotten (a new file under
    // the name is a new picture).
    std::unordered_map<std::string, FileState> TakenElsewhere(const std::string& sitting)
    {
        ReadTaken();
        std::unordered_map<std::string, FileState> found;
        const std::size_t before = taken.size();
        for (auto it = taken.begin(); it != taken.end();) {
            FileState now;
            // Size, times and identity must all agree with the record. A picture replaced under
            // the same name therefore drops its record here and counts as new.
            if (!readFileState(it->second.sourcePath, now) || !(now == it->second.source)) {
                // erase returns the next element, so the loop must not advance again after it.
                it = taken.erase(it);
                continue;
            }
            if (it->second.sitting != sitting)
                found.emplace(it->first, now);
            ++it;
        }
        // The defaults are rewritten just when records were dropped.
        if (taken.size() != before)
            StoreTaken(false);
        return found;
    }

    // The records outlive the station's run: they are kept in the user
    // defaults, written to disk at the end of each sitting.
    static constexpr const char* kTakenKey = "hotFolderPicturesTaken";

    void ReadTaken()
    {
        if (takenRead)
            return;
        // Set before reading, so an empty or unusable store is not read again with each note.
        takenRead = true;
        const PlistValue stored = UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kTakenKey));
        for (std::size_t i = 0; i < stored.count(); ++i) {
            const PlistValue& record = stored.at(i);
            Taken entry;
            entry.sourcePath = record.value(QStringLiteral("path")).toString().toStdString();
            entry.sitting = record.value(QStringLiteral("sitting")).toString().toStdString();
            entry.source.device = static_cast<dev_t>(record.value(QStringLiteral("device")).toInteger());
            entry.source.inode = static_cast<ino_t>(record.value(QStringLiteral("inode")).toInteger());
            // A record without a size gets -1. No file on disk has that size, so such a record
            // matches nothing and TakenElsewhere drops it.
            entry.source.size = static_cast<off_t>(record.value(QStringLiteral("size")).toInteger(-1));
            entry.source.modified.tv_sec = static_cast<time_t>(record.value(QStringLiteral("modified")).toInteger());
            entry.source.modified.tv_nsec = static_cast<long>(record.value(QStringLiteral("modifiedNs")).toInteger());
            FSSpec file {};
            if (entry.sourcePath.empty() || PathToFSSpec(entry.sourcePath, &file) != noErr)
                continue;
            // The key is not stored but made again from the path, since it contains a directory
            // id. A path that gives no FSSpec is left out, and an entry already in memory wins
            // over the stored one.
            const std::string key = keyOf(file);
            if (!taken.count(key))
                taken.emplace(key, std::move(entry));
        }
    }

    void StoreTaken(bool toDisk)
    {
        // The whole map is written each time, so an entry erased from memory also disappears from
        // the defaults.
        PlistValue records = PlistValue::Array();
        for (const auto& [key, entry] : taken) {
            PlistValue record = PlistValue::Dictionary();
            record.insert(QStringLiteral("path"), PlistValue(QString::fromStdString(entry.sourcePath)));
            record.insert(QStringLiteral("sitting"), PlistValue(QString::fromStdString(entry.sitting)));
            record.insert(QStringLiteral("device"), PlistValue::Integer(static_cast<std::int64_t>(entry.source.device)));
            record.insert(QStringLiteral("inode"), PlistValue::Integer(static_cast<std::int64_t>(entry.source.inode)));
            record.insert(QStringLiteral("size"), PlistValue::Integer(static_cast<std::int64_t>(entry.source.size)));
            record.insert(QStringLiteral("modified"),
                          PlistValue::Integer(static_cast<std::int64_t>(entry.source.modified.tv_sec)));
            record.insert(QStringLiteral("modifiedNs"),
                          PlistValue::Integer(static_cast<std::int64_t>(entry.source.modified.tv_nsec)));
            records.append(record);
        }
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(records, QString::fromLatin1(kTakenKey));
        // Set even when the defaults are not flushed now; WriteTaken uses it to know that there is
        // something to flush.
        takenToWrite = true;
        if (toDisk)
            WriteTaken();
    }

    void WriteTaken()
    {
        if (!takenToWrite)
            return;
        // The flag is cleared only after a successful write, so a failed one is tried again by the
        // next call.
        if (UserDefaults::standardUserDefaults().synchronize())
            takenToWrite = false;
        else
            NSLog("hot folder: the record of the pictures taken into sittings could not be written");
    }

    // A left-over picture, still the same file.
    bool IsLeftOver(const std::string& key, const std::string& path) const
    {
        const auto found = leftOvers.find(key);
        FileState now;
        // The stat is made just for keys that are in the map. A new file under a left-over's name
        // has another state and is taken as a new picture.
        return found != leftOvers.end() && readFileState(path, now) && now == found->second;
    }

    void Record(const FSSpec& source, const FSSpec& copy, const FileState& copied)
    {
        const std::string path = pathOf(copy);
        std::string sourcePath = pathOf(source);
        struct stat st {};
        // If either path, the copied state or the copy itself is missing, no record is made.
        // Without a record the hot-folder file is not deleted, so a failure here keeps the source.
        if (path.empty() || sourcePath.empty() || copied.size < 0 || ::stat(path.c_str(), &st) != 0)
            return;
        // "/Sittings/Smith/A_1.jpg" is kept as folder "/Sittings/Smith" and name "A_1.jpg", so
        // that PlaceOf can search the folder when the name has changed.
        const auto slash = path.rfind('/');
        copies[keyOf(source)]
            = Copy { path.substr(0, slash), path.substr(slash + 1), st.st_dev, st.st_ino, std::move(sourcePath), copied };
    }

    // The file under the hot-folder name is still the one that was copied:
    // same device, inode, size and modification time.
    static bool SourceUnchanged(const Copy& copy)
    {
        FileState now;
        return readFileState(copy.sourcePath, now) && now == copy.source;
    }

    // The hot-folder file may leave: it is the file that was copied, and the
    // copy is still in the sitting folder (under its name, or under the name
    // a later rename gave it) and matches it whole, byte for byte.
    static bool StillThere(const Copy& copy)
    {
        if (!SourceUnchanged(copy))
            return false;
        const std::string found = PlaceOf(copy);
        // The source is checked a second time because comparing the contents takes a while: a file
        // replaced during the comparison must not be deleted on the strength of the old one.
        return !found.empty() && SameContents(copy.sourcePath, found) && SourceUnchanged(copy);
    }

    // Where the copy is now (under its name, or under the name a later
    // rename gave it), its size still the source's; empty when it is gone.
    static std::string PlaceOf(const Copy& copy)
    {
        struct stat st {};
        const auto matches = [&](const std::string& path) {
            // lstat does not follow links, so a symbolic link put in the copy's place is not
            // accepted. The size is checked too, because an inode number can be reused by another
            // file.
            return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == copy.device
                && st.st_ino == copy.inode && st.st_size == copy.source.size;
        };
        std::string found;
        if (matches(copy.folder + "/" + copy.name)) {
            found = copy.folder + "/" + copy.name;
        } else if (DIR* dir = ::opendir(copy.folder.c_str())) {
            // Reached when the recorded name no longer fits. The inode number from the directory
            // entry sorts out nearly all names, so lstat is called for few of them.
            while (dirent* entry = ::readdir(dir)) {
                if (entry->d_ino == copy.inode && matches(copy.folder + "/" + entry->d_name)) {
                    found = copy.folder + "/" + entry->d_name;
                    break;
                }
            }
            ::closedir(dir);
        }
        return found;
    }

    static bool SameContents(const std::string& a, const std::string& b)
    {
        off_t sizeA = 0, sizeB = 0;
        FileDigest digestA {}, digestB {};
        // Both files are read completely, so callers make their cheap tests first. A file that
        // cannot be read counts as different.
        return digestOfFile(a, sizeA, digestA) && digestOfFile(b, sizeB, digestB) && sizeA == sizeB
            && digestA == digestB;
    }

    // The sources of the folder `folderPath` whose verified copies are still
    // there, whole.
    std::vector<std::string> VerifiedSourcesIn(const std::string& folderPath) const
    {
        std::vector<std::string> sources;
        for (const auto& [key, copy] : copies) {
            const auto slash = copy.sourcePath.rfind('/');
            // Takes the files directly in the folder. For the folder "/Hot", "/Hot/a.jpg" has its
            // last slash at 4, the length of the folder path, and fits; "/Hot/sub/a.jpg" has it at
            // 8 and does not. folderPath must not end in a slash. StillThere comes last because it
            // reads both files.
            if (slash != std::string::npos && copy.sourcePath.compare(0, slash, folderPath) == 0
                && slash == folderPath.size() && StillThere(copy))
                sources.push_back(copy.sourcePath);
        }
        return sources;
    }

    // Forgets the records whose sources are gone or were replaced.
    void ForgetLeftSources()
    {
        for (auto it = copies.begin(); it != copies.end();)
            it = SourceUnchanged(it->second) ? std::next(it) : copies.erase(it);
    }
};

// What one scan reports back: rescan asks for another look even if the folder's date does not
// move, and beingWritten ends up in fWaitingAtLastScan, where the start of a sitting reads it.
struct TDummyCameraHandler::ScanState {
    bool rescan { false };
    bool cancelled { false };
    long added { 0 };
    long beingWritten { 0 };
};

// An entry of the hot folder a scan takes, by its catalog name.
struct TDummyCameraHandler::NewEntry {
    Str63 name {};
};

TDummyCameraHandler::TDummyCameraHandler()
    : fDummyFileList(new TFileList)
    , fCopiedFiles(new CopiedFiles)
{
    // A date of 0 differs from the folder's real date, so the first poll scans.
    // SetFolderModDate(0) is used for the same effect later on.
    fFolderModDate = 0;
}

TDummyCameraHandler::~TDummyCameraHandler()
{
    // Has to be first: it frees the remembered files and still uses both the list and
    // fCopiedFiles.
    ClearDummyFileList();
    delete fDummyFileList;
    delete fCopiedFiles;
}

void TDummyCameraHandler::IDummyCameraHandler()
{
    fScanningSubFolders = false;
}

void TDummyCameraHandler::ClearDummyFileList()
{
    for (long i = 1; i <= fDummyFileList->GetSize(); ++i)
        delete fDummyFileList->GetFile(i);
    fDummyFileList->DeleteAll();
    // The copy records stay: the next sitting's start may delete the hot-folder
    // files whose verified copies are in this sitting, and only those.
    fCopiedFiles->ForgetLeftSources();
}

bool TDummyCameraHandler::IsValidImageFile(TFile* file)
{
    if (!file)
        return false;
    FInfo info {};
    // The application's own text files are refused whatever their names. Finder info that cannot
    // be read does not refuse a file.
    if (file->GetFinderInfo(info) == noErr && info.fdType == MakeOSType("TEXT") && info.fdCreator == MakeOSType("ZARe"))
        return false;
    const CStr63_AC name = file->GetName();
    // The last four characters are tested as the extension, ".jpg" for IMG_1.jpg. A shorter name
    // would make the start of that substring negative.
    if (name.Length() <= 3)
        return false;
    return isValidFileForHere(CStr255_AC::FromBytes(name.Bytes().substr(name.Length() - 4)));
}


// ---- Deleting hot-folder files -------------------------------------------------------------------

long TDummyCameraHandler::DeleteCopiedHotFolderFiles(long keep, const std::function<bool(TFile*)>& inScope)
{
    long index = 1;
    long count = 0;
    // `keep` protects the last entries of the list, copied or not. With 12 entries and keep 10,
    // positions 1 and 2 are candidates. The limit is worked out again in each round because
    // deletions shorten the list.
    while (index <= fDummyFileList->GetSize() - keep) {
        TFile* file = fDummyFileList->GetFile(index);
        const auto copied = fCopiedFiles->copies.find(keyOf(file));
        bool deleted = false;
        // An entry without a copy record is passed over, so pictures whose copy failed, folders
        // and files listed in place stay on disk. The scope is asked before StillThere, which
        // reads two whole files.
        if (copied != fCopiedFiles->copies.end() && (!inScope || inScope(file))) {
            const bool copyThere = CopiedFiles::StillThere(copied->second);
            if (copyThere && file->DeleteCFile() == noErr) {
                // The record is erased through its iterator, then the entry leaves the list, and
                // the file is freed last, since AtDelete still reads its key. The index stays, as
                // the next entry has moved into this position.
                fCopiedFiles->copies.erase(copied);
                fDummyFileList->AtDelete(index);
                delete file;
                deleted = true;
                ++count;
            }
        }
        if (!deleted)
            ++index;
    }
    return count;
}

long TDummyCameraHandler::DeleteCopiedFilesOf(const FSSpec& folder, bool subFolders)
{
    std::string folderPath = pathOf(FSSpec { folder.vRefNum, folder.parID, {} });
    if (folderPath.empty())
        return 0;
    // With the slash at the end, "/Hot/" does not match files in "/Hot2".
    if (folderPath.back() != '/')
        folderPath += '/';
    return DeleteCopiedHotFolderFiles(0, [&](TFile* file) {
        FSSpec fileSpec {};
        file->GetFileSpec(fileSpec);
        if (fileSpec.vRefNum != folder.vRefNum)
            return false;
        if (!subFolders)
            return fileSpec.parID == folder.parID;
        const std::string path = pathOf(fileSpec);
        // With subFolders the scope is the files below the folder without those directly in it;
        // without subFolders it is exactly the latter.
        return fileSpec.parID != folder.parID && path.starts_with(folderPath);
    });
}

void TDummyCameraHandler::DeleteAllandRestartSitting()
{
    // Despite its name this restarts nothing: it deletes copied hot-folder files and leaves the
    // last 10 remembered entries alone.
    if (fDummyFileList->GetSize() <= kPruneKeep)
        return;
    DeleteCopiedHotFolderFiles(kPruneKeep);
}

// ---- The poll ------------------------------------------------------------------------------------

void TDummyCameraHandler::StopPollingForMissingFolder()
{
    // Polling is turned off first, so the missing folder is reported once and not at each poll.
    setCheckForNewFiles(false);
    if (inputPrefs().newUnmountCameraHotFolderMode == 1) {
        DeleteCopiedHotFolderFiles(0);
        fImageList->Changed(kHotFolderFilesDropped, nullptr);
    } else if (isCameraKind()) {
        DisplayNormalMessage("Hot Folder no longer exists");
    } else {
        fImageList->Changed(kHotFolderFilesDropped, nullptr);
    }
}

bool TDummyCameraHandler::Check4NewFilesOnly()
{
    unsigned long modDate = 0;
    FSSpec folder = fHotFolderSpec;
    if (GetFolderModificationDate(modDate, &folder) != noErr) {
        setCheckForNewFiles(false);
        if (isCameraKind())
            DisplayNormalMessage("Hot Folder no longer exists");
        else
            fImageList->Changed(kHotFolderFilesDropped, nullptr);
        return false;
    }
    if (modDate == fFolderModDate && !fFolderModDateOpen)
        return false;
    // The new date counts as seen from here on. After a true the caller has to scan by itself,
    // because Check4NewFiles may then find the date unchanged.
    fFolderModDate = modDate;
    fFolderModDateOpen = folderModDateMayStillChange(fHotFolderSpec.vRefNum, modDate);
    return true;
}

bool TDummyCameraHandler::Check4NewFiles()
{
    const tInputPrefs& prefs = inputPrefs();
    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    if (prefs.kind == kInputKindFile && sitting->folderCreationStringOrder == 5)
        return true;
    if (prefs.hotFolderAppMode)
        TellHotFolderAppToPoll();

    unsigned long modDate = 0;
    FSSpec folder = fHotFolderSpec;
    if (GetFolderModificationDate(modDate, &folder) != noErr) {
        StopPollingForMissingFolder();
        return true;
    }
    // Unchanged, and no file can have arrived since under the same date.
    if (modDate == fFolderModDate && !fFolderModDateOpen) {
        // Pruning is done in polls that find nothing new, since comparing copies with their
        // sources takes time.
        if (sittingCopyOn() && isCameraKind() && prefs.deleteHotFolderDuringSitting == 1
            && fDummyFileList->GetSize() > kPruneAbove)
            DeleteAllandRestartSitting();
        return true;
    }
    // The scan handles events itself through myNewApplicationPollEvent. Idle calls are held off
    // until it ends so that no second poll starts inside it.
    setApplicationIdleFreq(kNoIdleFrequency);
    // Must be worked out before fFolderModDate is overwritten. It tells FindNewEntries that this
    // look was made under an unchanged date, so finding nothing is no reason for yet another look.
    fSameDateLook = modDate == fFolderModDate;
    // The date read before the scan is the one kept. A file that arrives while the scan runs moves
    // the folder's date past it, and the next poll sees the difference.
    fFolderModDate = modDate;
    fFolderModDateOpen = folderModDateMayStillChange(fHotFolderSpec.vRefNum, modDate);

    long count = 0;
    if (prefs.newUnmountCameraHotFolderMode == 1) {
        const FSSpec hotFolder = fHotFolderSpec;
        progress()->Start(-1, kGettingFilesProgress, CStr255_AC::FromUtf8("Getting Files…"), 0);
        AddAllFilesInSubFoldersToList(hotFolder);
        // The walk points fHotFolderSpec at one subfolder after another, so the real hot folder is
        // put back from the copy made before.
        SetHotFolderFSSpec(hotFolder);
        progress()->Stop();
        count = GetNumberOfFiles();
    } else {
        count = AddFilesToList3(true, false, false);
    }
    fSameDateLook = false;
    setApplicationIdleFreq(GetIdleFreq());

    if (count > 0) {
        // New images are added at the end of the list, so the last one is the newest and goes with
        // the notices.
        void* last = fImageList->GetImage(fImageList->GetSize());
        fImageList->Changed(kNewCaptureArrived, nullptr);
        fImageList->Changed(kImageInserted, last);
        fImageList->Changed(kNewFilesInPolledFolder, last);
        countPrints(1, 8, 0, 0); // one capture
        // Comes after the scan has recorded its copies; pictures without a verified copy remain in
        // the hot folder.
        if (sittingCopyOn() && isCameraKind() && prefs.deleteImagesInHotFolderImmediately == 1)
            DeleteCopiedHotFolderFiles(0);
    }
    if (prefs.newUnmountCameraHotFolderMode)
        deleteCardAndUnmount();
    return true;
}

void TDummyCameraHandler::TellHotFolderAppToPoll()
{
    const CStr255_AC name("Vorl-HotFolder");
    if (!isAppRunningByName(name.Data())) {
        // A new start of the application needs the application information again.
        fAppInfoSent = false;
        LaunchHotFolderApp(false);
        Delay(kHotFolderAppStartTicks, nullptr);
    }
    mySendNotification(CStr255_AC("StartPolling"));
    // The application may still not be running after the wait. The flag then stays false and a
    // later poll sends the information.
    if (!fAppInfoSent && isAppRunningByName(name.Data())) {
        mySendAppInfoNotification();
        fAppInfoSent = true;
    }
}

// ---- Scans ------------------------------------------------------------------------------------------

bool TDummyCameraHandler::ListTakenPicture(TFile* image, bool showProgress, ScanState& state)
{
    // A true from AddFileToList puts the image at the end of the list, which is why GetSize()
    // finds it below. Nothing is counted or announced for a refused image.
    if (!AddFileToList(image))
        return false;
    fImageList->Changed(kCapturedImageSaved, fImageList->GetImage(fImageList->GetSize()));
    ++state.added;
    ++fAddedCount;
    if (showProgress)
        progress()->SetValue2(fAddedCount);
    return true;
}

void TDummyCameraHandler::TakeNewFile(TFile* seen, bool add, bool showProgress, bool checkVendaro, ScanState& state)
{
    // `seen` must already be the last entry of fDummyFileList. With add false it is merely
    // remembered. Otherwise this call may take it out of the list and free it, so callers must not
    // use `seen` afterwards.
    if (!add)
        return;
    // A file made empty first and filled later (software that creates the
    // file before it writes it, a network share) is not a picture yet: it is
    // forgotten, so that a later poll takes it whole.
    {
        FSSpec seenFile {};
        seen->GetFileSpec(seenFile);
        struct stat info {};
        const std::string path = pathOf(seenFile);
        if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
            // Checks that the last entry really is `seen` before removing it, so that no other
            // entry is dropped by position.
            if (const long position = fDummyFileList->GetSize();
                position > 0 && fDummyFileList->GetFile(position) == seen) {
                fDummyFileList->AtDelete(position);
                delete seen;
            }
            state.rescan = true;
            return;
        }
        // A picture from before the sitting that the operator left out stays
        // remembered, not taken.
        if (!path.empty() && fCopiedFiles->IsLeftOver(keyOf(seenFile), path))
            return;
        // A picture whose copy the sitting folder already holds (a sitting
        // opened again) is not copied twice: the copy there is the image.
        if (sittingCopyOn() && !path.empty() && TakeCopyAlreadyInSitting(seenFile, path, showProgress, state))
            return;
    }
    const std::string sitting = SittingFolderPath();
    TFile* image = nullptr;
    if (sittingCopyOn()) {
        const CStr255_AC name(seen->GetName());
        FSSpec source {};
        seen->GetFileSpec(source);
        // SaveCopyInSittingFolder replaces the spec it is given with that of the copy, so it gets
        // a second variable and `source` keeps naming the hot-folder file.
        FSSpec copy = source;
        if ((!checkVendaro || isValidVendaroFile(name)) && !isCanonCameraTempFile(name) && IsValidImageFile(seen)
            && SaveCopyInSittingFolder(&copy)) {
            // Records the source as it was during the copy, not as it is now: a file replaced
            // right after copying then differs from its record and is taken as a new picture.
            fCopiedFiles->Record(source, copy, LastCopiedSource());
            fCopiedFiles->NoteTaken(keyOf(source), pathOf(source), &LastCopiedSource(), sitting);
            image = new TFile();
            if (image->Specify(copy) != noErr) {
                delete image;
                return;
            }
            if (showProgress)
                progress()->SetText1(CStr255_AC(copy.name));
            // The saved list frees its own entries in ClearSavedFileList, so it gets a clone and
            // not the object that goes into the image list.
            fSavedFileList->Insert(image->Clone());
        } else if (LastCopyMayBeRetried() || LastCopyFailed()) {
            // Changed while it was copied, or the copy failed (a full disk, a
            // folder not writable, a volume gone): forgotten, so the next
            // poll tries again.
            if (const long position = fDummyFileList->GetSize();
                position > 0 && fDummyFileList->GetFile(position) == seen) {
                // With the entry gone the name is unknown again, and the rescan flag makes the
                // next poll look even if the folder's date stands still.
                fDummyFileList->AtDelete(position);
                delete seen;
            }
            state.rescan = true;
            return;
        } else {
            FInfo info {};
            if (seen->GetFinderInfo(info) == noErr
                && (info.fdType == MakeOSType("appl") || info.fdType == MakeOSType("APPL")))
                DisplayNormalMessage("You pointed to a folder that contains an application!!!");
            return;
        }
    } else {
        // Listed in place: the image list gets a clone, because `seen` belongs to fDummyFileList.
        // Without a copy there is no copied state, so NoteTaken reads the file itself, and no copy
        // record is made that could lead to its deletion.
        image = seen->Clone();
        FSSpec source {};
        seen->GetFileSpec(source);
        fCopiedFiles->NoteTaken(keyOf(source), pathOf(source), nullptr, sitting);
    }
    if (!ListTakenPicture(image, showProgress, state))
        state.rescan = true;
    if (showProgress)
        progress()->SetValue1(GetNumberOfFiles());
}

std::string TDummyCameraHandler::SittingFolderPath()
{
    FSSpec folder {};
    // While a sitting is being started its folder comes from the start-sitting data, later from
    // the current folder. The name is blanked for the path, so a spec that names a file gives the
    // path of its folder.
    if (IsStartSitting())
        folder = GetStartSittingFSSpec();
    else
        GetCurrentFolderFSSpec(folder);
    return pathOf(FSSpec { folder.vRefNum, folder.parID, {} });
}

bool TDummyCameraHandler::TakeCopyAlreadyInSitting(const FSSpec& source, const std::string& sourcePath,
                                                   bool showProgress, ScanState& state)
{
    // True means that the picture is dealt with and must not be copied; false sends the caller on
    // to make a copy. Without a sitting folder nothing can be compared, so the answer is false.
    const std::string sitting = SittingFolderPath();
    if (sitting.empty())
        return false;
    const std::string key = keyOf(source);
    std::string copyPath;
    // Copied in this run of the station: the copy, under whatever name it
    // has now.
    if (const auto copied = fCopiedFiles->copies.find(key);
        copied != fCopiedFiles->copies.end() && copied->second.folder == sitting
        && CopiedFiles::SourceUnchanged(copied->second))
        copyPath = CopiedFiles::PlaceOf(copied->second);
    // Copied before (the station started again since): a file of the
    // source's name in the sitting folder, the same bytes.
    if (copyPath.empty()) {
        // For "/Hot/IMG_1.jpg" the sitting folder is searched for "IMG_1.jpg". The name alone
        // proves nothing, as cameras reuse numbers, so the contents have to be equal.
        const std::string named = sitting + "/" + sourcePath.substr(sourcePath.rfind('/') + 1);
        struct stat st {};
        if (::stat(named.c_str(), &st) == 0 && S_ISREG(st.st_mode) && CopiedFiles::SameContents(sourcePath, named))
            copyPath = named;
    }
    if (copyPath.empty())
        return false;
    FSSpec copy {};
    FileState now;
    if (PathToFSSpec(copyPath, &copy) != noErr || !readFileState(sourcePath, now))
        return false;
    // The copy is recorded anew, so this source too can be deleted later under the same checks as
    // one copied just now.
    fCopiedFiles->Record(source, copy, now);
    fCopiedFiles->NoteTaken(key, sourcePath, &now, sitting);
    // The image is already in the sitting's list, so it is not listed a second time.
    if (fImageList && fImageList->IndexOfFile(copy) > 0)
        return true;
    auto* image = new TFile();
    if (image->Specify(copy) != noErr) {
        delete image;
        return true;
    }
    ListTakenPicture(image, showProgress, state);
    return true;
}

bool TDummyCameraHandler::IsNewEntry(long dirID, const unsigned char* name) const
{
    if (!fDummyFileList->CheckIfNameExistsInList(dirID, name))
        return true;
    // A known name counts as new again when a copy was made from it and the file has changed
    // since, for instance when a camera starts its numbers over. Known entries without a copy
    // record, such as folders, stay known.
    const auto copied = fCopiedFiles->copies.find(keyOf(dirID, name));
    return copied != fCopiedFiles->copies.end() && !CopiedFiles::SourceUnchanged(copied->second);
}

bool TDummyCameraHandler::ForgetReplacedSource(TFile* file)
{
    const auto copied = fCopiedFiles->copies.find(keyOf(file));
    if (copied == fCopiedFiles->copies.end() || CopiedFiles::SourceUnchanged(copied->second))
        return false;
    // The copy stays in the sitting; the file it was made from is gone.
    fCopiedFiles->copies.erase(copied);
    // The list entry is found by key and freed; `file` is the caller's own fresh object and stays
    // valid, so it can be inserted next.
    if (const long position = fDummyFileList->GetFilePosition(file); position > 0) {
        TFile* entry = fDummyFileList->GetFile(position);
        fDummyFileList->AtDelete(position);
        delete entry;
    }
    return true;
}

void TDummyCameraHandler::RememberAndTake(TFile* file, bool add, bool showProgress, bool rescanAll, bool checkVendaro,
                                          ScanState& state)
{
    // Takes over `file`: it is freed here when already known, otherwise the list owns it. A full
    // rescan skips the test and can leave several entries with one key.
    if (!rescanAll && fDummyFileList->CheckIfFileExistsInList(file) && !ForgetReplacedSource(file)) {
        delete file;
        return;
    }
    // Must come before TakeNewFile, which expects the file as the last entry in case it has to be
    // forgotten again.
    fDummyFileList->Insert(file);
    TakeNewFile(file, add, showProgress, checkVendaro, state);
}

bool TDummyCameraHandler::FindNewEntries(bool rescanAll, std::vector<NewEntry>& entries, ScanState& state)
{
    const short vRefNum = fHotFolderSpec.vRefNum;
    const long dirID = fHotFolderSpec.parID;
    long total = 0;
    if (const OSErr err = getFolderItemCount(vRefNum, dirID, total); err != noErr) {
        // A folder that cannot be counted ends the polling, so that the error is not shown again
        // by each poll.
        setCheckForNewFiles(false);
        checkFileError(err);
        return false;
    }
    if (total == 0)
        total = GetSpecialNumberOfFiles(vRefNum, dirID);
    // What is new is found by name, not by the number of entries: a
    // remembered file may have left while another arrived. Names alone need
    // no call of the file system per entry.
    int retries = 0;
    for (long index = 1;;) {
        NewEntry entry;
        CInfoPBRec pb;
        pb.hFileInfo.ioNamePtr = entry.name;
        pb.hFileInfo.ioVRefNum = vRefNum;
        pb.hFileInfo.ioDirID = static_cast<SInt32>(dirID);
        pb.hFileInfo.ioFDirIndex = static_cast<SInt32>(index);
        const OSErr err = PBGetCatInfoPartsSync(&pb, kCatInfoNameAndKind);
        // The count is merely a hint. With 12 counted entries, "not found" at index 13 is the
        // normal end, while at index 12 it means that the folder has shrunk. If files arrived
        // after counting, the walk goes on past 12 until nothing is found.
        if (err == fnfErr && index > total)
            break; // past the last entry
        if (err == fnfErr) {
            // The folder lost entries since it was counted: the same index
            // is read again a few times, then the walk ends.
            state.rescan = true;
            // The retries are counted for the whole walk, not per index: after 5 waits the sixth
            // miss ends it, and the names found so far are still used.
            if (++retries > kMaxRetries)
                break;
            Delay(kRetryTicks, nullptr);
            continue;
        }
        // Another error costs this one entry; the walk goes on and a later poll looks again.
        if (err != noErr)
            state.rescan = true;
        else if (rescanAll || IsNewEntry(dirID, entry.name))
            entries.push_back(entry);
        ++index;
    }
    // When the date moved but no new name was found, the folder is marked for another look. After
    // a look under the same date it is not, or the polls would scan without end. During a walk
    // through subfolders an empty folder is normal and the answer stays true.
    if (entries.empty() && !fScanningSubFolders) {
        if (!fSameDateLook)
            InvalidateFolderModDate(true);
        return false;
    }
    return true;
}

long TDummyCameraHandler::AddFilesToList3(bool add, bool showProgress, bool rescanAll)
{
    const short vRefNum = fHotFolderSpec.vRefNum;
    const long dirID = fHotFolderSpec.parID;
    ScanState state;
    std::vector<NewEntry> entries;
    if (!FindNewEntries(rescanAll, entries, state))
        return 0;
    const tInputPrefs& prefs = inputPrefs();
    if (isCameraKind() && prefs.dummyCameraDelay > 0) {
        fImageList->Changed(kWaitForCameraBegins, nullptr);
        // The setting is in seconds and Delay counts ticks: 1.5 gives 90. The wait lies between
        // collecting the names and reading the files' details, so the details are those after the
        // wait.
        Delay(static_cast<UInt32>(prefs.dummyCameraDelay * 60.0f), nullptr);
        fImageList->Changed(kWaitForCameraEnds, nullptr);
    }

    // The new entries in catalog order, each read by its name: entries that
    // come or go meanwhile move no other entry.
    for (NewEntry& entry : entries) {
        unsigned char* name = entry.name;
        CInfoPBRec pb;
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = vRefNum;
        pb.hFileInfo.ioDirID = static_cast<SInt32>(dirID);
        pb.hFileInfo.ioFDirIndex = 0;
        if (PBGetCatInfoPartsSync(&pb, kCatInfoEverything) != noErr) {
            // Gone since the names were read, or unreadable: the next poll looks again.
            state.rescan = true;
            continue;
        }
        const HFileInfo& info = pb.hFileInfo;
        const CStr255_AC itemName(name);
        if (info.ioFlAttrib & kioFlAttribDirMask) {
            // Folders are remembered without being taken, so that later polls do not find them as
            // new entries again.
            if (TFile* folder = makeFileInFolder(vRefNum, dirID, name))
                RememberAndTake(folder, false, false, rescanAll, false, state);
        } else if (FInfo finder = info.ioFlFndrInfo; isCanonCameraTempFile(itemName) || myFSSpecIsTempFSSpec(finder)) {
            // Temporary files are not remembered: one that loses its temporary mark but keeps its
            // name must still count as new.
            state.rescan = true;
        } else if (info.ioFlFndrInfo.fdFlags & kIsInvisible) {
            if (itemName == ".DS_Store") {
                // The Finder's folder file is removed and not remembered; other invisible files
                // are remembered but not taken.
                if (FSSpec store {}; FSMakeFSSpec(vRefNum, static_cast<SInt32>(dirID), name, &store) == noErr)
                    FSpDelete(&store);
            } else if (TFile* file = makeFileInFolder(vRefNum, dirID, name)) {
                RememberAndTake(file, false, false, rescanAll, false, state);
            }
        } else if (info.ioFlAttrib & kioFlAttribFileOpenMask) {
            // Still being written: looked at again by the next poll.
            state.rescan = true;
            ++state.beingWritten;
        } else {
            // Continue answers true when the operator cancels. The entries not reached are not
            // remembered and so remain new for a later scan.
            if (showProgress && progress()->Continue(1)) {
                state.cancelled = true;
                break;
            }
            myNewApplicationPollEvent();
            FSSpec fileSpec {};
            SInt16 refNum = 0;
            // Opening the data fork shows whether the file can be read at all; it is closed again
            // before anything is copied. If it fails, the file is not remembered and the date of 0
            // makes the next poll scan again.
            if (FSMakeFSSpec(vRefNum, static_cast<SInt32>(dirID), name, &fileSpec) != noErr
                || FSpOpenDF(&fileSpec, fsRdPerm, &refNum) != noErr) {
                SetFolderModDate(0);
            } else {
                short permission = 0;
                GetPermission(refNum, &permission);
                FSClose(refNum);
                fInvalidCount = 0;
                if (TFile* file = makeFileInFolder(vRefNum, dirID, name))
                    RememberAndTake(file, add, showProgress, rescanAll, true, state);
            }
        }
    }
    if (state.rescan)
        InvalidateFolderModDate(true);
    if (showProgress)
        progress()->Stop();
    // TakeArrivingPictures waits as long as this is above 0, so each scan that gets this far has
    // to set it.
    fWaitingAtLastScan = state.beingWritten;
    return state.added;
}

// The variant for large folders: it takes the files in name order instead of catalog order and
// passes over folders and invisible files without remembering them. The return value is 0 in all
// cases, so callers compare the size of the image list before and after.
short TDummyCameraHandler::AddFilesToList4(bool add, bool showProgress, bool rescanAll)
{
    const short vRefNum = fHotFolderSpec.vRefNum;
    const long dirID = fHotFolderSpec.parID;
    ScanState state;
    std::vector<NewEntry> entries;
    if (!FindNewEntries(rescanAll, entries, state))
        return 0;

    // The visible files among them in name order; what the catalog says of
    // each is read with the name.
    struct Listed {
        Str63 name;
        SInt8 attributes;
        FInfo finder;
    };
    std::vector<Listed> listed;
    listed.reserve(entries.size());
    for (NewEntry& entry : entries) {
        Listed item {};
        std::memcpy(item.name, entry.name, sizeof item.name);
        CInfoPBRec pb;
        pb.hFileInfo.ioNamePtr = item.name;
        pb.hFileInfo.ioVRefNum = vRefNum;
        pb.hFileInfo.ioDirID = static_cast<SInt32>(dirID);
        pb.hFileInfo.ioFDirIndex = 0;
        if (PBGetCatInfoPartsSync(&pb, kCatInfoEverything) != noErr) {
            state.rescan = true;
            continue;
        }
        if ((pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) || (pb.hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible))
            continue;
        item.attributes = pb.hFileInfo.ioFlAttrib;
        item.finder = pb.hFileInfo.ioFlFndrInfo;
        listed.push_back(item);
    }
    TSortedByNameFileList files;
    // Holds pointers into `listed`, which therefore must not grow from here on; it is filled
    // completely before the first pointer is taken.
    std::unordered_map<std::string, const Listed*> byKey;
    for (const Listed& item : listed)
        if (TFile* file = makeFileInFolder(vRefNum, dirID, item.name)) {
            byKey[keyOf(file)] = &item;
            files.Insert(file);
        }

    for (long i = 1; i <= files.GetSize(); ++i) {
        TFile* listedFile = static_cast<TFile*>(files.At(i));
        if (showProgress && progress()->Continue(1)) {
            state.cancelled = true;
            break;
        }
        myNewApplicationPollEvent();
        // The key leads back from the sorted file to its catalog details, so they need not be read
        // a second time.
        const Listed* item = byKey[keyOf(listedFile)];
        // Files still being written are never taken: the next poll looks again.
        FInfo finder = item->finder;
        if ((item->attributes & kioFlAttribFileOpenMask) || myFSSpecIsTempFSSpec(finder)
            || isCanonCameraTempFile(CStr255_AC(item->name))) {
            state.rescan = true;
            if (item->attributes & kioFlAttribFileOpenMask)
                ++state.beingWritten;
            continue;
        }
        FSSpec fileSpec {};
        listedFile->GetFileSpec(fileSpec);
        SInt16 refNum = 0;
        if (FSpOpenDF(&fileSpec, fsRdPerm, &refNum) != noErr) {
            SetFolderModDate(0);
            continue;
        }
        if (showProgress)
            progress()->SetText1(CStr255_AC(item->name));
        short permission = 0;
        GetPermission(refNum, &permission);
        FSClose(refNum);
        fInvalidCount = 0;
        if (!rescanAll && fDummyFileList->CheckIfFileExistsInList(listedFile) && !ForgetReplacedSource(listedFile))
            continue;
        // A second object for the same file: this one goes to fDummyFileList and lives on, while
        // the one in `files` is freed at the end of this method.
        TFile* entry = makeFileInFolder(vRefNum, dirID, item->name);
        if (!entry)
            continue;
        const long before = state.added;
        const bool wasRescan = state.rescan;
        fDummyFileList->Insert(entry);
        TakeNewFile(entry, add, showProgress, false, state);
        // Beeps when this file was not added and was the first to ask for a rescan. As
        // state.rescan stays true afterwards, a scan beeps at most once however many copies fail.
        if (add && state.added == before && state.rescan && !wasRescan)
            SysBeep(1);
    }
    // Frees the sorting objects, including those not reached after a cancel.
    for (long i = 1; i <= files.GetSize(); ++i)
        delete static_cast<TFile*>(files.At(i));
    files.DeleteAll();
    if (state.rescan)
        InvalidateFolderModDate(true);
    if (showProgress)
        progress()->Stop();
    fWaitingAtLastScan = state.beingWritten;
    return 0;
}

short TDummyCameraHandler::AddAllFilesInSubFoldersToList(FSSpec folder)
{
    long count = 0;
    // Scans the subfolders of `folder` at every depth but not the files directly in it;
    // ProcessFunction7 scans those itself. fHotFolderSpec is left at the last subfolder visited,
    // so the caller has to restore it.
    if (getFolderItemCount(folder.vRefNum, folder.parID, count) != noErr)
        return 0;
    for (long index = 1; index <= count; ++index) {
        Str63 name { 0 };
        CInfoPBRec pb;
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = folder.vRefNum;
        pb.hFileInfo.ioDirID = folder.parID;
        pb.hFileInfo.ioFDirIndex = static_cast<SInt32>(index);
        if (PBGetCatInfoPartsSync(&pb, kCatInfoFinderInfo) == noErr && (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask)
            && !(pb.hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible)) {
            progress()->SetText2(CStr255_AC(name));
            // After the call ioDirID holds the id of the folder found and no longer that of its
            // parent, so it can be used for the scan and for the next level down.
            const FSSpec sub { folder.vRefNum, pb.hFileInfo.ioDirID, {} };
            FSSpec named = sub;
            // Copies the length byte and the characters: 5 bytes for a name of 4.
            std::memcpy(named.name, name, name[0] + 1u);
            SetHotFolderFSSpec(named);
            // Runs without its own progress display, because the scan would otherwise stop the
            // indicator that the caller started and still needs.
            AddFilesToList3(true, false, true);
            progress()->SetValue1(GetNumberOfFiles());
            // -99 means cancelled and is handed up through all levels, so the whole walk ends.
            if (AddAllFilesInSubFoldersToList(sub) == -99)
                return -99;
        }
        myNewApplicationPollEvent();
        if (progress()->Continue(0))
            return -99;
    }
    return 0;
}

// ---- Status, removal and the sitting's steps -------------------------------------------------------

short TDummyCameraHandler::GetIconAndStatusText(CStr255_AC& text)
{
    const tInputPrefs& prefs = inputPrefs();
    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    if (isCameraKind())
        text = CStr255_AC("Polling ") + prefs.dummyCameraName + CStr255_AC::FromUtf8(" Hot Folder…");
    else
        text = CStr255_AC::FromUtf8("Polling Hot Folder…");
    // The second line shows where the pictures come from: volume CARD and folder SHOTS give
    // "CARD/…/SHOTS" in quotation marks.
    text += '\r';
    text += '"';
    text += sitting->pcCardVolumeName;
    text += CStr255_AC::FromUtf8("/…/");
    text += sitting->pcCardDirName;
    text += '"';
    return kHotFolderStatusIcon;
}

void TDummyCameraHandler::RemoveFromOtherLists(TFile* file)
{
    const long position = fDummyFileList->GetFilePosition(file);
    if (position < 1)
        return;
    TFile* entry = fDummyFileList->GetFile(position);
    // The record goes with the entry, so nothing here can delete the hot-folder file later. If the
    // file is still there, its name is unknown again and the next look treats it as new.
    fCopiedFiles->copies.erase(keyOf(entry));
    fDummyFileList->AtDelete(position);
    delete entry;
    InvalidateFolderModDate(true);
}

short TDummyCameraHandler::ProcessFunction6()
{
    if (IsSchoolPhotographyMode() || getMyStartSittingPrefs()->copyImagePref.showCopiedFileOnly)
        return 0;
    tInputPrefs* prefs = getMyInputPrefs();
    const SInt16 autoMark = prefs->autoMarkNewImages;
    // Files already in the sitting folder are not new captures, so automatic marking is off while
    // they are listed. Afterwards the setting is put back as 0 or 1; another non-zero value
    // becomes 1.
    prefs->autoMarkNewImages = 0;
    FSSpec sitting {};
    GetCurrentFolderFSSpec(sitting);
    PutFilesInList(sitting.vRefNum, sitting.parID, false);
    prefs->autoMarkNewImages = autoMark ? 1 : 0;
    return 0;
}

short TDummyCameraHandler::ProcessFunction7()
{
    const tInputPrefs& prefs = inputPrefs();
    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    if (IsSchoolPhotographyMode() && IsStartSitting() && prefs.kind != kInputKindFile)
        return 0;
    // False while the first load runs; every way out below this point sets it to true.
    fLoadDone = false;
    const FSSpec hotFolder = fHotFolderSpec;
    // The size before the scan shows whether a picture came in, since AddFilesToList4 does not
    // report a count.
    const long before = fImageList ? fImageList->GetSize() : 0;
    if ((sitting->search4FilesInSubFolders && prefs.kind == kInputKindFile) || prefs.newUnmountCameraHotFolderMode) {
        fAddedCount = 0;
        progress()->Start(-1, kGettingFilesProgress, CStr255_AC::FromUtf8("Getting Files…"), 0);
        if (fScanningSubFolders)
            AddAllFilesInSubFoldersToList(hotFolder);
        // Restored before the next scan, which reads fHotFolderSpec and takes the files lying
        // directly in the hot folder.
        SetHotFolderFSSpec(hotFolder);
        progress()->SetDeterminate(false);
        progress()->SetText2(CStr255_AC(hotFolder.name));
        AddFilesToList3(true, true, true);
        if (fImageList && fImageList->GetSize() == before)
            TakeArrivingPictures();
        progress()->Stop();
    } else {
        const long count = entryCountOf(hotFolder);
        progress()->Start(count, kCopyingFilesProgress, CStr255_AC("Copying Files"), 0);
        myNewApplicationPollEvent();
        // 50 entries are still scanned in catalog order; from 51 on the files are sorted by name
        // first. Folders and invisible files count towards this number too.
        if (count > kBulkScanAbove)
            AddFilesToList4(true, true, true);
        else
            AddFilesToList3(true, true, true);
        if (fImageList && fImageList->GetSize() == before)
            TakeArrivingPictures();
        progress()->Stop();
    }
    if (isBarcodeCardImport()) {
        fLoadDone = true;
        // The barcode import returns its own status and the card's clean-up below is not reached.
        return runBarcodeCardImport(*this);
    }
    if (prefs.kind == kInputKindCamera && prefs.newUnmountCameraHotFolderMode)
        deleteCardAndUnmount();
    fLoadDone = true;
    return 0;
}

void TDummyCameraHandler::TakeArrivingPictures()
{
    // A picture moved into the hot folder a moment before the sitting
    // started counts as being written until it has been still for a while:
    // the sitting waits for it rather than start empty ("No images were
    // found!" for files) with its first picture on the way.
    const auto until = std::chrono::steady_clock::now() + kArrivingPicturesWait;
    // Ends when no file is being written any more, when the time is up, or when the first picture
    // has come in. The scan in the loop updates fWaitingAtLastScan. The steady clock keeps the
    // wait right if the system time is changed.
    while (fWaitingAtLastScan > 0 && std::chrono::steady_clock::now() < until) {
        myNewApplicationPollEvent();
        Delay(kArrivingPictureTicks, nullptr);
        if (AddFilesToList3(true, false, false) > 0)
            break;
    }
}

short TDummyCameraHandler::ProcessFunction8()
{
    const tInputPrefs& prefs = inputPrefs();
    FSSpec hotFolder = fHotFolderSpec;
    unsigned long modDate = 0;
    // In this mode nothing is asked or deleted; the folder's present date is taken as seen.
    if (prefs.newUnmountCameraHotFolderMode) {
        if (GetFolderModificationDate(modDate, &hotFolder) == noErr) {
            fFolderModDate = modDate;
            // A picture arriving later in the same second leaves the date
            // as it is: the next poll looks anyway.
            fFolderModDateOpen = folderModDateMayStillChange(hotFolder.vRefNum, modDate);
        }
        return 0;
    }
    const bool holdsFiles = entryCountOf(hotFolder) > 0;
    if (holdsFiles && sittingCopyOn() && isCameraKind() && getBaseNamePrefPtr()->type != 6) {
        // Only the pictures whose verified copies are in a sitting may go: a
        // picture whose copy failed stays for the next poll to copy.
        const std::vector<std::string> sources
            = fCopiedFiles->VerifiedSourcesIn(pathOf(FSSpec { hotFolder.vRefNum, hotFolder.parID, {} }));
        // The operator is asked only if at least one verified picture could go, and not when the
        // setting already agrees.
        if (!sources.empty() && (prefs.deleteHotFolderAtStartup || operatorAgreesToDelete(kDeleteHotFolderAlert))) {
            for (const std::string& source : sources) {
                FSSpec file {};
                if (PathToFSSpec(source, &file) == noErr)
                    FSpDelete(&file);
            }
        }
        // Drops the records of the files just deleted; those the operator kept stay recorded.
        fCopiedFiles->ForgetLeftSources();
    }
    // Must come before the question about earlier sittings: it empties the list of left-overs, to
    // which the other one adds.
    AskAboutLeftOverPictures(hotFolder);
    if (!isCameraKind())
        AskAboutPicturesOfEarlierSittings();
    // In school mode the present date is kept when the folder has entries, so polls do not scan
    // until it changes. Otherwise 0 makes the next poll scan in any case.
    if (IsSchoolPhotographyMode() && entryCountOf(hotFolder) > 0
        && GetFolderModificationDate(modDate, &hotFolder) == noErr)
        fFolderModDate = modDate;
    else
        fFolderModDate = 0;
    fFolderModDateOpen = false;
    return 0;
}

void TDummyCameraHandler::AskAboutLeftOverPictures(const FSSpec& hotFolder)
{
    // Cleared before the early returns, so that what was left out of the previous sitting does not
    // carry over to this one.
    fCopiedFiles->leftOvers.clear();
    if (!sittingCopyOn() || !isCameraKind())
        return;
    const std::string folder = pathOf(FSSpec { hotFolder.vRefNum, hotFolder.parID, {} });
    std::vector<std::string> pictures;
    if (DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.empty() || name[0] == '.')
                continue;
            FSSpec waiting {};
            if (PathToFSSpec(folder + "/" + name, &waiting) != noErr)
                continue;
            // Counts just what a scan could take, so the number in the alert is that of pictures
            // and not of folder entries. Names starting with a dot and anything but regular files
            // are passed over.
            TFile file;
            if (file.Specify(waiting) != noErr || !IsValidImageFile(&file))
                continue;
            struct stat info {};
            if (::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
                pictures.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    if (pictures.empty())
        return;
    const CStr255_AC count(std::to_string(pictures.size()).c_str());
    ParamText(count.Data(), nullptr, nullptr, nullptr);
    // Pictures enter the sitting on the explicit "add" answer alone; any other result leaves them
    // out.
    if (MacAppAlert(kLeftOverPicturesAlert, nullptr, kLeaveLeftOversAnswer) == kAddLeftOversAnswer)
        return;
    for (const std::string& path : pictures) {
        FSSpec waiting {};
        FileState state;
        // The state is noted with the name, so that IsLeftOver holds back this very file and not a
        // later one of the same name.
        if (PathToFSSpec(path, &waiting) == noErr && readFileState(path, state))
            fCopiedFiles->leftOvers[keyOf(waiting)] = state;
    }
}

void TDummyCameraHandler::AskAboutPicturesOfEarlierSittings()
{
    // Also drops the records of pictures that have left the hot folder, so the number shown is of
    // files that are there now.
    const std::unordered_map<std::string, FileState> earlier = fCopiedFiles->TakenElsewhere(SittingFolderPath());
    if (earlier.empty())
        return;
    const CStr255_AC count(std::to_string(earlier.size()).c_str());
    ParamText(count.Data(), nullptr, nullptr, nullptr);
    if (MacAppAlert(kEarlierSittingsPicturesAlert, nullptr, kLeaveLeftOversAnswer) == kAddLeftOversAnswer)
        return;
    // From here these pictures are handled like other left-overs: TakeNewFile remembers them
    // without taking them.
    for (const auto& [key, state] : earlier)
        fCopiedFiles->leftOvers[key] = state;
}

void TDummyCameraHandler::TakeLastPictures()
{
    // Applies to camera sittings still being started and without the card mode; in other cases the
    // last look is not made.
    if (!IsStartSitting() || !isCameraKind() || inputPrefs().newUnmountCameraHotFolderMode)
        return;
    // The folder's date may not have moved for a picture that came within
    // its granularity: the look is made all the same.
    SetFolderModDate(0);
    Check4NewFiles();
}

short TDummyCameraHandler::ProcessFunction11()
{
    // The last look comes first, so that late pictures are copied and recorded before deletion is
    // considered and the list is emptied.
    TakeLastPictures();
    if (fDummyFileList->GetSize() > 0 && isCameraKind()) {
        FSSpec first {};
        fDummyFileList->GetFile(1)->GetFileSpec(first);
        // The first remembered file stands for the folder: if it is gone, nothing is asked. The
        // alert appears only when the setting has not already agreed to the deletion.
        if (sittingCopyOn() && IsExistingFile(&first)
            && (inputPrefs().deleteHotFolderOnReturnToMain || operatorAgreesToDelete(kDeleteHotFolderAlert)))
            DeleteCopiedHotFolderFiles(0);
    }
    // Must follow the deletion, which works through this list. The copy records survive it, so
    // files not deleted now can still go at the next start.
    ClearDummyFileList();
    fCopiedFiles->WriteTaken();
    return 0;
}
