// The slide show's panel of the preferences window, its configuration
// dialog of the expert mode and the dialog's stamp editor, used as the
// operator uses them: clicks and popup choices on the windows' surfaces.

#include "dropview/TSlideShowPrefs.h"

#include "app/ViewClassRegistration.h"

#include "system/SysBeep.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "prefs/PanelTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using paneltest::IsUsable;
using paneltest::kCancel;
using paneltest::kOK;
using paneltest::ModalScript;
using vorltest::PreferencePanelWindow;

// Identifiers of the configuration dialog and the stamp editor, compared with what the modal
// scripts saw posed.
constexpr IDType kDialog = MakeOSType("sscf");
constexpr IDType kStampEditor = MakeOSType("vmst");

// The live record, not a copy: tests fill it before opening the window and read it again after
// closing.
tSlideShowPrefStruct& Prefs()
{
    return *getMySlideShowPrefs();
}

// A snapshot of the whole record as raw bytes, so that a comparison also covers fields a test does
// not name, the reserved ones included.
std::vector<unsigned char> RecordBytes()
{
    const auto* b = reinterpret_cast<const unsigned char*>(&Prefs());
    return std::vector<unsigned char>(b, b + sizeof(tSlideShowPrefStruct));
}

// A four-character identifier from its text ("use1").
IDType Id(const char* id)
{
    // Goes through unsigned char so that a character above 127 is not sign-extended over its
    // neighbours.
    const auto c = [id](int i) { return IDType(static_cast<unsigned char>(id[i])); };
    // The first character lands in the highest byte: "use1" gives 0x75736531. The text needs four
    // characters, so shorter names carry spaces, as in "ok  " or "top ".
    return IDType(c(0) << 24 | c(1) << 16 | c(2) << 8 | c(3));
}

TView* Find(const TView* root, const char* id)
{
    return root->FindSubView(Id(id));
}

// The title of a check box or button.
std::string TitleOf(const TView* root, const char* id)
{
    // Stays empty when the control is missing or has no title, so a comparison with an expected
    // title fails.
    CStr255_AC text;
    if (auto* control = dynamic_cast<TTitledControl*>(Find(root, id)))
        control->GetText(text);
    return text.ToUtf8();
}

// The operator clicks a control on its window's surface; fails when the
// control could not be reached (hidden, dimmed, covered).
void Click(const TView* root, const char* id)
{
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on
    // with its next line.
    TView* control = Find(root, id);
    ASSERT_NE(control, nullptr) << id;
    std::string why;
    EXPECT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
}

// Picks a popup item by its number, counted from 1, and reports why when it cannot be reached.
void Choose(const TView* root, const char* id, short item)
{
    auto* popup = dynamic_cast<TPopup*>(Find(root, id));
    ASSERT_NE(popup, nullptr) << id;
    std::string why;
    EXPECT_TRUE(vorltest::ChoosePopupItem(popup, item, &why)) << id << ": " << why;
}

void Type(const TView* root, const char* id, const QString& text)
{
    auto* edit = dynamic_cast<TEditText*>(Find(root, id));
    ASSERT_NE(edit, nullptr) << id;
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(line, nullptr) << id;
    // insert() replaces the selection, so selecting the whole text first makes the new text the
    // field's entire content. Without it "300" would be added to the number already there.
    line->selectAll();
    line->insert(text);
}

// Gives -1 when there is no such popup, which cannot be mistaken for an item number.
short ItemIn(const TView* root, const char* id)
{
    auto* popup = dynamic_cast<TPopup*>(Find(root, id));
    return popup ? popup->GetCurrentItem() : -1;
}

// Serves check boxes and radio buttons alike. A control that is missing, or is neither of the two,
// reads as off.
bool IsOn(const TView* root, const char* id)
{
    if (auto* box = dynamic_cast<TCheckBox*>(Find(root, id)))
        return box->IsOn();
    auto* radio = dynamic_cast<TRadio*>(Find(root, id));
    return radio && radio->IsOn();
}

// Gives -1 for a missing number field, a value that no test here expects.
long ValueIn(const TView* root, const char* id)
{
    auto* number = dynamic_cast<TNumberText*>(Find(root, id));
    return number ? number->GetValue() : -1;
}

// Tells whether anything was painted in the area: one pixel that is not white is enough. The mask
// drops the alpha byte, and pixels outside the image are passed over.
bool IsDrawn(const QImage& surface, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (surface.valid(x, y) && (surface.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

// The record and the row locks outlive a single test, so SetUp puts both back to a known state
// each time.
class SlideShowPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        // Needed because a test below locks the slide show's row and leaves it locked.
        paneltest::UnlockAllRows();
        setMySlideShowPrefToFactoryDefaults(&Prefs());
    }

    // The preferences window on the slide show's row, on screen.
    static std::unique_ptr<PreferencePanelWindow> Open()
    {
        // The controls take their values from the record as the panel opens, so a test has to fill
        // Prefs() before this call.
        auto w = std::make_unique<PreferencePanelWindow>(kPrefConstantSlideShow);
        w->Window()->Show(true, true);
        return w;
    }
};

// ---- The panel ------------------------------------------------------------------------------------

TEST_F(SlideShowPanelTest, RowOpensThePanelShowingTheRecord)
{
    const short row = getItemNumberFromConstant(kPrefConstantSlideShow);
    // The number is used as a grid row below, and rows count from 1.
    ASSERT_GT(row, 0);
    Prefs().showSlideControlWindow = 1;
    Prefs().autoStartSlideShow = 1;
    Prefs().autoStartSeconds = 45;
    Prefs().imageSize = 2;
    Prefs().enableExpertMode = 1;
    Prefs().showCKImagePreview = 1;
    auto w = Open();
    EXPECT_EQ(w->List()->GetText(GridCell { row, 1 }).ToUtf8(), "Slide Show Prefs");
    ASSERT_NE(dynamic_cast<TSlideShowPrefs*>(w->Panel()), nullptr);
    const TView* panel = w->Panel();
    // The delay was not set here: the factory's 240 ticks, at 60 to the second, are 4 seconds and
    // so item 4.
    EXPECT_EQ(ItemIn(panel, "dlay"), 4);
    EXPECT_TRUE(IsOn(panel, "shsl"));
    EXPECT_FALSE(IsOn(panel, "ssma"));
    EXPECT_TRUE(IsOn(panel, "ausl"));
    EXPECT_EQ(ValueIn(panel, "ssid"), 45);
    // Sizes are stored from 0 and popup items count from 1, so size 2 shows as item 3.
    EXPECT_EQ(ItemIn(panel, "size"), 3);
    EXPECT_TRUE(IsOn(panel, "rad2"));
    EXPECT_FALSE(IsOn(panel, "rad1"));
    EXPECT_TRUE(IsOn(panel, "ckpr"));
    EXPECT_TRUE(IsUsable(Find(panel, "conf")));
}

TEST_F(SlideShowPanelTest, DelayAndImageSizeAsShownAndAsStoredOnClosing)
{
    // The delay item is delay / 60 held to 1 to 30, and closing stores item * 60. So 250 / 60
    // gives item 4 and 240 is stored, and 32767 / 60 gives 546, which is held to 30 and stored as
    // 1800.
    const struct {
        SInt16 delay, imageSize;
        short delayItem, sizeItem;
        SInt16 storedDelay, storedSize;
    } cases[] = {
        { 250, 0, 4, 1, 240, 0 },   // whole seconds below; full size stays
        { 240, 1, 4, 2, 240, 1 },   //
        { 60, 2, 1, 3, 60, 2 },     //
        { 1799, 5, 29, 1, 1740, 0 }, // no such size: full size
        { 30, -1, 1, 1, 60, 0 },    // under a second: the first item
        { 32767, 1, 30, 2, 1800, 1 }, // beyond the list: the last item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        Prefs().delay = c.delay;
        Prefs().imageSize = c.imageSize;
        auto w = Open();
        EXPECT_EQ(ItemIn(w->Panel(), "dlay"), c.delayItem);
        EXPECT_EQ(ItemIn(w->Panel(), "size"), c.sizeItem);
        // Closing writes back what the popups show, so a value off the list is changed even though
        // the operator touched nothing.
        w->Close();
        EXPECT_EQ(Prefs().delay, c.storedDelay);
        EXPECT_EQ(Prefs().imageSize, c.storedSize);
    }
}

TEST_F(SlideShowPanelTest, ControlsReachTheRecordWhenThePanelCloses)
{
    // These two belong to the configuration dialog. They are set away from the factory values so
    // that a panel which overwrote them on closing would be noticed.
    Prefs().stamps[2].use = 1;
    Prefs().rows = 3;
    auto w = Open();
    const TView* panel = w->Panel();
    // The factory settings leave these switches off, so one click each must end as 1 in the
    // record.
    Click(panel, "shsl");
    Click(panel, "ssma");
    Click(panel, "ausl");
    Type(panel, "ssid", "300");
    // Item 10 stands for 10 seconds and is stored as 600 ticks; size item 1 is stored as 0.
    Choose(panel, "dlay", 10);
    Choose(panel, "size", 1);
    Click(panel, "ckpr");
    Click(panel, "rad2");
    EXPECT_EQ(Prefs().delay, 240); // not before closing
    w->Close();
    const tSlideShowPrefStruct& p = Prefs();
    EXPECT_EQ(p.delay, 600);
    EXPECT_EQ(p.showSlideControlWindow, 1);
    EXPECT_EQ(p.slideShowOfMarkedImages, 1);
    EXPECT_EQ(p.autoStartSlideShow, 1);
    EXPECT_EQ(p.autoStartSeconds, 300);
    EXPECT_EQ(p.imageSize, 0);
    EXPECT_EQ(p.showCKImagePreview, 1);
    EXPECT_EQ(p.enableExpertMode, 1);
    EXPECT_EQ(p.rows, 3); // the dialog's fields are not the panel's
    EXPECT_EQ(p.stamps[2].use, 1);
}

TEST_F(SlideShowPanelTest, ConfigureIsUsableOnlyInExpertMode)
{
    auto w = Open();
    const TView* panel = w->Panel();
    TView* configure = Find(panel, "conf");
    {
        // Answers the dialog with Cancel and notes each window posed. Its scope ends before the
        // revert checks, which open no dialog.
        ModalScript modal([](TWindow*) { return kCancel; });
        std::string why;
        // A dimmed button cannot be clicked, so this click fails and poses nothing.
        EXPECT_FALSE(vorltest::ClickControl(configure, &why));
        EXPECT_TRUE(modal.posed.empty());
        Click(panel, "rad2");
        // The button follows the radio buttons at once; the record is written only on closing.
        EXPECT_TRUE(IsUsable(configure));
        Click(panel, "conf");
        EXPECT_EQ(modal.posed, (std::vector<IDType> { kDialog }));
        Click(panel, "rad1");
        EXPECT_FALSE(IsUsable(configure));
    }

    // Revert and the factory settings bring the mode back without a click
    // on the panel, and the button follows.
    Click(panel, "rad2");
    // Expert mode alone does not count as a change and leaves Revert dimmed. This second click
    // makes a change that does count, so that Revert can be clicked.
    Click(panel, "shsl");
    Click(w->Window(), "rvrt");
    EXPECT_TRUE(IsOn(panel, "rad1"));
    EXPECT_FALSE(IsUsable(configure));
    // The first window has to go before the record is set, since a closing panel writes its own
    // state into the record.
    w.reset();
    Prefs().enableExpertMode = 1;
    auto expert = Open();
    EXPECT_TRUE(IsUsable(Find(expert->Panel(), "conf")));
    Click(expert->Window(), "fact");
    EXPECT_TRUE(IsOn(expert->Panel(), "rad1"));
    EXPECT_FALSE(IsUsable(Find(expert->Panel(), "conf")));
}

TEST_F(SlideShowPanelTest, OnlyTheShowsTimingSizeAndSwitchesCountAsChangesAndRevertRestoresThem)
{
    struct Case {
        const char* what;
        std::function<void(const TView*)> change;
        bool changed;
    };
    // The cases run on one record, and each window stores its change as it goes. Each case touches
    // a different control, so its change is still a real one when its turn comes.
    const Case cases[] = {
        { "delay", [](const TView* p) { Choose(p, "dlay", 7); }, true },
        { "control window", [](const TView* p) { Click(p, "shsl"); }, true },
        { "marked", [](const TView* p) { Click(p, "ssma"); }, true },
        { "auto start", [](const TView* p) { Click(p, "ausl"); }, true },
        { "still seconds", [](const TView* p) { Type(p, "ssid", "9"); }, true },
        { "size", [](const TView* p) { Choose(p, "size", 3); }, true },
        { "expert mode", [](const TView* p) { Click(p, "rad2"); }, false },
        { "chroma-key previews", [](const TView* p) { Click(p, "ckpr"); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Open();
        // Changes are measured against the state at opening, so what an earlier case stored does
        // not count here.
        EXPECT_FALSE(w->Panel()->IsChanged());
        c.change(w->Panel());
        EXPECT_EQ(w->Panel()->IsChanged(), c.changed);
        // The Revert button must be usable exactly when the panel reports a change.
        EXPECT_EQ(IsUsable(w->FindInWindow<TView>("rvrt")), c.changed);
    }

    setMySlideShowPrefToFactoryDefaults(&Prefs()); // the cases' panels stored their changes
    // Values away from the factory's 240 and 120, so that Revert is seen to bring back the
    // record's values and not the factory settings.
    Prefs().delay = 300;
    Prefs().autoStartSeconds = 20;
    auto w = Open();
    const TView* panel = w->Panel();
    Choose(panel, "dlay", 2);
    Type(panel, "ssid", "99");
    Click(panel, "ausl");
    Choose(panel, "size", 1);
    Click(w->Window(), "rvrt");
    // Item 5 is the record's 300 ticks, which are 5 seconds.
    EXPECT_EQ(ItemIn(panel, "dlay"), 5);
    EXPECT_EQ(ValueIn(panel, "ssid"), 20);
    EXPECT_FALSE(IsOn(panel, "ausl"));
    EXPECT_EQ(ItemIn(panel, "size"), 2);
    EXPECT_FALSE(w->Panel()->IsChanged());
    w->Close();
    // Closing after Revert stores the restored values, not the choices made before it.
    EXPECT_EQ(Prefs().delay, 300);
    EXPECT_EQ(Prefs().autoStartSeconds, 20);
    EXPECT_EQ(Prefs().imageSize, 1);
}

TEST_F(SlideShowPanelTest, FactorySettingsResetTheWholeRecordAtOnce)
{
    tSlideShowPrefStruct& p = Prefs();
    p.delay = 600;
    // Rows, resize modes, stamps and the reserved field have no control on the panel, so a reset
    // of only the visible settings would leave them changed.
    p.rows = 4;
    p.resizeModeForUpsizing = 3;
    p.slideShowOnExternalMonitor = 1;
    p.useHighResImages = 1;
    p.stamps[3].use = 1;
    p.stamps[3].textStyle.size = 30;
    p.enableExpertMode = 1;
    p.reserved[3] = 7;
    // Starts uninitialised, so the byte comparison relies on the function filling the whole
    // record.
    tSlideShowPrefStruct factory;
    setMySlideShowPrefToFactoryDefaults(&factory);
    const std::vector<unsigned char> factoryBytes(reinterpret_cast<const unsigned char*>(&factory),
                                                  reinterpret_cast<const unsigned char*>(&factory) + sizeof factory);

    auto w = Open();
    Click(w->Window(), "fact");
    // Checked before closing: the factory button writes the record at once, unlike the panel's
    // other controls.
    EXPECT_EQ(RecordBytes(), factoryBytes);
    EXPECT_EQ(ItemIn(w->Panel(), "dlay"), 4);
    EXPECT_EQ(ValueIn(w->Panel(), "ssid"), 120);
    EXPECT_EQ(ItemIn(w->Panel(), "size"), 2);
    EXPECT_TRUE(IsOn(w->Panel(), "rad1"));
    w->Close();
    // Closing writes the controls back once more, which must leave the factory bytes as they are.
    EXPECT_EQ(RecordBytes(), factoryBytes);
}

TEST_F(SlideShowPanelTest, LockedRowDisablesTheShowsControls)
{
    // The lock is set before the window opens, so the panel comes up with its controls already
    // disabled.
    SetPreferenceRowLocked(getItemNumberFromConstant(kPrefConstantSlideShow), true);
    auto w = Open();
    // The mode buttons, the chroma-key box and the configure button are not in this list, so the
    // test says nothing about them.
    for (const char* id : { "shsl", "ausl", "ssid", "dlay", "ssma", "size" })
        EXPECT_FALSE(IsUsable(Find(w->Panel(), id))) << id;
    EXPECT_FALSE(IsUsable(w->FindInWindow<TView>("fact")));
    EXPECT_FALSE(IsUsable(w->FindInWindow<TView>("rvrt")));
}

// ---- The configuration dialog ---------------------------------------------------------------------

class ConfigureSlideShowTest : public SlideShowPanelTest {
protected:
    void SetUp() override
    {
        SlideShowPanelTest::SetUp();
        // Lets the tests click the configure button straight after opening, as it is dimmed in
        // normal mode.
        Prefs().enableExpertMode = 1;
    }
};

TEST_F(ConfigureSlideShowTest, DialogShowsTheRecordAndTitlesTheStampsByWhatTheyPrint)
{
    tSlideShowPrefStruct& p = Prefs();
    p.jumpToLastSlide = 1;
    p.rows = 3;
    p.cols = 4;
    p.resizeMode = 1;
    p.resizeModeForUpsizing = 3;
    p.stamps[1].use = 1;
    // Type 0 is no stamp type; the dialog must title this stamp as a file name and repair the
    // record.
    p.stamps[3].type = 0;
    p.stamps[4].type = kStampPackageName;
    p.stamps[5].type = kStampTime;
    p.stamps[5].use = 1;
    auto w = Open();
    std::vector<std::string> titles;
    std::vector<bool> jumpUsable;
    // The script runs inside the Click on "conf" below, while the dialog is up, so its results are
    // gathered in the vectors and compared afterwards.
    ModalScript modal([&](TWindow* dialog) {
        EXPECT_TRUE(IsOn(dialog, "slom"));
        EXPECT_FALSE(IsOn(dialog, "sloe"));
        EXPECT_TRUE(IsOn(dialog, "slas"));
        EXPECT_EQ(ValueIn(dialog, "rows"), 3);
        EXPECT_EQ(ValueIn(dialog, "cols"), 4);
        // The resize modes are stored as the item number itself, without the shift by one that the
        // image size has.
        EXPECT_EQ(ItemIn(dialog, "resi"), 1);
        EXPECT_EQ(ItemIn(dialog, "upsi"), 3);
        EXPECT_TRUE(IsOn(dialog, "use1"));
        EXPECT_FALSE(IsOn(dialog, "use2"));
        EXPECT_TRUE(IsOn(dialog, "use5"));
        for (const char* id : { "use1", "use2", "use3", "use4", "use5" })
            titles.push_back(TitleOf(dialog, id));
        // Jumping to the last slide can be chosen only while the show runs on the main screen:
        // choosing the external monitors dims the box and going back frees it again.
        jumpUsable.push_back(IsUsable(Find(dialog, "slas")));
        Click(dialog, "sloe");
        jumpUsable.push_back(IsUsable(Find(dialog, "slas")));
        Click(dialog, "slom");
        jumpUsable.push_back(IsUsable(Find(dialog, "slas")));
        return kCancel;
    });
    Click(w->Panel(), "conf");
    ASSERT_EQ(modal.posed, (std::vector<IDType> { kDialog }));
    EXPECT_EQ(titles, (std::vector<std::string> { "Stamp File Name", "Stamp Folder Name", "Stamp File Name",
                                                  "Stamp Package Name", "Stamp Time" }));
    EXPECT_EQ(jumpUsable, (std::vector<bool> { true, false, true }));
    // The repair is in the record although the script answered Cancel, so it does not depend on
    // OK.
    EXPECT_EQ(Prefs().stamps[3].type, kStampFileName); // a stamp without a type prints the file name
}

TEST_F(ConfigureSlideShowTest, ConfirmedUnchangedTheDialogKeepsTheRecordButTheRepairedType)
{
    Prefs().stamps[2].type = 0;
    Prefs().rows = 2;
    Prefs().stamps[4].use = 1;
    // Taken with the type still 0, before the dialog has a chance to repair it.
    auto before = RecordBytes();
    auto w = Open();
    vorltest::ModalResponderScope ok(kOK);
    Click(w->Panel(), "conf");
    ASSERT_EQ(ok.Posed().size(), 1u);
    EXPECT_EQ(Prefs().stamps[2].type, kStampFileName);
    // Undoes the one expected change, so the byte comparison shows that OK altered nothing else.
    Prefs().stamps[2].type = 0;
    EXPECT_EQ(RecordBytes(), before);
}

TEST_F(ConfigureSlideShowTest, ExternalMonitorsTurnExpertModeOnAtOnceAndThePanelDecidesOnClosing)
{
    Prefs().enableExpertMode = 0;
    // Starts on, so that the click on its box in the dialog turns it off.
    Prefs().stamps[5].use = 1;
    auto w = Open();
    Click(w->Panel(), "rad2"); // the record still says normal
    ModalScript modal([](TWindow* dialog) {
        // Choosing the external monitors is what makes OK write the expert mode into the record,
        // which still says normal at this point.
        Click(dialog, "sloe");
        Type(dialog, "rows", "2");
        Type(dialog, "cols", "3");
        Choose(dialog, "resi", 1);
        Choose(dialog, "upsi", 3);
        Click(dialog, "use1");
        Click(dialog, "use4");
        Click(dialog, "use5"); // off: not read back
        return kOK;
    });
    Click(w->Panel(), "conf");
    ASSERT_EQ(modal.posed.size(), 1u);
    const tSlideShowPrefStruct& p = Prefs();
    // Read while the panel is still open, so the 1 comes from the dialog and not from the panel's
    // closing.
    EXPECT_EQ(p.enableExpertMode, 1);
    EXPECT_EQ(p.slideShowOnExternalMonitor, 1);
    EXPECT_EQ(p.jumpToLastSlide, 0);
    EXPECT_EQ(p.rows, 2);
    EXPECT_EQ(p.cols, 3);
    EXPECT_EQ(p.resizeMode, 1);
    EXPECT_EQ(p.resizeModeForUpsizing, 3);
    EXPECT_EQ(p.stamps[1].use, 1);
    EXPECT_EQ(p.stamps[2].use, 0);
    EXPECT_EQ(p.stamps[4].use, 1);
    EXPECT_EQ(p.stamps[5].use, 1);

    // The panel has the last word on the mode: back in normal mode it stores 0 on closing, but
    // leaves the dialog's monitor choice alone.
    Click(w->Panel(), "rad1");
    w->Close();
    EXPECT_EQ(Prefs().enableExpertMode, 0);
    EXPECT_EQ(Prefs().slideShowOnExternalMonitor, 1);
}

TEST_F(ConfigureSlideShowTest, CancelledTheDialogChangesNothingOfItsOwn)
{
    Prefs().jumpToLastSlide = 1;
    const auto before = RecordBytes();
    auto w = Open();
    ModalScript modal([](TWindow* dialog) {
        // Has to come before the click on "sloe", which dims this box and would make the click
        // fail.
        Click(dialog, "slas");
        Click(dialog, "sloe");
        Type(dialog, "rows", "5");
        Type(dialog, "cols", "6");
        Choose(dialog, "resi", 1);
        Choose(dialog, "upsi", 1);
        for (const char* id : { "use1", "use2", "use3", "use4", "use5" })
            Click(dialog, id);
        return kCancel;
    });
    Click(w->Panel(), "conf");
    ASSERT_EQ(modal.posed.size(), 1u);
    // The byte comparison covers each field the script touched, and any it might have changed by
    // accident.
    EXPECT_EQ(RecordBytes(), before);
}

// The grid is held to what the screen shows at a useful cell size (on a
// 1920 x 1080 screen 15 rows and 27 columns of at least 64 pixels): OK with
// more beeps and leaves the dialog open; within it, OK stores the grid.
TEST_F(ConfigureSlideShowTest, OkRefusesAGridTheScreenCannotShow)
{
    // A fixed screen size, so the largest accepted grid does not depend on the machine the test
    // runs on.
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080) }; });
    Prefs().rows = 2;
    Prefs().cols = 2;
    auto w = Open();
    struct Case {
        const char* rows;
        const char* cols;
        bool accepted;
    };
    // The refused grids come first, one with too many rows, one with too many columns and one with
    // no rows. The largest accepted grid comes last, since it changes the record.
    for (const Case& c : { Case { "300", "3", false }, Case { "4", "32767", false }, Case { "0", "3", false },
                           Case { "15", "27", true } }) {
        SCOPED_TRACE(std::string(c.rows) + " x " + c.cols);
        const SInt16 rows = Prefs().rows, cols = Prefs().cols;
        // The count runs on from case to case, so it starts afresh here to tell one beep from
        // none.
        ResetSysBeepCount();
        ModalScript modal([&c](TWindow* dialog) {
            Type(dialog, "rows", c.rows);
            Type(dialog, "cols", c.cols);
            Click(dialog, "ok  ");
            return kCancel; // what the dialog answers when OK did not close it
        });
        Click(w->Panel(), "conf");
        ASSERT_EQ(modal.posed.size(), 1u);
        if (c.accepted) {
            EXPECT_EQ(SysBeepCount(), 0);
            EXPECT_EQ(Prefs().rows, 15);
            EXPECT_EQ(Prefs().cols, 27);
        } else {
            EXPECT_EQ(SysBeepCount(), 1);
            EXPECT_EQ(Prefs().rows, rows);
            EXPECT_EQ(Prefs().cols, cols);
        }
    }
    // Puts the Qt screens back for the tests that follow.
    SetDisplayProvider(nullptr);
}

// ---- The stamp editor ------------------------------------------------------------------------------

TEST_F(ConfigureSlideShowTest, StampEditorWritesAtOnceAndTheDialogFollowsIt)
{
    // A reference into the live record, so the checks at the end see what the editor wrote.
    tMonitorStamp& three = Prefs().stamps[3];
    three.type = kStampFolderName;
    three.rotation = 7;
    auto w = Open();
    std::vector<IDType> posed;
    bool useBoxAfter = false;
    std::string titleAfter;
    ModalScript modal([&](TWindow* window) {
        // The script serves both windows. The click on "stp3" poses the editor while the dialog's
        // own call is still running, so the script is entered a second time from within the first.
        if (window->GetIdentifier() == kStampEditor) {
            EXPECT_EQ(ItemIn(window, "stmp"), 4);
            EXPECT_EQ(ItemIn(window, "rota"), 1); // an unknown rotation shows horizontal
            EXPECT_TRUE(IsOn(window, "use ")); // the dialog's box, taken first
            Choose(window, "stmp", 1);
            // The stored rotation is not the item number: item 3 ends as 1 in the record.
            Choose(window, "rota", 3);
            Click(window, "top ");
            Click(window, "jcen");
            return kOK;
        }
        Click(window, "use3");
        Click(window, "stp3");
        // Read after the editor has returned, to show that the open dialog has taken over the new
        // type and the box.
        useBoxAfter = IsOn(window, "use3");
        titleAfter = TitleOf(window, "use3");
        return kCancel;
    });
    Click(w->Panel(), "conf");
    EXPECT_EQ(modal.posed, (std::vector<IDType> { kDialog, kStampEditor }));
    EXPECT_TRUE(useBoxAfter);
    EXPECT_EQ(titleAfter, "Stamp Date");
    // The dialog was cancelled; the stamp keeps what its editor wrote.
    EXPECT_EQ(three.type, kStampDate);
    EXPECT_EQ(three.rotation, 1);
    EXPECT_EQ(three.alignToTop, 1);
    EXPECT_EQ(three.use, 1);
    EXPECT_EQ(three.textStyle.justification, 1);
}

TEST_F(ConfigureSlideShowTest, CancelledStampEditorKeepsTheStampButTakesTheDialogsBox)
{
    // Not the factory size, so an editor that reset the stamp's text style on Cancel would be
    // noticed.
    Prefs().stamps[5].textStyle.size = 24;
    tMonitorStamp before = Prefs().stamps[5];
    auto w = Open();
    ModalScript modal([&](TWindow* window) {
        if (window->GetIdentifier() == kStampEditor) {
            Choose(window, "stmp", 2);
            Choose(window, "rota", 2);
            return kCancel;
        }
        // Turned on in the dialog only, and the dialog itself is cancelled later.
        Click(window, "use5");
        Click(window, "stp5");
        return kCancel;
    });
    Click(w->Panel(), "conf");
    ASSERT_EQ(modal.posed.size(), 2u);
    // Opening the editor first puts the dialog's box into the stamp, and neither Cancel takes that
    // back. It is the one difference allowed in the comparison.
    before.use = 1;
    EXPECT_EQ(std::memcmp(&Prefs().stamps[5], &before, sizeof before), 0);
}

// ---- On screen -------------------------------------------------------------------------------------

TEST_F(ConfigureSlideShowTest, OnScreenThePanelInExpertModeAndTheDialogOverIt)
{
    Prefs().delay = 600;
    Prefs().autoStartSlideShow = 1;
    Prefs().stamps[1].type = kStampDate;
    Prefs().stamps[4].type = kStampPackageName;
    Prefs().stamps[5].type = kStampTime;
    auto w = Open();
    // Brings the surface up to date before it is grabbed, as the checks below look at its pixels.
    w->Window()->UpdateWindow();
    const QImage panel = w->Window()->GetSurface()->grab().toImage();
    EXPECT_TRUE(panel.save(QString::fromStdString(vorltest::TestRoot() + "/slide-show-panel.png")));
    // Gives the Qt widget behind a control, or null when the control is missing or is not a native
    // one.
    const auto widgetOf = [](const TView* root, const char* id) -> QWidget* {
        auto* control = dynamic_cast<TNativeControl*>(Find(root, id));
        return control ? control->GetWidget() : nullptr;
    };
    QWidget* expert = widgetOf(w->Panel(), "rad2");
    auto* delay = qobject_cast<QComboBox*>(widgetOf(w->Panel(), "dlay"));
    ASSERT_NE(expert, nullptr);
    ASSERT_NE(delay, nullptr);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(expert)->isChecked());
    // 600 ticks at 60 to the second, read as the operator sees it in the popup.
    EXPECT_EQ(delay->currentText().toStdString(), "10 seconds");
    for (QWidget* shown : { expert, static_cast<QWidget*>(delay), widgetOf(w->Panel(), "conf"), widgetOf(w->Panel(), "ausl") }) {
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(IsDrawn(panel, shown->geometry()));
    }

    std::vector<std::string> titles;
    int drawnBoxes = 0;
    ModalScript modal([&](TWindow* dialog) {
        dialog->UpdateWindow();
        const QImage image = dialog->GetSurface()->grab().toImage();
        image.save(QString::fromStdString(vorltest::TestRoot() + "/slide-show-configuration.png"));
        for (const char* id : { "use1", "use2", "use3", "use4", "use5" }) {
            // A box without a button widget is skipped, which leaves the titles and the count
            // short and fails the checks after the dialog.
            auto* button = qobject_cast<QAbstractButton*>(widgetOf(dialog, id));
            if (!button)
                continue;
            // The text comes from the Qt button itself, so this checks the title on screen and not
            // only the one the framework holds.
            titles.push_back(button->text().toStdString());
            // Adds 1 for a box that is both visible and painted, and 0 otherwise.
            drawnBoxes += button->isVisible() && IsDrawn(image, button->geometry());
        }
        return kCancel;
    });
    Click(w->Panel(), "conf");
    // Stamps 2 and 3 were not set here and show the titles of their factory types.
    EXPECT_EQ(titles, (std::vector<std::string> { "Stamp Date", "Stamp Folder Name", "Stamp File Name",
                                                  "Stamp Package Name", "Stamp Time" }));
    EXPECT_EQ(drawnBoxes, 5);
}

} // namespace
