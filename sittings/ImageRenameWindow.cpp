// Renaming an image in window 1007, and the Kodak file tests it uses.

#include "sittings/ImageRenaming.h"
#include "sittings/KodakImageFiles.h"
#include "sittings/SittingWindows.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "prefs/PanelControls.h"

#include "base/TextUtils.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

// Runs window 1007 as a modal loop in which the operator types a new name for an image, and tests
// file names by their endings. A typed name first gets a missing ending, is then checked by
// IsUsableItemName and goes to MoveToName, which renames on disk. A failure shows a message and
// poses the window again; success, or an answer other than "ok  ", ends the loop. The window's
// frame is kept in gRenameWindowFrame for the next opening.
CLongRect_AC gRenameWindowFrame;

namespace {

constexpr short kRenameWindow = 1007;

bool endsWithUpper(const CStr255_AC& name, std::string_view ending)
{
    // Only this copy is uppercased, so the ending must be passed in capitals: "a.dcr" matches
    // ".DCR".
    CStr255_AC upper = name;
    UpperString(upper, true);
    return upper.Bytes().ends_with(ending);
}

} // namespace

bool isKodakProImageFile(const FSSpec& file)
{
    CStr255_AC name(file.name);
    return name.Length() > 3 && endsWithUpper(name, ".DCR");
}

bool IsValidKodakFile(const FSSpec&)
{
    return false;
}

void TImageFileObject::RenameFile()
{
    if (!fFile)
        return;
    TWindow* window = MakeSittingWindow(kRenameWindow, "RenameFile");
    if (!window)
        return;
    // An empty or inverted frame is ignored, so the window keeps its own position until a real
    // frame has been stored.
    if (gRenameWindowFrame.right > gRenameWindowFrame.left && gRenameWindowFrame.bottom > gRenameWindowFrame.top)
        window->SetFrame(gRenameWindowFrame, false);
    const CStr255_AC current = GetFileName();
    SetPanelText(window, MakeOSType("curn"), current);
    SetPanelText(window, MakeOSType("name"), current);

    const FSSpec fileSpec = fFile->GetFileSpec();
    bool renamed = false;
    while (!renamed) {
        if (window->PoseModally() != MakeOSType("ok  "))
            break;
        CStr255_AC newName;
        GetPanelText(window, MakeOSType("name"), newName);
        if (IsValidKodakFile(fileSpec) && !endsWithUpper(newName, ".TIF"))
            newName += ".TIF";
        // The file's present name decides, not the typed one: renaming "a.dcr" to "b" gives
        // "b.DCR", while a typed "b.dcr" stays as it is.
        if (isKodakProImageFile(fileSpec) && !endsWithUpper(newName, ".DCR"))
            newName += ".DCR";
        const OSErr err = IsUsableItemName(newName) ? MoveToName(newName) : OSErr(bdNamErr);
        if (err == noErr)
            renamed = true;
        else if (err == dupFNErr)
            DisplayNormalMessage(CStr255_AC::FromUtf8("Duplicate File Name…"));
        else
            DisplayNormalMessage(CStr255_AC::FromUtf8("An error occurred while renaming the file"));
    }
    if (renamed)
        if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList())
            handler->GetFileList()->Changed(kImageMarkOrTagChanged, this);
    gRenameWindowFrame = window->GetFrame();
    window->Close();
}
