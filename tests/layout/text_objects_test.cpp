// The static and editable texts: their records byte by byte, the text box
// and its fitting at print resolution, turned text, QR codes and Code 128
// barcodes read back with a real decoder, the editor's placeholders, the
// export dictionaries (also the image object's), images drawn over a page
// and copies of objects with a cached turned image.

#include "layout/OverlayImageDrawing.h"
#include "layout/PredefinedStrings.h"
#include "layout/TBaseTextObject.h"
#include "layout/TImageObject.h"
#include "layout/TTextObject.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutRecordClasses.h"

#include "foundation/CocoaContext.h"
#include "imaging/Offscreen.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "files/Resources.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "graphics/TextBox.h"
#include "imageio/CodeGenerators.h"
#include "system/PlistValue.h"

#include "support/LayoutFileFixtures.h"
#include "support/TestEnvironment.h"

#include <QString>

#include <gtest/gtest.h>
#include <zbar.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorltest::Bytes;
using vorltest::FromHex;
using vorltest::ToHex;

// Channels are 8-bit values from 0 to 255 held in int, so adding three of them, as Grey does,
// cannot overflow. The defaulted comparison is what Ink and the EXPECT_EQ checks on single pixels
// rely on.
struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};

constexpr RGB kBlue { 0, 0, 255 };
constexpr RGB kWhiteRGB { 255, 255, 255 };

// Takes points and returns them as 16.16 fixed-point numbers, the form kHead shows byte by byte:
// 72 points become 0048 0000.
CLongRect_AC PointsRect(double left, double top, double right, double bottom)
{
    return CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom));
}

// A page of `width` x `height` pixels filled with `fill`.
struct Page {
    Page(short width, short height, RGB fill = kWhiteRGB)
    {
        // A QuickDraw Rect lists top, left, bottom, right, so height comes before width here,
        // unlike the CRect_AC constructor calls below, which pass left and top first.
        const Rect bounds { 0, 0, height, width };
        // Multiplying by 257 spreads an 8-bit channel over the full 16 bits of an RGBColor: 255
        // becomes 65535 and 0 stays 0.
        const RGBColor colour { UInt16(fill.r * 257), UInt16(fill.g * 257), UInt16(fill.b * 257) };
        // A non-fatal check, because googletest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(NewGWorldErased(&world, 32, &bounds, colour), noErr);
    }
    ~Page() { DisposeGWorld(world); }
    // The destructor disposes the world, so a copied Page would dispose it twice. Deleting the
    // copy operations also leaves Page without a move, which is why the QR test keeps its pages
    // behind unique_ptr.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Finds a pixel from the row stride, which may be larger than 4 times the width, plus 4 bytes
    // for each column at 32 bits per pixel. The coordinates are not range checked, so callers must
    // stay inside the page.
    const unsigned char* At(int h, int v) const
    {
        PixMapHandle pm = GetGWorldPixMap(world);
        return reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm)) + std::ptrdiff_t(v) * GetPixRowBytes(pm)
            + 4 * h;
    }
    RGB Pixel(int h, int v) const
    {
        const unsigned char* p = At(h, v);
        // Byte 0 of a 32-bit pixel is not a colour channel; red, green and blue follow it in that
        // order.
        return { p[1], p[2], p[3] };
    }
    int Width() const
    {
        Rect r;
        GetPortBounds(world, &r);
        return r.right - r.left;
    }
    int Height() const
    {
        Rect r;
        GetPortBounds(world, &r);
        return r.bottom - r.top;
    }
    // The smallest rectangle holding every pixel other than `background`.
    CRect_AC Ink(RGB background) const
    {
        // The edges start inverted, so the first differing pixel sets all four of them.
        int left = Width(), top = Height(), right = 0, bottom = 0;
        for (int v = 0; v < Height(); ++v)
            for (int h = 0; h < Width(); ++h)
                if (!(Pixel(h, v) == background)) {
                    // Right and bottom are exclusive, hence the + 1 below. A lone pixel at (5, 7)
                    // gives left 5, top 7, right 6, bottom 8.
                    left = std::min(left, h);
                    top = std::min(top, v);
                    right = std::max(right, h + 1);
                    bottom = std::max(bottom, v + 1);
                }
        // A found pixel makes right at least 1, so 0 can only mean that nothing differs from the
        // background. Tests for a blank page check the right edge of the result against 0.
        return right == 0 ? CRect_AC() : CRect_AC(short(left), short(top), short(right), short(bottom));
    }
    // Returns the plain mean of the three channels, row by row from the top left, without padding.
    // That is the layout zbar reads, and it lets two areas of equal size be compared as vectors.
    // The area must lie inside the page.
    std::vector<unsigned char> Grey(CRect_AC area) const
    {
        std::vector<unsigned char> grey;
        for (int v = area.top; v < area.bottom; ++v)
            for (int h = area.left; h < area.right; ++h) {
                const RGB p = Pixel(h, v);
                grey.push_back(static_cast<unsigned char>((p.r + p.g + p.b) / 3));
            }
        return grey;
    }

    GWorldPtr world { nullptr };
};

struct Decoded {
    std::string type;
    std::string data;
};

// Every symbol zbar finds on the page.
std::vector<Decoded> Decode(const Page& page)
{
    using namespace zbar;
    const int w = page.Width();
    const int h = page.Height();
    std::vector<unsigned char> grey = page.Grey(CRect_AC(0, 0, short(w), short(h)));
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // ZBAR_NONE applies the setting to every symbology, so a code of the wrong kind is also
    // reported and the type checks in the tests mean something.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    // Y800 is 8-bit greyscale, one byte per pixel, as Grey produces it.
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(w), unsigned(h));
    // The null cleanup handler leaves the buffer with the vector. zbar only borrows it, so grey
    // must stay alive and unchanged until the image is destroyed.
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    std::vector<Decoded> found;
    // The scan returns a negative number on error and 0 when it finds nothing; both give an empty
    // result. Names and data are copied into std::string here because zbar's symbols go away with
    // the image.
    if (zbar_scan_image(scanner, image) > 0)
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
            found.push_back({ zbar_get_symbol_name(zbar_symbol_get_type(s)), zbar_symbol_get_data(s) });
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// Gives each test an empty record class registry and no current canvas. Tests that read records
// register the classes themselves, and tests that need a resolution from the canvas set one.
class TextObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        ResetLayoutRecordClasses();
        // The current canvas is global state. Some tests point it at a local object, so the
        // earlier pointer is kept here and put back in TearDown.
        fSavedCanvas = getCurrentCanvas();
        SetCurrentCanvas(nullptr);
    }
    void TearDown() override
    {
        SetCurrentCanvas(fSavedCanvas);
        ResetLayoutRecordClasses();
    }

    // A static text at (x, y) inches, w x h inches, placed as the layout
    // view places objects.
    static std::unique_ptr<TTextObject> Text(const char* text, double x, double y, double w, double h)
    {
        // 72 points make an inch. Text("VORL", 1, 1, 2, 0.5) covers 72, 72, 216, 108 points, which
        // is 300 to 900 by 300 to 450 pixels when printed at 300 dpi.
        std::unique_ptr<TTextObject> o(TTextObject::New(PointsRect(72 * x, 72 * y, 72 * (x + w), 72 * (y + h))));
        o->SetConstants();
        o->fText = CStr255_AC(text);
        return o;
    }

    // Takes ownership of the object made from the record. Tests assert that the result is not null
    // before they cast it to the class its type tag names.
    static std::unique_ptr<TLayoutObject> ReadBack(const Bytes& record)
    {
        return std::unique_ptr<TLayoutObject>(vorltest::ReadBackRecord(record));
    }

    static Bytes Written(TLayoutObject& o) { return vorltest::WrittenRecord(o); }

    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
};

// Builds a record body of exactly `size` bytes, zero except for the listed parts, each of which is
// hex copied to its byte offset. Offsets are not checked against the size, so a part must end
// within it. Expected bytes can thus be written field by field, with the rest known to be zero.
Bytes Descriptor(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string>> parts)
{
    Bytes d(size, 0);
    for (const auto& [at, hex] : parts) {
        const Bytes b = FromHex(hex);
        std::copy(b.begin(), b.end(), d.begin() + long(at));
    }
    return d;
}

// Left 72, top 72, right 144, bottom 216 points: 1 x 2 inches at (1, 1).
const std::string kHead = "0048 0000 0048 0000 00D8 0000 0090 0000  3F800000 3F800000 3F800000 40000000";

// ---- Records ----------------------------------------------------------------------------

TEST_F(TextObjectTest, StaticTextRecordReadsAndWritesTheSameBytes)
{
    RegisterLayoutObjectRecordClasses();
    // The text at 160 is a length byte followed by its characters, in a field of 256 bytes, so the
    // style starts at 416. Seven 16-bit values take 14 bytes, and the rotation follows at 430. In
    // hex, 0018 is size 24 and 005A is 90 degrees.
    const Bytes record = vorltest::LayoutRecord(kTextObjectTag, 1101,
        Descriptor(688, { { 0, kHead }, { 160, "06 53756D6D6572" },         // "Summer"
                          { 416, "FFFF 0000 0000 0018 0003 0001 0001" },     // red, 24, font 3, bold, centred
                          { 430, "005A 0001 0007 0002" } }));                // 90 degrees, flag, extra, barcode
    auto object = ReadBack(record);
    ASSERT_TRUE(object);
    ASSERT_EQ(object->GetObjectType(), kTextObjectTag);
    auto* text = static_cast<TTextObject*>(object.get());
    EXPECT_EQ(text->fText, "Summer");
    EXPECT_EQ(text->fTextInfo.red, 65535);
    EXPECT_EQ(text->fTextInfo.size, 24);
    EXPECT_EQ(text->fTextInfo.justification, 1);
    EXPECT_EQ(text->fRotation, 90);
    EXPECT_EQ(text->fNoPrintToFile, 1);
    EXPECT_EQ(text->fExtra, 7);
    EXPECT_EQ(text->fCodeType, 2);
    // Comparing the whole record also covers what the field checks above leave out, such as green,
    // blue, font, face, the rectangle and the zero bytes after the last field. Hex strings make a
    // difference readable in the failure message.
    EXPECT_EQ(ToHex(Written(*text)), ToHex(record));
}

TEST_F(TextObjectTest, EditableTextPrintsTheCurrentPredefinedText)
{
    RegisterLayoutObjectRecordClasses();
    // Varies only the stored text and the number at offset 432; the two flags after it are both 1.
    // The editable record is 692 bytes long, 4 more than the static one.
    const auto record = [](const std::string& text, const std::string& number) {
        return vorltest::LayoutRecord(kEditTextObjectTag, 1102,
            Descriptor(692, { { 0, kHead }, { 160, text }, { 416, "0000 0000 0000 000C 0003 0000 0000" },
                              { 432, number + " 0001 0001" } }));
    };
    // The stored text is the predefined text of the time of writing.
    const Bytes three = record("08 537472696E672033", "0003"); // "String 3"
    auto object = ReadBack(three);
    ASSERT_TRUE(object);
    ASSERT_EQ(object->GetObjectType(), kEditTextObjectTag);
    auto* edit = static_cast<TEditTextObject*>(object.get());
    EXPECT_EQ(edit->fNumber, 3);
    EXPECT_EQ(edit->fLoadOption, 1);
    EXPECT_EQ(edit->fNoPrintToFile, 1);
    EXPECT_EQ(ToHex(Written(*edit)), ToHex(three));

    // Read back after text 3 changed: the new text, shown and printed; the
    // preview shows the label.
    setPredefinedString(3, CStr255_AC("Ms. Jones"));
    auto changed = ReadBack(three);
    ASSERT_TRUE(changed);
    auto* again = static_cast<TEditTextObject*>(changed.get());
    CStr255_AC shown, printed, preview;
    again->GetStringToDraw(shown, false);
    again->GetStringToDraw(printed, true);
    again->GetStringToDraw4Preview(preview, true);
    EXPECT_EQ(shown, "Ms. Jones");
    EXPECT_EQ(printed, "Ms. Jones");
    EXPECT_EQ(preview, "Label 3");
    EXPECT_EQ(ToHex(Written(*again)), ToHex(record("09 4D732E204A6F6E6573", "0003")));

    // A number outside the twenty texts reads as an empty text and is kept.
    auto outside = ReadBack(record("08 537472696E672033", "0019"));
    ASSERT_TRUE(outside);
    auto* far = static_cast<TEditTextObject*>(outside.get());
    EXPECT_EQ(far->fNumber, 25);
    EXPECT_TRUE(far->fText.IsEmpty());
    far->GetStringToDraw(printed, true);
    EXPECT_TRUE(printed.IsEmpty());
    EXPECT_EQ(ToHex(Written(*far)), ToHex(record("00", "0019")));
}

TEST_F(TextObjectTest, StreamFormKeepsTextStyleRotationAndNumber)
{
    auto original = Text("Class of 2027", 1, 1, 2, 0.5);
    original->fTextInfo.size = 30;
    original->fRotation = 180;
    CBufferStream_AC stream;
    original->WriteTo(&stream);
    // Writing leaves the position at the end, so the stream is rewound before the same bytes are
    // read.
    stream.SetPosition(0);
    TTextObject read;
    read.ReadFrom(&stream);
    EXPECT_EQ(read.fText, "Class of 2027");
    EXPECT_EQ(read.fTextInfo.size, 30);
    EXPECT_EQ(read.fRotation, 180);
    // Ending exactly at the end shows that ReadFrom consumes as many bytes as WriteTo produced. A
    // field handled on one side only would shift whatever follows the object in a stream.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());

    setPredefinedString(4, CStr255_AC("Team"));
    std::unique_ptr<TEditTextObject> edit(TEditTextObject::New(PointsRect(0, 0, 72, 36)));
    // The test never assigns fText here. The "Team" expected below has to come from predefined
    // text 4, found through the number.
    edit->fNumber = 4;
    CBufferStream_AC editStream;
    edit->WriteTo(&editStream);
    editStream.SetPosition(0);
    TEditTextObject editRead;
    editRead.ReadFrom(&editStream);
    EXPECT_EQ(editRead.fNumber, 4);
    EXPECT_EQ(editRead.fText, "Team");
    EXPECT_EQ(editStream.GetPosition(), editStream.GetSize());
}

// ---- Text at print resolution ---------------------------------------------------------------

TEST_F(TextObjectTest, PrintedTextLiesInItsRectangleAtFiftyPoints)
{
    auto object = Text("VORL", 1, 1, 2, 0.5);
    object->fTextInfo.red = 65535; // red
    // A blue page under red text lets Ink find the glyphs and makes any blended edge pixel show up
    // as a third colour.
    Page page(1200, 900, kBlue);
    ASSERT_TRUE(object->Draw4Printing(page.world, 300, nullptr));
    const CRect_AC ink = page.Ink(kBlue);
    EXPECT_GE(ink.left, 300);
    EXPECT_GE(ink.top, 300);
    EXPECT_LE(ink.right, 900);
    EXPECT_LE(ink.bottom, 450);
    // The size is read from the port after drawing, where Draw4Printing leaves the one it last
    // used. The fitting test below depends on this too.
    EXPECT_EQ(GetPortTextSize(page.world), 50); // 12 x 300 / 72
    const int capHeight = ink.bottom - ink.top;
    EXPECT_NEAR(capHeight, 36, 3); // capitals of DejaVu Sans at 50 pixels

    // Turned a quarter turn: the same glyphs across the turned box, and only
    // pixels of exactly the text colour reach the page.
    object->fRotation = 90;
    Page turned(1200, 900, kBlue);
    ASSERT_TRUE(object->Draw4Printing(turned.world, 300, nullptr));
    const CRect_AC turnedInk = turned.Ink(kBlue);
    EXPECT_GE(turnedInk.left, 300);
    EXPECT_LE(turnedInk.right, 900);
    // After a quarter turn the height of the capitals lies along the horizontal axis, so the ink
    // is as wide as it was high before, give or take 2 pixels.
    EXPECT_NEAR(turnedInk.right - turnedInk.left, capHeight, 2);
    EXPECT_GT(turnedInk.bottom - turnedInk.top, turnedInk.right - turnedInk.left);
    for (int v = 0; v < turned.Height(); ++v)
        for (int h = 0; h < turned.Width(); ++h) {
            const RGB p = turned.Pixel(h, v);
            // The fatal assertion stops at the first wrong pixel instead of reporting up to a
            // million. The parentheses around the RGB value keep the preprocessor from splitting
            // the macro argument at its commas.
            ASSERT_TRUE(p == kBlue || p == (RGB { 255, 0, 0 })) << h << "," << v;
        }
}

TEST_F(TextObjectTest, OneLineRectanglesAreFittedWhenPrintedNotInThePreview)
{
    struct Case {
        const char* text;
        double height;      // inches
        short printedSize;  // 0: fitted below 50
    };
    // Each box is 1 inch wide, or 300 pixels in print. At 0.25 inch it is 75 pixels high, room for
    // one line at size 50 but not two, so long text is fitted. At 0.5 inch it is 150 pixels high
    // and the size stays 50 even though the text is the same. The very long text in 30 pixels ends
    // at 5, the smallest size expected.
    const Case cases[] = {
        { "VORL", 0.25, 50 },                                                 // fits
        { "The quick brown fox jumps over the lazy dog", 0.25, 0 },          // condensed, then smaller
        { "The quick brown fox jumps over the lazy dog, again and again and again and again and again and again, "
          "and once more the quick brown fox jumps over the lazy dog, again and again and again and again "
          "and again and again and again and again",
          0.1, 5 },
        { "The quick brown fox jumps over the lazy dog", 0.5, 50 },          // two lines: never fitted
    };
    for (const Case& c : cases) {
        auto object = Text(c.text, 0.5, 0.5, 1.0, c.height);
        Page page(600, 400);
        object->Draw4Printing(page.world, 300, nullptr);
        const short size = GetPortTextSize(page.world);
        // The fitted size depends on font metrics, so only a range is checked: strictly between 5
        // and 50, with the condensed face still set on the port.
        if (c.printedSize == 0) {
            EXPECT_LT(size, 50) << c.text;
            EXPECT_GT(size, 5) << c.text;
            EXPECT_TRUE(GetPortTextFace(page.world) & condense) << c.text;
        } else {
            EXPECT_EQ(size, c.printedSize) << c.text;
        }
        Page preview(600, 400);
        object->Draw4Preview(preview.world);
        // The preview keeps the nominal 12 for each case, including those that printing shrinks.
        EXPECT_EQ(GetPortTextSize(preview.world), 12) << c.text;
    }
}

TEST_F(TextObjectTest, TextBoxWrapsJustifiesAndClips)
{
    Page page(200, 100);
    // OldTextBox_AC takes no port and draws into the current one with its font and size. The world
    // must therefore be set first, and the font and size again for each new page.
    SetGWorld(page.world, nullptr);
    TextFont(3);
    TextSize(12);
    const std::string text = "one two three four five six seven eight nine ten eleven twelve";
    const CRect_AC box(10, 10, 110, 40);
    // Twelve words need more lines than the 30 pixels of height can show, so the bottom check
    // below tests the clipping and the last check tests the wrapping.
    OldTextBox_AC(text.data(), long(text.size()), &box, 0, true);
    const CRect_AC ink = page.Ink(kWhiteRGB);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 110);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 40);
    EXPECT_GT(ink.bottom - ink.top, 16); // more than one line

    struct Case {
        short justification;
        int expectedLeft, expectedRight;  // where the short word's ink must be
    };
    // The box runs from 10 to 110. "Hi" is far narrower than 50 pixels, so it must lie in the left
    // half for 0, in the middle 35 to 85 for 1, and in the right half for -1.
    for (const Case& c : { Case { 0, 10, 60 }, Case { 1, 35, 85 }, Case { -1, 60, 110 } }) {
        Page one(200, 40);
        SetGWorld(one.world, nullptr);
        TextFont(3);
        TextSize(12);
        const CRect_AC line(10, 5, 110, 30);
        OldTextBox_AC("Hi", 2, &line, c.justification, true);
        const CRect_AC word = one.Ink(kWhiteRGB);
        EXPECT_GE(word.left, c.expectedLeft) << c.justification;
        EXPECT_LE(word.right, c.expectedRight) << c.justification;
    }
}

// ---- Codes ------------------------------------------------------------------------------------

TEST_F(TextObjectTest, QRCodesDecodeUprightAndTurned)
{
    const char* message = "https://studio.example/order/4711";
    auto object = Text(message, 1, 1, 1, 1);
    object->fCodeType = kQRCodeCode;
    std::vector<std::unique_ptr<Page>> pages;
    // The order fixes the indices used after the loop: pages[0] is upright, pages[1] is turned by
    // 180 and pages[2] by 90.
    for (short rotation : { 0, 180, 90, 270 }) {
        object->fRotation = rotation;
        pages.push_back(std::make_unique<Page>(600, 600));
        ASSERT_TRUE(object->Draw4Printing(pages.back()->world, 300, nullptr));
        const std::vector<Decoded> found = Decode(*pages.back());
        ASSERT_EQ(found.size(), 1u) << rotation;
        EXPECT_EQ(found[0].type, "QR-Code");
        EXPECT_EQ(found[0].data, message);
        const CRect_AC ink = pages.back()->Ink(kWhiteRGB);
        EXPECT_GE(ink.left, 300);
        EXPECT_GE(ink.top, 300);
        EXPECT_LE(ink.right, 600);
        EXPECT_LE(ink.bottom, 600);
    }
    const CRect_AC box(300, 300, 600, 600);
    EXPECT_EQ(pages[0]->Grey(box), pages[1]->Grey(box)); // 180 prints upright
    EXPECT_NE(pages[0]->Grey(box), pages[2]->Grey(box)); // 90 turns the code
    // The code at 90 degrees is the upright one turned a quarter turn
    // counter-clockwise (up to the rounding of module edges).
    const auto dark = [](RGB p) { return p.r + p.g + p.b < 3 * 128; };
    int same = 0, total = 0;
    // A pixel at (h, v) in the upright code is looked up at (v, 299 - h) in the turned one. The
    // top left corner (0, 0) thus maps to (0, 299), the bottom left, which is a quarter turn
    // counter-clockwise. Of the 90000 pixels, more than 85500 must agree.
    for (int v = 0; v < 300; ++v)
        for (int h = 0; h < 300; ++h, ++total)
            same += dark(pages[0]->Pixel(300 + h, 300 + v)) == dark(pages[2]->Pixel(300 + v, 300 + 299 - h)) ? 1 : 0;
    EXPECT_GT(same, total * 95 / 100);
}

TEST_F(TextObjectTest, BarcodesDecodeWithTheirQuietZone)
{
    auto object = Text("ISB601-0042", 0.5, 0.5, 2, 0.5);
    object->fCodeType = kBarcodeCode;
    Page page(900, 300);
    ASSERT_TRUE(object->Draw4Printing(page.world, 300, nullptr));
    const std::vector<Decoded> found = Decode(page);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].type, "CODE-128");
    EXPECT_EQ(found[0].data, "ISB601-0042");

    // Generates the same code again just to learn its width. The box is 2 inches or 600 pixels
    // wide, so dividing by the image width gives the printed width of one module, taking one image
    // pixel per module.
    CGImageRef code = CreateCode128Image("ISB601-0042", 7);
    ASSERT_TRUE(code);
    const double module = 600.0 / double(CGImageGetWidth(code));
    CGImageRelease(code);
    // The box covers rows 150 to 300 and columns 150 to 750, so row 225 crosses the bars at half
    // height. Scanning inward from both sides finds the outermost bars; the red channel is enough
    // on a white page with dark bars.
    const int row = 225;
    int firstBar = 150, lastBar = 750;
    while (firstBar < 750 && page.Pixel(firstBar, row).r > 128)
        ++firstBar;
    while (lastBar > 150 && page.Pixel(lastBar - 1, row).r > 128)
        --lastBar;
    // The quiet zone must be 7 modules wide on each side. One pixel is allowed for the rounding of
    // bar edges.
    EXPECT_GE(firstBar - 150, int(7 * module) - 1);
    EXPECT_GE(750 - lastBar, int(7 * module) - 1);

    // An empty text draws nothing and counts as drawn.
    object->fText = CStr255_AC("");
    Page empty(900, 300, kBlue);
    EXPECT_TRUE(object->Draw4Printing(empty.world, 300, nullptr));
    // A right edge of 0 is the empty result of Ink: the blue page was not touched, not even by a
    // white background for the code.
    EXPECT_EQ(empty.Ink(kBlue).right, 0);
}

// ---- Editor ---------------------------------------------------------------------------------

TEST_F(TextObjectTest, EditorShowsThePlaceholderOfTheCode)
{
    struct Case {
        short code;
        short rotation;
        short picture;
    };
    // Code 1 shows picture 156 upright and at 90 degrees. Code 2 has a separate picture, 159, for
    // quarter turns, while 180 degrees shares 157 with upright, just as a printed QR code looks
    // the same at 0 and 180.
    for (const Case& c : { Case { 1, 0, 156 }, Case { 1, 90, 156 }, Case { 2, 0, 157 }, Case { 2, 180, 157 },
                           Case { 2, 90, 159 }, Case { 2, 270, 159 } }) {
        auto object = Text("x", 0, 0, 1, 1);
        object->fCodeType = c.code;
        object->fRotation = c.rotation;
        EXPECT_EQ(object->PlaceholderPictureID(), c.picture) << c.code << " " << c.rotation;

        // Drawn scaled into the rectangle, as the picture itself draws.
        Page drawn(100, 100), expected(100, 100);
        const CRect_AC rect(10, 10, 90, 60);
        SetGWorld(drawn.world, nullptr);
        object->DrawCodePlaceholder(rect);
        SetGWorld(expected.world, nullptr);
        PicHandle picture = GetPicture(c.picture);
        ASSERT_TRUE(picture);
        DrawPicture(picture, &rect);
        EXPECT_EQ(drawn.Grey(CRect_AC(0, 0, 100, 100)), expected.Grey(CRect_AC(0, 0, 100, 100)));
        // Two blank pages would also be equal, so this makes sure that something was drawn.
        EXPECT_NE(drawn.Ink(kWhiteRGB).right, 0);
    }
    for (int id = 156; id <= 159; ++id)
        EXPECT_TRUE(GetPicture(short(id))) << id;
}

TEST_F(TextObjectTest, CodeGeneratorsNeedSystemTenNine)
{
    // The parts must be compared as numbers, major first. As text, "10.14.6" would sort before
    // "10.9", and looking at the minor number alone would reject 11.2.
    const struct {
        const char* version;
        bool expected;
    } cases[] = { { "Version 10.8.5", false }, { "version 10.6", false }, { "Version 10.7.2", false },
                  { "Version 10.14.6", true }, { "Version 10.9", true }, { "Version 11.2", true } };
    for (const auto& c : cases)
        EXPECT_EQ(versionStringIsGreaterOrEqualTo9(QString(c.version)), c.expected) << c.version;
    EXPECT_TRUE(systemVersionIsGreaterOrEqualTo9()); // the platform answers 10.14.6
}

// ---- Dictionaries -----------------------------------------------------------------------------

TEST_F(TextObjectTest, UnrotatedTextFrameTurnsAboutTheCentre)
{
    // The centre is (50, 25). Swapping the sides gives 50 x 100 around the same centre, so the
    // origin becomes 50 - 25 = 25 and 25 - 50 = -25.
    const CGRect frame = CGRectMake(0, 0, 100, 50);
    for (int degrees : { 90, 270, -90 }) {
        const CGRect r = unrotatedTextFrame(frame, degrees);
        EXPECT_FLOAT_EQ(r.origin.x, 25);
        EXPECT_FLOAT_EQ(r.origin.y, -25);
        EXPECT_FLOAT_EQ(r.size.width, 50);
        EXPECT_FLOAT_EQ(r.size.height, 100);
    }
    // Angles other than quarter turns leave the frame as it is, including oblique ones such as 45.
    for (int degrees : { 0, 180, 45 }) {
        const CGRect r = unrotatedTextFrame(frame, degrees);
        EXPECT_FLOAT_EQ(r.origin.x, 0);
        EXPECT_FLOAT_EQ(r.size.width, 100);
    }
}

TEST_F(TextObjectTest, DictionariesCarryTheTurnedFrameAndTheStyle)
{
    tNewCanvasSizesVersion14 canvas;
    canvas.templateInfo.dpi = 300;
    // The pixel values below come from this canvas's 300 dpi, so it must be current before a
    // dictionary is made. TearDown puts the earlier canvas back.
    SetCurrentCanvas(&canvas);
    setPredefinedString(3, CStr255_AC("Ms. Jones"));

    const auto style = [](TBaseTextObject& o) {
        o.fTextInfo.red = 65535;
        o.fTextInfo.green = 32768;
        o.fTextInfo.justification = 1;
        o.fRotation = 90;
        o.fNoPrintToFile = 1;
    };
    auto text = Text("Summer", 1, 2, 2, 0.5);
    style(*text);
    std::unique_ptr<TEditTextObject> edit(TEditTextObject::New(PointsRect(72, 144, 216, 180)));
    edit->SetConstants();
    edit->fNumber = 3;
    style(*edit);

    // At 300 dpi the box starts at (300, 600) and measures 600 x 150, with its centre at (600,
    // 675). Swapped to 150 x 600 it starts at 600 - 75 = 525 and 675 - 300 = 375. The values are
    // compared as text, so the formats count too: whole numbers for the start, six decimals for
    // the sizes. The colour keeps the high byte of each channel: 65535, 32768, 0 gives ff8000.
    const std::pair<const char*, const char*> head[] = {
        { "startx", "525" }, { "starty", "375" }, { "width", "150.000000" }, { "height", "600.000000" },
        { "fontsize", "50" }, { "fonttype", "Geneva" }, { "textAlignment", "center" }, { "color", "ff8000" },
        { "degrees", "90.000000" }, { "rotation", "1.570796" },
    };
    const PlistValue t = text->CreateObjectDictionary(CRect_AC());
    const PlistValue e = edit->CreateObjectDictionary(CRect_AC());
    for (const auto& [key, value] : head) {
        EXPECT_EQ(t.value(key).toString(), value) << key;
        EXPECT_EQ(e.value(key).toString(), value) << key;
    }
    EXPECT_EQ(t.value("string").toString(), "Summer");
    EXPECT_FALSE(t.contains("useforprinttofile"));
    // The ten keys of `head` and "string" make eleven. A static text exports no print flag even
    // though fNoPrintToFile is set.
    EXPECT_EQ(t.count(), 11u);
    EXPECT_EQ(e.value("stringnumber").toString(), "3");
    // The exported key has the opposite sense of the field: fNoPrintToFile 1 gives "NO" and 0
    // gives "YES".
    EXPECT_EQ(e.value("useforprinttofile").toString(), "NO");
    EXPECT_EQ(e.value("string").toString(), "Ms. Jones");
    edit->fNoPrintToFile = 0;
    EXPECT_EQ(edit->CreateObjectDictionary(CRect_AC()).value("useforprinttofile").toString(), "YES");

    // Alignment: absent for values other than 0, 1 and -1.
    for (const auto& [justification, name] : { std::pair<short, const char*> { 0, "left" }, { -1, "right" } }) {
        text->fTextInfo.justification = justification;
        EXPECT_EQ(text->CreateObjectDictionary(CRect_AC()).value("textAlignment").toString(), name);
    }
    text->fTextInfo.justification = 4;
    EXPECT_FALSE(text->CreateObjectDictionary(CRect_AC()).contains("textAlignment"));
}

TEST_F(TextObjectTest, ImageObjectDictionaryTurnsItsBox)
{
    const std::string path = vorltest::TestRoot() + "/IMG_0001.JPG";
    // The temporary stream is closed at the end of this statement, so the file exists before its
    // path is turned into an FSSpec. Its four characters are no real JPEG; the dictionary is
    // expected to hold only the box, path and rotation.
    std::ofstream(path) << "jpeg";
    std::unique_ptr<TImageObject> image(TImageObject::New(PointsRect(72, 144, 216, 360))); // 2 x 3 in at (1, 2)
    image->SetConstants();
    image->fImageRotation = 90;
    image->fImageFile = NSStringFilePathToFSSpec(QString::fromStdString(path));

    // Upright, the box starts at (300, 600) and measures 600 x 900 pixels, with its centre at
    // (600, 1050). A quarter turn makes it 900 x 600, starting at 600 - 450 = 150 and 1050 - 300 =
    // 750.
    const auto check = [&](const PlistValue& d) {
        EXPECT_EQ(d.value("startx").toString(), "150");
        EXPECT_EQ(d.value("starty").toString(), "750");
        EXPECT_EQ(d.value("width").toString(), "900.000000");
        EXPECT_EQ(d.value("height").toString(), "600.000000");
        EXPECT_EQ(d.value("filepath").toString(), QString::fromStdString(path));
        EXPECT_EQ(d.value("degrees").toString(), "90.000000");
        EXPECT_EQ(d.value("rotation").toString(), "1.570796");
    };
    check(image->CreateObjectDictionary(CRect_AC(0, 0, 2400, 3000))); // no canvas: 300 dpi
    tNewCanvasSizesVersion14 canvas;
    canvas.templateInfo.dpi = 300;
    SetCurrentCanvas(&canvas);
    check(image->CreateObjectDictionary(CRect_AC(0, 0, 2400, 3000)));

    image->fImageRotation = 0;
    const PlistValue upright = image->CreateObjectDictionary(CRect_AC(0, 0, 2400, 3000));
    EXPECT_EQ(upright.value("startx").toString(), "300");
    EXPECT_EQ(upright.value("starty").toString(), "600");
    EXPECT_EQ(upright.value("width").toString(), "600.000000");
}

// ---- Images over a page, copies -----------------------------------------------------------

TEST_F(TextObjectTest, OverlayImageIsBlendedIntoItsBox)
{
    Page page(200, 720);
    const CRect_AC box(20, 10, 120, 110);
    // Quartz measures from the bottom left, so the box's bottom edge at 110 on a page 720 high
    // becomes y = 720 - 110 = 610. The height is much larger than the box, so a missing flip would
    // put the image far from where it is looked for.
    const CGRect rect = CRectToCGRect(CRect_AC(0, 0, 200, 720), box);
    EXPECT_FLOAT_EQ(rect.origin.y, 610);

    // Red at half alpha, not premultiplied.
    std::vector<unsigned char> pixels(4 * 4 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 255;
        pixels[i + 3] = 128;
    }
    // The provider uses the vector's memory without copying it and has no release callback, so
    // pixels must outlive the image.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels.data(), pixels.size(), nullptr);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // 4 x 4 pixels of 8 bits per channel, 32 bits per pixel and 16 bytes per row. Alpha last with
    // big-endian order means the bytes lie in memory as red, green, blue, alpha, matching the loop
    // above.
    CGImageRef image = CGImageCreate(4, 4, 8, 32, 16, space, CGBitmapInfo(kCGImageAlphaLast) | kCGBitmapByteOrder32Big,
                                     provider, nullptr, false, kCGRenderingIntentDefault);
    // The image holds its own references to the colour space and the provider, so the test can
    // give up its own right away.
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    ASSERT_TRUE(image);
    EXPECT_EQ(DrawOverlayImageToGWorld(image, page.world, rect), noErr);
    CGImageRelease(image);

    // Half red over white: red stays 255, while green and blue fall to 255 x (1 - 128/255) = 127,
    // within the tolerance of 1. If the alpha were ignored, they would be 0.
    const RGB inside = page.Pixel(60, 50);
    EXPECT_EQ(inside.r, 255);
    EXPECT_NEAR(inside.g, 128, 1);
    EXPECT_NEAR(inside.b, 128, 1);
    EXPECT_EQ(page.Pixel(60, 5), kWhiteRGB);
    EXPECT_EQ(page.Pixel(60, 115), kWhiteRGB);
    EXPECT_EQ(page.Ink(kWhiteRGB).top, 10);
    EXPECT_EQ(page.Ink(kWhiteRGB).bottom, 110);
}

TEST_F(TextObjectTest, CopiesMakeTheirOwnTurnedImage)
{
    // Runs twice so that each object is destroyed before the other once. If the copy shared the
    // cached world, the second destruction would dispose it again.
    for (bool originalFirst : { true, false }) {
        auto original = Text("Copy", 0, 0, 2, 0.5);
        original->fRotation = 270;
        // Fills the original's cache before cloning. The offscreen has the size of the rectangle
        // passed in, 144 x 36, although the rotation is 270: the text is drawn upright there.
        original->DrawTextOnOffscreen(original->fText, CRect_AC(0, 0, 144, 36), 1.0f, 72);
        ASSERT_TRUE(original->fTextOffscreen);
        Rect bounds;
        GetPortBounds(original->fTextOffscreen, &bounds);
        EXPECT_EQ(bounds.right - bounds.left, 144);
        EXPECT_EQ(bounds.bottom - bounds.top, 36);
        std::unique_ptr<TTextObject> copy(original->Clone());
        // The clone takes the text and the rotation but starts without a cached image; drawing it
        // below makes one of its own.
        EXPECT_EQ(copy->fTextOffscreen, nullptr);
        EXPECT_EQ(copy->fText, "Copy");
        EXPECT_EQ(copy->fRotation, 270);
        Page page(300, 100);
        copy->Draw4Preview(page.world);
        EXPECT_NE(copy->fTextOffscreen, nullptr);
        EXPECT_NE(copy->fTextOffscreen, original->fTextOffscreen);
        if (originalFirst)
            original.reset();
        else
            copy.reset();
    }

    std::unique_ptr<TEditTextObject> edit(TEditTextObject::New(PointsRect(0, 0, 72, 36)));
    edit->fNumber = 7;
    edit->fLoadOption = 1;
    // Clone must return the derived class with its own fields. The type tag and the number would
    // be lost if only the base part were copied.
    std::unique_ptr<TEditTextObject> copy(edit->Clone());
    EXPECT_EQ(copy->GetObjectType(), kEditTextObjectTag);
    EXPECT_EQ(copy->fNumber, 7);
    EXPECT_EQ(copy->fLoadOption, 1);
}

} // namespace
