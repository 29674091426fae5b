// The external video monitors' preference group: the record's stream form
// byte for byte, a damaged block, the store, the legacy file, the export and
// the stamps' titles.

#include "dropview/ExternalVideoPrefs.h"

#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"

#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include "PreferenceBlockBytes.h"
#include "support/LegacyResourceFile.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using prefblock::Bytes;
using prefblock::FillEveryByte;
using prefblock::LittleShort;

// The spelling is part of the stored key. Changing it here alone would make the helpers below look
// for a block that the preference code does not write.
constexpr const char* kKey = "exernalVideoPrefs";

// Fetches what is in the store, not the record in memory, so a test has to call
// myWriteExternalVideoPrefs() first to see its changes.
Bytes BlockBytes()
{
    return prefblock::BlockBytes(kKey);
}

void StoreBytes(const Bytes& bytes)
{
    prefblock::StoreBytes(kKey, bytes);
}

class ExternalVideoPrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // Clearing comes first because the factory settings skip label 0 and hideExtension, which
        // would otherwise carry over from the test before.
        std::memset(static_cast<void*>(getMyExternalVideoPref()), 0, sizeof(tExternalVideoPrefStruct));
        ASSERT_TRUE(setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref()));
    }
};

TEST_F(ExternalVideoPrefsTest, FactoryRecordStreamsToItsGoldenBytes)
{
    EXPECT_FALSE(setMyExternalVideoPrefToFactoryDefaults(nullptr));
    myWriteExternalVideoPrefs(false);
    const Bytes b = BlockBytes();
    // The size adds up as 8 bytes of switches, five stamps of 154, six labels of 256 and a tail of
    // 128: 8 + 770 + 1536 + 128 = 2442. The offsets used below follow from these sizes.
    ASSERT_EQ(b.size(), 2442u);
    // Four little-endian shorts: monitors on, orientation matched, rotation mode 2, shift
    // direction 1.
    EXPECT_EQ(vorltest::ToHex(b.data(), 8), "01 00 01 00 02 00 01 00");

    // Stamp 1 at 162: unused, relative to the monitor, black 12 point font 3,
    // a file name, horizontal; stamp 2's type is the folder name.
    const SInt16 stamp1[] = { 0, 1, 0, 0, 0, 12, 3, 0, 0, 3, 0, 3, 0 };
    // Stamp 1 begins at 8 + 154 = 162. Its thirteen shorts take 26 bytes, so its reserve runs from
    // 188 to 316, where stamp 2 begins. The type is item 9, at 162 + 18 = 180.
    for (std::size_t i = 0; i < std::size(stamp1); ++i)
        EXPECT_EQ(LittleShort(b, 162 + 2 * i), stamp1[i]) << "stamp 1 item " << i;
    EXPECT_EQ(LittleShort(b, 180), 3);
    EXPECT_EQ(LittleShort(b, 334), 4);
    EXPECT_EQ(LittleShort(b, 8 + 18), 3);          // stamp 0 like the others
    EXPECT_EQ(LittleShort(b, 8 + 154 * 4 + 18), 3); // stamp 4
    EXPECT_EQ(Bytes(b.begin() + 188, b.begin() + 316), Bytes(128, 0));

    EXPECT_EQ(b[778], 0); // label 0 empty
    // The labels begin at 8 + 5 * 154 = 778, each a length byte and its text in 256 bytes, which
    // puts label 1 at 1034.
    EXPECT_EQ(b[1034], 12);
    EXPECT_EQ(std::string(b.begin() + 1035, b.begin() + 1047), "Set MonitorA");
    EXPECT_EQ(b[778 + 5 * 256], 12);
    EXPECT_EQ(std::string(b.begin() + 778 + 5 * 256 + 1, b.begin() + 778 + 5 * 256 + 13), "Set MonitorE");
    EXPECT_EQ(Bytes(b.begin() + 2314, b.end()), Bytes(128, 0)); // preview switch, colour, reserve
}

TEST_F(ExternalVideoPrefsTest, FactoryDefaultsKeepLabelZeroAndHideExtension)
{
    tExternalVideoPrefStruct& p = *getMyExternalVideoPref();
    std::memcpy(p.labels[0], "\x04Hall", 5);
    p.stamps[3].hideExtension = 1;
    p.stamps[3].reserved[5] = 9;
    p.reserved[0] = 9;
    // A second reset on a record in use: label 0 and hideExtension survive it, while the reserved
    // bytes are cleared.
    setMyExternalVideoPrefToFactoryDefaults(&p);
    EXPECT_EQ(p.labels[0][0], 4);
    EXPECT_EQ(p.stamps[3].hideExtension, 1);
    EXPECT_EQ(p.stamps[3].reserved[5], 0);
    EXPECT_EQ(p.reserved[0], 0);
}

TEST_F(ExternalVideoPrefsTest, EveryByteSurvivesTheStoreAndAReadBack)
{
    tExternalVideoPrefStruct& p = *getMyExternalVideoPref();
    FillEveryByte(p);
    tExternalVideoPrefStruct written;
    std::memcpy(static_cast<void*>(&written), &p, sizeof p);
    myWriteExternalVideoPrefs(true);
    const Bytes first = BlockBytes();
    ASSERT_EQ(first.size(), 2442u);

    // The reset puts other values into the record, so the match below has to come from reading the
    // block. Writing once more must then give the same bytes, which shows that nothing shifts on a
    // round trip.
    setMyExternalVideoPrefToFactoryDefaults(&p);
    myReadExternalVideoPrefs();
    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);
    myWriteExternalVideoPrefs(false);
    EXPECT_EQ(BlockBytes(), first);

    // Reading all preferences reads it too.
    setMyExternalVideoPrefToFactoryDefaults(&p);
    ReadPreferences();
    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);
}

TEST_F(ExternalVideoPrefsTest, ShortBlockStopsAtItsEndWithParamErrAndChangesNothing)
{
    Bytes whole(2442, 0x11);
    // The lengths are an empty block, one that ends a byte into stamp 0, one that ends inside
    // stamp 3 (which spans 470 to 624), and one that lacks only the last byte.
    for (std::size_t size : { 0u, 9u, 500u, 2441u }) {
        SCOPED_TRACE(size);
        setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref());
        StoreBytes(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
        tExternalVideoPrefStruct before;
        std::memcpy(static_cast<void*>(&before), getMyExternalVideoPref(), sizeof before);
        try {
            myReadExternalVideoPrefs();
            // Reached only if the read raised nothing. The failure is not fatal, so the comparison
            // of the record still runs for this size.
            ADD_FAILURE() << "a short block must raise paramErr";
        } catch (const CMacException_AC& e) {
            EXPECT_EQ(e.GetError(), -50);
        }
        // Even with 2441 bytes of 0x11 at hand, none may show up in the record: a read that fails
        // midway must leave it whole.
        EXPECT_EQ(std::memcmp(getMyExternalVideoPref(), &before, sizeof before), 0);
    }
}

TEST_F(ExternalVideoPrefsTest, LegacyFileKeepsTheRecordRaw)
{
    tExternalVideoPrefStruct& p = *getMyExternalVideoPref();
    FillEveryByte(p);
    // These are the bytes of the struct as it lies in memory, not the stream form that
    // BlockBytes() returns. Changing the struct's layout would therefore change this record of the
    // legacy file.
    const Bytes raw(reinterpret_cast<const unsigned char*>(&p), reinterpret_cast<const unsigned char*>(&p) + sizeof p);
    const std::string source = vorltest::TestRoot() + "/older/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(source, { { 5025, raw } });

    setMyExternalVideoPrefToFactoryDefaults(&p);
    vorltest::ReadLegacyPreferenceFile(source);
    EXPECT_EQ(std::memcmp(&p, raw.data(), sizeof p), 0);

    const std::string written = vorltest::TestRoot() + "/written/VORL-X v13 Prefs";
    // The file is made without any records, so the one read back from it must come from the write
    // that follows.
    vorltest::MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);
    EXPECT_EQ(vorltest::ReadLegacyRecord(written, 5025), raw);
}

TEST_F(ExternalVideoPrefsTest, ExportNamesEveryFieldAsSigned16BitNumbers)
{
    tExternalVideoPrefStruct& p = *getMyExternalVideoPref();
    p.doShiftImageDirection = 3;
    tMonitorStamp& s = p.stamps[2];
    s.use = 1;
    // The members are red, green, blue, size, font, face and justification. The export reads each
    // as a signed 16-bit number, so 65535 comes out as -1 and 32768 as -32768.
    s.textStyle = tTextInfo { 65535, 32768, 7, 18, 21, 1, -1 };
    s.hideExtension = 1;
    s.alignToTop = 1;
    std::memcpy(p.labels[0], "\x04Hall", 5);
    // The literal is split because the C of "Caf" is a hex digit and would be drawn into the \x04
    // escape.
    std::memcpy(p.labels[3], "\x04" "Caf\x8E", 5); // MacRoman é
    p.previewOnExternalMonitorsOnly = 1;
    p.backColor = RGBColor { 65535, 0, 256 };

    const PlistValue d = CopyPreferenceDumpDictionary().value("externalVideoMonitorPrefs");
    ASSERT_TRUE(d.isDictionary());
    EXPECT_EQ(d.value("useExternalVideoMonitors").toInteger(), 1);
    EXPECT_EQ(d.value("doMatchOrientation").toInteger(), 1);
    EXPECT_EQ(d.value("doRotationMode").toInteger(), 2);
    EXPECT_EQ(d.value("doShiftImageDirection").toInteger(), 3);
    // Stamp 0 is in the record and the stream but is left out of the export, whereas label 0 is
    // exported.
    EXPECT_FALSE(d.contains("Stamp 0"));
    EXPECT_FALSE(d.contains("Stamp 5"));
    EXPECT_EQ(d.value("Stamp 1").value("type").toInteger(), 3);
    EXPECT_EQ(d.value("Stamp 4").value("rotation").toInteger(), 3);

    const PlistValue stamp = d.value("Stamp 2");
    EXPECT_EQ(stamp.value("use").toInteger(), 1);
    EXPECT_EQ(stamp.value("relativeToMonitor").toInteger(), 1);
    EXPECT_EQ(stamp.value("type").toInteger(), 4);
    EXPECT_EQ(stamp.value("hideExtension").toInteger(), 1);
    EXPECT_EQ(stamp.value("alignToTop").toInteger(), 1);
    const PlistValue style = stamp.value("textStyle");
    EXPECT_EQ(style.value("textColor").value("red").toInteger(), -1);
    EXPECT_EQ(style.value("textColor").value("green").toInteger(), -32768);
    EXPECT_EQ(style.value("textColor").value("blue").toInteger(), 7);
    EXPECT_EQ(style.value("size").toInteger(), 18);
    EXPECT_EQ(style.value("font").toInteger(), 21);
    EXPECT_EQ(style.value("face").toInteger(), 1);
    EXPECT_EQ(style.value("justification").toInteger(), -1);

    EXPECT_EQ(d.value("monitor label 0").toString(), QString("Hall"));
    EXPECT_EQ(d.value("monitor label 1").toString(), QString("Set MonitorA"));
    EXPECT_EQ(d.value("monitor label 3").toString(), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(d.value("monitor label 5").toString(), QString("Set MonitorE"));
    EXPECT_FALSE(d.contains("monitor label 6"));
    EXPECT_EQ(d.value("previewOnExternalMonitorsOnly").toInteger(), 1);
    EXPECT_EQ(d.value("backColor").value("red").toInteger(), -1);
    EXPECT_EQ(d.value("backColor").value("green").toInteger(), 0);
    EXPECT_EQ(d.value("backColor").value("blue").toInteger(), 256);
    EXPECT_TRUE(myConvertExternalVideoMonitorPrefs(nullptr).isNull());
}

TEST(StampStringTest, NamesWhatTheStampPrints)
{
    // Types 1 to 5 have names. The values tried on both sides of that range, 0, 6 and -1, give the
    // placeholder text and no error.
    const struct {
        short type;
        const char* text;
    } cases[] = { { 1, "Stamp Date" },        { 2, "Stamp Time" },         { 3, "Stamp File Name" },
                  { 4, "Stamp Folder Name" }, { 5, "Stamp Package Name" }, { 0, "Stamp ??" },
                  { 6, "Stamp ??" },          { -1, "Stamp ??" } };
    for (const auto& c : cases)
        EXPECT_EQ(GetStampString(c.type).ToUtf8(), c.text) << c.type;
}

} // namespace
