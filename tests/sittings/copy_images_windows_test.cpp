// The copy-images window and the windows it leads to, as the operator uses
// them: the base-name description, the destinations' marks, the boxes that
// follow each other, the sub-folders and their names, and each
// destination's settings with its folder.

#include "sittings/CopyImagesWindows.h"

#include "app/ViewClassRegistration.h"
#include "foundation/FolderAliases.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/BackupFolderValidation.h"

#include "base/MacMemory.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/UserDefaults.h"

#include "../foundation/FileTestSupport.h"
#include "prefs/PanelTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace paneltest;

constexpr IDType kCopyWindow = MakeOSType("cpyw");
constexpr IDType kSubFolderWindow = MakeOSType("sfow");
constexpr IDType kBackupWindow = MakeOSType("bkpw");
constexpr IDType kServerWindow = MakeOSType("srvw");

tStartSittingPrefStruct& Live()
{
    return *getMyStartSittingPrefs();
}

IDType Id(const char* code)
{
    return IDType((UInt8(code[0]) << 24) | (UInt8(code[1]) << 16) | (UInt8(code[2]) << 8) | UInt8(code[3]));
}

TView* Find(TWindow* window, const char* id)
{
    return window->FindSubView(Id(id));
}

// The operator clicks a button, box or radio of a posed window.
void Click(TWindow* window, const char* id)
{
    if (auto* control = dynamic_cast<TNativeControl*>(Find(window, id)))
        if (auto* button = qobject_cast<QAbstractButton*>(control->GetWidget()))
            button->click();
}

// A hit on an icon button of the window.
void Hit(TWindow* window, const char* id)
{
    window->DoEvent(mButtonHit, Find(window, id), nullptr);
}

void Choose(TWindow* window, const char* id, short item)
{
    if (auto* popup = dynamic_cast<TPopup*>(Find(window, id)))
        if (auto* combo = qobject_cast<QComboBox*>(popup->GetWidget())) {
            combo->setCurrentIndex(item - 1);
            emit combo->activated(item - 1);
        }
}

void Type(TWindow* window, const char* id, const char* text)
{
    if (auto* edit = dynamic_cast<TEditText*>(Find(window, id)))
        edit->SetText(CStr255_AC(text), false);
}

bool IsOn(TWindow* window, const char* id)
{
    auto* box = dynamic_cast<TCheckBox*>(Find(window, id));
    return box && box->IsOn();
}

short IconOf(TWindow* window, const char* id)
{
    auto* icon = dynamic_cast<TIcon*>(Find(window, id));
    return icon ? icon->GetIconID() : -1;
}

class CopyImagesWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        LoadMenus();
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        getMyInputPrefs()->kind = kInputKindCamera;
        getMyInputPrefs()->input = 15;
        getMyInputPrefs()->cameraSource.type = 8;
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        setMyNewBackupPrefsToFactoryDefaults();
        for (short n = 1; n <= 8; ++n)
            Live().backupImagesPrefIDs[n] = 0;
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        for (short n = 1; n <= 8; ++n)
            UserDefaults::standardUserDefaults().removeObjectForKey(AliasHandleKey(getAliasIDforBackupFolder(n)));
    }

    // The copy-images window posed on the live copy record; `script` answers
    // every window posed meanwhile.
    void RunCopyWindow(std::function<IDType(TWindow*)> script)
    {
        ModalScript modal(std::move(script));
        GotoCopyImagePrefsWindow(&Live().copyImagePref);
        fPosed = modal.posed;
    }

    // Destination n's window, as its button in the copy-images window opens it.
    void RunDestination(short n, std::function<IDType(TWindow*)> script)
    {
        const IDType button = MakeOSType("cnf1") + static_cast<IDType>(n - 1);
        RunCopyWindow([&](TWindow* window) {
            if (window->GetIdentifier() != kCopyWindow)
                return script(window);
            window->DoEvent(mButtonHit, window->FindSubView(button), nullptr);
            return kCancel;
        });
    }

    std::vector<IDType> fPosed;
};

TEST_F(CopyImagesWindows, TheBaseNameDescription)
{
    tBaseNameStruct& name = Live().copyImagePref.newName;
    const struct {
        SInt16 type;
        const char* text;
        const char* expected;
        SInt16 typeAfter;
    } cases[] = {
        { 0, "", "Default Text String: \"(Empty String)\"", 0 },
        { 0, "Smith", "Default Text String: \"Smith\"", 0 },
        { 1, "", "Sitting Folder Name", 1 },
        { 2, "", "Custom1: \"ABC\"", 2 },
        { 3, "", "Custom2 (Quintelo): \"MDYYLLLLNNNNN.EXT\"", 3 },
        { 8, "", "Custom6 (Random)", 8 },
        { 12, "", "Undefined Option - Please Edit Base Name Option =>", 2 },
    };
    name.useText4Custom1 = 1;
    name.useDate4Custom1 = 0;
    name.useLocID4Custom1 = 0;
    name.text4Custom1 = CStr31_AC("ABC");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        name.type = c.type;
        name.text4StandardType = CStr31_AC(c.text);
        EXPECT_EQ(DescribeBaseNameOption(&Live().copyImagePref).ToUtf8(), c.expected);
        EXPECT_EQ(name.type, c.typeAfter);
    }
    // The next description of the repaired type is Custom1's.
    EXPECT_EQ(DescribeBaseNameOption(&Live().copyImagePref).ToUtf8(), "Custom1: \"ABC\"");

    getMyInputPrefs()->enableCustomerOrderMode = 1;
    std::string shown;
    RunCopyWindow([&](TWindow* window) {
        shown = TextOf(window, "txtb");
        return kCancel;
    });
    EXPECT_EQ(shown, "( School Photography Mode )");
}

TEST_F(CopyImagesWindows, TheNamesButtonRewritesTheDescriptionOnlyOnOK)
{
    for (IDType answer : { kCancel, kOK }) {
        SCOPED_TRACE(answer == kOK ? "OK" : "Cancel");
        std::string after;
        RunCopyWindow([&](TWindow* window) {
            if (window->GetIdentifier() != kCopyWindow)
                return answer;
            SetPanelText(window, Id("txtb"), CStr255_AC("stale"));
            window->DoEvent(mButtonHit, Find(window, "stbn"), nullptr);
            after = TextOf(window, "txtb");
            return kCancel;
        });
        ASSERT_EQ(fPosed.size(), 2u);
        EXPECT_EQ(fPosed[1], MakeOSType("cfiw"));
        EXPECT_EQ(after, answer == kOK ? DescribeBaseNameOption(&Live().copyImagePref).ToUtf8() : "stale");
    }
}

TEST_F(CopyImagesWindows, TheDestinationMarksAreWrittenOnlyOnOK)
{
    for (short n = 1; n <= 8; ++n)
        Live().backupImagesPrefIDs[n] = n == 3 ? 0 : 5500 + n;
    for (IDType answer : { kCancel, kOK }) {
        SCOPED_TRACE(answer == kOK ? "OK" : "Cancel");
        RunCopyWindow([&](TWindow* window) {
            for (short n = 1; n <= 8; ++n) {
                const char id[5] = { 'b', 'c', 'k', char('0' + n), 0 };
                EXPECT_EQ(IsOn(window, id), n != 3) << n;
            }
            Click(window, "bck7");
            Click(window, "deim");
            return answer;
        });
        EXPECT_EQ(SInt32(Live().backupImagesPrefIDs[7]), answer == kOK ? 0 : 5507);
        EXPECT_EQ(Live().deleteImagesAfterCopying, answer == kOK ? 1 : 0);
        if (answer == kCancel)
            continue;
        for (short n : { 1, 2, 4, 5, 6, 8 })
            EXPECT_EQ(SInt32(Live().backupImagesPrefIDs[n]), 5500 + n);
        EXPECT_EQ(SInt32(Live().backupImagesPrefIDs[3]), 0);
    }
}

TEST_F(CopyImagesWindows, TheBoxesThatDependOnTheInputSource)
{
    const struct {
        OSType kind;
        SInt16 input;
        SInt16 cameraType;
        bool copy;
        bool card;
    } cases[] = {
        { kInputKindFile, 15, 8, false, true },
        { kInputKindCamera, 15, 8, true, true },
        { kInputKindCamera, 18, 8, false, true },
        { kInputKindCamera, 15, 5, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.cameraType);
        getMyInputPrefs()->kind = c.kind;
        getMyInputPrefs()->input = c.input;
        getMyInputPrefs()->cameraSource.type = c.cameraType;
        Live().deleteImagesAfterCopying = 1;
        RunCopyWindow([&](TWindow* window) {
            EXPECT_EQ(IsUsable(Find(window, "copy")), c.copy);
            for (const char* id : { "umnt", "deim", "defo" })
                EXPECT_EQ(IsUsable(Find(window, id)), c.card) << id;
            return kCancel;
        });
    }
}

TEST_F(CopyImagesWindows, DependentBoxesFollowTheirBox)
{
    Live().copyImagePref.enterOperationWindow = 1;
    Live().deleteImagesAfterCopying = 1;
    RunCopyWindow([&](TWindow* window) {
        const struct {
            char box[5];
            char follower[5];
        } pairs[] = { { "deim", "defo" }, { "ento", "cpnw" } };
        for (const auto& p : pairs) {
            SCOPED_TRACE(p.box);
            EXPECT_TRUE(IsUsable(Find(window, p.follower)));
            Click(window, p.box);
            EXPECT_FALSE(IsUsable(Find(window, p.follower)));
            auto* follower = dynamic_cast<TControl*>(Find(window, p.follower));
            EXPECT_TRUE(follower && follower->IsDimmed());
            Click(window, p.box);
            EXPECT_TRUE(IsUsable(Find(window, p.follower)));
        }
        return kCancel;
    });
}

TEST_F(CopyImagesWindows, SubFolderSwitchesAreKeptEvenOnCancelAndNamesAtOnce)
{
    tCopyImagesPref& copy = Live().copyImagePref;
    copy.createSubFolder1 = 0;
    copy.createSubFolder3 = 1;
    const std::string third = copy.subFolder3.ToUtf8();
    int namePoses = 0;
    std::string title;
    RunCopyWindow([&](TWindow* window) {
        const IDType id = window->GetIdentifier();
        if (id == kCopyWindow) {
            window->DoEvent(mButtonHit, Find(window, "chfn"), nullptr);
            return kCancel;
        }
        if (id == kSubFolderWindow) {
            EXPECT_EQ(IconOf(window, "fol1"), kSubFolderOffIcon);
            EXPECT_EQ(IconOf(window, "fol3"), kSubFolderOnIcon);
            EXPECT_EQ(TextOf(window, "nam3"), third);
            Hit(window, "fol3");
            EXPECT_EQ(IconOf(window, "fol3"), kSubFolderOffIcon);
            Hit(window, "fol3");
            Hit(window, "fol1");
            window->DoEvent(mButtonHit, Find(window, "edt2"), nullptr);
            EXPECT_EQ(TextOf(window, "nam2"), "Prints");
            return kCancel;
        }
        // The name dialog: ".." is refused and the dialog stays; then "Prints".
        ++namePoses;
        title = window->GetTitle().ToUtf8();
        Type(window, "name", namePoses == 1 ? ".." : "Prints");
        return kOK;
    });
    EXPECT_EQ(namePoses, 2);
    EXPECT_EQ(title, "Folder 2");
    EXPECT_EQ(copy.createSubFolder1, 1);
    EXPECT_EQ(copy.createSubFolder3, 1);
    EXPECT_EQ(copy.subFolder3.ToUtf8(), third);
    EXPECT_EQ(copy.subFolder2.ToUtf8(), "Prints");
}

TEST_F(CopyImagesWindows, EachDestinationOpensItsViewAfterItsFolderIsFoundAgain)
{
    // Destination 3 is on and its folder moved; its alias finds it.
    const std::string folder = filetest::Scratch("Backups Three");
    FSSpec item {};
    ASSERT_EQ(PathToFSSpec(folder, &item), noErr);
    SaveFSSpecAsAliasHandle(&item, getAliasIDforBackupFolder(3));
    for (short n : { 3, 7 }) {
        getMyBackUpPrefs(n)->destinationFolder.vRefNum = item.vRefNum;
        getMyBackUpPrefs(n)->destinationFolder.parID = 987654;
    }
    Live().backupImagesPrefIDs[3] = 5503;
    const struct {
        short n;
        IDType view;
        const char* folderText;
    } cases[] = {
        { 3, kBackupWindow, "Backups Three" },
        { 7, kServerWindow, "[Can not find directory]" }, // off: not looked for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        std::string shown;
        IDType posed = 0;
        RunDestination(c.n, [&](TWindow* window) {
            posed = window->GetIdentifier();
            shown = TextOf(window, "dfol");
            return kCancel;
        });
        EXPECT_EQ(posed, c.view);
        EXPECT_EQ(shown, c.folderText);
    }
    EXPECT_EQ(SInt32(getMyBackUpPrefs(3)->destinationFolder.parID), filetest::DirIDOf(folder));
    EXPECT_EQ(SInt32(getMyBackUpPrefs(7)->destinationFolder.parID), 987654);
}

TEST_F(CopyImagesWindows, TheDestinationControlsAreReadBackOnOK)
{
    tBackupFilesStruct& record = *getMyBackUpPrefs(2);
    record.createSubFolderInMasterFolder = 1;
    for (short rotationItem : { 1, 2 }) {
        SCOPED_TRACE(rotationItem);
        record.subFolderNameType = 0;
        RunDestination(2, [&](TWindow* window) {
            Choose(window, "rota", rotationItem);
            Click(window, "rad4");
            EXPECT_FALSE(Find(window, "name")->IsShown());
            Click(window, "rad2");
            EXPECT_TRUE(Find(window, "name")->IsShown());
            Type(window, "name", "");
            return kOK;
        });
        EXPECT_EQ(record.rotation, rotationItem == 1 ? 2 : 1);
        EXPECT_EQ(record.startOrientation, 1);
        EXPECT_EQ(record.subFolderNameType, 2);
        EXPECT_EQ(record.subFolderName.ToUtf8(), "Untitled Folder");
    }

    // A name that leaves the destination is refused; the window stays.
    record.subFolderName = CStr31_AC("Kept");
    int poses = 0;
    RunDestination(2, [&](TWindow* window) {
        if (++poses == 1) {
            Type(window, "name", "..");
            return kOK;
        }
        EXPECT_EQ(TextOf(window, "name"), "..");
        return kCancel;
    });
    EXPECT_EQ(poses, 2);
    EXPECT_EQ(record.subFolderName.ToUtf8(), "Kept");
}

TEST_F(CopyImagesWindows, ThePictTypeDisablesCroppingAndOrientation)
{
    RunDestination(2, [&](TWindow* window) {
        Click(window, "foor");
        for (short item : { 3, 4, 3 }) {
            SCOPED_TRACE(item);
            Choose(window, "type", item);
            for (const char* id : { "crop", "hsiz", "vsiz", "foor", "cls5", "cls6" })
                EXPECT_EQ(Find(window, id)->IsEnabledInWindow(), item != 4) << id;
        }
        return kCancel;
    });
}

// The destination's window says what it saves: with its factory settings
// (JPEG cropped to 768 x 512) reduced, landscape copies, not the pictures'
// own files; the text follows the type, the crop box, the size and the
// orientation box as the operator changes them.
TEST_F(CopyImagesWindows, TheDestinationSaysItSavesReducedCopies)
{
    setBackupStructToFactoryDefaults(getMyBackUpPrefs(6));
    std::vector<std::string> said;
    RunDestination(6, [&](TWindow* window) {
        said.push_back(TextOf(window, "redn"));
        Click(window, "mtch");
        said.push_back(TextOf(window, "redn"));
        Click(window, "crop");
        said.push_back(TextOf(window, "redn"));
        Choose(window, "type", 1);
        said.push_back(TextOf(window, "redn"));
        return kCancel;
    });
    EXPECT_EQ(said, (std::vector<std::string> {
                        "Saves reduced copies, not the originals: JPEG, cropped to 768 x 512 (landscape: portraits "
                        "lose their top and bottom).",
                        "Saves reduced copies, not the originals: JPEG, cropped to 768 x 512 (turned to each "
                        "picture's orientation).",
                        "Saves converted copies, not the originals: JPEG, full size.",
                        "Saves a copy of each picture's own file, whole." }));
    // Cancelled: the factory settings stay as the Part gives them.
    EXPECT_EQ(getMyBackUpPrefs(6)->saveFileType, 3);
    EXPECT_EQ(getMyBackUpPrefs(6)->doCropImage, 1);
}

TEST_F(CopyImagesWindows, ChoosingTheDestinationFolderStoresItsAliasAtOnce)
{
    const std::string gone = filetest::Scratch("Gone Destination");
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath("/");
    dialogs.AnswerPath(gone);
    RunDestination(3, [&](TWindow* window) {
        Click(window, "chdf");
        EXPECT_EQ(TextOf(window, "dfol"), "<Root>");
        EXPECT_EQ(TextOf(window, "dvol"), "Linux HD");
        AliasHandle alias = ReadAliasHandle(getAliasIDforBackupFolder(3));
        EXPECT_NE(alias, nullptr);
        if (alias)
            DisposeHandle(alias);
        // A folder that is gone by the time it is shown keeps the record's.
        Click(window, "chdf");
        EXPECT_EQ(TextOf(window, "dfol"), "Gone Destination");
        const SInt32 chosen = getMyBackUpPrefs(3)->destinationFolder.parID;
        std::filesystem::remove(gone);
        Click(window, "crop");
        EXPECT_EQ(TextOf(window, "dfol"), "[Can not find directory]");
        EXPECT_EQ(SInt32(getMyBackUpPrefs(3)->destinationFolder.parID), chosen);
        return kCancel;
    });
    ASSERT_EQ(dialogs.Records().size(), 2u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose the destination folder.");
}

// The operator ends each modal window with its OK or Cancel button: the
// window itself ends the pose with the button pressed.
TEST_F(CopyImagesWindows, OKAndCancelEndTheirWindowsPose)
{
    for (short viewID : { kCopyImagesWindowID, kSubFolderWindowID, kBackupSettingsWindowID,
                          kServerCopySettingsWindowID, short(1263), short(1264) }) {
        for (const char* button : { "ok  ", "canc" }) {
            SCOPED_TRACE(testing::Message() << viewID << " " << button);
            TWindow* window = NewTemplateWindow(viewID, nullptr);
            ASSERT_NE(window, nullptr);
            ModalScript modal([&](TWindow* posed) {
                Click(posed, button);
                return IDType(0);
            });
            EXPECT_EQ(window->PoseModally(), Id(button));
            window->Close();
        }
    }
}

TEST_F(CopyImagesWindows, TheChasingArrowsTurnOnlyWhileSwitchedOn)
{
    TWindow window;
    auto* arrows = new TMyChasingArrows;
    window.AddSubView(arrows);
    window.Show(true, false);
    const short phase = arrows->GetPhase();
    arrows->DoIdle(idleContinue);
    EXPECT_EQ(arrows->GetPhase(), phase);
    arrows->SetSpinning(true);
    arrows->DoIdle(idleContinue);
    EXPECT_NE(arrows->GetPhase(), phase);
}

TEST_F(CopyImagesWindows, OnScreenTheCopyWindowShowsEightDestinationRows)
{
    RunCopyWindow([&](TWindow* window) -> IDType {
        window->UpdateWindow();
        FlushAllWindows();
        EXPECT_FALSE(window->GetSurfaceImage().isNull());
        // What a person sees: the drawn content with the controls' widgets.
        const QImage image = window->GetSurface()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString::fromStdString(filetest::Scratch("screen") + "/copy-images-window.png")));
        long lastTop = 0;
        for (short n = 1; n <= 8; ++n) {
            const char mark[5] = { 'b', 'c', 'k', char('0' + n), 0 };
            const char settings[5] = { 'c', 'n', 'f', char('0' + n), 0 };
            TView* box = Find(window, mark);
            TView* button = Find(window, settings);
            EXPECT_TRUE(box && button) << n;
            if (!box || !button)
                break;
            EXPECT_TRUE(box->IsShown() && button->IsShown());
            EXPECT_GT(box->GetFrameInWindow().top, lastTop);
            lastTop = box->GetFrameInWindow().top;
            EXPECT_LT(button->GetFrameInWindow().bottom, window->GetExtent().bottom);
        }
        return kCancel;
    });
}

} // namespace
