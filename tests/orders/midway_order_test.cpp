// Midway orders from the till: each package entry printed at once on images
// of the order's own, with the crop of the till's ticket; the editable texts
// the order carries; the packages with editable texts for the sales station.

#include "print/RequestTestSupport.h"

#include "support/FrameworkResponders.h"

#include "orders/MidwayOrders.h"

#include "app/TillCommands.h"
#include "layout/PredefinedStrings.h"
#include "layout/SourceRectangle.h"
#include "layout/TImageObject.h"
#include "prefs/InputPrefs.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"

#include "system/PlistValue.h"

#include "support/CompanionPeer.h"
#include "support/LayoutFileFixtures.h"
#include "support/RecordingLayoutClasses.h"
#include "support/StartedApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace jobtest;

namespace {

// What one print request carried when it ran.
struct Printed {
    short kind { 0 }, package { 0 }, quantity { 0 }, image { 0 };
    bool quantityAsked { false };
    std::string customerID;
    std::vector<std::string> images;
    bool crop { false };
    NSRect rect {};
    // What an image object writes into its description meanwhile.
    SInt16 descFlag { 0 };
    float descRect[4] {};
    SInt16 customerOrderMode { -1 }, startupMode { -1 };
};

std::vector<Printed> gPrinted;

short RecordPrint(TGeneralPrintHandler& request)
{
    Printed p;
    p.kind = request.WhatIsBeingPrinted();
    p.package = request.GetPackageToPrint();
    p.quantity = request.getMyPackageQty();
    p.image = request.GetImageNumberToPrint2();
    p.quantityAsked = request.IsQuantityAsked();
    p.customerID = request.GetCustomerID().ToUtf8();
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        for (long i = 1; i <= handler->GetFileList()->GetSize(); ++i)
            p.images.push_back(handler->GetFileList()->GetImage(i)->GetFileName().ToUtf8());
    p.crop = isNewSourceRectangleMethod(&p.rect);
    TImageObject* box = TImageObject::New(CLongRect_AC(0, 0, 100 << 16, 100 << 16));
    CImageDesc desc;
    box->Get(&desc);
    delete box;
    p.descFlag = desc.sourceRectFlag;
    std::copy(std::begin(desc.sourceRect), std::end(desc.sourceRect), p.descRect);
    p.customerOrderMode = getMyInputPrefs()->enableCustomerOrderMode;
    p.startupMode = getMyPreviewPrefs()->startupMode;
    gPrinted.push_back(p);
    return 0;
}

PlistValue Strings(const std::vector<QString>& items)
{
    PlistValue array = PlistValue::Array();
    for (const QString& item : items)
        array.append(PlistValue(item));
    return array;
}

PlistValue Entry(const PlistValue& name, const PlistValue& plu, const PlistValue& quantity)
{
    PlistValue entry = PlistValue::Dictionary();
    entry.insert("name", name);
    entry.insert("pkgPLU", plu);
    entry.insert("pkgQty", quantity);
    return entry;
}

std::string PredefinedText(short n)
{
    TPredefinedStringHandler strings;
    strings.SetSaveOnDelete(false);
    CStr255_AC text;
    strings.GetString(n, text);
    return text.ToUtf8();
}

class MidwayOrder : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        gPrinted.clear();
        StorePackage(1, { { 9, 1, 1, {} } }, "Portrait", "12345");
        StorePackage(2, { { 9, 1, 1, {} } }, "USB Set", "777");
        tPrintPackage usb {};
        ASSERT_TRUE(GetPackage(2, &usb));
        usb.flashCardAll = 1;
        ASSERT_TRUE(writePackage(&usb, 2, false));

        order = vorltest::TestRoot() + "/Till Order";
        fs::create_directories(order);
        for (const char* name : { "1234_0001.jpg", "1234_0002.jpg", "a.jpg", "b.jpg", "c.jpg" })
            vorltest::WriteFileBytes(order + "/" + name, std::vector<unsigned char>(300, 7));
        fSavedOrderMode = getMyInputPrefs()->enableCustomerOrderMode;
        fSavedStartupMode = getMyPreviewPrefs()->startupMode;
        SetPrintRequestSpyForTesting(RecordPrint);
    }
    void TearDown() override
    {
        SetPrintRequestSpyForTesting(nullptr);
        setIsNewSourceRectangleMethod(false, NSRect {});
        getMyInputPrefs()->enableCustomerOrderMode = fSavedOrderMode;
        getMyPreviewPrefs()->startupMode = fSavedStartupMode;
        RequestFixture::TearDown();
    }

    std::string Image(const char* name) const { return order + "/" + name; }
    static PlistValue Path(const std::string& path) { return PlistValue(QString::fromStdString(path)); }

    // Writes the order and runs it.
    PlistValue Run(const PlistValue& packages, const PlistValue& listOfImages = PlistValue(),
                   const PlistValue& texts = PlistValue())
    {
        PlistValue dictionary = PlistValue::Dictionary();
        dictionary.insert("listOfPackages", packages);
        dictionary.insert("customerID", PlistValue(QStringLiteral("C77")));
        if (!listOfImages.isNull())
            dictionary.insert("listOfImages", listOfImages);
        if (!texts.isNull())
            dictionary.insert("prefEditableTextArray", texts);
        const std::string path = order + "/order.plist";
        EXPECT_TRUE(dictionary.WriteFile(path));
        return getDictionary(path.c_str());
    }

    void WriteTicket(const char* name, const std::vector<std::pair<QString, QString>>& crops)
    {
        PlistValue cropDictionary = PlistValue::Dictionary();
        for (const auto& crop : crops)
            cropDictionary.insert(crop.first, PlistValue(crop.second));
        PlistValue ticket = PlistValue::Dictionary();
        ticket.insert("crops", cropDictionary);
        ticket.insert("imageSize", PlistValue(QStringLiteral("{600, 800}")));
        ASSERT_TRUE(ticket.WriteFile(order + "/" + name));
    }

    std::string order;

private:
    SInt16 fSavedOrderMode { 0 };
    SInt16 fSavedStartupMode { 0 };
};

TEST_F(MidwayOrder, EachEntryPrintsOnImagesOfItsOwnAndTheSittingComesBack)
{
    TImageFileList* sitting = handler.GetFileList();
    std::vector<TImageFileObject*> before;
    for (long i = 1; i <= sitting->GetSize(); ++i)
        before.push_back(sitting->GetImage(i));
    sitting->GetImage(2)->MarkImage(true);
    sitting->GetImage(5)->MarkImage(true);
    handler.SetCurrentFile(3);
    FSSpec current {};
    handler.GetCurrentFile(&current);
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    getMyPreviewPrefs()->startupMode = 2;

    PlistValue packages = PlistValue::Array();
    packages.append(Entry(Path(Image("1234_0001.jpg")), PlistValue(QStringLiteral("12345")), PlistValue::Integer(2)));
    packages.append(Entry(Path(Image("x.jpg")), PlistValue(QStringLiteral("999")), PlistValue::Integer(1)));
    packages.append(Entry(Path(Image("1234_0002.jpg")), PlistValue(QStringLiteral("12345")), PlistValue::Integer(0)));
    const PlistValue read = Run(packages, PlistValue(), Strings({ "Ann", "Lee" }));
    EXPECT_TRUE(read.isDictionary());

    ASSERT_EQ(gPrinted.size(), 1u);
    const Printed& p = gPrinted[0];
    EXPECT_EQ(p.kind, cPrint_PackageDirect);
    EXPECT_EQ(p.package, 1);
    EXPECT_EQ(p.quantity, 2);
    EXPECT_TRUE(p.quantityAsked);
    EXPECT_EQ(p.image, 1);
    EXPECT_EQ(p.customerID, "C77");
    EXPECT_EQ(p.images, std::vector<std::string> { "1234_0001.jpg" });
    // No ticket: the crop state is on with a zero rectangle while it prints.
    EXPECT_TRUE(p.crop);
    EXPECT_EQ(p.rect.size.width, 0.0f);
    EXPECT_EQ(p.descFlag, 1);
    EXPECT_EQ(p.descRect[2], 0.0f);
    EXPECT_EQ(p.customerOrderMode, 0);
    EXPECT_EQ(p.startupMode, 4);

    // Afterwards: the crop state off, the sitting's list as it was, the
    // operator's preferences back and the order's texts stored.
    EXPECT_FALSE(isNewSourceRectangleMethod(nullptr));
    ASSERT_EQ(handler.GetFileList(), sitting);
    ASSERT_EQ(sitting->GetSize(), long(before.size()));
    for (long i = 1; i <= sitting->GetSize(); ++i) {
        EXPECT_EQ(sitting->GetImage(i), before[std::size_t(i - 1)]);
        EXPECT_EQ(sitting->GetImage(i)->IsImageMarked(), i == 2 || i == 5) << i;
    }
    EXPECT_EQ(handler.GetCurrentFile(), 3);
    FSSpec after {};
    handler.GetCurrentFile(&after);
    EXPECT_EQ(std::memcmp(&after, &current, sizeof after), 0);
    EXPECT_EQ(getMyInputPrefs()->enableCustomerOrderMode, 1);
    EXPECT_EQ(getMyPreviewPrefs()->startupMode, 2);
    EXPECT_EQ(PredefinedText(1), "Ann");
    EXPECT_EQ(PredefinedText(2), "Lee");
}

TEST_F(MidwayOrder, EntriesOfTheWrongShapeAreSkippedAndTwentyTextsAreKept)
{
    const std::string longPath = order + "/" + std::string(520 - order.size(), 'n') + ".jpg";
    PlistValue packages = PlistValue::Array();
    // A number for the name, a text for the quantity, a number for the code,
    // a path too long for the till's buffers, an entry that is no dictionary.
    packages.append(Entry(PlistValue::Integer(5), PlistValue(QStringLiteral("12345")), PlistValue::Integer(1)));
    packages.append(Entry(Path(Image("a.jpg")), PlistValue(QStringLiteral("12345")), PlistValue(QStringLiteral("2"))));
    packages.append(Entry(Path(Image("a.jpg")), PlistValue::Integer(12345), PlistValue::Integer(1)));
    packages.append(Entry(Path(longPath), PlistValue(QStringLiteral("12345")), PlistValue::Integer(1)));
    packages.append(PlistValue(QStringLiteral("12345")));
    // The order goes on after them.
    packages.append(Entry(Path(Image("b.jpg")), PlistValue(QStringLiteral("12345")), PlistValue::Integer(1)));
    std::vector<QString> texts;
    for (int i = 1; i <= 25; ++i)
        texts.push_back(QStringLiteral("T%1").arg(i));
    Run(packages, PlistValue(), Strings(texts));

    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0].images, std::vector<std::string> { "b.jpg" });
    for (short n = 1; n <= kPredefinedStringCount; ++n)
        EXPECT_EQ(PredefinedText(n), "T" + std::to_string(n));

    // An order that cannot be read, or whose path is too long, does nothing.
    EXPECT_TRUE(getDictionary((order + "/missing.plist").c_str()).isNull());
    EXPECT_TRUE(getDictionary(longPath.c_str()).isNull());
    EXPECT_TRUE(getDictionary(nullptr).isNull());
    EXPECT_EQ(gPrinted.size(), 1u);
}

TEST_F(MidwayOrder, AFlashCardPackagePrintsOnceForAllTheListedImages)
{
    PlistValue packages = PlistValue::Array();
    packages.append(Entry(Path(Image("1234_0001.jpg")), PlistValue(QStringLiteral("777")), PlistValue::Integer(1)));
    const PlistValue images = Strings({ QString::fromStdString(Image("a.jpg")), QString::fromStdString(Image("gone.jpg")),
                                        QString::fromStdString(Image("b.jpg")), QString::fromStdString(Image("c.jpg")) });
    Run(packages, images);
    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0].package, 2);
    EXPECT_EQ(gPrinted[0].images, (std::vector<std::string> { "a.jpg", "b.jpg", "c.jpg" }));

    // Without the list there is no image: nothing prints and nothing is logged.
    gPrinted.clear();
    Run(packages);
    EXPECT_TRUE(gPrinted.empty());
}

TEST_F(MidwayOrder, TheTicketsCropGoesIntoThePrintedImagesDescription)
{
    struct Case {
        const char* label;
        std::vector<std::pair<QString, QString>> crops;
        bool crop;
        float rect[4];
    };
    const Case cases[] {
        { "5x7 before 6x8", { { "6x8", "{{1, 2}, {3, 4}}" }, { "5x7", "{{10, 20}, {300, 400}}" } }, true, { 10, 20, 300, 400 } },
        { "6x8 alone", { { "6x8", "{{1, 2}, {3, 4}}" } }, true, { 1, 2, 3, 4 } },
        // A ticket without either crop leaves the state as it was: off.
        { "other sizes", { { "4x6", "{{1, 2}, {3, 4}}" } }, false, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        gPrinted.clear();
        WriteTicket("1234_0001.ticket", c.crops);
        PlistValue packages = PlistValue::Array();
        packages.append(Entry(Path(Image("1234_0001.jpg")), PlistValue(QStringLiteral("12345")), PlistValue::Integer(1)));
        Run(packages);
        ASSERT_EQ(gPrinted.size(), 1u);
        const Printed& p = gPrinted[0];
        EXPECT_EQ(p.crop, c.crop);
        EXPECT_EQ(p.descFlag, c.crop ? 1 : 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p.descRect[i], c.rect[i]) << i;
        EXPECT_FALSE(isNewSourceRectangleMethod(nullptr));
    }
}

// The job written for the order, read back: the image's description carries
// the ticket's crop, and no quantity was asked although the printing
// preferences ask for one. The jobs stay in the test's folder.
TEST_F(MidwayOrder, TheJobOfAMidwayOrderCarriesTheTicketsCrop)
{
    SetPrintRequestSpyForTesting(nullptr);
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
    getMyPrintingPrefs()->showQuantityDialog = 1;
    vorltest::ModalResponderScope modal(MakeOSType("canc"));
    WriteTicket("1234_0001.ticket", { { "5x7", "{{10, 20}, {300, 400}}" }, { "6x8", "{{1, 2}, {3, 4}}" } });
    PlistValue packages = PlistValue::Array();
    packages.append(Entry(Path(Image("1234_0001.jpg")), PlistValue(QStringLiteral("12345")), PlistValue::Integer(2)));
    Run(packages);

    const std::vector<std::string> written = Names(jobs);
    ASSERT_EQ(written.size(), 1u);
    const vorltest::JobFileContents job = ReadJob(written[0], 9);
    ASSERT_TRUE(job.ok) << job.error;
    const auto be16 = [](const std::vector<uint8_t>& b, std::size_t at) { return int16_t((b[at] << 8) | b[at + 1]); };
    const auto beFloat = [](const std::vector<uint8_t>& b, std::size_t at) {
        const uint32_t bits = (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    int images = 0;
    for (const vorltest::JobObjectRecord& object : job.objects) {
        if (object.tag != kImageObjectTag)
            continue;
        ++images;
        ASSERT_EQ(object.descriptor.size(), sizeof(CImageDesc));
        EXPECT_EQ(be16(object.descriptor, 342), 1);
        const float expected[4] { 10, 20, 300, 400 };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(beFloat(object.descriptor, 344 + 4 * std::size_t(i)), expected[i]) << i;
    }
    EXPECT_EQ(images, 1);
    EXPECT_TRUE(Questions().empty());
    EXPECT_FALSE(isNewSourceRectangleMethod(nullptr));
}

TEST_F(MidwayOrder, PackagesWithEditableTextsAreListedByTheirCodes)
{
    const vorltest::RecordingLayoutClassesScope recording;
    vorltest::Bytes texts = vorltest::LayoutHeader(1102, 1);
    vorltest::Append(texts, vorltest::LayoutRecord(kEditTextObjectTag, 1102, vorltest::Bytes(692, 0)));
    vorltest::WriteFileBytes(fTemplates->Path() + "/Texts", texts);
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(9);
    const tNewCanvasSizesVersion14 saved = table[1];
    table[1] = canvas;
    LinkTemplate(table[1], "Texts");
    for (short n = 1; n <= 5; ++n) {
        const short canvasNumber = (n == 2 || n == 5) ? 2 : 1;
        StorePackage(n, { { 9, canvasNumber, 1, {} } }, "P", "P" + std::to_string(n));
    }
    const PlistValue codes = createPLUListOfEditableTextPackages();
    table[1] = saved;
    ASSERT_TRUE(codes.isArray());
    ASSERT_EQ(codes.count(), 2u);
    EXPECT_EQ(codes.at(0).toString(), "P2");
    EXPECT_EQ(codes.at(1).toString(), "P5");
}

// The till's "TestMidwayOrder" with the order's path as third list item, and
// the sales station told the packages with texts when the station starts.
class MidwayOrderFromTheTill : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPrinted.clear();
        fApp = vorltest::StartApplication(1000);
        fSales = std::make_unique<vorltest::CompanionPeer>("Vorl-SalesStation");
        SetPrintRequestSpyForTesting(RecordPrint);
    }
    void TearDown() override
    {
        SetPrintRequestSpyForTesting(nullptr);
        setIsNewSourceRectangleMethod(false, NSRect {});
        fSales.reset();
        vorltest::StopApplication(fApp);
    }

    std::unique_ptr<vorltest::CompanionPeer> fSales;
    std::unique_ptr<TVorl2000Application> fApp;
};

TEST_F(MidwayOrderFromTheTill, TheTillsCommandRunsTheOrderAndNoOtherSendersDoes)
{
    ASSERT_TRUE(getCurrentInputHandler());
    StorePackage(1, { { 9, 1, 1, {} } }, "Portrait", "12345");
    const std::string folder = vorltest::TestRoot() + "/Till Order";
    fs::create_directories(folder);
    vorltest::WriteFileBytes(folder + "/1234_0001.jpg", std::vector<unsigned char>(300, 7));
    PlistValue packages = PlistValue::Array();
    packages.append(Entry(PlistValue(QString::fromStdString(folder + "/1234_0001.jpg")), PlistValue(QStringLiteral("12345")),
                          PlistValue::Integer(3)));
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert("listOfPackages", packages);
    dictionary.insert("customerID", PlistValue(QStringLiteral("C77")));
    const std::string path = folder + "/order.plist";
    ASSERT_TRUE(dictionary.WriteFile(path));
    PlistValue parameters = PlistValue::Dictionary();
    parameters.insert("----", Strings({ "TestMidwayOrder", "", QString::fromStdString(path) }));

    // Another companion claiming the till's signature is refused.
    vorltest::CompanionPeer other("Vorl-Barcode");
    ASSERT_TRUE(other.OwnsName());
    EXPECT_FALSE(other.Send("FB3a", "VORL", "till", parameters).ok);
    EXPECT_TRUE(gPrinted.empty());

    vorltest::CompanionPeer till("TillwoX");
    ASSERT_TRUE(till.OwnsName());
    ASSERT_TRUE(till.Send("FB3a", "VORL", "till", parameters).ok);
    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0].quantity, 3);
    EXPECT_EQ(gPrinted[0].customerID, "C77");
    EXPECT_EQ(gPrinted[0].images, std::vector<std::string> { "1234_0001.jpg" });
}

TEST_F(MidwayOrderFromTheTill, TheSalesStationHearsThePackagesWithTextsAtStartUp)
{
    ASSERT_TRUE(fSales->OwnsName());
    // The start-up step that makes the input handler, with the sales station
    // running (the started application's own run came before the peer).
    fApp->DoMenuCommand(cStartUpInputHandler);
    std::vector<vorltest::ReceivedNotification> heard;
    EXPECT_TRUE(vorltest::PumpUntil([&] {
        heard = fSales->NotificationsOfThisProcess();
        return !heard.empty();
    }));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].name, "vorlSalesStationNotification");
    EXPECT_EQ(heard[0].userInfo.value("action").toString(), "setPackagesWithEditableText");
    const PlistValue& sent = heard[0].userInfo.value("editableTextPackages");
    ASSERT_TRUE(sent.isArray());
    const PlistValue expected = createPLUListOfEditableTextPackages();
    ASSERT_EQ(sent.count(), expected.count());
    for (std::size_t i = 0; i < sent.count(); ++i)
        EXPECT_EQ(sent.at(i).toString(), expected.at(i).toString());
}

} // namespace
