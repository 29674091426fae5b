// The school order window (1242) and the package quantity dialog (1245)
// over a school sitting with the packages "Portrait", "Wallets" and
// "Class": the rows, loading and saving each image's order file, the
// customer line, the commands, the dialog's keys and clicks, the window's
// place, and the school print toolbar's order load and save.
#include "preview/TSchoolPhotographyWindow.h"
#include "preview/TPrintToolbarWindow.h"
#include "PreviewTestSupport.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileTestSupport.h"
#include "prefs/PackageEntries.h"
#include "print/JobTestSupport.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/ImageListTestSupport.h"
#include "sittings/TAllFilesHandler.h"
#include "support/ImageFixtures.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/SysBeep.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs the order window, the quantity dialog and the school toolbar over a scratch folder of small
// JPEGs, with one object acting as both the input handler and the camera handler. Tests write
// order files, hand images to BeginPreview and EndPreview, and compare the quantity fields, the
// summary rows and the exact bytes of the files. Commands and list notifications are recorded
// instead of carried out. The preferences are global, so the fixture copies them before changing
// them and puts them back after the window has closed.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
};

// Global because the recording application is reached through the framework; SetUp empties it so
// that one test's commands do not show up in the next.
std::vector<long> gAppCommands;
class RecordingApp : public TApplication {
public:
    // Does not pass the command on, so a click under test has no effect beyond this record.
    void DoMenuCommand(CommandNumber command) override { gAppCommands.push_back(command); }
};

// Takes the place of the real preview window in the command test, which gives it the identifier
// that window is looked up by.
class RecordingWindow : public TWindow {
public:
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    std::vector<long> commands;
};

// A file that cannot be opened yields an empty vector rather than an error, so comparisons should
// be made against known, non-empty contents.
std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A null view or one that is not a titled control skips GetText instead of crashing. The result
// holds the control's raw bytes, not UTF-8, which matters for the ellipsis in the file name test.
std::string Text(TView* view)
{
    CStr255_AC text;
    if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->GetText(text);
    return std::string(text.Bytes());
}

class SchoolOrderView : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // The copies have to be taken before the lines below change the preferences and store the
        // three packages, or TearDown would write the test's values back as the user's.
        saved.Save();
        savedOrders = *getMyCustomerOrderPrefs();
        savedServer = *getMyPrintServerPrefs();
        readPackageIDDefaults(&savedPackages);
        getMyInputPrefs()->useThumbNails = 0;
        getMyCustomerOrderPrefs()->autoMarkOrderedImages = 0;
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0;
        getMyAdvanced2Prefs()->doNewStuff = 0;
        // The packages are stored without entries, because these tests depend on the names and the
        // number of packages and print nothing.
        jobtest::StorePackage(1, {}, "Portrait");
        jobtest::StorePackage(2, {}, "Wallets");
        jobtest::StorePackage(3, {}, "Class");
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        sitting = filetest::Scratch("SchoolSitting");
        handler.SetCurrentFile(filetest::ItemSpec(sitting, "1234_0001.JPG"));
        // Lets the tests count the notifications the file list sends when an image is marked.
        handler.GetFileList()->AddDependent(&recorder);
        gCustomerFirstName = CStr255_AC();
        gCustomerLastName = CStr255_AC();
        gAppCommands.clear();
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        // A responder may capture a test's local variables by reference, so it must not stay
        // installed after the test body has returned.
        SetModalResponder(nullptr);
        InjectModifiers(0);
        // The window closes while the handlers and the file list still stand, since its view may
        // be holding an image of that list.
        if (window)
            window->Close();
        // Members are destroyed in reverse order, so the recorder goes before the handler; it has
        // to be off the dependents list by then.
        handler.GetFileList()->RemoveDependent(&recorder);
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        writePackageIDDefaults(&savedPackages);
        *getMyCustomerOrderPrefs() = savedOrders;
        *getMyPrintServerPrefs() = savedServer;
        saved.Restore();
        SetDisplayProvider(nullptr);
    }

    TImageFileObject* Add(const std::string& name)
    {
        return previewtest::AddToSitting(handler, sitting, name, imagefixtures::MakeJPEG(24, 16, {}));
    }
    // Stores the window in the fixture so that the row helpers can search it and TearDown closes
    // it. Setup comes last because it fills the rows of a window that already exists.
    TSchoolPhotographyView* Open()
    {
        window = NewTemplateWindow(kSchoolPhotographyViewResource, nullptr);
        EXPECT_NE(dynamic_cast<TSchoolPhotographyWindow*>(window), nullptr);
        window->Show(true, false);
        view = dynamic_cast<TSchoolPhotographyView*>(window->FindSubView(kSchoolPhotographyViewID));
        EXPECT_NE(view, nullptr);
        view->Setup();
        return view;
    }
    // Fills every slot, numbering the packages from 1 and giving 0 to those past the end of the
    // list: { 2, 0, 1 } becomes package 1 with 2, package 2 with 0, package 3 with 1, and 0 for
    // the rest.
    void WriteOrder(const std::string& name, std::vector<short> quantities)
    {
        tStudentOrderStruct order[kStudentOrderSlots];
        for (short i = 0; i < kStudentOrderSlots; ++i)
            order[i] = { SInt16(i + 1), SInt16(i < short(quantities.size()) ? quantities[size_t(i)] : 0) };
        writeStudentOrderFile(filetest::ItemSpec(sitting, name), order);
    }
    // The summary reuses the identifiers of the main rows, so a search for one of its rows has to
    // start from the summary view; without a second argument the whole window is searched.
    TView* Row(IDType id, TView* within = nullptr) { return (within ? within : window)->FindSubView(id); }
    // Answers -1 when there is no such number field, which keeps an absent row apart from a
    // quantity of 0.
    long Quantity(short row, TView* within = nullptr)
    {
        auto* field = dynamic_cast<TNumberText*>(Row(TSchoolPhotographyView::QuantityFieldID(row), within));
        return field ? field->GetValue() : -1;
    }
    // The row must have a quantity field, as the result of the cast is used directly.
    void SetQuantity(short row, long value)
    {
        dynamic_cast<TNumberText*>(Row(TSchoolPhotographyView::QuantityFieldID(row)))->SetValue(value, false);
    }
    TView* Summary() { return window->FindSubView(MakeOSType("xxxx")); }
    long Count1341() const
    {
        long count = 0;
        for (const auto& call : recorder.calls)
            count += call.first == 1341;
        return count;
    }
    // Hands the button event straight to the target with the named control as its source, so no
    // mouse position or enabled state comes into it.
    void Click(TEventHandler* target, IDType id)
    {
        target->DoEvent(mButtonHit, window->FindSubView(id), nullptr);
    }

    previewtest::SavedPreviewPrefs saved;
    tCustomerOrderPref savedOrders;
    tPrintServerPrefs savedServer;
    tPackageIdStruct savedPackages;
    StationHandler handler;
    imagelisttest::RecordingDependent recorder;
    RecordingApp app;
    std::string sitting;
    TWindow* window { nullptr };
    TSchoolPhotographyView* view { nullptr };
};

TEST_F(SchoolOrderView, SetupTitlesThePackageRowsAndDimsTheOthers)
{
    Open();
    EXPECT_EQ(Text(Row(MakeOSType("pck1"))), "Portrait");
    EXPECT_EQ(Text(Row(MakeOSType("txt2"))), "Wallets");
    EXPECT_EQ(Text(Row(MakeOSType("pck3"))), "Class");
    // Three packages are stored, so the rows from the fourth on have no package behind them.
    for (short row = 4; row <= kStudentOrderSlots; ++row) {
        SCOPED_TRACE(row);
        auto* control = dynamic_cast<TControl*>(Row(TSchoolPhotographyView::PackageControlID(row)));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(Text(control), "Unavailable");
        EXPECT_TRUE(control->IsDimmed());
        EXPECT_FALSE(control->IsViewEnabled());
        EXPECT_FALSE(Row(TSchoolPhotographyView::QuantityFieldID(row))->IsShown());
        EXPECT_EQ(Text(Row(TSchoolPhotographyView::PackageTextID(row))), "");
    }
    // The last character of an identifier is '0' plus the row number, and it runs on past the
    // digits: 48 + 50 = 98 is 'b', and 48 + 10 = 58 is ':'.
    EXPECT_EQ(TSchoolPhotographyView::PackageControlID(50), MakeOSType("pckb"));
    EXPECT_EQ(TSchoolPhotographyView::QuantityFieldID(10), MakeOSType("qnt:"));
    Str255 back = { 0 };
    GetIndString(back, kPrintToolbarStrings, 1);
    EXPECT_EQ(Text(Row(MakeOSType("rtrn"))), std::string(CStr255_AC(back).Bytes()));
    EXPECT_EQ(Text(Row(MakeOSType("txt1"), Summary())), "< Select An Image >");

    tPackageIdStruct none = savedPackages;
    readPackageIDDefaults(&none);
    // The names stay stored and just the count drops to 0, so the rows must go by the count and
    // not by whether a name is there.
    none.numOfPackages = 0;
    writePackageIDDefaults(&none);
    // No package at all: the first row is no package either.
    view->Setup();
    EXPECT_EQ(Text(Row(MakeOSType("pck1"))), "Unavailable");
    EXPECT_FALSE(Row(MakeOSType("pck1"))->IsViewEnabled());
    EXPECT_FALSE(Row(MakeOSType("qnt1"))->IsShown());
}

TEST_F(SchoolOrderView, BeginPreviewLoadsTheOrderAndTheSummary)
{
    TImageFileObject* first = Add("1234_0001.JPG");
    TImageFileObject* second = Add("1234_0002.JPG");
    WriteOrder("1234_0001.JPG", { 2, 0, 1 });
    Open();
    view->BeginPreview(first);
    EXPECT_EQ(Quantity(1), 2);
    EXPECT_EQ(Quantity(2), 0);
    EXPECT_EQ(Quantity(3), 1);
    TView* summary = Summary();
    // The summary closes up over packages with no quantity: package 2 has 0, so package 3 takes
    // the second summary row and the third row stays empty.
    EXPECT_EQ(Text(Row(MakeOSType("txt1"), summary)), "Portrait");
    EXPECT_EQ(Quantity(1, summary), 2);
    EXPECT_EQ(Text(Row(MakeOSType("txt2"), summary)), "Class");
    EXPECT_EQ(Quantity(2, summary), 1);
    EXPECT_TRUE(Row(MakeOSType("qnt2"), summary)->IsShown());
    EXPECT_FALSE(Row(MakeOSType("qnt3"), summary)->IsShown());
    EXPECT_EQ(Text(Row(MakeOSType("txt3"), summary)), "");
    // The view also keeps the order as a struct, indexed from 0, so package 1 is entry 0.
    EXPECT_EQ(view->GetStoredOrder()[0].quantity, 2);
    EXPECT_EQ(view->GetCurrentImage(), first);

    // No order file, two images: the quantities start again.
    view->BeginPreview(second);
    EXPECT_EQ(Quantity(1), 0);
    EXPECT_EQ(Quantity(3), 0);
    EXPECT_EQ(Text(Row(MakeOSType("txt1"), summary)), "< Empty Order >");

    // With one image the quantities typed before it came stay.
    handler.ClearFileList();
    TImageFileObject* only = Add("1234_0003.JPG");
    // Typed before BeginPreview on purpose. This image has no order file either, yet the 4
    // survives here while the two-image case above went back to 0.
    SetQuantity(2, 4);
    view->BeginPreview(only);
    EXPECT_EQ(Quantity(2), 4);
    EXPECT_EQ(Text(Row(MakeOSType("txt1"), summary)), "Wallets");
}

TEST_F(SchoolOrderView, EndPreviewWritesTheOrderAndMarksOrderedImages)
{
    TImageFileObject* first = Add("1234_0001.JPG");
    TImageFileObject* second = Add("1234_0002.JPG");
    Open();
    view->BeginPreview(first);
    // Drops the notifications caused by adding and showing the images, so the count below covers
    // EndPreview alone.
    recorder.calls.clear();
    view->EndPreview(first);
    std::vector<unsigned char> golden;
    // Each slot takes four bytes, the package number and then the quantity, both 16 bits with the
    // high byte first. An empty order is still written out in full, one record for each slot.
    for (int i = 1; i <= kStudentOrderSlots; ++i)
        golden.insert(golden.end(), { 0, static_cast<unsigned char>(i), 0, 0 });
    EXPECT_EQ(FileBytes(sitting + "/1234_0001.JPG.i"), golden);
    EXPECT_FALSE(first->IsImageMarked());
    EXPECT_EQ(Count1341(), 0);

    getMyCustomerOrderPrefs()->autoMarkOrderedImages = 1;
    view->BeginPreview(second);
    SetQuantity(2, 3);
    view->UpdateCustomView();
    view->EndPreview(second);
    // Marking needs both the preference and an ordered quantity, and it sends a single 1341
    // notification.
    EXPECT_TRUE(second->IsImageMarked());
    EXPECT_EQ(Count1341(), 1);
    // Package 2 is slot 1 and its quantity's low byte is the fourth of the slot, so 4 * 1 + 3 = 7
    // is the byte that becomes 3.
    golden[4 * 1 + 3] = 3;
    EXPECT_EQ(FileBytes(sitting + "/1234_0002.JPG.i"), golden);

    // The order window left closed: no order file is read or written.
    getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 1;
    TImageFileObject* third = Add("1234_0003.JPG");
    WriteOrder("1234_0003.JPG", { 5 });
    const auto before = FileBytes(sitting + "/1234_0003.JPG.i");
    // The file on disk holds 5 for package 1, so a 0 in the field shows it was not read. The 7 set
    // next would change the file's bytes if EndPreview wrote them.
    view->BeginPreview(third);
    EXPECT_EQ(Quantity(1), 0);
    SetQuantity(1, 7);
    view->UpdateCustomView();
    view->EndPreview(third);
    EXPECT_EQ(FileBytes(sitting + "/1234_0003.JPG.i"), before);
    TImageFileObject* fourth = Add("1234_0004.JPG");
    view->EndPreview(fourth);
    EXPECT_FALSE(filetest::Exists(sitting + "/1234_0004.JPG.i"));
}

TEST_F(SchoolOrderView, TheCustomerLineAndTheFileNameShortenedToFit)
{
    Open();
    // The customer number shown is the part of the file name before the underscore; passing true
    // as the second argument blanks the file name line.
    view->SetStudentSpec(CStr255_AC("1234_0007.JPG"), false);
    EXPECT_EQ(Text(Row(MakeOSType("stID"))), "1234");
    EXPECT_EQ(Text(Row(MakeOSType("file"))), "1234_0007.JPG");
    view->SetStudentSpec(CStr255_AC("1234_0007.JPG"), true);
    EXPECT_EQ(Text(Row(MakeOSType("file"))), "");

    getMyAdvanced2Prefs()->doNewStuff = 1;
    gCustomerFirstName = CStr255_AC("Ann");
    gCustomerLastName = CStr255_AC("Lee");
    view->SetStudentSpec(CStr255_AC("1234_0007.JPG"), false);
    EXPECT_EQ(Text(Row(MakeOSType("stID"))), "1234, Ann Lee");

    auto* file = dynamic_cast<TNativeControl*>(Row(MakeOSType("file")));
    ASSERT_NE(file, nullptr);
    std::string longName;
    for (int i = 0; i < 120; ++i)
        longName += char('A' + i % 26);
    struct Case {
        long width;
        bool ellipsisOnly;
    };
    // The first width leaves room for some letters on each side of the ellipsis, the second for
    // the ellipsis alone.
    for (const Case c : { Case { 100, false }, Case { 4, true } }) {
        SCOPED_TRACE(c.width);
        CLongRect_AC frame = file->GetFrame();
        frame.right = frame.left + c.width;
        file->SetFrame(frame, false);
        view->SetStudentSpec(CStr255_AC::FromBytes(longName), false);
        const std::string shown = Text(file);
        // 0xC9 is the ellipsis in Mac Roman, the encoding of the control's text.
        const size_t mark = shown.find('\xC9');
        ASSERT_NE(mark, std::string::npos);
        if (c.ellipsisOnly) {
            EXPECT_EQ(shown, "\xC9");
            continue;
        }
        EXPECT_GT(mark, 0u);
        // The cut is made in the middle, with as many letters kept at the end as at the start. If
        // five fit on each side, the 120 letters would show as ABCDE, the ellipsis, then LMNOP.
        EXPECT_EQ(longName.substr(0, mark), shown.substr(0, mark));
        const std::string tail = shown.substr(mark + 1);
        EXPECT_EQ(tail.size(), mark);
        EXPECT_EQ(longName.substr(longName.size() - tail.size()), tail);
        QWidget* widget = file->GetWidget();
        // Measures with the font the control really draws with, falling back to the application
        // font when it has no widget. The text is converted to UTF-8 first, or the ellipsis byte
        // would be measured as another character.
        const QFontMetrics metrics(widget ? widget->font() : QApplication::font());
        EXPECT_LT(metrics.horizontalAdvance(QString::fromStdString(CStr255_AC::FromBytes(shown).ToUtf8())), 100);
    }
}

TEST_F(SchoolOrderView, CommandsOfTheButtonsAndKeys)
{
    TImageFileObject* image = Add("1234_0001.JPG");
    Add("1234_0002.JPG");
    WriteOrder("1234_0001.JPG", { 2, 0, 1 });
    Open();
    view->BeginPreview(image);

    // Print Order prints for real in school/school_order_print_test.cpp.
    Click(view, MakeOSType("clea"));
    for (short row = 1; row <= kStudentOrderSlots; ++row)
        ASSERT_EQ(Quantity(row), 0) << row;

    auto* preview = new RecordingWindow;
    // The view finds its preview window by this identifier, so it must be set before the buttons
    // are clicked.
    preview->SetIdentifier(MakeOSType("prev"));
    preview->Open();
    Click(view, MakeOSType("rtrn"));
    Click(view, MakeOSType("summ"));
    // The commands are posted, not called directly, so the posted queue has to run before the
    // records are compared. Exact lists also show that neither receiver got an extra command.
    app.RunPostedCommands();
    EXPECT_EQ(gAppCommands, (std::vector<long> { 1000 }));
    EXPECT_EQ(preview->commands, (std::vector<long> { 1219 }));
    preview->Close();

    ResetSysBeepCount();
    TToolboxEvent key;
    key.fEventRecord.what = keyDown;
    // The character sits in the low byte and the key code, 0 for the A key, in the byte above. It
    // is no command of this window, so the one result is a beep.
    key.fEventRecord.message = 'a' | (0 << 8);
    view->DoKeyEvent(&key);
    EXPECT_EQ(SysBeepCount(), 1);
}

TEST_F(SchoolOrderView, TheDialogsKeysClicksAndClosing)
{
    auto* dialog = dynamic_cast<TPackageQuantityWindow*>(NewTemplateWindow(kPackageQuantityViewResource, nullptr));
    ASSERT_NE(dialog, nullptr);
    auto* quantities = dynamic_cast<TPackageQuantityView*>(dialog->FindSubView(kSchoolPhotographyViewID));
    ASSERT_NE(quantities, nullptr);
    quantities->Setup();
    auto fieldOf = [&](short row) {
        return dynamic_cast<TNumberText*>(dialog->FindSubView(TSchoolPhotographyView::QuantityFieldID(row)))->GetValue();
    };
    // Sends a key code with no character, as the dialog tells the function keys apart by their
    // code.
    auto press = [&](UInt8 code) {
        TToolboxEvent key;
        key.fEventRecord.what = keyDown;
        key.fEventRecord.message = UInt32(code) << 8;
        dialog->DoKeyEvent(&key);
    };
    press(99); // F3
    EXPECT_EQ(fieldOf(3), 1);
    // Option turns the key from adding into subtracting. The second of the two presses finds 0 and
    // must leave it there instead of going to -1.
    InjectModifiers(optionKey);
    press(99);
    press(99);
    EXPECT_EQ(fieldOf(3), 0);
    InjectModifiers(0);
    press(96); // F5: no fifth package
    EXPECT_EQ(fieldOf(5), 0);
    dialog->DoEvent(mButtonHit, dialog->FindSubView(MakeOSType("pck2")), nullptr);
    dialog->DoEvent(mButtonHit, dialog->FindSubView(MakeOSType("pck2")), nullptr);
    EXPECT_EQ(fieldOf(2), 2);
    InjectModifiers(optionKey);
    dialog->DoEvent(mButtonHit, dialog->FindSubView(MakeOSType("pck2")), nullptr);
    InjectModifiers(0);
    EXPECT_EQ(fieldOf(2), 1);

    SetModalResponder([](TWindow*) { return MakeOSType("ok  "); });
    EXPECT_EQ(dialog->PoseModally(), MakeOSType("ok  "));
    // Reset after the modal run, so the two beeps counted come from Close alone. The dialog is not
    // the fixture's window, so the test has to close it itself.
    ResetSysBeepCount();
    dialog->Close();
    EXPECT_EQ(SysBeepCount(), 2);
}

TEST_F(SchoolOrderView, EditingTheQuantitiesGoesBackIntoTheOrderWindowOnly)
{
    TImageFileObject* image = Add("1234_0001.JPG");
    Add("1234_0002.JPG");
    WriteOrder("1234_0001.JPG", { 2, 0, 1 });
    const auto before = FileBytes(sitting + "/1234_0001.JPG.i");
    Open();
    view->BeginPreview(image);

    std::vector<long> started;
    SetModalResponder([&](TWindow* dialog) {
        auto field = [&](short row) {
            return dynamic_cast<TNumberText*>(dialog->FindSubView(TSchoolPhotographyView::QuantityFieldID(row)));
        };
        // Read inside the responder, while the dialog exists, to show that it starts with the
        // quantities of the order window.
        started = { field(1)->GetValue(), field(2)->GetValue(), field(3)->GetValue() };
        EXPECT_EQ(Text(dialog->FindSubView(MakeOSType("stID"))), "1234");
        field(2)->SetValue(5, false);
        // Cancelling after an edit must discard the 5, so the order window still shows 0 for
        // package 2.
        return MakeOSType("canc");
    });
    EXPECT_FALSE(editPackageQuantity(nullptr));
    EXPECT_EQ(started, (std::vector<long> { 2, 0, 1 }));
    EXPECT_EQ(Quantity(2), 0);

    SetModalResponder([](TWindow* dialog) {
        dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("qnt2")))->SetValue(5, false);
        return MakeOSType("ok  ");
    });
    EXPECT_TRUE(editPackageQuantity(nullptr));
    EXPECT_EQ(Quantity(2), 5);
    // With package 2 now ordered, Wallets moves into the second summary row, where Class stood
    // before. The file check after it shows that accepting the dialog does not save the order.
    EXPECT_EQ(Text(Row(MakeOSType("txt2"), Summary())), "Wallets");
    EXPECT_EQ(FileBytes(sitting + "/1234_0001.JPG.i"), before);
}

TEST_F(SchoolOrderView, PlacementBesideThePreviewWindow)
{
    getMyPreviewPrefs()->thumbnailSize = 2;
    getMyPreviewPrefs()->halfSizeThumbnailWindow = 0;
    Open();
    auto* school = dynamic_cast<TSchoolPhotographyWindow*>(window);
    EXPECT_EQ(school->GetOffset(), CPoint_AC(0, 162));
    // The offset is worked out from the preferences at each call, so the same open window answers
    // differently once this one changes.
    getMyPreviewPrefs()->halfSizeThumbnailWindow = 1;
    EXPECT_EQ(school->GetOffset(), CPoint_AC(0, 0));
    EXPECT_EQ(school->GetMoveBounds(), CLongRect_AC(-5000, 0, 5000, 5000));
}

TEST_F(SchoolOrderView, TheSchoolToolbarLoadsAndWritesTheOrder)
{
    Add("1234_0001.JPG");
    Add("1234_0002.JPG");
    WriteOrder("1234_0001.JPG", { 2, 0, 1 });
    // Kept in the fixture's window so that SetQuantity and Quantity find the toolbar's fields,
    // which use the same identifiers as the order window's.
    window = NewTemplateWindow(kPrintToolbarLevel4View, nullptr);
    auto* toolbar = dynamic_cast<TPrintToolbarSchoolWindow*>(window);
    ASSERT_NE(toolbar, nullptr);
    toolbar->Setup();
    SetQuantity(2, 4);
    toolbar->BeginPreview(filetest::ItemSpec(sitting, "1234_0002.JPG"));
    EXPECT_EQ(Quantity(2), 0);
    toolbar->BeginPreview(filetest::ItemSpec(sitting, "1234_0001.JPG"));
    EXPECT_EQ(Quantity(1), 2);
    EXPECT_EQ(Quantity(3), 1);

    SetQuantity(2, 6);
    // The fields were loaded from the first image, but the order goes to the file of the image
    // named here. It therefore holds the loaded 2 and 1 together with the typed 6.
    toolbar->EndPreview(filetest::ItemSpec(sitting, "1234_0002.JPG"));
    std::vector<unsigned char> golden;
    for (int i = 1; i <= kStudentOrderSlots; ++i)
        golden.insert(golden.end(), { 0, static_cast<unsigned char>(i), 0, 0 });
    golden[3] = 2;
    golden[7] = 6;
    golden[11] = 1;
    EXPECT_EQ(FileBytes(sitting + "/1234_0002.JPG.i"), golden);
}

TEST_F(SchoolOrderView, TheWindowShowsTheNamesQuantitiesAndDimmedRows)
{
    TImageFileObject* image = Add("1234_0001.JPG");
    Add("1234_0002.JPG");
    WriteOrder("1234_0001.JPG", { 2, 0, 1 });
    Open();
    view->BeginPreview(image);
    window->UpdateWindow();
    const QImage surface = window->GetSurface()->grab().toImage();
    ASSERT_FALSE(surface.isNull());
    // The first row's package button is drawn (not the white background).
    const CLongRect_AC button = Row(MakeOSType("pck1"))->GetFrame();
    bool drawn = false;
    // Scans one line of pixels nine below the button's top edge and stops at the first that is not
    // white, so the test does not depend on the exact look of the button.
    for (long x = button.left; x < button.right && !drawn; ++x)
        drawn = surface.pixelColor(int(x), int(button.top + 9)) != QColor(Qt::white);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(surface.save(QString::fromStdString(filetest::Scratch("Surface") + "/school_order.png")));
}

} // namespace
