// The image object: its record byte by byte, reading it back through the
// layout reader, copies, turning the box, the turned drawing and the
// preparation for a job file.

#include "layout/TImageObject.h"

#include "layout/LayoutFile.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "graphics/QDOffscreen.h"

#include "support/LayoutFileFixtures.h"
#include "support/RecordingLayoutClasses.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorltest::Bytes;
using vorltest::FromHex;
using vorltest::ToHex;

// Most tests here start from EveryField, which gives an object distinct values, and compare what
// WriteToNew, the layout reader, Clone or SetImageFSSpec makes of it. The expected bytes are laid
// down separately in EveryFieldRecord, so the writer is not checked against itself. Boxes are
// given in points and become 16.16 numbers, while the object also keeps its place and size in
// inches at 72 points each. The drawing test needs no object: it draws into small offscreen worlds
// and reads the pixels back. The last test works through the global input handler and the shared
// input preferences, which must be set before SetImageFSSpec is called.
CLongRect_AC PointsRect(double left, double top, double right, double bottom)
{
    return CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom));
}

// Writes a Pascal string: a length byte, then the text without a terminating zero. The text must
// be shorter than 256 characters and fit the field, as neither is checked here, and bytes after
// the text keep their old contents.
void SetPString(unsigned char* to, const char* text)
{
    to[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(to + 1, text, to[0]);
}

// An object with a distinct value in every field the descriptor holds.
std::unique_ptr<TImageObject> EveryField()
{
    std::unique_ptr<TImageObject> o(TImageObject::New(PointsRect(72, 36, 216, 252))); // 2 x 3 inches at (1, 0.5)
    o->SetConstants();
    o->fResizeMode = 2;
    o->fImageFile.vRefNum = -3;
    // All four bytes differ, so a swapped byte order shows up in the record; the zoom-box factor
    // and the border colour follow the same idea.
    o->fImageFile.parID = 0x01020304;
    SetPString(o->fImageFile.name, "IMG_0042.JPG");
    o->fImageRotation = 90;
    o->fOffset.v = -5;
    o->fOffset.h = 7;
    o->fInsetSteps = 3;
    // The alternating signs check that negative 16-bit values keep their sign: -2 must be stored
    // as FFFE.
    o->fColorAdjust = { 1, -2, 3, -4, 5, -6 };
    SetPString(o->fGraphicCategory, "FRAMES");
    SetPString(o->fGraphicName, "Gold");
    o->fDoComposite = true;
    o->fBorderOn = 1;
    o->fBorderWidth = 4;
    o->fBorderColor = CRGBColor_AC(0x1234, 0x5678, 0x9ABC);
    o->fImageSize = 2;
    o->fForceOrientation = true;
    o->fOrientation = 1;
    o->fUseAnyAngle = 1;
    o->fAngle = 30;
    o->fAngleDirection = 2;
    o->fZoomBoxFactor = 0x0107;
    return o;
}

// The record of EveryField() as a file holds it, written out by hand.
Bytes EveryFieldRecord()
{
    // The body is 592 bytes long. What no put call touches stays zero, so the comparison also
    // demands zeros in the gaps between the fields.
    Bytes d(592, 0);
    // Overwrites bytes in place and never grows the buffer, so the offset plus the number of bytes
    // must stay within 592.
    auto put = [&d](std::size_t at, const std::string& hex) {
        const Bytes b = FromHex(hex);
        std::copy(b.begin(), b.end(), d.begin() + long(at));
    };
    put(0, "0024 0000 0048 0000 00FC 0000 00D8 0000"); // top 36, left 72, bottom 252, right 216 (16.16)
    put(16, "3F800000 3F000000 40000000 40400000");   // x 1, y 0.5, width 2, height 3
    put(160, "0002");                                  // resize mode
    put(162, "FFFD 01020304");                          // volume, folder
    // 0C is the length byte for 12 characters. The next field starts at 232, which leaves this
    // name 64 bytes in all.
    put(168, "0C 494D475F303034322E4A5047");            // "IMG_0042.JPG"
    put(232, "42B40000");                               // rotation 90
    put(236, "FFFB 0007 0003");                         // offset v, h, inset steps
    put(242, "0001 FFFE 0003 FFFC 0005 FFFA");          // colour values
    put(254, "06 4652414D4553");                        // "FRAMES"
    put(286, "04 476F6C64");                            // "Gold"
    // A flag of one byte at 318; the byte at 319 stays zero, so that the next 16-bit field starts
    // at 320.
    put(318, "01");                                     // composite
    put(320, "0001 0004");                              // border on, width
    put(324, "3412 7856 BC9A");                         // border colour, little-endian
    // The 00 after the flag at 332 fills up to the even offset 334, where the orientation starts.
    // The angle follows at 338 as 001E, which is 30.
    put(330, "0002 01 00 0001 0001 001E 0002");         // image size, force orientation, orientation, angle...
    put(360, "0701");                                   // zoom-box factor, little-endian
    // The header holds the number 1101 (hex 44D), the tag "imag", a run of zeros and the body
    // length: hex 250 is 592, the size of the buffer above. A change to one of these sizes needs
    // the other changed too.
    Bytes record = FromHex("0000044D 696D6167" + vorltest::Zeros(32) + "00000250");
    record.insert(record.end(), d.begin(), d.end());
    return record;
}

TEST(ImageObject, RecordBytesAreBigEndianButBorderColourAndZoomBoxFactor)
{
    auto object = EveryField();
    CBufferStream_AC stream;
    object->WriteToNew(&stream);
    const Bytes expected = EveryFieldRecord();
    EXPECT_EQ(ToHex(stream.GetBuffer(), std::size_t(stream.GetSize())), ToHex(expected));
}

TEST(ImageObject, EveryDescriptorFieldReadsBackThroughTheLayoutReader)
{
    ResetLayoutRecordClasses();
    auto original = EveryField();
    CBufferStream_AC records;
    original->WriteToNew(&records);
    // A layout header is put in front of the record just written, to make a complete file. An
    // error that writer and reader share would cancel out here; the test against the handwritten
    // bytes is the one that catches it.
    Bytes file = vorltest::LayoutHeader(1101, 1);
    file.insert(file.end(), records.GetBuffer(), records.GetBuffer() + records.GetSize());

    CBufferStream_AC stream(file.data(), long(file.size()));
    CList_AC list;
    // These checks have to stop the test, because the next step takes element 1 (the list counts
    // from 1) and uses it.
    ASSERT_EQ(checkIfNewLayoutFileAddToList(&stream, &list), kLayoutFileRead);
    ASSERT_EQ(list.GetSize(), 1);
    std::unique_ptr<TImageObject> read(static_cast<TImageObject*>(list.At(1)));
    ASSERT_EQ(read->GetObjectType(), kImageObjectTag);

    // The descriptors are compared as raw bytes, padding included. That covers the whole struct,
    // but depends on Get filling both in the same way.
    CImageDesc a, b;
    original->Get(&a);
    read->Get(&b);
    EXPECT_EQ(ToHex(reinterpret_cast<const unsigned char*>(&a), sizeof a),
              ToHex(reinterpret_cast<const unsigned char*>(&b), sizeof b));
    // Read straight from the object, so these checks still hold good if Get should leave a field
    // out of both descriptors.
    EXPECT_EQ(read->fBorderColor.blue, 0x9ABC);
    EXPECT_EQ(read->fZoomBoxFactor, 0x0107);
    EXPECT_TRUE(read->fDoComposite);
    EXPECT_EQ(read->fAngleDirection, 2);
}

TEST(ImageObject, CopyStartsWithoutTheOriginalsPictures)
{
    auto original = EveryField();
    Rect bounds { 0, 0, 20, 30 };
    // One call has to produce both the picture and its masked version. If either were null here,
    // finding null in the copy would prove nothing.
    original->SetImage(myNewGWorld(&bounds));
    ASSERT_NE(original->fImage, nullptr);
    ASSERT_NE(original->fMaskedImage, nullptr);

    std::unique_ptr<TImageObject> copy(original->Clone());
    EXPECT_EQ(copy->fImage, nullptr);
    EXPECT_EQ(copy->fMaskedImage, nullptr);
    CImageDesc a, b;
    original->Get(&a);
    copy->Get(&b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    // Both go without a double free (AddressSanitizer watches).
}

TEST(ImageObject, TurningSwapsTheBoxOnlyBetweenUprightAndSideways)
{
    struct Case {
        float from, to;
        double right, bottom; // points; the top-left stays at (72, 36)
    };
    // From 0 to 90 the box of 144 x 216 points becomes 216 x 144, so the right edge goes to 72 +
    // 216 = 288 and the bottom to 36 + 144 = 180. From 0 to 180 it stays upright and keeps its
    // size.
    const Case cases[] = {
        { 0, 90, 72 + 216, 36 + 144 },
        { 0, 270, 72 + 216, 36 + 144 },
        { 0, 180, 72 + 144, 36 + 216 },
        { 90, 270, 72 + 144, 36 + 216 }, // the box is already sideways
        { 90, 0, 72 + 216, 36 + 144 },
    };
    for (const Case& c : cases) {
        std::unique_ptr<TImageObject> o(TImageObject::New(PointsRect(72, 36, 72 + 144, 36 + 216)));
        // Set directly in the field, so that the starting angle itself does not turn the box.
        o->fImageRotation = c.from;
        o->SetImageRotation(c.to);
        EXPECT_EQ(o->fBounds.left, X2Fix(72)) << c.from << "->" << c.to;
        EXPECT_EQ(o->fBounds.top, X2Fix(36)) << c.from << "->" << c.to;
        EXPECT_EQ(o->fBounds.right, X2Fix(c.right)) << c.from << "->" << c.to;
        EXPECT_EQ(o->fBounds.bottom, X2Fix(c.bottom)) << c.from << "->" << c.to;
        EXPECT_EQ(o->GetImageRotation(), c.to);
    }
    // In inches: 2 x 3 turned to 90 is 3 x 2 with the same top-left.
    std::unique_ptr<TImageObject> o(TImageObject::New(PointsRect(72, 36, 72 + 144, 36 + 216)));
    o->SetConstants();
    o->SetImageRotation(90);
    // 216 points / 72 = 3 inches wide and 144 / 72 = 2 inches high: the inch fields must follow
    // the turned box.
    EXPECT_FLOAT_EQ(o->fWidth, 3);
    EXPECT_FLOAT_EQ(o->fHeight, 2);
    EXPECT_FLOAT_EQ(o->fX, 1);
    EXPECT_FLOAT_EQ(o->fY, 0.5);
}

// ---- Turned drawing -----------------------------------------------------------------

struct World {
    // Owned by this struct and disposed of in its destructor, so two World objects must not share
    // one pointer.
    GWorldPtr w { nullptr };
    explicit World(short width, short height)
    {
        // A Rect is ordered top, left, bottom, right, so the height comes before the width.
        Rect r { 0, 0, height, width };
        w = myNewGWorld(&r);
    }
    ~World() { myDisposeGWorld(w, false); }
    // Returns 0xRRGGBB and drops the first of the four bytes of a pixel. Rows are stepped by the
    // row bytes, which may be more than width * 4. Pixel (50, 45) is read from bytes 201 to 203 of
    // row 45. The coordinates are not checked.
    UInt32 Pixel(int x, int y) const
    {
        PixMapHandle pm = GetGWorldPixMap(w);
        const auto* row = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm)) + std::size_t(y) * GetPixRowBytes(pm);
        return (UInt32(row[x * 4 + 1]) << 16) | (UInt32(row[x * 4 + 2]) << 8) | row[x * 4 + 3];
    }
    // A result of 0 means that the whole area has this one colour. The area must lie within the
    // world.
    int CountNot(UInt32 rgb, int width, int height) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += Pixel(x, y) != rgb;
        return n;
    }
};

TEST(ImageObject, TurnedDrawingSkipsBoxesWithoutAreaAndTakes360As0)
{
    World source(40, 20);
    fillPixelMap(source.w, 0xFF0000);
    myFillOffscreen(source.w); // opaque: the drawing keeps the picture's alpha

    struct Case {
        const char* name;
        CRect_AC box;
    };
    const Case empty[] = {
        { "zero width", CRect_AC(10, 10, 10, 50) },
        { "zero height", CRect_AC(10, 10, 90, 10) },
        { "inverted", CRect_AC(50, 50, 10, 10) },
    };
    for (const Case& c : empty) {
        // A new page for each box, so that paint from one case cannot show in the next. It starts
        // out white, which makes a count of 0 mean that nothing was drawn.
        World page(100, 100);
        DrawRotatedGWorld(90, page.w, source.w, c.box, 0);
        EXPECT_EQ(page.CountNot(0xFFFFFF, 100, 100), 0) << c.name;
    }

    // The box is 60 x 30, the same 2:1 shape as the source. The last argument differs too (0, 5
    // and 99), so the comparison below also says that these values draw alike here.
    World at0(100, 100), at360(100, 100), other(100, 100);
    DrawRotatedGWorld(0, at0.w, source.w, CRect_AC(20, 30, 80, 60), 0);
    DrawRotatedGWorld(360, at360.w, source.w, CRect_AC(20, 30, 80, 60), 5);
    DrawRotatedGWorld(0, other.w, source.w, CRect_AC(20, 30, 80, 60), 99);
    // Without this, three blank pages would pass the comparison below.
    EXPECT_GT(at0.CountNot(0xFFFFFF, 100, 100), 0);
    EXPECT_EQ(at0.Pixel(50, 45), 0xFF0000u); // the box's centre
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // An assertion, so that the first differing pixel ends the test instead of thousands
            // being reported.
            ASSERT_EQ(at0.Pixel(x, y), at360.Pixel(x, y)) << x << "," << y;
            ASSERT_EQ(at0.Pixel(x, y), other.Pixel(x, y)) << x << "," << y;
        }
}

// ---- Preparing for a job file ---------------------------------------------------------

TEST(ImageObject, JobPreparationEmptiesCutOutsAndTakesTheInputRotationOutsideTheList)
{
    TVORLFileHandler handler; // no images: every number is outside the list
    setCurrentInputHandler(&handler);
    struct Case {
        short inputRotation;
        float rotation;
    };
    // EveryField starts at 90, so the results 270 and 0 show that the old rotation was replaced
    // and not added to.
    const Case cases[] = { { 1, 270 }, { 2, 90 }, { 3, 0 }, { 0, 0 } };
    for (const Case& c : cases) {
        // The preferences are shared, so each round sets its value before SetImageFSSpec is
        // called.
        getMyInputPrefs()->rotation = c.inputRotation;
        auto o = EveryField();
        o->fDoComposite = false;
        SetPString(o->fGraphicCategory, "CUT-OUT FILES");
        // The literal is split because the letter a is a hex digit: in one piece, \x05a would be
        // read as a single escape.
        FSSpec file { -1, 77, "\x05" "a.jpg" };
        EXPECT_TRUE(o->SetImageFSSpec(file)) << c.inputRotation;
        EXPECT_EQ(o->fGraphicCategory[0], 0);
        EXPECT_EQ(o->fImageRotation, c.rotation) << c.inputRotation;
        // The per-image settings start afresh with the new file: the six colour values return to
        // their defaults and the inset steps go from 3 to 0.
        EXPECT_EQ(o->fColorAdjust, myImageColorAdjustInfo());
        EXPECT_EQ(SInt32 { o->fImageFile.parID }, 77);
        EXPECT_EQ(o->fInsetSteps, 0);
    }
    // A graphic is copied into the spooler folder (here none is found).
    auto o = EveryField();
    FSSpec file { -1, 77, "\x05" "a.jpg" };
    // Still succeeds with the category "FRAMES" and compositing on, although there is no graphic
    // to copy.
    EXPECT_TRUE(o->SetImageFSSpec(file));
    // The handler lives on this function's stack, so the global pointer must be cleared before the
    // function returns.
    setCurrentInputHandler(nullptr);
}

} // namespace
