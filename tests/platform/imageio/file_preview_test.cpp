// QuickTime's AddFilePreview: a copy of the preview under an unused id, a
// 12-byte big-endian 'pnot' 0 naming it in place of the old record, the
// current resource file kept, and the refusals.

#include "imageio/FilePreview.h"

#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Resources.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
// A resource file is prepared with an occupied picture id and an old record, given a preview,
// closed, and opened again to see what was really stored. The second opening is read-only and also
// serves for the refusals. Handles passed to AddResource go over to the resource file, while those
// passed to AddFilePreview stay with the test, which disposes them.
constexpr OSType kPict = MakeOSType("PICT");

// PtrToHand allocates a new block and copies the bytes, so the caller's list may be a temporary.
Handle HandleOf(const Bytes& bytes)
{
    Handle h = nullptr;
    EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    return h;
}

Bytes BytesOf(Handle h)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*h);
    return Bytes(p, p + GetHandleSize(h));
}

TEST(FilePreview, AddsACopyUnderAFreeIDAndReplacesTheRecord)
{
    const std::string folder = vorltest::TestRoot() + "/file-preview";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/image.jpg";
    vorltest::WriteFileBytes(path, { 0xFF, 0xD8, 0xFF, 0xD9 });
    FSSpec fileSpec {};
    ASSERT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    FSpCreateResFile(&fileSpec, 0, 0, 0);
    ASSERT_EQ(ResError(), noErr);

    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    // Taking 256 here forces the preview to another id, which is read back as 257 below.
    AddResource(HandleOf({ 1, 2, 3 }), kPict, 256, reinterpret_cast<const unsigned char*>(""));
    // The old record has 8 bytes and a date of zero, so both the length of 12 and the nonzero date
    // below show that it was replaced.
    AddResource(HandleOf({ 0, 0, 0, 0, 0, 0, 'P', 'I' }), kPreviewRecordType, 0,
                reinterpret_cast<const unsigned char*>(""));
    ASSERT_EQ(ResError(), noErr);
    // Another file is made current first. Otherwise the check after the call could not tell a
    // restored current file from one left on ref.
    UseResFile(kApplicationResFile);

    Handle preview = HandleOf({ 9, 8, 7, 6 });
    EXPECT_EQ(AddFilePreview(ref, kPict, preview), noErr);
    EXPECT_EQ(CurResFile(), kApplicationResFile);
    // Bit 0x20 of a handle's state marks a resource. It must stay clear, since a handle owned by
    // the resource file could not be disposed here.
    EXPECT_EQ(HGetState(preview) & 0x20, 0); // still the caller's
    EXPECT_EQ(BytesOf(preview), (Bytes { 9, 8, 7, 6 }));
    DisposeHandle(preview);
    CloseResFile(ref);

    const SInt16 reopened = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(reopened, kResFileNotOpened);
    Handle record = Get1Resource(kPreviewRecordType, 0);
    ASSERT_NE(record, nullptr);
    const Bytes bytes = BytesOf(record);
    ASSERT_EQ(bytes.size(), 12u);
    // After the 4-byte date come version 0, the type PICT and the id, high byte first: 0x0101 is
    // 257.
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.end()), (Bytes { 0, 0, 'P', 'I', 'C', 'T', 0x01, 0x01 }));
    EXPECT_NE(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes { 0, 0, 0, 0 })); // the date
    Handle added = Get1Resource(kPict, 257);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(BytesOf(added), (Bytes { 9, 8, 7, 6 }));
    Handle old = Get1Resource(kPict, 256);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(BytesOf(old), (Bytes { 1, 2, 3 }));

    // Refusals: no preview, an unknown file, a read-only file.
    Handle another = HandleOf({ 5 });
    EXPECT_EQ(AddFilePreview(reopened, kPict, nullptr), paramErr);
    EXPECT_EQ(AddFilePreview(12345, kPict, another), resFNotFound);
    EXPECT_NE(AddFilePreview(reopened, kPict, another), noErr);
    // Only 256 and 257 are counted, so the refused calls added no picture.
    EXPECT_EQ(Count1Resources(kPict), 2);
    DisposeHandle(another);
    CloseResFile(reopened);
}

} // namespace
