// Order files beside the images: their exact bytes, names (long ones
// included), the ".info" form that wins over ".i", short files, the test for
// orders of defined packages, and the order date each write stamps.

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "prefs/StartSittingPrefs.h"
#include "prefs/PackageEntries.h"
#include "sittings/TImageFileObject.h"

#include "SchoolFolderFixture.h"

#include "base/ByteOrder.h"

#include <sys/stat.h>

#include <array>
#include <memory>

namespace {

using schooltest::SchoolFolder;

using Order = std::array<tStudentOrderStruct, kStudentOrderSlots>;

// Builds the expected file by hand, so the tests compare against bytes that the code under test
// did not produce. Each slot takes 4 bytes, the package number and then the quantity, both
// big-endian. Slot 2 therefore starts at byte 8, and the 200 bytes have room for 50 slots.
std::vector<unsigned char> OrderBytes(const Order& order)
{
    std::vector<unsigned char> bytes(200);
    for (int i = 0; i < kStudentOrderSlots; ++i) {
        WriteBE16(&bytes[4 * i], static_cast<UInt16>(order[i].packageNumber));
        WriteBE16(&bytes[4 * i + 2], static_cast<UInt16>(order[i].quantity));
    }
    return bytes;
}

// The order a reader hands back for slots no file supplies: slot i holds package i + 1 with
// quantity 0. Tests start from it and set only the quantities they care about.
Order Prefilled()
{
    Order order {};
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = { static_cast<SInt16>(i + 1), 0 };
    return order;
}

bool SameOrder(const Order& a, const Order& b)
{
    for (int i = 0; i < kStudentOrderSlots; ++i)
        if (a[i].packageNumber != b[i].packageNumber || a[i].quantity != b[i].quantity)
            return false;
    return true;
}

TEST_F(SchoolFolder, FirstWriteMakesTheDotIFileOfExactly200BytesAndReadingAMissingOneGivesThePrefill)
{
    const FSSpec image = Image("1234_001.jpg");
    Order order {};
    // Filled with 77 so that the prefill checked below must have been written by the call, even
    // though the call returns false.
    order.fill({ 77, 77 });
    EXPECT_FALSE(readStudentOrderFile(image, order.data()));
    EXPECT_TRUE(SameOrder(order, Prefilled()));
    // A null order is allowed when only the return value is wanted.
    EXPECT_FALSE(readStudentOrderFile(image, nullptr));

    // 300 is 0x012C. Its two bytes differ, so a missing or doubled byte swap would show up in the
    // hex check below as 2C 01.
    order[0].quantity = 300;
    writeStudentOrderFile(image, order.data());
    EXPECT_EQ(order[0].quantity, 300); // the caller's order stays in host order
    const std::vector<unsigned char> bytes = Bytes("1234_001.jpg.i");
    ASSERT_EQ(bytes.size(), 200u);
    // Slot 0 is package 1 with quantity 300, and slot 1 is package 2 with quantity 0.
    EXPECT_EQ(vorltest::ToHex(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8)), "00 01 01 2C 00 02 00 00");
    EXPECT_EQ(bytes, OrderBytes(order));
    EXPECT_EQ(filetest::ModeOf(PathOf("1234_001.jpg.i")) & 07777, 0644u);
    TFile file;
    ASSERT_EQ(file.Specify(Spec("1234_001.jpg.i")), noErr);
    FInfo info {};
    ASSERT_EQ(file.GetFinderInfo(info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("TEXT"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));

    Order back {};
    EXPECT_TRUE(readStudentOrderFile(image, back.data()));
    EXPECT_TRUE(SameOrder(back, order));
    EXPECT_TRUE(doesStudentOrderFileExist(image));
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(SchoolFolder, TheDotInfoOrderFileIsReadAndRewrittenAndTheDotIFileLeftAlone)
{
    const FSSpec image = Image("1234_002.jpg");
    // The two files differ in different slots, so the order read back tells which file it came
    // from: quantity 4 in slot 1 for ".info", quantity 9 in slot 2 for ".i".
    Order info = Prefilled();
    info[1].quantity = 4;
    Order old = Prefilled();
    old[2].quantity = 9;
    vorltest::WriteFileBytes(PathOf("1234_002.jpg.info"), OrderBytes(info));
    vorltest::WriteFileBytes(PathOf("1234_002.jpg.i"), OrderBytes(old));

    Order read {};
    ASSERT_TRUE(readStudentOrderFile(image, read.data()));
    EXPECT_TRUE(SameOrder(read, info));
    read[1].quantity = 5;
    writeStudentOrderFile(image, read.data());
    EXPECT_EQ(Bytes("1234_002.jpg.info"), OrderBytes(read));
    EXPECT_EQ(Bytes("1234_002.jpg.i"), OrderBytes(old));

    // The spec is passed by reference and comes back naming the order file that was found, so a
    // copy is handed over and the image's own spec is kept.
    FSSpec found = image;
    ASSERT_TRUE(doesStudentOrderFileExistNew(found));
    EXPECT_EQ(filetest::Name(found.name), "1234_002.jpg.info");
}

TEST_F(SchoolFolder, AShortOrderFileGivesItsSlotsAndThePrefillForTheRest)
{
    const FSSpec image = Image("1234_003.jpg");
    Order stored {};
    // Package numbers from 100 up and quantity 7 differ from the prefill in both fields, so each
    // value read shows whether it came from the file.
    for (short i = 0; i < kStudentOrderSlots; ++i)
        stored[i] = { static_cast<SInt16>(100 + i), 7 };
    std::vector<unsigned char> bytes = OrderBytes(stored);
    bytes.resize(122); // 30 slots and the package number of the 31st
    vorltest::WriteFileBytes(PathOf("1234_003.jpg.i"), bytes);

    Order read {};
    ASSERT_TRUE(readStudentOrderFile(image, read.data()));
    for (short i = 0; i < kStudentOrderSlots; ++i) {
        const bool fromFile = i < 30;
        // The cut falls inside slot 30: its package number, 130, is still in the file, but its
        // quantity is not and stays 0. From slot 31 on both fields are the prefill, so slot 31
        // gives package 32 with quantity 0.
        EXPECT_EQ(read[i].packageNumber, i <= 30 ? 100 + i : i + 1) << i;
        EXPECT_EQ(read[i].quantity, fromFile ? 7 : 0) << i;
    }
    // A write overwrites in place and never truncates.
    writeStudentOrderFile(image, read.data());
    // The 122 bytes grow to the full 200, because a write puts out all the slots and not just
    // those that were read.
    EXPECT_EQ(Bytes("1234_003.jpg.i").size(), 200u);
}

TEST_F(SchoolFolder, OnlyDefinedPackagesCountAsOrdered)
{
    // Packages 1 to 3 are defined here; an order counts only when its package number is one of
    // them.
    for (short number = 1; number <= 3; ++number) {
        tPrintPackage package {};
        ASSERT_TRUE(writePackage(&package, number, true));
    }
    ASSERT_EQ(GetNumberOfPackages(), 3);
    const FSSpec image = Image("55_001.jpg");
    EXPECT_FALSE(doesStudentHaveOrders(image)); // no order file
    Order order = Prefilled();
    order[4].quantity = 2; // package 5: not defined
    writeStudentOrderFile(image, order.data());
    EXPECT_FALSE(doesStudentHaveOrders(image));
    // Package 5 still has its quantity of 2, so the changed answer comes from package 3 alone.
    order[2].quantity = 1; // package 3
    writeStudentOrderFile(image, order.data());
    EXPECT_TRUE(doesStudentHaveOrders(image));
    order[2].quantity = -1; // only quantities above 0 are orders
    writeStudentOrderFile(image, order.data());
    EXPECT_FALSE(doesStudentHaveOrders(image));
}

TEST(OrderFileNames, OrderFilesEndInDotIOrDotInfo)
{
    struct Case {
        const char* name;
        bool isOrder;
    };
    // The last two names begin their extension like an order file's: ".id" starts with ".i" and
    // ".information" with ".info". The whole extension has to match, not its beginning.
    for (const Case& c : { Case { "x.jpg.i", true }, Case { "x.jpg.info", true }, Case { "x.jpg", false },
                           Case { "x.id", false }, Case { "x.information", false } })
        EXPECT_EQ(isStudentOrderFileName(CStr255_AC(c.name)), c.isOrder) << c.name;
}

TEST_F(SchoolFolder, ALongImageNameGetsItsLongOrderFileWhichFollowsARename)
{
    // 66 letters and 4 for the extension make 70, more than the 63 characters an FSSpec name can
    // hold. The image is therefore reached through a short name, while the order file on disk must
    // carry the long one.
    const std::string longName = std::string(66, 'L') + ".jpg"; // 70 characters
    ASSERT_EQ(longName.size(), 70u);
    vorltest::WriteFileBytes(PathOf(longName), { 1, 2, 3 });
    FSSpec image {};
    ASSERT_EQ(PathToFSSpec(PathOf(longName), &image), noErr); // the short name
    Order order = Prefilled();
    order[6].quantity = 3;
    writeStudentOrderFile(image, order.data());
    ASSERT_TRUE(filetest::Exists(PathOf(longName + ".i")));
    EXPECT_EQ(Bytes(longName + ".i"), OrderBytes(order));

    Order read {};
    EXPECT_TRUE(readStudentOrderFile(image, read.data()));
    EXPECT_TRUE(SameOrder(read, order));
    FSSpec found = image;
    ASSERT_TRUE(doesStudentOrderFileExistNew(found));
    EXPECT_EQ(GetFullFileName(&found).ToUtf8(), longName + ".i");
    FSSpec formed = image;
    EXPECT_EQ(formStudentOrderFileNameOld(formed), noErr);
    // The old form works for a long name because its result is the short spec of the ".i" file
    // already on disk, the same one the search finds.
    EXPECT_TRUE(compareFSSpec(formed, found));
    formed = image;
    EXPECT_EQ(formStudentOrderFileName(formed), bdNamErr); // no ".info" file, too long for an FSSpec
    EXPECT_TRUE(compareFSSpec(formed, image));

    // The date-formed suffix rename takes the order file along.
    tBaseNameStruct* names = getBaseNamePrefPtr();
    // The preferences are changed in place through a shared pointer, so a copy is kept and put
    // back once the rename is done.
    const tBaseNameStruct saved = *names;
    names->useSuffixForFileName = 1;
    names->suffixForFileName = CStr31_AC("_yyyyMMdd");
    auto* file = new TFile();
    ASSERT_EQ(file->Specify(image), noErr);
    TImageFileObject object;
    object.SetFile(file);
    object.RenameFileWithsuffix();
    *names = saved;
    // The suffix goes between the base name and the extension, with yyyyMMdd replaced by the date.
    const std::string renamed = std::string(66, 'L') + "_20261211.jpg";
    EXPECT_TRUE(filetest::Exists(PathOf(renamed)));
    EXPECT_FALSE(filetest::Exists(PathOf(longName + ".i")));
    EXPECT_EQ(Bytes(renamed + ".i"), OrderBytes(order));
    // The old spec names a file that is gone, so the renamed image needs a spec of its own before
    // its order can be read.
    FSSpec renamedSpec {};
    ASSERT_EQ(PathToFSSpec(PathOf(renamed), &renamedSpec), noErr);
    EXPECT_TRUE(readStudentOrderFile(renamedSpec, read.data()));
    EXPECT_TRUE(SameOrder(read, order));
}

TEST_F(SchoolFolder, WritingAnOrderStampsTheOrderDateOfTheUpperCasedCustomer)
{
    // The customer is the part of the image name before the underscore, in upper case: "ab_1.jpg"
    // belongs to "AB.info".
    FSSpec info = Spec("AB.info");
    tCustOrder record;
    ASSERT_EQ(readCustomerInfo(info, &record), noErr); // made now
    const unsigned long made = MacNow();
    // The clock stays fixed until the test ends, so the stamp can be compared for equality. It
    // stands 55 minutes, or 3300 seconds, after the time the record was made, which tells a new
    // stamp from the first one.
    vorltest::FixedClock later(2026, 12, 11, 15, 0, 0);
    const FSSpec image = Image("ab_1.jpg");
    Order order = Prefilled();
    writeStudentOrderFile(image, order.data());
    FSSpec again = Spec("AB.info");
    ASSERT_EQ(readCustomerInfo(again, &record), noErr);
    const UInt32 ordered = record.dateOrdered; // a packed field: copied
    EXPECT_EQ(ordered, MacNow());
    EXPECT_EQ(MacNow() - made, 55u * 60u);
    EXPECT_FALSE(filetest::Exists(PathOf("ab.info"))); // none is made for a write
}

} // namespace

namespace {

TEST_F(SchoolFolder, ThePackageLogIsAppendedToOrStartedAfresh)
{
    // Only the folder of this spec matters: no file "x" is made, and the log appears beside it as
    // "Package Orders".
    const FSSpec in = Spec("x");
    // Each call opens the log anew and destroys the file object on return, so the second text
    // lands after the first only if opening places the write position at the end.
    auto append = [&](bool fresh, const std::string& text) {
        std::unique_ptr<TFile> log(createPackageLogFile(in, fresh));
        ASSERT_TRUE(log);
        long count = static_cast<long>(text.size());
        ASSERT_EQ(log->WriteData(text.data(), count), noErr);
    };
    // The log does not exist yet, so appending must also be able to create it.
    append(false, "one\r");
    append(false, "two\r");
    const std::vector<unsigned char> both = Bytes("Package Orders");
    EXPECT_EQ(std::string(both.begin(), both.end()), "one\rtwo\r");
    append(true, "three\r");
    const std::vector<unsigned char> fresh = Bytes("Package Orders");
    EXPECT_EQ(std::string(fresh.begin(), fresh.end()), "three\r");
    EXPECT_EQ(filetest::ModeOf(PathOf("Package Orders")) & 07777, 0644u);
}

} // namespace
