// The stamps and the database fields: file names formatted, separators and
// name parts, the sitting's date and time, the input handler's values, the
// drop view's printing, the records byte by byte, the export dictionary,
// QR codes read back with zbar, the customer lookups of the database field
// and the warning about file-name stamps that print no image's name.

#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "app/Vorl2000Application.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutRecordClasses.h"
#include "layout/TDatabaseObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "prefs/PackageEntries.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/PlistValue.h"

#include "support/LayoutFileFixtures.h"

#include <gtest/gtest.h>
#include <zbar.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using RecordBytes = vorltest::Bytes;
using vorltest::FromHex;
using vorltest::ToHex;

CLongRect_AC PointsRect(double left, double top, double right, double bottom)
{
    return CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom));
}

std::string Str(const CStr255_AC& s)
{
    return std::string(s.Bytes());
}

// A white page of 32-bit pixels.
struct Page {
    Page(short width, short height)
    {
        const Rect bounds { 0, 0, height, width };
        EXPECT_EQ(NewGWorldErased(&world, 32, &bounds, RGBColor { 0xFFFF, 0xFFFF, 0xFFFF }), noErr);
    }
    ~Page() { DisposeGWorld(world); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The grey of every pixel, row by row.
    std::vector<unsigned char> Grey() const
    {
        Rect r;
        GetPortBounds(world, &r);
        PixMapHandle pm = GetGWorldPixMap(world);
        std::vector<unsigned char> grey;
        for (int v = 0; v < r.bottom; ++v)
            for (int h = 0; h < r.right; ++h) {
                const auto* p = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm))
                    + std::ptrdiff_t(v) * GetPixRowBytes(pm) + 4 * h;
                grey.push_back(static_cast<unsigned char>((p[1] + p[2] + p[3]) / 3));
            }
        return grey;
    }
    bool Blank() const
    {
        for (unsigned char g : Grey())
            if (g != 255)
                return false;
        return true;
    }
    int Width() const
    {
        Rect r;
        GetPortBounds(world, &r);
        return r.right;
    }

    GWorldPtr world { nullptr };
};

// A school sitting folder with the student database window at hand; the
// stamps and database fields are made here.
class StampTest : public databasetest::DatabaseWindow {
protected:
    void SetUp() override
    {
        DatabaseWindow::SetUp();
        ResetLayoutRecordClasses();
        RegisterLayoutObjectRecordClasses();
        fSavedCanvas = getCurrentCanvas();
        SetCurrentCanvas(nullptr);
    }
    void TearDown() override
    {
        SetCurrentCanvas(fSavedCanvas);
        ResetLayoutRecordClasses();
        DatabaseWindow::TearDown();
    }

    // Adds image `name` of folder `in` (the sitting folder when empty) to the
    // sitting and makes it the current file.
    void UseImage(const std::string& name, const std::string& in = std::string())
    {
        const std::string where = in.empty() ? folder : in;
        std::filesystem::create_directories(where);
        vorltest::WriteFileBytes(where + "/" + name, { 0xFF, 0xD8, 0xFF });
        handler.AddFileToList(filetest::ItemSpec(where, name));
        handler.SetCurrentFile(handler.GetNumberOfFiles());
        ASSERT_EQ(Str(handler.GetFileName()), name);
    }

    static std::unique_ptr<TStampObject> Stamp(short type)
    {
        std::unique_ptr<TStampObject> stamp(TStampObject::New(PointsRect(72, 72, 288, 144)));
        stamp->SetConstants();
        stamp->fNumber = type;
        return stamp;
    }

    static std::unique_ptr<TLayoutObject> ReadBack(const RecordBytes& record)
    {
        return std::unique_ptr<TLayoutObject>(vorltest::ReadBackRecord(record));
    }

    static RecordBytes Written(TLayoutObject& o) { return vorltest::WrittenRecord(o); }

    static std::string Printed(TDatabaseObject& field)
    {
        CStr255_AC out;
        field.GetStringToDraw(out, true);
        return Str(out);
    }

    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
};

RecordBytes Descriptor(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string>> parts)
{
    RecordBytes d(size, 0);
    for (const auto& [at, hex] : parts) {
        const RecordBytes b = FromHex(hex);
        std::copy(b.begin(), b.end(), d.begin() + long(at));
    }
    return d;
}

// Left 72, top 72, right 144, bottom 216 points: 1 x 2 inches at (1, 1).
const std::string kHead = "0048 0000 0048 0000 00D8 0000 0090 0000  3F800000 3F800000 3F800000 40000000";

// ---- Formatting -------------------------------------------------------------------------

TEST_F(StampTest, FileNamesAreFormattedByTheOptions)
{
    enum Option { kSwap = 1, kHideNumber = 2, kHideExtension = 4, kReturns = 8 };
    struct Case {
        const char* name;
        int options;
        const char* result;
    };
    const Case cases[] = {
        { "Lind, Eva_00012.jpg", kSwap, "Eva Lind" },
        { "IMG_0012.jpg", kHideNumber, "IMG_0012.jpg" },
        { "IMG_0012.jpg", kHideNumber | kHideExtension, "IMG" },
        { "Party_abc", kHideNumber, "Party_abc" },
        { ".jpg", kHideExtension, "" },
        { "Card.", kHideExtension, "Card." },
        { "A_1", kHideNumber, "A" },           // shorter than five characters: the whole name
        { "_1", kHideNumber, "_1" },           // "_" first: no image number
        { "Eva Lind", kReturns, "Eva\rLind" },
        { "Lind,Eva", kSwap, "Eva Lind" },
        { "Lind", kSwap, "Lind" },
    };
    for (const Case& c : cases) {
        auto stamp = Stamp(kFileNameStamp);
        stamp->fSwapNames = (c.options & kSwap) ? 1 : 0;
        stamp->fHideImageNumber = (c.options & kHideNumber) != 0;
        stamp->fHideExtension = (c.options & kHideExtension) != 0;
        stamp->fSpacesToReturns = (c.options & kReturns) ? 1 : 0;
        EXPECT_EQ(Str(stamp->GetFileNameStampString(CStr255_AC(c.name))), c.result) << c.name;
        if (c.options & kSwap) {
            // The swap turns both hide options on, for good.
            EXPECT_TRUE(stamp->fHideExtension && stamp->fHideImageNumber) << c.name;
            CStampDesc desc;
            stamp->Get(&desc);
            EXPECT_EQ(desc.hideExtension, 1);
            EXPECT_EQ(desc.hideImageNumber, 1);
        }
    }
}

TEST_F(StampTest, SeparatorsGoInEveryFourCharacters)
{
    struct Case {
        short separator;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        { 2, "ABCDEFGHIJ", "ABCD-EFGH-IJ" }, { 2, "ABCDEFGHI", "ABCD-EFGHI" }, { 2, "ABC", "ABC-" },
        { 2, "", "-" },                      { 2, "ABCDEFGH", "ABCD-EFGH" },   { 4, "ABCDEFGH", "ABCD EFGH" },
        { 3, "ABCDEFGH", "ABCD,EFGH" },      { 1, "ABCDEFGH", "ABCDEFGH" },    { 0, "", "" },
    };
    for (const Case& c : cases) {
        // The group code, and a file name, take the same separators.
        handler.SetGroupCode(CStr255_AC(c.text));
        auto group = Stamp(kGroupCodeStamp);
        group->fSeparator = c.separator;
        EXPECT_EQ(Str(group->GetStringToDraw4Printing()), c.result) << c.separator << " " << c.text;
        auto name = Stamp(kFileNameStamp);
        name->fSeparator = c.separator;
        EXPECT_EQ(Str(name->GetFileNameStampString(CStr255_AC(c.text))), c.result) << c.separator << " " << c.text;
    }
}

TEST_F(StampTest, FolderAndFileNamePartsSplitAtUnderscores)
{
    auto folderStamp = Stamp(kFolderNameStamp);
    auto fileStamp = Stamp(kCustomFileNameStamp);
    UseImage("IMG_0012_B.jpg", folder + "/School_Class5_2024");
    const char* const schoolParts[] = { "School_Class5_2024", "School", "Class5", "2024" };
    const char* const fileParts[] = { "IMG_0012_B", "IMG", "0012", "B" };
    for (short part = 1; part <= 4; ++part) {
        folderStamp->fFolderNamePart = part;
        fileStamp->fFileNamePart = part;
        EXPECT_EQ(Str(folderStamp->GetStringToDraw4Printing()), schoolParts[part - 1]) << part;
        EXPECT_EQ(Str(fileStamp->GetStringToDraw4Printing()), fileParts[part - 1]) << part;
    }
    UseImage("Portrait.jpg", folder + "/School");
    const char* const single[] = { "School", "School", "", "" };
    const char* const singleFile[] = { "Portrait", "Portrait", "", "" };
    for (short part = 1; part <= 4; ++part) {
        folderStamp->fFolderNamePart = part;
        fileStamp->fFileNamePart = part;
        EXPECT_EQ(Str(folderStamp->GetStringToDraw4Printing()), single[part - 1]) << part;
        EXPECT_EQ(Str(fileStamp->GetStringToDraw4Printing()), singleFile[part - 1]) << part;
    }
}

// ---- Dates and the handler's values -------------------------------------------------------------

TEST_F(StampTest, DateAndTimeFollowTheClockOrTheStartedSitting)
{
    TVorl2000Application application;
    auto date = Stamp(kDateStamp);
    auto time = Stamp(kTimeStamp);
    struct Case {
        int hour, minute, second;
        const char* time;
    };
    for (const Case& c : { Case { 13, 5, 9, "1;05;09 PM" }, Case { 0, 30, 0, "0;30;00 AM" },
                           Case { 12, 0, 0, "12;00;00 PM" } }) {
        vorltest::FixedClock at(2025, 3, 7, c.hour, c.minute, c.second);
        EXPECT_EQ(Str(date->GetStringToDraw4Printing()), "03-07-2025");
        EXPECT_EQ(Str(time->GetStringToDraw4Printing()), c.time);
        EXPECT_EQ(Str(time->GetStringToDrawForPreview()), c.time);
    }

    // While a sitting runs, the date its folder was named with.
    vorltest::FixedClock later(2025, 3, 9, 8, 0, 0);
    application.fDateString = CStr31_AC("03-01-2025");
    handler.SetStartSitting(true);
    EXPECT_EQ(Str(date->GetStringToDraw4Printing()), "03-01-2025");
    EXPECT_EQ(Str(time->GetStringToDraw4Printing()), "8;00;00 AM"); // none held: the clock's
    handler.SetStartSitting(false);
    EXPECT_EQ(Str(date->GetStringToDraw4Printing()), "03-09-2025");
}

TEST_F(StampTest, HandlerValuesPrintAndPreviewsShowStandIns)
{
    UseImage("IMG_0001.jpg");
    handler.SetPackageName(CStr255_AC("Gold"));
    handler.SetPackageQuantity(3);
    handler.SetTotalNumberOfSheets(12);
    handler.SetGroupCode(CStr255_AC("G42"));
    tPrintPackage package {};
    package.packageName[0] = 4;
    std::memcpy(package.packageName + 1, "Gold", 4);
    package.numOfItems = 3;
    package.items[0].quantity = 1;
    package.items[1].quantity = 2;
    package.items[2].quantity = 4;
    ASSERT_TRUE(writePackage(&package, 2, true));
    handler.SetPackageNoToPrint(2);

    struct Case {
        short type;
        const char* printed;
        const char* shown;
        const char* dictionaryType;
    };
    const Case cases[] = {
        { kFolderNameStamp, "sitting", "Test Folder Name", "foldername" },
        { kPackageNameStamp, "Gold", "Package Name", "packagename" },
        { kPackageQuantityStamp, "3", "Package Quantity", "packageqty" },
        { kPackageItemsStamp, "7", "Package - Total Items", "packagenooftotal" },
        { kTotalSheetsStamp, "12", "Total Number of Sheets", "totalsheets" },
        { kCustomFileNameStamp, "IMG_0001", "Test Image File Name 0001", "customfilename" },
        { kGroupCodeStamp, "G42", "Group Code", "groupcode" },
        { kFileNameStamp, "IMG_0001.jpg", "IMG_0001.jpg", "filename" },
        { 11, "", "", "UnknownStamp" },
    };
    for (const Case& c : cases) {
        auto stamp = Stamp(c.type);
        EXPECT_EQ(Str(stamp->GetStringToDraw4Printing()), c.printed) << c.type;
        EXPECT_EQ(Str(stamp->GetStringToDrawForPreview()), c.shown) << c.type;
        EXPECT_EQ(Str(stamp->GetStampType()), c.dictionaryType) << c.type;
    }
}

TEST_F(StampTest, SpacesBecomeReturnsInPrintNotInTheFileNamePreview)
{
    UseImage("Eva Lind.jpg");
    auto stamp = Stamp(kFileNameStamp);
    stamp->fSpacesToReturns = 1;
    EXPECT_EQ(Str(stamp->GetStringToDraw4Printing()), "Eva\rLind.jpg");
    EXPECT_EQ(Str(stamp->GetStringToDrawForPreview()), "Eva Lind.jpg");

    // Two lines on the page: taller ink than one.
    const auto inkHeight = [](TStampObject& s) {
        Page page(1300, 700);
        s.Draw4Printing(page.world, 300, nullptr);
        const std::vector<unsigned char> grey = page.Grey();
        int top = -1, bottom = -1;
        for (std::size_t i = 0; i < grey.size(); ++i)
            if (grey[i] < 128) {
                const int v = int(i) / page.Width();
                top = top < 0 ? v : top;
                bottom = v;
            }
        return bottom - top;
    };
    auto oneLine = Stamp(kFileNameStamp);
    EXPECT_GT(inkHeight(*stamp), inkHeight(*oneLine) * 3 / 2);
}

// ---- Drop view printing and codes ---------------------------------------------------------------

TEST_F(StampTest, DropViewPrintingTakesTheStampsOwnFileName)
{
    UseImage("IMG_0002.JPG");
    const auto page = [](TStampObject& stamp, const char* fileName) {
        stamp.SetFileName(CStr255_AC(fileName));
        auto printed = std::make_unique<Page>(900, 450);
        EXPECT_TRUE(stamp.Draw4DragAndDropPrinting(printed->world, 300));
        return printed;
    };
    auto stamp = Stamp(kFileNameStamp);
    stamp->fHideExtension = true;
    EXPECT_TRUE(page(*stamp, "No File")->Blank());
    const auto current = page(*stamp, "")->Grey();
    auto plain = Stamp(kFileNameStamp);
    EXPECT_EQ(current, page(*plain, "IMG_0002")->Grey()); // the current image's, formatted
    const auto own = page(*stamp, "IMG_0003.JPG")->Grey();
    EXPECT_EQ(own, page(*plain, "IMG_0003")->Grey());
    EXPECT_NE(own, current);
}

TEST_F(StampTest, QRCodeOfTheStringKeepsTheGraphicsWorld)
{
    UseImage("IMG_0077.jpg");
    auto stamp = Stamp(kFileNameStamp);
    stamp->fCodeType = kQRCodeCode;
    stamp->fBounds = PointsRect(36, 36, 180, 180);
    stamp->SetConstants();
    Page page(900, 900);
    Page other(10, 10);
    SetGWorld(other.world, nullptr);
    ASSERT_TRUE(stamp->Draw4Printing(page.world, 300, nullptr));
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    EXPECT_EQ(port, other.world);

    using namespace zbar;
    std::vector<unsigned char> grey = page.Grey();
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, 900, 900);
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    std::vector<std::string> found;
    if (zbar_scan_image(scanner, image) > 0)
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
            found.emplace_back(zbar_symbol_get_data(s));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    EXPECT_EQ(found, std::vector<std::string> { "IMG_0077.jpg" });
}

TEST_F(StampTest, PreviewsShowStandInsAndTurnedStampsPrintInTheirBox)
{
    // The preview draws the stand-in exactly as a static text of it.
    auto stamp = Stamp(kPackageNameStamp);
    std::unique_ptr<TTextObject> text(TTextObject::New(stamp->fBounds));
    text->SetConstants();
    text->fText = CStr255_AC("Package Name");
    Page preview(300, 200);
    Page textPreview(300, 200);
    stamp->Draw4Preview(preview.world);
    text->Draw4Preview(textPreview.world);
    EXPECT_FALSE(preview.Blank());
    EXPECT_EQ(preview.Grey(), textPreview.Grey());

    // Turned a quarter, the printed package name lies inside the box
    // (300, 300)-(1200, 600) at 300 dots per inch, taller than wide.
    UseImage("IMG_0001.jpg");
    handler.SetPackageName(CStr255_AC("Gold Package"));
    stamp->fRotation = 90;
    Page page(1300, 700);
    ASSERT_TRUE(stamp->Draw4Printing(page.world, 300, nullptr));
    const std::vector<unsigned char> grey = page.Grey();
    int left = 1300, right = 0, top = 700, bottom = 0;
    for (std::size_t i = 0; i < grey.size(); ++i)
        if (grey[i] < 128) {
            const int h = int(i) % page.Width();
            const int v = int(i) / page.Width();
            left = std::min(left, h);
            right = std::max(right, h);
            top = std::min(top, v);
            bottom = std::max(bottom, v);
        }
    ASSERT_LT(left, right);
    EXPECT_GE(left, 300);
    EXPECT_LE(right, 1200);
    EXPECT_GE(top, 300);
    EXPECT_LE(bottom, 600);
    EXPECT_GT(bottom - top, right - left);
}

// ---- Records and dictionaries -------------------------------------------------------------------

TEST_F(StampTest, RecordsReadAndWriteTheSameBytes)
{
    const RecordBytes stampRecord = vorltest::LayoutRecord(kStampObjectTag, 1101,
        Descriptor(700, { { 0, kHead }, { 416, "0000 0000 FFFF 0010 0003 0001 0000" },
                          // 180 degrees, type 9, hide both, date 2, swap, parts 3 and 3, returns,
                          // not for print to file, separator 4, extra 5, QR code
                          { 430, "00B4 0009 0001 0001 0002 0001 0003 0003 0001 0001 0004 0005 0001" } }));
    auto read = ReadBack(stampRecord);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetObjectType(), kStampObjectTag);
    auto* stamp = static_cast<TStampObject*>(read.get());
    EXPECT_EQ(stamp->fRotation, 180);
    EXPECT_EQ(stamp->fNumber, 9);
    EXPECT_TRUE(stamp->fHideExtension && stamp->fHideImageNumber);
    EXPECT_EQ(stamp->fDateFormat, 2);
    EXPECT_EQ(stamp->fFileNamePart, 3);
    EXPECT_EQ(stamp->fSeparator, 4);
    EXPECT_EQ(stamp->fExtra, 5);
    EXPECT_EQ(stamp->fCodeType, 1);
    EXPECT_EQ(stamp->fTextInfo.blue, 0xFFFF);
    EXPECT_EQ(ToHex(Written(*stamp)), ToHex(stampRecord));

    const RecordBytes fieldRecord = vorltest::LayoutRecord(kDatabaseObjectTag, 1101,
        Descriptor(692, { { 0, kHead }, { 160, "05 4A6F6E6573" }, { 416, "0000 0000 0000 000C 0003 0000 0000" },
                          { 430, "005A 0007 0001" } }));
    auto readField = ReadBack(fieldRecord);
    ASSERT_TRUE(readField);
    ASSERT_EQ(readField->GetObjectType(), kDatabaseObjectTag);
    auto* field = static_cast<TDatabaseObject*>(readField.get());
    EXPECT_EQ(field->fNumber, 7);
    EXPECT_EQ(field->fFieldNoPrintToFile, 1);
    EXPECT_EQ(field->fRotation, 90);
    EXPECT_EQ(ToHex(Written(*field)), ToHex(fieldRecord));

    // The record keeps no code type: a QR field reads back as plain text.
    field->fCodeType = kQRCodeCode;
    field->fExtra = 3;
    auto again = ReadBack(Written(*field));
    ASSERT_TRUE(again);
    EXPECT_EQ(static_cast<TDatabaseObject*>(again.get())->fCodeType, kPlainTextCode);
    EXPECT_EQ(static_cast<TDatabaseObject*>(again.get())->fExtra, 0);
}

TEST_F(StampTest, OldEditableTextWithTheDatabaseMarkIsADatabaseField)
{
    const RecordBytes old = vorltest::LayoutRecord(kEditTextObjectTag, 1101,
        Descriptor(692, { { 0, kHead }, { 160, "05 4A6F6E6573" }, { 416, "0000 0000 0000 000C 0003 0000 0000" },
                          { 430, "00B4 0004 0001" } }));
    auto read = ReadBack(old);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetObjectType(), kDatabaseObjectTag);
    auto* field = dynamic_cast<TDatabaseObject*>(read.get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->fNumber, 4);
    EXPECT_EQ(field->fRotation, 180);
    CStr255_AC shown;
    field->GetStringToDraw(shown, false);
    EXPECT_EQ(Str(shown), "Database Field 4");
}

TEST_F(StampTest, StreamFormKeepsTheStampsFields)
{
    auto stamp = Stamp(kFileNameStamp);
    stamp->SetFileName(CStr255_AC("IMG_0009.JPG"));
    stamp->fRotation = 270;
    stamp->fHideImageNumber = true;
    stamp->fDateFormat = 1;
    stamp->fSwapNames = 1;
    CBufferStream_AC stream;
    stamp->WriteTo(&stream);
    stream.SetPosition(0);
    TStampObject read;
    read.ReadFrom(&stream);
    EXPECT_EQ(read.fNumber, kFileNameStamp);
    EXPECT_EQ(Str(read.fFileName), "IMG_0009.JPG");
    EXPECT_EQ(read.fRotation, 270);
    EXPECT_FALSE(read.fHideExtension);
    EXPECT_TRUE(read.fHideImageNumber);
    EXPECT_EQ(read.fDateFormat, 1);
    EXPECT_EQ(read.fSwapNames, 1);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST_F(StampTest, DictionaryNamesTypeDateFormAndString)
{
    auto fresh = Stamp(kDateStamp);
    PlistValue d = fresh->CreateObjectDictionary(CRect_AC());
    EXPECT_EQ(d.value(QStringLiteral("useforprinttofile")).toString(), QStringLiteral("NO"));
    EXPECT_EQ(d.value(QStringLiteral("hideExtension")).toString(), QStringLiteral("No"));
    EXPECT_EQ(d.value(QStringLiteral("string")).toString(), QString()); // no images in the sitting
    const char* const dateTypes[] = { "shortDate", "longDate", "abbrevDate" };
    for (short format = 0; format <= 3; ++format) {
        fresh->fDateFormat = format;
        const PlistValue dated = fresh->CreateObjectDictionary(CRect_AC());
        EXPECT_EQ(dated.contains(QStringLiteral("datetype")), format <= 2) << format;
        if (format <= 2) {
            EXPECT_EQ(dated.value(QStringLiteral("datetype")).toString(), QString::fromLatin1(dateTypes[format]));
        }
    }

    UseImage("IMG_0012_B.jpg");
    auto part = Stamp(kCustomFileNameStamp);
    part->fFileNamePart = 3;
    part->fStampNoPrintToFile = 0;
    d = part->CreateObjectDictionary(CRect_AC());
    EXPECT_EQ(d.value(QStringLiteral("type")).toString(), QStringLiteral("customfilenamepartb"));
    EXPECT_EQ(d.value(QStringLiteral("string")).toString(), QStringLiteral("0012"));
    EXPECT_EQ(d.value(QStringLiteral("useforprinttofile")).toString(), QStringLiteral("YES"));
    EXPECT_FALSE(d.contains(QStringLiteral("datetype")));
}

// ---- Database fields ------------------------------------------------------------------------------

TEST_F(StampTest, DatabaseFieldPrintsTheCustomersField)
{
    std::unique_ptr<TDatabaseObject> field(TDatabaseObject::New(PointsRect(72, 72, 288, 144)));
    field->fNumber = 7;
    CStr255_AC shown;
    field->GetStringToDraw(shown, false);
    EXPECT_EQ(Str(shown), "Database Field 7");
    EXPECT_TRUE(field->GetStringToDrawForPreview().IsEmpty());
    field->fNumber = 2;

    // The customer's info file holds another first name.
    auto info = std::make_unique<tCustOrder>();
    std::memset(static_cast<void*>(info.get()), 0, sizeof(tCustOrder));
    info->databaseFields[1][0] = 4;
    std::memcpy(info->databaseFields[1] + 1, "Fifi", 4);
    FSSpec infoFile = Spec("12345.info");
    ASSERT_EQ(writeCustomerInfo(infoFile, info.get()), noErr);
    UseImage("12345_0001.jpg");

    // No database: the info file beside the image.
    EXPECT_EQ(Printed(*field), "Fifi");
    field->fNumber = 30; // read from a file: outside the twenty fields
    EXPECT_EQ(Printed(*field), "");
    field->fNumber = 2;

    // With the database, its record; a customer missing there prints nothing.
    Open(databasetest::Student("12345", "Eva", "Lind", "Adams"));
    EXPECT_EQ(Printed(*field), "Eva");
    EXPECT_TRUE(field->fText.IsEmpty());
    UseImage("1234_0001.jpg"); // ids match whole
    EXPECT_EQ(Printed(*field), "");
    window.reset();
    Open(databasetest::Student("777", "Al", "Ray", "Adams"));
    UseImage("12345_0002.jpg");
    EXPECT_EQ(Printed(*field), "");

    // The job carries the value as the object's text.
    window.reset();
    field->ResolveTextForJob();
    EXPECT_EQ(Str(field->fText), "Fifi");
}

TEST_F(StampTest, FieldNumberOutsideTheTwentyIsKeptAndPrintsNothing)
{
    const RecordBytes record = vorltest::LayoutRecord(kDatabaseObjectTag, 1101,
        Descriptor(692, { { 0, kHead }, { 416, "0000 0000 0000 000C 0003 0000 0000" }, { 430, "0000 001E 0000" } }));
    auto read = ReadBack(record);
    ASSERT_TRUE(read);
    auto* field = static_cast<TDatabaseObject*>(read.get());
    auto info = std::make_unique<tCustOrder>();
    std::memset(static_cast<void*>(info.get()), 0xFF, sizeof(tCustOrder));
    FSSpec infoFile = Spec("55.info");
    ASSERT_EQ(writeCustomerInfo(infoFile, info.get()), noErr);
    UseImage("55_0001.jpg");
    EXPECT_EQ(Printed(*field), "");
    Open(databasetest::Student("55", "Eva", "Lind", "Adams"));
    EXPECT_EQ(Printed(*field), "");
    EXPECT_EQ(ToHex(Written(*field)), ToHex(record));
}

// ---- Unlinked file-name stamps --------------------------------------------------------------------

TEST_F(StampTest, FileNameStampsNeedAnImageBeforeThem)
{
    struct Case {
        std::vector<OSType> objects; // kStampObjectTag: a stamp of the type below
        short stampType;
        bool unrelated;
    };
    const Case cases[] = {
        { { kStampObjectTag, kImageObjectTag }, kFileNameStamp, true },
        { { kImageObjectTag, kStampObjectTag }, kFileNameStamp, false },
        { { kStampObjectTag }, kDateStamp, false },
        { {}, kFileNameStamp, false },
    };
    for (const Case& c : cases) {
        CList_AC list;
        std::vector<std::unique_ptr<TLayoutObject>> owned;
        for (OSType tag : c.objects) {
            if (tag == kImageObjectTag) {
                owned.emplace_back(TImageObject::New(PointsRect(0, 0, 72, 72)));
            } else {
                owned.push_back(Stamp(c.stampType));
            }
            list.InsertLast(owned.back().get());
        }
        EXPECT_EQ(FindUnrelatedStampObject(&list), c.unrelated) << c.objects.size() << " " << c.stampType;
    }

    // Saving such a template warns once and saves.
    TLayoutView view;
    const FSSpec file = Spec("Names");
    view.SetLayoutInfo(false, file, kTemplateLayoutType, 300);
    view.AddObject(Stamp(kFileNameStamp).release());
    view.AddObject(TImageObject::New(PointsRect(0, 0, 72, 72)));
    view.SetChanged(true);
    EXPECT_EQ(view.SaveChanges(false, false), kLayoutSaved);
    const auto shown = filetest::Messages(alerts);
    EXPECT_EQ(std::count(shown.begin(), shown.end(),
                         std::string("WARNING: Unlinked File Name Stamp Object(s) Found On This Template!")),
              1);
    EXPECT_TRUE(std::filesystem::exists(PathOf("Names")));
}

} // namespace
