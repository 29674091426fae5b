// The preview window's e-mail entries: the customer's full-screen entry over
// the shown image (the print toolbar's 'emai' and its menu item) and one
// address for every marked image (its menu item and dialog 1262).

#include "PreviewWindowFixture.h"
#include "app/Vorl2000Application.h"
#include "support/OperatorClicks.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/EmailAddresses.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "net/InternetUploadPrefs.h"
#include "preview/TPrintToolbarWindow.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Controls.h"
#include "framework/Menus.h"
#include "system/SysBeep.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace prevwintest {
namespace {

const IDType kEntryWindow = MakeOSType("emal");     // 1232
const IDType kConfirmWindow = MakeOSType("emck");   // 1236
const IDType kMarkedDialog = MakeOSType("emlm");    // 1262

// The fixture stands in for the operator. Sitting() opens the preview window with three images,
// AnswerEntry() installs a modal responder that records each posed window and answers it, and
// ClickEmailButton() or a menu command then starts the entry. Uploaded() reads the result back
// from a scratch upload folder. The upload preferences, address table and idle frequency are
// shared beyond one test, so SetUp copies them and TearDown puts them back.
class EmailEntryTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        // These copies come before the first assertion below. If that one fails, googletest skips
        // the test body but still runs TearDown, which then has real values to restore.
        savedUpload = *getMyInternetUploadPrefs();
        savedTable = *getMyEmailAddresses();
        savedIdle = getApplicationIdleFreq();
        upload = filetest::Scratch("Upload");
        tInternetUploadPrefs* prefs = getMyInternetUploadPrefs();
        setMyInternetUploadPrefToFactoryDefaults(prefs);
        FSSpec uploadItem {};
        ASSERT_EQ(PathToFSSpec(upload, &uploadItem), noErr);
        // The folder is written as a file spec first, because the next call works on that same
        // field.
        SetItemForm(prefs->uploadFolder, uploadItem);
        SaveFSSpecAsAliasHandle(&prefs->uploadFolder);
        prefs->locationID = 42;
        getMyInputPrefs()->autoLoadImageProperties = 0;
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        // The responders hold references to locals of the test body, which are gone by now, so the
        // responder is dropped before the base class's tear-down could pose a window.
        SetModalResponder(nullptr);
        handler.SetStartSitting(false);
        PreviewWindowTest::TearDown();
        *getMyInternetUploadPrefs() = savedUpload;
        *getMyEmailAddresses() = savedTable;
        // An entry that stopped halfway could leave the idle frequency changed and the menu bar
        // hidden, so both are reset here for the next test.
        setApplicationIdleFreq(savedIdle);
        ShowMenuBar();
    }

    std::vector<std::string> Uploaded() const
    {
        // The names come without their folders and in directory order, which is unspecified.
        // Comparing them with a list of more than one name would need a sort first.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(upload))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // What the entry window saw when it came, and the windows posed.
    struct Seen {
        std::vector<IDType> posed;
        long idle { 0 };
        bool menuBarVisible { true };
        // The starting values differ from what a completed entry is expected to report. If the
        // window never came, "unset" could not pass for a cleared address, nor file 0 for file 2.
        std::string firstAddress { "unset" };
        short currentFile { 0 };
    };
    // The customer types `address` and confirms it ('ok  '), or leaves the
    // entry with `answer`.
    void AnswerEntry(Seen& seen, const char* answer = "ok  ", const std::string& address = "ann@example.com")
    {
        // The record is captured by reference and must outlive the responder, while the address is
        // copied. The answer is kept as a bare pointer, which suits the string literals passed
        // here.
        SetModalResponder([&seen, answer, address](TWindow* posed) -> IDType {
            seen.posed.push_back(posed->GetIdentifier());
            if (posed->GetIdentifier() == kEntryWindow) {
                seen.idle = getApplicationIdleFreq();
                seen.menuBarVisible = IsMenuBarVisible();
                // The address is read before the field is filled below, so it shows the table as
                // the window found it.
                seen.firstAddress = std::string(getMyEmailAddresses()->records[0].emailAddress.Bytes());
                seen.currentFile = getCurrentInputHandler()->GetCurrentFile();
                if (auto* field = dynamic_cast<TEditText*>(posed->FindSubView(MakeOSType("emai"))))
                    field->SetTextUtf8(address);
                // Just the first letter is compared: "ok  " confirms, and an answer such as "canc"
                // cancels.
                return answer[0] == 'o' ? MakeOSType("ok  ") : MakeOSType("canc");
            }
            return MakeOSType("ok  "); // the address confirmed, no other address
        });
    }

    // A started sitting of three images, the second shown in mode `mode`.
    void Sitting(short mode)
    {
        Add("IMG_0001.JPG", SolidJPEG(120, 80, { 200, 30, 30 }));
        Add("IMG_0002.JPG", SolidJPEG(120, 80, { 30, 200, 30 }));
        Add("IMG_0003.JPG", SolidJPEG(120, 80, { 30, 30, 200 }));
        preview->level = 3;
        // A failed assertion in this helper returns from the helper alone; the calling test
        // carries on.
        ASSERT_NE(Open(), nullptr);
        if (window->GetMode() != mode)
            window->DoModeChange(mode, false);
        // Image 2 is current while the change is announced, then file 1 is made current again.
        // Shown image and current file now differ, so a later reading of 2 proves that the entry
        // chose the shown image itself.
        handler.SetCurrentFile(2);
        handler.GetFileList()->Changed(kShowThisImage, handler.GetFileList()->GetImage(2));
        handler.SetCurrentFile(1);
    }

    void ClickEmailButton()
    {
        auto* toolbar = window->GetPrintToolbar();
        ASSERT_NE(toolbar, nullptr);
        TView* button = toolbar->FindSubView(MakeOSType("emai"));
        ASSERT_NE(button, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(button, &why)) << why;
    }

    tInternetUploadPrefs savedUpload;
    tEmailAddresses savedTable;
    long savedIdle { 0 };
    std::string upload;
};

TEST_F(EmailEntryTest, TheCustomersAddressOverTheShownImageSavesItForUpload)
{
    Sitting(1);
    auto* shown = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetImageToPrint(), 2);
    handler.SetStartSitting(true);
    setApplicationIdleFreq(30);
    // An old address is planted so that the clearing of the table can be seen.
    getMyEmailAddresses()->records[0].emailAddress = TemplatePascalStr<64>("old@example.com");

    Seen seen;
    AnswerEntry(seen);
    ClickEmailButton();
    EXPECT_EQ(seen.posed, (std::vector<IDType> { kEntryWindow, kConfirmWindow, MakeOSType("emmo") }));
    EXPECT_EQ(seen.idle, kNoIdleFrequency) << "no idle work during the entry";
    EXPECT_FALSE(seen.menuBarVisible);
    EXPECT_EQ(seen.firstAddress, "") << "the table is cleared first";
    EXPECT_EQ(seen.currentFile, 2);
    EXPECT_EQ(getApplicationIdleFreq(), 30);
    EXPECT_TRUE(IsMenuBarVisible());
    // One name proves that images 1 and 3 were left out. The upload's extension is lower case
    // although the image was added as .JPG.
    EXPECT_EQ(Uploaded(), std::vector<std::string> { "IMG_0002.jpg" });
    EXPECT_EQ(SysBeepCount(), 0);
}

TEST_F(EmailEntryTest, OutsideASittingTheIdleFrequencyStaysAndAnotherAnswerSavesNothing)
{
    TVorl2000Application application; // the menu bar, serving the window in front
    Sitting(4);
    // The command is chosen from the menu bar, which serves the window in front.
    window->Select();
    ASSERT_EQ(window->GetMode(), 4);
    setApplicationIdleFreq(30);
    Seen seen;
    AnswerEntry(seen, "canc");
    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(cEnterEmail, &why)) << why;
    // Cancelling ends the entry at once: neither the confirmation nor the question after it is
    // posed.
    EXPECT_EQ(seen.posed, std::vector<IDType> { kEntryWindow });
    EXPECT_EQ(seen.idle, 30);
    EXPECT_TRUE(Uploaded().empty());
    EXPECT_TRUE(IsMenuBarVisible());
}

TEST_F(EmailEntryTest, WithoutAnImageTwoBeepsAndInTheOtherModesNothing)
{
    preview->level = 3;
    ASSERT_NE(Open(), nullptr); // an empty sitting: 'cpic' shows nothing
    Seen seen;
    AnswerEntry(seen);
    window->GotoEnterEmailWindow();
    EXPECT_EQ(SysBeepCount(), 2);
    EXPECT_TRUE(seen.posed.empty());
    window->Close();
    // The closed window must not be used again; Sitting() opens another.
    window = nullptr;

    TVorl2000Application application;
    Sitting(1);
    window->Select();
    EXPECT_TRUE(vorltest::IsCommandItemEnabled(cEnterEmail));
    // The entry works in modes 1 and 4, as the tests above show; these are the other modes.
    for (short mode : { 2, 3, 5, 6 }) {
        SCOPED_TRACE(mode);
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); }); // a template chooser
        window->DoModeChange(mode, false);
        ASSERT_EQ(window->GetMode(), mode);
        // Beeps from the mode change itself must not count. The chooser's responder is replaced
        // next, so a window posed by the entry would be recorded in seen.
        ResetSysBeepCount();
        AnswerEntry(seen);
        window->GotoEnterEmailWindow();
        EXPECT_TRUE(seen.posed.empty());
        EXPECT_EQ(SysBeepCount(), 0);
        EXPECT_FALSE(vorltest::IsCommandItemEnabled(cEnterEmail));
    }
    EXPECT_TRUE(Uploaded().empty());
}

TEST_F(EmailEntryTest, OneAddressGoesToEveryMarkedImage)
{
    TVorl2000Application application;
    Sitting(1);
    window->Select();
    TImageFileList* list = handler.GetFileList();
    list->GetImage(1)->MarkImage(true);
    list->GetImage(3)->MarkImage(true);
    // Images are already marked here, so the missing sitting is what disables the command.
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cEmailForMarked)) << "no sitting started";
    handler.SetStartSitting(true);

    // An address longer than the stored record holds is never stored cut
    // (cut, it names another domain): refused, and kept for correction.
    const std::string longAddress = std::string(52, 'a') + "@example.com.au"; // 67
    // 52 letters and the 15 characters of "@example.com.au" make 67. Cut to 63, the address would
    // end in "@example.co", which still looks valid. With 48 letters the total is exactly 63, the
    // longest accepted.
    ASSERT_GT(longAddress.size(), 63u);
    const std::string stored = std::string(48, 'a') + "@example.com.au"; // 63
    std::vector<std::string> offered;
    // The refused text is kept: offered again, and confirmed once more.
    const std::vector<std::string> typed { "abc", longAddress, stored };
    SetModalResponder([&](TWindow* posed) -> IDType {
        EXPECT_EQ(posed->GetIdentifier(), kMarkedDialog);
        auto* field = dynamic_cast<TEditText*>(posed->FindSubView(MakeOSType("eml1")));
        // A fourth showing is cancelled, which ends the dialog's repetition and keeps the index
        // into typed within its three entries.
        if (!field || offered.size() >= 3)
            return MakeOSType("canc");
        // The text is noted before it is replaced, so each entry shows what the dialog kept from
        // the round before: first "", then "abc", then the long address.
        offered.push_back(field->GetTextUtf8());
        field->SetTextUtf8(typed[offered.size() - 1]);
        return MakeOSType("ok  ");
    });
    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(cEmailForMarked, &why)) << why;
    EXPECT_EQ(offered, (std::vector<std::string> { "", "abc", longAddress }));
    EXPECT_EQ(alerts.Messages(),
              (std::vector<std::string> { "Invalid E-mail Address",
                                          "This e-mail address is longer than 63 characters and cannot be stored." }));
    for (long index : { 1, 3 }) {
        EXPECT_EQ(std::string(list->GetImage(index)->GetEmail(0).Bytes()), stored) << index;
        // The address goes into slot 0; slots 1 to 4 of a marked image stay empty.
        for (short other = 1; other < 5; ++other)
            EXPECT_TRUE(list->GetImage(index)->GetEmail(other).IsEmpty()) << index;
    }
    EXPECT_TRUE(list->GetImage(2)->GetEmail(0).IsEmpty()) << "not marked";
    EXPECT_EQ(window->GetEmailAddress().ToUtf8(), stored);

    // The next time the dialog offers that address; cancel stores nothing.
    list->GetImage(2)->MarkImage(true);
    offered.clear();
    SetModalResponder([&](TWindow* posed) -> IDType {
        if (auto* field = dynamic_cast<TEditText*>(posed->FindSubView(MakeOSType("eml1")))) {
            offered.push_back(field->GetTextUtf8());
            field->SetTextUtf8("bob@example.com");
        }
        return MakeOSType("canc");
    });
    ASSERT_TRUE(vorltest::ChooseCommand(cEmailForMarked, &why)) << why;
    EXPECT_EQ(offered, std::vector<std::string> { stored });
    EXPECT_TRUE(list->GetImage(2)->GetEmail(0).IsEmpty());
    EXPECT_EQ(window->GetEmailAddress().ToUtf8(), stored);
}

} // namespace
} // namespace prevwintest
