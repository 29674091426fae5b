// A checkout line whose package failed on one of its items stays in the
// checkout, and delivering it again prints only the items that did not
// print; its picture leaves the sitting (remove after printing) only once
// the whole package printed. Through the real print request into a spooler
// folder of the test.

#include "print/RequestTestSupport.h"

#include "orders/PointOfSale.h"
#include "orders/SessionPrint.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "support/FrameworkResponders.h"

#include "framework/ViewResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace jobtest;

namespace {

constexpr short kPackage = 1;

class CheckoutRetry : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        // Canvas 2 of the Sony prints through the second spooler folder,
        // which is missing until the test puts it right.
        fSavedSecond = getThePrinterCanvas(9)[1];
        tNewCanvasSizesVersion14 second = canvas;
        second.templateInfo.spoolerFolder = 2;
        getThePrinterCanvas(9)[1] = second;
        gSessionPrinting = false;
        window.reset(dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        window.reset();
        getThePrinterCanvas(9)[1] = fSavedSecond;
        RequestFixture::TearDown();
    }

    // The copies of each job written so far, in the jobs' order; the jobs
    // are removed.
    std::vector<int> TakeJobs()
    {
        std::vector<int> copies;
        for (const std::string& name : Names(jobs)) {
            const vorltest::JobFileContents job = ReadJob(name);
            EXPECT_TRUE(job.ok) << job.error;
            // The copy of IMG_0002.JPG for this job ("IMG_0002 copy 1.JPG" ...).
            const std::string copy = job.imagePlaces.empty() ? std::string() : job.imagePlaces[0].fileName;
            EXPECT_EQ(copy.rfind("IMG_0002", 0), 0u) << copy;
            copies.push_back(job.printQuantity);
            fs::remove(jobs + "/" + name);
        }
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    // The till answers with `list` (its order lines, "~" after each) and
    // the operator lets the reply be delivered.
    void DeliverTillReply(const std::string& list)
    {
        const std::string order = POSFilePath(kPOSOrderFileName);
        const std::string reply = POSFilePath(kPOSReplyFileName);
        ASSERT_FALSE(order.empty());
        vorltest::WriteFileBytes(order, { 'x' });
        fs::last_write_time(order, fs::last_write_time(order) - std::chrono::seconds(5));
        const std::string bytes = "versNum\torderNumber\torderDate\torderTime\t"
                                  "orderList ( upcName, displayName, photoName, qty, unitPrice, extPrice)\r"
                                  "V1001\ttillwoOrderNo\t12/11/26\t3:07 PM\t"
            + list + "\r";
        vorltest::WriteFileBytes(reply, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
        window->SendAllJobsToSpooler();
    }
    // The lines in the window: package and quantity of each.
    std::vector<std::pair<short, short>> Lines() const
    {
        std::vector<std::pair<short, short>> lines;
        for (short i = 0; i < window->GetItemCount(); ++i)
            lines.emplace_back(gSessionPrintRecords[i].packageNumber, gSessionPrintRecords[i].quantity);
        return lines;
    }

    std::unique_ptr<TSessionPrintWindow> window;

private:
    tNewCanvasSizesVersion14 fSavedSecond;
};

TEST_F(CheckoutRetry, ALineWhosePackageFailedOnAnItemPrintsOnlyTheRestNextTime)
{
    // One copy, three copies (on the canvas that cannot print yet), two.
    StorePackage(kPackage, { { 9, 1, 1, {} }, { 9, 2, 3, {} }, { 9, 1, 2, {} } }, "Trio", "123");
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    ASSERT_TRUE(window->AddItem(2, kPackage)); // IMG_0002
    vorltest::RecordingAlertPresenter answers;
    answers.QueueAnswer(1); // why the second item's job was not written
    answers.QueueAnswer(1); // the package goes on after the failed item

    window->SimplePrintWithoutTillwo();
    EXPECT_EQ(TakeJobs(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ(window->GetItemCount(), 1) << "the line stays";
    EXPECT_EQ(handler.GetNumberOfFiles(), 8) << "the picture stays in the sitting";

    // The second spooler folder's trouble is put right; the line is
    // delivered again.
    getThePrinterCanvas(9)[1].templateInfo.spoolerFolder = 1;
    window->SimplePrintWithoutTillwo();
    EXPECT_EQ(TakeJobs(), (std::vector<int> { 3 }));
    EXPECT_EQ(window->GetItemCount(), 0);
    ASSERT_EQ(handler.GetNumberOfFiles(), 7);
    EXPECT_EQ(std::string(handler.GetFileList()->GetImage(2)->GetFileName().Bytes()), "IMG_0003.JPG");

    // A new line of the same package prints whole.
    ASSERT_TRUE(window->AddItem(2, kPackage)); // IMG_0003
    window->SimplePrintWithoutTillwo();
    EXPECT_EQ(Names(jobs).size(), 3u);
    EXPECT_EQ(window->GetItemCount(), 0);
}

// A netted order (the till's reply returns a poster) that does not print
// whole keeps its return with the lines that did not print, so that the
// till gets the order again as it was; once the rest prints, the return
// leaves with it.
TEST_F(CheckoutRetry, ANettedOrderThatDidNotPrintKeepsItsReturnedLine)
{
    StorePackage(1, { { 9, 1, 1, {} } }, "Portrait", "111");
    StorePackage(2, { { 9, 2, 2, {} } }, "Wallets", "222"); // the canvas that cannot print yet
    StorePackage(3, { { 9, 1, 1, {} } }, "Poster", "333");
    getMyBarcodeAppPrefs()->useNewPOSNegativeQtyMethod = 1;
    ASSERT_TRUE(window->AddItem(2, 1));
    vorltest::RecordingAlertPresenter answers;
    answers.QueueAnswer(1); // why the wallets' job was not written

    const std::string reply = "111,Portrait,IMG_0002.JPG,1,10.00,10.00~222,Wallets,IMG_0003.JPG,1,5.00,5.00~"
                              "333,Poster,IMG_0004.JPG,-1,20.00,-20.00~";
    DeliverTillReply(reply);
    EXPECT_EQ(TakeJobs().size(), 1u) << "the portrait printed";
    EXPECT_EQ(Lines(), (std::vector<std::pair<short, short>> { { 2, 1 }, { 3, -1 } }));

    // The spooler folder is put right; the till answers with what is left.
    getThePrinterCanvas(9)[1].templateInfo.spoolerFolder = 1;
    DeliverTillReply("222,Wallets,IMG_0003.JPG,1,5.00,5.00~333,Poster,IMG_0004.JPG,-1,20.00,-20.00~");
    EXPECT_EQ(Names(jobs).size(), 1u) << "the wallets printed";
    EXPECT_TRUE(Lines().empty());
}

} // namespace
