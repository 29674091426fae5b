// The print-to-file record of every job (ordinary and yearbook runs), its
// byte order in job files, and the spooler's print-to-file sets.

#include "printers/PrintToFilePrefs.h"
#include "printers/SpecialPrintToFile.h"

#include "prefs/DatabasePrefs.h"

#include "base/CBufferStream_AC.h"
#include "base/StreamFilters.h"

#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <array>
#include <new>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace {

// The factory print-to-file and database settings while the test runs; the
// yearbook method back at 1 afterwards.
class SettingsScope {
public:
    // The copies are made in the initializer list, before the body overwrites both records with
    // factory values.
    SettingsScope()
        : fPrintToFile(*getMyPrintToFilePrefs())
        , fDatabase(*getMyDatabasePrefs())
    {
        setMyPrintToFilePrefToFactoryDefaults(getMyPrintToFilePrefs());
        setMyDatabasePrefsToFactoryDefaults(getMyDatabasePrefs());
    }
    ~SettingsScope()
    {
        *getMyPrintToFilePrefs() = fPrintToFile;
        *getMyDatabasePrefs() = fDatabase;
        // The method is not saved beforehand, so it goes back to the fixed value 1, the one an
        // ordinary job is expected to carry.
        setMySpecialPrintToFileMethod(1);
    }

private:
    tPrintToFilePrefs fPrintToFile;
    tDatabasePrefs fDatabase;
};

// At 39 characters it would not fit a CStr31 but does fit the CStr63 used for the long folder
// name.
const char kParentName[] = "Class 3B of the Spring Portrait Session"; // longer than 31 characters

struct SpecialRecord : ::testing::Test {
    void SetUp() override
    {
        // The two levels supply the grandparent and parent folder names that the jobs must report.
        folder = filetest::Scratch(std::string("School 2024/") + kParentName);
        Add("IMG_0042.JPG");
    }
    void Add(const char* name)
    {
        filetest::Touch(folder + "/" + name);
        handler.AddFileToList(filetest::ItemSpec(folder, name));
        // The new image becomes the current one.
        for (short i = 1; i <= handler.GetNumberOfFiles(); ++i) {
            // Files count from 1. A file's name can only be asked for once it is current, so the
            // loop steps through them and stops on the new one.
            handler.SetCurrentFile(i);
            if (handler.GetFileName() == name)
                break;
        }
    }

    // Declared first, so the factory settings are in force before the other members are built and
    // are given back after those are gone.
    SettingsScope settings;
    std::string folder;
    imagelisttest::NamedImagesHandler handler;
    // Refers to the handler, so it has to be declared after it; it is then destroyed before it as
    // well.
    imagelisttest::CurrentHandlerScope scope { handler };
    // Stays null: the jobs in these tests are filled without a canvas.
    tNewCanvasSizesVersion14* canvas { nullptr };
};

} // namespace

TEST(SpecialPrintToFilePref, AFreshRecordIsZeroThroughout)
{
    alignas(tSpecialPrintToFilePref) unsigned char memory[sizeof(tSpecialPrintToFilePref)];
    // The constructor has to clear the memory itself. Any byte it skipped, padding included, would
    // still read 0xAB.
    std::memset(memory, 0xAB, sizeof memory);
    auto* record = new (memory) tSpecialPrintToFilePref;
    EXPECT_EQ(std::vector<unsigned char>(memory, memory + sizeof memory),
              std::vector<unsigned char>(sizeof memory, 0));
    // An object made by placement new is not destroyed automatically, and its memory is the local
    // array, so only the destructor is called.
    record->~tSpecialPrintToFilePref();
}

TEST_F(SpecialRecord, AnOrdinaryJobCarriesThePrintToFileNamingAndZerosElsewhere)
{
    getMyPrintToFilePrefs()->nameType = 1;
    getMyPrintToFilePrefs()->baseName = CStr31_AC("Session");
    getMyPrintToFilePrefs()->forceOrientation = 1;
    tSpecialPrintToFilePref job;
    getMySpecialPrintToFilePrefs(&job, canvas);

    // A new record is zero throughout, so only the fields that should differ are set. The memcmp
    // at the end then proves zeros elsewhere, even behind the ends of the strings.
    tSpecialPrintToFilePref expected;
    expected.orientation = 1;
    expected.rotation = 2;
    expected.saveFileType = 3;
    expected.extension = CStr31_AC(".jpg");
    expected.forceOrientation = 1;
    expected.baseName = CStr63_AC("Session");
    expected.specialMethod = 1;
    expected.parentFolderLongName = CStr63_AC(kParentName);
    expected.grandparentFolderName = CStr63_AC("School 2024");
    // Checked separately first, because a failing memcmp would not say which name is wrong.
    EXPECT_EQ(job.parentFolderLongName.ToUtf8(), kParentName);
    EXPECT_EQ(job.grandparentFolderName.ToUtf8(), "School 2024");
    EXPECT_EQ(std::memcmp(&job, &expected, sizeof job), 0);
}

TEST_F(SpecialRecord, AYearbookRunMarksItsFirstImageAndNamesEachImage)
{
    tSpecialPrintToFilePref special;
    special.specialSwitch1 = 1;
    special.specialName = CStr31_AC("Yearbook 2024");
    special.specialSwitch2 = 2;
    setMySpecialPrintToFilePref(&special);
    getMyPrintToFilePrefs()->folder.parID = 1234;
    getMyDatabasePrefs()->useDbFields4Name = 1;

    // Method 3 stands for the first image of the run and 2 for those that follow.
    setMySpecialPrintToFileMethod(3);
    tSpecialPrintToFilePref first;
    getMySpecialPrintToFilePrefs(&first, canvas);
    setMySpecialPrintToFileMethod(2);
    // Has to come between the two jobs: it makes IMG_0043 the current image, from which the second
    // job takes its name.
    Add("IMG_0043.JPG");
    tSpecialPrintToFilePref next;
    getMySpecialPrintToFilePrefs(&next, canvas);

    for (const auto& [job, method, name] : { std::tuple { &first, 3, "IMG_0042" }, std::tuple { &next, 2, "IMG_0043" } }) {
        EXPECT_EQ(job->specialMethod, method);
        // The base name is the image's file name without its extension, and not the baseName of
        // the print-to-file settings.
        EXPECT_EQ(job->baseName.ToUtf8(), name);
        EXPECT_EQ(job->specialSwitch1, 1);
        EXPECT_EQ(job->specialName.ToUtf8(), "Yearbook 2024");
        EXPECT_EQ(job->specialSwitch2, 2);
        EXPECT_EQ(int(job->folder.parID), 1234);
        EXPECT_EQ(job->folder.aliasID, 4501);
        EXPECT_EQ(job->extension.ToUtf8(), ".jpg");
        EXPECT_EQ(job->useDbFields4Name, 1);
        EXPECT_EQ((std::array<int, 4> { job->dbField1, job->dbField2, job->dbField3, job->dbField4 }),
                  (std::array<int, 4> { 5, 3, 7, 8 }));
        EXPECT_EQ(job->dbText2.ToUtf8(), " (");
        EXPECT_EQ(job->parentFolderLongName.ToUtf8(), kParentName);
        EXPECT_EQ(job->setOption1, 0);
    }
}

TEST(SpecialPrintToFilePref, HostToFileSwapLeavesTheSpoolerSetValuesAlone)
{
    tSpecialPrintToFilePref record;
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // Neighbouring bytes always differ, so a swapped field cannot look untouched: bytes 0 and 1
    // hold 1 and 8 and must become 8 and 1.
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::vector<unsigned char> before(bytes, bytes + sizeof record);
    swapFromHost_SpecialPrintToFilePref(record, true);

    // (offset, width) of every swapped field.
    std::vector<std::pair<std::size_t, std::size_t>> swapped = { { 0, 2 }, { 2, 4 }, { 102, 2 }, { 104, 2 },
                                                                 { 106, 2 }, { 362, 2 }, { 554, 2 } };
    // Two runs of shorts follow one another without gaps: four from offset 396 and seven from
    // offset 500.
    for (std::size_t offset = 396; offset < 404; offset += 2)
        swapped.push_back({ offset, 2 });
    for (std::size_t offset = 500; offset < 514; offset += 2)
        swapped.push_back({ offset, 2 });
    // The expected bytes are built without the function under test, by reversing each listed
    // field. The four bytes from offset 2 go from 15 22 29 36 to 36 29 22 15.
    std::vector<unsigned char> expected = before;
    for (const auto& [offset, width] : swapped)
        for (std::size_t k = 0; k < width; ++k)
            expected[offset + k] = before[offset + width - 1 - k];
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof record), expected);
    // The whole-record comparison already covers these two ranges. They are named again because
    // they hold the spooler-set values, which must stay in host order.
    EXPECT_EQ(std::memcmp(bytes + 684, before.data() + 684, 12), 0);
    EXPECT_EQ(std::memcmp(bytes + 952, before.data() + 952, 6), 0);
}

namespace {

// A spooler set's stream up to its base name, which is 64 bytes long.
std::unique_ptr<CBufferStream_AC> SetStreamWithLongBaseName()
{
    // The filter makes the integers go in with their low byte first. The writes follow the order
    // in which ReadFrom takes the fields, so they cannot be rearranged.
    auto stream = std::make_unique<CBufferStream_AC>(0);
    stream->SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    stream->WriteInteger(-100);        // volume
    stream->WriteLong(77);             // parent id
    // A length byte of 6, the six letters and zeros up to the fixed 64 bytes of the field.
    unsigned char name[64] = { 6, 'P', 'r', 'i', 'n', 't', 's' };
    stream->WriteBytes(name, sizeof name);
    stream->WriteString(CStr31_AC("Server").Data());
    stream->WriteInteger(4501);
    stream->WriteInteger(1);
    stream->WriteInteger(0);
    stream->WriteString(CStr31_AC("Label").Data());
    stream->WriteInteger(1);           // specialSwitch1
    stream->WriteString(CStr31_AC("Set One").Data());
    stream->WriteInteger(2);           // specialSwitch2
    stream->WriteInteger(2);           // orientation
    stream->WriteInteger(1);           // rotation
    stream->WriteInteger(8);           // saveFileType
    unsigned char longName[65];
    // One more than a CStr63 can hold. The buffer has 65 bytes for the length byte and all 64
    // letters.
    longName[0] = 64;
    std::memset(longName + 1, 'N', 64);
    stream->WriteBytes(longName, sizeof longName);
    stream->WriteString(CStr31_AC(".PSD").Data());
    // Writing left the position at the end, so it goes back to the start for the reader.
    stream->SetPosition(0);
    return stream;
}

} // namespace

TEST(PrintToFileSets, ABaseNameTooLongStopsTheReadingAfterTheFieldsBeforeIt)
{
    tSpecialPrintToFilePref* set = getMyPrintToFileSetPrefs(1);
    ASSERT_NE(set, nullptr);
    // The set is a live global, so it is copied here and put back on the last line.
    const tSpecialPrintToFilePref saved = *set;
    *set = tSpecialPrintToFilePref {};
    // Old values, so that fields the reading does not reach can be told from fields it has filled.
    set->baseName = CStr63_AC("old name");
    set->extension = CStr31_AC(".old");
    set->reserved[0] = 9;

    auto stream = SetStreamWithLongBaseName();
    TPrintToFileSetObject().ReadFrom(stream.get(), 1);

    EXPECT_EQ(set->folder.vRefNum, -100);
    EXPECT_EQ(int(set->folder.parID), 77);
    EXPECT_EQ(set->folder.name.ToUtf8(), "Prints");
    EXPECT_EQ(set->folder.volName.ToUtf8(), "Server");
    EXPECT_EQ(set->folder.defaultName.ToUtf8(), "Label");
    EXPECT_EQ(set->specialName.ToUtf8(), "Set One");
    EXPECT_EQ((std::array<int, 5> { set->specialSwitch1, set->specialSwitch2, set->orientation, set->rotation,
                                    set->saveFileType }),
              (std::array<int, 5> { 1, 2, 2, 1, 8 }));
    // The stream holds .PSD right after the long name. The old extension shows that the reading
    // stopped before it, and the untouched reserve shows the same.
    EXPECT_EQ(set->extension.ToUtf8(), ".old");
    EXPECT_EQ(set->reserved[0], 9);
    *set = saved;
}

TEST(PrintToFileSets, EightSetsFromOneAndNoneOutside)
{
    // The sets count from 1 and lie next to each other in one array, so set 8 is seven places
    // after set 1.
    EXPECT_EQ(getMyPrintToFileSetPrefs(2), getMyPrintToFileSetPrefs(1) + 1);
    EXPECT_EQ(getMyPrintToFileSetPrefs(8), getMyPrintToFileSetPrefs(1) + 7);
    // 0 and 9 are the nearest numbers outside the range.
    for (short n : { 0, 9, -1, 100 })
        EXPECT_EQ(getMyPrintToFileSetPrefs(n), nullptr) << n;
    auto stream = SetStreamWithLongBaseName();
    TPrintToFileSetObject().ReadFrom(stream.get(), 9); // nothing to read into
    // Without a set to fill, not even the first field is taken from the stream.
    EXPECT_EQ(stream->GetPosition(), 0);
}
