// A document reads through DoRead, saves through DoWrite into a new file
// that replaces the old one only on success, and counts its changes.

#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/Document.h"

#include "files/Files.h"
#include "files/TFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class TextDocument : public TDocument {
public:
    using TDocument::TDocument;
    std::string text;
    bool failWrite { false };

    OSErr DoRead(TFile* file, bool) override
    {
        long length = 0;
        file->GetDataLength(length);
        text.assign(static_cast<size_t>(length), '\0');
        return file->ReadData(text.data(), length);
    }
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

TFile* fileAt(const std::string& path)
{
    FSSpec location;
    EXPECT_EQ(PathToFSSpec(path, &location), noErr);
    auto* file = new TFile(0x54455854 /* TEXT */, 0x564F524C /* VORL */);
    file->Specify(location);
    file->SetPermissions(fsRdPerm, fsRdPerm);
    file->SetUsesRsrcFork(false);
    return file;
}

TEST(AppDocument, ReadSaveAndFailedSaveKeepsTheOldContents)
{
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/doc.txt";
    std::ofstream(path) << "old";
    TextDocument document(fileAt(path));
    ASSERT_EQ(document.Read(), noErr);
    EXPECT_EQ(document.text, "old");

    document.failWrite = true;
    document.SetChangeCount(1);
    EXPECT_EQ(document.Save(), dskFulErr);
    EXPECT_EQ(contents(path), "old");
    EXPECT_TRUE(document.IsChanged());
    EXPECT_FALSE(std::ifstream(path.substr(0, path.rfind('/')) + "/.doc.txt.saving").good()); // cleaned up

    document.failWrite = false;
    EXPECT_EQ(document.Save(), noErr);
    EXPECT_EQ(contents(path), "new");
    EXPECT_FALSE(document.IsChanged());
}

TEST(AppDocument, DoneAndUndoneCommandsCountAsChanges)
{
    vorltest::EnsureQtApplication();
    TApplication app;
    TextDocument document;
    class Change : public TCommand {
    public:
        explicit Change(TDocument* d) : TCommand(1301, d, true, true, d) { }
    };
    app.PerformCommand(new Change(&document));
    EXPECT_EQ(document.GetChangeCount(), 1);
    app.UndoLastCommand();
    EXPECT_EQ(document.GetChangeCount(), 0);
}

} // namespace
