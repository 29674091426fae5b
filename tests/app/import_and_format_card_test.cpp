// Importing pictures and formatting the card as the operator reaches them:
// the utilities window's Import button and the main window's Setup popup
// (Control-click on Setup), the folder chosen in the import window, the
// sitting folder written in the main images folder and what the operator is
// told; Format Card… asks to switch to the Kodak camera and formats only
// with a camera found.

#include "app/MainWindow.h"
#include "app/UtilitiesWindow.h"
#include "app/Vorl2000Application.h"
#include "capture/TCameraHandler.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/CurrentCameraHandler.h"

#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Code(IDType id)
{
    return std::string { char(id >> 24), char(id >> 16), char(id >> 8), char(id) };
}

void Write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A camera found at once, which counts the formats of its card.
class FoundCamera : public TCameraHandler {
public:
    short FindCamera() override { return 0; }
    short ProcessFunction10() override
    {
        ++formats;
        return 0;
    }
    int formats { 0 };
};

class ImportAndFormatCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        fSavedInput = *getMyInputPrefs();
        const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
        std::string main;
        ASSERT_EQ(FSSpecToPath(FSSpec { folders->mainVRefNum, folders->mainDirID, { 0 } }, main), noErr);
        fMain = main;
        fCard = filetest::Scratch("CARD");
        Write(fCard / "IMG_0001.JPG", "first picture");
        Write(fCard / "img_0002.jpeg", "second picture");
        Write(fCard / "IMG_0003.CR2", "third picture");
        Write(fCard / "notes.txt", "not a picture");
        Write(fCard / ".IMG_0004.JPG", "the card's own bookkeeping");
        fs::create_directories(fCard / "DCIM");
        Write(fCard / "DCIM" / "IMG_0005.JPG", "in a folder below");
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        if (gUtilitiesWindow)
            gUtilitiesWindow->Close();
        *getMyInputPrefs() = fSavedInput;
        vorltest::StopApplication(fApp);
    }

    // The Setup popup's item, chosen as the operator chooses it: a
    // Control-click on Setup pops it up.
    short ChooseSetupItem(short item)
    {
        TView* setup = fApp->fMainWindow->FindSubView(MakeOSType("setu"));
        EXPECT_NE(setup, nullptr);
        if (!setup)
            return -1;
        return vorltest::ControlClickItem(setup, item);
    }

    TWindow* OpenUtilities()
    {
        std::string why;
        EXPECT_TRUE(vorltest::ClickControl(fApp->fMainWindow->FindSubView(MakeOSType("util")), &why)) << why;
        return gUtilitiesWindow;
    }

    // While the import window is posed: `work` runs in it; the window's
    // identifier and the folder name it offered are kept.
    void AnswerImportWindow(std::function<void(TWindow*)> work)
    {
        SetModalResponder([this, work](TWindow* window) {
            fPosed.push_back(Code(window->GetIdentifier()));
            CStr255_AC offered;
            GetPanelText(window, MakeOSType("name"), offered);
            fOffered = offered.ToUtf8();
            work(window);
            return MakeOSType("canc");
        });
    }

    // The operator's steps in the import window: a folder chosen through
    // 'chos' (none when `folder` is empty), the name typed over the offered
    // one (kept when `name` is empty), then Import clicked.
    static void ChooseTypeAndImport(TWindow* window, const std::string& folder, const std::string& name)
    {
        std::string why;
        if (!folder.empty()) {
            vorltest::FileDialogResponder dialogs;
            dialogs.AnswerPath(folder);
            EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("chos")), &why)) << why;
        }
        if (!name.empty()) {
            TView* field = window->FindSubView(MakeOSType("name"));
            EXPECT_TRUE(vorltest::ClickControl(field, &why)) << why;
            if (auto* line = qobject_cast<QLineEdit*>(dynamic_cast<TNativeControl*>(field)->GetWidget())) {
                line->selectAll();
                line->insert(QString::fromStdString(name));
            }
        }
        EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("ok  ")), &why)) << why;
    }

    // The messages shown since the last call.
    std::vector<std::string> NewMessages()
    {
        const std::vector<std::string> all = filetest::Messages(fAlerts);
        std::vector<std::string> since(all.begin() + std::min(fSeenMessages, all.size()), all.end());
        fSeenMessages = all.size();
        return since;
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
    tInputPrefs fSavedInput {};
    fs::path fMain;
    fs::path fCard;
    std::vector<std::string> fPosed;
    std::string fOffered;
    size_t fSeenMessages { 0 };
};

} // namespace

TEST_F(ImportAndFormatCard, ImportCopiesTheFoldersPicturesIntoASittingFolderOfTheMainImagesFolder)
{
    TWindow* utilities = OpenUtilities();
    ASSERT_NE(utilities, nullptr);
    AnswerImportWindow([&](TWindow* window) { ChooseTypeAndImport(window, fCard.string(), "Smith Family"); });
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(utilities->FindSubView(MakeOSType("imov")), &why)) << why;
    EXPECT_EQ(fPosed, std::vector<std::string> { "impw" });
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("impw")), nullptr) << "freed";
    // A new sitting folder's date-time name is offered.
    EXPECT_NE(fOffered.find("\u0192"), std::string::npos) << fOffered;

    const fs::path sitting = fMain / "Smith Family";
    EXPECT_EQ(Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0003.CR2", "img_0002.jpeg" }));
    EXPECT_EQ(Read(sitting / "IMG_0001.JPG"), "first picture");
    EXPECT_EQ(Read(sitting / "IMG_0003.CR2"), "third picture");
    EXPECT_EQ(NewMessages(), std::vector<std::string> { "3 images were imported into \u201CSmith Family\u201D." });
    // The card is left as it was.
    EXPECT_EQ(Read(fCard / "IMG_0001.JPG"), "first picture");

    // Again into the same folder, from the Setup popup, after one picture
    // changed there: nothing is replaced, and the operator is told so.
    Write(sitting / "IMG_0001.JPG", "retouched");
    fs::remove(sitting / "IMG_0003.CR2");
    fPosed.clear();
    AnswerImportWindow([&](TWindow* window) { ChooseTypeAndImport(window, fCard.string(), "Smith Family"); });
    EXPECT_EQ(ChooseSetupItem(6), 6);
    EXPECT_EQ(fPosed, std::vector<std::string> { "impw" });
    EXPECT_EQ(Read(sitting / "IMG_0001.JPG"), "retouched");
    EXPECT_EQ(Read(sitting / "IMG_0003.CR2"), "third picture");
    EXPECT_EQ(NewMessages(), std::vector<std::string> { "1 of 3 images were imported into \u201CSmith Family\u201D. Not "
                                                     "imported: IMG_0001.JPG (already in the folder); img_0002.jpeg "
                                                     "(already in the folder)." });
}

TEST_F(ImportAndFormatCard, ImportSaysWhatIsMissingAndWritesNothing)
{
    const fs::path empty = filetest::Scratch("EMPTY CARD");
    Write(empty / "notes.txt", "not a picture");
    const struct {
        const char* what;
        std::string folder; // chosen in the window; empty: none
        std::string name;   // typed; empty: the offered one
        bool clearName;     // the offered name erased
        std::string message;
    } cases[] = {
        { "no folder chosen", "", "", false, "Please choose the folder to import from\u2026" },
        { "no name", fCard.string(), "", true, "Please enter a folder name\u2026" },
        { "a name that is a path", fCard.string(), "../Elsewhere", false,
          "\u201C../Elsewhere\u201D cannot be the name of a folder." },
        { "a folder without pictures", empty.string(), "Nobody", false, "There are no images in \u201CEMPTY CARD\u201D." },
    };
    const std::vector<std::string> before = Names(fMain);
    constexpr IDType kStillPosed = MakeOSType("stay");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
            SetModalResponder([&](TWindow* window) {
            if (c.clearName) {
                TView* field = window->FindSubView(MakeOSType("name"));
                std::string why;
                EXPECT_TRUE(vorltest::ClickControl(field, &why)) << why;
                if (auto* line = qobject_cast<QLineEdit*>(dynamic_cast<TNativeControl*>(field)->GetWidget())) {
                    line->selectAll();
                    line->del();
                }
            }
            ChooseTypeAndImport(window, c.folder, c.name);
            return kStillPosed;
        });
        TWindow* window = NewTemplateWindow(1125, nullptr);
        ASSERT_NE(window, nullptr);
        // The window stays for the operator to put it right.
        EXPECT_EQ(Code(window->PoseModally()), Code(kStillPosed));
        window->Close();
        EXPECT_EQ(NewMessages(), std::vector<std::string> { c.message });
        EXPECT_EQ(Names(fMain), before);
    }
}

TEST_F(ImportAndFormatCard, FormatCardFromTheSetupPopupAsksForTheKodakCameraAndFormatsOnlyAFoundOne)
{
    getMyInputPrefs()->input = 15;
    // The second answer keeps the input: nothing else happens.
    fAlerts.QueueAnswer(2);
    EXPECT_EQ(ChooseSetupItem(8), 8);
    ASSERT_EQ(fAlerts.Alerts().size(), 1u);
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1020);
    EXPECT_EQ(getMyInputPrefs()->input, 15);
    EXPECT_TRUE(fPosed.empty());

    // With the Kodak camera found, the format dialog is posed and the card
    // formatted after it.
    getMyInputPrefs()->input = 7;
    FoundCamera camera;
    TCameraHandler* appCamera = getCurrentCameraHandler();
    setCurrentCameraHandler(&camera);
    SetModalResponder([this](TWindow* window) {
        fPosed.push_back(Code(window->GetIdentifier()));
        return MakeOSType("ok  ");
    });
    EXPECT_EQ(ChooseSetupItem(8), 8);
    setCurrentCameraHandler(appCamera);
    EXPECT_EQ(fPosed, std::vector<std::string> { "fmtc" });
    EXPECT_EQ(camera.formats, 1);
    EXPECT_EQ(fAlerts.Alerts().size(), 1u) << "no further question";
}
