// The preview window's two preference groups: the stream of the preview
// window record in its own field order, reading short streams, validation,
// the legacy file's byte order, the preview-images storage, registration
// and the readable dump.

#include "prefs/PreviewImagePrefs.h"
#include "prefs/PreviewPrefs.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "base/MacException_AC.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A record with a distinct value in every field: 16-bit fields 1000 + their
// index in record order, HRatio 1.5, VRatio -2.25, reserved bytes 1..50.
tPreviewPrefStruct DistinctRecord()
{
    // The counter v runs in memory order, so a field that is skipped, doubled or moved shifts each
    // later value. The 52 shorts end at 1051 in daysToDeleteVideosInSittingFolders; the tests that
    // spell out offsets and numbers rely on this order.
    tPreviewPrefStruct r {};
    SInt16 v = 1000;
    r.startupMode = v++;
    r.highResolutionPreview = v++;
    r.higResolutionZoom = v++;
    r.croppingMode = v++;
    r.printingMode = v++;
    r.currentPackage = v++;
    r.cropFrameColor.red = UInt16(v++);
    r.cropFrameColor.green = UInt16(v++);
    r.cropFrameColor.blue = UInt16(v++);
    r.level = v++;
    r.keepAllInMemory = v++;
    r.enableKioskMode = v++;
    r.enablePointAndShoot = v++;
    r.wrapAround = v++;
    r.findNextEmptyBox = v++;
    r.clearTemplateAfterPrinting = v++;
    r.startAtSelectedImage = v++;
    r.scrollToEnd = v++;
    r.thumbnailSize = v++;
    // The ratios take nothing from v, so halfSizeThumbnailWindow continues at 1019. Both values
    // are exact in binary, which lets the tests compare them bit for bit.
    r.HRatio = 1.5;
    r.VRatio = -2.25;
    r.halfSizeThumbnailWindow = v++;
    // Memory holds v before h, while the stream writes h first. Giving the halves different values
    // makes a mix-up of the two orders show.
    r.previewImageOffset.v = v++;
    r.previewImageOffset.h = v++;
    r.previewImageZoom = v++;
    r.warnBeforePrintingPackage = v++;
    r.deleteWithoutWarning = v++;
    r.folderButtonDefault = v++;
    r.doNotloadImageAtStartup = v++;
    r.zoomImageOnLoad = v++;
    r.doNotScrollToEnd = v++;
    r.cropWhere = v++;
    r.matchOrientation = v++;
    r.rotation = v++;
    r.finalCropWhere = v++;
    r.autoDeleteSittingFolders = v++;
    r.daysToDeleteSittingFolders = v++;
    r.showFileNameUnderThumbnail = v++;
    r.hideExtension = v++;
    r.previewFolderButtonDefault = v++;
    r.removeImagesDefault = v++;
    r.imageDPI = v++;
    // These six take 1040 to 1045. The casts are needed because v + 1 is an int, which braces
    // refuse to narrow, and v moves on by 6 afterwards so that promptBeforeRemoving gets 1046.
    r.colorAdjustInfo = { SInt16(v), SInt16(v + 1), SInt16(v + 2), SInt16(v + 3), SInt16(v + 4), SInt16(v + 5) };
    v += 6;
    r.promptBeforeRemoving = v++;
    r.myPreviewDPI = v++;
    r.promptForColorOptions = v++;
    r.specialFastDrawOption = v++;
    r.autoDeleteVideosInSittingFolders = v++;
    r.daysToDeleteVideosInSittingFolders = v++;
    for (int i = 0; i < 50; ++i)
        r.reserved[i] = UInt8(i + 1);
    return r;
}

// DistinctRecord's stream: little-endian, previewImageOffset h (1021) at 56
// before v (1020), promptBeforeRemoving (1046) at 106 before
// previewFolderButtonDefault (1037) at 108.
const std::string kDistinctStream =
    "E8 03 E9 03 EA 03 EB 03 EC 03 ED 03 EE 03 EF 03 "
    "F0 03 F1 03 F2 03 F3 03 F4 03 F5 03 F6 03 F7 03 "
    "F8 03 F9 03 FA 03 00 00 00 00 00 00 F8 3F 00 00 "
    "00 00 00 00 02 C0 FB 03 FD 03 FC 03 FE 03 FF 03 "
    "00 04 01 04 02 04 03 04 04 04 05 04 06 04 07 04 "
    "08 04 09 04 0A 04 0B 04 0C 04 0E 04 0F 04 10 04 "
    "11 04 12 04 13 04 14 04 15 04 16 04 0D 04 17 04 "
    "18 04 19 04 1A 04 1B 04 01 02 03 04 05 06 07 08 "
    "09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 "
    "19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 "
    "29 2A 2B 2C 2D 2E 2F 30 31 32";

// Comparing raw bytes works because the record has no padding: 52 shorts, two doubles and 50
// reserved bytes make up exactly its 170 bytes. Reserved bytes therefore count as much as named
// fields.
bool SameRecord(const tPreviewPrefStruct& a, const tPreviewPrefStruct& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Returns a fresh factory record without touching the global one, so tests can use it both as a
// starting point and as the expected value.
tPreviewPrefStruct Factory()
{
    tPreviewPrefStruct r;
    // The 0xEE fill makes a byte that the reset fails to write stand out, instead of passing as a
    // zero that happened to be there.
    std::memset(&r, 0xEE, sizeof r);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns one.
    EXPECT_TRUE(setMyPreviewPrefToFactoryDefaults(&r));
    return r;
}

std::string Hex(const QByteArray& data)
{
    return vorltest::ToHex(reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()));
}

// Puts raw bytes under a key without going through the record writers, so a test can store blocks
// of a wrong length or with values out of range. QByteArray copies the bytes, so the vector may be
// a temporary.
void Store(const char* key, const std::vector<unsigned char>& bytes)
{
    WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))),
                          QString::fromLatin1(key), false);
}

class PreviewPrefs : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so registration has to stand being repeated within one
    // process.
    void SetUp() override { RegisterAllPreferenceGroups(); }
    // The tests work on the two global records. Resetting both here keeps values such as those of
    // DistinctRecord from leaking into the next test.
    void TearDown() override
    {
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        setMyPreviewImagePrefToFactoryDefaults(getMyPreviewImagePrefs());
    }
};

TEST_F(PreviewPrefs, StreamHasItsOwnFieldOrderAndReadsBackUnchanged)
{
    const tPreviewPrefStruct distinct = DistinctRecord();
    // Written without validation: nearly all these numbers are outside the ranges that
    // validatePreviewPrefs accepts, and the stream has to carry them as they are.
    gPreviewPrefs = distinct;
    myWritePreviewPref(false);
    EXPECT_EQ(Hex(ReadFromMyUserDefaults(QStringLiteral("previewWindowPref")).toData()), kDistinctStream);

    // Putting factory values in first means that the distinct values can only come back through
    // the read.
    gPreviewPrefs = Factory();
    myReadPreviewPref();
    EXPECT_TRUE(SameRecord(gPreviewPrefs, distinct));

    // The same bytes go into the factory property list for the factory record.
    setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
    // Writes the block under the same key again, now from the factory record, so both sides of the
    // comparison below hold factory bytes and not the distinct stream from above.
    myWritePreviewPref(false);
    const PlistValue prefs = CopyFactoryPreferencesDictionary().value(QString::fromLatin1(kPrefsDictionaryKey));
    EXPECT_EQ(prefs.value(QStringLiteral("previewWindowPref")).toData(),
              ReadFromMyUserDefaults(QStringLiteral("previewWindowPref")).toData());
}

// Cuts the stream at a field boundary and checks each side of the cut separately, then lets
// validation work on the half-restored record.
TEST_F(PreviewPrefs, ShortStreamRestoresTheFieldsItHoldsAndLeavesTheRest)
{
    const std::vector<unsigned char> whole = vorltest::FromHex(kDistinctStream);
    const tPreviewPrefStruct factory = Factory();
    gPreviewPrefs = factory;
    // 60 bytes are 19 shorts (38), two doubles (16), halfSizeThumbnailWindow (2) and both halves
    // of previewImageOffset (4). The next field in the stream would be previewImageZoom.
    Store("previewWindowPref", std::vector<unsigned char>(whole.begin(), whole.begin() + 60));
    myReadPreviewPref();

    // The comparison in memory order holds although the stream swaps h and v, because both halves
    // lie inside the first 60 bytes in either order.
    const tPreviewPrefStruct distinct = DistinctRecord();
    // startupMode through previewImageOffset come from the block ...
    EXPECT_EQ(std::memcmp(&gPreviewPrefs, &distinct, offsetof(tPreviewPrefStruct, previewImageZoom)), 0);
    EXPECT_EQ(gPreviewPrefs.previewImageOffset.h, 1021);
    EXPECT_EQ(gPreviewPrefs.previewImageOffset.v, 1020);
    // ... previewImageZoom onwards keep their values.
    constexpr std::size_t from = offsetof(tPreviewPrefStruct, previewImageZoom);
    // Covers the other 110 bytes, reserved ones included, against the factory copy taken before
    // the read.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&gPreviewPrefs) + from,
                          reinterpret_cast<const char*>(&factory) + from, sizeof factory - from),
              0);
    // Validation then repairs what is out of range.
    validatePreviewPrefs(getMyPreviewPrefs());
    // The short stream brought in 1000, and validation lowers it to 6, the top of the range.
    EXPECT_EQ(gPreviewPrefs.startupMode, 6);
}

TEST_F(PreviewPrefs, ValidationRepairsOutOfRangeValues)
{
    struct Case {
        const char* field;
        // A pointer to member lets one loop set and check a different field in each row; the field
        // string only labels a failure.
        SInt16 tPreviewPrefStruct::*member;
        SInt16 stored;
        SInt16 validated;
    };
    // Out of range does not always mean the nearest bound. startupMode is clamped to 1..6, so 9
    // gives 6 and -2 gives 1, but myPreviewDPI goes to 300 even from 0 or -5, rotation to 2, and
    // daysToDeleteSittingFolders to 11 even from 1. The rows with equal numbers pin values that
    // must survive, among them the bounds themselves.
    const Case cases[] = {
        { "myPreviewDPI", &tPreviewPrefStruct::myPreviewDPI, 300, 300 },
        { "myPreviewDPI", &tPreviewPrefStruct::myPreviewDPI, 1000, 300 },
        { "myPreviewDPI", &tPreviewPrefStruct::myPreviewDPI, 1, 1 },
        { "myPreviewDPI", &tPreviewPrefStruct::myPreviewDPI, 299, 299 },
        { "myPreviewDPI", &tPreviewPrefStruct::myPreviewDPI, 0, 300 },
        { "myPreviewDPI", &tPreviewPrefStruct::myPreviewDPI, -5, 300 },
        { "previewFolderButtonDefault", &tPreviewPrefStruct::previewFolderButtonDefault, 0, 1 },
        { "previewFolderButtonDefault", &tPreviewPrefStruct::previewFolderButtonDefault, 5, 1 },
        { "previewFolderButtonDefault", &tPreviewPrefStruct::previewFolderButtonDefault, 4, 4 },
        { "startupMode", &tPreviewPrefStruct::startupMode, 9, 6 },
        { "startupMode", &tPreviewPrefStruct::startupMode, -2, 1 },
        { "startupMode", &tPreviewPrefStruct::startupMode, 0, 1 },
        { "startupMode", &tPreviewPrefStruct::startupMode, 6, 6 },
        { "rotation", &tPreviewPrefStruct::rotation, 0, 2 },
        { "rotation", &tPreviewPrefStruct::rotation, 1, 1 },
        { "rotation", &tPreviewPrefStruct::rotation, 3, 2 },
        { "cropWhere", &tPreviewPrefStruct::cropWhere, 4, 1 },
        { "cropWhere", &tPreviewPrefStruct::cropWhere, 3, 3 },
        { "finalCropWhere", &tPreviewPrefStruct::finalCropWhere, 0, 1 },
        { "daysToDeleteSittingFolders", &tPreviewPrefStruct::daysToDeleteSittingFolders, 1, 11 },
        { "daysToDeleteSittingFolders", &tPreviewPrefStruct::daysToDeleteSittingFolders, 12, 11 },
        { "daysToDeleteSittingFolders", &tPreviewPrefStruct::daysToDeleteSittingFolders, 2, 2 },
        { "daysToDeleteVideosInSittingFolders", &tPreviewPrefStruct::daysToDeleteVideosInSittingFolders, 12, 11 },
        { "autoDeleteVideosInSittingFolders", &tPreviewPrefStruct::autoDeleteVideosInSittingFolders, 2, 0 },
        { "promptForColorOptions", &tPreviewPrefStruct::promptForColorOptions, -1, 0 },
        { "specialFastDrawOption", &tPreviewPrefStruct::specialFastDrawOption, 7, 0 },
        { "specialFastDrawOption", &tPreviewPrefStruct::specialFastDrawOption, 1, 1 },
    };
    for (const Case& c : cases) {
        // A new factory record for each row, so that a repair in one row cannot hide or cause a
        // difference in another.
        tPreviewPrefStruct record = Factory();
        record.*c.member = c.stored;
        validatePreviewPrefs(&record);
        EXPECT_EQ(record.*c.member, c.validated) << c.field << " " << c.stored;
        // Nothing else changes.
        record.*c.member = Factory().*c.member;
        // With the tested field put back to its factory value, the whole record must equal the
        // factory one, which catches a repair that spills into a neighbouring field.
        EXPECT_TRUE(SameRecord(record, Factory())) << c.field << " " << c.stored;
    }

    // Factory values must pass validation unchanged, otherwise a reset followed by validation
    // would give a different record.
    tPreviewPrefStruct record = Factory();
    validatePreviewPrefs(&record);
    EXPECT_TRUE(SameRecord(record, Factory()));
    // A null record is accepted here and does nothing, while the factory reset reports it by
    // returning false.
    validatePreviewPrefs(nullptr);
    EXPECT_FALSE(setMyPreviewPrefToFactoryDefaults(nullptr));
}

TEST_F(PreviewPrefs, FactoryValues)
{
    const tPreviewPrefStruct r = Factory();
    EXPECT_EQ(r.startupMode, 1);
    EXPECT_EQ(r.level, 3);
    EXPECT_EQ(r.thumbnailSize, 2);
    // The doubles lie at offsets 38 and 46, which are not multiples of 8. The macros bind
    // references to their arguments, so they get aligned local copies.
    const double hRatio = r.HRatio, vRatio = r.VRatio;
    EXPECT_EQ(hRatio, 1.0);
    EXPECT_EQ(vRatio, 1.0);
    EXPECT_EQ(r.rotation, 2);
    EXPECT_EQ(r.daysToDeleteSittingFolders, 11);
    EXPECT_EQ(r.daysToDeleteVideosInSittingFolders, 11);
    EXPECT_EQ(r.myPreviewDPI, 300);
    // One sum checks all three components: they are unsigned and are added as int, so the total is
    // 0 only if each one is 0.
    EXPECT_EQ(r.cropFrameColor.red + r.cropFrameColor.green + r.cropFrameColor.blue, 0);
    for (UInt8 b : r.reserved)
        ASSERT_EQ(b, 0);
    // Through the store's factory step as well.
    gPreviewPrefs = DistinctRecord();
    // Starting from distinct values shows that the step, found by its name, resets the global
    // record completely; a field it missed would keep its number from DistinctRecord.
    ASSERT_TRUE(RunFactoryStep("setMyPreviewPrefToFactoryDefaults", 0));
    EXPECT_TRUE(SameRecord(gPreviewPrefs, r));
}

// 'Pref' 5024 as the legacy file holds it: big-endian, but five fields in
// the byte order of the machine that wrote it (little-endian here).
TEST_F(PreviewPrefs, LegacyRecordDecodesFieldForFieldAndIsWrittenBackIdentically)
{
    const tPreviewPrefStruct distinct = DistinctRecord();
    // Built by hand from offsets rather than with swapFromHost, so the expected bytes do not
    // depend on the code under test.
    std::vector<unsigned char> stored(170, 0);
    // Writes one short in either order: 1000 is 0x03E8, stored as 03 E8 when bigEndian is set and
    // as E8 03 when it is not.
    auto put = [&stored](std::size_t offset, SInt16 value, bool bigEndian) {
        const UInt16 u = UInt16(value);
        stored[offset] = UInt8(bigEndian ? u >> 8 : u & 0xFF);
        stored[offset + 1] = UInt8(bigEndian ? u & 0xFF : u >> 8);
    };
    // 16-bit fields at 0..36, 54..106 and 108..118 hold 1000 + their index.
    SInt16 value = 1000;
    // Offsets 0 to 36 take 1000 to 1018. The gap up to 54 belongs to the two doubles.
    for (std::size_t offset = 0; offset <= 36; offset += 2)
        put(offset, value++, true);
    for (std::size_t offset = 54; offset <= 118; offset += 2) {
        // Offset 90 is previewFolderButtonDefault, and 108 to 114 are promptBeforeRemoving,
        // myPreviewDPI, promptForColorOptions and specialFastDrawOption. The shorts at 116 and 118
        // are big-endian again, so the exception is not simply the tail of the record.
        const bool hostOrder = offset == 90 || (offset >= 108 && offset <= 114);
        put(offset, value++, !hostOrder);
    }
    const unsigned char hRatio[8] = { 0x3F, 0xF8, 0, 0, 0, 0, 0, 0 };  // 1.5
    const unsigned char vRatio[8] = { 0xC0, 0x02, 0, 0, 0, 0, 0, 0 };  // -2.25
    std::memcpy(stored.data() + 38, hRatio, 8);
    std::memcpy(stored.data() + 46, vRatio, 8);
    for (int i = 0; i < 50; ++i)
        stored[120 + i] = UInt8(i + 1);

    const tPreferenceGroup* group = FindPreferenceGroupNamed("tPreviewPrefStruct");
    ASSERT_NE(group, nullptr);
    // The size is pinned because the copy below takes sizeof record bytes out of a 170-byte
    // vector.
    EXPECT_EQ(group->recordSize, 170u);
    tPreviewPrefStruct record;
    std::memcpy(&record, stored.data(), sizeof record);
    group->swapToHost(&record, true);
    EXPECT_TRUE(SameRecord(record, distinct));
    // Two of the five exceptions, checked by name: 1047 is 0x0417 and would read as 0x1704, or
    // 5892, if it were swapped like the rest.
    EXPECT_EQ(record.myPreviewDPI, 1047);
    EXPECT_EQ(record.previewFolderButtonDefault, 1037);

    // Swaps the same record back in place, so the two swap functions must be exact inverses,
    // including which fields they leave alone.
    group->swapFromHost(&record, true);
    EXPECT_EQ(vorltest::ToHex(reinterpret_cast<const unsigned char*>(&record), sizeof record),
              vorltest::ToHex(stored));
}

// Both records through the legacy file's import and export: the window
// record byte-swapped, the images record as it lies in memory.
TEST_F(PreviewPrefs, LegacyFileImportAndExportKeepBothRecords)
{
    // The import validates what it reads, so this record keeps to accepted values. DistinctRecord
    // would not come back unchanged: its startupMode of 1000 would become 6.
    tPreviewPrefStruct valid = Factory();
    valid.startupMode = 4;
    valid.cropFrameColor = { 0x1234, 0x5678, 0x9ABC };
    valid.HRatio = 1.5;
    valid.VRatio = 0.75;
    // The first number is v and the second h, following memory order. Unequal values with
    // different signs show both a swap of the halves and a lost sign.
    valid.previewImageOffset = { -7, 9 };
    valid.previewFolderButtonDefault = 3;
    valid.promptBeforeRemoving = 1;
    valid.myPreviewDPI = 250;
    valid.promptForColorOptions = 1;
    valid.specialFastDrawOption = 1;
    valid.colorAdjustInfo = { 1, -2, 3, -4, 5, -6 };
    valid.daysToDeleteVideosInSittingFolders = 5;
    valid.reserved[0] = 0xAB;
    valid.reserved[49] = 0xCD;
    // The swap works in place, so it is done on a copy; valid stays in host order for the
    // comparison after the import.
    tPreviewPrefStruct fileRecord = valid;
    FindPreferenceGroupNamed("tPreviewPrefStruct")->swapFromHost(&fileRecord, true);
    const auto* p = reinterpret_cast<const unsigned char*>(&fileRecord);
    const std::vector<unsigned char> windowBytes(p, p + sizeof fileRecord);
    // The images record is two shorts followed by 126 reserved bytes, so index 129 is
    // reserved[125], the last one.
    std::vector<unsigned char> imageBytes(130, 0);
    imageBytes[0] = 5; // previewImagesChoice, host order
    imageBytes[2] = 2; // sortMethod
    imageBytes[129] = 0x42;

    const std::string source = vorltest::TestRoot() + "/older-preview/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(source, { { 5024, windowBytes }, { 5042, imageBytes } });
    // Distinct values beforehand, so an import that skipped the window record could not pass.
    gPreviewPrefs = DistinctRecord();
    vorltest::ReadLegacyPreferenceFile(source);
    EXPECT_TRUE(SameRecord(gPreviewPrefs, valid));
    EXPECT_EQ(gPreviewImageSettings.previewImagesChoice, 5);
    EXPECT_EQ(gPreviewImageSettings.sortMethod, 2);
    EXPECT_EQ(gPreviewImageSettings.reserved[125], 0x42);

    const std::string written = vorltest::TestRoot() + "/written-preview/VORL-X v13 Prefs";
    // The file starts with no records, so what is read back from it below can only come from the
    // export.
    vorltest::MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);
    EXPECT_EQ(vorltest::ReadLegacyRecord(written, 5024), windowBytes);
    EXPECT_EQ(vorltest::ReadLegacyRecord(written, 5042), imageBytes);

    // The import validates: a stored choice 3 and sort 0 read as 1.
    imageBytes[0] = 3;
    // The first import left 5 and 2 in memory, so reading 1 and 1 afterwards shows that both
    // values were replaced and repaired.
    imageBytes[2] = 0;
    const std::string repaired = vorltest::TestRoot() + "/repaired-preview/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(repaired, { { 5042, imageBytes } });
    vorltest::ReadLegacyPreferenceFile(repaired);
    EXPECT_EQ(gPreviewImageSettings.previewImagesChoice, 1);
    EXPECT_EQ(gPreviewImageSettings.sortMethod, 1);
}

TEST_F(PreviewPrefs, RegisteredForTheStoreTheLegacyFileAndTheDump)
{
    // FindPreferenceGroup looks a group up by its key in the store, FindPreferenceGroupNamed by
    // its record name. Both strings and the factory step's name are pinned because other code
    // finds the group through them.
    const tPreferenceGroup* window = FindPreferenceGroup(QStringLiteral("previewWindowPref"));
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->name, "tPreviewPrefStruct");
    EXPECT_STREQ(window->factoryStep, "setMyPreviewPrefToFactoryDefaults");
    const tPreferenceGroup* images = FindPreferenceGroup(QStringLiteral("previewImagesPref"));
    ASSERT_NE(images, nullptr);
    EXPECT_STREQ(images->name, "tPreviewImagePrefStruct");
    EXPECT_STREQ(images->factoryStep, "setMyPreviewImagePrefToFactoryDefaults");
    EXPECT_EQ(images->recordSize, 130u);
    // Code that walks the groups must test these pointers before calling them, since a group may
    // have none.
    EXPECT_EQ(images->swapFromHost, nullptr); // the legacy file keeps it unswapped
    EXPECT_EQ(images->swapToHost, nullptr);

    gPreviewPrefs = DistinctRecord();
    // Replaces 1006 with a value whose top bit is set, to show how the dump treats an unsigned
    // component.
    gPreviewPrefs.cropFrameColor.red = 0xFFFF;
    gPreviewImageSettings.previewImagesChoice = 5;
    gPreviewImageSettings.sortMethod = 2;
    const PlistValue dump = CopyPreferenceDumpDictionary();
    const PlistValue preview = dump.value(QStringLiteral("previewWindowPrefs"));
    EXPECT_EQ(preview.value(QStringLiteral("startupMode")).toInteger(), 1000);
    EXPECT_EQ(preview.value(QStringLiteral("daysToDeleteVideosInSittingFolders")).toInteger(), 1051);
    EXPECT_EQ(preview.value(QStringLiteral("HRatio")).toReal(), 1.5);
    EXPECT_EQ(preview.value(QStringLiteral("VRatio")).toReal(), -2.25);
    // Colour components are shorts: 0xFFFF shows as -1.
    EXPECT_EQ(preview.value(QStringLiteral("cropFrameColor")).value(QStringLiteral("red")).toInteger(), -1);
    EXPECT_EQ(preview.value(QStringLiteral("cropFrameColor")).value(QStringLiteral("blue")).toInteger(), 1008);
    EXPECT_EQ(preview.value(QStringLiteral("previewImageOffset")).value(QStringLiteral("h")).toInteger(), 1021);
    EXPECT_EQ(preview.value(QStringLiteral("previewImageOffset")).value(QStringLiteral("v")).toInteger(), 1020);
    // gamma is the last of the six adjustments, hence 1045, so a shift within the nested
    // dictionary would show here.
    EXPECT_EQ(preview.value(QStringLiteral("colorAdjustInfo")).value(QStringLiteral("gamma")).toInteger(), 1045);
    EXPECT_FALSE(preview.contains(QStringLiteral("reserved")));
    // 41 shorts and two reals at the top level; colour, offset and adjustment nested.
    EXPECT_EQ(preview.keys().size(), 41 + 2 + 3);
    const PlistValue images2 = dump.value(QStringLiteral("previewImagePrefs"));
    EXPECT_EQ(images2.value(QStringLiteral("previewImagesChoice")).toInteger(), 5);
    EXPECT_EQ(images2.value(QStringLiteral("sortMethod")).toInteger(), 2);
    EXPECT_EQ(images2.keys().size(), 2);
    // Without a record the converters return a null value rather than an empty dictionary.
    EXPECT_TRUE(myConvertOperationsWindowPrefs(nullptr).isNull());
    EXPECT_TRUE(myConvertPreviewImagesPrefs(nullptr).isNull());
}

TEST_F(PreviewPrefs, PreviewImagesStorageAndValidation)
{
    setMyPreviewImagePrefToFactoryDefaults(getMyPreviewImagePrefs());
    // Marks the last byte of the block, at 4 + 125 = 129, to show that the reserved tail is
    // written in full.
    gPreviewImageSettings.reserved[125] = 0x5A;
    myWritePreviewImagePref(false);
    const QByteArray block = ReadFromMyUserDefaults(QStringLiteral("previewImagesPref")).toData();
    ASSERT_EQ(block.size(), 130);
    EXPECT_EQ(Hex(block.left(6)), "01 00 01 00 00 00");
    EXPECT_EQ(UInt8(block[129]), 0x5A);

    // What a stored value reads back as, through the store's read and the
    // group's validation.
    struct Case {
        SInt16 choice, sort;
        SInt16 choiceRead, sortRead;
    };
    // Choice 3 falls back to 1 although 2, 4, 5 and 6 are kept, so the accepted choices are not
    // one unbroken range. For the sort method 1 and 2 are kept, and 0 and 3 become 1.
    const Case cases[] = {
        { 3, 1, 1, 1 }, { 5, 2, 5, 2 }, { 6, 2, 6, 2 }, { 2, 0, 2, 1 }, { 4, 3, 4, 1 },
    };
    const tPreferenceGroup* group = FindPreferenceGroupNamed("tPreviewImagePrefStruct");
    ASSERT_NE(group, nullptr);
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes(130, 0);
        // Setting only the low byte is enough: the values are below 256 and the block is
        // little-endian here, with the high byte already 0.
        bytes[0] = UInt8(c.choice);
        bytes[2] = UInt8(c.sort);
        // Lands in reserved[0], which must come through both the read and the validation
        // untouched.
        bytes[4] = 0x77;
        Store("previewImagesPref", bytes);
        // Resetting before each read keeps the previous row's values from standing in for the ones
        // just stored.
        setMyPreviewImagePrefToFactoryDefaults(getMyPreviewImagePrefs());
        myReadPreviewImagePref();
        group->validate();
        EXPECT_EQ(gPreviewImageSettings.previewImagesChoice, c.choiceRead) << c.choice;
        EXPECT_EQ(gPreviewImageSettings.sortMethod, c.sortRead) << c.sort;
        EXPECT_EQ(gPreviewImageSettings.reserved[0], 0x77);
    }

    // A short block is an error and changes nothing.
    Store("previewImagesPref", { 5, 0, 2, 0 });
    setMyPreviewImagePrefToFactoryDefaults(getMyPreviewImagePrefs());
    EXPECT_THROW(myReadPreviewImagePref(), CMacException_AC);
    // Still the factory choice and not 5, so the length has to be checked before anything is
    // copied into the record.
    EXPECT_EQ(gPreviewImageSettings.previewImagesChoice, 1);
    EXPECT_FALSE(setMyPreviewImagePrefToFactoryDefaults(nullptr));
    EXPECT_FALSE(validateMyPreviewImagePrefs(nullptr));
}

} // namespace
