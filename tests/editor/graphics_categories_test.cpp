// The operator's graphics categories: the "  Graphics" preference panel, the
// graphics-folder window with its thumbnails, the category prompt before a
// print, the category pickers and their windows.

#include "editor/GraphicsCategoryPickers.h"
#include "editor/GraphicsFolderPopup.h"
#include "editor/GraphicsFolderPrefs.h"
#include "editor/SelectOverlayFolderWindow.h"
#include "editor/TSelectOverlayfolderPrefs.h"
#include "layout/CurrentCategory.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/OffscreenPicture.h"
#include "prefs/PanelControls.h"
#include "sittings/BalloonBehaviors.h"
#include "sittings/ThumbnailResources.h"

#include "base/TextUtils.h"
#include "files/Files.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"

#include "foundation/FileTestSupport.h"
#include "support/PopupChoice.h"
#include "support/FrameworkResponders.h"
#include "support/PreferencePanelWindow.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The two escaped bytes are the UTF-8 form of the letter ƒ that ends the folder's name.
const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";
constexpr short kGraphicsPanelConstant = 28;
constexpr short kHorizontalPickerWindowID = 9166;
constexpr short kDisplayOnlyPickerWindowID = 9167;
constexpr short kOneUpPickerWindowID = 9168;

// The parameter accepts just a literal of four characters plus its terminator, so an identifier of
// the wrong length does not compile; shorter ones are padded with spaces, as in "ok  ".
IDType Id(const char (&id)[5])
{
    return MakeOSType(id);
}

// The bytes are taken over unconverted, so accented names come back in the string's own encoding
// and not in UTF-8.
std::string Text(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

// The first byte gives the length, so bytes left in the field after the counted characters play no
// part.
std::string Name(const unsigned char* counted)
{
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// The whole 32-byte field is cleared first, so no tail of a longer earlier name remains. The name
// may have at most 31 characters, as the first byte is the count.
void SetName(unsigned char* counted, const char* name)
{
    std::memset(counted, 0, 32);
    counted[0] = UInt8(std::strlen(name));
    std::memcpy(counted + 1, name, counted[0]);
}

// The default red is what the on-screen check of the graphics-folder window looks for. The
// function returns void because ASSERT_TRUE needs that, and a failed assertion leaves this helper
// but not the calling test.
void WritePNG(const std::string& path, int width, int height, QRgb colour = qRgb(200, 30, 30))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

std::string CurrentItemText(const TPopup* popup)
{
    CStr255_AC text;
    popup->GetItemText(popup->GetCurrentItem(), text);
    return Text(text);
}

// The operator chooses the item of the pop-up with this text.
void Choose(TPopup* popup, const std::string& wanted)
{
    vorltest::ChoosePopupItemByText(popup, wanted);
}

// A function that returns a value cannot use ASSERT, so a failed conversion is recorded and the
// caller still receives the spec.
FSSpec FileSpecAt(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

// The answer is false for a control that is not found as well as for an enabled one; a true answer
// also shows that the control exists.
bool Dimmed(TWindow* window, const char (&id)[5])
{
    auto* control = dynamic_cast<TControl*>(window->FindSubView(Id(id)));
    return control && control->IsDimmed();
}

// A click (or double click) on a column of a picker, in its middle.
void ClickColumn(TGridView* grid, short column, short clicks)
{
    // Row 1 holds the thumbnails, so the click lands on the picture and not on the name below it.
    const CLongRect_AC cell = grid->GetCellRect(GridCell { 1, column });
    CLongPoint_AC where((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    TToolboxEvent event;
    event.fClickCount = clicks;
    grid->DoMouseCommand(where, &event, CPoint_AC());
    // Commands posted by the click are run here, so the caller can check their effect as soon as
    // this returns.
    if (gApplication)
        gApplication->RunPostedCommands();
}

// Plays the owner of a one-up picker and keeps the category and name of each call in order, so a
// test can check both how often and with what it was called. A cleared graphic arrives as two
// empty strings.
class RecordingReceiver : public TGraphicsOffscreenReceiver {
public:
    void SetGraphicsOffscreen(const CStr255_AC& category, const CStr255_AC& name) override
    {
        calls.push_back({ Text(category), Text(name) });
    }
    std::vector<std::pair<std::string, std::string>> calls;
};

// Gives each test an empty graphics folder, factory preferences and its own application, and puts
// the shared globals back afterwards. Windows handed to Keep are closed in TearDown.
class GraphicsCategories : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        fApplication = std::make_unique<TApplication>();
        fSavedGraphics = gOverlayFilesFSSpec;
        // The record is copied by value because the tests and the panel write into the live one
        // through its pointer.
        fSavedPrefs = *getMySelectOverlayfolderPrefs();
        setMySelectOverlayfolderPrefToFactoryDefaults(getMySelectOverlayfolderPrefs());
        const std::string root = filetest::Scratch("graphics categories");
        // Folders left by an earlier run would add items to the category pop-ups and upset the
        // expected counts.
        fs::remove_all(root);
        graphics = filetest::MakeFolders(root + "/" + kGraphicsFolder);
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        setCurrentCategory(TemplatePascalStr<32>());
        gLastCategory = TemplatePascalStr<32>();
        // Starting without an indicator lets a test tell from the pointer alone whether a picker
        // made one.
        FreeProgress();
    }
    void TearDown() override
    {
        // The responder goes first, so closing the windows cannot call into a test that has ended.
        SetModalResponder(nullptr);
        for (TWindow* window : fWindows)
            window->Close();
        FreeProgress();
        // The application outlives the windows: they are closed above while it still exists.
        fApplication.reset();
        setCurrentCategory(TemplatePascalStr<32>());
        gLastCategory = TemplatePascalStr<32>();
        *getMySelectOverlayfolderPrefs() = fSavedPrefs;
        gOverlayFilesFSSpec = fSavedGraphics;
    }

    // Deleting a null pointer does nothing, so this may be called whether or not an indicator
    // exists; the pointer is then reset so that it never refers to the deleted object.
    static void FreeProgress()
    {
        delete gProgressIndicator;
        gProgressIndicator = nullptr;
    }

    // A category folder with graphics of the given names (each 60 x 40 unless
    // said otherwise), their thumbnails made unless they are listed as
    // without.
    void MakeCategory(const std::string& category, const std::vector<std::string>& names,
                      const std::vector<std::string>& withoutThumbnail = {})
    {
        const std::string folder = filetest::MakeFolders(graphics + "/" + category);
        for (const std::string& name : names) {
            WritePNG(folder + "/" + name, 60, 40);
            // Names are compared whole, extension included, so a graphic listed as "Moon.png" is
            // written to disk but gets no thumbnail.
            const bool thumbnail =
                std::find(withoutThumbnail.begin(), withoutThumbnail.end(), name) == withoutThumbnail.end();
            if (thumbnail) {
                // The assertion ends just this helper; the remaining graphics are then not
                // written, and the test itself goes on.
                ASSERT_TRUE(createThumbnailResourceForFile(FileSpecAt(folder + "/" + name))) << name;
            }
        }
    }

    // A null window is passed through without being recorded, so the caller can still assert on
    // the result. A window that the test destroys itself must not be kept, because TearDown would
    // close it again.
    TWindow* Keep(TWindow* window)
    {
        if (window)
            fWindows.push_back(window);
        return window;
    }

    // The window is opened before it is returned, but its picker has no category until the test
    // sets one.
    TWindow* PickerWindow(short viewID)
    {
        TWindow* window = Keep(NewTemplateWindow(viewID, nullptr));
        window->Open();
        return window;
    }

    // Changes the record in memory; the stored preferences stay as they are until something writes
    // them.
    static void SetPreferenceCategory(const char* name) { SetName(getMySelectOverlayfolderPrefs()->name, name); }

    std::string graphics;

private:
    std::unique_ptr<TApplication> fApplication;
    std::vector<TWindow*> fWindows;
    FSSpec fSavedGraphics {};
    tSelectOverlayfolderPrefStruct fSavedPrefs;
};

// ---- The preference panel -------------------------------------------------------------

TEST_F(GraphicsCategories, ThePanelShowsTheGroupAndStoresTheChosenCategory)
{
    filetest::MakeFolders(graphics + "/Frames");
    filetest::MakeFolders(graphics + "/Beach");
    tSelectOverlayfolderPrefStruct& prefs = *getMySelectOverlayfolderPrefs();
    SetPreferenceCategory("FRAMES");
    prefs.promptBeforePrinting = 1;
    prefs.openAtStartup = 0;

    vorltest::PreferencePanelWindow window(kGraphicsPanelConstant);
    ASSERT_NE(dynamic_cast<TSelectOverlayfolderPrefs*>(window.Panel()), nullptr);
    auto* popup = window.Find<TPopup>("ovfo");
    ASSERT_NE(popup, nullptr);
    // The two folders plus the entry for using no graphic make three items.
    EXPECT_EQ(popup->GetNumberOfItems(), 3);
    // The folder is called "Frames" on disk; the pop-up shows category names in capitals.
    EXPECT_EQ(CurrentItemText(popup), "FRAMES");
    // The last argument is the opposite of the expected state here and in the similar checks
    // below, so returning it unchanged could not satisfy them.
    EXPECT_TRUE(GetPanelCheckBox(window.Panel(), Id("prom"), false));
    EXPECT_FALSE(GetPanelCheckBox(window.Panel(), Id("opst"), true));

    // The category alone is no change that Revert undoes; a switch is.
    auto* revert = window.FindInWindow<TControl>("rvrt");
    ASSERT_NE(revert, nullptr);
    EXPECT_TRUE(revert->IsDimmed());
    // Item 1 is the entry for no graphic, as the name stored on closing shows.
    window.ChooseItem("ovfo", 1);
    EXPECT_TRUE(revert->IsDimmed());
    window.Click("prom");
    EXPECT_FALSE(revert->IsDimmed());
    // This second click puts the prompt switch back on, so the startup switch is the one setting
    // of the two that ends up changed.
    window.Click("prom");
    window.Click("opst");

    // The record is read after the close, because closing the panel must have stored the choices.
    window.Close();
    EXPECT_EQ(Name(prefs.name), "Don't Use Any Graphic");
    EXPECT_EQ(prefs.promptBeforePrinting, 1);
    EXPECT_EQ(prefs.openAtStartup, 1);
}

TEST_F(GraphicsCategories, ThePanelsFactoryRevertAndLock)
{
    filetest::MakeFolders(graphics + "/Frames");
    tSelectOverlayfolderPrefStruct& prefs = *getMySelectOverlayfolderPrefs();
    SetPreferenceCategory("FRAMES");
    prefs.promptBeforePrinting = 1;
    prefs.openAtStartup = 1;
    // The factory value is 1, so starting from 0 makes the reset below visible.
    prefs.warnBeforeCopying = 0;

    vorltest::PreferencePanelWindow window(kGraphicsPanelConstant);
    TPreferencesView* panel = window.Panel();
    ASSERT_NE(panel, nullptr);

    // The switch starts on and this click turns it off; Revert must turn it on again.
    window.Click("opst");
    panel->Revert();
    EXPECT_TRUE(GetPanelCheckBox(panel, Id("opst"), false));

    // The factory values must reach the live record and the check boxes at once, without the panel
    // being closed.
    panel->SetFactorySettings();
    EXPECT_EQ(Name(prefs.name), "");
    EXPECT_EQ(prefs.promptBeforePrinting, 0);
    EXPECT_EQ(prefs.openAtStartup, 0);
    EXPECT_EQ(prefs.warnBeforeCopying, 1);
    EXPECT_FALSE(GetPanelCheckBox(panel, Id("prom"), true));
    EXPECT_FALSE(GetPanelCheckBox(panel, Id("opst"), true));

    auto* note = window.Find<TControl>("pich");
    ASSERT_NE(note, nullptr);
    // Disabling the panel has to reach the explanatory control as well, and enabling it has to
    // undo that.
    panel->ViewsEnable(false);
    EXPECT_TRUE(note->IsDimmed());
    panel->ViewsEnable(true);
    EXPECT_FALSE(note->IsDimmed());
}

TEST_F(GraphicsCategories, ReservedBytesOfAStoredRecordSurviveThePanel)
{
    filetest::MakeFolders(graphics + "/Frames");
    tSelectOverlayfolderPrefStruct& prefs = *getMySelectOverlayfolderPrefs();
    SetPreferenceCategory("FRAMES");
    prefs.openAtStartup = 1;
    // The pattern runs from 0xA0 to 0xA6 and starts again at byte 7. As 7 does not divide 8 or 16,
    // bytes shifted by such a distance would not match.
    for (int i = 0; i < 128; ++i)
        prefs.reserved[i] = UInt8(0xA0 + i % 7);
    myWriteSelectGraphicPref(false);
    const QByteArray stored = vorltest::StoredBlock("graphicsPref");
    ASSERT_EQ(stored.size(), 166);

    // The memory is reset before reading, so the pattern can come back from the stored block alone
    // and not from what was still in the record.
    setMySelectOverlayfolderPrefToFactoryDefaults(&prefs);
    myReadSelectGraphicPref();
    {
        vorltest::PreferencePanelWindow window(kGraphicsPanelConstant);
        ASSERT_NE(window.Panel(), nullptr);
        // The panel is closed without any change, yet closing still passes the record through its
        // storing code, where the reserved bytes could be lost.
        window.Close();
    }
    myWriteSelectGraphicPref(false);
    // Both blocks are compared as hex text, so a failure prints the bytes in readable form.
    EXPECT_EQ(vorltest::Hex(vorltest::StoredBlock("graphicsPref")), vorltest::Hex(stored));
}

// ---- The graphics-folder window -------------------------------------------------------

TEST_F(GraphicsCategories, TheGraphicsFolderWindowShowsTheFirstGraphicsOfItsCategory)
{
    // The window has four places, so the fifth graphic must be left out; the single graphic of the
    // other category later has to leave three places empty.
    MakeCategory("Frames", { "A1.png", "A2.png", "A3.png", "A4.png", "A5.png" });
    MakeCategory("Beach", { "Sand.png" });
    SetPreferenceCategory("FRAMES");

    TWindow* window = Keep(CreateSelectOverlayFolderWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetIdentifier(), Id("slow"));
    ASSERT_NE(dynamic_cast<TSelectOverlayFolderWindow*>(window), nullptr);
    window->Open();
    // The window takes its category from the preference and makes it the current one without the
    // operator choosing anything.
    EXPECT_EQ(Text(CStr255_AC(getCurrentCategory())), "FRAMES");

    // The graphics-folder pop-up view stands at the window's top-left corner.
    std::vector<TGraphicsFolderPopupView*> popupViews;
    // Just the window's direct subviews are searched, so a view nested deeper would not be
    // counted.
    for (TView* view : window->GetSubViews())
        if (auto* popupView = dynamic_cast<TGraphicsFolderPopupView*>(view))
            popupViews.push_back(popupView);
    ASSERT_EQ(popupViews.size(), 1u);
    EXPECT_EQ(popupViews.front()->GetFrame().left, 0);
    EXPECT_EQ(popupViews.front()->GetFrame().top, 0);

    auto* folderView = dynamic_cast<TSelectOverlayFolderView*>(window->FindSubView(Id("sofv")));
    ASSERT_NE(folderView, nullptr);
    auto* fold = dynamic_cast<TPopup*>(folderView->FindSubView(Id("fold")));
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(CurrentItemText(fold), "FRAMES");

    const char pictures[4][5] = { "pi01", "pi02", "pi03", "pi04" };
    const char texts[4][5] = { "st01", "st02", "st03", "st04" };
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType(pictures[i])));
        auto* text = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType(texts[i])));
        ASSERT_TRUE(picture && text) << i;
        EXPECT_NE(picture->GetOffscreen(), nullptr) << i;
        CStr255_AC name;
        text->GetText(name);
        shown.push_back(Text(name));
    }
    // The window shows the file names in capitals, while the pickers further down keep the
    // spelling on disk.
    EXPECT_EQ(shown, (std::vector<std::string> { "A1.PNG", "A2.PNG", "A3.PNG", "A4.PNG" }));

    // Each graphic has its hover label with its name.
    std::vector<std::string> labels;
    for (TBehavior* behavior : gApplication->GetBehaviors())
        if (auto* balloon = dynamic_cast<TOverlayShowBalloonBehavior*>(behavior))
            labels.push_back(Text(balloon->fText));
    EXPECT_EQ(labels, shown);

    // Another category: its graphics, and it becomes the current one.
    Choose(fold, "BEACH");
    EXPECT_EQ(Text(CStr255_AC(getCurrentCategory())), "BEACH");
    CStr255_AC first, second;
    dynamic_cast<TStaticText*>(window->FindSubView(Id("st01")))->GetText(first);
    dynamic_cast<TStaticText*>(window->FindSubView(Id("st02")))->GetText(second);
    EXPECT_EQ(Text(first), "SAND.PNG");
    // An empty name here and no offscreen below show that the second place was cleared and does
    // not keep a graphic of the previous category.
    EXPECT_EQ(Text(second), "");
    EXPECT_EQ(dynamic_cast<TOffscreenPicture*>(window->FindSubView(Id("pi02")))->GetOffscreen(), nullptr);
    labels.clear();
    for (TBehavior* behavior : gApplication->GetBehaviors())
        if (auto* balloon = dynamic_cast<TOverlayShowBalloonBehavior*>(behavior))
            labels.push_back(Text(balloon->fText));
    // One label is left, so the four of the previous category were removed when the new one was
    // added.
    EXPECT_EQ(labels, (std::vector<std::string> { "SAND.PNG" }));

    // On screen: the thumbnails (red) are drawn in the window.
    window->UpdateWindow();
    // The surface is read after UpdateWindow, so it holds the thumbnail of the category just
    // chosen.
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
        const CLongRect_AC pictureFrame = window->FindSubView(Id("pi01"))->GetFrameInWindow();
    const QRgb middle = surface.pixel(int((pictureFrame.left + pictureFrame.right) / 2),
                                      int((pictureFrame.top + pictureFrame.bottom) / 2));
    // The graphic was written with red 200 and green 30; the wide limits leave room for small
    // colour changes on the way through the thumbnail and the screen.
    EXPECT_GT(qRed(middle), 150);
    EXPECT_LT(qGreen(middle), 100);
}

// ---- The category prompt --------------------------------------------------------------

class GraphicsCategoryPrompt : public GraphicsCategories {
protected:
    // The base class must run first, since it makes the graphics folder and resets the preference
    // that is set here. The categories hold two and three graphics, so the number of columns tells
    // which one a picker has loaded.
    void SetUp() override
    {
        GraphicsCategories::SetUp();
        MakeCategory("Frames", { "F1.png", "F2.png" });
        MakeCategory("Beach", { "B1.png", "B2.png", "B3.png" });
        SetPreferenceCategory("FRAMES");
    }

    // Poses the prompt; `answer` sees the posed window and gives the button.
    bool Prompt(std::function<IDType(TWindow*)> answer)
    {
        SetModalResponder(std::move(answer));
        const bool confirmed = promptForOverlayCategoryBeforePrinting();
        // The responder is removed at once because it refers to local variables of the test, which
        // must not be used after the test returns.
        SetModalResponder(nullptr);
        return confirmed;
    }
    static TPopup* Fold(TWindow* window) { return dynamic_cast<TPopup*>(window->FindSubView(Id("fold"))); }
    static TFolderOverlayList* Picker(TWindow* window)
    {
        return dynamic_cast<TFolderOverlayList*>(window->FindSubView(Id("smpc")));
    }
};

TEST_F(GraphicsCategoryPrompt, ItStartsOnThePreferenceCategoryAndOKKeepsTheChoice)
{
    std::string startedOn;
    // No grid has -1 columns, so the check below also fails if the prompt was never posed.
    long columns = -1;
    EXPECT_TRUE(Prompt([&](TWindow* window) {
        startedOn = CurrentItemText(Fold(window));
        // The columns are counted before the other category is chosen, so the 2 belongs to the
        // category the prompt started on.
        columns = Picker(window)->GetNumberOfColumns();
        Choose(Fold(window), "BEACH");
        return Id("ok  ");
    }));
    EXPECT_EQ(startedOn, "FRAMES");
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(Text(CStr255_AC(getCurrentCategory())), "BEACH");
    // The prompt's window must be gone once the answer has been given.
    EXPECT_EQ(FindWindowWithIdentifier(Id("ocpr")), nullptr);
}

TEST_F(GraphicsCategoryPrompt, ItStartsOnTheCategoryTheGraphicsFolderWindowShows)
{
    // The preference and the window name different categories on purpose: starting on FRAMES
    // proves that the prompt follows the window.
    SetPreferenceCategory("BEACH");
    TWindow* folderWindow = Keep(CreateSelectOverlayFolderWindow());
    ASSERT_NE(folderWindow, nullptr);
    folderWindow->Open();
    Choose(Fold(folderWindow), "FRAMES");

    std::string startedOn, pickerCategory;
    long columns = -1;
    EXPECT_TRUE(Prompt([&](TWindow* window) {
        startedOn = CurrentItemText(Fold(window));
        columns = Picker(window)->GetNumberOfColumns();
        // Read while the prompt is still posed, so it shows what its picker loaded at the start
        // and not what the confirmation set.
        pickerCategory = Text(CStr255_AC(gLastCategory));
        return Id("ok  ");
    }));
    EXPECT_EQ(startedOn, "FRAMES");
    EXPECT_EQ(pickerCategory, "FRAMES");
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(Text(CStr255_AC(getCurrentCategory())), "FRAMES");
}

TEST_F(GraphicsCategoryPrompt, ACancelAnswersFalseAndKeepsTheCategoryLastBrowsed)
{
    long columns = -1;
    EXPECT_FALSE(Prompt([&](TWindow* window) {
        Choose(Fold(window), "BEACH");
        // Counted after the choice: 3 columns mean that the picker followed the pop-up at once,
        // before any button was pressed.
        columns = Picker(window)->GetNumberOfColumns();
        return Id("canc");
    }));
    EXPECT_EQ(columns, 3);
    // Choosing in the pop-up already changes the current category, and cancelling does not put the
    // earlier one back.
    EXPECT_EQ(Text(CStr255_AC(getCurrentCategory())), "BEACH");
}

// ---- The pickers ----------------------------------------------------------------------

TEST_F(GraphicsCategories, APickerLoadsACategoryInNameOrderAndMakesMissingThumbnailsOnce)
{
    // On disk the catalog lists É after Z; by name it comes after A.
    MakeCategory("Frames", { "Zoo.png", "Apple.png", "\xC3\x89t\xC3\xA9.png", "Frame.png", "Moon.png" }, { "Moon.png" });
    MakeCategory("Beach", { "Sand.png" });
    TWindow* window = PickerWindow(kHorizontalPickerWindowID);
    auto* picker = dynamic_cast<TFolderOverlayList*>(window->FindSubView(Id("smpc")));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetNumberOfColumns(), 0);

    // The menu is created before the pop-up is pointed at its ID, so that the pop-up has items in
    // which to find the category.
    createGraphicsFolderPopup();
    dynamic_cast<TPopup*>(window->FindSubView(Id("fold")))->SetMenuID(kGraphicsFolderMenuID);
    auto* appl = dynamic_cast<TControl*>(window->FindSubView(Id("appl")));
    // Apply is enabled by hand first; finding it dimmed later then shows that loading a category
    // dims it.
    appl->DimState(false, false);

    picker->SetCategory(CStr255_AC("Frames"));
    // The category keeps the spelling it was given, although the pop-up lists it as FRAMES.
    EXPECT_EQ(Text(CStr255_AC(gLastCategory)), "Frames");
    ASSERT_EQ(picker->GetNumberOfColumns(), 5);
    ASSERT_EQ(picker->GetNumberOfRows(), 2);
    EXPECT_EQ(picker->GetRowHeight(1), 70);
    EXPECT_EQ(picker->GetRowHeight(2), 12);
    for (short column = 1; column <= 5; ++column)
        EXPECT_EQ(picker->GetColumnWidth(column), 70);
    std::vector<std::string> names;
    for (short column = 1; column <= 5; ++column)
        names.push_back(Text(picker->GetText(GridCell { 2, column })));
    // 0x83 and 0x8E are É and é in Mac Roman: the files were created with UTF-8 names, but the
    // picker's text is in the Mac encoding. Sorting treats É as an E, between Apple and Frame.
    EXPECT_EQ(names, (std::vector<std::string> { "Apple.png", "\x83t\x8E.png", "Frame.png", "Moon.png", "Zoo.png" }));

    // One progress window, advanced once per graphic.
    EXPECT_EQ(gProgressIndicator->GetWindowID(), 9003);
    auto* title = dynamic_cast<TStaticText*>(gProgressIndicator->GetProgressWindow()->FindSubView(Id("titl")));
    ASSERT_NE(title, nullptr);
    CStr255_AC titleText;
    title->GetText(titleText);
    EXPECT_EQ(titleText.ToUtf8(), "Creating Thumbnails\xE2\x80\xA6");
    // Run to the end over the five graphics, the last one named last.
    TProgressIndicator* bar = gProgressIndicator->GetProgressWindow()->GetProgressBar();
    // One thumbnail was missing, yet the bar runs to 5: its range covers the graphics of the
    // category and not just the thumbnails to be made.
    EXPECT_EQ(bar->GetMaximum(), 5);
    EXPECT_EQ(bar->GetValue(), 5);
    auto* status = dynamic_cast<TStaticText*>(gProgressIndicator->GetProgressWindow()->FindSubView(Id("txt4")));
    ASSERT_NE(status, nullptr);
    CStr255_AC statusText;
    status->GetText(statusText);
    EXPECT_EQ(Text(statusText), "Zoo.png");
    // The window is hidden at the end, but the indicator object stays, which is why its title and
    // bar could still be read above.
    EXPECT_FALSE(gProgressIndicator->IsVisible());
    // The thumbnail is read back from the graphic's own file, which shows that it was stored
    // there. The picture returned is disposed of by the test.
    PicHandle made = GetThumbnailResourceFromFile(FileSpecAt(graphics + "/Frames/Moon.png"), false);
    EXPECT_NE(made, nullptr);
    if (made)
        KillPicture(made);

    // One hover label per column, Apply dimmed, the pop-up on the category.
    long labels = 0;
    // The comparison counts as 1 or 0, so the sum is the number of behaviours of this type.
    for (TBehavior* behavior : gApplication->GetBehaviors())
        labels += dynamic_cast<THGridViewBalloonBehavior*>(behavior) != nullptr;
    EXPECT_EQ(labels, 5);
    EXPECT_TRUE(appl->IsDimmed());
    EXPECT_EQ(CurrentItemText(dynamic_cast<TPopup*>(window->FindSubView(Id("fold")))), "FRAMES");

    // A category whose graphics all have thumbnails shows no progress window.
    FreeProgress();
    picker->SetCategory(CStr255_AC("BEACH"));
    EXPECT_EQ(picker->GetNumberOfColumns(), 1);
    // The pointer was set to null just before, so finding it still null proves that no indicator
    // was made.
    EXPECT_EQ(gProgressIndicator, nullptr);
    labels = 0;
    for (TBehavior* behavior : gApplication->GetBehaviors())
        labels += dynamic_cast<THGridViewBalloonBehavior*>(behavior) != nullptr;
    // The labels of the five earlier columns must have been removed when the category changed.
    EXPECT_EQ(labels, 1);

    // A category that does not exist gives an empty picker.
    picker->SetCategory(CStr255_AC("Don't Use Any Graphic"));
    EXPECT_EQ(picker->GetNumberOfColumns(), 0);
}

// A picker whose thumbnails are pictures of a given size.
class SizedThumbnailPicker : public TFolderOverlayList {
public:
    SizedThumbnailPicker(short width, short height)
        : fWidth(width)
        , fHeight(height)
    {
    }
    // The cell is ignored and a new picture is built on each call, so the size drawn depends on
    // the constructor's values and not on the file.
    PicHandle GetPictureHandle(GridCell) override
    {
        std::vector<UInt8> argb(std::size_t(fWidth) * fHeight * 4);
        // Each pixel is four bytes in the order alpha, red, green, blue; the result is opaque
        // blue, which the search for non-white pixels finds.
        for (std::size_t i = 0; i < argb.size(); i += 4) {
            argb[i] = 0xFF;
            argb[i + 1] = 0x00;
            argb[i + 2] = 0x00;
            argb[i + 3] = 0xFF;
        }
        // A Rect lists top, left, bottom, right, so the height comes before the width.
        const Rect bounds { 0, 0, fHeight, fWidth };
        PicHandle picture = nullptr;
        // The resolution is a fixed-point number with 16 fraction bits, so 72 << 16 means 72 dots
        // per inch.
        NewPictureFromPixels(argb.data(), std::size_t(fWidth) * 4, bounds, 72 << 16, 72 << 16, &picture);
        return picture;
    }
    CStr255_AC GetText(GridCell) override { return CStr255_AC("WWWW"); }

private:
    short fWidth, fHeight;
};

// The painted (non-white) bounds of a rectangle of the window.
QRect PaintedBounds(const QImage& image, const CLongRect_AC& area)
{
    // The rectangle starts empty and is united with each painted pixel; if nothing is painted it
    // stays empty, which the caller can test.
    QRect bounds;
    for (int y = int(area.top); y < int(area.bottom); ++y)
        for (int x = int(area.left); x < int(area.right); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The test replaces the window's picker with one whose pictures have a known size, then measures
// what was painted in the thumbnail cell and in the name cell.
TEST_F(GraphicsCategories, ThumbnailsAreScaledDownToTheirCellAndCentredAndNamesDrawnBelow)
{
    MakeCategory("Frames", { "A.png" });
    struct Case {
        short width, height;
        int drawnWidth, drawnHeight;
    };
    // 140 x 35 is halved to fit the 70-pixel cell, and 17.5 becomes 17. 40 x 30 already fits and
    // must not be enlarged.
    for (const Case& c : { Case { 140, 35, 70, 17 }, Case { 40, 30, 40, 30 } }) {
        SCOPED_TRACE(c.width);
        // The window is destroyed at the end of each round by its owner here, so it is not handed
        // to Keep.
        std::unique_ptr<TWindow> window(NewTemplateWindow(kDisplayOnlyPickerWindowID, nullptr));
        auto* original = window->FindSubView(Id("smpc"));
        auto* picker = new SizedThumbnailPicker(c.width, c.height);
        // The new picker takes the frame and the superview of the original, so it is laid out and
        // drawn where the window expects its picker.
        picker->SetFrame(original->GetFrame(), false);
        original->GetSuperView()->AddSubView(picker);
        // The picker was made with new and not from the window's view resource, so its post-create
        // step is called by hand before a category is loaded.
        picker->DoPostCreate(nullptr);
        picker->SetCategory(CStr255_AC("Frames"));
        ASSERT_EQ(picker->GetNumberOfColumns(), 1);
        window->Open();
        window->UpdateWindow();
        const QImage surface = window->GetSurfaceImage();
        const CLongRect_AC frame = picker->GetFrameInWindow();
        const CLongRect_AC cell = picker->GetCellRect(GridCell { 1, 1 });
        const CLongRect_AC thumbnailArea(frame.left + cell.left, frame.top + cell.top, frame.left + cell.right,
                                         frame.top + cell.bottom);
        const QRect drawn = PaintedBounds(surface, thumbnailArea);
        EXPECT_EQ(drawn.width(), c.drawnWidth);
        EXPECT_EQ(drawn.height(), c.drawnHeight);
        // The space left over is split evenly: 0 and 26 for the wide picture, 15 and 20 for the
        // small one.
        EXPECT_EQ(drawn.left() - thumbnailArea.left, (70 - c.drawnWidth) / 2);
        EXPECT_EQ(drawn.top() - thumbnailArea.top, (70 - c.drawnHeight) / 2);

        // The name: centred under the thumbnail.
        const CLongRect_AC nameCell = picker->GetCellRect(GridCell { 2, 1 });
        const QRect name = PaintedBounds(surface, CLongRect_AC(frame.left + nameCell.left, frame.top + nameCell.top,
                                                               frame.left + nameCell.right, frame.top + nameCell.bottom));
        ASSERT_FALSE(name.isEmpty());
        // The left margin is compared with the right one. The extra 1 is there because
        // QRect::right() is the last pixel inside the rectangle; two pixels of difference are
        // allowed.
        EXPECT_LE(std::abs((name.left() - (frame.left + nameCell.left)) - ((frame.left + nameCell.right) - 1 - name.right())), 2);
    }
}

TEST_F(GraphicsCategories, ApplyAndClearFollowTheGraphicAppliedAndTheCategory)
{
    MakeCategory("Frames", { "A.png", "\xC3\xA9t\xC3\xA9.png" });
    TWindow* window = PickerWindow(kHorizontalPickerWindowID);
    auto* picker = dynamic_cast<TFolderOverlayList*>(window->FindSubView(Id("smpc")));
    picker->SetCategory(CStr255_AC("FRAMES"));
    ASSERT_EQ(picker->GetNumberOfColumns(), 2);

    struct Case {
        const char* name;
        const char* currentFile;
        const char* currentCategory;
        short column;
        bool applyDimmed, clearDimmed;
    };
    // Clear is dimmed just when nothing is applied. Apply is dimmed just when the column's graphic
    // is the one applied and the category matches too; the same file name under another category
    // leaves it enabled.
    const Case cases[] = {
        { "nothing applied", "", "", 1, false, true },
        { "the graphic applied", "A.PNG", "FRAMES", 1, true, false },
        { "another graphic", "A.PNG", "FRAMES", 2, false, false },
        { "diacritics and case aside", "ete.png", "frames", 2, true, false },
        { "another category", "A.PNG", "BEACH", 1, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The applied graphic is set first because CheckIfChanged compares the given column with
        // it to decide on both buttons.
        picker->SetCurrentFile(TemplatePascalStr<32>(c.currentFile), TemplatePascalStr<32>(c.currentCategory));
        picker->CheckIfChanged(c.column);
        EXPECT_EQ(Dimmed(window, "appl"), c.applyDimmed);
        EXPECT_EQ(Dimmed(window, "clea"), c.clearDimmed);
    }
}

// The same click is tried on a display-only picker, where it must select nothing, and on one that
// can apply its graphic.
TEST_F(GraphicsCategories, ClicksSelectColumnsOnlyInPickerWindowsThatApply)
{
    MakeCategory("Frames", { "A.png", "B.png", "C.png" });
    TWindow* shown = PickerWindow(kDisplayOnlyPickerWindowID);
    auto* displayOnly = dynamic_cast<TFolderOverlayList*>(shown->FindSubView(Id("smpc")));
    displayOnly->SetCategory(CStr255_AC("FRAMES"));
    ClickColumn(displayOnly, 2, 1);
    EXPECT_FALSE(displayOnly->AnyCellSelected());
    EXPECT_TRUE(Dimmed(shown, "appl"));

    TWindow* window = PickerWindow(kHorizontalPickerWindowID);
    auto* picker = dynamic_cast<TFolderOverlayList*>(window->FindSubView(Id("smpc")));
    picker->SetCategory(CStr255_AC("FRAMES"));
    ClickColumn(picker, 2, 1);
    // One click selects the whole column, the thumbnail in row 1 and the name in row 2.
    EXPECT_TRUE(picker->IsCellSelected(GridCell { 1, 2 }));
    EXPECT_TRUE(picker->IsCellSelected(GridCell { 2, 2 }));
    EXPECT_EQ(picker->GetLastSelectedColumn(), 2);
    EXPECT_FALSE(Dimmed(window, "appl"));
    ClickColumn(picker, 3, 1);
    // The selection moves to the new column and is not extended.
    EXPECT_FALSE(picker->IsCellSelected(GridCell { 1, 2 }));
    EXPECT_EQ(picker->GetLastSelectedColumn(), 3);
}

// The owner is told of a graphic just when one is applied: a single click selects, a double click
// applies, and clearing sends empty names.
TEST_F(GraphicsCategories, AOneUpPickerHandsTheChosenGraphicToItsOwner)
{
    MakeCategory("Frames", { "One.png", "Two.png" });
    TWindow* window = PickerWindow(kOneUpPickerWindowID);
    auto* picker = dynamic_cast<TOneUpOverlayList*>(window->FindSubView(Id("smpc")));
    ASSERT_NE(picker, nullptr);
    RecordingReceiver owner;
    // The owner is set before any graphic is applied, so every call the picker makes reaches the
    // recorder.
    picker->SetOwnerView(&owner);
    picker->SetCategory(CStr255_AC("FRAMES"));

    // Without a selection nothing is applied.
    picker->SetNewOverlaySettings(1);
    EXPECT_TRUE(owner.calls.empty());

    ClickColumn(picker, 2, 1);
    // After both clicks there is exactly one call, so the single click before this did not apply
    // anything.
    ClickColumn(picker, 2, 2);
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0], (std::pair<std::string, std::string> { "FRAMES", "Two.png" }));
    // The owner receives the name as the file spells it, while the picker keeps its own record in
    // capitals.
    EXPECT_EQ(Text(CStr255_AC(picker->GetCurrentFileName())), "TWO.PNG");
    EXPECT_EQ(Text(CStr255_AC(picker->GetCurrentCategory())), "FRAMES");

    // This value takes the applied graphic away even though a column is still selected, and the
    // owner learns of it through a pair of empty strings.
    picker->SetNewOverlaySettings(-99);
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[1], (std::pair<std::string, std::string> { "", "" }));
    EXPECT_EQ(Text(CStr255_AC(picker->GetCurrentFileName())), "");
}

TEST_F(GraphicsCategories, TheColumnThreadAddsOneColumnPerCall)
{
    MakeCategory("Frames", { "A.png", "B.png", "C.png" });
    TWindow* window = PickerWindow(kHorizontalPickerWindowID);
    auto* picker = dynamic_cast<TFolderOverlayList*>(window->FindSubView(Id("smpc")));
    picker->SetCategory(CStr255_AC("FRAMES"));
    // A subclass fills its columns one by one: start from none.
    picker->SetDimensions(2, 0);
    // There are three graphics but four calls: the columns go 1, 2, 3 and stay at 3, so a call
    // after the last graphic adds nothing.
    for (int call = 1; call <= 4; ++call) {
        picker->DrawGraphicsThread();
        EXPECT_EQ(picker->GetNumberOfColumns(), std::min(call, 3)) << call;
    }
    // A column added this way gets the same width as one loaded by SetCategory.
    EXPECT_EQ(picker->GetColumnWidth(3), 70);
}

TEST_F(GraphicsCategories, PickerWindowsLieAlongTheScreensEdges)
{
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    struct Case {
        short viewID;
        long left, top, right, bottom;
    };
    // Both windows are 120 high and span the display from 4 to 1277. The display-only one ends at
    // 1020, four above the lower edge of 1024; the other starts at 15, near the top.
    for (const Case& c : { Case { kDisplayOnlyPickerWindowID, 4, 900, 1277, 1020 },
                           Case { kHorizontalPickerWindowID, 4, 15, 1277, 135 } }) {
        SCOPED_TRACE(c.viewID);
        // The window is not opened: its place must already be settled when it has been created.
        TWindow* window = Keep(NewTemplateWindow(c.viewID, nullptr));
        const CLongRect_AC frame = window->GetFrame();
        EXPECT_EQ(frame.left, c.left);
        EXPECT_EQ(frame.top, c.top);
        EXPECT_EQ(frame.right, c.right);
        EXPECT_EQ(frame.bottom, c.bottom);
    }
    // The made-up display is taken away again so that it does not affect the placing of windows in
    // later tests.
    SetDisplayProvider(nullptr);
}

} // namespace
