// File-error messages, volume flushing, the version string, and files found
// or created by their long name.

#include "foundation/FileIdentity.h"

#include "FileTestSupport.h"
#include "foundation/DateUtilities.h"

#include "files/MacNames.h"
#include "system/SysBeep.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace filetest;

namespace {

// Pairs a result code with the message expected for it. Index 32 serves the codes without an entry
// of their own, here -47 and -1, and the tests below branch on it and on 0.
struct ErrorCase {
    short code;
    short index; // of list 4100; 0: no message
};

// The file-error table, with an unlisted code and noErr.
const ErrorCase kFileErrors[] = {
    { -34, 18 }, { -35, 24 }, { -36, 23 }, { -37, 16 }, { -38, 22 },   { -42, 28 },   { -43, 21 },
    { -44, 30 }, { -45, 20 }, { -46, 29 }, { -48, 19 }, { -49, 25 },   { -50, 26 },   { -51, 27 },
    { -61, 31 }, { -120, 17 }, { -5000, 14 }, { -5025, 15 }, { -47, 32 }, { -1, 32 }, { 0, 0 },
};

} // namespace

TEST(FileErrorMessages, EveryCodeShowsItsEntryOfList4100)
{
    for (const ErrorCase& c : kFileErrors) {
        // The three functions share one signature and must show the same text for the same code,
        // so they run through one loop.
        for (void (*show)(short) : { checkFileError, checkCatErr, displayFileResultCode }) {
            // A new presenter for each call keeps the alerts apart; with a shared one the size
            // check below would count earlier messages too.
            vorltest::RecordingAlertPresenter presenter;
            show(c.code);
            const std::vector<std::string> shown = Messages(presenter);
            if (c.index == 0) {
                EXPECT_TRUE(shown.empty()) << c.code;
                continue;
            }
            ASSERT_EQ(shown.size(), 1u) << c.code;
            // Checked before the comparison, since an empty alert and an empty list entry would
            // otherwise count as equal.
            EXPECT_FALSE(shown[0].empty()) << "list 4100 lacks entry " << c.index;
            EXPECT_EQ(shown[0], ListText(4100, c.index)) << c.code;
        }
    }
}

TEST(FileErrorMessages, NewFileErrorsNameUnlistedCodes)
{
    for (const ErrorCase& c : kFileErrors) {
        vorltest::RecordingAlertPresenter presenter;
        myNewFileError(c.code);
        const std::vector<std::string> shown = Messages(presenter);
        if (c.code == 0) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << c.code;
        // This function differs from the three above only for index 32: -47 gives the sentence
        // ending in "error code = -47", while -48 still gives entry 19.
        if (c.index == 32)
            EXPECT_EQ(shown[0], "An error occured while trying to create a new file, error code = " + std::to_string(c.code));
        else
            EXPECT_EQ(shown[0], ListText(4100, c.index)) << c.code;
    }
}

TEST(FileErrorMessages, FlushingAVolume)
{
    vorltest::RecordingAlertPresenter presenter;
    // The beep count is shared by the whole process, so it is cleared before the flushes; the 1
    // expected further down then includes any beep from the successful one.
    ResetSysBeepCount();
    EXPECT_EQ(flushOneVolume(kRootVolumeRefNum), noErr);
    EXPECT_TRUE(presenter.Alerts().empty());

    EXPECT_EQ(flushOneVolume(-3000), nsvErr); // no such volume
    EXPECT_EQ(SysBeepCount(), 1);
    const std::vector<std::string> shown = Messages(presenter);
    // One failure gives two alerts, in this order: entry 9 of the list, then the message for the
    // code. Since nsvErr is -35, that second one is entry 24, as in the table above.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], ListText(4100, 9));
    EXPECT_EQ(shown[1], ListText(4100, 24));
}

TEST(SoftwareVersion, FromTheBundlesInformation)
{
    const std::string resources = Scratch("Resources");
    // Each call replaces the whole file, and the temporary stream closes at the end of the
    // statement, so the text is on disk before the version is read.
    const auto writePlist = [&](const std::string& body) {
        std::ofstream(resources + "/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" << body << "\n</plist>\n";
    };
    // Must come before the version calls, which look for Info.plist under this path.
    SetBundleResourcesPath(resources);
    // The rows go from no file, through a file without the version key and a key with an empty
    // value, to a real version. Each stage has its own text, so the string handed back is never
    // empty in these cases.
    const struct {
        const char* plist; // nullptr: no Info.plist
        const char* version;
    } cases[] = {
        { nullptr, "Cant find CFVorlBundleVersion" },
        { "<dict><key>CFBundleName</key><string>VORL-X</string></dict>", "Cant CFDictionaryGetValue" },
        { "<dict><key>CFBundleShortVersionString</key><string></string></dict>", "Unknown Version" },
        { "<dict><key>CFBundleShortVersionString</key><string>14.2.1</string></dict>", "14.2.1" },
    };
    for (const auto& c : cases) {
        if (c.plist)
            writePlist(c.plist);
        else
            ::unlink((resources + "/Info.plist").c_str());
        // Starts with length byte 0, so any text compared below was put there by the call.
        Str255 version = { 0 };
        GetSoftwareVersion2(version);
        EXPECT_EQ(Name(version), c.version);
        Str255 same = { 0 };
        GetSoftwareVersion(same);
        EXPECT_EQ(Name(same), c.version);
    }
}

TEST(LongNameFiles, FoundCreatedAndSpecified)
{
    vorltest::RecordingAlertPresenter presenter;
    const std::string folder = Scratch("longnames");
    const std::string longName = "Smith family session 2026 - group photo 001.jpg";
    // Supplies only the volume and the folder; no file called "anything" exists there. The file to
    // look for is named by the separate long name.
    FSSpec anchor = ItemSpec(folder, "anything");

    // Not there: the look-up says so and creates nothing.
    FSSpec probe = anchor;
    // The third argument allows creating the file, the fourth asks for its FSSpec to be handed
    // back.
    EXPECT_EQ(GetValidFileFSSpec(CStr255_AC(longName.c_str()), &probe, false, true), fnfErr);
    EXPECT_FALSE(Exists(folder + "/" + longName));

    // Created, and the file's own FSSpec handed back.
    FSSpec made = anchor;
    ASSERT_EQ(GetValidFileFSSpec(CStr255_AC(longName.c_str()), &made, true, true), noErr);
    ASSERT_TRUE(Exists(folder + "/" + longName));
    // The 47 characters of the long name do not fit the name in an FSSpec, so it carries a
    // shortened one. The next line shows that the full name can still be found from it.
    EXPECT_EQ(Name(made.name), ShortMacNameOf(longName));
    EXPECT_EQ(GetFullFileName(&made).ToUtf8(), longName);

    // Found again without the create flag; the FSSpec stays without the give flag.
    FSSpec again = anchor;
    EXPECT_EQ(GetValidFileFSSpec(CStr255_AC(longName.c_str()), &again, false, false), noErr);
    // The result is noErr, yet the FSSpec still says "anything": without the give flag a caller
    // learns only that the file exists.
    EXPECT_TRUE(compareFSSpec(again, anchor));
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST(LongNameFiles, CreateNewFileMakesOneFileOnly)
{
    vorltest::RecordingAlertPresenter presenter;
    const std::string folder = Scratch("newfile");
    FSSpec fileSpec = ItemSpec(folder, "order.txt");
    ASSERT_EQ(createNewFile(&fileSpec), noErr);
    EXPECT_TRUE(Exists(folder + "/order.txt"));
    EXPECT_FALSE(Exists(folder + "/._order.txt")); // no type or creator
    // An existing file counts as success, so noErr does not mean that the file is new.
    ASSERT_EQ(createNewFile(&fileSpec), noErr);        // exists: kept

    // A short name in the FSSpec names the long-named file: no second file.
    const std::string longName = "A name much longer than thirty-one bytes.txt";
    Touch(folder + "/" + longName);
    FSSpec shortSpec {};
    ASSERT_EQ(PathToFSSpec(folder + "/" + longName, &shortSpec), noErr);
    ASSERT_EQ(createNewFile(&shortSpec), noErr);
    // Taking the short name literally would find nothing on disk and make an empty file under that
    // name beside the real one.
    EXPECT_FALSE(Exists(folder + "/" + Name(shortSpec.name)));
    EXPECT_TRUE(presenter.Alerts().empty());

    // A folder that is gone: the message for the code.
    FSSpec orphan { fileSpec.vRefNum, 0x3FFFFFF0, {} };
    orphan.name[0] = 1;
    orphan.name[1] = 'x';
    // Only failure is required here, not a particular code. The presenter was still empty just
    // above, so the single message comes from this call.
    EXPECT_NE(createNewFile(&orphan), noErr);
    EXPECT_EQ(Messages(presenter).size(), 1u);
}
