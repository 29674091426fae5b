// A fresh station's first show of a customer's green-screen photo: factory
// settings, the starter chroma-key template installed and its key made the
// default, the preview window in mode 5 and no click on the picture. The
// backing keys away to the white page and the subject stays whole, on made
// studio photographs of several greens (lit centre, darker corners, folds,
// the subject's shadow, a camera's noise and JPEG).

#include "prevwin/PreviewWindowFixture.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeySettings.h"
#include "chromakey/ShellKeyMgr.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "layout/StarterTemplates.h"
#include "layout/TLayoutView.h"
#include "preview/TThumbNailWindow.h"

#include "support/OperatorClicks.h"
#include "support/StudioGreenPhotos.h"
#include "support/TestEnvironment.h"

#include "system/UserDefaults.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace prevwintest;

namespace {

// The fixture gives each test its own scratch template folder and a default key that can only come
// from the starter template, and puts the shared state back afterwards. The test body reaches the
// picture through Node() and places photos through ClickThumbnail(), so no test code hands the
// node a key.
class StarterKeyFirstShowTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        ResetLayoutRecordClasses();
        // Saved before the global is pointed at the scratch folder below, because TearDown writes
        // this value back.
        fSavedCKTemplates = gTemplateFSSpec2;
        setMyNewOneUpPrefToFactoryDefaults(getMyNewOneUpPrefs());
        // A default key left by an earlier test would let the assertion at the end of SetUp pass
        // even if the install had set none.
        ForgetDefaultKey();
        const std::string ck = filetest::Scratch("CK Templates");
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        ASSERT_TRUE(InstallStarterChromaKeyTemplate());
        fixcoef key {};
        ASSERT_TRUE(getDefaultChromaKeySettings(&key)) << "the starter key is the station's default key";
    }
    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        ForgetDefaultKey();
        gTemplateFSSpec2 = fSavedCKTemplates;
        ResetLayoutRecordClasses();
    }
    static void ForgetDefaultKey()
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        for (const char* key : { "chromaKeySettings 5.0", "chromaKeySettings" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
    }

    // Returns the first drop preview image directly under the page of the current mode, so it must
    // be called after the mode change. A missing main view or page yields an empty list and thus a
    // null result.
    TDropPreviewImage* Node() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        auto* page = main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
        for (TView* view : page ? page->GetSubViews() : std::vector<TView*> {})
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view))
                return node;
        return nullptr;
    }

    // The operator's click on the picture of the thumbnail strip's cell `n`.
    void ClickThumbnail(long n)
    {
        // A failed assertion here leaves only this helper; the test then goes on to its own check
        // of the node's image.
        auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
        ASSERT_NE(thumbnails, nullptr);
        TView* picture = thumbnails->GetStrip()->GetCell(n)->FindSubView(kThumbNailPictureID);
        ASSERT_NE(picture, nullptr);
        // The centre starts in the picture's own coordinates and is converted in place. Using it
        // as both start and end makes the drag a plain click.
        CLongPoint_AC centre(picture->GetSize().h / 2, picture->GetSize().v / 2);
        picture->LocalToWindow(centre);
        vorltest::DragInWindow(thumbnails, centre, centre, 1);
    }

    FSSpec fSavedCKTemplates {};
};

TEST_F(StarterKeyFirstShowTest, RealGreenBackingsKeyAwayWithoutAClickAndTheSubjectStaysWhole)
{
    // Portrait photos of the starter template's box.
    constexpr int kWidth = 360, kHeight = 456;
    // Photos and images run in parallel: entry n of one holds the known backing and subject areas,
    // entry n of the other the image object the node must show.
    std::vector<studiogreen::Photo> photos;
    std::vector<TImageFileObject*> images;
    for (std::size_t n = 0; n < studiogreen::Looks().size(); ++n) {
        photos.push_back(studiogreen::MakePhoto(studiogreen::Looks()[n], kWidth, kHeight, 4711u + unsigned(n)));
        images.push_back(Add("IMG_000" + std::to_string(n + 1) + ".JPG", photos.back().jpeg));
    }
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(5, true);
    ASSERT_EQ(window->GetMode(), 5);
    window->SetNumberOfFiles(long(photos.size()));
    TDropPreviewImage* node = Node();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(CStr255_AC(window->GetTemplateSpec().name).ToUtf8(), "Default ChromaKey Template");
    for (std::size_t n = 0; n < photos.size(); ++n) {
        SCOPED_TRACE(studiogreen::Looks()[n].name);
        // Thumbnail cells count from 1, the vectors from 0.
        ClickThumbnail(long(n + 1));
        // The same node serves every photo, so this pointer check keeps the previous photo's
        // result from being measured as this one's.
        ASSERT_EQ(node->GetImage(), images[n]) << "the click placed no image in the node";
        ASSERT_TRUE(node->IsComposite());
        window->UpdateWindow();
        TShellKeyMgr2* manager = node->GetChromaKeyMgr();
        ASSERT_NE(manager, nullptr);
        // The matte is the keyed map's alpha.
        const pixeli* matte = manager->GetKeyedMap();
        GWorldPtr composite = node->GetCompositeOffscreen();
        ASSERT_TRUE(matte && composite);
        const int width = manager->GetImageSizeX(), height = manager->GetImageSizeY();
        Rect bounds {};
        GetPortBounds(composite, &bounds);
        // Matte and composite must match in size because one x, y pair indexes both below.
        ASSERT_EQ(bounds.right - bounds.left, width);
        ASSERT_EQ(bounds.bottom - bounds.top, height);
        // The sampling below stretches the whole photo over the whole map; a cropped picture would
        // be compared with the wrong places.
        ASSERT_NEAR(double(width) / height, double(kWidth) / kHeight, 0.01) << "the box shows the whole photo";
        PixMapHandle pixels = GetGWorldPixMap(composite);
        const auto* base = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pixels));
        std::size_t backing = 0, clear = 0, subject = 0, whole = 0;
        double darkening = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Maps the pixel's centre back to the photo. With a width of 180, x = 0 gives 0.5
                // * 2 = 1 and x = 179 gives 359; the min keeps the index inside the photo.
                const int px = std::min(kWidth - 1, int((x + 0.5) * kWidth / width));
                const int py = std::min(kHeight - 1, int((y + 0.5) * kHeight / height));
                // Matte rows are packed at exactly width entries, with 65535 as full alpha. An
                // alpha of 3276 therefore counts as clear and 3277 does not.
                const double alpha = matte[std::size_t(y) * std::size_t(width) + std::size_t(x)].a / 65535.0;
                // Unlike the matte, the pixmap is stepped by its row bytes, which may exceed width
                // * 4.
                const unsigned char* shown = base + std::ptrdiff_t(y) * GetPixRowBytes(pixels) + std::ptrdiff_t(x) * 4;
                switch (photos[n].At(px, py)) {
                case studiogreen::kBacking:
                    ++backing;
                    clear += alpha < 0.05;
                    // Takes the darkest of the three colour bytes, skipping byte 0, so a tint
                    // counts as well as grey: 255, 250, 252 adds 5.
                    darkening += 255 - std::min({ shown[1], shown[2], shown[3] });
                    break;
                case studiogreen::kSubject:
                    ++subject;
                    whole += alpha > 0.95;
                    break;
                default:
                    break;
                }
            }
        // Kept for a look: the page as the operator sees it.
        const std::string folder = std::string(VORL_BINARY_DIR) + "/keying-test-output";
        std::filesystem::create_directories(folder);
        // Saved ahead of the checks below, so a photo that fails them still leaves its picture.
        QDPortToQImage(reinterpret_cast<GrafPtr>(composite))
            .save(QString::fromStdString(folder + "/starter-key-first-show-" + std::to_string(n + 1) + ".png"));
        // These minimums keep the ratios below from dividing by zero or resting on a few pixels.
        // At 360 by 456 they demand more than 54720 backing and 20520 subject pixels.
        ASSERT_GT(backing, std::size_t(width) * height / 3);
        ASSERT_GT(subject, std::size_t(width) * height / 8);
        // The quality limits are expectations, so one poor green doesn't stop the remaining photos
        // from being measured.
        EXPECT_GE(double(clear) / double(backing), 0.95) << "backing pixels with alpha below 0.05";
        EXPECT_GE(double(whole) / double(subject), 0.99) << "subject pixels with alpha above 0.95";
        // The mean covers all backing pixels, including those that failed the clear limit.
        EXPECT_LT(darkening / double(backing), 3.0) << "levels the backing darkens the white page by";
    }
}

} // namespace
