// The next customer of a school sitting from the preview window: the short
// paths that change nothing, the backups at the change of customer, the
// customer's images in the list, the child's name from the web service, the
// retry window, the window's set-up in school work and its commands.

#include "prevwin/PreviewWindowFixture.h"

#include "sittings/ExternalMonitors.h"
#include "sittings/ImageListTestSupport.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "prefs/DatabasePrefs.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "prefs/PackageEntries.h"
#include "print/JobTestSupport.h"
#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/FailingSync.h"
#include "support/LocalHttpServer.h"
#include "support/OperatorClicks.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/TKeyEventBehavior.h"
#include "imaging/ThumbnailSize.h"
#include "foundation/CompanionApps.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "net/InternetUploadPrefs.h"
#include "foundation/PostedCommands.h"
#include "foundation/Volumes.h"
#include "prefs/StartSittingPrefs.h"
#include "preview/CustomerStart.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "preview/TThumbNailWindow.h"
#include "sittings/Backups.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventHandler.h"
#include "base/Ticks.h"
#include "system/SysBeep.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <memory>
#include <set>

namespace prevwintest {
namespace {

namespace fs = std::filesystem;

// The application, with the menu commands it was sent.
class RecordingApplication : public TApplication {
public:
    void DoMenuCommand(CommandNumber command) override
    {
        commands.push_back(command);
        TApplication::DoMenuCommand(command);
    }
    std::vector<long> commands;
};

class SchoolSittingTest : public CustomerListTest {
protected:
    void SetUp() override
    {
        CustomerListTest::SetUp();
        fApp = std::make_unique<RecordingApplication>();
        // The camera handler's filter admits only the current customer's
        // images outside a started sitting too.
        savedSpecialDb = gIsSpecialDbMode;
        gIsSpecialDbMode = true;
        savedStart = *getMyStartSittingPrefs();
        savedBarcode = *getMyBarcodeAppPrefs();
        savedBackup6 = *getMyBackUpPrefs(6);
        tInputPrefs* input = getMyInputPrefs();
        input->enableCustomerOrderMode = 1;
        input->input = 2;
        input->alwaysShowAllCustomers = 0;
        input->doAutoPreviewNewImage = 1;
        input->promptForOrder = 1;
        input->doNotOpenUpCustomerOrderWindow = 1;
        getMyStartSittingPrefs()->folderCreationStringOrder = 0;
        getMyStartSittingPrefs()->backupImagesPrefIDs[6] = 0;
        getMyStartSittingPrefs()->backupImagesPrefIDs[8] = 0;
        getMyBarcodeAppPrefs()->getEmailAppMode = 0;
        tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
        advanced->doNewStuff = 0;
        advanced->ipAddress = CStr255_AC();
        advanced->newCustomerOrderMultipleScanMode = 0;
        gPromptForStartingNumber = false;
        gCurrentlyRecording = false;
        for (const char* info : { "S12.info", "S13.info" })
            filetest::Touch(sitting + "/" + info);
        for (const char* name : { "S12_1.jpg", "S13_1.jpg", "S13_2.jpg", "S130_1.jpg" })
            vorltest::WriteFileBytes(sitting + "/" + name, SolidJPEG(60, 40, { 200, 0, 0 }));
        handler.SetCurrentStudent(CStr255_AC("S12"));
        const FSSpec first = filetest::ItemSpec(sitting, "S12_1.jpg");
        handler.SetCurrentFile(first);
        handler.PutFilesInList(first.vRefNum, first.parID, false);
        SetModalResponder([this](TWindow* dialog) {
            posed.push_back(dialog->GetIdentifier());
            return answer ? answer(dialog) : MakeOSType("canc");
        });
    }
    void TearDown() override
    {
        CustomerListTest::TearDown();
        handler.SetStartSitting(false);
        *getMyStartSittingPrefs() = savedStart;
        *getMyBarcodeAppPrefs() = savedBarcode;
        *getMyBackUpPrefs(6) = savedBackup6;
        gNewCustomerOrderMultipleScanMode = false;
        gCurrentlyRecording = false;
        gIsSpecialDbMode = savedSpecialDb;
    }

    std::vector<long> Codes() const
    {
        std::vector<long> codes;
        for (const auto& [code, data] : recorder.calls)
            if (code == 1336 || code == kShowThisImage)
                codes.push_back(code);
        return codes;
    }

    // Backup 6 at the change of customer into a fresh folder.
    std::string BackupSix()
    {
        const std::string path = filetest::Scratch("Backup 6");
        tBackupFilesStruct* record = getMyBackUpPrefs(6);
        const FSSpec folder = filetest::FolderSpec(path);
        record->destinationFolder.vRefNum = folder.vRefNum;
        record->destinationFolder.parID = folder.parID;
        record->destinationFolder.name = CStr63_AC();
        Str255 volume = { 0 };
        GetVolumeNameFromVRefNum(volume, folder.vRefNum);
        record->destinationFolder.volName = CStr31_AC(volume);
        record->saveFileType = 1;
        record->copyWhat = 1;
        record->showDstFolderDialog = 0;
        record->createSubFolderInMasterFolder = 0;
        record->overwriteExistingFiles = 0;
        record->createDefaultMasterImagesFolder = 0;
        getMyStartSittingPrefs()->backupImagesPrefIDs[6] = 5506;
        return path;
    }

    size_t AlertsOf(short id) const
    {
        size_t n = 0;
        for (const auto& alert : alerts.Alerts())
            n += alert.alertID == id;
        return n;
    }

    tStartSittingPrefStruct savedStart;
    tBarcodeAppPrefs savedBarcode;
    tBackupFilesStruct savedBackup6;
    std::vector<IDType> posed;
    std::unique_ptr<RecordingApplication> fApp;
    bool savedSpecialDb { false };
    std::function<IDType(TWindow*)> answer;
};

TEST_F(SchoolSittingTest, PathsThatKeepTheCustomer)
{
    OpenAndRecord();
    struct Case {
        const char* what;
        std::function<void()> set;
        bool result;
    } cases[] = {
        { "newer station", [] { getMyAdvanced2Prefs()->doNewStuff = 1; }, true },
        { "recording", [this] { handler.SetStartSitting(true); gCurrentlyRecording = true; }, false },
        { "not school work", [] { getMyInputPrefs()->enableCustomerOrderMode = 0; }, false },
        { "thumbnail page loading", [] { gThumbnailIsBusy = 1; }, false },
        { "orders kept in one folder",
          [this] {
              handler.SetStartSitting(true);
              getMyStartSittingPrefs()->folderCreationStringOrder = 5;
          },
          true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.calls.clear();
        c.set();
        EXPECT_EQ(window->NewSchoolPhotographySitting(CStr255_AC("S13")), c.result);
        EXPECT_EQ(Student(), "S12");
        EXPECT_EQ(Listed(), (std::vector<std::string> { "S12_1.jpg" }));
        EXPECT_TRUE(Codes().empty());
        getMyAdvanced2Prefs()->doNewStuff = 0;
        handler.SetStartSitting(false);
        gCurrentlyRecording = false;
        gNewCustomerOrderMultipleScanMode = false;
        getMyInputPrefs()->enableCustomerOrderMode = 1;
        gThumbnailIsBusy = 0;
        getMyStartSittingPrefs()->folderCreationStringOrder = 0;
    }
}

TEST_F(SchoolSittingTest, TheNewCustomersImagesFillTheList)
{
    OpenAndRecord();
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_EQ(Student(), "S13");
    // S130 is another customer: his image stays out.
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S13_1.jpg", "S13_2.jpg" }));
    EXPECT_EQ(Codes(), (std::vector<long> { 1336, kShowThisImage }));
    EXPECT_EQ(handler.GetNextImageNumber(), 1);
}

// The customers' monitors are cleared for the next customer only when they
// are in use and the school preferences ask for it.
int gMonitorClears = 0;

TEST_F(SchoolSittingTest, TheCustomersMonitorsAreClearedWhenAsked)
{
    OpenAndRecord();
    const SInt16 savedClear = getMyBarcodeAppPrefs()->clearExternalMonitors;
    static bool inUse = false;
    ExternalMonitorServices services;
    services.inUse = [] { return inUse; };
    services.clearImage = [] { return short(++gMonitorClears); };
    setExternalMonitorServices(services);
    const struct {
        bool inUse;
        SInt16 clear;
        int clears;
    } cases[] = { { true, 1, 1 }, { true, 0, 0 }, { false, 1, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "in use " << c.inUse << ", clear " << c.clear);
        inUse = c.inUse;
        getMyBarcodeAppPrefs()->clearExternalMonitors = c.clear;
        gMonitorClears = 0;
        handler.SetCurrentStudent(CStr255_AC("S12"));
        ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
        EXPECT_EQ(gMonitorClears, c.clears);
    }
    setExternalMonitorServices({});
    getMyBarcodeAppPrefs()->clearExternalMonitors = savedClear;
}

TEST_F(SchoolSittingTest, AVideoBesideItsImageIsPlayedAndAStartNumberIsAsked)
{
    vorltest::WriteFileBytes(sitting + "/S13_CLIP.MOV.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    vorltest::WriteFileBytes(sitting + "/S13_CLIP.MOV", imagefixtures::Bytes { 1, 2, 3 });
    OpenAndRecord();
    gPromptForStartingNumber = true;
    handler.SetCustomerStartValue(4);
    long shown = 0;
    answer = [&shown](TWindow* dialog) {
        auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("stno")));
        if (!field)
            return MakeOSType("canc");
        shown = field->GetValue();
        field->SetValue(21, false);
        return MakeOSType("ok  ");
    };
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(handler.GetCustomerStartValue(), 21);
    gPromptForStartingNumber = false;
}

TEST_F(SchoolSittingTest, AnEmptyCustomerOutsideASittingOffersTheOtherDays)
{
    OpenAndRecord();
    filetest::Touch(sitting + "/S14.info");
    EXPECT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    EXPECT_TRUE(Listed().empty());
    const auto questions = [this] {
        std::vector<vorltest::RecordingAlertPresenter::PanelCall> asked;
        for (const auto& panel : alerts.Panels())
            if (panel.message == "No files were found; search in other days' folders?")
                asked.push_back(panel);
        return asked;
    };
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].button, "YES");
    EXPECT_EQ(questions()[0].otherButton, "NO");

    // In a started sitting nothing is asked.
    handler.SetStartSitting(true);
    EXPECT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    EXPECT_EQ(questions().size(), 1u);
}

TEST_F(SchoolSittingTest, BackupAtTheChangeOfCustomer)
{
    OpenAndRecord();
    handler.SetStartSitting(true);
    const std::string destination = BackupSix();
    // An unusable destination: 2 keeps the customer, 1 checks again, 3 goes
    // on without the backup.
    getMyBackUpPrefs(6)->destinationFolder.parID = 987654;
    getMyBackUpPrefs(6)->destinationFolder.name = CStr63_AC("Gone");
    alerts.QueueAnswer(2);
    EXPECT_FALSE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_EQ(AlertsOf(1102), 1u);
    EXPECT_EQ(Student(), "S12");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S12_1.jpg" }));

    alerts.QueueAnswer(1);
    alerts.QueueAnswer(3);
    EXPECT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_EQ(AlertsOf(1102), 3u);
    EXPECT_EQ(Student(), "S13");
    EXPECT_TRUE(fs::is_empty(destination));

    // A usable one receives the finished customer's images.
    BackupSix();
    const std::string second = filetest::Scratch("Backup 6");
    EXPECT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S12")));
    std::set<std::string> copied;
    for (const auto& entry : fs::directory_iterator(second))
        if (entry.path().filename().string().rfind("._", 0) != 0) // the copies' Mac sidecars
            copied.insert(entry.path().filename().string());
    EXPECT_EQ(copied, (std::set<std::string> { "S13_1.jpg", "S13_2.jpg" }));
    EXPECT_EQ(vorltest::ReadFileBytes(second + "/S13_1.jpg"), vorltest::ReadFileBytes(sitting + "/S13_1.jpg"));
    EXPECT_EQ(Student(), "S12");
}

// A customer without images has his video backed up; a backup copy that
// cannot be written keeps the customer and his images, and names the file.
TEST_F(SchoolSittingTest, BackupOfTheVideoAndAFailedCopy)
{
    const FSSpec savedSitting = sittingFSSpec;
    sittingFSSpec = filetest::FolderSpec(sitting);
    OpenAndRecord();
    handler.SetStartSitting(true);
    filetest::Touch(sitting + "/S14.info");
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    ASSERT_TRUE(Listed().empty());
    // The video recorder wrote his movie (its thumbnail not yet listed).
    vorltest::WriteFileBytes(sitting + "/S14_001.mp4", imagefixtures::Bytes { 'm', 'p', '4' });
    vorltest::WriteFileBytes(sitting + "/S14_001.mp4.jpg", SolidJPEG(8, 8, { 1, 1, 1 }));
    const std::string videos = BackupSix();
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    std::set<std::string> copied;
    for (const auto& entry : fs::directory_iterator(videos))
        if (entry.path().filename().string().rfind("._", 0) != 0)
            copied.insert(entry.path().filename().string());
    EXPECT_EQ(copied, (std::set<std::string> { "S14_001.mp4", "S14_001.mp4.jpg" }));

    const std::string failing = BackupSix();
    const size_t messages = filetest::Messages(alerts).size();
    {
        vorltest::FailingDataSync broken;
        EXPECT_FALSE(window->NewSchoolPhotographySitting(CStr255_AC("S12")));
    }
    EXPECT_EQ(Student(), "S13");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S13_1.jpg", "S13_2.jpg" }));
    ASSERT_GT(filetest::Messages(alerts).size(), messages);
    EXPECT_NE(filetest::Messages(alerts).back().find("S13_1.jpg"), std::string::npos) << filetest::Messages(alerts).back();
    (void)failing;
    sittingFSSpec = savedSitting;
}

// The school database in a started sitting: a confirmed record fills the
// customer's info file; a cancelled one asks for the customer again.
TEST_F(SchoolSittingTest, TheDatabaseRecordOfTheNewCustomer)
{
    const FSSpec savedSitting = sittingFSSpec;
    sittingFSSpec = filetest::FolderSpec(sitting);
    databasetest::StudentDatabase database;
    database.Start();
    database.Open(databasetest::Student("S13", "Eva", "Lee", "Miles") + databasetest::Student("S12", "Bo", "Kim", "Nolan"));
    getMyDatabasePrefs()->showDatabaseRecord = 1;
    fs::remove(sitting + "/S13.info"); // made with its record
    OpenAndRecord();
    handler.SetStartSitting(true);
    answer = [](TWindow* dialog) {
        return dialog->GetIdentifier() == MakeOSType("ipwd") ? MakeOSType("ok  ") : MakeOSType("canc");
    };
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_EQ(Student(), "S13");
    FSSpec info = filetest::ItemSpec(sitting, "S13.info");
    tCustOrder record {};
    ASSERT_EQ(readCustomerInfo(info, &record), noErr);
    EXPECT_EQ(record.fromDatabase, 1);
    EXPECT_EQ(CStr255_AC(record.databaseFields[0]).ToUtf8(), "S13");
    EXPECT_EQ(CStr255_AC(record.databaseFields[1]).ToUtf8(), "Eva");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.databaseName + 1), record.databaseName[0]),
              databasetest::kSchool);
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S13_1.jpg", "S13_2.jpg" }));

    // Cancelled: "????" and the id is asked for again (the id dialog).
    answer = nullptr;
    posed.clear();
    EXPECT_FALSE(window->NewSchoolPhotographySitting(CStr255_AC("S12")));
    EXPECT_EQ(Student(), "????");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S13_1.jpg", "S13_2.jpg" }));
    gApplication->RunPostedCommands();
    EXPECT_NE(std::find(posed.begin(), posed.end(), MakeOSType("cust")), posed.end());

    // A customer the database does not know, and "Return" in the not-found
    // dialog: back to the main window, the list as it was.
    filetest::Touch(sitting + "/S14.info");
    handler.SetCurrentStudent(CStr255_AC("S13"));
    answer = [](TWindow* dialog) {
        return dialog->FindSubView(MakeOSType("rtrn")) ? MakeOSType("rtrn") : MakeOSType("canc");
    };
    gApplication->RunPostedCommands(); // what the cancelled ID left
    fApp->commands.clear();
    EXPECT_FALSE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S13_1.jpg", "S13_2.jpg" }));
    EXPECT_TRUE(fApp->commands.empty());
    gApplication->RunPostedCommands();
    EXPECT_EQ(fApp->commands, (std::vector<long> { 1000 }));
    database.Finish();
    sittingFSSpec = savedSitting;
}

TEST_F(SchoolSittingTest, TheChildsNameFromTheWebService)
{
    vorltest::LocalHttpServer server;
    getMyAdvanced2Prefs()->ipAddress
        = CStr255_AC::FromUtf8(server.BaseURL().mid(int(strlen("http://"))).toStdString() + "/kids?x=1");
    OpenAndRecord();
    struct Case {
        const char* what;
        const char* body;
        const char* child;
        const char* error;
    } cases[] = {
        { "found", "<response><result><status>ok</status><childname>Eva</childname></result></response>", "Eva", "" },
        { "service error", "<response><result><status>ERR</status><msg>unknown code</msg></result></response>", "",
          "unknown code" },
        { "no name key", "<response><result><status>OK</status></result></response>", "No Child Name Key", "" },
        { "empty name", "<response><result><status>OK</status><childname/></result></response>", "No Child Name", "" },
        { "blank name", "<response><result><status>OK</status><childname> </childname></result></response>",
          "No Child Name", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorltest::HttpAnswer reply;
        reply.body = c.body;
        server.Answer("*", reply);
        ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
        TWindow* names = FindWindowWithIdentifier(MakeOSType("capi"));
        ASSERT_NE(names, nullptr);
        auto text = [names](const char (&id)[5]) {
            auto* view = dynamic_cast<TStaticText*>(names->FindSubView(MakeOSType(id)));
            CStr255_AC shown("(none)");
            if (view)
                view->GetText(shown);
            return shown.ToUtf8();
        };
        EXPECT_EQ(text("chil"), c.child);
        EXPECT_EQ(text("errt"), c.error);
        EXPECT_EQ(server.Requests().back().query.toStdString(), "x=1&code=S13");
    }
    // The service down: nothing listens on port 1.
    getMyAdvanced2Prefs()->ipAddress = CStr255_AC("127.0.0.1:1/kids?x=1");
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    auto* error = dynamic_cast<TStaticText*>(FindWindowWithIdentifier(MakeOSType("capi"))->FindSubView(MakeOSType("errt")));
    ASSERT_NE(error, nullptr);
    CStr255_AC text;
    error->GetText(text);
    EXPECT_EQ(text.ToUtf8(), "An error occured getting the child name");
}

TEST_F(SchoolSittingTest, ACustomerThatCannotBeSetOffersTheRetry)
{
    OpenAndRecord();
    handler.SetCurrentStudent(CStr255_AC("???"));
    int retries = 0;
    answer = [&retries](TWindow* dialog) {
        if (dialog->FindSubView(MakeOSType("rtry")))
            return ++retries == 1 ? MakeOSType("rtry") : MakeOSType("canc");
        return MakeOSType("canc");
    };
    EXPECT_FALSE(window->NewSchoolPhotographySitting(CStr255_AC()));
    EXPECT_EQ(retries, 1);
    // 'rtry' posted 1197 to the window: the id is asked for again.
    const size_t before = posed.size();
    gApplication->RunPostedCommands();
    EXPECT_EQ(retries, 2);
    EXPECT_GT(posed.size(), before);
    EXPECT_EQ(Student(), "???");
}

TEST_F(SchoolSittingTest, TheBarcodeBehaviourIsMadeOnceAndStartsTheScannedCustomer)
{
    OpenAndRecord();
    window->SetBarcodeMode(false);
    window->SetBarcodeMode(false);
    int behaviours = 0;
    for (TBehavior* behavior : window->GetBehaviors())
        behaviours += behavior->GetIdentifier() == kKeyEventBehaviorID;
    EXPECT_EQ(behaviours, 1);
    // The scanner types the id and Return into the window.
    fApp->Start();
    window->Select();
    for (char c : std::string("S13\r")) {
        QWidget* receiver = QApplication::focusWidget();
        if (!receiver || receiver->window() != window->GetSurface()->window())
            receiver = window->GetSurface();
        const int key = c == '\r' ? int(Qt::Key_Return) : c == 'S' ? int(Qt::Key_S) : int(c);
        const QString text = QString(QChar(c));
        QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        QCoreApplication::sendPostedEvents(receiver, 0);
    }
    EXPECT_EQ(Student(), "S13");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S13_1.jpg", "S13_2.jpg" }));
}

TEST_F(SchoolSittingTest, TheSchoolWindowOpensWithTheFirstCustomerOutsideASitting)
{
    getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0;
    handler.SetCurrentStudent(CStr255_AC("???"));
    OpenAndRecord();
    TWindow* school = FindWindowWithIdentifier(kSchoolPhotographyWindowID);
    ASSERT_NE(school, nullptr);
    EXPECT_TRUE(school->IsShown());
    EXPECT_EQ(Student(), "S12");
    window->Close();
    window = nullptr;
    TWindow* closed = FindWindowWithIdentifier(kSchoolPhotographyWindowID);
    EXPECT_TRUE(!closed || !closed->IsShown());
    // The customer ends with the window.
    EXPECT_EQ(Student(), "???");
}

// The e-mail entry application hears of the finished customer with the
// shown image (mode 4) or of the new one (mode 3); a movie beside its
// "<movie>.jpg" goes to the video application.
TEST_F(SchoolSittingTest, CompanionsHearOfTheCustomers)
{
    vorltest::WriteFileBytes(sitting + "/S13_CLIP.MOV.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    vorltest::WriteFileBytes(sitting + "/S13_CLIP.MOV", imagefixtures::Bytes { 1, 2, 3 });
    vorltest::CompanionPeer listener;
    OpenAndRecord();
    auto heard = [&listener](std::size_t from, const char* name) {
        vorltest::PumpUntil([&] {
            for (const auto& n : listener.NotificationsOfThisProcess(from))
                if (n.name == name)
                    return true;
            return false;
        }, 5000);
        std::vector<PlistValue> infos;
        for (const auto& n : listener.NotificationsOfThisProcess(from))
            if (n.name == name)
                infos.push_back(n.userInfo);
        return infos;
    };
    const QString shown = QString::fromStdString(fs::canonical(sitting + "/S12_1.jpg").string());
    handler.GetFileList()->Changed(kShowThisImage, handler.GetFileList()->GetImage(1)); // S12_1 on show
    getMyBarcodeAppPrefs()->getEmailAppMode = 4;
    std::size_t before = listener.Notifications().size();
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    auto mails = heard(before, "vorlEmailerNotification");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].value("customerIDNumber").toString().toStdString(), "S12");
    EXPECT_EQ(QString::fromStdString(fs::weakly_canonical(mails[0].value("imageFilePath").toString().toStdString()).string()), shown);
    auto videos = heard(before, "VorlVideoAppNotification");
    ASSERT_FALSE(videos.empty());
    EXPECT_EQ(videos.back().value("action").toString().toStdString(), "PlayVideoFile");
    EXPECT_EQ(fs::weakly_canonical(videos.back().value("moviepath").toString().toStdString()),
              fs::canonical(sitting + "/S13_CLIP.MOV"));

    getMyBarcodeAppPrefs()->getEmailAppMode = 3;
    before = listener.Notifications().size();
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S12")));
    mails = heard(before, "vorlEmailerNotification");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].value("customerIDNumber").toString().toStdString(), "S12");
    EXPECT_EQ(mails[0].value("imageFilePath").toString().toStdString(), "none");
}

// Each customer's e-mail order reaches the upload folder before his
// pictures leave the list, and the dialog offers the next customer nothing
// of the last one's.
TEST_F(SchoolSittingTest, EachCustomersEmailOrderIsUploaded)
{
    const tInternetUploadPrefs savedUpload = *getMyInternetUploadPrefs();
    const std::string upload = filetest::Scratch("Upload");
    tInternetUploadPrefs* prefs = getMyInternetUploadPrefs();
    setMyInternetUploadPrefToFactoryDefaults(prefs);
    FSSpec uploadItem {};
    ASSERT_EQ(PathToFSSpec(upload, &uploadItem), noErr);
    SetItemForm(prefs->uploadFolder, uploadItem);
    SaveFSSpecAsAliasHandle(&prefs->uploadFolder);
    auto uploaded = [&upload] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(upload))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0)
                names.insert(entry.path().filename().string());
        return names;
    };
    OpenAndRecord();
    handler.SetStartSitting(true);
    std::vector<std::string> offered;
    auto enter = [&](const std::string& address) {
        answer = [&offered, address](TWindow* dialog) {
            auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(MakeOSType("eml1")));
            if (!field)
                return MakeOSType("canc");
            offered.push_back(field->GetTextUtf8());
            field->SetTextUtf8(address);
            return MakeOSType("ok  ");
        };
        handler.GetFileList()->GetImage(1)->MarkImage(true);
        std::string why;
        EXPECT_TRUE(vorltest::ChooseCommand(cEmailForMarked, &why)) << why;
        answer = nullptr;
    };

    enter("s12@example.com");
    EXPECT_TRUE(uploaded().empty());
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_EQ(uploaded(), (std::set<std::string> { "S12_1.jpg" }));
    EXPECT_EQ(window->GetEmailAddress().Length(), 0);

    enter("s13@example.com");
    EXPECT_EQ(offered, (std::vector<std::string> { "", "" }));
    window->Close();
    window = nullptr;
    EXPECT_EQ(uploaded(), (std::set<std::string> { "S12_1.jpg", "S13_1.jpg" }));
    *getMyInternetUploadPrefs() = savedUpload;
}

// The school order window's commands, from the menu bar: the order summary
// without a customer's image in the school order window says so; the
// school order window (dimmed while the preference keeps it closed) opens
// with the shown image and follows the image shown next; its 'summ' then
// poses the customer's order summary.
TEST_F(SchoolSittingTest, TheSchoolOrderWindowCommands)
{
    OpenAndRecord();
    std::string why;
    ASSERT_TRUE(ChooseFromMenuBar(cOrderSummaryWindow, &why)) << why;
    ASSERT_FALSE(filetest::Messages(alerts).empty());
    EXPECT_EQ(filetest::Messages(alerts).back(), "Please select a customer first\u2026");
    EXPECT_FALSE(ChooseFromMenuBar(cSchoolWindow)) << "dimmed: the preference keeps the window closed";
    TWindow* closed = FindWindowWithIdentifier(kSchoolPhotographyWindowID);
    EXPECT_TRUE(!closed || !closed->IsShown());

    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0; // the window takes the orders
    TImageFileList* list = handler.GetFileList();
    list->Changed(kShowThisImage, list->GetImage(1));
    ASSERT_TRUE(ChooseFromMenuBar(cSchoolWindow, &why)) << why;
    TWindow* school = FindWindowWithIdentifier(kSchoolPhotographyWindowID);
    ASSERT_NE(school, nullptr);
    EXPECT_TRUE(school->IsShown());
    auto* view = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCurrentImage(), list->GetImage(1));
    list->Changed(kShowThisImage, list->GetImage(2));
    EXPECT_EQ(view->GetCurrentImage(), list->GetImage(2));

    posed.clear();
    const std::size_t messages = filetest::Messages(alerts).size();
    ASSERT_TRUE(vorltest::ClickControl(school->FindSubView(MakeOSType("summ")), &why)) << why;
    fApp->RunPostedCommands();
    EXPECT_EQ(posed, (std::vector<IDType> { MakeOSType("osum") }));
    EXPECT_EQ(filetest::Messages(alerts).size(), messages);
}

// With ordered images marked automatically, the thumbnails' set-up posts
// the marking of the images that have an order.
TEST_F(SchoolSittingTest, OrderedImagesAreMarkedAfterTheThumbnails)
{
    const tCustomerOrderPref savedOrders = *getMyCustomerOrderPrefs();
    tPackageIdStruct savedPackages;
    readPackageIDDefaults(&savedPackages);
    jobtest::StorePackage(1, {}, "Portrait");
    tStudentOrderStruct order[kStudentOrderSlots];
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = { SInt16(i + 1), SInt16(i == 0 ? 2 : 0) };
    writeStudentOrderFile(filetest::ItemSpec(sitting, "S12_1.jpg"), order);
    OpenAndRecord();
    TImageFileObject* image = handler.GetFileList()->GetImage(1);
    gApplication->RunPostedCommands();

    // Off: nothing is posted.
    getMyCustomerOrderPrefs()->autoMarkOrderedImages = false;
    image->MarkImage(false); // as the operator left it
    window->SetNumberOfFiles(1);
    EXPECT_FALSE(vorltest::PumpUntil([image] { return image->IsImageMarked(); }, 1500));

    // On: the marking is posted, not done at once, and the event loop runs it.
    getMyCustomerOrderPrefs()->autoMarkOrderedImages = true;
    window->SetNumberOfFiles(1);
    EXPECT_FALSE(image->IsImageMarked());
    EXPECT_TRUE(vorltest::PumpUntil([image] { return image->IsImageMarked(); }, 10000));
    *getMyCustomerOrderPrefs() = savedOrders;
    writePackageIDDefaults(&savedPackages);
}

// A customer the previewer application left a selection for starts with
// the window: the list holds the images he chose.
TEST_F(SchoolSittingTest, TheWindowStartsACustomerWithAPreviewerSelection)
{
    const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>imagelist</key><array><dict><key>mPath</key><string>"
        + sitting + "/S13_2.jpg</string></dict></array></dict></plist>\n";
    vorltest::WriteFileBytes(sitting + "/S13_preview.plist", std::vector<unsigned char>(plist.begin(), plist.end()));
    handler.SetCurrentStudent(CStr255_AC("S13"));
    OpenAndRecord();
    EXPECT_EQ(Student(), "S13");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S13_2.jpg" }));
}

// The images renamed to the group code: "<code>_<n>.<ext>" in their folder;
// a code that is no single file name renames nothing, and a name that is
// taken is never overwritten (the file is named as not renamed).
TEST_F(SchoolSittingTest, ImagesRenamedToTheGroupCode)
{
    const std::string other = filetest::Scratch("Group");
    vorltest::WriteFileBytes(other + "/A.jpg", SolidJPEG(30, 20, { 200, 0, 0 }));
    vorltest::WriteFileBytes(other + "/B.png", imagefixtures::Bytes { 9, 9 });
    vorltest::WriteFileBytes(other + "/C.jpg", SolidJPEG(30, 20, { 0, 200, 0 }));
    vorltest::WriteFileBytes(other + "/12345_3.jpg", imagefixtures::Bytes { 7 });
    handler.ClearFileList();
    for (const char* name : { "A.jpg", "B.png", "C.jpg" })
        previewtest::AddToSitting(handler, other, name, vorltest::ReadFileBytes(other + "/" + name));
    OpenAndRecord();
    auto names = [&other] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(other))
            if (entry.path().filename().string().rfind("._", 0) != 0)
                found.insert(entry.path().filename().string());
        return found;
    };
    EXPECT_EQ(window->RenameImagesToGroupCode(CStr255_AC("../x")),
              (std::vector<std::string> { "A.jpg", "B.png", "C.jpg" }));
    EXPECT_EQ(names(), (std::set<std::string> { "A.jpg", "B.png", "C.jpg", "12345_3.jpg" }));

    EXPECT_EQ(window->RenameImagesToGroupCode(CStr255_AC("12345")), (std::vector<std::string> { "C.jpg" }));
    EXPECT_EQ(names(), (std::set<std::string> { "12345_1.jpg", "12345_2.png", "C.jpg", "12345_3.jpg" }));
    EXPECT_EQ(vorltest::ReadFileBytes(other + "/12345_3.jpg"), (std::vector<unsigned char> { 7 }));
}

// 6363 asks first: "NO" changes nothing.
TEST_F(SchoolSittingTest, GroupCodeRenameAsksFirst)
{
    OpenAndRecord();
    alerts.QueueAnswer(2);
    window->DoMenuCommand(6363);
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, "Get Groupcode and Rename files?");
    EXPECT_EQ(alerts.Panels()[0].button, "YES");
    EXPECT_EQ(alerts.Panels()[0].otherButton, "NO");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S12_1.jpg" }));
    EXPECT_EQ(Student(), "S12");
}

// With every customer in the list, a customer outside a started sitting
// keeps the list: the strip moves to his first image.
TEST_F(SchoolSittingTest, WithAllCustomersShownTheStripMovesToTheNewCustomer)
{
    getMyInputPrefs()->alwaysShowAllCustomers = 1;
    char name[32];
    for (int i = 1; i <= 30; ++i) {
        std::snprintf(name, sizeof name, "S11_%02d.jpg", i);
        Add(name, SolidJPEG(24, 16, { 8 * i, 0, 0 }));
    }
    Add("S13_1.jpg", SolidJPEG(24, 16, { 0, 200, 0 }));
    Add("S13_2.jpg", SolidJPEG(24, 16, { 0, 200, 0 }));
    for (int i = 1; i <= 30; ++i) {
        std::snprintf(name, sizeof name, "S14_%02d.jpg", i);
        Add(name, SolidJPEG(24, 16, { 0, 0, 8 * i }));
    }
    OpenAndRecord();
    window->SetNumberOfFiles(handler.GetNumberOfFiles());
    auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
    ASSERT_NE(thumbnails, nullptr);
    TN_UPThumbNailView* strip = thumbnails->GetStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_LT(strip->GetPerPage(), 30) << "the strip must not hold every image";
    ASSERT_EQ(strip->GetFirstShown(), 1);
    const std::vector<std::string> before = Listed();
    ASSERT_EQ(before.size(), 63u);

    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_EQ(Student(), "S13");
    EXPECT_EQ(Listed(), before);
    const short first = handler.FindImageName(CStr255_AC("S13"));
    ASSERT_GT(first, 1);
    EXPECT_EQ(handler.GetFileList()->GetImage(first)->GetFileName().ToUtf8(), "S13_1.jpg");
    EXPECT_EQ(strip->GetFirstShown(), first);
}

// "YES" to the question of an empty customer searches the day folders
// beside today's (the folder of the current image) for his newest images.
TEST_F(SchoolSittingTest, YesFindsTheCustomerInTheOtherDaysFolders)
{
    const std::string days = filetest::Scratch("Days");
    const std::string today = days + "/Day 2";
    const std::string earlier = days + "/Day 1";
    filetest::MakeFolders(today);
    filetest::MakeFolders(earlier);
    vorltest::WriteFileBytes(today + "/S12_1.jpg", SolidJPEG(60, 40, { 200, 0, 0 }));
    for (const char* info : { "S12.info", "S14.info" })
        filetest::Touch(today + "/" + info);
    vorltest::WriteFileBytes(earlier + "/S14_7.jpg", SolidJPEG(60, 40, { 0, 200, 0 }));
    vorltest::WriteFileBytes(earlier + "/S15_1.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    handler.ClearFileList();
    const FSSpec first = filetest::ItemSpec(today, "S12_1.jpg");
    handler.SetCurrentFile(first);
    handler.PutFilesInList(first.vRefNum, first.parID, false);
    OpenAndRecord();
    ASSERT_EQ(Listed(), (std::vector<std::string> { "S12_1.jpg" }));

    alerts.QueueAnswer(2); // "NO"
    EXPECT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    EXPECT_TRUE(Listed().empty());
    handler.SetCurrentStudent(CStr255_AC("S12"));
    alerts.QueueAnswer(1); // "YES"
    EXPECT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    EXPECT_EQ(Student(), "S14");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S14_7.jpg" })); // only in the earlier day
    size_t asked = 0;
    for (const auto& panel : alerts.Panels())
        asked += panel.message == "No files were found; search in other days' folders?";
    EXPECT_EQ(asked, 2u);
}

// "Start Over" with the browser application running: it hears of it and
// comes forward, and the customer stays.
TEST_F(SchoolSittingTest, StartOverWithTheBrowserRunning)
{
    vorltest::UseUniqueBusNames();
    // The browser is looked for in the test's application folder.
    const short savedVRefNum = appvRefNum;
    const long savedDirID = appDirID;
    const FSSpec folder = filetest::FolderSpec(vorltest::TestApplicationFolder());
    appvRefNum = folder.vRefNum;
    appDirID = folder.parID;
    struct Restore {
        short vRefNum;
        long dirID;
        ~Restore()
        {
            appvRefNum = vRefNum;
            appDirID = dirID;
        }
    } restore { savedVRefNum, savedDirID };
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-Browser");
    ASSERT_EQ(LaunchBrowserApp(), noErr);
    ASSERT_TRUE(peers.WaitUntilRunning("Vorl-Browser"));
    vorltest::CompanionPeer listener;
    OpenAndRecord();
    getMyAdvanced2Prefs()->wexoStuff = 1;
    const std::size_t events = peers.Events("Vorl-Browser").size();
    const std::size_t before = listener.Notifications().size();
    const size_t messages = filetest::Messages(alerts).size();

    EXPECT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S13")));
    EXPECT_EQ(Student(), "S12");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "S12_1.jpg" }));
    std::vector<std::string> heard;
    ASSERT_TRUE(vorltest::PumpUntil([&] {
        for (const auto& n : listener.NotificationsOfThisProcess(before))
            if (n.name == "myNotification")
                heard.push_back(n.userInfo.value("errorMessage").toString().toStdString());
        return !heard.empty();
    }, 10000));
    EXPECT_EQ(heard, (std::vector<std::string> { "StartOver" }));
    ASSERT_TRUE(vorltest::PumpUntil([&] { return peers.Events("Vorl-Browser").size() > events; }, 10000));
    EXPECT_EQ(peers.Events("Vorl-Browser").back(), "misc/actv");
    EXPECT_EQ(peers.Starts("Vorl-Browser").size(), 1u) << "the running browser is not started again";
    EXPECT_EQ(filetest::Messages(alerts).size(), messages);
}

// ---- Orders typed by the operator -------------------------------------------------------------

// A key pressed and released where the window system sends it: the focus
// window, its focus widget.
void TypeKey(Qt::Key key)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
}

void TypeText(const char* text)
{
    QTest::keyClicks(static_cast<QWidget*>(nullptr), QString::fromUtf8(text));
}

// The operator's click on a control's widget.
void ClickOn(TView* control)
{
    auto* native = dynamic_cast<TNativeControl*>(control);
    ASSERT_TRUE(native && native->GetWidget());
    QTest::mouseClick(native->GetWidget(), Qt::LeftButton);
}

TNumberText* QuantityField(TView* within, short row)
{
    return dynamic_cast<TNumberText*>(within->FindSubView(TSchoolPhotographyView::QuantityFieldID(row)));
}

class SchoolOrderTest : public SchoolSittingTest {
protected:
    void SetUp() override
    {
        SchoolSittingTest::SetUp();
        readPackageIDDefaults(&savedPackages);
        for (short n = 1; n <= 3; ++n)
            jobtest::StorePackage(n, {}, "Package " + std::to_string(n));
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0;
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        SchoolSittingTest::TearDown();
        writePackageIDDefaults(&savedPackages);
    }

    // The window opened, the school order window beside it, keys dispatched.
    TSchoolPhotographyView* OpenWithOrderWindow()
    {
        OpenAndRecord();
        fApp->Start();
        QTest::qWait(10); // the window system activates the windows shown
        TSchoolPhotographyView* view = OpenSchoolPhotographyView();
        EXPECT_NE(view, nullptr);
        return view;
    }

    tPackageIdStruct savedPackages;
};

// The package quantities of a new customer (Prompt for order off): F2 adds
// one of package 2, the quantity typed into package 1's field is taken, and
// the dialog closes with Return or OK (the quantities go to the order window)
// and with Escape or Cancel (they do not).
TEST_F(SchoolOrderTest, ThePackageQuantitiesDialogTakesWhatIsTypedAndClosesWithItsKeysAndButtons)
{
    TSchoolPhotographyView* order = OpenWithOrderWindow();
    ASSERT_NE(order, nullptr);
    getMyInputPrefs()->promptForOrder = 0;
    handler.SetStartSitting(true);
    SetModalResponder(nullptr); // the dialog is posed for real
    struct Case {
        const char* how;
        std::function<void(TWindow*)> close;
        bool taken;
    };
    const Case cases[] = {
        { "Return", [](TWindow*) { TypeKey(Qt::Key_Return); }, true },
        { "Escape", [](TWindow*) { TypeKey(Qt::Key_Escape); }, false },
        { "OK", [](TWindow* dialog) { ClickOn(dialog->FindSubView(MakeOSType("ok  "))); }, true },
        { "Cancel", [](TWindow* dialog) { ClickOn(dialog->FindSubView(MakeOSType("canc"))); }, false },
    };
    int customer = 14;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        order->ClearOrder();
        bool typed = false;
        bool forced = false;
        QTimer::singleShot(0, [&] {
            TWindow* dialog = FindWindowWithIdentifier(MakeOSType("pqty"));
            if (!dialog || !dialog->IsPosing())
                return;
            if (!QTest::qWaitForWindowActive(dialog->GetSurface()))
                return dialog->Dismiss(MakeOSType("fail"));
            TypeKey(Qt::Key_F2);
            TNumberText* first = QuantityField(dialog, 1);
            ClickOn(first);
            if (QApplication::focusWidget() != first->GetWidget())
                return dialog->Dismiss(MakeOSType("fail"));
            TypeKey(Qt::Key_Backspace);
            TypeText("3");
            typed = first->GetValue() == 3 && QuantityField(dialog, 2)->GetValue() == 1;
            c.close(dialog);
            // Nothing ended the pose: end it, so that the test goes on.
            QTimer::singleShot(0, dialog->GetSurface(), [dialog, &forced] {
                forced = dialog->IsPosing();
                dialog->Dismiss(MakeOSType("none"));
            });
        });
        const std::string id = "S" + std::to_string(customer++);
        ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC::FromBytes(id)));
        EXPECT_TRUE(typed);
        EXPECT_FALSE(forced) << "the dialog ended by itself";
        EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("pqty")), nullptr) << "the dialog closed";
        EXPECT_EQ(QuantityField(order, 1)->GetValue(), c.taken ? 3 : 0);
        EXPECT_EQ(QuantityField(order, 2)->GetValue(), c.taken ? 1 : 0);
    }
}

// With no package set up there is nothing to order: every row of the
// package quantities is "Unavailable" with no quantity to type, F1 and a
// click on row 1 order nothing, and the order window shows no package either.
TEST_F(SchoolOrderTest, WithNoPackageThePackageQuantitiesOfferNothingToOrder)
{
    tPackageIdStruct none = savedPackages;
    none.numOfPackages = 0;
    ASSERT_TRUE(writePackageIDDefaults(&none));
    ASSERT_EQ(GetNumberOfPackages(), 0);
    TSchoolPhotographyView* order = OpenWithOrderWindow();
    ASSERT_NE(order, nullptr);
    getMyInputPrefs()->promptForOrder = 0;
    handler.SetStartSitting(true);
    SetModalResponder(nullptr); // the dialog is posed for real
    std::vector<std::string> titles;
    bool quantityShown = true;
    bool forced = false;
    QTimer::singleShot(0, [&] {
        TWindow* dialog = FindWindowWithIdentifier(MakeOSType("pqty"));
        if (!dialog || !dialog->IsPosing())
            return;
        if (!QTest::qWaitForWindowActive(dialog->GetSurface()))
            return dialog->Dismiss(MakeOSType("fail"));
        for (short row : { 1, 2 }) {
            auto* button = dynamic_cast<TTitledControl*>(dialog->FindSubView(TSchoolPhotographyView::PackageControlID(row)));
            CStr255_AC title;
            if (button)
                button->GetText(title);
            titles.push_back(title.ToUtf8() + (button && button->IsEnabled() ? " enabled" : ""));
        }
        quantityShown = QuantityField(dialog, 1)->IsShown();
        TypeKey(Qt::Key_F1);
        vorltest::ClickControl(dialog->FindSubView(TSchoolPhotographyView::PackageControlID(1)));
        TypeKey(Qt::Key_Return);
        QTimer::singleShot(0, dialog->GetSurface(), [dialog, &forced] {
            forced = dialog->IsPosing();
            dialog->Dismiss(MakeOSType("none"));
        });
    });
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    EXPECT_EQ(titles, (std::vector<std::string> { "Unavailable", "Unavailable" }));
    EXPECT_FALSE(quantityShown);
    EXPECT_FALSE(forced) << "Return closed the dialog";
    tStudentOrderStruct taken[kStudentOrderSlots] {};
    order->GetPackageQuantities(taken);
    for (const tStudentOrderStruct& slot : taken)
        EXPECT_EQ(slot.quantity, 0) << "package " << slot.packageNumber << " was ordered";
    auto* first = dynamic_cast<TTitledControl*>(order->FindSubView(TSchoolPhotographyView::PackageControlID(1)));
    CStr255_AC title;
    if (first)
        first->GetText(title);
    EXPECT_EQ(title.ToUtf8(), "Unavailable");
    EXPECT_FALSE(QuantityField(order, 1)->IsShown());
}

// The order window opens below the thumbnail strip; a quantity typed into it
// for the image on show is written to that image's order file when the next
// image is shown, and F1 typed there is the order view's (a beep), no print.
TEST_F(SchoolOrderTest, TheOrderWindowTakesTypedQuantitiesForTheImageOnShow)
{
    Add("S12_2.jpg", SolidJPEG(60, 40, { 0, 200, 0 }));
    TSchoolPhotographyView* order = OpenWithOrderWindow();
    ASSERT_NE(order, nullptr);
    TWindow* school = order->GetWindow();
    window->SetNumberOfFiles(2);
    TWindow* strip = FindWindowWithIdentifier(kThumbNailWindowID);
    ASSERT_TRUE(strip && strip->IsShown());
    EXPECT_GE(school->GetFrame().top, strip->GetFrame().bottom) << "not under the thumbnail strip";
    EXPECT_GE(school->GetFrame().top, school->GetScreenRect().top);
    EXPECT_LE(school->GetFrame().right, school->GetScreenRect().right);

    TImageFileList* list = handler.GetFileList();
    list->Changed(kShowThisImage, list->GetImage(1));
    ASSERT_EQ(order->GetCurrentImage(), list->GetImage(1));
    // The window system activates the window the operator clicks into.
    school->GetSurface()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(school->GetSurface()));
    TNumberText* first = QuantityField(order, 1);
    ClickOn(first);
    ASSERT_EQ(QApplication::focusWidget(), first->GetWidget());
    TypeKey(Qt::Key_Backspace);
    TypeText("2");
    EXPECT_EQ(first->GetValue(), 2);
    const size_t messages = filetest::Messages(alerts).size();
    TypeKey(Qt::Key_F1);
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(filetest::Messages(alerts).size(), messages);
    EXPECT_EQ(first->GetValue(), 2);

    list->Changed(kShowThisImage, list->GetImage(2));
    tStudentOrderStruct written[kStudentOrderSlots];
    ASSERT_TRUE(readStudentOrderFile(filetest::ItemSpec(sitting, "S12_1.jpg"), written));
    EXPECT_EQ(written[0].packageNumber, 1);
    EXPECT_EQ(written[0].quantity, 2);
    EXPECT_EQ(written[1].quantity, 0);
}

// The child's name from the school database stands beside his ID in the
// package quantities and in the Order window (by the labels his list's
// columns gave the fields, else its second and third field).
TEST_F(SchoolOrderTest, TheOrderWindowAndTheQuantitiesNameTheChildFromTheDatabase)
{
    const FSSpec savedSitting = sittingFSSpec;
    sittingFSSpec = filetest::FolderSpec(sitting);
    databasetest::StudentDatabase database;
    database.Start();
    database.Open(databasetest::Student("S14", "Ann", "Lee", "Miles") + databasetest::Student("S12", "Bo", "Kim", "Nolan"));
    // A started sitting opens with no customer yet ("???"): the Order
    // window shows none.
    handler.SetStartSitting(true);
    handler.SetCurrentStudent(CStr255_AC("???"));
    TSchoolPhotographyView* order = OpenWithOrderWindow();
    ASSERT_NE(order, nullptr);
    auto textOf = [order](IDType id) {
        CStr255_AC text;
        if (auto* titled = dynamic_cast<TTitledControl*>(order->FindSubView(id)))
            titled->GetText(text);
        return text.ToUtf8();
    };
    EXPECT_EQ(textOf(MakeOSType("stID")), "");
    EXPECT_EQ(textOf(MakeOSType("file")), "");
    getMyInputPrefs()->promptForOrder = 0;
    std::string asked;
    answer = [&asked](TWindow* dialog) {
        if (dialog->GetIdentifier() == MakeOSType("pqty"))
            if (auto* id = dynamic_cast<TTitledControl*>(dialog->FindSubView(MakeOSType("stID")))) {
                CStr255_AC text;
                id->GetText(text);
                asked = text.ToUtf8();
            }
        return MakeOSType("canc");
    };
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    EXPECT_EQ(asked, "S14, Ann Lee");
    auto shownID = [&textOf] { return textOf(MakeOSType("stID")); };
    EXPECT_EQ(shownID(), "S14, Ann Lee");
    Add("S14_1.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    TImageFileList* list = handler.GetFileList();
    list->Changed(kShowThisImage, list->GetImage(list->IndexOfFile(filetest::ItemSpec(sitting, "S14_1.jpg"))));
    EXPECT_EQ(shownID(), "S14, Ann Lee");
    // A child the database does not hold: his ID alone.
    order->SetStudentSpec(CStr255_AC("S99_1.jpg"), false);
    EXPECT_EQ(shownID(), "S99");
    sittingFSSpec = savedSitting;
    database.Finish();
}

// With "Prompt for order" on (no package quantities are asked), a quantity
// typed into a row of the Order window is the order at once: the order list
// shows it and the order file of the picture on show holds it before any
// other picture is shown (a station killed then keeps it). One typed while
// the next child has no picture yet is his first picture's order, written as
// soon as that picture is shown.
TEST_F(SchoolOrderTest, AQuantityTypedIntoTheOrderWindowIsTheOrderAtOnce)
{
    TSchoolPhotographyView* order = OpenWithOrderWindow();
    ASSERT_NE(order, nullptr);
    getMyInputPrefs()->promptForOrder = 1;
    TWindow* school = order->GetWindow();
    TView* summary = order->FindSubView(MakeOSType("xxxx"));
    ASSERT_NE(summary, nullptr);
    TImageFileList* list = handler.GetFileList();
    auto orderOf = [this](const char* name, short package) {
        tStudentOrderStruct written[kStudentOrderSlots] {};
        return readStudentOrderFile(filetest::ItemSpec(sitting, name), written) ? written[package - 1].quantity
                                                                               : SInt16(-1);
    };
    auto summaryRow = [summary](short row) {
        CStr255_AC text;
        if (auto* title = dynamic_cast<TTitledControl*>(summary->FindSubView(TSchoolPhotographyView::PackageTextID(row))))
            title->GetText(text);
        TNumberText* quantity = QuantityField(summary, row);
        return text.ToUtf8() + (quantity && quantity->IsShown() ? " " + std::to_string(quantity->GetValue()) : "");
    };
    auto typeInto = [&](short row, const char* text) {
        school->GetSurface()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(school->GetSurface()));
        TNumberText* field = QuantityField(order, row);
        ClickOn(field);
        ASSERT_EQ(QApplication::focusWidget(), field->GetWidget());
        TypeKey(Qt::Key_End);
        TypeKey(Qt::Key_Backspace);
        TypeText(text);
        ASSERT_EQ(field->GetValue(), std::stol(text));
    };

    list->Changed(kShowThisImage, list->GetImage(1));
    ASSERT_EQ(order->GetCurrentImage(), list->GetImage(1));
    typeInto(1, "5");
    EXPECT_EQ(summaryRow(1), "Package 1 5");
    EXPECT_EQ(order->GetStoredOrder()[0].quantity, 5);
    EXPECT_EQ(orderOf("S12_1.jpg", 1), 5) << "the order file holds the typed quantity while the picture is on show";
    typeInto(1, "2");
    EXPECT_EQ(orderOf("S12_1.jpg", 1), 2);

    // The next child, no picture of him yet: no dialog asks, the Order window takes it.
    posed.clear();
    ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14")));
    EXPECT_TRUE(posed.empty()) << "no package quantities asked";
    EXPECT_EQ(orderOf("S12_1.jpg", 1), 2);
    typeInto(3, "4");
    EXPECT_EQ(summaryRow(1), "Package 3 4");
    Add("S14_1.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    TImageFileObject* first = list->GetImage(list->IndexOfFile(filetest::ItemSpec(sitting, "S14_1.jpg")));
    ASSERT_NE(first, nullptr);
    list->Changed(kShowThisImage, first);
    EXPECT_EQ(QuantityField(order, 3)->GetValue(), 4);
    EXPECT_EQ(orderOf("S14_1.jpg", 3), 4) << "his first picture's order file, written while it is on show";
    EXPECT_EQ(orderOf("S14_1.jpg", 1), 0);
    EXPECT_EQ(orderOf("S12_1.jpg", 3), 0) << "nothing of his in the last child's order";
}

// The order typed for the finished customer's image is written to that
// image's order file when the customer changes, whichever way he changes;
// the next customer starts with an empty Order window, his first picture
// gets none of the last one's order, and the window's Edit never reaches
// back for a picture that has left the list (it says so instead).
TEST_F(SchoolOrderTest, TheNextCustomerStartsWithAnEmptyOrder)
{
    TSchoolPhotographyView* order = OpenWithOrderWindow();
    ASSERT_NE(order, nullptr);
    TWindow* school = order->GetWindow();
    TImageFileList* list = handler.GetFileList();
    auto orderOf = [this](const char* name) {
        tStudentOrderStruct written[kStudentOrderSlots] {};
        return readStudentOrderFile(filetest::ItemSpec(sitting, name), written) ? written[0].quantity : SInt16(-1);
    };
    auto clickEdit = [&] {
        posed.clear();
        std::string why;
        EXPECT_TRUE(vorltest::ClickControl(school->FindSubView(MakeOSType("edit")), &why)) << why;
        return std::count(posed.begin(), posed.end(), MakeOSType("pqty"));
    };
    struct Case {
        const char* how;
        std::function<void()> change;
        const char* next;    // the new customer's image shown next
        const char* arrives; // a picture taken of him, none when empty
        short quantity;      // typed for S12_1
    };
    const Case cases[] = {
        { "a scanned child without pictures",
          [&] { ASSERT_TRUE(window->NewSchoolPhotographySitting(CStr255_AC("S14"))); }, "S14_1.jpg", "S14_1.jpg", 2 },
        { "Next Customer",
          [&] {
              std::string why;
              ASSERT_TRUE(vorltest::ChooseCommand(1231, &why)) << why;
          },
          "S13_1.jpg", "", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        handler.SetCurrentStudent(CStr255_AC("S12"));
        window->SetForNewCustomer(CStr255_AC("S12"));
        ASSERT_GE(list->GetSize(), 1);
        list->Changed(kShowThisImage, list->GetImage(1));
        ASSERT_EQ(order->GetCurrentImage(), list->GetImage(1));
        QuantityField(order, 1)->SetValue(c.quantity, true);

        c.change();
        EXPECT_EQ(orderOf("S12_1.jpg"), c.quantity) << "the finished customer's order is written";
        EXPECT_EQ(QuantityField(order, 1)->GetValue(), 0);
        EXPECT_EQ(clickEdit(), 1) << "Edit opens the quantities";

        if (*c.arrives)
            Add(c.arrives, SolidJPEG(60, 40, { 0, 0, 200 }));
        TImageFileObject* next = list->GetImage(list->IndexOfFile(filetest::ItemSpec(sitting, c.next)));
        ASSERT_NE(next, nullptr);
        list->Changed(kShowThisImage, next);
        EXPECT_EQ(QuantityField(order, 1)->GetValue(), 0) << "none of the last customer's order";
        window->SaveSchoolInfo();
        EXPECT_LE(orderOf(c.next), 0);
        EXPECT_EQ(orderOf("S12_1.jpg"), c.quantity);
    }

    // The image of the order taken out of the list: Edit says so.
    TImageFileObject* shown = list->GetImage(1);
    list->Changed(kShowThisImage, shown);
    ASSERT_EQ(order->GetCurrentImage(), shown);
    handler.RemoveImageFromList(1);
    const size_t messages = filetest::Messages(alerts).size();
    EXPECT_EQ(clickEdit(), 0);
    ASSERT_EQ(filetest::Messages(alerts).size(), messages + 1);
    EXPECT_EQ(filetest::Messages(alerts).back(), "The image of this order is no longer in the sitting.");
}

} // namespace
} // namespace prevwintest
