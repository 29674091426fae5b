// Stamps and database fields in background jobs: their records carry the
// texts printed for the page, and a yearbook run's header carries the
// predefined labels and the first image's student record.

#include "JobTestSupport.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/SchoolDatabases.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "app/ViewClassRegistration.h"
#include "app/Vorl2000Application.h"
#include "layout/PredefinedStrings.h"
#include "layout/TDatabaseObject.h"
#include "layout/TStampObject.h"
#include "prefs/DatabasePrefs.h"
#include "printers/SpecialPrintToFile.h"

#include "framework/ViewResources.h"

#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"

#include <algorithm>
#include <string>

using namespace jobtest;

namespace {

// Reads a length-prefixed string: the byte at `at` is the length and the characters follow it.
// Nothing here checks the range, so the tests assert the size of the bytes before calling it.
std::string PascalAt(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return std::string(reinterpret_cast<const char*>(&bytes[at + 1]), bytes[at]);
}

// A student line of the school file: the ID, then "<ID>-<n>" for fields 2 to 20.
std::string Student(const std::string& id)
{
    std::string line = id;
    // Tabs part the twenty fields and a carriage return ends the line, so "IMG" gives IMG, IMG-2,
    // up to IMG-20. The tab has to match the delimiter LoadDatabase sets.
    for (int n = 2; n <= 20; ++n)
        line += "\t" + id + "-" + std::to_string(n);
    return line + "\r";
}

class StampJobTest : public JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        // The preferences and the folder are process-wide, so copies are kept here for TearDown to
        // put back.
        fSavedDatabasePrefs = *getMyDatabasePrefs();
        fSavedDatabaseFolder = gSchoolDbFolderFSSpec;
    }
    void TearDown() override
    {
        // The window goes first, while the preferences and folder it was opened with are still in
        // place.
        fDatabase.reset();
        setMySpecialPrintToFileMethod(1);
        *getMyDatabasePrefs() = fSavedDatabasePrefs;
        gSchoolDbFolderFSSpec = fSavedDatabaseFolder;
        TPredefinedStringHandler texts;
        texts.SetSaveOnDelete(true);
        // Labels 5 and 6 are the two the yearbook test changes; its other labels are expected in
        // this same "Label n" form.
        for (short n : { 5, 6 })
            texts.SetLabel(n, CStr255_AC(("Label " + std::to_string(n)).c_str()));
        JobFixture::TearDown();
    }

    // Finds the n-th record with the tag, counting from 0, or null when there are fewer. The count
    // drops only on a matching tag, because && skips n-- otherwise. The pointer leads into `read`
    // and is good only while that lives.
    const vorltest::JobObjectRecord* Find(const vorltest::JobFileContents& read, OSType tag, std::size_t n = 0)
    {
        for (const auto& r : read.objects)
            if (r.tag == tag && n-- == 0)
                return &r;
        return nullptr;
    }

    // The student database window with the school's students loaded.
    void LoadDatabase(const std::string& students)
    {
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        const std::string folder = vorltest::TestRoot() + "/database";
        fs::create_directories(folder);
        vorltest::WriteFileBytes(folder + "/School", std::vector<unsigned char>(students.begin(), students.end()));
        FSSpec spec {};
        ASSERT_EQ(PathToFSSpec(folder, &spec), noErr);
        // The folder's own directory ID goes in, not its parent's, so that the name "School" is
        // looked up inside the folder.
        gSchoolDbFolderFSSpec = FSSpec { spec.vRefNum, SInt32(GetFolderDirID(spec)), { 0 } };
        getMyDatabasePrefs()->delimiter = '\t';
        getMyDatabasePrefs()->useDatabase = 1;
        // The resources and view classes have to be set up before the window is built from its
        // template. The fixture owns the window from here on.
        fDatabase.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
        ASSERT_TRUE(fDatabase->MyNewSpecify(CStr255_AC("School")));
    }

    void StartYearbookRun()
    {
        tSpecialPrintToFilePref special {};
        special.specialSwitch1 = 1;
        setMySpecialPrintToFilePref(&special);
        // TearDown sets the method back to 1, so later tests don't run as yearbook runs.
        setMySpecialPrintToFileMethod(3);
    }

    std::unique_ptr<TImportFileWindow> fDatabase;
    tDatabasePrefs fSavedDatabasePrefs {};
    FSSpec fSavedDatabaseFolder {};
};

TEST_F(StampJobTest, StampsAndFieldsCarryTheirPrintedTexts)
{
    TVorl2000Application application;
    vorltest::FixedClock clock(2025, 3, 7, 13, 5, 9);
    AddBox(36, 36, 180, 252);
    for (short type : { kDateStamp, kFileNameStamp }) {
        TStampObject* stamp = TStampObject::New(CLongRect_AC(X2Fix(36), X2Fix(300), X2Fix(252), X2Fix(336)));
        // The date stamp is added before the file name stamp, and the lookups below rely on that
        // order: 0 is the date, 1 the name.
        stamp->fNumber = type;
        stamp->fHideExtension = true;
        view.AddObject(stamp);
    }
    TDatabaseObject* field = TDatabaseObject::New(CLongRect_AC(X2Fix(36), X2Fix(340), X2Fix(252), X2Fix(376)));
    // Field numbers count from 1 with the ID as the first, so 3 prints "IMG-3".
    field->fNumber = 3;
    view.AddObject(field);
    LoadDatabase(Student("IMG"));

    ASSERT_TRUE(Write(2, 1));
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    const auto read = Read(names[0]);
    ASSERT_TRUE(read.ok) << read.error;
    const auto* date = Find(read, kStampObjectTag, 0);
    const auto* name = Find(read, kStampObjectTag, 1);
    const auto* value = Find(read, kDatabaseObjectTag);
    ASSERT_TRUE(date && name && value);
    // A string at 160 takes at most 256 bytes and so ends by 416, inside both the 700 bytes here
    // and the 692 of the field.
    ASSERT_EQ(date->descriptor.size(), 700u);
    EXPECT_EQ(PascalAt(date->descriptor, 160), "03-07-2025");
    EXPECT_EQ(PascalAt(name->descriptor, 160), "IMG_0002");
    ASSERT_EQ(value->descriptor.size(), 692u);
    EXPECT_EQ(PascalAt(value->descriptor, 160), "IMG-3");
}

TEST_F(StampJobTest, YearbookRunCarriesLabelsAndTheFirstStudentsRecord)
{
    AddBox(36, 36, 180, 252);
    {
        // The handler saves its labels when it is destroyed, so the inner scope has to close
        // before the job is written.
        TPredefinedStringHandler texts;
        texts.SetSaveOnDelete(true);
        texts.SetLabel(5, CStr255_AC("Class"));
        texts.SetLabel(6, CStr255_AC("A label much longer than thirty-one characters"));
    }
    StartYearbookRun();
    LoadDatabase(Student("IMG"));

    ASSERT_TRUE(Write(3, 1));
    std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    vorltest::JobExpectation expect { 9, false, true };
    auto read = vorltest::ReadJobFile(jobs + "/" + names[0], expect);
    ASSERT_TRUE(read.ok) << read.error;
    // Two records of 10496 bytes, each 41 slots of 256: the labels first, then the student.
    ASSERT_EQ(read.textData.size(), 2u * 10496u);
    for (int n = 1; n <= 20; ++n) {
        // Label 6 is cut to its first 31 characters.
        const std::string label = n == 5 ? "Class" : n == 6 ? "A label much longer than thirty" : "Label " + std::to_string(n);
        EXPECT_EQ(PascalAt(read.textData, std::size_t(n) * 256), label) << n;
        // The rest of each slot must be zero. For n = 5 the length is at 1280, "Class" fills 1281
        // to 1285, and zeros run from 1286 to 1535.
        EXPECT_TRUE(std::all_of(read.textData.begin() + n * 256 + 1 + long(label.size()),
                                read.textData.begin() + (n + 1) * 256, [](uint8_t b) { return b == 0; }))
            << n;
    }
    EXPECT_TRUE(std::all_of(read.textData.begin(), read.textData.begin() + 256, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(read.textData.begin() + 21 * 256, read.textData.begin() + 10496,
                            [](uint8_t b) { return b == 0; }));
    // The student's record as the lookup gives it: the ID first.
    EXPECT_EQ(PascalAt(read.textData, 10496), "IMG");
    // Label n sits in slot n, but student field n sits in slot n - 1, so field 20 is at 19 * 256
    // of the second record.
    EXPECT_EQ(PascalAt(read.textData, 10496 + 256), "IMG-2");
    EXPECT_EQ(PascalAt(read.textData, 10496 + 19 * 256), "IMG-20");

    // A student not in the database: the second record is zero.
    ClearJobs();
    // Without this, the old window would still exist while LoadDatabase builds the new one, since
    // reset deletes the old one last.
    fDatabase.reset();
    LoadDatabase(Student("OTHER"));
    ASSERT_TRUE(Write(3, 1));
    names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    read = vorltest::ReadJobFile(jobs + "/" + names[0], expect);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.textData.size(), 2u * 10496u);
    EXPECT_TRUE(std::all_of(read.textData.begin() + 10496, read.textData.end(), [](uint8_t b) { return b == 0; }));
}

} // namespace
