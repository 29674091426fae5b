// The preview window's choice of a chroma-key template: the chooser when a
// chroma-key mode starts without its template, the default it may store,
// the template windows of 'chtm', and the templates found in the default
// chroma-key folder.

#include "prevwin/PreviewWindowFixture.h"
#include "dropview/DropPageFixture.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeyPrefsPanel.h"
#include "editor/CKTemplateGrids.h"
#include "editor/CKTemplateWindows.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "layout/CKTemplateCategories.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "prefs/PreferenceStore.h"

#include "files/FinderInfo.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "support/OperatorClicks.h"

#include <filesystem>
#include <functional>
#include <memory>

using namespace prevwintest;

namespace {

namespace fs = std::filesystem;
using droptest::InchBox;

// Taking an array of exactly five characters makes the compiler refuse an identifier that is not
// four characters long, so short ones are padded, as in "ok  ".
IDType Id(const char (&id)[5])
{
    return MakeOSType(id);
}

// The operator's click on the control `id` of `in`.
void Press(TView* in, const char (&id)[5])
{
    // A failed ASSERT leaves only this function; the calling test goes on.
    TView* control = in->FindSubView(Id(id));
    ASSERT_NE(control, nullptr) << id;
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
}

// The operator's click in the middle of the list's row.
void ClickRow(TGridView* grid, short row)
{
    // The click goes to the centre of one cell of the row, worked out from the cell's rectangle.
    const CLongRect_AC r = grid->GetCellRect(GridCell { row, 2 });
    std::string why;
    EXPECT_TRUE(vorltest::ClickView(grid, CLongPoint_AC((r.left + r.right) / 2, (r.top + r.bottom) / 2), &why))
        << "row " << row << ": " << why;
    // Runs whatever command the click has posted, so that its effect is there when the caller goes
    // on to press a button.
    gApplication->RunPostedCommands();
}

// A 4 x 6 inch chroma-key template with one keyed image.
void WriteKeyTemplate(const std::string& path)
{
    // The background covers the whole 4 x 6 page in full blue. What makes the image a keyed one is
    // its fDoComposite flag.
    TBackColorObject* background = TBackColorObject::New(InchBox(0, 0, 4, 6));
    background->fColor = CRGBColor_AC(0, 0, 65535);
    TImageObject* image = TImageObject::New(InchBox(1, 1, 2, 1.5));
    image->fDoComposite = true;
    droptest::WriteTemplate(path, { background, image }, 4, 6);
    const FSSpec file = filetest::ItemSpec(fs::path(path).parent_path().string(), fs::path(path).filename().string());
    // The Finder info is read, changed in its type alone and written back, so the other fields
    // keep their values.
    FInfo info {};
    FSpGetFInfo(&file, &info);
    info.fdType = MakeOSType("tmp2");
    FSpSetFInfo(&file, &info);
}

// Gives each test a scratch chroma-key folder with the category "Wedding" holding the templates
// Beach and Garden, and preferences that name a template which does not exist. Modal windows are
// answered by a responder that counts them in posed, which is how the tests tell whether the
// chooser came up.
class CKTemplateChoiceTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        application = std::make_unique<TApplication>();
        ResetLayoutRecordClasses();
        // The template folder and the subfolder name are process-wide; TearDown puts both back.
        fSavedCK = gTemplateFSSpec2;
        fSavedSubFolder = getChromaKeyTemplateSubFolderName();
        const std::string root = filetest::Scratch("ck choice");
        fs::remove_all(root);
        // The two escaped bytes are the UTF-8 form of U+0192, the florin sign that ends the
        // folder's name.
        ck = filetest::MakeFolders(root + "/CHROMAKEY TEMPLATES FOLDER \xC6\x92");
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        wedding = filetest::MakeFolders(ck + "/Wedding");
        WriteKeyTemplate(wedding + "/Beach");
        WriteKeyTemplate(wedding + "/Garden");
        tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
        // No file has this name, so a change to mode 5 has to ask for a template unless a test
        // stores another name first.
        prefs->templateFile = TemplatePascalStr<32>("Missing");
        // Written in capitals while the folder on disk is "Wedding", so the tests also depend on
        // the category being matched without regard to case.
        setCKDefaultFolder(CStr255_AC("WEDDING"));
        prefs->autoLoadImageProperties = 0;
        // A chooser nobody expects is cancelled at once.
        SetModalResponder([this](TWindow*) {
            ++posed;
            return Id("canc");
        });
    }
    void TearDown() override
    {
        // The responder captures this fixture and must not stay installed after it.
        SetModalResponder(nullptr);
        // Template windows and the 'shzo' tool window are closed here; the preview window itself
        // is left to the base class. The application object goes last, after the windows and the
        // restored globals.
        for (TWindow* open : GetWindowList())
            if (open != window && (open->GetIdentifier() == kCKTemplateWindowID || open->GetIdentifier() == Id("shzo")))
                open->Close();
        PreviewWindowTest::TearDown();
        gTemplateFSSpec2 = fSavedCK;
        setChromaKeyTemplateSubFolderName(fSavedSubFolder);
        ResetLayoutRecordClasses();
        application.reset();
    }

    // Answers the chooser: first OK without a selection, then OK on `row`
    // (0: Cancel).
    void AnswerChooser(short row)
    {
        // Counting starts afresh, so posed tells how often a window was posed since this call.
        posed = 0;
        // The row is captured by value because the responder runs after this function has
        // returned.
        SetModalResponder([this, row](TWindow* dialog) -> IDType {
            ++posed;
            // A window other than the chooser, or a fourth posing, is cancelled. Without that
            // limit a chooser that kept coming back would never let the test end.
            if (dialog->GetIdentifier() != Id("ckpk") || posed > 3)
                return Id("canc");
            if (row == 0) {
                Press(dialog, "canc");
                return Id("canc");
            }
            // With row 1, the first posing gets OK with nothing selected, which brings the message
            // and poses the chooser again; the second gets a click on row 1 and then OK. That
            // makes posed 2.
            if (posed == 2)
                if (auto* list = dynamic_cast<TGridView*>(dialog->FindSubView(Id("layo"))))
                    ClickRow(list, row);
            Press(dialog, "ok  ");
            return Id("ok  ");
        });
    }

    std::string Shown() const { return filetest::Name(window->GetTemplateSpec().name); }

    std::unique_ptr<TApplication> application;
    std::string ck, wedding;
    int posed { 0 };

private:
    FSSpec fSavedCK {};
    CStr255_AC fSavedSubFolder;
};

TEST_F(CKTemplateChoiceTest, AChosenTemplateFillsThePageAndMayBecomeTheDefault)
{
    ASSERT_NE(Open(), nullptr);
    AnswerChooser(1);
    // Answers are used in the order the alerts appear, so the one for the empty selection has to
    // be queued first.
    alerts.QueueAnswer(1); // the message of the empty selection
    alerts.QueueAnswer(1); // alert 1083: make it the default
    window->DoModeChange(5, true);
    EXPECT_EQ(posed, 2);
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> { "Please select a CK template to open!" });
    EXPECT_EQ(Shown(), "Beach");
    // The unary plus makes a plain value of the field, so that the macro does not bind a reference
    // to it. The folder must be the one on disk, although the preference spells it in capitals.
    EXPECT_EQ(+window->GetTemplateSpec().parID, filetest::DirIDOf(wedding));
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - Beach");
    const tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    EXPECT_EQ(prefs->templateFile.ToUtf8(), "Beach");
    EXPECT_EQ(prefs->defaultFolder.ToUtf8(), "WEDDING");
    // The alert is looked for by number among all that were shown, as its text is not in the list
    // of messages checked above.
    bool asked = false;
    for (const auto& alert : alerts.Alerts())
        asked = asked || alert.alertID == 1083;
    EXPECT_TRUE(asked);

    // Mode 5 again: the stored template, found in its category, no chooser.
    window->DoModeChange(1, true);
    // The mode was left and is now entered again. The count is reset because the first choice had
    // already brought it to 2.
    posed = 0;
    window->DoModeChange(5, true);
    EXPECT_EQ(posed, 0);
    EXPECT_EQ(Shown(), "Beach");
}

TEST_F(CKTemplateChoiceTest, ACancelledChooserLeavesThePageWithoutTemplate)
{
    ASSERT_NE(Open(), nullptr);
    AnswerChooser(0);
    window->DoModeChange(5, true);
    // One posing only: Cancel ends the choice, while OK without a selection would have brought the
    // chooser back.
    EXPECT_EQ(posed, 1);
    EXPECT_EQ(Shown(), "");
    // Cancelling must not touch the stored name, although no file matches it.
    EXPECT_EQ(getMyNewOneUpPrefs()->templateFile.ToUtf8(), "Missing");
    // The thumbnail window is back.
    if (TWindow* thumbnails = FindWindowWithIdentifier(Id("tnwd")))
        EXPECT_TRUE(thumbnails->IsShown());
}

// The template start-up moved into "Default ChromaKey Folder" is found there.
TEST_F(CKTemplateChoiceTest, TheDefaultTemplateIsFoundInTheDefaultFolder)
{
    // With the category gone, the template written next is the only one that can be found.
    fs::remove_all(wedding);
    WriteKeyTemplate(ck + "/Default ChromaKey Template");
    // Replaces the "Missing" of SetUp with the factory name. It also resets the other preferences,
    // which is why autoLoadImageProperties is cleared again below.
    setMyNewOneUpPrefToFactoryDefaults(getMyNewOneUpPrefs());
    setChromaKeyTemplateSubFolderName(CStr255_AC());
    setupNewCKFolder();
    ASSERT_TRUE(fs::exists(ck + "/Default ChromaKey Folder/Default ChromaKey Template"));
    getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
    ASSERT_NE(Open(), nullptr);
    // No chooser is expected; if one came it would be cancelled at once and counted, failing the
    // check on posed.
    AnswerChooser(0);
    window->DoModeChange(5, true);
    EXPECT_EQ(posed, 0);
    EXPECT_EQ(Shown(), "Default ChromaKey Template");
}

// Reading the preferences names the folder in which templates are found.
TEST_F(CKTemplateChoiceTest, ReadingThePreferencesFollowsTheDefaultFolder)
{
    setCKDefaultFolder(CStr255_AC("Wedding"));
    myWriteChromaKeyPrefs(true);
    // Changes the value in memory after "Wedding" was written, so that only a real read can bring
    // it back. The next check shows that the setter alone already moves the subfolder name.
    setCKDefaultFolder(CStr255_AC("Other"));
    EXPECT_EQ(Utf8(getChromaKeyTemplateSubFolderName()), "Other");
    myReadChromaKeyPrefs();
    EXPECT_EQ(Utf8(getChromaKeyTemplateSubFolderName()), "Wedding");
    FSSpec garden { gTemplateFSSpec2.vRefNum, gTemplateFSSpec2.parID, {} };
    // A Pascal string keeps its length in the first byte: 6 for GARDEN, with the characters after
    // it and no terminator.
    garden.name[0] = 6;
    std::memcpy(garden.name + 1, "GARDEN", 6);
    // The spec is passed by pointer and its name is rewritten: GARDEN goes in and the spelling on
    // disk, Garden, comes out.
    EXPECT_TRUE(IsExistingTemplateFile2(&garden));
    EXPECT_EQ(filetest::Name(garden.name), "Garden");
}

TEST_F(CKTemplateChoiceTest, ChooseTemplateOpensTheStripInMode5AndTheListInMode6)
{
    // Beach exists in the default category, so mode 5 starts with it and no chooser comes up.
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Beach");
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(5, true);
    ASSERT_EQ(Shown(), "Beach");
    EXPECT_EQ(FindWindowWithIdentifier(kCKTemplateWindowID), nullptr);
    Press(window, "chtm");
    // The strip and the template list share one window identifier, so the cast to the class is
    // what tells them apart.
    auto* strip = dynamic_cast<TCKFolderWindow*>(FindWindowWithIdentifier(kCKTemplateWindowID));
    ASSERT_NE(strip, nullptr);
    auto* list = dynamic_cast<TCKFolderList*>(strip->FindSubView(Id("smpc")));
    ASSERT_NE(list, nullptr);
    // The two templates SetUp wrote, Beach and Garden.
    EXPECT_EQ(list->CountFiles(), 2);
    EXPECT_EQ(std::string(gLastCategory.ToUtf8()), "WEDDING");

    // A second 'chtm' brings the same window to the front.
    window->Select();
    Press(window, "chtm");
    EXPECT_EQ(FindWindowWithIdentifier(kCKTemplateWindowID), strip);
    EXPECT_EQ(GetWindowList().front(), strip);

    // Mode 6 closes it and opens the template list at once.
    window->DoModeChange(6, true);
    auto* select = dynamic_cast<TChromakeyTemplateSelectWindow*>(FindWindowWithIdentifier(kCKTemplateWindowID));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(std::string(myCKCategory.ToUtf8()), "WEDDING");

    // Its 'clea' asks the page to reset.
    alerts.QueueAnswer(2);
    Press(select, "clea");
    bool asked = false;
    for (const auto& alert : alerts.Alerts())
        asked = asked || alert.alertID == 1003;
    EXPECT_TRUE(asked);
}

TEST_F(CKTemplateChoiceTest, ChooseTemplateWaitsForAnOpenToolWindow)
{
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Beach");
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(5, true);
    // An open 'shzo' window makes the button show a message instead of the strip. TearDown closes
    // it.
    Floating("shzo");
    Press(window, "chtm");
    EXPECT_EQ(FindWindowWithIdentifier(kCKTemplateWindowID), nullptr);
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> { "Please Click 'DONE' First." });
}

} // namespace
