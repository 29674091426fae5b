// The camera status window (view 1211): its grab button by input type, the
// hot folder's status, the change codes it shows, its one registration and
// the final name change 1375 gives the newest image.

#include "capture/CameraStatusWindow.h"
#include "capture/HotFolderTestSupport.h"

#include "sittings/ImageListTestSupport.h"

#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/ViewResources.h"

#include <ctime>
#include <memory>
#include <vector>

namespace {

using hotfoldertest::HotFolderSitting;
using hotfoldertest::Names;

class CameraStatus : public HotFolderSitting {
protected:
    void TearDown() override
    {
        if (window)
            window->Close();
        HotFolderSitting::TearDown();
    }
    TCameraStatusWindow* Make()
    {
        window = dynamic_cast<TCameraStatusWindow*>(NewTemplateWindow(kCameraStatusWindowID, nullptr));
        return window;
    }
    TStaticText* Status() const { return dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("stat"))); }
    std::string Text() const
    {
        CStr255_AC text;
        Status()->GetText(text);
        return text.ToUtf8();
    }
    short Icon() const { return dynamic_cast<TIcon*>(window->FindSubView(MakeOSType("icn1")))->GetIconID(); }
    bool Red() const { return Status()->GetTextColor().red == 0xFFFF; }

    TCameraStatusWindow* window { nullptr };
};

TEST_F(CameraStatus, GrabButtonOnlyForTetheredCameras)
{
    for (const auto& [type, shown] : { std::pair { short(18), true }, std::pair { short(15), false } }) {
        SCOPED_TRACE(type);
        input->input = type;
        ASSERT_NE(Make(), nullptr);
        EXPECT_EQ(window->FindSubView(MakeOSType("grab"))->IsShown(), shown);
        window->Close();
        window = nullptr;
    }
}

TEST_F(CameraStatus, ShowsTheHotFolderAndTheChangesItIsTold)
{
    input->kind = kInputKindFile;
    ASSERT_NE(Make(), nullptr);
    window->Open();
    const std::string polling = "Polling Hot Folder…\r\"UNTITLED/…/Root\"";
    EXPECT_EQ(Text(), polling);
    EXPECT_EQ(Icon(), 1217);
    EXPECT_FALSE(Red());

    TImageFileList* list = handler->GetFileList();
    list->Changed(1356, nullptr);
    EXPECT_EQ(Text(), "CAMERA DISCONNECTED!");
    EXPECT_EQ(Icon(), 1211);
    EXPECT_TRUE(Red());
    list->Changed(1330, nullptr);
    EXPECT_EQ(Text(), polling);
    EXPECT_EQ(Icon(), 1217);
    EXPECT_FALSE(Red());
    EXPECT_EQ(window->GetLastChangeCode(), 1330);

    // The camera kind names the camera.
    input->kind = kInputKindCamera;
    input->dummyCameraName = TemplatePascalStr<32>("Nikon");
    list->Changed(1320, nullptr);
    EXPECT_EQ(Text(), "Polling Nikon Hot Folder…\r\"UNTITLED/…/Root\"");

    // A second Open registers nothing more.
    window->Open();
    EXPECT_TRUE(window->IsRegistered());
    imagelisttest::RecordingDependent after;
    list->AddDependent(&after);
    list->Changed(1601, nullptr);
    EXPECT_EQ(Text(), "WAITING for System To START...");
    EXPECT_EQ(Icon(), 1210);
    list->RemoveDependent(&after);
}

TEST_F(CameraStatus, SavedCaptureTakesItsFinalName)
{
    std::tm local {};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 11;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    SetWallClock([when] { return when; });
    names->useSuffixForFileName = 1;
    names->suffixForFileName = CStr31_AC("yyyyMMdd");
    hotfoldertest::WriteBytes(sitting + "/IMG_0001.JPG", 100, 1);
    hotfoldertest::WriteBytes(sitting + "/IMG_0001.JPG.info", 10, 2);
    auto* file = new TFile();
    ASSERT_EQ(file->Specify(filetest::ItemSpec(sitting, "IMG_0001.JPG")), noErr);
    ASSERT_TRUE(handler->AddFileToList(file));

    ASSERT_NE(Make(), nullptr);
    window->Open();
    imagelisttest::RecordingDependent recorder;
    handler->GetFileList()->AddDependent(&recorder);
    handler->GetFileList()->Changed(kCapturedImageSaved, nullptr);
    handler->GetFileList()->RemoveDependent(&recorder);

    EXPECT_EQ(Names(sitting), (std::vector<std::string> { "IMG_000120261211.JPG", "IMG_000120261211.JPG.i" }));
    EXPECT_EQ(Listed(), std::vector<std::string> { "IMG_000120261211.JPG" });
    // The window renames while 1375 is being passed on: 1376 comes first.
    ASSERT_EQ(recorder.Codes(), (std::vector<long> { 1376, 1375 }));
    EXPECT_EQ(recorder.calls[0].second, handler->GetFileList()->GetImage(1));
}

// The window opens clear of the floating windows already shown (the
// thumbnail strip across the top, a tool window beside it): none of their
// controls lies under it, and it stays as near its own place as it can.
TEST_F(CameraStatus, OpensClearOfTheFloatingWindowsShown)
{
    ASSERT_NE(Make(), nullptr);
    const CLongRect_AC own = window->GetFrame();
    const CLongRect_AC screen = window->GetScreenRect();
    std::vector<std::unique_ptr<TWindow>> shown;
    const auto floatAt = [&](const CLongRect_AC& frame) {
        auto floating = std::make_unique<TWindow>(WindowKind::floating);
        floating->SetFrame(frame, false);
        floating->Open();
        shown.push_back(std::move(floating));
    };
    floatAt(CLongRect_AC(screen.left, own.top - 20, screen.right, own.top + 60)); // the strip
    floatAt(CLongRect_AC(own.left - 10, own.top + 60, own.left + 100, own.top + 90)); // below it, at the left
    window->Open();
    const CLongRect_AC placed = window->GetFrame();
    EXPECT_EQ(placed.Width(), own.Width());
    EXPECT_EQ(placed.Height(), own.Height());
    for (const auto& floating : shown)
        EXPECT_FALSE(placed.Intersects(floating->GetFrame()));
    // The nearest free place: straight down, below the tool window (title
    // bars and borders included).
    EXPECT_EQ(placed.left, own.left);
    EXPECT_EQ(window->GetOuterFrame().top, shown[1]->GetOuterFrame().bottom);
    for (const auto& floating : shown)
        floating->Close();
    for (auto& floating : shown)
        floating.release(); // closing frees them
}

} // namespace
