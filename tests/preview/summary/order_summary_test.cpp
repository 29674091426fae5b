// The order summary window (2130) over a school sitting with the packages
// "Portrait" 5.00, "Wallets" 2.50 and "Class" 1.25: which images are the
// customer's, the order lines and subtotals, the totals with tax and
// shipping, changing an order (its print is read back in
// order_summary_print_test.cpp), and the printed summary's
// layout page by page.
#include "preview/TOrderSummaryWindow.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "preview/PreviewTestSupport.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "app/ViewClassRegistration.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileTestSupport.h"
#include "imaging/OffscreenPicture.h"
#include "prefs/PackageEntries.h"
#include "print/system/TRedirectedPrintHandler.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/StdPrintHandler.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A view that is null or no TTitledControl fails the cast and leaves the text as constructed, so a
// missing field shows up as a failed comparison in the test and not as a crash.
std::string Text(TView* view)
{
    CStr255_AC text;
    if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->GetText(text);
    return std::string(text.Bytes());
}

// Reads the file raw, without newline translation, so that two readings can be compared byte for
// byte. A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Stores a package under its one-based number. The name must fit packageName along with its length
// byte, as nothing here cuts it short.
void StorePricedPackage(short number, const std::string& name, float price)
{
    // Value-initialised, so that every field besides the name and the price is zero and no stack
    // leftovers reach the stored record.
    tPrintPackage package {};
    package.packageName[0] = UInt8(name.size());
    // A Pascal string: the length goes in byte 0 and the characters follow from byte 1, with no
    // terminator needed.
    std::memcpy(package.packageName + 1, name.data(), name.size());
    package.price = price;
    EXPECT_TRUE(writePackage(&package, number, true)) << number;
}

// Each test runs on global preferences and on a global current input handler. SetUp therefore
// copies what it changes before changing it, and TearDown puts the copies back. Tests add images
// and orders first, then open the school window, which supplies the customer, and then the
// summary, which is filled when it opens.
class OrderSummary : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // One fixed screen of 1280 by 1024, so that window sizes do not depend on the machine.
        // TheWindowForAPersonsCheck relies on the bottom of 1024.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        saved.Save();
        savedOrders = *getMyCustomerOrderPrefs();
        savedServer = *getMyPrintServerPrefs();
        savedPrinting = *getMyPrintingPrefs();
        // Must be read before StorePricedPackage below touches the packages, as TearDown writes
        // this copy back.
        readPackageIDDefaults(&savedPackages);
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0;
        getMyAdvanced2Prefs()->doNewStuff = 0;
        *getMyCustomerOrderPrefs() = tCustomerOrderPref {};
        // The prices differ, so a subtotal tells which packages were counted: two of the first and
        // one of the third give 11.25.
        StorePricedPackage(1, "Portrait", 5.00f);
        StorePricedPackage(2, "Wallets", 2.50f);
        StorePricedPackage(3, "Class", 1.25f);
        setCurrentInputHandler(&handler);
        sitting = filetest::Scratch("SummarySitting");
    }
    // Runs after a failed ASSERT too, so it copes with windows still open. Tests that close a
    // window themselves set its pointer to null, which keeps it from being closed twice here.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        if (summary)
            summary->Close();
        if (school)
            school->Close();
        // The windows are closed by now; only then are the images they showed dropped and the
        // handler taken out of its global place. The handler is a member of the fixture and dies
        // with it, so the global pointer must not outlive the test.
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        writePackageIDDefaults(&savedPackages);
        *getMyCustomerOrderPrefs() = savedOrders;
        *getMyPrintServerPrefs() = savedServer;
        *getMyPrintingPrefs() = savedPrinting;
        saved.Restore();
        SetDisplayProvider(nullptr);
    }

    // Writes a small JPEG of 24 by 16 into the sitting's folder and puts it in the handler's list.
    // Its place in that list, counted from 1, is the index that ScreenView and PrintedView take.
    TImageFileObject* Add(const std::string& name)
    {
        return previewtest::AddToSitting(handler, sitting, name, imagefixtures::MakeJPEG(24, 16, {}));
    }
    // quantities[0] belongs to package 1, quantities[1] to package 2 and so on: { 2, 0, 1 } orders
    // two Portraits and one Class. The order lies beside the image in a file named after it with
    // ".i" added.
    void WriteOrder(const std::string& name, std::vector<short> quantities)
    {
        previewtest::WriteStudentOrder(filetest::ItemSpec(sitting, name), quantities);
    }
    // The school order window showing `image` (none: no customer).
    TSchoolPhotographyView* OpenSchool(TImageFileObject* image)
    {
        school = NewTemplateWindow(kSchoolPhotographyViewResource, nullptr);
        school->Show(true, false);
        auto* view = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID));
        EXPECT_NE(view, nullptr);
        view->Setup();
        if (image)
            view->BeginPreview(image);
        return view;
    }
    // Overwrites the member, so a test that opens the summary again has to close the earlier one
    // first. The window is created but not shown, which is enough for its contents to be read.
    TOrderSummaryWindow* OpenSummary()
    {
        summary = dynamic_cast<TOrderSummaryWindow*>(NewTemplateWindow(kOrderSummaryViewResource, nullptr));
        EXPECT_NE(summary, nullptr);
        return summary;
    }
    TView* List() { return summary->FindSubView(MakeOSType("n_up")); }
    // The file names of the on-screen order views, top to bottom.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        for (TView* view : List()->GetSubViews())
            names.push_back(Text(view->FindSubView(MakeOSType("file"))));
        return names;
    }
    // The index is the image's place in the handler's list and not the row on the screen. When
    // image 1 has no order and is left out, the first view listed is still ScreenView(2).
    TOrderView* ScreenView(short index)
    {
        return dynamic_cast<TOrderView*>(List()->FindSubView(OrderViewID(index)));
    }
    // Printed views carry the same identifiers as those on the screen. They are told apart only by
    // the parent that is searched, here the print view.
    TOrderView* PrintedView(short index)
    {
        return dynamic_cast<TOrderView*>(summary->GetPrintView()->FindSubView(OrderViewID(index)));
    }
    // Returns, in this order, the sum of the orders, the tax amount, the caption with the tax
    // rate, the shipping and the grand total. The same identifiers exist in the window and in its
    // print view, so either can be passed.
    std::vector<std::string> Totals(TView* within)
    {
        std::vector<std::string> shown;
        for (IDType id : { MakeOSType("ttlp"), MakeOSType("stax"), MakeOSType("taxs"), MakeOSType("shah"),
                           MakeOSType("tota") })
            shown.push_back(Text(within->FindSubView(id)));
        return shown;
    }
    // Gives the cells of one line as package name, quantity, unit price and line price. Rows and
    // columns both count from 1.
    std::vector<std::string> Row(TOrderView* view, short row)
    {
        auto* grid = dynamic_cast<TOrderListView*>(view->FindSubView(MakeOSType("grid")));
        std::vector<std::string> cells;
        for (short column = 1; column <= 4; ++column) {
            CStr255_AC text;
            grid->GetText(GridCell { row, column }, text);
            cells.emplace_back(text.Bytes());
        }
        return cells;
    }
    short Lines(TOrderView* view)
    {
        return dynamic_cast<TOrderListView*>(view->FindSubView(MakeOSType("grid")))->GetNumberOfRows();
    }
    // Hands the button's event straight to the target, so no mouse handling and no visible window
    // is needed.
    void Click(TEventHandler* target, TView* control) { target->DoEvent(mButtonHit, control, nullptr); }

    previewtest::SavedPreviewPrefs saved;
    tCustomerOrderPref savedOrders;
    tPrintServerPrefs savedServer;
    tPrintingPrefs savedPrinting;
    tPackageIdStruct savedPackages;
    TAllFilesHandler handler;
    std::string sitting;
    TWindow* school { nullptr };
    TOrderSummaryWindow* summary { nullptr };
};

TEST_F(OrderSummary, TotalsWithSalesTaxAndShipping)
{
    // Each case opens fresh windows over its own images, as the rates are set before opening and
    // the totals are read right after it.
    struct Case {
        float tax, shipping;
        std::vector<std::vector<short>> orders;
        std::vector<std::string> shown;
    };
    // First case: 2 x 5.00 + 1 x 2.50 = 12.50, tax 12.50 x 0.0825 = 1.03125 shown as 1.03, and
    // with 5.00 shipping 18.53. The second case shows that shipping is charged even when nothing
    // is ordered.
    const Case cases[] = {
        { 8.25f, 5.00f, { { 2 }, { 0, 1 } }, { "12.50", "1.03", "Sales Tax 8.250%:", "5.00", "18.53" } },
        { 8.25f, 5.00f, {}, { "0.00", "0.00", "Sales Tax 8.250%:", "5.00", "5.00" } },
        { 0.0f, 0.0f, { { 0, 3 } }, { "7.50", "0.00", "Sales Tax 0.000%:", "0.00", "7.50" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown[0]);
        // The cases share one handler and one folder, so the list has to be emptied or the images
        // of the case before would be counted again.
        handler.ClearFileList();
        // This image only makes "12" the customer. It has no order file and is therefore not
        // listed, which is why the number of views equals the number of orders.
        TImageFileObject* first = Add("12_0001.JPG");
        for (std::size_t i = 0; i < c.orders.size(); ++i) {
            const std::string name = "12_000" + std::to_string(i + 2) + ".JPG";
            Add(name);
            WriteOrder(name, c.orders[i]);
        }
        getMyCustomerOrderPrefs()->salesTax = c.tax;
        getMyCustomerOrderPrefs()->shippingHandling = c.shipping;
        OpenSchool(first);
        OpenSummary();
        EXPECT_EQ(Listed().size(), c.orders.size());
        EXPECT_EQ(Totals(summary), c.shown);
        EXPECT_EQ(Totals(summary->GetPrintView()), c.shown) << "the printed summary's totals";
        summary->Close();
        summary = nullptr;
        school->Close();
        school = nullptr;
        // Takes away the order files of this case, so that the next one finds only the orders it
        // writes itself in the shared folder.
        for (std::size_t i = 0; i < c.orders.size(); ++i)
            std::remove((sitting + "/12_000" + std::to_string(i + 2) + ".JPG.i").c_str());
    }
}

TEST_F(OrderSummary, LinesPricesAndSubtotals)
{
    TImageFileObject* first = Add("12_0001.JPG");
    Add("12_0002.JPG");
    Add("12_0003.JPG");
    // 2 x 5.00 + 0 x 2.50 + 1 x 1.25 = 11.25. The slot with quantity 0 gives no line, so the list
    // has two rows and Class stands in row 2.
    WriteOrder("12_0001.JPG", { 2, 0, 1 });
    WriteOrder("12_0002.JPG", { 0, 0, 0, 0, 4 }); // slot 5: no such package
    OpenSchool(first);
    OpenSummary();
    // The second image orders only from a slot without a package and the third has no order file.
    // Neither has a line to show, so both are left out while showEmptyOrders is 0.
    EXPECT_EQ(Listed(), std::vector<std::string> { "12_0001.JPG" });
    TOrderView* view = ScreenView(1);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Lines(view), 2);
    EXPECT_EQ(Row(view, 1), (std::vector<std::string> { "Portrait", "2", "5.00", "10.00" }));
    EXPECT_EQ(Row(view, 2), (std::vector<std::string> { "Class", "1", "1.25", "1.25" }));
    EXPECT_EQ(Text(view->FindSubView(MakeOSType("subt"))), "11.25");
    EXPECT_FLOAT_EQ(view->GetSubtotal(), 11.25f);
    auto* picture = dynamic_cast<TOffscreenPicture*>(view->FindSubView(MakeOSType("pict")));
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->GetOffscreen(), nullptr) << "the image's thumbnail";
    summary->Close();
    summary = nullptr;

    // Listed with showEmptyOrders: the slot beyond the packages adds nothing,
    // an image without an order file shows no lines.
    getMyCustomerOrderPrefs()->showEmptyOrders = 1;
    OpenSummary();
    EXPECT_EQ(Listed(), (std::vector<std::string> { "12_0001.JPG", "12_0002.JPG", "12_0003.JPG" }));
    for (short index : { 2, 3 }) {
        EXPECT_EQ(Lines(ScreenView(index)), 0) << index;
        EXPECT_EQ(Text(ScreenView(index)->FindSubView(MakeOSType("subt"))), "0.00") << index;
    }
    // The two empty orders now listed add nothing: the sum is still the 11.25 of the first image.
    EXPECT_EQ(Text(summary->FindSubView(MakeOSType("ttlp"))), "11.25");
}

TEST_F(OrderSummary, WithoutDefinedPackagesSlotOneIsStillRead)
{
    // Only the count is set to zero in a copy. savedPackages stays as it was, since TearDown
    // writes it back.
    tPackageIdStruct none = savedPackages;
    none.numOfPackages = 0;
    writePackageIDDefaults(&none);
    ASSERT_EQ(GetNumberOfPackages(), 0);
    TImageFileObject* first = Add("12_0001.JPG");
    WriteOrder("12_0001.JPG", { 3, 2 });
    OpenSchool(first);
    // Lists the image whatever its order holds, so that the number of lines below is what decides
    // the test and not whether the view exists.
    getMyCustomerOrderPrefs()->showEmptyOrders = 1;
    OpenSummary();
    ASSERT_NE(ScreenView(1), nullptr);
    // One line and not two: with no packages defined, slot 1 with its 3 is read and slot 2 with
    // its 2 is not. Only the quantity cell is compared, at index 1 of the row.
    EXPECT_EQ(Lines(ScreenView(1)), 1);
    EXPECT_EQ(Row(ScreenView(1), 1)[1], "3");
}

TEST_F(OrderSummary, OnlyTheCurrentCustomersImagesAreListed)
{
    TImageFileObject* shown = Add("12_0001.JPG");
    // The customer is the whole part before the underscore. "123" and "1200" begin with "12" but
    // are other customers, and the lower-case extension must make no difference.
    for (const char* name : { "12_0002.JPG", "12_0003.jpg", "123_0001.JPG", "1200_0001.JPG" }) {
        Add(name);
        WriteOrder(name, { 1 });
    }
    // Without the school order window nobody is the customer.
    OpenSummary();
    EXPECT_TRUE(Listed().empty());
    summary->Close();
    summary = nullptr;

    TSchoolPhotographyView* view = OpenSchool(shown);
    OpenSummary();
    EXPECT_EQ(Listed(), (std::vector<std::string> { "12_0002.JPG", "12_0003.jpg" }));
    // Two listed images with one Portrait each, 2 x 5.00. The orders of the other two customers
    // are not in the sum.
    EXPECT_EQ(Text(summary->FindSubView(MakeOSType("ttlp"))), "10.00");
    // The check goes by the name alone: 12_0009.jpg is in no list and still counts as the current
    // customer's.
    EXPECT_FALSE(TOrderSummaryWindow::IsCurrentStudent(CStr255_AC("123_0001.JPG")));
    EXPECT_TRUE(TOrderSummaryWindow::IsCurrentStudent(CStr255_AC("12_0009.jpg")));
    summary->Close();
    summary = nullptr;

    view->Reset(); // no customer: every image
    OpenSummary();
    // Four and not five, as 12_0001.JPG has no order and showEmptyOrders is off.
    EXPECT_EQ(Listed().size(), 4u);
    summary->Close();
    summary = nullptr;

    view->BeginPreview(shown);
    handler.SetStartSitting(true); // a started sitting: every image
    OpenSummary();
    EXPECT_EQ(Listed().size(), 4u);
    handler.SetStartSitting(false);
}

TEST_F(OrderSummary, ChangingAnOrderWritesItAndRecomputesTheTotals)
{
    TImageFileObject* first = Add("12_0001.JPG");
    Add("12_0002.JPG");
    WriteOrder("12_0002.JPG", { 1 });
    getMyCustomerOrderPrefs()->salesTax = 10.0f;
    getMyCustomerOrderPrefs()->shippingHandling = 1.0f;
    FSSpec info = filetest::ItemSpec(sitting, "12.info");
    tCustOrder record;
    ASSERT_EQ(readCustomerInfo(info, &record), noErr);
    // A marker that the stamping of a real date will replace, so the comparison with 1 further
    // down shows whether the record was written.
    record.dateOrdered = 1;
    ASSERT_EQ(writeCustomerInfo(info, &record), noErr);
    OpenSchool(first);
    OpenSummary();
    // The same view pointer is used after both edits. The window has to refresh its views in place
    // and not build new ones, or the checks below would read a stale view.
    TOrderView* view = ScreenView(2);
    ASSERT_NE(view, nullptr);
    // Taken before the cancelled dialog, to show that cancelling leaves the order file alone to
    // the byte.
    const auto before = FileBytes(sitting + "/12_0002.JPG.i");

    // Stands for the user in the modal dialog: it types a quantity and then answers Cancel, so the
    // typed 3 must be dropped.
    SetModalResponder([](TWindow* dialog) {
        dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("qnt2")))->SetValue(3, false);
        return MakeOSType("canc");
    });
    Click(view, view->FindSubView(MakeOSType("edit")));
    EXPECT_EQ(FileBytes(sitting + "/12_0002.JPG.i"), before);
    EXPECT_EQ(Lines(view), 1);
    // Still the total from before: 5.00, 10 per cent tax of 0.50 and shipping of 1.00.
    EXPECT_EQ(Text(summary->FindSubView(MakeOSType("tota"))), "6.50");

    // Filled inside the responder before a field is changed, so it holds what the dialog started
    // with: the stored order, and not the 3 typed into the cancelled dialog.
    std::vector<long> started;
    SetModalResponder([&](TWindow* dialog) {
        auto field = [&](short row) {
            return dynamic_cast<TNumberText*>(dialog->FindSubView(TSchoolPhotographyView::QuantityFieldID(row)));
        };
        started = { field(1)->GetValue(), field(2)->GetValue() };
        field(2)->SetValue(3, false);
        return MakeOSType("ok  ");
    });
    Click(view, view->FindSubView(MakeOSType("edit")));
    EXPECT_EQ(started, (std::vector<long> { 1, 0 }));
    tStudentOrderStruct order[kStudentOrderSlots];
    ASSERT_TRUE(readStudentOrderFile(filetest::ItemSpec(sitting, "12_0002.JPG"), order));
    EXPECT_EQ(order[0].quantity, 1);
    EXPECT_EQ(order[1].quantity, 3);
    ASSERT_EQ(readCustomerInfo(info, &record), noErr);
    const UInt32 ordered = record.dateOrdered;
    EXPECT_NE(ordered, 1u) << "the customer's order date is stamped";
    ASSERT_EQ(Lines(view), 2);
    EXPECT_EQ(Row(view, 2), (std::vector<std::string> { "Wallets", "3", "2.50", "7.50" }));
    EXPECT_EQ(Text(view->FindSubView(MakeOSType("subt"))), "12.50");
    // 1 x 5.00 + 3 x 2.50 = 12.50, tax 1.25 and shipping 1.00 make 14.75. The print view is
    // checked as well, as it has order views and totals of its own that must follow the edit.
    EXPECT_EQ(Totals(summary), (std::vector<std::string> { "12.50", "1.25", "Sales Tax 10.000%:", "1.00", "14.75" }));
    EXPECT_EQ(Text(summary->GetPrintView()->FindSubView(MakeOSType("tota"))), "14.75");
    ASSERT_NE(PrintedView(2), nullptr);
    EXPECT_EQ(Lines(PrintedView(2)), 2);
}

TEST_F(OrderSummary, ALongOrderGrowsOnlyInPrint)
{
    // One of each of nine packages. That is one line more than the line area holds, which at 14 a
    // line is 112 / 14 = 8.
    std::vector<short> nine(9, 1);
    for (short n = 4; n <= 9; ++n)
        StorePricedPackage(n, "Package " + std::to_string(n), 1.0f);
    TImageFileObject* first = Add("12_0001.JPG");
    WriteOrder("12_0001.JPG", nine);
    OpenSchool(first);
    OpenSummary();
    TOrderView* screen = ScreenView(1);
    ASSERT_NE(screen, nullptr);
    // The ninth line is in the list on the screen too; only the height of the view stays fixed
    // there.
    EXPECT_EQ(Lines(screen), 9);
    EXPECT_EQ(screen->GetSize().v, kOrderViewHeight);
    EXPECT_EQ(screen->GetGrowth(), 0);
    EXPECT_EQ(screen->FindSubView(MakeOSType("lins"))->GetSize().v, 112);

    TOrderView* printed = PrintedView(1);
    ASSERT_NE(printed, nullptr);
    // Nine lines need 9 x 14 = 126, so the line area and the whole printed view each grow by 126 -
    // 112 = 14.
    EXPECT_EQ(printed->GetGrowth(), 14);
    EXPECT_EQ(printed->GetSize().v, kOrderViewHeight + 14);
    EXPECT_EQ(printed->FindSubView(MakeOSType("lins"))->GetSize().v, 126);
    EXPECT_EQ(Row(printed, 9)[0], "Package 9");
    EXPECT_EQ(List()->GetSize().v, kOrderViewHeight);
}

// The printed order views: none crosses a page end, none overlaps another,
// and each is the image of its id.
void ExpectPagedWithoutOverlap(TView* printView, long page, std::size_t count)
{
    // Collects just the order views, as the print view has other subviews such as the totals. The
    // count must be at least 1, because the last frame is read at the end.
    std::vector<CLongRect_AC> frames;
    for (TView* view : printView->GetSubViews())
        if (dynamic_cast<TOrderView*>(view))
            frames.push_back(view->GetFrame());
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(frames.size(), count);
    // Sorted by place on the paper, so that the overlap check compares neighbours whatever order
    // the subviews are kept in.
    std::sort(frames.begin(), frames.end(), [](const CLongRect_AC& a, const CLongRect_AC& b) { return a.top < b.top; });
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_GE(frames[i].top, 0) << i;
        // The bottom edge is exclusive, hence the - 1: a view that ends exactly at 792 has its
        // last row at 791 and still belongs to the first page.
        EXPECT_EQ(frames[i].top / page, (frames[i].bottom - 1) / page) << "view " << i << " crosses a page end";
        if (i > 0) {
            EXPECT_GE(frames[i].top, frames[i - 1].bottom) << "view " << i << " overlaps";
        }
    }
    EXPECT_GE(printView->GetSize().v, frames.back().bottom);
}

TEST_F(OrderSummary, PrintedViewsStartANewPageRatherThanCrossIt)
{
    const std::string overlay = sitting + "/Overlay.jpg";
    vorltest::WriteFileBytes(overlay, imagefixtures::MakeJPEG(60, 20, {}));
    getMyCustomerOrderPrefs()->fileSpec = filetest::ItemSpec(sitting, "Overlay.jpg");
    TImageFileObject* first = Add("12_0001.JPG");
    // Images 2 to 7 have orders and the first has none, which gives the six printed views expected
    // below.
    for (int i = 2; i <= 7; ++i) {
        const std::string name = "12_000" + std::to_string(i) + ".JPG";
        Add(name);
        WriteOrder(name, { short(i) });
    }
    OpenSchool(first);
    OpenSummary();
    TView* printView = summary->GetPrintView();
    ASSERT_NE(printView, nullptr);
    // This local hides the fixture's input handler of the same name for the rest of the test.
    TStdPrintHandler* handler = TStdPrintHandler::GetPrintHandler(printView);
    ASSERT_NE(handler, nullptr);
    TPrintInfo letter;
    // At 72 dots an inch a letter page is 11 x 72 = 792 high. The figures below hold only for that
    // height, so it is asserted before they are used.
    letter.resolutionH = letter.resolutionV = 72;
    handler->SetPrintInfo(letter);
    ASSERT_EQ(handler->GetInkRect().bottom, 792);
    // The window was laid out when it opened, with the page size of that moment. It has to be laid
    // out again for the new page to count.
    summary->Reset();

    ExpectPagedWithoutOverlap(printView, 792, 6);
    // 175 + 4 x 164 = 831 passes the page end: the fourth view starts page 2.
    EXPECT_EQ(PrintedView(2)->GetFrame().top, 175);
    EXPECT_EQ(PrintedView(4)->GetFrame().top, 175 + 2 * 164);
    EXPECT_EQ(PrintedView(5)->GetFrame().top, 792);
    auto* picture = dynamic_cast<TOffscreenPicture*>(printView->FindSubView(MakeOSType("pict")));
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->GetOffscreen(), nullptr) << "the overlay picture";
    const CLongRect_AC totals = printView->FindSubView(MakeOSType("totl"))->GetFrame();
    // The block of totals follows the last order and, like the order views, must not be split
    // between two pages.
    EXPECT_GE(totals.top, PrintedView(7)->GetFrame().bottom);
    EXPECT_EQ(totals.top / 792, (totals.bottom - 1) / 792);
}

TEST_F(OrderSummary, TwoHundredFiftyImagesLayOutWithoutOverlap)
{
    TImageFileObject* first = Add("12_0000.JPG");
    for (int i = 1; i <= 250; ++i) {
        char name[32];
        // Four digits with leading zeros keep the names alike in length. 12_0000.JPG has no order,
        // so the 250 images made here are the ones listed.
        std::snprintf(name, sizeof name, "12_%04d.JPG", i);
        Add(name);
        WriteOrder(name, { 1 });
    }
    OpenSchool(first);
    OpenSummary();
    TView* printView = summary->GetPrintView();
    // The page height comes from the print handler and not from a fixed number, as this test sets
    // no print information itself.
    const long page = TStdPrintHandler::GetPrintHandler(printView)->GetInkRect().bottom;
    ASSERT_GT(page, 0);
    ExpectPagedWithoutOverlap(printView, page, 250);
    EXPECT_GT(printView->GetSize().v, 32767) << "past what 16 bits hold";
    EXPECT_EQ(Listed().size(), 250u);
    EXPECT_EQ(List()->GetSize().v, 250 * kOrderViewHeight);
    // Image 10 of the list (12_0009.JPG) is 'vw0:'.
    ASSERT_NE(ScreenView(10), nullptr);
    // Identifiers count on through the character codes: after 'vw09' the last character becomes
    // ':', which follows '9' in ASCII.
    EXPECT_EQ(ScreenView(10), List()->FindSubView(MakeOSType("vw0:")));
    EXPECT_EQ(Text(ScreenView(10)->FindSubView(MakeOSType("file"))), "12_0009.JPG");
    // 250 orders of one Portrait each, 250 x 5.00.
    EXPECT_EQ(Text(summary->FindSubView(MakeOSType("ttlp"))), "1250.00");
}

// For a person to look at: /tmp/order_summary_window.png (the PDF's pages
// are saved beside it by the print test).
TEST_F(OrderSummary, TheWindowForAPersonsCheck)
{
    TImageFileObject* first = Add("12_0001.JPG");
    Add("12_0002.JPG");
    Add("12_0003.JPG");
    WriteOrder("12_0002.JPG", { 2, 0, 1 });
    WriteOrder("12_0003.JPG", { 0, 3 });
    getMyCustomerOrderPrefs()->salesTax = 8.25f;
    getMyCustomerOrderPrefs()->shippingHandling = 5.0f;
    OpenSchool(first);
    OpenSummary();
    EXPECT_EQ(summary->GetFrame().bottom, 1024) << "stretched to the screen's bottom";
    summary->Show(true, false);
    // Has the window drawn before its surface is grabbed, so that the picture holds the finished
    // contents.
    summary->UpdateWindow();
    const QImage surface = summary->GetSurface()->grab().toImage();
    ASSERT_FALSE(surface.isNull());
    surface.save("/tmp/order_summary_window.png");
    // 2 x 5.00 + 1.25 + 3 x 2.50 = 18.75, tax of 8.25 per cent 1.546875 and shipping 5.00 make
    // 25.296875, shown as 25.30.
    EXPECT_EQ(Text(summary->FindSubView(MakeOSType("tota"))), "25.30");
    // The first listed view's lines and thumbnail are drawn (not white).
    auto inked = [&](TView* view, long dy) {
        // Looks along a single row of pixels, dy below the view's top, over its full width. One
        // pixel that is not white is enough, so dy must be chosen to pass through text or picture.
        const CLongRect_AC r = view->GetFrameInWindow();
        for (long x = r.left; x < r.right; ++x)
            if (surface.pixelColor(int(x), int(r.top + dy)) != QColor(Qt::white))
                return true;
        return false;
    };
    EXPECT_TRUE(inked(ScreenView(2)->FindSubView(MakeOSType("grid")), 7));
    EXPECT_TRUE(inked(ScreenView(2)->FindSubView(MakeOSType("pict")), 72));
}

TEST_F(OrderSummary, OpeningAsksForACustomerFirst)
{
    vorltest::RecordingAlertPresenter alerts;
    // Refused twice for different reasons: here no school window exists, and below it is open but
    // has no customer. Both give the same message, and the bytes E2 80 A6 at its end are the
    // ellipsis in UTF-8.
    EXPECT_FALSE(OpenOrderSummary());
    TImageFileObject* first = Add("12_0001.JPG");
    WriteOrder("12_0001.JPG", { 1 });
    OpenSchool(nullptr);
    EXPECT_FALSE(OpenOrderSummary());
    EXPECT_EQ(alerts.Messages(), (std::vector<std::string> { "Please select a customer first\xE2\x80\xA6",
                                                              "Please select a customer first\xE2\x80\xA6" }));
    dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID))->BeginPreview(first);
    std::vector<std::string> listed;
    // OpenOrderSummary runs its window modally, so the list can be read only in here, while the
    // window is up. Names are copied out as text because the views go when it closes.
    SetModalResponder([&](TWindow* window) {
        if (TView* list = window->FindSubView(MakeOSType("n_up")))
            for (TView* view : list->GetSubViews())
                listed.push_back(Text(view->FindSubView(MakeOSType("file"))));
        return MakeOSType("ok  ");
    });
    EXPECT_TRUE(OpenOrderSummary());
    EXPECT_EQ(listed, std::vector<std::string> { "12_0001.JPG" });
    EXPECT_EQ(FindWindowWithIdentifier(kPrintingWindowIdentifier), nullptr) << "the print window goes with it";
}

} // namespace
