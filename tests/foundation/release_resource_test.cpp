// Releasing resources through the checked helper.

#include "foundation/MemoryUtilities.h"

#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(ReleaseResourceHelper, ReleasesAndReportsResourceErrors)
{
    const std::string path = vorltest::TestRoot() + "/file";
    vorltest::WriteFileBytes(path, {});
    FSSpec fileSpec {};
    ASSERT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
    const SInt16 ref = FSpOpenResFile(&fileSpec, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    Handle h = nullptr;
    PtrToHand("abc", &h, 3);
    AddResource(h, MakeOSType("Pref"), 5000, reinterpret_cast<const unsigned char*>(""));
    ASSERT_EQ(ResError(), noErr);

    vorltest::RecordingAlertPresenter presenter;
    EXPECT_EQ(myReleaseResource(h), nullptr);
    EXPECT_TRUE(presenter.Alerts().empty());
    // Released, not removed: the file still has it, under a new handle.
    Handle again = Get1Resource(MakeOSType("Pref"), 5000);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetHandleSize(again), 3);

    // Null does nothing; a handle that is not a resource is reported.
    EXPECT_EQ(myReleaseResource(nullptr), nullptr);
    EXPECT_TRUE(presenter.Alerts().empty());
    Handle ordinary = NewHandle(4);
    EXPECT_EQ(myReleaseResource(ordinary), nullptr);
    EXPECT_EQ(presenter.Alerts().size(), 1u);
    DisposeHandle(ordinary);
    CloseResFile(ref);
}
