// The customers of a school sitting in the preview window: the File menu's
// next and previous customer, the wrap-around alert after the last one, the
// list refilled for one customer, an image found by name, and the customer
// found or edited in the student database window.

#include "prevwin/PreviewWindowFixture.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"
#include "sittings/ImageListTestSupport.h"
#include "support/OperatorClicks.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "layout/PredefinedStrings.h"
#include "prefs/InputPrefs.h"
#include "preview/TPrintToolbarWindow.h"

#include "framework/Application.h"
#include "framework/Controls.h"

#include <filesystem>
#include <functional>

namespace prevwintest {
namespace {

class CustomerNavigationTest : public CustomerListTest {
protected:
    void SetUp() override
    {
        CustomerListTest::SetUp();
        fSavedSpecialDb = gIsSpecialDbMode;
        // The special database mode: the camera handler's filter admits only
        // the current customer's images outside a started sitting too.
        gIsSpecialDbMode = true;
        tInputPrefs* input = getMyInputPrefs();
        input->enableCustomerOrderMode = 1;
        input->input = 2; // a camera: the handler's camera face is the current one
        input->alwaysShowAllCustomers = 0;
        input->doAutoPreviewNewImage = 1;
        // The school order window stays closed: these tests click the
        // print toolbar, which it would cover on the test screen.
        input->doNotOpenUpCustomerOrderWindow = 1;
        for (const char* info : { "A.info", "B.info", "C.info" })
            filetest::Touch(sitting + "/" + info);
        handler.SetCurrentStudent(CStr255_AC("A"));
        for (const char* name : { "A_1.jpg", "B_1.jpg", "B_2.jpg", "C_1.jpg" })
            vorltest::WriteFileBytes(sitting + "/" + name, SolidJPEG(60, 40, { 200, 0, 0 }));
        const FSSpec first = filetest::ItemSpec(sitting, "A_1.jpg");
        handler.SetCurrentFile(first);
        handler.PutFilesInList(first.vRefNum, first.parID, false);
    }
    void TearDown() override
    {
        CustomerListTest::TearDown();
        gIsSpecialDbMode = fSavedSpecialDb;
    }

    // The names of the images broadcast with `code`, in order.
    std::vector<std::string> Broadcast(long code) const
    {
        std::vector<std::string> names;
        for (const auto& [c, data] : recorder.calls)
            if (c == code) {
                CStr255_AC name;
                static_cast<TImageFileObject*>(data)->GetFile()->GetName(name);
                names.push_back(name.ToUtf8());
            }
        return names;
    }

    size_t LastCustomerAlerts() const
    {
        size_t n = 0;
        for (const auto& alert : alerts.Alerts())
            n += alert.alertID == kLastCustomerAlert;
        return n;
    }

    bool fSavedSpecialDb { false };
};

TEST_F(CustomerNavigationTest, NextAndPreviousCustomer)
{
    OpenAndRecord();
    EXPECT_TRUE(window->GetNextCustomer());
    EXPECT_EQ(Student(), "B");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "B_1.jpg", "B_2.jpg" }));
    EXPECT_EQ(Broadcast(kShowCustomersFirstImage), (std::vector<std::string> { "B_1.jpg" }));

    EXPECT_TRUE(window->GetNextCustomer());
    EXPECT_EQ(Student(), "C");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "C_1.jpg" }));

    // Past the last customer: the alert's second button stays, its first
    // goes back to the first customer (and the step still answers false).
    alerts.QueueAnswer(2);
    EXPECT_FALSE(window->GetNextCustomer());
    EXPECT_EQ(LastCustomerAlerts(), 1u);
    EXPECT_EQ(Student(), "C");
    alerts.QueueAnswer(1);
    EXPECT_FALSE(window->GetNextCustomer());
    EXPECT_EQ(LastCustomerAlerts(), 2u);
    EXPECT_EQ(Student(), "A");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "A_1.jpg" }));

    // Before the first customer nothing happens, and nothing is asked.
    EXPECT_FALSE(window->GetPreviousCustomer());
    EXPECT_EQ(Student(), "A");
    EXPECT_EQ(LastCustomerAlerts(), 2u);
    ASSERT_TRUE(window->SetForNewCustomer(CStr255_AC("C")));
    EXPECT_TRUE(window->GetPreviousCustomer());
    EXPECT_EQ(Student(), "B");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "B_1.jpg", "B_2.jpg" }));
}

// The steps serve only a school sitting not yet started: otherwise a call
// changes nothing.
// A step asked for while another changes the customer (a command that
// arrives while the wrap-around alert is up) answers false at once.
TEST_F(CustomerNavigationTest, AStepDuringAStepDoesNothing)
{
    OpenAndRecord();
    ASSERT_TRUE(window->SetForNewCustomer(CStr255_AC("C")));
    struct DuringAlert : vorltest::RecordingAlertPresenter {
        short ShowAlert(short alertID, const std::string (&params)[4], short cancelItem) override
        {
            if (auto run = std::exchange(during, nullptr))
                run();
            return RecordingAlertPresenter::ShowAlert(alertID, params, cancelItem);
        }
        std::function<void()> during;
    } presenter;
    bool nestedNext = true, nestedPrevious = true;
    presenter.during = [&] {
        nestedNext = window->GetNextCustomer();
        nestedPrevious = window->GetPreviousCustomer();
    };
    presenter.QueueAnswer(2);
    EXPECT_FALSE(window->GetNextCustomer());
    EXPECT_FALSE(nestedNext);
    EXPECT_FALSE(nestedPrevious);
    EXPECT_EQ(Student(), "C");
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    // The guard is down again once the step is over.
    EXPECT_TRUE(window->GetPreviousCustomer());
    EXPECT_EQ(Student(), "B");
}

TEST_F(CustomerNavigationTest, StepsServeOnlySchoolSittingsNotYetStarted)
{
    OpenAndRecord();
    const struct {
        const char* state;
        bool school, started;
    } cases[] = {
        { "not school mode", false, false },
        { "started sitting", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        getMyInputPrefs()->enableCustomerOrderMode = c.school;
        handler.SetStartSitting(c.started);
        EXPECT_FALSE(window->GetNextCustomer());
        EXPECT_FALSE(window->GetPreviousCustomer());
        EXPECT_EQ(Student(), "A");
        handler.SetStartSitting(false);
    }
}

TEST_F(CustomerNavigationTest, AllCustomersShownOrOnlyTheWholeId)
{
    OpenAndRecord();
    getMyInputPrefs()->alwaysShowAllCustomers = 1;
    EXPECT_TRUE(window->SetForNewCustomer(CStr255_AC("B")));
    EXPECT_EQ(Listed(), (std::vector<std::string> { "A_1.jpg", "B_1.jpg", "B_2.jpg", "C_1.jpg" }));

    getMyInputPrefs()->alwaysShowAllCustomers = 0;
    filetest::Touch(sitting + "/BA.info");
    vorltest::WriteFileBytes(sitting + "/BA_1.jpg", SolidJPEG(60, 40, { 0, 200, 0 }));
    EXPECT_TRUE(window->SetForNewCustomer(CStr255_AC("B")));
    EXPECT_EQ(Student(), "B");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "B_1.jpg", "B_2.jpg" }));
}

TEST_F(CustomerNavigationTest, AnImageFoundByNameIsShown)
{
    getMyInputPrefs()->alwaysShowAllCustomers = 1;
    OpenAndRecord();
    ASSERT_TRUE(window->SetForNewCustomer(CStr255_AC("A")));
    recorder.calls.clear();
    window->FindImageAndLoad(CStr255_AC("B_2"));
    EXPECT_EQ(Broadcast(kRevealImage), (std::vector<std::string> { "B_2.jpg" }));
    window->FindImageAndLoad(CStr255_AC("Z_9"));
    EXPECT_EQ(Broadcast(kRevealImage).size(), 1u);
}

// The shown image is copied to a customer the operator names; a name that
// cannot name the copy and the info file is refused and asked again.
TEST_F(CustomerNavigationTest, TheShownImageIsCopiedToANewCustomer)
{
    getMyInputPrefs()->alwaysShowAllCustomers = 1;
    OpenAndRecord();
    ASSERT_TRUE(window->SetForNewCustomer(CStr255_AC("B")));
    TImageFileList* list = handler.GetFileList();
    TImageFileObject* shown = list->GetImage(handler.FindImageName(CStr255_AC("B_2")));
    ASSERT_NE(shown, nullptr);
    list->Changed(kShowThisImage, shown);
    ASSERT_EQ(window->GetCurrentImageObject(), shown);
    const std::vector<unsigned char> original = vorltest::ReadFileBytes(sitting + "/B_2.jpg");

    std::vector<std::string> typed { "SMITH_X", "a/b", "..", "SMITH" };
    size_t posed = 0;
    SetModalResponder([&](TWindow* dialog) {
        if (dialog->GetIdentifier() != MakeOSType("ncus") || posed >= typed.size())
            return MakeOSType("canc");
        if (auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(MakeOSType("barc"))))
            field->SetText(CStr255_AC::FromUtf8(typed[posed]), false);
        ++posed;
        return MakeOSType("ok  ");
    });
    EXPECT_TRUE(window->SaveCurrentWithNewName());
    EXPECT_EQ(posed, typed.size());
    const std::vector<std::string> messages = alerts.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "You can not use an underscore '_' sign in the customer name");
    // The bad characters are named in the panel of the customer ID checks.
    const auto panels = alerts.Panels();
    ASSERT_GE(panels.size(), 2u);
    EXPECT_NE(panels[panels.size() - 2].message.find("[/]"), std::string::npos) << panels[panels.size() - 2].message;
    EXPECT_NE(panels[panels.size() - 1].message.find("[.]"), std::string::npos) << panels[panels.size() - 1].message;

    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(sitting)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("SMITH_", 0) == 0)
            copies.push_back(name);
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].substr(copies[0].size() - 4), ".jpg");
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/" + copies[0]), original);
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/B_2.jpg"), original);
    EXPECT_EQ(std::filesystem::file_size(sitting + "/SMITH.info"), sizeof(tCustOrder));

    // Cancelled: nothing copied, and still true.
    SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    const auto count = [this] {
        return std::distance(std::filesystem::directory_iterator(sitting), std::filesystem::directory_iterator());
    };
    const auto before = count();
    EXPECT_TRUE(window->SaveCurrentWithNewName());
    EXPECT_EQ(count(), before);
}

TEST_F(CustomerNavigationTest, WithoutAShownImageNothingIsCopied)
{
    preview->doNotloadImageAtStartup = 1;
    OpenAndRecord();
    ASSERT_EQ(window->GetCurrentImageObject(), nullptr);
    EXPECT_FALSE(window->SaveCurrentWithNewName());
}

// The customer's record in the student database window of the school
// whose students are the sitting's customers A, B and C.
class CustomerRecordTest : public CustomerNavigationTest {
protected:
    void SetUp() override
    {
        CustomerNavigationTest::SetUp();
        database.Start();
    }
    void TearDown() override
    {
        database.Finish();
        CustomerNavigationTest::TearDown();
    }

    void OpenDatabase()
    {
        using databasetest::Student;
        database.Open(Student("A", "Ann", "Lee", "Miles") + Student("B", "Bo", "Kim", "Nolan")
                      + Student("C", "Cy", "Diaz", "Moss"));
    }
    TImportFileWindow* Database() const { return database.window.get(); }
    std::string OKTitle() const
    {
        CStr255_AC title;
        if (auto* ok = dynamic_cast<TTitledControl*>(Database()->FindSubView(MakeOSType("ok  "))))
            ok->GetText(title);
        return title.ToUtf8();
    }
    bool CancelShown() const { return Database()->FindSubView(MakeOSType("canc"))->IsShown(); }
    std::vector<bool> TabsEnabled() const
    {
        std::vector<bool> enabled;
        for (short tab = 1; tab <= 5; ++tab)
            enabled.push_back(Database()->GetTabView()->IsTabEnabled(tab));
        return enabled;
    }
    size_t Alerts(short id) const
    {
        size_t n = 0;
        for (const auto& alert : alerts.Alerts())
            n += alert.alertID == id;
        return n;
    }

    databasetest::StudentDatabase database;
};

// The window is posed for a search: only its find tab can be chosen, 'ok  '
// reads "Display" and the cancel button shows. The record the search shows
// becomes the customer when the operator displays it; the window is set back
// and hidden either way.
TEST_F(CustomerRecordTest, TheCustomerFoundInTheDatabaseBecomesCurrent)
{
    OpenAndRecord();
    OpenDatabase();
    struct {
        std::string panel, ok;
        bool cancel { false };
        std::vector<bool> tabs;
    } posed;
    IDType leaveWith = MakeOSType("ok  ");
    SetModalResponder([&](TWindow* dialog) -> IDType {
        if (dialog != Database())
            return MakeOSType("canc");
        posed = { database.Panel(), OKTitle(), CancelShown(), TabsEnabled() };
        // The operator looks for the last name "Kim".
        database.Type(3, "Kim");
        database.Press("find");
        return leaveWith;
    });
    recorder.calls.clear();
    EXPECT_TRUE(window->FindCustomer());
    EXPECT_EQ(posed.panel, "pan2");
    EXPECT_EQ(posed.ok, "Display");
    EXPECT_TRUE(posed.cancel);
    EXPECT_EQ(posed.tabs, (std::vector<bool> { false, true, false, false, false }));
    EXPECT_EQ(Student(), "B");
    EXPECT_EQ(getPredefinedString(2).ToUtf8(), "Bo");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "B_1.jpg", "B_2.jpg" }));
    EXPECT_EQ(Broadcast(kShowCustomersFirstImage), (std::vector<std::string> { "B_1.jpg" }));
    EXPECT_EQ(OKTitle(), "OK");
    EXPECT_FALSE(CancelShown());
    EXPECT_EQ(TabsEnabled(), std::vector<bool>(5, true));
    EXPECT_FALSE(Database()->IsShown());

    // Cancelled: the customer stays, and the window is set back all the same.
    ASSERT_TRUE(window->SetForNewCustomer(CStr255_AC("A")));
    leaveWith = MakeOSType("canc");
    EXPECT_FALSE(window->FindCustomer());
    EXPECT_EQ(Student(), "A");
    EXPECT_EQ(OKTitle(), "OK");
    EXPECT_FALSE(CancelShown());
    EXPECT_EQ(TabsEnabled(), std::vector<bool>(5, true));
}

// A database ID that cannot name the customer's files in the sitting folder
// is refused, with the bad character named, and the customer stays.
TEST_F(CustomerRecordTest, AnIDThatCannotNameFilesIsRefused)
{
    OpenAndRecord();
    database.Open(databasetest::Student("X/1", "Al", "Ray", "Adams"));
    SetModalResponder([this](TWindow* dialog) {
        if (dialog == Database()) {
            database.Type(2, "Al");
            database.Press("find");
        }
        return MakeOSType("ok  ");
    });
    EXPECT_FALSE(window->FindCustomer());
    EXPECT_EQ(getPredefinedString(1).ToUtf8(), "X/1");
    EXPECT_EQ(Student(), "A");
    const auto panels = alerts.Panels();
    ASSERT_FALSE(panels.empty());
    EXPECT_NE(panels.back().message.find("[/]"), std::string::npos) << panels.back().message;
}

// Without the window, or with a window that holds no school, nothing is
// posed and both answer false.
TEST_F(CustomerRecordTest, WithoutRecordsNothingIsPosed)
{
    OpenAndRecord();
    int posed = 0;
    SetModalResponder([&posed](TWindow*) {
        ++posed;
        return MakeOSType("ok  ");
    });
    EXPECT_FALSE(window->FindCustomer());
    EXPECT_FALSE(window->GetCustomerAndEdit());
    database.window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
    ASSERT_EQ(Database()->GetDataList(), nullptr);
    EXPECT_FALSE(window->FindCustomer());
    EXPECT_FALSE(window->GetCustomerAndEdit());
    EXPECT_EQ(posed, 0);
    EXPECT_EQ(Student(), "A");
}

// The toolbar's texts menu opens the customer's record on the edit tab (in
// school work only); a customer past the last record opens the last one,
// and the record is found whatever order the list was left in.
TEST_F(CustomerRecordTest, TheTextsMenuOpensTheCustomersRecord)
{
    TApplication application;
    OpenAndRecord();
    OpenDatabase();
    std::vector<std::string> edited; // the edit tab's record as posed
    std::function<void()> whilePosed;
    SetModalResponder([&](TWindow* dialog) -> IDType {
        if (dialog == Database()) {
            edited.push_back(database.Panel() + " " + database.Shown());
            if (whilePosed)
                whilePosed();
        }
        return MakeOSType("ok  ");
    });
    auto* texts = dynamic_cast<TPopup*>(window->GetPrintToolbar()->FindSubView(MakeOSType("pop7")));
    ASSERT_NE(texts, nullptr);
    std::string why;
    getMyInputPrefs()->enableCustomerOrderMode = 0;
    SetupTheMenus();
    EXPECT_FALSE(vorltest::ChoosePopupItem(texts, kEditCustomerRecordItem, &why)) << "dimmed outside school work";
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    SetupTheMenus();
    ASSERT_TRUE(vorltest::ChoosePopupItem(texts, kEditCustomerRecordItem, &why)) << why;
    application.RunPostedCommands();
    EXPECT_EQ(edited, std::vector<std::string> { "pan4 A" });
    EXPECT_FALSE(Database()->IsShown());

    // The list sorted by last name (Diaz, Kim, Lee) and a record saved
    // unchanged: it is measured against the record opened, so nothing is
    // asked.
    Database()->GetDataList()->SetSortField(3);
    Database()->GetDataList()->Sort();
    handler.SetCurrentStudent(CStr255_AC("B"));
    whilePosed = [this] { database.Press("save"); };
    EXPECT_FALSE(window->GetCustomerAndEdit());
    whilePosed = nullptr;
    EXPECT_EQ(Alerts(1068), 0u);
    handler.SetCurrentStudent(CStr255_AC("Z"));
    EXPECT_FALSE(window->GetCustomerAndEdit());
    EXPECT_EQ(edited, (std::vector<std::string> { "pan4 A", "pan4 B", "pan4 C" }));
    EXPECT_FALSE(Database()->IsShown());
}

} // namespace
} // namespace prevwintest
