// Layouts read without an editor: a layout file's objects into a list, its
// page size into a canvas's template record, and the counts of editable
// texts, file overlays and group photos, also inside node files.

#include "layout/TemplateThumbnails.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "layout/LayoutFile.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TTextObject.h"
#include "printers/canvases/CanvasRecord.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/CLongintList_AC.h"
#include "base/FixMath.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The kind tells the reader which folder to search, the templates folder for this one and the
// nodes folder for the next.
constexpr OSType kTemplate = MakeOSType("tmpl");
constexpr OSType kNode = MakeOSType("trpr");

// Builds a Pascal string: the length in the first byte and the text after it, so "Card" is stored
// as 4, C, a, r, d. Volume and folder stay 0. The name has to fit the field, as the copy does not
// check it.
FSSpec Named(const std::string& name)
{
    FSSpec file {};
    file.name[0] = UInt8(name.size());
    std::memcpy(file.name + 1, name.data(), name.size());
    return file;
}

// Left, top, right and bottom in points: 72 wide and 108 high, which lies well inside the 576 by
// 720 page.
CLongRect_AC Box()
{
    return CLongRect_AC(X2Fix(36), X2Fix(36), X2Fix(108), X2Fix(144));
}

// Like the three functions below, it returns an object that the caller owns; passing it to
// Template or NodeFile hands it over to Write, which deletes it.
TLayoutObject* EditText(short number, short loadOption)
{
    TEditTextObject* text = TEditTextObject::New(Box());
    text->fNumber = number;
    text->fLoadOption = loadOption;
    return text;
}

TLayoutObject* Overlay(short kind)
{
    TFileOverlayObject* overlay = TFileOverlayObject::New(Box());
    overlay->fOverlayKind = kind;
    return overlay;
}

TLayoutObject* GroupPhoto(const std::string& name)
{
    TGroupPhotoObject* photo = TGroupPhotoObject::New(Box());
    photo->fGraphicFile = Named(name);
    return photo;
}

// The node holds just the name of its file. The file need not exist yet, which is what allows a
// node file to name itself.
TLayoutObject* Node(const std::string& file)
{
    auto* node = new TNodeViewObject;
    node->INodeViewObject(Box(), Named(file), nullptr);
    return node;
}

// Templates and nodes folders of the test's own, and the layout files
// written into them (an 8 x 10 inch page).
class LayoutLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders are globals that other tests use as well, so they are saved here and put
        // back in TearDown.
        fSavedTemplates = gTemplateFSSpec;
        fSavedNodes = gNodeFSSpec;
        templates = vorltest::TestRoot() + "/lists/templates";
        nodes = vorltest::TestRoot() + "/lists/nodes";
        elsewhere = vorltest::TestRoot() + "/lists/elsewhere";
        for (const std::string& folder : { templates, nodes, elsewhere })
            fs::create_directories(folder);
        gTemplateFSSpec = Folder(templates);
        gNodeFSSpec = Folder(nodes);
    }
    void TearDown() override
    {
        gTemplateFSSpec = fSavedTemplates;
        gNodeFSSpec = fSavedNodes;
        fs::remove_all(vorltest::TestRoot() + "/lists");
    }

    static FSSpec Folder(const std::string& path)
    {
        FSSpec item {};
        EXPECT_EQ(PathToFSSpec(path, &item), noErr);
        // The spec of a folder names it inside its parent. Here the folder's own ID takes the
        // place of the parent's and the name is left empty, so that a file name can be filled in
        // later.
        return FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), { 0 } };
    }

    // Writes the layout file (the objects are freed).
    static void Write(const std::string& path, const std::vector<TLayoutObject*>& objects)
    {
        CList_AC list;
        for (TLayoutObject* object : objects) {
            // The constants have to be set before WriteLayoutFile runs, as these objects come
            // straight from their constructors.
            object->SetConstants();
            list.InsertLast(object);
        }
        LayoutFileHeader header;
        header.version = kNewLayoutVersion;
        header.pageHeight = 720;
        header.pageWidth = 576;
        header.widthInches = 8.0f;
        header.heightInches = 10.0f;
        header.resolution = 300;
        CBufferStream_AC stream;
        WriteLayoutFile(&stream, header, list);
        // The list holds the same pointers but does not free them, so the objects are deleted
        // through the vector, once the stream has its bytes.
        for (TLayoutObject* object : objects)
            delete object;
        vorltest::WriteFileBytes(path, Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()));
    }
    void Template(const std::string& name, const std::vector<TLayoutObject*>& objects) const
    {
        Write(templates + "/" + name, objects);
    }
    void NodeFile(const std::string& name, const std::vector<TLayoutObject*>& objects) const
    {
        Write(nodes + "/" + name, objects);
    }

    // The template's objects (the caller deletes the list).
    static CList_AC* Read(const std::string& name)
    {
        auto* list = new CList_AC;
        EXPECT_EQ(ReadLayoutObjectsFromFileToList(kTemplate, Named(name), list), 1);
        return list;
    }

    std::string templates, nodes, elsewhere;

private:
    FSSpec fSavedTemplates {};
    FSSpec fSavedNodes {};
};

// Editable texts with the load option set are not asked for, but counted
// per predefined text; overlays of kinds 1 and 3 need no category; nodes
// are counted inside, and a node file that holds itself is read once.
TEST_F(LayoutLists, CountsFollowTheObjectsAndTheirNodes)
{
    NodeFile("One Text", { EditText(5, 0) });
    NodeFile("Loop", { Node("Loop"), EditText(6, 0) });
    // Names the same node file twice, so its text has to count twice. The guard against a file
    // that holds itself must therefore stop only nested reads of that file and not a second read
    // after the first has ended.
    NodeFile("Outer", { Node("One Text"), Node("One Text") });

    struct Case {
        const char* what;
        // A function and not a ready list, because Write deletes the objects it is given; each
        // case makes its own just before they are written.
        std::function<std::vector<TLayoutObject*>()> objects;
        short texts;
        // Pairs of a text number and how often it is expected; the number is the index into the
        // table, and the entries not named here must stay 0.
        std::vector<std::pair<int, short>> perText;
        short overlays;
    };
    // Total and table can differ in both directions. Text 4 with its load option set gives total 0
    // and an entry of 1, while text 300 gives total 1 and no entry, since the table ends at 49.
    const std::vector<Case> cases = {
        { "load option set, text 4", [] { return std::vector<TLayoutObject*> { EditText(4, 1) }; }, 0, { { 4, 1 } }, 0 },
        { "two texts of number 2", [] { return std::vector<TLayoutObject*> { EditText(2, 0), EditText(2, 0) }; }, 2,
          { { 2, 2 } }, 0 },
        { "overlays of kinds 2 and 3", [] { return std::vector<TLayoutObject*> { Overlay(2), Overlay(3) }; }, 0, {}, 1 },
        { "overlays of kinds 1 and 3", [] { return std::vector<TLayoutObject*> { Overlay(1), Overlay(3) }; }, 0, {}, 0 },
        { "a node with one text", [] { return std::vector<TLayoutObject*> { Node("One Text") }; }, 1, { { 5, 1 } }, 0 },
        { "nodes inside a node", [] { return std::vector<TLayoutObject*> { Node("Outer"), EditText(1, 0) }; }, 3,
          { { 5, 2 }, { 1, 1 } }, 0 },
        { "a node holding itself", [] { return std::vector<TLayoutObject*> { Node("Loop") }; }, 1, { { 6, 1 } }, 0 },
        { "a missing node file", [] { return std::vector<TLayoutObject*> { Node("Gone") }; }, 0, {}, 0 },
        { "a text number outside the table", [] { return std::vector<TLayoutObject*> { EditText(300, 0) }; }, 1, {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Template("Case", c.objects());
        CList_AC* list = Read("Case");
        short perText[50] {};
        EXPECT_EQ(FindAllEditableTextOnTemplate(list, perText), c.texts);
        short expected[50] {};
        for (const auto& [index, count] : c.perText)
            expected[index] = count;
        // All 50 entries are compared, so a count that lands on the wrong number fails the case as
        // well as a missing one.
        EXPECT_EQ(std::vector<short>(perText, perText + 50), std::vector<short>(expected, expected + 50));
        EXPECT_EQ(FindAllFileOverlayOnTemplate(list), c.overlays);
        DeleteLayoutObjectList(list);
    }

    // A negative count starts at 0; a null list changes nothing more.
    short count = -5;
    short perText[50] {};
    GetNumberOfSpecificObjectType(nullptr, kEditTextObjectTag, count, perText);
    EXPECT_EQ(count, 0);
    count = 3;
    GetNumberOfSpecificObjectType(nullptr, kEditTextObjectTag, count, perText);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(FindAllEditableTextOnTemplate(nullptr, perText), 0);
    EXPECT_EQ(FindAllFileOverlayOnTemplate(nullptr), 0);
    EXPECT_EQ(std::vector<short>(perText, perText + 50), std::vector<short>(50, 0));
}

// Group photos carry their number in their name; nodes add theirs.
TEST_F(LayoutLists, GroupPhotosAreCountedWithTheNumbersOfTheirNames)
{
    // The node file holds a photo in small letters and a node for itself, so it adds one photo and
    // one number, and the nested node adds nothing.
    NodeFile("Group Node", { GroupPhoto("group photo 7"), Node("Group Node") });
    Template("Groups", { GroupPhoto("Group Photo 3"), GroupPhoto("Group Photo 12"), GroupPhoto("Class"),
                         Node("Group Node") });
    CList_AC* list = Read("Groups");
    CLongintList_AC numbers;
    short count = -1;
    // Four photos are counted, three in the template and one in the node. "Class" has no number,
    // so it counts as a photo but leaves no entry, and the list becomes 3, 12, 7.
    EXPECT_EQ(getNumberOfOverlayGroupPhotoObjectType(list, count, &numbers), 4);
    EXPECT_EQ(count, 4);
    std::vector<long> found;
    for (long i = 1; i <= numbers.GetSize(); ++i)
        found.push_back(numbers.At(i));
    EXPECT_EQ(found, (std::vector<long> { 3, 12, 7 }));
    DeleteLayoutObjectList(list);

    count = 2;
    // Without a list the count of 2 comes back as it was, and the numbers found before are neither
    // cleared nor added to.
    EXPECT_EQ(getNumberOfOverlayGroupPhotoObjectType(nullptr, count, &numbers), 2);
    EXPECT_EQ(numbers.GetSize(), 3);

    struct Name {
        const char* name;
        long number;
    };
    // Letter case does not matter, and the digits are read up to the first other character, so
    // "45.jpg" gives 45. A result of 0 stands for no number; "Group Photos 2" gives it because the
    // letter s breaks the expected beginning.
    for (const Name& n : { Name { "Group Photo 3", 3 }, Name { "GROUP PHOTO 12", 12 }, Name { "Group Photo 3 Smith", 3 },
                           Name { "Group Photo 45.jpg", 45 }, Name { "Group Photo", 0 }, Name { "Group Photo x", 0 },
                           Name { "Class", 0 }, Name { "Group Photos 2", 0 } }) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(GroupNumberFromGroupPhotoName(Named(n.name).name), n.number);
    }
}

// The reader with a kind looks the template up in the templates folder;
// a missing file is logged, a file that is no layout adds nothing.
TEST_F(LayoutLists, ReadersFindTheFileByKindAndNeverFailOnItsContents)
{
    Template("Card", { EditText(1, 0), Overlay(2) });
    vorltest::WriteFileBytes(templates + "/Junk", Bytes { 'n', 'o', 't', ' ', 'a', ' ', 'l', 'a', 'y', 'o', 'u', 't' });

    // This spec points to a folder without the file. The read still finds two objects, because
    // with a kind only the name counts and the folder in the spec is replaced.
    FSSpec elsewhereCard = Folder(elsewhere);
    std::memcpy(elsewhereCard.name, Named("Card").name, sizeof elsewhereCard.name);
    auto* list = new CList_AC;
    EXPECT_EQ(ReadLayoutObjectsFromFileToList(kTemplate, elsewhereCard, list), 1);
    EXPECT_EQ(list->GetSize(), 2);

    {
        vorltest::StderrCapture log;
        EXPECT_EQ(ReadLayoutObjectsFromFileToList(kTemplate, Named("Gone"), list), 0);
        // "Card" exists, but among the templates; the node kind looks in the nodes folder and must
        // not fall back to the other one.
        EXPECT_EQ(ReadLayoutObjectsFromFileToList(kNode, Named("Card"), list), 0);
        // The text has to match the logged message letter for letter, its spelling included.
        EXPECT_NE(log.Text().find("an error occured file does not exist"), std::string::npos);
    }
    // The result 1 says that the file was found, not that it held a layout. The size of 2 checked
    // below shows that nothing was added.
    EXPECT_EQ(ReadLayoutObjectsFromFileToList(kTemplate, Named("Junk"), list), 1);
    EXPECT_EQ(ReadLayoutObjectsFromFileToList(kTemplate, Named("Card"), nullptr), 0);
    EXPECT_EQ(ReadLayoutObjectsFromFileToList(Named("Card"), nullptr), 0);
    EXPECT_EQ(list->GetSize(), 2);

    // A file cut short keeps the objects read before the cut.
    Bytes whole = vorltest::ReadFileBytes(templates + "/Card");
    // Ten bytes less cut into the overlay's record, the last one. The text before it is complete
    // and raises the list from 2 to 3, while the overlay is not added.
    whole.resize(whole.size() - 10);
    vorltest::WriteFileBytes(templates + "/Short", whole);
    FSSpec shortFile = Named("Short");
    // The readers without a kind go by the spec itself, which has only a name at this point, so
    // this call has to come first.
    ASSERT_TRUE(IsExistingTemplateFile(&shortFile));
    EXPECT_EQ(ReadLayoutObjectsFromFileToList(shortFile, list), 1);
    EXPECT_EQ(list->GetSize(), 3);
    templateInfo info {};
    // The same cut file that gave 1 above is a failure here: this reader reports an end of file as
    // -1.
    EXPECT_EQ(ReadObjects(shortFile, &info, list), -1);
    EXPECT_EQ(DeleteLayoutObjectList(list), nullptr);
    EXPECT_EQ(DeleteLayoutObjectList(nullptr), nullptr);
}

// The page size comes from the header of a current file and from the
// start of a file of the oldest form, which big-endian Macs wrote.
TEST_F(LayoutLists, PageSizeIsReadFromCurrentAndOldestFiles)
{
    Template("Current", { EditText(1, 0) });
    // The oldest form has no signature and begins with the page values, big-endian: 0x02D0 is 720
    // and 0x0240 is 576.
    Bytes oldest = { 0, 0, 2, 0xD0, 0, 0, 2, 0x40 }; // 720 high, 576 wide
    for (float inches : { 8.0f, 10.0f }) {
        UInt32 bits;
        std::memcpy(&bits, &inches, 4);
        // Appends the float's bytes from the highest down, whatever the host's order; 8.0 is
        // 0x41000000 and goes out as 41 00 00 00.
        for (int shift = 24; shift >= 0; shift -= 8)
            oldest.push_back(UInt8(bits >> shift));
    }
    oldest.insert(oldest.end(), { 0x01, 0x2C, 0, 0, 0, 0 });
    vorltest::WriteFileBytes(templates + "/Oldest", oldest);

    for (const char* name : { "Current", "Oldest" }) {
        SCOPED_TRACE(name);
        FSSpec file = Named(name);
        ASSERT_TRUE(IsExistingTemplateFile(&file));
        templateInfo info {};
        EXPECT_EQ(ReadObjects(file, &info), 0);
        EXPECT_FLOAT_EQ(info.paperWidth, 8.0f);
        EXPECT_FLOAT_EQ(info.paperHeight, 10.0f);
        EXPECT_EQ(info.paperWidthInPixels, 576);
        EXPECT_EQ(info.paperHeightInPixels, 720);
        // A record to fill is required: without one the call fails with -1 for both forms of file.
        EXPECT_EQ(ReadObjects(file, nullptr), -1);
    }

    // The objects of a current file into a list.
    FSSpec current = Named("Current");
    ASSERT_TRUE(IsExistingTemplateFile(&current));
    templateInfo info {};
    auto* list = new CList_AC;
    // The failed call must leave the list empty, or the read after it would end with two objects
    // and not one.
    EXPECT_EQ(ReadObjects(current, nullptr, list), -1);
    EXPECT_EQ(ReadObjects(current, &info, list), 0);
    EXPECT_EQ(list->GetSize(), 1);
    DeleteLayoutObjectList(list);

    // A file too short for the page values leaves the record as it was.
    vorltest::WriteFileBytes(templates + "/Stub", Bytes { 0, 0, 2 });
    // Three bytes are neither a signature nor a whole page height, so the read fails with -1, and
    // the width of 3 set below has to survive it.
    FSSpec stub = Named("Stub");
    ASSERT_TRUE(IsExistingTemplateFile(&stub));
    templateInfo untouched {};
    untouched.paperWidth = 3.0f;
    EXPECT_EQ(ReadObjects(stub, &untouched), -1);
    EXPECT_FLOAT_EQ(untouched.paperWidth, 3.0f);
    FSSpec missing = Named("Missing");
    // The answer is not used, because the file is known to be absent. ReadObjects then gives
    // fnfErr, which tells a missing file from one with unusable contents, reported as -1.
    IsExistingTemplateFile(&missing);
    EXPECT_EQ(ReadObjects(missing, &untouched), fnfErr);
}

} // namespace
