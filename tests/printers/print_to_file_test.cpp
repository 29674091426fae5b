// The print-to-file settings: naming of pages and copies, extensions, the
// stored stream, the base-name prompt and the start-up's folder.

#include "printers/PrintToFilePrefs.h"
#include "printers/canvases/CanvasRecord.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FolderAliases.h"
#include "sittings/SittingStartWindows.h"

#include "base/CBufferStream_AC.h"
#include "base/MacMemory.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FixedClock.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Restores the global record when the test ends.
class SavedPrintToFilePrefs {
public:
    // The initializer list copies the global record before the body resets it, so a test starts
    // from the factory values and the destructor puts back what stood there before.
    SavedPrintToFilePrefs()
        : fCopy(*getMyPrintToFilePrefs())
    {
        setMyPrintToFilePrefToFactoryDefaults(getMyPrintToFilePrefs());
    }
    ~SavedPrintToFilePrefs() { *getMyPrintToFilePrefs() = fCopy; }

private:
    tPrintToFilePrefs fCopy;
};

// The current image IMG_0042.JPG in .../School 2024/Class 3B/.
class CurrentImage {
public:
    // One file goes into the list and is made current by number 1, so the list counts from 1. The
    // file is created on disk first, and its name without the extension is what the naming methods
    // 3 and 4 are expected to use.
    CurrentImage()
    {
        folder = filetest::Scratch("School 2024/Class 3B");
        filetest::Touch(folder + "/IMG_0042.JPG");
        handler.AddFileToList(filetest::ItemSpec(folder, "IMG_0042.JPG"));
        handler.SetCurrentFile(1);
    }

    std::string folder;
    imagelisttest::NamedImagesHandler handler;
    // Declared after the handler it refers to, so it is built once the handler exists and goes
    // away before it.
    imagelisttest::CurrentHandlerScope scope { handler };
};

} // namespace

TEST(PrintToFileNaming, EachMethodNamesPagesAndCopies)
{
    SavedPrintToFilePrefs saved;
    CurrentImage image;
    ASSERT_EQ(image.handler.GetFileName(), "IMG_0042.JPG");
    tNewCanvasSizesVersion14 canvas {};
    // Four bytes are the length byte 3 and the characters of "5x7", the Pascal form in which the
    // canvas holds its name.
    std::memcpy(canvas.name, CStr31_AC("5x7").Data(), 4);

    struct Case {
        short nameType;
        bool copy; // the copied-source form, with number 2
        int hour, minute, second;
        const char* expected;
    };
    // Method 5 joins the date to the time without a leading zero on the hour: 9:30:05 gives 93005,
    // while 14:07:09 gives 140709. A copy changes the answer for methods 4 and 5: method 4 then
    // builds canvas name, copy number and image name, and method 5 falls back to the base name
    // "Print".
    const Case cases[] = {
        { 1, false, 9, 30, 5, "Print" },
        { 5, false, 9, 30, 5, "20240131_93005" },
        { 5, false, 14, 7, 9, "20240131_140709" },
        { 3, false, 9, 30, 5, "IMG_0042" },
        { 2, false, 9, 30, 5, "5x7" },
        { 4, false, 9, 30, 5, "Print" }, // method 4 names copies only
        { 4, true, 9, 30, 5, "5x7_2_IMG_0042" },
        { 3, true, 9, 30, 5, "IMG_0042" },
        { 2, true, 9, 30, 5, "5x7" },
        { 5, true, 9, 30, 5, "Print" },
        { 1, true, 9, 30, 5, "Print" },
    };
    for (const Case& c : cases) {
        // Made anew for each row, so that method 5 reads that row's time on 31 January 2024.
        vorltest::FixedClock clock(2024, 1, 31, c.hour, c.minute, c.second);
        getMyPrintToFilePrefs()->nameType = c.nameType;
        // The form with a number names a copy, the form without one names a page.
        const CStr255_AC name = c.copy ? getPrintToFileName(&canvas, 2) : getPrintToFileName(&canvas);
        EXPECT_EQ(name.ToUtf8(), c.expected) << "method " << c.nameType << (c.copy ? " copy" : " page");
    }
}

TEST(PrintToFileNaming, ExtensionsOfTheFileTypes)
{
    const char* expected[] = { ".???", ".???", ".tif", ".jpg", ".pct", ".raw", ".tif", ".tga", ".PSD", ".PNG", ".jpg", ".???" };
    for (short type = 0; type <= 11; ++type)
        EXPECT_EQ(getExtensionFromFileType(type).ToUtf8(), expected[type]) << type;
    EXPECT_EQ(getExtensionFromFileType(-1).ToUtf8(), ".???");
}

TEST(PrintToFilePrefs, FactoryStreamIs455BytesAndReadsBackEqual)
{
    SavedPrintToFilePrefs saved;
    tPrintToFilePrefs& p = *getMyPrintToFilePrefs();
    // The record is filled with a pattern first, so a checked field that the factory routine left
    // alone would show 0x33 bytes instead of its default.
    std::memset(static_cast<void*>(&p), 0x33, sizeof p);
    ASSERT_EQ(setMyPrintToFilePrefToFactoryDefaults(&p), 1);
    EXPECT_EQ(setMyPrintToFilePrefToFactoryDefaults(nullptr), 0);
    EXPECT_EQ(p.folder.vRefNum, -9999);
    EXPECT_EQ(int(p.folder.parID), -9999);
    EXPECT_EQ(p.folder.aliasID, 4501);
    EXPECT_EQ(p.folder.firstFlag, 1);
    EXPECT_EQ(p.baseName.ToUtf8(), "Print");
    EXPECT_EQ(p.extension.ToUtf8(), ".jpg");
    EXPECT_EQ((std::array<int, 5> { p.orientation, p.rotation, p.saveFileType, p.nameType, p.doPromptForBaseName }),
              (std::array<int, 5> { 1, 2, 3, 1, 0 }));
    EXPECT_EQ(p.reserved[127], 0);
    // Copied now, because the record itself is wiped before it is read back.
    const tPrintToFilePrefs factory = p;

    CBufferStream_AC stream(0);
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    TPrintToFilePrefObject().WriteTo(&stream);
    EXPECT_EQ(stream.GetSize(), 455);

    myWritePrintToFilePref(false);
    const QByteArray block = vorltest::StoredBlock("OldPrintToFilePrefs");
    ASSERT_EQ(block.size(), 570);
    // The block opens with the folder's volume and directory numbers, both -9999, low byte first:
    // F1 D8 is the 16-bit 0xD8F1, and F1 D8 FF FF is the same number in 32 bits.
    EXPECT_EQ(vorltest::Hex(block, 6), "F1 D8 F1 D8 FF FF");
    // With the record zeroed, the comparison can succeed only if the read brings the values back;
    // it covers the whole record, reserved bytes included.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    myReadPrintToFilePref();
    EXPECT_EQ(std::memcmp(&p, &factory, sizeof p), 0);
}

TEST(PrintToFilePrefs, AStoredBaseNameLongerThan31CharactersFailsTheRead)
{
    SavedPrintToFilePrefs saved;
    // Stores a valid factory record, so the one byte patched below is the sole reason for the read
    // to fail.
    myWritePrintToFilePref(false);
    QByteArray block = vorltest::StoredBlock("OldPrintToFilePrefs");
    block[306] = 32; // the base name's length byte (after the folder's 300 bytes and three numbers)
    vorltest::StoreBlock("OldPrintToFilePrefs", block);
    try {
        myReadPrintToFilePref();
        FAIL() << "a base name of 32 characters must fail the read";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), paramErr);
    }
}

TEST(PrintToFilePrefs, LegacyFileTypeOneReadsAsJPEG)
{
    // A local record will do, since the function works on the pointer it is given and the global
    // settings stay out of it.
    tPrintToFilePrefs p;
    setMyPrintToFilePrefToFactoryDefaults(&p);
    for (short type : { 1, 2, 0, 9 }) {
        p.saveFileType = type;
        validatePrintToFilePrefs(&p);
        // Type 1 becomes 3, whose extension is .jpg; 2, 0 and 9 come back unchanged, so the
        // function does not reject unknown types.
        EXPECT_EQ(p.saveFileType, type == 1 ? 3 : type);
    }
    // A null record must be accepted without a crash; there is no result to check.
    validatePrintToFilePrefs(nullptr);
}

namespace {

struct BaseNamePrompt : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
    }
    // The responder captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { SetModalResponder(nullptr); }

    // Answers the window with `button` after typing `typed` into 'text';
    // records the window's identifier and the text it opened with.
    void Answer(IDType button, const std::string& typed)
    {
        // The button and the text are captured by value because the window opens after Answer has
        // returned.
        SetModalResponder([this, button, typed](TWindow* window) {
            shown.push_back(window->GetIdentifier());
            EXPECT_NE(dynamic_cast<TBaseNameWindow*>(window), nullptr);
            auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("text")));
            EXPECT_NE(field, nullptr);
            // An ASSERT cannot be used here, as it returns without a value and the responder must
            // return a button; hence the plain test for null.
            if (field) {
                CStr255_AC text;
                field->GetText(text);
                openedWith = text.ToUtf8();
                field->SetText(CStr255_AC(typed.c_str()), false);
            }
            return button;
        });
    }

    SavedPrintToFilePrefs saved;
    std::vector<IDType> shown;
    std::string openedWith;
};

} // namespace

TEST_F(BaseNamePrompt, OtherNamingMethodsNeverAsk)
{
    // Cancel would make promptForBaseName return false, so a window opened by mistake shows up
    // both in the result and in the list of windows.
    Answer(MakeOSType("cncl"), "x");
    getMyPrintToFilePrefs()->doPromptForBaseName = 1;
    for (short method : { 2, 3, 4, 5 }) {
        getMyPrintToFilePrefs()->nameType = method;
        EXPECT_TRUE(promptForBaseName()) << method;
    }
    // The other half of the condition: method 1 does use the base name, but with the prompt
    // switched off it does not ask either.
    getMyPrintToFilePrefs()->nameType = 1;
    getMyPrintToFilePrefs()->doPromptForBaseName = 0;
    EXPECT_TRUE(promptForBaseName());
    EXPECT_TRUE(shown.empty());
}

TEST_F(BaseNamePrompt, OKStoresTheFirst31CharactersAndCancelKeepsTheName)
{
    getMyPrintToFilePrefs()->doPromptForBaseName = 1;
    const std::string typed = "Spring_Portraits_Grade_Four_Class_B_2024"; // 40 characters
    // The text must be longer than 31 characters, or the cut checked below would prove nothing.
    ASSERT_EQ(typed.size(), 40u);

    Answer(MakeOSType("cncl"), typed);
    EXPECT_FALSE(promptForBaseName());
    EXPECT_EQ(getMyPrintToFilePrefs()->baseName.ToUtf8(), "Print");

    Answer(MakeOSType("ok  "), typed);
    EXPECT_TRUE(promptForBaseName());
    EXPECT_EQ(openedWith, "Print");
    // The cut falls inside a word: the stored name is "Spring_Portraits_Grade_Four_Cla".
    EXPECT_EQ(getMyPrintToFilePrefs()->baseName.ToUtf8(), typed.substr(0, 31));

    // The next window opens with the stored name; cancelling keeps it.
    Answer(MakeOSType("cncl"), "other");
    EXPECT_FALSE(promptForBaseName());
    EXPECT_EQ(openedWith, typed.substr(0, 31));
    EXPECT_EQ(getMyPrintToFilePrefs()->baseName.ToUtf8(), typed.substr(0, 31));
    EXPECT_EQ(shown, std::vector<IDType>(3, MakeOSType("bsnm")));
}

namespace {

// Points the application's volume and directory at a scratch folder, so that a folder created
// beside the application lands there, and records the alerts.
struct PrintToFileFolder : ::testing::Test {
    void SetUp() override
    {
        appPath = filetest::Scratch("VORL-X app");
        const FSSpec app = filetest::FolderSpec(appPath);
        appvRefNum = app.vRefNum;
        appDirID = app.parID;
    }

    SavedPrintToFilePrefs saved;
    std::string appPath;
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(PrintToFileFolder, AMissingFolderIsCreatedBesideTheApplicationAndKeptAsAlias4501)
{
    // The last byte, C4, is the florin sign in Mac Roman. The path on disk needs it as UTF-8,
    // while the name in the record keeps the single byte.
    const std::string created = appPath + "/" + MacRomanToUtf8("PRINT TO FILE FOLDER \xC4");
    ASSERT_FALSE(filetest::Exists(created));
    EXPECT_TRUE(validatePrintToFileFolder(nullptr));
    EXPECT_TRUE(filetest::Exists(created));
    const tFolderFSSpec& folder = getMyPrintToFilePrefs()->folder;
    EXPECT_EQ(filetest::Name(folder.name.Data()), "PRINT TO FILE FOLDER \xC4");
    EXPECT_EQ(long(folder.parID), appDirID);
    AliasHandle alias = ReadAliasHandle(kPrintToFileAliasID);
    EXPECT_NE(alias, nullptr);
    // The handle read from the store belongs to the caller, so the test disposes of it.
    if (alias)
        DisposeHandle(reinterpret_cast<Handle>(alias));
    EXPECT_TRUE(filetest::Messages(presenter).empty());

    // The next start finds it through the alias, wherever it went.
    const std::string moved = filetest::Scratch("elsewhere") + "/Prints";
    ASSERT_EQ(::rename(created.c_str(), moved.c_str()), 0);
    // Back to the factory values, the record no longer knows the folder, so the stored alias is
    // the one way to find it under its new name and place.
    setMyPrintToFilePrefToFactoryDefaults(getMyPrintToFilePrefs());
    EXPECT_TRUE(validatePrintToFileFolder(nullptr));
    EXPECT_EQ(filetest::Name(getMyPrintToFilePrefs()->folder.name.Data()), "Prints");
    // Finding the moved folder must not also create a new one at the old place.
    EXPECT_FALSE(filetest::Exists(created));
}

TEST_F(PrintToFileFolder, WithoutTheCreateSwitchTheOperatorIsTold)
{
    // The factory value 1 lets the missing folder be created, as in the test above; with 0 the
    // check fails with one alert and creates nothing.
    getMyPrintToFilePrefs()->folder.firstFlag = 0;
    EXPECT_FALSE(validatePrintToFileFolder(nullptr));
    EXPECT_EQ(filetest::Messages(presenter),
              (std::vector<std::string> { "PRINT-TO-FILE OR CUSTOM-ORDER Folder Does NOT Exist!!!" }));
    EXPECT_FALSE(filetest::Exists(appPath + "/" + MacRomanToUtf8("PRINT TO FILE FOLDER \xC4")));
}
