// Start-up of the application offscreen, in the test's own (empty)
// application folder, with the tick clock injected: the working folders,
// the group-photo files, the preferences, the folder validation and the keys
// that skip it, the commands posted for the first turns of the event loop,
// the main control window (title, version line, view tree, pixels), the menu
// command that forgets the floating windows' frames, a second copy, and the
// current input handler's destruction.

#include "sittings/CurrentCameraHandler.h"
#include "app/MainWindow.h"
#include "app/TFloatWindowHandler.h"
#include "app/Vorl2000Application.h"
#include "foundation/VorlRunning.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "capture/TDummyCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "base/MacMemory.h"
#include "imaging/CacheFiles.h"
#include "orders/PrintLog.h"
#include "prefs/PreferenceStore.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStr255_AC.h"
#include "base/Ticks.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "files/Folders.h"
#include "system/Bundle.h"
#include "system/UserDefaults.h"

#include "support/ChosenFolder.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include "files/Aliases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether the alias resource is stored (the handle read is freed again).
bool HasAlias(short id)
{
    AliasHandle alias = ReadAliasHandle(id);
    if (!alias)
        return false;
    DisposeHandle(reinterpret_cast<Handle>(alias));
    return true;
}

// A MacRoman name as it lies on disk.
std::string OnDisk(const char* macRoman)
{
    return CStr255_AC(macRoman).ToUtf8();
}

std::string AppPath(const std::string& relative = "")
{
    return vorltest::TestApplicationFolder() + (relative.empty() ? "" : "/" + relative);
}

// Everything the day's log files hold.
std::string LogText()
{
    std::string text;
    const fs::path folder = fs::path(std::getenv("XDG_STATE_HOME")) / "Vorl";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path());
        text += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return text;
}

std::string TextOf(const TStaticText* text)
{
    CStr255_AC value;
    text->GetText(value);
    return value.ToUtf8();
}

IDType IdOf(const std::string& id)
{
    return (IDType(UInt8(id[0])) << 24) | (IDType(UInt8(id[1])) << 16) | (IDType(UInt8(id[2])) << 8) | IDType(UInt8(id[3]));
}

std::vector<std::string> AlertTexts(const vorltest::RecordingAlertPresenter& alerts)
{
    std::vector<std::string> texts;
    for (const auto& call : alerts.Alerts())
        texts.push_back(call.params[0] + call.params[1]);
    return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The commands that reached the application, and whether start-up had
// returned by then.
struct SeenCommand {
    long command;
    bool afterInitialState;
};

class RecordingApplication : public TVorl2000Application {
public:
    std::vector<SeenCommand> seen;
    bool initialStateDone { false };

    void DoInitialState() override
    {
        TVorl2000Application::DoInitialState();
        initialStateDone = true;
    }
    void DoMenuCommand(CommandNumber command) override
    {
        seen.push_back({ command, initialStateDone });
        TVorl2000Application::DoMenuCommand(command);
    }
};

class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // Every reading of the clock moves it on one tick, so that the
        // splash window's pauses pass at once.
        SetTickClock([this] { return fTicks += 1; });
        LoadMenus();
    }
    void TearDown() override
    {
        fApp.reset();
        deleteCacheFileHandler();
        ClearInjectedModifiers();
        SetTickClock(nullptr);
    }

    // Start-up as the event loop runs it: the initial state, then the
    // commands it posted.
    RecordingApplication& StartApplication()
    {
        fApp.reset();
        fApp = std::make_unique<RecordingApplication>();
        fApp->Start();
        fApp->DoInitialState();
        fApp->RunPostedCommands();
        return *fApp;
    }

    // Stores the input type as a saved preference, so that start-up reads it.
    static void StoreInputType(short type, const char* dummyCameraName = "")
    {
        ReadPreferences();
        getMyInputPrefs()->input = type;
        getMyInputPrefs()->dummyCameraName = TemplatePascalStr<32>(dummyCameraName);
        SavePreferences();
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<RecordingApplication> fApp;
    UInt32 fTicks { 1000 };
};

TEST_F(StartUp, MakesTheWorkingFoldersAndGroupPhotosAndSavesThePreferences)
{
    StartApplication();

    const struct {
        const char* name;
        const char* parent; // "" for the application folder
        const FSSpec* global;
    } folders[] = {
        { "NODES FOLDER \xC4", "", &gNodeFSSpec },
        { "TEMPLATES FOLDER \xC4", "", &gTemplateFSSpec },
        { "CHROMAKEY TEMPLATES FOLDER \xC4", "", &gTemplateFSSpec2 },
        { "TEST IMAGES FOLDER \xC4", "", &gTestImagesFSSpec },
        { "VORL PREFERENCES FOLDER \xC4", "", &gVorlPrefsFSSpec },
        { "VORL DATABASE FOLDER \xC4", "", &gSchoolDbFolderFSSpec },
        { "VORL MISCELLANEOUS FOLDER \xC4", "", &gMiscellaneousFolder },
        { "VORL IMAGE EDITOR FOLDER \xC4", "VORL MISCELLANEOUS FOLDER \xC4", &gImageEditorFolder },
        { "VORL FIRMWARE FOLDER \xC4", "VORL MISCELLANEOUS FOLDER \xC4", &gFirmwareFolder },
        { "VORL CHROMAKEY FOLDER \xC4", "VORL MISCELLANEOUS FOLDER \xC4", &gChromaKeyItemsFolder },
        { "VORL BACKUP APP FOLDER \xC4", "VORL MISCELLANEOUS FOLDER \xC4", &gBackupAppFolder },
        { "VORL SCRIPTS FOLDER \xC4", "VORL MISCELLANEOUS FOLDER \xC4", &gScriptFolder },
        { "VORL LOGOS FOLDER \xC4", "VORL MISCELLANEOUS FOLDER \xC4", &gExternalImageFolder },
        { "VORL CAMERA APP FOLDER \xC4", "VORL MISCELLANEOUS FOLDER \xC4", &gCameraAppFSSpec },
        { "VORL GRAPHICS FOLDER \xC4", "", &gOverlayFilesFSSpec },
        { "CUT-OUT FILES", "VORL GRAPHICS FOLDER \xC4", &gCutOutFilesFSSpec },
        { "GROUP PHOTO FILES", "VORL GRAPHICS FOLDER \xC4", &gStaticFilesFSSpec },
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.name);
        const std::string parent = *f.parent ? AppPath(OnDisk(f.parent)) : AppPath();
        const std::string path = parent + "/" + OnDisk(f.name);
        EXPECT_TRUE(fs::is_directory(path));
        std::string globalPath;
        ASSERT_EQ(FSSpecToPath(FSSpec { f.global->vRefNum, f.global->parID, {} }, globalPath), noErr);
        EXPECT_EQ(fs::path(globalPath), fs::path(path)); // the global names the folder in folder-id form
    }

    const std::string groupPhotos = AppPath(OnDisk("VORL GRAPHICS FOLDER \xC4") + "/GROUP PHOTO FILES");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(groupPhotos))
        if (entry.path().filename().string()[0] != '.')
            names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string> { "Group Photo 1", "Group Photo 2", "Group Photo 3" }));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        QImageReader reader(QString::fromStdString(groupPhotos + "/" + name));
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), QSize(200, 200));
    }

    // Saved after the validation: the stored sitting folders hold the main
    // images folder that validation made beside the application.
    EXPECT_TRUE(fs::is_directory(AppPath(OnDisk("MAIN IMAGES FOLDER \xC4"))));
    getMySittingDirectoryPrefs()->mainImagesFolder = tmyFSSpec {};
    ReadPreferences();
    EXPECT_EQ(getMySittingDirectoryPrefs()->mainImagesFolder.name, CStr63_AC("MAIN IMAGES FOLDER \xC4"));
    EXPECT_TRUE(HasAlias(4505));
}

TEST_F(StartUp, OldDatabaseFolderIsTakenOverOnlyWhenAlone)
{
    const std::string current = AppPath(OnDisk("VORL DATABASE FOLDER \xC4"));
    const std::string old = AppPath(OnDisk("VORL-X SCHOOL DATABASE FOLDER \xC4"));
    const struct {
        bool currentThere;
        const char* keptFile; // the file that must end up in the current folder
        bool oldRemains;
    } cases[] = {
        { false, "old.db", false },
        { true, "current.db", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currentThere ? "both there" : "only the old one");
        fs::remove_all(current);
        fs::remove_all(old);
        fs::create_directory(old);
        vorltest::WriteFileBytes(old + "/old.db", { 1 });
        if (c.currentThere) {
            fs::create_directory(current);
            vorltest::WriteFileBytes(current + "/current.db", { 2 });
        }
        StartApplication();
        EXPECT_TRUE(fs::exists(current + "/" + c.keptFile));
        EXPECT_EQ(fs::exists(old + "/old.db"), c.oldRemains);
        std::string used;
        ASSERT_EQ(FSSpecToPath(FSSpec { gSchoolDbFolderFSSpec.vRefNum, gSchoolDbFolderFSSpec.parID, {} }, used), noErr);
        EXPECT_EQ(fs::path(used), fs::path(current));
    }
}

TEST_F(StartUp, ExistingGroupPhotoFileIsKept)
{
    const std::string folder = AppPath(OnDisk("VORL GRAPHICS FOLDER \xC4") + "/GROUP PHOTO FILES");
    fs::create_directories(folder);
    vorltest::WriteFileBytes(folder + "/Group Photo 2", { 'k', 'e', 'e', 'p' });
    StartApplication();
    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/Group Photo 2"), (std::vector<unsigned char> { 'k', 'e', 'e', 'p' }));
    EXPECT_TRUE(fs::exists(folder + "/Group Photo 3"));
}

TEST_F(StartUp, PostedCommandsRunInOrderOnceStartUpHasReturned)
{
    auto app = std::make_unique<RecordingApplication>();
    bool timedOut = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (app->seen.size() >= 3)
            app->Quit(0);
    });
    poll.start(10);
    // The guard goes with the test (its context is the poll timer): it must
    // not fire into a later test's event loop.
    QTimer::singleShot(30000, &poll, [&] {
        timedOut = true;
        app->Quit(1);
    });
    EXPECT_EQ(app->Run(), 0);
    ASSERT_FALSE(timedOut);
    ASSERT_EQ(app->seen.size(), 3u);
    const long expected[] = { 1311, 1312, 1313 };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(app->seen[i].command, expected[i]);
        EXPECT_TRUE(app->seen[i].afterInitialState);
    }
    // 1311 made the main window, 1312 the input handler.
    ASSERT_NE(app->fMainWindow, nullptr);
    EXPECT_TRUE(app->fMainWindow->IsVisible());
    EXPECT_NE(getCurrentInputHandler(), nullptr);
    fApp = std::move(app);
}

TEST_F(StartUp, MainWindowTitleAndVersionFollowTheInputAndTheBundle)
{
    StoreInputType(17);
    RecordingApplication& app = StartApplication();
    auto* window = dynamic_cast<TMainWindow*>(app.fMainWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle().ToUtf8(), "Quintelo VORL-X [Input: Nikon Camera]"); // as made by 1311

    auto* version = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("vers")));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(TextOf(version), "Version:  " + GetBundleInfoString("CFBundleShortVersionString"));

    auto* caption = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("sste")));
    ASSERT_NE(caption, nullptr);
    const struct {
        short input;
        const char* dummyCameraName;
        const char* title;
        const char* caption;
    } cases[] = {
        { 14, "Studio Cam", "Quintelo VORL-X", "Start a sitting with the camera" },
        { 15, "", "Quintelo VORL-X [Input: ]", "Start a sitting with the camera" },
        { 17, "", "Quintelo VORL-X [Input: Nikon Camera]", "Start a sitting with the camera" },
        { 18, "", "Quintelo VORL-X [Input: Canon Camera]", "Start a sitting with the camera" },
        { 3, "", "Quintelo VORL-X [Input: JPEG]",
          "Images from the hot folder, card or files" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        caption->SetText(CStr255_AC("Start a sitting with the camera"), false);
        getMyInputPrefs()->input = c.input;
        getMyInputPrefs()->dummyCameraName = TemplatePascalStr<32>(c.dummyCameraName);
        window->UpdateTitle();
        EXPECT_EQ(window->GetTitle().ToUtf8(), c.title);
        EXPECT_EQ(TextOf(caption), c.caption);
    }

    // The camera face answers only for the camera input types.
    getMyInputPrefs()->input = 15;
    ASSERT_NE(getCurrentInputHandler(), nullptr);
    EXPECT_NE(getCurrentCameraHandler(), nullptr);
    getMyInputPrefs()->input = 1;
    EXPECT_EQ(getCurrentCameraHandler(), nullptr);
    EXPECT_NE(getCurrentInputHandler(), nullptr);
}

TEST_F(StartUp, MainWindowOnScreenIsItsViewResource)
{
    StoreInputType(14); // the title and the caption keep their resource texts
    RecordingApplication& app = StartApplication();
    TWindow* window = app.fMainWindow;
    ASSERT_NE(window, nullptr);
    window->UpdateWindow();

    QFile file(QString::fromStdString(vorltest::SourceResourcesPath() + "/views/1000.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(typeid(*window).name(), RegisteredViewTypeName(root["class"].toString().toUtf8().constData()));
    const QImage surface = window->GetSurfaceImage();
    const QImage shot = window->GetSurface()->grab().toImage();

    for (const QJsonValue& value : root["subviews"].toArray()) {
        const QJsonObject entry = value.toObject();
        const std::string id = entry["id"].toString().toStdString();
        SCOPED_TRACE(id);
        ASSERT_EQ(id.size(), 4u);
        TView* view = window->FindSubView(IdOf(id));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(typeid(*view).name(), RegisteredViewTypeName(entry["class"].toString().toUtf8().constData()));
        const QJsonArray f = entry["frame"].toArray();
        const QRect frame(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt());
        EXPECT_EQ(view->GetFrame(), CLongRect_AC(frame.left(), frame.top(), frame.left() + frame.width(),
                                                 frame.top() + frame.height()));
        const bool visible = entry["visible"].toBool(true);
        EXPECT_EQ(view->IsShown(), visible);

        if (auto* control = dynamic_cast<TNativeControl*>(view)) {
            QWidget* widget = control->GetWidget();
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->isVisible(), visible);
            if (!visible)
                continue;
            EXPECT_EQ(widget->geometry(), frame);
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            if (id != "vers") { // the version line is filled in when the window is made
                EXPECT_EQ(text, entry["text"].toString());
            }
            // Something is drawn there: not one plain colour.
            const QImage area = shot.copy(frame);
            bool varied = false;
            for (int y = 0; y < area.height() && !varied; ++y)
                for (int x = 0; x < area.width() && !varied; ++x)
                    varied = area.pixel(x, y) != area.pixel(0, 0);
            EXPECT_TRUE(varied);
        }
    }

    // The logo: its coloured pixels in the logo view, its white background
    // the window's own white.
    const QRect logo(230, 24, 300, 90);
    EXPECT_EQ(surface.pixel(logo.left() + 10, logo.top() + 45) & 0xFFFFFF, 0x1F4E8Cu);  // the blue square
    EXPECT_EQ(surface.pixel(logo.left() + 41, logo.top() + 29) & 0xFFFFFF, 0xFFFFFFu);  // the white ring
    EXPECT_EQ(surface.pixel(logo.left() + 1, logo.top() + 1) & 0xFFFFFF, 0xFFFFFFu);    // background
    int logoPixels = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if ((surface.pixel(x, y) & 0xFFFFFF) == 0x1F4E8C) {
                ++logoPixels;
                EXPECT_TRUE(logo.contains(x, y)) << x << ", " << y;
            }
    EXPECT_GT(logoPixels, 1000);

    // The menu item that carries 1182 forgets every floating window's frame
    // and keeps the identifiers.
    TFloatWindowHandler* frames = getFloatWindowHandler();
    ASSERT_NE(frames, nullptr);
    frames->SetFrame4Window(MakeOSType("ddtw"), CLongRect_AC(10, 20, 300, 400));
    frames->SetFrame4Window(MakeOSType("zzzz"), CLongRect_AC(1, 2, 3, 4));
    std::vector<unsigned long> ids;
    for (int i = 0; i < TFloatWindowHandler::kNumFloatWindows; ++i)
        ids.push_back(frames->GetEntry(i).id);
    short resetItem = 0;
    MenuRef menu = GetMenuHandle(1);
    for (short item = 1; item <= short(CountMenuItems(menu)); ++item)
        if (GetMenuItemCommand(menu, item) == 1182)
            resetItem = item;
    ASSERT_NE(resetItem, 0);
    app.seen.clear();
    EXPECT_TRUE(ChooseMenuItem(1, resetItem));
    ASSERT_EQ(app.seen.size(), 1u);
    EXPECT_EQ(app.seen[0].command, 1182);
    for (int i = 0; i < TFloatWindowHandler::kNumFloatWindows; ++i) {
        EXPECT_EQ(frames->GetEntry(i).id, ids[i]);
        EXPECT_EQ(frames->GetEntry(i).frame, CLongRect_AC());
    }
}

TEST_F(StartUp, EscapeInTheMainWindowAsksToQuit)
{
    RecordingApplication& app = StartApplication();
    ASSERT_NE(app.fMainWindow, nullptr);
    EXPECT_EQ(app.GetTarget(), app.fMainWindow);
    const struct {
        UInt32 character;
        bool quits;
    } keys[] = { { 27, true }, { 'q', false } };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.character);
        app.seen.clear();
        EventRecord record;
        record.what = keyDown;
        record.message = k.character;
        TToolboxEvent event(record);
        app.DispatchKeyEvent(&event);
        EXPECT_EQ(!app.seen.empty() && app.seen[0].command == cQuit, k.quits);
    }
}

TEST_F(StartUp, CommandOptionAndControlHeldSkipTheFolderValidation)
{
    InjectModifiers(cmdKey | optionKey | controlKey);
    StartApplication();
    EXPECT_TRUE(Contains(AlertTexts(fAlerts), "Do You Know What You Are Doing???"));
    EXPECT_NE(LogText().find("Skipping Folder Validation…"), std::string::npos);
    EXPECT_EQ(LogText().find("Validating Folders…"), std::string::npos);
    // No alias was looked at, and the default folders were not made.
    EXPECT_FALSE(HasAlias(4505));
    EXPECT_FALSE(fs::exists(AppPath(OnDisk("MAIN IMAGES FOLDER \xC4"))));
}

TEST_F(StartUp, TwoKeysHeldValidateAndTheMainImagesFolderIsFoundAgainAfterARename)
{
    InjectModifiers(cmdKey | controlKey);
    StartApplication();
    EXPECT_FALSE(Contains(AlertTexts(fAlerts), "Do You Know What You Are Doing???"));
    EXPECT_NE(LogText().find("Validating Folders…"), std::string::npos);
    const std::string made = AppPath(OnDisk("MAIN IMAGES FOLDER \xC4"));
    ASSERT_TRUE(fs::is_directory(made));
    ASSERT_TRUE(HasAlias(4505));

    // Renamed while the application was not running, then a restart.
    fApp.reset();
    const std::string renamed = AppPath("Studio Images");
    fs::rename(made, renamed);
    StartApplication();
    EXPECT_FALSE(fs::exists(made)); // not made again
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    EXPECT_EQ(prefs->mainImagesFolder.name, CStr63_AC("Studio Images"));
    std::string path;
    ASSERT_EQ(FSSpecToPath(FSSpec { prefs->mainVRefNum, prefs->mainDirID, {} }, path), noErr);
    EXPECT_EQ(fs::path(path), fs::path(renamed));
}

TEST_F(StartUp, LogFolderThatCannotBeFoundBecomesTheSharedUserDataFolder)
{
    auto logFolderPath = [] {
        const tFolderFSSpec& folder = getMyLogFilePrefs()->saveLogFileFolder;
        std::string path;
        EXPECT_EQ(FSSpecToPath(ItemFormOf(folder), path), noErr);
        return fs::path(path);
    };
    const std::string shared = StandardFolderPath(kSharedUserDataFolderType);
    ASSERT_FALSE(fs::exists(shared));
    StartApplication();
    ASSERT_TRUE(fs::is_directory(shared)); // made when missing
    EXPECT_EQ(logFolderPath(), fs::path(shared));
    EXPECT_TRUE(HasAlias(4515));

    // A folder the operator chose is kept; once it is gone, the shared folder
    // takes its place again. (Its name is this run's own: a gone folder's
    // alias finds a folder of the same name elsewhere on the volume.)
    fApp.reset();
    const std::string chosen = AppPath("Print Logs " + fs::path(vorltest::TestRoot()).filename().string());
    vorltest::ChooseFolder(getMyLogFilePrefs()->saveLogFileFolder, chosen);
    SavePreferences();
    StartApplication();
    EXPECT_EQ(logFolderPath(), fs::path(chosen));

    fApp.reset();
    fs::remove_all(chosen);
    StartApplication();
    EXPECT_EQ(logFolderPath(), fs::path(shared));
}

// The studio's main images and spooler folders on a disk that is not mounted
// at start (a network share, an external disk not up yet): the operator is
// told which folders are away, the day works in the folders beside the
// application meanwhile, and the studio's choice is kept for when the disk is
// back.
TEST_F(StartUp, FoldersOnADiskNotMountedAreToldAndTheirChoiceKept)
{
    StartApplication(); // the default folders and their aliases
    fApp.reset();
    std::map<short, QByteArray> chosen;
    for (short id : { short(4505), short(4506) }) {
        AliasHandle alias = ReadAliasHandle(id);
        ASSERT_NE(alias, nullptr) << id;
        AliasRecordInfo info;
        ASSERT_TRUE(ParseAliasRecord(reinterpret_cast<const unsigned char*>(*alias),
                                     std::size_t(GetHandleSize(alias)), info));
        DisposeHandle(alias);
        info.volumeUUID = "5e1f0000-0000-4000-8000-00000000d15c";
        info.volumeName = "STUDIO-RAID";
        info.relativePath = info.name = id == 4505 ? "Studio Images" : "Spooler";
        const std::vector<unsigned char> bytes = SerializeAliasRecord(info);
        chosen[id] = QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        ASSERT_TRUE(WriteToMyUserDefaults(PlistValue(chosen[id]), AliasHandleKey(id), true));
    }

    StartApplication();
    int mainTold = 0, spoolerTold = 0;
    for (const std::string& text : AlertTexts(fAlerts)) {
        mainTold += text.find("main images folder \"Studio Images\" on the disk \"STUDIO-RAID\"") != std::string::npos;
        spoolerTold += text.find("spooler folder \"Spooler\" on the disk \"STUDIO-RAID\"") != std::string::npos;
    }
    EXPECT_EQ(mainTold, 1);
    EXPECT_EQ(spoolerTold, 1);
    // Meanwhile the sittings go to the folder beside the application.
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    std::string path;
    ASSERT_EQ(FSSpecToPath(FSSpec { prefs->mainVRefNum, prefs->mainDirID, {} }, path), noErr);
    EXPECT_EQ(fs::path(path), fs::path(AppPath(OnDisk("MAIN IMAGES FOLDER \xC4"))));
    // The choice survives the day's saves.
    SavePreferences();
    for (const auto& [id, bytes] : chosen)
        EXPECT_EQ(ReadFromMyUserDefaults(AliasHandleKey(id)).toData(), bytes) << "alias " << id << " was replaced";
}

// ---- A second copy ------------------------------------------------------------------------

constexpr const char* kParentRootVariable = "VORL_SECOND_COPY_PARENT_ROOT";

// The child's side: the parent's runtime, state and application folders.
void RunAsSecondCopy(const std::string& parentRoot)
{
    ::setenv("XDG_RUNTIME_DIR", (parentRoot + "/runtime").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (parentRoot + "/home/.local/state").c_str(), 1);
    SetApplicationFolderPath(parentRoot + "/VORL-X");
    vorltest::EnsureQtApplication();
    vorltest::RecordingAlertPresenter alerts;
    int result = -1;
    {
        TVorl2000Application app;
        result = app.Run(); // ends before the loop runs
    }
    std::ofstream out(parentRoot + "/second-copy-alerts.txt");
    for (const std::string& text : AlertTexts(alerts))
        out << text << "\n";
    out << "result " << result << "\n";
}

TEST(SecondCopy, IsRefusedAndEndsAfterItsLogHeaderBeforeAnyFolder)
{
    if (const char* parentRoot = std::getenv(kParentRootVariable)) {
        RunAsSecondCopy(parentRoot);
        return;
    }
    vorltest::EnsureQtApplication();
    ASSERT_FALSE(isVorlRunning()); // this process is the first copy

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kParentRootVariable, QString::fromStdString(vorltest::TestRoot()));
    // The child runs this one test, whichever shard of the binary this is.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                { QStringLiteral("--gtest_filter=SecondCopy.IsRefusedAndEndsAfterItsLogHeaderBeforeAnyFolder") });
    ASSERT_TRUE(child.waitForFinished(90000));
    EXPECT_EQ(child.exitCode(), 0);

    std::ifstream in(vorltest::TestRoot() + "/second-copy-alerts.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string> { "Another version of VORL-X is already running…", "result 0" }));
    EXPECT_FALSE(LogText().empty()); // the child wrote its log header
    // and made no folder (the first copy's lock file is all there is)
    for (const auto& entry : fs::directory_iterator(AppPath()))
        EXPECT_FALSE(entry.is_directory()) << entry.path();
}

// ---- The current input handler -----------------------------------------------------------

int gCountingHandlersDestroyed = 0;

// Camera face first, as the Canon handler is laid out.
class CountingHandler : public TCameraHandler, public TVORLFileHandler {
public:
    ~CountingHandler() override { ++gCountingHandlersDestroyed; }
};

TEST(CurrentInputHandler, IsDestroyedAsTheClassItWasMadeAsAfterTheInputTypeChanged)
{
    vorltest::EnsureQtApplication();
    TVorl2000Application app;

    getMyInputPrefs()->input = 15;
    app.initializeInputHandler();
    auto* made = dynamic_cast<TDummyCameraHandler*>(getCurrentInputHandler());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dynamic_cast<TDummyCameraHandler*>(getCurrentCameraHandler()), made); // one object, two faces
    getMyInputPrefs()->input = 1; // changed during a sitting
    app.destroyFileHandler(1);
    EXPECT_EQ(getCurrentInputHandler(), nullptr);
    EXPECT_EQ(getCurrentCameraHandler(), nullptr);

    gCountingHandlersDestroyed = 0;
    auto* counting = new CountingHandler;
    adoptCurrentInputHandler(counting, counting, [counting] { delete counting; });
    getMyInputPrefs()->input = 7;
    app.destroyFileHandler(7);
    EXPECT_EQ(gCountingHandlersDestroyed, 1);
    EXPECT_EQ(getCurrentInputHandler(), nullptr);
    app.destroyFileHandler(7); // none left: only clears
    EXPECT_EQ(gCountingHandlersDestroyed, 1);
}

} // namespace
