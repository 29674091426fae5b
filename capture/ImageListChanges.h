#pragma once
// A tethered handler's changes to the sitting's image list: told with the
// list itself, or with the image last added (null while the list is empty).

#include "sittings/TImageFileList.h"

inline void BroadcastImageListChange(TImageFileList* list, long change, bool withLastImage)
{
    if (!list)
        return;
    void* object = list;
    if (withLastImage)
        object = list->GetSize() > 0 ? list->At(list->GetSize()) : nullptr;
    list->Changed(change, object);
}
