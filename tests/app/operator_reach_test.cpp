// Every control and menu item within the operator's reach: a table of the
// controls and items that start disabled (view resources and menus.json),
// each with the row that clicks it in the state where its window enables it,
// or the reason it stays dimmed; the menu bar's commands each enabled in some
// state of the running application; and the clicks themselves, made through
// the widgets, the window surfaces and the menus as the operator makes them.

#include "prevwin/KeyPageFixtures.h"
#include "prevwin/PreviewWindowFixture.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/ChromaKeyView.h"
#include "chromakey/KeyingTestSupport.h"
#include "dropview/DropPageFixture.h"
#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"
#include "Shared Stuff/School Photography/ImportPreviewLists.h"

#include "app/UtilitiesWindow.h"
#include "app/Vorl2000Application.h"
#include "dropview/SlideShow.h"
#include "dropview/SlideShowPrefs.h"
#include "dropview/T_NUPCKViewWindow.h"
#include "orders/T_NUP_POSViewWindow.h"
#include "editor/CKTemplateGrids.h"
#include "preview/TPrintToolbarWindow.h"
#include "print/queue/PrintQueue.h"
#include "preview/TRGBValuesWindow.h"
#include "preview/TPreviewImage.h"
#include "preview/PreviewToolCommands.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "capture/TCameraHandler.h"
#include "foundation/PostedCommands.h"
#include "prefs/CurrentPrinter.h"
#include "print/PackageWindows.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/TDragAndDropToolWindow.h"
#include "prefs/PanelControls.h"
#include "foundation/FileDialogs.h"
#include "editor/GraphicsFolderPrefs.h"
#include "preview/PreviewPageControls.h"
#include "prefs/myCocoaImageColorAdjustInfo.h"
#include "imaging/ColorCorrectionValues.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "Shared Stuff/School Photography/TStudentBarcodeWindow.h"
#include "net/brennixXmlParser.h"
#include "preview/CustomerStart.h"
#include "foundation/CurrentInputHandler.h"
#include "print/JobTestSupport.h"
#include "prefs/DatabasePrefs.h"
#include "sittings/ImageProperties.h"
#include "sittings/SittingImageCommands.h"
#include "preview/TTestWindowBarView.h"
#include "prefs/InputPrefs.h"
#include "prefs/PackageEntries.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "files/TFile.h"
#include "base/CList_AC.h"
#include "base/MDependable_AC.h"
#include "base/CBufferStream_AC.h"
#include "layout/TBackColorObject.h"
#include "layout/LayoutCommands.h"
#include "layout/TFileOverlayObject.h"
#include "editor/TDesignWindow.h"
#include "layout/TLayoutView.h"
#include "sittings/PopupControls.h"
#include "imaging/OffscreenPicture.h"
#include "framework/DrawnViews.h"
#include "framework/IconRadio.h"
#include "net/VorlNSNotificationCenter.h"
#include "net/InternetUploadPrefs.h"

#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "base/Ticks.h"
#include "framework/Behavior.h"
#include "prefs/PreferencesWindow.h"
#include "prefs/PreferenceStore.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include "support/FileDialogResponder.h"
#include "support/LocalHttpServer.h"
#include "support/OperatorClicks.h"
#include "support/StartedApplication.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using namespace prevwintest;

namespace {

// ---- The table ------------------------------------------------------------------------------------

// A control or item that starts disabled, and what answers for it:
// - "driven": a row of the driven table below sets up the state where it
//   acts, clicks it and checks what changed;
// - "stays dimmed until [key]": its feature comes with that issue;
// - "display": a read-out or picture the operator reads and never operates
//   (a click on it goes to the view around it); "title": a popup's title;
//   "hidden: ...": never shown, as its window says.
struct Row {
    const char* where; // "view 1202 'edit'", "menu 2011 item 7"
    const char* answer;
};

const Row kRows[] = {
    // The package window and its editor.
    { "view 1380 'cpsi'", "driven" },
    { "view 1380 'cpde'", "driven" },
    { "view 1380 'cpld'", "driven" },
    { "view 1381 'deli'", "driven" },
    // Read-outs and pictures.
    { "view 1048 'qual'", "display" },
    { "view 1123 'pi01'", "display" },
    { "view 1123 'pi02'", "display" },
    { "view 1123 'pi03'", "display" },
    { "view 1123 'pi04'", "display" },
    { "view 1214 'num1'", "display" },
    { "view 1214 'num2'", "display" },
    { "view 1214 'num3'", "display" },
    { "view 1222 'imag'", "display" },
    { "view 1280 'imgA'", "display" },
    { "view 1280 'img1'", "display" },
    { "view 1280 'img2'", "display" },
    { "view 1280 'img3'", "display" },
    { "view 1280 'img4'", "display" },
    { "view 2120 'comp'", "display" },
    { "view 2120 'fgim'", "display" },
    { "view 2120 'bgim'", "display" },
    { "view 2122 'comp'", "driven" },
    { "view 2122 'fgim'", "display" },
    { "view 2122 'bgim'", "display" },
    { "view 2125 'red '", "display" },
    { "view 2125 'gree'", "display" },
    { "view 2125 'blue'", "display" },
    { "view 2125 'horz'", "display" },
    { "view 2125 'vert'", "display" },
    { "view 2125 'colx'", "display" },
    { "view 2125 'coly'", "display" },
    { "view 2125 'kval'", "display" },
    { "view 2125 'kmin'", "display" },
    { "view 2125 'kmax'", "display" },
    { "view 2125 'sha1'", "display" },
    { "view 2125 'sha2'", "display" },
    { "view 2125 'sha3'", "display" },
    { "view 2125 'thnu'", "display" },
    { "view 2125 'ranu'", "display" },
    { "view 2125 'red0'", "display" },
    { "view 2125 'gre0'", "display" },
    { "view 2125 'blu0'", "display" },
    { "view 2129 'str1'", "display" },
    { "view 2129 'str2'", "display" },
    { "view 2129 'str3'", "display" },
    { "view 2146 'rsl1'", "display" },
    { "view 2146 'rsl2'", "display" },
    { "view 2146 'rsl3'", "display" },
    { "view 2146 'rsl4'", "display" },
    { "view 2146 'rsl5'", "display" },
    { "view 2146 'rsl6'", "display" },
    // The preview window's buttons.
    { "view 1202 'edit'", "driven" },
    { "view 1202 'quic'", "driven" },
    { "view 1202 'qck2'", "driven" },
    { "view 1202 'save'", "hidden: in every mode" },
    { "view 1202 'addg'", "driven" },
    { "view 1202 'chtm'", "driven" },
    // The drop page's tool window.
    { "view 1204 'save'", "driven" },
    { "view 1204 'load'", "driven" },
    { "view 1204 'inwa'", "display" },
    // The print toolbars.
    // The chroma-key template strip: a double click on a thumbnail applies it;
    // its strip edits no graphic, so Apply has nothing to apply.
    { "view 2134 'appl'", "hidden: the strip applies a template on a double click" },
    // Enabled by their windows.
    { "view 1241 'rmve'", "driven" },
    { "view 1241 'ok  '", "driven" },
    { "view 1717 'recb'", "driven" },
    { "view 1717 'recf'", "driven" },
    { "view 1717 'load'", "driven" },
    { "view 1717 'hedr'", "driven" },
    { "view 2135 'apsz'", "driven" },
    { "view 2135 'apac'", "driven" },
    { "view 2135 'apmc'", "driven" },
    // The tool windows' inward flag, set in the defocus dialog.
    { "view 2137 'inwa'", "display" },
    { "view 2162 'inwa'", "display" },
    // Menus whose items start disabled.
    { "menu 2032 item 1", "title" },
    { "menu 2011 item 1", "title" },
    { "menu 2011 item 23", "driven" },
    { "menu 2011 item 24", "driven" },
    { "menu 2011 item 26", "driven" },
    { "menu 2011 item 27", "driven" },
    { "menu 2021 item 5", "driven" },
    { "menu 1714 item 4", "driven" },
};

// Not examined yet: each wants a row, a declared reason or a fix.
const std::set<std::string> kNotExaminedYet {};

// Menu-bar commands enabled only in states that the menu-bar test below does
// not build (answered as the rows above).
const Row kCommandsOfOtherStates[] = {
    // The layout editor with an object clicked (and the card changed).
    { "command 30", "driven" },
    { "command 101", "driven" },
    { "command 104", "driven" },
    { "command 105", "driven" },
    { "command 106", "driven" },
    { "command 1100", "driven" },
    { "command 1101", "driven" },
    { "command 1102", "driven" },
    { "command 1103", "driven" },
    { "command 1105", "driven" },
    { "command 1106", "driven" },
    { "command 1112", "driven" },
    { "command 1113", "driven" },
    { "command 1114", "driven" },
    { "command 1247", "driven" },
    { "command 1248", "driven" },
    { "command 1249", "driven" },
    { "command 1231", "driven" },
    { "command 1232", "driven" },
    { "command 1233", "driven" },
    { "command 1241", "driven" },
    { "command 1244", "driven" },
    { "command 1254", "driven" },
    { "command 1373", "driven" },
    { "command 2222", "driven" },
    { "command 1221", "driven" },
    { "command 1219", "driven" },
    { "command 1223", "driven" },
    { "command 1224", "driven" },
    { "command 1225", "driven" },
    { "command 1226", "driven" },
    { "command 1260", "driven" },
    { "command 1316", "driven" },
};

std::string SourcePath(const std::string& relative)
{
    return std::string(VORL_SOURCE_DIR) + "/" + relative;
}

QJsonObject ReadJson(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void CollectDisabledViews(const QJsonObject& view, const std::string& resource, std::set<std::string>& out)
{
    if (view.value("enabled").toBool(true) == false || view.value("dimmed").toBool(false))
        out.insert("view " + resource + " '" + view.value("id").toString("????").toStdString() + "'");
    for (const QJsonValue& sub : view.value("subviews").toArray())
        CollectDisabledViews(sub.toObject(), resource, out);
}

// Whether a row of the driven table below reaches `where` and clicks it.
bool IsDrivenRow(const std::string& where);

// An answer that stands: a row that drives it, an issue key, or a reason.
void CheckAnswer(const Row& row)
{
    const std::string answer = row.answer;
    if (answer == "driven") {
        EXPECT_TRUE(IsDrivenRow(row.where)) << row.where << ": no row drives it";
        return;
    }
    static const std::regex until(R"(stays dimmed until \[\w+\])");
    if (answer.rfind("stays dimmed", 0) == 0) {
        EXPECT_TRUE(std::regex_match(answer, until)) << row.where << ": " << answer;
        return;
    }
    EXPECT_TRUE(answer == "display" || answer == "title" || answer.rfind("hidden: ", 0) == 0)
        << row.where << ": " << answer;
}

TEST(OperatorReach, EveryControlAndItemThatStartsDisabledHasARow)
{
    std::set<std::string> disabled;
    for (const auto& entry : fs::directory_iterator(SourcePath("resources/views"))) {
        if (entry.path().extension() != ".json")
            continue;
        CollectDisabledViews(ReadJson(entry.path().string()), entry.path().stem().string(), disabled);
    }
    const QJsonObject menus = ReadJson(SourcePath("resources/menus.json")).value("menus").toObject();
    ASSERT_FALSE(menus.isEmpty());
    for (auto menu = menus.begin(); menu != menus.end(); ++menu) {
        const QJsonArray items = menu.value().toObject().value("items").toArray();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].toObject().value("enabled").toBool(true) == false)
                disabled.insert("menu " + menu.key().toStdString() + " item " + std::to_string(i + 1));
    }
    ASSERT_FALSE(disabled.empty());

    std::set<std::string> rowed;
    for (const Row& row : kRows) {
        EXPECT_TRUE(rowed.insert(row.where).second) << "two rows for " << row.where;
        EXPECT_TRUE(disabled.count(row.where)) << row.where << " does not start disabled: its row goes";
        CheckAnswer(row);
    }
    for (const std::string& where : disabled)
        EXPECT_TRUE(rowed.count(where)) << where << " starts disabled and has no row";
}

// ---- The log ----------------------------------------------------------------------------------------

// Everything the day's log files hold.
std::string LogText()
{
    std::string text;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (!state)
        return text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(state) / "Vorl", ec)) {
        std::ifstream in(entry.path());
        text += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return text;
}

// The log lines written since the scope began say nothing is unavailable.
class NothingUnavailable {
public:
    NothingUnavailable()
        : fBefore(LogText().size())
    {
    }
    ~NothingUnavailable()
    {
        const std::string text = LogText();
        const std::string since = text.size() > fBefore ? text.substr(fBefore) : std::string();
        EXPECT_EQ(since.find("not available"), std::string::npos) << since;
    }

private:
    std::size_t fBefore;
};

// A floating window that counts its activations.
class CountingFloat : public TFloatWindow {
public:
    void Activate(bool entering) override
    {
        if (entering)
            ++activations;
    }
    int activations { 0 };
};

// ---- The preview window in the running application ----------------------------------------------------

class OperatorReachPreview : public ::testing::Test {
protected:
    // Runs before the application starts (its menus are read then).
    virtual void BeforeStart() { }

    void SetUp() override
    {
        BeforeStart();
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1440, 900) }; });
        fSaved = { *getMyInputPrefs(), *getMyPreviewPrefs(), *getMyAdvanced2Prefs(), *getMyNewOneUpPrefs() };
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        getMyPreviewPrefs()->thumbnailSize = 2;
        getMyPreviewPrefs()->startupMode = 1;
        getMyPreviewPrefs()->scrollToEnd = 0;
        getMyPreviewPrefs()->doNotloadImageAtStartup = 0;
        getMyPreviewPrefs()->level = 3;
        getMyInputPrefs()->useThumbNails = 0;
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyAdvanced2Prefs()->wexoStuff = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        fAppInput = getCurrentInputHandler();
        fAppCamera = getCurrentCameraHandler();
        setCurrentInputHandler(&fHandler);
        setCurrentCameraHandler(&fHandler);
        fSitting = filetest::Scratch("reach-sitting");
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    }

    void TearDown() override
    {
        SetModalResponder(nullptr);
        ClearInjectedModifiers();
        for (TWindow* extra : fExtras)
            if (IsOpen(extra))
                extra->Close();
        if (fApp->fPreviewWindow)
            fApp->fPreviewWindow->Close();
        fHandler.ClearFileList();
        setCurrentInputHandler(fAppInput);
        setCurrentCameraHandler(fAppCamera);
        *getMyInputPrefs() = fSaved.input;
        *getMyPreviewPrefs() = fSaved.preview;
        *getMyAdvanced2Prefs() = fSaved.advanced2;
        *getMyNewOneUpPrefs() = fSaved.oneUp;
        SetDisplayProvider(nullptr);
        vorltest::StopApplication(fApp);
    }

    TImageFileObject* Add(const std::string& name, Rgb colour)
    {
        return previewtest::AddToSitting(fHandler, fSitting, name, SolidJPEG(300, 200, colour));
    }

    // The preview window opened in front, in place of the main window.
    TPreviewImageWindow* OpenPreview()
    {
        auto* window = dynamic_cast<TPreviewImageWindow*>(NewTemplateWindow(kPreviewWindowViewID, nullptr));
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        fApp->fPreviewWindow = window;
        fApp->fMainWindow->Show(false, false);
        window->Open();
        window->SetNumberOfFiles(fHandler.GetNumberOfFiles()); // the thumbnail strip, as the entry makes it
        window->Select();
        return window;
    }

    CountingFloat* Floating()
    {
        auto* floating = new CountingFloat;
        floating->SetIdentifier(MakeOSType("cnts"));
        floating->SetFrame(CLongRect_AC(10, 10, 110, 60), false);
        floating->Open();
        fExtras.push_back(floating);
        return floating;
    }

    std::vector<std::string> Messages() const { return filetest::Messages(fAlerts); }

    // A Control-click in the middle of `view`, which pops its image menu up,
    // answered with `item`.
    short ChooseImageItem(TView* view, short item) { return vorltest::ControlClickItem(view, item); }

    TPrintToolbarWindow* Toolbar() const
    {
        return fApp->fPreviewWindow ? dynamic_cast<TPrintToolbarWindow*>(fApp->fPreviewWindow->GetPrintToolbar())
                                    : nullptr;
    }

    std::unique_ptr<TVorl2000Application> fApp;
    StationHandler fHandler;
    TVORLFileHandler* fAppInput { nullptr };
    TCameraHandler* fAppCamera { nullptr };
    std::string fSitting;
    std::vector<TWindow*> fExtras;
    vorltest::RecordingAlertPresenter fAlerts;
    struct {
        tInputPrefs input;
        tPreviewPrefStruct preview;
        tAdvanced2Prefs advanced2;
        tNewOneUpPrefStruct oneUp;
    } fSaved;
};

// The thumbnail cells offer fewer items of the image menu than the preview
// view: filling the strip leaves the view's items as its mode set them, and
// the rotation the operator chooses turns the image.
TEST_F(OperatorReachPreview, ImageMenuKeepsItsItemsOnceTheStripIsFilled)
{
    TImageFileObject* first = Add("A.JPG", { 200, 0, 0 });
    Add("B.JPG", { 0, 200, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetThumbnailWindow(), nullptr);
    auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
    ASSERT_NE(preview, nullptr);
    auto* popup = dynamic_cast<TPopup*>(preview->FindSubView(kImagePopupID));
    ASSERT_NE(popup, nullptr);
    for (short item : { 3, 5, 7, 8, 9, 10, 12, 13, 15, 17, 18, 19, 21, 22, 25, 29, 31, 33, 35, 37, 39, 40 })
        EXPECT_TRUE(popup->IsItemEnabled(item)) << "item " << item;

    preview->PreviewImage(first, false);
    NothingUnavailable log;
    EXPECT_EQ(ChooseImageItem(preview, kPopupRotate90), kPopupRotate90);
    EXPECT_EQ(first->GetRotation(), 90.0f);
    // The list commands of the same menu: mark.
    EXPECT_EQ(ChooseImageItem(preview, 3), 3);
    EXPECT_TRUE(first->IsImageMarked());
}

// Side by side from the image menu of either half in mode 2: without two
// images shown the operator is told so.
TEST_F(OperatorReachPreview, SideBySideItemsActInModeTwo)
{
    Add("A.JPG", { 200, 0, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    window->DoModeChange(2, false);
    TView* main = window->GetPreviewMainView(2);
    ASSERT_NE(main, nullptr);
    TView* left = main->FindSubView(kLeftContainerID)->FindSubView(kSideViewID);
    ASSERT_NE(left, nullptr);
    for (short item : { 26, 27 }) {
        const std::size_t before = Messages().size();
        EXPECT_EQ(ChooseImageItem(left, item), item);
        ASSERT_EQ(Messages().size(), before + 1) << item;
        EXPECT_EQ(Messages().back(), "Need Two Images!!!");
    }
    // Outside mode 2 the items are greyed.
    window->DoModeChange(1, false);
    auto* preview = window->FindSubView(kPreviewImageViewID);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(ChooseImageItem(preview, 26), 0);
}

// The toolbar's image-editor button hands the current image to the image
// editor: without a remembered editor the operator is asked for one.
TEST_F(OperatorReachPreview, ToolbarEditorButtonHandsTheImageToTheEditor)
{
    Add("A.JPG", { 200, 0, 0 });
    fHandler.SetCurrentFile(filetest::ItemSpec(fSitting, "A.JPG"));
    ASSERT_NE(OpenPreview(), nullptr);
    ASSERT_NE(Toolbar(), nullptr);
    TView* button = Toolbar()->FindSubView(MakeOSType("test"));
    ASSERT_NE(button, nullptr);
    vorltest::FileDialogResponder files;
    files.AnswerCancel();
    NothingUnavailable log;
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(button, &why)) << why;
    EXPECT_EQ(files.Records().size(), 1u) << "the image editor is asked for";
}

// The e-mail entries in the running application: the toolbar's 'emai' and
// the File menu's item open the customer's entry over the shown image, the
// other item the dialog for the marked images.
TEST_F(OperatorReachPreview, EmailEntriesFromTheToolbarAndTheFileMenu)
{
    const tInternetUploadPrefs savedUpload = *getMyInternetUploadPrefs();
    getMyInternetUploadPrefs()->locationID = 42; // the entry starts only with one
    Add("A.JPG", { 200, 0, 0 });
    fHandler.GetFileList()->GetImage(1)->MarkImage(true);
    fHandler.SetCurrentFile(filetest::ItemSpec(fSitting, "A.JPG"));
    ASSERT_NE(OpenPreview(), nullptr);
    fHandler.GetFileList()->Changed(kShowThisImage, fHandler.GetFileList()->GetImage(1));
    ASSERT_NE(Toolbar(), nullptr);
    std::vector<IDType> posed;
    SetModalResponder([&posed](TWindow* window) {
        posed.push_back(window->GetIdentifier());
        return MakeOSType("canc");
    });
    NothingUnavailable log;
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(Toolbar()->FindSubView(MakeOSType("emai")), &why)) << why;
    ASSERT_TRUE(vorltest::ChooseCommand(cEnterEmail, &why)) << why;
    fHandler.SetStartSitting(true);
    ASSERT_TRUE(vorltest::ChooseCommand(cEmailForMarked, &why)) << why;
    fHandler.SetStartSitting(false);
    EXPECT_EQ(posed, (std::vector<IDType> { MakeOSType("emal"), MakeOSType("emal"), MakeOSType("emlm") }));
    *getMyInternetUploadPrefs() = savedUpload;
}

// Print All Orders in the toolbar's print menu: the orders print (none
// without images) and the floating windows are drawn active again.
TEST_F(OperatorReachPreview, PrintAllOrdersPrintsAndRefreshesTheFloatingWindows)
{
    ASSERT_NE(OpenPreview(), nullptr);
    ASSERT_NE(Toolbar(), nullptr);
    auto* print = dynamic_cast<TPopup*>(Toolbar()->FindSubView(MakeOSType("pop4")));
    ASSERT_NE(print, nullptr);
    CountingFloat* floating = Floating();
    floating->activations = 0;
    NothingUnavailable log;
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(print, 17, &why)) << why;
    EXPECT_GE(floating->activations, 1);
}

// The chroma-key orders of the File menu: offered while the preview window
// shows a chroma-key page; a sitting of three images gives three cells, each
// in the window's template and named after its image.
TEST_F(OperatorReachPreview, ChromaKeyOrdersOpenInTheKeyModesWithACellPerImage)
{
    prevwintest::TemplateFoldersScope folders;
    droptest::WriteTemplate(folders.ck + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
    for (const char* name : { "A.JPG", "B.JPG", "C.JPG" })
        Add(name, { 0, 200, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(kNUpCKOrderCommand)) << "mode 1";
    window->DoModeChange(5, true);
    EXPECT_TRUE(vorltest::IsCommandItemEnabled(kNUpCKOrderCommand)) << "mode 5";
    window->DoModeChange(6, true);
    window->Select();
    NothingUnavailable log;
    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(kNUpCKOrderCommand, &why)) << why;
    auto* orders = dynamic_cast<T_NUPCKViewWindow*>(FindWindowWithIdentifier(kNUpOrderWindowID));
    ASSERT_NE(orders, nullptr);
    fExtras.push_back(orders);
    const char* names[] = { "A.JPG", "B.JPG", "C.JPG" };
    for (long k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        TView* picture = orders->FindSubView(MakeOSType("pc00") + IDType(k));
        ASSERT_NE(picture, nullptr);
        auto* cell = dynamic_cast<TCKView*>(picture->GetSuperView());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->fImageNumber, k);
        EXPECT_EQ(cell->fName.ToUtf8(), names[k - 1]);
        EXPECT_EQ(CStr255_AC(cell->fTemplate.name).ToUtf8(), "Card");
        const long folder = cell->fTemplate.parID, windowFolder = window->GetTemplateSpec().parID;
        EXPECT_EQ(folder, windowFolder);
    }
    EXPECT_EQ(orders->FindSubView(MakeOSType("pc04")), nullptr);
    window->DoModeChange(1, true);
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(kNUpCKOrderCommand)) << "back in mode 1";
    window->Close();
}

// Without a chroma-key template the orders are not offered: the item is
// dimmed in modes 5 and 6, and the operator's choice of it opens no window
// and poses no message (none per picture, no cells to order).
TEST_F(OperatorReachPreview, ChromaKeyOrdersWithoutATemplateAreDimmedAndToldOnce)
{
    prevwintest::TemplateFoldersScope folders;
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Missing");
    for (const char* name : { "A.JPG", "B.JPG", "C.JPG", "D.JPG", "E.JPG", "F.JPG" })
        Add(name, { 0, 200, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    vorltest::RecordingAlertPresenter alerts;
    for (short mode : { 5, 6 }) {
        window->DoModeChange(mode, true); // the template chooser is cancelled
        window->Select();
        EXPECT_FALSE(vorltest::IsCommandItemEnabled(kNUpCKOrderCommand)) << "mode " << mode;
    }
    const std::size_t before = alerts.Messages().size();
    std::string why;
    EXPECT_FALSE(vorltest::ChooseCommand(kNUpCKOrderCommand, &why)) << "the dimmed item was chosen";
    EXPECT_EQ(FindWindowWithIdentifier(kNUpOrderWindowID), nullptr);
    EXPECT_EQ(alerts.Messages().size(), before);
    window->DoModeChange(1, true);
    window->Close();
}

// A sitting of more pictures than the order window has cells: the window
// opens with its 207 cells and says once that the later pictures are not in
// it.
TEST_F(OperatorReachPreview, ChromaKeyOrdersOfALargeSittingSayTheLaterPicturesAreNotInTheWindow)
{
    prevwintest::TemplateFoldersScope folders;
    droptest::WriteTemplate(folders.ck + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
    const std::vector<unsigned char> jpeg = SolidJPEG(30, 20, { 0, 200, 0 });
    for (int k = 1; k <= kMaxNUpCKOrderCells + 2; ++k)
        previewtest::AddToSitting(fHandler, fSitting, "IMG_" + std::to_string(1000 + k) + ".JPG", jpeg);
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    window->DoModeChange(5, true);
    window->Select();
    vorltest::RecordingAlertPresenter alerts;
    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(kNUpCKOrderCommand, &why)) << why;
    auto* orders = dynamic_cast<T_NUPCKViewWindow*>(FindWindowWithIdentifier(kNUpOrderWindowID));
    ASSERT_NE(orders, nullptr);
    fExtras.push_back(orders);
    EXPECT_NE(orders->GetCell(kMaxNUpCKOrderCells), nullptr);
    EXPECT_EQ(orders->GetCell(kMaxNUpCKOrderCells + 1), nullptr);
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string> { "Only the first 207 of the 209 pictures of the sitting can be ordered in this window." });
    window->DoModeChange(1, true);
    window->Close();
}

// Show Floating Windows hides the preview window's floating windows and
// shows them again; Refresh Floating Windows redraws their active state.
TEST_F(OperatorReachPreview, FloatingWindowCommandsAct)
{
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    CountingFloat* floating = Floating();
    window->Select();
    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(1214, &why)) << why;
    EXPECT_TRUE(window->HasHiddenFloatWindows());
    EXPECT_FALSE(floating->IsShown());
    ASSERT_TRUE(vorltest::ChooseCommand(1214, &why)) << why;
    EXPECT_FALSE(window->HasHiddenFloatWindows());
    EXPECT_TRUE(floating->IsShown());

    floating->activations = 0;
    ASSERT_TRUE(vorltest::ChooseCommand(1235, &why)) << why;
    EXPECT_EQ(floating->activations, 1);
}

// The operable controls of a window (buttons and popups) that it shows, in
// the order the window holds them. The button bar keeps its page popup out of
// sight below the bar in the modes without a page: that one is left out.
void CollectShownControls(TView* view, std::vector<TView*>& out)
{
    for (TView* sub : view->GetSubViews()) {
        if (!sub->IsShown())
            continue;
        auto* bar = dynamic_cast<TTestWindowBarView*>(view);
        const bool pageOutOfSight = bar && !bar->GetDoShowRSET() && sub->GetIdentifier() == MakeOSType("rset");
        if ((dynamic_cast<TButton*>(sub) || dynamic_cast<TPopup*>(sub)) && !pageOutOfSight)
            out.push_back(sub);
        CollectShownControls(sub, out);
    }
}

// The shown windows as they are, so that the windows a click opens can be
// put away again.
std::vector<TWindow*> ShownWindows()
{
    std::vector<TWindow*> shown;
    for (TWindow* window : GetWindowList())
        if (window->IsShown())
            shown.push_back(window);
    return shown;
}

// The rectangle of the screen a control's widget covers (empty without one).
QRect ScreenRect(TView* view)
{
    auto* native = dynamic_cast<TNativeControl*>(view);
    QWidget* widget = native ? native->GetWidget() : nullptr;
    return widget ? QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) : QRect();
}

// What the operator sees of the controls, whole rectangles and not only
// their centres: each lies inside its window and on the screen, none over
// another nor under the button bar's folder text, and no floating window
// lies over one. The RGB values window covers no control of the print
// toolbar either.
void ExpectControlsClear(TPreviewImageWindow* window, TWindow* toolbar, const std::vector<TView*>& controls,
                         const QRect& screen)
{
    auto name = [](TView* view) { return "'" + OSTypeToText(OSType(view->GetIdentifier())) + "'"; };
    std::vector<TView*> drawn = controls;
    if (TView* folder = window->FindSubView(MakeOSType("fold")); folder && folder->IsShownInWindow())
        drawn.push_back(folder);
    const QRect inWindow = window->GetSurface()->geometry();
    for (std::size_t a = 0; a < drawn.size(); ++a) {
        const QRect place = ScreenRect(drawn[a]);
        EXPECT_TRUE(inWindow.contains(place)) << name(drawn[a]) << " runs out of its window";
        EXPECT_TRUE(screen.contains(place)) << name(drawn[a]) << " runs off the screen";
        for (std::size_t b = a + 1; b < drawn.size(); ++b)
            EXPECT_FALSE(place.intersects(ScreenRect(drawn[b]))) << name(drawn[a]) << " and " << name(drawn[b]) << " overlap";
    }
    std::vector<TView*> toolbarControls;
    if (toolbar && toolbar->IsShown())
        CollectShownControls(toolbar, toolbarControls);
    for (TWindow* floating : GetWindowList()) {
        if (!floating->IsShown() || !floating->IsFloating())
            continue;
        const QRect over = floating->GetSurface()->geometry();
        const std::string which = "the window '" + OSTypeToText(OSType(floating->GetIdentifier())) + "'";
        for (TView* control : controls)
            EXPECT_FALSE(over.intersects(ScreenRect(control))) << which << " lies over " << name(control);
        if (floating->GetIdentifier() == kRGBValuesWindowIdentifier) {
            EXPECT_TRUE(screen.contains(over)) << which << " runs off the screen";
            for (TView* control : toolbarControls)
                EXPECT_FALSE(over.intersects(ScreenRect(control))) << which << " lies over the toolbar's " << name(control);
        }
    }
}

// Mode 6's Templates window beside the print toolbar: its controls and the
// first row of its list take the operator's clicks, and the row is selected.
void ExpectTemplatesWindowInReach()
{
    TWindow* templates = FindWindowWithIdentifier(MakeOSType("cktw"));
    ASSERT_NE(templates, nullptr);
    ASSERT_TRUE(templates->IsShown());
    std::vector<TView*> controls;
    CollectShownControls(templates, controls);
    EXPECT_EQ(controls.size(), 2u) << "the folders popup and Reset Page";
    std::string why;
    for (TView* control : controls) {
        auto* popup = dynamic_cast<TPopup*>(control);
        const bool clicked = popup ? vorltest::ChoosePopupItem(popup, popup->GetCurrentItem(), &why)
                                   : vorltest::ClickControl(control, &why);
        EXPECT_TRUE(clicked) << "'" << OSTypeToText(OSType(control->GetIdentifier())) << "': " << why;
    }
    auto* list = dynamic_cast<TChromakeyFolderContentsView2*>(templates->FindSubView(MakeOSType("layo")));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->GetNumberOfRows(), 1);
    const CLongPoint_AC firstRow(list->GetSize().h / 2, list->GetRowHeight(1) / 2);
    EXPECT_TRUE(vorltest::ClickView(list, firstRow, &why)) << "the list's first row: " << why;
    gApplication->RunPostedCommands();
    EXPECT_EQ(list->GetLastSelectedRow(), 1);
}

// The preview window as the application opens it, with its real print
// toolbar floating where the application places it, on the screens and with
// the toolbars of the station: in every mode, chosen with the window's own
// mode popup, the operator opens the RGB values window from the Window menu,
// and each of the preview window's shown and enabled controls (its button
// bar's too) takes the operator's click; no floating window, and no text of
// the button bar, lies over one, and every control lies inside the window,
// mode 6's narrowed window on a screen 1024 wide too, with the colour options
// shown and without them. What a click opens is put away before the next.
// Return, last, takes the operator back to the main window.
TEST_F(OperatorReachPreview, EveryPreviewControlTakesItsClickBesideThePrintToolbarInEveryMode)
{
    const IDType kModePopupID = MakeOSType("pmod"), kReturnID = MakeOSType("rtrn");
    constexpr CommandNumber kRGBValuesCommand = 1165;
    Add("A.JPG", { 200, 0, 0 });
    // Mode 6's Templates window lists the templates of the default folder.
    prevwintest::TemplateFoldersScope folders;
    filetest::MakeFolders(folders.ck + "/Wedding");
    droptest::WriteTemplate(folders.ck + "/Wedding/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
    const FSSpec card = filetest::ItemSpec(folders.ck + "/Wedding", "Card");
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&card, &info), noErr);
    info.fdType = MakeOSType("tmp2"); // a template, as the layout editor saves it
    ASSERT_EQ(FSpSetFInfo(&card, &info), noErr);
    struct Case {
        long width, height;
        short level;
        bool colourOptions;
    };
    for (const Case c : { Case { 1024, 768, 3, false }, Case { 1024, 768, 3, true }, Case { 1280, 1024, 3, true },
                          Case { 1440, 900, 3, false }, Case { 1440, 900, 1, true }, Case { 1024, 768, 4, false },
                          Case { 1024, 768, 1, true }, Case { 1920, 1080, 4, true } }) {
        const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height) + ", toolbar level "
            + std::to_string(c.level) + (c.colourOptions ? ", colour options" : "");
        SCOPED_TRACE(where);
        SetDisplayProvider([c] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, c.width, c.height) }; });
        const QRect screen(0, 0, int(c.width), int(c.height));
        getMyPreviewPrefs()->level = c.level;
        getMyPreviewPrefs()->promptForColorOptions = c.colourOptions;
        getMyNewOneUpPrefs()->defaultFolder = TemplatePascalStr<64>("Wedding"); // the main window reads it again
        TPreviewImageWindow* window = OpenPreview();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(Toolbar(), nullptr);
        ASSERT_TRUE(Toolbar()->IsShown());
        auto* modes = dynamic_cast<TPopup*>(window->FindSubView(kModePopupID));
        ASSERT_NE(modes, nullptr);
        std::string why;
        for (short mode = 1; mode <= 6; ++mode) {
            EXPECT_TRUE(vorltest::ChoosePopupItem(modes, mode, &why)) << "mode " << mode << ": " << why;
            if (window->GetMode() != mode)
                window->DoModeChange(mode, false); // the mode the popup could not reach, to go on
            ASSERT_EQ(window->GetMode(), mode);
            if (mode == 6) {
                // Clicked, the Templates window is in front: the preview
                // window's commands stay within reach.
                SCOPED_TRACE("the Templates window");
                ExpectTemplatesWindowInReach();
            }
            EXPECT_TRUE(vorltest::ChooseCommand(kRGBValuesCommand, &why)) << "mode " << mode << ": " << why;
            TWindow* values = FindWindowWithIdentifier(kRGBValuesWindowIdentifier);
            ASSERT_NE(values, nullptr);
            EXPECT_TRUE(values->IsShown());
            window->Select();
            std::vector<TView*> controls;
            CollectShownControls(window, controls);
            {
                SCOPED_TRACE("mode " + std::to_string(mode));
                ExpectControlsClear(window, Toolbar(), controls, screen);
            }
            for (TView* control : controls) {
                const std::string id = OSTypeToText(OSType(control->GetIdentifier()));
                if (!control->IsEnabledInWindow() || control->GetIdentifier() == kReturnID)
                    continue;
                const std::vector<TWindow*> before = ShownWindows();
                auto* popup = dynamic_cast<TPopup*>(control);
                const bool clicked = popup ? vorltest::ChoosePopupItem(popup, popup->GetCurrentItem(), &why)
                                           : vorltest::ClickControl(control, &why);
                EXPECT_TRUE(clicked) << "mode " << mode << ", '" << id << "': " << why;
                for (TWindow* shown : ShownWindows())
                    if (std::find(before.begin(), before.end(), shown) == before.end())
                        shown->Show(false, false);
                window->Select();
                ASSERT_EQ(window->GetMode(), mode) << "'" << id << "'";
            }
        }
        TView* back = window->FindSubView(kReturnID);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(vorltest::ClickControl(back, &why)) << why;
        gApplication->RunPostedCommands();
        if (fApp->fPreviewWindow) {
            ADD_FAILURE() << "Return left the preview window open";
            fApp->fPreviewWindow->Close();
            fApp->fPreviewWindow = nullptr;
        }
        EXPECT_TRUE(fApp->fMainWindow->IsShown());
    }
}

// The preview window serves the menus as soon as it opens on the chosen
// images: the progress window that read the folder hands the target back as
// it goes, so Window > RGB Values is the operator's first choice, without a
// click on the window first.
TEST_F(OperatorReachPreview, TheFirstMenuChoiceAfterOpeningImagesReachesThePreviewWindow)
{
    const std::string folder = filetest::Scratch("reach-chosen");
    for (const char* name : { "A.JPG", "B.JPG" })
        imagefixtures::WriteFile(folder + "/" + name, SolidJPEG(300, 200, { 0, 0, 200 }));
    getMyAdvanced2Prefs()->advanceToNextUnprocessed = 0; // no choice of unprocessed images first
    getMyAdvanced2Prefs()->enableTimerMode = 0;
    getMyAdvanced2Prefs()->doNewStuff = 0;
    std::string why;
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(folder);
        ASSERT_TRUE(vorltest::ChooseCommand(1200, &why)) << "Preview Images…: " << why;
        gApplication->RunPostedCommands();
    }
    ASSERT_NE(fApp->fPreviewWindow, nullptr);
    ASSERT_TRUE(fApp->fPreviewWindow->IsShown());
    EXPECT_TRUE(vorltest::ChooseCommand(1165, &why)) << "RGB Values: " << why;
    TWindow* values = FindWindowWithIdentifier(kRGBValuesWindowIdentifier);
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->IsShown());
}

// Without packages, each of the toolbar's package prints tells the operator
// so once for one choice, however many images the sitting holds.
TEST_F(OperatorReachPreview, WithoutPackagesOnePackagePrintShowsOneAlert)
{
    Add("A.JPG", { 200, 0, 0 })->MarkImage(true);
    Add("B.JPG", { 0, 200, 0 })->MarkImage(true);
    Add("C.JPG", { 0, 0, 200 })->MarkImage(true);
    fHandler.SetCurrentFile(filetest::ItemSpec(fSitting, "A.JPG"));
    ASSERT_EQ(GetNumberOfPackages(), 0);
    ASSERT_NE(OpenPreview(), nullptr);
    ASSERT_NE(Toolbar(), nullptr);
    auto* print = dynamic_cast<TPopup*>(Toolbar()->FindSubView(MakeOSType("pop4")));
    ASSERT_NE(print, nullptr);
    const struct {
        short item;
        const char* message;
    } rows[] = {
        { 10, "No packages exist; please create a package first..." }, // Print Package...
        { 14, "Package Number 1 does not exist\u2026" }, // Print Package for All Images
        { 15, "Package Number 1 does not exist\u2026" }, // Print Package for Marked Images
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        const std::size_t alerts = fAlerts.Alerts().size() + fAlerts.Panels().size();
        std::string why;
        ASSERT_TRUE(vorltest::ChoosePopupItem(print, row.item, &why)) << why;
        EXPECT_EQ(fAlerts.Alerts().size() + fAlerts.Panels().size(), alerts + 1);
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back(), row.message);
    }
}

// A companion names an image of the sitting, through the previewer's
// "revealImage" or Apple event 2101: the preview window shows it.
TEST_F(OperatorReachPreview, AnImageNamedByACompanionIsShown)
{
    Add("A_1.jpg", { 200, 0, 0 });
    Add("B_2.jpg", { 0, 200, 0 });
    ASSERT_NE(OpenPreview(), nullptr);
    struct Recorder : MDependable_AC {
        void DoUpdate(long code, MDependable_AC*, void* data, CDependencySpace_AC*) override
        {
            if (code == kRevealImage)
                revealed.push_back(static_cast<TImageFileObject*>(data));
        }
        std::vector<TImageFileObject*> revealed;
    } recorder;
    TImageFileList* list = fHandler.GetFileList();
    list->AddDependent(&recorder);
    ASSERT_TRUE(siblingMessageHooks().findImageAndLoad);
    siblingMessageHooks().findImageAndLoad(CStr255_AC("B_2"));
    PlistValue parameters = PlistValue::Dictionary();
    parameters.insert("----", PlistValue("B_2"));
    TAppleEvent event(MakeOSType("ZARe"), MakeOSType("dosc"), 0, parameters);
    fApp->DoScriptCommand(2101, &event, nullptr);
    siblingMessageHooks().findImageAndLoad(CStr255_AC("Z_9")); // not in the list
    list->RemoveDependent(&recorder);
    EXPECT_EQ(recorder.revealed, (std::vector<TImageFileObject*> { list->GetImage(2), list->GetImage(2) }));
}

// The companions and the print toolbar start the school sitting's next
// customer in the preview window: Apple event 2100, the previewer's
// "newCustomerSittingStarted" and, with "Start Over", the toolbar's 'rtrn'.
TEST_F(OperatorReachPreview, CompanionsStartTheNextSchoolCustomer)
{
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    getMyInputPrefs()->alwaysShowAllCustomers = 0;
    getMyInputPrefs()->promptForOrder = 1;
    getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 1;
    for (const char* info : { "S12.info", "S14.info", "S15.info" })
        filetest::Touch(fSitting + "/" + info);
    fHandler.SetCurrentStudent(CStr255_AC("S12"));
    Add("S12_1.jpg", { 200, 0, 0 });
    fHandler.SetCurrentFile(filetest::ItemSpec(fSitting, "S12_1.jpg"));
    ASSERT_NE(OpenPreview(), nullptr);

    PlistValue parameters = PlistValue::Dictionary();
    parameters.insert("----", PlistValue("S14"));
    TAppleEvent event(MakeOSType("ZARe"), MakeOSType("dosc"), 0, parameters);
    fApp->DoScriptCommand(2100, &event, nullptr);
    EXPECT_EQ(fHandler.GetCurrentStudent().ToUtf8(), "S14");

    ASSERT_TRUE(siblingMessageHooks().newSchoolPhotographySitting);
    siblingMessageHooks().newSchoolPhotographySitting(CStr255_AC("S15"));
    EXPECT_EQ(fHandler.GetCurrentStudent().ToUtf8(), "S15");

    // Without its parameter the event changes nothing.
    TAppleEvent bare(MakeOSType("ZARe"), MakeOSType("dosc"), 0, PlistValue::Dictionary());
    fApp->DoScriptCommand(2100, &bare, nullptr);
    EXPECT_EQ(fHandler.GetCurrentStudent().ToUtf8(), "S15");
}

// The order-entry window (view 2206): its 'newc' starts the preview
// window's next school customer, asking for his ID; without the preview
// window it starts nothing.
TEST_F(OperatorReachPreview, TheOrderEntryWindowStartsTheNextSchoolCustomer)
{
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    getMyInputPrefs()->alwaysShowAllCustomers = 0;
    getMyInputPrefs()->promptForOrder = 1;
    getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 1;
    for (const char* info : { "S12.info", "S14.info" })
        filetest::Touch(fSitting + "/" + info);
    fHandler.SetCurrentStudent(CStr255_AC("S12"));
    Add("S12_1.jpg", { 200, 0, 0 });
    fHandler.SetCurrentFile(filetest::ItemSpec(fSitting, "S12_1.jpg"));
    std::vector<IDType> posed;
    SetModalResponder([&posed](TWindow* dialog) {
        posed.push_back(dialog->GetIdentifier());
        auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(MakeOSType("barc")));
        if (!field)
            return MakeOSType("canc");
        field->SetText(CStr255_AC("S14"), false);
        return MakeOSType("ok  ");
    });
    auto* entry = dynamic_cast<T_NUP_POSViewWindow*>(NewTemplateWindow(2206, nullptr));
    ASSERT_NE(entry, nullptr);
    fExtras.push_back(entry);
    entry->Open();
    TView* newCustomer = entry->FindSubView(MakeOSType("newc"));
    ASSERT_NE(newCustomer, nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(newCustomer, &why)) << why;
    EXPECT_TRUE(posed.empty());

    ASSERT_NE(OpenPreview(), nullptr);
    entry->Select();
    ASSERT_TRUE(vorltest::ClickControl(newCustomer, &why)) << why;
    EXPECT_EQ(posed, std::vector<IDType> { MakeOSType("cust") });
    EXPECT_EQ(fHandler.GetCurrentStudent().ToUtf8(), "S14");
}

// "Start Over" (the browser application's customers): the toolbar's return
// button starts over with the browser instead of leaving the sitting; without
// a browser to bring forward the operator is told.
TEST_F(OperatorReachPreview, StartOverKeepsTheSittingAndCallsTheBrowser)
{
    getMyAdvanced2Prefs()->wexoStuff = 1;
    Add("A.JPG", { 200, 0, 0 });
    ASSERT_NE(OpenPreview(), nullptr);
    ASSERT_NE(Toolbar(), nullptr);
    TView* back = Toolbar()->FindSubView(MakeOSType("rtrn"));
    ASSERT_NE(back, nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(back, &why)) << why;
    fApp->RunPostedCommands();
    EXPECT_NE(fApp->fPreviewWindow, nullptr) << "no return to the main window";
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), " Please Launch the browser App...");
}

// The File menu's customer steps of a school sitting not yet started that
// shows one customer at a time, and the copy to a new customer.
TEST_F(OperatorReachPreview, CustomerStepsFromTheFileMenu)
{
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    getMyInputPrefs()->alwaysShowAllCustomers = 0;
    for (const char* info : { "A.info", "B.info" })
        filetest::Touch(fSitting + "/" + info);
    fHandler.SetCurrentStudent(CStr255_AC("A"));
    Add("A_1.jpg", { 200, 0, 0 });
    Add("B_1.jpg", { 0, 200, 0 });
    fHandler.SetCurrentFile(filetest::ItemSpec(fSitting, "A_1.jpg"));
    ASSERT_NE(OpenPreview(), nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(cNextCustomer, &why)) << why;
    EXPECT_EQ(fHandler.GetCurrentStudent().ToUtf8(), "B");
    ASSERT_TRUE(vorltest::ChooseCommand(cPreviousCustomer, &why)) << why;
    EXPECT_EQ(fHandler.GetCurrentStudent().ToUtf8(), "A");

    // The customer found in the student database window.
    databasetest::StudentDatabase database;
    database.Start();
    database.Open(databasetest::Student("A", "Ann", "Lee", "Miles") + databasetest::Student("B", "Bo", "Kim", "Nolan"));
    SetModalResponder([&database](TWindow* window) {
        if (window != database.window.get())
            return MakeOSType("canc");
        database.Type(1, "B");
        database.Press("find");
        return MakeOSType("ok  ");
    });
    ASSERT_TRUE(vorltest::ChooseCommand(cFindCustomer, &why)) << why;
    EXPECT_EQ(fHandler.GetCurrentStudent().ToUtf8(), "B");
    database.Finish();

    // The copy asks for the new customer's name.
    int asked = 0;
    SetModalResponder([&asked](TWindow* window) {
        asked += window->GetIdentifier() == MakeOSType("ncus");
        return MakeOSType("canc");
    });
    if (!fApp->fPreviewWindow->GetCurrentImageObject())
        fHandler.GetFileList()->Changed(kShowThisImage, fHandler.GetFileList()->GetImage(1));
    ASSERT_TRUE(vorltest::ChooseCommand(cSaveWithNewCustomerName, &why)) << why;
    EXPECT_EQ(asked, 1);

    const struct {
        const char* state;
        bool school, started, all;
    } dimmed[] = {
        { "not school mode", false, false, false },
        { "started sitting", true, true, false },
        { "every customer shown", true, false, true },
    };
    for (const auto& d : dimmed) {
        SCOPED_TRACE(d.state);
        getMyInputPrefs()->enableCustomerOrderMode = d.school;
        getMyInputPrefs()->alwaysShowAllCustomers = d.all;
        fHandler.SetStartSitting(d.started);
        EXPECT_FALSE(vorltest::IsCommandItemEnabled(cNextCustomer));
        EXPECT_FALSE(vorltest::IsCommandItemEnabled(cPreviousCustomer));
        // Finding one serves a started sitting too.
        EXPECT_EQ(vorltest::IsCommandItemEnabled(cFindCustomer), d.school && !d.all);
        fHandler.SetStartSitting(false);
    }
}

// Every command of the menu bar is enabled in some state the operator can
// reach: the main window alone, a started sitting in the preview window with
// marked images, and the same with the Option key held.
TEST_F(OperatorReachPreview, EveryMenuBarCommandIsEnabledInSomeState)
{
    std::map<CommandNumber, std::string> seen; // command -> its item's text
    std::set<CommandNumber> enabled;
    std::set<short> installed;
    auto look = [&] {
        SetupTheMenus();
        for (short id : GetMenuBarIDs()) {
            installed.insert(id);
            MenuRef menu = GetMenuHandle(id);
            for (short i = 1; menu && i <= short(CountMenuItems(menu)); ++i) {
                const CommandNumber command = GetMenuItemCommand(menu, i);
                if (command == cNoCommand)
                    continue;
                Str255 text = { 0 };
                GetMenuItemText(menu, i, text);
                seen[command] = "menu " + std::to_string(id) + " \"" + CStr255_AC(text).ToUtf8() + "\"";
                if (IsMenuItemEnabled(menu, i))
                    enabled.insert(command);
            }
        }
    };
    look(); // the main window alone

    TImageFileObject* first = Add("A.JPG", { 200, 0, 0 });
    Add("B.JPG", { 0, 200, 0 });
    Add("C.JPG", { 0, 0, 200 });
    first->MarkImage(true);
    fHandler.SetStartSitting(true);
    ASSERT_NE(OpenPreview(), nullptr);
    look();
    InjectModifiers(optionKey);
    look();
    ClearInjectedModifiers();
    // A Canon camera's sitting: the preview window shown again brings the
    // camera menu.
    const SInt16 savedInput = getMyInputPrefs()->input;
    getMyInputPrefs()->input = 18;
    fApp->fPreviewWindow->Show(false, false);
    fApp->fPreviewWindow->Show(true, true);
    look();
    getMyInputPrefs()->input = savedInput;
    fApp->fPreviewWindow->Show(false, false);
    fApp->fPreviewWindow->Show(true, true);
    fHandler.SetStartSitting(false);

    // The layout editor in front, on a template opened from the Finder.
    {
        prevwintest::TemplateFoldersScope folders;
        {
            TLayoutView view;
            view.SetViewSize(CLongPoint_AC(144, 144));
            view.AddObject(TBackColorObject::New(CLongRect_AC(0, 0, Long2Fix(144), Long2Fix(144))));
            CBufferStream_AC stream;
            view.WriteTo(&stream);
            std::ofstream(folders.templates + "/Card", std::ios::binary)
                .write(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
        }
        fApp->fPreviewWindow->Close();
        fApp->fPreviewWindow = nullptr;
        fApp->fMainWindow->Show(true, false);
        FSSpec file { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, {} };
        file.name[0] = 4;
        std::memcpy(file.name + 1, "Card", 4);
        CList_AC files;
        TFile card(MakeOSType("tmpl"), MakeOSType("ZARe"));
        card.Specify(file);
        files.InsertLast(&card);
        fApp->OpenOld(cOpen, &files);
        TWindow* editor = FindWindowWithIdentifier(MakeOSType("tmpd"));
        ASSERT_NE(editor, nullptr);
        editor->Select();
        look();
        editor->Close();
    }
    // The menus of the layout editor and the camera are installed in some
    // state.
    for (short id : { 10, 13, 16 })
        EXPECT_TRUE(installed.count(id)) << "menu " << id << " is never in the bar";

    std::set<std::string> otherStates;
    for (const Row& row : kCommandsOfOtherStates) {
        otherStates.insert(row.where);
        CheckAnswer(row);
    }
    for (const auto& [command, item] : seen) {
        const std::string where = "command " + std::to_string(command);
        const std::string never = item + " (" + std::to_string(command) + ") is never enabled";
        const bool open = kNotExaminedYet.count(never) != 0;
        if (otherStates.count(where))
            EXPECT_FALSE(enabled.count(command)) << where << " is enabled here: its row goes";
        else
            EXPECT_NE(enabled.count(command) != 0, open) << never << (open ? ": enabled now, its entry goes" : "");
    }
}

// ---- The utilities window ---------------------------------------------------------------------------------

TEST(OperatorReachUtilities, ConfigureHotFolderSaysWhenTheHotFolderApplicationDoesNotRun)
{
    auto app = vorltest::StartApplication(1000);
    ASSERT_NE(app->fMainWindow, nullptr);
    vorltest::RecordingAlertPresenter alerts;
    getMyInputPrefs()->hotFolderAppMode = 0;
    OpenUtilitiesWindow();
    ASSERT_NE(gUtilitiesWindow, nullptr);
    TView* button = gUtilitiesWindow->FindSubView(MakeOSType("conf"));
    ASSERT_NE(button, nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(button, &why)) << why;
    const std::vector<std::string> messages = filetest::Messages(alerts);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The hot-folder application \"Vorl-Hot Folder\" is not running.");
    gUtilitiesWindow->Close();
    vorltest::StopApplication(app);
}


// ---- The slide show ---------------------------------------------------------------------------------

// Sees the menu commands that reach the application.
class CommandRecorder : public TBehavior {
public:
    CommandRecorder()
        : TBehavior(MakeOSType("cmdr"))
    {
    }
    void DoMenuCommand(CommandNumber command) override
    {
        commands.push_back(command);
        TBehavior::DoMenuCommand(command);
    }
    std::vector<CommandNumber> commands;
};

class OperatorReachSlideShow : public OperatorReachPreview {
protected:
    void SetUp() override
    {
        OperatorReachPreview::SetUp();
        fSavedSlide = *getMySlideShowPrefs();
        setMySlideShowPrefToFactoryDefaults(getMySlideShowPrefs());
        SetTickClock([this] { return fTicks; });
    }
    void TearDown() override
    {
        startSlideShow(false);
        for (TWindow* window : GetWindowList())
            if (window->GetIdentifier() == kSlideControlWindowID || window->GetIdentifier() == kSlideShowWindowID)
                window->Close();
        *getMySlideShowPrefs() = fSavedSlide;
        ShowMenuBar();
        OperatorReachPreview::TearDown();
    }
    TWindow* OpenControlWindow()
    {
        TWindow* control = NewTemplateWindow(kSlideControlWindowResource, nullptr);
        if (control)
            control->Open();
        return control;
    }
    void Idle(UInt32 ticks)
    {
        fTicks += ticks;
        fApp->IdleTick();
    }
    static std::string TextOf(TWindow* window, const char (&id)[5])
    {
        CStr255_AC text;
        if (auto* control = dynamic_cast<TTitledControl*>(window->FindSubView(MakeOSType(id))))
            control->GetText(text);
        return text.ToUtf8();
    }
    bool Click(TWindow* window, const char (&id)[5])
    {
        std::string why;
        const bool clicked = vorltest::ClickControl(window->FindSubView(MakeOSType(id)), &why);
        EXPECT_TRUE(clicked) << id << ": " << why;
        fApp->RunPostedCommands();
        return clicked;
    }
    UInt32 fTicks { 5000 };
    tSlideShowPrefStruct fSavedSlide;
};

// The normal show: the preview window asks for the control window as it
// opens, 'star' starts the show, each page is the preview's next image,
// 'next' and 'prev' step, and closing the preview window ends the show.
TEST_F(OperatorReachSlideShow, NormalShowStepsThePreviewAndEndsWithIt)
{
    for (Rgb colour : { Rgb { 200, 0, 0 }, Rgb { 0, 200, 0 }, Rgb { 0, 0, 200 } })
        Add("IMG_" + std::to_string(colour.r + colour.g / 2 + colour.b / 4) + ".JPG", colour);
    ASSERT_NE(fApp->GetBehaviorWithIdentifier(kSlideShowBehaviorID), nullptr);
    getMySlideShowPrefs()->showSlideControlWindow = 1;
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    // The preferences open the control window with the preview window.
    TWindow* control = FindWindowWithIdentifier(kSlideControlWindowID);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsShown());
    control->Select(); // over the thumbnail strip, which came after it
    window->Select();
    ASSERT_TRUE(Click(control, "star"));
    EXPECT_TRUE(isSlideShowActive());
    EXPECT_EQ(TextOf(control, "star"), "Stop");
    EXPECT_TRUE(IsMenuBarVisible()); // normal mode keeps the menus

    Idle(30); // the first page: 999 starts again at the first image
    EXPECT_EQ(window->GetImageToPrint(false), 1);
    EXPECT_EQ(window->GetSlideIndex(), 2);
    Idle(30);
    EXPECT_EQ(window->GetImageToPrint(false), 1); // the delay has not passed
    for (int i = 0; i < 8; ++i)
        Idle(30);
    EXPECT_EQ(window->GetImageToPrint(false), 2);
    ASSERT_TRUE(Click(control, "next"));
    EXPECT_EQ(window->GetImageToPrint(false), 3);
    ASSERT_TRUE(Click(control, "prev"));
    EXPECT_EQ(window->GetImageToPrint(false), 2);

    // Another window in front: no step, not even of the counter.
    const short index = window->GetSlideIndex();
    auto* other = new TWindow;
    other->SetFrame(CLongRect_AC(100, 100, 300, 300), false);
    fExtras.push_back(other);
    other->Open();
    other->Select();
    window->ShowNextImage();
    EXPECT_EQ(window->GetSlideIndex(), index);
    EXPECT_EQ(window->GetImageToPrint(false), 2);
    other->Close();

    // The expert show's slide window goes with the preview window.
    ASSERT_TRUE(Click(control, "star"));
    EXPECT_FALSE(isSlideShowActive());
    getMySlideShowPrefs()->enableExpertMode = 1;
    ASSERT_TRUE(Click(control, "star"));
    Idle(30);
    ASSERT_NE(FindWindowWithIdentifier(kSlideShowWindowID), nullptr);
    window->Close();
    fApp->fPreviewWindow = nullptr;
    EXPECT_FALSE(isSlideShowActive());
    EXPECT_EQ(FindWindowWithIdentifier(kSlideShowWindowID), nullptr);
    EXPECT_TRUE(IsMenuBarVisible());
}

// A click on a slide of the expert show ends it and, with jumpToLastSlide,
// the preview window shows the clicked picture.
TEST_F(OperatorReachSlideShow, ClickOnASlideShowsItsPictureInThePreview)
{
    for (Rgb colour : { Rgb { 200, 0, 0 }, Rgb { 0, 200, 0 }, Rgb { 0, 0, 200 } })
        Add("IMG_" + std::to_string(colour.r + colour.g / 2 + colour.b / 4) + ".JPG", colour);
    getMySlideShowPrefs()->enableExpertMode = 1;
    getMySlideShowPrefs()->cols = 3;
    getMySlideShowPrefs()->jumpToLastSlide = 1;
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    TWindow* control = OpenControlWindow();
    window->Select();
    ASSERT_TRUE(Click(control, "star"));
    EXPECT_FALSE(IsMenuBarVisible());
    Idle(30);
    TWindow* slides = FindWindowWithIdentifier(kSlideShowWindowID);
    ASSERT_TRUE(slides && slides->IsShown());
    TView* cell = slides->FindSubView(MakeOSType("ima1"));
    ASSERT_NE(cell, nullptr);
    const CLongRect_AC at = cell->GetFrameInWindow();
    vorltest::ClickInWindow(slides, CLongPoint_AC((at.left + at.right) / 2, (at.top + at.bottom) / 2));
    fApp->RunPostedCommands();
    EXPECT_FALSE(isSlideShowActive());
    EXPECT_FALSE(IsOpen(slides));
    EXPECT_EQ(FindWindowWithIdentifier(kSlideShowWindowID), nullptr);
    EXPECT_TRUE(IsMenuBarVisible());
    EXPECT_EQ(window->GetImageToPrint(false), 2);
    EXPECT_EQ(TextOf(control, "star"), "Start");
}

// 'sett' stops a running show and opens the preferences on its group.
TEST_F(OperatorReachSlideShow, SettingsButtonStopsTheShowAndOpensTheSlideShowGroup)
{
    Add("IMG_1.JPG", { 200, 0, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    TWindow* control = OpenControlWindow();
    window->Select();
    ASSERT_TRUE(Click(control, "star"));
    ASSERT_TRUE(isSlideShowActive());
    std::string title;
    SetModalResponder([&title](TWindow* posed) {
        if (posed->GetIdentifier() == kPreferencesWindowIdentifier)
            if (auto* text = dynamic_cast<TStaticText*>(posed->FindSubView(MakeOSType("text")))) {
                CStr255_AC shown;
                text->GetText(shown);
                title = shown.ToUtf8();
            }
        return MakeOSType("canc");
    });
    ASSERT_TRUE(Click(control, "sett"));
    EXPECT_FALSE(isSlideShowActive());
    EXPECT_EQ(title, "Slide Show Prefs");
}

// Still over the active preview window for the preferences' seconds, the
// show starts by itself; a move starts the count again.
TEST_F(OperatorReachSlideShow, StillMouseStartsTheShowByItself)
{
    Add("IMG_1.JPG", { 200, 0, 0 });
    getMySlideShowPrefs()->autoStartSlideShow = 1;
    getMySlideShowPrefs()->autoStartSeconds = 2;
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    OpenControlWindow();
    window->Select();
    InjectMouseState(false, Point { 300, 200 });
    fApp->DoIdle(idleContinue); // the position is seen
    fTicks += 100;
    InjectMouseState(false, Point { 310, 200 }); // moved: the count starts again
    fApp->DoIdle(idleContinue);
    fTicks += 120;
    fApp->DoIdle(idleContinue);
    EXPECT_FALSE(isSlideShowActive()); // 120 ticks: not more than 2 x 60
    fTicks += 1;
    fApp->DoIdle(idleContinue);
    EXPECT_TRUE(isSlideShowActive());
}

} // namespace

// ---- The preview window's tool commands ----------------------------------------------------------------

namespace {

// A camera that counts the restarts of its sitting.
class RestartingCamera : public TCameraHandler {
public:
    void DeleteAllandRestartSitting() override { ++restarts; }
    int restarts { 0 };
};

long WindowsWithIdentifier(IDType identifier)
{
    const std::vector<TWindow*> list = GetWindowList();
    return std::count_if(list.begin(), list.end(), [identifier](TWindow* w) { return w->GetIdentifier() == identifier; });
}

} // namespace

// The slide show's controls, the overlay folders and the shown image's
// colour adjustment open from the Window menu, each once however often it
// is chosen.
TEST_F(OperatorReachPreview, ToolWindowsOpenOnceFromTheWindowMenu)
{
    TImageFileObject* first = Add("A.JPG", { 200, 0, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
    ASSERT_NE(preview, nullptr);
    preview->PreviewImage(first, false);
    std::string why;
    for (int pass = 0; pass < 2; ++pass) {
        for (CommandNumber command : { CommandNumber(cSlideControlWindow), CommandNumber(cOverlayFolderWindow),
                                       CommandNumber(cColorAdjustWindow) }) {
            ASSERT_TRUE(vorltest::ChooseCommand(command, &why)) << command << ": " << why;
            window->Select();
        }
    }
    for (IDType id : { MakeOSType("slid"), MakeOSType("slow"), MakeOSType("cadj") }) {
        EXPECT_EQ(WindowsWithIdentifier(id), 1) << id;
        TWindow* tool = FindWindowWithIdentifier(id);
        EXPECT_TRUE(tool && tool->IsShown()) << id;
    }
}

// 1279 turns the e-mail applications on and off; 1240 asks before the
// camera restarts the sitting; 6101 (the print toolbar's) enters the
// drag-and-drop page; the commands the window takes without effect never
// reach the application, where an unknown one does.
TEST_F(OperatorReachPreview, WindowCommandsActAndTheTakenOnesStopAtTheWindow)
{
    const tBarcodeAppPrefs savedBarcode = *getMyBarcodeAppPrefs();
    Add("A.JPG", { 200, 0, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    std::string why;
    for (SInt16 start : { SInt16(0), SInt16(3) }) {
        getMyBarcodeAppPrefs()->useEmailApps = start;
        ASSERT_TRUE(vorltest::ChooseCommand(cToggleEmailApps, &why)) << why;
        EXPECT_EQ(getMyBarcodeAppPrefs()->useEmailApps, start == 0 ? 1 : 0) << start;
        ASSERT_TRUE(vorltest::ChooseCommand(cToggleEmailApps, &why)) << why;
        EXPECT_EQ(getMyBarcodeAppPrefs()->useEmailApps, start == 0 ? 0 : 1) << start;
    }
    *getMyBarcodeAppPrefs() = savedBarcode;
    myWriteBarcodeAppPref(true);

    RestartingCamera camera;
    setCurrentCameraHandler(&camera);
    fAlerts.QueueAnswer(2);
    ASSERT_TRUE(vorltest::ChooseCommand(cRestartSitting, &why)) << why;
    EXPECT_EQ(camera.restarts, 0);
    fAlerts.QueueAnswer(1);
    ASSERT_TRUE(vorltest::ChooseCommand(cRestartSitting, &why)) << why;
    EXPECT_EQ(camera.restarts, 1);
    const auto alerts = fAlerts.Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].alertID, kRestartSittingAlert);
    setCurrentCameraHandler(&fHandler);

    auto* recorder = new CommandRecorder;
    fApp->AddBehavior(recorder);
    for (long command : { 1230L, 1250L, 1358L, 4444L, 4445L, 31999L })
        gApplication->PostCommand(new TPostWindowMenuCommand(window, command, 0));
    fApp->RunPostedCommands();
    EXPECT_EQ(recorder->commands, std::vector<CommandNumber> { 31999 });
    delete recorder;

    ASSERT_EQ(window->GetMode(), 1);
    gApplication->PostCommand(new TPostWindowMenuCommand(window, cDragAndDropMode, 0));
    fApp->RunPostedCommands();
    EXPECT_EQ(window->GetMode(), 3);
}

// In mode 4 with the input preference that loads image properties, the
// default properties and rotation go into the shown image, every image or
// the marked ones, each file keeping them.
TEST_F(OperatorReachPreview, DefaultPropertiesGoIntoTheImagesFiles)
{
    getMyPreviewPrefs()->startupMode = 4;
    getMyInputPrefs()->autoLoadImageProperties = 1;
    std::string why;
    TImageFileObject* first = Add("A.JPG", { 200, 0, 0 });
    TImageFileObject* second = Add("B.JPG", { 0, 200, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetMode(), 4);
    auto rotationInFile = [](TImageFileObject* image) {
        tImageProperties props {};
        return loadPropertiesFromFile(image->GetFile(), &props) ? props.rotation : -1.0f;
    };

    getMyInputPrefs()->rotation = 2; // 90
    ASSERT_TRUE(vorltest::ChooseCommand(cDefaultPropsMarkedImages, &why)) << why; // none marked
    EXPECT_NE(rotationInFile(first), 90.0f);
    second->MarkImage(true);
    ASSERT_TRUE(vorltest::ChooseCommand(cDefaultPropsMarkedImages, &why)) << why;
    EXPECT_NE(rotationInFile(first), 90.0f);
    EXPECT_EQ(rotationInFile(second), 90.0f);
    EXPECT_EQ(second->GetRotation(), 90.0f);

    getMyInputPrefs()->rotation = 4; // 180
    ASSERT_TRUE(vorltest::ChooseCommand(cDefaultPropsAllImages, &why)) << why;
    EXPECT_EQ(rotationInFile(first), 180.0f);
    EXPECT_EQ(rotationInFile(second), 180.0f);

    // The shown image alone; none shown asks for one.
    getMyInputPrefs()->rotation = 1; // 270
    auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
    ASSERT_NE(preview, nullptr);
    preview->PreviewImage(first, false);
    ASSERT_TRUE(vorltest::ChooseCommand(cDefaultPropsShownImage, &why)) << why;
    EXPECT_EQ(rotationInFile(first), 270.0f);
    EXPECT_EQ(first->GetRotation(), 270.0f);
    EXPECT_EQ(rotationInFile(second), 180.0f);

    getMyInputPrefs()->autoLoadImageProperties = 0;
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cDefaultPropsAllImages));
}

// The key pages' template chooser, the ordered images of school work and
// the database commands are enabled in their own states.
TEST_F(OperatorReachPreview, SchoolTemplateAndDatabaseItemsInTheirStates)
{
    const tDatabasePrefs savedDatabase = *getMyDatabasePrefs();
    Add("A.JPG", { 200, 0, 0 });
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    std::string why;
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cMarkOrderedImages));
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    ASSERT_TRUE(vorltest::ChooseCommand(cMarkOrderedImages, &why)) << why; // no orders: nothing marked
    EXPECT_FALSE(fHandler.GetFileList()->GetImage(1)->IsImageMarked());
    getMyInputPrefs()->enableCustomerOrderMode = 0;

    // 1316 without the database window does nothing; 1226 opens it (posed,
    // cancelled by the responder).
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cCheckSittingDatabase));
    getMyDatabasePrefs()->useDatabase = 1;
    ASSERT_TRUE(vorltest::ChooseCommand(cCheckSittingDatabase, &why)) << why;
    EXPECT_TRUE(fAlerts.Alerts().empty());
    int posed = 0;
    SetModalResponder([&posed](TWindow* w) {
        posed += w->GetIdentifier() == MakeOSType("ipwd");
        return MakeOSType("canc");
    });
    ASSERT_TRUE(vorltest::ChooseCommand(cImportFileWindow, &why)) << why;
    EXPECT_EQ(posed, 1);
    *getMyDatabasePrefs() = savedDatabase;

    // The template chooser in the key modes, as its button.
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cChooseTemplateCommand));
    window->DoModeChange(5, true);
    ASSERT_EQ(window->GetMode(), 5);
    ASSERT_EQ(FindWindowWithIdentifier(MakeOSType("cktw")), nullptr);
    ASSERT_TRUE(vorltest::ChooseCommand(cChooseTemplateCommand, &why)) << why;
    TWindow* templates = FindWindowWithIdentifier(MakeOSType("cktw"));
    ASSERT_NE(templates, nullptr);
    fExtras.push_back(templates);
}

// With the student database window open on a school that has students,
// the sitting's database check stops there: no question, and the floating
// windows are left alone.
TEST_F(OperatorReachPreview, SittingDatabaseCheckStopsAtAListWithData)
{
    Add("A.JPG", { 200, 0, 0 });
    databasetest::StudentDatabase database;
    database.Start();
    database.Open();
    TPreviewImageWindow* window = OpenPreview();
    ASSERT_NE(window, nullptr);
    auto* recorder = new CommandRecorder;
    fApp->AddBehavior(recorder);
    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(cCheckSittingDatabase, &why)) << why;
    EXPECT_TRUE(fAlerts.Alerts().empty());
    EXPECT_TRUE(recorder->commands.empty());
    delete recorder;
    database.Finish();
}

// ---- Rows that drive their state and their click -------------------------------------------------------

namespace {

class OperatorReachRow;

// A graphics folder of the test's own: `category` holds one solid graphic
// `file`; it is the station's graphics folder until the scope ends.
struct GraphicsFolderScope {
    GraphicsFolderScope(const std::string& scratch, const std::string& category, const std::string& file, int width,
                        int height, QRgb colour)
        : saved(gOverlayFilesFSSpec)
    {
        const std::string root = filetest::MakeFolders(filetest::Scratch(scratch));
        folder = filetest::MakeFolders(root + "/" + category);
        QImage graphic(width, height, QImage::Format_ARGB32);
        graphic.fill(colour);
        written = graphic.save(QString::fromStdString(folder + "/" + file), "PNG");
        gOverlayFilesFSSpec = filetest::FolderSpec(root);
    }
    ~GraphicsFolderScope() { gOverlayFilesFSSpec = saved; }
    GraphicsFolderScope(const GraphicsFolderScope&) = delete;
    GraphicsFolderScope& operator=(const GraphicsFolderScope&) = delete;

    FSSpec saved;
    std::string folder; // the category's
    bool written { false };
};


// The preview window in a page mode, and the first node of its page.
TDropPreviewImage* FirstNodeOfPage(TPreviewImageWindow* window, short mode)
{
    window->DoModeChange(mode, true);
    TView* main = window->GetPreviewMainView(mode);
    TView* page = main ? main->FindSubView(kDropViewID) : nullptr;
    if (page)
        for (TView* view : page->GetSubViews())
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view))
                return node;
    return nullptr;
}

CLongRect_AC PointsRect(long left, long top, long right, long bottom)
{
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

TLayoutObject* LayoutObjectAt(TLayoutView* view, long index)
{
    return static_cast<TLayoutObject*>(view->GetLayoutObjects()->At(index));
}

long LayoutIndexOf(TLayoutView* view, const TLayoutObject* object)
{
    for (long k = 1; k <= view->GetLayoutObjects()->GetSize(); ++k)
        if (LayoutObjectAt(view, k) == object)
            return k;
    return 0;
}


// A row that reaches its control or command in the state where its window
// enables it, makes the operator's click and checks what it changed.
struct DrivenRow {
    const char* where;
    void (*drive)(OperatorReachRow& test, long what);
    long what; // the item, command or variant the row drives
};

// A mode-3 canvas on the card "Card" of a templates folder (the first
// canvas of printer 1 otherwise), for OperatorReachRow::OpenOnNode to make
// current; the canvas current before comes back when the scope ends.
struct CardCanvasScope {
    explicit CardCanvasScope(const std::string& templates)
        : canvas(getThePrinterCanvas(1)[0])
    {
        canvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Card");
        canvas.templateInfo.templateMode1 = 3;
    }
    ~CardCanvasScope() { SetCurrentCanvas(saved); }
    CardCanvasScope(const CardCanvasScope&) = delete;
    CardCanvasScope& operator=(const CardCanvasScope&) = delete;

    tNewCanvasSizesVersion14 canvas;
    tNewCanvasSizesVersion14* saved { getCurrentCanvas() };
};

// The preview window and the first node of its page.
struct PageNode {
    TPreviewImageWindow* window { nullptr };
    TDropPreviewImage* node { nullptr };
};

class OperatorReachRow : public OperatorReachPreview, public ::testing::WithParamInterface<DrivenRow> {
public:
    // The preview window opened on the images added, in page mode `mode`
    // (with `canvas` current, when given), the first node of its page
    // showing `image` (when given), the window in front and drawn. The node
    // is null, with a failure, when the page has none.
    PageNode OpenOnNode(short mode, TImageFileObject* image = nullptr, tNewCanvasSizesVersion14* canvas = nullptr)
    {
        PageNode opened;
        opened.window = OpenPreview();
        if (!opened.window)
            return opened;
        if (canvas)
            SetCurrentCanvas(canvas);
        opened.node = FirstNodeOfPage(opened.window, mode);
        EXPECT_NE(opened.node, nullptr) << "the first node of the page of mode " << mode;
        if (!opened.node)
            return opened;
        if (image)
            opened.node->LoadImage(image, false);
        opened.window->Select();
        opened.window->UpdateWindow();
        return opened;
    }

    // Mode 2 with one image: the side-by-side items of the left half's
    // image menu say that two images are needed.
    static void SideBySideItem(OperatorReachRow& t, long item)
    {
        t.Add("A.JPG", { 200, 0, 0 });
        TPreviewImageWindow* window = t.OpenPreview();
        ASSERT_NE(window, nullptr);
        window->DoModeChange(2, false);
        TView* main = window->GetPreviewMainView(2);
        ASSERT_NE(main, nullptr);
        TView* left = main->FindSubView(kLeftContainerID)->FindSubView(kSideViewID);
        ASSERT_NE(left, nullptr);
        ASSERT_EQ(t.ChooseImageItem(left, short(item)), item);
        ASSERT_FALSE(t.Messages().empty());
        EXPECT_EQ(t.Messages().back(), "Need Two Images!!!");
    }

    // A school sitting not yet started that shows one customer at a time:
    // the File menu steps to the next customer and back, and finds one in
    // the student database window.
    static void CustomerStep(OperatorReachRow& t, long command)
    {
        getMyInputPrefs()->enableCustomerOrderMode = 1;
        getMyInputPrefs()->alwaysShowAllCustomers = 0;
        for (const char* info : { "A.info", "B.info" })
            filetest::Touch(t.fSitting + "/" + info);
        t.fHandler.SetCurrentStudent(CStr255_AC("A"));
        t.Add("A_1.jpg", { 200, 0, 0 });
        t.Add("B_1.jpg", { 0, 200, 0 });
        t.fHandler.SetCurrentFile(filetest::ItemSpec(t.fSitting, "A_1.jpg"));
        ASSERT_NE(t.OpenPreview(), nullptr);
        std::string why;
        if (command == cPreviousCustomer) {
            ASSERT_TRUE(vorltest::ChooseCommand(cNextCustomer, &why)) << why;
            ASSERT_EQ(t.fHandler.GetCurrentStudent().ToUtf8(), "B");
        }
        if (command == cFindCustomer) {
            // The customer found in the student database window.
            databasetest::StudentDatabase database;
            database.Start();
            database.Open(databasetest::Student("A", "Ann", "Lee", "Miles") + databasetest::Student("B", "Bo", "Kim", "Nolan"));
            SetModalResponder([&database](TWindow* window) {
                if (window != database.window.get())
                    return MakeOSType("canc");
                database.Type(1, "B");
                database.Press("find");
                return MakeOSType("ok  ");
            });
            const bool chosen = vorltest::ChooseCommand(command, &why);
            database.Finish();
            ASSERT_TRUE(chosen) << why;
        } else {
            ASSERT_TRUE(vorltest::ChooseCommand(command, &why)) << why;
        }
        EXPECT_EQ(t.fHandler.GetCurrentStudent().ToUtf8(), command == cPreviousCustomer ? "A" : "B");
    }

    // Mode 4 with the preference that loads image properties: the default
    // rotation goes into the file of the shown and marked first image.
    static void DefaultProperties(OperatorReachRow& t, long command)
    {
        getMyPreviewPrefs()->startupMode = 4;
        getMyInputPrefs()->autoLoadImageProperties = 1;
        TImageFileObject* first = t.Add("A.JPG", { 200, 0, 0 });
        t.Add("B.JPG", { 0, 200, 0 });
        first->MarkImage(true);
        TPreviewImageWindow* window = t.OpenPreview();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetMode(), 4);
        auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
        ASSERT_NE(preview, nullptr);
        preview->PreviewImage(first, false);
        getMyInputPrefs()->rotation = 2; // 90
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(command, &why)) << why;
        tImageProperties props {};
        ASSERT_TRUE(loadPropertiesFromFile(first->GetFile(), &props));
        EXPECT_EQ(props.rotation, 90.0f);
    }

    // With the database in use, the student database window is posed.
    static void ImportFileWindow(OperatorReachRow& t, long)
    {
        const tDatabasePrefs saved = *getMyDatabasePrefs();
        getMyDatabasePrefs()->useDatabase = 1;
        t.Add("A.JPG", { 200, 0, 0 });
        ASSERT_NE(t.OpenPreview(), nullptr);
        int posed = 0;
        SetModalResponder([&posed](TWindow* w) {
            posed += w->GetIdentifier() == MakeOSType("ipwd");
            return MakeOSType("canc");
        });
        std::string why;
        const bool chosen = vorltest::ChooseCommand(cImportFileWindow, &why);
        SetModalResponder(nullptr);
        // The window stays after its Cancel; the rows after this one open
        // a database window of their own.
        if (TWindow* window = FindWindowWithIdentifier(MakeOSType("ipwd")))
            window->Close();
        *getMyDatabasePrefs() = saved;
        ASSERT_TRUE(chosen) << why;
        EXPECT_EQ(posed, 1);
    }

    // Mode 5: the template chooser, from the menu (0) or its button (1),
    // opens the template strip.
    static void ChooseTemplate(OperatorReachRow& t, long button)
    {
        t.Add("A.JPG", { 200, 0, 0 });
        TPreviewImageWindow* window = t.OpenPreview();
        ASSERT_NE(window, nullptr);
        window->DoModeChange(5, true);
        ASSERT_EQ(FindWindowWithIdentifier(MakeOSType("cktw")), nullptr);
        std::string why;
        if (button)
            ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("chtm")), &why)) << why;
        else
            ASSERT_TRUE(vorltest::ChooseCommand(cChooseTemplateCommand, &why)) << why;
        t.fApp->RunPostedCommands();
        TWindow* templates = FindWindowWithIdentifier(MakeOSType("cktw"));
        ASSERT_NE(templates, nullptr);
        t.fExtras.push_back(templates);
    }

    // Mode 6 with a chroma-key template: the orders window opens with a cell
    // for each image of the sitting.
    static void ChromaKeyOrders(OperatorReachRow& t, long)
    {
        prevwintest::TemplateFoldersScope folders;
        droptest::WriteTemplate(folders.ck + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        t.Add("A.JPG", { 0, 200, 0 });
        t.Add("B.JPG", { 0, 0, 200 });
        TPreviewImageWindow* window = t.OpenPreview();
        ASSERT_NE(window, nullptr);
        window->DoModeChange(6, true);
        window->Select();
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(kNUpCKOrderCommand, &why)) << why;
        TWindow* orders = FindWindowWithIdentifier(kNUpOrderWindowID);
        ASSERT_NE(orders, nullptr);
        t.fExtras.push_back(orders);
        EXPECT_NE(orders->FindSubView(MakeOSType("pc02")), nullptr);
        EXPECT_EQ(orders->FindSubView(MakeOSType("pc03")), nullptr);
        window->Close();
        t.fApp->fPreviewWindow = nullptr;
    }

    // An edit field in front: Copy puts its selection on the clipboard,
    // Paste puts the clipboard's text into it.
    static void EditFieldCommand(OperatorReachRow& t, long command)
    {
        auto* window = new TWindow;
        window->SetFrame(CLongRect_AC(100, 100, 400, 200), false);
        window->SetNextHandler(gApplication);
        auto* field = new TEditText;
        field->SetFrame(CLongRect_AC(10, 10, 200, 30), false);
        window->AddSubView(field);
        window->Open();
        t.fExtras.push_back(window);
        field->SetText(CStr255_AC(command == cCopy ? "Smith" : ""), false);
        QApplication::clipboard()->setText("Lee");
        field->BecomeTarget();
        field->SelectAll(false);
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(command, &why)) << why;
        CStr255_AC text;
        field->GetText(text);
        if (command == cCopy)
            EXPECT_EQ(QApplication::clipboard()->text(), "Smith");
        else
            EXPECT_EQ(text.ToUtf8(), "Lee");
    }

    // Mode 1 with the first image shown, for the print toolbar's rows.
    static TPrintToolbarWindow* ToolbarOverTheFirstImage(OperatorReachRow& t)
    {
        t.Add("A.JPG", { 200, 0, 0 });
        t.Add("B.JPG", { 0, 200, 0 });
        TPreviewImageWindow* window = t.OpenPreview();
        if (!window)
            return nullptr;
        window->DoModeChange(1, true);
        if (auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID)))
            preview->PreviewImage(t.fHandler.GetFileList()->GetImage(1), false);
        window->Select();
        return t.Toolbar();
    }

    // The toolbar's queue button (0) and its print menu's item (8) add the
    // shown image to the print queue.
    static void AddToPrintQueue(OperatorReachRow& t, long item)
    {
        TPrintToolbarWindow* toolbar = ToolbarOverTheFirstImage(t);
        ASSERT_NE(toolbar, nullptr);
        const short before = gPrintQueueWindow ? gPrintQueueWindow->GetJobCount() : 0;
        std::string why;
        if (item)
            ASSERT_TRUE(vorltest::ChoosePopupItem(dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("pop4"))),
                                                  short(item), &why))
                << why;
        else
            ASSERT_TRUE(vorltest::ClickControl(toolbar->FindSubView(MakeOSType("addq")), &why)) << why;
        t.fApp->RunPostedCommands();
        ASSERT_NE(gPrintQueueWindow, nullptr);
        t.fExtras.push_back(gPrintQueueWindow);
        EXPECT_EQ(gPrintQueueWindow->GetJobCount(), before + 1);
    }

    // The toolbar's e-mail button poses the customer's e-mail entry over
    // the shown image.
    static void EmailEntry(OperatorReachRow& t, long)
    {
        const SInt16 savedLocation = getMyInternetUploadPrefs()->locationID;
        getMyInternetUploadPrefs()->locationID = 1;
        TPrintToolbarWindow* toolbar = ToolbarOverTheFirstImage(t);
        std::vector<std::string> posed;
        SetModalResponder([&posed](TWindow* w) {
            posed.push_back(OSTypeToText(OSType(w->GetIdentifier())));
            return MakeOSType("canc");
        });
        std::string why;
        const bool clicked = toolbar && vorltest::ClickControl(toolbar->FindSubView(MakeOSType("emai")), &why);
        t.fApp->RunPostedCommands();
        getMyInternetUploadPrefs()->locationID = savedLocation;
        ASSERT_TRUE(clicked) << why;
        EXPECT_EQ(posed, std::vector<std::string> { "emal" });
    }

    // With the database in use, the sort dialog's OK sorts the sitting's
    // images anew.
    static void SortByDatabaseField(OperatorReachRow& t, long)
    {
        const tDatabasePrefs saved = *getMyDatabasePrefs();
        getMyDatabasePrefs()->useDatabase = 1;
        t.Add("A.JPG", { 200, 0, 0 });
        t.Add("B.JPG", { 0, 200, 0 });
        struct Recorder : MDependable_AC {
            void DoUpdate(long code, MDependable_AC*, void*, CDependencySpace_AC*) override { codes.push_back(code); }
            std::vector<long> codes;
        } recorder;
        TImageFileList* list = t.fHandler.GetFileList();
        list->AddDependent(&recorder);
        SetModalResponder([](TWindow* dialog) -> IDType {
            std::string why;
            EXPECT_TRUE(vorltest::ClickControl(dialog->FindSubView(MakeOSType("ok  ")), &why)) << why;
            return MakeOSType("canc"); // unless the click ended the dialog
        });
        std::string why;
        const bool chosen = vorltest::ChooseCommand(kSortByDatabaseFieldCommand, &why);
        list->RemoveDependent(&recorder);
        *getMyDatabasePrefs() = saved;
        ASSERT_TRUE(chosen) << why;
        EXPECT_EQ(std::count(recorder.codes.begin(), recorder.codes.end(), long(kImageListResorted)), 1);
    }

    // The toolbar's canvas popup: another canvas chosen, then the first
    // one; the chooser's item and the current canvas follow each choice.
    static void CanvasChoice(OperatorReachRow& t, long item)
    {
        TPrintToolbarWindow* toolbar = ToolbarOverTheFirstImage(t);
        ASSERT_NE(toolbar, nullptr);
        auto* canvases = dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("size")));
        ASSERT_NE(canvases, nullptr);
        short other = 0;
        for (short k = 1; k <= canvases->GetNumberOfItems() && !other; ++k)
            if (k != item && canvases->IsItemEnabled(k))
                other = k;
        ASSERT_NE(other, 0) << "a second canvas to start from";
        std::string why;
        ASSERT_TRUE(vorltest::ChoosePopupItem(canvases, other, &why)) << why;
        t.fApp->RunPostedCommands();
        ASSERT_EQ(gCanvasSize, other);
        const short otherCanvas = getCurrentCanvasNumber();
        ASSERT_TRUE(vorltest::ChoosePopupItem(canvases, short(item), &why)) << why;
        t.fApp->RunPostedCommands();
        EXPECT_EQ(gCanvasSize, item);
        EXPECT_EQ(canvases->GetCurrentItem(), item);
        EXPECT_NE(getCurrentCanvasNumber(), otherCanvas);
    }

    // The student database window open on a school without students: the
    // sitting's database check asks for the sitting's database (alert
    // 1071) each time it is chosen.
    static void SittingDatabaseCheck(OperatorReachRow& t, long)
    {
        t.Add("A.JPG", { 200, 0, 0 });
        databasetest::StudentDatabase database;
        database.Start();
        database.Open("\r");
        getMyDatabasePrefs()->useDatabase = 1;
        ASSERT_NE(t.OpenPreview(), nullptr);
        auto asked = [&t] {
            const auto alerts = t.fAlerts.Alerts();
            return std::count_if(alerts.begin(), alerts.end(),
                                 [](const auto& alert) { return alert.alertID == kNoSittingDatabaseAlert; });
        };
        const auto before = asked();
        std::string why;
        const bool chosen = vorltest::ChooseCommand(cCheckSittingDatabase, &why);
        const auto after = asked();
        database.Finish();
        ASSERT_TRUE(chosen) << why;
        EXPECT_EQ(after, before + 1);
    }

    // A school sitting in customer order mode, one package stored and an
    // order file beside the second image: Mark Ordered Images marks that
    // image only.
    static void MarkOrderedImages(OperatorReachRow& t, long)
    {
        const tCustomerOrderPref savedOrders = *getMyCustomerOrderPrefs();
        tPackageIdStruct savedPackages;
        readPackageIDDefaults(&savedPackages);
        struct Restore {
            tCustomerOrderPref orders;
            tPackageIdStruct packages;
            ~Restore()
            {
                *getMyCustomerOrderPrefs() = orders;
                writePackageIDDefaults(&packages);
            }
        } restore { savedOrders, savedPackages };
        getMyCustomerOrderPrefs()->autoMarkOrderedImages = false;
        jobtest::StorePackage(1, {}, "Portrait");
        TImageFileObject* first = t.Add("A_1.jpg", { 200, 0, 0 });
        TImageFileObject* ordered = t.Add("B_1.jpg", { 0, 200, 0 });
        tStudentOrderStruct order[kStudentOrderSlots];
        for (short i = 0; i < kStudentOrderSlots; ++i)
            order[i] = { SInt16(i + 1), SInt16(i == 0 ? 2 : 0) };
        writeStudentOrderFile(filetest::ItemSpec(t.fSitting, "B_1.jpg"), order);
        getMyInputPrefs()->enableCustomerOrderMode = 1;
        ASSERT_NE(t.OpenPreview(), nullptr);
        t.fApp->RunPostedCommands();
        ASSERT_FALSE(ordered->IsImageMarked());
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(cMarkOrderedImages, &why)) << why;
        EXPECT_TRUE(ordered->IsImageMarked());
        EXPECT_FALSE(first->IsImageMarked());
    }

    // School work: the school order window chosen from the menu bar takes
    // the image on show, and Order Summary then poses that customer's order
    // summary.
    static void OrderSummary(OperatorReachRow& t, long)
    {
        t.Add("A_1.jpg", { 200, 0, 0 });
        getMyInputPrefs()->enableCustomerOrderMode = 1;
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0;
        ASSERT_NE(t.OpenPreview(), nullptr);
        t.fApp->RunPostedCommands();
        std::vector<IDType> posed;
        SetModalResponder([&posed](TWindow* w) {
            posed.push_back(w->GetIdentifier());
            return MakeOSType("canc");
        });
        std::string why;
        const bool school = vorltest::ChooseCommand(cSchoolWindow, &why);
        const bool summary = school && vorltest::ChooseCommand(cOrderSummaryWindow, &why);
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        ASSERT_TRUE(summary) << why;
        EXPECT_EQ(posed, (std::vector<IDType> { MakeOSType("osum") }));
        EXPECT_TRUE(t.Messages().empty());
    }

    // Mode 1 with the new colour adjustment: the shown image's colour
    // (saturation 1.5) goes into every image's file once the choice window
    // ('apnc') is confirmed.
    static void ColourForAllImages(OperatorReachRow& t, long)
    {
        getMyNewOneUpPrefs()->enableNewColorAdjust = 1;
        getMyInputPrefs()->autoLoadImageProperties = 1;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
        t.Add("A.JPG", { 200, 0, 0 });
        t.Add("B.JPG", { 0, 200, 0 });
        TImageFileObject* shown = t.Add("C.JPG", { 0, 0, 200 });
        auto saturation = [](TImageFileObject* image) {
            auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
            return loadColorAdjustFromFile(image->GetFile()->GetFileSpec(), colour.get()) ? colour->saturation : -1;
        };
        {
            auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
            SetDefaultForMyCocoaImageColorAdjust(colour.get());
            colour->saturation = 1.5f;
            saveColorAdjustToFile(shown->GetFile()->GetFileSpec(), colour.get());
        }
        TPreviewImageWindow* window = t.OpenPreview();
        ASSERT_NE(window, nullptr);
        window->DoModeChange(1, true);
        auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
        ASSERT_NE(preview, nullptr);
        preview->PreviewImage(shown, false);
        window->Select();
        std::vector<std::string> posed;
        SetModalResponder([&posed](TWindow* w) {
            posed.push_back(OSTypeToText(OSType(w->GetIdentifier())));
            for (IDType box : { MakeOSType("set1"), MakeOSType("set2"), MakeOSType("junk"), MakeOSType("excl") })
                SetPanelCheckBox(w, box, false);
            return MakeOSType("ok  ");
        });
        std::string why;
        const bool chosen = vorltest::ChooseCommand(cApplyColorToAllImages, &why);
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        ASSERT_TRUE(chosen) << why;
        EXPECT_EQ(posed, std::vector<std::string> { "apnc" });
        for (long k = 1; k <= 3; ++k)
            EXPECT_EQ(saturation(t.fHandler.GetFileList()->GetImage(short(k))), 1.5f) << k;
    }

    // Mode 5 on a chroma-key page of one picture node showing the first
    // image: the window's previews (`what` 'quic', 'qck2') pose a
    // full-screen window, Edit shows the node's tool window, Apply Settings
    // to All Images gives the node's key to the images, Save Marked as Keyed
    // asks for the folder of the marked image, and the mask commands write
    // the node's mask.
    static void KeyPageControl(OperatorReachRow& t, long what)
    {
        prevwintest::TemplateFoldersScope folders;
        const bool mask = what == cSaveMaskOnly || what == cSaveImageWithMask || what == cSaveKeyedImageWithMask;
        if (mask) // the node keys its picture over the page
            prevwintest::WriteKeyTemplate(folders.ck + "/Card", 1);
        else
            droptest::WriteTemplate(folders.ck + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        if (what == cApplySettingsToAllImages) {
            getMyInputPrefs()->autoLoadImageProperties = 1;
            getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
        }
        TImageFileObject* first = t.Add("A.JPG", { 200, 0, 0 });
        TImageFileObject* second = t.Add("B.JPG", { 0, 0, 200 });
        const auto [window, node] = t.OpenOnNode(5, first);
        ASSERT_NE(node, nullptr);

        std::string why;
        if (what == cApplySettingsToAllImages) {
            // The node stores its key, and the choice window (confirmed)
            // gives it to the images: the other image, without records of
            // its own, takes the node's whole record.
            for (short id : { kImagePropertiesResID, kCocoaColorAdjustResID, kCKImagePropertiesResID })
                removeObjectResource(second->GetFile()->GetFileSpec(), id);
            std::vector<std::string> posed;
            SetModalResponder([&posed](TWindow* w) {
                posed.push_back(OSTypeToText(OSType(w->GetIdentifier())));
                for (IDType box : { MakeOSType("set1"), MakeOSType("set2"), MakeOSType("junk"), MakeOSType("excl") })
                    SetPanelCheckBox(w, box, false);
                return MakeOSType("ok  ");
            });
            const bool chosen = vorltest::ChooseCommand(what, &why);
            SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
            ASSERT_TRUE(chosen) << why;
            EXPECT_EQ(posed, std::vector<std::string> { "apck" });
            auto own = std::make_unique<tCKImageProperties>();
            auto copied = std::make_unique<tCKImageProperties>();
            ASSERT_TRUE(loadCKPropertiesFromFile(first->GetFile()->GetFileSpec(), own.get()));
            ASSERT_TRUE(loadCKPropertiesFromFile(second->GetFile()->GetFileSpec(), copied.get()));
            EXPECT_EQ(std::memcmp(own.get(), copied.get(), sizeof *own), 0);
            return;
        }
        if (what == cSaveMarkedAsKeyed) {
            // The marked image goes through the page into the folder the
            // operator is asked for.
            first->MarkImage(true);
            window->Select();
            vorltest::FileDialogResponder files;
            files.AnswerCancel();
            ASSERT_TRUE(vorltest::ChooseCommand(what, &why)) << why;
            EXPECT_EQ(files.Records().size(), 1u);
            return;
        }
        if (mask) {
            // The node's mask (with its image, keyed or not) is written
            // where the operator saves it.
            ASSERT_NE(node->GetChromaKeyMgr(), nullptr);
            node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
            node->SetResizeMode(1);
            node->LoadImage(first, false);
            window->UpdateWindow();
            const short savedType = getCurrentSaveAsType();
            setCurrentSaveAsType(8);
            const std::string out = filetest::MakeFolders(filetest::Scratch("reach-masks"));
            vorltest::FileDialogResponder files;
            files.AnswerSave(0, out);
            const bool chosen = vorltest::ChooseCommand(what, &why);
            setCurrentSaveAsType(savedType);
            ASSERT_TRUE(chosen) << why;
            ASSERT_EQ(files.Records().size(), 1u);
            const std::string name = files.Records()[0].startName.toStdString();
            EXPECT_TRUE(std::filesystem::exists(out + "/" + name)) << name;
            return;
        }
        std::vector<std::string> posed;
        SetModalResponder([&posed](TWindow* w) {
            posed.push_back(OSTypeToText(OSType(w->GetIdentifier())));
            return MakeOSType("kill");
        });
        const std::vector<TWindow*> before = ShownWindows();
        const bool clicked = vorltest::ClickControl(window->FindSubView(IDType(what)), &why);
        t.fApp->RunPostedCommands();
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        ASSERT_TRUE(clicked) << why;
        if (what == long(MakeOSType("edit"))) {
            EXPECT_GT(ShownWindows().size(), before.size()) << "the node's tool window";
            for (TWindow* shown : ShownWindows())
                if (std::find(before.begin(), before.end(), shown) == before.end())
                    t.fExtras.push_back(shown);
        } else {
            EXPECT_EQ(posed.size(), 1u) << "the page shown full screen";
        }
    }

    // Mode 6 on a chroma-key page of one picture node showing the first
    // image: the operator's Control-click on the node opens its image menu,
    // whose chroma-key zooms (items 23 and 24) show the keyed page.
    static void ChromaKeyZoomItem(OperatorReachRow& t, long item)
    {
        prevwintest::TemplateFoldersScope folders;
        for (const std::string& folder : { folders.ck, folders.templates })
            droptest::WriteTemplate(folder + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        getMyNewOneUpPrefs()->templateFileForPreview = TemplatePascalStr<32>("Card");
        getMyNewOneUpPrefs()->dpiForCKPreview = 72;
        TImageFileObject* first = t.Add("A.JPG", { 200, 0, 0 });
        const auto [window, node] = t.OpenOnNode(6, first);
        ASSERT_NE(node, nullptr);

        std::vector<std::string> posed;
        SetModalResponder([&posed](TWindow* w) {
            posed.push_back(w->GetTitle().ToUtf8());
            return MakeOSType("kill");
        });
        const std::vector<TWindow*> before = ShownWindows();
        const short taken = vorltest::ControlClickItem(node, short(item));
        t.fApp->RunPostedCommands();
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        for (TWindow* shown : ShownWindows()) // the node's tool window
            if (std::find(before.begin(), before.end(), shown) == before.end())
                t.fExtras.push_back(shown);
        ASSERT_EQ(taken, item) << "the node's image menu, its item enabled";
        EXPECT_EQ(posed.size(), 1u) << "the keyed page shown" << testing::PrintToString(t.Messages());
    }

    // Mode 3 on a page of one picture node: the operator's click on the node
    // shows the box tools; on their colour panel Save writes the sliders to
    // the file the operator names, and Load sets them from it again.
    static void ColourSettingFile(OperatorReachRow& t, long what)
    {
        prevwintest::TemplateFoldersScope folders;
        droptest::WriteTemplate(folders.templates + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
        CardCanvasScope card(folders.templates);
        struct Restore {
            ~Restore() { ResetColorCorrectionValues(); }
        } restore;
        ResetColorCorrectionValues();
        t.Add("A.JPG", { 200, 0, 0 });
        TDropPreviewImage* node = t.OpenOnNode(3, nullptr, &card.canvas).node;
        ASSERT_NE(node, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ClickView(node, CLongPoint_AC(node->GetSize().h / 2, node->GetSize().v / 2), &why)) << why;
        t.fApp->RunPostedCommands();
        TWindow* tools = FindWindowWithIdentifier(kDragAndDropToolWindowID);
        ASSERT_NE(tools, nullptr);
        t.fExtras.push_back(tools);
        ASSERT_TRUE(tools->IsShown());
        ASSERT_TRUE(vorltest::ChoosePopupItem(dynamic_cast<TPopup*>(tools->FindSubView(kToolPanelPopupID)), 5, &why))
            << why;
        TView* colours = tools->FindSubView(MakeOSType("civw"));
        auto* native = colours ? dynamic_cast<TNativeControl*>(colours->FindSubView(kCISaturationSliderID)) : nullptr;
        auto* saturation = native ? qobject_cast<QAbstractSlider*>(native->GetWidget()) : nullptr;
        ASSERT_NE(saturation, nullptr);
        saturation->setValue(140);

        const std::string folder = filetest::MakeFolders(filetest::Scratch("reach-colours"));
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerSave(0, folder, "Warm");
        ASSERT_TRUE(vorltest::ClickControl(tools->FindSubView(MakeOSType("save")), &why)) << why;
        std::ifstream in(folder + "/Warm", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(bytes.size(), std::size_t(kColorSettingFileSize)) << "the sliders written";
        EXPECT_EQ(std::uint8_t(bytes[6]) | std::uint8_t(bytes[7]) << 8, 140) << "the saturation, fourth of the values";
        if (what == long(MakeOSType("save")))
            return;

        saturation->setValue(100);
        ASSERT_DOUBLE_EQ(mySaturation, 1.0);
        dialogs.AnswerPath(folder + "/Warm");
        ASSERT_TRUE(vorltest::ClickControl(tools->FindSubView(MakeOSType("load")), &why)) << why;
        EXPECT_DOUBLE_EQ(mySaturation, 1.4);
        EXPECT_EQ(saturation->value(), 140);
    }

    // The student database window's file tab on an import file of three
    // records ("3000", "1700", "2000"), shown in the order of their IDs:
    // Next and Previous step through them, Load merges them into the
    // school's ten students.
    static void ImportFileButton(OperatorReachRow&, long what)
    {
        databasetest::StudentDatabase database;
        database.Start();
        database.Open();
        struct Finish {
            databasetest::StudentDatabase& database;
            ~Finish() { database.Finish(); }
        } finish { database };
        std::string text;
        // A list whose first line names its columns, for the box that says so.
        const bool named = what == long(MakeOSType("hedr"));
        if (named)
            text += databasetest::Line({ "Student ID", "First Name", "Last Name", "Grade" });
        for (const char* id : { named ? "4000" : "Unique ID List", "3000", "1700", "2000" })
            text += databasetest::Line({ id, std::string(id) + ".2", std::string(id) + ".3", std::string(id) + ".4" });
        database.WriteSchool("import.txt", text);
        TImportFileWindow* window = database.window.get();
        window->Show(true, false);
        window->GetTabView()->SwitchTo(5);
        auto click = [&database](IDType id) {
            std::string why;
            EXPECT_TRUE(vorltest::ClickControl(database.InPanel(id), &why)) << OSTypeToText(OSType(id)) << ": " << why;
        };
        vorltest::FileDialogResponder files;
        files.AnswerPath(database.DbPath("import.txt"));
        click(MakeOSType("open"));
        auto* list = dynamic_cast<TImportListView*>(window->FindSubView(MakeOSType("impt")));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCellText({ 1, 1 }).Bytes(), "1700");
        if (named) {
            EXPECT_TRUE(GetPanelSwitch(window, MakeOSType("hedr"), 0));
            click(MakeOSType("hedr"));
            EXPECT_FALSE(GetPanelSwitch(window, MakeOSType("hedr"), 0));
            return;
        }
        if (what == long(MakeOSType("load"))) {
            click(MakeOSType("load"));
            ASSERT_NE(window->GetDataList(), nullptr);
            EXPECT_EQ(window->GetDataList()->GetSize(), 13);
            EXPECT_EQ(list->GetNumberOfRows(), 0);
            return;
        }
        click(MakeOSType("recf"));
        click(MakeOSType("recf"));
        if (what == long(MakeOSType("recb")))
            click(MakeOSType("recb"));
        EXPECT_EQ(list->GetCellText({ 1, 1 }).Bytes(), what == long(MakeOSType("recb")) ? "2000" : "3000");
    }

    // Mode 4 with the property records on, the shown image's colour
    // (saturation 1.5) and the marked one's own zoom in their files: from
    // the edit tools the window's Edit opens, Apply to Marked gives the marked image the colour,
    // Apply to All gives it every image, and Apply Size (its choice window
    // confirmed) gives the marked image the shown one's framing.
    static void ApplySettingsButton(OperatorReachRow& t, long what)
    {
        getMyNewOneUpPrefs()->enableNewColorAdjust = 1;
        getMyInputPrefs()->autoLoadImageProperties = 1;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
        TImageFileObject* other = t.Add("A.JPG", { 200, 0, 0 });
        TImageFileObject* marked = t.Add("B.JPG", { 0, 200, 0 });
        TImageFileObject* shown = t.Add("C.JPG", { 0, 0, 200 });
        auto fileOf = [](TImageFileObject* image) { return FSSpec(image->GetFile()->GetFileSpec()); };
        auto saturation = [&fileOf](TImageFileObject* image) {
            auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
            return loadColorAdjustFromFile(fileOf(image), colour.get()) ? colour->saturation : -1;
        };
        {
            auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
            SetDefaultForMyCocoaImageColorAdjust(colour.get());
            colour->saturation = 1.5f;
            saveColorAdjustToFile(fileOf(shown), colour.get());
            tImageProperties own {};
            own.croppingMode = 1;
            own.hRatio = own.vRatio = 1;
            own.cropWhere = 1;
            own.zoom = 12;
            savePropertiesToFile(fileOf(marked), &own);
        }
        marked->MarkImage(true);
        getMyPreviewPrefs()->startupMode = 4;
        TPreviewImageWindow* window = t.OpenPreview();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetMode(), 4);
        auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
        ASSERT_NE(preview, nullptr);
        preview->PreviewImage(shown, false);
        window->Select();
        const std::vector<TWindow*> before = ShownWindows();
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("edit")), &why)) << why;
        t.fApp->RunPostedCommands();
        for (TWindow* opened : ShownWindows())
            if (std::find(before.begin(), before.end(), opened) == before.end())
                t.fExtras.push_back(opened);
        TWindow* tools = FindWindowWithIdentifier(MakeOSType("ckto"));
        ASSERT_NE(tools, nullptr);
        std::vector<std::string> posed;
        SetModalResponder([&posed](TWindow* w) {
            posed.push_back(OSTypeToText(OSType(w->GetIdentifier())));
            for (IDType box : { MakeOSType("set1"), MakeOSType("set2"), MakeOSType("junk"), MakeOSType("excl") })
                SetPanelCheckBox(w, box, false);
            return MakeOSType("ok  ");
        });
        const bool clicked = vorltest::ClickControl(tools->FindSubView(IDType(what)), &why);
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        ASSERT_TRUE(clicked) << why;
        if (what == long(MakeOSType("apsz"))) {
            EXPECT_EQ(posed, std::vector<std::string> { "apzs" });
            tImageProperties got {};
            ASSERT_TRUE(loadPropertiesFromFile(fileOf(marked), &got));
            EXPECT_EQ(got.zoom, 0) << "the shown image's framing";
            return;
        }
        EXPECT_EQ(saturation(marked), 1.5f);
        EXPECT_EQ(saturation(other), what == long(MakeOSType("apac")) ? 1.5f : -1.0f);
    }

    // Mode 4 with a graphics folder whose "Frames" hold one picture: the
    // window's Graphic opens the graphics window on that category.
    static void GraphicWindow(OperatorReachRow& t, long)
    {
        const auto savedCategory = *getMySelectOverlayfolderPrefs();
        struct RestoreCategory {
            tSelectOverlayfolderPrefStruct category;
            ~RestoreCategory() { *getMySelectOverlayfolderPrefs() = category; }
        } restore { savedCategory };
        const GraphicsFolderScope frames("reach-one-up-graphics", "Frames", "Gold", 60, 60, qRgba(255, 0, 255, 255));
        ASSERT_TRUE(frames.written);
        unsigned char* category = getMySelectOverlayfolderPrefs()->name;
        category[0] = 6;
        std::memcpy(category + 1, "Frames", 6);
        getMyPreviewPrefs()->startupMode = 4;
        TImageFileObject* image = t.Add("A.JPG", { 40, 160, 40 });
        TPreviewImageWindow* window = t.OpenPreview();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetMode(), 4);
        auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
        ASSERT_NE(preview, nullptr);
        preview->PreviewImage(image, false);
        window->Select();
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("addg")), &why)) << why;
        t.fApp->RunPostedCommands();
        TWindow* graphics = FindWindowWithIdentifier(MakeOSType("ouol"));
        ASSERT_NE(graphics, nullptr);
        t.fExtras.push_back(graphics);
        EXPECT_TRUE(graphics->IsShown());
    }

    // The package window on three stored packages, the second row clicked:
    // Insert puts the package edited before it, Edit overwrites it, Delete
    // removes it once its question is answered with its second button, and
    // the editor's Delete removes the item clicked in its grid.
    static void PackageWindowButton(OperatorReachRow& t, long what)
    {
        tPackageIdStruct savedPackages;
        readPackageIDDefaults(&savedPackages);
        struct Restore {
            tPackageIdStruct packages;
            ~Restore() { writePackageIDDefaults(&packages); }
        } restore { savedPackages };
        for (short n = 1; n <= 3; ++n)
            jobtest::StorePackage(n, { { 9, 1, 1, {} } }, "Package " + std::to_string(n));
        const bool deleteItem = what == long(MakeOSType("deli"));
        if (deleteItem) // the second package of two items, edited
            jobtest::StorePackage(2, { { 9, 1, 1, {} }, { 9, 2, 2, {} } }, "Package 2");
        auto* window = dynamic_cast<TPackageWindow*>(NewTemplateWindow(1380, nullptr));
        ASSERT_NE(window, nullptr);
        t.fExtras.push_back(window);
        window->Open();
        window->Select();
        auto* list = dynamic_cast<TPackageListView*>(window->FindSubView(MakeOSType("pack")));
        ASSERT_NE(list, nullptr);
        const CLongRect_AC cell = list->GetCellRect(GridCell { 2, 1 });
        std::string why;
        ASSERT_TRUE(vorltest::ClickView(list, CLongPoint_AC((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), &why))
            << why;
        if (deleteItem) {
            // The editor's Delete removes the item clicked in its grid.
            SetModalResponder([](TWindow* editor) -> IDType {
                auto* grid = dynamic_cast<TPackageItemGridView*>(editor->FindSubView(MakeOSType("pack")));
                EXPECT_NE(grid, nullptr);
                if (!grid)
                    return MakeOSType("canc");
                const CLongRect_AC item = grid->GetCellRect(GridCell { 2, 1 });
                std::string clickWhy;
                EXPECT_TRUE(vorltest::ClickView(grid, CLongPoint_AC(item.left + 4, item.top + 4), &clickWhy)) << clickWhy;
                EXPECT_TRUE(vorltest::ClickControl(editor->FindSubView(MakeOSType("deli")), &clickWhy)) << clickWhy;
                return MakeOSType("ok  ");
            });
            const bool edited = vorltest::ClickControl(window->FindSubView(MakeOSType("cpde")), &why);
            SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
            ASSERT_TRUE(edited) << why;
            tPrintPackage stored {};
            ASSERT_TRUE(GetPackage(2, &stored));
            ASSERT_EQ(stored.numOfItems, 1);
            EXPECT_EQ(stored.items[0].canvasNumber, 1) << "the first item stays";
            return;
        }
        SetModalResponder([](TWindow* posed) -> IDType {
            if (auto* name = dynamic_cast<TEditText*>(posed->FindSubView(MakeOSType("name"))))
                name->SetText(CStr255_AC("Edited"), false);
            return MakeOSType("ok  ");
        });
        t.fAlerts.QueueAnswer(2);
        const bool clicked = vorltest::ClickControl(window->FindSubView(IDType(what)), &why);
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        ASSERT_TRUE(clicked) << why;
        std::vector<std::string> names;
        for (short n = 1; n <= GetNumberOfPackages(); ++n)
            names.push_back(GetMyPackageName(n).ToUtf8());
        const std::vector<std::string> expected = what == long(MakeOSType("cpsi"))
            ? std::vector<std::string> { "Package 1", "Edited", "Package 2", "Package 3" }
            : what == long(MakeOSType("cpde")) ? std::vector<std::string> { "Package 1", "Edited", "Package 3" }
                                                : std::vector<std::string> { "Package 1", "Package 3" };
        EXPECT_EQ(names, expected);
    }

    // A school sitting showing customer A, the student database window
    // open: the print toolbar's texts menu (menu 1714) item 4 poses the
    // database window on the customer's record.
    static void CustomerRecordItem(OperatorReachRow& t, long item)
    {
        getMyInputPrefs()->enableCustomerOrderMode = 1;
        getMyInputPrefs()->alwaysShowAllCustomers = 0;
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 1; // the school window would lie over the toolbar
        filetest::Touch(t.fSitting + "/A.info");
        t.fHandler.SetCurrentStudent(CStr255_AC("A"));
        t.Add("A_1.jpg", { 200, 0, 0 });
        t.fHandler.SetCurrentFile(filetest::ItemSpec(t.fSitting, "A_1.jpg"));
        ASSERT_NE(t.OpenPreview(), nullptr);
        TPrintToolbarWindow* toolbar = t.Toolbar();
        ASSERT_NE(toolbar, nullptr);
        auto* texts = dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("pop7")));
        ASSERT_NE(texts, nullptr);
        databasetest::StudentDatabase database;
        database.Start();
        database.Open(databasetest::Student("A", "Ann", "Lee", "Miles") + databasetest::Student("B", "Bo", "Kim", "Nolan"));
        int posed = 0;
        SetModalResponder([&database, &posed](TWindow* window) {
            posed += window == database.window.get();
            return MakeOSType("ok  ");
        });
        t.fApp->fPreviewWindow->Select();
        SetupTheMenus();
        std::string why;
        const bool chosen = vorltest::ChoosePopupItem(texts, short(item), &why);
        t.fApp->RunPostedCommands();
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        database.Finish();
        ASSERT_TRUE(chosen) << why;
        EXPECT_EQ(posed, 1);
    }

    // The layout editor on a card of a background and a graphic (60 x 30
    // pixels, placed at 100 x 50 points): the operator clicks one of them
    // and chooses the command from the menu bar; the card changed (by an
    // arrow key) for Save, cleared first for Undo.
    // Mode 3 on a page of one picture node whose canvas fills its pages in
    // the order of the images, the page opened empty: the page commands of
    // the window's bar. Default Images fills it with the first image (again
    // after Reset emptied it), Next Page then shows the second, Previous
    // Page the first again.
    static void PageCommand(OperatorReachRow& t, long item)
    {
        prevwintest::TemplateFoldersScope folders;
        droptest::WriteTemplate(folders.templates + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
        CardCanvasScope card(folders.templates);
        card.canvas.templateInfo.repeatFiles = 0;
        // Not a production station, which steps the node to the next image
        // nobody has processed as the window opens.
        getMyAdvanced2Prefs()->advanceToNextUnprocessed = 0;
        t.Add("A.JPG", { 200, 0, 0 });
        t.Add("B.JPG", { 0, 200, 0 });
        const PageNode opened = t.OpenOnNode(3, nullptr, &card.canvas);
        ASSERT_NE(opened.node, nullptr);
        TPreviewImageWindow* window = opened.window;
        TDropPreviewImage* node = opened.node;
        t.fApp->RunPostedCommands(); // what the window posts as it opens
        // The file of the image the node shows (the list may be read again).
        auto shown = [node] {
            TImageFileObject* image = node->GetImage();
            return image && image->GetFile() ? Utf8(CStr255_AC(image->GetFile()->GetFileSpec().name)) : std::string();
        };
        ASSERT_EQ(shown(), "");
        auto* commands = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("rset")));
        ASSERT_NE(commands, nullptr);
        std::string why;
        auto choose = [&](short command) {
            const bool chosen = vorltest::ChoosePopupItem(commands, command, &why);
            t.fApp->RunPostedCommands();
            return chosen;
        };
        ASSERT_TRUE(choose(4)) << why;
        ASSERT_EQ(shown(), "A.JPG") << "the first page";
        if (item == 4) {
            t.fAlerts.QueueAnswer(1); // the page is emptied
            ASSERT_TRUE(choose(3)) << why;
            ASSERT_EQ(shown(), "") << "Reset empties the page";
            ASSERT_TRUE(choose(4)) << why;
            EXPECT_EQ(shown(), "A.JPG");
            return;
        }
        ASSERT_TRUE(choose(6)) << why;
        ASSERT_EQ(shown(), "B.JPG") << "the next page";
        if (item == 5) {
            ASSERT_TRUE(choose(5)) << why;
            EXPECT_EQ(shown(), "A.JPG") << "the previous page";
        }
    }

    // Mode 3 on a page whose one picture node keys a green screen: the
    // operator's click on the node shows the box tools; with their keying
    // panel, Zoomed Key opens the zoomed key window. A click on its
    // composite ('comp') at the green backing changes the key, and OK
    // hands it to the node.
    static void ZoomedKeyComposite(OperatorReachRow& t, long)
    {
        prevwintest::TemplateFoldersScope folders;
        // The backdrop the node keys its picture over: a blue graphic
        // beneath it.
        const GraphicsFolderScope graphics("reach-backdrops", "BACKDROPS", "Blue.png", 90, 90, qRgba(0, 0, 255, 255));
        ASSERT_TRUE(graphics.written);
        const std::string& backdrops = graphics.folder;
        TFileOverlayObject* backing = TFileOverlayObject::New(droptest::InchBox(0, 0, 3, 3));
        backing->fGraphicFile = filetest::ItemSpec(backdrops, "Blue.png");
        backing->fCategory = TemplatePascalStr<32>("BACKDROPS");
        TImageObject* keyed = droptest::Image(0.5, 0.5, 2, 2);
        keyed->fDoComposite = true;
        droptest::WriteTemplate(folders.templates + "/Card", { backing, keyed }, 3, 3);
        CardCanvasScope card(folders.templates);
        TImageFileObject* image
            = previewtest::AddToSitting(t.fHandler, t.fSitting, "A.JPG", prevwintest::GreenScreenWithRedSquare());
        const auto [window, node] = t.OpenOnNode(3, image, &card.canvas);
        ASSERT_NE(node, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ClickView(node, CLongPoint_AC(node->GetSize().h / 2, node->GetSize().v / 2), &why)) << why;
        t.fApp->RunPostedCommands();
        TWindow* tools = FindWindowWithIdentifier(kDragAndDropToolWindowID);
        ASSERT_NE(tools, nullptr);
        t.fExtras.push_back(tools);
        ASSERT_TRUE(vorltest::ChoosePopupItem(dynamic_cast<TPopup*>(tools->FindSubView(kToolPanelPopupID)), 7, &why))
            << why;
        ASSERT_TRUE(vorltest::ClickControl(tools->FindSubView(MakeOSType("zmzm")), &why)) << why;
        t.fApp->RunPostedCommands();
        TWindow* zoomed = FindWindowWithIdentifier(MakeOSType("ckzm"));
        ASSERT_NE(zoomed, nullptr) << "the zoomed key window" << testing::PrintToString(t.Messages());
        t.fExtras.push_back(zoomed);
        auto* keying = dynamic_cast<TChromaKeyView*>(zoomed->FindSubView(MakeOSType("tool")));
        ASSERT_NE(keying, nullptr);
        ASSERT_NE(keying->GetForeground(), nullptr);
        const fixcoef before = *keying->GetKeyManager()->GetParameters();

        // The backing near the picture's corner, in the composite's own
        // coordinates.
        TView* comp = zoomed->FindSubView(MakeOSType("comp"));
        ASSERT_NE(comp, nullptr);
        Rect bounds {};
        GetPortBounds(keying->GetForeground(), &bounds);
        CLongPoint_AC where((bounds.right - bounds.left) / 10, (bounds.bottom - bounds.top) / 10);
        comp->LocalToWindow(where);
        vorltest::ClickInWindow(zoomed, where);
        t.fApp->RunPostedCommands();
        const fixcoef edited = *keying->GetKeyManager()->GetParameters();
        ASSERT_NE(std::memcmp(&edited, &before, sizeof edited), 0) << "the click keys the backing";

        t.fAlerts.QueueAnswer(1); // no default key
        ASSERT_TRUE(vorltest::ClickControl(zoomed->FindSubView(MakeOSType("oka1")), &why)) << why;
        t.fApp->RunPostedCommands();
        EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("ckzm")), nullptr);
        ASSERT_NE(node->GetChromaKeyMgr(), nullptr);
        EXPECT_EQ(std::memcmp(node->GetChromaKeyMgr()->GetParameters(), &edited, sizeof edited), 0)
            << "the node keys with the key edited";
    }

    // A started school sitting that collects several tickets for one
    // customer: the order-entry window's new customer poses the ticket
    // window. Two tickets are typed and added; with 'rmve' the second is
    // selected and removed again. OK asks the group-code service (a local
    // server here) for the code that becomes the customer.
    static void TicketWindowButton(OperatorReachRow& t, long what)
    {
        const bool remove = what == long(MakeOSType("rmve"));
        vorltest::LocalHttpServer server;
        server.Answer("/main/create",
                      vorltest::HttpAnswer { 200, { { "Content-Type", "text/xml" } },
                                             QByteArray("<response><groupcodes><code>AB12CD</code></groupcodes></response>"),
                                             0, false });
        const char savedV3 = doV3;
        const bool savedPolling = getCheckForNewFiles();
        struct Restore {
            char v3;
            bool polling;
            StationHandler& handler;
            ~Restore()
            {
                doV3 = v3;
                setCheckForNewFiles(polling);
                handler.SetStartSitting(false);
                gNewCustomerOrderMultipleScanMode = false;
                myIDS.clear();
            }
        } restore { savedV3, savedPolling, t.fHandler };
        doV3 = 0;
        getMyAdvanced2Prefs()->ipAddress = CStr255_AC::FromUtf8(server.BaseURL().mid(7).toStdString());
        getMyAdvanced2Prefs()->newCustomerOrderMultipleScanMode = 1;
        getMyInputPrefs()->enableCustomerOrderMode = 1;
        getMyInputPrefs()->alwaysShowAllCustomers = 0;
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 1;
        filetest::Touch(t.fSitting + "/S12.info");
        t.fHandler.SetCurrentStudent(CStr255_AC("S12"));
        t.Add("S12_1.jpg", { 200, 0, 0 });
        t.fHandler.SetCurrentFile(filetest::ItemSpec(t.fSitting, "S12_1.jpg"));
        t.fHandler.SetStartSitting(true);
        ASSERT_NE(t.OpenPreview(), nullptr);
        auto* entry = dynamic_cast<T_NUP_POSViewWindow*>(NewTemplateWindow(2206, nullptr));
        ASSERT_NE(entry, nullptr);
        t.fExtras.push_back(entry);
        entry->Open();
        entry->Select();

        int poses = 0;
        std::vector<QString> afterRemove;
        std::vector<std::string> failures;
        SetModalResponder([&](TWindow* dialog) {
            if (dialog->GetIdentifier() != MakeOSType("tick") || poses++ > 0)
                return MakeOSType("canc"); // the package quantities asked next
            auto click = [&](IDType id) {
                std::string why;
                if (!vorltest::ClickControl(dialog->FindSubView(id), &why))
                    failures.push_back(OSTypeToText(OSType(id)) + ": " + why);
            };
            auto* field = dynamic_cast<TNativeControl*>(dialog->FindSubView(MakeOSType("barc")));
            auto* edit = field ? qobject_cast<QLineEdit*>(field->GetWidget()) : nullptr;
            if (!edit) {
                failures.push_back("no ticket field");
                return MakeOSType("canc");
            }
            for (const char* ticket : { "101", "999" }) {
                edit->selectAll();
                edit->insert(QString::fromLatin1(ticket));
                click(MakeOSType("addt"));
            }
            if (remove) {
                auto* list = dynamic_cast<TGridView*>(dialog->FindSubView(MakeOSType("list")));
                if (!list) {
                    failures.push_back("no ticket list");
                    return MakeOSType("canc");
                }
                const CLongRect_AC cell = list->GetCellRect(GridCell { 2, 1 });
                CLongPoint_AC where((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
                list->LocalToWindow(where);
                vorltest::ClickInWindow(dialog, where);
                click(MakeOSType("rmve"));
                afterRemove = myIDS;
            }
            click(MakeOSType("ok  "));
            return MakeOSType("canc"); // the answer unless the click ended the dialog
        });
        std::string why;
        const bool clicked = vorltest::ClickControl(entry->FindSubView(MakeOSType("newc")), &why);
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        ASSERT_TRUE(clicked) << why;
        EXPECT_EQ(failures, std::vector<std::string> {});
        EXPECT_EQ(poses, 1);
        std::vector<std::string> asked; // the customer's name is also shown to the server ("/about")
        for (const vorltest::HttpRecord& request : server.Requests())
            if (request.path == "/main/create")
                asked.push_back(request.target.toStdString());
        if (remove) {
            EXPECT_EQ(afterRemove, std::vector<QString> { "101" });
            EXPECT_EQ(asked, std::vector<std::string> { "/main/create?ids=101," }) << "the removed ticket is not asked for";
        } else {
            EXPECT_EQ(asked, std::vector<std::string> { "/main/create?ids=101,999," });
        }
        EXPECT_EQ(t.fHandler.GetCurrentStudent().ToUtf8(), "AB12CD");
    }

    // Mode 5 on a chroma-key page: the toolbar's edit menu item 5 gives the
    // preview window's place to the editor on the page's chroma-key
    // template; the editor closed, the preview window is back.
    static void ChromaKeyTemplateEditItem(OperatorReachRow& t, long item)
    {
        prevwintest::TemplateFoldersScope folders;
        droptest::WriteTemplate(folders.ck + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        t.Add("A.JPG", { 200, 0, 0 });
        const PageNode opened = t.OpenOnNode(5);
        ASSERT_NE(opened.node, nullptr);
        TPreviewImageWindow* window = opened.window;
        auto* edit = t.Toolbar() ? dynamic_cast<TPopup*>(t.Toolbar()->FindSubView(MakeOSType("pop6"))) : nullptr;
        ASSERT_NE(edit, nullptr);
        std::string why;
        const bool chosen = vorltest::ChoosePopupItem(edit, short(item), &why);
        std::vector<TDesignWindow*> editors;
        for (TWindow* open : GetWindowList())
            if (auto* design = dynamic_cast<TDesignWindow*>(open))
                editors.push_back(design);
        const bool previewShown = window->IsShown();
        const std::string title = editors.empty() ? std::string() : editors[0]->GetTitle().ToUtf8();
        for (TDesignWindow* design : editors) {
            design->GetLayoutView()->SetChanged(false);
            design->Close();
        }
        ASSERT_TRUE(chosen) << why;
        ASSERT_EQ(editors.size(), 1u) << testing::PrintToString(t.Messages());
        EXPECT_EQ(title, "CK Template Definition: Card [100%]");
        EXPECT_FALSE(previewShown) << "the editor in the preview window's place";
        EXPECT_TRUE(window->IsShown());
    }

    static void LayoutCommand(OperatorReachRow& t, long command)
    {
        prevwintest::TemplateFoldersScope folders;
        const GraphicsFolderScope graphics("reach-graphics", "FRAMES", "Frame.png", 60, 30, qRgba(0, 0, 200, 255));
        ASSERT_TRUE(graphics.written);
        const std::string& frames = graphics.folder;
        const std::string card = folders.templates + "/Card";
        {
            TLayoutView view;
            view.SetViewSize(CLongPoint_AC(288, 288));
            view.AddObject(TBackColorObject::New(PointsRect(0, 0, 288, 288)));
            TFileOverlayObject* graphic = TFileOverlayObject::New(PointsRect(36, 36, 136, 86));
            graphic->fGraphicFile = filetest::ItemSpec(frames, "Frame.png");
            graphic->fCategory = TemplatePascalStr<32>("FRAMES");
            view.AddObject(graphic);
            CBufferStream_AC stream;
            view.WriteTo(&stream);
            std::ofstream(card, std::ios::binary)
                .write(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
        }
        t.fApp->fMainWindow->Show(true, false);
        FSSpec file { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, {} };
        file.name[0] = 4;
        std::memcpy(file.name + 1, "Card", 4);
        CList_AC files;
        TFile document(MakeOSType("tmpl"), MakeOSType("ZARe"));
        document.Specify(file);
        files.InsertLast(&document);
        t.fApp->OpenOld(cOpen, &files);
        auto* editor = dynamic_cast<TDesignWindow*>(FindWindowWithIdentifier(MakeOSType("tmpd")));
        ASSERT_NE(editor, nullptr);
        // Closed without saving when the row ends, however it ends.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerButton(QString::fromUtf8("Don\u2019t Save"));
        struct CloseEditor {
            TWindow* editor;
            ~CloseEditor()
            {
                if (IsOpen(editor))
                    editor->Close();
            }
        } close { editor };
        editor->Select();
        editor->UpdateWindow();
        TLayoutView* view = editor->GetLayoutView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetLayoutObjects()->GetSize(), 2);
        TLayoutObject* background = LayoutObjectAt(view, 1);
        TLayoutObject* graphic = LayoutObjectAt(view, 2);

        // The background is clicked beside the graphic to bring it forward.
        const bool forward = command == cMoveForward || command == cMoveFront;
        TLayoutObject* clicked = forward ? background : graphic;
        CLongRect_AC r;
        clicked->GetViewBounds(view, r);
        const CLongPoint_AC at = forward ? CLongPoint_AC(r.right - 4, r.bottom - 4)
                                         : CLongPoint_AC((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        std::string why;
        ASSERT_TRUE(vorltest::ClickView(view, at, &why)) << why;
        t.fApp->RunPostedCommands();
        ASSERT_TRUE(view->IsObjectSelected(clicked));

        std::ifstream before(card, std::ios::binary);
        const std::string saved((std::istreambuf_iterator<char>(before)), {});
        if (command == cSaveLayout) {
            vorltest::PressKey(editor, Qt::Key_Right);
            t.fApp->RunPostedCommands();
        }
        if (command == cUndo) {
            ASSERT_TRUE(vorltest::ChooseCommand(cClear, &why)) << why;
            t.fApp->RunPostedCommands();
            ASSERT_EQ(view->GetLayoutObjects()->GetSize(), 1);
        }
        int posed = 0;
        SetModalResponder([&posed](TWindow* w) {
            posed += w->GetIdentifier() != kNoIdentifier;
            return MakeOSType("cncl"); // the size window's Cancel
        });
        const bool chosen = vorltest::ChooseCommand(command, &why);
        t.fApp->RunPostedCommands();
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        ASSERT_TRUE(chosen) << why;

        switch (command) {
        case cMoveForward:
        case cMoveFront:
            EXPECT_EQ(LayoutIndexOf(view, background), 2);
            break;
        case cMoveBackward:
        case cMoveBack:
            EXPECT_EQ(LayoutIndexOf(view, graphic), 1);
            break;
        case cFitObjectToPage:
            EXPECT_EQ(graphic->fBounds, PointsRect(0, 0, 288, 288));
            break;
        case cNumericObjectSize:
            EXPECT_EQ(posed, 1) << "the object's size window";
            break;
        case cDuplicateObject:
            EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 3);
            break;
        case cDeselectAll:
            EXPECT_FALSE(view->IsObjectSelected(graphic));
            break;
        case cOverlayRealSize:
            EXPECT_EQ(graphic->fBounds, PointsRect(36, 36, 96, 66)) << "the graphic's 60 x 30 pixels at 72 dpi";
            break;
        case cClear:
            EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 1);
            break;
        case cUndo:
            EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 2);
            EXPECT_EQ(LayoutObjectAt(view, 2), graphic);
            break;
        case cSaveLayout: {
            std::ifstream after(card, std::ios::binary);
            EXPECT_NE(std::string((std::istreambuf_iterator<char>(after)), {}), saved) << "the moved graphic written";
            break;
        }
        default:
            ADD_FAILURE() << "no check for command " << command;
        }
    }
};

const DrivenRow kDrivenRows[] = {
    { "menu 2011 item 23", &OperatorReachRow::ChromaKeyZoomItem, 23 },
    { "menu 2011 item 24", &OperatorReachRow::ChromaKeyZoomItem, 24 },
    { "menu 2011 item 26", &OperatorReachRow::SideBySideItem, 26 },
    { "view 2135 'apsz'", &OperatorReachRow::ApplySettingsButton, long(MakeOSType("apsz")) },
    { "view 2135 'apac'", &OperatorReachRow::ApplySettingsButton, long(MakeOSType("apac")) },
    { "view 2135 'apmc'", &OperatorReachRow::ApplySettingsButton, long(MakeOSType("apmc")) },
    { "view 1717 'recb'", &OperatorReachRow::ImportFileButton, long(MakeOSType("recb")) },
    { "view 1717 'recf'", &OperatorReachRow::ImportFileButton, long(MakeOSType("recf")) },
    { "view 1717 'load'", &OperatorReachRow::ImportFileButton, long(MakeOSType("load")) },
    { "view 1717 'hedr'", &OperatorReachRow::ImportFileButton, long(MakeOSType("hedr")) },
    { "view 1204 'save'", &OperatorReachRow::ColourSettingFile, long(MakeOSType("save")) },
    { "view 1204 'load'", &OperatorReachRow::ColourSettingFile, long(MakeOSType("load")) },
    { "menu 2011 item 27", &OperatorReachRow::SideBySideItem, 27 },
    { "command 1231", &OperatorReachRow::CustomerStep, cNextCustomer },
    { "command 1232", &OperatorReachRow::CustomerStep, cPreviousCustomer },
    { "command 1233", &OperatorReachRow::CustomerStep, cFindCustomer },
    { "command 1223", &OperatorReachRow::DefaultProperties, cDefaultPropsShownImage },
    { "command 1224", &OperatorReachRow::DefaultProperties, cDefaultPropsAllImages },
    { "command 1225", &OperatorReachRow::DefaultProperties, cDefaultPropsMarkedImages },
    { "command 1226", &OperatorReachRow::ImportFileWindow, 0 },
    { "command 1260", &OperatorReachRow::ChooseTemplate, 0 },
    { "view 1202 'chtm'", &OperatorReachRow::ChooseTemplate, 1 },
    { "view 1202 'addg'", &OperatorReachRow::GraphicWindow, 0 },
    { "command 1373", &OperatorReachRow::ChromaKeyOrders, 0 },
    { "command 104", &OperatorReachRow::EditFieldCommand, cCopy },
    { "command 105", &OperatorReachRow::EditFieldCommand, cPaste },
    { "preview mode *, toolbar: 'addq'", &OperatorReachRow::AddToPrintQueue, 0 },
    { "preview mode *, toolbar: 'pop4' item 8", &OperatorReachRow::AddToPrintQueue, 8 },
    { "preview mode *, toolbar: 'emai'", &OperatorReachRow::EmailEntry, 0 },
    { "preview mode *, toolbar: 'size' item 1", &OperatorReachRow::CanvasChoice, 1 },
    { "command 1316", &OperatorReachRow::SittingDatabaseCheck, 0 },
    { "command 1221", &OperatorReachRow::MarkOrderedImages, 0 },
    { "command 1219", &OperatorReachRow::OrderSummary, 0 },
    { "command 2222", &OperatorReachRow::ColourForAllImages, 0 },
    { "menu 1714 item 4", &OperatorReachRow::CustomerRecordItem, 4 },
    { "view 1380 'cpsi'", &OperatorReachRow::PackageWindowButton, long(MakeOSType("cpsi")) },
    { "view 1380 'cpde'", &OperatorReachRow::PackageWindowButton, long(MakeOSType("cpde")) },
    { "view 1380 'cpld'", &OperatorReachRow::PackageWindowButton, long(MakeOSType("cpld")) },
    { "view 1381 'deli'", &OperatorReachRow::PackageWindowButton, long(MakeOSType("deli")) },
    { "command 1241", &OperatorReachRow::KeyPageControl, cApplySettingsToAllImages },
    { "command 1244", &OperatorReachRow::KeyPageControl, cSaveMarkedAsKeyed },
    { "command 1247", &OperatorReachRow::KeyPageControl, cSaveMaskOnly },
    { "command 1248", &OperatorReachRow::KeyPageControl, cSaveImageWithMask },
    { "command 1249", &OperatorReachRow::KeyPageControl, cSaveKeyedImageWithMask },
    { "view 1202 'edit'", &OperatorReachRow::KeyPageControl, long(MakeOSType("edit")) },
    { "view 1202 'quic'", &OperatorReachRow::KeyPageControl, long(MakeOSType("quic")) },
    { "view 1202 'qck2'", &OperatorReachRow::KeyPageControl, long(MakeOSType("qck2")) },
    { "command 1254", &OperatorReachRow::SortByDatabaseField, 0 },
    { "command 30", &OperatorReachRow::LayoutCommand, cSaveLayout },
    { "command 101", &OperatorReachRow::LayoutCommand, cUndo },
    { "command 106", &OperatorReachRow::LayoutCommand, cClear },
    { "command 1100", &OperatorReachRow::LayoutCommand, cMoveForward },
    { "command 1101", &OperatorReachRow::LayoutCommand, cMoveFront },
    { "command 1102", &OperatorReachRow::LayoutCommand, cMoveBackward },
    { "command 1103", &OperatorReachRow::LayoutCommand, cMoveBack },
    { "command 1105", &OperatorReachRow::LayoutCommand, cFitObjectToPage },
    { "command 1106", &OperatorReachRow::LayoutCommand, cNumericObjectSize },
    { "command 1112", &OperatorReachRow::LayoutCommand, cDuplicateObject },
    { "command 1113", &OperatorReachRow::LayoutCommand, cDeselectAll },
    { "command 1114", &OperatorReachRow::LayoutCommand, cOverlayRealSize },
    { "menu 2021 item 5", &OperatorReachRow::ChromaKeyTemplateEditItem, 5 },
    { "view 2122 'comp'", &OperatorReachRow::ZoomedKeyComposite, 0 },
    { "preview mode *: 'rset' item 4", &OperatorReachRow::PageCommand, 4 },
    { "preview mode *: 'rset' item 5", &OperatorReachRow::PageCommand, 5 },
    { "preview mode *: 'rset' item 6", &OperatorReachRow::PageCommand, 6 },
    { "view 1241 'rmve'", &OperatorReachRow::TicketWindowButton, long(MakeOSType("rmve")) },
    { "view 1241 'ok  '", &OperatorReachRow::TicketWindowButton, long(MakeOSType("ok  ")) },
};

bool IsDrivenRow(const std::string& where)
{
    return std::any_of(std::begin(kDrivenRows), std::end(kDrivenRows),
                       [&where](const DrivenRow& row) { return where == row.where; });
}

} // namespace

TEST_P(OperatorReachRow, ActsInTheStateWhereItsWindowEnablesIt)
{
    GetParam().drive(*this, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(Rows, OperatorReachRow, ::testing::ValuesIn(kDrivenRows),
                         [](const ::testing::TestParamInfo<DrivenRow>& info) {
                             std::string name;
                             for (const char* c = info.param.where; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// ---- Each window as its set-up leaves it ------------------------------------------------------------------

namespace {

// A probe menu outside the bar carries every command number up to
// kProbeLastCommand: whatever a window's DoSetupMenus enables shows there,
// whether or not a menu of the bar carries it.
constexpr short kProbeMenuID = 32000;
constexpr CommandNumber kProbeLastCommand = 9999;

void UseProbeMenu()
{
    const std::string path = vorltest::UseTestResources() + "/menus.json";
    QJsonObject root = ReadJson(path);
    QJsonObject menus = root.value("menus").toObject();
    QJsonArray items;
    for (CommandNumber command = 1; command <= kProbeLastCommand; ++command)
        items.append(QJsonObject { { "text", QString::number(command) }, { "command", int(command) } });
    menus.insert(QString::number(kProbeMenuID), QJsonObject { { "title", "Probe" }, { "items", items } });
    root.insert("menus", menus);
    fs::remove(path); // a link to the source tree's file
    QFile out(QString::fromStdString(path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path;
    out.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    out.close();
    ResetBundleCaches();
}

// What a window shows of a view: its place in the window, whether it is
// shown and enabled, and its value or text.
std::string ViewState(TView* view)
{
    std::string state = OSTypeToText(OSType(view->GetIdentifier())) + (view->IsShown() ? " shown" : " hidden")
        + (view->IsEnabled() ? "" : " dimmed");
    CStr255_AC text;
    if (auto* titled = dynamic_cast<TTitledControl*>(view)) {
        titled->GetText(text);
        state += " \"" + text.ToUtf8() + "\"";
    }
    if (auto* box = dynamic_cast<TCheckBox*>(view))
        state += box->IsOn() ? " on" : " off";
    else if (auto* radio = dynamic_cast<TRadio*>(view))
        state += radio->IsOn() ? " on" : " off";
    else if (auto* popup = dynamic_cast<TPopup*>(view))
        state += " item " + std::to_string(popup->GetCurrentItem()) + " of " + std::to_string(popup->GetNumberOfItems());
    else if (auto* field = dynamic_cast<TEditText*>(view))
        state += " \"" + field->GetTextUtf8() + "\"";
    else if (auto* range = dynamic_cast<TRangeControl*>(view))
        state += " " + std::to_string(range->GetValue());
    else if (auto* picture = dynamic_cast<TOffscreenPicture*>(view))
        state += picture->GetOffscreen() ? " picture" : " empty";
    return state;
}

void DescribeViews(TView* view, const TView* except, const std::string& path, std::vector<std::string>& out)
{
    for (TView* sub : view->GetSubViews()) {
        if (sub == except)
            continue;
        const std::string at = path + "/" + ViewState(sub);
        out.push_back(at);
        if (sub->IsShown())
            DescribeViews(sub, except, at, out);
    }
}

// A control the operator operates: a button, a check box, a radio, a popup
// (each of its items), a picture or icon button, or a button that pops up a
// menu (each item of the menu it pops up).
bool IsOperated(TView* view)
{
    return dynamic_cast<TButton*>(view) || dynamic_cast<TCheckBox*>(view) || dynamic_cast<TRadio*>(view)
        || dynamic_cast<TPopup*>(view) || dynamic_cast<TIconButton*>(view) || dynamic_cast<TIconCheckBox*>(view)
        || dynamic_cast<TPicture*>(view);
}

// The popup a popup button pops up, in its window.
TPopup* PoppedUpBy(TView* control)
{
    if (!dynamic_cast<TPopupButton*>(control) && !dynamic_cast<TIconPopupButton*>(control))
        return nullptr;
    const TPopupCommand command(nullptr, control->GetIdentifier());
    TWindow* window = control->GetWindow();
    return window ? dynamic_cast<TPopup*>(window->FindSubView(command.GetPopupIdentifier())) : nullptr;
}

void CollectOperated(TView* view, std::vector<TView*>& out)
{
    for (TView* sub : view->GetSubViews()) {
        if (!sub->IsShown())
            continue; // out of the operator's sight, with whatever it holds
        // The button bar keeps its page popup below the bar in the modes
        // without a page.
        auto* bar = dynamic_cast<TTestWindowBarView*>(view);
        if (bar && !bar->GetDoShowRSET() && sub->GetIdentifier() == MakeOSType("rset"))
            continue;
        if (IsOperated(sub))
            out.push_back(sub);
        CollectOperated(sub, out);
    }
}

// One window of the station in one of its states.
struct WindowState {
    std::string name;
    // Builds the state anew; answers its windows, the one in front first.
    std::function<std::vector<TWindow*>()> setUp;
};

// The answer for a control or item in a state ("preview mode 3 'edit'",
// "main window 'setu' item 8"): how a row reaches it, or why a click on it
// changes nothing the operator sees here.
using Declared = Row;

// Controls and items dimmed or without effect as their window's set-up
// leaves them.
const Declared kRunTime[] = {
    { "main window: 'stsi' item 1", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'stsi' item 2", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'drdr' item 1", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'drdr' item 2", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'drdr' item 10", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'prim' item 1", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'prim' item 2", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'prim' item 10", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'setu' item 1", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'setu' item 2", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'setu' item 7", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'setu' item 10", "title: a heading of the popup; choosing it does nothing" },
    { "main window: 'setu' item 11", "title: a heading of the popup; choosing it does nothing" },
    { "utilities window: 'pop7' item 2", "title: the popup's heading \"Choose\"" },
    { "utilities window: 'pop8' item 2", "title: the popup's heading \"Choose\"" },
    { "utilities window: 'pop9' item 2", "title: the popup's heading \"Choose\"" },
    { "preview mode 2: 'crop' item 2", "no effect here: the mode shows no single image to crop" },
    { "preview mode 2: 'crop' item 3", "no effect here: the mode shows no single image to crop" },
    { "preview mode 2: 'crop' item 4", "no effect here: the mode shows no single image to crop" },
    { "preview mode 2: 'crop' item 5", "no effect here: the mode shows no single image to crop" },
    { "preview mode 2: 'crop' item 6", "no effect here: the mode shows no single image to crop" },
    { "preview mode 3: 'crop' item 3", "no effect here: the mode shows no single image to crop" },
    { "preview mode 3: 'crop' item 4", "no effect here: the mode shows no single image to crop" },
    { "preview mode 3: 'crop' item 5", "no effect here: the mode shows no single image to crop" },
    { "preview mode 3: 'crop' item 6", "no effect here: the mode shows no single image to crop" },
    { "preview mode 5: 'crop' item 3", "no effect here: the mode shows no single image to crop" },
    { "preview mode 5: 'crop' item 4", "no effect here: the mode shows no single image to crop" },
    { "preview mode 5: 'crop' item 5", "no effect here: the mode shows no single image to crop" },
    { "preview mode 5: 'crop' item 6", "no effect here: the mode shows no single image to crop" },
    { "preview mode 6: 'crop' item 3", "no effect here: the mode shows no single image to crop" },
    { "preview mode 6: 'crop' item 4", "no effect here: the mode shows no single image to crop" },
    { "preview mode 6: 'crop' item 5", "no effect here: the mode shows no single image to crop" },
    { "preview mode 6: 'crop' item 6", "no effect here: the mode shows no single image to crop" },
    // Commands the window enables that the station posts itself rather than
    // the operator choosing them from a menu: the print handler's page setup
    // and print commands (177 and 178 come from a capture that asks for a
    // print and from the print windows), the select-image dialogue posted
    // when the preview window opens without images, the video recorder's stop
    // posted after the marked images are renamed, and 1358, taken without
    // effect. The camera settings (1246) live in the camera menus, which only
    // the camera inputs install.
    { "preview mode *: command 176", "no menu: the print handler's page setup, posted by the print path" },
    { "preview mode *: command 177", "no menu: print at once, posted by the print windows" },
    { "preview mode *: command 178", "no menu: print with the job dialog, posted by a capture that asks for a print" },
    { "preview mode *: command 179", "no menu: print to a file, posted by the print path" },
    { "preview mode *: command 1358", "no menu: taken without effect" },
    { "preview mode *: command 3333", "no menu: posted when the preview window opens without images" },
    { "preview mode *: command 9191", "no menu: posted after the marked images are renamed" },
    { "preview mode *: command 1246", "no menu: the camera menus carry it, installed for the camera inputs only" },
    // The print toolbar: the queue and the e-mail entry change nothing the
    // sweep sees (the queue window is not shown, the entry wants the upload
    // location); rows of the driven table click them and check the queue and
    // the entry posed.
    { "preview mode *, toolbar: 'addq'", "driven" },
    { "preview mode *, toolbar: 'pop4' item 8", "driven" },
    { "preview mode *, toolbar: 'emai'", "driven" },
    // The canvas popup's first item: its choice shows in the popup itself
    // and in the print that follows (a row checks the current canvas).
    { "preview mode *, toolbar: 'size' item 1", "driven" },
    { "preview mode *, toolbar: 'pop4' item 10", "no effect here: dimmed while the station has no packages" },
    { "preview mode 1, toolbar: 'pop4' item 14", "no effect here: the station has no packages to print" },
    { "preview mode 2, toolbar: 'pop4' item 14", "no effect here: the station has no packages to print" },
    { "preview mode 4, toolbar: 'pop4' item 14", "no effect here: the station has no packages to print" },
    { "preview mode 2, toolbar: 'mode' item 2", "no effect here: the mode the window is in already" },
    { "preview mode 4, toolbar: 'mode' item 4", "no effect here: the mode the window is in already" },
    { "preview mode 5: 'addg'", "no effect here: the page holds no overlay graphic to change" },
    // The page commands of mode 3 act on a canvas that fills its pages in the
    // order of the images; rows drive them there.
    { "preview mode *: 'rset' item 4", "driven" },
    { "preview mode *: 'rset' item 5", "driven" },
    { "preview mode *: 'rset' item 6", "driven" },
    { "order entry: 'hrcd'", "no effect here: the window's CD hook does nothing" },
    { "order entry: 'cntl'", "no effect here: the window's CD hook does nothing" },
    { "order entry: 'newc'", "no effect here: a new customer starts only while the preview window is open" },
};

class OperatorReachStates : public OperatorReachPreview {
protected:
    void BeforeStart() override { UseProbeMenu(); }

    void SetUp() override
    {
        OperatorReachPreview::SetUp();
        fPrinter = { gPrinterType, gCanvasSize, getCurrentCanvas(), getCurrentCanvasNumber() };
        fQuits = new QuitCatcher;
        fApp->AddBehavior(fQuits);
        SetModalResponder([this](TWindow* posed) {
            fPosed.push_back(OSTypeToText(OSType(posed->GetIdentifier())));
            return MakeOSType("canc");
        });
    }
    void TearDown() override
    {
        delete fQuits;
        OperatorReachPreview::TearDown();
        // The toolbar's printer and canvas popups chose others.
        gPrinterType = fPrinter.type;
        gCanvasSize = fPrinter.item;
        SetCurrentCanvas(fPrinter.canvas);
        setCurrentCanvasNumber(fPrinter.number);
    }

    // The printer and canvas the state starts with.
    struct {
        short type, item;
        tNewCanvasSizesVersion14* canvas;
        short number;
    } fPrinter {};

    // Sees the menu commands that reach the application; Quit goes no
    // further.
    class QuitCatcher : public TBehavior {
    public:
        QuitCatcher()
            : TBehavior(MakeOSType("quit"))
        {
        }
        void DoMenuCommand(CommandNumber command) override
        {
            commands.push_back(command);
            if (command != cQuit)
                TBehavior::DoMenuCommand(command);
        }
        std::vector<CommandNumber> commands;
    };

    // Everything the operator may see change: the windows and what they
    // show, alerts, dialogs, file dialogs, commands, the sitting's images
    // and files.
    // The hash of a file's bytes, read again only when the file was written
    // or replaced since it was last read (its inode, size or times differ).
    std::size_t FileHash(const fs::path& path) const
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return 0;
        const std::array<long long, 6> identity { (long long)st.st_ino, (long long)st.st_size,
                                                  (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec,
                                                  (long long)st.st_ctim.tv_sec, (long long)st.st_ctim.tv_nsec };
        auto cached = fFileHashes.find(path.string());
        if (cached != fFileHashes.end() && cached->second.first == identity)
            return cached->second.second;
        QFile file(QString::fromStdString(path.string()));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const std::size_t hash = qHash(bytes);
        fFileHashes[path.string()] = { identity, hash };
        return hash;
    }
    mutable std::map<std::string, std::pair<std::array<long long, 6>, std::size_t>> fFileHashes;

    std::vector<std::string> Scene(const TView* except) const
    {
        std::vector<std::string> scene;
        for (TWindow* window : GetWindowList()) {
            const CLongRect_AC frame = window->GetFrame();
            const std::string at = "window " + OSTypeToText(OSType(window->GetIdentifier()))
                + (window->IsShown() ? " shown " : " hidden ") + std::to_string(frame.left) + ","
                + std::to_string(frame.top) + "," + std::to_string(frame.right) + "," + std::to_string(frame.bottom);
            scene.push_back(at);
            if (window->IsShown())
                DescribeViews(window, except, at, scene);
        }
        scene.push_back("alerts " + std::to_string(fAlerts.Alerts().size() + fAlerts.Panels().size()));
        scene.push_back("posed " + std::to_string(fPosed.size()));
        scene.push_back("file dialogs " + std::to_string(fFiles.Records().size()));
        scene.push_back("commands " + std::to_string(fQuits->commands.size()));
        scene.push_back(IsMenuBarVisible() ? "menu bar" : "no menu bar");
        if (fApp->fPreviewWindow)
            scene.push_back("mode " + std::to_string(fApp->fPreviewWindow->GetMode()));
        TImageFileList* list = fHandler.GetFileList();
        for (long k = 1; list && k <= list->GetSize(); ++k) {
            TImageFileObject* image = list->GetImage(short(k));
            scene.push_back("image " + std::to_string(k) + (image->IsImageMarked() ? " marked " : " ")
                            + std::to_string(image->GetRotation()));
        }
        // What the windows draw.
        for (TWindow* window : GetWindowList())
            if (window->IsShown()) {
                window->UpdateWindow();
                const QImage drawn = window->GetSurfaceImage();
                scene.push_back("drawn " + std::to_string(qHash(QByteArray::fromRawData(
                                               reinterpret_cast<const char*>(drawn.constBits()), drawn.sizeInBytes()))));
            }
        // The preferences as they would be saved now, and the files of the
        // test's folders, but the log and the resources.
        SavePreferences();
        const char* state = std::getenv("XDG_STATE_HOME");
        const fs::path log = state ? fs::path(state) : fs::path();
        const fs::path resources = fs::path(vorltest::TestRoot()) / "Resources";
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(vorltest::TestRoot(), ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if ((!log.empty() && it->path() == log) || it->path() == resources) {
                it.disable_recursion_pending();
                continue;
            }
            std::error_code fileError;
            if (!it->is_regular_file(fileError) || it->is_symlink(fileError)) {
                scene.push_back("entry " + it->path().string());
                continue;
            }
            scene.push_back("file " + it->path().string() + " " + std::to_string(FileHash(it->path())));
        }
        return scene;
    }

    // Puts away what the last click opened and brings the state's window to
    // the front again; false when the state has to be built anew.
    bool PutBack(const std::vector<TWindow*>& before, const std::vector<TWindow*>& windows, short mode)
    {
        for (TWindow* shown : ShownWindows()) {
            if (std::find(before.begin(), before.end(), shown) != before.end())
                continue;
            // The layout editor, while it is open at all, takes the screen
            // from the preview each time the application regains control
            // (after a full-screen page, say): closed as its close box
            // closes it, its changes not saved. Others are hidden.
            if (shown->GetIdentifier() == MakeOSType("tmpd")) {
                vorltest::FileDialogResponder dialogs;
                dialogs.AnswerButton(QString::fromUtf8("Don\u2019t Save"));
                shown->Close();
                continue;
            }
            shown->Show(false, false);
        }
        for (TWindow* window : windows)
            if (!IsOpen(window) || !window->IsShown())
                return false;
        if (fApp->fPreviewWindow && fApp->fPreviewWindow->GetMode() != mode)
            return false;
        windows.front()->Select();
        return true;
    }

    // The answer declared for `where`, as given or for every mode of its
    // window ("preview mode *: 'edit'"); null when none is.
    static const std::string* Answer(const std::map<std::string, std::string>& declared, const std::string& where)
    {
        auto it = declared.find(where);
        if (it != declared.end())
            return &it->second;
        static const std::regex mode(R"(^(.* mode )\d+([,:].*)$)");
        std::smatch match;
        if (std::regex_match(where, match, mode)) {
            it = declared.find(match[1].str() + "*" + match[2].str());
            if (it != declared.end())
                return &it->second;
        }
        return nullptr;
    }

    // The findings of one state: commands that no menu of the bar carries,
    // dimmed controls and items without an answer, enabled ones whose click
    // changes nothing and that are not declared.
    void Sweep(const WindowState& state, std::vector<std::string>& findings)
    {
        SCOPED_TRACE(state.name);
        std::map<std::string, std::string> declared;
        for (const Declared& d : kRunTime)
            declared[d.where] = d.answer;
        std::vector<TWindow*> windows = state.setUp();
        ASSERT_FALSE(windows.empty());
        const short mode = fApp->fPreviewWindow ? fApp->fPreviewWindow->GetMode() : 0;

        // The commands the window in front enables beyond the application's
        // own.
        MenuRef probe = GetMenuHandle(kProbeMenuID);
        ASSERT_NE(probe, nullptr);
        auto enabledCommands = [probe] {
            SetupTheMenus();
            std::set<CommandNumber> enabled;
            for (short i = 1; i <= short(CountMenuItems(probe)); ++i)
                if (IsMenuItemEnabled(probe, i))
                    enabled.insert(GetMenuItemCommand(probe, i));
            return enabled;
        };
        TEventHandler* target = fApp->GetTarget();
        fApp->SetTarget(fApp.get());
        const std::set<CommandNumber> application = enabledCommands();
        fApp->SetTarget(target);
        const std::set<CommandNumber> enabled = enabledCommands();
        std::set<CommandNumber> inBar;
        for (short id : GetMenuBarIDs())
            for (short i = 1; GetMenuHandle(id) && i <= short(CountMenuItems(GetMenuHandle(id))); ++i)
                inBar.insert(GetMenuItemCommand(GetMenuHandle(id), i));
        for (CommandNumber command : enabled)
            if (!application.count(command) && !inBar.count(command)) {
                const std::string where = state.name + ": command " + std::to_string(command);
                if (!Answer(declared, where))
                    findings.push_back(where + " is enabled, and no menu of the bar carries it");
            }

        // The controls, in the order the windows hold them.
        auto whereOf = [&state](TView* control, short item) {
            std::string where = state.name + ": '" + OSTypeToText(OSType(control->GetIdentifier())) + "'";
            const TWindow* window = control->GetWindow();
            if (window && window->GetIdentifier() == MakeOSType("swmd"))
                where = state.name + ", toolbar: '" + OSTypeToText(OSType(control->GetIdentifier())) + "'";
            return item ? where + " item " + std::to_string(item) : where;
        };
        struct Target {
            std::string where;
            std::size_t window, index; // the index-th operated control of the window
            short item;
            std::string text; // the item's text
        };
        auto itemText = [](TView* control, short item) {
            TPopup* popup = dynamic_cast<TPopup*>(control);
            TPopup* items = popup ? popup : PoppedUpBy(control);
            CStr255_AC text;
            if (items && item)
                items->GetItemText(item, text);
            return text.ToUtf8();
        };
        std::vector<Target> targets;
        auto collect = [&](const std::vector<TWindow*>& in) {
            std::vector<std::vector<TView*>> controls(in.size());
            for (std::size_t w = 0; w < in.size(); ++w)
                CollectOperated(in[w], controls[w]);
            return controls;
        };
        std::vector<std::vector<TView*>> controls = collect(windows);
        for (std::size_t w = 0; w < controls.size(); ++w)
            for (std::size_t k = 0; k < controls[w].size(); ++k) {
                TView* control = controls[w][k];
                TPopup* popup = dynamic_cast<TPopup*>(control);
                TPopup* popped = PoppedUpBy(control);
                TPopup* items = popup ? popup : popped;
                if (!items || !control->IsEnabledInWindow()) {
                    targets.push_back({ whereOf(control, 0), w, k, 0, {} });
                    continue;
                }
                for (short item = 1; item <= items->GetNumberOfItems(); ++item) {
                    if (popup && item == popup->GetCurrentItem())
                        continue; // the item shown: choosing it again chooses nothing
                    CStr255_AC text;
                    items->GetItemText(item, text);
                    if (text.ToUtf8().empty() || text.ToUtf8()[0] == '-')
                        continue; // a separator: a text that begins with "-" draws as a line
                    targets.push_back({ whereOf(control, item), w, k, item, text.ToUtf8() });
                }
            }

        for (const Target& target : targets) {
            TView* control = target.window < controls.size() && target.index < controls[target.window].size()
                ? controls[target.window][target.index]
                : nullptr;
            auto outOfSight = [&itemText, &target](TView* c) {
                return !c->IsShownInWindow() || !c->GetWindow() || !c->GetWindow()->IsShown()
                    || itemText(c, target.item) != target.text;
            };
            if (control && outOfSight(control)) {
                // An earlier click left the state changed out of sight (a
                // control or its whole window hidden since), or changed the
                // popup's items (another printer's canvases): built anew,
                // the toolbar on the printer and canvas the state started with.
                gPrinterType = fPrinter.type;
                gCanvasSize = fPrinter.item;
                windows = state.setUp();
                controls = collect(windows);
                control = target.window < controls.size() && target.index < controls[target.window].size()
                    ? controls[target.window][target.index]
                    : nullptr;
            }
            if (!control || whereOf(control, target.item) != target.where || itemText(control, target.item) != target.text) {
                ADD_FAILURE() << target.where << ": not found again after the state was built anew";
                continue;
            }
            const std::string* answer = Answer(declared, target.where);
            TPopup* popup = dynamic_cast<TPopup*>(control);
            TPopup* popped = PoppedUpBy(control);
            const bool enabled = control->IsEnabledInWindow()
                && (!target.item || (popup ? popup : popped)->IsItemEnabled(target.item));
            if (answer && *answer == "driven") {
                EXPECT_TRUE(IsDrivenRow(std::regex_replace(target.where, std::regex(R"(^preview mode \d)"), "preview mode *"))
                            || IsDrivenRow(target.where))
                    << target.where << ": no row drives it";
                continue;
            }
            if (answer) {
                if (answer->rfind("skip: ", 0) == 0 || !enabled)
                    continue;
            } else if (!enabled) {
                // An item of a menu whose resource starts it dimmed: its row
                // in the table above answers.
                TPopup* items = popup ? popup : popped;
                const std::string item = items && target.item
                    ? "menu " + std::to_string(items->GetMenuID()) + " item " + std::to_string(target.item)
                    : std::string();
                const bool rowed = !item.empty() && std::any_of(std::begin(kRows), std::end(kRows), [&item](const Row& row) {
                    return row.where == item;
                });
                if (!rowed)
                    findings.push_back(target.where + " is dimmed, and no row answers for it");
                continue;
            }
            const std::vector<TWindow*> before = ShownWindows();
            const std::vector<std::string> scene = Scene(popped ? static_cast<TView*>(popped) : control);
            std::string why;
            bool clicked = false;
            if (popup) {
                clicked = vorltest::ChoosePopupItem(popup, target.item, &why);
            } else if (popped) {
                // A Control-click pops the menu up at once.
                const short taken = vorltest::ControlClickItem(control, target.item);
                clicked = taken == target.item;
                if (!clicked && why.empty())
                    why = "the menu did not pop up";
            } else if (dynamic_cast<TNativeControl*>(control)) {
                clicked = vorltest::ClickControl(control, &why);
            } else {
                clicked = vorltest::ClickView(control, CLongPoint_AC(control->GetSize().h / 2, control->GetSize().v / 2), &why);
            }
            fApp->RunPostedCommands();
            const bool changed = Scene(popped ? static_cast<TView*>(popped) : control) != scene;
            if (!clicked)
                findings.push_back(target.where + " is enabled, and the operator's click does not reach it: " + why);
            else if (!changed && !answer)
                findings.push_back(target.where + " is enabled, and its click changes nothing");
            else if (changed && answer)
                findings.push_back(target.where + " is declared \"" + *answer + "\", and its click changes what the operator sees");
            if (!PutBack(before, windows, mode)) {
                windows = state.setUp();
                controls = collect(windows);
            }
        }
    }

    // The windows in their states.
    std::vector<WindowState> States()
    {
        std::vector<WindowState> states;
        states.push_back({ "main window", [this] {
                              if (fApp->fPreviewWindow) {
                                  fApp->fPreviewWindow->Close();
                                  fApp->fPreviewWindow = nullptr;
                              }
                              fApp->fMainWindow->Show(true, false);
                              fApp->fMainWindow->Select();
                              return std::vector<TWindow*> { fApp->fMainWindow };
                          } });
        states.push_back({ "utilities window", [] {
                              OpenUtilitiesWindow();
                              gUtilitiesWindow->Show(true, false);
                              gUtilitiesWindow->Select();
                              return std::vector<TWindow*> { gUtilitiesWindow };
                          } });
        for (short mode = 1; mode <= 6; ++mode)
            states.push_back({ "preview mode " + std::to_string(mode), [this, mode] {
                                  if (fApp->fPreviewWindow) {
                                      fApp->fPreviewWindow->Close();
                                      fApp->fPreviewWindow = nullptr;
                                  }
                                  TPreviewImageWindow* window = OpenPreview();
                                  window->DoModeChange(mode, true);
                                  // The first image shown, in the modes that show one image.
                                  if (auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID)))
                                      preview->PreviewImage(fHandler.GetFileList()->GetImage(1), false);
                                  window->Select();
                                  std::vector<TWindow*> windows { window };
                                  if (Toolbar() && Toolbar()->IsShown())
                                      windows.push_back(Toolbar());
                                  return windows;
                              } });
        states.push_back({ "order entry", [this] {
                              TWindow* entry = FindWindowWithIdentifier(MakeOSType("nupo"));
                              if (!entry) {
                                  entry = NewTemplateWindow(2206, nullptr);
                                  fExtras.push_back(entry);
                                  entry->Open();
                              }
                              entry->Show(true, false);
                              entry->Select();
                              return std::vector<TWindow*> { entry };
                          } });
        return states;
    }

    std::vector<std::string> fPosed;
    vorltest::FileDialogResponder fFiles;
    QuitCatcher* fQuits { nullptr };
};

} // namespace

class OperatorReachEachState : public OperatorReachStates, public ::testing::WithParamInterface<const char*> { };

TEST_P(OperatorReachEachState, EveryControlItemAndCommandAnswers)
{
    prevwintest::TemplateFoldersScope folders;
    droptest::WriteTemplate(folders.ck + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 3, 3);
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
    Add("A.JPG", { 200, 0, 0 });
    Add("B.JPG", { 0, 200, 0 });
    const std::string name = GetParam();
    std::vector<std::string> findings;
    bool swept = false;
    for (const WindowState& state : States())
        if (state.name == name) {
            Sweep(state, findings);
            swept = true;
        }
    ASSERT_TRUE(swept) << name;

    // The ones not examined yet may come and go with the state the earlier
    // tests left.
    const std::set<std::string>& open = kNotExaminedYet;
    const std::regex mode(R"(^preview mode \d)");
    for (const std::string& finding : findings)
        EXPECT_TRUE(open.count(finding) || open.count(std::regex_replace(finding, mode, "preview mode *"))) << finding;
}

INSTANTIATE_TEST_SUITE_P(Windows, OperatorReachEachState,
                         ::testing::Values("main window", "utilities window", "preview mode 1", "preview mode 2",
                                           "preview mode 3", "preview mode 4", "preview mode 5", "preview mode 6",
                                           "order entry"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// ---- The popups the code asks views for ----------------------------------------------------------------------

namespace {

std::string ReadSource(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The texts of the product's headers, read once.
const std::vector<std::string>& Headers()
{
    static const std::vector<std::string> headers = [] {
        std::vector<std::string> texts;
        for (const auto& entry : fs::recursive_directory_iterator(VORL_SOURCE_DIR)) {
            const std::string path = entry.path().string();
            if (entry.path().extension() == ".h" && path.find("/build") == std::string::npos
                && path.find("/tests/") == std::string::npos)
                texts.push_back(ReadSource(entry.path()));
        }
        return texts;
    }();
    return headers;
}

// Every class of the sources and the class it derives from.
std::map<std::string, std::string> ParentClasses()
{
    std::map<std::string, std::string> parents;
    const std::regex derived(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))");
    for (const std::string& text : Headers())
        for (auto it = std::sregex_iterator(text.begin(), text.end(), derived); it != std::sregex_iterator(); ++it)
            parents[(*it)[1].str()] = (*it)[2].str();
    return parents;
}

bool DerivesFrom(const std::map<std::string, std::string>& parents, std::string name, const std::string& base)
{
    for (int depth = 0; depth < 32 && !name.empty(); ++depth) {
        if (name == base)
            return true;
        auto it = parents.find(name);
        name = it == parents.end() ? std::string() : it->second;
    }
    return false;
}

// The identifier of four characters.
IDType FourCharacters(const std::string& text)
{
    IDType id = 0;
    for (std::size_t i = 0; i < 4; ++i)
        id = (id << 8) | IDType(static_cast<unsigned char>(i < text.size() ? text[i] : ' '));
    return id;
}

// The identifier a name of the sources stands for: MakeOSType("xxxx"),
// Id("xxxx") or a constant defined so.
IDType IdentifierOf(const std::string& expression, const std::string& text)
{
    const std::regex literal(R"re((?:MakeOSType|Id)\("(.{4})"\))re");
    std::smatch match;
    if (std::regex_search(expression, match, literal))
        return FourCharacters(match[1].str());
    if (!std::regex_match(expression, std::regex(R"(\w+)")))
        return 0; // an identifier the code finds as it runs
    const std::regex constant("\\b" + expression + R"re(\s*=\s*MakeOSType\("(.{4})"\))re");
    if (text.find(expression) != std::string::npos && std::regex_search(text, match, constant))
        return FourCharacters(match[1].str());
    for (const std::string& header : Headers())
        if (header.find(expression) != std::string::npos && std::regex_search(header, match, constant))
            return FourCharacters(match[1].str());
    return 0;
}

bool HoldsView(const QJsonObject& view, const std::string& id)
{
    for (const QJsonValue& sub : view.value("subviews").toArray())
        if (sub.toObject().value("id").toString().toStdString() == id || HoldsView(sub.toObject(), id))
            return true;
    return false;
}

// Each view of the resource whose class is `base` or derives from it.
void ViewsOfClass(const QJsonObject& view, const std::map<std::string, std::string>& parents, const std::string& base,
                  std::vector<QJsonObject>& out)
{
    if (DerivesFrom(parents, view.value("class").toString().toStdString(), base))
        out.push_back(view);
    for (const QJsonValue& sub : view.value("subviews").toArray())
        ViewsOfClass(sub.toObject(), parents, base, out);
}

} // namespace

// A popup command of the code names the popup its view holds: a view class
// that pops up a menu of its own ('pop9' of the image views) has that popup
// in every view resource that makes the class, and a popup button has the
// popup it pops up in its window's resource.
TEST(OperatorReach, EveryPopupTheCodeAsksForIsInItsViewsResource)
{
    const std::map<std::string, std::string> parents = ParentClasses();
    // Which class asks for which popup: `new TPopupCommand(this or a view
    // parameter, identifier)` in the sources.
    struct Asked {
        std::string viewClass;
        IDType identifier;
        std::string at;
    };
    std::vector<Asked> asked;
    const std::regex call(R"re(new\s+TPopupCommand\(\s*(\w+)\s*,\s*([^)]+?\)?)\s*\))re");
    const std::regex method(R"((?:^|\n)[\w:<>\*& ]*?\b(\w+)::\w+\s*\()");
    for (const auto& entry : fs::recursive_directory_iterator(VORL_SOURCE_DIR)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".cpp" || path.find("/build") != std::string::npos
            || path.find("/tests/") != std::string::npos)
            continue;
        const std::string text = ReadSource(entry.path());
        if (text.find("TPopupCommand") == std::string::npos)
            continue;
        // The functions the file defines, where each begins, found once.
        std::vector<std::pair<std::size_t, std::string>> functions;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), method); m != std::sregex_iterator(); ++m)
            functions.emplace_back(std::size_t(m->position()), (*m)[1].str());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
            const std::string container = (*it)[1].str();
            const std::size_t at = std::size_t(it->position());
            // The last function that begins before the call is the one around it.
            auto around = std::upper_bound(functions.begin(), functions.end(), at,
                                           [](std::size_t p, const auto& f) { return p < f.first; });
            const std::size_t functionStart = around == functions.begin() ? 0 : std::prev(around)->first;
            std::string viewClass;
            if (container == "this") {
                if (around != functions.begin())
                    viewClass = std::prev(around)->second;
            } else {
                // A parameter of the function around the call: `Type* name`
                // (the last such before the call, looked for in that function
                // first).
                const std::regex parameter("(\\w+)\\s*\\*\\s*" + container + "\\s*[,)]");
                const auto lastMatch = [&](std::size_t from) {
                    std::string found;
                    std::smatch match;
                    auto begin = text.cbegin() + std::ptrdiff_t(from);
                    const auto end = text.cbegin() + std::ptrdiff_t(at);
                    while (std::regex_search(begin, end, match, parameter)) {
                        found = match[1].str();
                        begin = match.suffix().first;
                    }
                    return found;
                };
                viewClass = lastMatch(functionStart);
                if (viewClass.empty() && functionStart != 0)
                    viewClass = lastMatch(0);
                if (viewClass == "TWindow" || viewClass == "TView")
                    continue; // a popup button's window: below
            }
            const IDType identifier = IdentifierOf((*it)[2].str(), text);
            if (viewClass.empty() || identifier == 0)
                continue; // the identifier of the control that was hit: below
            asked.push_back({ viewClass, identifier,
                              entry.path().filename().string() + ": " + (*it)[0].str() });
        }
    }
    ASSERT_FALSE(asked.empty());

    std::vector<std::string> findings;
    for (const auto& entry : fs::directory_iterator(SourcePath("resources/views"))) {
        if (entry.path().extension() != ".json")
            continue;
        const QJsonObject root = ReadJson(entry.path().string());
        const std::string resource = "view " + entry.path().stem().string();
        for (const Asked& a : asked) {
            const std::string popup = OSTypeToText(OSType(TPopupCommand(nullptr, a.identifier).GetPopupIdentifier()));
            std::vector<QJsonObject> views;
            ViewsOfClass(root, parents, a.viewClass, views);
            for (const QJsonObject& view : views)
                if (!HoldsView(view, popup))
                    findings.push_back(resource + " '" + view.value("id").toString().toStdString() + "' ("
                                       + view.value("class").toString().toStdString() + ") lacks the popup '" + popup
                                       + "' asked for by " + a.at);
        }
        // Popup buttons: the popup is in their window.
        std::vector<QJsonObject> buttons;
        ViewsOfClass(root, parents, "TPopupButton", buttons);
        ViewsOfClass(root, parents, "TIconPopupButton", buttons);
        for (const QJsonObject& button : buttons) {
            const std::string id = button.value("id").toString().toStdString();
            const std::string popup
                = OSTypeToText(OSType(TPopupCommand(nullptr, FourCharacters(id)).GetPopupIdentifier()));
            if (!HoldsView(root, popup))
                findings.push_back(resource + " '" + id + "' pops up '" + popup + "', which its window lacks");
        }
    }
    // The ones not examined yet may come and go with the state the earlier
    // tests left.
    const std::set<std::string>& open = kNotExaminedYet;
    const std::regex mode(R"(^preview mode \d)");
    for (const std::string& finding : findings)
        EXPECT_TRUE(open.count(finding) || open.count(std::regex_replace(finding, mode, "preview mode *"))) << finding;
}
