#pragma once
// Makes a fresh folder under the test's root the print-server folder (where
// the print count files and the day totals live) while the scope lives, and
// puts the print-server record back afterwards.

#include "printers/PrintServerPrefs.h"

#include "files/DirectoryIDs.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorltest {

class PrintServerFolderScope {
public:
    explicit PrintServerFolderScope(const std::string& name = "Print Server")
        : fSaved(*getMyPrintServerPrefs())
        , fPath(TestRoot() + "/" + name)
    {
        std::filesystem::create_directories(fPath);
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        EXPECT_EQ(DirIDOfPath(fPath, &vRefNum, &dirID), 0);
        getMyPrintServerPrefs()->spoolerVRefNum = vRefNum;
        getMyPrintServerPrefs()->spoolerDirID = dirID;
    }
    ~PrintServerFolderScope() { *getMyPrintServerPrefs() = fSaved; }
    PrintServerFolderScope(const PrintServerFolderScope&) = delete;
    PrintServerFolderScope& operator=(const PrintServerFolderScope&) = delete;

    const std::string& Path() const { return fPath; }
    std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
    tPrintServerPrefs fSaved;
    std::string fPath;
};

} // namespace vorltest
