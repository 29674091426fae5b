// The layout's object list (window 1120): rows frontmost first, labels and
// kind pictures, following the layout view's changes and selection, clicks
// that select and open the settings window, and the row drag driven through
// the tracking loop by a scripted mouse and clock, with its XOR feedback read
// back from the backing port.

#include "layout/LayoutCommands.h"
#include "layout/TBackColorObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObjectListView.h"
#include "layout/TLayoutView.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "layout/TTransparentOverlayObject.h"

#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "framework/Application.h"
#include "framework/Cursors.h"
#include "framework/DrawnViews.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"

#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "LayoutWindowFixture.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using layouttest::PortPixels;
using layouttest::Points;
using layouttest::ReadPort;
using layouttest::ScriptedMouse;
using layouttest::Step;
using layouttest::gWatch;

IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

// Reads a label from the string lists, with items counted from 1, so the expected texts follow the
// resource file instead of being written out in the tests.
std::string IndText(short list, short item)
{
    Str255 text;
    GetIndString(text, list, item);
    return CStr255_AC(text).ToUtf8();
}

// A background colour object that records whose settings were asked for.
std::vector<TLayoutObject*> gSettingsOpened;
// Notes the call and then lets the inherited method run, so the settings window really opens. Each
// object is 50 wide; lefts of 10, 70 and 130 keep the three used below apart.
struct SettingsObject : TBackColorObject {
    explicit SettingsObject(long left) { IBackColorObject(Points(left, 10, left + 50, 60)); }
    void SetObjectSettings(TView* owner) override
    {
        gSettingsOpened.push_back(this);
        TBackColorObject::SetObjectSettings(owner);
    }
};

// An object of a kind the list does not know.
struct UnknownObject : TBackColorObject {
    UnknownObject()
    {
        IBackColorObject(Points(0, 0, 20, 20));
        // Set after the initialisation as a background colour, so that this type is the one that
        // remains.
        fObjectType = MakeOSType("zzzz");
    }
};

// A pixel of a backing port: the bytes alpha, red, green, blue in memory.
struct Rgb {
    int r, g, b;
};
// Copies the bytes in memory order instead of shifting the number, so the result does not depend
// on the machine's byte order. Byte 0, the alpha, is left out.
Rgb Channels(UInt32 pixel)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &pixel, 4);
    return Rgb { bytes[1], bytes[2], bytes[3] };
}

// All three channels must be below 128, so pure red (255, 0, 0) does not count as dark; text and
// the red test picture stay apart.
bool IsDark(UInt32 pixel)
{
    const Rgb c = Channels(pixel);
    return c.r < 128 && c.g < 128 && c.b < 128;
}

// Leaves some room around pure red, but a half-and-half blend with white, about (255, 128, 128),
// is not counted.
bool IsRed(UInt32 pixel)
{
    const Rgb c = Channels(pixel);
    return c.r > 200 && c.g < 60 && c.b < 60;
}

// Exact on purpose: the checks for empty cells count every pixel that is not pure white.
bool IsWhite(UInt32 pixel)
{
    const Rgb c = Channels(pixel);
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// Drops the loaded copy of an application picture, so that it is read again.
void ForgetPicture(short id)
{
    // Zero stands for a replaced file that is not a picture. A number for which no picture can be
    // had gives null and leaves nothing to release.
    if (id != 0)
        if (PicHandle loaded = GetPicture(id))
            ReleaseResource(reinterpret_cast<Handle>(loaded));
}

// A file of the test's Resources folder replaced for one test, and put back
// (the folder's files are links to the source tree's). For a picture, its
// number, whose loaded copy is dropped before and after.
class ReplacedResource {
public:
    // The order matters: the loaded picture is dropped, the original is noted or saved, the path
    // is cleared, the new file is written, and last the caches are reset so that the next lookup
    // meets the new state.
    ReplacedResource(const std::string& relative, const std::function<void(const std::string&)>& write,
                     short pictureID = 0)
        : fPath(vorltest::UseTestResources() + "/" + relative)
        , fPictureID(pictureID)
    {
        ForgetPicture(fPictureID);
        namespace fs = std::filesystem;
        // A link is remembered by its target. An ordinary file is copied beside itself as
        // ".saved", since its contents would otherwise be lost.
        if (fs::is_symlink(fPath))
            fLink = fs::read_symlink(fPath);
        else if (fs::exists(fPath))
            fs::copy_file(fPath, fPath + ".saved", fs::copy_options::overwrite_existing);
        // exists() follows links and is false for one whose target is gone, so the remembered link
        // is asked about as well.
        fExisted = fs::exists(fPath) || !fLink.empty();
        // Removes the link itself, not its target. Without this, writing to the path would go
        // through the link and overwrite the file in the source tree.
        fs::remove(fPath);
        // Without a writer nothing is put in its place, which is how a test makes a resource
        // missing.
        if (write)
            write(fPath);
        ResetBundleCaches();
    }
    // Undoes the constructor. The path is cleared first because a link cannot be created over an
    // existing file; remove() does not mind when nothing is there. If there was no file to begin
    // with, the path stays empty.
    ~ReplacedResource()
    {
        namespace fs = std::filesystem;
        fs::remove(fPath);
        if (!fLink.empty())
            fs::create_symlink(fLink, fPath);
        else if (fExisted)
            fs::rename(fPath + ".saved", fPath);
        ResetBundleCaches();
        // Comes after the file is back, so that the next use of the picture loads the original and
        // not the test's version.
        ForgetPicture(fPictureID);
    }

private:
    std::string fPath;
    short fPictureID { 0 };
    // Empty when the original was not a link; the destructor chooses its way of restoring by this
    // before it looks at fExisted.
    std::filesystem::path fLink;
    bool fExisted { false };
};

// Builds a single press. The event carries no position: the callers hand the point to
// DoMouseCommand separately.
TToolboxEvent Mouse(UInt16 modifiers = 0)
{
    TToolboxEvent event;
    event.fEventRecord.what = mouseDown;
    event.fEventRecord.modifiers = modifiers;
    event.fClickCount = 1;
    return event;
}

class ObjectListTest : public layouttest::LayoutWindowTest {
protected:
    void SetUp() override
    {
        LayoutWindowTest::SetUp();
        gSettingsOpened.clear();
    }
    void TearDown() override
    {
        LayoutWindowTest::TearDown();
        // The recorded objects may be gone once the window has been torn down, so no pointer is
        // carried over to the next test.
        gSettingsOpened.clear();
    }

    // Hides the fixture's method of the same name and also finds the list inside the object list
    // window. EXPECT is used because ASSERT cannot leave a function that returns a value; the
    // tests therefore assert on fList themselves.
    TLayoutView* OpenLayoutWindow()
    {
        fView = LayoutWindowTest::OpenLayoutWindow();
        TWindow* listWindow = fView ? fView->GetObjectListWindow() : nullptr;
        EXPECT_NE(listWindow, nullptr);
        fList = listWindow ? dynamic_cast<TLayoutObjectListView*>(listWindow->FindSubView(Id("layo"))) : nullptr;
        EXPECT_NE(fList, nullptr);
        return fView;
    }

    // P, Q, R (background colour objects) in drawing order.
    void AddPQR()
    {
        fP = new SettingsObject(10);
        fQ = new SettingsObject(70);
        fR = new SettingsObject(130);
        // Each object is added in front of the ones before it, so P is rearmost and R frontmost,
        // and the list shows them as R, Q, P.
        for (TLayoutObject* object : { fP, fQ, fR })
            fView->AddObject(object);
        fNames = { { fP, 'P' }, { fQ, 'Q' }, { fR, 'R' } };
    }

    // Names the layout's objects from back to front; the list counts from 1. An object without a
    // name makes at() throw, which fails the test.
    std::string Order() const
    {
        std::string s;
        const CList_AC* objects = fView->GetLayoutObjects();
        for (long i = 1; i <= objects->GetSize(); ++i)
            s += fNames.at(objects->At(i));
        return s;
    }
    // Reads the rows from top to bottom, so for the same state the string is the reverse of
    // Order(): "PQR" there is "RQP" here. A row without an object gives a dash.
    std::string Rows() const
    {
        std::string s;
        for (short r = 1; r <= fList->GetNumberOfRows(); ++r)
            s += fList->ObjectOfRow(r) ? fNames.at(fList->ObjectOfRow(r)) : '-';
        return s;
    }
    // One sign per row: x when all its cells are selected, a dot when none is, and a question mark
    // when only some are. No test expects the question mark, so a half-selected row fails.
    std::string SelectedRows() const
    {
        std::string s;
        for (short r = 1; r <= fList->GetNumberOfRows(); ++r) {
            bool all = true;
            bool any = false;
            for (short c = 1; c <= fList->GetNumberOfColumns(); ++c) {
                const bool on = fList->IsCellSelected(GridCell { r, c });
                all = all && on;
                any = any || on;
            }
            s += all ? 'x' : any ? '?' : '.';
        }
        return s;
    }
    // Lists the selected objects in drawing order, not in the order of the rows or of the clicks:
    // Q and R selected read "QR" although R's row comes first.
    std::string SelectedObjects() const
    {
        std::string s;
        const CList_AC* objects = fView->GetLayoutObjects();
        for (long i = 1; i <= objects->GetSize(); ++i)
            if (fView->IsObjectSelected(static_cast<TLayoutObject*>(objects->At(i))))
                s += fNames.at(objects->At(i));
        return s;
    }
    // The middle of a row 36 high: 18 for row 1, 54 for row 2, 90 for row 3. The 100 across falls
    // in the third column, which starts at 72.
    CLongPoint_AC RowPoint(short row) const { return CLongPoint_AC(100, SInt32((row - 1) * 36 + 18)); }

    void Click(short row, UInt16 modifiers = 0)
    {
        // With the button reported as up, the press counts as a click and does not become a drag.
        InjectMouseState(false, Point {});
        TToolboxEvent event = Mouse(modifiers);
        CLongPoint_AC where = RowPoint(row);
        fList->DoMouseCommand(where, &event, CPoint_AC());
    }

    // A press on `steps.front()` handed to the list, then the posted drag run.
    void Drag(const std::vector<Step>& steps)
    {
        // The script has to be in place before the press and must last until the posted commands
        // have run, because the drag itself happens in there and not in DoMouseCommand.
        ScriptedMouse mouse(fList, steps);
        TToolboxEvent event = Mouse();
        CLongPoint_AC where = steps.front().where;
        fList->DoMouseCommand(where, &event, CPoint_AC());
        fApp->RunPostedCommands();
    }

    TLayoutView* fView { nullptr };
    TLayoutObjectListView* fList { nullptr };
    // Once added, these belong to the layout. A test that takes one out with DelObject deletes it
    // itself.
    TLayoutObject* fP { nullptr };
    TLayoutObject* fQ { nullptr };
    TLayoutObject* fR { nullptr };
    // Keyed by plain address, the form in which the layout's list returns its objects.
    std::map<void*, char> fNames;
};

// ---- Rows ----------------------------------------------------------------------------------------

TEST_F(ObjectListTest, RowsFollowTheLayoutFrontmostFirst)
{
    OpenLayoutWindow();
    ASSERT_TRUE(fList);
    EXPECT_EQ(fList->GetNumberOfRows(), 0);
    ASSERT_EQ(fList->GetNumberOfColumns(), 3);
    EXPECT_EQ(fList->GetColumnWidth(1), 36);
    EXPECT_EQ(fList->GetColumnWidth(2), 36);
    EXPECT_EQ(fList->GetColumnWidth(3), 118);

    AddPQR();
    EXPECT_EQ(Rows(), "RQP");
    for (short r = 1; r <= 3; ++r)
        EXPECT_EQ(fList->GetRowHeight(r), 36) << r;

    // Deleting the middle object takes the last row away; the rows left show
    // the objects as they are now.
    fView->SelectObject(fR, true, false);
    // Takes the object out of the layout without freeing it; the test deletes it next and drops
    // its name, as the address may be used again.
    fView->DelObject(fQ);
    delete fQ;
    fNames.erase(fQ);
    fQ = nullptr;
    EXPECT_EQ(Rows(), "RP");
    EXPECT_EQ(SelectedRows(), "x.") << "the rows that stay keep their selection";

    // An order command replaces the view's list: the rows follow the new one.
    fQ = new SettingsObject(70);
    fNames[fQ] = 'Q';
    fView->AddObject(fQ);
    // The new Q was added last and is now frontmost: the drawing order P, R, Q gives the rows Q,
    // R, P.
    EXPECT_EQ(Rows(), "QRP");
    fView->SelectAll(false);
    fView->SelectObject(fP, true, false);
    // Moves the selected object, P alone, to the front: P, R, Q becomes R, Q, P, and the rows read
    // P, Q, R.
    fApp->PerformCommand(NewChangeOrderCommand(cMoveFront, fView));
    EXPECT_EQ(Order(), "RQP");
    // Compares the pointers. A list view still holding the former list would show the old order,
    // or read a list that no longer exists.
    EXPECT_EQ(fList->GetObjectList(), fView->GetLayoutObjects());
    EXPECT_EQ(Rows(), "PQR");
    fApp->UndoLastCommand();
    EXPECT_EQ(Rows(), "QRP") << "undone: the old list again";
    fApp->CommitLastCommand();
}

// ---- Labels and pictures ---------------------------------------------------------------------------

TEST_F(ObjectListTest, LabelsByKindWithImageLettersAndMarks)
{
    OpenLayoutWindow();
    ASSERT_TRUE(fList);
    fWindow->SetIdentifier(Id("tmpd")); // a template's design window

    // Type 3 is the file-name stamp, whose label can carry an image's letter; type 7, also made
    // here, has a fixed label.
    auto stamp = [](short type) {
        TStampObject* s = TStampObject::New(Points(0, 0, 100, 20));
        s->fNumber = type;
        return s;
    };
    TStampObject* lonelyStamp = stamp(3);
    TImageObject* imageA = TImageObject::New(Points(0, 30, 100, 130));
    TImageObject* imageB = TImageObject::New(Points(0, 140, 100, 240));
    TStampObject* stampAfterB = stamp(3);
    TStampObject* packageStamp = stamp(7);
    auto* node = new TNodeViewObject;
    // The node is filled in field by field without its initialising method, so the kind tag the
    // list goes by must be set here.
    node->fObjectType = kNodeViewObjectTag;
    node->fBounds = Points(200, 0, 300, 100);
    node->fMarkIndex = 2;
    TTransparentOverlayObject* overlay = TTransparentOverlayObject::New(Points(200, 200, 300, 300));
    auto* unknown = new UnknownObject;
    // The drawing order decides the letters: images are lettered from the back, and a file-name
    // stamp takes the letter of the nearest image before it. The first stamp has no image before
    // it and gets a question mark.
    const std::vector<TLayoutObject*> order
        = { lonelyStamp, imageA, imageB, stampAfterB, packageStamp, node, overlay, unknown };
    for (TLayoutObject* object : order)
        fView->AddObject(object);
    ASSERT_EQ(fList->GetNumberOfRows(), short(order.size()));

    // Finds the row by its object, so the checks still hold after two rows have been exchanged.
    auto label = [this](TLayoutObject* object) {
        for (short r = 1; r <= fList->GetNumberOfRows(); ++r)
            if (fList->ObjectOfRow(r) == object)
                return fList->GetText(GridCell { r, 3 }).ToUtf8();
        return std::string("(no row)");
    };
    struct Row {
        const char* what;
        TLayoutObject* object;
        std::string expected;
    };
    const Row rows[] = {
        { "first image object", imageA, IndText(4111, 3) + " A" },
        { "second image object", imageB, IndText(4111, 3) + " B" },
        { "file-name stamp after image B", stampAfterB, IndText(4114, 3) + " B" },
        { "file-name stamp before every image", lonelyStamp, IndText(4114, 3) + " ?" },
        { "stamp of type 7", packageStamp, IndText(4114, 10) },
        { "node of mark 2", node, IndText(4111, 6) + " (M-2)" },
        { "transparent overlay", overlay, "Transparent Overlay" },
        { "unknown kind", unknown, IndText(4111, 11) },
    };
    for (const Row& row : rows)
        EXPECT_EQ(label(row.object), row.expected) << row.what;
    // If the string lists could not be read, both sides of the comparisons above could be empty
    // and still agree; these two lines rule that out.
    EXPECT_FALSE(IndText(4111, 3).empty());
    EXPECT_FALSE(IndText(4114, 10).empty());
    // Row 1 holds the unknown object, which was added last. Asking for column 1 gives the same
    // text as column 3.
    EXPECT_EQ(fList->GetText(GridCell { 1, 1 }).ToUtf8(), label(unknown)) << "the row's object, whatever column";

    // The stamp swapped with the image before it now follows image A.
    const short stampRow = short(fList->GetNumberOfRows() - 4 + 1);
    const short imageBRow = short(fList->GetNumberOfRows() - 3 + 1);
    fList->SwapObject(stampRow, imageBRow);
    EXPECT_EQ(fView->GetLayoutObjects()->At(3), stampAfterB);
    // The stamp now stands at position 3, with image A at position 2 as the nearest image before
    // it.
    EXPECT_EQ(label(stampAfterB), IndText(4114, 3) + " A");

    // Outside a template's design window the file-name stamp has no letter;
    // a node without a mark has none either.
    fWindow->SetIdentifier(Id("lytw"));
    node->fMarkIndex = 0;
    EXPECT_EQ(label(stampAfterB), IndText(4114, 3));
    EXPECT_EQ(label(node), IndText(4111, 6));
}

TEST_F(ObjectListTest, KindPicturesAreCopiesOfTheirResources)
{
    OpenLayoutWindow();
    ASSERT_TRUE(fList);
    TTextObject* text = TTextObject::New(Points(0, 0, 100, 20));
    TGroupPhotoObject* group = TGroupPhotoObject::New(Points(0, 30, 100, 130));
    TTransparentOverlayObject* overlay = TTransparentOverlayObject::New(Points(200, 200, 300, 300));
    auto* unknown = new UnknownObject;
    const std::pair<TLayoutObject*, short> cases[]
        = { { text, 141 }, { group, 1218 }, { overlay, 147 }, { unknown, 149 } };
    for (const auto& entry : cases)
        fView->AddObject(entry.first);
    for (const auto& [object, pictureID] : cases) {
        SCOPED_TRACE(pictureID);
        short row = 0;
        for (short r = 1; r <= fList->GetNumberOfRows(); ++r)
            if (fList->ObjectOfRow(r) == object)
                row = r;
        PicHandle copy = fList->GetPictureHandle(GridCell { row, 1 });
        PicHandle resource = GetPicture(pictureID);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(resource, nullptr);
        // The handles must differ, because the caller disposes of the one it receives; that must
        // not be the shared resource.
        EXPECT_NE(copy, resource) << "a copy the caller frees";
        std::vector<UInt32> a, b;
        int wa = 0, ha = 0, wb = 0, hb = 0;
        ASSERT_EQ(DecodePicture(copy, a, wa, ha), noErr);
        ASSERT_EQ(DecodePicture(resource, b, wb, hb), noErr);
        EXPECT_EQ(wa, wb);
        EXPECT_EQ(ha, hb);
        // Sizes and pixels are compared after decoding, which shows that the copy is complete as
        // well as separate.
        EXPECT_EQ(a, b);
        // Only the copy is freed. The handle from GetPicture stays with the resource code.
        DisposeHandle(reinterpret_cast<Handle>(copy));
    }
}

// A wide picture is scaled into its cell keeping its proportions and
// centred; a missing one leaves the cell empty; a long label wraps to a
// second line inside its row.
TEST_F(ObjectListTest, DrawsScaledPicturesAndWrapsLongLabels)
{
    // Picture 141 (text objects) 72 x 36 pixels of red; no picture 149.
    ReplacedResource wide("pictures/141.png", [](const std::string& path) {
        // Twice as wide as high, so a square cell of 36 can only take it at half size, 36 x 18,
        // with room left above and below.
        QImage image(72, 36, QImage::Format_ARGB32);
        image.fill(QColor(255, 0, 0));
        ASSERT_TRUE(image.save(QString::fromStdString(path)));
    }, 141);
    ReplacedResource missing("pictures/149.png", nullptr, 149);
    // A long label for background colour objects (4111 item 8).
    ReplacedResource strings("strings.json", [](const std::string& path) {
        // Read from the source tree, because the copy in the test's folder has already been
        // removed when this runs.
        QFile in(QString::fromStdString(std::string(VORL_SOURCE_DIR) + "/resources/strings.json"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QJsonObject lists = QJsonDocument::fromJson(in.readAll()).object();
        QJsonArray labels = lists.value("4111").toArray();
        // The array counts from 0 and the string list from 1, so index 7 is item 8.
        labels[7] = "Background Colour Field Covering The Page";
        lists["4111"] = labels;
        QFile out(QString::fromStdString(path));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(lists).toJson());
    });

    // Opened after the files are replaced, so that the list reads the new pictures and labels. The
    // replacements last until the end of the test, past all the drawing.
    OpenLayoutWindow();
    ASSERT_TRUE(fList);
    fView->AddObject(TTextObject::New(Points(0, 0, 100, 20)));
    fView->AddObject(new UnknownObject);
    fView->AddObject(TBackColorObject::New(Points(0, 0, 50, 50)));
    // Rows: 1 the background colour, 2 the unknown kind, 3 the text.
    TWindow* listWindow = fView->GetObjectListWindow();
    listWindow->Show(true, true);
    // Draws the window at once. The port is read only after this; the copy does not follow later
    // drawing.
    listWindow->UpdateWindow();
    const PortPixels port = ReadPort(listWindow);
    auto cellInWindow = [this](short row, short column) {
        CLongRect_AC r = fList->GetCellRect(GridCell { row, column });
        // GetCellRect answers in the list's own coordinates, while the pixels are addressed in the
        // window's.
        fList->LocalToWindow(r);
        return r;
    };
    // Counts the pixels of a rectangle that pass the test. The rectangle is clipped to the port
    // first, so a cell reaching past the window's edge does not read outside the pixels.
    auto count = [&port](const CLongRect_AC& r, bool (*test)(UInt32)) {
        int n = 0;
        for (long v = std::max<long>(r.top, 0); v < std::min<long>(r.bottom, port.height); ++v)
            for (long h = std::max<long>(r.left, 0); h < std::min<long>(r.right, port.width); ++h)
                n += test(port.At(h, v));
        return n;
    };

    const CLongRect_AC textCell = cellInWindow(3, 1);
    // The picture is 18 high in a row of 36, which leaves (36 - 18) / 2 = 9 above and below: it
    // covers 9 to 27 from the cell's top.
    const CLongRect_AC drawn(textCell.left, textCell.top + 9, textCell.right, textCell.top + 27);
    EXPECT_EQ(count(drawn, IsRed), 36 * 18) << "36 x 18, centred";
    // The whole cell has the same 648 red pixels as the middle band, so there are none above or
    // below it.
    EXPECT_EQ(count(textCell, IsRed), 36 * 18) << "nothing outside";

    EXPECT_EQ(count(cellInWindow(2, 1), [](UInt32 p) { return !IsWhite(p); }), 0) << "no picture 149";
    EXPECT_EQ(count(cellInWindow(1, 2), [](UInt32 p) { return !IsWhite(p); }), 0) << "column 2 stays empty";

    // The long label takes two lines, both inside its row; a short one, one.
    auto inkRows = [&port](const CLongRect_AC& r) {
        std::vector<long> rows;
        for (long v = r.top; v < r.bottom; ++v)
            for (long h = r.left; h < r.right; ++h)
                if (IsDark(port.At(h, v))) {
                    rows.push_back(v);
                    break;
                }
        return rows;
    };
    const CLongRect_AC longLabel = cellInWindow(1, 3);
    const std::vector<long> longInk = inkRows(longLabel);
    ASSERT_FALSE(longInk.empty());
    const CLongRect_AC below(longLabel.left, longLabel.bottom, longLabel.right, longLabel.bottom + 8);
    EXPECT_TRUE(inkRows(below).empty()) << "nothing runs into the next row";
    const std::vector<long> shortInk = inkRows(cellInWindow(2, 3));
    ASSERT_FALSE(shortInk.empty());
    // Compares the two labels with each other instead of with fixed numbers, so the font's size
    // does not matter. If the short label were 10 high, the long one would have to span more than
    // 15.
    EXPECT_GT(longInk.back() - longInk.front(), 1.5 * (shortInk.back() - shortInk.front() + 1)) << "two lines";
    // The short text starts above the middle of the row, at 18, and ends more than 9 above its
    // bottom, so it lies neither at the top as a first line of two would be followed by another,
    // nor at the bottom.
    EXPECT_LT(shortInk.front() - cellInWindow(2, 3).top, 18) << "one line, near the middle of its row";
    EXPECT_GT(cellInWindow(2, 3).bottom - shortInk.back(), 9);
}

// ---- Following the view ----------------------------------------------------------------------------

TEST_F(ObjectListTest, SelectionFollowsTheViewWhileShown)
{
    OpenLayoutWindow();
    ASSERT_TRUE(fList);
    AddPQR();
    fView->SelectAll(true);
    EXPECT_EQ(SelectedRows(), "xxx");
    fView->SelectAll(false);
    EXPECT_EQ(SelectedRows(), "...");
    fView->SelectObject(fQ, true, false);
    EXPECT_EQ(SelectedRows(), ".x.");
    // Selecting P adds to the selection instead of replacing it, so rows 2 and 3, Q and P, are
    // both marked.
    fView->SelectObject(fP, true, false);
    EXPECT_EQ(SelectedRows(), ".xx");
    fView->SelectObject(fQ, false, false);
    EXPECT_EQ(SelectedRows(), "..x");

    // While the list is hidden, R is selected and P is not, but the cells still mark P's row as
    // before.
    fView->GetObjectListWindow()->Show(false, false);
    fView->SelectObject(fR, true, false);
    fView->SelectObject(fP, false, false);
    EXPECT_EQ(SelectedRows(), "..x") << "hidden: the cells stay as they were";
}

// ---- Clicks ----------------------------------------------------------------------------------------

TEST_F(ObjectListTest, ClicksSelectAndOpenTheSettingsWindow)
{
    OpenLayoutWindow();
    ASSERT_TRUE(fList);
    AddPQR();
    // Two other objects are selected beforehand, so that the plain click on Q has to drop both of
    // them.
    fView->SelectObject(fP, true, false);
    fView->SelectObject(fR, true, false);
    fView->GetObjectListWindow()->UpdateWindow();

    Click(2); // Q
    EXPECT_EQ(SelectedObjects(), "Q");
    EXPECT_EQ(SelectedRows(), ".x.");
    ASSERT_EQ(gSettingsOpened.size(), 1u);
    EXPECT_EQ(gSettingsOpened.back(), fQ);
    TWindow* qSettings = fView->GetObjectSettingsWindow();
    ASSERT_NE(qSettings, nullptr);

    // R's window may be made where Q's was freed: Q's is closed when the
    // windows are as many as before.
    const std::size_t windowsWithQs = GetWindowList().size();
    // With shift the row joins the selection, and the settings window changes over to the object
    // just added.
    Click(1, shiftKey); // R added
    EXPECT_EQ(SelectedObjects(), "QR");
    EXPECT_EQ(SelectedRows(), "xx.");
    ASSERT_EQ(gSettingsOpened.size(), 2u);
    EXPECT_EQ(gSettingsOpened.back(), fR);
    EXPECT_NE(fView->GetObjectSettingsWindow(), nullptr);
    EXPECT_EQ(GetWindowList().size(), windowsWithQs) << "Q's settings window was closed";

    // With the command key a click on a selected row takes it out of the selection; holding shift
    // as well makes no difference here.
    Click(2, cmdKey | shiftKey); // Q taken away
    EXPECT_EQ(SelectedObjects(), "R");
    EXPECT_EQ(SelectedRows(), "x..");

    Click(1, cmdKey); // R taken away
    EXPECT_EQ(SelectedObjects(), "");
    EXPECT_EQ(SelectedRows(), "...");

    // A single object selected through its row shows as selected although
    // it is every object of the layout.
    fView->DelObject(fQ);
    fView->DelObject(fP);
    delete fQ;
    delete fP;
    // Only R is left, so its row is now row 1.
    Click(1);
    EXPECT_EQ(SelectedObjects(), "R");
    EXPECT_EQ(SelectedRows(), "x");

    const std::size_t opened = gSettingsOpened.size();
    // Row 4 would be at height 126, while the single row left ends at 36. Neither the selection
    // nor the number of settings windows asked for may change.
    Click(4); // below the last row
    EXPECT_EQ(SelectedObjects(), "R");
    EXPECT_EQ(gSettingsOpened.size(), opened);
}

// ---- Row drag --------------------------------------------------------------------------------------

TEST_F(ObjectListTest, DraggingARowOntoAnotherExchangesTheTwo)
{
    OpenLayoutWindow();
    ASSERT_TRUE(fList);
    AddPQR();
    // Q is selected and not R, so the drag has to change the selection for the check on the
    // dragged object to pass.
    fView->SelectObject(fQ, true, false);
    // Adding the objects may already have marked the layout as changed; cleared here, the mark can
    // come only from the drag.
    fView->SetChanged(false);
    fView->GetObjectListWindow()->UpdateWindow();

    // R's row (1) held, then onto P's row (3).
    short cursorWhileDragging = -1;
    gWatch = [&cursorWhileDragging](UInt32 pump) {
        // Lies past the 20 of the first step and before the 28 that both steps add up to, so the
        // mouse is over P's row by then.
        if (pump == 24)
            cursorWhileDragging = GetCurrentCursorID();
    };
    Drag({ { RowPoint(1), 20 }, { RowPoint(3), 8 } });
    EXPECT_EQ(cursorWhileDragging, kCellDragCursorID);
    EXPECT_EQ(GetCurrentCursorID(), 0) << "the arrow again";
    // R and P change places and Q stays in the middle: P, Q, R becomes R, Q, P. Moving R behind P
    // instead would have given R, P, Q.
    EXPECT_EQ(Order(), "RQP") << "only R and P exchanged";
    EXPECT_EQ(Rows(), "PQR");
    EXPECT_EQ(SelectedObjects(), "R") << "the dragged object alone";
    EXPECT_EQ(SelectedRows(), "..x");
    EXPECT_TRUE(fView->IsChanged());
    EXPECT_TRUE(gSettingsOpened.empty()) << "a drag opens no settings window";
    EXPECT_EQ(fApp->GetLastCommand(), nullptr) << "nothing to undo";
}

TEST_F(ObjectListTest, ReleaseOnTheStartRowOrOutsideChangesNothingAndLeavesNoFeedback)
{
    OpenLayoutWindow();
    ASSERT_TRUE(fList);
    AddPQR();
    TWindow* listWindow = fView->GetObjectListWindow();
    struct Case {
        const char* what;
        CLongPoint_AC release;
    };
    // The three rows end at 108 and the three columns at 190. So 400 across lies beside the list
    // at the height of row 2, and 200 down lies below the last row.
    const Case cases[] = {
        { "back on the start row", RowPoint(1) },
        { "beside the list", CLongPoint_AC(400, 54) },
        { "below the rows", CLongPoint_AC(100, 200) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fView->SelectAll(false);
        // R is selected before the first picture is taken, so that pressing its row does not by
        // itself alter the pixels and spoil the comparison.
        fView->SelectObject(fR, true, false);
        listWindow->UpdateWindow();
        const PortPixels before = ReadPort(listWindow);
        bool feedbackSeen = false;
        // Set anew for each case, because it refers to this round's locals. Pump 26 falls between
        // 20 and 28, while the mouse is held over row 3 and before it moves to the release point.
        gWatch = [&](UInt32 pump) {
            if (pump == 26)
                feedbackSeen = !(ReadPort(listWindow) == before);
        };
        Drag({ { RowPoint(1), 20 }, { RowPoint(3), 8 }, { c.release, 6 } });
        listWindow->UpdateWindow();
        EXPECT_TRUE(feedbackSeen) << "the line and the frame were drawn";
        EXPECT_EQ(Order(), "PQR");
        // XOR feedback vanishes only when it is drawn a second time in the same place, so one line
        // or frame left over would make the pixels differ.
        EXPECT_TRUE(ReadPort(listWindow) == before) << "the feedback is gone";
    }
}

} // namespace
