// The application's share of the school photography utilities: creating
// customer info files for chosen images, refreshing the utilities window
// after a run, and the compile run's connections.

#include "app/BatchStartFolder.h"
#include "app/EndLogFileWindow.h"
#include "app/LayerConnections.h"
#include "app/UtilitiesWindow.h"
#include "app/Vorl2000Application.h"

#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Messages.h"
#include "foundation/UtilitiesWindowRefresh.h"
#include "orders/CompileLogFiles.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"

#include "framework/Window.h"
#include "system/SysBeep.h"

namespace {

constexpr short kMainImagesAliasID = 4505;
constexpr short kCustomerFilesPrompt = 42;
constexpr short kNoImagesList = 4110;
constexpr short kNoImagesItem = 4;

void RefreshUtilities()
{
    if (!gUtilitiesWindow)
        return;
    // Switching off and then on gives the window an activation change whichever state it was in.
    gUtilitiesWindow->Activate(false);
    gUtilitiesWindow->Activate(true);
    gUtilitiesWindow->ForceRedraw();
}

// The compile connections take a plain function, so this one forwards to the application object
// and does nothing while there is none.
void CreateInfoFilesFromApplication()
{
    if (TVorl2000Application* application = gVorlApplication())
        application->CreateCustomerInfoFiles();
}

} // namespace

FSSpec BatchStartFolder()
{
    tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    FSSpec resolved = ItemFormOf(prefs->mainImagesFolder);
    // Runs even when the sitting folder is used in the end, so the preferences learn the folder's
    // present place either way. The resolved spec names the folder as an item, which is why its
    // own id is looked up before it is stored. If either step fails, the stored volume and id stay
    // and serve as the fallback.
    if (validateIfAliasHandle(&resolved, kMainImagesAliasID)) {
        const long dirID = GetFolderDirID(resolved);
        if (dirID != kUnsetDirID) {
            prefs->mainVRefNum = resolved.vRefNum;
            prefs->mainDirID = static_cast<SInt32>(dirID);
        }
    }
    // An id alone is not enough, since the folder may be gone from the disk. The empty name in the
    // result makes parID mean the folder itself.
    if (sittingFSSpec.parID != kUnsetDirID && IsExistingDirectory(sittingFSSpec.vRefNum, sittingFSSpec.parID))
        return FSSpec { sittingFSSpec.vRefNum, sittingFSSpec.parID, { 0 } };
    return FSSpec { prefs->mainVRefNum, prefs->mainDirID, { 0 } };
}

void TVorl2000Application::CreateCustomerInfoFiles()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    FSSpec start = BatchStartFolder();
    setDefaultFolder(&start);

    // The flag is false while the dialog is prepared and shown. It is set to true before the
    // cancel test, so the early return cannot leave it false.
    gIsSpecialDbMode = false;
    CVorlNavClass nav;
    nav.SetDefaultFolder(&start);
    nav.SetPrompt(kCustomerFilesPrompt);
    const CStr255_AC title = CStr255_AC::FromUtf8("Choose a folder or file(s)…");
    nav.SetTitle(title);
    const bool chosen = nav.ChooseFileOrFolder();
    gIsSpecialDbMode = true;
    if (!chosen)
        return;
    handler->InsertFilesFromReplyRecord(nav.GetSelection());
    // The handler's list decides, not the dialog: a folder can be chosen and still put no file in
    // the list.
    if (handler->GetNumberOfFiles() == 0) {
        SysBeep(1);
        DisplayNormalMessage(kNoImagesList, kNoImagesItem);
        return;
    }
    handler->CreateInfoFile4FilesInDirectory();
    // The handler is the shared current one, so its list is emptied once the info files are made
    // and does not carry over into the next use.
    handler->ClearFileList();
}

void CompileLogOfMainImagesFolder()
{
    CompileLogFileFromFolder(ItemFormOf(getMySittingDirectoryPrefs()->mainImagesFolder));
}

// Gives the utilities and compile code function pointers back into the application, so it must run
// before a compile that relies on them.
void ConnectCompileUtilities()
{
    setUtilitiesWindowRefresher(&RefreshUtilities);
    CompileLogConnections connections;
    connections.createCustomerInfoFiles = &CreateInfoFilesFromApplication;
    connections.showLogFile = &ShowEndLogFileWindow;
    setCompileLogConnections(connections);
}
