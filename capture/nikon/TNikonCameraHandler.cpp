#include "capture/nikon/TNikonCameraHandler.h"
#include "capture/ImageListChanges.h"

#include "capture/CaptureAppModes.h"
#include "capture/FindFlashCardWindow.h"
#include "capture/nikon/NikonModuleControl.h"

#include "sittings/TImageFileList.h"
#include "net/CaptureApps.h"
#include "net/VorlNSNotificationCenter.h"
#include "printers/PrintStatistics.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"

#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileCopying.h"
#include "foundation/FileIdentity.h"
#include "foundation/FloatingAlert.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"

#include "base/AtomicFile.h"
#include "base/Writeback.h"
#include "devices/nikon/NikonCameraModule.h"
#include "files/AppleDouble.h"
#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "files/Sidecar.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/ConsoleOutput.h"
#include "system/Gestalt.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

constexpr long kChangeAcquiring = 1323;
constexpr long kChangeImageAdded = 1375;
constexpr long kChangeImageShown = 1342;
constexpr long kChangeReconnected = 1330;
constexpr long kChangeDisconnected = 1356;
constexpr long kReconnectIdleTicks = 30;
constexpr UInt32 kNoIdle = 0x7FFFFFFF;
constexpr short kRandomIdBaseName = 8;
constexpr UInt32 kImageData = 1;
constexpr long kMavericks = 0x108F;
constexpr unsigned kPictureMode = 0644;
constexpr int kNameAttempts = 16;
// At most this many pictures wait for a pause in the shooting to be flushed.
constexpr std::size_t kMostUnflushedPictures = 64;
constexpr char kCustomerSittingStudent[] = "???";

TNikonCameraHandler* gCurrentNikonHandler = nullptr;

// The extension (from the last '.') of a name, with the dot; "" without one.
std::string ExtensionOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string NameOf(const FSSpec& fileSpec)
{
    return std::string(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]);
}

void SetName(FSSpec& fileSpec, const std::string& name)
{
    const std::size_t length = std::min<std::size_t>(name.size(), sizeof fileSpec.name - 1);
    fileSpec.name[0] = static_cast<unsigned char>(length);
    std::memcpy(fileSpec.name + 1, name.data(), length);
}

bool Exists(const FSSpec& fileSpec)
{
    FSSpec probe = fileSpec;
    return IsExistingFile(&probe);
}

void MakeUnique(FSSpec& fileSpec)
{
    if (Exists(fileSpec))
        getUniqueNameFromExisting(&fileSpec);
}

OSType FileTypeOf(long fileDataType)
{
    switch (fileDataType) {
    case 2:
        return MakeOSType("TIFF");
    case 1:
        return MakeOSType("JPEG");
    default:
        return MakeOSType("NEF ");
    }
}

void DeleteFile(const FSSpec& fileSpec)
{
    FSpRstFLock(&fileSpec);
    FSpDelete(&fileSpec);
}

// The model handlers in the order the search tries them.
using ModelHandlerMaker = TNikonBaseCameraHandler* (*)();
struct tModelCandidate {
    const char* name;
    ModelHandlerMaker make;
};
template <class T>
TNikonBaseCameraHandler* Make()
{
    return new T;
}
constexpr tModelCandidate kModelCandidates[] = {
    { "TNikonTypeNewCameraHandler2", &Make<TNikonTypeNewCameraHandler2> },
    { "TNikonType0003CameraHandler2", &Make<TNikonType0003CameraHandler2> },
    { "TNikonType0002CameraHandler2", &Make<TNikonType0002CameraHandler2> },
    { "TNikonType0001CameraHandler2", &Make<TNikonType0001CameraHandler2> },
    { "TNikonD80CameraHandler", &Make<TNikonD80CameraHandler> },
    { "TNikonD40CameraHandler", &Make<TNikonD40CameraHandler> },
    { "TNikonD50CameraHandler2", &Make<TNikonD50CameraHandler2> },
    { "TNikonD70CameraHandler2", &Make<TNikonD70CameraHandler2> },
    { "TNikonD100CameraHandler2", &Make<TNikonD100CameraHandler2> },
    { "TNikonD200CameraHandler2", &Make<TNikonD200CameraHandler2> },
    { "TNikonD1CameraHandler2", &Make<TNikonD1CameraHandler2> },
    { "TNikonD2CameraHandler2", &Make<TNikonD2CameraHandler2> },
};

std::function<void(const char*)>& SearchObserver()
{
    static std::function<void(const char*)> observer;
    return observer;
}

// Closes the module tree and frees its record (the module stays loaded).
void CloseModuleTree()
{
    if (pRefMod) {
        if (Close_Module(pRefMod)) {
            std::free(pRefMod->pObject);
            std::free(pRefMod->pCapArray);
            std::free(pRefMod->pRefChildPtr);
            std::free(pRefMod);
        } else {
            // The module still holds the record: it is not freed under it.
            NSLog("TNikonCameraHandler: the module tree could not be closed");
        }
    }
    ulSrcID = 0;
    pRefMod = nullptr;
    pRefSrc = nullptr;
}

// The module's deliveries reach the newest Nikon handler.
void SeamSetExtension(const char* extension)
{
    if (gCurrentNikonHandler && extension)
        gCurrentNikonHandler->SetExtension(TemplatePascalStr<32>(extension));
}

OSErr SeamWrite(const unsigned char* data, UInt32 length, UInt32 fileDataType)
{
    return writeImageDataToFile(data, long(length), long(fileDataType));
}

void SeamDisconnected(bool disconnected)
{
    if (gCurrentNikonHandler)
        gCurrentNikonHandler->SetCameraDisconnected(disconnected);
}

// A picture goes into the page cache in writes of this size. Measured on a
// 6.18 kernel (ext4, 20 pictures of 8 MB): 64 KB writes took half as long
// again as 256 KB ones, for the calls alone; writes of 2 MB and more took
// four to five times as long, the page cache then taking them in large
// folios it has to find room for.
constexpr std::size_t kWritePiece = std::size_t(256) << 10;

// Writes the bytes into `file` a part at a time, asking the disk to take each
// part as soon as it is written, so that the flush before the rename waits
// only for the last of them.
bool WriteStartingWriteback(AtomicFileReplacement& file, const void* data, std::size_t size)
{
    constexpr std::size_t kPart = std::size_t(1) << 20;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t done = 0; done < size;) {
        const std::size_t count = std::min(kPart, size - done);
        for (std::size_t piece = 0; piece < count; piece += kWritePiece)
            if (!file.Write(bytes + done + piece, std::min(kWritePiece, count - piece)))
                return false;
        StartWriteback(file.fd(), off_t(done), off_t(count));
        done += count;
    }
    return true;
}

// The folder and name of a path.
void SplitFolder(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts a new file under `target`'s name, never replacing one: `write` makes
// the file at the path it is given and answers 0, or the errno of its
// failure; a name taken meanwhile (EEXIST) makes the next free one. noErr
// once the file is in place (`target` then names it).
template <class Write>
OSErr WriteUnderFreeName(FSSpec& target, Write write)
{
    OSErr err = ioErr;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        MakeUnique(target);
        std::string path;
        const OSErr pathErr = FSSpecToPath(target, path);
        if ((pathErr != noErr && pathErr != fnfErr) || path.empty())
            return pathErr != noErr ? pathErr : OSErr(bdNamErr);
        const int error = write(path);
        std::string folder;
        std::string name;
        SplitFolder(path, folder, name);
        DropCatalogSnapshot(folder);
        if (error == 0) {
            NoteFileWrittenByThisProcess(path);
            return noErr;
        }
        err = ErrnoToOSErr(error);
        NSLog("writeImageDataToFile: %s could not be written (errno %i)", path.c_str(), error);
        if (error != EEXIST)
            return err;
    }
    return err;
}

// Writes the bytes under `target`'s name, flushed, never replacing a file.
OSErr WriteNewFile(FSSpec& target, const void* data, long size)
{
    return WriteUnderFreeName(target, [data, size](const std::string& path) {
        AtomicFileReplacement file(path);
        if (!file.ok())
            return file.error();
        const bool written = WriteStartingWriteback(file, data, std::size_t(size))
            && file.Commit(kPictureMode, [](const std::string& from, const std::string& to) {
                   return RenameNoReplace(from, to);
               });
        return written ? 0 : file.error();
    });
}

// Writes the bytes in pieces of kWritePiece.
bool WriteAllTo(int fd, const unsigned char* bytes, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes + done, std::min(kWritePiece, size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Writes `bytes` to a new temporary file beside `path` (mode `mode`) and
// renames it to `path`, without a flush; with `replace` an existing file of
// that name is replaced, otherwise the rename fails with EEXIST. A read
// descriptor to flush the file through later, or -1 with errno set (nothing
// is left behind).
int WriteWithoutFlush(const std::string& path, const unsigned char* bytes, std::size_t size, mode_t mode,
                      bool replace)
{
    std::string folder;
    std::string name;
    SplitFolder(path, folder, name);
    std::string temporary = (folder == "/" ? std::string("/") : folder + "/") + AtomicTemporaryPrefix(name) + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    int error = 0;
    if (!WriteAllTo(fd, bytes, size) || ::fchmod(fd, mode) != 0)
        error = errno;
    // The descriptor the flush goes through reads: a file held open for
    // writing counts as busy to the readers of the sitting.
    const int flushFd = error == 0 ? ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (error == 0 && flushFd < 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = replace ? (::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno) : RenameNoReplace(temporary, path);
    if (error != 0) {
        if (flushFd >= 0)
            ::close(flushFd);
        ::unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    return flushFd;
}

// WriteNewFile without the flush: `flushFd` receives the descriptor to flush
// the picture through once it is in place.
OSErr WriteNewFileWithoutFlush(FSSpec& target, const void* data, long size, int& flushFd, std::string& pathOut)
{
    return WriteUnderFreeName(target, [&](const std::string& path) {
        flushFd = WriteWithoutFlush(path, static_cast<const unsigned char*>(data), std::size_t(size), kPictureMode,
                                    false);
        if (flushFd < 0)
            return errno;
        pathOut = path;
        return 0;
    });
}

// Sets the type and creator of the picture at `path` in its Finder-info
// file, written without a flush; the descriptor to flush that file through,
// or -1 (logged) when it could not be written.
int SetFileTypeWithoutFlush(const std::string& path, OSType type, OSType creator)
{
    AppleDouble sidecar;
    const OSErr readErr = ReadSidecarOf(path, sidecar);
    if (readErr != noErr && readErr != fnfErr) {
        NSLog("writeImageDataToFile: the Finder information of %s could not be read (%i)", path.c_str(), readErr);
        return -1;
    }
    unsigned char info[32];
    sidecar.GetFinderInfo(info);
    for (int i = 0; i < 4; ++i) {
        info[i] = static_cast<unsigned char>(type >> (24 - 8 * i));
        info[4 + i] = static_cast<unsigned char>(creator >> (24 - 8 * i));
    }
    sidecar.SetFinderInfo(info);
    const std::vector<unsigned char> bytes = sidecar.Serialize();
    const int fd = WriteWithoutFlush(SidecarPathFor(path), bytes.data(), bytes.size(), kPictureMode, true);
    if (fd < 0)
        NSLog("writeImageDataToFile: the Finder information of %s could not be written (errno %i)", path.c_str(), errno);
    return fd;
}

} // namespace

void SetNikonModelSearchObserver(std::function<void(const char* modelHandler)> observer)
{
    SearchObserver() = std::move(observer);
}

// ---- Life ----

TNikonCameraHandler::TNikonCameraHandler()
{
    gCurrentNikonHandler = this;
    tNikonHandlerSeam seam;
    seam.setExtension = &SeamSetExtension;
    seam.writeImageDataToFile = &SeamWrite;
    seam.setCameraDisconnected = &SeamDisconnected;
    SetNikonHandlerSeam(seam);
}

TNikonCameraHandler::~TNikonCameraHandler()
{
    LogToStandardOutput("TNikonCameraHandler::~TNikonCameraHandler\n");
    FlushWrittenPictures();
    CloseModuleTree();
    delete fModelHandler;
    fModelHandler = nullptr;
    if (gCurrentNikonHandler == this) {
        gCurrentNikonHandler = nullptr;
        SetNikonHandlerSeam({});
    }
}

TNikonCameraHandler* TNikonCameraHandler::Current()
{
    return gCurrentNikonHandler;
}

void TNikonCameraHandler::Broadcast(long change, bool withLastObject)
{
    BroadcastImageListChange(GetFileList(), change, withLastObject);
}

void TNikonCameraHandler::SetCameraDisconnected(bool disconnected)
{
    fCameraDisconnected = disconnected;
    Broadcast(kChangeDisconnected, false);
}

void TNikonCameraHandler::UnloadModelHandler()
{
    if (!fModelHandler)
        return;
    FlushWrittenPictures();
    CloseModuleTree();
    delete fModelHandler;
    fModelHandler = nullptr;
}

void TNikonCameraHandler::FlushWrittenPictures()
{
    if (fUnflushed.empty())
        return;
    std::vector<tUnflushedPicture> pictures;
    pictures.swap(fUnflushed);
    std::vector<int> errors(pictures.size(), 0);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        errors[i] = SyncDescriptor(pictures[i].fd, false);
        if (errors[i] == 0 && pictures[i].finderInfoFd >= 0)
            errors[i] = SyncDescriptor(pictures[i].finderInfoFd, false);
    }
    // Each folder once, after all its files: it makes their renames durable.
    std::set<std::string> folders;
    for (const tUnflushedPicture& picture : pictures)
        folders.insert(picture.folder);
    for (const std::string& folder : folders) {
        const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int error = dirFd < 0 ? errno : SyncDescriptor(dirFd, true);
        if (dirFd >= 0)
            ::close(dirFd);
        if (error == EINVAL || error == ENOTSUP)
            error = 0; // a file system that cannot flush a folder
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (pictures[i].folder == folder && errors[i] == 0)
                errors[i] = error;
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        tUnflushedPicture& picture = pictures[i];
        ::close(picture.fd);
        if (picture.finderInfoFd >= 0)
            ::close(picture.finderInfoFd);
        if (errors[i] != 0) {
            NSLog("TNikonCameraHandler: %s could not be flushed to the disk (%s); its copy stays on the camera",
                  picture.path.c_str(), std::strerror(errors[i]));
            if (picture.bodyCopy != 0)
                ForgetKeptNikonPicture(picture.bodyCopy);
        } else if (picture.bodyCopy != 0) {
            DeleteKeptNikonPicture(picture.bodyCopy);
        }
    }
}

// ---- Finding the body ----

short TNikonCameraHandler::FindCamera()
{
    LogToStandardOutput("TNikonCameraHandler::FindCamera\n");
    if (isNewNikonAppEnabled())
        return FindCameraThroughNikonCamerApp();

    TWindow* window = OpenCameraSearchWindow();
    if (fModelHandler) {
        FlushWrittenPictures();
        CloseModuleTree();
        LogToStandardOutput("Unable to Find Nikon Camera Again...\n");
        delete fModelHandler;
        fModelHandler = nullptr;
    }
    fMultipleType = false;
    bool found = false;
    for (const tModelCandidate& candidate : kModelCandidates) {
        delete fModelHandler;
        fModelHandler = candidate.make();
        if (SearchObserver())
            SearchObserver()(candidate.name);
        if (fModelHandler->FindCamera() == 0) {
            found = true;
            fMultipleType = &candidate == &kModelCandidates[0];
            break;
        }
    }
    if (window)
        window->Close();
    if (found)
        return 0;
    DisplayNormalMessage("No Nikon Camera could be found!");
    return -1;
}

short TNikonCameraHandler::FindCameraThroughNikonCamerApp()
{
    if (setupListenerForNikonApp())
        return 0;
    DisplayNormalMessage("No Nikon Camera could be found!");
    return -1;
}

short TNikonCameraHandler::FindCameraNoMessage()
{
    if (fModelHandler) {
        FlushWrittenPictures();
        CloseModuleTree();
        LogToStandardOutput("Unloaded Modules...\n");
        delete fModelHandler;
        fModelHandler = nullptr;
    }
    fModelHandler = new TNikonTypeNewCameraHandler2;
    return fModelHandler->FindCamera() == 0 ? 0 : -1;
}

short TNikonCameraHandler::ReConnect()
{
    LogToStandardOutput("TNikonCameraHandler::ReConnect()\n");
    setApplicationIdleFreq(kNoIdle);
    short result = -1;
    if (fMultipleType) {
        NSLog("Finding camera using new method...");
        if (MacAppAlert(kNikonReconnectAlertID, nullptr) != 1) {
            if (gApplication)
                gApplication->PostCommand(new TPostMenuCommand(kNikonGiveUpCommand, 0));
            return -1;
        }
        result = FindCameraNoMessage();
    } else if (fModelHandler) {
        fModelHandler->CleanUp();
        result = fModelHandler->FindCamera();
    }
    setApplicationIdleFreq(kReconnectIdleTicks);
    return result;
}

// ---- Polling ----

tagRefObj* TNikonCameraHandler::LookUpSource()
{
    pRefSrc = GetRefChildPtr_ID(pRefMod, SInt32(ulSrcID));
    return pRefSrc;
}

UInt32 TNikonCameraHandler::FirstWaitingItem()
{
    UInt32 id = 0;
    if (!pRefSrc || !SelectItem(pRefSrc, &id))
        return 0;
    return id;
}

// The module hears of the body (new pictures, a lost body) in its idle
// command; a loss it reports now is reconnected by the next poll. True when
// the body was just lost.
bool TNikonCameraHandler::GiveTheModuleItsTime()
{
    if (IsCameraDisconnected() || !pRefMod || !pRefMod->pObject)
        return false;
    Command_Async(pRefMod->pObject);
    return IsCameraDisconnected();
}

bool TNikonCameraHandler::Check4NewFiles()
{
    if (GiveTheModuleItsTime())
        return false;
    if (!IsCameraDisconnected()) {
        if (!LookUpSource())
            return false;
        const UInt32 id = FirstWaitingItem();
        if (!IsCameraDisconnected()) {
            if (id != 0) {
                if (getMyInputPrefs()->enableCustomerOrderMode
                    && GetCurrentStudent() == CStr255_AC(kCustomerSittingStudent)) {
                    myShowFloatingAlertWithString(QStringLiteral("Please scan a valid barcode first\u2026"));
                    setCheckForNewFiles(false);
                } else {
                    SaveImage();
                    if (fUnflushed.size() >= kMostUnflushedPictures)
                        FlushWrittenPictures();
                }
            } else {
                FlushWrittenPictures();
            }
            return false;
        }
    }
    FlushWrittenPictures();
    if (ReConnect() == 0) {
        Broadcast(kChangeReconnected, false);
        fCameraDisconnected = false;
    }
    return false;
}

bool TNikonCameraHandler::Check4NewFilesOnly()
{
    if (GiveTheModuleItsTime())
        return false;
    if (!IsCameraDisconnected()) {
        if (!LookUpSource())
            return false;
        const UInt32 id = FirstWaitingItem();
        if (!IsCameraDisconnected())
            return id != 0;
    }
    if (ReConnect() == 0) {
        Broadcast(kChangeReconnected, false);
        fCameraDisconnected = false;
    }
    return false;
}

bool TNikonCameraHandler::DoHandleMyKeys(TToolboxEvent* event)
{
    if (!event || !IsStartSitting() || event->GetCharacter() != ' ')
        return false;
    GrabImage();
    return true;
}

void TNikonCameraHandler::SetStartSitting(bool on)
{
    if (!on)
        FlushWrittenPictures();
    TAllFilesHandler::SetStartSitting(on);
}

// ---- Saving ----

tagRefObj* TNikonCameraHandler::OpenItem(UInt32 itemID)
{
    tagRefObj* item = GetRefChildPtr_ID(pRefSrc, SInt32(itemID));
    if (!item && AddChild(pRefSrc, SInt32(itemID)))
        item = GetRefChildPtr_ID(pRefSrc, SInt32(itemID));
    if (!item) {
        DisplayNormalMessage("Item object can't be opened.\n");
        return nullptr;
    }
    // Logged, not shown: an alert here would stop tethered shooting at every picture.
    NSLog("Item object is opened.");
    return item;
}

CStr255_AC TNikonCameraHandler::ModelCameraName(const char* unknown) const
{
    if (!fModelHandler)
        return CStr255_AC(unknown);
    nikonCameraInfo info;
    fModelHandler->GetCameraInfo(info);
    info.name[sizeof info.name - 1] = 0;
    std::string name(info.name);
    if (name.size() > 29)
        name.resize(29);
    return name.empty() ? CStr255_AC(unknown) : CStr255_AC(name.c_str());
}

void TNikonCameraHandler::SaveImage()
{
    const UInt32 itemID = FirstWaitingItem();
    if (itemID == 0)
        return;
    LogToStandardOutput("attempting to save image\n");

    FSSpec fileSpec = GetStartSittingFSSpec();
    const long number = getMyStartSittingPrefs()->fillInGaps4Numbering ? 1 : GetNumberOfFiles() + 1;
    CStr255_AC name;
    GetFileName(number, name);
    SetName(fileSpec, std::string(name.Bytes()));
    if (getBaseNamePrefPtr()->type != kRandomIdBaseName)
        MakeCaptureNameUnique(fileSpec);
    SetCurrentFile(fileSpec);
    SetCurrentFileSpec(fileSpec);
    Broadcast(kChangeAcquiring, false);

    tagRefObj* item = OpenItem(itemID);
    if (!item)
        return;
    UInt32 dataType = 0;
    if (!SelectData(item, &dataType)) {
        LogToStandardOutput("SelectData - failed\n");
        return;
    }
    LogToStandardOutput("SelectData - succesful\n");
    if (dataType == kImageData) {
        const CStr255_AC camera = ModelCameraName("Uknown Nikon Camera");
        g_bFileRemoved = 0;
        // The built-in module keeps the body's copy until this handler
        // deletes it after the picture's flush.
        fDeferringFlush = IsNikonCameraModuleEntryPoint(g_pMAIDEntryPoint);
        SetNikonCameraModuleKeepsAcquiredPictures(fDeferringFlush);
        const std::size_t written = fUnflushed.size();
        const bool acquired = ImageCommandLoop(item, kImageData) != 0;
        const UInt32 bodyCopy = fDeferringFlush ? TakeKeptNikonPicture() : 0;
        SetNikonCameraModuleKeepsAcquiredPictures(false);
        fDeferringFlush = false;
        if (fUnflushed.size() > written)
            fUnflushed.back().bodyCopy = bodyCopy;
        else if (bodyCopy != 0)
            ForgetKeptNikonPicture(bodyCopy);
        LogToStandardOutput(acquired ? "ImageCommandLoop - succesful\n" : "ImageCommandLoop - failed\n");
        long version = 0;
        if ((camera == CStr255_AC("D5300") || camera == CStr255_AC("D5200") || camera == CStr255_AC("D7100"))
            && Gestalt(MakeOSType("sysv"), &version) == noErr && version > kMavericks) {
            LogToStandardOutput("Nikon D5300 or D5200 or D7100 in Mavericks\n");
            g_bFileRemoved = 1;
        }
        if (g_bFileRemoved)
            RemoveChild(pRefSrc, SInt32(itemID));
    }
    countPrints(1, 8, 0, 0); // one capture
}

bool TNikonCameraHandler::CopyImageToFolder(FSSpec* file, bool)
{
    if (!file)
        return true;
    std::string path;
    // Customer pictures are never world-writable.
    if (FSSpecToPath(*file, path) == noErr && !path.empty())
        setPermission(path.c_str(), kPictureMode);
    AddFileToList(*file);
    SysBeep(1);
    SysBeep(1);
    Broadcast(kChangeImageAdded, true);
    Broadcast(kChangeImageShown, true);
    return true;
}

// ---- The shutter ----

short TNikonCameraHandler::GrabImage()
{
    if (isNewNikonAppEnabled()) {
        mySendGrabImageNotification();
        return 0;
    }
    if (!pRefSrc || !pRefSrc->pObject) {
        DisplayNormalMessage("An error occured trying to grab an image\xC9");
        return 0;
    }
    const short started = IssueProcess(pRefSrc, 17);
    if (pRefSrc && pRefSrc->pObject)
        Command_Async(pRefSrc->pObject);
    return started ? 0 : -2;
}

// ---- The temp file ----

FSSpec TNikonCameraHandler::TempFile() const
{
    FSSpec fileSpec {};
    GetTempFileSpec(&fileSpec);
    SetName(fileSpec, "TempNikonFile" + std::string(fExtension.Bytes()));
    return fileSpec;
}

void TNikonCameraHandler::CopyImageToTempFileLocation()
{
    const UInt32 itemID = FirstWaitingItem();
    if (itemID == 0)
        return;
    tagRefObj* item = OpenItem(itemID);
    if (!item)
        return;
    UInt32 dataType = 0;
    if (!SelectData(item, &dataType) || dataType != kImageData)
        return;
    g_bFileRemoved = 0;
    fWritingTempFile = true;
    ImageCommandLoop(item, kImageData);
    fWritingTempFile = false;
    if (g_bFileRemoved)
        RemoveChild(pRefSrc, SInt32(itemID));
}

bool TNikonCameraHandler::FetchTempFile(FSSpec& temp)
{
    temp = TempFile();
    SetTempFileSpec(temp);
    SetCurrentFileSpec(temp);
    if (!Exists(temp)) {
        CopyImageToTempFileLocation();
        // The delivered type may have changed the name.
        temp = GetCurrentFileSpec();
        SetTempFileSpec(temp);
    }
    return Exists(temp);
}

GWorldPtr TNikonCameraHandler::GetImageFromCamera(bool deleteFile, bool fullSize)
{
    FSSpec temp {};
    if (!FetchTempFile(temp))
        return nullptr;
    SetCurrentFile(temp);
    GWorldPtr image = fullSize ? GetFullSizeImage() : GetPreviewImage();
    if (deleteFile)
        DeleteFile(temp);
    return image;
}

void TNikonCameraHandler::GetImageFromCameraCopyOnly(FSSpec destination)
{
    FSSpec temp {};
    if (!FetchTempFile(temp))
        return;
    // The fetched picture goes only once its copy is in place; a failed
    // copy keeps it for the next try.
    if (doCopyTheFile(&temp, &destination, true) != 0) {
        NSLog("GetImageFromCameraCopyOnly: the picture was not copied to %s; it stays in the temporary file",
              CStr255_AC(destination.name).ToUtf8().c_str());
        return;
    }
    DeleteFile(temp);
}

void TNikonCameraHandler::DeleteTempFiles()
{
    DeleteFile(TempFile());
}

// ---- Status and the sitting's start ----

short TNikonCameraHandler::GetIconAndStatusText(CStr255_AC& text)
{
    if (isNewNikonAppEnabled())
        text = fCameraName + " Camera Ready\xC9";
    else if (!fModelHandler || IsCameraDisconnected())
        text = CStr255_AC("Nikon Camera Ready\xC9");
    else
        text = ModelCameraName("Unknown Nikon Camera") + " Camera Ready\xC9";
    return kNikonStatusIcon;
}

short TNikonCameraHandler::ProcessFunction6()
{
    if (IsSchoolPhotographyMode() || getMyStartSittingPrefs()->copyImagePref.showCopiedFileOnly)
        return 0;
    tInputPrefs* prefs = getMyInputPrefs();
    const bool marked = prefs->autoMarkNewImages != 0;
    prefs->autoMarkNewImages = 0;
    PutFilesInList(sittingFSSpec.vRefNum, sittingFSSpec.parID, false);
    prefs->autoMarkNewImages = marked ? 1 : 0;
    return 0;
}

// ---- Free functions ----

OSErr writeImageDataToFile(const void* data, long size, long fileDataType)
{
    TNikonCameraHandler* handler = TNikonCameraHandler::Current();
    if (!handler || !data || size <= 0)
        return paramErr;
    FSSpec target = handler->GetCurrentFileSpec();
    LogToStandardOutput("start writeImageDataToFile\n");
    // The name was made before the delivery: it takes the extension of the
    // file actually delivered (a NEF is never named ".JPG").
    const std::string name = NameOf(target);
    const std::string delivered(handler->GetExtension().Bytes());
    const std::string current = ExtensionOf(name);
    if (!delivered.empty() && QString::fromStdString(current).compare(QString::fromStdString(delivered),
                                                                      Qt::CaseInsensitive) != 0)
        SetName(target, name.substr(0, name.size() - current.size()) + delivered);
    if (handler->IsDeferringFlush()) {
        TNikonCameraHandler::tUnflushedPicture picture;
        const OSErr err = WriteNewFileWithoutFlush(target, data, size, picture.fd, picture.path);
        if (err != noErr)
            return err; // nothing is listed; the picture stays on the body
        std::string name;
        SplitFolder(picture.path, picture.folder, name);
        picture.finderInfoFd = SetFileTypeWithoutFlush(picture.path, FileTypeOf(fileDataType), MakeOSType("NAra"));
        handler->NoteUnflushedPicture(picture);
    } else {
        const OSErr err = WriteNewFile(target, data, size);
        if (err != noErr)
            return err; // nothing is listed; the picture stays on the body
        FInfo info {};
        if (FSpGetFInfo(&target, &info) == noErr) {
            info.fdType = FileTypeOf(fileDataType);
            info.fdCreator = MakeOSType("NAra");
            FSpSetFInfo(&target, &info);
        }
    }
    handler->SetCurrentFileSpec(target);
    LogToStandardOutput("end writeImageDataToFile\n");
    if (!handler->IsWritingTempFile())
        handler->CopyImageToFolder(&target, false);
    return noErr;
}

short ImageCommandLoop(tagRefObj* item, unsigned long dataType)
{
    tagRefObj* data = GetRefChildPtr_ID(item, SInt32(dataType));
    if (!data && AddChild(item, SInt32(dataType)))
        data = GetRefChildPtr_ID(item, SInt32(dataType));
    if (!data) {
        DisplayNormalMessage("Image object can't be opened.\n");
        return 0;
    }
    return IssueAcquire(data);
}
