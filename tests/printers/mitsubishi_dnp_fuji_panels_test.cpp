// The DNP and Fuji printer-settings panels in the preferences window, driven
// through their controls as the operator uses them.

#include "printers/media/PrinterPanelControls.h"
#include "printers/settings/DNPPrinterPanel.h"
#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/FujiPrinterPanel.h"
#include "printers/settings/FujiPrinterSettings.h"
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

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using vorltest::PreferencePanelWindow;

namespace {

tDNPPrinterSettings* const kDNPRecords[] = {
    &gDNPDS40Settings,  &gDNPDS80Settings,  &gDNPDSRX1Settings,
    &gDNPDS620Settings, &gDNPDS820Settings, &gDNPQW410Settings,
};

bool SameBytes(const tDNPPrinterSettings& a, const tDNPPrinterSettings& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The ten floats of a colour block, in record order.
std::vector<float> Floats(const myCocoaImageColorAdjustInfo& info)
{
    std::vector<float> values(10);
    std::memcpy(values.data(), &info, 10 * sizeof(float));
    return values;
}

class MakerPanelsIII : public ::testing::Test {
protected:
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
    void TearDown() override
    {
        SetFujiSettingsUnlockedAccessor(nullptr);
        paneltest::UnlockAllRows();
    }

    static long ControlValue(const PreferencePanelWindow& w, const char (&id)[5])
    {
        return GetPanelValue(w.Panel(), MakeOSType(id), -9999);
    }
    static short Item(const PreferencePanelWindow& w, const char (&id)[5])
    {
        return GetPanelPopupItem(w.Panel(), MakeOSType(id), -1);
    }
    static std::string EchoOf(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* control = w.Find<TView>(id);
        return control ? paneltest::TextOf(control->GetSuperView(), "valu") : std::string("?");
    }

    static long FieldValue(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* field = w.Find<TNumberText>(id);
        return field ? field->GetValue() : -9999;
    }
    // A click on the upper (v 5) or lower (v 15) arrow.
    static void ClickArrow(const PreferencePanelWindow& w, const char (&id)[5], SInt32 v)
    {
        auto* arrows = w.Find<TArrowsControl>(id);
        ASSERT_NE(arrows, nullptr) << id;
        CLongPoint_AC where(8, v);
        arrows->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    }
    static TFujiPrinterPrefs* FujiPanel(const PreferencePanelWindow& w)
    {
        return dynamic_cast<TFujiPrinterPrefs*>(w.Panel());
    }

    TApplication app;
};

// ---- DNP ------------------------------------------------------------------------------------

TEST_F(MakerPanelsIII, DNPStartsOnTheDS40WithTheColourControlsLimitsAndValues)
{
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
    w.Close();
    const std::vector<float> floats = Floats(gDNPDS40Settings.cocoaColor);
    EXPECT_FLOAT_EQ(floats[0], 0.75f);
    EXPECT_FLOAT_EQ(floats[9], -0.04f);
    EXPECT_FLOAT_EQ(floats[8], -0.3f);
    EXPECT_EQ(+gDNPDS40Settings.sharpness, 3);
    EXPECT_EQ(+gDNPDS40Settings.resolution, 1);
    EXPECT_EQ(+gDNPDS40Settings.lamination, 2);
}

TEST_F(MakerPanelsIII, DNPModelsKeepTheirEditsAndTheFactoryButtonResetsOnlyTheShownModel)
{
    gDNPDS620Settings.cocoaColor.contrast = 1.05f;
    gDNPDS620Settings.lamination = 2;
    gDNPDS620Settings.sharpness = 9;
    PreferencePanelWindow w(kPrefConstantDNP);
    auto* panel = dynamic_cast<TDNPPrinterPrefs*>(w.Panel());
    ASSERT_NE(panel, nullptr);
    w.Drag("cont", 95);
    w.ChooseItem("shar", 2);

    // DS40 -> DS620 -> DS40: each model shows its own record.
    w.ChooseItem("prtr", 4);
    EXPECT_EQ(panel->GetModel(), 4);
    EXPECT_EQ(ControlValue(w, "cont"), 105);
    EXPECT_EQ(EchoOf(w, "cont"), "105");
    EXPECT_EQ(Item(w, "shar"), 9);
    EXPECT_EQ(Item(w, "lami"), 2);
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
    EXPECT_EQ(Floats(gDNPDS40Settings.cocoaColor),
              (std::vector<float> { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 }));
    EXPECT_EQ(+gDNPDS40Settings.sharpness, 1);
    EXPECT_EQ(+gDNPDS40Settings.resolution, 1);
    EXPECT_EQ(+gDNPDS40Settings.lamination, 1);
    EXPECT_TRUE(SameBytes(gDNPDS620Settings, ds620));
    for (tDNPPrinterSettings* other : { &gDNPDS80Settings, &gDNPDSRX1Settings, &gDNPDS820Settings, &gDNPQW410Settings }) {
        tDNPPrinterSettings factory;
        setMyDNPPrinterPrefToFactoryDefaults(&factory);
        EXPECT_TRUE(SameBytes(*other, factory));
    }
}

TEST_F(MakerPanelsIII, DNPOnScreenShowsThePopupsAndTheTenControls)
{
    PreferencePanelWindow w(kPrefConstantDNP);
    TWindow* window = w.Window();
    window->Open();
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

    gCurFujiNC600ColorAdjSettings.values[11].curVal = -3;
    gCurFujiNC600ColorAdjSettings.imapSwitch = 1;
    struct Printer {
        short item, type;
        bool hasHighlights, hasRecord11, hasSwitches;
        long num1;
    };
    const long subViewsOfThePanel = panel->CountSubViews();
    for (const Printer& row : { Printer { 2, 13, false, false, false, 0 }, Printer { 3, 19, false, true, true, 0 },
                                Printer { 4, 20, false, false, false, 0 }, Printer { 1, 12, true, false, false, 100 } }) {
        TView* before = panel->GetModelView();
        w.ChooseItem("prtr", row.item);
        EXPECT_EQ(panel->GetPrinterType(), row.type);
        ASSERT_NE(panel->GetModelView(), nullptr);
        EXPECT_NE(panel->GetModelView(), before) << row.type;
        EXPECT_EQ(panel->CountSubViews(), subViewsOfThePanel) << "the old sub-view goes";
        EXPECT_EQ(PanelHasControl(panel, MakeOSType("num4")), row.hasHighlights) << row.type;
        EXPECT_EQ(PanelHasControl(panel, MakeOSType("num0")), row.hasRecord11) << row.type;
        EXPECT_EQ(PanelHasControl(panel, MakeOSType("imap")), row.hasSwitches) << row.type;
        EXPECT_EQ(FieldValue(w, "num1"), row.num1) << row.type;
        EXPECT_FALSE(paneltest::IsUsable(w.FindInWindow<TButton>("rvrt"))) << row.type;
        if (row.hasRecord11) {
            EXPECT_EQ(FieldValue(w, "num0"), -3);
            EXPECT_TRUE(GetPanelCheckBox(panel, MakeOSType("imap"), false));
        }
    }
    EXPECT_EQ(gCurPictrography3000ColorAdjSettings.values[11], myValueRec {}) << "the 3000 has no record 11";
}

TEST_F(MakerPanelsIII, FujiPrintersKeepTheirEditsAndOnlyThe3000StoresItsHighlights)
{
    {
        PreferencePanelWindow w(kPrefConstantFuji);
        TFujiPrinterPrefs* panel = FujiPanel(w);
        ASSERT_NE(panel, nullptr);
        w.Type("num1", "120");
        ClickArrow(w, "arr4", 5);
        ClickArrow(w, "arr8", 15);
        EXPECT_EQ(FieldValue(w, "num4"), 257);
        EXPECT_TRUE(panel->IsChanged());

        // 3000 -> 4000 -> 3000: each shows its own record.
        w.ChooseItem("prtr", 2);
        EXPECT_EQ(gCurPictrography3000ColorAdjSettings.values[0].curVal, 120);
        EXPECT_EQ(gCurPictrography3000ColorAdjSettings.values[3].curVal, 257);
        EXPECT_EQ(gCurPictrography3000ColorAdjSettings.values[7].curVal, -1);
        w.Type("num1", "5");
        ClickArrow(w, "arr9", 5);
        w.Click("uses");
        w.ChooseItem("prtr", 1);
        EXPECT_EQ(FieldValue(w, "num1"), 120);
        EXPECT_EQ(FieldValue(w, "num4"), 257);
        EXPECT_EQ(FieldValue(w, "num8"), -1);
        ClickArrow(w, "arr5", 15);
        w.ChooseItem("prtr", 2);
        EXPECT_EQ(FieldValue(w, "num1"), 5);
        EXPECT_FALSE(panel->IsChanged());
        w.Close();
    }
    const myFujiColorAdjustInfo& pg3000 = gCurPictrography3000ColorAdjSettings;
    EXPECT_EQ(pg3000.values[4].curVal, 255);
    EXPECT_EQ(pg3000.values[0], (myValueRec { 120, 50, 150 })) << "only the current value is edited";
    const myFujiColorAdjustInfo& pg4000 = gCurPictrography4000ColorAdjSettings;
    EXPECT_EQ(pg4000.values[0].curVal, 5);
    EXPECT_EQ(pg4000.values[10].curVal, 2);
    EXPECT_EQ(pg4000.useSettings, 0);
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(pg4000.values[i], myValueRec {}) << i;
}

TEST_F(MakerPanelsIII, FujiNC600ComparesItsSwitchesAndItsFactoryButtonResetsRecord11)
{
    gCurFujiNC600ColorAdjSettings.values[11] = myValueRec { 4, 0, 0 };
    gCurFujiNC600ColorAdjSettings.noisSwitch = 1;
    const myFujiColorAdjustInfo pg3000 = gCurPictrography3000ColorAdjSettings;
    PreferencePanelWindow w(kPrefConstantFuji);
    TFujiPrinterPrefs* panel = FujiPanel(w);
    ASSERT_NE(panel, nullptr);
    w.ChooseItem("prtr", 3);
    EXPECT_FALSE(panel->IsChanged());
    w.Click("imap");
    EXPECT_TRUE(panel->IsChanged());
    EXPECT_TRUE(paneltest::IsUsable(w.FindInWindow<TButton>("rvrt")));
    w.Click("rvrt");
    EXPECT_FALSE(GetPanelCheckBox(panel, MakeOSType("imap"), true));
    EXPECT_FALSE(panel->IsChanged());

    w.Click("fact");
    EXPECT_EQ(gCurFujiNC600ColorAdjSettings.values[11], (myValueRec { 0, -7, 7 }));
    EXPECT_EQ(FieldValue(w, "num0"), 0);
    EXPECT_FALSE(GetPanelCheckBox(panel, MakeOSType("nois"), true));
    w.Close();
    EXPECT_EQ(gCurFujiNC600ColorAdjSettings.noisSwitch, 0);
    EXPECT_EQ(gCurFujiNC600ColorAdjSettings.printerType, 19);
    EXPECT_EQ(std::memcmp(&gCurPictrography3000ColorAdjSettings, &pg3000, sizeof pg3000), 0)
        << "the factory button touches only the printer chosen";
}

TEST_F(MakerPanelsIII, FujiPrinterChangeFollowsTheGroupLockUnlessTheSettingsAreUnlocked)
{
    const IDType controls[] = { MakeOSType("arr1"), MakeOSType("arr9"), MakeOSType("arr0"),
                                MakeOSType("uses"), MakeOSType("nois"), MakeOSType("imap") };
    SetPreferenceGroupLocked(kPrefConstantFuji, true);
    {
        PreferencePanelWindow w(kPrefConstantFuji);
        ASSERT_NE(FujiPanel(w), nullptr);
        w.ChooseItem("prtr", 3);
        for (IDType id : controls)
            EXPECT_FALSE(paneltest::IsUsable(FujiPanel(w)->FindSubView(id))) << OSTypeToText(id);
        EXPECT_FALSE(paneltest::IsUsable(w.FindInWindow<TButton>("fact")));
    }
    SetFujiSettingsUnlockedAccessor([] { return true; });
    {
        PreferencePanelWindow w(kPrefConstantFuji);
        w.ChooseItem("prtr", 3);
        for (IDType id : controls)
            EXPECT_TRUE(paneltest::IsUsable(FujiPanel(w)->FindSubView(id))) << OSTypeToText(id);
    }
    SetFujiSettingsUnlockedAccessor(nullptr);
    SetPreferenceGroupLocked(kPrefConstantFuji, false);
    {
        PreferencePanelWindow w(kPrefConstantFuji);
        w.ChooseItem("prtr", 3);
        for (IDType id : controls)
            EXPECT_TRUE(paneltest::IsUsable(FujiPanel(w)->FindSubView(id))) << OSTypeToText(id);
    }
}

TEST_F(MakerPanelsIII, FujiOnScreenShowsTheChosenPrintersControls)
{
    PreferencePanelWindow w(kPrefConstantFuji);
    TWindow* window = w.Window();
    window->Open();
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
