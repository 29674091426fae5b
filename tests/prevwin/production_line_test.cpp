// The preview window as a station of a production line, against a local
// stub of the production and group-code services: paging up to the next
// customer or production job, paging down to send the picture to the server
// folder, a group code and a package print per marked image, the WEXO
// kiosk's customer, and what a package print and the window's set-up start.

#include "prevwin/PreviewWindowFixture.h"
#include "prevwin/KeyPageFixtures.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "app/TillCommands.h"
#include "chromakey/JunkMasks.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "net/InternetUploadPrefs.h"
#include "imaging/ThumbnailSize.h"
#include "layout/PredefinedStrings.h"
#include "net/brennixXmlParser.h"
#include "preview/PreviewNotifications.h"
#include "preview/TPackageButtonView.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "print/JobTestSupport.h"
#include "print/PackageWindows.h"
#include "prefs/PackageEntries.h"
#include "printers/SpoolerFolders.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/ImageListTestSupport.h"
#include "sittings/ImageProperties.h"
#include "support/CompanionPeer.h"
#include "support/FailingSync.h"
#include "support/LocalHttpServer.h"
#include "support/OperatorClicks.h"

#include "files/Folders.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "system/KeyedArchive.h"

#include <QDBusConnection>
#include <QUrlQuery>

#include <filesystem>
#include <map>
#include <set>

namespace prevwintest {
namespace {

using vorltest::HttpAnswer;
using vorltest::LocalHttpServer;

namespace fs = std::filesystem;

// Four-character codes, so 'ok  ' carries two trailing spaces to fill its four places. The same
// values serve as button identifiers when a test clicks and as queued answers in StationWindows.
const IDType kOK = MakeOSType("ok  ");
const IDType kReturn = MakeOSType("rtrn");
// The station number in this address has to agree with computerStation, which SetUp sets to 3; the
// waiting window in the station test names the same number.
const std::string kGetSitting = "/?fuseaction=vorl.getsitting&stationid=3";
const std::string kGetJob = "/?fuseaction=vorl.getproduction";

// Only the status and the body vary between replies. Failure cases pass a status such as 502 or
// 503 with an HTML body, while the content type stays text/xml.
HttpAnswer Reply(const std::string& body, int status = 200)
{
    return HttpAnswer { status, { { "Content-Type", "text/xml" } }, QByteArray::fromStdString(body), 0, false };
}

// `fields` goes in as it is, so a caller passes whole elements, for example
// "<bgloc>Beach/Sunset.jpg</bgloc>". An empty string gives a customer without a background. The
// fixed number 42 is what the tests later see as student "00042" and as sitting id 42.
std::string Sitting(const std::string& fields)
{
    return "<sitting><sittingid>42</sittingid><firstname>Eva</firstname><lastname>Lind</lastname>"
           "<email>eva@example.com</email>"
        + fields + "</sitting>";
}

// The operator clicks the button `id` of the posed window, which ends the pose.
IDType Click(TWindow* window, IDType id)
{
    std::string why;
    EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(id), &why)) << why;
    // The click on the real control has already decided how the window ends, so the responder
    // hands back a code that is none of the answers the tests queue.
    return MakeOSType("none");
}

// What the station's modal windows showed, answered from a queue ('ok  '
// when it runs out).
struct StationWindows {
    struct Shown {
        std::string title;
        std::map<std::string, std::string> texts;
    };
    std::vector<Shown> shown;
    std::vector<IDType> answers;
    // Index of the first unused answer. Assigning a new `answers` does not rewind it, so a test
    // that has already used up entries sets it back to 0 as well; otherwise the new queue would be
    // read from the middle or past its end. Windows answered while the queue is empty do not move
    // it.
    std::size_t next { 0 };

    void Install()
    {
        // The responder keeps a pointer to this object, so the object has to live as long as
        // windows can be posed. A test that needs its own responder for a while calls Install
        // again afterwards to get the recording one back.
        SetModalResponder([this](TWindow* window) {
            Shown s;
            s.title = window->GetTitle().ToUtf8();
            const std::pair<const char*, IDType> fields[] = { { "frst", MakeOSType("frst") },
                { "last", MakeOSType("last") }, { "e-ml", MakeOSType("e-ml") }, { "stat", MakeOSType("stat") } };
            // A field the window lacks leaves no entry, so the keys in `texts` also tell the
            // windows apart: the customer confirmation has "frst", "last" and "e-ml", and the
            // waiting window has "stat". The page-up test compares the whole map and would notice
            // an extra field.
            for (const auto& [id, identifier] : fields)
                if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(identifier))) {
                    CStr255_AC value;
                    text->GetText(value);
                    s.texts[id] = value.ToUtf8();
                }
            shown.push_back(s);
            return Click(window, next < answers.size() ? answers[next++] : kOK);
        });
    }
};

// The camera face's disconnected flag, which only the camera drivers set.
struct CameraAccess : TCameraHandler {
    // A derived struct may form a pointer to the protected member, but the pointer's type belongs
    // to TCameraHandler. It can therefore be applied to the fixture's real handler, as in
    // handler.*Disconnected(), although that is no CameraAccess.
    static bool TCameraHandler::*Disconnected() { return &CameraAccess::fCameraDisconnected; }
};

class RecordingApplication : public TApplication {
public:
    // The inherited command handling is not called, so a command is only noted and has no effect
    // on the test. Posted commands arrive here once the test calls RunPostedCommands.
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    std::vector<long> commands;
};

// The keyed archive of the customer buffer (zero-padded after its end).
ArchivedObject CustomerArchive(const TVORLFileHandler& handler)
{
    QByteArray bytes(int(kCustomerBufferSize), '\0');
    handler.GetCurrentCustomerBuffer(bytes.data(), std::size_t(bytes.size()));
    // Cutting all zeros at the end may also cut zeros that belong to the archive, so lengths from
    // the last non-zero byte up to eight more are tried in turn. An archive of 100 bytes that ends
    // in two zeros gives 98 here, fails at 98 and 99, and is read at 100. If no length works, the
    // result is an empty archive, which callers catch with isDictionary.
    int end = int(bytes.size());
    while (end > 0 && bytes[end - 1] == 0)
        --end;
    ArchivedObject archive;
    for (int n = end; n <= std::min(end + 8, int(bytes.size())); ++n)
        if (UnarchiveObjectWithData(bytes.left(n), KeyedArchiveLimits {}, archive))
            return archive;
    return {};
}

class ProductionLineTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        folders = std::make_unique<TemplateFoldersScope>();
        // Copied before the assignments below change them, so that TearDown can write the earlier
        // values back. The values go into `saved` by position.
        saved = { *getMyBarcodeAppPrefs(), *getMyPrintingPrefs(), *getMyPrintServerPrefs(), getThePrinterCanvas(1)[0],
            gCustomerFirstName, gCustomerLastName };
        // The stub's port is known only at run time. Both preferences get the same host, so
        // production requests and group-code requests end up in one request list, in the order
        // they were made.
        const std::string host = "127.0.0.1:" + std::to_string(server.Port());
        tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
        advanced->ipAddress = CStr255_AC(host.c_str());
        advanced->computerStation = 3;
        advanced->doNewStuff = 1;
        advanced->enableMutipleCKPrintMode = 0;
        getMyBarcodeAppPrefs()->ipAddress = CStr63_AC(host.c_str());
        getMyInputPrefs()->input = 2;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        getMyInputPrefs()->doAutoPreviewNewImage = 1;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        getMyNewOneUpPrefs()->autoRotateCKTemplate = 0;
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Sunset");
        getMyNewOneUpPrefs()->autoLoadImages = 0;
        setCKDefaultFolder(CStr255_AC("Beach"));
        doV3 = 0;
        isOldMethod = 0;
        gCustomerFirstName = CStr255_AC();
        gCustomerLastName = CStr255_AC();

        beach = filetest::MakeFolders(folders->ck + "/Beach");
        // Two templates, so that a test can tell "loaded the one named in the reply" from "left
        // the current one alone": it selects Dusk first and then checks whether Sunset took its
        // place.
        for (const char* name : { "Sunset", "Dusk" }) {
            WriteKeyTemplate(beach + "/" + name, 1);
            ASSERT_TRUE(filetest::SetFinderType(beach, name, MakeOSType("tmp2")));
        }
        serverFolder = filetest::Scratch("Production Server");
        // Pictures left by an earlier test would occupy names in the folder and change what
        // page-down calls its copy, so each test starts with an empty folder.
        fs::remove_all(serverFolder);
        fs::create_directories(serverFolder);
        FSSpec item {};
        ASSERT_EQ(PathToFSSpec(serverFolder, &item), noErr);
        SetItemForm(getMyAdvanced2Prefs()->masterServerFolder, item);

        // With a sitting started, page-up asks for the next customer. The production station tests
        // switch this off, and page-up then asks for the next production job instead.
        handler.SetStartSitting(true);
        handler.SetCurrentStudent(CStr255_AC("00007"));
        Add("one.jpg", SolidJPEG(300, 200, { 0, 200, 0 }));
        Add("two.jpg", SolidJPEG(300, 200, { 200, 0, 0 }));
        server.Answer("/", Reply("<response>saved</response>"));
        windows.Install();
    }

    void TearDown() override
    {
        // The recorder is a member of the fixture, so the list has to let go of it while both
        // still exist. This also runs for tests that never registered it.
        if (handler.GetFileList())
            handler.GetFileList()->RemoveDependent(&recorder);
        gThumbnailIsBusy = 0;
        handler.SetStartSitting(false);
        PreviewWindowTest::TearDown();
        *getMyBarcodeAppPrefs() = saved.barcode;
        *getMyPrintingPrefs() = saved.printing;
        *getMyPrintServerPrefs() = saved.printServer;
        getThePrinterCanvas(1)[0] = saved.canvas;
        gCustomerFirstName = saved.first;
        gCustomerLastName = saved.last;
        folders.reset();
    }

    // The window asks the group-code service whether it is the v3 one as it
    // opens: the tests look at the requests after that.
    TPreviewImageWindow* Open()
    {
        TPreviewImageWindow* opened = PreviewWindowTest::Open();
        server.ForgetRequests();
        return opened;
    }

    // The recorder is attached last, so the messages from opening the window and changing its mode
    // are not in it. Images a test adds afterwards may still be recorded, which is why tests clear
    // recorder.calls just before the step they look at. A failed ASSERT in here leaves this helper
    // only, not the test that called it.
    void OpenAndRecord(short mode = 1)
    {
        getMyAdvanced2Prefs()->doNewStuff = 0; // no first page-up while opening
        ASSERT_NE(Open(), nullptr);
        getMyAdvanced2Prefs()->doNewStuff = 1;
        if (mode != window->GetMode())
            window->DoModeChange(mode, true);
        handler.GetFileList()->AddDependent(&recorder);
    }

    // The messages shown (panels, then the texts of alert 1001).
    std::vector<std::string> Panels() const
    {
        // The texts are ordered by kind, not by time: a new panel comes before an older alert 1001
        // message. Both sources keep growing during a test, so a check inside a loop has to
        // subtract what was there before.
        std::vector<std::string> texts;
        for (const auto& panel : alerts.Panels())
            texts.push_back(panel.message);
        for (const std::string& message : alerts.Messages())
            texts.push_back(message);
        return texts;
    }

    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        TImageFileList* list = handler.GetFileList();
        // List positions start at 1. A handler without a list gives an empty result.
        for (long i = 1; list && i <= list->GetSize(); ++i)
            names.push_back(list->GetImage(i)->GetFileName().ToUtf8());
        return names;
    }

    // The codes broadcast, with the image name of each 1335.
    std::vector<std::string> Broadcasts() const
    {
        // The recorder holds only the image pointer, and the name is read here rather than when
        // the broadcast came. Call this while the images are still alive. Codes other than these
        // two are left out.
        std::vector<std::string> seen;
        for (const auto& [code, data] : recorder.calls) {
            if (code == 1336)
                seen.push_back("1336");
            else if (code == kShowCustomersFirstImage)
                seen.push_back("1335 " + static_cast<TImageFileObject*>(data)->GetFileName().ToUtf8());
        }
        return seen;
    }

    std::vector<std::string> Fuseactions() const
    {
        // A request without a fuseaction, such as one for a group code, gives an empty string
        // instead of being skipped, so an index here is also the index into server.Requests().
        std::vector<std::string> actions;
        for (const vorltest::HttpRecord& record : server.Requests())
            actions.push_back(QUrlQuery(record.query).queryItemValue("fuseaction").toStdString());
        return actions;
    }

    std::string Template() const { return filetest::Name(window->GetTemplateSpec().name); }

    // Package 1: one print of canvas 1 of printer 1.
    void UsePackage()
    {
        // No question about the package number, so a print runs through without a window the
        // responder would have to answer.
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        getMyPrintServerPrefs()->writeXmlJobFiles = 0;
        getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
        filetest::Touch(folders->templates + "/Portrait");
        // The printer is counted from 1 but its canvas array from 0, so canvas 1 of printer 1 is
        // element 0. The package item below names them as 1 and 1.
        getThePrinterCanvas(1)[0].templateInfo.templateFile = filetest::ItemSpec(folders->templates, "Portrait");
        getThePrinterCanvas(1)[0].templateInfo.templateMode1 = 1;
        jobtest::StorePackage(1, { { 1, 1, 1, {} } }, "Package 1");
    }

    // Printed for real: background jobs into spooler folders of the test,
    // package 1 one print of canvas 1 of printer 1.
    void PrintForReal(const std::string& packageCode = "")
    {
        // UsePackage stores package 1 without a code and touches an empty template file. The lines
        // below then replace both: the package is stored again with the caller's code, and the
        // template becomes a real sheet, written after the job and image folders exist.
        UsePackage();
        jobtest::StorePackage(1, { { 1, 1, 1, {} } }, "Package 1", packageCode);
        spooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        ASSERT_EQ(createImageAndJobFolders(), 0);
        getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
        jobtest::WriteSheetTemplate(folders->templates + "/Portrait", 1);
    }

    // From now on no job can be written: the canvas's spooler folder is
    // missing.
    static void JobsCannotBeWritten() { getThePrinterCanvas(1)[0].templateInfo.spoolerFolder = 2; }

    // The group codes the jobs written since the last call carry, oldest
    // first; the jobs and their copies are taken away.
    std::vector<long> PrintedUnder()
    {
        // Needs PrintForReal first, as that creates the spooler folders read here. Jobs are sorted
        // by the time they were written, because the expected group codes follow the order of
        // printing; jobs with equal times keep the order in which the folder listing gave them.
        std::vector<std::string> names = jobtest::Names(spooler->jobs);
        std::stable_sort(names.begin(), names.end(), [this](const std::string& a, const std::string& b) {
            return fs::last_write_time(spooler->jobs + "/" + a) < fs::last_write_time(spooler->jobs + "/" + b);
        });
        std::vector<long> codes;
        for (const std::string& name : names) {
            const vorltest::JobFileContents job
                = vorltest::ReadJobFile(spooler->jobs + "/" + name, vorltest::JobExpectation { 1, true, false });
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            // A job without a numeric code still adds an entry, with the value 0, so tests that
            // print without group codes can count jobs by the size of the result.
            codes.push_back(std::atol(job.groupCode.c_str()));
        }
        // With jobs and images taken away, the next call sees only what was printed in between. An
        // empty result after a later step then really means that this step wrote no job.
        for (const std::string& folder : { spooler->jobs, spooler->images })
            for (const std::string& name : jobtest::Names(folder, true, true))
                fs::remove(folder + "/" + name);
        return codes;
    }

    // The operator's click on the first button of the package buttons
    // (opened from the Window menu): package 1, whose code asks for a group
    // code per marked image (PrintForReal(kGroupCodePackage) before the
    // window opened, as the buttons show the packages there were then).
    static constexpr const char* kGroupCodePackage = "VORL-HX2";
    void ClickGroupCodePackage()
    {
        std::string why;
        ASSERT_TRUE(ChooseFromMenuBar(cPackageButtonWindow, &why)) << why;
        TWindow* buttons = FindWindowWithIdentifier(MakeOSType("pabu"));
        ASSERT_NE(buttons, nullptr);
        ASSERT_TRUE(vorltest::ClickControl(buttons->FindSubView(TPackageButtonView::ButtonID(1)), &why)) << why;
    }

    // The operator's F1 (package 1) in the window, the application started
    // to hand the key on.
    void PressPackageKey(TApplication& application)
    {
        // The picture the package prints is the one the preview shows.
        TView* main = window->GetPreviewMainView(window->GetMode());
        // A picture is loaded only if the preview has none; one that is already shown stays, so a
        // job the station has just fetched is what gets printed.
        if (auto* shown = main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)) : nullptr;
            shown && !shown->GetImage())
            shown->PreviewImage(handler.GetFileList()->GetImage(1), false);
        application.Start();
        // The key is pressed in the window and travels on to its next handler, so the application
        // has to be linked in before the press. The window must also be the target, or it would
        // not be the one to receive the key.
        window->SetNextHandler(&application);
        window->Select();
        window->BecomeTarget();
        vorltest::PressKey(window, Qt::Key_F1);
    }

    std::unique_ptr<jobtest::SpoolerFoldersScope> spooler;
    std::unique_ptr<TemplateFoldersScope> folders;
    // SetUp fills this with a plain list of values, so the members have to stay in the order of
    // that list: barcode, printing and print server preferences, canvas, first name, last name.
    struct {
        tBarcodeAppPrefs barcode;
        tPrintingPrefs printing;
        tPrintServerPrefs printServer;
        tNewCanvasSizesVersion14 canvas;
        CStr255_AC first, last;
    } saved;
    std::string beach, serverFolder;
    LocalHttpServer server;
    StationWindows windows;
    imagelisttest::RecordingDependent recorder;
};

// ---- Paging up in a sitting ------------------------------------------------------------------------

TEST_F(ProductionLineTest, PageUpLoadsTheConfirmedCustomerAndHisBackground)
{
    OpenAndRecord();
    server.Answer(kGetSitting, Reply(Sitting("<bgloc>Beach/Sunset.jpg</bgloc>")));
    // Any number other than 1 will do: the check further down shows that a new customer starts
    // counting at 1 again.
    handler.SetNextImageNumber(5);
    Add("three.jpg", SolidJPEG(300, 200, { 0, 0, 200 })); // in the folder, not yet in the list
    // Add puts the picture into the folder and the list, and this takes it out of the list alone.
    // It can only come back if page-up reads the folder again.
    handler.RemoveImageFromList(3);
    recorder.calls.clear();

    EXPECT_EQ(window->DoNewPageUpStuff(), 1);
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].texts, (std::map<std::string, std::string> {
                                          { "frst", "Eva" }, { "last", "Lind" }, { "e-ml", "eva@example.com" } }));
    // The service sends 42, and the student number is padded to five digits. A five-digit number
    // such as 40000 stays as it is.
    EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), "00042");
    EXPECT_EQ(gCustomerFirstName.ToUtf8(), "Eva");
    EXPECT_EQ(gCustomerLastName.ToUtf8(), "Lind");
    EXPECT_EQ(window->GetSittingID(), 42);
    EXPECT_EQ(Template(), "Sunset");
    // Sorted, because the order in which the folder is read again is not part of the check. The
    // broadcast test below therefore compares with whatever image really came first, not with a
    // fixed name.
    std::vector<std::string> listed = Listed();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string> { "one.jpg", "three.jpg", "two.jpg" }));
    EXPECT_EQ(handler.GetNextImageNumber(), 1);
    const std::vector<std::string> seen = Broadcasts();
    ASSERT_EQ(seen.size(), 2u);
    // The order matters: 1336 comes first, and only then is the first image of the new customer
    // announced.
    EXPECT_EQ(seen[0], "1336");
    EXPECT_EQ(seen[1], "1335 " + Listed()[0]);
    EXPECT_TRUE(Panels().empty());
}

// The service's sitting numbers are kept whole, beyond 16 bits too: in the
// window, the customer's id and what is reported back.
TEST_F(ProductionLineTest, TheServicesSittingNumberIsKeptWhole)
{
    TApplication application;
    OpenAndRecord();
    // 40000 does not fit a signed 16-bit number and would turn into -25536; the 70000 used below
    // does not fit an unsigned one either and would turn into 4464. Together they catch both kinds
    // of narrowing.
    server.Answer(kGetSitting, Reply("<sitting><sittingid>40000</sittingid><firstname>Eva</firstname></sitting>"));
    EXPECT_EQ(window->DoNewPageUpStuff(), 1);
    EXPECT_EQ(window->GetSittingID(), 40000);
    EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), "40000");

    // From here on the window acts as a production station, so the second number takes the other
    // way in: through a production job, and back out through the report after the print.
    handler.SetStartSitting(false);
    PrintForReal();
    vorltest::WriteFileBytes(serverFolder + "/JOB.jpg", SolidJPEG(300, 200, { 10, 20, 30 }));
    server.Answer(kGetJob, Reply("<production><sittingid>70000</sittingid><imgloc>" + serverFolder
                                 + "/JOB.jpg</imgloc></production>"));
    window->DoNewPageUpStuffForProductionStation();
    EXPECT_EQ(window->GetSittingID(), 70000);
    server.Answer(kGetJob, Reply("<warning>No job</warning>"));
    // A successful print fetches the next job, and the warning turns that into a waiting window,
    // which 'rtrn' gives up. The queue index is still 0, as the earlier windows were answered from
    // an empty queue.
    windows.answers = { kReturn };
    // With the earlier requests gone, the first one listed after the print is the report whose
    // sitting number is checked.
    server.ForgetRequests();
    PressPackageKey(application);
    EXPECT_EQ(PrintedUnder().size(), 1u);
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(QUrlQuery(server.Requests()[0].query).queryItemValue("fuseaction").toStdString(), "vorl.saveproduction");
    EXPECT_EQ(QUrlQuery(server.Requests()[0].query).queryItemValue("sittingid").toStdString(), "70000");
}

// The next customer paged up: the finished one's e-mail order goes to the
// upload folder before his pictures leave the list.
TEST_F(ProductionLineTest, PageUpUploadsTheFinishedCustomersEmailOrder)
{
    const tInternetUploadPrefs savedUpload = *getMyInternetUploadPrefs();
    const std::string upload = filetest::Scratch("Upload");
    tInternetUploadPrefs* prefs = getMyInternetUploadPrefs();
    setMyInternetUploadPrefToFactoryDefaults(prefs);
    FSSpec uploadItem {};
    ASSERT_EQ(PathToFSSpec(upload, &uploadItem), noErr);
    SetItemForm(prefs->uploadFolder, uploadItem);
    SaveFSSpecAsAliasHandle(&prefs->uploadFolder);
    OpenAndRecord();
    // Only one of the two images is marked, so the upload folder must hold exactly one.jpg;
    // two.jpg there would mean that marks were ignored.
    handler.GetFileList()->GetImage(1)->MarkImage(true);
    // The address dialog is recognised by its 'eml1' field. This responder fills in the field and
    // returns the answer itself, without a click. It serves only EnterEmailForMarked; the
    // recording responder is put back before page-up shows the customer.
    SetModalResponder([](TWindow* dialog) {
        auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(MakeOSType("eml1")));
        if (!field)
            return MakeOSType("canc");
        field->SetTextUtf8("eva@example.com");
        return MakeOSType("ok  ");
    });
    window->EnterEmailForMarked();
    ASSERT_EQ(window->GetEmailAddress().ToUtf8(), "eva@example.com");
    windows.Install();
    server.Answer(kGetSitting, Reply(Sitting("")));
    EXPECT_EQ(window->DoNewPageUpStuff(), 1);
    // Files beginning with "._" are companions that carry a file's extra data, not pictures, so
    // they are not counted.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(upload))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0)
            names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string> { "one.jpg" });
    // The address belongs to the finished customer. If it stayed, the next customer's pictures
    // could be sent to it.
    EXPECT_EQ(window->GetEmailAddress().Length(), 0);
    *getMyInternetUploadPrefs() = savedUpload;
}

// Goes through replies that end page-up early or load a customer without a template. The return
// value and the student number change together: 1 with "00042", 0 with the old "00007".
TEST_F(ProductionLineTest, PageUpRepliesThatLoadNoCustomer)
{
    OpenAndRecord();
    RecordingApplication application;
    struct Case {
        const char* label;
        HttpAnswer reply;
        IDType answer;      // of window 2400
        bool busy;          // the thumbnail strip is busy
        short result;
        bool loaded;        // the student became 00042
        std::string panel;  // the message shown, if any
    };
    // The last case still loads its customer: a background path that leads out of the template
    // folder costs only the template and brings a message. The busy strip is the opposite, where a
    // complete and confirmed reply changes nothing.
    const Case cases[] = {
        { "neither sitting nor warning", Reply("<response>nothing</response>"), kOK, false, 0, false, "" },
        { "not confirmed", Reply(Sitting("<bgloc>Beach/Sunset.jpg</bgloc>")), kReturn, false, 0, false, "" },
        { "no background", Reply(Sitting("")), kOK, false, 1, true, "" },
        { "strip busy", Reply(Sitting("")), kOK, true, 0, false, "" },
        { "a failed request", Reply("<html><body>Bad Gateway</body></html>", 502), kOK, false, 0, false,
            "NSURLError Returned: \"" },
        { "a background outside the templates", Reply(Sitting("<bgloc>../x/y.jpg</bgloc>")), kOK, false, 1, true,
            "No such CK template!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // State is put back before each case, because a case that loads its customer would
        // otherwise let the next one pass with a student number it did not set.
        handler.SetCurrentStudent(CStr255_AC("00007"));
        window->SetSittingID(7);
        window->SetNewCKTemplate(filetest::ItemSpec(beach, "Dusk"));
        const std::vector<std::string> before = Panels();
        windows.answers = { c.answer };
        windows.next = 0;
        gThumbnailIsBusy = c.busy ? 1 : 0;
        server.Answer(kGetSitting, c.reply);
        EXPECT_EQ(window->DoNewPageUpStuff(), c.result);
        gThumbnailIsBusy = 0;
        EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), c.loaded ? "00042" : "00007");
        EXPECT_EQ(Template(), "Dusk"); // none of them loads a template
        std::vector<std::string> shown = Panels();
        // Messages pile up over the cases, so the ones known before this call are taken out one at
        // a time. A text that appears twice loses one copy per earlier showing, and a repeated
        // message still counts as new.
        for (const std::string& old : before)
            if (auto at = std::find(shown.begin(), shown.end(), old); at != shown.end())
                shown.erase(at);
        if (c.panel.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // Only the beginning is compared, since the request error goes on with wording from
            // the network layer.
            EXPECT_EQ(shown[0].rfind(c.panel, 0), 0u) << shown[0];
        }
    }
    // Only the customer given up with 'rtrn' returns to the main window.
    application.RunPostedCommands();
    // The commands of all six cases are run together at the end, so a single 1000 also shows that
    // the other five cases posted none.
    EXPECT_EQ(application.commands, (std::vector<long> { 1000 }));
}

// Covers both ways out of the waiting window. 'rtrn' gives up, returns 0 and posts the command for
// the main window, while 'ok  ' asks the service again until a customer is there.
TEST_F(ProductionLineTest, AWaitingStationAsksAgainInALoopOrReturnsToTheMainWindow)
{
    OpenAndRecord();
    RecordingApplication application;
    server.Answer(kGetSitting, Reply("<warning>No customer</warning>"));
    windows.answers = { kReturn };
    EXPECT_EQ(window->DoNewPageUpStuff(), 0);
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].title, "Camera Station Info");
    EXPECT_EQ(windows.shown[0].texts["stat"], "Waiting for Customer to Check In at Station #3");
    application.RunPostedCommands();
    EXPECT_EQ(application.commands, (std::vector<long> { 1000 }));

    // Three warnings answered 'ok  ', then a customer: asked again each time
    // at the same depth of the stack.
    windows.shown.clear();
    windows.answers.clear();
    windows.next = 0;
    // The address of a local variable in the responder marks how deep the stack is. If each new
    // question were a nested call, the addresses would drift apart with every warning, and a
    // station waiting for hours would run out of stack. The pointers are only compared, never
    // followed.
    std::vector<const void*> depths;
    int warnings = 0;
    SetModalResponder([&](TWindow* shown) {
        int marker = 0;
        depths.push_back(&marker);
        // The answer is exchanged while the third waiting window is still up, before its button is
        // clicked, so the very next request already gets the customer.
        if (shown->GetTitle().ToUtf8() == "Camera Station Info" && ++warnings == 3)
            server.Answer(kGetSitting, Reply(Sitting("")));
        return Click(shown, kOK);
    });
    const std::size_t requests = server.Requests().size();
    EXPECT_EQ(window->DoNewPageUpStuff(), 1);
    // Three requests answered with a warning and one with the customer. The four windows are three
    // waiting ones and the confirmation, whose depth is not compared.
    EXPECT_EQ(server.Requests().size(), requests + 4);
    ASSERT_EQ(depths.size(), 4u);
    EXPECT_EQ(depths[0], depths[1]);
    EXPECT_EQ(depths[1], depths[2]);
    EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), "00042");
}

// ---- The next production job ------------------------------------------------------------------------

TEST_F(ProductionLineTest, WithoutASittingPageUpTakesTheNextProductionJob)
{
    handler.SetStartSitting(false);
    OpenAndRecord();
    // The test borrows predefined string 5 and puts its label and text back further down. The
    // label "customer" matches an element name in the reply, and that element's text is what the
    // string must hold afterwards in place of "before".
    CStr255_AC savedLabel, savedText;
    {
        TPredefinedStringHandler strings;
        strings.GetLabel(5, savedLabel);
        strings.GetString(5, savedText);
        strings.SetLabel(5, CStr255_AC("customer"));
        strings.SetString(5, CStr255_AC("before"));
    }
    vorltest::WriteFileBytes(serverFolder + "/JOB.jpg", SolidJPEG(300, 200, { 10, 20, 30 }));
    server.Answer(kGetJob,
        Reply("<production><sittingid>42</sittingid><imgloc>" + serverFolder
            + "/JOB.jpg</imgloc><bgloc>Beach/Sunset.jpg</bgloc><customer>Eva Lind</customer></production>"));
    recorder.calls.clear();
    // The production path returns 0 even though a job was loaded, unlike the sitting path, which
    // returns 1 for a loaded customer. The checks that follow show that the job did arrive.
    EXPECT_EQ(window->DoNewPageUpStuff(), 0);
    EXPECT_EQ(Fuseactions(), (std::vector<std::string> { "vorl.getproduction" }));
    // The job replaces the list; one.jpg and two.jpg from SetUp are gone.
    EXPECT_EQ(Listed(), (std::vector<std::string> { "JOB.jpg" }));
    EXPECT_EQ(Broadcasts(), (std::vector<std::string> { "1336", "1335 JOB.jpg" }));
    EXPECT_EQ(window->GetSittingID(), 42);
    EXPECT_EQ(Template(), "Sunset");
    {
        TPredefinedStringHandler strings;
        CStr255_AC text;
        strings.GetString(5, text);
        EXPECT_EQ(text.ToUtf8(), "Eva Lind");
        strings.SetLabel(5, savedLabel);
        strings.SetString(5, savedText);
    }
    const ArchivedObject archive = CustomerArchive(handler);
    ASSERT_TRUE(archive.isDictionary());
    EXPECT_EQ(archive.objectForKey("sittingid").toString(), "42");
    EXPECT_EQ(archive.objectForKey("customer").toString(), "Eva Lind");

    // An image outside the server and main images folders is not opened.
    const std::string elsewhere = filetest::Scratch("Elsewhere");
    vorltest::WriteFileBytes(elsewhere + "/OTHER.jpg", SolidJPEG(300, 200, { 10, 20, 30 }));
    // The second path begins with the server folder's own name and leaves it through "..", so
    // comparing the beginning of the text would let it pass. In both cases the job already shown
    // must stay in the list.
    for (const std::string& path : { elsewhere + "/OTHER.jpg", serverFolder + "/../Elsewhere/OTHER.jpg" }) {
        server.Answer(kGetJob,
            Reply("<production><sittingid>43</sittingid><imgloc>" + path + "</imgloc></production>"));
        window->DoNewPageUpStuffForProductionStation();
        EXPECT_EQ(Listed(), (std::vector<std::string> { "JOB.jpg" })) << path;
    }

    // A waiting production station shows its window; 'rtrn' gives up.
    server.Answer(kGetJob, Reply("<warning>No job</warning>"));
    windows.answers = { kReturn };
    windows.next = 0;
    window->DoNewPageUpStuffForProductionStation();
    ASSERT_FALSE(windows.shown.empty());
    EXPECT_EQ(windows.shown.back().title, "Production Station Info");
}

// ---- Paging down ----------------------------------------------------------------------------------

class PageDownTest : public ProductionLineTest {
protected:
    // Mode 6 with the page's node showing `name` of the sitting.
    void ShowOnPage(const std::string& name, const imagefixtures::Bytes& bytes)
    {
        // The picture is added before the window opens, so it is already listed when the page is
        // built. The node is then loaded explicitly, because it is the picture in the node that
        // page-down sends.
        image = Add(name, bytes);
        OpenAndRecord(6);
        TView* main = window->GetPreviewMainView(6);
        auto* page = main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
        node = page ? dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID)) : nullptr;
        ASSERT_NE(node, nullptr);
        node->LoadImage(image, false);
        source = sitting + "/" + name;
    }
    // Both are borrowed: the node belongs to the window's page and the image to the file list.
    // They stay null if ShowOnPage fails early.
    TDropPreviewImage* node { nullptr };
    TImageFileObject* image { nullptr };
    std::string source;
};

// One page-down followed through to the end: the copy on the server, the key and masks that travel
// with it, the report to the service, and the page-up for the next customer that 'ok  ' in the
// closing window starts.
TEST_F(PageDownTest, ThePictureGoesToTheServerWithItsKeyAndMasksAndTheNextCustomerFollows)
{
    const imagefixtures::Bytes picture = GreenScreenWithRedSquare();
    ShowOnPage("IMG_0012.jpg", picture);
    const FSSpec file = filetest::ItemSpec(sitting, "IMG_0012.jpg");
    getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
    // Zoom 3 is a marker. Finding it again in the copy's properties shows that the saved key was
    // carried over.
    auto key = std::make_unique<tCKImageProperties>();
    key->imageProperties.zoom = 3;
    saveCKPropertiesToFile(file, key.get());
    // One shape is a pair of strings, its kind and its rectangle written as {{x, y}, {width,
    // height}}. The same list is stored twice under different numbers and names, once as the mask
    // and once as the exclusion mask, so losing either one shows up.
    ArchivedObject entry = ArchivedObject::Array(true);
    entry.append(ArchivedObject::String("rect"));
    entry.append(ArchivedObject::String("{{1, 2}, {3, 4}}"));
    ArchivedObject shapes = ArchivedObject::Array(true);
    shapes.append(entry);
    ASSERT_EQ(writeMaskShapeList(file, 5011, shapes, "mask"), noErr);
    ASSERT_EQ(writeMaskShapeList(file, 5012, shapes, "Exlusion Mask"), noErr);
    // Another sitting's picture of that name is on the server already: it
    // stays, and this one takes a name of its own.
    vorltest::WriteFileBytes(serverFolder + "/IMG_0012.jpg", { 'o', 'l', 'd' });
    // The shorter name is taken too, so a copy that dropped the number from its name would
    // overwrite this file and be noticed. With both in place the new picture has to become
    // "IMG_0012 copy.jpg".
    vorltest::WriteFileBytes(serverFolder + "/IMG.jpg", { 'o', 'l', 'd' });
    window->SetSittingID(42);
    server.Answer(kGetSitting, Reply(Sitting("")));

    window->DoNewPageDownStuff();
    EXPECT_EQ(vorltest::ReadFileBytes(serverFolder + "/IMG_0012.jpg"), (std::vector<unsigned char> { 'o', 'l', 'd' }));
    EXPECT_EQ(vorltest::ReadFileBytes(serverFolder + "/IMG.jpg"), (std::vector<unsigned char> { 'o', 'l', 'd' }));
    const std::string copy = serverFolder + "/IMG_0012 copy.jpg";
    // Compared byte for byte: the picture data itself goes over unchanged, and key and masks are
    // read back separately below.
    EXPECT_EQ(vorltest::ReadFileBytes(copy), picture);
    const FSSpec copied = filetest::ItemSpec(serverFolder, "IMG_0012 copy.jpg");
    auto stored = std::make_unique<tCKImageProperties>();
    ASSERT_TRUE(loadCKPropertiesFromFile(copied, stored.get()));
    EXPECT_EQ(stored->imageProperties.zoom, 3);
    EXPECT_TRUE(hasExternalMask(copied));
    EXPECT_TRUE(hasExclusionMask(copied));
    // Reported with the copy's path, then 2402 answered 'ok  ' paged up.
    const std::vector<std::string> actions = Fuseactions();
    ASSERT_GE(actions.size(), 3u);
    EXPECT_EQ(actions[0], "vorl.savesitting");
    // The copy's name contains a space, so the path is encoded in the query and has to be decoded
    // fully before it can be compared.
    EXPECT_EQ(QUrlQuery(server.Requests()[0].query).queryItemValue("imgloc", QUrl::FullyDecoded).toStdString(),
        copy);
    EXPECT_EQ(actions.back(), "vorl.getsitting");
    ASSERT_GE(windows.shown.size(), 2u);
    EXPECT_EQ(windows.shown[1].texts.count("frst"), 1u); // 2400 after 2402
    EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), "00042");
}

// Pictures of different names keep them on the server: two sittings'
// IMG_0012 and IMG_0013 never meet under one name.
TEST_F(PageDownTest, EachPictureKeepsItsNameOnTheServer)
{
    ShowOnPage("IMG_0012.jpg", SolidJPEG(300, 200, { 0, 200, 0 }));
    // One 'rtrn' for the closing window of each page-down. With 'ok  ' the station would go on to
    // page up for a next customer, which this test does not want.
    windows.answers = { kReturn, kReturn };
    window->DoNewPageDownStuff();
    TImageFileObject* other = Add("IMG_0013.jpg", SolidJPEG(300, 200, { 200, 0, 0 }));
    node->LoadImage(other, false);
    window->DoNewPageDownStuff();
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(serverFolder))
        if (entry.path().filename().string().rfind("._", 0) != 0)
            names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string> { "IMG_0012.jpg", "IMG_0013.jpg" }));
    EXPECT_EQ(vorltest::ReadFileBytes(serverFolder + "/IMG_0013.jpg"), vorltest::ReadFileBytes(sitting + "/IMG_0013.jpg"));
}

// A copy that does not match its source must leave no trace: the older file keeps its content, no
// file with a new name stays behind, the service is told nothing, and the operator sees a message.
TEST_F(PageDownTest, ACopyThatDiffersOnTheDiskLeavesTheOlderOne)
{
    ShowOnPage("IMG_0012.jpg", GreenScreenWithRedSquare());
    const std::vector<unsigned char> old = { 'o', 'l', 'd' };
    vorltest::WriteFileBytes(serverFolder + "/IMG_0012.jpg", old);
    {
        // The disturbance lasts only for this block. It has to end before the files are read back
        // below, or the check itself could see altered bytes.
        const vorltest::FlippedByteOnDisk flipped;
        window->DoNewPageDownStuff();
    }
    EXPECT_EQ(vorltest::ReadFileBytes(serverFolder + "/IMG_0012.jpg"), old);
    EXPECT_FALSE(fs::exists(serverFolder + "/IMG_0012 copy.jpg"));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(Panels(), (std::vector<std::string> { "The picture could not be copied to the server!" }));
}

// The cases run in order and build on each other. "no picture" empties the node, so "server gone"
// loads it again to get past that check. The server folder stays missing afterwards, so the
// silence of "mode 5" also shows that the mode is looked at before the server.
TEST_F(PageDownTest, WhatStopsPageDown)
{
    ShowOnPage("IMG_0012.jpg", GreenScreenWithRedSquare());
    struct Case {
        const char* label;
        std::function<void()> arrange;
        std::vector<std::string> panels;
    };
    const Case cases[] = {
        { "unknown student", [&] { handler.SetCurrentStudent(CStr255_AC("???")); },
            { "Invalid Sitting ID\nCannot have ???" } },
        { "no picture", [&] { node->SetImage(nullptr); }, { "No picture was taken!" } },
        { "server gone",
            [&] {
                node->LoadImage(image, false);
                fs::remove_all(serverFolder);
            },
            { "Server could not be mounted!" } },
        { "mode 5", [&] { window->DoModeChange(5, true); }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        // Panels keeps growing, so only the texts beyond this count belong to the current case.
        const std::size_t before = Panels().size();
        window->DoNewPageDownStuff();
        const std::vector<std::string> all = Panels();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), c.panels);
        handler.SetCurrentStudent(CStr255_AC("00007"));
    }
    // Checked once after all cases: whatever stops page-down does so before the service is asked
    // or a station window is posed.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(windows.shown.empty());
}

// ---- The package buttons and the packages set up later ----------------------------------------------

// The package buttons opened while no package exists show the package the
// operator sets up afterwards in the packages window, and its click prints it.
TEST_F(ProductionLineTest, PackageButtonsShowAndPrintAPackageSetUpAfterTheyOpened)
{
    PrintForReal();
    tPackageIdStruct header {};
    ASSERT_TRUE(readPackageIDDefaults(&header));
    // Setting the count to 0 is enough to make the package stored by PrintForReal count as absent;
    // printer, canvas and spooler folders stay ready for the print at the end.
    header.numOfPackages = 0;
    ASSERT_TRUE(writePackageIDDefaults(&header));
    ASSERT_EQ(GetNumberOfPackages(), 0);
    setMyPrinterType(1);
    OpenAndRecord();
    TView* main = window->GetPreviewMainView(window->GetMode());
    if (auto* shown = main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)) : nullptr)
        shown->PreviewImage(handler.GetFileList()->GetImage(1), false);

    std::string why;
    ASSERT_TRUE(ChooseFromMenuBar(cPackageButtonWindow, &why)) << why;
    TWindow* buttons = FindWindowWithIdentifier(MakeOSType("pabu"));
    ASSERT_NE(buttons, nullptr);
    auto* first = dynamic_cast<TButton*>(buttons->FindSubView(TPackageButtonView::ButtonID(1)));
    ASSERT_NE(first, nullptr);
    // Reads the button anew on each call, because the title is expected to change while the window
    // stays open.
    const auto title = [first] {
        CStr255_AC text;
        first->GetText(text);
        return text.ToUtf8();
    };
    EXPECT_EQ(title(), "Unavailable");

    // Utilities > Set Up Packages...: New, canvas 1 of the printer added, OK.
    auto* packages = dynamic_cast<TPackageWindow*>(NewTemplateWindow(1380, nullptr));
    ASSERT_NE(packages, nullptr);
    packages->Open();
    // Posed when New is clicked. The edit window gets two real clicks, first adding the canvas and
    // then confirming, and the order matters: a package confirmed first would have no item. Any
    // other window is cancelled.
    SetModalResponder([](TWindow* posed) -> IDType {
        if (!dynamic_cast<TPackageEditWindow*>(posed))
            return MakeOSType("canc");
        std::string clicked;
        for (const IDType id : { MakeOSType("addi"), MakeOSType("ok  ") })
            EXPECT_TRUE(vorltest::ClickControl(posed->FindSubView(id), &clicked)) << clicked;
        return MakeOSType("ok  ");
    });
    ASSERT_TRUE(vorltest::ClickControl(packages->FindSubView(MakeOSType("cpwn")), &why)) << why;
    packages->Close();
    windows.Install();
    ASSERT_EQ(GetNumberOfPackages(), 1);
    tPrintPackage stored {};
    ASSERT_TRUE(GetPackage(1, &stored));
    ASSERT_EQ(stored.numOfItems, 1);

    // The open window shows it without being opened again.
    EXPECT_TRUE(vorltest::PumpUntil([&] { return title() == "Package 1"; }, 2000)) << title();
    // `first` is the button found before the package existed, so the window must have updated that
    // button in place rather than built another one.
    ASSERT_TRUE(vorltest::ClickControl(first, &why)) << why;
    EXPECT_EQ(PrintedUnder().size(), 1u);
}

// ---- A group code per marked image ------------------------------------------------------------------

TEST_F(ProductionLineTest, EachMarkedImagePrintsThePackageUnderItsOwnGroupCode)
{
    PrintForReal(kGroupCodePackage);
    OpenAndRecord();
    // Nothing is marked yet, so this click has to end with the message, without asking for a code.
    ClickGroupCodePackage();
    EXPECT_EQ(Panels(), (std::vector<std::string> { "Please at least one image file..." }));
    EXPECT_TRUE(server.Requests().empty());

    for (const char* name : { "A_1.jpg", "B_1.jpg", "C.jpg", "D_1.jpg" })
        Add(name, SolidJPEG(300, 200, { 0, 0, 200 }))->MarkImage(true);
    // The query holds the file name and then the part before the underscore, so A_1.jpg gives
    // "A_1.jpg,A,". C.jpg has no underscore and gives only "C.jpg,". The spaces in this code are
    // dropped, so " 12 34 5" prints as 12345.
    server.Answer("/main/create?ids=A_1.jpg,A,", Reply("<response><groupcodes><code> 12 34 5</code></groupcodes></response>"));
    server.Answer("/main/create?ids=B_1.jpg,B,", Reply("<response><groupcodes><code>99999</code></groupcodes></response>"));
    server.Answer("/main/create?ids=C.jpg,", Reply("<response><groupcodes><code>1234</code></groupcodes></response>"));
    server.Answer("/main/create?ids=D_1.jpg,D,", Reply("<response><groupcodes><code>77777</code></groupcodes></response>"));
    recorder.calls.clear();
    ClickGroupCodePackage();
    // A and B print under their codes. The code 1234 for C has four digits instead of five and
    // ends the round, which is why C is still announced but D is neither announced nor asked for.
    EXPECT_EQ(PrintedUnder(), (std::vector<long> { 12345, 99999 }));
    EXPECT_EQ(Broadcasts(), (std::vector<std::string> { "1335 A_1.jpg", "1335 B_1.jpg", "1335 C.jpg" }));
    ASSERT_EQ(server.Requests().size(), 3u); // D is never asked for
    EXPECT_EQ(Panels().back(), "An error occured getting a Group Code...\nNo group code for:\nC.jpg");

    // A reply without a dictionary skips its image; one without codes is a
    // failure that goes on; both are named.
    for (long i = 1; i <= handler.GetFileList()->GetSize(); ++i)
        handler.GetFileList()->GetImage(i)->MarkImage(false);
    for (const char* name : { "E_1.jpg", "F_1.jpg", "G_1.jpg" })
        Add(name, SolidJPEG(300, 200, { 0, 0, 200 }))->MarkImage(true);
    server.Answer("/main/create?ids=E_1.jpg,E,", Reply("<html><body>down</body></html>", 503));
    server.Answer("/main/create?ids=F_1.jpg,F,", Reply("<response><groupcodes></groupcodes></response>"));
    server.Answer("/main/create?ids=G_1.jpg,G,", Reply("<response><groupcodes><code>55555</code></groupcodes></response>"));
    ClickGroupCodePackage();
    // Here the failures of E and F do not end the round, and G still prints. That is the
    // difference from C above, where a code arrived but was not usable.
    EXPECT_EQ(PrintedUnder(), (std::vector<long> { 55555 }));
    EXPECT_EQ(Panels().back(), "An error occured getting a Group Code...\nNo group code for:\nE_1.jpg\nF_1.jpg");
}

// On a production station each marked image gets its package under its
// code first; only then is the job reported done and the next one fetched.
TEST_F(ProductionLineTest, EveryMarkedImagePrintsBeforeTheNextJobIsFetched)
{
    handler.SetStartSitting(false);
    PrintForReal(kGroupCodePackage);
    OpenAndRecord();
    for (const char* name : { "A_1.jpg", "B_1.jpg", "C_1.jpg" })
        Add(name, SolidJPEG(300, 200, { 0, 0, 200 }))->MarkImage(true);
    server.Answer("/main/create?ids=A_1.jpg,A,", Reply("<response><groupcodes><code>11111</code></groupcodes></response>"));
    server.Answer("/main/create?ids=B_1.jpg,B,", Reply("<response><groupcodes><code>22222</code></groupcodes></response>"));
    server.Answer("/main/create?ids=C_1.jpg,C,", Reply("<response><groupcodes><code>33333</code></groupcodes></response>"));
    vorltest::WriteFileBytes(serverFolder + "/NEXT.jpg", SolidJPEG(300, 200, { 10, 20, 30 }));
    server.Answer(kGetJob, Reply("<production><sittingid>43</sittingid><imgloc>" + serverFolder
                                 + "/NEXT.jpg</imgloc></production>"));
    // Group-code requests have no fuseaction and appear as empty strings, so they are filtered out
    // to leave the production reports.
    auto reports = [this] {
        std::vector<std::string> actions;
        for (const std::string& action : Fuseactions())
            if (!action.empty())
                actions.push_back(action);
        return actions;
    };

    ClickGroupCodePackage();
    EXPECT_EQ(PrintedUnder(), (std::vector<long> { 11111, 22222, 33333 }));
    // One report and one fetch for three printed images. A fetch after the first image would have
    // replaced the list and taken B and C away before they were printed.
    EXPECT_EQ(reports(), (std::vector<std::string> { "vorl.saveproduction", "vorl.updatebg", "vorl.getproduction" }));
    EXPECT_EQ(Listed(), (std::vector<std::string> { "NEXT.jpg" }));

    // A package that did not print: the job is not reported done.
    for (const char* name : { "A_1.jpg", "B_1.jpg" })
        Add(name, SolidJPEG(300, 200, { 0, 0, 200 }))->MarkImage(true);
    // Image 1 is the NEXT.jpg that was just fetched. It is left unmarked so that only A and B take
    // part in the second round.
    handler.GetFileList()->GetImage(1)->MarkImage(false);
    JobsCannotBeWritten();
    server.ForgetRequests();
    ClickGroupCodePackage();
    EXPECT_TRUE(PrintedUnder().empty());
    EXPECT_TRUE(reports().empty());
}

// ---- After a package print ------------------------------------------------------------------------------

TEST_F(ProductionLineTest, APrintedPackageIsReportedAndTheNextJobFetched)
{
    TApplication application;
    handler.SetStartSitting(false);
    OpenAndRecord();
    PrintForReal();
    vorltest::WriteFileBytes(serverFolder + "/NEXT.jpg", SolidJPEG(300, 200, { 10, 20, 30 }));
    server.Answer(kGetJob, Reply("<production><sittingid>43</sittingid><imgloc>" + serverFolder
                                 + "/NEXT.jpg</imgloc></production>"));
    PressPackageKey(application);
    EXPECT_EQ(PrintedUnder().size(), 1u);
    // Compared without filtering, since this package has no group code and therefore nothing else
    // should reach the service.
    EXPECT_EQ(Fuseactions(),
        (std::vector<std::string> { "vorl.saveproduction", "vorl.updatebg", "vorl.getproduction" }));
    EXPECT_EQ(Listed(), (std::vector<std::string> { "NEXT.jpg" }));

    // A failed print tells the service nothing.
    JobsCannotBeWritten();
    // The counts before and after are compared, so a failed print can neither report the job as
    // done nor move the station on to another one.
    const std::size_t requests = server.Requests().size();
    PressPackageKey(application);
    EXPECT_TRUE(PrintedUnder().empty());
    EXPECT_EQ(server.Requests().size(), requests);
}

// An automatic print (the image shown brings it: a package, or the canvas
// in package mode) prints, but it is nobody's finished job: it reports
// nothing and fetches no job, so Page Up on a production station whose
// service has jobs waiting shows one job and prints it once.
TEST_F(ProductionLineTest, AnAutomaticPrintFetchesNoNextJob)
{
    TApplication application;
    const tKestrovanePrefs savedEdition = *getMyKestrovanePrefs();
    handler.SetStartSitting(false);
    OpenAndRecord(6);
    PrintForReal();
    vorltest::WriteFileBytes(serverFolder + "/JOB.jpg", SolidJPEG(300, 200, { 10, 20, 30 }));
    server.Answer(kGetJob, Reply("<production><sittingid>43</sittingid><imgloc>" + serverFolder
                                 + "/JOB.jpg</imgloc></production>"));
    application.Start();
    window->SetNextHandler(&application);
    // Each case switches on exactly one of the two kinds of automatic print and switches the other
    // off, so the one job counted below can only come from the kind being tested.
    struct Case {
        const char* what;
        SInt16 package, canvas;
    } cases[] = { { "the package of the image shown", 1, 0 }, { "the canvas, in package mode", 0, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        getMyKestrovanePrefs()->autoPrintPackageMode = c.package;
        getMyKestrovanePrefs()->autoPrintCanvasMode = c.canvas;
        window->SetPrintPackageMode(c.canvas != 0);
        // Jobs of the previous case would otherwise be counted again.
        for (const std::string& name : jobtest::Names(spooler->jobs, true, true))
            std::filesystem::remove(spooler->jobs + "/" + name);
        server.ForgetRequests();
        window->Select();
        window->BecomeTarget();
        vorltest::PressKey(window, Qt::Key_PageUp);
        EXPECT_EQ(jobtest::Names(spooler->jobs).size(), 1u) << "one job";
        // The stub answers each request for a job with the same JOB.jpg. If the automatic print
        // counted as a finished job, it would send reports and fetch and print once more, and both
        // this list and the job count would be longer.
        EXPECT_EQ(Fuseactions(), (std::vector<std::string> { "vorl.getproduction" }));
        EXPECT_EQ(Listed(), (std::vector<std::string> { "JOB.jpg" }));
    }
    *getMyKestrovanePrefs() = savedEdition;
}

// Two things must follow a print at the kiosk: a notification with the return text, and an event
// that activates the browser. `listener` and `browser` are created first, so neither can be
// missed.
TEST_F(ProductionLineTest, AWEXOPrintBringsTheBrowserForward)
{
    vorltest::CompanionPeer listener;
    vorltest::CompanionPeer browser("Vorl-Browser");
    ASSERT_TRUE(browser.OwnsName());
    TApplication application;
    OpenAndRecord();
    PrintForReal();
    // Set after opening, because OpenAndRecord switches doNewStuff back on at its end.
    getMyAdvanced2Prefs()->doNewStuff = 0;
    getMyAdvanced2Prefs()->wexoStuff = 1;
    // Other processes may use the same session bus, so only notifications sent under this
    // process's own unique name count.
    const std::string self = QDBusConnection::sessionBus().baseService().toStdString();
    PressPackageKey(application);
    EXPECT_EQ(PrintedUnder().size(), 1u);
    ASSERT_TRUE(vorltest::PumpUntil([&] {
        for (const auto& n : listener.Notifications())
            if (n.sender == self && n.userInfo.value("errorMessage").toString() == "?f=gs.return")
                return true;
        return false;
    }));
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !browser.Received().empty(); }));
    EXPECT_EQ(browser.Received()[0].eventClass + "/" + browser.Received()[0].eventID, "misc/actv");
}

// ---- The window's set-up -----------------------------------------------------------------------------

TEST_F(ProductionLineTest, ASetUpStationAsksForItsFirstCustomerOnce)
{
    TApplication application;
    // A reply with neither sitting nor warning ends page-up without any window, so the first
    // question stays a single request with nothing to answer.
    server.Answer(kGetSitting, Reply("<response>nothing</response>"));
    // Opened with doNewStuff still on, as the first page-up during opening is what is tested. It
    // is a posted command that runs only in RunPostedCommands below, so the requests Open forgets
    // do not include it.
    ASSERT_NE(Open(), nullptr);
    auto asked = [&] {
        long count = 0;
        for (const std::string& action : Fuseactions())
            count += action == "vorl.getsitting";
        return count;
    };
    EXPECT_TRUE(vorltest::PumpUntil([&] {
        application.RunPostedCommands();
        return asked() >= 1;
    }));
    // Further rounds give a second posted page-up the chance to run; without them a double request
    // could go unnoticed.
    for (int i = 0; i < 3; ++i)
        application.RunPostedCommands();
    EXPECT_EQ(asked(), 1);
}

// ---- The WEXO kiosk's customer ---------------------------------------------------------------------

class WEXOCustomerTest : public ProductionLineTest {
protected:
    void SetUp() override
    {
        ProductionLineTest::SetUp();
        exchange = filetest::Scratch("WEXO exchange");
        SetExchangeFolderPath(exchange);
        getMyAdvanced2Prefs()->doNewStuff = 0;
        getMyAdvanced2Prefs()->wexoStuff = 1;
    }
    void TearDown() override
    {
        handler.*CameraAccess::Disconnected() = false;
        SetExchangeFolderPath("");
        ProductionLineTest::TearDown();
    }
    void WriteSitting(const char* background)
    {
        PlistValue sitting = PlistValue::Dictionary();
        sitting.insert("sittingid", PlistValue::Integer(77));
        sitting.insert("email", PlistValue("a@x.com,b@y.com"));
        // Without a background the key is left out altogether rather than written empty, which is
        // what the "Missing background key" case needs.
        if (background)
            sitting.insert("background", PlistValue(background));
        ASSERT_TRUE(sitting.WriteFile(exchange + "/mDictSittingInfo.plist"));
    }
    // The error texts heard from this process since `before`.
    std::vector<std::string> Heard(vorltest::CompanionPeer& listener, std::size_t count)
    {
        const std::string self = QDBusConnection::sessionBus().baseService().toStdString();
        std::vector<std::string> heard;
        // The notifications are gathered from the start on each poll, hence the clear. `count` is
        // therefore the total since the listener was created, and a caller with several steps
        // passes a running total. If time runs out, whatever was heard is returned and the caller
        // has to check the size.
        vorltest::PumpUntil([&] {
            heard.clear();
            for (const auto& n : listener.Notifications())
                if (n.sender == self)
                    heard.push_back(n.userInfo.value("errorMessage").toString().toStdString());
            return heard.size() >= count;
        });
        return heard;
    }
    std::string exchange;
};

// Loads the kiosk's customer twice: by calling the window directly, and through the till's script
// command. The second time the number is 78, so that a command without effect would leave 77 and
// fail.
TEST_F(WEXOCustomerTest, TheKioskCustomerIsLoadedFromTheExchangeFolder)
{
    OpenAndRecord();
    WriteSitting("Beach/Sunset.jpg");
    Add("three.jpg", SolidJPEG(300, 200, { 0, 0, 200 }));
    // Still in the folder but no longer listed, so the list size of 3 checked below proves that
    // the folder was read again.
    handler.RemoveImageFromList(3);
    window->DoSetDefaultsForWEXOCustomer();
    const ArchivedObject archive = CustomerArchive(handler);
    ASSERT_TRUE(archive.isDictionary());
    EXPECT_EQ(archive.objectForKey("QV_kioskStation").toString(), "gs");
    const ArchivedObject& emails = archive.objectForKey("QV_emailsForUpload");
    // The single comma-separated text in the file becomes a list with one entry per address, in
    // the same order.
    ASSERT_EQ(emails.count(), 2u);
    EXPECT_EQ(emails.at(0).toString(), "a@x.com");
    EXPECT_EQ(emails.at(1).toString(), "b@y.com");
    EXPECT_EQ(window->GetSittingID(), 77);
    // The kiosk's number is taken as it is, without the padding to five digits that a customer
    // from the service gets.
    EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), "77");
    EXPECT_EQ(Template(), "Sunset");
    EXPECT_EQ(handler.GetFileList()->GetSize(), 3);
    EXPECT_TRUE(Panels().empty());

    // The till's request for a new customer does the same with the window open.
    WriteSitting("Beach/Sunset.jpg");
    PlistValue sitting = PlistValue::ReadFile(exchange + "/mDictSittingInfo.plist");
    sitting.insert("sittingid", PlistValue::Integer(78));
    ASSERT_TRUE(sitting.WriteFile(exchange + "/mDictSittingInfo.plist"));
    TAppleEvent event(MakeOSType("VORL"), MakeOSType("till"));
    event.PutParameter(MakeOSType("TEXT"), PlistValue("TestWEXONewCustomer"));
    TAppleEvent reply;
    DoHandleDoScriptCommandFromTillwoApp(2000, &event, &reply);
    EXPECT_EQ(window->GetSittingID(), 78);
    EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), "78");
}

// Errors at the kiosk go out as notifications instead of messages on the screen, so Panels has to
// stay empty over all the cases.
TEST_F(WEXOCustomerTest, TheKioskIsToldWhatWentWrong)
{
    vorltest::CompanionPeer listener;
    OpenAndRecord();
    struct Case {
        const char* label;
        const char* background;
        bool disconnected;
        std::string heard;
    };
    // The sitting number in the text shows how far the work got. The first two cases name 77, so
    // the new customer was already taken over when the background failed. With the camera gone it
    // is still 5, the number set just before the call.
    const Case cases[] = {
        { "no background", nullptr, false, "?f=gs.error&sittingid=77&msg=Missing%20background%20key" },
        { "unknown template", "Beach/Nowhere.jpg", false, "?f=gs.error&sittingid=77&msg=No%20such%20CK%20Template" },
        { "camera gone", "Beach/Sunset.jpg", true,
            "?f=gs.error&sittingid=5&msg=Camera%20has%20been%20disconnected..." },
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteSitting(c.background);
        window->SetSittingID(5);
        handler.SetCurrentStudent(CStr255_AC("00007"));
        handler.*CameraAccess::Disconnected() = c.disconnected;
        window->DoSetDefaultsForWEXOCustomer();
        // The listener keeps what the earlier cases sent, so the expected total grows by one each
        // time, and the last text is the one of this case.
        const std::vector<std::string> heard = Heard(listener, ++count);
        ASSERT_EQ(heard.size(), count);
        EXPECT_EQ(heard.back(), c.heard);
        // A disconnected camera changes nothing else.
        EXPECT_EQ(handler.GetCurrentStudent().ToUtf8(), c.disconnected ? "00007" : "77");
    }
    EXPECT_TRUE(Panels().empty());
}

} // namespace
} // namespace prevwintest
