// An image's selected role (one image of the list at a time, each change
// broadcast with 1341) and its full-screen and 1:1 previews, read through
// the current input handler with the image's index and rotation.

#include "app/ViewClassRegistration.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/Offscreen.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using imagelisttest::CurrentHandlerScope;
using imagelisttest::RecordingDependent;

GWorldPtr World(short width, short height)
{
    Rect bounds { 0, 0, height, width };
    return myNewGWorld(&bounds);
}

// Answers a 60 x 40 preview and a 600 x 400 full-size image (or none), and
// records which image was read, how turned and at which size.
class ReadingHandler : public TVORLFileHandler {
public:
    struct Read {
        char size; // 'p' preview, 'f' full size
        short index;
        float rotation;
    };
    GWorldPtr GetPreviewImage() override { return Answer('p', 60, 40); }
    GWorldPtr GetFullSizeImage() override { return Answer('f', 600, 400); }

    bool fails { false };
    std::vector<Read> reads;

private:
    GWorldPtr Answer(char size, short width, short height)
    {
        reads.push_back({ size, GetCurrentFile(), GetRotation() });
        return fails ? nullptr : World(width, height);
    }
};

struct ImagePreviewsTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        for (int i = 0; i < 3; ++i) {
            fImages.push_back(new TImageFileObject);
            fHandler.GetFileList()->Insert(fImages.back());
        }
        fHandler.GetFileList()->AddDependent(&fRecorder);
    }
    void TearDown() override { SetDisplayProvider(nullptr); }

    // Runs `show` with the modal responder and answers the size of the
    // picture the preview window showed, (0, 0) when none was posed.
    template <class F>
    std::pair<int, int> Shown(F show)
    {
        std::pair<int, int> size { 0, 0 };
        SetModalResponder([&](TWindow* window) -> IDType {
            auto* view = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("view")));
            Rect bounds;
            GetPortBounds(view->GetOffscreen(), &bounds);
            size = { bounds.right - bounds.left, bounds.bottom - bounds.top };
            return MakeOSType("ok  ");
        });
        show();
        SetModalResponder(nullptr);
        return size;
    }

    ReadingHandler fHandler;
    CurrentHandlerScope fScope { fHandler };
    RecordingDependent fRecorder;
    std::vector<TImageFileObject*> fImages;
};

TEST_F(ImagePreviewsTest, OneImageIsSelectedAndEachChangeIsBroadcast)
{
    TImageFileObject* first = fImages[0];
    TImageFileObject* third = fImages[2];
    first->MarkAsSelectedImage(true);
    fRecorder.calls.clear();

    third->MarkAsSelectedImage(true);
    EXPECT_FALSE(first->IsSelectedImage());
    EXPECT_TRUE(third->IsSelectedImage());
    using Call = std::pair<long, void*>;
    EXPECT_EQ(fRecorder.calls, (std::vector<Call> { { 1341, first }, { 1341, third } }));

    fRecorder.calls.clear();
    third->MarkAsSelectedImage(false);
    EXPECT_FALSE(third->IsSelectedImage());
    EXPECT_EQ(fRecorder.calls, (std::vector<Call> { { 1341, third } }));

    // An image outside the list takes the role from the list's holder, and
    // is not broadcast itself.
    third->MarkAsSelectedImage(true);
    fRecorder.calls.clear();
    TImageFileObject outside;
    outside.MarkAsSelectedImage(true);
    EXPECT_TRUE(outside.IsSelectedImage());
    EXPECT_FALSE(third->IsSelectedImage());
    EXPECT_EQ(fRecorder.calls, (std::vector<Call> { { 1341, third } }));
}

TEST_F(ImagePreviewsTest, FullScreenPreviewReadsTheSizeTheZoomPreferenceAsks)
{
    struct Case {
        bool highRes;
        SInt16 highResZoom;
        char read;
        std::pair<int, int> shown;
    };
    const Case cases[] = {
        { false, 0, 'p', { 60, 40 } },
        { true, 0, 'f', { 600, 400 } },
        { false, 1, 'f', { 600, 400 } },
    };
    fImages[1]->SetRotation(90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        getMyPreviewPrefs()->higResolutionZoom = c.highResZoom;
        fHandler.reads.clear();
        EXPECT_EQ(Shown([&] { fImages[1]->ShowFullScreenPreview(2, c.highRes); }), c.shown);
        ASSERT_EQ(fHandler.reads.size(), 1u);
        EXPECT_EQ(fHandler.reads[0].size, c.read);
        EXPECT_EQ(fHandler.reads[0].index, 2);
        EXPECT_EQ(fHandler.reads[0].rotation, 90.0f);
    }
}

TEST_F(ImagePreviewsTest, OneToOnePreviewShowsTheFullSizeImageOfTheImagesOwnIndex)
{
    fImages[2]->SetRotation(180);
    EXPECT_EQ(Shown([&] { fImages[2]->ShowOne2OnePreview(); }), std::make_pair(600, 400));
    ASSERT_EQ(fHandler.reads.size(), 1u);
    EXPECT_EQ(fHandler.reads[0].size, 'f');
    EXPECT_EQ(fHandler.reads[0].index, 3);
    EXPECT_EQ(fHandler.reads[0].rotation, 180.0f);
}

TEST_F(ImagePreviewsTest, NothingIsShownWhenTheImageCannotBeRead)
{
    fHandler.fails = true;
    EXPECT_EQ(Shown([&] { fImages[0]->ShowOne2OnePreview(); }), std::make_pair(0, 0));
    EXPECT_EQ(Shown([&] { fImages[0]->ShowFullScreenPreview(1, true); }), std::make_pair(0, 0));
    EXPECT_EQ(fHandler.reads.size(), 2u);
}

} // namespace
