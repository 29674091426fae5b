/*
 * Tests how the legacy preference document finds, fills and duplicates its file. While a
 * TVorl1000PrefBehavior exists, GetPreferenceFile returns the document's file; on a first start
 * this is filled from the previous version's file in the application folder, or written fresh if
 * there is none. The tests build their source files through the Resource Manager and judge the
 * outcome by global settings and by reopening the result. The document's file has to be closed
 * before it is reopened by path.
 */
#include "app/ViewClassRegistration.h"
#include "prefs/GeneralPrefs.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "prefs/PreferenceGroups.h"

#include "base/MacMemory.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
constexpr OSType kPref = MakeOSType("Pref");

// XDG_CONFIG_HOME has to be set, because a std::string cannot be built from a null pointer.
std::string SystemLegacyFolder()
{
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Vorl Preferences";
}

// A legacy file made through the Resource Manager: its data fork holds the
// stream of the preference object, its resources the records given.
void MakeLegacyFile(const std::string& path, const std::vector<std::pair<short, Bytes>>& records)
{
    // A Pascal string: 0x14 is 20, the length of the class name after it.
    const std::string stream = std::string("\x14") + "TVorl1000Preferences";
    vorltest::WriteFileBytes(path, Bytes(stream.begin(), stream.end()));
    FSSpec itemSpec {};
    ASSERT_EQ(PathToFSSpec(path, &itemSpec), noErr);
    FSpCreateResFile(&itemSpec, MakeOSType("ZARe"), MakeOSType("pref"), 0);
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    for (const auto& [id, bytes] : records) {
        Handle h = nullptr;
        ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
        // The handle passes to the resource file here, so it is not disposed of; closing the file
        // writes it out and releases it.
        AddResource(h, kPref, id, reinterpret_cast<const unsigned char*>("\x04test"));
    }
    CloseResFile(ref);
}

Bytes Version17()
{
    Bytes bytes(38, 0);
    bytes[33] = 17;
    return bytes;
}

// Returns -1 when the file cannot be opened, to keep that apart from a file that opens but holds
// no such records, which gives 0.
short ResourceCount(const std::string& path)
{
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    if (ref == kResFileNotOpened)
        return -1;
    const short count = Count1Resources(kPref);
    CloseResFile(ref);
    return count;
}

} // namespace

TEST(LegacyDocument, NoPreferenceFileWithoutABehaviour)
{
    EXPECT_EQ(GetPreferenceFile(), nullptr);
}

TEST(LegacyDocument, FirstStartFillsTheNewFileFromThePreviousVersionsFile)
{
    RegisterAllPreferenceGroups();
    RegisterMacAppClasses();
    // The copy is made only for a first start, so a folder left over from elsewhere would make the
    // test meaningless.
    ASSERT_FALSE(std::filesystem::exists(SystemLegacyFolder()));
    MakeLegacyFile(vorltest::TestApplicationFolder() + "/VORL-X v12 Prefs", {{999, Version17()}, {5008, {1, 0}}});
    // The old file has 1 for this setting, so a 1 found later can come only from the file.
    getMyGeneralPrefs()->optimizeForSpeed = 0;

    TVorl1000PrefBehavior behavior;
    TFile* file = GetPreferenceFile();
    ASSERT_NE(file, nullptr);
    const std::string path = SystemLegacyFolder() + "/VORL-X v13 Prefs";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(getMyGeneralPrefs()->optimizeForSpeed, 1); // read from the copy
    // Closed first, so that the checks see what was stored on disk and not the document's open
    // copy.
    file->CloseFile();
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    Handle general = Get1Resource(kPref, 5008);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(*general)[0], 1);
    // The old file had no 5026, so this record must come from the new document's own write.
    EXPECT_NE(Get1Resource(kPref, 5026), nullptr); // written back by the new document
    CloseResFile(ref);
}

TEST(LegacyDocument, FirstStartWithoutThePreviousFileWritesFreshPreferences)
{
    RegisterAllPreferenceGroups();
    RegisterMacAppClasses();
    TVorl1000PrefBehavior behavior;
    ASSERT_NE(GetPreferenceFile(), nullptr);
    GetPreferenceFile()->CloseFile();
    const std::string path = SystemLegacyFolder() + "/VORL-X v13 Prefs";
    EXPECT_GT(ResourceCount(path), 2); // the version, the groups, the password
}

TEST(LegacyDocument, DuplicateKeepsAnExistingCopy)
{
    std::filesystem::create_directories(SystemLegacyFolder());
    // The source holds two records and the existing copy one, so the count shows which file is in
    // place: 1 means the copy was kept, 2 that a new one was made.
    MakeLegacyFile(SystemLegacyFolder() + "/VORL-X v13 Prefs", {{999, Version17()}, {5008, {1, 0}}});
    MakeLegacyFile(SystemLegacyFolder() + "/VORL-X v13 Prefs15", {{999, Version17()}});
    myDuplicateResFile(TemplatePascalStr<32>("VORL-X v13 Prefs15"));
    EXPECT_EQ(ResourceCount(SystemLegacyFolder() + "/VORL-X v13 Prefs15"), 1);
    myDuplicateResFile(TemplatePascalStr<32>("VORL-X v13 Prefs16"));
    EXPECT_EQ(ResourceCount(SystemLegacyFolder() + "/VORL-X v13 Prefs16"), 2);
}
