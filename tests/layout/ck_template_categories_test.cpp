// The listing of a chroma-key template category: the visible 'tmp2' files
// of the category's folder, named in upper case.

#include "layout/CKTemplateCategories.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"

#include "files/FinderInfo.h"
#include "files/TFile.h"

#include "foundation/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The array reference accepts only four characters plus the terminator, so a type code of another
// length does not compile.
void SetType(const std::string& folder, const std::string& name, const char (&type)[5])
{
    const FSSpec file = filetest::ItemSpec(folder, name);
    FInfo info {};
    // The present Finder info is read first, so that only the type changes when the whole record
    // is written back.
    FSpGetFInfo(&file, &info);
    info.fdType = MakeOSType(type);
    ASSERT_EQ(FSpSetFInfo(&file, &info), noErr) << name;
}

std::vector<std::string> Names(const CKTemplateList& list)
{
    std::vector<std::string> names;
    // FileAt counts from 1, so the loop includes GetSize() itself.
    for (long index = 1; index <= list.GetSize(); ++index)
        names.push_back(filetest::Name(list.FileAt(index)->GetFileSpec().name));
    return names;
}

class CKTemplateCategoriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The templates folder is a global shared with other tests, so its old value is kept for
        // TearDown.
        fSaved = gTemplateFSSpec2;
        root = filetest::Scratch("ck categories");
        // Files left by an earlier run would otherwise turn up in the listings.
        fs::remove_all(root);
        ck = filetest::MakeFolders(root + "/CHROMAKEY TEMPLATES");
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
    }
    void TearDown() override { gTemplateFSSpec2 = fSaved; }

    std::string root, ck;

private:
    FSSpec fSaved {};
};

TEST_F(CKTemplateCategoriesTest, ACategoryListsItsVisibleChromaKeyTemplates)
{
    const std::string wedding = filetest::MakeFolders(ck + "/Wedding");
    for (const char* name : { "Alpha", "Layout", "Hidden" })
        filetest::Touch(wedding + "/" + name);
    SetType(wedding, "Alpha", "tmp2");
    SetType(wedding, "Layout", "tmpl");
    SetType(wedding, "Hidden", "tmp2");
    FSSpec hidden = filetest::ItemSpec(wedding, "Hidden");
    // Passing false hides the file. It has the right type, so only its visibility can keep it out,
    // while Layout is visible and fails on its type alone.
    ASSERT_EQ(myFSShowHideFile(&hidden, false), noErr);
    filetest::MakeFolders(wedding + "/Sub");

    // All three spellings must reach the one folder "Wedding", so the lookup may not depend on
    // case.
    for (const char* category : { "Wedding", "WEDDING", "wedding" }) {
        SCOPED_TRACE(category);
        const std::unique_ptr<CKTemplateList> list = getCKTemplatesForCategory(CStr255_AC(category));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Names(*list), std::vector<std::string> { "ALPHA" });
        const FSSpec listed = list->FileAt(1)->GetFileSpec();
        // The unary plus hands the macro a temporary value instead of binding its reference
        // parameter to the struct's field.
        EXPECT_EQ(+listed.parID, filetest::DirIDOf(wedding));
        EXPECT_EQ(+listed.vRefNum, +gTemplateFSSpec2.vRefNum);
        EXPECT_EQ(list->FileAt(2), nullptr);
    }
}

TEST_F(CKTemplateCategoriesTest, NoFolderNoTemplatesAndNoOtherPathListNothing)
{
    filetest::MakeFolders(ck + "/Empty");
    filetest::Touch(ck + "/Loose");
    SetType(ck, "Loose", "tmp2");
    const std::string inner = filetest::MakeFolders(ck + "/Outer/Inner");
    filetest::Touch(inner + "/Deep");
    SetType(inner, "Deep", "tmp2");
    // A template lying in the templates folder itself, reached through "..".
    const std::string beside = filetest::MakeFolders(root + "/Beside");
    filetest::Touch(beside + "/Stray");
    SetType(beside, "Stray", "tmp2");
    // "Loose" is a file, not a folder. ".", "Outer/Inner" and "../Beside" would each lead to a
    // folder that does hold a 'tmp2' file, so an empty list shows that the name was not followed
    // as a path. The list object itself is still returned, never null.
    for (const char* category : { "Empty", "Missing", "", "Loose", "..", ".", "Outer/Inner", "../Beside" }) {
        SCOPED_TRACE(category);
        const std::unique_ptr<CKTemplateList> list = getCKTemplatesForCategory(CStr255_AC(category));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetSize(), 0);
    }
}

} // namespace
