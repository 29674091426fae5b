/*
 * Runs the modal window in which a school's students are browsed, searched, edited, imported and
 * saved. Events and keys become four-letter commands, which RunCommand gives to the common handler
 * and then to that of the shown panel, before AdjustView sets the controls. The window owns its
 * TDataList and the records in it; fCurrentRecord numbers the current record from 1, and
 * fRecordShown points to the one on screen. Import files enter the list through MergeData, which
 * saves the result with ExportData. Before another school's list replaces the open one, Backup
 * must run.
 */
#include "Shared Stuff/School Photography/TImportFileWindow.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/DatabaseExport.h"
#include "Shared Stuff/School Photography/ImportPreviewLists.h"
#include "Shared Stuff/School Photography/InfoFileUpdates.h"
#include "Shared Stuff/School Photography/SchoolDatabases.h"
#include "Shared Stuff/School Photography/StudentDatabaseTexts.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImporter.h"

#include "foundation/AppFolders.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDialogs.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderNames.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/DatabaseAliases.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/PanelControls.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacMemory.h"
#include "base/PathComponent.h"
#include "files/Aliases.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/SysBeep.h"


#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

constexpr short kWindowResource = 1286;
constexpr short kFieldBlockResource = 1715;
constexpr short kFileTabResource = 1717;
// The tabs in order: browse, find, add, edit, file.
constexpr short kTabResources[] = { 1710, 1711, 1712, 1714, 1713 };
constexpr short kLabelledFields = 20;
constexpr short kSortLabels = 5;
constexpr short kProgressWindow = 9003;
// The merge moves its progress bar and polls for events once per 20 imported records, not for each
// one.
constexpr long kMergeProgressStep = 20;
constexpr long kSaveProgressStep = 5;

constexpr short kDeleteAlert = 1060;
constexpr short kDuplicateAlert = 1066;
constexpr short kAddAlert = 1067;
constexpr short kChangeAlert = 1068;
constexpr short kUseDatabaseAlert = 1079;
constexpr short kSchoolInUseAlert = 1072;
constexpr short kSynchronizeAlert = 1073;
constexpr short kNewSchoolAlert = 1076;

constexpr IDType kWindowID = MakeOSType("ipwd");
constexpr IDType kTabViewID = MakeOSType("tab1");
constexpr IDType kBrowsePanel = MakeOSType("pan1");
constexpr IDType kFindPanel = MakeOSType("pan2");
constexpr IDType kAddPanel = MakeOSType("pan3");
constexpr IDType kEditPanel = MakeOSType("pan4");
constexpr IDType kFilePanel = MakeOSType("pan5");
constexpr IDType kFieldBlock = MakeOSType("brws");
constexpr IDType kFirstField = MakeOSType("st00");
constexpr IDType kFirstLabel = MakeOSType("tt00");
constexpr IDType kNumberText = MakeOSType("num ");
constexpr IDType kTotalText = MakeOSType("totl");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr IDType kCancelButton = MakeOSType("canc");
constexpr IDType kDatabaseNameText = MakeOSType("dbnm");
constexpr IDType kPreviewWindow = MakeOSType("prev");

constexpr IDType cmdNext = MakeOSType("next");
constexpr IDType cmdPrev = MakeOSType("prev");
constexpr IDType cmdBrowse = MakeOSType("brow");
constexpr IDType cmdClose = MakeOSType("clos");
constexpr IDType cmdEdit = MakeOSType("edit");
constexpr IDType cmdFind = MakeOSType("find");
constexpr IDType cmdAdd = MakeOSType("addr");
constexpr IDType cmdDelete = MakeOSType("delr");
constexpr IDType cmdCopy = MakeOSType("copy");
// The same code as kTabViewID: an event from the tab view therefore reaches RunCommand as cmdTab,
// and the panel just brought up can react to it.
constexpr IDType cmdTab = MakeOSType("tab1");
constexpr IDType cmdClear = MakeOSType("clea");
constexpr IDType cmdSave = MakeOSType("save");
// Stands for a key that is used up without effect. No handler knows it, but as it is not
// kNoIdentifier, DoKeyEvent does not pass the key on to TWindow.
constexpr IDType cmdNoCommand = MakeOSType("okby");
constexpr IDType cmdExport = MakeOSType("xprt");
constexpr IDType cmdOpen = MakeOSType("open");
constexpr IDType cmdLoad = MakeOSType("load");
constexpr IDType cmdStepBack = MakeOSType("recb");
constexpr IDType cmdStepForward = MakeOSType("recf");
constexpr IDType cmdView = MakeOSType("vue1");
constexpr IDType cmdSchool = MakeOSType("stdb");
constexpr IDType cmdSynchronize = MakeOSType("sync");
constexpr IDType cmdMerge = MakeOSType("merg");
constexpr IDType cmdChoose = MakeOSType("chse");
constexpr IDType cmdLoadLabels = MakeOSType("ldlb");
constexpr IDType cmdCharacterSet = MakeOSType("chrs");
constexpr IDType cmdSaveLabels = MakeOSType("svlb");
constexpr IDType cmdFirstLine = MakeOSType("hedr");
constexpr IDType kPreviewList = MakeOSType("impt");
constexpr IDType kLabelList = MakeOSType("labl");
constexpr IDType kLoadInfoText = MakeOSType("info");

const RGBColor kBlack { 0, 0, 0 };
const RGBColor kGreen { 0, 65535, 0 };

const char* const kMergeText = "Updating Database File\xC9";
const char* const kSaveText = "Backing Up School Data\xC9";
const char* const kNotUniqueMessage = "Record is not unique!";
const char* const kSyncText = "Synchronizing Data\xC9";
const char* const kExportPrompt = "Export Data\xC9";
const char* const kEmptySchoolName = "School name can not be an empty string";
const char* const kOriginalNotFound = "Original Database File could not be found!";

// Adding to the code steps its last character through the byte values, not through decimal
// numbers: field 10 is 'st09', field 11 is 'st0:' and field 20 is 'st0C'. The views must carry
// these identifiers to be found.
IDType FieldID(short n) { return kFirstField + static_cast<IDType>(n - 1); }
IDType LabelID(short n) { return kFirstLabel + static_cast<IDType>(n - 1); }

IDType IdentifierOf(TEventHandler* source)
{
    // A source that is no view has no identifier and runs no command.
    const auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}

bool IsPreviewWindowOpen() { return FindWindowWithIdentifier(kPreviewWindow) != nullptr; }

} // namespace

bool CurrentSittingFolder(FSSpec& folder)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    FSSpec current {};
    if (!handler || handler->GetCurrentFile(&current) != 0)
        return false;
    // The folder is given as volume and parent ID with an empty name, ready for a file name to be
    // looked up in it. On failure the caller's FSSpec is not touched.
    folder = FSSpec { current.vRefNum, current.parID, {} };
    return true;
}

namespace {

// Makes the input handler's first file the current one when it holds files.
void MakeFirstFileCurrent()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (handler && handler->GetNumberOfFiles() > 0)
        handler->SetCurrentFile(static_cast<short>(1));
}

bool FileExists(const FSSpec& fileSpec)
{
    FSSpec found {};
    // An empty name is ruled out first, since FSMakeFSSpec would take it for the folder itself and
    // report success.
    return fileSpec.name[0] != 0 && FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, fileSpec.name, &found) == noErr;
}

TView* Find(const TView* in, IDType id) { return in ? in->FindSubView(id) : nullptr; }

CStr255_AC NumberText(long n) { return CStr255_AC(std::to_string(n).c_str()); }

// The record number and the count of a panel: "n" of "count", or 0 and 0
// when n is no record of the list.
void ShowCounter(TView* panel, long n, long count)
{
    // Both numbers go to 0 together: record 0 of a list of 12 is shown as 0 and 0, not as 0 and
    // 12.
    const bool valid = n >= 1 && n <= count;
    SetPanelText(panel, kNumberText, NumberText(valid ? n : 0));
    SetPanelText(panel, kTotalText, NumberText(valid ? count : 0));
}

// The text of field n of a panel's field block; empty without the field.
CStr255_AC FieldText(const TView* panel, short field)
{
    CStr255_AC text;
    if (auto* edit = dynamic_cast<TEditText*>(Find(panel, FieldID(field))))
        edit->GetText(text);
    return text;
}

// Positions in the list count from 1. The list holds untyped pointers, so the cast relies on
// nothing but TRecordObject being put into it.
TRecordObject* RecordAt(const TDataList* list, long i) { return static_cast<TRecordObject*>(list->At(i)); }

// The ID as duplicates are told apart: a to z upper-cased.
std::string UpperID(const TRecordObject& record)
{
    CStr255_AC id = record.Get(1);
    convertStringToUpper(id);
    return std::string(id.Bytes());
}

template <class Visit>
void ForEachView(TView* view, const Visit& visit)
{
    if (!view)
        return;
    // The view itself comes before its subviews, and these in their own order. FindRecord depends
    // on this order to pick the first filled field.
    visit(view);
    for (TView* sub : view->GetSubViews())
        ForEachView(sub, visit);
}

void FreeRecords(TDataList* list)
{
    if (!list)
        return;
    // The list does not delete its records, so they are freed here before it. Other pointers into
    // the list are dangling afterwards and must be cleared by the caller.
    for (long i = 1; i <= list->GetSize(); ++i)
        delete RecordAt(list, i);
    delete list;
}

void ReadPanelTitle(TView& view, CViewFields& fields)
{
    std::string title;
    // The cast is unchecked; it holds because this reader is registered for TDatabasePanel alone.
    if (fields.TakeString("title", title))
        static_cast<TDatabasePanel&>(view).SetTitleUtf8(title);
}

} // namespace

// ---- TSortLabel --------------------------------------------------------------

void TSortLabel::DoMouseCommand(CLongPoint_AC&, TToolboxEvent* event, CPoint_AC)
{
    // The label passes itself as the source of the click, so its identifier serves as the command,
    // which HandleEventTabCommon turns into the field to sort by.
    DoEvent(mClick, this, event);
}

// ---- TDatabaseTabbedView ---------------------------------------------------

TDatabaseTabbedView::TDatabaseTabbedView(const TDatabaseTabbedView& other)
    : TTabbedView(other)
{
    // A copy has no subviews, and so none of the panels.
}

TView* TDatabaseTabbedView::InstallTab(short resourceID, TView* container)
{
    TView* panel = DoCreateViews(nullptr, container, resourceID);
    if (!panel)
        return nullptr;
    // The order of the calls gives the tab numbers: the first panel installed is tab 1. The titles
    // of the panels so far are then set anew as a whole.
    fPanels.push_back(panel);
    std::vector<std::string> titles;
    for (TView* each : fPanels) {
        const auto* titled = dynamic_cast<TDatabasePanel*>(each);
        titles.push_back(titled ? titled->GetTitle().ToUtf8() : std::string());
    }
    SetTabsUtf8(titles);
    // A new panel is hidden unless its number is that of the current tab, so that the panels do
    // not lie over each other.
    panel->Show(static_cast<short>(fPanels.size()) == GetCurrentTab(), false);
    return panel;
}

TView* TDatabaseTabbedView::GetPanel(short tab) const
{
    // Tab numbers start at 1, the vector at 0. A number without a panel gives null.
    return tab >= 1 && tab <= static_cast<short>(fPanels.size()) ? fPanels[static_cast<std::size_t>(tab - 1)] : nullptr;
}

void TDatabaseTabbedView::SwitchPanelOut(short tab)
{
    if (TView* panel = GetPanel(tab))
        panel->Show(false, true);
}

void TDatabaseTabbedView::ShowCurrentPanel()
{
    // The other panels are hidden before the current one is shown.
    // TImportFileWindow::GetCurrentPanel takes the first shown panel it meets, so a second one
    // left visible would receive the commands instead.
    for (short tab = 1; tab <= static_cast<short>(fPanels.size()); ++tab)
        if (tab != GetCurrentTab() && GetPanel(tab)->IsShown())
            SwitchPanelOut(tab);
    if (TView* panel = GetPanel(GetCurrentTab()))
        panel->Show(true, true);
}

void TDatabaseTabbedView::SwitchTo(short tab)
{
    if (tab < 1 || tab > CountTabs())
        return;
    // Selecting the tab and exchanging the panels are two steps; ShowCurrentPanel reads the number
    // set here.
    SetCurrentTab(tab, true);
    ShowCurrentPanel();
}




// ---- The window --------------------------------------------------------------

TImportFileWindow::TImportFileWindow()
    : TWindow(WindowKind::modal)
    , fImporter(new TImporter)
{
}

// Both destructors delete their importer, so the copy makes one of its own instead of sharing the
// pointer. The school's name is taken over, the records are not.
TImportFileWindow::TImportFileWindow(const TImportFileWindow& other)
    : TWindow(other)
    , fImporter(new TImporter)
    , fDatabaseName(other.fDatabaseName)
{
}

TImportFileWindow::~TImportFileWindow()
{
    // FreeRecords accepts null, so a window that never loaded a school needs no test here.
    FreeRecords(fDataList);
    delete fImporter;
}

TView* TImportFileWindow::GetCurrentPanel() const
{
    if (!fTabView)
        return nullptr;
    // The current panel is the first of these four that is shown. When none is, the answer is the
    // file panel, without asking whether that one is visible.
    for (IDType id : { kBrowsePanel, kFindPanel, kAddPanel, kEditPanel })
        if (TView* panel = FindSubView(id); panel && panel->IsShown())
            return panel;
    return FindSubView(kFilePanel);
}

IDType TImportFileWindow::GetCurrentPanelIDType() const
{
    const TView* panel = GetCurrentPanel();
    // Four spaces match none of the panel codes, so RunCommand then calls no panel's handler.
    return panel ? panel->GetIdentifier() : MakeOSType("    ");
}

void TImportFileWindow::SetDefaultButtons(IDType panelID)
{
    IDType defaultID = kOKButton;
    if (panelID == kFindPanel)
        defaultID = cmdFind;
    else if (panelID == kAddPanel)
        defaultID = cmdAdd;
    else if (panelID == kEditPanel)
        defaultID = cmdSave;
    // The button is looked for inside the panel first, because one code can belong to several
    // panels: 'find' is a command of the browse panel as well as of the find panel. The window's
    // own button is the second choice.
    TView* chosen = Find(FindSubView(panelID), defaultID);
    if (!chosen)
        chosen = FindSubView(defaultID);
    // One default button in the window; the cancel button is always 'canc'
    // (Escape is the window's own key).
    ForEachView(this, [chosen](TView* view) {
        // Each button is set, not just the chosen one, so the former default loses its mark.
        if (auto* button = dynamic_cast<TButton*>(view))
            button->SetDefault(view == chosen, true);
    });
}

const TRecordObject* TImportFileWindow::FillPanel(short n, TView* panel)
{
    const long count = RecordCount();
    const TRecordObject* record = nullptr;
    // Three cases: a valid number becomes the current record; an empty list sets the current
    // record to 0; a number outside a filled list blanks the panel but leaves fCurrentRecord where
    // it was.
    if (n >= 1 && n <= count) {
        fCurrentRecord = n;
        record = RecordAt(fDataList, n);
    } else if (count == 0) {
        fCurrentRecord = 0;
    }
    for (short field = 1; field <= kLabelledFields; ++field)
        if (auto* text = dynamic_cast<TEditText*>(Find(panel, FieldID(field))))
            text->SetText(record ? record->Get(field) : CStr255_AC(), true);
    ShowCounter(panel, n, count);
    panel->ForceRedraw();
    return record;
}

void TImportFileWindow::SetPanelData(short n)
{
    TView* panel = GetCurrentPanel();
    if (!panel)
        return;
    // This form works on the panel on screen, so after a change of tab it must be called after
    // SwitchTab. It also notes the record in fRecordShown, which sorting and saving an edit use
    // later.
    SetDefaultButtons(panel->GetIdentifier());
    fRecordShown = FillPanel(n, panel);
    ForceRedraw();
}

void TImportFileWindow::SetPanelData(short n, IDType panelID)
{
    if (!fTabView)
        return;
    // Fills a named panel, which need not be the shown one, and leaves fRecordShown and the
    // default button as they are.
    if (TView* panel = FindSubView(panelID))
        FillPanel(n, panel);
}

TRecordObject* TImportFileWindow::GetPanelData() const
{
    TView* panel = GetCurrentPanel();
    if (!panel)
        return nullptr;
    // The caller owns the new record. Fields 1 to 20 come from the panel through Set, which
    // filters them; fields 21 to 41 stay empty, so such a record cannot simply take the place of
    // an imported one.
    auto* record = new TRecordObject;
    for (short field = 1; field <= kLabelledFields; ++field)
        record->Set(field, FieldText(panel, field));
    return record;
}

void TImportFileWindow::ClearPanelData(TView* panel, bool setLabels)
{
    if (!panel)
        return;
    SetDefaultButtons(panel->GetIdentifier());
    // Without setLabels the array stays empty and is not read below; the captions already on the
    // panel remain.
    const StudentFieldTexts labels = setLabels ? getStudentFieldLabels() : StudentFieldTexts {};
    // Fields on the browse panel cannot be typed into; changes go through the edit panel.
    const bool editable = panel->GetIdentifier() != kBrowsePanel;
    for (short field = 1; field <= kLabelledFields; ++field) {
        if (setLabels)
            SetPanelText(panel, LabelID(field), labels[static_cast<std::size_t>(field - 1)]);
        if (auto* edit = dynamic_cast<TEditText*>(Find(panel, FieldID(field)))) {
            edit->SetText(CStr255_AC(), true);
            edit->ViewEnable(editable, true);
        }
    }
}

long TImportFileWindow::RecordCount() const
{
    return fDataList ? fDataList->GetSize() : 0;
}

bool TImportFileWindow::HasCurrentRecord() const
{
    // Guards the accesses to the list by fCurrentRecord. With no list the count is 0, so no number
    // passes.
    return fCurrentRecord >= 1 && fCurrentRecord <= RecordCount();
}

void TImportFileWindow::SwitchTab(short tab)
{
    if (!fTabView)
        return;
    fTabView->SwitchTo(tab);
    // Leaving the edit tab makes its contents stale, so the next visit fills it again.
    if (tab != 4)
        fEditPanelFilled = false;
}

void TImportFileWindow::SetTabsEnabled(bool enabled)
{
    if (!fTabView)
        return;
    // Tab 3, the add tab, is left out: PrepareNewRecord locks the others to keep the operator
    // there until the record is added or the window is hidden.
    for (short tab : { 1, 2, 4, 5 })
        fTabView->SetTabEnabled(tab, enabled);
}

// ---- Events ------------------------------------------------------------------

void TImportFileWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*)
{
    const IDType command = IdentifierOf(source);
    // OK and Cancel end the dialog and go no further. Cancel does not undo changes made to the
    // list.
    if (eventNumber == mButtonHit && (command == kOKButton || command == kCancelButton)) {
        Dismiss(command);
        return;
    }
    // Moving between text fields sends events too, with the field as source; they are not
    // commands.
    if (eventNumber == mBecameTarget || eventNumber == mResignedTarget)
        return;
    // The panels are exchanged first, so that RunCommand below finds the new panel and hands it
    // the tab event as cmdTab.
    if (eventNumber == mTabChanged && source == fTabView)
        HandleWhichTab(source);
    RunCommand(command);
}

void TImportFileWindow::HandleWhichTab(TEventHandler*)
{
    fTabView->ShowCurrentPanel();
    TView* panel = GetCurrentPanel();
    if (!panel)
        return;
    const IDType id = panel->GetIdentifier();
    SetDefaultButtons(id);
    // The find panel opens blank on a tab change, so text from an earlier search does not take
    // part in the next.
    if (id == kFindPanel)
        ClearPanelData(panel, false);
    if (id != kEditPanel)
        fEditPanelFilled = false;
}

void TImportFileWindow::RunCommand(IDType command)
{
    // The common handler may change the tab, so the panel is asked for after it. Escape on the
    // edit panel sends cmdBrowse: the common handler goes to tab 1, and the browse handler then
    // gets the same command and ignores it.
    HandleEventTabCommon(command);
    const IDType panel = GetCurrentPanelIDType();
    if (panel == kBrowsePanel)
        HandleEventTab1(command);
    else if (panel == kFindPanel)
        HandleEventTab2(command);
    else if (panel == kAddPanel)
        HandleEventTab3(command);
    else if (panel == kEditPanel)
        HandleEventTabEdit(command);
    else if (panel == kFilePanel)
        HandleEventTab4(command);
    // Counts, names and tabs may have changed in the handlers, so the controls are set after them,
    // whichever command ran.
    AdjustView();
}

void TImportFileWindow::DoKeyEvent(TToolboxEvent* event)
{
    const unsigned char key = event ? event->GetCharacter() : 0;
    const IDType panel = GetCurrentPanelIDType();
    IDType command = kNoIdentifier;
    // 13 is Return and 3 is Enter. They search or add on those two panels; on the edit and file
    // panels they go back to browsing, and storing an edit takes the save button.
    if (key == 13 || key == 3) {
        if (panel == kFindPanel)
            command = cmdFind;
        else if (panel == kAddPanel)
            command = cmdAdd;
        else if (panel == kBrowsePanel)
            command = cmdNoCommand;
        else if (panel == kEditPanel || panel == kFilePanel)
            command = cmdBrowse;
    } else if (key == 27) {
        command = panel == kBrowsePanel ? cmdNoCommand : cmdBrowse;
    }
    // A key that ran its command is done: the window's default and cancel
    // buttons must not act on it a second time.
    if (command != kNoIdentifier) {
        RunCommand(command);
        return;
    }
    TWindow::DoKeyEvent(event);
}

bool TImportFileWindow::HandleEventTabCommon(IDType command)
{
    if (command == cmdNext) {
        // The step stops at both ends with a beep and does not wrap around: at record 12 of 12
        // nothing moves.
        if (fCurrentRecord < RecordCount())
            SetPanelData(static_cast<short>(fCurrentRecord + 1));
        else
            SysBeep(1);
        return true;
    }
    if (command == cmdPrev) {
        if (fCurrentRecord < 2)
            SysBeep(1);
        else
            SetPanelData(static_cast<short>(fCurrentRecord - 1));
        return true;
    }
    // The first five label codes follow one another, so one range test covers them and the
    // distance from the first gives the field: the third label sorts by field 3.
    if (command >= LabelID(1) && command <= LabelID(kSortLabels)) {
        if (GetCurrentPanelIDType() != kBrowsePanel || !fDataList)
            return true;
        // The student on screen stays on screen in the new order.
        const TRecordObject* shown = fRecordShown;
        SortByField(static_cast<short>(command - kFirstLabel + 1));
        long index = IndexOf(shown);
        // Without a remembered record, the ID still standing in the panel is looked up instead. If
        // that fails too, the index lies one past the end and the panel is blanked.
        if (index == 0) {
            index = fDataList->GetEqualItemNoUnique(FieldText(FindSubView(kBrowsePanel), 1), 1);
        }
        SetPanelData(static_cast<short>(index));
        return true;
    }
    if (command == cmdBrowse) {
        // The edit panel too: its Return and Escape keys send this command.
        const IDType panel = GetCurrentPanelIDType();
        if (panel == kFindPanel || panel == kAddPanel || panel == kEditPanel || panel == kFilePanel) {
            SwitchTab(1);
            // The current record is filled in again, so what was typed in the panel just left is
            // not carried over.
            SetPanelData(fCurrentRecord);
        }
        return true;
    }
    if (command == cmdClose) {
        ShowMenuBar();
        // The close command is posted, not carried out here, so the window still exists while this
        // event is being handled.
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
        return true;
    }
    return false;
}

bool TImportFileWindow::HandleEventTab1(IDType command)
{
    if (command == cmdEdit) {
        SwitchTab(4);
        SetPanelData(fCurrentRecord);
        // Set after SwitchTab and the filling: a cmdTab that follows then leaves the panel alone
        // instead of overwriting what has been typed.
        fEditPanelFilled = true;
        return true;
    }
    if (command == cmdFind || command == cmdAdd) {
        SwitchTab(command == cmdFind ? 2 : 3);
        ClearPanelData(GetCurrentPanel(), false);
        return true;
    }
    if (command == cmdDelete) {
        if (!HasCurrentRecord()) {
            SysBeep(1);
            return true;
        }
        // Item 4 of the alert is the one that deletes; other answers keep the record.
        if (MacAppAlert(kDeleteAlert, nullptr, 1) == 4) {
            RemovePanelData();
            ClearPanelData(GetCurrentPanel(), false);
            SetPanelData(fCurrentRecord);
            if (fTabView)
                fTabView->ForceRedraw();
        }
        return true;
    }
    if (command == cmdCopy) {
        CopyToPredefinedTexts();
        return true;
    }
    if (command == cmdSynchronize) {
        SynchronizeDatabaseWithInfoFiles();
        return true;
    }
    if (command == cmdTab) {
        SetPanelData(fCurrentRecord);
        return true;
    }
    return false;
}

bool TImportFileWindow::HandleEventTab2(IDType command)
{
    if (command == cmdClear) {
        ClearPanelData(GetCurrentPanel(), false);
        return true;
    }
    if (command == cmdFind) {
        // The search reads the find panel, so it must come before SwitchTab. A text that orders
        // after the whole list gives one past the end: with 40 records the answer is 41, and
        // record 40 is shown.
        const long found = FindRecord(GetCurrentPanel());
        SwitchTab(1);
        if (found != 0)
            SetPanelData(static_cast<short>(std::min<long>(found, fDataList->GetSize())));
        return true;
    }
    return false;
}

bool TImportFileWindow::HandleEventTab3(IDType command)
{
    bool handled = false;
    if (command == cmdClear) {
        ClearPanelData(GetCurrentPanel(), false);
        handled = true;
    } else if (command == cmdAdd) {
        handled = true;
        TView* button = Find(GetCurrentPanel(), cmdAdd);
        // Return sends cmdAdd too, even when the button is disabled, so the button's state is
        // checked here again.
        if (!button || !button->IsViewEnabled()) {
            SysBeep(1);
        } else if (AddPanelData() == 0) {
            // Undoes what PrepareNewRecord did: the other tabs open again and the OK button comes
            // back.
            SetTabsEnabled(true);
            if (TView* ok = FindSubView(kOKButton))
                ok->Show(true, true);
            // The pointer is kept because sorting moves the record; ShowRecord finds its new
            // number from it.
            const TRecordObject* added = fLastStored;
            SortByField(1);
            SwitchTab(1);
            ShowRecord(added);
        }
    } else if (command == cmdTab) {
        // Nothing is filled in or cleared on the tab event, so text already in the add panel
        // stays.
        handled = true;
    }
    UpdateAddButton();
    return handled;
}

bool TImportFileWindow::HandleEventTabEdit(IDType command)
{
    if (command == cmdSave) {
        TView* button = Find(GetCurrentPanel(), cmdSave);
        // Besides the button there must be a record to replace; on an empty list this just beeps.
        if (!button || !button->IsViewEnabled() || !HasCurrentRecord()) {
            SysBeep(1);
        } else if (ReplacePanelData() == 0) {
            SortByField(1);
            SwitchTab(1);
            ShowRecord(fLastStored);
        }
        return true;
    }
    if (command == cmdTab) {
        // Coming here by clicking the tab fills the panel once. Later tab events find the flag set
        // and keep the operator's typing.
        if (!fEditPanelFilled) {
            SetPanelData(fCurrentRecord);
            fEditPanelFilled = true;
        }
        return true;
    }
    return false;
}

bool TImportFileWindow::HandleEventTab4(IDType command)
{
    if (command == cmdSchool) {
        ChooseSchool();
    } else if (command == cmdOpen) {
        ChooseImportFileForPreview();
    } else if (command == cmdStepBack || command == cmdStepForward) {
        if (fImporter->GetImportFile())
            ShowPreview(command == cmdStepBack);
        SysBeep(1);
    } else if (command == cmdLoad) {
        // A load the operator cancelled (or that failed) leaves the button,
        // so that the file can be loaded after all.
        const bool loaded = RecordCount() > 0 ? MergeData(true) : LoadData(true);
        if (loaded) {
            ShowPanelControl(this, kLoadInfoText, false);
            ShowPanelControl(this, cmdLoad, false);
        }
    } else if (command == cmdMerge) {
        MergeData(true);
    } else if (command == cmdCharacterSet) {
        // How lines that are not UTF-8 are read: the operator sees the
        // preview change and chooses.
        TakeCharacterSetChoice();
        if (auto* preview = dynamic_cast<TImportListView*>(FindSubView(kPreviewList)))
            preview->ReadAgain(fImporter);
        ShowColumnNames();
    } else if (command == cmdFirstLine) {
        // The operator's word on the first line: column names or a student.
        fImporter->SetFirstLineChoice(GetPanelSwitch(this, cmdFirstLine, 0) != 0 ? FirstLineChoice::columnNames
                                                                                 : FirstLineChoice::record);
        if (auto* preview = dynamic_cast<TImportListView*>(FindSubView(kPreviewList)))
            preview->ReadAgain(fImporter);
        ShowColumnNames();
    } else if (command == cmdLoadLabels) {
        loadLabelsFromTemplate(this, true);
    } else if (command == cmdSaveLabels) {
        saveLabelsAsTemplate(this, true);
    } else if (command == cmdExport) {
        ExportData(true);
    } else if (command == cmdTab) {
        SetPanelData(fCurrentRecord);
    } else {
        return command == cmdChoose;
    }
    return true;
}

// ---- The file tab: the school, the import file and its preview -----------------------------

void TImportFileWindow::ShowDatabaseName()
{
    SetPanelText(this, kDatabaseNameText, fDatabaseName);
    ForceRedraw();
}

void TImportFileWindow::TakeCharacterSetChoice()
{
    // Items: "Detect" (found from the file), "Mac Roman", "Windows (1252)".
    auto* popup = dynamic_cast<TPopup*>(FindSubView(cmdCharacterSet));
    // Without the popup the first item is assumed, which means that the character set is detected.
    const short item = popup ? popup->GetCurrentItem() : 1;
    fImporter->SetCharsetChoice(item == 2 ? ImportCharsetChoice::macRoman
            : item == 3                  ? ImportCharsetChoice::windows1252
                                         : ImportCharsetChoice::detect);
}

void TImportFileWindow::ShowPreview(bool back)
{
    // The importer needs the character set before the preview reads the file, and the column names
    // are asked for last, as they depend on how the first line was read.
    TakeCharacterSetChoice();
    if (auto* preview = dynamic_cast<TImportListView*>(FindSubView(kPreviewList)))
        preview->SetImporter(fImporter, back);
    ShowColumnNames();
}

void TImportFileWindow::ShowColumnNames()
{
    // The box says what the preview took the first line for; the operator
    // may say otherwise (only for a list of his, not a school's own file).
    const bool names = fImporter->GetImportFile() && fImporter->FirstLineNamesColumns();
    // The box is set from the importer, not from an earlier click, and can be changed for an
    // outside list only.
    SetPanelCheckBox(this, cmdFirstLine, names);
    EnablePanelControl(this, cmdFirstLine, fImporter->GetImportFile() && fImporter->IsOutsideFile());
    auto* labels = dynamic_cast<TLabelListView*>(FindSubView(kLabelList));
    if (!labels || !names)
        return;
    const std::vector<CStr255_AC>& columns = fImporter->ColumnNames();
    // Column k captions label k + 1, as labels count from 1. An empty column name leaves the label
    // as it was.
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (!columns[k].IsEmpty())
            labels->SetLabel(static_cast<short>(k + 1), columns[k]);
    labels->ForceRedraw();
}

void TImportFileWindow::TakeColumnNamesAsLabels()
{
    if (!fImporter->FirstLineNamesColumns())
        return;
    // The list's column names caption the fields they fill: on the record
    // tabs now, and as the user-defined labels from now on.
    StudentFieldTexts labels = getStudentFieldLabels();
    // The loop stops at the shorter of the two, so surplus columns are ignored and fields without
    // a named column keep their present label.
    const std::vector<CStr255_AC>& columns = fImporter->ColumnNames();
    for (std::size_t k = 0; k < columns.size() && k < labels.size(); ++k)
        if (!columns[k].IsEmpty())
            labels[k] = columns[k];
    // Tabs 1 to 4 carry the field block; tab 5, the file tab, has none.
    for (short tab = 1; fTabView && tab <= 4; ++tab)
        for (short field = 1; field <= kLabelledFields; ++field)
            SetPanelText(fTabView->GetPanel(tab), LabelID(field), labels[static_cast<std::size_t>(field - 1)]);
    if (!setStudentFieldLabels(labels))
        NSLog("MergeData: the labels cannot be stored");
}

void TImportFileWindow::ClearPreview()
{
    if (auto* preview = dynamic_cast<TImportListView*>(FindSubView(kPreviewList)))
        preview->CloseImportFile();
}

bool TImportFileWindow::ChooseImportFileForPreview()
{
    // The former file and its preview are closed before the dialog, so cancelling leaves no import
    // file chosen.
    fImporter->CloseImportFile();
    ClearPreview();
    if (!fImporter->ChooseImportFile())
        return false;
    ShowPreview(false);
    // A finished load hides the text and the button and disables the step buttons; a new file
    // brings them back.
    for (IDType id : { kLoadInfoText, cmdLoad })
        ShowPanelControl(this, id, true);
    for (IDType id : { cmdLoad, cmdStepBack, cmdStepForward })
        EnablePanelControl(this, id, true);
    return true;
}

// Runs the school dialog until it is cancelled or names a school that can
// be a file of the school database folder. A name of an existing school
// opens that school, also when it was typed as a new one.
bool TImportFileWindow::TakeSchoolName(CStr255_AC& name, bool& existing)
{
    for (;;) {
        // Both values are reset in each round, so a refused name is not offered again. An empty
        // name ends the dialog with false, while an invalid one asks again.
        name = fDatabaseName;
        existing = false;
        if (!getCurrentHighSchoolName(name, existing))
            return false;
        if (name.IsEmpty()) {
            DisplayNormalMessage(kEmptySchoolName);
            return false;
        }
        if (IsValidSchoolName(name.Bytes()))
            break;
        const std::string message = "\"" + std::string(name.Bytes())
            + "\" can not be the name of a school: it must not hold \"/\" or \":\" or be \".\" or \"..\".";
        DisplayNormalMessage(message.c_str());
    }
    if (!existing) {
        FSSpec file {};
        existing = FSMakeFSSpec(gSchoolDbFolderFSSpec.vRefNum, gSchoolDbFolderFSSpec.parID, name, &file) == noErr;
    }
    return true;
}

void TImportFileWindow::ChooseSchool()
{
    // While the preview window is open its school is in use, so a change needs the operator's
    // word; answer 1 leaves all as it is.
    if (IsPreviewWindowOpen() && !fDatabaseName.IsEmpty()) {
        const CStr255_AC none;
        ParamText(fDatabaseName.Data(), none.Data(), none.Data(), none.Data());
        if (MacAppAlert(kSchoolInUseAlert, nullptr, 1) == 1)
            return;
    }
    CStr255_AC name;
    bool existing = false;
    if (!TakeSchoolName(name, existing))
        return;
    // The open school's changes are kept before its list is let go.
    Backup();
    if (existing) {
        // MyNewSpecify drops the old list itself, but only once the new school's file has been
        // accepted.
        MyNewSpecify(name);
    } else {
        DropDataList();
        fImporter->CloseImportFile();
        ClearPreview();
        fDatabaseName = name;
        const CStr255_AC none;
        ParamText(name.Data(), none.Data(), none.Data(), none.Data());
        // Answer 2 takes the students from an import file, and cancelling that choice takes the
        // school's name away again. Another answer starts the school with an empty list.
        if (MacAppAlert(kNewSchoolAlert, nullptr, 1) == 2) {
            if (!ChooseImportFileForPreview())
                fDatabaseName = CStr255_AC();
        } else if (!fDataList) {
            fDataList = new TDataList;
        }
        SetPanelData(static_cast<short>(RecordCount() > 0 ? 1 : 0));
    }
    Activate(false);
    Activate(true);
    ShowDatabaseName();
}

void TImportFileWindow::AdjustView()
{
    const bool hasRecords = RecordCount() > 0;
    EnablePanelControl(this, cmdExport, hasRecords);
    EnablePanelControl(this, cmdOpen, !fDatabaseName.IsEmpty());
    TView* panel = GetCurrentPanel();
    EnablePanelControl(panel, cmdView, hasRecords);
    EnablePanelControl(panel, cmdDelete, hasRecords);
    EnablePanelControl(panel, cmdFind, hasRecords);
    EnablePanelControl(panel, cmdLoad, fImporter->GetImportFile() != nullptr);
    // The find tab needs records, and also tab 1 enabled. Without the second test this line, which
    // runs after each command, would open the find tab while PrepareNewRecord keeps the operator
    // on the add tab.
    if (fTabView)
        fTabView->SetTabEnabled(2, hasRecords && fTabView->IsTabEnabled(1));
    if (GetCurrentPanelIDType() == kAddPanel)
        UpdateAddButton();
    ShowCounter(GetCurrentPanel(), fCurrentRecord, RecordCount());
}

void TImportFileWindow::UpdateAddButton()
{
    TView* panel = FindSubView(kAddPanel);
    bool any = false;
    for (short field = 1; field <= kLabelledFields && !any; ++field) {
        const CStr255_AC text = FieldText(panel, field);
        // One ASCII letter or digit in one of the fields is enough: "A7" enables the button, "--"
        // does not. Bytes from 128 up are not counted, whatever isalnum says of them.
        for (char c : text.Bytes())
            if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128)
                any = true;
    }
    EnablePanelControl(panel, cmdAdd, any);
}

// ---- Searching and sorting -----------------------------------------------------

void TImportFileWindow::SortByField(short field)
{
    // The label of the sort field turns green and the others black, also when there is no list to
    // sort.
    if (TView* browse = FindSubView(kBrowsePanel)) {
        for (short n = 1; n <= kLabelledFields; ++n)
            if (auto* label = dynamic_cast<TStaticText*>(Find(browse, LabelID(n))))
                label->SetTextColor(n == field ? kGreen : kBlack, true);
    }
    if (!fDataList)
        return;
    fDataList->SetSortField(field);
    fDataList->Sort();
}

long TImportFileWindow::FindRecord(TView* panel)
{
    if (!fDataList)
        return 0;
    short field = 1;
    CStr255_AC text;
    ForEachView(Find(panel, kFieldBlock), [&](TView* view) {
        auto* edit = dynamic_cast<TEditText*>(view);
        // The first filled field of the block decides; texts in later fields are ignored. If all
        // are blank, the search runs on field 1 with an empty key and stops at the first record.
        if (!edit || !text.IsEmpty())
            return;
        const IDType id = view->GetIdentifier();
        if (id < FieldID(1) || id > FieldID(kLabelledFields))
            return;
        CStr255_AC value;
        edit->GetText(value);
        if (!value.IsEmpty()) {
            text = value;
            field = static_cast<short>(id - kFirstField + 1);
        }
    });
    // GetEqualItemNo stops at the first record at or after the key, which means the nearest match
    // only when the list is sorted by that same field.
    SortByField(field);
    return fDataList->GetEqualItemNo(text, field);
}

long TImportFileWindow::IndexOf(const TRecordObject* record) const
{
    if (!record || !fDataList)
        return 0;
    // Records are told apart by their address and not read, so two with equal contents stay
    // distinct. 0 means not found.
    for (long i = 1; i <= fDataList->GetSize(); ++i)
        if (fDataList->At(i) == record)
            return i;
    return 0;
}

void TImportFileWindow::ShowRecord(const TRecordObject* record)
{
    const long index = IndexOf(record);
    SetPanelData(static_cast<short>(index != 0 ? index : 1));
}

// ---- Adding, changing, deleting, copying --------------------------------------------

bool TImportFileWindow::IsUniqueID(const CStr255_AC& id, const TRecordObject* except) const
{
    // Equal IDs only (the text comparison: a to z and accents count), over
    // the whole list whatever its order: "12" beside "123" is unique.
    for (long i = 1; i <= fDataList->GetSize(); ++i) {
        const TRecordObject* record = RecordAt(fDataList, i);
        if (record != except && TDataList::CompareStrings(record->FieldBytes(1), id.Bytes()) == 0)
            return false;
    }
    return true;
}

void TImportFileWindow::FocusIDField()
{
    if (auto* field = Find(GetCurrentPanel(), FieldID(1)))
        field->BecomeTarget();
}

short TImportFileWindow::AddPanelData()
{
    std::unique_ptr<TRecordObject> record(GetPanelData());
    if (!record || !fDataList)
        return -1;
    // Answer 1 gives up and leaves the panel as typed. The return value is 0 after storing and -1
    // otherwise.
    if (MacAppAlert(kAddAlert, nullptr, 1) == 1)
        return -1;
    const CStr255_AC id = record->Get(1);
    // An empty ID is compared like any other, so a second record without an ID is refused too.
    if (!IsUniqueID(id, nullptr)) {
        SysBeep(1);
        const std::string message = "AddPanelData:\rA Record With Key Field\r[" + std::string(id.Bytes()) + "]\rAlready Exists!";
        DisplayNormalMessage(message.c_str());
        FocusIDField();
        return -1;
    }
    // The pointer is noted before release() hands the record to the list, which from then on holds
    // the one reference that counts for freeing it.
    fLastStored = record.get();
    fDataList->Insert(record.release());
    fModified = true;
    SysBeep(1);
    return 0;
}

short TImportFileWindow::ReplacePanelData()
{
    std::unique_ptr<TRecordObject> fromPanel(GetPanelData());
    if (!fromPanel || !HasCurrentRecord())
        return -1;
    TRecordObject* current = RecordAt(fDataList, fCurrentRecord);
    // The panel is compared with the record it was filled from, and with the current one when none
    // is remembered.
    const TRecordObject* shown = fRecordShown ? fRecordShown : current;
    bool changed = false;
    for (short n = 1; n <= kLabelledFields && !changed; ++n)
        changed = fromPanel->FieldBytes(n) != shown->FieldBytes(n);
    // The question is asked only for a real change; answer 1 stops before anything is replaced.
    if (changed && MacAppAlert(kChangeAlert, nullptr, 1) == 1)
        return -1;
    // The record being replaced is left out of the test, since an unchanged ID would otherwise
    // clash with itself.
    if (!IsUniqueID(fromPanel->Get(1), current)) {
        SysBeep(1);
        DisplayNormalMessage(kNotUniqueMessage);
        FocusIDField();
        return -1;
    }
    // The panel shows fields 1 to 20; the others (21 to 41, imported and
    // exported unseen) stay as they were.
    auto replacement = std::make_unique<TRecordObject>(*current);
    for (short n = 1; n <= kLabelledFields; ++n)
        replacement->Set(n, fromPanel->Get(n));
    // The old record leaves the list by its number before the new one is inserted, because the
    // insertion can shift the numbers. The list does not free it, so it is deleted separately.
    fDataList->DeleteElementsAt(fCurrentRecord, 1);
    if (fRecordShown == current)
        fRecordShown = nullptr;
    delete current;
    fLastStored = replacement.get();
    fDataList->Insert(replacement.release());
    // An unchanged record is exchanged as well, but does not count as a modification and does not
    // touch the sitting's info file.
    if (changed) {
        fModified = true;
        if (IsPreviewWindowOpen())
            UpdateSittingInfoFile(*fLastStored);
    }
    SysBeep(1);
    return 0;
}

void TImportFileWindow::RemovePanelData()
{
    if (!HasCurrentRecord())
        return;
    TRecordObject* record = RecordAt(fDataList, fCurrentRecord);
    fDataList->DeleteElementsAt(fCurrentRecord, 1);
    // fRecordShown must not outlive its record: ReplacePanelData would read through it.
    if (fRecordShown == record)
        fRecordShown = nullptr;
    delete record;
    fCurrentRecord = static_cast<short>(std::min<long>(fCurrentRecord + 1, fDataList->GetSize()));
    fModified = true;
    SysBeep(1);
}

void TImportFileWindow::CopyToPredefinedTexts()
{
    if (!HasCurrentRecord()) {
        SysBeep(1);
        return;
    }
    const TRecordObject* record = RecordAt(fDataList, fCurrentRecord);
    StudentFieldTexts texts;
    // Texts are numbered from 0, fields from 1. Empty fields are copied as well, so an older
    // predefined text does not remain beside the new ones.
    for (short n = 1; n <= kLabelledFields; ++n)
        texts[static_cast<std::size_t>(n - 1)] = record->Get(n);
    if (!setStudentPredefinedTexts(texts))
        NSLog("copy: the predefined texts cannot be reached");
}

// ---- Building, showing ------------------------------------------------------------------

void TImportFileWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    // The handlers test fTabView before using it; without it the window stays empty and no panel
    // is current.
    fTabView = dynamic_cast<TDatabaseTabbedView*>(FindSubView(kTabViewID));
    if (!fTabView) {
        NSLog("TImportFileWindow: no tab view 'tab1'");
        return;
    }
    for (short resourceID : kTabResources)
        fTabView->InstallTab(resourceID, this);
    // The field blocks go into the panels just installed, and the clearing below needs the blocks
    // in place, since it sets their labels and fields.
    for (short tab = 1; tab <= 4; ++tab)
        DoCreateViews(nullptr, fTabView->GetPanel(tab), kFieldBlockResource);
    DoCreateViews(nullptr, fTabView->GetPanel(5), kFileTabResource);
    for (short tab = 1; tab <= 4; ++tab)
        ClearPanelData(fTabView->GetPanel(tab), true);
    if (fDataList) {
        SwitchTab(2);
    } else {
        SwitchTab(5);
        SetPanelData(0);
    }
    fEditPanelFilled = false;
    // The database of the last save, when it is still there and sound (the
    // preview of the file belongs to the file tab).
    if (!IsPreviewWindowOpen() && fImporter->CheckForImportFile()) {
        CStr255_AC name;
        fImporter->GetImportFile()->GetName(name);
        fDatabaseName = name;
        SetPanelText(this, kDatabaseNameText, fDatabaseName);
        ShowPreview(false);
        // A successful load adjusts the controls itself; after a failed one it has to be done
        // here.
        if (!LoadData())
            AdjustView();
    } else {
        AdjustView();
    }
}

void TImportFileWindow::Show(bool state, bool redraw)
{
    // Read before the base class changes it: hiding a window that is already hidden must not save
    // a second time.
    const bool wasShown = IsShown();
    TWindow::Show(state, redraw);
    if (state || !wasShown)
        return;
    // The window object can be shown again later, so a lock left by PrepareNewRecord is taken off
    // as it is hidden.
    SetTabsEnabled(true);
    if (TView* ok = FindSubView(kOKButton))
        ok->Show(true, true);
    if (!IsPreviewWindowOpen())
        ExportData(false);
}

// ---- Loading, merging, saving ---------------------------------------------------------

void TImportFileWindow::DropDataList()
{
    FreeRecords(fDataList);
    // The numbers and pointers that refer to the list are cleared with it, since they would point
    // to freed records. Nothing is saved here; callers run Backup first where changes are to be
    // kept.
    fDataList = nullptr;
    fCurrentRecord = 0;
    fRecordShown = nullptr;
    fLastStored = nullptr;
}

bool TImportFileWindow::LoadData(bool checkFirst)
{
    // The list is made by the merge once the file was read: a file that
    // cannot be read leaves no empty database to be saved over the school's.
    return MergeData(checkFirst);
}

bool TImportFileWindow::MergeData(bool checkFirst)
{
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    auto* labels = dynamic_cast<TLabelListView*>(FindSubView(kLabelList));
    TakeCharacterSetChoice();
    // The list read is new and belongs to this method, but the unique_ptr frees just the list. Its
    // records must be handed over or deleted one by one on each way out.
    std::unique_ptr<TDataList> imported(fImporter->ReadImportFile(labels ? labels->GetImportOrder() : nullptr));
    if (!imported) {
        progress->Stop();
        return false;
    }
    if (!checkFirst)
        ReportOtherCharsetLines(*fImporter);
    if (checkFirst && !ConfirmImportChanges(*fImporter)) {
        progress->Stop();
        FreeRecords(imported.release());
        return false;
    }
    // Comes after the confirmation, so a load that the operator refuses leaves the labels alone
    // too.
    TakeColumnNamesAsLabels();
    if (!fDataList)
        fDataList = new TDataList;
    progress->Start(imported->GetSize(), kProgressWindow, CStr255_AC(kMergeText), 0);

    // The records of the list by their upper-cased IDs, so each imported
    // record finds its duplicate without a scan. The list is rebuilt from
    // `records` and `added` at the end (and sorted, as the merge ends).
    std::vector<TRecordObject*> records;
    records.reserve(static_cast<std::size_t>(fDataList->GetSize()));
    std::unordered_map<std::string, std::size_t> byID;
    byID.reserve(static_cast<std::size_t>(fDataList->GetSize() + imported->GetSize()));
    for (long i = 1; i <= fDataList->GetSize(); ++i) {
        records.push_back(RecordAt(fDataList, i));
        // emplace keeps the first entry when the list already holds two IDs that differ only in
        // case; an import record then meets that first one.
        byID.emplace(UpperID(*records.back()), records.size() - 1);
    }
    // Where each entry of `records` came from: 0 the list, else the number
    // of the imported record.
    std::vector<long> origin(records.size(), 0);
    // Marks the imported records that now belong to the window's list. Those still false at the
    // end are deleted, so a wrong mark would free a record twice or leak it.
    std::vector<bool> taken(static_cast<std::size_t>(imported->GetSize()), false);
    const CStr255_AC none;
    bool keepFound = false;
    for (long i = 1; i <= imported->GetSize(); ++i) {
        TRecordObject* record = RecordAt(imported.get(), i);
        const std::string key = UpperID(*record);
        const auto found = byID.find(key);
        if (found == byID.end()) {
            records.push_back(record);
            origin.push_back(i);
            // New records join the index at once, so a duplicate within the import file itself is
            // found as well.
            byID.emplace(key, records.size() - 1);
            taken[static_cast<std::size_t>(i - 1)] = true;
        } else if (!keepFound) {
            const CStr255_AC id = record->Get(1);
            ParamText(id.Data(), none.Data(), none.Data(), none.Data());
            // Answer 2 replaces the record found, 3 stops the merge but keeps what was taken so
            // far, 4 keeps the existing record for this and later duplicates, and another answer
            // keeps it for this one.
            const short answer = MacAppAlert(kDuplicateAlert, nullptr, 1);
            if (answer == 2) {
                const std::size_t slot = found->second;
                TRecordObject* old = records[slot];
                if (fRecordShown == old)
                    fRecordShown = nullptr;
                // Say the list has "a1" and the file "A1", "B2", "b2", with duplicates replaced.
                // "A1" takes slot 0 and the old record is deleted. "B2" opens slot 1 with origin
                // 2; "b2" then takes that slot, and mark 1 is cleared so that "B2" is freed below.
                if (origin[slot] == 0)
                    delete old;
                else
                    taken[static_cast<std::size_t>(origin[slot] - 1)] = false; // freed with the imported list
                records[slot] = record;
                origin[slot] = i;
                taken[static_cast<std::size_t>(i - 1)] = true;
            } else if (answer == 3) {
                break;
            } else if (answer == 4) {
                keepFound = true;
            }
        }
        if (i % kMergeProgressStep == 0) {
            progress->Continue(kMergeProgressStep);
            myNewApplicationPollEvent();
        }
    }
    progress->Continue(kMergeProgressStep);
    // Only pointers are dropped here. The list is refilled from `records`, in which replaced
    // entries already have their successors.
    fDataList->DeleteAll();
    for (TRecordObject* record : records)
        fDataList->InsertLast(record);
    // The imported records that were not taken go with the imported list.
    for (long i = 1; i <= imported->GetSize(); ++i)
        if (!taken[static_cast<std::size_t>(i - 1)])
            delete RecordAt(imported.get(), i);
    // Emptied because the records it pointed to have new owners or are gone; the unique_ptr then
    // deletes an empty list.
    imported->DeleteAll();

    fDataList->Sort();
    SetPanelData(1);
    SwitchTab(1);
    // Repeated after the change of tab, because SetPanelData fills the panel that is on screen and
    // that is now the browse panel.
    SetPanelData(1);
    fImporter->CloseImportFile();
    ClearPreview();
    for (IDType id : { cmdLoad, cmdStepBack, cmdStepForward, cmdFirstLine })
        EnablePanelControl(this, id, false);
    // The merged list is written to the school's own file at once, without waiting for the window
    // to be hidden.
    ExportData(false);
    progress->Stop();
    AdjustView();
    return true;
}

bool TImportFileWindow::MyNewSpecify(CStr255_AC name)
{
    // The name becomes the window's only with a file that can be loaded: an
    // unreadable school file must not have the open school's list saved
    // over it.
    if (!fImporter->SpecifyImportFile(name))
        return false;
    fDatabaseName = name;
    SetPanelText(this, kDatabaseNameText, fDatabaseName);
    // The old list must be gone before LoadData, which would otherwise merge the new school's
    // students into it.
    DropDataList();
    ShowPreview(false);
    if (LoadData())
        return true;
    // No list exists after a failed load, so ExportData returns early and cannot overwrite the
    // school's file under the name just taken.
    SetPanelData(0);
    AdjustView();
    return false;
}

void TImportFileWindow::WriteSittingAlias(const FSSpec& target)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The alias belongs to an open sitting, so one is written when the input handler holds files
    // or the preview window is open.
    const bool holdsFiles = handler && handler->GetNumberOfFiles() > 0;
    if (!holdsFiles && !IsPreviewWindowOpen())
        return;
    MakeFirstFileCurrent();
    FSSpec folder {};
    if (!CurrentSittingFolder(folder))
        return;
    if (!writeAliasFileForDatabase(target, folder))
        NSLog("ExportData: no \"Database File Alias\" in the sitting folder");
}

OSErr TImportFileWindow::ExportData(bool prompt)
{
    if (!fDataList)
        return noErr; // no database loaded: the school's file stays as it is
    const std::string_view name = fDatabaseName.Bytes();
    FSSpec target {};
    OSErr err = noErr;
    if (prompt) {
        target = gSchoolDbFolderFSSpec;
        err = mySaveImportFile(&target, fDatabaseName, MakeOSType("TEXT"), CStr255_AC(kExportPrompt));
        if (err != noErr)
            return err;
    } else {
        // Without a prompt the school's name becomes the file name, so it must be one that can
        // stand in the school folder.
        if (!IsValidSchoolName(name)) {
            NSLog("ExportData: no school database name to save under [%s]", fDatabaseName.ToUtf8().c_str());
            return bdNamErr;
        }
        err = FSMakeFSSpec(gSchoolDbFolderFSSpec.vRefNum, gSchoolDbFolderFSSpec.parID, fDatabaseName, &target);
        // fnfErr is no failure here: the FSSpec then names the file to be made for a school saved
        // for the first time.
        if (err != noErr && err != fnfErr)
            return err;
    }

    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(fDataList->GetSize(), kProgressWindow, CStr255_AC(kSaveText), 0);
    err = WriteDatabaseFile(*fDataList, target, getMyDatabasePrefs()->delimiter, [progress](long written) {
        // The bar moves by 5 after records 5, 10, 15 and so on.
        if (written % kSaveProgressStep == 0)
            progress->Continue(kSaveProgressStep);
    });
    progress->Stop();
    if (err != noErr) {
        const std::string message = "The school database \"" + std::string(name) + "\" could not be saved (error "
            + std::to_string(err) + "); its file was left as it was.";
        DisplayNormalMessage(message.c_str());
        return err;
    }
    // A prompted export is a copy for use elsewhere; the aliases below go on naming the school's
    // own file.
    if (prompt)
        return noErr;

    AliasHandle alias = nullptr;
    if (NewAlias(nullptr, &target, &alias) == noErr && alias) {
        // The global handle owns the alias, so the former one is disposed of before it is
        // replaced, and only once the new alias exists.
        if (gDatabaseAliasHandle)
            DisposeHandle(gDatabaseAliasHandle);
        gDatabaseAliasHandle = reinterpret_cast<Handle>(alias);
    }
    WriteSittingAlias(target);
    return noErr;
}

void TImportFileWindow::Backup()
{
    // The mark is cleared only after a successful save, so a failed one is tried again next time.
    // A list without records is not written here.
    if (RecordCount() > 0 && fModified && ExportData(false) == noErr)
        fModified = false;
}

void TImportFileWindow::ShowRecordOnBrowseTab(short n)
{
    if (!fTabView)
        return;
    SwitchTab(1);
    fTabView->ForceRedraw();
    SetDefaultButtons(kBrowsePanel);
    SetPanelData(n, kBrowsePanel);
}

void TImportFileWindow::PrepareNewRecord(const CStr255_AC& id)
{
    if (!fTabView)
        return;
    // This switches to the add tab and clears its fields, so the ID has to be filled in
    // afterwards.
    HandleEventTab1(cmdAdd);
    SetDefaultButtons(kAddPanel);
    TView* panel = GetCurrentPanel();
    if (auto* first = dynamic_cast<TEditText*>(Find(panel, FieldID(1))))
        first->SetText(id, true);
    // The ID is given, so typing starts in field 2.
    if (TView* second = Find(panel, FieldID(2)))
        second->BecomeTarget();
    // With the other tabs closed and OK hidden, the ways on are adding the record or cancelling.
    // HandleEventTab3 lifts this once the record is stored.
    SetTabsEnabled(false);
    fTabView->ForceRedraw();
    if (TView* ok = FindSubView(kOKButton))
        ok->Show(false, true);
    if (TView* cancel = FindSubView(kCancelButton))
        cancel->Show(true, true);
    UpdateAddButton();
}

void TImportFileWindow::OpenDatabaseForThisSittingFolder()
{
    MakeFirstFileCurrent();
    FSSpec folder {};
    FSSpec aliasFile {};
    if (!CurrentSittingFolder(folder)
        || FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC(kDatabaseAliasFileName), &aliasFile) != noErr)
        return;
    FSSpec file = AliasFileToFSSpec(aliasFile);
    // When the alias leads to no file, a file of the same name in the school folder is taken
    // instead, which helps after the database has been moved there.
    if (!FileExists(file)) {
        FSSpec inSchoolFolder {};
        if (file.name[0] == 0
            || FSMakeFSSpec(gSchoolDbFolderFSSpec.vRefNum, gSchoolDbFolderFSSpec.parID, file.name, &inSchoolFolder) != noErr) {
            DisplayNormalMessage(kOriginalNotFound);
            return;
        }
        file = inSchoolFolder;
    }
    const CStr255_AC name(file.name);
    // The right school is already open; loading it again would throw away its list for nothing.
    if (TDataList::CompareStrings(name, fDatabaseName) == 0)
        return;
    // The open school's changes are kept before its list is let go.
    Backup();
    fImporter->CloseImportFile();
    // The open school's list and name are still in place here, so a file that cannot be opened
    // leaves them as they were.
    if (!fImporter->OpenDbFileInFolder(file))
        return;
    fDatabaseName = name;
    ShowDatabaseName();
    ShowPreview(false);
    // Dropped just before loading, for MergeData adds to whatever list it finds.
    DropDataList();
    LoadData();
}

void TImportFileWindow::UpdateSittingInfoFile(const TRecordObject& record)
{
    FSSpec folder {};
    if (CurrentSittingFolder(folder))
        UpdateInfoFileFromRecord(record, folder, fDatabaseName);
}

void TImportFileWindow::SynchronizeDatabaseWithInfoFiles()
{
    FSSpec folder {};
    CStr255_AC folderName;
    // With the preview open, the folder is that of the current sitting and the operator is not
    // asked for one; otherwise a folder has to be chosen, and a result other than 1 ends the
    // command.
    if (IsPreviewWindowOpen()) {
        if (!CurrentSittingFolder(folder))
            return;
        TemplatePascalStr<64> volumeName;
        getFolderName(folder.vRefNum, folder.parID, folderName, volumeName);
    } else {
        if (getInfoFileDirectory(folder) != 1)
            return;
        folderName = CStr255_AC(folder.name);
    }
    const CStr255_AC none;
    ParamText(folderName.Data(), fDatabaseName.Data(), none.Data(), none.Data());
    // Answer 2 calls the synchronizing off before an info file is touched.
    if (MacAppAlert(kSynchronizeAlert, nullptr, 1) == 2)
        return;
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(RecordCount(), kProgressWindow, CStr255_AC(kSyncText), 0);
    for (long i = 1; i <= RecordCount(); ++i) {
        UpdateInfoFileFromRecord(*RecordAt(fDataList, i), folder, fDatabaseName);
        progress->Continue(0);
    }
    progress->Stop();
}

TImportFileWindow* getOpenDatabaseWindow()
{
    // Null when no such window exists; callers have to test for it.
    return dynamic_cast<TImportFileWindow*>(FindWindowWithIdentifier(kWindowID));
}

// ---- The menu entry -----------------------------------------------------------------------

void TestImportFileWindow()
{
    tDatabasePrefs* prefs = getMyDatabasePrefs();
    if (!prefs->useDatabase) {
        // Answer 1 turns the database on in the preferences; another answer leaves them unchanged
        // and opens no window.
        if (MacAppAlert(kUseDatabaseAlert, nullptr, 2) != 1)
            return;
        prefs->useDatabase = 1;
    }
    // A window made earlier is used again with the list it holds, so the database is not loaded
    // anew each time.
    TWindow* window = FindWindowWithIdentifier(kWindowID);
    if (window) {
        window->Select();
    } else {
        try {
            window = NewTemplateWindow(kWindowResource, nullptr);
        } catch (const CMacException_AC& e) {
            NSLog("TestImportFileWindow: the window could not be made (%d)", static_cast<int>(e.GetError()));
            return;
        }
    }
    window->PoseModally();
    // Hiding goes through TImportFileWindow::Show, which unlocks the tabs and, unless the preview
    // window is open, saves the database.
    window->Show(false, true);
}

void RegisterStudentDatabaseWindowClasses()
{
    RegisterViewClass<TImportFileWindow>("TImportFileWindow");
    RegisterViewClass<TDatabaseTabbedView>("TDatabaseTabbedView");
    RegisterViewClass<TDatabasePanel>("TDatabasePanel");
    RegisterViewClass<TSortLabel>("TSortLabel");
    // The title reader goes with the panel class registered above, to which it casts its view; for
    // a class of another type the cast would not hold.
    RegisterViewFieldReader<TDatabasePanel>(ReadPanelTitle);
    RegisterImportPreviewListClasses();
    RegisterSchoolDatabaseClasses();
}
