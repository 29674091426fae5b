// The main window's batch print runs over chosen images or a folder: every
// image's school order, and the current canvas for every customer of a
// folder. Each borrows the input handler's list and empties it afterwards.

#include "app/BatchStartFolder.h"
#include "app/Vorl2000Application.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Messages.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "system/SysBeep.h"

namespace {

constexpr short kPrintOrdersPrompt = 12;
constexpr short kPrintCanvasPrompt = 43;
constexpr short kNoImagesList = 4110;
constexpr short kNoImagesItem = 4;

// The database's own mode is off while the operator looks through folders.
class OutsideSpecialDbMode {
public:
    // The flag is off only for the life of the object, so the closing brace of the dialog's block
    // turns it on again on every way out, an exception included.
    OutsideSpecialDbMode() { gIsSpecialDbMode = false; }
    ~OutsideSpecialDbMode() { gIsSpecialDbMode = true; }
    OutsideSpecialDbMode(const OutsideSpecialDbMode&) = delete;
    OutsideSpecialDbMode& operator=(const OutsideSpecialDbMode&) = delete;
};

} // namespace

// Opens the dialog at the batch start folder, adds the selection to the handler's list and prints
// it. A cancelled dialog returns before the list is touched.
void TVorl2000Application::PrintAllOrders()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    FSSpec start = BatchStartFolder();
    setDefaultFolder(&start);

    // Declared outside the dialog's block because its selection is still read after the special
    // mode is back on.
    CVorlNavClass nav;
    bool chosen = false;
    {
        OutsideSpecialDbMode dialog;
        nav.SetDefaultFolder(&start);
        nav.SetPrompt(kPrintOrdersPrompt);
        const CStr255_AC title = CStr255_AC::FromUtf8("Choose a folder or file(s)…");
        nav.SetTitle(title);
        chosen = nav.ChooseFileOrFolder();
    }
    if (!chosen)
        return;
    // The list may hold files already, so growth, not a count above zero, shows that the selection
    // brought images: 5 before and 5 after leads to the beep and the message, with the list left
    // as it was.
    const short before = handler->GetNumberOfFiles();
    handler->InsertFilesFromReplyRecord(nav.GetSelection());
    if (handler->GetNumberOfFiles() > before) {
        handler->PrintAllOrders();
        handler->ClearFileList();
    } else {
        SysBeep(1);
        DisplayNormalMessage(kNoImagesList, kNoImagesItem);
    }
    ReactivateMainWindow();
}

void TVorl2000Application::PrintCanvasForAllFilesInFolder()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    FSSpec start = BatchStartFolder();
    setDefaultFolder(&start);

    // Filled inside the block below, since the dialog object that knows the selection ends with
    // that block.
    FSSpec folder {};
    bool chosen = false;
    {
        OutsideSpecialDbMode dialog;
        CVorlNavClass nav;
        nav.SetDefaultFolder(&start);
        nav.SetPrompt(kPrintCanvasPrompt);
        chosen = nav.ChooseFolder();
        if (chosen)
            nav.GetSelectedFolderFSSpec(&folder);
    }
    if (!chosen)
        return;
    // The chosen folder itself becomes the handler's current file, so it must be set before the
    // canvas run starts.
    handler->SetCurrentFile(folder);
    handler->PrintCanvasForCustomer();
    handler->ClearFileList();
    ReactivateMainWindow();
}
