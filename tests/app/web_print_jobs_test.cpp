// Print jobs of the print web server, posted by a test peer on the session
// bus: the image downloaded from a local web server into the day's folder,
// the package printed into the spooler's jobs folder, the replies, the faults
// refused, one download at a time, flash-card packages and the print-code
// list.

#include "app/LayerConnections.h"
#include "app/Quitting.h"
#include "app/ViewClassRegistration.h"
#include "app/WebPrintJobs.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/ImageDownloadState.h"
#include "layout/PredefinedStrings.h"
#include "net/VorlNSNotificationCenter.h"
#include "prefs/PackageEntries.h"
#include "preview/TPreviewImageWindow.h"
#include "print/jobs/JobWriterState.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "print/JobTestSupport.h"
#include "support/CompanionPeer.h"
#include "support/FrameworkResponders.h"
#include "support/LocalHttpServer.h"
#include "support/PlistDict.h"
#include "support/TestEnvironment.h"

#include "files/DirectoryIDs.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/KeyedArchive.h"
#include "system/UserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using vorltest::CompanionPeer;
using vorltest::HttpAnswer;
using vorltest::LocalHttpServer;
using vorltest::PumpUntil;

using vorltest::Dict;

// Encodes a plain gray picture in memory. The same size gives the same bytes within a run, so a
// test can call it again to get the expected picture; another size gives other bytes, which is how
// tests with several images tell which one was printed.
QByteArray Jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 20);
    return bytes;
}

// Reads the file in binary up to its end. A file that cannot be opened gives an empty array and no
// failure here, so a missing image copy shows up later, when the caller compares the bytes.
QByteArray FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

// A job the print wrote into the spooler's jobs folder, with the bytes of
// the image copy its first place names.
struct PrintedJob {
    // The parsed job; its tail offset and part sizes are what DictionaryBuffer() uses to find its
    // place in the raw bytes.
    vorltest::JobFileContents job;
    // The whole job file as written, kept because the dictionary buffer is cut from it.
    QByteArray file;
    // Stays empty for a job without image places.
    QByteArray picture;

    // The input handler's dictionary buffer as the job carries it: after
    // the path, the print-to-file record and the customer buffer of its tail.
    QByteArray DictionaryBuffer() const
    {
        // The parts of the tail lie one behind the other, so the buffer's position is the sum of
        // the tail's start and the sizes before it. The record and the customer buffer are counted
        // by their sizes as read, while the path has a fixed size. If the file ends early, mid()
        // returns fewer bytes, which the size check in the first test notices.
        const std::size_t at
            = job.tailOffset + kPathBufferSize + job.tailSpecialPrintToFile.size() + job.customerBuffer.size();
        return file.mid(qsizetype(at), qsizetype(kDictionaryBufferSize));
    }
};

// Fixture for these tests. The code under test works on process-wide state (message hooks, current
// input handler, preferences, template folder, application folder, canvas table), so SetUp() saves
// each of these before changing it and TearDown() puts it back. A test that changes another global
// has to restore it itself, as the first one does with the quantity dialog.
class WebPrintJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseUniqueBusNames();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // These copies are taken before the first ASSERT below. GoogleTest runs TearDown() even
        // when SetUp() stops at a failed ASSERT, so the values it writes back must already be the
        // real ones by then.
        fSavedHooks = siblingMessageHooks();
        fSavedHandler = getCurrentInputHandler();
        fSavedPrefs = *getMyBarcodeAppPrefs();
        fSavedTemplates = gTemplateFSSpec;
        fSavedApp = { appvRefNum, appDirID };
        // The current handler now points into this fixture object, so TearDown() has to replace it
        // before the fixture is destroyed.
        setCurrentInputHandler(&handler);
        // Start from known preferences: notifications are accepted and print codes are looked up
        // as sent. The landscape test switches the suffix on for itself.
        getMyBarcodeAppPrefs()->doNotAcceptNotifications = 0;
        getMyBarcodeAppPrefs()->appendLSSuffix = 0;

        // The application folder, and a templates folder whose template
        // "Here" the packages' items name.
        SInt16 vRefNum = 0;
        // Both variables are used twice: first for the application folder, then for the templates
        // folder.
        SInt32 dirID = 0;
        ASSERT_EQ(DirIDOfPath(GetApplicationFolderPath(), &vRefNum, &dirID), noErr);
        appvRefNum = vRefNum;
        appDirID = dirID;
        const std::string templates = TemplatesFolder();
        std::filesystem::create_directories(templates);
        jobtest::WriteSheetTemplate(templates + "/Here", 1);
        ASSERT_EQ(DirIDOfPath(templates, &vRefNum, &dirID), noErr);
        // The name is left empty, so the spec tells the folder by its volume and directory ID
        // alone.
        gTemplateFSSpec = FSSpec { vRefNum, dirID, { 0 } };
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(kSonyUPDR150PrinterType);
        // Saves just the two entries the loop below overwrites. Should SetUp() fail before this
        // point, the vector is empty and the copy back in TearDown() does nothing.
        fSavedCanvases.assign(table, table + 2);
        for (int i = 0; i < 2; ++i) {
            initializeCanvasStruct(&table[i]);
            table[i].useCanvas = 1;
            table[i].templateInfo.dpi = 300;
            table[i].templateInfo.templateMode1 = 1;
        }
        // Package items count canvases from 1, so entry 0 of the table is canvas 1, the default of
        // StorePackage(). Entry 1 is canvas 2; it gets no template here, and the test of failing
        // prints links its own.
        CopyCanvasString(table[0].name, CStr255_AC("5x7"));
        jobtest::LinkTemplate(table[0], "Here");
        // The spooler's folders, where every print of a job is written.
        spooler = std::make_unique<jobtest::SpoolerFoldersScope>();

        ConnectMessaging();
        // A center that already exists in the process is used as it is; the fixture makes its own
        // just when there is none. Either way `listening` points to the one the posted jobs will
        // reach.
        VorlNSNotificationCenter* listening = gVorlNotificationCenter;
        if (!listening) {
            center = std::make_unique<VorlNSNotificationCenter>();
            listening = center.get();
        }
        // A center that was there before may be set up already, and setup() is then not called a
        // second time.
        if (!listening->IsSetUp())
            listening->setup();
        ASSERT_TRUE(listening->IsSetUp());
    }
    void TearDown() override
    {
        // No download outlives the test.
        PumpUntil([] { return !gRunningInThread; }, 30000);
        // Null when the process had its own center; reset() then does nothing and that center
        // stays.
        center.reset();
        spooler.reset();
        std::copy(fSavedCanvases.begin(), fSavedCanvases.end(), getThePrinterCanvas(kSonyUPDR150PrinterType));
        siblingMessageHooks() = fSavedHooks;
        // Must happen here: `handler` is a member and is destroyed soon after TearDown() returns,
        // which would leave the current handler dangling.
        setCurrentInputHandler(fSavedHandler);
        *getMyBarcodeAppPrefs() = fSavedPrefs;
        gTemplateFSSpec = fSavedTemplates;
        appvRefNum = fSavedApp.first;
        appDirID = fSavedApp.second;
    }

    // The template files are written here, and gTemplateFSSpec is pointed at the same folder, so a
    // canvas linked to "Here" finds the file of that name.
    static std::string TemplatesFolder() { return vorltest::TestRoot() + "/TEMPLATES FOLDER"; }

    // A package of one item of the test's template (canvas 1), or of none.
    short StorePackage(const std::string& name, const std::string& code, bool withItem = true, bool flashCard = false,
                       short canvas = 1)
    {
        // Zero-filled, so the fields not set below are 0. The name and the code are Pascal
        // strings, with the length in byte 0 and the characters from byte 1: "P5" is stored as 2,
        // 'P', '5'. Callers must pass texts that fit these fields, as their length is not checked
        // here.
        tPrintPackage package {};
        package.packageName[0] = UInt8(name.size());
        std::memcpy(package.packageName + 1, name.data(), name.size());
        package.numOfItems = withItem ? 1 : 0;
        package.items[0] = { kSonyUPDR150PrinterType, canvas, 1, {} };
        package.copies = 1;
        package.flashCardAll = flashCard ? 1 : 0;
        package.pluCode[0] = UInt8(code.size());
        std::memcpy(package.pluCode + 1, code.data(), code.size());
        // Packages are numbered from 1, so the count plus one appends: with two packages stored
        // the new one becomes number 3, and those a test stored earlier keep their numbers.
        const short number = short(GetNumberOfPackages() + 1);
        EXPECT_TRUE(writePackage(&package, number, true));
        return number;
    }

    std::string DayFolder() const
    {
        // Put together at each call from the current date, the same subfolder into which the
        // downloads of the day go.
        return GetApplicationFolderPath() + "/VorlPrintStationFolder/" + getCurrentDateString(0).ToUtf8();
    }

    // `peer` posts the job; each job carries a mark of its own, by which its
    // replies are told from any other's.
    QString Post(CompanionPeer& peer, PlistValue job, const char* senderApp = "Vorl-Mullox.app")
    {
        // The process ID and a counter make the mark: in process 4711 the first two jobs are
        // "job-4711-1" and "job-4711-2". The ID keeps the marks of test processes running at the
        // same time apart.
        const QString mark = QStringLiteral("job-%1-%2").arg(::getpid()).arg(++fJobs);
        // The mark travels inside the job because the replies carry the job back, and Replies()
        // finds it there. Code that recognizes a repeated job must therefore not go by the whole
        // dictionary, as the mark differs with each post.
        job.insert("testMark", PlistValue(mark));
        PlistValue info = Dict({ { "printJob", job } });
        // The sender stands beside the job, not in it; the preview window test passes another one
        // here.
        info.insert("senderApp", PlistValue(senderApp));
        EXPECT_TRUE(peer.Post(sVorlXNotification, mark, info));
        return mark;
    }
    void PostInfo(CompanionPeer& peer, PlistValue info)
    {
        // No mark is added, so an answer to such a post has to be found by its content and not
        // through Replies().
        info.insert("senderApp", PlistValue("Vorl-Mullox.app"));
        EXPECT_TRUE(peer.Post(sVorlXNotification, QStringLiteral("list-%1").arg(::getpid()), info));
    }

    // The replies to the job marked `mark`, in order.
    static std::vector<PlistValue> Replies(const CompanionPeer& peer, const QString& mark)
    {
        std::vector<PlistValue> replies;
        for (const vorltest::ReceivedNotification& n : peer.Notifications()) {
            // Both the name and the mark must match. The peer may also hold notifications of other
            // kinds or replies to other jobs, and these are passed over.
            const PlistValue& job = n.userInfo.value("printJob");
            if (n.name == QLatin1String(sVorlWebServerNotification) && job.value("testMark").toString() == mark)
                replies.push_back(job);
        }
        return replies;
    }
    static std::vector<std::string> Statuses(const CompanionPeer& peer, const QString& mark)
    {
        // One text per reply, so that a test can compare the whole exchange at once. An error gets
        // the prefix "error ", as in "error noImageURL", and a status stands as sent; where a
        // reply holds both, the error is shown.
        std::vector<std::string> statuses;
        for (const PlistValue& reply : Replies(peer, mark))
            statuses.push_back(reply.contains("error") ? "error " + reply.value("error").toString().toStdString()
                                                       : reply.value("status").toString().toStdString());
        return statuses;
    }
    // Waits for the job's `count`-th reply and for its download to end.
    static bool WaitForReplies(const CompanionPeer& peer, const QString& mark, std::size_t count)
    {
        // The count alone is not enough, because the next post or check may depend on the download
        // flag being down as well. More replies than asked for also end the wait; the exact
        // comparison of Statuses() catches those. False after 30 seconds.
        return PumpUntil([&] { return Replies(peer, mark).size() >= count && !gRunningInThread; }, 30000);
    }

    // The jobs written since the last call, in the order written, read as
    // the spooler reads them (`downloaded`: by the writer for a downloaded
    // image); the jobs and their image copies are taken away.
    std::vector<PrintedJob> TakePrinted(bool downloaded = true) const
    {
        // The order of the names says nothing about the order of printing, so the files are sorted
        // by the time they were last written. The sort is stable: files with equal times keep the
        // order in which they were listed.
        std::vector<std::string> names = jobtest::Names(spooler->jobs);
        std::stable_sort(names.begin(), names.end(), [this](const std::string& a, const std::string& b) {
            return std::filesystem::last_write_time(spooler->jobs + "/" + a)
                < std::filesystem::last_write_time(spooler->jobs + "/" + b);
        });
        vorltest::JobExpectation expect { kSonyUPDR150PrinterType, true, false };
        // The caller has to say how the job was written, since the reader expects another layout
        // for a downloaded image than for the images of a sitting.
        expect.specialOneUp = downloaded;
        std::vector<PrintedJob> read;
        for (const std::string& name : names) {
            PrintedJob printed { vorltest::ReadJobFile(spooler->jobs + "/" + name, expect),
                                 FileBytes(spooler->jobs + "/" + name), {} };
            // A job that cannot be read fails the test but stays in the result, so the counts
            // compared later still match the files found. ASSERT is not possible in a function
            // that returns a value.
            EXPECT_TRUE(printed.job.ok) << name << ": " << printed.job.error;
            if (!printed.job.imagePlaces.empty())
                printed.picture = FileBytes(spooler->images + "/" + printed.job.imagePlaces[0].fileName);
            read.push_back(std::move(printed));
        }
        // Removed only after the loop above has read them, since a job's picture lies in the other
        // folder. Emptying both is what lets the next call return just the jobs printed in
        // between.
        for (const std::string& folder : { spooler->jobs, spooler->images })
            for (const std::string& name : jobtest::Names(folder, true, true))
                std::filesystem::remove(folder + "/" + name);
        return read;
    }
    static std::vector<int> Quantities(const std::vector<PrintedJob>& jobs)
    {
        // One number per job file, so a job of 7 prints gives a single 7 and not seven entries.
        std::vector<int> quantities;
        for (const PrintedJob& printed : jobs)
            quantities.push_back(printed.job.printQuantity);
        return quantities;
    }

    // The current input handler during the test. The dictionary buffer that carries a web job into
    // the print is read back from it.
    TAllFilesHandler handler;
    std::unique_ptr<jobtest::SpoolerFoldersScope> spooler;
    // Set only when SetUp() found no center in the process.
    std::unique_ptr<VorlNSNotificationCenter> center;

private:
    SiblingMessageHooks fSavedHooks;
    TVORLFileHandler* fSavedHandler { nullptr };
    tBarcodeAppPrefs fSavedPrefs {};
    FSSpec fSavedTemplates {};
    // Volume number first, then directory ID, as SetUp() fills it.
    std::pair<short, long> fSavedApp;
    std::vector<tNewCanvasSizesVersion14> fSavedCanvases;
    // Counts the jobs posted by this test, for their marks.
    int fJobs { 0 };
};

} // namespace

// The job is printed for real: the package's item becomes a job in the
// spooler's jobs folder, of the downloaded image, in the job's quantity,
// with its group code and the job itself for the layouts.
TEST_F(WebPrintJobs, JobIsDownloadedPrintedAsItsPackageAndAnswered)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    ASSERT_TRUE(mullox.OwnsName());
    LocalHttpServer server;
    const QByteArray image = Jpeg(30, 20);
    // The answer consists of status, headers, body, delay in milliseconds and a flag for never
    // answering. The job's URL below has a plain space, while the request must arrive with it
    // encoded as %20; the saved file has the space again.
    server.Answer("/a%20b.jpg", { 200, { { "Content-Type", "image/jpeg" } }, image, 0, false });
    StorePackage("Portrait", "P5");
    // The image list is put in twice, in the job and in its original, because both have to be gone
    // from the data handed to the layouts.
    const PlistValue job = Dict({ { "printcode", "P5" }, { "quantity", "2" },
                                  { "imageurl", PlistValue(server.BaseURL() + "/a b.jpg") },
                                  { "originalxmljob", Dict({ { "imagepath", "x/a b.jpg" }, { "imgcode", "G7" },
                                                             { "allimages", PlistValue::Array() } }) },
                                  { "allimages", PlistValue::Array() }, { "text", "Hi" } });
    // The job's quantity is asked of no one, though the station asks for
    // the quantity of the prints the operator makes.
    tPrintingPrefs* printing = getMyPrintingPrefs();
    const SInt16 savedDialog = printing->showQuantityDialog;
    printing->showQuantityDialog = 1;
    // A dialog that did appear would be canceled and recorded, so the test would not hang and the
    // empty list checked below proves that none was posed.
    vorltest::ModalResponderScope modals(MakeOSType("canc"));

    const QString mark = Post(mullox, job);
    const bool answered = WaitForReplies(mullox, mark, 2);
    // Restored before the ASSERT, which leaves the test at once when it fails.
    printing->showQuantityDialog = savedDialog;
    ASSERT_TRUE(answered) << ::testing::PrintToString(Statuses(mullox, mark));
    EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    EXPECT_TRUE(modals.Posed().empty());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path.toStdString(), "/a%20b.jpg");
    const std::string file = DayFolder() + "/a b.jpg";
    EXPECT_FALSE(std::filesystem::exists(file)) << "deleted after the print";
    EXPECT_TRUE(myLastDownloadedFilePath.isEmpty());
    // The job's "text" has arrived in predefined string 11.
    EXPECT_EQ(getPredefinedString(11).ToUtf8(), "Hi");

    const std::vector<PrintedJob> jobs = TakePrinted();
    ASSERT_EQ(jobs.size(), 1u);
    const vorltest::JobFileContents& read = jobs[0].job;
    EXPECT_EQ(read.printerType, kSonyUPDR150PrinterType);
    EXPECT_EQ(read.canvasName, "5x7");
    EXPECT_EQ(read.packageName, "Portrait");
    EXPECT_EQ(read.printQuantity, 2);
    EXPECT_EQ(read.groupCode, "G7");
    // The picture is the downloaded image, kept in the spooler.
    ASSERT_EQ(read.imagePlaces.size(), 1u);
    // Compared byte for byte: the picture must be kept as it was downloaded, not encoded again.
    EXPECT_EQ(jobs[0].picture, image);

    // The layouts got the job without its image lists; the buffer is reset.
    PlistValue archived = Replies(mullox, mark)[1];
    // The last reply is the job plus its status. Without the status it is what was archived for
    // the layouts, including the test's own mark.
    archived.remove("status");
    PlistValue original = archived.value("originalxmljob");
    EXPECT_FALSE(original.contains("allimages"));
    EXPECT_FALSE(archived.contains("allimages"));
    // Archives the expected job the same way, so that the bytes can be compared directly.
    const QByteArray expected = ArchivedDataWithRootObject(ArchivedObjectFromPlistValue(archived, true));
    ASSERT_FALSE(expected.isEmpty());
    const QByteArray written = jobs[0].DictionaryBuffer();
    ASSERT_EQ(written.size(), int(kWebPrintJobBufferBytes));
    EXPECT_EQ(written.left(expected.size()), expected);
    // The archive is shorter than the buffer and the rest has to be zero: the count of zero bytes
    // behind it must equal the number of bytes left. Leftovers of an earlier job would break this.
    EXPECT_EQ(written.mid(expected.size()).count('\0'), written.size() - expected.size());
    // Filled with 'x' first, so the zeros counted below can only come from the handler. A call
    // that wrote nothing would fail the test.
    QByteArray after(int(kWebPrintJobBufferBytes), 'x');
    handler.GetCurrentDictionaryBuffer(after.data(), kWebPrintJobBufferBytes);
    EXPECT_EQ(after.count('\0'), after.size());
}

// The application quits while a download runs: the finished download hands
// its job to nothing, and nothing is printed.
TEST_F(WebPrintJobs, DownloadThatEndsAfterQuittingHandsItsJobToNothing)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    ASSERT_TRUE(mullox.OwnsName());
    LocalHttpServer server;
    // The delay of 1500 ms keeps the download running long enough to close the hand-off in the
    // middle of it.
    server.Answer("/q.jpg", { 200, { { "Content-Type", "image/jpeg" } }, Jpeg(30, 20), 1500, false });
    StorePackage("Portrait", "PQ");
    const PlistValue job = Dict({ { "printcode", "PQ" }, { "quantity", "1" },
                                  { "imageurl", PlistValue(server.BaseURL() + "/q.jpg") },
                                  { "originalxmljob", Dict({ { "imagepath", "q.jpg" } }) } });

    const QString mark = Post(mullox, job);
    // Waits for the flag and for the request, so that the download is truly under way and not just
    // about to start when the hand-off is closed.
    ASSERT_TRUE(PumpUntil([&] { return gRunningInThread && !server.Requests().empty(); }, 30000));
    CloseWebPrintJobHandOff();
    ASSERT_TRUE(PumpUntil([] { return !gRunningInThread; }, 30000));
    // One more turn of the event loop, so that a job queued for the main thread as the download
    // ended would run now and be seen by the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(TakePrinted().empty());
    EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received" }));

    // The next job is handed over again.
    const QString next = Post(mullox, job);
    // The same job under a new mark. It prints because the first attempt never counted as printed;
    // otherwise the answer would be "Job already processed by Vorl-X".
    ASSERT_TRUE(WaitForReplies(mullox, next, 2)) << ::testing::PrintToString(Statuses(mullox, next));
    EXPECT_EQ(Statuses(mullox, next), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    EXPECT_EQ(TakePrinted().size(), 1u);
}

// A print that fails as it fails at the station: the spooler's folder is
// gone (nothing can be written), or the template of the package's item
// cannot be read (the item does not print). The job is answered with the
// error, its file still goes, and it is not taken as printed: offered again
// once the fault is mended, it prints.
TEST_F(WebPrintJobs, PrintThatFailsIsAnsweredWithAnErrorAndTheFileStillGoes)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    ASSERT_TRUE(mullox.OwnsName());
    LocalHttpServer server;
    server.Answer("/f.jpg", { 200, { { "Content-Type", "image/jpeg" } }, Jpeg(30, 20), 0, false });
    StorePackage("Portrait", "PF");
    const std::string unreadable = TemplatesFolder() + "/Broken";
    // A single byte is no template, so the file exists but cannot be read as one. The stream is a
    // temporary and is closed at the end of this statement.
    std::ofstream(unreadable).put('x');
    // Canvas 2, so that the broken template leaves the "Portrait" package on canvas 1 printable.
    StorePackage("Broken", "PB", true, false, 2);
    jobtest::LinkTemplate(getThePrinterCanvas(kSonyUPDR150PrinterType)[1], "Broken");

    struct Case {
        const char* what;
        const char* code;
        const char* package;
        // `fault` runs before the first post and `mend` before the job is offered again.
        std::function<void()> fault, mend;
    };
    const Case cases[] = {
        { "the spooler folder is gone", "PF", "Portrait", [&] { std::filesystem::remove_all(spooler->spooler); },
          [&] {
              // The old scope has to be gone before the new one is built. A plain assignment would
              // build the second while the first still exists and destroy the first afterwards, on
              // top of the new folders.
              spooler.reset();
              spooler = std::make_unique<jobtest::SpoolerFoldersScope>();
          } },
        { "the item's template cannot be read", "PB", "Broken", [] {},
          [&] { jobtest::WriteSheetTemplate(unreadable, 1); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlistValue job = Dict({ { "printcode", c.code }, { "quantity", "1" },
                                      { "imageurl", PlistValue(server.BaseURL() + "/f.jpg") },
                                      { "originalxmljob", Dict({ { "imagepath", "f.jpg" } }) } });
        c.fault();
        const QString mark = Post(mullox, job);
        ASSERT_TRUE(WaitForReplies(mullox, mark, 2)) << ::testing::PrintToString(Statuses(mullox, mark));
        EXPECT_EQ(Statuses(mullox, mark),
                  (std::vector<std::string> { "Job received", "Package could not be printed by Vorl-X" }));
        EXPECT_FALSE(std::filesystem::exists(DayFolder() + "/f.jpg"));
        EXPECT_TRUE(myLastDownloadedFilePath.isEmpty());
        // Mended before the jobs are counted, because in the first case the folders TakePrinted()
        // looks into do not exist until then.
        c.mend();
        EXPECT_TRUE(TakePrinted().empty());

        const QString again = Post(mullox, job);
        ASSERT_TRUE(WaitForReplies(mullox, again, 2)) << ::testing::PrintToString(Statuses(mullox, again));
        EXPECT_EQ(Statuses(mullox, again), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
        const std::vector<PrintedJob> jobs = TakePrinted();
        ASSERT_EQ(jobs.size(), 1u);
        // The package name shows that the repeated job took the package of its own code, "PF" or
        // "PB".
        EXPECT_EQ(jobs[0].job.packageName, c.package);
    }
}

// Each case has one fault and must give exactly two replies: the receipt, then the reason. Faults
// of the image or its address come back under "error", the oversized job data as a status. No case
// may leave a job in the spooler or a file in the day folder.
TEST_F(WebPrintJobs, FaultyJobsAreAnsweredWithTheirErrorAndNothingIsPrinted)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    LocalHttpServer server;
    server.Answer("/ok.jpg", { 200, {}, Jpeg(30, 20), 0, false });
    // 5000 bytes against the limit of 4000 set below, so this body is refused for its size. The
    // small picture of ok.jpg has to stay under that limit.
    server.Answer("/big.jpg", { 200, {}, QByteArray(5000, 'b'), 0, false });
    server.Answer("/missing.jpg", { 404, {}, "not here", 0, false });
    StorePackage("Portrait", "P5");
    UserDefaults::standardUserDefaults().setObject(PlistValue::Integer(4000),
                                                   QString::fromLatin1(kWebPrintMaximumImageBytesSetting));
    // A port nothing listens on.
    int closedPort = 0;
    {
        // The server lives just for this block. Its port was a real one, but after the closing
        // brace nobody answers there, so the connection is refused.
        LocalHttpServer gone;
        closedPort = gone.Port();
    }
    // Files of earlier tests would otherwise be counted in the listing at the end.
    std::filesystem::remove_all(DayFolder());
    const PlistValue original = Dict({ { "imagepath", "x/ok.jpg" } });
    const PlistValue big = Dict({ { "imagepath", "x/big.jpg" } });
    // This job is sound apart from its size. Its image can be downloaded, but the archived job
    // with 40000 characters of text is too large to hand over, and the downloaded file still has
    // to go.
    QString tooLarge(40000, QLatin1Char('t'));

    struct Case {
        const char* what;
        PlistValue job;
        // As Statuses() shows it, so with "error " in front where the reply has an error.
        std::string answer;
        std::string fileLeft; // a file that must not be in the day folder afterwards
    };
    // No case sends a quantity, which is allowed and is not the fault tested. The file name is the
    // last part of "imagepath": "x/ok.jpg" gives ok.jpg, while "x/.." would give the parent folder
    // and is refused like a missing path.
    const std::vector<Case> cases = {
        { "no imageurl", Dict({ { "printcode", "P5" }, { "originalxmljob", original } }), "error noImageURL", "" },
        { "no originalxmljob", Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/ok.jpg") } }),
          "error noImagePath", "" },
        { "404", Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/missing.jpg") },
                        { "originalxmljob", Dict({ { "imagepath", "x/missing.jpg" } }) } }),
          "error invalidImageURL", "missing.jpg" },
        { "refused", Dict({ { "printcode", "P5" },
                            { "imageurl", PlistValue(QStringLiteral("http://127.0.0.1:%1/ok.jpg").arg(closedPort)) },
                            { "originalxmljob", original } }),
          "error invalidImageURL", "ok.jpg" },
        { "file scheme", Dict({ { "printcode", "P5" }, { "imageurl", "file:///etc/passwd" },
                                { "originalxmljob", Dict({ { "imagepath", "x/passwd" } }) } }),
          "error invalidImageURL", "passwd" },
        { "above the size limit", Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/big.jpg") },
                                         { "originalxmljob", big } }),
          "error invalidImageURL", "big.jpg" },
        { "dot-dot name", Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/ok.jpg") },
                                 { "originalxmljob", Dict({ { "imagepath", "x/.." } }) } }),
          "error noImagePath", "" },
        { "job data too large", Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/ok.jpg") },
                                       { "originalxmljob", original }, { "note", PlistValue(tooLarge) } }),
          "Job data too large for Vorl-X", "ok.jpg" },
    };
    for (const Case& c : cases) {
        const QString mark = Post(mullox, c.job);
        ASSERT_TRUE(WaitForReplies(mullox, mark, 2)) << c.what;
        EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", c.answer })) << c.what;
        if (!c.fileLeft.empty())
            EXPECT_FALSE(std::filesystem::exists(DayFolder() + "/" + c.fileLeft)) << c.what;
    }
    EXPECT_TRUE(TakePrinted().empty());
    for (const vorltest::HttpRecord& request : server.Requests())
        EXPECT_NE(request.path.toStdString(), "/etc/passwd");
    // Nothing but the day folder's own files: no temporary left behind.
    std::vector<std::string> left;
    // The folder was removed above and need not have been made again, and listing a folder that
    // does not exist would throw.
    if (std::filesystem::exists(DayFolder()))
        for (const auto& entry : std::filesystem::directory_iterator(DayFolder()))
            left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

// One download at a time: the jobs of an order of three images that arrive
// while the first downloads wait their turn, and each is printed and
// answered, in the order they came.
TEST_F(WebPrintJobs, OneDownloadAtATimeAndTheJobsThatWaitAreEachPrintedAndAnswered)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    LocalHttpServer server;
    // Two seconds in which the other two jobs arrive. The widths 30, 31 and 32 make the three
    // pictures differ, and the quantities 1, 2 and 3 do the same for the jobs.
    server.Answer("/slow.jpg", { 200, {}, Jpeg(30, 20), 2000, false });
    server.Answer("/b.jpg", { 200, {}, Jpeg(31, 20), 0, false });
    server.Answer("/c.jpg", { 200, {}, Jpeg(32, 20), 0, false });
    server.Answer("/never.jpg", { 200, {}, {}, 0, true });
    StorePackage("Portrait", "P5");
    const auto job = [&](const char* name, const char* quantity) {
        return Dict({ { "printcode", "P5" }, { "quantity", quantity },
                      { "imageurl", PlistValue(server.BaseURL() + "/" + name) },
                      { "originalxmljob", Dict({ { "imagepath", PlistValue(QStringLiteral("x/") + name) } }) } });
    };
    const PlistValue slow = job("slow.jpg", "1");
    // Long enough for the slow answer to come through. The same setting is lowered to 1 further
    // down, where the time-out itself is tested.
    UserDefaults::standardUserDefaults().setObject(PlistValue::Integer(20), QString::fromLatin1(kWebPrintTimeoutSetting));

    const QString first = Post(mullox, slow);
    // Posting the others before this request has reached the server would not prove that they had
    // to wait.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() >= 1; }));
    EXPECT_TRUE(gRunningInThread);
    const QString second = Post(mullox, job("b.jpg", "2"));
    const QString third = Post(mullox, job("c.jpg", "3"));
    // The receipt of the third job comes while the first is still downloading, so a waiting job is
    // acknowledged at once and not when its turn comes.
    ASSERT_TRUE(PumpUntil([&] { return !Replies(mullox, third).empty(); }));
    EXPECT_EQ(server.Requests().size(), 1u) << "the others wait for the first";
    for (const QString& mark : { first, second, third }) {
        ASSERT_TRUE(WaitForReplies(mullox, mark, 2)) << ::testing::PrintToString(Statuses(mullox, mark));
        EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    }
    EXPECT_FALSE(gRunningInThread);
    const std::vector<PrintedJob> jobs = TakePrinted();
    // The jobs are sorted by the time they were written, so 1, 2, 3 means they were printed in the
    // order they were posted.
    EXPECT_EQ(Quantities(jobs), (std::vector<int> { 1, 2, 3 }));
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].picture, Jpeg(30, 20));
    EXPECT_EQ(jobs[1].picture, Jpeg(31, 20));
    EXPECT_EQ(jobs[2].picture, Jpeg(32, 20));
    EXPECT_EQ(server.Requests().size(), 3u);

    // A server that never answers ends with the time-out, and the next job
    // is taken again.
    UserDefaults::standardUserDefaults().setObject(PlistValue::Integer(1), QString::fromLatin1(kWebPrintTimeoutSetting));
    PlistValue never = slow;
    never.insert("imageurl", PlistValue(server.BaseURL() + "/never.jpg"));
    const QString hanging = Post(mullox, never);
    // Three requests were made above, so the fourth is the one that hangs.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() >= 4; }));
    EXPECT_TRUE(gRunningInThread);
    ASSERT_TRUE(WaitForReplies(mullox, hanging, 2));
    EXPECT_EQ(Statuses(mullox, hanging), (std::vector<std::string> { "Job received", "error invalidImageURL" }));
    EXPECT_FALSE(gRunningInThread);
}

// The quantity is a whole number from 1 to the station's 200 prints: any
// other is refused with its answer before anything is downloaded, and a
// printJob that is no job at all is answered too.
TEST_F(WebPrintJobs, AQuantityThatIsNoWholeNumberFromOneTo200IsRefused)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    LocalHttpServer server;
    server.Answer("/ok.jpg", { 200, {}, Jpeg(30, 20), 0, false });
    StorePackage("Portrait", "P5");
    struct Case {
        PlistValue quantity;
        // For an accepted quantity, the number the printed job must carry.
        int printed; // 0: refused
    };
    // 65537 is the telling one: cut to 16 bits it would become 1 and pass. 201 and 200 stand on
    // both sides of the upper limit, and "0" just below the lower one. Spaces around the number
    // are accepted, so " 7 " prints 7, and an integer counts as well as a text.
    const Case cases[] = {
        { PlistValue("70000"), 0 }, { PlistValue("65537"), 0 }, { PlistValue("-3"), 0 }, { PlistValue("two"), 0 },
        { PlistValue("0"), 0 },     { PlistValue("2.5"), 0 },   { PlistValue(""), 0 },   { PlistValue::Integer(201), 0 },
        { PlistValue("200"), 200 }, { PlistValue(" 7 "), 7 },   { PlistValue::Integer(3), 3 },
    };
    for (const Case& c : cases) {
        // The refusal quotes the quantity as it was sent, so the expected text needs it in the
        // same form; for the empty text two spaces stand in a row.
        const std::string shown = c.quantity.isString() ? c.quantity.toString().toStdString()
                                                        : std::to_string(c.quantity.toInteger());
        SCOPED_TRACE(shown);
        // Taken before the post: the accepted cases do download, so a refusal has to be measured
        // against the count at this point.
        const std::size_t requests = server.Requests().size();
        const PlistValue job = Dict({ { "printcode", "P5" }, { "quantity", c.quantity },
                                      { "imageurl", PlistValue(server.BaseURL() + "/ok.jpg") },
                                      { "originalxmljob", Dict({ { "imagepath", "x/ok.jpg" } }) } });
        const QString mark = Post(mullox, job);
        ASSERT_TRUE(WaitForReplies(mullox, mark, 2));
        if (c.printed == 0) {
            EXPECT_EQ(Statuses(mullox, mark),
                      (std::vector<std::string> { "Job received", "Quantity " + shown
                                                      + " refused by Vorl-X: a whole number from 1 to 200 is needed" }));
            EXPECT_TRUE(TakePrinted().empty());
            EXPECT_EQ(server.Requests().size(), requests) << "nothing downloaded";
        } else {
            EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
            // One job file that carries the quantity, not one file per print. The accepted cases
            // share their image but differ in quantity, so none is taken for a repeat of another.
            EXPECT_EQ(Quantities(TakePrinted()), std::vector<int> { c.printed });
        }
    }

    // A printJob that is no dictionary.
    PostInfo(mullox, Dict({ { "printJob", "garbage" } }));
    // The dictionary with the mark is missing here, so the answer is recognized by its name and
    // its full text.
    const auto refusals = [&] {
        std::size_t count = 0;
        for (const vorltest::ReceivedNotification& n : mullox.Notifications())
            if (n.name == QLatin1String(sVorlWebServerNotification)
                && n.userInfo.value("printJob").value("status").toString()
                    == QLatin1String("Job refused by Vorl-X: the printJob is no job dictionary"))
                ++count;
        return count;
    };
    ASSERT_TRUE(PumpUntil([&] { return refusals() == 1; }));
}

// A job offered again after it was printed and answered (the web server did
// not take the answer) is answered as printed already and not printed
// twice; the same image in another quantity is another job.
TEST_F(WebPrintJobs, AJobOfferedAgainAfterItPrintedIsNotPrintedTwice)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    LocalHttpServer server;
    server.Answer("/ok.jpg", { 200, {}, Jpeg(30, 20), 0, false });
    StorePackage("Portrait", "P5");
    // The jobs differ in the quantity alone; code, address, path and image code stay the same.
    const auto job = [&](const char* quantity) {
        return Dict({ { "printcode", "P5" }, { "quantity", quantity },
                      { "imageurl", PlistValue(server.BaseURL() + "/ok.jpg") },
                      { "originalxmljob", Dict({ { "imagepath", "orders/1187/ok.jpg" }, { "imgcode", "G7" } }) } });
    };
    const QString first = Post(mullox, job("2"));
    ASSERT_TRUE(WaitForReplies(mullox, first, 2));
    // Same content under a new mark, so it is the content that tells the repeat.
    const QString again = Post(mullox, job("2"));
    ASSERT_TRUE(WaitForReplies(mullox, again, 2));
    EXPECT_EQ(Statuses(mullox, again), (std::vector<std::string> { "Job received", "Job already processed by Vorl-X" }));
    const QString other = Post(mullox, job("3"));
    ASSERT_TRUE(WaitForReplies(mullox, other, 2));
    EXPECT_EQ(Statuses(mullox, other), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    EXPECT_EQ(Quantities(TakePrinted()), (std::vector<int> { 2, 3 }));
    // Two downloads for three posts: the repeat was answered without fetching its image again.
    EXPECT_EQ(server.Requests().size(), 2u);
}

// A flash-card package prints from the files listed in the job, so there is no image address and
// no server. Unlike a downloaded image, which is deleted after its print, these files belong to
// the sender and must still be there at the end.
TEST_F(WebPrintJobs, FlashCardPackagesPrintTheJobsOwnFilesAndNoSentPathIsDeleted)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    StorePackage("Flash", "F1", true, true);
    const std::string folder = vorltest::TestRoot() + "/Card";
    std::filesystem::create_directories(folder);
    // Each picture its own, to tell which one the job holds.
    const std::pair<const char*, QByteArray> pictures[]
        = { { "IMG_0001.JPG", Jpeg(30, 20) }, { "clip.MOV.jpg", Jpeg(32, 20) }, { "keep.jpg", Jpeg(34, 20) } };
    for (const auto& [name, jpeg] : pictures)
        vorltest::WriteFileBytes(folder + "/" + name, std::vector<unsigned char>(jpeg.begin(), jpeg.end()));
    PlistValue images = PlistValue::Array();
    images.append(PlistValue(QString::fromStdString(folder + "/IMG_0001.JPG")));
    // No file has this name. The folder holds "clip.MOV.jpg", and that is the picture expected in
    // the print for the movie.
    images.append(PlistValue(QString::fromStdString(folder + "/clip.MOV")));
    // A local path sent along with the job, named nowhere in the list. The test checks that this
    // file is left alone too.
    const PlistValue job = Dict({ { "printcode", "F1" }, { "quantity", PlistValue::Integer(1) }, { "allimages", images },
                                  { "imageLocalPath", PlistValue(QString::fromStdString(folder + "/keep.jpg")) } });

    const QString mark = Post(mullox, job);
    ASSERT_TRUE(WaitForReplies(mullox, mark, 2));
    EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    // Printed as the sitting's images are (no downloaded image), from the
    // last of the job's files on.
    const std::vector<PrintedJob> jobs = TakePrinted(false);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].job.packageName, "Flash");
    // Entry 1 is clip.MOV.jpg, which belongs to the second and last path in the job's list.
    EXPECT_EQ(jobs[0].picture, pictures[1].second);
    EXPECT_TRUE(std::filesystem::exists(folder + "/keep.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/IMG_0001.JPG"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/clip.MOV.jpg"));
}

// With the suffix switched on, "LS" is added to the print code of a wide image, so "P5" finds the
// package stored as "P5LS". Both packages exist, and the package name in the printed job shows
// which one was chosen.
TEST_F(WebPrintJobs, LandscapeImagesPrintTheLandscapePackage)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    LocalHttpServer server;
    server.Answer("/wide.jpg", { 200, {}, Jpeg(3000, 2000), 0, false });
    server.Answer("/tall.jpg", { 200, {}, Jpeg(2000, 3000), 0, false });
    StorePackage("Portrait", "P5");
    StorePackage("Landscape", "P5LS");
    getMyBarcodeAppPrefs()->appendLSSuffix = 1;

    // 3000 by 2000 pixels is wider than high, so the size of the picture is enough to make it
    // landscape.
    const PlistValue wide = Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/wide.jpg") },
                                   { "originalxmljob", Dict({ { "imagepath", "x/wide.jpg" } }) } });
    const QString first = Post(mullox, wide);
    ASSERT_TRUE(WaitForReplies(mullox, first, 2));

    // Upright by its pixels, 2000 by 3000, and by its crop, 1000 by 1500. Orientation 6 means a
    // quarter turn, which swaps the sides: the crop becomes 1500 by 1000 and the job is landscape.
    const PlistValue tall = Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/tall.jpg") },
                                   { "originalxmljob", Dict({ { "imagepath", "x/tall.jpg" } }) },
                                   { "ticket", Dict({ { "crops", Dict({ { "ostrelcrop1", "{{0, 0}, {1000, 1500}}" } }) },
                                                      { "originalimageinfo",
                                                        Dict({ { "Orientation", PlistValue::Integer(6) } }) } }) } });
    const QString second = Post(mullox, tall);
    ASSERT_TRUE(WaitForReplies(mullox, second, 2));
    const std::vector<PrintedJob> jobs = TakePrinted();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].job.packageName, "Landscape");
    EXPECT_EQ(jobs[1].job.packageName, "Landscape");

    PlistValue unknown = wide;
    // The answer below names Q9LS, so the suffix is added before the package is looked up, and
    // there is no fallback to the plain code.
    unknown.insert("printcode", PlistValue("Q9"));
    const QString third = Post(mullox, unknown);
    ASSERT_TRUE(WaitForReplies(mullox, third, 2));
    EXPECT_EQ(Statuses(mullox, third),
              (std::vector<std::string> { "Job received", "No Package Defined for Printcode Q9LS" }));
    // A missing package is treated unlike a failed print: there the downloaded file is deleted,
    // here it stays.
    EXPECT_TRUE(std::filesystem::exists(DayFolder() + "/wide.jpg")) << "left for the operator";
}

// The list comes back under another key with its entries in the same order. An entry whose code
// has a package gains that package's name and keeps its other values; one with an unknown code is
// returned unchanged and not dropped.
TEST_F(WebPrintJobs, PrintCodeListIsAnsweredWithThePackageNames)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    StorePackage("Portrait Pack", "P5");
    PlistValue list = PlistValue::Array();
    list.append(Dict({ { "code", "P5" }, { "price", "9" } }));
    list.append(Dict({ { "code", "nope" } }));
    // The number of notifications so far, so that the search below starts with those that arrive
    // after the post.
    const std::size_t before = mullox.Notifications().size();
    PostInfo(mullox, Dict({ { "updatelistprintcodes", list } }));

    // Null until the answer is found, which is also what ends the wait.
    PlistValue answer;
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& n : mullox.NotificationsOfThisProcess(before))
            if (n.userInfo.contains("updateDlistprintcodes"))
                answer = n.userInfo.value("updateDlistprintcodes");
        return !answer.isNull();
    }));
    ASSERT_EQ(answer.count(), 2u);
    EXPECT_EQ(answer.at(0), Dict({ { "code", "P5" }, { "price", "9" }, { "vorlPkgName", "Portrait Pack" } }));
    EXPECT_EQ(answer.at(1), Dict({ { "code", "nope" } }));
}

// The same job is posted twice by the print station, first with the preview window open and then
// with it closed. The second post shows that the silence after the first was due to the window and
// not to a job that could not be received.
TEST_F(WebPrintJobs, PrintStationJobsAreIgnoredWhileThePreviewWindowIsOpen)
{
    CompanionPeer station("Vorl-PrintStation.app");
    ASSERT_TRUE(station.OwnsName());
    StorePackage("Flash", "F1", true, true);
    const PlistValue job = Dict({ { "printcode", "F1" } });

    TWindow* preview = NewTemplateWindow(kPreviewWindowViewID, nullptr);
    ASSERT_NE(preview, nullptr);
    preview->Open();
    const QString ignored = Post(station, job, "Vorl-PrintStation.app");
    // The condition is never true, so this runs the event loop for the full 500 ms. Silence cannot
    // be waited for in any other way; a reply would have had this time to arrive.
    PumpUntil([] { return false; }, 500);
    EXPECT_TRUE(Replies(station, ignored).empty());
    EXPECT_FALSE(gRunningInThread);
    preview->Close();

    const QString taken = Post(station, job, "Vorl-PrintStation.app");
    // Just the receipt is awaited, as it is enough to show that the job was taken; the job names
    // no files, and how it ends is not tested here.
    ASSERT_TRUE(WaitForReplies(station, taken, 1));
    EXPECT_EQ(Statuses(station, taken).front(), "Job received");
}
