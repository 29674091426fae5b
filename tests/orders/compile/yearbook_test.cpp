// The yearbook run of the compile utilities: each customer's tagged yearbook
// photo printed to files on the yearbook canvas as background jobs whose
// headers carry the labels and the student's record.

#include "print/RequestTestSupport.h"

#include "orders/CompileLogFiles.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/SchoolDatabases.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/SpecialPrintToFile.h"

#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"

#include "support/FrameworkResponders.h"

#include <QImage>

#include <deque>
#include <map>

using namespace jobtest;

namespace {

// Canvas numbers count from 1, so the table entry is at kYearbookCanvas - 1, while the preferences
// and the job files hold the number itself.
constexpr short kYearbookCanvas = 3;
// Length in bytes of one text record in a job's text data. A yearbook job holds two, and the
// student's begins at this offset.
constexpr std::size_t kTextRecord = 10496;

// Reads a Pascal string: the byte at `at` is the length and the characters follow it. Nothing is
// bounds-checked here, so callers assert the size of the data first.
std::string PascalAt(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return std::string(reinterpret_cast<const char*>(&bytes[at + 1]), bytes[at]);
}

// Joins two bytes, high byte first: 0x00 0x03 gives 3. The cast to short makes values from 0x8000
// up negative.
short BigEndianAt(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return static_cast<short>(bytes[at] << 8 | bytes[at + 1]);
}

// A student line of the school file: the ID, then "<ID>-<n>" for fields 2 to 20.
std::string Student(const std::string& id)
{
    std::string line = id;
    for (int n = 2; n <= 20; ++n)
        line += "\t" + id + "-" + std::to_string(n);
    return line + "\r";
}

// Answers the windows posed modally with the controls in order (a window
// posed after them is cancelled); the folder popup of the folder dialog
// chooses `folder` first.
class Answers {
public:
    Answers(std::vector<IDType> answers, std::string folder)
        : fAnswers(answers.begin(), answers.end())
        , fFolder(std::move(folder))
    {
        // The responder keeps a pointer to this object, so the object must stay at its address
        // while the responder is set. That is why copying is deleted and the destructor takes the
        // responder away.
        SetModalResponder([this](TWindow* window) {
            // Recorded before an answer is chosen, so windows that end up cancelled are counted
            // too.
            posed.push_back(window->GetIdentifier());
            if (auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("fldr"))))
                for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
                    CStr255_AC text;
                    popup->GetItemText(item, text);
                    if (text.ToUtf8() == fFolder)
                        popup->SetCurrentItem(item, false);
                }
            // An unexpected extra window is cancelled, so that the run can go on and the test can
            // see the window in `posed`.
            if (fAnswers.empty())
                return MakeOSType("canc");
            const IDType answer = fAnswers.front();
            fAnswers.pop_front();
            return answer;
        });
    }
    ~Answers() { SetModalResponder(nullptr); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    std::vector<IDType> posed;

private:
    std::deque<IDType> fAnswers;
    std::string fFolder;
};

class YearbookTest : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        vorltest::UseTestResources();
        ASSERT_TRUE(LoadMenus());
        fSavedDatabasePrefs = *getMyDatabasePrefs();
        fSavedDatabaseFolder = gSchoolDbFolderFSSpec;
        fSavedDirectory = *getMySittingDirectoryPrefs();
        fSavedPrintToFile = *getMyPrintToFilePrefs();
        // The run prints through printer type 17, so the fixture's canvas is put into that
        // printer's table. The old entry is kept for TearDown.
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(17);
        fSavedYearbookCanvas = table[kYearbookCanvas - 1];
        table[kYearbookCanvas - 1] = canvas;
        getMyDatabasePrefs()->canvasNumber = kYearbookCanvas;
        // Run has answers for three windows only, so the quantity question is switched off.
        getMyPrintingPrefs()->showQuantityDialog = 0;
        vorltest::ChooseFolder(getMyPrintToFilePrefs()->folder, vorltest::TestRoot() + "/Print To File");

        main = vorltest::TestRoot() + "/Main";
        grade = main + "/Grade5";
        fs::create_directories(grade);
        // The folder is stored as an item and also as volume and directory ID; all of them must
        // name the same folder.
        tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
        FSSpec item {};
        ASSERT_EQ(PathToFSSpec(main, &item), noErr);
        SetItemForm(prefs->mainImagesFolder, item);
        prefs->mainVRefNum = item.vRefNum;
        prefs->mainDirID = static_cast<SInt32>(GetFolderDirID(item));

        // Customer 100 has two photos, of which the tag picks one, and customer 300 has a photo
        // that its tag does not name. Four files therefore lead to two jobs.
        for (const char* name : { "100_01.jpg", "100_03.jpg", "200_01.jpg", "300_01.jpg" }) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::darkYellow);
            ASSERT_TRUE(image.save(QString::fromStdString(grade + "/" + name), "JPEG"));
        }
        Tag("100", "100_03.jpg");
        Tag("200", "200_01.jpg");
        Tag("300", "300_09.jpg"); // not in the folder
        // Starts from an empty list, so that the zero files checked after a run do not depend on
        // what the base fixture put there.
        handler.ClearFileList();
    }
    void TearDown() override
    {
        // The window goes first, while the database folder and preferences it was loaded with are
        // still in place.
        fDatabase.reset();
        setMySpecialPrintToFileMethod(1);
        getThePrinterCanvas(17)[kYearbookCanvas - 1] = fSavedYearbookCanvas;
        *getMyPrintToFilePrefs() = fSavedPrintToFile;
        *getMySittingDirectoryPrefs() = fSavedDirectory;
        *getMyDatabasePrefs() = fSavedDatabasePrefs;
        gSchoolDbFolderFSSpec = fSavedDatabaseFolder;
        gIsSpecialDbMode = true;
        RequestFixture::TearDown();
    }

    // The customer's info file in the grade folder names `photo`.
    void Tag(const std::string& customer, const std::string& photo)
    {
        FSSpec dir {};
        ASSERT_EQ(PathToFSSpec(grade, &dir), noErr);
        FSSpec fileSpec {};
        // The result is not asserted: FSMakeFSSpec reports a file that does not exist yet as an
        // error but still fills in the spec.
        FSMakeFSSpec(dir.vRefNum, static_cast<SInt32>(GetFolderDirID(dir)), CStr255_AC((customer + ".info").c_str()),
                     &fileSpec);
        tCustOrder record;
        // The record is read first so that writing it back changes the photo name and nothing
        // else.
        ASSERT_EQ(readCustomerInfo(fileSpec, &record), noErr);
        std::memset(record.yearbookPhotoName, 0, sizeof record.yearbookPhotoName);
        // Stored as a Pascal string: "100_03.jpg" becomes the length 10 and then ten characters.
        // The name must fit the field less its length byte.
        record.yearbookPhotoName[0] = static_cast<unsigned char>(photo.size());
        std::memcpy(record.yearbookPhotoName + 1, photo.data(), photo.size());
        ASSERT_EQ(writeCustomerInfo(fileSpec, &record), noErr);
    }

    // The student database with the school's students loaded.
    void LoadDatabase(const std::string& students)
    {
        const std::string folder = vorltest::TestRoot() + "/database";
        fs::create_directories(folder);
        vorltest::WriteFileBytes(folder + "/School", std::vector<unsigned char>(students.begin(), students.end()));
        FSSpec fileSpec {};
        ASSERT_EQ(PathToFSSpec(folder, &fileSpec), noErr);
        // The empty name makes the spec stand for the folder itself, by volume and directory ID;
        // the file's name goes to MyNewSpecify.
        gSchoolDbFolderFSSpec = FSSpec { fileSpec.vRefNum, SInt32(GetFolderDirID(fileSpec)), { 0 } };
        // Must be the tab that Student puts between fields, and must be set before the file is
        // loaded below.
        getMyDatabasePrefs()->delimiter = '\t';
        getMyDatabasePrefs()->useDatabase = 1;
        fDatabase.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
        ASSERT_TRUE(fDatabase->MyNewSpecify(CStr255_AC("School")));
    }

    // The yearbook run over the grade folder, the database confirmed with
    // `confirm` (window 1364).
    std::vector<IDType> Run(IDType confirm)
    {
        // The answers go by position: the choice of the yearbook run, the folder dialog, then the
        // confirmation. The object must live until the run returns.
        Answers answers({ MakeOSType("yrbk"), MakeOSType("ok  "), confirm }, "Grade5");
        FSSpec item {};
        EXPECT_EQ(PathToFSSpec(main, &item), noErr);
        CompileLogFileFromFolder(item);
        return answers.posed;
    }

    std::string main, grade;
    std::unique_ptr<TImportFileWindow> fDatabase;

private:
    tDatabasePrefs fSavedDatabasePrefs {};
    FSSpec fSavedDatabaseFolder {};
    tSittingDirectoryStruct fSavedDirectory;
    tPrintToFilePrefs fSavedPrintToFile;
    tNewCanvasSizesVersion14 fSavedYearbookCanvas;
};

TEST_F(YearbookTest, PrintsEachTaggedPhotoOnTheYearbookCanvasWithTheStudentsRecord)
{
    LoadDatabase(Student("100") + Student("200"));
    const short canvasBefore = getCurrentCanvasNumber();
    Run(MakeOSType("ok  "));

    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 2u);
    // Keyed by student, so the order of the job files does not matter.
    std::map<std::string, short> methodOf;
    for (const std::string& name : names) {
        const auto read = vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { 17, true, true });
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.printerType, 17);
        EXPECT_EQ(read.canvasNumber, kYearbookCanvas);
        ASSERT_EQ(read.textData.size(), 2 * kTextRecord);
        const std::string student = PascalAt(read.textData, kTextRecord);
        // Fields lie 256 bytes apart, so field n is at (n - 1) * 256 in the record. Field 20 is at
        // 10496 + 4864 = 15360.
        EXPECT_EQ(PascalAt(read.textData, kTextRecord + 19 * 256), student + "-20");
        ASSERT_EQ(read.specialPrintToFile.size(), 982u);
        EXPECT_EQ(BigEndianAt(read.specialPrintToFile, 362), 1);             // specialSwitch1
        EXPECT_EQ(PascalAt(read.specialPrintToFile, 364), "Grade5");         // the base name
        EXPECT_EQ(BigEndianAt(read.specialPrintToFile, 396), 1);             // specialSwitch2
        methodOf[student] = BigEndianAt(read.specialPrintToFile, 502);      // specialMethod
    }
    // Two entries also prove that the two jobs belong to different students, since a repeated
    // student would leave one.
    EXPECT_EQ(methodOf, (std::map<std::string, short> { { "100", 3 }, { "200", 2 } }));

    // The run leaves the ordinary method, the printer and an empty list.
    EXPECT_EQ(getMyPrinterType(), 9);
    EXPECT_EQ(getCurrentCanvasNumber(), canvasBefore);
    tSpecialPrintToFilePref after {};
    getMySpecialPrintToFilePrefs(&after, &canvas);
    EXPECT_EQ(after.specialMethod, 1);
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
    EXPECT_TRUE(gIsSpecialDbMode);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(YearbookTest, NothingPrintsUnconfirmedUntaggedOrWithoutACanvas)
{
    LoadDatabase(Student("100") + Student("200"));
    // The database not confirmed.
    EXPECT_EQ(Run(MakeOSType("canc")).size(), 3u); // the choice, the folder and the confirmation
    EXPECT_TRUE(Names(jobs).empty());
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);

    // A canvas number outside the canvas table.
    getMyDatabasePrefs()->canvasNumber = 41;
    Run(MakeOSType("ok  "));
    EXPECT_TRUE(Names(jobs).empty());
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
    // Comparing the whole list also shows that the cancelled run before gave no message.
    EXPECT_EQ(Messages(), std::vector<std::string> { kNoYearbookCanvas });

    // No tagged photo in the folder.
    getMyDatabasePrefs()->canvasNumber = kYearbookCanvas;
    // 100_01.jpg and 300_01.jpg stay, so the folder still has photos but none that a tag names.
    for (const char* name : { "100_03.jpg", "200_01.jpg" })
        fs::remove(grade + "/" + name);
    const std::vector<IDType> posed = Run(MakeOSType("ok  "));
    EXPECT_EQ(posed.size(), 2u); // no confirmation asked
    EXPECT_TRUE(Names(jobs).empty());
    // Messages add up over the runs of this test: the first is still the canvas message, the
    // second belongs to this run.
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], kNoYearbookPhotos);
    EXPECT_TRUE(gIsSpecialDbMode);
}

} // namespace
