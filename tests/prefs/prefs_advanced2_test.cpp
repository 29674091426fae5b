// The advanced-2, Kestrovane edition and video groups and their streams.

#include "prefs/Advanced2Prefs.h"

#include "files/Files.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using vorltest::FromHex;
using vorltest::StoreBlock;
using vorltest::Hex;
using vorltest::StoredBlock;
using vorltest::ToHex;

namespace {

// Gives the hex text of that many zero bytes. Each one starts with a space, so pieces can be
// joined without adding separators.
std::string Zeros(int count)
{
    std::string hex;
    for (int i = 0; i < count; ++i)
        hex += " 00";
    return hex;
}

TEST(PrefsAdvanced2, FactoryStreamsAreTheirFixtures)
{
    setMyAdvanced2PrefToFactoryDefaults(getMyAdvanced2Prefs());
    myWriteAdvanced2Pref(false);
    // Numbers are little-endian: F1 D8 is 0xD8F1 = -9999 and CE 11 is 0x11CE = 4558. The folder
    // name fills 64 bytes even when empty, while the volume name, default name, address and apis
    // string take one length byte plus their text.
    const std::string advanced2 =
        "01 00 01 00 00 00"                               // multiple CK print, next unprocessed, new stuff
        " F1 D8 F1 D8 FF FF" + Zeros(64) +               // master server folder: volume, folder -9999, name
        " 00 CE 11 00 00 01 00"                          // volume name, alias id 4558, flags 0 and 1
        " 14 4D 61 73 74 65 72 20 53 65 72 76 65 72 20 46 6F 6C 64 65 72" + // "Master Server Folder"
        Zeros(222) + " 01 00 00"                          // tail, station 1, ip address
        " 00 00 00 00 00 00 00 00 00 00"                  // wexo, standard files, blur, radius 0.0
        " 00 00 1E 00 04 00 00 00 00" + Zeros(234);       // timer off, 30 s, package 4, scan mode, apis, reserved
    // The items above add up to 582 bytes with these texts; zeros fill the block up to its fixed
    // 1134. Changing the length of a factory text changes the 582 as well.
    EXPECT_EQ(Hex(StoredBlock("advanced2Prefs")), ToHex(FromHex(advanced2 + Zeros(1134 - 582))));

    *getMyKestrovanePrefs() = {};
    setMyKestrovanePrefToFactoryDefaults(getMyKestrovanePrefs());
    myWriteKestrovanePref(false);
    const std::string kestrovane = "00 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00" // the eight switches
                                   " 00 00 00 00 00 00" + Zeros(64) + " 00" + Zeros(374); // overlay, prefixes
    // 16 bytes of switches, 6 for volume and folder, 64 for the name, 1 for the empty prefixes and
    // 374 reserved make 461; the rest of the 524 is zero.
    EXPECT_EQ(Hex(StoredBlock("kestrovanePrefs")), ToHex(FromHex(kestrovane + Zeros(524 - 461))));

    *getMyVideoPrefs() = {};
    setMyVideoPrefToFactoryDefaults(getMyVideoPrefs());
    myWriteVideoPref(false);
    EXPECT_EQ(Hex(StoredBlock("videoPrefs")), ToHex(FromHex("00 00 00 00" + Zeros(1022))));
}

// Every field of the group set to something other than its factory value.
void FillAdvanced2(tAdvanced2Prefs& p)
{
    p.enableMutipleCKPrintMode = 2;
    p.advanceToNextUnprocessed = 3;
    p.doNewStuff = 4;
    p.masterServerFolder.vRefNum = 5;
    p.masterServerFolder.parID = 600000;
    p.masterServerFolder.name = CStr63_AC("Server");
    p.masterServerFolder.volName = CStr31_AC("Vol");
    p.masterServerFolder.aliasID = 7;
    p.masterServerFolder.firstFlag = 8;
    p.masterServerFolder.secondFlag = 9;
    p.masterServerFolder.defaultName = CStr31_AC("Lbl");
    p.masterServerFolder.reserved[221] = 10;
    p.computerStation = 11;
    p.ipAddress = CStr255_AC("10.0.0.1");
    p.wexoStuff = 12;
    p.openStandardFilesForHVQuinteloVersion = 13;
    p.enableBlur = 14;
    p.blurRadius = 15.5f;
    p.enableTimerMode = 16;
    p.timerSeconds = 17;
    p.timerPackage = 18;
    p.newCustomerOrderMultipleScanMode = 19;
    p.apisString = CStr255_AC("apis");
    p.reserved[233] = 20;
}

TEST(PrefsAdvanced2, AnOlderValueEndingAfterBlurRadiusLeavesTheLaterFieldsAlone)
{
    tAdvanced2Prefs& p = *getMyAdvanced2Prefs();
    FillAdvanced2(p);
    myWriteAdvanced2Pref(false);
    // Items 1-18: 6 + 2 + 4 + 64 + 4 ("Vol") + 6 + 4 ("Lbl") + 222 + 2 + 9 ("10.0.0.1") + 6 + 4 bytes.
    StoreBlock("advanced2Prefs", StoredBlock("advanced2Prefs").left(333));
    // Order matters: the block is stored first and the group reset after it. Filled values seen
    // below must then come from the block, and factory values from fields the reading left alone.
    setMyAdvanced2PrefToFactoryDefaults(&p);

    myReadAdvanced2Pref();

    EXPECT_EQ(p.masterServerFolder.parID, 600000);
    EXPECT_EQ(p.masterServerFolder.volName.ToUtf8(), "Vol");
    EXPECT_EQ(p.masterServerFolder.reserved[221], 10);
    EXPECT_EQ(p.ipAddress.ToUtf8(), "10.0.0.1");
    EXPECT_EQ(p.enableBlur, 14);
    EXPECT_EQ(p.blurRadius, 15.5f);
    // The factory values of the four numbers after the cut, not the 16 to 19 that were written.
    EXPECT_EQ((std::array<int, 4> { p.enableTimerMode, p.timerSeconds, p.timerPackage, p.newCustomerOrderMultipleScanMode }),
              (std::array<int, 4> { 0, 30, 4, 0 }));
    EXPECT_TRUE(p.apisString.IsEmpty());
}

TEST(PrefsAdvanced2, ALongIpAddressReadsBackWholeWithEveryLaterField)
{
    tAdvanced2Prefs& p = *getMyAdvanced2Prefs();
    FillAdvanced2(p);
    // A length of 200 does not fit a signed byte, so a reader that takes the length byte as signed
    // would lose its place here.
    p.ipAddress = CStr255_AC(std::string(200, 'x').c_str());
    myWriteAdvanced2Pref(false);
    const QByteArray written = StoredBlock("advanced2Prefs");
    // The block size does not depend on the text. With this address the items take 772 bytes, and
    // the remainder is padding.
    EXPECT_EQ(written.size(), 1134);
    setMyAdvanced2PrefToFactoryDefaults(&p);

    myReadAdvanced2Pref();

    EXPECT_EQ(p.ipAddress.ToUtf8(), std::string(200, 'x'));
    EXPECT_EQ(p.apisString.ToUtf8(), "apis");
    EXPECT_EQ(p.reserved[233], 20);
    // Every item reads back as it was written.
    myWriteAdvanced2Pref(false);
    EXPECT_EQ(Hex(StoredBlock("advanced2Prefs")), Hex(written));
}

TEST(PrefsAdvanced2, AStringLongerThanItsFieldEndsTheReadingThere)
{
    tAdvanced2Prefs& p = *getMyAdvanced2Prefs();
    FillAdvanced2(p);
    myWriteAdvanced2Pref(false);
    // Offset 76 follows from the items before the volume name: 6 bytes of switches, 2 for the
    // volume, 4 for the folder and 64 for its name.
    QByteArray block = StoredBlock("advanced2Prefs");
    block[76] = 32; // the volume name's length byte: 32 does not fit 31 characters
    StoreBlock("advanced2Prefs", block);
    setMyAdvanced2PrefToFactoryDefaults(&p);

    myReadAdvanced2Pref();

    EXPECT_EQ(p.masterServerFolder.name.ToUtf8(), "Server");
    EXPECT_TRUE(p.masterServerFolder.volName.IsEmpty());
    // Still the factory values. Once a length is impossible, the start of the next item is
    // unknown, so nothing after the volume name may be taken over.
    EXPECT_EQ(p.masterServerFolder.aliasID, 4558);
    EXPECT_EQ(p.computerStation, 1);

    tKestrovanePrefs& k = *getMyKestrovanePrefs();
    k.orientation1Package = 3;
    k.ferrotabprefixes = CStr63_AC("AB");
    // Set to 1 so that the 0 expected at the end shows the reading stopped at the prefixes and did
    // not go on to the reserved bytes.
    k.reserved[0] = 1;
    myWriteKestrovanePref(false);
    block = StoredBlock("kestrovanePrefs");
    // Offset 86 is 16 bytes of switches, 6 for volume and folder, and 64 for the file name.
    block[86] = 64; // the prefixes' length byte: 64 does not fit 63 characters
    StoreBlock("kestrovanePrefs", block);
    k = {};
    myReadKestrovanePref();
    EXPECT_EQ(k.orientation1Package, 3);
    EXPECT_TRUE(k.ferrotabprefixes.IsEmpty());
    EXPECT_EQ(k.reserved[0], 0);
}

TEST(PrefsAdvanced2, VideoAndEditionStreamsCarryTheirReservedBytes)
{
    tVideoPrefs& v = *getMyVideoPrefs();
    v = { 1, 1, {} };
    // The last of the 1022 reserved bytes, so a stream that ends too early loses it.
    v.reserved[1021] = 0x5A;
    myWriteVideoPref(false);
    tKestrovanePrefs& k = *getMyKestrovanePrefs();
    k.overlayFile.vRefNum = -100;
    k.overlayFile.parID = 1234;
    // The name is a Pascal string filled in by hand: length 1, then the character.
    k.overlayFile.name[0] = 1;
    k.overlayFile.name[1] = 'o';
    k.ferrotabprefixes = CStr63_AC("F1 F2");
    k.reserved[373] = 0x5B;
    // A real copy, not a reference: k refers to the live group, which is cleared before the
    // reading.
    const tKestrovanePrefs written = k;
    myWriteKestrovanePref(false);
    v = {};
    k = {};

    myReadVideoPref();
    myReadKestrovanePref();

    EXPECT_EQ(v.enableProcessorVideoCopy, 1);
    EXPECT_EQ(v.reserved[1021], 0x5A);
    EXPECT_EQ(std::memcmp(&k, &written, sizeof written), 0);
}

TEST(PrefsAdvanced2, DumpsOfTheAdvanced2AndVideoGroups)
{
    tAdvanced2Prefs prefs;
    setMyAdvanced2PrefToFactoryDefaults(&prefs);
    prefs.blurRadius = 2.5f;
    prefs.ipAddress = CStr255_AC("server.local");
    PlistValue d = myConvertAdvancedPrefs(&prefs);
    // The list is compared in order, so moving a key fails as well. The timer fields, the scan
    // mode and apisString are not part of this dump.
    EXPECT_EQ(d.keys(), (QStringList { "enableMutipleCKPrintMode", "advanceToNextUnprocessed", "doNewStuff",
                                       "computerStation", "wexoStuff", "openStandardFilesForHVQuinteloVersion",
                                       "enableBlur", "blurRadius", "ipAddress", "masterServerFolder" }));
    EXPECT_EQ(d.value(QStringLiteral("blurRadius")).toReal(), 2.5);
    EXPECT_EQ(d.value(QStringLiteral("ipAddress")).toString(), QStringLiteral("server.local"));
    // The factory folder does not resolve to a path, and the dump then shows an empty string
    // rather than leaving the key out.
    EXPECT_EQ(d.value(QStringLiteral("masterServerFolder")).toString(), QStringLiteral(""));

    const std::string folder = vorltest::TestRoot() + "/Master Server";
    std::filesystem::create_directories(folder);
    FSSpec item {};
    // The folder has to exist on disk, because the dump turns volume, parent and name back into a
    // full path.
    ASSERT_EQ(PathToFSSpec(folder, &item), 0);
    prefs.masterServerFolder.vRefNum = item.vRefNum;
    prefs.masterServerFolder.parID = item.parID;
    prefs.masterServerFolder.name = CStr63_AC(item.name);
    d = myConvertAdvancedPrefs(&prefs);
    // Compared in canonical form, since the test root may itself be reached through a symbolic
    // link.
    EXPECT_EQ(d.value(QStringLiteral("masterServerFolder")).toString().toStdString(),
              std::filesystem::canonical(folder).string());

    tVideoPrefs video { 1, 0, {} };
    // The reserved bytes do not appear in the dump; only the two switches do.
    EXPECT_EQ(myConvertVideoPrefs(&video).keys(), (QStringList { "mergeVideo", "enableProcessorVideoCopy" }));
    EXPECT_TRUE(myConvertAdvancedPrefs(nullptr).isNull());
}

} // namespace
