/*
 * Checks the bundle lookups against known answers: Info.plist values, numbered entries of
 * strings.json, and the resource and application folders. ResourcesWithStrings writes a
 * strings.json under the test root and points the resources path at it; IndString then fetches one
 * entry as a std::string. The path and the files read outlive a call, so the folder has to be set
 * before the lookups that depend on it, and ResetBundleCaches has to run before a changed file is
 * seen.
 */
#include "system/Bundle.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string IndString(short list, short index)
{
    Str255 s;
    // The filler makes an untouched buffer show: its length byte would be 0xAA, so a call that
    // wrote nothing would give 170 bytes here, not an empty string.
    std::memset(s, 0xAA, sizeof s);
    GetIndString(s, list, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// A resources folder of the test's own with the given strings.json.
std::string ResourcesWithStrings(const std::string& json)
{
    std::string folder = vorltest::TestRoot() + "/Resources";
    fs::create_directories(folder);
    std::ofstream(folder + "/strings.json") << json;
    SetBundleResourcesPath(folder);
    return folder;
}

} // namespace

TEST(Bundle, InfoPlistOfTheApplication)
{
    EXPECT_EQ(GetBundleInfoString("CFBundleIdentifier"), "com.vorl.vorlx");
    EXPECT_EQ(GetBundleInfoString("CFBundleExecutable"), "vorlx");
    EXPECT_EQ(GetBundleInfoString("CFBundleShortVersionString"), "14.0");
    EXPECT_EQ(GetBundleInfoString("VorlAboutLogo"), "about.png");
    EXPECT_EQ(GetBundleInfoString("NoSuchKey"), "");
}

TEST(Bundle, IndStringsAreMacRomanEntriesCountedFromOne)
{
    // A Str255 keeps its length in one byte, so this entry has to come back cut from 300 to 255
    // characters.
    std::string longText(300, 'x');
    ResourcesWithStrings(R"({ "4100": ["first", "caf\u00e9 \u2026", 12, ")" + longText + R"("],
                             "-3": ["negative"], "name": ["skipped"], "4200": "not a list" })");
    struct Case {
        short list;
        short index;
        std::string expected;
    };
    const Case cases[] = {
        { 4100, 1, "first" },
        { 4100, 2, "caf\x8E \xC9" }, // é and … in MacRoman
        { 4100, 3, "" },             // not a string
        { 4100, 4, std::string(255, 'x') },
        { 4100, 0, "" },
        { 4100, -1, "" },
        { 4100, 5, "" },
        { -3, 1, "negative" },
        { 4200, 1, "" },
        { 9999, 1, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndString(c.list, c.index), c.expected) << c.list << "/" << c.index;
}

TEST(Bundle, BrokenOrMissingFilesGiveEmptyAnswers)
{
    std::string folder = ResourcesWithStrings("{ \"4100\": [\"cut");
    // Capture has to start before the first lookup, which is what reads the broken file and logs
    // the message.
    vorltest::StderrCapture log;
    EXPECT_EQ(IndString(4100, 1), "");
    EXPECT_EQ(GetBundleInfoString("CFBundleIdentifier"), ""); // no Info.plist here
    EXPECT_NE(log.Text().find("strings.json not read"), std::string::npos) << log.Text();

    // Files are read once; dropping the caches reads them again.
    std::ofstream(folder + "/strings.json") << R"({ "4100": ["fixed"] })";
    EXPECT_EQ(IndString(4100, 1), "");
    ResetBundleCaches();
    EXPECT_EQ(IndString(4100, 1), "fixed");
}

TEST(Bundle, DefaultPathsLieBesideTheExecutable)
{
    std::string exe = fs::read_symlink("/proc/self/exe").parent_path().string();
    // An empty path brings back the default, worked out from the running executable's folder.
    SetBundleResourcesPath("");
    EXPECT_EQ(GetBundleResourcesPath(), exe + "/Resources");
    SetApplicationFolderPath("");
    EXPECT_EQ(GetApplicationFolderPath(), exe);
    SetApplicationFolderPath("/opt/VORL-X");
    EXPECT_EQ(GetApplicationFolderPath(), "/opt/VORL-X");
}
