// The main window's ways into the preview window, driven as the operator
// drives them: the application started offscreen, its file dialogs answered
// by the file-dialog responder, its modal windows by a modal responder and
// its alerts by the recording presenter, over JPEGs written by the test.

#include "prevwin/PreviewWindowFixture.h"

#include "app/MainWindow.h"
#include "app/Vorl2000Application.h"
#include "foundation/AppFolders.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/PreviewImagePrefs.h"
#include "preview/TThumbNailWindow.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "sittings/ImageProperties.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "prefs/SittingDirectoryPrefs.h"

#include "support/FileDialogResponder.h"
#include "support/OperatorClicks.h"
#include "support/StartedApplication.h"

#include "base/CList_AC.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "prefs/PanelControls.h"
#include "system/SysBeep.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <map>
#include <memory>

namespace {

using prevwintest::Rgb;
using prevwintest::SolidJPEG;
using Names = std::vector<std::string>;

// ReturnToMain chooses this command from the menu.
constexpr CommandNumber kReturnToMainWindow = 1000;
// Compared whole with the message shown, so it has to match the application's wording to the last
// character.
constexpr const char* kNoImagesText = "No images were found in the chosen files or folder.";

// The station's handler that also records the commands that reach it and
// can stop the progress window once it has accepted `stopAfter` images, as
// the operator's click on its stop button does.
class EntryHandler : public prevwintest::StationHandler {
public:
    // The answer of the base check goes back unchanged. The rest only watches: while a progress
    // window is up, its number and title are noted, since the window is no longer there to ask
    // once the entry point has returned.
    bool IsValidFile(TFile* file) override
    {
        const bool valid = TAllFilesHandler::IsValidFile(file);
        if (gProgressIndicator && gProgressIndicator->GetProgressWindow()) {
            progressWindow = gProgressIndicator->GetWindowID();
            // A window without a static 'titl' text leaves the title noted before as it is, which
            // is why a test clears progressTitle before each pass.
            if (auto* title = dynamic_cast<TStaticText*>(gProgressIndicator->GetProgressWindow()->FindSubView(MakeOSType("titl")))) {
                CStr255_AC text;
                title->GetText(text);
                progressTitle = text.ToUtf8();
            }
        }
        // The order of the conditions matters: only valid files are counted, and only while a stop
        // is wanted. With stopAfter 2 the first valid image makes accepted 1, the second makes it
        // 2 and sets the flag. Being an equality, it fires once; a test that runs again resets
        // accepted to 0.
        if (valid && stopAfter > 0 && ++accepted == stopAfter && gProgressIndicator)
            gProgressIndicator->fCancelled = true;
        // The image that triggers the stop is still reported as valid, so it is among the images
        // kept: stopAfter 2 leaves two images, not one.
        return valid;
    }
    bool DoHandleMyMenus(long command) override
    {
        // Only the two commands that the empty preview window posts are taken and recorded. The
        // tests use the record to show that a command did not get here, so commands stays empty
        // when the window deals with 3333 itself.
        if (command != 3333 && command != 1197)
            return false;
        commands.push_back(command);
        return true;
    }
    int stopAfter { 0 };
    int accepted { 0 };
    short progressWindow { 0 }; // the progress window while images were read
    std::string progressTitle;
    std::vector<long> commands;
};

// The windows posed modally: their identifiers in order; window 1021 gets
// its name typed before it is answered.
struct PosedWindow {
    IDType identifier;
    // Stays empty for a window that has no static 'text' item.
    std::string text; // the 'text' line, where the window has one
};

// Starts the whole application for each test, with known preferences, a fixed screen and one
// recording handler in both the input and the camera role. A test sets its answers first
// (typedName, answers, a dialog responder, queued alert answers), then drives an entry point, then
// checks the windows, the handler's list and the records. Whatever is global is put back in
// TearDown.
class PreviewEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = vorltest::StartApplication();
        ASSERT_NE(app->fMainWindow, nullptr);
        // One display of fixed size, so that the windows are laid out alike on every machine.
        // TearDown takes the provider away again.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1440, 900) }; });
        // Taken before the first preference is changed. The values fill the struct `saved` by
        // position, so this list and the struct's members must keep the same order; a further
        // preference needs its place in both and its line in TearDown.
        saved = { *getMyInputPrefs(), *getMyPreviewPrefs(), *getMyPreviewImagePrefs(), *getMyAdvanced2Prefs(),
                  *getMyNewOneUpPrefs(), sittingFSSpec, *getMySittingDirectoryPrefs() };
        // The defaults come first, because they would overwrite the single settings made below.
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        getMyPreviewPrefs()->thumbnailSize = 2;
        getMyPreviewPrefs()->startupMode = 1;
        getMyPreviewPrefs()->scrollToEnd = 0;
        getMyPreviewPrefs()->doNotloadImageAtStartup = 0;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        getMyInputPrefs()->input = 2;
        getMyAdvanced2Prefs()->advanceToNextUnprocessed = 0;
        getMyAdvanced2Prefs()->enableTimerMode = 0;
        getMyAdvanced2Prefs()->doNewStuff = 0;
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyAdvanced2Prefs()->wexoStuff = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        getMyPreviewImagePrefs()->previewImagesChoice = 1;
        getMyPreviewImagePrefs()->sortMethod = 1;
        // The dialogs start in the sitting folder; the empty preview window
        // with a folder starts in the main images folder.
        sittingPath = filetest::Scratch("entry-sitting");
        sittingFSSpec = filetest::FolderSpec(sittingPath);
        mainImages = filetest::Scratch("entry-main-images");
        // A directory ID means something only together with its volume, so the two fields are
        // always set as a pair.
        getMySittingDirectoryPrefs()->mainVRefNum = filetest::FolderSpec(mainImages).vRefNum;
        getMySittingDirectoryPrefs()->mainDirID = filetest::DirIDOf(mainImages);
        // The application's own handlers are kept for TearDown. The test's handler is a member of
        // the fixture and ends with it, so the globals must not point at it afterwards.
        appInput = getCurrentInputHandler();
        appCamera = getCurrentCameraHandler();
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        beeps = SysBeepCount();
        // The responder holds `this` and stays in force until TearDown or until a test sets
        // another.
        SetModalResponder([this](TWindow* window) { return Answer(window); });
    }

    // The order matters: the window closes while the test's handler is still the current one, and
    // the preferences are restored after that, because closing the window reads the stored ones
    // and would undo the restoring.
    void TearDown() override
    {
        // No modal window should reach this fixture's Answer any more once the tear-down has
        // begun.
        SetModalResponder(nullptr);
        if (app->fPreviewWindow)
            app->fPreviewWindow->Close();
        // The list is emptied after the window that shows its images has closed.
        handler.ClearFileList();
        setCurrentInputHandler(appInput);
        setCurrentCameraHandler(appCamera);
        *getMyInputPrefs() = saved.input;
        *getMyPreviewPrefs() = saved.preview;
        *getMyPreviewImagePrefs() = saved.previewImages;
        *getMyAdvanced2Prefs() = saved.advanced2;
        *getMyNewOneUpPrefs() = saved.oneUp;
        sittingFSSpec = saved.sitting;
        *getMySittingDirectoryPrefs() = saved.folders;
        // The handler may have set the flag to act as the stop button. Cleared here so that the
        // next reading does not begin as a stopped one.
        if (gProgressIndicator)
            gProgressIndicator->fCancelled = false;
        SetDisplayProvider(nullptr);
        vorltest::StopApplication(app);
    }

    // Stands in for the operator at every modal window: it notes the window, types the name where
    // there is a field for it, and returns the identifier of the button to press.
    IDType Answer(TWindow* window)
    {
        PosedWindow posed { window->GetIdentifier(), {} };
        if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("text")))) {
            CStr255_AC line;
            text->GetText(line);
            posed.text = line.ToUtf8();
        }
        // Noted before anything is typed or answered, so posedWindows keeps the order in which the
        // windows came up.
        posedWindows.push_back(posed);
        // Every window with an editable 'name' item gets the text, whichever window it is; with
        // typedName empty the field is cleared.
        if (auto* name = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("name"))))
            name->SetText(CStr255_AC(typedName.c_str()), false);
        // A test needs an entry only for a window it wants answered otherwise than with OK.
        if (auto found = answers.find(posed.identifier); found != answers.end())
            return found->second;
        // Identifiers have four characters, so the two blanks belong to it.
        return MakeOSType("ok  ");
    }

    // A folder of solid JPEGs (name, colour) under the test's root.
    std::string Folder(const std::string& name, const std::vector<std::pair<std::string, Rgb>>& images)
    {
        // The running number keeps folders apart that have the same name: two calls with "files"
        // give entry-1-files and entry-2-files, so a second pass does not find the first one's
        // images. The count starts again with each test.
        const std::string folder = filetest::Scratch("entry-" + std::to_string(++folders) + "-" + name);
        for (const auto& [file, colour] : images)
            vorltest::WriteFileBytes(folder + "/" + file, SolidJPEG(32, 24, colour));
        return folder;
    }

    // Gives the names in the order of the list, so a comparison with it also checks the sorting.
    Names Listed() const
    {
        Names names;
        TImageFileList* list = handler.GetFileList();
        // The list counts its images from 1, hence the start and the `<=`.
        for (long i = 1; i <= list->GetSize(); ++i)
            names.push_back(CStr255_AC(list->GetImage(i)->GetFileName()).ToUtf8());
        return names;
    }

    // The texts of the messages shown (DisplayNormalMessage).
    std::vector<std::string> Messages() const
    {
        // Alerts are gathered first and panels after them. The last text is therefore the latest
        // one only among messages of the same kind.
        std::vector<std::string> texts;
        for (const auto& call : alerts.Alerts())
            if (call.alertID == 1001)
                texts.push_back(call.params[0] + call.params[1]);
        for (const auto& panel : alerts.Panels())
            texts.push_back(panel.message);
        return texts;
    }
    bool Showed(const std::string& text) const
    {
        // Messages builds a new list at each call; begin and end have to come from one and the
        // same.
        const auto texts = Messages();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // The preview window opened for `count` images in place of the main window.
    void ExpectOpenWith(short count)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. Tests that go on
        // to use the window therefore check the pointer again.
        ASSERT_NE(app->fPreviewWindow, nullptr);
        EXPECT_TRUE(app->fPreviewWindow->IsShown());
        EXPECT_FALSE(app->fMainWindow->IsShown());
        EXPECT_EQ(handler.GetNumberOfFiles(), count);
    }
    void ExpectNothingOpen() const
    {
        EXPECT_EQ(app->fPreviewWindow, nullptr);
        // Looks among the open windows as well, since a cleared pointer in the application does
        // not prove that the window is gone.
        EXPECT_EQ(FindWindowWithIdentifier(kPreviewWindowIdentifier), nullptr);
        EXPECT_TRUE(app->fMainWindow->IsShown());
    }

    // The operator's File > Return to Main Window.
    void ReturnToMain()
    {
        // Goes through the menu so that the command's own questions and refusals take place. The
        // call succeeds even if the window then stays open, as it does during a recording; the
        // caller checks the outcome.
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(kReturnToMainWindow, &why)) << why;
    }

    // Item `item` of the preview menu, which a Control-click on Preview
    // Images pops up.
    void ChoosePreviewItem(short item)
    {
        TView* button = app->fMainWindow->FindSubView(MakeOSType("drdr"));
        // Reaching the button is checked first, so that a covered or disabled one is reported with
        // its reason and not as a wrong menu item.
        std::string why;
        ASSERT_TRUE(vorltest::CanReachControl(button, &why)) << why;
        EXPECT_EQ(vorltest::ControlClickItem(button, item), item);
    }

    // Clicks a control of the main window, named by its four characters. A shorter text must not
    // be passed, as four are read without looking for the end.
    void Press(const char* id) const
    {
        IDType identifier = 0;
        // Packs the characters with the first one highest: 'd', 'r', 'd', 'r' (0x64, 0x72, 0x64,
        // 0x72) give 0x64726472. The cast to unsigned char keeps a character above 0x7F from
        // filling the upper bits with its sign.
        for (int i = 0; i < 4; ++i)
            identifier = (identifier << 8) | static_cast<unsigned char>(id[i]);
        TView* control = app->fMainWindow->FindSubView(identifier);
        ASSERT_NE(control, nullptr) << id;
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
    }

    std::unique_ptr<TVorl2000Application> app;
    vorltest::RecordingAlertPresenter alerts;
    // Serves as input handler and camera handler at once, so the tests can ask this one object for
    // the list, the current file and the commands.
    EntryHandler handler;
    TVORLFileHandler* appInput { nullptr };
    TCameraHandler* appCamera { nullptr };
    // From a window's identifier to the button that answers it.
    std::map<IDType, IDType> answers;
    std::string typedName;
    std::string sittingPath;
    std::string mainImages;
    std::vector<PosedWindow> posedWindows;
    int beeps { 0 };
    int folders { 0 };
    // The members are filled by position in SetUp.
    struct {
        tInputPrefs input;
        tPreviewPrefStruct preview;
        tPreviewImagePrefStruct previewImages;
        tAdvanced2Prefs advanced2;
        tNewOneUpPrefStruct oneUp;
        FSSpec sitting;
        tSittingDirectoryStruct folders;
    } saved;
};

// Each pair of these differs by the full 255 in two channels, so a pixel that CountNear accepts
// for one cannot count for another.
const Rgb kRed { 255, 0, 0 }, kGreen { 0, 255, 0 }, kBlue { 0, 0, 255 };

TEST_F(PreviewEntryTest, PreviewButtonOpensTheChosenFilesInTheirOrder)
{
    // sortMethod 1: the standing (name) order; 2: creation date, then the
    // standing order kept for images added later.
    for (short sortMethod : { 1, 2 }) {
        SCOPED_TRACE(sortMethod);
        getMyPreviewImagePrefs()->sortMethod = sortMethod;
        const std::string folder = Folder("files", { { "a.jpg", kRed }, { "b.jpg", kGreen }, { "c.jpg", kBlue } });
        // Created in the order c, a, b.
        const std::map<std::string, unsigned long> created { { "c.jpg", 3000000000u }, { "a.jpg", 3000000100u }, { "b.jpg", 3000000200u } };
        // Set explicitly, 100 apart, because files written one right after the other could share a
        // date. The order by date, c, a, b, differs from the order by name, so the two sort
        // methods cannot be mistaken for each other. The values do not fit a signed 32-bit number,
        // hence the `u`.
        for (const auto& [name, date] : created) {
            TFile file;
            ASSERT_EQ(file.Specify(filetest::ItemSpec(folder, name)), noErr);
            ASSERT_EQ(file.SetCreationDate(date), noErr);
        }
        // A new responder in each pass, so its records hold only this pass's dialog.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(folder);
        Press("drdr");
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(dialogs.Records()[0].prompt, QStringLiteral("Please choose a folder or files."));
        EXPECT_EQ(dialogs.Records()[0].title, QStringLiteral("Choose a folder or file(s)…"));
        EXPECT_EQ(dialogs.Records()[0].folder.toStdString(), sittingPath) << "the sitting folder first";
        ExpectOpenWith(3);
        // By date: c at 3000000000, a 100 later, b 200 later. By name: a, b, c.
        EXPECT_EQ(Listed(), sortMethod == 2 ? (Names { "c.jpg", "a.jpg", "b.jpg" }) : (Names { "a.jpg", "b.jpg", "c.jpg" }));
        // Expected for both methods: the order by date is applied once on opening and does not
        // remain as the list's sort field.
        EXPECT_EQ(handler.GetFileList()->GetSortField1(), kSortStanding);
        EXPECT_EQ(handler.GetFileList()->GetSortField2(), kSortStanding);
        ReturnToMain();
        ExpectNothingOpen();
    }
}

TEST_F(PreviewEntryTest, OneFolderIsReadWithItsSubFoldersAndAStopAsksToKeep)
{
    const struct {
        int stopAfter;
        short answer; // alert 1042
        bool opens;
        short count;
    } cases[] = {
        { 0, 0, true, 3 },  // no stop: the folder and its sub-folder
        { 2, 1, true, 2 },  // stopped after two images, kept
        { 2, 2, false, 0 }, // stopped, not kept: the list is emptied
    };
    for (const auto& c : cases) {
        // Makes one number of the case for the failure text: 0, 21 or 22.
        SCOPED_TRACE(c.stopAfter * 10 + c.answer);
        const std::string folder = Folder("one", { { "a.jpg", kRed }, { "b.jpg", kGreen } });
        filetest::MakeFolders(folder + "/Sub");
        vorltest::WriteFileBytes(folder + "/Sub/c.jpg", SolidJPEG(32, 24, kBlue));
        handler.stopAfter = c.stopAfter;
        // The handler keeps its counts from the pass before; without these resets the second case
        // would start at a wrong count and the checks of the progress window could pass on old
        // values.
        handler.accepted = 0;
        handler.progressWindow = 0;
        handler.progressTitle.clear();
        // The presenter collects alerts over the whole test, so each pass compares with the number
        // at its start.
        const std::size_t alertsBefore = alerts.Alerts().size();
        // Queued only where the alert is due; an answer left over would go to a later alert.
        if (c.answer)
            alerts.QueueAnswer(c.answer);
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(folder);
        EXPECT_EQ(app->DoNewPreviewImages(true), c.opens);
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(dialogs.Records()[0].prompt, QStringLiteral("Please choose a folder of images."));
        // Was 0 before the call, so this shows that the progress window was up while this pass
        // read its images.
        EXPECT_EQ(handler.progressWindow, 9012);
        EXPECT_EQ(handler.progressTitle, "Getting Files…");
        const auto shown = alerts.Alerts();
        if (c.answer) {
            ASSERT_EQ(shown.size(), alertsBefore + 1);
            EXPECT_EQ(shown.back().alertID, 1042);
            // The alert names the number of images read up to the stop, as text.
            EXPECT_EQ(shown.back().params[0], "2");
        } else {
            EXPECT_EQ(shown.size(), alertsBefore);
        }
        if (c.opens)
            ExpectOpenWith(c.count);
        else
            ExpectNothingOpen();
        // Matters most for the stop that is not kept, where nothing opens and the two images
        // already read must be gone again.
        EXPECT_EQ(handler.GetNumberOfFiles(), c.count);
        if (app->fPreviewWindow)
            ReturnToMain();
    }
}

TEST_F(PreviewEntryTest, CancelledDialogAndFoldersWithoutImages)
{
    // Not quite empty: the text file makes sure that a file which is no image does not count as
    // one.
    const std::string empty = Folder("empty", {});
    vorltest::WriteFileBytes(empty + "/notes.txt", { 'h', 'i' });
    const struct {
        const char* name;
        bool cancel;
        bool school;
        bool opens;
        bool told;
    } cases[] = {
        { "cancelled", true, false, false, false },
        { "no images", false, false, false, true },
        { "no images, school photography", false, true, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs through both kinds of dialog, the one for files or folders and the one
        // for a single folder.
        for (bool oneFolder : { false, true }) {
            SCOPED_TRACE(oneFolder);
            // (Closing the preview window reads the preferences again.)
            getMyInputPrefs()->enableCustomerOrderMode = c.school ? 1 : 0;
            const int beepsBefore = SysBeepCount();
            const std::size_t messagesBefore = Messages().size();
            vorltest::FileDialogResponder dialogs;
            if (c.cancel)
                dialogs.AnswerCancel();
            else
                dialogs.AnswerPath(empty);
            // With the customer order mode on, a folder without images still opens the window,
            // with 0 images and no message; with it off, the operator gets one beep and one
            // message and stays in the main window.
            EXPECT_EQ(app->DoNewPreviewImages(oneFolder), c.opens);
            EXPECT_EQ(SysBeepCount() - beepsBefore, c.told ? 1 : 0);
            EXPECT_EQ(Messages().size() - messagesBefore, c.told ? 1u : 0u);
            if (c.told) {
                EXPECT_EQ(Messages().back(), kNoImagesText);
            }
            if (c.opens)
                ExpectOpenWith(0);
            else
                ExpectNothingOpen();
            if (app->fPreviewWindow)
                ReturnToMain();
        }
    }
}

TEST_F(PreviewEntryTest, CustomerSetWindowComesInsteadOfTheDialog)
{
    for (IDType answer : { MakeOSType("canc"), MakeOSType("hoop"), MakeOSType("brin") }) {
        SCOPED_TRACE(answer);
        // (A chosen set reads every preference again.)
        getMyAdvanced2Prefs()->doNewStuff = 1;
        // Both switches would bring up the choice of unprocessed images too, and the single posed
        // window counted below would no longer be alone.
        getMyAdvanced2Prefs()->advanceToNextUnprocessed = 0;
        getMyAdvanced2Prefs()->enableTimerMode = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        answers[MakeOSType("cust")] = answer;
        posedWindows.clear();
        const std::size_t messagesBefore = Messages().size();
        vorltest::FileDialogResponder dialogs;
        // False for every answer, but for different reasons: after Cancel nothing was chosen,
        // while a chosen set goes on to look for images and finds none. The message checked below
        // tells the two apart.
        EXPECT_FALSE(app->DoNewPreviewImages(false));
        ASSERT_EQ(posedWindows.size(), 1u);
        EXPECT_EQ(posedWindows[0].identifier, MakeOSType("cust"));
        EXPECT_TRUE(dialogs.Records().empty()) << "no file dialog follows";
        const bool chosen = answer != MakeOSType("canc");
        // Set to 0 above, so a value other than 0 comes from the chosen set.
        EXPECT_EQ(getMyInputPrefs()->enableCustomerOrderMode != 0, chosen);
        const auto messages = Messages();
        if (chosen) {
            // The search starts behind the messages counted before this pass, because the list
            // goes on growing from one answer to the next.
            EXPECT_NE(std::find(messages.begin() + long(messagesBefore), messages.end(), kNoImagesText), messages.end());
        } else {
            EXPECT_EQ(messages.size(), messagesBefore);
        }
        ExpectNothingOpen();
    }
}

TEST_F(PreviewEntryTest, BaseNameAndUnprocessedImagesReadOnlyTheirImages)
{
    // The base name: window 1021 asks for it; only names that contain it,
    // in the folder and its sub-folders.
    const std::string named = Folder("named", { { "IMG_001.jpg", kRed }, { "XIMG_002.jpg", kGreen }, { "DSC_003.jpg", kBlue } });
    // One match lies a level down, to show that the sub-folders are searched by name as well.
    filetest::MakeFolders(named + "/Sub");
    vorltest::WriteFileBytes(named + "/Sub/IMG_004.jpg", SolidJPEG(32, 24, kBlue));
    {
        // Chosen to sit at the start of IMG_001 and IMG_004 but inside XIMG_002, so a check of the
        // beginning alone would find two images instead of three. DSC_003 does not contain it.
        typedName = "IMG_00";
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(named);
        app->DoPreviewImagesWithBaseName();
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(dialogs.Records()[0].prompt, QStringLiteral("Please choose a folder of images."));
        ASSERT_EQ(posedWindows.size(), 1u);
        EXPECT_EQ(posedWindows[0].text, "Base Name");
        ExpectOpenWith(3);
        // Sorted first, since the test does not lay down in which order folder and sub-folder are
        // read.
        Names listed = Listed();
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (Names { "IMG_001.jpg", "IMG_004.jpg", "XIMG_002.jpg" }));
        ReturnToMain();
    }
    {
        // Cancelled: nothing is read.
        answers[MakeOSType("inam")] = MakeOSType("canc");
        vorltest::FileDialogResponder dialogs;
        // A folder is offered all the same: if the cancelled name were ignored, three images would
        // be read and the count below would show it.
        dialogs.AnswerPath(named);
        app->DoPreviewImagesWithBaseName();
        EXPECT_EQ(handler.GetNumberOfFiles(), 0);
        ExpectNothingOpen();
    }

    // Unprocessed: the processed image is skipped, the one in process and
    // the unmarked one are read.
    const std::string marked = Folder("marked", { { "a.jpg", kRed }, { "b.jpg", kGreen }, { "c.jpg", kBlue } });
    // Leaves one image in each state: a processed, b in process, c without any mark. Only the
    // first counts as done.
    ASSERT_TRUE(updateProcessFile(1, QString::fromStdString(marked + "/a.jpg")));
    ASSERT_TRUE(markAsInProcess(QString::fromStdString(marked + "/b.jpg")));
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(marked);
    app->DoPreviewImagesWithUnprocessed();
    ExpectOpenWith(2);
    EXPECT_EQ(Listed(), (Names { "b.jpg", "c.jpg" }));
}

TEST_F(PreviewEntryTest, EmptyPreviewWindowAndTheOneWithAFolder)
{
    ASSERT_TRUE(app->EnterPreviewWindowWithoutImages());
    ExpectOpenWith(0);
    // Refused without harm to the window that is open, which goes on being used below.
    EXPECT_FALSE(app->EnterPreviewWindowWithoutImages()) << "one preview window at a time";
    {
        vorltest::FileDialogResponder dialogs;
        EXPECT_FALSE(app->EnterPreviewWindowWithoutImagesWithSettingDirectory());
        EXPECT_TRUE(dialogs.Records().empty());
    }
    // Whatever was posed while the window opened is dropped, so front() is the window that the
    // posted command brings up.
    posedWindows.clear();
    // Entering the window only queues its command; it runs when this call gives it its turn.
    app->RunPostedCommands();
    // 3333 is the preview window's own: it asks for images of an earlier
    // sitting, starting with the folder name (an empty one ends it).
    EXPECT_TRUE(handler.commands.empty());
    ASSERT_FALSE(posedWindows.empty());
    EXPECT_EQ(posedWindows.front().identifier, MakeOSType("fdnm"));
    // Barcode mode belongs to the entry with a folder; this window was opened without one.
    EXPECT_FALSE(app->fPreviewWindow->GetBarcodeMode());
    ReturnToMain();
    ExpectNothingOpen();

    handler.commands.clear();
    const std::string folder = Folder("barcode", {});
    // (Closing the preview window read the preferences again.)
    getMySittingDirectoryPrefs()->mainVRefNum = filetest::FolderSpec(mainImages).vRefNum;
    getMySittingDirectoryPrefs()->mainDirID = filetest::DirIDOf(mainImages);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    ASSERT_TRUE(app->EnterPreviewWindowWithoutImagesWithSettingDirectory());
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt, QStringLiteral("Please choose a folder or files."));
    // Unlike the Preview Images button, which starts in the sitting folder, this entry starts in
    // the main images folder.
    EXPECT_EQ(dialogs.Records()[0].folder.toStdString(), mainImages);
    ExpectOpenWith(0);
    // The window has no images, so the chosen folder can be seen only in the handler's current
    // file, whose volume and parent directory must both be those of the folder.
    FSSpec current {};
    handler.GetCurrentFile(&current);
    EXPECT_EQ(current.vRefNum, filetest::FolderSpec(folder).vRefNum);
    const SInt32 currentFolder = current.parID;
    EXPECT_EQ(currentFolder, filetest::DirIDOf(folder)) << "the chosen folder is the handler's folder";
    EXPECT_TRUE(app->fPreviewWindow->GetBarcodeMode());
    // The posted 1197 starts the next customer: in barcode mode the image
    // search asks for the number.
    posedWindows.clear();
    app->RunPostedCommands();
    ASSERT_FALSE(posedWindows.empty());
    EXPECT_EQ(posedWindows.front().identifier, MakeOSType("bcnm"));

    // Back to the main window before the posted command's turn: the closed
    // window is not told anything.
    ReturnToMain();
    handler.commands.clear();
    // Opened and left at once, with the queued command not yet run. When its turn comes there is
    // no preview window, so neither the handler hears of it nor does a window ask anything.
    ASSERT_TRUE(app->EnterPreviewWindowWithoutImages());
    ReturnToMain();
    posedWindows.clear();
    app->RunPostedCommands();
    EXPECT_TRUE(handler.commands.empty());
    EXPECT_TRUE(posedWindows.empty());

    // A cancelled folder dialog opens nothing.
    vorltest::FileDialogResponder cancelled;
    cancelled.AnswerCancel();
    EXPECT_FALSE(app->EnterPreviewWindowWithoutImagesWithSettingDirectory());
    ExpectNothingOpen();
}

TEST_F(PreviewEntryTest, SpecialPackageOnTheWayBackToTheMainWindow)
{
    // These preferences are not among those the fixture saves, so the test puts them back itself
    // at its end.
    const tBarcodeAppPrefs savedBarcode = *getMyBarcodeAppPrefs();
    getMyBarcodeAppPrefs()->printSpecialPackageOnReturnToMain = 1;
    getMyBarcodeAppPrefs()->specialPackageNumber = 4; // no such package
    // Counts alert 1091 since the start of the test, so the expected values add up: 0, then 1,
    // then 2.
    auto asked = [this] {
        const auto calls = alerts.Alerts();
        return std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.alertID == 1091; });
    };

    // A running recording keeps the operator in the window, before anything
    // is asked; without images the window then closes without asking.
    ASSERT_TRUE(app->EnterPreviewWindowWithoutImages());
    // Set only around the one return that is to be refused.
    gCurrentlyRecording = true;
    ReturnToMain();
    gCurrentlyRecording = false;
    EXPECT_NE(app->fPreviewWindow, nullptr);
    EXPECT_TRUE(Showed("Please stop the recording before moving on to next customer..."));
    // The same command once more, now without a recording: there are no images, so the special
    // package is not offered.
    ReturnToMain();
    ExpectNothingOpen();
    EXPECT_EQ(asked(), 0);

    // With images: asked; a package that does not validate keeps the window.
    const std::string folder = Folder("special", { { "a.jpg", kRed } });
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    // The image has no processing mark, so this entry reads it; it serves here as a way in with
    // exactly one image.
    app->DoPreviewImagesWithUnprocessed();
    ExpectOpenWith(1);
    // (Closing the preview window read the preferences again.)
    getMyBarcodeAppPrefs()->printSpecialPackageOnReturnToMain = 1;
    getMyBarcodeAppPrefs()->specialPackageNumber = 4;
    // Answer 1 asks for the print. Package 4 does not exist, so the return is broken off with a
    // message and the window stays.
    alerts.QueueAnswer(1);
    ReturnToMain();
    EXPECT_EQ(asked(), 1);
    EXPECT_NE(app->fPreviewWindow, nullptr);
    EXPECT_TRUE(Showed("Package Number 4 does not exist\u2026"));
    // Declined: back to the main window without a print.
    alerts.QueueAnswer(2);
    ReturnToMain();
    EXPECT_EQ(asked(), 2);
    // After answer 2 the package number is not looked at, so the missing package no longer holds
    // the operator back.
    ExpectNothingOpen();
    *getMyBarcodeAppPrefs() = savedBarcode;
}

TEST_F(PreviewEntryTest, DroppedFilesAndFolders)
{
    const std::string dropped = Folder("dropped", { { "b.jpg", kGreen }, { "a.jpg", kRed } });
    vorltest::WriteFileBytes(dropped + "/notes.txt", { 'h', 'i' });
    const std::string inner = Folder("inner", { { "c.jpg", kBlue }, { "d.jpg", kRed } });
    const std::string nothing = Folder("nothing", {});

    // A folder as the desktop hands it over: its parent and its name.
    auto ItemOf = [](const std::string& path) {
        // Cuts at the last slash: a path ending in /entry-2-inner gives everything before it as
        // the parent and entry-2-inner as the name.
        const std::size_t slash = path.rfind('/');
        return filetest::ItemSpec(path.substr(0, slash), path.substr(slash + 1));
    };
    // Hands the items to the application as one drop, in the order given.
    auto drop = [&](const std::vector<FSSpec>& items) {
        CList_AC files;
        // The list takes plain pointers, so the files are owned here and live until OpenOld has
        // returned.
        std::vector<std::unique_ptr<TFile>> owned;
        for (const FSSpec& item : items) {
            owned.push_back(std::make_unique<TFile>());
            EXPECT_EQ(owned.back()->Specify(item), noErr);
            files.InsertLast(owned.back().get());
        }
        // False for every drop here, even for one that opens the window, so the result says
        // nothing about success and the tests look at the window and the list.
        EXPECT_FALSE(app->OpenOld(0, &files));
    };

    // In the order given; a folder adds its images; the text file is skipped.
    drop({ filetest::ItemSpec(dropped, "b.jpg"), ItemOf(inner), filetest::ItemSpec(dropped, "notes.txt"),
           filetest::ItemSpec(dropped, "a.jpg") });
    // One from b.jpg, two from the folder, none from the text file and one from a.jpg.
    ExpectOpenWith(4);
    EXPECT_EQ(Listed(), (Names { "b.jpg", "c.jpg", "d.jpg", "a.jpg" }));
    // Into the preview window that is open: the file joins its images.
    const std::string more = Folder("more", { { "e.jpg", kGreen } });
    // No return to the main window in between, so the preview window of the first drop is still
    // open.
    drop({ filetest::ItemSpec(more, "e.jpg") });
    EXPECT_EQ(Listed(), (Names { "b.jpg", "c.jpg", "d.jpg", "a.jpg", "e.jpg" }));
    ReturnToMain();

    // Only an unsupported file: nothing shown, nothing opened.
    const std::size_t messagesBefore = Messages().size();
    // A single unsupported file is passed over in silence, whereas the folder without images
    // further down is answered with a message.
    drop({ filetest::ItemSpec(dropped, "notes.txt") });
    ExpectNothingOpen();
    EXPECT_EQ(Messages().size(), messagesBefore);

    // A folder without images: "No images".
    drop({ ItemOf(nothing) });
    ExpectNothingOpen();
    EXPECT_TRUE(Showed(kNoImagesText));
}

TEST_F(PreviewEntryTest, UnprocessedChoiceComesFirstWhenAdvancingToUnprocessed)
{
    const std::string marked = Folder("choice", { { "a.jpg", kRed }, { "b.jpg", kGreen } });
    // One of the two images is marked as processed, so the choice shows in the number read: 2 for
    // all images, 1 for the unprocessed only.
    ASSERT_TRUE(updateProcessFile(1, QString::fromStdString(marked + "/a.jpg")));
    const struct {
        const char* name;
        bool timerMode; // the switch after the blur radius, instead of advanceToNextUnprocessed
        IDType answer;
        IDType radio;
        short dialogs;
        bool opens;
        bool unprocessedOnly;
    } cases[] = {
        { "cancelled", false, MakeOSType("canc"), MakeOSType("pck1"), 0, false, false },
        { "all images", false, MakeOSType("ok  "), MakeOSType("pck1"), 1, true, false },
        { "unprocessed only", true, MakeOSType("ok  "), MakeOSType("pck2"), 1, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly one of the two switches is on in each case, which shows that either of them
        // alone brings up the choice.
        getMyAdvanced2Prefs()->advanceToNextUnprocessed = c.timerMode ? 0 : 1;
        getMyAdvanced2Prefs()->enableTimerMode = c.timerMode ? 1 : 0;
        // Starts out on, so the cancelled case and "all images" have to turn it off; a flag that
        // was merely left alone would fail there.
        handler.SetUnprocessedOnly(true);
        posedWindows.clear();
        answers[MakeOSType("pchs")] = c.answer;
        const IDType radio = c.radio;
        // Takes over from the fixture's responder. The radio button is picked before Answer
        // returns the closing button, as the choice is read from the window. The identifier is
        // captured by value because the responder is still installed after this pass has ended.
        SetModalResponder([this, radio](TWindow* window) {
            if (window->GetIdentifier() == MakeOSType("pchs"))
                ChoosePanelRadio(window, radio);
            return Answer(window);
        });
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(marked);
        EXPECT_EQ(app->DoNewPreviewImages(true), c.opens);
        ASSERT_EQ(posedWindows.size(), 1u);
        EXPECT_EQ(posedWindows[0].identifier, MakeOSType("pchs"));
        // The choice comes before the file dialog: cancelled there, the operator is not asked for
        // a folder at all.
        EXPECT_EQ(dialogs.Records().size(), std::size_t(c.dialogs));
        EXPECT_EQ(handler.IsUnprocessedOnly(), c.unprocessedOnly);
        if (c.opens)
            ExpectOpenWith(c.unprocessedOnly ? 1 : 2);
        else
            ExpectNothingOpen();
        if (app->fPreviewWindow)
            ReturnToMain();
    }
}

TEST_F(PreviewEntryTest, MainWindowControlsReachTheirEntryPoints)
{
    // Every dialog is cancelled: the prompt (and title) it showed tells
    // which entry point ran. Of 'pop1' the previews (3-7) and the batch runs
    // (8, 9, 11) are enabled.
    auto* popup = dynamic_cast<TPopup*>(app->fMainWindow->FindSubView(MakeOSType("pop1")));
    ASSERT_NE(popup, nullptr);
    for (short item = 1; item <= popup->GetNumberOfItems(); ++item)
        EXPECT_EQ(popup->IsItemEnabled(item), (item >= 3 && item <= 9) || item == 11) << item;

    const QString files = QStringLiteral("Please choose a folder or files.");
    const QString folder = QStringLiteral("Please choose a folder of images.");
    const QString title = QStringLiteral("Choose a folder or file(s)…");
    const struct {
        const char* control;
        short value; // 'drdr': previewImagesChoice; 'pop1': the item
        // Empty means that no dialog may appear.
        QString prompt;
        // Empty means only that the title is not compared; the prompt still is.
        QString title;
        bool opensEmpty;
        bool posted;
    } cases[] = {
        { "drdr", 0, files, title, false, true },
        { "drdr", 1, files, title, false, false },
        { "drdr", 2, folder, {}, false, false },
        { "drdr", 4, {}, {}, true, false },
        { "drdr", 5, files, {}, false, false },
        { "drdr", 7, files, title, false, true },
        { "prim", 0, files, title, false, false },
        { "pop1", 3, files, title, false, false },
        { "pop1", 4, folder, {}, false, false },
        { "pop1", 5, folder, {}, false, false },
        { "pop1", 6, {}, {}, true, false },
        { "pop1", 7, files, {}, false, false },
        { "drdr", 6, files, title, false, false },
        { "pop1", 8, files, title, false, false },
        { "pop1", 9, QStringLiteral("Please choose a folder or files for the customer files."), title, false, false },
        { "pop1", 11, QStringLiteral("Please choose a folder of images to print."), {}, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.value));
        // Set for the popup and 'prim' as well, where it must not matter: item 3 of the popup
        // shows the file dialog although choice 3 would make the button open the kiosk.
        getMyPreviewImagePrefs()->previewImagesChoice = c.value;
        const int beepsBefore = SysBeepCount();
        vorltest::FileDialogResponder dialogs;
        if (std::string(c.control) == "pop1") {
            ChoosePreviewItem(c.value);
        } else {
            Press(c.control);
        }
        // Choices 0 and 7 only post their command on the click, so no dialog may have come before
        // the posted commands run.
        if (c.posted) {
            EXPECT_TRUE(dialogs.Records().empty()) << "the command runs after the button's event";
            app->RunPostedCommands();
        }
        if (c.prompt.isEmpty()) {
            EXPECT_TRUE(dialogs.Records().empty());
        } else {
            ASSERT_EQ(dialogs.Records().size(), 1u);
            EXPECT_EQ(dialogs.Records()[0].prompt, c.prompt);
            if (!c.title.isEmpty()) {
                EXPECT_EQ(dialogs.Records()[0].title, c.title);
            }
        }
        // Only 'prim' beeps; a cancelled dialog alone makes no sound.
        EXPECT_EQ(SysBeepCount() - beepsBefore, std::string(c.control) == "prim" ? 1 : 0);
        if (c.opensEmpty)
            ExpectOpenWith(0);
        else
            ExpectNothingOpen();
        if (app->fPreviewWindow)
            ReturnToMain();
    }

    // Choice 3: the kiosk's start window, without the menu bar.
    getMyPreviewImagePrefs()->previewImagesChoice = 3;
    // Tested apart from the table, since this choice leads neither to a file dialog nor to the
    // preview window.
    Press("drdr");
    TWindow* kiosk = FindWindowWithIdentifier(MakeOSType("kios"));
    ASSERT_NE(kiosk, nullptr);
    EXPECT_TRUE(kiosk->IsShown());
    EXPECT_FALSE(IsMenuBarVisible());
    kiosk->Close();
    // The menu bar is brought back here, so that menu commands can be reached again after this
    // test.
    ShowMenuBar();
}

// The event loop runs (and waits, which flushes the windows) for a while.
void Pump(int milliseconds)
{
    // A loop of its own that the timer ends, so events are handled over the whole time and not
    // only those already waiting.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// How many pixels of the picture are near the colour.
long CountNear(const QImage& image, Rgb colour)
{
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Each channel may be off by up to 47, which leaves room for JPEG loss and scaling.
            // For red, 255, 0, 0, a pixel of 230, 10, 5 counts; 200, 0, 0 is 55 away and does not.
            if (std::abs(qRed(pixel) - colour.r) < 48 && std::abs(qGreen(pixel) - colour.g) < 48
                && std::abs(qBlue(pixel) - colour.b) < 48)
                ++count;
        }
    return count;
}

TEST_F(PreviewEntryTest, OnScreenThePreviewButtonShowsTheFolderAndReturnsToMain)
{
    const std::string folder = Folder("screen", { { "1 red.jpg", kRed }, { "2 green.jpg", kGreen }, { "3 blue.jpg", kBlue } });
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    Press("drdr");
    ExpectOpenWith(3);
    TWindow* preview = app->fPreviewWindow;
    TWindow* strip = FindWindowWithIdentifier(kThumbNailWindowID);
    ASSERT_NE(strip, nullptr);
    // Gives the windows time to draw before their pictures are taken.
    Pump(500);

    const QImage shown = preview->GetSurfaceImage();
    const QImage cells = strip->GetSurfaceImage();
    const std::string where = QCoreApplication::applicationDirPath().toStdString();
    // Both pictures are left beside the test program for looking at; the checks below work on the
    // images in memory.
    shown.save(QString::fromStdString(where + "/prevwin_entry_preview.png"));
    cells.save(QString::fromStdString(where + "/prevwin_entry_thumbnails.png"));
    // The first image fills a good part of the preview; the others are not shown there.
    EXPECT_GT(CountNear(shown, kRed), 2000);
    EXPECT_LT(CountNear(shown, kGreen), 50);
    EXPECT_LT(CountNear(shown, kBlue), 50);
    // Three cells, one of each colour.
    for (Rgb colour : { kRed, kGreen, kBlue })
        EXPECT_GT(CountNear(cells, colour), 100) << colour.r << " " << colour.g << " " << colour.b;

    ReturnToMain();
    EXPECT_EQ(app->fPreviewWindow, nullptr);
    EXPECT_EQ(FindWindowWithIdentifier(kPreviewWindowIdentifier), nullptr);
    // The thumbnail strip is a window of its own and has to go along with the preview window.
    EXPECT_EQ(FindWindowWithIdentifier(kThumbNailWindowID), nullptr);
    EXPECT_TRUE(app->fMainWindow->IsShown());
    // Returning also empties the handler's list, so the next preview does not begin with these
    // three images.
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
}

} // namespace
