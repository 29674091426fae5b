/*
 * Lists the templates of a chroma-key category as file objects and finds the key file that lies
 * beside a template. Listing turns the category name into a folder, walks that folder by index and
 * gives the caller a list that owns its file objects. Both lookups first refuse a name that is not
 * a single path component.
 */
#include "layout/CKTemplateCategories.h"

#include "layout/GraphicsLibrary.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"

#include "base/PathComponent.h"
#include "files/TFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

TemplatePascalStr<32> myCKCategory;

namespace {
constexpr std::string_view kKeyFileSuffix = ".ck";
} // namespace

bool FindCKKeyFile(const FSSpec& templateFile, FSSpec& keyFile)
{
    const std::string_view name(reinterpret_cast<const char*>(templateFile.name + 1), templateFile.name[0]);
    // An FSSpec name holds at most 63 characters after its length byte, so with ".ck" added the
    // template's name may have 60.
    if (!IsOnePathComponent(name) || name.size() + kKeyFileSuffix.size() > 63)
        return false;
    keyFile = templateFile;
    std::memcpy(keyFile.name + 1 + name.size(), kKeyFileSuffix.data(), kKeyFileSuffix.size());
    keyFile.name[0] = static_cast<UInt8>(name.size() + kKeyFileSuffix.size());
    return IsExistingFileIgnoringCase(&keyFile);
}

CKTemplateList::~CKTemplateList()
{
    for (long index = 1; index <= GetSize(); ++index)
        delete static_cast<TFile*>(At(index));
}

TFile* CKTemplateList::FileAt(long index) const
{
    return static_cast<TFile*>(At(index));
}

std::unique_ptr<CKTemplateList> getCKTemplatesForCategory(CStr255_AC category)
{
    auto list = std::make_unique<CKTemplateList>();
    if (!IsOnePathComponent(category.Bytes()))
        return list;
    const long dirID = findFolder(gTemplateFSSpec2, category);
    if (dirID == -1)
        return list;
    const FSSpec folder { gTemplateFSSpec2.vRefNum, static_cast<SInt32>(dirID), {} };
    short index = 1;
    // An empty name ends the walk.
    for (CStr255_AC name = getFileNameOfNextCKFileInFolder(folder, index); name.Length() > 0;
         name = getFileNameOfNextCKFileInFolder(folder, index)) {
        FSSpec fileSpec = folder;
        // The copy is cut to what the FSSpec name can hold.
        const std::size_t length = std::min<std::size_t>(name.Length(), 63);
        fileSpec.name[0] = static_cast<UInt8>(length);
        std::memcpy(fileSpec.name + 1, name.Bytes().data(), length);
        auto* file = new TFile();
        file->Specify(fileSpec);
        list->InsertLast(file);
    }
    return list;
}
