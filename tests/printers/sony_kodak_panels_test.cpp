// The Sony and Kodak printer-settings panels in the preferences window,
// driven through their controls as the operator uses them.

#include "printers/settings/KodakPrinterPanel.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/PrinterPanelRules.h"
#include "printers/settings/SonyPrinterPanel.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "app/ViewClassRegistration.h"
#include "prefs/PanelControls.h"
#include "prefs/PanelTestSupport.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/SonyLamination.h"
#include "support/RecordingAlertPresenter.h"
#include "support/PreferencePanelWindow.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using vorltest::PreferencePanelWindow;

namespace {

// The four-character id of a text from a table.
IDType Id(const char* id)
{
    IDType value = 0;
    // The first character ends up in the highest byte: "red " gives 0x72656420. Exactly four
    // characters are read, so shorter names need their trailing space. The unsigned cast keeps a
    // character above 127 from setting the higher bits.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(id[i]);
    return value;
}

void Clear(myUpdColorAdjustInfo2& record) { std::memset(static_cast<void*>(&record), 0, sizeof record); }

// Compares whole records, so a change in a field that the test does not name is noticed as well.
bool SameBytes(const myUpdColorAdjustInfo2& a, const myUpdColorAdjustInfo2& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// SetUp clears the records listed here. One left out would carry its edits into the next test.
myUpdColorAdjustInfo2* const kSonyRecords[] = {
    &gCurUpd8800ColorAdjSettings, &gCurUpd5500ColorAdjSettings, &gCurUpd1500ColorAdjSettings,
    &gCurUpdR150ColorAdjSettings, &gCurUpd50ColorAdjSettings,   &gCurUpdR100ColorAdjSettings,
    &gCurUPCX1ColorAdjSettings,   &gCurUPCR10LColorAdjSettings, &gCurUPGR700ColorAdjSettings,
    &gCurUpdR200ColorAdjSettings,
};

// The panels load from and store into global records, so each test starts with them zeroed, fills
// in the ones it needs and then opens the window.
class MakerPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application and the view classes have to be in place before a test builds its
        // window.
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        paneltest::UnlockAllRows();
        for (myUpdColorAdjustInfo2* record : kSonyRecords)
            Clear(*record);
        for (myUpdColorAdjustInfo2* record : { &gKodak86xxSettings, &gKodak6800Settings, &gKodak8500Settings,
                                               &gKodak9810Settings })
            Clear(*record);
        std::memset(static_cast<void*>(&gKodakSettings), 0, sizeof gKodakSettings);
        // A known start for the lamination global, which tests below expect to become 3 or 0.
        gSonyLaminationType = 1;
    }

    // The array reference takes a literal of four characters and its terminator, so a wrong length
    // does not compile. Ids from a table go through Id and FindSubView instead.
    static TNumberText* Field(const PreferencePanelWindow& w, const char (&id)[5]) { return w.Find<TNumberText>(id); }
    static long FieldValue(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* field = Field(w, id);
        // A missing field gives a number that no test expects, so the check fails instead of the
        // test crashing.
        return field ? field->GetValue() : -9999;
    }
    static bool Shown(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* view = w.Find<TView>(id);
        // A missing view counts as not shown.
        return view && view->IsShown();
    }
    static bool Usable(const PreferencePanelWindow& w, const char (&id)[5])
    {
        return paneltest::IsUsable(w.Find<TView>(id));
    }
    static CLongPoint_AC Where(const PreferencePanelWindow& w, const char (&id)[5])
    {
        auto* view = w.Find<TView>(id);
        // No expected position is negative, so (-1, -1) stands for a missing view.
        return view ? view->GetFrame().TopLeft() : CLongPoint_AC(-1, -1);
    }
    static void ClickArrow(const PreferencePanelWindow& w, const char (&id)[5], bool up)
    {
        auto* arrows = w.Find<TView>(id);
        ASSERT_NE(arrows, nullptr) << id;
        // The height of the click picks the half of the arrows: y 5 is up, y 15 is down. A failed
        // ASSERT above leaves only this helper, and the calling test goes on.
        CLongPoint_AC where(8, up ? 5 : 15);
        arrows->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    }
    // Chooses the Sony printer named `name` in 'prtr'.
    static void ChooseSony(const PreferencePanelWindow& w, const char* name)
    {
        auto* popup = w.Find<TPopup>("prtr");
        ASSERT_NE(popup, nullptr);
        // Menu items count from 1. Looking the printer up by its text keeps the tests independent
        // of the order of the menu.
        for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            popup->GetItemText(item, text);
            if (text == CStr255_AC(name)) {
                w.ChooseItem("prtr", item);
                return;
            }
        }
        // Reached only when no item has the name, since a match returns from inside the loop.
        FAIL() << name;
    }

    // As a member it is constructed before SetUp runs and outlives the windows, which are local to
    // the tests.
    TApplication app;
};

// ---- Sony -----------------------------------------------------------------------------------

TEST_F(MakerPanels, SonyStartsOnThe8800WithItsFieldsAndTheSlidersLimits)
{
    // The values all differ, so the checks below tell which control shows which member: red in
    // num1, gamma in num6, sharpness in num7 and the print quantity in num8.
    gCurUpd8800ColorAdjSettings.red.curVal = 5;
    gCurUpd8800ColorAdjSettings.gamma.curVal = -4;
    gCurUpd8800ColorAdjSettings.sharpness.curVal = 2;
    gCurUpd8800ColorAdjSettings.printQty.curVal = 3;
    gCurUpd8800ColorAdjSettings.useThisSetting = 1;
    PreferencePanelWindow w(kPrefConstantSony);
    auto* panel = dynamic_cast<TSonyPrinterPrefs*>(w.Panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetPrinterType(), 1);
    EXPECT_EQ(FieldValue(w, "num1"), 5);
    EXPECT_EQ(FieldValue(w, "num6"), -4);
    EXPECT_EQ(FieldValue(w, "num7"), 2);
    EXPECT_EQ(FieldValue(w, "num8"), 3);
    EXPECT_TRUE(w.Find<TCheckBox>("uses")->IsOn());
    // The slider view is parked 500 to the right of (8, 48), the place it takes when a slider
    // model is chosen. The 8800 works with the number fields in 'clus'.
    EXPECT_EQ(Where(w, "view"), CLongPoint_AC(508, 48));
    EXPECT_EQ(Where(w, "clus"), CLongPoint_AC(8, 48));
    EXPECT_EQ(Where(w, "uses"), CLongPoint_AC(20, 39));
    // For the colour factors the sliders count in hundredths: 70 to 130 stands for 0.70 to 1.30,
    // as the UP-DR200 steps in the next test show with 1.25 and 125.
    const struct {
        const char* id;
        long minimum, maximum;
    } limits[] = { { "satu", 70, 130 }, { "red ", 70, 130 }, { "gree", 70, 130 }, { "blue", 70, 130 },
                   { "gamm", 70, 130 }, { "brig", -10, 10 }, { "hue ", -10, 10 }, { "cont", 90, 110 },
                   { "expo", -50, 50 }, { "shrp", 0, 100 } };
    for (const auto& l : limits) {
        auto* slider = dynamic_cast<TRangeControl*>(panel->FindSubView(Id(l.id)));
        ASSERT_NE(slider, nullptr) << l.id;
        EXPECT_EQ(slider->GetMinimum(), l.minimum) << l.id;
        EXPECT_EQ(slider->GetMaximum(), l.maximum) << l.id;
    }
}

TEST_F(MakerPanels, SonySetupsShowEachPrinterItsOwnFieldsAndLamination)
{
    // Set to a value that the UP-D50 does not offer. Its field has the limits 0 and 0, so it must
    // show 0 and not 9.
    gCurUpd50ColorAdjSettings.gamma.curVal = 9;
    gCurUPCR10LColorAdjSettings.red.curVal = 6;
    // A bystander: editing the UP-CR10L further down must leave this -2 alone.
    gCurUPCX1ColorAdjSettings.red.curVal = -2;
    PreferencePanelWindow w(kPrefConstantSony);
    auto* panel = static_cast<TSonyPrinterPrefs*>(w.Panel());
    auto* type = w.Find<TPopup>("type");
    ASSERT_NE(type, nullptr);

    // 8800: sharpness 0-3, the arrow stops at 3, every lamination item.
    for (int i = 0; i < 5; ++i)
        ClickArrow(w, "arr7", true);
    // SetUp left the sharpness at 0, so five clicks would reach 5 if the maximum did not hold them
    // at 3.
    EXPECT_EQ(FieldValue(w, "num7"), 3);
    EXPECT_TRUE(Usable(w, "type"));
    EXPECT_TRUE(type->IsItemEnabled(3));

    ChooseSony(w, "Sony UP-D50");
    EXPECT_EQ(Field(w, "num6")->GetMinimum(), 0);
    EXPECT_EQ(Field(w, "num6")->GetMaximum(), 0);
    EXPECT_EQ(FieldValue(w, "num6"), 0) << "whatever the record holds";
    EXPECT_FALSE(Usable(w, "num6"));
    // The field is off but its arrows stay on, unlike 'arr6' on the 5500 below.
    EXPECT_TRUE(Usable(w, "arr6"));
    EXPECT_FALSE(type->IsItemEnabled(3));

    ChooseSony(w, "Sony 5500");
    EXPECT_EQ(Field(w, "num1")->GetMinimum(), -7);
    EXPECT_EQ(Field(w, "num5")->GetMaximum(), 7);
    EXPECT_FALSE(Usable(w, "type"));
    // The 5500 takes no lamination choice, so the disabled popup rests on its first item.
    EXPECT_EQ(type->GetCurrentItem(), 1);
    EXPECT_FALSE(Usable(w, "arr6"));

    ChooseSony(w, "Sony 1500");
    // These ids come from a list at run time, so the literal-only helpers do not fit and the view
    // is looked up through Id.
    for (const char* id : { "num1", "num5", "arr1", "arr5", "num6", "arr6" })
        EXPECT_FALSE(paneltest::IsUsable(panel->FindSubView(Id(id)))) << id;
    EXPECT_TRUE(Usable(w, "num7"));

    ChooseSony(w, "Sony UP-CR10L");
    EXPECT_EQ(panel->GetColorRecord(), &gCurUPCR10LColorAdjSettings);
    EXPECT_EQ(FieldValue(w, "num1"), 6);
    EXPECT_TRUE(Shown(w, "type"));
    EXPECT_FALSE(type->IsItemEnabled(3));
    // Not checked at once: the point is that the 11 is in the UP-CR10L record after the next
    // printer has been chosen.
    w.Type("num1", "11");

    ChooseSony(w, "Sony UP-GR700");
    // The unary plus hands the macro a promoted copy of the value instead of a reference to the
    // record's field.
    EXPECT_EQ(+gCurUPCR10LColorAdjSettings.red.curVal, 11);
    EXPECT_EQ(+gCurUPCX1ColorAdjSettings.red.curVal, -2);
    EXPECT_FALSE(Shown(w, "type"));
    ChooseSony(w, "Sony 8800");
    EXPECT_TRUE(Shown(w, "type"));

    // The UP-DR150 and UP-DR200: the sliders, the fields out of the panel.
    gCurUpdR200ColorAdjSettings.cocoaColor.saturation = 1.25f;
    // The record is filled while the window is already open. That is enough because choosing a
    // printer loads its record: 1.25 shows as 125 and -0.3 as -30.
    gCurUpdR200ColorAdjSettings.cocoaColor.exposure = -0.3f;
    ChooseSony(w, "Sony UP-DR200");
    EXPECT_EQ(Where(w, "view"), CLongPoint_AC(8, 48));
    // Here the number fields and the 'uses' box are the ones moved away, by 500 in both
    // directions.
    EXPECT_EQ(Where(w, "clus"), CLongPoint_AC(508, 548));
    EXPECT_EQ(Where(w, "uses"), CLongPoint_AC(508, 548));
    EXPECT_EQ(w.Find<TRangeControl>("satu")->GetValue(), 125);
    EXPECT_EQ(w.Find<TRangeControl>("expo")->GetValue(), -30);
    w.Drag("cont", 95);
    // Leaving the UP-DR200 stores its sliders. 95 becomes 0.95, and the untouched saturation has
    // to come back from 125 as 1.25.
    ChooseSony(w, "Sony UP-DR150");
    const float contrast = gCurUpdR200ColorAdjSettings.cocoaColor.contrast;
    const float saturation = gCurUpdR200ColorAdjSettings.cocoaColor.saturation;
    EXPECT_FLOAT_EQ(contrast, 0.95f);
    EXPECT_FLOAT_EQ(saturation, 1.25f);

    // An item that names no Sony printer keeps the record and layout.
    vorltest::RecordingAlertPresenter alerts;
    auto* printers = w.Find<TPopup>("prtr");
    printers->AppendItem(CStr255_AC("Kodak XLS8600"));
    // The item is set without the window's help and the hit is then sent to the panel directly, so
    // its handling of an unknown name is what runs.
    printers->SetCurrentItem(printers->GetNumberOfItems(), false);
    panel->DoEvent(mPopupHit, printers, nullptr);
    // Comparing the whole list also demands that the alert came exactly once.
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Unable to Find Corresponding Sony Printer in List!" });
    // The UP-DR150 was chosen last, so its record and the slider layout are what must remain.
    EXPECT_EQ(panel->GetColorRecord(), &gCurUpdR150ColorAdjSettings);
    EXPECT_EQ(Where(w, "view"), CLongPoint_AC(8, 48));
}

TEST_F(MakerPanels, SonyEditsReachOnlyTheirOwnRecordAndTheLaminationGoesWhereItBelongs)
{
    gCurUpd5500ColorAdjSettings.sharpness.curVal = 4;
    gCurUpd5500ColorAdjSettings.printQty.curVal = 1; // within the prints field
    gCurUpd8800ColorAdjSettings.printQty.curVal = 1;
    gCurUpd8800ColorAdjSettings.useLaminationType = 1;
    gCurUPCX1ColorAdjSettings.useLaminationType = 1;
    PreferencePanelWindow w(kPrefConstantSony);
    auto* revert = w.FindInWindow<TButton>("rvrt");
    w.Type("num7", "2");
    w.ChooseItem("type", 3);
    // Called directly, so the revert button takes up the two edits before it is checked.
    w.Panel()->CheckIfChanged();
    EXPECT_TRUE(paneltest::IsUsable(revert));
    ChooseSony(w, "Sony 5500");
    EXPECT_FALSE(paneltest::IsUsable(revert)) << "a model change disables revert";
    // Choosing the 5500 stored the 8800's edits. The 4 shown next in num7 comes from the 5500's
    // own record, so the typed 2 did not follow the change.
    EXPECT_EQ(+gCurUpd8800ColorAdjSettings.sharpness.curVal, 2);
    EXPECT_EQ(+gCurUpd8800ColorAdjSettings.useLaminationType, 3);
    EXPECT_EQ(+gSonyLaminationType, 3);
    EXPECT_EQ(FieldValue(w, "num7"), 4);
    ChooseSony(w, "Sony 8800");
    EXPECT_EQ(FieldValue(w, "num7"), 2);
    EXPECT_EQ(+gCurUpd5500ColorAdjSettings.sharpness.curVal, 4);
    EXPECT_EQ(paneltest::ItemOf(w, "type"), 3);

    ChooseSony(w, "Sony UP-CX1");
    w.ChooseItem("type", 2);
    ChooseSony(w, "Sony UP-D50");
    // The choice of item 2 belongs to the UP-CX1 record. The global then takes the UP-D50's type,
    // which is 0 because SetUp cleared that record.
    EXPECT_EQ(+gCurUPCX1ColorAdjSettings.useLaminationType, 2);
    EXPECT_EQ(+gSonyLaminationType, 0) << "the UP-D50's own, taken when it was chosen";
}

TEST_F(MakerPanels, SonyIsChangedComparesTheFieldsAndTheFactoryButtonRestoresWhatTheListHolds)
{
    // Opening on the factory values gives IsChanged a clean start and gives the factory button
    // something to be compared with later.
    myUpdColorAdjustInfo2 factory8800 {};
    initializeUpd8800SettingToFactory(&factory8800);
    gCurUpd8800ColorAdjSettings = factory8800;
    PreferencePanelWindow w(kPrefConstantSony);
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Drag("satu", 120);
    EXPECT_FALSE(w.Panel()->IsChanged()) << "sliders are not compared";
    for (const char* id : { "num6", "num7" }) {
        auto* field = w.Panel()->FindSubView(Id(id));
        auto* number = static_cast<TNumberText*>(field);
        const long was = number->GetValue();
        // Moves the value one step but stays within the limits: a field at its maximum goes down,
        // any other goes up.
        number->SetValue(was == number->GetMaximum() ? was - 1 : was + 1, false);
        EXPECT_TRUE(w.Panel()->IsChanged()) << id;
        // Putting the old value back must end the change, which shows that IsChanged compares
        // values and does not merely remember that something was edited.
        number->SetValue(was, false);
        EXPECT_FALSE(w.Panel()->IsChanged()) << id;
    }

    // The 8800 after edits: its factory values from the shipped list.
    w.Type("num1", "17");
    w.Type("num8", "6");
    // Away and back puts the typed values into the record, so the factory button has to replace a
    // stored 17 and not only the text on screen.
    ChooseSony(w, "Sony 5500");
    ChooseSony(w, "Sony 8800");
    EXPECT_EQ(FieldValue(w, "num1"), 17);
    w.Click("fact");
    EXPECT_EQ(FieldValue(w, "num1"), factory8800.red.curVal);
    EXPECT_EQ(FieldValue(w, "num8"), factory8800.printQty.curVal);
    EXPECT_EQ(+gCurUpd8800ColorAdjSettings.red.curVal, factory8800.red.curVal);

    // UP-DR150: the record from the list, neutral colour factors.
    ChooseSony(w, "Sony UP-DR150");
    w.Drag("brig", 7);
    w.Click("fact");
    // A reference to the global record, so the loops below read what the button left there and not
    // a copy from before the click.
    const myCocoaImageColorAdjustInfo& c = gCurUpdR150ColorAdjSettings.cocoaColor;
    // These six are neutral at 1, which the 'satu' slider shows as 100. The four in the next loop
    // are neutral at 0.
    for (float one : { c.saturation, c.contrast, c.red, c.green, c.blue, c.gamma })
        EXPECT_FLOAT_EQ(one, 1.0f);
    for (float zero : { c.brightness, c.sharpness, c.exposure, c.hue })
        EXPECT_FLOAT_EQ(zero, 0.0f);
    EXPECT_EQ(w.Find<TRangeControl>("brig")->GetValue(), 0);
    EXPECT_EQ(w.Find<TRangeControl>("satu")->GetValue(), 100);

    // UP-CX1: no factory values, the record stays.
    ChooseSony(w, "Sony UP-CX1");
    w.Type("num2", "5");
    ChooseSony(w, "Sony 8800");
    ChooseSony(w, "Sony UP-CX1");
    // Copied after the round trip through the 8800, so the typed 5 is already part of what must
    // survive the button.
    const myUpdColorAdjustInfo2 cx1 = gCurUPCX1ColorAdjSettings;
    w.Click("fact");
    EXPECT_TRUE(SameBytes(gCurUPCX1ColorAdjSettings, cx1));
    EXPECT_EQ(FieldValue(w, "num2"), 5);

    // 1500: back to zero.
    ChooseSony(w, "Sony 1500");
    w.Type("num7", "-3");
    w.Type("num8", "4");
    ChooseSony(w, "Sony 8800");
    ChooseSony(w, "Sony 1500");
    EXPECT_EQ(+gCurUpd1500ColorAdjSettings.printQty.curVal, 4);
    w.Click("fact");
    // The 1500 resets to an entirely zero record, so the comparison covers all its bytes,
    // including the quantity of 4 checked above.
    const myUpdColorAdjustInfo2 zero {};
    EXPECT_TRUE(SameBytes(gCurUpd1500ColorAdjSettings, zero));
    EXPECT_EQ(FieldValue(w, "num7"), 0);
}

TEST_F(MakerPanels, SonyUPDR150OnScreenShowsTheTenSlidersAtTheirFrames)
{
    gCurUpdR150ColorAdjSettings.cocoaColor.saturation = 1.1f;
    PreferencePanelWindow w(kPrefConstantSony);
    TWindow* window = w.Window();
    window->Open();
    // The window is open and updated before the grab, so the first picture shows the 8800 panel.
    // The second is taken after the change to the sliders.
    window->Update();
    EXPECT_TRUE(window->GetSurface()->grab().toImage().save(
        QString::fromStdString(vorltest::TestRoot() + "/sony-8800-panel.png")));
    ChooseSony(w, "Sony UP-DR150");
    window->Update();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    // Each slider is a native widget with a geometry of its own, which has to agree with the frame
    // its view has in the window.
    for (IDType id : kCoreImageColorControlIDs) {
        auto* slider = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(id));
        ASSERT_NE(slider, nullptr);
        const CLongRect_AC frame = slider->GetFrameInWindow();
        QWidget* widget = slider->GetWidget();
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(widget->geometry().left(), frame.left);
        EXPECT_EQ(widget->geometry().top(), frame.top);
        // The rectangle is one pixel high: the top edge of the slider has to lie inside the
        // surface over its full width.
        EXPECT_TRUE(surface.rect().contains(QRect(frame.left, frame.top, int(frame.Width()), 1)));
    }
    const QImage shown = window->GetSurface()->grab().toImage();
    EXPECT_TRUE(shown.save(QString::fromStdString(vorltest::TestRoot() + "/sony-panel.png")));
}

// ---- Kodak ----------------------------------------------------------------------------------

TEST_F(MakerPanels, KodakModelsShowTheirControlsAndKeepTheirEdits)
{
    // Zero copies is not kept: opening the panel raises it to 1, as checked below.
    gKodakSettings.copies = 0;
    gKodakSettings.rotate = 1;
    // Different sharpness values, 5 here and 9 on the 8500, let num7 tell which record is loaded.
    gKodak6800Settings.sharpness.curVal = 5;
    gKodak6800Settings.lamination.curVal = 2;
    gKodak8500Settings.sharpness.curVal = 9;
    gKodak8500Settings.lamination.curVal = 3;
    PreferencePanelWindow w(kPrefConstantKodak);
    auto* panel = dynamic_cast<TKodakPrinterPrefs*>(w.Panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetModel(), 1);
    EXPECT_EQ(+gKodakSettings.copies, 1);
    EXPECT_TRUE(w.Find<TCheckBox>("rota")->IsOn());
    // 'shl2' belongs to model 1 and 'shla' to model 3; model 2 shows neither of them.
    EXPECT_FALSE(Shown(w, "shla"));
    EXPECT_TRUE(Shown(w, "shl2"));
    auto* lami = w.Find<TPopup>("lami");
    ASSERT_NE(lami, nullptr);
    EXPECT_EQ(lami->GetMenuID(), kKodakLaminationMenu);
    EXPECT_TRUE(lami->IsItemEnabled(1));

    // Items of 'lami' count from 1 but are stored from 0, so item 2 becomes 1 in both
    // gKodakSettings and the 86xx record once another model is chosen.
    w.ChooseItem("lami", 2);
    w.ChooseItem("prtr", 3);
    EXPECT_EQ(+gKodakSettings.laminate, 1);
    EXPECT_EQ(+gKodak86xxSettings.lamination.curVal, 1);
    EXPECT_TRUE(Shown(w, "shla"));
    EXPECT_FALSE(Shown(w, "shl2"));
    EXPECT_EQ(FieldValue(w, "num7"), 9);
    w.ChooseItem("prtr", 2);
    EXPECT_FALSE(Shown(w, "shla"));
    EXPECT_FALSE(Shown(w, "shl2"));
    EXPECT_EQ(FieldValue(w, "num7"), 5);
    // In 'lamn' the item number is the stored number itself: 2 in the record selects item 2.
    EXPECT_EQ(paneltest::ItemOf(w, "lamn"), 2);

    w.ChooseItem("prtr", 4);
    // The first lamination item is not offered for model 4 and has to come back when model 1 is
    // chosen again.
    EXPECT_FALSE(lami->IsItemEnabled(1));
    w.Type("num8", "7");
    w.ChooseItem("prtr", 1);
    EXPECT_EQ(+gKodak9810Settings.printQty.curVal, 7);
    EXPECT_TRUE(lami->IsItemEnabled(1));
    w.ChooseItem("lami", 1);
    // No change of model follows the last choice, so the two checks below cover what is stored
    // once the window has closed.
    w.Close();
    EXPECT_EQ(+gKodakSettings.laminate, 0);
    EXPECT_EQ(+gKodak86xxSettings.lamination.curVal, 0);
}

TEST_F(MakerPanels, KodakTheEightyFiveHundredRowOpensOnItsModel)
{
    // Despite its name, reserved1 is the value behind num9.
    gKodak8500Settings.reserved1.curVal = 4;
    PreferencePanelWindow w(kPrefConstantKodak8500);
    auto* panel = dynamic_cast<TKodakPrinterPrefs*>(w.Panel());
    ASSERT_NE(panel, nullptr);
    // This row uses the same panel class as the Kodak row but starts on model 3, without a choice
    // in 'prtr'.
    EXPECT_EQ(panel->GetModel(), 3);
    EXPECT_EQ(FieldValue(w, "num9"), 4);
}

TEST_F(MakerPanels, KodakFactoryButtonRevertAndIsChanged)
{
    setMyKodakPrinterPrefToFactoryDefaults(&gKodakSettings);
    // A marker in the reserve. The factory button must replace the switches and leave this value.
    gKodakSettings.reserved0 = 0x1234;
    gKodakSettings.sharpness = 2;
    gKodak86xxSettings.sharpness.curVal = 2; // as the panel stores both
    PreferencePanelWindow w(kPrefConstantKodak);
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.ChooseItem("shrp", 4);
    EXPECT_TRUE(w.Panel()->IsChanged());
    // Revert returns to what the panel opened with, item 2, and not to the factory sharpness,
    // which is 3.
    w.Panel()->Revert();
    EXPECT_EQ(paneltest::ItemOf(w, "shrp"), 2);
    EXPECT_FALSE(w.Panel()->IsChanged());

    w.Type("num1", "12");
    w.Type("num8", "5");
    w.Click("fact");
    EXPECT_EQ(+gKodakSettings.reserved0, 0x1234);
    EXPECT_EQ(+gKodakSettings.sharpness, 3);
    EXPECT_EQ(FieldValue(w, "num1"), 0);
    // The factory quantity is 1, while the colour field num1 goes back to 0.
    EXPECT_EQ(FieldValue(w, "num8"), 1);
    EXPECT_EQ(+gKodak86xxSettings.printQty.curVal, 1);

    // The 8500: the shipped list has no values for it.
    w.ChooseItem("prtr", 3);
    w.Type("num2", "6");
    // Leaving the 8500 and coming back stores the typed 6, so the copy taken next includes it.
    w.ChooseItem("prtr", 2);
    w.ChooseItem("prtr", 3);
    const myUpdColorAdjustInfo2 edited = gKodak8500Settings;
    w.Click("fact");
    EXPECT_TRUE(SameBytes(gKodak8500Settings, edited));
    EXPECT_EQ(FieldValue(w, "num2"), 6);

    // A factory list that holds an 8500 record gives it back.
    myUpdColorAdjustInfo2 listed {};
    // Unlike the 6 now in the record, so the checks at the end can only pass if the button took
    // these values from the list.
    listed.green.curVal = -5;
    listed.printQty.curVal = 2;
    // The writer takes its values from the global record. The listed values therefore stand there
    // only while the block is made, and the edited record is back before the button is clicked.
    const myUpdColorAdjustInfo2 kept = gKodak8500Settings;
    gKodak8500Settings = listed;
    myWriteSonyPrinterPref(29, false);
    const QByteArray block = vorltest::StoredBlock("Kodak 8500 Prefs");
    gKodak8500Settings = kept;
    ASSERT_FALSE(block.isEmpty());
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    const std::string shippedPath = vorltest::SourceResourcesPath() + "/" + kFactoryPreferencesFileName;
    // Starts from the shipped list and adds one entry, so the rest of the factory values stay
    // available to the panel.
    PlistValue root = PlistValue::ReadFile(shippedPath);
    PlistValue inner = root.value(QString::fromLatin1(kPrefsDictionaryKey));
    inner.insert(QStringLiteral("Kodak 8500 Prefs"), PlistValue(block));
    root.insert(QString::fromLatin1(kPrefsDictionaryKey), inner);
    // The file keeps its usual name, because only the directory it is looked for in is redirected.
    const std::string testPath = resources.path().toStdString() + "/" + kFactoryPreferencesFileName;
    ASSERT_TRUE(root.WriteFile(testPath, 0644, nullptr));
    // The new path holds for the single click and is then set back, so later tests find the
    // shipped list. The ASSERTs all come before this line, so none can leave the test with the
    // path still redirected.
    SetBundleResourcesPath(resources.path().toStdString());
    w.Click("fact");
    SetBundleResourcesPath(vorltest::SourceResourcesPath());
    EXPECT_EQ(+gKodak8500Settings.green.curVal, -5);
    EXPECT_EQ(FieldValue(w, "num2"), -5);
    EXPECT_EQ(FieldValue(w, "num8"), 2);
}

TEST_F(MakerPanels, KodakPanelOnScreen)
{
    // Only the saving of the picture is checked; its content is not compared with anything.
    PreferencePanelWindow w(kPrefConstantKodak);
    TWindow* window = w.Window();
    window->Open();
    window->Update();
    const QImage shown = window->GetSurface()->grab().toImage();
    EXPECT_TRUE(shown.save(QString::fromStdString(vorltest::TestRoot() + "/kodak-panel.png")));
}

} // namespace
