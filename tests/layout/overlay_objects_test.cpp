// The overlay base and the file overlay: the layout file record and its
// kinds, finding a graphic in the graphics folder, the " cache" files, the
// print and preview drawings through the mask, the drop-view settings, the
// real-size command, the alpha functions, the spooler copies (with names
// from other stations that must stay inside their folders) and the export
// dictionary.

#include "layout/CurrentCategory.h"
#include "layout/LayoutFile.h"
#include "layout/OverlayFiles.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TScalableView.h"

#include "app/LayerConnections.h"
#include "foundation/AppFolders.h"
#include "foundation/PortHelpers.h"
#include "imaging/CacheFiles.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"
#include "imaging/SepiaPrefs.h"
#include "preview/TPreviewImageWindow.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include "base/FixMath.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/PlistValue.h"

#include "foundation/FileTestSupport.h"
#include "layout/GraphicRecordTestSupport.h"
#include "support/FailingSync.h"
#include "support/FrameworkResponders.h"
#include "support/PrintServerFolderScope.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <algorithm>
#include <iostream>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace graphicrecordtest;

// Names both the source folder and the folder expected inside the spooler, so it has to match the
// name the copy code creates there.
const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92"; // the disk name (UTF-8)
constexpr UInt32 kRed = 0xFFFF0000u;
constexpr UInt32 kBlue = 0xFF0000FFu;

using PixelFunction = std::function<UInt32(int x, int y)>;

// A new 32-bit world whose pixels (host-order ARGB words) come from `pixel`.
GWorldPtr NewWorld(int width, int height, const PixelFunction& pixel)
{
    // Rect takes top, left, bottom, right, so the height comes before the width. The caller owns
    // the new world and disposes of it.
    Rect bounds { 0, 0, short(height), short(width) };
    GWorldPtr world = myNewGWorld(&bounds);
    PixelWorldAccess access(world);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            storePixel(pixelRow(access.info(), y) + x, pixel(x, y));
    return world;
}

// Opens pixel access for each call, which is fine for a few samples; Pixels reads a whole world
// with one access. The coordinates are not checked and must lie inside the world.
UInt32 PixelAt(GWorldPtr world, int x, int y)
{
    PixelWorldAccess access(world);
    return loadPixel(pixelRow(access.info(), y) + x);
}

// Returns a copy, row by row from the top, so it can serve as a "before" picture while the world
// is drawn on. The size is not part of the result: 4 x 8 and 8 x 4 both give 32 words.
std::vector<UInt32> Pixels(GWorldPtr world)
{
    PixelWorldAccess access(world);
    std::vector<UInt32> pixels;
    for (int y = 0; y < access.info().height; ++y)
        for (int x = 0; x < access.info().width; ++x)
            pixels.push_back(loadPixel(pixelRow(access.info(), y) + x));
    return pixels;
}

// For a person to look at; no test reads the picture back. The world's ARGB words have the layout
// of QImage's 32-bit pixels, so they go in unchanged.
void SavePNG(GWorldPtr world, const std::string& path)
{
    PixelWorldAccess access(world);
    QImage image(access.info().width, access.info().height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, loadPixel(pixelRow(access.info(), y) + x));
    image.save(QString::fromStdString(path), "PNG");
}

// A PNG graphic: a red frame `border` pixels wide around a transparent centre.
void WriteFramePNG(const std::string& path, int width, int height, int border)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With width 10 and border 2, columns 0, 1, 8 and 9 are edge and columns 2 to 7 are
            // centre.
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            // The centre is green with alpha 0. A drawing that ignored the mask would therefore
            // leave green on the page, where a correct one shows the page's own colour.
            image.setPixel(x, y, edge ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0));
        }
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

// The date counts in seconds. It starts at 0 because the result code of the call is not looked at.
unsigned long ModificationDate(const std::string& path)
{
    const FSSpec file = filetest::ItemSpec(fs::path(path).parent_path().string(), fs::path(path).filename().string());
    unsigned long date = 0;
    FSpGetModificationDate(&file, &date);
    return date;
}

// Lets a test choose a file's date outright. Two writes within the same second could otherwise
// carry equal dates, and a change would go unnoticed.
void SetModificationDate(const std::string& path, unsigned long date)
{
    const FSSpec file = filetest::ItemSpec(fs::path(path).parent_path().string(), fs::path(path).filename().string());
    ASSERT_EQ(FSpSetModificationDate(&file, date), noErr) << path;
}

// Tells a kept file from a replaced one: a new file put in place of the old one has another inode
// even if its bytes are equal. Gives 0 when the path cannot be read.
ino_t InodeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Builds a graphics folder with three categories under a scratch root and points the global folder
// spec at it. The lookup, the cache and the copies work through globals (folder, current category,
// picked file, display list), so TearDown puts them back for the next test. Tests get their
// overlays from Overlay and their windows from OpenWindow.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        fSavedGraphics = gOverlayFilesFSSpec;
        root = filetest::Scratch("overlays");
        graphics = filetest::MakeFolders(root + "/" + kGraphicsFolder);
        frames = filetest::MakeFolders(graphics + "/FRAMES");
        logos = filetest::MakeFolders(graphics + "/LOGOS");
        cutouts = filetest::MakeFolders(graphics + "/CUT-OUT FILES");
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        // Overlays of kind 2 and 3 follow the current category, so a test starts with none and
        // sets the one it needs.
        setCurrentCategory(TemplatePascalStr<32>());
        // The cached graphic is fitted to the screen. A fixed display of 1280 x 1024 keeps the
        // expected sizes the same on any machine.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    }
    void TearDown() override
    {
        // The fixture owns the windows of OpenWindow. They must go, because an open window can
        // change a later lookup or the room for the cache.
        for (TWindow* window : fWindows)
            delete window;
        SetDisplayProvider(nullptr);
        setCurrentCategory(TemplatePascalStr<32>());
        gOverlayFilesFSSpec = fSavedGraphics;
        gLoadThroughSpecialColorPopup = false;
        gGlobalFileSpec = FSSpec {};
        ConnectSittingsCaptureLayoutEditor();
    }

    // A file overlay of `name` in `category` over (left, top, width, height) inches.
    std::unique_ptr<TFileOverlayObject> Overlay(const std::string& name, const char* category, short kind,
                                                double left = 0, double top = 0, double width = 4, double height = 6)
    {
        // Inches to points to 16.16: a width of 4 inches is 4 * 72 = 288 points, stored as 288 *
        // 65536. The defaults cover a 4 x 6 inch page from its corner.
        std::unique_ptr<TFileOverlayObject> object(TFileOverlayObject::New(
            CLongRect_AC(X2Fix(left * 72), X2Fix(top * 72), X2Fix((left + width) * 72), X2Fix((top + height) * 72))));
        // Comes before the assignments below, so that the values of the test are the ones that
        // stay.
        object->SetConstants();
        object->fGraphicFile = NamedSpec(name);
        object->fCategory = TemplatePascalStr<32>(category);
        object->fOverlayKind = kind;
        return object;
    }

    // The array type accepts four letters and the closing zero, so an identifier of another length
    // does not compile. With show false the window exists without being shown.
    TWindow* OpenWindow(const char (&identifier)[5], bool show)
    {
        auto* window = new TWindow;
        window->SetIdentifier(MakeOSType(identifier));
        if (show)
            window->Show(true, true);
        fWindows.push_back(window);
        return window;
    }

    std::string root, graphics, frames, logos, cutouts;
    vorltest::RecordingAlertPresenter fAlerts;

private:
    FSSpec fSavedGraphics {};
    std::vector<TWindow*> fWindows;
};

// ---- The layout file record ------------------------------------------------------------------

TEST_F(OverlayTest, RecordIsReadAndWrittenByteForByte)
{
    // Class id (1102, 'fovl'), length 524, then the descriptor, big-endian:
    // the rectangle top, left, bottom, right in 16.16 points, the inches.
    std::vector<unsigned char> record(44 + 524, 0);
    // PutBig takes the offset, the value and the number of bytes. The header takes 44 bytes: class
    // id at 0, tag at 4, length at 40. What is not set here stays zero and has to come back as
    // zero.
    PutBig(record, 0, 1102, 4);
    PutBig(record, 4, MakeOSType("fovl"), 4);
    PutBig(record, 40, 524, 4);
    const std::size_t d = 44;
    // These edges agree with the inches further down: left 72 is 1 inch, 216 - 72 = 144 points are
    // 2 inches wide, and 288 - 72 = 216 points are 3 inches high.
    PutBig(record, d + 0, 72u << 16, 4);
    PutBig(record, d + 4, 72u << 16, 4);
    PutBig(record, d + 8, 288u << 16, 4);
    PutBig(record, d + 12, 216u << 16, 4);
    // The inches are 32-bit floats, written here as their bit patterns because PutBig stores
    // integers.
    PutBig(record, d + 16, 0x3F800000, 4); // x 1 inch
    PutBig(record, d + 20, 0x3F800000, 4); // y 1 inch
    PutBig(record, d + 24, 0x40000000, 4); // width 2
    PutBig(record, d + 28, 0x40400000, 4); // height 3
    // A negative volume number shows that the 16-bit field is read with its sign: the bytes FF F9
    // must come back as -7.
    PutBig(record, d + 160, UInt16(-7), 2);
    PutBig(record, d + 162, 123456, 4);
    // Pascal strings in fixed fields: the file name has 64 bytes from 166 to 229, the category 32
    // bytes from 230 to 261, each with its length byte first.
    PutPascal(record, d + 166, "Frame.png");
    PutPascal(record, d + 230, "FRAMES");
    PutBig(record, d + 262, 1, 2); // usec
    // A single byte. Offset 265 is filler, so that the two-byte kind starts at the even offset
    // 266.
    record[d + 264] = 0;           // stat
    PutBig(record, d + 266, 2, 2); // kind
    PutBig(record, d + 268, 1, 2); // notp

    std::unique_ptr<TLayoutObject> read = ReadOneRecord(record);
    auto* overlay = dynamic_cast<TFileOverlayObject*>(read.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetObjectType(), kFileOverlayObjectTag);
    EXPECT_EQ(NameOf(overlay->fGraphicFile), "Frame.png");
    EXPECT_EQ(overlay->fGraphicFile.vRefNum, -7);
    const SInt32 parID = overlay->fGraphicFile.parID; // packed: compared as a copy
    EXPECT_EQ(parID, 123456);
    EXPECT_EQ(overlay->fCategory.ToUtf8(), "FRAMES");
    EXPECT_TRUE(overlay->fUseCurrentCategory);
    EXPECT_FALSE(overlay->fStatFlag);
    EXPECT_EQ(overlay->fOverlayKind, 2);
    EXPECT_EQ(overlay->fNotpFlag, 1);
    EXPECT_EQ(overlay->fBounds.bottom, 288 << 16);
    EXPECT_FLOAT_EQ(overlay->fHeight, 3.0f);

    // Compares the whole record, so a field that is read but not written back, or a changed filler
    // byte, shows up. Hex text makes the differing place readable in the failure message.
    EXPECT_EQ(vorltest::ToHex(WrittenRecord(*overlay)), vorltest::ToHex(record));
}

TEST_F(OverlayTest, KindZeroIsDerivedAndWrittenBack)
{
    struct Case {
        SInt16 usec;
        UInt8 stat;
        SInt16 kind;
    };
    // The order of the tests matters: a set stat gives 3 whatever usec is, then a set usec gives
    // 2, and with neither the kind is 1.
    const Case cases[] = { { 1, 1, 3 }, { 1, 0, 2 }, { 0, 0, 1 }, { 0, 1, 3 } };
    for (const Case& c : cases) {
        COverlayDesc desc;
        desc.usec = c.usec;
        desc.stat = c.stat;
        desc.overlayKind = 0;
        std::unique_ptr<TFileOverlayObject> overlay(TFileOverlayObject::New(&desc));
        EXPECT_EQ(overlay->fOverlayKind, c.kind) << c.usec << "/" << int(c.stat);
        // New also stores the derived kind in the caller's descriptor, which is why the descriptor
        // is passed by a pointer that can be written through.
        EXPECT_EQ(desc.overlayKind, c.kind) << c.usec << "/" << int(c.stat);
    }
    COverlayDesc stored;
    stored.overlayKind = 1;
    // With usec set, deriving would not give 1, so a result of 1 proves that the stored kind was
    // taken.
    stored.usec = 1;
    std::unique_ptr<TFileOverlayObject> kept(TFileOverlayObject::New(&stored));
    EXPECT_EQ(kept->fOverlayKind, 1) << "a stored kind is kept";
}

TEST_F(OverlayTest, ReloadFromTheColourPopupKeepsThePickedGraphic)
{
    WriteFramePNG(logos + "/Picked.png", 10, 10, 2);
    COverlayDesc desc;
    desc.overlayKind = 1;
    // A Pascal string: the length byte 9, then the nine letters without a closing zero.
    desc.fileName[0] = 9;
    std::memcpy(desc.fileName + 1, "Frame.png", 9);

    // The picked file is already set here while the popup flag is still off. The pick alone must
    // not replace the name in the record.
    gGlobalFileSpec = filetest::ItemSpec(logos, "Picked.png");
    std::unique_ptr<TFileOverlayObject> normal(TFileOverlayObject::New(&desc));
    EXPECT_EQ(NameOf(normal->fGraphicFile), "Frame.png");

    gLoadThroughSpecialColorPopup = true;
    std::unique_ptr<TFileOverlayObject> reloaded(TFileOverlayObject::New(&desc));
    EXPECT_TRUE(compareFSSpec(reloaded->fGraphicFile, gGlobalFileSpec));

    // The flag stays on, but this file was not written. The loader has to check that the pick
    // exists and otherwise fall back to the record's name.
    gGlobalFileSpec = filetest::ItemSpec(logos, "Gone.png");
    std::unique_ptr<TFileOverlayObject> missing(TFileOverlayObject::New(&desc));
    EXPECT_EQ(NameOf(missing->fGraphicFile), "Frame.png") << "a picked file that is gone is not taken";
}

TEST_F(OverlayTest, StreamFormsKeepTheirFields)
{
    auto overlay = Overlay("Frame.png", "FRAMES", 1);
    overlay->fUseCurrentCategory = true;
    overlay->fSecondFile = NamedSpec("Second.png");
    CBufferStream_AC stream;
    overlay->WriteTo(&stream);
    // Adds up to 1233 bytes. The names are short, yet they take their full fields, so the size
    // does not depend on the text. A new or resized field changes this sum and breaks streams
    // already written.
    EXPECT_EQ(stream.GetSize(), 16 + 4 + 16 + 1 + 70 + 32 + 1 + 70 + 1023);
    // Writing leaves the position at the end, so the stream is rewound before reading.
    stream.SetPosition(0);
    TFileOverlayObject read;
    read.ReadFrom(&stream);
    EXPECT_EQ(read.fBounds, overlay->fBounds);
    EXPECT_EQ(read.fObjectType, kFileOverlayObjectTag);
    EXPECT_EQ(NameOf(read.fGraphicFile), "Frame.png");
    EXPECT_EQ(NameOf(read.fSecondFile), "Second.png");
    EXPECT_EQ(read.fCategory.ToUtf8(), "FRAMES");
    // The overlay was written with kind 1 and usec set. Reading gives 2, so the kind itself does
    // not survive this form, unlike in the layout file record.
    EXPECT_EQ(read.fOverlayKind, 2) << "the stream form derives the kind from usec";

    std::unique_ptr<TOverlayObject> plain(TOverlayObject::New(CLongRect_AC(0, 0, X2Fix(5), X2Fix(5))));
    plain->fOverlaySettings.mode = 7;
    CBufferStream_AC plainStream;
    plain->WriteTo(&plainStream);
    // The base class has its own layout, 1211 bytes in total, and is not a prefix shared with the
    // file overlay.
    EXPECT_EQ(plainStream.GetSize(), 16 + 4 + 16 + 1 + 150 + 1024);
    plainStream.SetPosition(0);
    TOverlayObject plainRead;
    plainRead.ReadFrom(&plainStream);
    const SInt32 mode = plainRead.fOverlaySettings.mode; // packed: compared as a copy
    EXPECT_EQ(mode, 7);
    EXPECT_TRUE(plainRead.fStreamFlag);
}

// ---- Finding the graphic -----------------------------------------------------------------------

TEST_F(OverlayTest, LookupFollowsKindCategoryAndTheEditorWindow)
{
    // The same name lies in both folders, so the directory id in parID is the way to tell which
    // one the lookup chose.
    WriteFramePNG(frames + "/Frame.png", 10, 10, 2);
    WriteFramePNG(logos + "/Frame.png", 10, 10, 2);
    setCurrentCategory(TemplatePascalStr<32>("FRAMES"));
    const SInt32 framesID = filetest::DirIDOf(frames);
    const SInt32 logosID = filetest::DirIDOf(logos);

    struct Case {
        const char* what;
        const char* category;
        short kind;
        SInt32 foundIn; // 0: not found
    };
    // The current category is FRAMES. Kind 1 looks at the category it is given and misses in GONE,
    // although FRAMES holds such a file; kinds 2 and 3 ignore the given category. A miss must
    // leave parID at -999, a hit must put in the folder's id.
    const Case cases[] = {
        { "kind 1 whose folder is gone", "GONE", 1, 0 },
        { "kind 1 in its own category", "LOGOS", 1, logosID },
        { "kind 1, category in other letter case", "logos", 1, logosID },
        { "kind 2 follows the current category", "LOGOS", 2, framesID },
        { "kind 3 follows it too", "GONE", 3, framesID },
    };
    for (const Case& c : cases) {
        FSSpec file = NamedSpec("Frame.png");
        EXPECT_EQ(IsExistingOverlayFile(&file, TemplatePascalStr<32>(c.category), c.kind), c.foundIn != 0) << c.what;
        const SInt32 parID = file.parID;
        EXPECT_EQ(parID, c.foundIn ? c.foundIn : -999) << c.what;
    }

    // The window need not be visible to count as open. This kind 2 lookup differs from the table's
    // in the window alone, and the answer moves from FRAMES to LOGOS.
    OpenWindow("tmpd", false);
    FSSpec file = NamedSpec("Frame.png");
    ASSERT_TRUE(IsExistingOverlayFile(&file, TemplatePascalStr<32>("LOGOS"), 2));
    const SInt32 parID = file.parID;
    EXPECT_EQ(parID, logosID) << "with the editor open a kind-2 overlay uses its own category";
}

// ---- The cache ----------------------------------------------------------------------------------

TEST_F(OverlayTest, CacheHoldsTheGraphicFittedToTheScreenUntilItsDatesChange)
{
    OpenWindow("wind", true); // on the 1280 x 1024 display: room for 1024 x 819
    const std::string graphic = frames + "/Frame.png";
    WriteFramePNG(graphic, 2000, 1000, 100);
    auto overlay = Overlay("Frame.png", "FRAMES", 1);

    GWorldPtr first = overlay->GetOverlayOffscreenFromRecordNumber();
    ASSERT_NE(first, nullptr);
    // The world handed back is the one the overlay keeps, so the test does not dispose of it.
    EXPECT_EQ(overlay->GetOverlayOffscreen(), first);
    // The room is 1024 wide, so 2000 x 1000 shrinks by 0.512 to 1024 x 512. The 100 pixel border
    // becomes about 51, which puts (10, 10) in the frame and (512, 256) in the clear centre. The
    // full size is kept apart, as it can no longer be read from the small world.
    EXPECT_EQ(myGetPortRect(first), CRect_AC(0, 0, 1024, 512));
    EXPECT_EQ(overlay->fFullSizeRect, CRect_AC(0, 0, 2000, 1000));
    EXPECT_EQ(PixelAt(first, 10, 10), kRed) << "colours and alpha scaled";
    EXPECT_EQ(PixelAt(first, 512, 256) >> 24, 0u) << "the centre stays transparent";
    const FSSpec cache = filetest::ItemSpec(frames, "Frame.png cache");
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&cache, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("cach"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));

    // The second load reads the cache alone: the graphic's bytes are no
    // picture any more, its dates are those the cache holds.
    const unsigned long modified = ModificationDate(graphic);
    // Makes decoding impossible, while the date put back below keeps the cache valid. The file's
    // length changes too, so this also shows that the length does not decide whether the cache is
    // used.
    vorltest::WriteFileBytes(graphic, std::vector<unsigned char>(5000, 0x5A));
    SetModificationDate(graphic, modified);
    // Cleared so that the size found after the load must have come from the cache and not from the
    // first call.
    overlay->fFullSizeRect = CRect_AC();
    GWorldPtr second = overlay->GetOverlayOffscreenFromRecordNumber();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(myGetPortRect(second), CRect_AC(0, 0, 1024, 512));
    EXPECT_EQ(overlay->fFullSizeRect, CRect_AC(0, 0, 2000, 1000));
    // A failed decode renames the graphic to "Invalid File", so an unchanged name is the sign that
    // no decode was tried.
    EXPECT_EQ(NameOf(overlay->fGraphicFile), "Frame.png") << "the decoder was not asked";

    // A touched graphic makes a new cache.
    WriteFramePNG(graphic, 2000, 500, 50);
    // Moves the date on by two minutes, because the file may have been rewritten within the second
    // of the old date. The expected size follows the same scale: 500 * 0.512 = 256.
    SetModificationDate(graphic, modified + 120);
    GWorldPtr third = overlay->GetOverlayOffscreenFromRecordNumber();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(myGetPortRect(third), CRect_AC(0, 0, 1024, 256));
    EXPECT_EQ(overlay->fFullSizeRect, CRect_AC(0, 0, 2000, 500));
    unsigned long creation = 0, modification = 0;
    long length = 0;
    getCreationAndModDate(filetest::ItemSpec(frames, "Frame.png"), creation, modification, length);
    EXPECT_EQ(modification, modified + 120);
    CPoint_AC stored;
    // Reads the cache file directly with the graphic's present dates. This world belongs to the
    // test, unlike those the overlay returned, and is disposed of below.
    GWorldPtr reread = readOffscreenFromCacheFileNew(cache, long(creation), long(modification), stored);
    EXPECT_NE(reread, nullptr) << "the new cache holds the new dates";
    EXPECT_EQ(stored, CPoint_AC(2000, 500));
    myDisposeGWorld(reread, false);
}

TEST_F(OverlayTest, AGraphicThatCannotBeDecodedIsRenamedAndDrawsNothing)
{
    vorltest::WriteFileBytes(frames + "/Broken.png", std::vector<unsigned char>(300, 0x11));
    auto overlay = Overlay("Broken.png", "FRAMES", 1);
    EXPECT_EQ(overlay->GetOverlayOffscreenFromRecordNumber(), nullptr);
    EXPECT_EQ(NameOf(overlay->fGraphicFile), "Invalid File");
    GWorldPtr page = NewWorld(288, 432, [](int, int) { return kBlue; });
    const std::vector<UInt32> before = Pixels(page);
    overlay->Draw4Preview(page);
    // Returns true although nothing is drawn: a graphic that cannot be read is passed over and
    // does not stop the page. The pixel comparison shows that the page was left alone.
    EXPECT_TRUE(overlay->Draw4Printing(page, 72, nullptr));
    EXPECT_EQ(Pixels(page), before);
    myDisposeGWorld(page, false);
}

// ---- Drawing on pages ---------------------------------------------------------------------------

TEST_F(OverlayTest, PrintingDrawsTheFullGraphicThroughItsMaskAndCutOutsOnlyInPreviews)
{
    WriteFramePNG(frames + "/Frame.png", 400, 600, 40);
    WriteFramePNG(cutouts + "/Cut.png", 400, 600, 40);
    auto blue = [](int, int) { return kBlue; };

    // 4 inches * 300 = 1200 and 6 inches * 300 = 1800, the area that Overlay covers by default.
    GWorldPtr page = NewWorld(1200, 1800, blue); // 4 x 6 inches at 300 dpi
    auto frame = Overlay("Frame.png", "FRAMES", 1);
    EXPECT_TRUE(frame->Draw4Printing(page, 300, nullptr));
    SavePNG(page, vorltest::TestRoot() + "/overlay-print.png");
    std::cout << "print page: " << vorltest::TestRoot() + "/overlay-print.png" << std::endl;
    // The graphic grows three times, from 400 x 600 to 1200 x 1800, and its border from 40 to 120
    // pixels. So (60, 60) and (1140, 1740) lie in the frame, while (130, 130) is just inside the
    // centre. kColorMask drops the alpha byte before comparing.
    EXPECT_EQ(PixelAt(page, 60, 60) & kColorMask, 0xFF0000u) << "opaque pixels land";
    EXPECT_EQ(PixelAt(page, 1140, 1740) & kColorMask, 0xFF0000u);
    EXPECT_EQ(PixelAt(page, 600, 900) & kColorMask, 0x0000FFu) << "transparent ones leave the page";
    EXPECT_EQ(PixelAt(page, 130, 130) & kColorMask, 0x0000FFu);
    EXPECT_EQ(frame->GetOverlayOffscreen(), nullptr);
    EXPECT_FALSE(fs::exists(frames + "/Frame.png cache")) << "printing reads the graphic, no cache";

    GWorldPtr untouched = NewWorld(1200, 1800, blue);
    auto cut = Overlay("Cut.png", "CUT-OUT FILES", 1);
    // A cut-out also answers true while leaving the page untouched. The result therefore does not
    // say whether something was printed.
    EXPECT_TRUE(cut->Draw4Printing(untouched, 300, nullptr));
    EXPECT_EQ(Pixels(untouched), std::vector<UInt32>(1200 * 1800, kBlue));

    for (bool thumbnail : { false, true }) {
        // Each pass gets a fresh world, so the thumbnail cannot pass on what the preview drew. The
        // scale is 288 / 400 = 0.72 and the border about 29 pixels, so (4, 4) is frame and (144,
        // 216) is centre.
        GWorldPtr preview = NewWorld(288, 432, blue); // the same page at 72 dpi
        if (thumbnail)
            cut->Draw4Thumbnail(preview);
        else
            cut->Draw4Preview(preview);
        EXPECT_EQ(PixelAt(preview, 4, 4) & kColorMask, 0xFF0000u) << thumbnail;
        EXPECT_EQ(PixelAt(preview, 144, 216) & kColorMask, 0x0000FFu) << thumbnail;
        EXPECT_EQ(cut->GetOverlayOffscreen(), nullptr);
        myDisposeGWorld(preview, false);
    }
    myDisposeGWorld(untouched, false);
    myDisposeGWorld(page, false);
}

// ---- The overlay base -----------------------------------------------------------------------------

TEST_F(OverlayTest, PlainOverlayDrawsACrossAndPrintsNothing)
{
    std::unique_ptr<TOverlayObject> plain(TOverlayObject::New(CLongRect_AC(X2Fix(10), X2Fix(10), X2Fix(50), X2Fix(40))));
    EXPECT_EQ(plain->GetObjectType(), kOverlayObjectTag);
    EXPECT_TRUE(plain->IsProportional());
    EXPECT_TRUE(plain->fStreamFlag);
    auto white = [](int, int) { return 0xFFFFFFFFu; };
    GWorldPtr port = NewWorld(60, 50, white);
    TScalableView view;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // DrawContent draws into the current port, so the test switches to its own world and restores
    // port and device afterwards. The pen is reset because its size and pattern are shared state
    // too.
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(port, nullptr);
    PenNormal();
    plain->DrawContent(&view);
    SetGWorld(savedPort, savedDevice);
    // The right and bottom edges are exclusive: the rectangle from (10, 10) to (50, 40) has its
    // last pixel at (49, 39). The white points below include (9, 9) and (50, 40), just outside at
    // both ends.
    for (auto [x, y] : { std::pair { 10, 10 }, { 49, 39 }, { 49, 11 }, { 11, 39 }, { 30, 25 } })
        EXPECT_EQ(PixelAt(port, x, y) & kColorMask, 0u) << x << "," << y;
    for (auto [x, y] : { std::pair { 30, 12 }, { 12, 30 }, { 9, 9 }, { 50, 40 } })
        EXPECT_EQ(PixelAt(port, x, y) & kColorMask, 0xFFFFFFu) << x << "," << y;

    GWorldPtr page = NewWorld(60, 50, white);
    // False tells the caller that the plain base has no printing of its own. File overlays answer
    // true, even for a cut-out.
    EXPECT_FALSE(plain->Draw4Printing(page, 300, nullptr));
    EXPECT_EQ(Pixels(page), std::vector<UInt32>(60 * 50, 0xFFFFFFFFu));

    std::unique_ptr<TOverlayObject> copy(plain->Clone());
    EXPECT_EQ(copy->GetOverlayOffscreen(), nullptr);
    myDisposeGWorld(page, false);
    myDisposeGWorld(port, false);
}

TEST_F(OverlayTest, DropViewSettingsTurnGreyMirrorAndTone)
{
    // The sepia settings are global. Factory values make the tone repeatable, and the saved copy
    // is put back at the end.
    const tSepiatonePrefs savedSepia = *getMySepiatonePrefs();
    setMySepiatonePrefToFactoryDefaults(getMySepiatonePrefs());
    std::unique_ptr<TOverlayObject> overlay(TOverlayObject::New(CLongRect_AC(0, 0, X2Fix(10), X2Fix(10))));
    // Red grows with x and green with y, so each of the 32 pixels has its own colour and a wrong
    // turn or mirror cannot go unseen.
    GWorldPtr world = NewWorld(8, 4, [](int x, int y) { return 0xFF000000u | UInt32(x * 30) << 16 | UInt32(y * 60) << 8 | 200u; });
    const std::vector<UInt32> before = Pixels(world);

    EXPECT_EQ(overlay->ApplySettingsToOffscreen(world), world) << "upright, colour, no mirror, no sepia";
    EXPECT_EQ(Pixels(world), before);

    // One quarter turn swaps the sides, 8 x 4 to 4 x 8, which needs a new world. The call disposes
    // of the one it was given, so afterwards just the returned pointer may be used.
    overlay->fRotation = 1;
    GWorldPtr turned = overlay->ApplySettingsToOffscreen(world); // the old world is disposed
    ASSERT_NE(turned, nullptr);
    EXPECT_NE(turned, world);
    EXPECT_EQ(myGetPortRect(turned), CRect_AC(0, 0, 4, 8));

    // Value 3 must not turn the picture: the same world has to come back, and the copy made by
    // hand is not turned either. The remaining settings work in place.
    overlay->fRotation = 3;
    overlay->fColor = 0;
    overlay->fMirror = true;
    overlay->fSepiaMode = kSepiaMode;
    // The copy is taken before the call, since the call changes its argument. Grey, mirror and
    // sepia follow in the order that gives the expected pixels.
    GWorldPtr byHand = myDuplicateGWorldWithMask(turned);
    doGrayScaleTheImageInGWorld(byHand);
    doMirrorTheImageInGWorld(byHand);
    ConvertOffscreenToSepiaNew(byHand, getMySepiatonePrefs()->colorAdjustInfo, byHand, kSepiaMode);
    EXPECT_EQ(overlay->ApplySettingsToOffscreen(turned), turned);
    EXPECT_EQ(Pixels(turned), Pixels(byHand));
    // Two blank worlds would also compare equal, so this makes sure the comparison above had a
    // real picture.
    EXPECT_NE(Pixels(turned), Pixels(NewWorld(4, 8, [](int, int) { return 0u; }))) << "something was drawn";
    myDisposeGWorld(byHand, false);
    myDisposeGWorld(turned, false);
    *getMySepiatonePrefs() = savedSepia;
}

TEST_F(OverlayTest, RealSizeGivesTheGraphicsSizeInPointsOnThePage)
{
    const CLongRect_AC start(X2Fix(10), X2Fix(20), X2Fix(60), X2Fix(70));
    std::unique_ptr<TOverlayObject> overlay(TOverlayObject::New(start));
    TScalableView view;
    overlay->RealSize(72, &view, 1000, 1000);
    EXPECT_EQ(overlay->fBounds, start) << "no graphic: nothing";

    // Given straight to the overlay, which holds it from here on, so the test does not dispose of
    // it. The offscreen is smaller than the full size so that the cases can tell which of the two
    // was used.
    overlay->fOffscreen = NewWorld(600, 300, [](int, int) { return 0xFFFFFFFFu; });
    overlay->fFullSizeRect = CRect_AC(0, 0, 1000, 500);
    struct Case {
        const char* what;
        short dpi;
        long left, top;
        CLongRect_AC want;
    };
    // At 72 dpi the full 1000 x 500 becomes points one to one: 10 + 1000 = 1010. At 300 dpi the
    // offscreen counts: 600 * 72 / 300 = 144 and 300 * 72 / 300 = 72. In the last case 900 + 144 =
    // 1044 fits into 1100, but 950 + 72 = 1022 passes 1000, and then both left and top go to 0.
    const Case cases[] = {
        { "72 dpi: the full size", 72, 10, 20, CLongRect_AC(X2Fix(10), X2Fix(20), X2Fix(1010), X2Fix(520)) },
        { "300 dpi: the offscreen scaled", 300, 10, 20, CLongRect_AC(X2Fix(10), X2Fix(20), X2Fix(154), X2Fix(92)) },
        { "off the page: to its corner", 300, 900, 950, CLongRect_AC(0, 0, X2Fix(144), X2Fix(72)) },
    };
    for (const Case& c : cases) {
        // Starts each case with a 5 x 5 point box, so the expected size cannot be left over from
        // the case before.
        overlay->fBounds = CLongRect_AC(X2Fix(c.left), X2Fix(c.top), X2Fix(c.left + 5), X2Fix(c.top + 5));
        overlay->RealSize(c.dpi, &view, 1100, 1000);
        EXPECT_EQ(overlay->fBounds, c.want) << c.what;
    }
    EXPECT_TRUE(fAlerts.Alerts().empty());

    overlay->fBounds = start;
    // The 1000 x 500 graphic is larger than this 100 x 100 page even from the corner. The command
    // then gives one message and keeps the old bounds.
    overlay->RealSize(72, &view, 100, 100);
    EXPECT_EQ(overlay->fBounds, start);
    ASSERT_EQ(filetest::Messages(fAlerts).size(), 1u);
    EXPECT_EQ(filetest::Messages(fAlerts)[0], filetest::ListText(4600, 4));
}

TEST_F(OverlayTest, AlphaFunctionsScaleTheMaskWithTheColours)
{
    // The heights differ, 50 against 60. The function must refuse with -1 before it writes, so the
    // destination keeps its pixels. A null source is refused in the same way.
    GWorldPtr narrow = NewWorld(100, 50, [](int, int) { return 0x80FF0000u; });
    GWorldPtr tall = NewWorld(100, 60, [](int, int) { return 0x11223344u; });
    EXPECT_EQ(myCopyRChannelToAlpha(narrow, tall), -1);
    EXPECT_EQ(Pixels(tall), std::vector<UInt32>(100 * 60, 0x11223344u));
    EXPECT_EQ(myCopyRChannelToAlpha(nullptr, tall), -1);
    EXPECT_EQ(myResizeOverlayWithMask(nullptr, tall), -1);

    // Alpha 0x40 on the left half, 0xC0 on the right, each column's colour its own.
    GWorldPtr source = NewWorld(4, 2, [](int x, int) { return (x < 2 ? 0x40000000u : 0xC0000000u) | UInt32(x * 50) << 16 | 0x3300u; });
    GWorldPtr dest = NewWorld(8, 4, [](int, int) { return 0xFFFFFFFFu; });
    // Doubles 4 x 2 to 8 x 4, so destination column x comes from source column x / 2: column 5
    // reads column 2, with red 2 * 50 = 100 and alpha 0xC0. The destination starts opaque white,
    // so an alpha that was not copied would show.
    EXPECT_EQ(myResizeOverlayWithMask(source, dest), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const UInt32 p = PixelAt(dest, x, y);
            EXPECT_EQ(p >> 24, x < 4 ? 0x40u : 0xC0u) << x << "," << y;
            EXPECT_EQ((p >> 16) & 0xFF, UInt32(x / 2 * 50)) << x << "," << y;
        }
    // The call uses up its source: the alpha is left in all four bytes, 0x40 becoming 0x40404040.
    // A caller that still needs the colours has to keep a copy.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(PixelAt(source, x, 1), (x < 2 ? 0x40u : 0xC0u) * 0x01010101u) << "the source holds its grey alpha";
    for (GWorldPtr world : { narrow, tall, source, dest })
        myDisposeGWorld(world, false);
}

// ---- The export dictionary ----------------------------------------------------------------------

TEST_F(OverlayTest, DictionaryPlacesTheGraphicAtTheCanvasResolution)
{
    WriteFramePNG(frames + "/Frame.png", 10, 10, 2);
    tNewCanvasSizesVersion14 canvas;
    canvas.templateInfo.dpi = 300;
    tNewCanvasSizesVersion14* saved = getCurrentCanvas();
    // The global now points at a local variable, so the former canvas must be set again before
    // this test returns.
    SetCurrentCanvas(&canvas);
    auto overlay = Overlay("Frame.png", "FRAMES", 1, 1, 1, 2, 3);
    const PlistValue dictionary = overlay->CreateObjectDictionary(CRect_AC(0, 0, 1500, 2100));
    // One inch from the left and top at 300 dpi gives 300, and 2 x 3 inches give 600 x 900. The
    // values are compared as text: the start is written as a whole number, the size with six
    // decimals, and the path is relative to the graphics folder.
    const std::pair<const char*, const char*> expected[] = {
        { "startx", "300" }, { "starty", "300" }, { "width", "600.000000" }, { "height", "900.000000" },
        { "filepath", "FRAMES/Frame.png" }, { "gravity", "resize" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(dictionary.value(QString::fromLatin1(key)).toString().toStdString(), value) << key;

    // A graphic that is not found still gives a dictionary, with this text in place of the path.
    auto missing = Overlay("Gone.png", "FRAMES", 1, 1, 1, 2, 3);
    EXPECT_EQ(missing->CreateObjectDictionary(CRect_AC(0, 0, 1500, 2100)).value(QStringLiteral("filepath")).toString(),
              QStringLiteral("unknown graphics file"));
    SetCurrentCanvas(saved);
}

// ---- Spooler copies -------------------------------------------------------------------------------

class SpoolerCopyTest : public OverlayTest {
protected:
    void SetUp() override
    {
        // The base comes first, because it makes the graphics folder that is copied from. TearDown
        // runs the other way round.
        OverlayTest::SetUp();
        fSpooler = std::make_unique<vorltest::PrintServerFolderScope>("Spooler");
        second = filetest::MakeFolders(vorltest::TestRoot() + "/Spooler 2");
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        ASSERT_EQ(DirIDOfPath(second, &vRefNum, &dirID), 0);
        // The copy code finds the second spooler by volume and directory id in the preferences,
        // not by path, so the folder must exist before its ids are asked for.
        getMyPrintServerPrefs()->spooler2VRefNum = vRefNum;
        getMyPrintServerPrefs()->spooler2DirID = dirID;
        spooler = fSpooler->Path();
    }
    void TearDown() override
    {
        fSpooler.reset();
        OverlayTest::TearDown();
    }

    // The items of a folder, sidecars left out, hidden ones included.
    static std::vector<std::string> Items(const std::string& folder)
    {
        std::vector<std::string> names;
        // A missing folder counts as empty, so a test for no items holds whether or not the
        // spooler folder was created. Hidden files are listed, which lets a leftover temporary
        // show. The result is sorted because the iterator has no fixed order.
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().rfind("._", 0) != 0)
                    names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static void ExpectSameDates(const std::string& a, const std::string& b)
    {
        unsigned long ca = 0, ma = 0, cb = 0, mb = 0;
        long la = 0, lb = 0;
        getCreationAndModDate(filetest::ItemSpec(fs::path(a).parent_path().string(), fs::path(a).filename().string()), ca,
                              ma, la);
        getCreationAndModDate(filetest::ItemSpec(fs::path(b).parent_path().string(), fs::path(b).filename().string()), cb,
                              mb, lb);
        // If both dates could not be read they would be equal zeros, so one must be real before
        // the comparisons mean anything.
        EXPECT_NE(ma, 0u);
        EXPECT_EQ(ca, cb);
        EXPECT_EQ(ma, mb);
        EXPECT_EQ(la, lb);
    }

    std::string spooler, second;

private:
    std::unique_ptr<vorltest::PrintServerFolderScope> fSpooler;
};

TEST_F(SpoolerCopyTest, CopyCarriesTheDatesAndIsKeptUntilTheyChange)
{
    const std::string graphic = frames + "/Frame.png";
    WriteFramePNG(graphic, 20, 20, 2);
    const FSSpec graphicSpec = filetest::ItemSpec(frames, "Frame.png");
    // Sets the creation date an hour before the modification date. A copy that carried over one
    // date and used it for both would then fail.
    ASSERT_EQ(FSpSetCreationDate(&graphicSpec, ModificationDate(graphic) - 3600), noErr);
    const std::string copy = spooler + "/" + kGraphicsFolder + "/FRAMES/Frame.png";

    copyOverlayFileToSpoolerFolder(NamedSpec("Frame.png"), TemplatePascalStr<32>("FRAMES"), 1);
    ASSERT_TRUE(fs::exists(copy));
    ExpectSameDates(graphic, copy);
    // Remembers which file is there, so the next two calls can show whether it was kept or
    // replaced.
    const ino_t first = InodeOf(copy);

    copyOverlayFileToSpoolerFolder(NamedSpec("Frame.png"), TemplatePascalStr<32>("FRAMES"), 1);
    EXPECT_EQ(InodeOf(copy), first) << "equal dates and length: kept";

    // Changes the date and leaves the bytes alone, which shows that the copy is renewed by its
    // dates without a look at the contents.
    SetModificationDate(graphic, ModificationDate(graphic) + 120);
    copyOverlayFileToSpoolerFolder(NamedSpec("Frame.png"), TemplatePascalStr<32>("FRAMES"), 1);
    EXPECT_NE(InodeOf(copy), first) << "other dates: replaced";
    ExpectSameDates(graphic, copy);
    EXPECT_EQ(Items(fs::path(copy).parent_path().string()), std::vector<std::string> { "Frame.png" });
    EXPECT_TRUE(Items(second).empty());
}

TEST_F(SpoolerCopyTest, TheSecondSpoolerFolderWhenTheCanvasAsksForIt)
{
    WriteFramePNG(frames + "/Frame.png", 20, 20, 2);
    // Takes the place of the source that tells which spooler the canvas wants. Here 2 leads to the
    // second folder and leaves the first empty.
    setOverlaySpoolerSelectorSource([] { return short(2); });
    copyOverlayFileToSpoolerFolder(NamedSpec("Frame.png"), TemplatePascalStr<32>("FRAMES"), 1);
    EXPECT_TRUE(fs::exists(second + "/" + kGraphicsFolder + "/FRAMES/Frame.png"));
    EXPECT_TRUE(Items(spooler).empty());
}

TEST_F(SpoolerCopyTest, CutOutsAreNotCopiedUnlessTheCurrentCategoryBringsThem)
{
    WriteFramePNG(cutouts + "/Cut.png", 20, 20, 2);
    // Kind 1 with the cut-out category as its own. The current category is still empty here, so
    // nothing else could cause a copy.
    auto own = Overlay("Cut.png", "CUT-OUT FILES", 1);
    own->SetCurrentCategory();
    EXPECT_TRUE(own->fCategory.IsEmpty());
    EXPECT_TRUE(Items(spooler).empty()) << "a cut-out copies nothing";

    setCurrentCategory(TemplatePascalStr<32>("CUT-OUT FILES"));
    // The overlay names FRAMES, but kind 2 follows the current category and so ends at the cut-out
    // file. Its own category becomes empty, which is why the copy has no subfolder.
    auto following = Overlay("Cut.png", "FRAMES", 2);
    following->SetCurrentCategory();
    EXPECT_TRUE(following->fCategory.IsEmpty());
    EXPECT_EQ(Items(spooler + "/" + kGraphicsFolder), std::vector<std::string> { "Cut.png" })
        << "into the graphics folder itself";
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(SpoolerCopyTest, AFailedCopyLeavesTheOldCopyAsItWas)
{
    const std::string graphic = frames + "/Frame.png";
    const std::string copy = spooler + "/" + kGraphicsFolder + "/FRAMES/Frame.png";
    WriteFramePNG(graphic, 20, 20, 2);
    copyOverlayFileToSpoolerFolder(NamedSpec("Frame.png"), TemplatePascalStr<32>("FRAMES"), 1);
    ASSERT_TRUE(fs::exists(copy));
    const std::vector<unsigned char> old = vorltest::ReadFileBytes(copy);
    // Declared after the first copy has succeeded, and in force until the test ends. Moving it up
    // would leave no old copy to protect.
    vorltest::FailingDataSync failing; // from now on no file's data can be flushed

    // Another size and border give other bytes, so a partly or wholly overwritten copy would
    // differ from the old one. The later date is what makes the copy code try at all.
    WriteFramePNG(graphic, 30, 40, 5);
    SetModificationDate(graphic, ModificationDate(graphic) + 120);
    copyOverlayFileToSpoolerFolder(NamedSpec("Frame.png"), TemplatePascalStr<32>("FRAMES"), 1);
    // The old file can survive only if the new data is written beside it and takes its place after
    // the flush has worked. The folder listing checks that the side file is removed on failure.
    EXPECT_EQ(vorltest::ReadFileBytes(copy), old);
    EXPECT_EQ(Items(fs::path(copy).parent_path().string()), std::vector<std::string> { "Frame.png" }) << "no temporary left";
}

TEST_F(SpoolerCopyTest, NamesThatLeaveTheirFolderAreNeitherFoundNorCreated)
{
    WriteFramePNG(frames + "/Frame.png", 20, 20, 2);
    // A decoy: a category of ".." taken literally would lead from the graphics folder to this
    // file, and the lookup would succeed.
    WriteFramePNG(root + "/Frame.png", 20, 20, 2); // beside the graphics folder
    setCurrentCategory(TemplatePascalStr<32>("FRAMES"));
    const std::vector<std::string> rootBefore = Items(root);
    const std::vector<std::string> graphicsBefore = Items(graphics);
    struct Case {
        const char* graphic;
        const char* category;
        short kind;
    };
    // Covers a parent folder as category or as file name, the folder itself, a name with a
    // separator, and an empty name. The category and the file name each have to be checked.
    const Case cases[] = {
        { "Frame.png", "..", 1 }, { "Frame.png", "..", 2 }, { ".", "FRAMES", 1 }, { "..", "FRAMES", 2 },
        { "Frame.png", "A/B", 2 }, { "", "FRAMES", 1 },
    };
    for (const Case& c : cases) {
        FSSpec file = NamedSpec(c.graphic);
        // The lookup is checked for kind 1 only. Kind 2 uses the current category FRAMES, where
        // Frame.png does exist, so the given category would not be tested.
        if (c.kind == 1) {
            EXPECT_FALSE(IsExistingOverlayFile(&file, TemplatePascalStr<32>(c.category), c.kind))
                << c.graphic << " in " << c.category;
        }
        copyOverlayFileToSpoolerFolder(NamedSpec(c.graphic), TemplatePascalStr<32>(c.category), c.kind);
        EXPECT_TRUE(Items(spooler).empty()) << c.graphic << " in " << c.category;
    }
    // The current category needs the same check as an overlay's own, since kind 2 takes its folder
    // from there.
    setCurrentCategory(TemplatePascalStr<32>(".."));
    FSSpec file = NamedSpec("Frame.png");
    EXPECT_FALSE(IsExistingOverlayFile(&file, TemplatePascalStr<32>("FRAMES"), 2)) << "a current category of ..";
    // Compares both folders with the lists taken at the start, so a file or folder created outside
    // the intended place is noticed even if the spooler stayed empty.
    EXPECT_EQ(Items(root), rootBefore);
    EXPECT_EQ(Items(graphics), graphicsBefore);
}

} // namespace
