// The printing records in the legacy resource preference file: read
// swapped and validated into their groups, written back as they were.

#include "printers/ChooserPrefs.h"
#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/PrintingPrefs.h"

#include "prefs/PreferenceGroups.h"

#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Stores the low 16 bits of the value, high byte first, so 300 (0x012C) becomes 01 2C. Indexing is
// unchecked, so offset + 1 must lie inside the record.
void PutBE(Bytes& record, std::size_t offset, int value)
{
    record[offset] = static_cast<unsigned char>((value >> 8) & 0xFF);
    record[offset + 1] = static_cast<unsigned char>(value & 0xFF);
}

// Low byte first, so 300 becomes 2C 01. It stands in for the host's order, which makes these
// records fit a little-endian host.
void PutLE(Bytes& record, std::size_t offset, int value)
{
    record[offset] = static_cast<unsigned char>(value & 0xFF);
    record[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// 'Pref' 5003: the twelve switches big-endian and a reserve.
Bytes PrintingRecord(std::initializer_list<int> switches)
{
    // Twelve two-byte switches take bytes 0 to 23 and the reserve the 128 after them, 152 in all.
    Bytes record(152, 0);
    std::size_t offset = 0;
    for (int value : switches) {
        PutBE(record, offset, value);
        offset += 2;
    }
    // A nonzero last byte shows that the reserve travels with the record: byte 151 is 24 + 127,
    // checked below as reserved[127].
    record[151] = 0x5A;
    return record;
}

// 'Pref' 5007: seven fields big-endian, the Cocoa switch in the host's order.
Bytes ChooserRecord(std::initializer_list<int> fields, int cocoa)
{
    Bytes record(142, 0);
    std::size_t offset = 0;
    for (int value : fields) {
        PutBE(record, offset, value);
        offset += 2;
    }
    // Offset 14 follows the seven two-byte fields. Putting this one in big-endian would make a 1
    // read back as 256.
    PutLE(record, 14, cocoa);
    record[141] = 0x3C;
    return record;
}

// 'Pref' 5031, kept in the host's order.
Bytes PrintToFileRecord(SInt16 saveFileType)
{
    tPrintToFilePrefs p;
    // The defaults go in first, so that the lines below override chosen fields and the rest hold
    // factory values.
    setMyPrintToFilePrefToFactoryDefaults(&p);
    p.folder.vRefNum = -105;
    p.folder.parID = 7340;
    p.folder.name = CStr63_AC("Prints");
    p.saveFileType = saveFileType;
    p.nameType = 4;
    p.baseName = CStr31_AC("Portrait");
    p.reserved[127] = 0x11;
    // The record is the struct's own memory, so its length and layout follow tPrintToFilePrefs.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
    return Bytes(bytes, bytes + sizeof p);
}

// 'Pref' 5068, the UP-DR150's media: entry 3 switched on with media `media`.
Bytes MediaRecord(int media)
{
    Bytes record(5750, 0);
    // Entries are 134 bytes apart, so entry 3 starts at 402 and its media type is at 404; entry
    // 40's print mode is at 5360 + 14 = 5374.
    PutBE(record, 3 * 134 + 0, 1);
    PutBE(record, 3 * 134 + 2, media);
    PutBE(record, 40 * 134 + 14, 7); // entry 40's print mode
    record[5749] = 0x77;
    return record;
}

// 'Pref' 5057, print-to-file set 1: item 5 uses set 3 with sub-folders; the
// fields after the first three are in the host's order.
Bytes SetRecord()
{
    Bytes record(5586, 0);
    // Items are 130 bytes apart, so item 5 starts at 650 and its four fields sit at 650, 652, 654
    // and 656.
    PutBE(record, 5 * 130 + 0, 3);
    PutBE(record, 5 * 130 + 2, 1);
    PutBE(record, 5 * 130 + 4, 1);
    PutLE(record, 5 * 130 + 6, 1); // subFolderParentOnly
    PutBE(record, 0, 1);           // item 0's set
    record[5585] = 0x42;
    return record;
}


} // namespace

TEST(PrintingLegacyFile, RecordsAreReadSwappedAndWrittenBackByteForByte)
{
    RegisterAllPreferenceGroups();
    const std::string path = vorltest::TestRoot() + "/legacy/Prefs";
    // Values here must be ones the import accepts. A value it mends, such as file type 1, would
    // come back changed and break the byte comparison at the end.
    const std::vector<std::pair<short, Bytes>> records = {
        { 5003, PrintingRecord({ 1, 1, 0, 1, 1, 1, 0, 1, 5, 1, 1, 0 }) },
        { 5007, ChooserRecord({ 1, 300, 1, 0, 1, 0, 1 }, 1) },
        { 5031, PrintToFileRecord(2) },
        { 5068, MediaRecord(3) },
        { 5057, SetRecord() },
    };
    vorltest::MakeLegacyFile(path, records);
    vorltest::ReadLegacyPreferenceFile(path);

    const tPrintingPrefs& printing = *getMyPrintingPrefs();
    EXPECT_EQ(printing.autoDeleteAfterPrinting, 1);
    EXPECT_EQ(printing.autoRemoveAfterPrinting, 1);
    EXPECT_EQ(printing.useScsiAdapterBlockSize, 5);
    EXPECT_EQ(printing.doPromptForFileOverlay, 0);
    EXPECT_EQ(printing.reserved[127], 0x5A);
    const tChooserPreferences& chooser = *getMyChooserPrefs();
    // 300 exposes a missing swap: 01 2C read low byte first would give 11265.
    EXPECT_EQ(chooser.forcedDPI, 300);
    EXPECT_EQ(chooser.alwaysPrintThroughProcessor, 1);
    EXPECT_EQ(chooser.useCocoaPrinting, 1);
    const tPrintToFilePrefs& printToFile = *getMyPrintToFilePrefs();
    EXPECT_EQ(int(printToFile.folder.parID), 7340);
    EXPECT_EQ(printToFile.baseName.ToUtf8(), "Portrait");
    EXPECT_EQ(printToFile.saveFileType, 2);
    const tMediaTypePref& media = getMyUPDR150Prefs()->entries[3];
    EXPECT_EQ((std::array<int, 2> { media.turnOn, media.mediaType }), (std::array<int, 2> { 1, 3 }));
    EXPECT_EQ(getMyUPDR150Prefs()->entries[40].printMode, 7);
    // Argument 25 reaches the set that record 5057 was read into.
    const tPrint2FileItem& item = getMyPrint2FileSetPref(25)->entries[5];
    EXPECT_EQ((std::array<int, 4> { item.setNumber, item.alphFlag, item.createSubFolder, item.subFolderParentOnly }),
              (std::array<int, 4> { 3, 1, 1, 1 }));

    vorltest::WriteLegacyPreferenceFile(path);
    // Comparing as hex text makes a mismatch readable, and the record's id is printed with it.
    for (const auto& [id, bytes] : records)
        EXPECT_EQ(vorltest::ToHex(vorltest::ReadLegacyRecord(path, id)), vorltest::ToHex(bytes)) << id;
}

TEST(PrintingLegacyFile, OutOfRangeValuesAreMendedOnImport)
{
    RegisterAllPreferenceGroups();
    const std::string path = vorltest::TestRoot() + "/legacy/Old Prefs";
    vorltest::MakeLegacyFile(path, {
                                       // editable-text prompt 2; deleting without removing
                                       { 5003, PrintingRecord({ 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 2, 1 }) },
                                       // print one as default 5
                                       { 5007, ChooserRecord({ 0, 72, 1, 5, 0, 0, 0 }, 0) },
                                       { 5031, PrintToFileRecord(1) },
                                       { 5068, MediaRecord(1) },
                                   });
    vorltest::ReadLegacyPreferenceFile(path);
    // The prompt accepts no 2, so it falls to 0 rather than being cut to 1.
    EXPECT_EQ(getMyPrintingPrefs()->doPromptForEditableText, 0);
    // The fifth switch asks for deleting while the tenth, removing, is 0; deleting gives way.
    EXPECT_EQ(getMyPrintingPrefs()->autoDeleteAfterPrinting, 0);
    // The fourth field, 5, is brought to 1.
    EXPECT_EQ(getMyChooserPrefs()->doUsePrintOneAsDefault, 1);
    // File type 1 is replaced by 3, whereas the 2 in the test above passes unchanged.
    EXPECT_EQ(getMyPrintToFilePrefs()->saveFileType, 3);
    // Media 1 becomes 2, while 3 is kept in the test above.
    EXPECT_EQ(getMyUPDR150Prefs()->entries[3].mediaType, 2);
    // A set the file does not hold is left at its factory values.
    EXPECT_EQ(getMyPrint2FileSetPref(25)->entries[5].setNumber, 1);
}
