// Processed-photo markers: where a marker lies, the states an image goes
// through, markers that cannot be parsed and those the Mac program wrote,
// filling the image list with a folder's unprocessed images, and the
// shifted working day.

#include "ImageListTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileTestSupport.h"
#include "foundation/ProgressIndicator.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "support/FixedClock.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include "system/PlistValue.h"

#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

using imagelisttest::CurrentHandlerScope;
using imagelisttest::ListedNames;
using imagelisttest::NamedImagesHandler;
using Names = std::vector<std::string>;

// Runs the marker functions against real files in a scratch folder: the writers keep one property
// list per base name in ProcessedInfoFolder beside the images, and the readers answer from it. The
// fixture holds the two paths; tests compare what the functions did with plists they read or plant
// themselves. UnprocessedFiles builds on it for the folder scan, adding images on disk, a current
// handler that receives the names and the shared progress indicator's cancel flag. The working-day
// test needs no folder, only a fixed clock.
struct Markers : ::testing::Test {
    // Only the path of the marker folder is worked out here. The folder itself is not made, so
    // that a test can see the first write create it.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        folder = filetest::Scratch("P");
        markers = folder + "/ProcessedInfoFolder";
    }
    // Builds a path without creating the image; several tests mark and query images that do not
    // exist on disk.
    QString Image(const std::string& name) const { return QString::fromStdString(folder + "/" + name); }
    PlistValue Marker(const std::string& base) const { return PlistValue::ReadFile(markers + "/" + base + ".plist"); }
    // Puts the bytes down unparsed, so a test can plant a broken marker. The folder is made first
    // because no writer under test may have run yet.
    void WriteMarker(const std::string& base, const std::string& bytes) const
    {
        filetest::MakeFolders(markers);
        vorltest::WriteFileBytes(markers + "/" + base + ".plist", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }

    std::string folder;
    std::string markers;
};

// Tests compare this with a whole marker, so a key too many in the file fails them as surely as a
// missing one.
PlistValue Dictionary(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue dictionary = PlistValue::Dictionary();
    for (const auto& [key, value] : entries)
        dictionary.insert(QString::fromUtf8(key), value);
    return dictionary;
}

TEST_F(Markers, OneMarkerPerBaseNameInTheFolderBesideTheImages)
{
    EXPECT_FALSE(filetest::Exists(markers));
    ASSERT_TRUE(updateProcessFile(1, Image("IMG_7.JPG")));
    EXPECT_TRUE(filetest::Exists(markers + "/IMG_7.plist"));
    // IMG_7.TIF shares the marker; other names and packages do not.
    EXPECT_TRUE(processedPhotoFileOnly(1, Image("IMG_7.TIF")));
    // Package 1 was recorded as "wrotePkg01"; the same marker must not answer for package 2.
    EXPECT_FALSE(processedPhotoFileOnly(2, Image("IMG_7.TIF")));
    // IMG_70 begins with IMG_7, so this fails if base names are matched by prefix.
    EXPECT_FALSE(processedPhotoFileOnly(1, Image("IMG_70.JPG")));
    // Only the last extension goes.
    ASSERT_TRUE(markAsInProcess(Image("a.b.jpg")));
    EXPECT_TRUE(filetest::Exists(markers + "/a.b.plist"));
}

TEST_F(Markers, StatesOfAnImage)
{
    const QString image = Image("IMG_7.JPG");
    const PlistValue version("v1.0.1");
    const PlistValue yes = PlistValue::Boolean(true);
    // One row of a running story: each act works on the marker the row before left. The two flags
    // differ for "in process", which processedPhotoFile counts and processedPhotoFileOnly does
    // not.
    struct Step {
        const char* what;
        bool (*act)(const QString&);
        bool processed, processedOnly;
        PlistValue marker; // null: no marker file
    };
    // The order of the rows matters. updateProcessFile removes "inProcess" when it adds
    // "wrotePkg01", while markAsInProcess keeps "wrotePkg01", so the fourth row has both keys and
    // still counts as processed.
    const Step steps[] = {
        { "unmarked", nullptr, false, false, PlistValue() },
        { "in process", [](const QString& p) { return markAsInProcess(p); }, true, false,
          Dictionary({ { "version", version }, { "inProcess", yes } }) },
        { "processed", [](const QString& p) { return updateProcessFile(1, p); }, true, true,
          Dictionary({ { "version", version }, { "wrotePkg01", yes } }) },
        { "in process again", [](const QString& p) { return markAsInProcess(p); }, true, true,
          Dictionary({ { "version", version }, { "wrotePkg01", yes }, { "inProcess", yes } }) },
        { "unmarked: the processed state goes with the marker", [](const QString& p) {
              unmarkFileIfInProcessButNotComposed(NSStringFilePathToFSSpec(p));
              return true;
          },
          false, false, PlistValue() },
    };
    vorltest::WriteFileBytes(image.toStdString(), { 0xFF, 0xD8 });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.act) {
            // A failed act ends the test, since the later rows would start from the wrong state.
            ASSERT_TRUE(step.act(image));
        }
        EXPECT_EQ(processedPhotoFile(1, image), step.processed);
        EXPECT_EQ(processedPhotoFileOnly(1, image), step.processedOnly);
        EXPECT_EQ(filetest::Exists(markers + "/IMG_7.plist"), !step.marker.isNull());
        if (!step.marker.isNull()) {
            EXPECT_TRUE(Marker("IMG_7") == step.marker) << Marker("IMG_7").ToXml().toStdString();
        }
    }

    // A marker without "inProcess" is left alone.
    ASSERT_TRUE(updateProcessFile(1, image));
    // The marker now holds "version" and "wrotePkg01" only, so the call has to leave the file in
    // place.
    unmarkFileIfInProcessButNotComposed(NSStringFilePathToFSSpec(image));
    EXPECT_TRUE(processedPhotoFileOnly(1, image));
}

TEST_F(Markers, UnparsableMarkerReadsAsAbsentAndIsReplaced)
{
    // An empty file, plain text, a dictionary that is never closed and a complete list whose root
    // is an array instead of a dictionary.
    const std::string cases[] = {
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist><dict><key>wrotePkg01</key><true/>", // cut short
        "<?xml version=\"1.0\"?><plist><array><string>wrotePkg01</string></array></plist>",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        // Also overwrites the good marker that the previous round left at its end.
        WriteMarker("IMG_7", bytes);
        const QString image = Image("IMG_7.JPG");
        EXPECT_FALSE(processedPhotoFile(1, image));
        EXPECT_FALSE(processedPhotoFileOnly(1, image));
        vorltest::WriteFileBytes(image.toStdString(), { 0xFF, 0xD8 });
        unmarkFileIfInProcessButNotComposed(NSStringFilePathToFSSpec(image));
        // No "inProcess" can be read from such a file, so unmarking must not delete it.
        EXPECT_TRUE(filetest::Exists(markers + "/IMG_7.plist"));

        ASSERT_TRUE(markAsInProcess(image));
        // The exact match also shows that "wrotePkg01" from the cut-short text is not carried into
        // the new marker.
        EXPECT_TRUE(Marker("IMG_7") == Dictionary({ { "version", PlistValue("v1.0.1") }, { "inProcess", PlistValue::Boolean(true) } }));
    }
}

TEST_F(Markers, MarkersTheMacProgramWrote)
{
    // As the Mac program leaves them: XML with the Apple doctype, keys sorted.
    const std::string fixtures = std::string(VORL_SOURCE_DIR) + "/tests/fixtures/markers/";
    filetest::MakeFolders(markers);
    for (const char* name : { "IMG_0042.plist", "IMG_0043.plist" })
        vorltest::WriteFileBytes(markers + "/" + name, vorltest::ReadFileBytes(fixtures + name));

    EXPECT_TRUE(processedPhotoFileOnly(1, Image("IMG_0042.JPG")));
    // This image is only in process: the strict question says no, the wider one on the next line
    // says yes.
    EXPECT_FALSE(processedPhotoFileOnly(1, Image("IMG_0043.JPG")));
    EXPECT_TRUE(processedPhotoFile(1, Image("IMG_0043.JPG")));

    // Our writer keeps what is there and finishes the in-process one.
    ASSERT_TRUE(updateProcessFile(1, Image("IMG_0043.JPG")));
    EXPECT_TRUE(Marker("IMG_0043") == Dictionary({ { "version", PlistValue("v1.0.1") }, { "wrotePkg01", PlistValue::Boolean(true) } }));
}

TEST_F(Markers, WritersFailWhenTheMarkerFolderCannotBeMade)
{
    vorltest::WriteFileBytes(markers, { 'x' }); // a file holds the folder's name
    // Has to exist before the writers run, as it collects what they print to stderr.
    vorltest::StderrCapture log;
    EXPECT_FALSE(markAsInProcess(Image("IMG_7.JPG")));
    EXPECT_FALSE(updateProcessFile(1, Image("IMG_7.JPG")));
    EXPECT_NE(log.Text().find("An error occured while creating createDirectoryAtPath"), std::string::npos);
    EXPECT_FALSE(processedPhotoFile(1, Image("IMG_7.JPG")));
}

// A small JPEG made through the file layer, so that the catalog sees it at once.
void Create(const std::string& folder, const std::string& name)
{
    static const imagefixtures::Bytes jpeg = imagefixtures::MakeJPEG(8, 8);
    const FSSpec fileSpec = filetest::ItemSpec(folder, name);
    // A failed assertion here leaves only Create, not the test that called it; the name in the
    // message tells which image it was.
    ASSERT_EQ(FSpCreate(&fileSpec, MakeOSType("ZARe"), MakeOSType("JPEG"), 0), noErr) << name;
    imagefixtures::WriteFile(folder + "/" + name, jpeg);
}

// Sets up one image for each outcome: a.jpg processed, b.jpg in process, c.jpg unmarked, and a
// hidden one.
struct UnprocessedFiles : Markers {
    void SetUp() override
    {
        Markers::SetUp();
        RegisterMacAppClasses(); // the progress window
        for (const char* name : { "a.jpg", "b.jpg", "c.jpg", ".hidden.jpg" })
            Create(folder, name);
        // The folder carries an image extension, so a scan that looks at names alone would list
        // it; inner.jpg shows whether the scan goes down into it.
        filetest::MakeFolders(folder + "/Sub.jpg");
        Create(folder + "/Sub.jpg", "inner.jpg");
        ASSERT_TRUE(updateProcessFile(1, Image("a.jpg")));
        ASSERT_TRUE(markAsInProcess(Image("b.jpg")));
        getTMyProgressIndicator()->fCancelled = false;
    }
    // The cancel flag belongs to a shared object. Left set, it would stop the scan of a later test
    // at once.
    void TearDown() override { gProgressIndicator->fCancelled = false; }

    // Declared before the scope that refers to it: members are destroyed in reverse order, so the
    // scope ends while the handler still exists.
    NamedImagesHandler handler;
    CurrentHandlerScope scope { handler };
};

TEST_F(UnprocessedFiles, AddsTheInProcessAndUnmarkedImagesOnly)
{
    // Both forms of the folder's FSSpec: its own id, and its parent and name.
    const FSSpec forms[] = { filetest::EmptyName(filetest::FolderSpec(folder)),
                             NSStringFilePathToFSSpec(QString::fromStdString(folder)) };
    for (const FSSpec& form : forms) {
        // Without this the names from the first form would still be listed when the second is
        // checked.
        handler.ClearFileList();
        // The result is a status, not a count: 0 here although two images are added.
        EXPECT_EQ(getAllUnprocessedFilesInFolder(form), 0);
        EXPECT_EQ(ListedNames(handler), (Names { "b.jpg", "c.jpg" }));
    }
}

TEST_F(UnprocessedFiles, CancelAndUnreadableFolder)
{
    gProgressIndicator->fCancelled = true;
    EXPECT_EQ(getAllUnprocessedFilesInFolder(filetest::EmptyName(filetest::FolderSpec(folder))), -99);
    EXPECT_LE(handler.GetNumberOfFiles(), 1); // the first item, at most
    gProgressIndicator->fCancelled = false;

    handler.ClearFileList();
    FSSpec missing = filetest::EmptyName(filetest::FolderSpec(folder));
    // A directory id that stands for no folder. The scan still returns 0, so the result alone does
    // not tell an unreadable folder from a finished scan.
    missing.parID = 0x3FFFFFF0;
    EXPECT_EQ(getAllUnprocessedFilesInFolder(missing), 0);
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
}

TEST(WorkingDay, ShiftedBackByHoursAndMinutes)
{
    struct Case {
        int year, month, day, hour, minute; // now
        short hours, minutes;               // the shift
        short wantYear, wantMonth, wantDay;
    };
    // First row: 2:30 less 3:00 is 23:30 on 11 March. Fifth row: 0:10 less 0:15 is 23:55 on 28
    // February, as 2026 is not a leap year.
    const Case cases[] = {
        { 2026, 3, 12, 2, 30, 3, 0, 2026, 3, 11 },
        { 2026, 3, 12, 3, 30, 3, 0, 2026, 3, 12 },
        { 2026, 3, 12, 3, 0, 3, 0, 2026, 3, 12 },   // 3:00 itself belongs to the new day
        { 2026, 1, 1, 2, 59, 3, 0, 2025, 12, 31 },  // over the year's end
        { 2026, 3, 1, 0, 10, 0, 15, 2026, 2, 28 },  // minutes alone, over the month's end
        { 2026, 3, 12, 2, 30, 0, 0, 2026, 3, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
                                        << " less " << c.hours << ":" << c.minutes);
        vorltest::FixedClock clock(c.year, c.month, c.day, c.hour, c.minute, 0);
        short month = 0, day = 0, year = 0;
        // The results come back as month, day, year, not in the order of the table; all three are
        // shorts, so a swap would compile.
        EXPECT_EQ(computeCurrentDaysFolderString(c.hours, c.minutes, month, day, year), 1);
        EXPECT_EQ(year, c.wantYear);
        EXPECT_EQ(month, c.wantMonth);
        EXPECT_EQ(day, c.wantDay);
    }
}

} // namespace
