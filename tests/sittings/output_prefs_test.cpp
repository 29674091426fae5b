// The output preference group: factory stream, validation, the stream's
// order (size h before v), the legacy file's big-endian record and its
// repair, the readable dump, and the extensions of the save-as types.

#include "prefs/OutputPrefs.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "support/LegacyResourceFile.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Eleven 16-bit fields, low byte first: output type 5, quality dialog 1, quality 75 (4B 00), file
// type 1, width 768 (00 03), height 512 (00 02), two zero switches, then the save types 1, 1 and
// 3. With 128 reserved bytes the block is 150 long.
const std::string kFactoryHex = "05 00 01 00 4B 00 01 00 00 03 00 02 00 00 00 00 01 00 01 00 03 00";

// Each byte brings its own leading space, so the result can be appended straight to a hex string.
std::string Zeros(int count)
{
    std::string hex;
    for (int i = 0; i < count; ++i)
        hex += " 00";
    return hex;
}

} // namespace

// Checks the same bytes by two routes: the block written after the factory step, and the block
// inside the factory preferences dictionary.
TEST(OutputPrefs, FactoryStreamIsExactlyItsFixture)
{
    RegisterAllPreferenceGroups();
    // Two fields are spoiled first, so the factory step has something to put right, a reserved
    // byte among them.
    getMyOutputPrefs()->jpegImageQuality = 12;
    getMyOutputPrefs()->reserved[3] = 9;
    ASSERT_TRUE(RunFactoryStep("setMyOutputPrefToFactoryDefaults", 0));
    myWriteOutputFilePref(false);
    EXPECT_EQ(vorltest::Hex(vorltest::StoredBlock("outputFilesPref")), kFactoryHex + Zeros(128));

    const QByteArray factory = CopyFactoryPreferencesDictionary()
                                   .value(QString::fromLatin1(kPrefsDictionaryKey))
                                   .value(QStringLiteral("outputFilesPref"))
                                   .toData();
    EXPECT_EQ(vorltest::Hex(factory), kFactoryHex + Zeros(128));
    EXPECT_FALSE(setMyOutputPrefToFactoryDefaults(nullptr));
}

// Feeds a hand-made block in which neighbouring fields mostly differ, so a swapped pair shows up;
// writing it again must give the identical text.
TEST(OutputPrefs, StreamReadsTheSizeHBeforeVAndKeepsTheReservedBytes)
{
    RegisterAllPreferenceGroups();
    // The size reads 20 03 = 0x0320 = 800 for h, then 58 02 = 0x0258 = 600 for v. AB is the first
    // reserved byte, and the 127 zeros complete the 128.
    std::string hex = "01 00 00 00 64 00 02 00 20 03 58 02 01 00 01 00 09 00 08 00 07 00 AB" + Zeros(127);
    const std::vector<unsigned char> bytes = vorltest::FromHex(hex);
    vorltest::StoreBlock("outputFilesPref", QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    myReadOutputFilePref();
    const tOutputPrefStruct& prefs = *getMyOutputPrefs();
    EXPECT_EQ(prefs.outputType, 1);
    EXPECT_EQ(prefs.showQualityDLOGIfSavingAsJPEG, 0);
    EXPECT_EQ(prefs.jpegImageQuality, 100);
    EXPECT_EQ(prefs.fileType, 2);
    EXPECT_EQ(prefs.saveFileSize.h, 800);
    EXPECT_EQ(prefs.saveFileSize.v, 600);
    EXPECT_EQ(prefs.doCropImage, 1);
    EXPECT_EQ(prefs.showDialogBeforeConverting, 1);
    EXPECT_EQ(prefs.fileTypeForSaveAllTo, 9);
    EXPECT_EQ(prefs.fileTypeForSaveAs, 8);
    EXPECT_EQ(prefs.fileTypeForSaveCompositionAs, 7);
    EXPECT_EQ(prefs.reserved[0], 0xAB);
    // None of the values needs repair, so reading and writing leave the block unchanged, unknown
    // reserved bytes included.
    myWriteOutputFilePref(false);
    EXPECT_EQ(vorltest::Hex(vorltest::StoredBlock("outputFilesPref")), hex);

    // 40 bytes cover the eleven fields but not the reserved bytes; a block that ends early throws
    // instead of being taken in part.
    vorltest::StoreBlock("outputFilesPref", QByteArray(40, 0));
    EXPECT_THROW(myReadOutputFilePref(), CMacException_AC);
}

TEST(OutputPrefs, ValidationRepairsTheTypesAndTheQualityOnly)
{
    // The first four values go in, the want values are what validation must leave.
    struct Row {
        SInt16 quality, saveAll, saveAs, composition;
        SInt16 wantQuality, wantSaveAll, wantSaveAs, wantComposition;
    };
    // Types outside 1 to 10 fall back to 1, or to 3 for the composition, which also turns 1 into 3
    // but keeps 2. A quality below 1 becomes 75, while there is no upper limit: 300 stays.
    const Row rows[] = {
        { -5, 11, 0, 1, 75, 1, 1, 3 },
        { 0, 10, 10, 10, 75, 10, 10, 10 },
        { 1, 1, 1, 2, 1, 1, 1, 2 },
        { 300, -1, 11, 11, 300, 1, 1, 3 },
    };
    for (const Row& row : rows) {
        tOutputPrefStruct prefs;
        prefs.jpegImageQuality = row.quality;
        prefs.fileTypeForSaveAllTo = row.saveAll;
        prefs.fileTypeForSaveAs = row.saveAs;
        prefs.fileTypeForSaveCompositionAs = row.composition;
        // Values that make no sense are put in the fields validation does not look after, to prove
        // that it leaves them alone.
        prefs.outputType = -7;
        prefs.saveFileSize = { -1, -2 };
        validateOutputPrefs(&prefs);
        EXPECT_EQ(prefs.jpegImageQuality, row.wantQuality) << row.quality;
        EXPECT_EQ(prefs.fileTypeForSaveAllTo, row.wantSaveAll) << row.saveAll;
        EXPECT_EQ(prefs.fileTypeForSaveAs, row.wantSaveAs) << row.saveAs;
        EXPECT_EQ(prefs.fileTypeForSaveCompositionAs, row.wantComposition) << row.composition;
        EXPECT_EQ(prefs.outputType, -7);
        // The braces fill the struct in member order, and v is the first member, so v holds -1 and
        // h holds -2.
        EXPECT_EQ(prefs.saveFileSize.v, -1);
    }
}

// Imports a hand-made record with bad values, checks the repaired fields in memory, then writes
// the file and expects the repaired values there too.
TEST(OutputPrefs, TheLegacyFileHoldsTheRecordBigEndianAndItIsRepairedOnImport)
{
    RegisterAllPreferenceGroups();
    const std::string path = vorltest::TestRoot() + "/legacy/Prefs";
    // Quality -5 and a composition type of 1, which the import repairs.
    std::vector<unsigned char> record = vorltest::FromHex(
        "00 05 00 01 FF FB 00 01 02 00 03 00 00 00 00 00 00 0B 00 02 00 01" + Zeros(127) + " 5A");
    // The save-all type in the record is 00 0B = 11, so the import has a third value to repair
    // besides the two named above.
    vorltest::MakeLegacyFile(path, { { 5004, record } });
    vorltest::ReadLegacyPreferenceFile(path);
    const tOutputPrefStruct& prefs = *getMyOutputPrefs();
    EXPECT_EQ(prefs.jpegImageQuality, 75);
    // In this record v comes first, 02 00 = 512 and then 03 00 = 768 for h, the reverse of the
    // stream's order.
    EXPECT_EQ(prefs.saveFileSize.v, 512);
    EXPECT_EQ(prefs.saveFileSize.h, 768);
    EXPECT_EQ(prefs.fileTypeForSaveAllTo, 1);
    EXPECT_EQ(prefs.fileTypeForSaveAs, 2);
    EXPECT_EQ(prefs.fileTypeForSaveCompositionAs, 3);
    // The last reserved byte passes through the import untouched, so the repair does not rebuild
    // the record from defaults.
    EXPECT_EQ(prefs.reserved[127], 0x5A);

    // The same file is written over, so the record differs from the imported one only in the
    // repaired fields: FF FB is now 00 4B, 00 0B is 00 01, and the composition type is 00 03.
    vorltest::WriteLegacyPreferenceFile(path);
    EXPECT_EQ(vorltest::ToHex(vorltest::ReadLegacyRecord(path, 5004)),
        "00 05 00 01 00 4B 00 01 02 00 03 00 00 00 00 00 00 01 00 02 00 03" + Zeros(127) + " 5A");
}

// Also fixes the order of the keys, and that the reserved bytes do not appear among them.
TEST(OutputPrefs, DumpHoldsEveryFieldWithTheSizeAsItsOwnDictionary)
{
    ASSERT_TRUE(setMyOutputPrefToFactoryDefaults(getMyOutputPrefs()));
    const PlistValue dump = myConvertOutputPrefs(getMyOutputPrefs());
    EXPECT_EQ(dump.keys(), (QStringList { "outputType", "showQualityDLOGIfSavingAsJPEG", "jpegImageQuality",
                               "fileType", "saveFileSize", "doCropImage", "showDialogBeforeConverting",
                               "fileTypeForSaveAllTo", "fileTypeForSaveAs", "fileTypeForSaveCompositionAs" }));
    EXPECT_EQ(dump.value(QStringLiteral("saveFileSize")).value(QStringLiteral("h")).toInteger(), 768);
    EXPECT_EQ(dump.value(QStringLiteral("saveFileSize")).value(QStringLiteral("v")).toInteger(), 512);
    EXPECT_EQ(dump.value(QStringLiteral("fileTypeForSaveCompositionAs")).toInteger(), 3);
    // Without a record there is no dictionary at all, not one filled with defaults.
    EXPECT_FALSE(myConvertOutputPrefs(nullptr).isDictionary());

    // The combined dump goes through the registered groups, so they are registered before it is
    // asked for this one.
    RegisterAllPreferenceGroups();
    EXPECT_TRUE(CopyPreferenceDumpDictionary().value(QStringLiteral("outputPrefs")).isDictionary());
}

TEST(OutputPrefs, EachSaveAsTypeHasItsExtensionAndTheDialogsChoiceIsKept)
{
    // Types 1 and 10 are valid but have no extension, and 0 and 11 lie just outside the range and
    // give the same empty string. Types 2 and 6 share ".TIF", so an extension does not lead back
    // to a single type.
    const std::pair<short, const char*> rows[] = {
        { 1, "" }, { 2, ".TIF" }, { 3, ".JPG" }, { 4, ".PCT" }, { 5, ".RAW" }, { 6, ".TIF" },
        { 7, ".TARGA" }, { 8, ".PSD" }, { 9, ".PNG" }, { 10, "" }, { 0, "" }, { 11, "" },
    };
    for (const auto& [type, extension] : rows)
        EXPECT_EQ(std::string(getExtensionStringForSaveAsType(type).Bytes()), extension) << type;

    // Expects the initial choice, so nothing earlier in the same process may have set another one.
    // The choice is not put back afterwards: the 8 set below remains for whatever runs next.
    EXPECT_EQ(getCurrentSaveAsType(), 1);
    setCurrentSaveAsType(8);
    EXPECT_EQ(getCurrentSaveAsType(), 8);
}
