// Print jobs of the print web server, posted by a test peer on the session
// bus: the image downloaded from a local web server into the day's folder,
// the package printed, the replies, the faults refused, one download at a
// time, flash-card packages and the print-code list.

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
#include "print/TGeneralPrintHandler.h"
#include "print/jobs/JobWriterState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TAllFilesHandler.h"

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

#include <cstring>
#include <filesystem>
#include <fstream>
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

// What the print request carried when it ran.
struct PrintSeen {
    short kind { -1 }, package { 0 }, quantity { 0 }, imageNumber { 0 };
    bool quantityAsked { false };
    std::string groupCode;
    QString lastDownloaded;
    bool fileThere { false };
    QByteArray dictionaryBuffer;
};

class WebPrintJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseUniqueBusNames();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        fSavedHooks = siblingMessageHooks();
        fSavedHandler = getCurrentInputHandler();
        fSavedPrefs = *getMyBarcodeAppPrefs();
        fSavedTemplates = gTemplateFSSpec;
        fSavedApp = { appvRefNum, appDirID };
        setCurrentInputHandler(&handler);
        getMyBarcodeAppPrefs()->doNotAcceptNotifications = 0;
        getMyBarcodeAppPrefs()->appendLSSuffix = 0;

        // The application folder, and a templates folder whose template
        // "Here" the packages' items name.
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        ASSERT_EQ(DirIDOfPath(GetApplicationFolderPath(), &vRefNum, &dirID), noErr);
        appvRefNum = vRefNum;
        appDirID = dirID;
        const std::string templates = vorltest::TestRoot() + "/TEMPLATES FOLDER";
        std::filesystem::create_directories(templates);
        std::ofstream(templates + "/Here").put('x');
        ASSERT_EQ(DirIDOfPath(templates, &vRefNum, &dirID), noErr);
        gTemplateFSSpec = FSSpec { vRefNum, dirID, { 0 } };
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(kSonyUPDR150PrinterType);
        initializeCanvasStruct(&table[0]);
        table[0].useCanvas = 1;
        table[0].templateInfo.templateFile.name[0] = 4;
        std::memcpy(table[0].templateInfo.templateFile.name + 1, "Here", 4);

        ConnectMessaging();
        SetWebPrintJobPrinter([this](TGeneralPrintHandler& request) {
            PrintSeen seen;
            seen.kind = request.WhatIsBeingPrinted();
            seen.package = request.GetPackageToPrint();
            seen.quantity = request.getMyPackageQty();
            seen.imageNumber = request.GetImageNumberToPrint2();
            seen.quantityAsked = request.IsQuantityAsked();
            seen.groupCode = handler.GetGroupCode().ToUtf8();
            seen.lastDownloaded = myLastDownloadedFilePath;
            seen.fileThere = !myLastDownloadedFilePath.isEmpty() && QFileInfo::exists(myLastDownloadedFilePath);
            seen.dictionaryBuffer = QByteArray(int(kWebPrintJobBufferBytes), '\0');
            handler.GetCurrentDictionaryBuffer(seen.dictionaryBuffer.data(), kWebPrintJobBufferBytes);
            printed.push_back(seen);
            return printResult;
        });
        VorlNSNotificationCenter* listening = gVorlNotificationCenter;
        if (!listening) {
            center = std::make_unique<VorlNSNotificationCenter>();
            listening = center.get();
        }
        if (!listening->IsSetUp())
            listening->setup();
        ASSERT_TRUE(listening->IsSetUp());
    }
    void TearDown() override
    {
        // No download outlives the test.
        PumpUntil([] { return !gRunningInThread; }, 30000);
        center.reset();
        SetWebPrintJobPrinter(nullptr);
        siblingMessageHooks() = fSavedHooks;
        setCurrentInputHandler(fSavedHandler);
        *getMyBarcodeAppPrefs() = fSavedPrefs;
        gTemplateFSSpec = fSavedTemplates;
        appvRefNum = fSavedApp.first;
        appDirID = fSavedApp.second;
    }

    // A package of one item of the test's template, or of none.
    short StorePackage(const std::string& name, const std::string& code, bool withItem = true, bool flashCard = false)
    {
        tPrintPackage package {};
        package.packageName[0] = UInt8(name.size());
        std::memcpy(package.packageName + 1, name.data(), name.size());
        package.numOfItems = withItem ? 1 : 0;
        package.items[0] = { kSonyUPDR150PrinterType, 1, 1, {} };
        package.copies = 1;
        package.flashCardAll = flashCard ? 1 : 0;
        package.pluCode[0] = UInt8(code.size());
        std::memcpy(package.pluCode + 1, code.data(), code.size());
        const short number = short(GetNumberOfPackages() + 1);
        EXPECT_TRUE(writePackage(&package, number, true));
        return number;
    }

    std::string DayFolder() const
    {
        return GetApplicationFolderPath() + "/VorlPrintStationFolder/" + getCurrentDateString(0).ToUtf8();
    }

    // `peer` posts the job; each job carries a mark of its own, by which its
    // replies are told from any other's.
    QString Post(CompanionPeer& peer, PlistValue job, const char* senderApp = "Vorl-Mullox.app")
    {
        const QString mark = QStringLiteral("job-%1-%2").arg(::getpid()).arg(++fJobs);
        job.insert("testMark", PlistValue(mark));
        PlistValue info = Dict({ { "printJob", job } });
        info.insert("senderApp", PlistValue(senderApp));
        EXPECT_TRUE(peer.Post(sVorlXNotification, mark, info));
        return mark;
    }
    void PostInfo(CompanionPeer& peer, PlistValue info)
    {
        info.insert("senderApp", PlistValue("Vorl-Mullox.app"));
        EXPECT_TRUE(peer.Post(sVorlXNotification, QStringLiteral("list-%1").arg(::getpid()), info));
    }

    // The replies to the job marked `mark`, in order.
    static std::vector<PlistValue> Replies(const CompanionPeer& peer, const QString& mark)
    {
        std::vector<PlistValue> replies;
        for (const vorltest::ReceivedNotification& n : peer.Notifications()) {
            const PlistValue& job = n.userInfo.value("printJob");
            if (n.name == QLatin1String(sVorlWebServerNotification) && job.value("testMark").toString() == mark)
                replies.push_back(job);
        }
        return replies;
    }
    static std::vector<std::string> Statuses(const CompanionPeer& peer, const QString& mark)
    {
        std::vector<std::string> statuses;
        for (const PlistValue& reply : Replies(peer, mark))
            statuses.push_back(reply.contains("error") ? "error " + reply.value("error").toString().toStdString()
                                                       : reply.value("status").toString().toStdString());
        return statuses;
    }
    // Waits for the job's `count`-th reply and for its download to end.
    static bool WaitForReplies(const CompanionPeer& peer, const QString& mark, std::size_t count)
    {
        return PumpUntil([&] { return Replies(peer, mark).size() >= count && !gRunningInThread; }, 30000);
    }

    TAllFilesHandler handler;
    std::vector<PrintSeen> printed;
    short printResult { 0 }; // what the print answers
    std::unique_ptr<VorlNSNotificationCenter> center;

private:
    SiblingMessageHooks fSavedHooks;
    TVORLFileHandler* fSavedHandler { nullptr };
    tBarcodeAppPrefs fSavedPrefs {};
    FSSpec fSavedTemplates {};
    std::pair<short, long> fSavedApp;
    int fJobs { 0 };
};

} // namespace

TEST_F(WebPrintJobs, JobIsDownloadedPrintedAsItsPackageAndAnswered)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    ASSERT_TRUE(mullox.OwnsName());
    LocalHttpServer server;
    server.Answer("/a%20b.jpg", { 200, { { "Content-Type", "image/jpeg" } }, Jpeg(30, 20), 0, false });
    const short package = StorePackage("Portrait", "P5");
    const PlistValue job = Dict({ { "printcode", "P5" }, { "quantity", "2" },
                                  { "imageurl", PlistValue(server.BaseURL() + "/a b.jpg") },
                                  { "originalxmljob", Dict({ { "imagepath", "x/a b.jpg" }, { "imgcode", "G7" },
                                                             { "allimages", PlistValue::Array() } }) },
                                  { "allimages", PlistValue::Array() }, { "text", "Hi" } });

    const QString mark = Post(mullox, job);
    ASSERT_TRUE(WaitForReplies(mullox, mark, 2)) << ::testing::PrintToString(Statuses(mullox, mark));
    EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path.toStdString(), "/a%20b.jpg");

    ASSERT_EQ(printed.size(), 1u);
    const PrintSeen& seen = printed[0];
    EXPECT_EQ(seen.kind, cPrint_PackageDirect);
    EXPECT_EQ(seen.package, package);
    EXPECT_EQ(seen.quantity, 2);
    EXPECT_TRUE(seen.quantityAsked);
    EXPECT_EQ(seen.imageNumber, 1);
    EXPECT_EQ(seen.groupCode, "G7");
    const std::string file = DayFolder() + "/a b.jpg";
    EXPECT_EQ(seen.lastDownloaded.toStdString(), file);
    EXPECT_TRUE(seen.fileThere);
    EXPECT_FALSE(std::filesystem::exists(file)) << "deleted after the print";
    EXPECT_TRUE(myLastDownloadedFilePath.isEmpty());
    EXPECT_EQ(getPredefinedString(11).ToUtf8(), "Hi");

    // The layouts got the job without its image lists; the buffer is reset.
    PlistValue archived = Replies(mullox, mark)[1];
    archived.remove("status");
    PlistValue original = archived.value("originalxmljob");
    EXPECT_FALSE(original.contains("allimages"));
    EXPECT_FALSE(archived.contains("allimages"));
    const QByteArray expected = ArchivedDataWithRootObject(ArchivedObjectFromPlistValue(archived, true));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(seen.dictionaryBuffer.left(expected.size()), expected);
    EXPECT_EQ(seen.dictionaryBuffer.mid(expected.size()).count('\0'), seen.dictionaryBuffer.size() - expected.size());
    QByteArray after(int(kWebPrintJobBufferBytes), 'x');
    handler.GetCurrentDictionaryBuffer(after.data(), kWebPrintJobBufferBytes);
    EXPECT_EQ(after.count('\0'), after.size());
}

// The print itself: the package's item becomes a job in the spooler's jobs
// folder, of the downloaded image, with the job's group code.
TEST_F(WebPrintJobs, JobPrintsItsPackageIntoTheSpoolerFolder)
{
    SetWebPrintJobPrinter(nullptr);
    jobtest::SpoolerFoldersScope spooler;
    jobtest::WriteSheetTemplate(vorltest::TestRoot() + "/TEMPLATES FOLDER/Here", 1);
    tNewCanvasSizesVersion14& canvas = getThePrinterCanvas(kSonyUPDR150PrinterType)[0];
    CopyCanvasString(canvas.name, CStr255_AC("5x7"));
    canvas.templateInfo.dpi = 300;
    canvas.templateInfo.templateMode1 = 1;

    CompanionPeer mullox("Vorl-Mullox.app");
    ASSERT_TRUE(mullox.OwnsName());
    LocalHttpServer server;
    const QByteArray image = Jpeg(30, 20);
    server.Answer("/a%20b.jpg", { 200, { { "Content-Type", "image/jpeg" } }, image, 0, false });
    StorePackage("Portrait", "P5");
    const PlistValue job = Dict({ { "printcode", "P5" }, { "quantity", "2" },
                                  { "imageurl", PlistValue(server.BaseURL() + "/a b.jpg") },
                                  { "originalxmljob", Dict({ { "imagepath", "x/a b.jpg" }, { "imgcode", "G7" } }) } });

    const QString mark = Post(mullox, job);
    ASSERT_TRUE(WaitForReplies(mullox, mark, 2)) << ::testing::PrintToString(Statuses(mullox, mark));
    EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    EXPECT_FALSE(std::filesystem::exists(DayFolder() + "/a b.jpg")) << "deleted after the print";

    const std::vector<std::string> names = jobtest::Names(spooler.jobs);
    ASSERT_EQ(names.size(), 1u) << ::testing::PrintToString(names);
    vorltest::JobExpectation expect { kSonyUPDR150PrinterType, true, false };
    expect.specialOneUp = true;
    const vorltest::JobFileContents read = vorltest::ReadJobFile(spooler.jobs + "/" + names[0], expect);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.printerType, kSonyUPDR150PrinterType);
    EXPECT_EQ(read.canvasName, "5x7");
    EXPECT_EQ(read.printQuantity, 2);
    EXPECT_EQ(read.groupCode, "G7");
    EXPECT_EQ(read.packageName, "Portrait");
    ASSERT_EQ(read.imagePlaces.size(), 1u);
    // The image the job names is the downloaded one, kept in the spooler.
    const std::vector<std::string> kept = jobtest::Names(spooler.images);
    ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
    EXPECT_EQ(read.imagePlaces[0].fileName, kept[0]);
    std::ifstream in(spooler.images + "/" + kept[0], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(QByteArray::fromStdString(bytes), image);
}

// The application quits while a download runs: the finished download hands
// its job to nothing, and nothing is printed.
TEST_F(WebPrintJobs, DownloadThatEndsAfterQuittingHandsItsJobToNothing)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    ASSERT_TRUE(mullox.OwnsName());
    LocalHttpServer server;
    server.Answer("/q.jpg", { 200, { { "Content-Type", "image/jpeg" } }, Jpeg(30, 20), 1500, false });
    StorePackage("Portrait", "PQ");
    const PlistValue job = Dict({ { "printcode", "PQ" }, { "quantity", "1" },
                                  { "imageurl", PlistValue(server.BaseURL() + "/q.jpg") },
                                  { "originalxmljob", Dict({ { "imagepath", "q.jpg" } }) } });

    const QString mark = Post(mullox, job);
    ASSERT_TRUE(PumpUntil([&] { return gRunningInThread && !server.Requests().empty(); }, 30000));
    CloseWebPrintJobHandOff();
    ASSERT_TRUE(PumpUntil([] { return !gRunningInThread; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received" }));

    // The next job is handed over again.
    const QString next = Post(mullox, job);
    ASSERT_TRUE(WaitForReplies(mullox, next, 2)) << ::testing::PrintToString(Statuses(mullox, next));
    EXPECT_EQ(Statuses(mullox, next), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    EXPECT_EQ(printed.size(), 1u);
}

TEST_F(WebPrintJobs, PrintThatFailsIsAnsweredWithAnErrorAndTheFileStillGoes)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    ASSERT_TRUE(mullox.OwnsName());
    LocalHttpServer server;
    server.Answer("/f.jpg", { 200, { { "Content-Type", "image/jpeg" } }, Jpeg(30, 20), 0, false });
    StorePackage("Portrait", "PF");
    const PlistValue job = Dict({ { "printcode", "PF" }, { "quantity", "1" },
                                  { "imageurl", PlistValue(server.BaseURL() + "/f.jpg") },
                                  { "originalxmljob", Dict({ { "imagepath", "f.jpg" } }) } });
    // The request refused, and an item that did not print.
    for (const short result : { short(-1), short(102) }) {
        SCOPED_TRACE(result);
        printResult = result;
        printed.clear();
        const QString mark = Post(mullox, job);
        ASSERT_TRUE(WaitForReplies(mullox, mark, 2)) << ::testing::PrintToString(Statuses(mullox, mark));
        EXPECT_EQ(Statuses(mullox, mark),
                  (std::vector<std::string> { "Job received", "Package could not be printed by Vorl-X" }));
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(DayFolder() + "/f.jpg"));
        EXPECT_TRUE(myLastDownloadedFilePath.isEmpty());
    }
}

TEST_F(WebPrintJobs, FaultyJobsAreAnsweredWithTheirErrorAndNothingIsPrinted)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    LocalHttpServer server;
    server.Answer("/ok.jpg", { 200, {}, Jpeg(30, 20), 0, false });
    server.Answer("/big.jpg", { 200, {}, QByteArray(5000, 'b'), 0, false });
    server.Answer("/missing.jpg", { 404, {}, "not here", 0, false });
    StorePackage("Portrait", "P5");
    UserDefaults::standardUserDefaults().setObject(PlistValue::Integer(4000),
                                                   QString::fromLatin1(kWebPrintMaximumImageBytesSetting));
    // A port nothing listens on.
    int closedPort = 0;
    {
        LocalHttpServer gone;
        closedPort = gone.Port();
    }
    std::filesystem::remove_all(DayFolder());
    const PlistValue original = Dict({ { "imagepath", "x/ok.jpg" } });
    const PlistValue big = Dict({ { "imagepath", "x/big.jpg" } });
    QString tooLarge(40000, QLatin1Char('t'));

    struct Case {
        const char* what;
        PlistValue job;
        std::string answer;
        std::string fileLeft; // a file that must not be in the day folder afterwards
    };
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
    EXPECT_TRUE(printed.empty());
    for (const vorltest::HttpRecord& request : server.Requests())
        EXPECT_NE(request.path.toStdString(), "/etc/passwd");
    // Nothing but the day folder's own files: no temporary left behind.
    std::vector<std::string> left;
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
    UserDefaults::standardUserDefaults().setObject(PlistValue::Integer(20), QString::fromLatin1(kWebPrintTimeoutSetting));

    const QString first = Post(mullox, slow);
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() >= 1; }));
    EXPECT_TRUE(gRunningInThread);
    const QString second = Post(mullox, job("b.jpg", "2"));
    const QString third = Post(mullox, job("c.jpg", "3"));
    ASSERT_TRUE(PumpUntil([&] { return !Replies(mullox, third).empty(); }));
    EXPECT_EQ(server.Requests().size(), 1u) << "the others wait for the first";
    for (const QString& mark : { first, second, third }) {
        ASSERT_TRUE(WaitForReplies(mullox, mark, 2)) << ::testing::PrintToString(Statuses(mullox, mark));
        EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    }
    EXPECT_FALSE(gRunningInThread);
    ASSERT_EQ(printed.size(), 3u);
    for (std::size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(printed[i].quantity, short(i + 1));
    EXPECT_EQ(server.Requests().size(), 3u);

    // A server that never answers ends with the time-out, and the next job
    // is taken again.
    UserDefaults::standardUserDefaults().setObject(PlistValue::Integer(1), QString::fromLatin1(kWebPrintTimeoutSetting));
    PlistValue never = slow;
    never.insert("imageurl", PlistValue(server.BaseURL() + "/never.jpg"));
    const QString hanging = Post(mullox, never);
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
        short printed; // 0: refused
    };
    const Case cases[] = {
        { PlistValue("70000"), 0 }, { PlistValue("65537"), 0 }, { PlistValue("-3"), 0 }, { PlistValue("two"), 0 },
        { PlistValue("0"), 0 },     { PlistValue("2.5"), 0 },   { PlistValue(""), 0 },   { PlistValue::Integer(201), 0 },
        { PlistValue("200"), 200 }, { PlistValue(" 7 "), 7 },   { PlistValue::Integer(3), 3 },
    };
    for (const Case& c : cases) {
        const std::string shown = c.quantity.isString() ? c.quantity.toString().toStdString()
                                                        : std::to_string(c.quantity.toInteger());
        SCOPED_TRACE(shown);
        printed.clear();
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
            EXPECT_TRUE(printed.empty());
            EXPECT_EQ(server.Requests().size(), requests) << "nothing downloaded";
        } else {
            EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
            ASSERT_EQ(printed.size(), 1u);
            EXPECT_EQ(printed[0].quantity, c.printed);
        }
    }

    // A printJob that is no dictionary.
    PostInfo(mullox, Dict({ { "printJob", "garbage" } }));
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
    const auto job = [&](const char* quantity) {
        return Dict({ { "printcode", "P5" }, { "quantity", quantity },
                      { "imageurl", PlistValue(server.BaseURL() + "/ok.jpg") },
                      { "originalxmljob", Dict({ { "imagepath", "orders/1187/ok.jpg" }, { "imgcode", "G7" } }) } });
    };
    const QString first = Post(mullox, job("2"));
    ASSERT_TRUE(WaitForReplies(mullox, first, 2));
    const QString again = Post(mullox, job("2"));
    ASSERT_TRUE(WaitForReplies(mullox, again, 2));
    EXPECT_EQ(Statuses(mullox, again), (std::vector<std::string> { "Job received", "Job already processed by Vorl-X" }));
    const QString other = Post(mullox, job("3"));
    ASSERT_TRUE(WaitForReplies(mullox, other, 2));
    EXPECT_EQ(Statuses(mullox, other), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].quantity, 2);
    EXPECT_EQ(printed[1].quantity, 3);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(WebPrintJobs, FlashCardPackagesPrintTheJobsOwnFilesAndNoSentPathIsDeleted)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    const short package = StorePackage("Flash", "F1", true, true);
    const std::string folder = vorltest::TestRoot() + "/Card";
    std::filesystem::create_directories(folder);
    const QByteArray jpeg = Jpeg(30, 20);
    for (const char* name : { "IMG_0001.JPG", "clip.MOV.jpg", "keep.jpg" })
        vorltest::WriteFileBytes(folder + "/" + name, std::vector<unsigned char>(jpeg.begin(), jpeg.end()));
    PlistValue images = PlistValue::Array();
    images.append(PlistValue(QString::fromStdString(folder + "/IMG_0001.JPG")));
    images.append(PlistValue(QString::fromStdString(folder + "/clip.MOV")));
    const PlistValue job = Dict({ { "printcode", "F1" }, { "quantity", PlistValue::Integer(1) }, { "allimages", images },
                                  { "imageLocalPath", PlistValue(QString::fromStdString(folder + "/keep.jpg")) } });

    const QString mark = Post(mullox, job);
    ASSERT_TRUE(WaitForReplies(mullox, mark, 2));
    EXPECT_EQ(Statuses(mullox, mark), (std::vector<std::string> { "Job received", "Job processed by Vorl-X" }));
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].package, package);
    EXPECT_EQ(printed[0].imageNumber, 2);
    EXPECT_TRUE(printed[0].lastDownloaded.isEmpty());
    EXPECT_TRUE(std::filesystem::exists(folder + "/keep.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/IMG_0001.JPG"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/clip.MOV.jpg"));
}

TEST_F(WebPrintJobs, LandscapeImagesPrintTheLandscapePackage)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    LocalHttpServer server;
    server.Answer("/wide.jpg", { 200, {}, Jpeg(3000, 2000), 0, false });
    server.Answer("/tall.jpg", { 200, {}, Jpeg(2000, 3000), 0, false });
    StorePackage("Portrait", "P5");
    const short landscape = StorePackage("Landscape", "P5LS");
    getMyBarcodeAppPrefs()->appendLSSuffix = 1;

    const PlistValue wide = Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/wide.jpg") },
                                   { "originalxmljob", Dict({ { "imagepath", "x/wide.jpg" } }) } });
    const QString first = Post(mullox, wide);
    ASSERT_TRUE(WaitForReplies(mullox, first, 2));

    const PlistValue tall = Dict({ { "printcode", "P5" }, { "imageurl", PlistValue(server.BaseURL() + "/tall.jpg") },
                                   { "originalxmljob", Dict({ { "imagepath", "x/tall.jpg" } }) },
                                   { "ticket", Dict({ { "crops", Dict({ { "ostrelcrop1", "{{0, 0}, {1000, 1500}}" } }) },
                                                      { "originalimageinfo",
                                                        Dict({ { "Orientation", PlistValue::Integer(6) } }) } }) } });
    const QString second = Post(mullox, tall);
    ASSERT_TRUE(WaitForReplies(mullox, second, 2));
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].package, landscape);
    EXPECT_EQ(printed[1].package, landscape);

    PlistValue unknown = wide;
    unknown.insert("printcode", PlistValue("Q9"));
    const QString third = Post(mullox, unknown);
    ASSERT_TRUE(WaitForReplies(mullox, third, 2));
    EXPECT_EQ(Statuses(mullox, third),
              (std::vector<std::string> { "Job received", "No Package Defined for Printcode Q9LS" }));
    EXPECT_TRUE(std::filesystem::exists(DayFolder() + "/wide.jpg")) << "left for the operator";
}

TEST_F(WebPrintJobs, PrintCodeListIsAnsweredWithThePackageNames)
{
    CompanionPeer mullox("Vorl-Mullox.app");
    StorePackage("Portrait Pack", "P5");
    PlistValue list = PlistValue::Array();
    list.append(Dict({ { "code", "P5" }, { "price", "9" } }));
    list.append(Dict({ { "code", "nope" } }));
    const std::size_t before = mullox.Notifications().size();
    PostInfo(mullox, Dict({ { "updatelistprintcodes", list } }));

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
    PumpUntil([] { return false; }, 500);
    EXPECT_TRUE(Replies(station, ignored).empty());
    EXPECT_FALSE(gRunningInThread);
    preview->Close();

    const QString taken = Post(station, job, "Vorl-PrintStation.app");
    ASSERT_TRUE(WaitForReplies(station, taken, 1));
    EXPECT_EQ(Statuses(station, taken).front(), "Job received");
}
