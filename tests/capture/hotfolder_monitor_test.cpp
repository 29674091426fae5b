// The hot-folder confirmation with the customers' monitors: without the
// dialog it asks nothing and leaves the polling as it was; with it, a kept
// picture goes to the monitors under the source's name.

#include "capture/HotFolderTestSupport.h"

#include "dropview/ExternalVideoMonitors.h"

#include "framework/Window.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <vector>

namespace {

using hotfoldertest::HotFolderSitting;

// Calls the handler's save confirmation directly, with a canned answer in place of the operator
// and a made-up pair of displays in place of real ones. The responder counts each dialog and
// returns the current answer, which a test may change between calls. The monitor's offscreen and
// stamp text then show whether the picture arrived.
class HotFolderMonitors : public HotFolderSitting {
protected:
    void SetUp() override
    {
        HotFolderSitting::SetUp();
        // The preference is global, so its value is copied here and written back in TearDown.
        fSavedVideo = *getMyExternalVideoPref();
        setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref());
        // The lambda holds this fixture's pointer, so TearDown must clear it before the fixture is
        // destroyed.
        SetModalResponder([this](TWindow*) {
            ++posed;
            return answer;
        });
        SetDisplayProvider([] {
            return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080), CLongRect_AC(1920, 0, 3840, 1080) };
        });
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        ASSERT_TRUE(picture.save(QString::fromStdString(hot + "/IMG_0007.png"), "PNG"));
        source = filetest::ItemSpec(hot, "IMG_0007.png");
        destination = filetest::ItemSpec(sitting, "Smith_0001.png");
    }
    void TearDown() override
    {
        // The window server goes first, while the displays it was set up with are still provided.
        server.reset();
        SetDisplayProvider(nullptr);
        SetModalResponder(nullptr);
        *getMyExternalVideoPref() = fSavedVideo;
        HotFolderSitting::TearDown();
    }

    std::unique_ptr<TExternalVideoWindowServer> server;
    tExternalVideoPrefStruct fSavedVideo {};
    FSSpec source {};
    FSSpec destination {};
    IDType answer { MakeOSType("save") };
    int posed { 0 };
};

TEST_F(HotFolderMonitors, WithoutTheDialogNothingIsAskedAndThePollingGoesOn)
{
    input->promptToSave = 0;
    setApplicationIdleFreq(5);
    EXPECT_TRUE(handler->ConfirmSaveForHotFolder(&source, &destination));
    EXPECT_EQ(posed, 0);
    EXPECT_EQ(getApplicationIdleFreq(), 5);
}

TEST_F(HotFolderMonitors, AKeptPictureGoesToTheMonitorsUnderTheSourcesName)
{
    input->promptToSave = 1;
    server = std::make_unique<TExternalVideoWindowServer>();
    server->DoInit();
    // Two displays give one external device; the assertion also guards GetWindow(1) below.
    ASSERT_EQ(server->GetNumberOfExternalDevices(), 1);
    TExternalVideoWindow* monitor = server->GetWindow(1);

    answer = MakeOSType("canc");
    EXPECT_FALSE(handler->ConfirmSaveForHotFolder(&source, &destination));
    // Still null after the refusal, so the offscreen found later can only come from the second
    // call.
    EXPECT_EQ(monitor->GetDrawOffscreen(), nullptr);

    answer = MakeOSType("save");
    EXPECT_TRUE(handler->ConfirmSaveForHotFolder(&source, &destination));
    EXPECT_EQ(posed, 2);
    ASSERT_NE(monitor->GetDrawOffscreen(), nullptr);
    // The source is IMG_0007.png and the destination Smith_0001.png, so this tells which name was
    // stamped.
    EXPECT_EQ(CStr255_AC(static_cast<const unsigned char*>(monitor->GetDrawInfo().text[kStampFileName])).ToUtf8(),
              "IMG_0007.png");
}

} // namespace
