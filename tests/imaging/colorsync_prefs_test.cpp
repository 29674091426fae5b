// The ColorSync preference group: the stream of 47,550 bytes, factory values
// and validation, the big-endian form, the readable dump, the store's
// registration and the legacy file's 'Pref' 5005.

#include "prefs/ColorSyncPrefs.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "base/CBufferStream_AC.h"
#include "base/MacMemory.h"
#include "base/StreamFilters.h"
#include "files/Resources.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace {

// A record with every byte set to something other than zero; profile names
// keep a length a name can have.
tColorSyncPrefs ScrambledRecord(unsigned seed)
{
    tColorSyncPrefs record {};
    std::mt19937 random(seed);
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // The remainder lies between 0 and 254, so adding 1 gives 1 to 255. All bytes of the record
    // are filled, reserved ones included, so a field left out of the stream or the swap is
    // noticed.
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = UInt8(random() % 255 + 1);
    // A name field has 64 bytes, one for the length and 63 for characters, so the length is
    // brought into 0 to 63: 200 becomes 8. A length of 128 becomes 0, the one way a zero can get
    // into the record.
    for (FSSpec* fileSpec : { &record.monitorProfile, &record.printerProfile, &record.scannerProfile })
        fileSpec->name[0] %= 64;
    for (tPrinterColorSyncPrefs& printer : record.printerPrefs)
        printer.profile.name[0] %= 64;
    return record;
}

bool SameBytes(const tColorSyncPrefs& a, const tColorSyncPrefs& b)
{
    // The raw memory is compared, so reserved bytes and the unused tail of each name count as well
    // as the fields.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

UInt16 BigEndianAt(const tColorSyncPrefs& record, std::size_t offset)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    // The first byte is taken as the high one by arithmetic, so the answer does not depend on the
    // host: bytes 01 02 read as 0x0102.
    return UInt16(bytes[offset] << 8 | bytes[offset + 1]);
}

} // namespace

// The record goes from memory to the user defaults and back. The groups are registered first, and
// the two seeds give two unrelated records.
TEST(ColorSyncPrefs, StreamOfAnyRecordIsItsSizeAndReadsBackEqual)
{
    RegisterAllPreferenceGroups();
    for (unsigned seed : { 1u, 2u }) {
        const tColorSyncPrefs original = ScrambledRecord(seed);
        *getMyColorSyncPrefs() = original;
        myWriteColorSyncPref(false);
        const QByteArray stored = ReadFromMyUserDefaults(QStringLiteral("colorsyncPrefs")).toData();
        EXPECT_EQ(stored.size(), 47550);
        // Little-endian items: the switch at the start, the last switch before the reserved block.
        EXPECT_EQ(UInt8(stored[0]), reinterpret_cast<const unsigned char*>(&original)[0]);
        // The live record is cleared between writing and reading; otherwise the comparison would
        // pass even if nothing were read.
        setMyColorSyncPrefToFactoryDefaults(getMyColorSyncPrefs());
        myReadColorSyncPref();
        EXPECT_TRUE(SameBytes(*getMyColorSyncPrefs(), original)) << seed;
    }
}

TEST(ColorSyncPrefs, FactoryRecordIsAllZeroAndValidationMendsOnlyTheEmbeddedSwitch)
{
    tColorSyncPrefs record = ScrambledRecord(3);
    ASSERT_TRUE(setMyColorSyncPrefToFactoryDefaults(&record));
    const tColorSyncPrefs zero {};
    EXPECT_TRUE(SameBytes(record, zero));
    // A null record is refused with false rather than written through.
    EXPECT_FALSE(setMyColorSyncPrefToFactoryDefaults(nullptr));

    // Only 0 and 1 are kept as they are; a larger value and a negative one both fall back to 0.
    const struct {
        SInt16 stored;
        SInt16 validated;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 0 }, { -1, 0 } };
    for (const auto& c : cases) {
        record = ScrambledRecord(4);
        record.applyEmbeddedProfile = c.stored;
        const tColorSyncPrefs before = record;
        validateColorSyncPrefs(&record);
        EXPECT_EQ(record.applyEmbeddedProfile, c.validated) << c.stored;
        // The one field that may change is put back so that the rest can be compared in one go.
        // With 2 stored, validation makes it 0, this line makes it 2 again, and the record must
        // then equal the copy.
        record.applyEmbeddedProfile = before.applyEmbeddedProfile;
        EXPECT_TRUE(SameBytes(record, before));
    }
}

TEST(ColorSyncPrefs, BigEndianFormSwapsTheNumbersOnly)
{
    tColorSyncPrefs record {};
    // The values have different high and low bytes, so a number that was not swapped cannot pass
    // for one that was.
    record.doUseColorMatching = 0x0102;
    record.scannerProfile.vRefNum = -100;
    record.scannerProfile.parID = 0x11223344;
    // The length byte 6 and six characters make the seven bytes copied.
    std::memcpy(record.scannerProfile.name, "\x06" "In.icc", 7);
    record.printerPrefs[5].useProfile = 0x0304;
    record.printerPrefs[5].printer = 0x0506;
    record.printerPrefs[5].profile.parID = 0x55667788;
    record.printerPrefs[5].embedSourceImageProfileInOutput = 0x0708;
    record.printerProfileDesc[5] = CStr255_AC("Dye sub");
    record.scannerProfileDesc = CStr255_AC("Camera");
    record.applyEmbeddedProfile = 0x090A;
    record.useMonitorProfile = 0x0B0C;
    const tColorSyncPrefs host = record;

    swapFromHost_MyColorSyncPrefs(record, true);
    EXPECT_EQ(BigEndianAt(record, 0), 0x0102);
    // The offset is the two-byte switch plus two file specs of 70 bytes each (2 for vRefNum, 4 for
    // parID, 64 for the name): 2 + 140 = 142. The value -100 is stored as FF 9C.
    EXPECT_EQ(BigEndianAt(record, 142), UInt16(-100));
    // parID has four bytes, and reading its first two gives the upper half, 0x1122.
    EXPECT_EQ(BigEndianAt(record, 144), 0x1122);
    // The printer table starts at 212, where the third file spec ends, and has 202 bytes per
    // entry, so entry 5 begins at 1222. Inside it the switch is at 0, printer at 2, the profile at
    // 4 with its parID at 6, and the embedding switch at 4 + 70 = 74.
    EXPECT_EQ(BigEndianAt(record, 212 + 5 * 202), 0x0304);
    EXPECT_EQ(BigEndianAt(record, 212 + 5 * 202 + 2), 0x0506);
    EXPECT_EQ(BigEndianAt(record, 212 + 5 * 202 + 6), 0x5566);
    EXPECT_EQ(BigEndianAt(record, 212 + 5 * 202 + 74), 0x0708);
    EXPECT_EQ(BigEndianAt(record, 46524), 0x090A);
    EXPECT_EQ(BigEndianAt(record, 46526), 0x0B0C);
    // Names and descriptions are bytes, not numbers, so they must come through the swap unchanged.
    EXPECT_EQ(std::memcmp(record.scannerProfile.name, host.scannerProfile.name, 64), 0);
    EXPECT_EQ(record.printerProfileDesc[5].ToUtf8(), "Dye sub");
    EXPECT_EQ(record.scannerProfileDesc.ToUtf8(), "Camera");

    // Two different functions make the round trip: swapFromHost_MyColorSyncPrefs goes out of host
    // order and swap_MyColorSyncPrefs comes back to it.
    swap_MyColorSyncPrefs(record, true);
    EXPECT_TRUE(SameBytes(record, host));
    // Any record: swapping there and back is the identity.
    tColorSyncPrefs scrambled = ScrambledRecord(5);
    const tColorSyncPrefs copy = scrambled;
    swapFromHost_MyColorSyncPrefs(scrambled, true);
    // Shows that the first swap did something; two functions that did nothing would also restore
    // the record.
    EXPECT_FALSE(SameBytes(scrambled, copy));
    swap_MyColorSyncPrefs(scrambled, true);
    EXPECT_TRUE(SameBytes(scrambled, copy));
}

TEST(ColorSyncPrefs, DumpHasOneDictionaryPerPrinterTypeOneToFiftyEight)
{
    // Printer names for types 1 to 100 in a resources folder of the test's own.
    const std::string resources = vorltest::TestRoot() + "/Resources";
    std::filesystem::create_directories(resources);
    // The names are a JSON list under the key 4002. Only the first entry goes without a comma
    // before it.
    std::string names = "{ \"4002\": [";
    for (int i = 1; i <= 100; ++i)
        names += (i > 1 ? ", \"Printer " : "\"Printer ") + std::to_string(i) + "\"";
    names += "] }";
    vorltest::WriteFileBytes(resources + "/strings.json", std::vector<unsigned char>(names.begin(), names.end()));
    // The folder is made the resources path only after strings.json is in it, so the names are
    // there when the dump asks for them.
    SetBundleResourcesPath(resources);

    tColorSyncPrefs record {};
    record.doUseColorMatching = 1;
    record.printerPrefs[7].useProfile = 1;
    record.printerPrefs[7].printer = 3;
    record.monitorProfileDesc = CStr255_AC("Studio Display");
    record.applyEmbeddedProfile = 1;
    // A profile that exists is given as its path; one that does not is left out.
    const std::string profilePath = vorltest::TestRoot() + "/scanner.icc";
    // The content is 200 bytes of value 1, which is no profile: for the dump the file only has to
    // exist.
    vorltest::WriteFileBytes(profilePath, std::vector<unsigned char>(200, 1));
    record.scannerProfile = pathToFSSpec(QString::fromStdString(profilePath));
    record.monitorProfile = record.scannerProfile;
    // Changing the first letter gives Xcanner.icc in the same folder, a spec that is well formed
    // but names no file.
    record.monitorProfile.name[1] = 'X';

    const PlistValue dump = myConvertColorSyncPrefs(&record);
    EXPECT_EQ(dump.value(QStringLiteral("doUseColorMatching")).toInteger(), 1);
    EXPECT_EQ(dump.value(QStringLiteral("scannerProfile")).toString().toStdString(), profilePath);
    EXPECT_TRUE(dump.value(QStringLiteral("monitorProfile")).isNull());
    // This spec was never filled in, so an all-zero spec is left out in the same way as one whose
    // file is gone.
    EXPECT_TRUE(dump.value(QStringLiteral("printerProfile")).isNull());
    EXPECT_EQ(dump.value(QStringLiteral("monitorProfileDesc")).toString(), QStringLiteral("Studio Display"));
    EXPECT_EQ(dump.value(QStringLiteral("applyEmbeddedProfile")).toInteger(), 1);
    int printers = 0;
    // The loop goes past both ends on purpose. Names exist up to 100, so the end at 58 comes from
    // the dump and not from a lack of names.
    for (int i = 0; i <= 100; ++i) {
        const PlistValue entry = dump.value(QStringLiteral("Printer %1").arg(i));
        EXPECT_EQ(entry.isDictionary(), i >= 1 && i <= 58) << i;
        // A bool adds 0 or 1, so this counts the dictionaries.
        printers += entry.isDictionary();
    }
    EXPECT_EQ(printers, 58);
    const PlistValue seven = dump.value(QStringLiteral("Printer 7"));
    EXPECT_EQ(seven.value(QStringLiteral("useProfile")).toInteger(), 1);
    EXPECT_EQ(seven.value(QStringLiteral("printer")).toInteger(), 3);
    EXPECT_EQ(seven.value(QStringLiteral("embedSourceImageProfileInOutput")).toInteger(), 0);
    EXPECT_FALSE(myConvertColorSyncPrefs(nullptr).isDictionary());

    // A path that names nothing gives an all-zero FSSpec.
    const FSSpec none = pathToFSSpec(QStringLiteral("/nonexistent/profile.icc"));
    const FSSpec zero {};
    EXPECT_EQ(std::memcmp(&none, &zero, sizeof zero), 0);
}

TEST(ColorSyncPrefs, StoreRegistrationFactoryListAndDump)
{
    RegisterAllPreferenceGroups();
    const tPreferenceGroup* group = FindPreferenceGroup(QStringLiteral("colorsyncPrefs"));
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->name, "tColorSyncPrefs");
    EXPECT_EQ(group->recordSize, 47550u);
    EXPECT_STREQ(group->dumpKey, "colorSyncPrefs");

    *getMyColorSyncPrefs() = ScrambledRecord(6);
    // The live record has just been scrambled, so zeros here prove that the factory dictionary is
    // not built from the current settings.
    const QByteArray factory = CopyFactoryPreferencesDictionary()
                                   .value(QString::fromLatin1(kPrefsDictionaryKey))
                                   .value(QStringLiteral("colorsyncPrefs"))
                                   .toData();
    EXPECT_EQ(factory, QByteArray(47550, '\0'));
    // The dump key has a capital S where the key in the user defaults has a small one; the two are
    // not interchangeable.
    EXPECT_TRUE(CopyPreferenceDumpDictionary().value(QStringLiteral("colorSyncPrefs")).isDictionary());
}

TEST(ColorSyncPrefs, LegacyFileCarriesTheRecordAsPref5005)
{
    RegisterAllPreferenceGroups();
    const std::string folder = vorltest::TestRoot() + "/legacy";
    std::filesystem::create_directories(folder);
    FSSpec folderSpec {};
    ASSERT_EQ(PathToFSSpec(folder, &folderSpec), noErr);
    // folderSpec holds the parent's ID and the folder's own name, so the path has to go down by
    // that name: ":legacy:VORL-X v13 Prefs", the leading colon making it relative to the parent.
    CStr255_AC partial(":");
    partial += folderSpec.name;
    partial += ":VORL-X v13 Prefs";
    FSSpec fileSpec {};
    // fnfErr is the expected answer: the file does not exist yet, but the spec is filled in and
    // serves to create it on the next line.
    ASSERT_EQ(FSMakeFSSpec(folderSpec.vRefNum, folderSpec.parID, partial, &fileSpec), fnfErr);
    FSpCreateResFile(&fileSpec, MakeOSType("ZARe"), MakeOSType("pref"), 0);
    ASSERT_EQ(ResError(), noErr);
    const std::string path = folder + "/VORL-X v13 Prefs";

    tColorSyncPrefs& prefs = *getMyColorSyncPrefs();
    setMyColorSyncPrefToFactoryDefaults(&prefs);
    prefs.doUseColorMatching = 1;
    prefs.printerPrefs[5].useProfile = 1;
    prefs.applyEmbeddedProfile = 1;
    prefs.scannerProfileDesc = CStr255_AC("Camera");
    const tColorSyncPrefs written = prefs;

    // The current resource file is a setting of the whole process, so it is remembered here and
    // put back at the end.
    const SInt16 saved = CurResFile();
    SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    // Get1Resource looks only in the current resource file, so the opened file has to be made
    // current first.
    UseResFile(ref);
    TVorl1000Preferences legacy;
    ASSERT_EQ(legacy.WritePrefs(), noErr);
    Handle h = Get1Resource(MakeOSType("Pref"), 5005);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GetHandleSize(h), Size(47550));
    const auto* bytes = reinterpret_cast<const unsigned char*>(*h);
    // The switch is 1, stored as 00 01, so the second byte holds it. The same goes for the odd
    // offsets in the next two checks. These bytes must be read before CloseResFile, which frees
    // the handle.
    EXPECT_EQ(bytes[1], 1); // big-endian
    EXPECT_EQ(bytes[212 + 5 * 202 + 1], 1);
    EXPECT_EQ(bytes[46525], 1);
    CloseResFile(ref);

    // The record is cleared so that the values compared at the end can only have come from the
    // file.
    setMyColorSyncPrefToFactoryDefaults(&prefs);
    ref = OpenResFileAtPath(path, fsRdWrPerm);
    UseResFile(ref);
    legacy.ReadPrefs();
    CloseResFile(ref);
    UseResFile(saved);
    EXPECT_TRUE(SameBytes(prefs, written));
}
