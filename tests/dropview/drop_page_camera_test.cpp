// The drag-and-drop page following a real camera: pictures the camera
// software writes into the hot folder, taken by the hot-folder handler, land
// in the page's boxes; pictures imported into the sitting do not.

#include "DropPageFixture.h"

#include "capture/HotFolderTestSupport.h"
#include "support/ImageFixtures.h"

#include "prefs/PreviewPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "framework/Window.h"
#include "system/SysBeep.h"

using namespace droptest;

namespace {

class DropPageCameraTest : public hotfoldertest::HotFolderSittingOn<DropPageTest> {
protected:
    void SetUp() override
    {
        HotFolderSittingOn::SetUp();
        fSavedPreview = *getMyPreviewPrefs();
        getMyPreviewPrefs()->enablePointAndShoot = 1;
        getMyPreviewPrefs()->findNextEmptyBox = 0;
        fSavedCanvas = getCurrentCanvas();
        fCanvas.templateInfo.templateMode1 = 3;
        SetCurrentCanvas(&fCanvas);
        WriteTemplate(fTemplates + "/Four", { Image(0, 0, 1, 1), Image(1, 0, 1, 1), Image(0, 1, 1, 1), Image(1, 1, 1, 1) },
                      2, 2);
        // The page follows the sitting of the handler current when it is made.
        fPage = NewPage();
        fPage->DrawViews(CRect_AC(0, 0, 288, 288), Named("Four"), false);
        fWindow = new TWindow;
        fWindow->SetIdentifier(MakeOSType("prev"));
        fWindow->AddSubView(fPage);
        fWindow->Open();
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        fWindow->RemoveSubView(fPage);
        fWindow->Close();
        *getMyPreviewPrefs() = fSavedPreview;
        SetCurrentCanvas(fSavedCanvas);
        HotFolderSittingOn::TearDown();
    }

    // The camera software writes a small JPEG into the hot folder; the
    // handler's next poll takes it.
    void Shoot(const std::string& name)
    {
        imagefixtures::WriteFile(hot + "/" + name, imagefixtures::MakeJPEG(160, 120));
        handler->Check4NewFiles();
    }
    // The image numbers the four nodes show; 0 for an empty node.
    std::vector<short> Shown() const
    {
        std::vector<short> shown;
        for (int n = 1; n <= 4; ++n) {
            TDropPreviewImage* node = Node(fPage, n);
            shown.push_back(node && node->GetImage() ? node->GetImageToPrint() : 0);
        }
        return shown;
    }

    TDropView* fPage { nullptr };
    TWindow* fWindow { nullptr };
    tNewCanvasSizesVersion14 fCanvas {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    tPreviewPrefStruct fSavedPreview {};
};

TEST_F(DropPageCameraTest, HotFolderCapturesFillTheBoxesAndImportsDoNot)
{
    Shoot("IMG_0001.JPG");
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 0, 0, 0 })) << "the first capture, the first box";
    Shoot("IMG_0002.JPG");
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 0, 0 }));
    Node(fPage, 4)->fSelected = true;
    Shoot("IMG_0003.JPG");
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 0, 3 })) << "the selected box";
    Node(fPage, 4)->fSelected = false;

    // An image added to the sitting by an import is not a capture.
    const std::string imports = filetest::Scratch("Import");
    imagefixtures::WriteFile(imports + "/Imported.jpg", imagefixtures::MakeJPEG(160, 120));
    auto* file = new TFile();
    ASSERT_EQ(file->Specify(filetest::ItemSpec(imports, "Imported.jpg")), noErr);
    ASSERT_TRUE(handler->AddToList(file));
    ASSERT_EQ(handler->GetFileList()->GetSize(), 4);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 0, 3 }));

    // The next empty box, then none left: two beeps and nothing moves.
    getMyPreviewPrefs()->findNextEmptyBox = 1;
    Shoot("IMG_0005.JPG");
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 5, 3 }));
    Shoot("IMG_0006.JPG");
    EXPECT_EQ(SysBeepCount(), 2);
    EXPECT_EQ(Shown(), (std::vector<short> { 1, 2, 5, 3 }));
}

} // namespace
