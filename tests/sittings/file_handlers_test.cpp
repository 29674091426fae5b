// The image-file handlers: which reader takes a file by its name, the sizes
// they read and store, EXIF orientation and the handler's rotation, blur and
// per-image colour, and the Kodak raw readers' order, scaling factor and
// click balance (through recording stand-ins).

#include "sittings/TAllFilesHandler.h"
#include "sittings/TGenericFileHandler.h"
#include "sittings/TNewAllFilesHandler.h"

#include "prefs/DatabasePrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "sittings/kodak/KodakRawReader.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CocoaContext.h"
#include "imaging/CGImageDrawing.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageFilter.h"
#include "imaging/Offscreen.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/ImageProperties.h"

#include "foundation/FileTestSupport.h"
#include "imaging/ImageFileTestSupport.h"
#include "imaging/WorldHelpers.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "files/FSRef.h"
#include "files/Files.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using imagefixtures::Bytes;

// ---- Worlds and their pixels --------------------------------------------------------------

struct WorldDisposer {
    // unique_ptr calls this for a non-null pointer alone, so a reader that gives no world leaves
    // an empty World, which the tests check with ASSERT_TRUE or EXPECT_FALSE.
    void operator()(OpaqueGrafPtr* world) const { myDisposeGWorld(world, false); }
};
using World = std::unique_ptr<OpaqueGrafPtr, WorldDisposer>;

// Every pixel of the world, row by row (none without a world).
std::vector<UInt32> PixelsOf(GWorldPtr world)
{
    if (!world)
        return {};
    return imagingtest::Pixels(world, imagefiletest::WorldWidth(world), imagefiletest::WorldHeight(world));
}

// Width goes first (h), height second (v): a 600 x 400 image gives CPoint_AC(600, 400). A Rect
// takes its sides the other way round.
CPoint_AC SizeOf(GWorldPtr world)
{
    return CPoint_AC(short(imagefiletest::WorldWidth(world)), short(imagefiletest::WorldHeight(world)));
}

bool IsRed(GWorldPtr world, int x, int y)
{
    using namespace imagefiletest;
    // JPEG is lossy, so a stored 255, 0, 0 does not come back exactly; the limits leave room for
    // that, while a blue pixel fails on both its red and its blue part.
    const UInt32 pixel = PixelAt(world, x, y);
    return Red(pixel) > 200 && Green(pixel) < 60 && Blue(pixel) < 60;
}

// What the image-library reader should give: `image` drawn into a new world
// of its size (the reference is taken over).
World DrawnIntoWorld(CGImageRef image)
{
    const CGRect rect { { 0, 0 }, { float(CGImageGetWidth(image)), float(CGImageGetHeight(image)) } };
    // A Rect is top, left, bottom, right, so the height stands before the width: a 300 x 200 image
    // gives { 0, 0, 200, 300 }.
    Rect bounds { 0, 0, short(rect.size.height), short(rect.size.width) };
    World world(myNewGWorld(&bounds));
    DrawCGImageToGWorld(image, world.get(), rect);
    return world;
}

// ---- Files ---------------------------------------------------------------------------------

std::string Folder()
{
    const std::string folder = vorltest::TestRoot() + "/handlers";
    // An existing folder is no error here, so the function can be called again for each path. The
    // tests share the folder, which is why they keep their file names apart where leftovers would
    // matter.
    fs::create_directories(folder);
    return folder;
}

FSSpec FileSpecAt(const std::string& path)
{
    FSSpec fileSpec {};
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns void. After a failure
    // the path is printed and the test runs on with the spec as it stands.
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

// The bytes are on disk before the spec is made. Name and bytes need not agree: several tests
// store a JPEG under a raw or TIFF name to show what the name alone decides.
FSSpec WriteImage(const std::string& name, const Bytes& bytes)
{
    const std::string path = Folder() + "/" + name;
    vorltest::WriteFileBytes(path, bytes);
    return FileSpecAt(path);
}

const Bytes& Photo() // 600 x 400
{
    // Encoded once, at the first call, and shared by the tests afterwards. The even sides halve
    // without rounding, to 300 x 200.
    static const Bytes jpeg = imagefixtures::MakeJPEG(600, 400);
    return jpeg;
}

// ---- The handler under test ------------------------------------------------------------

// An input handler of the station: both faces, as the hot-folder handler.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
public:
    StationHandler() = default;
    // Takes over the three readers. Their order is the order in which the handler asks them, as
    // the logs of the Kodak tests show; the default constructor leaves the choice of readers to
    // the base class.
    StationHandler(std::unique_ptr<TKodakRawReader> a, std::unique_ptr<TKodakRawReader> b,
                   std::unique_ptr<TKodakRawReader> c)
        : TAllFilesHandler(std::move(a), std::move(b), std::move(c))
    {
    }
    using TAllFilesHandler::IsValidFile;
};

// The preferences the readers consult, restored after each test; the
// handler is the current input handler meanwhile.
struct Handlers : ::testing::Test {
    void SetUp() override
    {
        // The copies are taken before anything is changed. The list must follow the order of the
        // fields of `saved`, as it fills them by position.
        saved = { *getMyInputPrefs(), *getMyPreviewPrefs(), *getMyAdvanced2Prefs(), *getMyNewOneUpPrefs(),
                  *getMyDatabasePrefs() };
        // The plain starting point: no stored thumbnails, no blur, no colour adjustment. A test
        // then turns on just what it is about, and reads made before that serve as its reference.
        getMyInputPrefs()->useThumbNails = 0;
        getMyPreviewPrefs()->thumbnailSize = 1;
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        // The correction values are globals such as myBrightness, so a value set by an earlier
        // test would otherwise colour the images of this one.
        ResetColorCorrectionValues();
        // The image-library reader stores the file size in the current input handler, so one has
        // to be set before any read whose size is checked.
        setCurrentInputHandler(&handler);
    }
    void TearDown() override
    {
        // The handler is a member of the fixture and is destroyed after TearDown, so the global
        // pointer has to be cleared here. This also covers KodakHandlers, which puts its own
        // handler in the same place.
        setCurrentInputHandler(nullptr);
        *getMyInputPrefs() = saved.input;
        *getMyPreviewPrefs() = saved.preview;
        *getMyAdvanced2Prefs() = saved.advanced2;
        *getMyNewOneUpPrefs() = saved.oneUp;
        *getMyDatabasePrefs() = saved.database;
        ResetColorCorrectionValues();
    }
    bool Accepts(const FSSpec& fileSpec)
    {
        // The question goes through a TFile, which is what IsValidFile takes. It is put to
        // `handler` without making the file current, so asking and reading stay separate steps.
        TFile file;
        EXPECT_EQ(file.Specify(fileSpec), noErr);
        return handler.IsValidFile(&file);
    }

    // SetUp fills this with one braced list, so a field added or moved here needs the same change
    // there, and a line in TearDown to put it back.
    struct {
        tInputPrefs input;
        tPreviewPrefStruct preview;
        tAdvanced2Prefs advanced2;
        tNewOneUpPrefStruct oneUp;
        tDatabasePrefs database;
    } saved;
    // gtest builds a new fixture for each test, so a test starts with a fresh handler: no current
    // file, size or rotation is carried over from the test before.
    StationHandler handler;
};

// These three take ownership of the world the handler returns, so it is disposed of at the end of
// the scope. They work through the base class and so serve both `handler` and the Kodak handler.
World Thumbnail(TVORLFileHandler& h) { return World(h.GetThumbnailImage()); }
World Preview(TVORLFileHandler& h) { return World(h.GetPreviewImage()); }
World FullSize(TVORLFileHandler& h) { return World(h.GetFullSizeImage()); }

// ---- Choice by name ---------------------------------------------------------------------

TEST_F(Handlers, JPEGNamesAreReadByTheImageLibraryReader)
{
    // Two spellings and two cases of the extension: both must be accepted and both must go to the
    // same reader.
    for (const char* name : { "IMG_0001.jpg", "IMG_0001.JPEG" }) {
        SCOPED_TRACE(name);
        const FSSpec fileSpec = WriteImage(name, Photo());
        EXPECT_TRUE(Accepts(fileSpec));
        handler.SetCurrentFile(fileSpec);

        // The generic reader stores the size of every file it reads in
        // itself; it stays untouched.
        handler.GetGenericHandler()->SetFileSize(CPoint_AC());
        World thumbnail = Thumbnail(handler);
        ASSERT_TRUE(thumbnail);
        // The long side becomes 160 and the short side follows: 400 * 160 / 600 = 106.67, rounded
        // to 107.
        EXPECT_EQ(SizeOf(thumbnail.get()), CPoint_AC(160, 107));
        World preview = Preview(handler);
        ASSERT_TRUE(preview);
        // A preview has half the sides of the file. The stored size is still that of the file, 600
        // x 400, and the factor 2 leads from preview to file: 300 * 2 = 600.
        EXPECT_EQ(SizeOf(preview.get()), CPoint_AC(300, 200));
        EXPECT_EQ(handler.GetFileSize(), CPoint_AC(600, 400));
        EXPECT_EQ(handler.GetScalingFactor(), 2);
        // Cleared so that the 600 x 400 found below must come from the full-size read and cannot
        // be left over from the preview.
        handler.SetFileSize(CPoint_AC());
        World full = FullSize(handler);
        ASSERT_TRUE(full);
        EXPECT_EQ(SizeOf(full.get()), CPoint_AC(600, 400));
        EXPECT_EQ(handler.GetFileSize(), CPoint_AC(600, 400)); // stored by the image-library reader only
        EXPECT_EQ(handler.GetGenericHandler()->GetFileSize(), CPoint_AC());
    }
}

TEST_F(Handlers, OtherImagesAreRefusedButTheGenericReaderReadsThemWhenCurrent)
{
    const FSSpec png = WriteImage("IMG_0001.png", imagefixtures::MakePNG(90, 60, imagefixtures::PNGKind::kRGB));
    EXPECT_FALSE(Accepts(png));
    // SetCurrentFile does not ask IsValidFile: a file whose name was refused can still be made
    // current, and is then read.
    handler.SetCurrentFile(png);
    World preview = Preview(handler);
    ASSERT_TRUE(preview);
    EXPECT_EQ(SizeOf(preview.get()), CPoint_AC(45, 30));
    EXPECT_EQ(handler.GetGenericHandler()->GetFileSize(), CPoint_AC(90, 60));
    World full = FullSize(handler);
    ASSERT_TRUE(full);
    EXPECT_EQ(SizeOf(full.get()), CPoint_AC(90, 60));

    // Names are refused by their extension alone, whatever the bytes.
    for (const char* name : { "a.b", "photo.jp", "photo.tifx", "photo" })
        EXPECT_FALSE(Accepts(WriteImage(name, Photo()))) << name;
    for (const char* name : { "abc.jpg", "x.Tiff", "raw.cr2", "raw.NEF", "b.psd" })
        EXPECT_TRUE(Accepts(WriteImage(name, Photo()))) << name;
}

TEST_F(Handlers, TheCameraFaceFilterOfTheCurrentHandlerIsAskedForEveryInputType)
{
    // Hidden files are refused by the filter, not by the name.
    EXPECT_FALSE(Accepts(WriteImage(".IMG_0002.jpg", Photo())));

    // A school sitting with an input type that has no tethered camera (the
    // application's camera-handler accessor answers null for it): the
    // filter still runs, on the handler's own camera face.
    getMyDatabasePrefs()->useExactMatch = 0;
    // With a sitting started for student 12, the filter goes by the start of the name:
    // "12_0001.jpg" passes and "13_0001.jpg" does not.
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    getMyInputPrefs()->alwaysShowAllCustomers = 0;
    handler.SetCurrentStudent(CStr255_AC("12"));
    handler.SetStartSitting(true);
    // The answers must be the same for all of these input types, which shows that the filter does
    // not depend on a camera being there for the type.
    for (short input : { 1, 4, 8, 9, 11, 12, 13, 16, 2 }) {
        getMyInputPrefs()->input = input;
        EXPECT_TRUE(Accepts(WriteImage("12_0001.jpg", Photo()))) << input;
        EXPECT_FALSE(Accepts(WriteImage("13_0001.jpg", Photo()))) << input;
    }
    handler.SetStartSitting(false);
}

// ---- Sizes -----------------------------------------------------------------------------------

TEST_F(Handlers, SizesReadAndStoredFromOtherProgramsFiles)
{
    // The image-library reader stores the size in the current input
    // handler, the generic reader in itself (and in the current image).
    struct Case {
        const char* fixture;
        CPoint_AC full, preview;
        // Tells where to look for the stored size: in the generic reader if true, in the current
        // input handler if false.
        bool generic;
    };
    // The previews are again half of the files: 20 x 20 gives 10 x 10, and 500 x 662 gives 250 x
    // 331.
    for (const Case& c : { Case { "psd/buttons.psd", { 20, 20 }, { 10, 10 }, false },
                           Case { "pict/qt_jpeg.pict", { 500, 662 }, { 250, 331 }, true } }) {
        SCOPED_TRACE(c.fixture);
        handler.SetCurrentFile(FileSpecAt(vorltest::SharedFixture(c.fixture)));
        World full = FullSize(handler);
        ASSERT_TRUE(full);
        EXPECT_EQ(SizeOf(full.get()), c.full);
        // Size and factor are put back to other values after the full-size read, so that what is
        // checked at the end was stored by the preview read.
        handler.SetFileSize(CPoint_AC());
        handler.SetScalingFactor(1);
        World preview = Preview(handler);
        ASSERT_TRUE(preview);
        EXPECT_EQ(SizeOf(preview.get()), c.preview);
        EXPECT_EQ(c.generic ? handler.GetGenericHandler()->GetFileSize() : handler.GetFileSize(), c.full);
        EXPECT_EQ(handler.GetScalingFactor(), 2);
    }
}

TEST_F(Handlers, GenericThumbnailsTouchTheResourceForkOnlyWhenStoredThumbnailsAreWanted)
{
    struct Case {
        SInt16 useThumbNails, thumbnailSize;
        bool sidecar;
    };
    int n = 0;
    // Stored thumbnails are wanted in the first case alone; each of the other two differs from it
    // in one setting, and that is enough to leave the resource fork untouched.
    for (const Case& c : { Case { 1, 1, true }, Case { 0, 1, false }, Case { 1, 3, false } }) {
        SCOPED_TRACE(n);
        // A new name for each case, since a sidecar written in the first case would otherwise
        // still be there when a later case checks that there is none.
        const std::string name = "IMG_000" + std::to_string(++n) + ".png";
        const FSSpec png = WriteImage(name, imagefixtures::MakePNG(400, 300, imagefixtures::PNGKind::kRGB));
        getMyInputPrefs()->useThumbNails = c.useThumbNails;
        getMyPreviewPrefs()->thumbnailSize = c.thumbnailSize;
        handler.SetCurrentFile(png);
        World thumbnail = Thumbnail(handler);
        ASSERT_TRUE(thumbnail);
        // The sidecar file is where the resource fork ends up on disk, so its existence shows
        // whether the fork was touched. In the sidecar case no size is expected in the handler;
        // that case runs first, while the handler has not yet stored one.
        EXPECT_EQ(fs::exists(SidecarPathFor(Folder() + "/" + name)), c.sidecar);
        // A reduced read stores the file's size, which the handler copies.
        EXPECT_EQ(handler.GetFileSize(), c.sidecar ? CPoint_AC() : CPoint_AC(400, 300));
    }
}

// ---- Orientation and rotation ---------------------------------------------------------

TEST_F(Handlers, OnlyOrientationThreeIsTurnedByTheReaderTheRotationTurnsEveryImage)
{
    imagefixtures::JPEGOptions options;
    // One red quarter, top left, on a blue image. Where the red ends up tells how the image was
    // turned, which the size alone cannot: a half turn keeps the size.
    options.pixel = [](int x, int y, unsigned char rgb[3]) {
        const bool topLeft = x < 64 && y < 48;
        rgb[0] = topLeft ? 255 : 0;
        rgb[1] = 0;
        rgb[2] = topLeft ? 0 : 255;
    };
    const Bytes stored = imagefixtures::MakeJPEG(128, 96, options);
    // Clockwise from the top left, so a turn by 90 degrees moves the red on by one corner.
    enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };
    struct Case {
        int orientation;
        float rotation;
        CPoint_AC size;
        Corner red;
    };
    int n = 0;
    // Orientation 3 moves the red to the bottom right. 6 and 8 leave size and red where they were
    // stored. The handler's rotation is clockwise: 90 swaps the sides to 48 x 64 and takes the red
    // to the top right, 180 to the bottom right, 270 to the bottom left.
    for (const Case& c : { Case { 3, 0, { 64, 48 }, kBottomRight }, Case { 6, 0, { 64, 48 }, kTopLeft },
                           Case { 8, 0, { 64, 48 }, kTopLeft }, Case { 6, 90, { 48, 64 }, kTopRight },
                           Case { 1, 180, { 64, 48 }, kBottomRight }, Case { 1, 270, { 48, 64 }, kBottomLeft } }) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.rotation);
        imagefixtures::ExifOptions exif;
        exif.orientation = c.orientation;
        handler.SetCurrentFile(WriteImage("turn" + std::to_string(++n) + ".jpg", imagefixtures::WithExif(stored, exif)));
        // Set in every pass, 0 included, because the cases share one handler and its angle.
        handler.SetRotationFloat(c.rotation);
        World preview = Preview(handler);
        ASSERT_TRUE(preview);
        // An ASSERT, because the sample points below are worked out from the expected size and
        // would mean nothing in a world of another size.
        ASSERT_EQ(SizeOf(preview.get()), c.size);
        GWorldPtr world = preview.get();
        // The middles of the four quarters, well away from the edge where JPEG blends red into
        // blue. For 64 x 48 they are x 16 and 48, y 12 and 36. Checking all four makes sure that
        // exactly one is red.
        const int left = c.size.h / 4, right = 3 * c.size.h / 4, top = c.size.v / 4, bottom = 3 * c.size.v / 4;
        EXPECT_EQ(IsRed(world, left, top), c.red == kTopLeft);
        EXPECT_EQ(IsRed(world, right, top), c.red == kTopRight);
        EXPECT_EQ(IsRed(world, right, bottom), c.red == kBottomRight);
        EXPECT_EQ(IsRed(world, left, bottom), c.red == kBottomLeft);
    }
}

// Every byte of the preview world, padding included, is the half-size image
// drawn over a new white world as the drawing functions draw it: upright,
// or half-turned for orientation 3.
TEST_F(Handlers, PreviewsHoldTheHalfSizeImageDrawnOverAWhiteWorldByteForByte)
{
    auto bytesOf = [](GWorldPtr world) {
        PixMapHandle pixMap = GetGWorldPixMap(world);
        const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixMap));
        // Rows are counted with their full row bytes and not with width times pixel size, so the
        // padding at the end of a row is compared as well.
        return std::vector<UInt8>(base, base + std::size_t(GetPixRowBytes(pixMap)) * std::size_t(SizeOf(world).v));
    };
    imagefixtures::JPEGOptions options;
    // Noise gives the image detail all over, so an image that is shifted, turned or scaled in
    // another way does not match by chance.
    options.noise = 30;
    const Bytes stored = imagefixtures::MakeJPEG(122, 90, options); // 61 pixels a row: padded rows
    for (const int orientation : { 1, 3 }) {
        SCOPED_TRACE(orientation);
        imagefixtures::ExifOptions exif;
        exif.orientation = orientation;
        const FSSpec fileSpec = WriteImage("IMG_" + std::to_string(orientation) + "0.jpg", imagefixtures::WithExif(stored, exif));
        handler.SetCurrentFile(fileSpec);
        World preview = Preview(handler);
        ASSERT_TRUE(preview);

        FSRef ref {};
        ASSERT_EQ(FSpMakeFSRef(&fileSpec, &ref), noErr);
        CocoaContext pool;
        // The reference is read past the handler, with CImageFile itself; the arguments 1, 1 give
        // the half-size image, here 61 x 45 from 122 x 90.
        CImageFile half(&ref, 1, 1);
        const CGRect rect = half.GetImageRect();
        Rect bounds { 0, 0, short(rect.size.height), short(rect.size.width) };
        World expected(myNewGWorld(&bounds));
        // CImageFile does not turn the image by itself here, so the half turn for orientation 3
        // has to come from the drawing function.
        if (orientation == 3)
            DrawCGImageToGWorldFlip(half.GetCurrentCGImage(), expected.get(), rect);
        else
            DrawCGImageToGWorld(half.GetCurrentCGImage(), expected.get(), rect);
        EXPECT_EQ(SizeOf(preview.get()), CPoint_AC(61, 45));
        EXPECT_EQ(bytesOf(preview.get()), bytesOf(expected.get()));
    }
}

// ---- Blur and per-image colour ------------------------------------------------------------

TEST_F(Handlers, PreviewsAreBlurredWithHalfTheRadiusOfTheFullSizeImage)
{
    imagefixtures::JPEGOptions options;
    // Blurring an even area changes nothing, so the image needs noise for the last check of this
    // test to mean anything.
    options.noise = 40;
    const FSSpec fileSpec = WriteImage("IMG_0007.jpg", imagefixtures::MakeJPEG(160, 120, options));
    FSRef ref {};
    ASSERT_EQ(FSpMakeFSRef(&fileSpec, &ref), noErr);
    handler.SetCurrentFile(fileSpec);
    // Read while blur is still off. The temporary World lives to the end of the statement, so
    // PixelsOf has copied the pixels before it is disposed of.
    const std::vector<UInt32> plainPreview = PixelsOf(Preview(handler).get());

    getMyAdvanced2Prefs()->enableBlur = 1;
    // The radius is meant for the full-size image. A preview has half the sides, so 8 becomes 4
    // there and the blur looks the same in proportion.
    getMyAdvanced2Prefs()->blurRadius = 8;
    const std::vector<UInt32> preview = PixelsOf(Preview(handler).get());
    const std::vector<UInt32> full = PixelsOf(FullSize(handler).get());

    CocoaContext pool;
    CImageFile half(&ref, 1, 1);
    CImageFile whole(&ref);
    EXPECT_EQ(preview, PixelsOf(DrawnIntoWorld(blurMyImage(half.GetCurrentCGImage(), 4)).get()));
    EXPECT_EQ(full, PixelsOf(DrawnIntoWorld(blurMyImage(whole.GetCurrentCGImage(), 8)).get()));
    // Without this, a blur that does nothing would satisfy both comparisons above.
    EXPECT_NE(preview, plainPreview);
}

TEST_F(Handlers, PreviewsTakeTheImagesOwnColourRecord)
{
    const FSSpec fileSpec = WriteImage("IMG_0008.jpg", Photo());
    FSRef ref {};
    ASSERT_EQ(FSpMakeFSRef(&fileSpec, &ref), noErr);
    handler.SetCurrentFile(fileSpec);
    const std::vector<UInt32> plain = PixelsOf(Preview(handler).get());

    getMyNewOneUpPrefs()->enableNewColorAdjust = 1;
    // The record starts from the defaults, so brightness is the one value that differs from an
    // unadjusted image.
    myCocoaImageColorAdjustInfo record;
    SetDefaultForMyCocoaImageColorAdjust(&record);
    record.brightness = 0.2f;
    saveColorAdjustToFile(fileSpec, &record);
    // The globals are cleared after the record is saved, so the brightness found after the read
    // can only have come from the file's record.
    ResetColorCorrectionValues();
    const std::vector<UInt32> preview = PixelsOf(Preview(handler).get());
    // Compared with 0.2f and not 0.2: the value went through a float, which holds about
    // 0.200000003.
    EXPECT_DOUBLE_EQ(myBrightness, 0.2f);

    // The colour-corrected read with the record's values.
    CocoaContext pool;
    ResetColorCorrectionValues();
    myBrightness = 0.2f;
    CImageFile half(&ref, 1, 1);
    EXPECT_EQ(preview, PixelsOf(DrawnIntoWorld(half.GetCurrentCGImageWithColorCorrection()).get()));
    EXPECT_NE(preview, plain);
}

// ---- Kodak raw files -------------------------------------------------------------------------

// A Kodak library stand-in that records what it is asked.
class RecordingKodak : public TKodakRawReader {
public:
    // The base class keeps the name and GetLibraryName gives it back to start each log line. The
    // three readers share one log, so it also shows the order of calls across libraries.
    RecordingKodak(const char* name, std::vector<std::string>& log)
        : TKodakRawReader(name)
        , fLog(log)
    {
    }
    // The tests see resolution 1 for a preview and 0 for a full-size image. A width of 0 stands
    // for a library that gives no image; otherwise a blank world of the set size is returned,
    // owned by the caller.
    GWorldPtr GetImage(FSSpec*, unsigned short resolution, bool&) override
    {
        fLog.push_back(std::string(GetLibraryName()) + " image " + std::to_string(resolution));
        if (!width)
            return nullptr;
        Rect bounds { 0, 0, height, width };
        return myNewGWorld(&bounds);
    }
    // The angle is recorded, cut to whole degrees, and not applied: GetImage goes on giving
    // unturned worlds.
    void SetRotation(float degrees) override
    {
        fLog.push_back(std::string(GetLibraryName()) + " rotation " + std::to_string(int(degrees)));
    }
    OSErr CanHandleFile(const FSSpec&) override
    {
        fLog.push_back(std::string(GetLibraryName()) + " can handle");
        return canHandle;
    }
    long DoNewClickBalance(const FSSpec&) override
    {
        fLog.push_back(std::string(GetLibraryName()) + " balance");
        return balance;
    }

    // As they stand, these make a library that is not there: no image, and "not found" when asked
    // about a file. A test changes the fields of the readers it wants to answer.
    short width { 0 }, height { 0 };
    OSErr canHandle { kKodakLibraryNotFound };
    long balance { long(MakeOSType("done")) };

private:
    std::vector<std::string>& fLog;
};

struct KodakHandlers : Handlers {
    void SetUp() override
    {
        Handlers::SetUp();
        auto a = std::make_unique<RecordingKodak>("3", log);
        auto b = std::make_unique<RecordingKodak>("back", log);
        auto c = std::make_unique<RecordingKodak>("4", log);
        // The plain pointers have to be taken before the moves below empty the unique_ptrs. They
        // stay good as long as `kodak` holds the readers.
        pro3 = a.get();
        back = b.get();
        pro4 = c.get();
        kodak = std::make_unique<StationHandler>(std::move(a), std::move(b), std::move(c));
        setCurrentInputHandler(kodak.get());
        // A raw file whose bytes an importer can read.
        kodak->SetCurrentFile(WriteImage("scan.DCR", Photo()));
    }
    // Declared before `kodak` and so destroyed after it: the readers inside keep a reference to
    // this log.
    std::vector<std::string> log;
    RecordingKodak* pro3 { nullptr };
    RecordingKodak* back { nullptr };
    RecordingKodak* pro4 { nullptr };
    std::unique_ptr<StationHandler> kodak;
};

TEST_F(KodakHandlers, PreviewAndFullSizeComeFromTheFirstLibraryThatAnswers)
{
    // "3" keeps its width of 0 and so gives nothing, "back" answers, and the 10 x 10 of "4" would
    // show up in the size if it were asked too.
    back->width = 1000;
    back->height = 667;
    pro4->width = 10;
    pro4->height = 10;
    kodak->SetFileSize(CPoint_AC(3000, 2000));
    World preview = Preview(*kodak);
    ASSERT_TRUE(preview);
    EXPECT_EQ(SizeOf(preview.get()), CPoint_AC(1000, 667));
    EXPECT_EQ(kodak->GetScalingFactor(), 3);
    EXPECT_EQ(log, (std::vector<std::string> { "3 image 1", "back image 1" }));

    log.clear();
    kodak->SetRotationFloat(90);
    World full = FullSize(*kodak);
    ASSERT_TRUE(full);
    EXPECT_EQ(SizeOf(full.get()), CPoint_AC(667, 1000));
    EXPECT_EQ(log, (std::vector<std::string> { "3 rotation 90", "back rotation 90", "4 rotation 90", "3 image 0",
                                               "back image 0" }));

    // The thumbnail comes from the generic reader alone.
    log.clear();
    World thumbnail = Thumbnail(*kodak);
    EXPECT_TRUE(thumbnail);
    EXPECT_TRUE(log.empty());

    // No library answers: nothing, and the generic reader is not asked.
    back->width = pro4->width = 0;
    EXPECT_FALSE(Preview(*kodak));
    EXPECT_FALSE(FullSize(*kodak));
}

TEST_F(KodakHandlers, ColourBalanceRunsInTheFirstLibraryThatReadsTheFile)
{
    const long done = long(MakeOSType("done")), canc = long(MakeOSType("canc")), unkn = long(MakeOSType("unkn"));
    struct Case {
        // In the order in which the libraries are asked: "3", "back", "4".
        OSErr answers[3];
        long result;
        std::vector<std::string> calls;
        bool writeProtected;
    };
    // An answer of 0 means the library reads the file, and it then does the balance. -54 ends the
    // search with "canc" and the alert, even if a later library would answer 0. The other errors
    // pass the question on, and when no library is left the result is "unkn".
    const Case cases[] = {
        { { kKodakLibraryNotFound, 0, 0 }, done, { "3 can handle", "back can handle", "back balance" }, false },
        { { 0, 0, 0 }, done, { "3 can handle", "3 balance" }, false },
        { { -54, 0, 0 }, canc, { "3 can handle" }, true },
        { { -1, -54, 0 }, canc, { "3 can handle", "back can handle" }, true },
        { { -1, kKodakLibraryNotFound, -1 }, unkn, { "3 can handle", "back can handle", "4 can handle" }, false },
    };
    for (const Case& c : cases) {
        // The last call names the case in a failure message, so a case needs at least one call in
        // its list.
        SCOPED_TRACE(c.calls.back());
        // A new presenter for each case, so the messages compared below are those of this case
        // alone.
        vorltest::RecordingAlertPresenter presenter;
        pro3->canHandle = c.answers[0];
        back->canHandle = c.answers[1];
        pro4->canHandle = c.answers[2];
        log.clear();
        EXPECT_EQ(kodak->DoColorBalance(), c.result);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(filetest::Messages(presenter),
            c.writeProtected ? std::vector<std::string> { "File is write protected!" } : std::vector<std::string> {});
    }

    // Only raw files are balanced.
    log.clear();
    kodak->SetCurrentFile(WriteImage("IMG_0009.jpg", Photo()));
    EXPECT_EQ(kodak->DoColorBalance(), unkn);
    EXPECT_TRUE(log.empty());
}

TEST_F(Handlers, WithoutTheKodakLibrariesRawFilesGiveNothing)
{
    // The default handler finds no Kodak library here. The bytes are a JPEG that could be read, so
    // the empty results show that a raw name does not fall back on the generic reader.
    handler.SetCurrentFile(WriteImage("scan.dcr", Photo()));
    EXPECT_FALSE(Preview(handler));
    EXPECT_FALSE(FullSize(handler));
    EXPECT_EQ(handler.DoColorBalance(), long(MakeOSType("unkn")));
}

} // namespace
