// The start-sitting panel of the preferences window as the operator uses
// it: the folder naming and its custom-name button, the card folder, the
// setups and their names, what a sitting locks, and what the panel looks
// like on screen.

#include "sittings/StartSittingPanel.h"

#include "app/ViewClassRegistration.h"
#include "app/Vorl2000Application.h"
#include "foundation/RemovableVolumes.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreferencesWindow.h"
#include "prefs/StartSittingPrefs.h"

#include "files/MacNames.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include "../foundation/FileTestSupport.h"
#include "prefs/PanelTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vorltest::PreferencePanelWindow;
using namespace paneltest;

// Selects the panel under test; each window in these tests is opened with it.
constexpr short kStartSittingConstant = 3;

// A free function such as ShownMainWindow cannot reach the fixture, so OutsideASitting publishes
// the raw pointer here. The fixture's fMain owns the window; null here stands for a sitting in
// progress.
TWindow* gShownMainWindow = nullptr;
TWindow* ShownMainWindow()
{
    return gShownMainWindow;
}
// What the application's layer connection gives.
TWindow* ApplicationMainWindow()
{
    // There may be no application object in a test run, and then there is no main window either.
    const TVorl2000Application* application = gVorlApplication();
    return application ? application->fMainWindow : nullptr;
}

// Packs four characters with the first in the highest byte: "pcim" gives 0x7063696D. The UInt8
// casts keep a negative char from spreading its sign bits over the others. The text must have at
// least four characters.
IDType Id(const char* code)
{
    return IDType((UInt8(code[0]) << 24) | (UInt8(code[1]) << 16) | (UInt8(code[2]) << 8) | UInt8(code[3]));
}

// A reference to the live record, not a copy, so a test sees what the panel stored without
// fetching the record again.
tStartSittingPrefStruct& Live()
{
    return *getMyStartSittingPrefs();
}

// The preference records and the main window source outlive a single test, so the fixture puts
// both into a known state before each test and gives the source back afterwards.
class StartSittingPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this comes before
        // any window.
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        LoadMenus();
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        validateStartSittingPrefs(getMyStartSittingPrefs());
        // Setup 1 is the starting point, so the tests that choose setup 2 or 4 make a real change.
        Live().currentStartSittingPref = 1;
        UnlockAllRows();
        OutsideASitting(true);
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        // This also installs ShownMainWindow as the source again, so the application's own source
        // has to be set after it, not before.
        OutsideASitting(false);
        setMainControlWindowSource(ApplicationMainWindow);
    }

    // The main control window is shown outside a sitting and hidden during one.
    void OutsideASitting(bool outside)
    {
        // A second call with the same value keeps the existing window, or the absence of one.
        if (outside && !fMain) {
            fMain = std::make_unique<TWindow>();
            fMain->Show(true, false);
        } else if (!outside) {
            fMain.reset();
        }
        // Taken after the window is made or destroyed, so the global never keeps a pointer to a
        // window that fMain has just deleted.
        gShownMainWindow = fMain.get();
        setMainControlWindowSource(ShownMainWindow);
    }

    std::unique_ptr<TWindow> fMain;
};

TEST_F(StartSittingPanel, TheCustomNameButtonFollowsTheNamingChoice)
{
    // The stored choice is set before each window is built, which tests the button's state on
    // opening. The loop after it tests the state after a change in the open panel.
    for (short stored : { 1, 3 }) {
        SCOPED_TRACE(stored);
        Live().folderCreationStringOrder = stored;
        PreferencePanelWindow w(kStartSittingConstant);
        EXPECT_EQ(IsUsable(w.Find<TView>("nmop")), stored == 3);
    }
    PreferencePanelWindow w(kStartSittingConstant);
    // The record still holds 3 from the loop above, so the list starts with the present choice,
    // then leaves 3, comes back to it and leaves it again. The button has to follow in both
    // directions.
    for (short item : { 3, 1, 2, 3, 4, 5 }) {
        SCOPED_TRACE(item);
        w.ChooseItem("stsi", item);
        EXPECT_EQ(IsUsable(w.Find<TView>("nmop")), item == 3);
        EXPECT_EQ(w.Find<TControl>("nmop")->IsDimmed(), item != 3);
    }
}

TEST_F(StartSittingPanel, ACameraSourceDisablesTheSubFolderSearch)
{
    for (OSType kind : { kInputKindFile, kInputKindCamera }) {
        // Set before the window is built, so that the panel opens with this kind of source.
        getMyInputPrefs()->kind = kind;
        PreferencePanelWindow w(kStartSittingConstant);
        EXPECT_EQ(IsUsable(w.Find<TView>("uses")), kind == kInputKindFile);
    }
}

TEST_F(StartSittingPanel, TheNoPromptBoxIsNoChangeOfThePanel)
{
    PreferencePanelWindow w(kStartSittingConstant);
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Click("dnpr");
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Click("shod");
    EXPECT_TRUE(w.Panel()->IsChanged());
    // Revert switches "shod" off, so the next click switches it on and closing stores 1.
    w.Panel()->Revert();
    EXPECT_FALSE(w.Find<TCheckBox>("shod")->IsOn());
    EXPECT_FALSE(w.Panel()->IsChanged());
    // Both reach the record when the panel closes.
    w.Click("shod");
    w.Click("dnpr");
    w.Close();
    EXPECT_EQ(Live().doNotPromptForSittingFolderCreation, 1);
    EXPECT_EQ(Live().browseFolders, 1);
}

TEST_F(StartSittingPanel, RenamingTheSetupRelabelsItsItem)
{
    PreferencePanelWindow w(kStartSittingConstant);
    w.ChooseItem("tsrc", 2);
    const std::string before = Live().currentSittingName.ToUtf8();
    // Cancel comes first, so `before` is still the right name when the dialog opens the second
    // time.
    for (IDType answer : { kCancel, kOK }) {
        // The script must be in place before the click, because the dialog opens and is answered
        // while the click is being handled. The new text is typed in both rounds, so the cancelled
        // one shows that typed text is dropped.
        ModalScript modal([&](TWindow* window) {
            EXPECT_EQ(TextOf(window, "text"), "Sitting Name:");
            EXPECT_EQ(TextOf(window, "name"), before);
            dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("name")))->SetText(CStr255_AC("Studio A"), false);
            return answer;
        });
        w.Click("edit");
        EXPECT_EQ(Live().currentSittingName.ToUtf8(), answer == kOK ? "Studio A" : before);
    }
    CStr255_AC item;
    w.Find<TPopup>("tsrc")->GetItemText(2, item);
    EXPECT_EQ(item.ToUtf8(), "Studio A");
    EXPECT_EQ(Live().currentStartSittingPref, 2);
}

TEST_F(StartSittingPanel, TheCardFolderIsStoredByItsIdAndItsNameOf31Characters)
{
    const std::string longName(40, 'c');
    // Forty characters, nine more than the 31 that the record keeps of a folder name.
    const std::string folder = filetest::MakeFolders(filetest::Scratch("card") + "/" + longName);
    // An empty `volume` means that the volume's name depends on the machine and is compared with
    // the stored name only through the panel's text.
    struct Case {
        std::string path;
        SInt32 dirID;
        short vRefNum;
        std::string shown;
        std::string volume;
    } cases[] = {
        { "/", 2, kRootVolumeRefNum, filetest::ListText(kCardRootNameList, kCardRootNameIndex), "Linux HD" },
        // The file layer names a folder whose name is longer than 31 by its
        // short name (the start, '#', a hash), which finds the folder again.
        { folder, filetest::DirIDOf(folder), filetest::FolderSpec(folder).vRefNum, ShortMacNameOf(longName), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new responder for each case, so that its list holds exactly the one dialog this click
        // opened.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(c.path);
        PreferencePanelWindow w(kStartSittingConstant);
        w.Click("pcim");
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose the memory card folder.");
        EXPECT_EQ(SInt32(Live().forcedPCCardDirID), c.dirID);
        EXPECT_EQ(TextOf(w.Panel(), "pfol"), c.shown);
        EXPECT_EQ(Live().pcCardDirName.ToUtf8(), c.shown.substr(0, 31));
        EXPECT_EQ(TextOf(w.Panel(), "vlnm"), Live().pcCardVolumeName.ToUtf8());
        if (!c.volume.empty()) {
            EXPECT_EQ(Live().pcCardVolumeName.ToUtf8(), c.volume);
        }
        EXPECT_EQ(gPCCardVRefNum, c.vRefNum);
        EXPECT_GT(Live().pathNameForPCCard.Length(), 0u);
    }
    // The record still holds the last case, the folder with the long name. Only the first 20
    // characters are compared with the real name, because the short name ends in '#' and a hash.
    EXPECT_EQ(Live().pcCardDirName.Length(), 31u);
    EXPECT_EQ(Live().pcCardDirName.ToUtf8().substr(0, 20), longName.substr(0, 20));
    EXPECT_NE(Live().pathNameForPCCard.ToUtf8().find(ShortMacNameOf(longName)), std::string::npos);

    // A cancelled choice changes nothing.
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerCancel();
    PreferencePanelWindow w(kStartSittingConstant);
    w.Click("pcim");
    EXPECT_EQ(SInt32(Live().forcedPCCardDirID), cases[1].dirID);
    EXPECT_EQ(Live().pcCardDirName.ToUtf8(), ShortMacNameOf(longName));
}

TEST_F(StartSittingPanel, ChoosingASetupStoresTheControlsAndShowsTheLiveRecord)
{
    PreferencePanelWindow w(kStartSittingConstant);
    // Both controls are changed while setup 1 is current. Finding 1 and 2 in the live record after
    // the move to setup 4 shows that choosing a setup does not lose unsaved changes.
    w.Click("shod");
    w.ChooseItem("ssch", 2);
    w.ChooseItem("tsrc", 4);
    EXPECT_EQ(Live().currentStartSittingPref, 4);
    EXPECT_EQ(Live().browseFolders, 1);
    EXPECT_EQ(Live().defaultStartSittingChoice, 2);
    EXPECT_TRUE(w.Find<TCheckBox>("shod")->IsOn());
    EXPECT_EQ(ItemOf(w, "ssch"), 2);
    EXPECT_EQ(ItemOf(w, "tsrc"), 4);
}

TEST_F(StartSittingPanel, ASittingLocksTheFolderAndCardGroupsAndClosingStoresTheVolume)
{
    // The sitting has to be in progress before the window is built, so that the panel opens
    // locked.
    OutsideASitting(false);
    PreferencePanelWindow w(kStartSittingConstant);
    EXPECT_FALSE(IsUsable(w.FindInWindow<TView>("fact")));
    for (const char* id : { "cls1", "cls2", "cls3", "vlnm" })
        EXPECT_FALSE(w.Panel()->FindSubView(Id(id))->IsEnabledInWindow()) << id;
    EXPECT_FALSE(w.Find<TView>("dnpr")->IsEnabledInWindow());
    // The text is put in although the field is disabled, and closing still stores it: 40 letters
    // go in and the record keeps the first 31.
    w.Type("vlnm", QString(40, QLatin1Char('v')));
    w.Close();
    EXPECT_EQ(Live().pcCardVolumeName.ToUtf8(), std::string(31, 'v'));
}

TEST_F(StartSittingPanel, TheButtonsOpenTheirWindows)
{
    // Five chars each: the four letters of the id and the closing zero.
    const struct {
        char button[5];
        char window[5];
    } cases[] = { { "nmop", "cfnw" }, { "alin", "cpyw" } };
    // The custom-name button is usable only with naming choice 3; with another choice the click
    // would open nothing.
    Live().folderCreationStringOrder = 3;
    PreferencePanelWindow w(kStartSittingConstant);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ModalScript modal([](TWindow*) { return kCancel; });
        w.Click(c.button);
        ASSERT_EQ(modal.posed.size(), 1u);
        EXPECT_EQ(modal.posed[0], MakeOSType(c.window));
    }
}

// Not only the background's white inside `area`.
bool ShowsSomething(const QImage& image, const QRect& area)
{
    // QRect's bottom and right are the last row and column inside it, hence <=. The valid check
    // skips points outside the image, and the mask drops alpha, so 0xFFFFFFFF counts as white.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

TEST_F(StartSittingPanel, OnScreenThePanelShowsItsControlsAtTheirFrames)
{
    PreferencePanelWindow w(kStartSittingConstant);
    // The window must be shown, updated and flushed before the picture is taken, or the grab could
    // miss drawing that is still pending.
    w.Window()->Show(true, true);
    w.Window()->UpdateWindow();
    FlushAllWindows();
    EXPECT_FALSE(w.Window()->GetSurfaceImage().isNull());
    // What a person sees: the drawn content with the controls' widgets.
    const QImage image = w.Window()->GetSurface()->grab().toImage();
    const std::string saved = filetest::Scratch("screen") + "/start-sitting-panel.png";
    EXPECT_TRUE(image.save(QString::fromStdString(saved)));
    for (const char* id : { "stsi", "nmop", "vlnm", "pcim", "shod", "ssch", "alin", "tsrc", "edit" }) {
        SCOPED_TRACE(id);
        // The widget is reached through TNativeControl, so an id that is missing or names another
        // kind of view gives null and ends the test here.
        auto* control = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(Id(id)));
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->GetWidget(), nullptr);
        const CLongRect_AC frame = control->GetFrameInWindow();
        const QRect geometry = control->GetWidget()->geometry();
        // A widget's geometry is relative to its parent, the frame to the window. They agree only
        // while the parent starts at the window's origin, which the picture lookup below relies on
        // too.
        EXPECT_EQ(geometry.left(), frame.left);
        EXPECT_EQ(geometry.top(), frame.top);
        EXPECT_TRUE(control->GetWidget()->isVisible());
        EXPECT_TRUE(ShowsSomething(image, geometry));
    }
}

} // namespace
