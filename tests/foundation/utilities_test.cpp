// Writing Quartz images, image properties, running tools and the resource
// scripts, the day-folder search with its selection files, the sitting's
// image paths and the USB drives.

#include "foundation/CocoaUtilities.h"
#include "orders/PreviewSelectionFiles.h"
#include "orders/StudentFileSearch.h"
#include "sittings/InputImagePaths.h"

#include "FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/ImageBytes.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "files/Folders.h"
#include "files/VolumeProviders.h"
#include "graphics/Pictures.h"
#include "imageio/ImageIO.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {

using imagelisttest::CurrentHandlerScope;
using imagelisttest::ListedNames;
using imagelisttest::NamedImagesHandler;
using imagelisttest::RecordingDependent;

// Replaces a file with one holding the text. The unlink may fail when there is no file yet, which
// does not matter. The mode is set by chmod afterwards, so the umask of the process has no part in
// it.
void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    ::unlink(path.c_str()); // a test resource is a link into the source tree: never write through it
    // The stream is a temporary and closes at the end of this statement, so the text is complete
    // on disk before a script is run from it.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

// Includes hidden files, so a temporary file left behind under a dot name would be noticed. A
// folder that does not exist gives an empty list, just as an empty one does.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        names.push_back(name.toStdString());
    return names;
}

// A 40 x 30 picture of the fixtures' pattern, opaque, R G B A bytes.
CGImageRef PatternImage()
{
    // Filled row by row from the top, 40 x 30 x 4 = 4800 bytes. PatternRGBBytes walks the pixels
    // in the same order, which is what lets the tests compare whole arrays. The caller releases
    // the image.
    vorltest::RGBABytes bytes;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            unsigned char rgb[3];
            imagefixtures::PatternRGB(x, y, 40, 30, rgb);
            bytes.insert(bytes.end(), { rgb[0], rgb[1], rgb[2], 255 });
        }
    return vorltest::MakeRGBAImage(bytes, 40, 30, kCGImageAlphaLast);
}

// The R, G, B bytes of image 0 of a file, through our reader.
std::vector<unsigned char> ReadBackRGB(const std::string& path, int& width, int& height)
{
    CGImageSourceRef source = CGImageSourceCreateWithURL(QUrl::fromLocalFile(QString::fromStdString(path)), PlistValue());
    // Without a source the image is null too, and the function answers no bytes and a size of 0 x
    // 0. A file that cannot be read therefore fails the comparison with the pattern.
    CGImageRef image = source ? CGImageSourceCreateImageAtIndex(source, 0, PlistValue()) : nullptr;
    std::vector<unsigned char> rgb;
    width = height = 0;
    if (image) {
        width = int(CGImageGetWidth(image));
        height = int(CGImageGetHeight(image));
        const auto bytes = vorltest::ImageBytes(image); // alpha first
        // Four bytes a pixel: i is the alpha and is passed over, i + 1 to i + 3 are red, green and
        // blue.
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            rgb.insert(rgb.end(), { bytes[i + 1], bytes[i + 2], bytes[i + 3] });
        CGImageRelease(image);
    }
    // Released apart from the image, because a source may open and still give no image.
    if (source)
        CGImageSourceRelease(source);
    return rgb;
}

// The expected result for the formats that keep pixels exactly: the same pattern without alpha, 40
// x 30 x 3 = 3600 bytes.
std::vector<unsigned char> PatternRGBBytes()
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            unsigned char c[3];
            imagefixtures::PatternRGB(x, y, 40, 30, c);
            rgb.insert(rgb.end(), c, c + 3);
        }
    return rgb;
}

// libjpeg's luminance table at `quality`.
std::vector<unsigned> LibjpegLuminanceTable(int quality)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr error {};
    // Has to be set before jpeg_create_compress, which clears the rest of the struct but keeps
    // this pointer.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    // The colour space and the number of components come before jpeg_set_defaults, which works
    // from them. The quality comes after it, because the defaults set a quality of their own.
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Table 0 is the one for luminance and has 64 entries. They are copied out here because
    // destroying the struct frees them. No image is compressed, so no destination is needed.
    std::vector<unsigned> table(cinfo.quant_tbl_ptrs[0]->quantval, cinfo.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
    jpeg_destroy_compress(&cinfo);
    return table;
}

// Keeps its empty table and zeros when the file cannot be opened, so a missing file shows up as a
// difference in the comparisons.
struct JPEGHeader {
    std::vector<unsigned> luminance;
    int densityUnit { 0 };
    int xDensity { 0 };
};

JPEGHeader ReadJPEGHeader(const std::string& path)
{
    JPEGHeader header;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return header;
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr error {};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    // Reads up to the start of the picture data, by which point the tables and the density are
    // known; no pixels are decoded.
    jpeg_read_header(&cinfo, TRUE);
    // The slot is null if the file defined no such table, and the list then stays empty.
    if (cinfo.quant_tbl_ptrs[0])
        header.luminance.assign(cinfo.quant_tbl_ptrs[0]->quantval, cinfo.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
    header.densityUnit = cinfo.density_unit;
    header.xDensity = cinfo.X_density;
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return header;
}

// Saves one pattern in four formats and reads each back. TIFF and PNG are opened with their own
// libraries, so the resolution is not judged by our reader alone.
TEST(SaveImageToPath, EachSaveAsTypeWritesItsFormatWithTheResolution)
{
    const std::string folder = filetest::Scratch("SaveImage");
    CGImageRef image = PatternImage();
    const std::vector<unsigned char> pattern = PatternRGBBytes();

    // 2: an LZW TIFF at the given resolution, pixels as they were.
    const std::string tiffPath = folder + "/page.tif";
    ASSERT_TRUE(saveCGImageRefToPath(image, QString::fromStdString(tiffPath), 2, 85, 300));
    TIFF* tif = TIFFOpen(tiffPath.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // TIFFGetField writes through untyped pointers, so the variables need exactly the types the
    // tags call for: 16 bits for the compression and float for the resolution.
    uint16_t compression = 0;
    float xResolution = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution);
    TIFFClose(tif);
    EXPECT_EQ(compression, COMPRESSION_LZW);
    EXPECT_FLOAT_EQ(xResolution, 300.0f);
    int width = 0, height = 0;
    // LZW loses nothing, so each byte must equal the pattern.
    EXPECT_EQ(ReadBackRGB(tiffPath, width, height), pattern);

    // 9: a PNG whose pHYs gives the dpi.
    const std::string pngPath = folder + "/page.png";
    // PNG stores pixels per metre. 254 dpi is 254 / 0.0254 = 10000 exactly, so rounding cannot
    // blur the comparison below.
    ASSERT_TRUE(saveCGImageRefToPath(image, QString::fromStdString(pngPath), 9, 85, 254));
    FILE* pngFile = std::fopen(pngPath.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, pngFile);
    png_read_info(png, info);
    // Zero to begin with: if the file has no pHYs, nothing is filled in and the checks fail.
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    png_get_pHYs(png, info, &resX, &resY, &unit);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(pngFile);
    EXPECT_EQ(unit, PNG_RESOLUTION_METER);
    EXPECT_EQ(resX, 10000u); // 254 dpi
    EXPECT_EQ(ReadBackRGB(pngPath, width, height), pattern);

    // Any other code: a JPEG at quality ÷ 100, libjpeg's tables at 85.
    const std::string jpegPath = folder + "/page.jpg";
    ASSERT_TRUE(saveCGImageRefToPath(image, QString::fromStdString(jpegPath), 7, 85, 300));
    const JPEGHeader header = ReadJPEGHeader(jpegPath);
    // JPEG changes the pixels, so they are not compared. Equal quantisation tables show that the
    // quality of 85 reached the encoder unchanged.
    EXPECT_EQ(header.luminance, LibjpegLuminanceTable(85));
    // In a JFIF header, unit 1 means dots per inch.
    EXPECT_EQ(header.densityUnit, 1);
    EXPECT_EQ(header.xDensity, 300);

    // 4: a PICT without a resolution that the picture reader takes at the image's size.
    const std::string pictPath = folder + "/page.pict";
    ASSERT_TRUE(saveCGImageRefToPath(image, QString::fromStdString(pictPath), 4, 85, 300));
    const std::vector<unsigned char> pict = vorltest::ReadFileBytes(pictPath);
    PicHandle picture = nullptr;
    // The checks here are fatal because the decoding needs the handle and the pixel comparison
    // needs a filled argb.
    ASSERT_EQ(NewPictureFromFileData(pict.data(), pict.size(), &picture), noErr);
    std::vector<UInt32> argb;
    ASSERT_EQ(DecodePicture(picture, argb, width, height), noErr);
    KillPicture(picture);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    unsigned char corner[3];
    // The last pixel, column 39 and row 29, is right only if the size and the row order are. Its
    // expected value is packed as red, green, blue from the high end, and the mask leaves out the
    // top byte.
    imagefixtures::PatternRGB(39, 29, 40, 30, corner);
    EXPECT_EQ(argb.back() & 0xFFFFFF, (UInt32(corner[0]) << 16) | (UInt32(corner[1]) << 8) | corner[2]);

    CGImageRelease(image);
}

TEST(SaveImageToPath, NothingIsLeftBehindWhenItCannotWrite)
{
    const std::string folder = filetest::Scratch("SaveImageFails");
    CGImageRef image = PatternImage();
    // Three reasons to fail in turn: no image, a folder that does not exist, and a folder that may
    // not be written to.
    EXPECT_FALSE(saveCGImageRefToPath(nullptr, QString::fromStdString(folder + "/none.jpg"), 7, 85, 300));
    EXPECT_FALSE(saveCGImageRefToPath(image, QString::fromStdString(folder + "/missing/page.jpg"), 7, 85, 300));
    // Closed to writing for one save and opened again afterwards, so that its contents can be
    // removed later.
    const std::string locked = filetest::MakeFolders(folder + "/locked");
    ::chmod(locked.c_str(), 0555);
    if (::access(locked.c_str(), W_OK) != 0) // root writes anyway
        EXPECT_FALSE(saveCGImageRefToPath(image, QString::fromStdString(locked + "/page.tif"), 2, 85, 300));
    ::chmod(locked.c_str(), 0755);
    // The exact list rules out three things at once: a file for the null image, a "missing" folder
    // made on the way, and a temporary file.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string> { "locked" });
    EXPECT_TRUE(FolderEntries(locked).empty() || FolderEntries(locked) == std::vector<std::string> { "page.tif" });
    CGImageRelease(image);
}

TEST(ImageProperty, DisplaySizeFollowsTheOrientation)
{
    const std::string folder = filetest::Scratch("ImageProperty");
    // Encoded once and used for each case; only the Exif block added in front of the picture data
    // differs.
    const imagefixtures::Bytes plain = imagefixtures::MakeJPEG(3000, 2000, { .quality = 50 });
    struct Case {
        int orientation; // 0: none stored
        long long displayWidth, displayHeight;
        bool orientationKey;
    };
    // Orientations 6 and 8 turn the picture by a quarter, so 3000 x 2000 is displayed as 2000 x
    // 3000. For 1 the sides stay, and so they do for 9, which lies outside the Exif range of 1 to
    // 8. For 0 the file has no orientation at all.
    for (const Case& c : { Case { 6, 2000, 3000, true }, Case { 8, 2000, 3000, true }, Case { 1, 3000, 2000, true },
             Case { 9, 3000, 2000, true }, Case { 0, 3000, 2000, false } }) {
        SCOPED_TRACE(c.orientation);
        const std::string path = folder + "/o" + std::to_string(c.orientation) + ".jpg";
        imagefixtures::WriteFile(path, c.orientation ? imagefixtures::WithExif(plain, { .orientation = c.orientation }) : plain);
        const PlistValue properties = getImageProperty(QString::fromStdString(path));
        ASSERT_TRUE(properties.isDictionary());
        EXPECT_EQ(properties.value("displayPixelWidth").toInteger(), c.displayWidth);
        EXPECT_EQ(properties.value("displayPixelHeight").toInteger(), c.displayHeight);
        // The stored width does not follow the orientation; only the two display values do.
        EXPECT_EQ(properties.value(kCGImagePropertyPixelWidth).toInteger(), 3000);
        EXPECT_EQ(properties.contains(kCGImagePropertyOrientation), c.orientationKey);
        // The value outside the range is reported as the upright orientation 1, while the key
        // itself stays present.
        if (c.orientation == 9)
            EXPECT_EQ(properties.value(kCGImagePropertyOrientation).toInteger(), 1);
    }
    WriteText(folder + "/notes.txt", "not a picture\n");
    // A file that is no picture gives null and not an empty dictionary, so callers can test for
    // it.
    EXPECT_TRUE(getImageProperty(QString::fromStdString(folder + "/notes.txt")).isNull());
    EXPECT_TRUE(isPortraitOrientation(6) && isPortraitOrientation(8) && !isPortraitOrientation(5));
}

TEST(ShellCommand, AnswersTheOutputOrNone)
{
    // The tool succeeds but prints nothing, and that is null as well. A null answer thus does not
    // tell a silent success from a missing tool or an empty command.
    EXPECT_TRUE(runShellCommand({ "/bin/true" }).isNull());
    // The tool receives a backslash and an n and turns them into the line end itself. The line end
    // stays in the answer, so callers that want a bare value must trim it.
    EXPECT_EQ(runShellCommand({ "/usr/bin/printf", "x\\n" }), QStringLiteral("x\n"));
    EXPECT_TRUE(runShellCommand({ "/no/such/tool" }).isNull());
    EXPECT_TRUE(runShellCommand({}).isNull());
}

// Sets up two day folders with files that carry the code 0007 and files that do not. Some tests
// replace the search script to fix its output, others run the shipped one.
class DayFolderSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        fResources = vorltest::UseTestResources();
        fRoot = filetest::Scratch("Days");
        filetest::MakeFolders(fRoot + "/A");
        filetest::MakeFolders(fRoot + "/B");
        for (const char* name : { "A/1.jpg", "B/2.jpg", "A/0007_3.jpg", "A/0007_4.jpg", "A/0007_5.jpg" })
            filetest::Touch(fRoot + "/" + name);
    }
    void TearDown() override
    {
        // The shipped script is a link again for the next test.
        const std::string script = fResources + "/getnewestfiles.sh";
        ::unlink(script.c_str());
        ::symlink((vorltest::SourceResourcesPath() + "/getnewestfiles.sh").c_str(), script.c_str());
    }
    // The lines become the format of a printf inside single quotes: the doubled backslash in the
    // callers reaches the shell as \n and prints a line end. The text must not hold a single quote
    // or a percent sign.
    void ScriptPrints(const std::string& lines)
    {
        WriteText(fResources + "/getnewestfiles.sh", "printf '" + lines + "'\n");
    }

    std::string fResources;
    std::string fRoot;
    NamedImagesHandler fHandler;
    vorltest::RecordingAlertPresenter fAlerts;
};

TEST_F(DayFolderSearch, AddsTheFilesTheScriptNamesInItsOrder)
{
    // Makes fHandler the current handler for as long as the scope lives, because the search is not
    // told where to add its files.
    CurrentHandlerScope scope(fHandler);
    // The third file does not exist. It is passed over without an alert, since the others were
    // found.
    ScriptPrints("./A/1.jpg\\n./B/2.jpg\\n./C/gone.jpg\\n");
    doNewSearchInAllDaysFolders(CStr255_AC("0007"), QString::fromStdString(fRoot));
    EXPECT_EQ(ListedNames(fHandler), (std::vector<std::string> { "1.jpg", "2.jpg" }));
    EXPECT_TRUE(fAlerts.Panels().empty());
}

TEST_F(DayFolderSearch, ASelectionFileBesideAFileEndsTheSearchWithItsImages)
{
    CurrentHandlerScope scope(fHandler);
    PlistValue imageList = PlistValue::Array();
    // These paths lead to a folder the test does not make, but files of the same names lie in A,
    // beside the selection file.
    for (const char* name : { "/elsewhere/0007_4.jpg", "/elsewhere/0007_3.jpg" }) {
        PlistValue entry = PlistValue::Dictionary();
        entry.insert("mPath", PlistValue(name));
        imageList.append(entry);
    }
    PlistValue selection = PlistValue::Dictionary();
    selection.insert("imagelist", imageList);
    // The name is the code searched for followed by "_preview.plist"; that is how the search comes
    // upon it.
    ASSERT_TRUE(selection.WriteFile(fRoot + "/A/0007_preview.plist"));
    // The first file printed lies in A, where the selection is. Its images are taken instead, so
    // neither 0007_5.jpg nor the later 2.jpg is listed.
    ScriptPrints("./A/0007_5.jpg\\n./B/2.jpg\\n");
    doNewSearchInAllDaysFolders(CStr255_AC("0007"), QString::fromStdString(fRoot));
    EXPECT_EQ(ListedNames(fHandler), (std::vector<std::string> { "0007_3.jpg", "0007_4.jpg" })); // sorted by path
}

TEST_F(DayFolderSearch, TheCodeIsOneArgumentAndNothingFoundIsSaid)
{
    CurrentHandlerScope scope(fHandler);
    // An empty folder to work in, so a file made by running part of the code as a command would be
    // seen.
    const std::string cwd = filetest::Scratch("SearchCwd");
    char saved[PATH_MAX] = {};
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    // Read by a shell, this code would create pwned and pwned2. Passed as one argument it is only
    // an odd text that matches no file.
    doNewSearchInAllDaysFolders(CStr255_AC("7; touch pwned $(touch pwned2)"), QString::fromStdString(fRoot));
    // Restored directly after the search, before the other checks, so the rest of the program runs
    // in its usual folder.
    ASSERT_EQ(::chdir(saved), 0);
    EXPECT_TRUE(FolderEntries(cwd).empty());
    // The script may work in the search folder instead of the current one, so both places are
    // examined.
    EXPECT_FALSE(filetest::Exists(fRoot + "/pwned") || filetest::Exists(fRoot + "/pwned2"));
    EXPECT_TRUE(ListedNames(fHandler).empty());
    ASSERT_EQ(fAlerts.Panels().size(), 1u);
    EXPECT_NE(fAlerts.Panels()[0].message.find("OOPS..."), std::string::npos);
    // The message shows the code exactly as it was typed, with nothing replaced inside the
    // brackets.
    EXPECT_NE(fAlerts.Panels()[0].message.find("found NOTHING for code[7; touch pwned $(touch pwned2)]"),
        std::string::npos);
    EXPECT_EQ(fAlerts.Panels()[0].button, "ok");
}

TEST_F(DayFolderSearch, TheShippedScriptFindsTheNewestFilesOfTheCode)
{
    const std::string script = fResources + "/getnewestfiles.sh";
    // Three files carry the code, and the limit of 2 leaves two lines, counted here by their line
    // ends. Which two is left open, because the files were made within moments of each other.
    const QString newest = runShellCommand({ "/bin/sh", script, fRoot, "2", "0007" });
    EXPECT_EQ(newest.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(newest.contains(QStringLiteral("./A/0007_")));
    // The star is taken as a plain character. No file has it in its name, so even with room for
    // 100 the script prints nothing.
    EXPECT_TRUE(runShellCommand({ "/bin/sh", script, fRoot, "100", "*" }).isNull()); // no pattern
}

TEST(PreviewSelectionFile, DiscardedImagesStayOutAndFavouritesAreShownAndMarkedOnce)
{
    const std::string folder = filetest::Scratch("Selection");
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg", "d.jpg" })
        filetest::Touch(folder + "/" + name);
    struct Entry {
        const char* path;
        bool trash, favourite, addOn;
    };
    // Each entry tries one rule. The image d is out because trash outweighs its other flags; c has
    // two flags that could mark it; b is a plain favourite; a is shown unmarked; missing.jpg has
    // no file and is skipped.
    PlistValue imageList = PlistValue::Array();
    for (const Entry& e : { Entry { "d.jpg", true, true, true }, Entry { "c.jpg", false, true, true },
             Entry { "b.jpg", false, true, false }, Entry { "a.jpg", false, false, false },
             Entry { "missing.jpg", false, true, true } }) {
        PlistValue entry = PlistValue::Dictionary();
        entry.insert("mPath", PlistValue(e.path));
        entry.insert("fTrashMe", PlistValue::Boolean(e.trash));
        entry.insert("fFavorite", PlistValue::Boolean(e.favourite));
        entry.insert("fAddOn", PlistValue::Boolean(e.addOn));
        imageList.append(entry);
    }
    PlistValue selection = PlistValue::Dictionary();
    selection.insert("imagelist", imageList);
    ASSERT_TRUE(selection.WriteFile(folder + "/S12_preview.plist"));

    NamedImagesHandler handler;
    CurrentHandlerScope scope(handler);
    // Counts the notifications of the file list. It is destroyed before the handler, so it must be
    // taken off the list at the end of the test.
    RecordingDependent recorder;
    handler.GetFileList()->AddDependent(&recorder);
    // No selection was saved for this code, and nothing is added to the list.
    EXPECT_FALSE(readDictionaryFileandProcess2("S13", QString::fromStdString(folder + "/a.jpg")));
    // Followed as a path, this would lead back to the existing S12 file. A code that contains a
    // path is refused even so.
    EXPECT_FALSE(readDictionaryFileandProcess2("../Selection/S12", QString::fromStdString(folder + "/a.jpg")));
    // The second argument is the path of an image; the selection file is looked for in that
    // image's folder.
    ASSERT_TRUE(readDictionaryFileandProcess2("S12", QString::fromStdString(folder + "/a.jpg")));
    // In the order of the names, although the selection lists c before b and a.
    EXPECT_EQ(ListedNames(handler), (std::vector<std::string> { "a.jpg", "b.jpg", "c.jpg" }));
    TImageFileList* list = handler.GetFileList();
    // GetImage counts from 1, so 1 is a.jpg, 2 is b.jpg and 3 is c.jpg.
    EXPECT_FALSE(list->GetImage(1)->IsImageMarked());
    EXPECT_TRUE(list->GetImage(2)->IsImageMarked());
    EXPECT_TRUE(list->GetImage(3)->IsImageMarked());
    // c is both a favourite and an add-on; marking it once for each flag would make this 3.
    EXPECT_EQ(recorder.Count(1341), 2); // b and c once each
    EXPECT_EQ(recorder.Count(1324), 2);
    handler.GetFileList()->RemoveDependent(&recorder);
}

TEST(SittingImagePaths, AllOrOnlyTheMarkedInListOrder)
{
    const std::string folder = filetest::Scratch("Sitting");
    NamedImagesHandler handler;
    CurrentHandlerScope scope(handler);
    // Asked with an empty list first and again with five unmarked files: in neither case does
    // "none marked" turn into "all".
    EXPECT_TRUE(getMarkedFilesInAnArray().isEmpty());
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "IMG_" + std::to_string(i) + ".jpg";
        filetest::Touch(folder + "/" + name);
        handler.AddFileToList(filetest::ItemSpec(folder, name));
    }
    EXPECT_TRUE(getMarkedFilesInAnArray().isEmpty());
    // Positions start at 1, so the second and fourth entries are IMG_2 and IMG_4.
    handler.GetFileList()->GetImage(2)->MarkImage(true);
    handler.GetFileList()->GetImage(4)->MarkImage(true);
    const QString base = QString::fromStdString(folder);
    // The paths come back complete and in the order of the list.
    EXPECT_EQ(getMarkedFilesInAnArray(), (QStringList { base + "/IMG_2.jpg", base + "/IMG_4.jpg" }));
    EXPECT_EQ(getAllMyFilesInAnArray().size(), 5);
    EXPECT_EQ(getAllMyFilesInAnArray().front(), base + "/IMG_1.jpg");
}

TEST(USBDrives, EveryMountedUSBVolumeAfterMountingNewMedia)
{
    auto owned = std::make_unique<SimulatedVolumeProvider>();
    // Kept because the ownership moves to SetVolumeProvider below. The pointer is good only until
    // the provider is replaced at the end of the test.
    SimulatedVolumeProvider* provider = owned.get();
    provider->AddVolume({ .mountPoint = "/", .device = "/dev/sda1", .removable = false, .connectionBus = "" });
    provider->AddVolume({ .mountPoint = "/media/op/STICK", .device = "/dev/sdb1", .removable = true, .connectionBus = "usb" });
    // Removable but on another bus: it must stay out, so the bus decides and not the removable
    // flag.
    provider->AddVolume({ .mountPoint = "/media/op/FW", .device = "/dev/sdd1", .removable = true, .connectionBus = "ieee1394" });
    // Inserted and not added, so this card is not mounted yet. It appears in the answer only
    // because the call mounts new media first.
    provider->InsertMedia({ .mountPoint = "/media/op/CARD", .device = "/dev/sdc1", .removable = true, .connectionBus = "usb" });
    SetVolumeProvider(std::move(owned));
    EXPECT_EQ(returnArrayOfUSBDrives(), (QStringList { "/media/op/STICK", "/media/op/CARD" }));
    // Looking for drives must not unmount one.
    EXPECT_TRUE(provider->UnmountedMountPoints().empty());
    SetVolumeProvider(nullptr);
}

class MovieMerging : public ::testing::Test {
protected:
    void SetUp() override
    {
        fResources = vorltest::UseTestResources();
        // The intro and outro are taken from this folder, Chapter1.mov and Chapter3.mov, so the
        // tests put their clips here.
        fContent = filetest::MakeFolders(StandardFolderPath(kSharedUserDataFolderType) + "/MasterDvdContentFolder");
    }
    void TearDown() override
    {
        // The argument test writes its own script over this name; the link to the shipped one is
        // put back so the next test runs the real script.
        const std::string script = fResources + "/theknoll.sh";
        ::unlink(script.c_str());
        ::symlink((vorltest::SourceResourcesPath() + "/theknoll.sh").c_str(), script.c_str());
    }
    std::string fResources;
    std::string fContent;
};

TEST_F(MovieMerging, PathsReachTheScriptAsSeparateArgumentsUnchanged)
{
    const std::string folder = filetest::Scratch("MergeArgs");
    // Writes each argument on a line of its own, so an argument split at a space would show up as
    // an extra line.
    WriteText(fResources + "/theknoll.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + folder + "/args.txt'\n");
    // The names hold a space, double quotes, a command in brackets and one in backticks. A shell
    // that read them would alter them or run the commands.
    const QString input = QString::fromStdString(folder + "/in \"$(touch x)\".mov");
    const QString output = QString::fromStdString(folder + "/out`id`.mov");
    MergeVideosNew(input, output);
    std::ifstream in(folder + "/args.txt");
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);)
        arguments.push_back(line);
    // The whole list is compared, so the order of the options and the pairing of each option with
    // its path count too.
    EXPECT_EQ(arguments, (std::vector<std::string> { "--inputFile", input.toStdString(), "--outputFile",
                              output.toStdString(), "--introFile", fContent + "/Chapter1.mov", "--outroFile",
                              fContent + "/Chapter3.mov" }));
    EXPECT_FALSE(filetest::Exists(folder + "/x"));
}

TEST_F(MovieMerging, TheShippedScriptJoinsIntroMovieAndOutro)
{
    const std::string folder = filetest::Scratch("MergeMovies");
    // Makes a test clip of one second at 25 frames a second and answers whether ffmpeg succeeded.
    // The path stands in single quotes for the shell, so it may hold spaces but no single quote.
    const auto clip = [](const std::string& path) {
        return std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=25 -pix_fmt yuv420p '"
                               + path + "'")
                               .c_str())
            == 0;
    };
    ASSERT_TRUE(clip(fContent + "/Chapter1.mov") && clip(folder + "/sitting.mov") && clip(fContent + "/Chapter3.mov"))
        << "ffmpeg is needed (scripts/deps.sh installs it)";
    MergeVideos(QString::fromStdString(folder + "/sitting.mov"), QString::fromStdString(folder + "/merged.mov"));
    // Prints the length in seconds and nothing else: csv with p=0 leaves out the name of the
    // section.
    const QString duration = runShellCommand({ "/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration",
        "-of", "csv=p=0", folder + "/merged.mov" });
    ASSERT_FALSE(duration.isNull());
    // Three clips of one second each make 3.0 seconds; a missing part would give 2.0. The
    // tolerance of 0.1 allows for two and a half frames.
    EXPECT_NEAR(duration.trimmed().toDouble(), 3.0, 0.1);
}

} // namespace
