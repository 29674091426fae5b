// The helpers that store records as resources of the current resource file
// and read them back.

#include "foundation/ResourceHelpers.h"

#include "base/MacMemory.h"
#include "files/AppleDouble.h"
#include "files/ResourceFork.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

// Resources are looked up by type and ID together, so every record in these tests is saved and
// read under this one type.
const ResType kPref = MakeOSType("Pref");

// Writes an empty data file first, so that PathToFSSpec has a file to describe, then adds an empty
// resource fork. No file is left open: each test opens the path with the permission it needs. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::string NewResourceFile(const std::string& name)
{
    const std::string folder = TestRoot() + "/helpers";
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    WriteFileBytes(path, {});
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
    EXPECT_EQ(ResError(), noErr);
    return path;
}

// The caller owns the new handle and has to dispose of it. Empty text asks for a handle of length
// zero, which record 5001 below depends on.
Handle HandleOf(const std::string& text)
{
    Handle h = nullptr;
    PtrToHand(text.data(), &h, Size(text.size()));
    return h;
}

// Takes the length from the handle, since the bytes in it carry no terminator. A null handle reads
// as empty text, so a missing record shows up as a failed comparison and not as a crash.
std::string Text(Handle h)
{
    return h == nullptr ? std::string() : std::string(*h, std::size_t(GetHandleSize(h)));
}

} // namespace

TEST(ForkCopyResourceHelpers, SaveHandleReplacesAndStoresACopy)
{
    const std::string path = NewResourceFile("prefs");
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);

    Handle first = HandleOf("first");
    SaveHandle(first, 5030, CStr255_AC("Database Alias Handle"), kPref);
    Handle second = HandleOf("second value");
    SaveHandle(second, 5030, CStr255_AC("Database Alias Handle"), kPref);
    // The caller's handles stay the caller's: changing them changes nothing stored.
    (*second)[0] = 'S';
    // Bit 0x20 of the Memory Manager's state byte marks a handle that belongs to a resource. It
    // has to be clear here, or disposing of the handle below would pull the memory away from the
    // open file.
    EXPECT_FALSE(HGetState(second) & 0x20);
    DisposeHandle(first);
    DisposeHandle(second);
    // Closing writes the changes out, so it has to come before the sidecar is read from disk.
    CloseResFile(ref);

    // The stored bytes are parsed without the Resource Manager. A single entry shows that the
    // second save replaced the first, and its small "s" shows that the later change to the
    // caller's handle did not reach it.
    AppleDouble sidecar;
    ASSERT_EQ(ReadSidecarOf(path, sidecar), noErr);
    ResourceFork fork;
    ASSERT_EQ(ResourceFork::Parse(*sidecar.GetEntry(AppleDouble::kResourceForkID), fork), noErr);
    ASSERT_EQ(fork.entries.size(), 1u);
    EXPECT_EQ(fork.entries[0].name, "Database Alias Handle");
    EXPECT_EQ(std::string(fork.entries[0].data.begin(), fork.entries[0].data.end()), "second value");

    const SInt16 again = OpenResFileAtPath(path, fsRdWrPerm);

    // A null handle only removes the old resource.
    SaveHandle(nullptr, 5030, CStr255_AC("Database Alias Handle"), kPref);
    EXPECT_EQ(Get1Resource(kPref, 5030), nullptr);
    CloseResFile(again);
}

TEST(ForkCopyResourceHelpers, SaveHandleLogsRefusedChanges)
{
    const std::string path = NewResourceFile("readonly");
    const SInt16 ref = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    // The capture has to exist before SaveHandle runs, because the failure is reported only
    // through the log: SaveHandle's call here yields no result to test.
    vorltest::StderrCapture capture;
    Handle h = HandleOf("record");
    SaveHandle(h, 5100, CStr255_AC("Database Impost File Alias"), kPref);
    const std::string text = capture.Text();
    // One line, through the log.
    const std::size_t at = text.find("AddResource theID = 5100 error = -194\n");
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("AddResource", at + 1), std::string::npos) << text;
    DisposeHandle(h);
    CloseResFile(ref);
}

TEST(ForkCopyResourceHelpers, ReadStruct2AndReadHandle)
{
    const std::string path = NewResourceFile("records");
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    for (const auto& [id, text] : { std::pair<short, std::string> { 5000, "abcd" }, { 5001, "" }, { 5002, "0123456789" } }) {
        Handle h = HandleOf(text);
        SaveHandle(h, id, CStr255_AC("record"), kPref);
        DisposeHandle(h);
    }

    struct Case {
        short id;
        long size;
        short result;
        const char* after; // the buffer, which starts as "xxxxxxxx"
    };
    const Case cases[] = {
        { 5000, 8, 0, "abcdxxxx" },  // shorter: only the front
        { 5000, 4, 0, "abcdxxxx" },  // exact
        { 5001, 8, -2, "xxxxxxxx" }, // empty
        { 5002, 8, -2, "xxxxxxxx" }, // longer than the buffer
        { 5003, 8, -1, "xxxxxxxx" }, // missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Eight filler characters and a terminator: a read of at most eight bytes leaves the
        // terminator in place, and the fillers show how far the copy went.
        char buffer[9] = "xxxxxxxx";
        EXPECT_EQ(ReadStruct2(buffer, c.size, kPref, c.id), c.result);
        EXPECT_STREQ(buffer, c.after);
    }

    // ReadHandle frees what the caller held and hands over a detached copy.
    Handle held = HandleOf("old");
    Handle read = ReadHandle(held, kPref, 5000);
    EXPECT_EQ(held, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Text(read), "abcd");
    EXPECT_FALSE(HGetState(read) & 0x20);
    EXPECT_EQ(Text(Get1Resource(kPref, 5000)), "abcd"); // still in the file
    DisposeHandle(read);
    Handle none = nullptr;
    EXPECT_EQ(ReadHandle(none, kPref, 5009), nullptr);

    // Only the current file is read.
    const std::string other = NewResourceFile("other");
    const SInt16 otherRef = OpenResFileAtPath(other, fsRdPerm);
    char buffer[9] = "xxxxxxxx";
    // Opening a file makes it the current one, so 5000 counts as missing (-1) although the first
    // file, which holds it, is still open.
    EXPECT_EQ(ReadStruct2(buffer, 8, kPref, 5000), -1);
    CloseResFile(otherRef);
    CloseResFile(ref);
}
