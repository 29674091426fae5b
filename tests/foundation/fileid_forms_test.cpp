// Folder forms and their conversions, existence tests, long names and the
// path conversions.

#include "foundation/FileIdentity.h"

#include "FileTestSupport.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/DateUtilities.h"

#include "files/CFSSpec_AC.h"
#include "files/MacNames.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

class FileIdentityForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Builds Outer/Inner/photo.jpg, a folder inside a folder, so that a number, a parent and a
        // name can be told apart in the conversions.
        base = Scratch("forms");
        MakeFolders(base + "/Outer/Inner");
        Touch(base + "/Outer/Inner/photo.jpg");
        // These globals are saved before a test body can point them at its scratch folders. A test
        // that changes another application folder has to save and restore it in the same way.
        fSavedTemplates = gTemplateFSSpec;
        fSavedCK = gTemplateFSSpec2;
        fSavedNodes = gNodeFSSpec;
        fSavedCKSubFolder = getChromaKeyTemplateSubFolderName();
    }
    // The application folders are process-wide: later tests delete and look
    // up files against them.
    void TearDown() override
    {
        gTemplateFSSpec = fSavedTemplates;
        gTemplateFSSpec2 = fSavedCK;
        gNodeFSSpec = fSavedNodes;
        setChromaKeyTemplateSubFolderName(fSavedCKSubFolder);
    }

    FSSpec fSavedTemplates {}, fSavedCK {}, fSavedNodes {};
    CStr255_AC fSavedCKSubFolder;

    std::string base;
    // Collects the alerts shown during a test, so that a test can also require that there were
    // none.
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(FileIdentityForms, ConversionsBetweenTheTwoFolderForms)
{
    const SInt32 outerID = DirIDOf(base + "/Outer");
    const SInt32 innerID = DirIDOf(base + "/Outer/Inner");
    const FSSpec innerItem = ItemSpec(base + "/Outer", "Inner");
    // The same folder in its two forms. The item form holds Outer's number and the name Inner; the
    // folder-id form holds Inner's own number and an empty name. Mixing them up points one level
    // too high or too low.
    const FSSpec innerFolderID { innerItem.vRefNum, innerID, {} };

    EXPECT_EQ(GetFolderDirID(innerItem), innerID);
    // A file answers its own number, which no folder has.
    const long fileNumber = GetFolderDirID(ItemSpec(base + "/Outer/Inner", "photo.jpg"));
    EXPECT_NE(fileNumber, kUnsetDirID);
    // A result other than kUnsetDirID is thus no proof of a folder; whoever needs one has to ask
    // IsExistingDirectory as well.
    EXPECT_FALSE(IsExistingDirectory(innerItem.vRefNum, fileNumber));

    FSSpec named = innerFolderID;
    // Returns the parent's number and writes the folder's name into its argument. That leaves
    // Inner's own number beside the name Inner, which is neither of the two forms, so the returned
    // number is still needed to build the item form.
    EXPECT_EQ(GetParIDFromDirID(named), outerID);
    EXPECT_EQ(Name(named.name), "Inner");
    // The unary plus makes a copy of the value, so the macro binds no reference to the field
    // inside the struct.
    EXPECT_EQ(+named.parID, innerID); // only the name is written

    FSSpec inPlace = innerFolderID;
    // Unlike the call above, this one replaces both the number and the name, turning the folder-id
    // form into the complete item form.
    ASSERT_EQ(GetParFSSpecInfoFromFSSpec(inPlace), noErr);
    EXPECT_TRUE(compareFSSpec(inPlace, innerItem));

    FSSpec fromIDs {};
    ASSERT_EQ(GetFolderFSSpec(innerItem.vRefNum, innerID, &fromIDs), noErr);
    EXPECT_TRUE(compareFSSpec(fromIDs, innerItem));

    EXPECT_EQ(Name(getFolderName(CFSSpec_AC(innerFolderID))), "Inner");
}

TEST_F(FileIdentityForms, FailuresGiveTheirSentinels)
{
    const FSSpec missing = ItemSpec(base + "/Outer", "Nowhere");
    vorltest::StderrCapture capture;
    EXPECT_EQ(GetFolderDirID(missing), kUnsetDirID);
    // The code is logged twice, in decimal and as 16 bits in hexadecimal: 65536 - 43 = 65493,
    // which is 0xffd5.
    EXPECT_EQ(CountLines(capture.Text(), "GetFolderDirID failed with error code = [-43] = [0xffd5]"), 1) << capture.Text();

    // Failure looks different from call to call: -1, the error dirNFErr, or an empty name. A check
    // written for one of these functions does not carry over to the next.
    FSSpec gone { missing.vRefNum, 0x3FFFFFF0, {} };
    EXPECT_EQ(GetParIDFromDirID(gone), -1);
    EXPECT_EQ(GetParFSSpecInfoFromFSSpec(gone), dirNFErr);
    FSSpec out {};
    EXPECT_EQ(GetFolderFSSpec(missing.vRefNum, 0x3FFFFFF0, &out), -1);
    // The folder exists here; the null result pointer alone makes the call fail.
    EXPECT_EQ(GetFolderFSSpec(missing.vRefNum, DirIDOf(base + "/Outer"), nullptr), -1);
    EXPECT_TRUE(getFolderName(CFSSpec_AC(gone)).IsEmpty());
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(FileIdentityForms, CompareIsExactAboutNames)
{
    const FSSpec a = ItemSpec(base, "Photo.JPG");
    // No file is created for these rows, so equality has to come from the fields alone. A change
    // of case or one trailing space already makes two specs differ, although the searches by name
    // elsewhere ignore case.
    const struct {
        FSSpec other;
        bool equal;
    } cases[] = {
        { ItemSpec(base, "Photo.JPG"), true },
        { ItemSpec(base, "photo.jpg"), false },
        { ItemSpec(base, "Photo.JPG "), false },
        { FSSpec { a.vRefNum, a.parID + 1, {} }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareFSSpec(a, c.other), c.equal) << Name(c.other.name);
}

TEST_F(FileIdentityForms, ExistenceOfFilesAndFolders)
{
    const FSSpec inner = FolderSpec(base + "/Outer/Inner");
    // The parID is Inner's own number and the name is empty, so this stands for the folder itself.
    // That is why the file test refuses it and the directory test accepts it.
    FSSpec emptyName = EmptyName(inner);
    FSSpec photo = ItemSpec(base + "/Outer/Inner", "photo.jpg");
    FSSpec missing = ItemSpec(base + "/Outer/Inner", "missing.jpg");
    FSSpec innerItem = ItemSpec(base + "/Outer", "Inner");
    FSSpec goneFolder { inner.vRefNum, 0x3FFFFFF0, {} };

    EXPECT_FALSE(IsExistingFile(&emptyName));     // no disk access for ""
    EXPECT_TRUE(IsExistingDirectory(&emptyName)); // the folder-id form
    EXPECT_TRUE(IsExistingFile(&photo));
    EXPECT_FALSE(IsExistingFile(&missing));
    // The directory test takes the item form too: the parent's number with the folder's name.
    EXPECT_TRUE(IsExistingDirectory(&innerItem));
    EXPECT_FALSE(IsExistingDirectory(&goneFolder));
    EXPECT_TRUE(IsExistingDirectoryLow(inner.vRefNum, inner.parID));
    EXPECT_TRUE(IsExistingFileNew(photo));
    EXPECT_FALSE(IsExistingFSSpecLow(&missing));
    EXPECT_EQ(Name(photo.name), "photo.jpg"); // queries leave the FSSpec alone
}

TEST_F(FileIdentityForms, LongNamesAreFoundThroughTheirFullName)
{
    const std::string longName = "Customer 0042 portrait with a very long file name.jpg";
    Touch(base + "/Outer/" + longName);
    FSSpec fileSpec {};
    // The name is 53 characters long, too long for an FSSpec. No file on disk has the short name
    // put in its place, so the existence test below can only succeed by getting from the short
    // name to the long one.
    ASSERT_EQ(PathToFSSpec(base + "/Outer/" + longName, &fileSpec), noErr);
    ASSERT_NE(Name(fileSpec.name), longName); // the FSSpec carries a short name

    EXPECT_TRUE(IsExistingFileNew(fileSpec));
    EXPECT_EQ(GetFullFileName(&fileSpec).ToUtf8(), longName);

    FSSpec fromPath {};
    const std::string path = base + "/Outer/" + longName;
    // The path is passed as plain bytes ending in zero, with no length byte in front, although the
    // parameter type is the one also used for Pascal strings.
    ASSERT_EQ(myMakeFSSpecFromPath(reinterpret_cast<const unsigned char*>(path.c_str()), &fromPath), noErr);
    EXPECT_TRUE(compareFSSpec(fromPath, fileSpec));

    // A missing item leaves the FSSpec as it was.
    FSSpec untouched = fromPath;
    const std::string gone = base + "/Outer/gone.jpg";
    EXPECT_EQ(myMakeFSSpecFromPath(reinterpret_cast<const unsigned char*>(gone.c_str()), &untouched), fnfErr);
    EXPECT_TRUE(compareFSSpec(untouched, fromPath));
}

TEST_F(FileIdentityForms, FullFileNameOfAMissingFileIsTheSpecsNameWithoutALogLine)
{
    const FSSpec missing = ItemSpec(base + "/Outer", "not here.jpg");
    vorltest::StderrCapture capture;
    // The fallback looks just like a success, so the result cannot be used to find out whether the
    // file exists.
    EXPECT_EQ(GetFullFileName(&missing).ToUtf8(), "not here.jpg");
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(FileIdentityForms, PathConversions)
{
    CocoaContext context;
    const std::string photoPath = base + "/Outer/Inner/photo.jpg";
    const FSSpec photo = ItemSpec(base + "/Outer/Inner", "photo.jpg");
    const FSSpec innerFolder = EmptyName(FolderSpec(base + "/Outer/Inner"));

    EXPECT_EQ(FSSpecToNSStringPath(photo).toStdString(), photoPath);
    // The folder-id form gives the path of the folder itself, with no slash at its end.
    EXPECT_EQ(FSSpecToNSStringPath(innerFolder).toStdString(), base + "/Outer/Inner");
    // The way back gives the item form: the number of the containing folder and the file's name.
    EXPECT_TRUE(compareFSSpec(NSStringFilePathToFSSpec(QString::fromStdString(photoPath)), photo));
}

TEST_F(FileIdentityForms, PathConversionFailures)
{
    CocoaContext context;
    const FSSpec missing = ItemSpec(base + "/Outer", "missing.jpg");
    {
        vorltest::StderrCapture capture;
        // The failure value is a null string, not merely an empty one.
        EXPECT_TRUE(FSSpecToNSStringPath(missing).isNull());
        const std::string log = capture.Text();
        EXPECT_EQ(CountLines(log, "FSpMakeFSRef fails in FSSpecToNSStringPath"), 1) << log;
        EXPECT_EQ(CountLines(log, ""), 1) << log;
    }
    // A path to nothing and a null string have to fail in the same way, each with one log line;
    // the capture is made anew for each path so that the lines are not added up.
    for (const QString& path : { QString::fromStdString(base + "/Outer/missing.jpg"), QString() }) {
        vorltest::StderrCapture capture;
        const FSSpec fileSpec = NSStringFilePathToFSSpec(path);
        const FSSpec zero {};
        // Comparing the memory covers the volume, the folder number and the whole name at once:
        // after a failure every byte is zero.
        EXPECT_EQ(std::memcmp(&fileSpec, &zero, sizeof fileSpec), 0);
        EXPECT_EQ(CountLines(capture.Text(), "CFURLGetFSRef fails in NSStringFilePathToFSSpec"), 1);
    }
}

TEST_F(FileIdentityForms, TemplateAndNodeFilesArePointedIntoTheirFolders)
{
    const std::string templates = MakeFolders(base + "/TEMPLATES");
    const std::string nodes = MakeFolders(base + "/NODES");
    const std::string ckTemplates = MakeFolders(base + "/CK/Beach");
    Touch(templates + "/Portrait 8x10");
    Touch(nodes + "/Node 1");
    Touch(ckTemplates + "/Sunset");
    // Each global holds the folder's own number in parID, which is what the look-ups copy into the
    // FSSpec they are given.
    gTemplateFSSpec = FolderSpec(templates);
    gNodeFSSpec = FolderSpec(nodes);
    gTemplateFSSpec2 = FolderSpec(base + "/CK");
    // The folder on disk is called Beach, so the sub-folder has to be found ignoring case.
    setChromaKeyTemplateSubFolderName(CStr255_AC("BEACH"));

    // There is no such file in base. Only the name counts: the call puts the template folder's
    // volume and number into the FSSpec and then looks there, so the caller's own location is
    // lost.
    FSSpec found = ItemSpec(base, "Portrait 8x10");
    EXPECT_TRUE(IsExistingTemplateFile(&found));
    FSSpec notThere = ItemSpec(base, "Missing");
    EXPECT_FALSE(IsExistingTemplateFile(&notThere));
    EXPECT_EQ(+notThere.vRefNum, +gTemplateFSSpec.vRefNum); // moved even when absent
    EXPECT_EQ(+notThere.parID, +gTemplateFSSpec.parID);

    FSSpec node = ItemSpec(base, "Node 1");
    EXPECT_TRUE(IsExistingNodeFile(&node));
    EXPECT_EQ(+node.parID, +gNodeFSSpec.parID);

    // As given when it is there; else in the current chroma-key sub-folder.
    FSSpec asGiven = ItemSpec(templates, "Portrait 8x10");
    EXPECT_TRUE(IsExistingTemplateFile2(&asGiven));
    EXPECT_EQ(+asGiven.parID, DirIDOf(templates));
    // Sunset is not in base, so the second look-up applies: the sub-folder BEACH inside the folder
    // of gTemplateFSSpec2. The FSSpec is then moved to CK/Beach, as the number below shows.
    FSSpec sunset = ItemSpec(base, "Sunset");
    EXPECT_TRUE(IsExistingTemplateFile2(&sunset));
    EXPECT_EQ(+sunset.parID, DirIDOf(ckTemplates));
    FSSpec empty {};
    // An FSSpec of zeros, with no name to look for, is simply reported as not there.
    EXPECT_FALSE(IsExistingTemplateFile2(&empty));
}
