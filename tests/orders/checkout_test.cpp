// The checkout window: order lines from package prints, totals, removals,
// price levels, package checks, the canvas-by-canvas print and the big window.

#include "orders/SessionPrint.h"

#include "app/ViewClassRegistration.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/PackageEntries.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imaging/Offscreen.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"

#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// SetUp sets up the first three canvases of this printer type and every stored package item prints
// on one of them. Canvas numbers in the items count from 1 while the canvas table is indexed from
// 0, so canvas 3 is table[2].
constexpr short kType = 9;
// These are the numbers the packages are stored under and the numbers AddItem takes. The prices
// and PLU codes that the tests expect belong to them in SetUp.
constexpr short kPortrait = 1, kWallets = 2, kEmail = 3, kVideo = 4, kMarked = 5, kPortraitToo = 6;

// Builds a package record from nothing and writes it under the given number. The name and PLU code
// go in as Pascal strings, a length byte followed by the characters, so both have to fit their
// fields: nothing here shortens them.
void StorePackage(short number, const std::string& name, float price, const std::string& plu,
                  std::vector<tPrintPackageItem> items)
{
    tPrintPackage package {};
    package.packageName[0] = UInt8(name.size());
    std::memcpy(package.packageName + 1, name.data(), name.size());
    package.numOfItems = short(items.size());
    std::copy(items.begin(), items.end(), package.items);
    package.price = price;
    package.pluCode[0] = UInt8(plu.size());
    std::memcpy(package.pluCode + 1, plu.data(), plu.size());
    // A fatal assertion leaves just this helper, not the test that called it, and it compiles
    // because the helper returns void.
    ASSERT_TRUE(writePackage(&package, number, true));
}

// The array reference makes the compiler demand a literal of exactly four characters plus its
// terminator, so shorter ids are padded with blanks, as in "up  ". When no titled control has the
// id, the text is returned as it was constructed and no failure is reported.
std::string Text(TWindow* window, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* titled = dynamic_cast<TTitledControl*>(window->FindSubView(MakeOSType(id))))
        titled->GetText(text);
    return std::string(text.Bytes());
}

// SetUp and TearDown both remove this file, so a test starts without a dictionary and sees the
// built-in defaults until it calls WritePos.
std::string PosPath()
{
    return GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/POS Helper Files/POSHelper.plist";
}

// The fixture does not remove this file; a test that calls WriteHelper has to delete it itself, or
// later tests would read its browser setting.
std::string HelperPath()
{
    return GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/VORL Helper Files/VORLHelper.plist";
}

void WriteHelper(int browser)
{
    fs::create_directories(fs::path(HelperPath()).parent_path());
    PlistValue helper = PlistValue::Dictionary();
    helper.insert("browserToUse", PlistValue::Integer(browser));
    ASSERT_TRUE(helper.WriteFile(HelperPath()));
}

void WritePos(const PlistValue& dictionary)
{
    fs::create_directories(fs::path(PosPath()).parent_path());
    ASSERT_TRUE(dictionary.WriteFile(PosPath()));
}

// The sitting's images, each with a small coloured thumbnail.
class ThumbnailHandler : public imagelisttest::NamedImagesHandler {
public:
    // Makes a new 40 by 30 world on each call and fills it with one colour. The red part steps by
    // 0x3000 and wraps at 16 bits: the fifth call gives 0xF000, the sixth 0x2000. Green and blue
    // stay below full, so no thumbnail is ever white, which the surface test relies on.
    GWorldPtr GetThumbnailImage() override
    {
        Rect r { 0, 0, 30, 40 };
        GWorldPtr world = myNewGWorld(&r);
        // The caller's port and device are put back before returning; otherwise whatever it draws
        // next would land in the thumbnail.
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        GetGWorld(&savedPort, &savedDevice);
        SetGWorld(world, nullptr);
        const RGBColor colour { UInt16(0x3000 * ++fCount), 0x6000, 0xC000 };
        RGBForeColor(&colour);
        PaintRect(&r);
        SetGWorld(savedPort, savedDevice);
        return world;
    }

private:
    int fCount { 0 };
};

// Gives each test a sitting of ten images, three configured canvases, six packages and an open
// order without lines. The canvas table, the session flag and the discount are global, so SetUp
// puts them in a known state and TearDown undoes it. Tests reach the order lines through
// gSessionPrintRecords, counted from 0, while grid rows count from 1.
class Checkout : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        fs::remove(PosPath());
        sitting = vorltest::TestRoot() + "/CheckoutSitting";
        fs::create_directories(sitting);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
        // The order matters: with clip.jpg first, image number n is IMG_000n.jpg for 2 to 9, and
        // the video check finds the clip as image 1.
        AddImages({ "clip.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg", "IMG_0005.jpg", "IMG_0006.jpg",
                    "IMG_0007.jpg", "IMG_0008.jpg", "IMG_0009.jpg", "IMG_0010.jpg" });
        // The table belongs to the whole process, so each canvas is copied before it is
        // initialised and the copies go back in TearDown.
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(kType);
        for (short n = 0; n < 3; ++n) {
            fSavedCanvases[n] = table[n];
            initializeCanvasStruct(&table[n]);
            table[n].useCanvas = 1;
            table[n].templateInfo.templateMode1 = 1;
        }
        // Canvas 2 is the one that takes marked images, at least three of them. The Collage
        // package prints on it, so adding that package depends on the marks; the other packages
        // stay clear of it.
        table[1].templateInfo.templateMode1 = 2;
        table[1].templateInfo.minNumOfMarkedRequired = 3;
        StorePackage(kPortrait, "Portrait", 10, "111", { { kType, 1, 1, {} } });
        StorePackage(kWallets, "Wallets", 5, "222", { { kType, 3, 2, {} } });
        // The leading blanks, mixed case and line end are deliberate: the e-mail test expects this
        // name to be recognised as the default one all the same. The package has no items.
        StorePackage(kEmail, "  addon - PHOTO email\n", 0, "333", {});
        StorePackage(kVideo, "Movie Pack", 20, "444", { { kType, 1, 1, {} } });
        StorePackage(kMarked, "Collage", 15, "555", { { kType, 2, 1, {} } });
        StorePackage(kPortraitToo, "Portrait Plus", 12, "666", { { kType, 1, 2, {} }, { kType, 3, 1, {} } });
        gSessionPrinting = false;
        setBravoluxVariables(false, 0);
        // Creating the window also registers it in gSessionPrintWindow, which the last assertion
        // confirms. The packages and the current image handler are in place before it is built.
        window.reset(dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
        ASSERT_TRUE(window);
        ASSERT_EQ(gSessionPrintWindow, window.get());
    }
    void TearDown() override
    {
        // The window goes first, while the image handler it works with is still the current one;
        // the handler scope is released last.
        window.reset();
        setSessionPrintCollector(nullptr);
        gSessionPrinting = false;
        setBravoluxVariables(false, 0);
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(kType);
        for (short n = 0; n < 3; ++n)
            table[n] = fSavedCanvases[n];
        fs::remove(PosPath());
        fScope.reset();
    }
    // Each file holds just the JPEG start and end markers, so it exists on disk but carries no
    // picture; the thumbnails come from the handler instead. Images are appended, so their numbers
    // continue from the current count.
    void AddImages(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            vorltest::WriteFileBytes(sitting + "/" + name, { 0xFF, 0xD8, 0xFF, 0xD9 });
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
            handler.AddFileToList(file);
        }
    }
    // Numbers count from 1. Marks add up over several calls: marking 2 and 5 and later 9 leaves
    // three images marked.
    void Mark(std::vector<short> numbers)
    {
        for (short n : numbers)
            handler.GetFileList()->GetImage(n)->MarkImage(true);
    }
    TSessionPrintGridView* Grid() { return window->GetGrid(); }
    // The operator's click on a control of the checkout window.
    void Press(const char (&id)[5])
    {
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType(id)), &why)) << id << ": " << why;
    }
    // The operator's click on a line's picture name.
    void ClickLine(short row)
    {
        // Takes the middle of the cell in column 3 as the click point. The row has to be scrolled
        // into view for a real click to reach it.
        const CLongRect_AC cell = Grid()->GetCellRect({ row, 3 });
        std::string why;
        ASSERT_TRUE(vorltest::ClickView(Grid(), CLongPoint_AC((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), &why)) << why;
    }
    // Row and column both count from 1. Column 2 is the line number, 3 the picture name, 4 the
    // quantity, 5 the package name and 6 the price.
    std::string Cell(short row, short column) { return std::string(Grid()->GetCellText({ row, column }).Bytes()); }

    ThumbnailHandler handler;
    std::string sitting;
    std::unique_ptr<TSessionPrintWindow> window;
    vorltest::RecordingAlertPresenter alerts;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    tNewCanvasSizesVersion14 fSavedCanvases[3];
};

TEST_F(Checkout, PackagePrintsBecomeLinesWhileSessionPrintingIsOn)
{
    // With the collector installed and session printing on, Print hands the package over as an
    // order line instead of printing it. TearDown removes the collector again.
    setSessionPrintCollector(&SessionPrintTakePackage);
    window->Open();
    Press("nwod");
    window->Show(false, false); // the first line shows the window again
    EXPECT_TRUE(gSessionPrinting);
    // The button names what the next press will do, so it reads "Disable Session" while session
    // printing is on.
    EXPECT_EQ(Text(window.get(), "nwod"), "Disable Session");

    for (short image : { 2, 3, 4 }) {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Package, true, false);
        request.SetPackageNumberToPrint(kPortrait);
        request.SetImageNumberToPrint(image);
        EXPECT_EQ(request.Print(), 0);
    }
    ASSERT_EQ(window->GetItemCount(), 3);
    EXPECT_EQ(Grid()->GetNumberOfRows(), 3);
    EXPECT_TRUE(window->IsShown());
    // Record 2 is grid row 3. Its image number is 4, but column 2 below shows "3" because it
    // counts the lines, not the images.
    EXPECT_EQ(gSessionPrintRecords[2].imageNumber, 4);
    EXPECT_EQ(std::string(gSessionPrintRecords[2].upcName.Bytes()), "111");
    EXPECT_EQ(std::string(gSessionPrintRecords[2].displayName.Bytes()), "Portrait");
    EXPECT_EQ(std::string(gSessionPrintRecords[2].unitPriceText.Bytes()), "10.00");
    EXPECT_EQ(Cell(3, 2), "3");
    EXPECT_EQ(Cell(3, 3), "IMG_0004.jpg");
    EXPECT_EQ(Cell(3, 4), "1");
    EXPECT_EQ(Cell(3, 5), "Portrait");
    EXPECT_EQ(Cell(3, 6), "10.00");
    EXPECT_EQ(Text(window.get(), "totl"), "30.00");

    Press("nwod");
    EXPECT_FALSE(gSessionPrinting);
    EXPECT_EQ(Text(window.get(), "nwod"), "Enable Session");
    // Session printing off, a package print is printed for real and
    // makes no line: checkout_delivery_test.cpp reads its job back.
    // With the checkout window closed, a package print opens it again.
    gSessionPrinting = true;
    window.reset();
    TGeneralPrintHandler again;
    again.PrintWhat(cPrint_Package, true, false);
    again.SetPackageNumberToPrint(kWallets);
    again.SetImageNumberToPrint(5);
    EXPECT_EQ(again.Print(), 0);
    // The print created this window itself. Taking the pointer into the fixture makes TearDown
    // destroy it like the one from SetUp.
    window.reset(gSessionPrintWindow);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetItemCount(), 1);
    EXPECT_EQ(gSessionPrintRecords[0].imageNumber, 5);
}

TEST_F(Checkout, TheThirtyFirstLineIsRefused)
{
    // Goes through images 1 to 10 three times. Wallets needs no marked images, so the number of
    // lines is the one limit that can stop it.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(window->AddItem(1 + i % 10, kWallets));
    EXPECT_FALSE(window->AddItem(2, kPortrait));
    EXPECT_EQ(window->GetItemCount(), 30);
    EXPECT_EQ(Grid()->GetNumberOfRows(), 30);
    ASSERT_FALSE(alerts.Messages().empty());
    EXPECT_EQ(alerts.Messages().back(), "The print list is full: no more items can be added.");
    // Thirty Wallets at 5.00 make 150.00; had the refused Portrait been counted, it would read
    // 160.00. AddItem keeps the totals current, so no call to ComputeTotalPrice is needed here.
    EXPECT_EQ(Text(window.get(), "pric"), "150.00");
}

TEST_F(Checkout, TotalsRemovalsAndAnEmptyOrder)
{
    window->Open();
    window->ComputeTotalPrice();
    // With no lines the price field is blank, while the discount and the total show zero.
    EXPECT_EQ(Text(window.get(), "pric"), "");
    EXPECT_EQ(Text(window.get(), "dsct"), "0.00");
    EXPECT_EQ(Text(window.get(), "totl"), "0.00");

    ASSERT_TRUE(window->AddItem(2, kPortrait));
    ASSERT_TRUE(window->AddItem(3, kWallets));
    // Writing the record directly leaves the window's texts as they were, so ComputeTotalPrice has
    // to follow. Two Portraits and one Wallets give 20 + 5 = 25.00, and the discount of 30 takes
    // the total to -5.00: it is not held at zero.
    gSessionPrintRecords[0].quantity = 2;
    setBravoluxVariables(true, 30);
    window->ComputeTotalPrice();
    EXPECT_EQ(Text(window.get(), "pric"), "25.00");
    EXPECT_EQ(Text(window.get(), "dsct"), "30.00");
    EXPECT_EQ(Text(window.get(), "totl"), "-5.00");
    setBravoluxVariables(false, 0);

    ASSERT_TRUE(window->AddItem(4, kPortraitToo));
    // Row 2 selected and removed: line 3 moves up, the totals are lines 1 and 3.
    ClickLine(2);
    Press("rmve");
    EXPECT_EQ(window->GetItemCount(), 2);
    EXPECT_EQ(gSessionPrintRecords[1].packageNumber, kPortraitToo);
    EXPECT_EQ(gSessionPrintRecords[1].imageNumber, 4);
    EXPECT_EQ(Text(window.get(), "pric"), "32.00");
    EXPECT_TRUE(window->FindSubView(MakeOSType("strt"))->IsEnabled());

    Press("rmal");
    EXPECT_EQ(window->GetItemCount(), 0);
    EXPECT_EQ(Grid()->GetNumberOfRows(), 0);
    EXPECT_EQ(Text(window.get(), "totl"), "0.00");
    EXPECT_FALSE(window->FindSubView(MakeOSType("strt"))->IsEnabled());
    EXPECT_FALSE(window->FindSubView(MakeOSType("aj2s"))->IsEnabled());
}

TEST_F(Checkout, PriceLevels)
{
    struct Case {
        std::vector<std::pair<int, double>> levels;
        std::vector<std::pair<short, short>> lines; // package, quantity
        std::string message;                       // empty: none shown
        short answer;
        bool goBack;
    };
    // Case 1 orders 5 x 10 + 5 x 5 = 75, above level 2 at 50 but not level 1 at 100, so the second
    // text appears. Case 2 orders exactly 100, which does not pass a level of 100, so nothing is
    // shown. The last two order 20 against a level of 10 and differ just in the operator's answer.
    const std::vector<Case> cases {
        { { { 1, 100 }, { 2, 50 } }, { { kPortrait, 5 }, { kWallets, 5 } }, "level 2 for 3 images", 1, true },
        { { { 1, 100 } }, { { kPortrait, 10 } }, "", 1, false },
        { { { 1, 10 } }, { { kPortrait, 2 } }, "3 images, 3!", 2, false },
        { { { 1, 10 } }, { { kPortrait, 2 } }, "3 images, 3!", 1, true },
    };
    Mark({ 2, 5, 9 });
    for (const Case& c : cases) {
        // A fresh dictionary for each case keeps a level 2 from the first case out of the later
        // ones.
        PlistValue pos = PlistValue::Dictionary();
        for (auto [n, value] : c.levels)
            pos.insert(QStringLiteral("priceLevel%1").arg(n), PlistValue::Real(value));
        pos.insert("string1ToDisplay", PlistValue("[markeditemscount] images, [markeditemscount]!"));
        pos.insert("string2ToDisplay", PlistValue("level 2 for [markeditemscount] images"));
        WritePos(pos);
        window->RemoveAllItemFromQueue();
        for (auto [package, quantity] : c.lines) {
            ASSERT_TRUE(window->AddItem(1, package));
            gSessionPrintRecords[window->GetItemCount() - 1].quantity = quantity;
        }
        const std::size_t before = alerts.Alerts().size();
        // An answer is queued just when an alert is expected; one left over would be taken by the
        // alert of the next case.
        if (!c.message.empty())
            alerts.QueueAnswer(c.answer);
        // True sends the operator back to the order, which is answer 1; answer 2 lets the order go
        // on. Without an alert the result is false.
        EXPECT_EQ(window->CheckForPriceLevel(), c.goBack) << c.message;
        if (c.message.empty()) {
            EXPECT_EQ(alerts.Alerts().size(), before);
        } else {
            ASSERT_EQ(alerts.Alerts().size(), before + 1);
            EXPECT_EQ(alerts.Alerts().back().alertID, 1404);
            // The count of marked images replaces every placeholder in the text, so string 1 with
            // three marks reads "3 images, 3!".
            EXPECT_EQ(alerts.Alerts().back().params[0], c.message);
        }
    }
}

TEST_F(Checkout, EmailLineIsFoundByNameOrListedCode)
{
    ASSERT_TRUE(window->AddItem(2, kPortrait));
    // The result is the index of the line counted from 0, or -1 when no line is an e-mail package.
    EXPECT_EQ(window->CheckForEmailPackage(), -1);
    ASSERT_TRUE(window->AddItem(3, kEmail));
    EXPECT_EQ(window->CheckForEmailPackage(), 1); // no dictionary: the default name

    PlistValue pos = PlistValue::Dictionary();
    pos.insert("emailPackage", PlistValue("Send It"));
    PlistValue list = PlistValue::Array();
    list.append(PlistValue("111"));
    pos.insert("emailPackages", list);
    WritePos(pos);
    WriteHelper(1);
    EXPECT_EQ(window->CheckForEmailPackage(), 0); // Portrait's PLU is listed
    WriteHelper(0);
    EXPECT_EQ(window->CheckForEmailPackage(), -1); // no browser: no e-mail line
    fs::remove(HelperPath());
}

TEST_F(Checkout, PackageChecksBeforeALineIsAdded)
{
    // A video package while image 1 is clip.jpg and no clip.mp4.jpg exists.
    PlistValue pos = PlistValue::Dictionary();
    PlistValue videos = PlistValue::Array();
    // Stored as "Movie Pack" and listed here as "MOVIE pack": the names have to match without
    // regard to case.
    videos.append(PlistValue("MOVIE pack"));
    pos.insert("videoPackages", videos);
    WritePos(pos);
    EXPECT_FALSE(window->AddItem(1, kVideo));
    ASSERT_FALSE(alerts.Messages().empty());
    EXPECT_EQ(alerts.Messages().back(), "No Movie file has been saved\u2026");
    EXPECT_TRUE(window->DoesPackageHaveVideo(kVideo));
    vorltest::WriteFileBytes(sitting + "/clip.mp4.jpg", { 1 });
    EXPECT_TRUE(window->AddItem(1, kVideo));

    // Three marked images needed, two marked: refused with alert 1002 "3".
    Mark({ 2, 5 });
    EXPECT_FALSE(window->AddItem(1, kMarked));
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().alertID, 1002);
    EXPECT_EQ(alerts.Alerts().back().params[0], "3");
    Mark({ 9 });
    ASSERT_TRUE(window->AddItem(1, kMarked));
    const SInt16* marked = gSessionPrintRecords[1].markedImages;
    // The first entry is the number of marked images, followed by their image numbers, and the
    // entry after the last one is 0.
    EXPECT_EQ(std::vector<int>(marked, marked + 5), (std::vector<int> { 3, 2, 5, 9, 0 }));
    // A package without marked-image items leaves the line's marks empty.
    ASSERT_TRUE(window->AddItem(1, kPortrait));
    EXPECT_EQ(gSessionPrintRecords[2].markedImages[0], 0);
    EXPECT_TRUE(window->DoesPackageHaveMarkedOrAllImageItems(kMarked));
    EXPECT_FALSE(window->DoesPackageHaveMarkedOrAllImageItems(kPortrait));
    EXPECT_FALSE(window->DoesPackageHaveCD(0));

    // Fifty marked images do not fit a line.
    std::vector<std::string> more;
    // Ten images are in the sitting already, so 11 to 50 bring it to fifty, one more than a line
    // can take.
    for (int i = 11; i <= 50; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
        more.emplace_back(name);
    }
    AddImages(more);
    for (short n = 1; n <= 50; ++n)
        handler.GetFileList()->GetImage(n)->MarkImage(true);
    EXPECT_FALSE(window->AddItem(1, kMarked));
    EXPECT_EQ(alerts.Messages().back(), "At most 49 marked images can be ordered in one line.");
    // The lines are the video, the Collage and the Portrait; neither refused Collage left anything
    // behind.
    EXPECT_EQ(window->GetItemCount(), 3);
}

TEST(CheckoutNames, GroupBaseNamesAndImageNumbers)
{
    // The base name ends at the underscore, or at the dot when there is no underscore; a name with
    // neither is kept whole. A leading underscore leaves an empty name, as does empty input.
    const std::pair<const char*, const char*> cases[] {
        { "1234_0001.jpg", "1234" }, { "IMG0001.jpg", "IMG0001" }, { "abc", "abc" }, { "_x.jpg", "" }, { "", "" },
    };
    for (auto [name, base] : cases)
        EXPECT_EQ(std::string(getRandomFileBaseNameForGroup(CStr255_AC(name)).Bytes()), base) << name;
}

TEST_F(Checkout, ImageNumberFromFileName)
{
    EXPECT_EQ(getImageNumberFromFileName(CStr255_AC("IMG_0003.jpg")), 3);
    // Finding a name also makes that image the current one. The two lookups after this one fail
    // because the case and the extension have to match exactly.
    EXPECT_EQ(handler.GetCurrentFile(), 3);
    EXPECT_EQ(getImageNumberFromFileName(CStr255_AC("IMG_0003.JPG")), -1);
    EXPECT_EQ(getImageNumberFromFileName(CStr255_AC("IMG_0003")), -1);
}

// A line shows the picture it was ordered with when pictures before it
// leave the strip or join it, and keeps its name once the picture left.
TEST_F(Checkout, ALineShowsItsOwnPictureWhilePicturesComeAndGo)
{
    ASSERT_TRUE(window->AddItem(3, kPortrait));
    // IMG_0003.jpg is now image 2, and number 3 belongs to IMG_0004.jpg. The line therefore has to
    // find its picture by the file it recorded, not by the number it was ordered with.
    handler.RemoveImageFromList(2);
    EXPECT_EQ(Cell(1, 3), "IMG_0003.jpg");
    AddImages({ "IMG_0001.jpg" });
    handler.RetileImages();
    EXPECT_EQ(Cell(1, 3), "IMG_0003.jpg");
    // The position is looked up afresh because the removal and the retiling may both have moved
    // the picture. After this the line has no image number, which reads as 0, but still shows its
    // name.
    handler.RemoveImageFromList(short(handler.GetFileList()->IndexOfFile(gSessionPrintRecords[0].imageFile)));
    EXPECT_EQ(Cell(1, 3), "IMG_0003.jpg");
    EXPECT_TRUE(LineImageHasLeft(gSessionPrintRecords[0]));
    EXPECT_EQ(LineImageNumber(gSessionPrintRecords[0]), 0);
}

// The canvas-by-canvas print nets the prints whose keys (picture, printer
// type, canvas) are equal without regard to case; what it prints is read
// back from the spooler folder by the order tests.
TEST(CheckoutPrintList, KeysAreComparedUpperCased)
{
    TPrintDataList list;
    auto* entry = new TPrintDataObject;
    entry->key = CStr255_AC("img_0002.jpg009001");
    list.Add(entry);
    // Positions count from 1 and 0 means not found. The key is the picture name, then the printer
    // type and the canvas in three digits each, so the second lookup differs just in its canvas, 3
    // instead of 1.
    EXPECT_EQ(list.GetEqualItemNo(CStr255_AC("IMG_0002.JPG009001")), 1);
    EXPECT_EQ(list.GetEqualItemNo(CStr255_AC("IMG_0002.JPG009003")), 0);
}

// Poses the quantity dialog of row `row` and types `value` into it.
// The operator types the value into the quantity dialog and presses OK. The
// dialog is answered as it is posed, never by a timer that a slow machine
// or an earlier test's events could outrun.
bool TypeQuantity(TSessionPrintGridView* grid, short row, long value)
{
    int posed = 0;
    // Dialogs other than the quantity dialog are cancelled and not counted. The responder holds a
    // reference to the local counter, so it has to be removed before this function returns.
    SetModalResponder([value, &posed](TWindow* dialog) -> IDType {
        if (dialog->GetIdentifier() != MakeOSType("qnty"))
            return MakeOSType("canc");
        ++posed;
        if (auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("numb"))))
            field->SetValue(value, false);
        return MakeOSType("ok  ");
    });
    const bool changed = grid->AskQuantity(row);
    SetModalResponder(nullptr);
    // Exactly one dialog: a refused value ends the question with false and does not pose it again.
    EXPECT_EQ(posed, 1);
    return changed;
}

TEST_F(Checkout, QuantityDialogTakesTheRangeOfAPrint)
{
    ASSERT_TRUE(window->AddItem(2, kPortrait));
    ASSERT_TRUE(window->AddItem(3, kWallets));
    EXPECT_TRUE(TypeQuantity(Grid(), 1, 3));
    window->ComputeTotalPrice();
    EXPECT_EQ(Cell(1, 4), "3");
    EXPECT_EQ(Text(window.get(), "pric"), "35.00");
    // 70000 is beyond what a short can hold, 0 is below the range and 201 is just above it. Each
    // has to leave the earlier quantity of 3 untouched.
    for (long refused : { 70000L, 0L, 201L }) {
        EXPECT_FALSE(TypeQuantity(Grid(), 1, refused)) << refused;
        EXPECT_EQ(gSessionPrintRecords[0].quantity, 3) << refused;
    }
}

TEST_F(Checkout, BigWindowKeepsTheLinesWhole)
{
    Mark({ 2, 5, 9 });
    ASSERT_TRUE(window->AddItem(2, kPortrait));
    ASSERT_TRUE(window->AddItem(1, kMarked));
    gSessionPrintRecords[0].quantity = 4;
    window->Open();
    Press("zoom");
    auto* big = dynamic_cast<TBigSessionWindow*>(FindWindowWithIdentifier(MakeOSType("bigs")));
    ASSERT_TRUE(big);
    EXPECT_EQ(gSessionPrintWindow, window.get());
    ASSERT_EQ(big->GetGrid()->GetNumberOfRows(), 2);
    EXPECT_EQ(big->GetGrid()->GetRowHeight(1), 64);
    EXPECT_EQ(big->GetGrid()->GetColumnWidth(3), 195);
    EXPECT_EQ(std::string(big->GetGrid()->GetCellText({ 1, 4 }).Bytes()), "4");
    // The Collage line took its marks when it was added. Unmarking image 9 while the big window is
    // open must not reach the line, so its list still counts three and ends with 9.
    handler.GetFileList()->GetImage(9)->MarkImage(false);
    big->Close();
    EXPECT_EQ(window->GetItemCount(), 2);
    EXPECT_EQ(Grid()->GetNumberOfRows(), 2);
    EXPECT_EQ(gSessionPrintRecords[0].quantity, 4);
    EXPECT_EQ(gSessionPrintRecords[1].markedImages[0], 3);
    EXPECT_EQ(gSessionPrintRecords[1].markedImages[3], 9);
    // 4 x 10 + 15 = 55.00. The quantity was written straight into the record and the test never
    // recomputes, so the windows have to do it themselves.
    EXPECT_EQ(Text(window.get(), "pric"), "55.00");
}

// The settings' OK places the E-Mail button again: in the column of buttons
// beside the order list, never over it, and only where the e-mail program
// is there and the settings do not hide it.
TEST_F(Checkout, EmailButtonPlacesAndHides)
{
    // No "Vorl-EmailEntry.app" beside the application: hidden.
    EXPECT_FALSE(window->FindSubView(MakeOSType("emai"))->IsShown());
    window->Open();
    // The whole preference record is copied because it is shared by the process; it is put back at
    // the end of the test.
    tBarcodeAppPrefs saved = *getMyBarcodeAppPrefs();
    TView* email = window->FindSubView(MakeOSType("emai"));
    const CLongRect_AC list = window->FindSubView(MakeOSType("scrl"))->GetFrame();
    const CLongRect_AC extent(0, 0, window->GetFrame().Width(), window->GetFrame().Height());
    for (bool companion : { false, true })
        for (bool hide : { false, true }) {
            SCOPED_TRACE(std::string(companion ? "with" : "without") + " the e-mail program, " + (hide ? "" : "not ")
                         + "hidden by the settings");
            if (companion)
                fs::create_directories(GetApplicationFolderPath() + "/Vorl-EmailEntry.app");
            getMyBarcodeAppPrefs()->hideEmailButton = hide;
            PlaceCheckoutEmailButton();
            // Of the four combinations just one shows the button: the program is there and the
            // settings do not hide it. Its frame has to stay clear of the list and inside the
            // window in all four, even while it is hidden.
            EXPECT_EQ(email->IsShown(), companion && !hide);
            const CLongRect_AC frame = email->GetFrame();
            EXPECT_FALSE(frame.Intersects(list)) << frame.left << ", " << frame.top;
            EXPECT_EQ(frame.Intersect(extent), frame) << frame.left << ", " << frame.top;
            fs::remove(GetApplicationFolderPath() + "/Vorl-EmailEntry.app");
        }
    fs::create_directories(GetApplicationFolderPath() + "/Vorl-EmailEntry.app");
    getMyBarcodeAppPrefs()->hideEmailButton = 0;
    // A newly built window has to apply the same rule by itself, without a call to
    // PlaceCheckoutEmailButton.
    std::unique_ptr<TWindow> other(NewTemplateWindow(kCheckoutWindowViewID, nullptr));
    EXPECT_TRUE(other->FindSubView(MakeOSType("emai"))->IsShown());
    // Passing a new window to reset would build it before the old one is destroyed, so the old one
    // is released first and the two never overlap.
    other.reset();
    getMyBarcodeAppPrefs()->hideEmailButton = 1;
    other.reset(NewTemplateWindow(kCheckoutWindowViewID, nullptr));
    EXPECT_FALSE(other->FindSubView(MakeOSType("emai"))->IsShown());
    other.reset();
    fs::remove(GetApplicationFolderPath() + "/Vorl-EmailEntry.app");
    *getMyBarcodeAppPrefs() = saved;
    // The extra windows use the same template and may have changed the registration, so it is
    // pointed back at the fixture's window.
    gSessionPrintWindow = window.get();
}

TEST_F(Checkout, SurfaceShowsTheLines)
{
    for (short n = 2; n <= 4; ++n) {
        handler.GetFileList()->GetImage(n)->GetOrientation(); // reads the thumbnail
        ASSERT_TRUE(handler.GetFileList()->GetImage(n)->GetOffscreen()) << n;
    }
    ASSERT_TRUE(window->AddItem(2, kPortrait));
    ASSERT_TRUE(window->AddItem(3, kWallets));
    ASSERT_TRUE(window->AddItem(4, kPortraitToo));
    window->Open();
    window->UpdateWindow();
    const QImage image = window->GetSurface()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The thumbnails are drawn in their cells (column 1, rows of 32 pixels).
    const CLongRect_AC scroller = window->FindSubView(MakeOSType("scrl"))->GetFrameInWindow();
    // Samples the middle of each row: 16, 48 and 80 pixels below the top of the list. An empty
    // cell would be white, which no thumbnail colour is.
    for (int row = 0; row < 3; ++row)
        EXPECT_NE(image.pixelColor(int(scroller.left + 20), int(scroller.top + 16 + 32 * row)), QColor(Qt::white)) << row;
    // The picture is saved just when the environment variable names a folder; an ordinary run
    // writes nothing.
    if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR")) {
        EXPECT_TRUE(image.save(QString::fromStdString(std::string(folder) + "/checkout.png")));
    }
}

} // namespace

TEST_F(Checkout, ScrollingAndTheConfirmationLayout)
{
    for (short n = 1; n <= 12; ++n)
        ASSERT_TRUE(window->AddItem(n % 10 + 1, kWallets));
    auto* scroller = dynamic_cast<TScroller*>(window->FindSubView(MakeOSType("scrl")));
    ASSERT_TRUE(scroller);
    // Twelve rows of 32 pixels are 384 high and the view shows 256, or eight rows, so the offset
    // is 128. One press of the up button takes it to 96 and the down button brings it back.
    EXPECT_EQ(scroller->GetScrollTranslation().v, 12 * 32 - 256); // the last row in view
    window->Open();
    Press("up  ");
    EXPECT_EQ(scroller->GetScrollTranslation().v, 12 * 32 - 256 - 32);
    Press("down");
    EXPECT_EQ(scroller->GetScrollTranslation().v, 12 * 32 - 256);
    // Selecting a line is what enables the remove button. Row 12 can be clicked because the list
    // is back at its end.
    ClickLine(12);
    ASSERT_TRUE(window->FindSubView(MakeOSType("rmve"))->IsEnabled());
    // This window's scroller is a plain one: no click of the operator sends
    // its event 102, which the window still answers.
    window->DoEvent(102, scroller, nullptr);
    EXPECT_FALSE(window->FindSubView(MakeOSType("rmve"))->IsEnabled());

    // The point-of-sale confirmation ('wind') shows the lines' own texts and
    // leaves the checkout window registered.
    vorltest::UseTestResources();
    std::unique_ptr<TSessionPrintWindow> confirmation(
        dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(9407, nullptr)));
    ASSERT_TRUE(confirmation);
    // Unlike a second checkout window, the confirmation must not take over the registration, or
    // later prints would add their lines to it.
    EXPECT_EQ(gSessionPrintWindow, window.get());
    // One line returns two copies and carries its own texts; the other has image number 0, so
    // there is no picture behind it.
    tSessionPrintStruct lines[2];
    lines[0].imageNumber = 3;
    lines[0].packageNumber = kPortrait;
    lines[0].quantity = -2;
    lines[0].displayName = CStr255_AC("Returned Portrait");
    lines[0].extPriceText = CStr255_AC("-20.00");
    lines[1].imageNumber = 0;
    lines[1].packageNumber = kWallets;
    lines[1].quantity = 1;
    confirmation->SetNewPrintRecords(lines, 2);
    EXPECT_EQ(confirmation->GetItemCount(), 2);
    TSessionPrintGridView* grid = confirmation->GetGrid();
    ASSERT_EQ(grid->GetNumberOfRows(), 2);
    EXPECT_EQ(std::string(grid->GetCellText({ 1, 4 }).Bytes()), "-2");
    // The line's own name wins over the stored package name, which is plain "Portrait", and the
    // negative quantity and price appear with their sign. A line without a picture reads "Other
    // Product" in the name column.
    EXPECT_EQ(std::string(grid->GetCellText({ 1, 5 }).Bytes()), "Returned Portrait");
    EXPECT_EQ(std::string(grid->GetCellText({ 1, 6 }).Bytes()), "-20.00");
    EXPECT_EQ(std::string(grid->GetCellText({ 2, 3 }).Bytes()), "Other Product");
}
