// The input preference group: factory stream, short streams, validation,
// the source mappings, the legacy resource form and the dump.

#include "prefs/InputPrefs.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Resources.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the stream straight from the user defaults, so the tests can check its exact bytes without
// relying on myReadInputPrefs().
Bytes Stored()
{
    const QByteArray data = ReadFromMyUserDefaults(QStringLiteral("inputPref")).toData();
    return Bytes(data.begin(), data.end());
}

// Puts an edited stream under the key that Stored() reads. The record in memory changes only when
// the test then calls myReadInputPrefs().
void Store(const Bytes& bytes)
{
    WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))),
                          QStringLiteral("inputPref"), false);
}

// The records are shared by the tests, so each scenario starts here. The loop begins at 2 because
// set 1 is the same object as getMyInputPrefs(); starting at 1 would overwrite the factory values
// just set with those of a plain tInputPrefs().
void Reset()
{
    RegisterAllPreferenceGroups();
    setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    for (short n = 2; n <= 10; ++n)
        *getNewInputPrefs(n) = tInputPrefs();
}

TEST(InputPrefs, FactoryStreamIsItsFixtureAndJoinsTheFactoryList)
{
    Reset();
    // Reset() has already put the factory values in place, so a value that differs from them is
    // needed; otherwise a factory step that did nothing would pass too.
    getMyInputPrefs()->input = 9;
    ASSERT_TRUE(RunFactoryStep("setMyInputPrefToFactoryDefaults", 0));
    myWriteInputPref(false);
    const Bytes block = Stored();
    ASSERT_EQ(block.size(), 174u);
    // Numbers are stored low byte first: 02 00 is input 2, and the four-character kind 'file'
    // appears reversed as 65 6C 69 66.
    EXPECT_EQ(vorltest::ToHex(block.data(), 22), "02 00 03 00 01 00 65 6C 69 66 03 00 01 00 00 00 03 00 01 00 00 00");
    // 66 bytes of numbers, "My Camera" (10 bytes), the empty application
    // name (1 byte), 12 bytes of numbers: 89 written, the rest is padding.
    EXPECT_EQ(block[66], 0x09);
    // A name is a length byte followed by its characters. The 9 at offset 66 covers offsets 67 to
    // 75, which puts the length byte of the application name at 76.
    EXPECT_EQ(std::string(block.begin() + 67, block.begin() + 76), "My Camera");
    EXPECT_EQ(block[76], 0x00);
    // Offset 85 is 66 + 10 + 1 + 8, the ninth byte of the 12 bytes of numbers that follow the two
    // names.
    EXPECT_EQ(vorltest::ToHex(block.data() + 85, 2), "08 00");
    EXPECT_EQ(Bytes(block.begin() + 89, block.end()), Bytes(174 - 89, 0));

    // The factory dictionary must hold the same 174 bytes, padding included, as the normal write
    // path stores.
    const QByteArray factory = CopyFactoryPreferencesDictionary()
                                   .value(QString::fromLatin1(kPrefsDictionaryKey))
                                   .value(QStringLiteral("inputPref"))
                                   .toData();
    EXPECT_EQ(Bytes(factory.begin(), factory.end()), block);
}

TEST(InputPrefs, AStreamCutAfterTheCurrentSetKeepsTheLaterFields)
{
    Reset();
    myWriteInputPref(false);
    Bytes block = Stored();
    // Changing the low byte is enough, since the high byte of the stored 2 is already zero.
    block[0] = 6; // input 6
    // The cut falls two bytes before the camera name at offset 66, so the name and the numbers
    // after it are missing from the stream.
    block.resize(64);
    tInputPrefs& prefs = *getMyInputPrefs();
    // These values are set in memory after the write, so the stream does not hold them. If they
    // are still there after the read, the reader left the fields beyond the cut alone.
    prefs.useMetaData4Rotation = 1;
    prefs.numberOfDigits = 5;
    prefs.dummyCameraName = "Studio 2";
    prefs.bringVorlToFrontOnDisconnect = 1;
    Store(block);
    myReadInputPrefs();
    EXPECT_EQ(prefs.input, 6);
    EXPECT_EQ(prefs.useMetaData4Rotation, 1);
    EXPECT_EQ(prefs.numberOfDigits, 5);
    EXPECT_EQ(prefs.dummyCameraName.ToUtf8(), "Studio 2");
    EXPECT_EQ(prefs.bringVorlToFrontOnDisconnect, 1);

    // A camera name longer than its field ends the reading there.
    Reset();
    myWriteInputPref(false);
    block = Stored();
    Bytes longName(1 + 40, 'x');
    longName[0] = 40;
    // The 10 bytes of "My Camera" give way to 41 bytes (length 40 and its characters), and the
    // stream grows from 174 to 205 bytes. The later numbers are still present, so an unchanged
    // numberOfDigits shows that reading stopped at the name, not that the data ran out.
    block.erase(block.begin() + 66, block.begin() + 76);
    block.insert(block.begin() + 66, longName.begin(), longName.end());
    prefs.numberOfDigits = 6;
    Store(block);
    myReadInputPrefs();
    EXPECT_EQ(prefs.numberOfDigits, 6);
}

TEST(InputPrefs, ValidationRepairs)
{
    struct Case {
        short input;
        short expectedInput;
        OSType expectedKind;
    };
    const Case cases[] = {
        { 0, 2, kInputKindFile }, { 19, 2, kInputKindFile }, { -1, 2, kInputKindFile },
        // Fuji records become the camera hot folder.
        { 11, 15, kInputKindCamera }, { 12, 15, kInputKindCamera },
        { 7, 7, kInputKindCamera }, { 18, 18, kInputKindCamera },
    };
    for (const Case& c : cases) {
        Reset();
        tInputPrefs& prefs = *getMyInputPrefs();
        prefs.input = c.input;
        // Starting as a camera makes the switch to the file kind visible for inputs 0, 19 and -1.
        prefs.kind = kInputKindCamera;
        // Both sources start with a type and mode that differ from the repaired ones: the file
        // source has to go from 5/2 to 3/1 and the camera source from 4/3 to 5/1.
        prefs.fileSource = { 5, 2, 0 };
        prefs.cameraSource = { 4, 3, 0 };
        validateInputPrefs(&prefs);
        EXPECT_EQ(prefs.input, c.expectedInput) << c.input;
        EXPECT_EQ(OSType(prefs.kind), c.expectedKind) << c.input;
        if (c.expectedInput == 2) {
            EXPECT_EQ(prefs.fileSource.type, 3) << c.input;
            EXPECT_EQ(prefs.fileSource.mode, 1) << c.input;
        }
        if (c.expectedInput == 15) {
            EXPECT_EQ(prefs.cameraSource.type, 5) << c.input;
            EXPECT_EQ(prefs.cameraSource.mode, 1) << c.input;
        }
    }

    // Zero is the value that gets replaced here, by 8. There is no clamping to a range: -3 and 12
    // come through unchanged.
    struct Digits {
        short stored;
        short validated;
    };
    for (const Digits d : { Digits { 0, 8 }, Digits { -3, -3 }, Digits { 12, 12 } }) {
        Reset();
        getMyInputPrefs()->numberOfDigits = d.stored;
        validateInputPrefs(getMyInputPrefs());
        EXPECT_EQ(getMyInputPrefs()->numberOfDigits, d.validated) << d.stored;
    }

    Reset();
    tInputPrefs& prefs = *getMyInputPrefs();
    prefs.dummyCameraName = "";
    // Each field from here to currentInputPref gets an out-of-range value, and the replacements
    // differ: mode 4 becomes 1, preview 2 becomes 0, search order 6 becomes 4, delete 3 becomes 1
    // and set 11 becomes 1.
    prefs.cameraSource.mode = 4;
    prefs.doAutoPreviewNewImage = 2;
    prefs.cameraSearchOrder = 6;
    prefs.deleteHotFolderDuringSitting = 3;
    prefs.currentInputPref = 11;
    getNewInputPrefs(4)->currentInputName = "Gym";
    // One call on the current record also names the other sets: empty names become "Input 1" to
    // "Input 10" by position, while "Gym" in set 4 is kept.
    validateInputPrefs(&prefs);
    EXPECT_EQ(prefs.dummyCameraName.ToUtf8(), "My Camera");
    EXPECT_EQ(prefs.cameraSource.mode, 1);
    EXPECT_EQ(prefs.doAutoPreviewNewImage, 0);
    EXPECT_EQ(prefs.cameraSearchOrder, 4);
    EXPECT_EQ(prefs.deleteHotFolderDuringSitting, 1);
    EXPECT_EQ(prefs.currentInputPref, 1);
    for (short n = 1; n <= 10; ++n)
        EXPECT_EQ(getNewInputPrefs(n)->currentInputName.ToUtf8(), n == 4 ? "Gym" : "Input " + std::to_string(n));
    EXPECT_EQ(getNewInputPrefs(1), getMyInputPrefs());
    // A null record has to be accepted; returning from the call is the whole check.
    validateInputPrefs(nullptr);
}

TEST(InputPrefs, SourceChoicesMapToInputTypes)
{
    // Pairs of source type and expected input. The numbers do not run in parallel (type 2 gives 3,
    // type 3 gives 2), and an unknown type gives -1.
    const short fileInputs[][2] = { { 1, 1 }, { 2, 3 }, { 3, 2 }, { 4, 6 }, { 5, 5 }, { 6, 14 }, { 9, -1 }, { 15, -1 } };
    for (const auto& [type, input] : fileInputs) {
        const tSource source { type, 1, 0 };
        EXPECT_EQ(translateFileSourceToInput(&source), input) << type;
    }

    struct Camera {
        tSource source;
        short input;
    };
    // For types 1 and 4 the mode also decides the input, and for type 3 the third member does: 0
    // gives 7 and 1 gives 10.
    const Camera cameras[] = {
        { { 1, 1, 0 }, 8 },  { { 1, 2, 0 }, 13 }, { { 1, 3, 0 }, 1 }, { { 2, 1, 0 }, 4 },
        { { 3, 1, 0 }, 7 },  { { 3, 1, 1 }, 10 }, { { 4, 1, 0 }, 11 }, { { 4, 3, 0 }, 12 },
        { { 5, 1, 0 }, 15 }, { { 6, 1, 0 }, 17 }, { { 7, 1, 0 }, 18 }, { { 9, 1, 0 }, -1 },
    };
    for (const Camera& c : cameras) {
        // The translation can also write to the current record, as the memory card case below
        // shows, so each row starts from a fresh one.
        Reset();
        EXPECT_EQ(translateCameraSourceToInput(&c.source), c.input) << c.source.type << "/" << c.source.mode;
        EXPECT_EQ(getMyInputPrefs()->newUnmountCameraHotFolderMode, 0) << c.source.type;
    }

    // The camera's memory card: the hot folder is unmounted after import.
    Reset();
    // Type 8 gives the same input 15 as type 5; what sets it apart is the unmount mode it leaves
    // in the current record.
    const tSource card { 8, 1, 0 };
    EXPECT_EQ(translateCameraSourceToInput(&card), 15);
    EXPECT_EQ(getMyInputPrefs()->newUnmountCameraHotFolderMode, 1);
}

// A 'Pref' 5012 as an earlier version wrote it: big-endian, with the fields
// at 160, 166, 168, 170 and 172 in the writer's own (little-endian) order.
Bytes LegacyInputRecord()
{
    Bytes r(174, 0);
    // With 17, be16 writes 00 11; with 1, le16 writes 01 00.
    auto be16 = [&r](std::size_t at, int v) { r[at] = UInt8(v >> 8); r[at + 1] = UInt8(v); };
    auto le16 = [&r](std::size_t at, int v) { r[at] = UInt8(v); r[at + 1] = UInt8(v >> 8); };
    be16(0, 17);
    be16(2, 2);
    std::memcpy(r.data() + 6, "came", 4);
    be16(10, 6);
    be16(12, 2);
    be16(16, 3);
    be16(18, 1);
    be16(26, 1);
    r[32] = 5;
    std::memcpy(r.data() + 33, "Nikon", 5);
    be16(64, 1);
    be16(110, 1);
    be16(112, 5);
    // The float is stored high byte first as 40 20 00 00, which is 1.25 times 2; the two low bytes
    // are already zero.
    r[118] = 0x40; // 2.5 seconds
    r[119] = 0x20;
    be16(126, 3);
    r[128] = 3;
    std::memcpy(r.data() + 129, "Gym", 3);
    le16(160, 1);
    be16(162, 1);
    le16(166, 1);
    le16(168, 1);
    le16(170, 7);
    le16(172, 1);
    return r;
}

TEST(InputPrefs, LegacyResourceDecodesFieldForFieldAndWritesBackTheSameBytes)
{
    const Bytes stored = LegacyInputRecord();
    ASSERT_EQ(vorltest::ToHex(stored.data(), 2), "00 11");
    ASSERT_EQ(vorltest::ToHex(stored.data() + 160, 2), "01 00");
    tInputPrefs prefs;
    // The raw bytes are laid directly over the record, so this relies on the first 174 bytes of
    // tInputPrefs having the resource's layout. Adding or moving a field there breaks the legacy
    // form.
    std::memcpy(static_cast<void*>(&prefs), stored.data(), stored.size());
    // The fields at 160, 166, 168, 170 and 172 must come out without a byte swap. The 7 at offset
    // 170 is stored as 07 00 and would turn into 1792 if swapped.
    swap_MyInputPrefs(prefs, true);
    EXPECT_EQ(prefs.input, 17);
    EXPECT_EQ(prefs.rotation, 2);
    EXPECT_EQ(OSType(prefs.kind), kInputKindCamera);
    EXPECT_EQ(prefs.cameraSource.type, 6);
    EXPECT_EQ(prefs.cameraSource.mode, 2);
    EXPECT_EQ(prefs.fileSource.type, 3);
    EXPECT_EQ(prefs.promptToRename, 1);
    EXPECT_EQ(prefs.dummyCameraName.ToUtf8(), "Nikon");
    EXPECT_EQ(prefs.doAutoPreviewNewImage, 1);
    EXPECT_EQ(prefs.deleteHotFolderDuringSitting, 1);
    EXPECT_EQ(prefs.cameraSearchOrder, 5);
    EXPECT_EQ(float(prefs.dummyCameraDelay), 2.5f);
    EXPECT_EQ(prefs.currentInputPref, 3);
    EXPECT_EQ(prefs.currentInputName.ToUtf8(), "Gym");
    EXPECT_EQ(prefs.useMetaData4Rotation, 1);
    EXPECT_EQ(prefs.deleteImagesInHotFolderImmediately, 1);
    EXPECT_EQ(prefs.hotFolderAppMode, 1);
    EXPECT_EQ(prefs.enableValidation, 1);
    EXPECT_EQ(prefs.numberOfDigits, 7);
    EXPECT_EQ(prefs.bringVorlToFrontOnDisconnect, 1);

    // A copy is converted back, because prefs is needed in host order for the legacy object below.
    tInputPrefs copy = prefs;
    swapFromHost_MyInputPrefs(copy, true);
    Bytes back(174);
    std::memcpy(back.data(), &copy, back.size());
    EXPECT_EQ(back, stored);

    // Through the legacy preference object: written as the same bytes and
    // read back into the current record.
    Reset();
    *getMyInputPrefs() = prefs;
    const std::string folder = vorltest::TestRoot() + "/legacy-input";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/VORL-X v13 Prefs";
    vorltest::WriteFileBytes(path, {});
    FSSpec fileSpec {};
    ASSERT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
    ASSERT_EQ(ResError(), noErr);
    SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    // WritePrefs() takes no file argument, so the file it should write to is made the current
    // resource file first.
    UseResFile(ref);
    TVorl1000Preferences legacy;
    ASSERT_EQ(legacy.WritePrefs(), noErr);
    CloseResFile(ref);

    ref = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    // Get1Resource looks in the current resource file alone, so the record can't come from another
    // open file. The handle belongs to that file and is used before the file is closed.
    Handle resource = Get1Resource(kLegacyPrefResourceType, 5012);
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(GetHandleSize(resource), 174);
    EXPECT_EQ(Bytes(reinterpret_cast<unsigned char*>(*resource), reinterpret_cast<unsigned char*>(*resource) + 174),
              stored);
    *getMyInputPrefs() = tInputPrefs();
    // The record was cleared just above, so the values checked below must come from the file that
    // is made current here.
    UseResFile(ref);
    legacy.ReadPrefs();
    CloseResFile(ref);
    EXPECT_EQ(getMyInputPrefs()->input, 17);
    EXPECT_EQ(getMyInputPrefs()->useMetaData4Rotation, 1);
    EXPECT_EQ(getMyInputPrefs()->numberOfDigits, 7);
    EXPECT_EQ(getMyInputPrefs()->dummyCameraName.ToUtf8(), "Nikon");
}

TEST(InputPrefs, DumpSchoolModeAndKodakDirectConnect)
{
    Reset();
    const PlistValue dump = myConvertInputPrefsToDictionary(getMyInputPrefs());
    EXPECT_EQ(dump.keys().first(), "input");
    EXPECT_EQ(dump.keys().last(), "bringVorlToFrontOnDisconnect");
    // The key count and the first and last keys are fixed here, so adding a field to the dump
    // means updating this test.
    EXPECT_EQ(dump.keys().size(), 36);
    EXPECT_EQ(dump.value(QStringLiteral("input")).toInteger(), 2);
    EXPECT_EQ(dump.value(QStringLiteral("kind")).toString(), "file");
    EXPECT_EQ(dump.value(QStringLiteral("fileSource")).value(QStringLiteral("type")).toInteger(), 3);
    EXPECT_EQ(dump.value(QStringLiteral("dummyCameraName")).toString(), "My Camera");
    EXPECT_EQ(dump.value(QStringLiteral("dummyCameraDelay")).type(), PlistValue::Type::Real);
    getMyInputPrefs()->kind = MakeOSType("abcd");
    EXPECT_EQ(myConvertInputPrefsToDictionary(getMyInputPrefs()).value(QStringLiteral("kind")).toString(), "????");
    EXPECT_TRUE(CopyPreferenceDumpDictionary().value(QStringLiteral("inputPrefs")).isDictionary());

    EXPECT_FALSE(IsSchoolPhotographyMode());
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    EXPECT_TRUE(IsSchoolPhotographyMode());

    Reset();
    // The input matches the mapping table above, where camera source 3/1/0 gives 7. The call also
    // stores the stream itself: Stored() is read below with no write in between, and 65 6D 61 63
    // is 'came' reversed.
    setInputToKodakDirectConnect();
    EXPECT_EQ(getMyInputPrefs()->input, 7);
    EXPECT_EQ(OSType(getMyInputPrefs()->kind), kInputKindCamera);
    EXPECT_EQ(getMyInputPrefs()->cameraSource.type, 3);
    EXPECT_EQ(getMyInputPrefs()->cameraSource.usePCCard, 0);
    EXPECT_EQ(vorltest::ToHex(Stored().data(), 10), "07 00 03 00 01 00 65 6D 61 63");
}

} // namespace
