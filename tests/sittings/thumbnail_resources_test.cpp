// Preview pictures in image files: made once from the image and stored in
// the file's resource fork (sidecar) with its 'pnot' record, read back
// without writing, too-small pictures replaced under their id, broken
// records treated as missing, and the read-only check.

#include "sittings/ThumbnailResources.h"

#include "base/MacMemory.h"
#include "files/FinderInfo.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "graphics/Pictures.h"

#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr OSType kPnot = MakeOSType("pnot");
constexpr OSType kPict = MakeOSType("PICT");

// Encoded at the first call and shared by all tests. It also serves as the reference for checking
// that an image file's own bytes stay unchanged.
const Bytes& LargeJPEG()
{
    static const Bytes jpeg = imagefixtures::MakeJPEG(4000, 3000);
    return jpeg;
}

// A fresh copy of the 4000 x 3000 JPEG under `name`.
std::string ImageFile(const std::string& name)
{
    const fs::path folder = fs::path(vorltest::TestRoot()) / "thumbnail-resources";
    fs::create_directories(folder);
    const std::string path = (folder / name).string();
    fs::remove(path);
    // The resource fork lives in the sidecar, so a sidecar left from an earlier case or run would
    // bring its old preview along with the fresh image.
    DeleteSidecarOf(path);
    vorltest::WriteFileBytes(path, LargeJPEG());
    return path;
}

FSSpec FileSpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    return fileSpec;
}

// A picture whose frame is width x height, with nothing drawn.
Bytes EmptyPicture(int width, int height)
{
    // Words are stored high byte first, whatever the byte order of the machine.
    auto be16 = [](Bytes& b, int v) {
        b.push_back(UInt8((v >> 8) & 0xFF));
        b.push_back(UInt8(v & 0xFF));
    };
    Bytes b;
    be16(b, 0);
    // The frame runs top, left, bottom, right, so the height comes before the width.
    for (int v : { 0, 0, height, width })
        be16(b, v);
    for (int v : { 0x0011, 0x02FF, 0x0C00, 0xFFFE, 0, 0x0048, 0, 0x0048, 0, 0, 0, height, width, 0, 0 })
        be16(b, v);
    be16(b, 0x00FF);
    return b;
}

// A 'pnot' record whose bytes 6 to 9 name the resource type and whose bytes 10 and 11 hold the
// picture's id, high byte first: 300 becomes 0x01, 0x2C. A smaller `size` cuts the end off, so a
// record of 8 bytes has no id at all.
Bytes PreviewRecord(int pictureID, std::size_t size = 12)
{
    Bytes b { 0xB5, 0x00, 0x00, 0x01, 0, 0, 'P', 'I', 'C', 'T', UInt8(pictureID >> 8), UInt8(pictureID) };
    b.resize(size);
    return b;
}

// Gives the file a resource fork holding these resources.
void AddResources(const std::string& path, const std::vector<std::tuple<OSType, SInt16, Bytes>>& resources)
{
    const FSSpec fileSpec = FileSpecOf(path);
    FSpCreateResFile(&fileSpec, MakeOSType("8BIM"), MakeOSType("JPEG"), 0);
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    for (const auto& [type, id, bytes] : resources) {
        Handle h = nullptr;
        ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
        // The handle belongs to the resource file from here on and is released when that file is
        // closed, so it is not disposed of here.
        AddResource(h, type, id, reinterpret_cast<const unsigned char*>(""));
        ASSERT_EQ(ResError(), noErr);
    }
    // Closing writes the resources out, so the error is checked once more afterwards.
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
}

// `found` is set only if the record names a picture that exists; `record` is filled even when that
// picture is missing.
struct StoredPreview {
    bool found { false };
    Bytes record;
    SInt16 pictureID { 0 };
    int width { 0 }, height { 0 };
    Bytes picture;
};

StoredPreview ReadStoredPreview(const std::string& path)
{
    StoredPreview stored;
    // Opening a resource file makes it the current one, so the former one is remembered and put
    // back at the end.
    const SInt16 saved = CurResFile();
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    if (ref == kResFileNotOpened)
        return stored;
    if (Handle record = Get1Resource(kPnot, 0)) {
        const auto* p = reinterpret_cast<const unsigned char*>(*record);
        stored.record.assign(p, p + GetHandleSize(record));
        // A shorter record does not reach as far as the id in bytes 10 and 11.
        if (stored.record.size() >= 12) {
            stored.pictureID = SInt16((stored.record[10] << 8) | stored.record[11]);
            if (Handle picture = Get1Resource(kPict, stored.pictureID)) {
                stored.found = true;
                Rect frame;
                QDGetPictureBounds(reinterpret_cast<PicHandle>(picture), &frame);
                stored.width = frame.right - frame.left;
                stored.height = frame.bottom - frame.top;
                const auto* q = reinterpret_cast<const unsigned char*>(*picture);
                // Copied out, because closing the file releases the handles of its resources.
                stored.picture.assign(q, q + GetHandleSize(picture));
            }
        }
    }
    CloseResFile(ref);
    UseResFile(saved);
    return stored;
}

std::pair<int, int> SizeOf(PicHandle picture)
{
    Rect frame;
    QDGetPictureBounds(picture, &frame);
    return { frame.right - frame.left, frame.bottom - frame.top };
}

// Takes the whole handle, so two pictures compare equal only if every byte matches.
Bytes BytesOf(PicHandle picture)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*picture);
    return Bytes(p, p + GetHandleSize(reinterpret_cast<Handle>(picture)));
}

TEST(ThumbnailResources, MadeOnceStoredWithItsRecordAndReadBackWithoutWriting)
{
    const std::string path = ImageFile("large.jpg");
    const FSSpec fileSpec = FileSpecOf(path);

    // Without create: nothing, and nothing written.
    EXPECT_EQ(GetThumbnailResourceFromFile(fileSpec, false), nullptr);
    EXPECT_EQ(vorltest::ReadFileBytes(path), LargeJPEG());
    EXPECT_FALSE(fs::exists(SidecarPathFor(path)));

    // Given a type and creator beforehand, to show below that storing a preview leaves both as
    // they were.
    FInfo info {};
    info.fdType = MakeOSType("JPEG");
    info.fdCreator = MakeOSType("8BIM");
    ASSERT_EQ(FSpSetFInfo(&fileSpec, &info), noErr);

    PicHandle made = GetThumbnailResourceFromFile(fileSpec, true);
    ASSERT_NE(made, nullptr);
    // 4000 x 3000 scaled by 128/4000 gives 128 x 96.
    EXPECT_EQ(SizeOf(made), std::make_pair(128, 96));
    // The preview goes into the sidecar; the image file keeps its bytes.
    EXPECT_EQ(vorltest::ReadFileBytes(path), LargeJPEG());
    const StoredPreview stored = ReadStoredPreview(path);
    ASSERT_TRUE(stored.found);
    ASSERT_EQ(stored.record.size(), 12u);
    EXPECT_EQ(std::string(stored.record.begin() + 6, stored.record.begin() + 10), "PICT");
    EXPECT_EQ(stored.width, 128);
    EXPECT_EQ(stored.height, 96);
    EXPECT_EQ(stored.picture, BytesOf(made));
    FInfo after {};
    ASSERT_EQ(FSpGetFInfo(&fileSpec, &after), noErr);
    EXPECT_EQ(after.fdType, info.fdType);
    EXPECT_EQ(after.fdCreator, info.fdCreator);
    // The picture belongs to the caller, who releases it.
    KillPicture(made);

    // The second call reads the stored picture and writes nothing.
    const Bytes sidecar = vorltest::ReadFileBytes(SidecarPathFor(path));
    PicHandle again = GetThumbnailResourceFromFile(fileSpec, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(BytesOf(again), stored.picture);
    // The bit 0x20 marks a handle owned by a resource file. It must be clear, since the picture is
    // used and killed after the call has returned.
    EXPECT_EQ(HGetState(reinterpret_cast<Handle>(again)) & 0x20, 0); // an ordinary handle
    KillPicture(again);
    // Answers true only when a preview was made, and a usable one is stored already.
    EXPECT_FALSE(createThumbnailResourceForFile(fileSpec));
    EXPECT_EQ(vorltest::ReadFileBytes(SidecarPathFor(path)), sidecar);

    TFile file;
    ASSERT_EQ(file.Specify(fileSpec), noErr);
    EXPECT_TRUE(hasThumbNail(&file));
    EXPECT_EQ(GetThumbnailFromFile(fileSpec), nullptr); // the JPEG stores no thumbnail of its own
}

TEST(ThumbnailResources, StoredPicturesSmallerThan128InBothSidesAreReplacedUnderTheirID)
{
    struct Case {
        int width, height;
        bool replaced;
    };
    // Both sides must be under 128 for a replacement: 127 x 127 is replaced, while 127 x 200 stays
    // because one side is large enough.
    for (const Case& c : { Case { 100, 75, true }, Case { 127, 127, true }, Case { 127, 200, false },
                           Case { 128, 96, false } }) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = ImageFile("stored.jpg");
        AddResources(path, { { kPnot, 0, PreviewRecord(300) }, { kPict, 300, EmptyPicture(c.width, c.height) } });
        const FSSpec fileSpec = FileSpecOf(path);

        // A picture that is too small is replaced even though `create` is false; that flag only
        // matters when no usable preview is stored.
        PicHandle picture = GetThumbnailResourceFromFile(fileSpec, false);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(SizeOf(picture), c.replaced ? std::make_pair(128, 96) : std::make_pair(c.width, c.height));
        KillPicture(picture);
        const StoredPreview stored = ReadStoredPreview(path);
        ASSERT_TRUE(stored.found);
        // The new picture takes over id 300, so the record that names it needs no change.
        EXPECT_EQ(stored.pictureID, 300);
        EXPECT_EQ(stored.width, c.replaced ? 128 : c.width);
        EXPECT_EQ(stored.record, PreviewRecord(300));
        EXPECT_FALSE(createThumbnailResourceForFile(fileSpec));
    }
}

TEST(ThumbnailResources, UnusableRecordsCountAsMissing)
{
    struct Case {
        const char* what;
        std::vector<std::tuple<OSType, SInt16, Bytes>> resources;
    };
    const Case cases[] = {
        { "record naming a missing picture", { { kPnot, 0, PreviewRecord(500) } } },
        { "record of 8 bytes", { { kPnot, 0, PreviewRecord(300, 8) }, { kPict, 300, EmptyPicture(128, 96) } } },
        { "no record", { { kPict, 300, EmptyPicture(128, 96) } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = ImageFile("broken.jpg");
        AddResources(path, c.resources);
        const FSSpec fileSpec = FileSpecOf(path);
        TFile file;
        ASSERT_EQ(file.Specify(fileSpec), noErr);
        // The answer depends on the record alone: true for the full record although picture 500 is
        // missing, false for the record of 8 bytes and for the picture without a record.
        EXPECT_EQ(hasThumbNail(&file), c.resources.size() == 1 && std::get<0>(c.resources[0]) == kPnot);

        // Without create nothing is read or written.
        const Bytes sidecar = vorltest::ReadFileBytes(SidecarPathFor(path));
        EXPECT_EQ(GetThumbnailResourceFromFile(fileSpec, false), nullptr);
        EXPECT_EQ(vorltest::ReadFileBytes(SidecarPathFor(path)), sidecar);

        // With create a new preview replaces the record.
        EXPECT_TRUE(createThumbnailResourceForFile(fileSpec));
        const StoredPreview stored = ReadStoredPreview(path);
        ASSERT_TRUE(stored.found);
        // The record is complete again, also where it had only 8 bytes.
        EXPECT_EQ(stored.record.size(), 12u);
        EXPECT_EQ(stored.width, 128);
        EXPECT_EQ(stored.height, 96);
        EXPECT_TRUE(hasThumbNail(&file));
    }
}

TEST(ThumbnailResources, HasThumbNailAnswersForAFileThatCannotBeWritten)
{
    const std::string path = ImageFile("locked.jpg");
    AddResources(path, { { kPnot, 0, PreviewRecord(300) }, { kPict, 300, EmptyPicture(128, 96) } });
    // The image and its sidecar are both made read-only, so the answer has to come from reading
    // alone.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(SidecarPathFor(path).c_str(), 0444), 0);
    const Bytes sidecar = vorltest::ReadFileBytes(SidecarPathFor(path));
    TFile file;
    ASSERT_EQ(file.Specify(FileSpecOf(path)), noErr);
    EXPECT_TRUE(hasThumbNail(&file));
    EXPECT_EQ(vorltest::ReadFileBytes(SidecarPathFor(path)), sidecar);
    chmod(SidecarPathFor(path).c_str(), 0644);
    chmod(path.c_str(), 0644);
}

} // namespace
