// The application's ways into the preview window: images chosen in a file
// dialog, a folder read with its sub-folders, the unprocessed images of a
// folder, the images with a base name, files dropped on the application, or
// no images at all. Each fills the current input handler's image list and
// opens the one preview window in place of the main window.

#include "app/Vorl2000Application.h"

#include "Shared Stuff/School Photography/FolderScanning.h"
#include "foundation/CurrentInputHandler.h"
#include "app/CustomerSetWindow.h"
#include "foundation/PostedCommands.h"
#include "app/StartUpFolders.h"
#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/QuickTimeReading.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PanelControls.h"
#include "prefs/PreviewImagePrefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/ImageProperties.h"
#include "sittings/OldSittingFolders.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "base/MacException_AC.h"
#include "base/TextUtils.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <functional>
#include <string>

namespace {

constexpr short kNoImagesList = 4110;
constexpr short kNoImagesItem = 4;
constexpr short kChooseFilesOrFolderPrompt = 12;
constexpr short kChooseFolderPrompt = 27;
constexpr short kGettingFilesWindow = 9012;
constexpr short kKeepStoppedImagesAlert = 1042;
constexpr short kPreviewChoiceWindowID = 1422;
constexpr short kStoppedScan = -99;
constexpr unsigned long kPostDelay = 60;

enum : CommandNumber {
    cBarcodeMode = 1197,
    cEnterWithoutImages = 3333,
};

// The main images folder of the sitting-folder preferences (folder-id form).
FSSpec mainImagesFolder()
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    return FSSpec { prefs->mainVRefNum, prefs->mainDirID, { 0 } };
}

// Where the dialogs start and what becomes the current file: the sitting
// folder when one was made and still exists, else the main images folder.
// Folder-id form (volume, the folder's own id).
FSSpec startFolder()
{
    if (sittingFSSpec.parID != kUnsetDirID && IsExistingDirectory(sittingFSSpec.vRefNum, sittingFSSpec.parID))
        return sittingFSSpec;
    return mainImagesFolder();
}

// A list without images: true when the window opens anyway (in school
// photography, `schoolMode`), else a beep and message 4 of list 4110.
bool noImagesOpensWindow(bool schoolMode)
{
    if (schoolMode)
        return true;
    SysBeep(1);
    DisplayNormalMessage(kNoImagesList, kNoImagesItem);
    return false;
}

// One folder chosen with prompt 27, starting at `start`; item form. False
// when the dialog was cancelled.
bool chooseOneFolder(const FSSpec& start, FSSpec& folder)
{
    short vRefNum = start.vRefNum;
    long dirID = start.parID;
    return myChooseFolder(folder, vRefNum, dirID, true, kChooseFolderPrompt);
}

// Runs a folder scan under the progress window "Getting Files…". When the
// operator stopped it: with `askToKeep` and images read, alert 1042 (their
// count as its text) keeps them on item 1; otherwise the list is emptied and
// the answer is false.
bool scanUnderProgress(TVORLFileHandler* handler, const std::function<short()>& scan, bool askToKeep)
{
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(-1, kGettingFilesWindow, CStr255_AC::FromUtf8("Getting Files…"), 0);
    const short result = scan();
    progress->Stop();
    if (result != kStoppedScan)
        return true;
    const short count = handler->GetNumberOfFiles();
    if (count == 0)
        return true; // nothing read: the callers' "no images" follows
    if (askToKeep) {
        Str255 text { 0 };
        NumToString(count, text);
        ParamText(text, nullptr, nullptr, nullptr);
        if (MacAppAlert(kKeepStoppedImagesAlert, nullptr, 2) == 1)
            return true;
    }
    handler->ClearFileList();
    return false;
}

// The list in the order the preview-images preferences ask for: creation
// date with sortMethod 2 (the standing order set afterwards for new
// images), else the standing order.
void sortForPreview(TImageFileList* list)
{
    if (getMyPreviewImagePrefs()->sortMethod == 2) {
        list->SetSortFields(kSortByCreationDate, kSortByCreationDate);
        list->Sort();
        list->SetSortFields(kSortStanding, kSortStanding);
    } else {
        list->SetSortFields(kSortStanding, kSortStanding);
        list->Sort();
    }
}

// One chosen folder read into the list (readFolder answers false when the
// operator cancels or stops), then the preview window on what it found.
template <typename ReadFolder>
void previewOneChosenFolder(TVorl2000Application& application, ReadFolder readFolder)
{
    validateMainImagesFolder();
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    handler->SetStartSitting(false);
    const FSSpec start = startFolder();
    FSSpec folder {};
    if (!chooseOneFolder(start, folder) || !readFolder(handler, folder) || handler->GetNumberOfFiles() == 0)
        return;
    handler->SetCurrentFile(start);
    application.DoCreatePreviewImageWindow(handler->GetNumberOfFiles());
}

} // namespace

bool TVorl2000Application::DoNewPreviewImages(bool oneFolder)
{
    // The mode as the operator started in: choosing a customer set below
    // switches customer-order mode on, but an empty list still ends in
    // "No images" then.
    const bool schoolMode = IsSchoolPhotographyMode();
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    if (advanced->advanceToNextUnprocessed || advanced->enableTimerMode) {
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->SetUnprocessedOnly(false);
        IDType choice = 0;
        if (!PosePanelDialog(kPreviewChoiceWindowID, nullptr,
                             [&](TWindow* window) { choice = GetPanelClusterChoice(window, MakeOSType("clus")); }))
            return false;
        if (choice == MakeOSType("pck2")) {
            if (TVORLFileHandler* handler = getCurrentInputHandler())
                handler->SetUnprocessedOnly(true);
            DoPreviewImagesWithUnprocessed();
            return fPreviewWindow != nullptr;
        }
    }

    validateMainImagesFolder();
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return false;
    if (getMyInputPrefs()->input == 14 && !IsQuickTimeAvail(nullptr)) {
        DisplayNormalMessage(CStr255_AC::FromUtf8("You can not use the generic file handler wihout Quicktime installed…"));
        return false;
    }

    const tPreviewPrefStruct* preview = getMyPreviewPrefs();
    if (preview->autoDeleteVideosInSittingFolders)
        deleteVideosInOldSittingFolders(daysForDeletionItem(preview->daysToDeleteVideosInSittingFolders),
                                        mainImagesFolderIsElsewhere());

    handler->SetStartSitting(false);
    FSSpec start = startFolder();
    setDefaultFolder(&start);

    if (getMyAdvanced2Prefs()->doNewStuff) {
        // The customer set decides the production preferences; no images
        // are chosen here.
        if (!ChooseCustomerSet(CustomerSetFiles::production))
            return false;
    } else if (oneFolder) {
        FSSpec folder {};
        if (!chooseOneFolder(start, folder))
            return false;
        if (!scanUnderProgress(handler, [&] { return getAllFilesInFolder(folder); }, true))
            return false;
    } else {
        CVorlNavClass nav;
        nav.SetDefaultFolder(&start);
        nav.SetPrompt(kChooseFilesOrFolderPrompt);
        const CStr255_AC title = CStr255_AC::FromUtf8("Choose a folder or file(s)…");
        nav.SetTitle(title);
        if (!nav.ChooseFileOrFolder())
            return false;
        handler->InsertFilesFromReplyRecord(nav.GetSelection());
    }

    const short count = handler->GetNumberOfFiles();
    if (count == 0 && !noImagesOpensWindow(schoolMode))
        return false;
    handler->SetCurrentFile(start);
    sortForPreview(handler->GetFileList());
    return DoCreatePreviewImageWindow(count);
}

void TVorl2000Application::DoPreviewImagesWithUnprocessed()
{
    previewOneChosenFolder(*this, [](TVORLFileHandler* handler, const FSSpec& folder) {
        return scanUnderProgress(handler, [&] { return getAllUnprocessedFilesInFolder(folder); }, false);
    });
}

void TVorl2000Application::DoPreviewImagesWithBaseName()
{
    previewOneChosenFolder(*this, [](TVORLFileHandler* handler, const FSSpec& folder) {
        CStr255_AC baseName;
        if (!AskPanelName(CStr255_AC("Base Name"), CStr255_AC(), baseName))
            return false;
        return scanUnderProgress(handler, [&] { return getAllFilesInFolderWithBaseName(folder, baseName); }, true);
    });
}

void TVorl2000Application::PreviewFromDirectory(CList_AC* files)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !files)
        return;
    bool refused = false;
    for (long i = 1; i <= files->GetSize(); ++i) {
        const auto* entry = static_cast<const TFile*>(files->At(i));
        if (!entry)
            continue;
        FSSpec item {};
        entry->GetFileSpec(item);
        if (!IsFile(item)) {
            const long folderID = item.name[0] ? FindFolderParID(item, item.name) : item.parID;
            if (folderID > 0)
                handler->PutFilesInList(item.vRefNum, folderID, false);
            continue;
        }
        auto* file = new TFile();
        if (file->Specify(item) != noErr || !handler->IsValidFile(file)) {
            delete file;
            refused = true;
            continue;
        }
        if (fPreviewWindow) {
            tImageProperties props {};
            if (!loadPropertiesFromFile(file, &props)) {
                props = imagePropertiesFromPreviewPrefs(0);
                savePropertiesToFile(file, &props);
            }
        }
        handler->AddToList(file);
    }
    const short count = handler->GetNumberOfFiles();
    if (count > 0) {
        DoCreatePreviewImageWindow(count);
        return;
    }
    if (!refused && noImagesOpensWindow(IsSchoolPhotographyMode()))
        DoCreatePreviewImageWindow(0);
}

bool TVorl2000Application::EnterPreviewWindowWithoutImages()
{
    if (!CanOpenPreviewWindow())
        return false;
    if (!DoCreatePreviewImageWindow(0))
        return false;
    PostCommand(new TPostWindowMenuCommand(fPreviewWindow, cEnterWithoutImages, kPostDelay));
    return true;
}

bool TVorl2000Application::EnterPreviewWindowWithoutImagesWithSettingDirectory()
{
    // Nothing is asked, and the handler's folder stays, while the preview
    // window is open.
    if (!CanOpenPreviewWindow())
        return false;
    const FSSpec start = mainImagesFolder();
    short vRefNum = start.vRefNum;
    long dirID = start.parID;
    if (!myChooseFolder(vRefNum, dirID, true, kChooseFilesOrFolderPrompt))
        return false;
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->SetCurrentFile(FSSpec { vRefNum, static_cast<SInt32>(dirID), { 0 } });
    if (!DoCreatePreviewImageWindow(0))
        return false;
    fPreviewWindow->SetBarcodeMode(true);
    PostCommand(new TPostWindowMenuCommand(fPreviewWindow, cBarcodeMode, kPostDelay));
    return true;
}

bool TVorl2000Application::CanOpenPreviewWindow() const
{
    return fMainWindow && !fPreviewWindow && !FindWindowWithIdentifier(kPreviewWindowIdentifier);
}

bool TVorl2000Application::DoCreatePreviewImageWindow(short count)
{
    if (count < 0 || !CanOpenPreviewWindow())
        return false;
    fMainWindow->Show(false, false);
    SetupGlobal4WindowSizes();
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kPreviewWindowViewID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The preview window (view %d) cannot be built: %s", kPreviewWindowViewID, e.what());
    }
    auto* preview = dynamic_cast<TPreviewImageWindow*>(window);
    if (!preview) {
        if (window)
            window->Close();
        DisplayNormalMessage(" Error in Trying to Create PreviewImageWindow!");
        fMainWindow->Show(true, true);
        return false;
    }
    fPreviewWindow = preview;
    preview->SetNextHandler(this);
    preview->Open();
    preview->BecomeTarget();
    preview->SetNumberOfFiles(count);
    return true;
}
