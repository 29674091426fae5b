#pragma once
// A tethered camera, whatever its make: find it, open a session on it, hear
// that a picture was taken, download it, delete it, fire the shutter and
// read or change a setting. Two implementations stand behind this one
// interface: real cameras through libgphoto2, and a simulated camera that
// takes its pictures from a folder (for the tests and for a station run
// without hardware). The Canon, Nikon and Kodak interfaces are built on it.
//
// Every call may be made from any thread; a call waits for its answer.
// Events reach the main (interface) thread, posted, unless the listener asks
// to be called on the device thread itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Error values are libgphoto2's own numbers, from every implementation.
enum : int {
    kCameraOK = 0,
    kCameraError = -1,
    kCameraErrorBadParameters = -2,
    kCameraErrorNotSupported = -6,
    kCameraErrorIO = -7,
    kCameraErrorTimeout = -10,
    kCameraErrorIORead = -34,
    kCameraErrorIOUSBFind = -52,
    kCameraErrorFileNotFound = -108,
};

// The USB vendor ids of the three families the system drives.
constexpr std::uint16_t kCanonVendorID = 0x04A9;
constexpr std::uint16_t kNikonVendorID = 0x04B0;
constexpr std::uint16_t kKodakVendorID = 0x040A;

// One camera present.
struct CameraDeviceInfo {
    std::string model;          // "Canon EOS 5D Mark II"
    std::string driver;         // libgphoto2's driver id: "ptp2", "canon", "directory"
    std::string port;           // "usb:001,004", "disk:/path"
    std::uint16_t vendorID = 0; // the family it was found for
};

// One file in the camera's memory.
struct CameraDeviceFile {
    std::string folder;         // the camera's folder ("/store_00010001/DCIM/100CANON")
    std::string name;           // one path component of at most 63 bytes
    std::uint64_t size = 0;
    bool hasPreview = false;
};

enum class CameraSettingKind { Text, Radio, Range, Toggle, Date };

// A setting by its widget name ("aperture", "iso", "uilock").
struct CameraDeviceSetting {
    std::string name;
    CameraSettingKind kind = CameraSettingKind::Text;
    // Text and radio: the text; toggle: "0" or "1"; date: seconds since
    // 1970-01-01 UTC; range: the number ("%g").
    std::string current;
    std::vector<std::string> choices; // radio: in the camera's order
    float minimum = 0, maximum = 0, step = 0; // range
};

// What a session reports. Unset functions are not called.
struct CameraDeviceEvents {
    std::function<void(const CameraDeviceFile&)> fileAdded;
    std::function<void()> captureComplete;
    std::function<void()> deviceLost; // once per session
    // False: posted to the main thread. True: called on the session's own
    // device thread, which may call the session back directly.
    bool onDeviceThread = false;
};

// An open session on one camera. Destroying it closes it.
class CameraDeviceSession {
public:
    virtual ~CameraDeviceSession() = default;

    virtual const CameraDeviceInfo& Camera() const = 0;

    // Every file in the camera's memory, folders walked; names that are not
    // one path component of at most 63 bytes are left out (and logged).
    virtual int ListFiles(std::vector<CameraDeviceFile>& files) = 0;
    // Size and preview of one file.
    virtual int GetFileInfo(const std::string& folder, const std::string& name, CameraDeviceFile& file) = 0;
    // Reads at most `count` bytes at `offset` into `buffer`; `count` becomes
    // the number read (0 at the end of the file).
    virtual int ReadFile(const CameraDeviceFile& file, std::uint64_t offset, void* buffer, std::uint64_t& count) = 0;
    virtual int DeleteFile(const CameraDeviceFile& file) = 0;
    virtual int TriggerCapture() = 0;
    // The base folder of the camera's first storage ("/store_00010001"); "/"
    // when the driver tells none.
    virtual int StorageBaseFolder(std::string& folder)
    {
        folder = "/";
        return kCameraOK;
    }

    virtual int GetSetting(const std::string& name, CameraDeviceSetting& setting) = 0;
    // A radio value must be one of its choices, a toggle "0" or "1", a range
    // value inside its range; otherwise kCameraErrorBadParameters and the
    // setting keeps its value.
    virtual int SetSetting(const std::string& name, const std::string& value) = 0;

    virtual void SetEvents(CameraDeviceEvents events) = 0;
    // Ends the session and its device thread; events not yet delivered are
    // dropped and later calls fail. Called again, does nothing.
    virtual void Close() = 0;
    virtual bool IsLost() const = 0;
};

// The cameras of one implementation.
class CameraDevice {
public:
    virtual ~CameraDevice() = default;

    // The cameras present of one family (USB vendor id).
    virtual std::vector<CameraDeviceInfo> Cameras(std::uint16_t vendorID) = 0;
    // Opens a session; on failure answers null and sets `error`.
    virtual std::unique_ptr<CameraDeviceSession> OpenSession(const CameraDeviceInfo& camera, CameraDeviceEvents events,
                                                             int& error) = 0;
};

// The implementation in use: libgphoto2, or, when the environment names a
// folder in VORLX_CAMERA_SIMULATOR, one simulated camera over that folder;
// a test's device replaces both.
std::shared_ptr<CameraDevice> GetCameraDevice();
void SetCameraDeviceForTesting(std::shared_ptr<CameraDevice> device);

// True when a name the camera gave may name a file here: one path component
// of at most 63 bytes.
bool IsCameraFileName(const std::string& name);

// Whether `value` may be set on `setting`: kCameraOK, or
// kCameraErrorBadParameters for a radio value that is not one of its
// choices, a toggle other than "0" or "1", a number outside a range, or a
// date that is not a whole number.
int CheckCameraSettingValue(const CameraDeviceSetting& setting, const std::string& value);

// Hands a session's event to the main thread, or calls it at once on the
// device thread when the listener asked so. For the implementations.
void DeliverCameraEvent(bool onDeviceThread, std::function<void()> event);
