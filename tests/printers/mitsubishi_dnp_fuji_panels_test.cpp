// The Mitsubishi, DNP and Fuji printer-settings panels in the preferences window, driven
// through their controls as the operator uses them.

#include "printers/media/PrinterPanelControls.h"
#include "printers/settings/DNPPrinterPanel.h"
#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/FujiPrinterPanel.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterPanel.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/PrinterPanelRules.h"

#include "app/ViewClassRegistration.h"
#include "prefs/PanelControls.h"
#include "prefs/PanelTestSupport.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"

#include <QComboBox>
#include <QImage>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using vorltest::PreferencePanelWindow;

namespace {

// The order follows the 'prtr' popup, whose items count from 1: item 1 shows the first record and
// item 4 the DS620. These are globals that outlive a test, so SetUp resets each one through this
// table.
tDNPPrinterSettings* const kDNPRecords[] = {
    &gDNPDS40Settings,  &gDNPDS80Settings,  &gDNPDSRX1Settings,
    &gDNPDS620Settings, &gDNPDS820Settings, &gDNPQW410Settings,
};

// Compares raw storage, so a field that no control shows still counts. Both sides must have been
// filled completely, either by the factory setter or by copying a whole record.
bool SameBytes(const tDNPPrinterSettings& a, const tDNPPrinterSettings& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The ten floats of a colour block, in record order.
std::vector<float> Floats(const myCocoaImageColorAdjustInfo& info)
{
    // The vector needs its ten elements before the copy, since memcpy writes into existing
    // storage. The block must begin with ten contiguous floats: saturation lands at index 0,
    // exposure at 8 and hue at 9.
    std::vector<float> values(10);
    std::memcpy(values.data(), &info, 10 * sizeof(float));
    return values;
}

// Shared ground for the panel tests. The panels edit global settings records, so a test prepares a
// record, opens a window on the panel, works its controls by four-character id and then reads the
// record back. An edit is looked for in its record once the printer has been switched, the factory
// button clicked or the window closed.
class MakerPanelsIII : public ::testing::Test {
protected:
    // Brings the DNP and Fuji records to factory values, which the tests take as their starting
    // point. A record changed by an earlier test in the same process would otherwise show through.
    // A test that needs other values writes them after this has run.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        paneltest::UnlockAllRows();
        for (tDNPPrinterSettings* record : kDNPRecords)
            setMyDNPPrinterPrefToFactoryDefaults(record);
        initializePictrography3000SettingToFactory(&gCurPictrography3000ColorAdjSettings);
        initializePictrography4000SettingToFactory(&gCurPictrography4000ColorAdjSettings);
        initializeFujiNC600SettingToFactory(&gCurFujiNC600ColorAdjSettings);
        initializePictrography3500SettingToFactory(&gCurPictrography3500ColorAdjSettings);
    }
    // Runs even when a test stops at a failed ASSERT, so neither the accessor nor the group lock
    // set by the locking test can reach the next one.
    void TearDown() override
    {
        SetFujiSettingsUnlockedAccessor(nullptr);
        paneltest::UnlockAllRows();
    }

    // The array reference accepts exactly four characters plus the terminator, so a short id such
    // as "red " has to keep its trailing space. The fallback -9999 lies outside every range these
    // tests expect, so it cannot pass for a real value.
    static long ControlValue(const PreferencePanelWindow& w, const char (&id)[5])
    {
        return GetPanelValue(w.Panel(), MakeOSType(id), -9999);
    }
    static short Item(const PreferencePanelWindow& w, const char (&id)[5])
    {
        return GetPanelPopupItem(w.Panel(), MakeOSType(id), -1);
    }
    // The echo texts share the id 'valu', so the search starts from the control's own superview
    // and not from the panel. A missing control gives "?", which matches no expected number.
    static std::string EchoOf(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* control = w.Find<TView>(id);
        return control ? paneltest::TextOf(control->GetSuperView(), "valu") : std::string("?");
    }

    // Reads the number held by the edit field itself. An absent field, or a control of another
    // type under that id, gives -9999 and so fails the comparison.
    static long FieldValue(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* field = w.Find<TNumberText>(id);
        return field ? field->GetValue() : -9999;
    }
    // A click on the upper (v 5) or lower (v 15) arrow.
    static void ClickArrow(const PreferencePanelWindow& w, const char (&id)[5], SInt32 v)
    {
        auto* arrows = w.Find<TArrowsControl>(id);
        // A failed ASSERT leaves this helper but not the test that called it, and it compiles only
        // because the helper returns void. It also keeps the null pointer from being used below.
        ASSERT_NE(arrows, nullptr) << id;
        CLongPoint_AC where(8, v);
        arrows->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    }
    // Null when the window shows some other panel, so callers check the result before using it.
    static TFujiPrinterPrefs* FujiPanel(const PreferencePanelWindow& w)
    {
        return dynamic_cast<TFujiPrinterPrefs*>(w.Panel());
    }

    // Googletest builds a new fixture object for each test, so every test gets its own application
    // object. As a member it exists before SetUp and lasts until after TearDown.
    TApplication app;
};

// ---- DNP ------------------------------------------------------------------------------------

TEST_F(MakerPanelsIII, DNPStartsOnTheDS40WithTheColourControlsLimitsAndValues)
{
    // The record is filled before the window is built because the panel loads its controls from it
    // on opening. A stored 1.25 must appear as 125 and -0.3 as -30.
    gDNPDS40Settings.cocoaColor.saturation = 1.25f;
    gDNPDS40Settings.cocoaColor.exposure = -0.3f;
    gDNPDS40Settings.resolution = 2;
    gDNPDS40Settings.lamination = 2;
    PreferencePanelWindow w(kPrefConstantDNP);
    auto* panel = dynamic_cast<TDNPPrinterPrefs*>(w.Panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetModel(), 1);
    EXPECT_FALSE(panel->IsChanged());

    struct Limits {
        const char id[5];
        long minimum, maximum;
    };
    // The limits are in the controls' whole-number units, hundredths of the stored floats: 70 to
    // 130 stands for 0.70 to 1.30, and -50 to 50 for -0.50 to 0.50.
    for (const Limits& row : { Limits { "satu", 70, 130 }, Limits { "red ", 70, 130 }, Limits { "gree", 70, 130 },
                               Limits { "blue", 70, 130 }, Limits { "gamm", 70, 130 }, Limits { "brig", -10, 10 },
                               Limits { "hue ", -10, 10 }, Limits { "cont", 90, 110 }, Limits { "expo", -50, 50 },
                               Limits { "shrp", 0, 100 } }) {
        auto* control = w.Find<TRangeControl>(row.id);
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_EQ(control->GetMinimum(), row.minimum) << row.id;
        EXPECT_EQ(control->GetMaximum(), row.maximum) << row.id;
    }
    EXPECT_EQ(ControlValue(w, "satu"), 125);
    EXPECT_EQ(EchoOf(w, "satu"), "125");
    EXPECT_EQ(ControlValue(w, "expo"), -30);
    EXPECT_EQ(EchoOf(w, "expo"), "-30");
    EXPECT_EQ(Item(w, "reso"), 2);
    EXPECT_EQ(Item(w, "lami"), 2);
    EXPECT_EQ(Item(w, "shar"), 1);

    // A dragged control echoes its value and stores a hundredth of it.
    w.Drag("satu", 75);
    EXPECT_EQ(EchoOf(w, "satu"), "75");
    w.Drag("hue ", -4);
    EXPECT_EQ(EchoOf(w, "hue "), "-4");
    w.ChooseItem("shar", 3);
    w.ChooseItem("reso", 1);
    // Closing makes the panel store what its controls hold, so the record is read after this
    // point.
    w.Close();
    const std::vector<float> floats = Floats(gDNPDS40Settings.cocoaColor);
    EXPECT_FLOAT_EQ(floats[0], 0.75f);
    EXPECT_FLOAT_EQ(floats[9], -0.04f);
    // Exposure was not touched, so this checks the round trip: -0.3 was loaded as -30 and has to
    // come back as -0.3.
    EXPECT_FLOAT_EQ(floats[8], -0.3f);
    // The unary plus hands the macro a copy of the value. EXPECT_EQ takes its arguments by
    // reference, and a reference cannot bind to a field of a packed record.
    EXPECT_EQ(+gDNPDS40Settings.sharpness, 3);
    EXPECT_EQ(+gDNPDS40Settings.resolution, 1);
    EXPECT_EQ(+gDNPDS40Settings.lamination, 2);
}

// Choosing another model stores the controls into the outgoing model's record and then loads the
// incoming one. The test edits two models in turn and checks that neither edit shows up in the
// other, then that a reset stays with the model on screen.
TEST_F(MakerPanelsIII, DNPModelsKeepTheirEditsAndTheFactoryButtonResetsOnlyTheShownModel)
{
    gDNPDS620Settings.cocoaColor.contrast = 1.05f;
    gDNPDS620Settings.lamination = 2;
    gDNPDS620Settings.sharpness = 9;
    PreferencePanelWindow w(kPrefConstantDNP);
    auto* panel = dynamic_cast<TDNPPrinterPrefs*>(w.Panel());
    ASSERT_NE(panel, nullptr);
    // These two edits belong to the DS40, the model shown on opening. They must survive the visit
    // to the DS620 below.
    w.Drag("cont", 95);
    w.ChooseItem("shar", 2);

    // DS40 -> DS620 -> DS40: each model shows its own record.
    w.ChooseItem("prtr", 4);
    EXPECT_EQ(panel->GetModel(), 4);
    EXPECT_EQ(ControlValue(w, "cont"), 105);
    EXPECT_EQ(EchoOf(w, "cont"), "105");
    EXPECT_EQ(Item(w, "shar"), 9);
    EXPECT_EQ(Item(w, "lami"), 2);
    // Made while the DS620 is shown: the DS40 must still read 100 for gamma afterwards, and the
    // DS620's record must hold 1.2.
    w.Drag("gamm", 120);
    w.ChooseItem("prtr", 1);
    EXPECT_EQ(ControlValue(w, "cont"), 95);
    EXPECT_EQ(Item(w, "shar"), 2);
    EXPECT_EQ(ControlValue(w, "gamm"), 100);
    const float ds620Gamma = gDNPDS620Settings.cocoaColor.gamma;
    EXPECT_EQ(+gDNPDS620Settings.sharpness, 9);
    EXPECT_FLOAT_EQ(ds620Gamma, 1.2f);

    // The factory button: only the DS40, the model shown.
    const tDNPPrinterSettings ds620 = gDNPDS620Settings;
    w.Click("fact");
    EXPECT_EQ(ControlValue(w, "cont"), 100);
    EXPECT_EQ(Item(w, "shar"), 1);
    EXPECT_EQ(EchoOf(w, "cont"), "100");
    w.Close();
    // The comparison is exact, which works because 0 and 1 have exact float forms and come back
    // unchanged from control values of 0 and 100.
    EXPECT_EQ(Floats(gDNPDS40Settings.cocoaColor),
              (std::vector<float> { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 }));
    EXPECT_EQ(+gDNPDS40Settings.sharpness, 1);
    EXPECT_EQ(+gDNPDS40Settings.resolution, 1);
    EXPECT_EQ(+gDNPDS40Settings.lamination, 1);
    EXPECT_TRUE(SameBytes(gDNPDS620Settings, ds620));
    // These four were never chosen, so they must still equal a freshly made factory record. The
    // DS620 is left out because it was edited and is compared with its snapshot instead.
    for (tDNPPrinterSettings* other : { &gDNPDS80Settings, &gDNPDSRX1Settings, &gDNPDS820Settings, &gDNPQW410Settings }) {
        tDNPPrinterSettings factory;
        setMyDNPPrinterPrefToFactoryDefaults(&factory);
        EXPECT_TRUE(SameBytes(*other, factory));
    }
}

// Checks the drawn window and not just the values: each colour control needs a visible native
// widget whose frame lies inside the rendered surface, so a control laid out beyond the window's
// edge fails.
TEST_F(MakerPanelsIII, DNPOnScreenShowsThePopupsAndTheTenControls)
{
    PreferencePanelWindow w(kPrefConstantDNP);
    TWindow* window = w.Window();
    window->Open();
    // The drawing has to be brought up to date before the surface image is taken, or the image
    // could lack the controls.
    window->Update();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    for (IDType id : kCoreImageColorControlIDs) {
        auto* control = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(id));
        ASSERT_NE(control, nullptr);
        const CLongRect_AC frame = control->GetFrameInWindow();
        ASSERT_NE(control->GetWidget(), nullptr);
        EXPECT_TRUE(control->GetWidget()->isVisible());
        EXPECT_TRUE(surface.rect().contains(QRect(frame.left, frame.top, int(frame.Width()), int(frame.Height()))));
    }
    // Keeps a picture for looking at by eye. The test also fails if the image cannot be written.
    EXPECT_TRUE(window->GetSurface()->grab().toImage().save(
        QString::fromStdString(vorltest::TestRoot() + "/dnp-panel.png")));
}

// ---- Fuji -----------------------------------------------------------------------------------

// 'prtr' items: 1 Pictrography 3000, 2 Pictrography 4000, 3 NC600, 4 Pictrography 3500.
TEST_F(MakerPanelsIII, FujiStartsOnThe3000AndEachPrinterBringsItsOwnSubView)
{
    PreferencePanelWindow w(kPrefConstantFuji);
    TFujiPrinterPrefs* panel = FujiPanel(w);
    ASSERT_NE(panel, nullptr);
    // The printer type is a separate number from the popup item: items 1, 2, 3 and 4 give types
    // 12, 13, 19 and 20.
    EXPECT_EQ(panel->GetPrinterType(), 12);
    ASSERT_NE(panel->GetModelView(), nullptr);
    EXPECT_EQ(panel->GetModelView()->GetFrame().TopLeft(), CLongPoint_AC(0, 0));
    for (IDType id : { MakeOSType("num1"), MakeOSType("num2"), MakeOSType("num3") })
        EXPECT_EQ(GetPanelValue(panel, id, -1), 100);
    for (IDType id : { MakeOSType("num4"), MakeOSType("num5"), MakeOSType("num6") })
        EXPECT_EQ(GetPanelValue(panel, id, -1), 256);
    EXPECT_EQ(FieldValue(w, "num9"), 1);
    EXPECT_TRUE(GetPanelCheckBox(panel, MakeOSType("uses"), false));
    EXPECT_FALSE(PanelHasControl(panel, MakeOSType("num0")));
    EXPECT_FALSE(panel->IsChanged());

    // Written while the 3000 is on screen. The NC600's record is read when that printer is chosen,
    // so the third item must show -3 and a ticked 'imap'.
    gCurFujiNC600ColorAdjSettings.values[11].curVal = -3;
    gCurFujiNC600ColorAdjSettings.imapSwitch = 1;
    // One row per choice: the popup item, the type it must yield, which optional controls its
    // sub-view has, and the value expected in 'num1'.
    struct Printer {
        short item, type;
        bool hasHighlights, hasRecord11, hasSwitches;
        long num1;
    };
    // Taken with one sub-view in place. Each change removes one and adds one, so the count must
    // stay the same; a sub-view left behind would raise it.
    const long subViewsOfThePanel = panel->CountSubViews();
    // The panel opens on item 1, so that item comes last: each row is then a real change of
    // printer, and the last one shows that the 3000's sub-view can be built again.
    for (const Printer& row : { Printer { 2, 13, false, false, false, 0 }, Printer { 3, 19, false, true, true, 0 },
                                Printer { 4, 20, false, false, false, 0 }, Printer { 1, 12, true, false, false, 100 } }) {
        // The old sub-view is marked: the new one may well be made at the
        // address the old one was freed from.
        const IDType gone = MakeOSType("gone");
        ASSERT_NE(panel->GetModelView(), nullptr);
        panel->GetModelView()->SetIdentifier(gone);
        w.ChooseItem("prtr", row.item);
        EXPECT_EQ(panel->GetPrinterType(), row.type);
        ASSERT_NE(panel->GetModelView(), nullptr);
        EXPECT_NE(panel->GetModelView()->GetIdentifier(), gone) << row.type;
        EXPECT_EQ(panel->CountSubViews(), subViewsOfThePanel) << "the old sub-view goes";
        EXPECT_EQ(PanelHasControl(panel, MakeOSType("num4")), row.hasHighlights) << row.type;
        EXPECT_EQ(PanelHasControl(panel, MakeOSType("num0")), row.hasRecord11) << row.type;
        EXPECT_EQ(PanelHasControl(panel, MakeOSType("imap")), row.hasSwitches) << row.type;
        EXPECT_EQ(FieldValue(w, "num1"), row.num1) << row.type;
        // Loading a printer's record also sets what later edits are compared with, so there is
        // nothing to revert directly after a change.
        EXPECT_FALSE(paneltest::IsUsable(w.FindInWindow<TButton>("rvrt"))) << row.type;
        if (row.hasRecord11) {
            EXPECT_EQ(FieldValue(w, "num0"), -3);
            EXPECT_TRUE(GetPanelCheckBox(panel, MakeOSType("imap"), false));
        }
    }
    // The NC600's -3 was on screen in between. An all-zero entry here shows that it was not
    // carried into the record of a printer without that field.
    EXPECT_EQ(gCurPictrography3000ColorAdjSettings.values[11], myValueRec {}) << "the 3000 has no record 11";
}

TEST_F(MakerPanelsIII, FujiPrintersKeepTheirEditsAndOnlyThe3000StoresItsHighlights)
{
    {
        // The inner block destroys the window before the final checks, so they see what the panel
        // left in the globals.
        PreferencePanelWindow w(kPrefConstantFuji);
        TFujiPrinterPrefs* panel = FujiPanel(w);
        ASSERT_NE(panel, nullptr);
        w.Type("num1", "120");
        // The upper arrow adds one, taking 'num4' from 256 to 257. The lower arrow on the next
        // line subtracts one, taking 'num8' to -1.
        ClickArrow(w, "arr4", 5);
        ClickArrow(w, "arr8", 15);
        EXPECT_EQ(FieldValue(w, "num4"), 257);
        EXPECT_TRUE(panel->IsChanged());

        // 3000 -> 4000 -> 3000: each shows its own record.
        w.ChooseItem("prtr", 2);
        // The record is already up to date here with the window still open, because changing the
        // printer stores the outgoing one. Field 'num1' maps to values[0], 'num4' to values[3] and
        // 'num8' to values[7].
        EXPECT_EQ(+gCurPictrography3000ColorAdjSettings.values[0].curVal, 120);
        EXPECT_EQ(+gCurPictrography3000ColorAdjSettings.values[3].curVal, 257);
        EXPECT_EQ(+gCurPictrography3000ColorAdjSettings.values[7].curVal, -1);
        w.Type("num1", "5");
        ClickArrow(w, "arr9", 5);
        w.Click("uses");
        w.ChooseItem("prtr", 1);
        EXPECT_EQ(FieldValue(w, "num1"), 120);
        EXPECT_EQ(FieldValue(w, "num4"), 257);
        EXPECT_EQ(FieldValue(w, "num8"), -1);
        // The last edit to the 3000, made on its second visit: 256 becomes 255 and is stored by
        // the change on the next line.
        ClickArrow(w, "arr5", 15);
        w.ChooseItem("prtr", 2);
        EXPECT_EQ(FieldValue(w, "num1"), 5);
        // The 4000 now shows its edited values, yet counts as unchanged: the comparison starts
        // afresh from the record each time a printer is chosen.
        EXPECT_FALSE(panel->IsChanged());
        w.Close();
    }
    const myFujiColorAdjustInfo& pg3000 = gCurPictrography3000ColorAdjSettings;
    EXPECT_EQ(+pg3000.values[4].curVal, 255);
    EXPECT_EQ(pg3000.values[0], (myValueRec { 120, 50, 150 })) << "only the current value is edited";
    const myFujiColorAdjustInfo& pg4000 = gCurPictrography4000ColorAdjSettings;
    EXPECT_EQ(+pg4000.values[0].curVal, 5);
    // Field 'num9' does not follow the numbering of 'num1' to 'num8': it is stored in values[10],
    // here raised from 1 to 2.
    EXPECT_EQ(+pg4000.values[10].curVal, 2);
    EXPECT_EQ(pg4000.useSettings, 0);
    // The 4000 has no fields for entries 3 to 5. They must remain zero although the 3000 showed
    // values such as 257 there just before.
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(pg4000.values[i], myValueRec {}) << i;
}

TEST_F(MakerPanelsIII, FujiNC600ComparesItsSwitchesAndItsFactoryButtonResetsRecord11)
{
    // The limits are zeroed as well as the value being changed, so the check after the factory
    // click proves that the reset rewrites all three numbers, giving 0, -7 and 7.
    gCurFujiNC600ColorAdjSettings.values[11] = myValueRec { 4, 0, 0 };
    gCurFujiNC600ColorAdjSettings.noisSwitch = 1;
    // The panel opens on the 3000 and stores it on leaving. The comparison at the end therefore
    // also shows that loading and storing without an edit gives back the same bytes.
    const myFujiColorAdjustInfo pg3000 = gCurPictrography3000ColorAdjSettings;
    PreferencePanelWindow w(kPrefConstantFuji);
    TFujiPrinterPrefs* panel = FujiPanel(w);
    ASSERT_NE(panel, nullptr);
    w.ChooseItem("prtr", 3);
    EXPECT_FALSE(panel->IsChanged());
    w.Click("imap");
    EXPECT_TRUE(panel->IsChanged());
    EXPECT_TRUE(paneltest::IsUsable(w.FindInWindow<TButton>("rvrt")));
    // Revert goes back to the values loaded when the printer was chosen, so the box is cleared and
    // the panel counts as unchanged again.
    w.Click("rvrt");
    // The last argument is the opposite of the expected result, so simply getting it handed back
    // would fail the check.
    EXPECT_FALSE(GetPanelCheckBox(panel, MakeOSType("imap"), true));
    EXPECT_FALSE(panel->IsChanged());

    w.Click("fact");
    // Read before the window closes: the factory button writes the record at once and reloads the
    // controls from it.
    EXPECT_EQ(gCurFujiNC600ColorAdjSettings.values[11], (myValueRec { 0, -7, 7 }));
    EXPECT_EQ(FieldValue(w, "num0"), 0);
    EXPECT_FALSE(GetPanelCheckBox(panel, MakeOSType("nois"), true));
    w.Close();
    EXPECT_EQ(+gCurFujiNC600ColorAdjSettings.noisSwitch, 0);
    EXPECT_EQ(+gCurFujiNC600ColorAdjSettings.printerType, 19);
    EXPECT_EQ(std::memcmp(&gCurPictrography3000ColorAdjSettings, &pg3000, sizeof pg3000), 0)
        << "the factory button touches only the printer chosen";
}

TEST_F(MakerPanelsIII, FujiPrinterChangeFollowsTheGroupLockUnlessTheSettingsAreUnlocked)
{
    const IDType controls[] = { MakeOSType("arr1"), MakeOSType("arr9"), MakeOSType("arr0"),
                                MakeOSType("uses"), MakeOSType("nois"), MakeOSType("imap") };
    // The controls are unusable in just one of these cases, when the group is locked and the
    // settings are not unlocked. Unlocked settings override the group lock, and an open group
    // needs no override.
    const struct {
        bool groupLocked, settingsUnlocked, usable;
    } cases[] = { { true, false, false }, { true, true, true }, { false, false, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "group locked " << c.groupLocked << ", settings unlocked "
                                        << c.settingsUnlocked);
        SetPreferenceGroupLocked(kPrefConstantFuji, c.groupLocked);
        // The plus turns the captureless lambda into a plain function pointer, which gives both
        // arms of the conditional a common type. Each pass sets the accessor again, so nothing is
        // carried over from the case before.
        SetFujiSettingsUnlockedAccessor(c.settingsUnlocked ? +[] { return true; } : nullptr);
        PreferencePanelWindow w(kPrefConstantFuji);
        ASSERT_NE(FujiPanel(w), nullptr);
        // The change of printer builds a new sub-view, so the checks below are on controls made
        // after the panel opened. They have to receive the lock state too.
        w.ChooseItem("prtr", 3);
        for (IDType id : controls)
            EXPECT_EQ(paneltest::IsUsable(FujiPanel(w)->FindSubView(id)), c.usable) << OSTypeToText(id);
        if (!c.usable) {
            EXPECT_FALSE(paneltest::IsUsable(w.FindInWindow<TButton>("fact")));
        }
    }
}

TEST_F(MakerPanelsIII, FujiOnScreenShowsTheChosenPrintersControls)
{
    PreferencePanelWindow w(kPrefConstantFuji);
    TWindow* window = w.Window();
    window->Open();
    // Chosen after the window has opened, so the NC600's widgets are made inside a live window and
    // must become visible there without reopening it.
    w.ChooseItem("prtr", 3);
    window->Update();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    for (IDType id : { MakeOSType("prtr"), MakeOSType("num1"), MakeOSType("num0"), MakeOSType("imap") }) {
        auto* control = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(id));
        ASSERT_NE(control, nullptr) << OSTypeToText(id);
        ASSERT_NE(control->GetWidget(), nullptr);
        EXPECT_TRUE(control->GetWidget()->isVisible()) << OSTypeToText(id);
        const CLongRect_AC frame = control->GetFrameInWindow();
        EXPECT_TRUE(surface.rect().contains(QRect(frame.left, frame.top, int(frame.Width()), int(frame.Height()))));
    }
    EXPECT_TRUE(window->GetSurface()->grab().toImage().save(
        QString::fromStdString(vorltest::TestRoot() + "/fuji-panel.png")));
}

} // namespace

// ---- Mitsubishi -----------------------------------------------------------------------------

// 'prtr' items are the model indexes: 1 9550, 2 3020DAU, 3 3020, 4 9000, 5 8000, 6 9800,
// 7 3800, 8 CP-D70DW, 9 CP-K60DW, 10 CP-D80D, 11 CP-D90D.
class MitsubishiPanel : public MakerPanelsIII {
protected:
    void SetUp() override
    {
        // Googletest calls only this override, so the base setup has to be called by hand. Without
        // it the Qt application, the registered view classes and the unlocked rows would be
        // missing.
        MakerPanelsIII::SetUp();
        // The same index from 1 to 11 picks the record and tells the setter which model's defaults
        // to write, as these differ between models.
        for (short model = 1; model <= 11; ++model)
            setMyMitsubishiPrinterPrefToFactoryDefaults(getMyMitsubishiPrinterPrefs(model), model);
    }

    static TView* Sub(const PreferencePanelWindow& w, const char (&id)[5])
    {
        return w.Panel()->FindSubView(MakeOSType(id));
    }
    // Searches within one sub-panel. Ids such as 'shrp' and 'coef' occur in several sub-panels
    // that exist at the same time, so a search of the whole panel could find a hidden one.
    static TPopup* PopupIn(TView* scope, const char (&id)[5])
    {
        return scope ? dynamic_cast<TPopup*>(scope->FindSubView(MakeOSType(id))) : nullptr;
    }
    // The operator chooses `item` of a popup of a sub-panel.
    static void ChooseIn(TView* scope, const char (&id)[5], short item)
    {
        TPopup* popup = PopupIn(scope, id);
        ASSERT_NE(popup, nullptr) << id;
        auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
        ASSERT_NE(combo, nullptr) << id;
        // Popup items count from 1 and combo box indexes from 0, so item 4 is index 3. Setting the
        // index from code does not emit activated, the signal for a user's choice, so it is sent
        // by hand, after the index so that its receiver finds the new choice in place.
        combo->setCurrentIndex(item - 1);
        emit combo->activated(item - 1);
    }
    // The scope is used without a null check, so the sub-panel must have been found first.
    static bool Dimmed(TView* scope, const char (&id)[5])
    {
        auto* control = dynamic_cast<TControl*>(scope->FindSubView(MakeOSType(id)));
        return control && control->IsDimmed();
    }
    static CLongPoint_AC Where(const PreferencePanelWindow& w, const char (&id)[5])
    {
        return Sub(w, id)->GetFrame().TopLeft();
    }
    static std::string Label(TView* scope)
    {
        return paneltest::TextOf(scope, "str1");
    }
};

TEST_F(MitsubishiPanel, StartsOnThe9550AndDimsTheCoefficientUnlessSharpnessIsCustom)
{
    PreferencePanelWindow w(kPrefConstantMitsubishi);
    auto* panel = dynamic_cast<TMitsubishiPrinterPrefs*>(w.Panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetModel(), 1);
    EXPECT_FALSE(panel->IsChanged());
    EXPECT_EQ(Where(w, "9000"), CLongPoint_AC(9, 27));
    // The unused sub-panels stay in the panel and are parked at a vertical position of 400 instead
    // of being removed, which is why FindSubView still finds them.
    for (IDType id : { MakeOSType("8000"), MakeOSType("3020"), MakeOSType("3dau"), MakeOSType("3800"), MakeOSType("70DW") })
        EXPECT_EQ(w.Panel()->FindSubView(id)->GetFrame().TopLeft(), CLongPoint_AC(0, 400));
    EXPECT_EQ(Where(w, "coad"), CLongPoint_AC(9, 175));
    // 'coad' and 'view' share one place, and the one not in use sits 400 lower: 175 + 400 = 575.
    EXPECT_EQ(Where(w, "view"), CLongPoint_AC(9, 575));
    TView* s9000 = Sub(w, "9000");
    EXPECT_EQ(PopupIn(s9000, "shrp")->GetValue(), 5);
    EXPECT_EQ(PopupIn(s9000, "lam1")->GetMenuID(), 1067);
    EXPECT_EQ(PopupIn(s9000, "prm1")->GetMenuID(), 1047);
    EXPECT_TRUE(Dimmed(s9000, "coef"));
    EXPECT_TRUE(Dimmed(s9000, "offs"));

    // On the 8000 a sharpness of item 4 undims them, another item dims them again.
    w.ChooseItem("prtr", 5);
    TView* s8000 = Sub(w, "8000");
    EXPECT_EQ(Where(w, "8000"), CLongPoint_AC(9, 27));
    // The controls must react as soon as the popup changes, without a change of model or a reload.
    ChooseIn(s8000, "shrp", 4);
    EXPECT_FALSE(Dimmed(s8000, "coef"));
    EXPECT_FALSE(Dimmed(s8000, "offs"));
    ChooseIn(s8000, "shrp", 2);
    EXPECT_TRUE(Dimmed(s8000, "coef"));

    // 'adga' off disables the colour fields' cluster, on enables it again.
    TView* red = w.Panel()->FindSubView(MakeOSType("num1"));
    EXPECT_TRUE(red->IsEnabledInWindow());
    w.Click("adga");
    EXPECT_FALSE(red->IsEnabledInWindow());
    w.Click("adga");
    EXPECT_TRUE(red->IsEnabledInWindow());
    w.Close();
    // The 8000 was the model shown at closing, and its last sharpness choice, item 2, is stored
    // under the item's own number.
    EXPECT_EQ(+gMitsubishiSettings.sharpness, 2);
}

TEST_F(MitsubishiPanel, EachModelBringsItsSubPanelLabelsAndMenus)
{
    struct Row {
        short model;
        const char sub[5];
        const char* label; // "" where the sub-panel has no 'str1'
        short densMenu, prm0Menu, lam1Menu; // 0: not checked
        bool colourControls;
    };
    PreferencePanelWindow w(kPrefConstantMitsubishi);
    // Models sharing a sub-panel follow one another, so labels and menus must be replaced and not
    // just set once: 'lam1' goes from 1096 on model 9 back to 1067 on model 8, and the label from
    // "Gamma:" to "Density:".
    for (const Row& row : { Row { 6, "9000", "Gamma:", 1080, 1079, 1067, false },
                            Row { 4, "9000", "Density:", 1201, 1046, 1067, false },
                            Row { 9, "70DW", "", 0, 0, 1096, false },
                            Row { 8, "70DW", "", 0, 0, 1067, false },
                            Row { 10, "70DW", "", 0, 0, 1067, true },
                            Row { 11, "70DW", "", 0, 0, 1067, true },
                            Row { 2, "3dau", "", 0, 0, 0, false },
                            Row { 7, "3800", "", 0, 0, 0, false },
                            Row { 5, "8000", "Density:", 1201, 0, 0, false } }) {
        w.ChooseItem("prtr", row.model);
        SCOPED_TRACE(row.model);
        TView* sub = Sub(w, row.sub);
        EXPECT_EQ(sub->GetFrame().TopLeft(), CLongPoint_AC(9, 27));
        if (*row.label) {
            EXPECT_EQ(Label(sub), row.label);
        }
        if (row.densMenu) {
            EXPECT_EQ(PopupIn(sub, "dens")->GetMenuID(), row.densMenu);
        }
        if (row.prm0Menu) {
            EXPECT_EQ(PopupIn(sub, "prm0")->GetMenuID(), row.prm0Menu);
        }
        if (row.lam1Menu) {
            EXPECT_EQ(PopupIn(sub, "lam1")->GetMenuID(), row.lam1Menu);
        }
        // The colour controls and 'coad' exclude each other: whichever the model uses is at 175,
        // while the other is moved down to 575.
        EXPECT_EQ(Where(w, "view"), row.colourControls ? CLongPoint_AC(9, 175) : CLongPoint_AC(9, 575));
        EXPECT_EQ(Where(w, "coad"), row.colourControls ? CLongPoint_AC(9, 575) : CLongPoint_AC(9, 175));
        if (row.model == 6) {
            EXPECT_EQ(PopupIn(sub, "prm1")->GetMenuID(), 1086);
        }
    }
    // The 3020DAU stores its mirror switch and its popups.
    w.ChooseItem("prtr", 2);
    w.Click("mirr");
    ChooseIn(Sub(w, "3dau"), "gam0", 3);
    w.Close();
    EXPECT_EQ(+gMitsubishi3020DAUSettings.mirror, 1);
    EXPECT_EQ(+gMitsubishi3020DAUSettings.gamma, 3);
}

TEST_F(MitsubishiPanel, EditsLandInTheShownModelsRecordAndTheModelsKeepThem)
{
    // Copied before the window opens, so it shows whether merely displaying the 8000 changes its
    // record.
    const tMitsubishiSettings model5 = gMitsubishiSettings;
    PreferencePanelWindow w(kPrefConstantMitsubishi);
    ChooseIn(Sub(w, "9000"), "coef", 3);
    ChooseIn(Sub(w, "9000"), "lam1", 1);

    // 1 -> 5 -> 1 keeps model 1's edits.
    w.ChooseItem("prtr", 5);
    // The coefficient is stored as one less than its popup item, so item 3 becomes 2 and is shown
    // as item 3 again on return. The lamination is stored as the item number itself.
    EXPECT_EQ(+gMitsubishi9550Settings.coefficient, 2);
    EXPECT_EQ(+gMitsubishi9550Settings.lamination, 1);
    w.ChooseItem("prtr", 1);
    EXPECT_EQ(PopupIn(Sub(w, "9000"), "coef")->GetValue(), 3);
    EXPECT_EQ(PopupIn(Sub(w, "9000"), "lam1")->GetValue(), 1);
    // Its fields up to the colour block (hidden on the 8000) are as they were.
    EXPECT_EQ(std::memcmp(&gMitsubishiSettings, &model5, offsetof(tMitsubishiSettings, cocoaColor)), 0);

    // 'num8' raised on the 9000 reaches its copies and no other record.
    const tMitsubishiSettings model1 = gMitsubishi9550Settings;
    w.ChooseItem("prtr", 4);
    ClickArrow(w, "arr8", 5);
    EXPECT_EQ(FieldValue(w, "num8"), 2);
    // Leaving the 9000 stores its 2 copies. The CP-D80D must then show its own 1 in the same
    // field.
    w.ChooseItem("prtr", 10);
    EXPECT_EQ(+gMitsubishi9000Settings.copies, 2);
    EXPECT_EQ(std::memcmp(&gMitsubishi9550Settings, &model1, sizeof model1), 0);
    EXPECT_EQ(FieldValue(w, "num8"), 1);

    // A colour control at 75 on the CP-D80D stores 0.75.
    w.Drag("satu", 75);
    EXPECT_EQ(EchoOf(w, "satu"), "75");
    w.Close();
    EXPECT_FLOAT_EQ(+gMitsubishiCPD80DSettings.cocoaColor.saturation, 0.75f);
    EXPECT_EQ(+gMitsubishiCPD80DSettings.copies, 1);
}

TEST_F(MitsubishiPanel, ColourMatchingButtonOpensTheColorSyncGroup)
{
    PreferencePanelWindow w(kPrefConstantMitsubishi);
    TView* s9000 = Sub(w, "9000");
    ChooseIn(s9000, "prm0", 2);
    // The 'sett' button belongs to the first item of 'prm0': item 2 hides it and item 1 brings it
    // back, which the click below needs.
    EXPECT_FALSE(s9000->FindSubView(MakeOSType("sett"))->IsShown());
    ChooseIn(s9000, "prm0", 1);
    EXPECT_TRUE(s9000->FindSubView(MakeOSType("sett"))->IsShown());

    w.Click("sett");
    EXPECT_EQ(gLastSelectedPreference, getItemNumberFromConstant(kPrefConstantColorSync));
    EXPECT_NE(dynamic_cast<TMitsubishiPrinterPrefs*>(w.Panel()), nullptr); // not before the loop's turn
    // The click records the new selection at once but only posts the change of panel, so the
    // button's own panel outlives its click. Running the posted commands replaces the panel, after
    // which s9000 must no longer be used.
    gApplication->RunPostedCommands();
    EXPECT_EQ(dynamic_cast<TMitsubishiPrinterPrefs*>(w.Panel()), nullptr);
    EXPECT_EQ(+gMitsubishi9550Settings.printParam0, 1); // stored when the panel went
}

TEST_F(MitsubishiPanel, FactoryButtonResetsTheChosenModel)
{
    gMitsubishi9000Settings.printParam1 = 2;
    gMitsubishiCPD80DSettings.cocoaColor.contrast = 1.3f;
    PreferencePanelWindow w(kPrefConstantMitsubishi);
    w.ChooseItem("prtr", 4);
    w.Click("fact");
    // The 2 set before opening is already gone from the record while the window is still open. The
    // CP-D80D is reset in the same way next, its contrast going from 1.3 to 1, shown as 100.
    EXPECT_EQ(+gMitsubishi9000Settings.printParam1, 0);
    w.ChooseItem("prtr", 10);
    w.Click("fact");
    EXPECT_EQ(ControlValue(w, "cont"), 100);
    w.Close();
    EXPECT_EQ(Floats(gMitsubishiCPD80DSettings.cocoaColor), (std::vector<float> { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 }));
}

TEST_F(MitsubishiPanel, OnScreenTheCPD90DShowsItsSubPanelAndTheColourControls)
{
    PreferencePanelWindow w(kPrefConstantMitsubishi);
    // Chosen before the window opens, so the first drawing must already have the sub-panel and the
    // colour controls in their places.
    w.ChooseItem("prtr", 11);
    TWindow* window = w.Window();
    window->Open();
    window->Update();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    for (IDType id : { MakeOSType("70DW"), MakeOSType("view") }) {
        TView* view = w.Panel()->FindSubView(id);
        ASSERT_NE(view, nullptr);
        const CLongRect_AC frame = view->GetFrameInWindow();
        EXPECT_TRUE(surface.rect().contains(QRect(frame.left, frame.top, int(frame.Width()), int(frame.Height()))));
    }
    // Looked up inside '70DW' because other sub-panels have popups with the same ids.
    for (IDType id : { MakeOSType("dens"), MakeOSType("lam1") }) {
        auto* popup = dynamic_cast<TNativeControl*>(Sub(w, "70DW")->FindSubView(id));
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->GetWidget(), nullptr);
        EXPECT_TRUE(popup->GetWidget()->isVisible());
    }
    auto* saturation = w.Find<TNativeControl>("satu");
    ASSERT_NE(saturation, nullptr);
    EXPECT_TRUE(saturation->GetWidget()->isVisible());
    EXPECT_TRUE(window->GetSurface()->grab().toImage().save(
        QString::fromStdString(vorltest::TestRoot() + "/mitsubishi-panel.png")));
}
