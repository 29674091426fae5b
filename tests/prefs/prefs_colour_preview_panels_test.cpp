// The panels of the ColorSync, preview window and preview images groups in
// the preferences window, their windows, panels made from view resources
// without their optional controls, and the input panel on screen.

#include "capture/InputPanel.h"
#include "imaging/ColorSyncPanel.h"
#include "preview/PreviewPanels.h"
#include "preview/TCroppingMarkWindow.h"
#include "printers/canvases/PrinterTypes.h"

#include "app/ViewClassRegistration.h"

#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "support/ColorPickerResponder.h"
#include "support/FrameworkResponders.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"
#include "support/TestProfiles.h"

#include "PanelTestSupport.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using vorltest::PreferencePanelWindow;
using namespace paneltest;

// The item of menu 1008 that names a printer type.
short PrinterItem(short type)
{
    // The type is turned into its name and the name is looked up in the menu, because an item's
    // position is not the type number. The caller checks that the result is above 0 before using
    // it, since menu items count from 1.
    CStr255_AC name;
    GetStringFromPrinterType(type, name);
    return FindStringInResourceMenu(name, kColorSyncPrinterMenu);
}

bool SameColor(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Besides the four records, the tests change the printer selection kept in a global and an item of
// the shared printing mode menu. The fixture resets these as well, since they would otherwise
// carry over into the next test.
struct ColourPreviewPanelsTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        LoadMenus();
        setMyColorSyncPrefToFactoryDefaults(getMyColorSyncPrefs());
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        setMyPreviewImagePrefToFactoryDefaults(getMyPreviewImagePrefs());
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        gLastColorSyncPrinterSelection = 1;
        paneltest::UnlockAllRows();
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        gLastColorSyncPrinterSelection = 1;
        // The drag and drop page turns this item off in the menu itself, not only in the panel's
        // popup. If that test stops halfway, the item would stay off for later tests without this
        // step.
        if (MenuRef menu = GetMenuHandle(kPrintingModeMenu))
            EnableMenuItem(menu, 2);
    }
};

// ---- ColorSync -----------------------------------------------------------------------------

TEST_F(ColourPreviewPanelsTest, TheEmbedSwitchFollowsThePrinterTypeChosenLast)
{
    // One type shows the embed switch and the other hides it. The flag is set for both, so the
    // check further down that the switch is on holds even for type 30, where it is not visible.
    const struct {
        short type;
        bool embedShown;
    } cases[] = { { 26, true }, { 30, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const short item = PrinterItem(c.type);
        ASSERT_GT(item, 0);
        getMyColorSyncPrefs()->printerPrefs[c.type].embedSourceImageProfileInOutput = 1;
        {
            // The window opens at another group and then moves to this one, while the second
            // window opens here directly. Both ways in have to lead to the same panel state.
            PreferencePanelWindow w(kPrefConstantGeneral);
            w.ChooseGroup(kPrefConstantColorSync);
            w.ChooseItem("prtr", item);
            EXPECT_EQ(dynamic_cast<TColorSyncPreferences*>(w.Panel())->GetShownPrinterType(), c.type);
            EXPECT_EQ(w.Find<TCheckBox>("embd")->IsShown(), c.embedShown);
        }
        // What is remembered is the menu item, not the printer type. The panel has to work the
        // type out again from the item when it is next opened.
        EXPECT_EQ(gLastColorSyncPrinterSelection, item);
        // Opened again: the type chosen last, its switches shown.
        PreferencePanelWindow w(kPrefConstantColorSync);
        EXPECT_EQ(ItemOf(w, "prtr"), item);
        EXPECT_EQ(dynamic_cast<TColorSyncPreferences*>(w.Panel())->GetShownPrinterType(), c.type);
        EXPECT_EQ(w.Find<TCheckBox>("embd")->IsShown(), c.embedShown);
        EXPECT_TRUE(w.Find<TCheckBox>("embd")->IsOn());
        // The order of the clicks matters. The first one must have no effect, then matching is
        // switched on and the same click sets the flag to 1.
        w.Click("usep"); // nothing while matching is off
        EXPECT_EQ(getMyColorSyncPrefs()->printerPrefs[c.type].useProfile, 0);
        w.Click(" use");
        w.Click("usep");
        EXPECT_EQ(getMyColorSyncPrefs()->printerPrefs[c.type].useProfile, 1);
        // The matching switch acts on the record at once and SetUp does not run between the rows.
        // Without this click the second row would start with matching on, and its first click on
        // "usep" would take effect.
        w.Click(" use");
    }
}

TEST_F(ColourPreviewPanelsTest, TheMatchingSwitchActsAtOnceOnTheFourGroups)
{
    PreferencePanelWindow w(kPrefConstantColorSync);
    const char groups[][5] = { "clsA", "cls1", "cls2", "cls3" };
    // The ID is added to the message because a failure in the loop would not otherwise say which
    // group it was.
    for (const auto& id : groups)
        EXPECT_FALSE(IsUsable(w.Panel()->FindSubView(MakeOSType(id)))) << id;
    EXPECT_FALSE(w.Find<TButton>("opcp")->IsShown());

    w.Click(" use");
    // The record already holds the new value while the window is open, and the panel still counts
    // it as a change. Being written and being changed are separate matters here.
    EXPECT_EQ(getMyColorSyncPrefs()->doUseColorMatching, 1);
    EXPECT_TRUE(w.Panel()->IsChanged());
    for (const auto& id : groups)
        EXPECT_TRUE(IsUsable(w.Panel()->FindSubView(MakeOSType(id)))) << id;

    w.Click(" use");
    EXPECT_EQ(getMyColorSyncPrefs()->doUseColorMatching, 0);
    for (const auto& id : groups)
        EXPECT_FALSE(IsUsable(w.Panel()->FindSubView(MakeOSType(id)))) << id;
}

TEST_F(ColourPreviewPanelsTest, TheChooserListsTheInstalledProfilesAndNoneClearsOnlyTheName)
{
    // Both profiles are written before the window opens, so that the chooser can find them. The
    // first keeps the default class, which the list shows as "mntr", and the second is given the
    // printer class.
    vorltest::TestProfileOptions display;
    display.description = "Studio Display Test";
    vorltest::WriteProfileFile(vorltest::UserProfileFolder(), "Studio Display.icc", vorltest::MakeRGBProfile(display));
    vorltest::TestProfileOptions printer;
    printer.profileClass = MakeOSType("prtr");
    printer.description = "Studio Printer Test";
    vorltest::WriteProfileFile(vorltest::UserProfileFolder(), "Studio Printer.icc", vorltest::MakeRGBProfile(printer));

    PreferencePanelWindow w(kPrefConstantColorSync);
    w.Click(" use");
    {
        ModalScript modal([](TWindow* window) {
            EXPECT_EQ(TextOf(window, "text"), "Select A Display Profile");
            auto* list = dynamic_cast<TProfileListView*>(window->FindSubView(MakeOSType("list")));
            EXPECT_EQ(list->GetNumberOfColumns(), 3);
            // Rows count from 1, so 0 can stand for a profile that was not found. The search goes
            // by file name because other installed profiles may be in the list at unknown
            // positions.
            short displayRow = 0;
            bool printerListed = false;
            for (short row = 1; row <= list->GetNumberOfRows(); ++row) {
                CStr255_AC name, description, profileClass;
                list->GetText(GridCell { row, 1 }, name);
                list->GetText(GridCell { row, 2 }, description);
                list->GetText(GridCell { row, 3 }, profileClass);
                if (name.ToUtf8() == "Studio Display.icc") {
                    displayRow = row;
                    EXPECT_EQ(description.ToUtf8(), "Studio Display Test");
                    EXPECT_EQ(profileClass.ToUtf8(), "mntr");
                }
                if (name.ToUtf8() == "Studio Printer.icc") {
                    printerListed = true;
                    EXPECT_EQ(description.ToUtf8(), "Studio Printer Test");
                    EXPECT_EQ(profileClass.ToUtf8(), "prtr");
                }
            }
            // The chooser was opened for the display, yet it must also list the printer profile:
            // the list is not narrowed to one class.
            EXPECT_TRUE(printerListed);
            EXPECT_GT(displayRow, 0);
            // An ASSERT cannot be used in a lambda that returns a value, and the EXPECT above lets
            // the script run on, so a row of 0 has to be kept out of the selection here.
            if (displayRow)
                list->SelectCell(GridCell { displayRow, 2 }, false, true, true);
            return kOK;
        });
        w.Click("slmp");
        EXPECT_EQ(modal.posed, std::vector<IDType> { MakeOSType("prfc") });
    }
    const tColorSyncPrefs& prefs = *getMyColorSyncPrefs();
    EXPECT_EQ(CStr255_AC(prefs.monitorProfile.name).ToUtf8(), "Studio Display.icc");
    EXPECT_EQ(prefs.monitorProfileDesc.ToUtf8(), "Studio Display Test");
    EXPECT_EQ(TextOf(w.Panel(), "mpro"), "Studio Display.icc");
    EXPECT_EQ(TextOf(w.Panel(), "mdes"), "Studio Display Test");
    // This is a copy, whereas prefs refers to the live record. It keeps the volume and folder of
    // the chosen profile for comparison after the name has been cleared.
    const FSSpec chosen = prefs.monitorProfile;

    {
        ModalScript modal([](TWindow*) { return kCancel; });
        w.Click("slmp");
    }
    EXPECT_EQ(CStr255_AC(prefs.monitorProfile.name).ToUtf8(), "Studio Display.icc");
    {
        // The dialog has a third answer besides OK and Cancel. It empties the file name and the
        // description but leaves the volume and folder numbers alone, so only the empty name shows
        // that no profile is set.
        ModalScript modal([](TWindow*) { return MakeOSType("none"); });
        w.Click("slmp");
    }
    // The name is a Pascal string whose first byte is its length, so 0 there means an empty name
    // whatever bytes follow.
    EXPECT_EQ(prefs.monitorProfile.name[0], 0);
    EXPECT_EQ(prefs.monitorProfile.vRefNum, chosen.vRefNum);
    EXPECT_EQ(SInt32 { prefs.monitorProfile.parID }, SInt32 { chosen.parID });
    EXPECT_EQ(prefs.monitorProfileDesc.Length(), 0);
    EXPECT_EQ(TextOf(w.Panel(), "mpro"), "");
}

// ---- Preview window ------------------------------------------------------------------------

TEST_F(ColourPreviewPanelsTest, TheDragAndDropPageTakesPackagePrintingAway)
{
    getMyPreviewPrefs()->printingMode = 2;
    PreferencePanelWindow w(kPrefConstantPreviewWindow);
    EXPECT_EQ(ItemOf(w, "ptmd"), 2);
    // Item 3 of the mode popup rules out printing mode 2. The panel has to move the choice to 1
    // and turn the item off in both its own popup and the shared menu, so that neither offers it.
    w.ChooseItem("mode", 3);
    EXPECT_EQ(ItemOf(w, "ptmd"), 1);
    EXPECT_FALSE(w.Find<TPopup>("ptmd")->IsItemEnabled(2));
    EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kPrintingModeMenu), 2));
    // Going back makes item 2 available again but does not select it. The mode that was stored as
    // 2 before therefore ends as 1 when the window closes.
    w.ChooseItem("mode", 1);
    EXPECT_TRUE(w.Find<TPopup>("ptmd")->IsItemEnabled(2));
    EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kPrintingModeMenu), 2));
    w.Close();
    EXPECT_EQ(getMyPreviewPrefs()->startupMode, 1);
    EXPECT_EQ(getMyPreviewPrefs()->printingMode, 1);
}

TEST_F(ColourPreviewPanelsTest, ControlsShowAndStoreTheirMappedValues)
{
    tPreviewPrefStruct& prefs = *getMyPreviewPrefs();
    // Several controls do not show the stored number itself. The days popup is one lower (11 days
    // is item 10), while memory and rotation are one higher here (1 is item 2).
    prefs.daysToDeleteSittingFolders = 11;
    prefs.removeImagesDefault = 1;
    prefs.promptBeforeRemoving = 1;
    prefs.deleteWithoutWarning = 0;
    prefs.keepAllInMemory = 1;
    prefs.rotation = 1;
    PreferencePanelWindow w(kPrefConstantPreviewWindow);
    EXPECT_EQ(ItemOf(w, "days"), 10);
    EXPECT_EQ(ItemOf(w, "memo"), 2);
    EXPECT_EQ(ItemOf(w, "rota"), 2);
    // This box shows the opposite of its field: deleteWithoutWarning is 0, so the warning box is
    // on. Turning it off below must store 1.
    EXPECT_TRUE(w.Find<TCheckBox>("wabd")->IsOn());
    EXPECT_TRUE(IsUsable(w.Find<TCheckBox>("prom")));
    EXPECT_FALSE(w.Panel()->IsChanged());

    w.ChooseItem("days", 1);
    // The prompt depends on this switch. Turning it off must clear the prompt box as well as grey
    // it, and the 0 is then stored in place of the 1 set above.
    w.Click("rmfl"); // off
    EXPECT_FALSE(w.Find<TCheckBox>("prom")->IsOn());
    EXPECT_FALSE(IsUsable(w.Find<TCheckBox>("prom")));
    w.Click("wabd"); // off
    w.Click("shfl");
    EXPECT_TRUE(w.Find<TCheckBox>("hiex")->IsShown());
    w.Close();
    // Item 1 stands for 2 days, the same shift by one as when the value was shown.
    EXPECT_EQ(prefs.daysToDeleteSittingFolders, 2);
    EXPECT_EQ(prefs.removeImagesDefault, 0);
    EXPECT_EQ(prefs.promptBeforeRemoving, 0);
    EXPECT_EQ(prefs.deleteWithoutWarning, 1);
    // These two popups were not touched. They show item 2, so closing must turn that back into 1
    // and not store the item number.
    EXPECT_EQ(prefs.keepAllInMemory, 1);
    EXPECT_EQ(prefs.rotation, 1);
    EXPECT_EQ(prefs.showFileNameUnderThumbnail, 1);
}

TEST_F(ColourPreviewPanelsTest, AChangedDpiAloneLeavesRevertOffButReachesTheRecord)
{
    PreferencePanelWindow w(kPrefConstantPreviewWindow);
    w.Type("prdp", "150");
    // The comparison behind IsChanged() does not take the typed DPI into account. A false result
    // here means only that Revert has nothing to offer, not that closing has nothing to write.
    EXPECT_FALSE(w.Panel()->IsChanged());
    EXPECT_FALSE(IsUsable(w.FindInWindow<TButton>("rvrt")));
    // A setting that does count is changed here, to show that the button is off because of the DPI
    // and not because it never follows the panel. Closing then writes the typed 150 too.
    w.Click("lowr");
    EXPECT_TRUE(IsUsable(w.FindInWindow<TButton>("rvrt")));
    w.Close();
    EXPECT_EQ(getMyPreviewPrefs()->myPreviewDPI, 150);
}

TEST_F(ColourPreviewPanelsTest, TheCroppingWindowKeepsAModeNoButtonStandsFor)
{
    // Modes 3 and 5 have no button in the window, so none is on and OK must keep the stored
    // number. The other rows choose a button, whose mode replaces the old one: "8x10" gives 2 and
    // "othr" gives 6.
    const struct {
        SInt16 stored;
        IDType chosen; // kNoIdentifier: no button chosen
        SInt16 expected;
    } cases[] = { { 3, kNoIdentifier, 3 }, { 5, kNoIdentifier, 5 }, { 3, MakeOSType("8x10"), 2 }, { 1, MakeOSType("othr"), 6 } };
    for (const auto& c : cases) {
        // The stored and expected modes are joined into one number for the message, so 32 means
        // that 3 was stored and 2 is expected.
        SCOPED_TRACE(c.stored * 10 + c.expected);
        getMyPreviewPrefs()->croppingMode = c.stored;
        getMyPreviewPrefs()->cropWhere = 1;
        PreferencePanelWindow w(kPrefConstantPreviewWindow);
        ModalScript modal([&](TWindow* window) {
            auto* crop = dynamic_cast<TCroppingMarkWindow*>(window);
            EXPECT_NE(crop, nullptr);
            // The script returns a value and cannot use an ASSERT, so it leaves by hand when the
            // window is of another type, before the pointer is used.
            if (!crop)
                return kOK;
            // The window answers -1 when no button is on. That result must not be written to the
            // record as if it were a mode.
            EXPECT_EQ(crop->GetChosenCroppingMode(), c.stored == 1 ? 1 : -1);
            if (c.chosen != kNoIdentifier)
                dynamic_cast<TRadio*>(crop->FindSubView(c.chosen))->SetState(true, false);
            // The position goes from 1 to 3 in every row. In the rows that keep their mode, this
            // proves that OK really wrote the window's values.
            crop->SetCropWhere(3);
            return kOK;
        });
        w.Click("setc");
        EXPECT_EQ(modal.posed.size(), 1u);
        EXPECT_EQ(getMyPreviewPrefs()->croppingMode, c.expected);
        EXPECT_EQ(getMyPreviewPrefs()->cropWhere, 3);
    }
}

TEST_F(ColourPreviewPanelsTest, TheFrameColourGoesIntoTheRecordOnlyWhenConfirmed)
{
    const RGBColor start { 0xFFFF, 0, 0 };
    const RGBColor picked { 0x1111, 0x2222, 0x3333 };
    getMyPreviewPrefs()->cropFrameColor = start;
    PreferencePanelWindow w(kPrefConstantPreviewWindow);
    {
        // Without a colour the responder acts as a cancelled picker. It sits in a block so that it
        // is gone before the next responder takes over.
        vorltest::ColorPickerResponder picker(std::nullopt);
        w.Click("clor");
        ASSERT_EQ(picker.Pickers().size(), 1u);
        EXPECT_EQ(picker.Pickers()[0].prompt, "Pick color");
        EXPECT_TRUE(SameColor(picker.Pickers()[0].start, start));
        EXPECT_TRUE(SameColor(getMyPreviewPrefs()->cropFrameColor, start));
    }
    vorltest::ColorPickerResponder picker(picked);
    w.Click("clor");
    // The window is still open, so the confirmed colour must have been written by the picker's
    // answer and not by closing.
    EXPECT_TRUE(SameColor(getMyPreviewPrefs()->cropFrameColor, picked));
}

TEST_F(ColourPreviewPanelsTest, TheDragAndDropWindowWritesItsSwitchesOnOk)
{
    tPreviewPrefStruct& prefs = *getMyPreviewPrefs();
    prefs.enablePointAndShoot = 0;
    prefs.specialFastDrawOption = 1;
    PreferencePanelWindow w(kPrefConstantPreviewWindow);
    // The cancelled pass has to come first. After a confirmed one the switch would already be 1,
    // and a cancel could no longer be told from a write.
    for (IDType answer : { MakeOSType("canc"), kOK }) {
        ModalScript modal([&](TWindow* window) {
            EXPECT_TRUE(dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("fast")))->IsOn());
            // The box is turned on in both passes, so the answer alone decides whether the record
            // changes.
            dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("enps")))->SetState(true, false);
            return answer;
        });
        w.Click("drdr");
        EXPECT_EQ(prefs.enablePointAndShoot, answer == kOK ? 1 : 0);
    }
}

// ---- Preview images ------------------------------------------------------------------------

TEST_F(ColourPreviewPanelsTest, OnlyTheChosenItemsDescriptionIsInSight)
{
    PreferencePanelWindow w(kPrefConstantPreviewImages);
    const char texts[][5] = { "txt1", "txt2", "txt3", "txt4" };
    // The panel puts a description out of sight by moving it to 400, 400 and does not hide it. The
    // helper gives 0 for a text parked there and 1 for any other place, so a sum counts the texts
    // in sight.
    auto located = [&](int index) {
        const CLongRect_AC frame = w.Panel()->FindSubView(MakeOSType(texts[index]))->GetFrame();
        return frame.left == 400 && frame.top == 400 ? 0 : 1;
    };
    EXPECT_EQ(located(0) + located(1) + located(2) + located(3), 1); // as the stored choice 1
    EXPECT_EQ(located(0), 1);
    w.ChooseItem("pich", 5);
    // Item 5 has no description of its own among the four, so all of them must be parked and the
    // sum is 0.
    EXPECT_EQ(located(0) + located(1) + located(2) + located(3), 0);
    w.ChooseItem("pich", 2);
    EXPECT_EQ(located(1), 1);
    EXPECT_EQ(located(0) + located(2) + located(3), 0);
    // The chosen text must stand at its proper place. The helper alone would also accept any other
    // spot away from 400, 400.
    EXPECT_EQ(w.Panel()->FindSubView(MakeOSType("txt2"))->GetFrame().left, 8);
    EXPECT_EQ(w.Panel()->FindSubView(MakeOSType("txt2"))->GetFrame().top, 40);
}

TEST_F(ColourPreviewPanelsTest, AChangedSortOrderAloneLeavesRevertOffButReachesTheRecord)
{
    {
        PreferencePanelWindow w(kPrefConstantPreviewImages);
        w.ChooseItem("sort", 2);
        // Nothing else is changed in this window, so the new sort order must be stored even though
        // the panel reports no change. Storing only when IsChanged() is true would lose it.
        EXPECT_FALSE(w.Panel()->IsChanged());
        EXPECT_FALSE(IsUsable(w.FindInWindow<TButton>("rvrt")));
    }
    EXPECT_EQ(getMyPreviewImagePrefs()->sortMethod, 2);
    EXPECT_EQ(getMyPreviewImagePrefs()->previewImagesChoice, 1);
}

// ---- Panels without their optional controls ------------------------------------------------

TEST_F(ColourPreviewPanelsTest, PanelsWithoutTheirOptionalControlsShowCompareAndStore)
{
    vorltest::UseTestResources();
    tInputPrefs& input = *getMyInputPrefs();
    // These fields get values other than 0 before the window is built. A panel that took a missing
    // control for an empty or unchecked one would overwrite them, and the checks after closing
    // would show it.
    input.enableValidation = 1;
    input.numberOfDigits = 5;
    input.bringVorlToFrontOnDisconnect = 1;
    input.alwaysShowAllCustomers = 1;
    TWindow* window = NewTemplateWindow(9720, nullptr);
    ASSERT_NE(window, nullptr);
    auto* inputPanel = dynamic_cast<TInputPreferences*>(window->FindSubView(MakeOSType("dtel")));
    ASSERT_NE(inputPanel, nullptr);
    // A missing control must not count as a difference between the panel and the record.
    EXPECT_FALSE(inputPanel->IsChanged());
    dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("cnfr")))->SetState(true, false);
    EXPECT_TRUE(inputPanel->IsChanged());
    // This window was made straight from its template, without the helper class, so the test
    // closes it itself. Closing is what makes the panel store its values.
    window->Close();
    EXPECT_EQ(input.promptToSave, 1);
    EXPECT_EQ(input.enableValidation, 1);
    EXPECT_EQ(input.numberOfDigits, 5);
    EXPECT_EQ(input.bringVorlToFrontOnDisconnect, 1);
    EXPECT_EQ(input.alwaysShowAllCustomers, 1);

    tPreviewPrefStruct& preview = *getMyPreviewPrefs();
    preview.zoomImageOnLoad = 1;
    preview.doNotScrollToEnd = 1;
    preview.daysToDeleteSittingFolders = 7;
    preview.myPreviewDPI = 150;
    preview.promptBeforeRemoving = 1;
    window = NewTemplateWindow(9721, nullptr);
    ASSERT_NE(window, nullptr);
    auto* previewPanel = dynamic_cast<TPreviewWindowPrefs*>(window->FindSubView(MakeOSType("dtel")));
    ASSERT_NE(previewPanel, nullptr);
    EXPECT_FALSE(previewPanel->IsChanged());
    // The panel is given the record as its settings before anything is touched, so the changes and
    // the Revert below have a known starting point.
    previewPanel->SetSettings(preview);
    auto* kiosk = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("kios")));
    // The state is read from the box, so the test does not depend on the factory value. If the box
    // was off, the record must end with 1, otherwise with 0.
    const bool kioskWasOn = kiosk->IsOn();
    kiosk->SetState(!kioskWasOn, false);
    EXPECT_TRUE(previewPanel->IsChanged());
    previewPanel->Revert();
    EXPECT_FALSE(previewPanel->IsChanged());
    // Revert has put the box back, so it has to be switched once more. Without this there would be
    // no change for closing to store.
    kiosk->SetState(!kioskWasOn, false);
    window->Close();
    EXPECT_EQ(preview.enableKioskMode, kioskWasOn ? 0 : 1);
    EXPECT_EQ(preview.zoomImageOnLoad, 1);
    EXPECT_EQ(preview.doNotScrollToEnd, 1);
    EXPECT_EQ(preview.daysToDeleteSittingFolders, 7);
    EXPECT_EQ(preview.myPreviewDPI, 150);
    EXPECT_EQ(preview.promptBeforeRemoving, 1);
}

// ---- On screen -----------------------------------------------------------------------------

TEST_F(ColourPreviewPanelsTest, OnScreenTheInputRowShowsThePanelsControlsAtTheirFrames)
{
    PreferencePanelWindow w(kPrefConstantInput);
    TWindow* window = w.Window();
    window->Open();
    // Pending drawing is finished before the picture is taken, since the pixel counts below depend
    // on it.
    window->UpdateWindow();
    const QImage image = window->GetSurface()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const std::string path = vorltest::TestRoot() + "/input-panel.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    std::printf("input panel on screen: %s\n", path.c_str());

    // Frames are in window units and the picture is in device pixels. With a ratio of 2, the point
    // 10, 20 is looked up at pixel 20, 40, one sample for each point of the frame.
    const double scale = image.devicePixelRatio();
    // Drawn pixels: text, frames and marks, also greyed ones (the kind is
    // disabled without the main window, as during a sitting).
    auto drawnPixels = [&](const CLongRect_AC& area) {
        // A sample counts when its grey value is below 200 on the scale from 0 for black to 255
        // for white, so a light background is not counted. The right and bottom edges lie outside
        // the frame.
        int count = 0;
        for (long v = area.top; v < area.bottom; ++v)
            for (long h = area.left; h < area.right; ++h)
                if (qGray(image.pixel(int(h * scale), int(v * scale))) < 200)
                    ++count;
        return count;
    };
    const char ids[][5] = { "type", "filp", "mode", "rota", "csrc", "edit", "usth", "auma", "chap" };
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        auto* control = w.Find<TNativeControl>(id);
        ASSERT_NE(control, nullptr);
        const CLongRect_AC frame = control->GetFrameInWindow();
        QWidget* widget = control->GetWidget();
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        // QRect takes a width and a height while the frame stores its edges, hence the
        // differences. The widget has to sit where the view's own frame says it is.
        EXPECT_EQ(widget->geometry(), QRect(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top));
        // A widget can be visible and in place and still draw nothing, so at least one dark sample
        // is required within its frame.
        EXPECT_GT(drawnPixels(frame), 0);
    }
    // The camera group lies beyond the panel for image files: nothing of it shows.
    auto* pcCard = w.Find<TNativeControl>("uspc");
    // The control must exist even though it is out of sight. Only then does the check below say
    // something about its visibility.
    ASSERT_NE(pcCard, nullptr);
    EXPECT_FALSE(pcCard->GetWidget()->isVisible());
}

} // namespace
