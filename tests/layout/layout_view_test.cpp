// The layout view: its change codes and XOR handles read back from the
// backing port, the info windows and the title, validation after a page
// change, the view reader and writer (versions, old files, invalid and cut
// files), copies that own nothing, and what the window shows.

#include "layout/TLayoutView.h"

#include "layout/LayoutFile.h"
#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TMyObject.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/FixMath.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include "foundation/FileTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/LayoutFileFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingLayoutClasses.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using vorltest::Bytes;

namespace {

// Resource ID of the window template. OpenLayoutWindow finds the TLayoutView in it by the ID
// "layv" and dereferences the result, so the template has to keep a view of that class under that
// ID.
constexpr short kLayoutWindowID = 9943;

// Records the changes a source broadcasts: code and object.
struct ChangeRecorder : TObject {
    // The object pointer is kept for comparing identities. It may outlive the object it names, so
    // a test must not follow it after a deletion.
    struct Change {
        long code;
        void* object;
    };
    std::vector<Change> changes;
    void DoUpdate(long code, MDependable_AC*, void* data, CDependencySpace_AC*) override
    {
        changes.push_back({ code, data });
    }
    // Counts by code and ignores the object; a test that cares which object changed looks into
    // `changes` itself.
    int Count(long code) const
    {
        int n = 0;
        for (const Change& c : changes)
            n += c.code == code;
        return n;
    }
};

// Takes whole points and returns the Fixed values that object bounds are stored in, so 72 becomes
// 72 * 65536. View sizes are passed to SetViewSize in whole points and must not go through here.
CLongRect_AC Points(long left, long top, long right, long bottom)
{
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

// Returns an object that nobody owns yet. Once it is handed to AddObject a test deletes it itself
// only after DelObject has taken it out of the view again.
TBackColorObject* Colour(const CLongRect_AC& bounds, const CRGBColor_AC& colour)
{
    TBackColorObject* object = TBackColorObject::New(bounds);
    object->fColor = colour;
    return object;
}

// The array reference makes the compiler insist on four characters plus the terminator. A null
// window or an ID that finds no titled control gives "(no field)", so the caller's comparison
// fails with a readable text instead of crashing.
std::string FieldText(TWindow* window, const char (&id)[5])
{
    auto* field = window ? dynamic_cast<TTitledControl*>(window->FindSubView(MakeOSType(id))) : nullptr;
    if (!field)
        return "(no field)";
    CStr255_AC text;
    field->GetText(text);
    return text.ToUtf8();
}

// A copy of a port's pixels in row order. The width is kept because an index alone cannot be
// turned back into a position, and the defaulted comparison covers both members.
struct PortPixels {
    std::vector<UInt32> pixels;
    long width { 0 };
    bool operator==(const PortPixels&) const = default;
};

// Copies the pixel map behind the port without asking the window to redraw, so it shows what has
// been drawn directly. Rows are found through rowBytes but only `width` pixels of each are copied,
// which keeps padding at a row's end out of later comparisons. Pixels are read as 32-bit values.
PortPixels ReadPort(TWindow* window)
{
    PixMapHandle pm = GetPortPixMap(window->GetMacWindow());
    PortPixels p;
    p.width = (*pm)->bounds.right - (*pm)->bounds.left;
    const long height = (*pm)->bounds.bottom - (*pm)->bounds.top;
    for (long v = 0; v < height; ++v) {
        const auto* row = reinterpret_cast<const UInt32*>((*pm)->baseAddr + v * (*pm)->rowBytes);
        p.pixels.insert(p.pixels.end(), row, row + p.width);
    }
    return p;
}

class LayoutViewTest : public ::testing::Test {
protected:
    // The view classes are registered before a test builds a window from its template, which names
    // them. The record classes and the current layout version are global state that tests change,
    // so they are reset here; otherwise a version left by one test would decide what the next one
    // writes.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        ResetLayoutRecordClasses();
        setCurrentLayoutVersion(0);
    }
    // The window goes first, while the menus and record classes its views may still use are in
    // place. Menus 10 and 13 are the editor's; taking them out keeps a later test from finding
    // them in the bar already.
    void TearDown() override
    {
        fWindow.reset();
        DeleteMenu(10);
        DeleteMenu(13);
        ResetLayoutRecordClasses();
    }

    // The window of the test resource: a scroller with the layout view of a
    // 576 x 720 point page, and a tool palette.
    TLayoutView* OpenLayoutWindow()
    {
        // The fixture owns the window, and the view returned is borrowed from it: it stays valid
        // until TearDown resets fWindow, so tests must not delete it.
        fWindow.reset(NewTemplateWindow(kLayoutWindowID, nullptr));
        auto* view = dynamic_cast<TLayoutView*>(fWindow->FindSubView(MakeOSType("layv")));
        EXPECT_NE(view, nullptr);
        view->SetViewSize(CLongPoint_AC(576, 720));
        fWindow->Show(true, true);
        fWindow->UpdateWindow();
        return view;
    }

    // Reads the window's surface image, unlike ReadPort, which reads the backing port. The mask
    // drops the alpha byte so that results compare with plain 0xRRGGBB numbers.
    QRgb Pixel(int h, int v) const { return fWindow->GetSurfaceImage().pixel(h, v) & 0xFFFFFF; }

    // Returns the first parameter of each alert recorded since the test began. A test that loops
    // over cases therefore notes the count beforehand and compares the part after it.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& alert : fAlerts.Alerts())
            texts.push_back(alert.params[0]);
        return texts;
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TWindow> fWindow;
};

// ---- Change codes and handles ------------------------------------------------------------

TEST_F(LayoutViewTest, ChangeCodesAndXorHandlesOnTheBackingPort)
{
    TLayoutView* view = OpenLayoutWindow();
    ChangeRecorder recorder;
    // The recorder lives on the stack while the view lives until TearDown, so it has to be removed
    // again at the end of the test, or the view would be left with a dangling dependent.
    view->AddDependent(&recorder);

    TBackColorObject* square = Colour(Points(72, 72, 216, 216), CRGBColor_AC(0, 65535, 0));
    view->AddObject(square);
    // Adding one object broadcasts two changes, and their order is fixed: the change of the object
    // comes before its addition.
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[0].code, kLayoutObjectChanged);
    EXPECT_EQ(recorder.changes[1].code, kLayoutObjectAdded);
    EXPECT_EQ(recorder.changes[1].object, square);
    fWindow->UpdateWindow();

    // Selecting changes the port in the four 5 x 5 squares around the
    // corners and nowhere else, before anything is redrawn.
    const PortPixels before = ReadPort(fWindow.get());
    recorder.changes.clear();
    view->SelectObject(square, true, false);
    EXPECT_EQ(recorder.Count(kLayoutObjectSelected), 1);
    const PortPixels selected = ReadPort(fWindow.get());
    // Bounds exclude their right and bottom edges, so the square from 72 to 216 covers pixels 72
    // to 215 and its far corners are centred on 215, not 216.
    const CPoint_AC corners[] = { { 72, 72 }, { 215, 72 }, { 72, 215 }, { 215, 215 } }; // (h, v)
    long changed = 0;
    // Pixels are stored row by row, so the remainder of the index by the width is h and the
    // quotient is v. With a width of 600, for example, index 43272 would be h 72, v 72.
    for (std::size_t i = 0; i < before.pixels.size(); ++i) {
        if (before.pixels[i] == selected.pixels[i])
            continue;
        ++changed;
        const long h = long(i) % before.width;
        const long v = long(i) / before.width;
        bool inHandle = false;
        for (const CPoint_AC& c : corners)
            inHandle |= std::abs(h - c.h) <= 2 && std::abs(v - c.v) <= 2;
        EXPECT_TRUE(inHandle) << "changed outside the handles at " << h << ", " << v;
    }
    // The loop proves that nothing outside the handles changed; this count proves that the handles
    // are complete, 4 squares of 5 x 5 giving 100 changed pixels.
    EXPECT_EQ(changed, 4 * 25);

    // Selecting again draws nothing; deselecting takes the handles away.
    recorder.changes.clear();
    // Handles are drawn by XOR, so drawing them a second time would erase them. A repeated
    // selection must therefore be recognised and leave both the port and the dependents alone.
    view->SelectObject(square, true, false);
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(ReadPort(fWindow.get()), selected);
    view->SelectObject(square, false, false);
    EXPECT_EQ(recorder.Count(kLayoutObjectDeselected), 1);
    // XOR is its own inverse, so deselecting has to bring back the exact pixels from before the
    // selection without a redraw.
    EXPECT_EQ(ReadPort(fWindow.get()), before);

    // Selecting all is quiet per object and broadcasts one 1010.
    TBackColorObject* other = Colour(Points(300, 72, 350, 100), CRGBColor_AC(0, 0, 0));
    view->AddObject(other);
    recorder.changes.clear();
    view->SelectAll(true);
    EXPECT_EQ(recorder.Count(kLayoutAllSelected), 1);
    EXPECT_EQ(recorder.Count(kLayoutObjectSelected), 0);
    EXPECT_TRUE(view->IsObjectSelected(square) && view->IsObjectSelected(other));
    // The union of 72 to 216 and 300 to 350 across, and of 72 to 216 and 72 to 100 down.
    EXPECT_EQ(view->GetSelectionBounds(), Points(72, 72, 350, 216));

    // Removing: 1006, and the object is no longer selected (the caller owns it).
    recorder.changes.clear();
    view->DelObject(other);
    EXPECT_EQ(recorder.Count(kLayoutObjectRemoved), 1);
    EXPECT_FALSE(view->IsObjectSelected(other));
    EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 1);
    // Deleting is correct only after DelObject: the view's list and selection no longer refer to
    // the object by then.
    delete other;
    view->RemoveDependent(&recorder);
}

// The view is on the stack and the two objects are held by unique_ptr at first. Both are taken out
// of the view before their owners go, and the attribute object is released to the view when it is
// added for the second time.
TEST_F(LayoutViewTest, SettingsWindowClosesWithItsObjectOrWhenAnObjectIsAdded)
{
    vorltest::EnsureQtApplication();
    TLayoutView view;
    std::unique_ptr<TMyObject> attributes(TMyObject::New(Points(0, 0, 10, 10)));
    // The tag stored in the object is what the view goes by, so a plain TMyObject can play the
    // attribute object here.
    attributes->fObjectType = kAttributeObjectTag;
    std::unique_ptr<TBackColorObject> background(Colour(Points(0, 0, 10, 10), CRGBColor_AC()));
    view.AddObject(attributes.get());
    view.AddObject(background.get());

    // The window's identifier is the tag of the object type whose settings it shows; this is how
    // the view tells whether a removed object concerns the open window.
    auto openSettings = [&view](OSType tag) {
        auto* window = new TWindow;
        window->SetIdentifier(tag);
        view.SetCurrentObjectSettingsWindow(window);
    };
    openSettings(kBackColorObjectTag);
    view.DelObject(attributes.get());
    EXPECT_NE(view.GetObjectSettingsWindow(), nullptr) << "another object's window stays";
    view.DelObject(background.get());
    EXPECT_EQ(view.GetObjectSettingsWindow(), nullptr);

    openSettings(kAttributeObjectTag);
    view.AddObject(attributes.release());
    EXPECT_EQ(view.GetObjectSettingsWindow(), nullptr);
}

// ---- Info windows and title ------------------------------------------------------------------

// The info windows belong to the view: their close box hides them, the view's
// commands show them again, and the view frees them when it goes.
TEST_F(LayoutViewTest, InfoWindowsCloseBoxHidesThemAndTheCommandsShowThemAgain)
{
    TLayoutView* view = OpenLayoutWindow();
    view->SetLayoutInfo(true, FSSpec { }, kNodeLayoutType, 300);
    // The window pointers are taken once, before any closing, so the checks at the end can show
    // that the commands brought back the same windows and did not build new ones.
    struct {
        TWindow* window;
        long command;
    } infos[] = { { view->GetInfoWindow(), cShowObjectInfo }, { view->GetPageInfoWindow(), cShowPageInfo } };
    for (const auto& info : infos) {
        SCOPED_TRACE(info.command);
        ASSERT_NE(info.window, nullptr);
        info.window->Open();
        TWindowEvent close;
        close.kind = kEventWindowClose;
        EXPECT_EQ(info.window->HandleWindowEvent(nullptr, close), noErr);
        EXPECT_FALSE(info.window->IsShown());
        // Looks the pointer up in the window list without following it, so the check works even if
        // closing had freed the window.
        const std::vector<TWindow*> windows = GetWindowList();
        EXPECT_NE(std::find(windows.begin(), windows.end(), info.window), windows.end()) << "not freed";
        view->DoMenuCommand(info.command);
        EXPECT_TRUE(info.window->IsShown());
    }
    EXPECT_EQ(view->GetInfoWindow(), infos[0].window);
    EXPECT_EQ(view->GetPageInfoWindow(), infos[1].window);
}

// The steps build on each other: the unit loop ends with pixels, and the menu marks and the later
// page and union widths rely on that unit and on 300 dpi.
TEST_F(LayoutViewTest, InfoWindowsFollowUnitsAndResolutionAndTheTitleTheScale)
{
    TLayoutView* view = OpenLayoutWindow();
    view->SetLayoutInfo(true, FSSpec { }, kNodeLayoutType, 300);
    EXPECT_EQ(fWindow->GetTitle().ToUtf8(), "Node Definition: Untitled [100%]");
    ASSERT_NE(view->GetInfoWindow(), nullptr);
    EXPECT_TRUE(view->GetInfoWindow()->IsVisible());
    EXPECT_EQ(FieldText(view->GetInfoWindow(), "unt3"), "Inches");

    // An object 72 points wide in each unit.
    TBackColorObject* object = Colour(Points(72, 36, 144, 108), CRGBColor_AC());
    // The object's left edge is at 72 points and its width is 72 points as well, so both fields
    // show the same number: 72 points are 1 inch, 2.54 cm, or 300 pixels at 300 dpi.
    view->AddObject(object);
    view->SelectObject(object, true, true);
    const struct {
        long command;
        const char* width;
        const char* left;
        const char* label;
    } units[] = { { cLayoutUnitCentimeters, "2.54", "2.54", "cm" },
                  { cLayoutUnitInches, "1.00", "1.00", "Inches" },
                  { cLayoutUnitPixels, "300", "300", "Pixels" } };
    for (const auto& u : units) {
        SCOPED_TRACE(u.command);
        view->DoMenuCommand(u.command);
        EXPECT_EQ(FieldText(view->GetInfoWindow(), "widt"), u.width);
        EXPECT_EQ(FieldText(view->GetInfoWindow(), "left"), u.left);
        EXPECT_EQ(FieldText(view->GetInfoWindow(), "unt6"), u.label);
        EXPECT_EQ(FieldText(view->GetPageInfoWindow(), "unt1"), u.label);
    }

    // The editor's menus are in the bar; the view enables the unit commands
    // and marks the current one.
    const std::vector<short> bar = GetMenuBarIDs();
    EXPECT_NE(std::find(bar.begin(), bar.end(), 10), bar.end());
    EXPECT_NE(std::find(bar.begin(), bar.end(), 13), bar.end());
    // The unit commands are disabled first, so that finding them enabled afterwards can only be
    // the work of DoSetupMenus.
    for (long command : { cLayoutUnitPixels, cLayoutUnitInches, cLayoutUnitCentimeters })
        EnableCommand(command, false);
    view->DoSetupMenus();
    for (long command : { cLayoutUnitPixels, cLayoutUnitInches, cLayoutUnitCentimeters }) {
        EXPECT_TRUE(IsCommandEnabled(command)) << command;
        EXPECT_EQ(IsCommandChecked(command), command == cLayoutUnitPixels) << command;
    }

    // The page info in pixels at 300 dpi: 720 points are 3000 pixels.
    view->SetViewSize(CLongPoint_AC(720, 576));
    view->ShowLayoutInfo();
    EXPECT_TRUE(view->GetPageInfoWindow()->IsVisible());
    // 720 * 300 / 72 is 3000 and 576 * 300 / 72 is 2400; the window must have picked up the view's
    // new size.
    EXPECT_EQ(FieldText(view->GetPageInfoWindow(), "widt"), "3000");
    EXPECT_EQ(FieldText(view->GetPageInfoWindow(), "heig"), "2400");

    // Up to nine selected objects the info window shows their union; a
    // tenth shows only its own rectangle (from its change 1000).
    view->SelectAll(false);
    // The object from the unit checks was deselected just before, since its 72 to 144 points would
    // otherwise widen the union measured below.
    std::vector<TBackColorObject*> objects;
    for (long i = 0; i < 10; ++i) {
        // Ten objects side by side, each 10 points wide except the last, which runs from 90 to
        // 172. Its extra 72 points make its own width, 82, clearly different from that of the
        // union, 172.
        objects.push_back(Colour(Points(10 * i, 0, 10 * i + 10 + 72 * (i == 9), 10), CRGBColor_AC()));
        view->AddObject(objects.back());
    }
    for (long i = 0; i < 9; ++i)
        view->SelectObject(objects[std::size_t(i)], true, false);
    // Nine objects cover 0 to 90 points, and 90 * 300 / 72 is 375.
    EXPECT_EQ(FieldText(view->GetInfoWindow(), "widt"), "375"); // 0 to 90 points at 300 dpi
    view->SelectObject(objects[9], true, false);
    // 82 * 300 / 72 is 341.67, shown rounded as 342. The union of 172 points would be 716.67,
    // hence the 717.
    EXPECT_EQ(FieldText(view->GetInfoWindow(), "widt"), "342"); // 82 points, not the union's 717

    // One zoom step in: the title follows the scale.
    view->DoZoom(false, CLongPoint_AC(10, 10));
    EXPECT_EQ(fWindow->GetTitle().ToUtf8(), "Node Definition: Untitled [125%]");
}

// A text object in second place separates counting image objects from counting list entries: the
// last object is fourth in the list but third among the images.
TEST_F(LayoutViewTest, ImageObjectPositionsInListOrder)
{
    TLayoutView view;
    const OSType tags[] = { kImageObjectTag, kTextObjectTag, kImageObjectTag, kImageObjectTag };
    std::vector<TLayoutObject*> objects;
    for (OSType tag : tags) {
        TMyObject* object = TMyObject::New(Points(0, 0, 10, 10));
        object->fObjectType = tag;
        view.AddObject(object);
        objects.push_back(object);
    }
    EXPECT_EQ(view.GetImageObjectPostion(objects[0]), 1);
    // For an object that is not an image the result is the number of image objects up to its
    // place, here the one before it.
    EXPECT_EQ(view.GetImageObjectPostion(objects[1]), 1);
    EXPECT_EQ(view.GetImageObjectPostion(objects[3]), 3);
    EXPECT_EQ(view.GetImageObjectPostion(nullptr), 3) << "not in the list: all image objects";
    EXPECT_EQ(view.GetImageObjectBeforeThis(2), objects[0]);
    // A position beyond the end of the list gives the last image object, while 0 gives none.
    EXPECT_EQ(view.GetImageObjectBeforeThis(9), objects[3]);
    EXPECT_EQ(view.GetImageObjectBeforeThis(0), nullptr);
    EXPECT_EQ(view.ImageObjectExists(), objects[0]);
    EXPECT_EQ(view.AttributeObjectExists(), nullptr);
}

// The rectangle goes in as whole points and, on OK, comes back in Fixed real units. The page is
// 100 x 200, so the right edge 300 becomes 100 and the bottom edge 400 becomes 200.
TEST_F(LayoutViewTest, NewObjectSizeIsClippedToThePageAndCancelChangesNothing)
{
    TLayoutView view;
    view.SetViewSize(CLongPoint_AC(100, 200));
    const struct {
        char press[5];
        bool result;
        CLongRect_AC want; // real units
    } cases[] = { { "ok  ", true, Points(10, 20, 100, 200) }, { "cncl", false, CLongRect_AC(10, 20, 300, 400) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        // The responder answers the modal dialog with the given button and must exist before the
        // dialog is posed. Each case makes its own, so the count of posed dialogs starts from
        // zero.
        vorltest::ModalResponderScope responder(MakeOSType(c.press));
        CLongRect_AC rect(10, 20, 300, 400); // whole points, beyond the page
        // Starts as true so that the false found after OK must have been written by the call.
        bool proportional = true;
        EXPECT_EQ(view.GetNewObjectSize(rect, proportional), c.result);
        EXPECT_EQ(responder.Posed().size(), 1u);
        if (c.result) {
            EXPECT_EQ(rect, c.want);
            EXPECT_FALSE(proportional);
        }
    }
}

// ---- Validation -----------------------------------------------------------------------------------

TEST_F(LayoutViewTest, ObjectsOutsideAShrunkenPageAreMovedInOrRemoved)
{
    const std::string one = "A Node object was deleted because the boundaries did not fit within the layout!";
    const std::string two = "2 Node objects were deleted because the boundaries did not fit within the layout!";
    // All cases use a page of 100 x 200 points. An object 130 wide that sticks out on the right
    // ends as 0 to 100, one just as wide that sticks out on the left is removed, and one 100 high
    // at 150 to 250 fits and moves up to 100 to 200. A message appears only when something was
    // removed.
    const struct Case {
        const char* name;
        std::vector<CLongRect_AC> objects;
        std::vector<CLongRect_AC> kept;
        std::vector<std::string> messages;
    } cases[] = {
        { "cut to the page and one removed",
          { Points(20, 10, 150, 50), Points(-50, 10, 80, 50), Points(10, 10, 90, 50) },
          { Points(0, 10, 100, 50), Points(10, 10, 90, 50) }, { one } },
        { "two removed", { Points(-50, 10, 80, 50), Points(10, -60, 50, 150) }, { }, { two } },
        { "moved in vertically", { Points(10, 150, 50, 250) }, { Points(10, 100, 50, 200) }, { } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutView view;
        view.SetViewSize(CLongPoint_AC(100, 200));
        for (const CLongRect_AC& r : c.objects)
            view.AddObject(Colour(r, CRGBColor_AC()));
        // Alerts pile up over the cases, so the number shown so far marks where this case's
        // messages begin.
        const std::size_t shownBefore = fAlerts.Alerts().size();
        view.ValidateLayoutObjectCoordinates();
        ASSERT_EQ(view.GetLayoutObjects()->GetSize(), long(c.kept.size()));
        // The list counts from 1, the vector from 0. Comparing in order also shows that the
        // surviving objects keep their sequence.
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(static_cast<TLayoutObject*>(view.GetLayoutObjects()->At(long(i) + 1))->fBounds, c.kept[i]);
        const std::vector<std::string> all = Messages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(shownBefore), all.end()), c.messages);
    }
}

// ---- Reader and writer ---------------------------------------------------------------------------

Bytes TwoObjectFile(SInt32 version, bool withMM = true)
{
    // The header announces two records, and the background colour and attribute records follow in
    // that order. Without the "MM" mark the same content counts as an old file.
    Bytes file = vorltest::LayoutHeader(version, 2, withMM);
    vorltest::Append(file, vorltest::FromHex(vorltest::kBackColorRecordHex));
    vorltest::Append(file, vorltest::FromHex(vorltest::kAttributeRecordHex));
    return file;
}

// Serialises the view into memory and copies the bytes out before the stream and its buffer go.
Bytes Written(const TLayoutView& view)
{
    CBufferStream_AC stream;
    view.WriteTo(&stream);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Reads `file` into the view; the error raised, 0 for none.
OSErr ReadInto(TLayoutView& view, const Bytes& file)
{
    CBufferStream_AC stream(file.data(), long(file.size()));
    try {
        view.ReadObjects(&stream);
    } catch (const CMacException_AC& e) {
        // Only the framework's exception is turned into an error code; anything else escapes and
        // fails the test.
        return e.GetError();
    }
    return noErr;
}

void Examine(const Bytes& file)
{
    CList_AC list;
    CBufferStream_AC stream(file.data(), long(file.size()));
    // Called for its side effect: the version of the file examined is remembered globally and
    // later steers what a view writes. The objects read on the way are freed by hand because the
    // list is not relied on to do it.
    checkIfNewLayoutFileAddToList(&stream, &list);
    vorltest::FreeLayoutObjects(list);
}

// The steps share the remembered version and must run in this order. The same two objects come out
// as 1101 after reading, 2125 after a 2125 file was examined, and 1103 after the invalid 1104 and
// for a new layout, although 1102 was examined last.
TEST_F(LayoutViewTest, WrittenVersionFollowsTheLayoutAndTheLastFileExamined)
{
    TLayoutView view;
    ASSERT_EQ(ReadInto(view, TwoObjectFile(1101)), noErr);
    ASSERT_EQ(view.GetLayoutObjects()->GetSize(), 2);
    EXPECT_EQ(view.GetPageSize(), CLongPoint_AC(576, 720));
    EXPECT_EQ(view.GetResolution(), 300);
    // Compared as hex so that a mismatch prints as readable text. Reading and writing have to give
    // back the same bytes, from the header to the last record.
    EXPECT_EQ(vorltest::ToHex(Written(view)), vorltest::ToHex(TwoObjectFile(1101)));

    Examine(TwoObjectFile(2125));
    EXPECT_EQ(vorltest::ToHex(Written(view)), vorltest::ToHex(TwoObjectFile(2125)));

    // An invalid file examined: the layout is written as a new one would be.
    Examine(TwoObjectFile(1104));
    EXPECT_EQ(vorltest::ToHex(Written(view)), vorltest::ToHex(TwoObjectFile(1103)));

    // A new layout: 1103 whatever was examined.
    Examine(TwoObjectFile(1102));
    view.SetLayoutInfo(true, FSSpec { }, kTemplateLayoutType, 300);
    EXPECT_EQ(vorltest::ToHex(Written(view)), vorltest::ToHex(TwoObjectFile(1103)));
}

TEST_F(LayoutViewTest, InvalidOrCutFilesLeaveTheViewAsItWas)
{
    const std::string invalid = "Invalid Layout File; probably from a unknown version!";
    Bytes cut = TwoObjectFile(1101);
    // The record count is the big-endian number at offset 27, so the records start at 31.
    // Appending the first 100 bytes found there gives a third record that begins properly and then
    // runs out.
    vorltest::PutBE32(cut, 27, 3); // three records announced
    vorltest::Append(cut, Bytes(cut.begin() + 31, cut.begin() + 31 + 100));
    const struct Case {
        const char* name;
        Bytes file;
        OSErr error;
        std::vector<std::string> messages;
    } cases[] = {
        { "version 1104", TwoObjectFile(1104), noErr, { invalid } },
        { "version 1100", TwoObjectFile(1100), noErr, { invalid } },
        { "no signature", Bytes(40, 0), noErr, { invalid } },
        { "cut in its third record", cut, eofErr, { } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutView view;
        // Page size, resolution and object count all differ from the 576 x 720 points, 300 dpi and
        // two or three records of the files, so anything taken over from a rejected file would
        // show.
        view.SetViewSize(CLongPoint_AC(100, 200));
        view.SetResolution(72);
        view.AddObject(Colour(Points(1, 2, 3, 4), CRGBColor_AC()));
        // Attached after the object was added, so the recorder starts empty and whatever it holds
        // later comes from the read.
        ChangeRecorder recorder;
        view.AddDependent(&recorder);
        const std::size_t shownBefore = fAlerts.Alerts().size();
        EXPECT_EQ(ReadInto(view, c.file), c.error);
        EXPECT_EQ(view.GetLayoutObjects()->GetSize(), 1);
        EXPECT_EQ(view.GetPageSize(), CLongPoint_AC(100, 200));
        EXPECT_EQ(view.GetResolution(), 72);
        EXPECT_TRUE(recorder.changes.empty());
        const std::vector<std::string> all = Messages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(shownBefore), all.end()), c.messages);
    }
}

TEST_F(LayoutViewTest, OldFilesAreCopiedIntoTheOldFolderOfTheirKindAndRead)
{
    namespace fs = std::filesystem;
    const std::string appFolder = vorltest::TestApplicationFolder();
    const FSSpec app = filetest::FolderSpec(appFolder);
    // The folders for old files are made inside the application folder, which the code under test
    // finds through these two globals, so they are set before the first read.
    appvRefNum = app.vRefNum;
    appDirID = app.parID;
    const std::string files = filetest::Scratch("old layouts");

    // The layout kind chooses the folder. The names are UTF-8 and end in a florin sign; the third
    // has no space before it, and the path checked below depends on that.
    const struct {
        OSType kind;
        const char* folder;
    } kinds[] = { { kTemplateLayoutType, "OLD TEMPLATES FOLDER \xC6\x92" },
                  { kNodeLayoutType, "OLD NODES FOLDER \xC6\x92" },
                  { kChromaKeyLayoutType, "OLD CHROMAKEY TEMPLATES FOLDER\xC6\x92" } };
    const Bytes old = TwoObjectFile(1101, false);
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.folder);
        const std::string path = files + "/Old " + std::to_string(k.kind);
        vorltest::WriteFileBytes(path, old);
        FSSpec file { };
        ASSERT_EQ(PathToFSSpec(path, &file), noErr);
        TLayoutView view;
        // The view is told that this is an existing file and where it lies; the stream passed to
        // the reader carries no name from which the copy could be made.
        view.SetLayoutInfo(false, file, k.kind, 72);
        ASSERT_EQ(ReadInto(view, old), noErr);
        EXPECT_EQ(view.GetLayoutObjects()->GetSize(), 2);
        const std::string copy = appFolder + "/" + k.folder + "/Old " + std::to_string(k.kind);
        ASSERT_TRUE(fs::exists(copy));
        // The copy must hold the old bytes unchanged, still without the mark, although the view
        // then writes the current form.
        EXPECT_EQ(vorltest::ReadFileBytes(copy), old);
        // Written again, it gets the "MM".
        EXPECT_EQ(vorltest::ToHex(Written(view)), vorltest::ToHex(TwoObjectFile(1101)));
    }
}

// ---- Copies ------------------------------------------------------------------------------------------

TEST_F(LayoutViewTest, ACopyOwnsNoneOfTheOriginalsObjectsListsOrWindows)
{
    // The original gets an object, a selection and both info windows first, so that there is
    // something a copy could wrongly share.
    TLayoutView* view = OpenLayoutWindow();
    view->SetLayoutInfo(true, FSSpec { }, kNodeLayoutType, 300);
    TBackColorObject* object = Colour(Points(0, 0, 10, 10), CRGBColor_AC());
    view->AddObject(object);
    view->SelectObject(object, true, true);

    std::unique_ptr<TLayoutView> copy(view->Clone());
    EXPECT_EQ(copy->GetLayoutObjects()->GetSize(), 0);
    EXPECT_NE(copy->GetLayoutObjects(), view->GetLayoutObjects());
    EXPECT_FALSE(copy->IsAnyObjectSelected());
    EXPECT_EQ(copy->GetInfoWindow(), nullptr);
    EXPECT_EQ(copy->GetPageInfoWindow(), nullptr);
    // Plain values such as the page size and the layout type do carry over to the copy.
    EXPECT_EQ(copy->GetPageSize(), view->GetPageSize());
    EXPECT_EQ(copy->GetLayoutType(), kNodeLayoutType);
    // The copy is destroyed before the original is checked again: a shared object, list or window
    // would be freed here, and the checks below would meet it.
    copy.reset();

    // The original still has all of it.
    EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 1);
    EXPECT_TRUE(view->IsObjectSelected(object));
    EXPECT_TRUE(view->GetInfoWindow()->IsVisible());
}

// ---- On screen --------------------------------------------------------------------------------------------

TEST_F(LayoutViewTest, WindowShowsPageSelectionHandlesAndGuides)
{
    // A blue object fills the whole page, which gives the handles and the guides a known colour to
    // be drawn over.
    TLayoutView* view = OpenLayoutWindow();
    view->SetShowGuides(true);
    view->AddObject(Colour(Points(0, 0, 576, 720), CRGBColor_AC(0, 0, 65535)));
    TBackColorObject* square = Colour(Points(72, 72, 216, 216), CRGBColor_AC(0, 65535, 0));
    view->AddObject(square);
    view->SelectObject(square, true, false);
    fWindow->UpdateWindow();

    EXPECT_EQ(Pixel(300, 250), 0x0000FFu) << "the page";
    EXPECT_EQ(Pixel(144, 144), 0x00FF00u) << "the square";
    int red = 0;
    // Searches the top three rows of the square between h 80 and 207, clear of the corner handles,
    // which reach to 74 on the left and start at 213 on the right.
    for (int h = 80; h < 208; ++h)
        for (int v = 72; v < 75; ++v)
            red += Pixel(h, v) == 0xFF0000u;
    EXPECT_GT(red, 0) << "red on the selected square's border";
    // The handles: inverted page blue just outside each corner.
    for (CPoint_AC c : { CPoint_AC(70, 70), CPoint_AC(217, 70), CPoint_AC(70, 217), CPoint_AC(217, 217) }) {
        // The corners are centred on 72 and 215, so 70 and 217 are the outermost handle pixels and
        // lie on the page, not on the square. Inverting blue 0000FF gives yellow FFFF00; one pixel
        // further out the page must still be blue.
        EXPECT_EQ(Pixel(c.h, c.v), 0xFFFF00u) << c.h << ", " << c.v;
        EXPECT_EQ(Pixel(c.h < 100 ? c.h - 1 : c.h + 1, c.v), 0x0000FFu) << "beside " << c.h << ", " << c.v;
    }
    // The guides in the middle of their strips.
    for (CPoint_AC p : { CPoint_AC(20, 150), CPoint_AC(300, 20) }) {
        const QRgb guide = Pixel(p.h, p.v);
        // Divides 16-bit colour components by 257 to get 8-bit ones: 46000 gives 178 and 39000
        // gives 151. A difference of 1 is allowed for rounding.
        EXPECT_LE(std::abs(qRed(guide) - 46000 / 257), 1) << p.h << ", " << p.v;
        EXPECT_LE(std::abs(qGreen(guide) - 39000 / 257), 1);
        EXPECT_EQ(qBlue(guide), 255);
    }
}

// The clicked point is converted to real units before the click, because the click changes the
// scale and the scrolling by which view coordinates are converted.
TEST_F(LayoutViewTest, ZoomClickKeepsTheClickedPointInTheMiddle)
{
    TLayoutView* view = OpenLayoutWindow();
    view->SetCurrentTool(MakeOSType("zoom"));
    ASSERT_EQ(view->GetCurrentTool(), MakeOSType("zoom"));
    CLongPoint_AC where(300, 250);
    CLongPoint_AC real = where;
    view->View2RealPt(real);

    EventRecord record { };
    record.what = mouseDown;
    TToolboxEvent click(record);
    view->DoMouseCommand(where, &click, CPoint_AC());
    EXPECT_EQ(view->GetZoomLevel(), 1);

    const CLongRect_AC visible = view->GetVisibleRect();
    // The middle of the visible part in view coordinates, converted with the new scale so that it
    // can be compared with the point clicked under the old one.
    CLongPoint_AC centre((visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2);
    view->View2RealPt(centre);
    const double scale = Fix2X(view->GetScale().h);
    // The distance in real units times the scale is a distance in view pixels; up to one pixel is
    // allowed, as the middle was found by whole-number division.
    EXPECT_LE(std::abs(Fix2X(centre.h - real.h)) * scale, 1.0);
    EXPECT_LE(std::abs(Fix2X(centre.v - real.v)) * scale, 1.0);
    // The view sits inside a scroller in the template. A translation other than zero shows that
    // the point was centred by scrolling.
    EXPECT_NE(static_cast<TScroller*>(view->GetSuperView())->GetScrollTranslation(), CLongPoint_AC());
}

} // namespace
