// The select-image window's thumbnail resource file: a 'PICT' 8000 + n at 72
// dpi for each listed image, fitted into the size asked, under progress
// window 9014; counts of 0 and beyond the list; and the thumbnail maker.

#include "sittings/TAllFilesHandler.h"

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "sittings/ImageListTestSupport.h"

#include "foundation/FileTestSupport.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include "files/Resources.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr OSType kPict = MakeOSType("PICT");

// Lists three files in a current handler and creates an empty resource file beside them. Load has
// the handler fill that file and reads the result back.
struct ThumbnailFile : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        folder = filetest::Scratch("thumbnail-file");
        // Three images: 3000 x 2000, 2000 x 3000 and a file that cannot be read.
        const std::vector<std::pair<std::string, imagefixtures::Bytes>> images {
            { "IMG_0001.jpg", imagefixtures::MakeJPEG(3000, 2000) },
            { "IMG_0002.jpg", imagefixtures::MakeJPEG(2000, 3000) },
            { "IMG_0003.jpg", imagefixtures::Bytes { 'n', 'o', 't' } },
        };
        for (const auto& [name, bytes] : images) {
            vorltest::WriteFileBytes(folder + "/" + name, bytes);
            auto* file = new TFile();
            ASSERT_EQ(file->Specify(filetest::ItemSpec(folder, name)), noErr);
            ASSERT_TRUE(handler.AddToList(file));
        }
        thumbnails = filetest::ItemSpec(folder, "Thumbnails");
        // The file must exist before Load, which opens it but does not create it.
        FSpCreateResFile(&thumbnails, MakeOSType("ZARe"), MakeOSType("rsrc"), 0);
        ASSERT_EQ(ResError(), noErr);
    }
    void TearDown() override
    {
        // The indicator is a global that outlives the load, so it is removed here to keep one
        // test's window from reaching the next. Deleting null does nothing when no load took
        // place.
        delete gProgressIndicator;
        gProgressIndicator = nullptr;
    }

    // Fills the thumbnail file and answers the frames and resolutions of its
    // pictures by id.
    struct Stored {
        SInt16 id;
        int width, height, dpi;
    };
    std::vector<Stored> Load(CPoint_AC size, long count)
    {
        TFile file;
        EXPECT_EQ(file.Specify(thumbnails), noErr);
        // The pictures go into the resource fork, so only that fork is opened, for reading and
        // writing.
        file.SetUsesRsrcFork(true);
        file.SetUsesDataFork(false);
        file.SetPermissions(fsRdWrPerm, fsRdWrPerm);
        EXPECT_EQ(file.OpenFile(), noErr);
        handler.LoadImagesIntoResourceFile(&file, size, count);
        // Closed before the file is opened again by path, so that what is read back is what was
        // stored.
        file.CloseFile();

        std::vector<Stored> stored;
        const SInt16 ref = OpenResFileAtPath(folder + "/Thumbnails", fsRdPerm);
        EXPECT_NE(ref, kResFileNotOpened);
        // The range starts at 8000 and runs past the three listed images, so a picture stored one
        // id too low or for an image beyond the list would show up.
        for (SInt16 id = 8000; id <= 8010; ++id) {
            Handle h = Get1Resource(kPict, id);
            if (!h)
                continue;
            PictInfo info;
            EXPECT_EQ(GetPictInfo(reinterpret_cast<PicHandle>(h), &info, 0, 0, 0, 0), noErr);
            Rect frame;
            QDGetPictureBounds(reinterpret_cast<PicHandle>(h), &frame);
            // The resolution is a fixed-point number with 16 fraction bits; the shift keeps the
            // whole part, 72 for 0x00480000.
            stored.push_back({ id, frame.right - frame.left, frame.bottom - frame.top, int(info.hRes >> 16) });
        }
        EXPECT_EQ(Count1Resources(kPict), SInt16(stored.size())); // nothing under other ids
        CloseResFile(ref);
        return stored;
    }
    // Needs the indicator left by a load; the answer is empty if the window has no title view.
    std::string ProgressTitle() const
    {
        auto* title = dynamic_cast<TStaticText*>(
            gProgressIndicator->GetProgressWindow()->FindSubView(MakeOSType("titl")));
        CStr255_AC text;
        if (title)
            title->GetText(text);
        return text.ToUtf8();
    }

    TAllFilesHandler handler;
    imagelisttest::CurrentHandlerScope scope { handler };
    std::string folder;
    FSSpec thumbnails {};
};

TEST_F(ThumbnailFile, EachReadableImageGetsItsPictureFittedAt72Dpi)
{
    // 3000 x 2000 scaled by 150/3000 gives 150 x 100, and 2000 x 3000 gives 100 x 150. Ids follow
    // the place in the list, so the third image would have been 8003.
    const std::vector<Stored> stored = Load(CPoint_AC(150, 150), 3);
    ASSERT_EQ(stored.size(), 2u); // the unreadable third image is skipped
    EXPECT_EQ(stored[0].id, 8001);
    EXPECT_EQ(stored[0].width, 150);
    EXPECT_EQ(stored[0].height, 100);
    EXPECT_EQ(stored[0].dpi, 72);
    EXPECT_EQ(stored[1].id, 8002);
    EXPECT_EQ(stored[1].width, 100);
    EXPECT_EQ(stored[1].height, 150);
    EXPECT_EQ(gProgressIndicator->GetWindowID(), 9014);
    EXPECT_EQ(ProgressTitle(), "Loading Images");
    EXPECT_FALSE(gProgressIndicator->IsVisible());
}

TEST_F(ThumbnailFile, CountsOfNothingAndBeyondTheList)
{
    EXPECT_TRUE(Load(CPoint_AC(150, 150), 0).empty());
    EXPECT_EQ(gProgressIndicator->GetWindowID(), 9014); // shown and stopped all the same
    EXPECT_FALSE(gProgressIndicator->IsVisible());

    // Works on the same file, still empty after the count of 0. The count of 7 exceeds the three
    // listed images, and 2000 x 3000 fitted into 60 x 60 becomes 40 x 60.
    const std::vector<Stored> stored = Load(CPoint_AC(60, 60), 7);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, 8001);
    EXPECT_EQ(stored[1].id, 8002);
    EXPECT_EQ(stored[1].width, 40);
}

TEST_F(ThumbnailFile, TheThumbnailMakerUsesUpItsImage)
{
    // 3000 wide and 20 high: the scale of 1/20 leaves 150 x 1.
    Rect bounds { 0, 0, 20, 3000 };
    // The new world is handed over and not disposed of here; only the thumbnail that comes back
    // is.
    GWorldPtr thumbnail = handler.CreateResourceThumbNail(myNewGWorld(&bounds), CPoint_AC(150, 150));
    ASSERT_TRUE(thumbnail);
    GetPortBounds(thumbnail, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 150);
    EXPECT_EQ(bounds.bottom - bounds.top, 1); // never a world of no height
    myDisposeGWorld(thumbnail, false);
    // No image in gives no thumbnail out.
    EXPECT_EQ(handler.CreateResourceThumbNail(nullptr, CPoint_AC(150, 150)), nullptr);
}

} // namespace
