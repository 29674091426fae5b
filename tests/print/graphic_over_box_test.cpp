// An image box with a graphic of the library prints the photo, then the
// graphic's opaque pixels over the whole box, turned to the box's
// orientation when the preview preferences ask; cut-outs draw no graphic.

#include "print/PageTestSupport.h"

#include "foundation/AppFolders.h"
#include "layout/TImageObject.h"
#include "print/view/TPrintView.h"
#include "printers/canvases/CanvasRecord.h"

#include "foundation/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace pagetest;

// The two escaped bytes are the UTF-8 form of "ƒ", so the folder name also takes a non-ASCII
// character through the path and FSSpec conversions.
const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";
constexpr UInt32 kRed = 0xFF0000u;

// A graphic of `width` x `height`, transparent but for an opaque red band
// along its left edge, `band` pixels wide.
void WriteBandPNG(const std::string& path, int width, int height, int band)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // The clear pixels still carry blue, so drawing that ignored alpha would lay blue over the
    // photo instead of leaving it visible.
    image.fill(qRgba(0, 0, 255, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < band; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
    // A failed assertion here returns from this helper only; the calling test carries on without
    // the file.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

void SetPString(unsigned char* to, const char* text)
{
    // Pascal string: the length goes in byte 0 and the text follows without a terminator, so
    // "FRAMES" is stored as 6 and six letters. Nothing checks the size of the target, so the text
    // must fit the field with its length byte.
    to[0] = UInt8(std::strlen(text));
    std::memcpy(to + 1, text, to[0]);
}

class GraphicOverBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        UseGoldenPagePrefs();
        fView.DoPostCreate(nullptr);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fHandler);
        fSavedGraphics = gOverlayFilesFSSpec;
        const std::string root = filetest::Scratch("graphic over box");
        // Files left by an earlier run would otherwise still be found as graphics.
        std::filesystem::remove_all(root);
        const std::string graphics = filetest::MakeFolders(root + "/" + kGraphicsFolder);
        frames = filetest::MakeFolders(graphics + "/FRAMES");
        cutouts = filetest::MakeFolders(graphics + "/CUT-OUT FILES");
        // The tests' category strings name folders directly below this one.
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        AddPictures(fHandler, vorltest::TestRoot() + "/sitting", { { 300, 450, 1 } });
        fView.fWidthInches = 4;
        fView.fHeightInches = 6;
        // The box is in fixed-point units of 72 to the inch, 288 by 432, and so covers the whole 4
        // x 6 inch page.
        box = TImageObject::New(CLongRect_AC(0, 0, X2Fix(72 * 4), X2Fix(72 * 6)));
        box->SetConstants();
        box->fResizeMode = 1;
        fView.AddObject(box);
    }
    void TearDown() override
    {
        fScope.reset();
        DisposeCurrentImageGWorldPtr();
        gOverlayFilesFSSpec = fSavedGraphics;
        // Cleared here so that the shared preference does not stay set when an assertion ends the
        // orientation test early.
        getMyPreviewPrefs()->matchOrientation = 0;
    }

    // Draws the page at 300 dots per inch, so 4 x 6 inches come out as 1200 x 1800 pixels. The
    // result can be null, which each test checks before reading pixels.
    GWorldPtr Render()
    {
        templateInfo info;
        info.templateMode1 = 1;
        return fView.Draw4Printing(300, 1, &info, nullptr, CRect_AC(), false);
    }

    PictureHandler fHandler;
    TPrintView fView;
    TImageObject* box { nullptr };
    std::string frames, cutouts;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    FSSpec fSavedGraphics {};
};

TEST_F(GraphicOverBox, TheFramesOpaquePixelsLieOverThePhoto)
{
    WriteBandPNG(frames + "/Frame.png", 400, 600, 40); // the band: 120 pixels of the 1200-pixel box
    SetPString(box->fGraphicCategory, "FRAMES");
    SetPString(box->fGraphicName, "Frame.png");
    vorltest::StderrCapture log;
    Page page(Render());
    ASSERT_NE(page.world, nullptr);
    ASSERT_EQ(page.Width(), 1200);
    ASSERT_EQ(page.Height(), 1800);
    EXPECT_EQ(page.At(20, 900), kRed);
    EXPECT_EQ(page.At(110, 900), kRed);
    EXPECT_EQ(page.At(600, 900), fHandler.pictures[0].Centre()) << "the photo through the transparent part";
    // With the band's edge at 120, the samples at 110 and 130 lie close on either side of it and
    // catch a wrongly scaled graphic.
    EXPECT_NE(page.At(130, 100), kRed);
    EXPECT_EQ(log.Text().find("not available"), std::string::npos);
}

TEST_F(GraphicOverBox, ALandscapeGraphicIsTurnedToAPortraitBoxOnlyWhenAsked)
{
    WriteBandPNG(frames + "/Wide.png", 600, 400, 60); // the band across a tenth of the width
    SetPString(box->fGraphicCategory, "FRAMES");
    SetPString(box->fGraphicName, "Wide.png");
    struct Case {
        short match;
        short rotation;
        bool leftBand;
    };
    // Unturned, the band covers x 0 to 119. Turned, it is a tenth of 1800, 180 pixels deep, so y
    // 60 or 1740 falls inside it while (30, 900) does not.
    for (const Case& c : { Case { 0, 1, true }, Case { 1, 1, false }, Case { 1, 2, false } }) {
        getMyPreviewPrefs()->matchOrientation = c.match;
        getMyPreviewPrefs()->rotation = c.rotation;
        Page page(Render());
        ASSERT_NE(page.world, nullptr);
        EXPECT_EQ(page.At(30, 900) == kRed, c.leftBand) << c.match << "/" << c.rotation;
        // Turned, the band runs across the top or the bottom tenth of the box.
        const bool across = page.At(600, 60) == kRed || page.At(600, 1740) == kRed;
        EXPECT_EQ(across, !c.leftBand) << c.match << "/" << c.rotation;
    }
}

TEST_F(GraphicOverBox, CutOutsDrawNoGraphic)
{
    // Same file name, size and band as in the first test; only the category differs, and there
    // this sample point is red.
    WriteBandPNG(cutouts + "/Frame.png", 400, 600, 40);
    SetPString(box->fGraphicCategory, "CUT-OUT FILES");
    SetPString(box->fGraphicName, "Frame.png");
    Page page(Render());
    ASSERT_NE(page.world, nullptr);
    EXPECT_NE(page.At(20, 900), kRed);
}

} // namespace
