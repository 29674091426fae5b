/*
 * Exercises the legacy preference file end to end: reading each version, writing, surviving a full
 * disk, keeping locks with their groups and importing packages. Most tests build a file from raw
 * records, make it the current resource file, run TVorl1000Preferences on it, and then check the
 * global settings, password, locks and package store. Those globals outlive a test, so they are
 * set to known values before a read and the locks are cleared afterwards. Files are closed before
 * their bytes are compared or they are opened again.
 */
#include "prefs/GeneralPrefs.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceExport.h"
#include "prefs/PreferencePanel.h"
#include "prefs/SettingsPassword.h"
#include "printers/PackageStore.h"

#include "base/CBufferStream_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "support/LegacyResourceFile.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "system/Bundle.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
constexpr OSType kPref = MakeOSType("Pref");

// The version sits big-endian at offset 32, so 17 is stored as 0x00 0x11 in bytes 32 and 33.
Bytes VersionRecord(int version)
{
    Bytes bytes(38, 0);
    bytes[32] = UInt8(version >> 8);
    bytes[33] = UInt8(version);
    return bytes;
}

// A big-endian 224-byte package record named `name` with one item.
Bytes PackageRecord(const std::string& name, int printerType)
{
    Bytes bytes(224, 0);
    // The name is a Pascal string: its length goes first and the characters start at byte 1. It
    // may have at most 32 characters here, because the numbers set below begin at byte 32.
    bytes[0] = UInt8(name.size());
    std::memcpy(bytes.data() + 1, name.data(), name.size());
    bytes[33] = 1;
    // The low byte of a big-endian number, so types up to 255 fit.
    bytes[35] = UInt8(printerType);
    bytes[37] = 1;
    bytes[39] = 2;
    return bytes;
}

// The count of packages fills the last two bytes, high byte first: 3 becomes 0x00 0x03.
Bytes PackageHeader(int count)
{
    return {0x22, 0xC6, 'p', 'a', 'c', 'k', UInt8(count >> 8), UInt8(count)};
}

using vorltest::MakeLegacyFile;

std::string LegacyFolder()
{
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Vorl Preferences";
}

// An absent package gives "<missing>", so a failed comparison names the problem instead of showing
// leftover bytes.
std::string PackageName(short number)
{
    tPrintPackage package;
    if (!readPackageItem(&package, number))
        return "<missing>";
    return std::string(reinterpret_cast<const char*>(package.packageName + 1), package.packageName[0]);
}

// Packages are numbered from 1, while the array of names starts at 0. Both names have five
// characters, which is why the length is a constant.
void StoreTwoPackages()
{
    const char* names[] = {"keep1", "keep2"};
    for (short n = 1; n <= 2; ++n) {
        tPrintPackage package;
        package.packageName[0] = 5;
        std::memcpy(package.packageName + 1, names[n - 1], 5);
        writePackage(&package, n, true);
    }
}

// Reads the legacy file at `path` as the legacy document does.
void ReadLegacyFile(const std::string& path, TVorl1000Preferences& prefs)
{
    // A failed open leaves only this helper, with the settings unchanged, and the caller's own
    // checks then fail.
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    // The stream stays empty: the records are taken from the current resource file, which is why
    // UseResFile comes first.
    CBufferStream_AC stream;
    prefs.ReadFrom(&stream);
    CloseResFile(ref);
}

} // namespace

// Versions 15 to 17 are read, and 15 is first kept as a copy with the number added to its name.
// Versions 13 and 18 are refused with an alert, and a refused file must leave every setting as it
// was.
TEST(LegacyFile, VersionsAreConvertedCopiedOrRefused)
{
    struct Case {
        int version;
        bool read;
        const char* backup; // the copy kept before conversion, or nullptr
        short alert;        // 0: none
    };
    const Case cases[] = {
        {15, true, "VORL-X v13 Prefs15", 0},
        {16, true, nullptr, 0},
        {17, true, nullptr, 0},
        {13, false, "VORL-X v13 Prefs13", kLegacyVersionTooOldAlert},
        {18, false, nullptr, kLegacyVersionTooNewAlert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case starts with no folder, so the listing at the end shows only what this case
        // created.
        std::filesystem::remove_all(LegacyFolder());
        const std::string path = LegacyFolder() + "/VORL-X v13 Prefs";
        // In the 287-byte password record, byte 0 is the enable flag, the password follows from
        // byte 1 as a Pascal string, and byte 257 + row is set when that row is locked.
        Bytes password(287, 0);
        password[0] = 1;
        // Five bytes are copied: the length and the four letters.
        std::memcpy(password.data() + 1, "\x04word", 5);
        // Locks row 2, the row checked after the read.
        password[257 + 2] = 1;
        Bytes selectImage(136, 0);
        selectImage[0] = 3; // layout choice 3, host order
        MakeLegacyFile(path, {{999, VersionRecord(c.version)}, {5008, {1, 0}}, {5041, selectImage}, {5026, password}});
        // The settings start with values that differ from the file's, so each check below can tell
        // a file that was read from one that was refused.
        getMyGeneralPrefs()->optimizeForSpeed = 0;
        getMySelectImagePrefs()->layoutChoice = 1;
        gPasswordStructRef() = tPasswordStruct {};
        ClearPreferenceLocks();
        // A password other than the file's is in force beforehand. If the file is refused it
        // stays, and "WORD" must not match.
        ASSERT_EQ(LSetPassword(reinterpret_cast<const unsigned char*>("\x05other")), 0);

        // Has to be in place before the read, which is where the alerts are raised.
        vorltest::RecordingAlertPresenter alerts;
        TVorl1000Preferences prefs;
        ReadLegacyFile(path, prefs);

        // Holds in every case, refused files included: the object ends up at the current version
        // either way.
        EXPECT_EQ(prefs.fVersion, kCurrentLegacyPrefVersion);
        EXPECT_EQ(getMyGeneralPrefs()->optimizeForSpeed, c.read ? 1 : 0);
        EXPECT_EQ(getMySelectImagePrefs()->layoutChoice, c.read ? 3 : 1);
        EXPECT_EQ(IsPreferenceRowLocked(2), c.read);
        // The file stores "word" in small letters, so this also shows that the match ignores case.
        EXPECT_EQ(LMatchPassword(reinterpret_cast<const unsigned char*>("\x04WORD")), c.read);
        const auto shown = alerts.Alerts();
        if (c.alert) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].alertID, c.alert);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(LegacyFolder()))
            if (entry.path().filename().string()[0] != '.')
                names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order. Once sorted, the plain name comes before its
        // numbered copy, as in the expected list.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected {"VORL-X v13 Prefs"};
        if (c.backup)
            expected.push_back(c.backup);
        EXPECT_EQ(names, expected);
        if (c.backup) {
            // The copy holds the file's resources.
            const SInt16 ref = OpenResFileAtPath(LegacyFolder() + "/" + c.backup, fsRdPerm);
            ASSERT_NE(ref, kResFileNotOpened);
            EXPECT_NE(Get1Resource(kPref, 5008), nullptr);
            CloseResFile(ref);
        }
    }
}

TEST(LegacyFile, AFullDiskFailsWritePrefsWithAMessageAndKeepsTheFile)
{
    // The file is made elsewhere and then copied to the small disk together with its sidecar,
    // which carries the resources; the data file alone would arrive without them.
    const std::string made = vorltest::TestRoot() + "/full-source/VORL-X v13 Prefs";
    MakeLegacyFile(made, {{999, VersionRecord(17)}});
    // Provides a disk of 4 MiB, or skips the test where that is not possible.
    VORL_SMALL_DISK_OR_SKIP(disk, vorltest::TestRoot() + "/full", 4 * 1024 * 1024);
    const std::string path = disk.Path() + "/VORL-X v13 Prefs";
    std::filesystem::copy_file(made, path);
    std::filesystem::copy_file(SidecarPathFor(made), SidecarPathFor(path));
    // Both halves are remembered byte for byte, because a failed write must change neither of
    // them.
    const Bytes before = vorltest::ReadFileBytes(path);
    const Bytes sidecarBefore = vorltest::ReadFileBytes(SidecarPathFor(path));

    SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    // Filled only after the file is open, so that it is the write that runs out of room and not
    // the open.
    disk.Fill();
    vorltest::RecordingAlertPresenter alerts;
    TVorl1000Preferences prefs;
    EXPECT_EQ(prefs.WritePrefs(), dskFulErr);
    const auto shown = alerts.Alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].params[0], "The disk is full.");
    // Closed before the comparison, so that anything the close itself might write is covered too.
    CloseResFile(ref);
    EXPECT_EQ(vorltest::ReadFileBytes(path), before);
    EXPECT_EQ(vorltest::ReadFileBytes(SidecarPathFor(path)), sidecarBefore);

    // With room again the same write goes through.
    disk.Free();
    ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    // The same object is used again, which shows that a failed write leaves nothing behind that
    // blocks the next one.
    EXPECT_EQ(prefs.WritePrefs(), noErr);
    CloseResFile(ref);
    ref = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    // The file started out with the version record alone, so finding this record shows that the
    // second write reached the disk.
    EXPECT_NE(Get1Resource(kPref, 5026), nullptr);
    CloseResFile(ref);
}

TEST(LegacyFile, WrittenFileHoldsAnEmptyPasswordAndReadsBack)
{
    ASSERT_EQ(LSetPassword(reinterpret_cast<const unsigned char*>("\x06SECRET")), 0);
    gPasswordStructRef().enablePassword = 1;
    // Only row 4 is locked from here on, so the lock byte checked in the record has a single
    // source.
    ClearPreferenceLocks();
    SetPreferenceRowLocked(4, true);
    getMyGeneralPrefs()->optimizeForSpeed = 1;
    getMySelectImagePrefs()->autoZoom = 1;

    const std::string path = vorltest::TestRoot() + "/written/VORL-X v13 Prefs";
    MakeLegacyFile(path, {});
    SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    TVorl1000Preferences prefs;
    prefs.WritePrefs();
    CloseResFile(ref);

    ref = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    Handle password = Get1Resource(kPref, 5026);
    ASSERT_NE(password, nullptr);
    ASSERT_EQ(GetHandleSize(password), 287);
    const unsigned char* record = reinterpret_cast<const unsigned char*>(*password);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1], 0); // the empty password
    // Row 4 has its lock at byte 257 + 4 = 261.
    EXPECT_EQ(record[257 + 4], 1);
    Handle version = Get1Resource(kPref, 999);
    ASSERT_NE(version, nullptr);
    // The version 17 is 0x0011, high byte first, at offset 32.
    EXPECT_EQ(vorltest::ToHex(reinterpret_cast<const unsigned char*>(*version) + 32, 6), "00 11 00 00 00 00");
    CloseResFile(ref);

    // No clear text of the password anywhere in the file.
    const std::string sidecar = (std::filesystem::path(path).parent_path() / "._VORL-X v13 Prefs").string();
    // The resources may lie in the sidecar and not in the file itself, so both are searched. One
    // that does not exist is passed over.
    for (const std::string& file : {path, sidecar}) {
        if (!std::filesystem::exists(file))
            continue;
        const Bytes bytes = vorltest::ReadFileBytes(file);
        const std::string secret = "SECRET";
        // std::search returns the end of the range when it finds nothing, so equality means that
        // the text is absent.
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secret.begin(), secret.end()), bytes.end()) << file;
    }

    // Reading it back keeps the password in force (the record's is empty).
    getMyGeneralPrefs()->optimizeForSpeed = 0;
    getMySelectImagePrefs()->autoZoom = 0;
    SetPreferenceRowLocked(4, false);
    ref = OpenResFileAtPath(path, fsRdPerm);
    UseResFile(ref);
    prefs.ReadPrefs();
    CloseResFile(ref);
    EXPECT_EQ(getMyGeneralPrefs()->optimizeForSpeed, 1);
    EXPECT_EQ(getMySelectImagePrefs()->autoZoom, 1);
    EXPECT_TRUE(IsPreferenceRowLocked(4));
    EXPECT_TRUE(LMatchPassword(reinterpret_cast<const unsigned char*>("\x06secret")));
    ClearPreferenceLocks();
}

namespace {

// The source tree's resources with string list 4000 replaced by `rows`.
std::string ResourcesWithRows(const std::string& name, const std::vector<std::string>& rows)
{
    const std::string folder = vorltest::TestRoot() + "/" + name;
    std::filesystem::create_directories(folder);
    const std::filesystem::path source = vorltest::SourceResourcesPath();
    // Every resource except strings.json is linked to the original, and only that one is written
    // anew, so the source tree is not changed.
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.path().filename() != "strings.json")
            std::filesystem::create_symlink(entry.path(), folder + "/" + entry.path().filename().string());
    QFile in(QString::fromStdString((source / "strings.json").string()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject lists = QJsonDocument::fromJson(in.readAll()).object();
    QJsonArray list;
    for (const std::string& row : rows)
        list.append(QString::fromStdString(row));
    // Inserting under an existing key replaces its value, so the other string lists stay as they
    // are.
    lists.insert(QStringLiteral("4000"), list);
    QFile out(QString::fromStdString(folder + "/strings.json"));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    // The file is closed when this object goes out of scope on return, so the caller finds it
    // complete.
    out.write(QJsonDocument(lists).toJson());
    return folder;
}

void ReadRecordsOf(const std::string& path)
{
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    TVorl1000Preferences prefs;
    prefs.ReadPrefs();
    CloseResFile(ref);
}

// The groups come out in ascending order of their constants, and the expected lists have to be in
// that order too.
std::vector<short> LockedGroups()
{
    std::vector<short> locked;
    for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
        if (IsPreferenceGroupLocked(constant))
            locked.push_back(constant);
    return locked;
}

} // namespace

// A lock belongs to its group: rows added to the settings list above a
// locked group leave the lock with it. A file of an earlier version holds
// the locks by row only; they are read once with today's rows.
TEST(LegacyFile, LocksStayWithTheirGroupWhenRowsAreAdded)
{
    // Rows are counted from 1: Resizing is on row 3 and ColorSync on row 4.
    const std::vector<std::string> today { "General Options", "Input", "Resizing", "ColorSync" };
    std::vector<std::string> more = today;
    more.insert(more.begin(), { "Output Canvases", "Sitting Folders" }); // Resizing moves from row 3 to row 5
    const std::string todayResources = ResourcesWithRows("rows-today", today);
    const std::string moreResources = ResourcesWithRows("rows-more", more);

    // An older file: the password record alone, row 3 (Resizing today) locked.
    SetBundleResourcesPath(todayResources);
    ClearPreferenceLocks();
    SetPreferenceGroupLocked(kPrefConstantColorSync, true); // shown on row 4 of the file: unlocked by it
    SetPreferenceGroupLocked(kPrefConstantVideo, true);     // shown on no row: kept
    Bytes password(287, 0);
    // The lock for row 3, at byte 260. The bytes of the other rows are 0, which unlocks whatever
    // this list shows on them.
    password[257 + 3] = 1;
    const std::string old = vorltest::TestRoot() + "/old-locks/VORL-X v13 Prefs";
    MakeLegacyFile(old, {{999, VersionRecord(17)}, {5026, password}});
    ReadRecordsOf(old);
    // Row 3 became the lock on Resizing and row 4 released ColorSync. Video has no row in this
    // list, so the file could say nothing about it.
    EXPECT_EQ(LockedGroups(), (std::vector<short> {kPrefConstantResizing, kPrefConstantVideo}));

    // Two rows added above: the lock stays with Resizing, now on row 5.
    SetBundleResourcesPath(moreResources);
    // Nothing is read again here: the row is worked out from the locked group and the list now in
    // use.
    EXPECT_TRUE(IsPreferenceRowLocked(5));
    EXPECT_FALSE(IsPreferenceRowLocked(3));

    // Written and read back with the rows of another list: by group again.
    const std::string written = vorltest::TestRoot() + "/new-locks/VORL-X v13 Prefs";
    MakeLegacyFile(written, {});
    SInt16 ref = OpenResFileAtPath(written, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    UseResFile(ref);
    ASSERT_EQ(TVorl1000Preferences().WritePrefs(), noErr);
    CloseResFile(ref);
    ref = OpenResFileAtPath(written, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    Handle record = Get1Resource(kPref, 5026);
    ASSERT_NE(record, nullptr);
    // Written while the longer list was in use, so Resizing's lock is at byte 257 + 5 = 262.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(*record)[257 + 5], 1); // the row form, for earlier versions
    CloseResFile(ref);
    // Cleared so that the locks found afterwards can come only from the file. The shorter list is
    // then put back: a read by row would look for row 5, which its four rows do not have, so
    // Resizing can return only by its group.
    ClearPreferenceLocks();
    SetBundleResourcesPath(todayResources);
    ReadRecordsOf(written);
    EXPECT_EQ(LockedGroups(), (std::vector<short> {kPrefConstantResizing, kPrefConstantVideo}));
    EXPECT_TRUE(IsPreferenceRowLocked(3));
    ClearPreferenceLocks();
}

// The store is replaced when the header's count and all its packages are there and whole.
// Otherwise the two stored packages stay. The result is true in each case, so it tells that the
// file could be read, not that packages were taken from it.
TEST(LegacyFile, PackageImportReplacesOnlyWithACompleteSet)
{
    const std::string folder = vorltest::TestRoot() + "/imports/";
    struct Case {
        const char* name;
        std::vector<std::pair<short, Bytes>> records;
        bool result;
        std::vector<std::string> packages;
    };
    // The header of the third case promises 3 packages but 7003 is absent. In the last case there
    // is no header, and 7002 has 100 bytes where a package record has 224.
    const std::vector<Case> cases = {
        {"three packages",
         {{999, VersionRecord(15)}, {7000, PackageHeader(3)}, {7001, PackageRecord("P1", 9)},
          {7002, PackageRecord("P2", 4)}, {7003, PackageRecord("P3", 22)}},
         true,
         {"P1", "P2", "P3"}},
        {"no packages", {{999, VersionRecord(15)}}, true, {"keep1", "keep2"}},
        {"header says more than the file holds",
         {{7000, PackageHeader(3)}, {7001, PackageRecord("P1", 9)}, {7002, PackageRecord("P2", 4)}},
         true,
         {"keep1", "keep2"}},
        {"damaged package", {{7001, PackageRecord("P1", 9)}, {7002, Bytes(100, 0)}}, true, {"keep1", "keep2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Package 1 is deleted until none is left, which works because the packages behind it move
        // up.
        while (GetNumberOfPackages() >= 1)
            DeletePackage(1);
        StoreTwoPackages();
        const std::string path = folder + c.name;
        MakeLegacyFile(path, c.records);
        // The packages import hands a file that is not a property list to the
        // legacy import.
        EXPECT_EQ(LoadFromPackagesPreferencesFile(QString::fromStdString(path)), c.result);
        // ASSERT, because the loop below reads as many packages as are expected and has no use for
        // a wrong number.
        ASSERT_EQ(GetNumberOfPackages(), short(c.packages.size()));
        for (short n = 1; n <= short(c.packages.size()); ++n)
            EXPECT_EQ(PackageName(n), c.packages[std::size_t(n - 1)]);
    }
}

// Here the result is false, unlike for a file that opens but lacks a full set. Both ways of import
// are tried: a plain file without resources, and a path where there is no file.
TEST(LegacyFile, PackageImportOfAnUnreadableFileFailsAndKeepsTheStore)
{
    StoreTwoPackages();
    const std::string plain = vorltest::TestRoot() + "/plain file";
    vorltest::WriteFileBytes(plain, {'n', 'o', ' ', 'f', 'o', 'r', 'k'});
    FSSpec itemSpec {};
    ASSERT_EQ(PathToFSSpec(plain, &itemSpec), noErr);
    EXPECT_FALSE(copyPackageResourceFromFile2File(itemSpec));
    EXPECT_FALSE(copyPackageResourceFromPath(vorltest::TestRoot() + "/missing file"));
    // Neither failed import may have cleared the store before finding out that there was nothing
    // to read.
    ASSERT_EQ(GetNumberOfPackages(), 2);
    EXPECT_EQ(PackageName(1), "keep1");
    EXPECT_EQ(PackageName(2), "keep2");
}

// The two lookups answer differently for a type they do not know: the canvas table gives 0, as for
// types 14 and 42, and the media record gives -99, as for types 1 and 34. Type 1 shows that a type
// can have canvases and no media record.
TEST(LegacyFile, ResourceTablesOfPrinterTypes)
{
    const std::pair<short, short> bases[] = {{1, 1000}, {4, 3800}, {14, 0}, {17, 2500}, {29, 3700}, {30, 8000},
                                             {33, 8100}, {41, 8900}, {42, 0}, {0, 0}};
    for (const auto& [type, base] : bases)
        EXPECT_EQ(getResSaveNumberFromPrinterType(type), base) << type;
    const std::pair<short, short> media[] = {{4, 5066}, {22, 5049}, {23, 5054}, {28, 5060}, {41, 5103}, {1, -99},
                                             {34, -99}};
    for (const auto& [type, id] : media)
        EXPECT_EQ(getMediaPrefResIDFromPrinterType(type), id) << type;
}
