// The input handler's batch runs over school orders: every image's order
// printed through one request, the group-photo check before it, and the
// customer info files brought up to date.

#include "print/OrderPrintRun.h"
#include "print/TGeneralPrintHandler.h"

#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "app/ViewClassRegistration.h"
#include "imaging/OffscreenPicture.h"
#include "prefs/DatabasePrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/OrderPrintRuns.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "files/FinderInfo.h"
#include "foundation/FileIdentity.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One print request as handed over.
struct SpiedOrder {
    short kind { 0 };
    short imageNumber { 0 };
    std::vector<std::pair<short, short>> lines; // package, quantity
};

std::vector<SpiedOrder> gSpied;
short gFailOnImage = 0;

short SpyOnOrders(TGeneralPrintHandler& request)
{
    SpiedOrder spied;
    spied.kind = request.WhatIsBeingPrinted();
    spied.imageNumber = request.GetImageNumberToPrint2();
    if (const tStudentOrderStruct* order = request.GetPrintOrderData())
        for (short i = 0; i < kStudentOrderSlots; ++i)
            if (order[i].quantity > 0)
                spied.lines.emplace_back(order[i].packageNumber, order[i].quantity);
    gSpied.push_back(spied);
    return spied.imageNumber == gFailOnImage ? short(-1) : short(0);
}

void WriteJpeg(const std::string& path, QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG"));
}

FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

class PrintAllOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMacAppClasses();
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedUseDatabase = getMyDatabasePrefs()->useDatabase;
        getMyDatabasePrefs()->useDatabase = 0;
        getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 0;
        gSpied.clear();
        gFailOnImage = 0;
        setOrderPrintRunMaker(MakeOrderPrintRun);
        SetPrintRequestSpyForTesting(&SpyOnOrders);

        folder = vorltest::TestRoot() + "/Orders Sitting";
        fs::remove_all(folder);
        fs::create_directories(folder);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
    }
    void TearDown() override
    {
        SetPrintRequestSpyForTesting(nullptr);
        setOrderPrintRunMaker(nullptr);
        fScope.reset();
        *getMyPrintingPrefs() = fSavedPrinting;
        getMyDatabasePrefs()->useDatabase = fSavedUseDatabase;
    }

    // Adds image `name` to the folder and the list, with the order lines given.
    void AddImage(const std::string& name, std::vector<std::pair<short, short>> lines)
    {
        const std::string path = folder + "/" + name;
        vorltest::WriteFileBytes(path, { 0xFF, 0xD8, 0xFF, 0xD9 });
        const FSSpec fileSpec = SpecOf(path);
        if (!lines.empty()) {
            tStudentOrderStruct order[kStudentOrderSlots] {};
            for (std::size_t i = 0; i < lines.size(); ++i)
                order[i] = { lines[i].first, lines[i].second };
            writeStudentOrderFile(fileSpec, order);
        }
        handler.AddFileToList(fileSpec);
    }

    void AddSittingABC()
    {
        AddImage("A.jpg", { { 1, 2 }, { 3, 1 } });
        AddImage("B.jpg", {});
        AddImage("C.jpg", { { 2, 1 } });
        ASSERT_EQ(handler.GetNumberOfFiles(), 3);
    }

    std::vector<short> SpiedImages() const
    {
        std::vector<short> images;
        for (const SpiedOrder& spied : gSpied)
            images.push_back(spied.imageNumber);
        return images;
    }

    imagelisttest::NamedImagesHandler handler;
    std::string folder;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    tPrintingPrefs fSavedPrinting;
    SInt16 fSavedUseDatabase { 0 };
};

TEST_F(PrintAllOrdersTest, PrintsTheOrderOfEveryImageThatHasOneInListOrder)
{
    AddSittingABC();
    vorltest::RecordingAlertPresenter alerts;
    handler.PrintAllOrders();

    ASSERT_EQ(gSpied.size(), 2u) << "B has no order file";
    EXPECT_EQ(gSpied[0].kind, cPrint_Order);
    EXPECT_EQ(gSpied[0].imageNumber, 1);
    EXPECT_EQ(gSpied[0].lines, (std::vector<std::pair<short, short>> { { 1, 2 }, { 3, 1 } }));
    EXPECT_EQ(gSpied[1].imageNumber, 3);
    EXPECT_EQ(gSpied[1].lines, (std::vector<std::pair<short, short>> { { 2, 1 } }));
    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_EQ(handler.GetNumberOfFiles(), 3) << "the list is the caller's to empty";
}

TEST_F(PrintAllOrdersTest, AnEmptyListOrAnUnconfirmedDatabasePrintsNothing)
{
    {
        vorltest::ModalResponderScope responder(MakeOSType("ok  "));
        handler.PrintAllOrders();
        EXPECT_TRUE(responder.Posed().empty()) << "nothing is asked for an empty list";
    }
    AddSittingABC();
    getMyDatabasePrefs()->useDatabase = 1;
    vorltest::ModalResponderScope responder(MakeOSType("canc"));
    handler.PrintAllOrders();
    EXPECT_EQ(responder.Posed().size(), 1u) << "the database is shown for confirmation";
    EXPECT_TRUE(gSpied.empty());
}

TEST_F(PrintAllOrdersTest, AFailedPrintAsksWhetherToGoOn)
{
    struct Row {
        short answer;
        std::vector<short> printed;
    };
    for (const Row& row : { Row { 2, { 1 } }, Row { 1, { 1, 3 } } }) {
        SCOPED_TRACE(row.answer);
        handler.ClearFileList();
        gSpied.clear();
        AddSittingABC();
        gFailOnImage = 1;
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(row.answer);
        handler.PrintAllOrders();
        ASSERT_EQ(alerts.Alerts().size(), 1u);
        EXPECT_EQ(alerts.Alerts()[0].alertID, 1078);
        EXPECT_EQ(SpiedImages(), row.printed);
    }
}

TEST_F(PrintAllOrdersTest, GroupPhotosAreShownBeforePrinting)
{
    getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 1;
    AddSittingABC();
    {
        // None in the folder: no window, and the orders print.
        vorltest::ModalResponderScope responder(MakeOSType("cncl"));
        handler.PrintAllOrders();
        EXPECT_TRUE(responder.Posed().empty());
        EXPECT_EQ(SpiedImages(), (std::vector<short> { 1, 3 }));
    }
    WriteJpeg(folder + "/Group Photo 1 3600.JPG ", Qt::red);
    WriteJpeg(folder + "/Group Photo 2 3700.JPG ", Qt::blue);
    {
        // Only the answer to the last one shown counts.
        gSpied.clear();
        std::vector<std::string> shownNames;
        std::vector<bool> withPicture;
        SetModalResponder([&](TWindow* window) -> IDType {
            CStr255_AC text;
            if (auto* name = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("file"))))
                name->GetText(text);
            shownNames.emplace_back(reinterpret_cast<const char*>(&text[1]), text.Length());
            auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("pict")));
            withPicture.push_back(picture && picture->GetOffscreen());
            return shownNames.size() == 1 ? MakeOSType("cncl") : MakeOSType("ok  ");
        });
        handler.PrintAllOrders();
        SetModalResponder(nullptr);
        EXPECT_EQ(shownNames, (std::vector<std::string> { "GROUP PHOTO 1", "GROUP PHOTO 2" }));
        EXPECT_EQ(withPicture, (std::vector<bool> { true, true }));
        EXPECT_EQ(SpiedImages(), (std::vector<short> { 1, 3 }));
    }
    {
        gSpied.clear();
        vorltest::ModalResponderScope responder(std::vector<IDType> { MakeOSType("ok  "), MakeOSType("cncl") });
        handler.PrintAllOrders();
        EXPECT_EQ(responder.Posed().size(), 2u);
        EXPECT_TRUE(gSpied.empty()) << "cancelling the last group photo stops the run";
    }
}

TEST_F(PrintAllOrdersTest, GroupPhotoOneIsNotGroupPhotoTen)
{
    getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 1;
    AddSittingABC();
    WriteJpeg(folder + "/Group Photo 10 4100.JPG ", Qt::green);
    std::vector<std::string> shownNames;
    SetModalResponder([&](TWindow* window) -> IDType {
        CStr255_AC text;
        if (auto* name = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("file"))))
            name->GetText(text);
        shownNames.emplace_back(reinterpret_cast<const char*>(&text[1]), text.Length());
        return MakeOSType("ok  ");
    });
    handler.PrintAllOrders();
    SetModalResponder(nullptr);
    EXPECT_EQ(shownNames, (std::vector<std::string> { "GROUP PHOTO 10" }));
    EXPECT_EQ(SpiedImages(), (std::vector<short> { 1, 3 }));
}

class CustomerInfoDatesTest : public PrintAllOrdersTest { };

TEST_F(CustomerInfoDatesTest, InfoFilesAreMadeAndTakeTheLatestImageDate)
{
    AddImage("1234_001.jpg", {});
    AddImage("1234_002.jpg", {});
    AddImage("5678_001.jpg", {});
    const FSSpec first = SpecOf(folder + "/1234_001.jpg");
    const FSSpec second = SpecOf(folder + "/1234_002.jpg");
    // 5678 has no info file yet; 1234's is older than both of its images.
    vorltest::WriteFileBytes(folder + "/1234.info", std::vector<unsigned char>(6504, 0));
    const FSSpec info = SpecOf(folder + "/1234.info");
    constexpr unsigned long kBase = 3'800'000'000UL;
    ASSERT_EQ(FSpSetCreationDate(&info, kBase - 500), noErr);
    ASSERT_EQ(FSpSetModificationDate(&info, kBase), noErr);
    ASSERT_EQ(FSpSetModificationDate(&first, kBase + 200), noErr);
    ASSERT_EQ(FSpSetModificationDate(&second, kBase + 100), noErr);

    handler.CreateInfoFile4FilesInDirectoryNew();

    EXPECT_TRUE(fs::exists(folder + "/5678.info"));
    unsigned long modified = 0;
    unsigned long created = 0;
    ASSERT_EQ(FSpGetModificationDate(&info, &modified), noErr);
    ASSERT_EQ(FSpGetCreationDate(&info, &created), noErr);
    EXPECT_EQ(modified, kBase + 200) << "the later of the images' dates";
    EXPECT_EQ(created, kBase - 500);
}

} // namespace
