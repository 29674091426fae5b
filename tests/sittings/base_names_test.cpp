// Base names of captured images on a fixed clock: the Custom1 composition,
// the sitting folder's name with the time of day, the Pazu prefix, and the
// kinds without a base name.

#include "sittings/BaseNames.h"
#include "prefs/StartSittingPrefs.h"

#include "foundation/AppFolders.h"
#include "net/InternetUploadPrefs.h"

#include "base/MacDates.h"
#include "files/Files.h"

#include "support/FixedClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using vorltest::FixedClock;

void SittingFolderNamed(const char* name)
{
    sittingFSSpec.name[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(sittingFSSpec.name + 1, name, std::strlen(name));
}

tBaseNameStruct& Record(short type)
{
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    setMyInternetUploadPrefToFactoryDefaults(getMyInternetUploadPrefs());
    tBaseNameStruct& r = *getBaseNamePrefPtr();
    r.type = type;
    r.useDate4Custom1 = 0;
    return r;
}

TEST(BaseNames, Custom1JoinsTextDateAndLocation)
{
    const FixedClock clock(2009, 12, 31, 15, 0, 0);
    struct Case {
        bool useText;
        const char* text;
        bool useDate;
        bool useLocation;
        short location;
        std::string expected;
    };
    const std::vector<Case> cases {
        { true, "ABC", true, true, 42, "ABC_12-31-2009_L0042" },
        { false, "ABC", true, false, 42, "12-31-2009" },
        { false, "", false, true, 42, "L0042" },
        { false, "", false, true, 12345, "L12345" },
        { true, "", true, false, 42, "12-31-2009" },
        { true, "ABC", false, true, 42, "ABC_L0042" },
        { false, "ABC", false, false, 42, "" },
        { true, "TTTTTTTTTTTTTTTTTTTTTTTTTTTTT", true, false, 42, "TTTTTTTTTTTTTTTTTTTTTTTTTTTTT_1" },
    };
    for (const Case& c : cases) {
        tBaseNameStruct& r = Record(2);
        r.useText4Custom1 = c.useText;
        r.text4Custom1 = CStr31_AC(c.text);
        r.useDate4Custom1 = c.useDate;
        r.useLocID4Custom1 = c.useLocation;
        getMyInternetUploadPrefs()->locationID = c.location;
        EXPECT_EQ(formCustom1BaseNameType(&r).ToUtf8(), c.expected) << c.text << c.useDate << c.useLocation;
        EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), c.expected);
    }
    EXPECT_TRUE(formCustom1BaseNameType(nullptr).IsEmpty());
    EXPECT_TRUE(getBaseNameNew(nullptr).IsEmpty());
}

TEST(BaseNames, TheSittingFolderNameTakesTheTimeOfDayInNumberMode3)
{
    struct Case {
        int hour, minute, second;
        short mode;
        std::string expected;
    };
    const Case cases[] = {
        { 9, 5, 7, 3, "Smith090507" },
        { 0, 0, 0, 3, "Smith000000" },
        { 23, 59, 58, 3, "Smith235958" },
        { 9, 5, 7, 1, "Smith" },
    };
    for (const Case& c : cases) {
        const FixedClock clock(2009, 12, 31, c.hour, c.minute, c.second);
        tBaseNameStruct& r = Record(1);
        r.imageNumNewNumberMode = c.mode;
        SittingFolderNamed("Smith");
        EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), c.expected);
    }
    // A long folder name leaves room for no time: the base name keeps to 31.
    const FixedClock clock(2009, 12, 31, 9, 5, 7);
    tBaseNameStruct& r = Record(1);
    r.imageNumNewNumberMode = 3;
    SittingFolderNamed("Customer Portrait Session 2009");
    EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), "Customer Portrait Session 20090");
}

TEST(BaseNames, PazuKindAndKindsWithoutABaseName)
{
    const FixedClock clock(2009, 12, 31, 12, 0, 0);
    tBaseNameStruct& r = Record(3);
    getMyInternetUploadPrefs()->locationID = 42;
    EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), "CV090042");
    getMyInternetUploadPrefs()->locationID = 0;
    EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), "");
    for (short type = 4; type <= 9; ++type) {
        r.type = type;
        r.text4StandardType = CStr31_AC("Text");
        EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), "") << type;
    }
}

TEST(BaseNames, ATypedOrFolderNameNeverNamesTheFolderItselfOrItsParent)
{
    tBaseNameStruct& r = Record(0);
    for (const char* outside : { ".", ".." }) {
        r.type = 0;
        r.text4StandardType = CStr31_AC(outside);
        EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), "") << outside;
        r.type = 1;
        SittingFolderNamed(outside);
        EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), "") << outside;
    }
    r.type = 0;
    r.text4StandardType = CStr31_AC("a/b");
    EXPECT_EQ(getBaseNameNew(&r).ToUtf8(), "a/b");
}

} // namespace
