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

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace jobtest;

namespace {

// A job read back from the spooler folder: the pictures of its image places
// (the order folder's files their copies were made of), its package, how
// many prints, and the crop its first image's description carries.
struct Printed {
    std::vector<std::string> pictures;
    std::string package;
    int copies { 0 };
    SInt16 cropFlag { 0 };
    std::array<float, 4> crop {};
    bool operator==(const Printed&) const = default;
};
void PrintTo(const Printed& job, std::ostream* out)
{
    for (const std::string& picture : job.pictures)
        *out << picture << " ";
    *out << job.package << " x" << job.copies << " crop " << job.cropFlag << " {" << job.crop[0] << ", " << job.crop[1]
         << ", " << job.crop[2] << ", " << job.crop[3] << "}";
}

// The jobs written so far, in the order written, known by the folder
// `pictures` holds; the jobs and their copies are taken away.
std::vector<Printed> TakeJobs(const std::string& jobs, const std::string& images, const std::string& pictures)
{
    const auto be16 = [](const std::vector<uint8_t>& b, std::size_t at) { return int16_t((b[at] << 8) | b[at + 1]); };
    const auto beFloat = [](const std::vector<uint8_t>& b, std::size_t at) {
        const uint32_t bits = (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    std::vector<std::string> names = Names(jobs);
    std::stable_sort(names.begin(), names.end(), [&jobs](const std::string& a, const std::string& b) {
        return fs::last_write_time(jobs + "/" + a) < fs::last_write_time(jobs + "/" + b);
    });
    std::vector<Printed> read;
    for (const std::string& name : names) {
        const vorltest::JobFileContents job
            = vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { 9, true, false });
        EXPECT_TRUE(job.ok) << name << ": " << job.error;
        Printed printed;
        printed.package = job.packageName;
        printed.copies = job.printQuantity;
        for (const vorltest::JobImagePlace& place : job.imagePlaces) {
            const std::vector<unsigned char> copy = vorltest::ReadFileBytes(images + "/" + place.fileName);
            std::string picture = "? " + place.fileName;
            for (const std::string& file : Names(pictures))
                if (vorltest::ReadFileBytes(pictures + "/" + file) == copy)
                    picture = file;
            printed.pictures.push_back(picture);
            fs::remove(images + "/" + place.fileName);
        }
        for (const vorltest::JobObjectRecord& object : job.objects)
            if (object.tag == kImageObjectTag && object.descriptor.size() == sizeof(CImageDesc)) {
                printed.cropFlag = be16(object.descriptor, 342);
                for (std::size_t i = 0; i < 4; ++i)
                    printed.crop[i] = beFloat(object.descriptor, 344 + 4 * i);
                break;
            }
        read.push_back(printed);
        fs::remove(jobs + "/" + name);
    }
    return read;
}

// The folder's own files, each of bytes of its own.
void WriteOrderImages(const std::string& folder, const std::vector<const char*>& names)
{
    fs::create_directories(folder);
    unsigned char fill = 1;
    for (const char* name : names)
        vorltest::WriteFileBytes(folder + "/" + name, std::vector<unsigned char>(300, fill++));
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
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        StorePackage(1, { { 9, 1, 1, {} } }, "Portrait", "12345");
        StorePackage(2, { { 9, 1, 1, {} } }, "USB Set", "777");
        tPrintPackage usb {};
        ASSERT_TRUE(GetPackage(2, &usb));
        usb.flashCardAll = 1;
        ASSERT_TRUE(writePackage(&usb, 2, false));

        order = vorltest::TestRoot() + "/Till Order";
        WriteOrderImages(order, { "1234_0001.jpg", "1234_0002.jpg", "a.jpg", "b.jpg", "c.jpg" });
        fSavedOrderMode = getMyInputPrefs()->enableCustomerOrderMode;
        fSavedStartupMode = getMyPreviewPrefs()->startupMode;
    }
    void TearDown() override
    {
        setIsNewSourceRectangleMethod(false, NSRect {});
        getMyInputPrefs()->enableCustomerOrderMode = fSavedOrderMode;
        getMyPreviewPrefs()->startupMode = fSavedStartupMode;
        RequestFixture::TearDown();
    }

    std::string Image(const char* name) const { return order + "/" + name; }
    std::vector<Printed> Jobs() { return TakeJobs(jobs, images, order); }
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

    // One job: the order's own image, the entry's package and quantity; no
    // ticket: the crop is on with a zero rectangle.
    EXPECT_EQ(Jobs(), (std::vector<Printed> { { { "1234_0001.jpg" }, "Portrait", 2, 1, {} } }));
    EXPECT_TRUE(Questions().empty()) << "no quantity is asked";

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

    EXPECT_EQ(Jobs(), (std::vector<Printed> { { { "b.jpg" }, "Portrait", 1, 1, {} } }));
    for (short n = 1; n <= kPredefinedStringCount; ++n)
        EXPECT_EQ(PredefinedText(n), "T" + std::to_string(n));

    // An order that cannot be read, or whose path is too long, does nothing.
    EXPECT_TRUE(getDictionary((order + "/missing.plist").c_str()).isNull());
    EXPECT_TRUE(getDictionary(longPath.c_str()).isNull());
    EXPECT_TRUE(getDictionary(nullptr).isNull());
    EXPECT_TRUE(Names(jobs).empty());
}

TEST_F(MidwayOrder, AFlashCardPackagePrintsOnceForAllTheListedImages)
{
    const PlistValue images = Strings({ QString::fromStdString(Image("a.jpg")), QString::fromStdString(Image("gone.jpg")),
                                        QString::fromStdString(Image("b.jpg")), QString::fromStdString(Image("c.jpg")) });
    // The package prints once; its one-picture print shows the entry's own
    // picture where it is one of the listed images, else the first of them
    // (the entry's own picture is not one of the card's).
    const struct {
        const char* own;
        const char* printed;
    } cases[] = { { "b.jpg", "b.jpg" }, { "1234_0001.jpg", "a.jpg" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        PlistValue packages = PlistValue::Array();
        packages.append(Entry(Path(Image(c.own)), PlistValue(QStringLiteral("777")), PlistValue::Integer(1)));
        Run(packages, images);
        EXPECT_EQ(Jobs(), (std::vector<Printed> { { { c.printed }, "USB Set", 1, 1, {} } }));
    }
    PlistValue packages = PlistValue::Array();
    packages.append(Entry(Path(Image("1234_0001.jpg")), PlistValue(QStringLiteral("777")), PlistValue::Integer(1)));

    // Without the list there is no image: nothing prints and nothing is logged.
    const std::vector<std::string> logged = LogLines();
    Run(packages);
    EXPECT_TRUE(Names(jobs).empty());
    EXPECT_EQ(LogLines(), logged);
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
        WriteTicket("1234_0001.ticket", c.crops);
        PlistValue packages = PlistValue::Array();
        packages.append(Entry(Path(Image("1234_0001.jpg")), PlistValue(QStringLiteral("12345")), PlistValue::Integer(1)));
        Run(packages);
        const std::vector<Printed> printed = Jobs();
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].cropFlag, c.crop ? 1 : 0);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(printed[0].crop[i], c.rect[i]) << i;
        EXPECT_FALSE(isNewSourceRectangleMethod(nullptr));
    }
}

// The job written for the order, read back: the image's description carries
// the ticket's crop, and no quantity was asked although the printing
// preferences ask for one. The jobs stay in the test's folder.
TEST_F(MidwayOrder, TheJobOfAMidwayOrderCarriesTheTicketsCrop)
{
    getMyPrintingPrefs()->showQuantityDialog = 1;
    vorltest::ModalResponderScope modal(MakeOSType("canc"));
    WriteTicket("1234_0001.ticket", { { "5x7", "{{10, 20}, {300, 400}}" }, { "6x8", "{{1, 2}, {3, 4}}" } });
    PlistValue packages = PlistValue::Array();
    packages.append(Entry(Path(Image("1234_0001.jpg")), PlistValue(QStringLiteral("12345")), PlistValue::Integer(2)));
    Run(packages);

    EXPECT_EQ(Jobs(), (std::vector<Printed> { { { "1234_0001.jpg" }, "Portrait", 2, 1, { 10, 20, 300, 400 } } }));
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
        fApp = vorltest::StartApplication(1000);
        fSales = std::make_unique<vorltest::CompanionPeer>("Vorl-SalesStation");
    }
    void TearDown() override
    {
        fSales.reset();
        vorltest::StopApplication(fApp);
    }

    std::unique_ptr<vorltest::CompanionPeer> fSales;
    std::unique_ptr<TVorl2000Application> fApp;
};

// The running application takes the till's command from the bus.
class MidwayOrderOnTheBus : public MidwayOrder {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        MidwayOrder::SetUp();
    }
    void TearDown() override
    {
        MidwayOrder::TearDown();
        vorltest::StopApplication(fApp);
    }

private:
    std::unique_ptr<TVorl2000Application> fApp;
};

TEST_F(MidwayOrderOnTheBus, TheTillsCommandRunsTheOrderAndNoOtherSendersDoes)
{
    PlistValue packages = PlistValue::Array();
    packages.append(Entry(Path(Image("1234_0001.jpg")), PlistValue(QStringLiteral("12345")), PlistValue::Integer(3)));
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert("listOfPackages", packages);
    dictionary.insert("customerID", PlistValue(QStringLiteral("C77")));
    const std::string path = order + "/order.plist";
    ASSERT_TRUE(dictionary.WriteFile(path));
    PlistValue parameters = PlistValue::Dictionary();
    parameters.insert("----", Strings({ "TestMidwayOrder", "", QString::fromStdString(path) }));

    // Another companion claiming the till's signature is refused.
    vorltest::CompanionPeer other("Vorl-Barcode");
    ASSERT_TRUE(other.OwnsName());
    EXPECT_FALSE(other.Send("FB3a", "VORL", "till", parameters).ok);
    EXPECT_TRUE(Names(jobs).empty());

    vorltest::CompanionPeer till("TillwoX");
    ASSERT_TRUE(till.OwnsName());
    ASSERT_TRUE(till.Send("FB3a", "VORL", "till", parameters).ok);
    EXPECT_EQ(Jobs(), (std::vector<Printed> { { { "1234_0001.jpg" }, "Portrait", 3, 1, {} } }));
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
