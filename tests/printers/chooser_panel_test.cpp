// The system printer's panel in the preferences window ("  OS Print
// Center"), driven through its controls as the operator uses them, and its
// page-setup button that keeps the page setup in the user defaults.

#include "printers/ChooserPrefs.h"
#include "printers/ChooserPrefsPanel.h"
#include "printers/PersistentPageSetup.h"

#include "app/ViewClassRegistration.h"
#include "prefs/PanelControls.h"
#include "prefs/PanelTestSupport.h"
#include "support/PreferencePanelWindow.h"
#include "support/PrintDialogResponder.h"
#include "support/PrivateCupsServer.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/PrintOperation.h"
#include "framework/Window.h"
#include "system/UserDefaults.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using vorltest::PreferencePanelWindow;

namespace {

// The number by which PreferencePanelWindow is asked for this panel. The first test checks that
// the expected panel class comes out of it.
constexpr short kOSPrintCenter = 14;

// The seven controls a locked row disables, and their fields.
struct Bound {
    const char* id;
    SInt16 tChooserPreferences::*field;
};
// The image route's check box "usco" and the page-setup button "ccps" are left out because they
// stay usable in a locked row.
const Bound kSeven[] = {
    { "pone", &tChooserPreferences::doUsePrintOneAsDefault },
    { "matc", &tChooserPreferences::doMatchOrientaion },
    { "mirr", &tChooserPreferences::mirror },
    { "fdpi", &tChooserPreferences::forcedDPI },
    { "shpr", &tChooserPreferences::showPrintJobDialog4Packages },
    { "togg", &tChooserPreferences::doToggleChooserPrinters },
    { "proc", &tChooserPreferences::alwaysPrintThroughProcessor },
};

// Packs four characters into one number, the first in the highest byte: "pone" becomes 0x706F6E65.
// The id must have at least four characters. The cast keeps a character above 127 from being
// sign-extended over the others.
IDType Id(const char* id)
{
    IDType value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(id[i]);
    return value;
}

// Each test starts from the factory record and a fresh shared page setup. Both are global, so the
// fixture keeps a copy of the record and puts it back afterwards; otherwise one test's clicks
// would show in the next.
class ChooserPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        vorltest::IsolatePrinting(); // the page setup never sees a printer of the machine
        paneltest::UnlockAllRows();
        // The copy has to be taken before the next line overwrites the record with factory values.
        fSaved = *getMyChooserPrefs();
        setMyChooserPrefToFactoryDefaults(getMyChooserPrefs());
        ResetSharedPrintInfo();
    }
    void TearDown() override
    {
        *getMyChooserPrefs() = fSaved;
        ResetSharedPrintInfo();
    }

    static bool Usable(const PreferencePanelWindow& w, const char* id)
    {
        return paneltest::IsUsable(w.Panel()->FindSubView(Id(id)));
    }
    static bool On(const PreferencePanelWindow& w, const char* id)
    {
        return GetPanelCheckBox(w.Panel(), Id(id), false);
    }
    // The operator clicks a check box or button of the panel.
    static void Click(const PreferencePanelWindow& w, const char* id)
    {
        auto* control = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(Id(id)));
        // A failed ASSERT leaves just this helper, and the calling test runs on. A disabled button
        // ignores click(), so a click takes effect only while the control is usable.
        ASSERT_NE(control, nullptr) << id;
        if (auto* button = qobject_cast<QAbstractButton*>(control->GetWidget()))
            button->click();
    }
    // The revert button is looked up in the whole window, not in the panel. The tests read its
    // state as the sign that the window has noticed a change.
    static bool RevertUsable(const PreferencePanelWindow& w)
    {
        return paneltest::IsUsable(w.FindInWindow<TView>("rvrt"));
    }

    tChooserPreferences fSaved {};
    TApplication app;
};

TEST_F(ChooserPanel, ShowsTheFactoryRecordAndThePageSetupFollowsTheImageRoute)
{
    PreferencePanelWindow w(kOSPrintCenter);
    ASSERT_NE(dynamic_cast<TChooserPreferences*>(w.Panel()), nullptr);
    // The -1 passed along cannot be mistaken for the expected 72.
    EXPECT_EQ(GetPanelValue(w.Panel(), Id("fdpi"), -1), 72);
    EXPECT_TRUE(On(w, "matc"));
    for (const char* id : { "mirr", "pone", "shpr", "togg", "proc", "usco" })
        EXPECT_FALSE(On(w, id)) << id;
    EXPECT_FALSE(Usable(w, "ccps"));

    // The page-setup button follows this check box at once, in both directions, without the window
    // being closed or saved.
    w.Click("usco");
    EXPECT_TRUE(Usable(w, "ccps"));
    EXPECT_FALSE(RevertUsable(w)) << "the image route does not count as a change";
    w.Click("usco");
    EXPECT_FALSE(Usable(w, "ccps"));

    w.Click("mirr");
    EXPECT_TRUE(RevertUsable(w));
    w.Panel()->Revert();
    EXPECT_FALSE(On(w, "mirr"));
    EXPECT_FALSE(w.Panel()->IsChanged());

    // Both boxes are ticked first, so that the factory call has something to undo. The page-setup
    // button must then go off too, although the check box was cleared from code and not by a
    // click.
    w.Click("usco");
    w.Click("mirr");
    w.Panel()->SetFactorySettings();
    EXPECT_FALSE(On(w, "mirr"));
    EXPECT_FALSE(On(w, "usco"));
    EXPECT_FALSE(Usable(w, "ccps"));
}

TEST_F(ChooserPanel, ClosingWritesTheEightControlsIntoTheRecord)
{
    // Set before the window is built, because the panel fills its controls from the record at that
    // time.
    getMyChooserPrefs()->doUsePrintOneAsDefault = 5; // a legacy value, shown ticked
    PreferencePanelWindow w(kOSPrintCenter);
    EXPECT_TRUE(On(w, "pone"));
    // "pone" is left out on purpose: it stays ticked as shown, and closing still turns the stored
    // 5 into 1. "matc" starts ticked, so its click ends in 0 while the others end in 1.
    for (const char* id : { "mirr", "matc", "shpr", "togg", "proc", "usco" })
        Click(w, id);
    w.Type("fdpi", "300");
    w.Close();
    const tChooserPreferences* prefs = getMyChooserPrefs();
    EXPECT_EQ(prefs->mirror, 1);
    EXPECT_EQ(prefs->forcedDPI, 300);
    EXPECT_EQ(prefs->doMatchOrientaion, 0);
    EXPECT_EQ(prefs->doUsePrintOneAsDefault, 1);
    EXPECT_EQ(prefs->showPrintJobDialog4Packages, 1);
    EXPECT_EQ(prefs->doToggleChooserPrinters, 1);
    EXPECT_EQ(prefs->alwaysPrintThroughProcessor, 1);
    EXPECT_EQ(prefs->useCocoaPrinting, 1);
}

TEST_F(ChooserPanel, ALockedRowDisablesAllButTheImageRouteControls)
{
    // With the image route off the page-setup button would be disabled anyway, and the check that
    // a locked row leaves it usable could not hold.
    getMyChooserPrefs()->useCocoaPrinting = 1;
    PreferencePanelWindow w(kOSPrintCenter);
    w.Panel()->ViewsEnable(false);
    for (const Bound& b : kSeven)
        EXPECT_FALSE(Usable(w, b.id)) << b.id;
    EXPECT_TRUE(Usable(w, "usco"));
    EXPECT_TRUE(Usable(w, "ccps"));
    w.Panel()->ViewsEnable(true);
    for (const Bound& b : kSeven)
        EXPECT_TRUE(Usable(w, b.id)) << b.id;
}

TEST_F(ChooserPanel, ThePageSetupButtonKeepsThePageSetupWhateverTheAnswer)
{
    // A copy of the untouched default, kept as the reference for all cases. The landscape setup
    // differs from it in the orientation alone.
    const TSharedPrintInfo defaults = SharedPrintInfo();
    ResetSharedPrintInfo();
    TSharedPrintInfo letterLandscape = defaults;
    letterLandscape.record.orientation = 1;
    struct Case {
        const char* what;
        const TSharedPrintInfo* kept; // stored before the click, or none
        bool accept;
        std::string storedPaper;
        SInt16 storedOrientation;
    };
    // Accepting stores the paper chosen in the dialog. Cancelling still stores a setup: the
    // default if none was kept, otherwise the kept one with its orientation 1.
    const Case cases[] = {
        { "none kept, accepted", nullptr, true, "A4", 0 },
        { "none kept, cancelled", nullptr, false, defaults.record.paperKey, 0 },
        { "kept landscape, cancelled", &letterLandscape, false, defaults.record.paperKey, 1 },
    };
    for (const Case& c : cases) {
        // The shared setup and the stored key outlive a case, so both are cleared each time.
        // Otherwise the A4 accepted in the first case would turn up in the second.
        ResetSharedPrintInfo();
        UserDefaults::standardUserDefaults().removeObjectForKey(kPersistentPrinterSettingsKey);
        if (c.kept)
            UserDefaults::standardUserDefaults().setObject(PlistValue(ArchivePrintInfo(*c.kept)),
                                                           kPersistentPrinterSettingsKey);
        getMyChooserPrefs()->useCocoaPrinting = 1;
        // The responder must exist and have its answer before the click, since the dialog is
        // opened and answered within it.
        vorltest::PrintDialogResponder responder;
        if (c.accept)
            responder.AnswerAccept({}, "A4");
        else
            responder.AnswerCancel();
        PreferencePanelWindow w(kOSPrintCenter);
        w.Click("ccps");
        // Exactly one dialog is required before its entry 0 is read below.
        ASSERT_EQ(responder.Dialogs().size(), 1u) << c.what;
        EXPECT_EQ(responder.Dialogs()[0].kind, TStdPrintHandler::DialogKind::pageSetup) << c.what;
        EXPECT_EQ(responder.Dialogs()[0].printerName, defaults.record.printerName) << c.what;
        // Landscape is expected just where a landscape setup was stored, which shows that the
        // dialog starts from the kept setup and not from the default.
        EXPECT_EQ(responder.Dialogs()[0].landscape, c.kept != nullptr) << c.what;
        // Above the preferences window, posed above the floating windows.
        EXPECT_TRUE(responder.Dialogs()[0].aboveAllWindows) << c.what;
        TSharedPrintInfo stored;
        // Something readable must be stored after a cancel as well, since two of the three cases
        // cancel.
        ASSERT_TRUE(UnarchivePrintInfo(ReadFromMyUserDefaults(kPersistentPrinterSettingsKey).toData(), stored))
            << c.what;
        EXPECT_EQ(stored.record.paperKey, c.storedPaper) << c.what;
        EXPECT_EQ(stored.record.orientation, c.storedOrientation) << c.what;
        if (!c.accept && !c.kept) {
            EXPECT_EQ(stored, defaults) << c.what << ": the unchanged default";
        }
    }
}

TEST_F(ChooserPanel, OnScreenTheControlsStandInsideThePanelUnderTheGroupsLabel)
{
    PreferencePanelWindow w(kOSPrintCenter);
    TWindow* window = w.Window();
    // The window is opened and updated before any picture is taken. Without that the widgets would
    // not be visible and the visibility check below would fail.
    window->Open();
    window->Update();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    // The native controls are widgets over the surface: the grab shows them.
    const QImage shot = window->GetSurface()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(paneltest::TextOf(window, "text"), "  OS Print Center");
    TView* container = window->FindSubView(Id("view"));
    ASSERT_NE(container, nullptr);
    // This frame and those of the controls are all in window coordinates, so the rectangles can be
    // compared directly, even though the controls may sit deeper in the view tree.
    const CLongRect_AC area = container->GetFrameInWindow();
    const QRect inside(area.left, area.top, int(area.Width()), int(area.Height()));
    for (const char* id : { "mirr", "fdpi", "matc", "pone", "shpr", "togg", "proc", "usco", "ccps" }) {
        auto* control = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(Id(id)));
        ASSERT_NE(control, nullptr) << id;
        ASSERT_NE(control->GetWidget(), nullptr) << id;
        EXPECT_TRUE(control->GetWidget()->isVisible()) << id;
        const CLongRect_AC frame = control->GetFrameInWindow();
        const QRect where(frame.left, frame.top, int(frame.Width()), int(frame.Height()));
        EXPECT_TRUE(inside.contains(where)) << id;
        EXPECT_TRUE(surface.rect().contains(where)) << id;
        // Something is drawn there: not one flat colour.
        const QImage part = shot.copy(where);
        bool varied = false;
        // Compares with the top left pixel and stops at the first one that differs. A control that
        // drew nothing over a plain background leaves the area in one colour and fails.
        for (int y = 0; y < part.height() && !varied; ++y)
            for (int x = 0; x < part.width() && !varied; ++x)
                varied = part.pixel(x, y) != part.pixel(0, 0);
        EXPECT_TRUE(varied) << id;
    }
    EXPECT_TRUE(shot.save(QString::fromStdString(vorltest::TestRoot() + "/os-print-center-panel.png")));
    // The picture is saved in the test folder in any case. If the variable names a folder, a
    // second copy goes there, and a failure to save that copy does not fail the test.
    if (const char* keep = std::getenv("VORL_KEEP_SCREENSHOTS"))
        shot.save(QString::fromLocal8Bit(keep) + "/os-print-center-panel.png");
}

} // namespace
