// The import of a preference file from the menu (command 1131), as the
// operator runs it: the file chosen in the open dialog, the settings password
// asked when the file would change a locked group, alert 1025 answered, and
// what the station holds in memory, on disk and after a restart.

#include "app/Vorl2000Application.h"
#include "imaging/ResizePrefs.h"
#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferencePanel.h"
#include "prefs/PreferenceStore.h"
#include "prefs/SettingsPassword.h"

#include "framework/Menus.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/FileDialogResponder.h"
#include "support/PasswordTyper.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr CommandNumber kImportPreferences = 1131;
constexpr CommandNumber kQuit = 36;

bool ChooseCommand(CommandNumber command)
{
    for (short menuID : GetMenuBarIDs()) {
        MenuRef menu = GetMenuHandle(menuID);
        for (short item = 1; item <= CountMenuItems(menu); ++item)
            if (GetMenuItemCommand(menu, item) == command)
                return ChooseMenuItem(menuID, item);
    }
    ADD_FAILURE() << "no menu item carries " << command;
    return false;
}

const unsigned char kSecret[] = { 6, 's', 'e', 'c', 'r', 'e', 't' };
const unsigned char kFactoryWord[] = { 8, 'l', 'a', 'm', 'p', 'w', 'i', 'c', 'k' };

// The block the resize group writes with the downsizing type `type`; the
// record and the store keep what they held.
QByteArray ResizeBlockWith(UInt16 type)
{
    const QString key = QString::fromLatin1(kResizePrefKey);
    const tResizePrefStruct saved = *getMyResizePrefs();
    const PlistValue stored = UserDefaults::standardUserDefaults().persistentDomain().value(key);
    getMyResizePrefs()->resizeType4DownSizing = type;
    myWritePreferenceGroup(key, false);
    const QByteArray block = ReadFromMyUserDefaults(key).toData();
    *getMyResizePrefs() = saved;
    UserDefaults::standardUserDefaults().setObject(stored, key);
    return block;
}

QByteArray StoredOnDisk(const char* key)
{
    return PlistValue::ReadFile(UserDefaults::standardUserDefaults().path()).value(QString::fromLatin1(key)).toData();
}

class PreferenceImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        // The owner's station: a password of its own, the resize group
        // locked, a print-count setting of its own.
        ASSERT_EQ(LSetPassword(kSecret), 0);
        SetPreferenceGroupLocked(kPrefConstantResizing, true);
        getMyResizePrefs()->resizeType4DownSizing = 2;
        ASSERT_TRUE(SavePreferences());
        fPrintCount = StoredOnDisk(kPrintCountPrefKey);
        ASSERT_FALSE(fPrintCount.isEmpty());

        // A file from elsewhere: another resize type, a damaged print-count
        // block, the factory password and no locks, and a package.
        PlistValue inner = PlistValue::Dictionary();
        inner.insert(QString::fromLatin1(kResizePrefKey), PlistValue(ResizeBlockWith(4)));
        inner.insert(QString::fromLatin1(kPrintCountPrefKey), PlistValue(QByteArray("\x01\x02\x03", 3)));
        inner.insert(QString::fromLatin1(kSettingsPasswordKey), CopyFactorySettingsPasswordValue());
        PlistValue noLocks = PlistValue::Dictionary();
        noLocks.insert(QStringLiteral("passwordOption"), PlistValue::Integer(0));
        noLocks.insert(QStringLiteral("lockedGroups"), PlistValue::Array());
        inner.insert(QString::fromLatin1(kSettingsLocksKey), noLocks);
        inner.insert(QStringLiteral("Package 5"), PlistValue(QByteArray("imported package")));
        PlistValue root = PlistValue::Dictionary();
        root.insert(QString::fromLatin1(kPrefsDictionaryKey), inner);
        fFile = vorltest::TestRoot() + "/other station.plist";
        ASSERT_TRUE(root.WriteFile(fFile));
    }
    void TearDown() override
    {
        vorltest::StopApplication(fApp);
        ClearPreferenceLocks();
        gPasswordStructRef() = tPasswordStruct {};
    }

    // A new process on the same disk.
    void Restart()
    {
        vorltest::StopApplication(fApp);
        ClearPreferenceLocks();
        gPasswordStructRef() = tPasswordStruct {};
        getMyResizePrefs()->resizeType4DownSizing = 0;
        UserDefaults::resetStandardUserDefaults();
        fApp = vorltest::StartApplication(5000);
    }

    std::unique_ptr<TVorl2000Application> fApp;
    std::string fFile;
    QByteArray fPrintCount;
};

// Without the password nothing of the file is taken.
TEST_F(PreferenceImport, AFileThatChangesALockedGroupNeedsThePassword)
{
    struct Case {
        const char* name;
        std::string typed;
        IDType button;
    } const cases[] = {
        { "cancelled", "", vorltest::kCancel },
        { "wrong password", "guess", vorltest::kOK },
        { "factory word", "lampwick", vorltest::kOK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vorltest::RecordingAlertPresenter alerts;
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(fFile);
        vorltest::PasswordTyper typer;
        typer.Type(c.typed, c.button);
        ASSERT_TRUE(ChooseCommand(kImportPreferences));
        EXPECT_EQ(typer.Windows().size(), 1u);
        for (const auto& alert : alerts.Alerts())
            EXPECT_NE(alert.alertID, 1025); // no restart offered
        EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 2);
        EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("Package 5")).isNull());
    }
}

// With the password the file is taken, except what belongs to this station
// alone and what its group could not read; the values in memory are the
// imported ones, so the save at quit keeps them, and a restart finds them.
TEST_F(PreferenceImport, TheImportKeepsThePasswordLocksAndGoodSettingsAndOutlivesTheQuitSave)
{
    vorltest::RecordingAlertPresenter alerts;
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(fFile);
        vorltest::PasswordTyper typer;
        typer.Type("SECRET");
        alerts.QueueAnswer(2); // alert 1025: go on with this run
        ASSERT_TRUE(ChooseCommand(kImportPreferences));
        EXPECT_EQ(typer.Windows().size(), 1u);
    }
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1025);

    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 4);
    EXPECT_EQ(ReadFromMyUserDefaults(QString::fromLatin1(kPrintCountPrefKey)).toData(), fPrintCount);
    EXPECT_TRUE(LMatchPassword(kSecret));
    EXPECT_FALSE(LMatchPassword(kFactoryWord));
    EXPECT_TRUE(IsPreferenceGroupLocked(kPrefConstantResizing));

    alerts.QueueAnswer(2); // alert 1000: quit
    ASSERT_TRUE(ChooseCommand(kQuit));

    Restart();
    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 4);
    EXPECT_EQ(StoredOnDisk(kPrintCountPrefKey), fPrintCount);
    EXPECT_EQ(StoredOnDisk("Package 5"), QByteArray("imported package"));
    EXPECT_TRUE(LMatchPassword(kSecret));
    EXPECT_FALSE(LMatchPassword(kFactoryWord));
    EXPECT_TRUE(IsPreferenceGroupLocked(kPrefConstantResizing));
}

// The customer's capture and production files, imported at a direct
// sitting's start, never carry the password with them, and change a locked
// group only with the password.
TEST_F(PreferenceImport, TheCustomerFilesLeaveThePasswordAloneAndAskBeforeTheyChangeALockedGroup)
{
    const std::string folder = GetPreferencesFolderPath().toStdString();
    std::filesystem::create_directories(folder);
    struct Case {
        const char* file;
        bool (*load)(short);
        std::string typed;
        IDType button;
        short resize; // the locked group's value afterwards
    } const cases[] = {
        { "Brindles Capture Prefs.plist", &LoadFromNewBrindlesOrHooperPreferencesFile, "", vorltest::kCancel, 2 },
        { "Hoopers Prod Prefs.plist", &LoadFromNewBrindlesOrHooperPreferencesFileForPreview, "guess", vorltest::kOK, 2 },
        { "Brindles Capture Prefs.plist", &LoadFromNewBrindlesOrHooperPreferencesFile, "SECRET", vorltest::kOK, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.typed);
        getMyResizePrefs()->resizeType4DownSizing = 2;
        ASSERT_TRUE(SavePreferences());
        std::filesystem::copy_file(fFile, folder + c.file, std::filesystem::copy_options::overwrite_existing);
        vorltest::PasswordTyper typer;
        typer.Type(c.typed, c.button);
        EXPECT_EQ(c.load(c.file[0] == 'H' ? 1 : 0), c.resize == 4);
        EXPECT_EQ(typer.Windows().size(), 1u);
        EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, c.resize);
        EXPECT_TRUE(LMatchPassword(kSecret));
        EXPECT_FALSE(LMatchPassword(kFactoryWord));
        EXPECT_TRUE(IsPreferenceGroupLocked(kPrefConstantResizing));
        EXPECT_EQ(ReadFromMyUserDefaults(QString::fromLatin1(kPrintCountPrefKey)).toData(), fPrintCount);
    }
}

} // namespace
