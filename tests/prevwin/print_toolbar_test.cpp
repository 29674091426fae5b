// Printing from the preview window: the print toolbar of each level, its
// buttons, menus and tabs, the print commands 1170-1178, package mode, the
// package dialog and the special packages. The prints are made for real into
// spooler folders of the test and read back: the jobs written, the previews
// shown and the pages saved to a file.

#include "PreviewWindowFixture.h"
#include "support/OperatorClicks.h"

#include "prefs/PreviewWindowHeights.h"
#include "preview/TPrintToolbarWindow.h"
#include "print/PackageWindows.h"
#include "preview/TPackageButtonView.h"
#include "prefs/PackageEntries.h"
#include "layout/TLayoutView.h"
#include "framework/Application.h"
#include "layout/PredefinedStrings.h"
#include "printers/PackageStore.h"
#include "print/TGeneralPrintHandler.h"
#include "print/queue/PrintQueue.h"
#include "prefs/CurrentPrinter.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "orders/PrintLog.h"
#include "print/TOldLayoutView.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/AppFolders.h"
#include "app/StartUpFolders.h"

#include "app/LayerConnections.h"
#include "print/JobTestSupport.h"
#include "print/PageTestSupport.h"
#include "print/system/TChooserPrint.h"
#include "print/system/TNamedStdPrintHandler.h"
#include "printers/PrintStatistics.h"
#include "printers/SystemPrintState.h"
#include "support/FailingSync.h"
#include "support/FileDialogResponder.h"
#include "support/PrintDialogResponder.h"
#include "support/PrintedPages.h"
#include "support/PrivateCupsServer.h"
#include "support/CompanionPeer.h"
#include "support/FixedClock.h"
#include "support/SpoolerPeer.h"
#include "support/CompanionAppPeers.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "files/Folders.h"
#include "system/PlistValue.h"
#include "system/XmlDocument.h"

#include <QFile>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace prevwintest {
namespace {

// Packs four characters into an identifier, the first in the top byte: "prnt" becomes 0x70726E74.
// The casts to UInt8 keep a character above 0x7F from spreading its sign bit over the other bytes.
// The string must hold at least four characters, since four are read whatever its length; callers
// with an empty name must not come here.
OSType Id(const char* four)
{
    return OSType((UInt8(four[0]) << 24) | (UInt8(four[1]) << 16) | (UInt8(four[2]) << 8) | UInt8(four[3]));
}

// The operator's click on a row of the package dialog's list.
void ChoosePackageRow(TWindow* dialog, short row)
{
    // The ASSERT below leaves this helper and not the test that called it: the test runs on with a
    // failure recorded and no row chosen. A modal responder calling this still returns its answer,
    // so the dialog is closed either way.
    auto* list = dynamic_cast<TPackageListView*>(dialog->FindSubView(MakeOSType("pcsl")));
    ASSERT_NE(list, nullptr);
    // The click lands 4 pixels inside the cell's top left corner, clear of the grid lines. Rows
    // count from 1, so row 2 is the second package, and the selection is read back to prove that
    // the click arrived.
    const CLongRect_AC cell = list->GetCellRect(GridCell { row, 1 });
    std::string why;
    EXPECT_TRUE(vorltest::ClickView(list, CLongPoint_AC(cell.left + 4, cell.top + 4), &why)) << why;
    EXPECT_EQ(list->GetSelectedRow(), row);
}

// Base of the toolbar tests. The preferences it touches are process-wide structures reached
// through pointers, so a test changes them for the tests after it too. SetUp copies the whole
// structures before it changes a field and TearDown writes the copies back; a test may therefore
// change a field of these three without restoring it.
class PrintToolbarTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, then the copies, then the changes: copies taken after the
        // assignments below would carry the test's values into TearDown and on into the next test.
        PreviewWindowTest::SetUp();
        savedServer = *getMyPrintServerPrefs();
        savedPrinting = *getMyPrintingPrefs();
        savedBarcode = *getMyBarcodeAppPrefs();
        savedTemplates = gTemplateFSSpec;
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        getMyPrintServerPrefs()->enableBackgroundPrinting = 0;
        preview->highResolutionPreview = 0;
    }

    void TearDown() override
    {
        // Responders set by the tests capture locals of the test body by reference. Those are gone
        // by now, so the responder has to go before the base TearDown can pose a window.
        SetModalResponder(nullptr);
        // A test that stops at a failed ASSERT while the option key is injected would otherwise
        // leave the key held down for the tests that follow.
        InjectModifiers(0);
        PreviewWindowTest::TearDown();
        *getMyPrintServerPrefs() = savedServer;
        *getMyPrintingPrefs() = savedPrinting;
        *getMyBarcodeAppPrefs() = savedBarcode;
        gTemplateFSSpec = savedTemplates;
        // Choosing the package tab sets this flag to 1, and it outlives the window. Cleared here,
        // or a test ending in package mode would hand it to the next test's window.
        gStartAsPrintPackage = 0;
    }

    // Packages named "Package <n>", with no items.
    void MakePackages(short count)
    {
        for (short n = 1; n <= count; ++n)
            jobtest::StorePackage(n, {}, "Package " + std::to_string(n));
    }

    // Looks the toolbar up afresh on each call, because tests close and reopen the window. The
    // result is null without a window and at a level that has no print toolbar, such as level 2.
    TPrintToolbarWindow* Toolbar() const
    {
        return window ? dynamic_cast<TPrintToolbarWindow*>(window->GetPrintToolbar()) : nullptr;
    }

    // The parameter type takes just an array of five characters, so a literal of four characters
    // plus its terminator compiles and an identifier of another length does not. The window must
    // be open with a toolbar, as Toolbar() is dereferenced unchecked. The result is null when the
    // view is missing or is not a T.
    template <class T = TView>
    T* ToolbarView(const char (&id)[5]) const
    {
        return dynamic_cast<T*>(Toolbar()->FindSubView(MakeOSType(id)));
    }

    // The operator's click on a button of the toolbar.
    void Click(const char (&id)[5])
    {
        // Both ASSERTs end this helper alone. The test goes on after a click that failed, so later
        // mismatches may be mere consequences of the first failure reported here.
        TView* button = ToolbarView(id);
        ASSERT_NE(button, nullptr) << id;
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(button, &why)) << id << ": " << why;
    }

    // The operator's choice of an item of a toolbar popup; false when the
    // item cannot be chosen (greyed).
    bool ChooseItem(const char (&id)[5], short item, std::string* why = nullptr)
    {
        // A missing popup is recorded as a failure and also returns false. Without the EXPECT, a
        // caller that expects false for a greyed item would pass on a popup that does not exist.
        auto* popup = ToolbarView<TPopup>(id);
        EXPECT_NE(popup, nullptr) << id;
        return popup && vorltest::ChoosePopupItem(popup, item, why);
    }

    // Full copies, not pointers: the getters hand out the live structures, and TearDown assigns
    // these values back into them.
    tPrintServerPrefs savedServer;
    tPrintingPrefs savedPrinting;
    tBarcodeAppPrefs savedBarcode;
    FSSpec savedTemplates {};
};

// ---- Real jobs ------------------------------------------------------------------------------------------

// The commands print for real: the requests write their jobs into spooler
// folders of the test. The Sony UP-DR150 (type 9) is the one
// printer of the chooser; its canvases 1 "5x7" and 2 "4x6" use a one-image
// template of the test's templates folder.
class PreviewPrintJobsTest : public PrintToolbarTest {
protected:
    void SetUp() override
    {
        // Order matters below: the spooler folders exist before the program is asked to create its
        // image and job folders, and the "Sheet" template is written before canvases that use it
        // are put into the printer's table.
        PrintToolbarTest::SetUp();
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        jobs = fSpooler->jobs;
        ASSERT_EQ(createImageAndJobFolders(), 0);
        fTemplates = std::make_unique<jobtest::TemplatesFolderScope>();
        templates = fTemplates->Path();
        jobtest::WriteSheetTemplate(templates + "/Sheet", 1);

        // Filled by position, so the order here must follow the declaration of fSaved. The two
        // leading shorts would swap without a word from the compiler. The log preferences are
        // copied before log creation is switched off three lines further down.
        fSaved = { gPrinterType, gCanvasSize, gCurrentCanvas, getCurrentCanvasNumber(), *getMyLogFilePrefs() };
        std::copy(gUsePrinter, gUsePrinter + kUsePrinterFlagCount, fSavedUse);
        fSavedTable.assign(getThePrinterCanvas(9), getThePrinterCanvas(9) + kCanvasesPerTable);
        getMyLogFilePrefs()->enableLogFileCreation = 0;
        // With the quantity dialog on, a print would pose an extra window, which Printed would
        // list among its results. The test of the second special package turns it on again on
        // purpose.
        getMyPrintingPrefs()->showQuantityDialog = 0;

        // Emptying the whole table first leaves the printer with exactly two canvases. Canvas
        // numbers count from 1 and the table from 0, so canvas 2, "4x6", is table[1].
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(9);
        for (short i = 0; i < kCanvasesPerTable; ++i)
            table[i] = tNewCanvasSizesVersion14 {};
        table[0] = jobtest::SheetCanvas("5x7");
        table[1] = jobtest::SheetCanvas("4x6");
        // Builds a printer menu of its own with the name of type 9 as the one item. The name comes
        // from GetStringFromPrinterType, the text the program itself uses for that type, and not
        // from a literal that could drift from it.
        MenuRef master = NewMenu(kMasterPrinterMenu, CStr255_AC("Printers"));
        CStr255_AC name;
        GetStringFromPrinterType(9, name);
        InsertMenuItem(master, name, 0);
        gUsePrinter[9] = 1;
        // Printer 9 and canvas 1 are the starting choice, which is why a print without any choice
        // in the toolbar comes out as "5x7" in the tests below.
        gPrinterType = 9;
        gCanvasSize = 1;
        preview->level = 3;
    }

    void TearDown() override
    {
        // The window goes first, while the canvases, menus and folders it works with are still in
        // place. It may already have been closed by the test, hence the IsOpen check. Clearing the
        // pointer keeps the base TearDown from using a closed window.
        if (window && IsOpen(window))
            window->Close();
        window = nullptr;
        // Copied back into the same memory, not replaced: the current canvas is a pointer that can
        // point into this table, and it stays valid that way.
        std::copy(fSavedTable.begin(), fSavedTable.end(), getThePrinterCanvas(9));
        std::copy(fSavedUse, fSavedUse + kUsePrinterFlagCount, gUsePrinter);
        gPrinterType = fSaved.printerType;
        gCanvasSize = fSaved.canvasSize;
        // The current canvas is held twice, as a pointer and as a number. Both are put back so
        // that they agree.
        gCurrentCanvas = fSaved.current;
        setCurrentCanvasNumber(fSaved.canvasNumber);
        *getMyLogFilePrefs() = fSaved.log;
        // SetUp replaced the printer menu with its own, so the menus are loaded again for the next
        // test.
        LoadMenus();
        // Released in the reverse order of creation, and before the base TearDown writes the saved
        // templates folder back into gTemplateFSSpec.
        fTemplates.reset();
        fSpooler.reset();
        PrintToolbarTest::TearDown();
    }

    // Packages of type-9 items (canvas, quantity), named "Package <n>".
    void StorePackages(const std::vector<std::vector<std::pair<short, short>>>& packages)
    {
        // Packages are numbered from 1 in the order given. For example { { { 1, 1 } }, { { 2, 2 }
        // } } stores package 1 with one print of "5x7" and package 2 with two prints of "4x6".
        short n = 0;
        for (const auto& items : packages) {
            std::vector<tPrintPackageItem> typed;
            for (const auto& [canvasNumber, quantity] : items)
                typed.push_back({ 9, canvasNumber, quantity, {} });
            ++n;
            jobtest::StorePackage(n, typed, "Package " + std::to_string(n));
        }
    }

    // Adds an image, opens the window and shows the image in 'cpic'.
    void OpenShowing(const std::string& name, Rgb colour = { 90, 90, 90 })
    {
        // Meant for a test that has added no image yet: the last line requires the image to print
        // to be number 1, the first of the sitting. The image is added before the window opens,
        // and the window must come up in mode 1, whose page holds the 'cpic' view used here.
        TImageFileObject* image = Add(name, SolidJPEG(64, 48, colour));
        ASSERT_NE(Open(), nullptr);
        auto* view = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
        ASSERT_NE(view, nullptr);
        view->PreviewImage(image, false);
        ASSERT_EQ(window->GetImageToPrint(true), 1);
    }

    // What each job prints, in the order of the jobs' names: its canvas,
    // quantity and the image of its place (a copy in the spooler's images
    // folder; the second copy of a.jpg is "a copy 1.jpg").
    std::vector<std::string> JobCanvases() const
    {
        // One line per job, such as "5x7 x1 a.jpg". A job without image places shows "-" for the
        // picture; of several places the first alone is named, which is enough for the one-image
        // template.
        std::vector<std::string> canvases;
        for (const auto& job : Jobs())
            canvases.push_back(job.canvasName + " x" + std::to_string(job.printQuantity) + " "
                               + (job.imagePlaces.empty() ? "-" : job.imagePlaces[0].fileName));
        return canvases;
    }

    std::vector<vorltest::JobFileContents> Jobs() const
    {
        // A job that cannot be read is reported and still added, so the number of results keeps
        // matching the number of job files. The jobs are expected to be for printer type 9; a job
        // of another printer has to be read with an expectation of its own.
        std::vector<vorltest::JobFileContents> read;
        for (const std::string& name : jobtest::Names(jobs)) {
            read.push_back(vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { 9, true, false }));
            EXPECT_TRUE(read.back().ok) << name << ": " << read.back().error;
        }
        return read;
    }

    // The creation and modification dates of the one job written.
    std::pair<unsigned long, unsigned long> JobDates() const
    {
        // Works on exactly one job. With none or several it records a failure and returns 0, 0,
        // which also keeps names[0] from being read out of an empty list.
        const std::vector<std::string> names = jobtest::Names(jobs);
        EXPECT_EQ(names.size(), 1u);
        std::pair<unsigned long, unsigned long> dates { 0, 0 };
        if (names.size() != 1)
            return dates;
        FSSpec job {};
        TFile file;
        EXPECT_EQ(PathToFSSpec(jobs + "/" + names[0], &job), noErr);
        EXPECT_EQ(file.Specify(job), noErr);
        file.GetCreationDate(dates.first);
        file.GetModificationDate(dates.second);
        return dates;
    }

    // What an action of the operator printed, for real: the jobs written,
    // each "<canvas> x<quantity> <picture>" with its package and " early"
    // when it is backdated, in order of their names; the windows posed while
    // it ran ("prvw hires <n>" for a print preview made at that preview
    // resolution); "file <name>" for a page saved to a file. `dialog` answers
    // the windows it knows (they are not listed). What was written is taken
    // away.
    std::vector<std::string> Printed(const std::function<void()>& action,
                                     const std::function<bool(TWindow*, IDType&)>& dialog = {})
    {
        // The clock stands still at 14:00 during the action and the reading, so a backdated job
        // can be compared exactly: now - 14400 seconds is 10:00 on the same day. With a running
        // clock that test for equality would fail now and then.
        vorltest::FixedClock clock(2026, 6, 15, 14, 0, 0);
        unsigned long now = 0;
        GetDateTime(&now);
        std::vector<std::string> posed;
        // The caller's `dialog` is asked first. When it returns true its answer is used and the
        // window is not listed; any other window gets "ok  " and goes into the list. An unexpected
        // window therefore shows up as a mismatch instead of blocking the test.
        SetModalResponder([&](TWindow* shown) -> IDType {
            IDType answer = MakeOSType("ok  ");
            if (dialog && dialog(shown, answer))
                return answer;
            const OSType id = shown->GetIdentifier();
            std::string name;
            // Takes the identifier apart from the top byte down, the reverse of Id: 0x70727677
            // gives "prvw".
            for (int shift : { 24, 16, 8, 0 })
                name += char((id >> shift) & 0xFF);
            // The resolution is read while the preview is up, because the command puts the
            // preference back before it returns. Command 1177 started at 0 lists "prvw hires 1",
            // yet the preference is 0 again afterwards.
            if (name == "prvw")
                name += " hires " + std::to_string(getMyPreviewPrefs()->highResolutionPreview);
            posed.push_back(name);
            return answer;
        });
        // Emptied before each action, so a page saved by an earlier call with the same name is not
        // counted for this one.
        const std::string saved = filetest::Scratch("Saved Pages");
        std::filesystem::remove_all(saved);
        std::filesystem::create_directories(saved);
        {
            // The block limits the answers to file dialogs to the action itself.
            vorltest::FileDialogResponder files;
            files.AnswerSave(0, saved, QStringLiteral("Page.jpg"));
            action();
        }
        // The responder holds references to `posed` and `dialog`, which end with this call, so it
        // must not stay installed.
        SetModalResponder(nullptr);
        std::vector<std::string> printed;
        for (const std::string& name : jobtest::Names(jobs)) {
            const vorltest::JobFileContents job
                = vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { 9, true, false });
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            FSSpec jobFile {};
            TFile file;
            unsigned long created = 0;
            EXPECT_EQ(PathToFSSpec(jobs + "/" + name, &jobFile), noErr);
            EXPECT_EQ(file.Specify(jobFile), noErr);
            file.GetCreationDate(created);
            // Same form as in JobCanvases, with the package name and " early" added where they
            // apply: "5x7 x1 a.jpg early" or "4x6 x2 a.jpg Package 2".
            std::string line = job.canvasName + " x" + std::to_string(job.printQuantity) + " "
                + (job.imagePlaces.empty() ? "-" : job.imagePlaces[0].fileName);
            if (!job.packageName.empty())
                line += " " + job.packageName;
            if (created == now - 14400)
                line += " early";
            printed.push_back(line);
        }
        // The result has a fixed order whatever the order of events: jobs by name, then windows as
        // they were posed, then saved files. Expected lists have to follow it.
        printed.insert(printed.end(), posed.begin(), posed.end());
        for (const std::string& name : jobtest::Names(saved))
            printed.push_back("file " + name);
        // The copied images go as well as the jobs. If a copy of a.jpg stayed behind, the next
        // print of it would be named "a copy 1.jpg", and the result of one call would depend on
        // the calls before it.
        ClearJobs();
        for (const std::string& name : jobtest::Names(fSpooler->images, true, true))
            std::filesystem::remove(fSpooler->images + "/" + name);
        return printed;
    }

    // Leaves the spooler's images folder alone, unlike the clean-up in Printed. After this call a
    // second print of a.jpg therefore appears as "a copy 1.jpg".
    void ClearJobs()
    {
        for (const std::string& name : jobtest::Names(jobs, true, true))
            std::filesystem::remove(jobs + "/" + name);
    }

    std::string jobs, templates;

private:
    // Held by pointer so that SetUp and TearDown decide when the scopes begin and end, in the
    // middle of their other steps, and not the construction and destruction of the fixture.
    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;
    // SetUp fills this by position; a change in the order of the members needs the same change
    // there.
    struct {
        short printerType, canvasSize;
        tNewCanvasSizesVersion14* current;
        short canvasNumber;
        tLogFilePrefs log;
    } fSaved {};
    // Covers the flags of all printers, so a test may switch on another printer without restoring
    // its flag. The canvas table saved below is that of type 9 alone.
    UInt8 fSavedUse[kUsePrinterFlagCount] {};
    std::vector<tNewCanvasSizesVersion14> fSavedTable;
};

// ---- The toolbar of each level ------------------------------------------------------------------

TEST_F(PrintToolbarTest, LevelChoosesTheToolbarAndItsHeight)
{
    // `exists` and `height` are separate because they do not go together: at level 2 there is no
    // toolbar, yet the height asked for is still 201.
    struct Case {
        short level;
        bool school;
        bool exists;
        short height;
    };
    for (const Case& c : { Case { 3, false, true, 225 }, Case { 1, false, true, 225 }, Case { 4, true, true, 694 },
                           Case { 2, false, false, 201 } }) {
        // Set before Open, since the window picks its toolbar while it opens.
        preview->level = c.level;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(getPrintToolbarWindowHeight(), c.height) << "level " << c.level;
        EXPECT_EQ(Toolbar() != nullptr, c.exists) << "level " << c.level;
        EXPECT_EQ(FindWindowWithIdentifier(kPrintToolbarIdentifier) != nullptr, c.exists) << "level " << c.level;
        if (Toolbar()) {
            // Levels 1 and 3 share the plain toolbar; level 4 gets the school subclass, which a
            // cast tells apart.
            EXPECT_EQ(dynamic_cast<TPrintToolbarSchoolWindow*>(Toolbar()) != nullptr, c.school);
            EXPECT_EQ(Toolbar()->GetPreviewImagesWindow(), window);
            EXPECT_EQ(Toolbar()->GetOffset(), CPoint_AC(0, getPrintToolbarWindowOffset()));
            // The windows placed below it by its height clear it.
            EXPECT_LE(Toolbar()->GetSize().v, getPrintToolbarWindowHeight()) << "level " << c.level;
            EXPECT_NE(ToolbarView<TOldLayoutView>("layo"), nullptr);
            CStr255_AC text;
            ToolbarView<TButton>("rtrn")->GetText(text);
            EXPECT_EQ(text.ToUtf8(), "Main Window");
        }
        // Each round needs a fresh window for its level. With the pointer cleared, Toolbar()
        // returns null instead of asking a closed window, and the check by identifier proves that
        // the toolbar did not outlive its owner.
        window->Close();
        window = nullptr;
        EXPECT_EQ(FindWindowWithIdentifier(kPrintToolbarIdentifier), nullptr) << "closed with the window";
    }
}

TEST_F(PrintToolbarTest, ControlsWhoseWorkComesLaterAreDimmed)
{
    preview->level = 3;
    Open();
    // These identifiers come from an array of pointers, whose length the compiler no longer knows,
    // so they go through Id and not through ToolbarView.
    for (const char* id :
         { "prnt", "prvw", "splr", "rtrn", "pop4", "pop5", "edpr", "pop7", "addq", "defn", "test", "emai" })
        EXPECT_FALSE(dynamic_cast<TControl*>(Toolbar()->FindSubView(Id(id)))->IsDimmed()) << id;
    auto* print = ToolbarView<TPopup>("pop4");
    // The numbers left out from 4 to 18 (4, 7, 9, 11, 13, 16 and 18) are separators; that they
    // cannot be chosen is checked in the test of the buttons and menus.
    for (short item : { 3, 5, 6, 8, 10, 12, 14, 15, 17, 19 })
        EXPECT_TRUE(print->IsItemEnabled(item)) << "pop4 item " << item;
    auto* edit = ToolbarView<TPopup>("pop6");
    EXPECT_TRUE(edit->IsItemEnabled(3)) << "pop6 item 3, the canvas editor";
    EXPECT_TRUE(edit->IsItemEnabled(4)) << "pop6 item 4, the template editor";
    EXPECT_FALSE(edit->IsItemEnabled(5)) << "pop6 item 5: only on a chroma-key page";
    auto* texts = ToolbarView<TPopup>("pop7");
    EXPECT_TRUE(texts->IsItemEnabled(3));
    EXPECT_FALSE(texts->IsItemEnabled(4));
}

// 'edpr' and item 3 of the texts menu open the edit strings window.
TEST_F(PreviewPrintJobsTest, PredefinedTextsOpenTheEditStringsWindow)
{
    preview->level = 3;
    Open();
    // String 2 is expected back from the field 'st01' of the window. The dialog is always answered
    // with "canc", so the stored string must be unchanged at the end.
    setPredefinedString(2, CStr255_AC::FromUtf8("Spring Portraits"));
    std::vector<std::string> titles;
    QImage shown;
    std::string second;
    // Runs once for the button and once for the menu item, so the number of titles tells how often
    // the window was opened. Picture and field are taken in here because they exist just while the
    // window is posed.
    SetModalResponder([&](TWindow* posed) -> IDType {
        titles.push_back(CStr255_AC(posed->GetTitle()).ToUtf8());
        // Draws the window before it is grabbed; the picture would otherwise depend on whether an
        // update had already happened.
        posed->UpdateWindow();
        // The surface with its native fields, as the operator sees it.
        shown = posed->GetSurface()->grab().toImage();
        if (auto* field = dynamic_cast<TEditText*>(posed->FindSubView(MakeOSType("st01"))))
            second = field->GetTextUtf8();
        return MakeOSType("canc");
    });
    Click("edpr");
    ASSERT_EQ(titles, std::vector<std::string> { "Edit Text Strings" });
    EXPECT_EQ(second, "Spring Portraits");
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(shown.width(), 700);
    // Saves the picture for a person to look at when the variable names a folder; without it
    // nothing is written and the test checks the same things.
    if (const char* out = std::getenv("VORL_SCREENSHOT_DIR"))
        shown.save(QString::fromUtf8(out) + "/edit-text-strings.png");
    // Not white all over: the fields and labels are drawn.
    long dark = 0;
    // Each comparison adds 0 or 1, so `dark` counts the pixels with a grey value below 128. The
    // threshold of 500 proves that something was drawn without tying the test to a font.
    for (int v = 0; v < shown.height(); ++v)
        for (int h = 0; h < shown.width(); ++h)
            dark += qGray(shown.pixel(h, v)) < 128;
    EXPECT_GT(dark, 500);

    EXPECT_TRUE(ChooseItem("pop7", 3));
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_EQ(getPredefinedString(2).ToUtf8(), "Spring Portraits");
    EXPECT_TRUE(jobtest::Names(jobs).empty()) << "nothing printed";
}

// 'defn' and item 3 of the edit menu open the canvas editor on the current
// canvas; OK stores into that canvas.
TEST_F(PrintToolbarTest, EditCanvasOpensTheEditorOnTheCurrentCanvas)
{
    preview->level = 3;
    Open();
    // The third canvas of printer 1, not the first, so that an editor opening on some default
    // canvas would be noticed. Both the content and the pointer to the former current canvas are
    // kept for the end of the test.
    tNewCanvasSizesVersion14* canvas = &getThePrinterCanvas(1)[2];
    const tNewCanvasSizesVersion14 saved = *canvas;
    const tNewCanvasSizesVersion14* savedCurrent = getCurrentCanvas();
    SetCurrentCanvas(canvas);
    canvas->templateInfo.dpi = 300;
    std::vector<std::string> titles;
    // The number entered depends on how many editors have been opened: 100 in the first, 200 in
    // the second. Starting from 300, each OK has to change the canvas, so a dialog that stored
    // nothing could not pass on the value of the one before.
    SetModalResponder([&](TWindow* posed) -> IDType {
        titles.push_back(CStr255_AC(posed->GetTitle()).ToUtf8());
        if (auto* dpi = dynamic_cast<TNumberText*>(posed->FindSubView(MakeOSType("dpi "))))
            dpi->SetValue(static_cast<long>(titles.size() * 100), false);
        return MakeOSType("ok  ");
    });
    vorltest::StderrCapture log;
    Click("defn");
    EXPECT_EQ(canvas->templateInfo.dpi, 100);
    EXPECT_TRUE(ChooseItem("pop6", 3));
    EXPECT_EQ(canvas->templateInfo.dpi, 200);
    EXPECT_EQ(titles, (std::vector<std::string> { "Edit Canvas", "Edit Canvas" }));
    EXPECT_EQ(log.Text().find("not available"), std::string::npos);

    // A changed print mode resets the drag-and-drop page's template (which
    // asks with alert 1003); an unchanged one leaves the page alone.
    window->DoModeChange(3, true);
    ASSERT_NE(window->GetDropPage(3), nullptr);
    // Counts all alerts 1003 so far and not just new ones; the expected values therefore go from 0
    // to 1 across the two clicks.
    const auto resets = [this] {
        long count = 0;
        for (const auto& alert : alerts.Alerts())
            count += alert.alertID == 1003;
        return count;
    };
    // Asked for again after the change to mode 3 and saved separately, because it need not be the
    // canvas edited above. If it is the same one, the older copy `saved` is written back last and
    // wins.
    tNewCanvasSizesVersion14* edited = getCurrentCanvas();
    ASSERT_NE(edited, nullptr);
    const tNewCanvasSizesVersion14 savedEdited = *edited;
    // The first responder is still in place: as the third editor opened it enters 300 dpi and
    // leaves the print mode alone, so the page must not be reset.
    Click("defn");
    EXPECT_EQ(resets(), 0);
    // The operator chooses another print mode in the editor's popup.
    SetModalResponder([&](TWindow* posed) -> IDType {
        // Chooses item 1 when the mode is 3 and item 3 otherwise, so the choice differs from the
        // present mode whatever canvas is being edited.
        auto* mode = dynamic_cast<TPopup*>(posed->FindSubView(MakeOSType("prnt")));
        EXPECT_NE(mode, nullptr);
        if (mode)
            mode->SetCurrentItem(edited->templateInfo.templateMode1 == 3 ? 1 : 3, false);
        return MakeOSType("ok  ");
    });
    Click("defn");
    EXPECT_EQ(resets(), 1);
    *edited = savedEdited;
    *canvas = saved;
    SetCurrentCanvas(const_cast<tNewCanvasSizesVersion14*>(savedCurrent));
}

// ---- Buttons and menus ------------------------------------------------------------------------------

TEST_F(PreviewPrintJobsTest, ButtonsAndMenusPrintTheCanvasWithTheirFlags)
{
    OpenShowing("a.jpg");
    getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
    preview->highResolutionPreview = 0;
    const std::string job = "5x7 x1 a.jpg";
    // Both helpers build an action for the table and run nothing yet. Capturing `id` by reference
    // is sound because it refers to a string literal, which lives as long as the program, and not
    // to the helper's own parameter.
    const auto click = [this](const char (&id)[5]) { return [this, &id] { Click(id); }; };
    const auto choose = [this](const char (&id)[5], short item) {
        return [this, &id, item] { EXPECT_TRUE(ChooseItem(id, item)); };
    };
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> printed;
    } cases[] = {
        { "'prnt' with background printing on", click("prnt"), { job } },
        { "'prvw'", click("prvw"), { "prvw hires 0" } },
        { "print menu 3", choose("pop4", 3), { job } },
        { "5: background job", choose("pop4", 5), { job } },
        { "6: background job with priority, backdated", choose("pop4", 6), { job + " early" } },
        { "12: to a file", choose("pop4", 12), { "file Page.jpg" } },
        { "8: the queue prints no canvas", choose("pop4", 8), {} },
        { "preview menu 4: high resolution", choose("pop5", 4), { "prvw hires 1" } },
        { "3: screen resolution", choose("pop5", 3), { "prvw hires 0" } },
        { "1", choose("pop5", 1), {} },
    };
    // Printed removes the output after each case, so the expected lines do not depend on the order
    // of the table. The second check shows that a high resolution preview changes the preference
    // for its own duration alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Printed(c.act), c.printed);
        EXPECT_EQ(preview->highResolutionPreview, 0);
    }
    // The separators cannot be chosen.
    for (short separator : { 4, 7, 9, 11, 13, 16, 18 })
        EXPECT_FALSE(ChooseItem("pop4", separator)) << separator;
    EXPECT_EQ(ToolbarView<TPopup>("pop4")->GetCurrentItem(), 1) << "the menu shows its title again";
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> {});
    delete gPrintQueueWindow; // item 8 queued the image
}

TEST_F(PreviewPrintJobsTest, TheChosenPrinterAndCanvasPrint)
{
    // Printer 3 beside the Sony, with three canvases on the sheet template.
    constexpr short kSecond = 3;
    // The fixture saves the table of type 9 but not this one, so the test keeps its own copy. The
    // printer's use flag needs none, as the fixture saves all of them.
    std::vector<tNewCanvasSizesVersion14> savedTable(getThePrinterCanvas(kSecond),
                                                     getThePrinterCanvas(kSecond) + kCanvasesPerTable);
    CStr255_AC name;
    GetStringFromPrinterType(kSecond, name);
    MenuRef master = GetMenuHandle(kMasterPrinterMenu);
    ASSERT_NE(master, nullptr);
    // Inserted after the last item, which makes it item 2 of the printer popup, the one chosen
    // below. Menu, flag and canvases are ready before OpenShowing builds the toolbar.
    InsertMenuItem(master, name, short(CountMenuItems(master)));
    gUsePrinter[kSecond] = 1;
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(kSecond);
    for (short i = 0; i < kCanvasesPerTable; ++i)
        table[i] = tNewCanvasSizesVersion14 {};
    for (short i = 0; i < 3; ++i)
        table[i] = jobtest::SheetCanvas("Size " + std::to_string(i + 1));
    OpenShowing("a.jpg");

    auto* chooser = ToolbarView<TOldLayoutView>("layo");
    ASSERT_NE(chooser, nullptr);
    auto choose = [chooser](const char (&id)[5], short item) {
        auto* popup = dynamic_cast<TPopup*>(chooser->FindSubView(MakeOSType(id)));
        ASSERT_NE(popup, nullptr) << id;
        std::string why;
        ASSERT_TRUE(vorltest::ChoosePopupItem(popup, item, &why)) << id << ": " << why;
    };
    // The printer is chosen before the size, because the sizes offered are those of the chosen
    // printer. The Sony has just two canvases, so item 3 also proves that the size list changed.
    choose("prtr", 2);
    choose("size", 3);
    Click("prnt");
    const std::vector<std::string> written = jobtest::Names(jobs);
    ASSERT_EQ(written.size(), 1u);
    const vorltest::JobFileContents job
        = vorltest::ReadJobFile(jobs + "/" + written[0], vorltest::JobExpectation { kSecond, false, false });
    EXPECT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.printerType, kSecond);
    EXPECT_EQ(job.canvasName, "Size 3");
    EXPECT_EQ(job.canvasNumber, 3);
    EXPECT_EQ(getCurrentCanvasNumber(), 3);

    // Closed before the table is put back, for the same reason as in TearDown: the window still
    // works with these canvases.
    window->Close();
    window = nullptr;
    std::copy(savedTable.begin(), savedTable.end(), getThePrinterCanvas(kSecond));
}

TEST_F(PreviewPrintJobsTest, TabsAndPopupSwitchPackageMode)
{
    // In terms of the canvases: package 1 prints one "5x7", package 2 two of them and package 3
    // one "4x6". Package 3 is the one with another canvas, so the job shows which package was
    // really used.
    StorePackages({ { { 1, 1 } }, { { 1, 2 } }, { { 2, 1 } } });
    OpenShowing("a.jpg");
    auto* tabs = ToolbarView<TTabbedView>("tab1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(ToolbarView("prnt")->IsShownInWindow());
    EXPECT_FALSE(ToolbarView("shpk")->IsShownInWindow());

    std::string why;
    // Changing the tab has to do three things together: switch the window's mode, set the flag for
    // later windows and swap the plain print controls for those of the packages.
    ASSERT_TRUE(vorltest::ClickTab(tabs, 2, &why)) << why;
    EXPECT_TRUE(window->GetPrintPackageMode());
    EXPECT_EQ(gStartAsPrintPackage, 1);
    EXPECT_TRUE(ToolbarView("shpk")->IsShownInWindow());
    EXPECT_FALSE(ToolbarView("prnt")->IsShownInWindow());

    // A plain print in package mode prints the current package; 'pack' chose it.
    EXPECT_TRUE(ChooseItem("pack", 3));
    EXPECT_EQ(preview->currentPackage, 3);
    EXPECT_EQ(Printed([this] { Click("prnp"); }), std::vector<std::string> { "4x6 x1 a.jpg Package 3" });

    ASSERT_TRUE(vorltest::ClickTab(tabs, 1, &why)) << why;
    EXPECT_FALSE(window->GetPrintPackageMode());
    EXPECT_EQ(gStartAsPrintPackage, 0);
}

TEST_F(PrintToolbarTest, PackageModeResetsAPackageBeyondTheLastAndLeavesMenusAloneWhenUnchanged)
{
    preview->level = 3;
    MakePackages(3);
    Open();
    // Menu 2003 is the one behind the toolbar's print popup 'pop4'.
    MenuRef print = GetMenuHandle(2003);
    // Unchanged mode: no item of menu 2003 moves.
    DisableMenuItem(print, 8);
    // Item 8 was greyed by hand as a marker. Package mode is already off, so a call that did its
    // menu work regardless would enable the item again and be caught.
    window->SetPrintPackageMode(false);
    EXPECT_FALSE(IsMenuItemEnabled(print, 8));
    EnableMenuItem(print, 8);

    // Three packages exist, so 9 is beyond the last one. Entering package mode has to fall back to
    // package 1, and the popup must show that same package.
    preview->currentPackage = 9;
    window->SetPrintPackageMode(true);
    EXPECT_EQ(preview->currentPackage, 1);
    EXPECT_EQ(ToolbarView<TPopup>("pack")->GetCurrentItem(), 1);
    EXPECT_EQ(ToolbarView<TPopup>("pack")->GetNumberOfItems(), 3);
    EXPECT_FALSE(IsMenuItemEnabled(print, 8));
    EXPECT_FALSE(IsMenuItemEnabled(print, 12));
    // The marker again, the other way round: enabled by hand in package mode, the item stays
    // enabled, because the second call changes no mode.
    EnableMenuItem(print, 8);
    window->SetPrintPackageMode(true);
    EXPECT_TRUE(IsMenuItemEnabled(print, 8));

    window->SetPrintPackageMode(false);
    EXPECT_TRUE(IsMenuItemEnabled(print, 8));
    EXPECT_TRUE(IsMenuItemEnabled(print, 12));
}

TEST_F(PrintToolbarTest, PrintingModeTwoOpensOnThePackageTab)
{
    preview->level = 3;
    // Both the mode and the packages are in place before the window opens, as this test is about
    // the tab it opens on and never clicks one.
    preview->printingMode = 2;
    MakePackages(2);
    Open();
    EXPECT_EQ(ToolbarView<TTabbedView>("tab1")->GetCurrentTab(), 2);
    EXPECT_TRUE(window->GetPrintPackageMode());
}

TEST_F(PrintToolbarTest, SpoolerButtonOffersToStartTheSpooler)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the tests run under dbus-run-session";
    // Gives this run bus names of its own, so the check whether the spooler runs is not answered
    // by another process on the same session bus.
    vorltest::UseUniqueBusNames();
    ASSERT_TRUE(FindApplicationFolder());
    vorltest::SpoolerPeer peer;
    preview->level = 3;
    Open();
    // Queued ahead of the click, because the alert is posed and answered while the click is being
    // handled. Answer 1 agrees to the launch.
    alerts.QueueAnswer(1);
    Click("splr");
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, kLaunchSpoolerAlert);
    // The spooler is a separate process, so its start is waited for. The second click then has to
    // find it running.
    ASSERT_TRUE(peer.WaitForStarts(1));

    // Running now: brought forward, nothing asked.
    Click("splr");
    // The counts are totals: still one alert and one start means that the second click added
    // neither.
    EXPECT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(peer.Starts().size(), 1u);
}

// ---- The print commands ---------------------------------------------------------------------------

TEST_F(PreviewPrintJobsTest, PrintCommandsHandOverTheirFlags)
{
    StorePackages({ { { 1, 1 } }, { { 2, 2 } } });
    OpenShowing("a.jpg");
    const std::string job = "5x7 x1 a.jpg";
    struct Case {
        long command;
        short background; // enableBackgroundPrinting
        short highResolution; // before the command
        std::vector<std::string> printed;
    };
    // Read the third number as the state before the command. Command 1176 starts from high
    // resolution and must still preview at 0, while 1177 does the reverse; the check after each
    // case then expects the starting value again.
    const std::vector<Case> cases = {
        { 1170, 0, 0, { job } },
        { 1170, 1, 0, { job } },
        { 1171, 0, 0, { job } },
        { 1172, 0, 0, { job + " early" } },
        { 1173, 1, 0, {} },
        { 1174, 1, 0, {} },
        { 1175, 1, 0, {} },
        { 1176, 0, 1, { "prvw hires 0" } },
        { 1177, 0, 0, { "prvw hires 1" } },
        { 1178, 1, 0, { "file Page.jpg" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        getMyPrintServerPrefs()->enableBackgroundPrinting = c.background;
        preview->highResolutionPreview = c.highResolution;
        EXPECT_EQ(Printed([&] { window->ChoosePrintOption(c.command); }), c.printed);
        EXPECT_EQ(preview->highResolutionPreview, c.highResolution);
    }
    delete gPrintQueueWindow; // command 1174 queued the image

    // Package mode: a preview previews the package, a save to file still
    // saves the canvas.
    preview->currentPackage = 2;
    // Package 2 holds two prints of "4x6". Neither command may write a job here, since one shows a
    // preview and the other saves a page, and Printed would list a job if one appeared.
    window->SetPrintPackageMode(true);
    EXPECT_EQ(Printed([this] { window->ChoosePrintOption(1176); }), std::vector<std::string> { "prvw hires 0" });
    EXPECT_EQ(Printed([this] { window->ChoosePrintOption(1178); }), std::vector<std::string> { "file Page.jpg" });
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> {});
}

TEST_F(PrintToolbarTest, ImageToPrintForACanvas)
{
    Add("A.JPG", SolidJPEG(64, 48, { 200, 0, 0 }));
    // The second image is the one shown in modes 1 and 2, so an answer of 2 means the shown image
    // and an answer of 1 the first of the list.
    TImageFileObject* second = Add("B.JPG", SolidJPEG(64, 48, { 0, 200, 0 }));
    Open();
    // The canvas alone decides between the two rules: with templateMode1 at 3 the first image is
    // printed in each of the three modes; with 1 it is the shown one. Mode 3 shows no single
    // image, and the answer there is -1.
    tNewCanvasSizesVersion14 all {}, current {};
    all.templateInfo.templateMode1 = 3;
    current.templateInfo.templateMode1 = 1;
    for (short mode : { 1, 2, 3 }) {
        window->DoModeChange(mode, true);
        if (mode == 1)
            dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(mode)->FindSubView(kPreviewImageViewID))
                ->PreviewImage(second, false);
        // In mode 2 the picture sits in a side view inside the left container, not directly in the
        // main view as in mode 1.
        if (mode == 2)
            dynamic_cast<TPreviewImage*>(
                window->GetPreviewMainView(2)->FindSubView(kLeftContainerID)->FindSubView(kSideViewID))
                ->PreviewImage(second, false);
        EXPECT_EQ(window->GetImageToPrint(&all), 1) << "mode " << mode;
        EXPECT_EQ(window->GetImageToPrint(&current), mode == 3 ? -1 : 2) << "mode " << mode;
    }
}

// 'addq' refuses in modes 3 and 5 and otherwise queues the image to print;
// command 1174 queues it in every mode but 3.
TEST_F(PrintToolbarTest, AddToQueueQueuesTheImageToPrint)
{
    Add("A.JPG", SolidJPEG(64, 48, { 200, 0, 0 }));
    Add("B.JPG", SolidJPEG(64, 48, { 0, 200, 0 }));
    Open();
    // PrintToolbarTest does not save the printer type or the current canvas, so this test puts
    // them back itself. The canvas below lives on the stack, and the current canvas must not point
    // to it after the test.
    const short savedType = getMyPrinterType();
    tNewCanvasSizesVersion14* savedCanvas = getCurrentCanvas();
    setMyPrinterType(9);
    tNewCanvasSizesVersion14 canvas {};
    initializeCanvasStruct(&canvas);
    canvas.templateInfo.templateMode1 = 3;
    SetCurrentCanvas(&canvas);

    for (short mode : { 3, 5 }) {
        window->DoModeChange(mode, true);
        Click("addq");
        ASSERT_FALSE(filetest::Messages(alerts).empty()) << mode;
        EXPECT_EQ(filetest::Messages(alerts).back(), "Queue Printing not supported in this Mode!") << mode;
        // A refusal may leave the queue window uncreated or empty; either counts as nothing
        // queued.
        EXPECT_TRUE(!gPrintQueueWindow || gPrintQueueWindow->GetJobCount() == 0) << mode;
    }
    // The loop above ended in mode 5, the mode in which the button refuses. The command is less
    // strict and queues the image there, but not in mode 3.
    window->ChoosePrintOption(1174); // mode 5: queued
    ASSERT_NE(gPrintQueueWindow, nullptr);
    EXPECT_EQ(gPrintQueueWindow->GetJobCount(), 1);
    window->DoModeChange(3, true);
    window->ChoosePrintOption(1174); // mode 3: nothing
    EXPECT_EQ(gPrintQueueWindow->GetJobCount(), 1);
    window->DoModeChange(1, true);
    Click("addq");
    EXPECT_EQ(gPrintQueueWindow->GetJobCount(), 2);
    // Records count from 0, so index 1 is the second job, the one just queued by the button in
    // mode 1.
    EXPECT_EQ(gPrintRecords[1].imageNumber, window->GetImageToPrint(false));

    delete gPrintQueueWindow;
    SetCurrentCanvas(savedCanvas);
    setMyPrinterType(savedType);
}

// ---- Packages --------------------------------------------------------------------------------------

TEST_F(PreviewPrintJobsTest, PackageDialogPrintsOnlyFromItsPrintButtons)
{
    OpenShowing("a.jpg");
    // Package 0 asks for the dialog. With no package stored there is nothing to choose from, so
    // the call gives a message and returns -1, its answer for a print that did not take place.
    EXPECT_EQ(window->PrintPackage(0, false, false, false), -1);
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> { "No packages exist; please create a package first..." });

    StorePackages({ { { 1, 1 } }, { { 2, 2 } }, { { 1, 3 } } });
    struct Case {
        const char* button;
        bool background;
        std::vector<std::string> printed;
    };
    // Row 2 is chosen in each case, so package 2 with two prints of "4x6" is the only output
    // possible. The cancelled case selects the row as well: a selection alone must not print.
    const std::vector<Case> cases = {
        { "splr", false, { "4x6 x2 a.jpg Package 2" } },
        { "prnt", true, { "4x6 x2 a.jpg Package 2" } },
        { "cncl", false, {} },
        { "", false, {} }, // closed some other way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        short result = 0;
        // Recognises the package dialog by its list 'pcsl' and leaves other windows to Printed,
        // which lists them.
        const auto chooser = [&c](TWindow* dialog, IDType& answer) {
            if (!dialog->FindSubView(MakeOSType("pcsl")))
                return false;
            ChoosePackageRow(dialog, 2);
            // The empty name means the dialog ended without a button. It must not reach Id, which
            // reads four characters.
            answer = c.button[0] ? Id(c.button) : kNoIdentifier;
            return true;
        };
        EXPECT_EQ(Printed([&] { result = window->PrintPackage(0, c.background, false, false); }, chooser), c.printed);
        EXPECT_EQ(result, c.printed.empty() ? -1 : 0);
    }

    // A package given prints without the dialog: here its preview.
    short result = -1;
    // Package 3 is named in the call, so no dialog is expected; the third argument asks for a
    // preview, and no job may be written.
    EXPECT_EQ(Printed([&] { result = window->PrintPackage(3, false, true, false); }),
              std::vector<std::string> { "prvw hires 0" });
    EXPECT_EQ(result, 0);
}

TEST_F(PreviewPrintJobsTest, PackageForAllOrMarkedImages)
{
    TImageFileObject* first = Add("A.JPG", SolidJPEG(64, 48, { 200, 0, 0 }));
    Add("B.JPG", SolidJPEG(64, 48, { 0, 200, 0 }));
    StorePackages({ { { 1, 1 } }, { { 2, 2 } } });
    ASSERT_NE(Open(), nullptr);
    preview->currentPackage = 2;
    short result = -1;
    // True restricts the run to marked images. With none marked the operator gets a message, but
    // the result is 0 and not an error.
    EXPECT_EQ(Printed([&] { result = window->PrintThisPackageForAllImages(true); }), std::vector<std::string> {});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> { "Please mark at least one image!" });
    first->MarkImage(true);
    EXPECT_EQ(Printed([this] { window->PrintThisPackageForAllImages(true); }),
              std::vector<std::string> { "4x6 x2 A.JPG Package 2" });
    // False takes all images whether marked or not: A.JPG is still marked, and both come out. The
    // message count stays at one, left over from the first call.
    EXPECT_EQ(Printed([this] { window->PrintThisPackageForAllImages(false); }),
              std::vector<std::string>({ "4x6 x2 A.JPG Package 2", "4x6 x2 B.JPG Package 2" }));
    EXPECT_EQ(filetest::Messages(alerts).size(), 1u);
}

// ---- Special packages ---------------------------------------------------------------------------------

TEST_F(PreviewPrintJobsTest, SpecialPackageOnTheReturnToTheMainWindow)
{
    ASSERT_NE(Open(), nullptr);
    StorePackages({ { { 1, 1 } }, { { 2, 2 } } });
    tBarcodeAppPrefs* barcode = getMyBarcodeAppPrefs();
    barcode->printSpecialPackageOnReturnToMain = 1;
    barcode->specialPackageNumber = 2;
    // No images: nothing asked, nothing printed.
    bool stays = false;
    // True lets the return to the main window go on. The variable starts as false, so the true
    // must come from the call. Having no images, declining and printing all give true.
    EXPECT_EQ(Printed([&] { stays = window->PrintSpecialPackage(); }), std::vector<std::string> {});
    EXPECT_TRUE(stays);
    EXPECT_TRUE(alerts.Alerts().empty());

    // The picture the window shows is the one printed.
    TImageFileObject* image = Add("a.jpg", SolidJPEG(64, 48, { 90, 90, 90 }));
    auto* view = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
    ASSERT_NE(view, nullptr);
    view->PreviewImage(image, false);
    // Answer 2 declines the alert and answer 1 accepts it. A decline prints nothing but does not
    // hold the operator back.
    alerts.QueueAnswer(2);
    EXPECT_EQ(Printed([&] { stays = window->PrintSpecialPackage(); }), std::vector<std::string> {})
        << "declined in alert 1091";
    EXPECT_TRUE(stays);
    alerts.QueueAnswer(1);
    EXPECT_EQ(Printed([&] { stays = window->PrintSpecialPackage(); }),
              std::vector<std::string> { "4x6 x2 a.jpg Package 2" });
    EXPECT_TRUE(stays);
    // The flag marks a special print in progress. Left set, it would affect the ordinary prints
    // that come later.
    EXPECT_FALSE(IsSpecialReturnToMainPrinting);

    // A package that does not validate keeps the operator in the window.
    barcode->specialPackageNumber = 7;
    alerts.QueueAnswer(1);
    EXPECT_EQ(Printed([&] { stays = window->PrintSpecialPackage(); }), std::vector<std::string> {});
    EXPECT_FALSE(stays);
}

// The second special package prints without the quantity dialog (no window
// is posed) and leaves the dialog on afterwards.
TEST_F(PreviewPrintJobsTest, SecondSpecialPackageRestoresTheQuantityDialog)
{
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    getMyInputPrefs()->alwaysShowAllCustomers = 0;
    tBarcodeAppPrefs* barcode = getMyBarcodeAppPrefs();
    barcode->printSpecialPackageBeforeCommand1 = 1;
    barcode->promptBeforeSending = 1;
    OpenShowing("a.jpg");
    StorePackages({ { { 1, 1 } }, { { 2, 2 } } });
    // The fixture had switched the dialog off. It is on here because the point of the test is that
    // the print hides it and then restores it, also when the operator declines or the package does
    // not exist.
    getMyPrintingPrefs()->showQuantityDialog = 1;
    struct Case {
        short package;
        short answer; // alert 1092
        bool result;
        std::vector<std::string> printed;
    };
    for (const Case& c : { Case { 2, 1, true, { "4x6 x2 a.jpg Package 2" } }, Case { 2, 2, true, {} },
                           Case { 9, 1, false, {} } }) {
        SCOPED_TRACE(c.package);
        barcode->specialPackageNumber2 = c.package;
        alerts.QueueAnswer(c.answer);
        // Starts as the opposite of what is expected, so a call that never ran could not pass by
        // chance.
        bool result = !c.result;
        EXPECT_EQ(Printed([&] { result = window->PrintSpecialPackage2(); }), c.printed);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(getMyPrintingPrefs()->showQuantityDialog, 1);
    }
    EXPECT_EQ(alerts.Alerts().front().params[0], "Package 2");
}

// ---- The school toolbar --------------------------------------------------------------------------------

TEST_F(PrintToolbarTest, SchoolToolbarShowsThePackagesAndCountsWithTheFunctionKeys)
{
    preview->level = 4;
    MakePackages(3);
    Open();
    auto* school = dynamic_cast<TPrintToolbarSchoolWindow*>(Toolbar());
    ASSERT_NE(school, nullptr);
    int unavailable = 0;
    // The toolbar has 50 places whatever the number of packages. With three packages 50 - 3 = 47
    // places must meet all three conditions at once: the text, the dimmed button and the hidden
    // quantity.
    for (short k = 1; k <= 50; ++k) {
        auto* button = dynamic_cast<TButton*>(school->FindSubView(TPrintToolbarSchoolWindow::PackageButtonID(k)));
        TView* quantity = school->FindSubView(TPrintToolbarSchoolWindow::QuantityFieldID(k));
        ASSERT_NE(button, nullptr) << k;
        ASSERT_NE(quantity, nullptr) << k;
        CStr255_AC text;
        button->GetText(text);
        if (k <= 3) {
            EXPECT_EQ(text.ToUtf8(), "Package " + std::to_string(k));
            EXPECT_TRUE(quantity->IsShown());
        } else {
            unavailable += text.ToUtf8() == "Unavailable" && button->IsDimmed() && !quantity->IsShown();
        }
    }
    EXPECT_EQ(unavailable, 47);

    auto quantity = [school](short k) {
        return dynamic_cast<TNumberText*>(school->FindSubView(TPrintToolbarSchoolWindow::QuantityFieldID(k)))->GetValue();
    };
    // A function key adds 1 to the quantity of the package with its number. Package 2 goes from 0
    // to 1, while key 5 has no package and changes nothing.
    school->DoFKeyEvent(2);
    EXPECT_EQ(quantity(2), 1);
    school->DoFKeyEvent(5); // no package 5
    EXPECT_EQ(quantity(5), 0);
    // With the option key a function key takes 1 away: package 2 falls from 1 to 0, and package 1,
    // already at 0, stays there.
    InjectModifiers(optionKey);
    school->DoFKeyEvent(2);
    school->DoFKeyEvent(1);
    EXPECT_EQ(quantity(2), 0);
    EXPECT_EQ(quantity(1), 0) << "never below 0";
    InjectModifiers(0);
    // Raised to 1 first, so that Reset has something to clear.
    school->DoFKeyEvent(3);
    school->Reset();
    EXPECT_EQ(quantity(3), 0);
}

// With no package set up the school toolbar has nothing to order: its
// first button is no package either.
TEST_F(PrintToolbarTest, SchoolToolbarWithNoPackageOffersNone)
{
    preview->level = 4;
    tPackageIdStruct header {};
    // Read, changed and written back, so that the count alone changes and the rest of the header
    // keeps its values. This comes before Open, as the toolbar labels its buttons when it is
    // built.
    readPackageIDDefaults(&header);
    header.numOfPackages = 0;
    ASSERT_TRUE(writePackageIDDefaults(&header));
    Open();
    auto* school = dynamic_cast<TPrintToolbarSchoolWindow*>(Toolbar());
    ASSERT_NE(school, nullptr);
    auto* first = dynamic_cast<TButton*>(school->FindSubView(TPrintToolbarSchoolWindow::PackageButtonID(1)));
    ASSERT_NE(first, nullptr);
    CStr255_AC text;
    first->GetText(text);
    EXPECT_EQ(text.ToUtf8(), "Unavailable");
    EXPECT_TRUE(first->IsDimmed());
    EXPECT_FALSE(school->FindSubView(TPrintToolbarSchoolWindow::QuantityFieldID(1))->IsShown());
}


TEST_F(PreviewPrintJobsTest, PrintButtonAndPriorityCommandWriteJobsOnTheChosenCanvas)
{
    // Printed is not used here, so the test fixes the clock itself; the comparison with now -
    // 14400 depends on it.
    vorltest::FixedClock clock(2026, 6, 15, 14, 0, 0);
    unsigned long now = 0;
    GetDateTime(&now);
    OpenShowing("a.jpg");
    getMyPrintServerPrefs()->enableBackgroundPrinting = 1;

    Click("prnt");
    EXPECT_EQ(JobCanvases(), std::vector<std::string> { "5x7 x1 a.jpg" });
    EXPECT_NE(JobDates().first, now - 14400) << "a plain job is not backdated";

    // 1172: a background job with priority, created four hours back.
    ClearJobs();
    // ClearJobs left the first copy of a.jpg in the images folder, so this second copy is named "a
    // copy 1.jpg".
    window->ChoosePrintOption(1172);
    EXPECT_EQ(JobCanvases(), std::vector<std::string> { "5x7 x1 a copy 1.jpg" });
    EXPECT_EQ(JobDates().first, now - 14400);

    // The canvas chosen in the toolbar is the one printed.
    ClearJobs();
    auto* chooser = ToolbarView<TOldLayoutView>("layo");
    ASSERT_NE(chooser, nullptr);
    auto* sizes = dynamic_cast<TPopup*>(chooser->FindSubView(MakeOSType("size")));
    ASSERT_NE(sizes, nullptr);
    std::string why;
    // Item 2 is canvas 2, the "4x6". The job must carry both the name and the number, which are
    // stored separately.
    ASSERT_TRUE(vorltest::ChoosePopupItem(sizes, 2, &why)) << why;
    Click("prnt");
    const auto written = Jobs();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].canvasName, "4x6");
    EXPECT_EQ(written[0].canvasNumber, 2);
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(PreviewPrintJobsTest, PackageDialogWritesTheChosenPackagesJobs)
{
    StorePackages({ { { 1, 1 } }, { { 1, 1 }, { 2, 3 } }, { { 2, 1 } } });
    OpenShowing("a.jpg");
    // The cancel comes first, while the jobs folder is still empty; in the other order the jobs of
    // the real print would hide what a cancel wrote.
    for (const char* button : { "cncl", "splr" }) {
        SetModalResponder([button](TWindow* dialog) -> IDType {
            ChoosePackageRow(dialog, 2);
            return Id(button);
        });
        const short result = window->PrintPackage(0, true, false, false);
        if (std::string(button) == "cncl") {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(jobtest::Names(jobs).empty()) << "a cancel writes nothing";
        } else {
            EXPECT_EQ(result, 0);
            // Listed by job name and not in the order of the package. The first item, one "5x7",
            // took the first copy a.jpg; the second, three "4x6", took "a copy 1.jpg".
            EXPECT_EQ(JobCanvases(), std::vector<std::string>({ "4x6 x3 a copy 1.jpg", "5x7 x1 a.jpg" }));
        }
    }
}

TEST_F(PreviewPrintJobsTest, PackagePickerShowsTheItemsOfTheSelectedPackage)
{
    StorePackages({ { { 1, 1 } }, { { 1, 1 }, { 2, 3 } } });
    OpenShowing("a.jpg");
    std::vector<std::string> shown;
    SetModalResponder([&shown](TWindow* dialog) -> IDType {
        auto* list = dynamic_cast<TPackageListView*>(dialog->FindSubView(MakeOSType("pcsl")));
        auto* items = dynamic_cast<TPackageItemGridView*>(dialog->FindSubView(MakeOSType("pack")));
        EXPECT_NE(items, nullptr);
        // Closes the dialog when a view is missing. An ASSERT cannot be used in a function that
        // returns a value, and going on would dereference null.
        if (!list || !items)
            return Id("cncl");
        // The dialog opens with the first package selected and its single item shown. Choosing row
        // 2 must refill the grid to two rows, read below as canvas from column 2 and quantity from
        // column 3.
        EXPECT_EQ(list->GetSelectedRow(), 1);
        EXPECT_EQ(items->GetNumberOfRows(), 1);
        ChoosePackageRow(dialog, 2);
        for (short row = 1; row <= items->GetNumberOfRows(); ++row) {
            CStr255_AC canvas, quantity;
            items->GetText(GridCell { row, 2 }, canvas);
            items->GetText(GridCell { row, 3 }, quantity);
            shown.push_back(canvas.ToUtf8() + " x" + quantity.ToUtf8());
        }
        return Id("cncl");
    });
    EXPECT_EQ(window->PrintPackage(0, true, false, false), -1);
    EXPECT_EQ(shown, std::vector<std::string>({ "5x7 x1", "4x6 x3" }));
}

TEST_F(PreviewPrintJobsTest, SpecialPackageOfAPriorityTemplateIsDatedFourHoursAhead)
{
    vorltest::FixedClock clock(2026, 6, 15, 14, 0, 0);
    unsigned long now = 0;
    GetDateTime(&now);
    // Set on the live canvas in the printer's table, so the special package finds it there. The
    // fixture restores the whole table afterwards.
    getThePrinterCanvas(9)[0].templateInfo.printPriority = 1;
    StorePackages({ { { 1, 1 } }, { { 1, 2 } } });
    tBarcodeAppPrefs* barcode = getMyBarcodeAppPrefs();
    barcode->printSpecialPackageOnReturnToMain = 1;
    barcode->specialPackageNumber = 2;
    OpenShowing("a.jpg");
    alerts.QueueAnswer(1);
    EXPECT_TRUE(window->PrintSpecialPackage());
    EXPECT_EQ(JobCanvases(), std::vector<std::string> { "5x7 x2 a.jpg" });
    // Four hours are 14400 seconds, so a job made at 14:00 is dated 18:00, in both its creation
    // and modification dates. The priority command 1172 moves the date the other way.
    EXPECT_EQ(JobDates(), std::make_pair(now + 14400, now + 14400));
    EXPECT_FALSE(IsSpecialReturnToMainPrinting);
}

// The page for the system print path: the shown image on the current
// canvas's template, or on the chooser canvas's through the system printer.
TEST_F(PreviewPrintJobsTest, PrintOffscreenRendersTheShownImageOnItsCanvas)
{
    jobtest::WriteSheetTemplate(templates + "/Two", 2);
    // A copy of the "4x6" canvas, so linking it to "Two" leaves the printer's own canvas on
    // "Sheet". The program is given a pointer to this local, which is why it is set to null at the
    // end.
    tNewCanvasSizesVersion14 chooserCanvas = getThePrinterCanvas(9)[1];
    jobtest::LinkTemplate(chooserCanvas, "Two");
    setChooserCanvas(&chooserCanvas);
    OpenShowing("a.jpg", { 200, 0, 0 });
    ASSERT_NE(getCurrentCanvas(), nullptr);

    // The second box of "Two" lies at 90-160 x 36-200 points; "Sheet" has
    // only the first, at 10-80.
    struct Case {
        bool chooser, preview;
        int dpi;
        bool secondBox;
    };
    // A page for print comes at 300 dpi and one for preview at 72. The second box appears just
    // when the chooser's canvas is asked for, which shows which template was used.
    for (const Case& c : { Case { false, false, 300, false }, Case { true, false, 300, true },
                           Case { false, true, 72, false } }) {
        const pagetest::Page page(window->GetPrintOffscreen(false, c.preview, c.chooser));
        ASSERT_NE(page.world, nullptr) << c.chooser << c.preview;
        // Turns points into pixels. The page of 360 x 504 points becomes 1500 x 2100 at 300 dpi
        // and stays 360 x 504 at 72.
        const double scale = c.dpi / 72.0;
        EXPECT_EQ(page.Width(), int(360 * scale)) << c.chooser << c.preview;
        EXPECT_EQ(page.Height(), int(504 * scale)) << c.chooser << c.preview;
        const auto at = [&](int x, int y) { return page.At(int(x * scale), int(y * scale)); };
        // The point 45, 118 is the middle of the first box and 125, 118 that of the second, well
        // away from the edges. The picture's red of 200 is 0xC8.
        EXPECT_EQ(at(45, 118), 0xC80000u) << "the image in the first box";
        EXPECT_EQ(at(125, 118) == 0xC80000u, c.secondBox) << c.chooser << c.preview;
    }

    window->DoModeChange(3, true);
    // Mode 3 renders its own page, whose boxes show nothing yet, not the shown image.
    const pagetest::Page ownPage(window->GetPrintOffscreen(false, false, false));
    ASSERT_NE(ownPage.world, nullptr) << "mode 3 renders its own page";
    // The same middle of the first box at 300 dpi: 45 x 300 / 72 gives 187 and 118 x 300 / 72
    // gives 491, both cut to whole pixels.
    EXPECT_NE(ownPage.At(187, 491), 0xC80000u);
    setChooserCanvas(nullptr);
}

// The window's print view with the system printer's handler: Print... (178)
// prints the page the window renders for the chooser canvas, once, through
// the job dialog, onto the queue, and counts it on the chooser canvas.
std::vector<std::vector<short>> gSystemPrintCounts;
// Takes the place of the program's statistics writer. It is passed as a plain function pointer and
// cannot capture anything, so it records into the global list above; the test empties that list
// before use. The values are kept in the order of the parameters.
short RecordSystemPrintCount(short quantity, short kind, short printerOrPackage, short canvas)
{
    gSystemPrintCounts.push_back({ quantity, kind, printerOrPackage, canvas });
    return 0;
}

TEST_F(PreviewPrintJobsTest, SystemPrinterPrintsTheRenderedPageThroughTheJobDialog)
{
    // The scheduler is private to the tests, so nothing reaches a real printer. Where it cannot be
    // started the test is skipped and not failed.
    vorltest::PrivateCupsServer& cups = vorltest::IsolatePrinting();
    if (!cups.Started())
        GTEST_SKIP() << "no CUPS scheduler: " << cups.Why();
    tNewCanvasSizesVersion14 chooserCanvas = getThePrinterCanvas(9)[1];
    setChooserCanvas(&chooserCanvas);
    gChooserCanvasNumber = 2;
    gSystemPrintCounts.clear();
    setPrintStatisticsWriters(&RecordSystemPrintCount, nullptr);
    // A destructor does the clean-up, so it happens after a failed ASSERT too. Being declared
    // after chooserCanvas, it runs before that local is destroyed, and the program does not keep a
    // pointer to it.
    struct Restore {
        ~Restore()
        {
            ConnectLayers(); // the writers the program runs with
            setChooserCanvas(nullptr);
            gChooserCanvasNumber = 1;
            gDidSelectedChooser = 0;
        }
    } restore;
    OpenShowing("a.jpg", { 200, 0, 0 });

    auto* printView = dynamic_cast<TChooserPrint*>(DoCreateViews(nullptr, window, 1009));
    ASSERT_NE(printView, nullptr);
    auto* handler = new TNamedStdPrintHandler(printView);
    handler->InstallMargins(Rect { 0, 0, 0, 0 }, true);
    handler->SetImageWindow(window);
    handler->SetDefaultPrintInfo();
    ASSERT_EQ(handler->GetPrintInfo().printerName, cups.Queue());
    // Changes the resolution in a copy of the handler's settings and hands the copy back, so the
    // queue and the other values set by SetDefaultPrintInfo are kept.
    handler->SetPrintInfo([&] {
        TPrintInfo info = handler->GetPrintInfo();
        info.resolutionH = info.resolutionV = 600;
        return info;
    }());
    // The private server may already hold jobs of earlier tests, so the wait below is for one more
    // than now.
    const std::size_t before = cups.JobTitles().size();
    vorltest::PrintDialogResponder responder;
    responder.AnswerAccept(cups.Queue(), "Letter");
    gPrinterType = kChooserPrinterType; // the system printer is the current one
    EXPECT_TRUE(handler->Print(178));
    ASSERT_TRUE(cups.WaitForCompletedJobs(before + 1));
    EXPECT_EQ(responder.Dialogs().size(), 1u);
    // One entry shows that the print was counted once; by parameter its values are quantity 1,
    // kind 1, printer 8 and canvas 2, the number set in gChooserCanvasNumber.
    EXPECT_EQ(gSystemPrintCounts, (std::vector<std::vector<short>> { { 1, 1, 8, 2 } }));
    EXPECT_TRUE(gDidSelectedChooser);
    EXPECT_FALSE(isPrintingThroughSpooler);

    // The 5 x 7 inch page at 300 dpi is 3000 x 4200 dots at 600, centred on
    // Letter (5100 x 6600): its image box (10-80 x 36-200 points) in red.
    ASSERT_EQ(vorltest::PdfPageCount(cups.OutputPath()), 1);
    const QImage page = vorltest::RasterisePdfPage(cups.OutputPath(), 600);
    ASSERT_EQ(page.size(), QSize(5100, 6600));
    // The image place draws a little around its box; the place, not the
    // pixel, is what shows that the page was fitted as computed.
    const QRect ink = vorltest::InkBounds(page, 240);
    // The margins left by centring are (5100 - 3000) / 2 = 1050 and (6600 - 4200) / 2 = 1200 dots.
    // In the page 10 points are 83 dots at 600 dpi, 80 are 667, 36 are 300 and 200 are 1667.
    // QRect's right and bottom are the last pixel inside, hence the + 1.
    EXPECT_NEAR(ink.left(), 1050 + 83, 12);
    EXPECT_NEAR(ink.top(), 1200 + 300, 12);
    EXPECT_NEAR(ink.right() + 1, 1050 + 667, 12);
    EXPECT_NEAR(ink.bottom() + 1, 1200 + 1667, 12);
    const QRgb centre = page.pixel(ink.center());
    EXPECT_GT(qRed(centre), 180);
    EXPECT_LT(qGreen(centre), 40);
}

// The toolbar's print menu is the menu the window switches: what the mode
// withdraws is dimmed in the popup the operator opens. Hiding the window
// takes its menus out of the menu bar.
// Item 19 of the print menu describes the current image on the current
// canvas as XML for the processor application and starts its image test
// companion.
TEST_F(PreviewPrintJobsTest, XmlPrintJobDescribesTheCurrentImageOnTheCurrentCanvas)
{
    Add("IMG_0001.JPG", SolidJPEG(64, 48, { 90, 90, 90 }));
    Add("IMG_0002.JPG", SolidJPEG(64, 48, { 20, 90, 160 }));
    ASSERT_NE(Open(), nullptr);
    // The first canvas of type 9 is made current, and file 2 of two is current below. The path in
    // the XML must therefore end in IMG_0002.JPG, which the first file would not give.
    SetCurrentCanvas(getThePrinterCanvas(9));
    handler.SetCurrentFile(2);
    const std::string documents = StandardFolderPath(kDocumentsFolderType);
    // The companion is looked for in the test's application folder.
    vorltest::UseUniqueBusNames();
    // Copies the two globals when it is created and puts them back when it goes, also after a
    // failed ASSERT. It has to be created before they are pointed at the test's folder.
    struct AppFolderScope {
        short vRefNum { appvRefNum };
        long dirID { appDirID };
        ~AppFolderScope()
        {
            appvRefNum = vRefNum;
            appDirID = dirID;
        }
    } savedAppFolder;
    FSSpec app {};
    ASSERT_EQ(PathToFSSpec(vorltest::TestApplicationFolder(), &app), noErr);
    appvRefNum = app.vRefNum;
    appDirID = GetFolderDirID(app);

    // Without the companion in the application folder the operator is told.
    EXPECT_TRUE(ChooseItem("pop4", 19));
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Could not launch Application because file not found\xE2\x80\xA6" });
    QFile file(QString::fromStdString(documents + "/vorl.sample3.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto document = XmlDocument::FromData(file.readAll(), 0);
    ASSERT_NE(document, nullptr);
    const auto layers = document->nodesForXPath(QStringLiteral("/data/portrait/layer"));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].attributes(), (XmlAttributes { { "type", "image" }, { "zindex", "1" } }));
    const auto path = layers[0].nodesForXPath(QStringLiteral("filepath"));
    ASSERT_EQ(path.size(), 1u);
    EXPECT_TRUE(path[0].stringValue().trimmed().endsWith(QStringLiteral("/IMG_0002.JPG")))
        << path[0].stringValue().toStdString();
    const PlistValue info = PlistValue::ReadFile(documents + "/printInfo.plist");
    EXPECT_EQ(info.value(QStringLiteral("printer")).toInteger(), 9);
    EXPECT_TRUE(jobtest::Names(jobs).empty()) << "no background job";

    vorltest::CompanionAppPeers peers;
    peers.Install("Kwelta_Image_test");
    // The same choice with the companion installed now starts it. The message count stays at one,
    // so nothing new was reported.
    EXPECT_TRUE(ChooseItem("pop4", 19));
    ASSERT_TRUE(peers.WaitForStarts("Kwelta_Image_test", 1));
    EXPECT_EQ(peers.Starts("Kwelta_Image_test").size(), 1u);
    EXPECT_EQ(alerts.Messages().size(), 1u);
}

TEST_F(PrintToolbarTest, ModesDimThePrintMenuItemsThePopupShowsAndTheWindowMenusFollowIt)
{
    preview->level = 3;
    MakePackages(3);
    Open();
    auto* printPopup = ToolbarView<TPopup>("pop4");
    ASSERT_NE(printPopup, nullptr);
    EXPECT_EQ(printPopup->GetMenuID(), 2003);
    // Package mode withdraws items 8 and 12, and the drag-and-drop mode 3 withdraws 8 and 10. Item
    // 12 stays available in mode 3, so neither rule may be applied in place of the other.
    const struct {
        bool packages;
        short mode;
        bool item8, item10, item12;
    } rows[] = {
        { false, 1, true, true, true },
        { true, 1, false, true, false },
        { false, 3, false, false, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "packages " << row.packages << " mode " << row.mode);
        window->DoModeChange(row.mode, true);
        window->SetPrintPackageMode(row.packages);
        EXPECT_EQ(printPopup->IsItemEnabled(8), row.item8);
        EXPECT_EQ(printPopup->IsItemEnabled(10), row.item10);
        EXPECT_EQ(printPopup->IsItemEnabled(12), row.item12);
        // Back to mode 1 without packages after each row, so a row starts from the same state and
        // does not inherit items greyed by the one before.
        window->DoModeChange(1, true);
        window->SetPrintPackageMode(false);
    }

    const std::vector<short> shown = GetMenuBarIDs();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 5), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), 11), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), 12), shown.end());
    // Menus 5, 11 and 12 leave the menu bar with the window. Menu 2 has to remain, which shows
    // that the bar was not simply emptied.
    window->Show(false, false);
    const std::vector<short> hidden = GetMenuBarIDs();
    for (short id : { 5, 11, 12 })
        EXPECT_EQ(std::find(hidden.begin(), hidden.end(), id), hidden.end()) << id;
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), 2), hidden.end());
}

// ---- The package buttons ----------------------------------------------------------------------

class RecordingApplication : public TApplication {
public:
    // Notes the command and does not carry it out, so a test can see what a button asked for
    // without leaving the preview window.
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    std::vector<CommandNumber> commands;
};

// The package-button window (view 1243: six buttons), opened from the
// preview window's Window menu.
TWindow* OpenPackageButtons(TPreviewImageWindow* window)
{
    getMyPreviewPrefs()->halfSizeThumbnailWindow = 1;
    std::unique_ptr<TApplication> serving; // the menu bar's, when the test runs none
    if (!gApplication)
        serving = std::make_unique<TApplication>();
    // Brings the preview window to the front before the command is chosen, since the menu belongs
    // to that window.
    window->Select();
    std::string why;
    EXPECT_TRUE(vorltest::ChooseCommand(cPackageButtonWindow, &why)) << why;
    TWindow* buttons = FindWindowWithIdentifier(MakeOSType("pabu"));
    EXPECT_NE(buttons, nullptr);
    return buttons;
}

TEST_F(PreviewPrintJobsTest, PackageButtonsCarryThePackagesNamesAndPrintOnAClick)
{
    StorePackages({ { { 1, 1 } }, { { 1, 2 } }, { { 1, 3 } } });
    OpenShowing("a.jpg");
    TWindow* buttons = OpenPackageButtons(window);
    ASSERT_NE(buttons, nullptr);
    // The clicks print packages 1 to 3 at once (no warning asked).
    const std::vector<std::string> printed = Printed([&] {
        // Six buttons for three packages: the last three read "Unavailable" and must refuse the
        // click. All clicks run in one Printed call, so the image copies add up to a.jpg, "a copy
        // 1.jpg" and "a copy 2.jpg".
        for (short n = 1; n <= 6; ++n) {
            auto* button = dynamic_cast<TButton*>(buttons->FindSubView(TPackageButtonView::ButtonID(n)));
            ASSERT_NE(button, nullptr) << n;
            CStr255_AC title;
            button->GetText(title);
            EXPECT_EQ(title.ToUtf8(), n <= 3 ? "Package " + std::to_string(n) : std::string("Unavailable")) << n;
            EXPECT_EQ(vorltest::ClickControl(button), n <= 3) << n;
        }
    });
    EXPECT_EQ(printed, std::vector<std::string>({ "5x7 x1 a.jpg Package 1", "5x7 x2 a copy 1.jpg Package 2",
                                                  "5x7 x3 a copy 2.jpg Package 3" }));
    CStr255_AC back;
    dynamic_cast<TButton*>(buttons->FindSubView(MakeOSType("rtrn")))->GetText(back);
    EXPECT_EQ(back.ToUtf8(), "Main Window");

    // With the warning: dialog 1244 names the package; only OK prints, and
    // the button is disabled while it prints.
    preview->warnBeforePrintingPackage = 1;
    TView* second = buttons->FindSubView(TPackageButtonView::ButtonID(2));
    for (const char* answer : { "canc", "ok  " }) {
        SCOPED_TRACE(answer);
        std::string shown;
        // Knows the warning by its text field 'pack'. The button's state is checked in here
        // because it is disabled just while the dialog is up; after the click it must be enabled
        // again, whether or not the package was printed.
        const auto warning = [&](TWindow* dialog, IDType& pressed) {
            auto* text = dynamic_cast<TStaticText*>(dialog->FindSubView(MakeOSType("pack")));
            if (!text)
                return false;
            CStr255_AC name;
            text->GetText(name);
            shown = name.ToUtf8();
            EXPECT_FALSE(second->IsViewEnabled());
            pressed = Id(answer);
            return true;
        };
        std::string why;
        EXPECT_EQ(Printed([&] { EXPECT_TRUE(vorltest::ClickControl(second, &why)) << why; }, warning),
                  std::string(answer) == "ok  " ? std::vector<std::string> { "5x7 x2 a.jpg Package 2" }
                                                : std::vector<std::string> {});
        EXPECT_EQ(shown, "Package 2");
        EXPECT_TRUE(second->IsViewEnabled());
    }

    // The screen shows the names on the buttons.
    const QImage surface = buttons->GetSurfaceImage();
    EXPECT_FALSE(surface.isNull());
    // The title is also read from the native widget, since that is what the operator sees; the
    // view's own text could be right while the widget was never updated.
    auto* widget = dynamic_cast<TButton*>(second)->GetWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->property("text").toString().toStdString(), "Package 2");
}

// Each special package holds a print of the shown picture that a plain
// package would make.
TEST_F(PreviewPrintJobsTest, PackageButtonsSpecialPackagesAndTheReturnButton)
{
    // One ordinary print in each package, so it is the name or the code that stops it and not an
    // empty package. The names "lock" and "LOCK" and the codes in mixed case show that capitals do
    // not matter.
    const std::vector<tPrintPackageItem> one { { 9, 1, 1, {} } };
    jobtest::StorePackage(1, one, "lock");
    jobtest::StorePackage(2, one, "LOCK");
    jobtest::StorePackage(3, one, "Confirmed", "vorl-hx");
    jobtest::StorePackage(4, one, "Grouped", "VORL-HX2");
    OpenShowing("a.jpg");
    TWindow* buttons = OpenPackageButtons(window);
    ASSERT_NE(buttons, nullptr);
    const auto click = [buttons](short n) {
        EXPECT_TRUE(vorltest::ClickControl(buttons->FindSubView(TPackageButtonView::ButtonID(n)))) << n;
    };
    EXPECT_EQ(Printed([&] { click(1), click(2); }), std::vector<std::string> {}) << "a LOCK package never prints";
    // "VORL-HX" asks to confirm the marked images first: none are marked.
    EXPECT_EQ(Printed([&] { click(3); }), std::vector<std::string> {});
    // "VORL-HX2" asks the group-code service for a code per marked image: none are marked.
    EXPECT_EQ(Printed([&] { click(4); }), std::vector<std::string> {});
    ASSERT_FALSE(alerts.Panels().empty());
    EXPECT_EQ(alerts.Panels().back().message, "Please at least one image file...");
    for (short n = 1; n <= 4; ++n)
        EXPECT_TRUE(buttons->FindSubView(TPackageButtonView::ButtonID(n))->IsViewEnabled()) << n;

    // Without the customer mode the return button goes back to the main window.
    RecordingApplication application;
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(buttons->FindSubView(MakeOSType("rtrn")), &why)) << why;
    // The button posts its command and does not run it during the click, so the recorded list
    // stays empty until the posted commands are run.
    application.RunPostedCommands();
    EXPECT_EQ(application.commands, std::vector<CommandNumber> { cReturnToMainWindow });

    // In the customer mode it starts over.
    buttons->Close();
    getMyAdvanced2Prefs()->wexoStuff = 1;
    buttons = OpenPackageButtons(window);
    ASSERT_NE(buttons, nullptr);
    CStr255_AC back;
    dynamic_cast<TButton*>(buttons->FindSubView(MakeOSType("rtrn")))->GetText(back);
    EXPECT_EQ(back.ToUtf8(), "Start Over");
}

TEST_F(PreviewPrintJobsTest, PackageButtonWritesThePackagesJobsForTheShownImage)
{
    StorePackages({ { { 1, 1 } }, { { 1, 1 }, { 2, 3 } } });
    OpenShowing("a.jpg");
    TWindow* buttons = OpenPackageButtons(window);
    ASSERT_NE(buttons, nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(buttons->FindSubView(TPackageButtonView::ButtonID(2)), &why)) << why;
    // The same jobs as from the package dialog for the same package: both ways of printing have to
    // agree.
    EXPECT_EQ(JobCanvases(), std::vector<std::string>({ "4x6 x3 a copy 1.jpg", "5x7 x1 a.jpg" }));
}

// A save to file whose page could not be written leaves nothing waiting as
// printed: the next print takes only its own picture out of the sitting
// (remove after printing).
TEST_F(PreviewPrintJobsTest, ASaveToFileThatWasNotWrittenLeavesNothingForTheNextPrint)
{
    // This preference takes a printed picture out of the sitting, which makes a wrongly remembered
    // print visible as a missing image. The fixture restores it with the other printing
    // preferences.
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    OpenShowing("a.jpg", { 200, 30, 30 });
    TImageFileObject* green = Add("b.jpg", SolidJPEG(64, 48, { 30, 200, 30 }));
    const std::string folder = filetest::Scratch("Saved Pages");
    {
        vorltest::FileDialogResponder files;
        files.AnswerSave(0, folder, QStringLiteral("Page.jpg"));
        // Makes the write fail for this one save. It ends with the block, so the print further
        // down writes its job normally.
        vorltest::FailingDataSync failing;
        window->ChoosePrintOption(1178);
        // One record shows that the operator was asked where to save, so the save failed in the
        // writing and not before it. No partial file may remain, and both images must still be
        // there.
        EXPECT_EQ(files.Records().size(), 1u);
    }
    EXPECT_TRUE(jobtest::Names(folder).empty());
    EXPECT_EQ(handler.GetNumberOfFiles(), 2);
    EXPECT_FALSE(alerts.Messages().empty()) << "the operator is told why";

    auto* view = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
    ASSERT_NE(view, nullptr);
    view->PreviewImage(green, false);
    Click("prnt");
    EXPECT_EQ(JobCanvases(), std::vector<std::string> { "5x7 x1 b.jpg" });
    // Two images less the one printed leaves one, and it must be a.jpg. Had the failed save left
    // a.jpg waiting as printed, this print would have removed both.
    ASSERT_EQ(handler.GetNumberOfFiles(), 1);
    EXPECT_EQ(Utf8(handler.GetFileList()->GetImage(1)->GetFileName()), "a.jpg");
}

} // namespace
} // namespace prevwintest
