/*
 * Takes a sitting through its last steps when the operator goes back to the main window.
 * CheckIfDeleteAllImages drives them in a fixed order: remove an empty folder, run the backups,
 * then offer deletion, which a failed backup prevents. EraseImages runs once the delete window has
 * answered 'dele' and, unless the preferences waive them, both confirmations have been passed.
 * CheckIfNeedToPrint stands apart and turns a pending print request into a menu command.
 */
#include "sittings/EndOfSitting.h"

#include "foundation/FileDeletion.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "prefs/PanelControls.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TStartSittingHandler.h"
#include "sittings/TVORLFileHandler.h"
#include "sittings/SittingWindows.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr short kDeleteWindowID = 1023;
constexpr short kFirstConfirmationID = 1036;
constexpr short kSecondConfirmationID = 1037;
constexpr OSType kMain = MakeOSType("main");
constexpr OSType kDelete = MakeOSType("dele");
constexpr OSType kStop = MakeOSType("stop");
constexpr long cPrintCapturedImage = 178;
constexpr short kPathWidth = 680;

OSType PoseConfirmation(short resourceID, const CStr255_AC& volume, const CStr255_AC& folder, long count)
{
    TWindow* window = MakeSittingWindow(resourceID, "end of sitting");
    if (!window)
        return kMain; // nothing is deleted without the confirmation
    SetPanelText(window, MakeOSType("volu"), volume);
    SetPanelText(window, MakeOSType("fold"), folder);
    char total[24];
    std::snprintf(total, sizeof total, "%ld", count);
    SetPanelText(window, MakeOSType("totf"), CStr255_AC(total));
    SysBeep(1);
    const OSType answer = window->PoseModally();
    window->Close();
    return answer;
}

// The station's own (POSIX) path of the sitting's first image, as the
// operator is shown it; empty without one.
std::string FirstImagePath(TVORLFileHandler& handler)
{
    TImageFileList* list = handler.GetFileList();
    // Images are numbered from 1, and an empty list is not asked for its first.
    TImageFileObject* first = list && list->GetSize() > 0 ? list->GetImage(1) : nullptr;
    std::string path;
    if (!first || !first->GetFile() || FSSpecToPath(first->GetFile()->GetFileSpec(), path) != noErr)
        return {};
    return path;
}

} // namespace

bool CheckIfDeleteAllImages(TVORLFileHandler& handler)
{
    // While either window is open the return is allowed at once, with no clean-up, backup or offer
    // to delete.
    if (FindWindowWithIdentifier(MakeOSType("prfW")) || FindWindowWithIdentifier(MakeOSType("plWd")))
        return true;
    // Done ahead of the file count test, so a sitting without images can still lose its empty
    // folder.
    if (handler.IsStartSitting() && getMyStartSittingPrefs()->deleteSittingFolderIfEmpty)
        DeleteFolderIfEmpty(handler.GetStartSittingFSSpec());
    // Stays true without a start-sitting handler, so such a sitting goes on to the offer to
    // delete.
    bool backedUp = true;
    if (TStartSittingHandler* startSitting = handler.GetStartSittingHandler())
        backedUp = startSitting->ProcessFunction2();
    if (handler.GetNumberOfFiles() <= 0)
        return true;
    if (!backedUp) {
        // A backup that did not complete keeps every image where it is.
        DisplayNormalMessage("A backup of this sitting did not complete, so its images were kept and not offered "
                             "for deletion.");
        return true;
    }

    TWindow* window = OpenDeleteWindow(handler);
    if (!window)
        return true;
    SysBeep(1);
    const OSType answer = window->PoseModally();
    window->Close();
    if (answer == kStop)
        return false;
    // An answer other than 'stop' and 'dele' keeps the images and lets the return go on.
    if (answer != kDelete)
        return true;
    if (!getMyPreviewPrefs()->deleteWithoutWarning && DoubleCheckBeforeDeletingPreviewFolder(handler) == kMain)
        return false;
    // The result is not passed on: EraseImages itself reports the files that stay behind, and the
    // return goes on.
    EraseImages(handler);
    return true;
}

TWindow* OpenDeleteWindow(TVORLFileHandler& handler)
{
    TWindow* window = MakeSittingWindow(kDeleteWindowID, "end of sitting");
    if (!window)
        return nullptr;
    const CStr255_AC path = CStr255_AC::FromUtf8(FirstImagePath(handler));
    // TruncString shortens the string in place, so it gets a copy. A path of 40 characters copies
    // 41 bytes, the length byte included; the longest, 255, just fills the 256 bytes.
    Str255 shown {};
    std::memcpy(shown, path.Data(), std::size_t(path.Length()) + 1);
    TruncString(kPathWidth, shown, truncEnd);
    SetPanelText(window, MakeOSType("fldr"), CStr255_AC(shown));
    return window;
}

OSType DoubleCheckBeforeDeletingPreviewFolder(TVORLFileHandler& handler)
{
    CStr255_AC folderText;
    TemplatePascalStr<64> volumeName;
    if (handler.IsStartSitting())
        handler.GetStartSittingFolderInfo(folderText, volumeName);
    else
        handler.GetFolderInfo(folderText, volumeName);
    // "“" and "”" are MacRoman 0xD2 and 0xD3.
    const CStr255_AC volume = CStr255_AC("\xD2") + CStr255_AC(volumeName) + CStr255_AC("\xD3");
    // The folder as the station names it: the folder of the images.
    const std::string imagePath = FirstImagePath(handler);
    // "/Photos/Sitting 7/0001.jpg" is cut at its last slash to "/Photos/Sitting 7". With no path,
    // or a file directly under "/", the handler's own folder text stays.
    const std::size_t slash = imagePath.rfind('/');
    if (slash != std::string::npos && slash > 0)
        folderText = CStr255_AC::FromUtf8(imagePath.substr(0, slash));
    const CStr255_AC folder = CStr255_AC("\xD2") + folderText + CStr255_AC("\xD3");
    const long count = handler.GetNumberOfFiles();
    // kMain from the first window ends the matter; any other answer leads to the second window,
    // whose answer decides.
    if (PoseConfirmation(kFirstConfirmationID, volume, folder, count) == kMain)
        return kMain;
    return PoseConfirmation(kSecondConfirmationID, volume, folder, count);
}

bool EraseImages(TVORLFileHandler& handler)
{
    TImageFileList* list = handler.GetFileList();
    if (!list)
        return true;
    std::string failed;
    long failures = 0;
    for (long i = 1; i <= list->GetSize(); ++i) {
        TImageFileObject* image = list->GetImage(i);
        if (!image || !image->GetFile())
            continue;
        TFile* file = image->GetFile();
        const FSSpec fileSpec = file->GetFileSpec();
        // A locked file would refuse deletion, so the lock is cleared first.
        FSpRstFLock(&fileSpec);
        const OSErr err = file->DeleteCFile();
        // A file that is already gone (fnfErr) counts as deleted.
        if (err != noErr && err != fnfErr) {
            NSLog("EraseImages: %s not deleted (error %d)", CStr255_AC(fileSpec.name).ToUtf8().c_str(), int(err));
            // Each failure is counted and logged, but just the first 10 are named: 12 failures
            // give ten names and ", …".
            if (++failures <= 10)
                failed += (failed.empty() ? "" : ", ") + CStr255_AC(fileSpec.name).ToUtf8();
        }
    }
    if (failures == 0)
        return true;
    char text[400];
    std::snprintf(text, sizeof text, "%ld image file%s could not be deleted: %s%s", failures,
                  failures == 1 ? "" : "s", failed.c_str(), failures > 10 ? ", …" : "");
    DisplayNormalMessage(CStr255_AC::FromUtf8(text).Data());
    return false;
}

void CheckIfNeedToPrint(TVORLFileHandler& handler, TWindow* activeWindow)
{
    if (!handler.GetNeedToPrint())
        return;
    TWindow* preview = FindWindowWithIdentifier(MakeOSType("prev"));
    // The request stays pending until the preview is the active window. The flag is cleared only
    // after posting, so a call that comes too early loses nothing and a later one does not post
    // again.
    if (!preview || preview != activeWindow || !gApplication)
        return;
    gApplication->PostCommand(new TPostViewMenuCommand(preview, cPrintCapturedImage, 60));
    handler.SetNeedToPrint(false);
}
