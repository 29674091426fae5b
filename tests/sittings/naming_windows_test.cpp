// The naming windows as the operator uses them: the image file-name window
// (kinds, number options and examples), the sitting-folder name window and
// the combine-sitting panel in the preferences window.

#include "sittings/TCustomFileNameWindow.h"
#include "sittings/TCustomFolderNameWindow.h"

#include "app/ViewClassRegistration.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/CombineSittingPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/StartSittingPrefs.h"
#include "prefs/TCombineSittingPrefs.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"

#include "support/FixedClock.h"
#include "support/LegacyResourceFile.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Packs four characters into one identifier with the first in the highest byte, so "rad1" becomes
// 0x72616431. The UInt8 casts keep a character above 127 from spreading its sign bits over the
// others. The code must have at least four characters.
IDType Id(const char* code)
{
    return IDType((UInt8(code[0]) << 24) | (UInt8(code[1]) << 16) | (UInt8(code[2]) << 8) | UInt8(code[3]));
}

std::string Text(const TView* view, const char* id)
{
    CStr255_AC text;
    GetPanelText(view, Id(id), text);
    return text.ToUtf8();
}

// The operator clicks a radio or check box.
void Click(TView* view, const char* id)
{
    // This goes through the real Qt button, so the window reacts as it does to the mouse. A
    // missing view or a disabled button leaves everything unchanged without an error, and a second
    // click on a check box undoes the first.
    if (auto* control = dynamic_cast<TNativeControl*>(view->FindSubView(Id(id))))
        if (auto* button = qobject_cast<QAbstractButton*>(control->GetWidget()))
            button->click();
}

// A view that cannot be found counts as not enabled, so a false answer alone does not prove that
// the view exists.
bool Enabled(const TView* view, const char* id)
{
    TView* found = view->FindSubView(Id(id));
    return found && found->IsEnabledInWindow();
}

// The answer for a missing view, (-1, -1), equals neither the shown position (8, 16) nor the
// parked one (200, 200), so a wrong identifier fails either comparison.
CLongPoint_AC Place(const TView* view, const char* id)
{
    TView* found = view->FindSubView(Id(id));
    return found ? found->GetFrame().TopLeft() : CLongPoint_AC(-1, -1);
}

// Fixture for both naming windows. They read and write process-wide preference records, so each
// test sets its values before opening a window and looks at the same records afterwards. The
// helpers above address the controls by their four-character codes.
class NamingWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application has to exist before a window creates its first widget.
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        // A plain starting point: the typed name, no Custom1 or folder parts.
        tStartSittingPrefStruct& prefs = *getMyStartSittingPrefs();
        tBaseNameStruct& name = prefs.copyImagePref.newName;
        name.type = 0;
        name.useText4Custom1 = name.useDate4Custom1 = name.useLocID4Custom1 = 0;
        name.imageNumNewNumberMode = 0;
        prefs.copyImagePref.doPrompt1 = prefs.copyImagePref.doPrompt2 = 0;
        prefs.useText4FolderName = prefs.useDate4FolderName = prefs.useLocationID4FolderName = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        // The examples show this number as "L0042", with four digits after the L.
        getMyInternetUploadPrefs()->locationID = 42;
    }
    // The records are the process's own: the next test of the binary starts
    // from the factory naming and without school mode.
    void TearDown() override
    {
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    }
    template <class W>
    std::unique_ptr<W> Open(short id)
    {
        // The cast gives null when the template builds another window class. The expectation does
        // not end the test, so callers assert on the result before using it.
        std::unique_ptr<W> window(dynamic_cast<W*>(NewTemplateWindow(id, nullptr)));
        EXPECT_TRUE(window);
        return window;
    }
    // Fixes the day that the examples print as 12-31-2009. As a member it is in place before SetUp
    // and lasts for the whole test.
    vorltest::FixedClock fClock { 2009, 12, 31 };
};

// Opens the window once for each stored kind. The group that belongs to the kind must sit in the
// visible place and the other seven must be parked. Kinds 6 and 7 share "vue7", and kind 3 has no
// row here.
TEST_F(NamingWindows, EachKindShowsItsGroupAndSetsItsNumbering)
{
    const struct {
        int kind;
        const char* group;
        const char* mode;        // the numbering radio the kind forces, or ""
        bool numberModeEnabled;
    } kinds[] = {
        { 0, "vue1", "", true }, { 1, "vue2", "", true }, { 2, "vue3", "", true },
        { 4, "vue5", "fff1", false }, { 5, "vue6", "fff1", false }, { 6, "vue7", "fff2", true },
        { 7, "vue7", "fff2", true }, { 8, "vue8", "fff2", true },
    };
    const char* groups[] = { "vue1", "vue2", "vue3", "vue4", "vue5", "vue6", "vue7", "vue8" };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        getBaseNamePrefPtr()->type = SInt16(k.kind);
        // Stored mode 3 is neither of the radios a kind forces, so finding "fff1" or "fff2" below
        // shows that the kind overrode the stored choice.
        getBaseNamePrefPtr()->imageNumNewNumberMode = 3;
        auto w = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
        ASSERT_TRUE(w);
        // Adding the kind to the code raises its last character: kind 0 is "rad1" and kind 8 is
        // "rad9". Radio numbers are therefore one higher than kind numbers throughout these tests.
        EXPECT_EQ(GetPanelClusterChoice(w.get(), MakeOSType("clus")), MakeOSType("rad1") + IDType(k.kind));
        for (const char* group : groups) {
            const bool chosen = std::strcmp(group, k.group) == 0;
            EXPECT_EQ(Place(w.get(), group),
                chosen ? CLongPoint_AC(8, 16) : CLongPoint_AC(200, 200))
                << group;
        }
        if (*k.mode) {
            EXPECT_EQ(GetPanelClusterChoice(w.get(), MakeOSType("cls2")), Id(k.mode));
        }
        EXPECT_EQ(Enabled(w.get(), "cls2"), k.numberModeEnabled);
    }
}

TEST_F(NamingWindows, KindSpecificValuesAndTheTwoFixedRadios)
{
    getBaseNamePrefPtr()->type = 7; // kind 7 cannot be chosen here, but shows when stored
    auto w = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
    ASSERT_TRUE(w);
    EXPECT_TRUE(IsPanelRadioOn(w.get(), MakeOSType("rad8")));
    EXPECT_FALSE(Enabled(w.get(), "rad8"));
    EXPECT_EQ(Text(w.get(), "frmt"), "YYYYMMDDHHMMSSNNNN");
    CStr255_AC title;
    dynamic_cast<TTitledControl*>(w->FindSubView(MakeOSType("rad7")))->GetText(title);
    EXPECT_EQ(title.ToUtf8(), "Custom4 (Vendaro)");

    // "rad7" is kind 6, whose format lacks the four N places of kind 7. Both use the same group,
    // so the format text has to be replaced on the click.
    Click(w.get(), "rad7");
    EXPECT_EQ(Text(w.get(), "frmt"), "YYYYMMDDHHMMSS");
    Click(w.get(), "rad9");
    EXPECT_EQ(Text(w.get(), "rndm"), "???");
    // "rad4" is kind 3. It shows five digits and locks "mmnm", and going back to "rad1" has to
    // unlock it again.
    Click(w.get(), "rad4");
    EXPECT_EQ(GetPanelValue(w.get(), MakeOSType("digi"), 0), 5);
    EXPECT_FALSE(Enabled(w.get(), "mmnm"));
    Click(w.get(), "rad1");
    EXPECT_TRUE(Enabled(w.get(), "mmnm"));
}

TEST_F(NamingWindows, NumberExamplesAndDigitLimits)
{
    tBaseNameStruct& name = *getBaseNamePrefPtr();
    name.imageNumPadWithZeros = 1;
    name.imageNumMaxDigits = 3;
    auto w = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
    ASSERT_TRUE(w);
    // Three digits with padding give 001 as the first example and 999, the largest number that
    // fits, as the second.
    EXPECT_EQ(Text(w.get(), "smp1"), "\"baseName_001.ext\"");
    EXPECT_EQ(Text(w.get(), "smp2"), "\"baseName_999.ext\"");
    EXPECT_TRUE(Enabled(w.get(), "cls4"));

    // Without padding the number stands right-aligned in its digits.
    Click(w.get(), "padz");
    EXPECT_FALSE(Enabled(w.get(), "cls4"));
    EXPECT_EQ(Text(w.get(), "smp1"), "\"baseName_  1.ext\"");
    SetPanelValue(w.get(), MakeOSType("digi"), 1);
    // The event is sent by hand after the value is set, so that the window handles the change and
    // renews its examples.
    w->DoEvent(120, w->FindSubView(MakeOSType("digi")), nullptr);
    EXPECT_EQ(Text(w.get(), "smp1"), "\"baseName_1.ext\"");

    // Values outside 1 to 6 are moved to the nearest limit: 0 becomes 1 and 9 becomes 6.
    for (auto [typed, held] : { std::pair { 0L, 1L }, std::pair { 9L, 6L } }) {
        SetPanelValue(w.get(), MakeOSType("digi"), typed);
        w->DoEvent(120, w->FindSubView(MakeOSType("digi")), nullptr);
        EXPECT_EQ(GetPanelValue(w.get(), MakeOSType("digi"), -1), held) << typed;
    }
}

TEST_F(NamingWindows, PromptGapsAndSchoolModeEnabling)
{
    auto w = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
    ASSERT_TRUE(w);
    const struct {
        const char* mode;
        bool prompts, gaps;
    } modes[] = { { "fff1", false, false }, { "fff2", false, true }, { "fff3", true, false }, { "fff4", true, false } };
    // The prompts and the gap option are never enabled together: "fff2" enables only the gaps,
    // "fff3" and "fff4" only the prompts, and "fff1" neither.
    for (const auto& m : modes) {
        Click(w.get(), m.mode);
        EXPECT_EQ(Enabled(w.get(), "vvv2"), m.prompts) << m.mode;
        EXPECT_EQ(Enabled(w.get(), "figa"), m.gaps) << m.mode;
    }

    // School mode is switched on before the second window opens, so that window has to start with
    // these groups disabled.
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    auto school = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
    for (const char* group : { "ctop", "cls2", "cls3" })
        EXPECT_FALSE(Enabled(school.get(), group)) << group;
    // Choosing a kind sets the enabling again, and outside school mode kinds 0, 2 and 8 leave the
    // numbering "cls2" enabled. Each click must therefore respect the school mode anew.
    for (const char* kind : { "rad3", "rad5", "rad9", "rad1" }) {
        Click(school.get(), kind);
        for (const char* group : { "ctop", "cls2", "cls3" })
            EXPECT_FALSE(Enabled(school.get(), group)) << kind << " " << group;
    }
}

TEST_F(NamingWindows, Custom1ExampleFollowsTheViews)
{
    tBaseNameStruct& name = *getBaseNamePrefPtr();
    name.type = 2;
    name.useText4Custom1 = 1;
    name.useDate4Custom1 = 1;
    name.useLocID4Custom1 = 1;
    name.text4Custom1 = CStr31_AC("ABC");
    auto w = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
    ASSERT_TRUE(w);
    // The parts stand in the order text, date, location with an underscore between them.
    EXPECT_EQ(Text(w.get(), "eg.3"), "ABC_12-31-2009_L0042");

    // An empty text drops out together with its underscore. The click on "uslo" takes the location
    // away too, so only the date remains.
    SetPanelText(w.get(), MakeOSType("bas3"), CStr255_AC(""));
    Click(w.get(), "uslo");
    EXPECT_EQ(Text(w.get(), "eg.3"), "12-31-2009");

    // A long composition is shown whole.
    SetPanelText(w.get(), MakeOSType("bas3"), CStr255_AC("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    Click(w.get(), "uslo");
    // The result has 43 characters: 26 letters, 11 for the date and 6 for the location, each with
    // its underscore. That is more than the 31 that the stored text can hold.
    EXPECT_EQ(Text(w.get(), "eg.3"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ_12-31-2009_L0042");
}

TEST_F(NamingWindows, GetSettingsStoresEveryFieldAndCancelNothing)
{
    const tStartSittingPrefStruct before = *getMyStartSittingPrefs();
    {
        // Closed without OK: nothing reaches the preferences.
        auto w = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
        Click(w.get(), "rad3");
        Click(w.get(), "uscn");
        SetPanelText(w.get(), MakeOSType("bas3"), CStr255_AC("Changed"));
    }
    // The whole record is compared, so a change to any field would show, not just to the three
    // touched above.
    EXPECT_EQ(std::memcmp(getMyStartSittingPrefs(), &before, sizeof before), 0);

    // The kinds 6-8 hold the numbering at 'fff2' on every radio click, so
    // the numbering is chosen under Custom1 and the random kind taken last.
    auto w = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
    Click(w.get(), "rad3");
    Click(w.get(), "uscn");
    Click(w.get(), "usdt");
    SetPanelText(w.get(), MakeOSType("flnm"), CStr255_AC("Portrait"));
    // Forty characters are typed on purpose: the stored text is cut to 31, as checked below.
    SetPanelText(w.get(), MakeOSType("bas3"), CStr255_AC(std::string(40, 'x').c_str()));
    Click(w.get(), "fff3");
    Click(w.get(), "wri3");
    Click(w.get(), "ask1");
    Click(w.get(), "prfx");
    SetPanelText(w.get(), MakeOSType("prtx"), CStr255_AC("PRE"));
    Click(w.get(), "sufa");
    SetPanelText(w.get(), MakeOSType("suff"), CStr255_AC("SUF"));
    SetPanelText(w.get(), MakeOSType("rndm"), CStr255_AC("ABCD"));
    Click(w.get(), "seqn");
    // Reading the settings does not end the editing. This first call catches the numbering chosen
    // under Custom1, where the third radio is stored as 2, before the random kind replaces it.
    w->GetSettings();
    EXPECT_EQ(getMyStartSittingPrefs()->copyImagePref.newName.imageNumNewNumberMode, 2);
    Click(w.get(), "rad9");
    SetPanelText(w.get(), MakeOSType("rndm"), CStr255_AC("ABCD"));
    w->GetSettings();

    const tStartSittingPrefStruct& prefs = *getMyStartSittingPrefs();
    const tBaseNameStruct& name = prefs.copyImagePref.newName;
    EXPECT_EQ(name.type, 8);
    EXPECT_EQ(name.useText4Custom1, 1);
    EXPECT_EQ(name.useDate4Custom1, 1);
    // This text belongs to another kind than the one chosen last, so fields are stored whichever
    // kind is selected.
    EXPECT_EQ(name.text4StandardType, "Portrait");
    EXPECT_EQ(name.text4Custom1.Length(), 31);
    // The 2 stored by the first call has become 1, the value of "fff2", because the click on
    // "rad9" forced that radio.
    EXPECT_EQ(name.imageNumNewNumberMode, 1);
    EXPECT_EQ(name.imageNumOverwriteExisting, 2);
    EXPECT_EQ(prefs.copyImagePref.doPrompt1, 1);
    EXPECT_EQ(name.usePrefixForFileName, 1);
    EXPECT_EQ(name.prefixForFileName, "PRE");
    EXPECT_EQ(name.useSuffixForFileName, 1);
    EXPECT_EQ(name.suffixForFileName, "SUF");
    // Four letters were typed, but the code keeps only the first three.
    EXPECT_EQ(std::string(name.locationCode.Bytes()), "ABC");
    EXPECT_EQ(name.addSequenceNumberToRandomID, 1);
}

TEST_F(NamingWindows, FolderNameWindowGroupsExampleAndChoice)
{
    tStartSittingPrefStruct& prefs = *getMyStartSittingPrefs();
    prefs.useCustomFolderName = 0;
    auto w = Open<TCustomFolderNameWindow>(kCustomFolderNameWindowID);
    ASSERT_TRUE(w);
    w->SetSettings();
    EXPECT_EQ(Place(w.get(), "vue1"), CLongPoint_AC(8, 16));

    Click(w.get(), "rad2");
    EXPECT_EQ(Place(w.get(), "vue2"), CLongPoint_AC(8, 16));
    EXPECT_EQ(Place(w.get(), "vue1"), CLongPoint_AC(200, 200));
    EXPECT_EQ(Place(w.get(), "vue4"), CLongPoint_AC(200, 200));

    // Setting the text alone is not relied on to renew the example; the clicks that follow bring
    // it up to date with the new text.
    SetPanelText(w.get(), MakeOSType("bas2"), CStr255_AC("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    Click(w.get(), "uscn");
    Click(w.get(), "usdt");
    EXPECT_EQ(Text(w.get(), "eg.2"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ_12-31-2009");
    Click(w.get(), "uslo");
    EXPECT_EQ(Text(w.get(), "eg.2"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ_12-31-2009_L0042");

    Click(w.get(), "rad3");
    w->GetSettings();
    // The stored choice counts from 0, so the third radio gives 2. The text and its switch,
    // entered under the second radio, are stored all the same.
    EXPECT_EQ(prefs.useCustomFolderName, 2);
    EXPECT_EQ(prefs.useText4FolderName, 1);
    EXPECT_EQ(prefs.text4CustomFolderName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(NamingWindows, FolderNameChoiceOutsideTheRadiosIsKept)
{
    getMyStartSittingPrefs()->useCustomFolderName = 5;
    auto w = Open<TCustomFolderNameWindow>(kCustomFolderNameWindowID);
    ASSERT_TRUE(w);
    w->SetSettings();
    // A stored 5 matches none of the three radios, so none is on. GetSettings must then leave the
    // value alone instead of writing a default over it.
    for (const char* radio : { "rad1", "rad2", "rad3" })
        EXPECT_FALSE(IsPanelRadioOn(w.get(), Id(radio))) << radio;
    w->GetSettings();
    EXPECT_EQ(getMyStartSittingPrefs()->useCustomFolderName, 5);
}

TEST_F(NamingWindows, FileNameWindowOnScreen)
{
    getBaseNamePrefPtr()->type = 2;
    getBaseNamePrefPtr()->useDate4Custom1 = 1;
    getBaseNamePrefPtr()->imageNumPadWithZeros = 1;
    getBaseNamePrefPtr()->imageNumMaxDigits = 4;
    auto w = Open<TCustomFileNameWindow>(kCustomFileNameWindowID);
    ASSERT_TRUE(w);
    // This is the window's own Open, which shows it, not the fixture's helper of the same name.
    // The update follows so that the contents are drawn before the picture is taken.
    w->Open();
    w->UpdateWindow();
    // The surface with its native controls, as the operator sees it.
    const QImage image = w->GetSurface()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const std::string path = vorltest::TestRoot() + "/file-name-window.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    std::printf("file-name window on screen: %s\n", path.c_str());
}

// ---- The combine-sitting panel ------------------------------------------------------------

constexpr short kCombineSittingConstant = 24;

class CombineSittingPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        setMyCombineSittingPrefToFactoryDefaults(getMyCombineSittingPrefs());
    }
};

TEST_F(CombineSittingPanel, ShowsSetNamesAndStoresTheChoice)
{
    // The names are stored before the panel is built, so that its popups can pick them up. Popup
    // item n stands for set n: item 3 shows the name of input set 3.
    getNewInputPrefs(3)->currentInputName = TemplatePascalStr<32>("Studio A");
    getNewStartSittingPrefs(2)->currentSittingName = CStr31_AC("Seniors");
    {
        vorltest::PreferencePanelWindow w(kCombineSittingConstant);
        ASSERT_NE(dynamic_cast<TCombineSittingPrefs*>(w.Panel()), nullptr);
        EXPECT_FALSE(w.Find<TCheckBox>("prom")->IsOn());
        auto* inputs = w.Find<TPopup>("inpt");
        auto* sittings = w.Find<TPopup>("sitt");
        ASSERT_TRUE(inputs && sittings);
        EXPECT_EQ(inputs->GetCurrentItem(), 1);
        EXPECT_EQ(sittings->GetCurrentItem(), 1);
        CStr255_AC text;
        inputs->GetItemText(3, text);
        EXPECT_EQ(text.ToUtf8(), "Studio A");
        sittings->GetItemText(2, text);
        EXPECT_EQ(text.ToUtf8(), "Seniors");

        w.Click("prom");
        w.ChooseItem("inpt", 3);
        w.ChooseItem("sitt", 2);
        // The factory settings change the controls only. Revert then loads the stored record
        // again, which still holds the defaults from SetUp, so the choices made above are gone.
        w.Panel()->SetFactorySettings();
        EXPECT_FALSE(w.Find<TCheckBox>("prom")->IsOn());
        w.Panel()->Revert();
        EXPECT_FALSE(w.Find<TCheckBox>("prom")->IsOn());
        EXPECT_EQ(inputs->GetCurrentItem(), 1);
        // The choices are made a second time because Revert dropped them. Closing the window is
        // what stores them, hence the record is checked after the block.
        w.Click("prom");
        w.ChooseItem("inpt", 3);
        w.ChooseItem("sitt", 2);
        w.Close();
    }
    const tCombineSittingPrefs& prefs = *getMyCombineSittingPrefs();
    EXPECT_EQ(prefs.prompt, 1);
    EXPECT_EQ(prefs.inputSet, 3);
    EXPECT_EQ(prefs.startSittingSet, 2);
}

} // namespace
