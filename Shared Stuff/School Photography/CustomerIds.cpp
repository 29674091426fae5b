#include "Shared Stuff/School Photography/CustomerIds.h"

#include "foundation/DateUtilities.h"

#include "base/TextUtils.h"
#include "sittings/FolderItems.h"

#include <cstring>

CStr255_AC getCustomerNameFromFileName(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    const std::size_t underscore = bytes.find('_');
    if (underscore != std::string_view::npos && underscore + 1 < bytes.size())
        return CStr255_AC::FromBytes(bytes.substr(0, underscore));
    // The last "." that is not the last character.
    if (bytes.size() > 1) {
        const std::size_t dot = bytes.rfind('.', bytes.size() - 2);
        if (dot != std::string_view::npos)
            return CStr255_AC::FromBytes(bytes.substr(0, dot));
    }
    return name;
}

bool isStudentOrderFileName(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    return bytes.ends_with(".i") || bytes.ends_with(".info");
}

CStr255_AC getNextCustomerFromInfoFileNew(const CStr255_AC& current, const FSSpec& folder)
{
    long count = 0;
    if (getFolderItemCount(folder.vRefNum, folder.parID, count) != noErr)
        return {};
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(folder.vRefNum, folder.parID, index, item, true) != noErr)
            continue;
        if (item.isFolder || item.isInvisible || !CStr255_AC(item.name).Bytes().ends_with("info"))
            continue;
        FSSpec fileSpec { folder.vRefNum, folder.parID, {} };
        std::memcpy(fileSpec.name, item.name, item.name[0] + 1u);
        const CStr255_AC longName = GetFullFileName(&fileSpec);
        if (longName.Length() < 5)
            continue;
        const CStr255_AC id = CStr255_AC::FromBytes(longName.Bytes().substr(0, longName.Length() - 5));
        if (CompareText(id.Bytes().data(), current.Bytes().data(), id.Length(), current.Length()) > 0)
            return id;
    }
    return {};
}

CStr255_AC getNextCustomerFromInfoFile(const CStr255_AC& current, const FSSpec& folder)
{
    return getNextCustomerFromInfoFileNew(current, folder);
}

CStr255_AC getBaseNameBeforeUnderscore(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    return CStr255_AC::FromBytes(bytes.substr(0, bytes.find('_')));
}

bool doesStudentOrderFileExistNew(FSSpec& fileSpec)
{
    const CStr255_AC image(fileSpec.name);
    bool exists = false;
    for (const char* ending : { ".info", ".i" }) {
        const CStr255_AC candidate = image + ending;
        if (candidate.Length() > 63)
            continue;
        std::memcpy(fileSpec.name, candidate.Data(), candidate.Length() + 1u);
        FSSpec probe {};
        if (FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, fileSpec.name, &probe) == noErr) {
            exists = true;
            break;
        }
    }
    return exists;
}
