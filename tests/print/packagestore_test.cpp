/*
 * Exercises the numbered print packages kept in the user defaults: their stored bytes, how numbers
 * shift on insert and delete, lookups by name or code, and the checks made before printing.
 * Helpers build a tPrintPackage, writePackage files it under the key for its number, and a
 * separate header block carries the count; tests then read back raw bytes or fields. Numbers start
 * at 1, and tests that write to fixed numbers need a store that begins empty. The validation tests
 * also share printer canvas tables and gTemplateFSSpec, which their fixture prepares before any
 * package refers to them.
 */
#include "printers/PackageStore.h"

#include "print/MarkedSitting.h"

#include "prefs/Advanced2Prefs.h"
#include "prefs/PreferenceKeys.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/AppFolders.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "files/DirectoryIDs.h"
#include "files/TFile.h"
#include "framework/Menus.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Names and codes are Pascal strings: the first byte holds the length and the text follows it. The
// single item uses canvas 2; callers that need other items or another code overwrite them
// afterwards.
tPrintPackage MakePackage(const char* name, short firstType, short quantity)
{
    tPrintPackage package;
    package.packageName[0] = UInt8(std::strlen(name));
    std::memcpy(package.packageName + 1, name, std::strlen(name));
    package.numOfItems = 1;
    package.items[0] = {firstType, 2, quantity, {}};
    package.price = 12.5f;
    package.copies = 1;
    package.pluCode[0] = 3;
    std::memcpy(package.pluCode + 1, "123", 3);
    return package;
}

std::string Name(const tPrintPackage& package)
{
    return std::string(reinterpret_cast<const char*>(package.packageName + 1), package.packageName[0]);
}

// The length byte takes the full size while the copy stops at 15 characters. A 20-character code
// is therefore stored as length 20 with 15 characters behind it, which a later test uses to check
// that reading back is bounded.
void SetCode(tPrintPackage& package, const std::string& code)
{
    package.pluCode[0] = UInt8(code.size());
    std::memcpy(package.pluCode + 1, code.data(), std::min<std::size_t>(code.size(), 15));
}

// Appends a package with the items (printer type, canvas, quantity).
short Append(const char* name, std::initializer_list<tPrintPackageItem> items, const std::string& code = "")
{
    tPrintPackage package = MakePackage(name, 0, 0);
    package.numOfItems = short(items.size());
    short i = 0;
    for (const tPrintPackageItem& item : items)
        package.items[i++] = item;
    SetCode(package, code);
    // One past the current count, so packages are numbered in the order of the calls: on an empty
    // store the first gets 1 and the next 2.
    const short number = short(GetNumberOfPackages() + 1);
    EXPECT_TRUE(writePackage(&package, number, true));
    return number;
}

// Comparing the raw block pins byte order and field widths, which a write followed by a read would
// not reveal if both changed alike.
std::string StoredHex(const QString& key)
{
    const QByteArray block = ReadFromMyUserDefaults(key).toData();
    return block.toHex().toStdString();
}

} // namespace

TEST(PackageStore, HeaderAndEntryAreLittleEndianStreams)
{
    EXPECT_EQ(GetNumberOfPackages(), 0); // creates the header
    // The last two bytes are the count, low byte first: 0000 here and 0100 after one package, with
    // the six bytes ahead of them unchanged.
    EXPECT_EQ(StoredHex(kPackageIDInfoKey), "c6226b6361700000");

    tPrintPackage package = MakePackage("AB", 9, 3);
    writePackage(&package, 1, true);
    EXPECT_EQ(StoredHex(kPackageIDInfoKey), "c6226b6361700100");
    const std::string entry = StoredHex(GetPackageKey(1));
    // 91 bytes do not depend on the name's length: 1 length byte, 2 for the item count, 60 for the
    // item slots, 12 from the price to the zero fields and 16 for the code. The other 2 are the
    // text "AB", stored without padding, so 93 bytes give 186 hex digits.
    EXPECT_EQ(entry.size(), 2u * (91 + 2));
    // Name, item count, first item (9, 2, 3) ...
    EXPECT_EQ(entry.substr(0, 22), "0241420100090002000300");
    // ... price 12.5f, copies 1, three zero fields, then the code bytes.
    EXPECT_EQ(entry.substr(2 * (3 + 2 + 60), 2 * 12), "00004841" "0100" "000000000000");
    EXPECT_EQ(entry.substr(2 * (3 + 2 + 60 + 12), 8), "03313233");

    tPrintPackage read;
    ASSERT_TRUE(readPackageItem(&read, 1));
    EXPECT_EQ(Name(read), "AB");
    EXPECT_EQ(read.items[0].printerType, 9);
    EXPECT_EQ(read.items[0].quantity, 3);
    EXPECT_FLOAT_EQ(read.price, 12.5f);
    EXPECT_EQ(std::memcmp(read.pluCode, package.pluCode, 4), 0);
}

TEST(PackageStore, ShortEntryKeepsTheFieldsNotRead)
{
    tPrintPackage package = MakePackage("LONGNAME", 4, 1);
    writePackage(&package, 1, true);
    QByteArray block = ReadFromMyUserDefaults(GetPackageKey(1)).toData();
    // The cut leaves 17 bytes and ends exactly on a field boundary. The read still answers true,
    // and the fields beyond the cut keep what the caller had put there, here 7.0 and 33.
    block.truncate(1 + 8 + 2 + 6); // the name, the count and the first item only
    WriteToMyUserDefaults(PlistValue(block), GetPackageKey(1), false);

    tPrintPackage read;
    read.price = 7.0f;
    read.items[1].printerType = 33;
    ASSERT_TRUE(readPackageItem(&read, 1));
    EXPECT_EQ(Name(read), "LONGNAME");
    EXPECT_EQ(read.items[0].printerType, 4);
    EXPECT_EQ(read.items[1].printerType, 33);
    EXPECT_FLOAT_EQ(read.price, 7.0f);

    tPrintPackage missing;
    missing.copies = 5;
    // Without an entry the answer is false and the caller's struct stays untouched, so the result
    // has to be checked before the fields are used.
    EXPECT_FALSE(readPackageItem(&missing, 2));
    EXPECT_EQ(missing.copies, 5);
}

TEST(PackageStore, DeletePackageMovesTheLaterOnesDown)
{
    const char* names[] = {"one", "two", "three"};
    for (short n = 1; n <= 3; ++n) {
        tPrintPackage package = MakePackage(names[n - 1], n, n);
        writePackage(&package, n, true);
    }
    ASSERT_EQ(GetNumberOfPackages(), 3);
    // The later packages are renumbered: "two" goes from 2 to 1 and "three" from 3 to 2. A number
    // held across a delete may therefore mean another package.
    DeletePackage(1);
    ASSERT_EQ(GetNumberOfPackages(), 2);
    tPrintPackage first;
    tPrintPackage second;
    ASSERT_TRUE(readPackageItem(&first, 1));
    ASSERT_TRUE(readPackageItem(&second, 2));
    EXPECT_EQ(Name(first), "two");
    EXPECT_EQ(Name(second), "three");
    // Number 1 is deleted again and again because the rest move down into it; counting upwards
    // would step over packages that had just moved.
    while (GetNumberOfPackages() >= 1)
        DeletePackage(1);
    EXPECT_EQ(GetNumberOfPackages(), 0);
}

TEST(PackageStore, SwapPackageStructureConvertsTheLegacyRecord)
{
    // A big-endian legacy record: name "P", one item (type 9, canvas 2,
    // quantity 3), price 1.0f, copies 1, flash card 0, min 2, max 4, code "7".
    unsigned char bytes[224] = {};
    // The name fills bytes 0 to 31, the count follows at 32, the items start at 34, the price at
    // 194 and the code at 206. Each 16-bit value is set through its second byte, as the high byte
    // comes first; the price bytes 3F 80 00 00 are 1.0f.
    bytes[0] = 1;
    bytes[1] = 'P';
    bytes[33] = 1;
    bytes[35] = 9;
    bytes[37] = 2;
    bytes[39] = 3;
    bytes[194] = 0x3F;
    bytes[195] = 0x80;
    bytes[199] = 1;
    bytes[203] = 2;
    bytes[205] = 4;
    bytes[206] = 1;
    bytes[207] = '7';
    tPrintPackage package;
    // This reads sizeof package bytes, so the array must be at least as long as the struct. The
    // swap then works in place and leaves single-byte text alone.
    std::memcpy(&package, bytes, sizeof package);
    swap_PackageStructure(&package);
    EXPECT_EQ(package.numOfItems, 1);
    EXPECT_EQ(package.items[0].printerType, 9);
    EXPECT_EQ(package.items[0].canvasNumber, 2);
    EXPECT_EQ(package.items[0].quantity, 3);
    EXPECT_FLOAT_EQ(package.price, 1.0f);
    EXPECT_EQ(package.copies, 1);
    EXPECT_EQ(package.minNumOfImages, 2);
    EXPECT_EQ(package.maxNumOfImages, 4);
    EXPECT_EQ(package.packageName[1], 'P');
    EXPECT_EQ(package.pluCode[1], '7');
}

TEST(PackageStore, PrintsPerPackageAndLookupsByNumberAndCode)
{
    EXPECT_EQ(getPackageNumberFromUPC(CStr255_AC("123")), -1) << "a fresh store";
    Append("Single", { { 1, 1, 1, {} } }, "A1");
    const short family = Append("Family", { { 1, 1, 1, {} }, { 1, 2, 2, {} }, { 9, 3, 4, {} } }, "B2");
    // Quantities are added, not item entries: 1 + 2 + 4 = 7. Number 0 and the number after the
    // last package give 0.
    EXPECT_EQ(getNumberOfItemsInPackage(family), 7);
    EXPECT_EQ(getNumberOfItemsInPackage(0), 0);
    EXPECT_EQ(getNumberOfItemsInPackage(short(GetNumberOfPackages() + 1)), 0);
    EXPECT_EQ(getPackageNumberFromUPC(CStr255_AC("B2")), family);
    EXPECT_EQ(getPackageNumberFromUPC(CStr255_AC("b2")), -1) << "exact text";
    EXPECT_EQ(getPackageNumberFromUPC(CStr255_AC("C3")), -1);
    EXPECT_EQ(GetMyPackageName(family).ToUtf8(), "Family");
    EXPECT_TRUE(GetMyPackageName(9).IsEmpty());
    EXPECT_FLOAT_EQ(GetPackagePrice(family), 12.5f);

    tPrintPackage coded = MakePackage("Coded", 1, 1);
    SetCode(coded, "12345678901234567890");
    writePackage(&coded, 3, true);
    // The length byte says 20, 15 characters were copied and 14 come back: the reader limits the
    // text itself instead of relying on the stored length.
    EXPECT_EQ(GetMyPackageUPC(3).ToUtf8(), "12345678901234");
}

TEST(PackageStore, InsertMovesEveryPackageUpAndDeleteLeavesTheLastEntryBehind)
{
    for (const char* name : { "one", "two", "three" })
        Append(name, {});
    // Leaves "one" and "three" as 1 and 2. Only the count tells which entries are in use, since
    // the old entry 3 can still be read by number.
    DeletePackage(2);
    EXPECT_EQ(GetNumberOfPackages(), 2);
    EXPECT_EQ(GetMyPackageName(2).ToUtf8(), "three");
    EXPECT_EQ(GetMyPackageName(3).ToUtf8(), "three") << "the lingering entry";

    // Opens slot 1 by moving "one" to 2 and "three" to 3, over the lingering entry, and raises the
    // count to 3. The write that fills the slot passes false because the slot is already counted;
    // appending passes true.
    InsertPackage(1);
    EXPECT_EQ(GetNumberOfPackages(), 3);
    tPrintPackage added = MakePackage("new", 1, 1);
    writePackage(&added, 1, false);
    EXPECT_EQ(GetMyPackageName(1).ToUtf8(), "new");
    EXPECT_EQ(GetMyPackageName(2).ToUtf8(), "one");
    EXPECT_EQ(GetMyPackageName(3).ToUtf8(), "three");
}

TEST(PackageStore, WriteAnswersFalseWhenTheDefaultsRefuseIt)
{
    tPrintPackage package = MakePackage("kept", 1, 1);
    ASSERT_TRUE(writePackage(&package, 1, true));
    // A defaults file that cannot be read is never replaced.
    const std::string path = UserDefaults::standardUserDefaults().path();
    // With the loaded defaults dropped, the next write has to start from what is at the path, by
    // then a directory. Both appending and replacing must report the failure.
    UserDefaults::resetStandardUserDefaults();
    std::filesystem::remove(path);
    std::filesystem::create_directory(path); // cannot be read, so never written
    vorltest::StderrCapture quiet;
    EXPECT_FALSE(writePackage(&package, 2, true));
    EXPECT_FALSE(writePackage(&package, 1, false));
}

TEST(PackageStore, EmailPackagesByNameOrCode)
{
    // The surrounding blanks, the carriage return and the capitals must not matter: this name has
    // to match the listed "family pack".
    const short family = Append(" Family Pack \r", {});
    const short coded = Append("Browser", {}, "PLU77");
    const short other = Append("Other", {}, "PLU78");
    EXPECT_FALSE(isEmailPackage(family)) << "no helper file";

    const std::string folder = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/VORL Helper Files";
    std::filesystem::create_directories(folder);
    PlistValue helper = PlistValue::Dictionary();
    // A value of the wrong type counts as no list, so no package matches.
    helper.insert("emailPackages", PlistValue("not an array"));
    ASSERT_TRUE(helper.WriteFile(folder + "/VORLHelper.plist", 0644));
    EXPECT_FALSE(isEmailPackage(family));

    PlistValue listed = PlistValue::Array();
    listed.append(PlistValue("family pack"));
    listed.append(PlistValue("plu77"));
    // Replaces the string under the same key. The answer for the same package changes once the
    // file is rewritten, so an earlier result must not be kept. One package matches by name, one
    // by code regardless of case, and "PLU78" matches neither entry.
    helper.insert("emailPackages", listed);
    ASSERT_TRUE(helper.WriteFile(folder + "/VORLHelper.plist", 0644));
    EXPECT_TRUE(isEmailPackage(family));
    EXPECT_TRUE(isEmailPackage(coded));
    EXPECT_FALSE(isEmailPackage(other));
}

namespace {

// Canvas 1 of type 9 linked to an existing template, canvas 2 to a missing
// one, canvas 3 to an existing one that prints the marked images.
class PackageValidation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global outlives the test, so TearDown puts the old value back.
        fSaved = gTemplateFSSpec;
        const std::string folder = vorltest::TestRoot() + "/TEMPLATES FOLDER";
        std::filesystem::create_directories(folder);
        // One byte is enough, as the checks pass on the file's presence and not on its content.
        std::ofstream(folder + "/Here").put('x');
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        ASSERT_EQ(DirIDOfPath(folder, &vRefNum, &dirID), noErr);
        gTemplateFSSpec = FSSpec { vRefNum, dirID, { 0 } };
        // The table counts from 0 and packages count canvases from 1, so table[1] is canvas 2, the
        // one with the missing file.
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(kSonyUPDR150PrinterType);
        for (short n = 0; n < 3; ++n) {
            initializeCanvasStruct(&table[n]);
            table[n].useCanvas = 1;
            const char* name = n == 1 ? "Gone" : "Here";
            table[n].templateInfo.templateFile.name[0] = 4;
            std::memcpy(table[n].templateInfo.templateFile.name + 1, name, 4);
        }
        // Mode 3 makes canvas 3 count as an item for all images; mode 2, set in a later test,
        // stands for marked images.
        table[2].templateInfo.templateMode1 = 3;
    }
    void TearDown() override { gTemplateFSSpec = fSaved; }

    FSSpec fSaved {};
};

std::vector<std::string> Messages(const vorltest::RecordingAlertPresenter& alerts)
{
    std::vector<std::string> texts;
    for (const auto& alert : alerts.Alerts())
        texts.push_back(alert.params[0]);
    return texts;
}

} // namespace

TEST_F(PackageValidation, InteractiveChecksShowOneMessageAndRefuse)
{
    // Canvas 1 needs a current image, which is why this package is refused with image number 0.
    // The next three fail on a missing file, a canvas number out of range and a printer type
    // without a usable canvas.
    const short good = Append("Good", { { 9, 1, 1, {} }, { 9, 3, 1, {} } });
    const short missing = Append("Missing", { { 9, 1, 1, {} }, { 9, 2, 1, {} } });
    const short outside = Append("Outside", { { 9, 41, 1, {} } });
    const short noTable = Append("No table", { { 14, 1, 1, {} } });
    const short empty = Append("Empty", {});
    const short count = GetNumberOfPackages();

    const struct {
        short number;
        short imageNumber;
        short result;
        const char* message;
    } cases[] = {
        { good, 1, 1, nullptr },
        { good, 0, -1, "An image needs to be selected\u2026" },
        { missing, 1, -1, "This package contains an item that points to an invalid template file\u2026" },
        { outside, 1, -1, "This package contains an item that points to an invalid template file\u2026" },
        { noTable, 1, -1, "This package contains an item that points to an invalid template file\u2026" },
        { empty, 1, 1001, nullptr },
        { short(count + 1), 1, -1, nullptr },
    };
    // A new recorder for each case keeps the messages from adding up. The number past the count is
    // tested first because its text is built at run time and its message field is null.
    for (const auto& c : cases) {
        vorltest::RecordingAlertPresenter alerts;
        EXPECT_EQ(validatePackage(c.number, c.imageNumber), c.result) << c.number;
        const std::vector<std::string> shown = Messages(alerts);
        if (c.number == count + 1)
            EXPECT_EQ(shown, std::vector<std::string> { "Package Number " + std::to_string(count + 1)
                                                        + " does not exist\u2026" });
        else if (c.message)
            EXPECT_EQ(shown, std::vector<std::string> { c.message }) << c.number;
        else
            EXPECT_TRUE(shown.empty()) << c.number;
    }

    // The web print jobs' check is silent.
    {
        vorltest::RecordingAlertPresenter alerts;
        // Distinct codes take the place of messages: 0 for a good package, 1001 for an empty one
        // and 1002 for an invalid template.
        EXPECT_EQ(validatePackageNumber(good), 0);
        EXPECT_EQ(validatePackageNumber(missing), 1002);
        EXPECT_EQ(validatePackageNumber(outside), 1002);
        EXPECT_EQ(validatePackageNumber(empty), 1001);
        EXPECT_TRUE(alerts.Alerts().empty());
    }
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 0;
    {
        vorltest::RecordingAlertPresenter alerts;
        EXPECT_EQ(validatePackageOnly(good), 1);
        EXPECT_EQ(validatePackageOnly(missing), -1);
        EXPECT_EQ(Messages(alerts), std::vector<std::string> {
            "This package contains an item that points to an invalid template file\u2026" });
    }
    // The same package passed with the setting off; now its canvas 3 item, which prints all
    // images, gets it refused.
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 1; // the current image only
    {
        vorltest::RecordingAlertPresenter alerts;
        EXPECT_EQ(validatePackageOnly(good), -1);
        EXPECT_EQ(Messages(alerts), std::vector<std::string> { "Multiple CK Template Print Mode can only be used with "
                                                               "Current Image, not with All Images or Marked Images\u2026" });
    }
    EXPECT_TRUE(doesPackageHaveAllOrMarkedItems(good, kPackageAllItems));
    EXPECT_FALSE(doesPackageHaveAllOrMarkedItems(missing, kPackageAllItems));
}

TEST(PackageStore, PopupMenuListsThePackagesByName)
{
    ASSERT_TRUE(LoadMenus());
    // In Menu Manager item strings ";" separates items and "(" disables one. Two items and the
    // unchanged text "A;B" show that names are taken literally.
    Append("A;B", {});
    Append("(Second", {});
    PreparePackagePopupMenu();
    MenuRef menu = GetMenuHandle(kPackagePopupMenu);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(CountMenuItems(menu), 2);
    Str255 text;
    GetMenuItemText(menu, 1, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "A;B");
    DeletePackage(1);
    // Preparing again rebuilds the list rather than adding to it, so the count drops to 1.
    PreparePackagePopupMenu();
    EXPECT_EQ(CountMenuItems(menu), 1);
    DisposePackagePopupMenu();
    EXPECT_EQ(GetMenuHandle(kPackagePopupMenu), menu) << "the menu stays with the framework";
}

TEST(PackageStore, ReadersOnAnotherThreadNeverSeeAHalfMovedStore)
{
    // "D" is in the store at every step and only moves between numbers 4 and 5, so any failed
    // lookup means the reader saw a move half done.
    for (const char* code : { "A", "B", "C", "D" })
        Append(code, {}, code);
    std::atomic<bool> done { false };
    std::atomic<int> misses { 0 };
    std::thread reader([&] {
        while (!done) {
            if (getPackageNumberFromUPC(CStr255_AC("D")) < 0)
                ++misses;
            std::this_thread::yield();
        }
    });
    tPrintPackage extra = MakePackage("X", 1, 1);
    for (int i = 0; i < 60; ++i) {
        InsertPackage(1);
        writePackage(&extra, 1, false);
        DeletePackage(1);
    }
    // Must come before the join, or the reader's loop would never end.
    done = true;
    reader.join();
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(GetNumberOfPackages(), 4);
}

using jobtest::MarkedSitting;

TEST_F(PackageValidation, MarkedItemsNeedTheirLeastNumberOfMarkedImages)
{
    // Changes canvas 1 for this test only; SetUp initializes the canvases again for the next one.
    tNewCanvasSizesVersion14& marked = getThePrinterCanvas(kSonyUPDR150PrinterType)[0];
    marked.templateInfo.templateMode1 = 2;
    marked.templateInfo.minNumOfMarkedRequired = 2;
    const short package = Append("Marked", { { 9, 1, 1, {} } });
    const short all = Append("All", { { 9, 3, 1, {} } });

    const struct {
        int markedImages;
        short interactive;
        short silent;
        bool hasMarked;
    } cases[] = { { 0, -1, 1003, false }, { 1, -1, 1003, true }, { 2, 1, 0, true } };
    // One marked image is enough for the package to have marked items, yet validation still
    // refuses it until the minimum of 2 is reached. Image number 0 is accepted here because the
    // item does not print the current image.
    for (const auto& c : cases) {
        MarkedSitting sitting(3, c.markedImages);
        vorltest::RecordingAlertPresenter alerts;
        EXPECT_EQ(validatePackage(package, 0), c.interactive) << c.markedImages;
        EXPECT_EQ(validatePackageNumber(package), c.silent) << c.markedImages;
        EXPECT_EQ(doesPackageHaveAllOrMarkedItems(package, kPackageMarkedItems), c.hasMarked) << c.markedImages;
        EXPECT_FALSE(doesPackageHaveAllOrMarkedItems(package, kPackageAllItems));
        EXPECT_TRUE(doesPackageHaveAllOrMarkedItems(all, kPackageAllItems));
        if (c.interactive == -1)
            EXPECT_EQ(Messages(alerts), std::vector<std::string> {
                "This package contains an item that requires at least 2 image to be marked\u2026" });
        else
            EXPECT_TRUE(alerts.Alerts().empty());
    }
}
