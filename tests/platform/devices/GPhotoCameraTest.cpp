// libgphoto2 for real, through its own "Directory Browse" driver (a folder
// that acts as a camera): no USB device is needed.

#include "devices/GPhotoCamera.h"

#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace cameratest;
using vorltest::ReadFileBytes;
using vorltest::StderrCapture;
using vorltest::WriteFileBytes;

namespace {

// Runs the camera device layer against a folder that libgphoto2 treats as a camera, so files
// written to or removed from the folder act as pictures taken or deleted. Open registers the
// folder, finds it in the camera list and opens a session, and the tests then list, read, delete
// or wait for events through that session. Events normally reach the main thread through the Qt
// event loop, so a test has to pump the loop while it waits. Registered cameras outlast a session,
// which is why TearDown forgets them.
class GPhotoCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fFolder = vorltest::TestRoot() + "/camera";
        fs::create_directories(fFolder);
    }

    void TearDown() override
    {
        // Without this the folder would still be listed in the next test, and the one that expects
        // an empty list would fail.
        ForgetGPhotoDirectoryCamerasForTesting();
        // Counts library calls made off the device thread. The test's local session is already
        // destroyed here, so calls made while closing are covered too.
        EXPECT_EQ(GPhotoCallsOffDeviceThreadForTesting(), 0);
    }

    // The seam's camera, as the Canon family finds it.
    std::unique_ptr<CameraDeviceSession> Open(CameraDeviceEvents events = {})
    {
        AddGPhotoDirectoryCameraForTesting(fFolder);
        const std::vector<CameraDeviceInfo> cameras = GPhotoCameraDevice()->Cameras(kCanonVendorID);
        EXPECT_EQ(cameras.size(), 1u);
        // EXPECT_EQ does not stop the function, so an empty list must be caught before cameras[0]
        // is used. ASSERT macros cannot serve here because the function returns a value.
        if (cameras.empty())
            return nullptr;
        // Preset so that the check below depends on OpenSession setting it on success as well.
        int error = 1;
        auto session = GPhotoCameraDevice()->OpenSession(cameras[0], std::move(events), error);
        EXPECT_EQ(error, kCameraOK);
        return session;
    }

    std::string fFolder;
};

} // namespace

TEST_F(GPhotoCameraTest, WithoutACameraTheListIsEmptyAndNothingIsLogged)
{
    // Capturing starts before the first search, so a message from any of the three lookups would
    // be seen.
    StderrCapture captured;
    for (std::uint16_t vendor : { kCanonVendorID, kNikonVendorID, kKodakVendorID })
        EXPECT_TRUE(GPhotoCameraDevice()->Cameras(vendor).empty()) << vendor;
    EXPECT_EQ(captured.Text(), "");
}

TEST_F(GPhotoCameraTest, TheSeamCameraIsFoundByEveryFamily)
{
    AddGPhotoDirectoryCameraForTesting(fFolder);
    // The folder has no vendor of its own: it shows up in every family's list and carries the
    // vendor ID that was asked for.
    for (std::uint16_t vendor : { kCanonVendorID, kNikonVendorID, kKodakVendorID }) {
        const std::vector<CameraDeviceInfo> cameras = GPhotoCameraDevice()->Cameras(vendor);
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_EQ(cameras[0].model, "Directory Browse");
        EXPECT_EQ(cameras[0].driver, "directory");
        EXPECT_EQ(cameras[0].port, "disk:" + fFolder);
        EXPECT_EQ(cameras[0].vendorID, vendor);
    }
}

TEST_F(GPhotoCameraTest, ListsReadsInPartsDeletesAndCloses)
{
    const std::vector<unsigned char> picture = RandomBytes(1300000, 75);
    WriteFileBytes(fFolder + "/IMG_0001.JPG", picture);
    auto session = Open();
    ASSERT_TRUE(session);
    // Linux keeps at most 15 characters of a thread name and this text has exactly 15, so a longer
    // name shows up cut to it.
    EXPECT_EQ(ThreadsNamed("camera Director"), 1);

    std::vector<CameraDeviceFile> files;
    ASSERT_EQ(session->ListFiles(files), kCameraOK);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "IMG_0001.JPG");
    EXPECT_EQ(files[0].size, 1300000u);
    EXPECT_FALSE(files[0].hasPreview);

    // The counter runs on across tests, so the difference is compared, not the value.
    const int wholeReads = GPhotoWholeFileReadsForTesting();
    std::vector<std::uint64_t> sizes;
    std::vector<unsigned char> bytes;
    ASSERT_EQ(ReadInParts(*session, files[0], 524288, sizes, bytes), kCameraOK);
    // Two full parts make 1048576 bytes and leave 251424 for the third. A fourth read at the end
    // of the file returns count 0, which ends the loop in ReadInParts and is not recorded.
    EXPECT_EQ(sizes, (std::vector<std::uint64_t> { 524288, 524288, 251424 }));
    EXPECT_TRUE(bytes == picture);
    // The driver has no partial reads: the file was read whole once.
    EXPECT_EQ(GPhotoWholeFileReadsForTesting(), wholeReads + 1);

    ASSERT_EQ(session->DeleteFile(files[0]), kCameraOK);
    EXPECT_FALSE(fs::exists(fFolder + "/IMG_0001.JPG"));
    // The vector still holds the deleted file's entry, so this also shows that a listing replaces
    // old contents instead of adding to them.
    ASSERT_EQ(session->ListFiles(files), kCameraOK);
    EXPECT_TRUE(files.empty());

    session->Close();
    // No waiting before this check: Close must not return until the device thread has ended. The
    // session object stays usable afterwards, but its calls fail.
    EXPECT_EQ(ThreadsNamed("camera Director"), 0);
    EXPECT_NE(session->ListFiles(files), kCameraOK);
}

// The driver reads files only whole: parts of two files asked for in turn,
// and two downloads from two threads at once, each get their own file's
// bytes; a picture changed on the camera is read anew by its next download.
TEST_F(GPhotoCameraTest, PartsOfFilesReadWholeGoToTheirOwnDownloads)
{
    // The sizes, 197608 and 131079 bytes, are no multiples of the part size, so both files end in
    // a short part.
    const std::vector<unsigned char> first = RandomBytes(3 * 65536 + 1000, 11);
    const std::vector<unsigned char> second = RandomBytes(2 * 65536 + 7, 12);
    WriteFileBytes(fFolder + "/IMG_0001.JPG", first);
    WriteFileBytes(fFolder + "/IMG_0002.JPG", second);
    auto session = Open();
    ASSERT_TRUE(session);
    std::vector<CameraDeviceFile> files;
    ASSERT_EQ(session->ListFiles(files), kCameraOK);
    ASSERT_EQ(files.size(), 2u);
    // The order of a listing is not relied on; index 0 must be the file that `first` was written
    // to.
    if (files[0].name != "IMG_0001.JPG")
        std::swap(files[0], files[1]);

    // In turn: a part of one, a part of the other, until both have ended.
    std::vector<unsigned char> got[2];
    std::uint64_t offsets[2] = { 0, 0 };
    bool ended[2] = { false, false };
    std::vector<unsigned char> buffer(50000);
    while (!ended[0] || !ended[1]) {
        for (int i = 0; i < 2; ++i) {
            if (ended[i])
                continue;
            // The count goes in as room in the buffer and comes out as bytes delivered, so it is
            // set again for each part. The first file takes parts of 50000, 50000, 50000 and
            // 47608, then an empty one that marks its end. Switching files after each part would
            // mix up the bytes if a whole copy were kept without regard to its file.
            std::uint64_t count = buffer.size();
            ASSERT_EQ(session->ReadFile(files[i], offsets[i], buffer.data(), count), kCameraOK);
            got[i].insert(got[i].end(), buffer.begin(), buffer.begin() + static_cast<long>(count));
            offsets[i] += count;
            ended[i] = count == 0;
        }
    }
    EXPECT_TRUE(got[0] == first);
    EXPECT_TRUE(got[1] == second);

    // At once, from two threads, many times over.
    for (int round = 0; round < 30; ++round) {
        std::vector<std::uint64_t> sizes[2];
        std::vector<unsigned char> bytes[2];
        int results[2] = { kCameraError, kCameraError };
        // Both threads use the same session but write to separate array elements; the join makes
        // the other thread's results ready to be checked.
        std::thread other([&] { results[1] = ReadInParts(*session, files[1], 65536, sizes[1], bytes[1]); });
        results[0] = ReadInParts(*session, files[0], 65536, sizes[0], bytes[0]);
        other.join();
        EXPECT_EQ(results[0], kCameraOK);
        EXPECT_EQ(results[1], kCameraOK);
        EXPECT_TRUE(bytes[0] == first) << round;
        EXPECT_TRUE(bytes[1] == second) << round;
    }

    // The new picture is 500 bytes shorter than the size in files[0]. ReadInParts stops at an
    // empty part rather than at the listed size, so the old entry still serves to read it.
    const std::vector<unsigned char> changed = RandomBytes(first.size() - 500, 13);
    WriteFileBytes(fFolder + "/IMG_0001.JPG", changed);
    std::vector<std::uint64_t> sizes;
    std::vector<unsigned char> bytes;
    ASSERT_EQ(ReadInParts(*session, files[0], 65536, sizes, bytes), kCameraOK);
    EXPECT_TRUE(bytes == changed);
}

// A whole file asked for in one part is read whole once, straight into the
// caller's buffer. A picture grown on the camera since it was listed gives
// the part asked for, and the part after it comes from the picture as it is
// now, not from a copy read before it changed.
TEST_F(GPhotoCameraTest, AWholeFileAskedForInOnePartIsReadOnceIntoTheBuffer)
{
    const std::vector<unsigned char> first = RandomBytes(300000, 21);
    WriteFileBytes(fFolder + "/IMG_0001.JPG", first);
    auto session = Open();
    ASSERT_TRUE(session);
    std::vector<CameraDeviceFile> files;
    ASSERT_EQ(session->ListFiles(files), kCameraOK);
    ASSERT_EQ(files.size(), 1u);

    int wholeReads = GPhotoWholeFileReadsForTesting();
    // Ten bytes more than the file: the count must come back as the file's size, and the last byte
    // must keep its 0xEE.
    std::vector<unsigned char> buffer(first.size() + 10, 0xEE);
    std::uint64_t count = buffer.size();
    ASSERT_EQ(session->ReadFile(files[0], 0, buffer.data(), count), kCameraOK);
    ASSERT_EQ(count, first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), buffer.begin()));
    EXPECT_EQ(buffer.back(), 0xEE);
    EXPECT_EQ(GPhotoWholeFileReadsForTesting(), wholeReads + 1);

    // A copy of the file as it was, read for parts.
    std::vector<std::uint64_t> sizes;
    std::vector<unsigned char> bytes;
    // Leaves the session with a chance to hold a 300000-byte copy, which the next write makes
    // outdated.
    ASSERT_EQ(ReadInParts(*session, files[0], 65536, sizes, bytes), kCameraOK);
    ASSERT_TRUE(bytes == first);

    const std::vector<unsigned char> grown = RandomBytes(first.size() + 100000, 22);
    WriteFileBytes(fFolder + "/IMG_0001.JPG", grown);
    wholeReads = GPhotoWholeFileReadsForTesting();
    // The buffer has the listed size of 300000 while the file now has 400000 bytes, so the read
    // must fill the buffer and stop there.
    buffer.assign(first.size(), 0);
    count = buffer.size();
    ASSERT_EQ(session->ReadFile(files[0], 0, buffer.data(), count), kCameraOK);
    ASSERT_EQ(count, first.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), grown.begin()));
    EXPECT_EQ(GPhotoWholeFileReadsForTesting(), wholeReads + 1);
    // Asks for 200000 bytes from offset 300000, where 100000 remain. The outdated copy ends at
    // exactly that offset and would give nothing.
    std::vector<unsigned char> rest(200000);
    count = rest.size();
    ASSERT_EQ(session->ReadFile(files[0], first.size(), rest.data(), count), kCameraOK);
    ASSERT_EQ(count, 100000u);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 100000, grown.begin() + static_cast<long>(first.size())));
}

TEST_F(GPhotoCameraTest, AFileWrittenIntoTheFolderIsPostedOnceOnTheMainThread)
{
    EventRecorder recorder;
    auto session = Open(recorder.Events());
    ASSERT_TRUE(session);
    // The first listing has to be over before the file is written; otherwise the file could be
    // taken as one that was there from the start.
    Pump(std::chrono::milliseconds(200)); // the session knows what is there

    const std::vector<unsigned char> picture = RandomBytes(200000, 1);
    // Taken before the write, so the limit below covers writing the file as well as noticing it.
    const auto written = std::chrono::steady_clock::now();
    WriteFileBytes(fFolder + "/IMG_0002.JPG", picture);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("added") > 0; }, std::chrono::milliseconds(1500)));
    EXPECT_LE(std::chrono::steady_clock::now() - written, std::chrono::milliseconds(1500));
    Pump(std::chrono::milliseconds(1200)); // later listings post nothing more
    const auto events = recorder.Taken();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].file.name, "IMG_0002.JPG");
    EXPECT_EQ(events[0].file.size, 200000u);
    EXPECT_TRUE(events[0].onMainThread);

    // What the event names can be read.
    std::vector<std::uint64_t> sizes;
    std::vector<unsigned char> bytes;
    ASSERT_EQ(ReadInParts(*session, events[0].file, 65536, sizes, bytes), kCameraOK);
    EXPECT_TRUE(bytes == picture);
}

TEST_F(GPhotoCameraTest, AFileStillGrowingIsPostedOnlyOnceItsSizeHolds)
{
    EventRecorder recorder;
    auto session = Open(recorder.Events());
    ASSERT_TRUE(session);
    Pump(std::chrono::milliseconds(200));

    {
        std::ofstream growing(fFolder + "/IMG_0003.JPG", std::ios::binary);
        const std::vector<unsigned char> chunk = RandomBytes(10000, 3);
        // Every 150 ms the file grows by 10000 bytes. This pause must stay shorter than the time a
        // size has to hold before the file is posted, or the check inside the loop fails.
        for (int i = 0; i < 12; ++i) {
            growing.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
            // Without the flush the data could sit in the stream's buffer and the folder would not
            // show the growth.
            growing.flush();
            Pump(std::chrono::milliseconds(150));
            EXPECT_EQ(recorder.Count("added"), 0u) << "posted while growing, after chunk " << i;
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("added") > 0; }, std::chrono::milliseconds(1500)));
    const auto events = recorder.Taken();
    ASSERT_EQ(events.size(), 1u);
    // Twelve chunks of 10000 bytes: the event must carry the final size, not one seen on the way.
    EXPECT_EQ(events[0].file.size, 120000u);
}

TEST_F(GPhotoCameraTest, AHandlerOnTheDeviceThreadMayCallTheSessionBack)
{
    std::unique_ptr<CameraDeviceSession> session;
    // The device thread can already be running when Open returns, before the pointer is stored.
    // Until then a handler sees null and reports an error instead of using a session it cannot
    // reach.
    std::atomic<CameraDeviceSession*> opened { nullptr }; // what the handler sees
    std::mutex mutex;
    std::vector<unsigned char> read;
    bool onDeviceThread = false;
    CameraDeviceEvents events;
    events.onDeviceThread = true;
    events.fileAdded = [&](const CameraDeviceFile& file) {
        std::vector<std::uint64_t> sizes;
        std::vector<unsigned char> bytes;
        CameraDeviceSession* self = opened.load();
        // This runs on the session's own thread. A session that queued the read and waited for
        // that same thread would block for good, so such calls have to be carried out directly.
        const int result = self ? ReadInParts(*self, file, 4096, sizes, bytes) : kCameraError;
        // Locked after the read, so the main thread's polling is not held up while the file is
        // fetched.
        std::lock_guard lock(mutex);
        onDeviceThread = !EventRecorder::IsMain();
        if (result == kCameraOK)
            read = bytes;
    };
    session = Open(events);
    ASSERT_TRUE(session);
    opened = session.get();
    Pump(std::chrono::milliseconds(200));
    const std::vector<unsigned char> picture = RandomBytes(10000, 4);
    WriteFileBytes(fFolder + "/IMG_0004.JPG", picture);
    EXPECT_TRUE(PumpUntil(
        [&] {
            std::lock_guard lock(mutex);
            return !read.empty();
        },
        std::chrono::milliseconds(2000)));
    // Needed before the checks and before the end of the test. It stops the device thread, so the
    // values can be read without the lock. The session is declared first and destroyed last, so
    // without Close a late event could reach handler variables that are already gone.
    session->Close();
    EXPECT_TRUE(onDeviceThread);
    EXPECT_TRUE(read == picture);
}

TEST_F(GPhotoCameraTest, AFolderThatIsGoneListsNothingAndFailsReads)
{
    WriteFileBytes(fFolder + "/IMG_0001.JPG", RandomBytes(1000, 5));
    auto session = Open();
    ASSERT_TRUE(session);
    std::vector<CameraDeviceFile> files;
    ASSERT_EQ(session->ListFiles(files), kCameraOK);
    ASSERT_EQ(files.size(), 1u);

    StderrCapture captured; // libgphoto2 says why
    fs::remove_all(fFolder);
    std::vector<CameraDeviceFile> after;
    EXPECT_NE(session->ListFiles(after), kCameraOK);
    EXPECT_TRUE(after.empty());
    std::vector<unsigned char> buffer(1000);
    std::uint64_t count = buffer.size();
    // Error codes lie below kCameraOK. The count must be set to 0 as well, or a caller that looked
    // at it alone would take 1000 stale bytes for data.
    EXPECT_LT(session->ReadFile(files[0], 0, buffer.data(), count), kCameraOK);
    EXPECT_EQ(count, 0u);
    // Keeps the capture in place while the device thread lists the missing folder, so its messages
    // stay out of the test's output too.
    Pump(std::chrono::milliseconds(700)); // a listing by the device thread as well
}

TEST_F(GPhotoCameraTest, SettingsAndCaptureAreNotSupportedByTheFolderDriver)
{
    auto session = Open();
    ASSERT_TRUE(session);
    CameraDeviceSetting setting;
    // The refusal must be this particular code, so that a caller can tell a missing ability from a
    // failed camera.
    EXPECT_EQ(session->GetSetting("iso", setting), kCameraErrorNotSupported);
    EXPECT_EQ(session->SetSetting("iso", "100"), kCameraErrorNotSupported);
    EXPECT_EQ(session->TriggerCapture(), kCameraErrorNotSupported);
}

TEST_F(GPhotoCameraTest, ABadPortFailsToOpen)
{
    CameraDeviceInfo camera { "No Such Camera Model", "ptp2", "usb:999,999", kCanonVendorID };
    // Starts at 0, so the test needs OpenSession to store a negative code besides returning null.
    int error = 0;
    StderrCapture captured;
    EXPECT_EQ(GPhotoCameraDevice()->OpenSession(camera, {}, error), nullptr);
    EXPECT_LT(error, kCameraOK);
}

// A real body on a station: lists the cameras, opens the first, fires it,
// downloads the new picture and reads the settings it reports.
TEST_F(GPhotoCameraTest, RealCamera)
{
    const char* real = std::getenv("VORLX_REAL_CAMERA");
    // Only the exact value 1 turns this test on; unset or anything else skips it.
    if (!real || std::string(real) != "1")
        GTEST_SKIP() << "no real camera here: set VORLX_REAL_CAMERA=1 on a station with a Canon, Nikon or Kodak body";
    std::vector<CameraDeviceInfo> cameras;
    for (std::uint16_t vendor : { kCanonVendorID, kNikonVendorID, kKodakVendorID })
        for (const CameraDeviceInfo& camera : GPhotoCameraDevice()->Cameras(vendor))
            cameras.push_back(camera);
    ASSERT_FALSE(cameras.empty()) << "no camera found";
    EventRecorder recorder;
    int error = 0;
    auto session = GPhotoCameraDevice()->OpenSession(cameras[0], recorder.Events(), error);
    ASSERT_TRUE(session) << error;
    // Setting names differ between makes, so a name this body does not know is passed over instead
    // of failing the test.
    for (const char* name : { "iso", "shutterspeed", "aperture", "f-number", "whitebalance", "imageformat",
                              "imagequality", "capturetarget" }) {
        CameraDeviceSetting setting;
        if (session->GetSetting(name, setting) == kCameraOK)
            std::printf("%s = %s (%zu choices)\n", name, setting.current.c_str(), setting.choices.size());
    }
    ASSERT_EQ(session->TriggerCapture(), kCameraOK);
    // A real body has to expose, store and report the picture, hence a far longer limit than for
    // the folder.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("added") > 0; }, std::chrono::seconds(15)));
    // Copied by value, because Taken returns a temporary vector that is gone after this statement.
    const CameraDeviceFile file = recorder.Taken()[0].file;
    std::vector<std::uint64_t> sizes;
    std::vector<unsigned char> bytes;
    ASSERT_EQ(ReadInParts(*session, file, 524288, sizes, bytes), kCameraOK);
    EXPECT_EQ(bytes.size(), file.size);
}
