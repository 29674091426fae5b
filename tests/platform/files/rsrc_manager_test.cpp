// The Resource Manager over sidecar resource forks: records that travel with
// their image through moves, renames and copies; the sidecar it writes; a
// sidecar written by Mac OS X; damaged forks; the search order; atomic
// writes.

#include "files/AppleDouble.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "files/ResourceFork.h"
#include "files/Resources.h"
#include "files/Sidecar.h"

#include "RsrcTestSupport.h"
#include "base/MacMemory.h"
#include "graphics/Pictures.h"
#include "support/MacSidecarCheck.h"
#include "support/TestEnvironment.h"
#include "system/Bundle.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using rsrctest::Bytes;
using rsrctest::GoldenFork;
using vorltest::FromHex;
using vorltest::HasMacUnpackableSidecar;
using vorltest::ReadFileBytes;
using vorltest::TestRoot;
using vorltest::ToHex;
using vorltest::WriteFileBytes;

namespace {

const ResType kTest = MakeOSType("TEST");
const ResType kPref = MakeOSType("Pref");
const ResType kPict = MakeOSType("PICT");

std::string Folder(const std::string& name)
{
    const std::string folder = TestRoot() + "/" + name;
    fs::create_directories(folder);
    return folder;
}

// A small file that stands for a JPEG image.
std::string Jpeg(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name;
    WriteFileBytes(path, FromHex("FFD8FFE0 00104A46 49460001 FFD9"));
    return path;
}

FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

struct PStr {
    unsigned char bytes[256] {};
    explicit PStr(const std::string& s)
    {
        bytes[0] = UInt8(s.size());
        std::memcpy(bytes + 1, s.data(), s.size());
    }
    operator const unsigned char*() const { return bytes; }
};

Handle HandleOf(const std::vector<unsigned char>& bytes)
{
    Handle h = nullptr;
    EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    return h;
}

std::vector<unsigned char> Contents(Handle h)
{
    if (h == nullptr)
        return {};
    return std::vector<unsigned char>(reinterpret_cast<unsigned char*>(*h),
                                      reinterpret_cast<unsigned char*>(*h) + GetHandleSize(h));
}

// The record of resource 'Pref' 5000 of a file, read through its own open.
std::vector<unsigned char> RecordOf(const std::string& path, ResType type = kPref, SInt16 id = 5000)
{
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    if (ref == kResFileNotOpened)
        return {};
    std::vector<unsigned char> bytes = Contents(Get1Resource(type, id));
    CloseResFile(ref);
    return bytes;
}

// Gives an existing file a resource and closes it.
void AddRecord(const std::string& path, ResType type, SInt16 id, const std::vector<unsigned char>& bytes,
               const std::string& name = "")
{
    FSSpec fileSpec = SpecOf(path);
    FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
    ASSERT_TRUE(ResError() == noErr || ResError() == dupFNErr) << ResError();
    const SInt16 ref = FSpOpenResFile(&fileSpec, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened) << ResError();
    AddResource(HandleOf(bytes), type, id, PStr(name));
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(RsrcManager, RecordsTravelWithTheImage)
{
    const std::string from = Folder("travel/from");
    const std::string to = Folder("travel/to");
    const std::string image = Jpeg(from, "IMG_0001.jpg");
    const std::vector<unsigned char> dataFork = ReadFileBytes(image);
    const std::vector<unsigned char> record = Bytes("rotation 90, crop 10 10 200 300");

    AddRecord(image, kPref, 5000, record, "Resize Prefs");
    EXPECT_EQ(ReadFileBytes(image), dataFork); // the image itself is not touched
    EXPECT_TRUE(HasMacUnpackableSidecar(image));
    EXPECT_EQ(RecordOf(image), record);

    // A fork that exists is not made again.
    FSSpec fileSpec = SpecOf(image);
    FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
    EXPECT_EQ(ResError(), dupFNErr);
    EXPECT_EQ(RecordOf(image), record);

    // Move into another folder.
    FSSpec folder = SpecOf(to);
    ASSERT_EQ(FSpCatMove(&fileSpec, &folder), noErr);
    const std::string moved = to + "/IMG_0001.jpg";
    EXPECT_EQ(RecordOf(moved), record);
    EXPECT_FALSE(fs::exists(from + "/._IMG_0001.jpg"));

    // Rename.
    FSSpec movedSpec = SpecOf(moved);
    ASSERT_EQ(FSpRename(&movedSpec, PStr("Smith 0001.jpg")), noErr);
    const std::string renamed = to + "/Smith 0001.jpg";
    EXPECT_EQ(RecordOf(renamed), record);

    // The whole-item copy.
    const std::string copy = from + "/copy.jpg";
    fs::copy_file(renamed, copy);
    ASSERT_EQ(CopySidecarAlong(renamed, copy), noErr);
    EXPECT_EQ(RecordOf(copy), record);
    EXPECT_EQ(ReadFileBytes(copy), dataFork);
}

TEST(RsrcManager, WritesAValidSidecarWithTheClassicMap)
{
    const std::string folder = Folder("golden");
    const std::string image = Jpeg(folder, "photo.jpg");
    FSSpec fileSpec = SpecOf(image);
    const FInfo info { MakeOSType("JPEG"), MakeOSType("8BIM"), 0, { 0, 0 }, 0 };
    ASSERT_EQ(FSpSetFInfo(&fileSpec, &info), noErr);

    FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
    ASSERT_EQ(ResError(), noErr);
    const SInt16 ref = FSpOpenResFile(&fileSpec, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    EXPECT_EQ(CurResFile(), ref);
    AddResource(HandleOf({ 1, 2, 3 }), kTest, 128, PStr("ab"));
    AddResource(HandleOf({ 0xAA }), kPict, -2, PStr(""));
    UpdateResFile(ref);
    ASSERT_EQ(ResError(), noErr);

    EXPECT_TRUE(HasMacUnpackableSidecar(image));
    const std::vector<unsigned char> file = ReadFileBytes(folder + "/._photo.jpg");
    ASSERT_GE(file.size(), 26u);
    EXPECT_EQ(ToHex(std::vector<unsigned char>(file.begin(), file.begin() + 8)), ToHex(FromHex("00051607 00020000")));
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(file.data(), file.size(), sidecar));
    const std::vector<unsigned char>* fork = sidecar.GetEntry(AppleDouble::kResourceForkID);
    ASSERT_NE(fork, nullptr);
    EXPECT_EQ(ToHex(*fork), ToHex(GoldenFork()));
    unsigned char finderInfo[32];
    sidecar.GetFinderInfo(finderInfo);
    EXPECT_EQ(ToHex(finderInfo, 8), ToHex(Bytes("JPEG8BIM")));

    // Changing a resource through its handle reaches the disk once marked.
    Handle h = Get1Resource(kTest, 128);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Get1Resource(kTest, 128), h); // the same handle again
    EXPECT_TRUE(HGetState(h) & 0x20);       // owned by the Resource Manager
    (*h)[0] = 9;
    ChangedResource(h);
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_EQ(RecordOf(image, kTest, 128), (std::vector<unsigned char> { 9, 2, 3 }));
    // Finder info set beside the fork stays.
    FInfo after {};
    ASSERT_EQ(FSpGetFInfo(&fileSpec, &after), noErr);
    EXPECT_EQ(after.fdCreator, MakeOSType("8BIM"));
}

TEST(RsrcManager, ReadsASidecarWrittenByMacOSX)
{
    // Byte by byte as Mac OS X lays it out: header with "Mac OS X" filler,
    // two entries; Finder info (32 bytes, 2 bytes of padding, an ATTR block
    // with one extended attribute "com.example.tag" = "hello"); the
    // resource fork right after it; no dates entry.
    const std::vector<unsigned char> fork = GoldenFork(resPurgeable);
    std::vector<unsigned char> sidecar = FromHex(
        "00051607 00020000 4d6163204f5320582020202020202020 0002"
        "00000009 00000032 00000067"
        "00000002 00000099" + ToHex(FromHex("00000155")) +
        // Finder info: 'JPEG' '8BIM', flags 0, location 0, folder 0; FXInfo 0
        "4a504547 3842494d 0000 00000000 0000 00000000000000000000000000000000"
        "0000"
        // ATTR header: magic, debug tag, total size, data start, data length,
        // 12 reserved bytes, flags, one attribute
        "41545452 00000000 00000099 00000094 00000005 000000000000000000000000 0000 0001"
        // the attribute: offset, length, flags, name length 16, name, padding
        "00000094 00000005 0000 10 636f6d2e6578616d706c652e74616700 00"
        "68656c6c6f");
    ASSERT_EQ(sidecar.size(), 0x99u);
    ASSERT_EQ(fork.size(), 0x155u);
    sidecar.insert(sidecar.end(), fork.begin(), fork.end());

    const std::string folder = Folder("macosx");
    const std::string image = Jpeg(folder, "photo.jpg");
    WriteFileBytes(folder + "/._photo.jpg", sidecar);

    FSSpec fileSpec = SpecOf(image);
    const SInt16 ref = FSpOpenResFile(&fileSpec, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened) << ResError();
    EXPECT_EQ(Count1Resources(kTest), 1);
    EXPECT_EQ(Contents(Get1Resource(kTest, 128)), (std::vector<unsigned char> { 1, 2, 3 }));
    EXPECT_EQ(Contents(Get1Resource(kPict, -2)), (std::vector<unsigned char> { 0xAA }));

    // Writing keeps the Finder info and its extended attributes.
    AddResource(HandleOf(Bytes("new")), kPref, 5000, PStr("Resize Prefs"));
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_TRUE(HasMacUnpackableSidecar(image));
    AppleDouble written;
    ASSERT_EQ(ReadSidecarOf(image, written), noErr);
    EXPECT_TRUE(written.HasAttributeBlock());
    const std::vector<unsigned char>* finder = written.GetEntry(AppleDouble::kFinderInfoID);
    ASSERT_NE(finder, nullptr);
    EXPECT_NE(ToHex(*finder).find(ToHex(Bytes("hello"))), std::string::npos);
    EXPECT_EQ(RecordOf(image), Bytes("new"));
    // The resources read keep their names and attributes.
    ResourceFork kept;
    ASSERT_EQ(ResourceFork::Parse(*written.GetEntry(AppleDouble::kResourceForkID), kept), noErr);
    ASSERT_EQ(kept.entries.size(), 3u);
    EXPECT_EQ(kept.entries[0].name, "ab");
    EXPECT_EQ(kept.entries[0].data, (std::vector<unsigned char> { 1, 2, 3 }));
    EXPECT_EQ(kept.entries[1].attributes, resPurgeable);
    EXPECT_EQ(kept.entries[2].name, "Resize Prefs");
}

TEST(RsrcManager, CreateResFileMakesMissingFilesAndRefusesASecondMap)
{
    const std::string folder = Folder("create");
    SInt16 vRefNum = 0;
    SInt32 folderID = 0;
    ASSERT_EQ(DirIDOfPath(folder, &vRefNum, &folderID), noErr);
    auto typeAndCreator = [](const FSSpec& itemSpec) {
        FInfo info {};
        EXPECT_EQ(FSpGetFInfo(&itemSpec, &info), noErr);
        return std::make_pair(info.fdType, info.fdCreator);
    };
    // Opens (a file without a map answers eofErr) and holds nothing.
    auto opensEmpty = [](const FSSpec& itemSpec) {
        const SInt16 ref = FSpOpenResFile(&itemSpec, fsRdPerm);
        if (ref == kResFileNotOpened)
            return false;
        const SInt16 count = Count1Resources(kTest);
        CloseResFile(ref);
        return count == 0;
    };

    // A file that does not exist yet: made with its type, creator and an
    // empty map.
    FSSpec missing {};
    ASSERT_EQ(FSMakeFSSpec(vRefNum, folderID, PStr("Prefs"), &missing), fnfErr);
    FSpCreateResFile(&missing, MakeOSType("ZARe"), MakeOSType("pref"), smSystemScript);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_TRUE(fs::exists(folder + "/Prefs"));
    EXPECT_EQ(typeAndCreator(missing), std::make_pair(MakeOSType("pref"), MakeOSType("ZARe")));
    EXPECT_TRUE(opensEmpty(missing));
    EXPECT_TRUE(HasMacUnpackableSidecar(folder + "/Prefs"));

    // A file with a resource map, even an empty one: dupFNErr, nothing changed.
    const std::vector<unsigned char> before = ReadFileBytes(folder + "/._Prefs");
    FSpCreateResFile(&missing, MakeOSType("8BIM"), MakeOSType("JPEG"), smSystemScript);
    EXPECT_EQ(ResError(), dupFNErr);
    EXPECT_EQ(ReadFileBytes(folder + "/._Prefs"), before);

    // A file without resources (its sidecar holds Finder info and the empty
    // fork Mac OS X writes): gets the map, keeps its own type and creator.
    const std::string image = Jpeg(folder, "photo.jpg");
    FSSpec imageSpec = SpecOf(image);
    const FInfo info { MakeOSType("JPEG"), MakeOSType("8BIM"), 0, { 0, 0 }, 0 };
    ASSERT_EQ(FSpSetFInfo(&imageSpec, &info), noErr);
    FSpCreateResFile(&imageSpec, MakeOSType("ZARe"), MakeOSType("pref"), smSystemScript);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_EQ(typeAndCreator(imageSpec), std::make_pair(MakeOSType("JPEG"), MakeOSType("8BIM")));
    EXPECT_TRUE(opensEmpty(imageSpec));
    EXPECT_TRUE(HasMacUnpackableSidecar(image));
    FSpCreateResFile(&imageSpec, 0, 0, smSystemScript);
    EXPECT_EQ(ResError(), dupFNErr);
}

TEST(RsrcManager, DamagedForksAndSidecarsGiveErrors)
{
    const std::string folder = Folder("damaged");
    struct Case {
        const char* what;
        std::vector<unsigned char> sidecar; // empty: none
        OSErr expected;
    };
    std::vector<unsigned char> badMap = GoldenFork();
    badMap[296] = 0x00, badMap[297] = 0xFF; // type count past the map
    AppleDouble withBadMap;
    withBadMap.SetEntry(AppleDouble::kResourceForkID, badMap);
    AppleDouble truncatedFork;
    std::vector<unsigned char> cutFork = GoldenFork();
    cutFork.resize(300);
    truncatedFork.SetEntry(AppleDouble::kResourceForkID, cutFork);
    AppleDouble finderInfoOnly;
    const unsigned char info[32] = { 'J', 'P', 'E', 'G' };
    finderInfoOnly.SetFinderInfo(info);
    std::vector<unsigned char> cutSidecar = withBadMap.Serialize();
    cutSidecar.resize(40);
    const Case cases[] = {
        { "bad resource map", withBadMap.Serialize(), mapReadErr },
        { "truncated resource fork", truncatedFork.Serialize(), mapReadErr },
        { "sidecar without a fork", finderInfoOnly.Serialize(), eofErr },
        { "no sidecar", {}, eofErr },
        { "truncated sidecar", cutSidecar, ioErr },
        { "not AppleDouble", Bytes("garbage garbage garbage garbage"), ioErr },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = Jpeg(folder, "img" + std::to_string(n++) + ".jpg");
        const std::string sidecarPath = SidecarPathFor(image);
        if (!c.sidecar.empty())
            WriteFileBytes(sidecarPath, c.sidecar);
        FSSpec fileSpec = SpecOf(image);
        EXPECT_EQ(FSpOpenResFile(&fileSpec, fsRdWrPerm), kResFileNotOpened);
        EXPECT_EQ(ResError(), c.expected);
        // A damaged sidecar is never replaced.
        if (!c.sidecar.empty() && c.expected != eofErr) {
            FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
            EXPECT_NE(ResError(), noErr);
            EXPECT_EQ(ReadFileBytes(sidecarPath), c.sidecar);
        }
    }
    FSSpec missing {};
    FSMakeFSSpec(SpecOf(folder).vRefNum, 0, PStr(folder.substr(1) + "/nothing.jpg"), &missing);
    EXPECT_EQ(OpenResFileAtPath(folder + "/nothing.jpg", fsRdPerm), kResFileNotOpened);
    EXPECT_EQ(ResError(), fnfErr);
}

TEST(RsrcManager, SearchOrderNewestFileFirstThenTheApplication)
{
    vorltest::EnsureQtApplication();
    // The application's pictures.
    const std::string resources = Folder("app/Resources");
    fs::create_directories(resources + "/pictures");
    QImage png(20, 10, QImage::Format_ARGB32);
    png.fill(QColor(255, 0, 0));
    ASSERT_TRUE(png.save(QString::fromStdString(resources + "/pictures/300.png"), "PNG"));
    SetBundleResourcesPath(resources);

    const std::string folder = Folder("order");
    const std::string older = Jpeg(folder, "older.jpg");
    const std::string newer = Jpeg(folder, "newer.jpg");
    AddRecord(older, kTest, 1, Bytes("older 1"));
    AddRecord(older, kTest, 3, Bytes("older 3"));
    AddRecord(newer, kTest, 1, Bytes("newer 1"));
    AddRecord(newer, kTest, 2, Bytes("newer 2"));

    EXPECT_EQ(CurResFile(), kApplicationResFile);
    const SInt16 olderRef = OpenResFileAtPath(older, fsRdPerm);
    const SInt16 newerRef = OpenResFileAtPath(newer, fsRdPerm);
    ASSERT_NE(olderRef, kResFileNotOpened);
    ASSERT_NE(newerRef, kResFileNotOpened);
    EXPECT_EQ(CurResFile(), newerRef);

    EXPECT_EQ(Contents(GetResource(kTest, 1)), Bytes("newer 1"));
    EXPECT_EQ(Contents(GetResource(kTest, 3)), Bytes("older 3")); // found in the older file
    EXPECT_EQ(Get1Resource(kTest, 3), nullptr);                   // the current file only
    EXPECT_EQ(ResError(), resNotFound);

    // The application's picture after every open file.
    PicHandle picture = GetPicture(300);
    ASSERT_NE(picture, nullptr);
    Rect frame {};
    QDGetPictureBounds(picture, &frame);
    EXPECT_EQ(frame.right - frame.left, 20);
    EXPECT_EQ(frame.bottom - frame.top, 10);
    EXPECT_EQ(Get1Resource(kPict, 300), nullptr);
    EXPECT_EQ(GetPicture(301), nullptr);
    EXPECT_EQ(ResError(), resNotFound);

    // With the older file current, the newer one is not searched.
    UseResFile(olderRef);
    EXPECT_EQ(Contents(GetResource(kTest, 1)), Bytes("older 1"));
    EXPECT_EQ(GetResource(kTest, 2), nullptr);
    EXPECT_EQ(Contents(Get1Resource(kTest, 1)), Bytes("older 1"));

    // The application's resources: built-ins only, never changed.
    UseResFile(kApplicationResFile);
    EXPECT_EQ(Get1Resource(kTest, 1), nullptr);
    EXPECT_NE(Get1Resource(kPict, 300), nullptr);
    Handle extra = HandleOf({ 1 });
    AddResource(extra, kTest, 9, PStr(""));
    EXPECT_EQ(ResError(), addResFailed);
    DisposeHandle(extra);

    // A file's own picture comes before the application's.
    CloseResFile(newerRef);
    EXPECT_EQ(CurResFile(), kApplicationResFile);
    CloseResFile(olderRef);
    AddRecord(newer, kPict, 300, Bytes("not really a picture"));
    const SInt16 again = OpenResFileAtPath(newer, fsRdPerm);
    EXPECT_EQ(Contents(reinterpret_cast<Handle>(GetPicture(300))), Bytes("not really a picture"));
    CloseResFile(again);
    // Unknown reference numbers.
    UseResFile(1234);
    EXPECT_EQ(ResError(), resFNotFound);
    UpdateResFile(1234);
    EXPECT_EQ(ResError(), resFNotFound);
}

TEST(RsrcManager, ReadOnlyFilesAndHandleOwnership)
{
    const std::string folder = Folder("owners");
    const std::string image = Jpeg(folder, "photo.jpg");
    AddRecord(image, kPref, 5000, Bytes("record"));
    const std::vector<unsigned char> before = ReadFileBytes(SidecarPathFor(image));

    const SInt16 ref = OpenResFileAtPath(image, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    Handle h = Get1Resource(kPref, 5000);
    ASSERT_NE(h, nullptr);
    Handle extra = HandleOf({ 1 });
    AddResource(extra, kPref, 5001, PStr(""));
    EXPECT_EQ(ResError(), addResFailed);
    ChangedResource(h);
    EXPECT_EQ(ResError(), resAttrErr);
    RemoveResource(h);
    EXPECT_EQ(ResError(), rmvResFailed);
    DisposeHandle(extra);

    // A detached handle is the caller's; the resource stays in the file.
    DetachResource(h);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_FALSE(HGetState(h) & 0x20);
    Handle again = Get1Resource(kPref, 5000);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(Contents(again), Contents(h));
    DisposeHandle(h);
    ReleaseResource(again);
    EXPECT_EQ(ResError(), noErr);
    Handle ordinary = HandleOf({ 1 });
    ReleaseResource(ordinary); // not a resource: left alone
    EXPECT_EQ(ResError(), resNotFound);
    DisposeHandle(ordinary);
    CloseResFile(ref);
    EXPECT_EQ(ReadFileBytes(SidecarPathFor(image)), before);

    // A removed resource is gone from the file; its handle is the caller's.
    const SInt16 rw = OpenResFileAtPath(image, fsRdWrPerm);
    Handle removed = Get1Resource(kPref, 5000);
    RemoveResource(removed);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(Get1Resource(kPref, 5000), nullptr);
    DisposeHandle(removed);
    CloseResFile(rw);
    EXPECT_TRUE(RecordOf(image).empty());
}

TEST(RsrcManager, UpdateLeavesTheOldSidecarWhenTheWriteFails)
{
    const std::string folder = Folder("atomic");
    const std::string image = Jpeg(folder, "photo.jpg");
    AddRecord(image, kPref, 5000, Bytes("old record"));
    const std::vector<unsigned char> before = ReadFileBytes(SidecarPathFor(image));

    const SInt16 ref = OpenResFileAtPath(image, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    AddResource(HandleOf(std::vector<unsigned char>(2 * 1024 * 1024, 0x5A)), kPref, 5001, PStr("big"));

    // The write stops half way: files may not grow past 1 MB.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    UpdateResFile(ref);
    const OSErr failed = ResError();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_NE(failed, noErr);
    EXPECT_EQ(ReadFileBytes(SidecarPathFor(image)), before);
    EXPECT_EQ(Names(folder), (std::vector<std::string> { "._photo.jpg", "photo.jpg" })); // no temporary left

    // The changes are still pending and go out at the next update.
    UpdateResFile(ref);
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(ref);
    EXPECT_EQ(RecordOf(image, kPref, 5001).size(), 2u * 1024 * 1024);
    EXPECT_EQ(RecordOf(image), Bytes("old record"));
}

TEST(RsrcManager, RawForkBytesAndSharedOpens)
{
    const std::string folder = Folder("raw");
    const std::string image = Jpeg(folder, "photo.jpg");
    const std::string plain = Jpeg(folder, "plain.jpg");
    AddRecord(image, kTest, 128, { 1, 2, 3 }, "ab");
    AddRecord(image, kPict, -2, { 0xAA });

    // Opening the same file twice shares it until the last close.
    const SInt16 a = OpenResFileAtPath(image, fsRdPerm);
    const SInt16 b = OpenResFileAtPath(image, fsRdPerm);
    EXPECT_EQ(a, b);
    long length = 0;
    ASSERT_EQ(GetResourceForkLength(a, &length), noErr);
    std::vector<unsigned char> bytes(std::size_t(length) + 10);
    long count = long(bytes.size());
    EXPECT_EQ(ReadResourceForkBytes(a, 0, bytes.data(), &count), eofErr);
    EXPECT_EQ(count, length);
    bytes.resize(std::size_t(count));
    CloseResFile(a);
    EXPECT_EQ(GetResourceForkLength(b, &length), noErr); // still open
    CloseResFile(b);
    EXPECT_EQ(GetResourceForkLength(b, &length), rfNumErr);

    // A file without a fork opens for its bytes, takes them, and its map is
    // then read from them.
    SInt16 raw = 0;
    ASSERT_EQ(OpenResourceForkAtPath(plain, fsRdWrPerm, &raw), noErr);
    ASSERT_EQ(GetResourceForkLength(raw, &length), noErr);
    EXPECT_EQ(length, 0);
    count = 100;
    ASSERT_EQ(WriteResourceForkBytes(raw, 0, bytes.data(), &count), noErr);
    count = long(bytes.size()) - 100;
    ASSERT_EQ(WriteResourceForkBytes(raw, 100, bytes.data() + 100, &count), noErr);
    UseResFile(raw);
    EXPECT_EQ(Contents(Get1Resource(kTest, 128)), (std::vector<unsigned char> { 1, 2, 3 }));
    CloseResFile(raw);
    EXPECT_EQ(ResError(), noErr);
    AppleDouble sidecar;
    ASSERT_EQ(ReadSidecarOf(plain, sidecar), noErr);
    EXPECT_EQ(*sidecar.GetEntry(AppleDouble::kResourceForkID), bytes);

    // A read-only open takes no bytes.
    ASSERT_EQ(OpenResourceForkAtPath(plain, fsRdPerm, &raw), noErr);
    count = 1;
    EXPECT_EQ(WriteResourceForkBytes(raw, 0, bytes.data(), &count), wrPermErr);
    CloseResFile(raw);
}
