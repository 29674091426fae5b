// The special (yearbook) and group-photo roles of an image. A group photo
// asked for in window 1184 gets its full-size picture written beside the
// image as "Group Photo n <ticks>.JPG ", which order printing shows; the
// new file is written first and only then are the earlier files of that
// number deleted, so a failed write never leaves the sitting without one.

#include "sittings/TImageFileObject.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "prefs/PanelControls.h"
#include "sittings/FolderItems.h"
#include "sittings/GroupPhotoFolders.h"
#include "sittings/SittingWindows.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "base/Ticks.h"
#include "base/TextUtils.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr short kGroupPhotoWindow = 1184;
constexpr short kGroupPhotoProgressWindow = 9003;
constexpr short kSaveAsJPEG = 3;
constexpr short kGroupPhotoDPI = 300;
constexpr long kHighestGroupPhoto = 10;

TImageFileList* currentList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

void broadcastChanged(TImageFileList* list, TImageFileObject* image)
{
    if (list && list->IndexOfImage(image) > 0)
        list->Changed(kImageMarkOrTagChanged, image);
}

// Window 1184: the group number typed; 0 when cancelled.
long askGroupNumber()
{
    TWindow* window = MakeSittingWindow(kGroupPhotoWindow, "MarkAsStaticImage");
    if (!window)
        return 0;
    const IDType answer = window->PoseModally();
    const long number = GetPanelValue(window, MakeOSType("stat"), 0);
    window->Close();
    if (answer == MakeOSType("canc"))
        return 0;
    return number;
}

// A file written for group photo `number`: "Group Photo n", a blank, digits
// and ".JPG " (no digit directly after n).
bool isGroupPhotoFileOf(std::string_view name, long number)
{
    const std::string prefix = "Group Photo " + std::to_string(number) + " ";
    constexpr std::string_view kEnding = ".JPG ";
    if (!name.starts_with(prefix) || !name.ends_with(kEnding))
        return false;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kEnding.size());
    if (digits.empty())
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

CStr255_AC pascalOf(const std::string& text)
{
    return CStr255_AC(text.c_str());
}

// Writes `picture` into the image's folder as group photo `number`, then
// deletes that number's earlier files (never `own`, the image's file).
void writeGroupPhotoFile(GWorldPtr picture, long number, const FSSpec& own)
{
    const std::string finalName = "Group Photo " + std::to_string(number) + " " + std::to_string(TickCount()) + ".JPG ";
    const std::string tempName = "." + finalName + "part";
    FSSpec temp {};
    FSMakeFSSpec(own.vRefNum, own.parID, pascalOf(tempName).Data(), &temp);
    if (const OSErr err = writeGWorldToImageFile(picture, &temp, kSaveAsJPEG, kGroupPhotoDPI); err != noErr) {
        NSLog("the group photo file \"%s\" was not written (%d)", finalName.c_str(), int(err));
        FSpDelete(&temp);
        return;
    }
    long count = 0;
    getFolderItemCount(own.vRefNum, own.parID, count);
    for (long i = count; i >= 1; --i) {
        FolderItem item;
        if (getFolderItem(own.vRefNum, own.parID, i, item, false) != noErr || item.isFolder || item.isInvisible)
            continue;
        const std::string_view name(reinterpret_cast<const char*>(item.name + 1), item.name[0]);
        if (!isGroupPhotoFileOf(name, number))
            continue;
        if (item.name[0] == own.name[0] && std::memcmp(item.name + 1, own.name + 1, own.name[0]) == 0)
            continue;
        FSSpec old {};
        if (FSMakeFSSpec(own.vRefNum, own.parID, item.name, &old) == noErr)
            if (const OSErr err = FSpDelete(&old); err != noErr)
                NSLog("an earlier group photo file was not deleted (%d)", int(err));
    }
    if (const OSErr err = FSpRename(&temp, pascalOf(finalName).Data()); err != noErr)
        NSLog("the group photo file \"%s\" was not written (%d)", finalName.c_str(), int(err));
}

} // namespace

void TImageFileObject::MarkAsStaticImage(short requested)
{
    if (fStatic) {
        fStatic = false;
        fStaticNumber = 0;
        return;
    }
    const bool asked = requested == 0;
    long number = requested;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (asked) {
        number = askGroupNumber();
        if (number < 1 || number > kHighestGroupPhoto)
            return;
        // The number passes from the image that held it.
        for (long i = 1; list && i <= list->GetSize(); ++i) {
            TImageFileObject* other = list->GetImage(i);
            if (other == this || !other->fStatic || other->fStaticNumber != number)
                continue;
            other->fStatic = false;
            other->fStaticNumber = 0;
            list->Changed(kImageMarkOrTagChanged, other);
            CStr255_AC upper = other->GetSpecName();
            UpperString(upper, false);
            if (upper.Bytes().starts_with("GROUP PHOTO"))
                handler->RemoveImageFromList(static_cast<short>(i));
            break;
        }
    }
    fStaticNumber = number;
    fStatic = true;
    if (!asked || !list || !fFile)
        return; // a number given by the caller (a group-photo file entering the list) only takes the role
    const long index = list->IndexOfImage(this);
    if (index < 1)
        return; // not in the list: the handler cannot read it
    makeGroupPhotoFolders();

    const CStr255_AC groupName = CStr255_AC::FromUtf8("Group Photo " + std::to_string(number));
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(-1, kGroupPhotoProgressWindow, CStr255_AC("Reading and Saving Group Photo File"), 0);
    progress->SetText1(groupName);
    progress->Continue(1);

    handler->SetCurrentFile(static_cast<short>(index));
    handler->SetRotationFloat(fRotation);
    if (GWorldPtr picture = handler->GetFullSizeImage()) {
        writeGroupPhotoFile(picture, number, fFile->GetFileSpec());
        myDisposeGWorld(picture, false);
    } else {
        NSLog("the full-size picture of group photo %ld could not be read: no group photo file written", number);
    }
    progress->Stop();
}

void TImageFileObject::MarkAsSpecialImage(bool record)
{
    TImageFileList* list = currentList();
    FSSpec fileSpec {};
    if (fFile)
        fFile->GetFileSpec(fileSpec);
    if (fSpecial) {
        fSpecial = false;
        if (fFile)
            setYearbookPhotoFileName(fileSpec, CStr255_AC());
    } else {
        if (record && fFile) {
            const CStr255_AC ownName = GetSpecName();
            const CStr255_AC recorded = getYearbookPhotoFileName(fileSpec);
            if (recorded.Bytes() != ownName.Bytes()) {
                for (long i = 1; list && i <= list->GetSize(); ++i) {
                    TImageFileObject* other = list->GetImage(i);
                    if (other != this && other->fSpecial) {
                        other->fSpecial = false;
                        list->Changed(kImageMarkOrTagChanged, other);
                        break;
                    }
                }
            }
            setYearbookPhotoFileName(fileSpec, ownName);
        }
        fSpecial = true;
    }
    broadcastChanged(list, this);
}
