/*
 * Runs the backup window, whose buttons and ticked steps each open a modal window for choosing
 * folders and then convert, back up or delete the selection. The backup window passes an action
 * code to the selection window, which picks its prompt, its list and the folder to preselect from
 * it. The work starts only after the operator confirms, and while the selection window still
 * exists, because its list does the work. The four ticks are loaded from the preferences on
 * creation and stored on closing.
 */
#include "sittings/BackupWindows.h"

#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/BackupWindowPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/SettingsPassword.h"
#include "sittings/CustomFolderNames.h"
#include "sittings/SittingFolderList.h"
#include "sittings/SittingStartWindows.h"
#include "sittings/SittingWindows.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <string>

namespace {

constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kConvert = MakeOSType("cnvr");
constexpr IDType kBackupMain = MakeOSType("bpmi");
constexpr IDType kBackupInternet = MakeOSType("bckp");
constexpr IDType kDelete = MakeOSType("delt");
constexpr IDType kRunAll = MakeOSType("all ");
constexpr IDType kTextView = MakeOSType("text");
constexpr IDType kFileCount = MakeOSType("cnt1");
constexpr IDType kFolderCount = MakeOSType("cnt2");

// The check boxes 'aut1' to 'aut4', bytes 0 to 3 of the switches.
constexpr IDType kSwitchBoxes[4] = { MakeOSType("aut1"), MakeOSType("aut2"), MakeOSType("aut3"), MakeOSType("aut4") };

// The position found is also the index into the stored switches, so 'aut3' gives 2; -1 means the
// view is none of the four boxes.
int SwitchIndexOf(IDType id)
{
    for (int i = 0; i < 4; ++i)
        if (kSwitchBoxes[i] == id)
            return i;
    return -1;
}

// A null source or one that is not a view gives 0.
IDType IdentifierOf(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : 0;
}

CStr255_AC CountText(short count)
{
    return count == 0 ? CStr255_AC("no") : CStr255_AC(std::to_string(count).c_str());
}

// Closes the window when the scope ends.
struct ClosingWindow {
    // Closing from the destructor covers each way out of the scope, early returns and exceptions
    // included. A null window is allowed.
    TWindow* window;
    ~ClosingWindow()
    {
        if (window)
            window->Close();
    }
};

} // namespace

// ---- TBackupWindow -------------------------------------------------------------------------

TBackupWindow::TBackupWindow()
    : TWindow(WindowKind::modal)
{
}

void TBackupWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    const tBackupWindowPrefs* prefs = getBackupWindowPrefs();
    // Only a stored value of exactly 1 shows as ticked.
    for (int i = 0; i < 4; ++i)
        SetPanelCheckBox(this, kSwitchBoxes[i], prefs->switches[i] == 1);
}

void TBackupWindow::StoreSwitches()
{
    tBackupWindowPrefs* prefs = getBackupWindowPrefs();
    // A box missing from the window leaves its stored switch alone; without this test the false
    // default would overwrite it with 0.
    for (int i = 0; i < 4; ++i)
        if (FindSubView(kSwitchBoxes[i]))
            prefs->switches[i] = GetPanelCheckBox(this, kSwitchBoxes[i], false) ? 1 : 0;
}

void TBackupWindow::Close()
{
    // Has to come before the base's Close, while the boxes can still be read.
    StoreSwitches();
    TWindow::Close();
}

void TBackupWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = IdentifierOf(source);
    // The box has already changed when this event arrives, so a refused password is answered by
    // inverting it back. The event ends here either way; the new state reaches the preferences on
    // closing.
    if (eventNumber == mCheckBoxHit && SwitchIndexOf(id) >= 0) {
        // A tick changes only with the settings password.
        if (getValidPassword() != 1)
            if (auto* box = dynamic_cast<TCheckBox*>(source))
                box->SetState(!box->IsOn(), true);
        return;
    }
    if (eventNumber == mButtonHit) {
        if (id == kRunAll) {
            RunAllTickedSteps();
            return;
        }
        if (id == kConvert || id == kBackupMain || id == kBackupInternet || id == kDelete) {
            GotoSelectFolderWindow(id);
            return;
        }
        if (EndPoseByButton(this, eventNumber, source))
            return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// The steps run in the order of boxes 0, 2, 1, 3, not in numeric order. An unticked step counts as
// confirmed, so it does not hold up the next; a cancelled one does. With boxes 0 and 2 ticked,
// cancelling the first selection means the second never opens.
void TBackupWindow::RunAllTickedSteps()
{
    const auto ticked = [this](int index) { return GetPanelCheckBox(this, kSwitchBoxes[index], false); };
    bool confirmed = true;
    if (ticked(0))
        confirmed = GotoSelectFolderWindow(kConvert);
    if (confirmed && ticked(2))
        confirmed = GotoSelectFolderWindow(kBackupMain);
    // Taken before the next step on purpose, as that step's result is not kept. It is also true
    // when neither box 0 nor box 2 was ticked.
    const bool convertedAndBackedUp = confirmed;
    if (confirmed && ticked(1))
        GotoSelectFolderWindow(kBackupInternet);
    // The fourth step backs the internet-upload folder up once more; the
    // outcome of the third does not stop it.
    if (convertedAndBackedUp && ticked(3))
        GotoSelectFolderWindow(kBackupInternet);
}

bool TBackupWindow::GotoSelectFolderWindow(OSType type)
{
    // Applies to each action, converting and deleting included. The false result also stops a run
    // of ticked steps.
    if (getMyInternetUploadPrefs()->locationID < 1) {
        DisplayNormalMessage("Location ID can not be 0");
        return false;
    }
    auto* window = dynamic_cast<TSelectOneFolderWindow*>(
        MakeSittingWindow(kSelectOneFolderViewResource, "TBackupWindow::GotoSelectFolderWindow"));
    if (!window)
        return false;
    // Declared before the modal run so that the window closes only at the end of this function,
    // after the list has worked on its selection.
    ClosingWindow closing { window };
    window->SetIDType(type);
    // The order matters: the action code and the list must be set before ITSelectOneFolderWindow,
    // which uses both to choose the prompt and the preselected row.
    TFolderListView* list = window->FindFolderListView(window->GetListViewIDType());
    window->ITSelectOneFolderWindow();
    const bool confirmed = window->PoseModally() == kOK;
    if (confirmed && list) {
        // Both backups make the same call; they differ in the list shown, which FillInDefaultText1
        // switched for the internet folders.
        if (type == kBackupInternet || type == kBackupMain)
            list->BackupSelectedFolders();
        else if (type == kConvert)
            list->ConvertSelectedFolders();
        else if (type == kDelete)
            list->DeleteSelectedFolders();
    }
    // Tells only that the operator confirmed, not that the work succeeded or that a list was
    // there.
    return confirmed;
}

// ---- TSelectOneFolderWindow ----------------------------------------------------------------

TSelectOneFolderWindow::TSelectOneFolderWindow()
    : TWindow(WindowKind::modal)
{
}

void TSelectOneFolderWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Each event from the list ends here, whatever its number, and refreshes the counts for the
    // current selection.
    if (IdentifierOf(source) == fListViewIDType) {
        ShowFolderInfo(fListViewIDType);
        return;
    }
    if (EndPoseByButton(this, eventNumber, source))
        return;
    TWindow::DoEvent(eventNumber, source, event);
}

// Tries a titled control first and an edit field second; if the id belongs to neither, nothing
// happens.
void TSelectOneFolderWindow::SetText(CStr255_AC text, OSType viewId, bool redraw)
{
    if (auto* view = dynamic_cast<TTitledControl*>(FindSubView(viewId)))
        view->SetText(text, redraw);
    else if (auto* edit = dynamic_cast<TEditText*>(FindSubView(viewId)))
        edit->SetText(text, redraw);
}

// Remembers the id even when no such list exists, since DoEvent compares event sources with it;
// fListView is then null and SwitchFolder does nothing.
TFolderListView* TSelectOneFolderWindow::FindFolderListView(OSType listId)
{
    fListViewIDType = listId;
    fListView = dynamic_cast<TFolderListView*>(FindSubView(listId));
    return fListView;
}

void TSelectOneFolderWindow::SwitchFolder(OSType code)
{
    if (fListView)
        fListView->SwitchFolder(code);
}

void TSelectOneFolderWindow::FillInDefaultText1()
{
    if (fIDType == kConvert) {
        fText1 = CStr255_AC::FromUtf8("1. Please Select the Folder to Convert…");
    } else if (fIDType == kBackupMain) {
        fText1 = CStr255_AC::FromUtf8("2. Please Select the MAIN IMAGES Folder to Backup…");
    } else if (fIDType == kBackupInternet || fIDType == kDelete) {
        // List and mode change together: FindHiliteDefaultFolder reads the mode to decide which
        // name to look for, and it must match the folders on show. Converting and the main backup
        // leave both as they were.
        SwitchFolder(kInternetListCode);
        fModeIDType = kInternetListCode;
        fText1 = CStr255_AC::FromUtf8(fIDType == kDelete ? "3. Please Select the Folder to Delete…"
                                                         : "2. Please Select the INTERNET Folder to Backup…");
    } else {
        fText1 = CStr255_AC::FromUtf8("WHAT HAPPENED HERE???…");
        DisplayNormalMessage("TSelectOneFolderWindow::FillInDefaultText1: You Must Select the Type type");
    }
    SetText(fText1, kTextView, true);
}

void TSelectOneFolderWindow::FindHiliteDefaultFolder(OSType listId)
{
    auto* list = dynamic_cast<TFolderListView*>(FindSubView(listId));
    if (!list)
        return;
    // In main images mode the wanted name is the default sitting folder's, in the internet mode
    // the custom folder's.
    const CStr255_AC wanted = fModeIDType == kMainImagesListCode ? CStr255_AC(FormDefaultSittingFolderName())
                                                                 : CStr255_AC(getCustomFolderName());
    // Rows count from 1. The first equal name wins; without a match the selection and the counts
    // stay as they are.
    for (short row = 1; row <= list->GetNumberOfRows(); ++row)
        if (list->GetItemText(row) == wanted) {
            list->SelectCell(GridCell { row, 1 }, false, true, true);
            ShowFolderInfo(listId);
            return;
        }
}

void TSelectOneFolderWindow::ShowFolderInfo(OSType listId)
{
    auto* list = dynamic_cast<TFolderListView*>(FindSubView(listId));
    if (!list)
        return;
    // With several rows selected, only the first one is counted. If nothing is selected or the
    // folder cannot be read, the old counts remain on show.
    const std::vector<short> rows = list->SelectedRows();
    FSSpec folder {};
    if (rows.empty() || !list->GetRowFolder(rows.front(), folder))
        return;
    CStr255_AC name;
    short total = 0, files = 0, visibleFiles = 0, folders = 0;
    if (myGetTotalItemsInDirectory(folder.vRefNum, folder.parID, name, total, files, visibleFiles, folders) != noErr)
        return;
    // Shows the visible files, not all of them: 14 files of which 12 are visible appear as "12",
    // and a folder without subfolders shows "no".
    SetText(CountText(visibleFiles), kFileCount, true);
    SetText(CountText(folders), kFolderCount, true);
}

void TSelectOneFolderWindow::ITSelectOneFolderWindow()
{
    // Must run first, because it may switch the list and the mode that the search for the default
    // folder depends on.
    FillInDefaultText1();
    FindHiliteDefaultFolder(fListViewIDType);
}

// Has to run before a window using these classes is built from its view resource.
void RegisterSittingFolderWindowClasses()
{
    RegisterViewClass<TBackupWindow>("TBackupWindow");
    RegisterViewClass<TSelectOneFolderWindow>("TSelectOneFolderWindow");
    RegisterViewClass<TFolderListView>("TFolderListView");
    RegisterViewClass<TFolderListWindow>("TFolderListWindow");
}
