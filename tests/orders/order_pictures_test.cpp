// An order prints the pictures it was made for, also when pictures leave
// the sitting or join it while the order waits: the checkout's lines handed
// to the till in its order file, the till's lines and the canvas-by-canvas
// print of a netted order, delivered through the authorization window's
// Print button into a spooler folder and read back from it.

#include "print/CDTestSupport.h"
#include "print/RequestTestSupport.h"

#include "orders/PointOfSale.h"
#include "orders/SessionPrint.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "support/CompanionPeer.h"
#include "support/DecodedImage.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/OperatorClicks.h"
#include "support/StartedApplication.h"

#include "framework/Application.h"
#include "framework/ViewResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace jobtest;

namespace {

constexpr short kSony = 9;
constexpr short kPortrait = 1, kWallets = 2, kPoster = 3;

// The sitting: six pictures, each of its own colour.
const jobtest::ColouredPictures kPictures {
    { "IMG_0001.JPG", 0xC81E1E }, { "IMG_0002.JPG", 0x1EC81E }, { "IMG_0003.JPG", 0x1E1EC8 },
    { "IMG_0004.JPG", 0xC8C81E }, { "IMG_0005.JPG", 0xC81EC8 }, { "IMG_0006.JPG", 0x1EC8C8 },
};

std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The photo names of the order file's records, in order.
std::vector<std::string> OrderFilePhotos(const std::string& text)
{
    std::size_t at = text.find('\r');
    for (int field = 0; field < 4 && at != std::string::npos; ++field)
        at = text.find('\t', at + 1);
    std::vector<std::string> photos;
    if (at == std::string::npos)
        return photos;
    const std::string list = text.substr(at + 1, text.find('\r', at + 1) - at - 1);
    for (std::size_t start = 0, end = list.find('~'); end != std::string::npos; start = end + 1, end = list.find('~', start)) {
        const std::string record = list.substr(start, end - start);
        const std::size_t first = record.find(',');
        const std::size_t second = record.find(',', first + 1);
        photos.push_back(record.substr(second + 1, record.find(',', second + 1) - second - 1));
    }
    return photos;
}

// A job read back: the picture it prints and how many.
struct Job {
    std::string picture;
    int copies;
    bool operator==(const Job&) const = default;
};
using Jobs = std::vector<Job>;

void PrintTo(const Job& job, std::ostream* out) { *out << job.picture << " x" << job.copies; }

class OrderPictures : public RequestFixture {
protected:
    void SetUp() override
    {
        app = vorltest::StartApplication(1000);
        RequestFixture::SetUp();
        fCD = std::make_unique<cdtest::CDScope>();
        till = std::make_unique<vorltest::CompanionPeer>("TillwoX");
        fSavedBarcode = *getMyBarcodeAppPrefs();
        fSavedSecond = getThePrinterCanvas(kSony)[1];
        getThePrinterCanvas(kSony)[1] = canvas; // the poster's canvas, beside canvas 1
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        getMyBarcodeAppPrefs()->skipTillwo = 0;
        getMyBarcodeAppPrefs()->useEmailApps = 0;
        getMyBarcodeAppPrefs()->useNewPOSNegativeQtyMethod = 0;
        StorePackage(kPortrait, { { kSony, 1, 1, {} } }, "Portrait", "111");
        StorePackage(kWallets, { { kSony, 1, 2, {} } }, "Wallets", "222");
        StorePackage(kPoster, { { kSony, 2, 1, {} } }, "Poster", "333");

        // The sitting of six coloured pictures instead of the fixture's.
        handler.ClearFileList();
        for (const std::string& name : Names(sitting))
            fs::remove(sitting + "/" + name);
        for (const auto& [name, rgb] : kPictures)
            AddPicture(name, rgb);
        fs::remove(POSFilePath(kPOSReplyFileName));
        fs::remove(POSFilePath(kPOSOrderFileName));
        gSessionPrinting = false;
        window.reset(dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        while (TAuthorizationWindow* authorization = FindAuthorizationWindow())
            authorization->Close();
        window.reset();
        getThePrinterCanvas(kSony)[1] = fSavedSecond;
        *getMyBarcodeAppPrefs() = fSavedBarcode;
        till.reset();
        fCD.reset();
        RequestFixture::TearDown();
        vorltest::StopApplication(app);
    }

    void AddPicture(const std::string& name, uint32_t rgb)
    {
        vorltest::WriteFileBytes(sitting + "/" + name,
            imagefixtures::MakeSolidJPEG(48, 32, UInt8(rgb >> 16), UInt8(rgb >> 8), UInt8(rgb)));
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
        handler.AddFileToList(file);
    }
    short PlaceOf(const std::string& name)
    {
        const std::vector<std::string> listed = imagelisttest::ListedNames(handler);
        const auto found = std::find(listed.begin(), listed.end(), name);
        return found == listed.end() ? short(0) : short(found - listed.begin() + 1);
    }
public:
    // The operator takes the picture out of the strip.
    void DeleteFromStrip(const std::string& name)
    {
        const short place = PlaceOf(name);
        ASSERT_GT(place, 0) << name;
        handler.RemoveImageFromList(place);
    }
    // A picture joins the sitting and takes its place in the standing order.
    void AddInFront()
    {
        AddPicture("IMG_0000.JPG", 0x808080);
        handler.RetileImages();
    }

protected:

    // The checkout's lines, each a package on a picture.
    void Order(const std::vector<std::pair<short, std::string>>& lines)
    {
        for (const auto& [package, picture] : lines)
            ASSERT_TRUE(window->AddItem(PlaceOf(picture), package)) << picture;
    }
    // The operator checks out: the order goes to the till and the
    // authorization window waits for it.
    void CheckOut()
    {
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("prnt")), &why)) << why;
    }
    // The till answers with the order it was handed, and `more` records.
    void TillAnswers(const std::string& more = std::string())
    {
        const std::string order = ReadText(POSFilePath(kPOSOrderFileName));
        ASSERT_FALSE(order.empty());
        const std::string reply = order.substr(0, order.size() - 1) + more + "\r";
        vorltest::WriteFileBytes(POSFilePath(kPOSReplyFileName), std::vector<unsigned char>(reply.begin(), reply.end()));
    }
    // The operator presses Print in the authorization window and confirms
    // the till's lines; the window closes.
    void Release()
    {
        TAuthorizationWindow* authorization = FindAuthorizationWindow();
        ASSERT_TRUE(authorization);
        vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(authorization->FindSubView(MakeOSType("prnt")), &why)) << why;
        EXPECT_TRUE(vorltest::PumpUntil([] {
            gApplication->RunPostedCommands();
            return FindAuthorizationWindow() == nullptr;
        }));
    }

    // The jobs written, in the order written: the picture each carries,
    // known by the colour of the copy it names, and how many it prints.
    // The jobs and the copies are taken away.
    Jobs TakeJobs()
    {
        Jobs read;
        for (const PrintedJob& job : TakePrintedJobs(jobs, images, kPictures, { 9, true, false }))
            read.push_back({ job.picture, job.copies });
        return read;
    }

    std::unique_ptr<TVorl2000Application> app;
    std::unique_ptr<vorltest::CompanionPeer> till;
    std::unique_ptr<TSessionPrintWindow> window;

private:
    std::unique_ptr<cdtest::CDScope> fCD;
    tBarcodeAppPrefs fSavedBarcode;
    tNewCanvasSizesVersion14 fSavedSecond;
};

// Each row: the order, what happens to the sitting before the checkout and
// while the till has the order, the records the till adds, and what the
// order file names, what is printed and what the operator is told.
TEST_F(OrderPictures, EachOrderPrintsThePicturesItNames)
{
    using Change = std::function<void(OrderPictures&)>;
    struct Row {
        const char* what;
        std::vector<std::pair<short, std::string>> order;
        Change beforeCheckout;
        Change whileAtTheTill;
        std::string tillAdds;
        bool removeAfterPrinting;
        bool netted; // the till's returns are netted canvas by canvas
        std::vector<std::string> orderFile;
        Jobs printed;
        std::string told; // what the one message says, or nothing
        std::vector<std::pair<short, std::string>> linesLeft;
        std::vector<std::string> left; // the pictures printed and taken out of the sitting
    };
    const Change none = [](OrderPictures&) {};
    const Row rows[] = {
        { "a delete from the strip before the checkout", { { kPortrait, "IMG_0003.JPG" }, { kWallets, "IMG_0005.JPG" } },
          [](OrderPictures& t) { t.DeleteFromStrip("IMG_0002.JPG"); }, none, "", false, false,
          { "IMG_0003.JPG", "IMG_0005.JPG" }, { { "IMG_0003.JPG", 1 }, { "IMG_0005.JPG", 2 } }, "", {}, {} },
        { "a picture added in front before the checkout", { { kWallets, "IMG_0004.JPG" } },
          [](OrderPictures& t) { t.AddInFront(); }, none, "", false, false, { "IMG_0004.JPG" },
          { { "IMG_0004.JPG", 2 } }, "", {}, {} },
        { "printed pictures leave the sitting while the order prints",
          { { kPortrait, "IMG_0002.JPG" }, { kWallets, "IMG_0003.JPG" }, { kPoster, "IMG_0003.JPG" } }, none, none, "",
          true, false, { "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0003.JPG" },
          { { "IMG_0002.JPG", 1 }, { "IMG_0003.JPG", 2 }, { "IMG_0003.JPG", 1 } }, "", {},
          { "IMG_0002.JPG", "IMG_0003.JPG" } },
        { "the till's line whose picture left the strip meanwhile",
          { { kPortrait, "IMG_0002.JPG" }, { kWallets, "IMG_0003.JPG" } }, none,
          [](OrderPictures& t) { t.DeleteFromStrip("IMG_0003.JPG"); }, "", false, false,
          { "IMG_0002.JPG", "IMG_0003.JPG" }, {}, "IMG_0003.JPG, which is no longer in the sitting",
          { { kPortrait, "IMG_0002.JPG" }, { kWallets, "IMG_0003.JPG" } }, {} },
        { "a till line without a picture takes the first line's, after a delete", { { kWallets, "IMG_0004.JPG" } },
          none, [](OrderPictures& t) { t.DeleteFromStrip("IMG_0001.JPG"); }, "111,Portrait,,1,10.00,10.00~", false,
          false, { "IMG_0004.JPG" }, { { "IMG_0004.JPG", 2 }, { "IMG_0004.JPG", 1 } }, "", {}, {} },
        { "a netted order while printed pictures leave the sitting",
          { { kPortrait, "IMG_0002.JPG" }, { kWallets, "IMG_0003.JPG" }, { kPoster, "IMG_0003.JPG" },
            { kPortrait, "IMG_0005.JPG" } },
          none, none, "111,Portrait,IMG_0005.JPG,-1,10.00,-10.00~", true, true,
          { "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0003.JPG", "IMG_0005.JPG" },
          { { "IMG_0002.JPG", 1 }, { "IMG_0003.JPG", 2 }, { "IMG_0003.JPG", 1 } }, "", {},
          { "IMG_0002.JPG", "IMG_0003.JPG" } },
        { "a netted order after an added picture and a delete",
          { { kWallets, "IMG_0003.JPG" }, { kPortrait, "IMG_0006.JPG" } }, [](OrderPictures& t) { t.AddInFront(); },
          [](OrderPictures& t) { t.DeleteFromStrip("IMG_0002.JPG"); }, "111,Portrait,IMG_0006.JPG,-1,10.00,-10.00~",
          false, true, { "IMG_0003.JPG", "IMG_0006.JPG" }, { { "IMG_0003.JPG", 2 } }, "", {}, {} },
        { "a netted order whose poster cannot be printed",
          { { kPortrait, "IMG_0002.JPG" }, { kPoster, "IMG_0003.JPG" }, { kWallets, "IMG_0004.JPG" },
            { kPortrait, "IMG_0005.JPG" } },
          [](OrderPictures&) { getThePrinterCanvas(kSony)[1].templateInfo.spoolerFolder = 2; }, none,
          "111,Portrait,IMG_0005.JPG,-1,10.00,-10.00~", true, true,
          { "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG", "IMG_0005.JPG" }, { { "IMG_0002.JPG", 1 } },
          // The portrait the till returned stays with the line it nets,
          // so that the till gets the order again whole.
          "Could not find Printserver 2 Folder",
          { { kPoster, "IMG_0003.JPG" }, { kWallets, "IMG_0004.JPG" }, { kPortrait, "IMG_0005.JPG" },
            { kPortrait, "IMG_0005.JPG" } },
          { "IMG_0002.JPG" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        handler.ClearFileList();
        for (const auto& [name, rgb] : kPictures)
            AddPicture(name, rgb);
        fs::remove(sitting + "/IMG_0000.JPG");
        getThePrinterCanvas(kSony)[1] = canvas;
        getMyPrintingPrefs()->autoRemoveAfterPrinting = row.removeAfterPrinting;
        getMyBarcodeAppPrefs()->useNewPOSNegativeQtyMethod = row.netted;
        const std::size_t told = alerts.Messages().size();

        Order(row.order);
        row.beforeCheckout(*this);
        CheckOut();
        EXPECT_EQ(OrderFilePhotos(ReadText(POSFilePath(kPOSOrderFileName))), row.orderFile);
        row.whileAtTheTill(*this);
        TillAnswers(row.tillAdds);
        Release();

        EXPECT_EQ(TakeJobs(), row.printed);
        const std::vector<std::string> all = alerts.Messages();
        const std::vector<std::string> messages(all.begin() + long(told), all.end());
        if (row.told.empty()) {
            EXPECT_TRUE(messages.empty()) << messages.front();
        } else {
            EXPECT_EQ(messages.size(), 1u) << "told once";
            for (const std::string& message : messages)
                EXPECT_NE(message.find(row.told), std::string::npos) << message;
        }
        std::vector<std::pair<short, std::string>> linesLeft;
        for (short i = 0; i < window->GetItemCount(); ++i)
            linesLeft.emplace_back(gSessionPrintRecords[i].packageNumber, LineImageName(gSessionPrintRecords[i]).Bytes());
        EXPECT_EQ(linesLeft, row.linesLeft);
        if (row.removeAfterPrinting) {
            std::vector<std::string> stayed;
            for (const auto& [name, rgb] : kPictures)
                if (std::find(row.left.begin(), row.left.end(), name) == row.left.end())
                    stayed.push_back(name);
            EXPECT_EQ(imagelisttest::ListedNames(handler), stayed);
        }
        window->RemoveAllItemFromQueue();
    }
}

// The till's returns net the order canvas by canvas, picture by picture:
// what is printed is the netted number, whatever the printer's default
// copies, and a picture whose prints cancel out prints nothing.
TEST_F(OrderPictures, TheNettedQuantityIsTheNumberPrinted)
{
    const myUpdColorAdjustInfo2 savedCopies = gCurUpdR150ColorAdjSettings;
    gCurUpdR150ColorAdjSettings.printQty.curVal = 1;
    getMyBarcodeAppPrefs()->useNewPOSNegativeQtyMethod = 1;
    Order({ { kWallets, "IMG_0002.JPG" }, { kPortrait, "IMG_0004.JPG" }, { kPoster, "IMG_0005.JPG" },
            { kPortrait, "IMG_0005.JPG" } });
    gSessionPrintRecords[3].quantity = 2;
    CheckOut();
    // 2 + 2 - 1 wallet prints of IMG_0002; IMG_0004's portrait returned.
    TillAnswers("222,Wallets,IMG_0002.JPG,1,5.00,5.00~111,Portrait,IMG_0002.JPG,-1,10.00,-10.00~"
                "111,Portrait,IMG_0004.JPG,-1,10.00,-10.00~");
    Release();
    gCurUpdR150ColorAdjSettings = savedCopies;
    EXPECT_EQ(TakeJobs(), (Jobs { { "IMG_0002.JPG", 3 }, { "IMG_0005.JPG", 1 }, { "IMG_0005.JPG", 2 } }));
    EXPECT_EQ(window->GetItemCount(), 0);
    EXPECT_TRUE(alerts.Messages().empty());
}

} // namespace
