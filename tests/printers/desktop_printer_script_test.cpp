// Switching the desktop printer through the scripts folder's script.

#include "printers/ChooserPrefs.h"
#include "printers/DesktopPrinterScript.h"

#include "foundation/AppFolders.h"

#include "files/DirectoryIDs.h"
#include "framework/Application.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

// Runs doScript_ToggleDeskTopPrinters on a real shell script, first with the preference at 0 and
// then at 1. The script writes a file named toggled beside itself, so the existence of that file
// tells whether it ran. The 0 half must come first, because nothing deletes the file between the
// halves.
TEST(DesktopPrinterScript, RunsTheToggleScriptOnlyWhenThePreferenceSaysSo)
{
    vorltest::EnsureQtApplication();
    vorltest::RecordingAlertPresenter alerts;
    TApplication app;
    const std::string folder = vorltest::TestRoot() + "/VORL SCRIPTS FOLDER";
    fs::create_directories(folder);
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(folder, &vRefNum, &dirID);
    gScriptFolder = FSSpec { vRefNum, dirID, {} };
    const std::string script = folder + "/toggleChooserScript";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete and no longer open for writing when it is run.
    std::ofstream(script) << "#!/bin/sh\necho toggled >> \"$(dirname \"$0\")/toggled\"\n";
    ::chmod(script.c_str(), 0700);

    getMyChooserPrefs()->doToggleChooserPrinters = 0;
    doScript_ToggleDeskTopPrinters();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(folder + "/toggled"));

    getMyChooserPrefs()->doToggleChooserPrinters = 1;
    doScript_ToggleDeskTopPrinters();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::exists(folder + "/toggled"));
    EXPECT_TRUE(alerts.Alerts().empty());
    // The preferences and gScriptFolder are globals that outlive this test, so both are set again
    // before another test reads them.
    setMyChooserPrefToFactoryDefaults(getMyChooserPrefs());
    gScriptFolder = FSSpec { -9999, -9999, {} };
}
