// The mask exports of a keyed image node: the matte alone, the node's
// picture with the matte as alpha, and the keyed composite with the matte as
// alpha, answered through the file-dialog responder.

#include "DropNodeFixture.h"

#include "chromakey/KeyingTestSupport.h"
#include "foundation/FileDialogs.h"
#include "imaging/Masks.h"
#include "imaging/QuickTimeReading.h"
#include "support/FileDialogResponder.h"

#include "imageio/ImageCodecs.h"

#include <fstream>
#include <iterator>

using namespace droptest;

namespace {

// A green screen (0, 255, 0) of 600 x 400 with a red disc of radius 100 in
// its middle.
GWorldPtr GreenScreen()
{
    // The rectangle is given as top, left, bottom, right, so 400 is the height and 600 the width
    // that the loops below run over.
    Rect bounds { 0, 0, 400, 600 };
    GWorldPtr world = myNewGWorld(&bounds);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            // Squared distances are compared, so no root is needed. The rim counts as disc: (400,
            // 200) gives 100 * 100 + 0 = 10000 and is red, (401, 200) gives 10201 and is green.
            const int dx = x - 300, dy = y - 200;
            imagingtest::SetPixel(world, x, y, Argb(dx * dx + dy * dy <= 100 * 100 ? kRed : kGreen));
        }
    return world;
}

// Preview and thumbnail are the same drawing, so the result does not depend on which one a node
// asks for. Each call builds a new world and the handler keeps no pointer to it.
class GreenScreenHandler : public imagelisttest::NamedImagesHandler {
public:
    GWorldPtr GetPreviewImage() override { return GreenScreen(); }
    GWorldPtr GetThumbnailImage() override { return GreenScreen(); }
};

// Node pixels: the picture fitted into 700 x 400 lies at x 50..650, the disc
// around (350, 200); (150, 100) is green screen keyed out.
constexpr int kDiscX = 350, kDiscY = 200;
// The picture keeps its size in the node, with a margin of (700 - 600) / 2 = 50 on either side.
// Node pixel (150, 100) is therefore picture pixel (100, 100), whose squared distance from the
// centre, 50000, is well outside the disc.
constexpr int kScreenX = 150, kScreenY = 100;

std::vector<UInt8> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The file decoded with its alpha (memory order alpha, red, green, blue).
DecodedImage Decode(const std::string& path)
{
    const std::vector<UInt8> bytes = ReadBytes(path);
    DecodedImage image;
    // A failed decode is reported but does not stop the caller, which is why the tests assert the
    // width before they index into the pixels.
    EXPECT_EQ(DecodeImage(bytes.data(), bytes.size(), DecodeRequest { PixelOrder::kHostWords }, image), noErr) << path;
    return image;
}

// Rows follow each other without padding: (350, 200) in a 700 wide image is word 200 * 700 + 350 =
// 140350. The indices are not checked, so the size has to be asserted first.
UInt32 At(const DecodedImage& image, int x, int y)
{
    return image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
}

class MaskExportTest : public DropNodeTest {
protected:
    void TearDown() override
    {
        // As a member the scope would last until the fixture is destroyed, which is after
        // TearDown. Resetting it here ends it before the base class takes its own set-up down.
        fGreenScope.reset();
        DropNodeTest::TearDown();
    }

    // Builds a 700 x 400 mode-5 node with the keyed disc over a blue overlay. The green handler is
    // made current before the image is loaded, because the load reads its picture through the
    // handler.
    TDropPreviewImage* KeyedDisc()
    {
        InMode(5);
        fGreenScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fGreen);
        // The overlay is added to the page ahead of the node and so lies beneath it; its blue is
        // what the composite shows where the green is keyed out.
        auto* beneath = dynamic_cast<TOverlayView*>(CreateDropSubView(fPage, kDropTextViewResource));
        EXPECT_NE(beneath, nullptr);
        beneath->SetFrame(CLongRect_AC(CRect_AC(0, 0, 700, 400)), false);
        Rect small { 0, 0, 4, 4 };
        GWorldPtr blue = myNewGWorld(&small);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                imagingtest::SetPixel(blue, x, y, Argb(kBlue));
        beneath->SetOffscreen(blue, kOverlayStretchMode);
        TImageFileObject* image = NewImageOf(fGreen, "disc.jpg");
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 700, 400), 2);
        // Compositing and the key are set before the load, since the composite is expected to
        // exist as soon as LoadImage returns.
        node->SetDoComposite(true);
        node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
        node->LoadImage(image, false);
        EXPECT_NE(node->GetCompositeOffscreen(), nullptr);
        return node;
    }

    std::string Written(const std::string& name) const { return fImages + "/" + name; }

    GreenScreenHandler fGreen;
    // Declared after fGreen so that it is destroyed first and never outlives the handler it was
    // given.
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fGreenScope;
};

TEST_F(MaskExportTest, OtherCommandsAndNodesWithoutACompositeSaveNothing)
{
    TDropPreviewImage* node = KeyedDisc();
    vorltest::FileDialogResponder dialogs;
    // 1246 and 1250 are the neighbours of the range 1247 to 1249, whose three values are tried
    // further down on a node that has no composite.
    for (long command : { 0L, 1246L, 1250L })
        node->SaveMask(command);
    EXPECT_TRUE(dialogs.Records().empty());
    EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), 0);

    TDropPreviewImage* empty = NewNode(CRect_AC(0, 0, 100, 100));
    ASSERT_EQ(empty->GetCompositeOffscreen(), nullptr);
    for (long command : { 1247L, 1248L, 1249L })
        empty->SaveMask(command);
    EXPECT_TRUE(dialogs.Records().empty());
}

TEST_F(MaskExportTest, TheMatteIsSavedAsAPhotoshopFile)
{
    TDropPreviewImage* node = KeyedDisc();
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerSave(0, fImages, "matte.psd");
    // The callback runs inside SaveMask, between the switch to the matte and the return to the
    // composite. That state cannot be seen from outside, because display mode 0 is back by the
    // time the call returns.
    dialogs.WhileShown([node](QDialog*) {
        // The dialog is up while the node shows its matte.
        EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), 1);
        EXPECT_TRUE(Near(PixelRgb(node->GetCompositeOffscreen(), kDiscX, kDiscY), kWhite));
    });
    node->SaveMask(kSaveMaskOnlyCommand);
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), 0);
    EXPECT_TRUE(Near(PixelRgb(node->GetCompositeOffscreen(), kDiscX, kDiscY), kRed)) << "the composite again";

    const DecodedImage matte = Decode(Written("matte.psd"));
    ASSERT_EQ(matte.width, 700);
    ASSERT_EQ(matte.height, 400);
    // The mask drops the alpha byte, so just the matte's colour is compared: white on the disc,
    // black on the screen.
    EXPECT_EQ(At(matte, kDiscX, kDiscY) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(At(matte, kScreenX, kScreenY) & 0xFFFFFF, 0u);

    // Cancelled: nothing written, the composite shown again.
    vorltest::FileDialogResponder cancelled;
    cancelled.AnswerCancel();
    // The file of the first save has to go, or the check below would find it and say nothing about
    // the cancelled one.
    std::filesystem::remove(Written("matte.psd"));
    node->SaveMask(kSaveMaskOnlyCommand);
    EXPECT_EQ(cancelled.Records().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Written("matte.psd")));
    EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), 0);
}

TEST_F(MaskExportTest, ThePictureTakesTheMatteAsItsAlpha)
{
    TDropPreviewImage* node = KeyedDisc();
    ASSERT_NE(node->GetViewOffscreen(), nullptr);
    // The view is cleared, yet the saved disc is expected to be red, so the export has to draw the
    // picture into the view again.
    myClearOffscreen(node->GetViewOffscreen());

    // Without a view picture nothing is saved, and the composite stays.
    GWorldPtr view = node->fViewOffscreen;
    // The pointer is kept in a local and put back after the block, so the node gets its own world
    // again for the second half.
    node->fViewOffscreen = nullptr;
    {
        vorltest::FileDialogResponder dialogs;
        node->SaveMask(kSaveImageWithMaskCommand);
        EXPECT_TRUE(dialogs.Records().empty());
        EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), 0);
    }
    node->fViewOffscreen = view;

    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerSave(0, fImages, "picture.psd");
    node->SaveMask(kSaveImageWithMaskCommand);
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), 0);
    // The matte's alpha ends up in the node's own view world, the same one held since before the
    // save, and not just in the file.
    EXPECT_EQ(imagingtest::Pixel(view, kDiscX, kDiscY) >> 24, 0xFFu);
    EXPECT_EQ(imagingtest::Pixel(view, kScreenX, kScreenY) >> 24, 0u);

    const DecodedImage saved = Decode(Written("picture.psd"));
    ASSERT_EQ(saved.width, 700);
    EXPECT_EQ(At(saved, kDiscX, kDiscY), 0xFFFF0000u) << std::hex << At(saved, kDiscX, kDiscY);
    EXPECT_EQ(At(saved, kScreenX, kScreenY) >> 24, 0u) << "keyed out";
}

TEST_F(MaskExportTest, TheCompositeIsSavedWithTheMatteInTheChosenFormat)
{
    TDropPreviewImage* node = KeyedDisc();
    GWorldPtr composite = node->GetCompositeOffscreen();
    const UInt32 before = imagingtest::Pixel(composite, kScreenX, kScreenY);

    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerSave(9, fImages, "keyed.png");
    node->SaveMask(kSaveKeyedImageWithMaskCommand);
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(getCurrentSaveAsType(), 9);
    EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), 0);
    // Unlike the view in the picture export, the composite must not take the alpha itself: the
    // pixel read before the save has to be the same afterwards, alpha byte included.
    EXPECT_EQ(imagingtest::Pixel(node->GetCompositeOffscreen(), kScreenX, kScreenY), before) << "the node's own untouched";

    // The save-as popup gives the name the extension of its type.
    const DecodedImage saved = Decode(Written("keyed.PNG"));
    ASSERT_EQ(saved.width, 700);
    EXPECT_EQ(At(saved, kDiscX, kDiscY), 0xFFFF0000u) << std::hex << At(saved, kDiscX, kDiscY);
    // The page beneath shows through the composite, its alpha from the matte.
    EXPECT_EQ(At(saved, kScreenX, kScreenY), 0x000000FFu) << std::hex << At(saved, kScreenX, kScreenY);

    // Cancelled: nothing written; showing the matte: no dialog, the matte stays.
    const struct {
        // The first row shows the composite and cancels the one dialog. The second shows the matte
        // and has a save answer ready, so a missing file there means that no dialog was asked for.
        short mode;
        bool cancel;
        size_t dialogs;
    } cases[] = { { 0, true, 1 }, { 1, false, 0 } };
    for (const auto& c : cases) {
        std::filesystem::remove(Written("keyed.PNG"));
        // Setting the mode is followed by DisplayImage so that the composite world is drawn in
        // that mode before the command runs.
        node->GetChromaKeyMgr()->SetDisplayMode(c.mode);
        node->GetChromaKeyMgr()->DisplayImage();
        vorltest::FileDialogResponder again;
        if (c.cancel)
            again.AnswerCancel();
        else
            again.AnswerSave(9, fImages, "keyed.png");
        node->SaveMask(kSaveKeyedImageWithMaskCommand);
        EXPECT_EQ(again.Records().size(), c.dialogs) << c.mode;
        EXPECT_FALSE(std::filesystem::exists(Written("keyed.PNG"))) << c.mode;
        EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), c.mode);
    }
}

} // namespace
