/*
 * Runs the preference export and import that ask for a file, with scripted dialog answers and
 * recorded alerts in place of real ones. A dialog test queues an answer on the responder and then
 * calls the entry point, which consumes it. The dialog records and alert panels gather over the
 * whole test, so later checks index or count on top of earlier ones.
 */
#include "prefs/PreferenceExport.h"

#include "support/FileDialogResponder.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDate>

#include <filesystem>

namespace {

// Callers append a file name directly, so the path has to end with a slash.
std::string PreferencesFolder()
{
    const std::string folder = GetPreferencesFolderPath().toStdString();
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

TEST(PrefsFileDialogs, ExportAsksForANameAndReportsWhereTheFileWent)
{
    vorltest::EnsureQtApplication();
    const std::string folder = PreferencesFolder();
    WriteToMyUserDefaults(PlistValue(QByteArray("input")), QStringLiteral("inputPref"), false);
    vorltest::RecordingAlertPresenter alerts;
    vorltest::FileDialogResponder dialogs;
    // The answer has no extension; the export adds it, so "Station A" is written as "Station
    // A.plist".
    dialogs.AnswerSave(0, folder, QStringLiteral("Station A"));
    SaveToNewPreferencesFile();

    ASSERT_EQ(dialogs.Records().size(), 1u);
    const auto& record = dialogs.Records()[0];
    EXPECT_TRUE(record.isSave);
    EXPECT_EQ(record.title, "Save Preferences to File...");
    EXPECT_EQ(record.prompt, "Please Enter the Name of the Preference File to Save...");
    EXPECT_TRUE(record.startName.endsWith(QDate::currentDate().toString(QStringLiteral(" yyyy-MM-dd"))))
        << record.startName.toStdString();
    const std::string path = folder + "Station A.plist";
    EXPECT_TRUE(PlistValue::ReadFile(path).isDictionary());
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, "Preference File Saved at:\n" + path);

    // Importing it back through the open dialog.
    dialogs.AnswerPath(path);
    EXPECT_TRUE(LoadFromNewPreferencesFile());
    ASSERT_EQ(dialogs.Records().size(), 2u);
    EXPECT_EQ(dialogs.Records()[1].prompt, "Please Choose the Pref File to LOAD From...");
    // A cancelled import returns false, the same result as a failed one.
    dialogs.AnswerCancel();
    EXPECT_FALSE(LoadFromNewPreferencesFile());
}

TEST(PrefsFileDialogs, FailedExportIsReportedAsAFailure)
{
    vorltest::EnsureQtApplication();
    const std::string folder = PreferencesFolder();
    // This folder sits exactly where "Blocked" plus the added extension leads, and as it is not
    // empty, no file can replace it.
    std::filesystem::create_directories(folder + "Blocked.plist/inside");
    vorltest::RecordingAlertPresenter alerts;
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerSave(0, folder, QStringLiteral("Blocked"));
    SaveToNewPackagePreferencesFile();
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, "Preference File NOT Saved:\n" + folder + "Blocked.plist");

    // A cancelled dialog shows nothing.
    dialogs.AnswerCancel();
    SaveToNewPreferencesFile();
    // The one panel is still that of the failed export above.
    EXPECT_EQ(alerts.Panels().size(), 1u);
}

TEST(PrefsFileDialogs, DumpResultNamesFailure)
{
    vorltest::RecordingAlertPresenter alerts;
    ShowPreferenceDumpResult(true);
    ShowPreferenceDumpResult(false);
    // Panels are kept in call order, so index 0 belongs to the success and 1 to the failure.
    ASSERT_EQ(alerts.Panels().size(), 2u);
    EXPECT_NE(alerts.Panels()[0].message.find("Saved file in user folder"), std::string::npos);
    EXPECT_NE(alerts.Panels()[1].message.find("NOT"), std::string::npos);
}
