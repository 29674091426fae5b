// The panels of the general, advanced, image-selection, advanced-2, edition
// and video groups, in the preferences window as the operator uses them.

#include "prefs/Advanced2Panels.h"
#include "printers/PackageStore.h"
#include "prefs/GeneralPanels.h"
#include "prefs/FolderRecords.h"
#include "prefs/SettingsPassword.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FileTestSupport.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Fields.h"

#include "base/MacMemory.h"
#include "files/Aliases.h"
#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "framework/Menus.h"
#include "support/FileDialogResponder.h"
#include "support/PasswordTyper.h"
#include "support/PreferencePanelWindow.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vorltest::PreferencePanelWindow;

// Turns the framework's string into UTF-8 so that it can be compared with a plain literal. Names
// held in records are wrapped in a CStr255_AC first, as in Text(CStr255_AC(stored.name.Data())).
std::string Text(const CStr255_AC& text)
{
    return text.ToUtf8();
}

// The id is an array of exactly five characters, a four-character view id and its terminator, so
// an id of another length does not compile. T has to be the view's class. A view that is not found
// gives an empty text, so a comparison with a non-empty text fails without a crash.
template <class T>
std::string TextOf(const PreferencePanelWindow& w, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* view = w.Find<T>(id))
        view->GetText(text);
    return Text(text);
}

// Null, and a view that is not a control, count as not usable. A true result therefore also proves
// that the control exists, while a false one does not.
bool IsUsable(TView* view)
{
    auto* control = dynamic_cast<TControl*>(view);
    return control && control->IsViewEnabled() && !control->IsDimmed();
}

// The preference groups, the password switch and the row locks are process-wide state that
// outlives a window. They are reset before each test, so the tests may run in any order and may
// take the factory values as their starting point.
struct PanelsTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        setMyGeneralPrefToFactoryDefaults(getMyGeneralPrefs());
        setMyAdvancedPrefToFactoryDefaults(getMyAdvancedPrefs());
        setMySelectImagePrefToFactoryDefaults(getMySelectImagePrefs());
        setMyAdvanced2PrefToFactoryDefaults(getMyAdvanced2Prefs());
        *getMyKestrovanePrefs() = tKestrovanePrefs {};
        // Works on the record that was just zeroed, so a field the factory function does not set
        // starts at zero and not at what an earlier test stored.
        setMyKestrovanePrefToFactoryDefaults(getMyKestrovanePrefs());
        setMyVideoPrefToFactoryDefaults(getMyVideoPrefs());
        gPasswordStructRef().enablePassword = 0;
        // Without this a row locked by one test would still be locked when the next one opens its
        // panel.
        ClearPreferenceLocks();
    }
};

// ---- General, advanced, image selection ----------------------------------------------------

TEST_F(PanelsTest, PasswordSwitchNeedsThePasswordAndGoesBackWithoutIt)
{
    vorltest::RecordingAlertPresenter alerts;
    vorltest::PasswordTyper typer;
    // The answers are used up in order, one for each click on the box. The first lacks a letter
    // and is refused, the second differs in letter case alone and is accepted, and the third click
    // finds the queue empty.
    typer.Type("lampwik").Type("LampWick");
    PreferencePanelWindow w(kPrefConstantGeneral);
    auto* box = w.Find<TCheckBox>("enpw");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsOn());

    w.Click("enpw"); // wrong password: the box goes back
    EXPECT_FALSE(box->IsOn());
    EXPECT_EQ(gPasswordStructRef().enablePassword, 0);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].params[0], " Invalid Password!");

    w.Click("enpw"); // the right one, in any letter case
    EXPECT_TRUE(box->IsOn());
    EXPECT_EQ(gPasswordStructRef().enablePassword, 1);
    // Still the one alert of the first click: accepting the password raises none.
    EXPECT_EQ(alerts.Alerts().size(), 1u);

    w.Click("enpw"); // no answer queued: cancelled, nothing changes
    EXPECT_TRUE(box->IsOn());
    EXPECT_EQ(gPasswordStructRef().enablePassword, 1);
}

TEST_F(PanelsTest, GeneralPanelStoresItsChoiceAndKeepsThePasswordControlsOnALockedRow)
{
    // Locks are kept by row number, so the panel's constant is translated first. The lock is set
    // before the window is built, so the panel opens on a row that is already locked.
    SetPreferenceRowLocked(getItemNumberFromConstant(kPrefConstantGeneral), true);
    PreferencePanelWindow w(kPrefConstantGeneral);
    EXPECT_TRUE(w.Find<TRadio>("spee")->IsOn());
    EXPECT_FALSE(IsUsable(w.Find<TRadio>("spee")));
    EXPECT_FALSE(IsUsable(w.Find<TRadio>("memo")));
    EXPECT_TRUE(IsUsable(w.Find<TCheckBox>("enpw")));
    EXPECT_TRUE(IsUsable(w.Find<TButton>("chpw")));

    // The radio is dimmed, so its state is set directly instead of by a click. The lock governs
    // what the operator can use: a change made this way still marks the panel and is stored when
    // it closes.
    w.Find<TRadio>("memo")->SetState(true, true);
    EXPECT_TRUE(w.Panel()->IsChanged());
    EXPECT_EQ(getMyGeneralPrefs()->optimizeForSpeed, 1); // not before the panel closes
    w.Close();
    EXPECT_EQ(getMyGeneralPrefs()->optimizeForSpeed, 0);
}

TEST_F(PanelsTest, AdvancedOffsetsAndOrientationReachTheGroupWhenAnotherRowIsChosen)
{
    PreferencePanelWindow w(kPrefConstantAdvanced);
    EXPECT_TRUE(w.Find<TRadio>("vert")->IsOn());
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Type("xoff", "12");
    w.Type("yoff", "-3");
    w.Click("horz");
    EXPECT_TRUE(w.Panel()->IsChanged());
    // Typed values stay in the panel's fields until it is left, so the group still has its factory
    // offset of 0.
    EXPECT_EQ(getMyAdvancedPrefs()->xOffset, 0);

    // Leaving the panel for another row stores its values just as closing the window does.
    w.ChooseGroup(kPrefConstantVideo);
    EXPECT_EQ(getMyAdvancedPrefs()->xOffset, 12);
    EXPECT_EQ(getMyAdvancedPrefs()->yOffset, -3);
    // The horizontal radio stores 1. The vertical one, on when the panel opened, stands for the
    // factory value 2.
    EXPECT_EQ(getMyAdvancedPrefs()->layoutOrientation, 1);

    // Shown again, the panel opens on what the group now holds; revert
    // goes back to that.
    w.ChooseGroup(kPrefConstantAdvanced);
    EXPECT_EQ(w.Find<TNumberText>("xoff")->GetValue(), 12);
    // 40 differs from both the 12 the panel opened on and the factory 0, so the check after Revert
    // shows which of the two it goes back to.
    w.Type("xoff", "40");
    w.Panel()->Revert();
    EXPECT_EQ(w.Find<TNumberText>("xoff")->GetValue(), 12);
    EXPECT_FALSE(w.Panel()->IsChanged());
}

TEST_F(PanelsTest, ImageSelectionFactoryButtonShowsAndStoresTheFactoryValues)
{
    tSelectImagePrefStruct* prefs = getMySelectImagePrefs();
    // All four fields start away from their factory values (1, 1, 0, 1 against 3, 0, 1, 0), so
    // none of the checks after the button can pass by chance.
    prefs->layoutChoice = 1;
    prefs->searchInAllSubFolders = 1;
    prefs->autoPreview = 0;
    prefs->autoZoom = 1;
    PreferencePanelWindow w(kPrefConstantPromptForImages);
    EXPECT_TRUE(w.Find<TRadio>("up_1")->IsOn());
    EXPECT_TRUE(w.Find<TCheckBox>("allf")->IsOn());

    w.Click("fact");
    // The window is still open here: the factory button writes to the group at once, unlike a
    // changed radio or text, which waits for closing.
    EXPECT_EQ(prefs->layoutChoice, 3);
    EXPECT_EQ(prefs->searchInAllSubFolders, 0);
    EXPECT_EQ(prefs->autoPreview, 1);
    EXPECT_EQ(prefs->autoZoom, 0);
    EXPECT_TRUE(w.Find<TRadio>("up_5")->IsOn());
    EXPECT_FALSE(w.Find<TRadio>("up_1")->IsOn());
    EXPECT_FALSE(w.Find<TCheckBox>("allf")->IsOn());
    EXPECT_TRUE(w.Find<TCheckBox>("auto")->IsOn());
    EXPECT_FALSE(w.Find<TCheckBox>("auzo")->IsOn());
    // Closing stores what the controls show. The checks after it make sure that this does not
    // bring back the values from before the button.
    w.Close();
    EXPECT_EQ(prefs->layoutChoice, 3);
    EXPECT_EQ(prefs->autoPreview, 1);
}

TEST_F(PanelsTest, ImageSelectionRadiosStoreTheLayoutIndex)
{
    // The radio ids carry the odd numbers 1 to 9, while the group stores an index from 1 to 5:
    // "up_7" is the fourth radio and stores 4.
    const struct {
        IDType radio;
        SInt16 layout;
    } cases[] = { { MakeOSType("up_1"), 1 }, { MakeOSType("up_3"), 2 }, { MakeOSType("up_5"), 3 },
                  { MakeOSType("up_7"), 4 }, { MakeOSType("up_9"), 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        // Starts on a different layout so that setting the radio is a real change: layout 1 starts
        // from 5, the others from 1. Otherwise the panel would have nothing to report as changed,
        // and the stored value would prove nothing.
        getMySelectImagePrefs()->layoutChoice = c.layout == 1 ? 5 : 1;
        PreferencePanelWindow w(kPrefConstantPromptForImages);
        auto* radio = dynamic_cast<TRadio*>(w.Panel()->FindSubView(c.radio));
        ASSERT_NE(radio, nullptr);
        radio->SetState(true, true);
        EXPECT_TRUE(w.Panel()->IsChanged());
        w.Close();
        EXPECT_EQ(getMySelectImagePrefs()->layoutChoice, c.layout);
    }
}

// ---- Advanced 2 ----------------------------------------------------------------------------

TEST_F(PanelsTest, BlurRadiusShowsOneDecimalAndRefusesMoreThan100)
{
    getMyAdvanced2Prefs()->blurRadius = 12.0f;
    PreferencePanelWindow w(kPrefConstantAdvanced2);
    auto* radius = w.Find<TFloatText>("radi");
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(TextOf<TEditText>(w, "radi"), "12.0");

    // Just above the limit of 100. The field keeps the error for the test to read, and closing
    // then leaves the group at 12.
    w.Type("radi", "100.5");
    EXPECT_EQ(radius->GetValidationError(), kValueTooLarge);
    w.Close(); // the refused value does not reach the group
    EXPECT_FLOAT_EQ(getMyAdvanced2Prefs()->blurRadius, 12.0f);

    // A new window is needed because the first one was closed with its refused value. 37.5 has an
    // exact float form and one decimal, so it passes through the text field without rounding.
    PreferencePanelWindow again(kPrefConstantAdvanced2);
    again.Type("radi", "37.5");
    again.Close();
    EXPECT_FLOAT_EQ(getMyAdvanced2Prefs()->blurRadius, 37.5f);
}

TEST_F(PanelsTest, Advanced2ControlsReachTheGroupAndOnlyMultipleModeCountsAsAChange)
{
    PreferencePanelWindow w(kPrefConstantAdvanced2);
    EXPECT_TRUE(w.Find<TCheckBox>("mult")->IsOn());
    EXPECT_EQ(w.Find<TNumberText>("secs")->GetValue(), 30);
    // These three edits do not mark the panel as changed, yet closing stores them. IsChanged
    // therefore drives the revert button and must not be used to decide whether the panel has
    // anything to store.
    w.Click("wexo");
    w.ChooseItem("coms", 3);
    w.Type("ipad", "10.0.0.7");
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Click("mult");
    EXPECT_TRUE(w.Panel()->IsChanged());
    EXPECT_TRUE(IsUsable(w.FindInWindow<TButton>("rvrt")));
    w.Close();
    const tAdvanced2Prefs* prefs = getMyAdvanced2Prefs();
    EXPECT_EQ(prefs->enableMutipleCKPrintMode, 0);
    EXPECT_EQ(prefs->wexoStuff, 1);
    EXPECT_EQ(prefs->computerStation, 3);
    EXPECT_EQ(Text(prefs->ipAddress), "10.0.0.7");
    // Neither timer value was edited. Closing writes the whole panel back, and these must come
    // through with their factory values.
    EXPECT_EQ(prefs->timerSeconds, 30);
    EXPECT_EQ(prefs->timerPackage, 4);
}

// Adds a scratch folder "server" with a subfolder "Production". The group starts on the outer
// folder and the dialog answers with the inner one, so the old and the new choice have different
// names and paths.
struct MasterServerFolderTest : PanelsTest {
    void SetUp() override
    {
        PanelsTest::SetUp();
        start = filetest::Scratch("server");
        folder = filetest::MakeFolders(start + "/Production");
    }
    // The group's folder is `path` (the dialog starts there).
    void SetGroupFolder(const std::string& path)
    {
        FSSpec item {};
        ASSERT_EQ(PathToFSSpec(path, &item), noErr);
        SetItemForm(getMyAdvanced2Prefs()->masterServerFolder, item);
    }
    std::string start;
    std::string folder;
};

TEST_F(MasterServerFolderTest, ChosenFolderIsStoredWithItsAliasAtOnce)
{
    SetGroupFolder(start);
    vorltest::FileDialogResponder responder;
    responder.AnswerPath(folder);
    PreferencePanelWindow w(kPrefConstantAdvanced2);
    EXPECT_EQ(TextOf<TStaticText>(w, "fldr"), "server");
    // 4558 is the id under which the folder's alias is kept. It must still be absent here, or the
    // later check could find an alias that the click did not write.
    EXPECT_EQ(ReadAliasHandle(4558), nullptr); // showing the folder stores nothing

    w.Click("msfd");
    EXPECT_EQ(responder.Records().at(0).folder.toStdString(), start);
    // A reference into the live group, read while the window is open, so these checks show that
    // the choice is stored without waiting for the panel to close.
    const tFolderFSSpec& stored = getMyAdvanced2Prefs()->masterServerFolder;
    EXPECT_EQ(Text(CStr255_AC(stored.name.Data())), "Production");
    EXPECT_EQ(stored.aliasID, 4558);
    EXPECT_EQ(Text(CStr255_AC(stored.defaultName.Data())), "Master Server Folder");
    // A folder is identified by its volume, its parent's id and its own name. The spec starts with
    // an empty name, and the copy then brings in the length byte together with the characters.
    FSSpec item { stored.vRefNum, stored.parID, { 0 } };
    std::memcpy(item.name, stored.name.Data(), sizeof item.name);
    std::string path;
    ASSERT_EQ(FSSpecToPath(item, path), noErr);
    EXPECT_EQ(path, folder);

    AliasHandle alias = ReadAliasHandle(4558);
    ASSERT_NE(alias, nullptr);
    std::string resolved;
    EXPECT_EQ(ResolveAliasToPath(alias, resolved), noErr);
    EXPECT_EQ(resolved, folder);
    // The handle read above belongs to the caller, so the test disposes of it once the alias is
    // resolved.
    DisposeHandle(alias);

    EXPECT_EQ(TextOf<TStaticText>(w, "fldr"), "Production");
    // The volume's name depends on the machine, so the label is compared with the stored name,
    // which is first checked not to be empty.
    const std::string volume = Text(CStr255_AC(stored.volName.Data()));
    EXPECT_FALSE(volume.empty());
    EXPECT_EQ(TextOf<TStaticText>(w, "volu"), volume);
    EXPECT_EQ(responder.Records().at(0).prompt, "Please choose the master server folder.");
}

TEST_F(MasterServerFolderTest, CancelledChoiceChangesNothing)
{
    SetGroupFolder(start);
    vorltest::FileDialogResponder responder;
    responder.AnswerCancel();
    PreferencePanelWindow w(kPrefConstantAdvanced2);
    // Taken after the panel has opened, so that the comparison covers the cancelled click alone.
    // Comparing bytes also catches a change behind the characters of a name.
    const tAdvanced2Prefs before = *getMyAdvanced2Prefs();
    w.Click("msfd");
    EXPECT_EQ(std::memcmp(&before.masterServerFolder, &getMyAdvanced2Prefs()->masterServerFolder,
                          sizeof(tFolderFSSpec)),
              0);
    EXPECT_EQ(ReadAliasHandle(4558), nullptr);
}

TEST_F(MasterServerFolderTest, FactoryButtonUnsetsTheFolderButLeavesItsTextsUntilRebuilt)
{
    SetGroupFolder(start);
    vorltest::FileDialogResponder responder;
    responder.AnswerPath(folder);
    PreferencePanelWindow w(kPrefConstantAdvanced2);
    w.Click("msfd");
    ASSERT_EQ(TextOf<TStaticText>(w, "fldr"), "Production");

    w.Click("fact");
    const tFolderFSSpec& stored = getMyAdvanced2Prefs()->masterServerFolder;
    // -9999 as both volume and parent marks a folder that is not set. The button also empties the
    // name but keeps the alias id and the default name, so the alias stored by the click can still
    // be found.
    EXPECT_EQ(stored.vRefNum, -9999);
    EXPECT_EQ(stored.parID, -9999);
    EXPECT_EQ(stored.name.Length(), 0);
    EXPECT_EQ(stored.aliasID, 4558);
    EXPECT_EQ(Text(CStr255_AC(stored.defaultName.Data())), "Master Server Folder");
    EXPECT_EQ(TextOf<TStaticText>(w, "fldr"), "Production");
    EXPECT_TRUE(w.Find<TCheckBox>("mult")->IsOn());

    // Built again, the panel finds the folder through the alias kept under
    // 4558 and shows the place the alias remembers.
    w.ChooseGroup(kPrefConstantAdvanced2);
    // The text may hold more than the folder's name, so the test looks for the name within it.
    EXPECT_NE(TextOf<TStaticText>(w, "fldr").find("Production"), std::string::npos);
}

TEST_F(MasterServerFolderTest, FolderThatCannotBeFoundKeepsItsVolumeName)
{
    // The volume's name is what finds the folder again when the volume is
    // back: showing the panel must not replace it.
    const struct {
        SInt16 vRefNum;
        SInt32 parID;
        const char* volName;
        const char* shown;
    } cases[] = {
        { -9999, -9999, "", "No directory selected" },            // never set
        { -5432, 1234, "Studio Server", "[Can not find directory]" }, // its volume is not mounted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        tFolderFSSpec& stored = getMyAdvanced2Prefs()->masterServerFolder;
        stored.vRefNum = c.vRefNum;
        stored.parID = c.parID;
        // The unset case has no name, while the other names a folder on a volume number that is
        // not mounted. The two must show different messages.
        stored.name = CStr63_AC(c.parID == -9999 ? "" : "Orders");
        stored.volName = CStr31_AC(c.volName);
        PreferencePanelWindow w(kPrefConstantAdvanced2);
        EXPECT_EQ(TextOf<TStaticText>(w, "fldr"), c.shown);
        EXPECT_EQ(TextOf<TStaticText>(w, "volu"), "Unknown Volume Name!");
        w.Close();
        // The label shows a placeholder in both cases. The group must keep its own value, "" or
        // "Studio Server", and not take over the label's text at closing.
        EXPECT_EQ(Text(CStr255_AC(getMyAdvanced2Prefs()->masterServerFolder.volName.Data())), c.volName);
    }
}

// ---- Locks ---------------------------------------------------------------------------------

// A locked row dims every control of its panel, also those its panel's own
// ViewsEnable leaves alone.
TEST_F(PanelsTest, LockedRowsDimEveryControlOfTheirPanels)
{
    const struct {
        short constant;
        IDType controls[2];
    } cases[] = {
        { kPrefConstantAdvanced2, { MakeOSType("mult"), MakeOSType("blur") } },
        { kPrefConstantVideo, { MakeOSType("vico"), MakeOSType("mrge") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constant);
        SetPreferenceRowLocked(getItemNumberFromConstant(c.constant), true);
        PreferencePanelWindow w(c.constant);
        ASSERT_NE(w.Panel(), nullptr);
        EXPECT_TRUE(w.Panel()->IsLocked());
        // The factory button is looked up in the window and not in the panel, and the lock has to
        // reach it too, since it would overwrite the locked group.
        EXPECT_FALSE(IsUsable(w.FindInWindow<TButton>("fact")));
        for (IDType id : c.controls)
            EXPECT_FALSE(IsUsable(w.Panel()->FindSubView(id))) << id;
    }
}

// ---- Edition and video ---------------------------------------------------------------------

TEST_F(PanelsTest, EditionRevertShowsTheValuesAtOpeningAndClosingStoresTheBoxes)
{
    PreferencePanelWindow w(kPrefConstantEdition);
    EXPECT_FALSE(w.Find<TCheckBox>("dem0")->IsOn());
    EXPECT_FALSE(w.Find<TCheckBox>("dem1")->IsOn());
    EXPECT_TRUE(w.FindInWindow<TButton>("rvrt")->IsDimmed());
    w.Click("dem0");
    w.Click("dem1");
    w.Click("dem6");
    EXPECT_FALSE(w.FindInWindow<TButton>("rvrt")->IsDimmed());
    w.Click("rvrt");
    EXPECT_FALSE(w.Find<TCheckBox>("dem0")->IsOn());
    EXPECT_FALSE(w.Find<TCheckBox>("dem1")->IsOn());
    EXPECT_FALSE(w.Find<TCheckBox>("dem6")->IsOn());

    // One box is set again after the revert, so the values stored at closing come from the boxes
    // as they stand then: option 6 is 1 and the reverted boxes leave nothing behind.
    w.Click("dem6");
    w.Type("fepr", "FT");
    w.Close();
    EXPECT_EQ(getMyKestrovanePrefs()->demOption6, 1);
    EXPECT_EQ(getMyKestrovanePrefs()->autoPrintPackageMode, 0);
    EXPECT_EQ(Text(CStr255_AC(getMyKestrovanePrefs()->ferrotabprefixes.Data())), "FT");
}

// A package number beyond the packages stored cannot be shown by its popup;
// closing the panel keeps it unless the operator chose another package.
TEST_F(PanelsTest, EditionKeepsAPackageNumberItsPopupCannotShowUntilAnotherIsChosen)
{
    ASSERT_TRUE(LoadMenus()); // the package popups' menu
    // The popup needs at least two packages for another one to be chosen. The loop adds just the
    // missing ones: with none stored it writes 1 and 2, with one stored it writes 2, and with two
    // or more it does nothing.
    for (short n = GetNumberOfPackages() + 1; n <= 2; ++n) {
        // The name is a length byte of 1 followed by one digit, which is enough because n is at
        // most 2 here.
        tPrintPackage package;
        package.packageName[0] = 1;
        package.packageName[1] = static_cast<unsigned char>('0' + n);
        ASSERT_TRUE(writePackage(&package, n, true));
    }
    // Counted from what is stored now, so it stays out of the popup's reach: with two packages it
    // is 7.
    const short beyond = static_cast<short>(GetNumberOfPackages() + 5);
    for (bool choose : { false, true }) {
        SCOPED_TRACE(choose ? "chosen" : "left");
        getMyKestrovanePrefs()->orientation1Package = beyond;
        PreferencePanelWindow w(kPrefConstantEdition);
        auto* popup = w.Find<TPopup>("chc1");
        ASSERT_NE(popup, nullptr);
        ASSERT_GE(popup->GetNumberOfItems(), 2);
        EXPECT_TRUE(w.FindInWindow<TButton>("rvrt")->IsDimmed());
        // Takes whichever of the first two items is not current, so that the choice is a real
        // change wherever the popup stands for a number it cannot show.
        if (choose)
            w.ChooseItem("chc1", popup->GetCurrentItem() == 2 ? 1 : 2);
        const short chosen = popup->GetCurrentItem();
        w.Close();
        EXPECT_EQ(getMyKestrovanePrefs()->orientation1Package, choose ? chosen : beyond);
    }
}

TEST_F(PanelsTest, OverlayFileIsChosenAmongTheGraphicsWithoutTheirCacheFiles)
{
    const std::string graphics = filetest::Scratch("graphics");
    const std::string category = filetest::MakeFolders(graphics + "/Borders");
    filetest::Touch(graphics + "/Monitor.png");
    const std::string cache = filetest::Touch(graphics + "/Monitor.png cache");
    const std::string deepCache = filetest::Touch(category + "/Frame cache");
    // What marks a cache file is its Finder type, set here on one file beside the picture and on
    // one in a subfolder.
    for (const std::string& path : { cache, deepCache }) {
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(path, &file), noErr);
        FInfo info {};
        info.fdType = MakeOSType("cach");
        ASSERT_EQ(FSpSetFInfo(&file, &info), noErr);
    }
    // The fixture does not reset this global, so the test saves it and puts it back at its end for
    // the tests that follow.
    const FSSpec savedGraphicsFolder = gOverlayFilesFSSpec;
    gOverlayFilesFSSpec = filetest::FolderSpec(graphics);

    vorltest::FileDialogResponder responder;
    responder.AnswerPath(graphics + "/Monitor.png");
    PreferencePanelWindow w(kPrefConstantEdition);
    w.Click("chng");

    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(responder.Records()[0].title, QString::fromUtf8("Choose a External Monitor file\u2026"));
    EXPECT_EQ(responder.Records()[0].folder.toStdString(), graphics);
    EXPECT_TRUE(responder.Records()[0].offered.contains("Monitor.png"));
    EXPECT_FALSE(responder.Records()[0].offered.contains("Monitor.png cache"));
    // Stored at once, before the panel closes, and shown.
    EXPECT_EQ(filetest::Name(getMyKestrovanePrefs()->overlayFile.name), "Monitor.png");
    EXPECT_EQ(TextOf<TStaticText>(w, "file"), "Monitor.png");
    // The cache files are visible again afterwards, in the subfolders too.
    for (const std::string& path : { cache, deepCache }) {
        EXPECT_FALSE(IsInvisibleItemAtPath(path)) << path;
    }
    gOverlayFilesFSSpec = savedGraphicsFolder;
}

TEST_F(PanelsTest, VideoPanelStoresBothSwitches)
{
    PreferencePanelWindow w(kPrefConstantVideo);
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Click("vico");
    EXPECT_TRUE(w.Panel()->IsChanged());
    w.Close();
    // Only the other switch was clicked, so this one is stored with the 0 it opened on.
    EXPECT_EQ(getMyVideoPrefs()->mergeVideo, 0);
    EXPECT_EQ(getMyVideoPrefs()->enableProcessorVideoCopy, 1);
}

} // namespace
