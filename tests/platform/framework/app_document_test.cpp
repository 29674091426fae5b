// A document reads through DoRead, saves through DoWrite into a new file
// that replaces the old one only on success, and counts its changes.

#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/Document.h"

#include "files/Files.h"
#include "files/FinderInfo.h"
#include "files/TFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include "base/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Saves and reads a small document through TDocument and checks what is then on disk: the
// contents, the type and creator, and the names in the folder. TextDocument keeps what it reads in
// text but always writes the fixed bytes "new", so a finished save can be told from the "old" put
// there beforehand. fileAt builds the TFile a document is constructed with, and the other helpers
// look at the disk without going through the document. The last test uses no file and follows the
// change count while the application performs and undoes a command.
class TextDocument : public TDocument {
public:
    using TDocument::TDocument;
    std::string text;
    bool failWrite { false };

    // The string gets the length of the data before the read, because ReadData fills its buffer in
    // place. An empty file gives length 0 and an empty text.
    OSErr DoRead(TFile* file, bool) override
    {
        long length = 0;
        file->GetDataLength(length);
        text.assign(static_cast<size_t>(length), '\0');
        return file->ReadData(text.data(), length);
    }
    // The bytes are written even when failWrite is set, and only then is the disk reported full.
    // Save therefore fails with data already written, which must not show up in the old file.
    OSErr DoWrite(TFile* file, bool) override
    {
        long count = 3;
        OSErr err = file->WriteData("new", count);
        return failWrite ? OSErr(dskFulErr) : err;
    }
};

std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only describes the file, which need not be read or written yet. The result is a new object that
// the callers pass on to a document.
TFile* fileAt(const std::string& path)
{
    FSSpec location;
    EXPECT_EQ(PathToFSSpec(path, &location), noErr);
    auto* file = new TFile(0x54455854 /* TEXT */, 0x564F524C /* VORL */);
    file->Specify(location);
    // Both permissions are for reading, and the tests still save through a document made with this
    // file.
    file->SetPermissions(fsRdPerm, fsRdPerm);
    file->SetUsesRsrcFork(false);
    return file;
}

// A set makes the comparison independent of the order in which the folder is listed.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::pair<OSType, OSType> typeAndCreatorOf(const std::string& path)
{
    FSSpec itemSpec;
    FInfo info {};
    EXPECT_EQ(PathToFSSpec(path, &itemSpec), noErr);
    EXPECT_EQ(FSpGetFInfo(&itemSpec, &info), noErr);
    return { info.fdType, info.fdCreator };
}

TEST(AppDocument, ReadSaveAndFailedSaveKeepsTheOldContents)
{
    const std::string folder = vorltest::TestRoot() + "/documents";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/doc.txt";
    std::ofstream(path) << "old";
    TextDocument document(fileAt(path));
    ASSERT_EQ(document.Read(), noErr);
    EXPECT_EQ(document.text, "old");

    // The document's own write fails, and then the flush of a temporary file
    // that holds everything: the old file stays, nothing is left beside it.
    document.failWrite = true;
    // The count is set by hand, since no command changed this document. It has to survive both
    // failed saves, as the IsChanged check below shows.
    document.SetChangeCount(1);
    EXPECT_EQ(document.Save(), dskFulErr);
    document.failWrite = false;
    // The hook stands in for the sync call: a folder is still synced for real, while a file gets
    // EIO, which Save reports as ioErr. It stays in force until it is set back to nullptr, so it
    // must be reset before the save that is to succeed.
    SetAtomicFileSyncForTesting([](int fd, bool folder) { return folder ? ::fsync(fd) : EIO; });
    EXPECT_EQ(document.Save(), ioErr);
    SetAtomicFileSyncForTesting(nullptr);
    EXPECT_EQ(contents(path), "old");
    EXPECT_TRUE(document.IsChanged());
    EXPECT_EQ(namesIn(folder), std::set<std::string> { "doc.txt" });

    // The same document saves again after two failures, and only this success clears its changed
    // state.
    EXPECT_EQ(document.Save(), noErr);
    EXPECT_EQ(contents(path), "new");
    EXPECT_FALSE(document.IsChanged());
}

TEST(AppDocument, ASavedFileKeepsItsTypeAndCreatorAndOnlyItsOwnSidecar)
{
    const std::string folder = vorltest::TestRoot() + "/typed";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/doc.txt";
    // An existing file that another program typed differently, and a new one.
    {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the Finder information is set.
        std::ofstream(path) << "old";
        FSSpec itemSpec;
        ASSERT_EQ(PathToFSSpec(path, &itemSpec), noErr);
        FInfo info {};
        info.fdType = 0x3F3F3F3F;
        info.fdCreator = 0x3F3F3F3F;
        info.fdFlags = 0x0100; // a Finder flag the save keeps
        ASSERT_EQ(FSpSetFInfo(&itemSpec, &info), noErr);
    }
    TextDocument document(fileAt(path));
    ASSERT_EQ(document.Save(), noErr);
    EXPECT_EQ(contents(path), "new");
    // The type and creator given to the TFile in fileAt replace the ones set above, while the flag
    // 0x0100 is carried over from the old file.
    EXPECT_EQ(typeAndCreatorOf(path), std::make_pair(OSType(0x54455854), OSType(0x564F524C)));
    FSSpec itemSpec;
    FInfo info {};
    ASSERT_EQ(PathToFSSpec(path, &itemSpec), noErr);
    ASSERT_EQ(FSpGetFInfo(&itemSpec, &info), noErr);
    EXPECT_EQ(info.fdFlags, 0x0100);

    // A new document: created with its type and creator, then saved over.
    Str255 freshName = "\x07" "new.txt";
    auto file = std::make_unique<TFile>(0x54455854, 0x564F524C);
    // The volume and folder come from the spec of doc.txt, so new.txt lands beside it. The file
    // does not exist yet, so fnfErr is as good an answer as noErr; what counts is that the TFile
    // is specified afterwards.
    const OSErr specified = file->SpecifyWithTrio(itemSpec.vRefNum, itemSpec.parID, freshName);
    EXPECT_TRUE(specified == noErr || specified == fnfErr) << specified;
    ASSERT_TRUE(file->IsSpecified());
    // Releasing the pointer keeps the unique_ptr from freeing the file that the document now uses.
    TextDocument created(file.release());
    ASSERT_EQ(created.Save(), noErr);
    EXPECT_EQ(contents(folder + "/new.txt"), "new");
    EXPECT_EQ(typeAndCreatorOf(folder + "/new.txt"), std::make_pair(OSType(0x54455854), OSType(0x564F524C)));
    // Each document has one sidecar under its own name. A sidecar named after a temporary file, or
    // the temporary file itself, would make the set differ.
    EXPECT_EQ(namesIn(folder), (std::set<std::string> { "doc.txt", "._doc.txt", "new.txt", "._new.txt" }));
}

TEST(AppDocument, DoneAndUndoneCommandsCountAsChanges)
{
    vorltest::EnsureQtApplication();
    TApplication app;
    TextDocument document;
    // The command changes nothing itself; it only names the document, which is enough for the
    // application to count it.
    class Change : public TCommand {
    public:
        explicit Change(TDocument* d) : TCommand(1301, d, true, true, d) { }
    };
    app.PerformCommand(new Change(&document));
    EXPECT_EQ(document.GetChangeCount(), 1);
    // Undoing takes the count back from 1 to 0 and does not add a second change.
    app.UndoLastCommand();
    EXPECT_EQ(document.GetChangeCount(), 0);
}

} // namespace
