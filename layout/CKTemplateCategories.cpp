#include "layout/CKTemplateCategories.h"

#include "layout/GraphicsLibrary.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"

#include "base/PathComponent.h"
#include "files/TFile.h"

#include <algorithm>
#include <cstring>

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
    for (CStr255_AC name = getFileNameOfNextCKFileInFolder(folder, index); name.Length() > 0;
         name = getFileNameOfNextCKFileInFolder(folder, index)) {
        FSSpec fileSpec = folder;
        const std::size_t length = std::min<std::size_t>(name.Length(), 63);
        fileSpec.name[0] = static_cast<UInt8>(length);
        std::memcpy(fileSpec.name + 1, name.Bytes().data(), length);
        auto* file = new TFile();
        file->Specify(fileSpec);
        list->InsertLast(file);
    }
    return list;
}
