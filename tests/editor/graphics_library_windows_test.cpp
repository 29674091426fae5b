// The graphics library's category pop-up (menu 2034 and view 1352) and the
// window that copies categories into the spooler folder or makes their
// caches.

#include "editor/GraphicsFolderPopup.h"
#include "editor/GraphicsFolderPrefs.h"
#include "editor/TCopyToSpoolerWindow.h"
#include "layout/CurrentCategory.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"

#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/PrintServerFolderScope.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The last two bytes are the UTF-8 form of the florin sign that ends the folder's name.
const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";

void WritePNG(const std::string& path, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 255));
    // A failed assertion leaves just this helper; the calling test goes on and fails later on the
    // missing picture.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

std::string Text(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

// Answers alerts through a callback that sees the window as it is then.
class CallbackAlertPresenter : public AlertPresenter {
public:
    explicit CallbackAlertPresenter(std::function<short(short)> answer)
        : fAnswer(std::move(answer))
        , fPrevious(GetAlertPresenter())
    {
        // Installs itself on construction and puts the previous presenter back on destruction, so
        // the block around an instance bounds the alerts it answers. Such blocks must nest, since
        // each remembers the presenter it replaced.
        SetAlertPresenter(this);
    }
    ~CallbackAlertPresenter() override { SetAlertPresenter(fPrevious); }
    short ShowAlert(short alertID, const std::string (&)[4], short) override { return fAnswer(alertID); }
    using AlertPresenter::ShowAlertPanel;
    void ShowAlertPanel(const std::string&, const std::string&) override { }

private:
    std::function<short(short)> fAnswer;
    AlertPresenter* fPrevious;
};

class GraphicsLibraryWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        // The globals are saved before anything below replaces them; TearDown writes these copies
        // back.
        fSavedGraphics = gOverlayFilesFSSpec;
        fSavedPrefs = *getMySelectOverlayfolderPrefs();
        const std::string root = filetest::Scratch("graphics windows");
        // Folders left by an earlier run would appear as extra categories and upset the item
        // counts, so the tree is built anew with "Frames" as its one category.
        fs::remove_all(root);
        graphics = filetest::MakeFolders(root + "/" + kGraphicsFolder);
        filetest::MakeFolders(graphics + "/Frames");
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        setCurrentCategory(TemplatePascalStr<32>());
        // The scope has to exist before the copies path is formed, as it supplies the spooler
        // folder. Copies of an earlier run are then removed, so a folder found there later was
        // made by the test.
        fSpooler = std::make_unique<vorltest::PrintServerFolderScope>("Spooler");
        copies = fSpooler->Path() + "/" + kGraphicsFolder;
        fs::remove_all(copies);
    }
    void TearDown() override
    {
        fSpooler.reset();
        setCurrentCategory(TemplatePascalStr<32>());
        *getMySelectOverlayfolderPrefs() = fSavedPrefs;
        gOverlayFilesFSSpec = fSavedGraphics;
    }

    static void SetPreferenceCategory(const char* name)
    {
        // Writes a Pascal string straight into the shared record. Bytes after the new name keep
        // their old values, which does no harm where the length byte is respected.
        unsigned char* to = getMySelectOverlayfolderPrefs()->name;
        to[0] = UInt8(std::strlen(name));
        std::memcpy(to + 1, name, to[0]);
    }

    std::string graphics, copies;

private:
    FSSpec fSavedGraphics {};
    tSelectOverlayfolderPrefStruct fSavedPrefs;
    std::unique_ptr<vorltest::PrintServerFolderScope> fSpooler;
};

TEST_F(GraphicsLibraryWindows, ThePopUpListsNewFoldersInSortedPlaceAndFollowsTheCategory)
{
    filetest::MakeFolders(graphics + "/beach");
    // Three items: the "no graphic" entry, "Frames" from SetUp and the "beach" folder just made.
    // The menu shows folder names in capitals, whatever their spelling on disk.
    ASSERT_EQ(createGraphicsFolderPopup(), 3);
    std::vector<std::string> items;
    MenuRef menu = GetMenu(kGraphicsFolderMenuID);
    // Menu items count from 1, and each text comes back as a Pascal string with its length in
    // text[0].
    for (short item = 1; item <= short(CountMenuItems(menu)); ++item) {
        Str255 text {};
        GetMenuItemText(menu, item, text);
        items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    EXPECT_EQ(items, (std::vector<std::string> { "Don't Use Any Graphic", "BEACH", "FRAMES" }));

    SetPreferenceCategory("Frames");
    std::unique_ptr<TView> view(DoCreateViews(nullptr, nullptr, kGraphicsFolderPopupViewID));
    ASSERT_NE(dynamic_cast<TGraphicsFolderPopupView*>(view.get()), nullptr);
    auto* popup = dynamic_cast<TPopup*>(view->FindSubView(MakeOSType("fold")));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetNumberOfItems(), 3);
    // "Frames" from the preferences matches the item "FRAMES" in spite of the case, and the
    // current category keeps the preference's spelling. Choosing an item below stores the menu's
    // spelling instead, hence "BEACH".
    EXPECT_EQ(popup->GetCurrentItem(), 3);
    EXPECT_EQ(Text(CStr255_AC(getCurrentCategory())), "Frames");

    popup->SetCurrentItem(2, false);
    // Setting the item is followed by the event a real choice would send, and the category is
    // checked after both.
    view->DoEvent(mPopupHit, popup, nullptr);
    EXPECT_EQ(Text(CStr255_AC(getCurrentCategory())), "BEACH");
}

TEST_F(GraphicsLibraryWindows, TheCopyWindowRunsEachCategoryAndKeepsItsWarning)
{
    filetest::MakeFolders(graphics + "/Logos");
    WritePNG(graphics + "/Frames/Frame.png", 300, 200);
    WritePNG(graphics + "/Logos/Logo.png", 200, 300);
    getMySelectOverlayfolderPrefs()->warnBeforeCopying = 1;
    TWindow* window = NewTemplateWindow(TCopyToSpoolerWindow::kViewID, nullptr);
    ASSERT_NE(dynamic_cast<TCopyToSpoolerWindow*>(window), nullptr);
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("fold")));
    auto* warn = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("warn")));
    auto* arrows = dynamic_cast<TChasingArrows*>(window->FindSubView(MakeOSType("arrw")));
    TView* ok = window->FindSubView(MakeOSType("ok  "));
    ASSERT_TRUE(popup && warn && arrows && ok);
    EXPECT_EQ(popup->GetNumberOfItems(), 3);
    EXPECT_TRUE(warn->IsOn());
    window->Show(true, true);

    // Caches of all categories: the second graphic's cache exists and its
    // alert is answered "stop"; while it runs 'ok  ' is hidden and 'name'
    // shows the graphic.
    const std::string logoCache = graphics + "/Logos/Logo.png cache";
    // The temporary stream closes at the end of this statement, so the old cache is complete on
    // disk before the run looks for it.
    std::ofstream(logoCache) << "old";
    std::vector<bool> okShown;
    std::string shownName;
    QImage surface;
    short phase = -1;
    {
        // The lambda runs in the middle of the window's work, the one moment when the hidden
        // button, the shown name and the turning arrows can be seen. It stores what it finds for
        // the checks after the run.
        CallbackAlertPresenter presenter([&](short alertID) -> short {
            EXPECT_EQ(alertID, 1057);
            okShown.push_back(ok->IsShown());
            CStr255_AC name;
            if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("name"))))
                text->GetText(name);
            shownName = Text(name);
            phase = arrows->GetPhase();
            surface = window->GetSurface()->grab().toImage();
            return 3;
        });
        window->DoEvent(mButtonHit, window->FindSubView(MakeOSType("cral")), nullptr);
    }
    // One entry holding false proves two things: the alert came exactly once, and 'ok  ' was
    // hidden at that moment.
    EXPECT_EQ(okShown, std::vector<bool> { false });
    EXPECT_EQ(shownName, "LOGO.PNG");
    // The phase started at -1, so a value from 0 up shows that the arrows had been set going by
    // the time of the alert.
    EXPECT_GE(phase, 0);
    EXPECT_TRUE(fs::exists(graphics + "/Frames/Frame.png cache")) << "the first category ran";
    EXPECT_TRUE(ok->IsShown());
    for (IDType id : { MakeOSType("arrw"), MakeOSType("file"), MakeOSType("name") })
        EXPECT_FALSE(window->FindSubView(id)->IsShown()) << id;
    EXPECT_FALSE(surface.isNull()) << "the window was drawn while it ran";

    // Copy all, stopped at the first existing copy: the later category stays uncopied.
    filetest::MakeFolders(copies + "/FRAMES");
    // An old copy in FRAMES, the first category in sorted order, brings up the alert before LOGOS
    // is reached. The answer 3 must then end the whole run, not just skip this file.
    std::ofstream(copies + "/FRAMES/Frame.png") << "old copy";
    {
        CallbackAlertPresenter presenter([](short alertID) -> short {
            EXPECT_EQ(alertID, 1055);
            return 3;
        });
        window->DoEvent(mButtonHit, window->FindSubView(MakeOSType("coal")), nullptr);
    }
    EXPECT_FALSE(fs::exists(copies + "/LOGOS")) << "stopped before the second category";

    // With the warning off, the same button gets past the existing copy in FRAMES and on to LOGOS,
    // though no callback is there to answer an alert.
    warn->SetState(false, false);
    window->DoEvent(mButtonHit, window->FindSubView(MakeOSType("coal")), nullptr);
    EXPECT_TRUE(fs::exists(copies + "/LOGOS/Logo.png"));
    // Deleting the window is part of the test: the check box state must reach the preference
    // record by then, which still held the 1 set at the start.
    delete window;
    EXPECT_EQ(getMySelectOverlayfolderPrefs()->warnBeforeCopying, 0) << "stored when the window goes";
}

} // namespace
