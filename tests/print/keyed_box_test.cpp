// Keyed image boxes: a green-screen picture keyed over what the page shows
// under the box, the key it is keyed with, the keyer's and the resampler's
// failures, the chroma-key template's preview of one image, the key record
// written for jobs, and a golden keyed page.

#include "layout/TImageObject.h"

#include "layout/DropViewPlacing.h"
#include "layout/TBackColorObject.h"
#include "print/view/TPrintView.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeySettings.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/ShellKeyMgr.h"
#include "sittings/ImageProperties.h"

#include "base/CBufferStream_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "framework/Events.h"
#include "system/KeyedArchive.h"
#include "system/UserDefaults.h"

#include "chromakey/KeyingTestSupport.h"
#include "layout/QuietDropNode.h"
#include "print/PageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace keyingtest;

// The picture has the 3:2 shape of the test box, which is 300 x 200 pixels at 100 dpi, so it is
// drawn at exactly half size. The 500 x 400 page leaves 100 pixels free on each side of that box,
// where stray drawing shows up.
constexpr int kPictureW = 600, kPictureH = 400;
constexpr int kPageW = 500, kPageH = 400;

// The sitting: every file is the green-screen picture (opaque, as a photo
// file reads); none when `noPicture` is set.
class GreenScreenHandler : public imagelisttest::NamedImagesHandler {
public:
    // Builds a new world on each call, so whoever calls it has a world to dispose of. A null
    // answer plays the picture that cannot be read.
    GWorldPtr GetFullSizeImage() override
    {
        if (noPicture)
            return nullptr;
        greenscreen::Frame frame = greenscreen::MakeFrame(width, height);
        // The bytes are A, R, G, B per pixel. Rounding goes to the nearest multiple of 8: 43
        // becomes 40 and 44 becomes 48. From 252 upwards the result would be 256, which wraps to 0
        // in a byte, so it is held at 248.
        for (std::size_t i = 0; i < frame.argb.size(); i += 4) {
            frame.argb[i] = 0xFF;
            // Levels of 8 (no noise) keep the golden page small.
            for (std::size_t c = 1; quantized && c < 4; ++c)
                frame.argb[i + c] = static_cast<unsigned char>((frame.argb[i + c] + 4) / 8 * 8 > 255 ? 248 : (frame.argb[i + c] + 4) / 8 * 8);
        }
        return WorldFromBytes(frame.argb, width, height);
    }
    int width { kPictureW };
    int height { kPictureH };
    bool noPicture { false };
    bool quantized { false };
};

// A node with a key of its own, as the drop view's image node gives it.
class KeyNode : public layouttest::QuietDropNode {
public:
    TShellKeyMgr2* GetChromaKeyMgr() const override { return manager; }
    // The defocus of 9 and the shrink of 0.375 differ from the values the tests store as default
    // or set on the box, so a written record shows which source it was filled from.
    void GetDefocusValues(short* d, short* i, float* s) const override
    {
        *d = 9;
        *i = 1;
        *s = 0.375f;
    }
    tJunkMaskStructure GetExclusionMask(CPoint_AC*) const override
    {
        tJunkMaskStructure shape;
        shape.rect = CRect_AC(1, 2, 3, 4);
        shape.shape = kMaskShapeOval;
        return shape;
    }
    // Point i is (i, 100 + i), so a point written to the wrong place or with its coordinates
    // swapped is noticed. Point 3 is (3, 103).
    void GetJunkMaskPoints(CPoint_AC* out) const override
    {
        for (int i = 0; i < kKeyMaskPointCount; ++i)
            out[i] = CPoint_AC(short(i), short(100 + i));
    }
    TShellKeyMgr2* manager { nullptr };
};

// Compares values by their stored bytes, in the machine's own byte order. For a whole record this
// includes any padding.
std::vector<unsigned char> BytesOf(const void* p, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(b, b + n);
}

int Channel(UInt32 rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// Every channel of `a` within `tolerance` of `b` (RGB words).
bool Near(UInt32 a, UInt32 b, int tolerance)
{
    // The channels are compared one by one, so a good match in two cannot hide a bad third.
    // 0x305AB0 against 0x3050B0 differs by 10 in green: it passes at a tolerance of 12 and fails
    // at 8.
    for (int shift : { 16, 8, 0 })
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    return true;
}

// Fixture with a sitting of two files, a gradient page and one box. Tests draw the box into a
// fresh copy of the gradient and compare the result with the bytes kept in fBackground. The box
// and the registered worlds are freed in TearDown, which also puts back the shared state the tests
// change: the one-up preferences, the default key, the current handler and the current-image
// cache.
class KeyedBox : public KeyingTest {
protected:
    void SetUp() override
    {
        KeyingTest::SetUp();
        // Keyed as on a page of no canvas: the template's resolution is the
        // page's.
        SetCurrentCanvas(nullptr);
        vorltest::EnsureQtApplication();
        pagetest::UseGoldenPagePrefs();
        // Copied after UseGoldenPagePrefs and before the next change, so TearDown returns the
        // preferences to exactly this state.
        fSavedOneUp = *getMyNewOneUpPrefs();
        // No image properties unless a test asks for them.
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        ForgetDefaultKey();
        // From here until the scope is reset, code that asks for the current handler gets fSitting
        // and with it the green-screen picture.
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fSitting);
        const std::string folder = vorltest::TestRoot() + "/sitting";
        std::filesystem::create_directories(folder);
        for (const char* name : { "IMG_0001.JPG", "IMG_0002.JPG" }) {
            // The files hold just the two bytes that start a JPEG. They have to exist so that an
            // FSSpec can be made for them; their picture comes from GreenScreenHandler and is not
            // decoded from the file.
            vorltest::WriteFileBytes(folder + "/" + name, { 0xFF, 0xD8 });
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(folder + "/" + name, &file), noErr);
            fSitting.AddFileToList(file);
            fFiles.push_back(file);
        }
        // File numbers count from 1: number 2 is IMG_0002.JPG, as the preview test expects.
        fSitting.SetCurrentFile(1);
        fBackground = greenscreen::MakeBackground(kPageW, kPageH);
    }
    void TearDown() override
    {
        // Still null in a test that made no box, and deleting null does nothing.
        delete fBox;
        for (GWorldPtr w : fWorlds)
            myDisposeGWorld(w, false);
        // The cache is emptied so that the next test cannot draw a picture left from this sitting.
        DisposeCurrentImageGWorldPtr();
        fScope.reset();
        ForgetDefaultKey();
        *getMyNewOneUpPrefs() = fSavedOneUp;
        KeyingTest::TearDown();
    }

    static void ForgetDefaultKey()
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QStringLiteral("chromaKeySettings 5.0"));
        defaults.removeObjectForKey(QStringLiteral("chromaKeySettings"));
    }
    // Makes the default key from the same backing colour the picture generator uses, so the
    // backing is keyed out and the subject is left. Tests that need a key call this first, since
    // SetUp removes the default.
    static void StoreGreenDefault()
    {
        auto stored = std::make_unique<tChromaKeySettings>();
        stored->coefficients = GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB);
        writeDefaultChromaKeySettings(stored.get());
    }

    // Registers the world for disposal in TearDown and hands it back, so a test can create one
    // right inside a call. A world registered here must not be disposed of by the test as well.
    GWorldPtr Owned(GWorldPtr w)
    {
        fWorlds.push_back(w);
        return w;
    }
    // A new copy per call, so several draws in one test each start from the untouched gradient.
    GWorldPtr GradientPage() { return Owned(WorldFromBytes(fBackground, kPageW, kPageH)); }
    UInt32 Gradient(int x, int y) const
    {
        // Four bytes per pixel with alpha first: pixel (2, 1) starts at (1 * 500 + 2) * 4 = 2008,
        // and its red is byte 2009.
        const unsigned char* p = &fBackground[(std::size_t(y) * kPageW + std::size_t(x)) * 4];
        return UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
    }
    // The alpha byte is masked off, so that a draw which changes nothing but alpha does not count
    // as a changed pixel.
    static UInt32 RGB(GWorldPtr w, int x, int y) { return PixelAt(w, x, y) & 0xFFFFFF; }

    // Pixels outside `box` that differ from the gradient.
    long ChangedOutside(GWorldPtr page, CRect_AC box) const
    {
        // The right and bottom edges are exclusive. With the empty rectangle CRect_AC() all pixels
        // lie outside, which is how tests check that a page was not touched at all.
        long n = 0;
        for (int y = 0; y < kPageH; ++y)
            for (int x = 0; x < kPageW; ++x)
                if ((x < box.left || x >= box.right || y < box.top || y >= box.bottom) && RGB(page, x, y) != Gradient(x, y))
                    ++n;
        return n;
    }

    // A keyed 3 x 2 inch box at (1, 1) inch: at 100 dpi the picture at half
    // size in (100, 100, 400, 300).
    TImageObject* Box(bool keyed = true)
    {
        // Bounds are fixed-point values of 1/72 inch in the order left, top, right, bottom. The
        // right edge of 288 is 4 inches, or pixel 400 at 100 dpi. The old pointer is overwritten
        // without being freed, so a test that calls this in a loop deletes fBox first.
        fBox = TImageObject::New(CLongRect_AC(X2Fix(72), X2Fix(72), X2Fix(72 * 4), X2Fix(72 * 3)));
        fBox->SetConstants();
        fBox->fResizeMode = 1;
        fBox->fDoComposite = keyed;
        fBox->fImageFile = fFiles[0];
        return fBox;
    }
    GWorldPtr GreenPicture()
    {
        return Owned(fSitting.GetFullSizeImage());
    }

    // Page points of picture points at half size in the box.
    static int PageX(int pictureX) { return 100 + pictureX / 2; }
    // The box starts at pixel 100 and halves the picture, so picture point (560, 40) lands on page
    // point (380, 120).
    static int PageY(int pictureY) { return 100 + pictureY / 2; }

    void WriteJunkMask(const FSSpec& file, const char* rect)
    {
        // The stored form is a list of shapes, each an array of the shape's name and its rectangle
        // as a string. Here the list has one entry.
        ArchivedObject entry = ArchivedObject::Array(true);
        entry.append(ArchivedObject::String("rectangle"));
        entry.append(ArchivedObject::String(rect));
        ArchivedObject list = ArchivedObject::Array(true);
        list.append(entry);
        const QByteArray bytes = ArchiveMaskShapeList(list);
        FSSpec fileSpec = file;
        // The result is not checked here; if there is no resource fork to open, the assertion on
        // the reference number below stops the test.
        FSpCreateResFile(&fileSpec, MakeOSType("VORL"), MakeOSType("JPEG"), 0);
        const SInt16 ref = FSpOpenResFile(&fileSpec, fsRdWrPerm);
        ASSERT_GT(ref, 0);
        Handle h = nullptr;
        ASSERT_EQ(PtrToHand(bytes.constData(), &h, Size(bytes.size())), noErr);
        // From here the handle belongs to the open resource file, so it is not disposed of here.
        // Closing the file writes the resource out.
        AddResource(h, MakeOSType("Pref"), kJunkMaskResourceID, CStr255_AC("junk"));
        CloseResFile(ref);
    }

    GreenScreenHandler fSitting;
    std::vector<FSSpec> fFiles;
    std::vector<unsigned char> fBackground;
    TImageObject* fBox { nullptr };
    std::vector<GWorldPtr> fWorlds;

private:
    // Refers to fSitting, so TearDown resets it while the handler is still alive.
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    tNewOneUpPrefStruct fSavedOneUp {};
};

const CRect_AC kBoxAt100(100, 100, 400, 300);

TEST_F(KeyedBox, SubjectFromThePictureBackingFromThePage)
{
    StoreGreenDefault();
    TImageObject* box = Box();
    GWorldPtr page = GradientPage();
    GWorldPtr picture = GreenPicture();
    // A small world is put in the current-image cache just so that the test can see DoChromaKeying
    // empty it. Its size and content play no part.
    Rect cached { 0, 0, 8, 8 };
    SetCurrentImageGWorldPtr(myNewGWorld(&cached), 1, 0, 0);

    ASSERT_TRUE(box->DoChromaKeying(picture, page, CRect_AC(0, 0, kPictureW, kPictureH), kBoxAt100, 2));

    const greenscreen::Frame frame = greenscreen::MakeFrame(kPictureW, kPictureH);
    const UInt32 skin = UInt32(greenscreen::kSkin[0]) << 16 | UInt32(greenscreen::kSkin[1]) << 8 | greenscreen::kSkin[2];
    // The head lies within the subject, so the skin colour must survive keying and halving. The
    // tolerance leaves room for the rounding of both.
    EXPECT_TRUE(Near(RGB(page, PageX(frame.HeadX()), PageY(frame.HeadY())), skin, 12));
    for (const auto& backing : { CPoint_AC(40, 40), CPoint_AC(560, 40), CPoint_AC(40, 360) }) {
        const int x = PageX(backing.h), y = PageY(backing.v);
        EXPECT_TRUE(Near(RGB(page, x, y), Gradient(x, y), 12)) << x << "," << y << " " << std::hex << RGB(page, x, y);
    }
    EXPECT_EQ(ChangedOutside(page, kBoxAt100), 0);
    EXPECT_EQ(GetCurrentImageGWorldPtr(1, 0, 0), nullptr) << "the current-image cache is emptied";
    EXPECT_TRUE(fAlerts.Messages().empty());
}

// The key comes from the image file when it has one of its own; a junk mask
// of the file keeps the photograph inside it. Drawn by the page renderer's
// path for a box.
TEST_F(KeyedBox, ImageFileKeyAndJunkMaskWin)
{
    StoreGreenDefault();
    // Without this the properties saved in the image file would not be loaded, and the default key
    // would be used in all three cases.
    getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
    struct Case {
        const char* name;
        bool redKey;
        const char* junkRect;
        bool leftKept, rightKept; // backing at picture (40, 40) / (560, 40) stays green
    };
    // A key made for red leaves the green backing standing at both points, which proves that the
    // file's key replaced the stored default. The junk rectangle starts at (0, 0) and is 300 wide
    // and 400 high, so it covers picture x = 40 but not x = 560: the left point stays green and
    // the right one is keyed.
    const Case cases[] = {
        { "the default key", false, nullptr, false, false },
        { "the file's own key", true, nullptr, true, true },
        { "a junk mask over the left half", false, "{{0, 0}, {300, 400}}", true, false },
    };
    const UInt32 green = UInt32(greenscreen::kBackR) << 16 | UInt32(greenscreen::kBackG) << 8 | greenscreen::kBackB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = vorltest::TestRoot() + "/" + std::string(c.redKey ? "red" : c.junkRect ? "junk" : "plain") + ".jpg";
        vorltest::WriteFileBytes(path, { 0xFF, 0xD8 });
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(path, &file), noErr);
        if (c.redKey) {
            auto props = std::make_unique<tCKImageProperties>();
            props->imageProperties.croppingMode = 1;
            props->imageProperties.cropWhere = 1;
            props->coefficients = GreenKey(200, 30, 30);
            saveCKPropertiesToFile(file, props.get());
        }
        if (c.junkRect)
            WriteJunkMask(file, c.junkRect);
        // The case's file becomes the sitting's single, current file, and the cached picture is
        // dropped so that nothing from the previous case is drawn again.
        fSitting.ClearFileList();
        fSitting.AddFileToList(file);
        fSitting.SetCurrentFile(1);
        DisposeCurrentImageGWorldPtr();

        delete fBox;
        TImageObject* box = Box();
        GWorldPtr page = GradientPage();
        ASSERT_TRUE(box->SimpleDraw4Printing(page, 100, nullptr));
        const int lx = PageX(40), rx = PageX(560), y = PageY(40);
        // Comparing the result of Near with the flag checks both directions: green where it should
        // stay and no green where it should go.
        EXPECT_EQ(Near(RGB(page, lx, y), green, 16), c.leftKept) << std::hex << RGB(page, lx, y);
        EXPECT_EQ(Near(RGB(page, rx, y), green, 16), c.rightKept) << std::hex << RGB(page, rx, y);
        // Losing the green is not enough. Where the backing is keyed out, the page's own gradient
        // has to show.
        if (!c.leftKept) {
            EXPECT_TRUE(Near(RGB(page, lx, y), Gradient(lx, y), 12));
        }
        if (!c.rightKept) {
            EXPECT_TRUE(Near(RGB(page, rx, y), Gradient(rx, y), 12));
        }
        EXPECT_EQ(ChangedOutside(page, kBoxAt100), 0);
    }
}

TEST_F(KeyedBox, OptionKeepsThePictureAndItsResampledCopyForInspection)
{
    StoreGreenDefault();
    const std::string folder = vorltest::TestRoot() + "/TEST IMAGES";
    std::filesystem::create_directories(folder);
    FSSpec item {};
    ASSERT_EQ(PathToFSSpec(folder, &item), noErr);
    const FSSpec saved = gTestImagesFSSpec;
    // The folder's own directory ID with an empty name points at the folder itself and not at an
    // entry in its parent. The old value is put back at the end because the variable is global.
    gTestImagesFSSpec = FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), { 0 } };
    TImageObject* box = Box();
    // The pass without the option key has to come first. In the other order the files of the first
    // pass would still be there when their absence is checked.
    for (bool option : { false, true }) {
        InjectModifiers(option ? optionKey : 0);
        EXPECT_TRUE(box->DoChromaKeying(GreenPicture(), GradientPage(), CRect_AC(0, 0, kPictureW, kPictureH),
                                        kBoxAt100, 2));
        ClearInjectedModifiers();
        EXPECT_EQ(std::filesystem::exists(folder + "/TempFile5"), option);
        EXPECT_EQ(std::filesystem::exists(folder + "/TempFile6"), option);
    }
    gTestImagesFSSpec = saved;
}

TEST_F(KeyedBox, KeyerFailureDrawsTheUnkeyedPictureAFailedResampleNothing)
{
    StoreGreenDefault();
    TImageObject* box = Box();
    GWorldPtr picture = GreenPicture();

    GWorldPtr page = GradientPage();
    // Picture and page are made before allocations start to fail, so the failure hits the keying
    // call itself. It is switched off again before anything else is created.
    SetFailingAllocationsForTesting(1);
    // A keyer without memory still counts as drawn: the answer is true, an alert is shown and the
    // box holds the green picture.
    EXPECT_TRUE(box->DoChromaKeying(picture, page, CRect_AC(0, 0, kPictureW, kPictureH), kBoxAt100, 2));
    SetFailingAllocationsForTesting(0);
    EXPECT_TRUE(Shown("Not enough memory availabe to do Chroma Keying!"));
    const UInt32 green = UInt32(greenscreen::kBackR) << 16 | UInt32(greenscreen::kBackG) << 8 | greenscreen::kBackB;
    EXPECT_TRUE(Near(RGB(page, PageX(40), PageY(40)), green, 16)) << "the unkeyed picture";
    EXPECT_EQ(ChangedOutside(page, kBoxAt100), 0);

    GWorldPtr untouched = GradientPage();
    // The source rectangle starts at (700, 500), wholly outside the 600 x 400 picture, so there is
    // nothing to resample. This failure answers false and leaves the page as it was.
    EXPECT_FALSE(box->DoChromaKeying(picture, untouched, CRect_AC(700, 500, 900, 600), kBoxAt100, 2));
    EXPECT_EQ(ChangedOutside(untouched, CRect_AC()), 0) << "the page is unchanged";
}

TEST_F(KeyedBox, TemplatePreviewResults)
{
    struct Case {
        const char* name;
        short image;
        bool noPicture;
        short result;
    };
    // The two failures have codes of their own: -97 when no image is given and -98 when the image
    // exists but gives no picture. A drawn preview answers 1.
    const Case cases[] = {
        { "no image", -1, false, -97 },
        { "picture not read", 1, true, -98 },
        { "drawn", 2, false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fSitting.noPicture = c.noPicture;
        delete fBox;
        TImageObject* box = Box(false);
        GWorldPtr page = GradientPage();
        EXPECT_EQ(box->Draw4CKPreview(page, c.image, 100), c.result);
        // After a failure the empty rectangle makes the whole page count, so even a partly drawn
        // box would be found.
        EXPECT_EQ(ChangedOutside(page, c.result == 1 ? kBoxAt100 : CRect_AC()), 0);
        if (c.result == 1) {
            // Drawing the preview has side effects: the requested image becomes the sitting's
            // current file, and its name is stored in the box in place of IMG_0001.JPG.
            EXPECT_EQ(fSitting.GetCurrentFile(), 2);
            // The name carries its length in byte 0 and its text from byte 1; IMG_0002.JPG has 12
            // characters.
            EXPECT_EQ(box->fImageFile.name[0], 12);
            EXPECT_EQ(std::memcmp(box->fImageFile.name + 1, "IMG_0002.JPG", 12), 0);
            const UInt32 green = UInt32(greenscreen::kBackR) << 16 | UInt32(greenscreen::kBackG) << 8 | greenscreen::kBackB;
            EXPECT_TRUE(Near(RGB(page, PageX(40), PageY(40)), green, 16)) << "unkeyed";
        }
    }
}

TEST_F(KeyedBox, TemplatePreviewTakesTheImagesZoom)
{
    getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
    auto props = std::make_unique<tCKImageProperties>();
    props->imageProperties.zoom = 2;
    props->imageProperties.croppingMode = 1;
    props->imageProperties.cropWhere = 1;
    props->keySettings.zoomBoxFactor = 3;
    saveCKPropertiesToFile(fFiles[0], props.get());
    TImageObject* box = Box(false);
    // The scaling factor enters the result: the saved zoomBoxFactor of 3 is expected as 6 on this
    // box with a factor of 2.
    box->fScalingFactor = 2.0f;
    GWorldPtr page = GradientPage();
    EXPECT_EQ(box->Draw4CKPreview(page, 1, 100), 1);
    EXPECT_EQ(box->fInsetSteps, 12);
    EXPECT_EQ(box->fZoomBoxFactor, 6);
    // The key settings of the image are taken over even though the box itself is not keyed.
    EXPECT_TRUE(box->fHasOwnKeySettings);
}

TEST_F(KeyedBox, TemplatePreviewAtAFreeAngleShowsThePageInTheCorners)
{
    StoreGreenDefault();
    TImageObject* box = Box();
    box->fUseAnyAngle = 1;
    box->fAngle = 30;
    box->fAngleDirection = 2;
    GWorldPtr page = GradientPage();
    ASSERT_EQ(box->Draw4CKPreview(page, 1, 100), 1);
    // The points lie two or three pixels inside the box's edges. A picture turned by 30 degrees
    // does not reach them, so the page has to show there and not a fill colour left by the
    // turning.
    for (const auto& corner : { CPoint_AC(102, 102), CPoint_AC(397, 102), CPoint_AC(102, 297), CPoint_AC(397, 297) }) {
        const int x = corner.h, y = corner.v;
        EXPECT_TRUE(Near(RGB(page, x, y), Gradient(x, y), 12)) << x << "," << y << " " << std::hex << RGB(page, x, y);
    }
    EXPECT_EQ(ChangedOutside(page, kBoxAt100), 0);
}

// Runs WriteChromaKeySettings into a memory stream and copies the bytes out, because the stream's
// buffer is gone when the function returns.
std::vector<unsigned char> Written(TImageObject& object)
{
    CBufferStream_AC stream;
    object.WriteChromaKeySettings(&stream);
    const auto* b = reinterpret_cast<const unsigned char*>(stream.GetBuffer());
    return std::vector<unsigned char>(b, b + stream.GetSize());
}

TEST_F(KeyedBox, KeyRecordForJobs)
{
    TImageObject* box = Box();
    EXPECT_EQ(Written(*box), std::vector<unsigned char>(11444, 0)) << "no default: the empty key";

    auto stored = std::make_unique<tChromaKeySettings>();
    stored->coefficients = GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB);
    stored->defocus = 7;
    stored->inward = 1;
    stored->shrink = 0.25f;
    // A value deep in the record, so that the comparison does not rest on the leading coefficients
    // alone.
    stored->junkMasks[3].rect = CRect_AC(5, 6, 70, 80);
    writeDefaultChromaKeySettings(stored.get());
    EXPECT_EQ(Written(*box), BytesOf(stored.get(), sizeof *stored)) << "the stored default as it is";

    // A node's own settings of the object, at their places in the record.
    TShellKeyMgr2 manager;
    KeyNode node;
    node.manager = &manager;
    // The box now has two possible sources, its own fields and this node. fHasOwnKeySettings
    // decides between them, and the test takes both ways in turn.
    box->fNode = &node;
    box->fHasOwnKeySettings = true;
    box->fKeyCoefficients.center_g = 0.5f;
    box->fDefocus = 4;
    box->fInward = 1;
    box->fShrink = 0.75f;
    box->fExclusionMask.rect = CRect_AC(10, 20, 30, 40);
    box->fJunkMasks[2].rect = CRect_AC(1, 2, 3, 4);
    box->fExclusionPoints[0] = CPoint_AC(7, 8);
    box->fJunkMaskPoints[24] = CPoint_AC(9, 10);
    std::vector<unsigned char> own = Written(*box);
    ASSERT_EQ(own.size(), 11444u);
    // Compares the bytes at an offset with those of a value. The value's type sets the length,
    // hence the casts to SInt16 below. It captures own by reference, so it also works on the
    // second record written further down.
    auto at = [&](std::size_t offset, const auto& value) {
        return std::vector<unsigned char>(own.begin() + long(offset), own.begin() + long(offset + sizeof value))
            == BytesOf(&value, sizeof value);
    };
    EXPECT_TRUE(at(4, 0.5f));
    // The offsets follow from the sizes: the coefficients fill 10864 bytes, the exclusion mask 12,
    // defocus and inward 2 each and shrink 4, so the junk masks start at 10884.
    EXPECT_TRUE(at(10864, CRect_AC(10, 20, 30, 40)));
    EXPECT_TRUE(at(10876, SInt16(4)));
    EXPECT_TRUE(at(10878, SInt16(1)));
    EXPECT_TRUE(at(10880, 0.75f));
    // Four junk masks of 12 bytes reach from 10884 to 10932, followed by two arrays of 25 points
    // with 4 bytes each, at 10932 and 11032. Index 2 is the third mask, at 10908; point 24 is the
    // last of its array, at 11128.
    EXPECT_TRUE(at(10884 + 2 * 12, CRect_AC(1, 2, 3, 4)));
    EXPECT_TRUE(at(10932, CPoint_AC(7, 8)));
    EXPECT_TRUE(at(11032 + 24 * 4, CPoint_AC(9, 10)));
    // The points end at 11132, and the remaining 312 bytes up to 11444 are written as zeros.
    EXPECT_EQ(std::vector<unsigned char>(own.begin() + 11132, own.end()), std::vector<unsigned char>(312, 0));

    // Without settings of its own: the node's key, its points scaled.
    box->fHasOwnKeySettings = false;
    fixcoef key = GreenKey(10, 200, 10);
    manager.SetParameters(key);
    own = Written(*box);
    // The whole coefficient block now comes from the node's key manager, replacing the center_g of
    // 0.5 set on the box.
    EXPECT_EQ(std::vector<unsigned char>(own.begin(), own.begin() + 10864), BytesOf(&key, sizeof key));
    EXPECT_TRUE(at(10876, SInt16(9)));
    EXPECT_TRUE(at(10880, 0.375f));
    const short scale = fSitting.GetScalingFactor();
    // The node gives point 3 as (3, 103), and both coordinates are multiplied by the sitting's
    // scale. With a scale of 2 the record would hold (6, 206).
    EXPECT_TRUE(at(11032 + 3 * 4, CPoint_AC(short(3 * scale), short(103 * scale))));
    // The node is a local variable, while the box lives on until TearDown. The link has to be cut
    // so that deleting the box does not reach a node that is gone.
    box->fNode = nullptr;
}

// What the customer gets: a 4 x 6 inch keyed box at 300 dpi over the
// template's background, drawn by the page renderer.
TEST_F(KeyedBox, GoldenKeyedPortraitPage)
{
    StoreGreenDefault();
    // 1200 x 1800 pixels are 4 x 6 inches at 300 dpi, so the picture goes into the box one to one
    // and picture points need no scaling below.
    fSitting.width = 1200;
    fSitting.height = 1800;
    fSitting.quantized = true;
    TPrintView view;
    view.DoPostCreate(nullptr);
    view.fWidthInches = 5;
    view.fHeightInches = 7;
    TBackColorObject* back = TBackColorObject::New(CLongRect_AC(X2Fix(0), X2Fix(0), X2Fix(360), X2Fix(504)));
    back->SetConstants();
    back->fColor = CRGBColor_AC(0x3000, 0x5000, 0xB000);
    view.AddObject(back);
    // Added after the full-page colour and therefore drawn over it. It starts at 300 points, which
    // is row 1250 at 300 dpi, and so passes beneath the lower part of the box.
    TBackColorObject* band = TBackColorObject::New(CLongRect_AC(X2Fix(0), X2Fix(300), X2Fix(360), X2Fix(504)));
    band->SetConstants();
    band->fColor = CRGBColor_AC(0xE000, 0xB000, 0x4000);
    view.AddObject(band);
    TImageObject* box = TImageObject::New(CLongRect_AC(X2Fix(36), X2Fix(36), X2Fix(36 + 288), X2Fix(36 + 432)));
    box->SetConstants();
    box->fResizeMode = 1;
    box->fDoComposite = true;
    view.AddObject(box);
    templateInfo info;
    info.templateMode1 = 1;
    pagetest::Page page(view.Draw4Printing(300, 1, &info, nullptr, CRect_AC(), false));
    ASSERT_NE(page.world, nullptr);
    // 5 x 7 inches at 300 dpi.
    ASSERT_EQ(page.Width(), 1500);
    ASSERT_EQ(page.Height(), 2100);
    // The backing shows the background; the subject stays.
    EXPECT_TRUE(Near(page.At(150 + 40, 150 + 40), 0x3050B0u, 12)) << std::hex << page.At(190, 190);
    // The box starts half an inch in, at pixel 150, and ends at row 1950. Row 1290 is thus inside
    // both the box and the band, and the keyed backing must show the band's colour, 0xE000,
    // 0xB000, 0x4000 cut to 8 bits per channel.
    EXPECT_TRUE(Near(page.At(150 + 40, 1250 + 40), 0xE0B040u, 12)) << "the band under the box";
    const greenscreen::Frame frame = greenscreen::MakeFrame(1200, 1800);
    const UInt32 skin = UInt32(greenscreen::kSkin[0]) << 16 | UInt32(greenscreen::kSkin[1]) << 8 | greenscreen::kSkin[2];
    EXPECT_TRUE(Near(page.At(150 + frame.HeadX(), 150 + frame.HeadY()), skin, 12));
    pagetest::ExpectGolden(page, "keyed-box-4x6-300dpi", nullptr, 2);
}

} // namespace
