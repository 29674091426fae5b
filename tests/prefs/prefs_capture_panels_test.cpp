// The panels of the input, output-files and sitting-folder groups in the
// preferences window, with their dialogs, as the operator uses them.

#include "capture/InputPanel.h"
#include "sittings/OutputPanel.h"
#include "sittings/SittingFolderPanel.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/EventPolling.h"
#include "foundation/FileTestSupport.h"
#include "foundation/Fields.h"
#include "foundation/FolderAliases.h"

#include "base/MacMemory.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "support/FileDialogResponder.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include "PanelTestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using vorltest::PreferencePanelWindow;
using namespace paneltest;

// Each call goes back to the one shared record, so a test that sets a field here and then opens a
// panel works on the same data the panel reads and writes. Values stay in it from window to window
// until SetUp resets them for the next test.
tInputPrefs& In()
{
    return *getMyInputPrefs();
}

// Presses a button of a posed window as the operator does.
void Press(TWindow* window, const char (&id)[5])
{
    // Both casts are checked, so a missing view or a control whose widget is not a button makes
    // the press do nothing and report nothing. A test that uses it must therefore check an effect
    // of the press, as the alias test does by counting the file dialogs.
    if (auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(MakeOSType(id))))
        if (auto* button = qobject_cast<QAbstractButton*>(control->GetWidget()))
            button->click();
}

// Without the main window the preferences window takes the input panel as
// shown during a sitting, with the kind disabled; the operator outside a
// sitting may choose it.
void AsOutsideASitting(const PreferencePanelWindow& w)
{
    // This has to run after the window is built and before the first click on "file" or "came",
    // which belong to this choice of kind.
    EnableControl(w.Find<TView>("type"), true);
}

// The three records and the modal responder outlive a single test, so the fixture puts the records
// back to factory values before each test and drops the responder after it. Tests may rely on
// those values, such as the JPEG quality of 75, without setting them.
struct CapturePanelsTest : ::testing::Test {
    void SetUp() override
    {
        // The application object has to come first, because Qt widgets cannot be made without one.
        // The view classes and menus follow, so that they are in place before a test opens its
        // first window.
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        LoadMenus();
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        setMyOutputPrefToFactoryDefaults(getMyOutputPrefs());
        setMySittingDirectoryPrefToFactoryDefaults(getMySittingDirectoryPrefs());
        paneltest::UnlockAllRows();
    }
    // This also runs when an ASSERT has ended the test early, so a script from one test cannot
    // answer the dialogs of the next.
    void TearDown() override { SetModalResponder(nullptr); }
};

// ---- Input ---------------------------------------------------------------------------------

TEST_F(CapturePanelsTest, SwitchingTheKindKeepsEachKindsSource)
{
    // The two sources differ in both type and mode (7 and 2 against 4 and 1), so a switch that
    // carried a value over from the other kind would show up in the checks below.
    In().kind = kInputKindCamera;
    In().input = 18;
    In().cameraSource = { 7, 2, 0 }; // Canon, portrait studio
    In().fileSource = { 4, 1, 0 };   // Tiff
    PreferencePanelWindow w(kPrefConstantInput);
    EXPECT_FALSE(w.Find<TCluster>("type")->IsViewEnabled()); // as during a sitting
    AsOutsideASitting(w);
    EXPECT_EQ(ItemOf(w, "filp"), 7);
    EXPECT_EQ(ItemOf(w, "mode"), 2);
    EXPECT_EQ(w.Find<TPopup>("filp")->GetNumberOfItems(), 8);

    w.Click("file");
    // The macro takes its arguments by reference, so the braces hand it a temporary copy of the
    // field's value instead of the field itself.
    EXPECT_EQ(OSType { In().kind }, kInputKindFile);
    // The same popup is refilled for the new kind, from 8 items to 6. An item number therefore
    // means something only together with the kind, which is why each kind needs its own stored
    // source.
    EXPECT_EQ(w.Find<TPopup>("filp")->GetNumberOfItems(), 6);
    EXPECT_TRUE(w.Find<TPopup>("filp")->IsItemEnabled(6)); // "Generic": the system answers 'qtim'
    EXPECT_EQ(ItemOf(w, "filp"), 4);
    EXPECT_EQ(ItemOf(w, "mode"), 1);
    EXPECT_EQ(w.Find<TPopup>("mode")->GetNumberOfItems(), 1);
    EXPECT_EQ(In().cameraSource.type, 7);
    EXPECT_EQ(In().cameraSource.mode, 2);

    w.Click("came");
    EXPECT_EQ(OSType { In().kind }, kInputKindCamera);
    EXPECT_EQ(ItemOf(w, "filp"), 7);
    EXPECT_EQ(ItemOf(w, "mode"), 2);
    EXPECT_EQ(In().fileSource.type, 4);
    // Going to the other kind and back ends at the starting state, so the two clicks together must
    // not count as a change.
    EXPECT_FALSE(w.Panel()->IsChanged());
}

TEST_F(CapturePanelsTest, CameraChoicesGiveTheirInputAndHotFolderMode)
{
    In().kind = kInputKindCamera;
    In().input = 15;
    In().cameraSource = { 5, 1, 0 };
    {
        // The window lives in its own block because the choice is stored when the window goes
        // away. The record is read only after the block has ended.
        PreferencePanelWindow w(kPrefConstantInput);
        w.ChooseItem("filp", 8); // "Camera PC-Card"
        EXPECT_FALSE(w.Find<TPopup>("mode")->IsItemEnabled(2));
        EXPECT_FALSE(w.Find<TPopup>("mode")->IsItemEnabled(3));
    }
    // Items 8 and 5 both give input 15, so the input alone does not tell them apart. The hot
    // folder mode does: 1 for item 8 and 0 for item 5.
    EXPECT_EQ(In().input, 15);
    EXPECT_EQ(In().newUnmountCameraHotFolderMode, 1);
    {
        // This window starts from the mode 1 stored by the first one, so the 0 read afterwards can
        // only come from this choice and not from a leftover default.
        PreferencePanelWindow w(kPrefConstantInput);
        w.ChooseItem("filp", 5); // "Camera Hot Folder"
    }
    EXPECT_EQ(In().input, 15);
    EXPECT_EQ(In().newUnmountCameraHotFolderMode, 0);
}

TEST_F(CapturePanelsTest, RotationItemsMapBothWaysWithoutCountingAsAChange)
{
    // The first two values are crossed: rotation 2 is item 1 and rotation 1 is item 2, while 3 is
    // the same on both sides. Code that used the item number as the rotation would pass only the
    // last row.
    const struct {
        SInt16 rotation;
        short item;
    } cases[] = { { 2, 1 }, { 1, 2 }, { 3, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        In().rotation = c.rotation;
        PreferencePanelWindow w(kPrefConstantInput);
        EXPECT_EQ(ItemOf(w, "rota"), c.item);
        EXPECT_FALSE(w.Panel()->IsChanged());
        w.Close();
        // Closing without a choice must translate the item back. With rotation 2 the popup shows
        // item 1, and the record must hold 2 again afterwards, not 1.
        EXPECT_EQ(In().rotation, c.rotation);
    }
    // The last pass of the loop left rotation 3, so choosing item 1 is a real change here and is
    // stored as 2.
    PreferencePanelWindow w(kPrefConstantInput);
    w.ChooseItem("rota", 1);
    EXPECT_TRUE(w.Panel()->IsChanged());
    w.Close();
    EXPECT_EQ(In().rotation, 2);
}

TEST_F(CapturePanelsTest, ConfigureOpensTheKodakOrderOnlyForKodakElseTheHotFolderOptions)
{
    In().kind = kInputKindCamera;
    In().input = 7;
    In().cameraSource = { 3, 1, 0 }; // Kodak
    In().cameraSearchOrder = 4;
    In().dummyCameraDelay = 2.5f;
    PreferencePanelWindow w(kPrefConstantInput);
    {
        // The script plays the operator: it runs with the dialog while Click("conf") is still in
        // progress, and the value it returns is the item that dismisses the dialog. It must exist
        // before the click and is kept in a block so that the next dialog gets its own script.
        ModalScript modal([](TWindow* window) {
            // Search order 4 is shown as the "proc" button. Turning on "dcsc" and confirming has
            // to store 5, which is checked below.
            EXPECT_TRUE(dynamic_cast<TRadio*>(window->FindSubView(MakeOSType("proc")))->IsOn());
            dynamic_cast<TRadio*>(window->FindSubView(MakeOSType("dcsc")))->SetState(true, true);
            return kOK;
        });
        w.Click("conf");
        // Comparing the whole list proves that exactly one dialog was posed as well as which one
        // it was.
        EXPECT_EQ(modal.posed, std::vector<IDType> { MakeOSType("kdso") });
        EXPECT_EQ(In().cameraSearchOrder, 5);
    }
    // The panel stays open, so the same button must follow the new choice and open the other
    // dialog without the window being closed first.
    w.ChooseItem("filp", 5); // the hot folder
    {
        ModalScript modal([](TWindow* window) {
            auto* delay = dynamic_cast<TFloatText*>(window->FindSubView(MakeOSType("dlay")));
            double value = 0;
            delay->GetValue(value);
            // 2.5 has an exact float value, so it survives the trip from the float field to a
            // double and can be compared as a double. 99.99 has none, which is why the stored
            // delay is compared as a float further down.
            EXPECT_DOUBLE_EQ(value, 2.5);
            // Too large a delay is handled in two ways. Text that reads 100 stays in the field and
            // gives a validation error, while a value of 100 set by code is cut to 99.99, the
            // number that OK then stores.
            delay->SetText(CStr255_AC("100"), false);
            EXPECT_NE(delay->GetValidationError(), 0);
            delay->SetValue(100, false);
            delay->GetValue(value);
            EXPECT_DOUBLE_EQ(value, 99.99);
            dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("frnt")))->SetState(true, false);
            return kOK;
        });
        w.Click("conf");
        EXPECT_EQ(modal.posed, std::vector<IDType> { MakeOSType("hotf") });
        EXPECT_FLOAT_EQ(float { In().dummyCameraDelay }, 99.99f);
        EXPECT_EQ(In().forceCameraAppToFront, 1);
    }
    {
        // The confirmed dialog before this one left the flag at 1. The script turns the box off
        // and then cancels, so a 1 afterwards shows that the dialog's state was dropped.
        ModalScript modal([](TWindow* window) {
            dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("frnt")))->SetState(false, false);
            return kCancel;
        });
        w.Click("conf");
        EXPECT_EQ(In().forceCameraAppToFront, 1);
    }
}

TEST_F(CapturePanelsTest, RenamingASetKeepsThirtyOneCharacters)
{
    // Forty characters are more than the 31 that the name keeps but fit the 255-character string
    // that carries them to the field, so the cut happens after the text has been entered.
    const std::string forty(40, 'n');
    In().currentInputName = CStr31_AC("Studio");
    PreferencePanelWindow w(kPrefConstantInput);
    {
        ModalScript modal([&](TWindow* window) {
            EXPECT_EQ(TextOf(window, "text"), "Input Name:");
            EXPECT_EQ(TextOf(window, "name"), "Studio");
            // The text is changed before the dialog is cancelled, so that there is something to
            // discard. Without this line the check for "Studio" would prove nothing.
            dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("name")))->SetText(CStr255_AC("Gone"), false);
            return kCancel;
        });
        w.Click("edit");
    }
    EXPECT_EQ(In().currentInputName.ToUtf8(), "Studio");
    {
        ModalScript modal([&](TWindow* window) {
            dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("name")))
                ->SetText(CStr255_AC(forty.c_str()), false);
            return kOK;
        });
        w.Click("edit");
    }
    EXPECT_EQ(In().currentInputName.ToUtf8(), std::string(31, 'n'));
    // The new name must also reach the current item of the popup while the window is open, cut to
    // the same 31 characters as the record.
    CStr255_AC item;
    w.Find<TPopup>("csrc")->GetItemText(w.Find<TPopup>("csrc")->GetCurrentItem(), item);
    EXPECT_EQ(item.ToUtf8(), std::string(31, 'n'));
}

TEST_F(CapturePanelsTest, ACameraApplicationKeepsItsNameAndIsTheFoldersOnlyAlias)
{
    using namespace filetest;
    const std::string top = Scratch("camera-app");
    const std::string folder = MakeFolders(top + "/Camera App Folder");
    gCameraAppFSSpec = EmptyName(FolderSpec(folder));
    // This file stands for an earlier alias. The count of one entry after the choice then shows
    // that the old one was removed, not merely that a new one was added.
    Touch(folder + "/old alias");
    const std::string longName = "Camera Control Application Forty Chars!!";
    ASSERT_EQ(longName.size(), 40u);
    const std::string appPath = Touch(top + "/" + longName, 0755);
    // The file's name as the system gives it: a long name comes shortened.
    FSSpec appSpec {};
    ASSERT_EQ(PathToFSSpec(appPath, &appSpec), noErr);
    const std::string shortName = Name(appSpec.name);
    // The checks below compare with the shortened name and with its first 20 characters, so the
    // test stops here if the 40-character name did not come back as 31.
    ASSERT_EQ(shortName.size(), 31u);
    // The folder is read again on each call, so a result shows the state at that moment. Names
    // that begin with a dot are left out of the count.
    auto folderEntries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string()[0] != '.')
                names.push_back(entry.path().filename().string());
        return names;
    };

    In().kind = kInputKindCamera;
    In().input = 15;
    In().cameraSource = { 5, 1, 0 };
    vorltest::FileDialogResponder dialogs;
    // The answers are used in order: the first serves the button in the panel, the second the
    // button in the hot folder dialog. The same path twice shows that a repeated choice still
    // leaves a single alias.
    dialogs.AnswerPath(appPath);
    dialogs.AnswerPath(appPath);
    PreferencePanelWindow w(kPrefConstantInput);
    w.Click("chap");
    EXPECT_EQ(In().cameraAppName.ToUtf8(), shortName);
    EXPECT_EQ(TextOf(w.Panel(), "app "), shortName);
    // The next lines take entry 0, so an empty folder has to stop the test here.
    ASSERT_EQ(folderEntries().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + folderEntries()[0]));
    EXPECT_EQ(std::filesystem::read_symlink(folder + "/" + folderEntries()[0]).string(), appPath);

    ModalScript modal([](TWindow* window) {
        // The press inside the dialog acts at once, and the kCancel that follows does not undo it.
        // The stored name becomes the first 20 characters, where the panel's own button kept all
        // 31.
        Press(window, "chap");
        return kCancel;
    });
    w.Click("conf");
    EXPECT_EQ(modal.posed, std::vector<IDType> { MakeOSType("hotf") });
    EXPECT_EQ(In().cameraAppName.ToUtf8(), shortName.substr(0, 20));
    ASSERT_EQ(dialogs.Records().size(), 2u);
    EXPECT_EQ(dialogs.Records()[1].prompt.toStdString(), "Please choose the camera application.");
    EXPECT_EQ(dialogs.Records()[1].folder.toStdString(), top); // at the application of the alias
    EXPECT_EQ(folderEntries().size(), 1u);

    // A cancelled choice changes nothing.
    dialogs.AnswerCancel();
    w.Click("chap");
    // A choice made with this button would have written 31 characters, so finding the 20 from
    // before proves that the cancelled dialog wrote nothing.
    EXPECT_EQ(In().cameraAppName.ToUtf8(), shortName.substr(0, 20));
    EXPECT_EQ(folderEntries().size(), 1u);
}

// ---- Output files --------------------------------------------------------------------------

TEST_F(CapturePanelsTest, TheQualitySliderActsAtOnceAndRevertShowsTheCopyThatClosingWrites)
{
    PreferencePanelWindow w(kPrefConstantOutputFiles);
    auto* slider = w.Find<TRangeControl>("scqu");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 75);
    // The panel holds two kinds of control. The slider writes to the record and to the number
    // beside it as it moves, while the popup chosen next keeps its value in the panel until
    // closing.
    w.Drag("scqu", 40);
    EXPECT_EQ(getMyOutputPrefs()->jpegImageQuality, 40);
    EXPECT_EQ(w.Find<TNumberText>("qual")->GetValue(), 40);
    w.ChooseItem("typ1", 9);
    EXPECT_TRUE(w.Panel()->IsChanged());
    EXPECT_EQ(getMyOutputPrefs()->fileTypeForSaveAllTo, 1); // not before the panel closes

    w.Click("rvrt");
    EXPECT_EQ(slider->GetValue(), 75);
    EXPECT_EQ(w.Find<TNumberText>("qual")->GetValue(), 75);
    EXPECT_EQ(ItemOf(w, "typ1"), 1);
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Close();
    // The record is read only after closing, since that is when the shown values are written. The
    // 40 that the drag had put there directly must have given way to 75 by then.
    EXPECT_EQ(getMyOutputPrefs()->jpegImageQuality, 75);
    EXPECT_EQ(getMyOutputPrefs()->fileTypeForSaveAllTo, 1);
}

TEST_F(CapturePanelsTest, TheConversionDialogAnswersOnlyOkWithItsValues)
{
    // With the switch at 0 no dialog is posed and the call succeeds with the caller's values
    // untouched, so the answer in that row is not used. The other rows separate a confirmed dialog
    // from a cancelled one.
    const struct {
        SInt16 showDialog;
        IDType answer;
        bool result;
        bool changed;
    } cases[] = {
        { 0, kOK, true, false },
        { 1, kOK, true, true },
        { 1, kCancel, false, false },
    };
    for (const auto& c : cases) {
        // The number tells the rows apart in a failure message: 1 for the first, 11 for the
        // confirmed dialog and 10 for the cancelled one.
        SCOPED_TRACE(c.showDialog * 10 + (c.answer == kOK));
        getMyOutputPrefs()->showDialogBeforeConverting = c.showDialog;
        ModalScript modal([&](TWindow* window) {
            EXPECT_EQ(dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("type")))->GetCurrentItem(), 3);
            EXPECT_EQ(dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("hsiz")))->GetValue(), 600);
            // The script changes all four values whatever the answer is. In the cancelled row,
            // type 3 and size 600 by 400 afterwards show that none of them got through.
            dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("type")))->SetCurrentItem(9, false);
            dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("crop")))->SetState(true, false);
            dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("hsiz")))->SetValue(1024, false);
            dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("vsiz")))->SetValue(683, false);
            return c.answer;
        });
        // The call reads its starting values from these variables and writes the results back into
        // them, so each row needs fresh ones.
        short type = 3;
        CPoint_AC size;
        size.h = 600;
        size.v = 400;
        bool crop = false;
        EXPECT_EQ(getFileTypeAndCropSettings(type, size, crop), c.result);
        EXPECT_EQ(modal.posed.size(), c.showDialog ? 1u : 0u);
        EXPECT_EQ(type, c.changed ? 9 : 3);
        EXPECT_EQ(size.h, c.changed ? 1024 : 600);
        EXPECT_EQ(size.v, c.changed ? 683 : 400);
        EXPECT_EQ(crop, c.changed);
    }
}

// ---- Sitting folders -----------------------------------------------------------------------

TEST_F(CapturePanelsTest, FactoryFoldersAreUnsetAndAMissingOneIsSaidToBeGone)
{
    {
        PreferencePanelWindow w(kPrefConstantSittingFolders);
        EXPECT_EQ(TextOf(w.Panel(), "dfol"), "No directory selected");
        EXPECT_EQ(TextOf(w.Panel(), "sfol"), "No directory selected");
        EXPECT_TRUE(w.Find<TCheckBox>("crmf")->IsOn());
        EXPECT_TRUE(w.Find<TCheckBox>("crsf")->IsOn());
        // Only one of the two boxes is turned off, so the stored pair of 0 and 1 shows that each
        // box writes its own field.
        w.Click("crsf");
        EXPECT_TRUE(w.Panel()->IsChanged());
    }
    EXPECT_EQ(getMySittingDirectoryPrefs()->createSpecialFolder, 0);
    EXPECT_EQ(getMySittingDirectoryPrefs()->createMainFolder, 1);

    // The volume is real but the directory number is meant to match no folder. That gives the "can
    // not find" text, as opposed to the "no directory" text of a folder that was never set.
    getMySittingDirectoryPrefs()->mainVRefNum = kRootVolumeRefNum;
    getMySittingDirectoryPrefs()->mainDirID = 987654321;
    getMySittingDirectoryPrefs()->mainImagesFolder.volName = CStr31_AC("Studio Disk");
    PreferencePanelWindow w(kPrefConstantSittingFolders);
    EXPECT_EQ(TextOf(w.Panel(), "dfol"), "[Can not find directory]");
    // The name shown comes from the record. The root volume itself is called "Linux HD" in the
    // next test, so a fresh lookup would give a different text.
    EXPECT_EQ(TextOf(w.Panel(), "dvol"), "Studio Disk");
    // Showing a missing folder must not clear its number in the record.
    EXPECT_EQ(getMySittingDirectoryPrefs()->mainDirID, 987654321);
}

TEST_F(CapturePanelsTest, AFolderAtTheTopOfAVolumeShowsRootAndIsKeptAsItsAlias)
{
    // Each ID takes five chars, four for the letters and one for the closing zero of the string
    // literal.
    const struct {
        char button[5];
        char folderText[5];
        char volumeText[5];
        short aliasID;
    } cases[] = {
        { "daim", "dfol", "dvol", kMainImagesAliasID },
        { "spim", "sfol", "svol", kSpecialImagesAliasID },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The responder is made anew in each pass, so the count of one record below covers only
        // this button's dialog.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath("/");
        PreferencePanelWindow w(kPrefConstantSittingFolders);
        w.Click(c.button);
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(TextOf(w.Panel(), c.folderText), "<Root>");
        EXPECT_EQ(TextOf(w.Panel(), c.volumeText), "Linux HD");
        // The alias is read while the window is still open, so it must have been written by the
        // click and not by closing. The handle belongs to the test, which has to dispose of it.
        AliasHandle alias = ReadAliasHandle(c.aliasID);
        EXPECT_NE(alias, nullptr);
        if (alias)
            DisposeHandle(alias);
    }
    // This is a reference to the live record, so the checks after the cancelled dialog see its
    // current values. The directory number is copied beforehand to have something to compare with.
    const tSittingDirectoryStruct& prefs = *getMySittingDirectoryPrefs();
    EXPECT_EQ(prefs.mainVRefNum, kRootVolumeRefNum);
    EXPECT_EQ(prefs.mainImagesFolder.volName.ToUtf8(), "Linux HD");
    EXPECT_EQ(prefs.specialImagesFolder.volName.ToUtf8(), "Linux HD");

    // A cancelled choice changes nothing.
    const SInt32 dirID = prefs.mainDirID;
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerCancel();
    PreferencePanelWindow w(kPrefConstantSittingFolders);
    w.Click("daim");
    EXPECT_EQ(prefs.mainDirID, dirID);
    EXPECT_EQ(TextOf(w.Panel(), "dfol"), "<Root>");
}

} // namespace
