// The kiosk's find-image e-mail entry: the folder id and image number the
// customer types, the image found and confirmed, the addresses entered and
// the image saved for internet upload.

#include "app/Vorl2000Application.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/EmailAddresses.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TGenericFileHandler.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the application's find-image e-mail entry from start to end without a user and checks
// what it leaves behind. The fixture builds a main images folder and an upload folder on disk,
// points the preferences at them and installs its own file handler. A test then scripts one answer
// for each expected window, calls FindImageAndEnterEmail and compares the windows posed, the
// alerts, the handler's file list and the uploaded files. Script must come before the entry
// starts, because the answers are handed out while it runs. Shared preferences are copied before
// they are changed and put back afterwards.
IDType Code(const std::string& code)
{
    // The first character ends up in the highest byte. Text shorter than four characters is padded
    // with spaces and longer text is cut, so "ok" and "ok  " give the same code.
    IDType id = 0;
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<unsigned char>(i < int(code.size()) ? code[i] : ' ');
    return id;
}

// These codes are compared with GetIdentifier; the numbers beside them are not used by the
// comparison.
const IDType kFolderWindow = Code("fdnm");   // 1258
const IDType kNumberWindow = Code("imnr");   // 1257
const IDType kImageWindow = Code("imok");    // 1259
const IDType kEntryWindow = Code("emal");    // 1232
const IDType kConfirmWindow = Code("emck");  // 1236
const IDType kAnotherWindow = Code("emmo");  // 1237

class KioskHandler : public TGenericFileHandler {
public:
    // Accepts whatever file it is given except null, without looking at the contents.
    bool IsValidFile(TFile* file) override { return file != nullptr; }
};

class FindImageEmail : public ::testing::Test {
protected:
    // The copies must be taken before the first preference is changed, since TearDown writes them
    // back whole.
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp, nullptr);
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fFolders = *getMySittingDirectoryPrefs();
        fUpload = *getMyInternetUploadPrefs();
        fStart = *getMyStartSittingPrefs();
        fInput = *getMyInputPrefs();
        fTable = *getMyEmailAddresses();
        fFolderString = gFolderString;
        // Emptied so that a folder name left from earlier is not offered in this test's first
        // folder window.
        gFolderString = CStr255_AC();

        // The main images folder holds one customer folder with image 7, and the plain file
        // "notes", which exists but is no folder.
        main = Dir("Main Images");
        Dir("Main Images/Smith");
        vorltest::WriteFileBytes(main + "/Smith/IMG_0007.JPG", imagefixtures::MakeJPEG(64, 48));
        vorltest::WriteFileBytes(main + "/notes", { 'n', 'o' });
        tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
        const FSSpec mainItem = ItemOf(main);
        // The folder is recorded twice, as an item and as a volume with a directory id. Both come
        // from the same mainItem, so they cannot name different folders.
        SetItemForm(folders->mainImagesFolder, mainItem);
        folders->mainVRefNum = mainItem.vRefNum;
        folders->mainDirID = SInt32(GetFolderDirID(mainItem));

        upload = Dir("Upload");
        tInternetUploadPrefs* prefs = getMyInternetUploadPrefs();
        // Defaults go in first, so that they cannot overwrite the upload folder set after them.
        setMyInternetUploadPrefToFactoryDefaults(prefs);
        SetItemForm(prefs->uploadFolder, ItemOf(upload));
        SaveFSSpecAsAliasHandle(&prefs->uploadFolder);
        getMyInputPrefs()->autoLoadImageProperties = 0;

        auto* handler = new KioskHandler;
        fHandler = handler;
        // The previous handler goes before the new one is adopted. The deleter passed here is what
        // frees the new handler; fHandler merely borrows it and must not be deleted by a test.
        destroyCurrentInputHandler();
        adoptCurrentInputHandler(handler, nullptr, [handler] { delete handler; });
    }
    void TearDown() override
    {
        // The responder captures this fixture, so it is detached before anything else is taken
        // down.
        SetModalResponder(nullptr);
        SetDisplayProvider(nullptr);
        // fHandler is still null when SetUp stopped at its assertion, because TearDown runs even
        // then.
        if (fHandler)
            fHandler->ClearFileList();
        *getMySittingDirectoryPrefs() = fFolders;
        *getMyInternetUploadPrefs() = fUpload;
        *getMyStartSittingPrefs() = fStart;
        *getMyInputPrefs() = fInput;
        *getMyEmailAddresses() = fTable;
        gFolderString = fFolderString;
        vorltest::StopApplication(fApp);
    }

    static std::string Dir(const std::string& name)
    {
        // Parent folders are created as needed, and a folder that already exists is no error.
        const std::string path = vorltest::TestRoot() + "/" + name;
        fs::create_directories(path);
        return path;
    }
    static FSSpec ItemOf(const std::string& path)
    {
        // A failed conversion is reported with its path but does not stop the test; an ASSERT
        // cannot be used in a function that returns a value.
        FSSpec item {};
        EXPECT_EQ(PathToFSSpec(path, &item), noErr) << path;
        return item;
    }
    // Gives paths relative to the upload folder, such as "Smith/IMG_0007.jpg", leaving out files
    // whose names begin with "._". They are sorted because directory iteration has no fixed order.
    std::vector<std::string> Uploaded() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(upload))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0)
                names.push_back(fs::relative(entry.path(), upload).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The windows posed are answered in turn by the steps; what 'fldr'
    // offered when window 1258 came is kept.
    using Step = std::function<IDType(TWindow*)>;
    // Replaces the steps and clears both records, so a test can run several entries in a row and
    // check each by itself.
    void Script(std::vector<Step> steps)
    {
        fSteps = std::move(steps);
        fPosed.clear();
        fOffered.clear();
        SetModalResponder([this](TWindow* window) -> IDType {
            // Recorded before the step is chosen: the first window makes the size 1 and gets step
            // 0.
            fPosed.push_back(window->GetIdentifier());
            // The field is read before the step types into it, so this is what the entry itself
            // put there.
            if (window->GetIdentifier() == kFolderWindow) {
                if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(Code("fldr"))))
                    fOffered.push_back(field->GetTextUtf8());
            }
            // With two steps, a third window makes the size 3 and lands here. The failure is noted
            // and 'done' is answered instead of reading past the end of the steps. Too few windows
            // are not noticed here; tests find that by comparing fPosed.
            if (fPosed.size() > fSteps.size()) {
                ADD_FAILURE() << "a window more than the script expects";
                return Code("done");
            }
            return fSteps[fPosed.size() - 1](window);
        });
    }
    // The step types the name, then answers with the button code. The button text is captured as a
    // pointer, so it must outlive the step, as a string literal does.
    static Step Folder(const std::string& name, const char* press = "ok  ")
    {
        return [name, press](TWindow* window) {
            if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(Code("fldr"))))
                field->SetTextUtf8(name);
            return Code(press);
        };
    }
    // Works like Folder, but on the number field; 7 leads to IMG_0007.JPG.
    static Step Number(long number, const char* press = "ok  ")
    {
        return [number, press](TWindow* window) {
            if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(Code("imag"))))
                field->SetValue(number, false);
            return Code(press);
        };
    }
    // Answers without touching a field, for windows where just the button matters.
    static Step Press(const char* press)
    {
        return [press](TWindow*) { return Code(press); };
    }
    static Step Address(const std::string& address)
    {
        return [address](TWindow* window) {
            if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(Code("emai"))))
                field->SetTextUtf8(address);
            return Code("ok  ");
        };
    }
    // The whole entry once the image is shown: a valid address, confirmed,
    // no other address.
    static std::vector<Step> ConfirmedAddress()
    {
        // The order follows the windows: image, entry, confirmation, another address.
        return { Press("ok  "), Address("ann@example.com"), Press("ok  "), Press("ok  ") };
    }
    static std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b)
    {
        // The first list is taken by value, so the caller's own list stays unchanged.
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    std::unique_ptr<TVorl2000Application> fApp;
    KioskHandler* fHandler { nullptr };
    std::string main, upload;
    std::vector<Step> fSteps;
    std::vector<IDType> fPosed;
    std::vector<std::string> fOffered;
    // Being a member, it exists before SetUp runs.
    vorltest::RecordingAlertPresenter fAlerts;

private:
    tSittingDirectoryStruct fFolders;
    tInternetUploadPrefs fUpload;
    tStartSittingPrefStruct fStart;
    tInputPrefs fInput;
    tEmailAddresses fTable;
    CStr255_AC fFolderString;
};

} // namespace

TEST_F(FindImageEmail, TheFoundImageIsSavedForUploadWithTheAddressEntered)
{
    // Two steps joined with four give the six windows expected below.
    Script(Join({ Folder("Smith"), Number(7) }, ConfirmedAddress()));
    fApp->FindImageAndEnterEmail();
    EXPECT_EQ(fPosed, (std::vector<IDType> { kFolderWindow, kNumberWindow, kImageWindow, kEntryWindow,
                                            kConfirmWindow, kAnotherWindow }));
    EXPECT_TRUE(fAlerts.Messages().empty());
    // The source ends in ".JPG" and the saved copy in ".jpg", so the expected name is not the
    // source name.
    EXPECT_EQ(Uploaded(), std::vector<std::string> { "Smith/IMG_0007.jpg" });
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
    EXPECT_EQ(std::string(getMyEmailAddresses()->records[0].emailAddress.Bytes()), "ann@example.com");
    EXPECT_EQ(gFolderString.ToUtf8(), "Smith");

    // The next customer is offered the folder typed last.
    Script({ Folder("Smith", "done") });
    // This step would type "Smith" too, but fOffered was filled before that, so a match proves the
    // name was remembered.
    fApp->FindImageAndEnterEmail();
    EXPECT_EQ(fOffered, std::vector<std::string> { "Smith" });
}

TEST_F(FindImageEmail, DoneEndsTheEntryWithTheListAsItWas)
{
    // One file is listed beforehand, so leaving the entry must keep the count at 1, not empty the
    // list.
    fHandler->AddFileToList(ItemOf(main + "/Smith/IMG_0007.JPG"));
    for (const auto& steps : { std::vector<Step> { Folder("Smith", "done") },
                               std::vector<Step> { Folder("Smith"), Number(7, "done") } }) {
        Script(steps);
        fApp->FindImageAndEnterEmail();
        EXPECT_EQ(fPosed.size(), steps.size());
        EXPECT_EQ(fHandler->GetNumberOfFiles(), 1);
        EXPECT_TRUE(fAlerts.Messages().empty());
        EXPECT_TRUE(Uploaded().empty());
    }
}

TEST_F(FindImageEmail, OnlyAFolderInsideTheMainImagesFolderIsAccepted)
{
    // No such folder, a way out of the main images folder, the folder
    // itself, a path and a plain file keep the window open.
    fs::create_directories(vorltest::TestRoot() + "/Outside");
    // The Outside folder really exists, so "../Outside" is refused for where it lies, not for
    // being absent.
    const char* refused[] = { "Jones", "..", ".", "../Outside", "Smith/..", "notes" };
    std::vector<Step> steps;
    for (const char* name : refused)
        steps.push_back(Folder(name));
    steps.push_back(Folder("smith", "done")); // accepted would have gone on to 1257
    Script(steps);
    fApp->FindImageAndEnterEmail();
    // Six refusals and the closing 'done' make seven folder windows but six alerts.
    EXPECT_EQ(fPosed, std::vector<IDType>(std::size(refused) + 1, kFolderWindow));
    EXPECT_EQ(fAlerts.Messages(), std::vector<std::string>(std::size(refused),
                                                           "Please Select a Folder Inside the MAIN IMAGES FOLDER!"));
    EXPECT_TRUE(Uploaded().empty());

    // Any case of an existing folder passes.
    Script({ Folder("SMITH"), Number(7, "done") });
    fApp->FindImageAndEnterEmail();
    EXPECT_EQ(fPosed, (std::vector<IDType> { kFolderWindow, kNumberWindow }));
}

TEST_F(FindImageEmail, AnImageThatIsNotThereIsReported)
{
    // Nothing answers 'done' here: after the alert the entry ends by itself, with no further
    // window.
    Script({ Folder("Smith"), Number(8) });
    fApp->FindImageAndEnterEmail();
    EXPECT_EQ(fPosed, (std::vector<IDType> { kFolderWindow, kNumberWindow }));
    EXPECT_EQ(fAlerts.Messages(), std::vector<std::string> { "Cannot Find Your Image:\rFolder ID: Smith\rImage ID: 8" });
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
}

TEST_F(FindImageEmail, NotTheCustomersImageSavesNothing)
{
    // The image was found and shown before 'no  ' was pressed, so an empty list means it was taken
    // off again.
    Script({ Folder("Smith"), Number(7), Press("no  ") });
    fApp->FindImageAndEnterEmail();
    EXPECT_EQ(fPosed, (std::vector<IDType> { kFolderWindow, kNumberWindow, kImageWindow }));
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
    EXPECT_TRUE(Uploaded().empty());
}

TEST_F(FindImageEmail, TheCustomFolderNameStandsForTheFolderWindow)
{
    getMyInternetUploadPrefs()->emailEntryMode = 1;
    tStartSittingPrefStruct* start = getMyStartSittingPrefs();
    // With the date and location parts off, the custom text alone makes up the folder name.
    start->useText4FolderName = 1;
    start->text4CustomFolderName = CStr31_AC("Smith");
    start->useDate4FolderName = 0;
    start->useLocationID4FolderName = 0;
    Script(Join({ Number(7) }, ConfirmedAddress()));
    fApp->FindImageAndEnterEmail();
    EXPECT_EQ(fPosed.front(), kNumberWindow);
    EXPECT_EQ(std::count(fPosed.begin(), fPosed.end(), kFolderWindow), 0);
    EXPECT_EQ(Uploaded(), std::vector<std::string> { "Smith/IMG_0007.jpg" });
}

TEST_F(FindImageEmail, AClickIntoTheKioskWindowStartsTheEntry)
{
    TWindow* kiosk = NewTemplateWindow(1256, nullptr);
    ASSERT_NE(kiosk, nullptr);
    kiosk->Open();
    Script({ Folder("", "done") });
    QWidget* surface = kiosk->GetSurface();
    const QPointF at(40, 40);
    QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers the press synchronously, so the scripted entry is over when it returns
    // and fPosed can be checked at once.
    QCoreApplication::sendEvent(surface, &press);
    EXPECT_EQ(fPosed, std::vector<IDType> { kFolderWindow });
    kiosk->Close();
}
