/*
 * Plays a camera out of a folder on disk: regular files there serve as the pictures it takes, and
 * an optional camera.json sets its model, vendor and settings. One state object behind a mutex is
 * shared by the device and its sessions, so a shutter press or an injected failure reaches
 * sessions already open. Presses only queue a shot; each session's device thread polls the queue,
 * moves shots that are due into the memory and posts the events. The memory holds names, sizes and
 * source paths, and the bytes are read from the folder when asked for.
 */
#include "SimulatedCamera.h"
#include "base/CLocaleText.h"

#include "CoreSession.h"
#include "DeviceThread.h"
#include "base/Ticks.h"
#include "base/WholeFile.h"
#include "system/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kMemoryFolder = "/DCIM/100CAMERA";
constexpr UInt32 kDefaultShutterDelayTicks = 12; // 200 ms
constexpr std::size_t kMaxConfigBytes = 1 << 20;
// How often an open session looks for pictures due and for a lost camera.
constexpr std::chrono::milliseconds kSessionLook { 5 };

// Nothing checks that current is among the choices, so the tables below have to keep to that
// themselves.
CameraDeviceSetting Radio(const char* name, std::vector<std::string> choices, const char* current)
{
    CameraDeviceSetting setting;
    setting.name = name;
    setting.kind = CameraSettingKind::Radio;
    setting.choices = std::move(choices);
    setting.current = current;
    return setting;
}

CameraDeviceSetting Toggle(const char* name, const char* current)
{
    CameraDeviceSetting setting;
    setting.name = name;
    setting.kind = CameraSettingKind::Toggle;
    setting.current = current;
    return setting;
}

CameraDeviceSetting Date(const char* name)
{
    CameraDeviceSetting setting;
    setting.name = name;
    setting.kind = CameraSettingKind::Date;
    // Seconds since 1970 in UTC, held as text like the value of any other setting.
    setting.current = "1262304000"; // 2010-01-01
    return setting;
}

// The settings of a body of each family, named and written as libgphoto2
// names and writes them.
std::vector<CameraDeviceSetting> DefaultSettings(std::uint16_t vendorID)
{
    if (vendorID == kNikonVendorID)
        return {
            Radio("imagequality", { "JPEG Basic", "JPEG Normal", "JPEG Fine", "NEF (Raw)", "NEF+Fine" }, "JPEG Fine"),
            Radio("whitebalance", { "Automatic", "Daylight", "Fluorescent", "Tungsten", "Flash", "Cloudy", "Shade" },
                  "Automatic"),
            Radio("exposurecompensation", { "-1", "-0.666", "-0.333", "0", "0.333", "0.666", "1" }, "0"),
            Radio("iso", { "100", "200", "400", "800", "1600" }, "100"),
            Radio("shutterspeed", { "1/250", "1/125", "1/60", "1/30" }, "1/125"),
            Radio("f-number", { "f/2.8", "f/4", "f/5.6", "f/8", "f/11" }, "f/8"),
            Radio("capturetarget", { "Internal RAM", "Memory card" }, "Internal RAM"),
            Date("datetime"),
        };
    if (vendorID == kKodakVendorID)
        return {
            Radio("iso", { "80", "100", "160", "200", "400" }, "100"),
            Radio("whitebalance", { "Auto", "Daylight", "Tungsten", "Fluorescent", "Flash" }, "Auto"),
            Date("datetime"),
        };
    // Any vendor number other than the two tested above gets this list, unknown ones included.
    return {
        Radio("imageformat", { "Large Fine JPEG", "Large Normal JPEG", "Medium Fine JPEG", "Small Fine JPEG", "RAW",
                               "RAW + Large Fine JPEG" },
              "Large Fine JPEG"),
        Radio("whitebalance", { "Auto", "Daylight", "Shadow", "Cloudy", "Tungsten", "Fluorescent", "Flash", "Manual" },
              "Auto"),
        Radio("exposurecompensation", { "-1", "-0.6", "-0.3", "0", "0.3", "0.6", "1" }, "0"),
        Radio("iso", { "Auto", "100", "200", "400", "800", "1600" }, "100"),
        Radio("shutterspeed", { "bulb", "30", "1", "1/60", "1/125", "1/250" }, "1/125"),
        Radio("aperture", { "2.8", "4", "5.6", "8", "11" }, "8"),
        Radio("capturetarget", { "Internal RAM", "Memory card" }, "Internal RAM"),
        Toggle("uilock", "0"),
        Date("datetime"),
    };
}

std::string DefaultModel(std::uint16_t vendorID)
{
    switch (vendorID) {
    case kCanonVendorID:
        return "Canon EOS 5D Mark II";
    case kNikonVendorID:
        return "Nikon DSC D200";
    case kKodakVendorID:
        return "Kodak DCS Pro SLR/n";
    default:
        return "Simulated Camera";
    }
}

// Lets camera.json write a value as text, number or boolean: "f/8" stays as it is, 100 becomes
// "100" and true becomes "1". A missing value, null, array or object gives empty text.
std::string JsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toStdString();
    if (value.isBool())
        return value.toBool() ? "1" : "0";
    if (value.isDouble()) {
        // Ten significant digits hide binary rounding, and %g drops trailing zeros, so 0.1 gives
        // "0.1" and 400 gives "400".
        return FormatC("%.10g", value.toDouble());
    }
    return {};
}

// Leaves out hidden files and the configuration. stat follows links, so a link to a regular file
// counts, while a folder or a dangling link does not.
bool IsPictureSource(const std::string& folder, const std::string& name)
{
    if (name.empty() || name[0] == '.' || name == "camera.json")
        return false;
    struct stat info;
    return ::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// Sessions hold this by shared pointer, so it outlives the device object while one of them
// remains. The methods do not lock: the caller must already hold the mutex, which is not
// recursive.
struct SimulatedCameraState {
    struct Picture {
        // What the session reports, under the camera's own folder and name; source is the path on
        // disk that the bytes come from.
        CameraDeviceFile file;
        std::string source;
    };
    struct Shot {
        UInt32 pressedAt;
        // True when a session asked for the shot, which then also earns a captureComplete event;
        // false for a press on the camera itself.
        bool triggered;
    };

    explicit SimulatedCameraState(std::string folder)
        : folder(std::move(folder))
    {
    }

    const std::string folder;
    std::mutex mutex;
    // Everything below is guarded by `mutex`.
    bool configRead = false;
    // Empty means that the default is used.
    std::string model, driver;
    std::uint16_t vendorID = 0; // 0: every family
    // Unset when camera.json gives no settings, so the family's defaults apply; a list that is set
    // but empty means a camera without settings.
    std::optional<std::vector<CameraDeviceSetting>> configuredSettings;
    // Kept here and not in the session, so a changed value is still there when the camera is
    // closed and opened again.
    std::map<std::uint16_t, std::vector<CameraDeviceSetting>> settings; // by family (0: configured)
    UInt32 delayTicks = kDefaultShutterDelayTicks;
    std::vector<Shot> shots;
    int pictureNumber = 0;
    // Only ever counts up; the remainder by the number of files picks the source.
    std::size_t nextSource = 0;
    std::vector<Picture> memory;
    std::set<std::string> refused;
    // An offset within a file, tested against reads of whichever file is asked for.
    std::optional<std::uint64_t> failReadAt;
    bool failDeletes = false;
    bool lost = false;
    int generation = 0; // counts losses: sessions opened before one stay lost

    bool FolderExists() const
    {
        struct stat info;
        return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    void ReadConfig()
    {
        if (configRead)
            return;
        // Set before the early returns below, so a missing or broken file is not tried again on
        // each call. It also means that later edits to camera.json go unseen by this device
        // object.
        configRead = true;
        const std::string path = folder + "/camera.json";
        struct stat info;
        // Having no camera.json is normal, so nothing is logged.
        if (::stat(path.c_str(), &info) != 0)
            return;
        std::string bytes;
        if (ReadWholeFile(path, kMaxConfigBytes, bytes) != 0) {
            NSLog("simulated camera: cannot read %s", path.c_str());
            return;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
        if (!document.isObject()) {
            NSLog("simulated camera: %s is not a JSON object (%s); the defaults are used", path.c_str(),
                  qUtf8Printable(error.errorString()));
            return;
        }
        const QJsonObject root = document.object();
        model = root.value("model").toString().toStdString();
        driver = root.value("driver").toString().toStdString();
        const QJsonValue vendor = root.value("vendor");
        if (vendor.isDouble()) {
            // toInt gives 0 for a number that is not whole, and 0 stands for every family.
            vendorID = static_cast<std::uint16_t>(vendor.toInt());
        } else if (vendor.isString()) {
            // Names match in any case. Other text is read as a number whose base follows its
            // prefix: "0x10" is 16, "010" is 8 and "10" is 10. Text that is no number gives 0,
            // every family.
            const QString text = vendor.toString();
            if (text.compare("Canon", Qt::CaseInsensitive) == 0)
                vendorID = kCanonVendorID;
            else if (text.compare("Nikon", Qt::CaseInsensitive) == 0)
                vendorID = kNikonVendorID;
            else if (text.compare("Kodak", Qt::CaseInsensitive) == 0)
                vendorID = kKodakVendorID;
            else
                vendorID = static_cast<std::uint16_t>(text.toUInt(nullptr, 0));
        }
        // Without this key configuredSettings stays unset; with an empty array it becomes an empty
        // list, which replaces the defaults.
        if (!root.contains("settings"))
            return;
        std::vector<CameraDeviceSetting> list;
        for (const QJsonValue& entry : root.value("settings").toArray()) {
            const QJsonObject object = entry.toObject();
            CameraDeviceSetting setting;
            setting.name = object.value("name").toString().toStdString();
            const QString kind = object.value("kind").toString();
            if (kind == "radio")
                setting.kind = CameraSettingKind::Radio;
            else if (kind == "range")
                setting.kind = CameraSettingKind::Range;
            else if (kind == "toggle")
                setting.kind = CameraSettingKind::Toggle;
            else if (kind == "date")
                setting.kind = CameraSettingKind::Date;
            else if (kind == "text")
                setting.kind = CameraSettingKind::Text;
            else {
                NSLog("simulated camera: setting \"%s\" has an unknown kind; left out", setting.name.c_str());
                continue;
            }
            // Settings are looked up by name, so one without a name could never be reached.
            if (setting.name.empty())
                continue;
            for (const QJsonValue& choice : object.value("choices").toArray())
                setting.choices.push_back(JsonText(choice));
            // Limits that are missing from the file read as 0.
            setting.minimum = static_cast<float>(object.value("min").toDouble());
            setting.maximum = static_cast<float>(object.value("max").toDouble());
            setting.step = static_cast<float>(object.value("step").toDouble());
            setting.current = JsonText(object.value("current"));
            list.push_back(std::move(setting));
        }
        configuredSettings = std::move(list);
    }

    std::vector<std::string> Sources() const
    {
        // The folder is read afresh on each call, so files added while the camera is in use join
        // in. A folder that cannot be opened counts as empty.
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return names;
        while (const dirent* entry = ::readdir(dir))
            if (IsPictureSource(folder, entry->d_name))
                names.push_back(entry->d_name);
        ::closedir(dir);
        // readdir promises no order; sorting makes the sequence of pictures repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Pictures whose shutter delay is over go into the memory.
    std::vector<std::pair<CameraDeviceFile, bool>> TakeDueShots()
    {
        // Pairs each new file with its shot's triggered flag, so that the caller knows which
        // events to post.
        std::vector<std::pair<CameraDeviceFile, bool>> taken;
        if (shots.empty() || lost)
            return taken;
        const UInt32 now = TickCount();
        // Shots wait in the order pressed, so the first one not yet due ends the loop. The
        // unsigned subtraction survives a wrap of the tick count: pressed at 4294967290 and now 6
        // gives 12, which is due with the default delay.
        while (!shots.empty() && now - shots.front().pressedAt >= delayTicks) {
            const Shot shot = shots.front();
            shots.erase(shots.begin());
            const std::vector<std::string> sources = Sources();
            if (sources.empty()) {
                NSLog("simulated camera: no picture in %s to take", folder.c_str());
                // The shot is used up without a picture, and the loop goes on to the next.
                continue;
            }
            // Goes round the sorted files: with three of them, a counter of 4 picks index 1, the
            // second file.
            const std::string& source = sources[nextSource++ % sources.size()];
            // Runs from 1 to 9999 and then starts again: 0 gives 1, 9998 gives 9999 and 9999 gives
            // 1.
            pictureNumber = pictureNumber % 9999 + 1;
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d", pictureNumber);
            const std::size_t dot = source.rfind('.');
            Picture picture;
            picture.source = folder + "/" + source;
            picture.file.folder = kMemoryFolder;
            // Keeps the extension of the source: "sunset.nef" as the first picture becomes
            // "IMG_0001.nef", and a source without a dot becomes plain "IMG_0001".
            picture.file.name = std::string(name) + (dot == std::string::npos ? "" : source.substr(dot));
            struct stat info;
            // The size is fixed at this moment; ReadFile limits its reads by it and fails if the
            // source has become shorter since.
            picture.file.size = ::stat(picture.source.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
            // The shot is dropped without an event, though its number and its turn among the
            // sources are already spent.
            if (!IsCameraFileName(picture.file.name))
                continue;
            // Once the numbers have wrapped, a name can come up again. The older picture gives
            // way, so a name stays unique in the memory, as Find expects.
            std::erase_if(memory, [&](const Picture& p) { return p.file.name == picture.file.name; });
            memory.push_back(picture);
            taken.emplace_back(picture.file, shot.triggered);
        }
        return taken;
    }

    // Matches on folder and name and ignores the size. The pointer leads into the vector, so it
    // holds only while the lock is kept and the memory is not changed.
    Picture* Find(const CameraDeviceFile& file)
    {
        for (Picture& picture : memory)
            if (picture.file.folder == file.folder && picture.file.name == file.name)
                return &picture;
        return nullptr;
    }

    // Makes the list on first use and returns the live copy, so writes through the reference
    // stick. Configured settings go under key 0, one list for all families; otherwise each family
    // has its own.
    std::vector<CameraDeviceSetting>& SettingsOf(std::uint16_t vendorID)
    {
        const std::uint16_t key = configuredSettings ? 0 : vendorID;
        auto found = settings.find(key);
        if (found == settings.end())
            found = settings.emplace(key, configuredSettings ? *configuredSettings : DefaultSettings(vendorID)).first;
        return found->second;
    }
};

namespace {

// The part of a session that its device thread and the events in flight share. The state's mutex
// covers the camera and fMutex covers the event handlers; the two are not held together.
class SimulatedSessionCore : public std::enable_shared_from_this<SimulatedSessionCore> {
public:
    SimulatedSessionCore(std::shared_ptr<SimulatedCameraState> state, CameraDeviceInfo info, CameraDeviceEvents events,
                         int generation)
        : fInfo(std::move(info))
        , fState(std::move(state))
        , fGeneration(generation)
        , fThread("simulated camera")
        , fEvents(std::move(events))
    {
    }

    const CameraDeviceInfo fInfo;

    // Apart from the constructor because shared_from_this works only once a shared pointer owns
    // the object. fOpen is set before the thread starts, since Post drops events while it is
    // false.
    void Open()
    {
        {
            std::lock_guard lock(fMutex);
            fOpen = true;
        }
        fThread.Start([this] { return Look(); }, shared_from_this());
    }

    // Both flags change before the thread is finished: from then on calls are refused, and events
    // already on their way are dropped on arrival.
    void Close()
    {
        fClosed = true;
        {
            std::lock_guard lock(fMutex);
            fOpen = false;
        }
        fThread.Finish();
    }

    bool IsLost()
    {
        std::lock_guard lock(fState->mutex);
        return LostLocked();
    }

    // Events posted but not yet delivered go to the new handlers, since Post's callback fetches
    // them on delivery.
    void SetEvents(CameraDeviceEvents events)
    {
        std::lock_guard lock(fMutex);
        fEvents = std::move(events);
    }

    int ListFiles(std::vector<CameraDeviceFile>& files)
    {
        // Cleared first, so a refused call leaves no stale entries behind.
        files.clear();
        std::lock_guard lock(fState->mutex);
        if (const int refused = Refused())
            return refused;
        for (const SimulatedCameraState::Picture& picture : fState->memory)
            files.push_back(picture.file);
        return kCameraOK;
    }

    int GetFileInfo(const std::string& folder, const std::string& name, CameraDeviceFile& file)
    {
        std::lock_guard lock(fState->mutex);
        if (const int refused = Refused())
            return refused;
        const SimulatedCameraState::Picture* picture = fState->Find({ folder, name });
        if (!picture)
            return kCameraErrorFileNotFound;
        file = picture->file;
        return kCameraOK;
    }

    // Takes the number of bytes wanted in count and returns the number read there: either the
    // whole part that lies within the file, or 0 with an error.
    int ReadFile(const CameraDeviceFile& file, std::uint64_t offset, void* buffer, std::uint64_t& count)
    {
        std::string source;
        std::uint64_t size = 0;
        {
            std::lock_guard lock(fState->mutex);
            const std::uint64_t asked = count;
            count = 0;
            if (const int refused = Refused())
                return refused;
            const SimulatedCameraState::Picture* picture = fState->Find(file);
            if (!picture)
                return kCameraErrorFileNotFound;
            source = picture->source;
            size = picture->file.size;
            // With a size of 1000, asking for 200 bytes at 900 gives 100, and asking at 1000 or
            // beyond gives 0. Comparing first keeps the subtraction from going below zero.
            const std::uint64_t part = offset < size ? std::min(asked, size - offset) : 0;
            // Fails only when the chosen byte lies inside the clipped part: with byte 500, a read
            // of 100 at 400 passes and one at 450 fails.
            if (fState->failReadAt && *fState->failReadAt >= offset && *fState->failReadAt < offset + part) {
                NSLog("simulated camera: read of %s at %llu fails (injected)", file.name.c_str(),
                      static_cast<unsigned long long>(offset));
                return kCameraError;
            }
            count = part;
        }
        // Reading at the end of the file succeeds with a count of 0, and needs no buffer.
        if (!count)
            return kCameraOK;
        if (!buffer)
            return kCameraErrorBadParameters;
        // Read outside the lock, so a slow disk does not hold up the other calls. O_NONBLOCK keeps
        // the open from waiting should the path have become a pipe.
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        std::uint64_t done = 0;
        while (fd >= 0 && done < count) {
            // pread may return less than asked, so the loop carries on from where the last read
            // stopped.
            const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, count - done, static_cast<off_t>(offset + done));
            if (n <= 0)
                break;
            done += static_cast<std::uint64_t>(n);
        }
        if (fd >= 0)
            ::close(fd);
        // Also catches a failed open, which leaves done at 0.
        if (done != count) {
            count = 0;
            return kCameraErrorIORead;
        }
        return kCameraOK;
    }

    // Only the entry in the memory goes; the source file stays in the folder and can be taken
    // again.
    int DeleteFile(const CameraDeviceFile& file)
    {
        std::lock_guard lock(fState->mutex);
        if (const int refused = Refused())
            return refused;
        if (fState->failDeletes)
            return kCameraError;
        if (!fState->Find(file))
            return kCameraErrorFileNotFound;
        std::erase_if(fState->memory, [&](const SimulatedCameraState::Picture& p) {
            return p.file.folder == file.folder && p.file.name == file.name;
        });
        return kCameraOK;
    }

    // Returns as soon as the shot is queued. The picture comes later, when Look finds the shutter
    // delay over, as fileAdded and then captureComplete.
    int TriggerCapture()
    {
        std::lock_guard lock(fState->mutex);
        if (const int refused = Refused())
            return refused;
        // Fails now, since a shot with nothing to take would never report that it is complete.
        if (fState->Sources().empty())
            return kCameraError;
        fState->shots.push_back({ TickCount(), true });
        return kCameraOK;
    }

    int GetSetting(const std::string& name, CameraDeviceSetting& setting)
    {
        std::lock_guard lock(fState->mutex);
        if (const int refused = Refused())
            return refused;
        for (const CameraDeviceSetting& known : fState->SettingsOf(fInfo.vendorID))
            if (known.name == name) {
                setting = known;
                return kCameraOK;
            }
        return kCameraErrorBadParameters;
    }

    // An unknown name is a bad parameter, a setting told to refuse fails whatever the value, and
    // only then is the value checked. The old value stays on each failure.
    int SetSetting(const std::string& name, const std::string& value)
    {
        std::lock_guard lock(fState->mutex);
        if (const int refused = Refused())
            return refused;
        for (CameraDeviceSetting& known : fState->SettingsOf(fInfo.vendorID)) {
            if (known.name != name)
                continue;
            if (fState->refused.count(name))
                return kCameraError;
            const int checked = CheckCameraSettingValue(known, value);
            if (checked != kCameraOK)
                return checked;
            known.current = value;
            return kCameraOK;
        }
        return kCameraErrorBadParameters;
    }

private:
    // Guarded by the state's mutex.
    bool LostLocked() const { return fState->lost || fState->generation != fGeneration; }
    // To be called with the state's mutex held. Callers take any nonzero result as the error to
    // return, so this relies on kCameraOK being 0. A closed session reports itself closed even if
    // the camera is lost too.
    int Refused() const
    {
        if (fClosed.load())
            return kCameraError;
        return LostLocked() ? kCameraErrorIO : kCameraOK;
    }

    // One round of the device thread; the result is the wait before the next.
    std::chrono::milliseconds Look()
    {
        std::vector<std::pair<CameraDeviceFile, bool>> taken;
        bool lost;
        {
            std::lock_guard lock(fState->mutex);
            taken = fState->TakeDueShots();
            lost = LostLocked();
        }
        // Posted after the lock is released, so that a handler run on this thread can call back
        // into the session, whose methods take the same mutex.
        for (const auto& [file, triggered] : taken) {
            Post([file = file](const CameraDeviceEvents& events) {
                if (events.fileAdded)
                    events.fileAdded(file);
            });
            if (triggered)
                Post([](const CameraDeviceEvents& events) {
                    if (events.captureComplete)
                        events.captureComplete();
                });
        }
        // Reported once per session, because a lost session never recovers.
        if (lost && !fLostReported) {
            fLostReported = true;
            Post([](const CameraDeviceEvents& events) {
                if (events.deviceLost)
                    events.deviceLost();
            });
        }
        return kSessionLook;
    }

    void Post(std::function<void(const CameraDeviceEvents&)> event)
    {
        bool onDeviceThread;
        {
            std::lock_guard lock(fMutex);
            if (!fOpen)
                return;
            onDeviceThread = fEvents.onDeviceThread;
        }
        // Keeps the core alive until the event has been delivered, even if its session is gone by
        // then.
        std::shared_ptr<SimulatedSessionCore> self = shared_from_this();
        DeliverCameraEvent(onDeviceThread, [self, event = std::move(event)] {
            // The handlers are copied out and called without the lock, so a handler may call
            // SetEvents, which takes fMutex.
            CameraDeviceEvents events;
            {
                std::lock_guard lock(self->fMutex);
                if (!self->fOpen)
                    return; // closed while the event was on its way
                events = self->fEvents;
            }
            event(events);
        });
    }

    std::shared_ptr<SimulatedCameraState> fState;
    const int fGeneration;
    DeviceThread fThread;
    bool fLostReported = false; // device thread only
    // Atomic because Close sets it without the state's mutex, while Refused reads it under that
    // mutex.
    std::atomic<bool> fClosed { false };

    std::mutex fMutex;
    CameraDeviceEvents fEvents; // guarded by fMutex
    bool fOpen = false;         // guarded by fMutex
};

using SimulatedSession = CoreSession<SimulatedSessionCore>;

} // namespace

SimulatedCameraDevice::SimulatedCameraDevice(std::string folder)
    : fState(std::make_shared<SimulatedCameraState>(std::move(folder)))
{
}

SimulatedCameraDevice::~SimulatedCameraDevice() = default;

// Gives one camera or none. Unless the configuration names a vendor, the same folder answers for
// whichever family is asked about, with that family's default model.
std::vector<CameraDeviceInfo> SimulatedCameraDevice::Cameras(std::uint16_t vendorID)
{
    std::lock_guard lock(fState->mutex);
    if (fState->lost || !fState->FolderExists())
        return {};
    fState->ReadConfig();
    if (fState->vendorID && fState->vendorID != vendorID)
        return {};
    CameraDeviceInfo info;
    info.model = fState->model.empty() ? DefaultModel(vendorID) : fState->model;
    info.driver = fState->driver.empty() ? "ptp2" : fState->driver;
    // OpenSession compares this text to tell whether the camera it is given is this one.
    info.port = "sim:" + fState->folder;
    info.vendorID = vendorID;
    return { info };
}

std::unique_ptr<CameraDeviceSession> SimulatedCameraDevice::OpenSession(const CameraDeviceInfo& camera,
                                                                        CameraDeviceEvents events, int& error)
{
    int generation;
    {
        std::lock_guard lock(fState->mutex);
        if (fState->lost || !fState->FolderExists() || camera.port != "sim:" + fState->folder) {
            error = kCameraErrorIOUSBFind;
            return nullptr;
        }
        fState->ReadConfig();
        // Read under the same lock as the test for loss, so a loss that comes before the session
        // is built still marks it as lost.
        generation = fState->generation;
    }
    auto core = std::make_shared<SimulatedSessionCore>(fState, camera, std::move(events), generation);
    core->Open();
    error = kCameraOK;
    return std::make_unique<SimulatedSession>(std::move(core));
}

// Like a press on the body: the session gets fileAdded but no captureComplete. Only a session's
// thread takes shots, so a press with none open waits until one is.
void SimulatedCameraDevice::PressShutter()
{
    std::lock_guard lock(fState->mutex);
    if (fState->lost) {
        NSLog("simulated camera: shutter pressed while the camera is gone");
        return;
    }
    fState->shots.push_back({ TickCount(), false });
}

void SimulatedCameraDevice::SetShutterDelayTicks(UInt32 ticks)
{
    std::lock_guard lock(fState->mutex);
    // Applies to shots already waiting as well, since the delay is looked up when they are checked
    // and not when they are pressed.
    fState->delayTicks = ticks;
}

// Only changes are refused; GetSetting still returns the setting.
void SimulatedCameraDevice::RefuseSetting(const std::string& name, bool refuse)
{
    std::lock_guard lock(fState->mutex);
    if (refuse)
        fState->refused.insert(name);
    else
        fState->refused.erase(name);
}

// Stays in force for every later read that covers the byte, until it is called with no value.
void SimulatedCameraDevice::FailReadAtByte(std::optional<std::uint64_t> byte)
{
    std::lock_guard lock(fState->mutex);
    fState->failReadAt = byte;
}

void SimulatedCameraDevice::FailDeletes(bool fail)
{
    std::lock_guard lock(fState->mutex);
    fState->failDeletes = fail;
}

// Waiting shots are dropped so that they do not go off on return; the pictures and settings are
// kept. A second call changes nothing, so the generation rises once per loss.
void SimulatedCameraDevice::LoseDevice()
{
    std::lock_guard lock(fState->mutex);
    if (fState->lost)
        return;
    fState->lost = true;
    ++fState->generation;
    fState->shots.clear();
}

// The generation is left as it is, so sessions from before the loss stay lost and a new one has to
// be opened.
void SimulatedCameraDevice::ComeBack()
{
    std::lock_guard lock(fState->mutex);
    fState->lost = false;
}
