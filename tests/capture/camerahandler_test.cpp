// The camera face of the input handlers: the base behaviour, unique ids, the
// current camera handler by input type and the school-photography filter.

#include "capture/TCameraHandler.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "prefs/DatabasePrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/TestEnvironment.h"

#include "base/CList_AC.h"
#include "files/Files.h"
#include "files/TFile.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// A hot-folder style handler: both faces in one object.
class BothFaces : public imagelisttest::NamedImagesHandler, public TCameraHandler {
public:
    using TCameraHandler::IsValidFile;
};

// BothFaces overrides nothing itself, so the answers read through the TCameraHandler reference are
// what a new camera handler gives until it replaces them.
TEST(CameraHandler, BaseBehaviourAsksForNothing)
{
    BothFaces handler;
    TCameraHandler& camera = handler;
    EXPECT_EQ(camera.FindCamera(), 0);
    EXPECT_TRUE(camera.IsCardInCamera());
    EXPECT_TRUE(camera.IsAnyImageInFrameBuffers());
    EXPECT_TRUE(camera.Check4NewImages());
    EXPECT_EQ(camera.GetIdleFrequency(), 0x7FFFFFFF);
    EXPECT_EQ(camera.GetImage(), nullptr);
    EXPECT_EQ(camera.GetCameraSettingsString().ToUtf8(), "Camera Settings");
    EXPECT_EQ(camera.GetCurrentStudent().ToUtf8(), "???");
    EXPECT_EQ(camera.GetStartValue(), 1);
    // With no images counted yet, the next number equals the start value 1. After two files have
    // been listed further down, the same call gives 1 + 2 = 3.
    EXPECT_EQ(camera.GetNextImageNumber(), 1);

    // Numbering follows the current input handler's images.
    imagelisttest::CurrentHandlerScope scope(handler);
    const std::string folder = filetest::Scratch("numbering");
    for (const char* name : { "a.jpg", "b.jpg" }) {
        // The TFile is handed to the list and not deleted here. A new object is made for each
        // name, because the list keeps them side by side.
        auto* file = new TFile();
        filetest::Touch(folder + "/" + name);
        ASSERT_EQ(file->Specify(filetest::ItemSpec(folder, name)), noErr);
        ASSERT_TRUE(handler.AddToList(file));
    }
    // The number is read only after ProcessFunction6 has returned 0, with the handler installed as
    // the current one by the scope above.
    EXPECT_EQ(camera.ProcessFunction6(), 0);
    EXPECT_EQ(camera.GetNextImageNumber(), 3);

    // The saved copies are freed at the end of a sitting's start.
    camera.GetSavedFileList()->InsertLast(new TFile());
    EXPECT_EQ(camera.ProcessFunction12(), 0);
    EXPECT_EQ(camera.GetSavedFileList()->GetSize(), 0);
}

// GetTempFileSpec does two things: it fills in the spec and answers whether the file is already
// there. The test looks at both halves, first without a file and then with one.
TEST(CameraHandler, TempFileLiesInTheMiscellaneousFolder)
{
    const std::string misc = filetest::Scratch("VORL MISCELLANEOUS FOLDER");
    // The folder is a global shared with other tests, so it is saved here and put back at the end.
    // The body uses only EXPECT checks, which do not leave the function early, so the restoring
    // line is reached even when a check fails.
    const FSSpec saved = gMiscellaneousFolder;
    gMiscellaneousFolder = filetest::FolderSpec(misc);
    {
        // The handler lives in its own block, so it is destroyed while the scratch folder is still
        // the miscellaneous folder.
        BothFaces handler;
        FSSpec temp {};
        // A false answer does not mean an unused spec: the volume and parent folder are filled in
        // all the same, as the next two checks show.
        EXPECT_FALSE(handler.GetTempFileSpec(&temp));
        EXPECT_EQ(temp.vRefNum, gMiscellaneousFolder.vRefNum);
        EXPECT_EQ(long(temp.parID), long(gMiscellaneousFolder.parID));
        handler.SetTempFileSpec(filetest::ItemSpec(misc, "capture.tmp"));
        filetest::Touch(misc + "/capture.tmp");
        // The answer turns true once a spec has been set and its file lies on disk.
        EXPECT_TRUE(handler.GetTempFileSpec(&temp));
    }
    gMiscellaneousFolder = saved;
}

// Pos counts from 1 as Pascal strings do, so 0 means that no hyphen was found. The last check
// calls the function twice and expects two different strings, so the result must not be kept
// between calls.
TEST(CameraHandler, RandomHexStringHasNoSeparators)
{
    const CStr255_AC id = getRandomHexString();
    EXPECT_GT(id.Length(), 0);
    EXPECT_EQ(id.Pos("-"), 0);
    EXPECT_FALSE(getRandomHexNSString().contains('-'));
    EXPECT_NE(getRandomHexNSString(), getRandomHexNSString());
}

// The same object is installed as input handler and camera handler. Only the input type then
// decides whether getCurrentCameraHandler hands it out, while getCurrentInputHandler keeps
// returning it for the types without a camera face.
TEST(CameraHandler, CameraFaceOnlyForCameraInputTypes)
{
    BothFaces handler;
    const short savedInput = getMyInputPrefs()->input;
    setCurrentInputHandler(&handler);
    setCurrentCameraHandler(&handler);
    for (short type : { 1, 4, 8, 9, 11, 12, 13, 16, 0, 19 }) {
        getMyInputPrefs()->input = type;
        EXPECT_EQ(getCurrentCameraHandler(), nullptr) << type;
        EXPECT_EQ(getCurrentInputHandler(), &handler) << type;
    }
    for (short type : { 2, 3, 5, 6, 7, 10, 14, 15, 17, 18 }) {
        getMyInputPrefs()->input = type;
        // The cast selects the TCameraHandler part of the object, which with two base classes need
        // not begin at the address of the object itself.
        EXPECT_EQ(getCurrentCameraHandler(), static_cast<TCameraHandler*>(&handler)) << type;
    }
    getMyInputPrefs()->input = savedInput;
    // The handler is a local object, so both global pointers are cleared before it goes out of
    // scope.
    setCurrentCameraHandler(nullptr);
    setCurrentInputHandler(nullptr);
}

// The image filter of school sittings.
struct SchoolFilter : ::testing::Test {
    // Both preference records are copied whole, so a test may change any field and TearDown still
    // puts everything back.
    void SetUp() override
    {
        savedInput = *getMyInputPrefs();
        savedDatabase = *getMyDatabasePrefs();
        // This switch makes the filter compare names with the current student. The last test turns
        // it off, and a file of another student then passes.
        getMyInputPrefs()->enableCustomerOrderMode = 1;
        getMyInputPrefs()->alwaysShowAllCustomers = 0;
        getMyDatabasePrefs()->useExactMatch = 0;
        folder = filetest::Scratch("school");
        setCurrentInputHandler(&handler);
    }
    void TearDown() override
    {
        // The handler is a member of the fixture and dies after TearDown, so the global pointer to
        // it has to go first.
        setCurrentInputHandler(nullptr);
        *getMyInputPrefs() = savedInput;
        *getMyDatabasePrefs() = savedDatabase;
        // These globals are set by single tests and read by the filter. Left on, they would change
        // which files pass in the tests that follow.
        gDoNewSearchByTime = false;
        gIsSpecialDbMode = false;
        gBegDateRef = gEndDateRef = 0;
    }
    // Makes a real file and asks the filter about it. A created value of 0 leaves the file's own
    // creation date alone, which suits the tests that are only about names.
    bool Passes(const std::string& name, unsigned long created = 0)
    {
        filetest::Touch(folder + "/" + name);
        TFile file;
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns bool.
        EXPECT_EQ(file.Specify(filetest::ItemSpec(folder, name)), noErr);
        if (created) {
            EXPECT_EQ(file.SetCreationDate(created), noErr);
        }
        return handler.IsValidFile(&file);
    }

    tInputPrefs savedInput;
    tDatabasePrefs savedDatabase;
    std::string folder;
    BothFaces handler;
};

// With the window from 3,800,000,000 to 3,800,000,060, both end values pass and one unit outside
// either end fails. The names carry no student prefix, so here it is the date that decides.
TEST_F(SchoolFilter, DateWindowIncludesBothEnds)
{
    handler.SetStartSitting(true);
    gDoNewSearchByTime = true;
    // The value is above 2,147,483,647, so it would turn negative if the date passed through a
    // signed 32-bit number on its way.
    gBegDateRef = 3'800'000'000UL;
    gEndDateRef = gBegDateRef + 60;
    EXPECT_TRUE(Passes("begin.jpg", gBegDateRef));
    EXPECT_TRUE(Passes("end.jpg", gEndDateRef));
    EXPECT_FALSE(Passes("before.jpg", gBegDateRef - 1));
    EXPECT_FALSE(Passes("after.jpg", gEndDateRef + 1));
}

TEST_F(SchoolFilter, UnknownStudentInAStartedSittingMatchesOnlyItsOwnPrefix)
{
    handler.SetStartSitting(true);
    EXPECT_FALSE(Passes("1234_0001.jpg"));
    EXPECT_TRUE(Passes("???_0001.jpg"));
    EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), "???");
}

// The order of the calls matters. The first accepted file, 100_0001.jpg, settles the student as
// 100, and from then on 200_0001.jpg is refused although 200.info lies in the folder too.
TEST_F(SchoolFilter, StudentFoundFromTheInfoFilesBeforeTheStart)
{
    gIsSpecialDbMode = true;
    filetest::Touch(folder + "/100.info");
    filetest::Touch(folder + "/200.info");
    EXPECT_TRUE(Passes("100_0001.jpg"));
    EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), "100");
    EXPECT_FALSE(Passes("200_0001.jpg")); // matched against the student found
    EXPECT_TRUE(Passes("100_0002.JPG"));
}

TEST_F(SchoolFilter, WholeStudentIdsWhateverTheExactMatchSwitchSaysAndOutsideSchoolSittings)
{
    handler.SetStartSitting(true);
    struct Case {
        const char* student;
        const char* file;
        bool passes;
    };
    // The student id must end where the name's first part ends. For student 12, both 12_001.jpg
    // and 12.jpg pass, but 123_001.jpg does not, although it begins with 12. Upper and lower case
    // count as equal.
    const Case cases[] = {
        { "12", "12_001.jpg", true },    { "12", "12.jpg", true },
        { "12", "123_001.jpg", false },  { "12", "1200_001.jpg", false },
        { "ab", "AB_002.JPG", true },    { "ab", "ABC_002.JPG", false },
    };
    for (const short exact : { 0, 1 }) {
        getMyDatabasePrefs()->useExactMatch = exact;
        for (const Case& c : cases) {
            // The student is set again for each case, since the table mixes two ids and is run
            // once for each value of the switch.
            handler.SetCurrentStudent(CStr255_AC(c.student));
            EXPECT_EQ(Passes(c.file), c.passes) << c.student << " " << c.file << " exact " << exact;
        }
    }

    // Not a school sitting: everything visible passes but the program's own texts.
    getMyInputPrefs()->enableCustomerOrderMode = 0;
    EXPECT_TRUE(Passes("999_0001.jpg"));
    EXPECT_FALSE(Passes(".hidden.jpg"));
    // The name is an ordinary visible one, so the refusal below has to come from the creator and
    // type given to FSpCreate, in that order.
    const FSSpec own = filetest::ItemSpec(folder, "notes.txt");
    ASSERT_EQ(FSpCreate(&own, MakeOSType("ZARe"), MakeOSType("TEXT"), 0), noErr);
    TFile file;
    ASSERT_EQ(file.Specify(own), noErr);
    EXPECT_FALSE(handler.IsValidFile(&file));
}

} // namespace
