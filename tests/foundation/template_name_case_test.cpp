// Templates are found by name as the operator typed it: the exact name
// first, then the name ignoring case; the name found goes into the FSSpec.

#include "foundation/FileIdentity.h"

#include "foundation/AppFolders.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace filetest;

// The template folders and the sub-folder name are global, so they are saved before each test and
// put back after it; otherwise later tests would search in folders of this one.
class TemplateNameCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSavedTemplates = gTemplateFSSpec;
        fSavedCK = gTemplateFSSpec2;
        fSavedSub = getChromaKeyTemplateSubFolderName();
        base = Scratch("template name case");
        // Clears what an earlier run left, since a stray "A" beside "a" would change which name is
        // found.
        std::filesystem::remove_all(base);
        MakeFolders(base);
    }
    void TearDown() override
    {
        gTemplateFSSpec = fSavedTemplates;
        gTemplateFSSpec2 = fSavedCK;
        setChromaKeyTemplateSubFolderName(fSavedSub);
    }

    std::string base;

private:
    FSSpec fSavedTemplates {};
    FSSpec fSavedCK {};
    CStr255_AC fSavedSub;
};

TEST_F(TemplateNameCase, TheExactNameFirstThenTheNameIgnoringCase)
{
    const std::string folder = MakeFolders(base + "/Wedding");
    Touch(folder + "/a");
    const struct {
        const char* wanted;
        bool found;
        const char* name;
    } cases[] = { { "a", true, "a" }, { "A", true, "a" }, { "b", false, "b" }, { "", false, "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        // Made anew for each case, because the search writes the name it found into the spec. When
        // nothing is found the name stays as typed.
        FSSpec fileSpec = ItemSpec(folder, c.wanted);
        EXPECT_EQ(IsExistingFileIgnoringCase(&fileSpec), c.found);
        EXPECT_EQ(Name(fileSpec.name), c.name);
    }
    Touch(folder + "/A");
    // With both "a" and "A" in the folder, the exact spelling must win. This needs a file system
    // that tells the two apart.
    FSSpec exact = ItemSpec(folder, "A");
    EXPECT_TRUE(IsExistingFileIgnoringCase(&exact));
    EXPECT_EQ(Name(exact.name), "A");
    // A folder of that name is no template.
    MakeFolders(folder + "/Sub");
    FSSpec sub = ItemSpec(folder, "SUB");
    EXPECT_FALSE(IsExistingFileIgnoringCase(&sub));
}

TEST_F(TemplateNameCase, TheTemplateFinderLooksIgnoringCase)
{
    const std::string templates = MakeFolders(base + "/TEMPLATES");
    Touch(templates + "/Portrait 8x10");
    gTemplateFSSpec = FolderSpec(templates);
    // Names the folder above the templates, where no such file lies, so only the search in
    // gTemplateFSSpec can find it.
    FSSpec portrait = ItemSpec(base, "PORTRAIT 8X10");
    EXPECT_TRUE(IsExistingTemplateFile(&portrait));
    EXPECT_EQ(Name(portrait.name), "Portrait 8x10");

    // "WEDDING/A" finds "Wedding/a", in the place given and in the current
    // chroma-key sub-folder.
    const std::string wedding = MakeFolders(base + "/CK/Wedding");
    Touch(wedding + "/a");
    gTemplateFSSpec2 = FolderSpec(base + "/CK");
    FSSpec given = ItemSpec(wedding, "A");
    EXPECT_TRUE(IsExistingTemplateFile2(&given));
    EXPECT_EQ(Name(given.name), "a");
    setChromaKeyTemplateSubFolderName(CStr255_AC("WEDDING"));
    // There is no "A" in this folder either. The finder goes to the sub-folder, itself matched
    // ignoring case, and the parent in the spec changes along with the name.
    FSSpec bare = ItemSpec(base, "A");
    EXPECT_TRUE(IsExistingTemplateFile2(&bare));
    EXPECT_EQ(Name(bare.name), "a");
    EXPECT_EQ(+bare.parID, DirIDOf(wedding));
}

} // namespace
