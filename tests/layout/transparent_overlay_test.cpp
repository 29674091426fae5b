// The transparent overlay: its layout file record, the graphic composited by
// its alpha in the editor, the previews and print (cut-outs only in
// previews, nothing for a missing graphic), the image decoded once and
// shared by a clone, the stream form and the export dictionary.

#include "layout/CurrentCategory.h"
#include "layout/LayoutFile.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TScalableView.h"
#include "layout/TTransparentOverlayObject.h"

#include "foundation/AppFolders.h"
#include "foundation/PortHelpers.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include "base/FixMath.h"
#include "graphics/QDOffscreen.h"
#include "system/PlistValue.h"

#include "foundation/FileTestSupport.h"
#include "layout/GraphicRecordTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace graphicrecordtest;

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92"; // the disk name (UTF-8)
// The top byte is alpha. The pixel readers below mask it off, so the tests expect 0x0000FF where
// the page is untouched.
constexpr UInt32 kBlue = 0xFF0000FFu;

// Copies the world row by row, so pixel (x, y) lands at index y * width + x. Masking with
// kColorMask makes two worlds compare by colour alone.
std::vector<UInt32> Pixels(GWorldPtr world)
{
    PixelWorldAccess access(world);
    std::vector<UInt32> pixels;
    for (int y = 0; y < access.info().height; ++y)
        for (int x = 0; x < access.info().width; ++x)
            pixels.push_back(loadPixel(pixelRow(access.info(), y) + x) & kColorMask);
    return pixels;
}

// The coordinates are not checked here, so a caller must stay inside the world, 150 x 120 for the
// pages made by Draw.
UInt32 PixelAt(GWorldPtr world, int x, int y)
{
    PixelWorldAccess access(world);
    return loadPixel(pixelRow(access.info(), y) + x) & kColorMask;
}

// Each colour component within `tolerance` of the expected one.
::testing::AssertionResult Near(UInt32 actual, UInt32 expected, int tolerance = 1)
{
    // Red, green and blue are compared one by one, so a rounding step in one component cannot
    // carry into the next as it would in a comparison of whole words. The top byte is ignored.
    for (int shift : { 16, 8, 0 })
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
    return ::testing::AssertionSuccess();
}

// 100 x 100: the left half opaque red, the right half red at 50% alpha.
void WriteHalfTransparentPNG(const std::string& path)
{
    // ARGB32 holds colour that is not premultiplied, so the right half keeps red 255 beside alpha
    // 128 and the blending is left to the code under test.
    QImage image(100, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, x < 50 ? qRgba(255, 0, 0, 255) : qRgba(255, 0, 0, 128));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

// Gives each test a graphics folder of its own with the same PNG in two categories, and points the
// global folder spec at it while the test runs.
class TransparentOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        ResetLayoutRecordClasses();
        fSavedGraphics = gOverlayFilesFSSpec;
        // The test's name goes into the scratch path, so a test that deletes its graphic does not
        // take it from another.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        graphics = filetest::MakeFolders(filetest::Scratch("tran-" + name) + "/" + kGraphicsFolder);
        frames = filetest::MakeFolders(graphics + "/FRAMES");
        cutouts = filetest::MakeFolders(graphics + "/CUT-OUT FILES");
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        // The current category is global too. It is emptied before and after each test, so an
        // overlay is looked up by the category it carries itself.
        setCurrentCategory(TemplatePascalStr<32>());
        // Both categories hold an identical picture, so a difference in what is drawn can come
        // only from the category.
        WriteHalfTransparentPNG(frames + "/Half.png");
        WriteHalfTransparentPNG(cutouts + "/Half.png");
    }
    void TearDown() override
    {
        setCurrentCategory(TemplatePascalStr<32>());
        gOverlayFilesFSSpec = fSavedGraphics;
    }

    // A transparent overlay of `name` in `category` over (left, top, right,
    // bottom) points.
    static std::unique_ptr<TTransparentOverlayObject> Overlay(const std::string& name, const char* category,
                                                              int left = 0, int top = 0, int right = 100,
                                                              int bottom = 100)
    {
        // The box is given in points and converted to fixed point. On the 72-dpi page of Draw one
        // point is one pixel, so the default box covers pixels 0 to 99 both ways.
        std::unique_ptr<TTransparentOverlayObject> object(
            TTransparentOverlayObject::New(CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom))));
        object->SetConstants();
        object->fGraphicFile = NamedSpec(name);
        object->fCategory = TemplatePascalStr<32>(category);
        return object;
    }

    // The four drawings into a blue 72-dpi page of 150 x 120: 0 the editor
    // (its port current), 1 the preview, 2 print, 3 the simple page. Answers
    // the page (the caller disposes it) and what printing answered.
    static GWorldPtr Draw(TTransparentOverlayObject& overlay, int how, bool* printed = nullptr)
    {
        GWorldPtr page = FilledWorld(150, 120, kBlue);
        // Only the two printing calls answer anything. The editor and the preview leave this true,
        // so a test can check all four drawings alike.
        bool answer = true;
        switch (how) {
        case 0: {
            TScalableView view;
            SavedPort saved;
            // DrawContent is handed a view but no world, so the page has to be the current port
            // before the call.
            SetGWorld(page, nullptr);
            overlay.DrawContent(&view);
            break;
        }
        case 1:
            overlay.Draw4Preview(page);
            break;
        case 2:
            answer = overlay.Draw4Printing(page, 72, nullptr);
            break;
        default:
            answer = overlay.SimpleDraw4Printing(page, 72, nullptr);
            break;
        }
        if (printed)
            *printed = answer;
        return page;
    }

    std::string graphics, frames, cutouts;

private:
    // Holds the global folder spec from SetUp until TearDown puts it back, since it would
    // otherwise still name this test's scratch folder.
    FSSpec fSavedGraphics {};
};

// Indexed by the `how` of Draw, so the order must follow its switch. The names only label
// failures.
const char* const kDrawings[] = { "editor", "preview", "print", "simple page" };

// ---- The record ---------------------------------------------------------------------------------

TEST_F(TransparentOverlayTest, RecordIsReadAndWrittenByteForByte)
{
    // Class id (1101, 'tran'), length 524, the descriptor: kind 1, usec 0, stat 1.
    std::vector<unsigned char> record(44 + 524, 0);
    // Stores a number big-endian at an offset from the start of the whole record, header included.
    // Bytes that are not put stay zero.
    auto put = [&record](std::size_t at, UInt32 value, int size) { PutBig(record, at, value, size); };
    put(0, 1101, 4);
    put(4, MakeOSType("tran"), 4);
    put(40, 524, 4);
    const std::size_t d = 44;
    // Bottom 144 and right 72 in 16.16 fixed point, with top and left left at zero. At 72 points
    // to the inch this agrees with the height of 2 and width of 1 stored below as floats.
    put(d + 8, 144u << 16, 4);
    put(d + 12, 72u << 16, 4);
    put(d + 24, 0x3F800000, 4); // width 1 inch
    put(d + 28, 0x40000000, 4); // height 2
    put(d + 160, UInt16(-1), 2);
    put(d + 162, 4242, 4);
    PutPascal(record, d + 166, "Half.png");
    PutPascal(record, d + 230, "FRAMES");
    record[d + 264] = 1;  // stat
    put(d + 266, 1, 2);   // kind

    std::unique_ptr<TLayoutObject> read = ReadOneRecord(record);
    auto* overlay = dynamic_cast<TTransparentOverlayObject*>(read.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetObjectType(), kTransparentOverlayObjectTag);
    EXPECT_EQ(overlay->fCategory.ToUtf8(), "FRAMES");
    EXPECT_TRUE(overlay->fStatFlag);
    // The byte for this flag was not put, so it is read from the zeros the record was filled with.
    EXPECT_FALSE(overlay->fUseCurrentCategory);
    EXPECT_EQ(overlay->fOverlayKind, 1) << "a stored kind is kept";

    // Compares the whole record, header included, so a field the reader dropped or the writer
    // reordered shows up even if no expectation above names it. Hex text keeps a failure readable.
    EXPECT_EQ(vorltest::ToHex(WrittenRecord(*overlay)), vorltest::ToHex(record));
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(TransparentOverlayTest, TheGraphicIsCompositedByItsAlphaEverywhere)
{
    for (int how = 0; how < 4; ++how) {
        auto overlay = Overlay("Half.png", "FRAMES");
        bool printed = false;
        GWorldPtr page = Draw(*overlay, how, &printed);
        EXPECT_TRUE(printed) << kDrawings[how];
        EXPECT_TRUE(Near(PixelAt(page, 25, 50), 0xFF0000u)) << kDrawings[how] << ": the opaque half";
        // Alpha 128 of 255 gives red 128 (0x80) and leaves 127 (0x7F) of the page's blue. The
        // expected 0x80 for blue is one off, which the tolerance of Near allows.
        EXPECT_TRUE(Near(PixelAt(page, 75, 50), 0x800080u)) << kDrawings[how] << ": half the page shows through";
        // The box ends at 100 both ways, so x = 120 and y = 110 lie outside it. Nothing is blended
        // there, and the colour must match exactly.
        EXPECT_EQ(PixelAt(page, 120, 50), 0x0000FFu) << kDrawings[how] << ": beside the box";
        EXPECT_EQ(PixelAt(page, 50, 110), 0x0000FFu) << kDrawings[how] << ": below it";
        myDisposeGWorld(page, false);
    }

    // Core Graphics coordinates grow upwards from the page's bottom.
    GWorldPtr tall = FilledWorld(10, 720, kBlue);
    // The box runs from y = 10 down to 110 on a page 720 high, so its lower edge is 720 - 110 =
    // 610 above the bottom and its height stays 100.
    const CGRect rect = TTransparentOverlayObject::DrawingRect(tall, CRect_AC(0, 10, 100, 110));
    EXPECT_FLOAT_EQ(rect.origin.y, 610.0f);
    EXPECT_FLOAT_EQ(rect.size.height, 100.0f);
    myDisposeGWorld(tall, false);
}

TEST_F(TransparentOverlayTest, CutOutsOnlyInPreviewsAndAMissingGraphicNowhere)
{
    // Must have the size of the page made by Draw, because vectors of different length would
    // compare as different even with nothing drawn.
    const std::vector<UInt32> untouched(150 * 120, 0x0000FFu);
    struct Case {
        const char* name;
        const char* category;
        bool drawn[4]; // editor, preview, print, simple page
    };
    const Case cases[] = {
        { "Half.png", "CUT-OUT FILES", { true, true, false, false } },
        { "Gone.png", "FRAMES", { false, false, false, false } },
    };
    for (const Case& c : cases)
        for (int how = 0; how < 4; ++how) {
            // A new overlay for each drawing, because an overlay keeps its decoded image and an
            // earlier drawing could otherwise affect a later one.
            auto overlay = Overlay(c.name, c.category);
            bool printed = false;
            GWorldPtr page = Draw(*overlay, how, &printed);
            // Leaving a graphic out is not a printing failure: the answer stays true even where
            // nothing is drawn.
            EXPECT_TRUE(printed) << c.name << ", " << kDrawings[how];
            EXPECT_EQ(Pixels(page) != untouched, c.drawn[how]) << c.name << ", " << kDrawings[how];
            myDisposeGWorld(page, false);
        }
}

TEST_F(TransparentOverlayTest, TheGraphicIsDecodedOnceAndSharedByAClone)
{
    auto overlay = Overlay("Half.png", "FRAMES");
    // This print drawing loads the image into fImage and also serves as the reference for the
    // pixels of every later drawing.
    GWorldPtr first = Draw(*overlay, 2);
    CGImageRef image = overlay->fImage;
    ASSERT_NE(image, nullptr);
    // The file is gone: what is drawn now comes from the image decoded once.
    fs::remove(frames + "/Half.png");
    for (int how : { 0, 1, 3 }) {
        GWorldPtr again = Draw(*overlay, how);
        EXPECT_EQ(Pixels(again), Pixels(first)) << kDrawings[how];
        EXPECT_EQ(overlay->fImage, image) << kDrawings[how];
        myDisposeGWorld(again, false);
    }

    // A clone holds its own reference: either may go first.
    for (bool originalFirst : { true, false }) {
        // Both objects are clones, so `overlay` survives the two rounds and each starts from the
        // same image.
        std::unique_ptr<TTransparentOverlayObject> original(overlay->Clone());
        std::unique_ptr<TTransparentOverlayObject> copy(original->Clone());
        EXPECT_EQ(copy->fImage, image);
        // The file name is a Pascal string whose first byte is its length: "Half.png" has 8
        // characters.
        EXPECT_EQ(copy->fGraphicFile.name[0], 8);
        // Bound before the other object is destroyed. The survivor then has to draw with the file
        // already deleted, so it depends wholly on the shared image.
        std::unique_ptr<TTransparentOverlayObject>& survivor = originalFirst ? copy : original;
        (originalFirst ? original : copy).reset();
        GWorldPtr page = Draw(*survivor, 2);
        EXPECT_EQ(Pixels(page), Pixels(first)) << originalFirst;
        myDisposeGWorld(page, false);
    }
    myDisposeGWorld(first, false);
}

TEST_F(TransparentOverlayTest, StreamFormCarriesNeitherGraphicNorCategory)
{
    auto overlay = Overlay("Half.png", "FRAMES", 10, 20, 110, 120);
    CBufferStream_AC stream;
    overlay->WriteTo(&stream);
    // The parts add up to 1211 bytes. A field added to or dropped from the stream changes this sum
    // and breaks reading of streams already written.
    EXPECT_EQ(stream.GetSize(), 16 + 4 + 16 + 1 + 150 + 1024);
    // Writing leaves the position at the end, so it must go back to the start before reading.
    stream.SetPosition(0);
    TTransparentOverlayObject read;
    read.ReadFrom(&stream);
    EXPECT_EQ(read.fBounds, overlay->fBounds);
    EXPECT_EQ(read.fObjectType, kTransparentOverlayObjectTag);
    EXPECT_EQ(read.fGraphicFile.name[0], 0);
    EXPECT_TRUE(read.fCategory.IsEmpty());
    EXPECT_EQ(read.GetCGimageRef(), nullptr);
}

TEST_F(TransparentOverlayTest, DictionaryIsTheFileOverlays)
{
    // The canvas lives on this test's stack, so the previous one has to be set again before the
    // test ends or the global would point at a dead object.
    tNewCanvasSizesVersion14 canvas;
    canvas.templateInfo.dpi = 300;
    tNewCanvasSizesVersion14* saved = getCurrentCanvas();
    SetCurrentCanvas(&canvas);
    for (const char* name : { "Half.png", "Gone.png" }) {
        auto overlay = Overlay(name, "FRAMES", 72, 72, 216, 288);
        std::unique_ptr<TFileOverlayObject> file(
            TFileOverlayObject::New(CLongRect_AC(X2Fix(72), X2Fix(72), X2Fix(216), X2Fix(288))));
        file->SetConstants();
        file->fGraphicFile = NamedSpec(name);
        file->fCategory = TemplatePascalStr<32>("FRAMES");
        const CRect_AC page(0, 0, 1500, 2100);
        const PlistValue dictionary = overlay->CreateObjectDictionary(page);
        // Both objects have the same box, graphic and category, so equal dictionaries mean the
        // transparent overlay exports just as the file overlay does, for a missing graphic as
        // well.
        EXPECT_EQ(dictionary, file->CreateObjectDictionary(page)) << name;
        // The box is 216 - 72 = 144 points wide, which is 2 inches, or 600 pixels at the canvas's
        // 300 dpi.
        EXPECT_EQ(dictionary.value(QStringLiteral("width")).toString(), QStringLiteral("600.000000")) << name;
    }
    SetCurrentCanvas(saved);
}

} // namespace
