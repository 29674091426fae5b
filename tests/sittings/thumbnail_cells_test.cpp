// An image drawn into its thumbnail cell through the current input handler:
// the thumbnail kept at the fitted size and read once, group photos read
// unturned, unreadable files and pictures that cannot be decoded, the label
// and mark box of the enclosing view, and the orientation.

#include "sittings/TImageFileObject.h"

#include "imaging/Offscreen.h"
#include "sittings/ImageListTestSupport.h"
#include "sittings/TAllFilesHandler.h"

#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"

#include "foundation/FileTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One flat colour, so fitting a thumbnail to the cell leaves its pixels exactly red and IsRed can
// compare without a tolerance.
constexpr CRGBColor_AC kThumbnailColour(65535, 0, 0);

// Answers a red thumbnail of `size` (none while its width is 0) and records
// the image index and rotation of every read.
class ThumbnailHandler : public TVORLFileHandler {
public:
    bool IsValidFile(TFile*) override { return true; }
    GWorldPtr GetThumbnailImage() override
    {
        // Recorded before the size check, so a read that answers nothing is counted too; the
        // unreadable-file test relies on that.
        reads.push_back({ GetCurrentFile(), GetRotation() });
        // Unlike any thumbnail size used here, so a test can tell the file's size from the size of
        // the thumbnail read.
        SetFileSize(CPoint_AC(3000, 2000));
        if (size.h == 0)
            return nullptr;
        // A Rect lists top, left, bottom, right, so the height goes before the width.
        Rect bounds { 0, 0, size.v, size.h };
        return myNewColoredGWorld(&bounds, kThumbnailColour);
    }
    struct Read {
        short index;
        float rotation;
    };
    CPoint_AC size;
    std::vector<Read> reads;
};

// Sets up a window with a picture cell, its label and its mark box, and a current handler listing
// two files. The tests draw the second image into the cell through `image` and then look at the
// pixels, the kept offscreen world and the reads recorded by the handler.
struct ThumbnailCells : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        window.reset(NewTemplateWindow(9966, nullptr));
        ASSERT_TRUE(window);
        cell = window->FindSubView(MakeOSType("pict"));
        label = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("imag")));
        markBox = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("mark")));
        // The views are found by their identifiers and belong to the window. A view of another
        // class leaves a null pointer from the cast, and a fatal failure in SetUp keeps the test
        // body from running.
        ASSERT_TRUE(cell && label && markBox);
        const std::string folder = filetest::Scratch("cells");
        for (const char* name : { "IMG_0001.jpg", "IMG_0002.jpg" }) {
            filetest::Touch(folder + "/" + name);
            auto* file = new TFile();
            ASSERT_EQ(file->Specify(filetest::ItemSpec(folder, name)), noErr);
            ASSERT_TRUE(handler.AddToList(file));
        }
        // Images count from 1. Taking the second one shows whether a read uses the image's own
        // index rather than that of the first file.
        image = handler.GetFileList()->GetImage(2);
    }
    // Fills the cell grey, so that what a drawing leaves alone shows.
    void ClearCell()
    {
        // Colour and painting apply to the current port, so the cell has to be focused first.
        cell->Focus();
        const RGBColor grey { 0x8000, 0x8000, 0x8000 };
        RGBForeColor(&grey);
        const Rect all = cell->GetExtent().ToRect();
        PaintRect(&all);
    }
    bool IsRed(short h, short v)
    {
        // Focusing makes h and v count from the cell's own origin; the grey of ClearCell fails
        // this exact match.
        cell->Focus();
        RGBColor colour;
        GetCPixel(h, v, &colour);
        return colour.red == 0xFFFF && colour.green == 0 && colour.blue == 0;
    }
    // Needs a kept offscreen world, so callers assert GetOffscreen() first.
    CPoint_AC KeptSize() const
    {
        Rect bounds;
        GetPortBounds(image->GetOffscreen(), &bounds);
        return CPoint_AC(static_cast<short>(bounds.right - bounds.left), static_cast<short>(bounds.bottom - bounds.top));
    }

    ThumbnailHandler handler;
    // Declared after the handler it refers to, so it is destroyed before it. The window, declared
    // later still, goes before both.
    imagelisttest::CurrentHandlerScope scope { handler };
    std::unique_ptr<TWindow> window;
    TView* cell { nullptr };
    TStaticText* label { nullptr };
    TCheckBox* markBox { nullptr };
    TImageFileObject* image { nullptr };
};

TEST_F(ThumbnailCells, TheThumbnailIsReadOnceAndKeptFittedAtTheTopLeft)
{
    struct Case {
        CPoint_AC read, kept;
    };
    // The longer side becomes 100 and the other follows in proportion: 1024 x 768 gives 100 x 75,
    // and 50 x 40 is enlarged to 100 x 80. For 1000 x 1 the height would be 0.1, but a side is
    // never less than 1.
    for (const Case& c : { Case { { 1024, 768 }, { 100, 75 } }, Case { { 768, 1024 }, { 75, 100 } },
                           Case { { 50, 40 }, { 100, 80 } }, Case { { 1000, 1 }, { 100, 1 } },
                           Case { { 1, 1000 }, { 1, 100 } } }) {
        SCOPED_TRACE(testing::Message() << c.read.h << " x " << c.read.v);
        // All cases share one image, so the world kept by the last case must go or the new size
        // would never be read.
        image->DeleteOffscreen();
        handler.reads.clear();
        handler.size = c.read;
        ClearCell();
        image->DrawContents(cell, 2);
        ASSERT_TRUE(image->GetOffscreen());
        EXPECT_EQ(KeptSize(), c.kept);
        EXPECT_TRUE(IsRed(0, 0));
        EXPECT_TRUE(IsRed(c.kept.h - 1, c.kept.v - 1));
        // The remainder turns a full side of 100 into 0 and leaves a shorter one as it is. For 100
        // x 75 this tests (0, 75), just below; for 75 x 100 it tests (75, 0), just beside.
        EXPECT_FALSE(IsRed(c.kept.h % 100, c.kept.v % 100)); // beside or below the thumbnail
        CPoint_AC fileSize;
        image->GetFileSize(fileSize);
        EXPECT_EQ(fileSize, CPoint_AC(3000, 2000));

        // With the cell grey again, red at the far corner can only come from the second drawing,
        // while the read count stays at 1.
        ClearCell();
        image->DrawContents(cell, 2);
        EXPECT_EQ(handler.reads.size(), 1u);
        EXPECT_TRUE(IsRed(c.kept.h - 1, c.kept.v - 1));
    }
}

TEST_F(ThumbnailCells, GroupPhotosAreReadUnturned)
{
    handler.size = CPoint_AC(60, 40);
    image->SetRotation(90);
    image->DrawContents(cell, 2);
    // Without this the second drawing would use the kept world and record no read. The rotation of
    // 90 stays set on the image, yet the group photo is read at 0.
    image->DeleteOffscreen();
    image->MarkAsStaticImage(1);
    image->DrawContents(cell, 2);
    ASSERT_EQ(handler.reads.size(), 2u);
    EXPECT_EQ(handler.reads[0].index, 2);
    EXPECT_EQ(handler.reads[0].rotation, 90);
    EXPECT_EQ(handler.reads[1].rotation, 0);
}

TEST_F(ThumbnailCells, AnUnreadableFileIsReadOnceButItsLabelAndMarkFollowTheMark)
{
    // A width of 0 makes the handler answer no thumbnail.
    handler.size = CPoint_AC();
    // Going on, off and on again shows that the label turns red and back to black at each drawing,
    // although the failed read is not repeated.
    for (bool marked : { true, false, true }) {
        image->MarkImage(marked);
        ClearCell();
        image->DrawContents(cell, 2);
        EXPECT_FALSE(IsRed(50, 50));
        EXPECT_FALSE(image->GetOffscreen());
        const RGBColor colour = label->GetTextStyle().color;
        EXPECT_EQ(colour.red, marked ? 65535 : 0);
        EXPECT_EQ(colour.green, 0);
        EXPECT_EQ(colour.blue, 0);
        EXPECT_EQ(markBox->IsOn(), marked);
    }
    EXPECT_EQ(handler.reads.size(), 1u);
}

// A JPEG cut off far before the size it declares, read by the station's own
// reader: its cell is crossed out in red, and the operator is told once,
// from the event loop rather than inside the drawing.
TEST_F(ThumbnailCells, APictureThatCannotBeDecodedIsCrossedOutAndToldOnce)
{
    imagefixtures::JPEGOptions grain;
    grain.noise = 20;
    imagefixtures::Bytes cut = imagefixtures::MakeJPEG(320, 240, grain);
    cut.resize(cut.size() / 3);
    const std::string folder = filetest::Scratch("cut");
    imagefixtures::WriteFile(folder + "/IMG_0003.JPG", cut);
    TAllFilesHandler reader;
    reader.AddFileToList(filetest::ItemSpec(folder, "IMG_0003.JPG"));
    ASSERT_EQ(reader.GetNumberOfFiles(), 1);
    // Replaces the fixture's handler until the last line of the test. Only non-fatal checks
    // follow, so a failed one cannot skip putting the old handler back before `reader` is
    // destroyed.
    setCurrentInputHandler(&reader);
    TImageFileObject* picture = reader.GetFileList()->GetImage(1);
    vorltest::RecordingAlertPresenter alerts;
    // The second pass must draw the cross again without adding a second message.
    for (int pass = 0; pass < 2; ++pass) {
        ClearCell();
        picture->DrawContents(cell, 1);
        cell->Focus();
        const Rect extent = cell->GetExtent().ToRect();
        // A Point takes v before h, so both points lie on row 1: one near the corner, one halfway
        // along the top edge.
        for (const Point where : { Point { 1, 1 }, Point { 1, short(extent.right / 2) } }) {
            RGBColor colour;
            GetCPixel(where.h, where.v, &colour);
            EXPECT_GT(colour.red, 0xC000) << where.h; // the red frame of the cross
            EXPECT_LT(colour.green, 0x4000) << where.h;
        }
    }
    EXPECT_TRUE(picture->IsUnreadable());
    if (gApplication) {
        EXPECT_TRUE(alerts.Messages().empty()) << "no alert inside a drawing";
        // Runs what the drawings posted; the message may appear only from here on.
        gApplication->RunPostedCommands();
    }
    reader.SetCurrentFile(1);
    // Asking for the preview of the same picture answers nothing and must not tell the operator
    // again, so the list below still holds one message.
    EXPECT_EQ(reader.GetPreviewImage(), nullptr);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Unable to open image file: IMG_0003.JPG" });
    reader.ClearFileList();
    setCurrentInputHandler(&handler);
}

TEST_F(ThumbnailCells, OrientationFollowsTheThumbnailReadWithTheImagesOwnIndex)
{
    struct Case {
        CPoint_AC read;
        short orientation;
    };
    // Only a thumbnail wider than it is high gives 1. A square one, a high one and a failed read
    // all give 2.
    for (const Case& c : { Case { { 60, 40 }, 1 }, Case { { 50, 50 }, 2 }, Case { { 40, 60 }, 2 },
                           Case { { 0, 0 }, 2 } }) {
        image->DeleteOffscreen();
        handler.reads.clear();
        handler.size = c.read;
        image->SetRotation(180);
        EXPECT_EQ(image->GetOrientation(), c.orientation) << c.read.h << " x " << c.read.v;
        // GetOrientation itself causes the read, with the image's own index and rotation.
        ASSERT_EQ(handler.reads.size(), 1u);
        EXPECT_EQ(handler.reads[0].index, 2);
        EXPECT_EQ(handler.reads[0].rotation, 180);
    }

    // The thumbnail kept as read is drawn fitted without another read.
    image->DeleteOffscreen();
    handler.reads.clear();
    handler.size = CPoint_AC(200, 100);
    EXPECT_EQ(image->GetOrientation(), 1);
    ClearCell();
    image->DrawContents(cell, 2);
    EXPECT_EQ(handler.reads.size(), 1u);
    // 200 x 100 is fitted to 100 x 50, so (99, 49) is its last pixel and (50, 50) lies just below
    // it.
    EXPECT_TRUE(IsRed(99, 49));
    EXPECT_FALSE(IsRed(50, 50));
}

} // namespace
