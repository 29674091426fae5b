// Mac names, short names, path names and file references.
#include "IdentityTestSupport.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/FSRef.h"
#include "files/Files.h"
#include "files/Folders.h"
#include "files/Aliases.h"
#include "files/CFSSpec_AC.h"
#include "files/FileForks.h"
#include "files/FinderInfo.h"
#include "files/MacNames.h"
#include "files/Resources.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace idtest;

namespace {

// The path must name an existing folder. A failed lookup is recorded as a test failure and 0 comes
// back, because gtest's ASSERT macros need a void function and a helper that returns a value
// cannot use them.
SInt32 FolderID(const std::string& path)
{
    SInt32 id = 0;
    EXPECT_EQ(DirIDOfPath(path, nullptr, &id), noErr);
    return id;
}

// 80 characters with "ü" (MacRoman 0x9F), ending in ".jpg".
const std::string kLongDisk = "Schulfoto Klasse 4b Gruppenbild mit Lehrerin Frau M\xC3\xBCller und allen Kindern 1.jpg";

} // namespace

// A slash separates folders on the disk and a colon does so in Mac path names, so each is swapped
// for the other inside a name. Every row is converted both ways: "10:30 shoot" becomes "10/30
// shoot" and back, and the two UTF-8 bytes C3 A9 become the single MacRoman byte 8E.
TEST(MacNames, SlashAndColonTradePlaces)
{
    struct Case {
        const char* disk;
        const char* mac;
    } cases[] = {
        {"plain.jpg", "plain.jpg"},
        {"10:30 shoot", "10/30 shoot"},
        {"caf\xC3\xA9", "caf\x8E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiskNameToMacName(c.disk), c.mac);
        EXPECT_EQ(MacNameToDiskName(c.mac), c.disk);
        // The names in the table are short and fit MacRoman, so the short name equals the plain
        // conversion.
        EXPECT_EQ(ShortMacNameOf(c.disk), c.mac);
    }
}

TEST(MacNames, ShortNamesForLongOrForeignNames)
{
    ASSERT_EQ(kLongDisk.size(), 81u); // 80 characters, the umlaut takes two bytes
    std::string shortName = ShortMacNameOf(kLongDisk);
    EXPECT_LE(shortName.size(), kMaxShortNameBytes);
    EXPECT_EQ(shortName.substr(shortName.size() - 4), ".jpg");
    EXPECT_EQ(shortName.rfind("Schulfoto Klasse", 0), 0u);
    EXPECT_TRUE(IsShortNameForm(shortName));
    EXPECT_EQ(ShortMacNameOf(kLongDisk), shortName); // stable
    // Both names share their first 70 bytes and the extension, so mere cutting could give the same
    // result twice. The short name must also depend on the text that is cut away, or two files in
    // one folder would collide.
    EXPECT_NE(ShortMacNameOf(kLongDisk.substr(0, 70) + "anderen.jpg"), shortName);

    // The limit itself: 31 characters pass through unchanged, and the 32nd makes a short name
    // necessary.
    std::string exactly31(31, 'x');
    EXPECT_EQ(ShortMacNameOf(exactly31), exactly31);
    EXPECT_FALSE(NeedsShortName(exactly31));
    EXPECT_TRUE(NeedsShortName(exactly31 + "y"));
    EXPECT_TRUE(IsShortNameForm(ShortMacNameOf(exactly31 + "y")));
    // Swapping the colon for a slash keeps the length at 31, so this name still fits and is only
    // converted.
    EXPECT_EQ(ShortMacNameOf(std::string(30, 'x') + ":"), std::string(30, 'x') + "/");
    // Characters MacRoman lacks.
    std::string cjk = "\xE5\x86\x99\xE7\x9C\x9F.tif";
    // Only six characters, well under the limit: here the missing characters alone call for a
    // short name.
    EXPECT_TRUE(NeedsShortName(cjk));
    EXPECT_TRUE(IsShortNameForm(ShortMacNameOf(cjk)));
    // A '#' in a name is not enough to make it a short name; users may have such names themselves.
    EXPECT_FALSE(IsShortNameForm("IMG#12.jpg"));

    HFSUniStr255 uni {};
    DiskNameToHFSUniStr("a:b\xC3\xBC", &uni);
    // Five UTF-8 bytes give four UTF-16 units: a, the swapped separator, b and the umlaut at index
    // 3.
    ASSERT_EQ(uni.length, 4);
    EXPECT_EQ(uni.unicode[1], u'/');
    EXPECT_EQ(uni.unicode[3], 0x00FC);
    std::string back;
    ASSERT_TRUE(HFSUniStrToDiskName(uni.unicode, uni.length, back));
    EXPECT_EQ(back, "a:b\xC3\xBC");
    // 0xD800 is the first half of a surrogate pair with no second half after it, so no valid UTF-8
    // name can be made from it.
    const UniChar bad[] = {u'a', 0xD800};
    EXPECT_FALSE(HFSUniStrToDiskName(bad, 2, back));
}

TEST(MacNames, ALongNameIsFoundByItsLongAndItsShortName)
{
    std::string folder = Scratch("long");
    Touch(folder + "/" + kLongDisk, "data");
    SInt32 id = FolderID(folder);
    std::string longMac = DiskNameToMacName(kLongDisk);
    // MacRoman needs one byte for the umlaut where UTF-8 needs two, so the 81 disk bytes shrink to
    // 80. That is still more than an FSSpec name can hold, which is why the lookup below has to
    // answer with the short name.
    ASSERT_EQ(longMac.size(), 80u);

    FSSpec byLong {}, byShort {};
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, PStr(longMac), &byLong), noErr);
    EXPECT_LE(byLong.name[0], kMaxShortNameBytes);
    EXPECT_EQ(SpecName(byLong), ShortMacNameOf(kLongDisk));
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, byLong.name, &byShort), noErr);
    // The whole records are compared, including the bytes after the name. Both start zeroed, and
    // FSMakeFSSpec must leave equal bytes there whichever name it was given; otherwise specs of
    // the same file would not compare equal.
    EXPECT_EQ(std::memcmp(&byLong, &byShort, sizeof(FSSpec)), 0);

    std::string path;
    ASSERT_EQ(FSSpecToPath(byShort, path), noErr);
    EXPECT_EQ(path, folder + "/" + kLongDisk);

    // The long name comes back through a file reference.
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&byShort, &ref), noErr);
    HFSUniStr255 uni {};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &uni, nullptr, nullptr), noErr);
    EXPECT_EQ(uni.length, 80);
    // 51 characters stand before the umlaut, so it is at index 51 and takes one unit.
    EXPECT_EQ(uni.unicode[51], 0x00FC);

    // The catalog lists it under its short name.
    CInfoPBRec pb;
    Str255 name {};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = kRootVolumeRefNum;
    pb.hFileInfo.ioDirID = id;
    // Index 1 asks for the first item in the folder, which holds just this file. The call then
    // writes the name into the buffer behind ioNamePtr, as a Pascal string with its length in the
    // first byte.
    pb.hFileInfo.ioFDirIndex = 1;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), SpecName(byLong));
    EXPECT_EQ(pb.hFileInfo.ioFlLgLen, 4);

    // A name that only looks short finds nothing.
    FSSpec none {};
    EXPECT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, PStr("Schulfoto#000000.jpg"), &none), fnfErr);
}

// The disk name spells the umlaut as "u" plus the combining mark CC 88, while the Mac name has the
// single byte 9F. The lookup must treat the two spellings as one name.
TEST(MacNames, DecomposedDiskNamesAreFoundByTheirMacName)
{
    std::string folder = Scratch("nfd");
    Touch(folder + "/Mu\xCC\x88ller.jpg"); // as Mac volumes store it
    FSSpec fsSpec {};
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, FolderID(folder), PStr("M\x9Fller.jpg"), &fsSpec), noErr);
    std::string path;
    ASSERT_EQ(FSSpecToPath(fsSpec, path), noErr);
    // The path must keep the spelling found on the disk. A file system that compares names byte by
    // byte would not find the file under the composed form.
    EXPECT_EQ(path, folder + "/Mu\xCC\x88ller.jpg");
}

TEST(MacNames, FullAndPartialPathNamesRoundTrip)
{
    std::string card = Scratch("volumes/CARD");
    // The folder CARD is presented as a mounted volume named EOS_DIGITAL. Path names therefore
    // begin with the volume name and not with the folder's, and the volume number below is asked
    // for only after this call.
    UseVolumes({MountEntry { card, "ext4", "/dev/sdb1", "PATH-UUID", "EOS_DIGITAL", false }});
    SInt16 v = VRefNumAt(card);
    MakeFolders(card + "/DCIM/100CANON");
    Touch(card + "/DCIM/100CANON/IMG_0001.JPG");
    Touch(card + "/DCIM/100CANON/10:30.JPG");

    FSSpec fsSpec {};
    ASSERT_EQ(PathToFSSpec(card + "/DCIM/100CANON/IMG_0001.JPG", &fsSpec), noErr);
    EXPECT_EQ(SInt16(fsSpec.vRefNum), v);
    std::string full;
    ASSERT_EQ(GetFullMacPathName(fsSpec, full), noErr);
    EXPECT_EQ(full, "EOS_DIGITAL:DCIM:100CANON:IMG_0001.JPG");

    // Each row is another way to name the same file. A name with a colon inside but none in front
    // starts at a volume, so the volume and folder numbers may be 0. A leading colon starts at the
    // given folder, and a second one goes up a level: "::100CANON:IMG_0001.JPG" from 100CANON
    // climbs to DCIM and comes down again. A name without colons is looked up in the folder
    // itself.
    struct Case {
        SInt16 vRefNum;
        SInt32 dirID;
        std::string name;
    } cases[] = {
        {0, 0, full},
        {0, 0, "eos_digital:DCIM:100CANON:IMG_0001.JPG"}, // volume names ignore case
        {v, fsRtDirID, ":DCIM:100CANON:IMG_0001.JPG"},
        {v, FolderID(card + "/DCIM"), ":100CANON:IMG_0001.JPG"},
        {v, FolderID(card + "/DCIM/100CANON"), "::100CANON:IMG_0001.JPG"},
        {v, FolderID(card + "/DCIM/100CANON"), "IMG_0001.JPG"},
    };
    for (const Case& c : cases) {
        FSSpec again {};
        ASSERT_EQ(FSMakeFSSpec(c.vRefNum, c.dirID, PStr(c.name), &again), noErr) << c.name;
        EXPECT_EQ(std::memcmp(&again, &fsSpec, sizeof fsSpec), 0) << c.name;
    }
    std::string partial;
    ASSERT_EQ(GetPartialMacPathName(fsSpec, FolderID(card + "/DCIM"), partial), noErr);
    EXPECT_EQ(partial, ":100CANON:IMG_0001.JPG");

    // '/' in a Mac name is ':' on the disk.
    FSSpec slash {};
    ASSERT_EQ(FSMakeFSSpec(0, 0, PStr("EOS_DIGITAL:DCIM:100CANON:10/30.JPG"), &slash), noErr);
    EXPECT_EQ(SpecName(slash), "10/30.JPG");

    // Folders by path name, and what is missing.
    FSSpec folder {};
    // The closing colon marks a folder path, but the result is still the item form: the name DCIM
    // with the volume's root as parent.
    ASSERT_EQ(FSMakeFSSpec(0, 0, PStr("EOS_DIGITAL:DCIM:"), &folder), noErr);
    EXPECT_EQ(SpecName(folder), "DCIM");
    EXPECT_EQ(SInt32(folder.parID), fsRtDirID);
    // A volume name needs its colon. The root folder has no real parent, so its spec carries the
    // special number fsRtParID and the volume's name.
    ASSERT_EQ(FSMakeFSSpec(0, 0, PStr("EOS_DIGITAL:"), &folder), noErr);
    EXPECT_EQ(SInt32(folder.parID), fsRtParID);
    EXPECT_EQ(SpecName(folder), "EOS_DIGITAL");
    FSSpec missing {};
    // Only the last part is missing, so fnfErr comes with a filled spec: the existing parent
    // folder and the wanted name. Callers can use that spec to create the file.
    EXPECT_EQ(FSMakeFSSpec(0, 0, PStr("EOS_DIGITAL:DCIM:new.jpg"), &missing), fnfErr);
    EXPECT_EQ(SpecName(missing), "new.jpg");
    EXPECT_EQ(SInt32(missing.parID), FolderID(card + "/DCIM"));
    // An FSSpec made for a file not yet created has its path names all the same.
    EXPECT_EQ(GetFullMacPathName(missing, full), fnfErr);
    EXPECT_EQ(full, "EOS_DIGITAL:DCIM:new.jpg");
    EXPECT_EQ(GetPartialMacPathName(missing, fsRtDirID, partial), fnfErr);
    EXPECT_EQ(partial, ":DCIM:new.jpg");
    // Here a folder on the way is missing, so there is no parent to put in a spec, and the error
    // is dirNFErr instead of fnfErr.
    EXPECT_EQ(FSMakeFSSpec(0, 0, PStr("EOS_DIGITAL:NOPE:new.jpg"), &missing), dirNFErr);
    EXPECT_EQ(FSMakeFSSpec(0, 0, PStr("NO_SUCH_CARD:DCIM"), &missing), nsvErr);
    // 64 characters are one more than the 63 that an FSSpec name can hold.
    EXPECT_EQ(FSMakeFSSpec(v, fsRtDirID, PStr(std::string(64, 'n')), &missing), bdNamErr);
    // Names starting with "._" belong to the sidecar files that stand beside the images, so they
    // can't be addressed as files of their own.
    EXPECT_EQ(FSMakeFSSpec(v, fsRtDirID, PStr("._IMG_0001.JPG"), &missing), bdNamErr);
}

TEST(MacNames, SpecsOfFoldersAndPaths)
{
    std::string folder = Scratch("fsspecs/inner");
    SInt32 id = FolderID(folder);
    FSSpec fsSpec {};
    // An empty name stands for the folder whose number is given. The result names it through its
    // parent, so "inner" is found in the folder "fsspecs".
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, PStr(""), &fsSpec), noErr); // the folder itself, item form
    EXPECT_EQ(SpecName(fsSpec), "inner");
    EXPECT_EQ(SInt32(fsSpec.parID), FolderID(vorltest::TestRoot() + "/fsspecs"));
    // The other form keeps the folder's own number in parID and leaves the name empty.
    // FSSpecToPath must accept both forms.
    FSSpec folderIdForm { kRootVolumeRefNum, id, {} };
    std::string path;
    ASSERT_EQ(FSSpecToPath(folderIdForm, path), noErr);
    EXPECT_EQ(path, folder);
    FSSpec fromPath {};
    // A trailing slash must not change the result: the spec equals the one made from the folder
    // number.
    ASSERT_EQ(PathToFSSpec(folder + "/", &fromPath), noErr);
    EXPECT_EQ(std::memcmp(&fromPath, &fsSpec, sizeof fsSpec), 0);
    EXPECT_EQ(PathToFSSpec(folder + "/none", &fromPath), fnfErr);
    ASSERT_EQ(PathToFSSpec("/", &fromPath), noErr);
    EXPECT_EQ(SInt32(fromPath.parID), fsRtParID);
    EXPECT_EQ(FSMakeFSSpec(kRootVolumeRefNum, 77777, PStr("x"), &fsSpec), dirNFErr);
}

TEST(MacNames, ANameLengthAbove63IsRefusedByEveryEntryOfTheFileLayer)
{
    std::string folder = Scratch("badname");
    // This file has the name that remains if the false length is cut to 63. A call that shortened
    // the name instead of refusing it would find this file and not answer bdNamErr.
    Touch(folder + "/" + std::string(63, 'a'));
    // The record alone on the heap, so that a read past its name is caught.
    auto bad = std::make_unique<FSSpec>();
    bad->vRefNum = kRootVolumeRefNum;
    bad->parID = FolderID(folder);
    // The length byte claims 255 characters, while the record has room for only 63.
    bad->name[0] = 0xFF;
    std::memset(bad->name + 1, 'a', 63);
    FSSpec good {};
    ASSERT_EQ(PathToFSSpec(folder + "/" + std::string(63, 'a'), &good), noErr);

    std::string path;
    FSRef ref;
    SInt16 refNum = 0;
    FInfo info {};
    AliasHandle alias = nullptr;
    CFSSpec_AC specified;
    // The calls are kept as closures over the variables above, so those must outlive the table.
    // FSpOpenResFile returns a file number, so its closure fetches the error from ResError.
    const struct {
        const char* call;
        std::function<OSErr()> run;
    } calls[] = {
        { "FSSpecToPath", [&] { return FSSpecToPath(*bad, path); } },
        { "FSpMakeFSRef", [&] { return FSpMakeFSRef(bad.get(), &ref); } },
        { "FSpCreate", [&] { return FSpCreate(bad.get(), 0, 0, 0); } },
        { "FSpDirCreate", [&] { return FSpDirCreate(bad.get(), 0, nullptr); } },
        { "FSpDelete", [&] { return FSpDelete(bad.get()); } },
        { "FSpRename", [&] { return FSpRename(bad.get(), PStr("b")); } },
        { "FSpCatMove source", [&] { return FSpCatMove(bad.get(), &good); } },
        { "FSpCatMove destination", [&] { return FSpCatMove(&good, bad.get()); } },
        { "FSpRstFLock", [&] { return FSpRstFLock(bad.get()); } },
        { "FSpOpenDF", [&] { return FSpOpenDF(bad.get(), fsRdPerm, &refNum); } },
        { "FSpGetFInfo", [&] { return FSpGetFInfo(bad.get(), &info); } },
        { "FSpOpenResFile", [&] { return FSpOpenResFile(bad.get(), fsRdPerm) == kResFileNotOpened ? ResError() : OSErr(noErr); } },
        { "NewAlias", [&] { return NewAlias(nullptr, bad.get(), &alias); } },
        { "GetFullMacPathName", [&] { return GetFullMacPathName(*bad, path); } },
        { "CFSSpec_AC::Specify", [&] { return specified.Specify(*bad); } },
    };
    for (const auto& c : calls)
        EXPECT_EQ(c.run(), bdNamErr) << c.call;
    // Comparing compares within the record (the sanitizer sees any read past it).
    EXPECT_TRUE(CFSSpec_AC(*bad) == *bad);
    // The refused calls include a delete, a rename to "b" and two moves. The file must still be
    // there under its own name, since none of them may act before the name is checked.
    EXPECT_TRUE(Exists(folder + "/" + std::string(63, 'a')));
    EXPECT_FALSE(Exists(folder + "/b"));
}

TEST(FileReferences, PathsReferencesAndSpecs)
{
    std::string folder = Scratch("refs");
    std::string file = Touch(folder + "/photo.jpg");
    FSRef ref;
    // Starts with the opposite of the expected answer, so the check shows that the call really
    // sets it.
    Boolean isDir = true;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, &isDir), noErr);
    EXPECT_FALSE(isDir);
    UInt8 path[1024];
    ASSERT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), file);
    // Four bytes can't hold the path, and the call must report this instead of returning a cut
    // path.
    EXPECT_EQ(FSRefMakePath(&ref, path, 4), paramErr);
    FSSpec fsSpec {};
    ASSERT_EQ(FSRefMakeFSSpec(&ref, &fsSpec), noErr);
    EXPECT_EQ(SpecName(fsSpec), "photo.jpg");
    EXPECT_EQ(SInt32(fsSpec.parID), FolderID(folder));
    EXPECT_EQ(FSRefMakeFSSpec(&ref, nullptr), paramErr);
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((folder + "/none").c_str()), &ref, nullptr), fnfErr);

    // Long names through the folder's reference.
    FSRef folderRef, made;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &folderRef, &isDir), noErr);
    EXPECT_TRUE(isDir);
    HFSUniStr255 uni {};
    DiskNameToHFSUniStr(kLongDisk, &uni);
    // A reference can only be made to an existing item, so this fails until the file is created
    // below; the same call succeeds afterwards.
    EXPECT_EQ(FSMakeFSRefUnicode(&folderRef, uni.length, uni.unicode, kTextEncodingUnknown, &made), fnfErr);
    FSSpec madeSpec {};
    ASSERT_EQ(FSCreateFileUnicode(&folderRef, uni.length, uni.unicode, kFSCatInfoNone, nullptr, &made, &madeSpec), noErr);
    EXPECT_TRUE(Exists(folder + "/" + kLongDisk));
    EXPECT_EQ(SpecName(madeSpec), ShortMacNameOf(kLongDisk));
    EXPECT_EQ(FSCreateFileUnicode(&folderRef, uni.length, uni.unicode, kFSCatInfoNone, nullptr, nullptr, nullptr),
              dupFNErr);
    ASSERT_EQ(FSMakeFSRefUnicode(&folderRef, uni.length, uni.unicode, kTextEncodingUnknown, &made), noErr);
    FSRef parent;
    ASSERT_EQ(FSGetCatalogInfo(&made, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent), noErr);
    ASSERT_EQ(FSRefMakePath(&parent, path, sizeof path), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), folder);

    // The file is gone: the reference no longer resolves.
    ::unlink(file.c_str());
    // The file was removed behind the file layer's back, so the reference has to be checked
    // against the disk when it is used.
    EXPECT_EQ(FSRefMakePath(&ref, path, sizeof path), fnfErr);
}

// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME and TMPDIR must be set before
// this test runs, because a std::string can't be built from the null that getenv gives for an
// unset variable.
TEST(StandardFolders, FindFolderUsesTheXdgFolders)
{
    struct Case {
        OSType type;
        std::string expected;
    } cases[] = {
        {kPreferencesFolderType, std::getenv("XDG_CONFIG_HOME")},
        {kApplicationSupportFolderType, std::getenv("XDG_DATA_HOME")},
        {kCachedDataFolderType, std::getenv("XDG_CACHE_HOME")},
        {kLogsFolderType, std::getenv("XDG_STATE_HOME")},
        {kTemporaryFolderType, std::getenv("TMPDIR")},
        {kSharedUserDataFolderType, std::string(std::getenv("XDG_DATA_HOME")) + "/VORL-X Shared"},
        {kColorSyncProfilesFolderType, std::string(std::getenv("XDG_DATA_HOME")) + "/color/icc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StandardFolderPath(c.type), c.expected);
        SInt16 v = 0;
        SInt32 id = 0;
        ASSERT_EQ(FindFolder(kOnSystemDisk, c.type, kCreateFolder, &v, &id), noErr) << c.expected;
        std::string path;
        ASSERT_EQ(PathOfDirID(v, id, path), noErr);
        char real[PATH_MAX];
        // FindFolder has to come first, as realpath works only on an existing folder. It resolves
        // symbolic links, so the comparison also holds when the test root is reached through one.
        ASSERT_TRUE(::realpath(c.expected.c_str(), real));
        EXPECT_EQ(path, real);
    }
    std::string docs = StandardFolderPath(kDocumentsFolderType);
    EXPECT_FALSE(docs.empty());
    EXPECT_EQ(docs[0], '/');

    SInt16 v = 0;
    SInt32 id = 0;
    ::setenv("XDG_CACHE_HOME", (vorltest::TestRoot() + "/no cache yet").c_str(), 1);
    // The variable was changed while the program runs and the new folder is already expected here,
    // so its value must be read at each call and not kept from the loop above.
    EXPECT_EQ(FindFolder(kUserDomain, kCachedDataFolderType, kDontCreateFolder, &v, &id), fnfErr);
    ASSERT_EQ(FindFolder(kUserDomain, kCachedDataFolderType, kCreateFolder, &v, &id), noErr);
    struct stat st {};
    ASSERT_EQ(::stat((vorltest::TestRoot() + "/no cache yet").c_str(), &st), 0);
    // The mask drops the file type bits. A folder made here is open to its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::setenv("XDG_CACHE_HOME", "relative/path", 1);
    // The XDG rules allow only absolute paths, so a relative value is ignored and the default
    // below HOME is used.
    EXPECT_EQ(StandardFolderPath(kCachedDataFolderType), std::string(std::getenv("HOME")) + "/.cache");
    EXPECT_EQ(FindFolder(kUserDomain, MakeOSType("trsh"), kDontCreateFolder, &v, &id), paramErr);

    EXPECT_EQ(ExchangeFolderPath(), std::string(std::getenv("XDG_DATA_HOME")) + "/VORL-X exchange");
    SetExchangeFolderPath("/srv/exchange");
    EXPECT_EQ(ExchangeFolderPath(), "/srv/exchange");
    // An empty path removes the setting and brings the default folder back.
    SetExchangeFolderPath("");
    EXPECT_EQ(ExchangeFolderPath(), std::string(std::getenv("XDG_DATA_HOME")) + "/VORL-X exchange");
}
