// Finding a customer's images by the number on a barcode card: the folder
// scans of both modes, the search window's rows, ticks and keys, the number
// dialog and the confirmation into the input handler's list.

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/BarcodeImageSearch.h"
#include "Shared Stuff/School Photography/CustomerIds.h"

#include "app/ViewClassRegistration.h"
#include "foundation/FileTestSupport.h"
#include "foundation/PostedCommands.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/InputPrefs.h"
#include "sittings/BalloonBehaviors.h"
#include "sittings/ImageListTestSupport.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/CList_AC.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The array reference takes only literals of exactly four characters plus the terminator, so a
// short identifier must be padded, as in "ok  "; one of another length does not compile.
IDType Id(const char (&id)[5]) { return MakeOSType(id); }

// Shared by RecordingApp, which adds each command as it is, and PreviewStandIn, which adds it
// negated, so the sign tells which of the two received it. SetUp empties it, and a test that loops
// over cases must do so itself.
std::vector<long> gCommands;

class RecordingApp : public TApplication {
public:
    // The command is recorded and not passed on to TApplication, so nothing is carried out by the
    // base class.
    void DoMenuCommand(CommandNumber command) override { gCommands.push_back(command); }
};

// A null list and an empty one both come back as an empty vector. A test that cares which of the
// two it got must check the pointer itself.
std::vector<std::string> Names(const CList_AC* list)
{
    std::vector<std::string> names;
    if (!list)
        return names;
    // CList_AC counts from 1, so the last item is at GetSize().
    for (long i = 1; i <= list->GetSize(); ++i) {
        CStr255_AC name;
        static_cast<TFile*>(list->At(i))->GetName(name);
        names.push_back(name.ToUtf8());
    }
    return names;
}

// A JPEG whose embedded thumbnail is one plain colour.
imagefixtures::Bytes ImageWithThumbnail(unsigned char r, unsigned char g, unsigned char b, int tw = 32, int th = 24)
{
    imagefixtures::JPEGOptions thumb;
    thumb.pixel = [=](int, int, unsigned char rgb[3]) { rgb[0] = r; rgb[1] = g; rgb[2] = b; };
    imagefixtures::ExifOptions exif;
    exif.thumbnail = imagefixtures::MakeJPEG(tw, th, thumb);
    // The main picture is 320 by 240 and the thumbnail 32 by 24 by default, so the width of a
    // result tells which of the two was read.
    return imagefixtures::WithExif(imagefixtures::MakeJPEG(320, 240), exif);
}

// The code under test works on globals: the preferences, the current input handler, the last
// number and the modal responder. SetUp therefore saves or resets what the tests change and
// TearDown puts it back, so that no test depends on the one run before it.
class BarcodeSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // Only the first 20 characters of the test's name go into the folder's name, so two tests
        // that agree in these would get the same name. The loop below deletes whatever is still in
        // the folder, since a leftover file would turn up in the search results.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = filetest::Scratch("barcode-" + test.substr(0, 20));
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        // No current.jpg is written here. The searches take only the folder from this item, which
        // is why UnreadableFolderGivesEmptyLists can send them elsewhere by changing it.
        handler.SetCurrentFile(filetest::ItemSpec(folder, "current.jpg"));
        setCurrentInputHandler(&handler);
        // A copy of the whole structure, so a test may change any barcode preference and TearDown
        // still restores it.
        saved = *getMyBarcodeAppPrefs();
        savedRotation = getMyInputPrefs()->rotation;
        savedAutoLoad = getMyInputPrefs()->autoLoadImageProperties;
        gLastBarcodeNumber = 0;
        gCommands.clear();
    }
    void TearDown() override
    {
        // The responders capture locals of the test by reference, and these are gone by now, so
        // the responder is removed before anything else is taken down.
        SetModalResponder(nullptr);
        // Still set only if the test opened a window and left it open. A test that closes its
        // window itself must also clear this pointer, or the window would be closed a second time
        // here.
        if (window)
            window->Close();
        window = nullptr;
        if (gProgressIndicator)
            gProgressIndicator->Stop();
        *getMyBarcodeAppPrefs() = saved;
        getMyInputPrefs()->rotation = savedRotation;
        getMyInputPrefs()->autoLoadImageProperties = savedAutoLoad;
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }

    // Writes three bytes per file, enough for tests that go by file names. Tests that look at
    // thumbnails need Image() with a full JPEG.
    void Touch(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            vorltest::WriteFileBytes(folder + "/" + name, { 0xFF, 0xD8, 0xFF });
    }
    void Image(const std::string& name, const imagefixtures::Bytes& bytes) { imagefixtures::WriteFile(folder + "/" + name, bytes); }
    void ThreeIDs(bool on) { getMyBarcodeAppPrefs()->threeIDs = on ? 1 : 0; }

    TMyThumbnailListWindow* Open()
    {
        // The cast gives null when the template yields no window of this class, so callers assert
        // on the result before using it. The class registration in SetUp has to come first.
        window = dynamic_cast<TMyThumbnailListWindow*>(NewTemplateWindow(8000, nullptr));
        return window;
    }
    std::vector<std::string> Row(short n) const { return Names(window->GetRow(n)->GetImageList()); }
    // Gives an empty string both for an empty title and for a view that is missing or has no
    // title.
    std::string Text(const char (&id)[5]) const
    {
        CStr255_AC text;
        if (auto* titled = dynamic_cast<TTitledControl*>(window->FindSubView(Id(id))))
            titled->GetText(text);
        return text.ToUtf8();
    }
    // Hands the window the button's hit event directly, with the button as its source, so no mouse
    // position or visible window is needed.
    void Press(const char (&id)[5]) { window->DoEvent(mButtonHit, window->FindSubView(Id(id)), nullptr); }
    void Key(unsigned char character)
    {
        // The record is zeroed, so the key arrives with no modifiers and only the character in its
        // message.
        EventRecord record {};
        record.what = keyDown;
        record.message = character;
        TToolboxEvent event(record);
        window->DoKeyEvent(&event);
    }
    static TCheckBox* Mark(TView* cell) { return dynamic_cast<TCheckBox*>(cell->FindSubView(Id("mark"))); }
    // One entry per cell in cell order. Each cell must hold a check box "mark", because the result
    // of the cast is used unchecked.
    std::vector<bool> Marks(short n) const
    {
        std::vector<bool> marks;
        for (TView* cell : window->GetRow(n)->Cells())
            marks.push_back(Mark(cell)->IsOn());
        return marks;
    }
    std::vector<std::string> ListNames() const
    {
        std::vector<std::string> names;
        // The handler may have no list yet; the loop condition tests the pointer first, so that
        // case gives no names.
        TImageFileList* list = handler.GetFileList();
        for (long i = 1; list && i <= list->GetSize(); ++i)
            names.push_back(std::string(list->GetImage(i)->GetFile()->GetName().ToUtf8()));
        return names;
    }

    std::string folder;
    imagelisttest::NamedImagesHandler handler;
    tBarcodeAppPrefs saved {};
    SInt16 savedRotation { 0 };
    SInt16 savedAutoLoad { 0 };
    TMyThumbnailListWindow* window { nullptr };
    vorltest::RecordingAlertPresenter alerts;
};

TEST(BarcodeNames, BaseNameBeforeUnderscore)
{
    // The cut is at the first underscore, not the last, which would give "42_17". A name without
    // an underscore comes back whole, extension included.
    EXPECT_EQ(getBaseNameBeforeUnderscore(CStr255_AC("42_17_99.jpg")).ToUtf8(), "42");
    EXPECT_EQ(getBaseNameBeforeUnderscore(CStr255_AC("abc.jpg")).ToUtf8(), "abc.jpg");
}

TEST_F(BarcodeSearch, ThreeIDModeTakesTheNumberByItsPlaceAndSkipsOrderFiles)
{
    // The first three names hold 42 in the first, second and third place. 7_42_99.jpg also has it
    // between two underscores, yet it is expected only in the search that ignores the place, so
    // the place is not simply a count of underscores. The .info and .i files and the name with a
    // leading dot must appear in no list.
    Touch({ "42_17_99.jpg", "17_42_99.jpg", "99_17_42.jpg", "42_17_99.jpg.info", "42_17_99.jpg.i", "7_42_99.jpg",
            ".42_00_00.jpg" });
    // A folder whose name would match in the first place; only files may be listed.
    fs::create_directory(folder + "/42_00_00");
    TMyBarcodeClass search(42);
    search.FindImageMethod1();
    EXPECT_EQ(Names(search.GetImageList(1)), (std::vector<std::string> { "42_17_99.jpg" }));
    EXPECT_EQ(Names(search.GetImageList(2)), (std::vector<std::string> { "17_42_99.jpg" }));
    EXPECT_EQ(Names(search.GetImageList(3)), (std::vector<std::string> { "99_17_42.jpg" }));
    // Rows run from 1 to 3, and a number outside that range gives null rather than an empty list.
    EXPECT_EQ(search.GetImageList(0), nullptr);
    EXPECT_EQ(search.GetImageList(4), nullptr);

    const FSSpec here = filetest::FolderSpec(folder);
    CList_AC* second = getAllFilesInFolderWithBaseName3(here, CStr255_AC("42"), 2);
    EXPECT_EQ(Names(second), (std::vector<std::string> { "17_42_99.jpg" }));
    CList_AC* anywhere = getAllFilesInFolderWithBaseName2(here, CStr255_AC("42"));
    // The order is that of text, not of numbers: 7_42_99.jpg comes after 42_17_99.jpg because '7'
    // sorts after '4'.
    EXPECT_EQ(Names(anywhere), (std::vector<std::string> { "17_42_99.jpg", "42_17_99.jpg", "7_42_99.jpg", "99_17_42.jpg" }));
    // These two lists belong to the caller together with their TFile objects. The files are
    // deleted first, as the list is the only way to reach them.
    for (CList_AC* list : { second, anywhere }) {
        for (long i = 1; i <= list->GetSize(); ++i)
            delete static_cast<TFile*>(list->At(i));
        delete list;
    }
}

TEST_F(BarcodeSearch, UnreadableFolderGivesEmptyLists)
{
    handler.SetCurrentFile(FSSpec { 0, 999999, {} });
    TMyBarcodeClass search(42);
    search.FindImageMethod1();
    for (short n = 1; n <= 3; ++n) {
        // A failed scan still has to leave three real lists, because callers ask them for their
        // size.
        ASSERT_NE(search.GetImageList(n), nullptr);
        EXPECT_EQ(search.GetImageList(n)->GetSize(), 0);
    }
}

// Single mode: which numbers each row was found under and how many folder
// passes the whole search made.
TEST_F(BarcodeSearch, SingleModeScansAroundTheNumber)
{
    struct Case {
        const char* what;
        UInt32 number;
        std::vector<std::string> files;
        std::vector<std::string> row1, row2, row3;
        long passes;
    };
    // Row 1 tries N, N + 1 and so on, row 2 goes down from N - 1, and row 3 starts just above the
    // number where row 1 stopped. Each row ends at its first pass with a match. For 100 with a
    // file of 103, row 1 takes 4 passes (100 to 103), row 2 takes 3 (99, 98, 97) and row 3 takes 1
    // (104), 8 in all. 1103_01.jpg is found along with 103, so the base name need not equal the
    // number.
    const std::vector<Case> cases {
        { "only 103 among 100-103", 100, { "103_01.jpg", "1103_01.jpg", "97_01.jpg", "104_01.jpg" },
          { "103_01.jpg", "1103_01.jpg" }, { "97_01.jpg" }, { "104_01.jpg" }, 4 + 3 + 1 },
        { "nothing at all", 100, { "abc.jpg" }, {}, {}, {}, 12 * 3 },
        { "row 3 from N + 13", 100, { "113_01.jpg", "112_01.jpg" }, {}, {}, { "113_01.jpg" }, 12 + 12 + 1 },
        { "first pass matches", 5, { "5_01.jpg", "4_01.jpg", "6_01.jpg" }, { "5_01.jpg" }, { "4_01.jpg" },
          { "6_01.jpg" }, 3 },
    };
    // A row without a match gives up after 12 passes, so an empty search costs 36. In the third
    // case row 1 tries 100 to 111 and row 3 starts at 113, so 112_01.jpg is found by neither, and
    // the passes are 12 + 12 + 1 = 25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so the files of the previous case have to be
        // removed here or they would match in this one.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        Touch(c.files);
        TMyBarcodeClass search(c.number);
        EXPECT_EQ(search.fLimit, 10);
        search.FindImageMethod2();
        EXPECT_EQ(Names(search.GetImageList(1)), c.row1);
        EXPECT_EQ(Names(search.GetImageList(2)), c.row2);
        EXPECT_EQ(Names(search.GetImageList(3)), c.row3);
        EXPECT_EQ(search.GetScanCount(), c.passes);
    }
}

TEST_F(BarcodeSearch, ThreeIDWindowFillsTheRowsAndTheStatus)
{
    ThreeIDs(true);
    Touch({ "42_17_99.jpg", "17_42_99.jpg", "99_17_42.jpg", "42_17_99.jpg.info" });
    ASSERT_NE(Open(), nullptr);
    window->DoSearch(42);
    EXPECT_EQ(Row(1), (std::vector<std::string> { "42_17_99.jpg" }));
    EXPECT_EQ(Row(2), (std::vector<std::string> { "17_42_99.jpg" }));
    EXPECT_EQ(Row(3), (std::vector<std::string> { "99_17_42.jpg" }));
    EXPECT_EQ(Text("sta0"), "42");
    EXPECT_EQ(dynamic_cast<TNumberText*>(window->FindSubView(Id("nmbr")))->GetValue(), 42);
    ASSERT_EQ(window->GetRow(1)->Cells().size(), 1u);
    TView* cell = window->GetRow(1)->Cells()[0];
    // Cells are numbered from 1 within their row, both in the identifier and in the number they
    // show.
    EXPECT_EQ(cell->GetIdentifier(), Id("tn01"));
    EXPECT_EQ(dynamic_cast<TNumberText*>(cell->FindSubView(Id("imag")))->GetValue(), 1);

    // Nothing in row 1: the status says so.
    window->DoSearch(7);
    // The number takes the place of this text only when row 1 has files, as it did for 42 above.
    EXPECT_EQ(Text("sta0"), "Searching...");
    EXPECT_TRUE(window->GetRow(1)->Cells().empty());
    // An emptied row has a null list, unlike TMyBarcodeClass, whose lists exist even when empty.
    // Row() could not tell the two apart, so the pointer is checked.
    EXPECT_EQ(window->GetRow(1)->GetImageList(), nullptr);
}

TEST_F(BarcodeSearch, KeysAndButtonsStepTheNumber)
{
    Touch({ "4_a.jpg", "5_a.jpg", "6_a.jpg", "7_a.jpg", "8_a.jpg" });
    ThreeIDs(true);
    ASSERT_NE(Open(), nullptr);
    window->DoSearch(5);
    Key('+');
    EXPECT_EQ(window->fLastNumber, 6u);
    EXPECT_EQ(Row(1), (std::vector<std::string> { "6_a.jpg" }));
    Key('+');
    EXPECT_EQ(window->fLastNumber, 7u);
    EXPECT_EQ(Row(1), (std::vector<std::string> { "7_a.jpg" }));
    // Starts again from 5, so the steps that follow are 4 by the key, 5 and 6 by "next", and back
    // to 5 by "prev".
    window->DoSearch(5);
    Key('-');
    EXPECT_EQ(window->fLastNumber, 4u);
    Press("next");
    EXPECT_EQ(window->fLastNumber, 5u);
    Press("next");
    EXPECT_EQ(Row(1), (std::vector<std::string> { "6_a.jpg" }));
    Press("prev");
    EXPECT_EQ(window->fLastNumber, 5u);
    // This global follows each search and outlives the window; the number dialog offers it as its
    // starting value.
    EXPECT_EQ(gLastBarcodeNumber, 5u);
    Key('x'); // any other key searches nothing
    EXPECT_EQ(window->fLastNumber, 5u);
}

TEST_F(BarcodeSearch, SelectAndDeselectTickARow)
{
    ThreeIDs(false);
    // In single mode a search for 5 puts both 5 files in row 1, both 4 files in row 2 and the 6
    // file in row 3, so row 2 has two cells to tick.
    Touch({ "5_a.jpg", "5_b.jpg", "4_a.jpg", "4_b.jpg", "6_a.jpg" });
    ASSERT_NE(Open(), nullptr);
    window->DoSearch(5);
    EXPECT_EQ(Marks(2), (std::vector<bool> { false, false }));
    // The last character of "slc2" and "dsl2" is the row, and the other rows must keep their
    // ticks.
    Press("slc2");
    EXPECT_EQ(Marks(2), (std::vector<bool> { true, true }));
    EXPECT_EQ(Marks(1), (std::vector<bool> { false, false }));
    EXPECT_TRUE(window->GetRow(2)->IsAnyFileMarked());
    Press("dsl2");
    EXPECT_EQ(Marks(2), (std::vector<bool> { false, false }));
    EXPECT_FALSE(window->GetRow(2)->IsAnyFileMarked());
}

// A row of more cells than the old limit of 100 empties whole: no cell of
// the old search keeps an identifier the new one gives out.
TEST_F(BarcodeSearch, ALongRowIsEmptiedWhole)
{
    ThreeIDs(true);
    std::vector<std::string> names;
    // Numbers from 1000 to 1149 all have four digits, so the names sort in the order they were
    // made.
    for (int i = 0; i < 150; ++i)
        names.push_back("77_" + std::to_string(1000 + i) + ".jpg");
    Touch(names);
    Touch({ "78_a.jpg", "78_b.jpg", "78_c.jpg" });
    ASSERT_NE(Open(), nullptr);
    window->DoSearch(77);
    ASSERT_EQ(window->GetRow(1)->Cells().size(), 150u);
    // Index 120 is the 121st cell, beyond the first 100. If it survived the next search, its tick
    // would still count in IsAnyFileMarked().
    Mark(window->GetRow(1)->Cells()[120])->SetState(true, false);
    window->DoSearch(78);
    EXPECT_EQ(window->GetRow(1)->Cells().size(), 3u);
    // Three files use tn01 to tn03, so a tn04 could only be a cell left from the search for 77.
    EXPECT_EQ(window->GetRow(1)->FindSubView(Id("tn04")), nullptr);
    EXPECT_FALSE(window->GetRow(1)->IsAnyFileMarked());
}

TEST_F(BarcodeSearch, ConfirmingTakesTheTickedFilesInRowAndCellOrder)
{
    ThreeIDs(true);
    // Row 1 must not come ticked by itself, or the result would not show which ticks were taken.
    getMyBarcodeAppPrefs()->autoSelect = 0;
    Touch({ "42_11_11.jpg", "42_22_22.jpg", "11_42_11.jpg", "99_99_42.jpg", "88_88_42.jpg", "old.jpg" });
    handler.AddFileToList(filetest::ItemSpec(folder, "old.jpg"));
    ASSERT_EQ(ListNames(), (std::vector<std::string> { "old.jpg" }));
    // Stands in for the operator while a window is modal: it may change the posed window, and the
    // identifier it returns counts as the button that ended it.
    SetModalResponder([](TWindow* posed) -> IDType {
        auto* search = dynamic_cast<TMyThumbnailListWindow*>(posed);
        if (!search)
            return Id("done");
        const auto row1 = search->GetRow(1)->Cells();
        const auto row3 = search->GetRow(3)->Cells();
        // Cancelling on unexpected rows avoids indexing past their end; the list then stays at
        // old.jpg and the expectation below fails.
        if (row1.size() != 2 || row3.size() != 2)
            return Id("canc");
        // Ticked second cell first, to show that the files are added by row and cell and not by
        // the order of ticking. Row 3 sorts as 88_88_42.jpg, 99_99_42.jpg, so its index 1 is
        // 99_99_42.jpg. The earlier old.jpg is replaced.
        Mark(row1[1])->SetState(true, false);
        Mark(row1[0])->SetState(true, false);
        Mark(row3[1])->SetState(true, false);
        return Id("ok  ");
    });
    gotoNewThumbnailWindowMode(CStr255_AC("42"));
    EXPECT_EQ(ListNames(), (std::vector<std::string> { "42_11_11.jpg", "42_22_22.jpg", "99_99_42.jpg" }));
    EXPECT_EQ(gLastBarcodeNumber, 42u);
}

TEST_F(BarcodeSearch, AutoSelectTicksRowOneAndCancelChangesNothing)
{
    ThreeIDs(true);
    getMyBarcodeAppPrefs()->autoSelect = 1;
    Touch({ "42_11_11.jpg", "42_22_22.jpg", "11_42_11.jpg", "99_99_42.jpg" });
    std::vector<bool> row1, row2, row3;
    SetModalResponder([&](TWindow* posed) -> IDType {
        auto* search = dynamic_cast<TMyThumbnailListWindow*>(posed);
        // The ticks are copied out while the window is still posed, so nothing has to be read from
        // it after the call.
        for (auto [row, n] : { std::pair { &row1, 1 }, std::pair { &row2, 2 }, std::pair { &row3, 3 } })
            for (TView* cell : search->GetRow(static_cast<short>(n))->Cells())
                row->push_back(Mark(cell)->IsOn());
        return Id("canc");
    });
    gotoNewThumbnailWindowMode(CStr255_AC("42"));
    EXPECT_EQ(row1, (std::vector<bool> { true, true }));
    EXPECT_EQ(row2, (std::vector<bool> { false }));
    EXPECT_EQ(row3, (std::vector<bool> { false }));
    // Row 1 was ticked, yet ticks reach the handler's list only through "ok  ".
    EXPECT_TRUE(ListNames().empty());
}

// Takes the place of the preview window, known by its identifier "prev". Commands are stored
// negated, so -1197 means that this window, and not the application, was sent 1197.
class PreviewStandIn : public TWindow {
public:
    void DoMenuCommand(CommandNumber command) override { gCommands.push_back(-command); }
};

TEST_F(BarcodeSearch, ConfirmingNothingTellsTheOperatorAndGoesBackToThePreview)
{
    RecordingApp app;
    ThreeIDs(true);
    Touch({ "42_1_1.jpg", "old.jpg" });
    handler.AddFileToList(filetest::ItemSpec(folder, "old.jpg"));
    auto* preview = new PreviewStandIn();
    preview->SetIdentifier(Id("prev"));
    preview->Open();
    SetModalResponder([](TWindow*) -> IDType { return Id("ok  "); });
    gotoNewThumbnailWindowMode(CStr255_AC("42"));
    EXPECT_EQ(alerts.Messages(), (std::vector<std::string> { "No Images were selected!" }));
    EXPECT_EQ(ListNames(), (std::vector<std::string> { "old.jpg" }));
    // The command is posted, not sent at once, so it arrives only when the queue is run.
    app.RunPostedCommands();
    EXPECT_EQ(gCommands, (std::vector<long> { -1197 }));
    preview->Close();
}

// The number dialog: the mode message, the last number, and its three ways out.
TEST_F(BarcodeSearch, NumberDialogAnswers)
{
    RecordingApp app;
    Touch({ "42_1_1.jpg" });
    struct Case {
        const char* id;
        bool threeIDs;
        IDType answer;
        std::string message;
        bool searched;
        std::vector<long> posted;
    };
    // An empty id or one that is no number, such as "AB12", brings up the number dialog, while
    // "42" in the tests above goes straight to the search. Of the three answers only "ok  "
    // searches, and only "main" posts a command.
    const std::vector<Case> cases {
        { "", true, Id("done"), "You are currently in the Three Barcode ID mode", false, {} },
        { "AB12", false, Id("done"), "You are currently in the Single Barcode ID mode", false, {} },
        { "", true, Id("main"), "You are currently in the Three Barcode ID mode", false, { 36 } },
        { "AB12", true, Id("ok  "), "You are currently in the Three Barcode ID mode", true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.answer));
        ThreeIDs(c.threeIDs);
        // Reset for each case, because a search leaves its own number here.
        gLastBarcodeNumber = 41;
        gCommands.clear();
        std::string message;
        // Starts at -1, so a dialog that was never posed cannot pass for one that showed 41.
        long shown = -1;
        int searches = 0;
        SetModalResponder([&](TWindow* posed) -> IDType {
            // The same responder answers both windows. The search window is counted and cancelled,
            // and whatever else is posed is taken for the number dialog.
            if (dynamic_cast<TMyThumbnailListWindow*>(posed)) {
                ++searches;
                return Id("canc");
            }
            CStr255_AC text;
            dynamic_cast<TTitledControl*>(posed->FindSubView(Id("text")))->GetText(text);
            message = text.ToUtf8();
            auto* number = dynamic_cast<TNumberText*>(posed->FindSubView(Id("imag")));
            shown = number->GetValue();
            // Typed in every case, also when the answer is not "ok  ", so that a last number of 41
            // afterwards shows the entry was dropped. After "ok  " it is 42 although the search
            // window was cancelled: the search sets it, not the confirmation.
            number->SetValue(42, false);
            return c.answer;
        });
        gotoNewThumbnailWindowMode(CStr255_AC(c.id));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(shown, 41);
        EXPECT_EQ(searches, c.searched ? 1 : 0);
        EXPECT_EQ(gLastBarcodeNumber, c.searched ? 42u : 41u);
        app.RunPostedCommands();
        EXPECT_EQ(gCommands, c.posted);
    }
}

TEST_F(BarcodeSearch, FindButtonAsksAndSearchesTheTypedNumber)
{
    RecordingApp app;
    ThreeIDs(true);
    Touch({ "42_1_1.jpg", "43_1_1.jpg" });
    ASSERT_NE(Open(), nullptr);
    window->DoSearch(42);
    SetModalResponder([](TWindow* posed) -> IDType {
        dynamic_cast<TNumberText*>(posed->FindSubView(Id("imag")))->SetValue(43, false);
        return Id("ok  ");
    });
    Press("find");
    EXPECT_EQ(window->fLastNumber, 43u);
    EXPECT_EQ(Row(1), (std::vector<std::string> { "43_1_1.jpg" }));
    // Leaving the dialog with "done" must keep the window's number and not start another search.
    SetModalResponder([](TWindow*) -> IDType { return Id("done"); });
    Press("find");
    EXPECT_EQ(window->fLastNumber, 43u);
    window->Close(); // before the application that holds its hover labels
    window = nullptr;
}

TEST_F(BarcodeSearch, WindowCoversItsScreenAndALittleMore)
{
    ASSERT_NE(Open(), nullptr);
    CLongRect_AC screen = window->GetScreenRect();
    const CLongRect_AC frame = window->GetFrame();
    // The frame reaches 7 above and 3 to the left of the screen and ends with it at the right and
    // bottom. For a screen starting at 0, 0 that is a top of -7 and a left of -3.
    EXPECT_EQ(frame.top, screen.top - 7);
    EXPECT_EQ(frame.left, screen.left - 3);
    EXPECT_EQ(frame.right, screen.right);
    EXPECT_EQ(frame.bottom, screen.bottom);
}

// Samples the middle pixel, away from the edges. JPEG does not keep colours exactly, so callers
// compare with limits such as above 200 or below 50 and not with the 250 they put in.
QRgb Centre(GWorldPtr world)
{
    const QImage image = QDPortToQImage(reinterpret_cast<GrafPtr>(world));
    return image.pixel(image.width() / 2, image.height() / 2);
}

TEST_F(BarcodeSearch, ThumbnailsAreTheEmbeddedOnesTurnedByTheStoredRotation)
{
    Image("red.jpg", ImageWithThumbnail(250, 0, 0, 32, 24));
    Image("turned.jpg", ImageWithThumbnail(0, 0, 250, 32, 24));
    vorltest::WriteFileBytes(folder + "/broken.jpg", { 'n', 'o', 'n', 'e' });
    getMyInputPrefs()->autoLoadImageProperties = 1;
    tImageProperties props {};
    props.rotation = 90;
    savePropertiesToFile(filetest::ItemSpec(folder, "turned.jpg"), &props);
    getMyInputPrefs()->rotation = 3; // no default turn

    // The TFile lives only during the call, while the offscreen returned belongs to the caller,
    // who must release it with DisposeGWorld.
    auto thumbnailOf = [&](const std::string& name) {
        TFile file;
        file.Specify(filetest::ItemSpec(folder, name));
        return getThumbnailOffscreen(&file);
    };
    GWorldPtr red = thumbnailOf("red.jpg");
    ASSERT_NE(red, nullptr);
    Rect bounds {};
    GetPortBounds(red, &bounds);
    // 32 is the width of the embedded thumbnail, so the 320 wide main picture was not used.
    EXPECT_EQ(bounds.right - bounds.left, 32);
    EXPECT_GT(qRed(Centre(red)), 200);
    EXPECT_LT(qBlue(Centre(red)), 50);
    DisposeGWorld(red);

    GWorldPtr turned = thumbnailOf("turned.jpg");
    ASSERT_NE(turned, nullptr);
    GetPortBounds(turned, &bounds);
    // The stored 90 degrees swap the sides, from 32 by 24 to 24 by 32.
    EXPECT_EQ(bounds.right - bounds.left, 24);
    EXPECT_EQ(bounds.bottom - bounds.top, 32);
    DisposeGWorld(turned);

    getMyInputPrefs()->rotation = 2; // the default: 90 degrees
    // red.jpg has no stored properties, so the default rotation applies and its width goes from 32
    // to 24.
    GWorldPtr byDefault = thumbnailOf("red.jpg");
    ASSERT_NE(byDefault, nullptr);
    GetPortBounds(byDefault, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 24);
    DisposeGWorld(byDefault);

    EXPECT_EQ(thumbnailOf("broken.jpg"), nullptr);
}

TEST_F(BarcodeSearch, CellsDrawTheirThumbnailOnceAndNameTheirFile)
{
    // Must exist before the window opens, since the hover labels are kept among its behaviors and
    // read from there below.
    RecordingApp app;
    ThreeIDs(true);
    getMyInputPrefs()->rotation = 3;
    Image("42_1_1.jpg", ImageWithThumbnail(250, 0, 0));
    Image("42_2_1.jpg", ImageWithThumbnail(0, 250, 0));
    vorltest::WriteFileBytes(folder + "/42_3_1.jpg", { 'n', 'o', 'n', 'e' });
    Image("11_42_11.jpg", ImageWithThumbnail(0, 0, 250));
    Image("33_33_42.jpg", ImageWithThumbnail(250, 250, 0));
    ASSERT_NE(Open(), nullptr);
    dynamic_cast<TStaticText*>(window->FindSubView(Id("text")))->SetText(barcodeModeMessage(), false);
    window->DoSearch(42);
    Press("slc1");
    window->Show(true, false);
    window->UpdateWindow();
    // Forces a second drawing of the row, so that a thumbnail made anew for each drawing would be
    // counted twice.
    window->GetRow(1)->ForceRedraw();
    window->UpdateWindow();
    const auto cells = window->GetRow(1)->Cells();
    ASSERT_EQ(cells.size(), 3u);
    std::vector<std::string> labels;
    for (TBehavior* behavior : app.GetBehaviors())
        if (auto* balloon = dynamic_cast<TShowBCImageBalloonBehavior*>(behavior))
            labels.push_back(balloon->GetInfoString().ToUtf8());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto* picture = dynamic_cast<TMyThumbNailView*>(cells[i]->FindSubView(Id("pict")));
        ASSERT_NE(picture, nullptr);
        // The unreadable third file also counts one attempt: a failure is remembered and not tried
        // again at each drawing, though its cached thumbnail stays null.
        EXPECT_EQ(picture->GetThumbnailMakes(), 1) << i;
        EXPECT_EQ(picture->GetCachedThumbnail() != nullptr, i < 2) << i;
    }
    const QImage surface = window->GetSurfaceImage();
    // For a person's look: the window with its native controls (the ticks).
    if (const char* out = std::getenv("VORL_SCREENSHOT_DIR"))
        window->GetSurface()->grab().save(QString::fromStdString(std::string(out) + "/barcode-search.png"));
    const CLongRect_AC firstPicture = cells[0]->FindSubView(Id("pict"))->GetFrameInWindow();
    // A point 20 in from the picture's corner, to land inside the thumbnail. The first cell is
    // 42_1_1.jpg, whose thumbnail is red.
    const QRgb inside = surface.pixel(int(firstPicture.left + 20), int(firstPicture.top + 20));
    EXPECT_GT(qRed(inside), 200);
    EXPECT_LT(qGreen(inside), 60);
    // Every cell of the three rows has its label, row by row, including the one whose thumbnail
    // could not be made.
    EXPECT_EQ(labels, (std::vector<std::string> { "42_1_1.jpg", "42_2_1.jpg", "42_3_1.jpg", "11_42_11.jpg", "33_33_42.jpg" }));
    window->Close(); // before the application that holds its hover labels
    window = nullptr;
}

} // namespace
