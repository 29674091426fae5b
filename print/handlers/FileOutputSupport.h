#pragma once
// What the file outputs (print to file, CD, flash) ask of a print: how many
// copies it wants, and the images of the current sitting.

#include "print/PrintImageInfo.h"

#include "foundation/CurrentInputHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

namespace fileoutput {

// The print's quantity, at least one.
inline short printQuantity()
{
    short quantity = 0;
    getPrintImageInfoDoPrintQuantity(&quantity);
    return quantity > 0 ? quantity : 1;
}

// Image `number` (1-based) of the current sitting; null past either end.
inline TImageFileObject* sittingImage(short number)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list || number < 1 || number > list->GetSize())
        return nullptr;
    return list->GetImage(number);
}

inline short sittingImageCount()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    return list ? short(list->GetSize()) : 0;
}

} // namespace fileoutput
