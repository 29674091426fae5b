// The Canon camera calls over the simulated camera and over libgphoto2's
// "Directory Browse" driver: the session steps of the Canon handler, a picture
// announced and downloaded in requests, a lost camera, and the property
// descriptors and values the settings window reads and writes.

#include "devices/canon/CanonSDK.h"

#include "base/Ticks.h"
#include "devices/GPhotoCamera.h"
#include "devices/SimulatedCamera.h"

#include "../CameraTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace cameratest;
using vorltest::ReadFileBytes;
using vorltest::WriteFileBytes;

namespace {

constexpr EdsUInt64 kRequest = 0x80000; // the handler's 512 KB requests

// Hears the three kinds of events as the Canon handler does: a picture that
// requests transfer is downloaded at once, in requests of `requestSize`
// bytes, into a file of the recorder's folder, and its item released.
struct Recorder {
    // One call of a handler. The fields from info on are filled only when a transfer is requested;
    // for other events they keep their defaults.
    struct Event {
        std::string kind; // "object", "property", "state"
        EdsUInt32 event = 0;
        bool onMainThread = false;
        EdsDirectoryItemInfo info {};
        EdsError infoResult = 0;
        std::vector<EdsUInt64> requests;
        EdsError downloadResult = 0;
        std::string downloaded; // the stream's file
    };

    static Event Heard(const char* kind, EdsUInt32 event)
    {
        Event record;
        record.kind = kind;
        record.event = event;
        record.onMainThread = EventRecorder::IsMain();
        return record;
    }

    // A static function, as the SDK takes plain function pointers; the recorder comes back through
    // the context pointer given when the handler was installed. The item belongs to the handler
    // once it is called, so every path ends by releasing it.
    static EdsError Object(EdsObjectEvent event, EdsBaseRef item, EdsVoid* context)
    {
        auto* self = static_cast<Recorder*>(context);
        Event record = Heard("object", event);
        if (event == kEdsObjectEvent_DirItemRequestTransfer) {
            record.infoResult = EdsGetDirectoryItemInfo(item, &record.info);
            // The record is added to events only at the end, so the size is the index it will get:
            // the first event writes download_0.
            record.downloaded = self->folder + "/download_" + std::to_string(self->events.size());
            EdsStreamRef stream = nullptr;
            record.downloadResult = EdsCreateFileStreamEx(record.downloaded, kEdsFileCreateDisposition_CreateAlways,
                                                          kEdsAccess_ReadWrite, &stream);
            // The last request is cut to what is left: 1300000 bytes go as 524288, 524288 and
            // 251424. done stays below size inside the loop, so the unsigned subtraction can't
            // wrap. A request is noted before it is sent, so the list includes the one that
            // failed.
            for (EdsUInt64 done = 0; !record.downloadResult && done < record.info.size;) {
                const EdsUInt64 request = std::min(self->requestSize, record.info.size - done);
                record.requests.push_back(request);
                record.downloadResult = EdsDownload(item, request, stream);
                done += request;
            }
            if (!record.downloadResult) {
                EXPECT_EQ(EdsDownloadComplete(item), kEdsErr_OK);
            } else {
                EXPECT_EQ(EdsDownloadCancel(item), kEdsErr_OK);
            }
            if (stream) {
                // EdsRelease returns the references left; 0 means this was the last one.
                EXPECT_EQ(EdsRelease(stream), 0u);
            }
        }
        if (item) {
            EXPECT_EQ(EdsRelease(item), 0u);
        }
        // Added after the download has ended, so a test that sees the event also finds whatever
        // was downloaded.
        self->events.push_back(record);
        return kEdsErr_OK;
    }

    static EdsError Property(EdsPropertyEvent event, EdsPropertyID, EdsUInt32, EdsVoid* context)
    {
        static_cast<Recorder*>(context)->events.push_back(Heard("property", event));
        return kEdsErr_OK;
    }

    static EdsError State(EdsStateEvent event, EdsUInt32, EdsVoid* context)
    {
        static_cast<Recorder*>(context)->events.push_back(Heard("state", event));
        return kEdsErr_OK;
    }

    std::size_t Count(const std::string& kind) const
    {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; }));
    }

    // Has to exist before the first transfer: making a stream in a missing folder fails.
    std::string folder;
    EdsUInt64 requestSize = kRequest;
    std::vector<Event> events; // main thread only
};

// Sets up the calls around one global SDK, camera device and tick clock. A test with a made-up
// camera chooses it first, with Simulate or a libgphoto2 directory, then initialises the SDK,
// opens the camera and releases what it got. Events arrive on the main thread while the test
// pumps, so fRecorder needs no lock.
class CanonSDKTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        ::unsetenv("VORLX_CAMERA_SIMULATOR");
        // Only the name is set. The folder isn't created here because a simulated camera without
        // its folder is not listed, and one test starts from that.
        fFolder = vorltest::TestRoot() + "/pictures";
        fRecorder.folder = vorltest::TestRoot() + "/downloads";
        fs::create_directories(fRecorder.folder);
        fTicks = 1000;
        SetTickClock([this] { return fTicks.load(); });
    }

    void TearDown() override
    {
        // The SDK ends first, while the camera and the clock it may still use are in place. This
        // runs after a failed ASSERT as well, and for tests that have already ended the SDK.
        EdsTerminateSDK();
        SetCameraDeviceForTesting(nullptr);
        ForgetGPhotoDirectoryCamerasForTesting();
        SetTickClock(nullptr);
        // Ending the SDK doesn't release what a test still holds, so a reference left over shows
        // up here, also after a test that stopped early.
        EXPECT_EQ(EdsLiveReferencesForTesting(), 0) << "a reference was not released";
    }

    // The shared pointer lets a test go on injecting faults into the very device the SDK calls
    // work with. The folder may be created later: the device looks for it when cameras are listed.
    std::shared_ptr<SimulatedCameraDevice> Simulate()
    {
        auto device = std::make_shared<SimulatedCameraDevice>(fFolder);
        SetCameraDeviceForTesting(device);
        return device;
    }

    // The handler's steps up to an open session: the first camera of the
    // list, the three handlers installed with the recorder as context.
    EdsCameraRef OpenFirstCamera()
    {
        EdsCameraListRef list = nullptr;
        EXPECT_EQ(EdsGetCameraList(&list), kEdsErr_OK);
        EdsUInt32 count = 0;
        EXPECT_EQ(EdsGetChildCount(list, &count), kEdsErr_OK);
        EdsCameraRef camera = nullptr;
        // With none or several cameras the test can't know which one it would get, so this fails
        // and returns null; the caller stops with an ASSERT.
        if (count == 1)
            EXPECT_EQ(EdsGetChildAtIndex(list, 0, &camera), kEdsErr_OK);
        else
            ADD_FAILURE() << count << " cameras";
        // The camera has a reference of its own and outlives the list it came from.
        EXPECT_EQ(EdsRelease(list), 0u);
        if (!camera)
            return nullptr;
        // Installed before the session opens, so that no event of the session can come before
        // there is someone to hear it.
        EXPECT_EQ(EdsSetObjectEventHandler(camera, kEdsObjectEvent_All, &Recorder::Object, &fRecorder), kEdsErr_OK);
        EXPECT_EQ(EdsSetPropertyEventHandler(camera, kEdsPropertyEvent_All, &Recorder::Property, &fRecorder),
                  kEdsErr_OK);
        EXPECT_EQ(EdsSetCameraStateEventHandler(camera, kEdsStateEvent_All, &Recorder::State, &fRecorder), kEdsErr_OK);
        EXPECT_EQ(EdsOpenSession(camera), kEdsErr_OK);
        return camera;
    }

    void WriteCameraJson(const std::string& json)
    {
        fs::create_directories(fFolder);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before anyone reads it.
        std::ofstream(fFolder + "/camera.json") << json;
    }

    static EdsUInt32 ReadCode(EdsCameraRef camera, EdsPropertyID property)
    {
        EdsUInt32 value = 0xDEAD;
        EXPECT_EQ(EdsGetPropertyData(camera, property, 0, sizeof value, &value), kEdsErr_OK) << std::hex << property;
        return value;
    }

    static EdsError WriteCode(EdsCameraRef camera, EdsPropertyID property, EdsUInt32 value)
    {
        return EdsSetPropertyData(camera, property, 0, sizeof value, &value);
    }

    static std::string ProductName(EdsCameraRef camera)
    {
        EdsDataType type = 0;
        EdsUInt32 size = 0;
        EXPECT_EQ(EdsGetPropertySize(camera, kEdsPropID_ProductName, 0, &type, &size), kEdsErr_OK);
        EXPECT_EQ(type, kEdsDataType_String);
        EXPECT_EQ(size, kEdsProductNameSize);
        char name[kEdsProductNameSize];
        // Filled with something other than zeros, so a name that comes back without its terminator
        // shows up as trailing x characters; strnlen then keeps the read inside the buffer.
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(EdsGetPropertyData(camera, kEdsPropID_ProductName, 0, sizeof name, name), kEdsErr_OK);
        return std::string(name, strnlen(name, sizeof name));
    }

    static std::vector<EdsInt32> Descriptor(EdsCameraRef camera, EdsPropertyID property)
    {
        EdsPropertyDesc descriptor;
        EXPECT_EQ(EdsGetPropertyDesc(camera, property, &descriptor), kEdsErr_OK) << std::hex << property;
        return { descriptor.propDesc, descriptor.propDesc + descriptor.numElements };
    }

    std::string fFolder;
    std::atomic<UInt32> fTicks { 0 };
    Recorder fRecorder;
};

} // namespace

TEST_F(CanonSDKTest, ASimulatedBodyTakesAPictureThatIsDownloadedInRequestsAndReportsItsLossOnce)
{
    auto device = Simulate();
    ASSERT_EQ(EdsInitializeSDK(), kEdsErr_OK);

    // No folder, no camera.
    EdsCameraListRef list = nullptr;
    ASSERT_EQ(EdsGetCameraList(&list), kEdsErr_OK);
    EdsUInt32 count = 99;
    EXPECT_EQ(EdsGetChildCount(list, &count), kEdsErr_OK);
    EXPECT_EQ(count, 0u);
    EdsCameraRef none = nullptr;
    EXPECT_NE(EdsGetChildAtIndex(list, 0, &none), kEdsErr_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(EdsRelease(list), 0u);

    const std::vector<unsigned char> picture = RandomBytes(1300000, 93);
    // The folder appears after the SDK was initialised and after an empty list was handed out;
    // each new list looks for cameras afresh, so OpenFirstCamera finds it.
    fs::create_directories(fFolder);
    WriteFileBytes(fFolder + "/IMG_0001.JPG", picture);
    EdsCameraRef camera = OpenFirstCamera();
    ASSERT_TRUE(camera);

    EdsDeviceInfo info;
    ASSERT_EQ(EdsGetDeviceInfo(camera, &info), kEdsErr_OK);
    // 1 is what a body on the ptp2 driver reports, the simulator's default; the bodies on other
    // drivers in the tests below report 0.
    EXPECT_EQ(info.deviceSubType, 1u);
    EXPECT_STREQ(info.szDeviceDescription, "Canon EOS 5D Mark II");
    EXPECT_EQ(ProductName(camera), "EOS 5D Mark II");

    // The connection steps of a current body.
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UILock, 0), kEdsErr_OK);
    EXPECT_EQ(WriteCode(camera, kEdsPropID_SaveTo, kEdsSaveTo_Both), kEdsErr_OK);
    EXPECT_EQ(EdsSetCapacity(camera, { 0x7FFFFFFF, 4096, 1 }), kEdsErr_OK);
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UIUnLock, 0), kEdsErr_OK);
    EXPECT_EQ(ReadCode(camera, kEdsPropID_SaveTo), kEdsSaveTo_Both);
    {
        // The body keeps its pictures on the card, and its lock is off again.
        int error = 0;
        // A second session straight on the device, past the SDK calls, shows the settings as the
        // body holds them. Both sessions see one set of values, so what the SDK wrote is visible
        // here.
        auto direct = device->OpenSession(device->Cameras(kCanonVendorID).at(0), {}, error);
        ASSERT_TRUE(direct);
        CameraDeviceSetting setting;
        ASSERT_EQ(direct->GetSetting("capturetarget", setting), kCameraOK);
        EXPECT_EQ(setting.current, "Memory card");
        ASSERT_EQ(direct->GetSetting("uilock", setting), kCameraOK);
        EXPECT_EQ(setting.current, "0");
    }

    ASSERT_EQ(EdsSendCommand(camera, kEdsCameraCommand_TakePicture, 0), kEdsErr_OK);
    fTicks += 12;
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.Count("object") > 0; }, std::chrono::seconds(2)));
    Pump(std::chrono::milliseconds(50));
    // The simulated session reports the file and then the end of the capture; only the file
    // becomes an event here, so one record is expected even after the extra wait.
    ASSERT_EQ(fRecorder.events.size(), 1u);
    // A reference into the vector, which further events may move. It is last used before
    // LoseDevice brings the next one.
    const Recorder::Event& shot = fRecorder.events[0];
    EXPECT_EQ(shot.event, kEdsObjectEvent_DirItemRequestTransfer);
    EXPECT_TRUE(shot.onMainThread);
    EXPECT_EQ(shot.infoResult, kEdsErr_OK);
    EXPECT_EQ(shot.info.size, 1300000u);
    EXPECT_STREQ(shot.info.szFileName, "IMG_0001.JPG");
    EXPECT_EQ(shot.downloadResult, kEdsErr_OK);
    EXPECT_EQ(shot.requests, (std::vector<EdsUInt64> { 524288, 524288, 251424 }));
    EXPECT_TRUE(ReadFileBytes(shot.downloaded) == picture);

    device->LoseDevice();
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.Count("state") > 0; }, std::chrono::seconds(2)));
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(fRecorder.Count("state"), 1u);
    EXPECT_EQ(fRecorder.events.back().event, kEdsStateEvent_Shutdown);
    EXPECT_TRUE(fRecorder.events.back().onMainThread);
    EXPECT_EQ(fRecorder.Count("property"), 0u);
    EXPECT_NE(EdsSendCommand(camera, kEdsCameraCommand_TakePicture, 0), kEdsErr_OK);

    EXPECT_EQ(EdsCloseSession(camera), kEdsErr_OK);
    EXPECT_EQ(EdsRelease(camera), 0u);
}

TEST_F(CanonSDKTest, DescriptorsListTheCamerasCodesAndOnlyThoseCanBeWritten)
{
    std::string shutterSpeeds;
    for (int i = 0; i < 140; ++i)
        shutterSpeeds += std::string(i ? ", " : "") + (i % 2 ? "\"1/125\"" : "\"1/250\"");
    // The current exposure compensation, "Odd", is none of the choices and has no code, which
    // gives the reading of an unknown value further down.
    WriteCameraJson(R"({ "model": "Canon EOS 5D Mark II", "vendor": "Canon", "settings": [
        { "name": "aperture", "kind": "radio", "choices": ["f/4", "f/2.8", "f/3.3", "f/5.6"], "current": "f/4" },
        { "name": "shutterspeed", "kind": "radio", "choices": [)" + shutterSpeeds + R"(], "current": "1/125" },
        { "name": "exposurecompensation", "kind": "radio", "choices": ["-1", "-0.6", "0", "0.3", "+1/2"], "current": "Odd" },
        { "name": "whitebalance", "kind": "radio", "choices": ["Auto", "Shadow", "Flash"], "current": "Shadow" },
        { "name": "imageformat", "kind": "radio", "choices": ["Large Fine JPEG", "RAW", "cRAW"], "current": "RAW" } ] })");
    Simulate();
    ASSERT_EQ(EdsInitializeSDK(), kEdsErr_OK);
    EdsCameraRef camera = OpenFirstCamera();
    ASSERT_TRUE(camera);

    // Choices without a code ("f/3.3", "cRAW") are left out; the list of 140 is cut to 128.
    EXPECT_EQ(Descriptor(camera, kEdsPropID_Av), (std::vector<EdsInt32> { 0x28, 0x20, 0x30 }));
    EXPECT_EQ(Descriptor(camera, kEdsPropID_Tv).size(), 128u);
    EXPECT_EQ(Descriptor(camera, kEdsPropID_ExposureCompensation),
              (std::vector<EdsInt32> { 0xF8, 0xFB, 0x00, 0x03, 0x04 }));
    EXPECT_EQ(Descriptor(camera, kEdsPropID_WhiteBalance), (std::vector<EdsInt32> { 0, 8, 5 }));
    EXPECT_EQ(Descriptor(camera, kEdsPropID_ImageQuality), (std::vector<EdsInt32> { 0x00130F0F, 0x00640F0F }));

    struct Value {
        EdsPropertyID property;
        EdsUInt32 code;
    };
    const Value current[] = {
        { kEdsPropID_Av, 0x28 }, { kEdsPropID_Tv, 0x70 }, { kEdsPropID_WhiteBalance, 8 },
        { kEdsPropID_ImageQuality, 0x00640F0F },
        { kEdsPropID_ExposureCompensation, 0xFFFFFFFF }, // a value without a code reads as "invalid"
    };
    for (const Value& value : current) {
        EdsDataType type = 0;
        EdsUInt32 size = 0;
        EXPECT_EQ(EdsGetPropertySize(camera, value.property, 0, &type, &size), kEdsErr_OK);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(ReadCode(camera, value.property), value.code) << std::hex << value.property;
    }

    // A code the camera does not offer is refused and the old value stays.
    EXPECT_NE(WriteCode(camera, kEdsPropID_Av, 0x38), kEdsErr_OK);
    EXPECT_EQ(ReadCode(camera, kEdsPropID_Av), 0x28u);
    EXPECT_EQ(WriteCode(camera, kEdsPropID_Av, 0x30), kEdsErr_OK);
    EXPECT_EQ(ReadCode(camera, kEdsPropID_Av), 0x30u);
    EXPECT_EQ(WriteCode(camera, kEdsPropID_WhiteBalance, 5), kEdsErr_OK);
    EXPECT_EQ(ReadCode(camera, kEdsPropID_WhiteBalance), 5u);

    // What the body does not have: ISO here, the older image-quality id on every body.
    EdsPropertyDesc descriptor;
    // A missing setting gives an error for the descriptor and for the value alike, so the caller
    // can tell it from the 0xFFFFFFFF of a setting whose value has no code.
    for (EdsPropertyID property : { kEdsPropID_ISOSpeed, kEdsPropID_ImageQualityLegacy }) {
        EXPECT_NE(EdsGetPropertyDesc(camera, property, &descriptor), kEdsErr_OK) << std::hex << property;
        EdsUInt32 value = 0;
        EXPECT_NE(EdsGetPropertyData(camera, property, 0, sizeof value, &value), kEdsErr_OK) << std::hex << property;
    }
    // A body without "uilock" or "capturetarget" accepts the lock and the target.
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UILock, 0), kEdsErr_OK);
    EXPECT_EQ(WriteCode(camera, kEdsPropID_SaveTo, kEdsSaveTo_Both), kEdsErr_OK);
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UIUnLock, 0), kEdsErr_OK);
    EXPECT_EQ(EdsRelease(camera), 0u);
}

TEST_F(CanonSDKTest, ALegacyBodyReportsSubTypeZeroItsNameWithoutTheMakeAndARefusedLock)
{
    WriteCameraJson(R"({ "model": "Canon EOS-1D Mark III", "driver": "canon", "settings": [
        { "name": "uilock", "kind": "toggle", "current": 0 } ] })");
    auto device = Simulate();
    ASSERT_EQ(EdsInitializeSDK(), kEdsErr_OK);
    EdsCameraRef camera = OpenFirstCamera();
    ASSERT_TRUE(camera);
    EdsDeviceInfo info;
    ASSERT_EQ(EdsGetDeviceInfo(camera, &info), kEdsErr_OK);
    EXPECT_EQ(info.deviceSubType, 0u);
    EXPECT_EQ(ProductName(camera), "EOS-1D Mark III");
    // A name cut to the buffer the caller gives.
    char shortName[8];
    ASSERT_EQ(EdsGetPropertyData(camera, kEdsPropID_ProductName, 0, sizeof shortName, shortName), kEdsErr_OK);
    // Eight bytes hold seven characters and the terminator, so "EOS-1D Mark III" is cut after the
    // space.
    EXPECT_STREQ(shortName, "EOS-1D ");

    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UILock, 0), kEdsErr_OK);
    // A body that has the lock but refuses it gives an error, unlike a body without the setting,
    // where the same command succeeds.
    device->RefuseSetting("uilock");
    EXPECT_NE(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UILock, 0), kEdsErr_OK);
    EXPECT_EQ(EdsRelease(camera), 0u);
}

TEST_F(CanonSDKTest, CallsOnReferencesThatAreNotLiveClosedSessionsOrFailingReadsAnswerErrors)
{
    EdsCameraListRef list = nullptr;
    EXPECT_EQ(EdsGetCameraList(&list), kEdsErr_InternalError) << "before the SDK is initialised";
    EXPECT_EQ(list, nullptr);

    fs::create_directories(fFolder);
    WriteFileBytes(fFolder + "/A.JPG", RandomBytes(3000, 7));
    auto device = Simulate();
    device->SetShutterDelayTicks(1);
    ASSERT_EQ(EdsInitializeSDK(), kEdsErr_OK);
    ASSERT_EQ(EdsGetCameraList(&list), kEdsErr_OK);
    EdsCameraRef camera = nullptr;
    ASSERT_EQ(EdsGetChildAtIndex(list, 0, &camera), kEdsErr_OK);
    EdsUInt32 count = 0;
    // The camera is a live reference, so the error comes from its kind; the calls check both.
    EXPECT_EQ(EdsGetChildCount(camera, &count), kEdsErr_InvalidHandle) << "a camera is not a list";
    EXPECT_EQ(EdsRelease(list), 0u);
    // The return value is a count, not an error code, so a failed release is told by the largest
    // unsigned value.
    EXPECT_EQ(EdsRelease(list), 0xFFFFFFFFu) << "released twice";
    EXPECT_EQ(EdsGetChildCount(list, &count), kEdsErr_InvalidHandle);

    // Before the session is open.
    EXPECT_EQ(EdsSendCommand(camera, kEdsCameraCommand_TakePicture, 0), kEdsErr_SessionNotOpen);
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UILock, 0), kEdsErr_SessionNotOpen);
    EXPECT_EQ(EdsCloseSession(camera), kEdsErr_SessionNotOpen);

    // A read that fails part-way cancels the download; a request past the
    // end of the file fails; a stream that cannot be made is an error.
    ASSERT_EQ(EdsSetObjectEventHandler(camera, kEdsObjectEvent_All, &Recorder::Object, &fRecorder), kEdsErr_OK);
    ASSERT_EQ(EdsOpenSession(camera), kEdsErr_OK);
    // 3000 bytes in requests of 1000: byte 2500 lies in the third request, 2000 to 2999. Two parts
    // are written and the third fails, which gives three noted requests and a file of 2000 bytes.
    fRecorder.requestSize = 1000;
    device->FailReadAtByte(2500);
    ASSERT_EQ(EdsSendCommand(camera, kEdsCameraCommand_TakePicture, 0), kEdsErr_OK);
    fTicks += 1;
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.Count("object") > 0; }, std::chrono::seconds(2)));
    EXPECT_NE(fRecorder.events[0].downloadResult, kEdsErr_OK);
    EXPECT_EQ(fRecorder.events[0].requests.size(), 3u);
    EXPECT_EQ(fs::file_size(fRecorder.events[0].downloaded), 2000u) << "the parts read before the failure stay";

    device->FailReadAtByte(std::nullopt);
    device->SetShutterDelayTicks(0);
    std::vector<std::pair<std::string, EdsError>> results;
    // A lambda without captures converts to the plain function pointer the SDK takes; results come
    // back through the context. The order of the cases matters: the downloads need the stream made
    // by the third call, and the last one needs the item already released.
    EdsError (*const handler)(EdsObjectEvent, EdsBaseRef, EdsVoid*) = [](EdsObjectEvent, EdsBaseRef item,
                                                                           EdsVoid* context) -> EdsError {
        auto& out = *static_cast<std::vector<std::pair<std::string, EdsError>>*>(context);
        EdsStreamRef stream = nullptr;
        out.emplace_back("no folder", EdsCreateFileStreamEx(vorltest::TestRoot() + "/missing/file",
                                                            kEdsFileCreateDisposition_CreateAlways,
                                                            kEdsAccess_ReadWrite, &stream));
        out.emplace_back("read only", EdsCreateFileStreamEx(vorltest::TestRoot() + "/x", 2, 0, &stream));
        EXPECT_EQ(EdsCreateFileStreamEx(vorltest::TestRoot() + "/past", kEdsFileCreateDisposition_CreateAlways,
                                        kEdsAccess_ReadWrite, &stream),
                  kEdsErr_OK);
        // The picture has 3000 bytes, so this asks for one more than there is; the request fails
        // instead of being shortened to fit.
        out.emplace_back("past the end", EdsDownload(item, 3001, stream));
        out.emplace_back("not a stream", EdsDownload(item, 10, item));
        // The stream stays open past this, so the next error can only come from the item.
        EdsRelease(item);
        out.emplace_back("released item", EdsDownload(item, 10, stream));
        EdsRelease(stream);
        return kEdsErr_OK;
    };
    ASSERT_EQ(EdsSetObjectEventHandler(camera, kEdsObjectEvent_All, handler, &results), kEdsErr_OK);
    ASSERT_EQ(EdsSendCommand(camera, kEdsCameraCommand_TakePicture, 0), kEdsErr_OK);
    // The shutter delay is 0 by now, so no tick is needed. The handler runs inside the pump on
    // this thread, so once one result is there all five are.
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }, std::chrono::seconds(2)));
    const std::vector<std::pair<std::string, EdsError>> expected {
        { "no folder", kEdsErr_FileIOError },   { "read only", kEdsErr_InvalidParameter },
        { "past the end", kEdsErr_FileReadError }, { "not a stream", kEdsErr_InvalidHandle },
        { "released item", kEdsErr_InvalidHandle },
    };
    EXPECT_EQ(results, expected);

    // After the session and after the SDK ends, nothing reaches the camera.
    EXPECT_EQ(EdsCloseSession(camera), kEdsErr_OK);
    EdsUInt32 value = 0;
    // The camera reference is still live after both steps. What changes is the answer: closed
    // session first, then, once the SDK has ended, an internal error. The release at the end works
    // all the same.
    EXPECT_EQ(EdsGetPropertyData(camera, kEdsPropID_Av, 0, sizeof value, &value), kEdsErr_SessionNotOpen);
    EXPECT_EQ(EdsTerminateSDK(), kEdsErr_OK);
    EXPECT_EQ(EdsOpenSession(camera), kEdsErr_InternalError);
    EXPECT_EQ(EdsRelease(camera), 0u);
}

TEST_F(CanonSDKTest, LibgphotoDirectoryCameraAnnouncesADroppedFileThatDownloadsWhole)
{
    fs::create_directories(fFolder);
    // Has to come before the camera list is taken, or the directory isn't in it. TearDown forgets
    // it again, so later tests don't find it.
    AddGPhotoDirectoryCameraForTesting(fFolder);
    ASSERT_EQ(EdsInitializeSDK(), kEdsErr_OK);
    EdsCameraRef camera = OpenFirstCamera();
    ASSERT_TRUE(camera);
    EdsDeviceInfo info;
    ASSERT_EQ(EdsGetDeviceInfo(camera, &info), kEdsErr_OK);
    EXPECT_EQ(info.deviceSubType, 0u) << "not the ptp2 driver";
    EdsPropertyDesc descriptor;
    EXPECT_NE(EdsGetPropertyDesc(camera, kEdsPropID_Av, &descriptor), kEdsErr_OK);
    // These steps have to succeed on a camera that isn't a Canon body, so the handler can connect
    // to it in the same way.
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UILock, 0), kEdsErr_OK);
    EXPECT_EQ(WriteCode(camera, kEdsPropID_SaveTo, kEdsSaveTo_Both), kEdsErr_OK);
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UIUnLock, 0), kEdsErr_OK);

    Pump(std::chrono::milliseconds(600)); // the driver's first listing is known
    const std::vector<unsigned char> picture = RandomBytes(1100000, 94);
    WriteFileBytes(fFolder + "/IMG_0042.JPG", picture);
    // The tick clock stands still in this test; the driver notices the file in real time, hence
    // the longer wait.
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.Count("object") > 0; }, std::chrono::seconds(10)));
    const Recorder::Event& shot = fRecorder.events[0];
    EXPECT_EQ(shot.event, kEdsObjectEvent_DirItemRequestTransfer);
    EXPECT_TRUE(shot.onMainThread);
    EXPECT_STREQ(shot.info.szFileName, "IMG_0042.JPG");
    EXPECT_EQ(shot.downloadResult, kEdsErr_OK);
    EXPECT_EQ(shot.requests, (std::vector<EdsUInt64> { 524288, 524288, 51424 }));
    EXPECT_TRUE(ReadFileBytes(shot.downloaded) == picture);
    EXPECT_EQ(EdsCloseSession(camera), kEdsErr_OK);
    EXPECT_EQ(EdsRelease(camera), 0u);
}

// A real EOS body on a station: the handler's session steps, a picture taken
// and downloaded in 512 KB requests, and the aperture read and written back.
TEST_F(CanonSDKTest, RealCamera)
{
    // Only the exact value 1 turns the test on. GTEST_SKIP returns from the body here, so nothing
    // below runs, but TearDown still does.
    const char* real = std::getenv("VORLX_REAL_CAMERA");
    if (!real || std::string(real) != "1")
        GTEST_SKIP() << "no real camera here: set VORLX_REAL_CAMERA=1 on a station with a Canon EOS body";
    // SetUp put in a clock that moves only by hand, and nothing here moves it; a real body needs
    // the real one.
    SetTickClock(nullptr);
    ASSERT_EQ(EdsInitializeSDK(), kEdsErr_OK);
    EdsCameraRef camera = OpenFirstCamera();
    ASSERT_TRUE(camera);
    EdsDeviceInfo info;
    ASSERT_EQ(EdsGetDeviceInfo(camera, &info), kEdsErr_OK);
    std::printf("%s, sub-type %u, product name \"%s\"\n", info.szDeviceDescription, info.deviceSubType,
                ProductName(camera).c_str());
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UILock, 0), kEdsErr_OK);
    EXPECT_EQ(WriteCode(camera, kEdsPropID_SaveTo, kEdsSaveTo_Both), kEdsErr_OK);
    EXPECT_EQ(EdsSetCapacity(camera, { 0x7FFFFFFF, 4096, 1 }), kEdsErr_OK);
    EXPECT_EQ(EdsSendStatusCommand(camera, kEdsCameraStatusCommand_UIUnLock, 0), kEdsErr_OK);

    const std::vector<EdsInt32> apertures = Descriptor(camera, kEdsPropID_Av);
    if (!apertures.empty()) {
        const EdsUInt32 before = ReadCode(camera, kEdsPropID_Av);
        // Taken from the camera's own list, as a code it doesn't offer would be refused. The old
        // value is written back below so the station's body is left as it was.
        const EdsUInt32 other = static_cast<EdsUInt32>(apertures.back());
        EXPECT_EQ(WriteCode(camera, kEdsPropID_Av, other), kEdsErr_OK);
        EXPECT_EQ(ReadCode(camera, kEdsPropID_Av), other);
        EXPECT_EQ(WriteCode(camera, kEdsPropID_Av, before), kEdsErr_OK);
    }

    ASSERT_EQ(EdsSendCommand(camera, kEdsCameraCommand_TakePicture, 0), kEdsErr_OK);
    ASSERT_TRUE(PumpUntil([&] { return fRecorder.Count("object") > 0; }, std::chrono::seconds(15)));
    const Recorder::Event& shot = fRecorder.events[0];
    EXPECT_EQ(shot.event, kEdsObjectEvent_DirItemRequestTransfer);
    EXPECT_EQ(shot.downloadResult, kEdsErr_OK);
    // The bytes of a real picture aren't known beforehand, so the file's length is compared with
    // the announced size.
    EXPECT_EQ(fs::file_size(shot.downloaded), shot.info.size);
    EXPECT_EQ(EdsCloseSession(camera), kEdsErr_OK);
    EXPECT_EQ(EdsRelease(camera), 0u);
}
