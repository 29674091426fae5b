// The external video monitors' panel of the preferences window and its
// stamp editor, used as the operator uses them.

#include "dropview/TExternalVideoPrefs.h"

#include "layout/TNewFontStyleSettingsView.h"

#include "app/ViewClassRegistration.h"

#include "framework/Controls.h"
#include "framework/Window.h"

#include "prefs/PanelTestSupport.h"
#include "support/ColorPickerResponder.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include "graphics/Fonts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace {

using paneltest::IsUsable;
using paneltest::ItemOf;
using paneltest::kCancel;
using paneltest::kOK;
using paneltest::ModalScript;
using paneltest::TextOf;
using vorltest::PreferencePanelWindow;

// The number handed to PreferencePanelWindow to choose the panel. The cast in
// RowOpensThePanelShowingTheRecord is what ties it to TExternalVideoPrefs.
constexpr short kExternalVideoConstant = 19;

// Gives access to the live record, not a copy. A value written here before a PreferencePanelWindow
// is built becomes part of what the panel opens with, and a read after Close() sees what the panel
// stored.
tExternalVideoPrefStruct& Prefs()
{
    return *getMyExternalVideoPref();
}

// A control of the panel by its identifier's text.
TView* Control(const PreferencePanelWindow& w, const char* id)
{
    // Going through unsigned char keeps a character above 0x7F from being sign-extended, which
    // would set the higher bytes once the four are ORed together. "useA" becomes 0x75736541. The
    // text must have at least four characters, as no length is checked.
    const auto c = [id](int i) { return IDType(static_cast<unsigned char>(id[i])); };
    return w.Panel()->FindSubView(IDType(c(0) << 24 | c(1) << 16 | c(2) << 8 | c(3)));
}

// A click at the middle of a view, through the window's mouse handling.
void ClickAtMiddle(TWindow* window, TView* view)
{
    // The frame is already in window coordinates, so its midpoint can go straight to
    // HandleMouseDown. The second point stays at (2, 2) whatever view is hit.
    const CLongRect_AC r = view->GetFrameInWindow();
    window->HandleMouseDown(CLongPoint_AC((r.left + r.right) / 2, (r.top + r.bottom) / 2), nullptr, CPoint_AC(2, 2),
                            kSingleClick);
}

// The operator clicks a button or box of a window, or chooses a popup's
// item (from 1), through the control's widget.
void Press(TWindow* window, const char (&id)[5])
{
    // The cast gives null both for an id that is not in the window and for a view that is no
    // native control. ASSERT_NE then leaves only this helper, so the calling test records the
    // failure and runs on.
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(MakeOSType(id)));
    ASSERT_NE(control, nullptr) << id;
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << id;
    // click() acts as a user's click does: it toggles a check box, emits the signals before it
    // returns, and does nothing on a disabled button. A test must therefore know the box's state
    // before pressing it.
    button->click();
}

// Items count from 1 as in TPopup, while the combo box counts from 0, so item 4 selects index 3.
void Choose(TWindow* window, const char (&id)[5], short item)
{
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType(id)));
    ASSERT_NE(popup, nullptr) << id;
    auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
    ASSERT_NE(combo, nullptr) << id;
    combo->setCurrentIndex(item - 1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // it is emitted by hand. The index is set first so that a handler reading the combo box finds
    // the new choice.
    emit combo->activated(item - 1);
}

// Returns -1 when there is no such popup, which cannot be mistaken for an item number, so a
// comparison with an expected item fails instead of crashing.
short ItemIn(TWindow* window, const char (&id)[5])
{
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType(id)));
    return popup ? popup->GetCurrentItem() : -1;
}

// False means off, but also that the id is absent or belongs to something other than a check box.
// Only a true result shows that the box exists.
bool IsOnIn(TWindow* window, const char (&id)[5])
{
    auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType(id)));
    return box && box->IsOn();
}

bool IsRadioOnIn(TWindow* window, const char (&id)[5])
{
    auto* radio = dynamic_cast<TRadio*>(window->FindSubView(MakeOSType(id)));
    return radio && radio->IsOn();
}

bool IsShownIn(TWindow* window, const char (&id)[5])
{
    TView* view = window->FindSubView(MakeOSType(id));
    return view && view->IsShown();
}

// Opens and redraws the window before reading, so that the pixel reflects the view's present state
// and not an earlier drawing. Window coordinates are used directly as image coordinates.
QRgb PixelAtMiddle(TWindow* window, TView* view)
{
    window->Open();
    window->ForceRedraw();
    window->UpdateWindow();
    const CLongRect_AC r = view->GetFrameInWindow();
    return window->GetSurfaceImage().pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The record outlives each test, so SetUp rebuilds it from scratch. Tests then alter single fields
// through Prefs() and open the panel afterwards, since the panel takes its opening values from the
// record.
class ExternalVideoPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        paneltest::UnlockAllRows();
        // The factory settings leave label 0 and the stamps' hideExtension as they were, so
        // without clearing the record first, values from an earlier test would remain in them.
        std::memset(static_cast<void*>(&Prefs()), 0, sizeof(tExternalVideoPrefStruct));
        setMyExternalVideoPrefToFactoryDefaults(&Prefs());
    }
};

TEST_F(ExternalVideoPanelTest, RowOpensThePanelShowingTheRecord)
{
    Prefs().stamps[3].use = 1;
    // The literal is split because a \x escape takes in every hex digit that follows, and the F of
    // "Front" is one. The six bytes are the length byte and five letters.
    std::memcpy(Prefs().labels[4], "\x05" "Front", 6);
    PreferencePanelWindow w(kExternalVideoConstant);
    ASSERT_NE(dynamic_cast<TExternalVideoPrefs*>(w.Panel()), nullptr);
    EXPECT_EQ(ItemOf(w, "rota"), 1); // clockwise
    EXPECT_EQ(ItemOf(w, "mode"), 1);
    EXPECT_TRUE(w.Find<TCheckBox>("useA")->IsOn());
    EXPECT_TRUE(w.Find<TCheckBox>("useB")->IsOn());
    EXPECT_FALSE(w.Find<TCheckBox>("prex")->IsOn());
    EXPECT_TRUE(w.Find<TCheckBox>("use3")->IsOn());
    EXPECT_FALSE(w.Find<TCheckBox>("use1")->IsOn());
    EXPECT_EQ(TextOf(w.Panel(), "use1"), "Stamp File Name");
    EXPECT_EQ(TextOf(w.Panel(), "use2"), "Stamp Folder Name");
    EXPECT_EQ(TextOf(w.Panel(), "lab1"), "Set MonitorA");
    EXPECT_EQ(TextOf(w.Panel(), "lab4"), "Front");
    EXPECT_EQ(TextOf(w.Panel(), "lab5"), "Set MonitorE");
}

TEST_F(ExternalVideoPanelTest, RotationModeItemsAndTheirStoredValues)
{
    // Stored 2 shows as item 1 and stored 1 as item 2. Every other value tried, 0 and 7 included,
    // falls to item 3, so the numbers do not run parallel to the items.
    const struct {
        SInt16 stored;
        short item;
    } shown[] = { { 2, 1 }, { 1, 2 }, { 3, 3 }, { 0, 3 }, { 7, 3 } };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.stored);
        Prefs().doRotationMode = c.stored;
        PreferencePanelWindow w(kExternalVideoConstant);
        EXPECT_EQ(ItemOf(w, "rota"), c.item);
    }
    const SInt16 stored[] = { 2, 1, 3 };
    for (short item = 1; item <= 3; ++item) {
        SCOPED_TRACE(item);
        // Starting from 3 makes items 1 and 2 real changes, so finding 2 and 1 in the record after
        // Close() proves that the choice was written back.
        Prefs().doRotationMode = 3;
        PreferencePanelWindow w(kExternalVideoConstant);
        w.ChooseItem("rota", item);
        w.Close();
        EXPECT_EQ(Prefs().doRotationMode, stored[item - 1]);
    }
}

TEST_F(ExternalVideoPanelTest, OutOfRangeStampTypeAndShiftDirectionAreRepaired)
{
    Prefs().stamps[2].type = 0;
    Prefs().doShiftImageDirection = 7;
    PreferencePanelWindow w(kExternalVideoConstant);
    // The type is repaired in the record as the panel opens, before any Close(). It becomes 3, the
    // file name, even though the factory type of stamp 2 is 4. The shift direction is looked up in
    // the record only after closing.
    EXPECT_EQ(Prefs().stamps[2].type, 3);
    EXPECT_EQ(TextOf(w.Panel(), "use2"), "Stamp File Name");
    EXPECT_EQ(ItemOf(w, "mode"), 1);
    w.Close();
    EXPECT_EQ(Prefs().doShiftImageDirection, 1);
}

TEST_F(ExternalVideoPanelTest, SwitchingMonitorsOffAndLockingDisableTheirControls)
{
    PreferencePanelWindow w(kExternalVideoConstant);
    const char* const monitorControls[] = { "clsA", "cls1", "cls2" };
    for (const char* id : monitorControls)
        EXPECT_TRUE(IsUsable(Control(w, id))) << id;
    // The factory settings have the monitors switched on, so this first click switches them off
    // and the later one switches them on again. The control cls3 has to stay usable throughout, as
    // it does not depend on this box.
    w.Click("useA");
    for (const char* id : monitorControls)
        EXPECT_FALSE(IsUsable(Control(w, id))) << id;
    EXPECT_TRUE(IsUsable(w.Find<TView>("cls3")));
    w.Click("useA");
    for (const char* id : monitorControls)
        EXPECT_TRUE(IsUsable(Control(w, id))) << id;

    // Disabling the whole panel must reach the controls that the monitors' switch leaves alone
    // too, such as cls3 and the labels, and the switch itself.
    w.Panel()->ViewsEnable(false);
    for (const char* id : { "useA", "clsA", "cls1", "cls2", "cls3", "lab1", "lab2", "lab3" })
        EXPECT_FALSE(IsUsable(Control(w, id))) << id;
    w.Panel()->ViewsEnable(true);
    EXPECT_TRUE(IsUsable(w.Find<TView>("lab1")));

    // Off when closed: stored, and shown disabled the next time.
    w.Click("useA");
    w.Close();
    EXPECT_EQ(Prefs().useExternalVideoMonitors, 0);
    PreferencePanelWindow again(kExternalVideoConstant);
    EXPECT_FALSE(IsUsable(again.Find<TView>("cls1")));
}

TEST_F(ExternalVideoPanelTest, OnlySwitchesModesAndFirstNamesCountAsChanges)
{
    struct Case {
        const char* what;
        std::function<void(PreferencePanelWindow&)> change;
        bool changed;
    };
    // Each case gets a panel of its own, so one edit cannot influence the next. The Revert button
    // must follow IsChanged(): it is usable after just those edits that count as changes, which
    // leaves out a stamp's use box and the fourth name.
    const Case cases[] = {
        { "stamp use", [](PreferencePanelWindow& w) { w.Click("use1"); }, false },
        { "fourth name", [](PreferencePanelWindow& w) { w.Type("lab4", "Side"); }, false },
        { "first name", [](PreferencePanelWindow& w) { w.Type("lab1", "Left"); }, true },
        { "third name", [](PreferencePanelWindow& w) { w.Type("lab3", "Back"); }, true },
        { "monitors", [](PreferencePanelWindow& w) { w.Click("useA"); }, true },
        { "orientation", [](PreferencePanelWindow& w) { w.Click("useB"); }, true },
        { "previews", [](PreferencePanelWindow& w) { w.Click("prex"); }, true },
        { "rotation", [](PreferencePanelWindow& w) { w.ChooseItem("rota", 3); }, true },
        { "shift", [](PreferencePanelWindow& w) { w.ChooseItem("mode", 3); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreferencePanelWindow w(kExternalVideoConstant);
        EXPECT_FALSE(w.Panel()->IsChanged());
        c.change(w);
        EXPECT_EQ(w.Panel()->IsChanged(), c.changed);
        EXPECT_EQ(IsUsable(w.FindInWindow<TView>("rvrt")), c.changed);
    }

    // The back colour alone is no change either.
    PreferencePanelWindow w(kExternalVideoConstant);
    vorltest::ColorPickerResponder pick(RGBColor { 65535, 0, 0 });
    ClickAtMiddle(w.Window(), w.Find<TView>("clor"));
    // Without proof that the picker really opened, the unchanged state checked below could simply
    // mean that the click missed the swatch.
    ASSERT_EQ(pick.Pickers().size(), 1u);
    EXPECT_FALSE(w.Panel()->IsChanged());
}

TEST_F(ExternalVideoPanelTest, RevertAndFactorySettings)
{
    std::memcpy(Prefs().labels[1], "\x04Left", 5);
    Prefs().doShiftImageDirection = 3;
    PreferencePanelWindow w(kExternalVideoConstant);
    w.Type("lab1", "Changed");
    w.ChooseItem("mode", 2);
    w.Click("useB");
    // Revert goes back to the values the panel opened with, not to the factory ones: the shift
    // popup returns to 3, where the factory settings would give 1.
    w.Click("rvrt");
    EXPECT_EQ(TextOf(w.Panel(), "lab1"), "Left");
    EXPECT_EQ(ItemOf(w, "mode"), 3);
    EXPECT_TRUE(w.Find<TCheckBox>("useB")->IsOn());

    // The factory settings fill the controls but do not become the new base for Revert, which the
    // next Revert shows by bringing back "Left" and item 3. Pressed again and followed by Close(),
    // they do reach the record.
    w.Click("fact");
    EXPECT_EQ(TextOf(w.Panel(), "lab1"), "Set MonitorA");
    EXPECT_EQ(TextOf(w.Panel(), "lab2"), "Set MonitorB");
    EXPECT_EQ(TextOf(w.Panel(), "lab5"), "Set MonitorE");
    EXPECT_EQ(ItemOf(w, "mode"), 1);

    // Revert after the factory settings: the opening values again.
    w.Click("rvrt");
    EXPECT_EQ(TextOf(w.Panel(), "lab1"), "Left");
    EXPECT_EQ(ItemOf(w, "mode"), 3);
    w.Click("fact");
    w.Close();
    EXPECT_EQ(Prefs().doShiftImageDirection, 1);
    EXPECT_EQ(CStr255_AC(Prefs().labels[1]).ToUtf8(), "Set MonitorA");
}

TEST_F(ExternalVideoPanelTest, BackColourIsPickedOnTheSwatchAndStoredOnClosing)
{
    // A colour channel has 16 bits and the screen shows the upper eight: 0x8000 is drawn as 0x80,
    // or 128.
    Prefs().backColor = RGBColor { 0, 0, 0x8000 };
    PreferencePanelWindow w(kExternalVideoConstant);
    TView* swatch = w.Find<TView>("clor");
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(PixelAtMiddle(w.Window(), swatch), qRgb(0, 0, 128));
    {
        // An empty answer plays the operator cancelling the picker. The block ends this
        // responder's life before the next one is set up to answer with a colour.
        vorltest::ColorPickerResponder cancel(std::nullopt);
        ClickAtMiddle(w.Window(), swatch);
        ASSERT_EQ(cancel.Pickers().size(), 1u);
        EXPECT_EQ(cancel.Pickers()[0].prompt, "Pick color");
        EXPECT_EQ(cancel.Pickers()[0].start.blue, 0x8000);
    }
    EXPECT_EQ(PixelAtMiddle(w.Window(), swatch), qRgb(0, 0, 128));
    {
        vorltest::ColorPickerResponder pick(RGBColor { 0, 65535, 0 });
        ClickAtMiddle(w.Window(), swatch);
    }
    EXPECT_EQ(PixelAtMiddle(w.Window(), swatch), qRgb(0, 255, 0));
    // The swatch already shows green while the record still holds the old colour, so the panel
    // keeps the picked colour to itself until Close().
    EXPECT_EQ(Prefs().backColor.green, 0); // only on closing
    w.Close();
    EXPECT_EQ(Prefs().backColor.red, 0);
    EXPECT_EQ(Prefs().backColor.green, 65535);
    EXPECT_EQ(Prefs().backColor.blue, 0);
}

// ---- The stamp editor -----------------------------------------------------------------

TEST_F(ExternalVideoPanelTest, StampEditorOpensOnItsStampAndShowsHideExtensionForFileNames)
{
    Prefs().stamps[2].rotation = 1;
    Prefs().stamps[2].relativeToMonitor = 1;
    PreferencePanelWindow w(kExternalVideoConstant);
    std::vector<bool> hiexShown;
    // The script must be in place before the button is clicked, because the click poses the editor
    // and the script plays the operator inside it. Its return value is the button that ends the
    // dialog.
    ModalScript modal([&](TWindow* window) {
        EXPECT_EQ(ItemIn(window, "stmp"), 4); // stamp 2: folder name
        // The editor lists the rotations in reverse: the item is 4 minus the stored value, so a
        // stored 1 shows as item 3.
        EXPECT_EQ(ItemIn(window, "rota"), 3);
        EXPECT_TRUE(IsOnIn(window, "rlmo"));
        EXPECT_FALSE(IsOnIn(window, "use "));
        EXPECT_NE(dynamic_cast<TNewFontStyleSettingsView*>(window->FindSubView(MakeOSType("frmt"))), nullptr);
        // Item 3, the file name, is chosen twice so that the extension box is seen to return after
        // having been hidden. For items 1 and 5 it has to be hidden.
        for (short item : { 3, 1, 3, 5 }) {
            Choose(window, "stmp", item);
            hiexShown.push_back(IsShownIn(window, "hiex"));
        }
        return kCancel;
    });
    w.Click("stp2");
    ASSERT_EQ(modal.posed.size(), 1u);
    EXPECT_EQ(modal.posed[0], MakeOSType("vmst"));
    EXPECT_EQ(hiexShown, (std::vector<bool> { true, false, true, false }));
    // The last item chosen was 5, yet the stamp keeps its folder name, because Cancel discards
    // what the script did.
    EXPECT_EQ(Prefs().stamps[2].type, 4);
}

TEST_F(ExternalVideoPanelTest, ConfirmedStampEditorStoresEveryControl)
{
    const struct {
        short rotationItem;
        SInt16 rotation;
    } rotations[] = { { 1, 3 }, { 2, 2 }, { 3, 1 } };
    for (const auto& r : rotations) {
        SCOPED_TRACE(r.rotationItem);
        // The previous round confirmed its editor and so changed the record. hideExtension needs
        // its own reset, as the factory settings do not touch it; left at 1, the press on "hiex"
        // would switch it off.
        setMyExternalVideoPrefToFactoryDefaults(&Prefs());
        Prefs().stamps[4].hideExtension = 0;
        PreferencePanelWindow w(kExternalVideoConstant);
        ModalScript modal([&](TWindow* window) {
            Choose(window, "stmp", 3);
            Press(window, "hiex");
            Press(window, "rlmo"); // off
            Press(window, "top ");
            Press(window, "use ");
            Choose(window, "rota", r.rotationItem);
            Press(window, "jcen");
            Press(window, "Bold");
            Choose(window, "PUSZ", 5); // "18"
            return kOK;
        });
        w.Click("stp4");
        // A reference into the live record, read while the panel is still open: OK in the editor
        // stores the stamp at once, without waiting for the panel's Close(). The font was not
        // touched and keeps its factory value 3.
        const tMonitorStamp& s = Prefs().stamps[4];
        EXPECT_EQ(s.type, 3);
        EXPECT_EQ(s.hideExtension, 1);
        EXPECT_EQ(s.relativeToMonitor, 0);
        EXPECT_EQ(s.alignToTop, 1);
        EXPECT_EQ(s.use, 1);
        EXPECT_EQ(s.rotation, r.rotation);
        EXPECT_EQ(s.textStyle.justification, 1);
        EXPECT_EQ(s.textStyle.face, 1);
        EXPECT_EQ(s.textStyle.size, 18);
        EXPECT_EQ(s.textStyle.font, 3);
        // The panel's box follows the stamp at once, and keeps it when closed.
        EXPECT_TRUE(w.Find<TCheckBox>("use4")->IsOn());
        EXPECT_EQ(TextOf(w.Panel(), "use4"), "Stamp File Name");
        w.Close();
        // Closing writes the panel's own boxes back as well, so a box that had not followed the
        // editor would undo the use flag here.
        EXPECT_EQ(Prefs().stamps[4].use, 1);
    }
}

TEST_F(ExternalVideoPanelTest, CancelledStampEditorKeepsTheStampButTakesThePanelsUseFlag)
{
    Prefs().stamps[2].textStyle.size = 24;
    tMonitorStamp before = Prefs().stamps[2];
    PreferencePanelWindow w(kExternalVideoConstant);
    // The tick exists only in the panel so far. Opening the editor carries it into the stamp, and
    // that survives Cancel, so the copy taken earlier needs use set to 1 before the two are
    // compared byte by byte.
    w.Click("use2"); // on, not yet stored
    ModalScript modal([&](TWindow* window) {
        EXPECT_TRUE(IsOnIn(window, "use "));
        Choose(window, "stmp", 1);
        Press(window, "use ");
        Choose(window, "rota", 2);
        Press(window, "jrgt");
        return kCancel;
    });
    w.Click("stp2");
    before.use = 1;
    EXPECT_EQ(std::memcmp(&Prefs().stamps[2], &before, sizeof before), 0);
    EXPECT_TRUE(w.Find<TCheckBox>("use2")->IsOn());
    EXPECT_EQ(TextOf(w.Panel(), "use2"), "Stamp Folder Name");
}

TEST_F(ExternalVideoPanelTest, OnScreenTheStampBoxesAndTheEditorsSampleShow)
{
    // Together with the factory types of stamps 2 and 3, these two give the four boxes four
    // different titles, so boxes that were mixed up would be noticed.
    Prefs().stamps[1].type = kStampDate;
    Prefs().stamps[4].type = kStampPackageName;
    PreferencePanelWindow w(kExternalVideoConstant);
    w.Window()->Show(true, true);
    w.Window()->UpdateWindow();
    const QImage panel = w.Window()->GetSurface()->grab().toImage();
    EXPECT_TRUE(panel.save(QString::fromStdString(vorltest::TestRoot() + "/external-video-panel.png")));
    const struct {
        const char* id;
        const char* title;
    } boxes[] = { { "use1", "Stamp Date" },
                  { "use2", "Stamp Folder Name" },
                  { "use3", "Stamp File Name" },
                  { "use4", "Stamp Package Name" } };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.id);
        auto* control = dynamic_cast<TNativeControl*>(Control(w, b.id));
        ASSERT_NE(control, nullptr);
        auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text().toStdString(), b.title);
        const QRect geometry = button->geometry();
        bool drawn = false;
        // Stops at the first pixel that is not white, with alpha masked out. The valid() test
        // keeps the scan inside the picture if a button reaches past its edge.
        for (int y = geometry.top(); y <= geometry.bottom() && !drawn; ++y)
            for (int x = geometry.left(); x <= geometry.right() && !drawn; ++x)
                drawn = panel.valid(x, y) && (panel.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_TRUE(drawn);
    }

    // Counted inside the script, while the editor is on screen, and checked after the dialog has
    // ended.
    int redInSample = 0;
    ModalScript modal([&](TWindow* window) {
        {
            vorltest::ColorPickerResponder pick(RGBColor { 65535, 0, 0 });
            ClickAtMiddle(window, window->FindSubView(MakeOSType("clor")));
        }
        window->Show(true, true);
        window->UpdateWindow();
        const QImage editor = window->GetSurface()->grab().toImage();
        editor.save(QString::fromStdString(vorltest::TestRoot() + "/video-monitor-stamp.png"));
        const CLongRect_AC r = window->FindSubView(MakeOSType("smpl"))->GetFrameInWindow();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const QRgb p = editor.pixel(x, y);
                // The comparison adds 0 or 1 for each pixel. The limits are loose enough to count
                // the smoothed edges of red letters, but not black text or a white ground.
                redInSample += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        return kOK;
    });
    w.Click("stp1");
    EXPECT_GT(redInSample, 20);
    EXPECT_EQ(Prefs().stamps[1].textStyle.red, 65535);
}

// ---- The font style view ------------------------------------------------------------------

class FontStyleViewTest : public ExternalVideoPanelTest {
protected:
    void SetUp() override
    {
        // The base class must run first: it creates the application object and registers the view
        // classes before the template window is built.
        ExternalVideoPanelTest::SetUp();
        fWindow.reset(NewTemplateWindow(kVideoMonitorStampWindowID, nullptr));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use fWindow
        // and fView without checking them again.
        ASSERT_NE(fWindow, nullptr);
        fView = dynamic_cast<TNewFontStyleSettingsView*>(fWindow->FindSubView(MakeOSType("frmt")));
        ASSERT_NE(fView, nullptr);
    }
    TPopup* Fonts() const { return dynamic_cast<TPopup*>(fWindow->FindSubView(MakeOSType("PUFN"))); }
    short ItemNamed(const CStr255_AC& name) const
    {
        // The search begins at 4 because the first three items are no named fonts to look up:
        // fonts 0 and 1 show as items 1 and 2, and item 3 is the separator. Returns 0 if no item
        // has the name.
        for (short item = 4; item <= Fonts()->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            Fonts()->GetItemText(item, text);
            if (text == name)
                return item;
        }
        return 0;
    }
    // The reddish pixels of the sample, as the window shows it.
    int RedSamplePixels() const
    {
        fWindow->Open();
        fWindow->UpdateWindow();
        const CLongRect_AC r = fWindow->FindSubView(MakeOSType("smpl"))->GetFrameInWindow();
        const QImage image = fWindow->GetSurface()->grab().toImage();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80)
                    ++n;
            }
        return n;
    }

    std::unique_ptr<TWindow> fWindow;
    // Points into the view tree of fWindow, which owns it, so it must not be used once the window
    // is gone or deleted separately.
    TNewFontStyleSettingsView* fView { nullptr };
};

TEST_F(FontStyleViewTest, StyleIsShownAsItsControlsCanShowIt)
{
    Str255 raw {};
    GetFontName(kFontIDTimes, raw);
    const short timesItem = ItemNamed(CStr255_AC(raw));
    ASSERT_GT(timesItem, 3);
    // The order of the rows matters. Font 30000 has no item, so the popup stays where the row
    // before left it, first on Times and then on item 2, while GetStyleInfo() still returns 30000.
    const struct {
        SInt16 font;
        short item;
    } fonts[] = { { 0, 1 }, { 1, 2 }, { kFontIDTimes, timesItem }, { 30000, timesItem }, { 1, 2 }, { 30000, 2 } };
    for (const auto& c : fonts) {
        SCOPED_TRACE(c.font);
        fView->SetStyleInfo(tTextInfo { 0, 0, 0, 12, c.font, 0, 0 });
        EXPECT_EQ(Fonts()->GetCurrentItem(), c.item);
        EXPECT_EQ(fView->GetStyleInfo().font, c.font);
    }

    // A size the popup does not list, and a justification of no button.
    fView->SetStyleInfo(tTextInfo { 0, 0, 0, 13, 0, 5, 2 });
    // An unlisted size leaves the size popup on item 1, and the number field carries the real
    // value, 13.
    EXPECT_EQ(ItemIn(fWindow.get(), "PUSZ"), 1);
    EXPECT_EQ(dynamic_cast<TNumberText*>(fWindow->FindSubView(MakeOSType("Size")))->GetValue(), 13);
    EXPECT_TRUE(IsRadioOnIn(fWindow.get(), "jrgt"));
    // Face 5 is 1 for bold plus 4 for underline. Pressing both boxes below takes those bits away
    // again and leaves 0.
    EXPECT_TRUE(IsOnIn(fWindow.get(), "Bold"));
    EXPECT_TRUE(IsOnIn(fWindow.get(), "Ulin"));
    EXPECT_EQ(fView->GetStyleInfo().size, 13);
    EXPECT_EQ(fView->GetStyleInfo().justification, 2);
    EXPECT_EQ(fView->GetStyleInfo().face, 5);

    Choose(fWindow.get(), "PUSZ", 4); // "14"
    Press(fWindow.get(), "jlft");
    Press(fWindow.get(), "Bold");
    Press(fWindow.get(), "Ulin"); // the last face off: plain
    Choose(fWindow.get(), "PUFN", timesItem);
    tTextInfo edited = fView->GetStyleInfo();
    EXPECT_EQ(edited.size, 14);
    EXPECT_EQ(edited.justification, 0);
    EXPECT_EQ(edited.face, 0);
    EXPECT_EQ(edited.font, kFontIDTimes);

    // The separator stands for no font.
    Choose(fWindow.get(), "PUFN", 3);
    EXPECT_EQ(fView->GetStyleInfo().font, -1);
}

TEST_F(FontStyleViewTest, ColourIsPickedOnTheSwatchAndShownInTheSample)
{
    fView->SetStyleInfo(tTextInfo { 0, 0, 0, 36, 0, 0, 0 });
    TView* swatch = fWindow->FindSubView(MakeOSType("clor"));
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(PixelAtMiddle(fWindow.get(), swatch), qRgb(0, 0, 0));
    // A count of zero before the colour is picked shows that the red pixels counted at the end
    // come from the pick.
    EXPECT_EQ(RedSamplePixels(), 0);
    {
        vorltest::ColorPickerResponder cancel(std::nullopt);
        ClickAtMiddle(fWindow.get(), swatch);
        ASSERT_EQ(cancel.Pickers().size(), 1u);
        EXPECT_EQ(cancel.Pickers()[0].prompt, "Pick color");
        EXPECT_EQ(cancel.Pickers()[0].where.h, 100);
        EXPECT_EQ(cancel.Pickers()[0].where.v, 100);
    }
    EXPECT_EQ(fView->GetStyleInfo().red, 0);
    {
        vorltest::ColorPickerResponder pick(RGBColor { 65535, 0, 0 });
        ClickAtMiddle(fWindow.get(), swatch);
    }
    EXPECT_EQ(fView->GetStyleInfo().red, 65535);
    EXPECT_EQ(PixelAtMiddle(fWindow.get(), swatch), qRgb(255, 0, 0));
    EXPECT_GT(RedSamplePixels(), 20);
}

} // namespace
