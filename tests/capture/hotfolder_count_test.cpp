// The hot-folder handler counts a poll that brought images as one capture
// in the print counts (cumulative and today's).

#include "capture/HotFolderTestSupport.h"

#include "foundation/Kwelta_SecureSettings.h"
#include "orders/PrintCountFiles.h"

#include "support/PrintServerFolderScope.h"

namespace {

using hotfoldertest::HotFolderSitting;

// Drops files into the hot folder, lets the handler poll, and reads the image grab count back from
// the print counts, both the running total and today's. Sitting-folder copying is off.
class HotFolderCount : public HotFolderSitting {
protected:
    void SetUp() override
    {
        // Runs before the base SetUp and again after the base TearDown, so neither runs on another
        // test's settings.
        Kwelta_SecureSettings::resetForTesting();
        HotFolderSitting::SetUp();
        copy->doSittingFolderCopy = 0;
    }
    void TearDown() override
    {
        HotFolderSitting::TearDown();
        Kwelta_SecureSettings::resetForTesting();
    }
    SInt32 Captures(bool perDay)
    {
        tPrintQuantityInfo record;
        EXPECT_EQ(getPrintCount(&record, false, perDay), 0);
        return record.imageGrabCount;
    }
    vorltest::PrintServerFolderScope folder;
};

TEST_F(HotFolderCount, APollThatBringsImagesCountsOneCapture)
{
    Drop("A_0001.JPG");
    Drop("A_0002.JPG");
    handler->Check4NewFiles();
    ASSERT_EQ(Listed().size(), 2u);
    EXPECT_EQ(Captures(false), 1);
    EXPECT_EQ(Captures(true), 1);

    handler->Check4NewFiles(); // nothing new
    EXPECT_EQ(Captures(false), 1);

    Drop("A_0003.JPG");
    handler->Check4NewFiles();
    ASSERT_EQ(Listed().size(), 3u);
    // Three pictures came in two polls: the total goes 1, 1, 2, never 3.
    EXPECT_EQ(Captures(false), 2);
}

} // namespace
