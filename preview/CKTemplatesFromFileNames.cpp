#include "preview/CKTemplatesFromFileNames.h"

#include "layout/CKTemplateCategories.h"
#include "prefs/Advanced2Prefs.h"

#include "foundation/FileIdentity.h"

#include "base/PathComponent.h"
#include "files/TFile.h"

#include <string_view>

void getCategoryAndTemplateNameFromFileName(CStr255_AC fileName, CStr255_AC& category, CStr255_AC& templateName)
{
    const std::string_view name = fileName.Bytes();
    const std::size_t first = name.find('_');
    if (first == std::string_view::npos) {
        category = CStr255_AC();
        templateName = CStr255_AC();
        return;
    }
    const std::size_t second = name.find('_', first + 1);
    const std::string_view between =
        second == std::string_view::npos ? name.substr(first + 1) : name.substr(first + 1, second - first - 1);
    category = CStr255_AC::FromBytes(name.substr(0, first));
    templateName = CStr255_AC::FromBytes(between);
}

CStr255_AC getCKCategoryFromFileName(const CStr255_AC& fileName)
{
    CStr255_AC before, category;
    getCategoryAndTemplateNameFromFileName(fileName, before, category);
    return category;
}

bool getCKTemplateBasedOnFilename(CStr255_AC fileName, FSSpec* templateSpec)
{
    if (!templateSpec || getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion)
        return false;
    // The name comes from a camera or a card: a category that is not one
    // path component names no folder.
    const CStr255_AC category = getCKCategoryFromFileName(fileName);
    if (category.Length() == 0 || !IsOnePathComponent(category.Bytes()))
        return false;
    const std::unique_ptr<CKTemplateList> templates = getCKTemplatesForCategory(category);
    TFile* first = templates->FileAt(1);
    if (!first)
        return false;
    FSSpec found = first->GetFileSpec();
    // The listing names the template in upper case: the file itself is
    // found by its exact name first, then ignoring case.
    if (!IsExistingFileIgnoringCase(&found))
        return false;
    *templateSpec = found;
    return true;
}
