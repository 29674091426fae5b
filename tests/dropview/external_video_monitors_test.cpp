// The customers' external video monitors: the displays, the monitor
// windows, moving images along them or asking which monitor, fitting and
// turning, the stamps and the texts.

#include "dropview/ExternalVideoMonitors.h"

#include "app/ViewClassRegistration.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileObject.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Displays = std::vector<CLongRect_AC>;

// Builds the identifier with the first character in the top byte, for codes that arrive as strings
// at run time, such as the button names in the chooser test. The string needs at least four
// characters.
IDType IdOf(const char* id)
{
    return IDType(static_cast<unsigned char>(id[0])) << 24 | IDType(static_cast<unsigned char>(id[1])) << 16
        | IDType(static_cast<unsigned char>(id[2])) << 8 | IDType(static_cast<unsigned char>(id[3]));
}

Displays Row(int count)
{
    Displays displays;
    // Display i covers 1920 * i to 1920 * (i + 1) across, so Row(3)[1] runs from 1920 to 3840.
    // Entry 0 plays the main display; the customers' monitors begin at entry 1.
    for (int i = 0; i < count; ++i)
        displays.emplace_back(i * 1920, 0, (i + 1) * 1920, 1080);
    return displays;
}

// A colour with 8 bits a channel. The defaulted comparison lets the expectations compare whole
// colours.
struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};

RGB PixelOf(GrafPtr port, int h, int v)
{
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&saved, &device);
    // GetCPixel reads from the current port, so the port is switched for the read and the saved
    // one put back afterwards.
    SetGWorld(port, nullptr);
    RGBColor c {};
    GetCPixel(short(h), short(v), &c);
    SetGWorld(saved, device);
    // QuickDraw channels have 16 bits; the high byte is kept, so 65535 becomes 255.
    return { c.red >> 8, c.green >> 8, c.blue >> 8 };
}

// The bounds need not begin at 0: a fitted picture carries its place on the monitor, for example
// left = 600 for an upright portrait.
CRect_AC Bounds(GWorldPtr world)
{
    Rect r {};
    GetPortBounds(world, &r);
    return CRect_AC(r);
}

// The colour in the middle of a monitor's picture; white without one.
RGB MiddleOf(TExternalVideoWindow* window)
{
    // White stands for "no picture" as well as for a white one, so tests that need to know a
    // monitor is empty check GetDrawOffscreen for null instead.
    GWorldPtr world = window ? window->GetDrawOffscreen() : nullptr;
    if (!world)
        return { 255, 255, 255 };
    const CRect_AC b = Bounds(world);
    // The middle is taken from both edges, not from the width alone, because the picture may start
    // away from 0.
    return PixelOf(world, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
}

GWorldPtr Solid(short width, short height, RGB colour)
{
    Rect bounds { 0, 0, height, width };
    // Multiplying by 257 spreads 8 bits over 16, so 255 becomes 65535 and PixelOf gets exactly 255
    // back. The caller owns the new world and must dispose of it.
    return myNewColoredGWorld(&bounds, CRGBColor_AC(UInt16(colour.r * 257), UInt16(colour.g * 257), UInt16(colour.b * 257)));
}

// Four distinct colours, used in index order as the pictures sent, so a monitor's colour tells
// which picture it got. kP[0] is the same red as kRed.
const RGB kP[4] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 } };
const RGB kRed { 255, 0, 0 };
const RGB kWhite { 255, 255, 255 };

// Gives each test factory preferences and a server on made-up displays. A test makes a picture
// with Solid, hands it to Keep, wraps it with Info and sends it through the server, then reads the
// monitor windows. Pictures belong to the fixture, while a record given to DisplayImage belongs to
// the server.
class ExternalMonitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // The preferences are shared by the whole process and the tests write to them, so each
        // test starts by resetting them.
        setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref());
    }
    void TearDown() override
    {
        // The server goes first, while the pictures it was given still exist; only then are the
        // worlds disposed of.
        fServer.reset();
        for (GWorldPtr world : fWorlds)
            myDisposeGWorld(world, false);
        SetDisplayProvider(nullptr);
    }

    // A server on `count` displays side by side (1920 x 1080 each).
    TExternalVideoWindowServer& Server(int count)
    {
        // The count is captured by value because the provider is called after this method has
        // returned.
        SetDisplayProvider([count] { return Row(count); });
        // The new server is built before the assignment destroys the old one. A reference from an
        // earlier call is dead after this line.
        fServer = std::make_unique<TExternalVideoWindowServer>();
        fServer->DoInit();
        return *fServer;
    }
    GWorldPtr Keep(GWorldPtr world)
    {
        // Registers the world for disposal in TearDown and returns it, so the call can be nested
        // in Info. Each world may be kept only once.
        fWorlds.push_back(world);
        return world;
    }
    TExternalWindowInfo* Info(GWorldPtr world, const char* fileName = "")
    {
        TExternalWindowInfo* info = NewTExternalWindowInfoPtr();
        info->image = world;
        const CStr255_AC name(fileName);
        // Copies the Pascal string with its length byte, hence Length() + 1. The default empty
        // name copies just that byte, 0.
        std::copy_n(name.Data(), name.Length() + 1, info->text[kStampFileName]);
        // The record is a raw pointer with a single owner: DisplayImage frees it, but a test that
        // calls SetImage or SetImageToMonitor has to free it itself.
        return info;
    }

    std::unique_ptr<TExternalVideoWindowServer> fServer;
    std::vector<GWorldPtr> fWorlds;
};

TEST_F(ExternalMonitors, DisplaysAreRecordedUpToSixAndMonitorWindowsOpenOnce)
{
    SetDisplayProvider([] { return Row(7); });
    const TQDDevice devices;
    // Seven displays are offered and six kept, at indexes 0 to 5. Index 6 therefore gives null,
    // and -1 means the main display.
    EXPECT_EQ(devices.GGetTotalDeviceCount(), 6);
    EXPECT_EQ(devices.GGetPreviewDevice(-1), devices.GGetMainDevice());
    EXPECT_EQ(devices.GGetPreviewDevice(5) != nullptr, true);
    EXPECT_EQ(devices.GGetPreviewDevice(6), nullptr);

    TExternalVideoWindowServer& server = Server(3);
    EXPECT_EQ(getTExternalVideoWindowServer(), &server);
    ASSERT_EQ(server.GetNumberOfExternalDevices(), 2);
    EXPECT_TRUE(useExternalVideoMonitors());
    for (short i = 1; i <= 2; ++i) {
        TExternalVideoWindow* window = server.GetWindow(i);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetIdentifier(), MakeOSType("vdeo"));
        // Monitor i stands on display i, since number 0 is the main display.
        EXPECT_EQ(window->GetFrame(), Row(3)[std::size_t(i)]);
        EXPECT_TRUE(window->IsShown());
    }
    EXPECT_FALSE(server.GetWindow(0)->IsShown()); // the main display's is never opened
    const std::size_t windows = GetWindowList().size();
    TExternalVideoWindow* first = server.GetWindow(1);
    // A second DoInit must neither open further windows nor replace those already there: the
    // window count and the pointer to monitor 1 both stay the same.
    server.DoInit();
    EXPECT_EQ(GetWindowList().size(), windows);
    EXPECT_EQ(server.GetWindow(1), first);
}

TEST_F(ExternalMonitors, NewImagesMoveAlongTheRowInTheChosenDirection)
{
    struct Case {
        short direction;
        RGB monitors[3];
    };
    // Red, green, blue and yellow are sent in turn to three monitors. With direction 2 each new
    // picture enters at monitor 1 and pushes the others up, ending as yellow, blue, green. With
    // direction 1 it enters at the last monitor and pushes them down, ending as green, blue,
    // yellow. Either way red, the oldest, drops out.
    const Case cases[] = {
        { 2, { kP[3], kP[2], kP[1] } },
        { 1, { kP[1], kP[2], kP[3] } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        getMyExternalVideoPref()->doShiftImageDirection = c.direction;
        TExternalVideoWindowServer& server = Server(4);
        ASSERT_EQ(server.GetNumberOfExternalDevices(), 3);
        for (const RGB& p : kP)
            EXPECT_EQ(server.DisplayImage(Info(Keep(Solid(300, 200, p)))), 0);
        for (short m = 1; m <= 3; ++m)
            EXPECT_EQ(MiddleOf(server.GetWindow(m)), c.monitors[m - 1]) << "monitor " << m;
        // Drops this server, so the other direction starts with new monitors that hold no
        // pictures.
        fServer.reset();
    }
}

TEST_F(ExternalMonitors, AskingShowsOnOneMonitorWithoutTheChooser)
{
    // Direction 3 means asking which monitor to use. With two displays there is only one monitor,
    // so there is nothing to ask.
    getMyExternalVideoPref()->doShiftImageDirection = 3;
    TExternalVideoWindowServer& server = Server(2);
    vorltest::ModalResponderScope responder(MakeOSType("mon1"));
    EXPECT_EQ(server.DisplayImage(Info(Keep(Solid(300, 200, kRed)))), 0);
    // The responder was ready to answer 'mon1', which would have put the picture on the same
    // monitor. Only the empty list proves that no chooser was posed.
    EXPECT_TRUE(responder.Posed().empty());
    EXPECT_EQ(MiddleOf(server.GetWindow(1)), kRed);
}

TEST_F(ExternalMonitors, TheChooserOffersTheLabelledMonitorsAndShowsOnTheOneClicked)
{
    getMyExternalVideoPref()->doShiftImageDirection = 3;
    // Five displays make four monitors, which leaves the chooser's fifth button without one.
    TExternalVideoWindowServer& server = Server(5);
    ASSERT_EQ(server.GetNumberOfExternalDevices(), 4);
    struct Seen {
        std::vector<std::string> titles;
        // Starts as true, so the check for a disabled button fails if the responder never runs.
        bool mon5Enabled { true };
    } seen;
    // The operator reads the chooser and clicks `press`; nothing answers
    // but the click.
    auto choose = [&seen](const char* press) {
        // The responder stays installed after this lambda returns. It holds a reference to 'seen'
        // and a copy of the pointer 'press', so 'seen' must outlive it and 'press' must point to a
        // string literal.
        SetModalResponder([&seen, press](TWindow* window) -> IDType {
            seen.titles.clear();
            for (const char* id : { "mon1", "mon2", "mon3", "mon4", "mon5" }) {
                auto* button = dynamic_cast<TButton*>(window->FindSubView(IdOf(id)));
                CStr255_AC text;
                if (button)
                    button->GetText(text);
                // A missing button adds an empty title, so the others keep their positions in the
                // list.
                seen.titles.push_back(text.ToUtf8());
            }
            auto* mon5 = dynamic_cast<TNativeControl*>(window->FindSubView(MakeOSType("mon5")));
            seen.mon5Enabled = mon5 && mon5->GetWidget() && mon5->GetWidget()->isEnabled();
            // The click goes to the Qt button itself. QAbstractButton ignores click() while
            // disabled, so pressing 'mon5' tests the disabled state and not only its look.
            if (auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(IdOf(press))))
                if (auto* button = qobject_cast<QAbstractButton*>(control->GetWidget()))
                    button->click();
            return kNoIdentifier;
        });
    };

    choose("mon4");
    EXPECT_EQ(server.DisplayImage(Info(Keep(Solid(300, 200, kRed)))), 0);
    EXPECT_EQ(seen.titles, (std::vector<std::string> { "Set MonitorA", "Set MonitorB", "Set MonitorC",
                                                       "Set MonitorD", "Not Available" }));
    EXPECT_FALSE(seen.mon5Enabled);
    EXPECT_EQ(MiddleOf(server.GetWindow(4)), kRed);
    // The picture must land on the chosen monitor alone, with no moving along the row as in
    // directions 1 and 2.
    for (short m = 1; m <= 3; ++m)
        EXPECT_EQ(server.GetWindow(m)->GetDrawOffscreen(), nullptr);

    // The disabled button and the cancel button choose nothing.
    for (const char* other : { "mon5", "canc" }) {
        choose(other);
        // Choosing nothing is not an error: the result is 0, monitor 4 keeps its red picture and
        // the new one appears nowhere.
        EXPECT_EQ(server.DisplayImage(Info(Keep(Solid(300, 200, kP[1])))), 0) << other;
        EXPECT_EQ(MiddleOf(server.GetWindow(4)), kRed) << other;
        EXPECT_EQ(server.GetWindow(1)->GetDrawOffscreen(), nullptr) << other;
    }
    // Removes the responder before 'seen', which it refers to, goes out of scope.
    SetModalResponder(nullptr);
}

TEST_F(ExternalMonitors, CodesAndTheQuietCases)
{
    // Catches the alert for the bad monitor number, so its text can be compared below.
    vorltest::RecordingAlertPresenter alerts;
    TExternalVideoWindowServer& server = Server(3);
    GWorldPtr picture = Keep(Solid(300, 200, kRed));
    EXPECT_EQ(server.DisplayImage(nullptr), -1);
    // Held by the test because SetImage and SetImageToMonitor leave the record with the caller;
    // the same one is passed four times here.
    const std::unique_ptr<TExternalWindowInfo> info(Info(picture));
    EXPECT_EQ(server.SetImage(nullptr, info.get()), -1);
    EXPECT_EQ(server.SetImage(server.GetWindow(1), nullptr), -2);
    // Monitor numbers start at 1. Zero is refused with -3 and an alert.
    EXPECT_EQ(server.SetImageToMonitor(info.get(), 0), -3);
    EXPECT_EQ(alerts.Messages(),
              (std::vector<std::string> { "TExternalVideoWindowServer::SetImageToMonitor: bad monitor number" }));
    // A number that is too high is brought down to the last monitor: 7 becomes 2 here, with no
    // error.
    EXPECT_EQ(server.SetImageToMonitor(info.get(), 7), 0);
    EXPECT_EQ(MiddleOf(server.GetWindow(2)), kRed);
    EXPECT_EQ(server.GetWindow(1)->GetDrawOffscreen(), nullptr);

    // With the switch off nothing is shown (the record is still freed).
    getMyExternalVideoPref()->useExternalVideoMonitors = 0;
    EXPECT_EQ(server.DisplayImage(Info(Keep(Solid(300, 200, kP[1])))), 0);
    EXPECT_EQ(server.GetWindow(1)->GetDrawOffscreen(), nullptr);
    EXPECT_FALSE(useExternalVideoMonitors());

    // Without monitors neither.
    getMyExternalVideoPref()->useExternalVideoMonitors = 1;
    // Replaces the server, so 'server' above must not be used from here on. One display is the
    // main one alone, which leaves no monitors.
    TExternalVideoWindowServer& alone = Server(1);
    EXPECT_EQ(alone.GetNumberOfExternalDevices(), 0);
    EXPECT_EQ(alone.DisplayImage(Info(Keep(Solid(300, 200, kP[1])))), 0);
    EXPECT_EQ(alone.ClearImage(), 0);
    // The preference is on again, so this false comes from the lack of monitors and not from the
    // switch.
    EXPECT_FALSE(useExternalVideoMonitors());
}

// A 1000 x 1500 portrait picture, white with a red top-left corner.
GWorldPtr MarkedPortrait()
{
    GWorldPtr world = Solid(1000, 1500, kWhite);
    Rect mark { 0, 0, 150, 100 };
    GWorldPtr red = Solid(100, 150, kRed);
    Rect from { 0, 0, 150, 100 };
    // Source and target are both 100 x 150, so the mark is copied without scaling.
    myCopyBits(red, world, &from, &mark, srcCopy, nullptr);
    // The pixels are already in the picture, so the small red world can go. The picture itself is
    // left for the caller to dispose of.
    myDisposeGWorld(red, false);
    return world;
}

TEST_F(ExternalMonitors, APortraitIsFittedAndTurnedToALandscapeMonitor)
{
    struct Case {
        UInt8 rotation;
        int width, height;
        int markH, markV; // where the red corner lies, relative to the picture
    };
    // Turned, the picture is 1500 x 1000 and is scaled by 1080 / 1000 = 1.08 to 1620 x 1080.
    // Upright, it is scaled by 1080 / 1500 = 0.72 to 720 x 1080. The mark is at least 72 pixels
    // wide and 108 high after either scaling, so a point 5 pixels in from the corner lies well
    // inside it.
    const Case cases[] = {
        { 2, 1620, 1080, 1620 - 5, 5 },  // clockwise: the mark at the top right
        { 1, 1620, 1080, 5, 1080 - 5 },  // anticlockwise: the mark at the bottom left
        { 3, 720, 1080, 5, 5 },          // never turned: upright
    };
    TExternalVideoWindowServer& server = Server(2);
    TExternalVideoWindow* window = server.GetWindow(1);
    GWorldPtr picture = Keep(MarkedPortrait());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.rotation));
        window->SetDoMatchOrientation(true);
        window->SetOrientationRotation(c.rotation);
        // Returns the window's own fitted picture, not the one passed in. The test does not
        // dispose of it.
        GWorldPtr shown = window->SetDrawOffscreen(picture);
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown, picture);
        const CRect_AC b = Bounds(shown);
        EXPECT_EQ(b.Width(), c.width);
        EXPECT_EQ(b.Height(), c.height);
        // The place on the monitor is part of the bounds: (1920 - 1620) / 2 = 150 for a turned
        // picture and (1920 - 720) / 2 = 600 for an upright one.
        EXPECT_EQ(b.left, (1920 - c.width) / 2); // centred
        EXPECT_EQ(PixelOf(shown, b.left + c.markH, b.top + c.markV), kRed);
        EXPECT_EQ(PixelOf(shown, b.left + c.width / 2, b.top + c.height / 2), kWhite);
    }
    // The caller's picture is left as it was.
    EXPECT_EQ(Bounds(picture).Width(), 1000);
    // Every case starts from this same source, so a change made to it by one case would spoil the
    // next.
    EXPECT_EQ(PixelOf(picture, 5, 5), kRed);
}

TEST_F(ExternalMonitors, StampBandsAndTheirChoice)
{
    extVideoRects rects;
    EXPECT_FALSE(computeExtVideoRects(1920, 1080, 12, nullptr));
    ASSERT_TRUE(computeExtVideoRects(1920, 1080, 12, &rects));
    // Lists a rectangle as top, left, bottom, right, the order of the numbers below; a vector also
    // prints readably when a check fails.
    auto tlbr = [](const CRect_AC& r) { return std::vector<int> { r.top, r.left, r.bottom, r.right }; };
    // Size 12 gives bands 17 thick, so the bottom one starts at 1080 - 17 = 1063.
    EXPECT_EQ(tlbr(rects.top), (std::vector<int> { 0, 0, 17, 1920 }));
    EXPECT_EQ(tlbr(rects.bottom), (std::vector<int> { 1063, 0, 1080, 1920 }));
    EXPECT_EQ(tlbr(rects.left), (std::vector<int> { 0, 0, 1080, 17 }));
    // The right band ends at 1915, five short of the edge, while the left one starts at 0.
    EXPECT_EQ(tlbr(rects.right), (std::vector<int> { 0, 1898, 1080, 1915 }));
    // As long as a side band but lying flat: 17 high and 1080 wide, the monitor's height.
    EXPECT_EQ(tlbr(rects.longBand), (std::vector<int> { 0, 0, 17, 1080 }));

    struct Case {
        short rotation, alignToTop;
        // Points into 'rects', which must therefore outlive the table.
        const CRect_AC* box;
    };
    // Rotation 3 is upright text, which uses the top or bottom band. Text with rotation 2 reads
    // upward, so its own top faces left and aligning to the top picks the left band. Rotation 1
    // reads downward and is the mirror case.
    const Case cases[] = {
        { 3, 1, &rects.top }, { 3, 0, &rects.bottom }, { 2, 1, &rects.left },
        { 2, 0, &rects.right }, { 1, 1, &rects.right }, { 1, 0, &rects.left },
    };
    for (const Case& c : cases) {
        tMonitorStamp stamp;
        stamp.rotation = c.rotation;
        stamp.alignToTop = c.alignToTop;
        EXPECT_EQ(tlbr(getDrawBox(rects, &stamp)), tlbr(*c.box)) << c.rotation << "/" << c.alignToTop;
        // Only turned text needs the separate box.
        EXPECT_EQ(checkIfNeedDrawBox(&stamp), c.rotation != 3);
    }

    tMonitorStamp name;
    name.type = kStampFileName;
    name.hideExtension = 1;
    EXPECT_EQ(StampedText(&name, CStr255_AC("photo.jpg")).ToUtf8(), "photo");
    // A name without an extension comes back whole, even when extensions are hidden.
    EXPECT_EQ(StampedText(&name, CStr255_AC("photo")).ToUtf8(), "photo");
    name.hideExtension = 0;
    EXPECT_EQ(StampedText(&name, CStr255_AC("photo.jpg")).ToUtf8(), "photo.jpg");

    GWorldPtr world = Keep(Solid(200, 40, kWhite));
    // A missing port gives -1 and a missing stamp -2, while an empty text is no error and gives 0.
    EXPECT_EQ(drawTextInRect(nullptr, CRect_AC(0, 0, 200, 40), CStr255_AC("x"), &name), -1);
    EXPECT_EQ(drawTextInRect(world, CRect_AC(0, 0, 200, 40), CStr255_AC("x"), nullptr), -2);
    EXPECT_EQ(drawTextInRect(world, CRect_AC(0, 0, 200, 40), CStr255_AC(""), &name), 0);
    // Checks every third pixel each way, enough to find a stray letter without reading all 8000.
    // Neither the refused call nor the empty text may have drawn in this world.
    for (int h = 0; h < 200; h += 3)
        for (int v = 0; v < 40; v += 3)
            ASSERT_EQ(PixelOf(world, h, v), kWhite);
}

// Red pixels of the window's port inside a rectangle.
int RedIn(TWindow* window, int left, int top, int right, int bottom)
{
    int count = 0;
    // The right and bottom edges are left out, so two rectangles that share an edge never count
    // the same pixel twice.
    for (int v = top; v < bottom; ++v)
        for (int h = left; h < right; ++h) {
            const RGB p = PixelOf(window->GetMacWindow(), h, v);
            // A threshold and not an exact match, so the softened edges of letters count too.
            // White pixels do not, as their green and blue are 255.
            count += p.r > 160 && p.g < 100 && p.b < 100;
        }
    return count;
}

TEST_F(ExternalMonitors, StampsLieOnTheMonitorsOrTheImagesEdge)
{
    getMyExternalVideoPref()->doRotationMode = 3; // the portrait stays upright: 720 x 1080 in the middle
    TExternalVideoWindowServer& server = Server(2);
    TExternalVideoWindow* window = server.GetWindow(1);
    // A reference into the shared preferences: what the loop below writes through it applies to
    // the next DisplayImage.
    tMonitorStamp& stamp = getMyExternalVideoPref()->stamps[1];
    // Every stamp slot from 1 to 4 is turned off first, so the text found later can come only from
    // the one turned on again.
    for (int k = 1; k <= 4; ++k)
        getMyExternalVideoPref()->stamps[k].use = 0;
    stamp.use = 1;
    stamp.type = kStampFileName;
    stamp.textStyle.red = 65535;
    stamp.textStyle.size = 24;
    struct Case {
        short relativeToMonitor, rotation;
        int left, top, right, bottom;       // where the text must be
        int notLeft, notTop, notRight, notBottom; // and where it must not
    };
    // Size 24 gives bands 29 thick: the bottom one starts at 1080 - 29 = 1051, and the right one
    // runs from 1886 to 1915. The upright image covers 600 to 600 + 720 = 1320. The side cases
    // split the band at half height, 540, because where the text begins shows which way it reads.
    const Case cases[] = {
        // On the monitor's bottom edge, beside the image (which begins at 600).
        { 1, 3, 0, 1051, 600, 1080, 600, 0, 1920, 1051 },
        // On the image's bottom edge.
        { 0, 3, 600, 1051, 1320, 1080, 0, 0, 600, 1080 },
        // Reading upward along the monitor's right edge: it begins at the bottom.
        { 1, 2, 1886, 540, 1915, 1080, 1886, 0, 1915, 540 },
        // Reading downward along the left edge: it begins at the top.
        { 1, 1, 0, 0, 29, 540, 0, 540, 29, 1080 },
    };
    // White all over, so any red found comes from the stamp.
    GWorldPtr picture = Keep(Solid(1000, 1500, kWhite));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.relativeToMonitor) + "/" + std::to_string(c.rotation));
        stamp.relativeToMonitor = c.relativeToMonitor;
        stamp.rotation = c.rotation;
        // Each call needs a new record because DisplayImage frees it; the picture is the fixture's
        // and can be sent again.
        EXPECT_EQ(server.DisplayImage(Info(picture, "IMG_0042.JPG")), 0);
        EXPECT_GT(RedIn(window, c.left, c.top, c.right, c.bottom), 20);
        EXPECT_EQ(RedIn(window, c.notLeft, c.notTop, c.notRight, c.notBottom), 0);
    }
}

TEST_F(ExternalMonitors, ClearingMovesThePicturesTowardTheFirstMonitor)
{
    // The newest picture enters at monitor 1, so after three images the monitors hold kP[2], kP[1]
    // and kP[0].
    getMyExternalVideoPref()->doShiftImageDirection = 2;
    TExternalVideoWindowServer& server = Server(4);
    for (int i = 0; i < 3; ++i)
        server.DisplayImage(Info(Keep(Solid(300, 200, kP[i])), "name"));
    // A slide show holds monitor 2.
    auto* slideShow = new TView();
    slideShow->SetIdentifier(MakeOSType("ssvw"));
    // The window now owns the view, and the next image removes it, so the test neither deletes it
    // nor uses the pointer later.
    server.GetWindow(2)->AddSubView(slideShow);
    // Marks the monitor as not showing the server's pictures. The server still keeps its picture
    // for that monitor, which is why clearing below moves it as well.
    server.GetWindow(2)->SetShowServerImage(false);
    EXPECT_EQ(server.ClearImage(), 0);
    // Clearing drops kP[2] from monitor 1. The other two pictures each move one monitor down, and
    // monitor 3 is left empty.
    EXPECT_EQ(MiddleOf(server.GetWindow(1)), kP[1]);
    EXPECT_EQ(MiddleOf(server.GetWindow(2)), kP[0]);
    EXPECT_EQ(server.GetWindow(3)->GetDrawOffscreen(), nullptr);
    // The next image takes the monitor back from the slide show.
    server.DisplayImage(Info(Keep(Solid(300, 200, kP[3]))));
    EXPECT_EQ(server.GetWindow(2)->FindSubView(MakeOSType("ssvw")), nullptr);
    EXPECT_TRUE(server.GetWindow(2)->GetShowServerImage());
}

TEST_F(ExternalMonitors, TheTextsComeFromTheSittingTheImageAndThePackage)
{
    // Stands in for the sitting's date, time and folder name, so the expected texts are fixed.
    setSittingFolderStringsSource([](CStr31_AC& date, CStr31_AC& time, CStr255_AC& folder) {
        date = CStr31_AC("12/16/26");
        time = CStr31_AC("10:30 AM");
        folder = CStr255_AC("Sitting 7");
    });
    // The image's folder has another name than the sitting's, so the check on text 4 shows which
    // of the two was used.
    const std::string folder = vorltest::TestRoot() + "/Smith Family";
    std::filesystem::create_directories(folder);
    // Two bytes are enough: the texts need only the file's name and folder, and the picture is
    // passed in separately.
    vorltest::WriteFileBytes(folder + "/IMG_0042.JPG", { 0xFF, 0xD8 });
    TAllFilesHandler handler;
    handler.SetPackageName(CStr255_AC("Gold Package"));
    // The current handler is a global pointer to a local object, so it is set back to null before
    // the test ends.
    setCurrentInputHandler(&handler);
    auto* file = new TFile();
    FSSpec fileSpec {};
    ASSERT_EQ(PathToFSSpec(folder + "/IMG_0042.JPG", &fileSpec), noErr);
    file->Specify(fileSpec);
    TImageFileObject image;
    // The image takes the file from here on; the test does not delete it.
    image.SetFile(file);
    GWorldPtr picture = Keep(Solid(30, 20, kRed));

    // Without a picture there is no record at all, even when the image is known.
    EXPECT_EQ(CreateDisplayImageInfo(nullptr, &image), nullptr);
    const std::unique_ptr<TExternalWindowInfo> info(CreateDisplayImageInfo(picture, &image));
    ASSERT_NE(info, nullptr);
    auto text = [&info](int k) { return CStr255_AC(static_cast<const unsigned char*>(info->text[k])).ToUtf8(); };
    EXPECT_EQ(info->image, picture);
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(text(1), "12/16/26");
    EXPECT_EQ(text(2), "10:30 AM");
    // The extension is kept in the record; hiding it is left to StampedText when the stamp is
    // drawn.
    EXPECT_EQ(text(3), "IMG_0042.JPG");
    EXPECT_EQ(text(4), "Smith Family");
    EXPECT_EQ(text(5), "Gold Package");
    const std::unique_ptr<TExternalWindowInfo> plain(CreateDisplayImageInfo(picture, nullptr));
    // Without an image there is no file to take a folder from, so the sitting's folder name is
    // used instead.
    EXPECT_EQ(CStr255_AC(static_cast<const unsigned char*>(plain->text[4])).ToUtf8(), "Sitting 7");
    setCurrentInputHandler(nullptr);
    setSittingFolderStringsSource(nullptr);
}

} // namespace
