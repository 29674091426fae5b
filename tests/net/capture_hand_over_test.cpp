// The pictures the capture applications hand over: a picture message takes
// the picture into the sitting and removes it from the hand-over folder, but
// only a file inside that folder; status messages relay the camera's state
// and name the folder; the sweep at a sitting's start takes what was left,
// but not a file still being written.

#include "net/CaptureApps.h"
#include "net/VorlNSNotificationCenter.h"

#include "app/Quitting.h"
#include "capture/HotFolderTestSupport.h"
#include "foundation/FloatingAlert.h"
#include "support/CompanionPeer.h"
#include "support/FailingSync.h"
#include "support/PlistDict.h"

#include "framework/Window.h"
#include "framework/Controls.h"
#include "system/UserDefaults.h"

#include <QProcess>

#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using hotfoldertest::HotFolderSitting;
using hotfoldertest::Names;
using vorltest::PumpUntil;

using vorltest::Dict;

PlistValue Text(const std::string& text)
{
    return PlistValue(QString::fromStdString(text));
}

// What the image list broadcast: each change code with its object.
class ListRecorder : public MDependable_AC {
public:
    void DoUpdate(long code, MDependable_AC*, void* data, CDependencySpace_AC*) override { seen.push_back({ code, data }); }
    std::vector<long> Codes() const
    {
        std::vector<long> codes;
        for (const auto& [code, data] : seen)
            codes.push_back(code);
        return codes;
    }
    std::vector<std::pair<long, void*>> seen;
};

class CaptureHandOver : public HotFolderSitting {
protected:
    void SetUp() override
    {
        HotFolderSitting::SetUp();
        fSavedSibling = siblingMessageHooks();
        siblingMessageHooks().isNewNikonAppEnabled = [this] { return nikonMode; };
        siblingMessageHooks().isNewCanonAppEnabled = [this] { return canonMode; };
        handOver = filetest::Scratch("Nikon Pictures");
        UserDefaults::standardUserDefaults().setObject(PlistValue(QString::fromStdString(handOver)), kCaptureHandOverRootSetting);
        preview = new TWindow(WindowKind::document);
        preview->SetIdentifier(MakeOSType("prev"));
        center = std::make_unique<VorlNSNotificationCenter>();
        gVorlNotificationCenter = center.get();
        handler->GetFileList()->AddDependent(&list);
    }
    void TearDown() override
    {
        handler->GetFileList()->RemoveDependent(&list);
        gVorlNotificationCenter = nullptr;
        center.reset();
        if (preview)
            preview->Close();
        delete testController;
        testController = nullptr;
        input->enableCustomerOrderMode = 0;
        siblingMessageHooks() = fSavedSibling;
        UserDefaults::standardUserDefaults().removeObjectForKey(kCaptureHandOverRootSetting);
        HotFolderSitting::TearDown();
    }

    std::string Picture(const std::string& name, unsigned char seed = 3)
    {
        const std::string path = handOver + "/" + name;
        hotfoldertest::WriteBytes(path, 5000, seed);
        return path;
    }
    void Status(int status, const std::string& folder)
    {
        center->doNikonAppNotifications(Dict({ { "senderApp", "VorlNikonCapture.app" }, { "cameraStatus", PlistValue::Integer(status) },
                                               { "cameraName", "D850" }, { "prefSaveFolderPath", Text(folder) } }));
    }
    void Handed(const std::string& path)
    {
        center->doNikonAppNotifications(Dict({ { "senderApp", "VorlNikonCapture.app" }, { "filePath", Text(path) } }));
    }
    void* LastImage() const
    {
        TImageFileList* images = handler->GetFileList();
        return images->GetSize() > 0 ? images->At(images->GetSize()) : nullptr;
    }

    bool nikonMode { true };
    bool canonMode { false };
    std::string handOver;
    TWindow* preview { nullptr };
    ListRecorder list;
    std::unique_ptr<VorlNSNotificationCenter> center;

private:
    SiblingMessageHooks fSavedSibling;
};

// A picture in the hand-over folder is copied into the sitting, listed once
// with 1323, then 1375 and 1342 for the new image, and removed; before any
// status message its folder becomes the hand-over folder.
TEST_F(CaptureHandOver, PictureIsTakenIntoTheSitting)
{
    const std::string picture = Picture("DSC_0001.JPG");
    const auto bytes = vorltest::ReadFileBytes(picture);
    ASSERT_TRUE(center->filePathToNikonImages().isEmpty());
    Handed(picture);
    EXPECT_EQ(center->filePathToNikonImages().toStdString(), handOver);
    EXPECT_EQ(Listed(), std::vector<std::string> { "DSC_0001.JPG" });
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/DSC_0001.JPG"), bytes);
    EXPECT_FALSE(fs::exists(picture));
    ASSERT_EQ(list.Codes(), (std::vector<long> { 1323, kImageInserted, 1375, 1342 }));
    EXPECT_EQ(list.seen[0].second, handler->GetFileList());
    EXPECT_EQ(list.seen[2].second, LastImage());
    EXPECT_EQ(list.seen[3].second, LastImage());

    // Told again, after it was taken: nothing more is listed.
    Handed(picture);
    EXPECT_EQ(Listed(), std::vector<std::string> { "DSC_0001.JPG" });
    EXPECT_EQ(Names(sitting), std::vector<std::string> { "DSC_0001.JPG" });
}

// Pictures that stay where they are: no customer scanned yet in customer
// order mode (with the floating alert), a copy that fails, and files outside
// the hand-over folder (one of HOME, a link inside pointing out).
TEST_F(CaptureHandOver, PicturesThatStay)
{
    const std::string picture = Picture("DSC_0002.JPG");
    Status(2, handOver);

    input->enableCustomerOrderMode = 1;
    Handed(picture);
    ASSERT_NE(testController, nullptr);
    CStr255_AC alert;
    testController->myLabel->GetText(alert);
    EXPECT_EQ(alert.ToUtf8(), "Please scan a valid barcode first\u2026");
    EXPECT_TRUE(list.Codes().empty());
    input->enableCustomerOrderMode = 0;

    {
        vorltest::FailingDataSync failing;
        Handed(picture);
    }
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Names(sitting).empty());

    const std::string home = std::getenv("HOME");
    const std::string outside = home + "/Outside.JPG";
    hotfoldertest::WriteBytes(outside, 3000, 9);
    fs::create_symlink(outside, handOver + "/Link.JPG");
    for (const std::string& path : { outside, handOver + "/Link.JPG" }) {
        SCOPED_TRACE(path);
        Handed(path);
        EXPECT_TRUE(Listed().empty());
        EXPECT_TRUE(Names(sitting).empty());
        EXPECT_TRUE(fs::exists(outside));
    }
    EXPECT_TRUE(fs::is_symlink(handOver + "/Link.JPG"));
    EXPECT_TRUE(fs::exists(picture));
    fs::remove(outside);
}

// Status messages: 1 broadcasts 1330, 0 broadcasts 1356, 2 nothing; each
// names the hand-over folder. The Nikon camera's name goes to the Nikon
// handler; the Canon message names its folder under its own key.
TEST_F(CaptureHandOver, StatusMessages)
{
    std::vector<CStr255_AC> cameraNames;
    captureAppHooks().setNikonCameraName = [&](const CStr255_AC& name) { cameraNames.push_back(name); };
    struct Case {
        int status;
        std::vector<long> codes;
        std::string folder;
    };
    const std::vector<Case> cases = {
        { 1, { 1330 }, handOver + "/one" },
        { 0, { 1356 }, handOver + "/zero" },
        { 2, {}, handOver + "/two" },
    };
    for (const Case& c : cases) {
        fs::create_directories(c.folder);
        SCOPED_TRACE(c.status);
        list.seen.clear();
        Status(c.status, c.folder);
        EXPECT_EQ(list.Codes(), c.codes);
        for (const auto& [code, object] : list.seen)
            EXPECT_EQ(object, handler->GetFileList());
        EXPECT_EQ(center->filePathToNikonImages().toStdString(), c.folder);
    }
    EXPECT_EQ(cameraNames.size(), cases.size());
    EXPECT_EQ(cameraNames.back(), CStr255_AC("D850"));

    cameraNames.clear();
    center->doCanonAppNotifications(Dict({ { "cameraStatus", PlistValue::Integer(1) }, { "cameraName", "EOS R5" },
                                           { "prefSaveFolderPath", "/tmp/not-canon" }, { "prefSaveFolderToPath", Text(handOver) } }));
    EXPECT_TRUE(cameraNames.empty());
    EXPECT_EQ(center->filePathToCanonImages().toStdString(), handOver);
    EXPECT_EQ(center->filePathToNikonImages().toStdString(), handOver + "/two");
    captureAppHooks().setNikonCameraName = nullptr;
}

// A message cannot make another folder the hand-over folder: a status
// message naming an earlier customer's folder, or a first picture message
// naming a file there, is refused; its pictures stay, and the sweep takes
// nothing from it.
TEST_F(CaptureHandOver, FoldersOutsideTheHandOverRootAreRefused)
{
    const std::string earlier = filetest::Scratch("Earlier Customer");
    hotfoldertest::WriteBytes(earlier + "/IMG_0001.JPG", 4000, 5);
    hotfoldertest::WriteBytes(earlier + "/IMG_0002.JPG", 4000, 6);
    fs::create_symlink(earlier, handOver + "/link");

    Handed(earlier + "/IMG_0001.JPG");
    EXPECT_TRUE(center->filePathToNikonImages().isEmpty());
    for (const std::string& folder : { earlier, handOver + "/link", handOver + "/../Earlier Customer" }) {
        SCOPED_TRACE(folder);
        Status(2, folder);
        EXPECT_TRUE(center->filePathToNikonImages().isEmpty());
    }
    Handed(earlier + "/IMG_0001.JPG");
    doNewNikonFolderCheck();

    Status(2, handOver);
    EXPECT_EQ(center->filePathToNikonImages().toStdString(), handOver);
    Handed(earlier + "/IMG_0002.JPG");
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Names(sitting).empty());
    EXPECT_EQ(Names(earlier), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
}

// The message reaches the hand-over through the bus from the connection
// that owns the capture application's name.
TEST_F(CaptureHandOver, MessageFromTheCaptureApplicationOnTheBus)
{
    vorltest::UseUniqueBusNames();
    center->setup();
    vorltest::CompanionPeer nikon("VorlNikonCapture");
    ASSERT_TRUE(nikon.OwnsName());
    const std::string picture = Picture("DSC_0003.JPG");
    ASSERT_TRUE(nikon.Post(sVorlXNotification, "test", Dict({ { "senderApp", "VorlNikonCapture.app" }, { "filePath", Text(picture) } })));
    EXPECT_TRUE(PumpUntil([&] { return !Listed().empty(); }));
    EXPECT_EQ(Listed(), std::vector<std::string> { "DSC_0003.JPG" });
    EXPECT_FALSE(fs::exists(picture));
}

// The sweep at a sitting's start takes every name holding ".JPG" or ".jpg",
// broadcasts none of the hand-over's codes, and leaves a file a process is
// still writing; it does nothing with the mode off, outside a sitting or
// with the preview window closed.
TEST_F(CaptureHandOver, SweepAtTheSittingStart)
{
    Status(2, handOver);
    for (const char* name : { "IMG_1.JPG", "a.jpg.tmp.jpg", "x.JPG.bak", "c.Jpg", "d.NEF", "held.JPG" })
        Picture(name);

    struct Off {
        const char* what;
        std::function<void()> apply, undo;
    };
    const std::vector<Off> offs = {
        { "mode off", [&] { nikonMode = false; }, [&] { nikonMode = true; } },
        { "no sitting", [&] { handler->SetStartSitting(false); }, [&] { handler->SetStartSitting(true); } },
        { "preview closed", [&] { preview->Close(); preview = nullptr; },
          [&] {
              preview = new TWindow(WindowKind::document);
              preview->SetIdentifier(MakeOSType("prev"));
          } },
    };
    for (const Off& off : offs) {
        SCOPED_TRACE(off.what);
        off.apply();
        doNewNikonFolderCheck();
        off.undo();
        EXPECT_TRUE(Listed().empty());
        EXPECT_EQ(Names(handOver).size(), 6u);
    }

    // A process holds "held.JPG" open for writing.
    QProcess writer;
    writer.start("/bin/sh", { "-c", "exec 3>>\"$0\"; echo open; sleep 30", QString::fromStdString(handOver + "/held.JPG") });
    ASSERT_TRUE(writer.waitForReadyRead(5000));
    list.seen.clear();
    doNewNikonFolderCheck();
    writer.kill();
    writer.waitForFinished();

    EXPECT_EQ(Names(sitting), (std::vector<std::string> { "IMG_1.JPG", "a.jpg.tmp.jpg", "x.JPG.bak" }));
    // The image list takes no file that is not an image ("Unable to open image file: ").
    EXPECT_EQ(Listed(), (std::vector<std::string> { "IMG_1.JPG", "a.jpg.tmp.jpg" }));
    EXPECT_EQ(Names(handOver), (std::vector<std::string> { "c.Jpg", "d.NEF", "held.JPG" }));
    for (long code : list.Codes())
        EXPECT_EQ(code, kImageInserted);
    // The Canon sweep has no folder yet: nothing.
    canonMode = true;
    doNewCanonFolderCheck();
    EXPECT_EQ(Names(handOver).size(), 3u);
}

} // namespace
