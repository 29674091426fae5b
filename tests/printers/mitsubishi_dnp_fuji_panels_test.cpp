// The DNP printer-settings panel in the preferences window, driven through
// its controls as the operator uses them.

#include "printers/settings/DNPPrinterPanel.h"
#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/PrinterPanelRules.h"

#include "app/ViewClassRegistration.h"
#include "prefs/PanelControls.h"
#include "prefs/PanelTestSupport.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Window.h"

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

} // namespace
