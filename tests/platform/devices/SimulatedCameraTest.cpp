// The simulated camera: pictures from a folder, events after the shutter
// delay on the tick clock, settings, injected faults, and the choice of the
// implementation.

#include "devices/SimulatedCamera.h"

#include "base/Ticks.h"

#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace cameratest;
using vorltest::WriteFileBytes;

namespace {

// Runs each test against a tick clock it moves by hand, so a shutter delay passes only when a test
// adds to fTicks; the waits in milliseconds only give queued events time to arrive. The clock, the
// device set for testing and the environment variable outlive a test, which is why TearDown puts
// all three back.
class SimulatedCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fFolder = vorltest::TestRoot() + "/pictures";
        fs::create_directories(fFolder);
        fTicks = 1000;
        // The lambda holds a bare pointer to the fixture, so it has to be taken out again before
        // the fixture is destroyed; TearDown does that first.
        SetTickClock([this] { return fTicks.load(); });
    }

    void TearDown() override
    {
        SetTickClock(nullptr);
        SetCameraDeviceForTesting(nullptr);
        ::unsetenv("VORLX_CAMERA_SIMULATOR");
    }

    // Returns the open session, or null when no camera of the vendor is listed, since cameras[0]
    // would then read past an empty vector. The checks are EXPECT because gtest's ASSERT macros
    // only compile in functions that return void; callers therefore assert on the pointer
    // themselves.
    std::unique_ptr<CameraDeviceSession> Open(SimulatedCameraDevice& device, CameraDeviceEvents events = {},
                                              std::uint16_t vendor = kCanonVendorID)
    {
        const std::vector<CameraDeviceInfo> cameras = device.Cameras(vendor);
        EXPECT_EQ(cameras.size(), 1u);
        if (cameras.empty())
            return nullptr;
        int error = 1;
        auto session = device.OpenSession(cameras[0], std::move(events), error);
        EXPECT_EQ(error, kCameraOK);
        return session;
    }

    // Presses the shutter and lets the ticks run up to the delay: nothing is
    // reported one tick before it, the picture at it.
    CameraDeviceFile Shoot(SimulatedCameraDevice& device, EventRecorder& recorder)
    {
        // Counted first because the recorder may still hold events of earlier shots; only an
        // increase belongs to this one.
        const std::size_t before = recorder.Count("added");
        device.PressShutter();
        // The default delay is 12 ticks: pressed at 1000, the picture is not yet due at 1011 and
        // is due at 1012. A test that changes the delay with SetShutterDelayTicks can't use this
        // helper.
        fTicks += 11;
        Pump(std::chrono::milliseconds(60));
        EXPECT_EQ(recorder.Count("added"), before) << "reported before the delay";
        fTicks += 1;
        EXPECT_TRUE(PumpUntil([&] { return recorder.Count("added") > before; }, std::chrono::milliseconds(1000)));
        const auto events = recorder.Taken();
        // With no event at all the caller gets an empty file and fails on its name, where back()
        // on an empty vector would be undefined.
        return events.empty() ? CameraDeviceFile {} : events.back().file;
    }

    std::string fFolder;
    std::atomic<UInt32> fTicks { 0 };
};

} // namespace

TEST_F(SimulatedCameraTest, TheShutterTakesTheFolderPicturesInOrderAfterTheDelay)
{
    // At 524288 bytes a part, the first picture takes three parts (524288 + 524288 + 251424) and
    // the second fits in one, so both ways of reading are covered.
    const std::vector<unsigned char> a = RandomBytes(1300000, 10);
    const std::vector<unsigned char> b = RandomBytes(5000, 11);
    WriteFileBytes(fFolder + "/A.JPG", a);
    WriteFileBytes(fFolder + "/B.CR2", b);
    SimulatedCameraDevice device(fFolder);
    EventRecorder recorder;
    auto session = Open(device, recorder.Events());
    ASSERT_TRUE(session);

    struct Expected {
        const char* name;
        const std::vector<unsigned char>* bytes;
    };
    // Three shots from two pictures: the third starts again at A.JPG. The number counts shots,
    // while the extension and the bytes come from the source picture, so B.CR2 becomes
    // IMG_0002.CR2.
    const Expected expected[] = { { "IMG_0001.JPG", &a }, { "IMG_0002.CR2", &b }, { "IMG_0003.JPG", &a } };
    for (const Expected& shot : expected) {
        const CameraDeviceFile file = Shoot(device, recorder);
        EXPECT_EQ(file.name, shot.name);
        EXPECT_EQ(file.size, shot.bytes->size());
        std::vector<std::uint64_t> sizes;
        std::vector<unsigned char> bytes;
        ASSERT_EQ(ReadInParts(*session, file, 524288, sizes, bytes), kCameraOK);
        EXPECT_TRUE(bytes == *shot.bytes) << shot.name;
    }
    for (const EventRecorder::Event& event : recorder.Taken()) {
        EXPECT_EQ(event.kind, "added"); // the body's own release completes no capture of ours
        EXPECT_TRUE(event.onMainThread);
    }
    // The list holds the pictures taken, not those in the folder: three shots give three entries
    // though the test put two files there.
    std::vector<CameraDeviceFile> files;
    ASSERT_EQ(session->ListFiles(files), kCameraOK);
    EXPECT_EQ(files.size(), 3u);
}

TEST_F(SimulatedCameraTest, ATriggerReportsTheFileAndTheEndOfTheCapture)
{
    WriteFileBytes(fFolder + "/A.JPG", RandomBytes(100, 12));
    SimulatedCameraDevice device(fFolder);
    device.SetShutterDelayTicks(3);
    EventRecorder recorder;
    auto session = Open(device, recorder.Events());
    ASSERT_TRUE(session);
    ASSERT_EQ(session->TriggerCapture(), kCameraOK);
    fTicks += 3;
    // The end of the capture is reported after the file, so once it has arrived both events are
    // there and their order can be checked.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("complete") > 0; }, std::chrono::milliseconds(1000)));
    const auto events = recorder.Taken();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "added");
    EXPECT_EQ(events[0].file.name, "IMG_0001.JPG");
    EXPECT_EQ(events[1].kind, "complete");

    // With no picture to take, the trigger fails.
    fs::remove(fFolder + "/A.JPG");
    // The folder is looked at when the trigger comes, not only when the session opens, and the
    // failure is the call's own result: no tick has to pass for it.
    EXPECT_EQ(session->TriggerCapture(), kCameraError);
}

TEST_F(SimulatedCameraTest, SettingsKeepTheirValueWhenAWriteIsRefused)
{
    SimulatedCameraDevice device(fFolder);
    auto session = Open(device);
    ASSERT_TRUE(session);
    CameraDeviceSetting aperture;
    ASSERT_EQ(session->GetSetting("aperture", aperture), kCameraOK);
    EXPECT_EQ(aperture.kind, CameraSettingKind::Radio);
    EXPECT_EQ(aperture.current, "8");
    EXPECT_EQ(aperture.choices, (std::vector<std::string> { "2.8", "4", "5.6", "8", "11" }));

    device.RefuseSetting("uilock");
    struct Case {
        const char* name;
        const char* value;
        int result;
        const char* after;
    };
    // The rows run on one session and build on each other: for aperture and datetime a refused
    // value comes before an accepted one, so the value read back shows that the refusal changed
    // nothing. A value that doesn't fit gives kCameraErrorBadParameters, a body that refuses gives
    // kCameraError.
    const Case cases[] = {
        { "aperture", "3.5", kCameraErrorBadParameters, "8" }, // not one of its choices
        { "aperture", "5.6", kCameraOK, "5.6" },
        { "uilock", "1", kCameraError, "0" },                  // refused by the body
        { "datetime", "yesterday", kCameraErrorBadParameters, "1262304000" },
        { "datetime", "1700000000", kCameraOK, "1700000000" },
        { "nosuchsetting", "1", kCameraErrorBadParameters, nullptr },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session->SetSetting(c.name, c.value), c.result) << c.name << " " << c.value;
        CameraDeviceSetting setting;
        if (c.after) {
            ASSERT_EQ(session->GetSetting(c.name, setting), kCameraOK);
            EXPECT_EQ(setting.current, c.after) << c.name;
        } else {
            EXPECT_NE(session->GetSetting(c.name, setting), kCameraOK);
        }
    }
    device.RefuseSetting("uilock", false);
    EXPECT_EQ(session->SetSetting("uilock", "1"), kCameraOK);
    EXPECT_EQ(session->SetSetting("uilock", "2"), kCameraErrorBadParameters);
}

TEST_F(SimulatedCameraTest, TheFolderCameraFileGivesModelDriverVendorAndSettings)
{
    // The choice 5.6 is a bare number here while the choice 4 is a string; both have to come out
    // as text.
    const std::string json = R"({ "model": "Canon EOS-1D Mark III", "driver": "canon", "vendor": "Canon",
        "settings": [ { "name": "aperture", "kind": "radio", "choices": ["4", 5.6], "current": "4" },
                      { "name": "zoom", "kind": "range", "min": 1, "max": 3, "step": 0.5, "current": 2 } ] })";
    WriteFileBytes(fFolder + "/camera.json", std::vector<unsigned char>(json.begin(), json.end()));
    SimulatedCameraDevice device(fFolder);
    // The file names Canon as vendor, which hides the camera from a search for Nikon bodies.
    EXPECT_TRUE(device.Cameras(kNikonVendorID).empty());
    const std::vector<CameraDeviceInfo> cameras = device.Cameras(kCanonVendorID);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].model, "Canon EOS-1D Mark III");
    EXPECT_EQ(cameras[0].driver, "canon");
    auto session = Open(device);
    ASSERT_TRUE(session);
    CameraDeviceSetting setting;
    ASSERT_EQ(session->GetSetting("aperture", setting), kCameraOK);
    EXPECT_EQ(setting.choices, (std::vector<std::string> { "4", "5.6" }));
    ASSERT_EQ(session->GetSetting("zoom", setting), kCameraOK);
    EXPECT_EQ(setting.kind, CameraSettingKind::Range);
    EXPECT_EQ(setting.maximum, 3.0f);
    // Above the maximum of 3. The 2.5 that follows is in the range and on a step, 1 + 3 * 0.5.
    EXPECT_EQ(session->SetSetting("zoom", "3.5"), kCameraErrorBadParameters);
    EXPECT_EQ(session->SetSetting("zoom", "2.5"), kCameraOK);
    EXPECT_NE(session->GetSetting("iso", setting), kCameraOK); // only what the file names

    // Without the file every family finds a body of its own with its default settings.
    fs::remove(fFolder + "/camera.json");
    SimulatedCameraDevice plain(fFolder);
    for (std::uint16_t vendor : { kCanonVendorID, kNikonVendorID, kKodakVendorID }) {
        const std::vector<CameraDeviceInfo> found = plain.Cameras(vendor);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].vendorID, vendor);
        EXPECT_EQ(found[0].driver, "ptp2");
    }
    auto nikon = Open(plain, {}, kNikonVendorID);
    ASSERT_TRUE(nikon);
    EXPECT_EQ(nikon->GetSetting("f-number", setting), kCameraOK);
}

TEST_F(SimulatedCameraTest, InjectedFaultsFailOnlyWhatTheyName)
{
    const std::vector<unsigned char> a = RandomBytes(1300000, 13);
    WriteFileBytes(fFolder + "/A.JPG", a);
    SimulatedCameraDevice device(fFolder);
    EventRecorder recorder;
    auto session = Open(device, recorder.Events());
    ASSERT_TRUE(session);
    const CameraDeviceFile file = Shoot(device, recorder);

    // A read failure at byte 600,000 fails the part that holds it, only.
    device.FailReadAtByte(600000);
    std::vector<unsigned char> buffer(524288);
    struct Part {
        std::uint64_t offset;
        int result;
        std::uint64_t count;
    };
    // Byte 600000 lies in the second part, 524288 to 1048575. The last part asks for 524288 bytes
    // but gets the 251424 left of the 1300000, so the end of the file shortens the count and is no
    // error.
    for (const Part& part : { Part { 0, kCameraOK, 524288 }, Part { 524288, kCameraError, 0 },
                              Part { 1048576, kCameraOK, 251424 } }) {
        // Goes in as the room in the buffer and comes back as the bytes read, 0 on failure, so it
        // has to be set again for each part.
        std::uint64_t count = buffer.size();
        EXPECT_EQ(session->ReadFile(file, part.offset, buffer.data(), count), part.result) << part.offset;
        EXPECT_EQ(count, part.count) << part.offset;
    }
    device.FailReadAtByte(std::nullopt);

    device.FailDeletes(true);
    // A failed deletion leaves the file in place: the next call still finds it, and only the one
    // after that reports it missing.
    EXPECT_EQ(session->DeleteFile(file), kCameraError);
    device.FailDeletes(false);
    EXPECT_EQ(session->DeleteFile(file), kCameraOK);
    EXPECT_EQ(session->DeleteFile(file), kCameraErrorFileNotFound);
}

TEST_F(SimulatedCameraTest, ALostCameraFailsItsCallsReportsOnceAndComesBack)
{
    WriteFileBytes(fFolder + "/A.JPG", RandomBytes(1000, 14));
    SimulatedCameraDevice device(fFolder);
    EventRecorder recorder;
    auto session = Open(device, recorder.Events());
    ASSERT_TRUE(session);

    device.LoseDevice();
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("lost") > 0; }, std::chrono::milliseconds(1000)));
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.Count("lost"), 1u);
    EXPECT_TRUE(recorder.Taken()[0].onMainThread);
    EXPECT_TRUE(session->IsLost());
    std::vector<CameraDeviceFile> files;
    EXPECT_EQ(session->ListFiles(files), kCameraErrorIO);
    EXPECT_EQ(session->TriggerCapture(), kCameraErrorIO);
    CameraDeviceSetting setting;
    EXPECT_EQ(session->GetSetting("iso", setting), kCameraErrorIO);
    EXPECT_TRUE(device.Cameras(kCanonVendorID).empty());

    device.ComeBack();
    EXPECT_EQ(device.Cameras(kCanonVendorID).size(), 1u);
    EXPECT_TRUE(session->IsLost()); // the old session stays gone
    session.reset();
    EventRecorder again;
    auto reopened = Open(device, again.Events());
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->IsLost());
    // Still number 1, because the trigger that failed while the camera was lost used up no number.
    EXPECT_EQ(Shoot(device, again).name, "IMG_0001.JPG");
}

TEST_F(SimulatedCameraTest, ClosedSessionsReportNothingMore)
{
    WriteFileBytes(fFolder + "/A.JPG", RandomBytes(1000, 15));
    SimulatedCameraDevice device(fFolder);
    EventRecorder recorder;
    auto session = Open(device, recorder.Events());
    ASSERT_TRUE(session);
    // With no delay the picture is due as soon as the shutter is pressed, which makes the race
    // with Close as tight as it can be.
    device.SetShutterDelayTicks(0);
    device.PressShutter();
    session->Close(); // whether the event was on its way or not
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.Count("added"), 0u);
    std::vector<CameraDeviceFile> files;
    EXPECT_NE(session->ListFiles(files), kCameraOK);
}

TEST_F(SimulatedCameraTest, TheEnvironmentChoosesTheSimulatorForEveryFamily)
{
    WriteFileBytes(fFolder + "/A.JPG", RandomBytes(1000, 16));
    ::setenv("VORLX_CAMERA_SIMULATOR", fFolder.c_str(), 1);
    std::shared_ptr<CameraDevice> device = GetCameraDevice();
    for (std::uint16_t vendor : { kCanonVendorID, kNikonVendorID, kKodakVendorID }) {
        const std::vector<CameraDeviceInfo> cameras = device->Cameras(vendor);
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_EQ(cameras[0].port, "sim:" + fFolder);
    }
    EXPECT_EQ(GetCameraDevice(), device); // one camera for the run

    // The variable is still set at this point, so this also shows that a device set for testing
    // goes before the environment.
    auto replacement = std::make_shared<SimulatedCameraDevice>(fFolder + "/none");
    SetCameraDeviceForTesting(replacement);
    EXPECT_EQ(GetCameraDevice(), replacement);
    EXPECT_TRUE(GetCameraDevice()->Cameras(kCanonVendorID).empty()); // no such folder
}

TEST(CameraFileNames, OnlyOnePathComponentOfAtMost63Bytes)
{
    struct Case {
        std::string name;
        bool usable;
    };
    // 63 bytes pass and 64 do not. The last name is built with its length, since from a plain
    // literal std::string would stop at the null byte and leave "a", a usable name.
    const Case cases[] = {
        { "IMG_0001.JPG", true }, { std::string(63, 'a'), true }, { std::string(64, 'a'), false },
        { "", false },           { ".", false },                { "..", false },
        { "../x", false },       { "a/b", false },              { std::string("a\0b", 3), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCameraFileName(c.name), c.usable) << c.name;
}
