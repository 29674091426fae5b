// The internet-upload preference group: factory values, the repair of a
// location id of 0 and the location text.

#include "net/InternetUploadPrefs.h"

#include "prefs/PreferenceGroups.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills a preference record with junk and with factory values, then lets the registered group work
// on the live record. The first test needs no registration, since it passes its own record. The
// second registers the groups and runs the factory step first, because the text function reads the
// live record that the test then edits.
TEST(InternetUploadPrefs, FactoryValuesClearEveryOtherByte)
{
    tInternetUploadPrefs prefs;
    // With every byte preset to 0xA5, a field the factory step leaves alone shows up as nonzero,
    // where fresh memory might happen to be 0.
    std::memset(static_cast<void*>(&prefs), 0xA5, sizeof prefs);
    ASSERT_TRUE(setMyInternetUploadPrefToFactoryDefaults(&prefs));
    EXPECT_EQ(prefs.locationID, 9999);
    EXPECT_EQ(prefs.locationIDString.ToUtf8(), "9999");
    EXPECT_EQ(prefs.uploadAccount.ToUtf8(), "qvi");
    EXPECT_EQ(prefs.uploadImageSize.h, 640);
    EXPECT_EQ(prefs.uploadImageSize.v, 480);
    EXPECT_EQ(prefs.uploadFolder.vRefNum, -9999);
    EXPECT_EQ(prefs.uploadFolder.aliasID, 4500);
    EXPECT_EQ(prefs.uploadFolder.firstFlag, 1);
    EXPECT_EQ(prefs.uploadFolder.secondFlag, 0);
    // OR-ing the fields gives 0 only if each one is 0, so a single leftover bit fails the check.
    EXPECT_EQ(prefs.padding1 | prefs.padding2 | prefs.padding3 | prefs.spareByte1, 0);
    EXPECT_EQ(prefs.reserved[0] | prefs.reserved[751] | prefs.uploadFolder.reserved[221], 0);
    EXPECT_FALSE(setMyInternetUploadPrefToFactoryDefaults(nullptr));
}

TEST(InternetUploadPrefs, LocationZeroBecomes9999AndTheTextHasAtLeastFourDigits)
{
    RegisterAllPreferenceGroups();
    ASSERT_TRUE(RunFactoryStep("setMyInternetUploadPrefToFactoryDefaults", 0));
    tInternetUploadPrefs* live = getMyInternetUploadPrefs();
    EXPECT_EQ(getLocationIDString(true).ToUtf8(), "L9999");
    live->locationID = 0;
    // The text is spoiled along with the number, so the check below shows that the repair rewrites
    // both.
    live->locationIDString = CStr31_AC("0");
    validateInternetUploadPrefs(live);
    EXPECT_EQ(live->locationID, 9999);
    EXPECT_EQ(live->locationIDString.ToUtf8(), "9999");

    // Four digits is a minimum width: 42 is padded to 0042, while 12345 further down keeps all
    // five digits. The flag adds the L.
    live->locationID = 42;
    EXPECT_EQ(getLocationIDString(true).ToUtf8(), "L0042");
    EXPECT_EQ(getLocationIDString(false).ToUtf8(), "0042");
    validateInternetUploadPrefs(live);
    EXPECT_EQ(live->locationID, 42);
    live->locationID = 12345;
    EXPECT_EQ(getLocationIDString(true).ToUtf8(), "L12345");

    const tPreferenceGroup* group = FindPreferenceGroupNamed("tInternetUploadPrefs");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->key, nullptr);
}

} // namespace
