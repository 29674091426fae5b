// The customers of a school sitting in the preview window: the File menu's
// next and previous customer, the wrap-around alert after the last one, the
// list refilled for one customer, and an image found by name.

#include "prevwin/PreviewWindowFixture.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "sittings/ImageListTestSupport.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "prefs/InputPrefs.h"

#include "framework/Controls.h"

#include <filesystem>

namespace prevwintest {
namespace {

class CustomerNavigationTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        fSavedSpecialDb = gIsSpecialDbMode;
        // The special database mode: the camera handler's filter admits only
        // the current customer's images outside a started sitting too.
        gIsSpecialDbMode = true;
        tInputPrefs* input = getMyInputPrefs();
        input->enableCustomerOrderMode = 1;
        input->input = 2; // a camera: the handler's camera face is the current one
        input->alwaysShowAllCustomers = 0;
        input->doAutoPreviewNewImage = 1;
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
        if (handler.GetFileList())
            handler.GetFileList()->RemoveDependent(&recorder);
        PreviewWindowTest::TearDown();
        gIsSpecialDbMode = fSavedSpecialDb;
    }

    void OpenAndRecord()
    {
        ASSERT_NE(Open(), nullptr);
        handler.GetFileList()->AddDependent(&recorder);
    }

    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        TImageFileList* list = handler.GetFileList();
        for (long i = 1; list && i <= list->GetSize(); ++i) {
            CStr255_AC name;
            list->GetImage(i)->GetFile()->GetName(name);
            names.push_back(name.ToUtf8());
        }
        std::sort(names.begin(), names.end());
        return names;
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

    std::string Student() const { return handler.GetCurrentStudent().ToUtf8(); }

    size_t LastCustomerAlerts() const
    {
        size_t n = 0;
        for (const auto& alert : alerts.Alerts())
            n += alert.alertID == kLastCustomerAlert;
        return n;
    }

    bool fSavedSpecialDb { false };
    imagelisttest::RecordingDependent recorder;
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

} // namespace
} // namespace prevwintest
