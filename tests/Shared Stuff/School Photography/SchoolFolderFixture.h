#pragma once
// A sitting folder of a school sitting for the tests of the school files: a
// scratch folder whose item is the current input handler's current file (so
// that customer info files are looked for there), the wall clock fixed at 11
// December 2026, and a recorder of the messages shown.

#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FixedClock.h"
#include "support/RecordingAlertPresenter.h"

#include "base/MacDates.h"
#include "files/TFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace schooltest {

class SchoolFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = filetest::Scratch("sitting");
        handler.SetCurrentFile(filetest::ItemSpec(folder, "sitting.jpg"));
        setCurrentInputHandler(&handler);
    }
    void TearDown() override
    {
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }

    std::string PathOf(const std::string& name) const { return folder + "/" + name; }
    FSSpec Spec(const std::string& name) const { return filetest::ItemSpec(folder, name); }
    // An image file of the sitting (a few bytes).
    FSSpec Image(const std::string& name)
    {
        vorltest::WriteFileBytes(PathOf(name), { 0xFF, 0xD8, 0xFF });
        return Spec(name);
    }
    std::vector<unsigned char> Bytes(const std::string& name) const { return vorltest::ReadFileBytes(PathOf(name)); }
    static unsigned long MacNow()
    {
        unsigned long secs = 0;
        GetDateTime(&secs);
        return secs;
    }

    vorltest::FixedClock clock { 2026, 12, 11, 14, 5, 0 };
    vorltest::RecordingAlertPresenter alerts;
    imagelisttest::NamedImagesHandler handler;
    std::string folder;
};

} // namespace schooltest
