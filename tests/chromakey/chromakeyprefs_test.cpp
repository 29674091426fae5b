// The chroma-key (one-up) preference group: factory values and stream,
// the zeroed reading of a damaged stream, validation and the export.

#include "chromakey/ChromaKeyPrefs.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "base/CBufferStream_AC.h"
#include "base/StreamFilters.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Builds the stream the other tests start from. The process-wide record is reset first because
// tests here change it, and the bytes are copied out before the local stream and its buffer go
// away.
Bytes FactoryStream()
{
    setMyNewOneUpPrefToFactoryDefaults(getMyNewOneUpPrefs());
    CBufferStream_AC stream(0);
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    TChromaKeyModePrefs().WriteTo(&stream);
    const unsigned char* data = static_cast<const unsigned char*>(stream.GetBuffer());
    return Bytes(data, data + stream.GetSize());
}

TEST(ChromaKeyPrefs, FactoryStreamIs95BytesAndJoinsTheFactoryList)
{
    RegisterAllPreferenceGroups();
    const Bytes stream = FactoryStream();
    ASSERT_EQ(stream.size(), 95u);
    // Low byte first: matchOrientation 0, rotation 2, resizeMode 1, then the length byte of the
    // template name. 0x1A is 26, so the name fills offsets 7 to 32 and the next length byte lies
    // at 33.
    EXPECT_EQ(vorltest::ToHex(stream.data(), 7), "00 00 02 00 01 00 1A");
    EXPECT_EQ(std::string(stream.begin() + 7, stream.begin() + 33), "Default ChromaKey Template");
    EXPECT_EQ(stream[33], 24);
    EXPECT_EQ(std::string(stream.begin() + 34, stream.begin() + 58), "Default ChromaKey Folder");
    // offset h, v, zoom, auto-load 1, zooming 0, 72 dpi, the empty preview
    // template, six colour values, the switches (auto-rotate on).
    EXPECT_EQ(vorltest::ToHex(stream.data() + 58, 13), "00 00 00 00 00 00 01 00 00 00 48 00 00");
    // The six colour values take the 12 bytes from 71 to 82, which are not compared here; the
    // switches start at 83, two bytes each, and the second one is 1.
    EXPECT_EQ(vorltest::ToHex(stream.data() + 83, 12), "00 00 01 00 00 00 00 00 00 00 00 00");

    // Any value other than 72 will do: the step found by its name has to bring the shared record
    // back, which shows that it is registered and acts on that record.
    getMyNewOneUpPrefs()->dpiForCKPreview = 300;
    ASSERT_TRUE(RunFactoryStep("setMyNewOneUpPrefToFactoryDefaults", 0));
    EXPECT_EQ(getMyNewOneUpPrefs()->dpiForCKPreview, 72);
    EXPECT_FALSE(setMyNewOneUpPrefToFactoryDefaults(nullptr));
    const QByteArray factory = CopyFactoryPreferencesDictionary()
                                   .value(QString::fromLatin1(kPrefsDictionaryKey))
                                   .value(QStringLiteral("chromaKeyModePref"))
                                   .toData();
    ASSERT_EQ(factory.size(), 170); // the key's initial size
    // The stored value is longer than the stream, so the comparison covers just its first 95
    // bytes.
    EXPECT_EQ(Bytes(factory.begin(), factory.begin() + 95), stream);

    const tPreferenceGroup* group = FindPreferenceGroupNamed("tNewOneUpPrefStruct");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->recordSize, 170u);
    EXPECT_EQ(group->swapFromHost, nullptr); // kept in host order in the legacy file
}

TEST(ChromaKeyPrefs, ATemplateNameTooLongStopsTheReadingWithTheRestZero)
{
    RegisterAllPreferenceGroups();
    Bytes stream = FactoryStream();
    // A length byte of 40 followed by 40 letters. It replaces the 27 bytes of the factory name
    // (length byte and 26 letters), so the stream grows from 95 to 109 bytes and is not cut short
    // anywhere; the length alone stops the reading.
    Bytes longName(41, 'n');
    longName[0] = 40;
    stream.erase(stream.begin() + 6, stream.begin() + 33);
    stream.insert(stream.begin() + 6, longName.begin(), longName.end());
    stream[0] = 1; // matchOrientation
    WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(stream.data()), int(stream.size()))),
                          QStringLiteral("chromaKeyModePref"), false);
    // Set beforehand so that the 0 expected below has to come from the reading and cannot be a
    // leftover of the record.
    getMyNewOneUpPrefs()->autoRotateCKTemplate = 1;
    myReadChromaKeyPrefs();
    const tNewOneUpPrefStruct& p = *getMyNewOneUpPrefs();
    // The three values in front of the name keep what the stream holds. From the name on the
    // record is zero, not factory: the dpi is 0 although the record held 72 before.
    EXPECT_EQ(p.matchOrientation, 1);
    EXPECT_EQ(p.rotation, 2);
    EXPECT_EQ(p.resizeMode, 1);
    EXPECT_TRUE(p.templateFile.IsEmpty());
    EXPECT_TRUE(p.defaultFolder.IsEmpty());
    EXPECT_EQ(p.dpiForCKPreview, 0);
    EXPECT_EQ(p.autoLoadImageProperties, 0);
    EXPECT_EQ(p.autoRotateCKTemplate, 0);
    // Validation repairs what the broken reading left. The reference p sees the change because it
    // names the same shared record.
    validatetMyNewOneUpPrefs(getMyNewOneUpPrefs());
    EXPECT_EQ(p.dpiForCKPreview, 72);
    EXPECT_EQ(p.enableNewColorAdjust, 1);
}

TEST(ChromaKeyPrefs, ValidationAndStreamRoundTrip)
{
    struct Case {
        SInt16 zooming, dpi, readOnly;
        SInt16 zoomingAfter, dpiAfter, readOnlyAfter;
    };
    // A negative zooming value becomes 0 and 5 stays. A dpi of 0 becomes 72, but -1 is kept. The
    // read-only switch keeps 1, while 2 and -1 both become 0.
    const Case cases[] = {
        { -3, 0, 2, 0, 72, 0 }, { 5, 150, 1, 5, 150, 1 }, { 0, -1, -1, 0, -1, 0 },
    };
    for (const Case& c : cases) {
        tNewOneUpPrefStruct p;
        p.showWhatWhenZooming = c.zooming;
        p.dpiForCKPreview = c.dpi;
        p.readOnlyAtStartup = c.readOnly;
        validatetMyNewOneUpPrefs(&p);
        EXPECT_EQ(p.showWhatWhenZooming, c.zoomingAfter) << c.zooming;
        EXPECT_EQ(p.dpiForCKPreview, c.dpiAfter) << c.dpi;
        EXPECT_EQ(p.readOnlyAtStartup, c.readOnlyAfter) << c.readOnly;
        EXPECT_EQ(p.enableNewColorAdjust, 1);
    }

    RegisterAllPreferenceGroups();
    setMyNewOneUpPrefToFactoryDefaults(getMyNewOneUpPrefs());
    tNewOneUpPrefStruct& p = *getMyNewOneUpPrefs();
    p.defaultOffset = { 7, -4 };
    p.templateFileForPreview = "Class Proof";
    p.defaultColorSettings.gamma = -12;
    p.readAndSaveJunkMask = 1;
    // A copy, not a reference: p is the shared record itself, which is reset and read again before
    // the comparison.
    const tNewOneUpPrefStruct written = p;
    myWriteChromaKeyPrefs(false);
    // Without this reset the comparison would succeed even if the reading did nothing.
    setMyNewOneUpPrefToFactoryDefaults(&p);
    myReadChromaKeyPrefs();
    // Compares the raw bytes, so fields that the test does not set must survive the round trip
    // too.
    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);
}

TEST(ChromaKeyPrefs, ExportOfTheFactoryValues)
{
    RegisterAllPreferenceGroups();
    setMyNewOneUpPrefToFactoryDefaults(getMyNewOneUpPrefs());
    const PlistValue d = myConvertChromaKeyPrefs(getMyNewOneUpPrefs());
    // The keys come in a fixed order that is not alphabetical, as defaultOffset would then stand
    // before matchOrientation.
    EXPECT_EQ(d.keys().first(), "matchOrientation");
    EXPECT_EQ(d.keys().last(), "readAndSaveJunkMask");
    EXPECT_EQ(d.keys().size(), 18);
    EXPECT_EQ(d.value(QStringLiteral("rotation")).toInteger(), 2);
    EXPECT_EQ(d.value(QStringLiteral("resizeMode")).toInteger(), 1);
    EXPECT_EQ(d.value(QStringLiteral("dpiForCKPreview")).toInteger(), 72);
    EXPECT_EQ(d.value(QStringLiteral("templateFile")).toString(), "Default ChromaKey Template");
    const PlistValue offset = d.value(QStringLiteral("defaultOffset"));
    EXPECT_EQ(offset.keys(), (QStringList { "h", "v" }));
    EXPECT_EQ(offset.value(QStringLiteral("h")).toInteger(), 0);
    EXPECT_EQ(d.value(QStringLiteral("defaultColorSettings")).keys().size(), 6);
    EXPECT_TRUE(CopyPreferenceDumpDictionary().value(QStringLiteral("chromaKeyPrefs")).isDictionary());
    EXPECT_TRUE(myConvertChromaKeyPrefs(nullptr).isNull());
}

} // namespace
