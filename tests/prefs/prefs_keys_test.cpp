/*
 * Compares the keys that the store builds or looks up with literal spellings, and checks that
 * unknown names and numbers give no key. Numbered keys are built from a family and a number, while
 * single-group keys are looked up by their full text. The spelling matters because a stored value
 * is found by its key alone: a changed space or digit would leave existing values unread. No
 * preferences are read or written here.
 */
#include "prefs/PreferenceKeys.h"

#include <gtest/gtest.h>

namespace {

using F = tPreferenceFamily;

TEST(PrefsKeys, NumberedKeysAreSpelledExactly)
{
    struct Case {
        QString key;
        const char* expected;
    };
    // The patterns differ: backup folders have two spaces and two digits (1 gives "01"), canvases
    // one space and two digits, media sets one space and no padding (9 stays "9"). In the
    // printer-settings families the number selects a fixed name instead.
    const Case cases[] = {
        { GetPreferenceFamilyKey(F::kBackupFolders, 1), "BackupFolder  01" },
        { GetPreferenceFamilyKey(F::kBackupFolders, 10), "BackupFolder  10" },
        { GetFloatWindowKey(1), "floatWindow  01" },
        { GetEditableTextKey(20), "Editable Text  20" },
        { GetPreferenceFamilyKey(F::kOutputCanvases, 7), "OutputCanvases 07" },
        { GetPreferenceFamilyKey(F::kOutputCanvases, 58), "OutputCanvases 58" },
        { GetPreferenceFamilyKey(F::kMitsu8000Media, 23), "mediaPrefs 23" },
        { GetPreferenceFamilyKey(F::kMediaPrefs, 9), "mediaPrefs 9" },
        { GetPreferenceFamilyKey(F::kPrintToFileSets, 8), "print2FileSetPrefs 8" },
        { GetAliasHandleKey(4500), "AliasHandle 4500" },
        { GetPackageKey(100), "Package 100" },
        { GetPreferenceFamilyKey(F::kSonyKodakSettings, 7), "Kodak 86xx Prefs" },
        { GetPreferenceFamilyKey(F::kSonyKodakSettings, 42), "Sony UPDR200 Prefs" },
        { GetPreferenceFamilyKey(F::kShinkoSettings, 40), "Shinko 2145 Prefs" },
        { GetPreferenceFamilyKey(F::kDNPSettings, 55), "DNP DS-820 Prefs" },
        { GetPreferenceFamilyKey(F::kMitsubishiSettings, 11), "Mitsu90009500Prefs" },
        { GetPreferenceFamilyKey(F::kMitsubishiSettings, 57), "MitsuCPD90DPrefs" },
        { GetPreferenceFamilyKey(F::kFujiSettings, 20), "FujiPG3500Prefs" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, QString::fromLatin1(c.expected));
}

TEST(PrefsKeys, SingleGroupKeysAreFoundOnlyWithTheirExactSpelling)
{
    // "exernalVideoPrefs", without the t, is the spelling in use; correcting it would lose the
    // stored value.
    for (const char* key : { "exernalVideoPrefs", "startSittingPref2", "OSPrintCenterPrefs", "Nikon Camera Prefs",
                             "cocoaColorDefaults", "promptForImagesPref" })
        EXPECT_NE(FindPreferenceGroupKey(QString::fromLatin1(key)), nullptr) << key;
    // Near misses are refused, down to a single trailing space.
    for (const char* key : { "externalVideoPrefs", "startSittingPref", "NikonCameraPrefs", "promptForImagesPref " })
        EXPECT_EQ(FindPreferenceGroupKey(QString::fromLatin1(key)), nullptr) << key;
}

TEST(PrefsKeys, NumbersOutsideAFamilyHaveNoKey)
{
    // Several numbers lie just past the end of their family: print-to-file sets stop at 8, backup
    // folders at 10 and canvases at 58.
    struct Case {
        F family;
        short number;
    };
    // Type 23's media record is the Mitsubishi 8000 one; type 1 has none.
    const Case cases[] = {
        { F::kMediaPrefs, 23 }, { F::kMediaPrefs, 1 }, { F::kMitsu8000Media, 9 }, { F::kPrintToFileSets, 9 },
        { F::kBackupFolders, 11 }, { F::kOutputCanvases, 59 }, { F::kSonyKodakSettings, 3 }, { F::kDNPSettings, 47 },
    };
    // A null string is the sign for "no key".
    for (const Case& c : cases)
        EXPECT_TRUE(GetPreferenceFamilyKey(c.family, c.number).isNull()) << int(c.family) << " " << c.number;
}

} // namespace
