// Nodes: small layouts placed on templates. Their record byte by byte, the
// size taken from the node file and its turns, the printed node filled with
// the page's image (turned, grey, toned by the preview's colour popup), the
// marked image of a node, the printed-node cache, the node written into a
// print job, its export dictionary, the missing node file and a node file
// that holds a node of itself.

#include "print/PageTestSupport.h"
#include "JobTestSupport.h"

#include "app/ViewClassRegistration.h"

#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TNodeViewObject.h"
#include "print/view/NodePages.h"
#include "print/view/TPrintView.h"
#include "layout/TScalableView.h"
#include "foundation/PortHelpers.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "system/PlistValue.h"

#include "support/FileDialogResponder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pagetest;
using pagetest::Picture;
using vorltest::Bytes;

// Globals through which the tests steer the replaced node services: gPopup is the colour popup's
// answer and gPrintRunning tells whether a print request runs. NodesFolderScope installs the hooks
// and resets these values, so a test sets them after the scope has been made.
short gPopup = 0;
bool gPrintRunning = false;
// Goes up once per node picture that is really rendered. A picture served from the cache leaves it
// unchanged.
int gPrintRenders = 0;
// The renderer that countingRenderPrint passes its calls on to. It is null until a
// NodesFolderScope has been made.
GWorldPtr (*gRealRenderPrint)(const FSSpec&, short, short, GWorldPtr, CRect_AC, bool) = nullptr;

GWorldPtr countingRenderPrint(const FSSpec& file, short dpi, short image, GWorldPtr background, CRect_AC rect,
                              bool useBackground)
{
    ++gPrintRenders;
    return gRealRenderPrint(file, dpi, image, background, rect, useBackground);
}

// Stores the low `size` bytes of v with the highest first, so UInt16(-3) with size 2 becomes FF
// FD. The range must already lie within b, as nothing is checked or enlarged here.
void PutBE(Bytes& b, std::size_t at, UInt32 v, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + std::size_t(i)] = UInt8(v >> (8 * (size - 1 - i)));
}

// Counterpart of PutBE: the bytes 01 02 read as 258. The result has 32 bits, so size must not
// exceed 4.
UInt32 GetBE(const Bytes& b, std::size_t at, int size)
{
    UInt32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | b[at + std::size_t(i)];
    return v;
}

UInt32 FloatBits(float f)
{
    UInt32 v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Turns a place and size in inches into edges in fixed-point points. (1, 1, 2, 3) becomes left 72,
// top 72, right 216 and bottom 288.
CLongRect_AC InchRect(double x, double y, double w, double h)
{
    return CLongRect_AC(X2Fix(72 * x), X2Fix(72 * y), X2Fix(72 * (x + w)), X2Fix(72 * (y + h)));
}

// Sets nothing but the name, with its length in byte 0. Volume and folder stay 0, so the file has
// to be found through the nodes folder.
FSSpec NodeFile(const char* name)
{
    FSSpec file {};
    file.name[0] = UInt8(std::strlen(name));
    std::memcpy(file.name + 1, name, file.name[0]);
    return file;
}

// The caller gets a node it has to place: tests hold it in a unique_ptr, add it to a view or give
// it to NodesFolderScope::Write, which deletes it.
TNodeViewObject* MakeNode(const char* file, double x, double y, double w, double h)
{
    auto* node = new TNodeViewObject;
    node->INodeViewObject(InchRect(x, y, w, h), NodeFile(file), nullptr);
    node->SetConstants();
    return node;
}

// A nodes folder of the test's own (gNodeFSSpec while the scope lives), the
// node files written into it, and the print pipeline's node services.
class NodesFolderScope {
public:
    NodesFolderScope()
        : fSaved(gNodeFSSpec)
        , fFolder(vorltest::TestRoot() + "/nodes")
    {
        std::filesystem::create_directories(fFolder);
        FSSpec folderItem {};
        EXPECT_EQ(PathToFSSpec(fFolder, &folderItem), noErr);
        // The directory ID is that of the folder itself and the name is empty, so node names are
        // looked up inside it.
        gNodeFSSpec = FSSpec { folderItem.vRefNum, SInt32(GetFolderDirID(folderItem)), { 0 } };
        NodePageServices services = PrintNodePageServices();
        // The real renderer has to be kept before the hook takes its place, because the hook calls
        // it.
        gRealRenderPrint = services.renderPrint;
        services.renderPrint = countingRenderPrint;
        services.colourChoice = [] { return gPopup; };
        services.printRequestRunning = [] { return gPrintRunning; };
        setNodePageServices(services);
        gPopup = 0;
        gPrintRunning = false;
        gPrintRenders = 0;
        // The cache is cleared at both ends of the scope. Tests reuse names such as Portrait and
        // Card with other contents, and a picture left from an earlier folder could be taken for
        // the new file's.
        ClearNodePictureCache();
    }
    ~NodesFolderScope()
    {
        ClearNodePictureCache();
        // Tests switch this preference on and leave it on, so it is turned off here for those that
        // follow.
        getMyPreviewPrefs()->promptForColorOptions = 0;
        gNodeFSSpec = fSaved;
    }
    // A copy would run the destructor's restoring a second time, possibly after another scope has
    // set its own folder.
    NodesFolderScope(const NodesFolderScope&) = delete;
    NodesFolderScope& operator=(const NodesFolderScope&) = delete;

    // Writes the node file `name`: a page of w x h inches holding the objects (freed).
    void Write(const std::string& name, double w, double h, const std::vector<TLayoutObject*>& objects) const
    {
        // The list refers to the caller's objects just for the writing. They are deleted after
        // WriteLayoutFile has run, so a test must not touch a node or box it has passed in.
        CList_AC list;
        for (TLayoutObject* object : objects)
            list.InsertLast(object);
        LayoutFileHeader header;
        header.version = kNewLayoutVersion;
        // Page sizes are kept twice, in points and in inches: a 2 x 3 inch node has a width of 144
        // and a height of 216.
        header.pageHeight = SInt32(72 * h);
        header.pageWidth = SInt32(72 * w);
        header.widthInches = float(w);
        header.heightInches = float(h);
        header.resolution = 300;
        CBufferStream_AC stream;
        WriteLayoutFile(&stream, header, list);
        for (TLayoutObject* object : objects)
            delete object;
        const Bytes file(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
        vorltest::WriteFileBytes(fFolder + "/" + name, file);
    }

private:
    FSSpec fSaved;
    std::string fFolder;
};

TImageObject* Box(double x, double y, double w, double h)
{
    TImageObject* box = TImageObject::New(InchRect(x, y, w, h));
    box->fResizeMode = 1;
    return box;
}

// Fixture with an 8 x 10 inch view, a nodes folder and a picture handler. A test writes node
// files, adds pictures, puts nodes on fView and renders the page. Node files must be written
// before rendering, and warnings about missing files are off unless a test turns them on.
class NodeObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses(); // view resource 3000 makes a TPrintView
        UseGoldenPagePrefs();
        fNodes = std::make_unique<NodesFolderScope>();
        fSavedWarn = gWarn4InvalidObject;
        // With the warning on, a node file that is not found brings up a file dialog, which would
        // hold up a test that has no responder.
        gWarn4InvalidObject = false;
        fView.DoPostCreate(nullptr);
        fView.fWidthInches = 8;
        fView.fHeightInches = 10;
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fHandler);
    }
    void TearDown() override
    {
        // The handler stops being the current one first; the node pictures and the cached image
        // are then dropped, so nothing made from this test's pictures is left for the next.
        fScope.reset();
        fNodes.reset();
        DisposeCurrentImageGWorldPtr();
        gWarn4InvalidObject = fSavedWarn;
    }

    void WriteNodeFile(const std::string& name, double w, double h, const std::vector<TLayoutObject*>& objects)
    {
        fNodes->Write(name, w, h, objects);
    }

    // "Portrait": a 2 x 3 inch node of one image box filling it.
    void WritePortrait() { WriteNodeFile("Portrait", 2, 3, { Box(0, 0, 2, 3) }); }

    void AddPictures(const std::vector<Picture>& pictures)
    {
        pagetest::AddPictures(fHandler, vorltest::TestRoot() + "/sitting", pictures);
    }

    GWorldPtr Render(short mode, short first)
    {
        // Starts from a fresh templateInfo, so nothing set by an earlier render in the same test
        // carries over. At 300 dpi the page is 2400 x 3000 pixels. The answer can be null, and the
        // Page it is put into holds the world.
        fInfo = templateInfo {};
        fInfo.templateMode1 = mode;
        return fView.Draw4Printing(300, first, &fInfo, nullptr, CRect_AC(), false);
    }

    std::unique_ptr<NodesFolderScope> fNodes;
    bool fSavedWarn { true };
    PictureHandler fHandler;
    TPrintView fView;
    templateInfo fInfo;
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
};

// ---- The record ------------------------------------------------------------------------

// Rotation 2, mark index 2, mirror 1, colour 0, sepia 1, old-time 1, file
// "Portrait" (volume -3, folder 77) at (1, 1) inch, 2 x 3 inches.
Bytes PortraitDescriptor(UInt16 transparent)
{
    // The fixed-point edges come in the order top, left, bottom, right, unlike the constructor's
    // left, top, right, bottom. The 2 x 3 inch node at (1, 1) therefore has 288 as its third value
    // and 216 as its fourth.
    Bytes d(496, 0);
    PutBE(d, 0, 72 << 16, 4);   // top
    PutBE(d, 4, 72 << 16, 4);   // left
    PutBE(d, 8, 288 << 16, 4);  // bottom
    PutBE(d, 12, 216 << 16, 4); // right
    // The same place and size again, as floats in inches: x, y, width, height.
    PutBE(d, 16, FloatBits(1), 4);
    PutBE(d, 20, FloatBits(1), 4);
    PutBE(d, 24, FloatBits(2), 4);
    PutBE(d, 28, FloatBits(3), 4);
    PutBE(d, 160, UInt16(-3), 2);
    PutBE(d, 162, 77, 4);
    // Length of the name that follows.
    d[166] = 8;
    std::memcpy(d.data() + 167, "Portrait", 8);
    // Seven 16-bit fields from offset 230: rotation at 230, mark index at 232, mirror at 234,
    // colour at 236, sepia at 238, transparent at 240 and old-time at 242. The job test reads its
    // tones back from the same places.
    const UInt16 fields[] = { 2, 2, 1, 0, 1, transparent, 1 };
    for (std::size_t i = 0; i < 7; ++i)
        PutBE(d, 230 + 2 * i, fields[i], 2);
    return d;
}

TEST_F(NodeObjects, RecordIsReadAndWrittenByteForByteAndAlwaysTransparent)
{
    TNodeViewObject::RegisterRecordClass();
    // A record that says 0 for transparent must still be read as 1 and written back as 1; the
    // remaining bytes have to survive unchanged.
    for (UInt16 transparent : { UInt16(1), UInt16(0) }) {
        const Bytes record = vorltest::LayoutRecord(kNodeViewObjectTag, 1101, PortraitDescriptor(transparent));
        CBufferStream_AC in;
        in.WriteBytes(record.data(), long(record.size()));
        // Writing left the position at the end, so the stream is rewound before it is read.
        in.SetPosition(0);
        std::unique_ptr<TLayoutObject> object;
        // The callback receives the object and with it the duty to free it, which the unique_ptr
        // takes over.
        ReadLayoutRecords(&in, 1, [&](TLayoutObject* o) { object.reset(o); });
        auto* node = dynamic_cast<TNodeViewObject*>(object.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->fRotation, 2);
        EXPECT_EQ(node->fMarkIndex, 2);
        EXPECT_TRUE(node->fMirror);
        EXPECT_FALSE(node->fColour);
        EXPECT_TRUE(node->fSepia);
        EXPECT_EQ(node->fOldTime, 1);
        EXPECT_EQ(node->fTransparent, 1);
        EXPECT_EQ(node->fNodeFile.vRefNum, -3);
        EXPECT_EQ(node->fNodeFile.parID, 77);
        CBufferStream_AC out;
        node->WriteToNew(&out);
        const Bytes written(out.GetBuffer(), out.GetBuffer() + out.GetSize());
        // Compared as hex text, so a failure shows which bytes differ.
        EXPECT_EQ(vorltest::ToHex(written),
                  vorltest::ToHex(vorltest::LayoutRecord(kNodeViewObjectTag, 1101, PortraitDescriptor(1))));
    }
}

TEST_F(NodeObjects, StreamFormIsReadInStepAndACopyOwnsNoPicture)
{
    WriteNodeFile("Card", 5, 7, { Box(0, 0, 5, 7) });
    TNodeViewObject node;
    node.INodeViewObject(CLongRect_AC(), NodeFile("Card"), nullptr);
    ASSERT_NE(node.fNodePreview, nullptr);
    node.fMarkIndex = 3;
    node.fMirror = true;
    CBufferStream_AC stream;
    node.WriteTo(&stream);
    // A marker behind the node. If ReadFrom took one byte too many or too few, the value read back
    // below would no longer be 0x5A5A5A5A.
    stream.WriteLong(0x5A5A5A5A);
    stream.SetPosition(0);
    TNodeViewObject read;
    read.ReadFrom(&stream);
    EXPECT_EQ(stream.ReadLong(), 0x5A5A5A5A); // the reader ends where the writer did
    EXPECT_EQ(read.fMarkIndex, 3);
    EXPECT_TRUE(read.fMirror);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.fNodeFile.name + 1), read.fNodeFile.name[0]), "Card");

    std::unique_ptr<TNodeViewObject> copy(node.Clone());
    // The copy starts without a preview world, so the original and the copy cannot both dispose of
    // the same one.
    EXPECT_EQ(copy->fNodePreview, nullptr);
    EXPECT_EQ(copy->fMarkIndex, 3);
}

// ---- Size and turns -----------------------------------------------------------------------

TEST_F(NodeObjects, EmptyRectangleTakesTheNodePageAndTurnsSwapIt)
{
    WriteNodeFile("Card", 5, 7, { Box(0, 0, 5, 7) });
    TNodeViewObject node;
    // An empty rectangle means that the size is taken from the node file: 5 x 7 inches give 360 x
    // 504 points.
    node.INodeViewObject(CLongRect_AC(), NodeFile("Card"), nullptr);
    auto expectBounds = [&](SInt32 bottom, SInt32 right) {
        EXPECT_EQ(node.fBounds.top, 0);
        EXPECT_EQ(node.fBounds.left, 0);
        EXPECT_EQ(node.fBounds.bottom, bottom << 16);
        EXPECT_EQ(node.fBounds.right, right << 16);
    };
    expectBounds(504, 360);
    // A rotation of 1 lays the node on its side, so height and width change places.
    node.fRotation = 1;
    node.Apply();
    expectBounds(360, 504);
    // This follows a swapped state, so it shows that the size goes by the current rotation and
    // that earlier swaps do not pile up.
    node.fRotation = 3;
    node.Apply();
    expectBounds(504, 360);
    node.fRotation = 4;
    node.Apply();
    expectBounds(504, 360);
    // For this rotation the bounds stay upright, but a turned copy of the preview must have been
    // made.
    EXPECT_NE(node.fFlippedPreview, nullptr);
}

// ---- Printing ---------------------------------------------------------------------------------

TEST_F(NodeObjects, PrintedNodeShowsThePagesImageTurnedAndToned)
{
    WritePortrait();
    // 600 x 900 pixels are exactly 2 x 3 inches at 300 dpi. The node prints the picture one to
    // one, and pixels can be compared without a tolerance.
    AddPictures({ { 600, 900, 1 } });
    const Picture picture { 600, 900, 1 };
    TNodeViewObject* node = MakeNode("Portrait", 1, 1, 2, 3);
    fView.AddObject(node);

    Page plain(Render(1, 1));
    ASSERT_NE(plain.world, nullptr);
    for (int y : { 0, 200, 450, 899 })
        for (int x : { 0, 300, 599 })
            EXPECT_EQ(plain.At(300 + x, 300 + y), picture.At(x, y)) << x << "," << y;
    // One inch is pixel 300, so the node covers columns 300 to 899 and rows 300 to 1199. Columns
    // 299 and 900 are the first ones outside it.
    EXPECT_EQ(plain.At(299, 300), kWhite);
    EXPECT_EQ(plain.At(900, 1199), kWhite);

    node->fRotation = 1;
    Page turned(Render(1, 1));
    // On its side the picture is 900 x 600 and covers columns 300 to 1199 and rows 300 to 899.
    // Column 1199 is now inside, while row 1100, which the upright node covered, is white paper
    // again.
    EXPECT_NE(turned.At(1199, 400), kWhite);
    EXPECT_EQ(turned.At(850, 1100), kWhite) << "the turned picture is anchored at the node's corner";
    node->fRotation = 3;

    node->fColour = false;
    Page grey(Render(1, 1));
    // The middle of the node. Grey means that the three channels are equal, whatever their level.
    const UInt32 g = grey.At(600, 750);
    EXPECT_TRUE((g >> 16 & 0xFF) == (g >> 8 & 0xFF) && (g & 0xFF) == (g >> 8 & 0xFF)) << std::hex << g;
    node->fColour = true;

    // Old-time by the node's own settings is what the popup's old-time gives a sepia node.
    node->fOldTime = 1;
    Page oldTime(Render(1, 1));
    node->fOldTime = 0;
    node->fSepia = true;
    // The popup's choice counts once this preference is on. With the node's own old-time off and
    // sepia on, choice 4 has to give the same pixels as the old-time setting did.
    getMyPreviewPrefs()->promptForColorOptions = 1;
    gPopup = 4;
    Page popupOldTime(Render(1, 1));
    for (int y : { 310, 700, 1190 })
        for (int x : { 310, 600, 890 })
            EXPECT_EQ(popupOldTime.At(x, y), oldTime.At(x, y)) << x << "," << y;
    EXPECT_NE(oldTime.At(600, 750), plain.At(600, 750));
}

// A transparent node is rendered over the page beneath and copied plainly:
// what its node file leaves empty shows the page; a node that is not
// transparent covers it with the node page's white.
TEST_F(NodeObjects, TransparentNodePrintsOverThePageBeneath)
{
    // The box fills the upper 1.5 of the node's 3 inches. On the page that is rows 300 to 749, and
    // rows 750 to 1199 are left empty.
    WriteNodeFile("Half", 2, 3, { Box(0, 0, 2, 1.5) });
    AddPictures({ { 600, 900, 1 } });
    TBackColorObject* red = TBackColorObject::New(InchRect(0, 0, 8, 10));
    red->fColor = CRGBColor_AC(65535, 0, 0);
    red->SetConstants();
    fView.AddObject(red);
    TNodeViewObject* node = MakeNode("Half", 1, 1, 2, 3);
    fView.AddObject(node);
    for (bool transparent : { true, false }) {
        node->SetTransparent(transparent);
        // Between the passes nothing changes but the transparency, so the picture of the first
        // pass is dropped to make the second render its own.
        ClearNodePictureCache();
        Page page(Render(1, 1));
        ASSERT_NE(page.world, nullptr);
        EXPECT_NE(page.At(600, 400), 0xFF0000u) << "the image half";
        EXPECT_NE(page.At(600, 400), kWhite);
        // Row 1000 lies in the empty half: the red page shows through a transparent node, and the
        // other kind covers it with white.
        EXPECT_EQ(page.At(600, 1000), transparent ? 0xFF0000u : kWhite) << transparent;
        EXPECT_EQ(page.At(100, 100), 0xFF0000u);
    }
}

TEST_F(NodeObjects, NodeWithMarkIndexTakesTheMarkedImageOfItsPage)
{
    // Three nodes with the mark indexes 1 to 3 make a page take three marked images. No Portrait
    // file is written, as this test looks up image numbers and draws nothing.
    for (short mark : { 1, 2, 3 }) {
        TNodeViewObject* node = MakeNode("Portrait", mark, 1, 1, 1);
        node->fMarkIndex = mark;
        fView.AddObject(node);
    }
    std::vector<Picture> pictures;
    for (int k = 1; k <= 7; ++k)
        pictures.push_back({ 60, 90, k });
    AddPictures(pictures);
    fInfo.templateMode1 = 2;
    fView.fTemplateInfo = &fInfo;
    fView.fPageNumber = 2;
    fHandler.MarkRange(true, 2, 6, false); // five marked: 2..6
    // Page 1 uses up three marked images, so index 2 on page 2 is number 3 + 2 = 5 among the
    // marked. With images 2 to 6 marked, that is image 6.
    EXPECT_EQ(NodeMarkedImage(fView, 2), 6);
    fHandler.MarkRange(false, 6, 6, false); // four
    // With four marked there is no fifth, and 0 stands for no image.
    EXPECT_EQ(NodeMarkedImage(fView, 2), 0);
}

TEST_F(NodeObjects, CacheRendersOneFillModeOnePageOnceAndNotAcrossImages)
{
    WritePortrait();
    AddPictures({ { 600, 900, 1 }, { 600, 900, 2 }, { 600, 900, 3 }, { 600, 900, 4 } });
    // Puts the four nodes on a 2 x 2 grid: i % 2 picks the column at 0.5 or 3 inches, and i / 2, a
    // whole-number division, the row at 0.5 or 4.
    for (int i = 0; i < 4; ++i)
        fView.AddObject(MakeNode("Portrait", 0.5 + 2.5 * (i % 2), 0.5 + 3.5 * (i / 2), 2, 3));
    { Page page(Render(1, 1)); ASSERT_NE(page.world, nullptr); }
    // In mode 1 the four nodes show the same file with the same image, so one rendering serves
    // them all.
    EXPECT_EQ(gPrintRenders, 1);
    { Page page(Render(1, 2)); ASSERT_NE(page.world, nullptr); }
    EXPECT_EQ(gPrintRenders, 2) << "another image renders the node again";

    gPrintRenders = 0;
    fHandler.MarkRange(true, 1, 4, false);
    { Page page(Render(2, 1)); ASSERT_NE(page.world, nullptr); }
    // In mode 2 the nodes take the four marked images in turn. No two of them can share a picture,
    // and each needs a rendering of its own.
    EXPECT_EQ(gPrintRenders, 4);
}

// ---- Print jobs --------------------------------------------------------------------------

struct NodeFragment {
    Bytes node;            // the node's descriptor
    // Stays -1 until the count has been read, so that it cannot be mistaken for a node with no
    // objects.
    SInt32 count { -1 };
    std::vector<OSType> tags;
    std::vector<std::string> imageFiles;
};

// Takes apart what a node writes into a job: its own record, a 4-byte count, then that many object
// records. The caller gets the node's descriptor, the tags in order and the file names of the
// image boxes.
NodeFragment ReadFragment(const CBufferStream_AC& stream)
{
    const Bytes b(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    NodeFragment f;
    std::size_t at = 0;
    // A record has a 44-byte head with the tag at 4 and the length of the data at 40. The lambda
    // moves `at` past head and data, so the calls must follow the order of the stream. The length
    // is taken as it stands, without a check against the buffer.
    auto record = [&](OSType& tag) {
        tag = OSType(GetBE(b, at + 4, 4));
        const std::size_t length = GetBE(b, at + 40, 4);
        Bytes d(b.begin() + long(at + 44), b.begin() + long(at + 44 + length));
        at += 44 + length;
        return d;
    };
    OSType tag = 0;
    f.node = record(tag);
    EXPECT_EQ(tag, kNodeViewObjectTag);
    f.count = SInt32(GetBE(b, at, 4));
    at += 4;
    for (SInt32 i = 0; i < f.count; ++i) {
        const Bytes d = record(tag);
        f.tags.push_back(tag);
        if (tag == kImageObjectTag)
            f.imageFiles.emplace_back(reinterpret_cast<const char*>(d.data() + 169), d[168]);
    }
    // The records must use up the stream exactly; bytes left over would mean that the count or a
    // length is wrong.
    EXPECT_EQ(at, b.size());
    return f;
}

TEST_F(NodeObjects, JobHoldsTheNodeRecordAndItsObjectsFilledWithTheImage)
{
    // A background between the two boxes shows that objects other than image boxes are written
    // too: the count is 3, while two names come back.
    WriteNodeFile("Pair", 4, 3, { Box(0, 0, 2, 3), vorltest::PageBackground(), Box(2, 0, 2, 3) });
    AddPictures({ { 60, 90, 1 }, { 60, 90, 2 }, { 60, 90, 3 } });
    TNodeViewObject* node = MakeNode("Pair", 1, 1, 4, 3);
    std::unique_ptr<TNodeViewObject> owner(node);
    FSSpec image {};
    ASSERT_EQ(PathToFSSpec(vorltest::TestRoot() + "/sitting/img03.jpg", &image), noErr);

    CBufferStream_AC job;
    // Both boxes get the name of the file passed in, so one image fills the whole node.
    ASSERT_TRUE(node->FindImageInNodeAndSetFSSpec(image, &job, 3, false));
    NodeFragment f = ReadFragment(job);
    EXPECT_EQ(f.count, 3);
    EXPECT_EQ(f.imageFiles, (std::vector<std::string> { "img03.jpg", "img03.jpg" }));

    CBufferStream_AC none;
    // Image number 0 means that the node has no image. The call still succeeds, and the node's
    // record is followed by a count of 0.
    ASSERT_TRUE(node->FindImageInNodeAndSetFSSpec(image, &none, 0, false));
    EXPECT_EQ(ReadFragment(none).count, 0);

    // The preview's colour popup at sepia decides the record while a print runs.
    node->fColour = false;
    // Colour off and old-time on are the opposite of what the popup's sepia asks for, so the
    // record shows which of the two won.
    node->fOldTime = 1;
    getMyPreviewPrefs()->promptForColorOptions = 1;
    gPopup = 3;
    gPrintRunning = true;
    CBufferStream_AC toned;
    ASSERT_TRUE(node->FindImageInNodeAndSetFSSpec(image, &toned, 3, true));
    f = ReadFragment(toned);
    EXPECT_EQ(GetBE(f.node, 236, 2), 1u); // colour
    EXPECT_EQ(GetBE(f.node, 238, 2), 1u); // sepia
    EXPECT_EQ(GetBE(f.node, 242, 2), 0u); // old-time
    // The popup changes the written record and not the node, which keeps its settings for the next
    // job.
    EXPECT_FALSE(node->fColour);
    EXPECT_EQ(node->fOldTime, 1);
}

// ---- Dictionary, missing files, nodes of themselves -------------------------------------------

TEST_F(NodeObjects, ExportDictionaryAt300Dpi)
{
    WritePortrait();
    std::unique_ptr<TNodeViewObject> node(MakeNode("Portrait", 1, 1, 2, 3));
    node->fMarkIndex = 2;
    // At the canvas's resolution (300 dpi here).
    tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    const short savedDpi = canvas ? canvas->templateInfo.dpi : 0;
    if (canvas)
        canvas->templateInfo.dpi = 300;
    const PlistValue d = node->CreateObjectDictionary(CRect_AC(0, 0, 2400, 3000));
    if (canvas)
        canvas->templateInfo.dpi = savedDpi;
    // One inch at 300 dpi. The dictionary holds the numbers as text.
    EXPECT_EQ(d.value(QStringLiteral("startx")).toString(), QStringLiteral("300"));
    EXPECT_EQ(d.value(QStringLiteral("starty")).toString(), QStringLiteral("300"));
    EXPECT_EQ(d.value(QStringLiteral("filepath")).toString(), QStringLiteral("Portrait.xml"));
    EXPECT_EQ(d.value(QStringLiteral("markindex")).toString(), QStringLiteral("2"));
}

TEST_F(NodeObjects, MissingNodeFileAsksOnlyWhileWarningAndDrawsNothing)
{
    {
        vorltest::FileDialogResponder responder;
        // Stands for a user who closes the dialog without choosing a file, which leaves the node
        // file unresolved.
        responder.AnswerCancel();
        gWarn4InvalidObject = true;
        FSSpec file = NodeFile("Portrait");
        EXPECT_FALSE(getValidNodeFileSpec(&file));
        ASSERT_EQ(responder.Records().size(), 1u);
        EXPECT_EQ(responder.Records()[0].prompt, QStringLiteral("Please locate the following node file: Portrait"));
        gWarn4InvalidObject = false;
        EXPECT_FALSE(getValidNodeFileSpec(&file));
        // Still the one record from the first call: with the warning off the file is refused
        // without asking.
        EXPECT_EQ(responder.Records().size(), 1u);
    }
    // A name from another station's layout that is a path names no file.
    WritePortrait();
    // The folder is itself called nodes, so this path leads to the Portrait file just written. The
    // refusal is therefore due to the name being a path and not to a missing file.
    FSSpec escaping = NodeFile("../nodes/Portrait");
    EXPECT_FALSE(getValidNodeFileSpec(&escaping));

    AddPictures({ { 60, 90, 1 } });
    // No file of this name is written, so the node cannot be resolved.
    TNodeViewObject* node = MakeNode("Portrait-gone", 1, 1, 2, 3);
    fView.AddObject(node);
    Page page(Render(1, 1));
    EXPECT_EQ(page.world, nullptr) << "the node answers false and the page is not made";
    const Rect r { 0, 0, 100, 100 };
    GWorldPtr port = myNewGWorld(const_cast<Rect*>(&r));
    // The same failure seen from the node itself, whose false answer is what keeps the page above
    // from being made.
    EXPECT_FALSE(node->Draw4Printing(port, 300, &fView));
    myDisposeGWorld(port, false);
}

TEST_F(NodeObjects, NodeFileHoldingItselfPreviewsAndPrintsOnce)
{
    // The inner node refers to its file by name alone, so it can be made before the file exists.
    // WriteNodeFile deletes it after writing.
    TNodeViewObject* inner = MakeNode("Loop", 0.5, 0.5, 1, 1);
    WriteNodeFile("Loop", 2, 3, { Box(0, 0, 2, 3), inner });
    AddPictures({ { 600, 900, 1 } });
    fView.AddObject(MakeNode("Loop", 1, 1, 2, 3));
    Page printed(Render(1, 1));
    EXPECT_NE(printed.world, nullptr);
    // The node inside the node must not start a rendering of its own, which would go on without
    // end.
    EXPECT_EQ(gPrintRenders, 1);
    Page preview(fView.Draw4Preview());
    EXPECT_NE(preview.world, nullptr);
}

// ---- The editor ---------------------------------------------------------------------------

// The node's preview drawn by the editor into a blue port, zoomed in by steps: the
// preview is red with a white middle. Answers the port (the caller frees it).
GWorldPtr DrawInEditor(short markIndex, bool transparent, int zoomSteps)
{
    TNodeViewObject node;
    node.INodeViewObject(CLongRect_AC(0, 0, X2Fix(100), X2Fix(100)), NodeFile("Card"), nullptr);
    node.fMarkIndex = markIndex;
    node.SetTransparent(transparent);
    Rect previewBounds { 0, 0, 100, 100 };
    // The preview is painted by hand, so the expected pixels do not depend on a node file.
    node.fNodePreview = myNewGWorld(&previewBounds);
    fillPixelMap(node.fNodePreview, 0xFF0000);
    {
        // The inner block limits the change of port: the saved port comes back at its end, before
        // the second port is made.
        SavedPort saved;
        SetGWorld(node.fNodePreview, nullptr);
        // A Rect is given as top, left, bottom, right, so the white area covers rows 40 to 59 and
        // columns 10 to 89.
        const Rect middle { 40, 10, 60, 90 };
        const RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
        RGBForeColor(&white);
        PaintRect(&middle);
    }
    Rect portBounds { 0, 0, 200, 200 };
    GWorldPtr port = myNewGWorld(&portBounds);
    fillPixelMap(port, 0x0000FF);
    TScalableView view;
    for (int i = 0; i < zoomSteps; ++i)
        view.DoZoom(false, CLongPoint_AC()); // a quarter more each step
    // Each step adds a quarter to the factor and does not multiply it: four steps give 2.0.
    EXPECT_FLOAT_EQ(view.GetScalingFactor(), 1.0f + 0.25f * float(zoomSteps));
    SavedPort saved;
    SetGWorld(port, nullptr);
    ForeColor(blackColor);
    node.DrawContent(&view);
    return port;
}

// The rows of the port holding ink (the mark index's digits): pixels that
// are neither the preview's red and white nor the port's blue.
int InkRows(const Page& page)
{
    int rows = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            const UInt32 c = page.At(x, y);
            // Anything but the three flat colours counts as ink, which includes the blended edges
            // of smoothed digits.
            if (c != 0xFF0000u && c != 0x0000FFu && c != kWhite) {
                ++rows;
                // One such pixel is enough, so the result is the number of rows with ink and not
                // the number of pixels.
                break;
            }
        }
    return rows;
}

// Ink in the rows [top, bottom).
bool InkIn(const Page& page, int top, int bottom)
{
    // Same test for ink as in InkRows, but limited to a band of rows, which tells where the digits
    // are.
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < page.Width(); ++x) {
            const UInt32 c = page.At(x, y);
            if (c != 0xFF0000u && c != 0x0000FFu && c != kWhite)
                return true;
        }
    return false;
}

TEST(NodeEditor, TransparentPreviewLeavesWhiteOutAndTheMarkIndexGrowsWithTheZoom)
{
    vorltest::EnsureQtApplication();
    for (bool transparent : { true, false }) {
        Page page(DrawInEditor(0, transparent, 0));
        EXPECT_EQ(page.At(5, 5), 0xFF0000u);
        // The point lies in the preview's white middle. A transparent node lets the port's blue
        // through there; otherwise the white is copied.
        EXPECT_EQ(page.At(50, 50), transparent ? 0x0000FFu : kWhite) << transparent;
        EXPECT_EQ(page.At(150, 150), 0x0000FFu);
    }
    // A mark index of 0 means none, so no digits are drawn.
    Page none(DrawInEditor(0, false, 0));
    EXPECT_EQ(InkRows(none), 0);
    Page small(DrawInEditor(2, false, 0));
    Page large(DrawInEditor(2, false, 4));
    const int smallRows = InkRows(small);
    const int largeRows = InkRows(large);
    EXPECT_GT(smallRows, 4);
    // Four zoom steps double the scale, and so about the height of the digits. Two rows are
    // allowed for rounding: 10 rows at zoom 1 call for at least 18 here.
    EXPECT_GE(largeRows, 2 * smallRows - 2);
    // Centred on the node: the ink lies around (50, 50) at zoom 1.
    EXPECT_FALSE(InkIn(small, 0, 35));
    // Together with the check above this leaves rows 35 to 64 for the digits, around the middle of
    // the 100-pixel node.
    EXPECT_FALSE(InkIn(small, 65, 200));
}

// ---- The job writer --------------------------------------------------------------------------

class NodeJobs : public jobtest::JobFixture {
protected:
    void SetUp() override
    {
        jobtest::JobFixture::SetUp();
        RegisterMacAppClasses(); // a node file's page is view resource 3000
        // Made after the job fixture is up and dropped before that is taken down, so the nodes
        // folder and the service hooks are in place while jobs are written.
        fNodes = std::make_unique<NodesFolderScope>();
        // "Pair": two image boxes side by side.
        fNodes->Write("Pair", 4, 3, { Box(0, 0, 2, 3), Box(2, 0, 2, 3) });
    }
    void TearDown() override
    {
        fNodes.reset();
        jobtest::JobFixture::TearDown();
    }
    // Puts the Pair node on the job's view. A mark index of 0 makes it take the job's own image; a
    // higher one picks from the marked images.
    TNodeViewObject* AddNode(short markIndex)
    {
        TNodeViewObject* node = MakeNode("Pair", 0.5, 0.5, 4, 3);
        node->fMarkIndex = markIndex;
        view.AddObject(node);
        return node;
    }
    std::unique_ptr<NodesFolderScope> fNodes;
};

TEST_F(NodeJobs, NodeIsWrittenWithItsObjectsFilledWithTheCopiedImage)
{
    AddNode(0);
    ASSERT_TRUE(Write(4, 1));
    const auto read = Read("IMG_0004.JPG_5x7.pjob");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.objects.size(), 1u);
    EXPECT_EQ(read.objects[0].tag, kNodeViewObjectTag);
    // The count covers the two image boxes of the node file, which are written behind the node and
    // not listed as objects of the page.
    EXPECT_EQ(read.objects[0].nodeObjectCount, 2);
    ASSERT_EQ(read.imagePlaces.size(), 2u);
    for (const auto& place : read.imagePlaces) {
        EXPECT_EQ(place.fileName, "IMG_0004.JPG");
        // The boxes inside the node have to name the folder the job's images were copied to, just
        // as the file name is that of the job's image.
        EXPECT_EQ(place.parID, jobtest::DirIDOf(images));
    }
}

TEST_F(NodeJobs, NodeWithMarkIndexTakesThatMarkedImageAndNoneBeyond)
{
    AddNode(2);
    // Images 3 and 5 are marked, so mark index 2 means the second of them, image 5, although the
    // job is started with image 1.
    handler.GetFileList()->GetImage(3)->MarkImage(true);
    handler.GetFileList()->GetImage(5)->MarkImage(true);
    ASSERT_TRUE(Write(1, 2));
    auto read = Read("001_IMG_0005.JPG_5x7.pjob");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.imagePlaces.size(), 2u);
    EXPECT_EQ(read.imagePlaces[0].fileName, "IMG_0005.JPG");

    ClearJobs();
    // One marked image is left, so there is nothing for mark index 2.
    handler.GetFileList()->GetImage(5)->MarkImage(false);
    ASSERT_TRUE(Write(1, 2));
    // The file name is looked up in the folder and not spelled out, since the node no longer
    // supplies an image for it.
    const auto names = jobtest::Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    read = Read(names[0]);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.objects[0].nodeObjectCount, 0) << "a node without an image writes no objects";
}

} // namespace
