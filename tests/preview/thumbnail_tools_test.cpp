// The tools beside the thumbnail strip: the layout of their buttons, their
// set-up, the popups' choices, the jump-to dialog and the find record it
// keeps, adding images during a sitting and without one, and the
// automatic-print timer.

#include "preview/FindPrefs.h"
#include "preview/TThumbNailWindow.h"
#include "preview/TThumbnailToolsView.h"

#include "PreviewTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileTestSupport.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TAllFilesHandler.h"

#include "support/FrameworkResponders.h"
#include "support/LegacyResourceFile.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/MacDates.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long kCell = 58; // the strip's cell of thumbnail size 1, with its gap

// The array type takes a literal of exactly four characters plus the terminator, so an identifier
// of the wrong length does not compile. Short names are padded with blanks, as in "up  ".
IDType Id(const char (&s)[5]) { return MakeOSType(s); }
// The code of a four-character text held in a pointer.
IDType Code(const char* s)
{
    // The first character goes into the highest byte. The casts to UInt8 keep a character above
    // 127 from being sign-extended over the others. Unlike Id, nothing checks the length here: the
    // text must have at least four characters.
    return IDType((UInt32(UInt8(s[0])) << 24) | (UInt32(UInt8(s[1])) << 16) | (UInt32(UInt8(s[2])) << 8) | UInt8(s[3]));
}

// One object serves as the current input handler and the current camera handler, so both see the
// same list of images.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
};

// The defaulted comparison lets a whole list of calls be checked against the expected one with a
// single EXPECT_EQ.
struct PrintCall {
    short package;
    bool background, preview, priority;
    bool operator==(const PrintCall&) const = default;
};
std::vector<PrintCall> gPrints;

// Takes the place of the printing service: it notes its arguments and returns 0 without printing
// anything. SetUp clears the notes, which outlive a single test.
short RecordPrint(short package, bool background, bool preview, bool priority)
{
    gPrints.push_back({ package, background, preview, priority });
    return 0;
}

std::vector<long> gReceived;

// Stands for the preview window: it records the commands it gets and has
// the folder text 'fold'.
class RecordingPreviewWindow : public TWindow {
public:
    // Does not pass the command on to TWindow, so a command is noted here and has no other effect.
    void DoMenuCommand(CommandNumber command) override { gReceived.push_back(command); }
};

class ThumbnailTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // Both copies must be made before the defaults below overwrite the global records.
        saved.Save();
        savedFind = *getMyFindPrefs();
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        // Goes with kCell, which is the cell width for this size; another size would make the
        // strip hold a different number of images.
        getMyPreviewPrefs()->thumbnailSize = 1;
        getMyPreviewPrefs()->showFileNameUnderThumbnail = 0;
        getMyInputPrefs()->useThumbNails = 0;
        // Opening the window makes no timer unless a test switches this on first.
        getMyAdvanced2Prefs()->enableTimerMode = 0;
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        sitting = filetest::Scratch("Sitting");
        ResetSysBeepCount();
        gPrints.clear();
        gReceived.clear();
        ThumbnailToolsServices services;
        services.printPackage = RecordPrint;
        setThumbnailToolsServices(services);
    }
    // The windows are closed while the handlers and services they use are still in place. After
    // that the globals are reset, so that no pointer to the fixture's handler and no lambda of a
    // test stays behind.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        if (window)
            window->Close();
        if (preview)
            preview->Close();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        setThumbnailToolsServices({});
        // Gives up the clock a test may have put in, whose lambda refers to a local variable of
        // that test.
        SetWallClock(nullptr);
        *getMyFindPrefs() = savedFind;
        saved.Restore();
        SetDisplayProvider(nullptr);
        app.reset();
    }

    // Adds count images numbered from first. In an empty list the image numbered n gets position n
    // - first + 1.
    void AddImages(int first, int count)
    {
        for (int i = first; i < first + count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            previewtest::AddToSitting(handler, sitting, name, imagefixtures::MakeJPEG(24, 16, {}));
        }
    }

    // The thumbnail window (1201) with a strip of eight cells.
    void Open()
    {
        // The ASSERTs here leave only Open and not the calling test.
        window = dynamic_cast<TThumbNailWindow*>(NewTemplateWindow(kThumbNailWindowResource, nullptr));
        ASSERT_NE(window, nullptr);
        tools = dynamic_cast<TThumbnailToolsView*>(window->FindSubView(kThumbnailToolsViewID));
        ASSERT_NE(tools, nullptr);
        strip = window->GetStrip();
        CLongRect_AC frame = strip->GetFrame();
        // Room for eight cells and 20 to spare: 8 x 58 + 20 = 484. It is set before the thumbnails
        // are made, so they are laid out for this width.
        frame.right = frame.left + SInt32(8 * kCell + 20);
        strip->SetFrame(frame, false);
        window->Show(true, false);
        // The strip is told how many images there are before views are created for them, from 1 to
        // the last.
        strip->SetNumberOfThumbNails(handler.GetNumberOfFiles());
        strip->CreateThumbNailViews(1, handler.GetNumberOfFiles(), true);
    }

    void OpenPreview()
    {
        preview = new RecordingPreviewWindow();
        // The window is given the identifier 'prev' and a text 'fold' so that code searching by
        // identifier comes upon it.
        preview->SetIdentifier(Id("prev"));
        auto* fold = new TStaticText();
        fold->SetIdentifier(Id("fold"));
        // A text that no test expects, so a check of the folder name passes only if the text was
        // really set.
        fold->SetText(CStr255_AC("old"), false);
        preview->AddSubView(fold);
        preview->Show(true, false);
    }

    TView* Tool(const char (&id)[5]) const { return window->FindSubView(Id(id)); }

    // Needs OpenPreview to have been called, as the text is read from that window.
    std::string FoldText() const
    {
        CStr255_AC text;
        static_cast<TStaticText*>(preview->FindSubView(Id("fold")))->GetText(text);
        return std::string(text.Bytes());
    }

    previewtest::SavedPreviewPrefs saved;
    tFindStruct savedFind;
    StationHandler handler;
    std::string sitting;
    TThumbNailWindow* window { nullptr };
    TThumbnailToolsView* tools { nullptr };
    TN_UPThumbNailView* strip { nullptr };
    TWindow* preview { nullptr };
    std::unique_ptr<TApplication> app; // for the tests that post commands
};

// ---- Layout ---------------------------------------------------------------------------------

TEST_F(ThumbnailTools, ButtonsAreLaidOutInTwoColumnsOfThreeRows)
{
    Open();
    // Every case gives the expected place of all six buttons: the height follows from the tool
    // view, the width from the first separator, and the right column from the second.
    struct Case {
        SInt32 top, bottom;  // the tool view's frame
        SInt32 sep1, sep2;   // the separators' horizontal places
        SInt32 height, width;
        SInt32 rows[3];
    };
    // Three rows with a gap of 3 around each: (84 - 12) / 3 = 24, so rows start at 3, 30 and 57.
    // For 200 it is 188 / 3, cut to 62, with rows 65 apart. The width is sep1 less 6, so 40 gives
    // 34.
    const Case cases[] = {
        { 0, 300, 40, 700, 62, 34, { 3, 68, 133 } }, // laid out as if 200 high
        { 0, 84, 40, 700, 24, 34, { 3, 30, 57 } },
        { 0, 200, 64, 729, 62, 58, { 3, 68, 133 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bottom << " high, sep1 at " << c.sep1);
        // The separators are moved first, because the change of frame below is what lays out the
        // buttons and it reads their places.
        Tool("sep1")->Locate(c.sep1, 0, false);
        Tool("sep2")->Locate(c.sep2, 0, false);
        const CLongRect_AC upBefore = Tool("up  ")->GetFrame();
        const CLongRect_AC popBefore = Tool("pop3")->GetFrame();
        tools->SetFrame(CLongRect_AC(0, c.top, 800, c.bottom), false);
        const char* left[] = { "frst", "prev", "jump" };
        const char* right[] = { "last", "next", "adfl" };
        for (int row = 0; row < 3; ++row) {
            const CLongRect_AC l = window->FindSubView(Code(left[row]))->GetFrame();
            const CLongRect_AC r = window->FindSubView(Code(right[row]))->GetFrame();
            EXPECT_EQ(l, CLongRect_AC(3, c.rows[row], 3 + c.width, c.rows[row] + c.height)) << left[row];
            EXPECT_EQ(r, CLongRect_AC(c.sep2 + 4, c.rows[row], c.sep2 + 4 + c.width, c.rows[row] + c.height))
                << right[row];
        }
        // The layout moves only the six buttons. The scroll button and the popup stay where the
        // template put them, and the separators where they were placed above.
        EXPECT_EQ(Tool("up  ")->GetFrame(), upBefore);
        EXPECT_EQ(Tool("pop3")->GetFrame(), popBefore);
        EXPECT_EQ(Tool("sep1")->GetFrame().left, c.sep1);
    }
}

// ---- Set-up and events ----------------------------------------------------------------------

TEST_F(ThumbnailTools, SetUpTitlesTheButtonsAndNamesTheRepeatItemForTheSitting)
{
    // The window is opened anew for each state, since the titles are set when it is set up.
    // Running true before false also shows that the menu item is changed back.
    for (bool started : { true, false }) {
        SCOPED_TRACE(started);
        handler.SetStartSitting(started);
        Open();
        for (auto [id, title] : { std::pair { "jump", "Jump" }, { "up  ", "Up" }, { "down", "Down" } }) {
            CStr255_AC text;
            static_cast<TButton*>(window->FindSubView(Code(id)))->GetText(text);
            EXPECT_EQ(std::string(text.Bytes()), title) << id;
        }
        Str255 item {};
        // The menu text comes back as a Pascal string and is turned into UTF-8, because the
        // expected titles end in an ellipsis character.
        GetMenuItemText(GetMenuHandle(kAddImagesMenu), kRepeatStartItem, item);
        EXPECT_EQ(CStr255_AC(item).ToUtf8(), started ? "Repeat Start Sitting…" : "Repeat Preview Images…");
        window->Close();
        window = nullptr;
    }
    handler.SetStartSitting(false);
}

TEST_F(ThumbnailTools, ClicksAreIgnoredWhileTheProgressIndicatorShowsAndPopupsScroll)
{
    // Twenty images at eight to a page make three pages, so page 3 is the last one.
    AddImages(1, 20);
    Open();
    int posed = 0;
    // Counts the dialogs posed and cancels each, so a click that got through can be told from one
    // that was ignored.
    SetModalResponder([&](TWindow*) {
        ++posed;
        return Id("canc");
    });
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(-1, 9015, CStr255_AC("Working"), 0);
    // Without this the ignored clicks would prove nothing, as an indicator that never appeared
    // would block nothing.
    ASSERT_TRUE(progress->IsVisible());
    tools->DoEvent(mButtonHit, Tool("jump"), nullptr);
    strip->SetCurrentPage(3);
    tools->DoEvent(mButtonHit, Tool("frst"), nullptr);
    EXPECT_EQ(posed, 0);
    EXPECT_EQ(strip->GetCurrentPage(), 3);
    progress->Stop();
    ASSERT_FALSE(progress->IsVisible());

    // The same click as before, now with the indicator gone, so the difference can only come from
    // the indicator.
    tools->DoEvent(mButtonHit, Tool("jump"), nullptr);
    EXPECT_EQ(posed, 1);

    // 'pop1' (posed by a held 'frst', whose identifier it bears meanwhile):
    // item 3 goes to the first page, item 4 one page back.
    struct Case {
        const char* bearing;
        short item;
        short page;
    };
    for (const Case& c : { Case { "pop1", 3, 1 }, Case { "frst", 3, 1 }, Case { "pop1", 4, 2 }, Case { "pop2", 3, 3 } }) {
        SCOPED_TRACE(testing::Message() << c.bearing << " item " << c.item);
        // The start is chosen so that a move can be seen: page 1 for 'pop2', which goes to the
        // last page, and page 3 for the others.
        strip->SetCurrentPage(c.item == 3 && std::string(c.bearing) == "pop2" ? 1 : 3);
        auto* popup = static_cast<TPopup*>(Tool(std::string(c.bearing) == "pop2" ? "pop2" : "pop1"));
        const IDType own = popup->GetIdentifier();
        popup->SetIdentifier(Code(c.bearing));
        popup->SetCurrentItem(c.item, false);
        tools->DoEvent(mPopupHit, popup, nullptr);
        // The popup gets its own identifier back, as the next case looks it up by that.
        popup->SetIdentifier(own);
        EXPECT_EQ(strip->GetCurrentPage(), c.page);
        // After the choice the popup is parked out of sight, far to the right of the 1280 wide
        // screen.
        EXPECT_EQ(popup->GetFrame().left, 2000);
    }
}

// ---- The jump-to dialog -------------------------------------------------------------------

TEST_F(ThumbnailTools, JumpToFindsByPositionSpecialNumberOrNameAndKeepsTheEntries)
{
    AddImages(111, 20); // IMG_0123.JPG is image 13
    Open();
    // storedKind is what the record holds when the dialog opens and chosen is the button then
    // picked. All three entries are typed in each case, to see that those not used for the search
    // are kept too.
    struct Case {
        const char* name;
        OSType storedKind;
        OSType chosen;
        long index, number;
        const char* text;
        short firstShown; // 0: the strip stays
        int beeps;
    };
    // Number 123 is image 123 - 111 + 1 = 13. A name that no image has and position 0, below the
    // first image, both beep and leave the strip alone. A stored kind of four blanks opens the
    // dialog as by position.
    const Case cases[] = {
        { "position 7", MakeOSType("    "), kFindByPosition, 7, 1, "", 7, 0 },
        { "special number 123", kFindByPosition, kFindBySpecialNumber, 1, 123, "", 13, 0 },
        { "a name of no image", kFindByName, kFindByName, 1, 1, "NOPE.JPG", 0, 1 },
        { "position 0", kFindByPosition, kFindByPosition, 0, 1, "", 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with image 1 first in the strip, which is what the check expects when
        // the search finds nothing.
        strip->LoadPage(1);
        ResetSysBeepCount();
        getMyFindPrefs()->kind = c.storedKind;
        std::vector<IDType> shownAtStart;
        std::vector<IDType> shownAfterChoice;
        SetModalResponder([&](TWindow* dialog) {
            for (const char* field : { "indx", "numb", "name" })
                if (dialog->FindSubView(Code(field))->IsShown())
                    shownAtStart.push_back(Code(field));
            auto* radio = static_cast<TRadio*>(dialog->FindSubView(c.chosen));
            // Sets one button on and the others off directly. The event sent after it is what
            // makes the dialog change the field it shows.
            for (OSType kind : { kFindByPosition, kFindBySpecialNumber, kFindByName })
                static_cast<TRadio*>(dialog->FindSubView(kind))->SetState(kind == c.chosen, false);
            dialog->DoEvent(mRadioHit, radio, nullptr);
            for (const char* field : { "indx", "numb", "name" })
                if (dialog->FindSubView(Code(field))->IsShown())
                    shownAfterChoice.push_back(Code(field));
            static_cast<TNumberText*>(dialog->FindSubView(Id("indx")))->SetValue(c.index, false);
            static_cast<TNumberText*>(dialog->FindSubView(Id("numb")))->SetValue(c.number, false);
            static_cast<TEditText*>(dialog->FindSubView(Id("name")))->SetText(CStr255_AC(c.text), false);
            return Id("ok  ");
        });
        tools->JumpToImage();
        const OSType shownKind = c.storedKind == MakeOSType("    ") ? kFindByPosition : c.storedKind;
        // The two arrays run in parallel: kinds[k] is the search that uses fields[k]. Exactly that
        // one field may be visible, both at the start and after the choice.
        const IDType fields[] = { Id("indx"), Id("numb"), Id("name") };
        const OSType kinds[] = { kFindByPosition, kFindBySpecialNumber, kFindByName };
        for (int k = 0; k < 3; ++k) {
            if (kinds[k] == shownKind) {
                EXPECT_EQ(shownAtStart, std::vector<IDType> { fields[k] });
            }
            if (kinds[k] == c.chosen) {
                EXPECT_EQ(shownAfterChoice, std::vector<IDType> { fields[k] });
            }
        }
        EXPECT_EQ(strip->GetFirstShown(), c.firstShown ? c.firstShown : 1);
        EXPECT_EQ(SysBeepCount(), c.beeps);
        const tFindStruct* find = getMyFindPrefs();
        // The record is kept whether or not the search succeeded, as the last two cases beep and
        // still have their entries stored.
        EXPECT_EQ(find->kind, c.chosen);
        EXPECT_EQ(find->index, c.index);
        EXPECT_EQ(find->number, c.number);
        EXPECT_EQ(std::string(find->name.Bytes()), c.text);
    }

    // Cancel keeps the record and the strip.
    *getMyFindPrefs() = tFindStruct { kFindByPosition, 9, 9, {}, {} };
    SetModalResponder([](TWindow* dialog) {
        static_cast<TNumberText*>(dialog->FindSubView(MakeOSType("indx")))->SetValue(3, false);
        return MakeOSType("canc");
    });
    tools->JumpToImage();
    EXPECT_EQ(getMyFindPrefs()->index, 9);
    EXPECT_EQ(strip->GetFirstShown(), 1);
}

TEST_F(ThumbnailTools, TheFindRecordRoundTripsTheLegacyFileInHostOrder)
{
    tFindStruct factory;
    // Filled with a pattern first, so that a byte the defaults leave unset shows up as 0xAB in the
    // comparison.
    std::memset(static_cast<void*>(&factory), 0xAB, sizeof factory);
    ASSERT_TRUE(setMyFindPrefToFactoryDefaults(&factory));
    // The expected record: the kind and the numbers 1 and 1 in the first twelve bytes, copied in
    // the machine's own byte order, and zeros for the rest.
    std::vector<unsigned char> expected(172, 0);
    const UInt32 noty = MakeOSType("noty");
    const SInt32 one = 1;
    std::memcpy(expected.data(), &noty, 4);
    std::memcpy(expected.data() + 4, &one, 4);
    std::memcpy(expected.data() + 8, &one, 4);
    EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<unsigned char*>(&factory),
                                         reinterpret_cast<unsigned char*>(&factory) + 172),
              expected);

    const std::string path = filetest::Scratch("Legacy") + "/VORL-X v13 Prefs";
    std::vector<unsigned char> version(38, 0);
    version[33] = 17;
    vorltest::MakeLegacyFile(path, { { 999, version } });
    tFindStruct* find = getMyFindPrefs();
    *find = tFindStruct { kFindByName, 7, 123, TemplatePascalStr<32>("Smith"), {} };
    // A copy is needed because find points to the global record, which is reset and read again
    // below.
    const tFindStruct written = *find;
    vorltest::WriteLegacyPreferenceFile(path);
    const std::vector<unsigned char> stored = vorltest::ReadLegacyRecord(path, 5037);
    // Must hold before the memory comparison, which reads 172 bytes from the stored record.
    ASSERT_EQ(stored.size(), 172u);
    EXPECT_EQ(0, std::memcmp(stored.data(), &written, 172)) << "the record as it lies in memory";

    // Puts other values in the record, so that the last comparison passes only if reading the file
    // really brought the old ones back.
    setMyFindPrefToFactoryDefaults(find);
    vorltest::ReadLegacyPreferenceFile(path);
    EXPECT_EQ(0, std::memcmp(find, &written, 172));
}

// ---- Adding images ------------------------------------------------------------------------

TEST_F(ThumbnailTools, RepeatingTheStartBeepsForTetheringAndPostsANewCustomerInTheUnmountMode)
{
    AddImages(1, 3);
    Open();
    OpenPreview();
    // Posted commands need an application to queue them; RunPostedCommands below then delivers
    // them.
    app = std::make_unique<TApplication>();
    // Neither 5 nor 0 is a choice that does anything: the list stays and nothing beeps.
    tools->DoStartSittingChoice(5);
    tools->DoStartSittingChoice(0);
    EXPECT_EQ(handler.GetNumberOfFiles(), 3);
    EXPECT_EQ(SysBeepCount(), 0);

    getMyInputPrefs()->kind = MakeOSType("came");
    getMyInputPrefs()->input = 17;
    tools->DoStartSittingChoice(3);
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(handler.GetNumberOfFiles(), 0) << "the list was emptied first";

    // The choice before emptied the list, so it is filled again to show that this mode empties it
    // as well.
    AddImages(1, 2);
    getMyInputPrefs()->input = 1;
    getMyInputPrefs()->newUnmountCameraHotFolderMode = 1;
    tools->DoStartSittingChoice(3);
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
    EXPECT_TRUE(gReceived.empty()) << "posted, not sent at once";
    // The preview window gets the command only now. The number of beeps is still 1, so this way of
    // starting again made no sound.
    app->RunPostedCommands();
    EXPECT_EQ(gReceived, std::vector<long> { kNewCustomerCommand });
    EXPECT_EQ(SysBeepCount(), 1);
}

TEST_F(ThumbnailTools, AddingWithoutASittingMayKeepTheListAndShowsTheFolder)
{
    AddImages(1, 3);
    Open();
    OpenPreview();
    // With both settings on, the user is asked whether the present images should go before others
    // are added.
    getMyPreviewPrefs()->removeImagesDefault = 1;
    getMyPreviewPrefs()->promptBeforeRemoving = 1;
    handler.SetCurrentFile(short(1));
    struct Case {
        short answer;
        long left;
    };
    // Answer 2 keeps the three images and answer 1 removes them. The keeping case has to come
    // first, as nothing adds the images again in between.
    for (const Case& c : { Case { 2, 3 }, Case { 1, 0 } }) {
        SCOPED_TRACE(c.answer);
        // A new presenter for each case, so that exactly one alert is counted and it gets the
        // answer queued here.
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(c.answer);
        tools->DoPreviewImagesChoice(0);
        ASSERT_EQ(alerts.Alerts().size(), 1u);
        EXPECT_EQ(alerts.Alerts()[0].alertID, kRemoveBeforeAddingAlert);
        EXPECT_EQ(handler.GetNumberOfFiles(), c.left);
        EXPECT_EQ(FoldText(), c.left ? "Sitting" : "");
    }
}

// ---- The automatic-print timer --------------------------------------------------------------

TEST_F(ThumbnailTools, TheTimerPrintsThePackageForNewImagesInModeFourOnly)
{
    // The clock stands still at this moment, so the timer's first firing can be compared exactly:
    // now + 30.
    std::time_t now = 1'800'000'000;
    SetWallClock([&] { return now; });

    Open();
    EXPECT_EQ(gTimerObject, nullptr) << "switched off: no timer";
    window->Close();
    window = nullptr;
    EXPECT_EQ(gTimerObject, nullptr);

    // Set before the window opens, because the timer is made at that point with these seconds.
    getMyAdvanced2Prefs()->enableTimerMode = 1;
    getMyAdvanced2Prefs()->timerSeconds = 30;
    getMyAdvanced2Prefs()->timerPackage = 4;
    Open();
    ASSERT_NE(gTimerObject, nullptr);
    NSTimer* timer = gTimerObject->fTimer;
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->fireDate(), now + 30);
    EXPECT_EQ(timer->timeInterval(), 30);
    EXPECT_TRUE(timer->repeats());

    OpenPreview();
    AddImages(1, 1); // the current file names the folder read again
    struct Case {
        const char* name;
        short mode;
        bool newImage;
        bool prints;
    };
    // After the first case its file has already been taken in, so the second case also shows that
    // an image is not printed twice.
    const Case cases[] = {
        { "mode 4 with a new JPEG", 4, true, true },
        { "mode 4 without a new image", 4, false, false },
        { "mode 1 with a new JPEG", 1, true, false },
    };
    // Numbers the files through all cases, so that each one written is a name the list does not
    // hold yet.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gPrints.clear();
        getMyPreviewPrefs()->startupMode = c.mode;
        if (c.newImage)
            vorltest::WriteFileBytes(sitting + "/NEW_" + std::to_string(++n) + ".JPG", imagefixtures::MakeJPEG(8, 8, {}));
        // Fired by hand, so the test need not wait for the 30 seconds.
        timer->fire();
        // Package 4 from the timer's settings, printed in the background with neither preview nor
        // priority.
        const std::vector<PrintCall> expected = c.prints ? std::vector<PrintCall> { { 4, true, false, false } }
                                                         : std::vector<PrintCall> {};
        EXPECT_EQ(gPrints, expected);
    }

    window->Close();
    window = nullptr;
    EXPECT_EQ(gTimerObject, nullptr) << "closing the tool view ends the timer";
}

} // namespace
