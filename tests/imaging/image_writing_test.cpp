// Writing worlds to image files: the own TIFF and raw writers byte for byte,
// every save-as type read back through the importer with its Finder type,
// creator and resolution, the JPEG quality tables, unique names, and writes
// that fail.

#include "imaging/ImageFileWriting.h"

#include "imaging/ImageFileTestSupport.h"
#include "imaging/WorldHelpers.h"
#include "support/FailingSync.h"
#include "support/FileDialogResponder.h"
#include "support/RecordingAlertPresenter.h"

#include "base/MacException_AC.h"
#include "files/FinderInfo.h"
#include "foundation/FileIdentity.h"
#include "imageio/ImageCodecs.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/OutputPrefs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>
#include <unistd.h>

using namespace imagingtest;

namespace {

using Bytes = std::vector<unsigned char>;

// Works in a real folder below the test root and addresses it in two ways: the writers under test
// get an FSSpec from FileSpecOf, while the checks read the same file by its path from Path. SetUp
// has to run first, because FileSpecOf builds on the volume and directory numbers it finds. The
// canvas is shared state: it is registered as the current one for the length of a test, and
// writers that take no resolution argument get their 300 dpi from it.
class ImageWritingTest : public ::testing::Test {
protected:
    // The folder must exist before its path is turned into an FSSpec, since the directory number
    // is looked up from the real folder. The canvas is registered last, with its dpi already set.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fFolderPath = vorltest::TestRoot() + "/written";
        std::filesystem::create_directory(fFolderPath);
        const FSSpec folder = NSStringFilePathToFSSpec(QString::fromStdString(fFolderPath));
        fVRefNum = folder.vRefNum;
        fDirID = GetFolderDirID(folder);
        fCanvas.templateInfo.dpi = 300;
        SetCurrentCanvas(&fCanvas);
    }
    // The current canvas is held as a pointer to a member of this fixture, so it is cleared before
    // the fixture goes away; otherwise later code would reach a dead object.
    void TearDown() override { SetCurrentCanvas(nullptr); }

    // Gives a spec for a file that may not exist yet. FSMakeFSSpec answers fnfErr for a new name
    // in an existing folder and still fills in the spec, so that result counts as success here.
    // Any other error is recorded as a failure, but the test goes on.
    CFSSpec_AC FileSpecOf(const std::string& name) const
    {
        FSSpec fileSpec {};
        const OSErr err = FSMakeFSSpec(fVRefNum, fDirID, CStr255_AC(name.c_str()), &fileSpec);
        EXPECT_TRUE(err == noErr || err == fnfErr) << err;
        return CFSSpec_AC(fileSpec);
    }
    std::string Path(const std::string& name) const { return fFolderPath + "/" + name; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fFolderPath))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives entries in no fixed order, so they are sorted to let a test
        // compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string fFolderPath;
    SInt16 fVRefNum { 0 };
    SInt32 fDirID { 0 };
    // Must outlive its registration as the current canvas, which is why it is a member and not a
    // local of SetUp.
    tNewCanvasSizesVersion14 fCanvas {};
    vorltest::RecordingAlertPresenter fAlerts;
};

// A protected world with a smooth picture (JPEG keeps it well) and an alpha
// that changes from pixel to pixel.
GWorldPtr SmoothWorld(int width, int height)
{
    // A Rect is top, left, bottom, right, so height comes before width. Both are narrowed to 16
    // bits, which limits a test picture to 32767 a side.
    Rect bounds { 0, 0, SInt16(height), SInt16(width) };
    GWorldPtr world = myNewGWorld(&bounds);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(world, x, y,
                UInt32((x * 3 + y) & 0xFF) << 24 | UInt32(x * 255 / width) << 16 | UInt32(y * 255 / height) << 8
                    | UInt32((x + y) * 255 / (width + height)));
    // The caller owns the world; the tests hand it to a WorldRef. As a worked pixel, (5, 7) of a
    // 640 x 480 world has alpha 5 * 3 + 7 = 22, red 5 * 255 / 640 = 1, green 7 * 255 / 480 = 3 and
    // blue 12 * 255 / 1120 = 2, so the word is 0x16010302.
    return world;
}

// Lets a unique_ptr own a world, so that it is disposed of even when an ASSERT leaves the test
// early. unique_ptr does not call the deleter for null, so a failed read can be held in a WorldRef
// too.
struct WorldDeleter {
    void operator()(GWorldPtr world) const { myDisposeGWorld(world, false); }
};
using WorldRef = std::unique_ptr<std::remove_pointer_t<GWorldPtr>, WorldDeleter>;

// libjpeg's own luminance table for a quality.
std::vector<int> LibjpegLuminanceTable(int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // jpeg_set_defaults chooses the file's colour space from in_color_space, so this has to be set
    // before it.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the entries in the baseline range of 1 to 255. The quality has to be set after
    // the defaults, which install tables of their own.
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Table 0 is the luminance table. It lives in memory that belongs to cinfo, so its 64 entries
    // are copied out before the destroy call.
    std::vector<int> table(cinfo.quant_tbl_ptrs[0]->quantval, cinfo.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
    jpeg_destroy_compress(&cinfo);
    return table;
}

// The first quantisation table of a JPEG file (natural order as libjpeg
// keeps it: the file stores zig-zag order, which libjpeg reads back for us).
std::vector<int> FileLuminanceTable(const std::string& path)
{
    const Bytes bytes = vorltest::ReadFileBytes(path);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal error, so the path must name a
    // readable JPEG; callers check the write's result first.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    // Reading the header is enough to have the quantisation tables in place; no pixel is decoded.
    jpeg_read_header(&cinfo, TRUE);
    std::vector<int> table(cinfo.quant_tbl_ptrs[0]->quantval, cinfo.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
    jpeg_destroy_decompress(&cinfo);
    return table;
}

} // namespace

TEST_F(ImageWritingTest, OwnTIFFIsTheFixedHeaderAndTheRGBBytes)
{
    WorldRef world(SmoothWorld(640, 480));
    ASSERT_TRUE(SaveAsTIFFFile(FileSpecOf("own.tif"), world.get(), 300));
    const Bytes file = vorltest::ReadFileBytes(Path("own.tif"));
    // 242 bytes stand before the pixels, and 640 * 480 * 3 = 921600 follow with no row padding or
    // compression.
    ASSERT_EQ(file.size(), 242u + 921600u);
    EXPECT_EQ(vorltest::ToHex(&file[0], 10), "4D 4D 00 2A 00 00 00 08 00 0F"); // "MM", 42, 8, 15 entries
    // The directory starts at 8 with a two-byte count, so entry n (from 0) starts at 10 + 12n and
    // holds its value 8 bytes further on. Entry 1 gives offset 30 and the width 0x0280 = 640,
    // entry 2 gives offset 42 and the height 0x01E0 = 480, and entry 9 gives offset 126 and the
    // pixel byte count 0x000E1000 = 921600.
    EXPECT_EQ(vorltest::ToHex(&file[30], 2), "02 80");
    EXPECT_EQ(vorltest::ToHex(&file[42], 2), "01 E0");
    EXPECT_EQ(vorltest::ToHex(&file[126], 4), "00 0E 10 00");
    // Fifteen entries and the link to the next directory end at 194, so offset 226 lies in the
    // values stored behind the directory. 0x012C is the 300 dpi asked for.
    EXPECT_EQ(vorltest::ToHex(&file[226], 4), "00 00 01 2C");
    // The pixels are the world's R, G, B, top row first.
    const UInt32 px = Pixel(world.get(), 5, 7);
    // Row 7, column 5 is pixel 4485, so its three bytes start at 242 + 13455 = 13697.
    const std::size_t at = 242 + (7 * 640 + 5) * 3;
    EXPECT_EQ(file[at], (px >> 16) & 0xFF);
    EXPECT_EQ(file[at + 1], (px >> 8) & 0xFF);
    EXPECT_EQ(file[at + 2], px & 0xFF);

    // libtiff reads it, at its size and resolution, pixel for pixel.
    DecodedImage image;
    DecodeRequest request;
    // Host words put the decoded pixels in the same layout that Pixel returns, so the two can be
    // compared as whole numbers.
    request.order = PixelOrder::kHostWords;
    ASSERT_EQ(DecodeImage(file.data(), file.size(), request, image), noErr);
    EXPECT_EQ(image.info.format, ImageFormat::kTIFF);
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    EXPECT_DOUBLE_EQ(image.info.xDpi, 300);
    // The step of 997 shares no factor with the width of 640, so the samples wander over the
    // columns while only about 300 pixels are compared. The file carries no alpha and decodes as
    // opaque, hence the alpha forced to FF on the world's side.
    for (int i = 0; i < 640 * 480; i += 997)
        ASSERT_EQ(image.pixels[i], Pixel(world.get(), i % 640, i / 640) | 0xFF000000u) << i;

    // A resolution of -1 falls back to 72 dpi. The second save also replaces the file of the same
    // name.
    ASSERT_TRUE(SaveAsTIFFFile(FileSpecOf("own.tif"), world.get(), -1));
    EXPECT_EQ(vorltest::ToHex(&vorltest::ReadFileBytes(Path("own.tif"))[226], 4), "00 00 00 48"); // 72
}

TEST_F(ImageWritingTest, RawIsExactlyTheRGBBytesAndOtherTypesWriteNothing)
{
    // With an odd width a row takes 33 * 3 = 99 bytes, so padding to an even or four-byte boundary
    // would show up in the file size.
    WorldRef world(SmoothWorld(33, 17));
    CFSSpec_AC raw = FileSpecOf("picture.raw");
    ASSERT_TRUE(NewSaveOffscreenToFile(5, world.get(), raw, true));
    const Bytes file = vorltest::ReadFileBytes(Path("picture.raw"));
    ASSERT_EQ(file.size(), 33u * 17u * 3u);
    // The last pixel belongs in the last three bytes; this catches a wrong row order or a shift
    // that the size alone would not reveal.
    const UInt32 last = Pixel(world.get(), 32, 16);
    EXPECT_EQ(file[file.size() - 3], (last >> 16) & 0xFF);
    EXPECT_EQ(file[file.size() - 1], last & 0xFF);
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&raw, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("RAW "));
    EXPECT_EQ(info.fdCreator, MakeOSType("8BIM"));

    // The own TIFF at the current canvas's resolution.
    CFSSpec_AC tiff = FileSpecOf("picture.tif");
    // No resolution is passed here, so the 300 found in the file can only come from the canvas set
    // in SetUp.
    ASSERT_TRUE(NewSaveOffscreenToFile(6, world.get(), tiff, true));
    EXPECT_EQ(vorltest::ToHex(&vorltest::ReadFileBytes(Path("picture.tif"))[226], 4), "00 00 01 2C");

    // A type it does not write is a failure, not a file written.
    for (short type : { 10, 1, 0, 11 }) {
        CFSSpec_AC nothing = FileSpecOf("nothing");
        EXPECT_FALSE(NewSaveOffscreenToFile(type, world.get(), nothing, true)) << type;
        EXPECT_FALSE(std::filesystem::exists(Path("nothing"))) << type;
    }
}

TEST_F(ImageWritingTest, EverySaveAsTypeReadsBackWithItsSizePixelsTypeAndCreator)
{
    // Two different odd sides make swapped dimensions and row padding errors visible.
    constexpr int kWidth = 61, kHeight = 43;
    WorldRef world(SmoothWorld(kWidth, kHeight));
    // One save-as type with what must survive the round trip. A tolerance of 0 demands exact
    // colours; only JPEG, being lossy, is allowed a difference.
    struct Row {
        short type;
        const char* name;
        OSType fileType;
        bool keepsAlpha;
        int tolerance; // largest colour difference allowed
        short dpi;     // the canvas's 300 where the format keeps a resolution
    };
    const Row rows[] = {
        { 2, "t.TIF", MakeOSType("TIFF"), false, 0, 300 },
        { 3, "t.JPG", MakeOSType("JPEG"), false, 12, 300 },
        { 4, "t.PCT", MakeOSType("PICT"), false, 0, 300 },
        { 7, "t.TARGA", MakeOSType("TPIC"), false, 0, 72 },
        { 8, "t.PSD", MakeOSType("8BPS"), true, 0, 300 },
        { 9, "t.PNG", MakeOSType("PNGf"), true, 0, 300 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFSSpec_AC fileSpec = FileSpecOf(row.name);
        ASSERT_TRUE(NewSaveOffscreenToFile(row.type, world.get(), fileSpec, true));
        FInfo info {};
        ASSERT_EQ(FSpGetFInfo(&fileSpec, &info), noErr);
        EXPECT_EQ(info.fdType, row.fileType);
        EXPECT_EQ(info.fdCreator, MakeOSType("8BIM"));

        // The alpha flag is taken from the written file itself, apart from the importer's reading
        // below.
        ImageInfo header;
        const Bytes bytes = vorltest::ReadFileBytes(Path(row.name));
        ASSERT_EQ(ReadImageInfo(bytes.data(), bytes.size(), header), noErr);
        EXPECT_EQ(header.hasAlpha, row.keepsAlpha);

        short dpi = 0;
        // dpi is filled in by the reader; the returned world is owned here.
        WorldRef back(getGWorldFromFileSpec(fileSpec, dpi));
        ASSERT_TRUE(back);
        ASSERT_EQ(imagefiletest::WorldWidth(back.get()), kWidth);
        ASSERT_EQ(imagefiletest::WorldHeight(back.get()), kHeight);
        // A margin of 1 also admits 299, which is what a short holds if 299.9994 is cut off
        // instead of rounded.
        EXPECT_NEAR(dpi, row.dpi, 1); // PNG's pixels per metre give 299.9994
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const UInt32 a = Pixel(world.get(), x, y), b = Pixel(back.get(), x, y);
                // Shifts 0, 8 and 16 visit blue, green and red. Alpha is left out, as it is
                // compared exactly below and only for the formats that keep it.
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
                if (row.keepsAlpha) {
                    ASSERT_EQ(b >> 24, a >> 24) << x << "," << y;
                }
            }
        EXPECT_LE(worst, row.tolerance);
    }
}

TEST_F(ImageWritingTest, JPEGCarriesLibjpegsTablesForTheOutputQuality)
{
    WorldRef world(SmoothWorld(64, 64));
    // The preferences are shared with the other tests, so the old quality is kept and put back at
    // the end.
    const SInt16 saved = getMyOutputPrefs()->jpegImageQuality;
    for (int quality : { 75, 40 }) {
        getMyOutputPrefs()->jpegImageQuality = SInt16(quality);
        // The quality argument is not what counts: the preferences are.
        const FSSpec file = FileSpecOf("q.jpg");
        // Passing 100 makes a mix-up plain: libjpeg's table for quality 100 holds nothing but
        // ones, far from those for 75 and 40.
        ASSERT_EQ(writeGWorldToImageFile(world.get(), &file, 3, 72, 100), noErr);
        EXPECT_EQ(FileLuminanceTable(Path("q.jpg")), LibjpegLuminanceTable(quality)) << quality;
    }
    getMyOutputPrefs()->jpegImageQuality = saved;
}

TEST_F(ImageWritingTest, WithoutReplaceAnExistingFileStaysAndTheNewOneGetsAUniqueName)
{
    WorldRef world(SmoothWorld(20, 20));
    const Bytes old = { 'o', 'l', 'd' };
    vorltest::WriteFileBytes(Path("photo.JPG"), old);
    CFSSpec_AC fileSpec = FileSpecOf("photo.JPG");
    // The spec is passed in with the taken name and comes back with the name really used.
    ASSERT_TRUE(NewSaveOffscreenToFile(3, world.get(), fileSpec, false));
    // The name is a Pascal string: byte 0 is the length and the text starts at byte 1.
    const std::string written(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]);
    EXPECT_EQ(written, "photo copy.JPG");
    EXPECT_EQ(vorltest::ReadFileBytes(Path("photo.JPG")), old);
    EXPECT_TRUE(CheckIfJPEGFile(&fileSpec));

    // The same for the JPEG writer of a name, which answers the write's result.
    FSSpec folderOnly = FileSpecOf("photo.JPG");
    // The spec gives the folder and receives the final name. "photo copy.JPG" is taken by now as
    // well, so the test only asks for a name other than the original.
    ASSERT_TRUE(SaveAsJPEGFile(CStr255_AC("photo.JPG"), world.get(), &folderOnly, false));
    EXPECT_NE(std::string(reinterpret_cast<const char*>(folderOnly.name + 1), folderOnly.name[0]), "photo.JPG");
    EXPECT_EQ(vorltest::ReadFileBytes(Path("photo.JPG")), old);
    // folderOnly holds the unique name by now, yet photo.JPG is the file replaced: the name
    // argument decides, not the name in the spec.
    ASSERT_TRUE(SaveAsJPEGFile(CStr255_AC("photo.JPG"), world.get(), &folderOnly, true));
    EXPECT_TRUE(CheckIfJPEGFile(&folderOnly));
    EXPECT_NE(vorltest::ReadFileBytes(Path("photo.JPG")), old);
}

TEST_F(ImageWritingTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    WorldRef world(SmoothWorld(50, 40));
    const Bytes old = { 'o', 'l', 'd' };
    // Stays in force until the end of the test, so every save below meets the failure, including
    // the last one by SaveAsJPEGFile.
    vorltest::FailingDataSync failing;
    for (short type : { 2, 3, 4, 5, 6, 7, 8, 9 }) {
        SCOPED_TRACE(type);
        vorltest::WriteFileBytes(Path("target"), old);
        CFSSpec_AC fileSpec = FileSpecOf("target");
        // Starts as true so that an unexpected exception from an exporter type leaves it true and
        // fails the check for false.
        bool result = true;
        bool threw = false;
        try {
            result = NewSaveOffscreenToFile(type, world.get(), fileSpec, true);
        } catch (const CMacException_AC& e) {
            threw = true;
            EXPECT_EQ(e.GetError(), ioErr);
        }
        // The exporter path answers false; the own writers raise the
        // framework's exception.
        if (type == 5 || type == 6 || type == 4)
            EXPECT_TRUE(threw);
        else
            EXPECT_FALSE(result);
        EXPECT_EQ(vorltest::ReadFileBytes(Path("target")), old);
        // The target must be alone in the folder: a failed save may not leave a temporary file
        // beside it.
        EXPECT_EQ(Names(), std::vector<std::string> { "target" });
    }
    FSSpec jpeg = FileSpecOf("target");
    // The JPEG writer of a name answers false here and does not throw, even though replacing is
    // allowed.
    EXPECT_FALSE(SaveAsJPEGFile(CStr255_AC("target"), world.get(), &jpeg, true));
    EXPECT_EQ(vorltest::ReadFileBytes(Path("target")), old);
}

TEST_F(ImageWritingTest, OwnWritersAnswerFalseWhenNoFileCanBeMade)
{
    WorldRef world(SmoothWorld(8, 8));
    // Begins as a valid spec, so the folder number is the only thing wrong with it.
    FSSpec missingFolder = FileSpecOf("x");
    missingFolder.parID = 0x3FFFFFF0; // no such folder
    EXPECT_FALSE(SaveAsTIFFFile(missingFolder, world.get(), 72));
    EXPECT_FALSE(SaveAsRawFile(missingFolder, world.get()));
    EXPECT_FALSE(SaveAsPICTFile(missingFolder, world.get(), 72));
    // A null world is refused before a file is made, as the check for the missing file shows.
    EXPECT_FALSE(SaveAsPICTFile(FileSpecOf("null.pct"), nullptr, 72));
    EXPECT_FALSE(std::filesystem::exists(Path("null.pct")));
}

TEST_F(ImageWritingTest, OnlyJPEGDataCountsAsAJPEGFile)
{
    WorldRef world(SmoothWorld(8, 8));
    CFSSpec_AC tiff = FileSpecOf("upload.jpg"); // a TIFF under a JPEG name, as an upload might copy it
    ASSERT_TRUE(SaveAsTIFFFile(tiff, world.get(), 72));
    EXPECT_FALSE(CheckIfJPEGFile(&tiff));
    // The two bytes that open every JPEG are not enough on their own.
    vorltest::WriteFileBytes(Path("short.jpg"), { 0xFF, 0xD8 });
    FSSpec shortFile = FileSpecOf("short.jpg");
    EXPECT_FALSE(CheckIfJPEGFile(&shortFile));
    FSSpec missing = FileSpecOf("missing.jpg");
    EXPECT_FALSE(CheckIfJPEGFile(&missing));
    CFSSpec_AC jpeg = FileSpecOf("real.jpg");
    ASSERT_TRUE(NewSaveOffscreenToFile(3, world.get(), jpeg, true));
    EXPECT_TRUE(CheckIfJPEGFile(&jpeg));
}

TEST_F(ImageWritingTest, SaveAsOfAnImageFileWritesTheTypeChosenInTheDialog)
{
    WorldRef world(SmoothWorld(24, 16));
    CFSSpec_AC source = FileSpecOf("source.TIF");
    ASSERT_TRUE(SaveAsTIFFFile(source, world.get(), 72));
    // Starting from 1 proves that the 9 found afterwards was set by the save.
    setCurrentSaveAsType(1);
    {
        vorltest::FileDialogResponder responder;
        // The answer has to be in place before the save opens its dialog. The block ends this
        // responder before the next one is set up.
        responder.AnswerSave(9, fFolderPath, QStringLiteral("converted.PNG")); // PNG
        ASSERT_TRUE(saveFileWithQT(source));
    }
    EXPECT_EQ(getCurrentSaveAsType(), 9);
    const Bytes png = vorltest::ReadFileBytes(Path("converted.PNG"));
    ImageInfo info;
    ASSERT_EQ(ReadImageInfo(png.data(), png.size(), info), noErr);
    EXPECT_EQ(info.format, ImageFormat::kPNG);
    EXPECT_EQ(info.width, 24);

    // Item 1 keeps the original format: the file is copied as it is.
    std::string copyName;
    {
        vorltest::FileDialogResponder responder;
        responder.AnswerSave(1, fFolderPath, QStringLiteral("copy"));
        ASSERT_TRUE(saveFileWithQT(source));
        ASSERT_EQ(responder.Records().size(), 1u);
        // The final name is taken from the record because it need not be the plain "copy" given as
        // the answer.
        copyName = responder.Records()[0].finalName.toStdString();
    }
    EXPECT_EQ(vorltest::ReadFileBytes(Path(copyName)), vorltest::ReadFileBytes(Path("source.TIF")));

    vorltest::FileDialogResponder cancelled;
    // A cancelled dialog answers false, just as a failed save does.
    cancelled.AnswerCancel();
    EXPECT_FALSE(saveFileWithQT(source));
    // The current type outlives the test, so it goes back to the value set at the start.
    setCurrentSaveAsType(1);
}
