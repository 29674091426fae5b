// The end of a sitting: the deletion window and its confirmations, the
// empty sitting folder, the files that could not be deleted, and the print
// a capture asked for.

#include "SittingStartTestSupport.h"

#include "prefs/PanelControls.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/EndOfSitting.h"

#include "framework/Application.h"

#include <QImage>
#include <QThread>
#include <QWidget>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using sittingstart::SittingStartTest;

std::string IdText(IDType id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((id >> shift) & 0xFF);
    return text;
}

class EndOfSitting : public SittingStartTest {
protected:
    void SetUp() override
    {
        SittingStartTest::SetUp();
        fSittingPath = filetest::Scratch("Main Images/Jones");
        fHandler.SetStartSittingFSSpec(filetest::EmptyName(filetest::FolderSpec(fSittingPath)));
        fHandler.SetStartSitting(true);
        fSavedWarning = getMyPreviewPrefs()->deleteWithoutWarning;
        getMyPreviewPrefs()->deleteWithoutWarning = 0;
        SetModalResponder([this](TWindow* window) {
            fShown.push_back(IdText(window->GetIdentifier()));
            return Answer(window);
        });
    }
    void TearDown() override
    {
        getMyPreviewPrefs()->deleteWithoutWarning = fSavedWarning;
        fHandler.SetStartSitting(false);
        SittingStartTest::TearDown();
    }

    void AddImages(int count)
    {
        for (int i = 1; i <= count; ++i) {
            const std::string name = "IMG_000" + std::to_string(i) + ".jpg";
            filetest::Touch(fSittingPath + "/" + name);
            auto* file = new TFile();
            ASSERT_EQ(file->Specify(filetest::ItemSpec(fSittingPath, name)), noErr);
            ASSERT_TRUE(fHandler.AddToList(file));
        }
    }
    std::size_t FilesLeft() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(fSittingPath), fs::directory_iterator()));
    }
    void Answers(std::initializer_list<const char*> buttons)
    {
        fAnswers.clear();
        for (const char* button : buttons)
            fAnswers.push_back({ {}, {}, button });
    }

    std::string fSittingPath;
    std::vector<std::string> fShown;
    SInt16 fSavedWarning { 0 };
};

TEST_F(EndOfSitting, TheDeletionWindowAndItsConfirmations)
{
    struct Case {
        const char* what;
        std::initializer_list<const char*> answers;
        bool withoutWarning;
        bool goesOn;
        std::vector<std::string> shown;
        bool deleted;
    };
    const Case cases[] = {
        { "keep", { "main" }, false, true, { "delw" }, false },
        { "stay", { "stop" }, false, false, { "delw" }, false },
        { "no warning", { "dele" }, true, true, { "delw" }, true },
        { "first says keep", { "dele", "main" }, false, false, { "delw", "dch1" }, false },
        { "second says keep", { "dele", "dele", "main" }, false, false, { "delw", "dch1", "dch2" }, false },
        { "both say delete", { "dele", "dele", "dele" }, false, true, { "delw", "dch1", "dch2" }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fHandler.ClearFileList();
        AddImages(3);
        fShown.clear();
        Answers(c.answers);
        getMyPreviewPrefs()->deleteWithoutWarning = c.withoutWarning ? 1 : 0;
        EXPECT_EQ(CheckIfDeleteAllImages(fHandler), c.goesOn);
        EXPECT_EQ(fShown, c.shown);
        EXPECT_EQ(FilesLeft(), c.deleted ? 0u : 3u);
    }
}

// The deletion window as the operator sees it: the first image's path, the
// station's own, not a Mac colon path.
TEST_F(EndOfSitting, TheDeletionWindowShowsTheFirstImagesPath)
{
    AddImages(2);
    TWindow* window = OpenDeleteWindow(fHandler);
    ASSERT_NE(window, nullptr);
    CStr255_AC shown;
    ASSERT_TRUE(GetPanelText(window, MakeOSType("fldr"), shown));
    EXPECT_EQ(shown.ToUtf8(), fSittingPath + "/IMG_0001.jpg");
    window->Open();
    window->UpdateWindow();
    const QImage image = window->GetSurface()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString::fromStdString(vorltest::TestRoot() + "/deletion-window.png")));
    window->Close();
}

// The confirmation names the sitting's folder by the station's own path.
TEST_F(EndOfSitting, TheConfirmationShowsTheFoldersOwnPath)
{
    AddImages(2);
    std::vector<std::string> folders;
    SetModalResponder([&folders](TWindow* confirmation) {
        CStr255_AC folder;
        GetPanelText(confirmation, MakeOSType("fold"), folder);
        folders.push_back(folder.ToUtf8());
        return MakeOSType("main");
    });
    EXPECT_EQ(DoubleCheckBeforeDeletingPreviewFolder(fHandler), MakeOSType("main"));
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], "\u201C" + fSittingPath + "\u201D");
}

TEST_F(EndOfSitting, NothingIsAskedWhileThePreferencesWindowIsOpen)
{
    AddImages(2);
    auto* preferences = new TWindow();
    preferences->SetIdentifier(MakeOSType("prfW"));
    ASSERT_EQ(FindWindowWithIdentifier(MakeOSType("prfW")), preferences);
    Answers({ "dele" });
    EXPECT_TRUE(CheckIfDeleteAllImages(fHandler));
    preferences->Close();
    EXPECT_TRUE(fShown.empty());
    EXPECT_EQ(FilesLeft(), 2u);
}

TEST_F(EndOfSitting, AnEmptySittingLosesItsFolderSilently)
{
    getMyStartSittingPrefs()->deleteSittingFolderIfEmpty = 1;
    EXPECT_TRUE(CheckIfDeleteAllImages(fHandler));
    EXPECT_FALSE(fs::exists(fSittingPath));
    EXPECT_TRUE(fShown.empty());
    EXPECT_TRUE(fAlerts.Messages().empty());
}

TEST_F(EndOfSitting, AFileThatCannotBeDeletedIsNamed)
{
    AddImages(2);
    // IMG_0002.jpg is now a folder with something inside: it stays.
    fs::remove(fSittingPath + "/IMG_0002.jpg");
    fs::create_directory(fSittingPath + "/IMG_0002.jpg");
    filetest::Touch(fSittingPath + "/IMG_0002.jpg/inside");
    EXPECT_FALSE(EraseImages(fHandler));
    EXPECT_FALSE(fs::exists(fSittingPath + "/IMG_0001.jpg"));
    ASSERT_EQ(fAlerts.Messages().size(), 1u);
    EXPECT_NE(fAlerts.Messages().front().find("IMG_0002.jpg"), std::string::npos);
}

TEST_F(EndOfSitting, TheCapturesPrintIsPostedOnceThePreviewIsActive)
{
    static std::vector<long> received;
    received.clear();
    class PreviewWindow : public TWindow {
    public:
        void DoMenuCommand(CommandNumber command) override { received.push_back(command); }
    };
    auto* preview = new PreviewWindow();
    preview->SetIdentifier(MakeOSType("prev"));
    auto* other = new TWindow();

    fHandler.SetNeedToPrint(true);
    CheckIfNeedToPrint(fHandler, other);
    gApplication->RunPostedCommands();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(fHandler.GetNeedToPrint());

    CheckIfNeedToPrint(fHandler, preview);
    CheckIfNeedToPrint(fHandler, preview);
    for (int i = 0; i < 3 && received.empty(); ++i) {
        QThread::msleep(1100); // the command waits 60 ticks
        gApplication->RunPostedCommands();
    }
    EXPECT_EQ(received, (std::vector<long> { 178 }));
    EXPECT_FALSE(fHandler.GetNeedToPrint());
    other->Close();
    preview->Close();
}

} // namespace
