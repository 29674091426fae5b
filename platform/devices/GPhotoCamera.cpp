#include "GPhotoCamera.h"
#include "base/CLocaleText.h"

#include "CoreSession.h"
#include "DeviceThread.h"
#include "base/PathComponent.h"
#include "system/Log.h"

#include <gphoto2/gphoto2.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cassert>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

static_assert(kCameraError == GP_ERROR && kCameraErrorBadParameters == GP_ERROR_BAD_PARAMETERS
              && kCameraErrorNotSupported == GP_ERROR_NOT_SUPPORTED && kCameraErrorIO == GP_ERROR_IO
              && kCameraErrorTimeout == GP_ERROR_TIMEOUT && kCameraErrorIORead == GP_ERROR_IO_READ
              && kCameraErrorIOUSBFind == GP_ERROR_IO_USB_FIND && kCameraErrorFileNotFound == GP_ERROR_FILE_NOT_FOUND,
              "the camera errors are libgphoto2's numbers");

namespace {

std::atomic<int> gWholeFileReads { 0 };
std::atomic<int> gCallsOffDeviceThread { 0 };

void CheckOnDeviceThread(const char* call)
{
    if (DeviceThread::OnDeviceThread())
        return;
    ++gCallsOffDeviceThread;
    NSLog("cameras: %s called off a device thread", call);
    assert(!"libgphoto2 called off a device thread");
}

// Every libgphoto2 call goes through this: it belongs on a device thread.
#define GP(call) (CheckOnDeviceThread(#call), (call))

// Errors after which the camera is no longer there.
bool IsIOError(int result)
{
    switch (result) {
    case GP_ERROR_IO:
    case GP_ERROR_IO_INIT:
    case GP_ERROR_IO_READ:
    case GP_ERROR_IO_WRITE:
    case GP_ERROR_IO_UPDATE:
    case GP_ERROR_IO_USB_CLEAR_HALT:
    case GP_ERROR_IO_USB_FIND:
    case GP_ERROR_IO_USB_CLAIM:
        return true;
    default:
        return false;
    }
}

void LogContextError(GPContext*, const char* text, void*)
{
    NSLog("camera: %s", text ? text : "");
}

GPContext* NewContext()
{
    GPContext* context = GP(gp_context_new());
    if (context)
        GP(gp_context_set_error_func(context, LogContextError, nullptr));
    return context;
}

std::string ChildPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string FormatNumber(float value)
{
    return FormatC("%g", static_cast<double>(value));
}

// Folders deeper than this, and files beyond this count, are not listed: a
// camera's memory holds a few levels (store, DCIM, 100CANON).
constexpr int kMaxFolderDepth = 8;
constexpr std::size_t kMaxListedFiles = 100000;
// A file read whole gets its room at once up to this size (beyond it the
// room grows as the file arrives).
constexpr std::uint64_t kMaxReservedWholeFile = std::uint64_t(1) << 30;

// The listing of a driver that reports no events is compared this often.
constexpr std::chrono::milliseconds kPollInterval { 500 };
// How long one wait for the camera's events may hold the device thread.
constexpr int kEventWaitMilliseconds = 100;

// A file read whole, in room that grows only when a file is larger than any
// before it (its bytes are not cleared first: they are all written over).
struct WholeFile {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;

    // Room for `wanted` bytes, the bytes so far kept; false when there is
    // no memory for it.
    bool Reserve(std::size_t wanted)
    {
        if (wanted <= capacity)
            return true;
        std::unique_ptr<char[]> larger(new (std::nothrow) char[wanted]);
        if (!larger)
            return false;
        if (size)
            std::memcpy(larger.get(), bytes.get(), size);
        bytes = std::move(larger);
        capacity = wanted;
        return true;
    }

    bool Append(const unsigned char* data, std::uint64_t length)
    {
        if (length > std::numeric_limits<std::size_t>::max() - size)
            return false;
        const std::size_t wanted = size + static_cast<std::size_t>(length);
        if (wanted > capacity && !Reserve(std::max(wanted, capacity + capacity / 2)))
            return false;
        if (length)
            std::memcpy(bytes.get() + size, data, static_cast<std::size_t>(length));
        size = wanted;
        return true;
    }
};

// ---------------------------------------------------------------------------
// One open camera: its device thread makes every libgphoto2 call.

class GPhotoSessionCore : public std::enable_shared_from_this<GPhotoSessionCore> {
public:
    GPhotoSessionCore(CameraDeviceInfo info, const CameraAbilities& abilities, CameraDeviceEvents events)
        : fInfo(std::move(info))
        , fAbilities(abilities)
        , fThread("camera " + fInfo.model)
        , fEvents(std::move(events))
    {
    }

    const CameraDeviceInfo fInfo;

    int Open()
    {
        {
            std::lock_guard lock(fMutex);
            fOpen = true;
        }
        fThread.Start([this] { return Idle(); }, shared_from_this());
        const int result = fThread.Call([this] { return InitCamera(); }, GP_ERROR);
        if (result < GP_OK)
            Close();
        return result;
    }

    void Close()
    {
        {
            std::lock_guard lock(fMutex);
            fOpen = false;
        }
        fThread.Finish([this] { ReleaseCamera(); });
    }

    bool IsLost() const { return fLost.load(); }

    void SetEvents(CameraDeviceEvents events)
    {
        std::lock_guard lock(fMutex);
        fEvents = std::move(events);
    }

    int ListFiles(std::vector<CameraDeviceFile>& files)
    {
        files.clear();
        return Run([&] {
            if (fPolling)
                GP(gp_filesystem_reset(fCamera->fs)); // the driver cannot tell us what changed
            return ListAll(files);
        });
    }

    int GetFileInfo(const std::string& folder, const std::string& name, CameraDeviceFile& file)
    {
        if (!IsCameraFileName(name))
            return GP_ERROR_BAD_PARAMETERS;
        return Run([&] { return Info(folder, name, file); });
    }

    int ReadFile(const CameraDeviceFile& file, std::uint64_t offset, void* buffer, std::uint64_t& count)
    {
        if (!IsCameraFileName(file.name) || (!buffer && count))
            return GP_ERROR_BAD_PARAMETERS;
        if (!fNoPartialReads.load()) {
            std::uint64_t size = count;
            const int result = Run([&] { return ReadPart(file, offset, static_cast<char*>(buffer), size); });
            if (result != GP_ERROR_NOT_SUPPORTED || !fNoPartialReads.load()) {
                count = result >= GP_OK ? size : 0;
                return result;
            }
        }
        if (fLost.load()) {
            count = 0;
            return GP_ERROR_IO;
        }
        if (offset == 0 && file.size > 0 && count >= file.size)
            return ReadWholeInto(file, static_cast<char*>(buffer), count);
        return ReadFromWhole(file, offset, static_cast<char*>(buffer), count);
    }

    int DeleteFile(const CameraDeviceFile& file)
    {
        if (!IsCameraFileName(file.name))
            return GP_ERROR_BAD_PARAMETERS;
        return Run([&] {
            const std::string key = ChildPath(file.folder, file.name);
            DropWholeFile(key);
            const int result = GP(gp_camera_file_delete(fCamera, file.folder.c_str(), file.name.c_str(), fContext));
            if (result >= GP_OK) {
                fKnown.erase(key);
                fGrowing.erase(key);
            }
            return result;
        });
    }

    int TriggerCapture()
    {
        return Run([&] { return GP(gp_camera_trigger_capture(fCamera, fContext)); });
    }

    int StorageBaseFolder(std::string& folder)
    {
        folder = "/";
        return Run([&] {
            CameraStorageInformation* storages = nullptr;
            int count = 0;
            const int result = GP(gp_camera_get_storageinfo(fCamera, &storages, &count, fContext));
            if (result >= GP_OK && count > 0 && (storages[0].fields & GP_STORAGEINFO_BASE) && storages[0].basedir[0])
                folder = storages[0].basedir;
            std::free(storages);
            // A driver without storage information keeps everything under "/".
            return result == GP_ERROR_NOT_SUPPORTED ? GP_OK : result;
        });
    }

    int GetSetting(const std::string& name, CameraDeviceSetting& setting)
    {
        return Run([&] {
            CameraWidget* widget = nullptr;
            int result = GP(gp_camera_get_single_config(fCamera, name.c_str(), &widget, fContext));
            if (result < GP_OK)
                return result;
            result = ReadWidget(widget, setting);
            GP(gp_widget_free(widget));
            return result;
        });
    }

    int SetSetting(const std::string& name, const std::string& value)
    {
        return Run([&] {
            CameraWidget* widget = nullptr;
            int result = GP(gp_camera_get_single_config(fCamera, name.c_str(), &widget, fContext));
            if (result < GP_OK)
                return result;
            CameraDeviceSetting setting;
            result = ReadWidget(widget, setting);
            if (result >= GP_OK)
                result = CheckCameraSettingValue(setting, value);
            if (result >= GP_OK)
                result = WriteWidget(widget, setting.kind, value);
            if (result >= GP_OK)
                result = GP(gp_camera_set_single_config(fCamera, name.c_str(), widget, fContext));
            GP(gp_widget_free(widget));
            return result;
        });
    }

private:
    enum class Event { FileAdded, CaptureComplete, DeviceLost };

    // A call on the device thread; an I/O error marks the camera lost.
    int Run(const std::function<int()>& call)
    {
        if (fLost.load())
            return GP_ERROR_IO;
        return fThread.Call(
            [&] {
                if (!fCamera)
                    return GP_ERROR;
                if (fLost.load())
                    return GP_ERROR_IO;
                const int result = call();
                if (IsIOError(result))
                    MarkLost();
                return result;
            },
            GP_ERROR);
    }

    int InitCamera()
    {
        fContext = NewContext();
        int result = GP(gp_camera_new(&fCamera));
        if (result < GP_OK)
            return result;
        result = GP(gp_camera_set_abilities(fCamera, fAbilities));
        GPPortInfoList* ports = nullptr;
        if (result >= GP_OK)
            result = GP(gp_port_info_list_new(&ports));
        if (result >= GP_OK)
            result = GP(gp_port_info_list_load(ports));
        int index = GP_ERROR_UNKNOWN_PORT;
        if (result >= GP_OK)
            index = result = GP(gp_port_info_list_lookup_path(ports, fInfo.port.c_str()));
        GPPortInfo portInfo {};
        if (result >= GP_OK)
            result = GP(gp_port_info_list_get_info(ports, index, &portInfo));
        if (result >= GP_OK)
            result = GP(gp_camera_set_port_info(fCamera, portInfo)); // copies what it needs
        if (ports)
            GP(gp_port_info_list_free(ports));
        if (result >= GP_OK)
            result = GP(gp_camera_init(fCamera, fContext));
        if (result < GP_OK) {
            NSLog("cameras: cannot open %s on %s (error %d)", fInfo.model.c_str(), fInfo.port.c_str(), result);
            GP(gp_camera_free(fCamera));
            fCamera = nullptr;
            return result;
        }
        // The first wait tells whether the driver reports events at all, so
        // a driver that does not is listed afresh from the first call on.
        WaitForEvent();
        return result;
    }

    void ReleaseCamera()
    {
        {
            std::lock_guard lock(fWholeRead.mutex);
            fWholeRead.valid = false;
            fWholeRead.key.clear();
            fWholeRead.file = {};
        }
        if (fCamera) {
            GP(gp_camera_exit(fCamera, fContext));
            GP(gp_camera_free(fCamera));
            fCamera = nullptr;
        }
        if (fContext) {
            GP(gp_context_unref(fContext));
            fContext = nullptr;
        }
    }

    // Between calls: the camera's events, or the listing of a driver that
    // has none.
    std::chrono::milliseconds Idle()
    {
        if (!fCamera || fLost.load())
            return std::chrono::milliseconds(60000);
        if (!fPolling)
            return WaitForEvent();
        const auto now = std::chrono::steady_clock::now();
        if (now >= fNextPoll) {
            Poll();
            fNextPoll = now + kPollInterval;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(fNextPoll - now) + std::chrono::milliseconds(1);
    }

    std::chrono::milliseconds WaitForEvent()
    {
        CameraEventType type = GP_EVENT_TIMEOUT;
        void* data = nullptr;
        const int result = GP(gp_camera_wait_for_event(fCamera, kEventWaitMilliseconds, &type, &data, fContext));
        if (result == GP_ERROR_NOT_SUPPORTED) {
            // The driver cannot wait: what is there now is known, what turns
            // up later is new.
            fPolling = true;
            std::vector<CameraDeviceFile> files;
            if (ListAll(files) >= GP_OK)
                for (const CameraDeviceFile& file : files)
                    fKnown[ChildPath(file.folder, file.name)] = file.size;
            fNextPoll = std::chrono::steady_clock::now() + kPollInterval;
            std::free(data);
            return std::chrono::milliseconds(0);
        }
        if (result < GP_OK) {
            std::free(data);
            if (IsIOError(result))
                MarkLost();
            return std::chrono::milliseconds(kEventWaitMilliseconds);
        }
        if (type == GP_EVENT_FILE_ADDED && data) {
            const auto* path = static_cast<const CameraFilePath*>(data);
            const std::string folder = path->folder;
            const std::string name = path->name;
            if (!IsCameraFileName(name)) {
                NSLog("cameras: %s reported a file with an unusable name; ignored", fInfo.model.c_str());
            } else {
                CameraDeviceFile file;
                const int info = Info(folder, name, file);
                if (IsIOError(info))
                    MarkLost();
                else
                    Post(Event::FileAdded, file);
            }
        } else if (type == GP_EVENT_CAPTURE_COMPLETE) {
            Post(Event::CaptureComplete);
        }
        std::free(data);
        return std::chrono::milliseconds(0);
    }

    // A new name whose size held since the previous listing is a file added.
    void Poll()
    {
        GP(gp_filesystem_reset(fCamera->fs));
        std::vector<CameraDeviceFile> files;
        const int result = ListAll(files);
        if (result < GP_OK) {
            if (IsIOError(result))
                MarkLost();
            return;
        }
        std::set<std::string> present;
        for (const CameraDeviceFile& file : files) {
            const std::string key = ChildPath(file.folder, file.name);
            present.insert(key);
            if (fKnown.count(key))
                continue;
            auto growing = fGrowing.find(key);
            if (growing != fGrowing.end() && growing->second == file.size && file.size > 0) {
                fGrowing.erase(growing);
                fKnown[key] = file.size;
                Post(Event::FileAdded, file);
            } else {
                fGrowing[key] = file.size;
            }
        }
        std::erase_if(fKnown, [&](const auto& entry) { return !present.count(entry.first); });
        std::erase_if(fGrowing, [&](const auto& entry) { return !present.count(entry.first); });
    }

    int ListAll(std::vector<CameraDeviceFile>& files)
    {
        files.clear();
        return ListFolder("/", 0, files);
    }

    int ListFolder(const std::string& folder, int depth, std::vector<CameraDeviceFile>& files)
    {
        CameraList* list = nullptr;
        int result = GP(gp_list_new(&list));
        if (result < GP_OK)
            return result;
        result = GP(gp_camera_folder_list_files(fCamera, folder.c_str(), list, fContext));
        const int fileCount = result >= GP_OK ? GP(gp_list_count(list)) : 0;
        for (int i = 0; i < fileCount && files.size() < kMaxListedFiles; ++i) {
            const char* name = nullptr;
            if (GP(gp_list_get_name(list, i, &name)) < GP_OK || !name)
                continue;
            if (!IsCameraFileName(name)) {
                NSLog("cameras: a file with an unusable name in %s is left out", folder.c_str());
                continue;
            }
            CameraDeviceFile file;
            const int info = Info(folder, name, file);
            if (IsIOError(info)) {
                result = info;
                break;
            }
            if (info >= GP_OK)
                files.push_back(file);
        }
        std::vector<std::string> subfolders;
        if (result >= GP_OK && depth < kMaxFolderDepth) {
            GP(gp_list_reset(list));
            if (GP(gp_camera_folder_list_folders(fCamera, folder.c_str(), list, fContext)) >= GP_OK) {
                const int folderCount = GP(gp_list_count(list));
                for (int i = 0; i < folderCount; ++i) {
                    const char* name = nullptr;
                    if (GP(gp_list_get_name(list, i, &name)) >= GP_OK && name && IsOnePathComponent(name))
                        subfolders.push_back(ChildPath(folder, name));
                }
            }
        }
        GP(gp_list_free(list));
        for (const std::string& subfolder : subfolders) {
            const int sub = ListFolder(subfolder, depth + 1, files);
            if (IsIOError(sub))
                return sub;
        }
        return result;
    }

    int Info(const std::string& folder, const std::string& name, CameraDeviceFile& file)
    {
        CameraFileInfo info {};
        const int result = GP(gp_camera_file_get_info(fCamera, folder.c_str(), name.c_str(), &info, fContext));
        if (result < GP_OK)
            return result;
        file.folder = folder;
        file.name = name;
        file.size = (info.file.fields & GP_FILE_INFO_SIZE) ? info.file.size : 0;
        file.hasPreview = info.preview.fields != GP_FILE_INFO_NONE;
        return result;
    }

    // A part read by the driver itself; GP_ERROR_NOT_SUPPORTED (and from
    // then on every file read whole) for a driver that cannot.
    int ReadPart(const CameraDeviceFile& file, std::uint64_t offset, char* buffer, std::uint64_t& count)
    {
        const int result = GP(gp_camera_file_read(fCamera, file.folder.c_str(), file.name.c_str(), GP_FILE_TYPE_NORMAL,
                                                  offset, buffer, &count, fContext));
        if (result == GP_ERROR_NOT_SUPPORTED)
            fNoPartialReads = true;
        return result;
    }

    // A driver without partial reads: the first part of a download reads the
    // file anew, whole, on the device thread; that part and the later ones
    // (and the empty read past its end) are served from it as soon as their
    // bytes have arrived, so the caller writes one part while the driver
    // reads the next. Another file is read only once the read before it has
    // ended.
    int ReadFromWhole(const CameraDeviceFile& file, std::uint64_t offset, char* buffer, std::uint64_t& count)
    {
        const std::string key = ChildPath(file.folder, file.name);
        // A handler on the device thread reads at once: a read queued behind
        // it cannot end while it waits.
        const bool here = fThread.IsCurrent();
        std::unique_lock lock(fWholeRead.mutex);
        for (bool fresh = offset == 0;; fresh = false) {
            // The read that serves this part (another thread may begin the
            // next one as soon as it has ended).
            std::uint64_t generation = fWholeRead.generation;
            if (fresh || !fWholeRead.valid || fWholeRead.key != key) {
                if (!here)
                    fWholeRead.arrived.wait(lock, [&] { return fWholeRead.done; });
                generation = ++fWholeRead.generation;
                fWholeRead.key = key;
                fWholeRead.valid = true;
                fWholeRead.done = false;
                fWholeRead.result = GP_OK;
                fWholeRead.file.size = 0;
                lock.unlock();
                if (here)
                    FillWhole(file, generation);
                else if (!fThread.Post([self = shared_from_this(), file, generation] { self->FillWhole(file, generation); }))
                    EndWhole(generation, GP_ERROR);
                lock.lock();
            }
            const auto arrived = [&] {
                return fWholeRead.generation != generation || fWholeRead.done
                    || (fWholeRead.file.size > offset && fWholeRead.file.size - offset >= count);
            };
            while (!arrived()) {
                // The driver wakes this caller only once its part is there.
                const std::uint64_t end = offset + std::min(count, std::numeric_limits<std::uint64_t>::max() - offset);
                fWholeRead.wanted = std::min(fWholeRead.wanted, end);
                fWholeRead.arrived.wait(lock);
            }
            if (fWholeRead.generation != generation)
                continue; // another read took the copy over first: read again
            if (fWholeRead.done && fWholeRead.result < GP_OK) {
                count = 0;
                return fWholeRead.result;
            }
            const std::uint64_t size = fWholeRead.file.size;
            count = std::min(count, offset < size ? size - offset : 0);
            if (count)
                std::memcpy(buffer, fWholeRead.file.bytes.get() + offset, count);
            return GP_OK;
        }
    }

    // A driver without partial reads, asked for a whole file at once: the
    // driver writes it straight into the caller's buffer, in one call to the
    // device thread. A file grown past `count` since it was listed gives its
    // first `count` bytes (the rest is read anew by a later part).
    int ReadWholeInto(const CameraDeviceFile& file, char* buffer, std::uint64_t& count)
    {
        struct Into {
            char* bytes;
            std::uint64_t room;
            std::uint64_t size;
        };
        Into into { buffer, count, 0 };
        count = 0;
        DropWholeFile(ChildPath(file.folder, file.name)); // a later part is not served an older copy
        const int result = Run([&] {
            CameraFileHandler handler {};
            handler.size = [](void* target, std::uint64_t* size) {
                *size = static_cast<Into*>(target)->size;
                return GP_OK;
            };
            handler.read = [](void*, unsigned char*, std::uint64_t*) { return GP_ERROR_NOT_SUPPORTED; };
            handler.write = [](void* target, unsigned char* data, std::uint64_t* length) {
                Into& to = *static_cast<Into*>(target);
                const std::uint64_t kept = std::min(*length, to.room - to.size);
                if (kept)
                    std::memcpy(to.bytes + to.size, data, static_cast<std::size_t>(kept));
                to.size += kept;
                return GP_OK;
            };
            return GetThrough(file, handler, &into);
        });
        if (result < GP_OK)
            return result;
        ++gWholeFileReads;
        count = into.size;
        return GP_OK;
    }

    // Device thread: reads the file whole into `fWholeRead`. The driver
    // writes it straight there (the room kept from file to file), not into
    // a buffer of libgphoto2's that grows with each block and is copied
    // again when it moves.
    void FillWhole(const CameraDeviceFile& file, std::uint64_t generation)
    {
        int result = GP_ERROR;
        if (fCamera && !fLost.load()) {
            {
                std::lock_guard lock(fWholeRead.mutex);
                if (fWholeRead.generation != generation)
                    return; // taken over before it began
                if (file.size <= kMaxReservedWholeFile && !fWholeRead.file.Reserve(static_cast<std::size_t>(file.size)))
                    result = GP_ERROR_NO_MEMORY;
            }
            if (result != GP_ERROR_NO_MEMORY)
                result = GetWhole(file, generation);
            if (IsIOError(result))
                MarkLost();
        } else if (fLost.load()) {
            result = GP_ERROR_IO;
        }
        EndWhole(generation, result);
    }

    struct WholeTarget {
        GPhotoSessionCore* core;
        std::uint64_t generation;
    };

    int GetWhole(const CameraDeviceFile& file, std::uint64_t generation)
    {
        CameraFileHandler handler {};
        handler.size = [](void* target, std::uint64_t* size) {
            WholeRead& read = static_cast<WholeTarget*>(target)->core->fWholeRead;
            std::lock_guard lock(read.mutex);
            *size = read.file.size;
            return GP_OK;
        };
        handler.read = [](void*, unsigned char*, std::uint64_t*) { return GP_ERROR_NOT_SUPPORTED; };
        handler.write = [](void* target, unsigned char* data, std::uint64_t* length) {
            const WholeTarget& whole = *static_cast<WholeTarget*>(target);
            WholeRead& read = whole.core->fWholeRead;
            {
                std::lock_guard lock(read.mutex);
                if (read.generation != whole.generation)
                    return GP_ERROR_CANCEL;
                if (!read.file.Append(data, *length))
                    return GP_ERROR_NO_MEMORY;
                if (read.file.size < read.wanted)
                    return GP_OK;
                read.wanted = std::numeric_limits<std::uint64_t>::max();
            }
            read.arrived.notify_all();
            return GP_OK;
        };
        WholeTarget target { this, generation };
        return GetThrough(file, handler, &target);
    }

    // Device thread: the driver hands the whole file to `handler`, with
    // `target` as its first argument.
    int GetThrough(const CameraDeviceFile& file, CameraFileHandler& handler, void* target)
    {
        CameraFile* whole = nullptr;
        int result = GP(gp_file_new_from_handler(&whole, &handler, target));
        if (result < GP_OK)
            return result;
        result = GP(gp_camera_file_get(fCamera, file.folder.c_str(), file.name.c_str(), GP_FILE_TYPE_NORMAL, whole, fContext));
        GP(gp_file_free(whole));
        return result;
    }

    void EndWhole(std::uint64_t generation, int result)
    {
        {
            std::lock_guard lock(fWholeRead.mutex);
            if (fWholeRead.generation != generation)
                return;
            fWholeRead.done = true;
            fWholeRead.result = result;
            fWholeRead.wanted = std::numeric_limits<std::uint64_t>::max();
            if (result < GP_OK)
                fWholeRead.valid = false;
        }
        if (result >= GP_OK)
            ++gWholeFileReads;
        fWholeRead.arrived.notify_all();
    }

    // The file `key` is gone: its copy is not served any more.
    void DropWholeFile(const std::string& key)
    {
        std::lock_guard lock(fWholeRead.mutex);
        if (fWholeRead.done && fWholeRead.key == key) {
            fWholeRead.valid = false;
            fWholeRead.key.clear();
            fWholeRead.file.size = 0; // the room stays for the next file
        }
    }

    static int ReadWidget(CameraWidget* widget, CameraDeviceSetting& setting)
    {
        CameraWidgetType type;
        int result = GP(gp_widget_get_type(widget, &type));
        if (result < GP_OK)
            return result;
        const char* name = nullptr;
        if (GP(gp_widget_get_name(widget, &name)) >= GP_OK && name)
            setting.name = name;
        setting.choices.clear();
        switch (type) {
        case GP_WIDGET_RADIO:
        case GP_WIDGET_MENU: {
            setting.kind = CameraSettingKind::Radio;
            const char* value = nullptr;
            result = GP(gp_widget_get_value(widget, &value));
            setting.current = value ? value : "";
            const int choices = GP(gp_widget_count_choices(widget));
            for (int i = 0; i < choices; ++i) {
                const char* choice = nullptr;
                if (GP(gp_widget_get_choice(widget, i, &choice)) >= GP_OK && choice)
                    setting.choices.push_back(choice);
            }
            break;
        }
        case GP_WIDGET_TEXT: {
            setting.kind = CameraSettingKind::Text;
            const char* value = nullptr;
            result = GP(gp_widget_get_value(widget, &value));
            setting.current = value ? value : "";
            break;
        }
        case GP_WIDGET_RANGE: {
            setting.kind = CameraSettingKind::Range;
            float value = 0;
            result = GP(gp_widget_get_value(widget, &value));
            if (result >= GP_OK)
                result = GP(gp_widget_get_range(widget, &setting.minimum, &setting.maximum, &setting.step));
            setting.current = FormatNumber(value);
            break;
        }
        case GP_WIDGET_TOGGLE:
        case GP_WIDGET_DATE: {
            setting.kind = type == GP_WIDGET_TOGGLE ? CameraSettingKind::Toggle : CameraSettingKind::Date;
            int value = 0;
            result = GP(gp_widget_get_value(widget, &value));
            setting.current = std::to_string(value);
            break;
        }
        default:
            return GP_ERROR_NOT_SUPPORTED; // a section or a button, not a value
        }
        return result;
    }

    static int WriteWidget(CameraWidget* widget, CameraSettingKind kind, const std::string& value)
    {
        switch (kind) {
        case CameraSettingKind::Text:
        case CameraSettingKind::Radio:
            return GP(gp_widget_set_value(widget, value.c_str()));
        case CameraSettingKind::Range: {
            const float number = static_cast<float>(StrtodC(value.c_str(), nullptr));
            return GP(gp_widget_set_value(widget, &number));
        }
        case CameraSettingKind::Toggle:
        case CameraSettingKind::Date: {
            const int number = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
            return GP(gp_widget_set_value(widget, &number));
        }
        }
        return GP_ERROR_NOT_SUPPORTED;
    }

    void MarkLost()
    {
        if (fLost.exchange(true))
            return;
        NSLog("cameras: %s on %s is gone", fInfo.model.c_str(), fInfo.port.c_str());
        Post(Event::DeviceLost);
    }

    void Post(Event event, CameraDeviceFile file = {})
    {
        bool onDeviceThread;
        {
            std::lock_guard lock(fMutex);
            if (!fOpen)
                return;
            onDeviceThread = fEvents.onDeviceThread;
        }
        std::shared_ptr<GPhotoSessionCore> self = shared_from_this();
        DeliverCameraEvent(onDeviceThread, [self, event, file] { self->Dispatch(event, file); });
    }

    void Dispatch(Event event, const CameraDeviceFile& file)
    {
        CameraDeviceEvents events;
        {
            std::lock_guard lock(fMutex);
            if (!fOpen)
                return; // closed while the event was on its way
            events = fEvents;
        }
        switch (event) {
        case Event::FileAdded:
            if (events.fileAdded)
                events.fileAdded(file);
            break;
        case Event::CaptureComplete:
            if (events.captureComplete)
                events.captureComplete();
            break;
        case Event::DeviceLost:
            if (events.deviceLost)
                events.deviceLost();
            break;
        }
    }

    const CameraAbilities fAbilities;
    DeviceThread fThread;

    // Device thread only.
    GPContext* fContext = nullptr;
    ::Camera* fCamera = nullptr;
    bool fPolling = false;
    std::map<std::string, std::uint64_t> fKnown;   // files already there or reported
    std::map<std::string, std::uint64_t> fGrowing; // new files and their size at the last listing
    std::chrono::steady_clock::time_point fNextPoll;

    mutable std::mutex fMutex;
    CameraDeviceEvents fEvents; // guarded by fMutex
    bool fOpen = false;         // guarded by fMutex
    std::atomic<bool> fLost { false };
    std::atomic<bool> fNoPartialReads { false }; // the driver reads files only whole

    // The file read whole for a driver without partial reads: filled on the
    // device thread, served to the callers.
    struct WholeRead {
        std::mutex mutex;
        std::condition_variable arrived;
        WholeFile file;               // guarded by mutex
        std::string key;              // guarded by mutex: the file's path on the camera
        std::uint64_t generation = 0; // guarded by mutex: counts the reads begun
        bool valid = false;           // guarded by mutex: `file` holds (or is filling with) `key`
        bool done = true;             // guarded by mutex: the read of `key` has ended
        int result = GP_OK;           // guarded by mutex: how it ended
        // guarded by mutex: the size a waiting caller needs (the least of them)
        std::uint64_t wanted = std::numeric_limits<std::uint64_t>::max();
    };
    WholeRead fWholeRead;
};

using GPhotoSession = CoreSession<GPhotoSessionCore>;

// The names in `folder`, sorted ("" when it cannot be read).
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The first bytes of a small file ("" when it cannot be read).
std::string SmallFileText(const std::string& path, std::size_t limit)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() >= limit)
            break;
    }
    ::close(fd);
    return text;
}

// What the cameras detected depend on: each USB device with its device
// number (a camera plugged in again, or switched on, gets a new one) and the
// mounted volumes. Empty when none of it can be read: then every search
// detects afresh.
std::string PortsFingerprint()
{
    std::string fingerprint;
    const std::string usb = "/sys/bus/usb/devices";
    for (const std::string& device : NamesIn(usb))
        fingerprint += device + "=" + SmallFileText(usb + "/" + device + "/busnum", 16) + ","
            + SmallFileText(usb + "/" + device + "/devnum", 16) + ";";
    const std::string buses = "/dev/bus/usb";
    for (const std::string& bus : NamesIn(buses)) {
        fingerprint += bus + ":";
        for (const std::string& device : NamesIn(buses + "/" + bus))
            fingerprint += device + ",";
        fingerprint += ";";
    }
    const std::string mounts = SmallFileText("/proc/self/mounts", std::size_t(1) << 20);
    if (mounts.empty())
        return {};
    return fingerprint + "|" + mounts;
}

// ---------------------------------------------------------------------------
// Finding cameras: its own device thread, with the driver list loaded once.

class GPhotoDevice final : public CameraDevice {
public:
    GPhotoDevice()
        : fThread("camera bus")
    {
        fThread.Start(nullptr);
    }

    ~GPhotoDevice() override
    {
        fThread.Finish([this] {
            if (fAbilities)
                GP(gp_abilities_list_free(fAbilities));
            if (fContext)
                GP(gp_context_unref(fContext));
        });
    }

    std::vector<CameraDeviceInfo> Cameras(std::uint16_t vendorID) override
    {
        std::vector<CameraDeviceInfo> found;
        const int result = fThread.Call(
            [&] {
                const int detected = DetectedCameras();
                if (detected < GP_OK)
                    return detected;
                for (const auto& [model, port] : fDetected) {
                    CameraAbilities abilities {};
                    if (Abilities(model, abilities) < GP_OK || abilities.usb_vendor != vendorID)
                        continue;
                    found.push_back({ model, abilities.id, port, vendorID });
                }
                return detected;
            },
            GP_ERROR);
        if (result < GP_OK)
            NSLog("cameras: cannot look for cameras (error %d)", result);
        std::lock_guard lock(fMutex);
        for (const std::string& folder : fDirectoryFolders)
            found.push_back({ "Directory Browse", "directory", "disk:" + folder, vendorID });
        return found;
    }

    std::unique_ptr<CameraDeviceSession> OpenSession(const CameraDeviceInfo& camera, CameraDeviceEvents events,
                                                     int& error) override
    {
        CameraAbilities abilities {};
        error = fThread.Call(
            [&] {
                const int loaded = LoadDrivers();
                return loaded < GP_OK ? loaded : Abilities(camera.model, abilities);
            },
            GP_ERROR);
        if (error < GP_OK)
            return nullptr;
        auto core = std::make_shared<GPhotoSessionCore>(camera, abilities, std::move(events));
        error = core->Open();
        if (error < GP_OK)
            return nullptr;
        error = GP_OK;
        return std::make_unique<GPhotoSession>(std::move(core));
    }

    void AddDirectoryCamera(const std::string& folder)
    {
        std::lock_guard lock(fMutex);
        fDirectoryFolders.push_back(folder);
    }

    void ForgetDirectoryCameras()
    {
        std::lock_guard lock(fMutex);
        fDirectoryFolders.clear();
    }

private:
    int LoadDrivers()
    {
        if (fAbilities)
            return GP_OK;
        fContext = NewContext();
        int result = GP(gp_abilities_list_new(&fAbilities));
        if (result >= GP_OK)
            result = GP(gp_abilities_list_load(fAbilities, fContext));
        if (result < GP_OK && fAbilities) {
            GP(gp_abilities_list_free(fAbilities));
            fAbilities = nullptr;
        }
        return result;
    }

    // The cameras present (model and port) into `fDetected`. They are
    // detected again only when the USB devices or the mounted volumes have
    // changed since the last detection: detecting lists the ports (loading
    // each port library) and matches every driver against each of them.
    int DetectedCameras()
    {
        const int loaded = LoadDrivers();
        if (loaded < GP_OK)
            return loaded;
        std::string ports = PortsFingerprint();
        if (fDetectedValid && !ports.empty() && ports == fDetectedPorts)
            return GP_OK;
        fDetectedValid = false;
        fDetected.clear();
        CameraList* list = nullptr;
        int result = GP(gp_list_new(&list));
        if (result < GP_OK)
            return result;
        result = Detect(list);
        const int count = result >= GP_OK ? GP(gp_list_count(list)) : 0;
        for (int i = 0; i < count; ++i) {
            const char* model = nullptr;
            const char* port = nullptr;
            if (GP(gp_list_get_name(list, i, &model)) < GP_OK || GP(gp_list_get_value(list, i, &port)) < GP_OK
                || !model || !port || std::strcmp(port, "usb:") == 0) // "usb:" is any USB port, not a camera
                continue;
            fDetected.emplace_back(model, port);
        }
        GP(gp_list_free(list));
        if (result >= GP_OK) {
            fDetectedValid = true;
            fDetectedPorts = std::move(ports);
        }
        return result;
    }

    // The cameras on the ports present now, matched against the drivers'
    // list loaded once (libgphoto2's own autodetection loads every driver
    // again on each call).
    int Detect(CameraList* list)
    {
        GPPortInfoList* ports = nullptr;
        int result = GP(gp_port_info_list_new(&ports));
        if (result >= GP_OK)
            result = GP(gp_port_info_list_load(ports));
        if (result >= GP_OK)
            result = GP(gp_abilities_list_detect(fAbilities, ports, list, fContext));
        if (ports)
            GP(gp_port_info_list_free(ports));
        return result;
    }

    int Abilities(const std::string& model, CameraAbilities& abilities)
    {
        const int index = GP(gp_abilities_list_lookup_model(fAbilities, model.c_str()));
        if (index < GP_OK)
            return index;
        return GP(gp_abilities_list_get_abilities(fAbilities, index, &abilities));
    }

    DeviceThread fThread;
    GPContext* fContext = nullptr;             // device thread only
    CameraAbilitiesList* fAbilities = nullptr; // device thread only
    std::vector<std::pair<std::string, std::string>> fDetected; // device thread only: model, port
    std::string fDetectedPorts;                                  // device thread only
    bool fDetectedValid = false;                                 // device thread only
    std::mutex fMutex;
    std::vector<std::string> fDirectoryFolders; // guarded by fMutex
};

std::shared_ptr<GPhotoDevice> TheDevice()
{
    static const std::shared_ptr<GPhotoDevice> device = std::make_shared<GPhotoDevice>();
    return device;
}

} // namespace

std::shared_ptr<CameraDevice> GPhotoCameraDevice()
{
    return TheDevice();
}

void AddGPhotoDirectoryCameraForTesting(const std::string& folder)
{
    TheDevice()->AddDirectoryCamera(folder);
}

void ForgetGPhotoDirectoryCamerasForTesting()
{
    TheDevice()->ForgetDirectoryCameras();
}

int GPhotoWholeFileReadsForTesting()
{
    return gWholeFileReads.load();
}

int GPhotoCallsOffDeviceThreadForTesting()
{
    return gCallsOffDeviceThread.load();
}
