#include "print/PackageStore.h"

#include "prefs/PreferenceKeys.h"

#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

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

std::string StoredHex(const QString& key)
{
    const QByteArray block = ReadFromMyUserDefaults(key).toData();
    return block.toHex().toStdString();
}

} // namespace

TEST(PackageStore, HeaderAndEntryAreLittleEndianStreams)
{
    EXPECT_EQ(GetNumberOfPackages(), 0); // creates the header
    EXPECT_EQ(StoredHex(kPackageIDInfoKey), "c6226b6361700000");

    tPrintPackage package = MakePackage("AB", 9, 3);
    writePackage(&package, 1, true);
    EXPECT_EQ(StoredHex(kPackageIDInfoKey), "c6226b6361700100");
    const std::string entry = StoredHex(GetPackageKey(1));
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
    DeletePackage(1);
    ASSERT_EQ(GetNumberOfPackages(), 2);
    tPrintPackage first;
    tPrintPackage second;
    ASSERT_TRUE(readPackageItem(&first, 1));
    ASSERT_TRUE(readPackageItem(&second, 2));
    EXPECT_EQ(Name(first), "two");
    EXPECT_EQ(Name(second), "three");
    while (GetNumberOfPackages() >= 1)
        DeletePackage(1);
    EXPECT_EQ(GetNumberOfPackages(), 0);
}

TEST(PackageStore, SwapPackageStructureConvertsTheLegacyRecord)
{
    // A big-endian legacy record: name "P", one item (type 9, canvas 2,
    // quantity 3), price 1.0f, copies 1, flash card 0, min 2, max 4, code "7".
    unsigned char bytes[224] = {};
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
