#pragma once
// The pieces the CD output tests share: the miscellaneous folder of the
// test, the CD-write and CD-burn preferences put back afterwards, and the
// counts of the outputs recorded instead of written.

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "orders/PrintCountFiles.h"
#include "orders/PrintLog.h"
#include "printers/CDWritePrefs.h"
#include "printers/PrintStatistics.h"
#include "print/handlers/TCDPrintHandler.h"
#include "sittings/OutputMediaPrefs.h"

#include "support/TestEnvironment.h"

#include "files/Files.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace cdtest {

// One addToPrintCount: quantity, kind, printer type, canvas.
using Count = std::array<short, 4>;

inline std::vector<Count>& RecordedCounts()
{
    static std::vector<Count> counts;
    return counts;
}

inline short RecordCount(short quantity, short kind, short printer, short canvas)
{
    RecordedCounts().push_back({ quantity, kind, printer, canvas });
    return 0;
}

// While it lives: a fresh "VORL MISCELLANEOUS FOLDER ƒ" of the application
// folder is the miscellaneous folder, the CD preferences are the factory's,
// counts are recorded, and there is no CD picture.
class CDScope {
public:
    CDScope()
        : fSavedMisc(gMiscellaneousFolder)
        , fSavedWrite(*getMyCDWritePrefs())
        , fSavedBurn(*getMyCDBurnPrefs())
        , misc(vorltest::TestApplicationFolder() + "/VORL MISCELLANEOUS FOLDER \xC6\x92")
    {
        // The application folder, where the burner is looked for.
        FSSpec app {};
        EXPECT_EQ(PathToFSSpec(vorltest::TestApplicationFolder(), &app), noErr);
        fSavedAppVRefNum = appvRefNum;
        fSavedAppDirID = appDirID;
        appvRefNum = app.vRefNum;
        appDirID = GetFolderDirID(app);
        std::filesystem::create_directories(misc);
        FSSpec item {};
        EXPECT_EQ(PathToFSSpec(misc, &item), noErr);
        gMiscellaneousFolder = FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), {} };
        std::memcpy(gMiscellaneousFolder.name, item.name, sizeof item.name);
        setMyCDWritePrefToFactoryDefaults(getMyCDWritePrefs());
        RecordedCounts().clear();
        setPrintStatisticsWriters(&RecordCount, &writeLog);
        setCDOffscreen(nullptr);
    }
    ~CDScope()
    {
        setCDOffscreen(nullptr);
        setPrintStatisticsWriters(static_cast<PrintCountRecorder>(&addToPrintCount), &writeLog);
        *getMyCDBurnPrefs() = fSavedBurn;
        *getMyCDWritePrefs() = fSavedWrite;
        gMiscellaneousFolder = fSavedMisc;
        appDirID = fSavedAppDirID;
        appvRefNum = fSavedAppVRefNum;
    }
    CDScope(const CDScope&) = delete;
    CDScope& operator=(const CDScope&) = delete;

    // The staging folder's path ("Untitled CD" unless the name was changed).
    std::string Staging(const std::string& name = "Untitled CD") const { return misc + "/" + name; }

private:
    FSSpec fSavedMisc;
    tCDWritePrefs fSavedWrite;
    tCDBurnPrefs fSavedBurn;
    short fSavedAppVRefNum { 0 };
    long fSavedAppDirID { 0 };

public:
    const std::string misc;
};

// The visible names of a folder (no sidecars), sorted.
inline std::vector<std::string> VisibleNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace cdtest
