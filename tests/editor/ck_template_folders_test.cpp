// The chroma-key template folders: the category grids (strip, lists and the
// vertical list), the strip window, the template utilities with new
// categories, moving and deleting, and the template select window.

#include "editor/CKTemplateGrids.h"
#include "editor/CKTemplateWindows.h"
#include "layout/CKTemplateCategories.h"
#include "layout/TemplateThumbnails.h"

#include "app/ViewClassRegistration.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "prefs/PreferencePanel.h"
#include "prefs/PreviewWindowHeights.h"
#include "sittings/BalloonBehaviors.h"
#include "sittings/ThumbnailResources.h"

#include "base/Ticks.h"
#include "files/FinderInfo.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/TitleStrip.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"

#include "foundation/FileTestSupport.h"
#include "support/PopupChoice.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drives the template windows through their own buttons, pop-ups and click events, then checks
// listed names, files on disk, alerts and the shared category globals. The CKTemplateFolders
// fixture builds a scratch folder tree and installs a page drawer and a switcher that record their
// calls; CKTemplateUtilities adds an open utilities window with its two lists. Time stands still
// unless Idle advances gTicks, so work done in idle steps can be watched one step at a time.
// Clicks and buttons may post commands, which have to run before their results are checked.
IDType Id(const char (&id)[5])
{
    return MakeOSType(id);
}

std::string Text(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

// Pages of templates are drawn red; each drawing is counted.
int gPagesDrawn = 0;
// Ignores which file is asked for, so gPagesDrawn counts drawings over all templates together.
// Pure red is what the window test later looks for in the surface image.
GWorldPtr RedPage(FSSpec)
{
    ++gPagesDrawn;
    Rect bounds { 0, 0, 80, 100 };
    return myNewColoredGWorld(&bounds, CRGBColor_AC(65535, 0, 0));
}

// Files handed to the switcher, in order. An empty list after a click therefore proves that the
// click selected without switching.
std::vector<FSSpec> gSwitched;
void RecordSwitch(const FSSpec& templateFile)
{
    gSwitched.push_back(templateFile);
}

// The clock read by the application during these tests. It moves in Idle and is not set back
// between tests, so expectations count steps and never name a tick value.
UInt32 gTicks = 0;

// Records the menu commands that reach the application.
class RecordingApplication : public TApplication {
public:
    // Records before forwarding, so a command is listed even if the base class does nothing with
    // it.
    void DoMenuCommand(CommandNumber command) override
    {
        commands.push_back(command);
        TApplication::DoMenuCommand(command);
    }
    std::vector<CommandNumber> commands;
};

// The array type of the id admits just four characters plus the terminator, hence the padding in
// "ok  ". The ASSERT lines leave this helper but not the calling test. QAbstractButton::click does
// nothing on a disabled button, so a press without effect can mean that the control was disabled.
void Press(TWindow* window, const char (&id)[5])
{
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(Id(id)));
    ASSERT_NE(control, nullptr) << id;
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

std::string CurrentItemText(TWindow* window, const char (&id)[5])
{
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(Id(id)));
    // With no such pop-up the text stays as constructed, and the caller's comparison fails instead
    // of the helper dereferencing null.
    CStr255_AC text;
    if (popup)
        popup->GetItemText(popup->GetCurrentItem(), text);
    return Text(text);
}

// The operator chooses the item of the pop-up with this text.
void Choose(TWindow* window, const char (&id)[5], const std::string& wanted)
{
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(Id(id)));
    ASSERT_NE(popup, nullptr) << id;
    vorltest::ChoosePopupItemByText(popup, wanted);
}

// A click (or double click) in the middle of a cell of a grid, through the
// window's content click.
void ClickCell(TGridView* grid, GridCell cell, short clicks = 1)
{
    CLongRect_AC r = grid->GetCellRect(cell);
    // The middle keeps the click clear of cell borders: a cell from 70 to 350 is hit at x = 210.
    // LocalToWindow then changes the point in place, because the window event carries window
    // coordinates and GetCellRect answers in those of the grid.
    CLongPoint_AC where((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    grid->LocalToWindow(where);
    TToolboxEvent event;
    event.fClickCount = clicks;
    TWindowEvent click;
    click.kind = kEventWindowClickContentRgn;
    click.where = where;
    // Points at the local event above, which has to outlive the HandleWindowEvent call.
    click.event = &event;
    click.clickType = clicks > 1 ? kDoubleClick : kSingleClick;
    grid->GetWindow()->HandleWindowEvent(nullptr, click);
    // Runs what the click posted, so callers can check results at once. It goes through
    // gApplication and not the grid, because a double click may close the window that holds the
    // grid.
    gApplication->RunPostedCommands();
}

std::vector<std::string> Listed(TCKFolderList* list)
{
    std::vector<std::string> names;
    // Entries count from 1, so the last one is CountFiles() itself.
    for (long entry = 1; entry <= list->CountFiles(); ++entry)
        names.push_back(Text(list->ListedName(entry)));
    return names;
}

// Balloon behaviors hang on the application and not on the window. Counting them there shows
// whether a list takes its own away when its category changes or its window closes.
int Balloons()
{
    int count = 0;
    for (TBehavior* behavior : gApplication->GetBehaviors())
        if (dynamic_cast<THGridViewBalloonBehavior*>(behavior))
            ++count;
    return count;
}

// Each test gets its own fixture object, but the globals behind it are shared by the whole test
// program. Whatever SetUp replaces there has to be dealt with in TearDown.
class CKTemplateFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget exists, so this comes ahead of
        // everything that makes windows.
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        fApplication = std::make_unique<RecordingApplication>();
        SetTickClock([] { return gTicks; });
        // One screen of 1440 by 900. The template select window is sized from it: its expected
        // bottom of 899 follows from this height.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1440, 900) }; });
        // The folder specs and preferences have to be copied before the lines below overwrite
        // them; otherwise TearDown would put the scratch values back.
        fSavedCK = gTemplateFSSpec2;
        fSavedTemplates = gTemplateFSSpec;
        fSavedPrefs = *getMyNewOneUpPrefs();
        const std::string root = filetest::Scratch("ck folders");
        // Removes what an earlier run left behind, since the tests compare complete folder
        // listings.
        fs::remove_all(root);
        ck = filetest::MakeFolders(root + "/CHROMAKEY TEMPLATES FOLDER \xC6\x92");
        templates = filetest::MakeFolders(root + "/TEMPLATES FOLDER \xC6\x92");
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        gTemplateFSSpec = filetest::FolderSpec(templates);
        // The setter returns the drawer it replaces, which TearDown reinstalls. It has to run
        // before Template makes thumbnails below, so that those pages are drawn by RedPage.
        fSavedDrawer = setTemplatePageDrawer(RedPage);
        fSavedSwitcher = setCKTemplateSwitcher(RecordSwitch);
        gSwitched.clear();
        tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
        // Written in capitals although the folder is "Wedding". The windows still list that
        // folder, so category names are matched without regard to case.
        prefs->defaultFolder = TemplatePascalStr<64>("WEDDING");
        prefs->closeCKWindowOnDoubleClick = 0;
        // Both globals outlive a window, so without this a test could open on the category chosen
        // by the one before.
        gLastCategory = TemplatePascalStr<32>();
        myCKCategory = TemplatePascalStr<32>();
        wedding = filetest::MakeFolders(ck + "/Wedding");
        sports = filetest::MakeFolders(ck + "/SPORTS");
        Template(wedding, "Beach", true);
        // Beach has a key file beside it and Garden has none. The move and delete tests depend on
        // that difference.
        filetest::Touch(wedding + "/Beach.ck");
        Template(wedding, "Garden", true);
        // Making the thumbnails above may have drawn pages; the tests count from here.
        gPagesDrawn = 0;
    }
    void TearDown() override
    {
        // The responder set by AnswerNames captures the fixture, so it has to go before the
        // fixture does.
        SetModalResponder(nullptr);
        delete gProgressIndicator;
        gProgressIndicator = nullptr;
        // Bounded by the number of windows at the start, so a window that stays in the list after
        // Close cannot keep the loop running for ever. The list is tested again each time because
        // closing one window may take others with it.
        for (std::size_t left = GetWindowList().size(); left > 0 && !GetWindowList().empty(); --left)
            GetWindowList().front()->Close();
        // The application goes after its windows, which were closed while it still existed.
        fApplication.reset();
        // What the application registered serves the tests that follow.
        setTemplatePageDrawer(fSavedDrawer);
        setCKTemplateSwitcher(fSavedSwitcher);
        SetDisplayProvider(nullptr);
        SetTickClock(nullptr);
        *getMyNewOneUpPrefs() = fSavedPrefs;
        gTemplateFSSpec2 = fSavedCK;
        gTemplateFSSpec = fSavedTemplates;
        gLastCategory = TemplatePascalStr<32>();
        myCKCategory = TemplatePascalStr<32>();
    }

    // A chroma-key template (type 'tmp2'), with its thumbnail stored when asked.
    void Template(const std::string& folder, const std::string& name, bool thumbnail, const char (&type)[5] = "tmp2")
    {
        // Creates the file empty. Its listing depends on the type set below and not on its
        // contents.
        filetest::Touch(folder + "/" + name);
        const FSSpec file = filetest::ItemSpec(folder, name);
        FInfo info {};
        // The existing Finder info is read first, so that writing it back changes the type alone.
        FSpGetFInfo(&file, &info);
        info.fdType = MakeOSType(type);
        ASSERT_EQ(FSpSetFInfo(&file, &info), noErr);
        if (thumbnail) {
            TFile made;
            made.Specify(file);
            // Stores the thumbnail through the program's own code, then reads it back to prove
            // that it is there. Without this check a later failure to show it would be hard to
            // place. The picture handle read back is released here.
            createThumbnail4CKTemplateFile(&made);
            PicHandle stored = GetThumbnailResourceFromFile(file, false);
            ASSERT_NE(stored, nullptr) << name;
            KillPicture(stored);
        }
    }

    static void Idle(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            // The tick goes up before the idle call, so each step runs at a new time. Work that
            // waits for the clock to change would otherwise stand still.
            ++gTicks;
            gApplication->IdleTick();
        }
    }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. The window is
    // opened here, so the tests see it with its starting category already listed.
    TWindow* Make(short viewID)
    {
        TWindow* window = NewTemplateWindow(viewID, nullptr);
        EXPECT_NE(window, nullptr);
        if (window)
            window->Open();
        return window;
    }

    // Gives null both when no view has the id and when the view is of another class. Callers
    // assert on the result before using it.
    template <class T>
    static T* Find(TWindow* window, const char (&id)[5])
    {
        return dynamic_cast<T*>(window->FindSubView(Id(id)));
    }

    std::unique_ptr<RecordingApplication> fApplication;
    // Messages pile up over a test. Expectations therefore compare the whole list, its last entry
    // or its growth.
    vorltest::RecordingAlertPresenter alerts;
    std::string ck, templates, wedding, sports;

private:
    FSSpec fSavedCK {}, fSavedTemplates {};
    TemplatePageDrawer fSavedDrawer { nullptr };
    CKTemplateSwitcher fSavedSwitcher { nullptr };
    tNewOneUpPrefStruct fSavedPrefs;
};

// ---- The grids -----------------------------------------------------------------------------

TEST_F(CKTemplateFolders, TheStripAppendsOneColumnAnIdleStepAndStopsWithItsCategory)
{
    TWindow* window = Make(kCKFolderWindowViewID);
    auto* strip = Find<TCKFolderList>(window, "smpc");
    ASSERT_NE(strip, nullptr);
    // Lower case on purpose: gLastCategory keeps the spelling it was given, while the pop-up shows
    // its own item "WEDDING".
    strip->SetCategory(CStr255_AC("wedding"));
    EXPECT_EQ(std::string(gLastCategory.ToUtf8()), "wedding");
    EXPECT_EQ(CurrentItemText(window, "fold"), "WEDDING");
    EXPECT_EQ(Listed(strip), (std::vector<std::string> { "BEACH", "GARDEN" }));
    // The names are known at once but no column exists yet. Columns come with the idle steps, each
    // with a picture row 70 high over a name row of 12.
    ASSERT_EQ(strip->GetNumberOfRows(), 2);
    EXPECT_EQ(strip->GetRowHeight(1), 70);
    EXPECT_EQ(strip->GetRowHeight(2), 12);
    EXPECT_EQ(strip->GetNumberOfColumns(), 0);

    Idle(1);
    EXPECT_EQ(strip->GetNumberOfColumns(), 1);
    // Five more steps for the one template left: the count has to stop at 2, one column per listed
    // file.
    Idle(5);
    ASSERT_EQ(strip->GetNumberOfColumns(), 2);
    EXPECT_EQ(strip->GetColumnWidth(1), 70);
    EXPECT_EQ(strip->GetColumnWidth(2), 70);
    // A GridCell is row first, then column, so this is the name row of the first column.
    EXPECT_EQ(Text(strip->GetText(GridCell { 2, 1 })), "BEACH");
    EXPECT_EQ(Balloons(), 2);

    // The operator picks the empty category: the old thread ends with it.
    Choose(window, "fold", "SPORTS");
    EXPECT_EQ(Listed(strip), std::vector<std::string> {});
    EXPECT_EQ(Balloons(), 0);
    // Had the thread for WEDDING survived the change, these steps would append its columns to the
    // empty list.
    Idle(3);
    EXPECT_EQ(strip->GetNumberOfColumns(), 0);

    // Freed with its thread running.
    Choose(window, "fold", "WEDDING");
    Idle(1);
    window->Close();
    // Idling after the close shows that the thread went with its list; one still running would
    // work on a freed view.
    Idle(3);
    EXPECT_EQ(Balloons(), 0);
}

// The lists treat an unknown category differently. The picker's list falls back to SPORTS and
// records that, the vertical list takes the unknown name into both globals, and the second list of
// the utilities window empties itself and leaves gLastCategory alone.
TEST_F(CKTemplateFolders, ListsHaveOneRowPerTemplateAndMissingCategoriesListNothing)
{
    TWindow* picker = Make(kCKTemplatePickerViewID);
    auto* list = Find<TChromakeyFolderContentsView2>(picker, "layo");
    ASSERT_NE(list, nullptr);
    // Opened on the default folder of the preferences.
    EXPECT_EQ(Listed(list), (std::vector<std::string> { "BEACH", "GARDEN" }));
    ASSERT_EQ(list->GetNumberOfRows(), 2);
    ASSERT_EQ(list->GetNumberOfColumns(), 2);
    EXPECT_EQ(list->GetRowHeight(1), 70);
    EXPECT_EQ(list->GetRowHeight(2), 70);
    EXPECT_EQ(list->GetColumnWidth(1), 70);
    EXPECT_EQ(list->GetColumnWidth(2), 280);
    EXPECT_EQ(Text(list->GetText(GridCell { 2, 2 })), "GARDEN");
    // The first column holds the picture, so its cell has no text.
    EXPECT_EQ(Text(list->GetText(GridCell { 2, 1 })), "");

    // A missing category: the contents view falls back to the first category.
    list->SetCategory(CStr255_AC("NOPE"));
    EXPECT_EQ(CurrentItemText(picker, "fold"), "SPORTS");
    EXPECT_EQ(list->CountFiles(), 0);
    EXPECT_EQ(std::string(gLastCategory.ToUtf8()), "SPORTS");
    picker->Close();

    TWindow* select = Make(kCKTemplateSelectViewID);
    auto* vertical = Find<TVerticalCKFolderList>(select, "layo");
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(std::string(myCKCategory.ToUtf8()), "WEDDING");
    EXPECT_EQ(vertical->GetColumnWidth(1), 70);
    EXPECT_EQ(vertical->GetColumnWidth(2), 135);
    EXPECT_EQ(vertical->GetNumberOfRows(), 2);
    vertical->SetCategory(CStr255_AC("NOPE"));
    EXPECT_EQ(vertical->CountFiles(), 0);
    EXPECT_EQ(std::string(myCKCategory.ToUtf8()), "NOPE");
    EXPECT_EQ(std::string(gLastCategory.ToUtf8()), "NOPE");
    select->Close();

    TWindow* utilities = Make(kCKTemplateUtilitiesViewID);
    auto* second = Find<TChromakeyFolderContentsView3>(utilities, "lay0");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->CountFiles(), 2);
    // A marker value: if the second list wrote its category to the global, "KEPT" would be gone.
    gLastCategory = TemplatePascalStr<32>("KEPT");
    second->SetCategory(CStr255_AC("NOPE"));
    EXPECT_EQ(second->CountFiles(), 0);
    EXPECT_EQ(second->GetNumberOfRows(), 0);
    EXPECT_EQ(std::string(gLastCategory.ToUtf8()), "KEPT");
}

// A thumbnail is made when GetPictureHandle first asks for it, not when the list is filled.
// gPagesDrawn tells a newly made picture from one read out of the file.
TEST_F(CKTemplateFolders, ThumbnailsAreMadeOnFirstDisplayInACategoryOnly)
{
    Template(sports, "Court", false);
    Template(templates, "Plain", false);
    // An ordinary template by its type, which keeps it out of the list of chroma-key templates
    // below.
    Template(templates, "Letter", false, "tmpl");
    TWindow* utilities = Make(kCKTemplateUtilitiesViewID);
    auto* list = Find<TChromakeyFolderContentsView2>(utilities, "layo");
    ASSERT_NE(list, nullptr);

    // The templates folder's own chroma-key templates, without thumbnails.
    Press(utilities, "temp");
    EXPECT_EQ(Listed(list), std::vector<std::string> { "PLAIN" });
    // The templates folder is recorded in the same global as the categories, under a name of its
    // own.
    EXPECT_EQ(std::string(gLastCategory.ToUtf8()), "UseTemplateFolder");
    // The indicator and its window exist after the listing, but with a single file it is not
    // shown.
    ASSERT_NE(gProgressIndicator, nullptr);
    ASSERT_NE(gProgressIndicator->GetProgressWindow(), nullptr);
    EXPECT_FALSE(gProgressIndicator->IsVisible());
    // Outside a category a missing thumbnail stays missing: the cell gives null and no page is
    // drawn.
    EXPECT_EQ(list->GetPictureHandle(GridCell { 1, 1 }), nullptr);
    EXPECT_EQ(gPagesDrawn, 0);

    // In a category the missing thumbnail is made once and kept in the file.
    Press(utilities, "ckte");
    Choose(utilities, "fold", "SPORTS");
    EXPECT_EQ(Listed(list), std::vector<std::string> { "COURT" });
    PicHandle made = list->GetPictureHandle(GridCell { 1, 1 });
    ASSERT_NE(made, nullptr);
    // The caller owns the picture returned for a cell and has to release it, here and after the
    // second request.
    KillPicture(made);
    EXPECT_EQ(gPagesDrawn, 1);
    PicHandle stored = GetThumbnailResourceFromFile(filetest::ItemSpec(sports, "Court"), false);
    EXPECT_NE(stored, nullptr);
    KillPicture(stored);
    // The second request finds the stored thumbnail, so the count stays at 1.
    made = list->GetPictureHandle(GridCell { 1, 1 });
    KillPicture(made);
    EXPECT_EQ(gPagesDrawn, 1);
}

TEST_F(CKTemplateFolders, ALongNameGetsATallerBoxCentredOnItsRow)
{
    TWindow* picker = Make(kCKTemplatePickerViewID);
    auto* list = Find<TChromakeyFolderContentsView2>(picker, "layo");
    ASSERT_NE(list, nullptr);
    const CLongRect_AC cell = list->GetCellRect(GridCell { 1, 2 });
    const Rect normal = list->NameBox(cell, CStr255_AC("BEACH"));
    const Rect wide = list->NameBox(cell, CStr255_AC(std::string(80, 'W').c_str()));
    // Compares the two heights and not a fixed size, so the check rests on the 20 extra units
    // alone. The equal gaps above and below, checked next, show that the box grows in both
    // directions from the middle of the row.
    EXPECT_EQ((wide.bottom - wide.top) - (normal.bottom - normal.top), 20);
    EXPECT_EQ(wide.top - cell.top, cell.bottom - wide.bottom);
    EXPECT_EQ(normal.top - cell.top, cell.bottom - normal.bottom);
    EXPECT_EQ(normal.right, cell.right - 1);
}

// ---- Clicks --------------------------------------------------------------------------------

TEST_F(CKTemplateFolders, ADoubleClickInTheStripSwitchesThePreviewToTheTemplate)
{
    TWindow* window = Make(kCKFolderWindowViewID);
    auto* strip = Find<TCKFolderList>(window, "smpc");
    ASSERT_NE(strip, nullptr);
    strip->SetCategory(CStr255_AC("WEDDING"));
    // The columns have to exist before a cell can be clicked; two templates need at least two
    // steps.
    Idle(3);
    ASSERT_EQ(strip->GetNumberOfColumns(), 2);

    ClickCell(strip, GridCell { 1, 2 });
    EXPECT_TRUE(strip->IsCellSelected(GridCell { 1, 2 }));
    // A click on the picture selects the name below it too, so in the strip the selection is a
    // whole column.
    EXPECT_TRUE(strip->IsCellSelected(GridCell { 2, 2 }));
    EXPECT_TRUE(gSwitched.empty());

    // "BEACH" is listed; the file is "Beach".
    ClickCell(strip, GridCell { 1, 1 }, 2);
    ASSERT_EQ(gSwitched.size(), 1u);
    EXPECT_EQ(filetest::Name(gSwitched[0].name), "Beach");
    // The unary plus turns the field into a plain value, so the macro is not given a reference to
    // the struct member.
    EXPECT_EQ(+gSwitched[0].parID, filetest::DirIDOf(wedding));

    // A file that is no template any more.
    const FSSpec garden = filetest::ItemSpec(wedding, "Garden");
    FInfo info {};
    FSpGetFInfo(&garden, &info);
    // Changes the type while the template is already listed. The refusal below shows that the
    // strip reads the type at the double click and does not rely on what it found when listing.
    info.fdType = MakeOSType("TEXT");
    FSpSetFInfo(&garden, &info);
    ClickCell(strip, GridCell { 1, 2 }, 2);
    EXPECT_EQ(gSwitched.size(), 1u);
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> { "This is not a valid Chromakey Template!" });

    // With closeCKWindowOnDoubleClick the strip's window closes.
    getMyNewOneUpPrefs()->closeCKWindowOnDoubleClick = 1;
    ClickCell(strip, GridCell { 1, 1 }, 2);
    EXPECT_EQ(gSwitched.size(), 2u);
    // The strip went with its window, so the pointer must not be used after this.
    EXPECT_EQ(FindWindowWithIdentifier(kCKTemplateWindowID), nullptr);
}

TEST_F(CKTemplateFolders, SettingsOpensTheChromaKeyPreferences)
{
    TWindow* window = Make(kCKFolderWindowViewID);
    // Cleared so that a value left by an earlier selection cannot satisfy the check below.
    gLastSelectedPreference = 0;
    Press(window, "setp");
    // The button posts its command, so nothing has reached the application until this runs. The
    // recorded list is then compared whole, which also rules out a second command.
    gApplication->RunPostedCommands();
    EXPECT_EQ(gLastSelectedPreference, getItemNumberFromConstant(kPrefConstantChromaKey));
    EXPECT_EQ(fApplication->commands, std::vector<CommandNumber> { 1014 });
    Press(window, "done");
    gApplication->RunPostedCommands();
    EXPECT_EQ(FindWindowWithIdentifier(kCKTemplateWindowID), nullptr);
}

TEST_F(CKTemplateFolders, TheVerticalListSwitchesOnADoubleClickWithoutTypeTest)
{
    TWindow* select = Make(kCKTemplateSelectViewID);
    auto* vertical = Find<TVerticalCKFolderList>(select, "layo");
    ASSERT_NE(vertical, nullptr);
    ClickCell(vertical, GridCell { 2, 2 });
    EXPECT_EQ(vertical->GetLastSelectedRow(), 2);
    // The thumbnail column takes a double click just as the name column does.
    ClickCell(vertical, GridCell { 1, 1 }, 2);
    ASSERT_EQ(gSwitched.size(), 1u);
    EXPECT_EQ(filetest::Name(gSwitched[0].name), "Beach");

    // Placed at the left edge, under the thumbnail window, down to the screen's bottom.
    const CLongRect_AC frame = select->GetFrame();
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, getThumbNailWindowHeight() + 32);
    EXPECT_EQ(frame.bottom, 899);
    // A drag is answered with noErr, as if handled, yet the frame stays the same: this window
    // keeps its place.
    TWindowEvent drag;
    drag.kind = kEventWindowClickDragRgn;
    EXPECT_EQ(select->HandleWindowEvent(nullptr, drag), noErr);
    EXPECT_EQ(select->GetFrame(), frame);
}

// ---- The utilities window ----------------------------------------------------------------

class CKTemplateUtilities : public CKTemplateFolders {
protected:
    void SetUp() override
    {
        // The base part comes first, because the window lists the folders and uses the application
        // made there.
        CKTemplateFolders::SetUp();
        window = Make(kCKTemplateUtilitiesViewID);
        ASSERT_NE(window, nullptr);
        list = Find<TChromakeyFolderContentsView2>(window, "layo");
        second = Find<TChromakeyFolderContentsView3>(window, "lay0");
        ASSERT_NE(list, nullptr);
        ASSERT_NE(second, nullptr);
    }

    // Answers dialog 2141 with each name typed in turn, then Cancel.
    void AnswerNames(std::vector<std::string> names)
    {
        // Starts at zero for each call, so a test can tell how often the dialog was shown for its
        // own names.
        posed = 0;
        // The names are captured by value because the responder runs long after this call has
        // returned. With { "Party" }, dialog 0 gets the name and OK, and any further one is
        // cancelled, so a refused name cannot keep asking for ever.
        SetModalResponder([this, names](TWindow* dialog) -> IDType {
            const std::size_t index = std::size_t(posed++);
            const bool typing = index < names.size();
            if (typing) {
                auto* field = dynamic_cast<TNativeControl*>(dialog->FindSubView(Id("name")));
                auto* edit = field ? qobject_cast<QLineEdit*>(field->GetWidget()) : nullptr;
                if (edit) { // as the operator types it
                    // QLineEdit emits textEdited for typing but not for setText, so the signal is
                    // sent by hand on the next line.
                    edit->setText(QString::fromStdString(names[index]));
                    emit edit->textEdited(edit->text());
                }
            }
            Press(dialog, typing ? "ok  " : "canc");
            return typing ? Id("ok  ") : Id("canc");
        });
    }

    // Reads the category menu from item 1 upwards. A missing menu gives an empty list, which shows
    // up as a mismatch in the caller.
    std::vector<std::string> MenuItems() const
    {
        std::vector<std::string> items;
        MenuRef menu = GetMenuHandle(2040);
        for (short item = 1; menu && item <= CountMenuItems(menu); ++item) {
            Str255 text {};
            GetMenuItemText(menu, item, text);
            items.push_back(filetest::Name(text));
        }
        return items;
    }

    TWindow* window { nullptr };
    // Both lists belong to the window; these pointers are good for as long as it is open. In the
    // tests this one is the source of moves and deletions, and the second shows the destination.
    TChromakeyFolderContentsView2* list { nullptr };
    TChromakeyFolderContentsView3* second { nullptr };
    int posed { 0 };
};

TEST_F(CKTemplateUtilities, ANewCategoryIsRefusedWhenItExistsOrIsNoFolderName)
{
    // A null message stands for a name refused without an alert; the dialog just comes up again.
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        { "SPORTS", "Category already exists!" },
        { "sports", "Category already exists!" },
        { "Wedding", "Category already exists!" },
        { "../X", nullptr },
        { "A/B", nullptr },
        { "..", nullptr },
        { ".", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Alerts from the earlier cases are still in the list, so each case checks its growth: by
        // one with a message, by none without.
        const std::size_t before = filetest::Messages(alerts).size();
        AnswerNames({ c.typed });
        Press(window, "newc");
        EXPECT_EQ(posed, 2); // asked again, then cancelled
        const std::vector<std::string> messages = filetest::Messages(alerts);
        ASSERT_EQ(messages.size(), before + (c.message ? 1 : 0));
        if (c.message)
            EXPECT_EQ(messages.back(), c.message);
    }
    EXPECT_EQ(filetest::ItemsWithoutSidecars(ck), (std::vector<std::string> { "SPORTS", "Wedding" }));
    // The name "../X" would have made its folder here, beside the chroma-key folder, and the
    // listing of that folder alone would not show it.
    EXPECT_FALSE(fs::exists(fs::path(ck).parent_path() / "X"));
}

TEST_F(CKTemplateUtilities, ANewCategoryIsMadeAndBecomesCurrent)
{
    AnswerNames({ "Party" });
    Press(window, "newc");
    EXPECT_EQ(posed, 1);
    EXPECT_TRUE(fs::is_directory(ck + "/Party"));
    // The new name is sorted in among the others and shown in capitals, while the folder and
    // gLastCategory keep "Party" as typed.
    EXPECT_EQ(MenuItems(), (std::vector<std::string> { "PARTY", "SPORTS", "WEDDING" }));
    EXPECT_EQ(CurrentItemText(window, "fold"), "PARTY");
    EXPECT_EQ(std::string(gLastCategory.ToUtf8()), "Party");
    EXPECT_EQ(list->CountFiles(), 0);
    // The second pop-up keeps its category.
    EXPECT_EQ(CurrentItemText(window, "fld2"), "WEDDING");
    EXPECT_EQ(second->CountFiles(), 2);
    // Choosing another category and back reaches the new one by the stored item.
    Choose(window, "fold", "WEDDING");
    EXPECT_EQ(list->CountFiles(), 2);

    // A name longer than 31 characters makes a folder of its first 31.
    AnswerNames({ "A Very Long Category Name For Sure" });
    Press(window, "newc");
    // The 34 characters typed lose their last three, "ure", and the pop-up shows the same
    // shortened name.
    EXPECT_TRUE(fs::is_directory(ck + "/A Very Long Category Name For S"));
    EXPECT_EQ(CurrentItemText(window, "fold"), "A VERY LONG CATEGORY NAME FOR S");
}

TEST_F(CKTemplateUtilities, MovingNeedsASelectionAndAnotherCategory)
{
    Press(window, "move");
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> { "Nothing Selected!" });

    ClickCell(list, GridCell { 1, 2 });
    // Both pop-ups start on WEDDING, so source and destination are one folder here. The move has
    // to stop before it touches the file.
    Press(window, "move");
    EXPECT_EQ(filetest::Messages(alerts).back(), "Source Folder is the same as destination folder!");
    EXPECT_TRUE(fs::exists(wedding + "/Beach"));
    EXPECT_EQ(list->CountFiles(), 2);
}

TEST_F(CKTemplateUtilities, ATemplateMovesWithItsKeyFileAndReplacesNothing)
{
    // The second pop-up names the destination of a move.
    Choose(window, "fld2", "SPORTS");
    ClickCell(list, GridCell { 1, 2 });
    Press(window, "move");
    EXPECT_TRUE(filetest::Messages(alerts).empty());
    EXPECT_EQ(filetest::ItemsWithoutSidecars(sports), (std::vector<std::string> { "Beach", "Beach.ck" }));
    EXPECT_EQ(filetest::ItemsWithoutSidecars(wedding), std::vector<std::string> { "Garden" });
    // The row leaves the source list and appears in the second one without either category being
    // chosen again.
    EXPECT_EQ(Listed(list), std::vector<std::string> { "GARDEN" });
    EXPECT_EQ(list->GetNumberOfRows(), 1);
    EXPECT_EQ(Listed(second), std::vector<std::string> { "BEACH" });
    // The thumbnail went along.
    PicHandle thumbnail = GetThumbnailResourceFromFile(filetest::ItemSpec(sports, "Beach"), false);
    EXPECT_NE(thumbnail, nullptr);
    KillPicture(thumbnail);

    // A template whose name is taken in the destination stays where it is.
    Template(sports, "GARDEN", false);
    filetest::Touch(wedding + "/Garden.ck");
    // The file above was put there behind the program's back. Going to another category and back
    // lists SPORTS anew.
    Choose(window, "fld2", "WEDDING");
    Choose(window, "fld2", "SPORTS");
    ClickCell(list, GridCell { 1, 2 });
    Press(window, "move");
    // The first move raised no alert, so this one belongs to the refusal. Garden.ck has to stay
    // behind as well, or the template would lose its key file.
    EXPECT_EQ(filetest::Messages(alerts).size(), 1u);
    EXPECT_EQ(filetest::ItemsWithoutSidecars(wedding), (std::vector<std::string> { "Garden", "Garden.ck" }));
    EXPECT_EQ(filetest::ItemsWithoutSidecars(sports), (std::vector<std::string> { "Beach", "Beach.ck", "GARDEN" }));
    EXPECT_EQ(Listed(list), std::vector<std::string> { "GARDEN" });
}

TEST_F(CKTemplateUtilities, DeletingTakesTheKeyFileAlong)
{
    Press(window, "dele");
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> { "Nothing Selected!" });

    // The question answered with Cancel deletes nothing.
    Choose(window, "fld2", "SPORTS");
    ClickCell(list, GridCell { 1, 2 });
    alerts.QueueAnswer(2);
    Press(window, "dele");
    EXPECT_TRUE(fs::exists(wedding + "/Beach"));

    // No new click: the selection has to survive the cancelled question for this second try to
    // delete Beach.
    alerts.QueueAnswer(1);
    Press(window, "dele");
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().alertID, 1084);
    EXPECT_EQ(filetest::ItemsWithoutSidecars(wedding), std::vector<std::string> { "Garden" });
    EXPECT_EQ(Listed(list), std::vector<std::string> { "GARDEN" });
    EXPECT_EQ(Listed(second), std::vector<std::string> {}); // SPORTS, unchanged

    // Both lists on the same category: the row leaves both.
    Choose(window, "fld2", "WEDDING");
    EXPECT_EQ(Listed(second), std::vector<std::string> { "GARDEN" });
    ClickCell(list, GridCell { 1, 2 });
    alerts.QueueAnswer(1);
    Press(window, "dele");
    EXPECT_EQ(filetest::ItemsWithoutSidecars(wedding), std::vector<std::string> {});
    EXPECT_EQ(list->GetNumberOfRows(), 0);
    EXPECT_EQ(second->GetNumberOfRows(), 0);
}

// The two buttons switch the first list between the templates folder and the categories. Controls
// that make sense for categories alone go and come back with them, and the list returns to the
// category it had before.
TEST_F(CKTemplateUtilities, TheTemplatesFolderSwitchHidesTheCategoryControls)
{
    Template(templates, "Plain", false);
    EXPECT_TRUE(window->FindSubView(Id("newc"))->IsShown());
    Press(window, "temp");
    EXPECT_FALSE(window->FindSubView(Id("newc"))->IsShown());
    EXPECT_FALSE(window->FindSubView(Id("sovw"))->IsShown());
    EXPECT_EQ(Listed(list), std::vector<std::string> { "PLAIN" });
    Press(window, "ckte");
    EXPECT_TRUE(window->FindSubView(Id("newc"))->IsShown());
    EXPECT_TRUE(window->FindSubView(Id("sovw"))->IsShown());
    EXPECT_EQ(Listed(list), (std::vector<std::string> { "BEACH", "GARDEN" }));
}

// What the operator sees: the category's templates with their thumbnails and
// names.
TEST_F(CKTemplateUtilities, TheWindowShowsThumbnailsAndNames)
{
    // Draws the window first, since the image is taken from its surface.
    window->UpdateWindow();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    // Cells are measured in view units and the image in device pixels. At a ratio of 2, x = 10
    // reads pixel 20, so one sample is taken per unit and the counts below do not depend on the
    // display.
    const qreal scale = surface.devicePixelRatio();
    auto cellInWindow = [&](GridCell cell) {
        CLongRect_AC r = list->GetCellRect(cell);
        list->LocalToWindow(r);
        return r;
    };
    for (short row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        const CLongRect_AC thumb = cellInWindow(GridCell { row, 1 });
        const CLongRect_AC name = cellInWindow(GridCell { row, 2 });
        // Starting values that the first dark pixel replaces. With none found the height would be
        // -1 - 10000 + 1 = -10000 and pass its limit, so the check on the number of dark pixels is
        // needed too.
        int red = 0, dark = 0, top = 10000, bottom = -1;
        for (long y = thumb.top; y < thumb.bottom; ++y)
            for (long x = thumb.left; x < thumb.right; ++x) {
                const QColor c = surface.pixelColor(int(x * scale), int(y * scale));
                // Adds 1 for a pixel that is clearly red. The margins leave room for colors
                // blended when the page is scaled down.
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        for (long y = name.top; y < name.bottom; ++y)
            for (long x = name.left; x < name.right; ++x) {
                const QColor c = surface.pixelColor(int(x * scale), int(y * scale));
                if (c.lightness() < 100) {
                    ++dark;
                    top = std::min<int>(top, int(y));
                    bottom = std::max<int>(bottom, int(y));
                }
            }
        // A thumbnail cell is 70 by 70, or 4900 samples, so about a tenth has to be red: enough to
        // prove a picture without fixing its exact size.
        EXPECT_GT(red, 500);
        EXPECT_GT(dark, 10);
        // One line of 9-point text.
        EXPECT_LE(bottom - top + 1, 13);
    }
}

} // namespace
