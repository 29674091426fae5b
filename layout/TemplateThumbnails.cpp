#include "layout/TemplateThumbnails.h"

#include "foundation/AppFolders.h"
#include "foundation/ResourceHelpers.h"

#include "base/CStr255_AC.h"
#include "base/PathComponent.h"
#include "files/Resources.h"
#include "system/Log.h"

PicHandle getThumbnailFromTemplateFile(FSSpec fileSpec)
{
    const std::string name = CStr255_AC(fileSpec.name).ToUtf8();
    if (!IsOnePathComponent(name))
        return nullptr;
    FSSpec file = fileSpec;
    file.vRefNum = gTemplateFSSpec.vRefNum;
    file.parID = gTemplateFSSpec.parID;

    const SInt16 previous = CurResFile();
    const SInt16 refNum = FSpOpenResFile(&file, fsRdPerm);
    if (refNum == -1)
        return nullptr;
    UseResFile(refNum);
    Handle thumbnail = nullptr;
    thumbnail = ReadHandle(thumbnail, MakeOSType("PICT"), kTemplateThumbnailID);
    CloseResFile(refNum);
    UseResFile(previous);
    return reinterpret_cast<PicHandle>(thumbnail);
}
