// The slide show's preference group: the record's factory values and its
// stream form byte for byte, blocks of every shorter length, the legacy
// file and the export.

#include "dropview/SlideShowPrefs.h"

#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"

#include "system/PlistValue.h"
#include "framework/Window.h"

#include "PreferenceBlockBytes.h"
#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using prefblock::Bytes;
using prefblock::FillEveryByte;
using prefblock::LittleShort;
using prefblock::RecordBytes;

constexpr const char* kKey = "slideShowPrefs";
// The sizes of the items add up to it: fourteen 16-bit numbers take 28 bytes, six stamps of 26 +
// 128 bytes take 924, the switch takes 2 and the closing block 128, and 28 + 924 + 2 + 128 = 1082.
// The record in memory is 32 bytes shorter, since its reserve has 96 bytes where the stream has
// 128.
constexpr std::size_t kBlockSize = 1082;

// Gives the one record that the read and write functions work on, so a test sets it in place and
// finds the result of a read there. Anything to be compared later has to be copied out before the
// next call changes it.
tSlideShowPrefStruct& Prefs()
{
    return *getMySlideShowPrefs();
}

Bytes BlockBytes()
{
    return prefblock::BlockBytes(kKey);
}

void StoreBytes(const Bytes& bytes)
{
    prefblock::StoreBytes(kKey, bytes);
}

class SlideShowPrefsTest : public ::testing::Test {
protected:
    // The record is filled with 0x5A before the factory values go in, so a field they leave out
    // would show as 0x5A5A instead of a chance zero. Each test then starts from the factory
    // record, whatever the one before it left.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        std::memset(static_cast<void*>(&Prefs()), 0x5A, sizeof(tSlideShowPrefStruct));
        ASSERT_TRUE(setMySlideShowPrefToFactoryDefaults(&Prefs()));
    }
};

TEST_F(SlideShowPrefsTest, FactoryRecordStreamsToItsGoldenBytes)
{
    EXPECT_FALSE(setMySlideShowPrefToFactoryDefaults(nullptr));
    myWriteSlideShowPref(false);
    const Bytes b = BlockBytes();
    ASSERT_EQ(b.size(), kBlockSize);

    // delay 240, resize 2 and 2, still for 120 seconds, one cell, previews.
    EXPECT_EQ(vorltest::ToHex(b.data(), 28),
              "F0 00 00 00 00 00 00 00 02 00 02 00 00 00 00 00 00 00 78 00 01 00 01 00 01 00 00 00");
    // Every stamp unused, along the monitor's edges, black 12 point in font
    // 3, a file name (stamp 2: the folder name), horizontal, its block zero.
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // Stamp k starts after the 28 bytes of numbers and k stamps of 154 bytes: stamp 2 at 28 +
        // 308 = 336.
        const std::size_t at = 28 + 154 * k;
        const SInt16 type = k == 2 ? 4 : 3;
        // In stream order: use, relativeToMonitor, the text style's red, green, blue, size, font,
        // face and justification, then type, hideExtension, rotation and alignToTop. Thirteen
        // items of 2 bytes put the stamp's block at offset 26.
        const SInt16 items[] = { 0, 1, 0, 0, 0, 12, 3, 0, 0, type, 0, 3, 0 };
        for (std::size_t i = 0; i < std::size(items); ++i)
            EXPECT_EQ(LittleShort(b, at + 2 * i), items[i]) << "item " << i;
        // The type is item 9, so it lies 2 * 9 = 18 bytes into the stamp; the offset is spelled
        // out here on its own.
        EXPECT_EQ(LittleShort(b, at + 18), type);
        EXPECT_EQ(Bytes(b.begin() + std::ptrdiff_t(at + 26), b.begin() + std::ptrdiff_t(at + 154)), Bytes(128, 0));
    }
    // The chroma-key switch, the reserve and the zeros after it.
    EXPECT_EQ(Bytes(b.begin() + 952, b.end()), Bytes(130, 0));
}

TEST_F(SlideShowPrefsTest, FactoryDefaultsClearTheWholeRecord)
{
    tSlideShowPrefStruct& p = Prefs();
    // The fields are given other contents first, so the zeros checked below must have been written
    // by the factory call.
    FillEveryByte(p);
    ASSERT_TRUE(setMySlideShowPrefToFactoryDefaults(&p));
    EXPECT_EQ(p.stamps[4].hideExtension, 0);
    EXPECT_EQ(p.stamps[5].reserved[7], 0);
    EXPECT_EQ(p.stamps[3].textStyle.justification, 0);
    EXPECT_EQ(p.showCKImagePreview, 0);
    EXPECT_EQ(Bytes(p.reserved, p.reserved + sizeof p.reserved), Bytes(96, 0));
    for (SInt16 flag : { p.showSlideControlWindow, p.enableExpertMode, p.useHighResImages, p.jumpToLastSlide,
                         p.slideShowOfMarkedImages, p.autoStartSlideShow, p.slideShowOnExternalMonitor })
        EXPECT_EQ(flag, 0);
}

TEST_F(SlideShowPrefsTest, EveryByteSurvivesTheStoreAndTheBlockIsTheRecordInLittleEndian)
{
    tSlideShowPrefStruct& p = Prefs();
    FillEveryByte(p);
    // Taken before the write, so the block is compared with what the record held when it was
    // handed over, and the later read with the same bytes.
    const Bytes written = RecordBytes(p);
    myWriteSlideShowPref(true);
    const Bytes block = BlockBytes();
    ASSERT_EQ(block.size(), kBlockSize);

    // Item by item in record order, 16-bit items little-endian: the block
    // holds the record's bytes as they lie on this machine, then 32 zeros.
    Bytes expected = written;
    expected.resize(kBlockSize, 0);
    EXPECT_EQ(block, expected);
    // Checks two offsets apart from the whole comparison: 28 + 462 + 18 = 508 for the type of
    // stamp 3, and 28 + 924 = 952 for the switch behind the last stamp.
    EXPECT_EQ(LittleShort(block, 28 + 154 * 3 + 18), p.stamps[3].type);
    EXPECT_EQ(LittleShort(block, 952), p.showCKImagePreview);

    // The factory values wipe the record, so the bytes compared next can only have come from the
    // stored block. This read takes them as they are, without bringing them into range.
    setMySlideShowPrefToFactoryDefaults(&p);
    myReadSlideShowPref();
    EXPECT_EQ(RecordBytes(p), written);
    myWriteSlideShowPref(false);
    EXPECT_EQ(BlockBytes(), block);

    // Reading all preferences reads it too, and brings every field into
    // its range.
    tSlideShowPrefStruct valid = p;
    validateSlideShowPref(&valid);
    setMySlideShowPrefToFactoryDefaults(&p);
    ReadPreferences();
    EXPECT_EQ(RecordBytes(p), RecordBytes(valid));
}

TEST_F(SlideShowPrefsTest, ThirtyBytesRestoreTheNumbersAndStampZerosUse)
{
    tSlideShowPrefStruct source;
    FillEveryByte(source);
    Bytes blob = RecordBytes(source);
    // 30 bytes are the fourteen numbers (28) and the first item of stamp 0 (2), so the block ends
    // just before relativeToMonitor.
    blob.resize(30);
    StoreBytes(blob);

    const Bytes before = RecordBytes(Prefs());
    myReadSlideShowPref();
    const tSlideShowPrefStruct& p = Prefs();
    EXPECT_EQ(p.delay, source.delay);
    EXPECT_EQ(p.slideShowOnExternalMonitor, source.slideShowOnExternalMonitor);
    EXPECT_EQ(p.stamps[0].use, source.stamps[0].use);
    // Both values are the factory's: the read leaves what the block doesn't reach as it was and
    // neither clears it nor fills it from elsewhere.
    EXPECT_EQ(p.stamps[0].relativeToMonitor, 1);
    EXPECT_EQ(p.stamps[2].type, 4);
    const Bytes after = RecordBytes(p);
    EXPECT_EQ(Bytes(after.begin() + 30, after.end()), Bytes(before.begin() + 30, before.end()));
}

// A short block loads in whole items: an item that is cut contributes nothing, and the record
// keeps its former bytes from there on. The expected record is built from the item ends alone, for
// each length from 0 to 1081.
TEST_F(SlideShowPrefsTest, BlocksCutAtEveryLengthLoadAsFarAsTheyGo)
{
    tSlideShowPrefStruct source;
    FillEveryByte(source);
    Bytes whole = RecordBytes(source);
    whole.resize(kBlockSize, 0);

    // The ends of the block's items: fourteen numbers, per stamp thirteen
    // numbers and its 128-byte block, the switch, the closing block.
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    // Advances the running offset and notes it as an item's end, so the list starts 2, 4, 6 and
    // closes with 954 and 1082.
    const auto add = [&](std::size_t size) { ends.push_back(at += size); };
    for (int i = 0; i < 14; ++i)
        add(2);
    for (int k = 0; k < 6; ++k) {
        for (int i = 0; i < 13; ++i)
            add(2);
        add(128);
    }
    add(2);
    add(128);
    ASSERT_EQ(at, kBlockSize);

    const tSlideShowPrefStruct factory = Prefs();
    for (std::size_t length = 0; length < kBlockSize; ++length) {
        SCOPED_TRACE(length);
        // Put back for each length, because the read before it has already changed the front of
        // the record.
        Prefs() = factory;
        StoreBytes(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
        ASSERT_NO_THROW(myReadSlideShowPref());
        // The last item end that the length reaches. At length 29 it is 28; at 100 it is 54, since
        // the 128-byte block of stamp 0 runs from 54 to 182 and is cut. From 954 to 1081 it stays
        // 954, so a partial closing block loads no reserve bytes.
        std::size_t loaded = 0;
        for (std::size_t end : ends)
            if (end <= length)
                loaded = end;
        Bytes expected = RecordBytes(factory);
        // At most 954 bytes are copied, which stays inside the 1050-byte record even though the
        // block is longer.
        std::memcpy(expected.data(), whole.data(), loaded);
        ASSERT_EQ(RecordBytes(Prefs()), expected);
    }
}

TEST_F(SlideShowPrefsTest, LegacyFileKeepsTheRecordRaw)
{
    tSlideShowPrefStruct& p = Prefs();
    FillEveryByte(p);
    const Bytes raw = RecordBytes(p);
    const std::string source = vorltest::TestRoot() + "/older/VORL-X v13 Prefs";
    // The legacy record 5036 is the record's own 1050 bytes, without the 32 zeros that end the
    // stored block.
    vorltest::MakeLegacyFile(source, { { 5036, raw } });

    // Read, the record is the raw one with every field in its range.
    tSlideShowPrefStruct valid = p;
    validateSlideShowPref(&valid);
    setMySlideShowPrefToFactoryDefaults(&p);
    vorltest::ReadLegacyPreferenceFile(source);
    EXPECT_EQ(RecordBytes(p), RecordBytes(valid));
    // Sets the record for the second half, so the writing is tested on known values even when the
    // comparison above has failed.
    p = valid;

    const std::string written = vorltest::TestRoot() + "/written/VORL-X v13 Prefs";
    // The file starts without records, so the 5036 found in it afterwards must come from the
    // write.
    vorltest::MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);
    EXPECT_EQ(vorltest::ReadLegacyRecord(written, 5036), RecordBytes(valid));
}

// A damaged stored block or a legacy record is brought into range on
// reading: a delay that would never show a page, a grid of more cells than
// a 1920 x 1080 screen shows at 64 pixels (15 rows, 27 columns), choices
// that do not exist.
TEST_F(SlideShowPrefsTest, ReadingBringsEveryFieldIntoItsRange)
{
    // The limits for rows and columns depend on the screen, so its size is fixed here. With
    // 5-pixel gaps, 27 columns of 64 pixels take 5 + 27 * 69 = 1868 of the 1920, and a 28th would
    // need 1937; 15 rows take 1040 of the 1080, and a 16th would need 1109.
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080) }; });
    struct Case {
        const char* what;
        SInt16 tSlideShowPrefStruct::*field;
        SInt16 stored, read;
    };
    // Numbers are clamped to the nearest limit: a delay to 60 to 1800 ticks, rows and columns to 1
    // up to the screen's limit. The choices that do not exist come back as the factory's: 2 for
    // both fittings and 1 for the image size. The switch value 5 becomes 1.
    const Case cases[] = {
        { "negative delay", &tSlideShowPrefStruct::delay, -5, 60 },
        { "no delay", &tSlideShowPrefStruct::delay, 0, 60 },
        { "a delay of 10 s", &tSlideShowPrefStruct::delay, 600, 600 },
        { "an hour's delay", &tSlideShowPrefStruct::delay, 32767, 1800 },
        { "300 rows", &tSlideShowPrefStruct::rows, 300, 15 },
        { "15 rows", &tSlideShowPrefStruct::rows, 15, 15 },
        { "no rows", &tSlideShowPrefStruct::rows, 0, 1 },
        { "32767 columns", &tSlideShowPrefStruct::cols, 32767, 27 },
        { "negative columns", &tSlideShowPrefStruct::cols, -3, 1 },
        { "fitting 9", &tSlideShowPrefStruct::resizeMode, 9, 2 },
        { "upsizing 0", &tSlideShowPrefStruct::resizeModeForUpsizing, 0, 2 },
        { "image size 7", &tSlideShowPrefStruct::imageSize, 7, 1 },
        { "start after -1 s", &tSlideShowPrefStruct::autoStartSeconds, -1, 1 },
        { "expert switch 5", &tSlideShowPrefStruct::enableExpertMode, 5, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shared record holds factory values at this point, from the setup or from the end of
        // the last round, so just the one field differs.
        tSlideShowPrefStruct stored = Prefs();
        stored.*c.field = c.stored;
        Bytes block = RecordBytes(stored);
        block.resize(kBlockSize, 0);
        StoreBytes(block);
        setMySlideShowPrefToFactoryDefaults(&Prefs());
        ReadPreferences();
        EXPECT_EQ(Prefs().*c.field, c.read);

        // The reference points into the array, so the pointer difference is the case's index and
        // each case gets a folder of its own.
        const std::string legacy = vorltest::TestRoot() + "/older " + std::to_string(&c - cases) + "/VORL-X v13 Prefs";
        vorltest::MakeLegacyFile(legacy, { { 5036, RecordBytes(stored) } });
        setMySlideShowPrefToFactoryDefaults(&Prefs());
        vorltest::ReadLegacyPreferenceFile(legacy);
        EXPECT_EQ(Prefs().*c.field, c.read) << "legacy record";
        setMySlideShowPrefToFactoryDefaults(&Prefs());
    }
    // Takes the fixed screen away again, since the provider outlasts the test.
    SetDisplayProvider(nullptr);
}

TEST_F(SlideShowPrefsTest, ExportNamesTheNumbersStampsOneToFourAndTheSwitch)
{
    tSlideShowPrefStruct& p = Prefs();
    // Each number gets its place in the record, 1 to 14, so two fields exported under each other's
    // names would be noticed. The delay is then made negative: the export gives -2 as it stands,
    // although reading would raise it to 60.
    SInt16 value = 1;
    for (SInt16* field : { &p.delay, &p.showSlideControlWindow, &p.enableExpertMode, &p.useHighResImages,
                           &p.resizeMode, &p.resizeModeForUpsizing, &p.jumpToLastSlide, &p.slideShowOfMarkedImages,
                           &p.autoStartSlideShow, &p.autoStartSeconds, &p.rows, &p.cols, &p.imageSize,
                           &p.slideShowOnExternalMonitor })
        *field = value++;
    p.delay = -2;
    tMonitorStamp& s = p.stamps[4];
    s.use = 1;
    s.textStyle = tTextInfo { 65535, 0, 256, 18, 21, 1, -1 };
    s.type = 5;
    s.hideExtension = 1;
    s.rotation = 2;
    s.alignToTop = 1;
    // Stamp 5 and the reserve get values as well, so their absence from the export can't be put
    // down to being empty.
    p.stamps[5].use = 1;
    p.showCKImagePreview = 1;
    p.reserved[0] = 9;

    const PlistValue d = CopyPreferenceDumpDictionary().value("slideShowPrefs");
    ASSERT_TRUE(d.isDictionary());
    const char* const numbers[] = { "delay",
                                    "showSlideControlWindow",
                                    "enableExpertMode",
                                    "useHighResImages",
                                    "resizeMode",
                                    "resizeModeForUpsizing",
                                    "jumpToLastSlide",
                                    "slideShowOfMarkedImages",
                                    "autoStartSlideShow",
                                    "autoStartSeconds",
                                    "rows",
                                    "cols",
                                    "imageSize",
                                    "slideShowOnExternalMonitor" };
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(d.value(numbers[i]).toInteger(), i == 0 ? -2 : long(i + 1)) << numbers[i];

    // Both lists are sorted because only the set of names matters: fourteen numbers, four stamps
    // and the switch make 19.
    QStringList keys = d.keys();
    keys.sort();
    QStringList wanted { "Stamp 1", "Stamp 2", "Stamp 3", "Stamp 4", "showCKImagePreview" };
    for (const char* n : numbers)
        wanted << n;
    wanted.sort();
    EXPECT_EQ(keys, wanted); // no stamp 0 or 5, no reserve

    const PlistValue stamp = d.value("Stamp 4");
    EXPECT_EQ(stamp.keys().size(), 7);
    EXPECT_EQ(stamp.value("use").toInteger(), 1);
    EXPECT_EQ(stamp.value("relativeToMonitor").toInteger(), 1);
    EXPECT_EQ(stamp.value("type").toInteger(), 5);
    EXPECT_EQ(stamp.value("hideExtension").toInteger(), 1);
    EXPECT_EQ(stamp.value("rotation").toInteger(), 2);
    EXPECT_EQ(stamp.value("alignToTop").toInteger(), 1);
    const PlistValue style = stamp.value("textStyle");
    // The colour parts are exported as signed 16-bit numbers, so 65535 comes out as -1 while 256
    // stays 256.
    EXPECT_EQ(style.value("textColor").value("red").toInteger(), -1);
    EXPECT_EQ(style.value("textColor").value("blue").toInteger(), 256);
    EXPECT_EQ(style.value("size").toInteger(), 18);
    EXPECT_EQ(style.value("font").toInteger(), 21);
    EXPECT_EQ(style.value("face").toInteger(), 1);
    EXPECT_EQ(style.value("justification").toInteger(), -1);
    EXPECT_EQ(d.value("Stamp 2").value("type").toInteger(), 4);
    EXPECT_EQ(d.value("showCKImagePreview").toInteger(), 1);
    // Without a record the conversion gives a null value instead of an empty dictionary.
    EXPECT_TRUE(myConvertSlideShowPrefs(nullptr).isNull());
}

} // namespace
