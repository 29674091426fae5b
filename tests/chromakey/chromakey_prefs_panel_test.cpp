// The chroma-key preferences panel of the preferences window (its controls,
// what it writes back, the two template choosers and the factory button),
// and the first template folder made at start-up.

#include "chromakey/ChromaKeyPrefsPanel.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"

#include "app/ViewClassRegistration.h"

#include "files/Files.h"
#include "files/FinderInfo.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "foundation/FileTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/PreferencePanelWindow.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vorltest::PreferencePanelWindow;

// UseFactoryGroup, RemoveFactoryList and TearDown build their path from this one name, so the file
// a test takes away is the one put back.
constexpr const char* kFactoryListName = "Vorl-X Share v14 Default Pref.plist";

// The array parameter holds a four-character id and its closing null. A missing view, or one that
// is not a titled control, gives an empty string, just as an empty label does.
std::string TextOf(const TView* root, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* label = dynamic_cast<const TTitledControl*>(root->FindSubView(MakeOSType(id))))
        label->GetText(text);
    return text.ToUtf8();
}

// Returns the item texts in menu order. A null popup gives an empty list, so a test that needs the
// popup checks for it separately.
std::vector<std::string> PopupItems(const TPopup* popup)
{
    std::vector<std::string> items;
    // Menu items count from 1, not 0. The null test sits in the loop condition, so it is made
    // before the popup is asked for its item count.
    for (short item = 1; popup && item <= popup->GetNumberOfItems(); ++item) {
        CStr255_AC text;
        popup->GetItemText(item, text);
        items.push_back(text.ToUtf8());
    }
    return items;
}

// Packs four characters into one id, the first in the highest byte: "rota" becomes 0x726F7461. The
// UInt8 casts stop a character above 127 from spreading its sign into the other bytes. The string
// needs all four characters, which is why "dpi " keeps its trailing space.
IDType Id(const std::string& id)
{
    return (IDType(UInt8(id[0])) << 24) | (IDType(UInt8(id[1])) << 16) | (IDType(UInt8(id[2])) << 8) | UInt8(id[3]);
}

// Finds a control by an id known only at run time, as in the loops over id lists. The result is
// null when there is no panel, no view with that id, or a view of another type, so callers that
// dereference it rely on the id being right.
template <class T>
T* Control(const PreferencePanelWindow& w, const std::string& id)
{
    return w.Panel() ? dynamic_cast<T*>(w.Panel()->FindSubView(Id(id))) : nullptr;
}

// The operator clicks a check box or radio of the panel.
void ClickControl(const PreferencePanelWindow& w, const std::string& id)
{
    // Goes through the Qt button so that the state changes and its signals fire as for a real
    // click. When the control or its button is missing nothing happens and nothing is reported;
    // the test then notices only by the value written back.
    if (auto* control = Control<TNativeControl>(w, id))
        if (auto* button = qobject_cast<QAbstractButton*>(control->GetWidget()))
            button->click();
}

// Gives a file the type a test needs. The present info is read first so that only the type is
// replaced. The ASSERT leaves this helper alone: the calling test is marked as failed but runs on.
void SetType(const std::string& folder, const std::string& name, const char (&type)[5])
{
    const FSSpec file = filetest::ItemSpec(folder, name);
    FInfo info {};
    FSpGetFInfo(&file, &info);
    info.fdType = MakeOSType(type);
    ASSERT_EQ(FSpSetFInfo(&file, &info), noErr) << name;
}

// Each test starts with factory values in the shared preference record and with two empty template
// folders in a scratch place. The record and both folder specs are global, so SetUp copies them
// before changing them and TearDown puts them back; otherwise one test's settings would reach the
// next.
class CKPrefsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget exists, so this comes ahead of
        // everything that may build one.
        vorltest::EnsureQtApplication();
        fResources = vorltest::UseTestResources();
        RegisterMacAppClasses();
        LoadMenus();
        ClearPreferenceLocks();
        // These three copies must be taken before the folder specs are redirected and the record
        // is reset below.
        fSaved = *getMyNewOneUpPrefs();
        fSavedCKFolder = gTemplateFSSpec2;
        fSavedTemplates = gTemplateFSSpec;
        root = filetest::Scratch("ck prefs panel");
        // Clears what an earlier run or test left, since the tests compare complete folder
        // listings.
        fs::remove_all(root);
        ck = filetest::MakeFolders(root + "/CHROMAKEY TEMPLATES");
        templates = filetest::MakeFolders(root + "/TEMPLATES");
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        gTemplateFSSpec = filetest::FolderSpec(templates);
        // This points at the live record, not at a copy, so a test sees what the panel writes as
        // soon as it is written.
        prefs = getMyNewOneUpPrefs();
        setMyNewOneUpPrefToFactoryDefaults(prefs);
    }
    void TearDown() override
    {
        // Removes a responder that a test may have left installed, so that none is used after its
        // test has ended.
        SetModalResponder(nullptr);
        // Only tests that touched the factory list pay for this. The old entry goes first because
        // a symbolic link cannot be made over an existing file; removing a file that is already
        // absent is no error, which covers RemoveFactoryList.
        if (fFactoryListReplaced) {
            const std::string path = fResources + "/" + kFactoryListName;
            fs::remove(path);
            fs::create_symlink(vorltest::SourceResourcesPath() + "/" + kFactoryListName, path);
        }
        *getMyNewOneUpPrefs() = fSaved;
        gTemplateFSSpec2 = fSavedCKFolder;
        gTemplateFSSpec = fSavedTemplates;
    }

    // The factory list of the resources holding `group` as the chroma-key group.
    void UseFactoryGroup(const std::vector<unsigned char>& group)
    {
        const std::string path = fResources + "/" + kFactoryListName;
        // The resource folder holds a link to the list in the source tree. Removing the link first
        // makes the write below create a new file instead of writing through to the source.
        fs::remove(path);
        // Set before the write, so that TearDown restores the link even if writing fails.
        fFactoryListReplaced = true;
        PlistValue dictionary = PlistValue::Dictionary();
        // The byte array copies the group, so the caller's vector need not outlive this call. The
        // bytes go in as one data value, inside a dictionary that is itself an entry of the root
        // list.
        dictionary.insert(QStringLiteral("chromaKeyModePref"),
                          PlistValue(QByteArray(reinterpret_cast<const char*>(group.data()), int(group.size()))));
        PlistValue rootList = PlistValue::Dictionary();
        rootList.insert(QStringLiteral("Vorl-X v14 Prefs Dictionary"), dictionary);
        rootList.WriteFile(path);
    }

    void RemoveFactoryList()
    {
        fs::remove(fResources + "/" + kFactoryListName);
        fFactoryListReplaced = true;
    }

    // A view that does not exist counts as hidden.
    static bool Shown(const PreferencePanelWindow& w, const char (&id)[5])
    {
        const TView* view = w.Find<TView>(id);
        return view && view->IsShown();
    }
    // Works for both kinds of switch: the id is tried as a radio first, then as a check box. An id
    // that is neither reads as off.
    static bool On(const PreferencePanelWindow& w, const char (&id)[5])
    {
        if (auto* radio = w.Find<TRadio>(id))
            return radio->IsOn();
        auto* box = w.Find<TCheckBox>(id);
        return box && box->IsOn();
    }

    tNewOneUpPrefStruct* prefs { nullptr };
    std::string root, ck, templates;
    // Collects the alerts raised during a test, so their texts can be compared and their absence
    // checked.
    vorltest::RecordingAlertPresenter alerts;

private:
    tNewOneUpPrefStruct fSaved {};
    FSSpec fSavedCKFolder {};
    FSSpec fSavedTemplates {};
    std::string fResources;
    bool fFactoryListReplaced { false };
};

// ---- Showing and writing back -----------------------------------------------------------------

TEST_F(CKPrefsPanelTest, RotationItemsAndTheZoomChoiceFollowTheRecord)
{
    // The popup order is the reverse of the stored numbers: rotation 2 is item 1 and rotation 1 is
    // item 2. Closing the untouched panel must give the same number back, so the mapping is tried
    // in both directions.
    for (const auto& [rotation, item] : { std::pair { 2, 1 }, std::pair { 1, 2 } }) {
        prefs->rotation = SInt16(rotation);
        PreferencePanelWindow w(kPrefConstantChromaKey);
        ASSERT_NE(dynamic_cast<TNewOneUpPrefs*>(w.Panel()), nullptr);
        EXPECT_EQ(w.Find<TPopup>("rota")->GetCurrentItem(), item) << "rotation " << rotation;
        w.Close();
        EXPECT_EQ(prefs->rotation, rotation);
    }

    // Stored 0, 1 and 2 select the first, second and third radio, and 'view' is shown for 1 and 2.
    // The 5 matches no radio: all three are off, 'view' is hidden, and closing must not replace
    // the 5 with a valid choice.
    const struct {
        SInt16 stored;
        const char* on;
        bool viewShown;
    } cases[] = { { 0, "zoo1", false }, { 1, "zoo2", true }, { 2, "zoo3", true }, { 5, nullptr, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        prefs->showWhatWhenZooming = c.stored;
        PreferencePanelWindow w(kPrefConstantChromaKey);
        // The test of c.on comes first because a std::string cannot be made from the null pointer
        // of the last case.
        for (const char* id : { "zoo1", "zoo2", "zoo3" })
            EXPECT_EQ(Control<TRadio>(w, id)->IsOn(), c.on && std::string(c.on) == id) << id;
        EXPECT_EQ(Shown(w, "view"), c.viewShown);
        w.Close();
        EXPECT_EQ(prefs->showWhatWhenZooming, c.stored) << "a value without a radio stays";
    }

    // A radio chosen shows or hides 'view' at once, and is written back.
    prefs->showWhatWhenZooming = 5;
    // Opened with 5 stored, so no radio is on and the first click is a real change. The last one
    // clicked, the third, is stored as 2.
    PreferencePanelWindow w(kPrefConstantChromaKey);
    w.Click("zoo2");
    EXPECT_TRUE(Shown(w, "view"));
    w.Click("zoo1");
    EXPECT_FALSE(Shown(w, "view"));
    w.Click("zoo3");
    EXPECT_TRUE(Shown(w, "view"));
    w.Close();
    EXPECT_EQ(prefs->showWhatWhenZooming, 2);
}

TEST_F(CKPrefsPanelTest, TheFolderPopupListsTheTemplatesFolder)
{
    for (const char* folder : { "Wedding", "beach", "zebra", ".hidden" })
        filetest::MakeFolders(ck + "/" + folder);
    // A plain file is listed beside the folders, as LOOSE, while the name starting with a dot is
    // left out.
    filetest::Touch(ck + "/Loose");
    prefs->defaultFolder = TemplatePascalStr<64>("Wedding");
    {
        // The inner block matters: the panel writes back when the window object goes away at its
        // end, and the record is read after that.
        PreferencePanelWindow w(kPrefConstantChromaKey);
        const auto* folders = w.Find<TPopup>("ovfo");
        ASSERT_NE(folders, nullptr);
        const std::vector<std::string> expected { "BEACH", "LOOSE", "WEDDING", "ZEBRA" };
        EXPECT_EQ(PopupItems(folders), expected);
        // The popup and the category menu must hold the same number of items.
        EXPECT_EQ(CountMenuItems(GetMenuHandle(kCKCategoryMenuID)), expected.size());
        EXPECT_EQ(folders->GetCurrentItem(), 3) << "the default folder, whatever its case";
        // Item 4 is the folder made as "zebra"; the record receives the upper-case spelling of the
        // list.
        w.ChooseItem("ovfo", 4);
    }
    EXPECT_EQ(prefs->defaultFolder.ToUtf8(), "ZEBRA");

    // A templates folder that is empty offers nothing, and keeps the record's folder.
    fs::remove_all(ck);
    filetest::MakeFolders(ck);
    // The folder was deleted and made again, so its spec is taken anew.
    gTemplateFSSpec2 = filetest::FolderSpec(ck);
    {
        PreferencePanelWindow w(kPrefConstantChromaKey);
        EXPECT_EQ(w.Find<TPopup>("ovfo")->GetNumberOfItems(), 0);
    }
    EXPECT_EQ(prefs->defaultFolder.ToUtf8(), "ZEBRA");
}

TEST_F(CKPrefsPanelTest, OnlyMatchAndResizeCountAsChangesYetEveryControlIsWrittenBack)
{
    // Starts at 0 so that the single click below has to end as 1.
    prefs->closeCKWindowOnDoubleClick = 0;
    {
        PreferencePanelWindow w(kPrefConstantChromaKey);
        EXPECT_FALSE(w.Panel()->IsChanged());
        w.Click("clck");
        EXPECT_FALSE(w.Panel()->IsChanged());
    }
    EXPECT_EQ(prefs->closeCKWindowOnDoubleClick, 1);

    // Each change gets its own window, so one cannot hide that the other is not counted. Revert
    // must also clear the changed state.
    for (const char* change : { "matc", "resi" }) {
        SCOPED_TRACE(change);
        PreferencePanelWindow w(kPrefConstantChromaKey);
        // Compared as a std::string because comparing the two char pointers would compare
        // addresses.
        if (std::string(change) == "matc")
            w.Click("matc");
        else
            w.ChooseItem("resi", 2);
        EXPECT_TRUE(w.Panel()->IsChanged());
        w.Panel()->Revert();
        EXPECT_FALSE(w.Panel()->IsChanged());
    }

    // Starting values that differ from those expected after closing, so a control that is not
    // written back shows up.
    prefs->matchOrientation = 0;
    prefs->resizeMode = 1;
    prefs->dpiForCKPreview = 72;
    PreferencePanelWindow w(kPrefConstantChromaKey);
    w.Click("matc");
    // Item 2 of the popup stands for rotation 1.
    w.ChooseItem("rota", 2);
    w.ChooseItem("resi", 2);
    w.Type("dpi ", "150");
    // One click turns each box to the opposite of its factory value. Two of the five fields end at
    // 0 and three at 1, so writing the same value to all of them would not pass.
    for (const char* box : { "alto", "arck", "rdon", "aulo", "svjm" })
        ClickControl(w, box);
    // What the panel does not show is left as other code set it meanwhile.
    prefs->templateFile = TemplatePascalStr<32>("Set Elsewhere");
    prefs->templateFileForPreview = TemplatePascalStr<32>("Preview Elsewhere");
    // Point takes the vertical value first: v is 7 and h is 9.
    prefs->defaultOffset = Point { 7, 9 };
    prefs->defaultZoom = 4;
    prefs->defaultColorSettings.gamma = 12;
    // The fields set just above changed after the panel had opened. They survive only if closing
    // stores field by field and does not put back a whole record copied at opening.
    w.Close();
    EXPECT_EQ(prefs->matchOrientation, 1);
    EXPECT_EQ(prefs->rotation, 1);
    EXPECT_EQ(prefs->resizeMode, 2);
    EXPECT_EQ(prefs->dpiForCKPreview, 150);
    EXPECT_EQ(prefs->autoLoadImageProperties, 0);
    EXPECT_EQ(prefs->autoRotateCKTemplate, 0);
    EXPECT_EQ(prefs->readOnlyAtStartup, 1);
    EXPECT_EQ(prefs->autoLoadImages, 1);
    EXPECT_EQ(prefs->readAndSaveJunkMask, 1);
    EXPECT_EQ(prefs->templateFile.ToUtf8(), "Set Elsewhere");
    EXPECT_EQ(prefs->templateFileForPreview.ToUtf8(), "Preview Elsewhere");
    EXPECT_EQ(prefs->defaultOffset.v, 7);
    EXPECT_EQ(prefs->defaultOffset.h, 9);
    EXPECT_EQ(prefs->defaultZoom, 4);
    EXPECT_EQ(prefs->defaultColorSettings.gamma, 12);
}

// ---- The template choosers ----------------------------------------------------------------------

TEST_F(CKPrefsPanelTest, LinkChoosesAChromaKeyTemplateOfTheChosenFolder)
{
    // The folder is "Wedding" on disk and "WEDDING" in the record; the dialog must still open in
    // the folder as it is spelled on disk.
    const std::string wedding = filetest::MakeFolders(ck + "/Wedding");
    filetest::Touch(wedding + "/Party");
    SetType(wedding, "Party", "tmp2");
    filetest::Touch(wedding + "/Gone");
    // Both files get the same type, so only its disappearance can make this one be refused later.
    SetType(wedding, "Gone", "tmp2");
    prefs->defaultFolder = TemplatePascalStr<64>("WEDDING");
    PreferencePanelWindow w(kPrefConstantChromaKey);
    EXPECT_EQ(TextOf(w.Panel(), "name"), "Default ChromaKey Template");

    vorltest::FileDialogResponder responder;
    // The answer is prepared before the click, because the dialog opens and is answered while the
    // click is being handled.
    responder.AnswerPath(wedding + "/Party");
    w.Click("link");
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(responder.Records()[0].folder.toStdString(), wedding);
    EXPECT_EQ(prefs->templateFile.ToUtf8(), "Party") << "at once, not when the panel closes";
    EXPECT_EQ(TextOf(w.Panel(), "name"), "Party");
    EXPECT_TRUE(filetest::Messages(alerts).empty());

    // The file is gone by the time the answer is read.
    responder.AnswerPath(wedding + "/Gone");
    // Runs while the dialog is up, so the file exists when the choice starts and is gone when the
    // panel looks at it.
    responder.WhileShown([&](QDialog*) { fs::remove(wedding + "/Gone"); });
    w.Click("link");
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> { "This is not a valid ChromaKey Template File…" });
    EXPECT_EQ(prefs->templateFile.ToUtf8(), "Party");
    EXPECT_EQ(TextOf(w.Panel(), "name"), "Party");

    // A cancelled choice changes nothing and says nothing.
    responder.WhileShown(nullptr);
    responder.AnswerCancel();
    w.Click("link");
    // Still the one message from the refused file.
    EXPECT_EQ(filetest::Messages(alerts).size(), 1u);
    EXPECT_EQ(prefs->templateFile.ToUtf8(), "Party");
}

TEST_F(CKPrefsPanelTest, PselChoosesTheTemplateOfThePreview)
{
    // The file lies in the general templates folder, not in the chroma-key one, and the dialog is
    // expected to open there.
    filetest::Touch(templates + "/Portrait 8x10");
    SetType(templates, "Portrait 8x10", "tmpl");
    PreferencePanelWindow w(kPrefConstantChromaKey);
    vorltest::FileDialogResponder responder;
    responder.AnswerPath(templates + "/Portrait 8x10");
    w.Click("psel");
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(responder.Records()[0].folder.toStdString(), templates);
    EXPECT_EQ(prefs->templateFileForPreview.ToUtf8(), "Portrait 8x10");
    EXPECT_EQ(TextOf(w.Panel(), "ptem"), "Portrait 8x10");
    EXPECT_TRUE(filetest::Messages(alerts).empty());
}

// ---- Factory settings, enabling and the panel on screen ---------------------------------------

TEST_F(CKPrefsPanelTest, TheFactoryButtonReadsTheGroupFromTheDefaultPreferenceFile)
{
    // matchOrientation 0, rotation 1, resizeMode 2, "Beach", "WEDDING", offset,
    // zoom, autoLoadImageProperties 1, showWhatWhenZooming 1, dpi 150, no
    // preview template, six colours, then the switches with
    // autoRotateCKTemplate off.
    UseFactoryGroup(vorltest::FromHex("0000 0100 0200 05 4265616368 07 57454444494E47 0000 0000 0000 0100 0100 9600 00"
                                      "000000000000000000000000 0100 0000 0000 0000 0000 0000"));
    // Both values differ from those expected after the click, so an idle button cannot pass.
    prefs->dpiForCKPreview = 300;
    prefs->autoRotateCKTemplate = 0;
    PreferencePanelWindow w(kPrefConstantChromaKey);
    w.Click("fact");
    EXPECT_EQ(prefs->dpiForCKPreview, 150);
    EXPECT_EQ(prefs->rotation, 1);
    EXPECT_EQ(prefs->templateFile.ToUtf8(), "Beach");
    // Ends on, although the record had it off before the click and the group described above
    // carries it off.
    EXPECT_EQ(prefs->autoRotateCKTemplate, 1);
    // The open panel must reload its controls from the new record, without being closed first.
    // Rotation 1, for instance, selects item 2.
    EXPECT_EQ(w.Find<TNumberText>("dpi ")->GetValue(), 150);
    EXPECT_EQ(w.Find<TPopup>("rota")->GetCurrentItem(), 2);
    EXPECT_TRUE(On(w, "arck"));
    EXPECT_TRUE(On(w, "zoo2"));
    EXPECT_EQ(TextOf(w.Panel(), "name"), "Beach");
}

TEST_F(CKPrefsPanelTest, WithoutADefaultPreferenceFileTheFactoryButtonSetsTheFactoryValues)
{
    RemoveFactoryList();
    // Moved away from the factory values of 72 and 2, so the button has something to restore when
    // there is no list to read.
    prefs->dpiForCKPreview = 300;
    prefs->rotation = 1;
    PreferencePanelWindow w(kPrefConstantChromaKey);
    w.Click("fact");
    EXPECT_EQ(prefs->dpiForCKPreview, 72);
    EXPECT_EQ(prefs->rotation, 2);
    EXPECT_EQ(w.Find<TPopup>("rota")->GetCurrentItem(), 1);
}

TEST_F(CKPrefsPanelTest, TheNewColourSwitchIsDisabledAndALockedRowDisablesThePlacement)
{
    prefs->enableNewColorAdjust = 1;
    PreferencePanelWindow w(kPrefConstantChromaKey);
    // Disabled, yet it still shows the stored value.
    EXPECT_FALSE(w.Find<TView>("nwca")->IsViewEnabled());
    EXPECT_TRUE(On(w, "nwca"));
    // Switched off and on again, so the three placement controls are shown to recover and not just
    // to be disabled.
    w.Panel()->ViewsEnable(false);
    for (const char* id : { "matc", "rota", "resi" })
        EXPECT_FALSE(Control<TView>(w, id)->IsViewEnabled()) << id;
    w.Panel()->ViewsEnable(true);
    for (const char* id : { "matc", "rota", "resi" })
        EXPECT_TRUE(Control<TView>(w, id)->IsViewEnabled()) << id;
}

TEST_F(CKPrefsPanelTest, TheWindowShowsThePanelsControlsAtTheirFrames)
{
    filetest::MakeFolders(ck + "/Default ChromaKey Folder");
    // The value 1 shows 'view'. Qt reports a widget as not visible while a parent is hidden, so a
    // control inside 'view' would otherwise fail below.
    prefs->showWhatWhenZooming = 1;
    PreferencePanelWindow w(kPrefConstantChromaKey);
    w.Window()->Show(true, true);
    w.Window()->UpdateWindow();
    FlushAllWindows();
    EXPECT_FALSE(w.Window()->GetSurfaceImage().isNull());
    // The picture is saved in the scratch folder for a person to look at; the test itself checks
    // only that it could be written.
    const QImage image = w.Window()->GetSurface()->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(root + "/chromakey-panel.png")));
    for (const char* id : { "matc", "rota", "resi", "ovfo", "link", "psel", "zoo1", "zoo2", "zoo3", "dpi ", "alto",
                            "clck", "arck", "nwca", "rdon", "aulo", "svjm" }) {
        SCOPED_TRACE(id);
        auto* control = Control<TNativeControl>(w, id);
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->GetWidget(), nullptr);
        // Only the left and top edges are compared, so a widget may differ in size from its frame.
        const CLongRect_AC frame = control->GetFrameInWindow();
        const QRect geometry = control->GetWidget()->geometry();
        EXPECT_EQ(geometry.left(), frame.left);
        EXPECT_EQ(geometry.top(), frame.top);
        EXPECT_TRUE(control->GetWidget()->isVisible());
    }
}

// ---- The first template folder ------------------------------------------------------------------

TEST_F(CKPrefsPanelTest, LooseTemplatesGoIntoAFirstFolder)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Clears any saved group, so that the null check after the first call proves that the call
    // stored nothing.
    defaults.removeObjectForKey(QStringLiteral("chromaKeyModePref"));
    // A folder that already has a sub-folder is left as it is.
    filetest::MakeFolders(ck + "/Beach");
    filetest::Touch(ck + "/Sunset");
    prefs->defaultFolder = TemplatePascalStr<64>("Beach");
    setupNewCKFolder();
    EXPECT_EQ(filetest::ItemsWithoutSidecars(ck), (std::vector<std::string> { "Beach", "Sunset" }));
    EXPECT_EQ(prefs->defaultFolder.ToUtf8(), "Beach");
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("chromaKeyModePref")).isNull());

    fs::remove_all(ck);
    filetest::MakeFolders(ck);
    gTemplateFSSpec2 = filetest::FolderSpec(ck);
    // Kept in sorted order, because the listing is compared element by element.
    const std::vector<std::string> loose { "Party", "Party.ck", "Sunset", "Sunset.ck", "Winter", "Winter.ck" };
    for (const std::string& name : loose)
        filetest::Touch(ck + "/" + name);
    // Only the three templates get a type. Their ".ck" companions stay untyped and must move all
    // the same.
    for (const char* name : { "Party", "Sunset", "Winter" })
        SetType(ck, name, "tmp2");
    setupNewCKFolder();
    EXPECT_EQ(filetest::ItemsWithoutSidecars(ck), std::vector<std::string> { "Default ChromaKey Folder" });
    const std::string made = ck + "/Default ChromaKey Folder";
    EXPECT_EQ(filetest::ItemsWithoutSidecars(made), loose);
    FSSpec party = filetest::ItemSpec(made, "Party");
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&party, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("tmp2")) << "a template keeps its type";
    EXPECT_EQ(prefs->defaultFolder.ToUtf8(), "Default ChromaKey Folder");
    // This time the group is saved to the user defaults as well as changed in memory, so the new
    // folder name is found in the stored bytes.
    const PlistValue saved = ReadFromMyUserDefaults(QStringLiteral("chromaKeyModePref"));
    EXPECT_TRUE(saved.toData().contains("Default ChromaKey Folder"));

    // Once made, the folder stays the only one.
    setupNewCKFolder();
    // A second call must neither move the files again nor put a folder inside the folder.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(made), loose);
}

} // namespace
