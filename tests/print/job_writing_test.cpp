// Writing background jobs: the job's final name, its Finder type, dates and
// preview, the image places and the copies in the images folder, the
// unknown-jobs folder after a copy error, pass printing, and failures at
// every write and at the close, which leave no job behind.

#include "JobTestSupport.h"

#include "print/jobs/JobFileFormat.h"
#include "print/jobs/JobWriterState.h"
#include "print/jobs/PassPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "prefs/Advanced2Prefs.h"
#include "preview/TPreviewImageWindow.h"

#include "base/AtomicFile.h"
#include "base/MacDates.h"
#include "base/MacException_AC.h"
#include "files/FinderInfo.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "foundation/FileIdentity.h"
#include "print/jobs/JobFile.h"

#include "support/FailingSync.h"
#include "support/FixedClock.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SmallDisk.h"

#include "Shared Stuff/School Photography/CustomerBuffer.h"
#include "system/KeyedArchive.h"

#include <plist/plist.h>

#include <map>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace jobtest;

namespace {

std::vector<unsigned char> Bytes(const std::string& path) { return vorltest::ReadFileBytes(path); }

// Gives the first parameter of the latest alert. With no alert shown it gives an empty string, so
// a failed comparison prints a readable difference instead of indexing an empty list.
std::string Message(const vorltest::RecordingAlertPresenter& alerts)
{
    const auto calls = alerts.Alerts();
    return calls.empty() ? std::string() : calls.back().params[0];
}

} // namespace

class JobWriting : public JobFixture { };

// Write's second argument picks the images: 1 the current image, 2 the marked ones, 3 the whole
// list from the given image on. Modes 2 and 3 put the job counter in front of the name, while mode
// 1 leaves it out.
TEST_F(JobWriting, JobNamesFollowTheTemplateModeTheCounterAndThePrinter)
{
    AddBox(36, 36, 324, 468);
    // Mode 2 takes its image from the marks, so image 7 has to be marked for the two counter cases
    // to name IMG_0007.JPG.
    handler.GetFileList()->GetImage(7)->MarkImage(true);
    struct Case {
        short mode, counter, printerType;
        const char* name;
    };
    // The counter is padded to three digits but not cut to them: 1 becomes 001, 12 becomes 012 and
    // 1000 keeps its four digits.
    const Case cases[] = {
        { 3, 1, 9, "001_IMG_0007.JPG_5x7.pjob" }, // all images, first job of the view
        { 1, 1, 9, "IMG_0007.JPG_5x7.pjob" },     // the current image
        { 2, 12, 9, "012_IMG_0007.JPG_5x7.pjob" },
        { 2, 1000, 9, "1000_IMG_0007.JPG_5x7.pjob" },
        { 1, 1, 26, "IMG_0007.JPG_5x7" },         // print-to-file set: no extension
    };
    for (const Case& c : cases) {
        ClearJobs();
        setMyPrinterType(c.printerType);
        // A successful job moves these view fields on, so both are set anew before each case;
        // otherwise a name would depend on the cases before it.
        view.fJobCounter = c.counter;
        view.fNextMarked = 1;
        ASSERT_TRUE(Write(7, c.mode)) << c.name;
        EXPECT_EQ(Names(jobs, true), std::vector<std::string>({ c.name }));
        const auto read = Read(c.name, c.printerType);
        EXPECT_TRUE(read.ok) << c.name << ": " << read.error;
        // The counter goes up by one in mode 1 as well, although the name does not show it.
        EXPECT_EQ(view.fJobCounter, c.counter + 1);
    }
}

// A planted file holds the suffix _1. The first job gets the plain name, the second finds the
// plain name and _1 taken and becomes _2, and the third becomes _3.
TEST_F(JobWriting, TakenNamesGetNumbersAndTheExistingJobStays)
{
    AddBox(36, 36, 324, 468);
    ASSERT_TRUE(Write(7, 1));
    const auto first = Bytes(jobs + "/IMG_0007.JPG_5x7.pjob");
    vorltest::WriteFileBytes(jobs + "/IMG_0007.JPG_5x7_1.pjob", { 1, 2, 3 });
    ASSERT_TRUE(Write(7, 1));
    ASSERT_TRUE(Write(7, 1));
    EXPECT_EQ(Names(jobs),
              std::vector<std::string>({ "IMG_0007.JPG_5x7.pjob", "IMG_0007.JPG_5x7_1.pjob", "IMG_0007.JPG_5x7_2.pjob",
                                         "IMG_0007.JPG_5x7_3.pjob" }));
    // Comparing bytes, not just names, shows that the later jobs did not write into the first job
    // or into the planted file.
    EXPECT_EQ(Bytes(jobs + "/IMG_0007.JPG_5x7.pjob"), first);
    EXPECT_EQ(Bytes(jobs + "/IMG_0007.JPG_5x7_1.pjob"), std::vector<unsigned char>({ 1, 2, 3 }));
    EXPECT_TRUE(Read("IMG_0007.JPG_5x7_3.pjob").ok);
}

TEST_F(JobWriting, JobCarriesTypeCreatorDatesAndPreview)
{
    // With the clock fixed, the time read into now is the same one the job writer sees, so the
    // backdated value can be compared exactly.
    vorltest::FixedClock clock(2026, 6, 15, 14, 0, 0);
    unsigned long now = 0;
    GetDateTime(&now);
    AddBox(36, 36, 324, 468);
    for (const bool backdate : { true, false }) {
        ClearJobs();
        ASSERT_TRUE(Write(7, 1, backdate));
        FSSpec job {};
        ASSERT_EQ(PathToFSSpec(jobs + "/IMG_0007.JPG_5x7.pjob", &job), noErr);
        FInfo info {};
        ASSERT_EQ(FSpGetFInfo(&job, &info), noErr);
        EXPECT_EQ(info.fdType, MakeOSType("qvij"));
        EXPECT_EQ(info.fdCreator, MakeOSType("QVIb"));
        TFile file;
        ASSERT_EQ(file.Specify(job), noErr);
        unsigned long created = 0;
        ASSERT_EQ(file.GetCreationDate(created), noErr);
        // Backdated: four hours before the moment of writing; otherwise the
        // file's own creation date (the file system's clock).
        if (backdate) {
            // 14400 seconds are 4 x 60 x 60, the four hours of backdating.
            EXPECT_EQ(created, now - 14400);
        } else {
            // The file system stamps the real time, which the fixed clock does not change. Both
            // sides are counted in Mac seconds, and 120 seconds are allowed between the write and
            // this check.
            EXPECT_NEAR(double(created), double(UnixTimeToMacSeconds(std::time(nullptr))), 120.0);
        }
        // The preview lies in the job's resource fork (its sidecar).
        const SInt16 fork = FSpOpenResFile(&job, fsRdPerm);
        // FSpOpenResFile returns -1 when the fork cannot be opened. On success it makes the fork
        // the current resource file, and that is the file Count1Resources looks in below.
        ASSERT_GT(fork, 0);
        EXPECT_EQ(Count1Resources(MakeOSType("PICT")), 1);
        EXPECT_EQ(Count1Resources(MakeOSType("pnot")), 1);
        // The fork is closed before the next round, which starts by clearing the job it belongs
        // to.
        CloseResFile(fork);
    }
}

// While the special package of the return to the main window prints, a
// template's print priority moves both dates of its job: 1 four hours ahead,
// 2 four hours back; otherwise the dates are the file system's own.
TEST_F(JobWriting, SpecialPackagePriorityMovesBothDates)
{
    vorltest::FixedClock clock(2026, 6, 15, 14, 0, 0);
    unsigned long now = 0;
    GetDateTime(&now);
    // Taken from the real clock, not from the fixed one, because the cases without a shift are
    // dated by the file system.
    const unsigned long fileClock = UnixTimeToMacSeconds(std::time(nullptr));
    AddBox(36, 36, 324, 468);
    struct Case {
        bool special;
        short priority;
        long shift; // seconds from now, or 0 for the file system's dates
    };
    // The last case has a priority that would move the dates but no special package, so it shows
    // that the priority alone changes nothing.
    for (const Case& c : { Case { true, 1, 14400 }, Case { true, 2, -14400 }, Case { true, 0, 0 },
                           Case { false, 1, 0 } }) {
        ClearJobs();
        canvas.templateInfo.printPriority = c.priority;
        IsSpecialReturnToMainPrinting = c.special;
        const bool written = Write(7, 1);
        // Reset before the assertion: a failing ASSERT leaves the test at once and would leave
        // this global set for the tests that follow.
        IsSpecialReturnToMainPrinting = false;
        ASSERT_TRUE(written);
        TFile file;
        FSSpec job {};
        ASSERT_EQ(PathToFSSpec(jobs + "/IMG_0007.JPG_5x7.pjob", &job), noErr);
        ASSERT_EQ(file.Specify(job), noErr);
        unsigned long created = 0, modified = 0;
        ASSERT_EQ(file.GetCreationDate(created), noErr);
        ASSERT_EQ(file.GetModificationDate(modified), noErr);
        const std::string label = std::to_string(c.special) + "/" + std::to_string(c.priority);
        if (c.shift) {
            // now is unsigned and the shift may be negative. The sum wraps around, so adding
            // -14400 gives the same value as subtracting 14400.
            EXPECT_EQ(created, now + c.shift) << label;
            EXPECT_EQ(modified, now + c.shift) << label;
        } else {
            EXPECT_NEAR(double(created), double(fileClock), 120.0) << label;
            EXPECT_NEAR(double(modified), double(fileClock), 120.0) << label;
        }
    }
}

// Mode 3 starting at image 1 fills the three boxes in the order they were added, with images 1, 2
// and 3. The job is named after image 3, the last one placed.
TEST_F(JobWriting, ImagePlacesNameByteIdenticalCopiesInTheImagesFolder)
{
    AddBox(36, 36, 180, 252);
    AddBox(180, 36, 324, 252);
    AddBox(36, 252, 324, 468);
    ASSERT_TRUE(Write(1, 3));
    const auto read = Read("001_IMG_0003.JPG_5x7.pjob"); // named after the last image placed
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.imagePlaces.size(), 3u);
    // AddBox takes left, top, right, bottom, while this table is in the order of the job's fields.
    // The box 180, 36, 324, 252 therefore appears here as 36, 180, 252, 324.
    const int boxes[3][4] = { { 36, 36, 252, 180 }, { 36, 180, 252, 324 }, { 252, 36, 468, 324 } }; // t, l, b, r
    const long imagesID = DirIDOf(images);
    for (int i = 0; i < 3; ++i) {
        const auto& place = read.imagePlaces[std::size_t(i)];
        // The job stores the edges as Fixed numbers with 16 fraction bits, so 36 points are stored
        // as 36 x 65536 = 2359296.
        EXPECT_EQ(place.top, X2Fix(boxes[i][0])) << i;
        EXPECT_EQ(place.left, X2Fix(boxes[i][1])) << i;
        EXPECT_EQ(place.bottom, X2Fix(boxes[i][2])) << i;
        EXPECT_EQ(place.right, X2Fix(boxes[i][3])) << i;
        char source[32];
        // The images are numbered from 1 and the loop from 0, so place 0 belongs to IMG_0001.JPG.
        std::snprintf(source, sizeof source, "IMG_%04d.JPG", i + 1);
        EXPECT_EQ(place.fileName, source);
        EXPECT_EQ(place.parID, imagesID);
        EXPECT_EQ(Bytes(images + "/" + place.fileName), Bytes(sitting + "/" + source)) << i;
    }
    EXPECT_EQ(read.objects.size(), 3u);
    // The page is 5 by 7 inches at 72 points to the inch: 5 x 72 = 360 and 7 x 72 = 504.
    EXPECT_EQ(read.pageWidthPoints, 360);
    EXPECT_EQ(read.pageHeightPoints, 504);
    EXPECT_EQ(read.widthInches, 5.0f);
}

// Both places point to one file name, and the images folder ends up with a single copy. The
// special one-up job further down differs: it makes a copy for each place.
TEST_F(JobWriting, OneImageInTwoPlacesIsCopiedOnce)
{
    AddBox(36, 36, 180, 252);
    AddBox(180, 36, 324, 252);
    ASSERT_TRUE(Write(4, 1)); // the current image in every place
    const auto read = Read("IMG_0004.JPG_5x7.pjob");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.imagePlaces.size(), 2u);
    EXPECT_EQ(read.imagePlaces[0].fileName, "IMG_0004.JPG");
    EXPECT_EQ(read.imagePlaces[1].fileName, "IMG_0004.JPG");
    EXPECT_EQ(Names(images), std::vector<std::string>({ "IMG_0004.JPG" }));
}

// One image is marked for two places. The second place stays in the job with its name set to "No
// File", so the count of places still matches the template, and no copy is made for it.
TEST_F(JobWriting, PlaceBeyondTheMarkedImagesGetsNoFile)
{
    AddBox(36, 36, 180, 252);
    AddBox(180, 36, 324, 252);
    handler.GetFileList()->GetImage(2)->MarkImage(true);
    // The starting image is 1, yet the job takes image 2, because mode 2 goes by the marks.
    ASSERT_TRUE(Write(1, 2));
    const auto read = Read("001_IMG_0002.JPG_5x7.pjob");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.imagePlaces.size(), 2u);
    EXPECT_EQ(read.imagePlaces[0].fileName, "IMG_0002.JPG");
    EXPECT_EQ(read.imagePlaces[1].fileName, "No File");
    EXPECT_EQ(Names(images), std::vector<std::string>({ "IMG_0002.JPG" }));
}

TEST_F(JobWriting, NoCopyReplacesAFileOfTheImagesFolder)
{
    AddBox(36, 36, 324, 468);
    vorltest::WriteFileBytes(images + "/IMG_0001.JPG", { 9, 9, 9 });
    ASSERT_TRUE(Write(1, 1));
    const auto read = Read("IMG_0001.JPG_5x7.pjob");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.imagePlaces.size(), 1u);
    // The test does not fix the replacement name, only that it differs from the taken one. The
    // copy is then found through the name stored in the job, which also shows that the job points
    // to the right file.
    EXPECT_NE(read.imagePlaces[0].fileName, "IMG_0001.JPG");
    EXPECT_EQ(Bytes(images + "/IMG_0001.JPG"), std::vector<unsigned char>({ 9, 9, 9 }));
    EXPECT_EQ(Bytes(images + "/" + read.imagePlaces[0].fileName), Bytes(sitting + "/IMG_0001.JPG"));
}

// Write reports success here although no job results: an image refused by pass printing counts as
// dealt with, not as an error. What matters is that neither a job nor an image copy remains.
TEST_F(JobWriting, AJobNotHandedOverTakesItsImageCopiesWithIt)
{
    AddBox(36, 36, 180, 252);
    AddBox(180, 36, 324, 252);
    // A copy of the preference is kept because the case changes it, and the preferences outlive
    // this test.
    const CStr63_AC savedPrefixes = getMyKestrovanePrefs()->ferrotabprefixes;
    struct Case {
        const char* label;
        std::function<void(bool)> set; // true before the job, false after it
        bool written;
    };
    const Case cases[] = {
        { "pass printing refuses the image",
          [this](bool on) {
              canvas.templateInfo.pageOrientation = on ? kCanvasPassPrinting : 0;
              getMyKestrovanePrefs()->ferrotabprefixes = CStr63_AC(on ? "XX" : "");
          },
          true },
    };
    for (const Case& c : cases) {
        c.set(true);
        const bool written = Write(1, 3);
        // The setting is undone before the checks, so a failing check cannot carry it into the
        // next case.
        c.set(false);
        EXPECT_EQ(written, c.written) << c.label;
        EXPECT_TRUE(Names(jobs, true, true).empty()) << c.label;
        EXPECT_TRUE(Names(images, true, true).empty()) << c.label;
    }
    getMyKestrovanePrefs()->ferrotabprefixes = savedPrefixes;
}

TEST_F(JobWriting, AnImageWhosePathDoesNotFitTheJobWritesNoJob)
{
    vorltest::RecordingAlertPresenter alerts;
    AddBox(36, 36, 324, 468);
    // 1,024 bytes and more once escaped: the job's tail could not name it.
    std::string folder = sitting;
    // Each round adds a slash and 120 letters. The length comes from many nested folders because
    // file systems limit a single name, commonly to 255 bytes.
    while (folder.size() < 1100)
        folder += "/" + std::string(120, 'd');
    fs::create_directories(folder);
    vorltest::WriteFileBytes(folder + "/IMG_LONG.JPG", { 0xFF, 0xD8, 1 });
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(folder + "/IMG_LONG.JPG", &file), noErr);
    handler.AddFileToList(file);
    // The new file goes to the end of the list, so the number of files is also its index.
    const short index = handler.GetNumberOfFiles();

    bool written = true;
    // Write may report this failure by returning false or by throwing. Both count as no job
    // written; the checks below look at what is left on disk and at the message.
    try {
        written = Write(index, 1);
    } catch (const CMacException_AC&) {
        written = false; // the print is abandoned
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(Names(jobs, true, true).empty());
    EXPECT_TRUE(Names(images, true, true).empty());
    EXPECT_NE(Message(alerts).find("Writing the image file 'IMG_LONG.JPG' failed with error code: -37"),
              std::string::npos)
        << Message(alerts);
}

// After a copy error the job is kept in the unknown-jobs folder instead of the jobs folder. The
// second failure gets a number, so TempFile from the first is not replaced.
TEST_F(JobWriting, CopyFailureSendsTheJobToTheUnknownJobsFolder)
{
    AddBox(36, 36, 324, 468);
    handler.failCopies = true;
    EXPECT_FALSE(Write(1, 1));
    EXPECT_FALSE(Write(2, 1));
    EXPECT_TRUE(Names(jobs, true, true).empty());
    EXPECT_EQ(Names(unknown), std::vector<std::string>({ "TempFile", "TempFile1" }));
}

TEST_F(JobWriting, FailedCloseHandsNothingOver)
{
    vorltest::RecordingAlertPresenter alerts;
    AddBox(36, 36, 324, 468);
    {
        // The failing sync lives just for this block, so that it affects the one write and is gone
        // before the checks.
        vorltest::FailingDataSync failing;
        EXPECT_FALSE(Write(1, 1));
    }
    EXPECT_EQ(Message(alerts), "Job file could not be closed\xE2\x80\xA6");
    EXPECT_TRUE(Names(jobs, true, true).empty());
    // Unlike a copy error, a failed close leaves nothing in the unknown-jobs folder either.
    EXPECT_TRUE(Names(unknown, true, true).empty());
}

// A complete job is written first to learn its size. The same job is then repeated under
// falling-short file size limits, which cut it at the start, in the middle and just before the
// end.
TEST_F(JobWriting, FailureAtAnyWriteLeavesNoFile)
{
    AddBox(36, 36, 324, 468);
    ASSERT_TRUE(Write(1, 1));
    // The last three limits are derived from this size, so they stay inside the job when its
    // format grows. With size - 1 just the final byte is refused.
    const long size = long(fs::file_size(jobs + "/IMG_0001.JPG_5x7.pjob"));
    ClearJobs();
    // The copies of the measuring job are removed as well; otherwise the check for an empty images
    // folder would find them in the first round.
    for (const std::string& name : Names(images, true, true))
        fs::remove(images + "/" + name);
    // The file system refuses the job's bytes from each of these offsets on
    // (the copies of the images are small and come first).
    std::signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered below. The hard limit stays as it was, so the process may
    // raise the soft one again without special rights.
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    for (const long limit : { 0L, 1L, 2L, 1300L, 50000L, 52000L, size / 2, size - 1000, size - 1 }) {
        rlimit cut = saved;
        cut.rlim_cur = rlim_t(limit);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        bool written = true;
        try {
            written = Write(1, 1);
        } catch (const CMacException_AC&) {
            written = false;
        }
        // The limit applies to the files of the whole process, the test's own output included, so
        // it is lifted before the checks can report something.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(written) << limit;
        EXPECT_TRUE(Names(jobs, true, true).empty()) << limit;
        EXPECT_TRUE(Names(images, true, true).empty()) << limit;
        ClearJobs();
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

// The prefixes are separated by commas, spaces around them are ignored, and case counts: "DSC,
// IMG_" matches IMG_0007.JPG but "img_" does not. An empty list matches no image.
TEST_F(JobWriting, PassPrintingWritesOnlyImagesWithAPrefix)
{
    AddBox(36, 36, 324, 468);
    canvas.templateInfo.pageOrientation = kCanvasPassPrinting;
    CStr63_AC saved = getMyKestrovanePrefs()->ferrotabprefixes;
    struct Case {
        const char* prefixes;
        bool printed;
    };
    for (const Case c : { Case { "DSC, IMG_", true }, Case { " IMG_0007 ", true }, Case { "img_", false },
                          Case { "XX,YY", false }, Case { "", false } }) {
        ClearJobs();
        getMyKestrovanePrefs()->ferrotabprefixes = CStr63_AC(c.prefixes);
        // The decision is checked directly first and then through its effect on a whole job, so a
        // failure shows which of the two went wrong.
        EXPECT_EQ(doFerrotabPrint(CStr255_AC("IMG_0007.JPG")), c.printed) << c.prefixes;
        // True is expected for refused images too; the number of files in the jobs folder tells
        // the two outcomes apart.
        EXPECT_TRUE(Write(7, 1)) << c.prefixes;
        EXPECT_EQ(Names(jobs, true).size(), c.printed ? 1u : 0u) << c.prefixes;
    }
    getMyKestrovanePrefs()->ferrotabprefixes = saved;
}

TEST_F(JobWriting, MissingFoldersWriteNothing)
{
    vorltest::RecordingAlertPresenter alerts;
    AddBox(36, 36, 324, 468);
    // A volume number that stands for no volume here, so the jobs folder cannot be found. The
    // images folder must stay empty too.
    getMyPrintServerPrefs()->jobsVRefNum = -9999;
    EXPECT_FALSE(Write(1, 1));
    EXPECT_EQ(Message(alerts), "Unable to Create Job File - Please Check Print Spooler Folder!");
    EXPECT_TRUE(Names(images).empty());
}

// A job file that cannot be made names the cause: a spooler disk without
// room is not a locked destination.
TEST_F(JobWriting, AJobFileThatCannotBeMadeNamesTheCause)
{
    // Access denied and write-protected share one message, while a full disk, an input or output
    // error and a missing folder have their own.
    const struct {
        OSErr error;
        const char* message;
    } cases[] = {
        { dskFulErr, "Unable to Create Job File - The Print Spooler Disk is Full!" },
        { ioErr, "Unable to Create Job File - A Disk Read or Write Error Occurred!" },
        { afpAccessDenied, "Unable to Create Job File - Destination is Locked or Invalid!" },
        { wPrErr, "Unable to Create Job File - Destination is Locked or Invalid!" },
        { dirNFErr, "Unable to Create Job File - Please Check Print Spooler Folder!" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(JobFileCreationMessage(c.error), c.message) << c.error;

    // The spooler's jobs folder on a disk that is full.
    vorltest::RecordingAlertPresenter alerts;
    AddBox(36, 36, 324, 468);
    const std::string full = vorltest::TestRoot() + "/Full Spooler";
    VORL_SMALL_DISK_OR_SKIP(disk, full, 64 * 1024, 3);
    // The folder has to be made while the disk still has room. Filling it afterwards leaves the
    // job file as the thing that cannot be created.
    ASSERT_TRUE(fs::create_directory(full + "/PRINT JOBS"));
    FSSpec fullJobs {};
    ASSERT_EQ(PathToFSSpec(full + "/PRINT JOBS", &fullJobs), noErr);
    // The preferences name the jobs folder by volume and directory ID, so both must change to move
    // it to the small disk.
    getMyPrintServerPrefs()->jobsVRefNum = fullJobs.vRefNum;
    getMyPrintServerPrefs()->jobsDirID = SInt32(GetFolderDirID(fullJobs));
    disk.Fill();
    EXPECT_FALSE(Write(1, 1));
    EXPECT_EQ(Message(alerts), "Unable to Create Job File - The Print Spooler Disk is Full!");
    EXPECT_TRUE(Names(images).empty());
}

// The image comes from the path of the last download and is not in the file list, so the view's
// method is called directly instead of through Write.
TEST_F(JobWriting, SpecialOneUpJobPlacesCopiesOfTheDownloadedImage)
{
    AddBox(36, 36, 180, 252);
    AddBox(180, 36, 324, 252);
    const std::string downloaded = vorltest::TestRoot() + "/web order 17.jpg";
    vorltest::WriteFileBytes(downloaded, { 0xFF, 0xD8, 1, 2, 3 });
    myLastDownloadedFilePath = QString::fromStdString(downloaded);
    const bool written = view.FillInImageFSSpec4SpecialOneUpModePrint(3, &canvas, nullptr, false, nullptr, false);
    // This global is cleared before the assertion, which may leave the test early.
    myLastDownloadedFilePath.clear();
    ASSERT_TRUE(written);
    const auto read = Read("web order 17.jpg_5x7.pjob"); // named after the downloaded file
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.imagePlaces.size(), 2u);
    EXPECT_NE(read.imagePlaces[0].fileName, read.imagePlaces[1].fileName); // one copy per place
    for (const auto& place : read.imagePlaces)
        EXPECT_EQ(Bytes(images + "/" + place.fileName), Bytes(downloaded)) << place.fileName;
    EXPECT_EQ(Names(images).size(), 2u);
}

TEST_F(JobWriting, PagesOfAnAllImagesPrintAreNumbered)
{
    AddBox(36, 36, 324, 468);
    struct Case {
        short current, total;     // the print's counters before the job
        short page, pages, after; // in the job, and the counter after it
    };
    // The third page of a print of five; a print whose total is not known yet
    // takes the template's page count (eight images, one place).
    for (const Case c : { Case { 3, 5, 3, 5, 4 }, Case { 1, 0, 1, 8, 2 } }) {
        ClearJobs();
        gCurNum = c.current;
        gCurTotal = c.total;
        // Set back to 1 in both rounds, because the name read below starts with 001.
        view.fJobCounter = 1;
        ASSERT_TRUE(Write(1, 3));
        const auto read = Read("001_IMG_0001.JPG_5x7.pjob");
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.pageNumber, c.page);
        EXPECT_EQ(read.totalPages, c.pages);
        EXPECT_EQ(read.jobLabel, "");
        // The page counter moves on by one after the job, from 3 to 4 and from 1 to 2, ready for
        // the next page.
        EXPECT_EQ(gCurNum, c.after);
    }
    // A current-image job: zeros and "Current".
    ClearJobs();
    ASSERT_TRUE(Write(1, 1));
    const auto current = Read("IMG_0001.JPG_5x7.pjob");
    ASSERT_TRUE(current.ok) << current.error;
    EXPECT_EQ(current.jobLabel, "Current");
    EXPECT_EQ(current.pageNumber, 0);
    EXPECT_EQ(current.totalPages, 0);
}

// ---- The customer buffer of web-service studios ----------------------------------------------------------

namespace {

// The dictionary of strings a keyed archive at the start of `buffer` holds,
// read with libplist itself; empty when it is no such archive.
std::map<std::string, std::string> ArchivedStrings(const std::vector<uint8_t>& buffer)
{
    std::map<std::string, std::string> strings;
    // A binary property list is read from its end, so length stops just past the last byte that is
    // not zero. A buffer of zeros gives length 0.
    std::size_t length = buffer.size();
    while (length > 0 && buffer[length - 1] == 0)
        --length;
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(buffer.data()), uint32_t(length), &root);
    // A buffer that cannot be parsed leaves root null, and the caller gets an empty map, which
    // then fails the comparison.
    if (!root)
        return strings;
    // Gives an empty string for a missing node or one of another type. libplist hands out an
    // allocated copy of the text, which must be freed here.
    auto text = [](plist_t node) {
        std::string value;
        if (node && plist_get_node_type(node) == PLIST_STRING) {
            char* chars = nullptr;
            plist_get_string_val(node, &chars);
            value = chars ? chars : "";
            std::free(chars);
        }
        return value;
    };
    plist_t objects = plist_dict_get_item(root, "$objects");
    plist_t top = plist_dict_get_item(root, "$top");
    // A keyed archive keeps its objects in one flat array and refers to them by UID, which is the
    // index in that array. A missing node or one that is not a UID gives null.
    auto object = [objects](plist_t uidNode) -> plist_t {
        uint64_t uid = 0;
        if (!uidNode || plist_get_node_type(uidNode) != PLIST_UID)
            return nullptr;
        plist_get_uid_val(uidNode, &uid);
        return plist_array_get_item(objects, uint32_t(uid));
    };
    plist_t dictionary = top ? object(plist_dict_get_item(top, "root")) : nullptr;
    if (text(plist_dict_get_item(root, "$archiver")) == "NSKeyedArchiver" && dictionary) {
        plist_t keys = plist_dict_get_item(dictionary, "NS.keys");
        plist_t values = plist_dict_get_item(dictionary, "NS.objects");
        // Keys and values are parallel arrays of references: the key at position i belongs to the
        // value at position i, and both are looked up before their text is read.
        for (uint32_t i = 0; keys && values && i < plist_array_get_size(keys); ++i)
            strings[text(object(plist_array_get_item(keys, i)))] = text(object(plist_array_get_item(values, i)));
    }
    // The nodes used above belong to root, so it is freed last, after their text has been copied
    // into the map.
    plist_free(root);
    return strings;
}

std::vector<uint8_t> CustomerBuffer(const TVORLFileHandler& handler)
{
    std::vector<char> bytes(kCustomerBufferSize);
    handler.GetCurrentCustomerBuffer(bytes.data(), bytes.size());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The ticket number is the part of SMITH_3.jpg before the underscore; the group code is the one
// the fixture sets.
const std::map<std::string, std::string> kSmithsCode { { "groupCode", "12345" }, { "ticketNumber", "SMITH" } };

} // namespace

// Adds SMITH_3.jpg to the end of the list, sets a group code and fills the customer buffer with
// known bytes. The tests can then tell a replaced buffer from an untouched one.
class CustomerBufferTest : public JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        vorltest::WriteFileBytes(sitting + "/SMITH_3.jpg", { 0xFF, 0xD8, 0xFF, 0xD9 });
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(sitting + "/SMITH_3.jpg", &file), noErr);
        handler.AddFileToList(file);
        smith = handler.GetNumberOfFiles();
        handler.SetGroupCode(CStr255_AC("12345"));
        // What the buffer held before: a mark the tests look for.
        std::vector<char> marked(kCustomerBufferSize, 0);
        marked[0] = 'Q';
        // The marks sit in the first and the last byte, so a write that covers just part of the
        // buffer is noticed.
        marked[kCustomerBufferSize - 1] = 'Z';
        handler.SetCurrentCustomerBuffer(marked.data(), marked.size());
        before = CustomerBuffer(handler);
    }
    short smith { 0 };
    std::vector<uint8_t> before;
};

TEST_F(CustomerBufferTest, TheGroupCodeAndTicketFillTheBufferAsAKeyedArchive)
{
    for (const bool byNumber : { false, true }) {
        // The marked bytes are put back in each round; otherwise the call by number could pass on
        // what the call by name had left.
        handler.SetCurrentCustomerBuffer(reinterpret_cast<const char*>(before.data()), before.size());
        ASSERT_TRUE(byNumber ? doSaveGroupCodeAndTicketNumberToCurrentBuffer(smith)
                             : doSaveGroupCodeAndTicketNumberToCurrentBuffer(CStr255_AC("SMITH_3.jpg")));
        const std::vector<uint8_t> buffer = CustomerBuffer(handler);
        ASSERT_EQ(buffer.size(), 4096u);
        // These eight characters open a binary property list, so the archive starts at the first
        // byte of the buffer.
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 8), "bplist00");
        EXPECT_EQ(ArchivedStrings(buffer), kSmithsCode) << byNumber;
        // The rest is zero: the old mark at the end is gone.
        EXPECT_EQ(buffer.back(), 0);
    }
    // One past the last image: an index outside the list is refused.
    EXPECT_FALSE(doSaveGroupCodeAndTicketNumberToCurrentBuffer(short(smith + 1)));
}

TEST_F(CustomerBufferTest, AnArchiveLargerThanTheBufferIsRefusedAndTheBufferKept)
{
    vorltest::RecordingAlertPresenter alerts;
    ArchivedObject large = ArchivedObject::Dictionary();
    // 5000 digits alone exceed the buffer's 4096 bytes, however compactly the rest is stored.
    large.insert(QStringLiteral("groupCode"), ArchivedObject::String(QString(5000, QLatin1Char('7'))));
    large.insert(QStringLiteral("ticketNumber"), ArchivedObject::String(QStringLiteral("SMITH")));
    EXPECT_FALSE(saveArchiveToCurrentCustomerBuffer(large));
    // The second call is refused like the first but must not show another panel.
    EXPECT_FALSE(saveArchiveToCurrentCustomerBuffer(large));
    EXPECT_EQ(CustomerBuffer(handler), before);
    // Told once, not at every job.
    EXPECT_EQ(alerts.Panels().size(), 1u);
}

TEST_F(CustomerBufferTest, UploadModeJobsCarryTheCurrentImagesGroupCodeAndTicket)
{
    AddBox(36, 36, 324, 468);
    handler.SetCurrentFile(smith);
    setSpecialHighresPelmoUploadMode(true);
    const bool written = Write(smith, 1);
    // The mode is switched off before the assertion, so a failed write does not leave it on for
    // other tests.
    setSpecialHighresPelmoUploadMode(false);
    ASSERT_TRUE(written);
    auto read = Read("SMITH_3.jpg_5x7.pjob");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.highResolutionMode, 1);
    EXPECT_EQ(ArchivedStrings(read.customerBuffer), kSmithsCode);
    EXPECT_EQ(read.groupCode, "12345");

    // Without the mode the buffer goes as it is.
    ClearJobs();
    // The known bytes are set again, so that the second job is compared with a buffer free of the
    // first job's archive.
    handler.SetCurrentCustomerBuffer(reinterpret_cast<const char*>(before.data()), before.size());
    ASSERT_TRUE(Write(smith, 1));
    read = Read("SMITH_3.jpg_5x7.pjob");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.highResolutionMode, 0);
    EXPECT_EQ(read.customerBuffer, before);
}
