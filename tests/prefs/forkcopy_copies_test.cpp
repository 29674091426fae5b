// Whole-fork copies between file objects: the resource fork alone, and both
// forks.

#include "foundation/ForkCopies.h"

#include "base/MacMemory.h"
#include "files/AppleDouble.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "support/MacSidecarCheck.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vorltest::ReadFileBytes;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

const ResType kPref = MakeOSType("Pref");

std::string Folder(const std::string& name)
{
    const std::string folder = TestRoot() + "/" + name;
    fs::create_directories(folder);
    return folder;
}

FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    const OSErr err = PathToFSSpec(path, &fileSpec);
    EXPECT_TRUE(err == noErr) << path << " " << err;
    return fileSpec;
}

// A file whose resource fork is exactly `forkSize` bytes: one unnamed
// resource 'Pref' 5000 (the fork's header, free space, length word and map
// take 310 bytes).
std::string FileWithFork(const std::string& path, long forkSize, const std::string& data = "data fork")
{
    WriteFileBytes(path, std::vector<unsigned char>(data.begin(), data.end()));
    FSSpec fileSpec = SpecOf(path);
    FSpCreateResFile(&fileSpec, 0, 0, smSystemScript);
    EXPECT_EQ(ResError(), noErr);
    const SInt16 ref = FSpOpenResFile(&fileSpec, fsRdWrPerm);
    std::vector<unsigned char> bytes(std::size_t(forkSize - 310));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = UInt8(i * 7 + 1);
    Handle h = nullptr;
    PtrToHand(bytes.data(), &h, Size(bytes.size()));
    AddResource(h, kPref, 5000, reinterpret_cast<const unsigned char*>(""));
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(ref);
    EXPECT_EQ(ResError(), noErr);
    return path;
}

std::vector<unsigned char> ForkOf(const std::string& path)
{
    AppleDouble sidecar;
    if (ReadSidecarOf(path, sidecar) != noErr)
        return {};
    const std::vector<unsigned char>* fork = sidecar.GetEntry(AppleDouble::kResourceForkID);
    return fork != nullptr ? *fork : std::vector<unsigned char>();
}

std::unique_ptr<TFile> FileObject(const std::string& path, SInt8 permission)
{
    auto file = std::make_unique<TFile>(MakeOSType("pref"), MakeOSType("ZARe"));
    EXPECT_EQ(file->Specify(SpecOf(path)), noErr);
    file->SetPermissions(permission, permission);
    file->SetUsesRsrcFork(true);
    return file;
}

} // namespace

TEST(ForkCopy, ResourceForkCopiesAreExact)
{
    const std::string folder = Folder("copies");
    // Several steps with a short last one, a whole number of steps, one
    // short step; and a destination whose old fork is longer than the new.
    for (long size : { 10000L, 8192L, 1000L }) {
        SCOPED_TRACE(size);
        const std::string from = FileWithFork(folder + "/from" + std::to_string(size), size, "source data");
        const std::string to = FileWithFork(folder + "/to" + std::to_string(size), 12000, "target data");
        ASSERT_EQ(ForkOf(from).size(), std::size_t(size));

        auto source = FileObject(from, fsRdPerm);
        auto target = FileObject(to, fsRdWrPerm);
        myNewCopyResourceFork(source.get(), target.get());
        EXPECT_FALSE(source->IsRsrcForkOpen());
        EXPECT_FALSE(target->IsRsrcForkOpen());
        EXPECT_EQ(ForkOf(to), ForkOf(from));
        EXPECT_TRUE(vorltest::HasMacUnpackableSidecar(to));
        // The data fork is not part of it.
        EXPECT_EQ(ReadFileBytes(to), (std::vector<unsigned char> { 't', 'a', 'r', 'g', 'e', 't', ' ', 'd', 'a', 't', 'a' }));
    }
}

TEST(ForkCopy, ReadOnlyTargetsAndMissingForks)
{
    const std::string folder = Folder("edges");
    const std::string from = FileWithFork(folder + "/from", 5000);
    const std::string to = FileWithFork(folder + "/to", 3000);
    const std::vector<unsigned char> old = ForkOf(to);

    // A target opened for reading takes nothing.
    auto source = FileObject(from, fsRdPerm);
    auto readOnly = FileObject(to, fsRdPerm);
    myNewCopyResourceFork(source.get(), readOnly.get());
    EXPECT_EQ(ForkOf(to), old);

    // A source without a fork leaves the target without one.
    const std::string bare = folder + "/bare";
    WriteFileBytes(bare, { 1, 2, 3 });
    auto noFork = FileObject(bare, fsRdPerm);
    auto target = FileObject(to, fsRdWrPerm);
    myNewCopyResourceFork(noFork.get(), target.get());
    EXPECT_TRUE(ForkOf(to).empty());
}

TEST(ForkCopy, BothForksLeaveTheTargetOpen)
{
    const std::string folder = Folder("both");
    const std::string from = FileWithFork(folder + "/VORL-X v12 Prefs", 6000, "stream of the preferences");
    const std::string to = folder + "/VORL-X v13 Prefs";
    WriteFileBytes(to, std::vector<unsigned char>(100, 'x')); // longer than the source's data

    auto source = FileObject(from, fsRdPerm);
    auto target = FileObject(to, fsRdWrPerm);
    EXPECT_EQ(myNewCopyDataAndResourceFork(source.get(), target.get()), noErr);
    EXPECT_TRUE(target->IsOpen());
    EXPECT_FALSE(source->IsOpen());
    EXPECT_EQ(ReadFileBytes(to), ReadFileBytes(from));
    // The copied resources are there through the target's open fork.
    ASSERT_TRUE(target->IsRsrcForkOpen());
    ASSERT_EQ(target->UseResource(), noErr);
    Handle h = Get1Resource(kPref, 5000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 6000 - 310);
    target->CloseFile();
    EXPECT_EQ(ForkOf(to), ForkOf(from));

    // The source cannot be opened: its error at once, the target untouched.
    auto missing = std::make_unique<TFile>(MakeOSType("pref"), MakeOSType("ZARe"));
    FSSpec missingSpec = SpecOf(to);
    const std::string missingName = "VORL-X v11 Prefs";
    missingSpec.name[0] = UInt8(missingName.size());
    std::memcpy(missingSpec.name + 1, missingName.data(), missingName.size());
    ASSERT_EQ(missing->SpecifyWithTrio(missingSpec.vRefNum, missingSpec.parID, missingSpec.name), fnfErr);
    missing->SetUsesRsrcFork(true);
    const std::vector<unsigned char> before = ReadFileBytes(to);
    auto again = FileObject(to, fsRdWrPerm);
    EXPECT_EQ(myNewCopyDataAndResourceFork(missing.get(), again.get()), fnfErr);
    EXPECT_FALSE(again->IsOpen());
    EXPECT_EQ(ReadFileBytes(to), before);
}
