#pragma once
// The print request that prints one picture keyed into its own chroma-key
// template (TGeneralPrintHandler::SetKeyedPictureToPrint): the job writer,
// the page's first image and the processor's package job take that picture
// and that template instead of what the preview window shows. The picture
// is kept by its file; its place is looked up when it is used.
// Main thread only.

#include "print/TGeneralPrintHandler.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "sittings/ImageIdentity.h"

// True while such a request runs.
inline bool RequestPrintsKeyedPicture()
{
    return gCurrentPrintHandler && NamesAnImage(gCurrentPrintHandler->GetKeyedPictureToPrint())
        && gCurrentPrintHandler->GetCKTemplateToPrint().name[0] != 0;
}

// The place of the request's picture in the sitting now: 0 when the request
// prints no such picture or the picture has left the sitting.
inline short RequestedKeyedPictureNumber()
{
    return RequestPrintsKeyedPicture() ? short(ImageNumberOf(gCurrentPrintHandler->GetKeyedPictureToPrint()))
                                       : short(0);
}

// What the operator is told of a picture that has left the sitting: its
// file name, then `consequence` (" Its order was not printed.").
inline CStr255_AC PictureGoneText(const FSSpec& picture, const char* consequence)
{
    return CStr255_AC(picture.name) + CStr255_AC(" is no longer in the sitting.") + CStr255_AC(consequence);
}
