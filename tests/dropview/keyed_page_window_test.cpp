// A keyed node on the preview window's chroma-key page: the surface shows
// the keyed picture over the page, and the window's 'save' control stores
// the selected node's key into its image file.

#include "prevwin/PreviewWindowFixture.h"
#include "DropPageFixture.h"

#include "chromakey/KeyingTestSupport.h"
#include "dropview/ChromaKeyToolWindows.h"
#include "dropview/TChromaKeyTools.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/TOverlayView.h"
#include "foundation/AppFolders.h"
#include "imaging/WorldHelpers.h"
#include "preview/PreviewEditTools.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "sittings/ImageProperties.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "framework/Window.h"

#include <QImage>

#include <cmath>

using namespace prevwintest;

namespace {

using droptest::InchBox;

// A 10 x 8 inch page: a background over all of it and one keyed image
// object of 600 x 400 points.
void WriteKeyedTemplate(const std::string& path)
{
    TBackColorObject* background = TBackColorObject::New(InchBox(0, 0, 10, 8));
    background->fColor = CRGBColor_AC(0, 0, 65535);
    TImageObject* image = TImageObject::New(InchBox(1, 1, 600.0 / 72, 400.0 / 72));
    image->fDoComposite = true;
    droptest::WriteTemplate(path, { background, image }, 10, 8);
}

// Blue from dark (left) to light (right), no green.
GWorldPtr BlueGradient()
{
    Rect bounds { 0, 0, 1, 256 };
    GWorldPtr world = myNewGWorld(&bounds);
    for (int x = 0; x < 256; ++x)
        imagingtest::SetPixel(world, x, 0, 0xFF000000u | UInt32(x / 4) << 8 | UInt32(96 + x * 159 / 255));
    return world;
}

class KeyedPageWindowTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        ResetLayoutRecordClasses();
        fSavedCKTemplates = gTemplateFSSpec2;
        fSavedOneUp = *getMyNewOneUpPrefs();
        // The image arrives without a chroma-key record (a new image would
        // get one from the defaults): the node keys with the key given here.
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        const std::string ck = filetest::Scratch("CK Templates");
        WriteKeyedTemplate(ck + "/Disc");
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Disc");

        // The green screen with a red disc of radius 100.
        const std::string images = filetest::Scratch("Images");
        imagefixtures::JPEGOptions options;
        options.pixel = [](int x, int y, unsigned char rgb[3]) {
            const int dx = x - 300, dy = y - 200;
            const bool disc = dx * dx + dy * dy <= 100 * 100;
            rgb[0] = disc ? 255 : 0;
            rgb[1] = disc ? 0 : 255;
            rgb[2] = 0;
        };
        imagefixtures::WriteFile(images + "/disc.jpg", imagefixtures::MakeJPEG(600, 400, options));
        handler.AddFileToList(filetest::ItemSpec(images, "disc.jpg"));
    }
    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        *getMyNewOneUpPrefs() = fSavedOneUp;
        gTemplateFSSpec2 = fSavedCKTemplates;
        ResetLayoutRecordClasses();
    }

    TDropView* Page() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        return main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
    }

    // The window in `mode` with the keyed node showing the green screen.
    TDropPreviewImage* KeyedNode(short mode)
    {
        if (!Open())
            return nullptr;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
        window->DoModeChange(mode, true);
        TDropView* page = Page();
        auto* node = page ? dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID)) : nullptr;
        if (!node)
            return nullptr;
        node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
        node->SetResizeMode(1);
        node->LoadImage(handler.GetFileList()->GetImage(1), false);
        return node;
    }

    FSSpec fSavedCKTemplates {};
    tNewOneUpPrefStruct fSavedOneUp {};
};

TEST_F(KeyedPageWindowTest, TheSurfaceShowsTheDiscOverTheGradientAndNoGreen)
{
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->IsComposite());
    TDropView* page = Page();
    auto* background = dynamic_cast<TOverlayView*>(page->FindSubView(kTextViewID));
    ASSERT_NE(background, nullptr);
    // The new graphic beneath reaches the keyed node.
    background->SetOffscreen(BlueGradient(), kOverlayStretchMode);
    page->ForceRedraw();
    window->UpdateWindow();

    const QImage surface = window->GetSurfaceImage();
    surface.save(QString::fromStdString(vorltest::TestRoot() + "/keyed.png"));
    if (const char* keep = std::getenv("CKNODE_SCREENSHOT"))
        surface.save(QString::fromUtf8(keep));
    const CLongRect_AC frame = node->GetFrameInWindow();
    const int cx = int((frame.left + frame.right) / 2);
    const int cy = int((frame.top + frame.bottom) / 2);
    const QRgb middle = surface.pixel(cx, cy);
    EXPECT_GT(qRed(middle), 220) << std::hex << middle;
    EXPECT_LT(qGreen(middle), 40) << std::hex << middle;
    EXPECT_LT(qBlue(middle), 40) << std::hex << middle;
    // Beside the disc the gradient shows: blue, darker on the left.
    const QRgb left = surface.pixel(int(frame.left) + 8, cy);
    const QRgb right = surface.pixel(int(frame.right) - 8, cy);
    EXPECT_GT(qBlue(left), qRed(left) + 60) << std::hex << left;
    EXPECT_GT(qBlue(right), qBlue(left)) << std::hex << left << " " << right;
    // No backing shows anywhere but in the JPEG's blend of red and green
    // along the disc's edge, which the key keeps as the photograph's.
    const double scale = 600.0 / double(frame.right - frame.left);
    for (int y = int(frame.top); y < int(frame.bottom); y += 2)
        for (int x = int(frame.left); x < int(frame.right); x += 2) {
            const double px = (x - frame.left) * scale - 300, py = (y - frame.top) * scale - 200;
            if (std::abs(std::sqrt(px * px + py * py) - 100) < 8)
                continue;
            const QRgb pixel = surface.pixel(x, y);
            ASSERT_FALSE(qGreen(pixel) > 160 && qRed(pixel) < 80 && qBlue(pixel) < 80)
                << "green at " << x << ", " << y << ": " << std::hex << pixel;
        }
}

TEST_F(KeyedPageWindowTest, TheSaveControlStoresTheSelectedNodesKey)
{
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    TView* save = window->FindSubView(MakeOSType("save"));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->IsShown()) << "hidden in every mode";
    TFile* file = node->GetImage()->GetFile();
    tCKImageProperties record {};
    node->fOffset = CPoint_AC(5, 6);

    window->DoEvent(mButtonHit, save, nullptr);
    EXPECT_FALSE(loadCKPropertiesFromFile(file, &record)) << "no node selected";

    node->fSelected = true;
    window->DoEvent(mButtonHit, save, nullptr);
    ASSERT_TRUE(loadCKPropertiesFromFile(file, &record));
    EXPECT_EQ(record.imageProperties.offset.h, 5);
    EXPECT_EQ(record.imageProperties.offset.v, 6);
}

// The operator's view of keying: with the node's tool window open on the
// keying tab, the matte display turns the node into its grey matte (the
// disc white, the backing black), and the composite display brings the
// disc over the page back.
TEST_F(KeyedPageWindowTest, TheKeyingPanelShowsTheMatteAndThenTheComposite)
{
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    node->SetSelected(true);
    auto* tools = dynamic_cast<TNewCKToolWindow*>(NewTemplateWindow(kEditToolWindowResource, nullptr));
    ASSERT_NE(tools, nullptr);
    tools->SetDropView(Page(), true);
    tools->SetOwnerView(node);
    tools->PrepareForChromaKey();
    tools->Open();
    auto* panel = dynamic_cast<TChromaKeyTools*>(tools->FindSubView(MakeOSType("tool")));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetNode(), node);

    const CLongRect_AC frame = node->GetFrameInWindow();
    const int cx = int((frame.left + frame.right) / 2);
    const int cy = int((frame.top + frame.bottom) / 2);
    // A point of the backing, well outside the disc.
    const int bx = int(frame.left) + 8;
    auto show = [&](IDType display, const char* name) {
        TView* radio = panel->FindSubView(display);
        EXPECT_NE(radio, nullptr);
        if (radio)
            panel->DoEvent(mButtonHit, radio, nullptr);
        window->UpdateWindow();
        const QImage surface = window->GetSurfaceImage();
        surface.save(QString::fromStdString(vorltest::TestRoot() + "/" + name + ".png"));
        if (const char* keep = std::getenv("CKPANEL_SCREENSHOTS"))
            surface.save(QString::fromUtf8(keep) + "/" + name + ".png");
        return surface;
    };

    const QImage matte = show(MakeOSType("radb"), "matte");
    const QRgb inside = matte.pixel(cx, cy), outside = matte.pixel(bx, cy);
    EXPECT_GT(qRed(inside), 220) << std::hex << inside;
    EXPECT_EQ(qRed(inside), qGreen(inside)) << std::hex << inside;
    EXPECT_EQ(qGreen(inside), qBlue(inside)) << std::hex << inside;
    EXPECT_LT(qRed(outside), 40) << std::hex << outside;
    EXPECT_EQ(qRed(outside), qGreen(outside)) << std::hex << outside;

    const QImage composite = show(MakeOSType("rada"), "composite");
    const QRgb disc = composite.pixel(cx, cy);
    EXPECT_GT(qRed(disc), 220) << std::hex << disc;
    EXPECT_LT(qGreen(disc), 40) << std::hex << disc;
    const QRgb page = composite.pixel(bx, cy);
    EXPECT_LT(qGreen(page), 80) << "no backing over the page: " << std::hex << page;
    tools->Close();
}

} // namespace
